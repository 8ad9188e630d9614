#pragma once
// The engine's numeric base: free routines on the records of vector_types.h.
//
// Conventions:
// - A vector is a row vector multiplied on the left: out[j] = sum_k v[k] * M[k][j].
//   Products of matrices read out[i][j] = sum_k A[i][k] * B[k][j], so applying
//   A first and then B is A x B.
// - Sums and products are formed in double at least and rounded to single
//   only when stored; scalar results come back as long double.
// - Angles are radians unless a routine says degrees.
// - Equality is bitwise: -0 differs from +0 and a NaN equals itself.
// - Nothing allocates; outputs are caller-provided. Routines whose output may be
//   one of their inputs say so; the others need distinct outputs.
//
// Threads: no state but the constants and the processor flag, which is set
// once at start-up (InitializeVectorGeometry) before other threads run.

#include "engine3d/vector_types.h"

#include <cstddef>
#include <span>

// ---- Vector arithmetic ----
void ClearHmgVector(TVector4f& v);
void AddAffineVectors(const TVector3f& a, const TVector3f& b, TVector3f& out);
void AddHmgVectors(const TVector4f& a, const TVector4f& b, TVector4f& out);
void AddToAffineVector(TVector3f& v, const TVector3f& d);
void AddToHmgVector(TVector4f& v, const TVector4f& d);
void SubtractAffineVectors(const TVector3f& a, const TVector3f& b, TVector3f& out);
// The X, Y, Z of two homogeneous vectors.
void SubtractAffineVectors(const TVector4f& a, const TVector4f& b, TVector3f& out);
void SubtractHmgVectors(const TVector4f& a, const TVector4f& b, TVector4f& out);
void SubtractFromAffineVector(TVector3f& v, const TVector3f& d);
void SubtractFromHmgVector(TVector4f& v, const TVector4f& d);
// v := v + d * f.
void AddScaledToAffineVector(TVector3f& v, const TVector3f& d, float f);
void AddScaledToHmgVector(TVector4f& v, const TVector4f& d, float f);
// v.XYZ := v.XYZ + d * f; v.W unchanged.
void AddScaledAffineToHmgVector(TVector4f& v, const TVector3f& d, float f);
// out := a + b * f.
void CombineAffineVectors(const TVector3f& a, const TVector3f& b, float f, TVector3f& out);
void CombineHmgVectors(const TVector4f& a, const TVector4f& b, float f, TVector4f& out);
void NegateAffineVectorTo(const TVector3f& v, TVector3f& out);
void NegateHmgVectorTo(const TVector4f& v, TVector4f& out);
void NegateAffineVector(TVector3f& v);
void NegateHmgVector(TVector4f& v);
void ScaleAffineVector(TVector3f& v, float f);
void ScaleHmgVector(TVector4f& v, float f);
void ScaleAffineVectorTo(const TVector3f& v, float f, TVector3f& out);
// X, Y, Z of a homogeneous vector, scaled.
void ScaleAffineVectorTo(const TVector4f& v, float f, TVector3f& out);
void ScaleHmgVectorTo(const TVector4f& v, float f, TVector4f& out);
// v[i] := v[i] * f[i].
void MultiplyAffineVectorComponents(TVector3f& v, const TVector3f& f);
void MultiplyHmgVectorComponents(TVector4f& v, const TVector4f& f);
// v[i] := max(v[i], other[i]).
void MaxHmgVectorComponents(TVector4f& v, const TVector4f& other);
float MaxAffineComponent(const TVector3f& v);
// out := a + t * (b - a).
void LerpAffineVectors(const TVector3f& a, const TVector3f& b, float t, TVector3f& out);

// ---- Arrays of n elements ----
// dst[i] := src[i] + delta.
void TexPointArrayAdd(const TTexPoint* src, const TTexPoint& delta, int n, TTexPoint* dst);
// dst[i] := src[i] * scale + delta, component-wise.
void TexPointArrayScaleAndAdd(const TTexPoint* src, const TTexPoint& delta, int n, const TTexPoint& scale,
                              TTexPoint* dst);
void AffineVectorArrayAdd(const TVector3f* src, const TVector3f& delta, int n, TVector3f* dst);
// out[i] := a[i] + t * (b[i] - a[i]).
void LerpAffineVectorArrays(const TVector3f* a, const TVector3f* b, int n, float t, TVector3f* out);
void LerpHmgVectorArrays(const TVector4f* a, const TVector4f* b, int n, float t, TVector4f* out);
void LerpTexPointArrays(const TTexPoint* a, const TTexPoint* b, int n, float t, TTexPoint* out);
// Each normalised in place; a zero vector stays zero.
void NormalizeAffineVectorArray(TVector3f* list, int n);
void ScaleFloatArray(float* values, int n, float f);
void OffsetFloatArray(float* values, int n, float d);
// a[i] := a[i] + b[i], from the last element to the first.
void AddFloatArrays(float* a, const float* b, int n);
void HmgVectorToDouble(const TVector4f& v, double (&out)[4]);

