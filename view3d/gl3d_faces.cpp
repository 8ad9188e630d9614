// The volume shown as six slice pictures on planes at the ends of the shown
// range (volume_faces.h says which voxel each pixel shows), their palette, and
// the cross-section controls that put both slices of an axis on one sample.

#include "view3d/gl3d_form.h"

#include "engine3d/material.h"
#include "engine3d/texture.h"
#include "platform/rtl/rounding.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/track_bar.h"
#include "scene3d/graph.h"
#include "scene3d/objects.h"
#include "view3d/interpol_volume.h"
#include "view3d/range_selector.h"

#include <algorithm>
#include <cmath>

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

// Track-bar value of a scene position (thousandths).
int Thousandths(float v) { return RoundToInt32(static_cast<long double>(v) * 1000); }

}  // namespace
}  // namespace gl3d_faces

// ---- pictures ------------------------------------------------------------------------------------

bool Tgl3DForm::VolumeHoldsData() const {
  return D3Interpol && D3Interpol->HasColumns() && D3Interpol->CountX() == CountX && D3Interpol->CountY() == CountY &&
         D3Interpol->CountZ() == CountZ && CountX > 0 && CountY > 0 && CountZ > 0;
}

uint8_t Tgl3DForm::LayerPeakSample(int32_t i, int32_t k, int32_t width, int32_t j) const {
  if (!VolumeHoldsData() || i < 0 || i >= CountX || k < 0 || k >= CountZ) return T3DInterpol::NoData;
  return ColumnLayerPeak(D3Interpol->Column(i, k), CountY, width, j);
}

void Tgl3DForm::FillFaceBitmap(const QString& name, int32_t iStart, int32_t iEnd, int32_t jStart, int32_t jEnd,
                               int32_t kStart, int32_t kEnd) {
  const int code = FaceCodeOf(name);
  if (code < 0 || !VolumeHoldsData()) return;
  TBitmap* picture = FaceBitmaps[static_cast<size_t>(code)].get();
  if (!picture) return;
  // A face one row deep is filled like any other: its old pixels would be
  // those of another size.
  FillFacePixels(*picture, code, *D3Interpol, TFaceBounds{iStart, iEnd, jStart, jEnd, kStart, kEnd},
                 CountSumPixelLayer);
}

void Tgl3DForm::SetVisibleInterpolPlanes(bool visible) {
  for (TGLPlane* plane : FacePlanes)
    if (plane) plane->SetVisible(visible);
}

void Tgl3DForm::ApplyFacePlaneChecks() {
  for (int code = 0; code < FaceCount; ++code)
    if (TGLPlane* plane = FacePlanes[static_cast<size_t>(code)])
      plane->SetVisible(clbXYZ->Checked(gl3d_faces::kFirstFaceItem + code));
}

void Tgl3DForm::ChangeBMPInterpolPal(const TMaxLogPalette* palette) {
  if (palette)
    FacePal = std::make_unique<TMaxLogPalette>(*palette);
  else
    FacePal.reset();
  for (auto& picture : FaceBitmaps)
    if (picture) picture->SetPalette(FacePal ? CreatePalette(*FacePal) : GetGrayPalette());
  CreateInterpolBMP(-1);
}

