// Node lists: the node's components and their notifications, the list's
// adding forms, arc, geometry queries, whole-list transforms with their single
// notification, update brackets, copies, and the GLU-tessellated polygon as the
// recording GL table sees it.

#include "engine3d/base_classes.h"
#include "engine3d/coordinates.h"
#include "platform/rtl/assertions.h"
#include "scene3d/glu_tessellator.h"
#include "scene3d/multi_polygon.h"
#include "scene3d/nodes.h"
#include "tests/scene3d/recorded_triangles.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace nodes_test {

// An owner that counts the changes it hears from its node lists.
class TListeningOwner : public TGLUpdateAbleComponent {
public:
  TListeningOwner() : TGLUpdateAbleComponent(nullptr) {}
  // The base method is not called, so the counter holds exactly the calls that reach this owner,
  // and lastSender keeps only the latest of them.
  void NotifyChange(TObject* Sender) override {
    ++changes;
    lastSender = Sender;
  }
  int changes = 0;
  TObject* lastSender = nullptr;
};

// Compares with an absolute tolerance of 1e-5 per component. The checks are non-fatal, so a wrong
// vector reports every component that is off, each labelled with what.
void ExpectVector(const TVector3f& v, float x, float y, float z, const char* what) {
  EXPECT_NEAR(v.X, x, 1e-5) << what;
  EXPECT_NEAR(v.Y, y, 1e-5) << what;
  EXPECT_NEAR(v.Z, z, 1e-5) << what;
}

TEST(Nodes, TheAddingFormsSetWAndEachTellsTheOwner) {
  TListeningOwner owner;
  TGLNodes nodes(&owner);
  TGLCoordinates4 coords(nullptr);
  coords.Initialize(TVector4f{{{7, 8, 9, 0.5f}}});

  struct Case {
    const char* form;
    std::function<void()> add;
    TVector4f expected;
  };
  // The cases run in order on one shared list, so each form appends behind the earlier ones and
  // Last() is the node just added. The forms differ in w: x, y, z gives 1, three components give
  // 0, and the other two carry over the w they are handed.
  const Case cases[] = {
      {"x, y, z", [&] { nodes.AddNode(1, 2, 3); }, {{{1, 2, 3, 1}}}},
      {"three components",
       [&] {
         nodes.AddNode(TVector3f{{{4, 5, 6}}});
       },
       {{{4, 5, 6, 0}}}},
      {"four components",
       [&] {
         nodes.AddNode(TVector4f{{{1, 1, 1, 2}}});
       },
       {{{1, 1, 1, 2}}}},
      {"coordinates", [&] { nodes.AddNode(&coords); }, {{{7, 8, 9, 0.5f}}}},
  };
  for (const Case& c : cases) {
    owner.changes = 0;
    c.add();
    const TVector4f& got = nodes.Last()->AsVector();
    EXPECT_EQ(got.X, c.expected.X) << c.form;
    EXPECT_EQ(got.Y, c.expected.Y) << c.form;
    EXPECT_EQ(got.Z, c.expected.Z) << c.form;
    EXPECT_EQ(got.W, c.expected.W) << c.form;
    // Only a lower bound: the test requires that the owner hears of the addition, not how many
    // times.
    EXPECT_GE(owner.changes, 1) << c.form;
    EXPECT_EQ(owner.lastSender, &nodes) << c.form;
  }
  EXPECT_EQ(nodes.Count(), 4);
  EXPECT_EQ(nodes.First()->AsVector().X, 1);
  EXPECT_EQ(nodes.FindItemID(nodes.Items(2)->ID()), nodes.Items(2));
}

TEST(Nodes, EveryWriteToANodeNotifiesWithoutComparing) {
  TListeningOwner owner;
  TGLNodes nodes(&owner);
  nodes.AddNode(0, 0, 0);
  TGLNode* node = nodes.First();
  // The order matters for the checks after the loop. SetW(4) is followed by a vector write that
  // sets w to 1, so the 0 found at the end can only come from the affine write, which runs last.
  const std::function<void()> writes[] = {
      [&] { node->SetX(0); },  // the same value still notifies
      [&] { node->SetY(2); },
      [&] { node->SetZ(3); },
      [&] { node->SetW(4); },
      [&] {
        node->SetAsVector(TVector4f{{{1, 1, 1, 1}}});
      },
      [&] {
        node->SetAsAffineVector(TVector3f{{{5, 6, 7}}});
      },
  };
  for (const auto& write : writes) {
    owner.changes = 0;
    write();
    EXPECT_EQ(owner.changes, 1);
  }
  // The affine write cleared w.
  EXPECT_EQ(node->W(), 0);
  // Index 2 is z, so the address must lead to the components stored one after another as x, y, z.
  EXPECT_EQ(node->AsAddress()[2], 7);
}

