// The 3D window's box controls as the user works them: the up-downs beside
// the selectors, the grids shown while the pointer is over them, the keys the
// main window's key hook delivers (real key events through the program's
// hook), the selectors' handlers with their captions in metres, the clamp to a
// volume with data and the fit of the box to the shown profiles.

#include "platform/ui/buttons.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/keys.h"
#include "platform/ui/page_control.h"
#include "platform/ui/sound.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/track_bar.h"
#include "platform/ui/up_down.h"
#include "profiledata/digit_edit.h"
#include "scene3d/graph.h"
#include "scene3d/stage_viewer.h"
#include "tests/support/ui_test_support.h"
#include "tests/view3d/interpolation_run_env.h"
#include "tests/view3d/shown_profiles_env.h"
#include "tests/view3d/view3d_window_env.h"
#include "view3d/interpol_volume.h"
#include "view3d/profile_3d.h"
#include "view3d/range_selector.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace gl3d_box_controls_test {
namespace {

class TRecordingSound final : public ISoundOutput {
public:
  bool Busy() override { return false; }
  void Start(const QString& name) override { started.push_back(name); }
  std::vector<QString> started;
};

class Gl3DBoxControls : public TView3dWindowTest {
protected:
  void TearDown() override {
    SetSoundOutput(nullptr);
    TView3dWindowTest::TearDown();
  }

  Tgl3DForm& Shown() {
    TProjectForm* window = StartWithProjectWindow();
    EXPECT_NE(window, nullptr);
    BindAndShow(*window, Box());
    return *gl3DForm;
  }

