// Pipes against the recording GL table: the strips of each wall and the end
// disks, the triangle count, per-node radius factors, the ring frame, rings
// turned to follow each other round a bend, cubic-spline steps with blended
// node colours, the setters that rebuild, and what scene files store of a
// pipe and its nodes.

#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/state_cache.h"
#include "engine3d/transformation.h"
#include "platform/rtl/streams.h"
#include "scene3d/extrusion.h"
#include "scene3d/scene_classes.h"
#include "scene3d/stage.h"
#include "tests/engine3d/recording_context.h"
#include "tests/engine3d/recording_render_fixture.h"
#include "tests/scene3d/recorded_strips.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace extrusion_pipe_test {

using engine_test_support::TRecordingContext;
using scene3d_test_support::RecordedPrimitives;
using scene3d_test_support::TRecordedPoint;
using scene3d_test_support::TRecordedPrimitive;

// The recorder keeps enums as their names, so strip modes are compared as text. This is filled
// during static initialisation, before any fixture exists, so RecordedEnumName has to work without
// a live table or context.
const std::string kStrip = RecordedEnumName(GL_TRIANGLE_STRIP);

// Equals the ring radius only while the path lies on the X axis, because x is simply dropped: the
// point (5, 0.6, 0.8) gives 1.
double AxisDistanceX(const TRecordedPoint& p) { return std::hypot(p.y, p.z); }

// Gives each test a fresh pipe on a recording table. A test sets nodes and properties, calls
// Build, then reads either the parsed primitives it returns or the raw log, which stays in gl
// until the next Build. The table gl and the render context rci come from the base fixture.
class PipeRecorded : public engine_test_support::TRecordedRenderTest {
protected:
  void SetUp() override {
    EngineStartup();
    StartRecordingContext();
    // Made last, once the engine and the context are up. It has no owning component, so the
    // unique_ptr alone decides when it dies.
    pipe = std::make_unique<TGLPipe>(nullptr);
  }
  void TearDown() override {
    // The pipe has to go while the context still exists. Left to the fixture's destructor, it
    // would die after TearDown and so after the context had stopped.
    pipe.reset();
    StopRecordingContext();
  }
  std::vector<TRecordedPrimitive> Build() {
    // Clearing first limits the returned primitives, and later calls to Logged and CountOf, to
    // this one build. Without it a second Build in the same test would also return the strips of
    // the first.
    gl.ClearLog();
    pipe->BuildList(rci);
    return RecordedPrimitives(gl.Log());
  }
  // Matches the whole text of a call, arguments and enum names included, so the argument has to be
  // spelled just as the recorder writes it. A prefix or a bare function name does not match.
  bool Logged(const std::string& call) const {
    return std::find(gl.Log().begin(), gl.Log().end(), call) != gl.Log().end();
  }

  std::unique_ptr<TGLPipe> pipe;
};

}  // namespace extrusion_pipe_test

namespace ept = extrusion_pipe_test;
using ept::PipeRecorded;

TEST_F(PipeRecorded, ThreeNodesOnTheXAxisDrawTheStartDiskAndOneStripPerBand) {
  pipe->AddNode(0, 0, 0);
  pipe->AddNode(1, 0, 0);
  pipe->AddNode(2, 0, 0);
  pipe->SetSlices(8);
  pipe->SetParts(TPipeParts{ppOutside, ppStartDisk});
  const std::vector<ept::TRecordedPrimitive> drawn = Build();

  // One disk and two bands: three nodes make two stretches of wall, and the disk is drawn ahead of
  // them.
  ASSERT_EQ(drawn.size(), 3u);
  for (const ept::TRecordedPrimitive& p : drawn) EXPECT_EQ(p.mode, ept::kStrip);
  // The disk: each ring vertex then the centre, closed by the first again.
  const ept::TRecordedPrimitive& disk = drawn[0];
  // Eight pairs of ring vertex and centre, plus the first ring vertex once more: 17.
  ASSERT_EQ(disk.vertices.size(), 2u * 8 + 1);
  for (size_t i = 0; i < disk.vertices.size(); ++i) {
    const ept::TRecordedPoint& p = disk.vertices[i].pos;
    EXPECT_NEAR(p.x, 0, 1e-6);
    // Even vertices lie on the ring and odd ones at its centre. The radius is not set here, so the
    // expected 1 also pins the default.
    EXPECT_NEAR(ept::AxisDistanceX(p), i % 2 == 0 ? 1.0 : 0.0, 1e-6) << i;
    // Facing back along the path.
    EXPECT_NEAR(disk.vertices[i].normal.x, -1, 1e-6);
  }
  // Each band: 18 vertices alternating between the ring ahead and the ring
  // behind, all on the unit circle round the X axis.
  for (size_t band = 1; band <= 2; ++band) {
    // Entry 0 is the disk, so the bands start at 1. As the nodes stand at x = 0, 1, 2, the band
    // number is also the x of its ring ahead: band 2 runs from x = 1 to x = 2.
    const ept::TRecordedPrimitive& strip = drawn[band];
    ASSERT_EQ(strip.vertices.size(), 18u);
    for (size_t i = 0; i < strip.vertices.size(); ++i) {
      const ept::TRecordedPoint& p = strip.vertices[i].pos;
      EXPECT_NEAR(p.x, i % 2 == 0 ? double(band) : double(band - 1), 1e-6) << band << ", " << i;
      EXPECT_NEAR(ept::AxisDistanceX(p), 1, 1e-6);
    }
    // Every triangle faces away from the axis.
    for (const auto& t : scene3d_test_support::StripTriangles(strip)) {
      const ept::TRecordedPoint centroid{(t[0].x + t[1].x + t[2].x) / 3, (t[0].y + t[1].y + t[2].y) / 3,
                                    (t[0].z + t[1].z + t[2].z) / 3};
      // With the path on the X axis, the centroid without its x is the direction away from the
      // axis. A positive product with the face normal therefore proves the winding, independently
      // of the normals sent.
      const ept::TRecordedPoint outward{0, centroid.y, centroid.z};
      EXPECT_GT(scene3d_test_support::DotProduct(scene3d_test_support::FaceNormal(t), outward), 0);
    }
  }
  // The wall's share goes by nodes, not by bands: 2 · 3 · 9 = 54, and the disk adds 2 · 8 = 16,
  // which makes 70.
  EXPECT_EQ(pipe->TriangleCount(), 2 * 3 * (8 + 1) + 2 * 8);
}

