// The 3D window's camera: its two modes, the box marker, picking and the
// highlight, turning and moving with the mouse and the keys, the view buttons
// with their flight, the zoom, and the axes rebuilt for the box.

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
#include "scene3d/graph.h"
#include "scene3d/objects.h"
#include "scene3d/stage_buffer.h"
#include "scene3d/stage_viewer.h"
#include "view3d/axis_obj.h"
#include "view3d/gl3d_form.h"
#include "view3d/pick_highlight.h"
#include "view3d/range_selector.h"
#include "view3d/view3d_registration.h"

#include <algorithm>
#include <cmath>

namespace {

// A flight takes FlightSteps timer ticks, nominally 50 times 10 ms, or half a second. Of these, 49
// move the camera and the last one lands it.
constexpr int FlightSteps = 50;
constexpr UINT FlightStepMs = 10;
// The isometric view's zoom (scene scale 2).
constexpr int IsometricZoom = 200;
constexpr float KeyTurnDegrees = 3;

// A marker's coordinate as the panel shows it.
QString MarkerCoordinate(float v) { return FloatToStrF(v, ffFixed, 5, 2); }

TVector3f Place(float x, float y, float z) { return TVector3f{{{x, y, z}}}; }

}  // namespace

// Must run before anything that starts, stops or queries a flight or touches the highlight,
// because those methods use flyTimer_ and PickHighlight without a null check.
void Tgl3DForm::CreateCameraControls() {
  camera_.PickHighlight = new TPickHighlight(this);
  flyTimer_ = new TTimer(this);
  // Kept off until FlyCameraTo enables it, so no step runs without a target.
  flyTimer_->SetEnabled(false);
  flyTimer_->SetInterval(FlightStepMs);
  flyTimer_->OnTimer = [this](TObject*) { FlightStep(); };

  scene_.GLStageViewer1->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    GLStageViewer1MouseDown(s, b, sh, x, y);
  };
  scene_.GLStageViewer1->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
    GLStageViewer1MouseMove(s, sh, x, y);
  };
  scene_.GLStageViewer1->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    GLStageViewer1MouseUp(s, b, sh, x, y);
  };
  toolBar_.XStartToolButton->OnClick = [this](TObject* s) { XStartToolButtonClick(s); };
  toolBar_.XEndToolButton->OnClick = [this](TObject* s) { XEndToolButtonClick(s); };
  toolBar_.YStartToolButton->OnClick = [this](TObject* s) { YStartToolButtonClick(s); };
  toolBar_.YEndToolButton->OnClick = [this](TObject* s) { YEndToolButtonClick(s); };
  toolBar_.ZStartToolButton->OnClick = [this](TObject* s) { ZStartToolButtonClick(s); };
  toolBar_.ZEndToolButton->OnClick = [this](TObject* s) { ZEndToolButtonClick(s); };
  toolBar_.XYZViewToolButton->OnClick = [this](TObject* s) { XYZViewToolButtonClick(s); };
  // The slider only files a zoom request here. The isometric landing calls TrackBarScaleChange
  // itself, so that the scale is set before the axes are rebuilt.
  toolBar_.TrackBarScale->OnChange = [this](TObject*) { RequestViewUpdate(vuZoom); };
  toolBar_.ToolButton4->OnClick = [this](TObject* s) { ToolButton4Click(s); };
  toolBar_.ToolButton5->OnClick = [this](TObject* s) { ToolButton5Click(s); };
  // Pages other than these three need nothing when they come to the front.
  pages_.PageControl1->OnChange = [this](TObject* s) {
    TTabSheet* page = pages_.PageControl1->ActivePage();
    if (page == pages_.InterpolationsTabSheet)
      InterpolationsTabSheetShow(s);
    else if (page == pages_.VizualizationTabSheet)
      VizualizationTabSheetShow(s);
    else if (page == pages_.PalTabSheet)
      PalTabSheetShow(s);
  };
}

// ---- modes and the box marker ---------------------------------------------------------------------

void Tgl3DForm::SwitchCamera() { SwitchCameraOn(!camera_.CameraArroundObj); }

