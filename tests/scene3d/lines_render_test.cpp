// Lines against the recording GL and GLU tables: the primitive of each
// spline mode, cubic-spline samples and their blended node colours, the
// Bezier evaluators, the GLU NURBS curve (its calls, its errors in the engine
// log, its renderer freed on every exit), the line style, the node colours
// that follow NodeColor, and the node markers.

#include "engine3d/base/multitexture_coordinator.h"
#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/state_cache.h"
#include "engine3d/transformation.h"
#include "engine3d/vector_geometry.h"
#include "scene3d/lines.h"
#include "scene3d/objects.h"
#include "tests/engine3d/recording_context.h"
#include "tests/engine3d/recording_render_fixture.h"
#include "tests/engine3d/working_engine_log.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lines_render_test {

using engine_test_support::TRecordingContext;

// Searching backwards from position 0 can match only at the very start, so the rest of the text is
// never scanned. An empty prefix matches every text.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Picks out the calls of the given functions in the order they were logged, whatever the order of
// `names`. The opening parenthesis is part of the match, so "glVertex3f" does not also bring in
// glVertex3fv. Listing a name twice would list its calls twice.
std::vector<std::string> Only(const std::vector<std::string>& log, std::initializer_list<const char*> names) {
  std::vector<std::string> out;
  for (const std::string& call : log)
    for (const char* name : names)
      if (StartsWith(call, std::string(name) + "(")) out.push_back(call);
  return out;
}

// Reads the numbers back out of a logged call. If the text does not fit, the test is marked as
// failed but runs on, and the components that were not read stay 0.
std::array<float, 3> Vertex(const std::string& call) {
  std::array<float, 3> p{};
  EXPECT_EQ(std::sscanf(call.c_str(), "glVertex3f(%f, %f, %f)", &p[0], &p[1], &p[2]), 3) << call;
  return p;
}

// The doubled parenthesis in the pattern belongs to the log's form for calls that take an array. A
// glColor3fv entry does not match and fails the check.
std::array<float, 4> Colour(const std::string& call) {
  std::array<float, 4> c{};
  EXPECT_EQ(std::sscanf(call.c_str(), "glColor4fv((%f, %f, %f, %f))", &c[0], &c[1], &c[2], &c[3]), 4) << call;
  return c;
}

// Gives each test an engine log in a folder of its own, a recording context and an empty set of
// lines without an owner. Tests change `lines`, call Build() and then read the recorded calls or
// the context's state cache.
class LinesRender : public engine_test_support::TRecordedRenderTest {
protected:
  // The folder is checked before the log is installed in it, and the recording context is started
  // before the lines are made. The log that was in use is kept so that TearDown() can put it back.
  void SetUp() override {
    EngineStartup();
    ASSERT_TRUE(folder.isValid());
    previousLog = engine_test_support::InstallWorkingEngineLog(folder.path());
    StartRecordingContext();
    lines = std::make_unique<TGLLines>(nullptr);
    // Markers send vertices of their own. With them off, the glVertex3f calls in the log belong to
    // the line alone.
    lines->SetNodesAspect(lnaInvisible);
  }
  // Undoes SetUp() in reverse: the lines go while the recording context is still there, and the
  // earlier engine log returns last, so that messages from the first two steps still go to the
  // test's log.
  void TearDown() override {
    lines.reset();
    StopRecordingContext();
    SetEngineLog(std::move(previousLog));
  }
  // Clearing the log first limits each check to the calls of a single build. State held in the
  // context's cache is not reset and carries over from one build to the next.
  void Build() {
    gl.ClearLog();
    lines->BuildList(rci);
  }
  // The whole text of a call has to match, arguments and number format included, as in
  // "glColor4fv((1, 0, 0, 0.5))".
  bool Logged(const std::string& call) const {
    return std::find(gl.Log().begin(), gl.Log().end(), call) != gl.Log().end();
  }
  std::vector<std::array<float, 3>> Vertices() const {
    std::vector<std::array<float, 3>> out;
    for (const std::string& call : gl.CallsOf("glVertex3f")) out.push_back(Vertex(call));
    return out;
  }
  // Reads the log from disk rather than from the session. A file that can't be opened gives an
  // empty text, so the caller's search fails without stopping the test.
  QString EngineLogText() const {
    QFile file(folder.path() + "/engine.log");
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
  }

