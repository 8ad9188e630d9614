// The basic objects against the recording GL table: the edge cube's twelve
// edges, the plane's triangles and texture range (single quad and tiled
// mesh), the dummy cube's group list over two frames, and the point cloud's
// arrays, locking and point parameters.

#include "engine3d/base/multitexture_coordinator.h"
#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/state_cache.h"
#include "engine3d/transformation.h"
#include "engine3d/vector_geometry.h"
#include "platform/rtl/assertions.h"
#include "scene3d/direct_objects.h"
#include "scene3d/objects.h"
#include "scene3d/stage.h"
#include "tests/engine3d/recording_context.h"
#include "tests/engine3d/recording_render_fixture.h"
#include "tests/scene3d/recorded_edges.h"
#include "tests/scene3d/recorded_triangles.h"
#include "tests/scene3d/scene_test_support.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace objects_render_test {

using engine_test_support::TRecordingContext;
using scene3d_test_support::CubeEdges;
using scene3d_test_support::DrawnEdges;

// A search from the end that may start no later than index 0 can match only at the front, so this
// compares the prefix once instead of scanning the whole text.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The calls whose name is one of names, in log order.
std::vector<std::string> Only(const std::vector<std::string>& log, std::initializer_list<const char*> names) {
  // The character after the name has to be the opening parenthesis, so asking for "glColor4f" does
  // not also collect "glColor4fv(...)" and "glPointParameterf" does not collect
  // "glPointParameterfv(...)". The result keeps the log's order, whatever the order of names,
  // which lets the tests compare call sequences.
  std::vector<std::string> out;
  for (const std::string& call : log)
    for (const char* name : names)
      if (StartsWith(call, name) && call.size() > std::string(name).size() && call[std::string(name).size()] == '(')
        out.push_back(call);
  return out;
}

// A child that logs its drawing as a colour call, and may throw.
class TMarker : public TGLBaseSceneObject {
public:
  explicit TMarker(TComponent* AOwner) : TGLBaseSceneObject(AOwner) {}
  // The class record is built on the first call and shared from then on. It names the base class
  // record as its parent and carries the function that constructs a TMarker.
  static const TGLSceneObjectClass& StaticClass() {
    static const TGLSceneObjectClass info("TObjectsRenderTestMarker", &TGLBaseSceneObject::StaticClass(),
                                          &TGLSceneObjectClass::Construct<TMarker>);
    return info;
  }
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }
  // The throw comes before the colour call, so a failing marker leaves no trace in the log. The
  // shade fills all three components, which lets a test tell two markers apart by their one logged
  // call.
  void BuildList(TRenderContextInfo&) override {
    if (Throw) throw std::runtime_error("marker failed");
    ThreadGLFunctions().Color3f(Shade, Shade, Shade);
  }
  float Shade = 0;
  bool Throw = false;
};

// Two ways of drawing are used by the tests: Build runs one object's BuildList directly, without
// the scene around it, while the tests of lists, visibility and failures render the whole recorded
// stage.
class ObjectsRender : public scene3d_test_support::TRecordedStageTest {
protected:
  // PlaneCorners reads texture coordinates from glTexCoord2f and glTexCoord2fv alone. Coordinates
  // sent through any other call would leave the texture half of its pairs empty, so the mapping
  // has to be set before a test draws.
  void SetUp() override {
    EngineStartup();
    ObjectsUnitInitialization();
    StartRecordingContext();
    // Texture coordinates go to unit 0, as while a textured material is applied.
    ThreadMultitextureCoordinator()->MapTexCoordToMain();
    MakeRecordedStage();
  }
  // The log is cleared first, so afterwards it holds the calls of this one BuildList and the
  // counts need no baseline. A second Build in the same test starts afresh too.
  void Build(TGLBaseSceneObject& object) {
    gl.ClearLog();
    object.BuildList(rci);
  }
  // Compares the whole text of a call, arguments included, so the expected numbers must be spelled
  // as the recorder prints them: "1", not "1.0".
  bool Logged(const std::string& call) const {
    return std::find(gl.Log().begin(), gl.Log().end(), call) != gl.Log().end();
  }
};

