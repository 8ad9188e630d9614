// The 3D window's choice of profiles: which project profiles it shows, what
// it learns from them (the box depth, the smallest depth step, the search
// radius of the interpolation) and the neighbour gaps that decide about the
// textures.

#include "platform/ui/bitmap.h"
#include "profiledata/channel_store.h"
#include "profiledata/digit_edit.h"
#include "tests/view3d/shown_profiles_env.h"
#include "tests/view3d/view3d_window_env.h"
#include "view3d/profile_3d.h"
#include "view3d/profile_selection.h"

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

class ProfileSelection : public TView3dWindowTest {
protected:
  void SetUp() override {
    TView3dWindowTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(StartWithProjectWindow(), nullptr);
  }
  void TearDown() override {
    if (gl3DForm) {
      gl3DForm->arProfile.clear();
      gl3DForm->VandrelProject = nullptr;
    }
    TView3dWindowTest::TearDown();
  }

  // The window chooses from the project in the plan rectangle.
  Tgl3DForm& Choose(TShownProject& shown, float xMin, float xMax, float zMin, float zMax) {
    Tgl3DForm& view = *gl3DForm;
    view.VandrelProject = &shown.Project();
    view.XminAxis = xMin, view.XmaxAxis = xMax, view.ZminAxis = zMin, view.ZmaxAxis = zMax;
    view.SelectProfiles();
    return view;
  }

  static std::vector<std::pair<int, int>> Indices(const Tgl3DForm& view) {
    std::vector<std::pair<int, int>> indices;
    for (const auto& p : view.arProfile) indices.emplace_back(p->iSite, p->iProfile);
    return indices;
  }
};

TEST_F(ProfileSelection, NothingInTheRectangleLeavesTheStartValues) {
  TShownProject shown;
  shown.Add(Along(50, 50, 90));
  Tgl3DForm& view = Choose(shown, 0, 10, 0, 10);
  EXPECT_TRUE(view.arProfile.empty());
  EXPECT_FLOAT_EQ(view.Rfn, 0.1f);
  EXPECT_FLOAT_EQ(view.Ymin, -1);
  EXPECT_FLOAT_EQ(view.Ymax, 0);
  EXPECT_FLOAT_EQ(view.Y0, -0.5f);
  EXPECT_FLOAT_EQ(view.MaxDepth, 0);
  EXPECT_FLOAT_EQ(view.MaxNullShift, 0.1f);
  EXPECT_FLOAT_EQ(view.MinDepthBetweenTwoSaples, 1.0f);
  EXPECT_NEAR(static_cast<double>(view.REdit->ValueReal()), 0.1, 1e-12);

  // Without a project nothing is chosen either.
  view.VandrelProject = nullptr;
  view.SelectProfiles();
  EXPECT_TRUE(view.arProfile.empty());
  EXPECT_FLOAT_EQ(view.Rfn, 0.1f);
}

TEST_F(ProfileSelection, OnlyVisibleProfilesWithDataAndATraceInTheRectangleAreChosenInProjectOrder) {
  TShownProject shown;
  // Site 0: inside; outside; inside but hidden on the plan.
  TSite* first = shown.NewSite(0, 0);
  shown.Add(Along(2, 0, 0, 500), first);
  shown.Add(Along(40, 0, 0, 500), first);
  shown.Add(Along(4, 0, 0, 500), first)->Visible = false;
  // Site 1: a missing data file ("_"), a profile without traces, one that
  // only ends inside, and one inside.
  TSite* second = shown.NewSite(0, 1);
  TProfile* missing = shown.Add(Along(1, 1, 0, 200), second);
  missing->Settings()->SetFileName(QStringLiteral("_") + missing->Settings()->GetFileName());
  TProfile* empty = shown.Add(Along(3, 1, 0, 200), second);
  empty->D2view->SetMaxNumTraces(empty->D2view->MinNumTraces());
  shown.Add(Along(-5, 1, 90, 600), second);  // (-5, 1) .. (1, 1)
  shown.Add(Along(6, 1, 0, 200), second);

  Tgl3DForm& view = Choose(shown, 0, 10, 0, 10);
  EXPECT_EQ(Indices(view), (std::vector<std::pair<int, int>>{{0, 0}, {1, 2}, {1, 3}}));
}

