// Multi-polygons: the vector pool, the outline list, contours and their change
// rules, the outline GLU computes from the contours, the faces BuildList draws
// as the recording GL table sees them, the dimension cache, copies and the
// class registration.

#include "engine3d/base/multitexture_coordinator.h"
#include "engine3d/class_registry.h"
#include "engine3d/component_tree.h"
#include "engine3d/engine_units.h"
#include "engine3d/gl_context.h"
#include "engine3d/gl_context_manager.h"
#include "platform/rtl/assertions.h"
#include "platform/rtl/streams.h"
#include "scene3d/extrusion.h"
#include "scene3d/glu_tessellator.h"
#include "scene3d/multi_polygon.h"
#include "scene3d/scene_classes.h"
#include "scene3d/scene_units.h"
#include "scene3d/stage.h"
#include "tests/engine3d/recording_context.h"
#include "tests/scene3d/recorded_triangles.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace multi_polygon_test {

using TPointSet = std::set<std::tuple<float, float, float>>;

// A set drops the loop's order, direction, starting vertex and repeated points, so an outline can
// be compared without relying on where GLU begins a loop. Coordinates are matched exactly, which
// suits values that small floats hold without rounding.
TPointSet PointsOf(const TAffineVectorList& loop) {
  TPointSet points;
  for (int i = 0; i < loop.Count(); ++i) {
    const TVector3f p = loop.Get(i);
    points.insert({p.X, p.Y, p.Z});
  }
  return points;
}

// The corners AddSquare lists for the same bounds, in the form PointsOf returns, so an untouched
// square contour can be compared directly with its outline loop.
TPointSet Square(float lo, float hi) { return {{lo, lo, 0}, {hi, lo, 0}, {hi, hi, 0}, {lo, hi, 0}}; }

// Counter-clockwise seen from +z.
void AddSquare(TMultiPolygonBase& polygon, int contour, float lo, float hi) {
  // Nodes are appended to the contour, so a second call for the same index extends its node list
  // instead of replacing it. A contour index not yet in use is created on the way.
  polygon.AddNode(contour, lo, lo, 0);
  polygon.AddNode(contour, hi, lo, 0);
  polygon.AddNode(contour, hi, hi, 0);
  polygon.AddNode(contour, lo, hi, 0);
}

// Counts the display-list rebuilds the multi-polygon asks for.
class TCountingPolygon : public TGLMultiPolygon {
public:
  TCountingPolygon() : TGLMultiPolygon(nullptr) {}
  void StructureChanged() override {
    // The count goes up before the inherited work runs, and that call has to stay: tests using
    // this class read outlines and dimensions after a change and expect the real behaviour.
    ++structureChanges;
    TGLMultiPolygon::StructureChanged();
  }
  int structureChanges = 0;
};

// Passes only for an EAssertionFailed whose text starts with "Assertion failure". A call that
// returns normally is reported as a failure here, while another exception type leaves this
// function and fails the test that called it.
void ExpectAssertionFailure(const std::function<void()>& call, const char* what) {
  try {
    call();
    ADD_FAILURE() << what << ": no assertion failure";
  } catch (const EAssertionFailed& e) {
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test and the rest of the message may vary.
    EXPECT_EQ(std::string(e.what()).rfind("Assertion failure", 0), 0u) << what << ": " << e.what();
  }
}

TEST(VectorPool, EntriesNeverMoveAndPagesGrowOnDemand) {
  for (auto [page, entry] : {std::pair{0, 12}, {3, 0}, {-1, 12}, {3, -4}})
    ExpectAssertionFailure([page, entry] { TVectorPool pool(page, entry); }, "bad sizes");

  // Two entries a page, twelve bytes each, which is room for three floats. One page is already
  // counted before an entry has been asked for.
  TVectorPool pool(2, 12);
  EXPECT_EQ(pool.PageCount(), 1);
  std::vector<float*> entries;
  for (int i = 0; i < 7; ++i) {
    void* p = nullptr;
    pool.GetNewVector(p);
    auto* v = static_cast<float*>(p);
    v[0] = float(i);
    v[1] = float(i) + 0.5f;
    v[2] = -float(i);
    entries.push_back(v);
  }
  // Seven entries at two a page fill three pages and half of a fourth: 2 + 2 + 2 + 1.
  EXPECT_EQ(pool.PageCount(), 4);
  // The values are read through the pointers handed out before the later pages existed. If growth
  // relocated a page, or two entries overlapped, some of these would differ.
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(entries[size_t(i)][0], float(i));
    EXPECT_EQ(entries[size_t(i)][1], float(i) + 0.5f);
    EXPECT_EQ(entries[size_t(i)][2], -float(i));
  }
  // Entries of one page are consecutive.
  EXPECT_EQ(reinterpret_cast<char*>(entries[1]) - reinterpret_cast<char*>(entries[0]), 12);
}