TEST_F(PipeRecorded, TheTriangleCountFollowsPartsNodesAndSlices) {
  struct Case {
    const char* name;
    TPipeParts parts;
    int nodes;
    int slices;
    // Strips recorded, counting bands and disks alike, whereas triangles is what TriangleCount
    // reports.
    size_t primitives;
    int triangles;
  };
  // A disk is drawn once for each chosen wall, so "everything" gives 2 bands × 2 walls + 2 disks ×
  // 2 walls = 8 strips, and 108 + 64 = 172 triangles. With one node the walls drop out of both
  // numbers while the disks remain. With no wall chosen, the disks are not drawn either.
  const std::vector<Case> cases = {
      {"two nodes, default", TPipeParts{ppOutside}, 2, 16, 1, 2 * 2 * 17},
      {"both walls", TPipeParts{ppOutside, ppInside}, 3, 8, 4, 2 * (2 * 3 * 9)},
      {"everything", TPipeParts{ppOutside, ppInside, ppStartDisk, ppStopDisk}, 3, 8, 8, 2 * (2 * 3 * 9) + 4 * 2 * 8},
      {"one node, disks only", TPipeParts{ppOutside, ppStartDisk, ppStopDisk}, 1, 8, 2, 2 * 2 * 8},
      {"no node", TPipeParts{ppOutside, ppStartDisk}, 0, 8, 0, 0},
      {"disks without walls", TPipeParts{ppStartDisk, ppStopDisk}, 3, 8, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs an empty pipe, otherwise the nodes of earlier cases would add up. The old
    // pipe is destroyed here while the context is still active.
    pipe = std::make_unique<TGLPipe>(nullptr);
    for (int i = 0; i < c.nodes; ++i) pipe->AddNode(float(i), 0, 0);
    pipe->SetSlices(c.slices);
    pipe->SetParts(c.parts);
    EXPECT_EQ(Build().size(), c.primitives);
    EXPECT_EQ(pipe->TriangleCount(), c.triangles);
  }
}

TEST_F(PipeRecorded, BothWallsAndBothDisksFaceTheirOwnWay) {
  pipe->AddNode(0, 0, 0);
  pipe->AddNode(1, 0, 0);
  pipe->SetSlices(6);
  pipe->SetParts(TPipeParts{ppOutside, ppInside, ppStartDisk, ppStopDisk});
  const std::vector<ept::TRecordedPrimitive> drawn = Build();
  // Start disks (outer, inner), the band (outer, inner), stop disks.
  ASSERT_EQ(drawn.size(), 6u);
  // Reduces a strip to one number whose sign tells which way it faces. It relies on the path lying
  // on the X axis, where disk normals run along X and wall normals have no x part.
  const auto facing = [](const ept::TRecordedPrimitive& strip) {
    double sum = 0;  // along +X for a disk, outwards for a wall
    // In a disk strip every second triangle holds the centre twice. Such a triangle has no area
    // and adds nothing to the sum, so it cannot upset the sign.
    for (const auto& t : scene3d_test_support::StripTriangles(strip)) {
      const ept::TRecordedPoint n = scene3d_test_support::FaceNormal(t);
      const ept::TRecordedPoint centroid{(t[0].x + t[1].x + t[2].x) / 3, (t[0].y + t[1].y + t[2].y) / 3,
                                    (t[0].z + t[1].z + t[2].z) / 3};
      // The x part of the normal tells disk from wall: a disk adds its n.x, a wall adds how far
      // its normal points away from the axis. The small threshold keeps rounding noise on a wall
      // from being taken for a disk.
      sum += std::fabs(n.x) > 1e-9 ? n.x : scene3d_test_support::DotProduct(n, {0, centroid.y, centroid.z});
    }
    return sum;
  };
  EXPECT_LT(facing(drawn[0]), 0) << "the outer start disk faces back";
  EXPECT_GT(facing(drawn[1]), 0) << "the inner start disk faces into the pipe";
  EXPECT_GT(facing(drawn[2]), 0) << "the outer wall faces out";
  EXPECT_LT(facing(drawn[3]), 0) << "the inner wall faces in";
  EXPECT_GT(facing(drawn[4]), 0) << "the outer stop disk faces ahead";
  EXPECT_LT(facing(drawn[5]), 0) << "the inner stop disk faces into the pipe";
  // The sent normals agree with the faces.
  EXPECT_NEAR(drawn[0].vertices[0].normal.x, -1, 1e-6);
  EXPECT_NEAR(drawn[4].vertices[0].normal.x, 1, 1e-6);
  // The faces were judged by winding above; here the normals sent for the inner wall must point to
  // the axis as well. If the two disagreed, the wall would be lit from the wrong side.
  for (const auto& v : drawn[3].vertices)
    EXPECT_LT(scene3d_test_support::DotProduct(v.normal, {0, v.pos.y, v.pos.z}), 0);
  for (const auto& v : drawn[2].vertices)
    EXPECT_GT(scene3d_test_support::DotProduct(v.normal, {0, v.pos.y, v.pos.z}), 0);
}

TEST_F(PipeRecorded, ARadiusFactorWidensTheRingAtItsNodeOnly) {
  pipe->AddNode(0, 0, 0);
  pipe->AddNode(1, 0, 0);
  pipe->AddNode(2, 0, 0);
  pipe->SetSlices(8);
  pipe->SetRadius(0.5f);
  // The factor multiplies the pipe's radius, so the middle ring gets 0.5 · 2 = 1 while its
  // neighbours keep 0.5.
  pipe->Nodes()->Items(1)->SetRadiusFactor(2);
  const std::vector<ept::TRecordedPrimitive> drawn = Build();
  ASSERT_EQ(drawn.size(), 2u);
  // The widened ring is checked in both strips, being the ring ahead in the first band and the
  // ring behind in the second. The x of a vertex tells which ring it belongs to.
  for (const ept::TRecordedPrimitive& strip : drawn)
    for (const auto& v : strip.vertices)
      EXPECT_NEAR(ept::AxisDistanceX(v.pos), std::fabs(v.pos.x - 1) < 1e-6 ? 1.0 : 0.5, 1e-6) << v.pos.x;
}

TEST_F(PipeRecorded, AlongZTheFirstRingVertexLiesBelowTheNode) {
  pipe->AddNode(0, 0, 0);
  pipe->AddNode(0, 0, 1);
  pipe->SetRadius(0.5f);
  // Four slices put the ring vertices a quarter turn apart, so the first one falls exactly on an
  // axis and its position can be written down by hand.
  pipe->SetSlices(4);
  pipe->SetParts(TPipeParts{ppOutside, ppStartDisk});
  const std::vector<ept::TRecordedPrimitive> drawn = Build();
  ASSERT_EQ(drawn.size(), 2u);
  // Vertex 0 of the disk and vertex 0 of the band must leave their nodes in the same direction,
  // here -Y, so that the disk's rim and the wall start at matching points.
  const ept::TRecordedPoint& disk0 = drawn[0].vertices[0].pos;
  EXPECT_NEAR(disk0.x, 0, 1e-6);
  EXPECT_NEAR(disk0.y, -0.5, 1e-6);
  EXPECT_NEAR(disk0.z, 0, 1e-6);
  const ept::TRecordedPoint& ahead = drawn[1].vertices[0].pos;  // the ring at the second node
  EXPECT_NEAR(ahead.x, 0, 1e-6);
  EXPECT_NEAR(ahead.y, -0.5, 1e-6);
  EXPECT_NEAR(ahead.z, 1, 1e-6);
}

TEST_F(PipeRecorded, ASingleNodeUsesTheFixedFrame) {
  pipe->AddNode(3, 0, 0);
  pipe->SetSlices(4);
  pipe->SetParts(TPipeParts{ppOutside, ppStartDisk});
  const std::vector<ept::TRecordedPrimitive> drawn = Build();
  // One node makes no band, so the start disk is the only strip even though the outer wall is
  // chosen.
  ASSERT_EQ(drawn.size(), 1u);
  // Ring vertex i at cos·(1, 0, 0) + sin·(0, 0, 1) round the node.
  const std::vector<ept::TRecordedPoint> ring = {{4, 0, 0}, {3, 0, 1}, {2, 0, 0}, {3, 0, -1}, {4, 0, 0}};
  for (size_t i = 0; i < ring.size(); ++i) {
    // Ring vertices sit at the even places, with the centre between them, so index 2 · i walks the
    // rim. The fifth entry repeats the first and closes the disk.
    const ept::TRecordedPoint& p = drawn[0].vertices[2 * i].pos;
    EXPECT_NEAR(p.x, ring[i].x, 1e-6) << i;
    EXPECT_NEAR(p.y, ring[i].y, 1e-6) << i;
    EXPECT_NEAR(p.z, ring[i].z, 1e-6) << i;
  }
}

TEST_F(PipeRecorded, RoundABendEachRingTakesTheOffsetNearestThePreviousRing) {
  // Up +Z, then along +X: the ring frame flips half a turn at the bend, which
  // the matching must undo.
  pipe->AddNode(0, 0, 0);
  pipe->AddNode(0, 0, 2);
  pipe->AddNode(2, 0, 2);
  pipe->AddNode(2, 2, 2);
  // The search below tries every shift of the ring ahead, so this number is also the number of
  // shifts compared.
  const int slices = 8;
  pipe->SetSlices(slices);
  const std::vector<ept::TRecordedPrimitive> drawn = Build();
  ASSERT_EQ(drawn.size(), 3u);
  for (size_t band = 0; band < drawn.size(); ++band) {
    const auto& v = drawn[band].vertices;
    ASSERT_EQ(v.size(), size_t(2 * slices + 2));
    // Ahead: vertices 0, 2, 4 ...; behind: 1, 3, 5 ...
    std::vector<double> sums(slices);
    // Entry k sums the distances, as |dx| + |dy| + |dz|, between slice j behind and slice j + k
    // ahead. The index wraps at slices and so skips the closing vertex: k = 3 and j = 6 give slice
    // 1, which is vertex 2.
    for (int k = 0; k < slices; ++k)
      for (int j = 0; j < slices; ++j) {
        const ept::TRecordedPoint d =
            scene3d_test_support::Minus(v[size_t(2 * ((k + j) % slices))].pos, v[size_t(2 * j + 1)].pos);
        sums[size_t(k)] += std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z);
      }
    // Shift 0 is the pairing the strip really uses, and no other may be shorter. The small
    // allowance accepts ties that rounding has pushed apart. A ring matched wrongly would twist
    // the band, and some other k would give a smaller sum.
    for (int k = 1; k < slices; ++k) EXPECT_LE(sums[0], sums[size_t(k)] + 1e-9) << "band " << band << ", offset " << k;
    // The ahead ring closes on its first vertex.
    EXPECT_LT(scene3d_test_support::Distance(v[0].pos, v[size_t(2 * slices)].pos), 1e-6);
  }
}