// Gives the marker the pose of DummyCube1, then sizes it from the chosen X, Y and Z ranges.
void Tgl3DForm::DummyCubeInterpolAreaRefresh() {
  TGLDummyCube& marker = *scene_.DummyCubeInterpolArea;
  const TGLDummyCube& cube = *scene_.DummyCube1;
  // This copied scale lasts only when all three ranges are empty; otherwise the proportions
  // computed below replace it.
  marker.Scale()->SetVector(cube.Scale()->X(), cube.Scale()->Y(), cube.Scale()->Z());
  marker.Direction()->SetVector(cube.Direction()->X(), cube.Direction()->Y(), cube.Direction()->Z());
  marker.Up()->SetVector(cube.Up()->X(), cube.Up()->Y(), cube.Up()->Z());
  marker.Position()->SetPoint(cube.Position()->X(), cube.Position()->Y(), cube.Position()->Z());
  marker.SetPitchAngle(cube.PitchAngle());
  marker.SetRollAngle(cube.RollAngle());
  marker.Rotation()->SetVector(cube.Rotation()->X(), cube.Rotation()->Y(), cube.Rotation()->Z());

  // The marker is the displayed range: its largest extent is a quarter of the
  // cube's edge, and the scale gives the other extents in proportion.
  const float ex = std::fabs(camera_.XArea0 - camera_.XArea1), ez = std::fabs(camera_.ZArea0 - camera_.ZArea1),
              ey = std::fabs(camera_.YArea0 - camera_.YArea1);
  // c is the largest of the three extents, taken before the Y correction. With ex = 4, ey = 1, ez
  // = 2 and a correction of 1, c is 4, the cube size 1 and the scale (0.5, 0.25, 1).
  const float c = ex > ez ? std::max(ex, ey) : std::max(ez, ey);
  if (c > 0) {
    marker.SetCubeSize(c / 4);
    // The axes cross over: the Z range scales the marker's x and the X range its z. The Y
    // correction enters only here, so a factor above 1 can make the Y edge longer than c / 4.
    marker.Scale()->SetVector(ez / c, ey * model_.CorrectScaleCubeY / c, ex / c);
  } else {
    // With every range empty there is nothing to divide by, so a small fixed cube stands in.
    marker.SetCubeSize(0.1f);
  }
  marker.Position()->SetX(cube.Position()->X());
  marker.Position()->SetY(cube.Position()->Y());
  marker.Position()->SetZ(cube.Position()->Z());
}

// ---- picking -------------------------------------------------------------------------------------

void Tgl3DForm::ForgetPickedObject() {
  // Restores the highlighted object and hides the coordinates together, as the panel describes a
  // picked marker.
  camera_.PickHighlight->Restore();
  marker_.PanelMarkerCoord->SetVisible(false);
}

void Tgl3DForm::GLStageViewer1MouseDown(TObject*, TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Stored before the early return, for every button: GLStageViewer1MouseMove measures a
  // right-button or Ctrl drag from this point too.
  camera_.mx = X;
  camera_.my = Y;
  // Only a plain left press picks. With a modifier or another button held, the press can only
  // begin a drag.
  if (Button != mbLeft || Shift.Contains(ssShift) || Shift.Contains(ssCtrl) || Shift.Contains(ssAlt) ||
      Shift.Contains(ssRight) || Shift.Contains(ssMiddle))
    return;
  // A miss, or a hit on something that is not a TGLCustomSceneObject, gives null and leaves the
  // current highlight as it was.
  auto* picked = dynamic_cast<TGLCustomSceneObject*>(scene_.GLStageViewer1->Buffer()->GetPickedObject(X, Y));
  if (!picked) return;
  // A second press on the highlighted object takes the selection off again.
  if (picked == camera_.PickHighlight->Object()) {
    ForgetPickedObject();
    return;
  }
  camera_.PickHighlight->Highlight(picked);
  // Any other object is just highlighted; the coordinate panel is filled for spheres alone.
  if (!dynamic_cast<TGLSphere*>(picked)) return;
  // A profile's marker: where it lies in the survey, and its name.
  const TGLCoordinates3& at = *picked->Position();
  // The survey's vertical is the scene's y, so below the Y label takes absolute.Z and the Z label
  // absolute.Y.
  const TVector3f absolute = SceneToAbsolute(at.X(), at.Y(), at.Z());
  marker_.lbX1marker->SetCaption(MarkerCoordinate(absolute.X));
  marker_.lbY1marker->SetCaption(MarkerCoordinate(absolute.Z));
  marker_.lbZ1marker->SetCaption(MarkerCoordinate(absolute.Y));
  marker_.LabelNameMarker->SetCaption(picked->Hint());
  marker_.PanelMarkerCoord->SetVisible(true);
}

