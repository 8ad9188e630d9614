// The 3D window's choice of profiles: which project profiles it shows, what
// it learns from them (the box depth, the smallest depth step, the search
// radius of the interpolation) and the neighbour gaps that decide about the
// textures.

#include "engine3d/material.h"
#include "engine3d/texture.h"
#include "engine3d/texture_images.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/picture.h"
#include "profiledata/channel_store.h"
#include "profiledata/digit_edit.h"
#include "scene3d/mesh.h"
#include "scene3d/objects.h"
#include "tests/view3d/shown_profiles_env.h"
#include "tests/view3d/view3d_user.h"
#include "view3d/profile_3d.h"
#include "view3d/profile_selection.h"

#include <stdexcept>
#include <utility>
#include <vector>

namespace profile_selection_test {
namespace {

using shown_profiles::Along;
using shown_profiles::Deep;
using shown_profiles::TProfileSpec;
using shown_profiles::TShownProject;

// ---- the arithmetic -------------------------------------------------------------------------

TEST(ProfileSelectionRules, TheBoxReachesAnEvenNumberOfMetresBelowTheDeepestProfile) {
  const std::pair<float, float> cases[] = {
      {0, -1}, {0.6f, -1}, {1.0f, -2}, {1.5f, -2}, {2.3f, -4}, {3.0f, -4}, {4.2f, -6}, {5.9f, -6},
  };
  for (const auto& [depth, bottom] : cases) EXPECT_EQ(BoxBottomForDepth(depth), bottom) << depth;
}

TEST(ProfileSelectionRules, TheSearchRadiusIsTwiceTheMeanGapWithinItsLimits) {
  struct TCase {
    float sum;
    size_t count;
    float radius;
  };
  const TCase cases[] = {
      {0, 0, 0.1f},        // none chosen
      {1000, 1, 0.2f},     // one profile: no neighbour
      {0.5f, 1, 0.2f},     // a GPS profile alone
      {2, 2, 2.0f},        // 1 m apart: 2.1 is clamped
      {0.5f, 10, 0.2f},    // 0.05 m apart: 0.105 is raised
      {1.0f, 2, 1.05f},    // a GPS profile among two: half a metre each
      {1.5f, 3, 1.05f},    // ... among three
      {0.9f, 3, 0.63f},    // 0.3 m apart
      {1.4f, 2, 1.47f},    // 0.7 m apart
  };
  for (const TCase& c : cases) EXPECT_FLOAT_EQ(SearchRadiusFor(c.sum, c.count), c.radius) << c.sum << " / " << c.count;
}

TEST(ProfileSelectionRules, NeighbourGapsCountTheSidesByPx) {
  // Middles at px 0, 1 and 3 on one line.
  const std::vector<TProfileMiddle> row{{0, 0}, {1, 0}, {3, 0}};
  EXPECT_FLOAT_EQ(NearestMiddleDistance(row, 0), 1);
  EXPECT_FLOAT_EQ(NearestMiddleDistance(row, 2), 2);
  EXPECT_FLOAT_EQ(SignedMiddleGap(row, 0), 1000 - 1) << "only neighbours at a larger px";
  EXPECT_FLOAT_EQ(SignedMiddleGap(row, 1), 1 - 2) << "1 m on the smaller side, 2 m on the larger";
  EXPECT_FLOAT_EQ(SignedMiddleGap(row, 2), 2 - 1000);

  // Middles sharing one px: every other counts as lying on the negative side.
  const std::vector<TProfileMiddle> stack{{5, 0}, {5, 1}, {5, 3}};
  for (size_t i = 0; i < stack.size(); ++i)
    EXPECT_FLOAT_EQ(SignedMiddleGap(stack, i), 1000 - NearestMiddleDistance(stack, i)) << i;

  const std::vector<TProfileMiddle> alone{{2, 2}};
  EXPECT_FLOAT_EQ(NearestMiddleDistance(alone, 0), 1000);
  EXPECT_FLOAT_EQ(SignedMiddleGap(alone, 0), 0);
}

TEST(ProfileSelectionRules, AShallowBoxIsDrawnAtLeastAFifthAsDeepAsItIsWide) {
  EXPECT_FLOAT_EQ(DepthExaggeration(2.0f / 40), 4) << "40 x 40 x 2 m";
  EXPECT_FLOAT_EQ(DepthExaggeration(0.2f), 1);
  EXPECT_FLOAT_EQ(DepthExaggeration(0.5f), 1);
}

// py of a track of n points 1 cm apart from py0 northwards.
std::vector<double> NorthFrom(double py0, int n) {
  std::vector<double> ys;
  for (int t = 0; t < n; ++t) ys.push_back(py0 + t * 0.01);
  return ys;
}

// ---- the choice through the window -----------------------------------------------------------

class ProfileSelection : public TView3dStartedTest {
protected:
  // The window chooses from project (none: nullptr) in the plan rectangle,
  // as the owner's binding shows it (a window shown already closes first).
  void Choose(TProjectForm& owner, TVandrelProject* project, float xMin, float xMax, float zMin, float zMax) {
    I3DViewWindow* view = context.View3DWindowSlot();
    ASSERT_NE(view, nullptr);
    if (View().Visible()) {
      view->Close();
      Application->ProcessMessages();
    }
    T3DFrame f;
    f.Xmin = f.XminAxis = xMin, f.Xmax = f.XmaxAxis = xMax;
    f.Zmin = f.ZminAxis = zMin, f.Zmax = f.ZmaxAxis = zMax;
    f.X0 = (xMin + xMax) / 2, f.Z0 = (zMin + zMax) / 2;
    xMin_ = xMin, xMax_ = xMax, zMin_ = zMin, zMax_ = zMax;
    view->SetOwner_UnitForm(&owner);
    view->SetProject(project);
    TBitmap plan;
    plan.SetSize(64, 48);
    view->SetPlanPicture(plan);
    view->SetFrame(f);
    view->Show();
    Application->ProcessMessages();
  }
  void Choose(TProjectForm& owner, float xMin, float xMax, float zMin, float zMax) {
    Choose(owner, owner.Project(), xMin, xMax, zMin, zMax);
  }