TEST_F(PipeRecorded, AdvancedNormalsAreUnitNormalsAcrossEachBand) {
  // Default normals are the ring's radius vectors; advanced ones have unit
  // length, stand across the band's side edges and face outwards, round a
  // bend that also climbs.
  pipe->AddNode(0, 0, 0);
  pipe->AddNode(2, 0, 0);
  pipe->AddNode(2, 2, 1);
  pipe->SetSlices(8);
  pipe->SetRadius(0.5f);
  std::vector<ept::TRecordedPrimitive> drawn = Build();
  ASSERT_EQ(drawn.size(), 2u);
  // Default normals keep the length of the radius, here 0.5, so they are not unit vectors.
  for (const auto& v : drawn[0].vertices)
    EXPECT_NEAR(std::sqrt(scene3d_test_support::DotProduct(v.normal, v.normal)), 0.5, 1e-6);

  // The same pipe is built again after the change of mode, so both results come from one path and
  // differ in their normals alone.
  pipe->SetNormalMode(pnmAdvanced);
  drawn = Build();
  ASSERT_EQ(drawn.size(), 2u);
  // The path again, as plain points, so that the radial direction below does not depend on the
  // pipe's own arithmetic.
  const TVector3f nodes[3] = {{{{0, 0, 0}}}, {{{2, 0, 0}}}, {{{2, 2, 1}}}};
  for (size_t band = 0; band < 2; ++band) {
    const auto& v = drawn[band].vertices;
    for (size_t k = 0; k + 1 < v.size(); k += 2) {
      // Ahead vertex k and behind vertex k + 1 are the same slice: the side
      // edge of the band.
      const ept::TRecordedPoint side = scene3d_test_support::Minus(v[k].pos, v[k + 1].pos);
      const ept::TRecordedPoint& n = v[k].normal;
      EXPECT_NEAR(std::sqrt(scene3d_test_support::DotProduct(n, n)), 1, 1e-5) << band << ", " << k;
      EXPECT_NEAR(scene3d_test_support::DotProduct(n, side), 0, 1e-5) << band << ", " << k;
      // The vertices tested belong to the ring ahead, whose centre is the node after the band's
      // first: band 0 ends at node 1.
      const TVector3f& centre = nodes[band + 1];
      // Being across the side edge still allows a normal that points inwards. The product with
      // this radial vector rules that out.
      const ept::TRecordedPoint radial{v[k].pos.x - centre.X, v[k].pos.y - centre.Y, v[k].pos.z - centre.Z};
      EXPECT_GT(scene3d_test_support::DotProduct(n, radial), 0) << band << ", " << k;
    }
  }
}

