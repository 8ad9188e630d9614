// Showing the 3D window and building its scene (FormShow, FormStart), and the
// small placements that belong to the window: the fixed scene's camera,
// grids, selectors, arrows and texts, the whole-metre start grids, the stored
// scene centre, panning and the background.

#include "engine3d/coordinates.h"
#include "engine3d/vector_geometry.h"
#include "platform/rtl/resource_strings.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/cursors.h"
#include "platform/ui/page_control.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/track_bar.h"
#include "profiledata/digit_edit.h"
#include "scene3d/camera.h"
#include "scene3d/geometry_objects.h"
#include "scene3d/graph.h"
#include "scene3d/light_source.h"
#include "scene3d/objects.h"
#include "scene3d/space_text.h"
#include "scene3d/stage_buffer.h"
#include "scene3d/stage_viewer.h"
#include "view3d/axis_obj.h"
#include "view3d/gl3d_form.h"
#include "view3d/range_selector.h"
#include "view3d/view3d_registration.h"
#include "view3d/view3d_texts.h"
#include "view3d/view_box.h"

#include <algorithm>
#include <cmath>

namespace {

// The box's extent along an axis; an axis without extent counts as 1 m, as
// the scene scales count it.
float BoxExtent(float minimum, float maximum) {
  // The extents serve as divisors in PlaceFixedScene (2 * g / dx and the like), so a zero must not
  // leave here. The absolute value also lets the two limits come in either order.
  const float extent = std::fabs(maximum - minimum);
  return extent > 0 ? extent : 1.0f;
}

// The range goes in before the selection, so both ends of the selection already lie within the
// limits when they are set.
void SelectWhole(TRangeSelector& selector, const TSelectorLimits& limits) {
  selector.SetMin(limits.Min);
  selector.SetMax(limits.Max);
  selector.SetSelStart(limits.Min);
  selector.SetSelEnd(limits.Max);
}

// The height is set last, so the caller's figure stands whatever SizeAxisArrow made of it.
void SizeArrow(TGLArrowLine& arrow, float kGlScale, float ownScale, float height) {
  SizeAxisArrow(arrow, kGlScale, ownScale);
  arrow.SetHeight(height);
}

// A float field as the edit shows it: its shortest decimal form, not the
// binary value's tail (0.4, not 0.40000001).
long double Shown(float v) { return QString::number(v, 'g', 7).toDouble(); }

// All three angles are set, the zero ones too, so a repeated showing starts from the same
// orientation and not from what an earlier one left.
void OrientText(TGLSpaceText& text, float pitch, const TVector3f& direction, const TVector3f& up) {
  text.SetPitchAngle(pitch);
  text.SetTurnAngle(0);
  text.SetRollAngle(0);
  text.Direction()->SetVector(direction.X, direction.Y, direction.Z);
  text.Up()->SetVector(up.X, up.Y, up.Z);
}

}  // namespace

// ---- showing ----------------------------------------------------------------------------------

void Tgl3DForm::SetOwnerMenuEntry(const QString& caption) {
  // The hint is the caption plus a tail, less its first character. The size check keeps a hint of
  // a single character from becoming empty.
  QString hint = caption + LoadResString(S3DModelHintTail);
  if (hint.size() > 1) hint = hint.mid(1);
  if (Owner_UnitForm_) Owner_UnitForm_->Set3DViewMenuEntry(caption, hint);
}

// Each showing runs the whole build again, so FormStart has to reset whatever an earlier showing
// left in the window's state.
void Tgl3DForm::FormShow(TObject*) {
  SetBackgroundColor(static_cast<TColor>(View3dHost(context_).BackgroundColor3d()));
  model_.isChange = false;
  SetOwnerMenuEntry(LoadResString(S3DMenuRestore));
  FormStart();
}

void Tgl3DForm::SetBackgroundColor(TColor NewColor) { scene_.GLStageViewer1->Buffer()->SetBackgroundColor(NewColor); }

// One factor per axis turns metres of the box into scene units; AlignStartGrids and TakeRadii
// multiply by them. They follow neither box_ nor the cube by themselves, so a change of either
// needs a new call before the factors are used.
void Tgl3DForm::GetKxyz() {
  const float c = scene_.DummyCube1->CubeSize();
  frame_.KxCube = CubeScale(c, box_.Xmin, box_.Xmax);
  frame_.KyCube = CubeScale(c, box_.Ymin, box_.Ymax);
  frame_.KzCube = CubeScale(c, box_.Zmin, box_.Zmax);
}

