// Capsules and tori drawn by Mesa in a memory context with back faces culled,
// seen through a parallel projection of 4 x 4 units on 80 x 80 pixels: the
// capsule covers its axis out to its poles for every alignment and stack
// count, the torus its ring and not its hole. Runs on Mesa's surfaceless EGL
// platform; without it these tests fail.

#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/gl_win32_context.h"
#include "engine3d/material.h"
#include "engine3d/render_context_info.h"
#include "engine3d/transformation.h"
#include "engine3d/vector_geometry.h"
#include "platform/ui/component.h"
#include "scene3d/geometry_solids.h"
#include "scene3d/stage.h"
#include "tests/scene3d/scene_test_support.h"
#include "tests/engine3d/working_engine_log.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace geometry_solids_mesa_test {

constexpr int kSize = 80;
// Pixels per unit: the view spans -2 .. 2 on both axes.
constexpr float kScale = kSize / 4.0f;
using TRgba = std::array<uint8_t, 4>;
constexpr TRgba kClear{30, 60, 90, 255};
constexpr TRgba kRed{255, 0, 0, 255};

class MesaSolids : public scene3d_test_support::TMemoryStageTest {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartMemoryStage(kSize));
  }
  // Red, unlit, back faces culled, five units ahead of the camera.
  void Place(TGLCustomSceneObject& object) {
    scene->Objects()->AddChild(&object);
    TGLMaterial& material = *object.Material();
    material.SetMaterialOptions({moNoLighting});
    material.SetFaceCulling(fcCull);
    material.FrontProperties().Diffuse().SetColor(1, 0, 0, 1);
    object.Position()->SetPoint(0, 0, -5);
  }
  // Looking down -z; RGBA pixels, bottom row first.
  std::vector<uint8_t> Render() {
    TMatrix4f projection;
    MakeOrthoMatrix(-2, 2, -2, 2, 0.1f, 100, projection);
    DrawStage(kSize, kClear, projection);
    return EndFrame(kSize);
  }
  // The pixel whose square holds the point (x, y) of the view.
  static TRgba At(const std::vector<uint8_t>& pixels, float x, float y) {
    const int column = static_cast<int>(std::floor((x + 2) * kScale));
    const int row = static_cast<int>(std::floor((y + 2) * kScale));
    const uint8_t* p = &pixels[(size_t(row) * kSize + column) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

}  // namespace geometry_solids_mesa_test

namespace gsmt = geometry_solids_mesa_test;
using gsmt::MesaSolids;

TEST_F(MesaSolids, ACapsuleCoversItsAxisFromPoleToPoleForEveryAlignment) {
  auto* capsule = new TGLCapsule(&form);
  Place(*capsule);
  capsule->SetHeight(1);
  capsule->SetRadius(0.25f);
  // Points on the axis (a hair right of it, inside the pixel column) the
  // capsule covers, and points beyond its poles it leaves alone.
  const struct {
    const char* name;
    TCylinderAlignment alignment;
    int32_t stacks;
    std::vector<float> covered, clear;
    float body;
  } cases[] = {
      {"centred", caCenter, 4, {-0.6f, -0.3f, 0, 0.3f, 0.6f}, {-0.8f, 0.8f}, 0},
      {"on its bottom", caBottom, 4, {-0.2f, 0.1f, 0.9f, 1.2f}, {-0.3f, 1.3f}, 0.5f},
      {"hanging from its top", caTop, 4, {-1.2f, -0.1f, 0.2f}, {-1.3f, 0.3f}, -0.5f},
      // A pixel short of the poles at 0.75: the last ring ends at the pole
      // whatever the stack count.
      {"eight stacks", caCenter, 8, {-0.74f, 0.72f}, {-0.76f, 0.76f}, 0},
      {"three stacks", caCenter, 3, {-0.74f, 0.72f}, {-0.76f, 0.76f}, 0},
  };
  for (const auto& c : cases) {
    capsule->SetAlignment(c.alignment);
    capsule->SetStacks(c.stacks);
    const std::vector<uint8_t> pixels = Render();
    for (float y : c.covered) EXPECT_EQ(At(pixels, 0.01f, y), gsmt::kRed) << c.name << " at " << y;
    for (float y : c.clear) EXPECT_EQ(At(pixels, 0.01f, y), gsmt::kClear) << c.name << " at " << y;
    // Beside the body the view stays clear.
    EXPECT_EQ(At(pixels, 0.3f, c.body), gsmt::kClear) << c.name;
    EXPECT_EQ(At(pixels, 0.2f, c.body), gsmt::kRed) << c.name;
  }
}

TEST_F(MesaSolids, ATorusSeenAlongItsAxisShowsItsRingAroundAClearHole) {
  auto* torus = new TGLTorus(&form);
  Place(*torus);
  torus->SetMajorRadius(1);
  torus->SetMinorRadius(0.25f);
  torus->SetParts(TTorusParts{toSides});
  const std::vector<uint8_t> pixels = Render();
  EXPECT_EQ(At(pixels, 0.01f, 0.01f), gsmt::kClear) << "the hole";
  EXPECT_EQ(At(pixels, 0.6f, 0.01f), gsmt::kClear) << "inside the tube";
  for (auto [x, y] : {std::pair<float, float>{1.01f, 0.01f}, {-1.01f, 0.01f}, {0.01f, 1.01f}, {0.01f, -1.01f},
                      {0.71f, 0.71f}, {-0.7f, -0.7f}})
    EXPECT_EQ(At(pixels, x, y), gsmt::kRed) << x << ", " << y;
  EXPECT_EQ(At(pixels, 1.4f, 0.01f), gsmt::kClear) << "outside the ring";
  EXPECT_EQ(At(pixels, 1.01f, 1.01f), gsmt::kClear) << "outside the ring";

  // Turned half round, the tube's other side faces the camera and, turned
  // outwards as well, shows the same ring.
  torus->Direction()->SetVector(0, 0, -1);
  const std::vector<uint8_t> turned = Render();
  EXPECT_EQ(At(turned, 1.01f, 0.01f), gsmt::kRed);
  EXPECT_EQ(At(turned, 0.01f, 0.01f), gsmt::kClear);
}