TEST_F(PipeRecorded, ABendWithinTheSmoothingAngleKeepsTheCornerRingsNormals) {
  // A right-angled corner in the XY plane. Advanced normals stand across a
  // band's side edges; at the corner ring the side edges turn by nearly 90°.
  // With a smoothing angle below that the corner ring is bent again for the
  // band after it; with one above it the corner ring keeps the normals it
  // had as the ring ahead of the band before.
  pipe->AddNode(0, 0, 0);
  pipe->AddNode(2, 0, 0);
  pipe->AddNode(2, 2, 0);
  const int slices = 8;
  pipe->SetSlices(slices);
  pipe->SetRadius(0.5f);
  pipe->SetNormalMode(pnmAdvanced);
  // One angle on each side of the 90° corner, so the two passes take the two different branches on
  // the same path.
  for (const float angle : {45.0f, 135.0f}) {
    SCOPED_TRACE(angle);
    pipe->SetNormalSmoothAngle(angle);
    const std::vector<ept::TRecordedPrimitive> drawn = Build();
    ASSERT_EQ(drawn.size(), 2u);
    const auto& before = drawn[0].vertices;
    const auto& after = drawn[1].vertices;
    ASSERT_EQ(after.size(), size_t(2 * slices + 2));
    double largestLean = 0;
    // Runs up to and including slices, so the closing vertex is checked too. A normal that was
    // wrong only there would show as a seam.
    for (int g = 0; g <= slices; ++g) {
      // The corner ring: ahead (even) in the band before, behind (odd) after.
      const auto& cornerBefore = before[size_t(2 * g)];
      const auto& cornerAfter = after[size_t(2 * g + 1)];
      // Both strips have to hold the corner ring in the same slice order before their normals can
      // be compared index by index.
      ASSERT_LT(scene3d_test_support::Distance(cornerBefore.pos, cornerAfter.pos), 1e-6) << g;
      const ept::TRecordedPoint side = scene3d_test_support::Minus(after[size_t(2 * g)].pos, cornerAfter.pos);
      // The share of the normal that runs along the side edge of the second band, divided by the
      // edge's length. It is 0 when the normal stands across the edge, and near 1 for a unit
      // normal lying along it.
      const double lean = std::fabs(scene3d_test_support::DotProduct(cornerAfter.normal, side)) /
                          std::sqrt(scene3d_test_support::DotProduct(side, side));
      largestLean = std::max(largestLean, lean);
      if (angle < 90) {
        EXPECT_NEAR(lean, 0, 1e-5) << g;
        EXPECT_NEAR(std::sqrt(scene3d_test_support::DotProduct(cornerAfter.normal, cornerAfter.normal)), 1, 1e-5)
            << g;
      } else {
        // Compared exactly, since a kept normal has to be the same value sent again, not one
        // worked out anew that comes close.
        EXPECT_EQ(cornerAfter.normal.x, cornerBefore.normal.x) << g;
        EXPECT_EQ(cornerAfter.normal.y, cornerBefore.normal.y) << g;
        EXPECT_EQ(cornerAfter.normal.z, cornerBefore.normal.z) << g;
      }
    }
    // Makes sure that the wide angle really leaves a visible difference. A normal along Y fits the
    // first leg, which runs along X, but lies along the second leg, so some slice must lean
    // strongly.
    if (angle > 90) {
      EXPECT_GT(largestLean, 0.5) << "the kept normals stand across the first leg, not the second";
    }
  }
}

