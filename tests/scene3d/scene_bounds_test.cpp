// Scene objects' extents: boxes with and without children, the cached boxes
// and their stale marks, point and ray hits, and the bounding-sphere silhouette.

#include "platform/rtl/assertions.h"
#include "scene3d/base_scene_object.h"
#include "scene3d/stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace scene_bounds_test {

// Builds small trees of scene objects and compares the extents they report with figures worked out
// by hand. The nodes belong to a component on the test's stack, which frees them when the test
// ends. A plain node's box reaches 0.5 from its origin on each axis, and the expected numbers
// follow from that, the node's scale and position, and its children. Reading a cached box empties
// the stale marks, so the order of reads and changes inside a test matters. Rays and silhouettes
// are checked against the bounding sphere, points against the box.
TVector4f V4(float x, float y, float z, float w) { return TVector4f{{{x, y, z, w}}}; }

// The tolerance is absolute. Near 100 neighbouring floats lie about 7.6e-6 apart, so 1e-5 leaves
// room for a single rounding step there. The text in what tells which box failed, since the
// reported line is always inside this helper.
void ExpectAABB(const TAABB& box, const TVector3f& min, const TVector3f& max, const std::string& what) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(box.min.V[i], min.V[i], 1e-5) << what << " min " << i;
    EXPECT_NEAR(box.max.V[i], max.V[i], 1e-5) << what << " max " << i;
  }
}

// Reduces a corner box to its minimum and maximum so that ExpectAABB can check it. The order of
// the corners is therefore not part of the comparison.
TAABB AABBOfBox(const THmgBoundingBox& box) {
  TAABB out;
  BoundingBoxToAABB(box, out);
  return out;
}

// A node whose own box is twice the base's.
class TWideNode : public TGLBaseSceneObject {
public:
  using TGLBaseSceneObject::TGLBaseSceneObject;
  // The description is built on the first call and keeps one address from then on. It links the
  // name to the parent class and to the function that constructs the node.
  static const TGLSceneObjectClass& StaticClass() {
    static const TGLSceneObjectClass info("TBoundsTestWideNode", &TGLBaseSceneObject::StaticClass(),
                                          &TGLSceneObjectClass::Construct<TWideNode>);
    return info;
  }
  // Without this override the node would report the base's class, and the ClassName check in the
  // ray test would fail.
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }
  // These are half extents: 1 gives a box from -1 to 1 on each axis and a bounding sphere of
  // radius sqrt(3). W is 0 because this is a size, not a point.
  TVector4f AxisAlignedDimensionsUnscaled() override { return V4(1, 1, 1, 0); }
};

}  // namespace scene_bounds_test

namespace sbt = scene_bounds_test;

// Along X the child covers 2.5 to 3.5 in the parent's space, so the joint box runs from -0.5 to
// 3.5. The parent's scale of 2 makes that -1 to 7, and its position at 100 makes it 99 to 107.
TEST(SceneObjectBounds, BoxesCoverTheChildrenInTheirPlaces) {
  TComponent form(nullptr);
  auto* top = new TGLBaseSceneObject(&form);
  top->Scale()->SetVector(2, 1, 1);
  top->Position()->SetPoint(100, 0, 0);
  auto* child = new TGLBaseSceneObject(&form);
  top->AddChild(child);
  child->Position()->SetPoint(3, 0, 0);
  // The radius is half the box's diagonal, sqrt(3 * 0.25), and leaves the child out even though it
  // lies farther away. The scaled form uses half extents 1, 0.5 and 0.5.
  EXPECT_FLOAT_EQ(top->BoundingSphereRadiusUnscaled(), std::sqrt(0.75f));
  EXPECT_FLOAT_EQ(top->BoundingSphereRadius(), std::sqrt(1.0f + 0.25f + 0.25f));
  sbt::ExpectAABB(top->AxisAlignedBoundingBoxUnscaled(false), {{{-0.5f, -0.5f, -0.5f}}}, {{{0.5f, 0.5f, 0.5f}}}, "own");
  sbt::ExpectAABB(top->AxisAlignedBoundingBoxUnscaled(true), {{{-0.5f, -0.5f, -0.5f}}}, {{{3.5f, 0.5f, 0.5f}}},
                  "with child");
  // This box has the node's own scale but not its position; the absolute form adds the 100.
  sbt::ExpectAABB(top->AxisAlignedBoundingBox(true), {{{-1, -0.5f, -0.5f}}}, {{{7, 0.5f, 0.5f}}}, "scaled");
  sbt::ExpectAABB(top->AxisAlignedBoundingBoxAbsolute(true), {{{99, -0.5f, -0.5f}}}, {{{107, 0.5f, 0.5f}}}, "absolute");
  sbt::ExpectAABB(sbt::AABBOfBox(top->BoundingBox(false)), {{{-1, -0.5f, -0.5f}}}, {{{1, 0.5f, 0.5f}}}, "corners");
  sbt::ExpectAABB(sbt::AABBOfBox(top->BoundingBoxAbsolute(false)), {{{99, -0.5f, -0.5f}}}, {{{101, 0.5f, 0.5f}}},
                  "absolute corners");
  // The cached forms take no flag and include the children, so they must agree with the calls
  // above that pass true.
  sbt::ExpectAABB(top->AxisAlignedBoundingBoxEx(), {{{-1, -0.5f, -0.5f}}}, {{{7, 0.5f, 0.5f}}}, "cached");
  sbt::ExpectAABB(top->AxisAlignedBoundingBoxAbsoluteEx(), {{{99, -0.5f, -0.5f}}}, {{{107, 0.5f, 0.5f}}},
                  "cached absolute");
}

