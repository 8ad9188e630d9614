// The scene's light set-up, ray cast and time step.

#include "engine3d/bounding_boxes.h"
#include "engine3d/gl_context.h"
#include "engine3d/state_cache.h"
#include "engine3d/transformation.h"
#include "engine3d/vector_geometry.h"
#include "scene3d/light_source.h"
#include "scene3d/scene_vectors.h"
#include "scene3d/stage.h"

#include <algorithm>

namespace stage_lights_unit {

// Walks the whole subtree, the given object included, and switches off lights below invisible
// objects too.
void ShutdownLightsBelow(TGLBaseSceneObject* anObj) {
  if (auto* light = dynamic_cast<TGLLightSource*>(anObj)) light->SetShining(false);
  for (int32_t i = 0; i < anObj->Count(); ++i) ShutdownLightsBelow(anObj->Children(i));
}

bool IsParallel(TLightStyle style) { return style == lsParallel || style == lsParallelSpot; }

bool IsSpot(TLightStyle style) { return style == lsSpot || style == lsParallelSpot; }

// Hands one light to the state cache and, when the fixed pipeline does the lighting, to the driver
// as well. A light that doesn't shine is only disabled; its other values stay as they were. The
// model matrix is left changed, and SetupLights resets it after the last light.
void SetupLight(TGLLightSource& light, TGLStateCache& states, TGLTransformation& transformation) {
  const int32_t id = light.LightID();
  states.SetLightEnabling(id, light.Shining());
  if (!light.Shining()) return;
  const TVector4f& spot = light.SpotDirection()->AsVector();
  const bool parallel = IsParallel(light.LightStyle());
  if (states.FixedFunctionPipeLight()) {
    // Brings the local matrix up to date before the absolute matrix is read below.
    light.UpdateLocalMatrix();
    TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
    TVector4f position;
    if (parallel) {
      // OpenGL transforms a light position by the matrix in force at the call. A parallel light
      // sends its direction, given in its own space, with W 0, so its own matrix applies.
      transformation.SetModelMatrix(light.AbsoluteMatrix());
      position = TVector4f{{{spot.X, spot.Y, spot.Z, 0.0f}}};
    } else {
      TGLBaseSceneObject* parent = light.Parent();
      // The position is relative to the parent, so the parent's matrix applies; the light's own
      // would add its offset a second time.
      transformation.SetModelMatrix(parent != nullptr ? parent->AbsoluteMatrix() : IdentityHmgMatrix);
      const TVector4f& p = light.Position()->AsVector();
      position = TVector4f{{{p.X, p.Y, p.Z, 1.0f}}};
    }
    gl.Lightfv(GL_LIGHT0 + static_cast<GLenum>(id), GL_POSITION, position.V);
    // A cut-off of 180 means light in all directions in OpenGL, so no cone direction is needed.
    if (IsSpot(light.LightStyle()) && light.SpotCutOff() != 180.0f)
      gl.Lightfv(GL_LIGHT0 + static_cast<GLenum>(id), GL_SPOT_DIRECTION, spot.V);
  }
  TVector4f absolute = light.AbsolutePosition();
  // W tells the two kinds apart: 0 marks a direction, 1 a position.
  absolute.W = parallel ? 0.0f : 1.0f;
  states.SetLightPosition(id, absolute);
  states.SetLightSpotDirection(id, TVector3f{{{spot.X, spot.Y, spot.Z}}});
  states.SetLightAmbient(id, light.Ambient()->Color());
  states.SetLightDiffuse(id, light.Diffuse()->Color());
  states.SetLightSpecular(id, light.Specular()->Color());
  states.SetConstantAtten(id, light.ConstAttenuation());
  states.SetLinearAtten(id, light.LinearAttenuation());
  states.SetQuadAtten(id, light.QuadraticAttenuation());
  states.SetSpotExponent(id, light.SpotExponent());
  states.SetSpotCutoff(id, light.SpotCutOff());
}

// The search runs along a unit ray, so that the slab parameter of a box and
// the distance of a hit are both distances from the ray's start.
struct TRayCast {
  TVector3f start;
  TVector3f vector;
  TVector4f rayStart;
  TVector4f rayVector;
  bool wantNormal;
  // Holds the squared distance of the nearest hit so far. The starting value limits the search to
  // hits closer than 1e10 units.
  float best = 1e20f;
  TGLBaseSceneObject* result = nullptr;
  TVector4f point{};
  TVector4f normal{};

