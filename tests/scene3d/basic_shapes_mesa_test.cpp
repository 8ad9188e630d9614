// Spheres and cubes drawn by Mesa in a memory context with back faces culled:
// an outward sphere or cube shows to a camera outside it and not to one at
// its centre, an inward one (NormalDirection ndInside) to the camera inside;
// a cube facing the camera covers the square its front face projects to. Runs
// on Mesa's surfaceless EGL platform; without it these tests fail.

#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/gl_win32_context.h"
#include "engine3d/material.h"
#include "engine3d/render_context_info.h"
#include "engine3d/transformation.h"
#include "engine3d/vector_geometry.h"
#include "platform/ui/component.h"
#include "scene3d/basic_shapes.h"
#include "scene3d/stage.h"
#include "tests/scene3d/scene_test_support.h"
#include "tests/engine3d/working_engine_log.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <array>
#include <memory>
#include <vector>

namespace basic_shapes_mesa_test {

constexpr int kSize = 40;
using TRgba = std::array<uint8_t, 4>;
constexpr TRgba kClear{30, 60, 90, 255};
constexpr TRgba kRed{255, 0, 0, 255};

class MesaShapes : public scene3d_test_support::TMemoryStageTest {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartMemoryStage(kSize));
  }
  // Red, unlit, back faces culled.
  static void Paint(TGLCustomSceneObject& object) {
    TGLMaterial& material = *object.Material();
    material.SetMaterialOptions({moNoLighting});
    material.SetFaceCulling(fcCull);
    material.FrontProperties().Diffuse().SetColor(1, 0, 0, 1);
  }
  // The scene seen through a 90-degree perspective from the origin looking
  // down -z; RGBA pixels, bottom row first.
  std::vector<uint8_t> Render() {
    TMatrix4f projection;
    MakePerspectiveMatrix(90, 1, 0.1f, 100, projection);
    DrawStage(kSize, kClear, projection);
    return EndFrame(kSize);
  }
  static TRgba At(const std::vector<uint8_t>& pixels, int x, int y) {
    const uint8_t* p = &pixels[(size_t(y) * kSize + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  static int Count(const std::vector<uint8_t>& pixels, const TRgba& colour) {
    int n = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) n += At(pixels, x, y) == colour;
    return n;
  }
};

}  // namespace basic_shapes_mesa_test

namespace bsmt = basic_shapes_mesa_test;
using bsmt::MesaShapes;

TEST_F(MesaShapes, AnOutwardSphereShowsOutsideAndAnInwardOneToACameraInside) {
  auto* sphere = new TGLSphere(&form);
  scene->Objects()->AddChild(sphere);
  Paint(*sphere);
  sphere->SetSlices(24);
  sphere->SetStacks(24);

  // One unit across, five units ahead: a red disc in the middle.
  sphere->SetRadius(1);
  sphere->Position()->SetPoint(0, 0, -5);
  std::vector<uint8_t> pixels = Render();
  EXPECT_EQ(At(pixels, 20, 20), bsmt::kRed);
  EXPECT_EQ(At(pixels, 1, 1), bsmt::kClear);
  const int disc = Count(pixels, bsmt::kRed);
  // Radius 1 at distance 5 spans 1 / sqrt(24) of the half-width: about 64 pixels.
  EXPECT_GT(disc, 40);
  EXPECT_LT(disc, 90);

  // Around the camera: every face of an outward sphere turns away.
  sphere->SetRadius(10);
  sphere->Position()->SetPoint(0, 0, 0);
  EXPECT_EQ(Count(Render(), bsmt::kClear), bsmt::kSize * bsmt::kSize);

  sphere->SetNormalDirection(ndInside);
  EXPECT_EQ(Count(Render(), bsmt::kRed), bsmt::kSize * bsmt::kSize);
}

TEST_F(MesaShapes, ACubeAheadCoversTheSquareOfItsFrontFace) {
  auto* cube = new TGLCube(&form);
  scene->Objects()->AddChild(cube);
  Paint(*cube);
  // The front face at z = -4 spans x, y in [-2, 2]: half the view's width.
  cube->SetCubeWidth(4);
  cube->SetCubeHeight(4);
  cube->SetCubeDepth(2);
  cube->Position()->SetPoint(0, 0, -5);
  const std::vector<uint8_t> pixels = Render();
  int wrong = 0;
  for (int y = 0; y < bsmt::kSize; ++y)
    for (int x = 0; x < bsmt::kSize; ++x) {
      const bool inside = x >= 10 && x < 30 && y >= 10 && y < 30;
      if (At(pixels, x, y) != (inside ? bsmt::kRed : bsmt::kClear)) ++wrong;
    }
  EXPECT_EQ(wrong, 0);

  // Around the camera an outward box turns every face away; an inward one
  // surrounds it.
  cube->SetCubeDepth(10);
  cube->SetCubeWidth(10);
  cube->SetCubeHeight(10);
  cube->Position()->SetPoint(0, 0, 0);
  EXPECT_EQ(Count(Render(), bsmt::kClear), bsmt::kSize * bsmt::kSize);
  cube->SetNormalDirection(ndInside);
  EXPECT_EQ(Count(Render(), bsmt::kRed), bsmt::kSize * bsmt::kSize);
}
