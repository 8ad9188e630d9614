// Solids of revolution and extrusions against the recording GL table: the
// strips of each wall, their turning direction and normals, the turn that
// ends exactly at StopAngle, the end polygons and caps, smoothing, the
// setters, the dimensions, and what scene files store of them.

#include "engine3d/base/multitexture_coordinator.h"
#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/state_cache.h"
#include "engine3d/transformation.h"
#include "platform/rtl/streams.h"
#include "scene3d/extrusion.h"
#include "scene3d/scene_classes.h"
#include "scene3d/stage.h"
#include "tests/engine3d/recording_context.h"
#include "tests/scene3d/recorded_strips.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace extrusion_solids_test {

using engine_test_support::TRecordingContext;
using scene3d_test_support::RecordedPrimitives;
using scene3d_test_support::TRecordedPoint;
using scene3d_test_support::TRecordedPrimitive;

constexpr double kPi = std::numbers::pi;

// Compares component by component, so a failure names the coordinate that is off. A tolerance of 0
// asks for equal values, which callers use where one result must be a copy of another.
void ExpectNear(const TRecordedPoint& actual, const TRecordedPoint& expected, double tolerance,
                const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// (x, y, z) turned about Y by the angle as the solid turns its profile.
TRecordedPoint Turned(const TRecordedPoint& p, double degrees) {
  // Positive angles take +X towards -Z: (1, 0, 0) turned by 90° has c = 0 and s = 1 and becomes
  // (0, 0, -1). The expected stop normals and stop vertices rest on this direction.
  const double a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
  return {c * p.x + s * p.z, p.y, c * p.z - s * p.x};
}

// Sets up a recording table with an active context and fills rci from it, so that BuildList can
// run without a window or a scene. Tests make their own solids and pass them to Build, then read
// the returned strips or the raw log in gl.
class SolidsRecorded : public ::testing::Test {
protected:
  void SetUp() override {
    EngineStartup();
    // The limits are entered before the context is made, so that a query during its creation or
    // activation already finds an answer.
    gl.SetInteger(GL_MAX_TEXTURE_SIZE, {4096});
    gl.SetInteger(GL_MAX_TEXTURE_UNITS, {4});
    gl.SetInteger(GL_MAX_LIGHTS, {8});
    // The factory is given the recording class, which is what makes the cast down valid. The
    // fixture owns the context from here on.
    context.reset(
        static_cast<TRecordingContext*>(GLContextManager()->CreateContext(&TRecordingContext::StaticClass())));
    context->CreateContext(nullptr);
    context->Activate();
    // The coordinator is reached through the thread, not through this fixture, so the mapping is
    // set for every test and does not depend on what an earlier one left.
    ThreadMultitextureCoordinator()->MapTexCoordToMain();
    // Both pointers borrow from the context, so rci can be used only until the context is
    // destroyed.
    rci.GLStates = &context->GLStates();
    rci.PipelineTransformation = &context->PipelineTransformation();
  }
  void TearDown() override {
    // The context is released from the thread before it is destroyed; the wrapper object itself
    // follows with the fixture.
    context->Deactivate();
    context->DestroyContext();
  }
  // Clears the log first, so the result holds just the calls of this build. Takes the common base
  // class, so one helper serves both kinds of solid.
  std::vector<TRecordedPrimitive> Build(TGLBaseSceneObject& object) {
    gl.ClearLog();
    object.BuildList(rci);
    return RecordedPrimitives(gl.Log());
  }
  // A unit square turning counter-clockwise seen from +z.
  static void AddSquare(TGLExtrusionSolid& solid) {
    // The first argument is the index of the contour; all four corners go into contour 0. The
    // square is not closed by a repeated node, yet four walls are expected from it.
    solid.AddNode(0, 0, 0, 0);
    solid.AddNode(0, 1, 0, 0);
    solid.AddNode(0, 1, 1, 0);
    solid.AddNode(0, 0, 1, 0);
  }

  // Declared before the context and therefore destroyed after it, so the table is still there
  // while the context goes.
  TRecordingGL gl;
  std::unique_ptr<TRecordingContext> context;
  TRenderContextInfo rci{};
};

}  // namespace extrusion_solids_test

namespace est = extrusion_solids_test;
using est::SolidsRecorded;

// ---- Solid of revolution -----------------------------------------------------------------

