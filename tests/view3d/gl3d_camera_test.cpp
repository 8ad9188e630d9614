// The 3D window's camera with the real viewer (offscreen, Mesa) and the real
// main window's key hook: picking a marker lights it and names it, a drag
// turns or moves the camera, C with a key steps it (typed into the 3D window;
// typed into a field of the project window the keys are the field's), the
// view buttons fly it to their places, the zoom and the pages.

#include "engine3d/color.h"
#include "engine3d/material.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/buttons.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/keys.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/timers.h"
#include "platform/ui/track_bar.h"
#include "scene3d/basic_shapes.h"
#include "scene3d/camera.h"
#include "scene3d/objects.h"
#include "scene3d/space_text.h"
#include "scene3d/stage_buffer.h"
#include "scene3d/stage_viewer.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"
#include "tests/view3d/shown_profiles_env.h"
#include "tests/view3d/view3d_user.h"
#include "view3d/pick_highlight.h"
#include "view3d/range_selector.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

namespace gl3d_camera_test {
namespace {

using record_fixtures::TObjectFields;
using shown_profiles::Along;
using shown_profiles::Deep;
using shown_profiles::TShownProject;

struct TVec {
  double x, y, z;
};
TVec Of(const TGLCoordinates3& c) { return {c.X(), c.Y(), c.Z()}; }
TVec Of(const TVector4f& v) { return {v.X, v.Y, v.Z}; }
TVec Minus(TVec a, TVec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Length(TVec a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
void ExpectNear(TVec actual, TVec expected, const char* what, double tolerance = 1e-4) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}
void ExpectColour(const TVector4f& c, float r, float g, float b, float a, const char* what) {
  EXPECT_FLOAT_EQ(c.X, r) << what;
  EXPECT_FLOAT_EQ(c.Y, g) << what;
  EXPECT_FLOAT_EQ(c.Z, b) << what;
  EXPECT_FLOAT_EQ(c.W, a) << what;
}

class CameraTest : public TView3dUserTest {
protected:
  void TearDown() override {
    // A flight's steps end with the window's close.
    if (I3DViewWindow* view = context.View3DWindowSlot()) view->Close();
    Application->ProcessMessages();
    TView3dUserTest::TearDown();
  }

  // The window shown for a 10 m profile along (0, 2) .. (10, 2), 2 m deep,
  // with two object markers.
  TForm& ShowWithMarkers() {
    owner = StartWithProjectWindow();
    EXPECT_NE(owner, nullptr);
    shown = std::make_unique<TShownProject>(owner->Project());
    shown_profiles::TProfileSpec spec = Deep(Along(0, 2, 90), 100, 2.0, 0);
    spec.objects = {TObjectFields{250, 30, QStringLiteral("pipe"), 0x0000FF, 7, 0},
                    TObjectFields{750, 60, QStringLiteral("void"), 0x00FF00, 3, 0}};
    shown->Add(spec);
    BindAndShow(*owner, Box());
    EXPECT_EQ(view3d_user::BoxChildren<TGLPlane>(View(), 2).size(), 2u) << "one profile: its plane and back face";
    return View();
  }

  TGLStageViewer& Viewer() const { return Control<TGLStageViewer>("GLStageViewer1"); }
  TGLCamera& Camera() const { return SceneObject<TGLCamera>("GLCamera1"); }
  TGLDummyCube& Box3D() const { return SceneObject<TGLDummyCube>("DummyCube1"); }
  TGLDummyCube& BoxMarker() const { return SceneObject<TGLDummyCube>("DummyCubeInterpolArea"); }
  TToolButton& Button(const char* name) const { return Control<TToolButton>(name); }
  // The camera circles the whole scene (not the box marker).
  bool Circling() const { return Camera().TargetObject() == &Box3D(); }

  // The profile's marker that names the object name (its hint).
  TGLSphere& Marker(const QString& name) const {
    for (TGLSphere* marker : view3d_user::ChildrenOf<TGLSphere>(Box3D(), [](intptr_t tag) { return tag >= 100; }))
      if (marker->Hint() == name) return *marker;
    throw std::logic_error("no marker " + name.toStdString());
  }

  // A frame drawn since now: the viewer's context exists and the camera's
  // projection is the one the user sees.
  void Drawn() const {
    TGLStageViewer& viewer = Viewer();
    const int before = viewer.RenderDC() ? viewer.RenderDC()->Presented() : 0;
    viewer.Invalidate();
    ASSERT_TRUE(ProcessMessagesUntil([&] { return viewer.RenderDC() && viewer.RenderDC()->Presented() > before; }));
  }

  // The viewer's point (from its top left) where a scene object's centre is
  // drawn.
  TPoint OnScreen(TGLBaseSceneObject& object) const {
    const TVector4f world = object.AbsolutePosition();
    const TVector3f screen = Viewer().Buffer()->WorldToScreen(TVector3f{{{world.X, world.Y, world.Z}}});
    return TPoint{static_cast<int32_t>(std::lround(screen.X)),
                  Viewer().Height() - static_cast<int32_t>(std::lround(screen.Y))};
  }

  void Click(TPoint at, bool ctrl = false) const {
    SendMouse(Viewer(), maPress, mbLeft, false, ctrl, at.X, at.Y);
    SendMouse(Viewer(), maRelease, mbLeft, false, ctrl, at.X, at.Y);
  }

  void Drag(bool ctrl, int dx, int dy) const {
    TGLStageViewer& viewer = Viewer();
    SendMouse(viewer, maPress, mbLeft, false, ctrl, 300, 300);
    SendMouse(viewer, maMove, mbLeft, true, ctrl, 300 + dx, 300 + dy);
    SendMouse(viewer, maRelease, mbLeft, false, ctrl, 300 + dx, 300 + dy);
  }

  // A key through the main window's key hook, as the user presses it.
  static void Key(WORD key, bool up = false, TShiftState shift = {}) {
    TKeyHookMessage message;
    message.KeyUp = up;
    message.Key = key;
    message.Shift = shift;
    Application->HookKey(message, false);
  }
  // Shift+C (with C held): the camera's mode switches.
  static void ShiftC() {
    Key('C');
    Key('C', false, TShiftState{ssShift});
    Key('C', true);
  }

  // The axes' labels (tagged 3 in the box): one of them marked, so that a
  // rebuild of the axes, which a flight's landing makes, shows as its going.
  std::vector<TGLSpaceText*> AxisLabels() const {
    return view3d_user::ChildrenOf<TGLSpaceText>(Box3D(), [](intptr_t tag) { return tag == 3; });
  }
  void MarkAxes() const {
    const std::vector<TGLSpaceText*> labels = AxisLabels();
    ASSERT_FALSE(labels.empty());
    labels.front()->SetText(kOldAxes);
  }
  bool AxesRebuilt() const {
    const std::vector<TGLSpaceText*> labels = AxisLabels();
    return !labels.empty() &&
           std::none_of(labels.begin(), labels.end(), [](TGLSpaceText* l) { return l->Text() == kOldAxes; });
  }
  // A flight is fifty steps, each drawn: with the sanitizers on a busy machine
  // a step can take a tenth of a second and more (the wait ends as soon as the
  // camera lands, which rebuilds the axes).
  void Landed() const {
    ASSERT_TRUE(ProcessMessagesUntil([&] { return AxesRebuilt(); }));
  }
  // The camera moves on by itself (a flight is under way).
  bool MovesOn() const {
    const TVec at = Of(*Camera().Position());
    return ProcessMessagesUntil([&] { return Length(Minus(Of(*Camera().Position()), at)) > 0; });
  }
  // The camera stays where it is for a while (longer than a flight's steps).
  void StaysPut(const char* what, int ms = 300) const {
    const TVec at = Of(*Camera().Position());
    const uint32_t until = GetTickCount() + static_cast<uint32_t>(ms);
    ProcessMessagesUntil([&] { return GetTickCount() > until; });
    ExpectNear(Of(*Camera().Position()), at, what, 0);
  }

  static inline const QString kOldAxes = QStringLiteral("old axes");
  TProjectForm* owner = nullptr;
  std::unique_ptr<TShownProject> shown;
};

// ---- picking ------------------------------------------------------------------------------------

TEST_F(CameraTest, ClickingAMarkerLightsItAndShowsWhereItIsAndItsName) {
  ShowWithMarkers();
  TGLSphere& pipe = Marker(QStringLiteral("pipe"));
  TGLSphere& hole = Marker(QStringLiteral("void"));
  const TVector4f pipeColour = pipe.Material()->FrontProperties().Emission().Color();
  const TVector4f holeColour = hole.Material()->FrontProperties().Emission().Color();
  auto& panel = Control<TPanel>("PanelMarkerCoord");
  const auto caption = [&](const char* label) { return Control<TLabel>(label).Caption(); };
  Drawn();

  // The pipe: 2.5 m along the line at plan (2.5, 2), 30 samples of 2 cm deep.
  Click(OnScreen(pipe));
  ExpectColour(pipe.Material()->FrontProperties().Emission().Color(), 1, 1, 0, 1, "lit");
  ExpectColour(hole.Material()->FrontProperties().Emission().Color(), holeColour.X, holeColour.Y, holeColour.Z,
               holeColour.W, "the other one not");
  EXPECT_TRUE(panel.Visible());
  EXPECT_EQ(caption("LabelNameMarker"), QStringLiteral("pipe"));
  EXPECT_EQ(caption("lbX1marker"), QStringLiteral("2.50"));
  EXPECT_EQ(caption("lbY1marker"), QStringLiteral("2.00"));
  EXPECT_EQ(caption("lbZ1marker"), QStringLiteral("-0.60"));

  // The other marker takes the light; the pipe has its colour back exactly.
  Click(OnScreen(hole));
  ExpectColour(hole.Material()->FrontProperties().Emission().Color(), 1, 1, 0, 1, "the other one lit");
  ExpectColour(pipe.Material()->FrontProperties().Emission().Color(), pipeColour.X, pipeColour.Y, pipeColour.Z,
               pipeColour.W, "the pipe restored");
  EXPECT_EQ(caption("LabelNameMarker"), QStringLiteral("void"));
  EXPECT_EQ(caption("lbX1marker"), QStringLiteral("7.50"));
  EXPECT_EQ(caption("lbZ1marker"), QStringLiteral("-1.20"));

  // A click on the background changes nothing.
  Click(TPoint{2, Viewer().Height() - 3});
  ExpectColour(hole.Material()->FrontProperties().Emission().Color(), 1, 1, 0, 1, "still lit");
  EXPECT_TRUE(panel.Visible());
  EXPECT_EQ(caption("LabelNameMarker"), QStringLiteral("void"));

  // The same marker again: its colour back, the panel gone.
  Click(OnScreen(hole));
  ExpectColour(hole.Material()->FrontProperties().Emission().Color(), holeColour.X, holeColour.Y, holeColour.Z,
               holeColour.W, "the marker restored");
  EXPECT_FALSE(panel.Visible());

  // Ctrl with the click turns or moves; it never picks.
  Click(OnScreen(pipe), true);
  ExpectColour(pipe.Material()->FrontProperties().Emission().Color(), pipeColour.X, pipeColour.Y, pipeColour.Z,
               pipeColour.W, "not picked with Ctrl");
  EXPECT_FALSE(panel.Visible());
}

TEST(PickHighlight, AFreedObjectIsForgottenAndTheNextOneLitAlone) {
  TPickHighlight highlight(nullptr);
  auto* first = new TGLSphere(nullptr);
  TGLSphere second(nullptr);
  first->Material()->FrontProperties().Emission().SetColor(0.1f, 0.2f, 0.3f, 1);
  second.Material()->FrontProperties().Emission().SetColor(0.4f, 0.5f, 0.6f, 1);
  highlight.Highlight(first);
  ASSERT_EQ(highlight.Object(), first);
  first->Free();
  EXPECT_EQ(highlight.Object(), nullptr) << "the freed object is forgotten";
  // The next highlight gives nothing back to the freed object (the
  // sanitizers see any write into it) and lights the new one.
  highlight.Highlight(&second);
  EXPECT_EQ(highlight.Object(), &second);
  ExpectColour(second.Material()->FrontProperties().Emission().Color(), 1, 1, 0, 1, "lit");
  highlight.Restore();
  ExpectColour(second.Material()->FrontProperties().Emission().Color(), 0.4f, 0.5f, 0.6f, 1, "restored");
}

TEST_F(CameraTest, AFreedHighlightIsForgottenAlsoOverAClose) {
  ShowWithMarkers();
  Drawn();
  Click(OnScreen(Marker(QStringLiteral("pipe"))));
  ASSERT_TRUE(Control<TPanel>("PanelMarkerCoord").Visible());

  // The window closes with the marker lit; the scene is emptied.
  I3DViewWindow& view = *context.View3DWindowSlot();
  view.Close();
  Application->ProcessMessages();
  EXPECT_TRUE(view3d_user::ChildrenOf<TGLSphere>(Box3D(), [](intptr_t tag) { return tag >= 100; }).empty());

  // Shown again: the marker panel is gone; a click on a new marker writes
  // only into live objects (the sanitizers see any write into the freed
  // sphere) and lights it.
  BindAndShow(*owner, Box());
  EXPECT_FALSE(Control<TPanel>("PanelMarkerCoord").Visible());
  TGLSphere& again = Marker(QStringLiteral("pipe"));
  Drawn();
  Click(OnScreen(again));
  ExpectColour(again.Material()->FrontProperties().Emission().Color(), 1, 1, 0, 1, "lit");
  EXPECT_TRUE(Control<TPanel>("PanelMarkerCoord").Visible());
  StaysPut("a click starts no flight");
}

// ---- turning and moving -----------------------------------------------------------------------------

TEST_F(CameraTest, ADragTurnsInRotateModeAndCtrlMovesAndMoveModeSwapsThem) {
  ShowWithMarkers();
  TGLCamera& camera = Camera();
  struct TCase {
    const char* name;
    const char* mode;
    bool ctrl;
    bool turns;
  };
  const TCase cases[] = {
      {"Rotate, plain", "ToolButton4", false, true},
      {"Rotate, Ctrl", "ToolButton4", true, false},
      {"Move, plain", "ToolButton5", false, false},
      {"Move, Ctrl", "ToolButton5", true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Button(c.mode).Click();
    // Back to circling the whole scene (Shift+C switches).
    if (!Circling()) ShiftC();
    ASSERT_TRUE(Circling());
    const TVec start = Of(*camera.Position());
    TGLBaseSceneObject* target = camera.TargetObject();
    ASSERT_NE(target, nullptr);
    const TVec targetStart = Of(target->AbsolutePosition());

    Drag(c.ctrl, 10, -4);
    const TVec after = Of(*camera.Position());
    EXPECT_GT(Length(Minus(after, start)), 1e-3) << "the camera went somewhere";
    if (c.turns) {
      // One degree per pixel around the target: pitch my - y = 4, turn
      // mx - x = -10, as the camera's own turn gives it.
      EXPECT_EQ(camera.TargetObject(), target);
      camera.Position()->SetPoint(static_cast<float>(start.x), static_cast<float>(start.y),
                                  static_cast<float>(start.z));
      camera.MoveAroundTarget(4, -10);
      ExpectNear(after, Of(*camera.Position()), "turned around the target");
      camera.Position()->SetPoint(static_cast<float>(after.x), static_cast<float>(after.y),
                                  static_cast<float>(after.z));
      EXPECT_TRUE(Circling());
    } else {
      // Camera and target move together: the view's direction stays.
      EXPECT_EQ(camera.TargetObject(), &BoxMarker()) << "moving circles the box marker";
      const TVec moved = Minus(after, start);
      const TVec targetMoved = Minus(Of(camera.TargetObject()->AbsolutePosition()), targetStart);
      ExpectNear(targetMoved, moved, "the target went along");
    }
    EXPECT_FALSE(BoxMarker().Visible()) << "the box marker hides when the button is up";
  }
}

TEST_F(CameraTest, CWithTheKeysStepsTheCameraThroughTheMainWindowsHook) {
  ShowWithMarkers();
  TGLCamera& camera = Camera();
  Key('C');

  // C with Left turns around the target by -3 degrees, with Up pitches by -3.
  struct TTurn {
    WORD key;
    float pitch, turn;
  };
  for (const TTurn& t : {TTurn{VK_LEFT, 0, -3}, TTurn{VK_UP, -3, 0}, TTurn{VK_RIGHT, 0, 3}, TTurn{VK_DOWN, 3, 0}}) {
    SCOPED_TRACE(t.key);
    const TVec before = Of(*camera.Position());
    Key(t.key);
    const TVec after = Of(*camera.Position());
    camera.Position()->SetPoint(static_cast<float>(before.x), static_cast<float>(before.y),
                                static_cast<float>(before.z));
    camera.MoveAroundTarget(t.pitch, t.turn);
    ExpectNear(after, Of(*camera.Position()), "turned");
  }

  // After turning, Page Up goes one unit along the line to the target, not
  // along the way the camera looked before.
  TGLBaseSceneObject& target = *camera.TargetObject();
  const TVec before = Of(camera.AbsolutePosition());
  const TVec aim = Of(target.AbsolutePosition());
  const double distance = Length(Minus(aim, before));
  ASSERT_GT(distance, 1.5);
  Key(VK_PRIOR);
  const TVec closer = Of(camera.AbsolutePosition());
  const TVec toTarget = Minus(aim, before);
  ExpectNear(Minus(closer, before), {toTarget.x / distance, toTarget.y / distance, toTarget.z / distance},
             "one unit towards the target");
  Key(VK_NEXT);
  ExpectNear(Of(camera.AbsolutePosition()), before, "and back");

  // Other keys do nothing.
  Key('Q');
  ExpectNear(Of(camera.AbsolutePosition()), before, "an unlisted key");
  Key('C', true);
  Key(VK_PRIOR);
  ExpectNear(Of(camera.AbsolutePosition()), before, "without C the arrows are not the camera's");
}

// Keys as the window system delivers them to the focused control of the
// window that has the keyboard: the 3D window's keys are the ones typed into
// it. C, X, Y, Z, Ctrl+A and the arrows typed into a field of the project
// window, while the 3D window shows beside it, edit the field and leave the
// camera where it is.
TEST_F(CameraTest, TheKeysTypedIntoTheProjectWindowAreItsFieldsAndThoseTypedIntoThe3DWindowStepTheCamera) {
  TForm& view = ShowWithMarkers();
  TGLCamera& camera = Camera();
  auto* field = new TEdit(owner);
  field->SetParent(owner);
  field->SetBounds(10, 10, 200, 24);
  ASSERT_TRUE(ActivateWindow(*owner));
  field->SetFocus();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return field->Focused(); }));
  ASSERT_TRUE(view.Visible());
  const TVec before = Of(*camera.Position());