  static void Click(TUpDown& upDown, bool up, TShiftState shift = {}) {
    const int x = upDown.Width() / 2, y = up ? 2 : upDown.Height() - 3;
    SendMouseShift(upDown, maPress, mbLeft, shift, x, y);
    SendMouseShift(upDown, maRelease, mbLeft, shift, x, y);
  }
  static void Enter(TControl& control) { SendMouseEnter(control, 1, 1); }
  static void Leave(TControl& control) { SendMouseLeave(control); }
  // An axis key held down or let go, as the program's key hook receives it.
  static void Hold(WORD key, bool down) {
    TKeyHookMessage message;
    message.Key = key;
    message.KeyUp = !down;
    Application->HookKey(message, false);
  }
  // A key pressed and released in the 3D window, as the window system
  // delivers it: the program's key hook sees it first.
  static void Tap(Tgl3DForm& view, WORD key, TShiftState shift = {}) { SendWindowKey(view, key, shift); }
  // The names of the shown grids, in the face list's order.
  static std::string ShownGrids(const Tgl3DForm& view) {
    static const char* names[] = {"X1", "X2", "Y1", "Y2", "Z1", "Z2"};
    std::string shown;
    const auto grids = view.BoundaryGrids();
    for (size_t i = 0; i < grids.size(); ++i)
      if (grids[i]->Visible()) shown += std::string(shown.empty() ? "" : " ") + names[i];
    return shown;
  }
  static void CheckAllGrids(Tgl3DForm& view, bool on) {
    view.clbShow->SetChecked(siXYZGrid, on);
    view.clbShowClick(view.clbShow);
  }
};

// ---- captions -----------------------------------------------------------------------------------

// Each step caption names its axis as the status line does (X, Y, Z depth):
// making the step beside "Step <letter>, m" twice as long halves that axis's
// count in the size line (X * Y * Z), which no other count follows.
TEST_F(Gl3DBoxControls, EachStepCaptionNamesTheAxisItsStepSizes) {
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  shown_profiles::TShownProject shown(window->Project());
  // 5 m deep in 100 samples.
  shown.Add(shown_profiles::Deep(shown_profiles::Along(2, 1, 90, 500), 100, 5, 0));
  T3DFrame f = Box();
  f.Ymin = -6, f.Y0 = -3;
  BindAndShow(*window, f);
  Tgl3DForm& view = *gl3DForm;
  const auto captionBeside = [&](const TDigitEdit& edit) {
    for (int i = 0; i < view.GrBoxInterpolation->ControlCount(); ++i)
      if (auto* label = dynamic_cast<TLabel*>(view.GrBoxInterpolation->Controls(i));
          label && label->Top() == edit.Top() + 3 && label->Left() < edit.Left())
        return label->Caption();
    return QString();
  };
  const auto counts = [&] {
    // "X * Y * Z = product"
    const QStringList parts = view.CountXYZLabel->Caption().split(QLatin1Char(' '));
    return std::vector<int>{parts.value(0).toInt(), parts.value(2).toInt(), parts.value(4).toInt()};
  };
  std::vector<TDigitEdit*> byRow{view.dStepXEdit, view.dStepYEdit, view.dStepZEdit};
  std::sort(byRow.begin(), byRow.end(), [](TDigitEdit* a, TDigitEdit* b) { return a->Top() < b->Top(); });
  for (int axis = 0; axis < 3; ++axis) {
    // The status line's letter of the axis.
    const QString letter = view.StatusBar1->Panel(axis).Text.left(1);
    TDigitEdit* edit = nullptr;
    for (TDigitEdit* candidate : byRow)
      if (captionBeside(*candidate) == QStringLiteral("Step %1, m").arg(letter)) edit = candidate;
    ASSERT_NE(edit, nullptr) << "no caption names " << letter.toStdString();
    EXPECT_EQ(edit, byRow[static_cast<size_t>(axis)]) << "the rows go X, Y, Z";
    const std::vector<int> before = counts();
    ASSERT_GT(before[static_cast<size_t>(axis)], 3) << view.CountXYZLabel->Caption().toStdString();
    edit->SetValueReal(edit->ValueReal() * 2);
    edit->OnChangeFinish(edit);
    const std::vector<int> after = counts();
    for (int other = 0; other < 3; ++other)
      if (other == axis)
        EXPECT_NEAR(after[static_cast<size_t>(other)], before[static_cast<size_t>(other)] / 2.0, 1) << letter.toStdString();
      else
        EXPECT_EQ(after[static_cast<size_t>(other)], before[static_cast<size_t>(other)]) << letter.toStdString();
    edit->SetValueReal(edit->ValueReal() / 2);
    edit->OnChangeFinish(edit);
  }
}

// On a survey over a kilometre long the rows' values ("1248.40") fit their
// labels at the program's font, and the up-downs beside them cover none.
TEST_F(Gl3DBoxControls, LongValuesFitTheirLabelsBesideTheUpDowns) {
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  T3DFrame f = Box();
  f.Xmin = f.XminAxis = -1250, f.Xmax = f.XmaxAxis = 1250, f.X0 = 0;
  f.Zmin = f.ZminAxis = 0, f.Zmax = f.ZmaxAxis = 1250, f.Z0 = 625;
  BindAndShow(*window, f);
  Tgl3DForm& view = *gl3DForm;
  struct TRow {
    TLabel* label;
    TUpDown* upDown;
  };
  const TRow rows[] = {{view.lbx1i, view.iXStartUpDown}, {view.lbx2i, view.iXEndUpDown},
                       {view.lby1i, view.iZStartUpDown}, {view.lby2i, view.iZEndUpDown},
                       {view.lbz1i, view.iYStartUpDown}, {view.lbz2i, view.iYEndUpDown},
                       {view.lbX1, view.iXStartViewUpDown}, {view.lbX2, view.iXEndViewUpDown},
                       {view.lbY1, view.iZStartViewUpDown}, {view.lbY2, view.iZEndViewUpDown},
                       {view.lbZ1, view.iYStartViewUpDown}, {view.lbZ2, view.iYEndViewUpDown}};
  int longest = 0;
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.label->Caption().toStdString());
    longest = std::max(longest, static_cast<int>(row.label->Caption().size()));
    EXPECT_LE(row.label->Left() + row.label->Width(), row.upDown->Left());
  }
  EXPECT_GE(longest, 7) << "values such as -1248.4 are shown";
  // Every text at its own font inside its control, every control inside its
  // box.
  for (auto [page, box] : {std::pair{view.InterpolationsTabSheet, view.GrBoxInterpolArea},
                            std::pair{view.VizualizationTabSheet, view.GrBoxBoundaries}}) {
    view.PageControl1->SetActivePage(page);
    ASSERT_TRUE(box->Visible());
    for (const std::string& fault : LayoutFaults(*box)) ADD_FAILURE() << fault;
  }
}

