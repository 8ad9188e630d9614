#pragma once
// A real interpolation run for the 3D window's tests: three recorded profiles
// (two straight, one GPS track wandering across them) shown in the window
// over a known box, and a way to act while the run's workers are busy.

#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/menus.h"
#include "platform/ui/timers.h"
#include "profiledata/digit_edit.h"
#include "tests/plan/project_form_probe.h"
#include "tests/view3d/shown_profiles_env.h"
#include "tests/view3d/view3d_window_env.h"
#include "tests/view3d/volume_test_support.h"
#include "view3d/interpol_volume.h"
#include "view3d/profile_3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace interpolation_run_env {

using TFill = std::function<uint8_t(int32_t row, int32_t trace)>;

inline uint8_t Waves(int32_t r, int32_t t) {
  return static_cast<uint8_t>(127 + std::lround(110 * std::sin(r * 0.31) * std::cos(t * 0.07)));
}

inline void FillPicture(TProfile& profile, const TFill& fill) {
  TBitmap& picture = *profile.Settings()->Bmp;
  for (int32_t r = 0; r < picture.Height(); ++r) {
    uint8_t* row = picture.ScanLine(r);
    for (int32_t t = 0; t < picture.Width(); ++t) row[t] = fill(r, t);
  }
}

// Calls work with the window at every timer tick (1 ms) while messages run.
class TTicker {
public:
  explicit TTicker(std::function<void()> work) : timer_(std::make_unique<TTimer>(nullptr)) {
    timer_->SetInterval(1);
    timer_->OnTimer = [work = std::move(work)](TObject*) { work(); };
  }

private:
  std::unique_ptr<TTimer> timer_;
};

// The three profiles of a project window shown in the 3D window.
class TThreeProfiles {
public:
  // Two straight profiles 3 m along py at px 2 and 3, and a GPS track that
  // wanders across them, their pictures filled by fill; the window shown over
  // a plan of 5 x 5 m, then (shortRuns) a known box, short radii and N 40.
  Tgl3DForm& Show(TProjectForm& window, const TFill& fill = Waves, bool shortRuns = true) {
    TVandrelProject& project = *window.Project();
    while (project.SitesCount() > 0) project.DelSite(0);
    shown_ = std::make_unique<shown_profiles::TShownProject>(&project);
    FillPicture(*shown_->Add(shown_profiles::Along(2, 1, 0, 300)), fill);
    FillPicture(*shown_->Add(shown_profiles::Along(3, 1, 0, 300)), fill);
    std::vector<double> xs, ys;
    for (int t = 0; t < 300; ++t) {
      xs.push_back(1.5 + t * 0.007);
      ys.push_back(1.2 + 2.5 * std::sin(t * 0.01));
    }
    FillPicture(*shown_->AddGps(shown_profiles::Along(1.5, 1.2, 90), xs, ys), fill);
    window.CreatePrjTreeView(nullptr);
    window.ZoomToModelRect(0, 5, 0, 5);
    FormProbe(window).D3ViewMenu->Items(0)->Click();
    Application->ProcessMessages();
    Tgl3DForm& view = *gl3DForm;
    EXPECT_EQ(view.arProfile.size(), 3u);
    view.MemoryStatus = &plenty_;
    if (!shortRuns) return view;
    // The box px 0 .. 10, py 0 .. 4, 6 m deep; a grid of 20 x 60 x 50 and
    // radii that keep a run short.
    SelectBox(view, 6);
    view.dStepYEdit->SetValueReal(0.1L);
    view.REdit->SetValueReal(0.3L);
    view.REdit->OnChangeFinish(view.REdit);
    view.RvDigitEdit->SetValueReal(0.15L);
    view.RvDigitEdit->OnChangeFinish(view.RvDigitEdit);
    view.CountNearPnt = 40;
    return view;
  }

  // The frame and the interpolation box made known: px 0 .. 10, py 0 .. 4,
  // depth 0 .. depth m, all of it selected; steps 0.2, 0.01 and 0.2 m.
  static void SelectBox(Tgl3DForm& view, float depth) {
    volume_test_support::SelectKnownBox(view);
    view.Ymin = -depth, view.Y0 = -depth / 2;
    view.DummyCube1->Position()->SetY(view.Y0);
    view.GetKxyz();
    view.SetupInterpolationGrid();
  }

  // Memory plenty for every run.
  volume_test_support::TFixedMemory plenty_{8000, 0};

private:
  std::unique_ptr<shown_profiles::TShownProject> shown_;
};

// A finer grid that one worker takes longer than a poll over.
inline void FineGrid(Tgl3DForm& view) {
  view.NumberOfProcessors = 1;
  view.dStepXEdit->SetValueReal(0.05L);
  view.dStepZEdit->SetValueReal(0.05L);
}

// Starts a run and calls work once, at the first tick after the workers have
// done more than percent of the cells; answers whether it came.
inline bool OnceDuringRun(Tgl3DForm& view, double percent, const std::function<void()>& work) {
  bool came = false;
  TTicker ticker([&] {
    if (came || !view.InterpolationRunning() || !view.D3Interpol->HasColumns() || view.CalcPercent() <= percent) return;
    came = true;
    work();
  });
  view.btnRunInterpol->Click();
  return came;
}

}  // namespace interpolation_run_env