void Tgl3DForm::CreateInterpolBMP(int32_t) {
  // The run's workers write the columns: the faces are built at its end.
  if (columnsBusy_) {
    facesDeferred_ = true;
    return;
  }
  facesDeferred_ = false;
  // 1-2: no volume hides the planes; else they are made anew.
  if (!D3Interpol || CountX + CountY + CountZ == 0) {
    SetVisibleInterpolPlanes(false);
    return;
  }
  // A series of cuts takes its pictures from the volume itself; the faces and
  // their planes keep the user's cut until its end.
  const bool seriesRunning = SliceSeriesRunning;
  if (!seriesRunning && std::any_of(FacePlanes.begin(), FacePlanes.end(), [](TGLPlane* p) { return p != nullptr; })) {
    for (int i = DummyCube1->Count() - 1; i >= 0; --i) {
      TGLBaseSceneObject* child = DummyCube1->Children(i);
      if (child->Tag() != gl3d_faces::kFacePlaneTag) continue;
      child->Free();
    }
    FacePlanes.fill(nullptr);
  }
  // 3: the pictures live as long as the window.
  for (auto& picture : FaceBitmaps) {
    if (picture) continue;
    picture = std::make_unique<TBitmap>();
    picture->SetPixelFormat(pf8bit);
    picture->SetPalette(FacePal ? CreatePalette(*FacePal) : GetGrayPalette());
    picture->Canvas()->Brush()->SetColor(gl3d_faces::kFaceBrush);
  }
  if (!VolumeHoldsData() || !FVisibleInterpolyacia) return;

  // 5-7: the shown range on each axis, clipped, as indices, snapped.
  const TFaceAxisRange x = HorizontalFaceRange(iXStart, iXEnd, dStepZ, CountZ, YZGridStart->XSamplingScale()->Origin(),
                                               YZGridEnd->XSamplingScale()->Origin());
  const TFaceAxisRange y = HorizontalFaceRange(iZStart, iZEnd, dStepX, CountX, XYGridStart->ZSamplingScale()->Origin(),
                                               XYGridEnd->ZSamplingScale()->Origin());
  const TFaceAxisRange z = DepthFaceRange(iYStart, iYEnd, dStepY, CountY, XZGridStart->YSamplingScale()->Origin(),
                                          XZGridEnd->YSamplingScale()->Origin());
  FaceRanges = {x, y, z};
  if (seriesRunning) return;

  // 8: the pictures, each over the whole volume on its free indices.
  const int32_t lastI = CountX - 1, lastJ = CountY - 1, lastK = CountZ - 1;
  const std::array<TFaceBounds, FaceCount> bounds{{{0, lastI, 0, lastJ, x.Start, x.Start},
                                                    {0, lastI, 0, lastJ, x.End, x.End},
                                                    {y.Start, y.Start, 0, lastJ, 0, lastK},
                                                    {y.End, y.End, 0, lastJ, 0, lastK},
                                                    {0, lastI, z.Start, z.Start, 0, lastK},
                                                    {0, lastI, z.End, z.End, 0, lastK}}};
  for (int code = 0; code < FaceCount; ++code) {
    const TFaceSize size = FaceBitmapSize(code, CountX, CountY, CountZ);
    FaceBitmaps[static_cast<size_t>(code)]->SetSize(size.Width, size.Height);
    const TFaceBounds& b = bounds[static_cast<size_t>(code)];
    FillFaceBitmap(FaceName(code), b.iStart, b.iEnd, b.jStart, b.jEnd, b.kStart, b.kEnd);
  }

  // 9-10: the planes, centred on the volume on their free axes, each slice at
  // its bound.
  const float cx = (iXStart + iXEnd) / 2, cy = (iYStart + iYEnd) / 2, cz = (iZStart + iZEnd) / 2;
  const float wx = std::fabs(iXEnd - iXStart), wy = std::fabs(iYEnd - iYStart), wz = std::fabs(iZEnd - iZStart);
  struct TPlacing {
    TVector3f Direction, Position;
    float Width, Height;
    bool DownUp;
  };
  const std::array<TPlacing, FaceCount> placing{{
      {{{{-1, 0, 0}}}, {{{x.Lo + gl3d_faces::kSliceInset, cy, cz}}}, wz, wy, true},
      {{{{1, 0, 0}}}, {{{x.Hi - gl3d_faces::kSliceInset, cy, cz}}}, wz, wy, true},
      {{{{0, 0, -1}}}, {{{cx, cy, y.Lo + gl3d_faces::kSliceInset}}}, wx, wy, true},
      {{{{0, 0, 1}}}, {{{cx, cy, y.Hi - gl3d_faces::kSliceInset}}}, wx, wy, true},
      {{{{0, -1, 0}}}, {{{cx, z.Lo + gl3d_faces::kSliceInset, cz}}}, wx, wz, false},
      {{{{0, 1, 0}}}, {{{cx, z.Hi - gl3d_faces::kSliceInset, cz}}}, wx, wz, false},
  }};
  const TMaterialOptions options = GLPlane1->Material()->MaterialOptions();
  for (int code = 0; code < FaceCount; ++code) {
    const TPlacing& p = placing[static_cast<size_t>(code)];
    auto* plane = static_cast<TGLPlane*>(DummyCube1->AddNewChild(TGLPlane::StaticClass()));
    plane->SetName(FaceName(code));
    plane->SetTag(gl3d_faces::kFacePlaneTag);
    plane->SetPickable(false);
    plane->Material()->SetMaterialOptions(options);
    plane->Direction()->SetVector(p.Direction.X, p.Direction.Y, p.Direction.Z);
    if (p.DownUp) plane->Up()->SetVector(0, -1, 0);
    plane->SetWidth(p.Width);
    plane->SetHeight(p.Height);
    plane->Position()->SetPoint(p.Position.X, p.Position.Y, p.Position.Z);
    FacePlanes[static_cast<size_t>(code)] = plane;
  }
  // 11-12: the face list, then the pictures as textures (one texel a voxel).
  ApplyFacePlaneChecks();
  for (int code = 0; code < FaceCount; ++code) {
    TGLTexture& texture = FacePlanes[static_cast<size_t>(code)]->Material()->Texture();
    texture.Assign(static_cast<TGraphic*>(FaceBitmaps[static_cast<size_t>(code)].get()));
    texture.SetDisabled(false);
  }
}

