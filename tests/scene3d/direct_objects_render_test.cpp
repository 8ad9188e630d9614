// Direct-GL objects, render points, proxies, cameras and lights inside a
// render pass against the recording GL table: where and how often the drawing
// events run, and what a camera or a light leaves out.

#include "engine3d/base/multitexture_coordinator.h"
#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/transformation.h"
#include "scene3d/camera.h"
#include "scene3d/direct_objects.h"
#include "scene3d/light_source.h"
#include "scene3d/stage.h"
#include "tests/engine3d/recording_context.h"
#include "tests/engine3d/recording_render_fixture.h"
#include "tests/scene3d/scene_test_support.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace direct_objects_render_test {

using engine_test_support::TRecordingContext;

// Where a drawing event ran: its label and the translation of the model matrix.
struct TDrawn {
  std::string label;
  float x, y, z;
  // Compares the floats exactly. That works because the tests place objects at values such as 0.5
  // and -3, which floats and their sums hold without rounding.
  bool operator==(const TDrawn&) const = default;
};

// Lets GoogleTest print a readable list when two drawing logs differ; it has to stay in the
// namespace of TDrawn to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const TDrawn& d) {
  return out << d.label << "@(" << d.x << ", " << d.y << ", " << d.z << ")";
}

class DirectObjectsRender : public scene3d_test_support::TRecordedStageTest {
protected:
  // The stage is made last, when the engine is started and the recording context is there for it
  // to draw into.
  void SetUp() override {
    EngineStartup();
    StartRecordingContext();
    MakeRecordedStage();
  }
  // A direct-GL object that logs where it draws.
  TGLDirectOpenGL* AddDrawer(TGLBaseSceneObject* parent, const std::string& label, float x, float y, float z) {
    auto* object = new TGLDirectOpenGL(form.get());
    object->Position()->SetPoint(x, y, z);
    // The label is captured by value because the handler runs long after this call has returned;
    // the fixture, captured by pointer, holds the log it writes to.
    object->OnRender = [this, label](TObject*, TRenderContextInfo& pass) {
      // The W row holds the accumulated translation, so the entry shows where the object lands in
      // the scene and not its own Position.
      const TMatrix4f model = pass.PipelineTransformation->ModelMatrix();
      drawn.push_back({label, model.W.X, model.W.Y, model.W.Z});
    };
    parent->AddChild(object);
    return object;
  }
  TGLProxyObject* AddProxy(TGLBaseSceneObject* parent, TGLBaseSceneObject* master, float x, float y, float z) {
    auto* proxy = new TGLProxyObject(form.get());
    proxy->Position()->SetPoint(x, y, z);
    // The master may be any object of the scene, even the parent the proxy is about to be added
    // to.
    proxy->SetMasterObject(master);
    parent->AddChild(proxy);
    return proxy;
  }
  // Hides the base method and empties the log first, so the result covers exactly one pass. It is
  // returned as a copy that later passes leave unchanged.
  std::vector<TDrawn> RenderScene() {
    drawn.clear();
    TRecordedStageTest::RenderScene();
    return drawn;
  }
  size_t Logged(const std::string& prefix) const {
    // A search with rfind limited to position 0 is a starts-with test, so a call is counted
    // whatever its arguments.
    return static_cast<size_t>(std::count_if(gl.Log().begin(), gl.Log().end(),
                                             [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
  }
  TGLBaseSceneObject* Root() const { return scene->Objects(); }

  std::vector<TDrawn> drawn;
};

}  // namespace direct_objects_render_test

namespace dort = direct_objects_render_test;
using dort::DirectObjectsRender;
using dort::TDrawn;

TEST_F(DirectObjectsRender, TwoProxiesDrawAHiddenMasterAndItsSubtreeAtEachPlace) {
  TGLDirectOpenGL* master = AddDrawer(Root(), "master", 0.5f, 0, 0);
  AddDrawer(master, "child", 0, 1, 0);
  // Hidden, the master logs nothing at its own place, so each entry below comes from a proxy.
  master->SetVisible(false);
  AddProxy(Root(), master, 2, 0, 0);
  TGLProxyObject* second = AddProxy(Root(), master, -3, 1, 0);

  // pooTransformation: the master's own placement inside each proxy's place.
  EXPECT_EQ(RenderScene(), (std::vector<TDrawn>{{"master", 2.5f, 0, 0},
                                                {"child", 2.5f, 1, 0},
                                                {"master", -2.5f, 1, 0},
                                                {"child", -2.5f, 2, 0}}));
  // Without pooTransformation the master's own offset of 0.5 is dropped: it lands at -3 instead of
  // -3 + 0.5 = -2.5. The child keeps its offset from the master, so its y is still 1 + 1 = 2.
  second->SetProxyOptions(TGLProxyObjectOptions{pooObjects});
  EXPECT_EQ(RenderScene(), (std::vector<TDrawn>{{"master", 2.5f, 0, 0},
                                                {"child", 2.5f, 1, 0},
                                                {"master", -3, 1, 0},
                                                {"child", -3, 2, 0}}));
  second->SetProxyOptions(TGLProxyObjectOptions{pooEffects, pooTransformation});
  EXPECT_EQ(RenderScene().size(), 2u) << "without pooObjects the second proxy draws nothing of the master";
  EXPECT_FALSE(rci.proxySubObject) << "the pass's record is as before";
}

TEST_F(DirectObjectsRender, ProxyBelowItsOwnMasterDrawsItOnceAtItsPlace) {
  TGLDirectOpenGL* master = AddDrawer(Root(), "master", 0, 0, 0);
  // The proxy is both a child of the master and a reference to it, a cycle that would recurse
  // without end if the proxy did not notice being entered again.
  TGLProxyObject* proxy = AddProxy(master, master, 1, 0, 0);
  AddDrawer(proxy, "proxy's child", 0, 0, 1);
  // The master draws itself, then the proxy below it draws the master again at
  // the proxy's place; inside that drawing the proxy is reached once more and
  // draws nothing, and the proxy's own child is drawn once.
  const std::vector<TDrawn> result = RenderScene();
  EXPECT_EQ(result, (std::vector<TDrawn>{{"master", 0, 0, 0}, {"master", 1, 0, 0}, {"proxy's child", 1, 0, 1}}));
  // Skipping the nested draw must not leave a structure change pending on the proxy.
  EXPECT_FALSE(proxy->Changes().Contains(ocStructure));
}

TEST_F(DirectObjectsRender, DirectGLRunsEveryPassOrOncePerStructureChangeInItsList) {
  int calls = 0;
  auto* direct = new TGLDirectOpenGL(form.get());
  TGLMultitextureCoordinator* coordinator = ThreadMultitextureCoordinator();
  // Stops the test here, because the handler below dereferences the coordinator.
  ASSERT_NE(coordinator, nullptr);
  direct->OnRender = [&](TObject* sender, TRenderContextInfo&) {
    EXPECT_EQ(sender, direct);
    EXPECT_EQ(coordinator->MapTexCoordMode(), mtcmMain) << "texture coordinates reach the main unit";
    // Changes the mapping on purpose: the next run expects mtcmMain again, so the object has to
    // set the mode before every call of the handler, not just once.
    coordinator->MapTexCoordToNull();
    ++calls;
  };
  Root()->AddChild(direct);
  for (int i = 0; i < 3; ++i) RenderScene();
  EXPECT_EQ(calls, 3) << "direct drawing: every pass";
  EXPECT_EQ(Logged("glCallList"), 0u);

  direct->SetUseBuildList(true);
  // The three direct passes left the counter at 3, so it starts again for the list case.
  calls = 0;
  for (int i = 0; i < 3; ++i) RenderScene();
  EXPECT_EQ(calls, 1) << "compiled once";
  EXPECT_EQ(Logged("glCallList"), 1u) << "the last pass replays the list";
  // Marks the list as out of date. Of the two passes that follow only the first compiles, which
  // takes the counter from 1 to 2.
  direct->StructureChanged();
  for (int i = 0; i < 2; ++i) RenderScene();
  EXPECT_EQ(calls, 2) << "compiled again after the change";
}

TEST_F(DirectObjectsRender, RenderPointRunsItsCallBacksInEveryPass) {
  auto* point = new TGLRenderPoint(form.get());
  Root()->AddChild(point);
  std::vector<std::string> log;
  point->RegisterCallBack([&](TObject* sender, TRenderContextInfo&) { log.push_back(sender == point ? "1" : "?"); },
                          nullptr);
  point->RegisterCallBack([&](TObject*, TRenderContextInfo&) { log.push_back("2"); }, nullptr);
  RenderScene();
  RenderScene();
  // Both entries appear again in the second pass, in the order of registration, so running a
  // callback does not use it up.
  EXPECT_EQ(log, (std::vector<std::string>{"1", "2", "1", "2"}));
}

TEST_F(DirectObjectsRender, CamerasAndLightsDrawOnlyTheirChildren) {
  auto* camera = new TGLCamera(form.get());
  camera->Position()->SetPoint(0, 0, 5);
  Root()->AddChild(camera);
  auto* light = new TGLLightSource(form.get());
  light->Position()->SetPoint(1, 0, 0);
  Root()->AddChild(light);
  AddDrawer(camera, "under the camera", 0, 1, 0);
  AddDrawer(light, "under the light", 0, 2, 0);
  // Camera and light still place their children: (0, 1, 0) under the camera at (0, 0, 5) gives (0,
  // 1, 5), and (0, 2, 0) under the light at (1, 0, 0) gives (1, 2, 0).
  EXPECT_EQ(RenderScene(), (std::vector<TDrawn>{{"under the camera", 0, 1, 5}, {"under the light", 1, 2, 0}}));
  EXPECT_EQ(Logged("glNewList"), 0u) << "neither compiles a list";
  EXPECT_EQ(Logged("glCallList"), 0u);
  // Zero is never a valid display list name in OpenGL, so it means that the light has no list,
  // even when asked for one directly.
  EXPECT_EQ(light->GetHandle(rci), 0u);
}
