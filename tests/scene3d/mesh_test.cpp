// Vertex lists and meshes: growth, index checks, extents, interpolation and
// face normals of the list; the mesh's draw against the recording GL table
// (arrays by vertex mode, one glDrawArrays in its mode, no client array left
// enabled), its change notifications, assignment and what scene files store.

#include "engine3d/base/multitexture_coordinator.h"
#include "engine3d/component_streams.h"
#include "engine3d/component_tree.h"
#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/state_cache.h"
#include "platform/rtl/assertions.h"
#include "platform/rtl/streams.h"
#include "scene3d/mesh.h"
#include "scene3d/scene_classes.h"
#include "scene3d/stage.h"
#include "tests/engine3d/recording_context.h"
#include "tests/engine3d/recording_render_fixture.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace mesh_test {

TVector3f P(float x, float y, float z) { return TVector3f{{{x, y, z}}}; }

// Compares by component with an absolute tolerance of 1e-6, so a component of -0 out of a cross
// product equals 0 and rounding such as 0.6f does not matter. The checks are non-fatal: a wrong
// vector reports each bad component under the same label.
void ExpectVector(const TVector3f& actual, const TVector3f& expected, const std::string& what) {
  EXPECT_NEAR(actual.X, expected.X, 1e-6) << what;
  EXPECT_NEAR(actual.Y, expected.Y, 1e-6) << what;
  EXPECT_NEAR(actual.Z, expected.Z, 1e-6) << what;
}

// A list holding the positions, every normal set to a marker no computation
// gives.
void Fill(TVertexList& list, const std::vector<TVector3f>& positions) {
  list.Clear();
  // The marker (7, 7, 7) is not of unit length, so a record that still holds it was not written by
  // the normal computation. Callers rely on this to tell untouched records from computed ones.
  for (const TVector3f& p : positions) list.AddVertex(p, P(7, 7, 7));
}

// Takes a deep copy of the records, so a snapshot stays valid after the list changes or moves its
// storage. Comparing two snapshots covers texture point, colour, normal and position at once, bit
// for bit. An empty list gives an empty array, since its count is zero.
QByteArray RecordBytes(const TVertexList& list) {
  return QByteArray(reinterpret_cast<const char*>(list.FirstEntry()),
                    static_cast<qsizetype>(list.Count() * sizeof(TVertexData)));
}

// The client arrays enabled at each glDrawArrays of the log, and those still
// enabled at its end. glInterleavedArrays enables exactly the arrays of its
// format and disables the others, as the GL does.
struct TArrayTrace {
  // One set per glDrawArrays, in call order, so its size is also the number of draws.
  std::vector<std::set<std::string>> atDraw;
  // Serves as the running state while the log is walked; what remains after the last call is the
  // result.
  std::set<std::string> atEnd;
};

// Replays the client array calls of a log in order, keeping the set of enabled arrays in atEnd and
// copying it into atDraw at each draw. The log must start with no array enabled, because the trace
// begins with an empty set.
TArrayTrace TraceArrays(const std::vector<std::string>& log) {
  // Looked up with at(), which throws for a name that is not a key. A mesh that starts to use
  // another interleaved format therefore fails its test until the format is added here, instead of
  // passing as a draw without arrays.
  const std::map<std::string, std::set<std::string>> formats = {
      {"GL_V3F", {"GL_VERTEX_ARRAY"}},
      {"GL_N3F_V3F", {"GL_VERTEX_ARRAY", "GL_NORMAL_ARRAY"}},
      {"GL_C4F_N3F_V3F", {"GL_VERTEX_ARRAY", "GL_NORMAL_ARRAY", "GL_COLOR_ARRAY"}},
      {"GL_T2F_C4F_N3F_V3F", {"GL_VERTEX_ARRAY", "GL_NORMAL_ARRAY", "GL_COLOR_ARRAY", "GL_TEXTURE_COORD_ARRAY"}}};
  TArrayTrace trace;
  // Cuts out the first argument: "glInterleavedArrays(GL_V3F, 48, ptr)" gives "GL_V3F". The search
  // stops at a comma or a closing bracket, so calls with a single argument work too.
  const auto argument = [](const std::string& call) {
    const size_t open = call.find('(');
    const size_t end = call.find_first_of(",)", open);
    return call.substr(open + 1, end - open - 1);
  };
  for (const std::string& call : log) {
    // rfind with position 0 tests for a prefix, and the bracket in the prefix makes it match the
    // whole function name. An interleaved call replaces the set, while the enable and disable
    // calls change one name in it, so the order of the calls decides the result.
    if (call.rfind("glInterleavedArrays(", 0) == 0) trace.atEnd = formats.at(argument(call));
    else if (call.rfind("glEnableClientState(", 0) == 0) trace.atEnd.insert(argument(call));
    else if (call.rfind("glDisableClientState(", 0) == 0) trace.atEnd.erase(argument(call));
    else if (call.rfind("glDrawArrays(", 0) == 0) trace.atDraw.push_back(trace.atEnd);
  }
  return trace;
}

