// The mirror without pixels: its defaults and setters, what scene files store
// of it, its surface on the recording GL and GLU tables, and its pass on the
// recording table: seen from behind, reflecting the scene or one object, its
// own reflection refused, and every state put back also when an event throws.

#include "engine3d/base/multitexture_coordinator.h"
#include "engine3d/component_tree.h"
#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/material.h"
#include "engine3d/state_cache.h"
#include "engine3d/transformation.h"
#include "engine3d/vector_geometry.h"
#include "platform/rtl/streams.h"
#include "scene3d/light_source.h"
#include "scene3d/mirror.h"
#include "scene3d/objects.h"
#include "scene3d/scene_classes.h"
#include "scene3d/stage.h"
#include "tests/engine3d/recording_context.h"
#include "tests/engine3d/recording_render_fixture.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace mirror_test {

using engine_test_support::TRecordingContext;

// An object that logs glColor3f(shade, 0, 0) when drawn.
class TMarker : public TGLBaseSceneObject {
public:
  // With osDirectDraw in its style the marker runs BuildList at each draw instead of replaying a
  // display list, so each time it is drawn it leaves its own colour call in the log.
  explicit TMarker(TComponent* AOwner) : TGLBaseSceneObject(AOwner) {
    SetObjectStyle(TGLObjectStyles(ObjectStyle()).Include(osDirectDraw));
  }
  static const TGLSceneObjectClass& StaticClass() {
    static const TGLSceneObjectClass info("TMirrorTestMarker", &TGLBaseSceneObject::StaticClass(),
                                          &TGLSceneObjectClass::Construct<TMarker>);
    return info;
  }
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }
  void BuildList(TRenderContextInfo&) override { ThreadGLFunctions().Color3f(Shade, 0, 0); }
  float Shade = 0;
};

// The mirror stands at the origin facing +Z, and the camera at z = 10 looks at it along -Z. The
// mirror is added to the root before the object, and the child hangs below the mirror, so a
// reflected and a plain draw of each can be counted separately.
class MirrorRecorded : public engine_test_support::TRecordedRenderTest {
protected:
  void SetUp() override {
    EngineStartup();
    MirrorUnitInitialization();
    StartRecordingContext();
    // Sorting and culling are off, so the number and order of draws follow from the object tree
    // alone and not from distances or bounds.
    rci.objectsSorting = osNone;
    rci.visibilityCulling = vcNone;
    rci.viewPortSize = TGLSize{200, 100};
    rci.renderDPI = 96;
    rci.cameraPosition = TVector4f{{{0, 0, 10, 1}}};
    rci.cameraDirection = TVector4f{{{0, 0, -1, 0}}};
    // The form owns the scene, the mirror and the markers; nothing here is deleted by hand except
    // where a test frees an object on purpose.
    form = std::make_unique<TComponent>(nullptr);
    scene = new TGLStage(form.get());
    rci.scene = scene;
    mirror = new TGLMirror(form.get());
    scene->Objects()->AddChild(mirror);
    // A new mirror has moUseStencil set. Clearing the options gives the tests the barest pass, and
    // those that need the stencil or the clip plane switch it on themselves.
    mirror->SetMirrorOptions(TMirrorOptions{});
    object = Marker(0.5f);
    scene->Objects()->AddChild(object);
    child = Marker(0.25f);
    mirror->AddChild(child);
  }
  // The components go before the recording context, the reverse of SetUp, so a context is still
  // there while they are destroyed.
  void TearDown() override {
    form.reset();
    StopRecordingContext();
  }
  // The form owns the marker, but it is drawn only after the caller has added it somewhere below
  // the scene's root.
  TMarker* Marker(float shade) {
    auto* marker = new TMarker(form.get());
    marker->Shade = shade;
    return marker;
  }
  // Clearing the log first makes the counts cover one pass. The model matrix is reset after that,
  // so the first matrix load in the log belongs to the plain view, which the light test relies on.
  void RenderScene() {
    gl.ClearLog();
    rci.PipelineTransformation->SetModelMatrix(IdentityHmgMatrix);
    scene->Objects()->Render(rci);
  }
  // Counts exact log lines, so each marker in a test needs a shade of its own: 0.5 for the object,
  // 0.25 for the mirror's child, 0.75 for an extra one. RecordedFloat spells the number as the log
  // does.
  size_t Drawn(float shade) const {
    return static_cast<size_t>(std::count(gl.Log().begin(), gl.Log().end(),
                                          "glColor3f(" + RecordedFloat(shade) + ", 0, 0)"));
  }