TEST(PolygonList, AddAppendsAnEmptyLoopThatBecomesCurrent) {
  TPolygonList list;
  // With no loop added yet there is no current one, so a caller has to call Add before it appends
  // points through AktList.
  EXPECT_EQ(list.AktList(), nullptr);
  list.Add();
  list.AktList()->Add(1.0f, 2.0f, 3.0f);
  list.Add();
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.AktList(), list.GetList(1));
  // The point went in before the second Add, so it must still be in loop 0, and the new current
  // loop must start with nothing taken over from it.
  EXPECT_EQ(list.GetList(0)->Count(), 1);
  EXPECT_EQ(list.GetList(1)->Count(), 0);
}

TEST(Contours, SettersMarkTheContourChangedOnlyWhenTheValueDiffers) {
  TGLContours contours(nullptr);
  int changes = 0;
  // The collection's notification is what gets counted: a change to a contour, or to a node inside
  // it, has to travel up to this handler to be seen.
  contours.OnNotifyChange = [&changes](TObject*) { ++changes; };
  TGLContour* contour = contours.Add();
  contour->Nodes()->AddNode(1, 2, 3);
  EXPECT_EQ(contour->Division(), 10);
  EXPECT_EQ(contour->SplineMode(), lsmLines);

  struct Case {
    const char* name;
    std::function<void()> set;
    int expectedChanges;
  };
  TGLContourNodes given(nullptr);
  given.AddNode(1, 1, 1);
  // The cases share one contour and depend on their order. Division 0 is stored as 1, so -5, also
  // raised to 1, is no change afterwards; likewise the second cubic spline setting repeats the
  // first. The node's Y goes from 2 to 3, and then to 4 inside the bracket.
  const Case cases[] = {
      {"same division", [&] { contour->SetDivision(10); }, 0},
      {"division 0 becomes 1", [&] { contour->SetDivision(0); }, 1},
      {"-5 is 1 again", [&] { contour->SetDivision(-5); }, 0},
      {"new spline mode", [&] { contour->SetSplineMode(lsmCubicSpline); }, 1},
      {"same spline mode", [&] { contour->SetSplineMode(lsmCubicSpline); }, 0},
      {"description", [&] { contour->SetDescription("outer"); }, 0},
      {"a node moved", [&] { contour->Nodes()->First()->SetY(3); }, 1},
      {"nodes in a bracket",
       [&] {
         // Between BeginUpdate and EndUpdate the move and the scaling are held back, so the two
         // edits together are heard once. Without the pair each would notify by itself.
         contour->Nodes()->BeginUpdate();
         contour->Nodes()->First()->SetY(4);
         contour->Nodes()->Scale(2);
         contour->Nodes()->EndUpdate();
       },
       1},
  };
  for (const Case& c : cases) {
    changes = 0;
    c.set();
    EXPECT_EQ(changes, c.expectedChanges) << c.name;
  }
  EXPECT_EQ(contour->Division(), 1);
  // A new node is heard as it joins and again as it takes its coordinates.
  changes = 0;
  // The exact number of notifications is left open and just a minimum is required, because adding
  // a node may be announced more than once.
  contour->Nodes()->AddNode(0, 0, 0);
  EXPECT_GE(changes, 1);
  changes = 0;
  // The contour held two nodes at this point. A count of 1 with Z equal to 1 shows that the given
  // list replaces the old nodes and is not appended to them.
  contour->SetNodes(&given);
  EXPECT_GE(changes, 1);
  EXPECT_EQ(contour->Nodes()->Count(), 1);
  EXPECT_EQ(contour->Nodes()->First()->Z(), 1);
}

