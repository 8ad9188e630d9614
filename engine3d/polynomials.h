#pragma once
// Real roots of quadratic, cubic and quartic equations in closed form, and the
// smallest non-negative one, for the ray intersections of geometric objects.
//
// Coefficients are in ascending order: c[0] + c[1] x + c[2] x^2 + ... Roots
// come back as an array of doubles, as many as were found (a double root may
// appear twice). Pure functions: callable from any thread; only the root
// arrays allocate.

#include <array>
#include <vector>

using TDoubleArray = std::vector<double>;

// |x| <= 1e-40.
bool NearZero(double x);
// The real cube root, negative for a negative x.
double CubeRoot(double x);

// 0, 1 or 2 roots, the larger first. With c[2] near zero the linear equation
// is solved instead: one root, or none when c[1] is near zero too.
TDoubleArray SolveQuadraticEquation(const std::array<double, 3>& c);
// Cardano: 1 to 3 roots; the quadratic of c[0..2] when c[3] is near zero.
TDoubleArray SolveCubicEquation(const std::array<double, 4>& c);
// Ferrari: 0 to 4 roots; the cubic of c[0..3] when c[4] is near zero.
TDoubleArray SolveQuarticEquation(const std::array<double, 5>& c);
// The smallest root >= 0; false, with value untouched, when there is none.
bool SmallestNonNegativeRoot(const TDoubleArray& roots, double& value);