  // The chosen profiles' front planes (a profile stands as its front plane
  // and, after it, its back plane) and their pictures.
  std::vector<TGLPlane*> Fronts() const {
    const std::vector<TGLPlane*> planes = view3d_user::BoxChildren<TGLPlane>(View(), 2);
    std::vector<TGLPlane*> fronts;
    for (size_t i = 0; i < planes.size(); i += 2) fronts.push_back(planes[i]);
    return fronts;
  }
  static TBitmap* TexturePicture(TGLCustomSceneObject& object) {
    auto* image = dynamic_cast<TGLPictureImage*>(object.Material()->Texture().Image());
    return image ? dynamic_cast<TBitmap*>(image->Picture()->Graphic()) : nullptr;
  }
  // The traces (picture columns) of each chosen profile, in the scene's order.
  std::vector<int> ChosenTraces() const {
    std::vector<int> traces;
    for (TGLPlane* front : Fronts()) {
      TBitmap* picture = TexturePicture(*front);
      traces.push_back(picture ? picture->Width() : -1);
    }
    return traces;
  }
  // The walls of the chosen GPS profiles (two each).
  size_t GpsWalls() const { return view3d_user::BoxChildren<TGLMesh>(View(), 2).size(); }

  // The box bottom: the container stands at the box centre, halfway down.
  float BoxBottom() const { return 2 * SceneObject<TGLDummyCube>("DummyCube1").Position()->Y(); }
  // The search radius and the finest depth step the window proposes.
  double Radius() const { return static_cast<double>(Control<TDigitEdit>("REdit").ValueReal()); }
  double DepthStep() const { return static_cast<double>(Control<TDigitEdit>("dStepYEdit").MinVal()); }
  // The scene frame of the last choice.
  T3DSceneFrame Frame() const { return view3d_user::SceneFrameOf(View(), xMin_, xMax_, zMin_, zMax_); }

