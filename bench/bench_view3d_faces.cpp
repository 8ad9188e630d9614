// The amplitude volume's six faces in the planning program's 3D window: a
// volume of 200 x 200 columns of 500 samples, its six slice pictures filled
// from the columns and laid on their planes as textures (CreateInterpolBMP),
// then one frame of the viewer at 1280 x 800 on llvmpipe with 8 rasteriser
// threads (which uploads the six new textures). Aim: rebuild and frame within
// 100 ms. The frame alone ("frame_ms") and the rebuild alone ("rebuild_ms")
// are reported beside the whole. The same for a move of the depth boundaries
// selector through the window's own handler.
//
// On a long survey (200 x 6000 columns of 500 samples): a cross-section
// drag of 20 moves queued as the window system queues them (aim: taken within
// 2 s of its last move), and one axis's face update on that volume against
// the 200 x 200 one (the same time per pixel: linear in the slices' size).
//
// LP_NUM_THREADS is set to 8 when the program starts, before any benchmark
// makes the first context.

#include "bench/bench_view3d_survey.h"
#include "platform/ui/application.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/messages.h"
#include "platform/ui/track_bar.h"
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
#include "view3d/volume_faces.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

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

// The columns across (i, scene z), along (k, scene x) and the samples of a
// volume.
struct TVolumeSize {
  int32_t ColumnsX = kColumnsX, ColumnsZ = kColumnsZ, Samples = kSamples;
};

// Every column present, bands bending through the volume (64 column shapes,
// so a long volume fills in a moment).
bool FillVolume(Tgl3DForm& view, const TVolumeSize& size) {
  view.D3Interpol = std::make_unique<T3DInterpol>();
  T3DInterpol& v = *view.D3Interpol;
  if (!v.createiMap(size.ColumnsX, size.ColumnsZ)) return false;
  for (int i = 0; i < size.ColumnsX; ++i)
    for (int k = 0; k < size.ColumnsZ; ++k) v.SetMapAt(i, k, 1);
  if (!v.createiPnt(size.Samples)) return false;
  std::vector<std::vector<uint8_t>> shapes(64, std::vector<uint8_t>(static_cast<size_t>(size.Samples)));
  for (size_t s = 0; s < shapes.size(); ++s)
    for (int j = 0; j < size.Samples; ++j)
      shapes[s][static_cast<size_t>(j)] = static_cast<uint8_t>(127 + 120 * std::sin((j + 15 * std::sin(s * 0.1)) * 0.2));
  for (int i = 0; i < size.ColumnsX; ++i)
    for (int k = 0; k < size.ColumnsZ; ++k) {
      const std::vector<uint8_t>& shape = shapes[static_cast<size_t>((i + k) % 64)];
      std::copy(shape.begin(), shape.end(), v.Column(i, k));
    }
  return true;
}

