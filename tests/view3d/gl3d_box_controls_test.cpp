// The 3D window's box controls as the user works them: the up-downs beside
// the selectors, the grids shown while the pointer is over them, the keys the
// main window's key hook delivers (real key events through the program's
// hook), the selectors' handlers with their captions in metres, the clamp to a
// volume with data and the fit of the box to the shown profiles.

#include "engine3d/render_context_info.h"
#include "engine3d/transformation.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/buttons.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"
#include "platform/ui/sound.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/timers.h"
#include "platform/ui/track_bar.h"
#include "platform/ui/up_down.h"
#include "profiledata/digit_edit.h"
#include "scene3d/graph.h"
#include "scene3d/mesh.h"
#include "scene3d/objects.h"
#include "scene3d/stage_buffer.h"
#include "scene3d/stage_viewer.h"
#include "tests/plan/project_form_probe.h"
#include "tests/support/recording_gl/recording_gl.h"
#include "tests/support/ui_test_support.h"
#include "tests/view3d/shown_profiles_env.h"
#include "tests/view3d/view3d_user.h"
#include "tests/view3d/volume_test_support.h"
#include "view3d/memory_status.h"
#include "view3d/range_selector.h"
#include "view3d/volume_faces.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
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

// The grid's counts as the size line "CountZ * CountX * CountY = product"
// shows them: along the X selector (scene x), the Y selector (scene z) and
// the depth.
struct TShownCounts {
  int X = 0, Y = 0, Depth = 0;
};

// The voxel step of a selector's axis in thousandths of a scene unit, as the
// grid derives it without a volume: the selected span over the axis's count.
double StepOf(const TRangeSelector& selector, int count) {
  const float start = static_cast<float>(selector.SelStart() / 1000), end = static_cast<float>(selector.SelEnd() / 1000);
  return static_cast<double>(std::fabs(end - start) / static_cast<float>(count)) * 1000.0;
}

// The positions a cross-section up-down moves its track bar for a voxel step
// (thousandths), ten steps with Shift: at least one.
int CrossSectionMove(double step, bool shift) {
  const double move = step * (shift ? 10 : 1);
  return move < 1 ? 1 : static_cast<int>(std::lrint(move));
}

using view3d_user::TTicker;

class Gl3DBoxControls : public TView3dUserTest {
protected:
  void TearDown() override {
    SetSoundOutput(nullptr);
    if (view3d_user::Window(context)) view3d_user::RunWindow(context).SetMemoryStatus(SystemMemoryStatus());
    TView3dUserTest::TearDown();
  }

  // The window over Box(); with profiles across it (for a run to take)
  // when acrossTheBox.
  TForm& Shown(bool acrossTheBox = false) {
    window = StartWithProjectWindow();
    EXPECT_NE(window, nullptr);
    if (acrossTheBox) AddProfilesAcrossTheBox(*window);
    BindAndShow(*window, Box());
    return View();
  }

  TRangeSelector& Selector(const char* name) const { return Control<TRangeSelector>(name); }
  TUpDown& UpDown(const char* name) const { return Control<TUpDown>(name); }
  QString Caption(const char* label) const { return Control<TLabel>(label).Caption(); }
  void ShowPage(const char* sheet) {
    Control<TPageControl>("PageControl1").SetActivePage(&Control<TTabSheet>(sheet));
  }
  bool OnPage(const char* sheet) const {
    return Control<TPageControl>("PageControl1").ActivePage() == &Control<TTabSheet>(sheet);
  }

  TShownCounts Counts() const {
    const view3d_user::TShownCounts shown = view3d_user::CountsOf(Caption("CountXYZLabel"));
    return {shown.Z, shown.X, shown.Y};
  }
  // The voxel steps of the X selector's axis (scene x), the Y selector's
  // (scene z) and the depth, as the grid holds them now (a move without a
  // volume derives the grid again).
  double StepX() const { return StepOf(Selector("TBYZPosition"), Counts().X); }
  double StepY() const { return StepOf(Selector("TBXYPosition"), Counts().Y); }
  double StepDepth() const { return StepOf(Selector("TBXZPosition"), Counts().Depth); }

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
  void Tap(WORD key, TShiftState shift = {}) { SendWindowKey(View(), key, shift); }

  // The boundary grids in the face list's order, by the names the user reads
  // in the list.
  std::string ShownGrids() const {
    static const std::pair<const char*, const char*> grids[] = {{"YZGridStart", "X1"}, {"YZGridEnd", "X2"},
                                                               {"XYGridStart", "Y1"}, {"XYGridEnd", "Y2"},
                                                               {"XZGridStart", "Z1"}, {"XZGridEnd", "Z2"}};
    std::string shown;
    for (const auto& [grid, name] : grids)
      if (SceneObject<TGLXYZGrid>(grid).Visible()) shown += std::string(shown.empty() ? "" : " ") + name;
    return shown;
  }
  TGLXYZGrid& Grid(const char* name) const { return SceneObject<TGLXYZGrid>(name); }
  void CheckAllGrids(bool on) {
    TCheckListBox& show = Control<TCheckListBox>("clbShow");
    view3d_user::CheckItem(show, view3d_user::ItemOf(show, QStringLiteral("XYZ Grid")), on);
  }
  // The window starts in its cross-section mode, where the boundaries of
  // each axis hold one slice. Tests of the boundaries open them to the whole
  // range (their handlers move the grids) and hide the grids again, as the
  // main window's key hook does.
  void OpenBoundaries() {
    for (const char* name : {"TBYZViewPosition", "TBXZViewPosition", "TBXYViewPosition"}) {
      TRangeSelector& s = Selector(name);
      view3d_user::MoveRange(s, s.Min(), s.Max());
    }
    context.Window3DKeys().HidePlaneGrids();
  }

  // The clip planes a frame of the viewer sends (the buffer's hook before
  // anything is drawn): six while "Cut to boundaries" is on, none while off.
  size_t ClipPlanesSent() {
    TGLTransformation transformation;
    transformation.SetViewMatrix(IdentityHmgMatrix);
    TRenderContextInfo rci{};
    rci.PipelineTransformation = &transformation;
    TGLStageBuffer& buffer = *Control<TGLStageViewer>("GLStageViewer1").Buffer();
    if (!buffer.InitiateRendering) return 0;
    TRecordingGL gl;
    buffer.InitiateRendering(&buffer, rci);
    return gl.CountOf("glClipPlane");
  }
  bool CutShown() const { return Control<TSpeedButton>("btnCutXYZGrid").Down(); }

