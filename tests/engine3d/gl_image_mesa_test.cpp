// The engine's images against Mesa in memory contexts: a picture uploaded and
// read back, a read through a context that was not current, and frame-buffer
// reads. Runs on Mesa's surfaceless EGL platform; without it these tests fail.

#include "engine3d/engine_units.h"
#include "engine3d/gl_context_handle.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/gl_image.h"
#include "engine3d/gl_win32_context.h"
#include "engine3d/stage_log.h"
#include "platform/ui/bitmap.h"

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace gl_image_mesa_test {

using TPixel = std::array<uint8_t, 4>;

// Tests get raw pointers to contexts and texture handles, while the two vectors of the fixture own
// them. Objects made through Make and NewHandle therefore live until TearDown, which also cleans
// up after a test that an ASSERT ended early.
class MesaImages : public ::testing::Test {
protected:
  void SetUp() override {
    // The shutdown comes first so that engine state left in the process by an earlier test does
    // not leak into this one.
    EngineShutdown();
    EngineStartup();
    // A fatal failure here makes gtest skip the test body, but TearDown still runs, so it has to
    // cope with empty vectors.
    ASSERT_TRUE(folder.isValid());
    SetEngineLog(std::make_unique<TLogSession>(folder.path() + "/engine.log", lfNone, llAll, false, false, 0, false,
                                               true, false));
    GetEngineLog()->SetDisplayLogOnExitIfItContains({});
  }
  void TearDown() override {
    // The order matters. The texture handles go first, while their contexts still exist. Then the
    // loop asks anew for the thread's current context after each Deactivate, which also covers a
    // test that returned before its own Deactivate. After that the contexts can be destroyed, and
    // the engine is shut down last.
    handles.clear();
    while (ThreadCurrentContext()) ThreadCurrentContext()->Deactivate();
    contexts.clear();
    EngineShutdown();
  }
  TGLWin32Context* Make(int width, int height) {
    auto* context = new TGLWin32Context();
    context->SetManager(GLContextManager());
    // The vector takes ownership before the memory context is created, so a throwing creation
    // leaks nothing. The caller gets a context that this function has not activated.
    contexts.emplace_back(context);
    context->CreateMemoryContext(nullptr, width, height, 1);
    return context;
  }
  TGLTextureHandle* NewHandle(TGLTextureTarget target = ttTexture2D) {
    // The vector holds pointers, not handles, so the address returned here stays valid when a
    // later call makes the vector grow. The tests call this with a context active.
    handles.push_back(std::make_unique<TGLTextureHandle>());
    handles.back()->AllocateHandle();
    handles.back()->SetTarget(target);
    return handles.back().get();
  }
  // Pixel (x, line) of a 24-bit bitmap: blue x, green line, red 100 + x + line.
  static std::unique_ptr<TBitmap> Picture(int width, int height) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(width, height);
    for (int y = 0; y < height; ++y) {
      uint8_t* line = bitmap->ScanLine(y);
      for (int x = 0; x < width; ++x) {
        // The bytes of a 24-bit line run blue, green, red. In the largest picture used, 64 x 32,
        // red reaches 100 + 63 + 31 = 194, so no channel wraps, and blue and green together
        // identify each pixel.
        line[x * 3] = static_cast<uint8_t>(x);
        line[x * 3 + 1] = static_cast<uint8_t>(y);
        line[x * 3 + 2] = static_cast<uint8_t>(100 + x + y);
      }
    }
    return bitmap;
  }
  // This fits 4-byte pixels of level 0 and checks no bounds. In a 64 wide image, pixel (9, 1)
  // starts at byte (1 * 64 + 9) * 4 = 292.
  static TPixel At(TGLImage& image, int x, int y) {
    TPixel p;
    std::memcpy(p.data(), image.Data() + (static_cast<size_t>(y) * image.Width() + x) * 4, 4);
    return p;
  }

  QTemporaryDir folder;
  std::vector<std::unique_ptr<TGLTextureHandle>> handles;
  std::vector<std::unique_ptr<TGLWin32Context>> contexts;
};

