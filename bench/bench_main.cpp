// The benchmark program's main: Google Benchmark's own, with a display
// reporter that frees the shared fixtures after each benchmark
// (bench_shared_fixtures.h) and hands the next one the processor state a
// fresh program has. Output and flags are the library's.

#include "bench/bench_shared_fixtures.h"
#include "engine3d/engine_units.h"
#include "platform/rtl/vector_state.h"
#include "platform/ui/application.h"
#include "profiledata/channel_hooks.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStringList>
#include <QWidget>

#include <malloc.h>
#include <cstdint>
#include <limits>
#include <unistd.h>

#include <set>
#include <utility>
#include <vector>

namespace {

std::vector<std::function<void()>>& Releases() {
  static std::vector<std::function<void()>> releases;
  return releases;
}

// Shows what the library's default reporter shows (--benchmark_format), then
// frees what the benchmark just reported built.
class TReleasingReporter final : public benchmark::BenchmarkReporter {
public:
  bool ReportContext(const Context& context) override {
    shown_->SetOutputStream(&GetOutputStream());
    shown_->SetErrorStream(&GetErrorStream());
    return shown_->ReportContext(context);
  }
  void ReportRuns(const std::vector<Run>& runs) override {
    shown_->ReportRuns(runs);
    ReleaseSharedFixtures();
    // What the benchmark freed goes back to the system, so the next one
    // faults its memory in as a run of it alone does.
    malloc_trim(0);
    // The files it wrote go to the disk now, not under the next benchmark's
    // time (a write that flushes waits on every dirty page before it).
    sync();
    NameLeftovers(runs);
    // The toolkit's painting leaves the upper halves of the vector registers
    // in use on this thread; every legacy-encoded SSE instruction after it
    // (libm's float functions, the compiler's scalar float code) then waits on
    // them, and a benchmark of such code ran seven times slower after one that
    // painted than alone. The next benchmark starts with them clear.
    ClearUpperVectorState();
  }
  void Finalize() override { shown_->Finalize(); }

private:
  // Names on the standard error what the benchmark left behind: windows
  // (top-level widgets beyond those there before it), heap blocks, an
  // application main form or an acquisition main window still registered. A run of it alone
  // would hand none of them to the next benchmark.
  void NameLeftovers(const std::vector<Run>& runs) {
    const QString name = runs.empty() ? QString() : QString::fromStdString(runs.front().benchmark_name());
    std::set<const QWidget*> windows;
    QStringList left;
    if (QApplication::instance()) {
      for (const QWidget* window : QApplication::topLevelWidgets()) {
        windows.insert(window);
        if (windows_.count(window) == 0)
          left << QStringLiteral("a window %1 \"%2\"").arg(QString::fromLatin1(window->metaObject()->className()),
                                                          window->windowTitle());
      }
    }
    // Blocks still in use beyond those before it: what the product's memory
    // checks count as the program's own (a 3D run refused its volume in the
    // whole run when earlier benchmarks kept their data).
    const struct mallinfo2 heap = mallinfo2();
    const int64_t heapMB = static_cast<int64_t>((heap.uordblks + heap.hblkhd) >> 20);
    if (heapMB > heapMB_ + 16) left << QStringLiteral("%1 MB of heap").arg(heapMB - heapMB_);
    heapMB_ = heapMB;
    if (Application && Application->MainForm()) left << QStringLiteral("a main form");
    if (AcquisitionShell()) left << QStringLiteral("an acquisition main window");
    if (!left.isEmpty())
      GetErrorStream() << "left behind by " << name.toStdString() << ": " << left.join(u", ").toStdString() << "\n";
    windows_ = std::move(windows);
  }

  std::set<const QWidget*> windows_;
  int64_t heapMB_ = 0;
  // The library keeps it for the program's life.
  benchmark::BenchmarkReporter* shown_ = benchmark::CreateDefaultDisplayReporter();
};

}  // namespace

void ReleaseAtBenchmarkEnd(std::function<void()> release) { Releases().push_back(std::move(release)); }

void ReleaseSharedFixtures() {
  // The last built goes first: a later fixture may use an earlier one.
  std::vector<std::function<void()>> releases = std::move(Releases());
  Releases().clear();
  for (auto it = releases.rbegin(); it != releases.rend(); ++it) (*it)();
}

int main(int argc, char** argv) {
  // Every block comes from the heap and nothing freed goes back to the
  // system while a benchmark runs. Left to the allocator, a block above its
  // mapping line (up to 32 MB, moved by what was freed before) got pages of
  // its own: fresh mappings faulted in page by page on every round when a
  // benchmark ran alone, a hole of the heap when others had run before it
  // (a strip rebuild took 412 ms alone and 103 ms after the others; a page
  // fault costs microseconds on a virtual machine). With the heap only, both
  // runs reuse the same memory from the second round on. The reporter still
  // gives the freed heap back between benchmarks (malloc_trim), so each starts
  // as a fresh program would.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TReleasingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // The 3D engine's service thread hands work to this thread: it is joined
  // here, while the toolkit's queue it waits on still exists, not left running
  // into the static destructors (the program hung there at exit).
  EngineShutdown();
  return 0;
}