// ---- building -----------------------------------------------------------------------------------

void Tgl3DForm::FormStart() {
  // Whatever ends the build, the cursor comes back and what waited runs.
  struct TBuildScope {
    Tgl3DForm& form;
    explicit TBuildScope(Tgl3DForm& f) : form(f) {
      // Set before the first ProcessMessages of the build. An interpolation run that starts while
      // this is true sees that it does not own the busy state and leaves EndBuild to this scope.
      form.building_ = true;
      Screen->SetCursor(crHourGlass);
    }
    // The destructor also runs when a step throws. The cursor goes back first, so what EndBuild
    // lets run no longer starts under the hourglass.
    ~TBuildScope() {
      Screen->SetCursor(crDefault);
      form.EndBuild();
    }
  } scope(*this);

  // 1-4: the settings of this showing; nothing of an earlier run's status.
  ClearRunStatus();
  run_.CountSumPixelLayer = View3dHost(context_).GeneralCountSumPixelLayer();
  view_.ViewOutside = true;
  view_.Visible3plane = true;
  ForgetPickedObject();
  TakeStartPalette();
  scene_.GLStageViewer1->Buffer()->SetDepthTest(true);
  model_.NoLoad3D = true;
  model_.isChange = false;
  view_.iXMovedStart = view_.iYMovedStart = view_.iZMovedStart = false;
  // The plane pointers are only forgotten here, while the pictures have owners whose reset
  // releases them.
  faces_.FacePlanes.fill(nullptr);
  for (auto& picture : faces_.FaceBitmaps) picture.reset();
  SyncShowXYZChecks();
  view_.CutXYZGrid = false;
  view_.isClipping = false;
  boundaries_.btnCutXYZGrid->SetDown(false);

  // 5-8: the profiles.
  GetKxyz();
  SelectProfiles();
  Application->ProcessMessages();
  ApplyDepthStep();
  // Marks the profiles' point arrays as not made. RunInterpolation skips building them while this
  // is true, so after a new choice of profiles it would otherwise go on with the old points.
  model_.flSaveProfileCoord = false;
  toolBar_.Delete3DToolButton->SetEnabled(false);
  toolBar_.LayerCutInterpolToolButton->SetEnabled(false);
  ResetInterpolUpDowns();
  FillScene();
  ApplyShowOptions();

  // 9-17: the fixed scene.
  scene_.DummyCubeInterpolArea->SetVisibleAtRunTime(false);
  scene_.DummyCube1->SetVisibleAtRunTime(true);
  PlaceFixedScene();
  // Must follow PlaceFixedScene: it reads the arrow positions, grid scales and sampling steps set
  // there.
  AlignStartGrids();
  faces_.flRepaintInterpolBMP = true;
  // Without a query to ask, the machine counts as having one processor.
  run_.NumberOfProcessors = WorkerCount(run_.ProcessorCountQuery ? run_.ProcessorCountQuery() : 1u);

  // 18-21: view, volume, radii, boundaries.
  ApplyIsometricView();
  CreateInterpolVolume();
  // The edits are filled before the handler below is called, because that handler reads the
  // horizontal radius back from REdit into Rfn.
  interpolation_.RvDigitEdit->SetValueReal(Shown(run_.Rvfn));
  interpolation_.REdit->SetValueReal(Shown(run_.Rfn));
  // Passing REdit as the sender makes the handler estimate the wanted point count as well; with
  // another sender it would take the radius only. The radius check that follows needs that count.
  REditChangeFinish(interpolation_.REdit);
  // The proposal passes the check the start of a run makes; the box below
  // takes the radius it ends with.
  RaiseRadiiToTheirCheck();
  showLists_.TrackBarSizeMarkers->SetPosition(30);
  TrackBarSizeMarkersChange(showLists_.TrackBarSizeMarkers);
  MovedXYZGridToProfiles();

  // 22-23: a model to open.
  if (!model_.Name3dModelStart.isEmpty()) {
    Application->ProcessMessages();
    showLists_.clbShow->SetChecked(siInterpolation, true);
    showLists_.clbShow->SetChecked(siProfiles, false);
    SetVisibleInterpolyacia(showLists_.clbShow->Checked(siInterpolation));
    Open3dModel(model_.Name3dModelStart);
    ClampSelectorsToVolume();
    pages_.PageControl1->SetActivePageIndex(1);
  } else {
    showLists_.clbShow->SetChecked(siInterpolation, false);
    pages_.PageControl1->SetActivePageIndex(0);
  }
  // Cleared so that the next showing does not open the same model again.
  model_.Name3dModelStart.clear();
  // Building the scene or opening a model is no change by the user, so whatever the steps above
  // marked is taken back.
  model_.isChange = false;
  Application->ProcessMessages();
  AxisMovedToGrid();

  // 24-25: the snapshot of the boundaries and the last settings.
  view_.p6_ViewOutside = view_.ViewOutside;
  // Taken after the optional opening of a model, so the snapshot holds the boundaries this showing
  // ends with, not just the whole-cube selection from PlaceFixedScene.
  view_.p6_TBYZViewPosition_SelStart = boundaries_.TBYZViewPosition->SelStart();
  view_.p6_TBYZViewPosition_SelEnd = boundaries_.TBYZViewPosition->SelEnd();
  view_.p6_TBXYViewPosition_SelStart = boundaries_.TBXYViewPosition->SelStart();
  view_.p6_TBXYViewPosition_SelEnd = boundaries_.TBXYViewPosition->SelEnd();
  view_.p6_TBXZViewPosition_SelStart = boundaries_.TBXZViewPosition->SelStart();
  view_.p6_TBXZViewPosition_SelEnd = boundaries_.TBXZViewPosition->SelEnd();
  // Estimated anew from the radii as they stand now. The first profile alone decides, the result
  // is held within 40 to 400, and without profiles the old count stays.
  CountPointsFromRadius();
  ApplyShowOptions();
  if (view_.Visible3plane) {
    crossSections_.ch3plane->SetChecked(true);
    ch3planeClick(crossSections_.ch3plane);
  }
  // Comes last so that the centre is read after every step that could move DummyCube1.
  StoreSceneCentre();
}