TEST(Contours, DisplayNameAssignAndExtents) {
  TGLContours contours(nullptr);
  TVector3f min, max;
  // With no nodes the extents come back inverted, minimum 1e30 and maximum -1e30, so the first
  // real point would replace both. Callers must be ready for a minimum above the maximum.
  contours.GetExtents(min, max);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(min.V[k], 1e30f);
    EXPECT_EQ(max.V[k], -1e30f);
  }

  TGLContour* a = contours.Add();
  a->Nodes()->AddNode(-1, 2, 0);
  a->Nodes()->AddNode(3, 0, 1);
  a->Nodes()->AddNode(0, 0, 0);
  // An empty description makes the display name fall back to the node count; once a description is
  // set, it is shown instead.
  EXPECT_EQ(a->DisplayName(), QStringLiteral("GLContour: 3 nodes"));
  a->SetDescription("rim");
  EXPECT_EQ(a->DisplayName(), QStringLiteral("rim"));
  a->SetDivision(4);
  a->SetSplineMode(lsmCubicSpline);

  TGLContour* b = contours.Add();
  b->Nodes()->AddNode(5, -7, 0.5f);
  // The extents span both contours: the first gives X -1..3, Y 0..2 and Z 0..1, and the node (5,
  // -7, 0.5) widens X to 5 and Y down to -7 while leaving Z as it was.
  contours.GetExtents(min, max);
  EXPECT_EQ(min.X, -1);
  EXPECT_EQ(min.Y, -7);
  EXPECT_EQ(min.Z, 0);
  EXPECT_EQ(max.X, 5);
  EXPECT_EQ(max.Y, 2);
  EXPECT_EQ(max.Z, 1);

  // The target already has a node of its own, so a count of 3 afterwards shows that assigning
  // replaces the nodes. Division, spline mode and description come along with them.
  b->Assign(a);
  EXPECT_EQ(b->Nodes()->Count(), 3);
  EXPECT_EQ(b->Nodes()->Items(1)->X(), 3);
  EXPECT_EQ(b->Division(), 4);
  EXPECT_EQ(b->SplineMode(), lsmCubicSpline);
  EXPECT_EQ(b->Description(), QStringLiteral("rim"));
}

TEST(MultiPolygon, ASquareWithASmallerSquareInsideGivesTheBoundaryAndTheHole) {
  TGLMultiPolygon polygon(nullptr);
  AddSquare(polygon, 0, 0, 4);
  AddSquare(polygon, 1, 1, 3);  // the same turning direction
  TPolygonList* outline = polygon.Outline();
  ASSERT_EQ(outline->Count(), 2);
  // The order in which GLU reports the two loops is not relied on. A set's first tuple has the
  // smallest X, 0 for the outer square and 1 for the hole, and sorting by it puts the outer square
  // first.
  std::vector<TPointSet> loops{PointsOf(*outline->GetList(0)), PointsOf(*outline->GetList(1))};
  std::sort(loops.begin(), loops.end(),
            [](const TPointSet& a, const TPointSet& b) { return std::get<0>(*a.begin()) < std::get<0>(*b.begin()); });
  EXPECT_EQ(loops[0], Square(0, 4));
  EXPECT_EQ(loops[1], Square(1, 3));
  // Read again: the same outline, not a new one.
  EXPECT_EQ(polygon.Outline(), outline);
}

TEST(MultiPolygon, OverlappingContoursGiveTheBoundaryOfTheirUnion) {
  TGLMultiPolygon polygon(nullptr);
  AddSquare(polygon, 0, 0, 2);
  // Later contours are handed reversed: a square listed clockwise adds area.
  polygon.AddNode(1, 1, 1, 0);
  polygon.AddNode(1, 1, 3, 0);
  polygon.AddNode(1, 3, 3, 0);
  polygon.AddNode(1, 3, 1, 0);
  TPolygonList* outline = polygon.Outline();
  // The squares 0..2 and 1..3 overlap in 1..2, so one loop of eight points is left. Corners (2, 2)
  // and (1, 1) lie inside the union and vanish, while (2, 1) and (1, 2) are crossings found in
  // neither contour, which the tessellation has to create.
  ASSERT_EQ(outline->Count(), 1);
  const TPointSet expected{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}, {1, 2, 0}, {0, 2, 0}};
  EXPECT_EQ(PointsOf(*outline->GetList(0)), expected);
}

TEST(MultiPolygon, AFirstContourOfTwoNodesGivesAnEmptyOutline) {
  TGLMultiPolygon polygon(nullptr);
  polygon.AddNode(0, 0, 0, 0);
  polygon.AddNode(0, 1, 0, 0);
  // The second contour would be a valid square by itself. The outline still stays empty, because a
  // first contour with fewer than three nodes stops the whole computation.
  AddSquare(polygon, 1, 0, 4);
  EXPECT_EQ(polygon.Outline()->Count(), 0);

  // A polygon without contours takes the same way out: Outline returns a list with no loops, not
  // null, so callers can read its count directly.
  TGLMultiPolygon none(nullptr);
  EXPECT_EQ(none.Outline()->Count(), 0);
}

