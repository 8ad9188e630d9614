// The volume's faces: the shown range as slice indices, which voxel each
// pixel of each face shows, the top face's layer, the planes that carry the
// pictures, their palette (also as drawn) and the cross-section controls.

#include "engine3d/gl_context_handle.h"
#include "engine3d/material.h"
#include "engine3d/texture.h"
#include "platform/ui/button_group.h"
#include "profiledata/pal_maker.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/track_bar.h"
#include "scene3d/camera.h"
#include "scene3d/graph.h"
#include "scene3d/objects.h"
#include "scene3d/stage_buffer.h"
#include "scene3d/stage_viewer.h"
#include "tests/support/ui_test_support.h"
#include "tests/project/main_window_probe.h"
#include "tests/view3d/view3d_user.h"
#include "tests/view3d/volume_test_support.h"
#include "view3d/interpol_volume.h"
#include "view3d/range_selector.h"
#include "view3d/volume_faces.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <tuple>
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

class Gl3DFaces : public TView3dUserTest {
protected:
  // The window shown (its palette tab set up as the start-up does) in the
  // volume's frame, a box 10 x 2 x 4 m; the program's setting of the top
  // face's layer as given.
  TForm& Shown(int layer = 1) {
    window = StartWithProjectWindow();
    EXPECT_NE(window, nullptr);
    MainProbe(*ProgramMainWindow()).Settings.GeneralCountSumPixelLayer = layer;
    // The palette library: the start palette, black to red, and red with a
    // clear green from entry 200 on.
    QByteArray library;
    for (const std::vector<TPalettePoint>& points : std::vector<std::vector<TPalettePoint>>{
             {{0, 0}, {256, 0x00FFFFFF}},
             {{0, 0}, {256, 0x000000FF}},
             {{0, 0x000000FF}, {199, 0x000000FF}, {200, 0x0028C800}, {256, 0x0028C800}}}) {
      volume_test_support::Put<uint32_t>(library, static_cast<uint32_t>(points.size()));
      for (const TPalettePoint& p : points) {
        volume_test_support::Put<int32_t>(library, p.X);
        volume_test_support::Put<uint32_t>(library, static_cast<uint32_t>(p.cl));
      }
    }
    volume_test_support::WriteBytes(ProgramFolder() + QStringLiteral("palset"), library);
    context.LanguageDependents().StartCreate();
    BindAndShow(*window, Box());
    return View();
  }

  // The user shows "Interpolation" and opens the volume above (or every
  // voxel of value constant, or a volume one sample deep of value 10 + i + 4
  // k), placed in the scene as described: the model file's corners are the
  // scene's places taken back to metres through the box (scene x runs
  // against the metres) around the box's centre. Then leaves the cross-section mode: the slices lie
  // on the boundary grids.
  void PutVolume(int constant = -1, bool oneDeep = false) {
    view3d_user::CheckItem(Control<TCheckListBox>("clbShow"), 1, true);
    auto& box = SceneObject<TGLDummyCube>("DummyCube1");
    const float cube = box.CubeSize();
    // The box's plan extents as handed over, its centre where the box
    // stands; in depth it reaches from the ground (0) down to twice its
    // centre's depth (the showing sets the depth from the shown profiles).
    T3DFrame f = Box();
    f.X0 = box.Position()->X(), f.Y0 = box.Position()->Y(), f.Z0 = box.Position()->Z();
    f.Ymin = 2 * f.Y0, f.Ymax = 0;
    const float kx = cube / (f.Xmax - f.Xmin), ky = cube / (f.Ymax - f.Ymin), kz = cube / (f.Zmax - f.Zmin);
    const int countY = oneDeep ? 1 : kCountY;
    view3d_user::TVolumeFile v;
    v.CountX = kCountX, v.CountY = countY, v.CountZ = kCountZ;
    v.StepX = kStep / kz, v.StepY = kStep / ky, v.StepZ = kStep / kx;
    v.Start = {{{f.X0 + 0.375f / kx, f.Y0 - 0.5f / ky, f.Z0 - 0.25f / kz}}};
    v.End = {{{f.X0 - 0.375f / kx, f.Y0 + (-0.5f + countY * kStep) / ky, f.Z0 + 0.25f / kz}}};
    v.Voxel = [constant, oneDeep](int i, int j, int k) {
      return static_cast<uint8_t>(oneDeep ? 10 + i + 4 * k : constant < 0 ? VoxelOf(i, j, k) : constant);
    };
    v.HasColumn = [constant](int i, int k) { return constant >= 0 || !(i == kMissingI && k == kMissingK); };
    ASSERT_TRUE(files.isValid());
    ASSERT_TRUE(view3d_user::OpenVolume(View(), files.filePath(QStringLiteral("volume%1.mp3dmodel").arg(++opened)), v));
    auto& threePlanes = Control<TCheckBox>("ch3plane");
    if (threePlanes.Checked()) threePlanes.SetChecked(false);
  }