// ---- turning and moving ------------------------------------------------------------------------------

void Tgl3DForm::GLStageViewer1MouseMove(TObject*, TShiftState Shift, int X, int Y) {
  // Hovering returns before the stored position changes, so a drag starts from where the button
  // went down.
  if (!Shift.Contains(ssLeft) && !Shift.Contains(ssRight)) return;
  // The user's hand wins over a flight: a later tick would otherwise add its step, and the landing
  // would jump the camera to the flight's target.
  StopCameraFlight();
  // Ctrl swaps what "Rotate" or "Move" makes a drag do.
  const bool rotate = camera_.RotateView != Shift.Contains(ssCtrl);
  // Old minus new: dragging 10 pixels to the right gives dx = -10. When rotating, the values go in
  // as angles, so one pixel counts as one degree.
  const auto dy = static_cast<float>(camera_.my - Y), dx = static_cast<float>(camera_.mx - X);
  if (rotate)
    scene_.GLCamera1->MoveAroundTarget(dy, dx);
  else
    PanCamera(dy, dx);
  // Each move event handles only the distance since the previous one; without this the drag would
  // be added again and again.
  camera_.mx = X;
  camera_.my = Y;
}

void Tgl3DForm::GLStageViewer1MouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  scene_.DummyCubeInterpolArea->SetVisible(false);
}

// Page Up and Page Down move one unit along the line of sight, and the arrows turn by
// KeyTurnDegrees. At most one of the three amounts is non-zero per key.
void Tgl3DForm::MovedCamera(int32_t keyCode) {
  if (scene_.GLStageViewer1->CanFocus()) scene_.GLStageViewer1->SetFocus();
  float forward = 0, pitch = 0, turn = 0;
  switch (keyCode) {
    case VK_PRIOR: forward = 1; break;
    case VK_NEXT: forward = -1; break;
    case VK_LEFT: turn = -KeyTurnDegrees; break;
    case VK_RIGHT: turn = KeyTurnDegrees; break;
    case VK_UP: pitch = -KeyTurnDegrees; break;
    case VK_DOWN: pitch = KeyTurnDegrees; break;
    // An unknown key leaves before the flight is stopped, though the viewer has already been
    // offered the focus.
    default: return;
  }
  StopCameraFlight();
  // Forward is along the line to the target: after orbiting, the camera's own
  // direction still points where it looked before.
  if (forward != 0)
    scene_.GLCamera1->MoveInEyeSpace(forward, 0, 0);
  else
    scene_.GLCamera1->MoveAroundTarget(pitch, turn);
}

// ---- the flight and the view buttons ---------------------------------------------------------------

bool Tgl3DForm::CameraFlying() const { return flyTimer_->Enabled(); }

// Abandons the flight where it is: the landing function is dropped uncalled, so its view action
// and axis rebuild do not happen. Harmless when no flight is running.
void Tgl3DForm::StopCameraFlight() {
  flyTimer_->SetEnabled(false);
  flyLanded_ = nullptr;
}

void Tgl3DForm::FlyCameraTo(float x, float y, float z, std::function<void()> landed) {
  // Must come first, since it clears flyLanded_, which is set below, and keeps an old flight's
  // landing from running.
  StopCameraFlight();
  const TGLCoordinates3& p0 = *scene_.GLCamera1->Position();
  // The step is measured from wherever the camera is now. From x = 0 to x = 10 it is 0.2.
  flyStep_ = Place((x - p0.X()) / FlightSteps, (y - p0.Y()) / FlightSteps, (z - p0.Z()) / FlightSteps);
  flyLanded_ = std::move(landed);
  // Starting at 1 leaves the last fiftieth to the landing, which sets the exact target and so
  // removes the rounding of the summed steps.
  flySteps_ = 1;
  scene_.GLStageViewer1->Invalidate();
  flyTimer_->SetEnabled(true);
}

