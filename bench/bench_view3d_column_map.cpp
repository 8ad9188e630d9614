// The column map of a 300 x 300 volume over 20 GPS profiles of 5000
// positions each, radius 0.4 m, on one core: through the bucket index (built
// anew for each map, as the 3D window builds it) and by the plain walk, every
// cell against every position of every profile until one is near. Both give
// the same map; the index should be at least 50 times faster.

#include "bench/bench_one_core.h"
#include "view3d/interpol_volume.h"
#include "view3d/profile_near.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int32_t kCells = 300;
constexpr int kProfiles = 20;
constexpr int kPositions = 5000;
constexpr float kRadius = 0.4f;

// Tracks that wander along plan py over 30 m, 1.5 m apart in px.
std::vector<TProfileNearShape> Tracks() {
  std::vector<TProfileNearShape> tracks(kProfiles);
  for (int p = 0; p < kProfiles; ++p) {
    tracks[static_cast<size_t>(p)].isGPS = true;
    for (int t = 0; t < kPositions; ++t) {
      const double py = 30.0 * t / kPositions;
      tracks[static_cast<size_t>(p)].Positions.push_back({0.75 + 1.5 * p + 0.5 * std::sin(py + p), py});
    }
  }
  return tracks;
}

// Cells 0.1 m apart: Xa (py) from 0.05, Za (px) from 29.95 down.
TColumnMapArea Area() {
  TColumnMapArea area;
  area.a1s = 29.95f, area.a3s = 0.05f, area.dStepXa = 0.1f, area.dStepZa = 0.1f;
  return area;
}

std::vector<uint8_t> MapByIndex(const std::vector<TProfileNearShape>& tracks, int32_t& ones) {
  TColumnMapArea area = Area();
  const TProfileBuckets index(tracks, kRadius,
                              TPlanArea{area.a3s, PlanCellX(area, kCells - 1), PlanCellZ(area, kCells - 1), area.a1s});
  area.Profiles = &index;
  T3DInterpol volume;
  volume.createiMap(kCells, kCells);
  ones = volume.CalculateiMap(area, {}, {}).Count1map;
  std::vector<uint8_t> map;
  for (int32_t i = 0; i < kCells; ++i) map.insert(map.end(), volume.MapRow(i), volume.MapRow(i) + kCells);
  return map;
}

std::vector<uint8_t> MapByWalk(const std::vector<TProfileNearShape>& tracks, int32_t& ones) {
  const TColumnMapArea area = Area();
  std::vector<uint8_t> map;
  ones = 0;
  for (int32_t i = 0; i < kCells; ++i)
    for (int32_t k = 0; k < kCells; ++k) {
      const bool near = TProfileBuckets::AnyNearByWalk(tracks, kRadius, PlanCellX(area, i), PlanCellZ(area, k));
      map.push_back(near ? 1 : 0);
      ones += near ? 1 : 0;
    }
  return map;
}

void BM_ColumnMapByIndex(benchmark::State& state) {
  const TOneCoreScope oneCore;
  const std::vector<TProfileNearShape> tracks = Tracks();
  int32_t ones = 0, walked = 0;
  std::vector<uint8_t> map;
  for (auto _ : state) map = MapByIndex(tracks, ones);
  if (map != MapByWalk(tracks, walked)) state.SkipWithError("not the walk's map");
  state.counters["columns"] = ones;
}
BENCHMARK(BM_ColumnMapByIndex)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ColumnMapByWalk(benchmark::State& state) {
  const TOneCoreScope oneCore;
  const std::vector<TProfileNearShape> tracks = Tracks();
  int32_t ones = 0;
  for (auto _ : state) benchmark::DoNotOptimize(MapByWalk(tracks, ones));
  state.counters["columns"] = ones;
}
BENCHMARK(BM_ColumnMapByWalk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
