// Textures drawn by Mesa in memory contexts: a bitmap on a quad that fills the
// viewport reads back as its pixels, a new bitmap shows at the next render,
// and a context sharing the first draws the texture without a second upload.
// Runs on Mesa's surfaceless EGL platform; without it these tests fail.

#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/gl_win32_context.h"
#include "engine3d/render_context_info.h"
#include "engine3d/texture.h"
#include "platform/ui/bitmap.h"
#include "tests/engine3d/working_engine_log.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <array>
#include <memory>
#include <vector>

namespace texture_mesa_test {

constexpr int kSize = 64;

// Uploads counted through a context's table.
int uploads = 0;
TGLEntry<void(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*)>::Function realTexImage2D =
    nullptr;
void CountingTexImage2D(GLenum target, GLint level, GLint format, GLsizei width, GLsizei height, GLint border,
                        GLenum client, GLenum type, const void* data) {
  if (level == 0) ++uploads;
  realTexImage2D(target, level, format, width, height, border, client, type, data);
}
// The same by texture name, where the driver offers direct state access.
TGLEntry<void(GLuint, GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*)>::Function
    realTextureImage2DEXT = nullptr;
void CountingTextureImage2DEXT(GLuint texture, GLenum target, GLint level, GLint format, GLsizei width,
                               GLsizei height, GLint border, GLenum client, GLenum type, const void* data) {
  if (level == 0) ++uploads;
  realTextureImage2DEXT(texture, target, level, format, width, height, border, client, type, data);
}

// Pixel (x, line) of a 24-bit picture: blue x * 4, green line * 4, red seed.
std::unique_ptr<TBitmap> Picture(uint8_t seed) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(kSize, kSize);
  for (int y = 0; y < kSize; ++y) {
    uint8_t* line = bitmap->ScanLine(y);
    for (int x = 0; x < kSize; ++x) {
      line[x * 3] = static_cast<uint8_t>(x * 4);
      line[x * 3 + 1] = static_cast<uint8_t>(y * 4);
      line[x * 3 + 2] = seed;
    }
  }
  return bitmap;
}

class MesaTextures : public ::testing::Test {
protected:
  void SetUp() override {
    EngineShutdown();
    EngineStartup();
    ASSERT_TRUE(folder.isValid());
    engine_test_support::InstallWorkingEngineLog(folder.path());
    // Contexts made after the service context share their names with it.
    GLContextManager()->StartServiceContext();
    uploads = 0;
  }
  void TearDown() override {
    while (ThreadCurrentContext()) ThreadCurrentContext()->Deactivate();
    texture.reset();
    contexts.clear();
    EngineShutdown();
  }
  TGLWin32Context* Make() {
    auto* context = new TGLWin32Context();
    context->SetManager(GLContextManager());
    contexts.emplace_back(context);
    context->CreateMemoryContext(nullptr, kSize, kSize, 1);
    context->Activate();
    // Count this context's uploads from here on.
    TGLExtensionsAndEntryPoints& gl = context->GL();
    realTexImage2D = gl.TexImage2D.Address();
    gl.TexImage2D.Bind(&CountingTexImage2D);
    realTextureImage2DEXT = gl.TextureImage2DEXT.Address();
    gl.TextureImage2DEXT.Bind(&CountingTextureImage2DEXT);
    context->Deactivate();
    return context;
  }
  // Renders the texture on a quad over the whole viewport and reads it back
  // (RGBA, bottom row first).
  std::vector<uint8_t> Render(TGLWin32Context* context) {
    context->Activate();
    TGLExtensionsAndEntryPoints& gl = context->GL();
    TRenderContextInfo rci{};
    rci.GLStates = &context->GLStates();
    rci.PipelineTransformation = &context->PipelineTransformation();
    gl.Viewport(0, 0, kSize, kSize);
    gl.ClearColor(0, 0, 0, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    texture->Apply(rci);
    gl.Begin(GL_QUADS);
    gl.TexCoord2f(0, 0);
    gl.Vertex2f(-1, -1);
    gl.TexCoord2f(1, 0);
    gl.Vertex2f(1, -1);
    gl.TexCoord2f(1, 1);
    gl.Vertex2f(1, 1);
    gl.TexCoord2f(0, 1);
    gl.Vertex2f(-1, 1);
    gl.End();
    texture->UnApply(rci);
    std::vector<uint8_t> pixels(size_t{kSize} * kSize * 4);
    gl.ReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    context->Deactivate();
    return pixels;
  }
  // The pixels read back against the picture: framebuffer row y shows bitmap
  // line kSize - 1 - y. The number of pixels that differ.
  static int Mismatches(const std::vector<uint8_t>& pixels, uint8_t seed) {
    int wrong = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const uint8_t* p = &pixels[(size_t(y) * kSize + x) * 4];
        const int line = kSize - 1 - y;
        if (p[0] != seed || p[1] != line * 4 || p[2] != x * 4) ++wrong;
      }
    return wrong;
  }

  QTemporaryDir folder;
  std::vector<std::unique_ptr<TGLWin32Context>> contexts;
  std::unique_ptr<TGLTexture> texture;
};

TEST_F(MesaTextures, ABitmapOnAQuadReadsBackAsItsPixelsAndANewOneShowsAtTheNextRender) {
  TGLWin32Context* context = Make();
  texture = std::make_unique<TGLTexture>(nullptr);
  texture->Assign(Picture(200).get());
  texture->SetTextureMode(tmReplace);
  texture->SetMinFilter(miNearest);
  texture->SetMagFilter(maNearest);
  texture->SetDisabled(false);

  const std::vector<uint8_t> first = Render(context);
  EXPECT_EQ(Mismatches(first, 200), 0);
  EXPECT_EQ(uploads, 1);
  EXPECT_EQ(texture->TexWidth(), kSize);

  EXPECT_EQ(Mismatches(Render(context), 200), 0);
  EXPECT_EQ(uploads, 1) << "an unchanged texture is not uploaded again";

  texture->Assign(Picture(60).get());
  EXPECT_EQ(Mismatches(Render(context), 60), 0);
  EXPECT_EQ(uploads, 2);
}

TEST_F(MesaTextures, AContextSharingTheFirstDrawsTheTextureWithoutASecondUpload) {
  TGLWin32Context* first = Make();
  TGLWin32Context* second = Make();
  texture = std::make_unique<TGLTexture>(nullptr);
  texture->Assign(Picture(120).get());
  texture->SetTextureMode(tmReplace);
  texture->SetMinFilter(miLinearMipmapLinear);
  texture->SetMagFilter(maNearest);
  texture->SetDisabled(false);

  EXPECT_EQ(Mismatches(Render(first), 120), 0);
  EXPECT_EQ(uploads, 1);
  first->Activate();
  const GLuint name = texture->Handle();
  first->Deactivate();

  EXPECT_EQ(Mismatches(Render(second), 120), 0);
  EXPECT_EQ(uploads, 1) << "the shared name already holds the picture";
  second->Activate();
  EXPECT_EQ(texture->Handle(), name);
  second->Deactivate();
}

}  // namespace texture_mesa_test