  // The raw pointers below are borrowed from this form and dangle once TearDown has reset it.
  std::unique_ptr<TComponent> form;
  TGLStage* scene = nullptr;
  TGLMirror* mirror = nullptr;
  TMarker* object = nullptr;
  TMarker* child = nullptr;
};

}  // namespace mirror_test

namespace mrt = mirror_test;
using mrt::MirrorRecorded;

TEST(Mirror, StartsAsATranslucentDirectlyDrawnStencilledRectangle) {
  TGLMirror mirror(nullptr);
  EXPECT_EQ(mirror.MirrorOptions(), TMirrorOptions{moUseStencil});
  EXPECT_EQ(mirror.Material()->BlendingMode(), bmTransparency);
  const TVector4f diffuse = mirror.Material()->FrontProperties().Diffuse().Color();
  // Comparing whole vectors prints all four components on a failure. The alpha of 0.1 together
  // with bmTransparency is what makes the surface translucent.
  EXPECT_EQ((std::vector<float>{diffuse.X, diffuse.Y, diffuse.Z, diffuse.W}),
            (std::vector<float>{1, 1, 1, 0.1f}));
  EXPECT_TRUE(mirror.ObjectStyle().Contains(osDirectDraw));
  EXPECT_EQ(mirror.Shape(), msRect);
  EXPECT_EQ(mirror.Slices(), 16);
  // Dimensions are half extents and take the size without its sign: a width of -4 gives 2, a
  // height of 3 gives 1.5, and the flat mirror has no depth.
  mirror.SetWidth(-4);
  mirror.SetHeight(3);
  const TVector4f half = mirror.AxisAlignedDimensionsUnscaled();
  EXPECT_EQ((std::vector<float>{half.X, half.Y, half.Z, half.W}), (std::vector<float>{2, 1.5f, 0, 0}));
}

TEST(Mirror, SettersMarkTheStructureOnlyForTheShapeAndSlicesBelowThreeAreRefused) {
  TGLMirror mirror(nullptr);
  struct Case {
    const char* what;
    std::function<void()> change;
    bool structure;
  };
  // The cases run in order on the same mirror, so later ones see what earlier ones set. A refused
  // slice count still marks the structure as changed; the width and the options do not.
  const std::vector<Case> cases{
      {"Slices 2", [&] { mirror.SetSlices(2); }, true},
      {"Slices 0", [&] { mirror.SetSlices(0); }, true},
      {"Slices 24", [&] { mirror.SetSlices(24); }, true},
      {"Radius", [&] { mirror.SetRadius(3); }, true},
      {"Shape", [&] { mirror.SetShape(msDisk); }, true},
      {"Width", [&] { mirror.SetWidth(5); }, false},
      {"Options", [&] { mirror.SetMirrorOptions(TMirrorOptions{moOpaque}); }, false},
  };
  // Runs parallel to the cases: 2 and 0 leave the initial 16, 24 is taken and then stays. A new
  // case needs an entry here at the same index.
  const std::vector<int> slicesAfter{16, 16, 24, 24, 24, 24, 24};
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    // Without this the mark left by construction or by the previous case would make the next check
    // pass or fail for the wrong reason.
    mirror.ClearStructureChanged();
    cases[i].change();
    EXPECT_EQ(mirror.Changes().Contains(ocStructure), cases[i].structure);
    EXPECT_EQ(mirror.Slices(), slicesAfter[i]);
  }
}

TEST(Mirror, AssignTakesSizeOptionsAndMirrorObject) {
  TGLMirror source(nullptr), copy(nullptr);
  // Declared after both mirrors, the target is destroyed before them, while both still refer to
  // it.
  TGLBaseSceneObject target(nullptr);
  source.SetWidth(3);
  source.SetHeight(2);
  source.SetMirrorOptions(TMirrorOptions{moOpaque, moClearZBuffer});
  source.SetMirrorObject(&target);
  source.Material()->SetBlendingMode(bmAdditive);
  copy.Assign(&source);
  EXPECT_EQ(copy.Width(), 3);
  EXPECT_EQ(copy.Height(), 2);
  EXPECT_EQ(copy.MirrorOptions(), (TMirrorOptions{moOpaque, moClearZBuffer}));
  // The copy refers to the very same object; assigning does not clone what is mirrored.
  EXPECT_EQ(copy.MirrorObject(), &target);
  EXPECT_EQ(copy.Material()->BlendingMode(), bmAdditive);
}