TEST_F(SolidsRecorded, AWholeTurnIsOneClosedStripPerSegment) {
  TGLRevolutionSolid solid(nullptr);
  solid.AddNode(1, 0, 0);
  solid.AddNode(1, 1, 0);
  const std::vector<est::TRecordedPrimitive> drawn = Build(solid);
  // Two profile nodes make one segment, hence one strip. It holds a pair of vertices for each of
  // the 17 angles from 0° to 360°, which is 34 with the default 16 slices.
  ASSERT_EQ(drawn.size(), 1u);
  const auto& v = drawn[0].vertices;
  ASSERT_EQ(v.size(), 34u);
  for (size_t i = 0; i < 17; ++i) {
    const double angle = 360.0 * double(i) / 16;
    // Even vertices follow the first profile point round the axis and odd ones the second.
    // Rebuilding each from its angle checks both the step and the direction of the turn.
    est::ExpectNear(v[2 * i].pos, est::Turned({1, 0, 0}, angle), 1e-5, "bottom " + std::to_string(i));
    est::ExpectNear(v[2 * i + 1].pos, est::Turned({1, 1, 0}, angle), 1e-5, "top " + std::to_string(i));
    // Texture: along the turn, then across the profile.
    EXPECT_NEAR(v[2 * i].s, double(i) / 16, 1e-6);
    EXPECT_EQ(v[2 * i].t, 0);
    EXPECT_EQ(v[2 * i + 1].t, 1);
  }
  // The last pair repeats the first position instead of sharing it, because its s is 1 where the
  // first has 0.
  EXPECT_LT(scene3d_test_support::Distance(v[0].pos, v[32].pos), 1e-6) << "the turn closes";
  EXPECT_LT(scene3d_test_support::Distance(v[1].pos, v[33].pos), 1e-6);
  EXPECT_EQ(solid.TriangleCount(), 32);
  // The faces turn the way the flat normals point.
  for (const auto& t : scene3d_test_support::StripTriangles(drawn[0])) {
    // Corners 0 and 2 of a strip triangle are neighbours on the same profile point, so their sum
    // points away from the axis. The negative product means that a profile running upwards has its
    // faces turned to the axis.
    const est::TRecordedPoint n = scene3d_test_support::FaceNormal(t);
    EXPECT_LT(scene3d_test_support::DotProduct(n, {t[0].x + t[2].x, 0, t[0].z + t[2].z}), 0);
  }
  for (const auto& vertex : v) {
    EXPECT_TRUE(vertex.normalSent);
    // With radius 1 and a unit normal, a product of -1 leaves just one direction: straight at the
    // axis.
    EXPECT_NEAR(scene3d_test_support::DotProduct(vertex.normal, {vertex.pos.x, 0, vertex.pos.z}), -1, 1e-5);
  }
}

TEST_F(SolidsRecorded, TheInnerWallReversesTheWindingAndTheNormals) {
  TGLRevolutionSolid solid(nullptr);
  solid.AddNode(1, 0, 0);
  solid.AddNode(1, 1, 0);
  solid.SetSlices(8);
  solid.SetParts(TRevolutionSolidParts{rspOutside, rspInside});
  const std::vector<est::TRecordedPrimitive> drawn = Build(solid);
  ASSERT_EQ(drawn.size(), 2u);
  // The inner wall is drawn first, whatever the order in which the parts are listed.
  const auto& inner = drawn[0].vertices;
  const auto& outer = drawn[1].vertices;
  ASSERT_EQ(inner.size(), outer.size());
  // The inner strip swaps the two vertices of each pair, which is what turns its triangles round.
  // The positions are compared with tolerance 0, so both walls have to meet without a gap.
  for (size_t i = 0; i < inner.size(); i += 2) {
    est::ExpectNear(inner[i].pos, outer[i + 1].pos, 0, "pair " + std::to_string(i));
    est::ExpectNear(inner[i + 1].pos, outer[i].pos, 0, "pair " + std::to_string(i));
    est::ExpectNear(inner[i].normal, {-outer[i].normal.x, -outer[i].normal.y, -outer[i].normal.z}, 1e-6, "normal");
  }
  const auto innerFaces = scene3d_test_support::StripTriangles(drawn[0]);
  const auto outerFaces = scene3d_test_support::StripTriangles(drawn[1]);
  // The triangles of both strips match by index, as the walls step round together, so each pair
  // can be tested for opposite facing.
  for (size_t i = 0; i < innerFaces.size(); ++i) {
    const est::TRecordedPoint a = scene3d_test_support::FaceNormal(innerFaces[i]);
    const est::TRecordedPoint b = scene3d_test_support::FaceNormal(outerFaces[i]);
    EXPECT_LT(scene3d_test_support::DotProduct(a, b), 0) << i;
  }
  // 8 slices × 1 segment × 2 triangles × 2 walls = 32.
  EXPECT_EQ(solid.TriangleCount(), 2 * 8 * 1 * 2);
}

