// Multi-polygons drawn by Mesa in a memory context: a square with a square
// hole, red and unlit, fills the ring and leaves the hole to the clear colour;
// with back faces culled the top face shows to a camera looking down -z and
// the bottom face does not. Runs on Mesa's surfaceless EGL platform; without
// it these tests fail.

#include "engine3d/base/multitexture_coordinator.h"
#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/gl_win32_context.h"
#include "engine3d/material.h"
#include "engine3d/render_context_info.h"
#include "engine3d/vector_geometry.h"
#include "platform/ui/component.h"
#include "scene3d/multi_polygon.h"
#include "scene3d/stage.h"
#include "tests/engine3d/working_engine_log.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace multi_polygon_mesa_test {

constexpr int kSize = 40;
using TRgba = std::array<uint8_t, 4>;
constexpr TRgba kClear{30, 60, 90, 255};
constexpr TRgba kRed{255, 0, 0, 255};

// Counter-clockwise seen from +z, in clip coordinates.
void AddSquare(TMultiPolygonBase& polygon, int contour, float lo, float hi) {
  polygon.AddNode(contour, lo, lo, 0);
  polygon.AddNode(contour, hi, lo, 0);
  polygon.AddNode(contour, hi, hi, 0);
  polygon.AddNode(contour, lo, hi, 0);
}

