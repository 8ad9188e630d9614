// The 3D window's whole interpolation run ("Start interpolation": point
// arrays, column map, workers, smoothing pass, contrast stretch, finish) over
// a survey of 20 parallel straight profiles 10 m long and 0.5 m apart, 500
// traces x 512 samples each, into a grid of 200 x 200 x 500 voxels (the box
// 10 x 5 x 10 m, steps 0.05, 0.01 and 0.05 m, set after the window's start).
// Measured: the Turbo mode with 8 workers and with 1 in one benchmark, the
// migration mode with 8 in another. The second run works on the first one's
// grid and box, and the volumes of 1 and 8 workers must be the same byte for
// byte (the benchmark fails otherwise).
// Aims: the 8-worker run within 20 s on a machine of at least 8 cores, and at
// least 5 times as fast as the 1-worker run. The run's finish holds the
// elapsed time on screen for 2.4 s; the counters give the run with it and the
// speed-up without it.

#include "bench/bench_view3d_survey.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/std_controls.h"
#include "profiledata/digit_edit.h"
#include "project/planning_context.h"
#include "scene3d/objects.h"
#include "tests/view3d/shown_profiles_env.h"
#include "view3d/gl3d_form.h"
#include "view3d/interpol_volume.h"
#include "view3d/range_selector.h"
#include "view3d/view3d_registration.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

constexpr int kProfiles = 20;
constexpr int kTraces = 500;
constexpr int kSamples = 512;
// What the finish holds on screen, s.
constexpr double kFinishHold = 2.4;

// What a run left: its grid, the box's start corner (m), the voxels of the
// existing columns and the histogram.
struct TRunResult {
  std::array<int32_t, 3> counts{};
  std::array<float, 3> start{};
  std::vector<uint8_t> voxels;
  std::array<int32_t, 256> histogram{};
  bool SameGrid(const TRunResult& other) const { return counts == other.counts && start == other.start; }
};

TRunResult ResultOf(const Tgl3DForm& view) {
  TRunResult r;
  const T3DInterpol& v = *view.D3Interpol;
  r.counts = {v.CountX(), v.CountY(), v.CountZ()};
  const TVector3f start = view.SceneToAbsolute(view.iXStart, view.iYStart, view.iZStart);
  r.start = {start.X, start.Y, start.Z};
  for (int32_t i = 0; i < v.CountX(); ++i)
    for (int32_t k = 0; k < v.CountZ(); ++k)
      if (const uint8_t* column = v.Column(i, k)) r.voxels.insert(r.voxels.end(), column, column + v.CountY());
  r.histogram = view.AreaCountAmp;
  return r;
}

// One run with workers workers; seconds, or a negative value when the run
// made no volume (its memory check refused it: the time says nothing then).
double TimedRun(Tgl3DForm& view, int32_t workers, bool migration) {
  view.NumberOfProcessors = workers;
  view.ch3DMigration->SetChecked(migration);
  view.isChange = false;
  const auto start = std::chrono::steady_clock::now();
  view.btnRunInterpol->Click();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return view.isChange ? seconds : -1;
}

constexpr const char* kRefused = "the run made no volume (refused by its memory check?)";

void CloseWindow(Tgl3DForm& view) {
  view.isChange = false;
  view.Close();
  Application->ProcessMessages();
  view.Free();
  Application->ProcessMessages();
}

// The window over the survey, shown and set to the grid; nullptr (and the
// state skipped) when it did not take the profiles into that grid.
Tgl3DForm* SurveyWindow(benchmark::State& state, shown_profiles::TShownProject& survey) {
  StartPlanningEngine();
  // The window keeps its context for its life, past this benchmark.
  static TPlanningContext context;
  for (int i = 0; i < kProfiles; ++i) {
    // Along +py from py 0, px 0.25 .. 9.75; traces of 2 cm.
    shown_profiles::TProfileSpec spec = shown_profiles::Along(0.25 + 0.5 * i, 0, 0, kTraces);
    spec.wheelStep = 20;
    spec.longTrace = kSamples;
    TProfile* p = survey.Add(spec);
    PaintRadargram(*p->Settings()->Bmp, i);
  }
  Tgl3DForm& view = ShowBoxWindow(context, survey.Project(), 10, 10, 5, 64, 64);

  // The box: the whole cube; the box's depth from the frame, 5 m. The
  // scene's container stands at the origin: the window reads the origin back
  // from it whenever it rebuilds its axes, as a run's finish does.
  view.Ymin = -5, view.Ymax = 0, view.Y0 = -2.5f;
  view.DummyCube1->Position()->SetY(view.Y0);
  view.GetKxyz();
  const double c = view.DummyCube1->CubeSize() * 500;
  for (TRangeSelector* s : {view.TBYZPosition, view.TBXYPosition, view.TBXZPosition}) {
    s->SetMin(-c), s->SetMax(c), s->SetSelStart(-c), s->SetSelEnd(c);
  }
  view.dStepYEdit->SetMinVal(0.001L);
  view.dStepXEdit->SetValueReal(0.05L);
  view.dStepYEdit->SetValueReal(0.01L);
  view.dStepZEdit->SetValueReal(0.05L);
  view.SetupInterpolationGrid();
  if (view.arProfile.size() != static_cast<size_t>(kProfiles) || view.CountX != 200 || view.CountY != 500 ||
      view.CountZ != 200) {
    state.SkipWithError("the window did not take the 20 profiles into a 200 x 200 x 500 grid");
    CloseWindow(view);
    return nullptr;
  }
  return &view;
}


void BM_View3dInterpolationRun(benchmark::State& state) {
  shown_profiles::TShownProject survey;
  Tgl3DForm* view = SurveyWindow(state, survey);
  if (!view) return;
  for (auto _ : state) {
    const double eight = TimedRun(*view, 8, false);
    const TRunResult byEight = ResultOf(*view);
    const double one = TimedRun(*view, 1, false);
    const TRunResult byOne = ResultOf(*view);
    if (eight < 0 || one < 0) {
      state.SkipWithError(kRefused);
      break;
    }
    state.SetIterationTime(eight);
    if (!byOne.SameGrid(byEight)) {
      state.SkipWithError("the second run's grid or box differs from the first's");
      break;
    }
    if (byOne.voxels != byEight.voxels || byOne.histogram != byEight.histogram || byOne.voxels.empty()) {
      state.SkipWithError("the volumes of 1 and 8 workers differ");
      break;
    }
    state.counters["run_8_workers_s"] = eight;
    state.counters["run_1_worker_s"] = one;
    state.counters["speedup_without_hold"] = (one - kFinishHold) / (eight - kFinishHold);
    state.counters["near_points_N"] = view->CountNearPnt;
    state.counters["columns"] = view->Count1map;
  }
  CloseWindow(*view);
}
BENCHMARK(BM_View3dInterpolationRun)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// The migration mode on the same survey, 8 workers.
void BM_View3dMigrationRun(benchmark::State& state) {
  shown_profiles::TShownProject survey;
  Tgl3DForm* view = SurveyWindow(state, survey);
  if (!view) return;
  for (auto _ : state) {
    const double seconds = TimedRun(*view, 8, true);
    if (seconds < 0) {
      state.SkipWithError(kRefused);
      break;
    }
    state.SetIterationTime(seconds);
  }
  CloseWindow(*view);
}
BENCHMARK(BM_View3dMigrationRun)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

}  // namespace
