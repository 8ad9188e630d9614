// A site's multichannel containers: a container of 5 channels of 30000 traces x
// 1024 samples (about 600 MB) written back by SaveFRN against a plain copy of
// the file (read and write in 1 MiB pieces), and split into profiles by
// AddProfiles against reading the file plainly once. SaveFRN writes every byte
// of the file once and reads the raw blocks once, so it should stay within
// half the copy's rate; AddProfiles reads only the headers and should not take
// longer than one plain read.

#include "bench/bench_toolkit.h"
#include "platform/rtl/streams.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/project/frn_container_fixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kChannels = 5;
constexpr int kTraces = 30000;
constexpr int kSamples = 1024;
constexpr int64_t kPiece = 1 << 20;

// The planning program registers no main window; the other benchmarks' one is
// put back afterwards.
class TPlanningScope {
public:
  TPlanningScope() : saved_(AcquisitionShell()) { SetAcquisitionShell(nullptr); }
  ~TPlanningScope() { SetAcquisitionShell(saved_); }

private:
  IAcquisitionShell* saved_;
};

struct TContainerFile {
  QTemporaryDir dir;
  QString container;
  QString copy;
  int64_t bytes = 0;

  TContainerFile() {
    frn_fixture::TContainerFields c;
    c.deviceY = 50000;
    for (int ch = 0; ch < kChannels; ++ch) {
      record_fixtures::TRecordFields f = frn_fixture::ChannelFields(0, (ch - 2) * 20000, 9000000, kTraces, kSamples);
      f.raw = QByteArray(int64_t{kTraces} * kSamples * 4, static_cast<char>(ch + 1));
      c.records.push_back(f);
    }
    container = dir.filePath(QStringLiteral("five.frn"));
    copy = dir.filePath(QStringLiteral("copy.frn"));
    const QByteArray built = c.Build();
    bytes = built.size();
    frn_fixture::WriteFile(container, built);
  }
};

TContainerFile& File() {
  static TContainerFile file;
  return file;
}

// Reads the file in 1 MiB pieces, and writes them to target unless it is empty.
bool PlainPass(const QString& source, const QString& target) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) return false;
  QFile out(target);
  if (!target.isEmpty() && !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  std::vector<char> piece(kPiece);
  for (;;) {
    const qint64 n = in.read(piece.data(), kPiece);
    if (n < 0) return false;
    if (n == 0) break;
    if (!target.isEmpty() && out.write(piece.data(), n) != n) return false;
  }
  return true;
}

void BM_SitePlainCopyOfAContainer(benchmark::State& state) {
  TContainerFile& file = File();
  for (auto _ : state)
    if (!PlainPass(file.container, file.copy)) state.SkipWithError("copy failed");
  state.SetBytesProcessed(int64_t(state.iterations()) * file.bytes);
}
BENCHMARK(BM_SitePlainCopyOfAContainer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SiteSaveFRN(benchmark::State& state) {
  BenchToolkit();
  TPlanningScope planning;
  TContainerFile& file = File();
  TVandrelProject project(nullptr);
  TSite* site = project.GetSite(project.AddSite());
  site->AddProfiles({file.container}, nullptr, nullptr, false);
  if (site->ProfilesCount() != kChannels) state.SkipWithError("not split");
  for (auto _ : state)
    if (!site->SaveFRN(file.container, file.container, kChannels)) state.SkipWithError("not saved");
  state.SetBytesProcessed(int64_t(state.iterations()) * file.bytes);
}
BENCHMARK(BM_SiteSaveFRN)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SitePlainReadOfAContainer(benchmark::State& state) {
  TContainerFile& file = File();
  for (auto _ : state)
    if (!PlainPass(file.container, QString())) state.SkipWithError("read failed");
  state.SetBytesProcessed(int64_t(state.iterations()) * file.bytes);
}
BENCHMARK(BM_SitePlainReadOfAContainer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SiteAddContainer(benchmark::State& state) {
  BenchToolkit();
  TPlanningScope planning;
  TContainerFile& file = File();
  for (auto _ : state) {
    TVandrelProject project(nullptr);
    TSite* site = project.GetSite(project.AddSite());
    site->AddProfiles({file.container}, nullptr, nullptr, false);
    if (site->ProfilesCount() != kChannels) state.SkipWithError("not split");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * file.bytes);
}
BENCHMARK(BM_SiteAddContainer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
