// The benchmark program's main: Google Benchmark's own, with a display
// reporter that frees the shared fixtures after each benchmark
// (bench_shared_fixtures.h). Output and flags are the library's.

#include "bench/bench_shared_fixtures.h"

#include <benchmark/benchmark.h>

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
  }
  void Finalize() override { shown_->Finalize(); }

private:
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
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TReleasingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
