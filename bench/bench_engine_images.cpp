// The 3D view's texture preparation: its 20 profile textures (500 x 512 RGBA
// bytes each) resized to 512 x 512 with the Lanczos filter, each followed by
// its full mipmap chain with the triangle filter; the whole set should take
// under 0.5 s on one core. And a 4096 x 4096 BGRA byte image converted to
// RGBA bytes, which should run at 50 M pixels per second or more.

#include "bench/bench_one_core.h"
#include "engine3d/image_utils.h"

#include <benchmark/benchmark.h>

#include <GL/glext.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kProfileTextures = 20;
constexpr int kProfileWidth = 500;
constexpr int kTextureSide = 512;

std::vector<uint8_t> SyntheticRgba(int width, int height, int seed) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<uint8_t>((i * 7 + static_cast<size_t>(seed) * 13) % 251);
  return pixels;
}

void BM_ProfileTexturesResizeAndMipmaps(benchmark::State& state) {
  const TOneCoreScope oneCore;
  std::vector<std::vector<uint8_t>> sources;
  for (int t = 0; t < kProfileTextures; ++t) sources.push_back(SyntheticRgba(kProfileWidth, kTextureSide, t));
  std::vector<uint8_t> resized(static_cast<size_t>(kTextureSide) * kTextureSide * 4);
  // 256 x 256 down to 1 x 1.
  std::vector<std::vector<uint8_t>> levels;
  std::vector<void*> pointers;
  for (int side = kTextureSide / 2; side >= 1; side /= 2) levels.emplace_back(static_cast<size_t>(side) * side * 4);
  for (std::vector<uint8_t>& level : levels) pointers.push_back(level.data());
  for (auto _ : state) {
    for (const std::vector<uint8_t>& source : sources) {
      ResampleImage(source.data(), resized.data(), GL_RGBA, GL_UNSIGNED_BYTE, Lanczos3Filter, kProfileWidth,
                    kTextureSide, kTextureSide, kTextureSide);
      BuildMipmapChain(resized.data(), pointers, GL_RGBA, GL_UNSIGNED_BYTE, TriangleFilter, kTextureSide,
                       kTextureSide);
      benchmark::DoNotOptimize(pointers.back());
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kProfileTextures);
}
BENCHMARK(BM_ProfileTexturesResizeAndMipmaps)->Unit(benchmark::kMillisecond)->UseRealTime();

// One texture's resize alone, for comparison with the whole set.
void BM_ProfileTextureResize(benchmark::State& state) {
  const TOneCoreScope oneCore;
  const std::vector<uint8_t> source = SyntheticRgba(kProfileWidth, kTextureSide, 1);
  std::vector<uint8_t> resized(static_cast<size_t>(kTextureSide) * kTextureSide * 4);
  for (auto _ : state) {
    ResampleImage(source.data(), resized.data(), GL_RGBA, GL_UNSIGNED_BYTE, Lanczos3Filter, kProfileWidth,
                  kTextureSide, kTextureSide, kTextureSide);
    benchmark::DoNotOptimize(resized.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ProfileTextureResize)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertBgraToRgbaBytes(benchmark::State& state) {
  const TOneCoreScope oneCore;
  constexpr int kSide = 4096;
  const std::vector<uint8_t> source = SyntheticRgba(kSide, kSide, 3);
  std::vector<uint8_t> destination(source.size());
  for (auto _ : state) {
    ConvertPixels(source.data(), destination.data(), GL_BGRA, GL_RGBA, GL_UNSIGNED_BYTE, GL_UNSIGNED_BYTE, kSide,
                  kSide);
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSide) * kSide);
}
BENCHMARK(BM_ConvertBgraToRgbaBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