  // Declared ahead of the other members and so destroyed after them. The directory is deleted by
  // this destructor, when nothing in the fixture needs it any more.
  QTemporaryDir folder;
  std::unique_ptr<TLogSession> previousLog;
  std::unique_ptr<TGLLines> lines;
};

}  // namespace lines_render_test

namespace lrt = lines_render_test;
using lrt::LinesRender;

TEST_F(LinesRender, EachPlainModeSendsTheNodesInOrderInItsPrimitive) {
  struct Case {
    TLineSplineMode mode;
    GLenum primitive;
  };
  const std::vector<Case> cases = {{lsmLines, GL_LINE_STRIP},
                                   {lsmSegments, GL_LINES},
                                   {lsmLoop, GL_LINE_LOOP},
                                   {lsmCubicSpline, GL_LINE_STRIP},
                                   {lsmBezierSpline, GL_LINE_STRIP}};
  lines->AddNode(0, 0, 0);
  lines->AddNode(1, 2, 3);
  // The same two nodes serve every mode, so only the primitive may differ between the cases. The
  // two spline modes fall back to a plain strip here.
  lines->SetDivision(1);  // no curve: every mode draws the nodes themselves
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    lines->SetSplineMode(c.mode);
    Build();
    EXPECT_EQ(lrt::Only(gl.Log(), {"glBegin", "glVertex3f", "glEnd"}),
              (std::vector<std::string>{"glBegin(" + RecordedEnumName(c.primitive) + ")", "glVertex3f(0, 0, 0)",
                                        "glVertex3f(1, 2, 3)", "glEnd()"}));
  }

  // One node is no line.
  TGLLines single(nullptr);
  single.AddNode(1, 1, 1);
  // `single` is not the fixture's object, so Build() can't be used and the log is cleared by hand.
  // It has to stay wholly empty, without even a state change for the line style.
  gl.ClearLog();
  single.BuildList(rci);
  EXPECT_TRUE(gl.Log().empty());
}

TEST_F(LinesRender, ACubicSplinePassesThroughTheNodesWithDivisionSamplesBetweenThem) {
  lines->AddNode(0, 0, 0);
  lines->AddNode(1, 1, 0);
  lines->AddNode(2, 0, 0);
  lines->SetSplineMode(lsmCubicSpline);
  lines->SetDivision(4);
  Build();
  const std::vector<std::array<float, 3>> samples = Vertices();
  // Three nodes make two spans of 4 steps each, and the end point adds one more: 2 * 4 + 1 = 9.
  // The nodes therefore sit at samples 0, 4 and 8. Sample 2 is halfway along the first span, where
  // a straight line from (0, 0) to (1, 1) would have y = 0.5.
  ASSERT_EQ(samples.size(), 9u);
  EXPECT_EQ(samples[0], (std::array<float, 3>{0, 0, 0}));
  // The later nodes are reached by computing the spline, so they are compared with a tolerance,
  // unlike the first one.
  EXPECT_NEAR(samples[4][0], 1, 1e-5);
  EXPECT_NEAR(samples[4][1], 1, 1e-5);
  EXPECT_NEAR(samples[8][0], 2, 1e-5);
  EXPECT_NEAR(samples[8][1], 0, 1e-5);
  // Between the nodes the curve bulges past the straight line.
  EXPECT_GT(samples[2][1], 0.5f);
  EXPECT_EQ(gl.CountOf("glColor4fv"), 0u) << "node colours only when asked for";

  // With node colours each sample blends its two nodes' colours.
  TGLColor red(nullptr), green(nullptr);
  red.SetColor(1, 0, 0, 1);
  green.SetColor(0, 1, 0, 1);
  // Only the first two nodes get a colour. The third keeps the default node colour, blue, which
  // the last samples check.
  lines->Nodes()->Items(0)->SetColor(&red);
  lines->Nodes()->Items(1)->SetColor(&green);
  lines->SetOptions(TLinesOptions{loUseNodeColorForLines});
  Build();
  const std::vector<std::string> colours = gl.CallsOf("glColor4fv");
  // One colour goes with each sample, in the same order. Sample 1 is a quarter of the way from red
  // to green, so it gets 0.75 of the one and 0.25 of the other. Sample 6 is halfway along the
  // second span and mixes green and blue evenly. Quarters are exact in binary, so the colours can
  // be compared without a tolerance.
  ASSERT_EQ(colours.size(), 9u);
  EXPECT_EQ(lrt::Colour(colours[0]), (std::array<float, 4>{1, 0, 0, 1}));
  EXPECT_EQ(lrt::Colour(colours[1]), (std::array<float, 4>{0.75f, 0.25f, 0, 1}));
  EXPECT_EQ(lrt::Colour(colours[2]), (std::array<float, 4>{0.5f, 0.5f, 0, 1}));
  EXPECT_EQ(lrt::Colour(colours[4]), (std::array<float, 4>{0, 1, 0, 1}));
  EXPECT_EQ(lrt::Colour(colours[6]), (std::array<float, 4>{0, 0.5f, 0.5f, 1})) << "towards the blue third node";
  EXPECT_EQ(lrt::Colour(colours[8]), (std::array<float, 4>{0, 0, 1, 1}));
}

