// The 3D window as the start-up makes it, before any project window binds it:
// its controls with their captions, ranges and defaults, what its one-time
// set-up gives back when it runs again, and the fixed
// scene of its form with every object's settings.

#include "engine3d/material.h"
#include "engine3d/texture.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/menus.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/track_bar.h"
#include "profiledata/digit_edit.h"
#include "project/planning_context.h"
#include "scene3d/basic_shapes.h"
#include "scene3d/camera.h"
#include "scene3d/direct_objects.h"
#include "scene3d/geometry_objects.h"
#include "scene3d/graph.h"
#include "scene3d/light_source.h"
#include "scene3d/lines.h"
#include "scene3d/objects.h"
#include "scene3d/space_text.h"
#include "scene3d/stage.h"
#include "scene3d/stage_buffer.h"
#include "scene3d/stage_viewer.h"
#include "tests/support/qstring_print.h"
#include "tests/view3d/view3d_user.h"
#include "view3d/range_selector.h"
#include "view3d/view3d_registration.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <vector>

namespace gl3d_form_test {
namespace {

// GoogleTest builds a new fixture object for each test, so each one starts with its own context
// and a freshly made window. No test here binds a project window, and what a test types, checks or
// closes stays within that test's context.
class Gl3DFormMade : public ::testing::Test {
protected:
  void SetUp() override { MakeGl3DForm(context); }
  // The null check is needed because a test may free the window itself, as the first one does; the
  // helper then yields a null pointer and there is nothing left to free. This runs while the
  // context member is still alive.
  void TearDown() override {
    if (TForm* window = view3d_user::Window(context)) window->Free();
  }
  // The window as the user and its callers meet it.
  TForm& View() { return *view3d_user::Window(context); }
  // Looks the control up by name through View(), which dereferences the window pointer without a
  // check. Neither this nor SceneObject may be called after the window has been freed, and
  // references obtained earlier die with it.
  template <typename T>
  T& Control(const char* name) {
    return view3d_user::Control<T>(View(), name);
  }
  template <typename T>
  T& SceneObject(const char* name) {
    return view3d_user::SceneObject<T>(View(), name);
  }

  // The window takes its places here; it goes before the context.
  TPlanningContext context;
};

// Red, green, blue and alpha are read from X, Y, Z and W in that order. The checks are non-fatal,
// so one wrong colour reports all its differing components, and the float comparison allows for
// rounding in values such as 0.196f.
void ExpectColour(const TGLColor& colour, float r, float g, float b, float a, const char* what) {
  const TVector4f& c = colour.Color();
  EXPECT_FLOAT_EQ(c.X, r) << what;
  EXPECT_FLOAT_EQ(c.Y, g) << what;
  EXPECT_FLOAT_EQ(c.Z, b) << what;
  EXPECT_FLOAT_EQ(c.W, a) << what;
}

// A template, so that anything with X(), Y() and Z() fits: positions, directions, scales and line
// nodes. The tolerance is absolute, since many expected components are 0 and a relative comparison
// would reject a harmless remainder such as 1e-8.
template <typename TCoords>
void ExpectVector(const TCoords& v, float x, float y, float z, const char* what) {
  EXPECT_NEAR(v.X(), x, 1e-6) << what;
  EXPECT_NEAR(v.Y(), y, 1e-6) << what;
  EXPECT_NEAR(v.Z(), z, 1e-6) << what;
}

QStringList Items(const TCheckListBox& list) { return list.Items(); }

// Reads the checks by index, so entry i belongs to entry i of Items(). For clbShow, {true, false,
// false, true, true} therefore means Profiles, Axis and Plane on, Interpolation and XYZ Grid off.
std::vector<bool> Checks(const TCheckListBox& list) {
  std::vector<bool> checks;
  for (int i = 0; i < list.Count(); ++i) checks.push_back(list.Checked(i));
  return checks;
}

TEST_F(Gl3DFormMade, IsHiddenUnboundAndTheProgramsOnly3DWindow) {
  // Fatal, because View() below dereferences this same pointer.
  ASSERT_NE(view3d_user::Window(context), nullptr);
  I3DViewWindow& window = *context.View3DWindowSlot();
  EXPECT_FALSE(View().Visible());
  EXPECT_FALSE(window.Showing());
  EXPECT_EQ(window.Owner_UnitForm(), nullptr);
  // The form and its interfaces are different base parts of one object and may lie at different
  // addresses. Casting the form across to each interface first makes the pointers comparable, and
  // so shows that the context hands out this very window under both interfaces.
  EXPECT_EQ(&The3DViewWindow(context), dynamic_cast<I3DViewWindow*>(&View()));
  EXPECT_EQ(&context.Window3DKeys(), dynamic_cast<I3DWindowKeys*>(&View()));
  EXPECT_EQ(window.SaveExtension(), QStringLiteral("mp3dmodel"));
  // Frees the window in mid-test to see what the context falls back to. From here on the reference
  // taken above and View() are both dead, so the remaining checks go through the context alone.
  View().Free();
  EXPECT_EQ(view3d_user::Window(context), nullptr);
  EXPECT_NE(&The3DViewWindow(context), nullptr);
  EXPECT_FALSE(context.Window3DKeys().Showing()) << "the null window once the form went";
  EXPECT_EQ(The3DViewWindow(context).Owner_UnitForm(), nullptr);
}

TEST_F(Gl3DFormMade, ShowsItsControlsWithTheirCaptionsRangesAndDefaults) {
  // Pages, with their hints.
  ASSERT_EQ(Control<TPageControl>("PageControl1").PageCount(), 3);
  // One list serves for captions and hints, as the two are equal on each page. The comparison is
  // exact, including the trailing space in "Tools ".
  const QStringList pages{QStringLiteral("View"), QStringLiteral("Tools "), QStringLiteral("Palettes")};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Control<TPageControl>("PageControl1").Pages(i)->Caption(), pages[i]);
    EXPECT_EQ(Control<TPageControl>("PageControl1").Pages(i)->Hint(), pages[i]);
  }
  // Compared by address, which ties the order of the pages to the named sheets. The names do not
  // follow the captions: "View" is InterpolationsTabSheet and "Tools " is VizualizationTabSheet.
  EXPECT_EQ(Control<TPageControl>("PageControl1").Pages(0), &Control<TTabSheet>("InterpolationsTabSheet"));
  EXPECT_EQ(Control<TPageControl>("PageControl1").Pages(1), &Control<TTabSheet>("VizualizationTabSheet"));
  EXPECT_EQ(Control<TPageControl>("PageControl1").Pages(2), &Control<TTabSheet>("PalTabSheet"));

