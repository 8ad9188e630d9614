// The 3D window's amplitude volume: its grid from the box and the step edits,
// the column map over the shown profiles, the memory gate of the map, the
// progress of long loops, the conversions between scene and metres and the
// background colour of the palette tab.

#include "platform/rtl/resource_strings.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/panels.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/std_controls.h"
#include "profiledata/digit_edit.h"
#include "project/profile.h"
#include "scene3d/objects.h"
#include "view3d/gl3d_form.h"
#include "view3d/interpol_volume.h"
#include "view3d/memory_status.h"
#include "view3d/profile_3d.h"
#include "view3d/profile_near.h"
#include "view3d/range_selector.h"
#include "view3d/view3d_registration.h"
#include "view3d/volume_texts.h"

#include <algorithm>
#include <cmath>

namespace {

// Shows the progress that another thread asked for.
constexpr UINT WM_SHOWCALCPROGRESS3D = WM_USER + 431;

}  // namespace

// ---- controls ---------------------------------------------------------------------------------

void Tgl3DForm::CreateVolumeControls() {
  VolumeAllocator = &HeapVolumeAllocator();
  MemoryStatus = &SystemMemoryStatus();
  handle_ = Handle();
  SetMessageHandler(WM_SHOWCALCPROGRESS3D, [this](TMessage&) {
    progressPosted_.store(false);
    ShowCalcProgress();
  });
  ProgressBar->SetMin(0);
  ProgressBar->SetMax(100);
  dStepXEdit->OnChangeFinish = [this](TObject* Sender) { dStepXEditChangeFinish(Sender); };
  dStepYEdit->OnChangeFinish = [this](TObject* Sender) { dStepYEditChangeFinish(Sender); };
  dStepZEdit->OnChangeFinish = [this](TObject* Sender) { dStepZEditChangeFinish(Sender); };
  ColorPanel->OnClick = [this](TObject* Sender) { ColorPanelClick(Sender); };
  OpenToolButton->OnClick = [this](TObject*) { Open3dModel(QString()); };
  SaveToolButton->OnClick = [this](TObject*) { Save3dModel(true); };
  Open3dModelDialog = new TOpenDialog(this);
  Open3dModelDialog->SetDefaultExt(SaveExtension());
  Save3dModelDialog = new TSaveDialog(this);
  Save3dModelDialog->SetDefaultExt(SaveExtension());
  Save3dModelDialog->SetOptions(Save3dModelDialog->Options() | TOpenOptions{ofOverwritePrompt});
}

// ---- the volume's life ------------------------------------------------------------------------

void Tgl3DForm::CreateInterpolVolume() {
  if (!D3Interpol) D3Interpol = std::make_unique<T3DInterpol>(*VolumeAllocator);
  SetupInterpolationGrid();
}

void Tgl3DForm::FreeInterpolVolume() {
  if (D3Interpol) D3Interpol->FreePnt();
  HideFacePlanes();
  D3Interpol.reset();
  ProfileIndex.reset();
}

void Tgl3DForm::HideFacePlanes() {
  for (TGLPlane* plane : FacePlanes)
    if (plane) plane->SetVisible(false);
}

// ---- the grid ---------------------------------------------------------------------------------

bool Tgl3DForm::SetupInterpolationGrid() {
  if (!NoLoad3D) return GridFits(*this);
  if (D3Interpol) D3Interpol->FreePnt();
  HideFacePlanes();
  TGridBox box;
  box.iXStart = static_cast<float>(TBYZPosition->SelStart() / 1000);
  box.iXEnd = static_cast<float>(TBYZPosition->SelEnd() / 1000);
  box.iYStart = static_cast<float>(TBXZPosition->SelStart() / 1000);
  box.iYEnd = static_cast<float>(TBXZPosition->SelEnd() / 1000);
  box.iZStart = static_cast<float>(TBXYPosition->SelStart() / 1000);
  box.iZEnd = static_cast<float>(TBXYPosition->SelEnd() / 1000);
  box.dStepXa = static_cast<float>(dStepXEdit->ValueReal());
  box.dStepYa = static_cast<float>(dStepYEdit->ValueReal());
  box.dStepZa = static_cast<float>(dStepZEdit->ValueReal());
  SetupGrid(*this, SceneFrame(), box);
  CountXYZLabel->SetCaption(GridCountsText(*this));
  GrBoxInterpolation->SetHint(Format(LoadResString(SVolumeInterpolationPoints), {IntToStr(GridMillionPoints(*this))}));
  return GridFits(*this);
}