TEST_F(LinesRender, ABezierCurveIsEvaluatedFromItsNodesInsideAPushedEvaluatorGroup) {
  TGLColor red(nullptr);
  red.SetColor(1, 0, 0, 1);
  lines->AddNode(0, 0, 0);
  lines->AddNode(1, 2, 0);
  lines->AddNode(2, 0, 1);
  // Only the middle node is red. The outer two keep the default blue, which gives the colour map
  // below its blue ends.
  lines->Nodes()->Items(1)->SetColor(&red);
  lines->SetSplineMode(lsmBezierSpline);
  lines->SetDivision(2);
  Build();
  // Each map covers the range 0 to 1 and takes all three nodes as control points, with 3 floats
  // from one to the next for positions and 4 for colours. Division 2 gives three evaluations, at
  // 0, 0.5 and 1. The push has to come before the two enables, as the pop at the end is what
  // switches the evaluators off again.
  EXPECT_EQ(lrt::Only(gl.Log(), {"glPushAttrib", "glPopAttrib", "glEnable", "glMap1f", "glEvalCoord1f", "glBegin",
                                 "glEnd"}),
            (std::vector<std::string>{
                "glPushAttrib(GL_EVAL_BIT)", "glEnable(GL_MAP1_VERTEX_3)", "glEnable(GL_MAP1_COLOR_4)",
                "glMap1f(GL_MAP1_VERTEX_3, 0, 1, 3, 3, ((0, 0, 0), (1, 2, 0), (2, 0, 1)))",
                "glMap1f(GL_MAP1_COLOR_4, 0, 1, 4, 3, ((0, 0, 1, 1), (1, 0, 0, 1), (0, 0, 1, 1)))",
                "glBegin(" + RecordedEnumName(GL_LINE_STRIP) + ")", "glEvalCoord1f(0)", "glEvalCoord1f(0.5)",
                "glEvalCoord1f(1)", "glEnd()", "glPopAttrib()"}));
}