  TypeKeys(*field, QStringLiteral("Cross-section_cxyz"));
  EXPECT_EQ(field->Text(), QStringLiteral("Cross-section_cxyz"));
  // C held with the arrows and Page Up: the caret moves, the camera stays.
  SendKeyDown(*field, 'C', {}, QStringLiteral("c"));
  for (const WORD key : {VK_LEFT, VK_UP, VK_PRIOR}) {
    SendKeyDown(*field, key);
    SendKeyUp(*field, key);
  }
  SendKeyUp(*field, 'C', {}, QStringLiteral("c"));
  // X held with Up: the interpolation plane stays; Ctrl+A selects the text.
  SendKeyDown(*field, 'X', {}, QStringLiteral("x"));
  SendKeyDown(*field, VK_UP);
  SendKeyUp(*field, VK_UP);
  SendKeyUp(*field, 'X', {}, QStringLiteral("x"));
  SendKeyDown(*field, 'A', TShiftState{ssCtrl}, QString(QChar(1)));
  SendKeyUp(*field, 'A', TShiftState{ssCtrl}, QString(QChar(1)));
  TypeKeys(*field, QStringLiteral("Zone"));
  EXPECT_EQ(field->Text(), QStringLiteral("Zone"));
  ExpectNear(Of(*camera.Position()), before, "keys typed into the project window");