  float xMin_ = 0, xMax_ = 1, zMin_ = 0, zMax_ = 1;
};

TEST_F(ProfileSelection, NothingInTheRectangleLeavesTheStartValues) {
  TProjectForm& owner = NewProject();
  TShownProject shown(owner.Project());
  shown.Add(Along(50, 50, 90));
  Choose(owner, 0, 10, 0, 10);
  EXPECT_TRUE(ChosenTraces().empty());
  EXPECT_EQ(GpsWalls(), 0u);
  EXPECT_NEAR(Radius(), 0.1, 1e-12);
  EXPECT_FLOAT_EQ(BoxBottom(), -1) << "no depth below the surface";
  EXPECT_NEAR(DepthStep(), 1.0, 1e-6);

  // Without a project nothing is chosen either.
  Choose(owner, nullptr, 0, 10, 0, 10);
  EXPECT_TRUE(ChosenTraces().empty());
  EXPECT_NEAR(Radius(), 0.1, 1e-12);
}

TEST_F(ProfileSelection, OnlyVisibleProfilesWithDataAndATraceInTheRectangleAreChosenInProjectOrder) {
  TProjectForm& owner = NewProject();
  TShownProject shown(owner.Project());
  // Each of its own length, so its picture (a column a trace) tells it.
  // Site 0: inside; outside; inside but hidden on the plan.
  TSite* first = shown.NewSite(0, 0);
  shown.Add(Along(2, 0, 0, 500), first);
  shown.Add(Along(40, 0, 0, 510), first);
  shown.Add(Along(4, 0, 0, 520), first)->Visible = false;
  // Site 1: a missing data file ("_"), a profile without traces, one that
  // only ends inside, and one inside.
  TSite* second = shown.NewSite(0, 1);
  TProfile* missing = shown.Add(Along(1, 1, 0, 210), second);
  missing->Settings()->SetFileName(QStringLiteral("_") + missing->Settings()->GetFileName());
  TProfile* empty = shown.Add(Along(3, 1, 0, 230), second);
  empty->D2view->SetMaxNumTraces(empty->D2view->MinNumTraces());
  shown.Add(Along(-5, 1, 90, 600), second);  // (-5, 1) .. (1, 1)
  shown.Add(Along(6, 1, 0, 200), second);

  Choose(owner, 0, 10, 0, 10);
  EXPECT_EQ(ChosenTraces(), (std::vector<int>{500, 600, 200}));
}

TEST_F(ProfileSelection, AChosenProfileKnowsItsPictureMiddleNullShiftAndDepthStep) {
  TProjectForm& owner = NewProject();
  TShownProject shown(owner.Project());
  // 10 m along +py from (2, 1), 4 m deep in 80 samples, the zero line at
  // sample 30 (0.3 m up); the other 6 m deep in 200 samples, zero at 10.
  TProfile* a = shown.Add(Deep(Along(2, 1, 0), 80, 4, 30));
  a->Settings()->Bmp->ScanLine(79)[7] = 3;
  shown.Add(Deep(Along(6, 1, 0, 900), 200, 6, 10));
  Choose(owner, 0, 10, 0, 20);
  const std::vector<TGLPlane*> fronts = Fronts();
  ASSERT_EQ(fronts.size(), 2u);

  // The first is a's: its picture, rows top first, ...
  TGLPlane& p = *fronts[0];
  TBitmap* picture = TexturePicture(p);
  ASSERT_NE(picture, nullptr);
  TBitmap& own = *a->Settings()->Bmp;
  ASSERT_EQ(picture->Width(), own.Width());
  ASSERT_EQ(picture->Height(), 80);
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{500, 40}, std::pair{7, 79}, std::pair{999, 79}})
    EXPECT_EQ(picture->Canvas()->Pixels(x, y), own.Canvas()->Pixels(x, y)) << x << ", " << y;
  // ... standing on its middle (2, 6), its top at the zero line 0.3 m up.
  const T3DSceneFrame f = Frame();
  EXPECT_NEAR(f.X0 - p.Position()->X() / f.KxCube, 2, 1e-4);
  EXPECT_NEAR(p.Position()->Z() / f.KzCube + f.Z0, 6, 1e-4);
  EXPECT_NEAR((p.Position()->Y() + p.Height() / 2) / f.KyCube + f.Y0, 0.3, 1e-4);