  // An interpolation run to its end over the profiles across the box
  // changes the model, as a user's run does; the show list's "Interpolation"
  // is checked at its end.
  void RunToTheEnd() {
    view3d_user::RunWindow(context).SetMemoryStatus(plenty);
    Control<TButton>("btnRunInterpol").Click();
    TCheckListBox& show = Control<TCheckListBox>("clbShow");
    ASSERT_TRUE(show.Checked(view3d_user::ItemOf(show, QStringLiteral("Interpolation")))) << "the run went to its end";
  }
  bool InterpolationChecked() const {
    TCheckListBox& show = Control<TCheckListBox>("clbShow");
    return show.Checked(view3d_user::ItemOf(show, QStringLiteral("Interpolation")));
  }
  // The face planes the scene shows.
  int FacePlanesShown() const {
    int shown = 0;
    for (TGLPlane* plane : view3d_user::FacePlanes(View())) shown += plane->Visible() ? 1 : 0;
    return shown;
  }

  TProjectForm* window = nullptr;
  volume_test_support::TFixedMemory plenty{8000, 0};
};

// ---- captions -----------------------------------------------------------------------------------

// Each step caption names its axis as the status line does (X, Y, Z depth):
// making the step beside "Step <letter>, m" twice as long halves that axis's
// count in the size line (X * Y * Z), which no other count follows.
TEST_F(Gl3DBoxControls, EachStepCaptionNamesTheAxisItsStepSizes) {
  window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  shown_profiles::TShownProject shown(window->Project());
  // 5 m deep in 100 samples.
  shown.Add(shown_profiles::Deep(shown_profiles::Along(2, 1, 90, 500), 100, 5, 0));
  T3DFrame f = Box();
  f.Ymin = -6, f.Y0 = -3;
  BindAndShow(*window, f);
  TGroupBox& group = Control<TGroupBox>("GrBoxInterpolation");
  const auto captionBeside = [&](const TDigitEdit& edit) {
    for (int i = 0; i < group.ControlCount(); ++i)
      if (auto* label = dynamic_cast<TLabel*>(group.Controls(i));
          label && label->Top() == edit.Top() + 3 && label->Left() < edit.Left())
        return label->Caption();
    return QString();
  };
  const auto counts = [&] {
    const TShownCounts c = Counts();
    return std::vector<int>{c.X, c.Y, c.Depth};
  };
  const auto type = [](TDigitEdit& edit, long double value) {
    view3d_user::TypeValue(edit, QString::number(static_cast<double>(value), 'g', 12));
  };
  std::vector<TDigitEdit*> byRow{&Control<TDigitEdit>("dStepXEdit"), &Control<TDigitEdit>("dStepYEdit"),
                                 &Control<TDigitEdit>("dStepZEdit")};
  std::sort(byRow.begin(), byRow.end(), [](TDigitEdit* a, TDigitEdit* b) { return a->Top() < b->Top(); });
  for (int axis = 0; axis < 3; ++axis) {
    // The status line's letter of the axis.
    const QString letter = Control<TStatusBar>("StatusBar1").Panel(axis).Text.left(1);
    TDigitEdit* edit = nullptr;
    for (TDigitEdit* candidate : byRow)
      if (captionBeside(*candidate) == QStringLiteral("Step %1, m").arg(letter)) edit = candidate;
    ASSERT_NE(edit, nullptr) << "no caption names " << letter.toStdString();
    EXPECT_EQ(edit, byRow[static_cast<size_t>(axis)]) << "the rows go X, Y, Z";
    const std::vector<int> before = counts();
    ASSERT_GT(before[static_cast<size_t>(axis)], 3) << Caption("CountXYZLabel").toStdString();
    const long double step = edit->ValueReal();
    type(*edit, step * 2);
    const std::vector<int> after = counts();
    for (int other = 0; other < 3; ++other)
      if (other == axis)
        EXPECT_NEAR(after[static_cast<size_t>(other)], before[static_cast<size_t>(other)] / 2.0, 1) << letter.toStdString();
      else
        EXPECT_EQ(after[static_cast<size_t>(other)], before[static_cast<size_t>(other)]) << letter.toStdString();
    type(*edit, step);
  }
}

// On a survey over a kilometre long the rows' values ("1248.40") fit their
// labels at the program's font, and the up-downs beside them cover none.
TEST_F(Gl3DBoxControls, LongValuesFitTheirLabelsBesideTheUpDowns) {
  window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  T3DFrame f = Box();
  f.Xmin = f.XminAxis = -1250, f.Xmax = f.XmaxAxis = 1250, f.X0 = 0;
  f.Zmin = f.ZminAxis = 0, f.Zmax = f.ZmaxAxis = 1250, f.Z0 = 625;
  BindAndShow(*window, f);
  const std::pair<const char*, const char*> rows[] = {
      {"lbx1i", "iXStartUpDown"},     {"lbx2i", "iXEndUpDown"},     {"lby1i", "iZStartUpDown"},
      {"lby2i", "iZEndUpDown"},       {"lbz1i", "iYStartUpDown"},   {"lbz2i", "iYEndUpDown"},
      {"lbX1", "iXStartViewUpDown"},  {"lbX2", "iXEndViewUpDown"},  {"lbY1", "iZStartViewUpDown"},
      {"lbY2", "iZEndViewUpDown"},    {"lbZ1", "iYStartViewUpDown"}, {"lbZ2", "iYEndViewUpDown"}};
  int longest = 0;
  for (const auto& [labelName, upDownName] : rows) {
    const TLabel& label = Control<TLabel>(labelName);
    SCOPED_TRACE(label.Caption().toStdString());
    longest = std::max(longest, static_cast<int>(label.Caption().size()));
    EXPECT_LE(label.Left() + label.Width(), UpDown(upDownName).Left());
  }
  EXPECT_GE(longest, 7) << "values such as -1248.4 are shown";
  // Every text at its own font inside its control, every control inside its
  // box.
  for (auto [page, box] : {std::pair{"InterpolationsTabSheet", "GrBoxInterpolArea"},
                            std::pair{"VizualizationTabSheet", "GrBoxBoundaries"}}) {
    ShowPage(page);
    TGroupBox& group = Control<TGroupBox>(box);
    ASSERT_TRUE(group.Visible());
    for (const std::string& fault : LayoutFaults(group)) ADD_FAILURE() << fault;
  }
}

// ---- up-downs -----------------------------------------------------------------------------------

