// Quaternions, Euler angles and the decomposition of a matrix.

#include "engine3d/vector_geometry.h"

#include "engine3d/geometry_precision.h"
#include "platform/rtl/assertions.h"

#include <cmath>
#include <cstring>
#include <numbers>

using geometry_precision::ToSingle;
using geometry_precision::Wide;

namespace {

// Slot (1..3) of the X, Y and Z rotations for each order; the rotation is
// slot 1 x (slot 2 x slot 3).
constexpr uint8_t kRotationOrderSlots[6][3] = {
    {1, 2, 3}, {1, 3, 2}, {2, 1, 3}, {3, 1, 2}, {2, 3, 1}, {3, 2, 1},
};

// Which angle (0 = x, 1 = y, 2 = z) the middle rotation of each order turns by.
constexpr int kMiddleAngle[6] = {1, 2, 0, 2, 0, 1};

// Turns each angle, in degrees, about its own axis and puts the result in the slot the order table
// gives it. The product is grouped as slot 1 x (slot 2 x slot 3). For the row {3, 1, 2} the X turn
// lands in slot 3, Y in slot 1 and Z in slot 2, giving Y x (Z x X). order must already be 0..5, as
// it indexes the table unchecked.
void QuaternionFromEulerUnguarded(const float (&angles)[3], int order, TQuaternion& out) {
  const TVector3f axes[3] = {XVector, YVector, ZVector};
  TQuaternion factors[3];
  for (int axis = 0; axis < 3; ++axis)
    QuaternionFromAngleAxis(angles[axis], axes[axis], factors[kRotationOrderSlots[order][axis] - 1]);
  TQuaternion inner;
  MultiplyQuaternions(factors[1], factors[2], inner);
  MultiplyQuaternions(factors[0], inner, out);
}

}  // namespace

long double QuaternionMagnitude(const TQuaternion& q) {
  const double x = q.ImagPart.X, y = q.ImagPart.Y, z = q.ImagPart.Z, w = q.RealPart;
  return std::sqrt(x * x + y * y + z * z + w * w);
}

// Scales to unit length in place. A magnitude at or below cEpsilon30, or one that is NaN, fails
// the test and yields the identity, so callers always get a usable rotation and there is no
// division by zero.
void NormalizeQuaternion(TQuaternion& q) {
  const double m = static_cast<double>(QuaternionMagnitude(q));
  if (m > cEpsilon30) {
    const double inv = 1.0 / m;
    for (float& c : q.ImagPart.V) c = ToSingle(c * inv);
    q.RealPart = ToSingle(q.RealPart * inv);
  } else {
    q = IdentityQuaternion;
  }
}

// The product l x r, which applies r first and then l. Both operands are copied to locals before
// the first write, so out may be the same object as l or r. The result is not renormalized.
void MultiplyQuaternions(const TQuaternion& l, const TQuaternion& r, TQuaternion& out) {
  const double lx = l.ImagPart.X, ly = l.ImagPart.Y, lz = l.ImagPart.Z, lw = l.RealPart;
  const double rx = r.ImagPart.X, ry = r.ImagPart.Y, rz = r.ImagPart.Z, rw = r.RealPart;
  out.ImagPart.X = ToSingle(lw * rx + lx * rw + ly * rz - lz * ry);
  out.ImagPart.Y = ToSingle(lw * ry + rw * ly + rx * lz - lx * rz);
  out.ImagPart.Z = ToSingle(lw * rz + rw * lz + lx * ry - rx * ly);
  out.RealPart = ToSingle(lw * rw - rx * lx - ly * ry - rz * lz);
}

// Normalizes a copy, so q may have any length and stays unchanged. The rows are the images of the
// axes, with translation in row W: a 90 degree turn about Z (z = w = 0.7071) gives X = (0, 1, 0)
// and Y = (-1, 0, 0).
void QuaternionToMatrix(const TQuaternion& q, TMatrix4f& out) {
  TQuaternion n = q;
  NormalizeQuaternion(n);
  const double x = n.ImagPart.X, y = n.ImagPart.Y, z = n.ImagPart.Z, w = n.RealPart;
  out.X = TVector4f{ToSingle(1 - 2 * (y * y + z * z)), ToSingle(2 * (x * y + z * w)), ToSingle(2 * (x * z - y * w)), 0};
  out.Y = TVector4f{ToSingle(2 * (x * y - z * w)), ToSingle(1 - 2 * (x * x + z * z)), ToSingle(2 * (y * z + x * w)), 0};
  out.Z = TVector4f{ToSingle(2 * (x * z + y * w)), ToSingle(2 * (y * z - x * w)), ToSingle(1 - 2 * (x * x + y * y)), 0};
  out.W = TVector4f{0, 0, 0, 1};
}

