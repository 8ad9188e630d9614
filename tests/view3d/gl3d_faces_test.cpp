// The volume's faces: the shown range as slice indices, which voxel each
// pixel of each face shows, the top face's layer, the planes that carry the
// pictures, their palette (also as drawn) and the cross-section controls.

#include "engine3d/gl_context_handle.h"
#include "engine3d/material.h"
#include "engine3d/texture.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/track_bar.h"
#include "scene3d/camera.h"
#include "scene3d/graph.h"
#include "scene3d/objects.h"
#include "scene3d/stage_buffer.h"
#include "scene3d/stage_viewer.h"
#include "tests/support/ui_test_support.h"
#include "tests/view3d/view3d_window_env.h"
#include "view3d/interpol_volume.h"
#include "view3d/range_selector.h"
#include "view3d/volume_faces.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace gl3d_faces_test {
namespace {

// ---- the shown range as indices -----------------------------------------------------------------

// A volume from 0 to 10 in 10 steps of 1 (as a model file sets it up: the end
// one step past the last sample): sample i lies at i. Each bound shows the
// sample nearest it, on every axis.
TEST(FaceRanges, EachBoundShowsTheSampleNearestIt) {
  struct TCase {
    const char* what;
    float lo, hi;
    int start, end;
  };
  const TCase cases[] = {
      {"on the volume's ends", 0, 10, 0, 9},
      {"beyond the volume's ends", -3, 14, 0, 9},
      {"on samples 3 and 6", 3, 6, 3, 6},
      {"just above and below samples 3 and 6", 2.9f, 6.1f, 3, 6},
      // Halves to the even sample.
      {"a start 2.5 steps inside", 2.5f, 10, 2, 9},
      {"a start 3.5 steps inside", 3.5f, 10, 4, 9},
      {"an end 7.5 steps inside", 0, 7.5f, 0, 8},
      {"an end on the last sample", 0, 9, 0, 9},
      {"a range past the volume's end", 12, 15, 9, 9},
      {"an end below the volume", -4, -2, 0, 0},
      {"start and end on one place", 4, 4, 4, 4},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (const TFaceAxisRange r : {HorizontalFaceRange(0, 10, 1, 10, c.lo, c.hi), DepthFaceRange(0, 10, 1, 10, c.lo, c.hi)}) {
      EXPECT_EQ(r.Start, c.start);
      EXPECT_EQ(r.End, c.end);
      // Snapped onto the samples.
      EXPECT_FLOAT_EQ(r.Lo, static_cast<float>(c.start));
      EXPECT_FLOAT_EQ(r.Hi, static_cast<float>(c.end));
    }
  }
  // Steps and starts elsewhere: a volume from -0.5 in steps of 0.125, samples
  // at -0.5 + 0.125 i; -0.1875 lies between samples 2 (-0.25) and 3 (-0.125),
  // a half to the even one.
  for (const TFaceAxisRange r : {HorizontalFaceRange(-0.5f, 0.5f, 0.125f, 8, -0.1875f, 0.3f),
                                 DepthFaceRange(-0.5f, 0.5f, 0.125f, 8, -0.1875f, 0.3f)}) {
    EXPECT_EQ(r.Start, 2);
    EXPECT_FLOAT_EQ(r.Lo, -0.25f);
    EXPECT_EQ(r.End, 6);  // 0.3 is nearest 0.25
  }
}

TEST(FaceRanges, TheTopFaceShowsTheLargestDeviationInItsLayer) {
  const std::vector<uint8_t> column{127, 100, 160, 127, 30};
  struct TCase {
    int width, j;
    uint8_t peak;
  };
  const TCase cases[] = {
      {1, 2, 160},  // the voxel itself
      {0, 4, 30},   // no layer: the voxel
      {2, 1, 100},  // half (2 - 1) / 2 = 0: the voxel
      {3, 2, 160},  // 100, 160, 127: 160 deviates by 33
      {3, 3, 30},   // 160, 127, 30
      {3, 0, 100},  // cut short at the bottom: 127, 100
      {3, 4, 30},   // cut short at the top: 127, 30
      {5, 1, 160},  // 127, 100, 160, 127
      {9, 2, 30},   // the whole column
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ColumnLayerPeak(column.data(), 5, c.width, c.j), c.peak) << c.width << " at " << c.j;
  // Ties go to the lowest sample; a missing column is 127.
  const std::vector<uint8_t> tie{117, 137, 127};
  EXPECT_EQ(ColumnLayerPeak(tie.data(), 3, 3, 1), 117);
  EXPECT_EQ(ColumnLayerPeak(nullptr, 3, 3, 1), 127);
}

TEST(FaceRanges, FacesAreNamedAndSizedByTheirCodes) {
  const char* names[] = {"X0", "X1", "Z0", "Z1", "Y0", "Y1"};
  for (int code = 0; code < 6; ++code) {
    EXPECT_EQ(FaceName(code), QString::fromLatin1(names[code]));
    EXPECT_EQ(FaceCodeOf(QString::fromLatin1(names[code])), code);
  }
  EXPECT_EQ(FaceCodeOf(QStringLiteral("X2")), -1);
  const TFaceSize x = FaceBitmapSize(fcX1, 3, 4, 5), z = FaceBitmapSize(fcZ0, 3, 4, 5), y = FaceBitmapSize(fcY1, 3, 4, 5);
  EXPECT_EQ(std::make_pair(x.Width, x.Height), std::make_pair(3, 4));
  EXPECT_EQ(std::make_pair(z.Width, z.Height), std::make_pair(5, 4));
  EXPECT_EQ(std::make_pair(y.Width, y.Height), std::make_pair(5, 3));
}

// ---- the faces of the window ----------------------------------------------------------------------

// A volume of 4 x 8 x 6 voxels (i, j, k) with steps of 0.125 scene units:
// k from x = -0.375, i from z = -0.25, j from y = -0.5. Voxel (i, j, k) holds
// i + 4 j + 32 k; column (1, 2) is missing.
constexpr int kCountX = 4, kCountY = 8, kCountZ = 6;
constexpr float kStep = 0.125f;
constexpr int kMissingI = 1, kMissingK = 2;

int VoxelOf(int i, int j, int k) { return i == kMissingI && k == kMissingK ? 127 : i + 4 * j + 32 * k; }

class Gl3DFaces : public TView3dWindowTest {
protected:
  Tgl3DForm& Shown() {
    window = StartWithProjectWindow();
    EXPECT_NE(window, nullptr);
    BindAndShow(*window, Box());
    return *gl3DForm;
  }

