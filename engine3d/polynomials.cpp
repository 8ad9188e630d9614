#include "engine3d/polynomials.h"

#include "platform/rtl/assertions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

bool NearZero(double x) { return std::fabs(x) <= 1e-40; }

double CubeRoot(double x) {
  if (x > 0) return std::pow(x, 1.0 / 3.0);
  if (x < 0) return -std::pow(-x, 1.0 / 3.0);
  return 0;
}

TDoubleArray SolveQuadraticEquation(const std::array<double, 3>& c) {
  // A cubic whose two top coefficients vanish lands here: no division by zero.
  if (NearZero(c[2])) {
    if (NearZero(c[1])) return {};
    return {-c[0] / c[1]};
  }
  const double p = c[1] / (2 * c[2]);
  const double q = c[0] / c[2];
  const double D = p * p - q;
  if (NearZero(D)) return {-p};
  if (D > 0) {
    const double root = std::sqrt(D);
    return {root - p, -p - root};
  }
  return {};
}

TDoubleArray SolveCubicEquation(const std::array<double, 4>& c) {
  if (NearZero(c[3])) return SolveQuadraticEquation({c[0], c[1], c[2]});
  const double A = c[2] / c[3], B = c[1] / c[3], C = c[0] / c[3];
  // x = y - A/3 gives y^3 + 3p y + 2q = 0.
  const double p = (B - A * A / 3) / 3;
  const double q = (2.0 / 27.0 * A * A * A - A * B / 3 + C) / 2;
  const double D = q * q + p * p * p;
  TDoubleArray roots;
  if (NearZero(D)) {
    if (NearZero(q)) {
      roots = {0};
    } else {
      const double u = CubeRoot(-q);
      roots = {2 * u, -u};
    }
  } else if (D < 0) {
    const double phi = std::acos(-q / std::sqrt(-p * p * p)) / 3;
    const double t = 2 * std::sqrt(-p);
    roots = {t * std::cos(phi), -t * std::cos(phi + std::numbers::pi / 3), -t * std::cos(phi - std::numbers::pi / 3)};
  } else {
    const double root = std::sqrt(D);
    roots = {CubeRoot(root - q) - CubeRoot(root + q)};
  }
  for (double& x : roots) x -= A / 3;
  return roots;
}

namespace polynomials_unit {

// 0 when near zero (or, against rounding, a negative within 1e-12 of
// scale), the square root when positive; false when negative.
bool RootOrZero(double& x, double scale) {
  if (NearZero(x) || (x < 0 && x >= -1e-12 * scale)) x = 0;
  else if (x > 0) x = std::sqrt(x);
  else return false;
  return true;
}

}  // namespace polynomials_unit

TDoubleArray SolveQuarticEquation(const std::array<double, 5>& c) {
  if (NearZero(c[4])) return SolveCubicEquation({c[0], c[1], c[2], c[3]});
  const double A = c[3] / c[4], B = c[2] / c[4], C = c[1] / c[4], D = c[0] / c[4];
  // x = y - A/4 gives y^4 + p y^2 + q y + r = 0.
  const double A2 = A * A;
  const double p = -3.0 / 8.0 * A2 + B;
  const double q = A2 * A / 8 - A * B / 2 + C;
  const double r = -3.0 / 256.0 * A2 * A2 + A2 * B / 16 - A * C / 4 + D;
  TDoubleArray roots;
  if (NearZero(r)) {
    // y (y^3 + p y + q) = 0.
    roots = SolveCubicEquation({q, p, 0, 1});
    roots.push_back(0);
  } else {
    const TDoubleArray resolvent = SolveCubicEquation({r * p / 2 - q * q / 8, -r, -p / 2, 1});
    if (resolvent.empty()) RaiseAssertion("Assertion failure", "polynomials", __LINE__);
    const double z = resolvent[0];
    double u = z * z - r;
    double v = 2 * z - p;
    // u and v vanish exactly for a symmetric quartic (roots in +- pairs);
    // rounding may leave them a hair below zero.
    if (!polynomials_unit::RootOrZero(u, std::max(z * z, std::fabs(r))) ||
        !polynomials_unit::RootOrZero(v, std::max(std::fabs(2 * z), std::fabs(p))))
      return {};
    if (q < 0) v = -v;
    roots = SolveQuadraticEquation({z - u, v, 1});
    const TDoubleArray second = SolveQuadraticEquation({z + u, -v, 1});
    roots.insert(roots.end(), second.begin(), second.end());
  }
  for (double& x : roots) x -= A / 4;
  return roots;
}

bool SmallestNonNegativeRoot(const TDoubleArray& roots, double& value) {
  bool found = false;
  double best = 0;
  for (double root : roots) {
    if (!(root >= 0)) continue;
    if (!found || root < best) best = root;
    found = true;
  }
  if (found) value = best;
  return found;
}
