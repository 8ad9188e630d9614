// The volume shown as six slice pictures on planes at the ends of the shown
// range (volume_faces.h says which voxel each pixel shows), their palette, and
// the cross-section controls that put both slices of an axis on one sample.

#include "view3d/gl3d_form.h"

#include "engine3d/material.h"
#include "engine3d/texture.h"
#include "platform/rtl/rounding.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/messages.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/track_bar.h"
#include "scene3d/graph.h"
#include "scene3d/objects.h"
#include "view3d/interpol_volume.h"
#include "view3d/range_selector.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace gl3d_faces {
namespace {

// Tag of the face planes below DummyCube1.
constexpr int kFacePlaneTag = 4;
// The first face item of clbXYZ ("X1"); items 6 .. 11 follow the face codes.
constexpr int kFirstFaceItem = 6;
// The slices lie this far inside their bounds, so a pair at one place still
// shows both.
constexpr float kSliceInset = 0.0001f;
// What a new picture's brush paints: the middle grey.
constexpr TColor kFaceBrush = 0x007F7F7F;

// The turn in which the input of the sliders and up-downs is applied.
constexpr UINT WM_VIEWUPDATE3D = WM_USER + 432;

// Track-bar value of a scene position (thousandths).
int Thousandths(float v) { return RoundToInt32(static_cast<long double>(v) * 1000); }

}  // namespace
}  // namespace gl3d_faces

// ---- pictures ------------------------------------------------------------------------------------

bool Tgl3DForm::VolumeHoldsData() const {
  return model_.D3Interpol && model_.D3Interpol->HasColumns() && model_.D3Interpol->CountX() == grid_.CountX &&
         model_.D3Interpol->CountY() == grid_.CountY && model_.D3Interpol->CountZ() == grid_.CountZ &&
         grid_.CountX > 0 && grid_.CountY > 0 && grid_.CountZ > 0;
}

uint8_t Tgl3DForm::LayerPeakSample(int32_t i, int32_t k, int32_t width, int32_t j) const {
  if (!VolumeHoldsData() || i < 0 || i >= grid_.CountX || k < 0 || k >= grid_.CountZ) return T3DInterpol::NoData;
  return ColumnLayerPeak(model_.D3Interpol->Column(i, k), grid_.CountY, width, j);
}

void Tgl3DForm::FillFaceBitmap(const QString& name, int32_t iStart, int32_t iEnd, int32_t jStart, int32_t jEnd,
                               int32_t kStart, int32_t kEnd) {
  const int code = FaceCodeOf(name);
  if (code < 0 || !VolumeHoldsData()) return;
  TBitmap* picture = faces_.FaceBitmaps[static_cast<size_t>(code)].get();
  if (!picture) return;
  // A face one row deep is filled like any other: its old pixels would be
  // those of another size.
  FillFacePixels(*picture, code, *model_.D3Interpol, TFaceBounds{iStart, iEnd, jStart, jEnd, kStart, kEnd},
                 run_.CountSumPixelLayer);
}

void Tgl3DForm::SetVisibleInterpolPlanes(bool visible) {
  for (TGLPlane* plane : faces_.FacePlanes)
    if (plane) plane->SetVisible(visible);
}

void Tgl3DForm::ApplyFacePlaneChecks() {
  for (int code = 0; code < FaceCount; ++code)
    if (TGLPlane* plane = faces_.FacePlanes[static_cast<size_t>(code)])
      plane->SetVisible(showLists_.clbXYZ->Checked(gl3d_faces::kFirstFaceItem + code));
}

void Tgl3DForm::ChangeBMPInterpolPal(const TMaxLogPalette* palette) {
  if (palette)
    palette_.FacePal = std::make_unique<TMaxLogPalette>(*palette);
  else
    palette_.FacePal.reset();
  for (auto& picture : faces_.FaceBitmaps)
    if (picture) picture->SetPalette(palette_.FacePal ? CreatePalette(*palette_.FacePal) : GetGrayPalette());
  CreateInterpolBMP(-1);
}

