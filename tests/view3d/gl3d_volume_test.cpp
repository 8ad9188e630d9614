// The 3D window's volume with the planning program's real windows
// (offscreen): the grid that the box and the step edits give and the texts
// that show it, the volume made at the start and freed on close, the column
// map without profiles, the memory gate, the progress from worker threads and
// the background colour.

#include "platform/ui/buttons.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/menus.h"
#include "platform/ui/panels.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/std_controls.h"
#include "profiledata/digit_edit.h"
#include "scene3d/stage_buffer.h"
#include "scene3d/stage_viewer.h"
#include "tests/plan/project_form_probe.h"
#include "tests/support/qstring_print.h"
#include "tests/view3d/shown_profiles_env.h"
#include "tests/view3d/view3d_window_env.h"
#include "tests/view3d/volume_test_support.h"
#include "view3d/interpol_volume.h"
#include "view3d/memory_status.h"

#include <cmath>
#include <thread>

namespace gl3d_volume_test {
namespace {

using volume_test_support::TFixedMemory;

class Gl3DVolume : public TView3dWindowTest {
protected:
  // Shown over Box(), its box made known (SelectKnownBox).
  Tgl3DForm& Shown() {
    window = StartWithProjectWindow();
    EXPECT_NE(window, nullptr);
    BindAndShow(*window, Box());
    volume_test_support::SelectKnownBox(*gl3DForm);
    return *gl3DForm;
  }
  TProjectForm* window = nullptr;
};

// The known box: 10 m along px (the Z index), 4 m along py (the X index), 2 m
// deep less the depth selector's 0.3 thousandths at its start (1.9994 m).
TEST_F(Gl3DVolume, TheStartMakesTheVolumeAndItsGridFromTheBoxAndTheSteps) {
  window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  BindAndShow(*window, Box());
  Tgl3DForm& view = *gl3DForm;
  ASSERT_NE(view.D3Interpol, nullptr) << "made by the start";
  EXPECT_FALSE(view.D3Interpol->HasMap());
  // The start's grid is the one its selectors and edits give.
  EXPECT_EQ(view.CountXYZLabel->Caption(), GridCountsText(view));
  EXPECT_GE(view.CountX, 1);
  volume_test_support::SelectKnownBox(view);
  EXPECT_FLOAT_EQ(view.iXStart, -0.5f);
  EXPECT_FLOAT_EQ(view.iYStart, -0.4997f);
  EXPECT_FLOAT_EQ(view.iZEnd, 0.5f);
  EXPECT_EQ(view.CountX, 20);
  EXPECT_EQ(view.CountY, 200);
  EXPECT_EQ(view.CountZ, 50);
  EXPECT_EQ(view.CountXYZLabel->Caption(), QStringLiteral("50 * 20 * 200 = 200000"));
  EXPECT_EQ(view.GrBoxInterpolation->Hint(), QStringLiteral("Number of Interpolation points: 0 millions"));
  EXPECT_FLOAT_EQ(view.dStepZ, 1.0f / 50);
  EXPECT_EQ(view.RamForIntepol, 1);

  // A finished step edit sets the grid up again.
  view.dStepXEdit->SetValueReal(0.5L);
  view.dStepXEdit->OnChangeFinish(view.dStepXEdit);
  EXPECT_EQ(view.CountX, 8);
  EXPECT_EQ(view.CountXYZLabel->Caption(), QStringLiteral("50 * 8 * 200 = 80000"));
  view.dStepZEdit->SetValueReal(0.01L);
  view.dStepZEdit->OnChangeFinish(view.dStepZEdit);
  EXPECT_EQ(view.CountXYZLabel->Caption(), QStringLiteral("1000 * 8 * 200 = 1600000"));
  // 8000 cells / 2^20 x 200 = 1.53 million points.
  EXPECT_EQ(view.GrBoxInterpolation->Hint(), QStringLiteral("Number of Interpolation points: 2 millions"));
  EXPECT_TRUE(TDialogScript::Shown().empty()) << "an unchanged model asks nothing";

  // Closing frees the volume.
  view.Close();
  Application->ProcessMessages();
  EXPECT_EQ(view.D3Interpol, nullptr);
}

TEST_F(Gl3DVolume, AStepChangeOnAChangedModelAsksFirstAndHidesTheVolume) {
  Tgl3DForm& view = Shown();
  view.clbShow->SetChecked(siInterpolation, true);
  view.isChange = true;
  TDialogScript::QueueAnswer(mrNo);
  view.dStepYEdit->SetValueReal(0.02L);
  view.dStepYEdit->OnChangeFinish(view.dStepYEdit);
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text, QStringLiteral("3D View was changed.\r\nSave 3D View?"));
  EXPECT_FALSE(view.isChange);
  EXPECT_FALSE(view.clbShow->Checked(siInterpolation));
  EXPECT_EQ(view.CountY, 100);
}

TEST_F(Gl3DVolume, WithoutAProfileNoColumnIsMarkedAndNoMemoryIsNeeded) {
  Tgl3DForm& view = Shown();
  ASSERT_TRUE(view.D3Interpol->createiMap(view.CountX, view.CountZ));
  view.CalculateiMap();
  EXPECT_EQ(view.Count1map, 0);
  EXPECT_EQ(view.Count0map, 20 * 50);
  EXPECT_EQ(view.GrBoxInterpolation->Hint(), QStringLiteral("RAM for Interpolation: 0 mb"));
  EXPECT_NEAR(view.CalcPercent(), 100, 1e-9);
  EXPECT_EQ(view.lbPercent->Caption(), QStringLiteral("100.00%")) << "shown after each row";
  ASSERT_TRUE(view.D3Interpol->createiPnt(view.CountY));
  for (int32_t i = 0; i < view.CountX; ++i)
    for (int32_t k = 0; k < view.CountZ; ++k) ASSERT_EQ(view.D3Interpol->Column(i, k), nullptr);
  EXPECT_EQ(view.D3Interpol->VoxelAt(3, 100, 7), 127);
  EXPECT_FALSE(view.IsProfileNear(0, 100, 0, 0)) << "no profile 0";
}

TEST_F(Gl3DVolume, TheColumnMapMarksTheCellsNearTheShownProfiles) {
  window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  TVandrelProject& project = *window->Project();
  while (project.SitesCount() > 0) project.DelSite(0);
  shown_profiles::TShownProject shown(&project);
  // A straight profile from (px 2, py 5) 5 m along +py, and a GPS track at
  // py 7 from px 6 to 8.
  shown.Add(shown_profiles::Along(2, 5, 0, 500));
  const std::vector<double> xs{6, 6.5, 7, 7.5, 8}, ys{7, 7, 7, 7, 7};
  shown.AddGps(shown_profiles::Along(6, 7, 90), xs, ys);
  window->CreatePrjTreeView(nullptr);
  window->ZoomToModelRect(0, 12, 0, 12);
  FormProbe(*window).D3ViewMenu->Items(0)->Click();
  Application->ProcessMessages();
  Tgl3DForm& view = *gl3DForm;
  ASSERT_EQ(view.arProfile.size(), 2u);

  view.TakeProfileShapes();
  ASSERT_EQ(view.ProfileShapes.size(), 2u);
  const TProfileNearShape& line = view.ProfileShapes[0];
  EXPECT_FALSE(line.isGPS);
  EXPECT_NEAR(line.Xa1, 5, 1e-4);
  EXPECT_NEAR(line.Za1, 2, 1e-4);
  EXPECT_NEAR(line.Xa2, 10, 1e-4);
  EXPECT_NEAR(line.Za2, 2, 1e-4);
  EXPECT_NEAR(line.aDForProfileNear, 5, 1e-4);
  const TProfileNearShape& track = view.ProfileShapes[1];
  EXPECT_TRUE(track.isGPS);
  ASSERT_EQ(track.Positions.size(), 5u);
  EXPECT_EQ(track.Positions[3].X, 7.5);
  EXPECT_EQ(track.Positions[3].Y, 7);

  ASSERT_TRUE(view.D3Interpol->createiMap(view.CountX, view.CountZ));
  view.CalculateiMap();
  // Each cell by the rule: within R of the line (and at most 2R beyond its
  // ends), or within R of a track position.
  const float r = view.Rfn;
  const TVector3f start = view.SceneToAbsolute(view.iXStart, view.iYStart, view.iZStart);
  int32_t ones = 0;
  for (int32_t i = 0; i < view.CountX; ++i)
    for (int32_t k = 0; k < view.CountZ; ++k) {
      const double py = start.Z + i * static_cast<double>(view.dStepXa);
      const double px = start.X - k * static_cast<double>(view.dStepZa);
      bool near = std::fabs(px - 2) < r && py >= 5 - 2 * r && py <= 10 + 2 * r;
      for (size_t t = 0; t < xs.size(); ++t) near = near || std::hypot(px - xs[t], py - ys[t]) <= r;
      ASSERT_EQ(view.D3Interpol->MapAt(i, k), near ? 1 : 0) << "px " << px << ", py " << py;
      ones += near ? 1 : 0;
    }
  EXPECT_GT(ones, 0);
  EXPECT_EQ(view.Count1map, ones);
  EXPECT_EQ(view.Count0map, view.CountX * view.CountZ - ones);
  EXPECT_EQ(view.GrBoxInterpolation->Hint(),
            QStringLiteral("RAM for Interpolation: %1 mb").arg(MappedRamMB(view)));
  EXPECT_TRUE(view.IsProfileNear(0, r, 7.5f, 2.1f));
  EXPECT_FALSE(view.IsProfileNear(1, r, 7.5f, 2.1f));
  view.isChange = false;
}

TEST_F(Gl3DVolume, AGridOfMoreThan32001PointsAlongAnAxisIsRefused) {
  Tgl3DForm& view = Shown();
  // 400 m along py.
  view.Zmin = 0, view.Zmax = 400, view.Z0 = 200;
  view.GetKxyz();
  view.dStepXEdit->SetValueReal(0.01L);
  view.dStepXEdit->OnChangeFinish(view.dStepXEdit);
  EXPECT_EQ(view.CountX, 40000);
  EXPECT_EQ(view.CountXYZLabel->Caption(), QStringLiteral("50 * 40000 * 200 = 400000000"));
  TDialogScript::QueueAnswer(mrOk);
  EXPECT_TRUE(view.RefuseTooLargeGrid());
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text,
            QStringLiteral("Grid too large: 40000 points along one axis (at most 32001)."));
  view.dStepXEdit->SetValueReal(0.02L);
  view.dStepXEdit->OnChangeFinish(view.dStepXEdit);
  EXPECT_FALSE(view.RefuseTooLargeGrid());
}

