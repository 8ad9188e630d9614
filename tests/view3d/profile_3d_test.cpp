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
#include "scene3d/basic_shapes.h"
#include "scene3d/objects.h"
#include "scene3d/stage.h"
#include "tests/view3d/shown_profiles_env.h"
#include "tests/view3d/view3d_user.h"
#include "view3d/profile_3d.h"

#include <cmath>
#include <memory>
#include <stdexcept>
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

// ---- a profile built in a scene of its own ------------------------------------------------------

// The texture's picture.
TBitmap* TexturePicture(TGLCustomSceneObject& object) {
  auto* image = dynamic_cast<TGLPictureImage*>(object.Material()->Texture().Image());
  return image ? dynamic_cast<TBitmap*>(image->Picture()->Graphic()) : nullptr;
}
bool Textured(const TGLPlane* plane) { return !plane->Material()->Texture().Disabled(); }

// The box X (px) 0 .. 10 x Y (elevation) -6 .. 0 x Z (py) zMin .. zMin + 10
// in a cube of edge 2.5 (a quarter of its largest extent): 0.25 scene units a
// metre along the plan, 2.5 / 6 in depth.
T3DSceneFrame Box10By6(float zMin) {
  T3DSceneFrame f;
  f.X0 = 5, f.Y0 = -3, f.Z0 = zMin + 5;
  f.CubeSize = 2.5f;
  f.KxCube = f.KzCube = 0.25f;
  f.KyCube = 2.5f / 6;
  return f;
}

class ProfileScene : public ::testing::Test {
protected:
  ProfileScene() {
    container_ = static_cast<TGLDummyCube*>(stage_.Objects()->AddNewChild(TGLDummyCube::StaticClass()));
    sphere_ = static_cast<TGLSphere*>(stage_.Objects()->AddNewChild(TGLSphere::StaticClass()));
  }

  // Profile p of the shown project (a straight or a GPS profile) built in
  // the container, in frame.
  std::unique_ptr<T3DProfile> Build(TShownProject& shown, const TProfile* p, const T3DSceneFrame& frame) {
    T3DProfileScene scene;
    scene.Project = &shown.Project();
    scene.Container = container_;
    scene.MarkerTemplate = sphere_;
    scene.Frame = frame;
    auto built = std::make_unique<T3DProfile>();
    for (int i = 0; i < shown.Project().SitesCount(); ++i)
      for (int j = 0; j < shown.Project().GetSite(i)->ProfilesCount(); ++j)
        if (shown.Project().GetSite(i)->Profile(j) == p) {
          built->isGPS = p->isGPS();
          if (built->isGPS)
            built->CreateGLProfileGPSObj(scene, i, j);
          else
            built->CreateGLProfileObj(scene, i, j);
          return built;
        }
    ADD_FAILURE() << "the profile is not in the project";
    return built;
  }

  TGLStage stage_{nullptr};
  TGLDummyCube* container_ = nullptr;
  TGLSphere* sphere_ = nullptr;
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
    const T3DSceneFrame frame = Box10By6(-5);
    const std::unique_ptr<T3DProfile> built = Build(shown, p, frame);
    const T3DProfile& s = *built;
    ASSERT_NE(s.GLProfile, nullptr);
    ASSERT_NE(s.GLProfileBack, nullptr);
    const TGLPlane& front = *s.GLProfile;
    const TGLPlane& rear = *s.GLProfileBack;
    EXPECT_EQ(front.Tag(), 2);
    EXPECT_EQ(rear.Tag(), 2);
    EXPECT_EQ(front.Parent(), container_);