// ---- what the window's other units call ------------------------------------------------------------

void Tgl3DForm::RebuildVolumeFaces() { CreateInterpolBMP(-1); }

// ---- cross sections --------------------------------------------------------------------------------

void Tgl3DForm::ch3planeClick(TObject*) {
  Visible3plane = ch3plane->Checked();
  SwitchThreePlaneMode(Visible3plane);
}

void Tgl3DForm::ConnectCrossSections() {
  ch3plane->OnClick = [this](TObject* sender) { ch3planeClick(sender); };
  chYZ3visible->OnClick = [this](TObject* sender) { chYZ3visibleClick(sender); };
  chXY3visible->OnClick = [this](TObject* sender) { chXY3visibleClick(sender); };
  chXZ3visible->OnClick = [this](TObject* sender) { chXZ3visibleClick(sender); };
  TBYZ3ViewPosition->OnChange = [this](TObject* sender) {
    if (!CrossSectionsSetting) TBYZ3ViewPositionChange(sender);
  };
  TBXY3ViewPosition->OnChange = [this](TObject* sender) {
    if (!CrossSectionsSetting) TBXY3ViewPositionChange(sender);
  };
  TBXZ3ViewPosition->OnChange = [this](TObject* sender) {
    if (!CrossSectionsSetting) TBXZ3ViewPositionChange(sender);
  };
}

void Tgl3DForm::SwitchThreePlaneMode(bool on) {
  if (!on) return;
  GrBoxCrossSections->SetVisible(true);
  // A box that changes runs its click; one checked already is applied here.
  using TClick = void (Tgl3DForm::*)(TObject*);
  const std::array<std::pair<TCheckBox*, TClick>, 3> boxes{{{chYZ3visible, &Tgl3DForm::chYZ3visibleClick},
                                                           {chXY3visible, &Tgl3DForm::chXY3visibleClick},
                                                           {chXZ3visible, &Tgl3DForm::chXZ3visibleClick}}};
  for (const auto& [check, click] : boxes) {
    if (check->Checked())
      (this->*click)(check);
    else
      check->SetChecked(true);
  }
  // Thousandths of a scene unit, over the volume; the handlers run once each
  // below.
  const bool setting = CrossSectionsSetting;
  CrossSectionsSetting = true;
  TBYZ3ViewPosition->SetRange(gl3d_faces::Thousandths(iXStart), gl3d_faces::Thousandths(iXEnd));
  TBXY3ViewPosition->SetRange(gl3d_faces::Thousandths(iZStart), gl3d_faces::Thousandths(iZEnd));
  TBXZ3ViewPosition->SetRange(gl3d_faces::Thousandths(iYStart), gl3d_faces::Thousandths(iYEnd));
  TBYZ3ViewPosition->SetPosition(RoundToInt32(TBYZViewPosition->SelStart()));
  TBXY3ViewPosition->SetPosition(RoundToInt32(TBXYViewPosition->SelEnd()));
  TBXZ3ViewPosition->SetPosition(RoundToInt32(TBXZViewPosition->SelEnd()));
  CrossSectionsSetting = setting;
  TBYZ3ViewPositionChange(TBYZ3ViewPosition);
  TBXY3ViewPositionChange(TBXY3ViewPosition);
  TBXZ3ViewPositionChange(TBXZ3ViewPosition);
}

