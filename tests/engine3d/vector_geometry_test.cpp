// Vector arithmetic, comparisons and scalars: results from the formulas,
// sums wider than single, bitwise equality, truncation that leaves the
// caller's rounding mode alone.

#include "engine3d/vector_geometry.h"
#include "engine3d/vector_geometry_feature.h"
#include "platform/rtl/assertions.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

namespace vector_geometry_test {

// Checks the vector, matrix and scalar functions against small inputs with known results. Most
// tests call a function, then compare with bitwise equality where the result is exact in single,
// and with a tolerance where sines, roots or degrees are rounded. The functions write to an output
// argument, change their argument in place or return a scalar, and several are tried with input
// that overlaps their output. Tests share no state, but one changes the thread's rounding mode and
// has to restore it before it checks anything.
TEST(VectorGeometry, RecordsShareTheirFieldsWithTheArrayView) {
  TVector4f v{1, 2, 3, 4};
  v.V[2] = 7;
  EXPECT_EQ(v.Z, 7);
  TMatrix4f m = IdentityHmgMatrix;
  m.V[3].V[0] = 5;
  EXPECT_EQ(m.W.X, 5);
  TVector3f a{1, 2, 3};
  EXPECT_EQ(a.V[1], 2);
  EXPECT_EQ(IdentityQuaternion.RealPart, 1);
}

TEST(VectorGeometry, NormalizeAffineVector) {
  // A zero vector has no direction and must stay zero instead of being divided by its length.
  struct Case {
    TVector3f In, Expected;
  };
  const Case cases[] = {
      {{3, 0, 4}, {0.6f, 0, 0.8f}},
      {{0, 0, 0}, {0, 0, 0}},
      {{0, -2, 0}, {0, -1, 0}},
      {{1e-30f, 0, 0}, {1, 0, 0}},  // the squares vanish in single, not in double
  };
  for (const Case& c : cases) {
    TVector3f v = c.In;
    NormalizeAffineVector(v);
    EXPECT_TRUE(AffineVectorsEqual(v, c.Expected)) << v.X << " " << v.Y << " " << v.Z;
    TVector3f out;
    NormalizeAffineVectorTo(c.In, out);
    EXPECT_TRUE(AffineVectorsEqual(out, c.Expected));
  }
  // W takes no part in the length and is set to 0: (3, 0, 4) has length 5, whatever the 9 says.
  TVector4f h{3, 0, 4, 9};
  NormalizeHmgVector(h);
  EXPECT_TRUE(HmgVectorsEqual(h, TVector4f{0.6f, 0, 0.8f, 0}));
  TVector3f list[2] = {{0, 0, 0}, {0, 0, 5}};
  NormalizeAffineVectorArray(list, 2);
  EXPECT_TRUE(AffineVectorsEqual(list[0], NullVector));
  EXPECT_TRUE(AffineVectorsEqual(list[1], ZVector));
  // The plane's fourth value is divided by the length of the normal as well, 4 / 2 = 2, or the
  // plane would move.
  TVector4f plane{0, 0, 2, 4};
  NormalizePlane(plane);
  EXPECT_TRUE(HmgVectorsEqual(plane, TVector4f{0, 0, 1, 2}));
}

TEST(VectorGeometry, ComparisonsAreBitwise) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The two zeros differ in their sign bit, so they count as different, while a NaN equals another
  // with the same bits. The operator == on floats answers the other way round in both cases.
  EXPECT_FALSE(HmgVectorsEqual(TVector4f{0, 0, 0, 0}, TVector4f{-0.0f, 0, 0, 0}));
  EXPECT_FALSE(AffineVectorsEqual(TVector3f{0, 0, 0}, TVector3f{0, 0, -0.0f}));
  EXPECT_TRUE(HmgVectorsEqual(TVector4f{nan, 1, 2, 3}, TVector4f{nan, 1, 2, 3}));
  EXPECT_TRUE(MatricesEqual(IdentityHmgMatrix, IdentityHmgMatrix));
  TMatrix4f m = IdentityHmgMatrix;
  m.W.W = -1;
  EXPECT_FALSE(MatricesEqual(m, IdentityHmgMatrix));
}