TEST(MultiPolygon, SplinedContoursUseTheirNodesWithOneDivision) {
  TGLMultiPolygon polygon(nullptr);
  AddSquare(polygon, 0, 0, 4);
  TGLContour* contour = polygon.Contours()->Items(0);
  contour->SetSplineMode(lsmCubicSpline);
  // Division 0 is raised to 1, which means one segment between neighbouring nodes. The spline is
  // then sampled at its nodes alone and the square comes out unchanged.
  contour->SetDivision(0);
  EXPECT_EQ(contour->Division(), 1);
  ASSERT_EQ(polygon.Outline()->Count(), 1);
  EXPECT_EQ(PointsOf(*polygon.Outline()->GetList(0)), Square(0, 4));

  // Four divisions: the curve through the nodes, three points between each
  // pair (the spline runs open from the first node to the last).
  contour->SetDivision(4);
  ASSERT_EQ(polygon.Outline()->Count(), 1);
  const TPointSet curve = PointsOf(*polygon.Outline()->GetList(0));
  // Four nodes leave three gaps when the curve is open; at four segments each that is 3 * 4 + 1 =
  // 13 points.
  EXPECT_EQ(curve.size(), 13u);
  for (const auto& [x, y, z] : Square(0, 4)) {
    // Points on the spline are calculated, so they are matched to the corners within a tolerance.
    // Exactly one hit per corner means that the curve passes through it and does not repeat it.
    const auto near = std::count_if(curve.begin(), curve.end(), [&](const auto& p) {
      return std::fabs(std::get<0>(p) - x) < 1e-5f && std::fabs(std::get<1>(p) - y) < 1e-5f;
    });
    EXPECT_EQ(near, 1) << x << ", " << y;
  }
}

TEST(MultiPolygon, ANodeChangeRebuildsTheStructureOnlyOnceAnOutlineExists) {
  TCountingPolygon polygon;
  AddSquare(polygon, 0, 0, 4);
  EXPECT_EQ(polygon.structureChanges, 0);
  // As long as no outline has been computed there is nothing outdated to discard, so moving the
  // node asks for no rebuild.
  polygon.Path(0)->First()->SetX(-1);
  EXPECT_EQ(polygon.structureChanges, 0);

  TPolygonList* outline = polygon.Outline();
  EXPECT_EQ(PointsOf(*outline->GetList(0)).count({-1, 0, 0}), 1u);
  // Now an outline exists and would be stale. The move therefore reports one structure change, and
  // the pointer read above must not be used again after it.
  polygon.Path(0)->First()->SetX(-2);
  EXPECT_EQ(polygon.structureChanges, 1);
  // The next read computes the outline of the moved node.
  EXPECT_EQ(PointsOf(*polygon.Outline()->GetList(0)).count({-2, 0, 0}), 1u);
}

TEST(MultiPolygon, DimensionsComeFromTheContoursAndAreCachedUntilTheStructureChanges) {
  TGLMultiPolygon polygon(nullptr);
  TVector4f dims = polygon.AxisAlignedDimensionsUnscaled();
  // These values follow from the inverted extents of an empty contour list: on each axis the
  // larger magnitude of 1e30 and -1e30 is 1e30. W stays 0.
  EXPECT_EQ(dims.X, 1e30f);
  EXPECT_EQ(dims.Y, 1e30f);
  EXPECT_EQ(dims.Z, 1e30f);
  EXPECT_EQ(dims.W, 0);

  TGLMultiPolygon shape(nullptr);
  shape.AddNode(0, -5, 1, 0);
  shape.AddNode(0, 2, 3, 0.5f);
  shape.AddNode(0, 0, -4, 0);
  // Each dimension is the larger magnitude of the two extents, measured from the origin and not as
  // a width: X runs -5..2 and gives 5, Y runs -4..3 and gives 4, Z runs 0..0.5 and gives 0.5.
  dims = shape.AxisAlignedDimensionsUnscaled();
  EXPECT_EQ(dims.X, 5);
  EXPECT_EQ(dims.Y, 4);
  EXPECT_EQ(dims.Z, 0.5f);
  // Computing the outline first makes the next node report a structure change, which has to
  // discard the cached dimensions; the new X of 9 then exceeds the earlier 5.
  shape.Outline();
  shape.AddNode(0, 9, 0, 0);
  EXPECT_EQ(shape.AxisAlignedDimensionsUnscaled().X, 9);
}

