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
#include "project/profile_gps_track.h"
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
  model_.VolumeAllocator = &HeapVolumeAllocator();
  model_.MemoryStatus = &SystemMemoryStatus();
  // Kept because ShowCalcProgress posts to this handle from other threads, where it does not touch
  // the form's controls.
  handle_ = Handle();
  SetMessageHandler(WM_SHOWCALCPROGRESS3D, [this](TMessage&) {
    // Cleared before the display: a request that arrives while the bar is being drawn then posts a
    // new message. Cleared afterwards, that request would be dropped.
    progressPosted_.store(false);
    ShowCalcProgress();
  });
  progress_.ProgressBar->SetMin(0);
  progress_.ProgressBar->SetMax(100);
  interpolation_.dStepXEdit->OnChangeFinish = [this](TObject* Sender) { dStepXEditChangeFinish(Sender); };
  interpolation_.dStepYEdit->OnChangeFinish = [this](TObject* Sender) { dStepYEditChangeFinish(Sender); };
  interpolation_.dStepZEdit->OnChangeFinish = [this](TObject* Sender) { dStepZEditChangeFinish(Sender); };
  palTab_.ColorPanel->OnClick = [this](TObject* Sender) { ColorPanelClick(Sender); };
  toolBar_.OpenToolButton->OnClick = [this](TObject*) { Open3dModel(QString()); };
  toolBar_.SaveToolButton->OnClick = [this](TObject*) { Save3dModel(true); };
  toolBar_.Open3dModelDialog = new TOpenDialog(this);
  toolBar_.Open3dModelDialog->SetDefaultExt(SaveExtension());
  toolBar_.Save3dModelDialog = new TSaveDialog(this);
  toolBar_.Save3dModelDialog->SetDefaultExt(SaveExtension());
  toolBar_.Save3dModelDialog->SetOptions(toolBar_.Save3dModelDialog->Options() | TOpenOptions{ofOverwritePrompt});
}

// ---- the volume's life ------------------------------------------------------------------------

void Tgl3DForm::CreateInterpolVolume() {
  // An existing volume object is kept; the grid setup empties it when it may rebuild the grid.
  if (!model_.D3Interpol) model_.D3Interpol = std::make_unique<T3DInterpol>(*model_.VolumeAllocator);
  SetupInterpolationGrid();
}

void Tgl3DForm::FreeInterpolVolume() {
  // The blocks go while the object still exists; its destructor then calls FreePnt again, which
  // finds nothing left.
  if (model_.D3Interpol) model_.D3Interpol->FreePnt();
  HideFacePlanes();
  model_.D3Interpol.reset();
  run_.ProfileIndex.reset();
}

void Tgl3DForm::HideFacePlanes() {
  for (TGLPlane* plane : faces_.FacePlanes)
    if (plane) plane->SetVisible(false);
}

// ---- the grid ---------------------------------------------------------------------------------

bool Tgl3DForm::SetupInterpolationGrid() {
  // With NoLoad3D false the volume and its grid are left as they are, and the selectors and step
  // edits are not read. The answer then only tells whether the present grid fits.
  if (!model_.NoLoad3D) return GridFits(grid_);
  // Map and columns belong to the former grid, so they go before the grid changes. The T3DInterpol
  // object itself stays, without a map until MapColumns makes one.
  if (model_.D3Interpol) model_.D3Interpol->FreePnt();
  HideFacePlanes();
  TGridBox box;
  // The selectors are crossed with the axes: the YZ selector gives the bounds along X, the XZ one
  // those along Y and the XY one those along Z. Their positions are divided by 1000 to get the
  // box's units.
  box.iXStart = static_cast<float>(interpolBox_.TBYZPosition->SelStart() / 1000);
  box.iXEnd = static_cast<float>(interpolBox_.TBYZPosition->SelEnd() / 1000);
  box.iYStart = static_cast<float>(interpolBox_.TBXZPosition->SelStart() / 1000);
  box.iYEnd = static_cast<float>(interpolBox_.TBXZPosition->SelEnd() / 1000);
  box.iZStart = static_cast<float>(interpolBox_.TBXYPosition->SelStart() / 1000);
  box.iZEnd = static_cast<float>(interpolBox_.TBXYPosition->SelEnd() / 1000);
  box.dStepXa = static_cast<float>(interpolation_.dStepXEdit->ValueReal());
  box.dStepYa = static_cast<float>(interpolation_.dStepYEdit->ValueReal());
  box.dStepZa = static_cast<float>(interpolation_.dStepZEdit->ValueReal());
  SetupGrid(grid_, SceneFrame(), box);
  ShowGridCounts();
  return GridFits(grid_);
}

