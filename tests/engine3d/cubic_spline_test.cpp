// The cubic spline: values and slopes through its nodes and beyond them, the
// vector forms, and the plane intersections, which must end on any curve.

#include "engine3d/cubic_spline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace cubic_spline_test {

TEST(CubicSpline, NaturalSplineValuesAndSlopesInsideAndBeyondTheNodes) {
  const float x[] = {0, 2, 2, 0};
  const TCubicSpline spline(x, nullptr, nullptr, nullptr, 4);
  // Slopes at the nodes 2.4, 1.2, -1.2, -2.4; the first and last cubic go on
  // outside [0, 3].
  struct Case {
    float t, value, slope;
  };
  const Case cases[] = {
      {-1, -2, 1.2f},   {0, 0, 2.4f},     {0.5f, 1.15f, 2.1f}, {1, 2, 1.2f},      {1.5f, 2.3f, 0},
      {2, 2, -1.2f},    {2.5f, 1.15f, -2.1f}, {3, 0, -2.4f},   {4, -2, -1.2f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(spline.SplineX(c.t), c.value, 1e-5) << "t = " << c.t;
    EXPECT_NEAR(spline.SplineSlopeX(c.t), c.slope, 1e-5) << "t = " << c.t;
  }

  const float arch[] = {0, 1, 0};
  const TCubicSpline small(nullptr, arch, nullptr, nullptr, 3);
  EXPECT_NEAR(small.SplineY(1), 1, 1e-6);
  EXPECT_NEAR(small.SplineY(0.5f), 0.6875f, 1e-6);
  EXPECT_NEAR(small.SplineSlopeY(0), 1.5f, 1e-6);
  EXPECT_NEAR(small.SplineSlopeY(2), -1.5f, 1e-6);
}

TEST(CubicSpline, TwoPointsGiveAStraightLine) {
  const float z[] = {-3, 5};
  const TCubicSpline line(nullptr, nullptr, z, nullptr, 2);
  // Single precision: a few units in the last place of values up to 21.
  for (float t : {-2.0f, 0.0f, 0.25f, 0.5f, 1.0f, 3.0f}) {
    EXPECT_NEAR(line.SplineZ(t), -3 + 8 * t, 4e-5) << t;
    EXPECT_NEAR(line.SplineSlopeZ(t), 8, 4e-5) << t;
  }
}

TEST(CubicSpline, MissingSequencesAndTooFewPointsAreZeroAndIntersectNothing) {
  const float x[] = {1, 2, 4};
  const float w[] = {7, 7, 7};
  const TCubicSpline partial(x, nullptr, nullptr, w, 3);
  const float one[] = {5};
  const TCubicSpline single(one, one, one, one, 1);
  const TCubicSpline none(nullptr, nullptr, nullptr, nullptr, 0);
  for (float t : {-1.0f, 0.0f, 0.5f, 2.0f, 9.0f}) {
    EXPECT_EQ(partial.SplineY(t), 0.0f) << t;
    EXPECT_EQ(partial.SplineSlopeZ(t), 0.0f) << t;
    EXPECT_NEAR(partial.SplineW(t), 7, 1e-5) << t;
    EXPECT_EQ(single.SplineX(t), 0.0f) << t;
    EXPECT_EQ(single.SplineSlopeW(t), 0.0f) << t;
    EXPECT_EQ(none.SplineZ(t), 0.0f) << t;
  }
  float a = 11, b = 12;
  EXPECT_FALSE(partial.SplineIntersecXZ(0, a, b));  // Y missing, even for its value 0
  EXPECT_FALSE(single.SplineIntersecYZ(5, a, b));
  EXPECT_FALSE(none.SplineIntersecXY(0, a, b));
  EXPECT_EQ(a, 11.0f);
  EXPECT_EQ(b, 12.0f);
}

TEST(CubicSpline, VectorFormsGatherTheCoordinatesInOrder) {
  const float x[] = {0, 1, 4, 9}, y[] = {5, 3, 2, 2}, z[] = {-1, 1, -1, 1}, w[] = {10, 20, 40, 80};
  const TCubicSpline spline(x, y, z, w, 4);
  for (float t : {0.0f, 0.7f, 1.5f, 3.2f}) {
    const float ex = spline.SplineX(t), ey = spline.SplineY(t), ez = spline.SplineZ(t), ew = spline.SplineW(t);
    EXPECT_NE(ex, ey);
    float X = 0, Y = 0, Z = 0, W = 0;
    spline.SplineXY(t, X, Y);
    EXPECT_EQ(X, ex);
    EXPECT_EQ(Y, ey);
    spline.SplineXYZ(t, X, Y, Z);
    EXPECT_EQ(Z, ez);
    spline.SplineXYZW(t, X, Y, Z, W);
    EXPECT_EQ(W, ew);
    const TVector3f affine = spline.SplineAffineVector(t);
    TVector3f affineOut{};
    spline.SplineAffineVector(t, affineOut);
    const TVector4f vector = spline.SplineVector(t);
    TVector4f vectorOut{};
    spline.SplineVector(t, vectorOut);
    const float expected[4] = {ex, ey, ez, ew};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(affine.V[i], expected[i]) << t;
      EXPECT_EQ(affineOut.V[i], expected[i]) << t;
    }
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(vector.V[i], expected[i]) << t;
      EXPECT_EQ(vectorOut.V[i], expected[i]) << t;
    }
    const TVector3f slope = spline.SplineSlopeVector(t);
    EXPECT_EQ(slope.X, spline.SplineSlopeX(t));
    EXPECT_EQ(slope.Y, spline.SplineSlopeY(t));
    EXPECT_EQ(slope.Z, spline.SplineSlopeZ(t));
  }
}