TEST_F(PipeRecorded, CubicModeDrawsDivisionBandsPerSegmentAndBlendsTheNodeColours) {
  pipe->AddNode(0, 0, 0);
  pipe->AddNode(1, 1, 0);
  pipe->AddNode(2, 0, 0);
  pipe->SetSlices(6);
  pipe->SetSplineMode(lsmCubicSpline);
  pipe->SetDivision(4);
  pipe->SetNodesColorMode(pncmDiffuse);
  // The last colour has alpha 0.5, so the blending of the fourth component is tested as well.
  const TVector4f colours[3] = {{{{1, 0, 0, 1}}}, {{{0, 1, 0, 1}}}, {{{0, 0, 1, 0.5f}}}};
  for (int i = 0; i < 3; ++i) pipe->Nodes()->Items(i)->Color()->SetColor(colours[i]);
  const std::vector<ept::TRecordedPrimitive> drawn = Build();

  EXPECT_TRUE(Logged("glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE)"));
  EXPECT_TRUE(Logged("glEnable(GL_COLOR_MATERIAL)"));
  // Two segments of four steps each give eight bands, and the triangle count follows them: 2 · 7 ·
  // 8 = 112.
  ASSERT_EQ(drawn.size(), 8u);
  EXPECT_EQ(pipe->TriangleCount(), 2 * (6 + 1) * 8);
  // A spline made from the same nodes serves as the reference for the ring centres.
  const std::unique_ptr<TCubicSpline> spline = pipe->Nodes()->CreateNewCubicSpline();
  for (int e = 1; e <= 8; ++e) {
    // Step e is the ring ahead of strip e - 1. The ring at step 0 is only ever a ring behind, so
    // it is not looked at here.
    const auto& strip = drawn[size_t(e - 1)].vertices;
    // Splits the step into a node and the fraction towards the next. Step 6 gives k = 1 and f =
    // 0.5, halfway from green to blue: (0, 0.5, 0.5, 0.75).
    const int k = e / 4;
    const float f = float(e % 4) / 4;
    for (int c = 0; c < 4; ++c) {
      // At step 8, k is 2, the last node, which has no colour after it. The test on k keeps the
      // index inside the array and expects the node's own colour.
      const double expected = k < 2 ? colours[k].V[c] + (colours[k + 1].V[c] - colours[k].V[c]) * f : colours[k].V[c];
      EXPECT_NEAR(strip[0].colour[size_t(c)], expected, 1e-6) << "step " << e << ", component " << c;
    }
    // The ring ahead lies round the spline point of its step, one radius out.
    const TVector3f centre = spline->SplineAffineVector(float(e) / 4);
    EXPECT_NEAR(scene3d_test_support::Distance(strip[0].pos, {centre.X, centre.Y, centre.Z}), 1, 1e-5) << e;
    // Default texture T: the spline parameter.
    EXPECT_NEAR(strip[0].t, float(e) / 4, 1e-6);
  }

  pipe->SetNodesColorMode(pncmNone);
  // Built for its log alone. With the mode off, colour material has to be switched off explicitly
  // and no vertex may send a colour.
  Build();
  EXPECT_TRUE(Logged("glDisable(GL_COLOR_MATERIAL)"));
  EXPECT_EQ(gl.CountOf("glColor4fv"), 0u);
}

