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
  const float extent = std::fabs(maximum - minimum);
  return extent > 0 ? extent : 1.0f;
}

void SelectWhole(TRangeSelector& selector, const TSelectorLimits& limits) {
  selector.SetMin(limits.Min);
  selector.SetMax(limits.Max);
  selector.SetSelStart(limits.Min);
  selector.SetSelEnd(limits.Max);
}

void SizeArrow(TGLArrowLine& arrow, float kGlScale, float ownScale, float height) {
  SizeAxisArrow(arrow, kGlScale, ownScale);
  arrow.SetHeight(height);
}

// A float field as the edit shows it: its shortest decimal form, not the
// binary value's tail (0.4, not 0.40000001).
long double Shown(float v) { return QString::number(v, 'g', 7).toDouble(); }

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
  QString hint = caption + LoadResString(S3DModelHintTail);
  if (hint.size() > 1) hint = hint.mid(1);
  if (Owner_UnitForm_) Owner_UnitForm_->Set3DViewMenuEntry(caption, hint);
}

void Tgl3DForm::FormShow(TObject*) {
  SetBackgroundColor(static_cast<TColor>(View3dHost(context_).BackgroundColor3d()));
  isChange = false;
  SetOwnerMenuEntry(LoadResString(S3DMenuRestore));
  FormStart();
}

void Tgl3DForm::SetBackgroundColor(TColor NewColor) { GLStageViewer1->Buffer()->SetBackgroundColor(NewColor); }

void Tgl3DForm::GetKxyz() {
  const float c = DummyCube1->CubeSize();
  KxCube = CubeScale(c, Xmin, Xmax);
  KyCube = CubeScale(c, Ymin, Ymax);
  KzCube = CubeScale(c, Zmin, Zmax);
}

// ---- building -----------------------------------------------------------------------------------

void Tgl3DForm::FormStart() {
  // Whatever ends the build, the cursor comes back and what waited runs.
  struct TBuildScope {
    Tgl3DForm& form;
    explicit TBuildScope(Tgl3DForm& f) : form(f) {
      form.building_ = true;
      Screen->SetCursor(crHourGlass);
    }
    ~TBuildScope() {
      Screen->SetCursor(crDefault);
      form.EndBuild();
    }
  } scope(*this);

  // 1-4: the settings of this showing.
  CountSumPixelLayer = View3dHost(context_).GeneralCountSumPixelLayer();
  ViewOutside = true;
  Visible3plane = true;
  ForgetPickedObject();
  TakeStartPalette();
  GLStageViewer1->Buffer()->SetDepthTest(true);
  NoLoad3D = true;
  isChange = false;
  iXMovedStart = iYMovedStart = iZMovedStart = false;
  FacePlanes.fill(nullptr);
  for (auto& picture : FaceBitmaps) picture.reset();
  SyncShowXYZChecks();
  CutXYZGrid = false;
  isClipping = false;
  btnCutXYZGrid->SetDown(false);

  // 5-8: the profiles.
  GetKxyz();
  SelectProfiles();
  Application->ProcessMessages();
  ApplyDepthStep();
  flSaveProfileCoord = false;
  Delete3DToolButton->SetEnabled(false);
  LayerCutInterpolToolButton->SetEnabled(false);
  ResetInterpolUpDowns();
  FillScene();
  ApplyShowOptions();

  // 9-17: the fixed scene.
  DummyCubeInterpolArea->SetVisibleAtRunTime(false);
  DummyCube1->SetVisibleAtRunTime(true);
  PlaceFixedScene();
  AlignStartGrids();
  flRepaintInterpolBMP = true;
  NumberOfProcessors = WorkerCount(ProcessorCountQuery ? ProcessorCountQuery() : 1u);

  // 18-21: view, volume, radii, boundaries.
  ApplyIsometricView();
  CreateInterpolVolume();
  RvDigitEdit->SetValueReal(Shown(Rvfn));
  REdit->SetValueReal(Shown(Rfn));
  REditChangeFinish(REdit);
  TrackBarSizeMarkers->SetPosition(30);
  TrackBarSizeMarkersChange(TrackBarSizeMarkers);
  MovedXYZGridToProfiles();

  // 22-23: a model to open.
  if (!Name3dModelStart.isEmpty()) {
    Application->ProcessMessages();
    clbShow->SetChecked(siInterpolation, true);
    clbShow->SetChecked(siProfiles, false);
    SetVisibleInterpolyacia(clbShow->Checked(siInterpolation));
    Open3dModel(Name3dModelStart);
    ClampSelectorsToVolume();
    PageControl1->SetActivePageIndex(1);
  } else {
    clbShow->SetChecked(siInterpolation, false);
    PageControl1->SetActivePageIndex(0);
  }
  Name3dModelStart.clear();
  isChange = false;
  Application->ProcessMessages();
  AxisMovedToGrid();

  // 24-25: the snapshot of the boundaries and the last settings.
  p6_ViewOutside = ViewOutside;
  p6_TBYZViewPosition_SelStart = TBYZViewPosition->SelStart();
  p6_TBYZViewPosition_SelEnd = TBYZViewPosition->SelEnd();
  p6_TBXYViewPosition_SelStart = TBXYViewPosition->SelStart();
  p6_TBXYViewPosition_SelEnd = TBXYViewPosition->SelEnd();
  p6_TBXZViewPosition_SelStart = TBXZViewPosition->SelStart();
  p6_TBXZViewPosition_SelEnd = TBXZViewPosition->SelEnd();
  CountPointsFromRadius();
  ApplyShowOptions();
  if (Visible3plane) {
    ch3plane->SetChecked(true);
    ch3planeClick(ch3plane);
  }
  StoreSceneCentre();
}

