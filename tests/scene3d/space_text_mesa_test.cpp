// Extruded text drawn by Mesa in a memory context: a white "H" facing the
// camera covers the centre of the view with its cross bar and leaves the
// counters above and below it open; turned a quarter about y it shows its
// side, a band as wide as the extrusion. Runs on Mesa's surfaceless EGL
// platform; without it these tests fail.

#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/gl_win32_context.h"
#include "engine3d/render_context_info.h"
#include "platform/rtl/assertions.h"
#include "scene3d/space_text.h"
#include "tests/engine3d/working_engine_log.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace space_text_mesa_test {

// 64 pixels across one em: the view spans -0.5 .. 0.5 in x and y.
constexpr int kSize = 64;

class MesaSpaceText : public ::testing::Test {
protected:
  void SetUp() override {
    EngineShutdown();
    EngineStartup();
    ASSERT_TRUE(folder.isValid());
    engine_test_support::InstallWorkingEngineLog(folder.path());
    context = std::make_unique<TGLWin32Context>();
    context->SetManager(GLContextManager());
    context->CreateMemoryContext(nullptr, kSize, kSize, 1);
    text = std::make_unique<TGLSpaceText>(nullptr);
    text->SetText(QStringLiteral("H"));
    text->Adjust()->SetHorz(haCenter);
    text->Adjust()->SetVert(vaCenter);
  }
  void TearDown() override {
    context->Activate();
    text.reset();
    FreeFontManager();
    while (ThreadCurrentContext()) ThreadCurrentContext()->Deactivate();
    context.reset();
    EngineShutdown();
  }
  // Clears to black, draws the text in white without lighting under an
  // orthographic view after `place` has set the model-view matrix, and reads
  // the pixels back (RGBA, bottom row first).
  std::vector<uint8_t> Draw(const std::function<void(TGLExtensionsAndEntryPoints&)>& place) {
    context->Activate();
    TGLExtensionsAndEntryPoints& gl = context->GL();
    TRenderContextInfo rci{};
    rci.GLStates = &context->GLStates();
    rci.PipelineTransformation = &context->PipelineTransformation();
    gl.Viewport(0, 0, kSize, kSize);
    gl.ClearColor(0, 0, 0, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    // Orthographic: x, y in -0.5 .. 0.5, z in -1 .. 1.
    const GLfloat ortho[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadMatrixf(ortho);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    place(gl);
    gl.Color3f(1, 1, 1);
    text->DoRender(rci, false, false);
    text->BuildList(rci);
    std::vector<uint8_t> pixels(size_t{kSize} * kSize * 4);
    gl.ReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    context->Deactivate();
    return pixels;
  }
  static bool Lit(const std::vector<uint8_t>& pixels, int x, int y) {
    return pixels[(size_t(y) * kSize + x) * 4] > 128;
  }
  // Pixel column of an x in em units.
  static int Column(float x) { return static_cast<int>((x + 0.5f) * kSize); }

  QTemporaryDir folder;
  std::unique_ptr<TGLWin32Context> context;
  std::unique_ptr<TGLSpaceText> text;
};

TEST_F(MesaSpaceText, AnHFacingTheCameraCoversTheCentreWithItsCrossBar) {
  text->SetExtrusion(0.2f);
  const std::vector<uint8_t> pixels = Draw([](TGLExtensionsAndEntryPoints&) {});
  EXPECT_TRUE(Lit(pixels, kSize / 2, kSize / 2)) << "the cross bar";
  // The counters above and below the bar, between the stems, stay dark, as do
  // the corners outside the letter.
  EXPECT_FALSE(Lit(pixels, kSize / 2, kSize / 2 + 12));
  EXPECT_FALSE(Lit(pixels, kSize / 2, kSize / 2 - 12));
  EXPECT_FALSE(Lit(pixels, 1, 1));
  EXPECT_FALSE(Lit(pixels, kSize - 2, kSize - 2));
  // The stems run the letter's height: 0.688 em, 44 pixels.
  int stem = 0;
  const int left = Column(-0.25f);
  for (int y = 0; y < kSize; ++y) stem += Lit(pixels, left, y) ? 1 : 0;
  EXPECT_NEAR(stem, 44, 2);
}

TEST_F(MesaSpaceText, TurnedAQuarterItsSideIsABandAsWideAsTheExtrusion) {
  for (const float extrusion : {0.2f, 0.4f}) {
    text->SetExtrusion(extrusion);
    // Object z runs to the view's x: the side spans x from -extrusion to 0.
    const std::vector<uint8_t> pixels = Draw([](TGLExtensionsAndEntryPoints& gl) { gl.Rotatef(90, 0, 1, 0); });
    int lit = 0, firstLit = -1, lastLit = -1;
    for (int x = 0; x < kSize; ++x)
      if (Lit(pixels, x, kSize / 2)) {
        ++lit;
        if (firstLit < 0) firstLit = x;
        lastLit = x;
      }
    EXPECT_NEAR(lit, extrusion * kSize, 1.5) << extrusion;
    EXPECT_EQ(lastLit - firstLit + 1, lit) << "one band";
    EXPECT_NEAR(firstLit, Column(-extrusion), 1.5) << extrusion;
    EXPECT_NEAR(lastLit, Column(0) - 1, 1.5) << extrusion;
  }
}

TEST_F(MesaSpaceText, ANegativeExtrusionIsRefusedAndDrawsAsBefore) {
  text->SetExtrusion(0.2f);
  EXPECT_THROW(text->SetExtrusion(-1), EAssertionFailed);
  EXPECT_EQ(text->Extrusion(), 0.2f);
  const std::vector<uint8_t> pixels = Draw([](TGLExtensionsAndEntryPoints&) {});
  EXPECT_TRUE(Lit(pixels, kSize / 2, kSize / 2));
}

}  // namespace space_text_mesa_test
