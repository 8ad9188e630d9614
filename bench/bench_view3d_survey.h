#pragma once
// What the 3D window's benchmarks share: the planning program's engine start,
// the window shown over a hand-made box, and the radargram pictures of their
// surveys.

#include "bench/bench_toolkit.h"
#include "engine3d/engine_units.h"
#include "plan/plan_windows.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/forms.h"
#include "project/planning_context.h"
#include "raster/raster_library.h"
#include "scene3d/scene_units.h"
#include "view3d/view3d_registration.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <cmath>
#include <cstdint>

// The planning program's start: raster routines, the engine, the scene graph
// and the engine's service context, once.
inline void StartPlanningEngine() {
  static const bool started = [] {
    BenchToolkit();
    RasterLibraryStartup();
    EngineStartup();
    SceneGraphStartup();
    EngineStartServiceContext();
    return true;
  }();
  benchmark::DoNotOptimize(started);
}

// The window ShowBoxWindow showed, as a form; a benchmark that reads the
// window's own class takes it as that class.
struct TShownBoxWindow {
  TForm& Form;
  operator TForm&() const { return Form; }
  template <typename TWindow>
  operator TWindow&() const {
    return dynamic_cast<TWindow&>(Form);
  }
};

// The program's 3D window made for context over project and shown as a
// project window hands it over (through the window's interface of the
// project windows): a blank plan picture of planWidth x planHeight, a box
// from the plan's origin width (plan X) x length (plan Y) m and depth m deep,
// centred. The first turn of the message loop is taken.
inline TShownBoxWindow ShowBoxWindow(TPlanningContext& context, TVandrelProject& project, float width, float length,
                                     float depth, int planWidth, int planHeight) {
  MakeGl3DForm(context);
  I3DViewWindow& view = *context.View3DWindowSlot();
  view.SetProject(&project);
  TBitmap plan;
  plan.SetPixelFormat(pf24bit);
  plan.SetSize(planWidth, planHeight);
  view.SetPlanPicture(plan);
  T3DFrame f;
  f.Xmin = f.XminAxis = 0, f.Xmax = f.XmaxAxis = width;
  f.Zmin = f.ZminAxis = 0, f.Zmax = f.ZmaxAxis = length;
  f.Ymin = -depth, f.Ymax = 0;
  f.X0 = width / 2, f.Y0 = -depth / 2, f.Z0 = length / 2;
  view.SetFrame(f);
  view.SetCaption(QStringLiteral("3DPlane1"));
  view.Show();
  Application->ProcessMessages();
  return {dynamic_cast<TForm&>(view)};
}

// A radargram-like picture: bands that bend along the profile.
inline void PaintRadargram(TBitmap& picture, int profile) {
  for (int y = 0; y < picture.Height(); ++y) {
    uint8_t* row = picture.ScanLine(y);
    for (int x = 0; x < picture.Width(); ++x)
      row[x] = static_cast<uint8_t>(128 + 120 * std::sin((y + 20 * std::sin((x + 37 * profile) * 0.02)) * 0.15));
  }
}