// ---- up-downs -----------------------------------------------------------------------------------

TEST_F(Gl3DBoxControls, AnUpDownMovesItsEndByTheVoxelStepTenStepsWithShiftAndNothingAtTheEdge) {
  Tgl3DForm& view = Shown();
  TRangeSelector& x = *view.TBYZPosition;
  x.SetSelStart(-100);
  x.SetSelEnd(100);
  const double step = view.dStepZ * 1000.0;  // the X axis's voxel step, thousandths
  ASSERT_GT(step, 0);
  Click(*view.iXEndUpDown, true);
  EXPECT_DOUBLE_EQ(x.SelEnd(), 100 + step);
  Click(*view.iXStartUpDown, false, TShiftState{ssShift});
  EXPECT_DOUBLE_EQ(x.SelStart(), -100 - 10 * step);
  EXPECT_DOUBLE_EQ(x.SelEnd(), 100 + step);

  // The boundaries' depth end at its Max: an up click leaves it.
  TRangeSelector& depth = *view.TBXZViewPosition;
  view.dStepY = 0.0125f;
  depth.SetSelEnd(depth.Max());
  Click(*view.iYEndViewUpDown, true);
  EXPECT_DOUBLE_EQ(depth.SelEnd(), depth.Max());
  Click(*view.iYEndViewUpDown, false);
  EXPECT_DOUBLE_EQ(depth.SelEnd(), depth.Max() - view.dStepY * 1000.0);
  EXPECT_DOUBLE_EQ(view.XZGridEnd_old, depth.SelEnd()) << "the handler ran";
}

TEST_F(Gl3DBoxControls, ACrossSectionUpDownMovesItsTrackBarAtLeastOnePosition) {
  Tgl3DForm& view = Shown();
  TTrackBar& bar = *view.TBXY3ViewPosition;
  bar.SetRange(0, 100000);
  struct TCase {
    float step;
    bool shift;
    int moved;
  };
  for (const TCase& c : {TCase{0.0004f, false, 1}, TCase{0.0004f, true, 4}, TCase{0.0026f, false, 3},
                         TCase{0.00004f, true, 1}}) {
    view.dStepX = c.step;
    bar.SetPosition(500);
    Click(*view.iZStart3ViewUpDown, true, c.shift ? TShiftState{ssShift} : TShiftState{});
    EXPECT_EQ(bar.Position(), 500 + c.moved) << c.step << (c.shift ? " with Shift" : "");
  }
}

TEST_F(Gl3DBoxControls, ResetOfTheInterpolationUpDownsAtTheStart) {
  Tgl3DForm& view = Shown();
  for (TUpDown* upDown : {view.iXStartUpDown, view.iXEndUpDown, view.iZStartUpDown, view.iZEndUpDown,
                          view.iYStartUpDown, view.iYEndUpDown})
    EXPECT_EQ(upDown->Position(), 0);
  view.iXEndUpDown->SetPosition(7);
  view.FormStart();
  EXPECT_EQ(view.iXEndUpDown->Position(), 0);
}

// ---- hover --------------------------------------------------------------------------------------