void Tgl3DForm::ApplyDepthStep() {
  const TDepthStepChoice choice = ChooseDepthStep(MinDepthBetweenTwoSaples);
  MinDepthBetweenTwoSaples = choice.Step;
  dStepYa = choice.Step;
  dStepYEdit->SetStep(Shown(choice.Step));
  dStepYEdit->SetMinVal(Shown(choice.Step));
  dStepYEdit->SetValueReal(Shown(choice.EditValue));
  RvDigitEdit->SetMinVal(choice.RadiusMin);
  RvDigitEdit->SetStep(choice.RadiusMin);
  Rvfn = VerticalRadiusFor(dStepYEdit->ValueReal(), choice.Fine);
  RvDigitEdit->SetValueReal(Shown(Rvfn));
}

void Tgl3DForm::PlaceFixedScene() {
  const float c = DummyCube1->CubeSize();

  // The camera circles DummyCube1; camera and light stand off the centre.
  CameraArroundObj = true;
  GLCamera1->SetTargetObject(DummyCube1);
  GLCamera1->SetCameraStyle(csPerspective);
  GLCamera1->Position()->SetPoint(X0 + c, Y0 + c, Z0 + c);
  GLLightSource1->Position()->SetPoint(X0 + c, Y0 + c, Z0 + c);

  // The boundary grids on the cube's faces, spanning it.
  YZGridEnd->XSamplingScale()->SetOrigin(c / 2);
  XZGridEnd->YSamplingScale()->SetOrigin(c / 2);
  XYGridEnd->ZSamplingScale()->SetOrigin(c / 2);
  YZGridStart->XSamplingScale()->SetOrigin(-c / 2);
  XZGridStart->YSamplingScale()->SetOrigin(-c / 2);
  XYGridStart->ZSamplingScale()->SetOrigin(-c / 2);
  for (TGLXYZGrid* grid : {YZGridEnd, YZGridStart}) {
    grid->Scale()->SetY(c / 2);
    grid->Scale()->SetZ(c / 2);
  }
  for (TGLXYZGrid* grid : {XZGridEnd, XZGridStart}) {
    grid->Scale()->SetX(c / 2);
    grid->Scale()->SetZ(c / 2);
  }
  for (TGLXYZGrid* grid : {XYGridEnd, XYGridStart}) {
    grid->Scale()->SetX(c / 2);
    grid->Scale()->SetY(c / 2);
  }

  // The selectors select the whole cube.
  SelectWhole(*TBYZPosition, XSelectorLimits(c));
  SelectWhole(*TBXZPosition, DepthSelectorLimits(c));
  SelectWhole(*TBXYPosition, YSelectorLimits(c));
  SelectWhole(*TBYZViewPosition, XSelectorLimits(c));
  SelectWhole(*TBXZViewPosition, DepthSelectorLimits(c));
  SelectWhole(*TBXYViewPosition, YSelectorLimits(c));

  // Grid lines g metres apart on every axis.
  const float dx = BoxExtent(Xmin, Xmax), dy = BoxExtent(Ymin, Ymax), dz = BoxExtent(Zmin, Zmax);
  const float largest = std::max({dx, dy, dz});
  const float g = GridLineStep(largest, dy);
  KGlScale = largest * 0.008f;
  if (!nGlScale) nGlScale = std::make_unique<TGLCoordinates3>(nullptr, TVector4f{}, CsVector);
  nGlScale->SetVector(KGlScale, KGlScale, KGlScale);
  YZGridEnd->YSamplingScale()->SetStep(2 * g / dy);
  YZGridEnd->ZSamplingScale()->SetStep(2 * g / dz);
  XZGridEnd->XSamplingScale()->SetStep(2 * g / dx);
  XZGridEnd->ZSamplingScale()->SetStep(2 * g / dz);
  XYGridEnd->XSamplingScale()->SetStep(2 * g / dx);
  XYGridEnd->YSamplingScale()->SetStep(2 * g / dy);
  const std::array<std::pair<TGLXYZGrid*, TGLXYZGrid*>, 3> pairs{
      {{YZGridStart, YZGridEnd}, {XZGridStart, XZGridEnd}, {XYGridStart, XYGridEnd}}};
  for (const auto& [start, end] : pairs) {
    start->XSamplingScale()->SetStep(end->XSamplingScale()->Step());
    start->YSamplingScale()->SetStep(end->YSamplingScale()->Step());
    start->ZSamplingScale()->SetStep(end->ZSamplingScale()->Step());
  }

  // Arrows whose scales undo the container's unequal scale.
  TGLCoordinates3& s = *DummyCube1->Scale();
  const float sx = s.X(), sy = s.Y(), sz = s.Z();
  ZArrow->Scale()->SetVector(1 / sx, 1 / sy, 1 / sz);
  XArrow->Scale()->SetVector(1 / sy, 1 / sx, 1 / sz);
  YArrow->Scale()->SetVector(1 / sx, 1 / sz, 1 / sy);
  SizeArrow(*ZArrow, KGlScale, ZArrow->Scale()->X(), c * 1.2f);
  SizeArrow(*YArrow, KGlScale, YArrow->Scale()->Y(), sy * 1.3f * c);
  SizeArrow(*XArrow, KGlScale, XArrow->Scale()->Z(), c * 1.2f);
  XArrow->Position()->SetPoint(0.5f * c, 0.5f * c, 0);
  YArrow->Position()->SetPoint(0.5f * c, -0.5f * c, -0.5f * c);
  ZArrow->Position()->SetPoint(0, 0.5f * c, -0.5f * c);

  // The axis titles.
  const QString distance = LoadResString(S3DDistanceM), depth = LoadResString(S3DDepthM);
  TxtX->SetText(QStringLiteral("Y ") + distance);
  TxtY->SetText(QStringLiteral("Z ") + depth);
  TxtZ->SetText(QStringLiteral("X ") + distance);
  OrientText(*TxtX, 0, {{{0, 1, 0}}}, {{{0, 0, 1}}});
  OrientText(*TxtY, 90, {{{-1, 0, 0}}}, {{{0, 1, 0}}});
  OrientText(*TxtZ, 0, {{{0, 1, 0}}}, {{{1, 0, 0}}});
}

