#pragma once
// TGLCamera: the scene object a scene buffer looks through. Its placement
// becomes the view matrix (Apply), its lens settings and the viewport become
// the projection matrix (ApplyPerspective), and it offers the navigation the
// 3D view uses: orbiting a target, moving in eye space, adjusting the distance
// to the target. A camera draws nothing itself; its children are drawn in its
// frame.
//
// Projection factors: the near plane lies at FocalLength x 2 x DPI / (25.4 x
// max(W, H)) x NearPlaneBias; the frustum half-extents are W / (2 max(W, H)) x
// NearPlaneBias / (W x SceneScale) (and the same with H), times 100 /
// FocalLength for the orthogonal style. Matrices are row-major with row
// vectors, so P x current applies P first.
//
// The target is a weak link: the camera is told when the target is freed and
// forgets it.
//
// Threads: user-interface thread only; Apply and ApplyPerspective run inside a
// render pass with the buffer's context current.

#include "engine3d/vector_types.h"
#include "scene3d/base_scene_object.h"

#include <cstdint>
#include <functional>

class TGLStageBuffer;

enum TGLCameraStyle : uint8_t {
  csPerspective,
  csOrthogonal,
  csOrtho2D,
  csCustom,
  csInfinitePerspective,
  csPerspectiveKeepFOV
};

enum TGLCameraKeepFOVMode : uint8_t { ckmHorizontalFOV, ckmVerticalFOV };

// (viewport, width, height, DPI, viewport radius to set): csCustom's projection.
using TOnCustomPerspective =
    std::function<void(const TRectangle& viewport, int32_t width, int32_t height, int32_t DPI, float& viewPortRadius)>;

class TGLCamera : public TGLBaseSceneObject, public IGLSceneCamera {
public:
  // Focal length 50, depth of view 100, looking down -z.
  explicit TGLCamera(TComponent* AOwner);
  ~TGLCamera() override;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // ---- Lens settings (an equal value changes nothing) ------------------------------
  float FocalLength() const { return FFocalLength; }
  // <= 0 becomes 1.
  void SetFocalLength(float AValue);
  float DepthOfView() const { return FDepthOfView; }
  void SetDepthOfView(float AValue);
  TGLCameraStyle CameraStyle() const { return FCameraStyle; }
  void SetCameraStyle(TGLCameraStyle AValue);
  TGLCameraKeepFOVMode KeepFOVMode() const { return FKeepFOVMode; }
  void SetKeepFOVMode(TGLCameraKeepFOVMode AValue);
  float SceneScale() const { return FSceneScale; }
  // 0 becomes 1.
  void SetSceneScale(float AValue);
  float NearPlaneBias() const { return FNearPlaneBias; }
  // <= 0 becomes 1.
  void SetNearPlaneBias(float AValue);
  // Valid after the first ApplyPerspective.
  float NearPlane() const { return FNearPlane; }
  float ViewPortRadius() const { return FViewPortRadius; }
  TVector4f LastDirection() const { return FLastDirection; }

  TGLBaseSceneObject* TargetObject() const { return FTargetObject; }
  void SetTargetObject(TGLBaseSceneObject* Value);

  // Degrees; 0 when the focal length is 0.
  float GetFieldOfView(float AViewportDimension) const;
  void SetFieldOfView(float AFieldOfView, float AViewportDimension);

  // ---- View and projection -----------------------------------------------------------
  // Projection of the current context := P x projection; sets NearPlane and the
  // viewport radius. Nothing when AWidth or AHeight is below 1. An unknown
  // style raises EAssertionFailed "Assertion failure"; an unknown keep mode
  // "Unknown keep camera angle mode".
  void ApplyPerspective(const TRectangle& AViewport, int32_t AWidth, int32_t AHeight, int32_t ADPI);
  // View of the current context := look-at x view, or DeferredApply alone when
  // it is set. A camera standing on its target keeps its last direction.
  void Apply();

  // Looks down -z from (0, 0, NearPlane x 0.25 x min(W, H)) with focal length
  // 50, up +y and no roll, for the buffer's viewport. The projection is worked
  // out in the buffer's context (activated for it when it has one and it is
  // not current).
  void Reset(TGLStageBuffer* aSceneBuffer);
  // From the origin, back NearPlane x 0.25 x min(W, H) along the direction,
  // then looking at the origin.
  void ZoomAll(TGLStageBuffer* aSceneBuffer);

  // ---- Directions (absolute; without a target the camera's own axes) -----------------
  TVector4f AbsoluteVectorToTarget();
  TVector4f AbsoluteRightVectorToTarget();
  TVector4f AbsoluteUpVectorToTarget();
  TVector4f AbsoluteEyeSpaceVector(float forwardDistance, float rightDistance, float upDistance);
  // 1 without a target.
  float DistanceToTarget();
  bool PointInFront(const TVector4f& point);

  // ---- Navigation (angles in degrees) ---------------------------------------------------
  void MoveAroundTarget(float pitchDelta, float turnDelta);
  void MoveAllAroundTarget(float pitchDelta, float turnDelta);
  void MoveInEyeSpace(float forwardDistance, float rightDistance, float upDistance);
  // A target without a parent moves by the absolute vector itself.
  void MoveTargetInEyeSpace(float forwardDistance, float rightDistance, float upDistance);
  void AdjustDistanceToTarget(float distanceRatio);
  void RotateObject(TGLBaseSceneObject* obj, float pitchDelta, float turnDelta, float rollDelta);
  void RotateTarget(float pitchDelta, float turnDelta, float rollDelta);
  // Turns Up towards +y by a fraction 1 / (10 x Factor) of its tilt.
  void AutoLeveling(float Factor);
  // A screen drag of (deltaX, deltaY) pixels as a scene vector in the plane of
  // normal planeNormal; ratio is scene units per pixel.
  TVector4f ScreenDeltaToVector(int32_t deltaX, int32_t deltaY, float ratio, const TVector4f& planeNormal);
  TVector4f ScreenDeltaToVectorXY(int32_t deltaX, int32_t deltaY, float ratio);
  TVector4f ScreenDeltaToVectorXZ(int32_t deltaX, int32_t deltaY, float ratio);
  TVector4f ScreenDeltaToVectorYZ(int32_t deltaX, int32_t deltaY, float ratio);

  // ---- Scene-object overrides -----------------------------------------------------------
  // A camera draws nothing: only its children.
  void DoRender(TRenderContextInfo& ARci, bool ARenderSelf, bool ARenderChildren) override;
  bool RayCastIntersect(const TVector4f& rayStart, const TVector4f& rayVector, TVector4f* intersectPoint = nullptr,
                        TVector4f* intersectNormal = nullptr) override;
  // Nothing for nil; the scene-object assignment; from a camera its lens
  // settings, and its target (with a parent) or its absolute placement.
  void Assign(TObject* Source) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // When set, Apply calls it with the camera instead of setting up the view.
  TNotifyEvent DeferredApply;
  TOnCustomPerspective OnCustomPerspective;

private:
  float FFocalLength = 50;
  float FDepthOfView = 100;
  float FNearPlane = 0;
  float FNearPlaneBias = 1;
  float FViewPortRadius = 0;
  TGLBaseSceneObject* FTargetObject = nullptr;
  TVector4f FLastDirection{};
  TGLCameraStyle FCameraStyle = csPerspective;
  TGLCameraKeepFOVMode FKeepFOVMode = ckmHorizontalFOV;
  float FSceneScale = 1;
  double FFOVY = -1;
  double FFOVX = 0;
};