TEST_F(LinesRender, ANURBSCurveGoesThroughGLUInOrderAndItsRendererIsFreed) {
  lines->AddNode(0, 0, 0);
  lines->AddNode(1, 1, 0);
  lines->SetSplineMode(lsmNURBSCurve);
  // A NURBS curve needs as many knots as control points plus its order, here 2 + 2 = 4. The first
  // build runs with none.
  lines->SetNURBSOrder(2);
  lines->SetNURBSTolerance(25);
  Build();
  EXPECT_EQ(gl.CountOf("gluNewNurbsRenderer"), 0u) << "no knots, no curve";
  EXPECT_EQ(gl.CountOf("glBegin"), 0u) << "a NURBS mode never draws the polyline";

  // These four knots complete the curve, and the doubled end values make it start and end on its
  // nodes.
  for (float knot : {0.0f, 0.0f, 1.0f, 1.0f}) lines->NURBSKnots()->Add(knot);
  Build();
  // The callback is registered before the curve begins, so errors raised while it is drawn can be
  // reported. The renderer is deleted last. In gluNurbsCurve, 4 is the number of knots, 3 the
  // floats from one point to the next and 2 the order. The tolerance of 25 set above goes through
  // unchanged.
  EXPECT_EQ(lrt::Only(gl.Log(), {"gluNewNurbsRenderer", "gluNurbsCallback", "gluNurbsProperty", "gluBeginCurve",
                                 "gluNurbsCurve", "gluEndCurve", "gluDeleteNurbsRenderer"}),
            (std::vector<std::string>{
                "gluNewNurbsRenderer()", "gluNurbsCallback(nurbs1, GLU_NURBS_ERROR, ptr)",
                "gluNurbsProperty(nurbs1, GLU_SAMPLING_TOLERANCE, 25)",
                "gluNurbsProperty(nurbs1, GLU_DISPLAY_MODE, GLU_FILL)", "gluBeginCurve(nurbs1)",
                "gluNurbsCurve(nurbs1, 4, (0, 0, 1, 1), 3, ((0, 0, 0), (1, 1, 0)), 2, GL_MAP1_VERTEX_3)",
                "gluEndCurve(nurbs1)", "gluDeleteNurbsRenderer(nurbs1)"}));

  // With a division below 2 the nodes are drawn as a polyline instead.
  lines->SetDivision(1);
  Build();
  EXPECT_EQ(gl.CountOf("gluNewNurbsRenderer"), 0u);
  EXPECT_EQ(gl.CountOf("glVertex3f"), 2u);
}

TEST_F(LinesRender, NURBSErrorsReachTheEngineLogAndAFailedCallStillFreesTheRenderer) {
  lines->AddNode(0, 0, 0);
  lines->AddNode(1, 1, 0);
  lines->SetSplineMode(lsmNURBSCurve);
  lines->SetNURBSOrder(2);
  for (float knot : {0.0f, 0.0f, 1.0f, 1.0f}) lines->NURBSKnots()->Add(knot);
  // Makes the recording GLU report an error when the curve ends, so the callback is exercised
  // without a curve that is really wrong.
  gl.NurbsErrorAtEndCurve = GLU_NURBS_ERROR2;
  // The log may already hold errors, so the test compares the count before and after. The
  // difference of exactly one also rules out the same error being logged twice.
  const int32_t errorsBefore = GetEngineLog()->LogKindCount(lkError);
  EXPECT_NO_THROW(Build());
  EXPECT_EQ(GetEngineLog()->LogKindCount(lkError), errorsBefore + 1);
  EXPECT_TRUE(EngineLogText().contains(QStringLiteral("GLU NURBS error %1").arg(GLU_NURBS_ERROR2)))
      << EngineLogText().toStdString();
  EXPECT_TRUE(Logged("gluDeleteNurbsRenderer(nurbs1)"));

  // With the simulated error off, the missing entry point set next is the only thing left that can
  // fail.
  gl.NurbsErrorAtEndCurve = 0;
  // gluNurbsCurve is called after the renderer has been made, so its absence breaks the drawing
  // off halfway. Unlike an error reported by GLU, this one is thrown to the caller, and the
  // renderer has to be freed on the way out.
  gl.GLU.NurbsCurve.SetProc(nullptr);
  gl.ClearLog();
  EXPECT_THROW(lines->BuildList(rci), EOpenGLError);
  // Renderer numbers run on when the log is cleared, so the second renderer of this test is
  // nurbs2.
  EXPECT_TRUE(Logged("gluDeleteNurbsRenderer(nurbs2)"));
}