TEST(VectorGeometry, SumsAreWiderThanSingle) {
  // In single 1e8 + 1 is 1e8 again; the dot product keeps the 1.
  EXPECT_EQ(AffineDotProduct(TVector3f{1e8f, 1, -1e8f}, TVector3f{1, 1, 1}), 1.0L);
  // 1e8 + 1 - 1e8 + 2 is 3; with sums rounded to single the 1 would be lost.
  EXPECT_EQ(HmgDotProduct(TVector4f{1e8f, 1, -1e8f, 2}, TVector4f{1, 1, 1, 1}), 3.0L);
  TVector3f out;
  CombineAffineVectors(TVector3f{1e8f, 0, 0}, TVector3f{1, 0, 0}, 1e8f, out);
  EXPECT_EQ(out.X, 2e8f);
  // Rounded to single only at the end.
  EXPECT_EQ(SquaredLength2D(3, 4), 25.0f);
  EXPECT_EQ(Length2D(3, 4), 5.0L);
}

TEST(VectorGeometry, ArithmeticFromItsFormulas) {
  const TVector3f a{1, 2, 3}, b{4, -5, 6};
  TVector3f r;
  AddAffineVectors(a, b, r);
  EXPECT_TRUE(AffineVectorsEqual(r, TVector3f{5, -3, 9}));
  SubtractAffineVectors(a, b, r);
  EXPECT_TRUE(AffineVectorsEqual(r, TVector3f{-3, 7, -3}));
  // By components: 2*6 - 3*(-5) = 27, 3*4 - 1*6 = 6 and 1*(-5) - 2*4 = -13.
  AffineCrossProduct(a, b, r);
  EXPECT_TRUE(AffineVectorsEqual(r, TVector3f{27, 6, -13}));
  LerpAffineVectors(a, b, 0.5f, r);
  EXPECT_TRUE(AffineVectorsEqual(r, TVector3f{2.5f, -1.5f, 4.5f}));
  // Takes away the part along the second vector, here the Z component.
  AffinePerpendicularPart(TVector3f{1, 2, 3}, ZVector, r);
  EXPECT_TRUE(AffineVectorsEqual(r, TVector3f{1, 2, 0}));
  EXPECT_EQ(AffineManhattanDistance(a, b), 3 + 7 + 3);
  EXPECT_EQ(AffineSquaredDistance(a, b), 9 + 49 + 9);
  EXPECT_EQ(MaxAffineComponent(b), 6);

  TVector4f h{1, 2, 3, 1};
  // Adds twice the vector to X, Y and Z and leaves W at 1. The vector h is then the input of the
  // maximum below.
  AddScaledAffineToHmgVector(h, TVector3f{1, 1, 1}, 2);
  EXPECT_TRUE(HmgVectorsEqual(h, TVector4f{3, 4, 5, 1}));
  TVector4f c;
  // The W values of both inputs are ignored and the result has W 0, as a direction.
  HmgCrossProduct(TVector4f{1, 0, 0, 7}, TVector4f{0, 1, 0, 7}, c);
  EXPECT_TRUE(HmgVectorsEqual(c, TVector4f{0, 0, 1, 0}));
  MaxHmgVectorComponents(h, TVector4f{0, 9, 0, 9});
  EXPECT_TRUE(HmgVectorsEqual(h, TVector4f{3, 9, 5, 9}));

  EXPECT_TRUE(IsPointInFrontOfPlane(TVector3f{0, 0, 1}, NullVector, ZVector));
  // A point in the plane itself is not in front of it: the distance has to be greater than 0.
  EXPECT_FALSE(IsPointInFrontOfPlane(TVector3f{5, 5, 0}, NullVector, ZVector));
  // 9*0 + 9*0 + 5*1 - 2 = 3.
  EXPECT_EQ(PlaneEvaluatePoint(TVector4f{0, 0, 1, -2}, TVector3f{9, 9, 5}), 3);
  EXPECT_NEAR(static_cast<double>(AffineAngleCosine(XVector, TVector3f{1, 1, 0})), std::sqrt(0.5), 1e-7);
}

TEST(VectorGeometry, FloatArraysAddFromTheLastElement) {
  // Overlapping arrays show the direction of the walk: from the last element,
  // each a[i] adds the b[i] = a[i - 1] that is still unchanged.
  std::vector<float> values{1, 2, 3, 4};
  // Here a[2] = 4 + 3, then a[1] = 3 + 2, then a[0] = 2 + 1. A walk from the front would add sums
  // already made and give 1, 3, 6, 10.
  AddFloatArrays(values.data() + 1, values.data(), 3);
  EXPECT_EQ(values, (std::vector<float>{1, 3, 5, 7}));
  ScaleFloatArray(values.data(), 4, 2);
  OffsetFloatArray(values.data(), 4, -1);
  EXPECT_EQ(values, (std::vector<float>{1, 5, 9, 13}));
  TTexPoint tex[2] = {{1, 2}, {3, 4}};
  // Source and destination are the same array. The second point becomes 3*2 + 1 = 7 and 4*3 + 1 =
  // 13.
  TexPointArrayScaleAndAdd(tex, TTexPoint{1, 1}, 2, TTexPoint{2, 3}, tex);
  EXPECT_EQ(tex[1].S, 7);
  EXPECT_EQ(tex[1].T, 13);
}