TEST_F(Gl3DBoxControls, HoveringAnUpDownShowsOnlyItsGridUnlessAllGridsAreShown) {
  Tgl3DForm& view = Shown();
  OpenBoundaries(view);
  EXPECT_EQ(ShownGrids(view), "") << "the start hides them (XYZ Grid unchecked)";
  struct TCase {
    TUpDown* upDown;
    const char* grid;
  };
  for (const TCase& c : {TCase{view.iXStartUpDown, "X1"}, TCase{view.iXEndViewUpDown, "X2"},
                         TCase{view.iZStartUpDown, "Y1"}, TCase{view.iYEndUpDown, "Z2"},
                         TCase{view.iYStart3ViewUpDown, "Z1"}}) {
    view.YZGridEnd->SetVisible(true);  // shown before: entering hides it
    Enter(*c.upDown);
    EXPECT_EQ(ShownGrids(view), c.grid);
    Leave(*c.upDown);
    EXPECT_EQ(ShownGrids(view), "") << c.grid;
  }

  CheckAllGrids(view, true);
  EXPECT_EQ(ShownGrids(view), "X1 X2 Y1 Y2 Z1 Z2");
  Enter(*view.iXStartUpDown);
  Leave(*view.iXStartUpDown);
  Leave(*view.GrBoxBoundaries);
  EXPECT_EQ(ShownGrids(view), "X1 X2 Y1 Y2 Z1 Z2") << "XYZ Grid keeps all six";

  CheckAllGrids(view, false);
  view.XYGridEnd->SetVisible(true);
  Leave(*view.GrBoxInterpolArea);
  EXPECT_EQ(ShownGrids(view), "") << "leaving a group box hides them";
}

// ---- keys ---------------------------------------------------------------------------------------

TEST_F(Gl3DBoxControls, KeysThroughTheHookMoveSwitchAndShowTheFacesOfTheHeldAxis) {
  Tgl3DForm& view = Shown();
  TRecordingSound sound;
  SetSoundOutput(&sound);
  view.PageControl1->SetActivePage(view.InterpolationsTabSheet);
  TRangeSelector& x = *view.TBYZPosition;
  // One step of the X axis as the grid holds it now (a move without a volume
  // derives the grid again).
  const auto step = [&] { return view.dStepZ * 1000.0; };
  x.SetSelEnd(x.Max() - 3 * step());
  const double start = x.SelStart();

  Hold('X', true);
  double expected = x.SelEnd() - step();
  Tap(view, VK_DOWN);
  EXPECT_DOUBLE_EQ(x.SelEnd(), expected) << "the end face moves after the start";
  EXPECT_EQ(ShownGrids(view), "X2");
  expected = x.SelEnd() + step();
  Tap(view, VK_UP);
  EXPECT_DOUBLE_EQ(x.SelEnd(), expected);
  EXPECT_TRUE(sound.started.empty());
  x.SetSelEnd(x.Max());
  Tap(view, VK_UP);
  EXPECT_DOUBLE_EQ(x.SelEnd(), x.Max()) << "nothing beyond Max";
  EXPECT_EQ(sound.started, std::vector<QString>{DefaultBeepSound});
  EXPECT_DOUBLE_EQ(x.SelStart(), start);

  Tap(view, VK_LEFT);
  EXPECT_TRUE(view.iXMovedStart);
  EXPECT_EQ(ShownGrids(view), "X1");
  expected = x.SelStart() + step();
  Tap(view, VK_UP);
  EXPECT_DOUBLE_EQ(x.SelStart(), expected);
  Hold('X', false);
  EXPECT_EQ(ShownGrids(view), "") << "releasing X hides the grids";

  // Depth (Z held): the start at Min beeps going down.
  Hold('Z', true);
  Tap(view, VK_RIGHT);
  EXPECT_TRUE(view.iYMovedStart);
  view.TBXZPosition->SetSelStart(view.TBXZPosition->Min());
  Tap(view, VK_DOWN);
  Hold('Z', false);
  EXPECT_EQ(sound.started.size(), 2u);
  EXPECT_DOUBLE_EQ(view.TBXZPosition->SelStart(), view.TBXZPosition->Min());
}

TEST_F(Gl3DBoxControls, OnThePaletteTabTheKeysGoToTheToolsTabAndStepTheCrossSection) {
  Tgl3DForm& view = Shown();
  view.PageControl1->SetActivePage(view.PalTabSheet);
  TTrackBar& bar = *view.TBYZ3ViewPosition;
  bar.SetRange(0, 1000);
  bar.SetPosition(100);
  view.dStepZ = 0.005f;
  Hold('X', true);
  Tap(view, VK_UP);
  Hold('X', false);
  EXPECT_EQ(view.PageControl1->ActivePage(), view.VizualizationTabSheet);
  EXPECT_EQ(bar.Position(), 105);
}