TEST_F(ProfileSelection, AChosenProfileKnowsItsPictureMiddleNullShiftAndDepthStep) {
  TShownProject shown;
  // 10 m along +py from (2, 1), 4 m deep in 80 samples, the zero line at
  // sample 30 (0.3 m up); the other 6 m deep in 200 samples, zero at 10.
  TProfile* a = shown.Add(Deep(Along(2, 1, 0), 80, 4, 30));
  shown.Add(Deep(Along(6, 1, 0), 200, 6, 10));
  Tgl3DForm& view = Choose(shown, 0, 10, 0, 20);
  ASSERT_EQ(view.arProfile.size(), 2u);

  const T3DProfile& p = *view.arProfile[0];
  EXPECT_EQ(p.ProjectProfile, a);
  EXPECT_EQ(p.pBMP, &a->Settings()->Bmp);
  EXPECT_EQ(p.Picture(), a->Settings()->Bmp.get());
  ASSERT_EQ(p.BMP_ScanLine.size(), 80u);
  EXPECT_EQ(p.BMP_ScanLine.front(), a->Settings()->Bmp->ScanLine(0));
  EXPECT_EQ(p.BMP_ScanLine.back(), a->Settings()->Bmp->ScanLine(79));
  EXPECT_NEAR(p.NullShiftAbsolute, 0.3, 1e-6);
  EXPECT_NEAR(p.Xmiddle, 2, 1e-5);
  EXPECT_NEAR(p.Ymiddle, 6, 1e-5);
  EXPECT_NEAR(p.DepthBetweenTwoSamples, 4.0 / 80, 1e-6);
  EXPECT_EQ(p.GLProfile, nullptr);
  EXPECT_EQ(p.PlaneGPSMesh[0], nullptr);

  // The deepest reach below the surface, the highest zero line, the finest step.
  EXPECT_NEAR(view.MaxDepth, 6 - 0.1, 1e-5);
  EXPECT_NEAR(view.MaxNullShift, 0.3, 1e-6);
  EXPECT_NEAR(view.MinDepthBetweenTwoSaples, 6.0 / 200, 1e-6);
  EXPECT_FLOAT_EQ(view.Ymin, -6) << "b = 6, even";
  EXPECT_FLOAT_EQ(view.Y0, -3);
}

TEST_F(ProfileSelection, TheBoxDepthFollowsTheDeepestProfile) {
  // Depth less null-shift height 0.6, 1.0, 2.3 and 3.0 m.
  const std::pair<double, float> cases[] = {{0.6, -1}, {1.0, -2}, {2.3, -4}, {3.0, -4}};
  for (const auto& [depth, bottom] : cases) {
    TShownProject shown;
    shown.Add(Deep(Along(1, 1, 0), 100, depth + 0.2, 20));
    Tgl3DForm& view = Choose(shown, 0, 10, 0, 20);
    EXPECT_NEAR(view.MaxDepth, depth, 1e-5);
    EXPECT_FLOAT_EQ(view.Ymin, bottom) << depth;
    EXPECT_FLOAT_EQ(view.Y0, bottom / 2) << depth;
    view.arProfile.clear();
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
    TShownProject shown;
    for (size_t i = 0; i < c.xs.size(); ++i) {
      const TProfileSpec spec = Along(c.xs[i], 1, 0, 200);
      if (static_cast<int>(i) == c.gpsAt)
        shown.AddGps(spec, std::vector<double>(200, c.xs[i]), NorthFrom(1, 200));
      else
        shown.Add(spec);
    }
    Tgl3DForm& view = Choose(shown, 0, 10, 0, 10);
    ASSERT_EQ(view.arProfile.size(), c.xs.size());
    EXPECT_FLOAT_EQ(view.Rfn, c.radius);
    EXPECT_NEAR(static_cast<double>(view.REdit->ValueReal()), c.radius, 1e-6);
    view.arProfile.clear();
  }
}

TEST_F(ProfileSelection, TheWalkGivesGapsUpToTheFirstGPSProfile) {
  TShownProject shown;
  shown.Add(Along(2, 1, 0, 200));
  shown.Add(Along(3, 1, 0, 200));
  shown.AddGps(Along(5, 1, 0), std::vector<double>(200, 5.0), NorthFrom(1, 200));
  shown.Add(Along(7, 1, 0, 200));
  Tgl3DForm& view = Choose(shown, 0, 10, 0, 10);
  ASSERT_EQ(view.arProfile.size(), 4u);
  // Middles at px 2, 3, 5, 7: the first two get their gaps, the rest keep 0.
  EXPECT_FLOAT_EQ(view.arProfile[0]->SumLenToNearProfWithZnak, 1000 - 1);
  EXPECT_FLOAT_EQ(view.arProfile[1]->SumLenToNearProfWithZnak, 1 - 2);
  EXPECT_FLOAT_EQ(view.arProfile[2]->SumLenToNearProfWithZnak, 0);
  EXPECT_FLOAT_EQ(view.arProfile[3]->SumLenToNearProfWithZnak, 0);
  EXPECT_FLOAT_EQ(view.NearestProfileDistance(3), 2);
  EXPECT_FLOAT_EQ(view.SignedNeighbourGap(3), 2 - 1000);
  EXPECT_FLOAT_EQ(view.Rfn, 1.05f) << "half a metre a profile, times 2.1";
}

}  // namespace
}  // namespace profile_selection_test
