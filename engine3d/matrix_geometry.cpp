// Matrices, projection, frustum, planes and rays.

#include "engine3d/vector_geometry.h"

#include "engine3d/geometry_precision.h"

#include <cmath>
#include <numbers>

using geometry_precision::ToSingle;
using geometry_precision::Wide;

// ---- Matrix builders ----

void MakeScalingMatrix(const TVector3f& s, TMatrix4f& out) {
  out = IdentityHmgMatrix;
  out.X.X = s.X;
  out.Y.Y = s.Y;
  out.Z.Z = s.Z;
}

void MakeScalingMatrix(const TVector4f& s, TMatrix4f& out) { MakeScalingMatrix(TVector3f{s.X, s.Y, s.Z}, out); }

void MakeTranslationMatrix(const TVector3f& t, TMatrix4f& out) {
  out = IdentityHmgMatrix;
  // Points are row vectors multiplied from the left, so the translation sits in row W rather than
  // in the last column.
  out.W.X = t.X;
  out.W.Y = t.Y;
  out.W.Z = t.Z;
}

void MakeTranslationMatrix(const TVector4f& t, TMatrix4f& out) {
  MakeTranslationMatrix(TVector3f{t.X, t.Y, t.Z}, out);
}

void MakeScaleTranslationMatrix(const TVector3f& s, const TVector3f& t, TMatrix4f& out) {
  // Scaling acts first and the translation is not scaled: with s 2 and t 5, a coordinate of 1 goes
  // to 2 * 1 + 5 = 7.
  MakeScalingMatrix(s, out);
  out.W.X = t.X;
  out.W.Y = t.Y;
  out.W.Z = t.Z;
}

void MakeRotationMatrixZ(float angle, TMatrix4f& out) {
  float s, c;
  SinCosSingle(angle, s, c);
  MakeRotationMatrixZFromCosSin(c, s, out);
}

void MakeRotationMatrixZFromCosSin(float c, float s, TMatrix4f& out) {
  // c and s must belong to one angle, since nothing here normalises them. For 90 degrees, c = 0
  // and s = 1, the X axis turns onto +Y.
  out = EmptyHmgMatrix;
  out.X.X = c;
  out.X.Y = s;
  out.Y.X = -s;
  out.Y.Y = c;
  out.Z.Z = 1;
  out.W.W = 1;
}

void MakeAxisRotationMatrix(const TVector3f& axis, float angle, TMatrix4f& out) {
  // The angle is in radians. The axis may have any length other than zero, as it is normalised
  // below; the products stay in the wider type and each element is rounded once.
  const double c = std::cos(Wide(angle)), s = std::sin(Wide(angle)), t = 1 - c;
  TVector3f n;
  NormalizeAffineVectorTo(axis, n);
  const double x = n.X, y = n.Y, z = n.Z;
  // The signs set the direction of turn: about +Z by 90 degrees this row is (0, -1, 0, 0), so X
  // goes to -Y, opposite to MakeRotationMatrixZ.
  out.X = TVector4f{ToSingle(t * x * x + c), ToSingle(t * x * y - z * s), ToSingle(t * x * z + y * s), 0};
  out.Y = TVector4f{ToSingle(t * x * y + z * s), ToSingle(t * y * y + c), ToSingle(t * y * z - x * s), 0};
  out.Z = TVector4f{ToSingle(t * x * z - y * s), ToSingle(t * y * z + x * s), ToSingle(t * z * z + c), 0};
  out.W = TVector4f{0, 0, 0, 1};
}

void MakeAxisRotationMatrix(const TVector4f& axis, float angle, TMatrix4f& out) {
  MakeAxisRotationMatrix(TVector3f{axis.X, axis.Y, axis.Z}, angle, out);
}

void MakeReflectionMatrix(const TVector3f& p, const TVector3f& n, TMatrix4f& out) {
  // n must have unit length. The upper part mirrors through the origin and row W then shifts by
  // 2(p.n)n: for the plane y = 3 the Y scale is -1 and the shift 6, so y = 5 lands on -5 + 6 = 1.
  const double pv2 = 2 * static_cast<double>(AffineDotProduct(p, n));
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) out.V[r].V[c] = ToSingle((r == c ? 1.0 : 0.0) - 2 * Wide(n.V[r]) * Wide(n.V[c]));
    out.V[r].W = 0;
  }
  out.W = TVector4f{ToSingle(pv2 * n.X), ToSingle(pv2 * n.Y), ToSingle(pv2 * n.Z), 1};
}

