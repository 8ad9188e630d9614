// Vector arithmetic, products, normalisation, arrays and scalars.

#include "engine3d/vector_geometry.h"

#include "engine3d/geometry_precision.h"

#include "platform/rtl/assertions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

using geometry_precision::ToSingle;
using geometry_precision::Wide;

// ---- Vector arithmetic ----

void ClearHmgVector(TVector4f& v) { v = NullHmgVector; }

// Each component is read before the same one is written, so out may be a or b; AddToAffineVector
// depends on that.
void AddAffineVectors(const TVector3f& a, const TVector3f& b, TVector3f& out) {
  for (int i = 0; i < 3; ++i) out.V[i] = ToSingle(Wide(a.V[i]) + Wide(b.V[i]));
}

void AddHmgVectors(const TVector4f& a, const TVector4f& b, TVector4f& out) {
  for (int i = 0; i < 4; ++i) out.V[i] = ToSingle(Wide(a.V[i]) + Wide(b.V[i]));
}

void AddToAffineVector(TVector3f& v, const TVector3f& d) { AddAffineVectors(v, d, v); }
void AddToHmgVector(TVector4f& v, const TVector4f& d) { AddHmgVectors(v, d, v); }

void SubtractAffineVectors(const TVector3f& a, const TVector3f& b, TVector3f& out) {
  for (int i = 0; i < 3; ++i) out.V[i] = ToSingle(Wide(a.V[i]) - Wide(b.V[i]));
}

// W of both operands is ignored, so the difference of two points comes out as a plain direction.
void SubtractAffineVectors(const TVector4f& a, const TVector4f& b, TVector3f& out) {
  for (int i = 0; i < 3; ++i) out.V[i] = ToSingle(Wide(a.V[i]) - Wide(b.V[i]));
}

void SubtractHmgVectors(const TVector4f& a, const TVector4f& b, TVector4f& out) {
  for (int i = 0; i < 4; ++i) out.V[i] = ToSingle(Wide(a.V[i]) - Wide(b.V[i]));
}

void SubtractFromAffineVector(TVector3f& v, const TVector3f& d) { SubtractAffineVectors(v, d, v); }
void SubtractFromHmgVector(TVector4f& v, const TVector4f& d) { SubtractHmgVectors(v, d, v); }

// v is passed as both input and output, which works because CombineAffineVectors finishes one
// component before the next.
void AddScaledToAffineVector(TVector3f& v, const TVector3f& d, float f) { CombineAffineVectors(v, d, f, v); }
void AddScaledToHmgVector(TVector4f& v, const TVector4f& d, float f) { CombineHmgVectors(v, d, f, v); }

// Stops after Z: v.W keeps its value, so a point stays a point.
void AddScaledAffineToHmgVector(TVector4f& v, const TVector3f& d, float f) {
  for (int i = 0; i < 3; ++i) v.V[i] = ToSingle(Wide(v.V[i]) + Wide(d.V[i]) * Wide(f));
}

// Product and sum are formed before the single narrowing by ToSingle. With a = 1, b = 2 and f =
// 0.5 a component becomes 2.
void CombineAffineVectors(const TVector3f& a, const TVector3f& b, float f, TVector3f& out) {
  for (int i = 0; i < 3; ++i) out.V[i] = ToSingle(Wide(a.V[i]) + Wide(b.V[i]) * Wide(f));
}

void CombineHmgVectors(const TVector4f& a, const TVector4f& b, float f, TVector4f& out) {
  for (int i = 0; i < 4; ++i) out.V[i] = ToSingle(Wide(a.V[i]) + Wide(b.V[i]) * Wide(f));
}

// Negating 0 gives -0, which AffineVectorsEqual treats as different from 0.
void NegateAffineVectorTo(const TVector3f& v, TVector3f& out) {
  for (int i = 0; i < 3; ++i) out.V[i] = -v.V[i];
}

// W is negated too, so a plane passed here becomes the same plane facing the other way.
void NegateHmgVectorTo(const TVector4f& v, TVector4f& out) {
  for (int i = 0; i < 4; ++i) out.V[i] = -v.V[i];
}