void Tgl3DForm::ApplyDepthStep() {
  const TDepthStepChoice choice = ChooseDepthStep(model_.MinDepthBetweenTwoSaples);
  // The chosen step replaces the depth it was chosen from. A second call without a fresh sample
  // depth therefore chooses from the earlier choice.
  model_.MinDepthBetweenTwoSaples = choice.Step;
  grid_.dStepYa = choice.Step;
  // Step and minimum go in before the value, so the value is set against the new limits and not
  // those of an earlier showing.
  interpolation_.dStepYEdit->SetStep(Shown(choice.Step));
  interpolation_.dStepYEdit->SetMinVal(Shown(choice.Step));
  interpolation_.dStepYEdit->SetValueReal(Shown(choice.EditValue));
  interpolation_.RvDigitEdit->SetMinVal(choice.RadiusMin);
  interpolation_.RvDigitEdit->SetStep(choice.RadiusMin);
  // Works from what the edit holds after the assignment, not from choice.EditValue, so the radius
  // fits the step the user sees.
  run_.Rvfn = VerticalRadiusFor(interpolation_.dStepYEdit->ValueReal(), choice.Fine);
  interpolation_.RvDigitEdit->SetValueReal(Shown(run_.Rvfn));
}

void Tgl3DForm::PlaceFixedScene() {
  const float c = scene_.DummyCube1->CubeSize();

  // The camera circles DummyCube1; camera and light stand off the centre.
  camera_.CameraArroundObj = true;
  scene_.GLCamera1->SetTargetObject(scene_.DummyCube1);
  scene_.GLCamera1->SetCameraStyle(csPerspective);
  // Camera and light share one point, so the light comes from the viewer's side. With the centre
  // at 0 and c = 2 both stand at (2, 2, 2), about 3.46 from the centre.
  scene_.GLCamera1->Position()->SetPoint(frame_.X0 + c, frame_.Y0 + c, frame_.Z0 + c);
  scene_.GLLightSource1->Position()->SetPoint(frame_.X0 + c, frame_.Y0 + c, frame_.Z0 + c);

  // The boundary grids on the cube's faces, spanning it.
  scene_.YZGridEnd->XSamplingScale()->SetOrigin(c / 2);
  scene_.XZGridEnd->YSamplingScale()->SetOrigin(c / 2);
  scene_.XYGridEnd->ZSamplingScale()->SetOrigin(c / 2);
  scene_.YZGridStart->XSamplingScale()->SetOrigin(-c / 2);
  scene_.XZGridStart->YSamplingScale()->SetOrigin(-c / 2);
  scene_.XYGridStart->ZSamplingScale()->SetOrigin(-c / 2);
  // A grid spans 2 of its own units, so a scale of c / 2 makes it as wide as the cube: c = 10
  // gives 5, and 2 * 5 = 10. The axis across the plane is not scaled here, which leaves the
  // origins set above as they are.
  for (TGLXYZGrid* grid : {scene_.YZGridEnd, scene_.YZGridStart}) {
    grid->Scale()->SetY(c / 2);
    grid->Scale()->SetZ(c / 2);
  }
  for (TGLXYZGrid* grid : {scene_.XZGridEnd, scene_.XZGridStart}) {
    grid->Scale()->SetX(c / 2);
    grid->Scale()->SetZ(c / 2);
  }
  for (TGLXYZGrid* grid : {scene_.XYGridEnd, scene_.XYGridStart}) {
    grid->Scale()->SetX(c / 2);
    grid->Scale()->SetY(c / 2);
  }

  // The selectors select the whole cube.
  for (TRangeSelector* selector :
       {interpolBox_.TBYZPosition, interpolBox_.TBXZPosition, interpolBox_.TBXYPosition,
        boundaries_.TBYZViewPosition, boundaries_.TBXZViewPosition, boundaries_.TBXYViewPosition})
    SelectWhole(*selector, SelectorLimits(c));

  // Grid lines g metres apart on every axis.
  const float dx = BoxExtent(box_.Xmin, box_.Xmax), dy = BoxExtent(box_.Ymin, box_.Ymax),
              dz = BoxExtent(box_.Zmin, box_.Zmax);
  const float largest = std::max({dx, dy, dz});
  const float g = GridLineStep(largest, dy);
  // Sizes of arrows follow the largest extent: 50 m gives 0.4.
  camera_.KGlScale = largest * 0.008f;
  // Made once and kept, so later showings only set new values in it.
  if (!camera_.nGlScale) camera_.nGlScale = std::make_unique<TGLCoordinates3>(nullptr, TVector4f{}, CsVector);
  camera_.nGlScale->SetVector(camera_.KGlScale, camera_.KGlScale, camera_.KGlScale);
  // The grid's 2 units stand for the whole extent, so g metres are 2 * g / extent units. With dy =
  // 10 and g = 1 the step is 0.2, which makes ten cells.
  scene_.YZGridEnd->YSamplingScale()->SetStep(2 * g / dy);
  scene_.YZGridEnd->ZSamplingScale()->SetStep(2 * g / dz);
  scene_.XZGridEnd->XSamplingScale()->SetStep(2 * g / dx);
  scene_.XZGridEnd->ZSamplingScale()->SetStep(2 * g / dz);
  scene_.XYGridEnd->XSamplingScale()->SetStep(2 * g / dx);
  scene_.XYGridEnd->YSamplingScale()->SetStep(2 * g / dy);
  const std::array<std::pair<TGLXYZGrid*, TGLXYZGrid*>, 3> pairs{{{scene_.YZGridStart, scene_.YZGridEnd},
                                                                  {scene_.XZGridStart, scene_.XZGridEnd},
                                                                  {scene_.XYGridStart, scene_.XYGridEnd}}};
  // The start grids take all three steps from their partners, so opposite faces carry the same
  // lines. A change to a step belongs in the end grids above, before this loop.
  for (const auto& [start, end] : pairs) {
    start->XSamplingScale()->SetStep(end->XSamplingScale()->Step());
    start->YSamplingScale()->SetStep(end->YSamplingScale()->Step());
    start->ZSamplingScale()->SetStep(end->ZSamplingScale()->Step());
  }

  // Arrows whose scales undo the container's unequal scale.
  TGLCoordinates3& s = *scene_.DummyCube1->Scale();
  // The three factors are divisors below, so none may be zero. The reciprocals change places from
  // arrow to arrow: with sx = 1, sy = 0.5, sz = 1 the Z arrow gets (1, 2, 1), the X arrow (2, 1,
  // 1) and the Y arrow (1, 1, 2).
  const float sx = s.X(), sy = s.Y(), sz = s.Z();
  scene_.ZArrow->Scale()->SetVector(1 / sx, 1 / sy, 1 / sz);
  scene_.XArrow->Scale()->SetVector(1 / sy, 1 / sx, 1 / sz);
  scene_.YArrow->Scale()->SetVector(1 / sx, 1 / sz, 1 / sy);
  // Each call reads back a scale component set just above, so the scales must come first. With c =
  // 2 and sy = 0.5 the X and Z arrows are 2.4 high and the Y arrow 1.3.
  SizeArrow(*scene_.ZArrow, camera_.KGlScale, scene_.ZArrow->Scale()->X(), c * 1.2f);
  SizeArrow(*scene_.YArrow, camera_.KGlScale, scene_.YArrow->Scale()->Y(), sy * 1.3f * c);
  SizeArrow(*scene_.XArrow, camera_.KGlScale, scene_.XArrow->Scale()->Z(), c * 1.2f);
  // AlignStartGrids measures its shifts from the X arrow's X (0.5 * c) and the Z arrow's Z (-0.5 *
  // c); moving an arrow here moves the grids too.
  scene_.XArrow->Position()->SetPoint(0.5f * c, 0.5f * c, 0);
  scene_.YArrow->Position()->SetPoint(0.5f * c, -0.5f * c, -0.5f * c);
  scene_.ZArrow->Position()->SetPoint(0, 0.5f * c, -0.5f * c);

  // The axis titles.
  const QString distance = LoadResString(S3DDistanceM), depth = LoadResString(S3DDepthM);
  // The letters shown differ from the scene's own: scene X is titled Y, scene Y is the depth and
  // titled Z, and scene Z is titled X.
  scene_.TxtX->SetText(QStringLiteral("Y ") + distance);
  scene_.TxtY->SetText(QStringLiteral("Z ") + depth);
  scene_.TxtZ->SetText(QStringLiteral("X ") + distance);
  OrientText(*scene_.TxtX, 0, {{{0, 1, 0}}}, {{{0, 0, 1}}});
  OrientText(*scene_.TxtY, 90, {{{-1, 0, 0}}}, {{{0, 1, 0}}});
  OrientText(*scene_.TxtZ, 0, {{{0, 1, 0}}}, {{{1, 0, 0}}});
}