void AffineMatrixOf(const TMatrix4f& m, TMatrix3f& out) {
  // Row W and the fourth column are dropped, so the translation is lost.
  for (int r = 0; r < 3; ++r) out.V[r] = TVector3f{m.V[r].X, m.V[r].Y, m.V[r].Z};
}

// ---- Products and transforms ----

void MultiplyMatrices(const TMatrix4f& a, const TMatrix4f& b, TMatrix4f& out) {
  for (int i = 0; i < 4; ++i) {
    // Row i of a is read in full before row i of out is written, so out may be a. It must not be
    // b, whose rows are all needed again for the next i; MultiplyMatricesAliasSafe covers that
    // case.
    const double a0 = a.V[i].X, a1 = a.V[i].Y, a2 = a.V[i].Z, a3 = a.V[i].W;
    for (int j = 0; j < 4; ++j)
      out.V[i].V[j] = ToSingle(a0 * b.X.V[j] + a1 * b.Y.V[j] + a2 * b.Z.V[j] + a3 * b.W.V[j]);
  }
}

void MultiplyMatricesAliasSafe(const TMatrix4f& a, const TMatrix4f& b, TMatrix4f& out) {
  TMatrix4f temp;
  MultiplyMatrices(a, b, temp);
  out = temp;
}

void TransformHmgVector(const TVector4f& v, const TMatrix4f& m, TVector4f& out) {
  const double x = v.X, y = v.Y, z = v.Z, w = v.W;
  // The result is gathered in a local, so out may be v or even a row of m.
  // RotateHmgVectorAroundAxis and MakeLookAtMatrix rely on this.
  TVector4f r;
  for (int j = 0; j < 4; ++j) r.V[j] = ToSingle(x * m.X.V[j] + y * m.Y.V[j] + z * m.Z.V[j] + w * m.W.V[j]);
  out = r;
}

void TransformAffineVectorByMatrix3f(const TVector3f& v, const TMatrix3f& m, TVector3f& out) {
  const double x = v.X, y = v.Y, z = v.Z;
  TVector3f r;
  for (int j = 0; j < 3; ++j) r.V[j] = ToSingle(x * m.X.V[j] + y * m.Y.V[j] + z * m.Z.V[j]);
  out = r;
}

void RotateHmgVectorAroundAxis(TVector4f& v, const TVector3f& axis, float angle) {
  TMatrix4f m;
  MakeAxisRotationMatrix(axis, angle, m);
  TransformHmgVector(v, m, v);
}

void RotateHmgVectorAroundAxis(TVector4f& v, const TVector4f& axis, float angle) {
  RotateHmgVectorAroundAxis(v, TVector3f{axis.X, axis.Y, axis.Z}, angle);
}

void RotateAffineVectorAroundY(const TVector3f& v, float alpha, TVector3f& out) {
  const double c = std::cos(Wide(alpha)), s = std::sin(Wide(alpha));
  // Copied because out may be v: writing out.X would otherwise spoil the X that out.Z still needs.
  const TVector3f in = v;
  out.Y = in.Y;
  out.X = ToSingle(c * in.X + s * in.Z);
  out.Z = ToSingle(c * in.Z - s * in.X);
}

void ScaleMatrix(TMatrix4f& m, float f) {
  for (TVector4f& row : m.V) ScaleHmgVector(row, f);
}

void TransposeMatrix(TMatrix4f& m) {
  for (int r = 0; r < 4; ++r)
    for (int c = r + 1; c < 4; ++c) {
      // Only pairs above the diagonal are visited. Running c from 0 would swap each pair twice and
      // leave the matrix as it was.
      const float t = m.V[r].V[c];
      m.V[r].V[c] = m.V[c].V[r];
      m.V[c].V[r] = t;
    }
}

// ---- Determinants and inverses ----

