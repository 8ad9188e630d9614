// Textures drawn by Mesa in memory contexts: a bitmap on a quad that fills the
// viewport reads back as its pixels, a new bitmap shows at the next render,
// a context sharing the first draws the texture without a second upload, and
// a picture file that cannot be read gives the error picture until the image
// changes.
// Runs on Mesa's surfaceless EGL platform; without it these tests fail.

#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/gl_image.h"
#include "engine3d/gl_win32_context.h"
#include "engine3d/render_context_info.h"
#include "engine3d/texture.h"
#include "engine3d/texture_images.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/png_image.h"
#include "tests/engine3d/working_engine_log.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <functional>
#include <iterator>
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

// The texture's level 0 as RGB bytes, rows bottom up.
std::vector<uint8_t> ReadBackRGB(TGLWin32Context* context, TGLTexture& texture) {
  context->Activate();
  TGLImage back;
  const bool read = back.AssignFromTexture(&texture.TextureHandle(), false, tfRGB8, GL_RGB, GL_UNSIGNED_BYTE);
  context->Deactivate();
  if (!read) return {};
  return std::vector<uint8_t>(back.Data(), back.Data() + size_t(back.Width()) * size_t(back.Height()) * 3);
}

QString LogText(const QTemporaryDir& folder) {
  QFile file(folder.path() + "/engine.log");
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST_F(MesaTextures, APictureFileThatCannotBeReadShowsTheErrorPictureUntilTheImageChanges) {
  // A good 8 x 4 RGB picture: pixel (x, line) is red 30 x, green 50 line, blue 9.
  TPngImage png;
  png.CreateBlank(COLOR_RGB, 8, 8, 4);
  for (int line = 0; line < 4; ++line)
    for (int x = 0; x < 8; ++x) {
      uint8_t* pixel = png.ScanLine(line) + x * 3;  // blue, green, red
      pixel[0] = 9, pixel[1] = static_cast<uint8_t>(50 * line), pixel[2] = static_cast<uint8_t>(30 * x);
    }
  const QString good = folder.path() + "/good.png";
  png.SaveToFile(good);
  QFile goodFile(good);
  ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
  const QByteArray goodBytes = goodFile.readAll();
  ASSERT_GT(goodBytes.size(), 40);
  const QByteArray damaged[] = {
      goodBytes.left(goodBytes.size() / 2),                  // cut off in its pixel data
      goodBytes.left(8) + QByteArray(64, '\x5A'),            // a PNG signature and nothing of a PNG behind it
      QByteArray(),                                          // empty
  };
  TGLImage errorPicture;
  errorPicture.SetErrorImage();
  const std::vector<uint8_t> errorBytes(errorPicture.Data(), errorPicture.Data() + 64 * 64 * 3);
  TGLWin32Context* context = Make();

  for (size_t i = 0; i < std::size(damaged); ++i) {
    const QString name = folder.path() + QStringLiteral("/damaged%1.png").arg(i);
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(damaged[i]);
    file.close();
    texture = std::make_unique<TGLTexture>(nullptr);
    texture->SetImageClassName(QStringLiteral("TGLPicFileImage"));
    auto* image = static_cast<TGLPicFileImage*>(texture->Image());
    image->SetPictureFileName(name);
    texture->SetTextureMode(tmReplace);
    texture->SetMinFilter(miNearest);
    texture->SetDisabled(false);

    Render(context);
    EXPECT_EQ(ReadBackRGB(context, *texture), errorBytes) << i;
    EXPECT_TRUE(LogText(folder).contains(QStringLiteral("TGLPicFileImage: can't read picture ") + name))
        << i << LogText(folder).toStdString();

    // The file is read again when the image changes.
    image->SetPictureFileName(good);
    Render(context);
    const std::vector<uint8_t> shown = ReadBackRGB(context, *texture);
    ASSERT_EQ(shown.size(), size_t(8 * 4 * 3)) << i;
    for (int row = 0; row < 4; ++row)
      for (int x = 0; x < 8; ++x) {
        const int line = 3 - row;  // texture rows run bottom up
        const uint8_t* p = &shown[(size_t(row) * 8 + x) * 3];
        EXPECT_EQ(std::vector<int>(p, p + 3), std::vector<int>({30 * x, 50 * line, 9})) << i << ": " << x << "," << row;
      }
  }
}

TEST_F(MesaTextures, TexturesOfNoSizeOrBeyondTheDriversLimitDrawWithoutFailing) {
  TGLWin32Context* context = Make();
  context->Activate();
  const GLint limit = static_cast<GLint>(context->GLStates().MaxTextureSize());
  context->Deactivate();
  ASSERT_GT(limit, 0);
  struct TCase {
    const char* name;
    std::function<void(TGLTexture&)> shape;
  };
  const TCase cases[] = {
      {"an empty bitmap", [](TGLTexture& t) { t.Assign(std::make_unique<TBitmap>().get()); }},
      // Wider than any driver takes (65536 x 65536 goes the same way, but
      // makes the driver hold a blank texture of its largest size, 1 GiB).
      {"a blank 65536 x 2 image",
       [](TGLTexture& t) {
         t.SetImageClassName(QStringLiteral("TGLBlankImage"));
         auto* blank = static_cast<TGLBlankImage*>(t.Image());
         blank->SetWidth(65536);
         blank->SetHeight(2);
       }},
  };
  for (const TCase& c : cases) {
    texture = std::make_unique<TGLTexture>(nullptr);
    c.shape(*texture);
    texture->SetMinFilter(miNearest);
    texture->SetDisabled(false);
    Render(context);  // no GL error (checked there), nothing raised
    EXPECT_LE(texture->TexWidth(), limit) << c.name;
    EXPECT_LE(texture->TexHeight(), limit) << c.name;
    texture.reset();
  }
}

}  // namespace texture_mesa_test