TEST_F(PipeRecorded, EachColourModeFeedsItsMaterialColour) {
  struct Case {
    TPipeNodesColorMode mode;
    GLenum face;
  };
  pipe->AddNode(0, 0, 0);
  pipe->AddNode(1, 0, 0);
  for (const Case& c : {Case{pncmEmission, GL_EMISSION}, Case{pncmAmbient, GL_AMBIENT}, Case{pncmDiffuse, GL_DIFFUSE},
                        Case{pncmAmbientAndDiffuse, GL_AMBIENT_AND_DIFFUSE}}) {
    pipe->SetNodesColorMode(c.mode);
    Build();
    EXPECT_TRUE(Logged("glColorMaterial(GL_FRONT_AND_BACK, " + RecordedEnumName(c.face) + ")")) << int(c.mode);
    // One colour for each vertex of the single band: with the default 16 slices that is 2 · 17 =
    // 34.
    EXPECT_EQ(gl.CountOf("glColor4fv"), size_t(2 * 16 + 2));
  }
}

TEST_F(PipeRecorded, ManualTextureCoordinatesComeFromTheNodesTimesTheTiles) {
  pipe->AddNode(0, 0, 0);
  pipe->AddNode(1, 0, 0);
  pipe->SetSlices(4);
  // Both values are set while the mode is still the default one, so the first build also shows
  // that they are ignored there.
  pipe->Nodes()->Items(0)->SetTexCoordT(0.25f);
  pipe->Nodes()->Items(1)->SetTexCoordT(0.75f);
  pipe->SetTexCoordTileS(2);
  pipe->SetTexCoordTileT(3);
  std::vector<ept::TRecordedPrimitive> drawn = Build();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_DOUBLE_EQ(drawn[0].vertices[0].t, 3 * 1.0) << "default: the node index";
  EXPECT_DOUBLE_EQ(drawn[0].vertices[1].t, 0);

  pipe->SetTexCoordMode(ptcmManual);
  drawn = Build();
  const auto& v = drawn[0].vertices;
  ASSERT_EQ(v.size(), 10u);
  for (size_t i = 0; i < v.size(); ++i) {
    // Even vertices belong to node 1 and odd ones to node 0, giving 3 · 0.75 = 2.25 and 3 · 0.25 =
    // 0.75.
    EXPECT_DOUBLE_EQ(v[i].t, i % 2 == 0 ? 3 * 0.75 : 3 * 0.25) << i;
    // S runs round the ring up to the tile count.
    const size_t g = i == 0 ? 0 : (i % 2 == 1 ? (i - 1) / 2 : i / 2);
    // Vertices 8 and 9 are slice 4 and get s = 2, although they stand where vertices 0 and 1 have
    // s = 0. That is why the ring needs separate closing vertices.
    EXPECT_DOUBLE_EQ(v[i].s, 2.0 * double(g) / 4) << i;
  }
}

