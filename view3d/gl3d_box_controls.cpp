// The box controls of the 3D window: the two sets of range selectors (the
// interpolation box and the displayed boundaries), their captions in metres,
// the boundary grids that follow them, the up-downs beside them with their
// hover rule, the keyboard moves the main window's key hook delivers, and the
// fit of the box to the shown profiles.
//
// Selector values are thousandths of a scene unit; a grid's origin along its
// own axis is the value / 1000. The axis letters are the user's: "X" is the
// scene x axis (YZ grids, dStepZ), "Y" the scene z axis (XY grids, dStepX) and
// "Z" the depth, scene y (XZ grids, dStepY).

#include "platform/rtl/sys_utils.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/keys.h"
#include "platform/ui/page_control.h"
#include "platform/ui/sound.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/track_bar.h"
#include "platform/ui/up_down.h"
#include "profiledata/setting_data.h"
#include "project/profile.h"
#include "scene3d/graph.h"
#include "scene3d/objects.h"
#include "scene3d/stage_buffer.h"
#include "scene3d/stage_viewer.h"
#include "view3d/box_axes.h"
#include "view3d/gl3d_form.h"
#include "view3d/interpol_volume.h"
#include "view3d/profile_3d.h"
#include "view3d/range_selector.h"
#include "view3d/text_room.h"

#include <QScopeGuard>

#include <algorithm>
#include <cmath>

// ---- the axes -----------------------------------------------------------------------------------

TBoxAxis Tgl3DForm::BoxAxis(int32_t axisKey) {
  switch (axisKey) {
    case 'Y':
      return {'Y',
              interpolBox_.TBXYPosition,
              boundaries_.TBXYViewPosition,
              crossSections_.TBXY3ViewPosition,
              scene_.XYGridStart,
              scene_.XYGridEnd,
              grid_.dStepX,
              grid_.iZStart,
              grid_.iZEnd,
              &view_.XYGridStart_old,
              &view_.XYGridEnd_old,
              &view_.iZMovedStart,
              {interpolBox_.iZStartUpDown, interpolBox_.iZEndUpDown, boundaries_.iZStartViewUpDown,
               boundaries_.iZEndViewUpDown, crossSections_.iZStart3ViewUpDown}};
    case 'Z':
      return {'Z',
              interpolBox_.TBXZPosition,
              boundaries_.TBXZViewPosition,
              crossSections_.TBXZ3ViewPosition,
              scene_.XZGridStart,
              scene_.XZGridEnd,
              grid_.dStepY,
              grid_.iYStart,
              grid_.iYEnd,
              &view_.XZGridStart_old,
              &view_.XZGridEnd_old,
              &view_.iYMovedStart,
              {interpolBox_.iYStartUpDown, interpolBox_.iYEndUpDown, boundaries_.iYStartViewUpDown,
               boundaries_.iYEndViewUpDown, crossSections_.iYStart3ViewUpDown}};
    default:
      return {'X',
              interpolBox_.TBYZPosition,
              boundaries_.TBYZViewPosition,
              crossSections_.TBYZ3ViewPosition,
              scene_.YZGridStart,
              scene_.YZGridEnd,
              grid_.dStepZ,
              grid_.iXStart,
              grid_.iXEnd,
              &view_.YZGridStart_old,
              &view_.YZGridEnd_old,
              &view_.iXMovedStart,
              {interpolBox_.iXStartUpDown, interpolBox_.iXEndUpDown, boundaries_.iXStartViewUpDown,
               boundaries_.iXEndViewUpDown, crossSections_.iXStart3ViewUpDown}};
  }
}

void SetGridOrigin(TGLXYZGrid& grid, char axis, float origin) {
  switch (axis) {
    case 'X': grid.XSamplingScale()->SetOrigin(origin); break;
    case 'Y': grid.ZSamplingScale()->SetOrigin(origin); break;
    default: grid.YSamplingScale()->SetOrigin(origin); break;
  }
}

bool Tgl3DForm::BoxControlsBusy() const { return InterpolationRunning() || AbortCalculationVisible(); }

