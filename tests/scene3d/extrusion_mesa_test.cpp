// Swept solids drawn by Mesa in a memory context, red and unlit, with back
// faces culled, seen by a camera looking down -z (identity matrices): a pipe
// along an L-shaped path covers both legs and nothing off the path; a square
// extrusion seen along its axis shows its top cap over the whole square,
// while its walls alone show only the outline and its bottom cap turns away.
// Runs on Mesa's surfaceless EGL platform; without it these tests fail.

#include "engine3d/base/multitexture_coordinator.h"
#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/gl_win32_context.h"
#include "engine3d/material.h"
#include "engine3d/render_context_info.h"
#include "scene3d/extrusion.h"
#include "tests/engine3d/memory_context_fixture.h"
#include "tests/engine3d/working_engine_log.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace extrusion_mesa_test {

constexpr int kSize = 40;
using TRgba = std::array<uint8_t, 4>;
constexpr TRgba kClear{30, 60, 90, 255};
constexpr TRgba kRed{255, 0, 0, 255};

// The pixel whose centre is nearest the clip-space point.
int PixelOf(double clip) { return int(std::floor((clip + 1) * kSize / 2)); }

class MesaExtrusion : public engine_test_support::TMemoryContextTest {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartMemoryContext(kSize));
    material.SetMaterialOptions({moNoLighting});
    material.SetFaceCulling(fcCull);
    material.FrontProperties().Diffuse().SetColor(1, 0, 0, 1);
  }
  void TearDown() override {
    StopMemoryContext();
  }
  // Clears, draws the object with the material and reads the pixels back,
  // bottom row first.
  std::vector<uint8_t> Render(TGLBaseSceneObject& object) {
    BeginFrame(kSize, kClear);
    TRenderContextInfo rci = ContextRci();
    rci.bufferLighting = true;
    material.Apply(rci);
    object.BuildList(rci);
    EXPECT_FALSE(material.UnApply(rci));
    return EndFrame(kSize);
  }
  static TRgba At(const std::vector<uint8_t>& pixels, int x, int y) {
    const uint8_t* p = &pixels[(size_t(y) * kSize + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  static TRgba AtClip(const std::vector<uint8_t>& pixels, double x, double y) {
    return At(pixels, PixelOf(x), PixelOf(y));
  }
  static int Count(const std::vector<uint8_t>& pixels, const TRgba& colour) {
    int n = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) n += At(pixels, x, y) == colour ? 1 : 0;
    return n;
  }

  TGLMaterial material{nullptr};
};

}  // namespace extrusion_mesa_test

namespace emt = extrusion_mesa_test;
using emt::MesaExtrusion;

TEST_F(MesaExtrusion, AnLShapedPipeCoversBothLegsAndNothingOffThePath) {
  TGLPipe pipe(nullptr);
  pipe.AddNode(-0.6f, -0.6f, 0);
  pipe.AddNode(0.6f, -0.6f, 0);
  pipe.AddNode(0.6f, 0.6f, 0);
  pipe.SetRadius(0.1f);
  pipe.SetParts(TPipeParts{ppOutside, ppStartDisk, ppStopDisk});
  const std::vector<uint8_t> pixels = Render(pipe);
  for (double along = -0.5; along <= 0.45; along += 0.1) {
    EXPECT_EQ(emt::MesaExtrusion::AtClip(pixels, along, -0.6), emt::kRed) << "lower leg at " << along;
    EXPECT_EQ(emt::MesaExtrusion::AtClip(pixels, 0.6, along), emt::kRed) << "right leg at " << along;
  }
  // Off the path: the inside of the L, the opposite corner, beyond the legs.
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{
           {0, 0}, {-0.6, 0.6}, {-0.3, -0.3}, {0.3, 0.3}, {-0.9, -0.6}, {0.6, 0.9}, {0.9, -0.9}, {0.6, -0.85}})
    EXPECT_EQ(emt::MesaExtrusion::AtClip(pixels, x, y), emt::kClear) << x << ", " << y;
  // Two legs 1.2 long and 0.2 wide: about 2 × 1.2 × 0.2 of the 4 square
  // units, less their shared corner.
  const double covered = double(emt::MesaExtrusion::Count(pixels, emt::kRed)) / (emt::kSize * emt::kSize) * 4;
  EXPECT_GT(covered, 0.35);
  EXPECT_LT(covered, 0.6);
}

TEST_F(MesaExtrusion, ASquareExtrusionSeenAlongItsAxisShowsItsCap) {
  TGLExtrusionSolid solid(nullptr);
  solid.AddNode(0, -0.5f, -0.5f, 0);
  solid.AddNode(0, 0.5f, -0.5f, 0);
  solid.AddNode(0, 0.5f, 0.5f, 0);
  solid.AddNode(0, -0.5f, 0.5f, 0);
  solid.SetHeight(0.5f);
  solid.SetStacks(2);
  const auto inSquare = [](int x, int y) {
    const auto clip = [](int i) { return (i + 0.5) * 2.0 / emt::kSize - 1; };
    return std::fabs(clip(x)) < 0.5 && std::fabs(clip(y)) < 0.5;
  };

  // The top cap faces the camera and fills exactly the square.
  solid.SetParts(TExtrusionSolidParts{espOutside, espStopPolygon, espStartPolygon});
  std::vector<uint8_t> pixels = Render(solid);
  int wrong = 0;
  for (int y = 0; y < emt::kSize; ++y)
    for (int x = 0; x < emt::kSize; ++x)
      wrong += emt::MesaExtrusion::At(pixels, x, y) != (inSquare(x, y) ? emt::kRed : emt::kClear) ? 1 : 0;
  EXPECT_EQ(wrong, 0);

  // Without the top cap the bottom one turns away and the walls stand edge on.
  solid.SetParts(TExtrusionSolidParts{espOutside, espStartPolygon});
  pixels = Render(solid);
  EXPECT_EQ(emt::MesaExtrusion::AtClip(pixels, 0, 0), emt::kClear);
  EXPECT_LT(emt::MesaExtrusion::Count(pixels, emt::kRed), 4 * emt::kSize);
}
