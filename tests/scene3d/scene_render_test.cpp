// Drawing scene objects against the recording GL table: display lists and
// their replay, direct drawing, the local axes, material passes, the order of
// the children, culling, hidden and unpickable objects, the depth test of
// objects that ignore it, camera-invariant placement, and what a failing
// object leaves behind.

#include "engine3d/engine_units.h"
#include "engine3d/gl_context_handle.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/material_library.h"
#include "engine3d/state_cache.h"
#include "engine3d/transformation.h"
#include "engine3d/vector_geometry.h"
#include "scene3d/behaviours.h"
#include "scene3d/custom_scene_object.h"
#include "scene3d/stage.h"
#include "scene3d/stage_buffer.h"
#include "tests/engine3d/recording_context.h"
#include "tests/engine3d/recording_render_fixture.h"
#include "tests/scene3d/scene_test_support.h"
#include "tests/support/expect_assertion.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace scene_render_test {

using Calls = std::vector<std::string>;
using engine_test_support::TRecordingContext;

// What a probe saw while its geometry was emitted.
struct TSeen {
  std::string label;
  // Held by value: the pass pops its matrices before a test looks at them, so references into the
  // pipeline would show the state after drawing.
  TMatrix4f model, view;
  // Compared with the depth outside the pass, this tells how many pushes surrounded the geometry.
  int32_t stackPos;
  TGLObjectsSorting sorting;
  TGLVisibilityCulling culling;
  bool depthTest;
};

// Writes "build <label>" into the GL log when its geometry is emitted, so the
// drawing order shows among the GL calls, and keeps what the pass looked like.
void Emit(TRenderContextInfo& rci, const std::string& label, std::vector<TSeen>* seen, bool fail) {
  // The line goes into the same log as the GL calls, so a test can check that it falls between
  // glNewList and glEndList, or after a state change.
  TRecordingGL::Current()->Append("build " + label);
  if (seen != nullptr)
    seen->push_back({label, rci.PipelineTransformation->ModelMatrix(), rci.PipelineTransformation->ViewMatrix(),
                     rci.PipelineTransformation->StackPos(), rci.objectsSorting, rci.visibilityCulling,
                     rci.GLStates->EnableDepthTest()});
  // Throws last, so a failing probe still leaves its log line and its TSeen entry. The test of a
  // failed list looks for that "build a" line.
  if (fail) throw std::runtime_error("geometry failed");
}

// A stage object whose geometry is just a log line and a snapshot. Tests set its public fields
// directly, which tells the scene nothing: switching `fail` on does not by itself make a compiled
// list stale.
class TProbe : public TGLStageObject {
public:
  using TGLStageObject::TGLStageObject;
  static const TGLSceneObjectClass& StaticClass() {
    static const TGLSceneObjectClass info("TRenderTestProbe", &TGLStageObject::StaticClass(),
                                          &TGLSceneObjectClass::Construct<TProbe>);
    return info;
  }
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }
  void BuildList(TRenderContextInfo& rci) override { Emit(rci, label, seen, fail); }
  // Lets a test put the geometry somewhere other than the node. Without a value the position is
  // the one the base class computes, so probes that leave it unset are culled by the ordinary
  // rule.
  TVector4f BarycenterAbsolutePosition() override {
    return barycenter ? *barycenter : TGLStageObject::BarycenterAbsolutePosition();
  }

  std::string label;
  std::vector<TSeen>* seen = nullptr;
  bool fail = false;
  std::optional<TVector4f> barycenter;
};

// Counterpart of TProbe on the camera-invariant base class. It has a fixed label and cannot fail.
class TInvariantProbe : public TGLCameraInvariantObject {
public:
  using TGLCameraInvariantObject::TGLCameraInvariantObject;
  static const TGLSceneObjectClass& StaticClass() {
    static const TGLSceneObjectClass info("TRenderTestInvariantProbe", &TGLCameraInvariantObject::StaticClass(),
                                          &TGLSceneObjectClass::Construct<TInvariantProbe>);
    return info;
  }
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }
  void BuildList(TRenderContextInfo& rci) override { Emit(rci, "invariant", seen, false); }
  // Writes the inherited field directly, so a value outside the enumeration reaches the drawing
  // code too, which the last part of the camera test needs.
  void SetMode(TGLCameraInvarianceMode mode) { FCamInvarianceMode = mode; }

  std::vector<TSeen>* seen = nullptr;
};

// Asks for `passes` passes in all.
class TPassesShader : public TGLShader {
public:
  using TGLShader::TGLShader;
  static const TGLShaderClass& StaticClass() {
    static const TGLShaderClass info("TRenderTestPassesShader", &TGLShader::StaticClass(),
                                     &TGLShaderClass::Construct<TPassesShader>);
    return info;
  }
  const TGLShaderClass& ClassType() const override { return StaticClass(); }
  int passes = 1;

protected:
  void DoApply(TRenderContextInfo&, TObject*) override {
    // Restarts the count at each application; without it a second render of the same material
    // would stop after one pass.
    done = 0;
    TRecordingGL::Current()->Append("shader apply");
  }
  // True asks for another pass. With passes = 3 the counter gives 1 < 3 and 2 < 3, both true, then
  // 3 < 3, false, so the geometry is drawn three times. With the default of 1 the first call
  // already ends it.
  bool DoUnApply(TRenderContextInfo&) override { return ++done < passes; }

private:
  int done = 0;
};