TEST_F(Gl3DVolume, TheMapPassesTheMemoryGateBeforeItIsMade) {
  Tgl3DForm& view = Shown();
  TFixedMemory memory(500, 100);
  view.MemoryStatus = &memory;
  EXPECT_TRUE(view.MapFitsMemory());
  view.CountX = view.CountZ = 32001;  // 977 MB of map and row references
  TDialogScript::QueueAnswer(mrOk);
  EXPECT_FALSE(view.MapFitsMemory());
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text,
            QStringLiteral("Insufficient memory to interpolation.\r\nFree RAM: 500 MB.\r\nNecessary RAM: 977 MB."));
  view.CountX = view.CountZ = 20;
  view.MemoryStatus = &SystemMemoryStatus();
}

TEST_F(Gl3DVolume, WorkersStepTheProgressAndTheWindowShowsIt) {
  Tgl3DForm& view = Shown();
  view.ResetCalcProgress(400);
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w)
    workers.emplace_back([&view] {
      for (int cell = 0; cell < 75; ++cell) view.StepCalcProgress();
      view.ShowCalcProgress();
    });
  for (std::thread& worker : workers) worker.join();
  EXPECT_NEAR(view.CalcPercent(), 75, 1e-9);
  ProcessMessagesUntil([&] { return view.lbPercent->Caption() == QStringLiteral("75.00%"); });
  EXPECT_EQ(view.lbPercent->Caption(), QStringLiteral("75.00%"));
  EXPECT_EQ(view.ProgressBar->Position(), 75);
  EXPECT_TRUE(view.ProgressBar->Visible());
  view.StepCalcProgress(3);
  view.ShowCalcProgress();
  EXPECT_EQ(view.lbPercent->Caption(), QStringLiteral("75.75%"));
  EXPECT_EQ(view.ProgressBar->Position(), 75) << "the whole part";
}