TEST(SceneObjectBounds, BoxMarksClimbAndTheCachedBoxesFollowChanges) {
  TComponent form(nullptr);
  auto* top = new TGLBaseSceneObject(&form);
  auto* mid = new TGLBaseSceneObject(&form);
  auto* low = new TGLBaseSceneObject(&form);
  top->AddChild(mid);
  mid->AddChild(low);
  low->Position()->SetPoint(0, 4, 0);
  // This read does two jobs: it checks 4 + 0.5 = 4.5 and it empties the marks. Without it the
  // marks a new node starts with would hide the ones that climb later.
  sbt::ExpectAABB(top->AxisAlignedBoundingBoxAbsoluteEx(), {{{-0.5f, -0.5f, -0.5f}}}, {{{0.5f, 4.5f, 0.5f}}}, "start");
  EXPECT_TRUE(top->BBChanges().Empty());
  EXPECT_TRUE(mid->BBChanges().Empty());
  // A recompiled display list of the lowest node climbs to every ancestor.
  low->ClearStructureChanged();
  // The node that changed carries the structure mark, while its ancestors carry just the child
  // mark. Whole sets are compared, so an extra mark fails too.
  EXPECT_EQ(low->BBChanges(), TObjectBBChanges{oBBcStructure});
  EXPECT_EQ(mid->BBChanges(), TObjectBBChanges{oBBcChild});
  EXPECT_EQ(top->BBChanges(), TObjectBBChanges{oBBcChild});
  (void)top->BoundingBoxIncludingChildrenEx();
  // Moving a grandchild, inserting and removing a child: the cache sees each.
  low->Position()->SetPoint(0, -6, 0);
  // The lower edge is -6 - 0.5 = -6.5. The upper edge drops from 4.5 back to 0.5, which shows that
  // the box is rebuilt and not merely enlarged.
  sbt::ExpectAABB(top->AxisAlignedBoundingBoxAbsoluteEx(), {{{-0.5f, -6.5f, -0.5f}}}, {{{0.5f, 0.5f, 0.5f}}}, "moved");
  auto* far = new TGLBaseSceneObject(&form);
  far->Position()->SetPoint(10, 0, 0);
  top->Insert(0, far);
  sbt::ExpectAABB(top->AxisAlignedBoundingBoxAbsoluteEx(), {{{-0.5f, -6.5f, -0.5f}}}, {{{10.5f, 0.5f, 0.5f}}},
                  "inserted");
  // With false the removal concerns this node alone. It stays alive under the form, yet its reach
  // to 10.5 must vanish from the parent's box.
  top->Remove(far, false);
  sbt::ExpectAABB(top->AxisAlignedBoundingBoxAbsoluteEx(), {{{-0.5f, -6.5f, -0.5f}}}, {{{0.5f, 0.5f, 0.5f}}},
                  "removed");
  // The deletion happens one level below top, so the mark has to climb through mid before top
  // knows that its cached box is stale.
  mid->DeleteChildren();
  EXPECT_TRUE(top->BBChanges().Contains(oBBcChild));
  sbt::ExpectAABB(top->AxisAlignedBoundingBoxAbsoluteEx(), {{{-0.5f, -0.5f, -0.5f}}}, {{{0.5f, 0.5f, 0.5f}}},
                  "deleted");
}