TEST_F(PipeRecorded, SettersRebuildOnlyOnARealChange) {
  struct Case {
    const char* name;
    void (*change)(TGLPipe&);
    bool rebuilds;
  };
  // Slice counts of zero or less are ignored, not clamped, and setting the current value marks
  // nothing. The smoothing angle marks the structure only in advanced mode, and a change to a node
  // or its colour has to reach the pipe that holds it.
  const std::vector<Case> cases = {
      {"Slices 8", [](TGLPipe& p) { p.SetSlices(8); }, true},
      {"Slices 16 again", [](TGLPipe& p) { p.SetSlices(16); }, false},
      {"Slices 0", [](TGLPipe& p) { p.SetSlices(0); }, false},
      {"Slices -4", [](TGLPipe& p) { p.SetSlices(-4); }, false},
      {"Radius", [](TGLPipe& p) { p.SetRadius(2); }, true},
      {"Parts", [](TGLPipe& p) { p.SetParts(TPipeParts{ppInside}); }, true},
      {"TexCoordTileS", [](TGLPipe& p) { p.SetTexCoordTileS(2); }, true},
      {"NormalMode", [](TGLPipe& p) { p.SetNormalMode(pnmAdvanced); }, true},
      {"NormalSmoothAngle, default normals", [](TGLPipe& p) { p.SetNormalSmoothAngle(30); }, false},
      {"NormalSmoothAngle, advanced normals",
       [](TGLPipe& p) {
         p.SetNormalMode(pnmAdvanced);
         // Switching the mode marks the structure by itself. Clearing the mark in between makes
         // sure that what is seen afterwards comes from the angle.
         p.ClearStructureChanged();
         p.SetNormalSmoothAngle(30);
       },
       true},
      {"node moved", [](TGLPipe& p) { p.Nodes()->Items(0)->SetY(1); }, true},
      {"node radius factor", [](TGLPipe& p) { p.Nodes()->Items(0)->SetRadiusFactor(3); }, true},
      {"node radius factor unchanged", [](TGLPipe& p) { p.Nodes()->Items(0)->SetRadiusFactor(1); }, false},
      {"node colour", [](TGLPipe& p) { p.Nodes()->Items(0)->Color()->SetColor(1, 0, 0, 1); }, true},
      {"node texture T", [](TGLPipe& p) { p.Nodes()->Items(0)->SetTexCoordT(0.5f); }, true},
  };
  for (const Case& c : cases) {
    TGLPipe p(nullptr);
    p.AddNode(0, 0, 0);
    p.AddNode(1, 0, 0);
    // Drops whatever building the test pipe has marked, so that the flag read below can only come
    // from the change under test.
    p.ClearStructureChanged();
    c.change(p);
    EXPECT_EQ(p.Changes().Contains(ocStructure), c.rebuilds) << c.name;
  }
  TGLPipe p(nullptr);
  p.SetSlices(0);
  p.SetSlices(-4);
  // The refused values must leave the default count in place, not merely keep the rebuild flag
  // down.
  EXPECT_EQ(p.Slices(), 16);
}

TEST(Pipe, NodesAndAssignment) {
  EngineStartup();
  TGLPipe source(nullptr);
  source.AddNode(1, 2, 3);
  source.Nodes()->Items(0)->SetRadiusFactor(2.5f);
  source.Nodes()->Items(0)->Color()->SetColor(1, 0, 0, 1);
  source.Nodes()->Items(0)->SetTexCoordT(0.5f);
  source.SetSlices(7);
  source.SetParts(TPipeParts{ppInside, ppStopDisk});
  source.SetRadius(3);
  source.SetNodesColorMode(pncmEmission);
  source.SetTexCoordMode(ptcmManual);
  source.SetTexCoordTileS(4);
  source.SetTexCoordTileT(5);
  source.SetNormalMode(pnmAdvanced);
  source.SetNormalSmoothAngle(20);
  source.SetDivision(3);

  TGLPipe copy(nullptr);
  copy.Assign(&source);
  EXPECT_EQ(copy.Slices(), 7);
  EXPECT_EQ(copy.Parts(), (TPipeParts{ppInside, ppStopDisk}));
  EXPECT_EQ(copy.Radius(), 3);
  EXPECT_EQ(copy.NodesColorMode(), pncmEmission);
  EXPECT_EQ(copy.TexCoordMode(), ptcmManual);
  EXPECT_EQ(copy.TexCoordTileS(), 4);
  EXPECT_EQ(copy.TexCoordTileT(), 5);
  EXPECT_EQ(copy.Division(), 3);
  // These two are the exceptions: the source has advanced normals and an angle of 20, yet the copy
  // keeps its own values.
  EXPECT_EQ(copy.NormalMode(), pnmDefault) << "the normal settings stay";
  EXPECT_EQ(copy.NormalSmoothAngle(), 0);
  ASSERT_EQ(copy.Nodes()->Count(), 1);
  const TGLPipeNode* node = copy.Nodes()->Items(0);
  EXPECT_EQ(node->X(), 1);
  EXPECT_EQ(node->Z(), 3);
  EXPECT_EQ(node->RadiusFactor(), 2.5f);
  EXPECT_EQ(node->Color()->Color().X, 1);
  EXPECT_EQ(node->TexCoordT(), 0.5f);
  // Coordinates are written with four decimals and the factor with three.
  EXPECT_EQ(node->DisplayName(), QStringLiteral("1.0000; 2.0000; 3.0000 / rf = 2.500"));

  // A fresh node: factor 1, black, T 1; found by its ID.
  TGLPipeNode* fresh = copy.Nodes()->Add();
  EXPECT_EQ(fresh->RadiusFactor(), 1);
  EXPECT_EQ(fresh->TexCoordT(), 1);
  const TVector4f black = fresh->Color()->Color();
  EXPECT_EQ(std::vector<float>(black.V, black.V + 4), (std::vector<float>{0, 0, 0, 1}));
  // Compares pointers: the lookup has to return this very node, not an equal one.
  EXPECT_EQ(copy.Nodes()->FindItemID(fresh->ID()), fresh);
}