TEST(Nodes, AWriteInsideTheUpdateBracketNotifiesOnlyWhenItCloses) {
  TListeningOwner owner;
  TGLNodes nodes(&owner);
  nodes.AddNode(1, 1, 1);
  // AddNode has already notified the owner; without this reset its calls would be counted as the
  // bracket's.
  owner.changes = 0;
  nodes.BeginUpdate();
  nodes.First()->SetX(5);
  nodes.Translate(TVector3f{{{1, 0, 0}}});
  EXPECT_EQ(owner.changes, 0);
  // Two changes are pending here, one from the node and one from the whole list, and closing the
  // bracket merges them into a single call.
  nodes.EndUpdate();
  EXPECT_EQ(owner.changes, 1);
  // 5 from SetX plus 1 from Translate: the bracket holds back the notification, while both writes
  // still take effect in their order.
  EXPECT_EQ(nodes.First()->X(), 6);
}

TEST(Nodes, AnArcAppendsItsPointsWithOneNotification) {
  TListeningOwner owner;
  TGLNodes nodes(&owner);
  // Two segments from 0 to 90 degrees need three points, at 0, 45 and 90 degrees. On the unit
  // circle these are (1, 0), (r, r) and (0, 1) with r about 0.7071.
  nodes.AddXYArc(1, 1, 0, 90, 2, TVector3f{});
  ASSERT_EQ(nodes.Count(), 3);
  EXPECT_EQ(owner.changes, 1);
  const float r = std::numbers::sqrt2_v<float> / 2;
  const float expected[3][2] = {{1, 0}, {r, r}, {0, 1}};
  for (int i = 0; i < 3; ++i) {
    const TVector4f& p = nodes.Items(i)->AsVector();
    EXPECT_NEAR(p.X, expected[i][0], 1e-6) << i;
    EXPECT_NEAR(p.Y, expected[i][1], 1e-6) << i;
    EXPECT_EQ(p.Z, 0) << i;
    EXPECT_EQ(p.W, 1) << i;
  }

  // An ellipse arc around a centre keeps the centre's z.
  TGLNodes ellipse(nullptr);
  // One segment gives just the two ends. With radii 2 and 3, 90 degrees lands at (10 + 0, 20 + 3)
  // and 180 degrees at (10 - 2, 20 + 0).
  ellipse.AddXYArc(2, 3, 90, 180, 1, TVector3f{{{10, 20, 5}}});
  ASSERT_EQ(ellipse.Count(), 2);
  ExpectVector(ellipse.Items(0)->AsAffineVector(), 10, 23, 5, "start");
  ExpectVector(ellipse.Items(1)->AsAffineVector(), 8, 20, 5, "stop");
}

TEST(Nodes, AnArcOfNoSegmentsAppendsNothing) {
  TListeningOwner owner;
  TGLNodes nodes(&owner);
  // Zero and a negative count must behave alike: no end point is added, and the owner is not told
  // of a change that did not happen.
  for (int segments : {0, -3}) nodes.AddXYArc(1, 1, 0, 90, segments, TVector3f{});
  EXPECT_EQ(nodes.Count(), 0);
  EXPECT_EQ(owner.changes, 0);
}

TEST(Nodes, VectorIsTheDirectionAtANodeSearchingPastCoincidingNodes) {
  struct Case {
    const char* name;
    std::vector<TVector3f> path;
    int index;
    TVector3f expected;
  };
  // An inner node takes its direction from its neighbours, and the result has length one: (2, 0,
  // 0) - (0, 0, 0) becomes (1, 0, 0). In the forward search node 1 coincides with node 0, so node
  // 2 at (0, 2, 0) decides and gives (0, 1, 0). When no distinct node exists the result must be
  // the zero vector rather than a division by a zero length.
  const Case cases[] = {
      {"middle", {{{{0, 0, 0}}}, {{{1, 0, 0}}}, {{{2, 0, 0}}}}, 1, {{{1, 0, 0}}}},
      {"first, forward search", {{{{0, 0, 0}}}, {{{0, 0, 0}}}, {{{0, 2, 0}}}}, 0, {{{0, 1, 0}}}},
      {"last, backward search", {{{{0, 0, 0}}}, {{{0, 0, 3}}}, {{{0, 0, 3}}}}, 2, {{{0, 0, 1}}}},
      {"last", {{{{0, 0, 0}}}, {{{0, 4, 0}}}}, 1, {{{0, 1, 0}}}},
      {"all equal", {{{{1, 1, 1}}}, {{{1, 1, 1}}}, {{{1, 1, 1}}}}, 1, {{{0, 0, 0}}}},
      {"single node", {{{{1, 1, 1}}}}, 0, {{{0, 0, 0}}}},
  };
  for (const Case& c : cases) {
    TGLNodes nodes(nullptr);
    for (const TVector3f& p : c.path) nodes.AddNode(p);
    ExpectVector(nodes.Vector(c.index), c.expected.X, c.expected.Y, c.expected.Z, c.name);
  }
}