// W is 1, which makes this a point and lets the plane offsets of a frustum count when it is
// tested.
TVector4f Point(float x, float y, float z) { return TVector4f{{{x, y, z, 1}}}; }

// The frustum of the cube |x|, |y|, |z| <= 1: each plane's inside is positive.
TFrustum UnitCubeFrustum() {
  // A plane (a, b, c, d) gives a*x + b*y + c*z + d for a point. For x = 10 the right plane gives
  // -10 + 1 = -9, outside; the origin gives 1 on all six planes, inside.
  TFrustum f;
  f.pLeft = TVector4f{{{1, 0, 0, 1}}};
  f.pRight = TVector4f{{{-1, 0, 0, 1}}};
  f.pBottom = TVector4f{{{0, 1, 0, 1}}};
  f.pTop = TVector4f{{{0, -1, 0, 1}}};
  f.pNear = TVector4f{{{0, 0, 1, 1}}};
  f.pFar = TVector4f{{{0, 0, -1, 1}}};
  return f;
}

// Walks the matrix as 16 consecutive floats from X.X, so it depends on TMatrix4f being four rows
// of four floats without padding. The tolerance is absolute, which suits the small translations
// used here.
void ExpectMatrixNear(const TMatrix4f& actual, const TMatrix4f& expected, const char* what) {
  const float* a = &actual.X.X;
  const float* e = &expected.X.X;
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], e[i], 1e-5f) << what << " element " << i;
}

// A recording context made current, a scene in a form, and a pass record as
// the scene hands it: no sorting, no culling.
class SceneRender : public scene3d_test_support::TRecordedStageTest {
protected:
  void SetUp() override {
    EngineStartup();
    StartRecordingContext();
    MakeRecordedStage();
  }