void Tgl3DForm::ClampCrossSectionTrackBars() {
  const auto clamp = [](TTrackBar& bar, float start, float end) {
    const long double lo = static_cast<long double>(start) * 1000, hi = static_cast<long double>(end) * 1000;
    if (bar.Position() < lo) bar.SetPosition(gl3d_faces::Thousandths(start));
    if (bar.Position() > hi) bar.SetPosition(gl3d_faces::Thousandths(end));
  };
  const bool setting = CrossSectionsSetting;
  CrossSectionsSetting = true;
  clamp(*TBYZ3ViewPosition, iXStart, iXEnd);
  clamp(*TBXY3ViewPosition, iZStart, iZEnd);
  clamp(*TBXZ3ViewPosition, iYStart, iYEnd);
  CrossSectionsSetting = setting;
}

namespace gl3d_faces {
namespace {

// Both ends of the boundaries selector at the track bar: the two slices of
// the axis on one sample, back to back.
void PutBothEnds(TRangeSelector& selector, const TTrackBar& bar) {
  // A start above the end takes the end along; then the end meets it.
  selector.SetSelStart(bar.Position());
  selector.SetSelEnd(bar.Position());
}

}  // namespace
}  // namespace gl3d_faces

void Tgl3DForm::TBYZ3ViewPositionChange(TObject*) {
  ClampCrossSectionTrackBars();
  gl3d_faces::PutBothEnds(*TBYZViewPosition, *TBYZ3ViewPosition);
  TBYZViewPositionChange(TBYZViewPosition);
}

void Tgl3DForm::TBXY3ViewPositionChange(TObject*) {
  ClampCrossSectionTrackBars();
  gl3d_faces::PutBothEnds(*TBXYViewPosition, *TBXY3ViewPosition);
  TBXYViewPositionChange(TBXYViewPosition);
}

void Tgl3DForm::TBXZ3ViewPositionChange(TObject*) {
  ClampCrossSectionTrackBars();
  gl3d_faces::PutBothEnds(*TBXZViewPosition, *TBXZ3ViewPosition);
  TBXZViewPositionChange(TBXZViewPosition);
}

void Tgl3DForm::chYZ3visibleClick(TObject*) {
  clbXYZ->SetChecked(gl3d_faces::kFirstFaceItem + fcX0, chYZ3visible->Checked());
  clbXYZ->SetChecked(gl3d_faces::kFirstFaceItem + fcX1, chYZ3visible->Checked());
  clbXYZClick(clbXYZ);
}

void Tgl3DForm::chXY3visibleClick(TObject*) {
  clbXYZ->SetChecked(gl3d_faces::kFirstFaceItem + fcZ0, chXY3visible->Checked());
  clbXYZ->SetChecked(gl3d_faces::kFirstFaceItem + fcZ1, chXY3visible->Checked());
  clbXYZClick(clbXYZ);
}

void Tgl3DForm::chXZ3visibleClick(TObject*) {
  clbXYZ->SetChecked(gl3d_faces::kFirstFaceItem + fcY0, chXZ3visible->Checked());
  clbXYZ->SetChecked(gl3d_faces::kFirstFaceItem + fcY1, chXZ3visible->Checked());
  clbXYZClick(clbXYZ);
}