  // The volume above (or every voxel of value constant) in the window, all
  // faces checked, the interpolation shown.
  static void PutVolume(Tgl3DForm& view, int constant = -1) {
    view.CountX = kCountX, view.CountY = kCountY, view.CountZ = kCountZ;
    view.iXStart = -0.375f, view.iXEnd = 0.375f, view.dStepZ = kStep;
    view.iZStart = -0.25f, view.iZEnd = 0.25f, view.dStepX = kStep;
    view.iYStart = -0.5f, view.iYEnd = 0.5f, view.dStepY = kStep;
    view.D3Interpol = std::make_unique<T3DInterpol>();
    T3DInterpol& v = *view.D3Interpol;
    ASSERT_TRUE(v.createiMap(kCountX, kCountZ));
    for (int i = 0; i < kCountX; ++i)
      for (int k = 0; k < kCountZ; ++k) v.SetMapAt(i, k, constant < 0 && i == kMissingI && k == kMissingK ? 0 : 1);
    ASSERT_TRUE(v.createiPnt(kCountY));
    for (int i = 0; i < kCountX; ++i)
      for (int k = 0; k < kCountZ; ++k)
        if (uint8_t* column = v.Column(i, k))
          for (int j = 0; j < kCountY; ++j) column[j] = static_cast<uint8_t>(constant < 0 ? VoxelOf(i, j, k) : constant);
    for (int item = 6; item < 12; ++item) view.clbXYZ->SetChecked(item, true);
    view.SetVisibleInterpolyacia(true);
    // Without the cross sections the slices lie on the boundary grids.
    view.Visible3plane = false;
  }