void NegateAffineVector(TVector3f& v) { NegateAffineVectorTo(v, v); }
void NegateHmgVector(TVector4f& v) { NegateHmgVectorTo(v, v); }

void ScaleAffineVector(TVector3f& v, float f) { ScaleAffineVectorTo(v, f, v); }
void ScaleHmgVector(TVector4f& v, float f) { ScaleHmgVectorTo(v, f, v); }

void ScaleAffineVectorTo(const TVector3f& v, float f, TVector3f& out) {
  for (int i = 0; i < 3; ++i) out.V[i] = ToSingle(Wide(v.V[i]) * Wide(f));
}

void ScaleAffineVectorTo(const TVector4f& v, float f, TVector3f& out) {
  for (int i = 0; i < 3; ++i) out.V[i] = ToSingle(Wide(v.V[i]) * Wide(f));
}

// Scales W as well; the overload that writes a TVector3f drops it.
void ScaleHmgVectorTo(const TVector4f& v, float f, TVector4f& out) {
  for (int i = 0; i < 4; ++i) out.V[i] = ToSingle(Wide(v.V[i]) * Wide(f));
}

void MultiplyAffineVectorComponents(TVector3f& v, const TVector3f& f) {
  for (int i = 0; i < 3; ++i) v.V[i] = ToSingle(Wide(v.V[i]) * Wide(f.V[i]));
}

void MultiplyHmgVectorComponents(TVector4f& v, const TVector4f& f) {
  for (int i = 0; i < 4; ++i) v.V[i] = ToSingle(Wide(v.V[i]) * Wide(f.V[i]));
}

// A NaN on either side makes the comparison false, and v keeps its component.
void MaxHmgVectorComponents(TVector4f& v, const TVector4f& other) {
  for (int i = 0; i < 4; ++i)
    if (other.V[i] > v.V[i]) v.V[i] = other.V[i];
}

float MaxAffineComponent(const TVector3f& v) { return MaxOfThreeSingles(v.X, v.Y, v.Z); }

// t is not clamped: from 2 to 6, t = 0.25 gives 3 and t = 1.5 runs on to 8.
void LerpAffineVectors(const TVector3f& a, const TVector3f& b, float t, TVector3f& out) {
  for (int i = 0; i < 3; ++i) out.V[i] = ToSingle(Wide(a.V[i]) + Wide(t) * (Wide(b.V[i]) - Wide(a.V[i])));
}

// ---- Arrays ----

void TexPointArrayAdd(const TTexPoint* src, const TTexPoint& delta, int n, TTexPoint* dst) {
  // A zero or negative n does nothing. src and dst may be the same array, as each point depends on
  // its own index alone.
  for (int i = 0; i < n; ++i) {
    dst[i].S = ToSingle(Wide(src[i].S) + Wide(delta.S));
    dst[i].T = ToSingle(Wide(src[i].T) + Wide(delta.T));
  }
}

void TexPointArrayScaleAndAdd(const TTexPoint* src, const TTexPoint& delta, int n, const TTexPoint& scale,
                              TTexPoint* dst) {
  // Scale comes before offset: S = 0.5 with scale 2 and delta 0.25 gives 1.25.
  for (int i = 0; i < n; ++i) {
    dst[i].S = ToSingle(Wide(src[i].S) * Wide(scale.S) + Wide(delta.S));
    dst[i].T = ToSingle(Wide(src[i].T) * Wide(scale.T) + Wide(delta.T));
  }
}

// delta is a reference read again for each element, so it must not refer to an element of dst.
void AffineVectorArrayAdd(const TVector3f* src, const TVector3f& delta, int n, TVector3f* dst) {
  for (int i = 0; i < n; ++i) AddAffineVectors(src[i], delta, dst[i]);
}

void LerpAffineVectorArrays(const TVector3f* a, const TVector3f* b, int n, float t, TVector3f* out) {
  for (int i = 0; i < n; ++i) LerpAffineVectors(a[i], b[i], t, out[i]);
}