bool Tgl3DForm::RefuseTooLargeGrid() {
  if (GridFits(*this)) return false;
  ShowMessage(Format(LoadResString(SVolumeGridTooLarge), {IntToStr(LargestCount(*this))}));
  return true;
}

bool Tgl3DForm::MapFitsMemory() {
  // The map's bytes and its row references, whole MB up.
  const long double bytes = static_cast<long double>(CountX) * CountZ + 8.0L * CountX;
  const int64_t necessary = static_cast<int64_t>(std::ceil(bytes / 1048576.0L));
  const int64_t available = AvailableMemoryMB(*MemoryStatus, RunMemoryLimitMB(*MemoryStatus));
  if (necessary <= available) return true;
  ShowMessage(Format(LoadResString(SVolumeInsufficientMemory), {IntToStr(available), IntToStr(necessary)}));
  return false;
}

// ---- the column map -------------------------------------------------------------------------------

void Tgl3DForm::TakeProfileShapes() {
  ProfileShapes.clear();
  for (const auto& shown : arProfile) {
    const T3DProfile& profile = *shown;
    TProfileNearShape shape;
    shape.isGPS = profile.isGPS;
    shape.Xa1 = profile.Xa1, shape.Za1 = profile.Za1, shape.Xa2 = profile.Xa2, shape.Za2 = profile.Za2;
    shape.aDForProfileNear = profile.aDForProfileNear;
    if (profile.isGPS && profile.ProjectProfile) {
      // Trace 0 upward while the profile gives a position.
      double x = 0, y = 0;
      for (int64_t trace = 0; profile.ProjectProfile->GetXYcoordAtTraceGPS(trace, x, y); ++trace)
        shape.Positions.push_back({x, y});
    }
    ProfileShapes.push_back(std::move(shape));
  }
}

bool Tgl3DForm::IsProfileNear(int32_t p, float r, float Xa, float Za) const {
  if (p < 0 || static_cast<size_t>(p) >= ProfileShapes.size()) return false;
  return ::IsProfileNear(ProfileShapes[static_cast<size_t>(p)], r, Xa, Za);
}

void Tgl3DForm::CalculateiMap() {
  Count0map = Count1map = 0;
  if (!D3Interpol || !D3Interpol->HasMap()) return;
  ResetCalcProgress(int64_t{D3Interpol->CountX()} * D3Interpol->CountZ());
  const TVector3f start = SceneToAbsolute(iXStart, iYStart, iZStart);
  const float radius = ModeInterpolation == miMigration3Dtime ? MaxDepth + MaxNullShift : Rfn;
  TColumnMapArea area;
  area.a1s = start.X;
  area.a3s = start.Z;
  area.dStepXa = dStepXa;
  area.dStepZa = dStepZa;
  // The index covers the cells' plan points, built once for the map and the
  // workers that follow it.
  const float xLast = PlanCellX(area, D3Interpol->CountX() - 1), zLast = PlanCellZ(area, D3Interpol->CountZ() - 1);
  TakeProfileShapes();
  ProfileIndex = std::make_unique<TProfileBuckets>(
      ProfileShapes, radius,
      TPlanArea{std::min(area.a3s, xLast), std::max(area.a3s, xLast), std::min(area.a1s, zLast),
                std::max(area.a1s, zLast)});
  area.Profiles = ProfileIndex.get();
  const T3DInterpol::TMapCounts counts =
      D3Interpol->CalculateiMap(area, [this] { StepCalcProgress(); }, [this](int32_t) { ShowCalcProgress(); });
  Count0map = counts.Count0map;
  Count1map = counts.Count1map;
  GrBoxInterpolation->SetHint(Format(LoadResString(SVolumeRamForInterpolation), {IntToStr(MappedRamMB(*this))}));
}

std::optional<T3DInterpol::TMapCounts> Tgl3DForm::MapColumns() {
  if (!D3Interpol || !D3Interpol->createiMap(CountX, CountZ)) return std::nullopt;
  CalculateiMap();
  return T3DInterpol::TMapCounts{Count0map, Count1map};
}

