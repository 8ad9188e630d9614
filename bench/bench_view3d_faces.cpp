// The amplitude volume's six faces in the planning program's 3D window: a
// volume of 200 x 200 columns of 500 samples, its six slice pictures filled
// from the columns and laid on their planes as textures (the whole rebuild
// that "Cut to boundaries", Ctrl+M, makes), then one frame of the viewer at
// 1280 x 800 on llvmpipe with 8 rasteriser threads (which uploads the six new
// textures). Aim: rebuild and frame within 100 ms. The frame alone
// ("frame_ms") and the rebuild alone ("rebuild_ms") are reported beside the
// whole. The same for a move of the depth boundaries selector through the
// window's own handler. The volume comes from a model file opened with the
// window's open button; the window is reached by its controls' names.
//
// On a long survey (200 x 6000 columns of 500 samples): a cross-section
// drag of 20 moves queued as the window system queues them (aim: taken within
// 2 s of its last move), and one axis's face update on that volume against
// the 200 x 200 one (the same time per pixel: linear in the slices' size).
//
// LP_NUM_THREADS is set to 8 when the program starts, before any benchmark
// makes the first context.

#include "bench/bench_view3d_survey.h"
#include "platform/rtl/streams.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/messages.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/track_bar.h"
#include "platform/ui/ui_queue.h"
#include "project/planning_context.h"
#include "project/project_windows.h"
#include "scene3d/camera.h"
#include "scene3d/graph.h"
#include "scene3d/objects.h"
#include "scene3d/stage.h"
#include "scene3d/stage_buffer.h"
#include "scene3d/stage_viewer.h"
#include "tests/view3d/shown_profiles_env.h"
#include "view3d/interpol_volume.h"
#include "view3d/model_file.h"
#include "view3d/range_selector.h"
#include "view3d/view3d_registration.h"
#include "view3d/volume_faces.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

const bool kFacesRasteriserThreads = setenv("LP_NUM_THREADS", "8", 1) == 0;

constexpr int kFacesWidth = 1280;
constexpr int kFacesHeight = 800;
constexpr int kColumnsX = 200, kColumnsZ = 200, kSamples = 500;

// The 3D window's component of that name and class (every control carries
// its member's name).
template <typename T>
T& Control(const TForm& window, const char* name) {
  auto* control = dynamic_cast<T*>(window.FindComponent(QString::fromLatin1(name)));
  if (!control) throw std::logic_error(std::string("the 3D window has no component ") + name);
  return *control;
}

// The scene object of that name in the stage the window's viewer shows.
template <typename T>
T& SceneObject(const TForm& window, const char* name) {
  TGLStage* stage = Control<TGLStageViewer>(window, "GLStageViewer1").Camera()->Scene();
  auto* object = stage ? dynamic_cast<T*>(stage->FindSceneObject(QString::fromLatin1(name))) : nullptr;
  if (!object) throw std::logic_error(std::string("the 3D scene has no object ") + name);
  return *object;
}

// The part of a turn of the message loop that runs the posted messages (a
// window's coalesced work), without the toolkit's events (a paint).
void ServePostedMessages() { ui_detail::TUiQueue::Instance().DispatchAll(); }

