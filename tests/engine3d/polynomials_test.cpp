// Closed-form polynomial roots and the smallest non-negative one.

#include "engine3d/polynomials.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace polynomials_test {

// Roots in any order, within tolerance.
void ExpectRoots(TDoubleArray actual, std::vector<double> expected, double tolerance, const std::string& what) {
  // Both lists are taken by value, so sorting them leaves the caller's data alone and lets entries
  // be compared by index whatever order the solver returned.
  std::sort(actual.begin(), actual.end());
  std::sort(expected.begin(), expected.end());
  // A differing count leaves this helper before the loop could index past the shorter list; the
  // caller still goes on to its next case.
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " root " << i;
}

TEST(Polynomials, NearZeroAndCubeRoot) {
  EXPECT_TRUE(NearZero(0));
  EXPECT_TRUE(NearZero(-1e-40));
  // The cutoff is absolute and lies between 1e-40 and 1e-39, so tiny coefficients still count as
  // real ones.
  EXPECT_FALSE(NearZero(1e-39));
  EXPECT_DOUBLE_EQ(CubeRoot(27), 3);
  // A negative argument needs its sign handled apart, since std::pow with a fractional exponent
  // gives NaN for it.
  EXPECT_DOUBLE_EQ(CubeRoot(-8), -2);
  EXPECT_EQ(CubeRoot(0), 0);
}

TEST(Polynomials, QuadraticRootsInTheirOrderAndTheLinearFallback) {
  struct Case {
    // Lowest power first: {6, -5, 1} is 6 - 5x + x², with roots 3 and 2.
    std::array<double, 3> c;
    std::vector<double> roots;  // in the order given
  };
  // A zero discriminant yields one root, not two equal ones: {4, 4, 1} gives 16 - 16 = 0 and just
  // -2. A leading 1e-41 counts as zero, leaving 6 + 3x = 0. Constants alone give no roots, even
  // when all are zero.
  const Case cases[] = {
      {{-4, 0, 1}, {2, -2}},     {{4, 4, 1}, {-2}},      {{5, 0, 1}, {}},  {{6, -5, 1}, {3, 2}},
      {{6, 3, 0}, {-2}},         {{6, 3, 1e-41}, {-2}},  {{1, 0, 0}, {}},  {{0, 1e-41, 0}, {}},
  };
  for (const Case& c : cases) {
    const TDoubleArray roots = SolveQuadraticEquation(c.c);
    const std::string what = std::to_string(c.c[0]) + ", " + std::to_string(c.c[1]) + ", " + std::to_string(c.c[2]);
    ASSERT_EQ(roots.size(), c.roots.size()) << what;
    for (size_t i = 0; i < roots.size(); ++i) EXPECT_NEAR(roots[i], c.roots[i], 1e-12) << what;
  }
}

TEST(Polynomials, CubicRootsByCardano) {
  struct Case {
    const char* name;
    std::array<double, 4> c;
    std::vector<double> roots;
  };
  // Repeated roots are listed once: 2 - 3x + x³ is (x - 1)²(x + 2), giving 1 and -2. A zero
  // leading coefficient hands the rest to the lower degree.
  const Case cases[] = {
      {"three real roots", {-6, 11, -6, 1}, {1, 2, 3}},
      {"one real root", {-1, 0, 0, 1}, {1}},
      {"a double root", {2, -3, 0, 1}, {1, -2}},
      {"a triple root at 0", {0, 0, 0, 1}, {0}},
      {"scaled, two negative roots", {24, 32, 6, -2}, {-1, -2, 6}},
      {"quadratic below", {-4, 0, 1, 0}, {2, -2}},
      {"linear below", {6, 3, 0, 0}, {-2}},
      {"nothing left", {6, 0, 0, 0}, {}},
  };
  for (const Case& c : cases) ExpectRoots(SolveCubicEquation(c.c), c.roots, 1e-9, c.name);
}

TEST(Polynomials, QuarticRootsByFerrari) {
  struct Case {
    const char* name;
    std::array<double, 5> c;
    std::vector<double> roots;
  };
  // Shifting by the mean of the roots removes the cubic term. For 1, 2, 3, -2 the mean is 1, so
  // the shifted roots 0, 1, 2, -3 have product 0 and the absolute term vanishes.
  const Case cases[] = {
      {"roots 1 to 4", {24, -50, 35, -10, 1}, {1, 2, 3, 4}},
      {"no absolute term after the shift", {-12, 16, -1, -4, 1}, {1, 2, 3, -2}},
      {"no absolute term, a root at 0", {0, -10, 17, -8, 1}, {0, 1, 2, 5}},
      {"two real roots", {-1, 0, 0, 0, 1}, {1, -1}},
      {"no real root", {1, 0, 0, 0, 1}, {}},
      {"scaled", {48, -100, 70, -20, 2}, {1, 2, 3, 4}},
      {"cubic below", {-6, 11, -6, 1, 0}, {1, 2, 3}},
      // Roots in +- pairs: the resolvent's root makes u vanish up to rounding.
      {"symmetric pairs", {0.0225, 0, -0.34, 0, 1}, {0.5, 0.3, -0.3, -0.5}},
  };
  for (const Case& c : cases) ExpectRoots(SolveQuarticEquation(c.c), c.roots, 1e-9, c.name);
  // The same pairs around 5, from radii 0.4 and 0.1 held as singles (a ray
  // meeting a ring tube head on): the resolvent leaves u a hair below zero.
  ExpectRoots(SolveQuarticEquation({616.5224997480212, -496.599999898672, 149.6599999898672, -20, 1}),
              {4.5, 4.7, 5.3, 5.5}, 1e-6, "pairs around 5");
}

TEST(Polynomials, SmallestNonNegativeRoot) {
  struct Case {
    TDoubleArray roots;
    bool found;
    double value;
  };
  // Zero counts as non-negative, and a NaN root must be passed over even when it comes first,
  // where a plain running minimum could get stuck on it.
  const Case cases[] = {
      {{-1, 3, 2}, true, 2}, {{-1, -2}, false, 0}, {{}, false, 0},       {{5}, true, 5},
      {{-5}, false, 0},      {{3, 0}, true, 0},    {{4, 1, -1, 2}, true, 1},
      {{std::numeric_limits<double>::quiet_NaN(), 7}, true, 7},
  };
  for (const Case& c : cases) {
    // No case has -99 as its answer, so finding it afterwards shows that a failed search leaves
    // the output untouched.
    double value = -99;
    EXPECT_EQ(SmallestNonNegativeRoot(c.roots, value), c.found) << c.roots.size();
    EXPECT_EQ(value, c.found ? c.value : -99) << c.roots.size();
  }
}

}  // namespace polynomials_test