namespace gl3d_box_controls {
namespace {

constexpr char kAxes[] = {'X', 'Y', 'Z'};

// The up-down's place in the table: its axis and which end, or the cross
// section's track bar.
struct TUpDownRole {
  char Axis = 'X';
  enum TKind : uint8_t { InterpStart, InterpEnd, ViewStart, ViewEnd, CrossSection } Kind = InterpStart;
  bool Start() const { return Kind == InterpStart || Kind == ViewStart || Kind == CrossSection; }
};

// axes: the window's three axes, in the order of kAxes.
bool FindRole(const std::array<TBoxAxis, 3>& axes, const TUpDown* upDown, TUpDownRole& role) {
  for (size_t n = 0; n < axes.size(); ++n) {
    const TBoxAxis& a = axes[n];
    const char axis = kAxes[n];
    for (size_t i = 0; i < a.UpDowns.size(); ++i)
      if (a.UpDowns[i] == upDown) {
        role = {axis, static_cast<TUpDownRole::TKind>(i)};
        return true;
      }
  }
  return false;
}

// A selector's end kept inside [low, high] (thousandths); values outside the
// selector's range are ignored by it.
void ClampSelector(TRangeSelector& selector, float volumeStart, float volumeEnd) {
  const double low = std::min(volumeStart, volumeEnd) * 1000.0;
  const double high = std::max(volumeStart, volumeEnd) * 1000.0;
  if (selector.SelStart() < low) selector.SetSelStart(low);
  if (selector.SelEnd() > high) selector.SetSelEnd(high);
}

// Fixed point with 2 decimals (5 significant digits), or 3 (6) for fine depth.
QString Metres(float value, bool fine) {
  return fine ? FloatToStrF(value, ffFixed, 6, 3) : FloatToStrF(value, ffFixed, 5, 2);
}

QString HintText(QChar axis, const QString& first, const QString& second) {
  return QString(axis) + QStringLiteral("1=") + first + QStringLiteral("  ") + QString(axis) + QStringLiteral("2=") +
         second;
}

constexpr int kUpDownWidth = 14;

void Place(TUpDown& upDown, TWinControl* parent, int left, int top, int height) {
  upDown.SetParent(parent);
  upDown.SetBounds(left, top, kUpDownWidth, height);
}

}  // namespace
}  // namespace gl3d_box_controls

// ---- set-up -------------------------------------------------------------------------------------

