// A shown profile in the 3D scene: the planes of a straight profile (where
// they stand, which way they face, which carry their pictures), the walls of
// a GPS profile, and where a picture's columns and rows lie on the plan.

#include "engine3d/material.h"
#include "engine3d/texture.h"
#include "engine3d/texture_images.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/picture.h"
#include "scene3d/mesh.h"
#include "scene3d/objects.h"
#include "tests/view3d/shown_profiles_env.h"
#include "tests/view3d/view3d_window_env.h"
#include "view3d/profile_3d.h"

#include <cmath>
#include <vector>

namespace profile_3d_test {
namespace {

using shown_profiles::Along;
using shown_profiles::Deep;
using shown_profiles::TProfileSpec;
using shown_profiles::TShownProject;

// ---- the GPS wall's rule ---------------------------------------------------------------------

T3DSceneFrame UnitFrame() { return T3DSceneFrame{}; }  // scene x = -px, z = py

TEST(GPSWallQuads, SuccessivePositionsMakeQuadsWhoseCornersShareTheirEntrysTextureColumn) {
  // Entries at px 0, 1, 2, 3 on py 5.
  const auto track = [](int64_t k, double& x, double& y) {
    x = static_cast<double>(k);
    y = 5;
    return true;
  };
  const TGPSWall wall = GPSWallQuads(4, track, UnitFrame(), 2, -1);
  ASSERT_EQ(wall.Corners.size(), 12u) << "4 (n - 1) corners";
  ASSERT_EQ(wall.TexPoints.size(), 12u);
  for (int q = 0; q < 3; ++q) {
    const float a = -static_cast<float>(q), b = -static_cast<float>(q + 1);
    const TVector3f expected[4] = {{{{a, 2, 5}}}, {{{b, 2, 5}}}, {{{b, -1, 5}}}, {{{a, -1, 5}}}};
    const float sa = q / 3.0f, sb = (q + 1) / 3.0f;
    const TTexPoint tex[4] = {{sa, 1}, {sb, 1}, {sb, 0}, {sa, 0}};
    for (int c = 0; c < 4; ++c) {
      const size_t i = static_cast<size_t>(4 * q + c);
      EXPECT_FLOAT_EQ(wall.Corners[i].X, expected[c].X) << q << "/" << c;
      EXPECT_FLOAT_EQ(wall.Corners[i].Y, expected[c].Y) << q << "/" << c;
      EXPECT_FLOAT_EQ(wall.Corners[i].Z, expected[c].Z) << q << "/" << c;
      EXPECT_FLOAT_EQ(wall.TexPoints[i].S, tex[c].S) << q << "/" << c;
      EXPECT_FLOAT_EQ(wall.TexPoints[i].T, tex[c].T) << q << "/" << c;
    }
  }
  EXPECT_FLOAT_EQ(wall.TexPoints.front().S, 0) << "the picture starts at the first entry";
  EXPECT_FLOAT_EQ(wall.TexPoints[9].S, 1) << "and ends at the last";
}

TEST(GPSWallQuads, EntriesWithoutAPositionAreLeftOutAndThePictureStaysAligned) {
  struct TCase {
    const char* name;
    std::vector<int64_t> missing;
    std::vector<float> quadStarts;  // S of each quad's first corner
    std::vector<float> quadEnds;    // S of each quad's second corner
  };
  const TCase cases[] = {
      {"the first", {0}, {1 / 3.0f, 2 / 3.0f}, {2 / 3.0f, 1}},
      {"one between", {2}, {0, 1 / 3.0f}, {1 / 3.0f, 1}},
      {"all but one", {0, 1, 3}, {}, {}},
      {"all", {0, 1, 2, 3}, {}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto track = [&](int64_t k, double& x, double& y) {
      for (int64_t m : c.missing)
        if (m == k) return false;
      x = static_cast<double>(k);
      y = 0;
      return true;
    };
    const TGPSWall wall = GPSWallQuads(4, track, UnitFrame(), 1, 0);
    ASSERT_EQ(wall.Corners.size(), 4 * c.quadStarts.size());
    for (size_t q = 0; q < c.quadStarts.size(); ++q) {
      EXPECT_FLOAT_EQ(wall.TexPoints[4 * q].S, c.quadStarts[q]);
      EXPECT_FLOAT_EQ(wall.TexPoints[4 * q + 1].S, c.quadEnds[q]);
      // The corners stand on the entries whose columns they carry.
      EXPECT_FLOAT_EQ(-wall.Corners[4 * q].X, c.quadStarts[q] * 3);
      EXPECT_FLOAT_EQ(-wall.Corners[4 * q + 1].X, c.quadEnds[q] * 3);
    }
  }
  const auto any = [](int64_t, double& x, double& y) { return x = y = 0, true; };
  EXPECT_TRUE(GPSWallQuads(1, any, UnitFrame(), 1, 0).Corners.empty()) << "one entry";
  EXPECT_TRUE(GPSWallQuads(0, any, UnitFrame(), 1, 0).Corners.empty());
}

// ---- the profiles in the window's scene --------------------------------------------------------

class ProfileScene : public TView3dWindowTest {
protected:
  void SetUp() override {
    TView3dWindowTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(StartWithProjectWindow(), nullptr);
  }
  void TearDown() override {
    Forget();
    TView3dWindowTest::TearDown();
  }
  void Forget() {
    if (!gl3DForm) return;
    gl3DForm->ClearSceneObjects();
    gl3DForm->arProfile.clear();
    gl3DForm->VandrelProject = nullptr;
  }

  // The window chooses the profiles of the plan box and fills its scene, as
  // its start does.
  Tgl3DForm& Fill(TShownProject& shown, float xMin, float xMax, float zMin, float zMax) {
    Forget();
    Tgl3DForm& view = *gl3DForm;
    view.VandrelProject = &shown.Project();
    view.Xmin = view.XminAxis = xMin;
    view.Xmax = view.XmaxAxis = xMax;
    view.Zmin = view.ZminAxis = zMin;
    view.Zmax = view.ZmaxAxis = zMax;
    view.X0 = (xMin + xMax) / 2;
    view.Z0 = (zMin + zMax) / 2;
    view.GetKxyz();
    view.SelectProfiles();
    view.FillScene();
    return view;
  }

  static bool Textured(const TGLPlane* plane) { return !plane->Material()->Texture().Disabled(); }

  // The texture's picture.
  static TBitmap* TexturePicture(TGLCustomSceneObject& object) {
    auto* image = dynamic_cast<TGLPictureImage*>(object.Material()->Texture().Image());
    return image ? dynamic_cast<TBitmap*>(image->Picture()->Graphic()) : nullptr;
  }
};

TEST_F(ProfileScene, AStraightProfileStandsOnItsLineFacingAcrossItAndHangsFromAboveTheSurface) {
  // (0, 0) to (10, 0), a 5 m window with its zero line 0.2 m up, in the box
  // 10 x 6 x 10 m around (5, -3, 0).
  struct TCase {
    const char* name;
    TProfileSpec spec;
    float facing;  // z of the front plane's direction
  };
  TProfileSpec forward = Deep(Along(0, 0, 90), 100, 5, 20);
  TProfileSpec backward = Deep(Along(10, 0, 270), 100, 5, 20);
  backward.direction = back;
  const TCase cases[] = {{"forward", forward, -1}, {"recorded backwards", backward, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TShownProject shown;
    const TProfile* p = shown.Add(c.spec);
    ASSERT_NEAR(p->XStart(), 0, 1e-9);
    ASSERT_NEAR(p->XStop(), 10, 1e-9);
    ASSERT_NEAR(p->YStop(), 0, 1e-9);
    Tgl3DForm& view = Fill(shown, 0, 10, -5, 5);
    ASSERT_FLOAT_EQ(view.Ymin, -6);
    ASSERT_FLOAT_EQ(view.Y0, -3);
    ASSERT_EQ(view.arProfile.size(), 1u);
    const T3DProfile& s = *view.arProfile[0];
    ASSERT_NE(s.GLProfile, nullptr);
    ASSERT_NE(s.GLProfileBack, nullptr);
    const TGLPlane& front = *s.GLProfile;
    const TGLPlane& rear = *s.GLProfileBack;
    EXPECT_EQ(front.Tag(), 2);
    EXPECT_EQ(rear.Tag(), 2);
    EXPECT_EQ(front.Parent(), view.DummyCube1);

    // On the line py = 0 (scene z 0), across it in the middle px 5 (scene x 0).
    const float ky = view.KyCube, kx = view.KxCube;
    EXPECT_NEAR(front.Position()->Z(), 0, 1e-6);
    EXPECT_NEAR(front.Position()->X(), 0, 1e-6);
    EXPECT_NEAR(front.Width(), 10 * kx, 1e-5);
    EXPECT_NEAR(front.Height(), 5 * ky, 1e-5);
    // Top edge 0.2 m above the box top (scene y CubeSize / 2), bottom 4.8 m below.
    const float top = front.Position()->Y() + front.Height() / 2;
    const float bottom = front.Position()->Y() - front.Height() / 2;
    EXPECT_NEAR((top - view.DummyCube1->CubeSize() / 2) / ky, 0.2, 1e-5);
    EXPECT_NEAR(bottom / ky + view.Y0, -4.8, 1e-5);

    // Facing along z, the back plane the other way; both stand upright.
    EXPECT_NEAR(front.Direction()->X(), 0, 1e-6);
    EXPECT_NEAR(front.Direction()->Z(), c.facing, 1e-6);
    EXPECT_NEAR(rear.Direction()->Z(), -c.facing, 1e-6);
    EXPECT_NEAR(front.Up()->Y(), 1, 1e-6);
    EXPECT_NEAR(rear.Up()->Y(), 1, 1e-6);
    EXPECT_FLOAT_EQ(rear.Width(), front.Width());
    EXPECT_FLOAT_EQ(rear.Position()->Y(), front.Position()->Y());

    // The plan of the picture: scales in pixels per metre and per scene unit.
    EXPECT_FLOAT_EQ(s.Bmp_Width, 1000);
    EXPECT_FLOAT_EQ(s.Bmp_Height, 100);
    EXPECT_NEAR(s.PxInMetrXa, 100, 1e-3);
    EXPECT_NEAR(s.PxInMetrYa, 20, 1e-3);
    EXPECT_NEAR(s.PxInMetrY, 100 / (5 * ky), 1e-2);
    EXPECT_NEAR(s.aDForProfileNear, 10, 1e-5);
    EXPECT_TRUE(s.VisibleProfile());
    EXPECT_TRUE(front.Visible());
  }
}

TEST_F(ProfileScene, PictureColumnsRunFromTheStartForwardAndFromTheEndBackward) {
  struct TCase {
    const char* name;
    TProfileSpec spec;
    float pxOfColumn0, pxOfLastColumn;
  };
  TProfileSpec forward = Deep(Along(0, 0, 90), 100, 5, 20);
  TProfileSpec backward = Deep(Along(10, 0, 270), 100, 5, 20);
  backward.direction = back;
  // Along +py: column 0 at py 2.
  const TProfileSpec north = Deep(Along(3, 2, 0, 400), 100, 5, 20);
  const TCase cases[] = {{"forward", forward, 0, 10}, {"recorded backwards", backward, 10, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TShownProject shown;
    shown.Add(c.spec);
    Tgl3DForm& view = Fill(shown, 0, 10, -5, 5);
    ASSERT_EQ(view.arProfile.size(), 1u);
    const T3DProfile& s = *view.arProfile[0];
    float xa = -1, za = -1;
    s.AbsoluteCoordBMP_XZInAbsolute(0, xa, za);
    EXPECT_NEAR(za, c.pxOfColumn0, 1e-4);
    EXPECT_NEAR(xa, 0, 1e-4);
    s.AbsoluteCoordBMP_XZInAbsolute(1000, xa, za);
    EXPECT_NEAR(za, c.pxOfLastColumn, 1e-4);
    s.AbsoluteCoordBMP_XZInAbsolute(250, xa, za);
    EXPECT_NEAR(za, (3 * c.pxOfColumn0 + c.pxOfLastColumn) / 4, 1e-4);

    // Rows: the top at the zero line 0.2 m up, 5 cm a row.
    float ya = 0;
    s.AbsoluteCoordBMP_YInAbsolute(0, ya);
    EXPECT_NEAR(ya, 0.2, 1e-5);
    s.AbsoluteCoordBMP_YInAbsolute(100, ya);
    EXPECT_NEAR(ya, -4.8, 1e-5);
    s.AbsoluteCoordBMP_YInAbsolute(24, ya);
    EXPECT_NEAR(ya, -1.0, 1e-5);
  }
  TShownProject shown;
  shown.Add(north);
  Tgl3DForm& view = Fill(shown, 0, 10, 0, 10);
  float xa = -1, za = -1;
  view.arProfile[0]->AbsoluteCoordBMP_XZInAbsolute(100, xa, za);
  EXPECT_NEAR(xa, 3, 1e-4) << "py: 1 m from the start";
  EXPECT_NEAR(za, 3, 1e-4);
}

TEST_F(ProfileScene, TheBackPlaneCarriesThePictureMirroredTheFrontItself) {
  TShownProject shown;
  TProfile* p = shown.Add(Along(0, 0, 90, 300));
  Tgl3DForm& view = Fill(shown, 0, 10, -5, 5);
  const T3DProfile& s = *view.arProfile[0];
  ASSERT_TRUE(Textured(s.GLProfile));
  ASSERT_TRUE(Textured(s.GLProfileBack));
  TBitmap* own = p->Settings()->Bmp.get();
  TBitmap* front = TexturePicture(*s.GLProfile);
  TBitmap* rear = TexturePicture(*s.GLProfileBack);
  ASSERT_NE(front, nullptr);
  ASSERT_NE(rear, nullptr);
  EXPECT_NE(front, own) << "a copy";
  ASSERT_EQ(front->Width(), 300);
  ASSERT_EQ(rear->Width(), 300);
  EXPECT_EQ(front->PixelFormat(), pf8bit);
  for (int y : {0, 50, 99})
    for (int x : {0, 1, 150, 299}) {
      EXPECT_EQ(front->ScanLine(y)[x], own->ScanLine(y)[x]) << x << ", " << y;
      EXPECT_EQ(rear->ScanLine(y)[x], own->ScanLine(y)[299 - x]) << x << ", " << y;
    }
}

TEST_F(ProfileScene, BeyondFiftyOneProfilesOnlyThoseWithRoomBesideThemCarryTheirPictures) {
  struct TCase {
    const char* name;
    int count;
    bool stacked;  // middles sharing one px (along py) instead of 1 m apart in px
    std::vector<int> textured;  // empty: all
  };
  const TCase cases[] = {
      {"52 side by side", 52, false, {0, 51}},
      {"52 in a row along py", 52, true, {}},
      {"51 side by side", 51, false, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TShownProject shown;
    for (int i = 0; i < c.count; ++i) {
      TProfileSpec spec = c.stacked ? Along(5, i, 0, 50) : Along(i, 0, 0, 50);
      spec.longTrace = 8;
      shown.Add(spec);
    }
    Tgl3DForm& view = Fill(shown, -1, 60, -1, 60);
    ASSERT_EQ(view.arProfile.size(), static_cast<size_t>(c.count));
    EXPECT_EQ(view.LoadTextureProfiles, c.count <= 51);
    for (int i = 0; i < c.count; ++i) {
      const T3DProfile& s = *view.arProfile[static_cast<size_t>(i)];
      ASSERT_NE(s.GLProfile, nullptr);
      bool expected = c.textured.empty();
      for (int t : c.textured) expected = expected || t == i;
      EXPECT_EQ(Textured(s.GLProfile), expected) << i << " gap " << s.SumLenToNearProfWithZnak;
      EXPECT_EQ(Textured(s.GLProfileBack), expected) << i;
    }
  }
}

TEST_F(ProfileScene, NoPlaneForCoincidentEndsOrAnEmptyPicture) {
  TShownProject shown;
  // Every trace at the start: a wheel step of 0.
  TProfile* still = shown.Add(Along(2, 2, 0, 100));
  still->Settings()->SetWheelStep(0);
  still->Recalculate();
  ASSERT_EQ(still->XStart(), still->XStop());
  ASSERT_EQ(still->YStart(), still->YStop());
  TProfileSpec blank = Along(4, 2, 0, 100);
  blank.picture = false;  // the new channel's 0 x 2 picture
  shown.Add(blank);
  Tgl3DForm& view = Fill(shown, 0, 10, 0, 10);
  ASSERT_EQ(view.arProfile.size(), 2u) << "both are chosen";
  for (const auto& s : view.arProfile) {
    EXPECT_EQ(s->GLProfile, nullptr);
    EXPECT_EQ(s->GLProfileBack, nullptr);
    EXPECT_FLOAT_EQ(s->PxInMetrX, 1);
    EXPECT_FLOAT_EQ(s->PxInMetrY, 1);
    EXPECT_FLOAT_EQ(s->L_Y, 1);
    EXPECT_FLOAT_EQ(s->L_XZ, 0);
    // Every column at the start, not at a division by zero.
    float xa = -1, za = -1;
    s->AbsoluteCoordBMP_XZInAbsolute(50, xa, za);
    EXPECT_NEAR(xa, s->ProjectProfile->YStart(), 1e-5);
    EXPECT_NEAR(za, s->ProjectProfile->XStart(), 1e-5);
  }
  EXPECT_EQ(view.DummyCube1->Count(), view.DummyCube_ChuldNumStart + 1) << "the base plane's back face only";
}

TEST_F(ProfileScene, AGPSProfileStandsAsTwoWallsAlongItsTrackBackToBack) {
  TShownProject shown;
  // Five points stepping east then north; the picture 5 traces wide.
  const std::vector<double> xs{1, 2, 3, 3, 3}, ys{1, 1, 1, 2, 3};
  shown.AddGps(Deep(Along(0, 0, 0), 100, 5, 20), xs, ys);
  Tgl3DForm& view = Fill(shown, 0, 10, 0, 10);
  ASSERT_EQ(view.arProfile.size(), 1u);
  const T3DProfile& s = *view.arProfile[0];
  EXPECT_TRUE(s.isGPS);
  EXPECT_EQ(s.GLProfile, nullptr);
  ASSERT_NE(s.PlaneGPSMesh[0], nullptr);
  ASSERT_NE(s.PlaneGPSMesh[1], nullptr);
  const TGLMesh& front = *s.PlaneGPSMesh[0];
  const TGLMesh& rear = *s.PlaneGPSMesh[1];
  for (const TGLMesh* mesh : {&front, &rear}) {
    EXPECT_EQ(mesh->Tag(), 2);
    EXPECT_EQ(mesh->Mode(), mmQuads);
    EXPECT_EQ(mesh->VertexMode(), vmVNCT);
    EXPECT_FALSE(mesh->Pickable());
    EXPECT_TRUE(mesh->Material()->Texture().Enabled()) << "walls are always textured";
    EXPECT_EQ(mesh->Material()->Texture().TextureMode(), tmDecal);
  }
  const TVertexList& fv = *front.Vertices();
  const TVertexList& rv = *rear.Vertices();
  ASSERT_EQ(fv.Count(), 16) << "4 (n - 1): the mesh's own three records are gone";
  ASSERT_EQ(rv.Count(), 16);

  // The walls hang from the zero line (0.2 m up) to the window's bottom.
  const float yUp = (0.2f - view.Y0) * view.KyCube, yDown = (-4.8f - view.Y0) * view.KyCube;
  for (int q = 0; q < 4; ++q) {
    const TVector3f a = fv.VertexCoord(4 * q), b = fv.VertexCoord(4 * q + 1);
    EXPECT_NEAR(a.X, (view.X0 - xs[q]) * view.KxCube, 1e-5) << q;
    EXPECT_NEAR(a.Z, (ys[q] - view.Z0) * view.KzCube, 1e-5) << q;
    EXPECT_NEAR(b.X, (view.X0 - xs[q + 1]) * view.KxCube, 1e-5) << q;
    EXPECT_NEAR(a.Y, yUp, 1e-5);
    EXPECT_NEAR(fv.VertexCoord(4 * q + 2).Y, yDown, 1e-5);
    EXPECT_FLOAT_EQ(fv.VertexTexCoord(4 * q).S, q / 4.0f);
    EXPECT_FLOAT_EQ(fv.VertexTexCoord(4 * q + 1).S, (q + 1) / 4.0f);
    // Green vertices; each quad's normal lies flat, across the track.
    EXPECT_FLOAT_EQ(fv.VertexColor(4 * q).Y, 1);
    EXPECT_FLOAT_EQ(fv.VertexColor(4 * q).X, 0);
    EXPECT_NEAR(fv.VertexNormal(4 * q).Y, 0, 1e-6);
  }
  // The back wall: the same corners in reverse order, its normals the other way.
  for (int i = 0; i < 16; ++i) {
    const TVector3f f = fv.VertexCoord(i), r = rv.VertexCoord(15 - i);
    EXPECT_FLOAT_EQ(f.X, r.X) << i;
    EXPECT_FLOAT_EQ(f.Y, r.Y) << i;
    EXPECT_FLOAT_EQ(f.Z, r.Z) << i;
    EXPECT_FLOAT_EQ(fv.VertexTexCoord(i).S, rv.VertexTexCoord(15 - i).S) << i;
    const TVector3f fn = fv.VertexNormal(i), rn = rv.VertexNormal(15 - i);
    EXPECT_NEAR(fn.X + rn.X, 0, 1e-5) << i;
    EXPECT_NEAR(fn.Z + rn.Z, 0, 1e-5) << i;
  }
  // The first quad runs along +px: its normal along scene z.
  EXPECT_NEAR(std::fabs(fv.VertexNormal(0).Z), 1, 1e-5);

  // The picture's columns at the track's points.
  float xa = 0, za = 0;
  s.AbsoluteCoordBMP_XZInAbsolute(3, xa, za);
  EXPECT_FLOAT_EQ(za, 3);
  EXPECT_FLOAT_EQ(xa, 2);
  s.AbsoluteCoordBMP_XZInAbsolute(7, xa, za);
  EXPECT_FLOAT_EQ(xa, 2) << "beyond the track: unchanged";
}

TEST_F(ProfileScene, AGPSProfileOfOneTrackEntryHasTwoEmptyWalls) {
  TShownProject shown;
  shown.AddGps(Along(0, 0, 0), {4}, {4});
  Tgl3DForm& view = Fill(shown, 0, 10, 0, 10);
  ASSERT_EQ(view.arProfile.size(), 1u);
  const T3DProfile& s = *view.arProfile[0];
  ASSERT_NE(s.PlaneGPSMesh[0], nullptr);
  ASSERT_NE(s.PlaneGPSMesh[1], nullptr);
  EXPECT_EQ(s.PlaneGPSMesh[0]->Vertices()->Count(), 0);
  EXPECT_EQ(s.PlaneGPSMesh[1]->Vertices()->Count(), 0);
}

TEST_F(ProfileScene, VisibilityReachesThePlanesAndTheMeshes) {
  TShownProject shown;
  shown.Add(Along(1, 1, 0, 200));
  shown.AddGps(Along(0, 0, 0), {3, 4, 5}, {3, 3, 3});
  Tgl3DForm& view = *gl3DForm;
  view.clbShow->SetChecked(siProfiles, false);
  Fill(shown, 0, 10, 0, 10);
  ASSERT_EQ(view.arProfile.size(), 2u);
  T3DProfile& plane = *view.arProfile[0];
  T3DProfile& walls = *view.arProfile[1];
  EXPECT_FALSE(plane.GLProfile->Visible()) << "the show list's Profiles is off";
  EXPECT_FALSE(walls.PlaneGPSMesh[1]->Visible());
  plane.SetVisibleProfile(true);
  walls.SetVisibleProfile(true);
  EXPECT_TRUE(plane.GLProfile->Visible());
  EXPECT_TRUE(plane.GLProfileBack->Visible());
  EXPECT_TRUE(walls.PlaneGPSMesh[0]->Visible());
  EXPECT_TRUE(walls.PlaneGPSMesh[1]->Visible());
  view.clbShow->SetChecked(siProfiles, true);
}

}  // namespace
}  // namespace profile_3d_test
