// The interpolation's kernels and workers without the window: the weight
// table, the Turbo voxel's point rules, the bottom and middle stretches of a
// column, the migration and smoothing modes, the split of the rows, the
// contrast stretch, and the same volume whatever the number of workers.

#include "view3d/calc_thread.h"
#include "view3d/interpol_volume.h"
#include "view3d/interpolation_run.h"
#include "view3d/profile_near.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <numeric>
#include <set>
#include <thread>
#include <vector>

namespace calc_thread_test {
namespace {

// A profile's points made by hand: rows from height yTop down by dy, traces
// at the plan points place(t), amplitude amp(r, t).
struct TMadeProfile {
  std::vector<std::unique_ptr<T3DProfilePoint[]>> rows;
  TInterpolProfile profile;
  TProfileNearShape shape;
};

using TPlace = std::function<std::pair<float, float>(int32_t)>;  // trace -> (Xa, Za)
using TAmplitude = std::function<uint8_t(int32_t, int32_t)>;

TMadeProfile Make(int32_t rowCount, int32_t width, float yTop, float dy, const TPlace& place,
                  const TAmplitude& amp, bool gps = false) {
  TMadeProfile m;
  for (int32_t r = 0; r < rowCount; ++r) {
    auto row = std::make_unique<T3DProfilePoint[]>(static_cast<size_t>(width));
    for (int32_t t = 0; t < width; ++t) {
      const auto [x, z] = place(t);
      row[static_cast<size_t>(t)] = {x, yTop - r * dy, z, amp(r, t)};
    }
    m.rows.push_back(std::move(row));
  }
  TInterpolProfile& p = m.profile;
  p.isGPS = gps;
  p.Rows = rowCount;
  p.Width = width;
  p.Points = m.rows.data();
  p.Ya1 = yTop - (rowCount - 1) * dy;
  p.DepthBetweenTwoSamples = dy;
  p.Depth = rowCount * dy;
  p.LongTrace = rowCount;
  p.NullShift = 0;
  p.DownStop = rowCount - 1;
  const auto [x1, z1] = place(0);
  const auto [x2, z2] = place(width - 1);
  m.shape.isGPS = gps;
  m.shape.Xa1 = x1, m.shape.Za1 = z1, m.shape.Xa2 = x2, m.shape.Za2 = z2;
  m.shape.aDForProfileNear = std::hypot(x2 - x1, z2 - z1);
  if (gps)
    for (int32_t t = 0; t < width; ++t) m.shape.Positions.push_back({place(t).second, place(t).first});
  return m;
}

// A straight profile along Xa (plan py) at Za = z, traces dx apart from x0.
TMadeProfile Straight(float x0, float z, float dx, int32_t width, int32_t rows, float yTop, float dy,
                      const TAmplitude& amp) {
  return Make(rows, width, yTop, dy, [=](int32_t t) { return std::pair{x0 + t * dx, z}; }, amp);
}

uint8_t Wave(int32_t r, int32_t t) {
  return static_cast<uint8_t>(127 + std::lround(100 * std::sin(r * 0.37 + t * 0.11)));
}

// A job over the given profiles with a weight table of its own.
struct TMadeJob {
  std::vector<float> table = std::vector<float>(32001, 0.0f);
  std::vector<TInterpolProfile> profiles;
  std::vector<TProfileNearShape> shapes;
  TInterpolShared shared;
  TInterpolJob job;