  // The boundary grids at these scene positions (start, end per axis).
  static void PutGrids(Tgl3DForm& view, float x0, float x1, float z0, float z1, float y0, float y1) {
    view.YZGridStart->XSamplingScale()->SetOrigin(x0);
    view.YZGridEnd->XSamplingScale()->SetOrigin(x1);
    view.XYGridStart->ZSamplingScale()->SetOrigin(z0);
    view.XYGridEnd->ZSamplingScale()->SetOrigin(z1);
    view.XZGridStart->YSamplingScale()->SetOrigin(y0);
    view.XZGridEnd->YSamplingScale()->SetOrigin(y1);
  }

  static int TaggedChildren(Tgl3DForm& view, int tag) {
    int n = 0;
    for (int i = 0; i < view.DummyCube1->Count(); ++i) n += view.DummyCube1->Children(i)->Tag() == tag;
    return n;
  }

  TProjectForm* window = nullptr;
};

// The slice indices per axis, and the voxel each face's pixel shows by the
// face table (column, row) -> (i, j, k).
struct TSlices {
  int kStart, kEnd, iStart, iEnd, jStart, jEnd;
};

void ExpectFacesShow(Tgl3DForm& view, const TSlices& s) {
  struct TFaceRule {
    const char* name;
    int width, height;
    std::function<int(int column, int row)> voxel;
  };
  const TFaceRule rules[] = {
      {"X0", kCountX, kCountY, [&](int c, int r) { return VoxelOf(kCountX - 1 - c, r, s.kStart); }},
      {"X1", kCountX, kCountY, [&](int c, int r) { return VoxelOf(c, r, s.kEnd); }},
      {"Z0", kCountZ, kCountY, [&](int c, int r) { return VoxelOf(s.iStart, r, c); }},
      {"Z1", kCountZ, kCountY, [&](int c, int r) { return VoxelOf(s.iEnd, r, kCountZ - 1 - c); }},
      {"Y0", kCountZ, kCountX, [&](int c, int r) { return VoxelOf(kCountX - 1 - r, s.jStart, c); }},
      {"Y1", kCountZ, kCountX, [&](int c, int r) { return VoxelOf(r, s.jEnd, c); }},
  };
  for (int code = 0; code < 6; ++code) {
    const TFaceRule& rule = rules[code];
    SCOPED_TRACE(rule.name);
    TBitmap* picture = view.FaceBitmaps[static_cast<size_t>(code)].get();
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->PixelFormat(), pf8bit);
    ASSERT_EQ(picture->Width(), rule.width);
    ASSERT_EQ(picture->Height(), rule.height);
    int wrong = 0;
    for (int r = 0; r < rule.height; ++r)
      for (int c = 0; c < rule.width; ++c)
        if (picture->ScanLine(r)[c] != rule.voxel(c, r) && ++wrong < 4)
          ADD_FAILURE() << "pixel (" << c << ", " << r << ") holds " << int{picture->ScanLine(r)[c]} << ", not "
                        << rule.voxel(c, r);
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(Gl3DFaces, EveryPixelOfEveryFaceShowsTheVoxelItsTableNames) {
  Tgl3DForm& view = Shown();
  PutVolume(view);
  view.CountSumPixelLayer = 1;

  // The whole volume shown: the slices at its ends.
  PutGrids(view, -5, 5, -5, 5, -5, 5);
  view.CreateInterpolBMP(-1);
  ExpectFacesShow(view, {0, kCountZ - 1, 0, kCountX - 1, 0, kCountY - 1});

  // A range inside, each bound on the sample nearest it: X from 1.6 steps
  // in (2, through the missing column) to 4.4 (4); Y from 0.6 and to 1.4
  // steps (both 1, the missing column's row); depth from 2.4 (2) to 5.4 (5).
  PutGrids(view, -0.375f + 1.6f * kStep, -0.375f + 4.4f * kStep, -0.25f + 0.6f * kStep, -0.25f + 1.4f * kStep,
           -0.5f + 2.4f * kStep, -0.5f + 5.4f * kStep);
  view.CreateInterpolBMP(-1);
  ExpectFacesShow(view, {2, 4, 1, 1, 2, 5});
  // The missing column is 127 on every face that crosses it.
  EXPECT_EQ(view.FaceBitmaps[fcX0]->ScanLine(5)[kCountX - 1 - kMissingI], 127);
  EXPECT_EQ(view.FaceBitmaps[fcZ0]->ScanLine(5)[kMissingK], 127);
  EXPECT_EQ(view.FaceBitmaps[fcY1]->ScanLine(kMissingI)[kMissingK], 127);

  // Six planes, tagged 4, made anew on each rebuild.
  EXPECT_EQ(TaggedChildren(view, 4), 6);
  struct TPlaneRule {
    float x, y, z, dx, dy, dz, width, height;
  };
  const float in = 0.0001f;
  const TPlaneRule planes[] = {
      {-0.375f + 2 * kStep + in, 0, 0, -1, 0, 0, 0.5f, 1},
      {-0.375f + 4 * kStep - in, 0, 0, 1, 0, 0, 0.5f, 1},
      {0, 0, -0.25f + kStep + in, 0, 0, -1, 0.75f, 1},
      {0, 0, -0.25f + kStep - in, 0, 0, 1, 0.75f, 1},
      {0, -0.5f + 2 * kStep + in, 0, 0, -1, 0, 0.75f, 0.5f},
      {0, -0.5f + 5 * kStep - in, 0, 0, 1, 0, 0.75f, 0.5f},
  };
  for (int code = 0; code < 6; ++code) {
    SCOPED_TRACE(code);
    TGLPlane* plane = view.FacePlanes[static_cast<size_t>(code)];
    ASSERT_NE(plane, nullptr);
    const TPlaneRule& p = planes[code];
    EXPECT_EQ(plane->Tag(), 4);
    EXPECT_FALSE(plane->Pickable());
    EXPECT_TRUE(plane->Visible());
    EXPECT_NEAR(plane->Position()->X(), p.x, 1e-6);
    EXPECT_NEAR(plane->Position()->Y(), p.y, 1e-6);
    EXPECT_NEAR(plane->Position()->Z(), p.z, 1e-6);
    EXPECT_NEAR(plane->Direction()->X(), p.dx, 1e-6);
    EXPECT_NEAR(plane->Direction()->Y(), p.dy, 1e-6);
    EXPECT_NEAR(plane->Direction()->Z(), p.dz, 1e-6);
    EXPECT_FLOAT_EQ(plane->Width(), p.width);
    EXPECT_FLOAT_EQ(plane->Height(), p.height);
    EXPECT_FALSE(plane->Material()->Texture().Disabled());
  }
  // The Y pair on one sample (index 1), back to back.
  EXPECT_EQ(view.FaceRanges[1].Start, view.FaceRanges[1].End);

  // The face list hides a plane; the interpolation hidden makes none.
  view.clbXYZ->SetChecked(6 + fcY1, false);
  view.CreateInterpolBMP(-1);
  EXPECT_FALSE(view.FacePlanes[fcY1]->Visible());
  EXPECT_TRUE(view.FacePlanes[fcY0]->Visible());
  view.SetVisibleInterpolyacia(false);
  view.CreateInterpolBMP(-1);
  EXPECT_EQ(TaggedChildren(view, 4), 0);
}

TEST_F(Gl3DFaces, TheTopFaceShowsItsLayerAndAVolumeOneSampleDeepIsFilled) {
  Tgl3DForm& view = Shown();
  PutVolume(view);
  // The depth end on sample 2, at -0.5 + 2 steps.
  PutGrids(view, -5, 5, -5, 5, -0.5f, -0.5f + 2 * kStep);
  view.CountSumPixelLayer = 3;
  view.CreateInterpolBMP(-1);
  // The top slice at j = 2 shows the largest deviation of j = 1, 2, 3: the
  // voxels grow with j, so the farthest from 127 decides per column.
  TBitmap& top = *view.FaceBitmaps[fcY1];
  for (int i = 0; i < kCountX; ++i)
    for (int k = 0; k < kCountZ; ++k) {
      int expected = 127, deviation = -1;
      for (int j = 1; j <= 3; ++j)
        if (std::abs(VoxelOf(i, j, k) - 127) > deviation) deviation = std::abs(VoxelOf(i, j, k) - 127), expected = VoxelOf(i, j, k);
      EXPECT_EQ(top.ScanLine(i)[k], expected) << i << ", " << k;
    }
  EXPECT_EQ(view.LayerPeakSample(kMissingI, kMissingK, 3, 2), 127);

  // One sample deep: the pictures take the new size and are filled, not left
  // with what they held.
  view.CountY = 1;
  view.iYEnd = -0.5f + kStep;
  T3DInterpol& v = *view.D3Interpol;
  v.destroyiPnt();
  ASSERT_TRUE(v.createiPnt(1));
  for (int i = 0; i < kCountX; ++i)
    for (int k = 0; k < kCountZ; ++k)
      if (uint8_t* column = v.Column(i, k)) column[0] = static_cast<uint8_t>(10 + i + 4 * k);
  view.CountSumPixelLayer = 1;
  view.CreateInterpolBMP(-1);
  TBitmap& x0 = *view.FaceBitmaps[fcX0];
  ASSERT_EQ(x0.Height(), 1);
  // X0 at k = 0, its columns i from the far end; Z1 at i = 3, k from the far
  // end.
  for (int c = 0; c < kCountX; ++c) EXPECT_EQ(x0.ScanLine(0)[c], 10 + (kCountX - 1 - c)) << c;
  for (int c = 0; c < kCountZ; ++c) {
    const int k = kCountZ - 1 - c;
    EXPECT_EQ(view.FaceBitmaps[fcZ1]->ScanLine(0)[c], 10 + 3 + 4 * k) << c;
  }
}

TEST_F(Gl3DFaces, NoVolumeHidesThePlanes) {
  Tgl3DForm& view = Shown();
  PutVolume(view);
  PutGrids(view, -5, 5, -5, 5, -5, 5);
  view.CreateInterpolBMP(-1);
  ASSERT_EQ(TaggedChildren(view, 4), 6);
  view.D3Interpol->FreePnt();
  view.CreateInterpolBMP(-1);
  EXPECT_EQ(TaggedChildren(view, 4), 0) << "the planes go; the volume holds no data";
  EXPECT_TRUE(std::all_of(view.FacePlanes.begin(), view.FacePlanes.end(), [](TGLPlane* p) { return !p; }));
}

TEST_F(Gl3DFaces, APaletteChangeKeepsThePixelBytesAndRecolours) {
  Tgl3DForm& view = Shown();
  PutVolume(view);
  PutGrids(view, -5, 5, -5, 5, -5, 5);
  view.CreateInterpolBMP(-1);
  std::vector<std::vector<uint8_t>> before;
  for (const auto& picture : view.FaceBitmaps) {
    std::vector<uint8_t> bytes;
    for (int r = 0; r < picture->Height(); ++r)
      bytes.insert(bytes.end(), picture->ScanLine(r), picture->ScanLine(r) + picture->Width());
    before.push_back(bytes);
    // Grey until a palette is chosen.
    ASSERT_NE(picture->Palette(), nullptr);
    EXPECT_EQ(picture->Palette()->Entries.at(200), (TPaletteEntry{200, 200, 200, PC_RESERVED}));
  }
  TMaxLogPalette red;
  red.palNumEntries = 256;
  for (int i = 0; i < 256; ++i) red.palPalEntry[static_cast<size_t>(i)] = TPaletteEntry{static_cast<uint8_t>(i), 0, 0, 0};
  view.ChangeBMPInterpolPal(&red);
  for (int code = 0; code < 6; ++code) {
    TBitmap& picture = *view.FaceBitmaps[static_cast<size_t>(code)];
    std::vector<uint8_t> bytes;
    for (int r = 0; r < picture.Height(); ++r)
      bytes.insert(bytes.end(), picture.ScanLine(r), picture.ScanLine(r) + picture.Width());
    EXPECT_EQ(bytes, before[static_cast<size_t>(code)]) << code;
    EXPECT_EQ(picture.Palette()->Entries.at(200), (TPaletteEntry{200, 0, 0, 0}));
  }
  EXPECT_EQ(TaggedChildren(view, 4), 6) << "rebuilt";
  // No palette: the grey one again.
  view.ChangeBMPInterpolPal(nullptr);
  EXPECT_EQ(view.FaceBitmaps[0]->Palette()->Entries.at(9), (TPaletteEntry{9, 9, 9, PC_RESERVED}));
}

TEST_F(Gl3DFaces, AFaceOfOneVoxelValueIsDrawnInThatPaletteEntrysColour) {
  Tgl3DForm& view = Shown();
  ProgramMainWindow()->SetBackgroundColor3d(clBlack);
  PutVolume(view, 200);
  PutGrids(view, -5, 5, -5, 5, -5, 5);
  // Entry 200 a clear green, every other entry red.
  TMaxLogPalette palette;
  palette.palNumEntries = 256;
  for (auto& e : palette.palPalEntry) e = TPaletteEntry{255, 0, 0, 0};
  palette.palPalEntry[200] = TPaletteEntry{0, 200, 40, 0};
  view.ChangeBMPInterpolPal(&palette);
  // Only the top face is drawn, seen from above.
  for (int i = 0; i < view.DummyCube1->Count(); ++i) view.DummyCube1->Children(i)->SetVisible(false);
  TGLPlane& top = *view.FacePlanes[fcY1];
  top.SetVisible(true);
  const TVector4f centre = top.AbsolutePosition();
  const TVector4f normal = top.AbsoluteDirection();
  view.GLCamera1->SetTargetObject(&top);
  view.GLCamera1->Position()->SetPoint(centre.X + 3 * normal.X + 0.01f, centre.Y + 3 * normal.Y, centre.Z + 3 * normal.Z);
  TGLStageViewer& viewer = *view.GLStageViewer1;
  const int presented = viewer.RenderDC() ? viewer.RenderDC()->Presented() : 0;
  viewer.Invalidate();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return viewer.RenderDC() && viewer.RenderDC()->Presented() > presented; }));
  std::unique_ptr<TBitmap> frame(viewer.CreateSnapShotBitmap());
  ASSERT_NE(frame, nullptr);
  const TVector3f screen = viewer.Buffer()->WorldToScreen(TVector3f{{{centre.X, centre.Y, centre.Z}}});
  const int x = static_cast<int>(screen.X), y = viewer.Height() - 1 - static_cast<int>(screen.Y);
  ASSERT_GT(x, 0);
  ASSERT_GT(y, 0);
  const TColor seen = frame->Canvas()->Pixels(x, y);
  EXPECT_NEAR(GetRValue(seen), 0, 4);
  EXPECT_NEAR(GetGValue(seen), 200, 4);
  EXPECT_NEAR(GetBValue(seen), 40, 4);
}

