// The 3D window's volume with the planning program's real windows
// (offscreen): the grid that the box and the step edits give and the texts
// that show it, the volume made at the start and freed on close, the column
// map without profiles, the memory gate, the progress from worker threads and
// the background colour.

#include "platform/ui/buttons.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/dialog_script.h"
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
#include "tests/view3d/view3d_user.h"
#include "tests/view3d/volume_test_support.h"
#include "view3d/interpol_volume.h"
#include "view3d/memory_status.h"
#include "view3d/volume_grid.h"

#include <QRegularExpression>

#include <array>
#include <cmath>
#include <thread>

namespace gl3d_volume_test {
namespace {

using volume_test_support::TFixedMemory;

using view3d_user::CountsOf;
using view3d_user::TShownCounts;

// A box width m along px and length m along py from the plan's origin, as a
// project window hands it over (2 m deep; the window takes the depth from its
// profiles, 1 m without one).
T3DFrame PlanBox(float width, float length) {
  T3DFrame f;
  f.Xmin = f.XminAxis = 0, f.Xmax = f.XmaxAxis = width;
  f.Zmin = f.ZminAxis = 0, f.Zmax = f.ZmaxAxis = length;
  f.Ymin = -2, f.Ymax = 0;
  f.X0 = width / 2, f.Y0 = -1, f.Z0 = length / 2;
  return f;
}

// A box 8 m along px and 4 m along py: its largest extent makes a scene cube
// of edge 2, whose selectors the start sets to the whole box.
T3DFrame KnownBox() { return PlanBox(8, 4); }

class Gl3DVolume : public TView3dRunTest {
protected:
  // Shown over frame (KnownBox() unless said), a project window's binding,
  // the depth step typed to 0.01 m.
  // With profiles across the box (for a run to take) when acrossTheBox.
  TForm& Shown(const T3DFrame& frame = KnownBox(), bool acrossTheBox = false) {
    window = StartWithProjectWindow();
    EXPECT_NE(window, nullptr);
    if (acrossTheBox) AddProfilesAcrossTheBox(*window, frame);
    BindAndShow(*window, frame);
    view3d_user::TypeValue(Control<TDigitEdit>("dStepYEdit"), QStringLiteral("0.01"));
    return View();
  }

  QString Counts() const { return Caption("CountXYZLabel"); }
  QString Hint() const { return Control<TGroupBox>("GrBoxInterpolation").Hint(); }