TEST(Mirror, IsKnownByNameAndReadsBackWhatItStored) {
  EngineStartup();
  SceneUnitInitialization();
  // The target below is a TGLDummyCube, so its class has to be registered as well before the scene
  // can be read back.
  ObjectsUnitInitialization();
  MirrorUnitInitialization();
  EXPECT_NE(FindSceneClass(QStringLiteral("TGLMirror")), nullptr);
  auto form = std::make_unique<TComponent>(nullptr);
  auto* scene = new TGLStage(form.get());
  auto* mirror = new TGLMirror(form.get());
  mirror->SetName(QStringLiteral("Mirror"));
  scene->Objects()->AddChild(mirror);
  auto* target = new TGLDummyCube(form.get());
  target->SetName(QStringLiteral("Target"));
  scene->Objects()->AddChild(target);
  TMemoryStream fresh;
  scene->SaveToStream(fresh);
  TMemoryStream freshCopy(fresh.Bytes());
  const TStreamObject freshTree = ReadComponentStream(freshCopy);
  // Children are stored in the order they were added, so index 0 is the mirror. The assertion also
  // guards that access.
  ASSERT_EQ(freshTree.Children.size(), 2u);
  for (const TStreamProperty& p : freshTree.Children[0].Properties)
    EXPECT_FALSE(p.Name.startsWith(QStringLiteral("Mirror")) || p.Name == QStringLiteral("Slices"))
        << p.Name.toStdString() << " stored at its default";

  // The options, shape and slices now differ from their defaults, so a property that was not
  // stored or not read would show up as a default value in the second scene.
  mirror->SetMirrorObject(target);
  mirror->SetMirrorOptions(TMirrorOptions{moMirrorPlaneClip, moClearZBuffer});
  mirror->SetWidth(4);
  mirror->SetHeight(3);
  mirror->SetShape(msDisk);
  mirror->SetRadius(2);
  mirror->SetSlices(24);
  TMemoryStream stream;
  scene->SaveToStream(stream);
  // A second form keeps the read scene apart from the first one, although both hold objects called
  // Mirror and Target.
  auto otherForm = std::make_unique<TComponent>(nullptr);
  auto* other = new TGLStage(otherForm.get());
  // Writing left the position at the end of the stream.
  stream.SetPosition(0);
  other->LoadFromStream(stream);
  auto* read = dynamic_cast<TGLMirror*>(other->FindSceneObject(QStringLiteral("Mirror")));
  ASSERT_NE(read, nullptr);
  // The reference must lead to the Target of the scene just read, not to the original object.
  EXPECT_EQ(read->MirrorObject(), other->FindSceneObject(QStringLiteral("Target")));
  EXPECT_EQ(read->MirrorOptions(), (TMirrorOptions{moMirrorPlaneClip, moClearZBuffer}));
  EXPECT_EQ(read->Width(), 4);
  EXPECT_EQ(read->Height(), 3);
  EXPECT_EQ(read->Shape(), msDisk);
  EXPECT_EQ(read->Radius(), 2);
  EXPECT_EQ(read->Slices(), 24);
}

TEST_F(MirrorRecorded, TheSurfaceIsOneQuadOrAGluDiskOfItsRadiusAndSlices) {
  mirror->SetWidth(4);
  mirror->SetHeight(2);
  gl.ClearLog();
  mirror->BuildList(rci);
  // A size of 4 x 2 gives corners at plus and minus 2 and 1. Seen from +Z they run
  // counter-clockwise, which matches the normal and makes that side the front.
  EXPECT_EQ(gl.Log(), (std::vector<std::string>{"glBegin(GL_QUADS)", "glNormal3f(0, 0, 1)", "glVertex3f(2, 1, 0)",
                                                "glVertex3f(-2, 1, 0)", "glVertex3f(-2, -1, 0)",
                                                "glVertex3f(2, -1, 0)", "glEnd()"}));
  mirror->SetShape(msDisk);
  mirror->SetRadius(1.5f);
  mirror->SetSlices(24);
  gl.ClearLog();
  mirror->BuildList(rci);
  ASSERT_EQ(gl.Log().size(), 3u);
  // Inner radius 0 makes a full disk; 1.5 is the outer radius, 24 the slices and 1 the number of
  // rings. The quadric is deleted within the same build, so none is left over.
  EXPECT_EQ(gl.Log()[1], "gluDisk(quadric1, 0, 1.5, 24, 1)");
  EXPECT_EQ(gl.Log()[2], "gluDeleteQuadric(quadric1)");
}