// angle is in degrees. Dividing by the axis length lets the axis have any non-zero length: 90
// degrees about (0, 0, 2) gives k = 0.7071 / 2, so Z becomes 0.7071, as for a unit axis.
void QuaternionFromAngleAxis(float angle, const TVector3f& axis, TQuaternion& out) {
  const long double h = (static_cast<long double>(angle) * 0.5L) * (std::numbers::pi_v<long double> / 180.0L);
  const long double k = std::sin(h) / AffineVectorLength(axis);
  out.RealPart = static_cast<float>(std::cos(h));
  for (int i = 0; i < 3; ++i) out.ImagPart.V[i] = static_cast<float>(axis.V[i] * k);
}

void QuaternionFromEulerAngles(float x, float y, float z, TEulerOrder order, TQuaternion& out) {
  float angles[3] = {static_cast<float>(NormalizeDegreeAngle(x)), static_cast<float>(NormalizeDegreeAngle(y)),
                     static_cast<float>(NormalizeDegreeAngle(z))};
  // Must come before order is used as an index: both order tables have six rows.
  if (order > eulZYX) RaiseAssertion("Assertion failure", "vector_geometry", __LINE__);
  // Gimbal guard: a middle rotation of exactly +-90 degrees is blended from
  // the rotations just either side of it.
  float& middle = angles[kMiddleAngle[order]];
  if (std::fabs(std::fabs(Wide(middle)) - 90) <= cEpsilon30) {
    // middle refers into angles, so the writes below change what the unguarded builder receives;
    // the exact value is kept to step from. For 90 the two builds use 89.999 and 90.001, and the
    // slerp takes their midpoint.
    const float exact = middle;
    TQuaternion below, above;
    middle = exact - 0.001f;
    QuaternionFromEulerUnguarded(angles, order, below);
    middle = exact + 0.001f;
    QuaternionFromEulerUnguarded(angles, order, above);
    SlerpQuaternions(below, above, 0.5f, out);
    return;
  }
  QuaternionFromEulerUnguarded(angles, order, out);
}

// Interpolates along the arc from a to b, both expected to be of unit length. The inputs are read
// into locals first, so out may be a or b.
void SlerpQuaternions(const TQuaternion& a, const TQuaternion& b, float t, TQuaternion& out) {
  const long double ax = a.ImagPart.X, ay = a.ImagPart.Y, az = a.ImagPart.Z, aw = a.RealPart;
  long double bx = b.ImagPart.X, by = b.ImagPart.Y, bz = b.ImagPart.Z, bw = b.RealPart;
  long double c = ax * bx + ay * by + az * bz + aw * bw;
  // A quaternion and its negative are the same rotation; flipping b when the dot product is
  // negative takes the shorter way round.
  if (c < 0) {
    c = -c;
    bx = -bx;
    by = -by;
    bz = -bz;
    bw = -bw;
  }
  long double k0, k1;
  // Nearly equal inputs would make s vanish, so they get plain linear weights. A dot product
  // rounded slightly above 1 also goes there and never reaches ArcCosExtended.
  if (1 - c > cEpsilon30) {
    const long double theta = ArcCosExtended(c);
    const long double s = std::sin(theta);
    k0 = std::sin((1 - t) * theta) / s;
    k1 = std::sin(t * theta) / s;
  } else {
    k0 = 1 - t;
    k1 = t;
  }
  out.ImagPart.X = static_cast<float>(k0 * ax + k1 * bx);
  out.ImagPart.Y = static_cast<float>(k0 * ay + k1 * by);
  out.ImagPart.Z = static_cast<float>(k0 * az + k1 * bz);
  out.RealPart = static_cast<float>(k0 * aw + k1 * bw);
  NormalizeQuaternion(out);
}

// Angles go in and come out in radians; only the quaternion builder wants degrees. The order
// eulZYX matches the angle extraction in DecomposeMatrix, so the two must change together.
void LerpAngles(const TVector3f& a, const TVector3f& b, float t, TVector3f& out) {
  // Equal inputs return a itself, because the trip through a matrix could give a different triple
  // for the same rotation.
  if (AffineVectorsEqual(a, b)) {
    out = a;
    return;
  }
  constexpr double kToDegrees = 57.29577951308232;
  TQuaternion qa, qb, q;
  QuaternionFromEulerAngles(ToSingle(a.X * kToDegrees), ToSingle(a.Y * kToDegrees), ToSingle(a.Z * kToDegrees),
                            eulZYX, qa);
  QuaternionFromEulerAngles(ToSingle(b.X * kToDegrees), ToSingle(b.Y * kToDegrees), ToSingle(b.Z * kToDegrees),
                            eulZYX, qb);
  SlerpQuaternions(qa, qb, t, q);
  TMatrix4f m;
  QuaternionToMatrix(q, m);
  TMatrixDecomposition d;
  DecomposeMatrix(m, d);
  out = TVector3f{d.V[ttRotateX], d.V[ttRotateY], d.V[ttRotateZ]};
}