// ---- cross sections ----------------------------------------------------------------------------------

TEST_F(Gl3DFaces, TheCrossSectionsCheckTheFacesAndPullTheTrackBarsIntoTheVolume) {
  Tgl3DForm& view = Shown();
  PutVolume(view);
  for (int item = 6; item < 12; ++item) view.clbXYZ->SetChecked(item, false);
  for (TCheckBox* check : {view.chYZ3visible, view.chXY3visible, view.chXZ3visible}) check->SetChecked(false);
  // The boundaries selectors over a wide range.
  for (TRangeSelector* selector : {view.TBYZViewPosition, view.TBXYViewPosition, view.TBXZViewPosition}) {
    selector->SetMin(-2000);
    selector->SetMax(2000);
    selector->SetSelStart(-2000);
    selector->SetSelEnd(2000);
  }
  view.ch3plane->SetChecked(true);
  view.ch3planeClick(view.ch3plane);
  EXPECT_TRUE(view.Visible3plane);
  for (TCheckBox* check : {view.chYZ3visible, view.chXY3visible, view.chXZ3visible}) EXPECT_TRUE(check->Checked());
  for (int item = 6; item < 12; ++item) EXPECT_TRUE(view.clbXYZ->Checked(item)) << item;
  // Thousandths over the volume.
  EXPECT_EQ(view.TBYZ3ViewPosition->Min(), -375);
  EXPECT_EQ(view.TBYZ3ViewPosition->Max(), 375);
  EXPECT_EQ(view.TBXY3ViewPosition->Min(), -250);
  EXPECT_EQ(view.TBXZ3ViewPosition->Max(), 500);
  // X from the boundaries' start, Y and depth from their ends, pulled into
  // the volume; the boundaries keep the volume's extent.
  EXPECT_EQ(view.TBYZ3ViewPosition->Position(), -375);
  EXPECT_EQ(view.TBXY3ViewPosition->Position(), 250);
  EXPECT_EQ(view.TBXZ3ViewPosition->Position(), 500);
  const std::array<std::pair<TRangeSelector*, double>, 3> extents{
      {{view.TBYZViewPosition, 375}, {view.TBXYViewPosition, 250}, {view.TBXZViewPosition, 500}}};
  for (auto [selector, extent] : extents) {
    EXPECT_DOUBLE_EQ(selector->SelStart(), -extent);
    EXPECT_DOUBLE_EQ(selector->SelEnd(), extent);
  }

  // A track bar outside the volume (its range wider than the volume) comes
  // back to the volume's edge before the slices move.
  view.TBXY3ViewPosition->SetRange(-1000, 1000);
  view.TBXY3ViewPosition->SetPosition(900);
  view.TBXY3ViewPositionChange(view.TBXY3ViewPosition);
  EXPECT_EQ(view.TBXY3ViewPosition->Position(), 250);
  view.TBXY3ViewPosition->SetPosition(-900);
  view.TBXY3ViewPositionChange(view.TBXY3ViewPosition);
  EXPECT_EQ(view.TBXY3ViewPosition->Position(), -250);
  view.TBXY3ViewPosition->SetPosition(100);
  view.TBXY3ViewPositionChange(view.TBXY3ViewPosition);
  EXPECT_DOUBLE_EQ(view.TBXYViewPosition->SelStart(), -250);
  EXPECT_DOUBLE_EQ(view.TBXYViewPosition->SelEnd(), 250);
  // A boundary moved past a cross section takes it along.
  view.TBXYViewPosition->SetSelEnd(50);
  EXPECT_EQ(view.TBXY3ViewPosition->Position(), 50);
  view.TBXYViewPosition->SetSelStart(-100);
  EXPECT_EQ(view.TBXY3ViewPosition->Position(), 50) << "a boundary that does not pass it leaves it";

  // A slice check box sets its pair of faces.
  view.chXZ3visible->SetChecked(false);
  view.chXZ3visibleClick(view.chXZ3visible);
  EXPECT_FALSE(view.clbXYZ->Checked(6 + fcY0));
  EXPECT_FALSE(view.clbXYZ->Checked(6 + fcY1));
  EXPECT_TRUE(view.clbXYZ->Checked(6 + fcX0));

  // Without the cross sections, grids on one place put both slices of the
  // axis on one sample, facing opposite ways.
  view.Visible3plane = false;
  PutGrids(view, 0.1f, 0.1f, -5, 5, -5, 5);
  view.CreateInterpolBMP(-1);
  EXPECT_EQ(view.FaceRanges[0].Start, view.FaceRanges[0].End);
  TGLPlane& x0 = *view.FacePlanes[fcX0];
  TGLPlane& x1 = *view.FacePlanes[fcX1];
  EXPECT_NEAR(x0.Position()->X() - 0.0001f, x1.Position()->X() + 0.0001f, 1e-6);
  EXPECT_FLOAT_EQ(x0.Direction()->X(), -x1.Direction()->X());
}