  // Show lists: the reset state, and the hidden face list.
  EXPECT_EQ(Items(Control<TCheckListBox>("clbShow")),
            (QStringList{"Profiles", "Interpolation", "XYZ Grid", "Axis", "Plane"}));
  EXPECT_EQ(Checks(Control<TCheckListBox>("clbShow")), (std::vector<bool>{true, false, false, true, true}));
  EXPECT_EQ(Items(Control<TCheckListBox>("clbXYZ")),
            (QStringList{"#X1", "#X2", "#Y1", "#Y2", "#Z1", "#Z2", "X1", "X2", "Y1", "Y2", "Z1", "Z2"}));
  EXPECT_FALSE(Control<TGroupBox>("GrBoxXYZGrid").Visible());
  // Fatal, since the loop below indexes nine items. The last six captions are the first six
  // entries of clbXYZ with "Show " put before them, so the two lists have to be changed together.
  ASSERT_EQ(Control<TPopupMenu>("PopupMenu1").Items()->Count(), 9);
  QStringList popup;
  for (int i = 0; i < 9; ++i) popup << Control<TPopupMenu>("PopupMenu1").Items()->Items(i)->Caption();
  EXPECT_EQ(popup, (QStringList{"Move Axis", "Move Boundaries", "Move Camera", "Show #X1", "Show #X2", "Show #Y1",
                                "Show #Y2", "Show #Z1", "Show #Z2"}));