void Tgl3DForm::AlignStartGrids() {
  // The start grids move so that their lines fall on whole metres of the box;
  // a grid's last line lies (2 - n x step) x scale short of its far edge.
  const float z1 = (static_cast<float>(WholeMetreAbove(Zmin)) - Z0) * KzCube;
  const float zOffset = z1 - ZArrow->Position()->Z();
  YZGridStart->Position()->SetZ(zOffset);
  YZGridEnd->Position()->SetZ(zOffset);
  {
    const TGLSamplingScale& scale = *XZGridStart->ZSamplingScale();
    const float n = static_cast<float>(scale.MaxStepCount() - 1);
    const float r = (2 - n * scale.Step()) * XZGridStart->Scale()->Z();
    XZGridStart->Position()->SetZ(zOffset - r);
  }
  const float x1 = (X0 - static_cast<float>(WholeMetreAbove(Xmin))) * KxCube;
  {
    const TGLSamplingScale& scale = *XYGridStart->XSamplingScale();
    const float n = static_cast<float>(scale.MaxStepCount() - 1);
    const float r = (2 - n * scale.Step()) * XYGridStart->Scale()->X();
    const float d = x1 - XArrow->Position()->X();
    XYGridStart->Position()->SetX(r + d);
    XYGridEnd->Position()->SetX(r + d);
    XZGridStart->Position()->SetX(d);
  }
  XZGridEnd->Position()->SetX(XZGridStart->Position()->X());
  XZGridEnd->Position()->SetZ(XZGridStart->Position()->Z());
}