void Tgl3DForm::AlignStartGrids() {
  // The start grids move so that their lines fall on whole metres of the box;
  // a grid's last line lies (2 - n x step) x scale short of its far edge.
  const float z1 = (static_cast<float>(WholeMetreAbove(box_.Zmin)) - frame_.Z0) * frame_.KzCube;
  // The shift from the cube's edge to the first whole metre. With c = 2, Zmin = 0.4, Z0 = 5.4, a
  // scale of 0.2 and the whole metre at 1, z1 is -0.88 and the arrow stands at -1, so the shift is
  // 0.12, which is 0.6 m.
  const float zOffset = z1 - scene_.ZArrow->Position()->Z();
  scene_.YZGridStart->Position()->SetZ(zOffset);
  scene_.YZGridEnd->Position()->SetZ(zOffset);
  {
    const TGLSamplingScale& scale = *scene_.XZGridStart->ZSamplingScale();
    // Lines enclose one step fewer than their number. A step of 0.6 with 4 lines covers 1.8 of the
    // 2 units, so at a scale of 1 the remainder r is 0.2.
    const float n = static_cast<float>(scale.MaxStepCount() - 1);
    const float r = (2 - n * scale.Step()) * scene_.XZGridStart->Scale()->Z();
    scene_.XZGridStart->Position()->SetZ(zOffset - r);
  }
  // The subtraction is the other way round than for Z, because the X arrow stands on the positive
  // side. With Xmin = 0.4, X0 = 5.4, a scale of 0.2 and the whole metre at 1, x1 is 0.88; less the
  // arrow's 1, d is -0.12.
  const float x1 = (frame_.X0 - static_cast<float>(WholeMetreAbove(box_.Xmin))) * frame_.KxCube;
  {
    const TGLSamplingScale& scale = *scene_.XYGridStart->XSamplingScale();
    const float n = static_cast<float>(scale.MaxStepCount() - 1);
    const float r = (2 - n * scale.Step()) * scene_.XYGridStart->Scale()->X();
    const float d = x1 - scene_.XArrow->Position()->X();
    scene_.XYGridStart->Position()->SetX(r + d);
    scene_.XYGridEnd->Position()->SetX(r + d);
    scene_.XZGridStart->Position()->SetX(d);
  }
  // The end grid copies both finished shifts, so this has to stay after the two blocks above.
  scene_.XZGridEnd->Position()->SetX(scene_.XZGridStart->Position()->X());
  scene_.XZGridEnd->Position()->SetZ(scene_.XZGridStart->Position()->Z());
}

