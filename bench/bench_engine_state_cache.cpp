// Redundant state changes through the OpenGL state cache, on the recording GL
// table: each setter finds the value cached and sends nothing, so a frame's
// worth of repeated Enable, SetBlendFunc, DepthFunc and ViewPort calls costs
// only the comparisons. The benchmark fails (SkipWithError) when any call
// reaches GL or any setter allocates (counted by the program's operator new).
// Aim: 100 M redundant calls per second or more on one core, no allocation.

#include "bench/bench_allocations.h"
#include "bench/bench_one_core.h"
#include "engine3d/state_cache.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <benchmark/benchmark.h>

namespace {

// Four redundant calls per iteration.
void BM_StateCacheRedundantSetters(benchmark::State& state) {
  const TOneCoreScope oneCore;
  TRecordingGL gl;
  TGLStateCache cache;
  const TVector4i viewport{0, 0, 1280, 720};
  cache.Enable(stBlend);
  cache.SetBlendFunc(bfSrcAlpha, bfOneMinusSrcAlpha);
  cache.SetDepthFunc(cfLEqual);
  cache.SetViewPort(viewport);
  gl.ClearLog();
  // The benchmark's loop allocates nothing itself: whatever is counted, a
  // setter allocated.
  const bench_allocations::TAllocationCounter counter;
  for (auto _ : state) {
    cache.Enable(stBlend);
    cache.SetBlendFunc(bfSrcAlpha, bfOneMinusSrcAlpha);
    cache.SetDepthFunc(cfLEqual);
    cache.SetViewPort(viewport);
    benchmark::ClobberMemory();
  }
  const uint64_t allocations = counter.Count();
  if (!gl.Log().empty()) state.SkipWithError("a redundant call reached GL");
  if (allocations > 0) state.SkipWithError("a redundant setter allocated");
  state.SetItemsProcessed(state.iterations() * 4);
  state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_StateCacheRedundantSetters);

// The same with the values varying between two cached states, every call sent:
// the cost of the comparison plus the recording table's call.
void BM_StateCacheChangingDepthFunc(benchmark::State& state) {
  const TOneCoreScope oneCore;
  TRecordingGL gl;
  TGLStateCache cache;
  int64_t calls = 0;
  for (auto _ : state) {
    cache.SetDepthFunc(cfLEqual);
    cache.SetDepthFunc(cfLess);
    calls += 2;
    if (gl.Log().size() > 100000) {
      state.PauseTiming();
      gl.ClearLog();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(calls);
}
BENCHMARK(BM_StateCacheChangingDepthFunc);

}  // namespace
