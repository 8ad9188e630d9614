// Presenting a window frame: a double-buffered 1280 x 800 window context on
// llvmpipe, each SwapBuffers reading the frame back, turning its rows and
// handing it to the device. Against it, the bare glReadPixels of the same
// frame. Aim: the present within 1.5 times the bare read-back.

#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/gl_win32_context.h"
#include "engine3d/stage_log.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

// A started engine with a double-buffered window context on an off-screen
// window stand-in; the log discards everything.
struct TPresentBench {
  TPresentBench() : window(kWidth, kHeight, okWindow) {
    EngineStartup();
    context.SetOptions(TGLRCOptions{rcoDoubleBuffered});
    context.CreateContext(&window);
    context.Activate();
    context.GL().ClearColor(0.25f, 0.5f, 0.75f, 1);
    context.GL().Clear(GL_COLOR_BUFFER_BIT);
  }
  ~TPresentBench() {
    context.Deactivate();
    context.DestroyContext();
  }
  TGLOffscreenDevice window;
  TGLWin32Context context;
};

void BM_PresentWindowFrame(benchmark::State& state) {
  TPresentBench bench;
  for (auto _ : state) bench.context.SwapBuffers();
  if (bench.window.Presented == 0) state.SkipWithError("no frame was presented");
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_PresentWindowFrame)->Unit(benchmark::kMillisecond);

void BM_BareReadPixels(benchmark::State& state) {
  TPresentBench bench;
  std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
  for (auto _ : state) {
    bench.context.GL().ReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_BareReadPixels)->Unit(benchmark::kMillisecond);

}  // namespace