    // On the line py = 0 (scene z 0), across it in the middle px 5 (scene x 0).
    const float ky = frame.KyCube, kx = frame.KxCube;
    EXPECT_NEAR(front.Position()->Z(), 0, 1e-6);
    EXPECT_NEAR(front.Position()->X(), 0, 1e-6);
    EXPECT_NEAR(front.Width(), 10 * kx, 1e-5);
    EXPECT_NEAR(front.Height(), 5 * ky, 1e-5);
    // Top edge 0.2 m above the box top (scene y CubeSize / 2), bottom 4.8 m below.
    const float top = front.Position()->Y() + front.Height() / 2;
    const float bottom = front.Position()->Y() - front.Height() / 2;
    EXPECT_NEAR((top - frame.CubeSize / 2) / ky, 0.2, 1e-5);
    EXPECT_NEAR(bottom / ky + frame.Y0, -4.8, 1e-5);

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
    const std::unique_ptr<T3DProfile> built = Build(shown, shown.Add(c.spec), Box10By6(-5));
    const T3DProfile& s = *built;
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
  const std::unique_ptr<T3DProfile> built = Build(shown, shown.Add(north), Box10By6(0));
  float xa = -1, za = -1;
  built->AbsoluteCoordBMP_XZInAbsolute(100, xa, za);
  EXPECT_NEAR(xa, 3, 1e-4) << "py: 1 m from the start";
  EXPECT_NEAR(za, 3, 1e-4);
}

TEST_F(ProfileScene, TheBackPlaneCarriesThePictureMirroredTheFrontItself) {
  TShownProject shown;
  TProfile* p = shown.Add(Along(0, 0, 90, 300));
  const std::unique_ptr<T3DProfile> built = Build(shown, p, Box10By6(-5));
  const T3DProfile& s = *built;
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
  TProfile* empty = shown.Add(blank);
  for (const TProfile* p : {static_cast<const TProfile*>(still), static_cast<const TProfile*>(empty)}) {
    const std::unique_ptr<T3DProfile> s = Build(shown, p, Box10By6(0));
    EXPECT_EQ(s->GLProfile, nullptr);
    EXPECT_EQ(s->GLProfileBack, nullptr);
    EXPECT_FLOAT_EQ(s->PxInMetrX, 1);
    EXPECT_FLOAT_EQ(s->PxInMetrY, 1);
    EXPECT_FLOAT_EQ(s->L_Y, 1);
    EXPECT_FLOAT_EQ(s->L_XZ, 0);
    // Every column at the start, not at a division by zero.
    float xa = -1, za = -1;
    s->AbsoluteCoordBMP_XZInAbsolute(50, xa, za);
    EXPECT_NEAR(xa, p->YStart(), 1e-5);
    EXPECT_NEAR(za, p->XStart(), 1e-5);
  }
  EXPECT_EQ(container_->Count(), 0) << "nothing built";
}

TEST_F(ProfileScene, AGPSProfileStandsAsTwoWallsAlongItsTrackBackToBack) {
  TShownProject shown;
  // Five points stepping east then north; the picture 5 traces wide.
  const std::vector<double> xs{1, 2, 3, 3, 3}, ys{1, 1, 1, 2, 3};
  const TProfile* p = shown.AddGps(Deep(Along(0, 0, 0), 100, 5, 20), xs, ys);
  const T3DSceneFrame box = Box10By6(0);
  const std::unique_ptr<T3DProfile> built = Build(shown, p, box);
  const T3DProfile& s = *built;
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
  const float yUp = (0.2f - box.Y0) * box.KyCube, yDown = (-4.8f - box.Y0) * box.KyCube;
  for (int q = 0; q < 4; ++q) {
    const TVector3f a = fv.VertexCoord(4 * q), b = fv.VertexCoord(4 * q + 1);
    EXPECT_NEAR(a.X, (box.X0 - xs[q]) * box.KxCube, 1e-5) << q;
    EXPECT_NEAR(a.Z, (ys[q] - box.Z0) * box.KzCube, 1e-5) << q;
    EXPECT_NEAR(b.X, (box.X0 - xs[q + 1]) * box.KxCube, 1e-5) << q;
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
  const std::unique_ptr<T3DProfile> built = Build(shown, shown.AddGps(Along(0, 0, 0), {4}, {4}), Box10By6(0));
  const T3DProfile& s = *built;
  ASSERT_NE(s.PlaneGPSMesh[0], nullptr);
  ASSERT_NE(s.PlaneGPSMesh[1], nullptr);
  EXPECT_EQ(s.PlaneGPSMesh[0]->Vertices()->Count(), 0);
  EXPECT_EQ(s.PlaneGPSMesh[1]->Vertices()->Count(), 0);
}

// ---- the profiles in the window's scene --------------------------------------------------------

class ProfileSceneWindow : public TView3dStartedTest {
protected:
  // The owner's profiles of the plan box, shown as the owner's binding shows
  // them (a window shown already closes first).
  void Show(TProjectForm& owner, float xMin, float xMax, float zMin, float zMax) {
    if (View().Visible()) {
      context.View3DWindowSlot()->Close();
      Application->ProcessMessages();
    }
    T3DFrame f;
    f.Xmin = f.XminAxis = xMin, f.Xmax = f.XmaxAxis = xMax;
    f.Zmin = f.ZminAxis = zMin, f.Zmax = f.ZmaxAxis = zMax;
    f.X0 = (xMin + xMax) / 2, f.Z0 = (zMin + zMax) / 2;
    BindAndShow(owner, f);
  }

  // The profiles' planes (front, then back, a profile after the other) and
  // the GPS profiles' walls in the scene.
  std::vector<TGLPlane*> Planes() const { return view3d_user::BoxChildren<TGLPlane>(View(), 2); }
  std::vector<TGLMesh*> Walls() const { return view3d_user::BoxChildren<TGLMesh>(View(), 2); }
};

TEST_F(ProfileSceneWindow, BeyondFiftyOneProfilesOnlyThoseWithRoomBesideThemCarryTheirPictures) {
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
    TProjectForm& owner = NewProject();
    TShownProject shown(owner.Project());
    for (int i = 0; i < c.count; ++i) {
      TProfileSpec spec = c.stacked ? Along(5, i, 0, 50) : Along(i, 0, 0, 50);
      spec.longTrace = 8;
      shown.Add(spec);
    }
    Show(owner, -1, 60, -1, 60);
    const std::vector<TGLPlane*> planes = Planes();
    ASSERT_EQ(planes.size(), 2 * static_cast<size_t>(c.count));
    for (int i = 0; i < c.count; ++i) {
      bool expected = c.textured.empty();
      for (int t : c.textured) expected = expected || t == i;
      EXPECT_EQ(Textured(planes[2 * static_cast<size_t>(i)]), expected) << i;
      EXPECT_EQ(Textured(planes[2 * static_cast<size_t>(i) + 1]), expected) << i;
    }
  }
}