class MesaMultiPolygon : public ::testing::Test {
protected:
  void SetUp() override {
    EngineShutdown();
    EngineStartup();
    ASSERT_TRUE(folder.isValid());
    engine_test_support::InstallWorkingEngineLog(folder.path());
    context = std::make_unique<TGLWin32Context>();
    context->SetManager(GLContextManager());
    context->CreateMemoryContext(nullptr, kSize, kSize, 1);
    // The ring covers [-0.8, 0.8] less the hole [-0.4, 0.4].
    AddSquare(polygon, 0, -0.8f, 0.8f);
    AddSquare(polygon, 1, -0.4f, 0.4f);
    material.SetMaterialOptions({moNoLighting});
    material.SetFaceCulling(fcCull);
    material.FrontProperties().Diffuse().SetColor(1, 0, 0, 1);
  }
  void TearDown() override {
    while (ThreadCurrentContext()) ThreadCurrentContext()->Deactivate();
    context.reset();
    EngineShutdown();
  }
  // Clears, draws the polygon's list with the material (identity matrices:
  // the camera looks down -z) and reads the pixels back, bottom row first.
  std::vector<uint8_t> Render() {
    context->Activate();
    TGLExtensionsAndEntryPoints& gl = context->GL();
    TRenderContextInfo rci{};
    rci.GLStates = &context->GLStates();
    rci.PipelineTransformation = &context->PipelineTransformation();
    rci.bufferLighting = true;
    gl.Viewport(0, 0, kSize, kSize);
    gl.ClearColor(kClear[0] / 255.0f, kClear[1] / 255.0f, kClear[2] / 255.0f, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    material.Apply(rci);
    polygon.BuildList(rci);
    EXPECT_FALSE(material.UnApply(rci));
    std::vector<uint8_t> pixels(size_t{kSize} * kSize * 4);
    gl.ReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    context->Deactivate();
    return pixels;
  }
  static TRgba At(const std::vector<uint8_t>& pixels, int x, int y) {
    const uint8_t* p = &pixels[(size_t(y) * kSize + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  // Pixel centres in clip coordinates: inside the ring, the hole or outside.
  static TRgba Expected(int x, int y, const TRgba& ring) {
    const auto clip = [](int i) { return (i + 0.5) * 2.0 / kSize - 1; };
    const double ax = std::abs(clip(x)), ay = std::abs(clip(y));
    const double m = std::max(ax, ay);
    return m < 0.8 && m > 0.4 ? ring : kClear;
  }
  static int Wrong(const std::vector<uint8_t>& pixels, const TRgba& ring) {
    int wrong = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x)
        if (At(pixels, x, y) != Expected(x, y, ring)) ++wrong;
    return wrong;
  }

  QTemporaryDir folder;
  std::unique_ptr<TGLWin32Context> context;
  TGLMaterial material{nullptr};
  TGLMultiPolygon polygon{nullptr};
};

TEST_F(MesaMultiPolygon, TheTopFaceIsRedOnTheRingAndShowsTheBackgroundInTheHole) {
  polygon.SetParts(TPolygonParts{ppTop});
  const std::vector<uint8_t> pixels = Render();
  EXPECT_EQ(At(pixels, 4, 20), kRed);     // on the ring, left
  EXPECT_EQ(At(pixels, 20, 20), kClear);  // the hole
  EXPECT_EQ(At(pixels, 1, 1), kClear);    // outside
  EXPECT_EQ(Wrong(pixels, kRed), 0);
}

TEST_F(MesaMultiPolygon, TheBottomFaceTurnsAwayFromTheCamera) {
  polygon.SetParts(TPolygonParts{ppBottom});
  EXPECT_EQ(Wrong(Render(), kClear), 0);
  polygon.SetParts(TPolygonParts{ppTop, ppBottom});
  EXPECT_EQ(Wrong(Render(), kRed), 0);
}

// The same ring as an object of a scene, drawn by the scene's render pass
// through its display list: a camera looking down -z with a parallel
// projection four units wide, so the ring of half-widths 1.6 and 0.8 covers
// the same pixels as above.
TEST_F(MesaMultiPolygon, InASceneTheRingFacingTheCameraIsRedAroundTheBackgroundOfTheHole) {
  TComponent form(nullptr);
  auto* scene = new TGLStage(&form);
  auto* ring = new TGLMultiPolygon(&form);
  scene->Objects()->AddChild(ring);
  AddSquare(*ring, 0, -1.6f, 1.6f);
  AddSquare(*ring, 1, -0.8f, 0.8f);
  ring->SetParts(TPolygonParts{ppTop});
  ring->Material()->Assign(&material);

  const auto render = [&] {
    context->Activate();
    TGLExtensionsAndEntryPoints& gl = context->GL();
    gl.Viewport(0, 0, kSize, kSize);
    gl.ClearColor(kClear[0] / 255.0f, kClear[1] / 255.0f, kClear[2] / 255.0f, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    TRenderContextInfo rci{};
    rci.GLStates = &context->GLStates();
    rci.PipelineTransformation = &context->PipelineTransformation();
    rci.bufferLighting = true;
    rci.objectsSorting = osRenderBlendedLast;
    rci.visibilityCulling = vcNone;
    TMatrix4f projection;
    MakeScalingMatrix(TVector3f{{{0.5f, 0.5f, -0.1f}}}, projection);
    rci.PipelineTransformation->SetProjectionMatrix(projection);
    rci.PipelineTransformation->SetViewMatrix(IdentityHmgMatrix);
    rci.PipelineTransformation->SetModelMatrix(IdentityHmgMatrix);
    scene->Objects()->Render(rci);
    std::vector<uint8_t> pixels(size_t{kSize} * kSize * 4);
    gl.ReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    context->Deactivate();
    return pixels;
  };
  std::vector<uint8_t> pixels = render();
  EXPECT_EQ(At(pixels, 4, 20), kRed);
  EXPECT_EQ(At(pixels, 20, 20), kClear);
  EXPECT_EQ(Wrong(pixels, kRed), 0);
  EXPECT_EQ(Wrong(render(), kRed), 0) << "replayed from its list";

  // The bottom face alone turns away and is culled.
  ring->SetParts(TPolygonParts{ppBottom});
  EXPECT_EQ(Wrong(render(), kClear), 0);

  context->Activate();
  scene->Objects()->DestroyHandles();
  context->Deactivate();
}

}  // namespace multi_polygon_mesa_test