TEST_F(Gl3DBoxControls, CtrlMTogglesTheCutAndCtrlVFitsTheBox) {
  Tgl3DForm& view = Shown();
  EXPECT_FALSE(view.isClipping);
  Tap(view, 'M', TShiftState{ssCtrl});
  EXPECT_TRUE(view.isClipping);
  EXPECT_TRUE(view.CutXYZGrid);
  EXPECT_TRUE(view.btnCutXYZGrid->Down());
  Tap(view, 'M', TShiftState{ssCtrl});
  EXPECT_FALSE(view.isClipping);
  EXPECT_FALSE(view.btnCutXYZGrid->Down());

  // No profiles: x and z stay, the depth end goes to Max; the boundaries follow.
  view.TBYZPosition->SetSelStart(-100);
  view.TBYZPosition->SetSelEnd(200);
  view.TBXYPosition->SetSelStart(-50);
  view.TBXYPosition->SetSelEnd(60);
  view.TBXZPosition->SetSelEnd(0);
  Tap(view, 'V', TShiftState{ssCtrl});
  EXPECT_DOUBLE_EQ(view.TBYZPosition->SelStart(), -100);
  EXPECT_DOUBLE_EQ(view.TBYZPosition->SelEnd(), 200);
  EXPECT_DOUBLE_EQ(view.TBXYPosition->SelEnd(), 60);
  EXPECT_DOUBLE_EQ(view.TBXZPosition->SelEnd(), view.TBXZPosition->Max());
  for (auto [interp, shown] : {std::pair{view.TBYZPosition, view.TBYZViewPosition},
                               std::pair{view.TBXYPosition, view.TBXYViewPosition},
                               std::pair{view.TBXZPosition, view.TBXZViewPosition}}) {
    EXPECT_DOUBLE_EQ(shown->SelStart(), interp->SelStart());
    EXPECT_DOUBLE_EQ(shown->SelEnd(), interp->SelEnd());
  }
}

TEST_F(Gl3DBoxControls, KeysWaitWhileARunWorks) {
  Tgl3DForm& view = Shown();
  view.AbortCalculateBtn->SetVisible(true);  // what a run shows
  const double end = view.TBYZPosition->SelEnd();
  Hold('X', true);
  Tap(view, VK_DOWN);
  Tap(view, VK_LEFT);
  Hold('X', false);
  Tap(view, 'M', TShiftState{ssCtrl});
  Click(*view.iXEndUpDown, false);
  view.AbortCalculateBtn->SetVisible(false);
  EXPECT_DOUBLE_EQ(view.TBYZPosition->SelEnd(), end);
  EXPECT_FALSE(view.iXMovedStart);
  EXPECT_FALSE(view.isClipping);
}

// A real run: the keys reach the window while the workers write the columns
// of the grid the selectors gave; also in the run's last steps, when the abort
// button is hidden already.
TEST_F(Gl3DBoxControls, TheBoxKeysLeaveTheBoxAloneWhileARunIsActive) {
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  interpolation_run_env::TThreeProfiles profiles;
  Tgl3DForm& view = profiles.Show(*window);
  interpolation_run_env::FineGrid(view);
  TRangeSelector& x = *view.TBYZPosition;
  const double start = x.SelStart(), end = x.SelEnd();
  bool pressed = false;
  const bool came = interpolation_run_env::OnceDuringRun(view, 0, [&] {
    view.PageControl1->SetActivePage(view.InterpolationsTabSheet);
    int32_t i = 0, k = 0;
    while (!view.D3Interpol->Column(i, k)) (++k == view.CountZ) ? (k = 0, ++i) : 0;
    const uint8_t* column = view.D3Interpol->Column(i, k);
    const QString grid = view.CountXYZLabel->Caption();
    for (const bool abortShown : {true, false}) {
      SCOPED_TRACE(abortShown ? "abort button shown" : "abort button hidden");
      view.AbortCalculateBtn->SetVisible(abortShown);
      Hold('X', true);
      Tap(view, VK_DOWN);
      Tap(view, VK_LEFT);
      Tap(view, VK_UP);
      Hold('X', false);
      view.MovedInterpol('X', false);
      view.SwitchBeginEndMovedInterpol('X');
      EXPECT_DOUBLE_EQ(x.SelStart(), start);
      EXPECT_DOUBLE_EQ(x.SelEnd(), end);
      EXPECT_FALSE(view.iXMovedStart);
      EXPECT_EQ(view.CountXYZLabel->Caption(), grid) << "no grid set up";
      EXPECT_EQ(view.D3Interpol->Column(i, k), column) << "the columns stay";
    }
    view.AbortCalculateBtn->SetVisible(true);
    pressed = true;
  });
  ASSERT_TRUE(came);
  EXPECT_TRUE(pressed);
  EXPECT_TRUE(view.isChange) << "the run went to its end";
  view.isChange = false;
}

