// TGLBaseSceneObject: extents, boxes, point and ray hits, and the silhouette.

#include "scene3d/base_scene_object.h"

#include "engine3d/vector_geometry.h"
#include "platform/rtl/assertions.h"
#include "scene3d/scene_vectors.h"

#include <cmath>

namespace sv = scene3d_vectors;

namespace scene_object_bounds {

// Answers size and hit questions about a scene object from half extents laid round its origin. The
// plain box calls work everything out afresh and walk the children recursively, while the calls
// ending in Ex draw on boxes kept in the object and rebuilt when FBBChanges flags them. Unscaled
// means without the object's own scale; a child's scale still comes in through the child's matrix.
// A box with all its corners at the origin stands for no box at all. The point, ray and silhouette
// calls rest on the same extents.
THmgBoundingBox NullBox() {
  THmgBoundingBox box;
  for (TVector4f& corner : box.BBox) corner = NullHmgPoint;
  return box;
}

bool IsNull(const THmgBoundingBox& box) { return BoundingBoxesEqual(box, NullBox()); }

THmgBoundingBox BoxOf(const TAABB& aabb) {
  THmgBoundingBox box;
  AABBToBoundingBox(aabb, box);
  return box;
}

TAABB AABBOf(const THmgBoundingBox& box) {
  TAABB aabb;
  BoundingBoxToAABB(box, aabb);
  return aabb;
}

}  // namespace scene_object_bounds

namespace sob = scene_object_bounds;

// These are half extents, not full sizes: 0.5 on each axis describes a unit cube round the origin.
TVector4f TGLBaseSceneObject::AxisAlignedDimensionsUnscaled() { return TVector4f{{{0.5f, 0.5f, 0.5f, 0}}}; }

TVector4f TGLBaseSceneObject::AxisAlignedDimensions() {
  TVector4f dims = AxisAlignedDimensionsUnscaled();
  MultiplyHmgVectorComponents(dims, FScaling->AsVector());
  return dims;
}

// The radius is the half diagonal of the scaled box: with a scale of (2, 1, 1) the half extents
// are (1, 0.5, 0.5) and the radius is the root of 1.5, about 1.22.
float TGLBaseSceneObject::BoundingSphereRadius() { return sv::Length3(AxisAlignedDimensions()); }

float TGLBaseSceneObject::BoundingSphereRadiusUnscaled() { return sv::Length3(AxisAlignedDimensionsUnscaled()); }

TAABB TGLBaseSceneObject::AxisAlignedBoundingBoxUnscaled(bool AIncludeChilden) {
  TAABB box;
  AABBFromHalfExtents(box, sv::Affine(AxisAlignedDimensionsUnscaled()));
  if (AIncludeChilden && FChildren) {
    for (TGLBaseSceneObject* child : *FChildren) {
      TAABB childBox = child->AxisAlignedBoundingBoxUnscaled(true);
      // The child's box arrives without the child's own scale, and its matrix then brings in
      // scale, turn and position in one step. Asking for the scaled box here would count that
      // scale twice.
      TransformAABB(childBox, child->Matrix());
      UniteAABB(box, childBox);
    }
  }
  return box;
}

TAABB TGLBaseSceneObject::AxisAlignedBoundingBox(bool AIncludeChilden) {
  TAABB box = AxisAlignedBoundingBoxUnscaled(AIncludeChilden);
  // Scaling follows the union, so the children's share grows with this object's scale as well.
  ScaleAABB(box, sv::Affine(FScaling->AsVector()));
  return box;
}

THmgBoundingBox TGLBaseSceneObject::BoundingBox(bool AIncludeChilden, bool AUseBaryCenter) {
  THmgBoundingBox box = sob::BoxOf(AxisAlignedBoundingBox(AIncludeChilden));
  if (AUseBaryCenter) {
    const TVector4f offset = sv::Sub(AbsoluteToLocal(BarycenterAbsolutePosition()), FPosition->AsVector());
    OffsetBoundingBox(box, sv::Affine(offset));
  }
  return box;
}