TEST(Nodes, VectorOutsideTheListIsAnAssertionFailure) {
  TGLNodes nodes(nullptr);
  nodes.AddNode(0, 0, 0);
  nodes.AddNode(1, 0, 0);
  // The two nearest indices outside a list of two nodes, whose valid range is 0 to 1.
  for (int index : {-1, 2}) {
    try {
      nodes.Vector(index);
      // Reached only if no exception was thrown, so a missing assertion fails the test instead of
      // passing unnoticed.
      ADD_FAILURE() << index;
    } catch (const EAssertionFailed& e) {
      // rfind with position 0 tests for a prefix; the rest of the message is left free.
      EXPECT_EQ(std::string(e.what()).rfind("Assertion failure", 0), 0u) << e.what();
    }
  }
}

TEST(Nodes, RotationsTurnEveryNodeWithOneNotification) {
  using Rotate = void (TGLNodes::*)(float);
  struct Case {
    const char* name;
    Rotate rotate;
    TVector3f from, to;
  };
  // The expected results fix the sense of a positive angle. Seen from the positive end of the
  // axis, nodes turn counter-clockwise around y and z but clockwise around x, so the x cases can't
  // be derived from the other two by analogy.
  const Case cases[] = {
      {"x: y to -z", &TGLNodes::RotateAroundX, {{{0, 1, 0}}}, {{{0, 0, -1}}}},
      {"x: z to y", &TGLNodes::RotateAroundX, {{{0, 0, 1}}}, {{{0, 1, 0}}}},
      {"y: x to -z", &TGLNodes::RotateAroundY, {{{1, 0, 0}}}, {{{0, 0, -1}}}},
      {"y: z to x", &TGLNodes::RotateAroundY, {{{0, 0, 1}}}, {{{1, 0, 0}}}},
      {"z: x to y", &TGLNodes::RotateAroundZ, {{{1, 0, 0}}}, {{{0, 1, 0}}}},
      {"z: y to -x", &TGLNodes::RotateAroundZ, {{{0, 1, 0}}}, {{{-1, 0, 0}}}},
  };
  for (const Case& c : cases) {
    TListeningOwner owner;
    TGLNodes nodes(&owner);
    nodes.AddNode(c.from);
    // A second, equal node shows that the rotation reaches beyond the first node and that the
    // owner is told once per call, not once per node.
    nodes.AddNode(c.from);
    owner.changes = 0;
    (nodes.*c.rotate)(90);
    EXPECT_EQ(owner.changes, 1) << c.name;
    for (int i = 0; i < 2; ++i) ExpectVector(nodes.Items(i)->AsAffineVector(), c.to.X, c.to.Y, c.to.Z, c.name);
  }
}

TEST(Nodes, TranslateAndScaleMoveEveryNodeWithOneNotification) {
  TListeningOwner owner;
  TGLNodes nodes(&owner);
  nodes.AddNode(1, 2, 3);
  nodes.AddNode(-1, 0, 4);
  owner.changes = 0;
  // The first node goes (1, 2, 3) to (2, 3, 4), then (4, 9, 16), then (2, 4.5, 8). The second goes
  // (-1, 0, 4) to (0, 1, 5), then (0, 3, 20), then (0, 1.5, 10). Scaling before translating would
  // give other values.
  nodes.Translate(TVector3f{{{1, 1, 1}}});
  nodes.Scale(TVector3f{{{2, 3, 4}}});
  nodes.Scale(0.5f);
  EXPECT_EQ(owner.changes, 3);
  ExpectVector(nodes.Items(0)->AsAffineVector(), 2, 4.5f, 8, "first");
  ExpectVector(nodes.Items(1)->AsAffineVector(), 0, 1.5f, 10, "second");
  // AddNode set w to 1, and neither moving nor scaling may touch it.
  EXPECT_EQ(nodes.Items(0)->W(), 1);
}