// The texture coordinates and vertices of the plane's triangles, as pairs
// "u v | x y".
std::vector<std::string> PlaneCorners(const std::vector<std::string>& log) {
  // The texture pair is kept from call to call, as GL keeps its current texture coordinate: a
  // vertex without coordinates of its own repeats the last pair, and one before any coordinate
  // gets an empty texture half.
  std::vector<std::string> corners;
  std::string texture;
  for (const std::string& call : log) {
    float a = 0, b = 0, c = 0;
    // Counting the converted values is what rejects other calls: a different name stops the scan
    // before the first number. Both spellings are tried because the single quad and the mesh send
    // their corners through different calls.
    if (std::sscanf(call.c_str(), "glTexCoord2f(%f, %f)", &a, &b) == 2 ||
        std::sscanf(call.c_str(), "glTexCoord2fv((%f, %f))", &a, &b) == 2) {
      texture = RecordedFloat(a) + " " + RecordedFloat(b);
    } else if (std::sscanf(call.c_str(), "glVertex2f(%f, %f)", &a, &b) == 2 ||
               std::sscanf(call.c_str(), "glVertex3fv((%f, %f, %f))", &a, &b, &c) == 3) {
      // The third coordinate is dropped, since the plane lies at z = 0 in its own space.
      corners.push_back(texture + " | " + RecordedFloat(a) + " " + RecordedFloat(b));
    }
  }
  return corners;
}

}  // namespace objects_render_test

namespace ort = objects_render_test;
using ort::ObjectsRender;

// The cube is drawn with size 3, so its corners lie at 1.5 on either side of the centre, which is
// the half size given to CubeEdges. The edges are compared as a set of segments, and the count of
// glBegin then pins how they were batched.
TEST_F(ObjectsRender, TheEdgeCubeDrawsTwelveEdgesWithItsLineState) {
  TGLStateCache& states = context->GLStates();
  // Lighting and a width of 3 are set beforehand, so that finding lighting off and a width of 1
  // after the first pass shows that DrawEdgeCube changed them.
  states.Enable(stLighting);
  states.SetLineWidth(3);
  for (const bool stippled : {false, true}) {
    SCOPED_TRACE(stippled);
    gl.ClearLog();
    DrawEdgeCube(rci, stippled, TVector4f{{{0.5f, 0.25f, 1, 0.75f}}}, 3);
    EXPECT_EQ(ort::DrawnEdges(gl.Log()), ort::CubeEdges(1.5f));
    EXPECT_EQ(gl.CountOf("glBegin"), 2u) << "one strip and one batch of segments";
    EXPECT_TRUE(Logged("glColor4fv((0.5, 0.25, 1, 0.75))"));
    EXPECT_EQ(states.LineWidth(), 1.0f);
    EXPECT_FALSE(states.States().Contains(stLighting));
    EXPECT_TRUE(states.States().Contains(stLineSmooth));
    EXPECT_EQ(states.States().Contains(stLineStipple), stippled);
    if (stippled) {
      // The pattern 0xCCCC repeats the bits 1100, so the line alternates two units drawn and two
      // skipped.
      EXPECT_EQ(states.LineStipplePattern(), 0xCCCC);
      EXPECT_TRUE(states.States().Contains(stBlend));
    }
    // The state cache outlives the pass, so what a stippled draw switched on is switched off by
    // hand. Otherwise it would stay on for whatever uses the context next.
    states.Disable(stLineStipple);
    states.Disable(stBlend);
  }
}