// ---- the fit --------------------------------------------------------------------------------------

TEST_F(Gl3DBoxControls, TheFitTakesTheShownProfilesExtents) {
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  shown_profiles::TShownProject shown(window->Project());
  shown.Add(shown_profiles::Along(2, -1, 90, 500));
  shown.Add(shown_profiles::Along(3, 1.5, 90, 300));
  T3DFrame f = Box();
  f.Zmin = f.ZminAxis = -5, f.Zmax = f.ZmaxAxis = 5, f.Z0 = 0;
  f.Ymin = -6;
  f.Y0 = -3;
  BindAndShow(*window, f);
  Tgl3DForm& view = *gl3DForm;
  ASSERT_EQ(view.arProfile.size(), 2u);
  float xLo = 1e9f, xHi = -1e9f, zLo = 1e9f, zHi = -1e9f, yLo = 1e9f;
  for (const auto& p : view.arProfile) {
    xLo = std::min({xLo, p->X1, p->X2}), xHi = std::max({xHi, p->X1, p->X2});
    zLo = std::min({zLo, p->Z1, p->Z2}), zHi = std::max({zHi, p->Z1, p->Z2});
    yLo = std::min({yLo, p->Y1, p->Y2});
  }
  // Plan px 2 .. 7 and py -1 .. 1.5 around X0 5, Z0 0: scene x runs against px.
  EXPECT_NEAR(xLo, (5 - 7) * view.KxCube, 1e-5);
  EXPECT_NEAR(xHi, (5 - 2) * view.KxCube, 1e-5);
  EXPECT_NEAR(zLo, -1 * view.KzCube, 1e-5);
  EXPECT_NEAR(zHi, 1.5 * view.KzCube, 1e-5);
  view.TBYZPosition->SetSelStart(view.TBYZPosition->Min());
  view.TBXYPosition->SetSelEnd(view.TBXYPosition->Max());
  view.MovedXYZGridToProfiles();
  EXPECT_NEAR(view.TBYZPosition->SelStart(), xLo * 1000.0, 0.01);
  EXPECT_NEAR(view.TBYZPosition->SelEnd(), xHi * 1000.0, 0.01);
  EXPECT_NEAR(view.TBXYPosition->SelStart(), zLo * 1000.0, 0.01);
  EXPECT_NEAR(view.TBXYPosition->SelEnd(), zHi * 1000.0, 0.01);
  EXPECT_NEAR(view.TBXZPosition->SelStart(), yLo * 1000.0, 0.01);
  EXPECT_DOUBLE_EQ(view.TBXZViewPosition->SelEnd(), view.TBXZPosition->Max());
  EXPECT_NEAR(view.TBYZViewPosition->SelStart(), xLo * 1000.0, 0.01);
  EXPECT_NEAR(view.TBXYViewPosition->SelEnd(), zHi * 1000.0, 0.01);
}

// ---- the selectors' handlers --------------------------------------------------------------------