void Tgl3DForm::CreateBoxControls() {
  namespace bc = gl3d_box_controls;
  // Beside each selector row its two value labels, and at their right the
  // row's start (upper) and end (lower) up-downs at the box's edge. The labels
  // take the room of the widest value they show at their font (a signed
  // four-digit metre with two decimals, or a fine depth with three); the
  // selector takes what is left.
  const auto rowUpDowns = [this](TRangeSelector* selector, TLabel* first, TLabel* second, TUpDown*& start,
                                 TUpDown*& end) {
    start = new TUpDown(this);
    end = new TUpDown(this);
    const int widest = std::max(ControlTextWidth(*first, QStringLiteral("-8888.88")),
                                ControlTextWidth(*first, QStringLiteral("-88.888")));
    const int labelWidth = std::max(40, widest + 4);
    const int upDownLeft = selector->Parent()->ClientWidth() - bc::kUpDownWidth - 4;
    const int labelLeft = upDownLeft - labelWidth;
    for (TLabel* label : {first, second}) label->SetBounds(labelLeft, label->Top(), labelWidth, label->Height());
    selector->SetWidth(std::max(40, labelLeft - 4 - selector->Left()));
    bc::Place(*start, selector->Parent(), upDownLeft, first->Top(), 16);
    bc::Place(*end, selector->Parent(), upDownLeft, second->Top(), 16);
  };
  rowUpDowns(interpolBox_.TBYZPosition, interpolBox_.lbx1i, interpolBox_.lbx2i, interpolBox_.iXStartUpDown,
             interpolBox_.iXEndUpDown);
  rowUpDowns(interpolBox_.TBXYPosition, interpolBox_.lby1i, interpolBox_.lby2i, interpolBox_.iZStartUpDown,
             interpolBox_.iZEndUpDown);
  rowUpDowns(interpolBox_.TBXZPosition, interpolBox_.lbz1i, interpolBox_.lbz2i, interpolBox_.iYStartUpDown,
             interpolBox_.iYEndUpDown);
  rowUpDowns(boundaries_.TBYZViewPosition, boundaries_.lbX1, boundaries_.lbX2, boundaries_.iXStartViewUpDown,
             boundaries_.iXEndViewUpDown);
  rowUpDowns(boundaries_.TBXYViewPosition, boundaries_.lbY1, boundaries_.lbY2, boundaries_.iZStartViewUpDown,
             boundaries_.iZEndViewUpDown);
  rowUpDowns(boundaries_.TBXZViewPosition, boundaries_.lbZ1, boundaries_.lbZ2, boundaries_.iYStartViewUpDown,
             boundaries_.iYEndViewUpDown);
  for (auto [bar, upDown] : {std::pair{crossSections_.TBYZ3ViewPosition, &crossSections_.iXStart3ViewUpDown},
                             std::pair{crossSections_.TBXY3ViewPosition, &crossSections_.iZStart3ViewUpDown},
                             std::pair{crossSections_.TBXZ3ViewPosition, &crossSections_.iYStart3ViewUpDown}}) {
    bar->SetWidth(bar->Width() - 18);
    *upDown = new TUpDown(this);
    bc::Place(**upDown, bar->Parent(), bar->Left() + bar->Width() + 2, bar->Top(), bar->Height());
  }
  for (char axis : bc::kAxes)
    for (TUpDown* upDown : BoxAxis(axis).UpDowns) {
      upDown->OnClick = [this, upDown](TObject*, TUDBtnType button) {
        UpDownClick(upDown, button == btNext, upDown->ClickShift().Contains(ssShift));
      };
      upDown->OnMouseEnter = [this, upDown](TObject*) { UpDownMouseEnter(upDown); };
      upDown->OnMouseLeave = [this, upDown](TObject*) { UpDownMouseLeave(upDown); };
    }

  interpolBox_.TBYZPosition->OnChange = [this](TObject* Sender) { TBYZPositionChange(Sender); };
  interpolBox_.TBXYPosition->OnChange = [this](TObject* Sender) { TBXYPositionChange(Sender); };
  interpolBox_.TBXZPosition->OnChange = [this](TObject* Sender) { TBXZPositionChange(Sender); };
  boundaries_.TBYZViewPosition->OnChange = [this](TObject* Sender) { TBYZViewPositionChange(Sender); };
  boundaries_.TBXYViewPosition->OnChange = [this](TObject* Sender) { TBXYViewPositionChange(Sender); };
  boundaries_.TBXZViewPosition->OnChange = [this](TObject* Sender) { TBXZViewPositionChange(Sender); };
  for (TGroupBox* box :
       {interpolBox_.GrBoxInterpolArea, boundaries_.GrBoxBoundaries, crossSections_.GrBoxCrossSections}) {
    box->OnMouseMove = [this](TObject* Sender, TShiftState, int, int) { GrBoxXYZGridMouseMove(Sender); };
    box->OnMouseLeave = [this](TObject* Sender) { GrBoxXYZGridMouseLeave(Sender); };
  }
  CreateShowListHandlers();
  scene_.GLStageViewer1->Buffer()->InitiateRendering = [this](TObject*, TRenderContextInfo& rci) {
    SetBoundaryClipPlanes(rci);
  };
}

void Tgl3DForm::ResetInterpolUpDowns() {
  for (TUpDown* upDown : {interpolBox_.iXStartUpDown, interpolBox_.iXEndUpDown, interpolBox_.iZStartUpDown,
                          interpolBox_.iZEndUpDown, interpolBox_.iYStartUpDown, interpolBox_.iYEndUpDown})
    upDown->SetPosition(0);
}

// ---- the selectors ------------------------------------------------------------------------------

void Tgl3DForm::TBYZPositionChange(TObject*) { InterpolSelectorChanged('X'); }
void Tgl3DForm::TBXYPositionChange(TObject*) { InterpolSelectorChanged('Y'); }
void Tgl3DForm::TBXZPositionChange(TObject*) { InterpolSelectorChanged('Z'); }
void Tgl3DForm::TBYZViewPositionChange(TObject*) { ViewSelectorChanged('X'); }
void Tgl3DForm::TBXYViewPositionChange(TObject*) { ViewSelectorChanged('Y'); }
void Tgl3DForm::TBXZViewPositionChange(TObject*) { ViewSelectorChanged('Z'); }