TEST_F(MesaImages, BitmapUploadedAndReadBackKeepsItsPixelsBottomUp) {
  TGLWin32Context* context = Make(16, 16);
  context->Activate();
  auto bitmap = Picture(64, 32);
  TGLImage image;
  // The cast picks the Assign overload for graphics; there is another one for TPersistent.
  image.Assign(static_cast<TGraphic*>(bitmap.get()));
  TGLTextureHandle* texture = NewHandle();
  int32_t w = 0, h = 0, d = 0;
  TGLImage pending;
  // Registering fills in w, h and d, but a read of the texture is still refused until
  // NotifyDataUpdated. The failing read below therefore has to stay between the two calls.
  image.RegisterAsOpenGLTexture(texture, false, GL_RGBA8, w, h, d);
  EXPECT_FALSE(pending.AssignFromTexture(texture, false, tfRGBA8)) << "the texture's data is still pending";
  texture->NotifyDataUpdated();
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 32);

  TGLImage back;
  ASSERT_TRUE(back.AssignFromTexture(texture, false, tfRGBA8));
  ASSERT_EQ(back.Width(), 64);
  ASSERT_EQ(back.Height(), 32);
  EXPECT_EQ(back.ColorFormat(), static_cast<GLenum>(GL_RGBA));
  EXPECT_FALSE(back.Blank());
  EXPECT_EQ(back.LevelCount(), 1) << "Mesa names a format for levels never given: their width is 0";
  // Steps of 9 hit columns 0 and 63, so both edges of each row are compared.
  for (int row = 0; row < 32; ++row)
    for (int x = 0; x < 64; x += 9) {
      const int line = 31 - row;
      const TPixel expected = {static_cast<uint8_t>(100 + x + line), static_cast<uint8_t>(line),
                               static_cast<uint8_t>(x), 255};
      EXPECT_EQ(At(back, x, row), expected) << x << "," << row;
    }
  context->Deactivate();
}

TEST_F(MesaImages, MipmappedUploadReadsBackEveryLevel) {
  TGLWin32Context* context = Make(16, 16);
  context->Activate();
  auto bitmap = Picture(8, 4);
  TGLImage image;
  image.Assign(static_cast<TGraphic*>(bitmap.get()));
  int32_t w = 0, h = 0, d = 0;
  TGLTextureHandle* texture = NewHandle();
  // The second argument asks for mipmaps. The source has just its base level, so the chain 8 x 4,
  // 4 x 2, 2 x 1, 1 x 1 has to come from the upload.
  image.RegisterAsOpenGLTexture(texture, true, GL_RGBA8, w, h, d);
  texture->NotifyDataUpdated();
  TGLImage back;
  ASSERT_TRUE(back.AssignFromTexture(texture, false, tfRGBA8));
  EXPECT_EQ(back.LevelCount(), 4) << "8 x 4 down to 1 x 1";
  EXPECT_EQ(back.GetLevelWidth(3), 1);
  context->Deactivate();
}

TEST_F(MesaImages, CubeMapFacesGoUpAndComeBackInTheirPlaces) {
  TGLWin32Context* context = Make(16, 16);
  context->Activate();
  TGLImage cross;
  // A cross is three faces wide and four high, so 12 x 16 gives faces of 4 x 4.
  cross.SetWidth(12);
  cross.SetHeight(16);
  cross.SetBlank(false);
  for (int i = 0; i < 12 * 16; ++i) {
    // There are 192 pixels, so i fits in one byte and red alone tells them apart. A face in the
    // wrong place or turned the wrong way cannot compare equal.
    const uint8_t pixel[4] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i / 3), 7, 255};
    std::memcpy(cross.Data() + i * 4, pixel, 4);
  }
  ASSERT_TRUE(cross.ConvertCrossToCubeMap());
  TGLTextureHandle* texture = NewHandle(ttTextureCube);
  int32_t w = 0, h = 0, d = 0;
  cross.RegisterAsOpenGLTexture(texture, false, GL_RGBA8, w, h, d);
  texture->NotifyDataUpdated();

  TGLImage back;
  ASSERT_TRUE(back.AssignFromTexture(texture, false, tfRGBA8));
  EXPECT_TRUE(back.CubeMap());
  ASSERT_EQ(back.Width(), 4);
  ASSERT_EQ(back.DataSize(), cross.DataSize());
  // A 4 x 4 RGBA face takes 64 bytes. The comparison is with the converted image, so it covers the
  // way to the driver and back, not the conversion of the cross.
  for (int f = 0; f < 6; ++f)
    EXPECT_EQ(0, std::memcmp(back.GetLevelAddress(0, f), cross.GetLevelAddress(0, f), 64)) << "face " << f;
  context->Deactivate();
}