class MeshDraw : public engine_test_support::TRecordedRenderTest {
protected:
  void SetUp() override {
    EngineStartup();
    StartRecordingContext();
    // Runs before each test, so the texture coordinate mapping does not depend on what an earlier
    // test left in the coordinator.
    ThreadMultitextureCoordinator()->MapTexCoordToMain();
  }
  void TearDown() override {
    StopRecordingContext();
  }
  // Calls BuildList directly and clears the log first, so the returned calls are those of this one
  // build. The log is not cleared afterwards: gl.CallsOf and gl.CountOf still answer for the same
  // draw until the next Draw.
  std::vector<std::string> Draw(TGLMesh& mesh) {
    gl.ClearLog();
    mesh.BuildList(rci);
    return gl.Log();
  }
};

}  // namespace mesh_test

namespace mt = mesh_test;
using mt::MeshDraw;

TEST(VertexList, GrowsByTheLargerOfGrowthAndHalfItsCapacityAndKeepsGrowthAtLeast16) {
  TVertexList list(nullptr);
  EXPECT_EQ(list.Growth(), 256);
  EXPECT_EQ(list.Capacity(), 0);
  list.SetGrowth(4);
  EXPECT_EQ(list.Growth(), 16);
  list.SetGrowth(-3);
  EXPECT_EQ(list.Growth(), 16);

  // Capacity after the n-th add: 16, then +16, +16, +24 (half of 48), +36.
  const struct {
    // A running total, not an increment. The totals sit at the edges: 16 records still fit in 16,
    // the 17th forces the move to 32, the 33rd to 48, the 49th to 48 + 24 = 72 and the 73rd to 72
    // + 36 = 108.
    int adds;
    int capacity;
  } steps[] = {{1, 16}, {16, 16}, {17, 32}, {33, 48}, {49, 72}, {73, 108}};
  int added = 0;
  for (const auto& step : steps) {
    while (added < step.adds) {
      // Each record carries its own index in X, so the check after the loop finds any record lost,
      // swapped or damaged while the storage grew.
      list.AddVertex(mt::P(float(added), 0, 0), mt::P(0, 0, 1));
      ++added;
    }
    EXPECT_EQ(list.Capacity(), step.capacity) << "after " << step.adds << " adds";
  }
  for (int i = 0; i < added; ++i) EXPECT_EQ(list.VertexCoord(i).X, float(i)) << "records survive every move";

  // With 73 records in the list, a request for 10 gives a capacity of 73: shrinking trims spare
  // room but drops no record.
  list.SetCapacity(10);
  EXPECT_EQ(list.Capacity(), added) << "never below Count";
  list.SetCapacity(200);
  EXPECT_EQ(list.Capacity(), 200);
  EXPECT_EQ(list.VertexCoord(added - 1).X, float(added - 1));
  // Clear gives up the storage as well as the records. Pointers from FirstEntry are null
  // afterwards, so callers must not keep them across a Clear.
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), 0);
  EXPECT_EQ(list.FirstEntry(), nullptr);
}