  TProjectForm* window = nullptr;
};

// The known box: 8 m along px (the Z index), 4 m along py (the X index), and
// without a profile 1 m deep (the box's bottom is the whole metre below the
// deepest profile).
TEST_F(Gl3DVolume, TheStartMakesTheVolumeAndItsGridFromTheBoxAndTheSteps) {
  window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  BindAndShow(*window, KnownBox());
  // The start's grid is the one its selectors and edits give: the whole box
  // at the steps 0.2 m along the plan; the interpolation box's rows name its
  // metres.
  const TShownCounts start = CountsOf(Counts());
  EXPECT_EQ(start.Z, 40);
  EXPECT_EQ(start.X, 20);
  EXPECT_GE(start.Y, 1);
  const std::array<std::pair<const char*, const char*>, 6> rows{
      {{"lbx1i", "0.00"}, {"lbx2i", "8.00"}, {"lby1i", "0.00"}, {"lby2i", "4.00"}, {"lbz1i", "-1.00"}, {"lbz2i", "0.00"}}};
  for (const auto& [label, metres] : rows) EXPECT_EQ(Caption(label), QString::fromLatin1(metres)) << label;
  view3d_user::TypeValue(Control<TDigitEdit>("dStepYEdit"), QStringLiteral("0.01"));
  EXPECT_EQ(Counts(), QStringLiteral("40 * 20 * 100 = 80000"));
  EXPECT_EQ(Hint(), QStringLiteral("Number of Interpolation points: 0 millions"));

  // A finished step edit sets the grid up again.
  view3d_user::TypeValue(Control<TDigitEdit>("dStepXEdit"), QStringLiteral("0.5"));
  EXPECT_EQ(Counts(), QStringLiteral("40 * 8 * 100 = 32000"));
  view3d_user::TypeValue(Control<TDigitEdit>("dStepZEdit"), QStringLiteral("0.01"));
  EXPECT_EQ(Counts(), QStringLiteral("800 * 8 * 100 = 640000"));
  // 6400 cells / 2^20 x 100 = 0.61 million points.
  EXPECT_EQ(Hint(), QStringLiteral("Number of Interpolation points: 1 millions"));
  EXPECT_TRUE(TDialogScript::Shown().empty()) << "an unchanged model asks nothing";

  // The start made the volume: its map has a cell for each plan cell of the
  // grid, none near a profile.
  const std::optional<T3DInterpol::TMapCounts> cells = Columns().MapColumns();
  ASSERT_TRUE(cells.has_value()) << "made by the start";
  EXPECT_EQ(cells->Count0map, 800 * 8);
  EXPECT_EQ(cells->Count1map, 0);

  // Closing frees the volume.
  View().Close();
  Application->ProcessMessages();
  EXPECT_FALSE(Columns().MapColumns().has_value());
}

TEST_F(Gl3DVolume, AStepChangeOnAChangedModelAsksFirstAndHidesTheVolume) {
  Shown(KnownBox(), true);
  TFixedMemory plenty(8000, 0);
  Run().SetMemoryStatus(plenty);
  // A run to its end changes the model and shows the volume.
  Control<TButton>("btnRunInterpol").Click();
  TCheckListBox& show = Control<TCheckListBox>("clbShow");
  const int interpolation = view3d_user::ItemOf(show, QStringLiteral("Interpolation"));
  ASSERT_TRUE(show.Checked(interpolation));
  TDialogScript::QueueAnswer(mrNo);
  view3d_user::TypeValue(Control<TDigitEdit>("dStepYEdit"), QStringLiteral("0.02"));
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text, QStringLiteral("3D View was changed.\r\nSave 3D View?"));
  EXPECT_FALSE(show.Checked(interpolation));
  // The box down to the profiles' bottom, 0.9 m.
  EXPECT_EQ(Counts(), QStringLiteral("40 * 20 * 45 = 36000"));
  // No lets the changed model go: the next change asks nothing.
  view3d_user::TypeValue(Control<TDigitEdit>("dStepYEdit"), QStringLiteral("0.01"));
  EXPECT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(Counts(), QStringLiteral("40 * 20 * 90 = 72000"));
}

TEST_F(Gl3DVolume, WithoutAProfileNoColumnIsMarkedAndNoMemoryIsNeeded) {
  Shown();
  IInterpolationRunWindow& run = Run();
  const std::optional<T3DInterpol::TMapCounts> cells = Columns().MapColumns();
  ASSERT_TRUE(cells.has_value());
  EXPECT_EQ(cells->Count1map, 0);
  EXPECT_EQ(cells->Count0map, 20 * 40);
  EXPECT_EQ(Hint(), QStringLiteral("RAM for Interpolation: 0 mb"));
  EXPECT_NEAR(run.CalcPercent(), 100, 1e-9);
  EXPECT_EQ(Caption("lbPercent"), QStringLiteral("100.00%")) << "shown after each row";
  for (int32_t i = 0; i < 20; ++i)
    for (int32_t k = 0; k < 40; ++k) ASSERT_FALSE(Columns().ColumnNearProfile(i, k)) << i << ", " << k;
  EXPECT_TRUE(Columns().TakeNearShapes().empty());
  EXPECT_FALSE(Columns().IsProfileNear(0, 100, 0, 0)) << "no profile 0";

  // A volume over such a map holds no column and reads 127 everywhere.
  T3DInterpol volume(HeapVolumeAllocator());
  volume_test_support::MakeVolume(
      volume, 20, 200, 50, [](int, int) { return false; }, [](int, int, int) { return uint8_t{1}; });
  for (int32_t i = 0; i < 20; ++i)
    for (int32_t k = 0; k < 50; ++k) ASSERT_EQ(volume.Column(i, k), nullptr);
  EXPECT_EQ(volume.VoxelAt(3, 100, 7), 127);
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

  const std::vector<TProfileNearShape> shapes = Columns().TakeNearShapes();
  ASSERT_EQ(shapes.size(), 2u);
  const TProfileNearShape& line = shapes[0];
  EXPECT_FALSE(line.isGPS);
  EXPECT_NEAR(line.Xa1, 5, 1e-4);
  EXPECT_NEAR(line.Za1, 2, 1e-4);
  EXPECT_NEAR(line.Xa2, 10, 1e-4);
  EXPECT_NEAR(line.Za2, 2, 1e-4);
  EXPECT_NEAR(line.aDForProfileNear, 5, 1e-4);
  const TProfileNearShape& track = shapes[1];
  EXPECT_TRUE(track.isGPS);
  ASSERT_EQ(track.Positions.size(), 5u);
  EXPECT_EQ(track.Positions[3].X, 7.5);
  EXPECT_EQ(track.Positions[3].Y, 7);

  // Steps of 0.35 m: the box holds the band of R around the profiles, so a
  // step that divides the profiles' own extents would put cells exactly R
  // from them, where the rule cannot tell.
  view3d_user::TypeValue(Control<TDigitEdit>("dStepXEdit"), QStringLiteral("0.35"));
  view3d_user::TypeValue(Control<TDigitEdit>("dStepZEdit"), QStringLiteral("0.35"));
  const std::optional<T3DInterpol::TMapCounts> cells = Columns().MapColumns();
  ASSERT_TRUE(cells.has_value());
  // Each cell by the rule: within R of the line (and at most 2R beyond its
  // ends), or within R of a track position. The cells start at the
  // interpolation box's larger px and smaller py as its rows show them, one
  // step of the edits apart.
  const float r = static_cast<float>(Control<TDigitEdit>("REdit").ValueReal());
  const double startPx = Caption("lbx2i").toDouble(), startPy = Caption("lby1i").toDouble();
  const double stepPy = static_cast<float>(Control<TDigitEdit>("dStepXEdit").ValueReal());
  const double stepPx = static_cast<float>(Control<TDigitEdit>("dStepZEdit").ValueReal());
  const TShownCounts counts = CountsOf(Counts());
  int32_t ones = 0;
  for (int32_t i = 0; i < counts.X; ++i)
    for (int32_t k = 0; k < counts.Z; ++k) {
      const double py = startPy + i * stepPy;
      const double px = startPx - k * stepPx;
      bool near = std::fabs(px - 2) < r && py >= 5 - 2 * r && py <= 10 + 2 * r;
      for (size_t t = 0; t < xs.size(); ++t) near = near || std::hypot(px - xs[t], py - ys[t]) <= r;
      ASSERT_EQ(Columns().ColumnNearProfile(i, k), near) << "px " << px << ", py " << py;
      ones += near ? 1 : 0;
    }
  EXPECT_GT(ones, 0);
  EXPECT_EQ(cells->Count1map, ones);
  EXPECT_EQ(cells->Count0map, counts.X * counts.Z - ones);
  // The memory of the full grid scaled to the mapped columns.
  const int64_t fullMB = RamEstimateMB(counts.X, counts.Y, counts.Z);
  EXPECT_EQ(Hint(), QStringLiteral("RAM for Interpolation: %1 mb")
                        .arg(std::llround(static_cast<double>(fullMB) * ones / (counts.X * counts.Z))));
  EXPECT_TRUE(Columns().IsProfileNear(0, r, 7.5f, 2.1f));
  EXPECT_FALSE(Columns().IsProfileNear(1, r, 7.5f, 2.1f));
}

// The run's button over a box 400 m along py at a step of 0.01 m.
TEST_F(Gl3DVolume, AGridOfMoreThan32001PointsAlongAnAxisIsRefused) {
  Shown(PlanBox(10, 400), true);
  TFixedMemory scarce(1, 0);
  Run().SetMemoryStatus(scarce);
  view3d_user::TypeValue(Control<TDigitEdit>("dStepXEdit"), QStringLiteral("0.01"));
  // Down to the profiles' bottom, 0.9 m.
  EXPECT_EQ(Counts(), QStringLiteral("50 * 40000 * 90 = 180000000"));
  TDialogScript::QueueAnswer(mrOk);
  Control<TButton>("btnRunInterpol").Click();
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text,
            QStringLiteral("Grid too large: 40000 points along one axis (at most 32001)."));
  EXPECT_EQ(Caption("lbPercent"), QStringLiteral("Cancel"));
  // At 20000 the grid passes; the run stops at the map's memory gate.
  view3d_user::TypeValue(Control<TDigitEdit>("dStepXEdit"), QStringLiteral("0.02"));
  EXPECT_EQ(Counts(), QStringLiteral("50 * 20000 * 90 = 90000000"));
  TDialogScript::QueueAnswer(mrOk);
  Control<TButton>("btnRunInterpol").Click();
  ASSERT_EQ(TDialogScript::Shown().size(), 2u);
  // 20000 x 50 map bytes and 20000 row references: 2 MB up; 1 MB free.
  EXPECT_EQ(TDialogScript::Shown()[1].Text,
            QStringLiteral("Insufficient memory to interpolation.\r\nFree RAM: 1 MB.\r\nNecessary RAM: 2 MB."));
}