void Tgl3DForm::InterpolSelectorChanged(char axis) {
  const TBoxAxis a = BoxAxis(axis);
  if (!clampingSelectors_) QuerySaveChanged3DModel(a.Interp);
  if (VolumeHoldsData()) ClampInterpolSelectorsToVolume();
  *a.OldStart = a.Interp->SelStart();
  *a.OldEnd = a.Interp->SelEnd();
  SetGridOrigin(*a.StartGrid, axis, static_cast<float>(*a.OldStart / 1000));
  SetGridOrigin(*a.EndGrid, axis, static_cast<float>(*a.OldEnd / 1000));
  if (!VolumeHoldsData()) SetupInterpolationGrid();
  if (view_.CutXYZGrid) RefreshProfilePlanes();
  ShowViewRangeCaptions(QChar(axis), *a.OldStart, *a.OldEnd);
  a.Interp->SetHint(ShowInterpolRangeCaptions(QChar(axis)));
  DummyCubeInterpolAreaRefresh();
  SetVisibleBoundaryGrids(a.StartGrid, a.EndGrid);
}

void Tgl3DForm::ViewSelectorChanged(char axis) {
  const TBoxAxis a = BoxAxis(axis);
  if (VolumeHoldsData()) ClampViewSelectorsToVolume();
  *a.OldStart = a.View->SelStart();
  *a.OldEnd = a.View->SelEnd();
  SetGridOrigin(*a.StartGrid, axis, static_cast<float>(*a.OldStart / 1000));
  SetGridOrigin(*a.EndGrid, axis, static_cast<float>(*a.OldEnd / 1000));
  // A depth series reads its cut at once; the user's moves are applied once a
  // turn. In cross-section mode the slices stay where they are unless the
  // boundary passed them.
  if (slices_.SliceSeriesRunning)
    RebuildVolumeFaces();
  else if (view_.Visible3plane)
    KeepCrossSectionsInBoundaries();
  else
    RequestViewUpdate(axis == 'X' ? vuFacesX : axis == 'Y' ? vuFacesY : vuFacesDepth);
  if (view_.isClipping) RefreshProfilePlanes();
  a.View->SetHint(ShowViewRangeCaptions(QChar(axis), *a.OldStart, *a.OldEnd));
  if (scene_.DummyCube1->VisibleAtRunTime()) DummyCubeInterpolAreaRefresh();
  // The grids show the boundary the user moves; a series of depth slices
  // moves it itself, and the grids stay as the user has them.
  if (!slices_.SliceSeriesRunning) SetVisibleBoundaryGrids(a.StartGrid, a.EndGrid);
}

void Tgl3DForm::ClampInterpolSelectorsToVolume() {
  const bool outer = clampingSelectors_;
  clampingSelectors_ = true;
  const auto restore = qScopeGuard([this, outer] { clampingSelectors_ = outer; });
  for (char axis : gl3d_box_controls::kAxes) {
    const TBoxAxis a = BoxAxis(axis);
    gl3d_box_controls::ClampSelector(*a.Interp, a.VolumeStart, a.VolumeEnd);
  }
}

void Tgl3DForm::ClampViewSelectorsToVolume() {
  for (char axis : gl3d_box_controls::kAxes) {
    const TBoxAxis a = BoxAxis(axis);
    gl3d_box_controls::ClampSelector(*a.View, a.VolumeStart, a.VolumeEnd);
  }
}

void Tgl3DForm::ClampSelectorsToVolume() {
  // The selectors are free while no volume holds data.
  if (!VolumeHoldsData()) return;
  ClampInterpolSelectorsToVolume();
  ClampViewSelectorsToVolume();
}

// ---- captions -----------------------------------------------------------------------------------