TEST(Pipe, TheSineTablesAreMadeOncePerSliceCount) {
  const auto first = PipeSinCosTable(12);
  // Asking again for the same count has to give the same table, not an equal one.
  EXPECT_EQ(PipeSinCosTable(12), first);
  // One entry more than there are slices: entry 12 is the full turn, so a loop round the ring can
  // close without wrapping its index.
  ASSERT_EQ(first->Sin.size(), 13u);
  for (int i = 0; i <= 12; ++i) {
    const double angle = 2 * std::numbers::pi * i / 12;
    EXPECT_NEAR(first->Sin[size_t(i)], std::sin(angle), 1e-6);
    EXPECT_NEAR(first->Cos[size_t(i)], std::cos(angle), 1e-6);
  }
  // Asking for another count must not replace or resize the table still held in first, whose size
  // is checked again at the end.
  const auto other = PipeSinCosTable(5);
  EXPECT_NE(other, first);
  EXPECT_EQ(other->Cos.size(), 6u);
  EXPECT_EQ(first->Sin.size(), 13u) << "a holder keeps its table";
}

TEST(Pipe, IsKnownByNameAndReadsBackWhatItStored) {
  EngineStartup();
  // Both units have to enter their classes before anything is looked up by name, here and when the
  // scene is read back.
  SceneUnitInitialization();
  ExtrusionUnitInitialization();
  for (const char* name : {"TGLPipe", "TGLRevolutionSolid", "TGLExtrusionSolid"})
    EXPECT_NE(FindSceneClass(QString::fromLatin1(name)), nullptr) << name;

  // The form owns the scene and the pipe, which are created with plain new and go when it goes.
  auto form = std::make_unique<TComponent>(nullptr);
  auto* scene = new TGLStage(form.get());
  auto* pipe = new TGLPipe(form.get());
  pipe->SetName(QStringLiteral("Pipe"));
  scene->Objects()->AddChild(pipe);
  // The first node keeps its default factor while the second gets its own values. Reading back
  // therefore also shows that a default is restored and that the settings of one node do not spill
  // into the other.
  pipe->AddNode(1, 0, 0);
  pipe->AddNode(0, 2, 0);
  pipe->Nodes()->Items(1)->SetRadiusFactor(2);
  pipe->Nodes()->Items(1)->Color()->SetColor(0, 1, 0, 1);
  pipe->Nodes()->Items(1)->SetTexCoordT(0.5f);
  pipe->SetSlices(9);
  pipe->SetParts(TPipeParts{ppOutside, ppStopDisk});
  pipe->SetRadius(0.25f);
  pipe->SetNodesColorMode(pncmAmbient);
  pipe->SetTexCoordMode(ptcmManual);
  pipe->SetTexCoordTileT(2);
  pipe->SetNormalMode(pnmAdvanced);
  pipe->SetNormalSmoothAngle(15);

  TMemoryStream stream;
  scene->SaveToStream(stream);
  // The loaded scene has an owner of its own, so the two objects named Pipe do not share one.
  auto otherForm = std::make_unique<TComponent>(nullptr);
  auto* other = new TGLStage(otherForm.get());
  // Writing leaves the position at the end, so the stream has to be rewound or there would be
  // nothing to read.
  stream.SetPosition(0);
  other->LoadFromStream(stream);
  // Gives null both when no object has that name and when it has another class, so the check below
  // covers either failure.
  auto* read = dynamic_cast<TGLPipe*>(other->FindSceneObject(QStringLiteral("Pipe")));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Slices(), 9);
  EXPECT_EQ(read->Parts(), (TPipeParts{ppOutside, ppStopDisk}));
  EXPECT_EQ(read->Radius(), 0.25f);
  EXPECT_EQ(read->NodesColorMode(), pncmAmbient);
  EXPECT_EQ(read->TexCoordMode(), ptcmManual);
  EXPECT_EQ(read->TexCoordTileT(), 2);
  EXPECT_EQ(read->NormalMode(), pnmAdvanced);
  EXPECT_EQ(read->NormalSmoothAngle(), 15);
  ASSERT_EQ(read->Nodes()->Count(), 2);
  EXPECT_EQ(read->Nodes()->Items(0)->X(), 1);
  EXPECT_EQ(read->Nodes()->Items(1)->Y(), 2);
  EXPECT_EQ(read->Nodes()->Items(0)->RadiusFactor(), 1);
  EXPECT_EQ(read->Nodes()->Items(1)->RadiusFactor(), 2);
  EXPECT_EQ(read->Nodes()->Items(1)->Color()->Color().Y, 1);
  EXPECT_EQ(read->Nodes()->Items(1)->TexCoordT(), 0.5f);
}