THmgBoundingBox TGLBaseSceneObject::BoundingBoxUnscaled(bool AIncludeChilden, bool AUseBaryCenter) {
  THmgBoundingBox box = sob::BoxOf(AxisAlignedBoundingBoxUnscaled(AIncludeChilden));
  if (AUseBaryCenter) {
    const TVector4f offset = sv::Sub(AbsoluteToLocal(BarycenterAbsolutePosition()), FPosition->AsVector());
    OffsetBoundingBox(box, sv::Affine(offset));
  }
  return box;
}

THmgBoundingBox TGLBaseSceneObject::BoundingBoxAbsolute(bool AIncludeChilden, bool AUseBaryCenter) {
  // Starts from the unscaled box because the absolute matrix applied to the corners already holds
  // this object's scale. The corners stay those of a turned box; AxisAlignedBoundingBoxAbsolute
  // wraps them in an axis-aligned one.
  THmgBoundingBox box = BoundingBoxUnscaled(AIncludeChilden, false);
  for (TVector4f& corner : box.BBox) corner = LocalToAbsolute(corner);
  if (AUseBaryCenter) {
    const TVector4f offset = sv::Sub(BarycenterAbsolutePosition(), AbsolutePosition());
    OffsetBoundingBox(box, sv::Affine(offset));
  }
  return box;
}

TAABB TGLBaseSceneObject::AxisAlignedBoundingBoxAbsolute(bool AIncludeChilden, bool AUseBaryCenter) {
  return sob::AABBOf(BoundingBoxAbsolute(AIncludeChilden, AUseBaryCenter));
}

void TGLBaseSceneObject::ComputePersonalBox(THmgBoundingBox& ABox) {
  ABox = sob::BoxOf(AxisAlignedBoundingBoxUnscaled(false));
  OffsetBoundingBox(ABox, AbsoluteToLocal(sv::Affine(BarycenterAbsolutePosition())));
}

const THmgBoundingBox& TGLBaseSceneObject::BoundingBoxPersonalUnscaledEx() {
  // The box is rebuilt only while the flag is up, so a change of the object's extents has to raise
  // oBBcStructure or the old box is handed out.
  if (FBBChanges.Contains(oBBcStructure)) {
    ComputePersonalBox(FBoundingBoxPersonalUnscaled);
    FBBChanges.Exclude(oBBcStructure);
  }
  return FBoundingBoxPersonalUnscaled;
}

const THmgBoundingBox& TGLBaseSceneObject::BoundingBoxOfChildrenEx() {
  if (FBBChanges.Contains(oBBcChild)) {
    FBoundingBoxOfChildren = sob::NullBox();
    if (FChildren) {
      for (TGLBaseSceneObject* child : *FChildren) {
        THmgBoundingBox childBox = child->BoundingBoxIncludingChildrenEx();
        // Once transformed, a null box would be a point at the child's origin and stretch the
        // result to it, so it is left out.
        if (sob::IsNull(childBox)) continue;
        TransformBoundingBox(childBox, child->Matrix());
        // The first real box replaces the null one, because merging the two would pull this
        // object's origin into the result.
        if (sob::IsNull(FBoundingBoxOfChildren))
          FBoundingBoxOfChildren = childBox;
        else
          MergeBoundingBoxes(FBoundingBoxOfChildren, childBox, FBoundingBoxOfChildren);
      }
    }
    FBBChanges.Exclude(oBBcChild);
  }
  return FBoundingBoxOfChildren;
}

const THmgBoundingBox& TGLBaseSceneObject::BoundingBoxIncludingChildrenEx() {
  if (FBBChanges.Contains(oBBcStructure) || FBBChanges.Contains(oBBcChild)) {
    const THmgBoundingBox own = BoundingBoxPersonalUnscaledEx();
    const THmgBoundingBox& children = BoundingBoxOfChildrenEx();
    // A null side is passed over here too, and the result is null only when both sides are.
    if (sob::IsNull(own))
      FBoundingBoxIncludingChildren = children;
    else if (!sob::IsNull(children))
      MergeBoundingBoxes(own, children, FBoundingBoxIncludingChildren);
    else
      FBoundingBoxIncludingChildren = own;
  }
  return FBoundingBoxIncludingChildren;
}

TAABB TGLBaseSceneObject::AxisAlignedBoundingBoxEx() {
  TAABB box = sob::AABBOf(BoundingBoxIncludingChildrenEx());
  // The kept box leaves out this object's own scale, so it is applied on the way out.
  ScaleAABB(box, sv::Affine(FScaling->AsVector()));
  return box;
}

