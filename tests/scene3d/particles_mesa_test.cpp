// A particles container drawn by Mesa into an off-screen buffer: its
// template, a red square, never shows; a particle cloned from it shows where
// it lives, moves with the inertia it inherited, and is gone once killed. The
// camera matrices are set by hand. Runs on Mesa's surfaceless EGL platform;
// without it these tests fail.

#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/gl_win32_context.h"
#include "engine3d/render_context_info.h"
#include "engine3d/vector_geometry.h"
#include "platform/ui/component.h"
#include "scene3d/behaviours.h"
#include "scene3d/movement_behaviours.h"
#include "scene3d/particles.h"
#include "scene3d/stage.h"
#include "tests/engine3d/working_engine_log.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <array>
#include <memory>

namespace particles_mesa_test {

constexpr int kSize = 32;
using TRgba = std::array<uint8_t, 4>;
constexpr TRgba kClear{0, 0, 255, 255};
constexpr TRgba kRed{255, 0, 0, 255};

// A red unit square in its xy plane, centred on its origin.
class TParticleSquare : public TGLImmaterialSceneObject {
public:
  using TGLImmaterialSceneObject::TGLImmaterialSceneObject;
  static const TGLSceneObjectClass& StaticClass() {
    static const TGLSceneObjectClass info("TMesaParticleSquare", &TGLImmaterialSceneObject::StaticClass(),
                                          &TGLSceneObjectClass::Construct<TParticleSquare>);
    return info;
  }
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }
  void BuildList(TRenderContextInfo& /*rci*/) override {
    TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
    gl.Color3f(1, 0, 0);
    gl.Begin(GL_QUADS);
    gl.Vertex3f(-0.5f, -0.5f, 0);
    gl.Vertex3f(0.5f, -0.5f, 0);
    gl.Vertex3f(0.5f, 0.5f, 0);
    gl.Vertex3f(-0.5f, 0.5f, 0);
    gl.End();
  }
};

class MesaParticles : public ::testing::Test {
protected:
  void SetUp() override {
    EngineShutdown();
    EngineStartup();
    ASSERT_TRUE(folder.isValid());
    engine_test_support::InstallWorkingEngineLog(folder.path());
    form = std::make_unique<TComponent>(nullptr);
    scene = new TGLStage(form.get());
    particles = new TGLParticles(form.get());
    scene->Objects()->AddChild(particles);
    context = std::make_unique<TGLWin32Context>();
    context->SetManager(GLContextManager());
    context->CreateMemoryContext(nullptr, kSize, kSize, 1);
  }
  void TearDown() override {
    context->Activate();
    scene->Objects()->DestroyHandles();
    context->Deactivate();
    form.reset();
    context.reset();
    EngineShutdown();
  }
  // Clears, draws the scene through a parallel projection four units wide
  // looking down -z, and reads the pixel at (x, y).
  TRgba RenderPixel(int x, int y) {
    context->Activate();
    TGLExtensionsAndEntryPoints& gl = context->GL();
    gl.Viewport(0, 0, kSize, kSize);
    gl.ClearColor(0, 0, 1, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    TRenderContextInfo rci{};
    rci.GLStates = &context->GLStates();
    rci.PipelineTransformation = &context->PipelineTransformation();
    rci.objectsSorting = osNone;
    rci.visibilityCulling = vcNone;
    TMatrix4f projection;
    MakeScalingMatrix(TVector3f{{{0.5f, 0.5f, -0.1f}}}, projection);
    rci.PipelineTransformation->SetProjectionMatrix(projection);
    rci.PipelineTransformation->SetViewMatrix(IdentityHmgMatrix);
    rci.PipelineTransformation->SetModelMatrix(IdentityHmgMatrix);
    scene->Objects()->Render(rci);
    TRgba pixel{};
    gl.ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    context->Deactivate();
    return pixel;
  }
  TRgba RenderCentre() { return RenderPixel(kSize / 2, kSize / 2); }

  QTemporaryDir folder;
  std::unique_ptr<TComponent> form;
  TGLStage* scene = nullptr;
  TGLParticles* particles = nullptr;
  std::unique_ptr<TGLWin32Context> context;
};

}  // namespace particles_mesa_test

namespace pamt = particles_mesa_test;
using pamt::MesaParticles;

TEST_F(MesaParticles, TheTemplateNeverShowsItsMovingCloneDoesUntilKilled) {
  // The template sits one unit left of the centre and drifts right at one
  // unit a second.
  auto* square = new pamt::TParticleSquare(form.get());
  particles->AddChild(square);
  square->Position()->SetPoint(-1, 0, 0);
  auto* inertia = static_cast<TGLBInertia*>(square->AddNewBehaviour(TGLBInertia::StaticClass()));
  inertia->SetDampingEnabled(false);
  inertia->TranslationSpeed()->SetVector(1, 0, 0);
  // Pixel column 8 is x = -1, the template's place.
  EXPECT_EQ(RenderPixel(8, pamt::kSize / 2), pamt::kClear) << "the template is not drawn";

  TGLBaseSceneObject* particle = particles->CreateParticle();
  EXPECT_EQ(RenderPixel(8, pamt::kSize / 2), pamt::kRed) << "the particle starts at the template's place";
  EXPECT_EQ(RenderCentre(), pamt::kClear);

  scene->Progress(1, 1);
  EXPECT_EQ(RenderCentre(), pamt::kRed) << "after a second the particle reached the centre";
  EXPECT_EQ(RenderPixel(8, pamt::kSize / 2), pamt::kClear) << "and the template did not follow into view";

  particles->KillParticle(particle);
  EXPECT_EQ(RenderCentre(), pamt::kClear);
  EXPECT_EQ(RenderPixel(8, pamt::kSize / 2), pamt::kClear);
}
