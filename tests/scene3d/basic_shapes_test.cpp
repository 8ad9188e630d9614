// Cubes, spheres, superellipsoids and the polygon base: their geometry as the
// recording GL table sees it (faces, windings, normals, caps), their setters'
// limits, ray hits and silhouettes, and what scene files store of them.

#include "engine3d/base/multitexture_coordinator.h"
#include "engine3d/component_streams.h"
#include "engine3d/component_tree.h"
#include "engine3d/coordinates.h"
#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/state_cache.h"
#include "engine3d/vector_geometry.h"
#include "platform/rtl/assertions.h"
#include "platform/rtl/streams.h"
#include "scene3d/basic_shapes.h"
#include "scene3d/mesh.h"
#include "scene3d/scene_classes.h"
#include "scene3d/stage.h"
#include "tests/engine3d/recording_context.h"
#include "tests/engine3d/recording_render_fixture.h"
#include "tests/scene3d/recorded_triangles.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <numbers>
#include <memory>
#include <string>
#include <vector>

namespace basic_shapes_test {

using scene3d_test_support::TRecordedPoint;
using scene3d_test_support::TRecordedTriangle;

// Reads three numbers out of a logged call; the format must use %lf because the fields are
// doubles. EXPECT rather than ASSERT is used, so a call that doesn't match marks the test failed
// and the function still returns a point holding whatever was read.
TRecordedPoint Parse3(const std::string& call, const char* format) {
  TRecordedPoint p;
  EXPECT_EQ(std::sscanf(call.c_str(), format, &p.x, &p.y, &p.z), 3) << call;
  return p;
}

// rfind with position 0 can match only at the start, so this is a prefix test that never scans the
// rest of the call. Callers include the opening parenthesis in the prefix: "glNormal3f(" must not
// also accept "glNormal3fv(".
bool Starts(const std::string& call, const char* prefix) { return call.rfind(prefix, 0) == 0; }

// Right-handed cross product: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1). FacingOf depends on this
// sign to tell counter-clockwise from clockwise.
TRecordedPoint Cross(const TRecordedPoint& a, const TRecordedPoint& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
TRecordedPoint Minus(const TRecordedPoint& a, const TRecordedPoint& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(const TRecordedPoint& a, const TRecordedPoint& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The direction a triangle faces when its corners turn counter-clockwise.
TRecordedPoint FacingOf(const TRecordedTriangle& t) { return Cross(Minus(t[1], t[0]), Minus(t[2], t[0])); }

// One face of a cube batch: the normal sent, then its vertices and texture
// coordinates.
struct TLoggedFace {
  TRecordedPoint normal;
  std::vector<TRecordedPoint> vertices;
  // Can be shorter than vertices: a vertex sent without a new coordinate reuses the current one,
  // as GL does, and adds nothing here.
  std::vector<std::pair<double, double>> texCoords;
};

// Splits a cube's log at its glNormal3f calls, each of which opens a new face. Vertices and
// coordinates go to the face opened last, and those logged before the first normal are dropped. It
// works only for shapes that send one normal per face.
std::vector<TLoggedFace> LoggedFaces(const std::vector<std::string>& log) {
  std::vector<TLoggedFace> faces;
  for (const std::string& call : log) {
    if (Starts(call, "glNormal3f(")) {
      faces.push_back({Parse3(call, "glNormal3f(%lf, %lf, %lf)"), {}, {}});
    } else if (Starts(call, "glVertex3fv(") && !faces.empty()) {
      faces.back().vertices.push_back(scene3d_test_support::ParseVector3(call));
    } else if (Starts(call, "glTexCoord2f(") && !faces.empty()) {
      double s = 0, t = 0;
      EXPECT_EQ(std::sscanf(call.c_str(), "glTexCoord2f(%lf, %lf)", &s, &t), 2) << call;
      faces.back().texCoords.push_back({s, t});
    }
  }
  return faces;
}

// The primitives of a log, each with its vertices and the normals sent
// before each vertex.
struct TLoggedPrimitive {
  // The argument of glBegin as the log spells it, such as GL_TRIANGLES, so it can be compared with
  // RecordedEnumName.
  std::string mode;
  std::vector<TRecordedPoint> vertices, normals;
};

// Splits a log at its glBegin calls and follows the current normal as GL would. It reads the
// vector form glNormal3fv, which the sphere shapes send, while LoggedFaces reads the glNormal3f of
// the cube.
std::vector<TLoggedPrimitive> LoggedPrimitives(const std::vector<std::string>& log) {
  std::vector<TLoggedPrimitive> primitives;
  // Lives outside the loop because the current normal is GL state that outlasts glBegin and glEnd;
  // a normal sent before a primitive starts still applies to its vertices.
  TRecordedPoint normal;
  for (const std::string& call : log) {
    // Drops the eight characters of "glBegin(" and the closing parenthesis:
    // "glBegin(GL_TRIANGLES)" has 21 characters, so 21 - 9 = 12 are kept, which is GL_TRIANGLES.
    if (Starts(call, "glBegin(")) primitives.push_back({call.substr(8, call.size() - 9), {}, {}});
    else if (Starts(call, "glNormal3fv(")) normal = scene3d_test_support::ParseVector3(call);
    else if (Starts(call, "glVertex3fv(") && !primitives.empty()) {
      primitives.back().vertices.push_back(scene3d_test_support::ParseVector3(call));
      // Stores a copy of the current normal for each vertex, even when several share one, so
      // normals[i] always belongs to vertices[i].
      primitives.back().normals.push_back(normal);
    }
  }
  return primitives;
}

// Fixture for tests that look at GL calls. Build runs one object's geometry code directly, while
// RenderScene goes through the scene and therefore through display lists; a test picks one
// depending on whether caching matters to it.
class ShapesDraw : public engine_test_support::TRecordedRenderTest {
protected:
  void SetUp() override {
    EngineStartup();
    StartRecordingContext();
    // With sorting and culling off, neither can reorder or drop objects in the frames RenderScene
    // records.
    rci.objectsSorting = osNone;
    rci.visibilityCulling = vcNone;
    // The face tests count glTexCoord2f calls, so texture coordinates have to be routed to the
    // main texture unit before anything is built.
    ThreadMultitextureCoordinator()->MapTexCoordToMain();
    scene = new TGLStage(&form);
  }
  void TearDown() override {
    // Handles have to go while the recording context still exists. The form is a fixture member
    // and is destroyed only after TearDown has returned, which would be too late.
    scene->Objects()->DestroyHandles();
    StopRecordingContext();
  }
  // Clears the log first, so the result holds this build alone. The returned vector is a copy,
  // while gl keeps the same calls: CountOf and CallsOf after a Build describe that build until the
  // next one clears them.
  std::vector<std::string> Build(TGLBaseSceneObject& object) {
    gl.ClearLog();
    object.BuildList(rci);
    return gl.Log();
  }
  std::vector<std::string> RenderScene() {
    gl.ClearLog();
    // Each frame starts from the identity, so no transformation left by an earlier frame gets into
    // the next.
    rci.PipelineTransformation->SetModelMatrix(IdentityHmgMatrix);
    scene->Objects()->Render(rci);
    return gl.Log();
  }

  TComponent form{nullptr};
  TGLStage* scene = nullptr;
};

// Returns null when the property was not stored, which the tests use to show that default values
// are left out. The pointer refers into the object's own Properties and is valid only as long as
// that tree.
const TStreamProperty* FindProperty(const TStreamObject& object, const char* name) {
  for (const TStreamProperty& p : object.Properties)
    if (p.Name == QString::fromLatin1(name)) return &p;
  return nullptr;
}

}  // namespace basic_shapes_test

namespace bst = basic_shapes_test;
using bst::ShapesDraw;

// ---- Cube ---------------------------------------------------------------------------------------

TEST_F(ShapesDraw, ACubeWithoutPartsDrawsAnEmptyBatchAndItsTopAloneTwoTrianglesAtHalfItsHeight) {
  auto* cube = new TGLCube(&form);
  EXPECT_TRUE(cube->ObjectStyle().Contains(osDirectDraw));
  cube->SetCubeHeight(3);
  cube->SetParts(TCubeParts{});
  const std::vector<std::string> empty = Build(*cube);
  // Comparing the whole log also shows that no normal or texture coordinate is sent when there are
  // no parts.
  EXPECT_EQ(empty, (std::vector<std::string>{"glBegin(GL_TRIANGLES)", "glEnd()"}));

  cube->SetParts(TCubeParts{cpTop});
  const std::vector<std::string> log = Build(*cube);
  const auto triangles = scene3d_test_support::RecordedTriangles(log);
  ASSERT_EQ(triangles.size(), 2u);
  for (const bst::TRecordedTriangle& t : triangles) {
    // A cube is centred on its origin, so a height of 3 puts the top at 3 / 2 = 1.5.
    for (const bst::TRecordedPoint& p : t) EXPECT_DOUBLE_EQ(p.y, 1.5);
    EXPECT_GT(bst::FacingOf(t).y, 0) << "turns counter-clockwise seen from above";
  }
  // One normal serves both triangles of the face.
  EXPECT_EQ(gl.CallsOf("glNormal3f"), (std::vector<std::string>{"glNormal3f(0, 1, 0)"}));
  EXPECT_DOUBLE_EQ(scene3d_test_support::TotalArea(triangles), 0) << "flat in xy projection";
}

// Width, height and depth all differ, so swapping two axes anywhere in the geometry would put a
// face at the wrong distance.
TEST_F(ShapesDraw, EveryCubeFaceLiesOnItsSideAndFacesOutwardsOrInwardsWithItsNormal) {
  auto* cube = new TGLCube(&form);
  cube->SetCubeWidth(2);
  cube->SetCubeHeight(4);
  cube->SetCubeDepth(6);
  const bst::TRecordedPoint half{1, 2, 3};
  for (TNormalDirection direction : {ndOutside, ndInside}) {
    SCOPED_TRACE(direction == ndOutside ? "outside" : "inside");
    cube->SetNormalDirection(direction);
    const std::vector<std::string> log = Build(*cube);
    const std::vector<bst::TLoggedFace> faces = bst::LoggedFaces(log);
    ASSERT_EQ(faces.size(), 6u);
    // Front, back, left, right, top, bottom: the outward axis of each.
    const bst::TRecordedPoint outward[6] = {{0, 0, 1}, {0, 0, -1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    // Turning the cube inside flips each normal, so its product with the outward axis goes from 1
    // to -1. The vertices stay on the same sides; only their order changes.
    const double sign = direction == ndOutside ? 1 : -1;
    std::vector<bst::TRecordedPoint> corners;
    for (size_t f = 0; f < 6; ++f) {
      const bst::TLoggedFace& face = faces[f];
      const bst::TRecordedPoint& axis = outward[f];
      EXPECT_DOUBLE_EQ(bst::Dot(face.normal, axis), sign) << "face " << f;
      ASSERT_EQ(face.vertices.size(), 6u);
      EXPECT_EQ(face.texCoords.size(), 5u) << "the repeated corner keeps its coordinate";
      // The expected distance uses the axis without its signs because half is positive throughout.
      // For the back, a vertex at z = -3 times the axis (0, 0, -1) gives 3, and half times (0, 0,
      // 1) gives 3 too; with the signed axis the expected value would be -3.
      for (const bst::TRecordedPoint& v : face.vertices)
        EXPECT_DOUBLE_EQ(bst::Dot(v, axis), bst::Dot(half, {std::abs(axis.x), std::abs(axis.y), std::abs(axis.z)}))
            << "face " << f << " lies on its side";
      // The six vertices form two separate triangles, 0 to 2 and 3 to 5. Each is compared with the
      // normal that was sent, not with the outward axis, so the same check demands the reversed
      // winding when the cube faces inwards.
      for (size_t t = 0; t < 2; ++t) {
        const bst::TRecordedTriangle triangle{face.vertices[3 * t], face.vertices[3 * t + 1], face.vertices[3 * t + 2]};
        EXPECT_GT(bst::Dot(bst::FacingOf(triangle), face.normal), 0) << "face " << f << " triangle " << t;
      }
      corners.insert(corners.end(), face.vertices.begin(), face.vertices.end());
    }
    // Together the faces reach all eight corners.
    for (int c = 0; c < 8; ++c) {
      const bst::TRecordedPoint corner{c & 1 ? 1.0 : -1.0, c & 2 ? 2.0 : -2.0, c & 4 ? 3.0 : -3.0};
      EXPECT_NE(std::find_if(corners.begin(), corners.end(),
                             [&](const bst::TRecordedPoint& p) {
                               // Exact comparison works here because the half sizes 1, 2 and 3 are
                               // represented exactly in floating point.
                               return p.x == corner.x && p.y == corner.y && p.z == corner.z;
                             }),
                corners.end())
          << "corner " << c;
    }
    // The front picture outside: s runs with x, t with y (inside, the swapped
    // corners keep their coordinates).
    for (size_t i = 0, t = 0; direction == ndOutside && i < 6; ++i) {
      // Vertex 3 repeats a corner and sends no coordinate of its own, so t falls one behind i from
      // there on: vertex 4 is paired with coordinate 3 and vertex 5 with coordinate 4.
      if (i == 3) continue;
      const bst::TRecordedPoint& v = faces[0].vertices[i];
      // Maps x from -1..1 to 0..1, and the next line does the same for y from -2..2: the corner
      // (-1, -2) gets (0, 0) and (1, 2) gets (1, 1).
      EXPECT_DOUBLE_EQ(faces[0].texCoords[t].first, (v.x / 1 + 1) / 2) << "front vertex " << i;
      EXPECT_DOUBLE_EQ(faces[0].texCoords[t].second, (v.y / 2 + 1) / 2) << "front vertex " << i;
      ++t;
    }
  }
}

TEST_F(ShapesDraw, TheCubeSendsTangentAndBinormalOnlyToACurrentProgramThatHasThem) {
  auto* cube = new TGLCube(&form);
  cube->SetParts(TCubeParts{cpFront});
  Build(*cube);
  // With no current program the cube doesn't even look the attributes up.
  EXPECT_EQ(gl.CountOf("glGetAttribLocation"), 0u);
  EXPECT_EQ(gl.CountOf("glVertexAttrib3f"), 0u);

  // Only Tangent gets a location. Binormal is left unset, so the second lookup finds nothing and
  // no value may be sent for it.
  gl.SetAttribLocation("Tangent", 5);
  rci.GLStates->SetCurrentProgram(3);
  Build(*cube);
  EXPECT_EQ(gl.CallsOf("glGetAttribLocation"),
            (std::vector<std::string>{"glGetAttribLocation(3, Tangent)", "glGetAttribLocation(3, Binormal)"}));
  // The front's s coordinate grows with x, hence the tangent (1, 0, 0). It is sent once for the
  // whole face, not once per vertex.
  EXPECT_EQ(gl.CallsOf("glVertexAttrib3f"), (std::vector<std::string>{"glVertexAttrib3f(5, 1, 0, 0)"}))
      << "the front tangent; the program has no binormal";
  // Puts the state cache back to no program, so that tear-down doesn't run with program 3 current.
  rci.GLStates->SetCurrentProgram(0);
}

// Ray tests need no GL context, so they use a plain form and scene instead of the fixture.
TEST(Cube, RaysHitTheFaceTheyEnterAheadOfTheirStart) {
  TComponent form(nullptr);
  auto* scene = new TGLStage(&form);
  auto* cube = new TGLCube(&form);
  scene->Objects()->AddChild(cube);
  // The cube keeps its default size of 1, so its sides lie at 0.5 from the centre. Only a side
  // entered ahead of the start counts, which makes a ray starting inside a miss. The second ray
  // has a direction of length 2 and must still report a point on the surface, so directions need
  // not be normalised.
  const struct {
    const char* name;
    TVector4f start, direction;
    bool hit;
    TVector3f point, normal;
  } cases[] = {
      {"down -z", {{{0, 0, 5, 1}}}, {{{0, 0, -1, 0}}}, true, {{{0, 0, 0.5f}}}, {{{0, 0, 1}}}},
      {"up +y from below", {{{0.2f, -3, 0.1f, 1}}}, {{{0, 2, 0, 0}}}, true, {{{0.2f, -0.5f, 0.1f}}}, {{{0, -1, 0}}}},
      {"along +x", {{{-4, 0.25f, 0, 1}}}, {{{1, 0, 0, 0}}}, true, {{{-0.5f, 0.25f, 0}}}, {{{-1, 0, 0}}}},
      {"starting inside", {{{0, 0, 0, 1}}}, {{{0, 0, -1, 0}}}, false, {}, {}},
      {"pointing away", {{{0, 0, 5, 1}}}, {{{0, 0, 1, 0}}}, false, {}, {}},
      {"passing beside", {{{2, 0, 5, 1}}}, {{{0, 0, -1, 0}}}, false, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TVector4f point{}, normal{};
    ASSERT_EQ(cube->RayCastIntersect(c.start, c.direction, &point, &normal), c.hit);
    // After a miss the point and normal have no expected values, so they are not compared.
    if (!c.hit) continue;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(point.V[k], c.point.V[k], 1e-5) << k;
      EXPECT_NEAR(normal.V[k], c.normal.V[k], 1e-5) << k;
    }
    // The results are homogeneous: w = 1 marks the point as a position and w = 0 marks the normal
    // as a direction that translation doesn't move.
    EXPECT_EQ(point.W, 1.0f);
    EXPECT_EQ(normal.W, 0.0f);
  }

  // A box 4 wide, moved to x = 10 and turned a quarter round y: its width now
  // lies along z, so a ray down -z meets it at z = 2.
  cube->SetCubeWidth(4);
  cube->Position()->SetPoint(10, 0, 0);
  cube->SetTurnAngle(90);
  TVector4f point{}, normal{};
  ASSERT_TRUE(cube->RayCastIntersect(TVector4f{{{10, 0, 9, 1}}}, TVector4f{{{0, 0, -1, 0}}}, &point, &normal));
  EXPECT_NEAR(point.X, 10, 1e-5);
  EXPECT_NEAR(point.Z, 2, 1e-5);
  // In the cube's own axes the ray hits a side across x. The normal has to come back turned into
  // scene axes, so it points along z.
  EXPECT_NEAR(normal.X, 0, 1e-5);
  EXPECT_NEAR(normal.Z, 1, 1e-5);
  // The start at z = 1 lies between the turned sides at z = -2 and z = 2, so the rule for rays
  // starting inside holds in the cube's own space, after its transformation.
  EXPECT_FALSE(cube->RayCastIntersect(TVector4f{{{10, 0, 1, 1}}}, TVector4f{{{0, 0, -1, 0}}}, &point, &normal))
      << "inside the turned box";
}

// The cases run in order on one cube and build on each other: "same parts" is unchanged only
// because the case before it set cpLeft. Their final values are also what the dimensions and the
// copy are checked against.
TEST(Cube, SizesPartsAndDirectionChangeTheStructureAndAssignCopiesThem) {
  TComponent form(nullptr);
  auto* cube = new TGLCube(&form);
  const struct {
    const char* name;
    std::function<void()> change;
    bool changes;
  } cases[] = {
      {"same width", [&] { cube->SetCubeWidth(1); }, false},
      {"width", [&] { cube->SetCubeWidth(2); }, true},
      {"height", [&] { cube->SetCubeSize(1, 3); }, true},
      {"depth", [&] { cube->SetCubeDepth(0.5f); }, true},
      {"parts", [&] { cube->SetParts(TCubeParts{cpLeft}); }, true},
      {"same parts", [&] { cube->SetParts(TCubeParts{cpLeft}); }, false},
      {"direction", [&] { cube->SetNormalDirection(ndInside); }, true},
  };
  for (const auto& c : cases) {
    // Cleared before each change, so the flag read afterwards can come only from that change.
    cube->ClearStructureChanged();
    c.change();
    EXPECT_EQ(cube->Changes().Contains(ocStructure), c.changes) << c.name;
  }
  // The dimensions are half sizes: 2, 3 and 0.5 give 1, 1.5 and 0.25.
  const TVector4f dimensions = cube->AxisAlignedDimensionsUnscaled();
  EXPECT_EQ(dimensions.X, 1.0f);
  EXPECT_EQ(dimensions.Y, 1.5f);
  EXPECT_EQ(dimensions.Z, 0.25f);

  auto* copy = new TGLCube(&form);
  // The position belongs to the scene object rather than to the cube's own settings; it is set to
  // show that Assign also runs the inherited part.
  cube->Position()->SetPoint(1, 2, 3);
  copy->Assign(cube);
  EXPECT_EQ(copy->CubeWidth(), 2.0f);
  EXPECT_EQ(copy->CubeHeight(), 3.0f);
  EXPECT_EQ(copy->CubeDepth(), 0.5f);
  EXPECT_EQ(copy->Parts(), TCubeParts{cpLeft});
  EXPECT_EQ(copy->NormalDirection(), ndInside);
  EXPECT_EQ(copy->Position()->Y(), 2.0f) << "then the scene object's assignment";
}

TEST(Cube, TheSilhouetteSeenHeadOnIsTheOutlineOfTheNearFace) {
  TComponent form(nullptr);
  auto* cube = new TGLCube(&form);
  TGLSilhouetteParameters parameters{};
  parameters.Style = ssOmni;
  // Places the viewer on the z axis and returns a new silhouette that the caller owns. It reads
  // the cube at the moment of the call, so changes to Parts between calls take effect.
  const auto outline = [&](float z) {
    parameters.SeenFrom = TVector3f{{{0, 0, z}}};
    return cube->GenerateSilhouette(parameters);
  };
  // The whole box from the front: where the front meets the four sides.
  std::unique_ptr<TGLSilhouette> silhouette = outline(5);
  // The outline is a list of edges with two indices each: four edges make 8 indices, and they
  // share the 4 corners of the near face.
  EXPECT_EQ(silhouette->Indices()->Count(), 8);
  EXPECT_EQ(silhouette->Vertices()->Count(), 4);
  for (int i = 0; i < silhouette->Vertices()->Count(); ++i) {
    const TVector4f v = silhouette->Vertices()->Get(i);
    EXPECT_EQ(std::fabs(v.X), 0.5f);
    EXPECT_EQ(std::fabs(v.Y), 0.5f);
    EXPECT_EQ(v.Z, 0.5f);
  }
  // The front face alone, seen from behind: its open border.
  cube->SetParts(TCubeParts{cpFront});
  // From z = -5 the lone front face is seen from its back. Its four edges have no neighbouring
  // face, so they still form the outline, again with 4 * 2 = 8 indices.
  silhouette = outline(-5);
  EXPECT_EQ(silhouette->Indices()->Count(), 8);
  for (int i = 0; i < silhouette->Vertices()->Count(); ++i) EXPECT_EQ(silhouette->Vertices()->Get(i).Z, 0.5f);
  cube->SetParts(TCubeParts{});
  // Without parts there are no edges, and the result is an empty silhouette rather than a null
  // pointer.
  EXPECT_EQ(outline(-5)->Indices()->Count(), 0);
}

TEST(ShapesScene, TheCubeSizeTravelsAsTwelveBytesOnlyWhenASizeIsNotOne) {
  // The unit initialisations come before any streaming, because loading has to find the classes by
  // the names stored in the file.
  SceneUnitInitialization();
  BasicShapesUnitInitialization();
  TComponent form(nullptr);
  auto* scene = new TGLStage(&form);
  auto* plain = new TGLCube(&form);
  plain->SetName(QStringLiteral("Plain"));
  auto* wide = new TGLCube(&form);
  wide->SetName(QStringLiteral("Wide"));
  wide->SetCubeWidth(2);
  wide->SetCubeDepth(0.05f);
  wide->SetParts(TCubeParts{cpTop, cpBottom});
  scene->Objects()->AddChild(plain);
  scene->Objects()->AddChild(wide);
  TMemoryStream stream;
  scene->SaveToStream(stream);
  // Saving leaves the position at the end of the stream, so it is set back before reading.
  stream.SetPosition(0);
  const TStreamObject tree = ReadComponentStream(stream);
  ASSERT_EQ(tree.Children.size(), 2u);
  EXPECT_EQ(tree.Children[0].ClassName, QStringLiteral("TGLCube"));
  // A cube with default values stores neither its size nor its parts; loading then relies on the
  // constructor to supply them.
  EXPECT_EQ(bst::FindProperty(tree.Children[0], "CubeSize"), nullptr);
  EXPECT_EQ(bst::FindProperty(tree.Children[0], "Parts"), nullptr);
  const TStreamProperty* size = bst::FindProperty(tree.Children[1], "CubeSize");
  ASSERT_NE(size, nullptr);
  // Three floats of four bytes each, in the order width, height, depth. All three are stored
  // together, even though the height is still 1.
  ASSERT_EQ(size->Value.Bytes.size(), 12);
  float stored[3];
  std::memcpy(stored, size->Value.Bytes.constData(), 12);
  EXPECT_EQ(stored[0], 2.0f);
  EXPECT_EQ(stored[1], 1.0f);
  // Exact equality is intended: 0.05 has no exact binary form, but raw float bytes bring back the
  // same float that was written.
  EXPECT_EQ(stored[2], 0.05f);
  EXPECT_NE(bst::FindProperty(tree.Children[1], "Parts"), nullptr);

  TComponent otherForm(nullptr);
  auto* copy = new TGLStage(&otherForm);
  // ReadComponentStream has moved the position forward, so the same bytes are rewound for the real
  // loader.
  stream.SetPosition(0);
  copy->LoadFromStream(stream);
  // Children load in the order they were saved, so index 1 is the wide cube.
  auto* read = dynamic_cast<TGLCube*>(copy->Objects()->Children(1));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->CubeWidth(), 2.0f);
  EXPECT_EQ(read->CubeHeight(), 1.0f);
  EXPECT_EQ(read->CubeDepth(), 0.05f);
  EXPECT_EQ(read->Parts(), (TCubeParts{cpTop, cpBottom}));
}

TEST(ShapesScene, TheShapesAreFoundByNameAndTheSphereStoresWhatDiffers) {
  SceneUnitInitialization();
  BasicShapesUnitInitialization();
  // Runs a second time on purpose: a repeated initialisation must leave the lookups below working.
  BasicShapesUnitInitialization();
  MeshUnitInitialization();
  const struct {
    const char* name;
    const TClassInfo* expected;
  } classes[] = {{"TGLCube", &TGLCube::StaticClass()},
                 {"tglsphere", &TGLSphere::StaticClass()},
                 {"TGLSuperellipsoid", &TGLSuperellipsoid::StaticClass()},
                 {"TGLMesh", &TGLMesh::StaticClass()}};
  // Compares addresses, since each class has a single TClassInfo object. The lower-case
  // "tglsphere" shows that the lookup ignores case.
  for (const auto& c : classes) EXPECT_EQ(FindSceneClass(QString::fromLatin1(c.name)), c.expected) << c.name;

  TComponent form(nullptr);
  auto* scene = new TGLStage(&form);
  auto* marker = new TGLSphere(&form);
  marker->SetName(QStringLiteral("Marker"));
  marker->SetRadius(0.03f);
  marker->SetSlices(8);
  marker->SetBottom(0);
  marker->SetBottomCap(ctFlat);
  marker->SetNormalDirection(ndInside);
  scene->Objects()->AddChild(marker);
  TMemoryStream stream;
  scene->SaveToStream(stream);
  stream.SetPosition(0);
  const TStreamObject tree = ReadComponentStream(stream);
  ASSERT_EQ(tree.Children.size(), 1u);
  std::vector<std::string> names;
  for (const TStreamProperty& p : tree.Children[0].Properties) names.push_back(p.Name.toStdString());
  // The complete list, in stored order and not in the order of the setter calls above. Stacks, Top
  // and the other untouched values are absent because they still have their defaults.
  EXPECT_EQ(names, (std::vector<std::string>{"NormalDirection", "Bottom", "BottomCap", "Radius", "Slices"}));

  TComponent otherForm(nullptr);
  auto* copy = new TGLStage(&otherForm);
  stream.SetPosition(0);
  copy->LoadFromStream(stream);
  auto* read = dynamic_cast<TGLSphere*>(copy->Objects()->Children(0));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Radius(), 0.03f);
  EXPECT_EQ(read->Slices(), 8);
  EXPECT_EQ(read->Bottom(), 0);
  // Unlike Assign, which leaves the caps alone, a scene file does carry them.
  EXPECT_EQ(read->BottomCap(), ctFlat);
  EXPECT_EQ(read->NormalDirection(), ndInside);
}

// ---- Sphere -------------------------------------------------------------------------------------

TEST(Sphere, SettersKeepTheirLimits) {
  TComponent form(nullptr);
  auto* sphere = new TGLSphere(&form);
  const struct {
    const char* name;
    std::function<void()> change;
    std::function<int()> read;
    int expected;
  } cases[] = {
      {"Slices 0", [&] { sphere->SetSlices(0); }, [&] { return sphere->Slices(); }, 1},
      {"Stacks -5", [&] { sphere->SetStacks(-5); }, [&] { return sphere->Stacks(); }, 1},
      {"Top 120", [&] { sphere->SetTop(120); }, [&] { return sphere->Top(); }, 90},
      {"Top -100", [&] { sphere->SetTop(-100); }, [&] { return sphere->Top(); }, -90},
      {"Bottom -200", [&] { sphere->SetBottom(-200); }, [&] { return sphere->Bottom(); }, -90},
      {"Bottom 45", [&] { sphere->SetBottom(45); }, [&] { return sphere->Bottom(); }, 45},
      {"Stop 500", [&] { sphere->SetStop(500); }, [&] { return sphere->Stop(); }, 360},
      {"Start -5", [&] { sphere->SetStart(-5); }, [&] { return sphere->Start(); }, 0},
      {"Start 30", [&] { sphere->SetStart(30); }, [&] { return sphere->Start(); }, 30},
  };
  for (const auto& c : cases) {
    c.change();
    EXPECT_EQ(c.read(), c.expected) << c.name;
  }

  sphere->SetStart(0);
  sphere->SetStop(100);
  sphere->ClearStructureChanged();
  // Start and Stop are tied to each other, unlike the simple limits above: a start of 200 beyond
  // the stop of 100 raises an assertion, and the old value stays.
  EXPECT_THROW(sphere->SetStart(200), EAssertionFailed);
  EXPECT_EQ(sphere->Start(), 0);
  sphere->SetStart(20);
  // SetStart(20) was a real change and set the flag, so it is cleared again; otherwise the final
  // check could not tell that the refused SetStop left the structure alone.
  sphere->ClearStructureChanged();
  EXPECT_THROW(sphere->SetStop(10), EAssertionFailed);
  EXPECT_EQ(sphere->Stop(), 100);
  EXPECT_FALSE(sphere->Changes().Contains(ocStructure)) << "a refused value changes nothing";
}

TEST(Sphere, AssignCopiesTheSegmentButNotTheCaps) {
  TComponent form(nullptr);
  auto* source = new TGLSphere(&form);
  source->SetRadius(2);
  source->SetSlices(5);
  source->SetStacks(7);
  source->SetTop(60);
  source->SetBottom(-30);
  source->SetStop(180);
  source->SetStart(90);
  source->SetTopCap(ctFlat);
  source->SetBottomCap(ctCenter);
  source->SetNormals(nsFlat);
  auto* copy = new TGLSphere(&form);
  copy->Assign(source);
  EXPECT_EQ(copy->Radius(), 2.0f);
  EXPECT_EQ(copy->Slices(), 5);
  EXPECT_EQ(copy->Stacks(), 7);
  EXPECT_EQ(copy->Top(), 60);
  EXPECT_EQ(copy->Bottom(), -30);
  EXPECT_EQ(copy->Start(), 90);
  EXPECT_EQ(copy->Stop(), 180);
  // The source has both caps set, so ctNone here is the copy's own default, left untouched by
  // Assign.
  EXPECT_EQ(copy->TopCap(), ctNone);
  EXPECT_EQ(copy->BottomCap(), ctNone);
  EXPECT_EQ(copy->Normals(), nsFlat) << "the quadric settings come along";
  // The dimensions are half extents, so for a sphere they equal the radius itself.
  const TVector4f dimensions = copy->AxisAlignedDimensionsUnscaled();
  EXPECT_EQ(dimensions.X, 2.0f);
  EXPECT_EQ(dimensions.W, 0.0f);
}

// Both caps are switched on, yet a sphere reaching from pole to pole has no opening to close, so
// they must not be drawn.
TEST_F(ShapesDraw, AWholeSphereDrawsNoCapsAndEveryStripFacesOutwardsOrInwards) {
  auto* sphere = new TGLSphere(&form);
  sphere->SetRadius(2);
  sphere->SetSlices(8);
  sphere->SetStacks(6);
  sphere->SetTopCap(ctFlat);
  sphere->SetBottomCap(ctCenter);
  for (TNormalDirection direction : {ndOutside, ndInside}) {
    SCOPED_TRACE(direction == ndOutside ? "outside" : "inside");
    sphere->SetNormalDirection(direction);
    const std::vector<std::string> log = Build(*sphere);
    // The vertices lie on a unit sphere and the radius is applied by the matrix, which is why the
    // points below are checked against length 1 and not 2.
    EXPECT_EQ(gl.CallsOf("glScalef"), (std::vector<std::string>{"glScalef(2, 2, 2)"}));
    const auto primitives = bst::LoggedPrimitives(log);
    ASSERT_EQ(primitives.size(), 6u) << "one strip per stack, no caps";
    const double sign = direction == ndOutside ? 1 : -1;
    for (const bst::TLoggedPrimitive& strip : primitives) {
      EXPECT_EQ(strip.mode, RecordedEnumName(GL_TRIANGLE_STRIP));
      // A strip holds an upper and a lower point for each of slices + 1 meridians: 2 * (8 + 1) =
      // 18. The ninth pair repeats the first to close the seam.
      EXPECT_EQ(strip.vertices.size(), 18u);
      for (size_t v = 0; v < strip.vertices.size(); ++v) {
        const bst::TRecordedPoint& p = strip.vertices[v];
        EXPECT_NEAR(bst::Dot(p, p), 1, 1e-6) << "on the unit sphere";
        // Two unit vectors have the product 1 only when they are equal and -1 only when opposite,
        // so this single number proves the normal is the point itself or its reverse.
        EXPECT_NEAR(bst::Dot(strip.normals[v], p), sign, 1e-6);
      }
    }
    // A clockwise front face when inside, restored afterwards, inside the
    // pushed polygon group.
    EXPECT_EQ(gl.CountOf("glFrontFace"), direction == ndInside ? 2u : 0u);
    EXPECT_EQ(gl.CallsOf("glPushAttrib"), (std::vector<std::string>{"glPushAttrib(GL_POLYGON_BIT)"}));
    EXPECT_EQ(gl.CountOf("glPopAttrib"), 1u);
    EXPECT_EQ(gl.CountOf("glPushMatrix"), gl.CountOf("glPopMatrix"));
    // The winding is checked against the outside in both directions. Facing inwards is done by
    // switching the front face and negating the normals; the vertex order stays the same.
    for (const bst::TRecordedTriangle& t : scene3d_test_support::RecordedTriangles(log)) {
      const bst::TRecordedPoint facing = bst::FacingOf(t);
      // At a pole one ring shrinks to a point, so some strip triangles have two equal corners, no
      // area and no facing to test.
      if (bst::Dot(facing, facing) < 1e-12) continue;  // at a pole
      const bst::TRecordedPoint centroid{(t[0].x + t[1].x + t[2].x) / 3, (t[0].y + t[1].y + t[2].y) / 3,
                                    (t[0].z + t[1].z + t[2].z) / 3};
      // The sphere is centred on the origin, so the centroid of a triangle also serves as its
      // outward direction.
      EXPECT_GT(bst::Dot(facing, centroid), 0) << "counter-clockwise seen from outside";
    }
  }
}

TEST_F(ShapesDraw, AHemisphereClosesWithAFlatFanFacingDownOrUpInside) {
  auto* sphere = new TGLSphere(&form);
  sphere->SetSlices(6);
  sphere->SetStacks(3);
  sphere->SetBottom(0);
  sphere->SetBottomCap(ctFlat);
  for (TNormalDirection direction : {ndOutside, ndInside}) {
    SCOPED_TRACE(direction == ndOutside ? "outside" : "inside");
    sphere->SetNormalDirection(direction);
    const auto primitives = bst::LoggedPrimitives(Build(*sphere));
    // Three strips for the three stacks, then the bottom cap, which is drawn last.
    ASSERT_EQ(primitives.size(), 4u);
    const bst::TLoggedPrimitive& fan = primitives.back();
    EXPECT_EQ(fan.mode, RecordedEnumName(GL_TRIANGLE_FAN));
    ASSERT_EQ(fan.vertices.size(), 8u) << "the centre and slices + 1 ring points";
    const double up = direction == ndOutside ? -1 : 1;
    for (size_t v = 0; v < fan.vertices.size(); ++v) {
      EXPECT_NEAR(fan.vertices[v].y, 0, 1e-7) << v;
      EXPECT_EQ(fan.normals[v].y, up) << v;
    }
    // Seen from below, the fan turns counter-clockwise (from the outside).
    for (size_t i = 1; i + 1 < fan.vertices.size(); ++i) {
      // Vertex 0 is the centre and each neighbouring pair on the ring completes a triangle. As
      // with the strips, the order is the same for both directions; only the normals change sign.
      const bst::TRecordedTriangle t{fan.vertices[0], fan.vertices[i], fan.vertices[i + 1]};
      EXPECT_LT(bst::FacingOf(t).y, 0) << "triangle " << i;
    }
  }
}

TEST_F(ShapesDraw, ACentredTopCapFansFromTheCentreOfTheSphere) {
  auto* sphere = new TGLSphere(&form);
  sphere->SetSlices(4);
  sphere->SetStacks(2);
  sphere->SetTop(30);
  sphere->SetTopCap(ctCenter);
  const auto primitives = bst::LoggedPrimitives(Build(*sphere));
  // The cap comes before the two strips, so the fan is the first primitive here, while a bottom
  // cap is the last.
  ASSERT_EQ(primitives.size(), 3u);
  const bst::TLoggedPrimitive& fan = primitives.front();
  EXPECT_EQ(fan.mode, RecordedEnumName(GL_TRIANGLE_FAN));
  // A flat cap would have its middle at the height of the ring; ctCenter puts it at the sphere's
  // centre, so the fan forms a cone.
  EXPECT_EQ(fan.vertices[0].y, 0);
  EXPECT_EQ(fan.normals[0].y, 1);
  for (size_t v = 1; v < fan.vertices.size(); ++v) {
    EXPECT_NEAR(fan.vertices[v].y, 0.5, 1e-6) << "sin 30";
    // The ring's normal lies in the cone's side: across the radius to the point.
    EXPECT_NEAR(bst::Dot(fan.normals[v], fan.vertices[v]), 0, 1e-6);
    EXPECT_GT(fan.normals[v].y, 0);
  }
}

TEST(Sphere, RaysFindTheNearerPointAndTheSilhouetteIsACircle) {
  TComponent form(nullptr);
  auto* scene = new TGLStage(&form);
  auto* sphere = new TGLSphere(&form);
  scene->Objects()->AddChild(sphere);
  sphere->SetRadius(2);
  sphere->Position()->SetPoint(0, 1, 0);
  TVector4f point{}, normal{};
  // The ray passes through the centre and crosses the surface at z = 2 and z = -2; the nearer one
  // must be reported. Its direction has length 3, so the distance must not depend on a unit
  // direction.
  ASSERT_TRUE(sphere->RayCastIntersect(TVector4f{{{0, 1, 10, 1}}}, TVector4f{{{0, 0, -3, 0}}}, &point, &normal));
  EXPECT_NEAR(point.Z, 2, 1e-5);
  EXPECT_NEAR(point.Y, 1, 1e-5);
  EXPECT_NEAR(normal.Z, 2, 1e-5) << "the local point as a direction, not normalised";
  EXPECT_EQ(normal.W, 0.0f);
  EXPECT_FALSE(sphere->RayCastIntersect(TVector4f{{{0, 1, 10, 1}}}, TVector4f{{{0, 0, 1, 0}}}, &point, &normal));
  // The ray passes 3 from the centre, outside the radius of 2.
  EXPECT_FALSE(sphere->RayCastIntersect(TVector4f{{{3, 1, 10, 1}}}, TVector4f{{{0, 0, -1, 0}}}, &point, &normal));

  sphere->SetSlices(12);
  sphere->SetStacks(20);
  TGLSilhouetteParameters parameters{};
  parameters.SeenFrom = TVector3f{{{0, 0, 7}}};
  parameters.CappingRequired = true;
  const std::unique_ptr<TGLSilhouette> silhouette = sphere->GenerateSilhouette(parameters);
  // One rim point for each of the 20 segments and one more vertex for the cap. The 40 indices are
  // 20 edges with two ends each, and the 60 cap indices are 20 triangles with three corners each.
  ASSERT_EQ(silhouette->Vertices()->Count(), 21);
  EXPECT_EQ(silhouette->Indices()->Count(), 40);
  EXPECT_EQ(silhouette->CapIndices()->Count(), 60);
  // Stops before the last vertex, which belongs to the cap and doesn't lie on the rim.
  for (int i = 0; i < 20; ++i) {
    const TVector4f v = silhouette->Vertices()->Get(i);
    EXPECT_NEAR(std::hypot(v.X, v.Y), 2, 1e-5) << i;
    EXPECT_NEAR(v.Z, 0, 1e-6) << "across the viewing direction";
  }
}

// ---- Superellipsoid ---------------------------------------------------------------------------

TEST(Superellipsoid, SignedPowerKeepsTheSignOfFractionalPowersOfNegativeBases) {
  const struct {
    double x, e, expected;
  } cases[] = {{8, 1.0 / 3, 2}, {-8, 1.0 / 3, -2}, {-2, 2, 4}, {-2, 3, -8}, {0.25, 0.5, 0.5}, {0, 0.5, 0}};
  for (const auto& c : cases)
    EXPECT_NEAR(TGLSuperellipsoid::SignedPower(c.x, c.e), c.expected, 1e-12) << c.x << " ^ " << c.e;
}

TEST_F(ShapesDraw, ASuperellipsoidWithUnitCurvesIsTheSphereScaledByItsRadius) {
  auto* sphere = new TGLSphere(&form);
  auto* super = new TGLSuperellipsoid(&form);
  // The superellipsoid is a sphere by inheritance, so both shapes get their settings through the
  // same setters.
  for (TGLSphere* shape : {sphere, static_cast<TGLSphere*>(super)}) {
    shape->SetRadius(3);
    shape->SetSlices(5);
    shape->SetStacks(4);
    shape->SetTop(60);
    shape->SetTopCap(ctFlat);
  }
  // The primitives are taken out before the second Build, because that call clears the log they
  // come from.
  const auto spherePrimitives = bst::LoggedPrimitives(Build(*sphere));
  const std::vector<std::string> log = Build(*super);
  // The superellipsoid multiplies the radius into its vertices instead of scaling the matrix. That
  // is why its points are compared with 3 times the sphere's points.
  EXPECT_EQ(gl.CountOf("glScalef"), 0u);
  EXPECT_EQ(gl.CountOf("glPushAttrib"), 0u);
  const auto superPrimitives = bst::LoggedPrimitives(log);
  ASSERT_EQ(superPrimitives.size(), spherePrimitives.size());
  for (size_t p = 0; p < superPrimitives.size(); ++p) {
    ASSERT_EQ(superPrimitives[p].vertices.size(), spherePrimitives[p].vertices.size());
    for (size_t v = 0; v < superPrimitives[p].vertices.size(); ++v) {
      const bst::TRecordedPoint& a = superPrimitives[p].vertices[v];
      const bst::TRecordedPoint& b = spherePrimitives[p].vertices[v];
      EXPECT_NEAR(a.x, 3 * b.x, 1e-5);
      EXPECT_NEAR(a.y, 3 * b.y, 1e-5);
      EXPECT_NEAR(a.z, 3 * b.z, 1e-5);
      // The normal sent is the unscaled surface point.
      const bst::TRecordedPoint& n = superPrimitives[p].normals[v];
      // Only the strips send the surface point as their normal; the cap's normals follow another
      // rule and are left out.
      if (superPrimitives[p].mode == RecordedEnumName(GL_TRIANGLE_STRIP)) {
        EXPECT_NEAR(n.x, b.x, 1e-5);
        EXPECT_NEAR(n.y, b.y, 1e-5);
        EXPECT_NEAR(n.z, b.z, 1e-5);
      }
    }
  }
  // The first primitive is the top cap and its first vertex the centre, at 3 * sin 60 degrees,
  // about 2.598.
  EXPECT_NEAR(superPrimitives[0].vertices[0].y, 3 * std::sin(std::numbers::pi / 3), 1e-5) << "the flat cap's centre";
}

TEST_F(ShapesDraw, AnEvenCurveIsNudgedForTheBuildWithoutRecompilingOrChangingTheProperty) {
  auto* super = new TGLSuperellipsoid(&form);
  scene->Objects()->AddChild(super);
  super->SetVCurve(2);
  super->SetHCurve(4);
  super->SetSlices(4);
  super->SetStacks(4);
  // Goes through the scene rather than Build, since only a rendered frame compiles and reuses
  // display lists.
  RenderScene();
  EXPECT_EQ(gl.CountOf("glNewList"), 1u);
  RenderScene();
  // If the build altered the curve through its setter, the structure would count as changed and
  // each frame would compile the list again.
  EXPECT_EQ(gl.CountOf("glNewList"), 0u) << "the second frame calls the list";
  EXPECT_EQ(gl.CountOf("glCallList"), 1u);
  EXPECT_EQ(super->VCurve(), 2.0f);
  EXPECT_EQ(super->HCurve(), 4.0f);

  // The nudged exponent keeps the lower half below the equator: with an even
  // power it would fold onto the upper half.
  const auto primitives = bst::LoggedPrimitives(Build(*super));
  // Starts at the height of the equator. If the lower half folded upwards, no point would lie
  // below it and the value would stay 0 instead of reaching -0.5.
  double lowest = 0;
  for (const auto& primitive : primitives)
    for (const bst::TRecordedPoint& p : primitive.vertices) lowest = std::min(lowest, p.y);
  EXPECT_NEAR(lowest, -0.5, 1e-4);
}

TEST_F(ShapesDraw, ASuperellipsoidRaisesTheLatitudeTermsToVCurve) {
  // With HCurve 1 every point w(phi, theta) of VCurve e satisfies
  // (x^2 + z^2)^(1/e) + |y|^(2/e) = 1 (cos^2 phi + sin^2 phi).
  auto* super = new TGLSuperellipsoid(&form);
  // Worked for VCurve 3 at latitude 30 degrees: y is 0.5 cubed, or 0.125, and 0.125 to the power
  // 2/3 is 0.25. The horizontal part gives cos squared, 0.75, and the sum is 1.
  super->SetRadius(2);
  super->SetVCurve(3);
  super->SetSlices(6);
  super->SetStacks(5);
  const auto primitives = bst::LoggedPrimitives(Build(*super));
  ASSERT_EQ(primitives.size(), 5u);
  bool pinched = false;
  for (const auto& strip : primitives)
    for (size_t v = 0; v < strip.vertices.size(); ++v) {
      // Divides by the radius of 2, since the vertices carry it and the equation holds for the
      // unit shape.
      const bst::TRecordedPoint w{strip.vertices[v].x / 2, strip.vertices[v].y / 2, strip.vertices[v].z / 2};
      EXPECT_NEAR(std::pow(w.x * w.x + w.z * w.z, 1.0 / 3) + std::pow(std::fabs(w.y), 2.0 / 3), 1, 1e-4);
      EXPECT_NEAR(strip.normals[v].y, w.y, 1e-6) << "normal w";
      // Away from the poles and the equator the shape lies inside the sphere.
      if (std::fabs(w.y) > 0.05 && std::fabs(w.y) < 0.9) pinched |= bst::Dot(w, w) < 0.9;
    }
  EXPECT_TRUE(pinched);
  EXPECT_EQ(super->VCurve(), 3.0f);
}

// ---- Polygon base -------------------------------------------------------------------------------

namespace basic_shapes_test {

// A node list with its own class information but no other behaviour, so a test can tell it apart
// from a plain TGLNodes.
class TCountedNodes : public TGLNodes {
public:
  using TGLNodes::TGLNodes;
  // The local static is built once, on first use, which gives the class one address to be
  // recognised by. It names TGLNodes as its parent and carries the function that constructs this
  // type.
  static const TGLNodesClass& StaticClass() {
    static const TGLNodesClass info("TBasicShapesTestNodes", &TGLNodes::StaticClass(),
                                    &TGLNodesClass::Construct<TCountedNodes>);
    return info;
  }
  const TClassInfo& ClassType() const override { return StaticClass(); }
  const TGLNodesClass& NodesClass() const override { return StaticClass(); }
};

class TOwnNodesPolygon : public TGLPolygonBase {
public:
  using TGLPolygonBase::TGLPolygonBase;

protected:
  // Passes the polygon as the list's owner, so that a change to a node can reach the polygon. The
  // override takes effect only if the list is made after the base constructor, where the call
  // would still go to the base version.
  std::unique_ptr<TGLNodes> MakeNodeCollection() override { return std::make_unique<TCountedNodes>(this); }
};

}  // namespace basic_shapes_test

TEST(PolygonBase, NodesDivisionAndSplineModeChangeTheStructure) {
  TComponent form(nullptr);
  auto* polygon = new TGLPolygonBase(&form);
  EXPECT_EQ(polygon->Nodes()->ClassType().ClassName(), QStringLiteral("TGLNodes"));
  TGLCoordinates3 coords(nullptr, TVector4f{{{4, 5, 6, 1}}}, CsPoint);
  // The four AddNode cases fix the indices used later: 0 from coordinates, 1 from null, 2 from
  // numbers, 3 from a vector. The null is cast because a bare nullptr would not say which overload
  // is meant.
  const struct {
    const char* name;
    std::function<void()> change;
    bool changes;
  } cases[] = {
      {"node from coordinates", [&] { polygon->AddNode(&coords); }, true},
      {"node without coordinates", [&] { polygon->AddNode(static_cast<const TGLCustomCoordinates*>(nullptr)); }, true},
      {"node x, y, z", [&] { polygon->AddNode(1, 2, 3); }, true},
      {"node vector", [&] { polygon->AddNode(TVector3f{{{7, 8, 9}}}); }, true},
      {"a node moves", [&] { polygon->Nodes()->Items(0)->SetX(-1); }, true},
      {"division", [&] { polygon->SetDivision(4); }, true},
      {"same division", [&] { polygon->SetDivision(4); }, false},
      {"spline mode", [&] { polygon->SetSplineMode(lsmCubicSpline); }, true},
  };
  for (const auto& c : cases) {
    // Clearing before each case means an earlier change cannot stand in for a later one that
    // raised no notice.
    polygon->ClearStructureChanged();
    c.change();
    EXPECT_EQ(polygon->Changes().Contains(ocStructure), c.changes) << c.name;
  }
  ASSERT_EQ(polygon->Nodes()->Count(), 4);
  EXPECT_EQ(polygon->Nodes()->Items(0)->X(), -1.0f);
  // Only x was moved, so z still shows the 6 taken from the coordinates.
  EXPECT_EQ(polygon->Nodes()->Items(0)->Z(), 6.0f);
  EXPECT_EQ(polygon->Nodes()->Items(1)->Y(), 0.0f) << "null coordinates: a node at the origin";
  // Numbers become a point, with w = 1, not a direction.
  EXPECT_EQ(polygon->Nodes()->Items(2)->W(), 1.0f);
  polygon->SetDivision(0);
  // Zero and negative divisions are raised to 1, so there is always at least one step between
  // nodes.
  EXPECT_EQ(polygon->Division(), 1);
  polygon->SetDivision(-3);
  EXPECT_EQ(polygon->Division(), 1);

  auto* copy = new TGLPolygonBase(&form);
  copy->Assign(polygon);
  EXPECT_EQ(copy->Nodes()->Count(), 4);
  // The fourth node came from the vector (7, 8, 9), so its z shows that values are copied and not
  // just the number of nodes.
  EXPECT_EQ(copy->Nodes()->Items(3)->Z(), 9.0f);
  EXPECT_EQ(copy->Division(), 1);
  EXPECT_EQ(copy->SplineMode(), lsmCubicSpline);
}

TEST(PolygonBase, ASubclassMakesItsOwnNodeList) {
  TComponent form(nullptr);
  auto* polygon = new bst::TOwnNodesPolygon(&form);
  ASSERT_NE(dynamic_cast<bst::TCountedNodes*>(polygon->Nodes()), nullptr);
  polygon->AddNode(1, 1, 1);
  polygon->ClearStructureChanged();
  // Changes a node through the list, not through the polygon, to show that a subclass's own list
  // still reports to its polygon.
  polygon->Nodes()->Items(0)->SetY(5);
  EXPECT_TRUE(polygon->Changes().Contains(ocStructure));
}

// ---- Quadric settings ---------------------------------------------------------------------------

TEST(QuadricObject, SettingsSendDrawStyleNormalsOrientationAndTextureToGLU) {
  TRecordingGL gl;
  TComponent form(nullptr);
  auto* sphere = new TGLSphere(&form);
  EXPECT_EQ(sphere->Normals(), nsSmooth);
  // The first quadric the table makes is logged as quadric1, the name that all the expected calls
  // below use.
  GLUquadric* quadric = gl.GLU.NewQuadric();
  const struct {
    TNormalSmoothing normals;
    TNormalDirection direction;
    const char* normalsName;
    const char* orientation;
    const char* inverted;
  } cases[] = {
      {nsFlat, ndOutside, "GLU_FLAT", "GLU_OUTSIDE", "GLU_INSIDE"},
      {nsSmooth, ndOutside, "GLU_SMOOTH", "GLU_OUTSIDE", "GLU_INSIDE"},
      {nsNone, ndInside, "GLU_NONE", "GLU_INSIDE", "GLU_OUTSIDE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.normalsName);
    sphere->SetNormals(c.normals);
    sphere->SetNormalDirection(c.direction);
    gl.ClearLog();
    sphere->ApplyQuadricSettings(quadric);
    // Comparing the whole log fixes the order of the four calls and shows that nothing else is
    // sent. Fill style and texture stay the same in all cases; normals and orientation follow the
    // properties.
    EXPECT_EQ(gl.Log(), (std::vector<std::string>{"gluQuadricDrawStyle(quadric1, GLU_FILL)",
                                                  std::string("gluQuadricNormals(quadric1, ") + c.normalsName + ")",
                                                  std::string("gluQuadricOrientation(quadric1, ") + c.orientation + ")",
                                                  "gluQuadricTexture(quadric1, GL_TRUE)"}));
    gl.ClearLog();
    // Sends only the opposite orientation and leaves the other settings as they were applied
    // before. The sphere's own direction doesn't change.
    sphere->ApplyInvertedQuadricOrientation(quadric);
    EXPECT_EQ(gl.Log(), (std::vector<std::string>{std::string("gluQuadricOrientation(quadric1, ") + c.inverted + ")"}));
  }
  sphere->ClearStructureChanged();
  // The last case left the normals at nsNone, so nsFlat is a real change and must mark the
  // structure.
  sphere->SetNormals(nsFlat);
  EXPECT_TRUE(sphere->Changes().Contains(ocStructure));
  // The quadric was made by this test and has no other owner here, so it is released while the
  // table still exists.
  gl.GLU.DeleteQuadric(quadric);
}
