/*
 * Builds, grows, moves and tests boxes in two forms, the min/max pair and the eight numbered
 * corners, with BoundingBoxToAABB and AABBToBoundingBox converting between them. Two constant
 * tables carry the corner numbering: kCornerIsMax expands a pair into corners, and kFaces tells
 * the merge which corners move together. Transforming a min/max box goes through the corner form
 * and then shrinks back to an axis-aligned result. Calls share nothing but these constants, and
 * results go to the caller's references.
 */
#include "engine3d/bounding_boxes.h"

#include "engine3d/vector_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace bounding_boxes_unit {

struct TBoxFace {
  int corners[4];
  int axis;
  bool isMax;
};

// Must agree with kCornerIsMax: the four corners of a face take the same max or min side on its
// axis. Face 3, for example, lists corners 1, 5, 6 and 2, which all have false in the y column.
constexpr TBoxFace kFaces[6] = {
    {{0, 1, 2, 3}, 0, true}, {{4, 5, 6, 7}, 0, false}, {{0, 4, 7, 3}, 1, true},
    {{1, 5, 6, 2}, 1, false}, {{0, 1, 5, 4}, 2, true}, {{2, 3, 7, 6}, 2, false},
};

// Which corner of the box (max = true) each corner takes on x, y, z.
constexpr bool kCornerIsMax[8][3] = {
    {true, true, true},   {true, false, true},   {true, false, false},  {true, true, false},
    {false, true, true},  {false, false, true},  {false, false, false}, {false, true, false},
};

// The value must lie strictly outside all four corners, so a tilted face counts as passed only
// beyond its outermost corner. The negated comparisons also make a NaN fail, so it never moves a
// face.
bool IsBeyondFace(const THmgBoundingBox& box, const TBoxFace& face, float value) {
  for (int corner : face.corners) {
    const float faceValue = box.BBox[corner].V[face.axis];
    if (face.isMax ? !(value > faceValue) : !(value < faceValue)) return false;
  }
  return true;
}

// The box must already hold a real point. Callers seed it with one of the points, because starting
// from zeros would pull the origin into the result.
void GrowAABB(TAABB& box, const TVector3f& p) {
  for (int i = 0; i < 3; ++i) {
    box.min.V[i] = std::min(box.min.V[i], p.V[i]);
    box.max.V[i] = std::max(box.max.V[i], p.V[i]);
  }
}

}  // namespace bounding_boxes_unit

bool BoundingBoxesEqual(const THmgBoundingBox& a, const THmgBoundingBox& b) {
  for (int i = 0; i < 8; ++i)
    if (!HmgVectorsEqual(a.BBox[i], b.BBox[i])) return false;
  return true;
}

void MergeBoundingBoxes(const THmgBoundingBox& a, const THmgBoundingBox& b, THmgBoundingBox& out) {
  THmgBoundingBox merged = a;
  const THmgBoundingBox other = b;  // out may alias b
  for (const TVector4f& corner : other.BBox) {
    for (const auto& face : bounding_boxes_unit::kFaces) {
      const float value = corner.V[face.axis];
      // Tested against the box as grown so far. If a spans x -1..1 and b reaches x = 3, the first
      // such corner moves face 0 to 3 and later corners at 3 no longer pass.
      if (!bounding_boxes_unit::IsBeyondFace(merged, face, value)) continue;
      for (int c : face.corners) {
        merged.BBox[c].V[face.axis] = value;
        merged.BBox[c].W = 1;
      }
    }
  }
  out = merged;
}

// There is no marker for an empty box: a zeroed one counts as the point at the origin and draws
// the union there.
void UniteAABB(TAABB& a, const TAABB& b) {
  for (int i = 0; i < 3; ++i) {
    a.min.V[i] = std::min(a.min.V[i], b.min.V[i]);
    a.max.V[i] = std::max(a.max.V[i], b.max.V[i]);
  }
}

void AABBFromHalfExtents(TAABB& out, const TVector3f& v) {
  for (int i = 0; i < 3; ++i) {
    out.max.V[i] = std::fabs(v.V[i]);
    out.min.V[i] = -out.max.V[i];
  }
}