TEST_F(MesaImages, ArrayLayerMipmapsBuiltHereReachTheirLayersInTheDriver) {
  TGLWin32Context* context = Make(16, 16);
  context->Activate();
  // The levels are built by the engine, not by the driver.
  context->GL().SGIS_generate_mipmap = false;
  const uint8_t colours[2][3] = {{200, 10, 20}, {5, 100, 250}};
  TGLImage layers;
  // A 3 x 3 RGB layer has 27 bytes, which is no multiple of 4. If the upload expected padding
  // between layers, the second one would arrive shifted.
  layers.SetWidth(3);
  layers.SetHeight(3);
  layers.SetDepth(2);
  layers.SetTextureArray(true);
  layers.SetColorFormatDataType(GL_RGB, GL_UNSIGNED_BYTE);
  layers.SetBlank(false);
  for (int layer = 0; layer < 2; ++layer)
    for (int p = 0; p < 9; ++p) std::memcpy(layers.Data() + layer * 27 + p * 3, colours[layer], 3);
  TGLTextureHandle* texture = NewHandle(ttTexture2DArray);
  int32_t w = 0, h = 0, d = 0;
  layers.RegisterAsOpenGLTexture(texture, true, GL_RGB8, w, h, d);
  texture->NotifyDataUpdated();
  // The new level is in the source image itself: registering built the 1 x 1 level there before it
  // went up.
  ASSERT_EQ(layers.LevelCount(), 2);

  TGLStateCache& states = context->GLStates();
  // The texture is bound through the context's state cache, and unbound the same way below, so the
  // cache keeps matching the driver.
  states.SetTextureBinding(0, ttTexture2DArray, texture->Handle());
  states.SetPackForClientRead(1);
  // The sizes assume rows without padding: 2 layers * 27 bytes, and 2 layers * 3 bytes. With a
  // pack alignment of 4, a 9-byte row would take 12 bytes and the driver would write past the end.
  std::vector<uint8_t> level0(54), level1(6);
  context->GL().GetTexImage(GL_TEXTURE_2D_ARRAY, 0, GL_RGB, GL_UNSIGNED_BYTE, level0.data());
  context->GL().GetTexImage(GL_TEXTURE_2D_ARRAY, 1, GL_RGB, GL_UNSIGNED_BYTE, level1.data());
  states.SetTextureBinding(0, ttTexture2DArray, 0);
  // GL keeps an error until it is asked for, so one check covers both reads.
  EXPECT_EQ(context->GL().GetError(), static_cast<GLenum>(GL_NO_ERROR));
  for (int layer = 0; layer < 2; ++layer) {
    const std::vector<uint8_t> colour(colours[layer], colours[layer] + 3);
    EXPECT_EQ(std::vector<uint8_t>(level0.begin() + layer * 27, level0.begin() + layer * 27 + 3), colour) << layer;
    EXPECT_EQ(std::vector<uint8_t>(level1.begin() + layer * 3, level1.begin() + layer * 3 + 3), colour)
        << "the 1 x 1 mipmap of layer " << layer;
  }
  context->Deactivate();
}