TEST(VectorGeometry, MinAndMaxOfSingles) {
  // With no values there is no smallest or largest, and the answer is 0, also for a null pointer
  // with count 0.
  EXPECT_EQ(MinOfSingles(std::span<const float>()), 0);
  EXPECT_EQ(MaxOfSingles(std::span<const float>()), 0);
  EXPECT_EQ(MinOfSingles(nullptr, 0), 0);
  const float values[] = {3, -2, 8, 1};
  EXPECT_EQ(MinOfSingles(values), -2);
  EXPECT_EQ(MaxOfSingles(values, 4), 8);
  // Only the first value is within the count, so the 8 further on must not be seen.
  EXPECT_EQ(MaxOfSingles(values, 1), 3);
  EXPECT_EQ(ClampSingle(5, 0, 1), 1);
  EXPECT_EQ(ClampSingle(-5, 0, 1), 0);
  EXPECT_EQ(ClampSingle(0.5f, 0, 1), 0.5f);
  EXPECT_EQ(MaxOfThreeIntegers(1, 7, 3), 7);
  EXPECT_EQ(SignOfSingle(-0.5f), -1);
  EXPECT_EQ(SignOfSingle(0), 0);
}

TEST(VectorGeometry, NormalizeDegreeAngle) {
  struct Case {
    long double In, Expected;
  };
  // Whole turns are taken off until the angle lies within -180 to 180, as in 725 - 720 = 5. Both
  // ends can occur: 540 gives 180 and -540 gives -180, each keeping its sign.
  const Case cases[] = {{540, 180}, {-190, 170}, {190, -170}, {0, 0}, {360, 0}, {-540, -180}, {725, 5}};
  for (const Case& c : cases) EXPECT_NEAR(static_cast<double>(NormalizeDegreeAngle(c.In)), static_cast<double>(c.Expected), 1e-4) << static_cast<double>(c.In);
}

TEST(VectorGeometry, TruncationLeavesTheCallersRoundingMode) {
  const int saved = std::fegetround();
  // Rounding upward would turn 2.7 into 3, so a truncation that used the current mode would show.
  // The results are stored first and compared after the mode is restored, so that the test
  // framework doesn't run in this mode.
  std::fesetround(FE_UPWARD);
  const int32_t t1 = TruncSingle(2.7f), t2 = TruncSingle(-2.7f);
  const float i1 = IntegerPart(-2.7f);
  const long double i2 = IntegerPart(2.9L);
  const float f1 = FractionalPart(2.5f);
  const int modeAfter = std::fegetround();
  const float roundedUp = RoundSingle(2.1f);  // the current mode decides
  std::fesetround(saved);

  EXPECT_EQ(modeAfter, FE_UPWARD);
  EXPECT_EQ(t1, 2);
  EXPECT_EQ(t2, -2);
  EXPECT_EQ(i1, -2);
  EXPECT_EQ(i2, 2);
  EXPECT_EQ(f1, 0.5f);
  EXPECT_EQ(roundedUp, 3);
}

