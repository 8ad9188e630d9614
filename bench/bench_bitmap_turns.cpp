// Turning a depth-slice picture by 180 degrees (the turn the 3D view's pictures
// get), 4000 x 3000 pixels of 32 bits, beside a plain copy of the same pixels: the
// turn should stay within three times the copy.

#include "platform/ui/bitmap.h"
#include "project/bitmap_turns.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int kTurnWidth = 4000;
constexpr int kTurnHeight = 3000;

void FillPicture(TBitmap& bitmap) {
  bitmap.SetPixelFormat(pf32bit);
  bitmap.SetSize(kTurnWidth, kTurnHeight);
  uint32_t v = 1;
  for (int y = 0; y < kTurnHeight; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(bitmap.ScanLine(y));
    for (int x = 0; x < kTurnWidth; ++x) row[x] = v++ * 2654435761u;
  }
}

void BM_RotateBitmap180(benchmark::State& state) {
  TBitmap bitmap;
  FillPicture(bitmap);
  for (auto _ : state) {
    RotateBitmap(180, bitmap);
    benchmark::DoNotOptimize(bitmap.ScanLine(0));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kTurnWidth * kTurnHeight * 4);
}
BENCHMARK(BM_RotateBitmap180)->Unit(benchmark::kMillisecond);

// The yardstick: every row copied into a second picture of the same size.
void BM_RotateBitmapPlainCopy(benchmark::State& state) {
  TBitmap source, target;
  FillPicture(source);
  FillPicture(target);
  for (auto _ : state) {
    for (int y = 0; y < kTurnHeight; ++y) std::memcpy(target.ScanLine(y), source.ScanLine(y), size_t(kTurnWidth) * 4);
    benchmark::DoNotOptimize(target.ScanLine(0));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kTurnWidth * kTurnHeight * 4);
}
BENCHMARK(BM_RotateBitmapPlainCopy)->Unit(benchmark::kMillisecond);

}  // namespace