TEST_F(ObjectsRender, ASingleQuadPlaneSendsItsNormalAndTwoTrianglesOverItsTextureRange) {
  // A plane is centred on its origin: width 2 and height 1 give x from -1 to 1 and y from -0.5 to
  // 0.5. No style is set, so this also fixes what a plane draws by default.
  TGLPlane plane(nullptr);
  plane.SetWidth(2);
  plane.SetHeight(1);
  Build(plane);
  EXPECT_EQ(ort::Only(gl.Log(), {"glNormal3fv", "glBegin"}),
            (std::vector<std::string>{"glNormal3fv((0, 0, 1))", "glBegin(" + RecordedEnumName(GL_TRIANGLES) + ")"}));
  // The triangles run top right, top left, bottom left and then bottom left, bottom right, top
  // right. Both turn counter-clockwise seen from +Z, which agrees with the normal (0, 0, 1).
  EXPECT_EQ(ort::PlaneCorners(gl.Log()), (std::vector<std::string>{"1 1 | 1 0.5", "0 1 | -1 0.5", "0 0 | -1 -0.5",
                                                                    "0 0 | -1 -0.5", "1 0 | 1 -0.5", "1 1 | 1 0.5"}));

  // One row sets the x axis alone; v stays at its default range from 0 to 1. The expected scope is
  // what the getter returns after the setter has limited the value, and the corners follow the
  // order in which the quad is drawn.
  struct Case {
    float scope, offset;
    uint32_t tiles;
    bool tileTexture;
    float expectedScope;
    std::vector<std::string> corners;
  };
  // In the second row u starts at the offset 0.25 and ends at 0.25 + 4 x 0.5 = 2.25. The third row
  // has the same numbers without psTileTexture, and there offset and tile count drop out: u runs
  // from 0 to 0.5.
  const std::vector<Case> cases = {
      // Scopes above 1 are cut to 1.
      {2, 0, 1, true, 1, {"1 1 | 1 0.5", "0 1 | -1 0.5", "0 0 | -1 -0.5", "0 0 | -1 -0.5", "1 0 | 1 -0.5", "1 1 | 1 0.5"}},
      // Tiled texture: u from the offset over tiles x scope.
      {0.5f, 0.25f, 4, true, 0.5f,
       {"2.25 1 | 1 0.5", "0.25 1 | -1 0.5", "0.25 0 | -1 -0.5", "0.25 0 | -1 -0.5", "2.25 0 | 1 -0.5",
        "2.25 1 | 1 0.5"}},
      // Without tiling the texture spans the scope alone.
      {0.5f, 0.25f, 4, false, 0.5f,
       {"0.5 1 | 1 0.5", "0 1 | -1 0.5", "0 0 | -1 -0.5", "0 0 | -1 -0.5", "0.5 0 | 1 -0.5", "0.5 1 | 1 0.5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.scope) + " tiles " + std::to_string(c.tiles));
    // Each row gets a new plane, so no setting of an earlier row can carry over into its corners.
    TGLPlane scoped(nullptr);
    scoped.SetWidth(2);
    scoped.SetHeight(1);
    scoped.SetXScope(c.scope);
    scoped.SetXOffset(c.offset);
    scoped.SetXTiles(c.tiles);
    // Both variants keep psSingleQuad. Without it the plane would draw its mesh, whose triangles
    // come in another order than the rows expect.
    scoped.SetStyle(c.tileTexture ? TGLPlaneStyles{psSingleQuad, psTileTexture} : TGLPlaneStyles{psSingleQuad});
    EXPECT_EQ(scoped.XScope(), c.expectedScope);
    Build(scoped);
    EXPECT_EQ(ort::PlaneCorners(gl.Log()), c.corners);
  }
}

TEST_F(ObjectsRender, ATiledPlaneOfOneTileCoversTheSameCornersAndMoreTilesSplitTheRectangle) {
  TGLPlane quad(nullptr), tiled(nullptr);
  // The two axes get different settings, so u runs from 0.5 to 1.5 and v from 0 to 0.5. Mixing up
  // the axes in either way of drawing would change the corners.
  for (TGLPlane* plane : {&quad, &tiled}) {
    plane->SetWidth(2);
    plane->SetHeight(1);
    plane->SetXOffset(0.5f);
    plane->SetYScope(0.5f);
  }
  // Leaving out psSingleQuad is what selects the mesh; the texture is still tiled, as the
  // comparison with the default quad needs.
  tiled.SetStyle(TGLPlaneStyles{psTileTexture});
  Build(quad);
  std::vector<std::string> quadCorners = ort::PlaneCorners(gl.Log());
  Build(tiled);
  std::vector<std::string> tiledCorners = ort::PlaneCorners(gl.Log());
  // One tile is two triangles of three vertices each.
  EXPECT_EQ(gl.CountOf("glVertex3fv"), 6u);
  // The same rectangle (split along the other diagonal), each corner with the
  // same texture coordinates.
  for (auto* corners : {&quadCorners, &tiledCorners}) {
    // Each list has six entries, because the two corners on the shared diagonal occur twice.
    // Sorting brings equal entries together, as std::unique drops only neighbours, and four
    // corners remain in an order that no longer depends on the diagonal.
    std::sort(corners->begin(), corners->end());
    corners->erase(std::unique(corners->begin(), corners->end()), corners->end());
  }
  EXPECT_EQ(quadCorners.size(), 4u);
  EXPECT_EQ(tiledCorners, quadCorners);

  // Two by three tiles: six quads of 1 x 1/3, the mesh kept until the
  // geometry changes (not when only the style does).
  tiled.SetXTiles(2);
  tiled.SetYTiles(3);
  Build(tiled);
  // Two by three tiles are six quads, with six vertices each: 36 in all.
  EXPECT_EQ(gl.CountOf("glVertex3fv"), 36u);
  // Every tile's two triangles turn counter-clockwise seen from +Z, like the
  // single quad's, and together they cover the rectangle once.
  const auto triangles = scene3d_test_support::RecordedTriangles(gl.Log());
  ASSERT_EQ(triangles.size(), 12u);
  // The sign is checked triangle by triangle, because one turned the wrong way could be hidden in
  // a sum.
  for (const auto& t : triangles) EXPECT_GT(scene3d_test_support::SignedArea2(t), 0);
  EXPECT_NEAR(scene3d_test_support::TotalArea(triangles), 2.0, 1e-6);
  // The mesh is indexed by row first, then by column: three tiles in y need 3 + 1 = 4 rows and two
  // tiles in x need 2 + 1 = 3 columns. The sizes are asserted before any element is read, since an
  // index out of range would be undefined.
  ASSERT_EQ(tiled.Mesh().size(), 4u);
  ASSERT_EQ(tiled.Mesh()[0].size(), 3u);
  // The last row and column are the top right corner. Its S is the offset plus tiles times scope,
  // 0.5 + 2 x 1 = 2.5, and its T is 0 + 3 x 0.5 = 1.5.
  const TVertexRec& far = tiled.Mesh()[3][2];
  EXPECT_FLOAT_EQ(far.Position.X, 1);
  EXPECT_FLOAT_EQ(far.Position.Y, 0.5f);
  EXPECT_FLOAT_EQ(far.TexCoord.S, 2.5f);
  EXPECT_FLOAT_EQ(far.TexCoord.T, 1.5f);
  // The second row lies one tile height, a third of the plane's height of 1, above the bottom edge
  // at -0.5.
  EXPECT_FLOAT_EQ(tiled.Mesh()[1][1].Position.Y, -0.5f + 1.0f / 3);
  tiled.SetStyle(TGLPlaneStyles{});
  EXPECT_FALSE(tiled.Mesh().empty()) << "a style change keeps the mesh";
  tiled.SetHeight(4);
  EXPECT_TRUE(tiled.Mesh().empty()) << "a geometry change drops it";
}

TEST_F(ObjectsRender, ATiledPlaneWithoutTilesDrawsNothing) {
  // Zero tiles on one axis are enough: the other axis keeps its default in each pass, and still
  // neither a vertex is sent nor a mesh stored.
  for (const bool noXTiles : {true, false}) {
    TGLPlane plane(nullptr);
    plane.SetStyle(TGLPlaneStyles{psTileTexture});
    if (noXTiles)
      plane.SetXTiles(0);
    else
      plane.SetYTiles(0);
    Build(plane);
    EXPECT_EQ(gl.CountOf("glBegin"), 0u);
    EXPECT_EQ(gl.CountOf("glVertex3fv"), 0u);
    EXPECT_TRUE(plane.Mesh().empty());
  }
}

TEST_F(ObjectsRender, APlaneGivesACurrentProgramItsTangentFrame) {
  TGLPlane plane(nullptr);
  // The recording table will answer 3 for this one name. Binormal is left unset on purpose, so the
  // second build meets one attribute the program has and one it lacks.
  gl.SetAttribLocation("Tangent", 3);
  Build(plane);
  EXPECT_EQ(gl.CountOf("glGetAttribLocation"), 0u) << "no program is current";

  context->GLStates().SetCurrentProgram(7);
  Build(plane);
  // The tangent follows the plane's x axis, (1, 0, 0). Binormal is asked for too, but no value is
  // sent for it, so the sequence ends with the lookup.
  EXPECT_EQ(ort::Only(gl.Log(), {"glGetAttribLocation", "glVertexAttrib3fv"}),
            (std::vector<std::string>{"glGetAttribLocation(7, Tangent)", "glVertexAttrib3fv(3, (1, 0, 0))",
                                      "glGetAttribLocation(7, Binormal)"}))
      << "the program has no Binormal attribute";
  context->GLStates().SetCurrentProgram(0);
}

TEST_F(ObjectsRender, AnAmalgamatedDummyCubeRecordsItsSubtreeOnceAndPlaysItEveryFrame) {
  auto* cube = Add<TGLDummyCube>();
  // The markers are constructed with the form as their owner and then placed under the cube. Their
  // shades differ, so the log shows the order in which the children were drawn.
  auto* first = new ort::TMarker(form.get());
  auto* second = new ort::TMarker(form.get());
  first->Shade = 0.25f;
  second->Shade = 0.75f;
  cube->AddChild(first);
  cube->AddChild(second);
  cube->SetAmalgamate(true);

  // RenderScene leaves only its own frame in the log: the exact comparison after the second frame
  // would fail if calls of the first were still there.
  RenderScene();
  const GLuint list = cube->GroupListName();
  ASSERT_NE(list, 0u);
  const std::vector<std::string> frame1 =
      ort::Only(gl.Log(), {"glNewList", "glEndList", "glCallList", "glColor3f"});
  // GL_COMPILE stores commands without running them, so the frame that records the group also has
  // to play it. Both colour calls stand between glNewList and glEndList, and the children open no
  // lists of their own inside the group.
  EXPECT_EQ(frame1, (std::vector<std::string>{"glNewList(" + std::to_string(list) + ", GL_COMPILE)",
                                              "glColor3f(0.25, 0.25, 0.25)", "glColor3f(0.75, 0.75, 0.75)",
                                              "glEndList()", "glCallList(" + std::to_string(list) + ")"}));
  // The flag tells the objects below that a group is being recorded. Left set, it would reach
  // whatever is drawn next with the same context info.
  EXPECT_FALSE(rci.amalgamating);

  RenderScene();
  EXPECT_EQ(ort::Only(gl.Log(), {"glNewList", "glEndList", "glCallList", "glColor3f"}),
            (std::vector<std::string>{"glCallList(" + std::to_string(list) + ")"}));

  // A structure change of the cube records the group again.
  cube->SetCubeSize(2);
  // The counts show a complete new recording: one list, both children drawn into it, and one call
  // to play it.
  RenderScene();
  EXPECT_EQ(gl.CountOf("glNewList"), 1u);
  EXPECT_EQ(gl.CountOf("glColor3f"), 2u);
  EXPECT_EQ(gl.CountOf("glCallList"), 1u);

  // Without amalgamation each child draws through its own list.
  cube->SetAmalgamate(false);
  // The group list is given up as soon as the setting changes, before the next frame is drawn.
  EXPECT_EQ(cube->GroupListName(), 0u);
  RenderScene();
  EXPECT_EQ(gl.CountOf("glNewList"), 2u);
  EXPECT_EQ(gl.CountOf("glCallList"), 2u);
  EXPECT_FALSE(Logged("glCallList(" + std::to_string(list) + ")"));
  EXPECT_EQ(gl.CountOf("glColor3f"), 2u);
}

TEST_F(ObjectsRender, AHiddenDummyCubeDrawsNeitherItselfNorItsChildren) {
  auto* cube = Add<TGLDummyCube>();
  auto* child = new ort::TMarker(form.get());
  cube->AddChild(child);
  // The cube would show its edges at run time, so their absence in the first frame comes from the
  // handler and not from this setting.
  cube->SetVisibleAtRunTime(true);
  int asked = 0;
  // The handler refuses the cube and would accept any other sender. It counts its calls, which
  // shows that it is asked once in the frame.
  cube->OnVisibilityDetermination = [&](TObject* sender, TRenderContextInfo&) {
    ++asked;
    return sender != cube;
  };
  RenderScene();
  EXPECT_EQ(asked, 1);
  // glBegin and glColor4fv would come from the cube's edges, glColor3f from the marker, so the
  // three counts cover both the object and its child.
  EXPECT_EQ(gl.CountOf("glBegin"), 0u);
  EXPECT_EQ(gl.CountOf("glColor3f"), 0u);
  EXPECT_EQ(gl.CountOf("glColor4fv"), 0u);

  cube->OnVisibilityDetermination = [](TObject*, TRenderContextInfo&) { return true; };
  RenderScene();
  // With the default size the edges lie 0.5 from the centre, and the child is drawn once along
  // with them.
  EXPECT_EQ(ort::DrawnEdges(gl.Log()), ort::CubeEdges(0.5f));
  EXPECT_EQ(gl.CountOf("glColor3f"), 1u);
}

TEST_F(ObjectsRender, AChildThatThrowsWhileTheGroupRecordsLeavesTheListClosedAndTheFlagCleared) {
  auto* cube = Add<TGLDummyCube>();
  auto* child = new ort::TMarker(form.get());
  cube->AddChild(child);
  cube->SetAmalgamate(true);
  child->Throw = true;
  // Render is called directly here, because the exception has to reach the test, so the log is
  // cleared by hand.
  gl.ClearLog();
  EXPECT_THROW(scene->Objects()->Render(rci), std::runtime_error);
  EXPECT_FALSE(rci.amalgamating);
  // Comparing the two counts checks that every list opened was closed, whether or not one was
  // opened before the throw. The matrix calls below are paired in the same way.
  EXPECT_EQ(gl.CountOf("glNewList"), gl.CountOf("glEndList"));
  EXPECT_FALSE(context->GLStates().InsideList());
  EXPECT_EQ(gl.CountOf("glPushMatrix"), gl.CountOf("glPopMatrix"));
  // The transformation keeps a stack of its own beside GL's, so it is checked separately. A level
  // left behind would shift the saved matrices of later frames.
  EXPECT_EQ(rci.PipelineTransformation->StackPos(), 0);

  child->Throw = false;
  // The same scene renders normally once the marker stops throwing: the group is recorded again
  // from the start, with the child in it.
  RenderScene();
  EXPECT_EQ(gl.CountOf("glNewList"), 1u) << "the broken recording is not played";
  EXPECT_EQ(gl.CountOf("glColor3f"), 1u);
}

TEST_F(ObjectsRender, AGroupListTheGLRefusesFailsWithTheClassName) {
  auto* cube = Add<TGLDummyCube>();
  cube->SetAmalgamate(true);
  gl.FailGenLists = true;
  // The exception is caught by hand instead of with EXPECT_THROW, because its message matters: it
  // has to name the class whose list could not be made.
  try {
    scene->Objects()->Render(rci);
    ADD_FAILURE() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(std::string(e.what()).find("Handle=0 for TGLDummyCube"), std::string::npos) << e.what();
  }
  // The flag has to be cleared on this way out as well, where the failure comes before any child
  // is drawn.
  EXPECT_FALSE(rci.amalgamating);
}

TEST_F(ObjectsRender, PointsSendArraysForTwoOrMoreColoursAndOneColourAlone) {
  TGLPoints points(nullptr);
  // A new cloud already holds one point, so it is emptied first to make the counts below exact.
  points.Positions()->Clear();
  points.Positions()->Add(0.0f, 0.0f, 0.0f);
  points.Positions()->Add(1.0f, 0.0f, 0.0f);
  points.Positions()->Add(2.0f, 0.0f, 0.0f);
  points.Colors()->Add(1, 0, 0, 1);
  points.Colors()->Add(0, 1, 0, 1);
  Build(points);
  // Three positions but two colours draw two points, as the arrays are read only as far as both
  // reach. The list also names calls that must not occur: a single colour, or locking for so small
  // a cloud.
  EXPECT_EQ(ort::Only(gl.Log(), {"glColorPointer", "glEnableClientState", "glDisableClientState", "glDrawArrays",
                                 "glColor4fv", "glColor4f", "glLockArraysEXT"}),
            (std::vector<std::string>{"glColorPointer(4, GL_FLOAT, 0, ptr)", "glEnableClientState(GL_COLOR_ARRAY)",
                                      "glEnableClientState(GL_VERTEX_ARRAY)",
                                      "glDrawArrays(" + RecordedEnumName(GL_POINTS) + ", 0, 2)",
                                      "glDisableClientState(GL_VERTEX_ARRAY)",
                                      "glDisableClientState(GL_COLOR_ARRAY)"}));

  points.Colors()->Clear();
  points.Colors()->Add(0.5f, 0.25f, 1, 1);
  Build(points);
  // A single colour is sent once as the current colour and holds for all three points, so no
  // colour array limits the count.
  EXPECT_EQ(ort::Only(gl.Log(), {"glColorPointer", "glColor4fv", "glColor4f", "glDrawArrays"}),
            (std::vector<std::string>{"glColor4fv((0.5, 0.25, 1, 1))",
                                      "glDrawArrays(" + RecordedEnumName(GL_POINTS) + ", 0, 3)"}));
  // The colour array is switched off explicitly. One left enabled would be read in place of the
  // single colour.
  EXPECT_TRUE(Logged("glDisableClientState(GL_COLOR_ARRAY)"));

  points.Colors()->Clear();
  Build(points);
  // Without colours the points are drawn in opaque white, not in whatever colour was current
  // before.
  EXPECT_TRUE(Logged("glColor4f(1, 1, 1, 1)"));

  points.Positions()->Clear();
  Build(points);
  EXPECT_TRUE(gl.Log().empty()) << "nothing without positions";
}

TEST_F(ObjectsRender, LargeCloudsAreLockedAndEnabledPointParametersAreRestored) {
  TGLPoints points(nullptr);
  points.Positions()->Clear();
  for (int i = 0; i < 100; ++i) points.Positions()->Add(float(i), 0.0f, 0.0f);
  // Locking needs this extension, so it is switched on here; from then on the number of points
  // decides.
  context->GL().EXT_compiled_vertex_array = true;
  points.PointParameters()->SetEnabled(true);
  points.PointParameters()->SetMinSize(2);
  points.PointParameters()->SetMaxSize(64);
  points.PointParameters()->SetFadeTresholdSize(3);
  points.PointParameters()->DistanceAttenuation()->SetVector(0.5f, 0.25f, 0);
  Build(points);
  // The order matters: the parameters are set before the draw, the lock covers exactly the 100
  // points and ends after it, and then the four parameters go back to 0, 128, 1 and (1, 0, 0), so
  // that other points are not drawn with this cloud's values.
  EXPECT_EQ(ort::Only(gl.Log(), {"glPointParameterf", "glPointParameterfv", "glLockArraysEXT", "glDrawArrays",
                                 "glUnlockArraysEXT"}),
            (std::vector<std::string>{"glPointParameterf(GL_POINT_SIZE_MIN, 2)",
                                      "glPointParameterf(GL_POINT_SIZE_MAX, 64)",
                                      "glPointParameterf(GL_POINT_FADE_THRESHOLD_SIZE, 3)",
                                      "glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, (0.5, 0.25, 0))",
                                      "glLockArraysEXT(0, 100)",
                                      "glDrawArrays(" + RecordedEnumName(GL_POINTS) + ", 0, 100)",
                                      "glUnlockArraysEXT()",
                                      "glPointParameterf(GL_POINT_SIZE_MIN, 0)",
                                      "glPointParameterf(GL_POINT_SIZE_MAX, 128)",
                                      "glPointParameterf(GL_POINT_FADE_THRESHOLD_SIZE, 1)",
                                      "glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, (1, 0, 0))"}));

  // 64 points are not worth locking; parameters that are off are not sent.
  points.Positions()->SetCount(64);
  // The extension stays on and the count is now exactly 64, so the missing lock comes from the
  // size of the cloud.
  points.PointParameters()->SetEnabled(false);
  Build(points);
  EXPECT_EQ(gl.CountOf("glLockArraysEXT"), 0u);
  EXPECT_EQ(gl.CountOf("glPointParameterf"), 0u);
}

TEST_F(ObjectsRender, EachPointStyleSetsItsSmoothingAlphaTestAndBlending) {
  struct Case {
    TGLPointStyle style;
    bool smooth, alphaTest, blend;
    TComparisonFunction alphaFunction;
    float alphaReference;
    TDstBlendFunction destination;
  };
  // Smoothing and the alpha test go together in every row. The two additive styles differ in
  // those, but both add to the destination with bfOne. For a row without blending the destination
  // is just a filler and is not compared.
  const std::vector<Case> cases = {
      {psSquare, false, false, false, cfAlways, 0, bfZero},
      {psRound, true, true, false, cfGreater, 0.5f, bfZero},
      {psSmooth, true, true, true, cfNotEqual, 0, bfOneMinusSrcAlpha},
      {psSmoothAdditive, true, true, true, cfNotEqual, 0, bfOne},
      {psSquareAdditive, false, false, true, cfAlways, 0, bfOne},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.style));
    TGLStateCache& states = context->GLStates();
    // The starting state is chosen against the expectations: smoothing and alpha test are off and
    // blending is on, so a style without blending must switch it off. The blend factors start as
    // one and zero, which no blending row expects.
    states.Disable(stPointSmooth);
    states.Disable(stAlphaTest);
    states.Enable(stBlend);
    states.SetGLAlphaFunction(cfAlways, 0);
    states.SetBlendFunc(bfOne, bfZero);
    TGLPoints points(nullptr);
    points.SetStyle(c.style);
    points.SetSize(4);
    points.SetNoZWrite(true);
    Build(points);
    EXPECT_EQ(states.States().Contains(stPointSmooth), c.smooth);
    EXPECT_EQ(states.States().Contains(stAlphaTest), c.alphaTest);
    EXPECT_EQ(states.States().Contains(stBlend), c.blend);
    EXPECT_EQ(states.AlphaFunc(), c.alphaFunction);
    EXPECT_EQ(states.AlphaRef(), c.alphaReference);
    if (c.blend) {
      EXPECT_EQ(states.BlendSrcRGB(), bfSrcAlpha);
      EXPECT_EQ(states.BlendDstRGB(), c.destination);
    }
    EXPECT_EQ(states.PointSize(), 4.0f);
    EXPECT_FALSE(states.DepthWriteMask());
    EXPECT_FALSE(states.States().Contains(stLighting));
    // SetNoZWrite leaves depth writing off after the draw, so it is switched on again for the next
    // row, which has to turn it off itself.
    states.SetDepthWriteMask(true);
  }
}