// ---- Products, lengths, distances, comparisons ----
long double AffineDotProduct(const TVector3f& a, const TVector3f& b);
// The X, Y, Z of a homogeneous first operand.
long double AffineDotProduct(const TVector4f& a, const TVector3f& b);
long double HmgDotProduct(const TVector4f& a, const TVector4f& b);
// out := a x b; out must not be a or b.
void AffineCrossProduct(const TVector3f& a, const TVector3f& b, TVector3f& out);
// out.XYZ := a.XYZ x b.XYZ, out.W := 0.
void HmgCrossProduct(const TVector4f& a, const TVector4f& b, TVector4f& out);
void HmgCrossProductToAffine(const TVector4f& a, const TVector4f& b, TVector3f& out);
long double Length2D(float x, float y);
// x^2 + y^2 rounded to single.
float SquaredLength2D(float x, float y);
long double AffineVectorLength(const TVector3f& v);
long double AffineVectorLength(const TVector4f& v);
long double AffineVectorSquaredLength(const TVector3f& v);
long double AffineVectorSquaredLength(const TVector4f& v);
// (a.b) / sqrt(|a|^2 |b|^2).
long double AffineAngleCosine(const TVector3f& a, const TVector3f& b);
long double AffineDistance(const TVector3f& a, const TVector3f& b);
long double AffineDistance(const TVector4f& a, const TVector4f& b);
long double AffineSquaredDistance(const TVector3f& a, const TVector3f& b);
long double AffineSquaredDistance(const TVector4f& a, const TVector4f& b);
long double AffineManhattanDistance(const TVector3f& a, const TVector3f& b);
// out := v - (v.n) n, n a unit direction.
void AffinePerpendicularPart(const TVector3f& v, const TVector3f& n, TVector3f& out);
// (p - planePoint) . planeNormal over X, Y, Z.
long double AffinePointPlaneDistance(const TVector3f& p, const TVector3f& planePoint, const TVector3f& planeNormal);
long double HmgPointPlaneDistance(const TVector4f& p, const TVector4f& planePoint, const TVector4f& planeNormal);
bool IsPointInFrontOfPlane(const TVector3f& p, const TVector3f& planePoint, const TVector3f& planeNormal);
// plane.X p.X + plane.Y p.Y + plane.Z p.Z + plane.W.
long double PlaneEvaluatePoint(const TVector4f& plane, const TVector3f& p);
// Equal as 32-bit patterns.
bool AffineVectorsEqual(const TVector3f& a, const TVector3f& b);
bool HmgVectorsEqual(const TVector4f& a, const TVector4f& b);
bool MatricesEqual(const TMatrix4f& a, const TMatrix4f& b);

// ---- Normalisation ----
// s := X^2 + Y^2 + Z^2; when s != 0 every component times 1/sqrt(s); a zero
// vector stays zero.
void NormalizeAffineVector(TVector3f& v);
void NormalizeAffineVectorTo(const TVector3f& v, TVector3f& out);
// X, Y, Z normalised as above, W := 0.
void NormalizeHmgVector(TVector4f& v);
void NormalizeHmgVectorTo(const TVector4f& v, TVector4f& out);
// All four components times 1/sqrt(X^2 + Y^2 + Z^2); no guard for a zero normal.
void NormalizePlane(TVector4f& plane);