// ---- camera -----------------------------------------------------------------------------------

void Tgl3DForm::StoreSceneCentre() {
  frame_.X0 = scene_.DummyCube1->Position()->X();
  frame_.Y0 = scene_.DummyCube1->Position()->Y();
  frame_.Z0 = scene_.DummyCube1->Position()->Z();
  // Each pair brackets the centre by 0.1 on either side: a centre of 2 gives 1.9 and 2.1.
  // PanCamera later sets both ends of a pair to one value.
  camera_.XCamera0 = frame_.X0 - 0.1f;
  camera_.XCamera1 = frame_.X0 + 0.1f;
  camera_.YCamera0 = frame_.Y0 - 0.1f;
  camera_.YCamera1 = frame_.Y0 + 0.1f;
  camera_.ZCamera0 = frame_.Z0 - 0.1f;
  camera_.ZCamera1 = frame_.Z0 + 0.1f;
}

// Exactly one of the two cubes is switched visible, and the same one becomes the camera's target;
// the flag, the visibility and the target must change together.
void Tgl3DForm::SwitchCameraOn(bool around) {
  camera_.CameraArroundObj = around;
  scene_.DummyCube1->SetVisibleAtRunTime(around);
  scene_.DummyCubeInterpolArea->SetVisibleAtRunTime(!around);
  scene_.DummyCubeInterpolArea->SetShowAxes(!around);
  if (around) {
    scene_.GLCamera1->SetTargetObject(scene_.DummyCube1);
    return;
  }
  DummyCubeInterpolAreaRefresh();
  // Only leaving the circling mode stores the centre; the way back returns above and keeps the
  // stored one.
  StoreSceneCentre();
  scene_.GLCamera1->SetTargetObject(scene_.DummyCubeInterpolArea);
  AxisMovedToGrid();
}

