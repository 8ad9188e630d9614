// Bounding boxes: the corner numbering, merging, transforms and the slab test
// that picking and culling run per object.

#include "engine3d/bounding_boxes.h"
#include "engine3d/vector_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace bounding_boxes_test {

// Checks two forms of a box against coordinates worked out by hand: TAABB, which keeps a min and a
// max point, and THmgBoundingBox, which keeps eight corners with a W each. P and Box build the
// inputs, AABBToBoundingBox leads from the first form to the second, and ExpectBox compares the
// first form axis by axis. Many of the routines change their first argument in place, so a test
// that needs the old value keeps a copy, and consecutive checks on one box build on each other.
TVector3f P(float x, float y, float z) { return TVector3f{{{x, y, z}}}; }

// Takes the two points as given and does not sort them, so a box with min above max can be written
// down too.
TAABB Box(TVector3f min, TVector3f max) { return TAABB{min, max}; }

// A tolerance of 0 asks for equal values, though 0 and -0 still count as equal here.
void ExpectBox(const TAABB& actual, const TAABB& expected, float tolerance, const std::string& what = {}) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(actual.min.V[i], expected.min.V[i], tolerance) << what << " min " << i;
    EXPECT_NEAR(actual.max.V[i], expected.max.V[i], tolerance) << what << " max " << i;
  }
}

TEST(BoundingBoxes, CornersFollowTheNumberingAndFacesFixTheirCoordinate) {
  const TAABB aabb = Box(P(-1, -2, -3), P(4, 5, 6));
  THmgBoundingBox box;
  AABBToBoundingBox(aabb, box);
  // Corners 0 to 3 lie at the largest x, and corner c + 4 is the same corner at the smallest x.
  const float expected[8][3] = {{4, 5, 6},    {4, -2, 6},  {4, -2, -3},  {4, 5, -3},
                                {-1, 5, 6},   {-1, -2, 6}, {-1, -2, -3}, {-1, 5, -3}};
  for (int c = 0; c < 8; ++c) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(box.BBox[c].V[i], expected[c][i]) << "corner " << c << " axis " << i;
    EXPECT_EQ(box.BBox[c].W, 1.0f) << c;
  }
  TAABB back{};
  BoundingBoxToAABB(box, back);
  ExpectBox(back, aabb, 0);

  // Each face table entry: the four corners share the fixed coordinate.
  const int faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 4, 7, 3}, {1, 5, 6, 2}, {0, 1, 5, 4}, {2, 3, 7, 6}};
  // Faces come in pairs per axis, the max side first, so f / 2 is the axis: faces 2 and 3 fix y,
  // at 5 and -2.
  const float faceValue[6] = {4, -1, 5, -2, 6, -3};
  for (int f = 0; f < 6; ++f)
    for (int c : faces[f]) EXPECT_EQ(box.BBox[c].V[f / 2], faceValue[f]) << "face " << f << " corner " << c;
}

TEST(BoundingBoxes, MergeGrowsOnlyTheFacesThatACornerPasses) {
  THmgBoundingBox a, b, out;
  AABBToBoundingBox(Box(P(0, 0, 0), P(1, 1, 1)), a);
  MergeBoundingBoxes(a, a, out);
  EXPECT_TRUE(BoundingBoxesEqual(out, a));

  // This box passes the unit box only at the low y side (-2) and the high x side (3); the other
  // four faces must stay where they are.
  AABBToBoundingBox(Box(P(0.5f, -2, 0.25f), P(3, 0.5f, 0.75f)), b);
  MergeBoundingBoxes(a, b, out);
  THmgBoundingBox expected;
  AABBToBoundingBox(Box(P(0, -2, 0), P(3, 1, 1)), expected);
  EXPECT_TRUE(BoundingBoxesEqual(out, expected));

  // The output may be one of the inputs.
  MergeBoundingBoxes(a, b, b);
  EXPECT_TRUE(BoundingBoxesEqual(b, expected));

  THmgBoundingBox changed = a;
  changed.BBox[5].W = 0;
  EXPECT_FALSE(BoundingBoxesEqual(changed, a));
  changed = a;
  // Corner 6 is the min corner, whose x is 0 here, so only the sign bit changes.
  changed.BBox[6].X = -0.0f;  // 0 and -0 differ bit for bit
  EXPECT_FALSE(BoundingBoxesEqual(changed, a));
}

TEST(BoundingBoxes, AxisAlignedRoutines) {
  TAABB a = Box(P(0, 0, 0), P(1, 1, 1));
  UniteAABB(a, Box(P(-1, 0.5f, 0.5f), P(0.5f, 3, 0.5f)));
  ExpectBox(a, Box(P(-1, 0, 0), P(1, 3, 1)), 0, "unite");

  TAABB half{};
  // The signs of the half extents are dropped: -2 still gives -2 to 2.
  AABBFromHalfExtents(half, P(-2, 3, -0.5f));
  ExpectBox(half, Box(P(-2, -3, -0.5f), P(2, 3, 0.5f)), 0, "half extents");

  // Each point is multiplied without being sorted again, so the factor -1 turns y from -3..3 into
  // min 3 and max -3.
  ScaleAABB(half, P(2, -1, 4));
  ExpectBox(half, Box(P(-4, 3, -2), P(4, -3, 2)), 0, "scale");

  TAABB moved = Box(P(0, 0, 0), P(1, 2, 3));
  OffsetAABB(moved, P(10, -10, 0.5f));
  ExpectBox(moved, Box(P(10, -10, 0.5f), P(11, -8, 3.5f)), 0, "offset");

  THmgBoundingBox box;
  AABBToBoundingBox(Box(P(0, 0, 0), P(1, 1, 1)), box);
  // W is zeroed first to show that the offset sets it to 1 instead of keeping it.
  for (TVector4f& corner : box.BBox) corner.W = 0;
  const THmgBoundingBox& result = OffsetBoundingBox(box, P(1, 2, 3));
  EXPECT_EQ(&result, &box);
  EXPECT_EQ(box.BBox[6].X, 1.0f);
  EXPECT_EQ(box.BBox[0].Z, 4.0f);
  for (const TVector4f& corner : box.BBox) EXPECT_EQ(corner.W, 1.0f);
}

