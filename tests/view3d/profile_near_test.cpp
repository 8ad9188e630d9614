// Which profiles lie near a column: the test for straight and GPS profiles,
// and the bucket index, which must answer exactly as the walk over every
// profile does for any profiles, radii and points.

#include "view3d/profile_near.h"

#include <gtest/gtest.h>

#include <random>

namespace profile_near_test {
namespace {

TProfileNearShape Straight(float xa1, float za1, float xa2, float za2) {
  TProfileNearShape p;
  p.Xa1 = xa1, p.Za1 = za1, p.Xa2 = xa2, p.Za2 = za2;
  p.aDForProfileNear = std::sqrt((xa2 - xa1) * (xa2 - xa1) + (za2 - za1) * (za2 - za1));
  return p;
}

TProfileNearShape Gps(std::vector<TGpsPlanPoint> positions) {
  TProfileNearShape p;
  p.isGPS = true;
  p.Positions = std::move(positions);
  return p;
}

TEST(ProfileNear, AStraightProfileIsNearWithinItsStripAndItsWidenedRectangle) {
  // Along Xa (plan py) from 0 to 10 at Za (plan px) 0.
  const TProfileNearShape line = Straight(0, 0, 10, 0);
  struct TCase {
    float x, z, r;
    bool near;
  };
  const TCase cases[] = {
      {5, 0.3f, 0.5f, true},    // inside the strip
      {5, -0.49f, 0.5f, true},  // the other side
      {5, 0.5f, 0.5f, false},   // at the radius: not below it
      {5, 0.7f, 0.5f, false},
      {10.9f, 0, 0.5f, true},   // beyond the end, within 2r of it
      {11.01f, 0, 0.5f, false}, // more than 2r beyond
      {-1, 0.1f, 0.5f, true},
      {-1.2f, 0.1f, 0.5f, false},
  };
  for (const TCase& c : cases) EXPECT_EQ(IsProfileNear(line, c.r, c.x, c.z), c.near) << c.x << "," << c.z;

  // A slanted line: the distance is measured across it.
  const TProfileNearShape slant = Straight(0, 0, 3, 4);  // length 5
  EXPECT_TRUE(IsProfileNear(slant, 0.5f, 3.6f, 4.8f)) << "on the line, 1 m beyond its end";
  EXPECT_FALSE(IsProfileNear(slant, 0.5f, 4.5f, 6)) << "on the line, 2.5 m beyond its end";
  EXPECT_FALSE(IsProfileNear(slant, 0.5f, 0, 1)) << "(0, 1) lies 0.6 m from the line";
  EXPECT_TRUE(IsProfileNear(slant, 0.61f, 0, 1));
}

TEST(ProfileNear, AProfileWithCoincidentEndsIsNearAroundItsStart) {
  TProfileNearShape dot = Straight(5, 5, 5, 5);
  ASSERT_EQ(dot.aDForProfileNear, 0);
  EXPECT_TRUE(IsProfileNear(dot, 0.4f, 5.3f, 5));
  EXPECT_TRUE(IsProfileNear(dot, 0.4f, 5.2f, 5.2f));
  EXPECT_FALSE(IsProfileNear(dot, 0.4f, 5.5f, 5));
  EXPECT_FALSE(IsProfileNear(dot, 0.4f, 5, 5.4f)) << "at the radius";
}

TEST(ProfileNear, AGpsProfileIsNearWhereOneOfItsPositionsIs) {
  // Positions (px, py); the test compares py with Xa and px with Za.
  const TProfileNearShape track = Gps({{1, 10}, {2, 10}, {3, 11}});
  EXPECT_TRUE(IsProfileNear(track, 0.5f, 10, 2.4f));
  EXPECT_TRUE(IsProfileNear(track, 0.5f, 11, 3.5f)) << "exactly at the radius counts";
  EXPECT_FALSE(IsProfileNear(track, 0.5f, 10.6f, 2.5f));
  EXPECT_FALSE(IsProfileNear(track, 0.5f, 2, 10)) << "px and py are not swapped";
  EXPECT_FALSE(IsProfileNear(Gps({}), 100, 0, 0)) << "no position, never near";
}

// Random profiles: straight ones of every length and slant (some with
// coincident ends), and GPS tracks that wander, over a plan of 40 x 30 m.
std::vector<TProfileNearShape> RandomProfiles(std::mt19937& random, int count) {
  std::uniform_real_distribution<float> x(-5, 45), z(-5, 35), step(-0.4f, 0.4f);
  std::vector<TProfileNearShape> profiles;
  for (int p = 0; p < count; ++p) {
    if (p % 3 == 2) {
      std::vector<TGpsPlanPoint> positions;
      double px = z(random), py = x(random);
      const int n = 50 + static_cast<int>(random() % 200);
      for (int t = 0; t < n; ++t) {
        px += step(random);
        py += step(random) + 0.1;
        positions.push_back({px, py});
      }
      profiles.push_back(Gps(std::move(positions)));
    } else if (p % 11 == 4) {
      const float a = x(random), b = z(random);
      profiles.push_back(Straight(a, b, a, b));
    } else if (p % 7 == 1) {
      // Along one axis exactly.
      const float a = x(random), b = z(random);
      profiles.push_back(p % 2 ? Straight(a, b, a + 12, b) : Straight(a, b, a, b - 9));
    } else {
      profiles.push_back(Straight(x(random), z(random), x(random), z(random)));
    }
  }
  return profiles;
}

TEST(ProfileBuckets, TheIndexGivesTheWalksMapsAndNearListsForRandomProfilesAndRadii) {
  std::mt19937 random(20240611u);
  std::uniform_real_distribution<float> radius(0.05f, 3.0f);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    const std::vector<TProfileNearShape> profiles = RandomProfiles(random, 5 + round * 3);
    const float r = round == 0 ? 0.01f : radius(random);
    // Cells of a grid over the plan, as a column map walks them, and beyond.
    const TPlanArea area{0, 40, 0, 30};
    const TProfileBuckets index(profiles, r, area);
    std::vector<int32_t> fromIndex, fromWalk;
    int nearCells = 0;
    for (float x = -1.05f; x <= 41; x += 0.37f)
      for (float z = -1.1f; z <= 31; z += 0.41f) {
        const bool walk = TProfileBuckets::AnyNearByWalk(profiles, r, x, z);
        ASSERT_EQ(index.AnyNear(x, z), walk) << x << "," << z;
        nearCells += walk ? 1 : 0;
        index.NearList(x, z, fromIndex, 500);
        TProfileBuckets::NearListByWalk(profiles, r, x, z, fromWalk, 500);
        ASSERT_EQ(fromIndex, fromWalk) << x << "," << z;
      }
    EXPECT_GT(nearCells, 0) << "the profiles reach the plan";
  }
}

TEST(ProfileBuckets, TheNearListKeepsListOrderAndStopsAtItsLength) {
  std::vector<TProfileNearShape> profiles;
  for (int p = 0; p < 8; ++p) profiles.push_back(p % 2 ? Gps({{5, 5.1 + p * 0.01}}) : Straight(0, 5, 10, 5));
  const TProfileBuckets index(profiles, 0.5f, TPlanArea{0, 10, 0, 10});
  std::vector<int32_t> list;
  index.NearList(5, 5, list, 500);
  EXPECT_EQ(list, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  index.NearList(5, 5, list, 3);
  EXPECT_EQ(list, (std::vector<int32_t>{0, 1, 2}));
  index.NearList(9, 9, list, 500);
  EXPECT_TRUE(list.empty());
}

TEST(ProfileBuckets, AnAreaThatCannotBeSplitStillAnswersByTheWalk) {
  const std::vector<TProfileNearShape> profiles{Straight(0, 0, 10, 0)};
  const TProfileBuckets inverted(profiles, 0.5f, TPlanArea{10, 0, 0, 10});
  EXPECT_TRUE(inverted.AnyNear(5, 0.2f));
  EXPECT_FALSE(inverted.AnyNear(5, 2));
  const TProfileBuckets noRadius(profiles, 0, TPlanArea{0, 10, -1, 1});
  EXPECT_FALSE(noRadius.AnyNear(5, 0)) << "nothing lies below a radius of 0";
}

}  // namespace
}  // namespace profile_near_test