TEST_F(Gl3DBoxControls, ABoundariesSelectorShowsItsRangeInMetresAndMovesItsGrids) {
  Tgl3DForm& view = Shown();
  OpenBoundaries(view);
  // Metres of a selector value v (thousandths of a scene unit) by the
  // window's frame: scene x runs against px.
  const auto px = [&](double v) { return view.X0 - v / 1000 / view.KxCube; };
  const auto py = [&](double v) { return view.Z0 + v / 1000 / view.KzCube; };
  const auto depth = [&](double v) { return view.Y0 + v / 1000 / view.KyCube; };
  const auto fixed = [](double metres, int decimals) { return QString::number(metres, 'f', decimals); };
  const auto inside = [](const TRangeSelector& s, double f) { return s.Min() + f * (s.Max() - s.Min()); };

  TRangeSelector& x = *view.TBYZViewPosition;
  const double xStart = inside(x, 0.3);
  x.SetSelStart(xStart);
  EXPECT_EQ(view.lbX2->Caption(), fixed(px(xStart), 2)) << "X2: the start, the larger distance";
  EXPECT_EQ(view.lbX1->Caption(), fixed(px(x.SelEnd()), 2));
  EXPECT_GT(px(xStart), px(x.SelEnd()));
  EXPECT_EQ(x.Hint(), "X1=" + view.lbX1->Caption() + "  X2=" + view.lbX2->Caption());
  EXPECT_NEAR(view.ZArea0, px(xStart), 1e-4);
  EXPECT_FLOAT_EQ(view.YZGridStart->XSamplingScale()->Origin(), static_cast<float>(xStart / 1000));
  EXPECT_EQ(ShownGrids(view), "X1 X2") << "both grids hidden before: the axis's two show";

  TRangeSelector& z = *view.TBXZViewPosition;
  const double zStart = inside(z, 0.35);
  struct TCase {
    float minDepth;
    int decimals;
  };
  for (const TCase& c : {TCase{0.004f, 3}, TCase{0.005f, 3}, TCase{0.006f, 2}}) {
    view.MinDepthBetweenTwoSaples = c.minDepth;
    z.SetSelStart(zStart + 1);  // a change each time
    z.SetSelStart(zStart);
    EXPECT_EQ(view.lbZ1->Caption(), fixed(depth(zStart), c.decimals)) << c.minDepth;
  }
  EXPECT_EQ(ShownGrids(view), "Z1 Z2");
  EXPECT_NEAR(view.YArea0, depth(zStart), 1e-4);

  TRangeSelector& y = *view.TBXYViewPosition;
  const double yEnd = inside(y, 0.8);
  y.SetSelEnd(yEnd);
  EXPECT_EQ(view.lbY2->Caption(), fixed(py(yEnd), 2));
  EXPECT_NEAR(view.XArea1, py(yEnd), 1e-4);
  EXPECT_FLOAT_EQ(view.XYGridEnd->ZSamplingScale()->Origin(), static_cast<float>(yEnd / 1000));
}

TEST_F(Gl3DBoxControls, AnInterpolationSelectorWithoutVolumeDerivesTheGridAgain) {
  Tgl3DForm& view = Shown();
  const int32_t before = view.CountZ;
  const QString caption = view.CountXYZLabel->Caption();
  view.TBYZPosition->SetSelStart(0);
  EXPECT_NEAR(view.CountZ, before / 2.0, 1.0);
  EXPECT_NE(view.CountXYZLabel->Caption(), caption);
  EXPECT_FLOAT_EQ(view.YZGridStart->XSamplingScale()->Origin(), 0);
  EXPECT_EQ(view.TBYZPosition->Hint(), "X1=" + view.lbx1i->Caption() + "  X2=" + view.lbx2i->Caption());
  // Scene x 0 is the box's centre X0 = 5 m: the new start of the volume box
  // and of the selector.
  EXPECT_EQ(view.lbx2i->Caption(), "5.00");
  EXPECT_EQ(view.lbX2->Caption(), "5.00");
}

