// Texture coordinates through the multitexture coordinator in its main mode
// against the GL table's own entry, on a llvmpipe memory context: the routing
// is one indirect call with no test of the mode per call. Aim: 10 million
// TexCoord2f through the coordinator within 1.5 times the direct calls.

#include "engine3d/base/multitexture_coordinator.h"
#include "engine3d/engine_units.h"
#include "engine3d/gl_win32_context.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int64_t kCalls = 10'000'000;

// A started engine with an active 16 x 16 memory context.
struct TCoordinatorBench {
  TCoordinatorBench() {
    EngineStartup();
    context.CreateMemoryContext(nullptr, 16, 16);
    context.Activate();
  }
  ~TCoordinatorBench() {
    context.Deactivate();
    context.DestroyContext();
  }
  TGLWin32Context context;
};

void BM_TexCoordThroughCoordinator(benchmark::State& state) {
  TCoordinatorBench bench;
  auto* xgl = dynamic_cast<TGLMultitextureCoordinator*>(bench.context.MultitextureCoordinator());
  if (xgl == nullptr) {
    state.SkipWithError("the context has no multitexture coordinator");
    return;
  }
  xgl->MapTexCoordToMain();
  for (auto _ : state)
    for (int64_t i = 0; i < kCalls; ++i) xgl->TexCoord2f(static_cast<GLfloat>(i & 255), 0.5f);
  state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_TexCoordThroughCoordinator)->Unit(benchmark::kMillisecond);

void BM_TexCoordDirect(benchmark::State& state) {
  TCoordinatorBench bench;
  auto& gl = bench.context.GL();
  for (auto _ : state)
    for (int64_t i = 0; i < kCalls; ++i) gl.TexCoord2f(static_cast<GLfloat>(i & 255), 0.5f);
  state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_TexCoordDirect)->Unit(benchmark::kMillisecond);

}  // namespace
