// The 3D window's camera with the real viewer (offscreen, Mesa) and the real
// main window's key hook: picking a marker lights it and names it, a drag
// turns or moves the camera, C with a key steps it, the view buttons fly it to
// their places, the zoom and the pages.

#include "engine3d/color.h"
#include "engine3d/material.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/buttons.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/keys.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/timers.h"
#include "platform/ui/track_bar.h"
#include "scene3d/basic_shapes.h"
#include "scene3d/camera.h"
#include "scene3d/objects.h"
#include "scene3d/stage_buffer.h"
#include "scene3d/stage_viewer.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"
#include "tests/view3d/shown_profiles_env.h"
#include "tests/view3d/view3d_window_env.h"
#include "view3d/axis_obj.h"
#include "view3d/pick_highlight.h"
#include "view3d/profile_3d.h"

#include <cmath>
#include <memory>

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

class CameraTest : public TView3dWindowTest {
protected:
  void TearDown() override {
    if (gl3DForm) gl3DForm->StopCameraFlight();
    TView3dWindowTest::TearDown();
  }

  // The window shown for a 10 m profile along (0, 2) .. (10, 2), 2 m deep,
  // with two object markers.
  Tgl3DForm& ShowWithMarkers() {
    owner = StartWithProjectWindow();
    EXPECT_NE(owner, nullptr);
    shown = std::make_unique<TShownProject>(owner->Project());
    shown_profiles::TProfileSpec spec = Deep(Along(0, 2, 90), 100, 2.0, 0);
    spec.objects = {TObjectFields{250, 30, QStringLiteral("pipe"), 0x0000FF, 7, 0},
                    TObjectFields{750, 60, QStringLiteral("void"), 0x00FF00, 3, 0}};
    shown->Add(spec);
    BindAndShow(*owner, Box());
    Tgl3DForm& view = *gl3DForm;
    EXPECT_EQ(view.arProfile.size(), 1u);
    return view;
  }

  // A frame drawn since now: the viewer's context exists and the camera's
  // projection is the one the user sees.
  static void Drawn(Tgl3DForm& view) {
    TGLStageViewer& viewer = *view.GLStageViewer1;
    const int before = viewer.RenderDC() ? viewer.RenderDC()->Presented() : 0;
    viewer.Invalidate();
    ASSERT_TRUE(ProcessMessagesUntil([&] { return viewer.RenderDC() && viewer.RenderDC()->Presented() > before; }));
  }

  // The viewer's point (from its top left) where a scene object's centre is
  // drawn.
  static TPoint OnScreen(Tgl3DForm& view, TGLBaseSceneObject& object) {
    const TVector4f world = object.AbsolutePosition();
    const TVector3f screen = view.GLStageViewer1->Buffer()->WorldToScreen(TVector3f{{{world.X, world.Y, world.Z}}});
    return TPoint{static_cast<int32_t>(std::lround(screen.X)),
                  view.GLStageViewer1->Height() - static_cast<int32_t>(std::lround(screen.Y))};
  }

  static void Click(Tgl3DForm& view, TPoint at) {
    SendMouse(*view.GLStageViewer1, maPress, mbLeft, false, false, at.X, at.Y);
    SendMouse(*view.GLStageViewer1, maRelease, mbLeft, false, false, at.X, at.Y);
  }