bool Tgl3DForm::ColumnNearProfile(int32_t i, int32_t k) const {
  return D3Interpol && D3Interpol->HasMap() && i >= 0 && i < D3Interpol->CountX() && k >= 0 &&
         k < D3Interpol->CountZ() && D3Interpol->MapAt(i, k) != 0;
}

std::vector<TProfileNearShape> Tgl3DForm::TakeNearShapes() {
  TakeProfileShapes();
  return ProfileShapes;
}

std::vector<uint8_t> Tgl3DForm::ColumnVoxels() const {
  std::vector<uint8_t> voxels;
  if (!D3Interpol || !D3Interpol->HasColumns()) return voxels;
  const T3DInterpol& v = *D3Interpol;
  for (int32_t i = 0; i < v.CountX(); ++i)
    for (int32_t k = 0; k < v.CountZ(); ++k)
      if (const uint8_t* column = v.MapAt(i, k) == 1 ? v.Column(i, k) : nullptr)
        voxels.insert(voxels.end(), column, column + v.CountY());
  return voxels;
}

// ---- conversions ------------------------------------------------------------------------------

TVector3f Tgl3DForm::SceneToAbsolute(float sx, float sy, float sz) const {
  return ::SceneToAbsolute(SceneFrame(), sx, sy, sz);
}

TVector3f Tgl3DForm::AbsoluteToScene(float a1, float a2, float a3) const {
  return ::AbsoluteToScene(SceneFrame(), a1, a2, a3);
}

TVector3f Tgl3DForm::SceneLengthToAbsolute(float lx, float ly, float lz) const {
  return ::SceneLengthToAbsolute(SceneFrame(), lx, ly, lz);
}

TVector3f Tgl3DForm::AbsoluteLengthToScene(float l1, float l2, float l3) const {
  return ::AbsoluteLengthToScene(SceneFrame(), l1, l2, l3);
}

float Tgl3DForm::SceneYToAbsolute(float sy) const { return ::SceneYToAbsolute(SceneFrame(), sy); }

// ---- progress ---------------------------------------------------------------------------------

void Tgl3DForm::ResetCalcProgress(int64_t cells) {
  calcPercent_.store(0);
  dPercent = cells > 0 ? 100.0L / cells : 0;
}

void Tgl3DForm::StepCalcProgress(int64_t cells) {
  calcPercent_.fetch_add(static_cast<double>(dPercent * cells), std::memory_order_relaxed);
}

void Tgl3DForm::ShowCalcProgress() {
  if (!IsMainThread()) {
    if (!progressPosted_.exchange(true)) PostMessage(handle_, WM_SHOWCALCPROGRESS3D, 0, 0);
    return;
  }
  const double percent = CalcPercent();
  ProgressBar->SetVisible(true);
  lbPercent->SetVisible(true);
  lbPercent->SetCaption(FloatToStrF(percent, ffFixed, 15, 2) + QStringLiteral("%"));
  ProgressBar->SetPosition(static_cast<int>(std::clamp(std::trunc(percent), 0.0, 100.0)));
}

// ---- small services ---------------------------------------------------------------------------

bool Tgl3DForm::IsShiftDown() const { return KeyboardShiftState().Contains(ssShift); }

void Tgl3DForm::ColorPanelClick(TObject*) {
  TColor color = ColorPanel->Color();
  if (ChooseColor(color, ColorPanel)) {
    ColorPanel->SetColor(color);
    SetBackgroundColor(color);
  }
  View3dHost(context_).SetBackgroundColor3d(static_cast<uint32_t>(ColorPanel->Color()));
}

void Tgl3DForm::dStepXEditChangeFinish(TObject*) {
  QuerySaveChanged3DModel(dStepXEdit);
  SetupInterpolationGrid();
}

void Tgl3DForm::dStepYEditChangeFinish(TObject*) {
  QuerySaveChanged3DModel(dStepYEdit);
  SetupInterpolationGrid();
}

void Tgl3DForm::dStepZEditChangeFinish(TObject*) {
  QuerySaveChanged3DModel(dStepZEdit);
  SetupInterpolationGrid();
}
