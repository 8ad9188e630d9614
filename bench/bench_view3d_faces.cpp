// The amplitude volume's six faces in the planning program's 3D window: a
// volume of 200 x 200 columns of 500 samples, its six slice pictures filled
// from the columns and laid on their planes as textures (CreateInterpolBMP),
// then one frame of the viewer at 1280 x 800 on llvmpipe with 8 rasteriser
// threads (which uploads the six new textures). Aim: rebuild and frame within
// 100 ms. The frame alone ("frame_ms") and the rebuild alone ("rebuild_ms")
// are reported beside the whole. The same for a move of the depth boundaries
// selector through the window's own handler.
//
// LP_NUM_THREADS is set to 8 when the program starts, before any benchmark
// makes the first context.

#include "bench/bench_view3d_survey.h"
#include "platform/ui/application.h"
#include "platform/ui/check_list_box.h"
#include "project/planning_context.h"
#include "scene3d/graph.h"
#include "scene3d/objects.h"
#include "scene3d/stage_buffer.h"
#include "scene3d/stage_viewer.h"
#include "tests/view3d/shown_profiles_env.h"
#include "view3d/gl3d_form.h"
#include "view3d/interpol_volume.h"
#include "view3d/range_selector.h"
#include "view3d/view3d_registration.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

namespace {

const bool kFacesRasteriserThreads = setenv("LP_NUM_THREADS", "8", 1) == 0;

constexpr int kFacesWidth = 1280;
constexpr int kFacesHeight = 800;
constexpr int kColumnsX = 200, kColumnsZ = 200, kSamples = 500;

bool SizeFacesViewer(Tgl3DForm& view) {
  TGLStageViewer& viewer = *view.GLStageViewer1;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (viewer.Width() == kFacesWidth && viewer.Height() == kFacesHeight) return true;
    view.SetClientWidth(view.ClientWidth() + kFacesWidth - viewer.Width());
    view.SetClientHeight(view.ClientHeight() + kFacesHeight - viewer.Height());
    Application->ProcessMessages();
  }
  return viewer.Width() == kFacesWidth && viewer.Height() == kFacesHeight;
}

// Every column present, bands bending through the volume.
bool FillVolume(Tgl3DForm& view) {
  view.D3Interpol = std::make_unique<T3DInterpol>();
  T3DInterpol& v = *view.D3Interpol;
  if (!v.createiMap(kColumnsX, kColumnsZ)) return false;
  for (int i = 0; i < kColumnsX; ++i)
    for (int k = 0; k < kColumnsZ; ++k) v.SetMapAt(i, k, 1);
  if (!v.createiPnt(kSamples)) return false;
  for (int i = 0; i < kColumnsX; ++i)
    for (int k = 0; k < kColumnsZ; ++k) {
      uint8_t* column = v.Column(i, k);
      for (int j = 0; j < kSamples; ++j)
        column[j] = static_cast<uint8_t>(127 + 120 * std::sin((j + 15 * std::sin((i + k) * 0.05)) * 0.2));
    }
  return true;
}

// The window over a box 20 x 5 x 20 m with the volume filling its scene
// cube, the whole of it shown, the viewer at 1280 x 800.
class TFacesWindow {
public:
  TFacesWindow() {
    StartPlanningEngine();
    benchmark::DoNotOptimize(kFacesRasteriserThreads);
    Tgl3DForm& view = ShowBoxWindow(context_, survey_.Project(), 20, 20, 5, 256, 192);

    half_ = view.DummyCube1->CubeSize() / 2;
    const float half = half_;
    view.CountX = kColumnsX, view.CountY = kSamples, view.CountZ = kColumnsZ;
    view.iXStart = view.iZStart = view.iYStart = -half;
    view.iXEnd = view.iZEnd = view.iYEnd = half;
    view.dStepZ = 2 * half / kColumnsZ, view.dStepX = 2 * half / kColumnsX, view.dStepY = 2 * half / kSamples;
    view.YZGridStart->XSamplingScale()->SetOrigin(-half);
    view.YZGridEnd->XSamplingScale()->SetOrigin(half);
    view.XYGridStart->ZSamplingScale()->SetOrigin(-half);
    view.XYGridEnd->ZSamplingScale()->SetOrigin(half);
    view.XZGridStart->YSamplingScale()->SetOrigin(-half);
    view.XZGridEnd->YSamplingScale()->SetOrigin(half);
    for (int item = 6; item < 12; ++item) view.clbXYZ->SetChecked(item, true);
    view.SetVisibleInterpolyacia(true);

    TGLStageViewer& viewer = *view.GLStageViewer1;
    sized_ = SizeFacesViewer(view);
    for (int i = 0; i < 20 && (!viewer.RenderDC() || viewer.RenderDC()->Presented() == 0); ++i)
      Application->ProcessMessages();
    filled_ = FillVolume(view);
  }
  ~TFacesWindow() {
    Tgl3DForm& view = *gl3DForm;
    view.isChange = false;
    view.Close();
    Application->ProcessMessages();
    view.Free();
    Application->ProcessMessages();
  }
  TFacesWindow(const TFacesWindow&) = delete;
  TFacesWindow& operator=(const TFacesWindow&) = delete;