TEST(Nodes, ExtentsBarycentreAndNormal) {
  TGLNodes nodes(nullptr);
  TVector3f min, max;
  // An empty list yields an inverted box, min at plus and max at minus infinity, so callers must
  // not take the result for a real extent before checking that there are nodes.
  nodes.GetExtents(min, max);
  constexpr float inf = std::numeric_limits<float>::infinity();
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(min.V[k], inf);
    EXPECT_EQ(max.V[k], -inf);
  }
  ExpectVector(nodes.Barycenter(), 0, 0, 0, "empty barycentre");

  nodes.AddNode(0, 0, 1);
  nodes.AddNode(2, 0, 1);
  // Two nodes span no plane, so the normal is the zero vector.
  ExpectVector(nodes.Normal(), 0, 0, 0, "two nodes");
  nodes.AddNode(0, 4, 1);
  nodes.GetExtents(min, max);
  ExpectVector(min, 0, 0, 1, "min");
  ExpectVector(max, 2, 4, 1, "max");
  // The mean of the three nodes: (0 + 2 + 0) / 3, (0 + 0 + 4) / 3 and (1 + 1 + 1) / 3.
  ExpectVector(nodes.Barycenter(), 2.0f / 3, 4.0f / 3, 1, "barycentre");
  // The edges (2, 0, 0) and (0, 4, 0) have the cross product (0, 0, 8), which is scaled to length
  // one.
  ExpectVector(nodes.Normal(), 0, 0, 1, "counter-clockwise");
  nodes.AddNode(-5, -5, -5);  // only the first three count
  ExpectVector(nodes.Normal(), 0, 0, 1, "first three");
}

TEST(Nodes, DisplayNameAssignAndCopies) {
  TGLNodes nodes(nullptr);
  nodes.AddNode(TVector4f{{{1, 2.5f, -3, 0.25f}}});
  // Four decimals for x, y and z; w, here 0.25, is left out of the name.
  EXPECT_EQ(nodes.First()->DisplayName(), QStringLiteral("1.0000; 2.5000; -3.0000"));

  TGLNodes other(nullptr);
  other.AddNode(0, 0, 0);
  other.First()->Assign(nodes.First());
  EXPECT_EQ(other.First()->W(), 0.25f);
  EXPECT_EQ(other.First()->Y(), 2.5f);
  // The source is a list, not a node, and must be refused; the exception's type is left open.
  EXPECT_ANY_THROW(other.First()->Assign(&nodes));

  EXPECT_EQ(TGLNodes::CreateCopy(nullptr, nullptr), nullptr);
  const std::unique_ptr<TGLNodes> copy = TGLNodes::CreateCopy(&nodes, nullptr);
  ASSERT_EQ(copy->Count(), 1);
  EXPECT_EQ(copy->First()->Z(), -3);
  EXPECT_EQ(copy->First()->W(), 0.25f);
  EXPECT_EQ(copy->ClassName(), QStringLiteral("TGLNodes"));

  // A copy of a contour's node list is a contour node list.
  TGLContourNodes contourNodes(nullptr);
  contourNodes.AddNode(1, 1, 1);
  const std::unique_ptr<TGLNodes> contourCopy = TGLNodes::CreateCopy(&contourNodes, nullptr);
  EXPECT_EQ(contourCopy->ClassName(), QStringLiteral("TGLContourNodes"));
  // CreateCopy returns the base type, so the cast checks the object's real class in addition to
  // the name it reports.
  EXPECT_NE(dynamic_cast<TGLContourNodes*>(contourCopy.get()), nullptr);
  EXPECT_EQ(contourCopy->Count(), 1);
}

TEST(Nodes, TheCubicSplinePassesThroughTheNodes) {
  TGLNodes nodes(nullptr);
  nodes.AddNode(0, 0, 0);
  nodes.AddNode(1, 2, 0);
  nodes.AddNode(3, 1, 5);
  const std::unique_ptr<TCubicSpline> spline = nodes.CreateNewCubicSpline();
  for (int i = 0; i < 3; ++i) {
    // The spline's parameter counts nodes: the value i falls on node i, and fractions lie on the
    // span between two nodes.
    const TVector3f p = spline->SplineAffineVector(float(i));
    const TVector3f n = nodes.Items(i)->AsAffineVector();
    ExpectVector(p, n.X, n.Y, n.Z, "node");
  }
}