  // The deepest reach below the surface (6 - 0.1) makes the box bottom, the
  // finest step the depth step.
  EXPECT_NEAR(DepthStep(), 6.0 / 200, 1e-6);
  EXPECT_FLOAT_EQ(BoxBottom(), -6) << "b = 6, even";
}

TEST_F(ProfileSelection, TheBoxDepthFollowsTheDeepestProfile) {
  // Depth less null-shift height 0.6, 1.0, 2.3 and 3.0 m.
  const std::pair<double, float> cases[] = {{0.6, -1}, {1.0, -2}, {2.3, -4}, {3.0, -4}};
  for (const auto& [depth, bottom] : cases) {
    TProjectForm& owner = NewProject();
    TShownProject shown(owner.Project());
    shown.Add(Deep(Along(1, 1, 0), 100, depth + 0.2, 20));
    Choose(owner, 0, 10, 0, 20);
    EXPECT_FLOAT_EQ(BoxBottom(), bottom) << depth;
    // The profile's plane reaches its depth below the surface.
    const std::vector<TGLPlane*> fronts = Fronts();
    ASSERT_EQ(fronts.size(), 1u);
    const T3DSceneFrame f = Frame();
    EXPECT_NEAR((fronts[0]->Position()->Y() - fronts[0]->Height() / 2) / f.KyCube + f.Y0, -depth, 1e-4);
  }
}

TEST_F(ProfileSelection, TheSearchRadiusComesFromTheSpacingUnlessAGPSProfileIsAmongThem) {
  struct TCase {
    const char* name;
    std::vector<double> xs;  // parallel profiles along +py at these px
    int gpsAt;               // index of a GPS profile among them, -1 none
    float radius;
  };
  const TCase cases[] = {
      {"one straight profile", {5}, -1, 0.2f},
      {"two, 1 m apart", {5, 6}, -1, 2.0f},
      {"ten, 0.05 m apart", {5, 5.05, 5.1, 5.15, 5.2, 5.25, 5.3, 5.35, 5.4, 5.45}, -1, 0.2f},
      {"three, 0.3 m apart", {5, 5.3, 5.6}, -1, 0.63f},
      {"a GPS profile among close ones", {5, 5.05, 5.1}, 1, 1.05f},
      {"a GPS profile among distant ones", {1, 9}, 0, 1.05f},
      {"a GPS profile alone", {5}, 0, 0.2f},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TProjectForm& owner = NewProject();
    TShownProject shown(owner.Project());
    for (size_t i = 0; i < c.xs.size(); ++i) {
      const TProfileSpec spec = Along(c.xs[i], 1, 0, 200);
      if (static_cast<int>(i) == c.gpsAt)
        shown.AddGps(spec, std::vector<double>(200, c.xs[i]), NorthFrom(1, 200));
      else
        shown.Add(spec);
    }
    Choose(owner, 0, 10, 0, 10);
    const size_t gps = c.gpsAt >= 0 ? 1 : 0;
    ASSERT_EQ(ChosenTraces().size(), c.xs.size() - gps);
    ASSERT_EQ(GpsWalls(), 2 * gps);
    EXPECT_NEAR(Radius(), c.radius, 1e-6);
  }
}

TEST_F(ProfileSelection, TheWalkGivesGapsUpToTheFirstGPSProfile) {
  TProjectForm& owner = NewProject();
  TShownProject shown(owner.Project());
  shown.Add(Along(2, 1, 0, 200));
  shown.Add(Along(3, 1, 0, 200));
  shown.AddGps(Along(5, 1, 0), std::vector<double>(200, 5.0), NorthFrom(1, 200));
  shown.Add(Along(7, 1, 0, 200));
  Choose(owner, 0, 10, 0, 10);
  ASSERT_EQ(ChosenTraces().size(), 3u);
  ASSERT_EQ(GpsWalls(), 2u);
  EXPECT_NEAR(Radius(), 1.05, 1e-6) << "half a metre a profile, times 2.1";
}

}  // namespace
}  // namespace profile_selection_test