bool SizeFacesViewer(TForm& view) {
  TGLStageViewer& viewer = Control<TGLStageViewer>(view, "GLStageViewer1");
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
bool FillVolume(T3DInterpol& v, const TVolumeSize& size) {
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
  explicit TFacesWindow(const TVolumeSize& size = {}) : size_(size) {
    StartPlanningEngine();
    benchmark::DoNotOptimize(kFacesRasteriserThreads);
    TForm& view = ShowBoxWindow(context_, survey_.Project(), 20, 20, 5, 256, 192);
    TDialogScript::Enable(true);
    half_ = SceneObject<TGLDummyCube>(view, "DummyCube1").CubeSize() / 2;
    filled_ = OpenVolume(view);
    // The whole volume between the faces, as without the cross sections.
    if (Control<TCheckBox>(view, "ch3plane").Checked()) Control<TCheckBox>(view, "ch3plane").SetChecked(false);
    for (const char* name : {"TBYZViewPosition", "TBXYViewPosition", "TBXZViewPosition"}) {
      TRangeSelector& selector = Control<TRangeSelector>(view, name);
      selector.SetSelEnd(selector.Max());
      selector.SetSelStart(selector.Min());
    }
    Application->ProcessMessages();

    TGLStageViewer& viewer = Viewer();
    sized_ = SizeFacesViewer(view);
    for (int i = 0; i < 20 && (!viewer.RenderDC() || viewer.RenderDC()->Presented() == 0); ++i)
      Application->ProcessMessages();
  }
  ~TFacesWindow() {
    if (TForm* view = Window()) {
      context_.View3DWindowSlot()->Close();
      Application->ProcessMessages();
      view->Free();
      Application->ProcessMessages();
    }
    TDialogScript::Reset();
    TDialogScript::Enable(false);
  }
  TFacesWindow(const TFacesWindow&) = delete;
  TFacesWindow& operator=(const TFacesWindow&) = delete;

  static TForm* Window() { return dynamic_cast<TForm*>(context_.View3DWindowSlot()); }
  static TForm& View() { return *Window(); }
  static TGLStageViewer& Viewer() { return Control<TGLStageViewer>(View(), "GLStageViewer1"); }

  // Why the benchmark cannot run, or empty.
  const char* Refusal() const {
    if (!filled_) return "no memory for the volume, or the model file was not taken";
    if (!sized_ || !Viewer().IsRenderingContextAvailable()) return "the viewer did not get its context at full size";
    TGLStage* stage = Viewer().Camera()->Scene();
    for (int code = 0; code < 6; ++code) {
      auto* plane = stage ? dynamic_cast<TGLPlane*>(stage->FindSceneObject(FaceName(code))) : nullptr;
      if (!plane || !plane->Visible()) return "the volume's six faces are not shown";
    }
    return nullptr;
  }
  float Half() const { return half_; }
  const TVolumeSize& Size() const { return size_; }
  // The voxel step of an axis (0 X, 1 Y, 2 depth) in scene units.
  float Step(int axis) const {
    const int count = axis == 0 ? size_.ColumnsZ : axis == 1 ? size_.ColumnsX : size_.Samples;
    return 2 * half_ / static_cast<float>(count);
  }

  // The six faces made anew, as "Cut to boundaries" (Ctrl+M) makes them; the
  // cut is switched on and off again, and only the second rebuild (the cut
  // off) is timed. Returns its seconds.
  static double Rebuild() {
    I3DWindowKeys& keys = context_.Window3DKeys();
    keys.ClickCutGrid();
    const auto start = std::chrono::steady_clock::now();
    keys.ClickCutGrid();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  // Cross-section mode as the window keeps it after a run: each axis's two
  // slices on its track bar, the bars over the volume in thousandths, all
  // three in the middle; the faces built and drawn.
  void StartCrossSections() {
    Control<TCheckBox>(View(), "ch3plane").SetChecked(true);
    Application->ProcessMessages();
    for (TTrackBar* bar : CrossSectionBars()) bar->SetPosition(0);
    Application->ProcessMessages();
    Application->ProcessMessages();
    Viewer().Repaint();
  }
  static std::array<TTrackBar*, 3> CrossSectionBars() {
    TForm& view = View();
    return {&Control<TTrackBar>(view, "TBYZ3ViewPosition"), &Control<TTrackBar>(view, "TBXY3ViewPosition"),
            &Control<TTrackBar>(view, "TBXZ3ViewPosition")};
  }
  // Where the slice of an axis stands: the place of its first face's plane
  // along the axis (X0, Z0 or Y0).
  static float SlicePlace(int axis) {
    const TGLPlane& plane = SceneObject<TGLPlane>(View(), FaceName(2 * axis).toLatin1().constData());
    return axis == 0 ? plane.Position()->X() : axis == 1 ? plane.Position()->Z() : plane.Position()->Y();
  }

private:
  // The volume written to a model file whose corners are the scene cube's
  // (the box's metres of them, scene x running against the plan's x), then
  // opened with the window's open button and the file dialog answered.
  bool OpenVolume(TForm& view) {
    if (!files_.isValid()) return false;
    const QString file = files_.filePath(QStringLiteral("volume.mp3dmodel"));
    const TGLDummyCube& box = SceneObject<TGLDummyCube>(view, "DummyCube1");
    const float x0 = box.Position()->X(), y0 = box.Position()->Y(), z0 = box.Position()->Z();
    // The box 20 m along both plan axes; in depth from the ground (0) down to
    // twice its centre's depth.
    const float cube = 2 * half_, kx = cube / 20, kz = cube / 20, ky = cube / std::fabs(2 * y0);
    TModelHeader header;
    header.Caption = file;
    header.CountX = size_.ColumnsX, header.CountY = size_.Samples, header.CountZ = size_.ColumnsZ;
    header.dStepXa = cube / kz / static_cast<float>(size_.ColumnsX);
    header.dStepYa = cube / ky / static_cast<float>(size_.Samples);
    header.dStepZa = cube / kx / static_cast<float>(size_.ColumnsZ);
    header.Start = {{{x0 + half_ / kx, y0 - half_ / ky, z0 - half_ / kz}}};
    header.End = {{{x0 - half_ / kx, y0 + half_ / ky, z0 + half_ / kz}}};
    {
      T3DInterpol volume;
      if (!FillVolume(volume, size_)) return false;
      header.Count1map = size_.ColumnsX * size_.ColumnsZ;
      for (int i = 0; i < size_.ColumnsX; ++i)
        for (int k = 0; k < size_.ColumnsZ; ++k) {
          const uint8_t* column = volume.Column(i, k);
          for (int j = 0; j < size_.Samples; ++j) ++header.AreaCountAmp[column[j]];
        }
      TFileStream stream(file, fmCreate);
      WriteModelFile(stream, header, &volume, {});
    }
    TDialogScript::QueueFiles({{}, std::vector<QString>{file}});
    Control<TToolButton>(view, "OpenToolButton").Click();
    Application->ProcessMessages();
    return view.Caption() == file;
  }

  static inline TPlanningContext context_;
  shown_profiles::TShownProject survey_;
  QTemporaryDir files_;
  TVolumeSize size_;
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
  TGLStageViewer& viewer = TFacesWindow::Viewer();
  double rebuild = 0, frame = 0;
  int64_t frames = 0;
  const int before = viewer.RenderDC()->Presented();
  for (auto _ : state) {
    const double built = TFacesWindow::Rebuild();
    const auto start = std::chrono::steady_clock::now();
    viewer.Repaint();
    const double drawn = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rebuild += built;
    frame += drawn;
    state.SetIterationTime(built + drawn);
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
  TGLStageViewer& viewer = TFacesWindow::Viewer();
  TRangeSelector& depth = Control<TRangeSelector>(TFacesWindow::View(), "TBXZViewPosition");
  const double top = window.Half() * 1000.0, quarter = top / 2;
  depth.SetSelEnd(top);
  depth.SetSelStart(-top);
  Application->ProcessMessages();
  viewer.Repaint();
  double rebuild = 0, frame = 0;
  int64_t moves = 0;
  const int before = viewer.RenderDC()->Presented();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    depth.SetSelEnd(moves % 2 == 0 ? quarter : top);
    // The turn of the message loop that applies the move: the window's posted
    // messages (its face update), not yet the toolkit's paint, which the
    // frame below times.
    ServePostedMessages();
    const auto moved = std::chrono::steady_clock::now();
    viewer.Repaint();
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    frame += std::chrono::duration<double>(end - moved).count();
    rebuild += TFacesWindow::Rebuild();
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
  TForm& view = TFacesWindow::View();
  TGLStageViewer& viewer = TFacesWindow::Viewer();
  const int axis = static_cast<int>(state.range(0));
  TTrackBar& bar = *TFacesWindow::CrossSectionBars()[static_cast<size_t>(axis)];
  const int positions = std::max(1, static_cast<int>(std::lround(window.Step(axis) * 1000)));
  view.SetMessageHandler(WM_BENCHDRAGMOVE, [](TMessage& m) {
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
    // The window's turns until the last move's slices are built: a face
    // update moves the axis's slice planes; the update a move asks for is
    // made at the turn after the move's.
    float shown = TFacesWindow::SlicePlace(axis);
    int made = 0, turnsAfterLast = 0;
    const auto built = [&] {
      const float now = TFacesWindow::SlicePlace(axis);
      if (now != shown) ++made;
      shown = now;
      if (bar.Position() == last && lastMoveNs.load() != 0) ++turnsAfterLast;
      return turnsAfterLast > 2;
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
  TGLStageViewer& viewer = TFacesWindow::Viewer();
  TTrackBar& bar = *TFacesWindow::CrossSectionBars()[static_cast<size_t>(axis)];
  const int positions = std::max(1, static_cast<int>(std::lround(window.Step(axis) * 1000)));
  const TFaceSize face = FaceBitmapSize(2 * axis, size.ColumnsX, size.Samples, size.ColumnsZ);
  const double pixels = 2.0 * face.Width * face.Height;
  double update = 0, frame = 0;
  int64_t steps = 0;
  for (auto _ : state) {
    // The user moves the bar one voxel; the window applies the move at its
    // next turn of the message loop (its posted messages), the timed update.
    bar.SetPosition(bar.Position() + (steps % 2 == 0 ? positions : -positions));
    const auto start = std::chrono::steady_clock::now();
    ServePostedMessages();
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