TFaceAxisRange Tgl3DForm::FaceAxisRange(int axis) const {
  // Cross sections put both slices of an axis on its track bar; a depth
  // series moves the grids to each cut; else the slices lie on the grids.
  const bool crossSection = view_.Visible3plane && !(slices_.SliceSeriesRunning && axis == 2);
  const auto bounds = [&](const TTrackBar& bar, float gridLo, float gridHi) {
    const float at = static_cast<float>(bar.Position() / 1000.0);
    return crossSection ? std::pair{at, at} : std::pair{gridLo, gridHi};
  };
  switch (axis) {
    case 0: {
      const auto [lo, hi] = bounds(*crossSections_.TBYZ3ViewPosition, scene_.YZGridStart->XSamplingScale()->Origin(),
                                   scene_.YZGridEnd->XSamplingScale()->Origin());
      return HorizontalFaceRange(grid_.iXStart, grid_.iXEnd, grid_.dStepZ, grid_.CountZ, lo, hi);
    }
    case 1: {
      const auto [lo, hi] = bounds(*crossSections_.TBXY3ViewPosition, scene_.XYGridStart->ZSamplingScale()->Origin(),
                                   scene_.XYGridEnd->ZSamplingScale()->Origin());
      return HorizontalFaceRange(grid_.iZStart, grid_.iZEnd, grid_.dStepX, grid_.CountX, lo, hi);
    }
    default: {
      const auto [lo, hi] = bounds(*crossSections_.TBXZ3ViewPosition, scene_.XZGridStart->YSamplingScale()->Origin(),
                                   scene_.XZGridEnd->YSamplingScale()->Origin());
      return DepthFaceRange(grid_.iYStart, grid_.iYEnd, grid_.dStepY, grid_.CountY, lo, hi);
    }
  }
}

void Tgl3DForm::FillAxisFaces(int axis) {
  // Each picture over the whole volume on its free indices, at the slice
  // index of its axis.
  const int32_t lastI = grid_.CountX - 1, lastJ = grid_.CountY - 1, lastK = grid_.CountZ - 1;
  const TFaceAxisRange& r = faces_.FaceRanges[static_cast<size_t>(axis)];
  const std::array<TFaceBounds, 2> bounds =
      axis == 0   ? std::array<TFaceBounds, 2>{{{0, lastI, 0, lastJ, r.Start, r.Start}, {0, lastI, 0, lastJ, r.End, r.End}}}
      : axis == 1 ? std::array<TFaceBounds, 2>{{{r.Start, r.Start, 0, lastJ, 0, lastK}, {r.End, r.End, 0, lastJ, 0, lastK}}}
                  : std::array<TFaceBounds, 2>{{{0, lastI, r.Start, r.Start, 0, lastK}, {0, lastI, r.End, r.End, 0, lastK}}};
  for (int side = 0; side < 2; ++side) {
    const int code = 2 * axis + side;
    const TFaceSize size = FaceBitmapSize(code, grid_.CountX, grid_.CountY, grid_.CountZ);
    TBitmap& picture = *faces_.FaceBitmaps[static_cast<size_t>(code)];
    if (picture.Width() != size.Width || picture.Height() != size.Height) picture.SetSize(size.Width, size.Height);
    const TFaceBounds& b = bounds[static_cast<size_t>(side)];
    FillFaceBitmap(FaceName(code), b.iStart, b.iEnd, b.jStart, b.jEnd, b.kStart, b.kEnd);
  }
}