  // The form owns the probe, so tests never delete one. The object style stays at its default,
  // which draws through a display list, and all probes write into the one `seen` vector of the
  // fixture.
  TProbe* AddProbe(TGLBaseSceneObject* parent, const std::string& label, float x = 0, float y = 0, float z = 0) {
    auto* probe = new TProbe(form.get());
    probe->label = label;
    probe->seen = &seen;
    probe->Position()->SetPoint(x, y, z);
    parent->AddChild(probe);
    return probe;
  }
  // Sets the whole style set, not just one flag, so a later SetObjectStyle in a test has to name
  // osDirectDraw again to keep direct drawing.
  TProbe* AddDirectProbe(TGLBaseSceneObject* parent, const std::string& label, float x = 0, float y = 0,
                         float z = 0) {
    TProbe* probe = AddProbe(parent, label, x, y, z);
    probe->SetObjectStyle(TGLObjectStyles{osDirectDraw});
    return probe;
  }
  TGLBaseSceneObject* Root() const { return scene->Objects(); }
  // Clears the log first, so calls made while the test was setting up do not count, and returns a
  // copy that later runs leave alone.
  Calls Run(const std::function<void()>& call) {
    gl.ClearLog();
    call();
    return gl.Log();
  }
  // The probes in the order their geometry was emitted.
  Calls Built(const Calls& log) const {
    Calls labels;
    for (const std::string& call : log)
      if (call.rfind("build ", 0) == 0) labels.push_back(call.substr(6));
    return labels;
  }
  // Matches by prefix: "glNewList" counts the call with whatever arguments, while "glCallList(1)"
  // counts replays of list 1 and not those of list 10.
  static size_t Count(const Calls& log, const std::string& prefix) {
    return static_cast<size_t>(
        std::count_if(log.begin(), log.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
  }

  // Grows with every pass, in the order of emission. A test that renders more than once clears it
  // before indexing into it again.
  std::vector<TSeen> seen;
};


// Follows one list through its life: compiled and replayed in the first pass, just replayed in the
// second, and compiled under the same name after a structure change.
TEST_F(SceneRender, AListIsCompiledOnceReplayedAfterwardsAndCompiledAgainAfterAStructureChange) {
  TProbe* probe = AddProbe(Root(), "a");
  EXPECT_FALSE(probe->ListHandleAllocated());

  const Calls first = Run([&] { probe->Render(rci); });
  EXPECT_EQ(Built(first), Calls{"a"});
  // GL_COMPILE records without drawing, so the glCallList after glEndList is what puts the object
  // on screen even in the pass that compiles. The three entries after glNewList are checked by
  // position, so nothing else may slip into the list.
  const auto newList = std::find(first.begin(), first.end(), "glNewList(1, GL_COMPILE)");
  ASSERT_NE(newList, first.end());
  EXPECT_EQ(*(newList + 1), "build a");
  EXPECT_EQ(*(newList + 2), "glEndList()");
  EXPECT_EQ(*(newList + 3), "glCallList(1)");
  EXPECT_TRUE(probe->ListHandleAllocated());

  const Calls second = Run([&] { probe->Render(rci); });
  EXPECT_EQ(Count(second, "glNewList"), 0u);
  EXPECT_EQ(Count(second, "glCallList(1)"), 1u);
  EXPECT_TRUE(Built(second).empty());

  probe->StructureChanged();
  // ListHandleAllocated answers whether an up-to-date list exists, not whether a name is held: it
  // is false here although the next pass calls no glGenLists.
  EXPECT_FALSE(probe->ListHandleAllocated()) << "a structure change waits";
  // Two passes in one run show that the recompilation settles the change: one glNewList, but two
  // replays.
  const Calls both = Run([&] {
    probe->Render(rci);
    probe->Render(rci);
  });
  EXPECT_EQ(Count(both, "glNewList(1, GL_COMPILE)"), 1u);
  EXPECT_EQ(Count(both, "glCallList(1)"), 2u);
  EXPECT_EQ(Count(both, "glGenLists"), 0u) << "the list name is kept";
  EXPECT_EQ(Built(both), Calls{"a"});
}

TEST_F(SceneRender, DirectDrawingAndAmalgamatingEmitTheGeometryInEveryPassWithoutAList) {
  TProbe* direct = AddDirectProbe(Root(), "direct");
  const Calls direct2 = Run([&] {
    direct->Render(rci);
    direct->Render(rci);
  });
  EXPECT_EQ(Built(direct2), (Calls{"direct", "direct"}));
  // The counts are unsigned, so a sum of zero means that each of the three is zero.
  EXPECT_EQ(Count(direct2, "glNewList") + Count(direct2, "glCallList") + Count(direct2, "glGenLists"), 0u);

  TProbe* listed = AddProbe(Root(), "listed");
  // The flag belongs to the pass, not to the object: this probe has the default style and would
  // otherwise compile a list.
  rci.amalgamating = true;
  const Calls amalgamated = Run([&] { listed->Render(rci); });
  EXPECT_EQ(Built(amalgamated), Calls{"listed"});
  EXPECT_EQ(Count(amalgamated, "glNewList") + Count(amalgamated, "glCallList"), 0u);
}

TEST_F(SceneRender, TheRootDrawsItsChildrenAndNeverCompilesAListOfItsOwn) {
  AddProbe(Root(), "a");
  AddProbe(Root(), "b");
  // Even without direct drawing the root has nothing to compile.
  Root()->SetObjectStyle(TGLObjectStyles{});
  // The two lists counted below are those of the children. A third glNewList would mean that the
  // root had compiled an empty list for itself.
  const Calls log = Run([&] { Root()->Render(rci); });
  EXPECT_EQ(Built(log), (Calls{"a", "b"}));
  EXPECT_EQ(Count(log, "glNewList"), 2u);
  EXPECT_EQ(Count(log, "glCallList"), 2u);
  EXPECT_FALSE(Root()->ListHandleAllocated());
}

// Compares the complete call sequence, so an extra call fails the test as surely as a missing one.
TEST_F(SceneRender, TheAxesSendTheirStatesAndSixSegmentsFromTheOrigin) {
  struct TCase {
    // The two flags work on separate calls. Ignoring blending drops the glEnable and glBlendFunc
    // of blending; a buffer without depth test drops glEnable(GL_DEPTH_TEST), while glDepthFunc is
    // still sent.
    bool ignoreBlending, depthTest;
    Calls states;
  } cases[] = {
      {false, true,
       {"glEnable(GL_BLEND)", "glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)", "glEnable(GL_LINE_STIPPLE)",
        "glLineStipple(1, 52428)", "glDepthFunc(GL_LEQUAL)", "glEnable(GL_DEPTH_TEST)"}},
      {true, false, {"glEnable(GL_LINE_STIPPLE)", "glLineStipple(1, 52428)", "glDepthFunc(GL_LEQUAL)"}},
  };
  // The log writes GL_LINES (1) by its first name, GL_ONE.
  const Calls segments = {
      "glBegin(GL_ONE)",
      "glColor3f(0.5, 0, 0)", "glVertex3f(0, 0, 0)", "glVertex3f(-7.5, 0, 0)",
      "glColor3f(1, 0, 0)", "glVertex3f(0, 0, 0)", "glVertex3f(7.5, 0, 0)",
      "glColor3f(0, 0.5, 0)", "glVertex3f(0, 0, 0)", "glVertex3f(0, -7.5, 0)",
      "glColor3f(0, 1, 0)", "glVertex3f(0, 0, 0)", "glVertex3f(0, 7.5, 0)",
      "glColor3f(0, 0, 0.5)", "glVertex3f(0, 0, 0)", "glVertex3f(0, 0, -7.5)",
      "glColor3f(0, 0, 1)", "glVertex3f(0, 0, 0)", "glVertex3f(0, 0, 7.5)",
      "glEnd()"};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.ignoreBlending ? "blending ignored" : "blending");
    // Start from a cache where every state the axes set differs.
    TGLStateCache& states = *rci.GLStates;
    // The cache sends a call when a value changes. Had a state already held the value the axes
    // want, its call would be missing from the log. The first case leaves such values behind, so
    // this runs again for the second.
    states.Enable(stLighting);
    states.Disable(stBlend);
    states.Disable(stDepthTest);
    states.Disable(stLineStipple);
    states.SetDepthFunc(cfLess);
    states.SetLineStipplePattern(0xFFFF);
    rci.ignoreBlendingRequests = c.ignoreBlending;
    rci.bufferDepthTest = c.depthTest;
    TGLBaseSceneObject node(form.get());
    Calls expected{"glDisable(GL_LIGHTING)"};
    expected.insert(expected.end(), c.states.begin(), c.states.end());
    expected.insert(expected.end(), segments.begin(), segments.end());
    // 0xCCCC is the 52428 of the expected glLineStipple calls, and 7.5 is the length of each half
    // axis. Negative halves come first, in half the brightness of the positive ones.
    EXPECT_EQ(Run([&] { node.BuildAxesGeometry(rci, 0xCCCC, 7.5f); }), expected);
    // The cache has to agree with what was sent, or later state changes would be filtered wrongly.
    EXPECT_EQ(states.EnableDepthTest(), c.depthTest);
  }
}