TEST_F(ObjectsRender, AStaticCloudIsCompiledIntoItsListAndADynamicOneDrawnEveryFrame) {
  auto* points = Add<TGLPoints>();
  RenderScene();
  // A new cloud is drawn directly, without a list, which is why its arrays are sent in the frame.
  EXPECT_EQ(gl.CountOf("glNewList"), 0u);
  EXPECT_EQ(gl.CountOf("glDrawArrays"), 1u);
  points->SetStatic(true);
  EXPECT_FALSE(points->ObjectStyle().Contains(osDirectDraw));
  // The first static frame compiles the list, and the arrays are sent once while it records. The
  // next frame sends neither.
  RenderScene();
  EXPECT_EQ(gl.CountOf("glNewList"), 1u);
  EXPECT_EQ(gl.CountOf("glDrawArrays"), 1u);
  RenderScene();
  EXPECT_EQ(gl.CountOf("glNewList"), 0u);
  EXPECT_EQ(gl.CountOf("glDrawArrays"), 0u) << "the list plays the cloud";
  points->SetStatic(false);
  EXPECT_TRUE(points->ObjectStyle().Contains(osDirectDraw));
}

// The rotation needs a matrix of its own, and each push must have its pop, or the objects drawn
// afterwards would turn with the sprite.
TEST_F(ObjectsRender, ARotatedSpritePopsWhatItPushesAndSetsItsAlpha) {
  TGLSprite sprite(nullptr);
  context->GLStates().Enable(stLighting);
  sprite.SetRotation(30);
  sprite.SetAlphaChannel(0.5f);
  Build(sprite);
  EXPECT_EQ(gl.CountOf("glPushMatrix"), 1u);
  EXPECT_EQ(gl.CountOf("glPopMatrix"), 1u);
  // The angle goes to GL in degrees, about the axis that points at the viewer.
  EXPECT_EQ(gl.CallsOf("glRotatef"), (std::vector<std::string>{"glRotatef(30, 0, 0, 1)"}));
  // The alpha channel reaches the material through the fourth component of the front diffuse
  // colour.
  EXPECT_EQ(context->GLStates().GetMaterialDiffuse(cmFront).W, 0.5f);
  EXPECT_EQ(gl.CountOf("glVertex3f"), 4u);
  // Without a rotation the matrix is left alone, so nothing is pushed.
  sprite.SetRotation(0);
  Build(sprite);
  EXPECT_EQ(gl.CountOf("glPushMatrix"), 0u);
}