void Tgl3DForm::ShowGridCounts() {
  interpolation_.CountXYZLabel->SetCaption(GridCountsText(grid_));
  interpolation_.GrBoxInterpolation->SetHint(
      Format(LoadResString(SVolumeInterpolationPoints), {IntToStr(GridMillionPoints(grid_))}));
}

bool Tgl3DForm::RefuseTooLargeGrid() {
  // True means that the grid was refused and the user has been told, so a caller stops there.
  if (GridFits(grid_)) return false;
  ShowMessage(Format(LoadResString(SVolumeGridTooLarge), {IntToStr(LargestCount(grid_))}));
  return true;
}

bool Tgl3DForm::MapFitsMemory() {
  // The map's bytes and its row references, whole MB up.
  const long double bytes = static_cast<long double>(grid_.CountX) * grid_.CountZ + 8.0L * grid_.CountX;
  // A grid of 2000 by 3000 columns needs 6,000,000 + 16,000 bytes, about 5.74 MB, so 6 is asked
  // for. The product is formed in long double, where two large 32-bit counts do not overflow.
  const int64_t necessary = static_cast<int64_t>(std::ceil(bytes / 1048576.0L));
  // Only the map is weighed here, because the number of columns to allocate is known only once the
  // map has been filled.
  const int64_t available = AvailableMemoryMB(*model_.MemoryStatus, RunMemoryLimitMB(*model_.MemoryStatus));
  if (necessary <= available) return true;
  ShowMessage(Format(LoadResString(SVolumeInsufficientMemory), {IntToStr(available), IntToStr(necessary)}));
  return false;
}

// ---- the column map -------------------------------------------------------------------------------

void Tgl3DForm::TakeProfileShapes() {
  // One shape is added per entry of arProfile, in the same order, even for a GPS profile that ends
  // up without positions. The index p of IsProfileNear relies on that order.
  run_.ProfileShapes.clear();
  for (const auto& shown : model_.arProfile) {
    const T3DProfile& profile = *shown;
    TProfileNearShape shape;
    shape.isGPS = profile.isGPS;
    shape.Xa1 = profile.Xa1, shape.Za1 = profile.Za1, shape.Xa2 = profile.Xa2, shape.Za2 = profile.Za2;
    shape.aDForProfileNear = profile.aDForProfileNear;
    if (profile.isGPS && profile.ProjectProfile) {
      // The traces its fixes place, from the first fix to the last: a column
      // near the track's head or tail alone has no trace near it that gives
      // points.
      const TProfileGpsTrack& track = profile.ProjectProfile->Gps();
      // An exclusive upper bound. The loop also ends at the first trace without coordinates and
      // keeps the positions gathered before it.
      const int64_t placed = track.PointsByFixes();
      double x = 0, y = 0;
      for (int64_t trace = track.FirstPointByFixes();
           trace < placed && profile.ProjectProfile->GetXYcoordAtTraceGPS(trace, x, y); ++trace)
        shape.Positions.push_back({x, y});
    }
    run_.ProfileShapes.push_back(std::move(shape));
  }
}