void Tgl3DForm::PlaceFacePlane(int code) {
  // Centred on the volume on the free axes, each slice at its bound.
  const TFaceAxisRange &x = faces_.FaceRanges[0], &y = faces_.FaceRanges[1], &z = faces_.FaceRanges[2];
  const float cx = (grid_.iXStart + grid_.iXEnd) / 2, cy = (grid_.iYStart + grid_.iYEnd) / 2,
              cz = (grid_.iZStart + grid_.iZEnd) / 2;
  const float wx = std::fabs(grid_.iXEnd - grid_.iXStart), wy = std::fabs(grid_.iYEnd - grid_.iYStart),
              wz = std::fabs(grid_.iZEnd - grid_.iZStart);
  struct TPlacing {
    TVector3f Direction, Position;
    float Width, Height;
  };
  const std::array<TPlacing, FaceCount> placing{{
      {{{{-1, 0, 0}}}, {{{x.Lo + gl3d_faces::kSliceInset, cy, cz}}}, wz, wy},
      {{{{1, 0, 0}}}, {{{x.Hi - gl3d_faces::kSliceInset, cy, cz}}}, wz, wy},
      {{{{0, 0, -1}}}, {{{cx, cy, y.Lo + gl3d_faces::kSliceInset}}}, wx, wy},
      {{{{0, 0, 1}}}, {{{cx, cy, y.Hi - gl3d_faces::kSliceInset}}}, wx, wy},
      {{{{0, -1, 0}}}, {{{cx, z.Lo + gl3d_faces::kSliceInset, cz}}}, wx, wz},
      {{{{0, 1, 0}}}, {{{cx, z.Hi - gl3d_faces::kSliceInset, cz}}}, wx, wz},
  }};
  const TPlacing& p = placing[static_cast<size_t>(code)];
  TGLPlane* plane = faces_.FacePlanes[static_cast<size_t>(code)];
  plane->Direction()->SetVector(p.Direction.X, p.Direction.Y, p.Direction.Z);
  if (code < fcY0) plane->Up()->SetVector(0, -1, 0);
  plane->SetWidth(p.Width);
  plane->SetHeight(p.Height);
  plane->Position()->SetPoint(p.Position.X, p.Position.Y, p.Position.Z);
}

void Tgl3DForm::TextureFacePlane(int code) {
  // One texel a voxel.
  TGLTexture& texture = faces_.FacePlanes[static_cast<size_t>(code)]->Material()->Texture();
  texture.Assign(static_cast<TGraphic*>(faces_.FaceBitmaps[static_cast<size_t>(code)].get()));
  texture.SetDisabled(false);
}

void Tgl3DForm::CreateInterpolBMP(int32_t) {
  // The run's workers write the columns: the faces are built at its end.
  if (columnsBusy_) {
    facesDeferred_ = true;
    return;
  }
  facesDeferred_ = false;
  // A complete rebuild leaves nothing for a pending one.
  ViewUpdates.Drop(vuFaces);
  // 1-2: no volume hides the planes; else they are made anew.
  if (!model_.D3Interpol || grid_.CountX + grid_.CountY + grid_.CountZ == 0) {
    SetVisibleInterpolPlanes(false);
    return;
  }
  // A series of cuts takes its pictures from the volume itself; the faces and
  // their planes keep the user's cut until its end.
  const bool seriesRunning = slices_.SliceSeriesRunning;
  if (!seriesRunning &&
      std::any_of(faces_.FacePlanes.begin(), faces_.FacePlanes.end(), [](TGLPlane* p) { return p != nullptr; })) {
    for (int i = scene_.DummyCube1->Count() - 1; i >= 0; --i) {
      TGLBaseSceneObject* child = scene_.DummyCube1->Children(i);
      if (child->Tag() != gl3d_faces::kFacePlaneTag) continue;
      child->Free();
    }
    faces_.FacePlanes.fill(nullptr);
  }
  // 3: the pictures live as long as the window.
  for (auto& picture : faces_.FaceBitmaps) {
    if (picture) continue;
    picture = std::make_unique<TBitmap>();
    picture->SetPixelFormat(pf8bit);
    picture->SetPalette(palette_.FacePal ? CreatePalette(*palette_.FacePal) : GetGrayPalette());
    picture->Canvas()->Brush()->SetColor(gl3d_faces::kFaceBrush);
  }
  if (!VolumeHoldsData() || !view_.FVisibleInterpolyacia) return;

  // 5-7: the shown range on each axis, clipped, as indices, snapped.
  faces_.FaceRanges = {FaceAxisRange(0), FaceAxisRange(1), FaceAxisRange(2)};
  if (seriesRunning) return;

  // 8: the pictures.
  for (int axis = 0; axis < 3; ++axis) FillAxisFaces(axis);

  // 9-10: the planes.
  const TMaterialOptions options = scene_.GLPlane1->Material()->MaterialOptions();
  for (int code = 0; code < FaceCount; ++code) {
    auto* plane = static_cast<TGLPlane*>(scene_.DummyCube1->AddNewChild(TGLPlane::StaticClass()));
    plane->SetName(FaceName(code));
    plane->SetTag(gl3d_faces::kFacePlaneTag);
    plane->SetPickable(false);
    plane->Material()->SetMaterialOptions(options);
    faces_.FacePlanes[static_cast<size_t>(code)] = plane;
    PlaceFacePlane(code);
  }
  // 11-12: the face list, then the pictures as textures.
  ApplyFacePlaneChecks();
  for (int code = 0; code < FaceCount; ++code) TextureFacePlane(code);
}