  // Why the benchmark cannot run, or empty.
  const char* Refusal() const {
    if (!filled_) return "no memory for the volume";
    if (!sized_ || !gl3DForm->GLStageViewer1->IsRenderingContextAvailable())
      return "the viewer did not get its context at full size";
    return nullptr;
  }
  float Half() const { return half_; }

private:
  static inline TPlanningContext context_;
  shown_profiles::TShownProject survey_;
  float half_ = 0.5f;
  bool sized_ = false, filled_ = false;
};

// Fails the state unless every timed repaint presented a frame; reports the
// face rebuild and the frame, each in ms per timed step.
void ReportRebuildAndFrame(benchmark::State& state, int presented, int64_t steps, double rebuild, double frame) {
  if (presented < steps) state.SkipWithError("not every repaint presented a frame");
  if (steps > 0) {
    state.counters["rebuild_ms"] = 1000 * rebuild / static_cast<double>(steps);
    state.counters["frame_ms"] = 1000 * frame / static_cast<double>(steps);
  }
}

void BM_View3dFacesRebuiltAndDrawn(benchmark::State& state) {
  TFacesWindow window;
  if (const char* refusal = window.Refusal()) {
    state.SkipWithError(refusal);
    return;
  }
  Tgl3DForm& view = *gl3DForm;
  TGLStageViewer& viewer = *view.GLStageViewer1;
  double rebuild = 0, frame = 0;
  int64_t frames = 0;
  const int before = viewer.RenderDC()->Presented();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    view.CreateInterpolBMP(-1);
    const auto built = std::chrono::steady_clock::now();
    viewer.Repaint();
    const auto end = std::chrono::steady_clock::now();
    rebuild += std::chrono::duration<double>(built - start).count();
    frame += std::chrono::duration<double>(end - built).count();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    ++frames;
  }
  ReportRebuildAndFrame(state, viewer.RenderDC()->Presented() - before, frames, rebuild, frame);
}
BENCHMARK(BM_View3dFacesRebuiltAndDrawn)->Unit(benchmark::kMillisecond)->UseManualTime();

// The user drags the depth boundaries selector: its top end moves between
// the volume's top and a quarter down, the window's own handler moves the
// grids and rebuilds the six faces with their textures, and one frame shows
// it. Aim: within 100 ms. The face rebuild alone ("rebuild_ms", timed apart
// after each move) and the frame alone ("frame_ms") are reported beside it.
void BM_BoundariesSelectorMove(benchmark::State& state) {
  TFacesWindow window;
  if (const char* refusal = window.Refusal()) {
    state.SkipWithError(refusal);
    return;
  }
  Tgl3DForm& view = *gl3DForm;
  TGLStageViewer& viewer = *view.GLStageViewer1;
  TRangeSelector& depth = *view.TBXZViewPosition;
  const double top = window.Half() * 1000.0, quarter = top / 2;
  depth.SetMin(-top);
  depth.SetMax(top);
  depth.SetSelEnd(top);
  depth.SetSelStart(-top);
  viewer.Repaint();
  double rebuild = 0, frame = 0;
  int64_t moves = 0;
  const int before = viewer.RenderDC()->Presented();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    depth.SetSelEnd(moves % 2 == 0 ? quarter : top);
    const auto moved = std::chrono::steady_clock::now();
    viewer.Repaint();
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    frame += std::chrono::duration<double>(end - moved).count();
    const auto again = std::chrono::steady_clock::now();
    view.CreateInterpolBMP(-1);
    rebuild += std::chrono::duration<double>(std::chrono::steady_clock::now() - again).count();
    ++moves;
  }
  ReportRebuildAndFrame(state, viewer.RenderDC()->Presented() - before, moves, rebuild, frame);
}
BENCHMARK(BM_BoundariesSelectorMove)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