  // Typed into the 3D window, C with Left turns the camera round its target.
  ASSERT_TRUE(ActivateWindow(view));
  TGLStageViewer& viewer = Viewer();
  SendKeyDown(viewer, 'C', {}, QStringLiteral("c"));
  SendKeyDown(viewer, VK_LEFT);
  SendKeyUp(viewer, VK_LEFT);
  SendKeyUp(viewer, 'C', {}, QStringLiteral("c"));
  const TVec turned = Of(*camera.Position());
  camera.Position()->SetPoint(static_cast<float>(before.x), static_cast<float>(before.y), static_cast<float>(before.z));
  camera.MoveAroundTarget(0, -3);
  ExpectNear(turned, Of(*camera.Position()), "C with Left in the 3D window");
}

TEST_F(CameraTest, ShiftCCirclesTheBoxMarkerSizedByTheDisplayedRange) {
  ShowWithMarkers();
  // The displayed range: the boundaries opened to the whole box, as their
  // captions show it (metres).
  const auto caption = [&](const char* label) { return Control<TLabel>(label).Caption().toDouble(); };
  for (const char* selector : {"TBYZViewPosition", "TBXYViewPosition", "TBXZViewPosition"}) {
    auto& range = Control<TRangeSelector>(selector);
    view3d_user::MoveRange(range, range.Min(), range.Max());
  }
  // Plan X (px, scene x), plan Y (py, scene z) and the depth.
  const double ex = std::fabs(caption("lbX2") - caption("lbX1"));
  const double ez = std::fabs(caption("lbY2") - caption("lbY1"));
  const double ey = std::fabs(caption("lbZ2") - caption("lbZ1"));
  EXPECT_NEAR(ex, 10, 0.01) << "the box's X";
  ASSERT_GT(ex - ez, 1) << "extents told apart";
  ASSERT_GT(ey, 0);
  // The box is deep enough to be drawn as it is (no depth exaggeration).
  ASSERT_GT(Box3D().Scale()->Y(), 0.2f);

  ShiftC();
  EXPECT_FALSE(Circling());
  EXPECT_EQ(Camera().TargetObject(), &BoxMarker());
  EXPECT_TRUE(BoxMarker().VisibleAtRunTime());
  EXPECT_TRUE(BoxMarker().ShowAxes());
  EXPECT_FALSE(Box3D().VisibleAtRunTime());
  // The largest extent is a quarter of the cube; the others in proportion
  // along their scene axes.
  const double largest = std::max({ex, ey, ez});
  EXPECT_NEAR(BoxMarker().CubeSize(), largest / 4, 1e-3);
  EXPECT_NEAR(BoxMarker().Scale()->X(), ex / largest, 1e-3);
  EXPECT_NEAR(BoxMarker().Scale()->Y(), ey / largest, 1e-3);
  EXPECT_NEAR(BoxMarker().Scale()->Z(), ez / largest, 1e-3);
  ExpectNear(Of(*BoxMarker().Position()), Of(*Box3D().Position()), "at the scene");

  // Shift+C again: back to circling the whole scene.
  ShiftC();
  EXPECT_TRUE(Circling());
  EXPECT_TRUE(Box3D().VisibleAtRunTime());
}

// ---- the view buttons -----------------------------------------------------------------------------------

TEST_F(CameraTest, EachViewButtonFliesBackToTheWholeSceneAndEndsAtItsPlace) {
  ShowWithMarkers();
  const TVec t = Of(*Box3D().Position());
  const double c = Box3D().CubeSize(), s = Box3D().Scale()->X();
  struct TCase {
    const char* button;
    TVec place;
    // From below or above the camera then turns about the target, which
    // moves it off the vertical at the same distance.
    bool turnsAfter;
  };
  const TCase cases[] = {
      {"XStartToolButton", {t.x + 1.5 * c, t.y, t.z}, false},
      {"XEndToolButton", {t.x - 1.5 * c, t.y, t.z}, false},
      {"YStartToolButton", {t.x, t.y - 1.5 * c, t.z}, true},
      {"YEndToolButton", {t.x, t.y + 1.5 * c, t.z}, true},
      {"ZStartToolButton", {t.x, t.y, t.z - 1.5 * c}, false},
      {"ZEndToolButton", {t.x, t.y, t.z + 1.5 * c}, false},
      {"XYZViewToolButton", {t.x + c, t.y + c, t.z - s * c}, false},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.button);
    // Circling the box marker before.
    if (Circling()) ShiftC();
    ASSERT_FALSE(Circling());
    MarkAxes();
    Button(k.button).Click();
    EXPECT_TRUE(Circling());
    EXPECT_FALSE(AxesRebuilt()) << "not before the landing";
    EXPECT_TRUE(MovesOn()) << "a flight";
    Landed();
    const TVec at = Of(*Camera().Position());
    if (k.turnsAfter) {
      const TVec off = Minus(at, t);
      EXPECT_NEAR(Length(off), 1.5 * c, 1e-3) << "the distance stays";
      EXPECT_GT(off.y * (k.place.y - t.y), 0.99 * 1.5 * c * 1.5 * c) << "still from below or above";
    } else {
      ExpectNear(at, k.place, "landed");
    }
    StaysPut("the flight is over");
  }
}