  // The six range selectors as the form makes them: 0 .. 100, 20 .. 80.
  for (const char* name : {"TBYZPosition", "TBXYPosition", "TBXZPosition", "TBYZViewPosition", "TBXYViewPosition",
                           "TBXZViewPosition"}) {
    TRangeSelector* s = &Control<TRangeSelector>(name);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Min(), 0);
    EXPECT_EQ(s->Max(), 100);
    EXPECT_EQ(s->SelStart(), 20);
    EXPECT_EQ(s->SelEnd(), 80);
  }
  EXPECT_EQ(Control<TGroupBox>("GrBoxInterpolArea").Caption(), QStringLiteral("Interpolation area range"));
  EXPECT_EQ(Control<TGroupBox>("GrBoxBoundaries").Caption(), QStringLiteral("Boundaries"));
  EXPECT_EQ(Control<TGroupBox>("GrBoxCrossSections").Caption(), QStringLiteral("Cross sections"));

  // Numeric edits: limits, step and the set-up's values.
  struct TEditCase {
    // Limits and values are long double, like the literals in the table; they are narrowed to
    // double for the comparisons because EXPECT_DOUBLE_EQ works on doubles.
    const char* name;
    TDigitEdit* edit;
    long double min, max, value;
  };
  const TEditCase edits[] = {{"dStepXEdit", &Control<TDigitEdit>("dStepXEdit"), 0.01L, 1.0L, 0.2L},
                             {"dStepYEdit", &Control<TDigitEdit>("dStepYEdit"), 0.001L, 1.0L, 0.01L},
                             {"dStepZEdit", &Control<TDigitEdit>("dStepZEdit"), 0.01L, 1.0L, 0.2L},
                             {"REdit", &Control<TDigitEdit>("REdit"), 0.01L, 5.0L, 0.0L},
                             {"RvDigitEdit", &Control<TDigitEdit>("RvDigitEdit"), 0.01L, 1.0L, 0.04L}};
  for (const TEditCase& e : edits) {
    EXPECT_DOUBLE_EQ(static_cast<double>(e.edit->MinVal()), static_cast<double>(e.min)) << e.name;
    EXPECT_DOUBLE_EQ(static_cast<double>(e.edit->MaxVal()), static_cast<double>(e.max)) << e.name;
    EXPECT_DOUBLE_EQ(static_cast<double>(e.edit->Step()), 0.01) << e.name;
    EXPECT_TRUE(e.edit->AvailableDecimal()) << e.name;
    // A value of 0 in the table means that no text is checked. Only REdit uses it, and 0 could not
    // be mistaken for a real expectation there, as that edit's lower limit is 0.01.
    if (e.value != 0) {
      // QString::number writes up to six significant digits and a point whatever the locale, so
      // 0.04L becomes "0.04". The edit must show exactly that text, without padding zeros or a
      // decimal comma.
      EXPECT_EQ(e.edit->Text(), QString::number(static_cast<double>(e.value))) << e.name;
    }
  }

  // Track bars.
  struct TBarCase {
    const char* name;
    TTrackBar* bar;
    int min, max, position;
  };
  // The starting positions are part of the expectation: the polyline bar starts at its upper end,
  // 5 of 0 to 5, while the zoom bar's lower limit is 1, so its position can never be 0.
  const TBarCase bars[] = {{"TrackBarScale", &Control<TTrackBar>("TrackBarScale"), 1, 5000, 200},
                           {"TrackBarSizeMarkers", &Control<TTrackBar>("TrackBarSizeMarkers"), 0, 500, 30},
                           {"TrackBarSizePolyLines", &Control<TTrackBar>("TrackBarSizePolyLines"), 0, 5, 5}};
  for (const TBarCase& b : bars) {
    EXPECT_EQ(b.bar->Min(), b.min) << b.name;
    EXPECT_EQ(b.bar->Max(), b.max) << b.name;
    EXPECT_EQ(b.bar->Position(), b.position) << b.name;
  }
  EXPECT_EQ(Control<TTrackBar>("TrackBarScale").Hint(), QStringLiteral("View zoom"));
  EXPECT_EQ(Control<TLabel>("LabelSizeMarkers").Caption(), QStringLiteral("Size of Markers"));
  EXPECT_EQ(Control<TLabel>("LabelSizePolyLines").Caption(), QStringLiteral("Size of PolyLines"));

  // Buttons.
  struct TButtonCase {
    TToolButton* button;
    const char* hint;
  };
  const TButtonCase buttons[] = {{&Control<TToolButton>("OpenToolButton"), "Open 3D View"},
                                 {&Control<TToolButton>("SaveToolButton"), "Save 3D View"},
                                 {&Control<TToolButton>("Delete3DToolButton"), "Delete 3D View"},
                                 {&Control<TToolButton>("ReportToolButton"), "Create Report"},
                                 {&Control<TToolButton>("LayerCutInterpolToolButton"), "Save Depth Slices"},
                                 {&Control<TToolButton>("ToolButton4"), "Rotate"},
                                 {&Control<TToolButton>("ToolButton5"), "Move"},
                                 {&Control<TToolButton>("XYZViewToolButton"), "Isometeric View"}};
  for (const TButtonCase& b : buttons) EXPECT_EQ(b.button->Hint(), QString::fromLatin1(b.hint));
  // Pictures, not words, on the bar.
  for (const TButtonCase& b : buttons) {
    // A new bitmap for each button, so that a picture left from the previous one cannot make an
    // empty button pass.
    TBitmap shown;
    b.button->GetShownPicture(shown);
    EXPECT_FALSE(shown.Empty()) << b.hint;
    EXPECT_TRUE(b.button->Caption().isEmpty()) << b.hint;
  }
  EXPECT_TRUE(Control<TToolButton>("ToolButton4").Down());
  EXPECT_FALSE(Control<TToolButton>("ToolButton5").Down());
  // Rotate starts pressed and Move released; pressing Move must swap the two states without Rotate
  // being touched. The set-up test relies on the same pair to change the drag mode.
  Control<TToolButton>("ToolButton5").SetDown(true);
  EXPECT_TRUE(Control<TToolButton>("ToolButton5").Down());
  EXPECT_FALSE(Control<TToolButton>("ToolButton4").Down()) << "Rotate and Move are one group";
  // Hidden controls are still looked up and read like visible ones, so the caption and hint of
  // this button can be checked although the user does not see it yet.
  EXPECT_FALSE(Control<TSpeedButton>("btnCutXYZGrid").Visible());
  EXPECT_EQ(Control<TSpeedButton>("btnCutXYZGrid").Caption(), QStringLiteral("Cut to boundaries"));
  EXPECT_EQ(Control<TSpeedButton>("btnCutXYZGrid").Hint(), QStringLiteral("Cut to XYZGrid"));
  EXPECT_EQ(Control<TButton>("btnRunInterpol").Caption(), QStringLiteral("Start interpolation"));
  EXPECT_EQ(Control<TButton>("AbortCalculateBtn").Caption(), QStringLiteral("Abort calculation"));
  EXPECT_FALSE(context.Window3DKeys().AbortCalculationVisible());
  EXPECT_FALSE(Control<TPanel>("Panel3").Visible());
  EXPECT_EQ(Control<TCheckBox>("ch3DMigration").Caption(), QStringLiteral("3D Migration"));
  EXPECT_EQ(Control<TCheckBox>("ch3plane").Caption(), QStringLiteral("3 plane"));
  EXPECT_EQ(Control<TButton>("SavePaletteButton").Caption(), QStringLiteral("Save Palette"));
  EXPECT_EQ(Control<TButton>("SavePaletteButton").Hint(),
            QStringLiteral("Save the current palette in the Palettes library"));
  EXPECT_EQ(Control<TPanel>("PalPanel").Height(), 332);
  EXPECT_FALSE(Control<TPanel>("PanelMarkerCoord").Visible());
}