bool Tgl3DForm::FacesUpToDateButSlices() const {
  if (slices_.SliceSeriesRunning || !view_.FVisibleInterpolyacia || !VolumeHoldsData()) return false;
  for (int code = 0; code < FaceCount; ++code) {
    const TBitmap* picture = faces_.FaceBitmaps[static_cast<size_t>(code)].get();
    const TFaceSize size = FaceBitmapSize(code, grid_.CountX, grid_.CountY, grid_.CountZ);
    if (!faces_.FacePlanes[static_cast<size_t>(code)] || !picture || picture->Width() != size.Width ||
        picture->Height() != size.Height)
      return false;
  }
  return true;
}

void Tgl3DForm::UpdateFaces(uint32_t axes) {
  // The run's workers write the columns: the faces are built at its end.
  if (columnsBusy_) {
    facesDeferred_ = true;
    return;
  }
  // A volume, palette or show state that changed needs the whole rebuild;
  // else only the axes whose slice moved get new pictures and places.
  if (!FacesUpToDateButSlices()) {
    CreateInterpolBMP(-1);
    return;
  }
  for (int axis = 0; axis < 3; ++axis) {
    if ((axes & (vuFacesX << axis)) == 0) continue;
    const TFaceAxisRange range = FaceAxisRange(axis);
    TFaceAxisRange& shown = faces_.FaceRanges[static_cast<size_t>(axis)];
    if (range.Start == shown.Start && range.End == shown.End && range.Lo == shown.Lo && range.Hi == shown.Hi) continue;
    shown = range;
    FillAxisFaces(axis);
    for (int code = 2 * axis; code < 2 * axis + 2; ++code) {
      PlaceFacePlane(code);
      TextureFacePlane(code);
    }
  }
}

// ---- input coalesced into one update a turn ------------------------------------------------------

void Tgl3DForm::RequestViewUpdate(uint32_t what) { ViewUpdates.Request(what); }

void Tgl3DForm::PostViewUpdate() { PostMessage(Handle(), gl3d_faces::WM_VIEWUPDATE3D, 0, 0); }

void Tgl3DForm::FlushViewUpdates() { ViewUpdates.Run(); }

void Tgl3DForm::ApplyViewUpdates(uint32_t what) {
  if (what & vuMarkers) TrackBarSizeMarkersChange(showLists_.TrackBarSizeMarkers);
  if (what & vuZoom) TrackBarScaleChange(toolBar_.TrackBarScale);
  // A run's end rebuilds every face; meanwhile the columns are the workers'.
  if ((what & vuFaces) != 0 && !InterpolationRunning()) UpdateFaces(what & vuFaces);
}

// ---- what the window's other units call ------------------------------------------------------------

void Tgl3DForm::RebuildVolumeFaces() { CreateInterpolBMP(-1); }

// ---- cross sections --------------------------------------------------------------------------------

void Tgl3DForm::ch3planeClick(TObject*) {
  view_.Visible3plane = crossSections_.ch3plane->Checked();
  SwitchThreePlaneMode(view_.Visible3plane);
}

