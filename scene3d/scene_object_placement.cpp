// TGLBaseSceneObject: placement, matrices and movement.

#include "scene3d/base_scene_object.h"

#include "engine3d/vector_geometry.h"
#include "scene3d/scene_vectors.h"
#include "scene3d/stage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sv = scene3d_vectors;

namespace scene_object_placement {

// The axis-rotation matrix of the engine's convention, computed in extended
// precision and rounded once.
TMatrix4f ExtendedAxisRotationMatrix(const TVector4f& axis, long double angle) {
  // Places a scene object and turns it, with position, direction, up vector and scale as the
  // source and the matrices derived from them on demand. Setters and movements change these
  // coordinates and raise flags in FChanges; a flagged local, absolute or inverse matrix is
  // rebuilt when it is next asked for, climbing through the parents. Vectors are rows, so products
  // read local x parent and row W holds the position. FRotation records angles beside the axes and
  // does not feed the matrices. FIsCalculating keeps CoordinateChanged out while direction and up
  // are altered together.
  const TVector4f n = sv::Normalized(axis);
  const long double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  const long double x = n.X, y = n.Y, z = n.Z;
  auto f = [](long double v) { return static_cast<float>(v); };
  TMatrix4f m;
  // For a quarter turn about Z, c is 0 and s is 1, which makes this row (0, -1, 0): a row vector
  // along X ends up along -Y, so a positive angle turns against the right-hand rule.
  m.X = TVector4f{{{f(t * x * x + c), f(t * x * y - z * s), f(t * x * z + y * s), 0}}};
  m.Y = TVector4f{{{f(t * x * y + z * s), f(t * y * y + c), f(t * y * z - x * s), 0}}};
  m.Z = TVector4f{{{f(t * x * z - y * s), f(t * y * z + x * s), f(t * z * z + c), 0}}};
  m.W = TVector4f{{{0, 0, 0, 1}}};
  return m;
}

TMatrix4f AxisRotationMatrix(const TVector4f& axis, float angle) {
  TMatrix4f m;
  MakeAxisRotationMatrix(axis, angle, m);
  return m;
}

// With row vectors the left factor acts first, so a is applied before b.
TMatrix4f Multiplied(const TMatrix4f& a, const TMatrix4f& b) {
  TMatrix4f out;
  MultiplyMatricesAliasSafe(a, b, out);
  return out;
}

// An angle in degrees brought into -180 .. 180.
float WrappedDegrees(long double a) {
  // Whole turns go first, which leaves a value between -360 and 360, and one more step then
  // suffices: 725 becomes 5, 270 becomes -90 and -270 becomes 90. Both 180 and -180 stay as they
  // are.
  a -= 360.0L * std::trunc(a / 360.0L);
  if (a > 180) a -= 360;
  else if (a < -180) a += 360;
  return static_cast<float>(a);
}

// -degrees(atan2(a, sqrt(b^2 + c^2))), mirrored into the half where x < 0.
float AngleOfAxis(float a, float b, float c, float x, float y) {
  // The arctangent alone covers -90 to 90, and the sign of x extends it to the back half. With a
  // and y both 0.5 and the root 0.866, r is -30; when x is negative it becomes -180 + 30 = -150.
  float r = -static_cast<float>(std::atan2(a, std::sqrt(b * b + c * c)) * 180.0 / std::numbers::pi);
  if (x < 0) r = y < 0 ? 180 - r : -180 - r;
  return r;
}

float Radians(float degrees) { return degrees * cPIdiv180; }

}  // namespace scene_object_placement

namespace sop = scene_object_placement;

// ---- Coordinates ----------------------------------------------------------------------

void TGLBaseSceneObject::SetPosition(TGLCoordinates3* Value) { FPosition->SetPoint(Value->X(), Value->Y(), Value->Z()); }

void TGLBaseSceneObject::SetDirection(TGLCoordinates3* Value) {
  // A zero vector has no direction to take, so the present one is kept.
  if (Value->X() == 0 && Value->Y() == 0 && Value->Z() == 0) return;
  FDirection->SetVector(Value->X(), Value->Y(), Value->Z());
}

void TGLBaseSceneObject::SetUp(TGLCoordinates3* Value) {
  // As for the direction, a zero vector leaves the present up vector alone.
  if (Value->X() == 0 && Value->Y() == 0 && Value->Z() == 0) return;
  FUp->SetVector(Value->X(), Value->Y(), Value->Z());
}

void TGLBaseSceneObject::SetScale(TGLCoordinates3* Value) {
  FScaling->Assign(Value);
  TransformationChanged();
}

void TGLBaseSceneObject::SetRotation(TGLCoordinates3* Value) {
  // This stores the angles only. UpdateLocalMatrix builds from the up and direction vectors, so it
  // is SetAngle, not this setter, that turns the object.
  FRotation->Assign(Value);
  TransformationChanged();
}

void TGLBaseSceneObject::CoordinateChanged(TGLCustomCoordinates* Sender) {
  if (FIsCalculating) return;
  // The guard drops the flag on every exit, an exception included; left up, it would make this
  // method ignore all later changes.
  struct TGuard {
    bool& flag;
    explicit TGuard(bool& f) : flag(f) { flag = true; }
    ~TGuard() { flag = false; }
  } guard(FIsCalculating);
  // right := Direction x Up, falling back to a fixed axis crossed with Up when
  // the two are (nearly) parallel.
  auto rightOf = [](const TVector4f& dir, const TVector4f& up) {
    TVector4f right = sv::Cross(dir, up);
    // The fixed axis may itself be parallel to Up, hence the second fallback. With both vectors
    // along Z, the first two products are zero and X x Z gives -Y.
    if (sv::Length3(right) < 1e-5f) right = sv::Cross(ZHmgVector, up);
    if (sv::Length3(right) < 1e-5f) right = sv::Cross(XHmgVector, up);
    return right;
  };
  if (Sender == FDirection.get()) {
    TVector4f dir = FDirection->AsVector();
    // A zero direction cannot be normalised, so it falls back to Z, as a zero up vector below
    // falls back to Y.
    if (sv::Length3(dir) == 0) dir = ZHmgVector;
    dir = sv::Normalized(dir);
    FDirection->SetDirectVector(dir);
    const TVector4f right = rightOf(dir, FUp->AsVector());
    // The vector that was set wins and the other gives way: this product is the old up vector
    // without its part along dir. With dir along Z, an up vector of (0, 1, 1) becomes (0, 1, 0).
    FUp->SetDirectVector(sv::Normalized(sv::Cross(right, dir)));
  } else if (Sender == FUp.get()) {
    TVector4f up = FUp->AsVector();
    if (sv::Length3(up) == 0) up = YHmgVector;
    up = sv::Normalized(up);
    FUp->SetDirectVector(up);
    const TVector4f right = rightOf(FDirection->AsVector(), up);
    // Here the up vector is kept and the direction loses its part along it.
    FDirection->SetDirectVector(sv::Normalized(sv::Cross(up, right)));
  }
  TransformationChanged();
}

// ---- Matrices -------------------------------------------------------------------------

TGLBaseSceneObject* TGLBaseSceneObject::PlacingParent() const {
  // The stage's root object places nothing, so its direct children count as having no parent and
  // their absolute matrix equals the local one.
  if (FParent == nullptr || dynamic_cast<TGLStageRootObject*>(FParent) != nullptr) return nullptr;
  return FParent;
}

void TGLBaseSceneObject::UpdateLocalMatrix() {
  // Without the flag the matrix is left alone, which is also what keeps one set by
  // ForceLocalMatrix in place.
  if (!FChanges.Contains(ocTransformation)) return;
  const TVector4f& scale = FScaling->AsVector();
  // Up x Direction gives row X: for Y and Z it is X, so an unturned object of scale 1 gets an
  // identity rotation. The product has unit length only while the two are unit vectors at right
  // angles.
  const TVector4f left = sv::Cross(FUp->AsVector(), FDirection->AsVector());
  FLocalMatrix->X = sv::Scaled(left, scale.X);
  FLocalMatrix->Y = sv::Scaled(FUp->AsVector(), scale.Y);
  FLocalMatrix->Z = sv::Scaled(FDirection->AsVector(), scale.Z);
  FLocalMatrix->W = FPosition->AsVector();
  // Both absolute matrices contain the local one, so rebuilding it makes them stale.
  FChanges.Exclude(ocTransformation).Include(ocAbsoluteMatrix).Include(ocInvAbsoluteMatrix);
}

TMatrix4f TGLBaseSceneObject::Matrix() { return *MatrixAsAddress(); }

// The pointer leads to the object's own matrix, brought up to date first. Writing through it would
// bypass the coordinates and be lost at the next rebuild.
TMatrix4f* TGLBaseSceneObject::MatrixAsAddress() {
  UpdateLocalMatrix();
  return FLocalMatrix.get();
}

void TGLBaseSceneObject::SetMatrix(const TMatrix4f& aValue) {
  *FLocalMatrix = aValue;
  FDirection->SetDirectVector(sv::Normalized(aValue.Z));
  FUp->SetDirectVector(sv::Normalized(aValue.Y));
  // The scale is read from the row lengths and so is not negative. Of row X only the length is
  // kept; its direction is later rebuilt as Up x Direction, so aValue comes back unchanged only if
  // its rows are perpendicular and right-handed.
  FScaling->SetVector(sv::Length3(aValue.X), sv::Length3(aValue.Y), sv::Length3(aValue.Z));
  FPosition->SetDirectVector(aValue.W);
  TransformationChanged();
}

void TGLBaseSceneObject::ForceLocalMatrix(const TMatrix4f& aMatrix) {
  *FLocalMatrix = aMatrix;
  // Dropping the flag keeps UpdateLocalMatrix from overwriting the matrix with one built from the
  // coordinates, which do not change here. The matrix lasts until the next transformation change.
  FChanges.Exclude(ocTransformation);
  // The children's absolute matrices hang on this one.
  MarkMatricesStale();
}

TMatrix4f* TGLBaseSceneObject::AbsoluteMatrixAsAddress() {
  // Both absolute matrices share one block, allocated on first use, so an object never asked for
  // them does not pay for them. The fresh block holds nothing valid yet, hence both flags.
  if (!FAbsoluteBlock) {
    FAbsoluteBlock = std::make_unique<TMatrix4f[]>(2);
    FAbsoluteMatrix = &FAbsoluteBlock[0];
    FInvAbsoluteMatrix = &FAbsoluteBlock[1];
    FChanges.Include(ocAbsoluteMatrix).Include(ocInvAbsoluteMatrix);
  }
  if (FChanges.Contains(ocAbsoluteMatrix)) {
    // This has to run before the flag is cleared below, because a rebuild of the local matrix
    // raises ocAbsoluteMatrix again.
    UpdateLocalMatrix();
    // The parent's matrix is fetched through the same method, so stale ancestors are brought up to
    // date first, up to the topmost placing one.
    if (TGLBaseSceneObject* parent = PlacingParent())
      MultiplyMatrices(*FLocalMatrix, *parent->AbsoluteMatrixAsAddress(), *FAbsoluteMatrix);
    else
      *FAbsoluteMatrix = *FLocalMatrix;
    FChanges.Exclude(ocAbsoluteMatrix).Include(ocInvAbsoluteMatrix);
  }
  return FAbsoluteMatrix;
}

TMatrix4f* TGLBaseSceneObject::InvAbsoluteMatrixAsAddress() {
  // Called for its allocation of the block, without which FInvAbsoluteMatrix points nowhere.
  if (!FAbsoluteBlock) AbsoluteMatrixAsAddress();
  if (FChanges.Contains(ocInvAbsoluteMatrix)) {
    const TVector4f& scale = FScaling->AsVector();
    // At a scale of 1 the local matrix is only a turn and a move, which inverts without a general
    // inversion. The parent may still be scaled, since its own inverse takes care of that.
    if (scale.X == 1 && scale.Y == 1 && scale.Z == 1 && scale.W == 0) {
      UpdateLocalMatrix();
      InvertRigidMatrix(*FLocalMatrix, *FInvAbsoluteMatrix);
      // (local x parent)^-1 = parent^-1 x local^-1; the root places nothing.
      if (TGLBaseSceneObject* parent = PlacingParent())
        *FInvAbsoluteMatrix = sop::Multiplied(*parent->InvAbsoluteMatrixAsAddress(), *FInvAbsoluteMatrix);
    } else {
      // With a scale the absolute matrix, parents included, is inverted as a whole, so no product
      // with the parent's inverse follows.
      InvertMatrixTo(*AbsoluteMatrixAsAddress(), *FInvAbsoluteMatrix);
    }
    FChanges.Exclude(ocInvAbsoluteMatrix);
  }
  return FInvAbsoluteMatrix;
}

void TGLBaseSceneObject::SetAbsoluteMatrix(const TMatrix4f& Value) {
  // Besides sparing needless work, this call makes sure FAbsoluteMatrix is allocated before the
  // assignment below writes to it.
  if (MatricesEqual(Value, *AbsoluteMatrixAsAddress())) return;
  *FAbsoluteMatrix = Value;
  // From absolute = local x parent follows local = absolute x parent^-1, and SetMatrix splits that
  // into coordinates.
  if (TGLBaseSceneObject* parent = PlacingParent())
    SetMatrix(sop::Multiplied(Value, *parent->InvAbsoluteMatrixAsAddress()));
  else
    SetMatrix(Value);
}

// ---- Absolute vectors -------------------------------------------------------------------

void TGLBaseSceneObject::SetAbsolutePosition(const TVector4f& v) {
  TGLBaseSceneObject* parent = PlacingParent();
  // Coordinates are kept in the parent's space, so an absolute position goes through the parent's
  // inverse first.
  FPosition->SetAsVector(parent != nullptr ? parent->AbsoluteToLocal(v) : v);
}
TVector3f TGLBaseSceneObject::AbsoluteAffinePosition() { return sv::Affine(AbsolutePosition()); }
void TGLBaseSceneObject::SetAbsoluteAffinePosition(const TVector3f& Value) { SetAbsolutePosition(sv::Hmg(Value, 1)); }

// Row Z carries the scale of the object and its parents, which normalising removes.
TVector4f TGLBaseSceneObject::AbsoluteDirection() { return sv::Normalized(AbsoluteMatrixAsAddress()->Z); }
void TGLBaseSceneObject::SetAbsoluteDirection(const TVector4f& v) {
  TGLBaseSceneObject* parent = PlacingParent();
  FDirection->SetAsVector(parent != nullptr ? parent->AbsoluteToLocal(v) : v);
}
TVector3f TGLBaseSceneObject::AbsoluteAffineDirection() { return sv::Affine(AbsoluteDirection()); }
// W is 0 because a direction must not pick up the parent's translation; the position setter passes
// 1 so that it does.
void TGLBaseSceneObject::SetAbsoluteAffineDirection(const TVector3f& Value) { SetAbsoluteDirection(sv::Hmg(Value, 0)); }

TVector4f TGLBaseSceneObject::AbsoluteUp() { return sv::Normalized(AbsoluteMatrixAsAddress()->Y); }
void TGLBaseSceneObject::SetAbsoluteUp(const TVector4f& v) {
  TGLBaseSceneObject* parent = PlacingParent();
  FUp->SetAsVector(parent != nullptr ? parent->AbsoluteToLocal(v) : v);
}
TVector3f TGLBaseSceneObject::AbsoluteAffineUp() { return sv::Affine(AbsoluteUp()); }
void TGLBaseSceneObject::SetAbsoluteAffineUp(const TVector3f& Value) { SetAbsoluteUp(sv::Hmg(Value, 0)); }

TVector4f TGLBaseSceneObject::AbsoluteScale() {
  const TMatrix4f& m = *AbsoluteMatrixAsAddress();
  return TVector4f{{{m.X.X, m.Y.Y, m.Z.Z, 0}}};
}
void TGLBaseSceneObject::SetAbsoluteScale(const TVector4f& Value) {
  TGLBaseSceneObject* parent = PlacingParent();
  FScaling->SetAsVector(parent != nullptr ? parent->AbsoluteToLocal(Value) : Value);
}
TVector3f TGLBaseSceneObject::AbsoluteAffineScale() { return sv::Affine(AbsoluteScale()); }
void TGLBaseSceneObject::SetAbsoluteAffineScale(const TVector3f& Value) { SetAbsoluteScale(sv::Hmg(Value, 0)); }