TEST_F(SceneRender, ShownAxesSpanTheClippingDepthAndComeBeforeTheObject) {
  TProbe* probe = AddDirectProbe(Root(), "a");
  probe->SetShowAxes(true);
  // The axis length is far minus near: 10.5 - 0.5 = 10, which gives the end point glVertex3f(10,
  // 0, 0) looked for below.
  rci.rcci.nearClippingDistance = 0.5f;
  rci.rcci.farClippingDistance = 10.5f;
  const Calls log = Run([&] { probe->Render(rci); });
  const auto stipple = std::find(log.begin(), log.end(), "glLineStipple(1, 52428)");
  const auto farEnd = std::find(log.begin(), log.end(), "glVertex3f(10, 0, 0)");
  const auto build = std::find(log.begin(), log.end(), "build a");
  ASSERT_NE(stipple, log.end());
  ASSERT_NE(farEnd, log.end());
  EXPECT_LT(farEnd, build);
}

// Checks that extra material passes repeat the replay and not the compilation: one application of
// the shader, one glNewList, three glCallList.
TEST_F(SceneRender, AMaterialThatAsksForThreePassesReplaysTheListThreeTimes) {
  TGLMaterialLibrary library(nullptr);
  auto* shader = new TPassesShader(&library);
  shader->passes = 3;
  TGLLibMaterial* item = library.Materials().Add();
  item->SetName("threefold");
  item->SetShader(shader);
  TProbe* probe = AddProbe(Root(), "a");
  // The probe reaches the shader indirectly, through the library and the name of the item that
  // carries it.
  probe->Material()->SetMaterialLibrary(&library);
  probe->Material()->SetLibMaterialName("threefold");

  const Calls log = Run([&] { probe->Render(rci); });
  EXPECT_EQ(Count(log, "shader apply"), 1u);
  EXPECT_EQ(Count(log, "glNewList"), 1u);
  EXPECT_EQ(Count(log, "glCallList(1)"), 3u);
  EXPECT_LT(std::find(log.begin(), log.end(), "shader apply"), std::find(log.begin(), log.end(), "glCallList(1)"));

  // The list from the first pass is still valid, so without the material there remains a single
  // replay and no shader call.
  rci.ignoreMaterials = true;
  const Calls plain = Run([&] { probe->Render(rci); });
  EXPECT_EQ(Count(plain, "shader apply"), 0u);
  EXPECT_EQ(Count(plain, "glCallList(1)"), 1u);
  // The library is a local and dies at the end of this body, while the probe lives on in the form.
  // Detaching it here keeps the material from referring to a library that is gone.
  probe->Material()->SetMaterialLibrary(nullptr);
}

