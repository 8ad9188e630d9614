// The SEG-Y import of a file of 30000 traces x 1000 samples (127 MB, IEEE
// singles scaled to about +-1, so every sample is decoded, multiplied and
// rounded) into one channel, beside a plain read of the same file through
// QFile in 1 MiB pieces: the import's own cost (headers, byte order, decoding,
// the sample block's fresh pages) shows as the ratio to it. The file stays in
// the page cache between the two. scripts/segy_compare.py sets the import
// against segyio on the same kind of file.

#include "acquisition/channel_export.h"
#include "bench/bench_acquisition_shell.h"
#include "bench/bench_plain_reads.h"
#include "bench/bench_shared_fixtures.h"
#include "platform/rtl/streams.h"
#include "platform/ui/dialog_script.h"
#include "profiledata/channel_store.h"
#include "profiledata/segy_import.h"
#include "profiledata/setting_data.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <bit>
#include <cmath>
#include <vector>

namespace {

constexpr int64_t kTraces = 30000;
constexpr int32_t kSamples = 1000;

struct TSegyImportFixture {
  QTemporaryDir dir;
  QString path;
  int64_t fileBytes = 0;

  TSegyImportFixture() : path(dir.filePath(QStringLiteral("import.sgy"))) {
    // The export writes integer samples; the file's samples become IEEE
    // singles of about +-1 afterwards, in place (format code 5 in the binary
    // header, big-endian as the export writes).
    std::vector<int32_t> samples(static_cast<size_t>(kTraces * kSamples));
    TExportChannel channel;
    channel.FileName = QStringLiteral("bench.dezo");
    channel.LongTrace = kSamples;
    channel.SpanWidth = 100;
    channel.StepDistance = 25;
    channel.Traces = kTraces;
    channel.Samples = samples.data();
    channel.SampleCount = static_cast<int64_t>(samples.size());
    QString error;
    if (!WriteSegYFile(channel, path, &error)) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) return;
    QByteArray bytes = file.readAll();
    const auto put = [&bytes](int64_t at, uint32_t v, int size) {
      for (int i = 0; i < size; ++i) bytes[static_cast<qsizetype>(at + i)] = static_cast<char>(v >> (8 * (size - 1 - i)));
    };
    put(3224, 5, 2);
    const int64_t traceBytes = 240 + 4 * int64_t{kSamples};
    for (int64_t t = 0; t < kTraces; ++t)
      for (int32_t k = 0; k < kSamples; ++k) {
        const double v = 0.95 * std::sin((k - 200 - 80 * std::sin(t / 900.0)) / 6.0) * std::exp(-std::abs(k - 200.0) / 250);
        put(3600 + t * traceBytes + 240 + 4 * int64_t{k}, std::bit_cast<uint32_t>(static_cast<float>(v)), 4);
      }
    file.seek(0);
    file.write(bytes);
    file.close();
    fileBytes = bytes.size();
  }
};

TSegyImportFixture& Fixture() { return SharedFixture<TSegyImportFixture>(); }

void BM_SegYImport30000x1000(benchmark::State& state) {
  TSegyImportFixture& f = Fixture();
  if (f.fileBytes == 0) {
    state.SkipWithError("the SEG-Y file was not written");
    return;
  }
  TBenchAcquisitionShell shell;
  const TAcquisitionScope scope(&shell);
  // The scaled floats' note is recorded, not shown.
  TDialogScript::Enable(true);
  TDialogScript::SetUnexpectedHandler([](const QString&) {});
  for (auto _ : state) {
    T2Dview store(nullptr);
    TFileStream stream(f.path, fmOpenRead | fmShareDenyNone);
    const TSegyImportResult result = ImportSegYStream(stream, f.path, *store.Settings(), store, nullptr);
    if (result.Status != siImported || result.Traces != kTraces) {
      state.SkipWithError("the import did not take every trace");
      break;
    }
    benchmark::DoNotOptimize(store.RawData.Data());
  }
  TDialogScript::Reset();
  TDialogScript::Enable(false);
  state.SetBytesProcessed(state.iterations() * f.fileBytes);
}
BENCHMARK(BM_SegYImport30000x1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same file read as it is, parsed by nobody.
void BM_PlainReadOfTheSegYImportBytes(benchmark::State& state) {
  TSegyImportFixture& f = Fixture();
  if (f.fileBytes == 0) {
    state.SkipWithError("the SEG-Y file was not written");
    return;
  }
  std::vector<char> buffer;
  for (auto _ : state) {
    if (!bench_plain_reads::ReadRanges(f.path, {{0, f.fileBytes}}, buffer)) {
      state.SkipWithError("cannot read");
      break;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * f.fileBytes);
}
BENCHMARK(BM_PlainReadOfTheSegYImportBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