TEST(CubicSpline, PlaneIntersectionsFindThePointOfTheGivenCoordinate) {
  const float rising[] = {0, 1, 2, 3}, falling[] = {3, 2, 1, 0}, tens[] = {10, 20, 30, 40};
  const TCubicSpline up(rising, tens, falling, nullptr, 4);
  float a = 0, b = 0;
  // X = t, Y = 10 + 10 t, Z = 3 - t, also on the extrapolated unit past the end.
  ASSERT_TRUE(up.SplineIntersecYZ(1.5f, a, b));
  EXPECT_NEAR(a, 25, 1e-3);
  EXPECT_NEAR(b, 1.5f, 1e-4);
  ASSERT_TRUE(up.SplineIntersecXZ(42, a, b));
  EXPECT_NEAR(a, 3.2f, 1e-4);
  EXPECT_NEAR(b, -0.2f, 1e-4);
  ASSERT_TRUE(up.SplineIntersecXY(0.25f, a, b));  // Z falls
  EXPECT_NEAR(a, 2.75f, 1e-4);
  EXPECT_NEAR(b, 37.5f, 1e-3);

  struct Miss {
    const char* name;
    int plane;  // 0 YZ, 1 XZ, 2 XY
    float value;
  };
  const Miss misses[] = {{"X below", 0, -0.5f}, {"X beyond nb", 0, 4.5f}, {"Y below", 1, 9},
                         {"Z above", 2, 3.5f},  {"Z below", 2, -1.5f}};
  for (const Miss& m : misses) {
    a = 77, b = 88;
    const bool found = m.plane == 0   ? up.SplineIntersecYZ(m.value, a, b)
                       : m.plane == 1 ? up.SplineIntersecXZ(m.value, a, b)
                                      : up.SplineIntersecXY(m.value, a, b);
    EXPECT_FALSE(found) << m.name;
    EXPECT_EQ(a, 77.0f) << m.name;
    EXPECT_EQ(b, 88.0f) << m.name;
  }
}

TEST(CubicSpline, AFarSplineEndsItsBisectionAtAMidpoint) {
  // The values at the bracket's ends never come within 1e-4 of each other in
  // single precision here; the bisection still ends, at the midpoint of its
  // last bracket, which Y (= t) shows.
  const float x[] = {0, 1e7f}, y[] = {0, 1}, z[] = {0, -2};
  const TCubicSpline far(x, y, z, nullptr, 2);
  float Y = -1, Z = -1;
  ASSERT_TRUE(far.SplineIntersecYZ(3333333.3f, Y, Z));
  EXPECT_NEAR(Y, 1.0 / 3.0, 1e-6);
  EXPECT_NEAR(far.SplineX(Y), 3333333.3f, 2.0f);
  EXPECT_NEAR(Z, -2 * Y, 1e-6);

  // A steep curve through large values: it ends too, at a parameter where the
  // curve is as near the value as single precision allows.
  const float steep[] = {1e9f, -1e9f, 1e9f, -1e9f}, tee[] = {0, 1, 2, 3};
  const TCubicSpline zigzag(tee, nullptr, steep, nullptr, 4);
  const float low = std::min(zigzag.SplineZ(0), zigzag.SplineZ(4));
  const float high = std::max(zigzag.SplineZ(0), zigzag.SplineZ(4));
  for (float value : {12345.6f, low, high, (low + high) / 2}) {
    float X = -1, unused = 0;
    ASSERT_TRUE(zigzag.SplineIntersecXY(value, X, unused)) << value;
    ASSERT_TRUE(X >= 0 && X <= 4) << value << " at " << X;
    EXPECT_NEAR(zigzag.SplineZ(X), value, 1e9 * 1e-5) << value << " at " << X;
  }
}

}  // namespace cubic_spline_test