TEST(VectorGeometry, RoundingAndTruncationToIntegers) {
  struct Case {
    float In;
    int32_t Rounded, Truncated;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Halves round to the even neighbour: 2.5 to 2, but 3.5 to 4. Values outside the 32-bit range
  // stop at its ends and a NaN gives 0; a plain C++ cast would be undefined for these.
  const Case cases[] = {
      {2.5f, 2, 2},   {3.5f, 4, 3},   {-2.5f, -2, -2}, {-3.7f, -4, -3},
      {3e9f, INT32_MAX, INT32_MAX}, {-3e9f, INT32_MIN, INT32_MIN}, {nan, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoundToInteger(c.In), c.Rounded) << c.In;
    EXPECT_EQ(TruncSingle(c.In), c.Truncated) << c.In;
  }
  EXPECT_EQ(RoundSingle(2.5f), 2);
  EXPECT_EQ(RoundSingle(-3.5f), -4);
}

TEST(VectorGeometry, PowerSingle) {
  struct Case {
    float Base, Exponent;
    long double Expected;
  };
  // An exponent of 0 gives 1 even for base 0. A negative base works with a whole exponent, (-3)^3
  // = -27, where going through a logarithm alone would fail.
  const Case cases[] = {{2, 0, 1}, {0, 0, 1}, {0, 3, 0}, {2, 10, 1024}, {2, -2, 0.25L}, {-3, 3, -27}, {4, 0.5f, 2}};
  for (const Case& c : cases)
    EXPECT_NEAR(static_cast<double>(PowerSingle(c.Base, c.Exponent)), static_cast<double>(c.Expected), 1e-12)
        << c.Base << "^" << c.Exponent;
}

TEST(VectorGeometry, ScalarConversions) {
  // Compared exactly, so the factor has to be this single constant; the extended version below
  // uses a more precise one.
  EXPECT_EQ(DegreesToRadians(180), 180 * 0.017453292f);
  EXPECT_NEAR(static_cast<double>(DegreesToRadiansExtended(90)), std::numbers::pi / 2, 1e-15);
  EXPECT_NEAR(static_cast<double>(ArcCosExtended(0.5L)), std::numbers::pi / 3, 1e-15);
  EXPECT_NEAR(static_cast<double>(ArcSinExtended(1)), std::numbers::pi / 2, 1e-15);
  // Y is the first argument. The point has a negative X, so the angle lies in the second quadrant,
  // which a plain arctangent of Y / X could not tell.
  EXPECT_NEAR(static_cast<double>(ArcTangentYX(1, -1)), 3 * std::numbers::pi / 4, 1e-7);
  EXPECT_NEAR(ReciprocalSquareRoot(4), 0.5f, 0);
  // 5 * 3 / sqrt(5*5 - 3*3) = 15 / 4 = 3.75.
  EXPECT_NEAR(static_cast<double>(ApparentSphereRadius(5, 3)), 5.0 * 3 / 4, 1e-12);
  float s, c;
  SinCosSingle(std::numbers::pi_v<float> / 6, s, c);
  EXPECT_NEAR(s, 0.5f, 1e-7);
  long double ss, cc;
  SinCosScaled(0, 3, ss, cc);
  EXPECT_EQ(cc, 3);
  EXPECT_EQ(ss, 0);
}

TEST(VectorGeometry, SinCosTable) {
  for (const int count : {91, 1201}) {
    std::vector<float> sines(count), cosines(count);
    PrepareSinCosTable(sines, cosines, 0, 90);
    // The stop angle is widened by 1e-5 degrees before it is divided over count - 1 steps, so the
    // first entry is at the start angle and the last at the stop angle. With 91 entries a step is
    // about one degree.
    const double step = (90 + 1e-5) * std::numbers::pi / 180 / (count - 1);
    for (int i = 0; i < count; i += 15) {
      EXPECT_NEAR(sines[i], std::sin(i * step), 1e-5) << count << " " << i;
      EXPECT_NEAR(cosines[i], std::cos(i * step), 1e-5) << count << " " << i;
    }
    EXPECT_NEAR(sines[count - 1], 1, 1e-5);
  }
  // Tables of different lengths must be refused with an assertion. ADD_FAILURE is reached only if
  // the call returns.
  std::vector<float> sines(3), cosines(4);
  try {
    PrepareSinCosTable(sines, cosines, 0, 90);
    ADD_FAILURE() << "no assertion";
  } catch (const EAssertionFailed& e) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The text stops before the line number, which may change.
    EXPECT_EQ(std::string(e.what()).rfind("Assertion failure (vector_geometry, line ", 0), 0u) << e.what();
  }
}

TEST(VectorGeometry, ProcessorFlagFollowsThe3DNowBit) {
  EXPECT_EQ(VectorGeometryFlagOf(TCPUFeatures{ci3DNow}), 1);
  // The neighbouring 3DNowExt bit and the newer instruction sets must not set the flag.
  EXPECT_EQ(VectorGeometryFlagOf(TCPUFeatures{ciMMX, ciSSE, ciSSE2, ci3DNowExt, ciAVX2}), 0);
  EXPECT_EQ(VectorGeometryFlagOf(TCPUFeatures{}), 0);
  InitializeVectorGeometry();
  // The expected value is asked of the processor, so the test holds on machines with and without
  // the feature.
  EXPECT_EQ(VectorGeometryProcessorFlag(), CpuSupports(ci3DNow) ? 1 : 0);
}

}  // namespace vector_geometry_test