void Tgl3DForm::ConnectCrossSections() {
  SetMessageHandler(gl3d_faces::WM_VIEWUPDATE3D, [this](TMessage&) { ViewUpdates.Run(); });
  crossSections_.ch3plane->OnClick = [this](TObject* sender) { ch3planeClick(sender); };
  crossSections_.chYZ3visible->OnClick = [this](TObject* sender) { chYZ3visibleClick(sender); };
  crossSections_.chXY3visible->OnClick = [this](TObject* sender) { chXY3visibleClick(sender); };
  crossSections_.chXZ3visible->OnClick = [this](TObject* sender) { chXZ3visibleClick(sender); };
  crossSections_.TBYZ3ViewPosition->OnChange = [this](TObject* sender) {
    if (!view_.CrossSectionsSetting) TBYZ3ViewPositionChange(sender);
  };
  crossSections_.TBXY3ViewPosition->OnChange = [this](TObject* sender) {
    if (!view_.CrossSectionsSetting) TBXY3ViewPositionChange(sender);
  };
  crossSections_.TBXZ3ViewPosition->OnChange = [this](TObject* sender) {
    if (!view_.CrossSectionsSetting) TBXZ3ViewPositionChange(sender);
  };
}

void Tgl3DForm::SwitchThreePlaneMode(bool on) {
  // Without the cross sections the slices go back to the boundaries.
  if (!on) {
    RequestViewUpdate(vuFaces);
    return;
  }
  crossSections_.GrBoxCrossSections->SetVisible(true);
  // A box that changes runs its click; one checked already is applied here.
  using TClick = void (Tgl3DForm::*)(TObject*);
  const std::array<std::pair<TCheckBox*, TClick>, 3> boxes{
      {{crossSections_.chYZ3visible, &Tgl3DForm::chYZ3visibleClick},
       {crossSections_.chXY3visible, &Tgl3DForm::chXY3visibleClick},
       {crossSections_.chXZ3visible, &Tgl3DForm::chXZ3visibleClick}}};
  for (const auto& [check, click] : boxes) {
    if (check->Checked())
      (this->*click)(check);
    else
      check->SetChecked(true);
  }
  // Thousandths of a scene unit, over the volume; the handlers run once each
  // below.
  const bool setting = view_.CrossSectionsSetting;
  view_.CrossSectionsSetting = true;
  crossSections_.TBYZ3ViewPosition->SetRange(gl3d_faces::Thousandths(grid_.iXStart),
                                             gl3d_faces::Thousandths(grid_.iXEnd));
  crossSections_.TBXY3ViewPosition->SetRange(gl3d_faces::Thousandths(grid_.iZStart),
                                             gl3d_faces::Thousandths(grid_.iZEnd));
  crossSections_.TBXZ3ViewPosition->SetRange(gl3d_faces::Thousandths(grid_.iYStart),
                                             gl3d_faces::Thousandths(grid_.iYEnd));
  crossSections_.TBYZ3ViewPosition->SetPosition(RoundToInt32(boundaries_.TBYZViewPosition->SelStart()));
  crossSections_.TBXY3ViewPosition->SetPosition(RoundToInt32(boundaries_.TBXYViewPosition->SelEnd()));
  crossSections_.TBXZ3ViewPosition->SetPosition(RoundToInt32(boundaries_.TBXZViewPosition->SelEnd()));
  view_.CrossSectionsSetting = setting;
  TBYZ3ViewPositionChange(crossSections_.TBYZ3ViewPosition);
  TBXY3ViewPositionChange(crossSections_.TBXY3ViewPosition);
  TBXZ3ViewPositionChange(crossSections_.TBXZ3ViewPosition);
  // The slices are there when it returns; the boundary grids show only
  // with "XYZ Grid" (or while the pointer is on an up-down).
  FlushViewUpdates();
  if (!VisibleAllXYZGrid()) HidePlaneGrids();
}