// A box 320 x 320 m at steps of 0.01 m: a map of some 32000 x 32000 cells.
TEST_F(Gl3DVolume, TheMapPassesTheMemoryGateBeforeItIsMade) {
  Shown(PlanBox(320, 320));
  TFixedMemory memory(500, 100);
  Run().SetMemoryStatus(memory);
  EXPECT_TRUE(Run().MapFitsMemory());
  view3d_user::TypeValue(Control<TDigitEdit>("dStepXEdit"), QStringLiteral("0.01"));
  view3d_user::TypeValue(Control<TDigitEdit>("dStepZEdit"), QStringLiteral("0.01"));
  const TShownCounts counts = CountsOf(Counts());
  ASSERT_GE(counts.X, 31999);
  ASSERT_GE(counts.Z, 31999);
  // The map's bytes and a row reference of 8 per X row, whole MB up: 977.
  const int64_t necessary =
      static_cast<int64_t>(std::ceil((static_cast<double>(counts.X) * counts.Z + 8.0 * counts.X) / 1048576));
  ASSERT_EQ(necessary, 977);
  TDialogScript::QueueAnswer(mrOk);
  EXPECT_FALSE(Run().MapFitsMemory());
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text,
            QStringLiteral("Insufficient memory to interpolation.\r\nFree RAM: 500 MB.\r\nNecessary RAM: 977 MB."));
  // The heap in use lowers what the gate grants: 2048 - (1500 + 400) MB.
  TFixedMemory heavy(4000, 1500);
  Run().SetMemoryStatus(heavy);
  TDialogScript::QueueAnswer(mrOk);
  EXPECT_FALSE(Run().MapFitsMemory());
  ASSERT_EQ(TDialogScript::Shown().size(), 2u);
  EXPECT_EQ(TDialogScript::Shown()[1].Text,
            QStringLiteral("Insufficient memory to interpolation.\r\nFree RAM: 148 MB.\r\nNecessary RAM: 977 MB."));
}