TEST_F(MirrorRecorded, SeenFromBehindOnlyItsChildrenAreDrawn) {
  // At z = -10 the camera is behind the plane of a mirror that faces +Z.
  rci.cameraPosition = TVector4f{{{0, 0, -10, 1}}};
  RenderScene();
  EXPECT_EQ(Drawn(0.25f), 1u) << "the child";
  EXPECT_EQ(Drawn(0.5f), 1u) << "the scene, not reflected";
  // Markers log a colour but open no primitive, so each glBegin in these tests comes from the
  // mirror.
  EXPECT_EQ(gl.CountOf("glBegin"), 0u) << "no surface";
}

TEST_F(MirrorRecorded, InFrontTheSceneIsDrawnAgainReflectedButNotTheMirrorItself) {
  TVector4f cameraInEvent{}, directionInEvent{};
  bool proxyInEvent = false;
  // The handler copies the values in the middle of the pass, because the mirror has put them back
  // by the time RenderScene returns.
  mirror->OnBeginRenderingMirrors = [&](TObject*) {
    cameraInEvent = rci.cameraPosition;
    directionInEvent = rci.cameraDirection;
    proxyInEvent = rci.proxySubObject;
    // A reflection reverses the winding of polygons, so the faces to drop are now those that count
    // as front faces.
    EXPECT_EQ(rci.GLStates->CullFaceMode(), cmFront);
  };
  int ends = 0;
  mirror->OnEndRenderingMirrors = [&](TObject*) { ++ends; };
  RenderScene();
  EXPECT_EQ(Drawn(0.5f), 2u) << "once as it is, once reflected";
  EXPECT_EQ(Drawn(0.25f), 1u) << "the mirror's children are not drawn in its own reflection";
  EXPECT_EQ(gl.CountOf("glBegin"), 1u) << "the surface once; no options mark no area";
  // Reflected at the plane z = 0, the camera moves from z = 10 to z = -10 and its direction turns
  // from -1 to 1.
  EXPECT_EQ((std::vector<float>{cameraInEvent.X, cameraInEvent.Y, cameraInEvent.Z}),
            (std::vector<float>{0, 0, -10}));
  EXPECT_EQ(directionInEvent.Z, 1);
  EXPECT_TRUE(proxyInEvent);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(rci.cameraPosition.Z, 10);
  EXPECT_FALSE(rci.proxySubObject);
}

TEST_F(MirrorRecorded, AMirrorObjectAloneIsReflectedUntilItIsFreed) {
  auto* only = Marker(0.75f);
  scene->Objects()->AddChild(only);
  mirror->SetMirrorObject(only);
  RenderScene();
  EXPECT_EQ(Drawn(0.75f), 2u);
  EXPECT_EQ(Drawn(0.5f), 1u) << "the rest is not reflected";
  // Freeing the object has to clear the mirror's reference. Otherwise the next pass would follow a
  // dangling pointer; with null it reflects the whole scene again.
  delete only;
  EXPECT_EQ(mirror->MirrorObject(), nullptr);
  RenderScene();
  EXPECT_EQ(Drawn(0.5f), 2u) << "the whole scene again";
}