void Tgl3DForm::FlightStep() {
  // In the example of 0 to 10, 49 moves reach 9.8; the fiftieth tick comes here and the landing
  // puts the camera at 10.
  if (flySteps_ >= FlightSteps) {
    flyTimer_->SetEnabled(false);
    // The timer is off and the member emptied before the call, so the landing may stop or start a
    // flight without destroying the function being run or having its new one wiped.
    if (std::function<void()> landed = std::exchange(flyLanded_, nullptr)) landed();
    return;
  }
  TGLCoordinates3& p = *scene_.GLCamera1->Position();
  p.SetPoint(p.X() + flyStep_.X, p.Y() + flyStep_.Y, p.Z() + flyStep_.Z);
  ++flySteps_;
  scene_.GLStageViewer1->Invalidate();
}

// Common path of all view buttons. place computes the camera position from the cube's position t,
// its edge c and its x scale s; being a plain function pointer, it takes only lambdas without
// captures. after is optional and runs on landing.
void Tgl3DForm::ViewFrom(TVector3f (*place)(const TVector3f& t, float c, float s), std::function<void()> after,
                         bool fly) {
  SwitchCameraOn(true);
  const TGLCoordinates3& at = *scene_.DummyCube1->Position();
  const TVector3f to =
      place(Place(at.X(), at.Y(), at.Z()), scene_.DummyCube1->CubeSize(), scene_.DummyCube1->Scale()->X());
  // The target is fixed now and captured by value, so moving the cube during the flight does not
  // change it. On landing the order is exact position, then after, then the axes, which are thus
  // rebuilt with the view in its final state.
  auto land = [this, to, after = std::move(after)] {
    scene_.GLCamera1->Position()->SetPoint(to.X, to.Y, to.Z);
    if (after) after();
    AxisMovedToGrid();
  };
  if (fly)
    FlyCameraTo(to.X, to.Y, to.Z, std::move(land));
  else {
    // A flight still running would go on moving the camera after this immediate landing.
    StopCameraFlight();
    land();
  }
}

// The camera stops 1.5 edges from the cube's centre: with an edge of 10 and the cube at x = 2,
// that is x = 17.
void Tgl3DForm::XStartToolButtonClick(TObject*) {
  ViewFrom([](const TVector3f& t, float c, float) { return Place(t.X + 1.5f * c, t.Y, t.Z); }, {}, true);
}

void Tgl3DForm::XEndToolButtonClick(TObject*) {
  ViewFrom([](const TVector3f& t, float c, float) { return Place(t.X - 1.5f * c, t.Y, t.Z); }, {}, true);
}

void Tgl3DForm::YStartToolButtonClick(TObject*) {
  ViewFrom([](const TVector3f& t, float c, float) { return Place(t.X, t.Y - 1.5f * c, t.Z); },
           [this] { scene_.GLCamera1->MoveAroundTarget(0, 0); }, true);
}

// The view from above adds a turn of 180 degrees about the target once landed; the one from below
// passes zero angles.
void Tgl3DForm::YEndToolButtonClick(TObject*) {
  ViewFrom([](const TVector3f& t, float c, float) { return Place(t.X, t.Y + 1.5f * c, t.Z); },
           [this] { scene_.GLCamera1->MoveAroundTarget(0, 180); }, true);
}

void Tgl3DForm::ZStartToolButtonClick(TObject*) {
  ViewFrom([](const TVector3f& t, float c, float) { return Place(t.X, t.Y, t.Z - 1.5f * c); }, {}, true);
}

void Tgl3DForm::ZEndToolButtonClick(TObject*) {
  ViewFrom([](const TVector3f& t, float c, float) { return Place(t.X, t.Y, t.Z + 1.5f * c); }, {}, true);
}

namespace {
// Only z takes the scale. For a cube at the origin with edge 10 and scale 2 the camera goes to
// (10, 10, -20).
TVector3f IsometricPlace(const TVector3f& t, float c, float s) { return Place(t.X + c, t.Y + c, t.Z - s * c); }
}  // namespace

void Tgl3DForm::XYZViewToolButtonClick(TObject*) {
  ViewFrom(
      IsometricPlace,
      [this] {
        toolBar_.TrackBarScale->SetPosition(IsometricZoom);
        TrackBarScaleChange(toolBar_.TrackBarScale);
      },
      true);
}