// The window over a box 20 x 5 x 20 m with the volume filling its scene
// cube, the whole of it shown, the viewer at 1280 x 800.
class TFacesWindow {
public:
  explicit TFacesWindow(const TVolumeSize& size = {}) {
    StartPlanningEngine();
    benchmark::DoNotOptimize(kFacesRasteriserThreads);
    Tgl3DForm& view = ShowBoxWindow(context_, survey_.Project(), 20, 20, 5, 256, 192);

    half_ = view.DummyCube1->CubeSize() / 2;
    const float half = half_;
    view.CountX = size.ColumnsX, view.CountY = size.Samples, view.CountZ = size.ColumnsZ;
    view.iXStart = view.iZStart = view.iYStart = -half;
    view.iXEnd = view.iZEnd = view.iYEnd = half;
    view.dStepZ = 2 * half / size.ColumnsZ, view.dStepX = 2 * half / size.ColumnsX, view.dStepY = 2 * half / size.Samples;
    view.YZGridStart->XSamplingScale()->SetOrigin(-half);
    view.YZGridEnd->XSamplingScale()->SetOrigin(half);
    view.XYGridStart->ZSamplingScale()->SetOrigin(-half);
    view.XYGridEnd->ZSamplingScale()->SetOrigin(half);
    view.XZGridStart->YSamplingScale()->SetOrigin(-half);
    view.XZGridEnd->YSamplingScale()->SetOrigin(half);
    for (int item = 6; item < 12; ++item) view.clbXYZ->SetChecked(item, true);
    view.SetVisibleInterpolyacia(true);
    // The whole volume between the faces, as without the cross sections.
    view.Visible3plane = false;

    TGLStageViewer& viewer = *view.GLStageViewer1;
    sized_ = SizeFacesViewer(view);
    for (int i = 0; i < 20 && (!viewer.RenderDC() || viewer.RenderDC()->Presented() == 0); ++i)
      Application->ProcessMessages();
    filled_ = FillVolume(view, size);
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

  // Cross-section mode as the window keeps it after a run: each axis's two
  // slices on its track bar, the bars over the volume in thousandths, all
  // three in the middle; the faces built and drawn.
  void StartCrossSections() {
    Tgl3DForm& view = *gl3DForm;
    const int edge = static_cast<int>(std::lround(half_ * 1000));
    view.CrossSectionsSetting = true;
    for (TTrackBar* bar : CrossSectionBars()) {
      bar->SetRange(-edge, edge);
      bar->SetPosition(0);
    }
    view.CrossSectionsSetting = false;
    view.Visible3plane = true;
    view.CreateInterpolBMP(-1);
    view.GLStageViewer1->Repaint();
  }
  static std::array<TTrackBar*, 3> CrossSectionBars() {
    Tgl3DForm& view = *gl3DForm;
    return {view.TBYZ3ViewPosition, view.TBXY3ViewPosition, view.TBXZ3ViewPosition};
  }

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
    // The turn of the message loop that applies the move.
    view.FlushViewUpdates();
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

// ---- a long survey ---------------------------------------------------------------------------------

// A survey a few kilometres long: 200 columns across, 6000 along, 500
// samples (600 MB of voxels).
constexpr TVolumeSize kLongVolume{kColumnsX, 6000, kSamples};

// A pointer move the window system queued for the window: the track bar of
// the axis in wParam goes to lParam.
constexpr UINT WM_BENCHDRAGMOVE = WM_USER + 900;

// The user drags a cross-section track bar of the long volume over 20 voxel
// steps, a move every 25 ms (a half-second drag). The moves come from another
// thread into the window's message queue, as the window system queues them
// while the window is busy, and each is handled by the window's own handler;
// the faces and frames are made in the window's own turns. Aim: the whole
// drag taken (the last position's slices built and drawn) within 2 s of its
// last move ("after_last_ms", the timed figure). "drag_ms" is from the first
// move, "updates" the face updates made for the 20 moves. Argument: the axis
// (0 X, slices of 200 x 500; 1 Y, slices of 6000 x 500; 2 depth, 6000 x
// 200).
void BM_CrossSectionDragOnALongSurvey(benchmark::State& state) {
  TFacesWindow window(kLongVolume);
  if (const char* refusal = window.Refusal()) {
    state.SkipWithError(refusal);
    return;
  }
  window.StartCrossSections();
  Tgl3DForm& view = *gl3DForm;
  TGLStageViewer& viewer = *view.GLStageViewer1;
  const int axis = static_cast<int>(state.range(0));
  TTrackBar& bar = *TFacesWindow::CrossSectionBars()[static_cast<size_t>(axis)];
  const float step = axis == 0 ? view.dStepZ : axis == 1 ? view.dStepX : view.dStepY;
  const int positions = std::max(1, static_cast<int>(std::lround(step * 1000)));
  view.SetMessageHandler(WM_BENCHDRAGMOVE, [&view](TMessage& m) {
    TTrackBar& moved = *TFacesWindow::CrossSectionBars()[static_cast<size_t>(m.WParam)];
    moved.SetPosition(static_cast<int>(m.LParam));
  });
  constexpr int kMoves = 20;
  double fromFirst = 0, updates = 0;
  int64_t drags = 0;
  for (auto _ : state) {
    const int sign = drags % 2 == 0 ? 1 : -1;
    const int from = bar.Position(), last = from + sign * kMoves * positions;
    std::atomic<int64_t> lastMoveNs{0};
    const auto first = std::chrono::steady_clock::now();
    std::thread pointer([&] {
      for (int move = 1; move <= kMoves; ++move) {
        std::this_thread::sleep_until(first + std::chrono::milliseconds(25 * (move - 1)));
        PostMessage(view.Handle(), WM_BENCHDRAGMOVE, static_cast<WPARAM>(axis), static_cast<LPARAM>(from + sign * move * positions));
        if (move == kMoves)
          lastMoveNs.store(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - first).count());
      }
    });
    // The window's turns until the last move's slices are built.
    std::array<TFaceAxisRange, 3> shown = view.FaceRanges;
    int made = 0;
    const auto built = [&] {
      const TFaceAxisRange now = view.FaceRanges[static_cast<size_t>(axis)];
      const TFaceAxisRange& before = shown[static_cast<size_t>(axis)];
      if (now.Start != before.Start || now.End != before.End) ++made;
      shown = view.FaceRanges;
      return bar.Position() == last && view.ViewUpdates.Pending() == 0 && lastMoveNs.load() != 0;
    };
    while (!built()) {
      Application->ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    pointer.join();
    viewer.Repaint();
    const auto end = std::chrono::steady_clock::now();
    const double lastMove = static_cast<double>(lastMoveNs.load()) / 1e9;
    const double whole = std::chrono::duration<double>(end - first).count();
    state.SetIterationTime(whole - lastMove);
    fromFirst += whole;
    updates += made;
    ++drags;
  }
  view.SetMessageHandler(WM_BENCHDRAGMOVE, {});
  if (drags > 0) {
    state.counters["drag_ms"] = 1000 * fromFirst / static_cast<double>(drags);
    state.counters["updates"] = updates / static_cast<double>(drags);
  }
}
BENCHMARK(BM_CrossSectionDragOnALongSurvey)->Arg(0)->Arg(1)->Arg(2)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

// One face update of one axis (its two slices filled, placed and textured)
// and the frame that uploads them, on the 200 x 200 x 500 volume and on the
// 200 x 6000 x 500 one: the cost grows with the slices' size alone, so the
// time per pixel ("update_ns_per_px", "frame_ns_per_px" for the upload and
// drawing) is about the same for both. Arguments: the axis (0 X, 1 Y, 2
// depth) and the columns along (200 or 6000). The timed figure is the update.
void BM_OneAxisFaceUpdate(benchmark::State& state) {
  const int axis = static_cast<int>(state.range(0));
  const TVolumeSize size{kColumnsX, static_cast<int32_t>(state.range(1)), kSamples};
  TFacesWindow window(size);
  if (const char* refusal = window.Refusal()) {
    state.SkipWithError(refusal);
    return;
  }
  window.StartCrossSections();
  Tgl3DForm& view = *gl3DForm;
  TGLStageViewer& viewer = *view.GLStageViewer1;
  TTrackBar& bar = *TFacesWindow::CrossSectionBars()[static_cast<size_t>(axis)];
  const float step = axis == 0 ? view.dStepZ : axis == 1 ? view.dStepX : view.dStepY;
  const int positions = std::max(1, static_cast<int>(std::lround(step * 1000)));
  const TFaceSize face = FaceBitmapSize(2 * axis, view.CountX, view.CountY, view.CountZ);
  const double pixels = 2.0 * face.Width * face.Height;
  double update = 0, frame = 0;
  int64_t steps = 0;
  for (auto _ : state) {
    view.CrossSectionsSetting = true;
    bar.SetPosition(bar.Position() + (steps % 2 == 0 ? positions : -positions));
    view.CrossSectionsSetting = false;
    const auto start = std::chrono::steady_clock::now();
    view.UpdateFaces(Tgl3DForm::vuFacesX << axis);
    const auto updated = std::chrono::steady_clock::now();
    viewer.Repaint();
    const auto end = std::chrono::steady_clock::now();
    update += std::chrono::duration<double>(updated - start).count();
    frame += std::chrono::duration<double>(end - updated).count();
    state.SetIterationTime(std::chrono::duration<double>(updated - start).count());
    ++steps;
  }
  if (steps > 0) {
    state.counters["pixels"] = pixels;
    state.counters["update_ns_per_px"] = 1e9 * update / static_cast<double>(steps) / pixels;
    state.counters["frame_ms"] = 1000 * frame / static_cast<double>(steps);
  }
}
BENCHMARK(BM_OneAxisFaceUpdate)
    ->ArgsProduct({{0, 1, 2}, {kColumnsZ, 6000}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace
