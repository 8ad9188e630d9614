/*
 * Turns a camera's lens settings and placement into the projection and view matrices of the
 * current rendering context, and moves or turns the camera and its target by eye-relative amounts.
 * The lens setters store a value, mark the kept field-of-view angles stale and signal a change;
 * ApplyPerspective and Apply do the matrix work later, multiplying into the matrices already
 * there. ApplyPerspective also leaves FNearPlane behind, from which Reset and ZoomAll place the
 * camera. Eye-space moves are worked out in world space, along the line to the target when there
 * is one, then converted to the parent's space.
 */
#include "scene3d/camera.h"

#include "engine3d/gl_context.h"
#include "engine3d/transformation.h"
#include "engine3d/vector_geometry.h"
#include "platform/rtl/assertions.h"
#include "scene3d/scene_vectors.h"
#include "scene3d/stage_buffer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace camera_unit {

constexpr const char* kUnit = "scene";
// The far-plane term of the infinite projection, kept as a single.
constexpr float kInfiniteEpsilon = 0.0001f;
const TVector4f kYVector{{{0, 1, 0, 0}}};

float Degrees(double radians) { return static_cast<float>(radians * 180.0 / std::numbers::pi); }

// Argument order matters: callers pass the new matrix as a and the one already in force as b. The
// separate output lets a caller assign the result over one of its own arguments, as RotateObject
// does.
TMatrix4f Product(const TMatrix4f& a, const TMatrix4f& b) {
  TMatrix4f out;
  MultiplyMatrices(a, b, out);
  return out;
}

}  // namespace camera_unit

namespace sv = scene3d_vectors;

TGLCamera::TGLCamera(TComponent* AOwner) : TGLBaseSceneObject(AOwner) {
  FDirection->Initialize(TVector4f{{{0, 0, -1, 0}}});
}

TGLCamera::~TGLCamera() {
  // The link must not outlive the camera; the base destructor would drop it
  // too, but without a target pointer left behind meanwhile.
  if (FTargetObject != nullptr) FTargetObject->RemoveFreeNotification(this);
  FTargetObject = nullptr;
}

const TGLSceneObjectClass& TGLCamera::StaticClass() {
  // Built on the first call, which asks for the base class's info first, so the order in which
  // source files initialize their statics does not matter.
  static const TGLSceneObjectClass info("TGLCamera", &TGLBaseSceneObject::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLCamera>);
  return info;
}

// ---- Lens settings -------------------------------------------------------------------

void TGLCamera::SetFocalLength(float AValue) {
  // ApplyPerspective divides by the focal length for orthogonal views and scales the near plane by
  // it, so zero and negative values become 1.
  if (AValue <= 0) AValue = 1;
  if (AValue == FFocalLength) return;
  FFocalLength = AValue;
  // A negative FFOVY marks both kept angles as stale; the next csPerspectiveKeepFOV projection
  // measures FFOVX and FFOVY again from the new lens.
  FFOVY = -1;
  if (!IsLoading()) TransformationChanged();
}

void TGLCamera::SetDepthOfView(float AValue) {
  if (AValue == FDepthOfView) return;
  FDepthOfView = AValue;
  FFOVY = -1;
  if (!IsLoading()) TransformationChanged();
}

void TGLCamera::SetCameraStyle(TGLCameraStyle AValue) {
  if (AValue == FCameraStyle) return;
  FCameraStyle = AValue;
  FFOVY = -1;
  NotifyChange(this);
}

void TGLCamera::SetKeepFOVMode(TGLCameraKeepFOVMode AValue) {
  if (AValue == FKeepFOVMode) return;
  FKeepFOVMode = AValue;
  FFOVY = -1;
  // The mode is read only by the keep-FOV projection, so in the other styles the change is stored
  // without a notification.
  if (FCameraStyle == csPerspectiveKeepFOV) NotifyChange(this);
}

void TGLCamera::SetSceneScale(float AValue) {
  // The scale is a divisor in ApplyPerspective, so zero becomes 1. Negative values pass and swap
  // the signs of the projection's edges.
  if (AValue == 0) AValue = 1;
  if (AValue == FSceneScale) return;
  FSceneScale = AValue;
  FFOVY = -1;
  NotifyChange(this);
}

void TGLCamera::SetNearPlaneBias(float AValue) {
  if (AValue <= 0) AValue = 1;
  if (AValue == FNearPlaneBias) return;
  FNearPlaneBias = AValue;
  FFOVY = -1;
  NotifyChange(this);
}

// Keeps exactly one free notification in step with the pointer: the old target's is dropped before
// the new one's is requested. The camera does not own the target.
void TGLCamera::SetTargetObject(TGLBaseSceneObject* Value) {
  if (Value == FTargetObject) return;
  if (FTargetObject != nullptr) FTargetObject->RemoveFreeNotification(this);
  FTargetObject = Value;
  if (FTargetObject != nullptr) FTargetObject->FreeNotification(this);
  if (!IsLoading()) TransformationChanged();
}

void TGLCamera::Notification(TComponent* AComponent, TOperation Operation) {
  // The target is being freed: clearing it here keeps Apply and the navigation methods from
  // following a dangling pointer.
  if (Operation == opRemove && AComponent != nullptr && AComponent == FTargetObject) SetTargetObject(nullptr);
  TGLBaseSceneObject::Notification(AComponent, Operation);
}

// Full angle in degrees, for a dimension in the same unit as the focal length: dimension 100 at
// focal length 50 gives 2 x atan(50 / 50) = 90.
float TGLCamera::GetFieldOfView(float AViewportDimension) const {
  if (FFocalLength == 0) return 0;
  return camera_unit::Degrees(2 * std::atan2(AViewportDimension * 0.5, static_cast<double>(FFocalLength)));
}

// The inverse of GetFieldOfView: 90 degrees over dimension 100 gives 100 / (2 x tan 45) = 50. An
// angle between 180 and 360 makes the tangent negative, and SetFocalLength then falls back to 1.
void TGLCamera::SetFieldOfView(float AFieldOfView, float AViewportDimension) {
  SetFocalLength(
      static_cast<float>(AViewportDimension / (2 * std::tan(DegreesToRadians(AFieldOfView) / 2.0))));
}

// ---- Projection and view --------------------------------------------------------------

void TGLCamera::ApplyPerspective(const TRectangle& AViewport, int32_t AWidth, int32_t AHeight, int32_t ADPI) {
  if (AWidth < 1 || AHeight < 1) return;
  TGLTransformation& transformation = RequireCurrentContext()->PipelineTransformation();
  const auto applyProjection = [&](const TMatrix4f& P) {
    // The new projection is combined with the existing one, so the caller must set up the starting
    // matrix; two calls without a reset in between compound.
    transformation.SetProjectionMatrix(camera_unit::Product(P, transformation.ProjectionMatrix()));
  };
  const double w = AWidth, h = AHeight;
  // One unit is one pixel, with the origin at the lower left corner. The lens settings and the
  // viewport rectangle play no part.
  if (FCameraStyle == csOrtho2D) {
    TMatrix4f P;
    MakeOrthoMatrix(0, static_cast<float>(AWidth), 0, static_cast<float>(AHeight), -1, 1, P);
    applyProjection(P);
    FNearPlane = -1;
    FViewPortRadius = static_cast<float>(std::sqrt(w * w + h * h) / 2);
    return;
  }
  // The projection is left entirely to the callback; without one it stays as it was. FNearPlane
  // also keeps its earlier value, which Reset and ZoomAll would then use.
  if (FCameraStyle == csCustom) {
    FViewPortRadius = static_cast<float>(std::sqrt(w * w + h * h) / 2);
    if (OnCustomPerspective) OnCustomPerspective(AViewport, AWidth, AHeight, ADPI, FViewPortRadius);
    return;
  }

  const double maxDim = std::max(w, h);
  const bool perspective =
      FCameraStyle == csPerspective || FCameraStyle == csInfinitePerspective || FCameraStyle == csPerspectiveKeepFOV;
  double fx, fy;
  if (perspective) {
    fx = FNearPlaneBias / (w * FSceneScale);
    fy = FNearPlaneBias / (h * FSceneScale);
  } else {
    // An orthogonal view has no perspective to zoom with, so the focal length scales the extents
    // instead: 100 gives the same edges as a perspective style, 50 makes them twice as wide.
    fx = 100.0 * FNearPlaneBias / (w * FFocalLength * FSceneScale);
    fy = 100.0 * FNearPlaneBias / (h * FFocalLength * FSceneScale);
  }
  // The edges cover only the viewport's part of the whole AWidth x AHeight image, so an image can
  // be rendered in tiles. With 800 x 600, bias 1 and scale 1, a full viewport gives left -0.5,
  // right 0.5 and top 0.375; a tile with Left 400 and Width 400 gives left 0 and right 0.5.
  const float right = static_cast<float>(w * (2.0 * AViewport.Width + 2.0 * AViewport.Left - w) * fx / (2 * maxDim));
  const float left = static_cast<float>(-w * (w - 2.0 * AViewport.Left) * fx / (2 * maxDim));
  const float top = static_cast<float>(h * (2.0 * AViewport.Height + 2.0 * AViewport.Top - h) * fy / (2 * maxDim));
  const float bottom = static_cast<float>(-h * (h - 2.0 * AViewport.Top) * fy / (2 * maxDim));
  // The near plane carries the zoom, since the edges above ignore the focal length in perspective
  // styles. Focal length 50, 96 DPI, an 800 pixel larger side and bias 1 give 9600 / 20320, about
  // 0.47. The bias scales edges and near plane alike, so it shifts the clipping without changing
  // the picture's angle.
  FNearPlane = static_cast<float>(FFocalLength * 2.0 * ADPI / (25.4 * maxDim) * FNearPlaneBias);
  const float n = FNearPlane;
  const float f = FNearPlane + FDepthOfView;

  TMatrix4f P = IdentityHmgMatrix;
  switch (FCameraStyle) {
    case csPerspective:
      MakeFrustumMatrix(left, right, bottom, top, n, f, P);
      break;
    case csOrthogonal:
      MakeOrthoMatrix(left, right, bottom, top, n, f, P);
      break;
    case csInfinitePerspective:
      // A frustum whose far plane has gone to infinity: f is not used, so FDepthOfView has no
      // effect in this style.
      P.V[0].V[0] = 2 * n / (right - left);
      P.V[1].V[1] = 2 * n / (top - bottom);
      P.V[2].V[0] = (right + left) / (right - left);
      P.V[2].V[1] = (top + bottom) / (top - bottom);
      P.V[2].V[2] = camera_unit::kInfiniteEpsilon - 1;
      P.V[2].V[3] = -1;
      P.V[3].V[2] = (camera_unit::kInfiniteEpsilon - 2) * n;
      P.V[3].V[3] = 0;
      break;
    case csPerspectiveKeepFOV: {
      // Angles are measured once and then kept while the window is resized; only a lens setter
      // makes them stale. Both are stored together, so switching the kept axis finds its angle
      // ready.
      if (FFOVY < 0) {
        FFOVY = 2 * std::atan2(static_cast<double>(top - bottom), 2.0 * n);
        FFOVX = 2 * std::atan2(static_cast<double>(right - left), 2.0 * n);
      }
      double halfW = 0, halfH = 0;
      if (FKeepFOVMode == ckmHorizontalFOV) {
        halfW = std::tan(FFOVX / 2) * n;
        // The other axis follows the window's shape. A half width of 0.25 in a 1600 x 600 window
        // gives a half height of 600 x 0.25 / 1600, about 0.094.
        halfH = h * halfW / w;
      } else if (FKeepFOVMode == ckmVerticalFOV) {
        halfH = std::tan(FFOVY / 2) * n;
        halfW = w * halfH / h;
      } else {
        RaiseAssertion("Unknown keep camera angle mode", camera_unit::kUnit, __LINE__);
      }
      MakeFrustumMatrix(static_cast<float>(-halfW), static_cast<float>(halfW), static_cast<float>(-halfH),
                        static_cast<float>(halfH), n, f, P);
      break;
    }
    default:
      RaiseAssertion("Assertion failure", camera_unit::kUnit, __LINE__);
  }
  applyProjection(P);
  FViewPortRadius = std::sqrt(right * right + top * top) / FNearPlane;
}

void TGLCamera::Apply() {
  // A DeferredApply callback replaces the whole view set-up, including the update of
  // FLastDirection and the clearing of the change flags.
  if (DeferredApply) {
    DeferredApply(this);
    return;
  }
  TGLTransformation& transformation = RequireCurrentContext()->PipelineTransformation();
  const TVector4f eye = AbsolutePosition();
  TVector4f direction, up;
  if (FTargetObject != nullptr) {
    direction = sv::Normalized(sv::Sub(FTargetObject->AbsolutePosition(), eye));
    // Standing on the target gives no direction: a look-at from a zero vector
    // would blank the view, so the last one stays.
    if (sv::Length3(direction) == 0) direction = sv::Length3(FLastDirection) != 0 ? FLastDirection : AbsoluteDirection();
    // With a target, the up vector is used as stored, without the parent's transformation; in the
    // other branch both vectors go through the parent's matrix.
    up = FUp->AsVector();
  } else {
    const TMatrix4f M = Parent() != nullptr ? Parent()->AbsoluteMatrix() : IdentityHmgMatrix;
    // The w of 0 keeps the parent's translation out, since these are directions and not points.
    direction = sv::Transformed(sv::WithW(FDirection->AsVector(), 0), M);
    up = sv::Transformed(sv::WithW(FUp->AsVector(), 0), M);
  }
  FLastDirection = direction;
  TMatrix4f V;
  // The look-at point is the eye plus the direction: w 1 makes the eye a point and w 0 leaves the
  // sum one.
  MakeLookAtMatrix(eye, sv::Add(sv::WithW(eye, 1), sv::WithW(direction, 0)), up, V);
  transformation.SetViewMatrix(camera_unit::Product(V, transformation.ViewMatrix()));
  ClearStructureChanged();
}

// ---- Directions -------------------------------------------------------------------------

TVector4f TGLCamera::AbsoluteVectorToTarget() {
  if (FTargetObject == nullptr) return AbsoluteDirection();
  return sv::Normalized(sv::Sub(FTargetObject->AbsolutePosition(), AbsolutePosition()));
}

TVector4f TGLCamera::AbsoluteRightVectorToTarget() {
  if (FTargetObject == nullptr) return AbsoluteRight();
  // When the target lies straight along AbsoluteUp the cross product vanishes, and neither this
  // vector nor AbsoluteUpVectorToTarget has a usable direction.
  return sv::Normalized(sv::Cross(sv::Sub(FTargetObject->AbsolutePosition(), AbsolutePosition()), AbsoluteUp()));
}

TVector4f TGLCamera::AbsoluteUpVectorToTarget() {
  if (FTargetObject == nullptr) return AbsoluteUp();
  return sv::Cross(AbsoluteRightVectorToTarget(), AbsoluteVectorToTarget());
}

TVector4f TGLCamera::AbsoluteEyeSpaceVector(float forwardDistance, float rightDistance, float upDistance) {
  TVector4f result{};
  if (forwardDistance != 0) result = sv::Add(result, sv::Scaled(AbsoluteVectorToTarget(), forwardDistance));
  if (rightDistance != 0) result = sv::Add(result, sv::Scaled(AbsoluteRightVectorToTarget(), rightDistance));
  if (upDistance != 0) result = sv::Add(result, sv::Scaled(AbsoluteUpVectorToTarget(), upDistance));
  return result;
}

float TGLCamera::DistanceToTarget() {
  // Without a target the result is 1 rather than 0, so multiplying or dividing by it changes
  // nothing.
  if (FTargetObject == nullptr) return 1;
  return sv::Length3(sv::Sub(AbsolutePosition(), FTargetObject->AbsolutePosition()));
}

bool TGLCamera::PointInFront(const TVector4f& point) {
  // Tests against the camera's own direction even when a target is set. Points in the plane
  // through the camera do not count as in front.
  return sv::Dot3(sv::Sub(point, AbsolutePosition()), AbsoluteDirection()) > 0;
}

// ---- Navigation -------------------------------------------------------------------------

void TGLCamera::MoveAroundTarget(float pitchDelta, float turnDelta) {
  if (FTargetObject != nullptr) MoveObjectAround(FTargetObject, pitchDelta, turnDelta);
}

void TGLCamera::MoveAllAroundTarget(float pitchDelta, float turnDelta) {
  if (FTargetObject != nullptr) MoveObjectAllAround(FTargetObject, pitchDelta, turnDelta);
}

void TGLCamera::MoveInEyeSpace(float forwardDistance, float rightDistance, float upDistance) {
  TVector4f t = AbsoluteEyeSpaceVector(forwardDistance, rightDistance, upDistance);
  // FPosition is relative to the parent, so the world-space move is converted first; w 0 converts
  // it as an offset, without the parent's translation.
  if (Parent() != nullptr) t = Parent()->AbsoluteToLocal(sv::WithW(t, 0));
  FPosition->Translate(t);
}

void TGLCamera::MoveTargetInEyeSpace(float forwardDistance, float rightDistance, float upDistance) {
  if (FTargetObject == nullptr) return;
  TVector4f t = AbsoluteEyeSpaceVector(forwardDistance, rightDistance, upDistance);
  if (FTargetObject->Parent() != nullptr) t = FTargetObject->Parent()->AbsoluteToLocal(sv::WithW(t, 0));
  FTargetObject->Position()->Translate(t);
}

void TGLCamera::AdjustDistanceToTarget(float distanceRatio) {
  if (FTargetObject == nullptr) return;
  const TVector4f target = FTargetObject->AbsolutePosition();
  // Scales the offset from the target: at distance 10, a ratio of 0.5 leaves 5, 1 changes nothing
  // and 0 puts the camera on the target. This is a point, hence w 1 for the conversion below.
  TVector4f v = sv::WithW(sv::Add(target, sv::Scaled(sv::Sub(AbsolutePosition(), target), distanceRatio)), 1);
  if (Parent() != nullptr) v = Parent()->AbsoluteToLocal(v);
  FPosition->SetAsVector(v);
}

void TGLCamera::RotateObject(TGLBaseSceneObject* obj, float pitchDelta, float turnDelta, float rollDelta) {
  if (obj == nullptr) return;
  TVector4f up = AbsoluteUp();
  TVector4f dir, right;
  if (FTargetObject != nullptr) {
    dir = AbsoluteVectorToTarget();
    right = sv::Cross(dir, up);
    // Rebuilds up at right angles to the line to the target, so a turn follows the view even when
    // the camera's own up is tilted against it.
    up = sv::Cross(right, dir);
  } else {
    dir = AbsoluteDirection();
    right = sv::Cross(dir, up);
  }
  // Orthonormalizing the matrix discards the scale, so scale and position are saved here and put
  // back after SetMatrix; only the orientation changes.
  const TVector4f savedScale = obj->Scale()->AsVector();
  const TVector4f savedPosition = obj->Position()->AsVector();
  TMatrix4f M = obj->Matrix();
  OrthonormalizeMatrix(M);
  const auto rotate = [&](float delta, const TVector4f& axis) {
    if (delta == 0) return;
    TMatrix4f R;
    // The axis is taken into obj's own space. obj keeps its old matrix until SetMatrix, so all
    // three axes refer to its orientation before the call.
    MakeAxisRotationMatrix(obj->AbsoluteToLocal(sv::WithW(axis, 0)), DegreesToRadians(delta), R);
    M = camera_unit::Product(R, M);
  };
  rotate(rollDelta, dir);
  rotate(turnDelta, up);
  rotate(pitchDelta, right);
  obj->SetMatrix(M);
  obj->Scale()->SetAsVector(savedScale);
  obj->Position()->SetAsVector(savedPosition);
}

void TGLCamera::RotateTarget(float pitchDelta, float turnDelta, float rollDelta) {
  if (FTargetObject != nullptr) RotateObject(FTargetObject, pitchDelta, turnDelta, rollDelta);
}