TEST(VertexList, TheAddFormsFillTheRecordsAsDocumented) {
  TVertexList list(nullptr);
  const TVector4f red{{{1, 0, 0, 0.5f}}};
  list.AddVertex(mt::P(1, 2, 3), mt::P(0, 1, 0), red, TTexPoint{0.25f, 0.75f});
  list.AddVertex(mt::P(4, 5, 6), mt::P(1, 0, 0), red);
  list.AddVertex(mt::P(7, 8, 9), mt::P(0, 0, 1));
  // The initialiser follows the record's layout: texture point, colour, normal, position.
  // Reordering the fields would also break the interleaved GL format the mesh draws with.
  TVertexData a{TTexPoint{1, 2}, TVector4f{{{0.1f, 0.2f, 0.3f, 0.4f}}}, mt::P(0, 0, -1), mt::P(-1, -2, -3)};
  TVertexData b = a, c = a;
  b.coord = mt::P(-4, 0, 0);
  c.coord = mt::P(-5, 0, 0);
  list.AddVertex3(a, b, c);
  // Appends the copy at the end. The three single adds take indices 0 to 2, AddVertex3 takes 3 to
  // 5, so the copy of record 0 lands at 6.
  list.DuplicateVertex(0);
  ASSERT_EQ(list.Count(), 7);

  // The expected values also fix the defaults of the shorter forms: without a texture point it is
  // (0, 0), and without a colour the record is opaque black, (0, 0, 0, 1).
  const struct {
    int index;
    TVector3f coord, normal;
    TVector4f color;
    TTexPoint tex;
  } cases[] = {
      {0, mt::P(1, 2, 3), mt::P(0, 1, 0), red, {0.25f, 0.75f}},
      {1, mt::P(4, 5, 6), mt::P(1, 0, 0), red, {0, 0}},
      {2, mt::P(7, 8, 9), mt::P(0, 0, 1), {{{0, 0, 0, 1}}}, {0, 0}},
      {3, mt::P(-1, -2, -3), mt::P(0, 0, -1), {{{0.1f, 0.2f, 0.3f, 0.4f}}}, {1, 2}},
      {5, mt::P(-5, 0, 0), mt::P(0, 0, -1), {{{0.1f, 0.2f, 0.3f, 0.4f}}}, {1, 2}},
      {6, mt::P(1, 2, 3), mt::P(0, 1, 0), red, {0.25f, 0.75f}},
  };
  for (const auto& c : cases) {
    const std::string at = "record " + std::to_string(c.index);
    const TVertexData whole = list.Vertices(c.index);
    EXPECT_EQ(std::memcmp(&whole.coord, &c.coord, sizeof(TVector3f)), 0) << at;
    const TVector3f normal = list.VertexNormal(c.index);
    EXPECT_EQ(std::memcmp(&normal, &c.normal, sizeof(TVector3f)), 0) << at;
    const TVector4f color = list.VertexColor(c.index);
    EXPECT_EQ(std::memcmp(&color, &c.color, sizeof(TVector4f)), 0) << at;
    EXPECT_EQ(list.VertexTexCoord(c.index).S, c.tex.S) << at;
    EXPECT_EQ(list.VertexTexCoord(c.index).T, c.tex.T) << at;
  }
  // The addresses of the parts lie at their record offsets.
  const auto* base = reinterpret_cast<const char*>(list.FirstEntry());
  // The offsets follow from the float counts: 2 floats of texture point end at byte 8, 4 of colour
  // at 24, 3 of normal at 36, and 3 of position close the record at 48.
  EXPECT_EQ(reinterpret_cast<const char*>(list.FirstTexPoint()), base);
  EXPECT_EQ(reinterpret_cast<const char*>(list.FirstColor()), base + 8);
  EXPECT_EQ(reinterpret_cast<const char*>(list.FirstNormal()), base + 24);
  EXPECT_EQ(reinterpret_cast<const char*>(list.FirstVertex()), base + 36);
  EXPECT_EQ(list.FirstVertex()[0].X, 1.0f);
}

TEST(VertexList, EveryAccessOutsideTheRecordsFailsAndLeavesTheListUnchanged) {
  TVertexList list(nullptr);
  list.AddVertex(mt::P(1, 2, 3), mt::P(0, 0, 1));
  list.AddVertex(mt::P(4, 5, 6), mt::P(0, 0, 1));
  int notified = 0;
  // Installed after the two adds, so the counter sees just the accesses under test.
  list.OnNotifyChange = [&](TObject*) { ++notified; };
  const QByteArray before = mt::RecordBytes(list);
  const TVertexData record{};
  // The position in this vector is the number a failure prints: 0 is Vertices, 10 is
  // DuplicateVertex. A new accessor that takes an index belongs here too.
  const std::vector<std::function<void(int)>> accesses = {
      [&](int i) { list.Vertices(i); },
      [&](int i) { list.SetVertices(i, record); },
      [&](int i) { list.VertexCoord(i); },
      [&](int i) { list.SetVertexCoord(i, mt::P(9, 9, 9)); },
      [&](int i) { list.VertexNormal(i); },
      [&](int i) { list.SetVertexNormal(i, mt::P(9, 9, 9)); },
      [&](int i) { list.VertexTexCoord(i); },
      [&](int i) { list.SetVertexTexCoord(i, TTexPoint{9, 9}); },
      [&](int i) { list.VertexColor(i); },
      [&](int i) { list.SetVertexColor(i, TVector4f{{{9, 9, 9, 9}}}); },
      [&](int i) { list.DuplicateVertex(i); },
  };
  for (size_t a = 0; a < accesses.size(); ++a)
    for (int index : {-1, 2, 1000}) {
      // With two records, 2 is the first index past the end and -1 the last before the start. The
      // index must be checked before anything is written or appended, since count and bytes are
      // compared after the throw.
      EXPECT_THROW(accesses[a](index), EAssertionFailed) << "access " << a << " at " << index;
      EXPECT_EQ(list.Count(), 2);
      EXPECT_EQ(mt::RecordBytes(list), before) << "access " << a << " at " << index;
    }
  EXPECT_EQ(notified, 0);

  // A valid write must notify exactly once. It also shows that the handler is connected, without
  // which the zero count above would prove nothing.
  list.SetVertexCoord(1, mt::P(-1, -1, -1));
  EXPECT_EQ(list.VertexCoord(1).Z, -1.0f);
  EXPECT_EQ(notified, 1);
}