  explicit TMadeJob(std::vector<TMadeProfile*> made) {
    BuildWeightTable(table.data());
    for (TMadeProfile* m : made) {
      profiles.push_back(m->profile);
      shapes.push_back(m->shape);
    }
    job.FnArray = table.data();
    job.Profiles = &profiles;
    job.Shapes = &shapes;
    job.Shared = &shared;
  }
};

TEST(WeightTable, FallsFromOneToZeroBetweenSixTenthsAndOne) {
  std::vector<float> table(32001, -1.0f);
  BuildWeightTable(table.data());
  EXPECT_EQ(WeightAt(table.data(), 0.7), 0.75025f) << "1 - 999 x 0.00025 as a single";
  EXPECT_EQ(WeightAt(table.data(), 0.6), 1.0f);
  EXPECT_EQ(WeightAt(table.data(), 0.0), 1.0f);
  EXPECT_EQ(WeightAt(table.data(), 0.8), static_cast<float>(1 - 1999 * 0.00025));
  EXPECT_EQ(WeightAt(table.data(), 1.0), 0.0f);
  EXPECT_EQ(WeightAt(table.data(), 1.2), 0.0f);
  EXPECT_EQ(table[10002], 0.0f);
  EXPECT_EQ(table[10003], -1.0f) << "nothing beyond entry 10002 is written";
}

// One point: R = 0.5 m, the point at plan distance d from P, amplitude 200.
TEST(TurboVoxel, APointAtExactlyTheRadiusIsNotUsed) {
  for (const float d : {0.5f, 0.25f}) {
    TMadeProfile one = Make(1, 1, 0, 0.01f, [d](int32_t) { return std::pair{d, 0.0f}; },
                            [](int32_t, int32_t) { return uint8_t{200}; });
    TMadeJob made({&one});
    made.job.R = 0.5f, made.job.Rv = 0.5f, made.job.N = 1;
    TVoxelKernels kernels(made.job);
    kernels.SetNearList({0});
    const uint8_t v = kernels.InterpolateVoxel(false, 0, 0, 0);
    if (d == 0.5f) {
      EXPECT_EQ(v, 127) << "hd = R is outside";
      EXPECT_EQ(kernels.NearPointCount(), 0);
    } else {
      EXPECT_EQ(v, 200) << "the one point within R gives the voxel its amplitude";
    }
  }
}

// L near points against N: the voxel is 127 while L / N <= 0.1.
TEST(TurboVoxel, TooFewNearPointsGiveNoData) {
  struct TCase {
    int32_t points, N;
    bool noData;
  };
  for (const TCase c : {TCase{10, 100, true}, TCase{11, 100, false}, TCase{4, 50, true}, TCase{6, 50, false}}) {
    // Points 1 cm apart along Xa, all within R = 0.5 of P at the first one.
    TMadeProfile p = Straight(0, 0, 0.01f, c.points, 1, 0, 0.01f, [](int32_t, int32_t) { return uint8_t{180}; });
    TMadeJob made({&p});
    made.job.R = 0.5f, made.job.Rv = 0.5f, made.job.N = c.N;
    TVoxelKernels kernels(made.job);
    kernels.SetNearList({0});
    const uint8_t v = kernels.InterpolateVoxel(false, 0, 0, 0);
    EXPECT_EQ(kernels.NearPointCount(), c.points);
    if (c.noData)
      EXPECT_EQ(v, 127) << c.points << " of " << c.N;
    else
      EXPECT_GT(v, 127) << c.points << " of " << c.N << ": some of 53 above zero, reduced for a thin selection";
  }
}

// A GPS track passes P, goes 5 m away and comes back: two passes of 7
// points each; the picks are spread over the passes, nearest first, the
// earlier point first among equals.
TEST(TurboVoxel, ThePicksOfATrackAreSpreadOverItsPassesNearestFirst) {
  const auto place = [](int32_t t) {
    if (t <= 6) return std::pair{(t - 3) * 0.1f, 0.0f};
    if (t >= 20) return std::pair{(23 - t) * 0.1f, 0.0f};
    return std::pair{5.0f, 0.0f};
  };
  TMadeProfile track = Make(1, 27, 0, 0.01f, place, [](int32_t, int32_t t) { return uint8_t(100 + t); }, true);
  TMadeJob made({&track});
  made.job.R = 0.5f, made.job.Rv = 0.5f, made.job.N = 4;
  TVoxelKernels kernels(made.job);
  kernels.SetNearList({0});
  kernels.InterpolateVoxel(false, 0, 0, 0);
  ASSERT_EQ(kernels.NearPointCount(), 14);
  // q = 14 / 14 x 4 + 1 = 5; each pass round(7 x 5 / 14) = round(2.5) = 2.
  std::vector<int32_t> traces;
  std::vector<int16_t> passes;
  for (const TNearPoint& r : kernels.Selection()) traces.push_back(r.Trace), passes.push_back(r.Pass);
  EXPECT_EQ(traces, (std::vector<int32_t>{3, 2, 23, 22}));
  EXPECT_EQ(passes, (std::vector<int16_t>{0, 0, 1, 1}));
}

// A straight row of 99 points within R around P, symmetric about it: the
// points of each pair lie equally near. 42 picks take the middle one, 20
// pairs and the earlier point of the 21st.
TEST(TurboVoxel, ThePicksAreTheNearestAscendingTheEarlierFirstAmongEquals) {
  TMadeProfile row = Make(1, 101, 0, 0.01f, [](int32_t t) { return std::pair{(t - 50) * 0.01f, 0.0f}; },
                          [](int32_t, int32_t t) { return uint8_t(100 + t); });
  TMadeJob made({&row});
  made.job.R = 0.5f, made.job.Rv = 0.5f, made.job.N = 41;
  TVoxelKernels kernels(made.job);
  kernels.SetNearList({0});
  kernels.InterpolateVoxel(false, 0, 0, 0);
  ASSERT_EQ(kernels.NearPointCount(), 99);
  // q = 99 / 99 x 41 + 1.
  std::vector<int32_t> expected{50};
  for (int32_t k = 1; k <= 20; ++k) expected.insert(expected.end(), {50 - k, 50 + k});
  expected.push_back(29);
  std::vector<int32_t> traces;
  for (const TNearPoint& r : kernels.Selection()) traces.push_back(r.Trace);
  EXPECT_EQ(traces, expected);
}

// 5000 points of one profile fill the 4000 slots of the near list and then
// keep writing its last slot, as do the 3 of a second profile after them:
// the first profile picks among its 3999 records left, the second its one.
TEST(TurboVoxel, AFullNearListLeavesItsLastSlotToTheLastPoint) {
  TMadeProfile many = Make(1, 5000, 0, 0.01f, [](int32_t t) { return std::pair{t * 1e-4f, 0.0f}; },
                           [](int32_t, int32_t) { return uint8_t{150}; });
  TMadeProfile few = Make(1, 3, 0, 0.01f, [](int32_t t) { return std::pair{(t + 1) * 1e-3f, 0.01f}; },
                          [](int32_t, int32_t) { return uint8_t{100}; });
  TMadeJob made({&many, &few});
  made.job.R = 1, made.job.Rv = 1, made.job.N = 10;
  TVoxelKernels kernels(made.job);
  kernels.SetNearList({0, 1});
  kernels.InterpolateVoxel(false, 0, 0, 0);
  ASSERT_EQ(kernels.NearPointCount(), 4000);
  EXPECT_EQ(kernels.NearPoints().back().Profile, 1);
  EXPECT_EQ(kernels.NearPoints().back().Trace, 2);
  // q = round(5000 / 5003 x 10 + 1) = 11 and round(3 / 5003 x 10 + 1) = 1.
  std::vector<std::pair<int16_t, int32_t>> picks;
  for (const TNearPoint& r : kernels.Selection()) picks.emplace_back(r.Profile, r.Trace);
  std::vector<std::pair<int16_t, int32_t>> expected;
  for (int32_t t = 0; t <= 10; ++t) expected.emplace_back(0, t);
  expected.emplace_back(1, 2);
  EXPECT_EQ(picks, expected);
}

TEST(TurboVoxel, NoNearProfileGivesNoDataInEveryMode) {
  TMadeProfile p = Straight(0, 0, 0.02f, 50, 40, 0, 0.02f, Wave);
  for (const TModeInterpolation mode : {miTurboInterpolation, miMigration3Dtime, miInterpolationGrid}) {
    TMadeJob made({&p});
    made.job.Mode = mode;
    made.job.CountX = 3, made.job.CountY = 20, made.job.CountZ = 3;
    made.job.a2s = -0.7f, made.job.dStepYa = 0.04f;
    T3DInterpol volume;
    ASSERT_TRUE(volume.createiMap(3, 3));
    volume.SetMapAt(1, 1, 1);
    ASSERT_TRUE(volume.createiPnt(20));
    TVolumeCopy before;
    before.Take(volume);
    made.job.Before = &before;
    TVoxelKernels kernels(made.job);
    kernels.SetNearList({});
    std::vector<uint8_t> column(20, 0);
    kernels.ComputeColumn(1, 1, column.data());
    EXPECT_EQ(column, std::vector<uint8_t>(20, 127)) << "mode " << int{mode};
    EXPECT_EQ(kernels.AreaCountAmp[127], 20);
  }
}

// The Turbo column: below the deepest bottom + 2 Rv each voxel on its own;
// then a reference voxel whose points give the middle stretch.
TEST(TurboColumn, AColumnBelowTheProfilesIsDoneWithoutAReferenceVoxel) {
  // Rows from 0 m down to -0.78 m; Rv 0.04: the bottom stretch ends above
  // -0.78 + 0.08.
  TMadeProfile p = Straight(-1, 0, 0.02f, 100, 40, 0, 0.02f, Wave);
  TMadeJob made({&p});
  made.job.R = 0.2f, made.job.Rv = 0.04f, made.job.N = 40;
  made.job.CountX = 1, made.job.CountZ = 1, made.job.dStepYa = 0.02f;
  {
    // The whole column from -2.01 m to -0.73 m.
    made.job.CountY = 65, made.job.a2s = -2.01f;
    TVoxelKernels kernels(made.job);
    kernels.SetNearList({0});
    std::vector<uint8_t> column(65);
    EXPECT_EQ(kernels.ComputeColumn(0, 0, column.data()), -1);
    EXPECT_EQ(kernels.MaxPointsSec, -1);
  }
  {
    // Up to the surface: the reference voxel is the first at or above
    // -0.70 m, and the middle stretch takes its points.
    made.job.CountY = 101, made.job.a2s = -2.01f;
    TVoxelKernels kernels(made.job);
    kernels.SetNearList({0});
    std::vector<uint8_t> column(101);
    const int32_t reference = kernels.ComputeColumn(0, 0, column.data());
    EXPECT_EQ(reference, 67) << "the voxel above the first one at or above -0.70 m (-0.69 m)";
    EXPECT_GT(kernels.MaxPointsSec, 0);
  }
}

// The middle stretch takes the samples whenever the reference voxel has
// points enough: 40 points (the last at index 39) of N = 40 are a full
// neighbourhood, not a column without data; 4 points are a tenth of it, no
// data (127) as InterpolateVoxel's four near points are.
TEST(TurboColumn, TheMiddleStretchTakesTheSamplesOfAFullReferenceVoxel) {
  TMadeProfile p = Straight(0, 0, 0.01f, 100, 100, 0, 0.01f, [](int32_t, int32_t) { return uint8_t{190}; });
  TMadeJob made({&p});
  made.job.N = 40, made.job.dStepYa = 0.01f;
  const struct {
    int32_t M;
    uint8_t voxel;
  } cases[] = {{39, 190}, {40, 190}, {3, 127}, {4, 134}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.M);
    TVoxelKernels kernels(made.job);
    for (int32_t i = 0; i <= c.M; ++i) kernels.PointsSec[static_cast<size_t>(i)] = {0, i, 50, 1.0f};
    kernels.MaxPointsSec = c.M;
    // The samples three rows up, all 190; five points of forty scaled by
    // 5 / 44 (63 x 5 / 44 = 7.16).
    EXPECT_EQ(kernels.FastVoxelShepard(3, false), c.voxel);
  }
}

// The middle stretch's voxel at offset by the rule, one voxel at a time:
// each point's sample moved up offset x dStepYa / its profile's depth step
// rows (the nearest row unless the fraction lies within 0.4 of a half, else
// between two rows), weighted by the point's weight; the extremes of the
// samples into in, the voxel into out.
struct TExtremes {
  float maxIn = 0, minIn = 255, maxOut = 0, minOut = 255;
  bool operator==(const TExtremes&) const = default;
};

uint8_t MiddleVoxelByTheRule(const std::vector<TInterpolProfile>& profiles, const std::vector<TPointSec>& points,
                             int32_t N, float dStepYa, int32_t offset, TExtremes& e) {
  const auto M = static_cast<int32_t>(points.size());
  if (static_cast<double>(M) / N <= 0.1) return 127;
  double sum = 0, weights = 0, high = -1, low = 256;
  for (const TPointSec& ps : points) {
    if (ps.iiYp < 0) continue;
    const TInterpolProfile& prof = profiles[static_cast<size_t>(ps.iProf)];
    if (prof.DepthBetweenTwoSamples == 0) continue;
    const double rows = offset * static_cast<double>(dStepYa) / prof.DepthBetweenTwoSamples;
    const double f = rows - std::trunc(rows);
    double v;
    if (std::fabs(f - 0.5) > 0.4) {
      v = prof.SampleAt(ps.iiYp - static_cast<int32_t>(std::nearbyint(rows)), ps.iiXp);
    } else {
      const int32_t r = ps.iiYp - static_cast<int32_t>(std::trunc(rows));
      const double a = prof.SampleAt(r, ps.iiXp), b = prof.SampleAt(r - 1, ps.iiXp);
      v = a + (b - a) * f;
    }
    high = std::max(high, v), low = std::min(low, v);
    sum += ps.Fnp * (v - 127);
    weights += ps.Fnp;
  }
  if (high >= low) {
    e.maxIn = std::max({e.maxIn, static_cast<float>(high), static_cast<float>(low)});
    e.minIn = std::min({e.minIn, static_cast<float>(high), static_cast<float>(low)});
  }
  double val = weights != 0 ? sum / weights : 0;
  if (static_cast<double>(M) / N < 0.9) val *= 1 - (1.1 * N - M) / (1.1 * N);
  val = std::clamp(val, -127.0, 128.0) + 127;
  e.maxOut = std::max(e.maxOut, static_cast<float>(val));
  e.minOut = std::min(e.minOut, static_cast<float>(val));
  return static_cast<uint8_t>(std::nearbyint(val));
}

// Points of three profiles (depth steps giving whole, nearest and in-between
// row shifts, one of them without a depth step) and a point without a row,
// at rows that the offsets carry above the picture: the stretch filled at once,
// with the profiles' trace tables and without, is each voxel by the rule.
TEST(TurboColumn, TheMiddleStretchAtOnceIsEachVoxelByTheRule) {
  const auto amp = [](int32_t r, int32_t t) { return Wave(r * 3, t); };
  TMadeProfile a = Straight(0, 0, 0.01f, 40, 120, 0, 0.01f, amp);
  TMadeProfile b = Straight(0, 0.1f, 0.01f, 40, 90, 0, 0.013f, amp);
  TMadeProfile flat = Straight(0, 0.2f, 0.01f, 40, 60, 0, 0.02f, amp);
  flat.profile.DepthBetweenTwoSamples = 0;
  struct TCase {
    int32_t points, N;
  };
  for (const bool tables : {false, true})
    for (const TCase c : {TCase{120, 100}, TCase{45, 100}, TCase{39, 40}}) {
      SCOPED_TRACE(testing::Message() << (tables ? "trace tables, " : "points, ") << c.points << " of " << c.N);
      TMadeJob made({&a, &b, &flat});
      if (tables)
        for (TInterpolProfile& p : made.profiles) p.TakeTraceColumns();
      made.job.N = c.N, made.job.dStepYa = 0.007f;
      TVoxelKernels kernels(made.job);
      std::vector<TPointSec> points;
      for (int32_t i = 0; i < c.points; ++i)
        points.push_back(
            {i % 3, (i * 7) % 40, i == 5 ? -1 : 20 + (i * 13) % 70, 0.2f + 0.01f * static_cast<float>(i % 17)});
      std::copy(points.begin(), points.end(), kernels.PointsSec.begin());
      kernels.MaxPointsSec = c.points - 1;
      constexpr int32_t kCount = 150;
      std::vector<uint8_t> once(kCount), expected(kCount);
      kernels.FastVoxelsShepard(1, kCount, true, once.data());
      TExtremes byRule;
      for (int32_t o = 1; o <= kCount; ++o)
        expected[static_cast<size_t>(o - 1)] =
            MiddleVoxelByTheRule(made.profiles, points, c.N, made.job.dStepYa, o, byRule);
      EXPECT_EQ(once, expected);
      EXPECT_EQ((TExtremes{kernels.MaxInColor, kernels.MinInColor, kernels.MaxOutColor, kernels.MinOutColor}), byRule);
      EXPECT_EQ(kernels.FastVoxelShepard(37, false), expected[36]) << "one voxel as the stretch gives it";
      if (c.points == 120) {
        EXPECT_GT(std::set<uint8_t>(expected.begin(), expected.end()).size(), 5u) << "the stretch holds data";
      }
    }
}

TEST(TurboColumn, TheMiddleStretchReadsNoDataBeyondThePictureAndSkipsAFlatProfile) {
  // Profile 0: rows hold 127 + row; profile 1 has no depth step.
  TMadeProfile a = Straight(0, 0, 0.01f, 10, 20, 0, 0.01f, [](int32_t r, int32_t) { return uint8_t(127 + r); });
  TMadeProfile flat = Straight(0, 0, 0.01f, 10, 20, 0, 0.01f, [](int32_t, int32_t) { return uint8_t{255}; });
  flat.profile.DepthBetweenTwoSamples = 0;
  TMadeJob made({&a, &flat});
  made.job.N = 50, made.job.dStepYa = 0.01f;
  TVoxelKernels kernels(made.job);
  for (int32_t i = 0; i < 50; ++i) kernels.PointsSec[static_cast<size_t>(i)] = {i % 2, 0, 2, 1.0f};
  kernels.MaxPointsSec = 49;
  // One row up from row 2: 127 + 1, the flat profile left out.
  EXPECT_EQ(kernels.FastVoxelShepard(1, false), 128);
  // Five rows up lies above the picture: 127.
  EXPECT_EQ(kernels.FastVoxelShepard(5, false), 127);
  EXPECT_EQ(kernels.MaxOutColor, 0) << "an outer column leaves the output extremes";
  kernels.FastVoxelShepard(1, true);
  EXPECT_EQ(kernels.MaxOutColor, 128);
}

TEST(NearList, HoldsTheFirstFiveHundredProfilesAndTheirHighestBottom) {
  TMadeProfile p = Straight(0, 0, 0.01f, 10, 5, 0, 0.01f, Wave);
  TMadeProfile q = Straight(0, 0, 0.01f, 10, 5, 1, 0.01f, Wave);
  std::vector<TMadeProfile*> all(600, &p);
  all[550] = &q;
  TMadeJob made(all);
  TVoxelKernels kernels(made.job);
  std::vector<int32_t> list(600);
  std::iota(list.begin(), list.end(), 0);
  kernels.SetNearList(list);
  EXPECT_EQ(kernels.NearList().size(), 500u);
  EXPECT_EQ(kernels.NearList().back(), 499);
  EXPECT_FLOAT_EQ(kernels.NearBottom(), -0.04f) << "the profile with bottom 0.96 m is not among them";
  kernels.SetNearList({});
  EXPECT_EQ(kernels.NearBottom(), -1000);
}

// The migration: a profile whose samples are 127 + 10 except 127 where the
// slant distance from P would not reach.
TEST(Migration, SumsTheSamplesOnTheSlantDistance) {
  // 20 rows of 0.05 m (1 m deep window), straight along Xa at Za 0.
  TMadeProfile p = Straight(0, 0, 0.05f, 41, 20, 0, 0.05f, [](int32_t, int32_t) { return uint8_t{137}; });
  TMadeJob made({&p});
  made.job.Mode = miMigration3Dtime;
  TVoxelKernels kernels(made.job);
  kernels.SetNearList({0});
  // P 0.5 m under trace 20 (Xa 1.0): the traces within 1 m slant reach a row
  // <= 19 and each adds 10; count them by hand.
  int32_t hits = 0;
  for (int32_t t = 0; t < 41; ++t) {
    const double slant = std::hypot(t * 0.05 - 1.0, 0.5);
    if (std::nearbyint(slant * 20 / 1.0) <= 19) ++hits;
  }
  ASSERT_GE(hits, 16);
  EXPECT_EQ(kernels.MigrateVoxelTime(1.0f, -0.5f, 0), 10 * 8) << "S x 8 / n for 16 hits or more";
  kernels.SetNearList({});
  EXPECT_EQ(kernels.MigrateVoxelTime(1.0f, -0.5f, 0), 0);
}

// The slant table gives every slant the row the long double sum gives, for
// depths and zero lines that do not divide evenly.
TEST(Migration, TheSlantTableGivesTheRowOfTheLongDoubleSum) {
  struct TCase {
    long double depth;
    int32_t longTrace, nullShift, downStop;
  };
  for (const TCase c : {TCase{1.0L, 20, 0, 19}, TCase{5.12L, 512, 37, 300}, TCase{0.7L, 333, 5, 332},
                        TCase{3.0L, 7, 2, 6}}) {
    TInterpolProfile p;
    p.Depth = c.depth, p.LongTrace = c.longTrace, p.NullShift = c.nullShift, p.DownStop = c.downStop;
    p.TakeMigrationTables();
    ASSERT_EQ(p.SlantRowStart.size(), static_cast<size_t>(c.downStop) + 2);
    const double reach = static_cast<double>(c.depth) * (c.downStop + 3) / c.longTrace;
    for (int32_t i = 0; i <= 20000; ++i) {
      // Even steps and the floats beside each row's edge.
      for (const float s : {static_cast<float>(reach * i / 20000),
                            std::nextafter(p.SlantRowStart[static_cast<size_t>(i % (c.downStop + 2))], 0.0f)}) {
        const int32_t want = p.DepthToSample(s);
        const auto above = std::upper_bound(p.SlantRowStart.begin(), p.SlantRowStart.end(), s);
        const auto row = static_cast<int32_t>(above - p.SlantRowStart.begin()) - 1;
        if (want <= c.downStop)
          EXPECT_EQ(row, want) << "slant " << s;
        else
          EXPECT_EQ(row, c.downStop + 1) << "slant " << s << " lies beyond the last row";
      }
    }
  }
  TInterpolProfile flat;
  flat.Depth = 0, flat.LongTrace = 10;
  flat.TakeMigrationTables();
  EXPECT_TRUE(flat.SlantRowStart.empty()) << "no table without a depth";
}

// A GPS profile of 150 traces x 60 samples along a curved track over the plan.
TMadeProfile CurvedGpsTrack() {
  return Make(60, 150, 0, 0.02f,
              [](int32_t t) {
                return std::pair{0.1f + t * 0.007f, 0.4f + 0.3f * static_cast<float>(std::sin(t * 0.05))};
              },
              [](int32_t r, int32_t t) { return Wave(r * 2, t); }, true);
}

// The column walk gives each voxel the plain walk's value: straight profiles
// with a zero line below the top, a curved GPS track, one profile without
// a slant table, which makes the column go voxel by voxel, and a long one
// over hilly ground, most of whose traces lie beyond the reach of a column's
// voxels (the walk passes whole blocks of them over), with a mound 2 m high
// over traces 224 .. 287 that ends the walk of a voxel short of the traces
// behind it.
TEST(Migration, TheColumnWalkGivesThePlainWalksVoxels) {
  TMadeProfile a = Straight(0, 0.2f, 0.01f, 120, 60, 0.1f, 0.02f, Wave);
  TMadeProfile b = Straight(1.2f, 0.6f, -0.013f, 90, 45, 0, 0.025f,
                            [](int32_t r, int32_t t) { return Wave(r + 3, t * 2); });
  TMadeProfile g = CurvedGpsTrack();
  TMadeProfile h = Straight(-0.5f, 1.0f, 0.01f, 500, 50, 0, 0.02f, [](int32_t r, int32_t t) { return Wave(r, t + 7); });
  for (auto& row : h.rows)
    for (int32_t t = 0; t < h.profile.Width; ++t)
      row[static_cast<size_t>(t)].Ya += t >= 224 && t < 288 ? 2.0f : 0.3f * std::sin(t * 0.03f);
  TMadeJob made({&a, &b, &g, &h});
  TInterpolJob& job = made.job;
  job.CountX = 1, job.CountY = 60, job.CountZ = 1;
  job.dStepYa = 0.017f, job.a2s = -1.0f;
  job.Mode = miMigration3Dtime;
  made.profiles[0].NullShift = 4;
  made.profiles[1].Depth = 1.3L, made.profiles[1].NullShift = 2;
  for (TInterpolProfile& p : made.profiles) {
    p.DownStop = MigrationStopRow(p, job.a2s);
    p.TakeMigrationTables();
  }
  int32_t data = 0;
  for (const bool allTables : {true, false}) {
    if (!allTables) made.profiles[2].SlantRowStart.clear();
    TVoxelKernels kernels(made.job);
    kernels.SetNearList({0, 1, 2, 3});
    for (const auto& [Xa, Za] : {std::pair{0.6f, 0.4f}, std::pair{0.05f, 0.2f}, std::pair{1.7f, 0.9f},
                                std::pair{0.33f, 0.61f}, std::pair{3.5f, 2.0f}, std::pair{2.2f, 1.3f},
                                std::pair{-0.4f, 0.9f}, std::pair{4.45f, 1.0f}, std::pair{1.6f, 1.05f}}) {
      std::vector<uint8_t> column(static_cast<size_t>(job.CountY));
      kernels.MigrateColumn(Xa, Za, column.data());
      for (int32_t j = 0; j < job.CountY; ++j) {
        const int32_t v = std::clamp(kernels.MigrateVoxelTime(Xa, job.HeightAt(j), Za), -127, 128) + 127;
        EXPECT_EQ(column[static_cast<size_t>(j)], v) << "column " << Xa << ", " << Za << ", voxel " << j;
        data += v != 127;
      }
    }
  }
  EXPECT_GT(data, 200) << "the profiles reach most voxels";
}

TEST(Migration, TheStopRowLiesFourRowsBelowTheBoxBottom) {
  TMadeProfile p = Straight(0, 0, 0.05f, 4, 20, 0, 0.05f, Wave);
  EXPECT_EQ(MigrationStopRow(p.profile, -0.31f), 6 + 4) << "row 6 at -0.30 m is the closest";
  EXPECT_EQ(MigrationStopRow(p.profile, -5.0f), 19) << "at most the last row";
}

TEST(Smoothing, AveragesTheNeighbourColumnsOfTheCopy) {
  TMadeProfile p = Straight(0, 0, 0.05f, 4, 20, 0, 0.05f, Wave);
  TMadeJob made({&p});
  made.job.Mode = miInterpolationGrid;
  made.job.CountX = 3, made.job.CountY = 1, made.job.CountZ = 1;
  made.job.d_XSmooth = 3, made.job.d_YSmooth = 3;
  T3DInterpol volume;
  ASSERT_TRUE(volume.createiMap(3, 1));
  for (int32_t i = 0; i < 3; ++i) volume.SetMapAt(i, 0, 1);
  ASSERT_TRUE(volume.createiPnt(1));
  volume.Column(0, 0)[0] = 127 + 30;
  volume.Column(1, 0)[0] = 127 + 60;
  volume.Column(2, 0)[0] = 127 - 30;
  TVolumeCopy before;
  before.Take(volume);
  made.job.Before = &before;
  TVoxelKernels kernels(made.job);
  // Weights at 1/3 and 0 columns away are 1, at 2/3: 1 - 666 x 0.00025.
  const double w2 = static_cast<float>(1 - (6667 - 6001) * 0.00025);
  const double expected0 = (30 + 60 + w2 * -30) / (2 + w2);
  EXPECT_EQ(kernels.SmoothVoxel(0, 0, 0), static_cast<uint8_t>(std::nearbyint(127 + expected0)));
  EXPECT_EQ(kernels.SmoothVoxel(1, 0, 0), static_cast<uint8_t>(std::nearbyint(127 + 60.0 / 3)));
}

TEST(RowSplit, TenRowsOverFourWorkers) {
  TRowDispatcher rows(std::vector<int32_t>(10, 5), 4);
  int32_t next = 0;
  for (int32_t w = 0; w < 4; ++w) {
    const auto [from, to] = rows.Initial(w);
    EXPECT_EQ(from, next);
    next = to + 1;
  }
  EXPECT_EQ(next, 7) << "rows 0 to 6 are split at once";
  ASSERT_TRUE(rows.More());
  EXPECT_EQ(rows.Next(), (std::pair<int32_t, int32_t>{7, 8}));
  ASSERT_TRUE(rows.More());
  EXPECT_EQ(rows.Next(), (std::pair<int32_t, int32_t>{9, 9}));
  EXPECT_FALSE(rows.More());
}

TEST(RowSplit, BalancesTheInitialSplitByExistingColumns) {
  // 100 rows, the first 20 full (50 columns), the rest empty; 70 split at
  // once over 2 workers: target = round(1000 / 2) x 70 / 100 = 350 columns.
  std::vector<int32_t> columns(100, 0);
  std::fill(columns.begin(), columns.begin() + 20, 50);
  EXPECT_EQ(BalancedChunk(columns, 1000, 2, 0, 70), 7 + 1);
  TRowDispatcher rows(columns, 2);
  EXPECT_EQ(rows.Initial(0), (std::pair<int32_t, int32_t>{0, 7}));
  EXPECT_EQ(rows.Initial(1), (std::pair<int32_t, int32_t>{8, 69}));
  // 30 rows left: chunks of 4 until at most 16 are left.
  EXPECT_EQ(rows.Next(), (std::pair<int32_t, int32_t>{70, 73}));
}

TEST(ContrastStretch, FactorsAndVoxels) {
  const TContrastFactors k = ContrastFactors(255, 0, 200, 50);
  EXPECT_DOUBLE_EQ(k.E, 128.0 / 73 * 1.4);
  EXPECT_DOUBLE_EQ(k.F, 127.0 / 77 * 1.4);
  // Divisors of 0 give a factor of 1.
  EXPECT_DOUBLE_EQ(ContrastFactors(128, 0, 127, 127).E, 1.0);
  EXPECT_DOUBLE_EQ(ContrastFactors(128, 127, 127, 127).F, 1.0);
  struct TCase {
    uint8_t v;
    double f;
    uint8_t out;
  };
  for (const TCase c : {TCase{200, 2, 255}, TCase{100, 0.5, 114}, TCase{130, 1.5, 132}, TCase{10, 3, 0},
                        TCase{127, 9, 127}})
    EXPECT_EQ(StretchVoxel(c.v, c.f), c.out) << int{c.v} << " x " << c.f;
}

// ---- the same volume for any number of workers ------------------------------------------------

struct TVolumeResult {
  std::vector<uint8_t> voxels;
  std::array<int32_t, 256> histogram{};
  float maxIn = 0, minIn = 0, maxOut = 0, minOut = 0;
  int32_t columns = 0;
  bool operator==(const TVolumeResult&) const = default;
};

// Two straight profiles and a GPS track over a 1.2 x 0.9 m plan, a column of
// 1 m, filled by the mode with `workers` workers (reading the trace tables when
// traceTables) and smoothed after.
TVolumeResult RunVolume(TModeInterpolation mode, int32_t workers, bool traceTables) {
  TMadeProfile a = Straight(0, 0.2f, 0.01f, 120, 60, 0, 0.02f, Wave);
  TMadeProfile b = Straight(0, 0.6f, 0.01f, 120, 60, 0, 0.02f,
                            [](int32_t r, int32_t t) { return Wave(r + 3, t * 2); });
  TMadeProfile g = CurvedGpsTrack();
  TMadeJob made({&a, &b, &g});
  TInterpolJob& job = made.job;
  job.CountX = 24, job.CountY = 50, job.CountZ = 18;
  job.dStepXa = 0.05f, job.dStepYa = 0.02f, job.dStepZa = 0.05f;
  job.a1s = 0.9f, job.a2s = -1.0f, job.a3s = 0;
  job.R = 0.15f, job.Rv = 0.04f, job.N = 40;
  job.Mode = mode;
  job.SearchRadius = mode == miMigration3Dtime ? 0.6f : job.R;
  for (TInterpolProfile& p : made.profiles) {
    p.DownStop = MigrationStopRow(p, job.a2s);
    p.TakeMigrationTables();
    if (traceTables) p.TakeTraceColumns();
  }

  T3DInterpol volume;
  EXPECT_TRUE(volume.createiMap(job.CountX, job.CountZ));
  TColumnMapArea area;
  area.a1s = job.a1s, area.a3s = job.a3s, area.dStepXa = job.dStepXa, area.dStepZa = job.dStepZa;
  const TProfileBuckets index(made.shapes, job.SearchRadius, TPlanArea{0, 1.2f, 0, 0.9f});
  area.Profiles = &index;
  volume.CalculateiMap(area, {}, {});
  EXPECT_TRUE(volume.createiPnt(job.CountY));
  job.Index = &index;
  job.Volume = &volume;

  std::array<std::unique_ptr<TCalcThread>, 16> threads;
  const auto poll = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
  RunCalcThreads(job, workers, threads, poll);
  TVolumeCopy before;
  before.Take(volume);
  job.Before = &before;
  job.Mode = miInterpolationGrid;
  TInterpolShared smoothing;
  job.Shared = &smoothing;
  RunCalcThreads(job, workers, threads, poll);

  TVolumeResult result;
  for (int32_t i = 0; i < job.CountX; ++i)
    for (int32_t k = 0; k < job.CountZ; ++k) {
      result.columns += volume.Column(i, k) ? 1 : 0;
      for (int32_t j = 0; j < job.CountY; ++j) result.voxels.push_back(volume.VoxelAt(i, j, k));
    }
  result.histogram = smoothing.AreaCountAmp;
  result.maxIn = made.shared.MaxInColor, result.minIn = made.shared.MinInColor;
  result.maxOut = std::max(made.shared.MaxOutColor, smoothing.MaxOutColor);
  result.minOut = std::min(made.shared.MinOutColor, smoothing.MinOutColor);
  EXPECT_EQ(made.shared.CellsDone.load(), int64_t{job.CountX} * job.CountZ);
  for (const auto& thread : threads) EXPECT_EQ(thread, nullptr) << "every worker released";
  return result;
}

TEST(Workers, TheVolumeIsTheSameForOneTwoEightAndSixteenWorkers) {
  for (const TModeInterpolation mode : {miTurboInterpolation, miMigration3Dtime}) {
    // One worker reads the points, the others the profiles' trace tables.
    const TVolumeResult one = RunVolume(mode, 1, false);
    int32_t data = 0;
    for (const uint8_t v : one.voxels) data += v != 127;
    EXPECT_GT(data, 1000) << "mode " << int{mode} << ": the profiles fill much of the volume";
    EXPECT_EQ(std::accumulate(one.histogram.begin(), one.histogram.end(), 0), one.columns * 50)
        << "every voxel of every existing column counted once";
    for (const int32_t workers : {2, 8, 16}) {
      const TVolumeResult other = RunVolume(mode, workers, true);
      EXPECT_TRUE(other == one) << "mode " << int{mode} << ", " << workers << " workers";
    }
  }
}

// The dispatcher waits for its workers instead of spinning: it polls once a
// worker ends (and hands it the next rows then) or once an interval passed,
// not again and again while the rows are being filled.
TEST(Workers, TheDispatcherPollsAsWorkersEndNotWhileTheyWork) {
  TMadeProfile a = Straight(0, 0.2f, 0.01f, 120, 60, 0, 0.02f, Wave);
  TMadeJob made({&a});
  TInterpolJob& job = made.job;
  // 64 rows: 45 at once, then 19 in chunks of 4 and 2, each worker's row
  // taking some 8 ms.
  job.CountX = 64, job.CountY = 4, job.CountZ = 4;
  T3DInterpol volume;
  ASSERT_TRUE(volume.createiMap(job.CountX, job.CountZ));
  ASSERT_TRUE(volume.createiPnt(job.CountY));
  job.Volume = &volume;
  job.StepProgress = [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); };
  std::array<std::unique_ptr<TCalcThread>, 16> threads;
  int32_t polls = 0;
  const auto start = std::chrono::steady_clock::now();
  RunCalcThreads(job, 1, threads, [&] { ++polls; });
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(made.shared.CellsDone.load(), int64_t{64} * 4) << "every row done";
  // Some 512 ms of work (longer on a busy machine): one poll each time a
  // poll's interval passes, one at each of the 6 chunks' ends, a few to
  // spare; a spinning loop polls thousands of times.
  EXPECT_GE(polls, 6);
  EXPECT_LE(polls, took / std::chrono::milliseconds(kWorkerPollMs) + 6 + 10)
      << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}

