// The particles container inside a render pass against the recording GL
// table: the template is never drawn, the live particles are drawn between the
// before- and after-render events, and the dotted edge cube draws each of its
// twelve edges once with its line state.

#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/state_cache.h"
#include "engine3d/transformation.h"
#include "engine3d/vector_geometry.h"
#include "scene3d/direct_objects.h"
#include "scene3d/particles.h"
#include "scene3d/stage.h"
#include "tests/engine3d/recording_context.h"
#include "tests/engine3d/recording_render_fixture.h"
#include "tests/scene3d/recorded_edges.h"
#include "tests/scene3d/scene_test_support.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace particles_render_test {

using engine_test_support::TRecordingContext;
using scene3d_test_support::CubeEdges;
using scene3d_test_support::DrawnEdges;

// Each test renders a stage that holds the container under test. The container's two events and
// the template's render handler append to one list, so a single comparison checks both which
// objects drew and in what order. The GL log kept beside it shows the calls the edge cube made.
class ParticlesRender : public scene3d_test_support::TRecordedStageTest {
protected:
  void SetUp() override {
    EngineStartup();
    StartRecordingContext();
    MakeRecordedStage();
    particles = new TGLParticles(form.get());
    scene->Objects()->AddChild(particles);
    // An event raised with another sender is logged as "?", so a wrong sender fails the order
    // comparison as well.
    particles->OnBeforeRenderParticles = [this](TObject* sender, TRenderContextInfo&) {
      drawn.push_back(sender == particles ? "before" : "?");
      // The log length at this moment separates the GL calls made before the particles from those
      // made by them and after them.
      logAtBefore = gl.Log().size();
    };
    particles->OnAfterRenderParticles = [this](TObject* sender, TRenderContextInfo&) {
      drawn.push_back(sender == particles ? "after" : "?");
    };
  }
  // A template that logs which object draws: the template or a particle.
  TGLDirectOpenGL* AddDrawingTemplate() {
    auto* drawer = new TGLDirectOpenGL(form.get());
    // The clones run this same handler, but the captured pointer stays that of the template, so
    // comparing it with the sender tells the two apart.
    drawer->OnRender = [this, drawer](TObject* sender, TRenderContextInfo&) {
      if (sender == drawer) {
        drawn.push_back("template");
        return;
      }
      // The template holds index 0, so the first live particle is logged as "particle 1".
      const auto* object = static_cast<TGLBaseSceneObject*>(sender);
      drawn.push_back("particle " + std::to_string(object->Index()));
    };
    particles->AddChild(drawer);
    return drawer;
  }
  // Hides the fixture's method of the same name, which is why the inner call is qualified:
  // unqualified it would call itself. The list is cleared first, so the result covers one pass
  // even when a test renders several times.
  std::vector<std::string> RenderScene() {
    drawn.clear();
    TRecordedStageTest::RenderScene();
    return drawn;
  }
  // Matches a whole logged call, arguments included.
  bool Logged(const std::string& call) const {
    return std::find(gl.Log().begin(), gl.Log().end(), call) != gl.Log().end();
  }

  TGLParticles* particles = nullptr;
  std::vector<std::string> drawn;
  size_t logAtBefore = 0;
};

}  // namespace particles_render_test

namespace prt = particles_render_test;
using prt::ParticlesRender;

TEST_F(ParticlesRender, OnlyLiveParticlesAreDrawnBetweenTheEvents) {
  AddDrawingTemplate();
  EXPECT_EQ(RenderScene(), (std::vector<std::string>{"before", "after"})) << "the template alone draws nothing";

  particles->CreateParticle();
  particles->CreateParticle();
  EXPECT_EQ(RenderScene(), (std::vector<std::string>{"before", "particle 1", "particle 2", "after"}));
  EXPECT_EQ(gl.CountOf("glBegin"), 0u) << "no edge cube unless asked for at run time";

  // A hidden particle is left out like any hidden object.
  particles->Children(1)->SetVisible(false);
  // Hiding does not remove the child, so the other particle keeps index 2.
  EXPECT_EQ(RenderScene(), (std::vector<std::string>{"before", "particle 2", "after"}));
}

TEST_F(ParticlesRender, TheEdgeCubeDrawsTwelveEdgesOnceWithItsLineState) {
  AddDrawingTemplate();
  particles->CreateParticle();
  particles->SetVisibleAtRunTime(true);
  // An edge length of 3 puts the edges 1.5 either side of the origin, the value given to CubeEdges
  // below.
  particles->SetCubeSize(3);
  particles->EdgeColor()->SetColor(0.5f, 0.25f, 1, 0.75f);
  // The cache starts away from every state the cube sets, so each shows as a
  // call.
  TGLStateCache& states = context->GLStates();
  states.Enable(stLighting);
  states.Disable(stLineStipple);
  states.Disable(stLineSmooth);
  states.Disable(stBlend);
  states.SetBlendFunc(bfOne, bfZero);
  states.SetLineWidth(4);
  states.SetLineStippleFactor(3);
  states.SetLineStipplePattern(0xFFFF);

  EXPECT_EQ(RenderScene(), (std::vector<std::string>{"before", "particle 1", "after"}));
  const std::vector<std::string> beforeParticles(gl.Log().begin(),
                                                 gl.Log().begin() + static_cast<std::ptrdiff_t>(logAtBefore));
  // Comparing first this part and then the whole log shows that the cube is complete before the
  // first event and that no edge is drawn again later.
  EXPECT_EQ(prt::DrawnEdges(beforeParticles), prt::CubeEdges(1.5f)) << "the cube comes before the particles";
  EXPECT_EQ(prt::DrawnEdges(gl.Log()), prt::CubeEdges(1.5f));
  for (const char* call : {"glDisable(GL_LIGHTING)", "glEnable(GL_LINE_STIPPLE)", "glEnable(GL_LINE_SMOOTH)",
                           "glEnable(GL_BLEND)", "glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)",
                           "glLineWidth(1)", "glColor3f(0.5, 0.25, 1)"})
    EXPECT_TRUE(Logged(call)) << call;
  // Factor and pattern are separate states here, so more than one stipple call may be logged; the
  // last one must carry both final values. The pattern appears in decimal, 0xAAAA as 43690.
  const std::vector<std::string> stipple = gl.CallsOf("glLineStipple");
  ASSERT_FALSE(stipple.empty());
  EXPECT_EQ(stipple.back(), "glLineStipple(1, " + std::to_string(0xAAAA) + ")");
}

TEST_F(ParticlesRender, AContainerDrawsTheSameWhicheverFlagsItIsAskedWith) {
  AddDrawingTemplate();
  particles->CreateParticle();
  particles->SetVisibleAtRunTime(true);
  // DoRender is called directly for all four flag pairs, so the list and the GL log have to be
  // cleared by hand on each round.
  for (const bool self : {false, true}) {
    for (const bool children : {false, true}) {
      SCOPED_TRACE(std::to_string(self) + std::to_string(children));
      drawn.clear();
      gl.ClearLog();
      particles->DoRender(rci, self, children);
      EXPECT_EQ(drawn, (std::vector<std::string>{"before", "particle 1", "after"}));
      EXPECT_EQ(prt::DrawnEdges(gl.Log()).size(), 12u);
    }
  }
}
