/*
 * Fits a natural cubic spline to each of four coordinates, with control point i at parameter t =
 * i. The constructor solves for the slopes once and keeps one cubic per segment; evaluation then
 * only picks a segment and computes its polynomial. The intersection methods search one coordinate
 * for a value with Bisect and evaluate two others at the t found.
 */
#include "engine3d/cubic_spline.h"

#include <cmath>
#include <cstdlib>

// The arrays are read here and not kept. One that is not null must hold nb values.
TCubicSpline::TCubicSpline(const float* X, const float* Y, const float* Z, const float* W, int nb)
    : matX(Build(X, nb)), matY(Build(Y, nb)), matZ(Build(Z, nb)), matW(Build(W, nb)), FNb(nb) {}

TCubicSplineMatrix TCubicSpline::Build(const float* y, int n) {
  TCubicSplineMatrix result;
  // The empty matrix marks a missing coordinate, which later evaluates to 0.
  if (y == nullptr || n < 2) return result;
  const auto size = static_cast<size_t>(n);
  std::vector<float> r(size), l(size), m(size), z(size), D(size);
  r[0] = 3 * (y[1] - y[0]);
  r[size - 1] = 3 * (y[size - 1] - y[size - 2]);
  // Row i states D[i-1] + 4 D[i] + D[i+1] = r[i], which makes the second derivative continuous at
  // the point. The end rows, 2 D[0] + D[1] = r[0] and its mirror, make it zero there.
  for (size_t i = 1; i + 1 < size; ++i) r[i] = 3 * (y[i + 1] - y[i - 1]);

  // Cholesky factors of the tridiagonal system, all in single precision.
  l[0] = std::sqrt(2.0f);
  m[0] = 1 / l[0];
  // l is the factor's diagonal and m its off-diagonal. The square of m is at most 1/2, so the
  // roots are taken of values well above zero.
  for (size_t i = 1; i + 1 < size; ++i) {
    l[i] = std::sqrt(4 - m[i - 1] * m[i - 1]);
    m[i] = 1 / l[i];
  }
  l[size - 1] = std::sqrt(2 - m[size - 2] * m[size - 2]);
  z[0] = r[0] / l[0];
  for (size_t i = 1; i < size; ++i) z[i] = (r[i] - z[i - 1] * m[i - 1]) / l[i];
  D[size - 1] = z[size - 1] / l[size - 1];
  // Back substitution from the second last slope down to 0; testing before the decrement keeps the
  // unsigned index from wrapping. For y = 0, 1 both slopes come out as 1, a straight line.
  for (size_t i = size - 1; i-- > 0;) D[i] = (z[i] - D[i + 1] * m[i]) / l[i];

  // The local cubic y[j] + D[j] u + q2 u^2 + q3 u^3 of u = t - j, in t.
  result.resize(size - 1);
  for (size_t j = 0; j + 1 < size; ++j) {
    const float s = static_cast<float>(j);
    const float delta = y[j + 1] - y[j];
    const float q2 = 3 * delta - 2 * D[j] - D[j + 1];
    const float q3 = D[j] + D[j + 1] - 2 * delta;
    // Multiplies out u = t - s, so that evaluation can use t itself without subtracting the
    // segment's start.
    result[j] = TCubicSplineSegment{q3, q2 - 3 * q3 * s, D[j] + s * (3 * q3 * s - 2 * q2),
                                    y[j] + s * (s * (q2 - s * q3) - D[j])};
  }
  return result;
}

// With five points, t = 2.7 gives segment 2, and both t = 4 and t = 9 give 3, the last one. Needs
// at least two points, which a matrix that is not empty guarantees.
int TCubicSpline::SegmentIndex(float t) const {
  int index = 0;
  if (!(t > 0)) index = 0;  // NaN included: no integer conversion of it
  else if (t > float(FNb - 1)) index = FNb - 1;
  else index = static_cast<int>(t);  // 0 < t <= nb - 1: the integer part
  return index >= FNb - 1 ? FNb - 2 : index;
}