// In cross-section mode a track bar moves the two slices of its axis and
// nothing else: the boundaries and their grids keep the extent, the faces of
// the other axes are not rebuilt, and a drag's moves are applied once a turn
// with the latest position. The face list shows the grids and the face
// planes it names.
TEST_F(Gl3DFaces, ACrossSectionMovesOnlyItsSlicesAndTheFaceListShowsThem) {
  Tgl3DForm& view = Shown();
  PutVolume(view);
  view.CountSumPixelLayer = 1;
  view.Visible3plane = true;
  PutGrids(view, -5, 5, -5, 5, -5, 5);
  view.TBYZ3ViewPosition->SetRange(-375, 375);
  view.TBYZ3ViewPosition->SetPosition(375);
  view.TBXY3ViewPosition->SetRange(-250, 250);
  view.TBXY3ViewPosition->SetPosition(250);
  view.TBXZ3ViewPosition->SetRange(-500, 500);
  view.TBXZ3ViewPosition->SetPosition(500);
  view.CreateInterpolBMP(-1);
  ASSERT_NE(view.FacePlanes[fcX0], nullptr);
  const std::array<TGLPlane*, 6> before = view.FacePlanes;
  // One frame takes the six pictures to the GL.
  TGLStageViewer& viewer = *view.GLStageViewer1;
  const int presented = viewer.RenderDC() ? viewer.RenderDC()->Presented() : 0;
  viewer.Invalidate();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return viewer.RenderDC() && viewer.RenderDC()->Presented() > presented; }));
  const auto toUpload = [&] {
    std::vector<bool> dirty;
    for (TGLPlane* plane : view.FacePlanes) dirty.push_back(!plane->Material()->Texture().TextureHandle().IsDataComplitelyUpdated());
    return dirty;
  };
  ASSERT_EQ(toUpload(), std::vector<bool>(6, false));

  // A drag: three moves before the loop's turn do nothing yet; the turn
  // applies the last one once.
  for (int at : {200, 100, 0}) view.TBYZ3ViewPosition->SetPosition(at);
  EXPECT_NEAR(view.FacePlanes[fcX1]->Position()->X(), 0.375f - kStep - 0.0001f, 1e-6f) << "not yet";
  view.FlushViewUpdates();
  EXPECT_FLOAT_EQ(view.YZGridStart->XSamplingScale()->Origin(), -5);
  EXPECT_FLOAT_EQ(view.YZGridEnd->XSamplingScale()->Origin(), 5);
  EXPECT_EQ(view.FacePlanes, before) << "the planes are kept";
  // Only the two X faces give the GL new pictures.
  EXPECT_EQ(toUpload(), (std::vector<bool>{true, true, false, false, false, false}));
  // The slices take the sample nearest the bar, found from the samples'
  // places (sample k at -0.375 + k steps); the planes stand 0.0001 off it,
  // back to back.
  const auto expectXSliceAt = [&](float bar) {
    SCOPED_TRACE(bar);
    int k = 0;
    for (int n = 1; n < kCountZ; ++n)
      if (std::fabs(-0.375f + n * kStep - bar) < std::fabs(-0.375f + k * kStep - bar)) k = n;
    const float x = -0.375f + k * kStep;
    EXPECT_NEAR(view.FacePlanes[fcX0]->Position()->X(), x + 0.0001f, 1e-6f);
    EXPECT_NEAR(view.FacePlanes[fcX1]->Position()->X(), x - 0.0001f, 1e-6f);
    for (int row = 0; row < kCountY; ++row)
      for (int column = 0; column < kCountX; ++column) {
        EXPECT_EQ(view.FaceBitmaps[fcX0]->ScanLine(row)[column], VoxelOf(kCountX - 1 - column, row, k));
        EXPECT_EQ(view.FaceBitmaps[fcX1]->ScanLine(row)[column], VoxelOf(column, row, k));
      }
  };
  expectXSliceAt(0);
  // The message loop's own turn applies a move too.
  view.TBYZ3ViewPosition->SetPosition(125);
  Application->ProcessMessages();
  expectXSliceAt(0.125f);

  // Items 0 to 5 show the grids, 6 to 11 the face planes.
  for (int item = 0; item < 12; ++item) view.clbXYZ->SetChecked(item, item == 1 || (item >= 6 && item != 6 + fcY1));
  view.clbXYZClick(view.clbXYZ);
  std::vector<bool> grids, planes;
  for (TGLXYZGrid* grid : view.BoundaryGrids()) grids.push_back(grid->Visible());
  for (TGLPlane* plane : view.FacePlanes) planes.push_back(plane && plane->Visible());
  EXPECT_EQ(grids, (std::vector<bool>{false, true, false, false, false, false}));
  EXPECT_EQ(planes, (std::vector<bool>{true, true, true, true, true, false}));
}

}  // namespace
}  // namespace gl3d_faces_test