namespace {

double Det3(double a1, double a2, double a3, double b1, double b2, double b3, double c1, double c2, double c3) {
  // Expands along the first elements a1, b1 and c1, with signs +, -, +.
  return a1 * (b2 * c3 - b3 * c2) - b1 * (a2 * c3 - a3 * c2) + c1 * (a2 * b3 - a3 * b2);
}

// The minor of element (r, c): the 3 x 3 determinant without row r and column c.
double MatrixMinor(const TMatrix4f& m, int r, int c) {
  // Collects the nine remaining elements row by row, the order in which Det3 takes them.
  double e[9];
  int k = 0;
  for (int i = 0; i < 4; ++i) {
    if (i == r) continue;
    for (int j = 0; j < 4; ++j)
      if (j != c) e[k++] = m.V[i].V[j];
  }
  return Det3(e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8]);
}

}  // namespace

float Determinant3x3(float a1, float a2, float a3, float b1, float b2, float b3, float c1, float c2, float c3) {
  return ToSingle(Det3(a1, a2, a3, b1, b2, b3, c1, c2, c3));
}

float MatrixDeterminant(const TMatrix4f& m) {
  double d = 0;
  // Expands along row X; the sign alternates with the column, starting with plus.
  for (int c = 0; c < 4; ++c) d += ((c & 1) ? -1.0 : 1.0) * m.X.V[c] * MatrixMinor(m, 0, c);
  return ToSingle(d);
}

void AdjointMatrix(TMatrix4f& m) {
  TMatrix4f adj;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) adj.V[c].V[r] = ToSingle((((r + c) & 1) ? -1.0 : 1.0) * MatrixMinor(m, r, c));
  m = adj;
}

void InvertMatrix(TMatrix4f& m) {
  // Taken before AdjointMatrix overwrites m. The inverse is the adjoint divided by this
  // determinant.
  const float det = MatrixDeterminant(m);
  if (std::fabs(det) < cEpsilon) {
    // A matrix taken as singular becomes the identity, and the caller is given no sign of it.
    m = IdentityHmgMatrix;
    return;
  }
  AdjointMatrix(m);
  ScaleMatrix(m, ToSingle(1.0 / det));
}

void InvertMatrixTo(const TMatrix4f& src, TMatrix4f& out) {
  out = src;
  InvertMatrix(out);
}

void InvertRigidMatrix(const TMatrix4f& m, TMatrix4f& out) {
  // Holds for a rotation with at most one uniform scale, since row X alone supplies the scale.
  // With scale 2, s2 is 4 and an element 2 becomes 2 / 4 = 0.5. m and out must be different
  // matrices, as out is filled while m is still read.
  const double s2 = static_cast<double>(AffineVectorSquaredLength(m.X));
  if (std::fabs(s2) < cEpsilon) {
    out = IdentityHmgMatrix;
    return;
  }
  const double inv = 1.0 / s2;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) out.V[r].V[c] = ToSingle(m.V[c].V[r] * inv);
    out.V[r].W = 0;
  }
  out.W.W = 1;
  // Runs last because it uses the finished upper rows: the inverse translation is the old one,
  // negated and taken through the inverted rotation and scale.
  for (int i = 0; i < 3; ++i)
    out.W.V[i] = ToSingle(-(Wide(out.X.V[i]) * m.W.X + Wide(out.Y.V[i]) * m.W.Y + Wide(out.Z.V[i]) * m.W.Z));
}

void OrthonormalizeMatrix(TMatrix4f& m) {
  m.X.W = 0;
  NormalizeHmgVector(m.X);
  m.Y.W = 0;
  NormalizeHmgVector(m.Y);
  // Y keeps its direction; Z and then X are rebuilt at right angles to it. Resetting row W below
  // discards any translation.
  HmgCrossProduct(m.X, m.Y, m.Z);
  TVector4f row0;
  HmgCrossProduct(m.Y, m.Z, row0);
  m.X = row0;
  m.W = WHmgVector;
}

// ---- Projection and viewing ----