TEST_F(Gl3DBoxControls, AnUpDownMovesItsEndByTheVoxelStepTenStepsWithShiftAndNothingAtTheEdge) {
  Shown();
  TRangeSelector& x = Selector("TBYZPosition");
  view3d_user::MoveRange(x, -100, 100);
  const double step = StepX();  // the X axis's voxel step, thousandths
  ASSERT_GT(step, 0);
  Click(UpDown("iXEndUpDown"), true);
  EXPECT_DOUBLE_EQ(x.SelEnd(), 100 + step);
  Click(UpDown("iXStartUpDown"), false, TShiftState{ssShift});
  EXPECT_DOUBLE_EQ(x.SelStart(), -100 - 10 * step);
  EXPECT_DOUBLE_EQ(x.SelEnd(), 100 + step);

  // The boundaries' depth end at its Max: an up click leaves it. The depth
  // step a size line shows after a typed depth step.
  view3d_user::TypeValue(Control<TDigitEdit>("dStepYEdit"), QStringLiteral("0.05"));
  const double depthStep = StepDepth();
  ASSERT_GT(depthStep, 0);
  TRangeSelector& depth = Selector("TBXZViewPosition");
  depth.SetSelEnd(depth.Max());
  Click(UpDown("iYEndViewUpDown"), true);
  EXPECT_DOUBLE_EQ(depth.SelEnd(), depth.Max());
  Click(UpDown("iYEndViewUpDown"), false);
  EXPECT_DOUBLE_EQ(depth.SelEnd(), depth.Max() - depthStep);
  EXPECT_FLOAT_EQ(Grid("XZGridEnd").YSamplingScale()->Origin(), static_cast<float>(depth.SelEnd() / 1000))
      << "the handler ran";
}

// The Y axis's voxel step as typed steps make it (the size line's count over
// the selector's span): below one position, ten of them, 2.6 positions and a
// tenth of one with Shift.
TEST_F(Gl3DBoxControls, ACrossSectionUpDownMovesItsTrackBarAtLeastOnePosition) {
  Shown();
  TTrackBar& bar = Control<TTrackBar>("TBXY3ViewPosition");
  bar.SetRange(0, 100000);
  const double span = Selector("TBXYPosition").SelEnd() - Selector("TBXYPosition").SelStart();
  ASSERT_GT(span, 0);
  struct TCase {
    double step;  // thousandths, as near as the typed step gives it
    bool shift;
    int moved;
  };
  for (const TCase& c : {TCase{0.4, false, 1}, TCase{0.4, true, 4}, TCase{2.6, false, 3}, TCase{0.04, true, 1}}) {
    SCOPED_TRACE(std::to_string(c.step) + (c.shift ? " with Shift" : ""));
    // The step in metres that makes the count span / step: the interpolation
    // box's metres along py (its row) over that count.
    const double count = std::round(span / c.step);
    const double metres = Caption("lby2i").toDouble() - Caption("lby1i").toDouble();
    view3d_user::TypeValue(Control<TDigitEdit>("dStepXEdit"), QString::number(metres / count, 'f', 8));
    const double step = StepY();
    ASSERT_EQ(CrossSectionMove(step, c.shift), c.moved) << step;
    view3d_user::MoveTrackBar(bar, 500);
    Click(UpDown("iZStart3ViewUpDown"), true, c.shift ? TShiftState{ssShift} : TShiftState{});
    EXPECT_EQ(bar.Position(), 500 + c.moved);
  }
}

TEST_F(Gl3DBoxControls, ResetOfTheInterpolationUpDownsAtTheStart) {
  Shown();
  for (const char* name : {"iXStartUpDown", "iXEndUpDown", "iZStartUpDown", "iZEndUpDown", "iYStartUpDown", "iYEndUpDown"})
    EXPECT_EQ(UpDown(name).Position(), 0) << name;
  UpDown("iXEndUpDown").SetPosition(7);
  // The next showing starts again.
  context.View3DWindowSlot()->Close();
  Application->ProcessMessages();
  BindAndShow(*window, Box());
  EXPECT_EQ(UpDown("iXEndUpDown").Position(), 0);
}

// ---- hover --------------------------------------------------------------------------------------

TEST_F(Gl3DBoxControls, HoveringAnUpDownShowsOnlyItsGridUnlessAllGridsAreShown) {
  Shown();
  OpenBoundaries();
  EXPECT_EQ(ShownGrids(), "") << "the start hides them (XYZ Grid unchecked)";
  struct TCase {
    const char* upDown;
    const char* grid;
  };
  for (const TCase& c : {TCase{"iXStartUpDown", "X1"}, TCase{"iXEndViewUpDown", "X2"}, TCase{"iZStartUpDown", "Y1"},
                         TCase{"iYEndUpDown", "Z2"}, TCase{"iYStart3ViewUpDown", "Z1"}}) {
    Grid("YZGridEnd").SetVisible(true);  // shown before: entering hides it
    Enter(UpDown(c.upDown));
    EXPECT_EQ(ShownGrids(), c.grid);
    Leave(UpDown(c.upDown));
    EXPECT_EQ(ShownGrids(), "") << c.grid;
  }

  CheckAllGrids(true);
  EXPECT_EQ(ShownGrids(), "X1 X2 Y1 Y2 Z1 Z2");
  Enter(UpDown("iXStartUpDown"));
  Leave(UpDown("iXStartUpDown"));
  Leave(Control<TGroupBox>("GrBoxBoundaries"));
  EXPECT_EQ(ShownGrids(), "X1 X2 Y1 Y2 Z1 Z2") << "XYZ Grid keeps all six";

  CheckAllGrids(false);
  Grid("XYGridEnd").SetVisible(true);
  Leave(Control<TGroupBox>("GrBoxInterpolArea"));
  EXPECT_EQ(ShownGrids(), "") << "leaving a group box hides them";
}

// ---- keys ---------------------------------------------------------------------------------------

TEST_F(Gl3DBoxControls, KeysThroughTheHookMoveSwitchAndShowTheFacesOfTheHeldAxis) {
  Shown();
  TRecordingSound sound;
  SetSoundOutput(&sound);
  ShowPage("InterpolationsTabSheet");
  TRangeSelector& x = Selector("TBYZPosition");
  x.SetSelEnd(x.Max() - 3 * StepX());
  const double start = x.SelStart();

  Hold('X', true);
  double expected = x.SelEnd() - StepX();
  Tap(VK_DOWN);
  EXPECT_DOUBLE_EQ(x.SelEnd(), expected) << "the end face moves after the start";
  EXPECT_EQ(ShownGrids(), "X2");
  expected = x.SelEnd() + StepX();
  Tap(VK_UP);
  EXPECT_DOUBLE_EQ(x.SelEnd(), expected);
  EXPECT_TRUE(sound.started.empty());
  x.SetSelEnd(x.Max());
  Tap(VK_UP);
  EXPECT_DOUBLE_EQ(x.SelEnd(), x.Max()) << "nothing beyond Max";
  EXPECT_EQ(sound.started, std::vector<QString>{DefaultBeepSound});
  EXPECT_DOUBLE_EQ(x.SelStart(), start);

  // Left switches to the start face: its grid shows and the keys move it.
  Tap(VK_LEFT);
  EXPECT_EQ(ShownGrids(), "X1");
  expected = x.SelStart() + StepX();
  Tap(VK_UP);
  EXPECT_DOUBLE_EQ(x.SelStart(), expected);
  Hold('X', false);
  EXPECT_EQ(ShownGrids(), "") << "releasing X hides the grids";

  // Depth (Z held): the start at Min beeps going down.
  TRangeSelector& depth = Selector("TBXZPosition");
  Hold('Z', true);
  Tap(VK_RIGHT);
  EXPECT_EQ(ShownGrids(), "Z1") << "the depth's start face";
  depth.SetSelStart(depth.Min());
  Tap(VK_DOWN);
  Hold('Z', false);
  EXPECT_EQ(sound.started.size(), 2u);
  EXPECT_DOUBLE_EQ(depth.SelStart(), depth.Min());
}