TEST_F(SceneRender, ChildrenComeInTheOrderOfTheSortingMode) {
  // Camera at the origin; the children lie at distances 4, 1, 3, 2 along z.
  // b and d blend.
  TProbe* parent = AddDirectProbe(Root(), "parent");
  AddDirectProbe(parent, "a", 0, 0, 4);
  AddDirectProbe(parent, "b", 0, 0, 1)->Material()->SetBlendingMode(bmTransparency);
  AddDirectProbe(parent, "c", 0, 0, 3);
  AddDirectProbe(parent, "d", 0, 0, 2)->Material()->SetBlendingMode(bmTransparency);
  // Distances are measured from this point of the pass record; no camera object takes part.
  // Farthest first sorts 4, 3, 2, 1 into a, c, d, b. Blended last gives the same labels by another
  // rule: opaque a and c by index, then the blended d (2) before b (1).
  rci.cameraPosition = Point(0, 0, 0);
  struct TCase {
    TGLObjectsSorting mode;
    Calls order;
  } cases[] = {
      {osNone, {"a", "b", "c", "d"}},
      {osRenderFarthestFirst, {"a", "c", "d", "b"}},
      {osRenderBlendedLast, {"a", "c", "d", "b"}},
      {osRenderNearestFirst, {"b", "d", "c", "a"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    rci.objectsSorting = c.mode;
    // The parent's own geometry comes before that of its children in every sorting mode.
    Calls expected{"parent"};
    expected.insert(expected.end(), c.order.begin(), c.order.end());
    EXPECT_EQ(Built(Run([&] { parent->Render(rci); })), expected);
    EXPECT_EQ(rci.objectsSorting, c.mode);
  }
  // Blended last keeps the opaque ones in index order even when they are nearer.
  parent->Children(0)->Position()->SetPoint(0, 0, 0.5f);
  // With a at 0.5 the two blended-last rules come apart: sorting the opaque children by distance
  // would give c before a, but index order keeps a first.
  rci.objectsSorting = osRenderBlendedLast;
  EXPECT_EQ(Built(Run([&] { parent->Render(rci); })), (Calls{"parent", "a", "c", "d", "b"}));
}

// A node may replace the sorting and culling modes of the pass for its subtree. The siblings after
// it, and the caller after an exception, must find the old modes again.
TEST_F(SceneRender, ANodesOwnModesHoldForItsSubtreeOnlyAndAreRestoredAfterAFailure) {
  TProbe* sorted = AddDirectProbe(Root(), "sorted");
  sorted->SetObjectsSorting(osRenderNearestFirst);
  sorted->SetVisibilityCulling(vcObjectBased);
  TProbe* inner = AddDirectProbe(sorted, "inner");
  AddDirectProbe(sorted, "inner2");
  AddDirectProbe(Root(), "sibling");
  // All probes sit at the origin, inside this cube, so the object-based culling of the first node
  // drops none of them and four snapshots are expected.
  rci.rcci.frustum = UnitCubeFrustum();
  Root()->Render(rci);
  ASSERT_EQ(seen.size(), 4u);
  // Drawing order is sorted, inner, inner2, sibling, so index 1 is a child inside the changed
  // subtree and index 3 the node after it.
  EXPECT_EQ(seen[1].sorting, osRenderNearestFirst);
  EXPECT_EQ(seen[1].culling, vcObjectBased);
  EXPECT_EQ(seen[3].label, "sibling");
  EXPECT_EQ(seen[3].sorting, osNone);
  EXPECT_EQ(seen[3].culling, vcNone);

  inner->fail = true;
  // The exception comes from two levels below the root. Each level on the way has to undo its own
  // push, or the depth would not return to this value.
  const int32_t stackPos = rci.PipelineTransformation->StackPos();
  EXPECT_THROW(Root()->Render(rci), std::runtime_error);
  EXPECT_EQ(rci.objectsSorting, osNone);
  EXPECT_EQ(rci.visibilityCulling, vcNone);
  EXPECT_EQ(rci.PipelineTransformation->StackPos(), stackPos);
}

TEST_F(SceneRender, AHiddenChildIsSkippedWithItsSubtreeAndAnUnpickableOneOnlyWhenPicking) {
  TProbe* parent = AddDirectProbe(Root(), "parent");
  TProbe* hidden = AddDirectProbe(parent, "hidden");
  AddDirectProbe(hidden, "below hidden");
  TProbe* unpickable = AddDirectProbe(parent, "unpickable");
  AddDirectProbe(unpickable, "below unpickable");
  // The flags are set on the upper node alone. The nodes below stay visible and pickable
  // themselves, so their absence shows that the whole subtree is skipped.
  hidden->SetVisible(false);
  unpickable->SetPickable(false);
  struct TCase {
    TDrawState state;
    Calls order;
  } cases[] = {
      {dsRendering, {"parent", "unpickable", "below unpickable"}},
      {dsPicking, {"parent"}},
      {dsPrinting, {"parent", "unpickable", "below unpickable"}},
  };
  for (const TCase& c : cases) {
    rci.drawState = c.state;
    // Repeated with and without sorting, since the filter has to hold however the children are put
    // in order.
    for (TGLObjectsSorting sorting : {osNone, osRenderFarthestFirst}) {
      rci.objectsSorting = sorting;
      const Calls log = Run([&] { parent->Render(rci); });
      EXPECT_EQ(Built(log), c.order) << int(c.state) << " " << int(sorting);
      EXPECT_EQ(Count(log, "glLoadName"), 0u) << "a pass without a buffer names nothing";
    }
  }
}

TEST_F(SceneRender, HierarchicalCullingHidesASubtreeObjectBasedCullingTestsEachChild) {
  // The parent lies outside the unit cube; its child's geometry (barycenter)
  // is inside, while the child's box stays with its parent.
  rci.rcci.frustum = UnitCubeFrustum();
  TProbe* parent = AddDirectProbe(Root(), "outside", 10, 0, 0);
  TProbe* child = AddDirectProbe(parent, "inside");
  // The node itself is at x = 10 through its parent, and just the reported barycenter moves to the
  // origin. That separates the modes: object-based culling looks at the barycenter and draws it,
  // hierarchical culling drops it together with its parent.
  child->barycenter = Point(0, 0, 0);
  TProbe* inParent = AddDirectProbe(Root(), "in", 0, 0, 0);
  AddDirectProbe(inParent, "in, child out", 0, 5, 0);
  struct TCase {
    TGLVisibilityCulling mode;
    Calls order;
  } cases[] = {
      {vcNone, {"outside", "inside", "in", "in, child out"}},
      {vcObjectBased, {"inside", "in"}},
      {vcHierarchical, {"in"}},
  };
  for (const TCase& c : cases) {
    rci.visibilityCulling = c.mode;
    EXPECT_EQ(Built(Run([&] { Root()->Render(rci); })), c.order) << int(c.mode);
  }
  // A node that is never culled draws in every mode.
  parent->SetObjectStyle(TGLObjectStyles{osDirectDraw, osNoVisibilityCulling});
  // The exemption covers the node that carries the style and no more. Its child is still tested,
  // and with its box at x = 10 it is dropped even though its parent draws.
  rci.visibilityCulling = vcHierarchical;
  EXPECT_EQ(Built(Run([&] { Root()->Render(rci); })), (Calls{"outside", "in"}));
}

// Both ends of the range are inclusive: (2, 2) is one child, (0, 3) is all four, and a first index
// above the last, as in (3, 1), is an empty range.
TEST_F(SceneRender, OneChildRangeIgnoresSortingAndAnEmptyRangeDrawsNothing) {
  TProbe* parent = AddDirectProbe(Root(), "parent");
  for (const char* label : {"0", "1", "2", "3"}) AddDirectProbe(parent, label);
  parent->Children(1)->SetVisible(false);
  // A range of more than one child would fail on the inherited mode.
  rci.objectsSorting = osInherited;
  EXPECT_EQ(Built(Run([&] { parent->RenderChildren(2, 2, rci); })), Calls{"2"});
  EXPECT_TRUE(Built(Run([&] { parent->RenderChildren(1, 1, rci); })).empty()) << "hidden";
  EXPECT_TRUE(Built(Run([&] { parent->RenderChildren(3, 1, rci); })).empty());
  // osInherited has to be resolved to a real order before several children can be drawn. The
  // single-child and empty calls above pass because they never look at the mode.
  test_support::ExpectAssertion([&] { parent->RenderChildren(0, 3, rci); }, "Assertion failure");
  EXPECT_EQ(rci.objectsSorting, osInherited);
  rci.objectsSorting = osNone;
  EXPECT_EQ(Built(Run([&] { parent->RenderChildren(0, 3, rci); })), (Calls{"0", "2", "3"}));
}

TEST_F(SceneRender, AnUnknownCullingModeFailsAndLeavesTheStackAsItWas) {
  TProbe* probe = AddDirectProbe(Root(), "a");
  // A value outside the enumeration stands for a mode that the drawing code has no case for. It
  // has to fail aloud, and the push made before the check has to be undone.
  rci.visibilityCulling = static_cast<TGLVisibilityCulling>(9);
  const int32_t stackPos = rci.PipelineTransformation->StackPos();
  test_support::ExpectAssertion([&] { probe->Render(rci); }, "Unknown visibility culling option");
  EXPECT_EQ(rci.PipelineTransformation->StackPos(), stackPos);
}

TEST_F(SceneRender, AnObjectIgnoringTheDepthBufferDrawsWithoutDepthTestAndPutsItBack) {
  // The material would set the depth test of its own.
  rci.ignoreMaterials = true;
  TProbe* probe = AddDirectProbe(Root(), "a");
  probe->SetObjectStyle(TGLObjectStyles{osDirectDraw, osIgnoreDepthBuffer});
  TGLStateCache& states = *rci.GLStates;
  // Running with the test on and off tells restoring the earlier value from simply enabling it
  // afterwards.
  for (bool before : {true, false}) {
    if (before) states.Enable(stDepthTest);
    else states.Disable(stDepthTest);
    seen.clear();
    probe->Render(rci);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].depthTest);
    EXPECT_EQ(states.EnableDepthTest(), before) << "the depth test is as it was";
  }
  // With an effect: the geometry draws inside the effect's own push, still
  // without the depth test, which is back for the hook after it.
  probe->AddNewEffect(TGLObjectEffect::StaticClass());
  states.Enable(stDepthTest);
  seen.clear();
  const Calls log = Run([&] { probe->Render(rci); });
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_FALSE(seen[0].depthTest);
  // Two pushes surround the geometry: one of the object's pass and one of the effect.
  EXPECT_EQ(seen[0].stackPos, rci.PipelineTransformation->StackPos() + 2);
  const auto off = std::find(log.begin(), log.end(), "glDisable(GL_DEPTH_TEST)");
  const auto build = std::find(log.begin(), log.end(), "build a");
  const auto on = std::find(log.begin(), log.end(), "glEnable(GL_DEPTH_TEST)");
  EXPECT_LT(off, build);
  EXPECT_LT(build, on);
  // Needed beside the comparison above: if the call were missing, `on` would be the end of the
  // log, which also lies after the build line.
  EXPECT_NE(on, log.end());
  EXPECT_TRUE(states.EnableDepthTest());

  // The depth test is back also when the geometry fails.
  probe->fail = true;
  // The depth test was enabled before this call, so leaving it off after the exception would leak
  // into whatever draws next.
  EXPECT_THROW(probe->Render(rci), std::runtime_error);
  EXPECT_TRUE(states.EnableDepthTest());
}