  // The user moves the boundaries to these scene positions (start, end per
  // axis): the boundary grids go there, the faces follow at the loop's turn.
  void PutGrids(float x0, float x1, float z0, float z1, float y0, float y1) {
    const auto move = [](TRangeSelector& selector, float from, float to) {
      view3d_user::MoveRange(selector, from * 1000.0, to * 1000.0);
    };
    move(Control<TRangeSelector>("TBYZViewPosition"), x0, x1);
    move(Control<TRangeSelector>("TBXYViewPosition"), z0, z1);
    move(Control<TRangeSelector>("TBXZViewPosition"), y0, y1);
    Application->ProcessMessages();
  }

  int TaggedChildren(int tag) {
    TGLBaseSceneObject& box = SceneObject<TGLBaseSceneObject>("DummyCube1");
    int n = 0;
    for (int i = 0; i < box.Count(); ++i) n += box.Children(i)->Tag() == tag;
    return n;
  }
  // The face planes fcX0 .. fcY1 (nullptr for one missing).
  std::array<TGLPlane*, 6> FacePlanes() {
    std::array<TGLPlane*, 6> planes{};
    for (int code = 0; code < 6; ++code)
      planes[static_cast<size_t>(code)] = dynamic_cast<TGLPlane*>(view3d_user::Stage(View()).FindSceneObject(FaceName(code)));
    return planes;
  }
  TGLPlane& FacePlane(int code) {
    TGLPlane* plane = FacePlanes()[static_cast<size_t>(code)];
    if (!plane) throw std::logic_error("no face plane " + FaceName(code).toStdString());
    return *plane;
  }
  // The picture face code shows.
  TBitmap& Face(int code) {
    TBitmap* picture = view3d_user::TexturePicture(FacePlane(code));
    if (!picture) throw std::logic_error("face " + FaceName(code).toStdString() + " shows no picture");
    return *picture;
  }
  // The user chooses palette 1 (black to red) or 2 (red, green from 200) of
  // the library in the palette tab.
  void Choose(int palette) { Control<TButtonGroup>("PalButtonGroup").ButtonClick(palette, TShiftState{}); }
  const TMaxLogPalette& DrawnPalette() { return *Control<TPalMaker>("PalMaker1").GetLogPal(); }

  TProjectForm* window = nullptr;
  QTemporaryDir files;
  int opened = 0;
};

// The slice indices per axis, and the voxel each face's pixel shows by the
// face table (column, row) -> (i, j, k).
struct TSlices {
  int kStart, kEnd, iStart, iEnd, jStart, jEnd;
};