void MakeLookAtMatrix(const TVector4f& eye, const TVector4f& center, const TVector4f& up, TMatrix4f& out) {
  TVector4f f, s, u;
  // f points from the eye to the centre, s to the right and u upwards. The view direction must not
  // be zero or parallel to up, or no side vector exists.
  SubtractHmgVectors(center, eye, f);
  NormalizeHmgVector(f);
  HmgCrossProduct(f, up, s);
  NormalizeHmgVector(s);
  HmgCrossProduct(s, f, u);
  TMatrix4f m;
  m.X = s;
  m.Y = u;
  NegateHmgVectorTo(f, m.Z);
  m.W = WHmgVector;
  // The axes were stored as rows; as columns they make the product with a row vector yield its
  // coordinate along each axis.
  TransposeMatrix(m);
  const TVector4f negEye{-eye.X, -eye.Y, -eye.Z, 1};
  // Needs the finished rotation, because the eye offset has to be expressed in view axes. An eye
  // at (0, 0, 5) looking at the origin with Y up gives row W = (0, 0, -5, 1).
  TransformHmgVector(negEye, m, m.W);
  out = m;
}

void MakeFrustumMatrix(float left, float right, float bottom, float top, float zNear, float zFar, TMatrix4f& out) {
  const double l = left, r = right, b = bottom, t = top, n = zNear, f = zFar;
  out = EmptyHmgMatrix;
  out.X.X = ToSingle(2 * n / (r - l));
  out.Y.Y = ToSingle(2 * n / (t - b));
  out.Z.X = ToSingle((r + l) / (r - l));
  out.Z.Y = ToSingle((t + b) / (t - b));
  out.Z.Z = ToSingle(-(f + n) / (f - n));
  // Makes the clip w equal to -z, the distance in front of the eye. With zNear 1 and zFar 3, z =
  // -1 gives -1 / 1 = -1 and z = -3 gives 3 / 3 = 1.
  out.Z.W = -1;
  out.W.Z = ToSingle(-2 * f * n / (f - n));
}

void MakePerspectiveMatrix(float fovy, float aspect, float zNear, float zFar, TMatrix4f& out) {
  // fovy is the full vertical angle in degrees. The upper limit stays below 180, where the tangent
  // of the half angle has no finite value; 90 with zNear 1 gives ymax = 1.
  const double limited = fovy < 0 ? 0.0 : (fovy > 179.9f ? Wide(179.9f) : Wide(fovy));
  const double ymax = std::tan(limited * std::numbers::pi / 180 / 2) * zNear;
  const double xmax = ymax * aspect;
  MakeFrustumMatrix(ToSingle(-xmax), ToSingle(xmax), ToSingle(-ymax), ToSingle(ymax), zNear, zFar, out);
}

void MakeOrthoMatrix(float left, float right, float bottom, float top, float zNear, float zFar, TMatrix4f& out) {
  const double l = left, r = right, b = bottom, t = top, n = zNear, f = zFar;
  out = EmptyHmgMatrix;
  out.X.X = ToSingle(2 / (r - l));
  out.Y.Y = ToSingle(2 / (t - b));
  // Depth stays linear: with zNear 1 and zFar 3 this is -1 and W.Z is -2, so z = -1 maps to -1 and
  // z = -3 to 1.
  out.Z.Z = ToSingle(-2 / (f - n));
  out.W = TVector4f{ToSingle(-(r + l) / (r - l)), ToSingle(-(t + b) / (t - b)), ToSingle(-(f + n) / (f - n)), 1};
}

void MakePickMatrix(float x, float y, float deltaX, float deltaY, const TRectangle& viewport, TMatrix4f& out) {
  if (deltaX <= 0 || deltaY <= 0) {
    out = IdentityHmgMatrix;
    return;
  }
  // Moves the picked spot to the centre and enlarges it to fill the view. At x = 400 in a viewport
  // 800 wide from 0, with deltaX 4, the shift is 0 and the scale 200.
  const TVector3f t{ToSingle((viewport.Width - 2 * (Wide(x) - viewport.Left)) / deltaX),
                    ToSingle((viewport.Height - 2 * (Wide(y) - viewport.Top)) / deltaY), 0};
  MakeTranslationMatrix(t, out);
  out.X.X = ToSingle(viewport.Width / Wide(deltaX));
  out.Y.Y = ToSingle(viewport.Height / Wide(deltaY));
}