// ---- Matrices ----
void MakeScalingMatrix(const TVector3f& s, TMatrix4f& out);
void MakeScalingMatrix(const TVector4f& s, TMatrix4f& out);
void MakeTranslationMatrix(const TVector3f& t, TMatrix4f& out);
void MakeTranslationMatrix(const TVector4f& t, TMatrix4f& out);
void MakeScaleTranslationMatrix(const TVector3f& s, const TVector3f& t, TMatrix4f& out);
void MakeRotationMatrixZ(float angle, TMatrix4f& out);
// Rows (c, s, 0, 0), (-s, c, 0, 0), (0, 0, 1, 0), (0, 0, 0, 1).
void MakeRotationMatrixZFromCosSin(float c, float s, TMatrix4f& out);
// Rotation about the axis through the origin (normalised first; a zero axis
// gives zeros).
void MakeAxisRotationMatrix(const TVector3f& axis, float angle, TMatrix4f& out);
void MakeAxisRotationMatrix(const TVector4f& axis, float angle, TMatrix4f& out);
// Reflection in the plane through p with unit normal n.
void MakeReflectionMatrix(const TVector3f& p, const TVector3f& n, TMatrix4f& out);
// The upper-left 3 x 3.
void AffineMatrixOf(const TMatrix4f& m, TMatrix3f& out);
// out := a x b; out must not be a or b.
void MultiplyMatrices(const TMatrix4f& a, const TMatrix4f& b, TMatrix4f& out);
// out := a x b through a temporary; out may be a or b.
void MultiplyMatricesAliasSafe(const TMatrix4f& a, const TMatrix4f& b, TMatrix4f& out);
// out := v x M.
void TransformHmgVector(const TVector4f& v, const TMatrix4f& m, TVector4f& out);
// out := (v.X, v.Y, v.Z, 1) x M, X, Y, Z only. Inline: it runs once per vertex.
inline void TransformAffinePoint(const TVector3f& v, const TMatrix4f& m, TVector3f& out) {
  const double x = v.X, y = v.Y, z = v.Z;
  const float rx = static_cast<float>(x * m.X.X + y * m.Y.X + z * m.Z.X + m.W.X);
  const float ry = static_cast<float>(x * m.X.Y + y * m.Y.Y + z * m.Z.Y + m.W.Y);
  const float rz = static_cast<float>(x * m.X.Z + y * m.Y.Z + z * m.Z.Z + m.W.Z);
  out.X = rx;
  out.Y = ry;
  out.Z = rz;
}
void TransformAffineVectorByMatrix3f(const TVector3f& v, const TMatrix3f& m, TVector3f& out);
// v := v x MakeAxisRotationMatrix(axis, angle).
void RotateHmgVectorAroundAxis(TVector4f& v, const TVector3f& axis, float angle);
void RotateHmgVectorAroundAxis(TVector4f& v, const TVector4f& axis, float angle);
// out.Y := v.Y; out.X := cos a v.X + sin a v.Z; out.Z := cos a v.Z - sin a v.X.
void RotateAffineVectorAroundY(const TVector3f& v, float alpha, TVector3f& out);
void ScaleMatrix(TMatrix4f& m, float f);
void TransposeMatrix(TMatrix4f& m);
// Determinant of three rows of three, rounded to single.
float Determinant3x3(float a1, float a2, float a3, float b1, float b2, float b3, float c1, float c2, float c3);
// 4 x 4 determinant by cofactors along row 0, rounded to single.
float MatrixDeterminant(const TMatrix4f& m);
// In place: the transposed cofactor matrix.
void AdjointMatrix(TMatrix4f& m);
// In place: the adjoint over the determinant; the identity when |det| < 1e-40.
void InvertMatrix(TMatrix4f& m);
// The same into out; out may be src.
void InvertMatrixTo(const TMatrix4f& src, TMatrix4f& out);
// The inverse of a rotation with uniform scale and a translation; the identity
// when the squared length of row 0 is below 1e-40. out must not be m.
void InvertRigidMatrix(const TMatrix4f& m, TMatrix4f& out);
// Rows 0 and 1 normalised with W 0, row 2 := row 0 x row 1, row 0 := row 1 x
// row 2, row 3 := (0, 0, 0, 1).
void OrthonormalizeMatrix(TMatrix4f& m);
// Scale, shear, rotation (radians, X, Y, Z), translation and perspective of a
// matrix; false when M[3][3] is 0 or the matrix is singular. The scales are the
// lengths of the rows and the shears are relative to them.
bool DecomposeMatrix(const TMatrix4f& m, TMatrixDecomposition& out);

// ---- Projection and viewing ----
void MakeLookAtMatrix(const TVector4f& eye, const TVector4f& center, const TVector4f& up, TMatrix4f& out);
void MakeFrustumMatrix(float left, float right, float bottom, float top, float zNear, float zFar, TMatrix4f& out);
// fovy in degrees, limited to [0, 179.9].
void MakePerspectiveMatrix(float fovy, float aspect, float zNear, float zFar, TMatrix4f& out);
void MakeOrthoMatrix(float left, float right, float bottom, float top, float zNear, float zFar, TMatrix4f& out);
// The identity when deltaX <= 0 or deltaY <= 0.
void MakePickMatrix(float x, float y, float deltaX, float deltaY, const TRectangle& viewport, TMatrix4f& out);
// Window coordinates of an object point (no Y flip); false when the clip W is 0
// (out then holds the undivided clip X, Y, Z).
bool ProjectToWindow(const TVector3f& objectPoint, const TMatrix4f& combined, const TRectangle& viewport,
                     TVector3f& out);
// The object point of window coordinates through the inverted matrix; false
// when the transformed W is 0.
bool UnprojectFromWindow(const TVector3f& windowPoint, const TMatrix4f& combined, const TRectangle& viewport,
                         TVector3f& out);