// The X axis's voxel step moves the cross section's bar by as many whole
// positions.
TEST_F(Gl3DBoxControls, OnThePaletteTabTheKeysGoToTheToolsTabAndStepTheCrossSection) {
  Shown();
  const int moved = CrossSectionMove(StepX(), false);
  ASSERT_GT(moved, 1);
  ShowPage("PalTabSheet");
  TTrackBar& bar = Control<TTrackBar>("TBYZ3ViewPosition");
  bar.SetRange(0, 1000);
  bar.SetPosition(100);
  Hold('X', true);
  Tap(VK_UP);
  Hold('X', false);
  EXPECT_TRUE(OnPage("VizualizationTabSheet"));
  EXPECT_EQ(bar.Position(), 100 + moved);
}

TEST_F(Gl3DBoxControls, CtrlMTogglesTheCutAndCtrlVFitsTheBox) {
  Shown();
  EXPECT_FALSE(CutShown());
  EXPECT_EQ(ClipPlanesSent(), 0u);
  Tap('M', TShiftState{ssCtrl});
  EXPECT_TRUE(CutShown());
  EXPECT_EQ(ClipPlanesSent(), 6u) << "the cut clips every frame at the six boundaries";
  Tap('M', TShiftState{ssCtrl});
  EXPECT_FALSE(CutShown());
  EXPECT_EQ(ClipPlanesSent(), 0u);

  // No profiles: x and z stay, the depth end goes to Max; the boundaries follow.
  TRangeSelector& x = Selector("TBYZPosition");
  TRangeSelector& y = Selector("TBXYPosition");
  TRangeSelector& depth = Selector("TBXZPosition");
  x.SetSelStart(-100);
  x.SetSelEnd(200);
  y.SetSelStart(-50);
  y.SetSelEnd(60);
  depth.SetSelEnd(0);
  Tap('V', TShiftState{ssCtrl});
  EXPECT_DOUBLE_EQ(x.SelStart(), -100);
  EXPECT_DOUBLE_EQ(x.SelEnd(), 200);
  EXPECT_DOUBLE_EQ(y.SelEnd(), 60);
  EXPECT_DOUBLE_EQ(depth.SelEnd(), depth.Max());
  for (auto [interp, shown] : {std::pair{"TBYZPosition", "TBYZViewPosition"}, std::pair{"TBXYPosition", "TBXYViewPosition"},
                               std::pair{"TBXZPosition", "TBXZViewPosition"}}) {
    EXPECT_DOUBLE_EQ(Selector(shown).SelStart(), Selector(interp).SelStart()) << shown;
    EXPECT_DOUBLE_EQ(Selector(shown).SelEnd(), Selector(interp).SelEnd()) << shown;
  }
}

TEST_F(Gl3DBoxControls, KeysWaitWhileARunWorks) {
  Shown();
  TButton& abort = Control<TButton>("AbortCalculateBtn");
  TRangeSelector& x = Selector("TBYZPosition");
  abort.SetVisible(true);  // what a run shows
  const double end = x.SelEnd();
  Hold('X', true);
  Tap(VK_DOWN);
  Tap(VK_LEFT);
  Hold('X', false);
  Tap('M', TShiftState{ssCtrl});
  Click(UpDown("iXEndUpDown"), false);
  abort.SetVisible(false);
  EXPECT_DOUBLE_EQ(x.SelEnd(), end);
  EXPECT_FALSE(CutShown());
  EXPECT_EQ(ClipPlanesSent(), 0u);
  // The keys still move the end face: Left switched nothing.
  const double expected = x.SelEnd() - StepX();
  Hold('X', true);
  Tap(VK_DOWN);
  EXPECT_EQ(ShownGrids(), "X2");
  Hold('X', false);
  EXPECT_DOUBLE_EQ(x.SelEnd(), expected);
}