void LerpHmgVectorArrays(const TVector4f* a, const TVector4f* b, int n, float t, TVector4f* out) {
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < 4; ++k) out[i].V[k] = ToSingle(Wide(a[i].V[k]) + Wide(t) * (Wide(b[i].V[k]) - Wide(a[i].V[k])));
}

void LerpTexPointArrays(const TTexPoint* a, const TTexPoint* b, int n, float t, TTexPoint* out) {
  for (int i = 0; i < n; ++i) {
    out[i].S = ToSingle(Wide(a[i].S) + Wide(t) * (Wide(b[i].S) - Wide(a[i].S)));
    out[i].T = ToSingle(Wide(a[i].T) + Wide(t) * (Wide(b[i].T) - Wide(a[i].T)));
  }
}

// Zero vectors in the list stay zero, as NormalizeAffineVector leaves them alone.
void NormalizeAffineVectorArray(TVector3f* list, int n) {
  for (int i = 0; i < n; ++i) NormalizeAffineVector(list[i]);
}

void ScaleFloatArray(float* values, int n, float f) {
  for (int i = 0; i < n; ++i) values[i] = ToSingle(Wide(values[i]) * Wide(f));
}

void OffsetFloatArray(float* values, int n, float d) {
  for (int i = 0; i < n; ++i) values[i] = ToSingle(Wide(values[i]) + Wide(d));
}

// Running from the end lets b overlap a from below: with b = a - 1, a[i - 1] is read before it is
// changed.
void AddFloatArrays(float* a, const float* b, int n) {
  for (int i = n - 1; i >= 0; --i) a[i] = ToSingle(Wide(a[i]) + Wide(b[i]));
}

void HmgVectorToDouble(const TVector4f& v, double (&out)[4]) {
  for (int i = 0; i < 4; ++i) out[i] = v.V[i];
}

// ---- Products, lengths, distances, comparisons ----

long double AffineDotProduct(const TVector3f& a, const TVector3f& b) {
  // Returned without narrowing to float, so a caller that goes on calculating rounds once, at its
  // own end.
  return Wide(a.X) * Wide(b.X) + Wide(a.Y) * Wide(b.Y) + Wide(a.Z) * Wide(b.Z);
}

long double AffineDotProduct(const TVector4f& a, const TVector3f& b) {
  return Wide(a.X) * Wide(b.X) + Wide(a.Y) * Wide(b.Y) + Wide(a.Z) * Wide(b.Z);
}

long double HmgDotProduct(const TVector4f& a, const TVector4f& b) {
  return Wide(a.X) * Wide(b.X) + Wide(a.Y) * Wide(b.Y) + Wide(a.Z) * Wide(b.Z) + Wide(a.W) * Wide(b.W);
}

// out must be neither a nor b: out.X is written before a.X and b.X are read for Y and Z. X axis
// times Y axis gives the Z axis.
void AffineCrossProduct(const TVector3f& a, const TVector3f& b, TVector3f& out) {
  out.X = ToSingle(Wide(a.Y) * Wide(b.Z) - Wide(a.Z) * Wide(b.Y));
  out.Y = ToSingle(Wide(a.Z) * Wide(b.X) - Wide(a.X) * Wide(b.Z));
  out.Z = ToSingle(Wide(a.X) * Wide(b.Y) - Wide(a.Y) * Wide(b.X));
}

void HmgCrossProductToAffine(const TVector4f& a, const TVector4f& b, TVector3f& out) {
  const TVector3f a3{a.X, a.Y, a.Z};
  const TVector3f b3{b.X, b.Y, b.Z};
  AffineCrossProduct(a3, b3, out);
}

void HmgCrossProduct(const TVector4f& a, const TVector4f& b, TVector4f& out) {
  // The local result is complete before out is assigned, so here out may be a or b. W becomes 0,
  // marking a direction that translation does not move.
  TVector3f c;
  HmgCrossProductToAffine(a, b, c);
  out = TVector4f{c.X, c.Y, c.Z, 0};
}

long double Length2D(float x, float y) { return std::sqrt(Wide(x) * Wide(x) + Wide(y) * Wide(y)); }