TEST_F(SceneRender, ChildrenOnlyPassesSwitchTheDepthTestOffOnlyWhenTheBufferTestsDepth) {
  // A culled parent that ignores the depth buffer, with a child in view; the
  // material would set the depth test of its own.
  rci.ignoreMaterials = true;
  rci.rcci.frustum = UnitCubeFrustum();
  rci.visibilityCulling = vcObjectBased;
  TProbe* parent = AddDirectProbe(Root(), "parent", 10, 0, 0);
  parent->SetObjectStyle(TGLObjectStyles{osDirectDraw, osIgnoreDepthBuffer});
  // -10 under a parent at 10 puts the child at the origin, in view, while the parent at x = 10 is
  // culled. Object-based culling still visits the children of a culled node.
  AddDirectProbe(parent, "child", -10, 0, 0);
  TGLStateCache& states = *rci.GLStates;
  for (bool bufferDepthTest : {true, false}) {
    states.Enable(stDepthTest);
    rci.bufferDepthTest = bufferDepthTest;
    seen.clear();
    parent->Render(rci);
    // One snapshot means that the parent's geometry was left out, so the depth state seen is the
    // one its children get.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].label, "child");
    // When the buffer tests depth the parent turns the test off for its children. When it does
    // not, the parent leaves the state alone, and the child sees the test still enabled from the
    // start of the loop.
    EXPECT_EQ(seen[0].depthTest, !bufferDepthTest);
    EXPECT_TRUE(states.EnableDepthTest());
  }
}