TEST(VertexList, ExtentsSumsTranslationAndNormalisedNormals) {
  TVertexList list(nullptr);
  TVector3f min = mt::P(0, 0, 0), max = mt::P(0, 0, 0);
  // An empty list overwrites both outputs with +infinity and -infinity, the neutral start values
  // for a minimum and a maximum. A caller that subtracts or averages them must check for an empty
  // list first.
  list.GetExtents(min, max);
  constexpr float inf = std::numeric_limits<float>::infinity();
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(min.V[k], inf);
    EXPECT_EQ(max.V[k], -inf);
  }

  list.AddVertex(mt::P(1, -2, 3), mt::P(0, 3, 4));
  list.AddVertex(mt::P(-4, 5, 0.5f), mt::P(0, 0, 0));
  list.AddVertex(mt::P(2, 0, -6), mt::P(-2, 0, 0));
  list.GetExtents(min, max);
  mt::ExpectVector(min, mt::P(-4, -2, -6), "min");
  mt::ExpectVector(max, mt::P(2, 5, 3), "max");
  mt::ExpectVector(list.SumVertexCoords(), mt::P(-1, 3, -2.5f), "sum");

  int notified = 0;
  list.OnNotifyChange = [&](TObject*) { ++notified; };
  // Moves the positions without telling the owner, so code that translates a mesh's list has to
  // report the change itself.
  list.Translate(mt::P(1, 1, 1));
  mt::ExpectVector(list.VertexCoord(0), mt::P(2, -1, 4), "translated");
  EXPECT_EQ(notified, 0) << "translation is silent";

  // (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). The zero normal has no direction and must
  // stay as it is, not turn into NaN through a division by zero. One notification covers the whole
  // list, not one per record.
  list.NormalizeNormals();
  mt::ExpectVector(list.VertexNormal(0), mt::P(0, 0.6f, 0.8f), "unit normal");
  mt::ExpectVector(list.VertexNormal(1), mt::P(0, 0, 0), "a zero normal stays zero");
  mt::ExpectVector(list.VertexNormal(2), mt::P(-1, 0, 0), "unit normal");
  mt::ExpectVector(list.VertexCoord(0), mt::P(2, -1, 4), "positions are left alone");
  EXPECT_EQ(notified, 1);
}

TEST(VertexList, InterpolatedCoordsLieBetweenTheListsAndKeepTheOtherParts) {
  TVertexList a(nullptr), b(nullptr);
  const TVector4f blue{{{0, 0, 1, 1}}};
  a.AddVertex(mt::P(0, 0, 0), mt::P(0, 1, 0), blue, TTexPoint{0.5f, 1});
  a.AddVertex(mt::P(2, 4, -6), mt::P(1, 0, 0), blue, TTexPoint{1, 0});
  b.AddVertex(mt::P(2, 2, 2), mt::P(0, 0, 9), TVector4f{{{1, 1, 1, 1}}});
  b.AddVertex(mt::P(0, 0, 0), mt::P(0, 0, 9), TVector4f{{{1, 1, 1, 1}}});

  // Each position is a + (b - a) * t: at 0.5, (2, 4, -6) and (0, 0, 0) give (1, 2, -3). Normals,
  // colours and texture points are taken from the first list. The result has no owner, and the
  // caller holds it through the unique_ptr.
  const std::unique_ptr<TVertexList> middle = a.CreateInterpolatedCoords(b, 0.5f);
  ASSERT_EQ(middle->Count(), 2);
  EXPECT_EQ(middle->Owner(), nullptr);
  mt::ExpectVector(middle->VertexCoord(0), mt::P(1, 1, 1), "midpoint 0");
  mt::ExpectVector(middle->VertexCoord(1), mt::P(1, 2, -3), "midpoint 1");
  mt::ExpectVector(middle->VertexNormal(1), mt::P(1, 0, 0), "normal of the first list");
  EXPECT_EQ(middle->VertexTexCoord(0).S, 0.5f);
  EXPECT_EQ(middle->VertexColor(1).Z, 1.0f);
  mt::ExpectVector(a.CreateInterpolatedCoords(b, 1)->VertexCoord(1), mt::P(0, 0, 0), "at 1: the second list");

  // A third record makes the counts 3 and 2. Records are paired by index, so lists of different
  // length are refused.
  b.AddVertex(mt::P(0, 0, 0), mt::P(0, 0, 1));
  EXPECT_THROW(a.CreateInterpolatedCoords(b, 0.5f), EAssertionFailed);
}