TVector4f TGLBaseSceneObject::AbsoluteRight() { return sv::Normalized(AbsoluteMatrixAsAddress()->X); }
TVector4f TGLBaseSceneObject::AbsoluteLeft() {
  TVector4f left = AbsoluteRight();
  NegateHmgVector(left);
  left.W = 0;
  return left;
}
// Unlike AbsoluteRight, these three keep the scale in their length.
TVector4f TGLBaseSceneObject::AbsoluteXVector() { return sv::WithW(AbsoluteMatrixAsAddress()->X, 0); }
TVector4f TGLBaseSceneObject::AbsoluteYVector() { return sv::WithW(AbsoluteMatrixAsAddress()->Y, 0); }
TVector4f TGLBaseSceneObject::AbsoluteZVector() { return sv::WithW(AbsoluteMatrixAsAddress()->Z, 0); }

TVector4f TGLBaseSceneObject::AbsoluteToLocal(const TVector4f& v) {
  return sv::Transformed(v, *InvAbsoluteMatrixAsAddress());
}
// The three-component form is taken as a point: W becomes 1 and the translation counts. A pure
// direction needs the four-component form with W 0.
TVector3f TGLBaseSceneObject::AbsoluteToLocal(const TVector3f& v) {
  return sv::Affine(sv::Transformed(sv::Hmg(v, 1), *InvAbsoluteMatrixAsAddress()));
}
TVector4f TGLBaseSceneObject::LocalToAbsolute(const TVector4f& v) {
  return sv::Transformed(v, *AbsoluteMatrixAsAddress());
}
TVector3f TGLBaseSceneObject::LocalToAbsolute(const TVector3f& v) {
  return sv::Affine(sv::Transformed(sv::Hmg(v, 1), *AbsoluteMatrixAsAddress()));
}

// For a direction along Z and an up vector along Y this is -X, the opposite of row X in the local
// matrix, which is built from the product in LeftVector.
TVector4f TGLBaseSceneObject::Right() const { return sv::Cross(FDirection->AsVector(), FUp->AsVector()); }
TVector4f TGLBaseSceneObject::LeftVector() const { return sv::Cross(FUp->AsVector(), FDirection->AsVector()); }
TVector3f TGLBaseSceneObject::AffineRight() const { return sv::Affine(Right()); }
TVector3f TGLBaseSceneObject::AffineLeftVector() const { return sv::Affine(LeftVector()); }

float TGLBaseSceneObject::DistanceTo(TGLBaseSceneObject* anObject) {
  // No object counts as distance 0, the same answer as for an object in the same place.
  if (anObject == nullptr) return 0;
  return DistanceTo(anObject->AbsolutePosition());
}
float TGLBaseSceneObject::DistanceTo(const TVector3f& pt) { return DistanceTo(sv::Hmg(pt, 1)); }
float TGLBaseSceneObject::DistanceTo(const TVector4f& pt) { return sv::Length3(sv::Sub(AbsolutePosition(), pt)); }
float TGLBaseSceneObject::SqrDistanceTo(TGLBaseSceneObject* anObject) {
  if (anObject == nullptr) return 0;
  return SqrDistanceTo(anObject->AbsolutePosition());
}
float TGLBaseSceneObject::SqrDistanceTo(const TVector3f& pt) { return SqrDistanceTo(sv::Hmg(pt, 1)); }
float TGLBaseSceneObject::SqrDistanceTo(const TVector4f& pt) {
  const TVector4f d = sv::Sub(AbsolutePosition(), pt);
  return sv::Dot3(d, d);
}
// Here the barycentre is the object's position, so the barycentre offset in BoundingBoxAbsolute
// comes to zero.
TVector4f TGLBaseSceneObject::BarycenterAbsolutePosition() { return AbsolutePosition(); }
float TGLBaseSceneObject::BarycenterSqrDistanceTo(const TVector4f& pt) {
  const TVector4f d = sv::Sub(BarycenterAbsolutePosition(), pt);
  return sv::Dot3(d, d);
}

// ---- Movement ---------------------------------------------------------------------------

void TGLBaseSceneObject::Move(float ADistance) {
  // The direction has unit length and lies in the parent's space, so ADistance is in the parent's
  // units and this object's scale does not affect it.
  FPosition->AddScaledVector(ADistance, FDirection->AsVector());
  TransformationChanged();
}

void TGLBaseSceneObject::Lift(float ADistance) {
  FPosition->AddScaledVector(ADistance, FUp->AsVector());
  TransformationChanged();
}