// Dimensions asked for before the first drawing follow a later node change,
// though that change rebuilds nothing yet; an extrusion's height counts too.
TEST(MultiPolygon, DimensionsReadBeforeAnyOutlineFollowANodeChange) {
  TCountingPolygon polygon;
  AddSquare(polygon, 0, 0, 4);
  // This read fills the cache while no outline exists. The node move that follows must still empty
  // it, although the counter stays at 0; with X running -7..4 the dimension becomes 7.
  EXPECT_EQ(polygon.AxisAlignedDimensionsUnscaled().X, 4);
  polygon.Path(0)->First()->SetX(-7);
  EXPECT_EQ(polygon.AxisAlignedDimensionsUnscaled().X, 7);
  EXPECT_EQ(polygon.structureChanges, 0);

  // The contour is flat at Z 0, so the 2 expected for Z comes from the height alone. Moving a node
  // to X -3 must refresh X without losing that height.
  TGLExtrusionSolid solid(nullptr);
  AddSquare(solid, 0, 0, 1);
  solid.SetHeight(2);
  EXPECT_EQ(solid.AxisAlignedDimensionsUnscaled().X, 1);
  solid.Path(0)->First()->SetX(-3);
  EXPECT_EQ(solid.AxisAlignedDimensionsUnscaled().X, 3);
  EXPECT_EQ(solid.AxisAlignedDimensionsUnscaled().Z, 2);
}

TEST(MultiPolygon, PathAppendsContoursAndRefusesNegativeIndices) {
  TGLMultiPolygon polygon(nullptr);
  ExpectAssertionFailure([&] { polygon.Path(-1); }, "negative path");
  // Naming contour 2 on an empty polygon creates contours 0 and 1 as well, both without nodes,
  // hence the count of 3. The vector's W of 4 is kept in the node and not reset.
  polygon.AddNode(2, TVector4f{{{1, 2, 3, 4}}});
  EXPECT_EQ(polygon.Contours()->Count(), 3);
  EXPECT_EQ(polygon.Path(2)->First()->W(), 4);

  TGLContourNodes nodes(nullptr);
  nodes.AddNode(TVector3f{{{5, 5, 5}}});
  nodes.AddNode(TVector3f{{{6, 6, 6}}});
  // Contour 0 was created empty by the call above, so its two nodes and their order come from the
  // given list.
  polygon.SetPath(0, &nodes);
  EXPECT_EQ(polygon.Path(0)->Count(), 2);
  EXPECT_EQ(polygon.Path(0)->Last()->X(), 6);
}

TEST(MultiPolygon, AssignCopiesContoursAndParts) {
  TGLMultiPolygon source(nullptr);
  AddSquare(source, 0, 0, 4);
  AddSquare(source, 1, 1, 3);
  // Bottom alone differs from the parts a new polygon starts with, so the copy cannot show it by
  // default.
  source.SetParts(TPolygonParts{ppBottom});
  TGLMultiPolygon copy(nullptr);
  copy.Assign(&source);
  EXPECT_EQ(copy.Parts(), TPolygonParts{ppBottom});
  ASSERT_EQ(copy.Contours()->Count(), 2);
  EXPECT_EQ(copy.Path(1)->Items(2)->X(), 3);
  // The copy computes this outline from its own contours; two loops mean that both the boundary
  // and the hole came across.
  EXPECT_EQ(copy.Outline()->Count(), 2);
}

TEST(MultiPolygon, ATessellatorErrorIsRaisedAndLeavesNoOutline) {
  TGLMultiPolygon polygon(nullptr);
  AddSquare(polygon, 0, 0, 4);
  // A Y of minus infinity is beyond the range GLU accepts, so tessellation reports
  // GLU_TESS_COORD_TOO_LARGE.
  polygon.AddNode(0, 2, -std::numeric_limits<float>::infinity(), 0);
  // The message starts with the error's number and GLU's text, then names the unit and a line. The
  // expected text stops before the line number, so the check holds when code moves.
  const std::string expected = std::to_string(GLU_TESS_COORD_TOO_LARGE) + " : " +
                               GLUErrorText(GLU_TESS_COORD_TOO_LARGE) + " (multi_polygon, line ";
  // The second attempt must fail in the same way. If the first had left a partly built outline
  // behind, Outline would return it as already computed and raise nothing.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      polygon.Outline();
      ADD_FAILURE() << "no error";
    } catch (const EAssertionFailed& e) {
      EXPECT_EQ(std::string(e.what()).rfind(expected, 0), 0u) << e.what();
    }
  }
  // With a finite Y the same polygon recovers. The edge from (0, 4) to (2, -1) crosses the bottom
  // side at X 1.6, so the contour intersects itself, yet one loop results.
  polygon.Path(0)->Last()->SetY(-1);
  EXPECT_EQ(polygon.Outline()->Count(), 1);
}