TEST_F(CameraTest, TheFlightTakesFiftyStepsAndANewOneReplacesIt) {
  ShowWithMarkers();
  const TVec t = Of(*Box3D().Position());
  const double c = Box3D().CubeSize();
  const TVec from = Of(*Camera().Position());

  // Halfway the camera is on the straight line between its start and the
  // button's place, a fiftieth of the way per step.
  Button("XStartToolButton").Click();
  const TVec to{t.x + 1.5 * c, t.y, t.z};
  ASSERT_TRUE(ProcessMessagesUntil([&] {
    const TVec p = Of(*Camera().Position());
    return Length(Minus(p, from)) > 0.2 * Length(Minus(to, from));
  }));
  const TVec mid = Of(*Camera().Position());
  const double share = Length(Minus(mid, from)) / Length(Minus(to, from));
  const TVec line{from.x + share * (to.x - from.x), from.y + share * (to.y - from.y), from.z + share * (to.z - from.z)};
  ExpectNear(mid, line, "on the straight line", 1e-3);
  EXPECT_NEAR(share * 50, std::round(share * 50), 1e-2) << "whole steps of a fiftieth";
  EXPECT_LT(share, 0.99) << "still under way";

  // Another button during the flight: one flight, to the new place, and it
  // stays there (the first one's landing never comes).
  MarkAxes();
  Button("ZEndToolButton").Click();
  Landed();
  const TVec z{t.x, t.y, t.z + 1.5 * c};
  ExpectNear(Of(*Camera().Position()), z, "the second button's place");
  StaysPut("still there", 700);

  // A camera key ends a flight where it is.
  Button("XEndToolButton").Click();
  ASSERT_TRUE(MovesOn());
  Key('C');
  Key(VK_LEFT);
  Key('C', true);
  StaysPut("the flight ended");
}