TEST_F(LinesRender, KnotsThatAskForMoreControlPointsThanNodesDrawNoCurve) {
  lines->AddNode(0, 0, 0);
  lines->AddNode(1, 1, 0);
  lines->SetSplineMode(lsmNURBSCurve);
  lines->SetNURBSOrder(2);
  // Six knots of order 2 read four control points: two past the nodes.
  for (float knot : {0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f}) lines->NURBSKnots()->Add(knot);
  Build();
  // 6 knots less order 2 make 4 control points, and only 2 nodes exist. GLU is given no count of
  // points, so it would read past the end of the array. The build gives up before a renderer is
  // made.
  EXPECT_EQ(gl.CountOf("gluNurbsCurve"), 0u);
  EXPECT_EQ(gl.CountOf("gluNewNurbsRenderer"), 0u);
}

TEST_F(LinesRender, TheLineStyleSetsStippleSmoothingWidthAndColour) {
  lines->AddNode(0, 0, 0);
  lines->AddNode(1, 0, 0);
  // The checks read the state as the build leaves it in the context's cache, so whatever one build
  // switches on is still on when the next begins.
  TGLStateCache& states = context->GLStates();

  Build();
  // An opaque colour is sent with three components. Once alpha drops below 1, as further down, the
  // same line uses glColor4fv and blending.
  EXPECT_TRUE(Logged("glColor3fv((1, 1, 1))"));
  EXPECT_FALSE(states.States().Contains(stBlend)) << "an opaque solid line needs no blending";
  EXPECT_FALSE(states.States().Contains(stLineStipple));

  TGLColor halfRed(nullptr);
  halfRed.SetColor(1, 0, 0, 0.5f);
  lines->SetLineColor(&halfRed);
  lines->SetLineWidth(3);
  Build();
  EXPECT_TRUE(Logged("glColor4fv((1, 0, 0, 0.5))"));
  EXPECT_EQ(gl.CountOf("glColor3fv"), 0u);
  EXPECT_TRUE(states.States().Contains(stBlend));
  EXPECT_EQ(states.BlendSrcRGB(), bfSrcAlpha);
  EXPECT_EQ(states.BlendDstRGB(), bfOneMinusSrcAlpha);
  EXPECT_EQ(states.LineWidth(), 3.0f);

  // Blending is still on from the translucent line. It is switched off by hand, and the colour
  // made opaque, so that finding it on again below can't be put down to either.
  states.Disable(stBlend);
  halfRed.SetColor(1, 0, 0, 1);
  lines->SetLineColor(&halfRed);
  lines->SetLinePattern(0x00FF);
  lines->SetAntiAliased(true);
  Build();
  EXPECT_TRUE(states.States().Contains(stLineStipple));
  EXPECT_EQ(states.LineStipplePattern(), 0x00FF);
  EXPECT_TRUE(states.States().Contains(stLineSmooth));
  EXPECT_TRUE(states.States().Contains(stBlend));
  EXPECT_FALSE(states.States().Contains(stLighting));
}

TEST_F(LinesRender, XorColoursSwitchTheLogicOperationAroundTheLine) {
  lines->AddNode(0, 0, 0);
  lines->AddNode(1, 0, 0);
  lines->SetOptions(TLinesOptions{loColorLogicXor});
  Build();
  // Five calls leave room for just one of each name, so the line switches on nothing besides the
  // logic operation.
  EXPECT_EQ(lrt::Only(gl.Log(), {"glEnable", "glLogicOp", "glBegin", "glEnd", "glDisable"}).size(), 5u);
  const std::vector<std::string> around = lrt::Only(gl.Log(), {"glLogicOp", "glBegin", "glEnd"});
  // The operation is chosen before glBegin, as GL does not accept such a change between glBegin
  // and glEnd.
  EXPECT_EQ(around.front(), "glLogicOp(GL_XOR)");
  EXPECT_TRUE(Logged("glEnable(GL_COLOR_LOGIC_OP)"));
  // The disable is the very last call of the build, so the XOR does not carry over into whatever
  // is drawn next.
  EXPECT_EQ(gl.Log().back(), "glDisable(GL_COLOR_LOGIC_OP)");
  EXPECT_FALSE(context->GLStates().States().Contains(stColorLogicOp));
}