TEST(VertexList, AssignCopiesTheRecordsAndLockingLeavesTheListUsable) {
  TVertexList a(nullptr), b(nullptr);
  a.AddVertex(mt::P(1, 2, 3), mt::P(0, 0, 1));
  a.AddVertex(mt::P(4, 5, 6), mt::P(0, 0, 1));
  b.AddVertex(mt::P(9, 9, 9), mt::P(0, 0, 1));
  // Replaces the record b already had and sizes the storage to the copied count. The two lists
  // share no memory afterwards, so changing one leaves the other alone.
  b.Assign(&a);
  EXPECT_EQ(b.Count(), 2);
  EXPECT_EQ(b.Capacity(), 2);
  EXPECT_EQ(mt::RecordBytes(b), mt::RecordBytes(a));
  EXPECT_NE(b.FirstEntry(), a.FirstEntry());

  // A lock request has no effect: Locked stays false, and the list still grows and clears.
  a.SetLocked(true);
  EXPECT_FALSE(a.Locked());
  a.AddVertex(mt::P(7, 8, 9), mt::P(0, 0, 1));
  a.Clear();
  EXPECT_EQ(a.Count(), 0);
}

TEST(VertexList, CalcNormalsWritesFaceNormalsPerMode) {
  // Counter-clockwise seen from +z, so the front normal is +z.
  const std::vector<TVector3f> square = {mt::P(0, 0, 0), mt::P(1, 0, 0), mt::P(1, 1, 0), mt::P(0, 1, 0)};
  // The second triangle of this strip, records 1, 2 and 3, runs clockwise seen from +z. Its normal
  // must be flipped to match the first, as GL does for odd triangles. Normal i goes to record i,
  // so four records give two normals and leave the last two alone.
  const std::vector<TVector3f> strip = {mt::P(0, 0, 0), mt::P(1, 0, 0), mt::P(0, 1, 0), mt::P(1, 1, 0)};
  // A triangle facing +z, then one facing +y.
  const std::vector<TVector3f> twoTriangles = {mt::P(0, 0, 0), mt::P(1, 0, 0), mt::P(0, 1, 0),
                                               mt::P(0, 0, 0), mt::P(0, 0, 1), mt::P(1, 0, 0)};
  const TVector3f untouched = mt::P(7, 7, 7);
  const struct {
    const char* name;
    TMeshMode mode;
    TFaceWinding winding;
    std::vector<TVector3f> positions;
    std::vector<TVector3f> normals;
  } cases[] = {
      {"quads", mmQuads, fwCounterClockWise, square, {mt::P(0, 0, 1), mt::P(0, 0, 1), mt::P(0, 0, 1), mt::P(0, 0, 1)}},
      {"quads clockwise", mmQuads, fwClockWise, square, {mt::P(0, 0, -1), mt::P(0, 0, -1), mt::P(0, 0, -1), mt::P(0, 0, -1)}},
      {"three records: no quad", mmQuads, fwCounterClockWise, {mt::P(0, 0, 0), mt::P(1, 0, 0), mt::P(1, 1, 0)},
       {untouched, untouched, untouched}},
      {"triangles", mmTriangles, fwCounterClockWise, twoTriangles,
       {mt::P(0, 0, 1), mt::P(0, 0, 1), mt::P(0, 0, 1), mt::P(0, 1, 0), mt::P(0, 1, 0), mt::P(0, 1, 0)}},
      {"strip: every triangle the same side, the last two untouched", mmTriangleStrip, fwCounterClockWise, strip,
       {mt::P(0, 0, 1), mt::P(0, 0, 1), untouched, untouched}},
      {"strip clockwise", mmTriangleStrip, fwClockWise, strip, {mt::P(0, 0, -1), mt::P(0, 0, -1), untouched, untouched}},
      {"polygon", mmPolygon, fwCounterClockWise, square, {mt::P(0, 0, 1), mt::P(0, 0, 1), mt::P(0, 0, 1), mt::P(0, 0, 1)}},
      {"polygon of two records", mmPolygon, fwCounterClockWise, {mt::P(0, 0, 0), mt::P(1, 0, 0)}, {untouched, untouched}},
  };
  TComponent form(nullptr);
  auto* mesh = new TGLMesh(&form);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mt::Fill(*mesh->Vertices(), c.positions);
    mesh->SetMode(c.mode);
    // Filling the list and changing the mode raise the structure flag themselves. Clearing it here
    // means the flag checked below can come from CalcNormals alone.
    mesh->ClearStructureChanged();
    mesh->CalcNormals(c.winding);
    EXPECT_TRUE(mesh->Changes().Contains(ocStructure));
    for (size_t i = 0; i < c.normals.size(); ++i)
      mt::ExpectVector(mesh->Vertices()->VertexNormal(int(i)), c.normals[i], "record " + std::to_string(i));
  }
  // Fans and quad strips can be set as a mode and drawn, but CalcNormals refuses them with an
  // assertion, so their normals have to be supplied by the caller.
  for (TMeshMode mode : {mmTriangleFan, mmQuadStrip}) {
    mt::Fill(*mesh->Vertices(), square);
    mesh->SetMode(mode);
    EXPECT_THROW(mesh->CalcNormals(fwCounterClockWise), EAssertionFailed) << int(mode);
  }
}