// The window's start and the run's end land at once: there is no view yet to
// fly from, and nothing may move the camera after the build has ended.
void Tgl3DForm::ApplyIsometricView() {
  ViewFrom(
      IsometricPlace,
      [this] {
        toolBar_.TrackBarScale->SetPosition(IsometricZoom);
        TrackBarScaleChange(toolBar_.TrackBarScale);
      },
      false);
}

// The slider counts in percent: position 200 gives a scene scale of 2.
void Tgl3DForm::TrackBarScaleChange(TObject*) {
  scene_.GLCamera1->SetSceneScale(static_cast<float>(toolBar_.TrackBarScale->Position()) / 100);
}

void Tgl3DForm::ToolButton4Click(TObject*) { camera_.RotateView = true; }
void Tgl3DForm::ToolButton5Click(TObject*) { camera_.RotateView = false; }

// ---- the pages -------------------------------------------------------------------------------------

void Tgl3DForm::InterpolationsTabSheetShow(TObject*) {
  if (scene_.GLStageViewer1->CanFocus()) scene_.GLStageViewer1->SetFocus();
}

void Tgl3DForm::VizualizationTabSheetShow(TObject*) {
  if (scene_.GLStageViewer1->CanFocus()) scene_.GLStageViewer1->SetFocus();
}

void Tgl3DForm::PalTabSheetShow(TObject*) {
  if (scene_.GLStageViewer1->CanFocus()) scene_.GLStageViewer1->SetFocus();
  // Read from the host each time the page is shown, so the panel follows a colour changed
  // elsewhere.
  palTab_.ColorPanel->SetColor(static_cast<TColor>(View3dHost(Context()).BackgroundColor3d()));
}

// ---- the axes ------------------------------------------------------------------------------------------

void Tgl3DForm::FreeAxisObject() {
  // A null AxisObj means there are no axes, so this may be called repeatedly and before the first
  // build.
  if (!camera_.AxisObj) return;
  camera_.AxisObj->DummyCube_AxisObjNumStop = 0;
  camera_.AxisObj->Destroy();
  camera_.AxisObj.reset();
}

void Tgl3DForm::SetAxisObjectVisible(bool visible) {
  if (camera_.AxisObj) camera_.AxisObj->SetVisible(visible);
}

TAxisScene Tgl3DForm::AxisScene() const {
  // The values are matched by position. Note that the line objects go X, Z, Y, while the arrows
  // and texts go X, Y, Z.
  return {scene_.DummyCube1, scene_.XArrow,    scene_.YArrow,    scene_.ZArrow,           scene_.TxtX,
          scene_.TxtY,       scene_.TxtZ,      scene_.XGLLines1, scene_.ZGLLines1,        scene_.YGLLines1,
          SceneFrame(),      camera_.KGlScale, box_.Ymin,        model_.CorrectScaleCubeY};
}

void Tgl3DForm::AxisMovedToGrid() {
  // The old axes go first; otherwise the new set would be constructed while the old one still
  // existed.
  FreeAxisObject();
  // The selectors hold thousandths of a scene unit.
  camera_.AxisObj =
      std::make_unique<TAxisObj>(AxisScene(), static_cast<float>(interpolBox_.TBYZPosition->SelStart() / 1000),
                                 static_cast<float>(interpolBox_.TBYZPosition->SelEnd() / 1000),
                                 static_cast<float>(interpolBox_.TBXZPosition->SelStart() / 1000),
                                 static_cast<float>(interpolBox_.TBXZPosition->SelEnd() / 1000),
                                 static_cast<float>(interpolBox_.TBXYPosition->SelStart() / 1000),
                                 static_cast<float>(interpolBox_.TBXYPosition->SelEnd() / 1000));
  camera_.AxisObj->CreateAxisObj();
  // The rebuilt object knows nothing of the user's choice, so the check list is applied to it
  // again.
  camera_.AxisObj->SetVisible(showLists_.clbShow->Checked(siAxis));
  // This only turns grids on. When the item is unchecked, their visibility stays as it was.
  if (showLists_.clbShow->Checked(siXYZGrid))
    for (TGLXYZGrid* grid : {scene_.YZGridEnd, scene_.XZGridEnd, scene_.XYGridEnd, scene_.YZGridStart,
                             scene_.XZGridStart, scene_.XYGridStart})
      grid->SetVisible(true);
  StoreSceneCentre();
}