// Every arc is drawn in round(arc / 360 × Slices) bands, at least one, the
// last pair exactly at StopAngle; a helix rises by YOffsetPerTurn a turn.
TEST_F(SolidsRecorded, EachArcEndsExactlyAtItsStopAngle) {
  struct Case {
    float start, stop;
    int slices;
    // Height gained in one full turn, so a partial arc gains its share of it.
    float rise;
    int bands;
  };
  // Worked out: 10° of 16 slices is 0.44 and would round to no band, so one is drawn; 70° of 8
  // slices is 1.56 and gives 2; two turns of 6 slices give 12. The last case starts below zero.
  const std::vector<Case> cases = {
      {0, 360, 16, 0, 16}, {0, 10, 16, 0, 1}, {0, 90, 16, 0, 4}, {30, 100, 8, 0, 2},
      {0, 720, 6, 0.5f, 12}, {-45, 45, 4, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " .. " + std::to_string(c.stop));
    TGLRevolutionSolid solid(nullptr);
    solid.AddNode(2, 0, 0);
    solid.AddNode(2, 1, 0);
    solid.SetSlices(c.slices);
    // Each stop here is above the default start of 0, so setting it first pulls nothing along, and
    // the start then stays below it.
    solid.SetStopAngle(c.stop);
    solid.SetStartAngle(c.start);
    solid.SetYOffsetPerTurn(c.rise);
    const std::vector<est::TRecordedPrimitive> drawn = Build(solid);
    ASSERT_EQ(drawn.size(), 1u);
    const auto& v = drawn[0].vertices;
    ASSERT_EQ(v.size(), size_t(2 * (c.bands + 1)));
    // The rise is measured from angle 0, not from the start of the arc. The helix case climbs 0.5
    // · 720 / 360 = 1 in all.
    const double lift0 = c.rise * c.start / 360, lift1 = c.rise * c.stop / 360;
    est::ExpectNear(v[0].pos, est::Turned({2, lift0, 0}, c.start), 1e-5, "first");
    // The strip ends with a pair, so the last but one vertex lies on the lower profile point and
    // the last on the upper one.
    est::ExpectNear(v[v.size() - 2].pos, est::Turned({2, lift1, 0}, c.stop), 1e-5, "last");
    est::ExpectNear(v[v.size() - 1].pos, est::Turned({2, 1 + lift1, 0}, c.stop), 1e-5, "last top");
    // The texture counts turns and is not stretched to the arc: a quarter turn ends at 0.25 and
    // two turns end at 2.
    EXPECT_NEAR(v[v.size() - 2].s, (c.stop - c.start) / 360.0, 1e-6);
    EXPECT_EQ(solid.TriangleCount(), 2 * c.bands);
  }
}

TEST_F(SolidsRecorded, NothingIsDrawnWithoutAProfileOrAnArc) {
  TGLRevolutionSolid solid(nullptr);
  // A single node makes no segment, so there is nothing to turn.
  solid.AddNode(1, 0, 0);
  EXPECT_TRUE(Build(solid).empty());
  solid.AddNode(1, 1, 0);
  // Start and stop are now both 0. The profile is complete, so it is the empty arc alone that
  // stops the drawing and brings the count to 0.
  solid.SetStopAngle(0);
  EXPECT_TRUE(Build(solid).empty());
  EXPECT_EQ(solid.TriangleCount(), 0);
}

TEST_F(SolidsRecorded, ACubicProfileIsSampledDivisionTimesPerSegment) {
  TGLRevolutionSolid solid(nullptr);
  solid.AddNode(1, 0, 0);
  solid.AddNode(2, 1, 0);
  solid.AddNode(1, 2, 0);
  solid.SetSlices(4);
  solid.SetSplineMode(lsmCubicSpline);
  solid.SetDivision(3);
  const std::vector<est::TRecordedPrimitive> drawn = Build(solid);
  // Two segments of three steps each give six strips.
  ASSERT_EQ(drawn.size(), 6u);
  const std::unique_ptr<TCubicSpline> spline = solid.Nodes()->CreateNewCubicSpline();
  for (size_t i = 0; i < drawn.size(); ++i) {
    // Strip i spans the spline from i / 3 to (i + 1) / 3, so strip 4 runs from 1.33 to 1.67. The
    // first pair of a strip stands at angle 0, where the profile is not turned and can be compared
    // directly.
    const TVector3f a = spline->SplineAffineVector(float(i) / 3), b = spline->SplineAffineVector(float(i + 1) / 3);
    est::ExpectNear(drawn[i].vertices[0].pos, {a.X, a.Y, a.Z}, 1e-6, "a");
    est::ExpectNear(drawn[i].vertices[1].pos, {b.X, b.Y, b.Z}, 1e-6, "b");
    // Across the profile the texture runs from 0 to 1 over all six strips, unlike the spline
    // parameter, which would end at 2.
    EXPECT_NEAR(drawn[i].vertices[0].t, double(i) / 6, 1e-6);
    EXPECT_NEAR(drawn[i].vertices[1].t, double(i + 1) / 6, 1e-6);
  }
  EXPECT_EQ(solid.TriangleCount(), 4 * 6 * 2);
}

TEST_F(SolidsRecorded, NormalModesFlatSmoothOrNone) {
  // A bent profile: up, then inwards.
  const auto build = [&](TNormalSmoothing mode) {
    // Built anew for every mode, so the three results share nothing but the profile.
    TGLRevolutionSolid solid(nullptr);
    solid.AddNode(1, 0, 0);
    solid.AddNode(1, 1, 0);
    solid.AddNode(0.5f, 1.5f, 0);
    solid.SetSlices(4);
    solid.SetNormals(mode);
    return Build(solid);
  };
  const std::vector<est::TRecordedPrimitive> flat = build(nsFlat);
  const std::vector<est::TRecordedPrimitive> smooth = build(nsSmooth);
  const std::vector<est::TRecordedPrimitive> none = build(nsNone);
  ASSERT_EQ(flat.size(), 2u);
  ASSERT_EQ(smooth.size(), 2u);
  ASSERT_EQ(none.size(), 2u);
  for (size_t i = 0; i < flat[0].vertices.size(); i += 2) {
    // The first segment is flat in every mode.
    est::ExpectNear(smooth[0].vertices[i].normal, flat[0].vertices[i].normal, 0, "first segment");
    // Smooth: the shared point keeps the first segment's normal, the other
    // takes the second's.
    est::ExpectNear(smooth[1].vertices[i].normal, flat[0].vertices[i].normal, 0, "shared point");
    // The far point of the bent segment has its own flat normal in both modes; with no third
    // segment there is nothing more to join.
    est::ExpectNear(smooth[1].vertices[i + 1].normal, flat[1].vertices[i + 1].normal, 0, "far point");
    // Proves that the two segments have different flat normals. If they were alike, the checks on
    // the smooth strip would pass without testing anything.
    EXPECT_GT(scene3d_test_support::Distance(flat[1].vertices[i].normal, flat[0].vertices[i].normal), 0.1);
  }
  // Without normals the strips are still drawn, but no vertex may have received a normal call.
  for (const est::TRecordedPrimitive& strip : none)
    for (const auto& v : strip.vertices) EXPECT_FALSE(v.normalSent);
}

