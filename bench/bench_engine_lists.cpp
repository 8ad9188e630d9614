// The engine's typed lists: 1,000,000 single appends to a TAffineVectorList
// that grows by its default GrowthDelta (16) beside the same appends into a
// list whose Capacity was set first (the growing list should stay within 3
// times), and TransformAsPoints over 1,000,000 points beside a plain copy of
// the same bytes (within 6 times).

#include "engine3d/vector_geometry.h"
#include "engine3d/vector_lists.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kListItems = 1000000;

void BM_EngineListAddGrowing(benchmark::State& state) {
  for (auto _ : state) {
    TAffineVectorList list;
    for (int i = 0; i < kListItems; ++i) list.Add(TVector3f{float(i), 1.0f, 2.0f});
    benchmark::DoNotOptimize(list.List());
  }
  state.SetItemsProcessed(state.iterations() * kListItems);
}
BENCHMARK(BM_EngineListAddGrowing)->Unit(benchmark::kMillisecond);

void BM_EngineListAddPresized(benchmark::State& state) {
  for (auto _ : state) {
    TAffineVectorList list;
    list.SetCapacity(kListItems);
    for (int i = 0; i < kListItems; ++i) list.Add(TVector3f{float(i), 1.0f, 2.0f});
    benchmark::DoNotOptimize(list.List());
  }
  state.SetItemsProcessed(state.iterations() * kListItems);
}
BENCHMARK(BM_EngineListAddPresized)->Unit(benchmark::kMillisecond);

TAffineVectorList& PointList() {
  static TAffineVectorList points;
  if (points.Count() == 0) {
    points.SetCapacity(kListItems);
    for (int i = 0; i < kListItems; ++i)
      points.Add(float(i % 1000) * 0.01f, float(i / 1000) * 0.02f, float(i % 37) - 18.0f);
  }
  return points;
}

void BM_EngineListCopyPointBytes(benchmark::State& state) {
  const TAffineVectorList& source = PointList();
  std::vector<TVector3f> target(kListItems);
  for (auto _ : state) {
    std::memcpy(target.data(), source.List(), static_cast<size_t>(source.DataSize()));
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sizeof(TVector3f)) * kListItems);
}
BENCHMARK(BM_EngineListCopyPointBytes)->Unit(benchmark::kMillisecond);

void BM_EngineListTransformAsPoints(benchmark::State& state) {
  TAffineVectorList list;
  list.Assign(&PointList());
  TMatrix4f rotation, translation, m;
  MakeAxisRotationMatrix(TVector3f{1, 2, 3}, 0.7f, rotation);
  MakeTranslationMatrix(TVector3f{5, -6, 7}, translation);
  MultiplyMatrices(rotation, translation, m);
  for (auto _ : state) {
    list.TransformAsPoints(m);
    benchmark::DoNotOptimize(list.List());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sizeof(TVector3f)) * kListItems);
}
BENCHMARK(BM_EngineListTransformAsPoints)->Unit(benchmark::kMillisecond);

}  // namespace