TEST_F(SceneRender, TheModelMatrixIsTheAbsoluteOneOrOnBehalfOfAProxyTheLocalOneTimesTheCurrent) {
  TProbe* parent = AddDirectProbe(Root(), "parent", 1, 0, 0);
  TProbe* child = AddDirectProbe(parent, "child", 0, 2, 0);
  parent->Render(rci);
  ASSERT_EQ(seen.size(), 2u);
  ExpectMatrixNear(seen[1].model, child->AbsoluteMatrix(), "absolute");
  // Row W holds the translation: 1 from the parent plus 2 in y from the child gives (1, 2, 0).
  EXPECT_FLOAT_EQ(seen[1].model.W.X, 1);
  EXPECT_FLOAT_EQ(seen[1].model.W.Y, 2);

  seen.clear();
  TMatrix4f proxy;
  MakeTranslationMatrix(TVector3f{{{0, 0, 5}}}, proxy);
  rci.PipelineTransformation->SetModelMatrix(proxy);
  // For a proxy the child's local matrix is combined with the matrix already current: (0, 2, 0) on
  // top of (0, 0, 5) gives (0, 2, 5). The parent's x = 1 does not appear, which shows that the
  // absolute matrix is not used.
  rci.proxySubObject = true;
  child->Render(rci);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_FLOAT_EQ(seen[0].model.W.X, 0);
  EXPECT_FLOAT_EQ(seen[0].model.W.Y, 2);
  EXPECT_FLOAT_EQ(seen[0].model.W.Z, 5);
  ExpectMatrixNear(rci.PipelineTransformation->ModelMatrix(), proxy, "restored after the pass");
}