// Splits a matrix into perspective, translation, scale, shear and rotation, removing each part
// before measuring the next. Returns false with every value zero when W.W is 0 or the upper 3x3
// part is singular.
bool DecomposeMatrix(const TMatrix4f& matrix, TMatrixDecomposition& out) {
  // Also covers the perspective values, which are written only when there is perspective; without
  // it even ttPerspectiveW stays 0, not 1.
  std::memset(out.V, 0, sizeof out.V);
  if (matrix.W.W == 0) return false;
  // Work in double; a copy so that the caller's matrix stays as it was.
  double m[4][4];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = Wide(matrix.V[r].V[c]) / matrix.W.W;

  // p is the matrix with its fourth column reset to 0, 0, 0, 1. It serves both the singularity
  // test and the perspective solution below.
  TMatrix4f p;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) p.V[r].V[c] = ToSingle(m[r][c]);
  for (int r = 0; r < 3; ++r) p.V[r].W = 0;
  p.W.W = 1;
  if (MatrixDeterminant(p) == 0) return false;

  if (m[0][3] != 0 || m[1][3] != 0 || m[2][3] != 0) {
    const TVector4f rhs{ToSingle(m[0][3]), ToSingle(m[1][3]), ToSingle(m[2][3]), ToSingle(m[3][3])};
    TMatrix4f inverse;
    InvertMatrixTo(p, inverse);
    TransposeMatrix(inverse);
    TVector4f perspective;
    TransformHmgVector(rhs, inverse, perspective);
    out.V[ttPerspectiveX] = perspective.X;
    out.V[ttPerspectiveY] = perspective.Y;
    out.V[ttPerspectiveZ] = perspective.Z;
    out.V[ttPerspectiveW] = perspective.W;
    // The perspective is now recorded, so the column is cleared to leave an affine matrix for the
    // remaining steps.
    m[0][3] = m[1][3] = m[2][3] = 0;
    m[3][3] = 1;
  }

  for (int i = 0; i < 3; ++i) {
    out.V[ttTranslateX + i] = ToSingle(m[3][i]);
    m[3][i] = 0;
  }

  double row[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) row[r][c] = m[r][c];
  auto dot = [](const double (&a)[3], const double (&b)[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  auto length = [&dot](const double (&a)[3]) { return std::sqrt(dot(a, a)); };
  auto normalize = [&length](double (&a)[3]) {
    const double l = length(a);
    if (l != 0)
      for (double& c : a) c /= l;
  };
  auto combine = [](double (&a)[3], const double (&b)[3], double f) {
    for (int i = 0; i < 3; ++i) a[i] -= f * b[i];
  };

  // The scales are the lengths of the rows, the shears are relative to them.
  double scaleX = length(row[0]);
  normalize(row[0]);
  // Gram-Schmidt: each row loses its share of the earlier unit rows before its own length is
  // taken, so the order matters. Rows (2, 0, 0) and (3, 4, 0) give scaleX 2, a raw shear of 3, a
  // remainder (0, 4, 0), scaleY 4 and a final shearXY of 3 / 4 = 0.75.
  double shearXY = dot(row[0], row[1]);
  combine(row[1], row[0], shearXY);
  double scaleY = length(row[1]);
  normalize(row[1]);
  shearXY /= scaleY;
  double shearXZ = dot(row[0], row[2]);
  combine(row[2], row[0], shearXZ);
  double shearYZ = dot(row[1], row[2]);
  combine(row[2], row[1], shearYZ);
  double scaleZ = length(row[2]);
  normalize(row[2]);
  shearXZ /= scaleZ;
  shearYZ /= scaleZ;

  // A left-handed frame: the scales and rows change sign.
  const double cross[3] = {row[1][1] * row[2][2] - row[1][2] * row[2][1], row[1][2] * row[2][0] - row[1][0] * row[2][2],
                           row[1][0] * row[2][1] - row[1][1] * row[2][0]};
  // Negating all three rows turns a determinant of -1 into +1, which the angle extraction needs. A
  // mirror in X alone therefore comes out as scales (-1, -1, -1) with a half turn about X. The
  // shears keep their values.
  if (dot(row[0], cross) < 0) {
    scaleX = -scaleX;
    scaleY = -scaleY;
    scaleZ = -scaleZ;
    for (auto& r : row)
      for (double& c : r) c = -c;
  }

  out.V[ttScaleX] = ToSingle(scaleX);
  out.V[ttScaleY] = ToSingle(scaleY);
  out.V[ttScaleZ] = ToSingle(scaleZ);
  out.V[ttShearXY] = ToSingle(shearXY);
  out.V[ttShearXZ] = ToSingle(shearXZ);
  out.V[ttShearYZ] = ToSingle(shearYZ);

  // The rows now form a pure rotation whose row 0 ends in -sin(Y). Angles are in radians, with Y
  // between -pi/2 and pi/2.
  const long double rotateY = ArcSinExtended(-row[0][2]);
  out.V[ttRotateY] = static_cast<float>(rotateY);
  if (std::cos(rotateY) != 0) {
    out.V[ttRotateX] = static_cast<float>(std::atan2(row[1][2], row[2][2]));
    out.V[ttRotateZ] = static_cast<float>(std::atan2(row[0][1], row[0][0]));
  } else {
    out.V[ttRotateX] = static_cast<float>(std::atan2(row[1][0], row[1][1]));
    out.V[ttRotateZ] = 0;
  }
  return true;
}