QString Tgl3DForm::ShowViewRangeCaptions(QChar axis, double start, double end) {
  namespace bc = gl3d_box_controls;
  const float s = static_cast<float>(start / 1000), e = static_cast<float>(end / 1000);
  if (axis == QLatin1Char('X')) {
    // Scene x runs against the plan: the end is the smaller distance.
    camera_.ZArea0 = SceneToAbsolute(s, 0, 0).X;
    camera_.ZArea1 = SceneToAbsolute(e, 0, 0).X;
    boundaries_.lbX1->SetCaption(bc::Metres(camera_.ZArea1, false));
    boundaries_.lbX2->SetCaption(bc::Metres(camera_.ZArea0, false));
    return bc::HintText(axis, boundaries_.lbX1->Caption(), boundaries_.lbX2->Caption());
  }
  if (axis == QLatin1Char('Y')) {
    camera_.XArea0 = SceneToAbsolute(0, 0, s).Z;
    camera_.XArea1 = SceneToAbsolute(0, 0, e).Z;
    boundaries_.lbY1->SetCaption(bc::Metres(camera_.XArea0, false));
    boundaries_.lbY2->SetCaption(bc::Metres(camera_.XArea1, false));
    return bc::HintText(axis, boundaries_.lbY1->Caption(), boundaries_.lbY2->Caption());
  }
  camera_.YArea0 = SceneYToAbsolute(s);
  camera_.YArea1 = SceneYToAbsolute(e);
  const bool fine = model_.MinDepthBetweenTwoSaples <= 0.005f;
  boundaries_.lbZ1->SetCaption(bc::Metres(camera_.YArea0, fine));
  boundaries_.lbZ2->SetCaption(bc::Metres(camera_.YArea1, fine));
  return bc::HintText(axis, boundaries_.lbZ1->Caption(), boundaries_.lbZ2->Caption());
}

QString Tgl3DForm::ShowInterpolRangeCaptions(QChar axis) {
  namespace bc = gl3d_box_controls;
  if (axis == QLatin1Char('X')) {
    interpolBox_.lbx1i->SetCaption(bc::Metres(SceneToAbsolute(grid_.iXEnd, 0, 0).X, false));
    interpolBox_.lbx2i->SetCaption(bc::Metres(SceneToAbsolute(grid_.iXStart, 0, 0).X, false));
    return bc::HintText(axis, interpolBox_.lbx1i->Caption(), interpolBox_.lbx2i->Caption());
  }
  if (axis == QLatin1Char('Y')) {
    interpolBox_.lby1i->SetCaption(bc::Metres(SceneToAbsolute(0, 0, grid_.iZStart).Z, false));
    interpolBox_.lby2i->SetCaption(bc::Metres(SceneToAbsolute(0, 0, grid_.iZEnd).Z, false));
    return bc::HintText(axis, interpolBox_.lby1i->Caption(), interpolBox_.lby2i->Caption());
  }
  interpolBox_.lbz1i->SetCaption(bc::Metres(SceneYToAbsolute(grid_.iYStart), false));
  interpolBox_.lbz2i->SetCaption(bc::Metres(SceneYToAbsolute(grid_.iYEnd), false));
  return bc::HintText(axis, interpolBox_.lbz1i->Caption(), interpolBox_.lbz2i->Caption());
}

// ---- grids --------------------------------------------------------------------------------------

std::array<TGLXYZGrid*, FaceCount> Tgl3DForm::BoundaryGrids() const {
  return {scene_.YZGridStart, scene_.YZGridEnd,   scene_.XYGridStart,
          scene_.XYGridEnd,   scene_.XZGridStart, scene_.XZGridEnd};
}

void Tgl3DForm::HidePlaneGrids() {
  for (TGLXYZGrid* grid : BoundaryGrids()) grid->SetVisible(false);
}

void Tgl3DForm::SetVisibleBoundaryGrids(TGLXYZGrid* start, TGLXYZGrid* end) {
  if (view_.FVisibleAllXYZGrid) {
    for (TGLXYZGrid* grid : BoundaryGrids()) grid->SetVisible(true);
    return;
  }
  if (start->Visible() != end->Visible()) return;
  HidePlaneGrids();
  start->SetVisible(true);
  end->SetVisible(true);
}

// ---- up-downs -----------------------------------------------------------------------------------