TEST_F(Gl3DBoxControls, WithAChangedModelTheQuestionComesFirstAndTheVolumeDisplayIsHidden) {
  Tgl3DForm& view = Shown();
  view.clbShow->SetChecked(siInterpolation, true);
  view.clbShowClick(view.clbShow);
  ASSERT_TRUE(view.VisibleInterpolyacia());
  view.isChange = true;
  TDialogScript::QueueAnswer(mrNo);
  view.TBXYPosition->SetSelEnd(100);
  ASSERT_FALSE(TDialogScript::Shown().empty());
  EXPECT_EQ(TDialogScript::Shown().back().Text, QStringLiteral("3D View was changed.\r\nSave 3D View?"));
  EXPECT_FALSE(view.isChange);
  EXPECT_FALSE(view.clbShow->Checked(siInterpolation));
  EXPECT_FALSE(view.VisibleInterpolyacia());
  EXPECT_FLOAT_EQ(view.XYGridEnd->ZSamplingScale()->Origin(), 0.1f);
}

TEST_F(Gl3DBoxControls, AVolumeWithDataKeepsBothSelectorSetsInsideItsBox) {
  Tgl3DForm& view = Shown();
  ASSERT_TRUE(view.D3Interpol);
  ASSERT_TRUE(view.D3Interpol->createiMap(view.CountX, view.CountZ));
  view.D3Interpol->SetMapAt(0, 0, 1);
  ASSERT_TRUE(view.D3Interpol->createiPnt(view.CountY));
  view.iXStart = -0.2f, view.iXEnd = 0.3f;
  view.iZStart = -0.1f, view.iZEnd = 0.1f;
  view.iYStart = -0.4f, view.iYEnd = 0.2f;
  view.TBYZPosition->SetSelStart(-400);  // below the volume: raised to -200
  EXPECT_NEAR(view.TBYZPosition->SelStart(), -200, 1e-3);
  EXPECT_NEAR(view.TBYZPosition->SelEnd(), 300, 1e-3) << "every axis is clamped";
  EXPECT_NEAR(view.TBXYPosition->SelEnd(), 100, 1e-3);
  EXPECT_NEAR(view.TBXZPosition->SelStart(), -400, 1e-3);
  view.TBXYViewPosition->SetSelEnd(400);
  EXPECT_NEAR(view.TBXYViewPosition->SelEnd(), 100, 1e-3);
  EXPECT_NEAR(view.TBXZViewPosition->SelEnd(), 200, 1e-3);
  EXPECT_NEAR(view.XYGridEnd->ZSamplingScale()->Origin(), 0.1f, 1e-6);
}

TEST_F(Gl3DBoxControls, AQuestionDuringADragEndsTheDrag) {
  Tgl3DForm& view = Shown();
  TRangeSelector& x = *view.TBYZPosition;
  x.SetSelStart(-100);
  x.SetSelEnd(100);
  view.PageControl1->SetActivePage(view.InterpolationsTabSheet);
  x.SetFocus();
  view.isChange = true;
  TDialogScript::QueueAnswer(mrNo);
  // Press on the start thumb (top edge) and drag: the first move asks the
  // question, which ends the drag.
  const int tw = x.ThumbWidth();
  const int mid = static_cast<int>((x.SelStart() - x.Min()) * (x.Width() - 2 * tw) / (x.Max() - x.Min()) + tw);
  const int y = 4;
  SendMouse(x, maPress, mbLeft, true, false, mid, y);
  ASSERT_EQ(x.State(), rssThumb1Down);
  SendMouse(x, maMove, mbLeft, true, false, mid + 5, y);
  ASSERT_FALSE(TDialogScript::Shown().empty()) << "the question was asked";
  EXPECT_NE(x.State(), rssThumb1Down) << "its button-up ended the drag";
  const double start = x.SelStart();
  SendMouse(x, maMove, mbLeft, true, false, mid + 30, y);
  EXPECT_DOUBLE_EQ(x.SelStart(), start) << "a later move drags nothing";
  SendMouse(x, maRelease, mbLeft, false, false, mid + 30, y);
  EXPECT_DOUBLE_EQ(x.SelStart(), start) << "nor does the release";
}

}  // namespace
}  // namespace gl3d_box_controls_test