  // Goes depth first through the descendants; the object passed in is not tested itself. An
  // invisible child, or one whose box the ray misses, is skipped with everything below it, so the
  // box has to enclose the children as well.
  void Search(TGLBaseSceneObject* parent) {
    for (int32_t i = 0; i < parent->Count(); ++i) {
      TGLBaseSceneObject* child = parent->Children(i);
      if (!child->Visible()) continue;
      const TAABB box = child->AxisAlignedBoundingBoxAbsoluteEx();
      float tNear = 0;
      float tFar = 0;
      if (!IntersectRayWithAABB(start, vector, box, tNear, tFar)) continue;
      // The entry distance is squared to compare with best: after a hit at distance 5 best is 25,
      // and a box entered at 6 gives 36 and is skipped. A box around the ray's start is always
      // searched.
      if (!(tNear * tNear <= best || IsPointInAABB(start, box))) continue;
      TVector4f hitPoint{};
      TVector4f hitNormal{};
      if (child->RayCastIntersect(rayStart, rayVector, &hitPoint, wantNormal ? &hitNormal : nullptr)) {
        const float dx = hitPoint.X - rayStart.X;
        const float dy = hitPoint.Y - rayStart.Y;
        const float dz = hitPoint.Z - rayStart.Z;
        const float distance = dx * dx + dy * dy + dz * dz;
        // Strictly less, so of two hits at the same distance the one found first stays.
        if (distance < best) {
          best = distance;
          result = child;
          point = hitPoint;
          normal = hitNormal;
        }
      }
      // Runs whether or not the child was hit, since one of its own children may be nearer.
      Search(child);
    }
  }
};

}  // namespace stage_lights_unit

void TGLStage::ShutdownAllLights() { stage_lights_unit::ShutdownLightsBelow(FObjects); }

// Sets up the lights for a pass; a current context is required. The count is held to the list's
// size, so with 3 entries and a maxLights of 8 the first 3 are handled, and a negative maxLights
// gives none.
void TGLStage::SetupLights(int32_t maxLights) {
  TGLContext* context = RequireCurrentContext();
  TGLStateCache& states = context->GLStates();
  TGLTransformation& transformation = context->PipelineTransformation();
  const int32_t n = std::clamp<int32_t>(maxLights, 0, static_cast<int32_t>(FLights.size()));
  for (int32_t i = 0; i < n; ++i) {
    auto* light = dynamic_cast<TGLLightSource*>(FLights[static_cast<size_t>(i)]);
    if (light == nullptr)
      states.SetLightEnabling(i, false);
    else
      stage_lights_unit::SetupLight(*light, states, transformation);
  }
  const int32_t cacheLights = static_cast<int32_t>(states.MaxLights());
  // Switches off the remaining slots, which may still be enabled from an earlier pass with more
  // lights.
  for (int32_t i = n; i < cacheLights; ++i) states.SetLightEnabling(i, false);
  transformation.SetModelMatrix(IdentityHmgMatrix);
}

// Returns the visible object whose hit is nearest to the ray's start, or null. The optional
// results are written only on a hit, and normals are asked for only if the caller wants one.
// rayVector may have any length above zero.
TGLBaseSceneObject* TGLStage::RayCastIntersect(const TVector4f& rayStart, const TVector4f& rayVector,
                                               TVector4f* intersectPoint, TVector4f* intersectNormal) {
  namespace sv = scene3d_vectors;
  const TVector4f unit = sv::Normalized(rayVector);
  // A ray without a direction meets nothing.
  if (!(sv::Length3(unit) > 0)) return nullptr;
  stage_lights_unit::TRayCast cast{sv::Affine(rayStart), sv::Affine(unit), rayStart, unit,
                                   intersectNormal != nullptr};
  cast.Search(FObjects);
  if (cast.result != nullptr) {
    if (intersectPoint != nullptr) *intersectPoint = cast.point;
    if (intersectNormal != nullptr) *intersectNormal = cast.normal;
  }
  return cast.result;
}

void TGLStage::Progress(double deltaTime, double newTime) {
  // Stored before the first event, so handlers and objects already see the new step. The objects
  // move between the two events: OnBeforeProgress sees the old state, OnProgress the new one.
  FCurrentDeltaTime = deltaTime;
  if (OnBeforeProgress) OnBeforeProgress(this, deltaTime, newTime);
  FObjects->DoProgress(TProgressTimes{deltaTime, newTime});
  if (OnProgress) OnProgress(this, deltaTime, newTime);
}