void Tgl3DForm::UpDownClick(TUpDown* upDown, bool up, bool shift) {
  namespace bc = gl3d_box_controls;
  if (BoxControlsBusy()) return;
  bc::TUpDownRole role;
  if (!bc::FindRole({BoxAxis('X'), BoxAxis('Y'), BoxAxis('Z')}, upDown, role)) return;
  const TBoxAxis a = BoxAxis(role.Axis);
  const double factor = shift ? 10000.0 : 1000.0;
  const double sign = up ? 1.0 : -1.0;
  switch (role.Kind) {
    case bc::TUpDownRole::InterpStart: a.Interp->SetSelStart(a.Interp->SelStart() + sign * a.Step * factor); break;
    case bc::TUpDownRole::InterpEnd: a.Interp->SetSelEnd(a.Interp->SelEnd() + sign * a.Step * factor); break;
    case bc::TUpDownRole::ViewStart: a.View->SetSelStart(a.View->SelStart() + sign * a.Step * factor); break;
    case bc::TUpDownRole::ViewEnd: a.View->SetSelEnd(a.View->SelEnd() + sign * a.Step * factor); break;
    case bc::TUpDownRole::CrossSection: {
      // The track bar counts whole positions: at least one a click.
      const double move = a.Step * factor;
      const int positions = move < 1 ? 1 : static_cast<int>(std::lrint(move));
      a.Bar->SetPosition(a.Bar->Position() + (up ? positions : -positions));
      break;
    }
  }
}

void Tgl3DForm::UpDownMouseEnter(TUpDown* upDown) {
  gl3d_box_controls::TUpDownRole role;
  if (view_.FVisibleAllXYZGrid ||
      !gl3d_box_controls::FindRole({BoxAxis('X'), BoxAxis('Y'), BoxAxis('Z')}, upDown, role))
    return;
  const TBoxAxis a = BoxAxis(role.Axis);
  HidePlaneGrids();
  (role.Start() ? a.StartGrid : a.EndGrid)->SetVisible(true);
}

void Tgl3DForm::UpDownMouseLeave(TUpDown* upDown) {
  gl3d_box_controls::TUpDownRole role;
  if (view_.FVisibleAllXYZGrid ||
      !gl3d_box_controls::FindRole({BoxAxis('X'), BoxAxis('Y'), BoxAxis('Z')}, upDown, role))
    return;
  const TBoxAxis a = BoxAxis(role.Axis);
  (role.Start() ? a.StartGrid : a.EndGrid)->SetVisible(false);
}

void Tgl3DForm::GrBoxXYZGridMouseMove(TObject*) {
  if (!view_.FVisibleAllXYZGrid) HidePlaneGrids();
}

void Tgl3DForm::GrBoxXYZGridMouseLeave(TObject*) {
  if (!view_.FVisibleAllXYZGrid) HidePlaneGrids();
}

// ---- keys ---------------------------------------------------------------------------------------

void Tgl3DForm::SetMovedVisibleGrid(int32_t axisKey) {
  if (view_.FVisibleAllXYZGrid) return;
  const TBoxAxis a = BoxAxis(axisKey);
  a.StartGrid->SetVisible(*a.MovedStart);
  a.EndGrid->SetVisible(!*a.MovedStart);
}

void Tgl3DForm::SwitchBeginEndMovedInterpol(int32_t axisKey) {
  if (BoxControlsBusy()) return;
  const TBoxAxis a = BoxAxis(axisKey);
  *a.MovedStart = !*a.MovedStart;
  SetMovedVisibleGrid(axisKey);
}

void Tgl3DForm::MovedInterpol(int32_t axisKey, bool up) {
  if (BoxControlsBusy()) return;
  const TBoxAxis a = BoxAxis(axisKey);
  const TUDBtnType button = up ? btNext : btPrev;
  if (pages_.PageControl1->ActivePage() == pages_.InterpolationsTabSheet) {
    TUpDown* upDown = *a.MovedStart ? a.UpDowns[0] : a.UpDowns[1];
    if (upDown->CanFocus()) upDown->SetFocus();
    const bool atEdge = *a.MovedStart ? (!up && a.Interp->SelStart() <= a.Interp->Min())
                                      : (up && a.Interp->SelEnd() >= a.Interp->Max());
    if (atEdge) MessageBeep();
    upDown->Click(button);
    return;
  }
  if (pages_.PageControl1->ActivePage() == pages_.PalTabSheet)
    pages_.PageControl1->SetActivePage(pages_.VizualizationTabSheet);
  if (pages_.PageControl1->ActivePage() != pages_.VizualizationTabSheet) return;
  if (a.UpDowns[2]->CanFocus()) a.UpDowns[2]->SetFocus();
  a.UpDowns[4]->Click(button);
}