float TCubicSpline::Evaluate(const TCubicSplineMatrix& m, float t) const {
  if (m.empty()) return 0;
  const TCubicSplineSegment& s = m[static_cast<size_t>(SegmentIndex(t))];
  // t is not clamped, so outside the points the first or last cubic simply continues.
  return ((s.a * t + s.b) * t + s.c) * t + s.d;
}

float TCubicSpline::EvaluateSlope(const TCubicSplineMatrix& m, float t) const {
  if (m.empty()) return 0;
  const TCubicSplineSegment& s = m[static_cast<size_t>(SegmentIndex(t))];
  return (3 * s.a * t + 2 * s.b) * t + s.c;
}

void TCubicSpline::SplineXY(float t, float& X, float& Y) const {
  X = SplineX(t);
  Y = SplineY(t);
}

void TCubicSpline::SplineXYZ(float t, float& X, float& Y, float& Z) const {
  X = SplineX(t);
  Y = SplineY(t);
  Z = SplineZ(t);
}

void TCubicSpline::SplineXYZW(float t, float& X, float& Y, float& Z, float& W) const {
  X = SplineX(t);
  Y = SplineY(t);
  Z = SplineZ(t);
  W = SplineW(t);
}

TVector3f TCubicSpline::SplineAffineVector(float t) const { return TVector3f{{{SplineX(t), SplineY(t), SplineZ(t)}}}; }

TVector4f TCubicSpline::SplineVector(float t) const {
  return TVector4f{{{SplineX(t), SplineY(t), SplineZ(t), SplineW(t)}}};
}

// The derivative by t, not brought to unit length.
TVector3f TCubicSpline::SplineSlopeVector(float t) const {
  return TVector3f{{{SplineSlopeX(t), SplineSlopeY(t), SplineSlopeZ(t)}}};
}

bool TCubicSpline::Bisect(const TCubicSplineMatrix& m, float value, float& t) const {
  if (m.empty()) return false;
  float hi = float(FNb), lo = 0;
  float vHi = Evaluate(m, hi), vLo = Evaluate(m, lo);
  const bool rising = vHi > vLo;
  // The tests are negated so that a NaN also ends in false. t is then left unwritten.
  if (rising ? !(vLo <= value && value <= vHi) : !(vHi <= value && value <= vLo)) return false;
  // Single-precision parameters and large or steep coordinates may never bring
  // the two ends within 1e-4 of each other: the bracket stops shrinking first.
  constexpr int kMaxHalvings = 64;
  float mid = (hi + lo) / 2;
  for (int halving = 0; halving < kMaxHalvings; ++halving) {
    if (std::fabs(vHi - vLo) <= 1e-4f) break;
    const float v = Evaluate(m, mid);
    // On a rising coordinate a value at or above v lies in the upper half; on a falling one a
    // value below v does. Both cases move lo.
    if ((value >= v) == rising) lo = mid, vLo = v;
    else hi = mid, vHi = v;
    const float next = (hi + lo) / 2;
    if (next == mid) break;
    mid = next;
  }
  t = mid;
  return true;
}

// On false Y and Z keep what the caller had in them. The two methods below work alike on the other
// axes.
bool TCubicSpline::SplineIntersecYZ(float X, float& Y, float& Z) const {
  float t = 0;
  if (!Bisect(matX, X, t)) return false;
  Y = SplineY(t);
  Z = SplineZ(t);
  return true;
}

bool TCubicSpline::SplineIntersecXZ(float Y, float& X, float& Z) const {
  float t = 0;
  if (!Bisect(matY, Y, t)) return false;
  X = SplineX(t);
  Z = SplineZ(t);
  return true;
}

bool TCubicSpline::SplineIntersecXY(float Z, float& X, float& Y) const {
  float t = 0;
  if (!Bisect(matZ, Z, t)) return false;
  X = SplineX(t);
  Y = SplineY(t);
  return true;
}