void Tgl3DForm::ClampCrossSectionTrackBars() {
  const auto clamp = [](TTrackBar& bar, float start, float end) {
    const long double lo = static_cast<long double>(start) * 1000, hi = static_cast<long double>(end) * 1000;
    if (bar.Position() < lo) bar.SetPosition(gl3d_faces::Thousandths(start));
    if (bar.Position() > hi) bar.SetPosition(gl3d_faces::Thousandths(end));
  };
  const bool setting = view_.CrossSectionsSetting;
  view_.CrossSectionsSetting = true;
  clamp(*crossSections_.TBYZ3ViewPosition, grid_.iXStart, grid_.iXEnd);
  clamp(*crossSections_.TBXY3ViewPosition, grid_.iZStart, grid_.iZEnd);
  clamp(*crossSections_.TBXZ3ViewPosition, grid_.iYStart, grid_.iYEnd);
  view_.CrossSectionsSetting = setting;
}

void Tgl3DForm::KeepCrossSectionsInBoundaries() {
  // A boundary moved past a cross section takes it along: the slices stay
  // inside what the boundaries keep, so a cut to them leaves them whole.
  const bool setting = view_.CrossSectionsSetting;
  view_.CrossSectionsSetting = true;
  const std::array<std::pair<TTrackBar*, TRangeSelector*>, 3> axes{
      {{crossSections_.TBYZ3ViewPosition, boundaries_.TBYZViewPosition},
       {crossSections_.TBXY3ViewPosition, boundaries_.TBXYViewPosition},
       {crossSections_.TBXZ3ViewPosition, boundaries_.TBXZViewPosition}}};
  for (int axis = 0; axis < 3; ++axis) {
    auto [bar, selector] = axes[static_cast<size_t>(axis)];
    const int lo = static_cast<int>(std::ceil(selector->SelStart())), hi = static_cast<int>(std::floor(selector->SelEnd()));
    if (lo > hi) continue;
    const int at = std::clamp(bar->Position(), lo, hi);
    if (at == bar->Position()) continue;
    bar->SetPosition(at);
    RequestViewUpdate(vuFacesX << axis);
  }
  view_.CrossSectionsSetting = setting;
}

void Tgl3DForm::CrossSectionMoved(int axis) {
  // The slices of the axis go to the track bar; the boundaries stay.
  ClampCrossSectionTrackBars();
  KeepCrossSectionsInBoundaries();
  RequestViewUpdate(vuFacesX << axis);
}

void Tgl3DForm::TBYZ3ViewPositionChange(TObject*) { CrossSectionMoved(0); }

void Tgl3DForm::TBXY3ViewPositionChange(TObject*) { CrossSectionMoved(1); }

void Tgl3DForm::TBXZ3ViewPositionChange(TObject*) { CrossSectionMoved(2); }

void Tgl3DForm::chYZ3visibleClick(TObject*) {
  showLists_.clbXYZ->SetChecked(gl3d_faces::kFirstFaceItem + fcX0, crossSections_.chYZ3visible->Checked());
  showLists_.clbXYZ->SetChecked(gl3d_faces::kFirstFaceItem + fcX1, crossSections_.chYZ3visible->Checked());
  clbXYZClick(showLists_.clbXYZ);
}

void Tgl3DForm::chXY3visibleClick(TObject*) {
  showLists_.clbXYZ->SetChecked(gl3d_faces::kFirstFaceItem + fcZ0, crossSections_.chXY3visible->Checked());
  showLists_.clbXYZ->SetChecked(gl3d_faces::kFirstFaceItem + fcZ1, crossSections_.chXY3visible->Checked());
  clbXYZClick(showLists_.clbXYZ);
}

void Tgl3DForm::chXZ3visibleClick(TObject*) {
  showLists_.clbXYZ->SetChecked(gl3d_faces::kFirstFaceItem + fcY0, crossSections_.chXZ3visible->Checked());
  showLists_.clbXYZ->SetChecked(gl3d_faces::kFirstFaceItem + fcY1, crossSections_.chXZ3visible->Checked());
  clbXYZClick(showLists_.clbXYZ);
}