void TGLBaseSceneObject::Slide(float ADistance) {
  // A positive distance goes along Right(), which is -X for an unturned object.
  FPosition->AddScaledVector(ADistance, Right());
  TransformationChanged();
}

void TGLBaseSceneObject::Translate(float tx, float ty, float tz) {
  // The shift runs along the parent's axes, however the object is turned.
  FPosition->Translate(TVector3f{{{tx, ty, tz}}});
  TransformationChanged();
}

void TGLBaseSceneObject::Pitch(float angle) {
  // While the flag is up, CoordinateChanged returns at once. Otherwise it could straighten one
  // axis against the other when only one of them has been turned.
  FIsCalculating = true;
  try {
    // Taken before either vector moves, so that both turn about the same axis.
    const TVector4f right = Right();
    const float a = -sop::Radians(angle);
    FUp->Rotate(right, a);
    FUp->Normalize();
    FDirection->Rotate(right, a);
    FDirection->Normalize();
    const TVector4f& d = FDirection->AsVector();
    // The stored angle is read back from the new direction instead of being added up.
    FRotation->SetX(sop::AngleOfAxis(d.Y, d.X, d.Z, d.X, d.Y));
  } catch (...) {
    // The flag must not outlive a failure, or later coordinate changes would be ignored.
    FIsCalculating = false;
    throw;
  }
  FIsCalculating = false;
  TransformationChanged();
}

void TGLBaseSceneObject::Turn(float angle) {
  FIsCalculating = true;
  try {
    // This has to be a copy: FUp is itself rotated and normalised before the direction is turned
    // about the same axis.
    const TVector4f up = FUp->AsVector();
    const float a = sop::Radians(angle);
    FUp->Rotate(up, a);
    FUp->Normalize();
    FDirection->Rotate(up, a);
    FDirection->Normalize();
    const TVector4f& d = FDirection->AsVector();
    FRotation->SetY(sop::AngleOfAxis(d.X, d.Y, d.Z, d.X, d.Y));
  } catch (...) {
    FIsCalculating = false;
    throw;
  }
  FIsCalculating = false;
  TransformationChanged();
}

void TGLBaseSceneObject::Roll(float angle) {
  FIsCalculating = true;
  try {
    // A copy again, since FDirection changes below while the axis is still in use.
    const TVector4f dir = FDirection->AsVector();
    const float a = sop::Radians(angle);
    FUp->Rotate(dir, a);
    FUp->Normalize();
    FDirection->Rotate(dir, a);
    FDirection->Normalize();
    // Roll leaves the direction as it was, so the angle is read from the right vector, taken after
    // the turn.
    const TVector4f r = Right();
    FRotation->SetZ(sop::AngleOfAxis(r.Y, r.X, r.Z, r.X, r.Y));
  } catch (...) {
    FIsCalculating = false;
    throw;
  }
  FIsCalculating = false;
  TransformationChanged();
}

void TGLBaseSceneObject::SetAngle(int component, float AValue) {
  TVector4f rotation = FRotation->AsVector();
  const float old = rotation.V[component];
  if (AValue == old) return;
  // While loading, the angle is only recorded and the axes stay untouched.
  if (!IsLoading()) {
    // The axis is the object's present one, so the result depends on the order in which the angles
    // are set.
    const TVector4f axis = component == 0 ? Right() : component == 1 ? FUp->AsVector() : FDirection->AsVector();
    // Old minus new, because the matrix turns against the right-hand rule: going from 10 to 40
    // gives -30 degrees, which turns the axes by +30. Only the difference is applied, on top of
    // the present axes.
    const long double angle = (static_cast<long double>(old) - AValue) * std::numbers::pi_v<long double> / 180.0L;
    const TMatrix4f m = sop::ExtendedAxisRotationMatrix(axis, angle);
    FUp->SetDirectVector(sv::Normalized(sv::Transformed(FUp->AsVector(), m)));
    FDirection->SetDirectVector(sv::Normalized(sv::Transformed(FDirection->AsVector(), m)));
    TransformationChanged();
  }
  // The turn used the value as given, and only the record is wrapped. Setting 270 stores -90;
  // setting 270 again then differs by a full turn and leaves the axes where they are.
  rotation.V[component] = sop::WrappedDegrees(AValue);
  FRotation->SetDirectVector(rotation);
}

