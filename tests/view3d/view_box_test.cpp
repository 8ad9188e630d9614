// The 3D window's box arithmetic without a window: the depth step and the
// vertical radius, the boundary grids' line step, the whole-metre alignment,
// the range selectors' limits, the scales and the worker count.

#include "view3d/view_box.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace view_box_test {
namespace {

TEST(DepthStep, TheEditTakesWholeMillimetresOrCentimetresOfTheSmallestSampleStep) {
  struct TCase {
    float minDepth;
    float step, editValue, radiusMin;
    bool fine;
    float rvfn;
  };
  // n = Round(0.001 / d) for d <= 5 mm, Round(0.01 / d) above, 0 counting as
  // 1; the radius is three edit values, whole millimetres for a fine step.
  const TCase cases[] = {
      {0.0f, 0.01f, 0.01f, 0.01f, false, 0.03f},       // no step known: 1 cm
      {0.004f, 0.004f, 0.004f, 0.001f, true, 0.012f},  // Round(0.25) = 0 -> 1
      {0.0003f, 0.0003f, 0.0009f, 0.001f, true, 0.003f},
      {0.005f, 0.005f, 0.005f, 0.001f, true, 0.015f},   // 5 mm is still fine
      {0.006f, 0.006f, 0.012f, 0.01f, false, 0.036f},   // Round(1.67) = 2
      {0.02f, 0.02f, 0.02f, 0.01f, false, 0.06f},       // Round(0.5) = 0 -> 1
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.minDepth);
    const TDepthStepChoice choice = ChooseDepthStep(c.minDepth);
    EXPECT_FLOAT_EQ(choice.Step, c.step);
    EXPECT_FLOAT_EQ(choice.EditValue, c.editValue);
    EXPECT_FLOAT_EQ(choice.RadiusMin, c.radiusMin);
    EXPECT_EQ(choice.Fine, c.fine);
    EXPECT_FLOAT_EQ(VerticalRadiusFor(choice.EditValue, choice.Fine), c.rvfn);
  }
}

TEST(GridLineStep, FollowsTheLargestExtentAndKeepsTwoLinesInDepth) {
  struct TCase {
    float largest, depth, step;
  };
  const TCase cases[] = {
      {0, 10, 0.5f},   {3, 10, 0.5f},   {3.001f, 10, 1},     {50, 10, 1},       {50.01f, 10, 2},
      {100, 10, 2},    {100.5f, 10, 5}, {200, 10, 5},        {200.001f, 30, 10},
      {100, 1, 0.5f},  // 1 / 2 < 2 lines: half the depth
      {10, 1.5f, 0.75f},
      {3, 1, 0.5f},  // exactly two lines fit
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.largest << " / " << c.depth);
    EXPECT_FLOAT_EQ(GridLineStep(c.largest, c.depth), c.step);
  }
}

TEST(WholeMetreAbove, AddsOneMetreAboveZeroAndTruncatesElsewhere) {
  EXPECT_EQ(WholeMetreAbove(2.3f), 3);
  EXPECT_EQ(WholeMetreAbove(3.0f), 4);
  EXPECT_EQ(WholeMetreAbove(0.2f), 1);
  EXPECT_EQ(WholeMetreAbove(0.0f), 0);
  EXPECT_EQ(WholeMetreAbove(-2.7f), -2);
  EXPECT_EQ(WholeMetreAbove(-3.0f), -3);
}

// The box maps onto a cube of edge C centred on the scene's origin: every
// selector spans its faces, -C / 2 .. C / 2 scene units, on any edge (on
// 2.5 and 3.5 whole hundreds of thousandths, rounded half to even, would end
// 0.05 short of the faces or 0.05 past them).
TEST(SelectorLimits, SpanTheCubesFacesOnEveryEdge) {
  for (const float c : {1.0f, 2.5f, 3.5f, 4.0f, 61.94251f, 0.3f}) {
    SCOPED_TRACE(c);
    const TSelectorLimits limits = SelectorLimits(c);
    EXPECT_EQ(static_cast<float>(limits.Min / 1000), -c / 2);
    EXPECT_EQ(static_cast<float>(limits.Max / 1000), c / 2);
  }
}

TEST(CubeScale, IsTheCubeOverTheExtentAndStaysFiniteWithoutOne) {
  EXPECT_FLOAT_EQ(CubeScale(1, -2, 2), 0.25f);
  EXPECT_FLOAT_EQ(CubeScale(10, 5, 0), 2);
  EXPECT_FLOAT_EQ(CubeScale(4, 3, 3), 4) << "no extent counts as 1 m";
}

TEST(WorkerCount, IsTheReportedProcessorsBetweenOneAndSixteen) {
  EXPECT_EQ(WorkerCount(32), 16);
  EXPECT_EQ(WorkerCount(16), 16);
  EXPECT_EQ(WorkerCount(8), 8);
  EXPECT_EQ(WorkerCount(1), 1);
  EXPECT_EQ(WorkerCount(0), 1) << "an unknown count";
  EXPECT_EQ(WorkerCount(std::numeric_limits<unsigned>::max()), 16);
}

}  // namespace
}  // namespace view_box_test
