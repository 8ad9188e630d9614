// Materials drawn by Mesa in a memory context: a transparent textured
// material lets the clear colour through where its texels have alpha 0 and
// shows the texture where they are opaque; without a texture and without
// lighting the quad takes the front diffuse colour. Runs on Mesa's
// surfaceless EGL platform; without it these tests fail.

#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/gl_win32_context.h"
#include "engine3d/material.h"
#include "engine3d/render_context_info.h"
#include "platform/ui/bitmap.h"
#include "tests/engine3d/memory_context_fixture.h"
#include "tests/engine3d/working_engine_log.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <array>
#include <memory>
#include <vector>

namespace material_mesa_test {

constexpr int kSize = 32;
using TRgba = std::array<uint8_t, 4>;

// Left half: alpha 0 (red, to show if it leaked); right half: opaque blue-green.
std::unique_ptr<TBitmap> HalfTransparentPicture() {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf32bit);
  bitmap->SetSize(kSize, kSize);
  for (int y = 0; y < kSize; ++y) {
    uint8_t* line = bitmap->ScanLine(y);
    for (int x = 0; x < kSize; ++x) {
      const bool opaque = x >= kSize / 2;
      line[x * 4] = opaque ? 200 : 0;      // blue
      line[x * 4 + 1] = opaque ? 100 : 0;  // green
      line[x * 4 + 2] = opaque ? 0 : 255;  // red
      line[x * 4 + 3] = opaque ? 255 : 0;  // alpha
    }
  }
  return bitmap;
}

class MesaMaterials : public engine_test_support::TMemoryContextTest {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartMemoryContext(kSize));
  }
  void TearDown() override {
    StopMemoryContext();
  }
  // Clears to the clear colour, draws the material on a quad over the whole
  // viewport and reads the pixels back (RGBA, bottom row first).
  std::vector<uint8_t> Render(TGLMaterial& material) {
    TGLExtensionsAndEntryPoints& gl = BeginFrame(kSize, kClear);
    TRenderContextInfo rci = ContextRci();
    rci.bufferLighting = true;
    material.Apply(rci);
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
    EXPECT_FALSE(material.UnApply(rci));
    return EndFrame(kSize);
  }
  static TRgba At(const std::vector<uint8_t>& pixels, int x, int y) {
    const uint8_t* p = &pixels[(size_t(y) * kSize + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }

  static constexpr TRgba kClear{30, 60, 90, 255};
};

TEST_F(MesaMaterials, TransparentTexelsKeepTheClearColourAndOpaqueOnesShowTheTexture) {
  TGLMaterial material(nullptr);
  material.SetBlendingMode(bmTransparency);
  material.SetMaterialOptions({moNoLighting});
  TGLTexture& texture = material.Texture();
  texture.Assign(HalfTransparentPicture().get());
  texture.SetTextureMode(tmReplace);
  texture.SetMinFilter(miNearest);
  texture.SetMagFilter(maNearest);
  texture.SetDisabled(false);

  const std::vector<uint8_t> pixels = Render(material);
  int wrong = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const TRgba expected = x < kSize / 2 ? kClear : TRgba{0, 100, 200, 255};
      if (At(pixels, x, y) != expected) ++wrong;
    }
  EXPECT_EQ(wrong, 0) << "left " << int(At(pixels, 2, 5)[0]) << " right " << int(At(pixels, 30, 5)[2]);
}

TEST_F(MesaMaterials, WithoutTextureOrLightingTheQuadHasTheFrontDiffuseColour) {
  TGLMaterial material(nullptr);
  material.SetMaterialOptions({moNoLighting});
  material.FrontProperties().Diffuse().SetColor(1, 0.5f, 0, 1);
  const std::vector<uint8_t> pixels = Render(material);
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{16, 16}, std::pair{31, 31}}) {
    const TRgba p = At(pixels, x, y);
    EXPECT_EQ(p[0], 255);
    EXPECT_NEAR(p[1], 128, 1);
    EXPECT_EQ(p[2], 0);
  }
}

}  // namespace material_mesa_test