void TGLCamera::AutoLeveling(float Factor) {
  const TVector4f up = FUp->AsVector();
  const float angle =
      camera_unit::Degrees(std::acos(std::clamp(static_cast<double>(sv::Dot3(up, camera_unit::kYVector)), -1.0, 1.0)));
  const TVector4f axis = sv::Cross(camera_unit::kYVector, up);
  // Leaves a tilt of up to one degree alone, and also an exactly upside-down camera, for which the
  // cross product gives no axis.
  if (!(angle > 1 && sv::Length3(axis) > 0)) return;
  // Taken before the up vector turns: the direction is rebuilt from this right vector afterwards,
  // which keeps the two perpendicular.
  const TVector4f right = sv::Cross(FDirection->AsVector(), up);
  // The turn is a fraction of the tilt, which is in degrees: the rotation takes
  // radians.
  FUp->Rotate(axis, DegreesToRadians(angle / (Factor * 10)));
  FUp->Normalize();
  FDirection->SetDirectVector(sv::Cross(FUp->AsVector(), right));
  FRotation->SetZ(-camera_unit::Degrees(std::atan2(right.Y, std::sqrt(right.X * right.X + right.Z * right.Z))));
}

TVector4f TGLCamera::ScreenDeltaToVector(int32_t deltaX, int32_t deltaY, float ratio, const TVector4f& planeNormal) {
  TVector4f v = FTargetObject != nullptr ? sv::Sub(FTargetObject->AbsolutePosition(), AbsolutePosition())
                                         : FDirection->AsVector();
  v = sv::WithW(v, 0);
  // Removes the part of the view vector along planeNormal, which must have unit length for this.
  // With normal (0, 1, 0), a view of (0, -1, -1) becomes (0, 0, -1): deltaX then moves along +X
  // and deltaY along -Z.
  v = sv::Sub(v, sv::Scaled(sv::WithW(planeNormal, 0), sv::Dot3(v, planeNormal)));
  v = sv::Normalized(v);
  const TVector4f x = sv::Cross(v, planeNormal);
  return sv::Add(sv::Scaled(x, deltaX * ratio), sv::Scaled(v, deltaY * ratio));
}

namespace camera_unit {

// The screen-delta factor of a plane: ratio over the in-plane length of v.
float PlaneFactor(float a, float b, float ratio) {
  const float len = std::sqrt(a * a + b * b);
  // Looking straight at the plane leaves almost no in-plane length. Returning ratio avoids the
  // division, and the callers' result stays near zero because they multiply by those same tiny
  // components.
  return len <= 1e-10f ? ratio : ratio / len;
}

}  // namespace camera_unit

TVector4f TGLCamera::ScreenDeltaToVectorXY(int32_t deltaX, int32_t deltaY, float ratio) {
  const TVector4f v = FTargetObject != nullptr ? sv::Sub(FTargetObject->AbsolutePosition(), AbsolutePosition())
                                               : FDirection->AsVector();
  const float f = camera_unit::PlaneFactor(v.X, v.Y, ratio);
  const float dx = deltaX * f, dy = deltaY * f;
  return TVector4f{{{v.Y * dx + v.X * dy, v.Y * dy - v.X * dx, 0, 0}}};
}

TVector4f TGLCamera::ScreenDeltaToVectorXZ(int32_t deltaX, int32_t deltaY, float ratio) {
  const TVector4f v = FTargetObject != nullptr ? sv::Sub(FTargetObject->AbsolutePosition(), AbsolutePosition())
                                               : FDirection->AsVector();
  const float f = camera_unit::PlaneFactor(v.X, v.Z, ratio);
  const float dx = deltaX * f, dy = deltaY * f;
  // For v = (0, -3, -4) and ratio 0.1 the in-plane length is 4 and f is 0.025, so deltaX 10 gives
  // dx 0.25 and a move of 1 along +X.
  return TVector4f{{{-v.Z * dx + v.X * dy, 0, v.Z * dy + v.X * dx, 0}}};
}

TVector4f TGLCamera::ScreenDeltaToVectorYZ(int32_t deltaX, int32_t deltaY, float ratio) {
  const TVector4f v = FTargetObject != nullptr ? sv::Sub(FTargetObject->AbsolutePosition(), AbsolutePosition())
                                               : FDirection->AsVector();
  const float f = camera_unit::PlaneFactor(v.Y, v.Z, ratio);
  const float dx = deltaX * f, dy = deltaY * f;
  return TVector4f{{{0, v.Z * dx + v.Y * dy, v.Z * dy - v.Y * dx, 0}}};
}