void TransformBoundingBox(THmgBoundingBox& box, const TMatrix4f& M) {
  for (TVector4f& corner : box.BBox) TransformHmgVector(corner, M, corner);
}

void TransformAABB(TAABB& box, const TMatrix4f& M) {
  THmgBoundingBox corners;
  AABBToBoundingBox(box, corners);
  // Corner 6 is the minimum corner: the new box starts there.
  TVector3f first;
  // Seeding with a transformed corner keeps the origin out of the result when the box lies far
  // from it.
  TransformAffinePoint(TVector3f{{{box.min.X, box.min.Y, box.min.Z}}}, M, first);
  TAABB result{first, first};
  for (const TVector4f& corner : corners.BBox) {
    TVector3f p;
    TransformAffinePoint(TVector3f{{{corner.X, corner.Y, corner.Z}}}, M, p);
    bounding_boxes_unit::GrowAABB(result, p);
  }
  box = result;
}

void ScaleAABB(TAABB& box, const TVector3f& f) {
  MultiplyAffineVectorComponents(box.min, f);
  MultiplyAffineVectorComponents(box.max, f);
}

// W is not read, so the corners are taken as they stand, without a division by w.
void BoundingBoxToAABB(const THmgBoundingBox& box, TAABB& out) {
  const TVector3f first{{{box.BBox[0].X, box.BBox[0].Y, box.BBox[0].Z}}};
  TAABB result{first, first};
  for (const TVector4f& corner : box.BBox)
    bounding_boxes_unit::GrowAABB(result, TVector3f{{{corner.X, corner.Y, corner.Z}}});
  out = result;
}

void AABBToBoundingBox(const TAABB& aabb, THmgBoundingBox& out) {
  for (int c = 0; c < 8; ++c) {
    for (int i = 0; i < 3; ++i)
      out.BBox[c].V[i] = bounding_boxes_unit::kCornerIsMax[c][i] ? aabb.max.V[i] : aabb.min.V[i];
    out.BBox[c].W = 1;
  }
}

void OffsetAABB(TAABB& box, const TVector3f& v) {
  AddToAffineVector(box.min, v);
  AddToAffineVector(box.max, v);
}

THmgBoundingBox& OffsetBoundingBox(THmgBoundingBox& box, const TVector3f& v) {
  for (TVector4f& corner : box.BBox) {
    corner.X += v.X;
    corner.Y += v.Y;
    corner.Z += v.Z;
    corner.W = 1;
  }
  return box;
}

// Written as a negated conjunction so that a NaN coordinate counts as outside.
bool IsPointInAABB(const TVector3f& p, const TAABB& box) {
  for (int i = 0; i < 3; ++i)
    if (!(p.V[i] >= box.min.V[i] && p.V[i] <= box.max.V[i])) return false;
  return true;
}

bool IntersectRayWithAABB(const TVector3f& origin, const TVector3f& direction, const TAABB& box, float& tNear,
                          float& tFar) {
  // An unbounded interval lets the first slab set both ends. It stays infinite if the direction is
  // all zero and the origin is inside.
  tNear = -std::numeric_limits<float>::infinity();
  tFar = std::numeric_limits<float>::infinity();
  for (int i = 0; i < 3; ++i) {
    if (direction.V[i] != 0) {
      const float inv = 1 / direction.V[i];
      float t1 = (box.min.V[i] - origin.V[i]) * inv;
      float t2 = (box.max.V[i] - origin.V[i]) * inv;
      // A negative direction component meets the max plane first, so the two are put in order of
      // entry and exit.
      if (t1 > t2) std::swap(t1, t2);
      tNear = std::max(tNear, t1);
      tFar = std::min(tFar, t2);
      // Fails when the slab intervals do not overlap or the box lies wholly behind the origin;
      // touching at one parameter still hits. From (-2,0,0) along (1,0,0) into a box of -1..1, x
      // gives 1 and 3, y and z are skipped, and the result is [1, 3].
      if (tNear > tFar || tFar < 0) return false;
    } else if (origin.V[i] < box.min.V[i] || origin.V[i] > box.max.V[i]) {
      return false;
    }
  }
  return true;
}
