// Flat texts drawn by Mesa into an off-screen buffer with a font rasterised
// from Liberation Sans: the glyphs come out white where the font's picture
// has them, and the background shows between the lines; and every alpha mode
// of a font's glyph textures, seen through the blend. Runs on Mesa's
// surfaceless EGL platform; without it these tests fail.

#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/gl_win32_context.h"
#include "engine3d/render_context_info.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/graphics.h"
#include "platform/ui/picture.h"
#include "engine3d/vector_geometry.h"
#include "scene3d/flat_text.h"
#include "scene3d/stage.h"
#include "scene3d/windows_bitmap_font.h"
#include "tests/engine3d/memory_context_fixture.h"
#include "tests/engine3d/working_engine_log.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace flat_text_mesa_test {

constexpr int kSize = 64;
// The buffer shows x from -4 to 60 and y from -48 to 16: the text's origin is
// 4 pixels from the left and 16 from the top.
constexpr int kOriginX = 4;
constexpr int kOriginRowFromTop = 16;
constexpr std::array<uint8_t, 3> kBackground{0, 0, 128};

class MesaFlatText : public engine_test_support::TMemoryContextTest {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartMemoryContext(kSize));
    font = std::make_unique<TGLWindowsBitmapFont>(nullptr);
    TFont face;
    face.SetName(QStringLiteral("Liberation Sans"));
    face.SetSize(12);
    font->SetFont(&face);
    form = std::make_unique<TComponent>(nullptr);
    scene = new TGLStage(form.get());
    text = new TGLFlatText(form.get());
    scene->Objects()->AddChild(text);
    text->SetBitmapFont(font.get());
  }
  void TearDown() override {
    context->Activate();
    scene->Objects()->DestroyHandles();
    form.reset();
    font.reset();
    StopMemoryContext();
  }
  // Draws the scene over the background; the pixels top row first, RGBA.
  std::vector<uint8_t> Draw() {
    BeginFrame(kSize, kBackground);
    TRenderContextInfo rci = ContextRci();
    const float left = -kOriginX, right = kSize - kOriginX;
    const float top = kOriginRowFromTop, bottom = kOriginRowFromTop - kSize;
    // A parallel projection one pixel per unit; rows are x, y, z and the translation.
    TMatrix4f projection = IdentityHmgMatrix;
    projection.X.X = 2 / (right - left);
    projection.Y.Y = 2 / (top - bottom);
    projection.Z.Z = -1;
    projection.W.X = -(right + left) / (right - left);
    projection.W.Y = -(top + bottom) / (top - bottom);
    SetView(rci, projection);
    scene->Objects()->Render(rci);
    std::vector<uint8_t> bottomUp = ReadFrame(kSize);
    context->Deactivate();
    std::vector<uint8_t> topDown(bottomUp.size());
    for (int y = 0; y < kSize; ++y)
      std::copy_n(&bottomUp[size_t(kSize - 1 - y) * kSize * 4], kSize * 4, &topDown[size_t(y) * kSize * 4]);
    return topDown;
  }
  // Draws font's glyph "A" (8 x 8 pixels) exactly over an 8 x 8 viewport
  // cleared to green; the pixels top row first, RGBA.
  std::vector<uint8_t> DrawGlyph(TGLCustomBitmapFont& glyphFont) {
    TGLExtensionsAndEntryPoints& gl = BeginFrame(8, 0, 1, 0);
    TRenderContextInfo rci = ContextRci();
    // x 0 .. 8, y -8 .. 0.
    const GLfloat projection[16] = {0.25f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1};
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadMatrixf(projection);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    glyphFont.RenderString(rci, QStringLiteral("A"), false, nullptr, TVector4f{{{1, 1, 1, 1}}}, tlTop,
                           taLeftJustify);
    std::vector<uint8_t> bottomUp(8 * 8 * 4);
    gl.ReadPixels(0, 0, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    context->Deactivate();
    std::vector<uint8_t> topDown(bottomUp.size());
    for (int y = 0; y < 8; ++y) std::copy_n(&bottomUp[size_t(7 - y) * 32], 32, &topDown[size_t(y) * 32]);
    return topDown;
  }
  static const uint8_t* At(const std::vector<uint8_t>& pixels, int x, int y) {
    return &pixels[(size_t(y) * kSize + size_t(x)) * 4];
  }
  static bool White(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }
  static bool Background(const uint8_t* p) {
    return p[0] == kBackground[0] && p[1] == kBackground[1] && p[2] == kBackground[2];
  }
  // Whether the font's picture is bright at (x, y).
  bool Inked(int x, int y) const {
    auto* bitmap = dynamic_cast<TBitmap*>(font->Glyphs()->Graphic());
    const uint8_t* p = bitmap->ScanLine(y) + x * 4;
    return (p[0] + p[1] + p[2]) / 3 > 128;
  }

  std::unique_ptr<TGLWindowsBitmapFont> font;
  std::unique_ptr<TComponent> form;
  TGLStage* scene = nullptr;
  TGLFlatText* text = nullptr;
};