// The one-time set-up (run again at a language switch) gives back what a
// session changed: the drag mode's effect, the depth test, the start model,
// the step and radius edits, the show list, the axis
// titles' character set and the migration check.
TEST_F(Gl3DFormMade, CreationAndSetUpGiveTheirDefaultsAgainOnASecondSetUp) {
  I3DViewWindow& window = *context.View3DWindowSlot();
  TGLStageViewer& viewer = Control<TGLStageViewer>("GLStageViewer1");
  TCheckListBox& show = Control<TCheckListBox>("clbShow");
  // Looked up by caption rather than written as a number, so the loop that changes the checks
  // keeps working if the list is reordered.
  const int interpolation = view3d_user::ItemOf(show, QStringLiteral("Interpolation"));
  QTemporaryDir files;
  ASSERT_TRUE(files.isValid());

  // Everything the set-up sets, changed as a session would leave it.
  Control<TToolButton>("ToolButton5").Click();  // "Move": a drag pans
  // The form starts with the depth test on, so it has to be switched off here for the later check
  // to prove that the set-up turned it on again.
  viewer.Buffer()->SetDepthTest(false);
  window.SetStartModel(files.filePath(QStringLiteral("a.mp3dmodel")));
  // The typed values lie inside each edit's limits and differ from its default, for example 0.5
  // against 0.2 within 0.01 to 1. A value outside the limits could be changed by the edit and blur
  // what is being tested.
  view3d_user::TypeValue(Control<TDigitEdit>("dStepXEdit"), QStringLiteral("0.5"));
  view3d_user::TypeValue(Control<TDigitEdit>("dStepYEdit"), QStringLiteral("0.3"));
  view3d_user::TypeValue(Control<TDigitEdit>("dStepZEdit"), QStringLiteral("0.7"));
  view3d_user::TypeValue(Control<TDigitEdit>("RvDigitEdit"), QStringLiteral("0.9"));
  // Fatal checks that the typing took effect. Without them an edit that ignored the input would
  // still hold its default and the later comparison would pass for nothing.
  ASSERT_EQ(Control<TDigitEdit>("dStepXEdit").ValueReal(), 0.5L);
  ASSERT_EQ(Control<TDigitEdit>("RvDigitEdit").ValueReal(), 0.9L);
  // Leaves Interpolation as the only checked item, that is {false, true, false, false, false}.
  // Against the defaults this turns four of the five around; XYZ Grid is off in both states.
  for (int i = 0; i < show.Count(); ++i) view3d_user::CheckItem(show, i, i == interpolation);
  // This change is not meant to be undone. The set-up passes the window's character set on to the
  // three axis texts, so 204 is what their fonts are expected to hold afterwards.
  View().Font()->SetCharset(204);
  Control<TCheckBox>("ch3DMigration").SetChecked(true);

  // This call is what runs the set-up again. The messages are processed before anything is
  // checked, so that work the set-up may have queued is done by then.
  context.LanguageDependents().StartCreate();
  Application->ProcessMessages();

  // "Rotate" again: a drag turns the camera around its target, one degree a
  // pixel, as the camera's own turn gives it.
  TGLCamera& camera = SceneObject<TGLCamera>("GLCamera1");
  // The drag and the direct turn below both go around this object, so without a target the
  // comparison would mean nothing.
  ASSERT_NE(camera.TargetObject(), nullptr);
  // Copied as plain floats, because the camera's position object itself changes during the drag.
  const TVector3f start{{{camera.Position()->X(), camera.Position()->Y(), camera.Position()->Z()}}};
  // The drag goes from (300, 300) to (310, 296): 10 pixels to the right and 4 up. The release ends
  // it, so no drag is left running for the steps that follow.
  SendMouse(viewer, maPress, mbLeft, false, false, 300, 300);
  SendMouse(viewer, maMove, mbLeft, true, false, 310, 296);
  SendMouse(viewer, maRelease, mbLeft, false, false, 310, 296);
  const TVector3f dragged{{{camera.Position()->X(), camera.Position()->Y(), camera.Position()->Z()}}};
  // Puts the camera back first, so that the direct turn starts from the same place as the drag
  // did.
  camera.Position()->SetPoint(start.X, start.Y, start.Z);
  // The arguments are the start of the drag minus its end: 300 - 296 = 4 for the vertical part and
  // 300 - 310 = -10 for the horizontal one, at one degree a pixel. A drag that still panned would
  // end somewhere else.
  camera.MoveAroundTarget(4, -10);
  ExpectVector(*camera.Position(), dragged.X, dragged.Y, dragged.Z, "turned around the target");
  // Guards against both turns doing nothing, in which case the comparison above would pass. The
  // threshold of 1e-3 is well above that comparison's tolerance of 1e-6.
  EXPECT_GT(std::fabs(dragged.X - start.X) + std::fabs(dragged.Y - start.Y) + std::fabs(dragged.Z - start.Z), 1e-3)
      << "the drag moved the camera";

  EXPECT_TRUE(viewer.Buffer()->DepthTest());
  // These are exact comparisons in long double. Where that type is wider than double, a value that
  // went through double on its way would not equal 0.2L.
  EXPECT_EQ(Control<TDigitEdit>("dStepXEdit").ValueReal(), 0.2L);
  EXPECT_EQ(Control<TDigitEdit>("dStepYEdit").ValueReal(), 0.01L);
  EXPECT_EQ(Control<TDigitEdit>("dStepZEdit").ValueReal(), 0.2L);
  EXPECT_EQ(Control<TDigitEdit>("RvDigitEdit").ValueReal(), 0.04L);
  EXPECT_EQ(Checks(show), (std::vector<bool>{true, false, false, true, true}));
  for (const char* text : {"TxtX", "TxtY", "TxtZ"})
    EXPECT_EQ(SceneObject<TGLSpaceText>(text).Font()->Charset(), 204) << text << ": the window's";
  // The run takes its mode from the check: the fast interpolation.
  EXPECT_FALSE(Control<TCheckBox>("ch3DMigration").Checked());

  // No start model left: showing opens nothing (the missing file would be
  // named in a message).
  TDialogScript::Reset();
  // A known caption, set before showing, so that an opened model changing it would be noticed. The
  // start model set earlier names a file that was never created in the temporary directory.
  window.SetCaption(QStringLiteral("3DPlane1"));
  window.Show();
  Application->ProcessMessages();
  EXPECT_TRUE(TDialogScript::Shown().empty());
  EXPECT_EQ(window.Caption(), QStringLiteral("3DPlane1"));
  // Closes the window again and lets the messages run, so that it is no longer showing when the
  // fixture frees it.
  window.Close();
  Application->ProcessMessages();
}