TEST(SceneObjectBounds, PointsInsideTheScaledBoxAndRaysAgainstTheSphere) {
  TComponent form(nullptr);
  auto* node = new sbt::TWideNode(&form);
  node->Position()->SetPoint(0, 0, -10);
  struct PointCase {
    TVector4f point;
    bool inside;
  };
  // Points are given in world space. With the centre at z = -10 and a half extent of 1, z = -9.01
  // is 0.99 away and inside, while z = -8.9 is 1.1 away and outside.
  for (const PointCase& c : std::vector<PointCase>{{sbt::V4(0, 0, -10, 1), true},
                                                   {sbt::V4(0.99f, -0.99f, -9.01f, 1), true},
                                                   {sbt::V4(1.01f, 0, -10, 1), false},
                                                   {sbt::V4(0, 0, -8.9f, 1), false}})
    EXPECT_EQ(node->PointInObject(c.point), c.inside) << c.point.X << " " << c.point.Y << " " << c.point.Z;
  // The sevens are a filler that no expected result contains, so a missing write shows up.
  TVector4f hit = sbt::V4(7, 7, 7, 7), normal = hit;
  ASSERT_TRUE(node->RayCastIntersect(sbt::V4(0, 0, 0, 1), sbt::V4(0, 0, -1, 0), &hit, &normal));
  const float r = std::sqrt(3.0f);
  // The ray stops at the sphere, not at the box: the near hit is -10 + 1.732 = -8.268, whereas the
  // box face lies at -9. The normal points back towards the ray's start.
  EXPECT_NEAR(hit.Z, -10 + r, 1e-5);
  EXPECT_NEAR(normal.Z, 1, 1e-6);
  EXPECT_EQ(normal.W, 0);
  TVector4f untouched = sbt::V4(7, 7, 7, 7);
  // The ray passes 5 units from the centre, well beyond the radius of 1.732. A miss must leave the
  // hit point as it was, and the normal may be passed as null.
  EXPECT_FALSE(node->RayCastIntersect(sbt::V4(0, 5, 0, 1), sbt::V4(0, 0, -1, 0), &untouched, nullptr));
  EXPECT_EQ(untouched.X, 7);
  // The sphere lies behind the start of this ray, so it is a miss. Both output arguments may be
  // left out.
  EXPECT_FALSE(node->RayCastIntersect(sbt::V4(0, 0, 0, 1), sbt::V4(0, 0, 1, 0)));
  EXPECT_EQ(node->ClassName(), "TBoundsTestWideNode");
}

TEST(SceneObjectBounds, SilhouetteIsACircleOfTheBoundingSphere) {
  TComponent form(nullptr);
  auto* node = new TGLBaseSceneObject(&form);
  const float r = node->BoundingSphereRadiusUnscaled();
  for (bool capping : {false, true}) {
    const auto silhouette = node->GenerateSilhouette(TGLSilhouetteParameters{{{{0, 0, 5}}}, {}, ssParallel, capping});
    // The circle has 21 vertices, and capping appends its centre as index 21. A wrong count ends
    // the test here, before the loop reads by index.
    ASSERT_EQ(silhouette->Vertices()->Count(), capping ? 22 : 21);
    for (int i = 0; i < 21; ++i) {
      const TVector4f v = silhouette->Vertices()->Get(i);
      // The circle is drawn at 0.98 of the sphere's radius: 0.98 * 0.866 = 0.849. It lies in the
      // XY plane because the light runs along Z.
      EXPECT_NEAR(std::hypot(v.X, v.Y), 0.98f * r, 1e-5) << i;
      EXPECT_EQ(v.Z, 0);
      EXPECT_EQ(v.W, 1);
      EXPECT_EQ(silhouette->Indices()->Get(2 * i), i);
      // Index pairs form a closed outline: 0-1, 1-2 and so on, with the modulo turning the last
      // pair into 20-0. That makes 21 * 2 = 42 indices.
      EXPECT_EQ(silhouette->Indices()->Get(2 * i + 1), (i + 1) % 21);
    }
    EXPECT_EQ(silhouette->Indices()->Count(), 42);
    if (capping) {
      ASSERT_EQ(silhouette->CapIndices()->Count(), 63);
      for (int i = 0; i < 21; ++i) {
        // The cap is a fan of 21 triangles, 63 indices, each starting at the centre vertex and
        // ending at the next rim vertex, which wraps to 0 after 20.
        EXPECT_EQ(silhouette->CapIndices()->Get(3 * i), 21);
        EXPECT_EQ(silhouette->CapIndices()->Get(3 * i + 2), (i + 1) % 21);
      }
      const TVector4f centre = silhouette->Vertices()->Get(21);
      EXPECT_EQ(centre.X, 0);
      EXPECT_EQ(centre.W, 1);
    } else {
      EXPECT_EQ(silhouette->CapIndices()->Count(), 0);
    }
  }
  // Seen from a point the circle is the apparent radius d r / sqrt(d^2 - r^2).
  const auto omni = node->GenerateSilhouette(TGLSilhouetteParameters{{{{0, 3, 0}}}, {}, ssOmni, false});
  const TVector4f v = omni->Vertices()->Get(4);
  // With d = 3 and r * r = 0.75 the apparent radius is 3 * 0.866 / sqrt(8.25) = 0.905, and 0.98 of
  // it is 0.886. The viewpoint lies on the Y axis, so the circle lies in the XZ plane.
  EXPECT_NEAR(std::hypot(v.X, v.Z), 0.98f * 3 * r / std::sqrt(9 - r * r), 1e-5);
  EXPECT_EQ(v.Y, 0);
  // A style outside the known ones must raise an assertion and not fall through to one of the two
  // handled shapes.
  EXPECT_THROW(node->GenerateSilhouette(TGLSilhouetteParameters{{{{0, 0, 5}}}, {}, static_cast<TGLSilhouetteStyle>(7),
                                                                 false}),
               EAssertionFailed);
}