// The six normalised planes of a combined model-view-projection matrix.
void ExtractFrustumPlanes(const TMatrix4f& m, TFrustum& out);
// True when the sphere lies wholly outside one of the six planes.
bool IsSphereOutsideFrustum(const TVector3f& center, float radius, const TFrustum& frustum);
bool IsSphereOutsideFrustum(const TVector4f& center, float radius, const TFrustum& frustum);
// The same through the box's bounding sphere.
bool IsBoxSphereOutsideFrustum(const TVector3f& cornerMin, const TVector3f& cornerMax, const TFrustum& frustum);
// distance * radius / sqrt(distance^2 - radius^2).
long double ApparentSphereRadius(float distance, float radius);

// ---- Planes ----
void PlaneNormalFromPoints(const TVector3f& p1, const TVector3f& p2, const TVector3f& p3, TVector3f& out);
void PlaneNormalFromHmgPoints(const TVector4f& p1, const TVector4f& p2, const TVector4f& p3, TVector3f& out);
// (n.X, n.Y, n.Z, -(p.n)).
void PlaneFromPointAndNormal(const TVector3f& p, const TVector3f& n, TVector4f& out);
// Whether the ray meets the plane ahead of its start (out, when given, gets the
// point); without out only whether it is not parallel.
bool IntersectRayWithPlane(const TVector4f& rayStart, const TVector4f& rayVector, const TVector4f& planePoint,
                           const TVector4f& planeNormal, TVector4f* out = nullptr);
// Intersections ahead of the start of a ray with a unit direction, nearer
// first: 0, 1 or 2.
int IntersectRayWithSphere(const TVector4f& rayStart, const TVector4f& rayVector, const TVector4f& center,
                           float radius, TVector4f& i1, TVector4f& i2);

// ---- Quaternions ----
// The order in which Euler rotations apply.
enum TEulerOrder : uint8_t { eulXYZ, eulXZY, eulYXZ, eulYZX, eulZXY, eulZYX };

long double QuaternionMagnitude(const TQuaternion& q);
// Unit length; a magnitude at or below 1e-30 gives the identity.
void NormalizeQuaternion(TQuaternion& q);
void MultiplyQuaternions(const TQuaternion& l, const TQuaternion& r, TQuaternion& out);
void QuaternionToMatrix(const TQuaternion& q, TMatrix4f& out);
// angle in degrees.
void QuaternionFromAngleAxis(float angle, const TVector3f& axis, TQuaternion& out);
// x, y, z in degrees. An order above eulZYX fails the engine's assertion.
void QuaternionFromEulerAngles(float x, float y, float z, TEulerOrder order, TQuaternion& out);
void SlerpQuaternions(const TQuaternion& a, const TQuaternion& b, float t, TQuaternion& out);
// Euler angles in radians, interpolated through quaternions.
void LerpAngles(const TVector3f& a, const TVector3f& b, float t, TVector3f& out);

// ---- Scalars ----
float DegreesToRadians(float degrees);
long double DegreesToRadiansExtended(long double degrees);
// Into [-180, 180].
long double NormalizeDegreeAngle(long double angle);
void SinCosSingle(float angle, float& sine, float& cosine);
void SinCosDouble(double angle, double& sine, double& cosine);
// sin * radius and cos * radius.
void SinCosScaled(long double angle, long double radius, long double& sine, long double& cosine);
// Sines and cosines of evenly spaced angles (degrees) from start to stop; both
// arrays must have the same length (else the engine's assertion).
void PrepareSinCosTable(std::span<float> sines, std::span<float> cosines, float startAngle, float stopAngle);
long double ArcCosExtended(long double x);
long double ArcSinExtended(long double x);
long double ArcTangent2Extended(long double y, long double x);
long double ArcTangentYX(float y, float x);
long double TangentExtended(long double x);
float ReciprocalSquareRoot(float x);
long double PowerSingle(float base, float exponent);
// Rounded with the current rounding mode (to even at .5 by default).
float RoundSingle(float x);
int32_t RoundToInteger(long double x);
// Toward zero without touching the caller's rounding mode. Out of the 32-bit
// range the result saturates; NaN gives 0.
int32_t TruncSingle(float x);
float IntegerPart(float x);
long double IntegerPart(long double x);
float FractionalPart(float x);
long double FractionalPart(long double x);
int SignOfSingle(float x);
float MinOfTwoSingles(float a, float b);
float MaxOfTwoSingles(float a, float b);
double MaxOfTwoDoubles(double a, double b);
float MaxOfThreeSingles(float a, float b, float c);
int32_t MinOfTwoIntegers(int32_t a, int32_t b);
int32_t MaxOfTwoIntegers(int32_t a, int32_t b);
int32_t MaxOfThreeIntegers(int32_t a, int32_t b, int32_t c);
// 0 for no values.
float MinOfSingles(std::span<const float> values);
float MinOfSingles(const float* values, int n);
float MaxOfSingles(std::span<const float> values);
float MaxOfSingles(const float* values, int n);
// Below min: min; above max: max.
float ClampSingle(float x, float min, float max);