// ---- camera -----------------------------------------------------------------------------------

void Tgl3DForm::StoreSceneCentre() {
  X0 = DummyCube1->Position()->X();
  Y0 = DummyCube1->Position()->Y();
  Z0 = DummyCube1->Position()->Z();
  XCamera0 = X0 - 0.1f;
  XCamera1 = X0 + 0.1f;
  YCamera0 = Y0 - 0.1f;
  YCamera1 = Y0 + 0.1f;
  ZCamera0 = Z0 - 0.1f;
  ZCamera1 = Z0 + 0.1f;
}

void Tgl3DForm::SwitchCameraOn(bool around) {
  CameraArroundObj = around;
  DummyCube1->SetVisibleAtRunTime(around);
  DummyCubeInterpolArea->SetVisibleAtRunTime(!around);
  DummyCubeInterpolArea->SetShowAxes(!around);
  if (around) {
    GLCamera1->SetTargetObject(DummyCube1);
    return;
  }
  DummyCubeInterpolAreaRefresh();
  StoreSceneCentre();
  GLCamera1->SetTargetObject(DummyCubeInterpolArea);
  AxisMovedToGrid();
}

void Tgl3DForm::PanCamera(float A, float B) {
  if (CameraArroundObj) SwitchCameraOn(false);
  // The target moves by the camera's own displacement, so the view direction
  // stays.
  const TVector4f before = GLCamera1->AbsolutePosition();
  GLCamera1->MoveInEyeSpace(0, B * 0.01f, -A * 0.01f);
  const TVector4f after = GLCamera1->AbsolutePosition();
  if (TGLBaseSceneObject* target = GLCamera1->TargetObject()) {
    TVector4f moved = target->AbsolutePosition();
    moved.X += after.X - before.X;
    moved.Y += after.Y - before.Y;
    moved.Z += after.Z - before.Z;
    target->SetAbsolutePosition(moved);
  }
  XCamera0 = XCamera1 = GLCamera1->Position()->X();
  YCamera0 = YCamera1 = GLCamera1->Position()->Y();
  ZCamera0 = ZCamera1 = GLCamera1->Position()->Z();
  DummyCubeInterpolArea->SetShowAxes(true);
  DummyCubeInterpolArea->SetVisible(true);
  GLStageViewer1->Invalidate();
}
