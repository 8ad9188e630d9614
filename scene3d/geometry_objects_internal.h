#pragma once

// Ray tests, setters and alignment shared by the quadric objects and the
// solids built on the same local frame (axis along local Y). Internal to the
// scene library.

#include "engine3d/polynomials.h"
#include "engine3d/vector_types.h"
#include "scene3d/base_scene_object.h"
#include "scene3d/geometry_objects.h"
#include "scene3d/scene_vectors.h"

#include <optional>

namespace geometry_objects_unit {

template <class T, class V>
void SetAndChange(TGLBaseSceneObject& object, T& field, V value) {
  if (field == value) return;
  field = value;
  object.StructureChanged();
}

// A ray in an object's local frame: start point and unit direction.
struct TLocalRay {
  TVector4f s{};
  TVector4f d{};
};

TLocalRay LocalRay(TGLBaseSceneObject& object, const TVector4f& rayStart, const TVector4f& rayVector);

// A candidate hit of a ray test in local coordinates.
struct THit {
  double t = 0;
  TVector4f point{};
  TVector4f normal{};
};

void KeepNearer(std::optional<THit>& best, const THit& hit);

TVector4f PointAt(const TVector4f& s, const TVector4f& d, double t);

// The roots of c0 + c1 t + c2 t^2 that are >= 0, ascending.
TDoubleArray NonNegativeRoots(double c0, double c1, double c2);

// The first point ahead of the ray on the straight wall x^2 + z^2 = radius^2
// between y = bottom and y = top; the normal points away from the axis, or
// towards it for an inner wall. firstMeetingOnly: only where the ray first
// meets the endless wall counts, as for a closed solid.
void TestWall(const TVector4f& s, const TVector4f& d, float radius, float bottom, float top, bool inner,
              std::optional<THit>& best, bool firstMeetingOnly = false);

// The end plane y = level hit ahead of the start within the ring
// innerRadius .. outerRadius around the axis.
void TestEnd(const TVector4f& s, const TVector4f& d, float level, float innerRadius, float outerRadius, float normalY,
             std::optional<THit>& best);

bool ReportHit(TGLBaseSceneObject& object, const std::optional<THit>& hit, TVector4f* intersectPoint,
               TVector4f* intersectNormal);

// The local Y range of a body of the given height placed by its alignment.
struct TAlignedSpan {
  float bottom = 0;
  float top = 0;
};

TAlignedSpan AlignedSpan(TCylinderAlignment alignment, float height);

// Places a body along the segment start..end (absolute): positioned at the
// start, Up along the segment (in the parent's frame), Height its length,
// lifted by half of it and centred.
template <class TBody>
void AlignBetween(TBody& body, const TVector4f& startPoint, const TVector4f& endPoint) {
  namespace gsv = ::scene3d_vectors;
  body.SetAbsolutePosition(gsv::WithW(startPoint, 1));
  TVector4f d = gsv::WithW(gsv::Sub(endPoint, startPoint), 0);
  if (body.Parent() != nullptr) d = body.Parent()->AbsoluteToLocal(d);
  body.Up()->SetVector(d.X, d.Y, d.Z);
  body.SetHeight(gsv::Length3(d));
  body.Lift(body.Height() * 0.5f);
  body.SetAlignment(caCenter);
}

}  // namespace geometry_objects_unit
