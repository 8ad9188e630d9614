#pragma once
// TCubicSpline: natural cubic splines through up to four coordinate sequences
// (X, Y, Z, W) over a uniform parameter, so that lines, pipes, extrusions and
// polygons can be drawn as smooth curves through their nodes. Point k of the
// input lies at t = k; outside [0, nb - 1] the first or last cubic goes on.
//
// Each segment j serves [j, j + 1] and holds (a, b, c, d) of the cubic in the
// global parameter, ((a t + b) t + c) t + d, t not shifted. The slopes come
// from a single-precision Cholesky factorisation of the natural-spline system
// (diagonal 2, 4, ..., 4, 2, off-diagonal 1).
//
// A coordinate given as nullptr, or fewer than two points, has no segments and
// evaluates to 0 everywhere; a plane intersection on it finds nothing.
//
// Once built, a spline is read only: evaluation allocates nothing and may run
// on any number of threads at once.

#include "engine3d/vector_types.h"

#include <vector>

struct TCubicSplineSegment {
  float a, b, c, d;
};
using TCubicSplineMatrix = std::vector<TCubicSplineSegment>;

class TCubicSpline {
public:
  // Each of X, Y, Z, W is nb singles or nullptr.
  TCubicSpline(const float* X, const float* Y, const float* Z, const float* W, int nb);

  float SplineX(float t) const { return Evaluate(matX, t); }
  float SplineY(float t) const { return Evaluate(matY, t); }
  float SplineZ(float t) const { return Evaluate(matZ, t); }
  float SplineW(float t) const { return Evaluate(matW, t); }
  void SplineXY(float t, float& X, float& Y) const;
  void SplineXYZ(float t, float& X, float& Y, float& Z) const;
  void SplineXYZW(float t, float& X, float& Y, float& Z, float& W) const;
  TVector3f SplineAffineVector(float t) const;
  void SplineAffineVector(float t, TVector3f& vector) const { vector = SplineAffineVector(t); }
  TVector4f SplineVector(float t) const;
  void SplineVector(float t, TVector4f& vector) const { vector = SplineVector(t); }

  // Derivatives with respect to t.
  float SplineSlopeX(float t) const { return EvaluateSlope(matX, t); }
  float SplineSlopeY(float t) const { return EvaluateSlope(matY, t); }
  float SplineSlopeZ(float t) const { return EvaluateSlope(matZ, t); }
  float SplineSlopeW(float t) const { return EvaluateSlope(matW, t); }
  TVector3f SplineSlopeVector(float t) const;

  // The point of the curve whose X (Y, Z) is the given value, by bisection of
  // t over [0, nb] (one unit past the last point). False when the value lies
  // outside the coordinate's values at the two ends. The bisection ends when
  // the values at the bracket's ends differ by at most 1e-4, when the midpoint
  // stops changing or after 64 halvings; the other two coordinates are those
  // at the last midpoint.
  bool SplineIntersecYZ(float X, float& Y, float& Z) const;
  bool SplineIntersecXZ(float Y, float& X, float& Z) const;
  bool SplineIntersecXY(float Z, float& X, float& Y) const;

  int Nb() const { return FNb; }

private:
  static TCubicSplineMatrix Build(const float* y, int n);
  float Evaluate(const TCubicSplineMatrix& m, float t) const;
  float EvaluateSlope(const TCubicSplineMatrix& m, float t) const;
  int SegmentIndex(float t) const;
  // The parameter at which m reaches value, as described above.
  bool Bisect(const TCubicSplineMatrix& m, float value, float& t) const;

  TCubicSplineMatrix matX, matY, matZ, matW;
  int FNb;
};