void TGLBaseSceneObject::SetPitchAngle(float AValue) { SetAngle(0, AValue); }
void TGLBaseSceneObject::SetTurnAngle(float AValue) { SetAngle(1, AValue); }
void TGLBaseSceneObject::SetRollAngle(float AValue) { SetAngle(2, AValue); }

void TGLBaseSceneObject::ResetRotations() {
  const TVector4f& scale = FScaling->AsVector();
  // Scale and position survive the reset; only the turn is dropped, which leaves a diagonal matrix
  // with the position in row W.
  TMatrix4f m = IdentityHmgMatrix;
  m.X.X = scale.X;
  m.Y.Y = scale.Y;
  m.Z.Z = scale.Z;
  m.W = FPosition->AsVector();
  *FLocalMatrix = m;
  // The first three components, which hold the angles, are zero in this vector.
  FRotation->SetDirectVector(WHmgVector);
  FDirection->SetDirectVector(ZHmgVector);
  FUp->SetDirectVector(YHmgVector);
  TransformationChanged();
  // The local matrix above already matches the coordinates.
  FChanges.Exclude(ocTransformation);
}

void TGLBaseSceneObject::ResetAndPitchTurnRoll(float degX, float degY, float degZ) {
  ResetRotations();
  const float degrees[3] = {degX, degY, degZ};
  for (int step = 0; step < 3; ++step) {
    // Each axis is taken as the earlier steps left it: the turn goes about the already pitched up
    // vector, the roll about the direction after both. Another order gives another orientation.
    const TVector4f axis = step == 0 ? Right() : step == 1 ? FUp->AsVector() : FDirection->AsVector();
    const TMatrix4f m = sop::AxisRotationMatrix(axis, degrees[step] * cPIdiv180);
    FUp->SetDirectVector(sv::Normalized(sv::Transformed(FUp->AsVector(), m)));
    FDirection->SetDirectVector(sv::Normalized(sv::Transformed(FDirection->AsVector(), m)));
    TVector4f rotation = FRotation->AsVector();
    rotation.V[step] = sop::WrappedDegrees(degrees[step]);
    FRotation->SetDirectVector(rotation);
  }
  TransformationChanged();
  NotifyChange(this);
}

void TGLBaseSceneObject::RotateAbsolute(float rx, float ry, float rz) {
  // The turns gather in this copy while the object's own matrices stay as they are, so all three
  // axes are converted with the placement the call began with.
  TMatrix4f m = Matrix();
  const float angles[3] = {rx, ry, rz};
  const TVector3f axes[3] = {XVector, YVector, ZVector};
  for (int i = 0; i < 3; ++i) {
    if (angles[i] == 0) continue;
    const TVector3f axis = AbsoluteToLocal(axes[i]);
    // As the left factor the turn acts before the local matrix, which leaves row W, the position,
    // unchanged.
    m = sop::Multiplied(sop::AxisRotationMatrix(sv::Hmg(axis, 0), -sop::Radians(angles[i])), m);
  }
  SetMatrix(m);
}

void TGLBaseSceneObject::RotateAbsolute(const TVector3f& axis, float angle) {
  if (angle == 0) return;
  const TVector3f localAxis = AbsoluteToLocal(axis);
  SetMatrix(sop::Multiplied(sop::AxisRotationMatrix(sv::Hmg(localAxis, 0), sop::Radians(angle)), Matrix()));
}

void TGLBaseSceneObject::PointTo(TGLBaseSceneObject* ATargetObject, const TVector4f& AUpVector) {
  // The target must not be null, whereas the two orbit methods below accept null and do nothing.
  PointTo(ATargetObject->AbsolutePosition(), AUpVector);
}

void TGLBaseSceneObject::PointTo(const TVector4f& AAbsolutePosition, const TVector4f& AUpVector) {
  const TVector4f dir = sv::Normalized(sv::Sub(AAbsolutePosition, AbsolutePosition()));
  // AUpVector need not be perpendicular to dir but must not be parallel to it, and the target must
  // not coincide with the object; otherwise there is no right vector.
  const TVector4f right = sv::Normalized(sv::Cross(dir, AUpVector));
  const TVector4f newUp = sv::Cross(right, dir);
  if (TGLBaseSceneObject* parent = PlacingParent()) {
    // The axes are stored in the parent's space. As the difference of two positions dir has W 0,
    // so the parent's translation stays out.
    FDirection->SetAsVector(parent->AbsoluteToLocal(dir));
    FUp->SetAsVector(parent->AbsoluteToLocal(newUp));
  } else {
    FDirection->SetAsVector(dir);
    FUp->SetAsVector(newUp);
  }
  TransformationChanged();
}

