// A proxy drawn by Mesa into an off-screen buffer through a camera: the red
// square of a hidden master shows at the proxy's place and not at the
// master's. Runs on Mesa's surfaceless EGL platform; without it this test
// fails.

#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/gl_win32_context.h"
#include "engine3d/render_context_info.h"
#include "engine3d/transformation.h"
#include "platform/ui/component.h"
#include "scene3d/camera.h"
#include "scene3d/direct_objects.h"
#include "scene3d/stage.h"
#include "tests/engine3d/working_engine_log.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <array>
#include <memory>

namespace proxy_mesa_test {

// Renders a hidden master, its proxy and a camera in a real GL context, then reads single pixels
// back and compares them with exact colours. The scene lives in an inner scope, so its objects are
// gone before the context they drew with is reset. The image size feeds the memory context, the
// viewport, the camera and the sampled positions alike, which keeps them in step.
constexpr int kSize = 32;
using TRgba = std::array<uint8_t, 4>;
// Both colours use only 0 and 255, which the float components 0 and 1 convert to exactly, so the
// pixels can be compared without a tolerance.
constexpr TRgba kClear{0, 0, 255, 255};
constexpr TRgba kRed{255, 0, 0, 255};

}  // namespace proxy_mesa_test

namespace pmt = proxy_mesa_test;

TEST(MesaProxy, HiddenMastersSquareShowsAtTheProxysPlace) {
  EngineShutdown();
  EngineStartup();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  engine_test_support::InstallWorkingEngineLog(folder.path());
  auto context = std::make_unique<TGLWin32Context>();
  context->SetManager(GLContextManager());
  context->CreateMemoryContext(nullptr, pmt::kSize, pmt::kSize, 1);
  {
    TComponent form(nullptr);
    auto* scene = new TGLStage(&form);
    auto* master = new TGLDirectOpenGL(&form);
    master->OnRender = [](TObject*, TRenderContextInfo&) {
      TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
      gl.Color3f(1, 0, 0);
      gl.Begin(GL_QUADS);
      gl.Vertex3f(-0.5f, -0.5f, 0);
      gl.Vertex3f(0.5f, -0.5f, 0);
      gl.Vertex3f(0.5f, 0.5f, 0);
      gl.Vertex3f(-0.5f, 0.5f, 0);
      gl.End();
    };
    // Hiding the master stops its own drawing only; its OnRender must still run when the proxy
    // draws it.
    master->SetVisible(false);
    scene->Objects()->AddChild(master);
    auto* proxy = new TGLProxyObject(&form);
    proxy->Position()->SetPoint(2, 0, 0);
    proxy->SetMasterObject(master);
    scene->Objects()->AddChild(proxy);
    // An orthogonal camera 10 units back: focal length 12.5 makes the view 8
    // units wide, so x = 2 lands three quarters across.
    auto* camera = new TGLCamera(&form);
    camera->SetCameraStyle(csOrthogonal);
    camera->SetFocalLength(12.5f);
    camera->Position()->SetPoint(0, 0, 10);
    scene->Objects()->AddChild(camera);

    context->Activate();
    TGLExtensionsAndEntryPoints& gl = context->GL();
    gl.Viewport(0, 0, pmt::kSize, pmt::kSize);
    gl.ClearColor(0, 0, 1, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    TRenderContextInfo rci{};
    rci.GLStates = &context->GLStates();
    rci.PipelineTransformation = &context->PipelineTransformation();
    rci.objectsSorting = osRenderBlendedLast;
    rci.visibilityCulling = vcNone;
    rci.PipelineTransformation->IdentityAll();
    camera->ApplyPerspective(TRectangle{0, 0, pmt::kSize, pmt::kSize}, pmt::kSize, pmt::kSize, 96);
    camera->Apply();
    scene->Objects()->Render(rci);
    const auto pixel = [&](int x, int y) {
      pmt::TRgba value{};
      gl.ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, value.data());
      return value;
    };
    // Eight units over 32 pixels give 4 pixels a unit, so x = 2 falls at 16 + 2 * 4 = 24. The
    // square reaches 2 pixels to each side of that centre, which puts (24, 16) inside it and row
    // 30 well outside.
    EXPECT_EQ(pixel(pmt::kSize * 3 / 4, pmt::kSize / 2), pmt::kRed) << "at the proxy";
    EXPECT_EQ(pixel(pmt::kSize / 2, pmt::kSize / 2), pmt::kClear) << "not at the hidden master";
    EXPECT_EQ(pixel(pmt::kSize * 3 / 4, pmt::kSize - 2), pmt::kClear) << "a unit square, not more";
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Handles are released while the context is still active, because GL objects can only be
    // deleted in a current context.
    scene->Objects()->DestroyHandles();
    context->Deactivate();
  }
  context.reset();
  EngineShutdown();
}
