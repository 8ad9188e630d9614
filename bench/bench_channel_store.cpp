// Loading and writing a profile of 30000 traces x 1024 samples (about 123 MB) with
// the channel store, beside a plain read and a plain write of the same bytes in the
// same folder, so the store's own cost shows as the difference.

#include "bench/bench_acquisition_shell.h"
#include "bench/bench_shared_fixtures.h"
#include "platform/rtl/streams.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

// Four timed file operations run against one generated profile. The first use of the fixture fills
// a store with samples, writes it to a temporary folder and measures the file. The read pair then
// takes that file in, while the write pair puts the store kept in memory out to other names, so
// the input stays unchanged. Each benchmark registers the fixture's shell for its own run, because
// the constructor's registration ends with the constructor.
constexpr int kTraces = 30000;
constexpr int kSamples = 1024;


// One profile file written by the store, shared by every benchmark of the run.
struct TProfileFixture {
  // Members are destroyed in reverse order, so the store goes before the folder and the shell.
  TBenchAcquisitionShell shell;
  QTemporaryDir dir;
  QString profile;
  int64_t fileBytes = 0;
  std::unique_ptr<T2Dview> store;

  TProfileFixture() {
    const TAcquisitionScope registered(&shell);
    profile = dir.filePath(QStringLiteral("profile.dezo"));
    store = std::make_unique<T2Dview>(nullptr);
    store->Settings()->RestoreLongTrace(kSamples);
    const int64_t bytes = int64_t{kTraces} * kSamples * 4;
    store->RawData.Allocate(bytes);
    store->dezoData.Allocate(bytes);
    int32_t* samples = store->RawData.Data();
    // The product is formed in 64 bits and the cast keeps the low 32: index 1 gives 2654435761 -
    // 4294967296 = -1640531535.
    for (int64_t i = 0; i < int64_t{kTraces} * kSamples; ++i) samples[i] = static_cast<int32_t>(i * 2654435761u);
    store->SetMinNumTraces(0);
    store->SetMaxNumTraces(kTraces);
    store->SetSizeDat(bytes);
    store->WriteToFile(profile);
    TFileStream f(profile, fmOpenRead);
    // Taken from the disk once written, as the plain read sizes its buffer and its request by it.
    fileBytes = f.Size();
  }
};

TProfileFixture& Fixture() {
  return SharedFixture<TProfileFixture>();
}

void BM_PlainRead(benchmark::State& state) {
  TProfileFixture& f = Fixture();
  const TAcquisitionScope registered(&f.shell);
  for (auto _ : state) {
    TFileStream in(f.profile, fmOpenRead);
    // Allocated inside the timed loop, since the load also starts from a new store on each pass.
    void* buffer = std::malloc(static_cast<size_t>(f.fileBytes));
    in.ReadBuffer(buffer, f.fileBytes);
    benchmark::DoNotOptimize(buffer);
    std::free(buffer);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * f.fileBytes);
}
// Wall time, because waiting for the disk uses no processor time.
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChannelStoreLoad(benchmark::State& state) {
  TProfileFixture& f = Fixture();
  const TAcquisitionScope registered(&f.shell);
  for (auto _ : state) {
    T2Dview store(nullptr);
    if (!store.LoadFromFile(f.profile) || store.NumTraces() != kTraces) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(store.RawData.Data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * f.fileBytes);
}
BENCHMARK(BM_ChannelStoreLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainWrite(benchmark::State& state) {
  TProfileFixture& f = Fixture();
  const TAcquisitionScope registered(&f.shell);
  const QString target = f.dir.filePath(QStringLiteral("plain.bin"));
  for (auto _ : state) {
    TFileStream out(target, fmCreate);
    out.WriteBuffer(f.store->RawData.Data(), f.store->RawData.Bytes());
  }
  // Only the sample bytes count here, as nothing else is written.
  state.SetBytesProcessed(int64_t(state.iterations()) * f.store->RawData.Bytes());
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChannelStoreWrite(benchmark::State& state) {
  TProfileFixture& f = Fixture();
  const TAcquisitionScope registered(&f.shell);
  const QString target = f.dir.filePath(QStringLiteral("written.dezo"));
  for (auto _ : state) {
    if (!f.store->WriteToFile(target)) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * f.fileBytes);
}
BENCHMARK(BM_ChannelStoreWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