TEST_F(ProfileSceneWindow, ProfilesWithoutAPlaneLeaveTheSceneToTheBasePlane) {
  TProjectForm& owner = NewProject();
  TShownProject shown(owner.Project());
  // Every trace at the start: a wheel step of 0.
  TProfile* still = shown.Add(Along(2, 2, 0, 100));
  still->Settings()->SetWheelStep(0);
  still->Recalculate();
  TProfileSpec blank = Along(4, 2, 0, 100);
  blank.picture = false;  // the new channel's 0 x 2 picture
  shown.Add(blank);
  // A profile of its own shows where the others would stand.
  shown.Add(Along(6, 2, 0, 100));
  Show(owner, 0, 10, 0, 10);
  EXPECT_EQ(Planes().size(), 2u) << "the third profile's planes only";
  EXPECT_TRUE(Walls().empty());
  EXPECT_EQ(view3d_user::BoxChildren<TGLPlane>(View(), 1).size(), 1u) << "the base plane's back face";
}

TEST_F(ProfileSceneWindow, VisibilityReachesThePlanesAndTheMeshes) {
  TProjectForm& owner = NewProject();
  TShownProject shown(owner.Project());
  shown.Add(Along(1, 1, 0, 200));
  shown.AddGps(Along(0, 0, 0), {3, 4, 5}, {3, 3, 3});
  auto& show = Control<TCheckListBox>("clbShow");
  view3d_user::CheckItem(show, 0, false);  // "Profiles"
  Show(owner, 0, 10, 0, 10);
  const std::vector<TGLPlane*> planes = Planes();
  const std::vector<TGLMesh*> walls = Walls();
  ASSERT_EQ(planes.size(), 2u);
  ASSERT_EQ(walls.size(), 2u);
  for (TGLPlane* plane : planes) EXPECT_FALSE(plane->Visible()) << "the show list's Profiles is off";
  for (TGLMesh* wall : walls) EXPECT_FALSE(wall->Visible());
  view3d_user::CheckItem(show, 0, true);
  for (TGLPlane* plane : planes) EXPECT_TRUE(plane->Visible());
  for (TGLMesh* wall : walls) EXPECT_TRUE(wall->Visible());
}

}  // namespace
}  // namespace profile_3d_test
