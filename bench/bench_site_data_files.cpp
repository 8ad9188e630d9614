// A site's multichannel containers: a container of 5 channels of 30000 traces x
// 1024 samples (about 600 MB) written back by SaveFRN against a plain copy of
// the file (read and write in 1 MiB pieces, the copy written beside the old
// one, flushed to the disk and renamed over it, as SaveFRN's replacing write
// does), and split into profiles by
// AddProfiles against a plain read of what AddProfiles reads: the container's
// header and each channel's record header, the samples left on the disk in the
// planning program. SaveFRN writes every byte of the file once and reads the
// raw blocks once, so it should stay within half the copy's rate; AddProfiles
// parses what it reads and builds the profiles: its ratio to the plain read is
// that cost.

#include "bench/bench_plain_reads.h"
#include "bench/bench_planning_scope.h"
#include "bench/bench_shared_fixtures.h"
#include "bench/bench_toolkit.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/project/frn_container_fixture.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kChannels = 5;
constexpr int kTraces = 30000;
constexpr int kSamples = 1024;

struct TContainerFile {
  QTemporaryDir dir;
  QString container;
  QString copy;
  int64_t bytes = 0;
  std::vector<bench_plain_reads::TRange> headers;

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
    headers = bench_plain_reads::RecordHeaders(container);
  }
};

TContainerFile& File() {
  return SharedFixture<TContainerFile>();
}

void BM_SitePlainCopyOfAContainer(benchmark::State& state) {
  TContainerFile& file = File();
  for (auto _ : state)
    if (!bench_plain_reads::PlainCopy(file.container, file.copy)) state.SkipWithError("copy failed");
  state.SetBytesProcessed(int64_t(state.iterations()) * file.bytes);
}
BENCHMARK(BM_SitePlainCopyOfAContainer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SiteSaveFRN(benchmark::State& state) {
  BenchToolkit();
  TPlanningScope planning;
  TContainerFile& file = File();
  TVandrelProject project(nullptr);
  TSite* site = project.GetSite(project.AddSite());
  site->AddProfiles({file.container}, nullptr, false);
  if (site->ProfilesCount() != kChannels) state.SkipWithError("not split");
  for (auto _ : state)
    if (!site->SaveFRN(file.container, file.container, kChannels)) state.SkipWithError("not saved");
  state.SetBytesProcessed(int64_t(state.iterations()) * file.bytes);
}
BENCHMARK(BM_SiteSaveFRN)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SitePlainReadOfTheHeaders(benchmark::State& state) {
  TContainerFile& file = File();
  if (file.headers.size() != kChannels + 1) state.SkipWithError("not a container of five channels");
  std::vector<char> buffer;
  for (auto _ : state)
    if (!bench_plain_reads::ReadRanges(file.container, file.headers, buffer)) state.SkipWithError("read failed");
  int64_t bytes = 0;
  for (const auto& [first, end] : file.headers) bytes += end - first;
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_SitePlainReadOfTheHeaders)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SiteAddContainer(benchmark::State& state) {
  BenchToolkit();
  TPlanningScope planning;
  TContainerFile& file = File();
  for (auto _ : state) {
    TVandrelProject project(nullptr);
    TSite* site = project.GetSite(project.AddSite());
    site->AddProfiles({file.container}, nullptr, false);
    if (site->ProfilesCount() != kChannels) state.SkipWithError("not split");
  }
}
BENCHMARK(BM_SiteAddContainer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