// ---- Scene-object overrides ---------------------------------------------------------------

void TGLCamera::DoRender(TRenderContextInfo& ARci, bool /*ARenderSelf*/, bool ARenderChildren) {
  // The camera draws nothing itself. The count check keeps the inclusive range from becoming 0 to
  // -1.
  if (ARenderChildren && Count() > 0) RenderChildren(0, Count() - 1, ARci);
}

// Rays pass through a camera, so it is never hit, and the output vectors are left untouched.
bool TGLCamera::RayCastIntersect(const TVector4f&, const TVector4f&, TVector4f*, TVector4f*) { return false; }

void TGLCamera::Assign(TObject* Source) {
  if (Source == nullptr) return;
  TGLBaseSceneObject::Assign(Source);
  auto* source = dynamic_cast<TGLCamera*>(Source);
  // A source that is not a camera has given what the base class copies, and nothing more.
  if (source == nullptr || source == this) return;
  SetDepthOfView(source->FDepthOfView);
  SetFocalLength(source->FFocalLength);
  SetCameraStyle(source->FCameraStyle);
  SetSceneScale(source->FSceneScale);
  SetNearPlaneBias(source->FNearPlaneBias);
  // A camera in a tree takes its scene from there.
  if (Parent() == nullptr) SetSceneDirect(source->Scene());
  SetKeepFOVMode(source->FKeepFOVMode);
  if (Parent() != nullptr) {
    SetTargetObject(source->FTargetObject);
  } else {
    FPosition->SetAsVector(source->AbsolutePosition());
    // A camera without a parent takes no target; it is aimed once at where the source's target
    // stands now. AbsolutePosition() is this camera's own, so the position must be set first.
    if (source->FTargetObject != nullptr)
      FDirection->SetAsVector(sv::Normalized(sv::Sub(source->FTargetObject->AbsolutePosition(), AbsolutePosition())));
  }
}

void TGLCamera::Reset(TGLStageBuffer* aSceneBuffer) {
  const TRectangle viewport = aSceneBuffer->ViewPort();
  Rotation()->SetZ(0);
  FFocalLength = 50;
  TGLContext* context = aSceneBuffer->RenderingContext();
  // The projection needs a current context. It is activated only if it is not current already, and
  // released on both the normal and the exception path.
  const bool activate = context != nullptr && ThreadCurrentContext() != context;
  if (activate) context->Activate();
  try {
    // Called for FNearPlane, which the position below depends on. It also multiplies a projection
    // into the context.
    ApplyPerspective(viewport, viewport.Width, viewport.Height, aSceneBuffer->RenderDPI());
  } catch (...) {
    if (activate) context->Deactivate();
    throw;
  }
  if (activate) context->Deactivate();
  Up()->Initialize(TVector4f{{{0, 1, 0, 0}}});
  // For 800 x 600 at 96 DPI and bias 1 in a perspective style, FNearPlane is about 0.472, so z is
  // 0.472 x 0.25 x 600, about 71.
  Position()->SetPoint(0, 0, FNearPlane * 0.25f * static_cast<float>(std::min(viewport.Width, viewport.Height)));
  Direction()->SetVector(0, 0, -1);
  TransformationChanged();
}

void TGLCamera::ZoomAll(TGLStageBuffer* aSceneBuffer) {
  const TRectangle viewport = aSceneBuffer->ViewPort();
  Position()->Initialize(TVector4f{{{0, 0, 0, 1}}});
  // Backs away from the origin along the current direction, using the FNearPlane left by the last
  // ApplyPerspective.
  Move(-FNearPlane * 0.25f * static_cast<float>(std::min(viewport.Width, viewport.Height)));
  const TVector4f p = Position()->AsVector();
  // The negated position points from the camera back to the origin, so the view ends up centred
  // there.
  Direction()->SetVector(-p.X, -p.Y, -p.Z);
}