// A real run: the keys reach the window while the workers write the columns
// of the grid the selectors gave; also in the run's last steps, when the abort
// button is hidden already.
TEST_F(Gl3DBoxControls, TheBoxKeysLeaveTheBoxAloneWhileARunIsActive) {
  window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  // Two straight profiles 3 m along py at px 2 and 3, and a GPS track that
  // wanders across them, shown over a plan of 5 x 5 m.
  TVandrelProject& project = *window->Project();
  while (project.SitesCount() > 0) project.DelSite(0);
  shown_profiles::TShownProject shown(&project);
  view3d_user::FillPicture(*shown.Add(shown_profiles::Along(2, 1, 0, 300)));
  view3d_user::FillPicture(*shown.Add(shown_profiles::Along(3, 1, 0, 300)));
  std::vector<double> xs, ys;
  for (int t = 0; t < 300; ++t) {
    xs.push_back(1.5 + t * 0.007);
    ys.push_back(1.2 + 2.5 * std::sin(t * 0.01));
  }
  view3d_user::FillPicture(*shown.AddGps(shown_profiles::Along(1.5, 1.2, 90), xs, ys));
  window->CreatePrjTreeView(nullptr);
  window->ZoomToModelRect(0, 5, 0, 5);
  FormProbe(*window).D3ViewMenu->Items(0)->Click();
  Application->ProcessMessages();
  EXPECT_EQ(view3d_user::BoxChildren<TGLPlane>(View(), 2).size(), 4u) << "two straight profiles, front and back";
  EXPECT_EQ(view3d_user::BoxChildren<TGLMesh>(View(), 2).size(), 2u) << "the GPS track's walls";
  IInterpolationRunWindow& run = view3d_user::RunWindow(context);
  const IVolumeColumns& columns = view3d_user::Columns(context);
  run.SetMemoryStatus(plenty);
  // Short radii and a fine grid that the workers take more than a poll over.
  view3d_user::TypeValue(Control<TDigitEdit>("dStepYEdit"), QStringLiteral("0.1"));
  view3d_user::TypeValue(Control<TDigitEdit>("REdit"), QStringLiteral("0.3"));
  view3d_user::TypeValue(Control<TDigitEdit>("RvDigitEdit"), QStringLiteral("0.15"));
  view3d_user::TypeValue(Control<TDigitEdit>("dStepXEdit"), QStringLiteral("0.05"));
  view3d_user::TypeValue(Control<TDigitEdit>("dStepZEdit"), QStringLiteral("0.05"));
  TRangeSelector& x = Selector("TBYZPosition");
  TButton& abort = Control<TButton>("AbortCalculateBtn");
  const double start = x.SelStart(), end = x.SelEnd();
  const QString grid = Caption("CountXYZLabel");
  const TShownCounts counts = Counts();
  // The cells near a profile of the map the run made.
  const auto nearCells = [&] {
    std::vector<bool> cells;
    for (int32_t i = 0; i < counts.Y; ++i)
      for (int32_t k = 0; k < counts.X; ++k) cells.push_back(columns.ColumnNearProfile(i, k));
    return cells;
  };
  // The workers' pass counts its cells from 0: no earlier figure passes for it.
  run.ResetCalcProgress(0);
  bool came = false, pressed = false;
  TTicker ticker([&] {
    // The workers at work: the abort button shown, some cells done.
    if (came || !abort.Visible() || run.CalcPercent() <= 0) return;
    came = true;
    ShowPage("InterpolationsTabSheet");
    const std::vector<bool> map = nearCells();
    ASSERT_NE(std::count(map.begin(), map.end(), true), 0) << "the workers' map";
    for (const bool abortShown : {true, false}) {
      SCOPED_TRACE(abortShown ? "abort button shown" : "abort button hidden");
      abort.SetVisible(abortShown);
      Hold('X', true);
      Tap(VK_DOWN);
      Tap(VK_LEFT);
      Tap(VK_UP);
      Hold('X', false);
      context.Window3DKeys().MovedInterpol('X', false);
      context.Window3DKeys().SwitchBeginEndMovedInterpol('X');
      EXPECT_DOUBLE_EQ(x.SelStart(), start);
      EXPECT_DOUBLE_EQ(x.SelEnd(), end);
      EXPECT_EQ(ShownGrids(), "") << "no face switched";
      EXPECT_EQ(Caption("CountXYZLabel"), grid) << "no grid set up";
      EXPECT_EQ(nearCells(), map) << "the map and its columns stay";
    }
    abort.SetVisible(true);
    pressed = true;
  });
  Control<TButton>("btnRunInterpol").Click();
  ASSERT_TRUE(came);
  EXPECT_TRUE(pressed);
  EXPECT_TRUE(InterpolationChecked()) << "the run went to its end";
  // After the run the keys move the end face again (Left switched nothing);
  // the model the run made is a changed one: the move asks first.
  ShowPage("InterpolationsTabSheet");
  const double expected = x.SelEnd() - StepX();
  TDialogScript::QueueAnswer(mrNo);
  Hold('X', true);
  Tap(VK_DOWN);
  Hold('X', false);
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text, QStringLiteral("3D View was changed.\r\nSave 3D View?"));
  EXPECT_DOUBLE_EQ(x.SelStart(), start);
  EXPECT_DOUBLE_EQ(x.SelEnd(), expected);
}

// ---- the fit --------------------------------------------------------------------------------------

TEST_F(Gl3DBoxControls, TheFitTakesTheShownProfilesExtents) {
  window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  shown_profiles::TShownProject shown(window->Project());
  shown.Add(shown_profiles::Along(2, -1, 90, 500));
  shown.Add(shown_profiles::Along(3, 1.5, 90, 300));
  T3DFrame f = Box();
  f.Zmin = f.ZminAxis = -5, f.Zmax = f.ZmaxAxis = 5, f.Z0 = 0;
  f.Ymin = -6;
  f.Y0 = -3;
  BindAndShow(*window, f);
  // The profiles' ends in the scene from their front planes (a profile's
  // planes come front, then back): along px, so each end lies half the
  // plane's width from its centre along scene x, at the centre's z; the
  // bottom half its height below.
  const std::vector<TGLPlane*> planes = view3d_user::BoxChildren<TGLPlane>(View(), 2);
  ASSERT_EQ(planes.size(), 4u) << "two profiles";
  float xLo = 1e9f, xHi = -1e9f, zLo = 1e9f, zHi = -1e9f, yLo = 1e9f;
  for (const TGLPlane* front : {planes[0], planes[2]}) {
    ASSERT_NEAR(front->Direction()->X(), 0, 1e-6) << "a plane along scene x";
    const float x = front->Position()->X(), z = front->Position()->Z(), y = front->Position()->Y();
    xLo = std::min(xLo, x - front->Width() / 2), xHi = std::max(xHi, x + front->Width() / 2);
    zLo = std::min(zLo, z), zHi = std::max(zHi, z);
    yLo = std::min(yLo, y - front->Height() / 2);
  }
  const T3DSceneFrame frame = view3d_user::SceneFrameOf(View(), f.Xmin, f.Xmax, f.Zmin, f.Zmax);
  // Plan px 2 .. 7 and py -1 .. 1.5 around X0 5, Z0 0: scene x runs against px.
  EXPECT_NEAR(xLo, (5 - 7) * frame.KxCube, 1e-5);
  EXPECT_NEAR(xHi, (5 - 2) * frame.KxCube, 1e-5);
  EXPECT_NEAR(zLo, -1 * frame.KzCube, 1e-5);
  EXPECT_NEAR(zHi, 1.5 * frame.KzCube, 1e-5);
  TRangeSelector& x = Selector("TBYZPosition");
  TRangeSelector& y = Selector("TBXYPosition");
  TRangeSelector& depth = Selector("TBXZPosition");
  x.SetSelStart(x.Min());
  y.SetSelEnd(y.Max());
  Tap('V', TShiftState{ssCtrl});
  // Along the plan the box holds the band of the radius R of the edit around
  // the profiles, as far as each selector reaches.
  const double R = static_cast<double>(Control<TDigitEdit>("REdit").ValueReal());
  const auto within = [](const TRangeSelector& s, double v) { return std::clamp(v, s.Min(), s.Max()); };
  EXPECT_NEAR(x.SelStart(), within(x, (xLo - R * frame.KxCube) * 1000.0), 0.01);
  EXPECT_NEAR(x.SelEnd(), within(x, (xHi + R * frame.KxCube) * 1000.0), 0.01);
  EXPECT_NEAR(y.SelStart(), within(y, (zLo - R * frame.KzCube) * 1000.0), 0.01);
  EXPECT_NEAR(y.SelEnd(), within(y, (zHi + R * frame.KzCube) * 1000.0), 0.01);
  EXPECT_GT(y.SelEnd() - y.SelStart(), (zHi - zLo) * 1000.0 + 1) << "the band widens the box";
  EXPECT_NEAR(depth.SelStart(), yLo * 1000.0, 0.01);
  EXPECT_DOUBLE_EQ(Selector("TBXZViewPosition").SelEnd(), depth.Max());
  EXPECT_NEAR(Selector("TBYZViewPosition").SelStart(), x.SelStart(), 0.01);
  EXPECT_NEAR(Selector("TBXYViewPosition").SelEnd(), y.SelEnd(), 0.01);
}

// ---- the selectors' handlers --------------------------------------------------------------------