TEST_F(MesaFlatText, GlyphsShowWhiteWhereTheFontsPictureHasThemAndTheBackgroundBetweenTheLines) {
  text->SetText(QString("Hi") + QChar(13) + "Hi");
  const std::vector<uint8_t> pixels = Draw();

  // Each glyph's cell drawn 1:1: bright texels give white pixels, dark ones
  // the background. Line two lies CharHeight + VSpace lower.
  const int lineStep = font->CharHeight() + font->VSpace();
  int compared = 0, mismatched = 0, white = 0;
  for (int line = 0; line < 2; ++line) {
    int x = kOriginX;
    for (char16_t c : {u'H', u'i'}) {
      int32_t left = 0, top = 0, width = 0;
      ASSERT_TRUE(font->GlyphCell(font->CharacterToTileIndex(c), left, top, width));
      for (int gy = 0; gy < font->CharHeight(); ++gy)
        for (int gx = 0; gx < width; ++gx) {
          const uint8_t* p = At(pixels, x + gx, kOriginRowFromTop + line * lineStep + gy);
          const bool inked = Inked(left + gx, top + gy);
          ++compared;
          if (inked) white += White(p);
          if (inked ? !White(p) && p[0] < 128 : p[0] > 128) ++mismatched;
        }
      x += width + font->HSpace();
    }
  }
  EXPECT_GT(white, 20);
  EXPECT_LE(mismatched, compared / 50) << mismatched << " of " << compared;

  // Rows with any ink form two bands, one per line, with background between.
  std::vector<bool> inkedRows(kSize, false);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      if (!Background(At(pixels, x, y))) inkedRows[size_t(y)] = true;
  int bands = 0;
  for (int y = 0; y < kSize; ++y)
    if (inkedRows[size_t(y)] && (y == 0 || !inkedRows[size_t(y - 1)])) ++bands;
  EXPECT_EQ(bands, 2);
  EXPECT_FALSE(inkedRows[size_t(kOriginRowFromTop - 1)]);
  // Nothing right of the text or above it.
  for (int y = 0; y < kSize; ++y) EXPECT_TRUE(Background(At(pixels, kSize - 1, y))) << y;
}

TEST_F(MesaFlatText, AChildTextIsDrawnAtItsOwnPlaceAfterItsParent) {
  text->SetText(QStringLiteral("H"));
  auto* child = new TGLFlatText(form.get());
  text->AddChild(child);
  child->SetBitmapFont(font.get());
  child->SetText(QStringLiteral("H"));
  child->Position()->SetX(30);
  child->ModulateColor()->SetColor(0, 1, 0, 1);
  const std::vector<uint8_t> pixels = Draw();
  int parentWhite = 0, childGreen = 0, elsewhere = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const uint8_t* p = At(pixels, x, y);
      if (Background(p)) continue;
      const bool parentCell = x >= kOriginX && x < kOriginX + font->CharWidth();
      const bool childCell = x >= kOriginX + 30 && x < kOriginX + 30 + font->CharWidth();
      if (parentCell && White(p)) ++parentWhite;
      else if (childCell && p[1] > 200 && p[0] == 0) ++childGreen;
      else if (!parentCell && !childCell) ++elsewhere;
    }
  EXPECT_GT(parentWhite, 10);
  EXPECT_GT(childGreen, 10);
  EXPECT_EQ(elsewhere, 0);
}