TEST(Mesh, ChangesOfItsListRebuildItAndRenewTheDimensions) {
  TComponent form(nullptr);
  auto* mesh = new TGLMesh(&form);
  ASSERT_EQ(mesh->Vertices()->Count(), 3);
  const TVector4f start = mesh->AxisAlignedDimensionsUnscaled();
  EXPECT_EQ(start.X, 1.0f);
  EXPECT_EQ(start.Y, 1.0f);
  EXPECT_EQ(start.Z, 1.0f);

  mesh->ClearStructureChanged();
  // The dimensions are the largest absolute coordinate per axis, not the width of the box: x runs
  // from -3 to 1 and gives 3, not 4.
  mesh->Vertices()->AddVertex(mt::P(-3, 0.5f, 2), mt::P(0, 0, 1));
  EXPECT_TRUE(mesh->Changes().Contains(ocStructure)) << "an add reaches the mesh";
  TVector4f grown = mesh->AxisAlignedDimensionsUnscaled();
  EXPECT_EQ(grown.X, 3.0f);
  EXPECT_EQ(grown.Y, 1.0f);
  EXPECT_EQ(grown.Z, 2.0f);

  mesh->ClearStructureChanged();
  // The dimensions were already read once above, so this also checks that a write to one record
  // renews them: y now reaches -5, which gives 5.
  mesh->Vertices()->SetVertexCoord(0, mt::P(0, -5, 0));
  EXPECT_TRUE(mesh->Changes().Contains(ocStructure)) << "a part write reaches the mesh";
  EXPECT_EQ(mesh->AxisAlignedDimensionsUnscaled().Y, 5.0f);

  mesh->ClearStructureChanged();
  // Strip is the mode a new mesh starts with, so setting it changes nothing and must not cause a
  // rebuild.
  mesh->SetMode(mmTriangleStrip);
  EXPECT_FALSE(mesh->Changes().Contains(ocStructure)) << "an unchanged mode";
  mesh->SetVertexMode(vmVN);
  EXPECT_TRUE(mesh->Changes().Contains(ocStructure));
}

TEST(Mesh, AssignCopiesTheRecordsAndModesButNotThePlacement) {
  TComponent form(nullptr);
  auto* source = new TGLMesh(&form);
  auto* copy = new TGLMesh(&form);
  source->Vertices()->AddVertex(mt::P(5, 6, 7), mt::P(0, 1, 0));
  source->SetMode(mmPolygon);
  source->SetVertexMode(vmVT);
  source->Position()->SetPoint(3, 3, 3);
  copy->Assign(source);
  // Three records of a new mesh plus the one added. The copy's own three records are replaced, not
  // kept in front.
  EXPECT_EQ(copy->Vertices()->Count(), 4);
  EXPECT_EQ(mt::RecordBytes(*copy->Vertices()), mt::RecordBytes(*source->Vertices()));
  EXPECT_EQ(copy->Mode(), mmPolygon);
  EXPECT_EQ(copy->VertexMode(), vmVT);
  EXPECT_EQ(copy->Position()->X(), 0.0f) << "the scene object's assignment is not called";

  TVertexList other(nullptr);
  other.AddVertex(mt::P(1, 1, 1), mt::P(0, 0, 1));
  copy->ClearStructureChanged();
  // The flag was cleared after Assign, so a set flag here comes from SetVertices, which also
  // replaces the four records with the single one of the other list.
  copy->SetVertices(&other);
  EXPECT_EQ(copy->Vertices()->Count(), 1);
  EXPECT_TRUE(copy->Changes().Contains(ocStructure));
}