float SquaredLength2D(float x, float y) { return ToSingle(Wide(x) * Wide(x) + Wide(y) * Wide(y)); }

// The cast picks the double square root, so the result has double precision although it is
// returned as long double.
long double AffineVectorLength(const TVector3f& v) { return std::sqrt(static_cast<double>(AffineVectorSquaredLength(v))); }
long double AffineVectorLength(const TVector4f& v) { return std::sqrt(static_cast<double>(AffineVectorSquaredLength(v))); }

long double AffineVectorSquaredLength(const TVector3f& v) { return Wide(v.X) * Wide(v.X) + Wide(v.Y) * Wide(v.Y) + Wide(v.Z) * Wide(v.Z); }
long double AffineVectorSquaredLength(const TVector4f& v) { return Wide(v.X) * Wide(v.X) + Wide(v.Y) * Wide(v.Y) + Wide(v.Z) * Wide(v.Z); }

// One root of the product replaces two separate lengths. (1,0,0) and (1,1,0) give 1 / sqrt(2),
// about 0.707. Neither vector may be zero, since the quotient would be 0 / 0.
long double AffineAngleCosine(const TVector3f& a, const TVector3f& b) {
  return AffineDotProduct(a, b) / std::sqrt(AffineVectorSquaredLength(a) * AffineVectorSquaredLength(b));
}

// Points (1,2,3) and (4,6,3) give 9 + 16 + 0 = 25. Comparing squared distances spares the root
// that AffineDistance takes.
long double AffineSquaredDistance(const TVector3f& a, const TVector3f& b) {
  const double x = Wide(a.X) - Wide(b.X), y = Wide(a.Y) - Wide(b.Y), z = Wide(a.Z) - Wide(b.Z);
  return x * x + y * y + z * z;
}

long double AffineSquaredDistance(const TVector4f& a, const TVector4f& b) {
  const double x = Wide(a.X) - Wide(b.X), y = Wide(a.Y) - Wide(b.Y), z = Wide(a.Z) - Wide(b.Z);
  return x * x + y * y + z * z;
}

long double AffineDistance(const TVector3f& a, const TVector3f& b) { return std::sqrt(AffineSquaredDistance(a, b)); }
long double AffineDistance(const TVector4f& a, const TVector4f& b) { return std::sqrt(AffineSquaredDistance(a, b)); }

// For the points (1,2,3) and (4,6,3) this is 3 + 4 + 0 = 7, against a straight distance of 5.
long double AffineManhattanDistance(const TVector3f& a, const TVector3f& b) {
  return std::fabs(Wide(a.X) - Wide(b.X)) + std::fabs(Wide(a.Y) - Wide(b.Y)) + std::fabs(Wide(a.Z) - Wide(b.Z));
}

// Subtracts the part of v along n, which must have unit length. v = (3,4,0) and n = (0,1,0) give
// dot 4 and the result (3,0,0). The dot product is taken before the loop, so out may be v.
void AffinePerpendicularPart(const TVector3f& v, const TVector3f& n, TVector3f& out) {
  const double dot = static_cast<double>(AffineDotProduct(v, n));
  for (int i = 0; i < 3; ++i) out.V[i] = ToSingle(Wide(v.V[i]) - dot * Wide(n.V[i]));
}

// Signed, positive on the side the normal points to, and multiplied by the normal's length: it is
// a true distance just for a unit normal. Height 5 above a plane at height 2 gives 3.
long double AffinePointPlaneDistance(const TVector3f& p, const TVector3f& planePoint, const TVector3f& planeNormal) {
  return (Wide(p.X) - Wide(planePoint.X)) * Wide(planeNormal.X) + (Wide(p.Y) - Wide(planePoint.Y)) * Wide(planeNormal.Y) +
         (Wide(p.Z) - Wide(planePoint.Z)) * Wide(planeNormal.Z);
}