// ---- the fixed scene ---------------------------------------------------------------------------------

TEST_F(Gl3DFormMade, HoldsTheFixedSceneInItsOrderWithoutTags) {
  TGLBaseSceneObject* root = view3d_user::Stage(View()).Objects();
  // Only these four stand at the root. The camera and the light are outside DummyCube1, so that
  // container's scale of 1, 0.5, 1 does not reach them.
  const std::vector<std::pair<QString, QString>> top{{"GLCamera1", "TGLCamera"},
                                                     {"GLLightSource1", "TGLLightSource"},
                                                     {"DummyCubeInterpolArea", "TGLDummyCube"},
                                                     {"DummyCube1", "TGLDummyCube"}};
  // Fatal, because the loop indexes the expected list with the scene's own count.
  ASSERT_EQ(root->Count(), static_cast<int>(top.size()));
  for (int i = 0; i < root->Count(); ++i) {
    EXPECT_EQ(root->Children(i)->Name(), top[static_cast<size_t>(i)].first);
    EXPECT_EQ(root->Children(i)->ClassName(), top[static_cast<size_t>(i)].second);
  }
  // The eighteen fixed children in their exact order. The order is not uniform: texts and arrows
  // run Z, Y, X, whereas the line objects run X, Z, Y, so sorting this table would break the test.
  const std::vector<std::pair<QString, QString>> below{
      {"GLDirectOpenGL1", "TGLDirectOpenGL"}, {"TxtZ", "TGLSpaceText"},      {"TxtY", "TGLSpaceText"},
      {"TxtX", "TGLSpaceText"},               {"ZArrow", "TGLArrowLine"},    {"YArrow", "TGLArrowLine"},
      {"XArrow", "TGLArrowLine"},             {"GLSphere1", "TGLSphere"},    {"GLPlane1", "TGLPlane"},
      {"YZGridEnd", "TGLXYZGrid"},            {"XZGridEnd", "TGLXYZGrid"},   {"XYGridEnd", "TGLXYZGrid"},
      {"YZGridStart", "TGLXYZGrid"},          {"XZGridStart", "TGLXYZGrid"}, {"XYGridStart", "TGLXYZGrid"},
      {"XGLLines1", "TGLLines"},              {"ZGLLines1", "TGLLines"},     {"YGLLines1", "TGLLines"}};
  ASSERT_EQ(SceneObject<TGLDummyCube>("DummyCube1").Count(), static_cast<int>(below.size()));
  for (int i = 0; i < SceneObject<TGLDummyCube>("DummyCube1").Count(); ++i) {
    TGLBaseSceneObject* child = SceneObject<TGLDummyCube>("DummyCube1").Children(i);
    EXPECT_EQ(child->Name(), below[static_cast<size_t>(i)].first);
    EXPECT_EQ(child->ClassName(), below[static_cast<size_t>(i)].second);
    // The tags 1 to 4 and from 100 mark what the window adds.
    EXPECT_EQ(child->Tag(), 0) << child->Name().toStdString();
  }
  EXPECT_EQ(Control<TGLStageViewer>("GLStageViewer1").Camera(), &SceneObject<TGLCamera>("GLCamera1"));

  // What the window adds to the box goes when it closes, and only that: the
  // faces of an opened volume.
  QTemporaryDir files;
  ASSERT_TRUE(files.isValid());
  TCheckListBox& show = Control<TCheckListBox>("clbShow");
  // Interpolation is off by default; it is checked before the file is opened so that the volume's
  // faces are put into the container.
  view3d_user::CheckItem(show, view3d_user::ItemOf(show, QStringLiteral("Interpolation")), true);
  view3d_user::TVolumeFile volume;
  volume.CountX = 4, volume.CountY = 3, volume.CountZ = 5;
  volume.StepX = volume.StepY = volume.StepZ = 0.5f;
  volume.Start = {1, -1, -1}, volume.End = {-1, 0, 1};
  // The value grows by one with each step along an axis, so the volume is not uniform. With counts
  // of 4, 3 and 5 it stays far below the limit of a byte.
  volume.Voxel = [](int i, int j, int k) { return static_cast<uint8_t>(10 + i + j + k); };
  ASSERT_TRUE(view3d_user::OpenVolume(View(), files.filePath(QStringLiteral("shown.mp3dmodel")), volume));
  // Shows that opening really added children. Otherwise finding the original count after the close
  // would prove nothing.
  ASSERT_GT(SceneObject<TGLDummyCube>("DummyCube1").Count(), static_cast<int>(below.size()));
  // Closes without freeing: the form and its fixed scene stay, and only the added objects have to
  // go. The count is checked once the messages have run, and the names then show that the
  // survivors are the fixed objects in their old order.
  context.View3DWindowSlot()->Close();
  Application->ProcessMessages();
  ASSERT_EQ(SceneObject<TGLDummyCube>("DummyCube1").Count(), static_cast<int>(below.size()));
  for (int i = 0; i < SceneObject<TGLDummyCube>("DummyCube1").Count(); ++i)
    EXPECT_EQ(SceneObject<TGLDummyCube>("DummyCube1").Children(i)->Name(), below[static_cast<size_t>(i)].first);
}

