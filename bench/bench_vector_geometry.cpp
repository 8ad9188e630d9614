// Transforming 1,000,000 affine points by a 4 x 4 matrix (sums in double,
// rounded to single when stored) beside a plain copy of the same bytes. The
// transform should stay within 6 times the copy.

#include "engine3d/vector_geometry.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kPoints = 1000000;

std::vector<TVector3f> SyntheticPoints() {
  std::vector<TVector3f> points(kPoints);
  for (int i = 0; i < kPoints; ++i)
    points[i] = TVector3f{static_cast<float>(i % 1000) * 0.01f, static_cast<float>(i / 1000) * 0.02f,
                          static_cast<float>(i % 37) - 18.0f};
  return points;
}

void BM_CopyAffinePoints(benchmark::State& state) {
  const std::vector<TVector3f> source = SyntheticPoints();
  std::vector<TVector3f> target(kPoints);
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), sizeof(TVector3f) * kPoints);
    benchmark::DoNotOptimize(target.data());
    // Makes the compiler assume the target is read here, so it cannot drop a pass that the next
    // one overwrites.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sizeof(TVector3f)) * kPoints);
}
BENCHMARK(BM_CopyAffinePoints)->Unit(benchmark::kMillisecond);

void BM_TransformAffinePoint(benchmark::State& state) {
  const std::vector<TVector3f> source = SyntheticPoints();
  std::vector<TVector3f> target(kPoints);
  TMatrix4f rotation, translation, m;
  MakeAxisRotationMatrix(TVector3f{1, 2, 3}, 0.7f, rotation);
  MakeTranslationMatrix(TVector3f{5, -6, 7}, translation);
  // The combined matrix is made once, before the loop, so only the point transforms are timed.
  MultiplyMatrices(rotation, translation, m);
  for (auto _ : state) {
    for (int i = 0; i < kPoints; ++i) TransformAffinePoint(source[i], m, target[i]);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  // Counts the same bytes per pass as the copy, so the two reported rates divide directly into the
  // slowdown.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sizeof(TVector3f)) * kPoints);
}
BENCHMARK(BM_TransformAffinePoint)->Unit(benchmark::kMillisecond);

}  // namespace