TEST_F(LinesRender, NodesFollowTheNodeColourUntilTheyHaveTheirOwn) {
  lines->AddNode(0, 0, 0);
  lines->AddNode(1, 0, 0);
  lines->AddNode(2, 0, 0);
  TGLColor green(nullptr);
  green.SetColor(0, 1, 0, 1);
  // Node 1 alone gets a colour of its own, and StoredColor() then tells it apart from the nodes
  // that merely follow the shared one.
  lines->Nodes()->Items(1)->SetColor(&green);
  EXPECT_TRUE(lines->Nodes()->Items(1)->StoredColor());
  EXPECT_FALSE(lines->Nodes()->Items(0)->StoredColor());

  TGLColor red(nullptr);
  red.SetColor(1, 0, 0, 1);
  lines->SetNodeColor(&red);
  const TVector4f first = lines->Nodes()->Items(0)->Color()->Color();
  const TVector4f own = lines->Nodes()->Items(1)->Color()->Color();
  const TVector4f last = lines->Nodes()->Items(2)->Color()->Color();
  EXPECT_EQ((std::array<float, 4>{first.X, first.Y, first.Z, first.W}), (std::array<float, 4>{1, 0, 0, 1}));
  EXPECT_EQ((std::array<float, 4>{own.X, own.Y, own.Z, own.W}), (std::array<float, 4>{0, 1, 0, 1}));
  EXPECT_EQ((std::array<float, 4>{last.X, last.Y, last.Z, last.W}), (std::array<float, 4>{1, 0, 0, 1}));

  // A second change follows from the colour the first one set.
  lines->NodeColor()->SetColor(0.5f, 0.5f, 0.5f, 1);
  EXPECT_EQ(lines->Nodes()->Items(0)->Color()->Color().X, 0.5f);
  EXPECT_EQ(lines->Nodes()->Items(1)->Color()->Color().X, 0.0f);
  // New nodes take the node colour.
  lines->AddNode(3, 0, 0);
  EXPECT_EQ(lines->Nodes()->Items(3)->Color()->Color().Y, 0.5f);
}

TEST_F(LinesRender, InvalidSizesAndDivisionsBecomeOne) {
  struct Case {
    float value;
    float size;
    int32_t division;
  };
  // The values -2 and 0 both become 1 in either setter. 2.5 is kept as a size, but the cast cuts
  // it to 2 for the division.
  for (const Case& c : std::vector<Case>{{-2, 1, 1}, {0, 1, 1}, {2.5f, 2.5f, 2}}) {
    lines->SetNodeSize(c.value);
    lines->SetDivision(static_cast<int32_t>(c.value));
    EXPECT_EQ(lines->NodeSize(), c.size) << c.value;
    EXPECT_EQ(lines->Division(), c.division) << c.value;
  }
}