// ---- The tessellated polygon ------------------------------------------------------------

using scene3d_test_support::RecordedTriangles;
using scene3d_test_support::SignedArea2;
using scene3d_test_support::TotalArea;

class NodesPolygon : public ::testing::Test {
protected:
  // Declared before nodes, so it is constructed first and destroyed last, and the recording table
  // outlives the list that draws through it.
  TRecordingGL gl;
  TGLNodes nodes{nullptr};

  // The corners run counter-clockwise seen from positive z, which makes the signed areas of an
  // uninverted fill positive.
  void AddSquare(float side) {
    nodes.AddNode(0, 0, 0);
    nodes.AddNode(side, 0, 0);
    nodes.AddNode(side, side, 0);
    nodes.AddNode(0, side, 0);
  }
};

TEST_F(NodesPolygon, ASquareFillsItsAreaAndInvertingTurnsItsFaces) {
  AddSquare(2);
  // Without a normal the tessellator takes the turning direction of the
  // vertices handed over, so inverting turns every face.
  for (bool invert : {false, true}) {
    gl.ClearLog();
    nodes.RenderTesselatedPolygon(false, nullptr, 1, invert);
    const auto triangles = RecordedTriangles(gl.Log());
    EXPECT_NEAR(TotalArea(triangles), 4, 1e-6) << invert;
    for (const auto& t : triangles) {
      if (invert) {
        EXPECT_LT(SignedArea2(t), 0);
      } else {
        EXPECT_GT(SignedArea2(t), 0);
      }
    }
    EXPECT_EQ(gl.CountOf("glNormal3fv"), 0u);
    EXPECT_EQ(gl.CountOf("glTexCoord2fv"), 0u);
  }
  // A normal is sent first and the faces turn around it.
  const TVector3f down{{{0, 0, -1}}};
  gl.ClearLog();
  nodes.RenderTesselatedPolygon(false, &down, 1, false);
  // Fatal on purpose: calling front() on an empty log would be undefined behaviour.
  ASSERT_FALSE(gl.Log().empty());
  EXPECT_EQ(gl.Log().front(), "glNormal3fv((0, 0, -1))");
  const auto triangles = RecordedTriangles(gl.Log());
  EXPECT_NEAR(TotalArea(triangles), 4, 1e-6);
  // The nodes still run counter-clockwise, yet the normal along negative z makes every triangle
  // clockwise seen from positive z.
  for (const auto& t : triangles) EXPECT_LT(SignedArea2(t), 0);
}

TEST_F(NodesPolygon, FewerThanThreeNodesDrawNothing) {
  nodes.AddNode(0, 0, 0);
  nodes.AddNode(1, 0, 0);
  nodes.RenderTesselatedPolygon(false);
  EXPECT_TRUE(gl.Log().empty());
}

TEST_F(NodesPolygon, SplineDivisionsDrawTheCurveThroughTheNodes) {
  AddSquare(2);
  nodes.RenderTesselatedPolygon(false, nullptr, 4, false);
  // Neighbouring triangles repeat their shared vertices in the log; the set reduces them to
  // distinct points before counting.
  std::set<std::tuple<double, double>> points;
  for (const std::string& call : gl.CallsOf("glVertex3fv")) {
    const auto p = scene3d_test_support::ParseVector3(call);
    points.insert({p.x, p.y});
  }
  // 4 divisions of 3 spans, every node among them.
  EXPECT_EQ(points.size(), 13u);
  // The four nodes are joined by three spans and the curve isn't closed by a fourth, hence 4 * 3 +
  // 1 = 13 points. Each node is matched with a tolerance because the spline's results are rounded.
  for (auto [x, y] : {std::pair<double, double>{0, 0}, {2, 0}, {2, 2}, {0, 2}}) {
    const auto near = std::count_if(points.begin(), points.end(), [&](const auto& p) {
      return std::fabs(std::get<0>(p) - x) < 1e-5 && std::fabs(std::get<1>(p) - y) < 1e-5;
    });
    EXPECT_EQ(near, 1) << x << ", " << y;
  }
  EXPECT_EQ(gl.CountOf("glNormal3fv"), 0u);
}