TAABB TGLBaseSceneObject::AxisAlignedBoundingBoxAbsoluteEx() {
  // Works on a copy, because the transformation changes the box in place and the kept one has to
  // stay in local space.
  THmgBoundingBox box = BoundingBoxIncludingChildrenEx();
  TransformBoundingBox(box, *AbsoluteMatrixAsAddress());
  return sob::AABBOf(box);
}

bool TGLBaseSceneObject::PointInObject(const TVector4f& point) {
  const TVector4f v = sv::Transformed(point, *InvAbsoluteMatrixAsAddress());
  const TVector4f dims = AxisAlignedDimensions();
  const TVector4f& scale = FScaling->AsVector();
  // The inverse matrix took the scale out of v, so it is put back before the comparison with the
  // scaled half extents. With a scale of 2 on X and no parent, a point 0.9 from the centre becomes
  // 0.45, then 0.9 again, and lies within 1. Points on a face count as inside.
  return std::fabs(scale.X * v.X) <= dims.X && std::fabs(scale.Y * v.Y) <= dims.Y &&
         std::fabs(scale.Z * v.Z) <= dims.Z;
}

bool TGLBaseSceneObject::RayCastIntersect(const TVector4f& rayStart, const TVector4f& rayVector,
                                          TVector4f* intersectPoint, TVector4f* intersectNormal) {
  const TVector4f centre = AbsolutePosition();
  TVector4f i1, i2;
  // The test is against the bounding sphere, not the geometry, so a ray that passes just beside
  // the box can still hit. On a miss neither output is written.
  if (IntersectRayWithSphere(rayStart, rayVector, centre, BoundingSphereRadius(), i1, i2) == 0) return false;
  if (intersectPoint != nullptr) *intersectPoint = i1;
  if (intersectNormal != nullptr) *intersectNormal = sv::Normalized(sv::Sub(i1, centre));
  return true;
}

std::unique_ptr<TGLSilhouette> TGLBaseSceneObject::GenerateSilhouette(
    const TGLSilhouetteParameters& silhouetteParameters) {
  float r = BoundingSphereRadiusUnscaled();
  const TVector4f seenFrom = sv::Hmg(silhouetteParameters.SeenFrom, 0);
  const float d = sv::Length3(seenFrom);
  switch (silhouetteParameters.Style) {
    case ssOmni:
      r = static_cast<float>(ApparentSphereRadius(d, r));
      break;
    case ssParallel:
      break;
    default:
      RaiseAssertion("Assertion failure", "scene", __LINE__);
  }
  TVector4f a = sv::Cross(seenFrom, XHmgVector);
  // Seen along X the first cross product vanishes, so Y stands in. The vectors a and b then span
  // the plane through the origin at right angles to the line of sight.
  if (sv::Length3(a) < 0.001f) a = sv::Cross(seenFrom, YHmgVector);
  TVector4f b = sv::Cross(seenFrom, a);
  a = sv::Normalized(a);
  b = sv::Normalized(b);
  r *= 0.98f;
  constexpr int kSegments = 21;
  constexpr float kStep = 0.2991993f;  // 2 pi / 21 as a single
  auto silhouette = std::make_unique<TGLSilhouette>();
  for (int i = 0; i < kSegments; ++i) {
    float s, c;
    SinCosSingle(static_cast<float>(i) * kStep, s, c);
    const TVector4f vertex = sv::Add(sv::Scaled(a, r * s), sv::Scaled(b, r * c));
    silhouette->Vertices()->Add(vertex.X, vertex.Y, vertex.Z, 1.0f);
    silhouette->Indices()->Add(i, (i + 1) % kSegments);
    // Index 21 names the centre vertex, which is appended after the loop; adding it earlier would
    // shift the indices of the ring. The modulo closes the ring, as the last segment runs from 20
    // back to 0.
    if (silhouetteParameters.CappingRequired) silhouette->CapIndices()->Add(kSegments, i, (i + 1) % kSegments);
  }
  if (silhouetteParameters.CappingRequired) silhouette->Vertices()->Add(0.0f, 0.0f, 0.0f, 1.0f);
  return silhouette;
}