TEST_F(Gl3DBoxControls, ABoundariesSelectorShowsItsRangeInMetresAndMovesItsGrids) {
  Shown();
  OpenBoundaries();
  // Metres of a selector value v (thousandths of a scene unit) by the box the
  // scene shows: scene x runs against px.
  T3DSceneFrame f = view3d_user::SceneFrameOf(View(), 0, 10, 0, 4);
  const auto px = [&](double v) { return f.X0 - v / 1000 / f.KxCube; };
  const auto py = [&](double v) { return f.Z0 + v / 1000 / f.KzCube; };
  const auto depth = [&](double v) { return f.Y0 + v / 1000 / f.KyCube; };
  const auto fixed = [](double metres, int decimals) { return QString::number(metres, 'f', decimals); };
  const auto inside = [](const TRangeSelector& s, double share) { return s.Min() + share * (s.Max() - s.Min()); };

  TRangeSelector& x = Selector("TBYZViewPosition");
  const double xStart = inside(x, 0.3);
  x.SetSelStart(xStart);
  EXPECT_EQ(Caption("lbX2"), fixed(px(xStart), 2)) << "X2: the start, the larger distance";
  EXPECT_EQ(Caption("lbX1"), fixed(px(x.SelEnd()), 2));
  EXPECT_GT(px(xStart), px(x.SelEnd()));
  EXPECT_EQ(x.Hint(), "X1=" + Caption("lbX1") + "  X2=" + Caption("lbX2"));
  EXPECT_FLOAT_EQ(Grid("YZGridStart").XSamplingScale()->Origin(), static_cast<float>(xStart / 1000));
  EXPECT_EQ(ShownGrids(), "X1 X2") << "both grids hidden before: the axis's two show";

  TRangeSelector& y = Selector("TBXYViewPosition");
  const double yEnd = inside(y, 0.8);
  y.SetSelEnd(yEnd);
  EXPECT_EQ(Caption("lbY2"), fixed(py(yEnd), 2));
  EXPECT_FLOAT_EQ(Grid("XYGridEnd").ZSamplingScale()->Origin(), static_cast<float>(yEnd / 1000));

  // The depth in metres with 3 decimals while the shown profiles' samples lie
  // at most 5 mm apart, else 2: a profile of 100 samples over 0.4, 0.5 or
  // 0.6 m.
  struct TCase {
    double window;
    int decimals;
  };
  for (const TCase& c : {TCase{0.4, 3}, TCase{0.5, 3}, TCase{0.6, 2}}) {
    SCOPED_TRACE(c.window);
    TProjectForm& owner = NewProject();
    shown_profiles::TShownProject shown(owner.Project());
    shown.Add(shown_profiles::Deep(shown_profiles::Along(2, 1, 90, 500), 100, c.window, 0));
    context.View3DWindowSlot()->Close();
    Application->ProcessMessages();
    BindAndShow(owner, Box());
    OpenBoundaries();
    f = view3d_user::SceneFrameOf(View(), 0, 10, 0, 4);
    TRangeSelector& z = Selector("TBXZViewPosition");
    const double zStart = inside(z, 0.35);
    z.SetSelStart(zStart + 1);  // a change each time
    z.SetSelStart(zStart);
    EXPECT_EQ(Caption("lbZ1"), fixed(depth(zStart), c.decimals));
    EXPECT_EQ(ShownGrids(), "Z1 Z2");
    context.View3DWindowSlot()->Close();
    Application->ProcessMessages();
  }
}

TEST_F(Gl3DBoxControls, AnInterpolationSelectorWithoutVolumeDerivesTheGridAgain) {
  Shown();
  const int before = Counts().X;
  const QString caption = Caption("CountXYZLabel");
  TRangeSelector& x = Selector("TBYZPosition");
  x.SetSelStart(0);
  EXPECT_NEAR(Counts().X, before / 2.0, 1.0);
  EXPECT_NE(Caption("CountXYZLabel"), caption);
  EXPECT_FLOAT_EQ(Grid("YZGridStart").XSamplingScale()->Origin(), 0);
  EXPECT_EQ(x.Hint(), "X1=" + Caption("lbx1i") + "  X2=" + Caption("lbx2i"));
  // Scene x 0 is the box's centre X0 = 5 m: the new start of the volume box
  // and of the selector.
  EXPECT_EQ(Caption("lbx2i"), "5.00");
  EXPECT_EQ(Caption("lbX2"), "5.00");
}

TEST_F(Gl3DBoxControls, WithAChangedModelTheQuestionComesFirstAndTheVolumeDisplayIsHidden) {
  Shown(true);
  RunToTheEnd();
  ASSERT_GT(FacePlanesShown(), 0) << "the volume's faces show";
  TDialogScript::QueueAnswer(mrNo);
  Selector("TBXYPosition").SetSelEnd(100);
  ASSERT_FALSE(TDialogScript::Shown().empty());
  EXPECT_EQ(TDialogScript::Shown().back().Text, QStringLiteral("3D View was changed.\r\nSave 3D View?"));
  EXPECT_FALSE(InterpolationChecked());
  EXPECT_EQ(FacePlanesShown(), 0);
  EXPECT_FLOAT_EQ(Grid("XYGridEnd").ZSamplingScale()->Origin(), 0.1f);
  // No lets the changed model go: the next move asks nothing.
  const size_t asked = TDialogScript::Shown().size();
  Selector("TBXYPosition").SetSelEnd(50);
  EXPECT_EQ(TDialogScript::Shown().size(), asked);
}

// A volume of 4 x 4 x 4 voxels opened from a model file whose corners lie at
// scene x -0.2 .. 0.3, z -0.1 .. 0.1 and y -0.4 .. 0.2 (the box's metres of
// those places): the selectors of both sets stay inside it.
TEST_F(Gl3DBoxControls, AVolumeWithDataKeepsBothSelectorSetsInsideItsBox) {
  Shown();
  const T3DSceneFrame f = view3d_user::SceneFrameOf(View(), 0, 10, 0, 4);
  view3d_user::TVolumeFile v;
  v.CountX = v.CountY = v.CountZ = 4;
  // Scene x runs against px; the file's corners are (px, depth, py).
  v.Start = {{{f.X0 + 0.2f / f.KxCube, f.Y0 - 0.4f / f.KyCube, f.Z0 - 0.1f / f.KzCube}}};
  v.End = {{{f.X0 - 0.3f / f.KxCube, f.Y0 + 0.2f / f.KyCube, f.Z0 + 0.1f / f.KzCube}}};
  v.StepX = 0.2f / f.KzCube / 4, v.StepY = 0.6f / f.KyCube / 4, v.StepZ = 0.5f / f.KxCube / 4;
  v.Voxel = [](int i, int j, int k) { return static_cast<uint8_t>(100 + i + j + k); };
  QTemporaryDir files;
  ASSERT_TRUE(files.isValid());
  ASSERT_TRUE(view3d_user::OpenVolume(View(), files.filePath(QStringLiteral("box.mp3dmodel")), v));
  TRangeSelector& x = Selector("TBYZPosition");
  ASSERT_GT(x.SelEnd(), 300) << "the selectors reach past the volume before";
  x.SetSelStart(-400);  // below the volume: raised to -200
  EXPECT_NEAR(x.SelStart(), -200, 1e-3);
  EXPECT_NEAR(x.SelEnd(), 300, 1e-3) << "every axis is clamped";
  EXPECT_NEAR(Selector("TBXYPosition").SelEnd(), 100, 1e-3);
  EXPECT_NEAR(Selector("TBXZPosition").SelStart(), -400, 1e-3);
  Selector("TBXYViewPosition").SetSelEnd(400);
  EXPECT_NEAR(Selector("TBXYViewPosition").SelEnd(), 100, 1e-3);
  EXPECT_NEAR(Selector("TBXZViewPosition").SelEnd(), 200, 1e-3);
  EXPECT_NEAR(Grid("XYGridEnd").ZSamplingScale()->Origin(), 0.1f, 1e-6);
}