TEST_F(LinesRender, NodeMarkersAreDrawnAtEveryNodeInTheirAspect) {
  lines->AddNode(1, 2, 3);
  lines->AddNode(-1, 0, 0);
  TGLColor green(nullptr);
  green.SetColor(0, 1, 0, 1);
  lines->Nodes()->Items(1)->SetColor(&green);
  struct Case {
    TLineNodesAspect aspect;
    float size;
    size_t vertices3f, vertices3fv, scales;
  };
  // Each count starts with the 2 vertices of the line itself, then adds one marker for each of the
  // 2 nodes. The dodecahedron goes through glVertex3fv with 108 vertices, as twelve pentagons cut
  // into three triangles need. Its size is applied with glScalef, which is left out at size 1. The
  // cube of size 2 needs no scaling call.
  const std::vector<Case> cases = {
      {lnaAxes, 1, 2 + 2 * 12, 0, 0},
      {lnaCube, 2, 2 + 2 * 16, 0, 0},
      {lnaDodecahedron, 1, 2, 2 * 108, 0},
      {lnaDodecahedron, 0.5f, 2, 2 * 108, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.aspect));
    lines->SetNodesAspect(c.aspect);
    lines->SetNodeSize(c.size);
    Build();
    EXPECT_EQ(gl.CallsOf("glTranslatef"),
              (std::vector<std::string>{"glTranslatef(1, 2, 3)", "glTranslatef(-1, 0, 0)"}));
    // Every marker's move has to be undone before the next, as each translation is the node's full
    // position and not the step from the one before.
    EXPECT_EQ(gl.CountOf("glPushMatrix"), gl.CountOf("glPopMatrix"));
    EXPECT_EQ(gl.CountOf("glVertex3f"), c.vertices3f);
    EXPECT_EQ(gl.CountOf("glVertex3fv"), c.vertices3fv);
    EXPECT_EQ(gl.CountOf("glScalef"), c.scales);
  }
  // The cube marker is drawn in the node's colour, the dodecahedron lit in it.
  lines->SetNodesAspect(lnaCube);
  Build();
  // Both colours have to turn up: green is node 1's own, blue the default that node 0 kept.
  EXPECT_TRUE(Logged("glColor4fv((0, 1, 0, 1))"));
  EXPECT_TRUE(Logged("glColor4fv((0, 0, 1, 1))"));
  lines->SetNodesAspect(lnaDodecahedron);
  // With lighting on, the marker's colour is looked for in the material. The cache holds the value
  // set last, which is the green of node 1. Blue from node 0 would give Y = 0.
  context->GLStates().Enable(stLighting);
  Build();
  EXPECT_EQ(context->GLStates().GetMaterialDiffuse(cmFront).Y, 1.0f) << "the last node's colour";
}

TEST_F(LinesRender, EveryAddNodeFormAppendsANodeAndTheDimensionsReachTheFarthestNode) {
  EXPECT_EQ(lines->AxisAlignedDimensionsUnscaled().X, 0.0f) << "no nodes, no extent";
  TGLCoordinates3 coords(nullptr, TVector4f{{{-4, 0.5f, 1, 1}}}, CsPoint);
  // Each entry calls a different overload of AddNode and names the position it should store. A
  // null coordinates pointer is accepted and puts the node at the origin.
  const struct {
    const char* name;
    std::function<void()> add;
    std::array<float, 3> node;
  } cases[] = {
      {"coordinates", [&] { lines->AddNode(&coords); }, {-4, 0.5f, 1}},
      {"no coordinates", [&] { lines->AddNode(static_cast<const TGLCustomCoordinates*>(nullptr)); }, {0, 0, 0}},
      {"x, y, z", [&] { lines->AddNode(1, -3, 2); }, {1, -3, 2}},
      {"four components", [&] { lines->AddNode(TVector4f{{{0.5f, 2, -6, 1}}}); }, {0.5f, 2, -6}},
      {"three components", [&] { lines->AddNode(TVector3f{{{2, 1, 0}}}); }, {2, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The flag is cleared before every call, so finding it set afterwards shows that this form of
    // AddNode announced the change itself.
    lines->ClearStructureChanged();
    const int before = lines->Nodes()->Count();
    c.add();
    ASSERT_EQ(lines->Nodes()->Count(), before + 1);
    const TGLLinesNode* node = lines->Nodes()->Items(before);
    EXPECT_EQ((std::array<float, 3>{node->X(), node->Y(), node->Z()}), c.node);
    EXPECT_TRUE(lines->Changes().Contains(ocStructure));
  }
  // Each axis holds the greatest distance from the origin, not the span between the outermost
  // nodes. In x the nodes reach from -4 to 2, which gives 4 and not 6. In y the -3 decides, in z
  // the -6. The w component stays 0.
  const TVector4f extent = lines->AxisAlignedDimensionsUnscaled();
  EXPECT_EQ((std::array<float, 4>{extent.X, extent.Y, extent.Z, extent.W}), (std::array<float, 4>{4, 3, 6, 0}));
}