bool ProjectToWindow(const TVector3f& objectPoint, const TMatrix4f& combined, const TRectangle& viewport,
                     TVector3f& out) {
  TVector4f v;
  TransformHmgVector(TVector4f{objectPoint.X, objectPoint.Y, objectPoint.Z, 1}, combined, v);
  out = TVector3f{v.X, v.Y, v.Z};
  // On failure out holds the undivided clip coordinates. A negative w is divided like any other,
  // so true does not mean that the point lies in front of the eye.
  if (v.W == 0) return false;
  const double w = v.W;
  const double x = v.X / w * 0.5 + 0.5, y = v.Y / w * 0.5 + 0.5, z = v.Z / w * 0.5 + 0.5;
  out.X = ToSingle(viewport.Left + viewport.Width * x);
  out.Y = ToSingle(viewport.Top + viewport.Height * y);
  out.Z = ToSingle(z);
  return true;
}

bool UnprojectFromWindow(const TVector3f& windowPoint, const TMatrix4f& combined, const TRectangle& viewport,
                         TVector3f& out) {
  TMatrix4f inverse;
  InvertMatrixTo(combined, inverse);
  // Undoes the viewport mapping of ProjectToWindow, from window coordinates back to -1..1;
  // windowPoint.Z is a depth in 0..1.
  const TVector4f in{ToSingle(2 * (Wide(windowPoint.X) - viewport.Left) / viewport.Width - 1),
                     ToSingle(2 * (Wide(windowPoint.Y) - viewport.Top) / viewport.Height - 1),
                     ToSingle(2 * Wide(windowPoint.Z) - 1), 1};
  TVector4f v;
  TransformHmgVector(in, inverse, v);
  out = TVector3f{v.X, v.Y, v.Z};
  if (v.W == 0) return false;
  const double w = v.W;
  out = TVector3f{ToSingle(v.X / w), ToSingle(v.Y / w), ToSingle(v.Z / w)};
  return true;
}

void ExtractFrustumPlanes(const TMatrix4f& m, TFrustum& out) {
  // Column c: M[0][c], M[1][c], M[2][c], M[3][c].
  auto plane = [&m](int c, double sign, TVector4f& p) {
    // A point is inside when -w <= x <= w in clip space, and likewise for y and z. Column W plus
    // or minus column c turns each bound into a plane that is positive inside; normalising makes
    // its value a distance.
    for (int r = 0; r < 4; ++r) p.V[r] = ToSingle(Wide(m.V[r].W) + sign * m.V[r].V[c]);
    NormalizePlane(p);
  };
  plane(0, +1, out.pLeft);
  plane(1, -1, out.pTop);
  plane(0, -1, out.pRight);
  plane(1, +1, out.pBottom);
  plane(2, +1, out.pNear);
  plane(2, -1, out.pFar);
}

bool IsSphereOutsideFrustum(const TVector3f& center, float radius, const TFrustum& frustum) {
  const long double r = radius;
  for (const TVector4f* plane :
       {&frustum.pLeft, &frustum.pTop, &frustum.pRight, &frustum.pBottom, &frustum.pNear, &frustum.pFar})
    if (PlaneEvaluatePoint(*plane, center) < -r) return true;
  return false;
}

bool IsSphereOutsideFrustum(const TVector4f& center, float radius, const TFrustum& frustum) {
  return IsSphereOutsideFrustum(TVector3f{center.X, center.Y, center.Z}, radius, frustum);
}

bool IsBoxSphereOutsideFrustum(const TVector3f& cornerMin, const TVector3f& cornerMax, const TFrustum& frustum) {
  TVector3f center;
  AddAffineVectors(cornerMin, cornerMax, center);
  ScaleAffineVector(center, 0.5f);
  // Half the diagonal, so the sphere encloses the box: corners (0, 0, 0) and (2, 4, 4) give a
  // diagonal of 6 and a radius of 3. This may keep a box that lies outside.
  const float radius = ToSingle(static_cast<double>(AffineDistance(cornerMax, cornerMin)) * 0.5);
  return IsSphereOutsideFrustum(center, radius, frustum);
}

long double ApparentSphereRadius(float distance, float radius) {
  const long double d2 = static_cast<long double>(distance) * distance;
  const long double r2 = static_cast<long double>(radius) * radius;
  // e is the length of the tangent from the eye to the sphere, so distance must exceed radius. For
  // distance 5 and radius 3, e = 4, c = 18 / 8 = 2.25 and the result is 3.75.
  const long double e = std::sqrt(d2 - r2);
  const long double c = (d2 + r2 - e * e) / (2 * e);
  return std::sqrt(r2 + c * c);
}