TEST_F(MesaImages, ReadingThroughAnotherContextRestoresTheCurrentOne) {
  TGLWin32Context* owner = Make(16, 16);
  TGLWin32Context* other = Make(16, 16);
  owner->Activate();
  auto bitmap = Picture(8, 4);
  TGLImage image;
  image.Assign(static_cast<TGraphic*>(bitmap.get()));
  TGLTextureHandle* texture = NewHandle();
  int32_t w = 0, h = 0, d = 0;
  image.RegisterAsOpenGLTexture(texture, false, GL_RGBA8, w, h, d);
  // The texture belongs to this context, which is released before the other one is activated. The
  // read below then has to switch to the owner and back.
  owner->Deactivate();

  other->Activate();
  TGLImage back;
  back.AssignFromTexture2D(texture);
  EXPECT_EQ(ThreadCurrentContext(), other) << "the current context is back";
  EXPECT_TRUE(other->Active());
  EXPECT_FALSE(owner->Active());
  ASSERT_EQ(back.Width(), 8);
  ASSERT_EQ(back.Height(), 4);
  EXPECT_EQ(At(back, 2, 0), (TPixel{static_cast<uint8_t>(100 + 2 + 3), 3, 2, 255}));
  other->Deactivate();

  // A null handle is accepted, even with no context current, and leaves an empty RGBA image.
  TGLImage none;
  none.AssignFromTexture2D(static_cast<TGLTextureHandle*>(nullptr));
  EXPECT_EQ(none.Width(), 0);
  EXPECT_EQ(none.ColorFormat(), static_cast<GLenum>(GL_RGBA));
}

TEST_F(MesaImages, ReadPixelsTakesTheAreaSizeRoundedToFourColumns) {
  TGLWin32Context* context = Make(128, 64);
  context->Activate();
  // The clear colour gives exact bytes: 0.2 * 255 = 51, 0.4 * 255 = 102, 0.6 * 255 = 153.
  context->GL().ClearColor(0.2f, 0.4f, 0.6f, 1.0f);
  context->GL().Clear(GL_COLOR_BUFFER_BIT);
  TGLImage image;
  // The area is 113 - 10 = 103 columns wide, which is cut down to 100, and 25 - 5 = 20 rows high.
  image.ReadPixels(Rect(10, 5, 113, 25));
  ASSERT_EQ(image.Width(), 100);
  ASSERT_EQ(image.Height(), 20);
  EXPECT_EQ(At(image, 0, 0), (TPixel{51, 102, 153, 255}));
  EXPECT_EQ(At(image, 99, 19), (TPixel{51, 102, 153, 255}));

  // In turn: zero width, negative width, 3 columns that round down to 0, and zero height. The
  // image still holds a picture before the first of these, so ReadPixels must drop the old data
  // too.
  for (const TRect area : {Rect(10, 5, 10, 25), Rect(10, 5, 5, 25), Rect(0, 5, 3, 25), Rect(0, 5, 8, 5)}) {
    image.ReadPixels(area);
    EXPECT_TRUE(image.IsEmpty()) << area.Left << "," << area.Top << "," << area.Right << "," << area.Bottom;
    EXPECT_EQ(image.DataSize(), 0u);
  }

  // Drawn back at the lower-left corner, a picture shows in the frame.
  TGLImage red;
  red.SetWidth(4);
  red.SetHeight(2);
  red.SetBlank(false);
  for (int i = 0; i < 8; ++i) {
    const uint8_t pixel[4] = {255, 0, 0, 255};
    std::memcpy(red.Data() + i * 4, pixel, 4);
  }
  red.DrawPixels(-1, -1);  // the raster position in normalised coordinates: the lower-left corner
  image.ReadPixels(Rect(0, 0, 8, 3));
  // The red picture covers columns 0 to 3 and rows 0 to 1. The three checks take its far corner,
  // the pixel just right of it and the row just above.
  EXPECT_EQ(At(image, 3, 1), (TPixel{255, 0, 0, 255}));
  EXPECT_EQ(At(image, 4, 1), (TPixel{51, 102, 153, 255}));
  EXPECT_EQ(At(image, 0, 2), (TPixel{51, 102, 153, 255}));
  context->Deactivate();
}

// Reads level `level` of a 2D texture as RGBA bytes.
std::vector<uint8_t> TexelsOf(TGLExtensionsAndEntryPoints& gl, GLuint name, int level, int width, int height) {
  std::vector<uint8_t> texels(static_cast<size_t>(width) * height * 4, 0x5A);
  // The binding and the pack alignment are left changed for the caller. Alignment 1 matches the
  // tightly sized buffer.
  gl.BindTexture(GL_TEXTURE_2D, name);
  gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl.GetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  return texels;
}