// A figure-eight smoothed by a spline through 200 points that cross each
// other: the tessellator makes many more vertices where edges cross than the
// polygon has nodes, and every one of them is drawn.
TEST_F(NodesPolygon, AManyTimesSelfCrossingOutlineDrawsEveryTriangle) {
  constexpr int kPoints = 200;
  // 67 and 200 share no factor, so (67 * i) % 200 takes every value from 0 to 199 once: 0, 67,
  // 134, 1, 68 and so on.
  for (int i = 0; i < kPoints; ++i) {
    // Every point lies 67/200 of a turn after the previous one: a star of
    // 200 points whose edges cross thousands of times, on a figure-eight.
    const double t = 2 * std::numbers::pi * ((67 * i) % kPoints) / kPoints;
    nodes.AddNode(float(std::sin(t)), float(std::sin(t) * std::cos(t)), 0);
  }
  // Built from the same nodes so that the test can work out for itself which points a subdivided
  // outline hands over.
  const std::unique_ptr<TCubicSpline> spline = nodes.CreateNewCubicSpline();
  for (int divisions : {1, 2}) {
    // The points handed over and their box: a crossing of two edges lies in
    // the box of the edges' ends.
    const int handed = divisions * (kPoints - 1) + 1;
    double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
    // One division hands over 200 points, the nodes themselves. Two hand over 2 * 199 + 1 = 399,
    // and the last, k = 398, has the parameter 199, which is the last node.
    for (int k = 0; k < handed; ++k) {
      const TVector3f p =
          divisions == 1 ? nodes.Items(k)->AsAffineVector() : spline->SplineAffineVector(float(k) / divisions);
      for (int c = 0; c < 2; ++c) {
        lo[c] = std::min(lo[c], double(p.V[c]));
        hi[c] = std::max(hi[c], double(p.V[c]));
      }
    }
    gl.ClearLog();
    nodes.RenderTesselatedPolygon(false, nullptr, divisions, false);
    const auto triangles = RecordedTriangles(gl.Log());
    // Without any triangle the loops below would check nothing.
    ASSERT_FALSE(triangles.empty());
    std::set<std::tuple<double, double>> distinct;
    for (const auto& t : triangles)
      for (const auto& p : t) {
        // The margin of 1e-5 allows for rounding. A vertex further out is neither a point handed
        // over nor a crossing, and the first one ends the test.
        ASSERT_TRUE(p.x >= lo[0] - 1e-5 && p.x <= hi[0] + 1e-5 && p.y >= lo[1] - 1e-5 && p.y <= hi[1] + 1e-5)
            << divisions << ": (" << p.x << ", " << p.y << ")";
        distinct.insert({p.x, p.y});
      }
    // Far more distinct vertices than points handed over: the crossings were
    // drawn, more of them than a buffer of twice the points would hold.
    EXPECT_GT(distinct.size(), size_t(handed) * 3) << divisions;
  }
}

TEST_F(NodesPolygon, ABadContourRaisesTheTessellatorsErrorAfterCleaningUp) {
  AddSquare(1);
  // The infinite coordinate is what makes GLU report GLU_TESS_COORD_TOO_LARGE; the other four
  // nodes form a valid unit square.
  nodes.AddNode(std::numeric_limits<float>::infinity(), 0.5f, 0);
  const std::string expected = std::to_string(GLU_TESS_COORD_TOO_LARGE) + ": " + GLUErrorText(GLU_TESS_COORD_TOO_LARGE);
  try {
    nodes.RenderTesselatedPolygon(false);
    ADD_FAILURE() << "no error";
  } catch (const EAssertionFailed& e) {
    // The message must start with the GLU code and its text, followed by the place; the line
    // number itself is not compared, so the source may shift.
    EXPECT_EQ(std::string(e.what()).rfind(expected + " (nodes, line ", 0), 0u) << e.what();
  }
  // Nothing was left between glBegin and glEnd.
  EXPECT_EQ(gl.CountOf("glBegin"), gl.CountOf("glEnd"));
  // The list draws again once the node is mended: the unit square less the
  // notch the fifth node at its centre cuts into its left side.
  nodes.Last()->SetX(0.5f);
  // Drops the calls recorded during the failed attempt, which would otherwise be added to the
  // area.
  gl.ClearLog();
  nodes.RenderTesselatedPolygon(false);
  // The notch is the triangle (0, 1), (0.5, 0.5), (0, 0) with area 1 * 0.5 / 2 = 0.25, leaving
  // 0.75 of the square.
  EXPECT_NEAR(TotalArea(RecordedTriangles(gl.Log())), 0.75, 1e-6);
}

}  // namespace nodes_test