TEST_F(ObjectsRender, ASpriteSpansItsSizeOnTheCameraAxesAndMirrorsItsTextureCoordinates) {
  // The recorded pass looks down -Z without turning: right is +X, up is +Y.
  TGLSprite sprite(nullptr);
  // Size 2 by 1 puts the corners at 1 to the left and right and 0.5 above and below the position.
  sprite.SetSize(2, 1);
  struct Case {
    bool mirrorU, mirrorV;
    std::vector<std::string> corners;
  };
  // Mirroring swaps the texture coordinate, u to 1 - u or v to 1 - v, and leaves the vertices and
  // their order as they are.
  const std::vector<Case> cases = {
      {false, false, {"1 1 | 1 0.5", "0 1 | -1 0.5", "0 0 | -1 -0.5", "1 0 | 1 -0.5"}},
      {true, false, {"0 1 | 1 0.5", "1 1 | -1 0.5", "1 0 | -1 -0.5", "0 0 | 1 -0.5"}},
      {false, true, {"1 0 | 1 0.5", "0 0 | -1 0.5", "0 1 | -1 -0.5", "1 1 | 1 -0.5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mirrorU) + std::to_string(c.mirrorV));
    // One sprite serves all rows, so both flags are set each time; otherwise the mirrored u of the
    // second row would remain in the third.
    sprite.SetMirrorU(c.mirrorU);
    sprite.SetMirrorV(c.mirrorV);
    Build(sprite);
    // PlaneCorners does not read glVertex3f, the call a sprite uses, so the pairs are collected
    // here in the same form.
    std::vector<std::string> corners;
    std::string texture;
    for (const std::string& call : gl.Log()) {
      float a = 0, b = 0, z = 0;
      if (std::sscanf(call.c_str(), "glTexCoord2f(%f, %f)", &a, &b) == 2)
        texture = RecordedFloat(a) + " " + RecordedFloat(b);
      else if (std::sscanf(call.c_str(), "glVertex3f(%f, %f, %f)", &a, &b, &z) == 3)
        corners.push_back(texture + " | " + RecordedFloat(a) + " " + RecordedFloat(b));
    }
    EXPECT_EQ(corners, c.corners);
    EXPECT_EQ(gl.CallsOf("glBegin"), (std::vector<std::string>{"glBegin(" + RecordedEnumName(GL_QUADS) + ")"}));
  }
}