TEST_F(SceneRender, CameraInvariantObjectsReplaceTheViewAndUseTheirLocalMatrix) {
  auto* object = new TInvariantProbe(form.get());
  object->seen = &seen;
  object->SetObjectStyle(TGLObjectStyles{osDirectDraw});
  object->Position()->SetPoint(1, 2, 3);
  // The holder is there to make the matrices differ: the local position is (1, 2, 3), the absolute
  // one (11, 2, 3). Had both been equal, the model check below could not tell which one was used.
  auto* holder = AddDirectProbe(Root(), "holder", 10, 0, 0);
  holder->AddChild(object);
  TMatrix4f view;
  MakeTranslationMatrix(TVector3f{{{0, 0, -20}}}, view);
  rci.PipelineTransformation->SetViewMatrix(view);
  rci.cameraPosition = Point(4, 5, 6);

  // Indexed by the invariance mode. Keeping the position moves the view by the camera position:
  // (4, 5, 6) plus (0, 0, -20) is (4, 5, -14). For the orientation mode the expected view is a
  // pure scaling, free of both the old view and the camera position.
  TMatrix4f expectedView[3];
  expectedView[cimNone] = view;
  MakeTranslationMatrix(TVector3f{{{4, 5, -14}}}, expectedView[cimPosition]);
  MakeScalingMatrix(TVector3f{{{1, -1, -1}}}, expectedView[cimOrientation]);
  for (TGLCameraInvarianceMode mode : {cimNone, cimPosition, cimOrientation}) {
    SCOPED_TRACE(static_cast<int>(mode));
    object->SetMode(mode);
    seen.clear();
    object->Render(rci);
    ASSERT_EQ(seen.size(), 1u);
    ExpectMatrixNear(seen[0].view, expectedView[mode], "view");
    ExpectMatrixNear(seen[0].model, mode == cimNone ? object->AbsoluteMatrix() : *object->LocalMatrix(), "model");
    // The replaced view holds for the object alone; whatever is drawn after it needs the view of
    // the pass.
    ExpectMatrixNear(rci.PipelineTransformation->ViewMatrix(), view, "view after the object");
  }
  object->SetMode(static_cast<TGLCameraInvarianceMode>(5));
  const int32_t stackPos = rci.PipelineTransformation->StackPos();
  test_support::ExpectAssertion([&] { object->Render(rci); }, "Assertion failure");
  EXPECT_EQ(rci.PipelineTransformation->StackPos(), stackPos);
}

TEST_F(SceneRender, AListWhoseGeometryFailedIsClosedAndCompiledAgainNextPass) {
  TProbe* probe = AddProbe(Root(), "a");
  probe->fail = true;
  const int32_t stackPos = rci.PipelineTransformation->StackPos();
  const Calls failed = Run([&] { EXPECT_THROW(probe->Render(rci), std::runtime_error); });
  EXPECT_EQ(Count(failed, "glNewList"), 1u);
  const auto build = std::find(failed.begin(), failed.end(), "build a");
  ASSERT_NE(build, failed.end());
  // The list must be closed although the geometry threw, or GL would go on recording the calls
  // that follow into it.
  EXPECT_EQ(*(build + 1), "glEndList()");
  EXPECT_EQ(Count(failed, "glCallList"), 0u);
  EXPECT_FALSE(rci.GLStates->InsideList());
  EXPECT_EQ(rci.PipelineTransformation->StackPos(), stackPos);

  probe->fail = false;
  const Calls next = Run([&] { probe->Render(rci); });
  // The failed list was not taken as valid, so the next pass compiles again, under the same name,
  // and replays it.
  EXPECT_EQ(Count(next, "glNewList(1, GL_COMPILE)"), 1u);
  EXPECT_EQ(Count(next, "glCallList(1)"), 1u);
}

TEST_F(SceneRender, HandlesAreDestroyedChildrenFirstAndWithTheScene) {
  TProbe* parent = AddProbe(Root(), "parent");
  AddProbe(parent, "child");
  Root()->Render(rci);
  EXPECT_EQ(Built(gl.Log()), (Calls{"parent", "child"}));
  Calls destroyed = Run([&] { parent->DestroyHandles(); });
  std::erase_if(destroyed, [](const std::string& call) { return call.rfind("glDeleteLists", 0) != 0; });
  // The parent is compiled first and gets name 1, the child gets 2. Deleting 2 before 1 shows that
  // the children go first. The second argument is the number of lists, one per call.
  EXPECT_EQ(destroyed, (Calls{"glDeleteLists(2, 1)", "glDeleteLists(1, 1)"}));
  EXPECT_FALSE(parent->ListHandleAllocated());

  // Drawing again gives both nodes new lists, so that destroying the form has something to
  // release.
  Root()->Render(rci);
  const Calls withScene = Run([&] { form.reset(); });
  EXPECT_EQ(Count(withScene, "glDeleteLists"), 2u);
}

// A pick pass of a scene buffer: its selector hands each object that draws a
// fresh GL name before the object's geometry (the pass sets rci.buffer to the
// buffer that picks).
TEST_F(SceneRender, APickPassNamesEachObjectThroughTheBuffersSelector) {
  TProbe* parent = AddDirectProbe(Root(), "a");
  AddDirectProbe(parent, "b");
  TGLStageBuffer picking(nullptr);
  picking.RequireSelector()->Start();
  // Without this pointer a picking pass assigns no names. The buffer is a local and has to outlive
  // the render call.
  rci.buffer = &picking;
  rci.drawState = dsPicking;
  const Calls log = Run([&] { parent->Render(rci); });
  // The selector remembers the object named last, and the child draws after its parent.
  EXPECT_EQ(picking.Selector()->CurrentObject(), parent->Children(0));
  const Calls expected{"glLoadName(0)", "build a", "glLoadName(1)", "build b"};
  // Matrix and state calls may lie between a name and its geometry; they are filtered out so that
  // the test depends on the order of names and builds alone.
  Calls named;
  for (const std::string& call : log)
    if (call.rfind("glLoadName", 0) == 0 || call.rfind("build ", 0) == 0) named.push_back(call);
  EXPECT_EQ(named, expected);
}

}  // namespace scene_render_test