TEST(MultiPolygon, RegistersByName) {
  MultiPolygonUnitInitialization();
  const TClassInfo* found = GetClass(QStringLiteral("TGLMultiPolygon"));
  ASSERT_EQ(found, &TGLMultiPolygon::StaticClass());
  // Creating through the class information is how an object is made when just its class is known;
  // the caller owns the result, so it goes straight into a unique_ptr.
  std::unique_ptr<TGLBaseSceneObject> made(TGLMultiPolygon::StaticClass().Create(nullptr));
  EXPECT_NE(dynamic_cast<TGLMultiPolygon*>(made.get()), nullptr);
  EXPECT_EQ(made->ClassName(), QStringLiteral("TGLMultiPolygon"));
}

// The programs' 3D start-up registers the multi-polygon, so a scene file that
// holds one reads without a registration of its own (run it on its own: the
// test above registers the class for the whole process).
TEST(MultiPolygon, TheProgramsStartUpRegistersIt) {
  // The engine is started before the scene graph. Both the general class lookup and the scene's
  // own lookup are then checked, as a class could be present in one and absent from the other.
  EngineStartup();
  SceneGraphStartup();
  EXPECT_EQ(GetClass(QStringLiteral("TGLMultiPolygon")), &TGLMultiPolygon::StaticClass());
  EXPECT_EQ(FindSceneClass(QStringLiteral("TGLMultiPolygon")), &TGLMultiPolygon::StaticClass());
}

// ---- Scene files ----------------------------------------------------------------------

// The names of a stored item's properties, in stream order.
std::vector<std::string> StoredNames(const std::vector<TStreamProperty>& item) {
  std::vector<std::string> names;
  for (const TStreamProperty& p : item) names.push_back(p.Name.toStdString());
  return names;
}

// Returns null when no property has the name. The result points into the vector passed in, so that
// vector must outlive it.
const TStreamProperty* StoredProperty(const std::vector<TStreamProperty>& properties, const char* name) {
  for (const TStreamProperty& p : properties)
    if (p.Name == QString::fromLatin1(name)) return &p;
  return nullptr;
}