void TGLBaseSceneObject::MoveObjectAround(TGLBaseSceneObject* anObject, float pitchDelta, float turnDelta) {
  if (anObject == nullptr) return;
  const TVector4f position = AbsolutePosition();
  const TVector4f t2c = sv::Sub(position, anObject->AbsolutePosition());
  const float dist = sv::Length3(t2c);
  const TVector4f n = sv::Normalized(t2c);
  const TVector4f up = AbsoluteUp();
  TVector4f axis = sv::Cross(up, n);
  // Straight above or below the target the cross product vanishes and any level axis would do, so
  // X is used.
  if (sv::Length3(axis) < 0.001f)
    axis = XHmgVector;
  else
    axis = sv::Normalized(axis);
  // The gap of 0.025 radians, about 1.4 degrees, keeps the object off the poles, where the axis
  // above is undefined. From 90 degrees a pitchDelta of 100 asks for 190 and is held at about
  // 178.6.
  constexpr float kPoleGap = 0.025f;
  const float pi = std::numbers::pi_v<float>;
  float angle = std::acos(sv::Dot3(up, n)) + sop::Radians(pitchDelta);
  angle = std::clamp(angle, kPoleGap, pi - kPoleGap);
  // The new offset is built from the up vector, tilted by the clamped angle, then turned about up
  // and stretched to the old distance, so the orbit keeps its radius.
  TVector4f v = sv::Rotated(up, axis, -angle);
  v = sv::Rotated(v, up, -sop::Radians(turnDelta));
  v = sv::Scaled(v, dist);
  // Since position - t2c is the target, this equals target + v. Only the position changes; the
  // object is not turned to face the target.
  TVector4f newPosition = sv::Add(position, sv::Sub(v, t2c));
  if (TGLBaseSceneObject* parent = PlacingParent()) newPosition = parent->AbsoluteToLocal(newPosition);
  FPosition->SetAsVector(newPosition);
}

void TGLBaseSceneObject::MoveObjectAllAround(TGLBaseSceneObject* anObject, float pitchDelta, float turnDelta) {
  if (anObject == nullptr) return;
  const TVector4f target = anObject->AbsolutePosition();
  const TVector4f position = AbsolutePosition();
  const TVector4f dir = sv::Normalized(sv::Sub(target, position));
  TVector4f up = sv::Normalized(AbsoluteUp());
  TVector4f right;
  // The cosine of 0.99 stands for about 8 degrees. Nearer than that to the line of sight, the up
  // vector gives a poor right vector, and a fixed axis replaces it.
  if (std::fabs(sv::Dot3(dir, up)) <= 0.99f) {
    right = sv::Cross(dir, up);
    up = sv::Cross(right, dir);
  } else {
    TVector4f ref = XHmgVector;
    // X would fail in the same way when the object looks along it, so Y takes over.
    if (std::fabs(sv::Dot3(ref, dir)) > 0.99f) ref = YHmgVector;
    up = sv::Cross(ref, dir);
    right = sv::Cross(dir, up);
  }
  // The rotations want unit axes.
  right = sv::Normalized(right);
  up = sv::Normalized(up);
  TVector4f offset = sv::Sub(position, target);
  // No angle is clamped here, so unlike MoveObjectAround this orbit can pass over the poles. The
  // up vector is pitched along with the offset further down.
  offset = sv::Rotated(offset, right, sop::Radians(-pitchDelta));
  offset = sv::Rotated(offset, up, sop::Radians(-turnDelta));
  SetAbsolutePosition(sv::WithW(sv::Add(target, offset), 1));
  SetAbsoluteUp(sv::Rotated(up, right, sop::Radians(-pitchDelta)));
  // This has to follow the move, because it reads the new absolute position to aim the object back
  // at the target.
  SetAbsoluteDirection(sv::WithW(sv::Sub(target, AbsolutePosition()), 0));
}