TEST_F(MeshDraw, ANewMeshDrawsOneStripOfThreeVerticesThroughTheRecordArray) {
  TComponent form(nullptr);
  auto* mesh = new TGLMesh(&form);
  const std::vector<std::string> log = Draw(*mesh);
  // Stride 0 means tightly packed. It is right here because the 48-byte record has exactly this
  // format's layout; formats that use part of the record need the stride of 48.
  EXPECT_EQ(gl.CallsOf("glInterleavedArrays"),
            (std::vector<std::string>{"glInterleavedArrays(GL_T2F_C4F_N3F_V3F, 0, ptr)"}));
  EXPECT_EQ(gl.CallsOf("glDrawArrays"), (std::vector<std::string>{"glDrawArrays(GL_TRIANGLE_STRIP, 0, 3)"}));
  const struct {
    TVector3f coord;
  } expected[] = {{mt::P(1, 0, 0)}, {mt::P(0, 1, 0)}, {mt::P(0, 0, 1)}};
  for (int i = 0; i < 3; ++i) {
    mt::ExpectVector(mesh->Vertices()->VertexCoord(i), expected[i].coord, "position " + std::to_string(i));
    mt::ExpectVector(mesh->Vertices()->VertexNormal(i), mt::P(0, 0, 1), "normal " + std::to_string(i));
    // The starting vertices have alpha 0, unlike records added without a colour, which get alpha
    // 1.
    EXPECT_EQ(mesh->Vertices()->VertexColor(i).W, 0.0f);
  }
}

TEST_F(MeshDraw, EachVertexModeDrawsWithItsArraysAndLeavesNoneEnabled) {
  const std::set<std::string> all = {"GL_VERTEX_ARRAY", "GL_NORMAL_ARRAY", "GL_COLOR_ARRAY",
                                     "GL_TEXTURE_COORD_ARRAY"};
  // vmVNT borrows the full interleaved format, so the colour array is enabled although colours
  // must not drive the material; that is why it has all arrays but no colour material. vmVT sets
  // its pointers one by one, since texture point and position are not adjacent in the record.
  const struct {
    TVertexMode mode;
    const char* arrays;
    std::set<std::string> enabled;
    bool colorMaterial;
  } cases[] = {
      {vmV, "glInterleavedArrays(GL_V3F, 48, ptr)", {"GL_VERTEX_ARRAY"}, false},
      {vmVN, "glInterleavedArrays(GL_N3F_V3F, 48, ptr)", {"GL_VERTEX_ARRAY", "GL_NORMAL_ARRAY"}, false},
      {vmVNC,
       "glInterleavedArrays(GL_C4F_N3F_V3F, 48, ptr)",
       {"GL_VERTEX_ARRAY", "GL_NORMAL_ARRAY", "GL_COLOR_ARRAY"},
       true},
      {vmVNCT, "glInterleavedArrays(GL_T2F_C4F_N3F_V3F, 0, ptr)", all, true},
      {vmVNT, "glInterleavedArrays(GL_T2F_C4F_N3F_V3F, 0, ptr)", all, false},
      {vmVT, "glVertexPointer(3, GL_FLOAT, 48, ptr)", {"GL_VERTEX_ARRAY", "GL_TEXTURE_COORD_ARRAY"}, false},
  };
  TComponent form(nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arrays);
    auto* mesh = new TGLMesh(&form);
    mesh->SetVertexMode(c.mode);
    const std::vector<std::string> log = Draw(*mesh);
    EXPECT_NE(std::find(log.begin(), log.end(), c.arrays), log.end());
    const mt::TArrayTrace trace = mt::TraceArrays(log);
    // Fatal, because the next line reads atDraw[0].
    ASSERT_EQ(trace.atDraw.size(), 1u);
    EXPECT_EQ(trace.atDraw[0], c.enabled);
    EXPECT_TRUE(trace.atEnd.empty()) << "left enabled: " << (trace.atEnd.empty() ? "" : *trace.atEnd.begin());
    EXPECT_EQ(gl.CountOf("glColorMaterial"), c.colorMaterial ? 1u : 0u);
    if (c.colorMaterial) {
      EXPECT_EQ(gl.CallsOf("glColorMaterial")[0], "glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE)");
      EXPECT_NE(std::find(log.begin(), log.end(), "glEnable(GL_COLOR_MATERIAL)"), log.end());
      // After a draw with colour material the state cache must hold ambient 0.2 and diffuse 0.8,
      // which are also the GL's initial material values.
      const TVector4f ambient = rci.GLStates->GetMaterialAmbient(cmBack);
      EXPECT_FLOAT_EQ(ambient.X, 0.2f);
      EXPECT_FLOAT_EQ(rci.GLStates->GetMaterialDiffuse(cmFront).Y, 0.8f);
      // Turns colour material off again, since the next case with colours expects to find its own
      // glEnable in the log.
      rci.GLStates->Disable(stColorMaterial);
    }
    delete mesh;
  }
}