TEST(MultiPolygonScene, TheContoursAndTheirNodesReadBack) {
  // Both registrations come before the load below, since reading a stream has to find the stage's
  // and the polygon's classes by their stored names.
  SceneUnitInitialization();
  MultiPolygonUnitInitialization();
  TComponent form(nullptr);
  auto* scene = new TGLStage(&form);
  auto* polygon = new TGLMultiPolygon(&form);
  polygon->SetName(QStringLiteral("Shape"));
  scene->Objects()->AddChild(polygon);
  polygon->SetParts(TPolygonParts{ppBottom});
  AddSquare(*polygon, 0, 0, 4);
  polygon->AddNode(1, 1, 1, -0.5f);
  polygon->AddNode(1, 3, 1, 0);
  polygon->AddNode(1, 2, 3, 0);
  TGLContour* hole = polygon->Contours()->Items(1);
  hole->SetDescription(QStringLiteral("Hole"));
  hole->SetDivision(4);
  hole->SetSplineMode(lsmCubicSpline);

  TMemoryStream stream;
  scene->SaveToStream(stream);
  // Saving leaves the position at the end of the stream, so it is rewound before this read and
  // again before the load into the second stage.
  stream.SetPosition(0);
  // The child is kept in a local object because the property pointers below refer into it;
  // pointers into the temporary returned by ReadComponentStream would dangle.
  const TStreamObject tree = ReadComponentStream(stream).Children.at(0);
  const TStreamProperty* contours = StoredProperty(tree.Properties, "Contours");
  ASSERT_NE(contours, nullptr);
  ASSERT_EQ(contours->Value.Items.size(), 2u);
  // A contour on its defaults stores its nodes alone; a node stores only the
  // coordinates that are not 0.
  EXPECT_EQ(StoredNames(contours->Value.Items[0]), std::vector<std::string>{"Nodes"});
  EXPECT_EQ(StoredNames(contours->Value.Items[1]),
            (std::vector<std::string>{"Description", "Nodes", "Division", "SplineMode"}));
  // The square's corners are (0, 0), (4, 0), (4, 4) and (0, 4), so their stored names are none, X,
  // X and Y, and Y. The second contour's first node has a Z of -0.5 and so stores all three.
  const struct {
    int contour, node;
    std::vector<std::string> names;
  } stored[] = {{0, 0, {}}, {0, 1, {"X"}}, {0, 2, {"X", "Y"}}, {0, 3, {"Y"}}, {1, 0, {"X", "Y", "Z"}}};
  for (const auto& c : stored) {
    const TStreamProperty* nodes = StoredProperty(contours->Value.Items[size_t(c.contour)], "Nodes");
    ASSERT_NE(nodes, nullptr) << c.contour;
    ASSERT_EQ(nodes->Value.Items.size(), c.contour == 0 ? 4u : 3u);
    EXPECT_EQ(StoredNames(nodes->Value.Items[size_t(c.node)]), c.names) << c.contour << ' ' << c.node;
  }

  // A separate form and stage receive the data, so the polygon found by name there can only have
  // come from the stream and not from the objects that were saved.
  TComponent otherForm(nullptr);
  auto* other = new TGLStage(&otherForm);
  stream.SetPosition(0);
  other->LoadFromStream(stream);
  auto* read = dynamic_cast<TGLMultiPolygon*>(other->FindSceneObject(QStringLiteral("Shape")));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Parts(), TPolygonParts{ppBottom});
  ASSERT_EQ(read->Contours()->Count(), 2);
  for (int i = 0; i < 2; ++i) {
    const TGLContour* want = polygon->Contours()->Items(i);
    const TGLContour* got = read->Contours()->Items(i);
    EXPECT_EQ(got->Description(), want->Description()) << i;
    EXPECT_EQ(got->Division(), want->Division()) << i;
    EXPECT_EQ(got->SplineMode(), want->SplineMode()) << i;
    // A fatal check, because the loop below indexes both node lists up to the saved count.
    ASSERT_EQ(got->Nodes()->Count(), want->Nodes()->Count()) << i;
    for (int n = 0; n < want->Nodes()->Count(); ++n) {
      const TVector3f a = want->Nodes()->Items(n)->AsAffineVector();
      const TVector3f b = got->Nodes()->Items(n)->AsAffineVector();
      EXPECT_EQ(std::make_tuple(b.X, b.Y, b.Z), std::make_tuple(a.X, a.Y, a.Z)) << i << ' ' << n;
    }
  }
  // The shape drawn from the read contours is the saved one's.
  ASSERT_EQ(read->Outline()->Count(), polygon->Outline()->Count());
  // Comparing loops by index assumes that equal contours make GLU report them in the same order.
  // The second contour is splined, so its division and mode have to be read back correctly for the
  // points to match.
  for (int i = 0; i < polygon->Outline()->Count(); ++i)
    EXPECT_EQ(PointsOf(*read->Outline()->GetList(i)), PointsOf(*polygon->Outline()->GetList(i))) << i;
}

// ---- Drawing, against a context whose table records ----------------------------------

using scene3d_test_support::ParseVector3;
using scene3d_test_support::RecordedTriangles;
using scene3d_test_support::SignedArea2;
using scene3d_test_support::TotalArea;

class MultiPolygonDrawing : public ::testing::Test {
protected:
  void SetUp() override {
    EngineStartup();
    // The manager returns a general context pointer; the downcast holds because the class asked
    // for is TRecordingContext itself.
    context.reset(static_cast<engine_test_support::TRecordingContext*>(
        GLContextManager()->CreateContext(&engine_test_support::TRecordingContext::StaticClass())));
    // Set before CreateContext, so the context is already marked as not sharing lists while it is
    // being created.
    context->SharesLists = false;
    context->CreateContext(nullptr);
    context->Activate();
    // The mapping sends texture coordinates to the main unit, where the texture coordinate test
    // looks for them as glTexCoord2fv calls.
    ThreadMultitextureCoordinator()->MapTexCoordToMain();
    AddSquare(polygon, 0, 0, 4);
    AddSquare(polygon, 1, 1, 3);
    gl.ClearLog();
  }
  void TearDown() override {
    // Deactivates only if this context is still the thread's current one, so a test that has
    // already left it does not deactivate it twice.
    if (ThreadCurrentContext() == context.get()) context->Deactivate();
  }
  // The calls of one BuildList.
  std::vector<std::string> Build() {
    // Clearing first keeps calls from setup or an earlier build out of the returned log, so
    // normals and triangles can be counted for a single build.
    gl.ClearLog();
    TRenderContextInfo rci{};
    polygon.BuildList(rci);
    return gl.Log();
  }