TEST_F(SolidsRecorded, EndPolygonsAreTheProfileTurnedToEachEndWithOutwardNormals) {
  struct Case {
    TNormalDirection direction;
    est::TRecordedPoint startNormal, stopNormal;
  };
  // Start at 0°: outside is +z; stop at 90°: outside is -x.
  for (const Case& c : {Case{ndOutside, {0, 0, 1}, {-1, 0, 0}}, Case{ndInside, {0, 0, -1}, {1, 0, 0}}}) {
    SCOPED_TRACE(int(c.direction));
    TGLRevolutionSolid solid(nullptr);
    // A triangle, so that each end polygon has an area to fill and exactly three vertices to find
    // again.
    solid.AddNode(1, 0, 0);
    solid.AddNode(2, 0, 0);
    solid.AddNode(1.5f, 1, 0);
    solid.SetStopAngle(90);
    solid.SetYOffsetPerTurn(4);
    solid.SetNormalDirection(c.direction);
    // No wall is chosen, so all that is recorded belongs to the two polygons.
    solid.SetParts(TRevolutionSolidParts{rspStartPolygon, rspStopPolygon});
    const std::vector<est::TRecordedPrimitive> drawn = Build(solid);
    ASSERT_FALSE(drawn.empty());
    const std::vector<std::string> normals = gl.CallsOf("glNormal3fv");
    // One normal serves a whole polygon, and the start polygon sends its normal first.
    ASSERT_EQ(normals.size(), 2u);
    est::ExpectNear(scene3d_test_support::ParseVector3(normals[0]), c.startNormal, 1e-6, "start normal");
    est::ExpectNear(scene3d_test_support::ParseVector3(normals[1]), c.stopNormal, 1e-6, "stop normal");
    // Start: the profile itself (z = 0); stop: turned by 90° and a quarter
    // of the rise higher.
    size_t startVertices = 0, stopVertices = 0;
    for (const est::TRecordedPrimitive& p : drawn)
      for (const auto& v : p.vertices) {
        // Position tells the ends apart. The start lies at z = 0 with x from 1 to 2. The stop is
        // turned by 90°, which takes (x, y, 0) to (0, y, -x), and lifted by 4 · 90 / 360 = 1, so
        // its z is -1 or less and its y at least 1.
        if (std::fabs(v.pos.z) < 1e-6 && v.pos.x >= 1 - 1e-6) {
          ++startVertices;
          EXPECT_LE(v.pos.y, 1 + 1e-6);
        } else {
          ++stopVertices;
          EXPECT_NEAR(v.pos.x, 0, 1e-6);
          EXPECT_LE(v.pos.z, -1 + 1e-6);
          EXPECT_GE(v.pos.y, 1 - 1e-6);
        }
      }
    EXPECT_EQ(startVertices, 3u);
    EXPECT_EQ(stopVertices, 3u);
    // The count goes by the number of nodes with whole-number division: 3 + 3 / 2 = 4 for each
    // polygon, 8 for both.
    EXPECT_EQ(solid.TriangleCount(), 2 * (3 + 3 / 2));
  }
}

TEST(RevolutionSolid, AnglesPullEachOtherAndSettersRebuildOnChange) {
  struct Case {
    const char* name;
    void (*change)(TGLRevolutionSolid&);
    float start, stop;
    bool rebuilds;
  };
  // Keeps start at or below stop: an angle set beyond the other drags the other with it, so 400 as
  // start gives the empty arc from 400 to 400. Values equal to the current ones, and a slice count
  // of 0, change nothing and ask for no rebuild.
  const std::vector<Case> cases = {
      {"start above stop", [](TGLRevolutionSolid& s) { s.SetStartAngle(400); }, 400, 400, true},
      {"stop below start", [](TGLRevolutionSolid& s) { s.SetStopAngle(-10); }, -10, -10, true},
      {"start within", [](TGLRevolutionSolid& s) { s.SetStartAngle(90); }, 90, 360, true},
      {"same stop", [](TGLRevolutionSolid& s) { s.SetStopAngle(360); }, 0, 360, false},
      {"slices 0", [](TGLRevolutionSolid& s) { s.SetSlices(0); }, 0, 360, false},
      {"slices 8", [](TGLRevolutionSolid& s) { s.SetSlices(8); }, 0, 360, true},
      {"normals", [](TGLRevolutionSolid& s) { s.SetNormals(nsSmooth); }, 0, 360, true},
      {"rise", [](TGLRevolutionSolid& s) { s.SetYOffsetPerTurn(1); }, 0, 360, true},
      {"direction", [](TGLRevolutionSolid& s) { s.SetNormalDirection(ndInside); }, 0, 360, true},
      {"same parts", [](TGLRevolutionSolid& s) { s.SetParts(TRevolutionSolidParts{rspOutside}); }, 0, 360, false},
  };
  for (const Case& c : cases) {
    TGLRevolutionSolid solid(nullptr);
    // Clears what construction may have marked, so the flag below reflects the one setter under
    // test.
    solid.ClearStructureChanged();
    c.change(solid);
    EXPECT_EQ(solid.StartAngle(), c.start) << c.name;
    EXPECT_EQ(solid.StopAngle(), c.stop) << c.name;
    EXPECT_EQ(solid.Changes().Contains(ocStructure), c.rebuilds) << c.name;
  }
}