TEST_F(MeshDraw, EachModeIsOneDrawOfAllRecords) {
  const struct {
    TMeshMode mode;
    const char* draw;
  } cases[] = {
      {mmTriangleStrip, "glDrawArrays(GL_TRIANGLE_STRIP, 0, 5)"}, {mmTriangleFan, "glDrawArrays(GL_TRIANGLE_FAN, 0, 5)"},
      {mmTriangles, "glDrawArrays(GL_TRIANGLES, 0, 5)"},          {mmQuadStrip, "glDrawArrays(GL_QUAD_STRIP, 0, 5)"},
      {mmQuads, "glDrawArrays(GL_QUADS, 0, 5)"},                  {mmPolygon, "glDrawArrays(GL_POLYGON, 0, 5)"},
  };
  TComponent form(nullptr);
  auto* mesh = new TGLMesh(&form);
  // Two adds to the three starting records give 5. The count is passed whole in each mode, even
  // where 5 does not divide evenly; GL ignores the vertices of an incomplete quad or triangle.
  mesh->Vertices()->AddVertex(mt::P(1, 1, 0), mt::P(0, 0, 1));
  mesh->Vertices()->AddVertex(mt::P(2, 1, 0), mt::P(0, 0, 1));
  for (const auto& c : cases) {
    mesh->SetMode(c.mode);
    Draw(*mesh);
    EXPECT_EQ(gl.CallsOf("glDrawArrays"), (std::vector<std::string>{c.draw}));
  }
}

TEST(MeshScene, TheMeshIsFoundByNameAndStoresItsModesWhenTheyDiffer) {
  SceneUnitInitialization();
  // Called twice on purpose: registering the class again must do no harm. The lookup below uses a
  // lower-case name, so it must ignore case.
  MeshUnitInitialization();
  MeshUnitInitialization();
  const auto* found = dynamic_cast<const TGLSceneObjectClass*>(FindSceneClass(QStringLiteral("tglmesh")));
  ASSERT_EQ(found, &TGLMesh::StaticClass());

  TComponent form(nullptr);
  auto* scene = new TGLStage(&form);
  auto* plain = new TGLMesh(&form);
  plain->SetName(QStringLiteral("Plain"));
  auto* wall = new TGLMesh(&form);
  wall->SetName(QStringLiteral("Wall"));
  wall->SetMode(mmQuads);
  scene->Objects()->AddChild(plain);
  scene->Objects()->AddChild(wall);
  TMemoryStream stream;
  scene->SaveToStream(stream);
  // Saving leaves the position behind the written data, so the stream is rewound before each read,
  // here and before LoadFromStream.
  stream.SetPosition(0);
  const TStreamObject tree = ReadComponentStream(stream);
  ASSERT_EQ(tree.Children.size(), 2u);
  const auto namesOf = [](const TStreamObject& object) {
    std::vector<std::string> names;
    for (const TStreamProperty& p : object.Properties) names.push_back(p.Name.toStdString());
    return names;
  };
  EXPECT_EQ(tree.Children[0].ClassName, QStringLiteral("TGLMesh"));
  // A mesh with default modes stores no property at all. Neither its name nor its vertex records
  // show up in the property list, so the wall differs by its Mode alone.
  EXPECT_EQ(namesOf(tree.Children[0]), std::vector<std::string>{});
  EXPECT_EQ(namesOf(tree.Children[1]), std::vector<std::string>{"Mode"});

  TComponent otherForm(nullptr);
  auto* copy = new TGLStage(&otherForm);
  stream.SetPosition(0);
  copy->LoadFromStream(stream);
  ASSERT_EQ(copy->Objects()->Count(), 2);
  auto* readWall = dynamic_cast<TGLMesh*>(copy->Objects()->Children(1));
  ASSERT_NE(readWall, nullptr);
  EXPECT_EQ(readWall->Mode(), mmQuads);
  // VertexMode was not in the stream, so the value read back is the default of a new mesh.
  // Changing that default would change what existing scene files load as.
  EXPECT_EQ(readWall->VertexMode(), vmVNCT);
}

TEST_F(MeshDraw, TheListDefinesItsPositionNormalAndTexturePointArraysWithTheRecordStride) {
  TVertexList list(nullptr);
  list.AddVertex(mt::P(1, 2, 3), mt::P(0, 0, 1));
  gl.ClearLog();
  // Defines no colour array and disables nothing: the three arrays stay enabled after the call, so
  // the caller has to disable them once it has drawn.
  list.DefineOpenGLArrays();
  EXPECT_EQ(gl.Log(), (std::vector<std::string>{"glEnableClientState(GL_VERTEX_ARRAY)",
                                                "glVertexPointer(3, GL_FLOAT, 48, ptr)",
                                                "glEnableClientState(GL_NORMAL_ARRAY)",
                                                "glNormalPointer(GL_FLOAT, 48, ptr)",
                                                "glEnableClientState(GL_TEXTURE_COORD_ARRAY)",
                                                "glTexCoordPointer(2, GL_FLOAT, 48, ptr)"}));
}