TEST_F(Gl3DBoxControls, AQuestionDuringADragEndsTheDrag) {
  Shown(true);
  TRangeSelector& x = Selector("TBYZPosition");
  x.SetSelStart(-100);
  x.SetSelEnd(100);
  RunToTheEnd();
  ShowPage("InterpolationsTabSheet");
  x.SetFocus();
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

// ---- the box's reach ------------------------------------------------------------------------------

// The saved model file's box and map, read by the file's layout: the counts
// at 520, the steps at 532, the start and end corners (px, height, py) at 544
// and 556, the map's CountX rows of CountZ bytes at 1600. Column (i, k)
// stands at px = start px - k x px step, py = start py + i x py step.
struct TSavedBox {
  int32_t CountX = 0, CountY = 0, CountZ = 0;
  float StepPy = 0, StepPx = 0;
  TVector3f Start{}, End{};
  QByteArray Map;
  bool Column(int32_t i, int32_t k) const { return Map.at(i * CountZ + k) == 1; }
};

TSavedBox SavedBox(const QString& file) {
  using volume_test_support::At;
  const QByteArray bytes = volume_test_support::FileBytes(file);
  TSavedBox b;
  if (bytes.size() < 1600) return b;
  b.CountX = At<int32_t>(bytes, 520), b.CountY = At<int32_t>(bytes, 524), b.CountZ = At<int32_t>(bytes, 528);
  b.StepPy = At<float>(bytes, 532), b.StepPx = At<float>(bytes, 540);
  for (int c = 0; c < 3; ++c) {
    b.Start.V[c] = At<float>(bytes, 544 + 4 * c);
    b.End.V[c] = At<float>(bytes, 556 + 4 * c);
  }
  b.Map = bytes.mid(1600, b.CountX * b.CountZ);
  return b;
}

class Gl3DBoxReach : public Gl3DBoxControls {
protected:
  // The user saves the model with the save button into the test's folder.
  TSavedBox SaveModel() {
    const QString file = folder.filePath(QStringLiteral("model.mp3dmodel"));
    TDialogScript::QueueFiles({{}, std::vector<QString>{file}});
    Control<TToolButton>("SaveToolButton").Click();
    Application->ProcessMessages();
    return SavedBox(file);
  }
  void Type(const char* edit, const char* text) {
    view3d_user::TypeValue(Control<TDigitEdit>(edit), QString::fromLatin1(text));
  }
  void ExpectRows(const std::vector<std::pair<const char*, const char*>>& rows) const {
    for (const auto& [label, metres] : rows) EXPECT_EQ(Caption(label), QString::fromLatin1(metres)) << label;
  }
  // The 3D View of a plan 54 m wide centred on px 0 (a project window of
  // its own) with two straight tracks along py at px -7 and 0 (py 0 .. 10)
  // and, with gps, a GPS track along py 5 from px 5 to 20 laid point by
  // point (the extents a track keeps are not worked out for it, as for a
  // track laid beside another).
  void ShowTracksAroundTheOrigin(bool gps) {
    TProjectForm& owner = NextCaseWindow(window);
    tracks = std::make_unique<shown_profiles::TShownProject>(owner.Project());
    view3d_user::FillPicture(*tracks->Add(shown_profiles::Along(-7, 0, 0, 1000)));
    view3d_user::FillPicture(*tracks->Add(shown_profiles::Along(0, 0, 0, 1000)));
    if (gps) {
      std::vector<double> xs, ys;
      for (int t = 0; t <= 30; ++t) xs.push_back(5 + 0.5 * t), ys.push_back(5);
      view3d_user::FillPicture(*tracks->AddGps(shown_profiles::Along(5, 5, 90), xs, ys));
    }
    owner.CreatePrjTreeView(nullptr);
    owner.ZoomToModelRect(-27, 27, -5, 15);
    FormProbe(owner).D3ViewMenu->Items(0)->Click();
    Application->ProcessMessages();
  }
  QTemporaryDir folder;
  std::unique_ptr<shown_profiles::TShownProject> tracks;
};

// A box 10 x 4 m and 2 m deep (a profile 1.5 m deep) makes a cube of edge
// 2.5. The selectors span the box: the start proposes the surface as the
// depth end, the thumbs dragged to their ends show the whole box in metres,
// the grid counts the whole box, and a run over it starts at the surface
// and ends at the bottom.
TEST_F(Gl3DBoxReach, OnACubeOfTwoAndAHalfTheSelectorsReachTheSurfaceAndTheBottom) {
  window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  shown_profiles::TShownProject shown(window->Project());
  view3d_user::FillPicture(*shown.Add(shown_profiles::Deep(shown_profiles::Along(5, 1, 0, 200), 100, 1.5, 0)));
  BindAndShow(*window, Box());
  ASSERT_FLOAT_EQ(SceneObject<TGLDummyCube>("DummyCube1").CubeSize(), 2.5f);
  ExpectRows({{"lbz1i", "-1.50"}, {"lbz2i", "0.00"}});

  for (const char* name :
       {"TBYZPosition", "TBXYPosition", "TBXZPosition", "TBYZViewPosition", "TBXYViewPosition", "TBXZViewPosition"}) {
    TRangeSelector& s = Selector(name);
    view3d_user::MoveRange(s, s.Min(), s.Max());
  }
  ExpectRows({{"lbx1i", "0.00"},
              {"lbx2i", "10.00"},
              {"lby1i", "0.00"},
              {"lby2i", "4.00"},
              {"lbz1i", "-2.00"},
              {"lbz2i", "0.00"},
              {"lbX1", "0.00"},
              {"lbX2", "10.00"},
              {"lbY1", "0.00"},
              {"lbY2", "4.00"},
              {"lbZ1", "-2.00"},
              {"lbZ2", "0.00"}});
  // Steps 0.2 m along the plan and 0.03 m down: 10 / 0.2, 4 / 0.2 and
  // 2 / 0.03 = 66.7 voxels.
  Type("dStepZEdit", "0.2");
  Type("dStepXEdit", "0.2");
  Type("dStepYEdit", "0.03");
  EXPECT_EQ(Caption("CountXYZLabel"), QStringLiteral("50 * 20 * 67 = 67000"));

  RunToTheEnd();
  const TSavedBox saved = SaveModel();
  ASSERT_EQ(saved.CountY, 67);
  EXPECT_NEAR(std::max(saved.Start.Y, saved.End.Y), 0, 1e-5) << "the run's top at the surface";
  EXPECT_NEAR(std::min(saved.Start.Y, saved.End.Y), -2, 1e-5) << "its bottom at the box's";
  EXPECT_NEAR(std::min(saved.Start.X, saved.End.X), 0, 1e-4);
  EXPECT_NEAR(std::max(saved.Start.X, saved.End.X), 10, 1e-4);
  EXPECT_NEAR(std::min(saved.Start.Z, saved.End.Z), 0, 1e-4);
  EXPECT_NEAR(std::max(saved.Start.Z, saved.End.Z), 4, 1e-4);
}

// A run fills the band of radius R around each track: the box the window
// proposes holds it whole, R past the outermost tracks on every side of the
// plan, with R the radius it proposes; for the straight tracks alone and
// with the GPS track.
TEST_F(Gl3DBoxReach, TheProposedBoxHoldsTheInterpolationBandOfEveryTrack) {
  struct TCase {
    const char* name;
    bool gps;
    double pxMin, pxMax, pyMin, pyMax;  // the tracks' extents
  };
  for (const TCase& c : {TCase{"straight tracks", false, -7, 0, 0, 10}, TCase{"and a GPS track", true, -7, 20, 0, 10}}) {
    SCOPED_TRACE(c.name);
    ShowTracksAroundTheOrigin(c.gps);
    ASSERT_TRUE(View().Visible());
    const double R = static_cast<double>(Control<TDigitEdit>("REdit").ValueReal());
    ASSERT_GT(R, 0.1);
    // The rows show centimetres.
    const auto expectRow = [&](const char* label, double metres) {
      EXPECT_NEAR(StrToFloat(Caption(label)), metres, 0.006) << label << " " << Caption(label).toStdString();
    };
    expectRow("lbx1i", c.pxMin - R);
    expectRow("lbx2i", c.pxMax + R);
    expectRow("lby1i", c.pyMin - R);
    expectRow("lby2i", c.pyMax + R);
    // The boundaries start as the box.
    expectRow("lbX1", c.pxMin - R);
    expectRow("lbX2", c.pxMax + R);
    context.View3DWindowSlot()->Close();
    Application->ProcessMessages();
  }
}

// The tracks with the GPS track east of the origin: the box the window
// proposes holds every shown profile with the band of the proposed radius R
// around it (its rows are those of
// TheProposedBoxHoldsTheInterpolationBandOfEveryTrack): its grid, the
// track's walls in the scene and the model a run over it makes.
TEST_F(Gl3DBoxReach, ATrackEastOfTheOriginLiesInTheBoxTheWindowProposes) {
  ShowTracksAroundTheOrigin(true);
  const std::vector<TGLMesh*> walls = view3d_user::BoxChildren<TGLMesh>(View(), 2);
  ASSERT_EQ(walls.size(), 2u) << "the GPS track's walls";
  ASSERT_EQ(view3d_user::BoxChildren<TGLPlane>(View(), 2).size(), 4u) << "the two straight tracks";

  ExpectRows({{"lbz1i", "-5.00"}, {"lbz2i", "0.00"}});
  const double R = static_cast<double>(Control<TDigitEdit>("REdit").ValueReal());
  const double pxMin = -7 - R, pxMax = 20 + R, pyMin = -R, pyMax = 10 + R;
  // The walls stand inside the box: scene x within the X selector's range,
  // scene z within the Y selector's.
  const TRangeSelector& x = Selector("TBYZPosition");
  const TRangeSelector& y = Selector("TBXYPosition");
  int outside = 0;
  for (const TGLMesh* wall : walls) {
    ASSERT_EQ(wall->Vertices()->Count(), 4 * 30);
    for (int v = 0; v < wall->Vertices()->Count(); ++v) {
      const TVector3f at = wall->Vertices()->VertexCoord(v);
      outside += at.X * 1000.0 < x.SelStart() - 0.01 || at.X * 1000.0 > x.SelEnd() + 0.01;
      outside += at.Z * 1000.0 < y.SelStart() - 0.01 || at.Z * 1000.0 > y.SelEnd() + 0.01;
    }
  }
  EXPECT_EQ(outside, 0);

  // Steps 0.5 m along the plan and 0.25 m down: the box's metres over them,
  // rounded to whole voxels.
  Type("dStepZEdit", "0.5");
  Type("dStepXEdit", "0.5");
  Type("dStepYEdit", "0.25");
  const int countPx = static_cast<int>(std::nearbyint((pxMax - pxMin) / 0.5));
  const int countPy = static_cast<int>(std::nearbyint((pyMax - pyMin) / 0.5));
  EXPECT_EQ(Caption("CountXYZLabel"),
            QStringLiteral("%1 * %2 * 20 = %3").arg(countPx).arg(countPy).arg(countPx * countPy * 20));
  // Radii that reach between the track's points (0.5 m) and its samples,
  // and hold a tenth of the points wanted.
  Type("REdit", "1");
  Type("RvDigitEdit", "0.35");
  RunToTheEnd();
  const TSavedBox saved = SaveModel();
  ASSERT_EQ(saved.CountZ, countPx);
  EXPECT_NEAR(std::min(saved.Start.X, saved.End.X), pxMin, 1e-4);
  EXPECT_NEAR(std::max(saved.Start.X, saved.End.X), pxMax, 1e-4);
  // The volume holds the columns beside the track, all along it: every cell
  // within half a metre of it.
  int besideTrack = 0, cells = 0;
  for (int32_t i = 0; i < saved.CountX; ++i)
    for (int32_t k = 0; k < saved.CountZ; ++k) {
      const float px = saved.Start.X - static_cast<float>(k) * saved.StepPx;
      const float py = saved.Start.Z + static_cast<float>(i) * saved.StepPy;
      const bool beside = px >= 5.5f && px <= 19.5f && std::fabs(py - 5) <= 0.5f;
      cells += beside;
      besideTrack += beside && saved.Column(i, k);
    }
  EXPECT_GE(cells, 27) << "px 5.5 .. 19.5, about every 0.5 m";
  EXPECT_EQ(besideTrack, cells);
}

}  // namespace
}  // namespace gl3d_box_controls_test