bool Tgl3DForm::IsProfileNear(int32_t p, float r, float Xa, float Za) const {
  // The answer comes from the shapes last taken, not from arProfile as it is now; an index outside
  // them is simply not near.
  if (p < 0 || static_cast<size_t>(p) >= run_.ProfileShapes.size()) return false;
  return ::IsProfileNear(run_.ProfileShapes[static_cast<size_t>(p)], r, Xa, Za);
}

void Tgl3DForm::CalculateiMap() {
  // Cleared before the early return, so that without a map the grid does not keep the counts of an
  // earlier one.
  grid_.Count0map = grid_.Count1map = 0;
  if (!model_.D3Interpol || !model_.D3Interpol->HasMap()) return;
  // Widened before multiplying, as the cell count may exceed 32 bits. One step per cell then adds
  // up to about 100 percent.
  ResetCalcProgress(int64_t{model_.D3Interpol->CountX()} * model_.D3Interpol->CountZ());
  // The map works in metres, so the box's start corner is converted first. Its X becomes a1s, from
  // which k counts down, and its Z becomes a3s, from which i counts up.
  const TVector3f start = SceneToAbsolute(grid_.iXStart, grid_.iYStart, grid_.iZStart);
  // In the miMigration3Dtime mode the reach follows from the depth and null shift maxima; the
  // other modes take Rfn.
  const float radius = run_.ModeInterpolation == miMigration3Dtime ? model_.MaxDepth + model_.MaxNullShift : run_.Rfn;
  TColumnMapArea area;
  area.a1s = start.X;
  area.a3s = start.Z;
  area.dStepXa = grid_.dStepXa;
  area.dStepZa = grid_.dStepZa;
  // The index covers the cells' plan points, built once for the map and the
  // workers that follow it.
  const float xLast = PlanCellX(area, model_.D3Interpol->CountX() - 1),
              zLast = PlanCellZ(area, model_.D3Interpol->CountZ() - 1);
  // Must come before the index is built, or the map would follow profiles that were shown earlier.
  TakeProfileShapes();
  run_.ProfileIndex =
      std::make_unique<TProfileBuckets>(run_.ProfileShapes, radius,
                                        TPlanArea{std::min(area.a3s, xLast), std::max(area.a3s, xLast),
                                                  std::min(area.a1s, zLast), std::max(area.a1s, zLast)});
  area.Profiles = run_.ProfileIndex.get();
  // Progress is counted per cell but drawn per row, which spares the controls an update for each
  // cell.
  const T3DInterpol::TMapCounts counts = model_.D3Interpol->CalculateiMap(
      area, [this] { StepCalcProgress(); }, [this](int32_t) { ShowCalcProgress(); });
  grid_.Count0map = counts.Count0map;
  grid_.Count1map = counts.Count1map;
  interpolation_.GrBoxInterpolation->SetHint(
      Format(LoadResString(SVolumeRamForInterpolation), {IntToStr(MappedRamMB(grid_))}));
}

std::optional<T3DInterpol::TMapCounts> Tgl3DForm::MapColumns() {
  // No value means that there is no volume object or that createiMap failed. A map in which no
  // column is near a profile still answers, with Count1map 0.
  if (!model_.D3Interpol || !model_.D3Interpol->createiMap(grid_.CountX, grid_.CountZ)) return std::nullopt;
  CalculateiMap();
  return T3DInterpol::TMapCounts{grid_.Count0map, grid_.Count1map};
}

bool Tgl3DForm::ColumnNearProfile(int32_t i, int32_t k) const {
  // MapAt checks neither the map nor its indices, so both are tested first and a cell outside the
  // map is simply not near.
  return model_.D3Interpol && model_.D3Interpol->HasMap() && i >= 0 && i < model_.D3Interpol->CountX() && k >= 0 &&
         k < model_.D3Interpol->CountZ() && model_.D3Interpol->MapAt(i, k) != 0;
}

std::vector<TProfileNearShape> Tgl3DForm::TakeNearShapes() {
  TakeProfileShapes();
  // Returns a copy, which a later refresh of the stored shapes does not change.
  return run_.ProfileShapes;
}

