// Frames of the planning program's 3D window as it opens on a survey: 20
// straight profiles of 500 traces x 512 samples, each standing as two planes
// with its own radargram texture (the back one mirrored), chosen from a
// project and built by the window's own start (selection and scene filling),
// with the window's fixed scene around them (base plane with the plan's
// picture, boundary grids, axis arrows, lines and texts). The viewer is 1280 x
// 800 on llvmpipe with 8 rasteriser threads under Qt's offscreen platform; a
// viewer frame is rendered, read back into the control's picture and painted,
// as on screen. A memory viewer on the same scene and camera is timed beside
// it (bench_frame_rates.h). Aim: at least 20 viewer frames a second.
//
// LP_NUM_THREADS is set to 8 when the program starts, before any benchmark
// makes the first context.

#include "bench/bench_frame_rates.h"
#include "bench/bench_view3d_survey.h"
#include "bench/bench_toolkit.h"
#include "engine3d/engine_units.h"
#include "engine3d/material.h"
#include "engine3d/texture.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "raster/raster_library.h"
#include "platform/ui/forms.h"
#include "project/planning_context.h"
#include "project/project_windows.h"
#include "scene3d/camera.h"
#include "scene3d/memory_viewer.h"
#include "scene3d/objects.h"
#include "scene3d/scene_units.h"
#include "scene3d/stage.h"
#include "scene3d/stage_viewer.h"
#include "tests/view3d/shown_profiles_env.h"
#include "view3d/view3d_registration.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// Mesa reads it when it makes its first screen.
const bool kRasteriserThreads = setenv("LP_NUM_THREADS", "8", 1) == 0;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr int kProfiles = 20;
constexpr int kTraces = 500;
constexpr int kSamples = 512;

// Parallel profiles 1 m apart along +py, 5 m long, 5 m deep.
void FillSurvey(shown_profiles::TShownProject& survey) {
  for (int i = 0; i < kProfiles; ++i) {
    shown_profiles::TProfileSpec spec = shown_profiles::Along(1 + i, 1, 0, kTraces);
    spec.longTrace = kSamples;
    spec.nullShift = 10;
    TProfile* p = survey.Add(spec);
    PaintRadargram(*p->Settings()->Bmp, i);
  }
}

// The 3D window's viewer, found by its name as a tool driving the window
// finds it, and a scene object by its name in the stage the viewer shows.
TGLStageViewer* Viewer(const TForm& view) {
  return dynamic_cast<TGLStageViewer*>(view.FindComponent(QStringLiteral("GLStageViewer1")));
}
template <typename T>
T* SceneObject(const TForm& view, const char* name) {
  TGLStageViewer* viewer = Viewer(view);
  if (!viewer || !viewer->Camera() || !viewer->Camera()->Scene()) return nullptr;
  return dynamic_cast<T*>(viewer->Camera()->Scene()->FindSceneObject(QString::fromLatin1(name)));
}

// The shown profiles' planes (tag 2 under the box: a front and a back plane
// each) with their radargram texture on.
int TexturedProfilePlanes(TGLBaseSceneObject& box) {
  int textured = 0;
  for (int i = 0; i < box.Count(); ++i)
    if (auto* plane = dynamic_cast<TGLPlane*>(box.Children(i));
        plane && plane->Tag() == 2 && plane->Material()->Texture().Enabled())
      ++textured;
  return textured;
}

// The viewer's client size made kWidth x kHeight beside the window's panels.
bool SizeViewer(TForm& view) {
  TGLStageViewer& viewer = *Viewer(view);
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (viewer.Width() == kWidth && viewer.Height() == kHeight) return true;
    view.SetClientWidth(view.ClientWidth() + kWidth - viewer.Width());
    view.SetClientHeight(view.ClientHeight() + kHeight - viewer.Height());
    Application->ProcessMessages();
  }
  return viewer.Width() == kWidth && viewer.Height() == kHeight;
}

void BM_View3dProfilesOnTheViewer(benchmark::State& state) {
  StartPlanningEngine();
  benchmark::DoNotOptimize(kRasteriserThreads);
  shown_profiles::TShownProject survey;
  FillSurvey(survey);
  // The window keeps its context for its life, past this benchmark.
  static TPlanningContext context;
  MakeGl3DForm(context);
  I3DViewWindow& window = *context.View3DWindowSlot();
  TForm& view = *dynamic_cast<TForm*>(&window);
  auto* box = SceneObject<TGLDummyCube>(view, "DummyCube1");
  auto* camera = SceneObject<TGLCamera>(view, "GLCamera1");
  if (!Viewer(view) || !box || !camera) {
    state.SkipWithError("the 3D window has no viewer, box or camera of those names");
    view.Free();
    return;
  }

  // What a project window's binding hands over, then the showing that builds.
  window.SetProject(&survey.Project());
  TBitmap plan;
  plan.SetPixelFormat(pf24bit);
  plan.SetSize(256, 192);
  window.SetPlanPicture(plan);
  T3DFrame f;
  f.Xmin = f.XminAxis = 0, f.Xmax = f.XmaxAxis = kProfiles + 2;
  f.Zmin = f.ZminAxis = 0, f.Zmax = f.ZmaxAxis = 7;
  f.Ymin = -10, f.Ymax = 0;
  f.X0 = (f.Xmin + f.Xmax) / 2, f.Y0 = -5, f.Z0 = (f.Zmin + f.Zmax) / 2;
  window.SetFrame(f);
  window.SetCaption(QStringLiteral("3DPlane1"));
  window.Show();
  Application->ProcessMessages();

  // Closer than the start puts it, so the profiles fill the view (the
  // textures' fill is what costs).
  {
    const TVector4f target = box->AbsolutePosition();
    const TVector4f eye = camera->AbsolutePosition();
    const float k = 0.35f;
    camera->Position()->SetPoint(target.X + k * (eye.X - target.X), target.Y + k * (eye.Y - target.Y),
                                 target.Z + k * (eye.Z - target.Z));
  }

  // Each profile textured front and back.
  const int textured = TexturedProfilePlanes(*box) / 2;
  TGLStageViewer& viewer = *Viewer(view);
  const bool sized = SizeViewer(view);
  for (int i = 0; i < 20 && (!viewer.RenderDC() || viewer.RenderDC()->Presented() == 0); ++i)
    Application->ProcessMessages();
  if (textured != kProfiles) {
    state.SkipWithError("the window did not build 20 textured profiles");
  } else if (!sized || !viewer.IsRenderingContextAvailable()) {
    state.SkipWithError("the viewer did not get its context at full size");
  } else {
    auto memory = std::make_unique<TGLMemoryViewer>(nullptr);
    memory->SetWidth(kWidth);
    memory->SetHeight(kHeight);
    memory->SetCamera(camera);
    memory->Render();
    bench_frame_rates::TimeViewerAgainstMemory(state, viewer, *memory, kWidth, kHeight);
    state.counters["profiles"] = textured;
    memory.reset();
  }
  // Nothing was computed: the model holds no change to ask about.
  window.Close();
  Application->ProcessMessages();
  view.Free();
  Application->ProcessMessages();
}
BENCHMARK(BM_View3dProfilesOnTheViewer)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