TEST_F(MirrorRecorded, EveryStateItChangesIsPutBackAlsoWhenAnEventThrows) {
  mirror->SetMirrorOptions(TMirrorOptions{moUseStencil, moMirrorPlaneClip});
  // Without materials the surface leaves the states as the reflection put
  // them back.
  rci.ignoreMaterials = true;
  TGLStateCache& states = *rci.GLStates;
  // These are known starting values for the comparison below; culling back faces, for instance,
  // differs from the cmFront the mirror uses while it reflects.
  states.Enable(stCullFace);
  states.SetCullFaceMode(cmBack);
  states.Disable(stStencilTest);
  states.Enable(stDepthTest);
  states.SetDepthFunc(cfLEqual);
  states.SetDepthWriteMask(true);
  states.SetGLColorWriting(true);
  states.Disable(stNormalize);
  // The same checks run after a normal pass and after one broken off by an exception, so restoring
  // must not depend on reaching the end of the drawing code.
  for (const bool fail : {false, true}) {
    SCOPED_TRACE(fail);
    mirror->OnEndRenderingMirrors = [fail](TObject*) {
      if (fail) throw std::runtime_error("event failed");
    };
    // An equal stack position afterwards shows that each pushed matrix was popped, also on the way
    // out of an exception.
    const int stackBefore = rci.PipelineTransformation->StackPos();
    const TMatrix4f viewBefore = rci.PipelineTransformation->ViewMatrix();
    if (fail)
      EXPECT_THROW(RenderScene(), std::runtime_error);
    else
      RenderScene();
    // OpenGL keeps points whose plane equation is not negative. With -z that is z = -4 (value 4)
    // but not z = 1 (value -1), so only what lies behind the mirror's plane survives. The log
    // prints negative zeros as -0.
    EXPECT_EQ(gl.CallsOf("glClipPlane"), (std::vector<std::string>{"glClipPlane(GL_CLIP_PLANE0, (-0, -0, -1, 0))"}));
    const std::vector<std::string> disables = gl.CallsOf("glDisable");
    EXPECT_EQ(std::count(disables.begin(), disables.end(), "glDisable(GL_CLIP_PLANE0)"), 1);
    EXPECT_FALSE(states.EnableStencilTest());
    EXPECT_TRUE(states.EnableCullFace());
    EXPECT_EQ(states.CullFaceMode(), cmBack);
    EXPECT_TRUE(states.EnableDepthTest());
    EXPECT_EQ(states.DepthFunc(), cfLEqual);
    EXPECT_TRUE(states.DepthWriteMask());
    EXPECT_TRUE(states.ColorWriting());
    EXPECT_FALSE(states.States().Contains(stNormalize));
    EXPECT_EQ(rci.cameraPosition.Z, 10);
    EXPECT_EQ(rci.cameraDirection.Z, -1);
    EXPECT_FALSE(rci.proxySubObject);
    EXPECT_EQ(rci.PipelineTransformation->StackPos(), stackBefore);
    EXPECT_EQ(rci.PipelineTransformation->ViewMatrix().W.Z, viewBefore.W.Z);
    // The mirror is free to draw again in the next pass.
    mirror->OnEndRenderingMirrors = nullptr;
    RenderScene();
    // A mirror that still believed it was drawing after the exception would refuse to reflect, and
    // the count would be 1.
    EXPECT_EQ(Drawn(0.5f), 2u);
  }
}

TEST_F(MirrorRecorded, TheLightsAreSetUpUnderTheReflectedViewAndAgainUnderThePlainOneAlsoWhenAnEventThrows) {
  auto* light = new TGLLightSource(form.get());
  light->Position()->SetPoint(0, 5, 5);
  scene->Objects()->AddChild(light);
  for (const bool fail : {false, true}) {
    SCOPED_TRACE(fail);
    mirror->OnEndRenderingMirrors = [fail](TObject*) {
      if (fail) throw std::runtime_error("event failed");
    };
    if (fail)
      EXPECT_THROW(RenderScene(), std::runtime_error);
    else
      RenderScene();
    // The model-view each light position was given under.
    std::vector<std::string> loads, lightViews;
    std::string current;
    // OpenGL transforms a light's position by the model-view in force at the call, so each
    // position is paired with the last matrix loaded before it.
    for (const std::string& call : gl.Log()) {
      if (call.rfind("glLoadMatrixf(", 0) == 0) {
        current = call;
        loads.push_back(call);
      }
      if (call.rfind("glLightfv(GL_LIGHT0, GL_POSITION", 0) == 0) lightViews.push_back(current);
    }
    // Both assertions guard the element accesses below, which would be undefined on empty vectors.
    ASSERT_FALSE(loads.empty());
    ASSERT_EQ(lightViews.size(), 2u);
    // The pass starts under the plain view with the identity model matrix.
    EXPECT_NE(lightViews[0], loads.front()) << "under the reflection";
    // If the position were not given again, objects drawn after the mirror would be lit from the
    // reflected place.
    EXPECT_EQ(lightViews[1], loads.front()) << "back under the plain view";
  }
}

TEST_F(MirrorRecorded, AnOpaqueMirrorPaintsItsAreaWhileAPlainOneMarksItWithoutColour) {
  struct Case {
    TMirrorOptions options;
    std::vector<std::string> masks;
  };
  const std::vector<Case> cases{
      {TMirrorOptions{moUseStencil}, {"glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE)",
                                      "glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE)"}},
      {TMirrorOptions{moUseStencil, moOpaque}, {}},
  };
  // Colour writing has to be on to begin with, so that switching it off and on again appears in
  // the log as a pair of calls.
  rci.GLStates->SetGLColorWriting(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.Bits());
    mirror->SetMirrorOptions(c.options);
    RenderScene();
    EXPECT_EQ(gl.CallsOf("glColorMask"), c.masks);
    // The mirror's shape is drawn twice: once to mark the stencil area and once as the visible
    // surface. With no options set, only the second remains.
    EXPECT_EQ(gl.CountOf("glBegin"), 2u) << "the marked area and the surface";
    EXPECT_EQ(Drawn(0.5f), 2u);
  }
}