TEST_F(MesaFlatText, TheModulateColourTintsTheGlyphs) {
  text->SetText(QStringLiteral("H"));
  text->ModulateColor()->SetColor(1, 0, 0, 1);
  const std::vector<uint8_t> pixels = Draw();
  int red = 0, other = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const uint8_t* p = At(pixels, x, y);
      if (Background(p)) continue;
      if (p[0] > 200 && p[1] == 0) ++red;
      else if (p[1] != 0) ++other;
    }
  EXPECT_GT(red, 10);
  EXPECT_EQ(other, 0);
}

// A glyph picture of white with a red top-left pixel, a blue bottom-right one,
// a grey (100) and a black pixel; each alpha mode gives each its alpha, seen
// through the blend over green: red, black and blue show 255 - alpha in green,
// white shows alpha in red, grey 100 x alpha / 255 in red.
TEST_F(MesaFlatText, EveryAlphaModeGivesTheGlyphPixelsTheirAlpha) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf32bit);
  bitmap.SetSize(8, 8);
  for (int y = 0; y < 8; ++y) {
    uint8_t* line = bitmap.ScanLine(y);
    for (int x = 0; x < 8; ++x) {
      uint8_t* p = line + x * 4;  // blue, green, red, unused
      p[0] = p[1] = p[2] = 255;
      p[3] = 255;
      if (x == 0 && y == 0) p[0] = p[1] = 0;         // red
      if (x == 7 && y == 7) p[1] = p[2] = 0;         // blue
      if (x == 3 && y == 3) p[0] = p[1] = p[2] = 100;  // grey
      if (x == 4 && y == 4) p[0] = p[1] = p[2] = 0;    // black
    }
  }
  TPicture picture;
  picture.SetGraphic(&bitmap);

  struct Case {
    TGLTextureImageAlpha mode;
    int red, white, grey, black, blue;  // the alphas
  };
  // Intensities: red 85, white 255, grey 100, black 0, blue 85.
  const Case cases[] = {
      {tiaDefault, 0, 255, 255, 255, 255},
      {tiaTopLeftPointColorTransparent, 0, 255, 255, 255, 255},
      {tiaBottomRightPointColorTransparent, 255, 255, 255, 255, 0},
      {tiaAlphaFromIntensity, 85, 255, 100, 0, 85},
      {tiaLuminance, 85, 255, 100, 0, 85},
      {tiaLuminanceSqrt, 147, 255, 159, 0, 147},
      {tiaSuperBlackTransparent, 255, 255, 255, 0, 255},
      {tiaOpaque, 255, 255, 255, 255, 255},
      {tiaInverseLuminance, 170, 0, 155, 255, 170},
      {tiaInverseLuminanceSqrt, 208, 0, 198, 255, 208},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    TGLBitmapFont glyphFont(nullptr);
    glyphFont.Ranges()->Add('A', 'A');
    glyphFont.SetCharWidth(8);
    glyphFont.SetCharHeight(8);
    glyphFont.SetMinFilter(miNearest);
    glyphFont.SetMagFilter(maNearest);
    glyphFont.SetGlyphsAlpha(c.mode);
    glyphFont.SetGlyphs(&picture);
    const std::vector<uint8_t> pixels = DrawGlyph(glyphFont);
    auto at = [&](int x, int y) { return &pixels[size_t(y * 8 + x) * 4]; };
    EXPECT_NEAR(255 - at(0, 0)[1], c.red, 2);
    EXPECT_NEAR(at(1, 0)[0], c.white, 2);
    EXPECT_NEAR(at(3, 3)[0], 100 * c.grey / 255, 2);
    EXPECT_NEAR(255 - at(4, 4)[1], c.black, 2);
    EXPECT_NEAR(255 - at(7, 7)[1], c.blue, 2);
    context->Activate();
    glyphFont.ReleaseGlyphTextures();
    context->Deactivate();
  }
}

}  // namespace flat_text_mesa_test