TEST(BoundingBoxes, TransformsRotateTheCornersAndTheAxisAlignedBoxAroundThem) {
  TMatrix4f quarterTurn;
  MakeRotationMatrixZ(std::numbers::pi_v<float> / 2, quarterTurn);
  TAABB aabb = Box(P(1, 2, 3), P(5, 4, 4));  // x extent 4, y extent 2
  TransformAABB(aabb, quarterTurn);
  // Only the swapped extents are checked in x and y, not the position, so the test does not depend
  // on the direction of the turn. The tolerance is there because the float value of pi / 2 is not
  // exact.
  EXPECT_NEAR(aabb.max.X - aabb.min.X, 2, 1e-5);
  EXPECT_NEAR(aabb.max.Y - aabb.min.Y, 4, 1e-5);
  EXPECT_NEAR(aabb.min.Z, 3, 1e-6);
  EXPECT_NEAR(aabb.max.Z, 4, 1e-6);

  // The eight-corner box stays exact: turned back, it is the original.
  THmgBoundingBox box, original;
  AABBToBoundingBox(Box(P(1, 2, 3), P(5, 4, 4)), original);
  box = original;
  TransformBoundingBox(box, quarterTurn);
  TMatrix4f back;
  MakeRotationMatrixZ(-std::numbers::pi_v<float> / 2, back);
  TransformBoundingBox(box, back);
  for (int c = 0; c < 8; ++c)
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(box.BBox[c].V[i], original.BBox[c].V[i], 1e-5) << c << " " << i;

  // A translation moves the box; w takes part in the corner transform.
  TMatrix4f shift;
  MakeTranslationMatrix(P(1, 0, -1), shift);
  TAABB moved = Box(P(0, 0, 0), P(1, 1, 1));
  TransformAABB(moved, shift);
  ExpectBox(moved, Box(P(1, 0, -1), P(2, 1, 0)), 0, "translation");
}

TEST(BoundingBoxes, PointsOnFacesAreInside) {
  const TAABB box = Box(P(-1, -1, -1), P(1, 2, 3));
  struct Case {
    TVector3f p;
    bool inside;
  };
  // A comparison with NaN is false, so the NaN point comes out as outside only if the routine
  // requires each coordinate to be in range, not if it looks for one out of range.
  const Case cases[] = {
      {P(0, 0, 0), true},     {P(1, 0, 0), true},      {P(-1, -1, -1), true}, {P(1, 2, 3), true},
      {P(1.0001f, 0, 0), false}, {P(0, -1.0001f, 0), false}, {P(0, 0, 3.0001f), false},
      {P(std::numeric_limits<float>::quiet_NaN(), 0, 0), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsPointInAABB(c.p, box), c.inside) << c.p.X << ", " << c.p.Y << ", " << c.p.Z;
}

TEST(BoundingBoxes, RayTestFollowsTheSlabs) {
  const TAABB box = Box(P(-1, -1, -1), P(1, 1, 1));
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    TVector3f origin, direction;
    bool hit;
    float tNear, tFar;  // also on a miss: what was reached
  };
  // Distances count in lengths of the direction vector: from the centre with direction z = 2, the
  // faces at -1 and 1 lie at -0.5 and 0.5. "passes beside" spans 4 to 6 in x and -1 to 1 in y, so
  // near 4 exceeds far 1. Slabs go in x, y, z order and a parallel miss stops at once: outside the
  // x slab nothing has been narrowed yet, hence the infinities.
  const Case cases[] = {
      {"head on along x", P(-5, 0, 0), P(1, 0, 0), true, 4, 6},
      {"from inside", P(0, 0, 0), P(0, 0, 2), true, -0.5f, 0.5f},
      {"diagonal", P(-3, -3, -3), P(1, 1, 1), true, 2, 4},
      {"box behind the origin", P(5, 0, 0), P(1, 0, 0), false, -6, -4},
      {"parallel to y, outside the y slab", P(-5, 2, 0), P(1, 0, 0), false, 4, 6},
      {"parallel to y, inside the y slab", P(-5, 0.5f, 0), P(1, 0, 0), true, 4, 6},
      {"parallel to x, outside the x slab", P(3, -5, 0), P(0, 1, 0), false, -inf, inf},
      {"passes beside", P(-5, 0, 0), P(1, 1, 0), false, 4, 1},
      {"grazes an edge", P(-2, 0, 1), P(1, 0, 0), true, 1, 3},
  };
  for (const Case& c : cases) {
    // Odd starting values show that both results are written on a miss as well.
    float tNear = 123, tFar = 456;
    EXPECT_EQ(IntersectRayWithAABB(c.origin, c.direction, box, tNear, tFar), c.hit) << c.name;
    EXPECT_FLOAT_EQ(tNear, c.tNear) << c.name;
    EXPECT_FLOAT_EQ(tFar, c.tFar) << c.name;
  }
}

}  // namespace bounding_boxes_test