// 3-byte images are widened to RGBA before they reach the driver: the texels
// must be those the driver makes of the 3-byte pixels itself, for every
// internal format that path takes, every width (vector steps and the rest)
// and the mipmaps the driver builds from them.
TEST_F(MesaImages, ThreeBytePicturesGiveTheTexelsOfTheDriversOwnUpload) {
  TGLWin32Context* context = Make(16, 16);
  context->Activate();
  TGLExtensionsAndEntryPoints& gl = context->GL();
  ASSERT_TRUE(gl.EXT_bgra) << "the bitmap import keeps 3-byte pixels only with EXT_bgra";
  for (const GLenum clientFormat : {GL_BGR, GL_RGB}) {
    for (const GLenum texFormat : {GL_RGBA8, GL_RGB8, GL_RGBA, GL_RGB}) {
      // Widths 37 and 9 leave a rest after steps of 4 or 8 pixels, 1 is shorter than such a step,
      // and 64 leaves no rest.
      for (const auto& [width, height] : {std::pair{37, 5}, std::pair{1, 1}, std::pair{9, 2}, std::pair{64, 3}}) {
        auto bitmap = Picture(width, height);
        TGLImage image;
        image.Assign(static_cast<TGraphic*>(bitmap.get()));
        ASSERT_EQ(image.ColorFormat(), static_cast<GLenum>(GL_BGR));
        if (clientFormat == GL_RGB) image.SetColorFormatDataType(GL_RGB, GL_UNSIGNED_BYTE);
        // The copy is taken after the format change, so the reference upload gets the same bytes
        // under the same format name.
        const std::vector<uint8_t> pixels(image.Data(), image.Data() + image.DataSize());
        const std::string where = std::string(clientFormat == GL_BGR ? "BGR" : "RGB") + " into 0x" +
                                  QString::number(texFormat, 16).toStdString() + ", " + std::to_string(width) +
                                  " x " + std::to_string(height);
        // Both rounds register the same image. The second one needs the 3-byte pixels intact,
        // which is why they are compared after each registration.
        for (const bool mipmaps : {false, true}) {
          TGLTextureHandle* texture = NewHandle();
          int32_t w = 0, h = 0, d = 0;
          image.RegisterAsOpenGLTexture(texture, mipmaps, texFormat, w, h, d);
          ASSERT_EQ(w, width) << where;
          EXPECT_EQ(std::vector<uint8_t>(image.Data(), image.Data() + image.DataSize()), pixels)
              << where << ": the image keeps its pixels";

          GLuint reference = 0;
          gl.GenTextures(1, &reference);
          gl.BindTexture(GL_TEXTURE_2D, reference);
          // This has to be set before TexImage2D, because the driver builds the levels when level
          // 0 is specified.
          if (mipmaps) gl.TexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, 1);
          // The rows are not padded: 37 RGB pixels are 111 bytes, while the default alignment of 4
          // would make the driver step 112.
          gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
          gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(texFormat), width, height, 0, clientFormat,
                        GL_UNSIGNED_BYTE, pixels.data());
          // For 37 x 5 this gives 6 levels, with widths 37, 18, 9, 4, 2, 1 and heights 5, 2, 1, 1,
          // 1, 1. HalveDimension keeps the shorter side at 1 while the longer one goes on
          // shrinking.
          const int levels = mipmaps ? TGLBaseImage::CountMipLevels(width, height, 0, false) : 1;
          for (int level = 0, lw = width, lh = height; level < levels;
               ++level, lw = HalveDimension(lw), lh = HalveDimension(lh)) {
            const std::vector<uint8_t> expected = TexelsOf(gl, reference, level, lw, lh);
            EXPECT_EQ(TexelsOf(gl, texture->Handle(), level, lw, lh), expected)
                << where << (mipmaps ? ", mipmapped" : "") << ", level " << level;
          }
          gl.DeleteTextures(1, &reference);
        }
      }
    }
  }
  context->Deactivate();
}

}  // namespace gl_image_mesa_test