long double HmgPointPlaneDistance(const TVector4f& p, const TVector4f& planePoint, const TVector4f& planeNormal) {
  return (Wide(p.X) - Wide(planePoint.X)) * Wide(planeNormal.X) + (Wide(p.Y) - Wide(planePoint.Y)) * Wide(planeNormal.Y) +
         (Wide(p.Z) - Wide(planePoint.Z)) * Wide(planeNormal.Z);
}

// Strict comparison: a point on the plane is not in front. Only the sign counts, so the normal
// needs no unit length.
bool IsPointInFrontOfPlane(const TVector3f& p, const TVector3f& planePoint, const TVector3f& planeNormal) {
  return AffinePointPlaneDistance(p, planePoint, planeNormal) > 0;
}

// W is the plane's constant term and is added unscaled: plane (0,1,0,-2) at point (0,5,0) gives 5
// - 2 = 3.
long double PlaneEvaluatePoint(const TVector4f& plane, const TVector3f& p) {
  return Wide(plane.X) * Wide(p.X) + Wide(plane.Y) * Wide(p.Y) + Wide(plane.Z) * Wide(p.Z) + Wide(plane.W);
}

// Compares bits, without tolerance: 0 and -0 differ, while NaNs with the same bits match.
// HmgVectorsEqual and MatricesEqual follow the same rule.
bool AffineVectorsEqual(const TVector3f& a, const TVector3f& b) { return std::memcmp(a.V, b.V, sizeof a.V) == 0; }
bool HmgVectorsEqual(const TVector4f& a, const TVector4f& b) { return std::memcmp(a.V, b.V, sizeof a.V) == 0; }
bool MatricesEqual(const TMatrix4f& a, const TMatrix4f& b) {
  for (int i = 0; i < 4; ++i)
    if (!HmgVectorsEqual(a.V[i], b.V[i])) return false;
  return true;
}

// ---- Normalisation ----

void NormalizeAffineVectorTo(const TVector3f& v, TVector3f& out) {
  const double s = static_cast<double>(AffineVectorSquaredLength(v));
  // A zero vector has no direction; it is passed on unchanged instead of dividing by zero.
  if (s == 0) {
    out = v;
    return;
  }
  // For (3,4,0) s is 25 and inv 0.2, giving (0.6, 0.8, 0).
  const double inv = 1.0 / std::sqrt(s);
  for (int i = 0; i < 3; ++i) out.V[i] = ToSingle(Wide(v.V[i]) * inv);
}

void NormalizeAffineVector(TVector3f& v) { NormalizeAffineVectorTo(v, v); }

// W is left out of the length and comes back as 0, also for a zero vector. The local copy lets v
// and out be the same object.
void NormalizeHmgVectorTo(const TVector4f& v, TVector4f& out) {
  TVector3f a{v.X, v.Y, v.Z};
  NormalizeAffineVector(a);
  out = TVector4f{a.X, a.Y, a.Z, 0};
}

void NormalizeHmgVector(TVector4f& v) { NormalizeHmgVectorTo(v, v); }

// The length comes from X, Y and Z, but W is scaled with them so that the plane stays in place:
// (0,2,0,-4) becomes (0,1,0,-2). The normal must not be zero.
void NormalizePlane(TVector4f& plane) {
  const double inv = 1.0 / std::sqrt(static_cast<double>(AffineVectorSquaredLength(plane)));
  for (int i = 0; i < 4; ++i) plane.V[i] = ToSingle(Wide(plane.V[i]) * inv);
}

// ---- Scalars ----

float DegreesToRadians(float degrees) { return ToSingle(Wide(degrees) * Wide(cPIdiv180)); }

long double DegreesToRadiansExtended(long double degrees) {
  return degrees * (std::numbers::pi_v<long double> / 180.0L);
}

long double NormalizeDegreeAngle(long double angle) {
  // IntegerPart cuts toward zero, so the remainder keeps the sign of angle. 450 loses one turn and
  // gives 90; 270 loses none and is then shifted to -90. Exactly 180 and -180 are both kept.
  long double r = angle - IntegerPart(angle * static_cast<long double>(cInv360)) * 360.0L;
  if (r > 180) r -= 360;
  else if (r < -180) r += 360;
  return r;
}