TEST_F(Gl3DVolume, WorkersStepTheProgressAndTheWindowShowsIt) {
  Shown();
  IInterpolationRunWindow& run = Run();
  run.ResetCalcProgress(400);
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w)
    workers.emplace_back([&run] {
      for (int cell = 0; cell < 75; ++cell) run.StepCalcProgress(1);
      run.ShowCalcProgress();
    });
  for (std::thread& worker : workers) worker.join();
  EXPECT_NEAR(run.CalcPercent(), 75, 1e-9);
  ProcessMessagesUntil([&] { return Caption("lbPercent") == QStringLiteral("75.00%"); });
  TProgressBar& bar = Control<TProgressBar>("ProgressBar");
  EXPECT_EQ(Caption("lbPercent"), QStringLiteral("75.00%"));
  EXPECT_EQ(bar.Position(), 75);
  EXPECT_TRUE(bar.Visible());
  run.StepCalcProgress(3);
  run.ShowCalcProgress();
  EXPECT_EQ(Caption("lbPercent"), QStringLiteral("75.75%"));
  EXPECT_EQ(bar.Position(), 75) << "the whole part";
}

TEST_F(Gl3DVolume, TheColourPanelSetsTheBackgroundAndTheMainWindowKeepsIt) {
  Shown();
  TPanel& panel = Control<TPanel>("ColorPanel");
  TGLStageViewer& viewer = Control<TGLStageViewer>("GLStageViewer1");
  panel.SetColor(static_cast<TColor>(0x00FF00));
  TDialogScript::QueueColor(static_cast<TColor>(0x112233));
  panel.Click();
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Color, static_cast<TColor>(0x00FF00)) << "opened with the panel's colour";
  EXPECT_EQ(panel.Color(), static_cast<TColor>(0x112233));
  EXPECT_EQ(viewer.Buffer()->BackgroundColor(), static_cast<TColor>(0x112233));
  EXPECT_EQ(ProgramMainWindow()->BackgroundColor3d(), 0x112233u);

  // Cancelled: the scene keeps its colour, the main window takes the panel's.
  ProgramMainWindow()->SetBackgroundColor3d(0);
  TDialogScript::QueueColor(std::nullopt);
  panel.Click();
  EXPECT_EQ(panel.Color(), static_cast<TColor>(0x112233));
  EXPECT_EQ(ProgramMainWindow()->BackgroundColor3d(), 0x112233u);
}

// The real colour dialog of the palette tab belongs to the 3D window: the
// window system keeps it above that window and raises no other (the
// maximised main window) over it while it is open, even when the main
// window was the active one.
TEST_F(Gl3DVolume, ThePaletteTabsColourDialogStandsAboveThe3DWindow) {
  TForm& view = Shown();
  ProgramMainWindow()->Show();
  ASSERT_TRUE(ActivateWindow(*ProgramMainWindow()));
  const TRealColourDialog dialog = RunRealColourDialog([&] { Control<TPanel>("ColorPanel").Click(); }, view);
  ASSERT_TRUE(dialog.Shown);
  EXPECT_TRUE(dialog.OwnedByForm) << "the dialog is the 3D window's, not the main window's";
}

}  // namespace
}  // namespace gl3d_volume_test