  // Members are destroyed in reverse order, so the recording table outlives the context and the
  // polygon, which may still make GL calls while they are destroyed.
  TRecordingGL gl;
  std::unique_ptr<engine_test_support::TRecordingContext> context;
  TGLMultiPolygon polygon{nullptr};
};

TEST_F(MultiPolygonDrawing, EachPartDrawsTheRingFacingItsOwnWay) {
  struct Case {
    const char* name;
    TPolygonParts parts;
    std::vector<std::string> normals;
    int facing;  // +1 counter-clockwise from +z, -1 clockwise, 0 both
  };
  const Case cases[] = {
      {"top", TPolygonParts{ppTop}, {"glNormal3fv((0, 0, 1))"}, 1},
      // The negated normal keeps the signs of its zeros.
      {"bottom", TPolygonParts{ppBottom}, {"glNormal3fv((-0, -0, -1))"}, -1},
      {"both", TPolygonParts{ppTop, ppBottom}, {"glNormal3fv((0, 0, 1))", "glNormal3fv((-0, -0, -1))"}, 0},
  };
  for (const Case& c : cases) {
    polygon.SetParts(c.parts);
    const std::vector<std::string> log = Build();
    // One normal is expected per face, sent ahead of its triangles, so this list gives both the
    // number of faces drawn and their order, top before bottom.
    std::vector<std::string> normals;
    for (const std::string& call : log)
      if (call.rfind("glNormal3fv", 0) == 0) normals.push_back(call);
    EXPECT_EQ(normals, c.normals) << c.name;
    const auto triangles = RecordedTriangles(log);
    // The ring: 16 minus the hole's 4, once per face drawn.
    EXPECT_NEAR(TotalArea(triangles), 12.0 * c.normals.size(), 1e-5) << c.name;
    int ccw = 0, cw = 0;
    // A positive signed area means counter-clockwise as seen from +z. Anything else, a triangle of
    // zero area included, is counted as clockwise.
    for (const auto& t : triangles) (SignedArea2(t) > 0 ? ccw : cw)++;
    if (c.facing > 0) {
      EXPECT_EQ(cw, 0) << c.name;
    } else if (c.facing < 0) {
      EXPECT_EQ(ccw, 0) << c.name;
    } else {
      // The two faces cover the same ring with opposite turning, so equal counts show that neither
      // has triangles the other lacks.
      EXPECT_EQ(ccw, cw) << c.name;
    }
  }
}

TEST_F(MultiPolygonDrawing, EveryVertexTakesItsXAndYAsTextureCoordinates) {
  polygon.SetParts(TPolygonParts{ppTop});
  const std::vector<std::string> log = Build();
  int vertices = 0;
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i].rfind("glVertex3fv", 0) != 0) continue;
    ++vertices;
    // Guards the look at the preceding call: a vertex recorded first would have no log[i - 1].
    ASSERT_GT(i, 0u);
    const auto v = ParseVector3(log[i]);
    char expected[96];
    // Numbers are formatted with the recorder's own RecordedFloat, so the texts can be compared
    // exactly. The coordinate must be the call directly before the vertex, because glVertex takes
    // whatever texture coordinate is current.
    std::snprintf(expected, sizeof expected, "glTexCoord2fv((%s, %s))", RecordedFloat(float(v.x)).c_str(),
                  RecordedFloat(float(v.y)).c_str());
    EXPECT_EQ(log[i - 1], expected);
  }
  // Without this the test would also pass if no vertex had been drawn at all.
  EXPECT_GT(vertices, 0);
}

TEST_F(MultiPolygonDrawing, NothingIsDrawnForAnEmptyOutline) {
  TGLMultiPolygon thin(nullptr);
  thin.AddNode(0, 0, 0, 0);
  thin.AddNode(0, 1, 1, 0);
  TRenderContextInfo rci{};
  // Two nodes make no area. The fixture's context is active and its log was cleared in SetUp, so a
  // single GL call from this build, even a normal, would show up.
  thin.BuildList(rci);
  EXPECT_TRUE(gl.Log().empty());
}

TEST_F(MultiPolygonDrawing, ANewPartsSetRebuildsTheStructure) {
  TCountingPolygon counted;
  // A new polygon already draws both faces, so setting the same parts changes nothing.
  counted.SetParts(TPolygonParts{ppTop, ppBottom});
  EXPECT_EQ(counted.structureChanges, 0);
  counted.SetParts(TPolygonParts{ppTop});
  // Unlike a node change, a different parts set reports a structure change even though no outline
  // has been computed yet.
  EXPECT_EQ(counted.structureChanges, 1);
}

}  // namespace multi_polygon_test