void SinCosSingle(float angle, float& sine, float& cosine) {
  sine = ToSingle(std::sin(Wide(angle)));
  cosine = ToSingle(std::cos(Wide(angle)));
}

void SinCosDouble(double angle, double& sine, double& cosine) {
  sine = std::sin(angle);
  cosine = std::cos(angle);
}

// Gives the point at angle, in radians, on a circle of the given radius, cosine being its
// horizontal part.
void SinCosScaled(long double angle, long double radius, long double& sine, long double& cosine) {
  sine = std::sin(angle) * radius;
  cosine = std::cos(angle) * radius;
}

void PrepareSinCosTable(std::span<float> sines, std::span<float> cosines, float startAngle, float stopAngle) {
  if (sines.size() != cosines.size()) RaiseAssertion("Assertion failure", "vector_geometry", __LINE__);
  // Must come before n, which counts steps and is one less than the number of entries.
  if (sines.empty()) return;
  const long double degToRad = std::numbers::pi_v<long double> / 180.0L;
  const int n = static_cast<int>(sines.size()) - 1;
  // Angles arrive in degrees and both ends are included: five entries from 0 to 360 step by about
  // 90. The small addition moves the stop angle slightly outward. A single entry has no step, and
  // the test avoids dividing by zero.
  const long double step = n < 1 ? 0.0L : ((static_cast<long double>(stopAngle) + 1e-5L) - startAngle) * degToRad / n;
  const long double start = static_cast<long double>(startAngle) * degToRad;
  // Tables of more than 1000 entries compute each angle directly, so no rounding error travels
  // from entry to entry.
  if (n > 999) {
    for (int i = 0; i <= n; ++i) {
      sines[i] = static_cast<float>(std::sin(start + i * step));
      cosines[i] = static_cast<float>(std::cos(start + i * step));
    }
    return;
  }
  // The rotation recurrence: each entry turns the previous one by step.
  sines[0] = static_cast<float>(std::sin(start));
  cosines[0] = static_cast<float>(std::cos(start));
  // h equals 1 - cos(step), written with the half angle because subtracting a cosine close to 1
  // would lose digits for small steps.
  const long double half = std::sin(step / 2);
  const long double h = 2 * half * half;
  const long double g = std::sin(step);
  for (int i = 0; i < n; ++i) {
    // Both old values are needed for both new ones. c - h * c - g * s is cos(a + step) expanded;
    // for a 90 degree step h and g are 1, and (1, 0) turns into (0, 1).
    const long double c = cosines[i], s = sines[i];
    cosines[i + 1] = static_cast<float>(c - h * c - g * s);
    sines[i + 1] = static_cast<float>(s - h * s + g * c);
  }
}

// The root is the sine belonging to the cosine x, so atan2 gets both sides of the triangle. x must
// lie in -1..1; beyond that the root is NaN.
long double ArcCosExtended(long double x) { return std::atan2(std::sqrt(1 - x * x), x); }
long double ArcSinExtended(long double x) { return std::atan2(x, std::sqrt(1 - x * x)); }
// The signs of both arguments choose the quadrant: y = 1, x = -1 gives three quarters of pi, where
// y / x alone could not tell.
long double ArcTangent2Extended(long double y, long double x) { return std::atan2(y, x); }
long double ArcTangentYX(float y, float x) { return std::atan2(static_cast<long double>(y), static_cast<long double>(x)); }
long double TangentExtended(long double x) { return std::tan(x); }

// x must be above zero for a finite result; it is not tested.
float ReciprocalSquareRoot(float x) { return ToSingle(1.0 / std::sqrt(Wide(x))); }

