// The 3D window's whole interpolation run ("Start interpolation": point
// arrays, column map, workers, smoothing pass, contrast stretch, finish) over
// a survey of 20 parallel straight profiles 10 m long and 0.5 m apart, 500
// traces x 512 samples each, into a grid of 200 x 200 x 500 voxels (the box
// 10 m along px, 10 m along py and 5 m deep, steps 0.05, 0.05 and 0.01 m,
// selected by the metres its rows show and typed after the window's start as
// its user does). The window is reached as its user and
// the run's side meet it: its controls by name, the worker count through
// IInterpolationRunWindow, the volume through the model file it saves.
// Measured: the Turbo mode with 8 workers and with 1 in one benchmark, the
// migration mode with 8 in another. The second run works on the first one's
// grid and box, and the volumes of 1 and 8 workers must be the same byte for
// byte (the benchmark fails otherwise).
// Aims: the 8-worker run within 20 s on a machine of at least 8 cores, and at
// least 5 times as fast as the 1-worker run. The run's finish holds the
// elapsed time on screen for 2.4 s; the counters give the run with it and the
// speed-up without it.

#include "bench/bench_view3d_survey.h"
#include "platform/rtl/streams.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/std_controls.h"
#include "profiledata/digit_edit.h"
#include "project/planning_context.h"
#include "tests/view3d/shown_profiles_env.h"
#include "view3d/interpol_volume.h"
#include "view3d/interpolation_run_window.h"
#include "view3d/model_file.h"
#include "view3d/range_selector.h"
#include "view3d/view3d_registration.h"

#include <benchmark/benchmark.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include <array>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kProfiles = 20;
constexpr int kTraces = 500;
constexpr int kSamples = 512;
// What the finish holds on screen, s.
constexpr double kFinishHold = 2.4;

// The window's control of that name and class.
template <typename T>
T& Find(const TForm& window, const char* name) {
  auto* control = dynamic_cast<T*>(window.FindComponent(QString::fromLatin1(name)));
  if (!control) throw std::logic_error(std::string("the 3D window has no ") + name);
  return *control;
}

// The user types a value in a number edit and confirms it (what Enter
// does).
void Type(const TForm& window, const char* edit, const char* text) {
  TDigitEdit& e = Find<TDigitEdit>(window, edit);
  e.SetText(QString::fromLatin1(text));
  if (e.OnChangeFinish) e.OnChangeFinish(&e);
  Application->ProcessMessages();
}

// What a run left, as the model file the user saves holds it: its grid, the
// box's start corner (m), the voxels of the existing columns and the
// histogram.
struct TRunResult {
  std::array<int32_t, 3> counts{};
  std::array<float, 3> start{};
  std::vector<uint8_t> voxels;
  std::array<int32_t, 256> histogram{};
  int32_t columns = 0;
  bool SameGrid(const TRunResult& other) const { return counts == other.counts && start == other.start; }
};

TRunResult ResultOf(TForm& view, const QString& file) {
  TDialogScript::Enable(true);
  TDialogScript::QueueFiles({{}, std::vector<QString>{file}});
  Find<TToolButton>(view, "SaveToolButton").Click();
  Application->ProcessMessages();
  TDialogScript::Reset();
  TDialogScript::Enable(false);
  TRunResult r;
  TFileStream stream(file, fmOpenRead);
  TModelHeader h;
  if (CheckModelFile(stream, h) != mcOk || !h.HoldsVolume()) return r;
  r.counts = {h.CountX, h.CountY, h.CountZ};
  r.start = {h.Start.X, h.Start.Y, h.Start.Z};
  r.histogram = h.AreaCountAmp;
  r.columns = h.Count1map;
  T3DInterpol v;
  if (!v.createiMap(h.CountX, h.CountZ) || !ReadModelMap(stream, v, h.Count1map) || !v.createiPnt(h.CountY) ||
      !ReadModelColumns(stream, v, {}))
    return {};
  for (int32_t i = 0; i < v.CountX(); ++i)
    for (int32_t k = 0; k < v.CountZ(); ++k)
      if (const uint8_t* column = v.MapAt(i, k) ? v.Column(i, k) : nullptr)
        r.voxels.insert(r.voxels.end(), column, column + v.CountY());
  return r;
}

// The run went to its end: the status line's last panel tells its time (a
// run clears it when it starts).
bool Finished(const TForm& view) {
  const TStatusBar& bar = Find<TStatusBar>(view, "StatusBar1");
  return bar.Panel(bar.PanelCount() - 1).Text.startsWith(QStringLiteral("Interpolation finished in "));
}

// One run with workers workers; seconds, or a negative value when the run
// made no volume (its memory check refused it: the time says nothing then).
double TimedRun(TForm& view, IInterpolationRunWindow& run, int32_t workers, bool migration) {
  run.SetWorkerCount(workers);
  Find<TCheckBox>(view, "ch3DMigration").SetChecked(migration);
  const auto start = std::chrono::steady_clock::now();
  Find<TButton>(view, "btnRunInterpol").Click();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return Finished(view) ? seconds : -1;
}

constexpr const char* kRefused = "the run made no volume (refused by its memory check?)";

// Freed as the program's end frees it (a close would ask about the changed
// model first).
void FreeWindow(TForm& view) {
  view.Free();
  Application->ProcessMessages();
}

// The metres a row of the box shows: the selector's two rows (their labels)
// and, as the user reads them there, which row names its start.
struct TBoxRow {
  const char* Selector;
  const char* StartLabel;
  const char* EndLabel;
};
// Plan px, plan py and depth. The px row names the selector's end first: the
// scene's x axis runs against the plan.
constexpr std::array<TBoxRow, 3> kRows{{{"TBYZPosition", "lbx2i", "lbx1i"},
                                        {"TBXYPosition", "lby1i", "lby2i"},
                                        {"TBXZPosition", "lbz1i", "lbz2i"}}};