TEST(RevolutionSolid, DimensionsFollowTheProfileAndAssignmentCopiesTheTurn) {
  TGLRevolutionSolid solid(nullptr);
  solid.AddNode(1, 0, 0);
  solid.AddNode(1, 1, 0);
  const TVector4f d = solid.AxisAlignedDimensionsUnscaled();
  // X and Z hold the largest distance from the axis, since the profile sweeps round it. The
  // comparison stops after three components and leaves the fourth open.
  EXPECT_EQ(std::vector<float>(d.V, d.V + 3), (std::vector<float>{1, 1, 1}));
  // Moves the node after the dimensions were read once, so a stored result would have to be
  // refreshed.
  solid.Nodes()->Items(1)->SetZ(-3);  // √(1 + 9) from the axis
  const TVector4f moved = solid.AxisAlignedDimensionsUnscaled();
  EXPECT_FLOAT_EQ(moved.X, std::sqrt(10.0f));
  EXPECT_FLOAT_EQ(moved.Z, std::sqrt(10.0f));
  EXPECT_EQ(moved.Y, 1);

  solid.SetStartAngle(10);
  // 200 lies above the new start of 10, so the two setters do not pull on each other.
  solid.SetStopAngle(200);
  solid.SetSlices(5);
  solid.SetNormals(nsNone);
  solid.SetYOffsetPerTurn(2);
  solid.SetNormalDirection(ndInside);
  solid.SetParts(TRevolutionSolidParts{rspInside});
  solid.SetDivision(4);
  TGLRevolutionSolid copy(nullptr);
  copy.Assign(&solid);
  EXPECT_EQ(copy.StartAngle(), 10);
  EXPECT_EQ(copy.StopAngle(), 200);
  EXPECT_EQ(copy.Slices(), 5);
  EXPECT_EQ(copy.Normals(), nsNone);
  EXPECT_EQ(copy.YOffsetPerTurn(), 2);
  EXPECT_EQ(copy.NormalDirection(), ndInside);
  EXPECT_EQ(copy.Parts(), TRevolutionSolidParts{rspInside});
  EXPECT_EQ(copy.Division(), 4);
  EXPECT_EQ(copy.Nodes()->Count(), 2);
  // Asks the copy for its dimensions, so they must follow from the copied nodes and not from the
  // default state it was made in.
  EXPECT_FLOAT_EQ(copy.AxisAlignedDimensionsUnscaled().X, std::sqrt(10.0f));
}

// ---- Extrusion ------------------------------------------------------------------------------