long double PowerSingle(float base, float exponent) {
  // Comes first, so 0 to the power 0 is 1.
  if (exponent == 0) return 1;
  // Keeps a zero base with a fractional exponent away from the logarithm below.
  if (base == 0 && exponent > 0) return 0;
  // Whole exponents avoid the logarithm, which is what lets a negative base work: -2 to the power
  // 3 is -8.
  if (std::trunc(exponent) == exponent) {
    // Repeated squaring with the integral exponent; a negative one inverts.
    long double result = 1, factor = base;
    // e stays a double because a whole float exponent can exceed the integer range. For 2 to the
    // power 5, e runs 5, 2, 1 while factor is 2, 4, 16; the odd steps multiply 2 and 16 into 32.
    double e = std::fabs(Wide(exponent));
    while (e >= 1) {
      if (std::fmod(e, 2.0) == 1.0) result *= factor;
      factor *= factor;
      e = std::floor(e / 2);
    }
    return exponent < 0 ? 1 / result : result;
  }
  // Reached with a fractional exponent; a negative base gives NaN here.
  return std::exp(static_cast<long double>(exponent) * std::log(static_cast<long double>(base)));
}

float RoundSingle(float x) { return std::nearbyint(x); }

int32_t RoundToInteger(long double x) {
  const long double r = std::nearbyint(x);
  // NaN fails both range tests below, so it is caught first. The limits are applied before the
  // cast because converting an out-of-range value to an integer is undefined.
  if (std::isnan(r)) return 0;
  if (r >= 2147483647.0L) return std::numeric_limits<int32_t>::max();
  if (r <= -2147483648.0L) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

int32_t TruncSingle(float x) {
  // std::trunc never consults the rounding mode, so the caller's stays as it is.
  const double t = std::trunc(Wide(x));
  if (std::isnan(t)) return 0;
  // The largest float below the limit is 2147483520, which passes through; the next one,
  // 2147483648, is held at the maximum.
  if (t >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (t <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(t);
}

// Cuts toward zero, not down: -1.5 gives -1.
float IntegerPart(float x) { return std::trunc(x); }
long double IntegerPart(long double x) { return std::trunc(x); }
// The fraction keeps the sign of x: -1.25 gives -0.25, so adding IntegerPart restores x.
float FractionalPart(float x) { return ToSingle(Wide(x) - Wide(std::trunc(x))); }
long double FractionalPart(long double x) { return x - std::trunc(x); }

// Both zeros and NaN give 0.
int SignOfSingle(float x) { return x < 0 ? -1 : (x > 0 ? 1 : 0); }

// With a NaN on either side the comparison is false and b is returned, so the argument order
// matters.
float MinOfTwoSingles(float a, float b) { return a < b ? a : b; }
float MaxOfTwoSingles(float a, float b) { return a > b ? a : b; }
double MaxOfTwoDoubles(double a, double b) { return a > b ? a : b; }
float MaxOfThreeSingles(float a, float b, float c) { return MaxOfTwoSingles(MaxOfTwoSingles(a, b), c); }
int32_t MinOfTwoIntegers(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t MaxOfTwoIntegers(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t MaxOfThreeIntegers(int32_t a, int32_t b, int32_t c) { return MaxOfTwoIntegers(MaxOfTwoIntegers(a, b), c); }

float MinOfSingles(std::span<const float> values) {
  // An empty span gives 0, which a caller cannot tell from a real minimum of 0.
  if (values.empty()) return 0;
  float r = values[0];
  for (float v : values.subspan(1)) r = MinOfTwoSingles(r, v);
  return r;
}

float MinOfSingles(const float* values, int n) {
  // n is tested before the cast, since a negative count would turn into a huge size.
  return n <= 0 ? 0.0f : MinOfSingles(std::span<const float>(values, static_cast<std::size_t>(n)));
}

float MaxOfSingles(std::span<const float> values) {
  if (values.empty()) return 0;
  // Starting from the first value, not from 0, keeps the maximum right when all values are
  // negative.
  float r = values[0];
  for (float v : values.subspan(1)) r = MaxOfTwoSingles(r, v);
  return r;
}

float MaxOfSingles(const float* values, int n) {
  return n <= 0 ? 0.0f : MaxOfSingles(std::span<const float>(values, static_cast<std::size_t>(n)));
}

float ClampSingle(float x, float min, float max) {
  // The lower bound is tested first, so if min exceeds max, an x below min gives min. NaN fails
  // both tests and is returned as it is.
  if (x < min) return min;
  if (x > max) return max;
  return x;
}