TEST_F(Gl3DVolume, TheColourPanelSetsTheBackgroundAndTheMainWindowKeepsIt) {
  Tgl3DForm& view = Shown();
  view.ColorPanel->SetColor(static_cast<TColor>(0x00FF00));
  TDialogScript::QueueColor(static_cast<TColor>(0x112233));
  view.ColorPanel->OnClick(view.ColorPanel);
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Color, static_cast<TColor>(0x00FF00)) << "opened with the panel's colour";
  EXPECT_EQ(view.ColorPanel->Color(), static_cast<TColor>(0x112233));
  EXPECT_EQ(view.GLStageViewer1->Buffer()->BackgroundColor(), static_cast<TColor>(0x112233));
  EXPECT_EQ(ProgramMainWindow()->BackgroundColor3d(), 0x112233u);

  // Cancelled: the scene keeps its colour, the main window takes the panel's.
  ProgramMainWindow()->SetBackgroundColor3d(0);
  TDialogScript::QueueColor(std::nullopt);
  view.ColorPanel->OnClick(view.ColorPanel);
  EXPECT_EQ(view.ColorPanel->Color(), static_cast<TColor>(0x112233));
  EXPECT_EQ(ProgramMainWindow()->BackgroundColor3d(), 0x112233u);
}

// The real colour dialog of the palette tab belongs to the 3D window: the
// window system keeps it above that window and raises no other (the
// maximised main window) over it while it is open, even when the main
// window was the active one.
TEST_F(Gl3DVolume, ThePaletteTabsColourDialogStandsAboveThe3DWindow) {
  Tgl3DForm& view = Shown();
  ProgramMainWindow()->Show();
  ASSERT_TRUE(ActivateWindow(*ProgramMainWindow()));
  const TRealColourDialog dialog = RunRealColourDialog([&] { view.ColorPanel->OnClick(view.ColorPanel); }, view);
  ASSERT_TRUE(dialog.Shown);
  EXPECT_TRUE(dialog.OwnedByForm) << "the dialog is the 3D window's, not the main window's";
}

}  // namespace
}  // namespace gl3d_volume_test
