// Saving and opening a 3D model of 99 MB: 300 x 300 columns, all present, of
// 1100 voxels each, beside two yardsticks in the same folder:
//  - the same bytes written plainly through QFile in 1 MiB pieces and flushed
//    to the disk (as the model's replacing write flushes before it renames);
//  - the same file read plainly in 1 MiB pieces into memory of its own.
// The save is the model's writer through its replacing file; the open is what
// the 3D window does with a file: the layout check, the map and the columns
// made (90 000 blocks) and read. Each should stay within twice its yardstick.

#include "bench/bench_shared_fixtures.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/streams.h"
#include "view3d/interpol_volume.h"
#include "view3d/model_file.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kColumns = 300;
constexpr int32_t kVoxels = 1100;
constexpr int64_t kPiece = 1 << 20;

struct TModelFixture {
  QTemporaryDir dir;
  T3DInterpol volume;
  TModelHeader header;
  QString model, plain;
  QByteArray bytes;

  TModelFixture() {
    volume.createiMap(kColumns, kColumns);
    for (int32_t i = 0; i < kColumns; ++i)
      for (int32_t k = 0; k < kColumns; ++k) volume.SetMapAt(i, k, 1);
    volume.createiPnt(kVoxels);
    for (int32_t i = 0; i < kColumns; ++i)
      for (int32_t k = 0; k < kColumns; ++k) {
        uint8_t* column = volume.Column(i, k);
        for (int32_t j = 0; j < kVoxels; ++j) column[j] = static_cast<uint8_t>(i + 3 * j + 7 * k);
      }
    header.CountX = header.CountZ = kColumns;
    header.CountY = kVoxels;
    header.dStepXa = header.dStepZa = 0.1f;
    header.dStepYa = 0.01f;
    header.End = {{{30, 11, 30}}};
    header.Count1map = kColumns * kColumns;
    model = dir.filePath(QStringLiteral("survey.mp3dmodel"));
    plain = dir.filePath(QStringLiteral("plain.bin"));
    TMemoryStream stream;
    WriteModelFile(stream, header, &volume, {});
    bytes = stream.Bytes();
    WriteFileReplacing(model, [&](TStream& s) { s.WriteBuffer(bytes.constData(), bytes.size()); });
  }
};

TModelFixture& Fixture() { return SharedFixture<TModelFixture>(); }

void BM_ModelFileSave(benchmark::State& state) {
  TModelFixture& f = Fixture();
  for (auto _ : state)
    WriteFileReplacing(f.model, [&](TStream& s) { WriteModelFile(s, f.header, &f.volume, {}); });
  state.SetBytesProcessed(state.iterations() * f.bytes.size());
}
BENCHMARK(BM_ModelFileSave)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ModelFilePlainWrite(benchmark::State& state) {
  TModelFixture& f = Fixture();
  for (auto _ : state) {
    QFile out(f.plain);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) state.SkipWithError("not opened");
    for (int64_t at = 0; at < f.bytes.size(); at += kPiece) {
      const int64_t n = std::min<int64_t>(kPiece, f.bytes.size() - at);
      if (out.write(f.bytes.constData() + at, n) != n) state.SkipWithError("not written");
    }
    if (!out.flush() || fsync(out.handle()) != 0) state.SkipWithError("not flushed");
  }
  state.SetBytesProcessed(state.iterations() * f.bytes.size());
}
BENCHMARK(BM_ModelFilePlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ModelFileOpen(benchmark::State& state) {
  TModelFixture& f = Fixture();
  for (auto _ : state) {
    TFileStream in(f.model, fmOpenRead | fmShareDenyWrite);
    TModelHeader read;
    T3DInterpol volume;
    if (CheckModelFile(in, read) != mcOk || !volume.createiMap(read.CountX, read.CountZ) ||
        !ReadModelMap(in, volume, read.Count1map) || !volume.createiPnt(read.CountY, T3DInterpol::cfUnfilled) || !ReadModelColumns(in, volume, {}))
      state.SkipWithError("not read");
    if (volume.VoxelAt(299, 1099, 299) != f.volume.VoxelAt(299, 1099, 299)) state.SkipWithError("other voxels");
  }
  state.SetBytesProcessed(state.iterations() * f.bytes.size());
}
BENCHMARK(BM_ModelFileOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ModelFilePlainRead(benchmark::State& state) {
  TModelFixture& f = Fixture();
  // Into memory made and touched once before the clock: the open's column
  // blocks come from the same heap memory on every pass after its first, so
  // neither side pays for fresh pages under the clock.
  const std::unique_ptr<char[]> bytes(new char[static_cast<size_t>(f.bytes.size())]);
  std::memset(bytes.get(), 0, static_cast<size_t>(f.bytes.size()));
  for (auto _ : state) {
    QFile in(f.model);
    if (!in.open(QIODevice::ReadOnly)) state.SkipWithError("not opened");
    int64_t total = 0;
    for (qint64 n = 0; (n = in.read(bytes.get() + total, std::min<int64_t>(kPiece, f.bytes.size() - total))) > 0;)
      total += n;
    if (total != f.bytes.size()) state.SkipWithError("not read whole");
  }
  state.SetBytesProcessed(state.iterations() * f.bytes.size());
}
BENCHMARK(BM_ModelFilePlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