// ---- the box fitted to the profiles -------------------------------------------------------------

void Tgl3DForm::MovedXYZGridToProfiles() {
  if (BoxControlsBusy()) return;
  float xMin = 1000, xMax = -1000, yMin = 1000, yMax = -1000, zMin = 1000, zMax = -1000;
  const auto take = [](float v, float& lo, float& hi) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  };
  // Each shown profile's whole track and depth from the project's profile,
  // where its plane or walls stand once built: a profile whose picture is not
  // drawn yet (a recording that just came in) has no plane, and still a
  // track the box must hold.
  for (const auto& profile : model_.arProfile) {
    const TProfile* shown = profile->ProjectProfile;
    if (!shown || !shown->Settings()) continue;
    const auto takePlan = [&](double x, double y) {
      const TVector3f p = AbsoluteToScene(static_cast<float>(x), 0, static_cast<float>(y));
      take(p.X, xMin, xMax);
      take(p.Z, zMin, zMax);
    };
    if (shown->isGPS()) {
      // The track's own positions, those its walls stand on: the extents the
      // track keeps are only as fresh as its last conversion (a parallel
      // track made beside another, a track set point by point), and a track
      // without a position has no place to fit.
      double x = 0, y = 0;
      for (int64_t trace = 0; shown->GetXYcoordAtTraceGPS(trace, x, y); ++trace) takePlan(x, y);
    } else {
      takePlan(static_cast<double>(shown->XStart()), static_cast<double>(shown->YStart()));
      takePlan(static_cast<double>(shown->XStop()), static_cast<double>(shown->YStop()));
    }
    const float depth = static_cast<float>(shown->Settings()->GetDepth());
    for (float height : {-(depth - profile->NullShiftAbsolute), profile->NullShiftAbsolute})
      take(AbsoluteToScene(0, height, 0).Y, yMin, yMax);
  }
  const bool placed = xMin <= xMax;
  for (auto [lo, hi] : {std::pair{&xMin, &xMax}, std::pair{&yMin, &yMax}, std::pair{&zMin, &zMax}}) {
    if (*lo > *hi) std::swap(*lo, *hi);
    if (*lo == *hi) {
      *lo = -1000;
      *hi = 1000;
    }
  }
  // A run fills the band of radius R around each track: the box holds it
  // whole, as far as the selector reaches. A selector ignores what lies
  // outside its range: an end of the tracks beyond it stays as it was.
  const auto fit = [placed](TRangeSelector& selector, float lo, float hi, float band) {
    double start = lo * 1000.0, end = hi * 1000.0;
    if (placed) {
      if (start >= selector.Min()) start = std::max(start - band * 1000.0, selector.Min());
      if (end <= selector.Max()) end = std::min(end + band * 1000.0, selector.Max());
    }
    selector.SetSelStart(start);
    selector.SetSelEnd(end);
  };
  fit(*interpolBox_.TBYZPosition, xMin, xMax, std::fabs(run_.Rfn * frame_.KxCube));
  fit(*interpolBox_.TBXYPosition, zMin, zMax, std::fabs(run_.Rfn * frame_.KzCube));
  interpolBox_.TBXZPosition->SetSelStart(yMin * 1000.0);
  interpolBox_.TBXZPosition->SetSelEnd(interpolBox_.TBXZPosition->Max());
  for (char axis : gl3d_box_controls::kAxes) {
    const TBoxAxis a = BoxAxis(axis);
    a.View->SetSelStart(a.Interp->SelStart());
    a.View->SetSelEnd(a.Interp->SelEnd());
  }
  AxisMovedToGrid();
}