// ---- Planes and rays ----

void PlaneNormalFromPoints(const TVector3f& p1, const TVector3f& p2, const TVector3f& p3, TVector3f& out) {
  TVector3f v1, v2;
  SubtractAffineVectors(p2, p1, v1);
  SubtractAffineVectors(p3, p1, v2);
  // The normal points to the side from which p1, p2, p3 run counterclockwise; swapping two points
  // flips it.
  AffineCrossProduct(v1, v2, out);
  NormalizeAffineVector(out);
}

void PlaneNormalFromHmgPoints(const TVector4f& p1, const TVector4f& p2, const TVector4f& p3, TVector3f& out) {
  TVector4f v1, v2;
  SubtractHmgVectors(p2, p1, v1);
  SubtractHmgVectors(p3, p1, v2);
  HmgCrossProductToAffine(v1, v2, out);
  NormalizeAffineVector(out);
}

void PlaneFromPointAndNormal(const TVector3f& p, const TVector3f& n, TVector4f& out) {
  // W is chosen so that n.x + W is 0 on the plane: the point (0, 3, 0) with normal (0, 1, 0) gives
  // W = -3.
  out = TVector4f{n.X, n.Y, n.Z, ToSingle(-static_cast<double>(AffineDotProduct(p, n)))};
}

bool IntersectRayWithPlane(const TVector4f& rayStart, const TVector4f& rayVector, const TVector4f& planePoint,
                           const TVector4f& planeNormal, TVector4f* out) {
  const float p = ToSingle(static_cast<double>(HmgDotProduct(rayVector, planeNormal)));
  const bool notParallel = std::fabs(p) > cEpsilon30;
  // With a null out the answer only says whether the ray is not parallel to the plane, even when
  // the plane lies behind the start.
  if (!notParallel || !out) return notParallel;
  TVector4f toPlane;
  SubtractHmgVectors(planePoint, rayStart, toPlane);
  const double t = static_cast<double>(HmgDotProduct(toPlane, planeNormal)) / p;
  // t counts in lengths of rayVector, which need not be a unit vector. A start at y = 5 going (0,
  // -1, 0) towards y = 2 gives t = -3 / -1 = 3. A start on the plane is no hit and leaves out
  // untouched.
  if (t > 0) {
    CombineHmgVectors(rayStart, rayVector, ToSingle(t), *out);
    return true;
  }
  return false;
}

int IntersectRayWithSphere(const TVector4f& rayStart, const TVector4f& rayVector, const TVector4f& center,
                           float radius, TVector4f& i1, TVector4f& i2) {
  TVector4f toCenter;
  SubtractHmgVectors(center, rayStart, toCenter);
  // rayVector must have unit length, so that d is the distance along the ray to q, its closest
  // point to the centre.
  const double d = Wide(toCenter.X) * rayVector.X + Wide(toCenter.Y) * rayVector.Y + Wide(toCenter.Z) * rayVector.Z;
  TVector4f q;
  CombineHmgVectors(rayStart, rayVector, ToSingle(d), q);
  // h is the square of half the chord. With d = 10, radius 5 and the centre 3 away from the ray, h
  // = 25 - 9 = 16 and c = 4, so the hits lie at 6 and 14.
  const float h = ToSingle(Wide(radius) * radius - static_cast<double>(AffineSquaredDistance(center, q)));
  if (h < 0) return 0;
  if (h == 0) {
    if (d > 0) {
      i1 = q;
      return 1;
    }
    return 0;
  }
  const double c = std::sqrt(Wide(h));
  if (d >= c) {
    CombineHmgVectors(rayStart, rayVector, ToSingle(d - c), i1);
    CombineHmgVectors(rayStart, rayVector, ToSingle(d + c), i2);
    return 2;
  }
  // The near crossing is behind the start, so only the far one counts, as for a start inside the
  // sphere. It goes into i1, and i2 is not written.
  if (d + c >= 0) {
    CombineHmgVectors(rayStart, rayVector, ToSingle(d + c), i1);
    return 1;
  }
  return 0;
}