std::vector<uint8_t> Tgl3DForm::ColumnVoxels() const {
  std::vector<uint8_t> voxels;
  if (!model_.D3Interpol || !model_.D3Interpol->HasColumns()) return voxels;
  const T3DInterpol& v = *model_.D3Interpol;
  // Columns follow each other by i, then k, each with CountY bytes. Absent ones are skipped
  // without a mark, so three mapped columns of 4 voxels give 12 bytes and the map is needed to
  // place them.
  for (int32_t i = 0; i < v.CountX(); ++i)
    for (int32_t k = 0; k < v.CountZ(); ++k)
      if (const uint8_t* column = v.MapAt(i, k) == 1 ? v.Column(i, k) : nullptr)
        voxels.insert(voxels.end(), column, column + v.CountY());
  return voxels;
}

// ---- conversions ------------------------------------------------------------------------------

TVector3f Tgl3DForm::SceneToAbsolute(float sx, float sy, float sz) const {
  // The leading :: picks the free function; without it the name would find this member, which
  // takes no frame.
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
  // For 200 cells a step is 0.5 percent, so StepCalcProgress(50) adds 25. Zero cells give a step
  // of 0 instead of a division by zero.
  run_.dPercent = cells > 0 ? 100.0L / cells : 0;
}

void Tgl3DForm::StepCalcProgress(int64_t cells) {
  // Several threads may add at once. Relaxed order is enough because just the sum matters and no
  // other data is published through it. The step size must stay unchanged while they run.
  calcPercent_.fetch_add(static_cast<double>(run_.dPercent * cells), std::memory_order_relaxed);
}

void Tgl3DForm::ShowCalcProgress() {
  if (!IsMainThread()) {
    // The exchange lets one message wait in the queue at a time, however many rows the workers
    // finish meanwhile. The handler calls this method again on the main thread, which reads the
    // percentage of that moment.
    if (!progressPosted_.exchange(true)) PostMessage(handle_, WM_SHOWCALCPROGRESS3D, 0, 0);
    return;
  }
  const double percent = CalcPercent();
  progress_.ProgressBar->SetVisible(true);
  progress_.lbPercent->SetVisible(true);
  // The label shows the sum rounded and unclamped, the bar the truncated one: 99.996 reads 100.00%
  // while the bar stands at 99. Rounding in many small additions can pass 100, hence the clamp
  // below.
  progress_.lbPercent->SetCaption(FloatToStrF(percent, ffFixed, 15, 2) + QStringLiteral("%"));
  progress_.ProgressBar->SetPosition(static_cast<int>(std::clamp(std::trunc(percent), 0.0, 100.0)));
}

// ---- small services ---------------------------------------------------------------------------

bool Tgl3DForm::IsShiftDown() const { return KeyboardShiftState().Contains(ssShift); }

void Tgl3DForm::ColorPanelClick(TObject*) {
  TColor color = palTab_.ColorPanel->Color();
  if (ChooseColor(color, palTab_.ColorPanel)) {
    palTab_.ColorPanel->SetColor(color);
    SetBackgroundColor(color);
  }
  // Reached after a cancelled dialog too; the host then gets the panel's unchanged colour.
  View3dHost(context_).SetBackgroundColor3d(static_cast<uint32_t>(palTab_.ColorPanel->Color()));
}

void Tgl3DForm::dStepXEditChangeFinish(TObject*) {
  // Runs before the grid setup, which may release the volume. The Y and Z handlers keep the same
  // order.
  QuerySaveChanged3DModel(interpolation_.dStepXEdit);
  SetupInterpolationGrid();
}

void Tgl3DForm::dStepYEditChangeFinish(TObject*) {
  QuerySaveChanged3DModel(interpolation_.dStepYEdit);
  SetupInterpolationGrid();
}

void Tgl3DForm::dStepZEditChangeFinish(TObject*) {
  QuerySaveChanged3DModel(interpolation_.dStepZEdit);
  SetupInterpolationGrid();
}