void Tgl3DForm::PanCamera(float A, float B) {
  // Panning moves the camera's target. While that is DummyCube1 the move would drag the cube
  // itself along, so the target is changed first.
  if (camera_.CameraArroundObj) SwitchCameraOn(false);
  // The target moves by the camera's own displacement, so the view direction
  // stays.
  const TVector4f before = scene_.GLCamera1->AbsolutePosition();
  // A and B are scaled to hundredths: A = 50 and B = 20 give -0.5 and 0.2. The first distance
  // stays 0, so the camera does not move along its line of sight.
  scene_.GLCamera1->MoveInEyeSpace(0, B * 0.01f, -A * 0.01f);
  const TVector4f after = scene_.GLCamera1->AbsolutePosition();
  if (TGLBaseSceneObject* target = scene_.GLCamera1->TargetObject()) {
    // Both displacement and target are in absolute coordinates, so a scaled or moved parent does
    // not distort the step. Without a target the camera moves alone.
    TVector4f moved = target->AbsolutePosition();
    moved.X += after.X - before.X;
    moved.Y += after.Y - before.Y;
    moved.Z += after.Z - before.Z;
    target->SetAbsolutePosition(moved);
  }
  // Read after the move; both ends of each pair take the camera's new position, replacing the
  // bracket from StoreSceneCentre.
  camera_.XCamera0 = camera_.XCamera1 = scene_.GLCamera1->Position()->X();
  camera_.YCamera0 = camera_.YCamera1 = scene_.GLCamera1->Position()->Y();
  camera_.ZCamera0 = camera_.ZCamera1 = scene_.GLCamera1->Position()->Z();
  // Repeated on each pan, because SwitchCameraOn runs only for the first one after circling.
  scene_.DummyCubeInterpolArea->SetShowAxes(true);
  scene_.DummyCubeInterpolArea->SetVisible(true);
  scene_.GLStageViewer1->Invalidate();
}
