// What the user points at in a drawn scene: the scene's ray cast along the
// ray through a pixel finds the object the pixel shows, as the buffer's pick
// does, and a pick outside the viewport finds nothing. Runs on Mesa's
// surfaceless EGL platform; without it these tests fail.

#include "engine3d/vector_geometry.h"
#include "scene3d/basic_shapes.h"
#include "scene3d/objects.h"
#include "scene3d/picking.h"
#include "tests/scene3d/scene_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace scene_picking_mesa_test {

constexpr int kSize = 40;
constexpr TColor kBlack = 0;

struct TBall {
  TGLSphere* sphere;
  double x, y, z, radius;
};

// How far along the ray from origin in the unit direction d the ball's
// surface is first met ahead of the origin, or a negative number.
double Entry(const TVector4f& origin, const double d[3], const TBall& ball) {
  const double c[3] = {ball.x - origin.X, ball.y - origin.Y, ball.z - origin.Z};
  const double along = c[0] * d[0] + c[1] * d[1] + c[2] * d[2];
  const double offAxis2 = c[0] * c[0] + c[1] * c[1] + c[2] * c[2] - along * along;
  const double h = ball.radius * ball.radius - offAxis2;
  if (h < 0) return -1;
  return along - std::sqrt(h);
}

// The angle between the ray and the ball's outline as seen from the origin:
// how many radians the ray could turn before it crosses the outline.
double OutlineMargin(const TVector4f& origin, const double d[3], const TBall& ball) {
  const double c[3] = {ball.x - origin.X, ball.y - origin.Y, ball.z - origin.Z};
  const double distance = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
  const double toCentre = std::acos((c[0] * d[0] + c[1] * d[1] + c[2] * d[2]) / distance);
  return std::fabs(toCentre - std::asin(ball.radius / distance));
}

// An unlit 40 x 40 buffer on a black background, its perspective camera at
// (0, 0, 10) aimed at the origin, 82 degrees across.
class MesaPicking : public scene3d_test_support::TMesaStageTest {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartEngine());
    MakeStage(true, 10.0f);
    // The camera's target is an empty object: a ray cast would meet its
    // bounding sphere, though it shows nothing.
    target->SetVisible(false);
    // A wide view: the near plane, where the rays through the pixels end,
    // lies about 0.57 units ahead.
    camera->SetFocalLength(3);
    MakeBuffer(kBlack, false);
    OpenBuffer(kSize, kSize);
  }
  void TearDown() override { StopStage(); }

  TBall AddBall(double x, double y, double z, double radius) {
    auto* sphere = new TGLSphere(form.get());
    sphere->SetRadius(static_cast<float>(radius));
    sphere->Position()->SetPoint(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    scene->Objects()->AddChild(sphere);
    return TBall{sphere, x, y, z, radius};
  }
};

}  // namespace scene_picking_mesa_test

namespace spmt = scene_picking_mesa_test;
using spmt::MesaPicking;

TEST_F(MesaPicking, TheRayThroughEveryPixelFindsTheSphereThePixelShows) {
  // The farther ball comes first in the order; the nearer hides part of it.
  const spmt::TBall farther = AddBall(-2, 1, -4, 4.5);
  const spmt::TBall nearer = AddBall(2.5, -1, 0, 3);
  buffer->Render();
  const TVector4f eye = camera->AbsolutePosition();

  struct TPixel {
    int x, y;
    TVector4f ray;
    TGLBaseSceneObject* shown;
    bool clear;
  };
  const TVector4f across = buffer->ScreenToVector(spmt::kSize / 2 + 1, spmt::kSize / 2);
  const TVector4f centre = buffer->ScreenToVector(spmt::kSize / 2, spmt::kSize / 2);
  const double pixelAngle = std::acos(
      AffineAngleCosine(TVector3f{{{across.X, across.Y, across.Z}}}, TVector3f{{{centre.X, centre.Y, centre.Z}}}));
  ASSERT_GT(pixelAngle, 0);

  std::vector<TPixel> pixels;
  int both = 0;
  for (int y = 0; y < spmt::kSize; ++y) {
    for (int x = 0; x < spmt::kSize; ++x) {
      const TVector4f ray = buffer->ScreenToVector(x, y);
      const double length = std::sqrt(double(ray.X) * ray.X + double(ray.Y) * ray.Y + double(ray.Z) * ray.Z);
      ASSERT_GT(length, 0);
      const double d[3] = {ray.X / length, ray.Y / length, ray.Z / length};
      TGLBaseSceneObject* shown = nullptr;
      double nearest = 1e30;
      bool clear = true;
      for (const spmt::TBall* ball : {&farther, &nearer}) {
        const double entry = spmt::Entry(eye, d, *ball);
        if (entry > 0 && entry < nearest) {
          nearest = entry;
          shown = ball->sphere;
        }
        // Beyond a few pixels from every outline, the drawn (faceted) spheres
        // and the pick's 2 x 2 pixels agree with the true spheres.
        clear = clear && spmt::OutlineMargin(eye, d, *ball) > 2 * pixelAngle;
      }
      both += shown == nearer.sphere && spmt::Entry(eye, d, farther) > 0;
      pixels.push_back({x, y, ray, shown, clear});
    }
  }

  int picked[2] = {0, 0};
  for (const TPixel& p : pixels) {
    SCOPED_TRACE("pixel " + std::to_string(p.x) + ", " + std::to_string(p.y));
    EXPECT_EQ(scene->RayCastIntersect(eye, p.ray, nullptr), p.shown);
    if (!p.clear) continue;
    // Window rows count from the bottom, the pick's from the top.
    EXPECT_EQ(buffer->GetPickedObject(p.x, spmt::kSize - p.y), p.shown);
    if (p.shown == nearer.sphere) ++picked[0];
    if (p.shown == farther.sphere) ++picked[1];
  }
  EXPECT_GE(picked[0], 40) << "pixels of the nearer sphere checked against the pick";
  EXPECT_GE(picked[1], 40) << "pixels of the farther sphere checked against the pick";
  EXPECT_GE(both, 20) << "pixels where the nearer sphere hides the farther";
}

TEST_F(MesaPicking, APickOutsideTheViewportFindsNothing) {
  // A plane far wider than the view, facing the camera.
  auto* plane = new TGLPlane(form.get());
  plane->SetWidth(100);
  plane->SetHeight(100);
  scene->Objects()->AddChild(plane);
  buffer->Render();

  for (const auto& inside : {std::array<int, 2>{20, 20}, std::array<int, 2>{0, 0}, std::array<int, 2>{39, 39}})
    EXPECT_EQ(buffer->GetPickedObject(inside[0], inside[1]), plane) << inside[0] << ", " << inside[1];
  for (const auto& outside : {std::array<int, 2>{-50, -50}, std::array<int, 2>{-2, 20}, std::array<int, 2>{20, -2},
                              std::array<int, 2>{42, 20}, std::array<int, 2>{20, 42}, std::array<int, 2>{90, 90}})
    EXPECT_EQ(buffer->GetPickedObject(outside[0], outside[1]), nullptr) << outside[0] << ", " << outside[1];

  std::unique_ptr<TGLPickList> list(buffer->GetPickedObjects(TRect{-60, -60, -10, -10}, 8));
  EXPECT_EQ(list->Count(), 0);
  list.reset(buffer->GetPickedObjects(TRect{-60, -60, 10, 10}, 8));
  ASSERT_EQ(list->Count(), 1) << "a rectangle reaching into the view";
  EXPECT_EQ(list->GetHit(0), plane);
}