TEST_F(CameraTest, ClosingDuringAFlightStopsIt) {
  ShowWithMarkers();
  Button("YEndToolButton").Click();
  ASSERT_TRUE(MovesOn());
  context.View3DWindowSlot()->Close();
  Application->ProcessMessages();
  EXPECT_FALSE(View().Visible());
  StaysPut("nothing moves the camera after the close");
}

TEST_F(CameraTest, TheIsometricViewResetsTheZoomAndTheTrackBarSetsTheScale) {
  ShowWithMarkers();
  auto& zoom = Control<TTrackBar>("TrackBarScale");
  EXPECT_EQ(zoom.Position(), 200) << "the start applies the isometric view";
  view3d_user::MoveTrackBar(zoom, 350);
  EXPECT_FLOAT_EQ(Camera().SceneScale(), 3.5f);
  view3d_user::MoveTrackBar(zoom, 1);
  EXPECT_FLOAT_EQ(Camera().SceneScale(), 0.01f);
  MarkAxes();
  Button("XYZViewToolButton").Click();
  Landed();
  EXPECT_EQ(zoom.Position(), 200);
  EXPECT_FLOAT_EQ(Camera().SceneScale(), 2);
}

// ---- the pages --------------------------------------------------------------------------------------

TEST_F(CameraTest, ThePalettePageShowsTheBackgroundColourAndEveryPageGivesTheViewerTheKeys) {
  ShowWithMarkers();
  auto& pages = Control<TPageControl>("PageControl1");
  ProgramMainWindow()->SetBackgroundColor3d(0x00336699);
  pages.SetActivePage(&Control<TTabSheet>("PalTabSheet"));
  Application->ProcessMessages();
  EXPECT_EQ(Control<TPanel>("ColorPanel").Color(), static_cast<TColor>(0x00336699));
  EXPECT_TRUE(Viewer().Focused());
  pages.SetActivePage(&Control<TTabSheet>("VizualizationTabSheet"));
  Control<TPanel>("Panel8").SetFocus();
  pages.SetActivePage(&Control<TTabSheet>("InterpolationsTabSheet"));
  Application->ProcessMessages();
  EXPECT_TRUE(Viewer().Focused());
}

}  // namespace
}  // namespace gl3d_camera_test