  static void Drag(Tgl3DForm& view, bool ctrl, int dx, int dy) {
    TGLStageViewer& viewer = *view.GLStageViewer1;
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

  // A flight is fifty steps, each drawn: with the sanitizers on a busy machine
  // a step can take a tenth of a second and more, so the wait is generous (it
  // ends as soon as the camera lands).
  static void Landed(Tgl3DForm& view) {
    ASSERT_TRUE(ProcessMessagesUntil([&] { return !view.CameraFlying(); }, std::chrono::seconds(60)));
  }

  TProjectForm* owner = nullptr;
  std::unique_ptr<TShownProject> shown;
};

// ---- picking ------------------------------------------------------------------------------------

TEST_F(CameraTest, ClickingAMarkerLightsItAndShowsWhereItIsAndItsName) {
  Tgl3DForm& view = ShowWithMarkers();
  T3DProfile& profile = *view.arProfile[0];
  ASSERT_EQ(profile.GLMarker.size(), 2u);
  TGLSphere& pipe = *profile.GLMarker[0];
  TGLSphere& hole = *profile.GLMarker[1];
  const TVector4f pipeColour = pipe.Material()->FrontProperties().Emission().Color();
  const TVector4f holeColour = hole.Material()->FrontProperties().Emission().Color();
  Drawn(view);

  // The pipe: 2.5 m along the line at plan (2.5, 2), 30 samples of 2 cm deep.
  Click(view, OnScreen(view, pipe));
  ASSERT_EQ(view.PickHighlight->Object(), &pipe);
  ExpectColour(pipe.Material()->FrontProperties().Emission().Color(), 1, 1, 0, 1, "lit");
  EXPECT_TRUE(view.PanelMarkerCoord->Visible());
  EXPECT_EQ(view.LabelNameMarker->Caption(), QStringLiteral("pipe"));
  EXPECT_EQ(view.lbX1marker->Caption(), QStringLiteral("2.50"));
  EXPECT_EQ(view.lbY1marker->Caption(), QStringLiteral("2.00"));
  EXPECT_EQ(view.lbZ1marker->Caption(), QStringLiteral("-0.60"));

  // The other marker takes the light; the pipe has its colour back exactly.
  Click(view, OnScreen(view, hole));
  ASSERT_EQ(view.PickHighlight->Object(), &hole);
  ExpectColour(pipe.Material()->FrontProperties().Emission().Color(), pipeColour.X, pipeColour.Y, pipeColour.Z,
               pipeColour.W, "the pipe restored");
  EXPECT_EQ(view.LabelNameMarker->Caption(), QStringLiteral("void"));
  EXPECT_EQ(view.lbX1marker->Caption(), QStringLiteral("7.50"));
  EXPECT_EQ(view.lbZ1marker->Caption(), QStringLiteral("-1.20"));

  // A click on the background changes nothing.
  Click(view, TPoint{2, view.GLStageViewer1->Height() - 3});
  EXPECT_EQ(view.PickHighlight->Object(), &hole);
  EXPECT_TRUE(view.PanelMarkerCoord->Visible());

  // The same marker again: its colour back, the panel gone.
  Click(view, OnScreen(view, hole));
  EXPECT_EQ(view.PickHighlight->Object(), nullptr);
  ExpectColour(hole.Material()->FrontProperties().Emission().Color(), holeColour.X, holeColour.Y, holeColour.Z,
               holeColour.W, "the marker restored");
  EXPECT_FALSE(view.PanelMarkerCoord->Visible());

  // Ctrl with the click turns or moves; it never picks.
  const TPoint pipeAt = OnScreen(view, pipe);
  SendMouse(*view.GLStageViewer1, maPress, mbLeft, false, true, pipeAt.X, pipeAt.Y);
  SendMouse(*view.GLStageViewer1, maRelease, mbLeft, false, true, pipeAt.X, pipeAt.Y);
  EXPECT_EQ(view.PickHighlight->Object(), nullptr);
}

TEST_F(CameraTest, AFreedHighlightIsForgottenAlsoOverAClose) {
  Tgl3DForm& view = ShowWithMarkers();
  TGLSphere* pipe = view.arProfile[0]->GLMarker[0];
  Drawn(view);
  Click(view, OnScreen(view, *pipe));
  ASSERT_EQ(view.PickHighlight->Object(), pipe);

  // The window closes with the marker lit; the scene is emptied.
  view.Close();
  Application->ProcessMessages();
  EXPECT_EQ(view.PickHighlight->Object(), nullptr);

  // Shown again: a click on a new marker writes only into live objects (the
  // sanitizers see any write into the freed sphere).
  BindAndShow(*owner, Box());
  ASSERT_EQ(view.arProfile.size(), 1u);
  TGLSphere& again = *view.arProfile[0]->GLMarker[0];
  Drawn(view);
  Click(view, OnScreen(view, again));
  EXPECT_EQ(view.PickHighlight->Object(), &again);
  EXPECT_FALSE(view.CameraFlying());
}

// ---- turning and moving -----------------------------------------------------------------------------

TEST_F(CameraTest, ADragTurnsInRotateModeAndCtrlMovesAndMoveModeSwapsThem) {
  Tgl3DForm& view = ShowWithMarkers();
  TGLCamera& camera = *view.GLCamera1;
  struct TCase {
    const char* name;
    TToolButton* mode;
    bool ctrl;
    bool turns;
  };
  const TCase cases[] = {
      {"Rotate, plain", view.ToolButton4, false, true},
      {"Rotate, Ctrl", view.ToolButton4, true, false},
      {"Move, plain", view.ToolButton5, false, false},
      {"Move, Ctrl", view.ToolButton5, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.mode->Click();
    view.SwitchCameraOn(true);
    const TVec start = Of(*camera.Position());
    TGLBaseSceneObject* target = camera.TargetObject();
    ASSERT_NE(target, nullptr);
    const TVec targetStart = Of(target->AbsolutePosition());

    Drag(view, c.ctrl, 10, -4);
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
      EXPECT_TRUE(view.CameraArroundObj);
    } else {
      // Camera and target move together: the view's direction stays.
      EXPECT_FALSE(view.CameraArroundObj) << "moving circles the box marker";
      const TVec moved = Minus(after, start);
      const TVec targetMoved = Minus(Of(camera.TargetObject()->AbsolutePosition()), targetStart);
      ExpectNear(targetMoved, moved, "the target went along");
    }
    EXPECT_FALSE(view.DummyCubeInterpolArea->Visible()) << "the box marker hides when the button is up";
  }
}

TEST_F(CameraTest, CWithTheKeysStepsTheCameraThroughTheMainWindowsHook) {
  Tgl3DForm& view = ShowWithMarkers();
  TGLCamera& camera = *view.GLCamera1;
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

TEST_F(CameraTest, ShiftCCirclesTheBoxMarkerSizedByTheDisplayedRange) {
  Tgl3DForm& view = ShowWithMarkers();
  // The displayed range: 10 m of X, 4 m of Y, 2 m deep.
  view.XArea0 = 0, view.XArea1 = 10;
  view.ZArea0 = 0, view.ZArea1 = 4;
  view.YArea0 = -2, view.YArea1 = 0;
  Key('C');
  Key('C', false, TShiftState{ssShift});
  Key('C', true);
  EXPECT_FALSE(view.CameraArroundObj);
  EXPECT_EQ(view.GLCamera1->TargetObject(), view.DummyCubeInterpolArea);
  EXPECT_TRUE(view.DummyCubeInterpolArea->VisibleAtRunTime());
  EXPECT_TRUE(view.DummyCubeInterpolArea->ShowAxes());
  EXPECT_FALSE(view.DummyCube1->VisibleAtRunTime());
  // The largest extent (10 m) is a quarter of the cube; the others in
  // proportion (scene x takes Y's 4 m, z X's 10 m).
  EXPECT_FLOAT_EQ(view.DummyCubeInterpolArea->CubeSize(), 2.5f);
  EXPECT_FLOAT_EQ(view.DummyCubeInterpolArea->Scale()->X(), 0.4f);
  EXPECT_FLOAT_EQ(view.DummyCubeInterpolArea->Scale()->Y(), 0.2f * view.CorrectScaleCubeY);
  EXPECT_FLOAT_EQ(view.DummyCubeInterpolArea->Scale()->Z(), 1);
  ExpectNear(Of(*view.DummyCubeInterpolArea->Position()), Of(*view.DummyCube1->Position()), "at the scene");

  // Shift+C again: back to circling the whole scene.
  Key('C');
  Key('C', false, TShiftState{ssShift});
  Key('C', true);
  EXPECT_TRUE(view.CameraArroundObj);
  EXPECT_EQ(view.GLCamera1->TargetObject(), view.DummyCube1);
}

// ---- the view buttons -----------------------------------------------------------------------------------

TEST_F(CameraTest, EachViewButtonFliesBackToTheWholeSceneAndEndsAtItsPlace) {
  Tgl3DForm& view = ShowWithMarkers();
  const TVec t = Of(*view.DummyCube1->Position());
  const double c = view.DummyCube1->CubeSize(), s = view.DummyCube1->Scale()->X();
  struct TCase {
    TToolButton* button;
    TVec place;
    // From below or above the camera then turns about the target, which
    // moves it off the vertical at the same distance.
    bool turnsAfter;
  };
  const TCase cases[] = {
      {view.XStartToolButton, {t.x + 1.5 * c, t.y, t.z}, false},
      {view.XEndToolButton, {t.x - 1.5 * c, t.y, t.z}, false},
      {view.YStartToolButton, {t.x, t.y - 1.5 * c, t.z}, true},
      {view.YEndToolButton, {t.x, t.y + 1.5 * c, t.z}, true},
      {view.ZStartToolButton, {t.x, t.y, t.z - 1.5 * c}, false},
      {view.ZEndToolButton, {t.x, t.y, t.z + 1.5 * c}, false},
      {view.XYZViewToolButton, {t.x + c, t.y + c, t.z - s * c}, false},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.button->Hint().toStdString());
    view.SwitchCameraOn(false);
    view.FreeAxisObject();
    k.button->Click();
    EXPECT_TRUE(view.CameraArroundObj);
    EXPECT_EQ(view.GLCamera1->TargetObject(), view.DummyCube1);
    EXPECT_TRUE(view.CameraFlying());
    EXPECT_EQ(view.AxisObj, nullptr) << "not before the landing";
    Landed(view);
    const TVec at = Of(*view.GLCamera1->Position());
    if (k.turnsAfter) {
      const TVec off = Minus(at, t);
      EXPECT_NEAR(Length(off), 1.5 * c, 1e-3) << "the distance stays";
      EXPECT_GT(off.y * (k.place.y - t.y), 0.99 * 1.5 * c * 1.5 * c) << "still from below or above";
    } else {
      ExpectNear(at, k.place, "landed");
    }
    EXPECT_NE(view.AxisObj, nullptr) << "the axes were rebuilt";
  }
}

TEST_F(CameraTest, TheFlightTakesFiftyStepsAndANewOneReplacesIt) {
  Tgl3DForm& view = ShowWithMarkers();
  const TVec t = Of(*view.DummyCube1->Position());
  const double c = view.DummyCube1->CubeSize();
  const TVec from = Of(*view.GLCamera1->Position());

  // Halfway the camera is on the straight line between its start and the
  // button's place, a fiftieth of the way per step.
  view.XStartToolButton->Click();
  const TVec to{t.x + 1.5 * c, t.y, t.z};
  ASSERT_TRUE(ProcessMessagesUntil([&] {
    const TVec p = Of(*view.GLCamera1->Position());
    return Length(Minus(p, from)) > 0.2 * Length(Minus(to, from));
  }));
  const TVec mid = Of(*view.GLCamera1->Position());
  const double share = Length(Minus(mid, from)) / Length(Minus(to, from));
  const TVec line{from.x + share * (to.x - from.x), from.y + share * (to.y - from.y), from.z + share * (to.z - from.z)};
  ExpectNear(mid, line, "on the straight line", 1e-3);
  EXPECT_NEAR(share * 50, std::round(share * 50), 1e-2) << "whole steps of a fiftieth";
  EXPECT_TRUE(view.CameraFlying());

  // Another button during the flight: one flight, to the new place, and it
  // stays there (the first one's landing never comes).
  view.ZEndToolButton->Click();
  Landed(view);
  const TVec z{t.x, t.y, t.z + 1.5 * c};
  ExpectNear(Of(*view.GLCamera1->Position()), z, "the second button's place");
  const uint32_t until = GetTickCount() + 700;
  ProcessMessagesUntil([&] { return GetTickCount() > until; });
  ExpectNear(Of(*view.GLCamera1->Position()), z, "still there");

  // A camera key ends a flight where it is.
  view.XEndToolButton->Click();
  Key('C');
  Key(VK_LEFT);
  Key('C', true);
  EXPECT_FALSE(view.CameraFlying());
}

TEST_F(CameraTest, ClosingDuringAFlightStopsIt) {
  Tgl3DForm& view = ShowWithMarkers();
  view.YEndToolButton->Click();
  ASSERT_TRUE(view.CameraFlying());
  view.Close();
  Application->ProcessMessages();
  EXPECT_FALSE(view.Visible());
  EXPECT_FALSE(view.CameraFlying());
  const TVec after = Of(*view.GLCamera1->Position());
  const uint32_t until = GetTickCount() + 300;
  ProcessMessagesUntil([&] { return GetTickCount() > until; });
  ExpectNear(Of(*view.GLCamera1->Position()), after, "nothing moves the camera after the close");
}

TEST_F(CameraTest, TheIsometricViewResetsTheZoomAndTheTrackBarSetsTheScale) {
  Tgl3DForm& view = ShowWithMarkers();
  EXPECT_EQ(view.TrackBarScale->Position(), 200) << "the start applies the isometric view";
  // A drag's moves are applied once a turn of the message loop, the latest.
  view.TrackBarScale->SetPosition(350);
  Application->ProcessMessages();
  EXPECT_FLOAT_EQ(view.GLCamera1->SceneScale(), 3.5f);
  view.TrackBarScale->SetPosition(1);
  Application->ProcessMessages();
  EXPECT_FLOAT_EQ(view.GLCamera1->SceneScale(), 0.01f);
  view.XYZViewToolButton->Click();
  Landed(view);
  EXPECT_EQ(view.TrackBarScale->Position(), 200);
  EXPECT_FLOAT_EQ(view.GLCamera1->SceneScale(), 2);
}

// ---- the pages --------------------------------------------------------------------------------------

TEST_F(CameraTest, ThePalettePageShowsTheBackgroundColourAndEveryPageGivesTheViewerTheKeys) {
  Tgl3DForm& view = ShowWithMarkers();
  ProgramMainWindow()->SetBackgroundColor3d(0x00336699);
  view.PageControl1->SetActivePage(view.PalTabSheet);
  Application->ProcessMessages();
  EXPECT_EQ(view.ColorPanel->Color(), static_cast<TColor>(0x00336699));
  EXPECT_TRUE(view.GLStageViewer1->Focused());
  view.PageControl1->SetActivePage(view.VizualizationTabSheet);
  view.Panel8->SetFocus();
  view.PageControl1->SetActivePage(view.InterpolationsTabSheet);
  Application->ProcessMessages();
  EXPECT_TRUE(view.GLStageViewer1->Focused());
}

}  // namespace
}  // namespace gl3d_camera_test