TEST_F(SolidsRecorded, ASquareExtrudesIntoWallsOfStacksAndTwoCaps) {
  TGLExtrusionSolid solid(nullptr);
  AddSquare(solid);
  solid.SetHeight(2);
  // Two stacks put three rows of vertices on each wall, at z = 0, 1 and 2, so an edge strip has
  // six vertices.
  solid.SetStacks(2);
  solid.SetParts(TExtrusionSolidParts{espOutside, espInside, espStartPolygon, espStopPolygon});
  const std::vector<est::TRecordedPrimitive> drawn = Build(solid);

  // Walls first: outer then inner, four edge strips each.
  ASSERT_GE(drawn.size(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    const bool outer = i < 4;
    const est::TRecordedPrimitive& strip = drawn[i];
    EXPECT_EQ(strip.mode, RecordedEnumName(GL_TRIANGLE_STRIP));
    ASSERT_EQ(strip.vertices.size(), 6u);
    for (size_t k = 0; k < 6; ++k) {
      const auto& v = strip.vertices[k];
      // Whole-number division gives 0, 0, 1, 1, 2, 2: two vertices for each row, going up.
      EXPECT_EQ(v.pos.z, double(k / 2)) << i << ", " << k;
      EXPECT_EQ(v.t, double(k / 2)) << "texture t is the height";
      // Flat normals of the edge: outwards on the outer wall.
      const est::TRecordedPoint out{v.pos.x - 0.5, v.pos.y - 0.5, 0};
      EXPECT_EQ(scene3d_test_support::DotProduct(v.normal, out) > 0, outer) << i << ", " << k;
      EXPECT_NEAR(std::hypot(v.normal.x, v.normal.y), 1, 1e-6);
      EXPECT_EQ(v.normal.z, 0);
    }
    for (const auto& t : scene3d_test_support::StripTriangles(strip)) {
      const est::TRecordedPoint n = scene3d_test_support::FaceNormal(t);
      // The sum of three corners less 1.5 is three times the centroid's offset from the square's
      // centre at (0.5, 0.5). The length does not matter, as only the sign is used.
      const est::TRecordedPoint out{t[0].x + t[1].x + t[2].x - 1.5, t[0].y + t[1].y + t[2].y - 1.5, 0};
      EXPECT_EQ(scene3d_test_support::DotProduct(n, out) > 0, outer) << "strip " << i;
    }
  }
  // 8 strips × 2 stacks × 2 triangles = 32, with nothing added for the caps.
  EXPECT_EQ(solid.TriangleCount(), 8 * 2 * 2);

  // Caps: the top one lifted by the height inside a pushed matrix, the
  // bottom one facing down.
  const std::vector<std::string>& log = gl.Log();
  // Finds the place of the first call with exactly this text. A missing call gives the size of the
  // log, which is why positions are checked against that size before they are relied on.
  const auto at = [&](const std::string& call) { return std::find(log.begin(), log.end(), call) - log.begin(); };
  const auto push = at("glPushMatrix()"), lift = at("glTranslatef(0, 0, 2)"), pop = at("glPopMatrix()");
  ASSERT_LT(pop, std::ptrdiff_t(log.size()));
  // With pop known to be in the log, these two comparisons also prove that the push and the lift
  // were found.
  EXPECT_LT(push, lift);
  EXPECT_LT(lift, pop);
  EXPECT_EQ(gl.CountOf("glPushMatrix"), gl.CountOf("glPopMatrix"));
  // The walls' normals have z = 0, so neither text can match one of them, and each search lands on
  // the normal of its cap.
  const auto up = at("glNormal3fv((0, 0, 1))"), down = at("glNormal3fv((0, 0, -1))");
  EXPECT_GT(up, lift);
  EXPECT_LT(up, pop);
  EXPECT_GT(down, pop);
  ASSERT_LT(down, std::ptrdiff_t(log.size()));
  // Cuts the log into the calls between the top normal and the pop, and those from the bottom
  // normal to the end, so the triangles of each cap can be read without the walls.
  std::vector<std::string> topLog(log.begin() + up, log.begin() + pop), bottomLog(log.begin() + down, log.end());
  const auto top = scene3d_test_support::RecordedTriangles(topLog);
  const auto bottom = scene3d_test_support::RecordedTriangles(bottomLog);
  // The area is tested, not the number of triangles, so any correct splitting of the unit square
  // passes.
  EXPECT_NEAR(scene3d_test_support::TotalArea(top), 1, 1e-6);
  EXPECT_NEAR(scene3d_test_support::TotalArea(bottom), 1, 1e-6);
  // The sign of the area gives the winding, so this checks the way the faces turn apart from the
  // normals sent.
  for (const auto& t : top) EXPECT_GT(scene3d_test_support::SignedArea2(t), 0) << "the top faces +z";
  for (const auto& t : bottom) EXPECT_LT(scene3d_test_support::SignedArea2(t), 0) << "the bottom faces -z";
}

TEST_F(SolidsRecorded, SmoothingKeepsJointsSharperThanTheMinimumAngle) {
  struct Case {
    const char* name;
    TNormalSmoothing mode;
    float minAngle;
    bool sharp;
  };
  // The corners of the square are all 90°, so the limit alone decides in smooth mode: 5° keeps
  // them sharp and 100° joins them. Flat mode stays sharp even at 100°, and nsNone joins even at
  // 5°.
  const std::vector<Case> cases = {
      {"smooth, 90° corners above 5°", nsSmooth, 5, true},
      {"smooth, 90° corners below 100°", nsSmooth, 100, false},
      {"flat", nsFlat, 100, true},
      {"none joins like smooth", nsNone, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TGLExtrusionSolid solid(nullptr);
    AddSquare(solid);
    solid.SetNormals(c.mode);
    solid.SetMinSmoothAngle(c.minAngle);
    const std::vector<est::TRecordedPrimitive> drawn = Build(solid);
    ASSERT_EQ(drawn.size(), 4u);
    for (size_t e = 0; e < 4; ++e) {
      const auto& v = drawn[e].vertices;
      // The edge's own normal at its far end; at the end it shares with the
      // edge before, that edge's normal unless the joint stays sharp.
      const est::TRecordedPoint& own = v[1].normal;
      // The edge before, counted round the contour: for edge 0 this is (0 + 3) % 4 = 3, so the
      // joint at the contour's first node is covered too.
      const est::TRecordedPoint& before = drawn[(e + 3) % 4].vertices[1].normal;
      const est::TRecordedPoint expected = c.sharp ? own : before;
      // With one stack a strip has four vertices, and 0 and 2 are the lower and upper ends of the
      // shared joint. Both have to follow the same rule, and exactly, as the normal is taken over
      // from an edge.
      est::ExpectNear(v[0].normal, expected, 0, "edge " + std::to_string(e));
      est::ExpectNear(v[2].normal, expected, 0, "edge " + std::to_string(e));
    }
  }
}

TEST_F(SolidsRecorded, ANegativeHeightFlipsTheEdgeNormals) {
  for (const float height : {1.0f, -1.0f}) {
    TGLExtrusionSolid solid(nullptr);
    AddSquare(solid);
    solid.SetHeight(height);
    const std::vector<est::TRecordedPrimitive> drawn = Build(solid);
    ASSERT_EQ(drawn.size(), 4u);
    for (const est::TRecordedPrimitive& strip : drawn) {
      // The last row must lie exactly at the height, so with -1 the walls run down from z = 0.
      EXPECT_EQ(strip.vertices.back().pos.z, height);
      for (const auto& v : strip.vertices)
        EXPECT_EQ(scene3d_test_support::DotProduct(v.normal, {v.pos.x - 0.5, v.pos.y - 0.5, 0}) > 0, height > 0);
    }
  }
}

TEST_F(SolidsRecorded, AFlatOrEmptyExtrusionDrawsNoWalls) {
  // Without a contour there are no edges to raise; the square below has edges but no height. The
  // two are tested apart because either one is enough to leave the walls out.
  TGLExtrusionSolid empty(nullptr);
  EXPECT_TRUE(Build(empty).empty());
  TGLExtrusionSolid flat(nullptr);
  AddSquare(flat);
  flat.SetHeight(0);
  EXPECT_TRUE(Build(flat).empty());
  EXPECT_EQ(flat.TriangleCount(), 0);
}

TEST(ExtrusionSolid, SettersDimensionsAndAssignment) {
  struct Case {
    const char* name;
    void (*change)(TGLExtrusionSolid&);
    bool rebuilds;
  };
  // Stack counts of 0 or less are ignored. The smoothing angle is the one real change in this
  // table that does not mark the structure, so setting it does not by itself ask for a rebuild.
  const std::vector<Case> cases = {
      {"stacks 3", [](TGLExtrusionSolid& s) { s.SetStacks(3); }, true},
      {"stacks 0", [](TGLExtrusionSolid& s) { s.SetStacks(0); }, false},
      {"stacks -1", [](TGLExtrusionSolid& s) { s.SetStacks(-1); }, false},
      {"height", [](TGLExtrusionSolid& s) { s.SetHeight(2); }, true},
      {"same height", [](TGLExtrusionSolid& s) { s.SetHeight(1); }, false},
      {"normals", [](TGLExtrusionSolid& s) { s.SetNormals(nsSmooth); }, true},
      {"direction", [](TGLExtrusionSolid& s) { s.SetNormalDirection(ndInside); }, true},
      {"parts", [](TGLExtrusionSolid& s) { s.SetParts(TExtrusionSolidParts{espInside}); }, true},
      {"smoothing angle", [](TGLExtrusionSolid& s) { s.SetMinSmoothAngle(30); }, false},
  };
  for (const Case& c : cases) {
    TGLExtrusionSolid solid(nullptr);
    solid.ClearStructureChanged();
    c.change(solid);
    EXPECT_EQ(solid.Changes().Contains(ocStructure), c.rebuilds) << c.name;
  }

  TGLExtrusionSolid solid(nullptr);
  EXPECT_EQ(solid.Stacks(), 1);
  // The default limit is 5°, and its cosine can be read as well; 60° must then give 0.5, which
  // shows that the cosine follows the setter.
  EXPECT_FLOAT_EQ(solid.MinSmoothAngleCos(), float(std::cos(5 * est::kPi / 180)));
  solid.SetMinSmoothAngle(60);
  EXPECT_FLOAT_EQ(solid.MinSmoothAngleCos(), 0.5f);
  // The x values run from -3 to 1, and the expected size is 3: the largest distance from the
  // origin, not the full width of 4.
  solid.AddNode(0, -3, 0, 0);
  solid.AddNode(0, 1, 2, 0);
  solid.AddNode(0, 1, 0, 0);
  solid.SetHeight(2);
  const TVector4f d = solid.AxisAlignedDimensionsUnscaled();
  EXPECT_EQ(std::vector<float>(d.V, d.V + 3), (std::vector<float>{3, 2, 2}));
  // A downward extrusion still reports a positive size along Z.
  solid.SetHeight(-5);
  EXPECT_EQ(solid.AxisAlignedDimensionsUnscaled().Z, 5);

  solid.SetStacks(4);
  solid.SetNormals(nsNone);
  solid.SetNormalDirection(ndInside);
  solid.SetParts(TExtrusionSolidParts{espStartPolygon});
  TGLExtrusionSolid copy(nullptr);
  copy.Assign(&solid);
  EXPECT_EQ(copy.Stacks(), 4);
  EXPECT_EQ(copy.Normals(), nsNone);
  EXPECT_EQ(copy.NormalDirection(), ndInside);
  EXPECT_EQ(copy.Parts(), TExtrusionSolidParts{espStartPolygon});
  EXPECT_EQ(copy.Contours()->Count(), 1);
}

TEST(ExtrusionSolid, BothSolidsReadBackTheirOwnSettings) {
  // The classes have to be registered before the scene is read, as the objects are made from what
  // the stream names.
  EngineStartup();
  SceneUnitInitialization();
  ExtrusionUnitInitialization();
  auto form = std::make_unique<TComponent>(nullptr);
  auto* scene = new TGLStage(form.get());
  auto* turned = new TGLRevolutionSolid(form.get());
  turned->SetName(QStringLiteral("Turned"));
  scene->Objects()->AddChild(turned);
  // Below the default stop of 360, so it does not drag the stop along; the 300 set next stays
  // above it.
  turned->SetStartAngle(15);
  turned->SetStopAngle(300);
  turned->SetSlices(20);
  turned->SetNormals(nsSmooth);
  turned->SetYOffsetPerTurn(0.5f);
  turned->SetNormalDirection(ndInside);
  turned->SetParts(TRevolutionSolidParts{rspOutside, rspStopPolygon});
  auto* extruded = new TGLExtrusionSolid(form.get());
  extruded->SetName(QStringLiteral("Extruded"));
  scene->Objects()->AddChild(extruded);
  // Every value set here and on the turned solid differs from its default, so a property that was
  // not stored would show up as its default after loading.
  extruded->SetStacks(3);
  extruded->SetNormals(nsNone);
  extruded->SetNormalDirection(ndInside);
  extruded->SetParts(TExtrusionSolidParts{espInside});
  extruded->SetHeight(4);
  extruded->SetMinSmoothAngle(12);

  TMemoryStream stream;
  scene->SaveToStream(stream);
  auto otherForm = std::make_unique<TComponent>(nullptr);
  auto* other = new TGLStage(otherForm.get());
  // Back to the start: after saving, the position stands behind the last byte written.
  stream.SetPosition(0);
  other->LoadFromStream(stream);
  // Searched for by the names given above. A wrong class gives null just as a missing object does,
  // and both are ruled out before any property is read.
  auto* t = dynamic_cast<TGLRevolutionSolid*>(other->FindSceneObject(QStringLiteral("Turned")));
  auto* e = dynamic_cast<TGLExtrusionSolid*>(other->FindSceneObject(QStringLiteral("Extruded")));
  ASSERT_NE(t, nullptr);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(t->StartAngle(), 15);
  EXPECT_EQ(t->StopAngle(), 300);
  EXPECT_EQ(t->Slices(), 20);
  EXPECT_EQ(t->Normals(), nsSmooth);
  EXPECT_EQ(t->YOffsetPerTurn(), 0.5f);
  EXPECT_EQ(t->NormalDirection(), ndInside);
  EXPECT_EQ(t->Parts(), (TRevolutionSolidParts{rspOutside, rspStopPolygon}));
  EXPECT_EQ(e->Stacks(), 3);
  EXPECT_EQ(e->Normals(), nsNone);
  EXPECT_EQ(e->NormalDirection(), ndInside);
  EXPECT_EQ(e->Parts(), TExtrusionSolidParts{espInside});
  EXPECT_EQ(e->Height(), 4);
  EXPECT_EQ(e->MinSmoothAngle(), 12);
}

// The profile's nodes and the extrusion's contours are plain node lists and
// contours, whose own stored properties (their coordinates) belong to the
// node and multi-polygon units.
TEST(ExtrusionSolid, DISABLED_TheProfileNodesAndContoursReadBack) {
  // The DISABLED_ prefix makes GoogleTest skip this test unless disabled tests are asked for. It
  // is still compiled, so it has to follow any change to the functions it calls.
  EngineStartup();
  SceneUnitInitialization();
  ExtrusionUnitInitialization();
  auto form = std::make_unique<TComponent>(nullptr);
  auto* scene = new TGLStage(form.get());
  auto* turned = new TGLRevolutionSolid(form.get());
  turned->SetName(QStringLiteral("Turned"));
  scene->Objects()->AddChild(turned);
  turned->AddNode(1, 2, 0);
  auto* extruded = new TGLExtrusionSolid(form.get());
  extruded->SetName(QStringLiteral("Extruded"));
  scene->Objects()->AddChild(extruded);
  // The first number is the contour, so this is the point (3, 4, 0) in contour 0 and its y is 4.
  extruded->AddNode(0, 3, 4, 0);
  TMemoryStream stream;
  scene->SaveToStream(stream);
  auto otherForm = std::make_unique<TComponent>(nullptr);
  auto* other = new TGLStage(otherForm.get());
  stream.SetPosition(0);
  other->LoadFromStream(stream);
  auto* t = dynamic_cast<TGLRevolutionSolid*>(other->FindSceneObject(QStringLiteral("Turned")));
  auto* e = dynamic_cast<TGLExtrusionSolid*>(other->FindSceneObject(QStringLiteral("Extruded")));
  ASSERT_NE(t, nullptr);
  ASSERT_NE(e, nullptr);
  // Asserted, not just expected, because the next line takes node 0, which has to exist.
  ASSERT_EQ(t->Nodes()->Count(), 1);
  EXPECT_EQ(t->Nodes()->Items(0)->Y(), 2);
  ASSERT_EQ(e->Contours()->Count(), 1);
  EXPECT_EQ(e->Contours()->Items(0)->Nodes()->Items(0)->Y(), 4);
}