void ExpectFacesShow(const std::vector<TBitmap*>& pictures, const TSlices& s) {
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
  ASSERT_EQ(pictures.size(), 6u) << "every face shows a picture";
  for (int code = 0; code < 6; ++code) {
    const TFaceRule& rule = rules[code];
    SCOPED_TRACE(rule.name);
    TBitmap* picture = pictures[static_cast<size_t>(code)];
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

std::vector<uint8_t> Bytes(TBitmap& picture) {
  std::vector<uint8_t> bytes;
  for (int r = 0; r < picture.Height(); ++r)
    bytes.insert(bytes.end(), picture.ScanLine(r), picture.ScanLine(r) + picture.Width());
  return bytes;
}

TEST_F(Gl3DFaces, EveryPixelOfEveryFaceShowsTheVoxelItsTableNames) {
  TForm& view = Shown();
  PutVolume();

  // The whole volume shown: the slices at its ends.
  PutGrids(-5, 5, -5, 5, -5, 5);
  ExpectFacesShow(view3d_user::FacePictures(view), {0, kCountZ - 1, 0, kCountX - 1, 0, kCountY - 1});

  // A range inside, each bound on the sample nearest it: X from 1.6 steps
  // in (2, through the missing column) to 4.4 (4); Y from 0.6 and to 1.4
  // steps (both 1, the missing column's row); depth from 2.4 (2) to 5.4 (5).
  PutGrids(-0.375f + 1.6f * kStep, -0.375f + 4.4f * kStep, -0.25f + 0.6f * kStep, -0.25f + 1.4f * kStep,
           -0.5f + 2.4f * kStep, -0.5f + 5.4f * kStep);
  ExpectFacesShow(view3d_user::FacePictures(view), {2, 4, 1, 1, 2, 5});
  // The missing column is 127 on every face that crosses it.
  EXPECT_EQ(Face(fcX0).ScanLine(5)[kCountX - 1 - kMissingI], 127);
  EXPECT_EQ(Face(fcZ0).ScanLine(5)[kMissingK], 127);
  EXPECT_EQ(Face(fcY1).ScanLine(kMissingI)[kMissingK], 127);

  // Six planes, tagged 4.
  EXPECT_EQ(TaggedChildren(4), 6);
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
    TGLPlane& plane = FacePlane(code);
    const TPlaneRule& p = planes[code];
    EXPECT_EQ(plane.Tag(), 4);
    EXPECT_FALSE(plane.Pickable());
    EXPECT_TRUE(plane.Visible());
    EXPECT_NEAR(plane.Position()->X(), p.x, 1e-6);
    EXPECT_NEAR(plane.Position()->Y(), p.y, 1e-6);
    EXPECT_NEAR(plane.Position()->Z(), p.z, 1e-6);
    EXPECT_NEAR(plane.Direction()->X(), p.dx, 1e-6);
    EXPECT_NEAR(plane.Direction()->Y(), p.dy, 1e-6);
    EXPECT_NEAR(plane.Direction()->Z(), p.dz, 1e-6);
    EXPECT_FLOAT_EQ(plane.Width(), p.width);
    EXPECT_FLOAT_EQ(plane.Height(), p.height);
    EXPECT_FALSE(plane.Material()->Texture().Disabled());
  }

  // The face list hides a plane; the interpolation hidden leaves none shown,
  // and a rebuild makes none.
  view3d_user::CheckItem(Control<TCheckListBox>("clbXYZ"), 6 + fcY1, false);
  EXPECT_FALSE(FacePlane(fcY1).Visible());
  EXPECT_TRUE(FacePlane(fcY0).Visible());
  view3d_user::CheckItem(Control<TCheckListBox>("clbShow"), 1, false);
  for (TGLPlane* plane : FacePlanes()) EXPECT_TRUE(!plane || !plane->Visible());
  PutGrids(-4, 4, -4, 4, -4, 4);
  for (TGLPlane* plane : FacePlanes()) EXPECT_TRUE(!plane || !plane->Visible()) << "a rebuild shows none";
}

TEST_F(Gl3DFaces, TheTopFaceShowsItsLayerAndAVolumeOneSampleDeepIsFilled) {
  Shown(3);
  PutVolume();
  // The depth end on sample 2, at -0.5 + 2 steps.
  PutGrids(-5, 5, -5, 5, -0.5f, -0.5f + 2 * kStep);
  // The top slice at j = 2 shows the largest deviation of j = 1, 2, 3: the
  // voxels grow with j, so the farthest from 127 decides per column.
  TBitmap& top = Face(fcY1);
  for (int i = 0; i < kCountX; ++i)
    for (int k = 0; k < kCountZ; ++k) {
      int expected = 127, deviation = -1;
      if (i == kMissingI && k == kMissingK) {
        EXPECT_EQ(top.ScanLine(i)[k], 127) << "the missing column";
        continue;
      }
      for (int j = 1; j <= 3; ++j)
        if (std::abs(VoxelOf(i, j, k) - 127) > deviation) deviation = std::abs(VoxelOf(i, j, k) - 127), expected = VoxelOf(i, j, k);
      EXPECT_EQ(top.ScanLine(i)[k], expected) << i << ", " << k;
    }

  // One sample deep: the pictures take the new size and are filled, not left
  // with what they held (a layer of 3 over one sample is the sample).
  PutVolume(-1, true);
  TBitmap& x0 = Face(fcX0);
  ASSERT_EQ(x0.Height(), 1);
  // X0 at k = 0, its columns i from the far end; Z1 at i = 3, k from the far
  // end.
  for (int c = 0; c < kCountX; ++c) EXPECT_EQ(x0.ScanLine(0)[c], 10 + (kCountX - 1 - c)) << c;
  for (int c = 0; c < kCountZ; ++c) {
    const int k = kCountZ - 1 - c;
    EXPECT_EQ(Face(fcZ1).ScanLine(0)[c], 10 + 3 + 4 * k) << c;
  }
}

TEST_F(Gl3DFaces, NoVolumeHidesThePlanes) {
  Shown();
  PutVolume();
  PutGrids(-5, 5, -5, 5, -5, 5);
  ASSERT_EQ(TaggedChildren(4), 6);
  // A new grid step leaves the volume without data.
  auto& step = Control<TDigitEdit>("dStepXEdit");
  step.SetText(QStringLiteral("0.5"));
  SendKey(step, VK_RETURN, QStringLiteral("\r"));
  Application->ProcessMessages();
  for (TGLPlane* plane : FacePlanes()) EXPECT_TRUE(!plane || !plane->Visible()) << "the volume holds no data";
  // Nor does a rebuild show any.
  PutGrids(-4, 4, -4, 4, -4, 4);
  for (TGLPlane* plane : FacePlanes()) EXPECT_TRUE(!plane || !plane->Visible()) << "the volume holds no data";
}

TEST_F(Gl3DFaces, APaletteChangeKeepsThePixelBytesAndRecolours) {
  TForm& view = Shown();
  PutVolume();
  PutGrids(-5, 5, -5, 5, -5, 5);
  std::vector<std::vector<uint8_t>> before;
  for (TBitmap* picture : view3d_user::FacePictures(view)) {
    before.push_back(Bytes(*picture));
    // Grey until a palette is chosen.
    ASSERT_NE(picture->Palette(), nullptr);
    EXPECT_EQ(picture->Palette()->Entries.at(200), (TPaletteEntry{200, 200, 200, PC_RESERVED}));
  }
  ASSERT_EQ(before.size(), 6u);
  // Black to red.
  Choose(1);
  const TPaletteEntry red = DrawnPalette().palPalEntry[200];
  ASSERT_GT(red.peRed, 150);
  ASSERT_EQ(red.peGreen, 0);
  for (int code = 0; code < 6; ++code) {
    TBitmap& picture = Face(code);
    EXPECT_EQ(Bytes(picture), before[static_cast<size_t>(code)]) << code;
    const TPaletteEntry& shown = picture.Palette()->Entries.at(200);
    EXPECT_EQ(std::make_tuple(shown.peRed, shown.peGreen, shown.peBlue), std::make_tuple(red.peRed, red.peGreen, red.peBlue));
  }
  EXPECT_EQ(TaggedChildren(4), 6) << "rebuilt";
}

TEST_F(Gl3DFaces, AFaceOfOneVoxelValueIsDrawnInThatPaletteEntrysColour) {
  Shown();
  ProgramMainWindow()->SetBackgroundColor3d(clBlack);
  PutVolume(200);
  PutGrids(-5, 5, -5, 5, -5, 5);
  // Red up to 199, a clear green from 200 on.
  Choose(2);
  const TPaletteEntry entry = DrawnPalette().palPalEntry[200];
  ASSERT_EQ(std::make_tuple(entry.peRed, entry.peGreen, entry.peBlue), std::make_tuple(0, 200, 40));
  ASSERT_EQ(DrawnPalette().palPalEntry[150].peRed, 255);
  // Only the top face is drawn, seen from above.
  TGLBaseSceneObject& box = SceneObject<TGLBaseSceneObject>("DummyCube1");
  for (int i = 0; i < box.Count(); ++i) box.Children(i)->SetVisible(false);
  TGLPlane& top = FacePlane(fcY1);
  top.SetVisible(true);
  const TVector4f centre = top.AbsolutePosition();
  const TVector4f normal = top.AbsoluteDirection();
  auto& camera = SceneObject<TGLCamera>("GLCamera1");
  camera.SetTargetObject(&top);
  camera.Position()->SetPoint(centre.X + 3 * normal.X + 0.01f, centre.Y + 3 * normal.Y, centre.Z + 3 * normal.Z);
  auto& viewer = Control<TGLStageViewer>("GLStageViewer1");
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
  Shown();
  PutVolume();
  auto& faces = Control<TCheckListBox>("clbXYZ");
  for (int item = 6; item < 12; ++item) view3d_user::CheckItem(faces, item, false);
  auto& yz = Control<TCheckBox>("chYZ3visible");
  auto& xy = Control<TCheckBox>("chXY3visible");
  auto& xz = Control<TCheckBox>("chXZ3visible");
  for (TCheckBox* check : {&yz, &xy, &xz}) check->SetChecked(false);
  auto& yzView = Control<TRangeSelector>("TBYZViewPosition");
  auto& xyView = Control<TRangeSelector>("TBXYViewPosition");
  auto& xzView = Control<TRangeSelector>("TBXZViewPosition");
  // The boundaries selectors over a wide range.
  for (TRangeSelector* selector : {&yzView, &xyView, &xzView}) {
    selector->SetMin(-2000);
    selector->SetMax(2000);
    selector->SetSelStart(-2000);
    selector->SetSelEnd(2000);
  }
  auto& threePlanes = Control<TCheckBox>("ch3plane");
  threePlanes.SetChecked(true);
  Application->ProcessMessages();
  EXPECT_TRUE(threePlanes.Checked());
  for (TCheckBox* check : {&yz, &xy, &xz}) EXPECT_TRUE(check->Checked());
  for (int item = 6; item < 12; ++item) EXPECT_TRUE(faces.Checked(item)) << item;
  auto& yz3 = Control<TTrackBar>("TBYZ3ViewPosition");
  auto& xy3 = Control<TTrackBar>("TBXY3ViewPosition");
  auto& xz3 = Control<TTrackBar>("TBXZ3ViewPosition");
  // Thousandths over the volume.
  EXPECT_EQ(yz3.Min(), -375);
  EXPECT_EQ(yz3.Max(), 375);
  EXPECT_EQ(xy3.Min(), -250);
  EXPECT_EQ(xz3.Max(), 500);
  // X from the boundaries' start, Y and depth from their ends, pulled into
  // the volume; the boundaries keep the volume's extent (the file's corners
  // in metres reach the scene within a float's rounding: the bars stand on
  // the whole thousandth at or inside the edge).
  EXPECT_NEAR(yz3.Position(), -375, 1);
  EXPECT_NEAR(xy3.Position(), 250, 1);
  EXPECT_NEAR(xz3.Position(), 500, 1);
  const std::array<std::pair<TRangeSelector*, double>, 3> extents{{{&yzView, 375}, {&xyView, 250}, {&xzView, 500}}};
  for (auto [selector, extent] : extents) {
    EXPECT_NEAR(selector->SelStart(), -extent, 1e-3);
    EXPECT_NEAR(selector->SelEnd(), extent, 1e-3);
  }

  // A track bar outside the volume (its range wider than the volume) comes
  // back to the volume's edge before the slices move.
  xy3.SetRange(-1000, 1000);
  view3d_user::MoveTrackBar(xy3, 900);
  EXPECT_NEAR(xy3.Position(), 250, 1);
  view3d_user::MoveTrackBar(xy3, -900);
  EXPECT_NEAR(xy3.Position(), -250, 1);
  view3d_user::MoveTrackBar(xy3, 100);
  EXPECT_NEAR(xyView.SelStart(), -250, 1e-3);
  EXPECT_NEAR(xyView.SelEnd(), 250, 1e-3);
  // A boundary moved past a cross section takes it along.
  xyView.SetSelEnd(50);
  EXPECT_EQ(xy3.Position(), 50);
  xyView.SetSelStart(-100);
  EXPECT_EQ(xy3.Position(), 50) << "a boundary that does not pass it leaves it";

  // A slice check box sets its pair of faces.
  xz.SetChecked(false);
  EXPECT_FALSE(faces.Checked(6 + fcY0));
  EXPECT_FALSE(faces.Checked(6 + fcY1));
  EXPECT_TRUE(faces.Checked(6 + fcX0));

  // Without the cross sections, grids on one place put both slices of the
  // axis on one sample, facing opposite ways.
  threePlanes.SetChecked(false);
  for (int item = 6; item < 12; ++item) view3d_user::CheckItem(faces, item, true);
  PutGrids(0.1f, 0.1f, -5, 5, -5, 5);
  TGLPlane& x0 = FacePlane(fcX0);
  TGLPlane& x1 = FacePlane(fcX1);
  EXPECT_EQ(Bytes(Face(fcX0)).size(), Bytes(Face(fcX1)).size());
  EXPECT_NEAR(x0.Position()->X() - 0.0001f, x1.Position()->X() + 0.0001f, 1e-6);
  EXPECT_FLOAT_EQ(x0.Direction()->X(), -x1.Direction()->X());
}

// In cross-section mode a track bar moves the two slices of its axis and
// nothing else: the boundaries and their grids keep the extent, the faces of
// the other axes are not rebuilt, and a drag's moves are applied once a turn
// with the latest position. The face list shows the grids and the face
// planes it names.
TEST_F(Gl3DFaces, ACrossSectionMovesOnlyItsSlicesAndTheFaceListShowsThem) {
  Shown();
  PutVolume();
  PutGrids(-5, 5, -5, 5, -5, 5);
  Control<TCheckBox>("ch3plane").SetChecked(true);
  auto& yz3 = Control<TTrackBar>("TBYZ3ViewPosition");
  view3d_user::MoveTrackBar(yz3, 375);
  view3d_user::MoveTrackBar(Control<TTrackBar>("TBXY3ViewPosition"), 250);
  view3d_user::MoveTrackBar(Control<TTrackBar>("TBXZ3ViewPosition"), 500);
  const std::array<TGLPlane*, 6> before = FacePlanes();
  ASSERT_NE(before[fcX0], nullptr);
  // One frame takes the six pictures to the GL.
  auto& viewer = Control<TGLStageViewer>("GLStageViewer1");
  const int presented = viewer.RenderDC() ? viewer.RenderDC()->Presented() : 0;
  viewer.Invalidate();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return viewer.RenderDC() && viewer.RenderDC()->Presented() > presented; }));
  const auto toUpload = [&] {
    std::vector<bool> dirty;
    for (TGLPlane* plane : FacePlanes()) dirty.push_back(!plane->Material()->Texture().TextureHandle().IsDataComplitelyUpdated());
    return dirty;
  };
  ASSERT_EQ(toUpload(), std::vector<bool>(6, false));

  // A drag: three moves before the loop's turn do nothing yet; the turn
  // applies the last one once.
  auto& gridStart = SceneObject<TGLXYZGrid>("YZGridStart");
  auto& gridEnd = SceneObject<TGLXYZGrid>("YZGridEnd");
  const float startAt = gridStart.XSamplingScale()->Origin(), endAt = gridEnd.XSamplingScale()->Origin();
  ASSERT_LT(startAt, -0.3f);
  ASSERT_GT(endAt, 0.3f);
  for (int at : {200, 100, 0}) yz3.SetPosition(at);
  EXPECT_NEAR(FacePlane(fcX1).Position()->X(), 0.375f - kStep - 0.0001f, 1e-6f) << "not yet";
  Application->ProcessMessages();
  EXPECT_FLOAT_EQ(gridStart.XSamplingScale()->Origin(), startAt);
  EXPECT_FLOAT_EQ(gridEnd.XSamplingScale()->Origin(), endAt);
  EXPECT_EQ(FacePlanes(), before) << "the planes are kept";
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
    EXPECT_NEAR(FacePlane(fcX0).Position()->X(), x + 0.0001f, 1e-6f);
    EXPECT_NEAR(FacePlane(fcX1).Position()->X(), x - 0.0001f, 1e-6f);
    for (int row = 0; row < kCountY; ++row)
      for (int column = 0; column < kCountX; ++column) {
        EXPECT_EQ(Face(fcX0).ScanLine(row)[column], VoxelOf(kCountX - 1 - column, row, k));
        EXPECT_EQ(Face(fcX1).ScanLine(row)[column], VoxelOf(column, row, k));
      }
  };
  expectXSliceAt(0);
  // The message loop's own turn applies a move too.
  view3d_user::MoveTrackBar(yz3, 125);
  expectXSliceAt(0.125f);

  // Items 0 to 5 show the grids, 6 to 11 the face planes.
  auto& faces = Control<TCheckListBox>("clbXYZ");
  for (int item = 0; item < 12; ++item) view3d_user::CheckItem(faces, item, item == 1 || (item >= 6 && item != 6 + fcY1));
  std::vector<bool> grids, planes;
  for (const char* name : {"YZGridStart", "YZGridEnd", "XYGridStart", "XYGridEnd", "XZGridStart", "XZGridEnd"})
    grids.push_back(SceneObject<TGLXYZGrid>(name).Visible());
  for (TGLPlane* plane : FacePlanes()) planes.push_back(plane && plane->Visible());
  EXPECT_EQ(grids, (std::vector<bool>{false, true, false, false, false, false}));
  EXPECT_EQ(planes, (std::vector<bool>{true, true, true, true, true, false}));
}

}  // namespace
}  // namespace gl3d_faces_test