TEST(Workers, AnAbortLeavesTheRowsNotYetStartedAsTheyWere) {
  TMadeProfile a = Straight(0, 0.2f, 0.01f, 120, 60, 0, 0.02f, Wave);
  TMadeJob made({&a});
  TInterpolJob& job = made.job;
  job.CountX = 24, job.CountY = 50, job.CountZ = 18;
  job.dStepXa = 0.05f, job.dStepYa = 0.02f, job.dStepZa = 0.05f;
  job.a1s = 0.9f, job.a2s = -1.0f, job.R = 0.15f, job.Rv = 0.04f, job.N = 40;
  T3DInterpol volume;
  ASSERT_TRUE(volume.createiMap(job.CountX, job.CountZ));
  for (int32_t i = 0; i < job.CountX; ++i)
    for (int32_t k = 0; k < job.CountZ; ++k) volume.SetMapAt(i, k, 1);
  ASSERT_TRUE(volume.createiPnt(job.CountY));
  job.Volume = &volume;
  // The abort comes with the first cell.
  job.StepProgress = [&made] { made.shared.Abort.store(true); };
  std::array<std::unique_ptr<TCalcThread>, 16> threads;
  RunCalcThreads(job, 4, threads, [] {});
  EXPECT_LE(made.shared.CellsDone.load(), 4) << "each worker stops after its first cell";
  for (const auto& thread : threads) EXPECT_EQ(thread, nullptr);
  // The last rows were never handed out.
  for (int32_t k = 0; k < job.CountZ; ++k) EXPECT_EQ(volume.VoxelAt(job.CountX - 1, 10, k), 127);
}

}  // namespace
}  // namespace calc_thread_test