// The metres a row shows with its selector's thumbs dragged to its two ends.
std::pair<double, double> RowReach(const TForm& view, const TBoxRow& row) {
  TRangeSelector& s = Find<TRangeSelector>(view, row.Selector);
  s.SetSelEnd(s.Max());
  s.SetSelStart(s.Min());
  Application->ProcessMessages();
  return {Find<TLabel>(view, row.StartLabel).Caption().toDouble(), Find<TLabel>(view, row.EndLabel).Caption().toDouble()};
}

// Selects from .. to metres on a row as its user would: the thumbs put where
// the metres the row shows at its ends place from and to. False (why told)
// when the row does not reach that far.
bool SelectMetres(const TForm& view, const TBoxRow& row, double from, double to, std::string& why) {
  TRangeSelector& s = Find<TRangeSelector>(view, row.Selector);
  const auto [atMin, atMax] = RowReach(view, row);
  const auto value = [&](double metres) { return s.Min() + (metres - atMin) * (s.Max() - s.Min()) / (atMax - atMin); };
  const double a = value(from), b = value(to);
  // The rows show centimetres: half of one is their rounding.
  const double slack = 0.005 * std::fabs((s.Max() - s.Min()) / (atMax - atMin));
  if (atMax == atMin || std::min(a, b) < s.Min() - slack || std::max(a, b) > s.Max() + slack) {
    why = std::string(row.Selector) + " reaches " + std::to_string(atMin) + " .. " + std::to_string(atMax) + " m";
    return false;
  }
  s.SetSelStart(std::max(std::min(a, b), s.Min()));
  s.SetSelEnd(std::min(std::max(a, b), s.Max()));
  Application->ProcessMessages();
  return true;
}

// The window over the survey, shown and set to the grid; nullptr (and the
// state skipped) when it did not take the profiles into that grid.
TForm* SurveyWindow(benchmark::State& state, shown_profiles::TShownProject& survey, TPlanningContext& context) {
  StartPlanningEngine();
  for (int i = 0; i < kProfiles; ++i) {
    // Along +py from py 0, px 0.25 .. 9.75; traces of 2 cm.
    shown_profiles::TProfileSpec spec = shown_profiles::Along(0.25 + 0.5 * i, 0, 0, kTraces);
    spec.wheelStep = 20;
    spec.longTrace = kSamples;
    TProfile* p = survey.Add(spec);
    PaintRadargram(*p->Settings()->Bmp, i);
  }
  TForm& view = ShowBoxWindow(context, survey.Project(), 10, 10, 5, 64, 64);

  // The box, px 0 .. 10, py 0 .. 10 and 5 m deep from the surface, selected
  // by the metres its rows show (whatever the selectors' own ranges), then
  // the steps typed.
  std::string why;
  const auto [deepest, highest] = RowReach(view, kRows[2]);
  const double top = std::max(deepest, highest);
  const bool selected = SelectMetres(view, kRows[0], 0, 10, why) && SelectMetres(view, kRows[1], 0, 10, why) &&
                        SelectMetres(view, kRows[2], top - 5, top, why);
  Type(view, "dStepXEdit", "0.05");
  Type(view, "dStepYEdit", "0.01");
  Type(view, "dStepZEdit", "0.05");
  const QString counts = Find<TLabel>(view, "CountXYZLabel").Caption();
  if (!selected || dynamic_cast<IVolumeColumns&>(view).TakeNearShapes().size() != static_cast<size_t>(kProfiles) ||
      counts != QStringLiteral("200 * 200 * 500 = 20000000")) {
    why = "the window did not take the 20 profiles into a 200 x 200 x 500 grid: " + counts.toStdString() +
          (why.empty() ? std::string() : "; " + why);
    state.SkipWithError(why.c_str());
    FreeWindow(view);
    return nullptr;
  }
  return &view;
}

// The window keeps its context for its life, past this benchmark.
TPlanningContext& Context() {
  static TPlanningContext context;
  return context;
}

void BM_View3dInterpolationRun(benchmark::State& state) {
  shown_profiles::TShownProject survey;
  TForm* view = SurveyWindow(state, survey, Context());
  if (!view) return;
  IInterpolationRunWindow& run = dynamic_cast<IInterpolationRunWindow&>(*view);
  QTemporaryDir folder;
  for (auto _ : state) {
    const double eight = TimedRun(*view, run, 8, false);
    const TRunResult byEight = ResultOf(*view, folder.filePath(QStringLiteral("eight.mp3dmodel")));
    const double one = TimedRun(*view, run, 1, false);
    const TRunResult byOne = ResultOf(*view, folder.filePath(QStringLiteral("one.mp3dmodel")));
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
    state.counters["near_points_N"] = dynamic_cast<IVolumeColumns&>(*view).NearPointCount();
    state.counters["columns"] = byEight.columns;
  }
  FreeWindow(*view);
}
BENCHMARK(BM_View3dInterpolationRun)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// The migration mode on the same survey, 8 workers.
void BM_View3dMigrationRun(benchmark::State& state) {
  shown_profiles::TShownProject survey;
  TForm* view = SurveyWindow(state, survey, Context());
  if (!view) return;
  IInterpolationRunWindow& run = dynamic_cast<IInterpolationRunWindow&>(*view);
  for (auto _ : state) {
    const double seconds = TimedRun(*view, run, 8, true);
    if (seconds < 0) {
      state.SkipWithError(kRefused);
      break;
    }
    state.SetIterationTime(seconds);
  }
  FreeWindow(*view);
}
BENCHMARK(BM_View3dMigrationRun)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

}  // namespace
