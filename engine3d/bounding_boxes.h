#pragma once
// The engine's two box forms and the free routines on them: TAABB, the
// axis-aligned box (minimum and maximum corner), and THmgBoundingBox, eight
// homogeneous corners that stay exact under rotation. Scene objects use them
// for their extents, for culling and for ray tests against whole sub-trees.
//
// Corner numbering of THmgBoundingBox (the face table depends on it):
//   corner  0    1    2    3    4    5    6    7
//   x       max  max  max  max  min  min  min  min
//   y       max  min  min  max  max  min  min  max
//   z       max  max  min  min  max  max  min  min
// Faces (four corners each, and the coordinate the face fixes):
//   0: 0 1 2 3 x = max    1: 4 5 6 7 x = min
//   2: 0 4 7 3 y = max    3: 1 5 6 2 y = min
//   4: 0 1 5 4 z = max    5: 2 3 7 6 z = min
//
// A valid box has min <= max per axis; nothing here checks it. Pure routines:
// no state, no allocation, callable from any thread.

#include "engine3d/vector_types.h"

struct TAABB {
  TVector3f min;
  TVector3f max;
};

struct THmgBoundingBox {
  TVector4f BBox[8];
};

// The eight corners bit for bit, all four components of each.
bool BoundingBoxesEqual(const THmgBoundingBox& a, const THmgBoundingBox& b);
// out := a grown to hold every corner of b: a corner beyond a face (past every
// one of the face's four corners on the face's axis) moves the face to it; a
// moved face's corners get w = 1. out may be a or b.
void MergeBoundingBoxes(const THmgBoundingBox& a, const THmgBoundingBox& b, THmgBoundingBox& out);
// a := the union of a and b.
void UniteAABB(TAABB& a, const TAABB& b);
// out.max := (|v.x|, |v.y|, |v.z|), out.min := -out.max.
void AABBFromHalfExtents(TAABB& out, const TVector3f& v);
// Each corner := corner x M, all four components.
void TransformBoundingBox(THmgBoundingBox& box, const TMatrix4f& M);
// The box around the eight corners transformed as points (w = 1) by M.
void TransformAABB(TAABB& box, const TMatrix4f& M);
// Both corners multiplied component-wise by f.
void ScaleAABB(TAABB& box, const TVector3f& f);
// The box around the eight corners' x, y, z.
void BoundingBoxToAABB(const THmgBoundingBox& box, TAABB& out);
// The eight corners in the numbering above, w = 1.
void AABBToBoundingBox(const TAABB& aabb, THmgBoundingBox& out);
// Both corners += v.
void OffsetAABB(TAABB& box, const TVector3f& v);
// Each corner's x, y, z += v and its w := 1; returns the box.
THmgBoundingBox& OffsetBoundingBox(THmgBoundingBox& box, const TVector3f& v);
// min <= p <= max on every axis: a point on a face is inside.
bool IsPointInAABB(const TVector3f& p, const TAABB& box);
// The slab test, axes x, y, z in turn. A zero direction component skips the
// axis when the origin lies within its slab and misses otherwise. On a hit
// [tNear, tFar] is the ray's parameter interval inside the box (tNear < 0 when
// the origin is inside); on a miss they hold what was reached when it failed.
bool IntersectRayWithAABB(const TVector3f& origin, const TVector3f& direction, const TAABB& box, float& tNear,
                          float& tFar);