TEST_F(Gl3DFormMade, SetsEachFixedObjectAsTheFormDoes) {
  // Viewer: grey, its depth test switched on by the set-up.
  EXPECT_EQ(Control<TGLStageViewer>("GLStageViewer1").Buffer()->BackgroundColor(), clGray);
  EXPECT_TRUE(Control<TGLStageViewer>("GLStageViewer1").Buffer()->DepthTest());
  // Camera and light.
  EXPECT_EQ(SceneObject<TGLCamera>("GLCamera1").CameraStyle(), csPerspective);
  // Whole numbers are compared exactly throughout this test, as a float holds them without
  // rounding; fractions such as 0.03 and 0.1 go through the tolerant float comparison.
  EXPECT_EQ(SceneObject<TGLCamera>("GLCamera1").DepthOfView(), 10000);
  EXPECT_EQ(SceneObject<TGLCamera>("GLCamera1").FocalLength(), 50);
  EXPECT_EQ(SceneObject<TGLCamera>("GLCamera1").SceneScale(), 2);
  // The camera aims at the container itself, which is also what a rotating drag turns it around.
  EXPECT_EQ(SceneObject<TGLCamera>("GLCamera1").TargetObject(), &SceneObject<TGLDummyCube>("DummyCube1"));
  ExpectVector(*SceneObject<TGLCamera>("GLCamera1").Position(), 1, -1, 4, "camera");
  // In OpenGL a cut-off of 180 is the special value for a light that shines in all directions, so
  // this one has no cone.
  EXPECT_EQ(SceneObject<TGLLightSource>("GLLightSource1").SpotCutOff(), 180);
  EXPECT_EQ(SceneObject<TGLLightSource>("GLLightSource1").ConstAttenuation(), 1);
  ExpectVector(*SceneObject<TGLLightSource>("GLLightSource1").Position(), 0, 5, 5, "light");
  // Containers.
  EXPECT_EQ(SceneObject<TGLDummyCube>("DummyCubeInterpolArea").CubeSize(), 1);
  EXPECT_TRUE(SceneObject<TGLDummyCube>("DummyCubeInterpolArea").ShowAxes());
  EXPECT_FALSE(SceneObject<TGLDummyCube>("DummyCubeInterpolArea").Pickable());
  // Blended surfaces have to be drawn after what lies behind them. The container holds the
  // translucent plane and a marker with transparency blending, so drawing nearest first would give
  // wrong mixes.
  EXPECT_EQ(SceneObject<TGLDummyCube>("DummyCube1").ObjectsSorting(), osRenderFarthestFirst);
  EXPECT_EQ(SceneObject<TGLDummyCube>("DummyCube1").CubeSize(), 1);
  // Applies to all the children: heights along Y are halved inside this container. The marker
  // sphere's own scale further down makes up for it.
  ExpectVector(*SceneObject<TGLDummyCube>("DummyCube1").Scale(), 1, 0.5f, 1, "container scale");
  ExpectColour(*SceneObject<TGLDummyCube>("DummyCube1").EdgeColor(), 1, 1, 0, 1, "container edges");
  EXPECT_FALSE(SceneObject<TGLDirectOpenGL>("GLDirectOpenGL1").UseBuildList());
  EXPECT_FALSE(SceneObject<TGLDirectOpenGL>("GLDirectOpenGL1").Blend());

  // Axis texts: font, extrusion, range, unlit, and both faces' colours.
  struct TLetter {
    // One row for each axis, pairing a text with its arrow because they share ambient and diffuse
    // colours. The field shine is the grey level of the text's emission and specular colours;
    // arrowShine is that of the arrow's emission alone.
    TGLSpaceText* text;
    TGLArrowLine* arrow;
    std::array<float, 3> ambient, diffuse;
    float shine, arrowShine;
    bool arrowBackShines;
  };
  const auto text = [this](const char* name) { return &SceneObject<TGLSpaceText>(name); };
  const auto arrow = [this](const char* name) { return &SceneObject<TGLArrowLine>(name); };
  const TLetter letters[] = {
      {text("TxtX"), arrow("XArrow"), {1, 0, 0}, {1, 0.25f, 0}, 0.1f, 0.1f, true},
      {text("TxtY"), arrow("YArrow"), {0, 0.5f, 0}, {0.196f, 0.8f, 0.196f}, 0.2f, 0.1f, true},
      {text("TxtZ"), arrow("ZArrow"), {0, 0, 1}, {0.196f, 0.196f, 0.8f}, 0.1f, 0.1f, false},
  };
  for (const TLetter& l : letters) {
    // Adds the object's name to failures inside the loop, since labels such as "ambient" are the
    // same for all three letters.
    SCOPED_TRACE(l.text->Name().toStdString());
    EXPECT_EQ(l.text->Font()->Name(), QStringLiteral("Arial"));
    EXPECT_EQ(l.text->Font()->Height(), -11);
    EXPECT_FLOAT_EQ(l.text->Extrusion(), 0.05f);
    EXPECT_EQ(l.text->CharacterRange(), stcrWide);
    EXPECT_FALSE(l.text->Pickable());
    EXPECT_FALSE(l.arrow->Pickable());
    // Two materials with two faces each, so the shared colours are checked four times for every
    // letter.
    for (TGLMaterial* m : {l.text->Material(), l.arrow->Material()}) {
      EXPECT_TRUE(m->MaterialOptions().Contains(moNoLighting));
      for (TGLFaceProperties* face : {&m->FrontProperties(), &m->BackProperties()}) {
        ExpectColour(face->Ambient(), l.ambient[0], l.ambient[1], l.ambient[2], 1, "ambient");
        ExpectColour(face->Diffuse(), l.diffuse[0], l.diffuse[1], l.diffuse[2], 1, "diffuse");
      }
    }
    const float s = l.shine;
    for (TGLFaceProperties* face : {&l.text->Material()->FrontProperties(), &l.text->Material()->BackProperties()}) {
      ExpectColour(face->Emission(), s, s, s, 1, "text emission");
      ExpectColour(face->Specular(), s, s, s, 1, "text specular");
    }
    const float a = l.arrowShine;
    ExpectColour(l.arrow->Material()->FrontProperties().Emission(), a, a, a, 1, "arrow emission");
    // Skipped for ZArrow, whose back face is checked separately after the loop.
    if (l.arrowBackShines) ExpectColour(l.arrow->Material()->BackProperties().Emission(), a, a, a, 1, "arrow back");
  }
  // ZArrow's back face keeps the default emission, unlike its front.
  EXPECT_NE(SceneObject<TGLArrowLine>("ZArrow").Material()->BackProperties().Emission().Color().X, 0.1f);
  // The arrows' names do not follow the scene's axes: ZArrow points along the scene's -X, YArrow
  // along -Y and XArrow along +Z. Code that places objects by axis name has to keep to this
  // mapping.
  ExpectVector(*SceneObject<TGLArrowLine>("ZArrow").Direction(), -1, 0, 0, "ZArrow direction");
  ExpectVector(*SceneObject<TGLArrowLine>("YArrow").Direction(), 0, -1, 0, "YArrow direction");
  ExpectVector(*SceneObject<TGLArrowLine>("YArrow").Up(), 0, 0, 1, "YArrow up");
  ExpectVector(*SceneObject<TGLArrowLine>("XArrow").Direction(), 0, 0, 1, "XArrow direction");
  ExpectVector(*SceneObject<TGLArrowLine>("XArrow").Up(), -1, 0, 0, "XArrow up");

  // The marker template and the base plane.
  EXPECT_FLOAT_EQ(SceneObject<TGLSphere>("GLSphere1").Radius(), 0.03f);
  EXPECT_EQ(SceneObject<TGLSphere>("GLSphere1").Material()->BlendingMode(), bmTransparency);
  // Ambient, diffuse and emission are all plain red, on the front face only; the back face is not
  // part of the expectation.
  for (TGLColor* c : {&SceneObject<TGLSphere>("GLSphere1").Material()->FrontProperties().Ambient(),
                      &SceneObject<TGLSphere>("GLSphere1").Material()->FrontProperties().Diffuse(),
                      &SceneObject<TGLSphere>("GLSphere1").Material()->FrontProperties().Emission()})
    ExpectColour(*c, 1, 0, 0, 1, "marker");
  // Doubling Y cancels the container's halving, 2 * 0.5 = 1, so the marker looks round on the
  // screen. Changing one of the two scales alone would flatten or stretch it.
  ExpectVector(*SceneObject<TGLSphere>("GLSphere1").Scale(), 1, 2, 1, "marker scale");
  // The direction is the plane's normal, so with +Y it lies level, spanning the scene's X and Z.
  ExpectVector(*SceneObject<TGLPlane>("GLPlane1").Direction(), 0, 1, 0, "plane direction");
  ExpectVector(*SceneObject<TGLPlane>("GLPlane1").Up(), 0, 0, 1, "plane up");
  EXPECT_EQ(SceneObject<TGLPlane>("GLPlane1").Width(), 6);
  EXPECT_EQ(SceneObject<TGLPlane>("GLPlane1").Height(), 6);
  // This position is inside the container, whose Y scale turns 0.5 into 0.25 in the surrounding
  // space.
  ExpectVector(*SceneObject<TGLPlane>("GLPlane1").Position(), 0, 0.5f, 0, "plane position");
  // The alpha of 0.4 takes effect through the transparency blending checked next; together they
  // let what is behind the plane show through.
  ExpectColour(SceneObject<TGLPlane>("GLPlane1").Material()->FrontProperties().Diffuse(), 0.5f, 0.5f, 1, 0.4f, "plane");
  EXPECT_EQ(SceneObject<TGLPlane>("GLPlane1").Material()->BlendingMode(), bmTransparency);
  EXPECT_TRUE(SceneObject<TGLPlane>("GLPlane1").Material()->MaterialOptions().Contains(moNoLighting));
  EXPECT_TRUE(SceneObject<TGLPlane>("GLPlane1").Material()->Texture().Enabled());
  EXPECT_FALSE(SceneObject<TGLPlane>("GLPlane1").Pickable());

  // The six grids.
  struct TGridCase {
    // The direction is compared only where facesDown is true, which is so for the two XZ grids;
    // for the others it is left unchecked.
    TGLXYZGrid* grid;
    std::array<float, 3> colour;
    TXYZGridParts parts;
    bool visible, facesDown;
  };
  // The colour goes by plane and not by Start or End: blue for YZ, green for XZ and red for XY.
  // Four grids start visible, both XY ones and the Start grids of YZ and XZ.
  const TGridCase grids[] = {
      {&SceneObject<TGLXYZGrid>("YZGridEnd"), {0, 0, 1}, TXYZGridParts{gpY, gpZ}, false, false},
      {&SceneObject<TGLXYZGrid>("XZGridEnd"), {0, 1, 0}, TXYZGridParts{gpX, gpZ}, false, true},
      {&SceneObject<TGLXYZGrid>("XYGridEnd"), {1, 0, 0}, TXYZGridParts{gpX, gpY}, true, false},
      {&SceneObject<TGLXYZGrid>("YZGridStart"), {0, 0, 1}, TXYZGridParts{gpY, gpZ}, true, false},
      {&SceneObject<TGLXYZGrid>("XZGridStart"), {0, 1, 0}, TXYZGridParts{gpX, gpZ}, true, true},
      {&SceneObject<TGLXYZGrid>("XYGridStart"), {1, 0, 0}, TXYZGridParts{gpX, gpY}, true, false},
  };
  for (const TGridCase& g : grids) {
    SCOPED_TRACE(g.grid->Name().toStdString());
    ExpectColour(*g.grid->LineColor(), g.colour[0], g.colour[1], g.colour[2], 0.2f, "grid lines");
    EXPECT_EQ(g.grid->Parts(), g.parts);
    EXPECT_EQ(g.grid->Visible(), g.visible);
    EXPECT_FALSE(g.grid->Pickable());
    if (g.facesDown) ExpectVector(*g.grid->Direction(), 0, 0, -1, "XZ direction");
    for (TGLSamplingScale* s : {g.grid->XSamplingScale(), g.grid->YSamplingScale(), g.grid->ZSamplingScale()}) {
      // From -1 to 1 in steps of 0.1 gives twenty intervals on each axis. With the origin at -1
      // the steps are counted from the edge of the range.
      EXPECT_EQ(s->Min(), -1);
      EXPECT_EQ(s->Max(), 1);
      EXPECT_EQ(s->Origin(), -1);
      EXPECT_FLOAT_EQ(s->Step(), 0.1f);
    }
  }

  // The axes' three line objects.
  const std::array<std::pair<TGLLines*, std::array<float, 3>>, 3> lines{
      {{&SceneObject<TGLLines>("XGLLines1"), {1, 0, 0}},
       {&SceneObject<TGLLines>("YGLLines1"), {0, 0.5f, 0}},
       {&SceneObject<TGLLines>("ZGLLines1"), {0, 0, 1}}}};
  for (const auto& [l, colour] : lines) {
    SCOPED_TRACE(l->Name().toStdString());
    // Fatal, as both nodes are indexed right after it.
    ASSERT_EQ(l->Nodes()->Count(), 2);
    // All three axis lines hold the same two nodes, (1, 0, 0) and (2, 0, 0), in the fixed scene.
    // At this point only their names and colours tell them apart, so the nodes say nothing yet
    // about an axis's direction.
    ExpectVector(*l->Nodes()->Items(0), 1, 0, 0, "first node");
    ExpectVector(*l->Nodes()->Items(1), 2, 0, 0, "second node");
    EXPECT_EQ(l->SplineMode(), lsmLines);
    EXPECT_EQ(l->NodesAspect(), lnaInvisible);
    EXPECT_FALSE(l->Pickable());
    ExpectColour(*l->LineColor(), colour[0], colour[1], colour[2], 1, "line colour");
  }
}

}  // namespace
}  // namespace gl3d_form_test
