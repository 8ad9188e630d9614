// The camera: its lens settings and their rules, the projection of every
// style, the view set-up, the directions to the target and the navigation.

#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/transformation.h"
#include "engine3d/vector_geometry.h"
#include "platform/rtl/assertions.h"
#include "scene3d/camera.h"
#include "scene3d/stage.h"
#include "tests/engine3d/recording_context.h"
#include "tests/engine3d/recording_render_fixture.h"
#include "tests/engine3d/working_engine_log.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace camera_test {

using engine_test_support::TRecordingContext;

// W tells points from directions: 1 for a place, which a translation moves, 0 for a direction,
// which it leaves alone.
TVector4f V4(float x, float y, float z, float w) { return TVector4f{{{x, y, z, w}}}; }

// Compares all four components, W included, so a result that is right in X, Y and Z but has lost
// its point or direction mark still fails. A tolerance of 0 demands equality.
void ExpectVector(const TVector4f& actual, const TVector4f& expected, float tolerance, const std::string& what) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual.V[i], expected.V[i], tolerance) << what << " component " << i;
}

void ExpectMatrix(const TMatrix4f& actual, const TMatrix4f& expected, float tolerance, const std::string& what) {
  for (int r = 0; r < 4; ++r) ExpectVector(actual.V[r], expected.V[r], tolerance, what + " row " + std::to_string(r));
}

// Order matters: in the expectations below the camera's new matrix is the left factor and the
// matrix already on the stack the right one.
TMatrix4f Product(const TMatrix4f& a, const TMatrix4f& b) {
  TMatrix4f out;
  MultiplyMatrices(a, b, out);
  return out;
}

float Length3(const TVector4f& v) { return std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z); }

TVector4f Minus(const TVector4f& a, const TVector4f& b) { return V4(a.X - b.X, a.Y - b.Y, a.Z - b.Z, a.W - b.W); }

// A recording context is current, so the camera finds a transformation stack.
class CameraWithContext : public engine_test_support::TRecordedRenderTest {
protected:
  // The log goes into a temporary folder, so a folder that could not be made ends the set-up here.
  // The context is activated before any test body runs, because Transformation() reaches the
  // pipeline through it.
  void SetUp() override {
    EngineStartup();
    ASSERT_TRUE(folder.isValid());
    previousLog = engine_test_support::InstallWorkingEngineLog(folder.path());
    ActivateRecordingContext();
    camera = new TGLCamera(&form);
  }
  // Undoes SetUp in reverse: the context stops while the test's log is still installed, and only
  // then does the earlier log session go back to the engine.
  void TearDown() override {
    StopRecordingContext();
    SetEngineLog(std::move(previousLog));
  }
  TGLTransformation& Transformation() { return context->PipelineTransformation(); }
  // The camera's projection of a frame over an identity start.
  TMatrix4f Project(int32_t width, int32_t height, int32_t dpi = 96) {
    // ApplyPerspective multiplies into the current projection, so without this reset a second call
    // in the same test would pile its projection onto the first.
    Transformation().SetProjectionMatrix(IdentityHmgMatrix);
    camera->ApplyPerspective(TRectangle{0, 0, width, height}, width, height, dpi);
    return Transformation().ProjectionMatrix();
  }
  // Where an absolute point lands in normalised device coordinates after
  // the camera's view and projection.
  TVector4f DeviceOf(const TVector4f& point) {
    // Needs both matrices in place: Project() for the projection and the camera's Apply() for the
    // view. The point goes through the view first, then the projection, and the division by clip W
    // gives the perspective; W of the result is simply set to 1.
    TVector4f eye, clip;
    TransformHmgVector(point, Transformation().ViewMatrix(), eye);
    TransformHmgVector(eye, Transformation().ProjectionMatrix(), clip);
    return V4(clip.X / clip.W, clip.Y / clip.W, clip.Z / clip.W, 1);
  }

  QTemporaryDir folder;
  std::unique_ptr<TLogSession> previousLog;
  // The owner handed to every component a fixture test creates, which is why the tests hold raw
  // pointers and delete nothing themselves.
  TComponent form{nullptr};
  TGLCamera* camera = nullptr;
};

}  // namespace camera_test

namespace ct = camera_test;
using CameraProjection = ct::CameraWithContext;
using CameraView = ct::CameraWithContext;

// Needs no render context: the defaults can be read from a camera that has never been applied. The
// later tests lean on these numbers, above all focal length 50, depth of view 100 and bias 1.
TEST(CameraSettings, NewCameraLooksDownMinusZWithTheDefaultLens) {
  TComponent form(nullptr);
  auto* camera = new TGLCamera(&form);
  ct::ExpectVector(camera->Direction()->AsVector(), ct::V4(0, 0, -1, 0), 0, "direction");
  ct::ExpectVector(camera->Up()->AsVector(), ct::V4(0, 1, 0, 0), 0, "up");
  EXPECT_EQ(camera->FocalLength(), 50);
  EXPECT_EQ(camera->DepthOfView(), 100);
  EXPECT_EQ(camera->NearPlaneBias(), 1);
  EXPECT_EQ(camera->SceneScale(), 1);
  EXPECT_EQ(camera->CameraStyle(), csPerspective);
  EXPECT_EQ(camera->KeepFOVMode(), ckmHorizontalFOV);
  EXPECT_EQ(camera->TargetObject(), nullptr);
  // With no target there is nothing to measure, and the distance is reported as 1, not 0.
  EXPECT_EQ(camera->DistanceToTarget(), 1);
  // This ray runs straight through the origin, where the new camera stands, so the miss shows that
  // a camera is not hit by ray casts.
  EXPECT_FALSE(camera->RayCastIntersect(ct::V4(0, 0, 5, 1), ct::V4(0, 0, -1, 0)));
}

// Each row pairs a setter with its getter, so one loop can check all three settings. Focal length
// and near-plane bias refuse zero and negative values; scene scale refuses only zero and keeps its
// sign.
TEST(CameraSettings, InvalidLensValuesBecomeOne) {
  struct Case {
    const char* what;
    std::function<void(TGLCamera&, float)> set;
    std::function<float(const TGLCamera&)> get;
    float value;
    float stored;
  };
  const auto focal = [](TGLCamera& c, float v) { c.SetFocalLength(v); };
  const auto focalGet = [](const TGLCamera& c) { return c.FocalLength(); };
  const auto bias = [](TGLCamera& c, float v) { c.SetNearPlaneBias(v); };
  const auto biasGet = [](const TGLCamera& c) { return c.NearPlaneBias(); };
  const auto scale = [](TGLCamera& c, float v) { c.SetSceneScale(v); };
  const auto scaleGet = [](const TGLCamera& c) { return c.SceneScale(); };
  const std::vector<Case> cases = {
      {"focal length 0", focal, focalGet, 0, 1},       {"focal length -5", focal, focalGet, -5, 1},
      {"focal length 35", focal, focalGet, 35, 35},    {"near-plane bias 0", bias, biasGet, 0, 1},
      {"near-plane bias -2", bias, biasGet, -2, 1},    {"near-plane bias 2.5", bias, biasGet, 2.5f, 2.5f},
      {"scene scale 0", scale, scaleGet, 0, 1},        {"scene scale -2 (a mirror)", scale, scaleGet, -2, -2},
  };
  for (const Case& c : cases) {
    // A fresh form and camera for each row keep one case's value from reaching the next.
    TComponent form(nullptr);
    auto* camera = new TGLCamera(&form);
    c.set(*camera, 7);  // away from the default, so a stored 1 shows
    c.set(*camera, c.value);
    EXPECT_EQ(c.get(*camera), c.stored) << c.what;
  }
}

TEST(CameraSettings, FieldOfViewAndFocalLengthConvert) {
  TComponent form(nullptr);
  auto* camera = new TGLCamera(&form);
  // Focal length is half the viewport size over the tangent of half the angle: 100 / 2 / tan 45 =
  // 50. The next line runs it backwards: 2 atan(100 / (2 x 50)) = 90 degrees.
  camera->SetFieldOfView(90, 100);
  EXPECT_NEAR(camera->FocalLength(), 50, 1e-4);
  EXPECT_NEAR(camera->GetFieldOfView(100), 90, 1e-4);
  // A viewport of size 0 has no opening, so its angle is 0.
  EXPECT_NEAR(camera->GetFieldOfView(0), 0, 1e-6);
  // The same rule with other numbers: 200 / 2 / tan 30 is about 173.2.
  camera->SetFieldOfView(60, 200);
  EXPECT_NEAR(camera->FocalLength(), 100 / std::tan(30 * 3.14159265358979 / 180), 1e-3);
}

// The link is a plain pointer on the camera's side, so the target's end has to reach the camera;
// otherwise TargetObject() would go on returning a freed object.
TEST(CameraSettings, FreeingTheTargetClearsTheLinkEitherWayRound) {
  TComponent form(nullptr);
  auto* camera = new TGLCamera(&form);
  auto* target = new TGLBaseSceneObject(&form);
  auto* other = new TGLBaseSceneObject(&form);
  camera->SetTargetObject(target);
  EXPECT_EQ(camera->TargetObject(), target);
  target->Free();
  EXPECT_EQ(camera->TargetObject(), nullptr);
  EXPECT_EQ(camera->DistanceToTarget(), 1);

  // A moved link no longer listens to the old target, and a camera freed first
  // leaves nothing behind in its target.
  camera->SetTargetObject(other);
  auto* second = new TGLCamera(&form);
  second->SetTargetObject(other);
  // Unlinking by hand must also stop the listening, so that freeing the old target later has no
  // effect on this camera.
  second->SetTargetObject(nullptr);
  // The order is the point of this step: the camera goes while its target lives on. Had the target
  // kept a record of it, freeing the target next would notify a destroyed camera.
  camera->Free();
  other->Free();
  EXPECT_EQ(second->TargetObject(), nullptr);
}

TEST_F(CameraProjection, PerspectiveAndOrthogonalExtentsFollowBiasScaleAndFocalLength) {
  // Viewport 1000 x 500, DPI 96, focal length 50, bias 2: near = 50 x 2 x 96 /
  // (25.4 x 1000) x 2; half-extents W / (2 max) x bias / (W scale) ... = 1 x 0.5.
  const float near = 50.0f * 2 * 96 / (25.4f * 1000) * 2;
  struct Case {
    const char* what;
    TGLCameraStyle style;
    float sceneScale;
    // Half-extents of the near window. For 1000 x 500 with bias 2 the width gives 1000 / (2 x
    // 1000) x 2 = 1 and the height 500 / (2 x 1000) x 2 = 0.5. Scene scale divides both, and the
    // orthogonal style multiplies both by 100 / 50.
    float halfW, halfH;
  };
  const std::vector<Case> cases = {
      {"perspective", csPerspective, 1, 1, 0.5f},
      {"perspective zoomed twice", csPerspective, 2, 0.5f, 0.25f},
      {"orthogonal: 100 / focal length = 2 times wider", csOrthogonal, 1, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    camera->SetNearPlaneBias(2);
    camera->SetCameraStyle(c.style);
    camera->SetSceneScale(c.sceneScale);
    const TMatrix4f P = Project(1000, 500);
    // The same figure for every row: neither the style nor the scene scale moves the near plane
    // here, so zooming changes the window's size and not its distance.
    EXPECT_NEAR(camera->NearPlane(), 0.75591f, 1e-5);
    // The far plane lies one depth of view, 100 by default, behind the near plane, hence near +
    // 100 in both branches.
    TMatrix4f expected;
    if (c.style == csPerspective)
      MakeFrustumMatrix(-c.halfW, c.halfW, -c.halfH, c.halfH, near, near + 100, expected);
    else
      MakeOrthoMatrix(-c.halfW, c.halfW, -c.halfH, c.halfH, near, near + 100, expected);
    ct::ExpectMatrix(P, expected, 1e-5f, "projection");
    // The radius is half the diagonal of the near window, measured at distance 1 by dividing by
    // the near plane.
    EXPECT_NEAR(camera->ViewPortRadius(), std::sqrt(c.halfW * c.halfW + c.halfH * c.halfH) / near, 1e-4);
  }
  camera->SetCameraStyle(csPerspective);
  camera->SetSceneScale(1);
  Project(1000, 500);
  // A literal to hold the formula above to a known number: sqrt(1 + 0.25) / 0.75591 = 1.118034 /
  // 0.75591 = 1.47906.
  EXPECT_NEAR(camera->ViewPortRadius(), 1.47906f, 1e-4);
}

TEST_F(CameraProjection, ProjectionMultipliesWhatIsThereAndDegenerateFramesChangeNothing) {
  TMatrix4f before;
  // An uneven scaling shows the order of multiplication. With P on the left, element [2][3] stays
  // -1; with the factors swapped it would become -4.
  MakeScalingMatrix(ct::V4(2, 3, 4, 1), before);
  Transformation().SetProjectionMatrix(before);
  camera->ApplyPerspective(TRectangle{0, 0, 800, 600}, 800, 600, 96);
  TMatrix4f P;
  // With the default bias of 1: 9600 / (25.4 x 800) is about 0.4724, and the half-extents are 800
  // / 1600 = 0.5 and 600 / 1600 = 0.375.
  const float near = 50.0f * 2 * 96 / (25.4f * 800);
  MakeFrustumMatrix(-0.5f, 0.5f, -0.375f, 0.375f, near, near + 100, P);
  ct::ExpectMatrix(Transformation().ProjectionMatrix(), ct::Product(P, before), 1e-5f, "P x current");

  // Kept from the good frame to show that a degenerate size is turned away before any camera state
  // is written, not just before the matrix is multiplied.
  const float keptNear = camera->NearPlane();
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{0, 600}, {800, 0}, {-3, 600}}) {
    Transformation().SetProjectionMatrix(before);
    // The rectangle stays valid while only the width or height is zero or negative, so it is those
    // two arguments that stop the call.
    camera->ApplyPerspective(TRectangle{0, 0, 800, 600}, w, h, 96);
    ct::ExpectMatrix(Transformation().ProjectionMatrix(), before, 0, "unchanged for " + std::to_string(w) + " x " +
                                                                         std::to_string(h));
    EXPECT_EQ(camera->NearPlane(), keptNear);
  }
}

TEST_F(CameraProjection, InfiniteOrthoTwoDAndCustomStyles) {
  camera->SetCameraStyle(csInfinitePerspective);
  TMatrix4f P = Project(1000, 500);
  const float n = camera->NearPlane();
  const float eps = 0.0001f;
  // The two elements belong together. At z = -n, clip Z is n(1 - eps) + n(eps - 2) = -n and clip W
  // is n, so the near plane lands on depth -1 with no far plane in the formula.
  EXPECT_NEAR(P.V[2].V[2], eps - 1, 1e-7);
  EXPECT_NEAR(P.V[3].V[2], (eps - 2) * n, 1e-6);
  // Puts -z into clip W, which is what makes the later division a perspective one; an orthographic
  // matrix would have 0 here and 1 in the corner below.
  EXPECT_EQ(P.V[2].V[3], -1);
  EXPECT_EQ(P.V[3].V[3], 0);
  EXPECT_NEAR(P.V[0].V[0], 2 * n, 1e-6);  // 2n / (right - left), half-extents 0.5 x 0.25
  EXPECT_NEAR(P.V[1].V[1], 4 * n, 1e-6);
  // A point far beyond any finite far plane still lands inside the depth range.
  TVector4f clip;
  // At a million units clip Z is about 999899 against a W of 1000000, a depth of about 0.9999. The
  // small eps is what holds it below 1.
  TransformHmgVector(ct::V4(0, 0, -1e6f, 1), P, clip);
  EXPECT_LT(clip.Z / clip.W, 1.0f);

  // In this style one unit is one pixel: the window's corner (0, 0) goes to (-1, -1), the opposite
  // corner to (1, 1) and the middle to the centre.
  camera->SetCameraStyle(csOrtho2D);
  P = Project(640, 480);
  for (const auto& [x, y, nx, ny] : std::vector<std::array<float, 4>>{{0, 0, -1, -1}, {640, 480, 1, 1}, {320, 240, 0, 0}}) {
    TransformHmgVector(ct::V4(x, y, 0, 1), P, clip);
    EXPECT_NEAR(clip.X, nx, 1e-6) << x;
    EXPECT_NEAR(clip.Y, ny, 1e-6) << y;
  }
  EXPECT_EQ(camera->NearPlane(), -1);
  // Half the diagonal in pixels, sqrt(320 x 320 + 240 x 240) = 400, this time without a division
  // by the near plane.
  EXPECT_NEAR(camera->ViewPortRadius(), 400, 1e-3);

  camera->SetCameraStyle(csCustom);
  std::vector<int> seen;
  // The radius is passed by reference. It arrives filled with half the diagonal, for 300 x 400
  // sqrt(150 x 150 + 200 x 200) = 250, and whatever the callback leaves there is what the camera
  // reports.
  camera->OnCustomPerspective = [&](const TRectangle& vp, int32_t w, int32_t h, int32_t dpi, float& radius) {
    seen = {vp.Left, vp.Top, vp.Width, vp.Height, w, h, dpi, static_cast<int>(radius)};
    radius = 7;
  };
  Transformation().SetProjectionMatrix(IdentityHmgMatrix);
  // Called directly instead of through Project(), which fixes the rectangle at (0, 0): the offset
  // 5, 6 shows that the rectangle reaches the callback as given.
  camera->ApplyPerspective(TRectangle{5, 6, 300, 400}, 300, 400, 72);
  EXPECT_EQ(seen, (std::vector<int>{5, 6, 300, 400, 300, 400, 72, 250}));
  EXPECT_EQ(camera->ViewPortRadius(), 7);
  ct::ExpectMatrix(Transformation().ProjectionMatrix(), IdentityHmgMatrix, 0, "the callback sets the projection");
}

TEST_F(CameraProjection, KeepFOVKeepsTheChosenAngleWhenTheWindowChangesShape) {
  // Horizontal angle of a frustum: 2 atan((right - left) / 2n) = 2 atan(1 / m00).
  const auto horizontal = [](const TMatrix4f& P) { return 2 * std::atan(1 / P.V[0].V[0]); };
  const auto vertical = [](const TMatrix4f& P) { return 2 * std::atan(1 / P.V[1].V[1]); };

  camera->SetCameraStyle(csPerspective);
  // For 800 x 400 the near plane is about 0.4724 and the half-width 0.5, so this angle is 2
  // atan(0.5 / 0.4724), about 93 degrees.
  const float wideH = horizontal(Project(800, 400));
  const float tallH = horizontal(Project(400, 800));
  EXPECT_LT(tallH, wideH - 0.1f) << "plain perspective narrows the horizontal angle";

  camera->SetCameraStyle(csPerspectiveKeepFOV);
  // The first frame in this style has no kept angle yet. It measures one, equal to that of the
  // plain perspective, and the frames after it hold on to it.
  EXPECT_NEAR(horizontal(Project(800, 400)), wideH, 1e-5);
  const TMatrix4f kept = Project(400, 800);
  EXPECT_NEAR(horizontal(kept), wideH, 1e-5);
  // The other side follows the window's proportions.
  EXPECT_NEAR(std::tan(vertical(kept) / 2), 2 * std::tan(wideH / 2), 1e-4);

  camera->SetKeepFOVMode(ckmVerticalFOV);  // a setting: the angles are measured again
  const float wideV = vertical(Project(800, 400));
  EXPECT_NEAR(vertical(Project(1600, 400)), wideV, 1e-5);

  // Any setting that matters drops the kept angles: the next frame measures
  // them afresh, as a plain perspective frame of that size.
  camera->SetKeepFOVMode(ckmHorizontalFOV);
  // This frame only fills the kept angle, so that the scale change after it has something to drop.
  Project(800, 400);
  camera->SetSceneScale(2);
  const TMatrix4f afterReset = Project(400, 800);
  // Only the style changes; the scene scale is still 2. Had the old angle survived, the kept frame
  // would carry the 800 x 400 angle and differ from this plain 400 x 800 one.
  camera->SetCameraStyle(csPerspective);
  ct::ExpectMatrix(afterReset, Project(400, 800), 1e-6f, "measured again");
}

TEST_F(CameraProjection, UnknownStyleOrKeepModeFails) {
  camera->SetCameraStyle(static_cast<TGLCameraStyle>(42));
  // A try block and not EXPECT_THROW, because the message is checked too. ADD_FAILURE covers the
  // case where nothing is thrown, and an exception of another type escapes and fails the test.
  try {
    Project(100, 100);
    ADD_FAILURE() << "no failure for an unknown style";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(std::string(e.what()).find("Assertion failure"), std::string::npos) << e.what();
  }
  // A valid style has to come back first, or the unknown style would fail again before the keep
  // mode is looked at.
  camera->SetCameraStyle(csPerspectiveKeepFOV);
  camera->SetKeepFOVMode(static_cast<TGLCameraKeepFOVMode>(9));
  try {
    Project(100, 100);
    ADD_FAILURE() << "no failure for an unknown keep mode";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(std::string(e.what()).find("Unknown keep camera angle mode"), std::string::npos) << e.what();
  }
}

TEST_F(CameraView, ApplyLooksAtTheTargetOrAlongTheDirection) {
  auto* parent = new TGLBaseSceneObject(&form);
  // The parent is moved and turned so that the camera's local frame differs from absolute space; a
  // view built from local values alone would miss the centre.
  parent->Position()->SetPoint(3, -2, 1);
  parent->Turn(40);
  parent->AddChild(camera);
  camera->Position()->SetPoint(0, 4, 12);
  auto* target = new TGLBaseSceneObject(&form);
  target->Position()->SetPoint(2, 1, -3);
  camera->SetTargetObject(target);

  Project(640, 480);
  Transformation().SetViewMatrix(IdentityHmgMatrix);
  camera->Apply();
  // The expected depth is taken from the result itself, so the check is really on X and Y: the
  // target must sit in the middle of the picture at whatever depth.
  ct::ExpectVector(DeviceOf(target->AbsolutePosition()), ct::V4(0, 0, DeviceOf(target->AbsolutePosition()).Z, 1),
                   1e-5f, "target at the centre");
  EXPECT_NEAR(ct::Length3(camera->LastDirection()), 1, 1e-6);
  EXPECT_FALSE(camera->Changes().Contains(ocStructure));

  // Without a target: along Direction through the parent's frame.
  camera->SetTargetObject(nullptr);
  // Apply() multiplies into the current view just as the projection does, so each measurement
  // starts again from identity.
  Transformation().SetViewMatrix(IdentityHmgMatrix);
  camera->Apply();
  // A point on the camera's own z axis, carried through the parent's frame. It has to project onto
  // the centre if the view follows Direction.
  const TVector4f ahead = camera->LocalToAbsolute(ct::V4(0, 0, -5, 1));
  const TVector4f device = DeviceOf(ahead);
  EXPECT_NEAR(device.X, 0, 1e-5);
  EXPECT_NEAR(device.Y, 0, 1e-5);
  ct::ExpectVector(camera->LastDirection(), camera->AbsoluteDirection(), 1e-5f, "last direction");

  // The look-at multiplies what is there.
  TMatrix4f lookAt = Transformation().ViewMatrix();
  TMatrix4f shift;
  MakeTranslationMatrix(ct::V4(1, 2, 3, 0), shift);
  Transformation().SetViewMatrix(shift);
  // The camera has not moved since the look-at matrix was copied, so this call builds the same
  // one, and only the starting matrix differs.
  camera->Apply();
  ct::ExpectMatrix(Transformation().ViewMatrix(), ct::Product(lookAt, shift), 1e-5f, "V x current");
}

TEST_F(CameraView, CameraOnItsTargetKeepsItsLastViewAndDeferredApplyReplacesTheView) {
  auto* target = new TGLBaseSceneObject(&form);
  target->Position()->SetPoint(0, 0, -10);
  camera->SetTargetObject(target);
  Transformation().SetViewMatrix(IdentityHmgMatrix);
  // This first call has to come before the target is moved: it records the direction that the
  // second call falls back on.
  camera->Apply();
  const TMatrix4f lastView = Transformation().ViewMatrix();

  // Camera and target now share the origin, so the vector between them has length 0 and cannot be
  // normalised; the last direction takes its place.
  target->Position()->SetPoint(0, 0, 0);  // onto the camera
  Transformation().SetViewMatrix(IdentityHmgMatrix);
  camera->Apply();
  const TMatrix4f view = Transformation().ViewMatrix();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) ASSERT_TRUE(std::isfinite(view.V[r].V[c])) << r << "," << c;
  ct::ExpectMatrix(view, lastView, 1e-6f, "the last direction kept");

  int calls = 0;
  // When this callback is set, Apply() hands over to it with the camera as sender and builds no
  // view itself, so the identity set below must survive untouched.
  camera->DeferredApply = [&](TObject* sender) {
    EXPECT_EQ(sender, camera);
    ++calls;
  };
  Transformation().SetViewMatrix(IdentityHmgMatrix);
  camera->Apply();
  EXPECT_EQ(calls, 1);
  ct::ExpectMatrix(Transformation().ViewMatrix(), IdentityHmgMatrix, 0, "nothing else happens");
}

TEST(CameraNavigation, EyeSpaceMovesAndDistanceAdjustments) {
  TComponent form(nullptr);
  auto* parent = new TGLBaseSceneObject(&form);
  // With a turn and a scale of 2 in the parent, a move written straight into the local position
  // would come out turned and twice as long.
  parent->Turn(30);
  parent->Scale()->SetVector(2, 2, 2);
  auto* camera = new TGLCamera(&form);
  parent->AddChild(camera);
  camera->Position()->SetPoint(1, 2, 3);

  // Without a target: the camera's own right, in absolute space.
  const TVector4f right = camera->AbsoluteRight();
  const TVector4f before = camera->AbsolutePosition();
  // The arguments are forward, right and up, in that order.
  camera->MoveInEyeSpace(0, 1, 0);
  ct::ExpectVector(ct::Minus(camera->AbsolutePosition(), before), ct::V4(right.X, right.Y, right.Z, 0), 1e-5f,
                   "moved by AbsoluteRight");

  auto* target = new TGLBaseSceneObject(&form);
  target->Position()->SetPoint(-4, 0, 1);
  camera->SetTargetObject(target);
  const TVector4f toTarget = camera->AbsoluteVectorToTarget();
  const float distance = camera->DistanceToTarget();
  // The argument is a ratio, not a length: 0.5 halves the distance. The camera slides along the
  // line of sight, so the direction to the target stays as it was.
  camera->AdjustDistanceToTarget(0.5f);
  EXPECT_NEAR(camera->DistanceToTarget(), distance / 2, 1e-4);
  ct::ExpectVector(camera->AbsoluteVectorToTarget(), toTarget, 1e-5f, "same line of sight");
  EXPECT_NEAR(camera->AbsolutePosition().W, 1, 1e-6);

  // Forward by 1 brings the camera 1 nearer.
  const float d = camera->DistanceToTarget();
  camera->MoveInEyeSpace(1, 0, 0);
  EXPECT_NEAR(camera->DistanceToTarget(), d - 1, 1e-4);

  // The eye-space axes are orthonormal.
  const TVector4f f = camera->AbsoluteVectorToTarget(), r = camera->AbsoluteRightVectorToTarget(),
                  u = camera->AbsoluteUpVectorToTarget();
  EXPECT_NEAR(f.X * r.X + f.Y * r.Y + f.Z * r.Z, 0, 1e-5);
  EXPECT_NEAR(f.X * u.X + f.Y * u.Y + f.Z * u.Z, 0, 1e-5);
  EXPECT_NEAR(ct::Length3(u), 1, 1e-5);
  // Forward 2, right -1, up 3: the result is the weighted sum of the three axes, with W 0 as
  // befits a displacement.
  ct::ExpectVector(camera->AbsoluteEyeSpaceVector(2, -1, 3),
                   ct::V4(2 * f.X - r.X + 3 * u.X, 2 * f.Y - r.Y + 3 * u.Y, 2 * f.Z - r.Z + 3 * u.Z, 0), 1e-5f,
                   "eye-space vector");
}

TEST(CameraNavigation, MovingTheTargetInEyeSpaceWithOrWithoutItsParent) {
  for (const bool withParent : {false, true}) {
    SCOPED_TRACE(withParent ? "target under a scaled, turned parent" : "target without a parent");
    TComponent form(nullptr);
    auto* camera = new TGLCamera(&form);
    camera->Position()->SetPoint(0, 0, 10);
    auto* target = new TGLBaseSceneObject(&form);
    // A scale of 3 and a turn of 60 degrees in the holder mean the absolute displacement must be
    // converted to the holder's space before it is added; unconverted it would be three times too
    // long.
    if (withParent) {
      auto* holder = new TGLBaseSceneObject(&form);
      holder->Scale()->SetVector(3, 3, 3);
      holder->Turn(60);
      holder->AddChild(target);
    }
    camera->SetTargetObject(target);
    const TVector4f before = target->AbsolutePosition();
    // Read before the move, because shifting the target swings the line of sight and with it the
    // axes this vector is built from.
    const TVector4f t = camera->AbsoluteEyeSpaceVector(0, 2, 1);
    camera->MoveTargetInEyeSpace(0, 2, 1);
    ct::ExpectVector(ct::Minus(target->AbsolutePosition(), before), t, 1e-4f, "moved by the eye-space vector");
  }
}

TEST(CameraNavigation, OrbitingThereAndBackReturnsToTheStart) {
  TComponent form(nullptr);
  auto* camera = new TGLCamera(&form);
  auto* target = new TGLBaseSceneObject(&form);
  target->Position()->SetPoint(1, -1, 2);
  camera->Position()->SetPoint(4, 3, 12);
  camera->SetTargetObject(target);
  const TVector4f start = camera->AbsolutePosition();
  const float distance = camera->DistanceToTarget();
  // Ten steps of 10 degrees in each angle. The camera starts at offset (3, 4, 10) from the target,
  // a distance of about 11.18 that every orbit must keep.
  for (int i = 0; i < 10; ++i) camera->MoveAroundTarget(10, 10);
  // Without this check, a MoveAroundTarget that did nothing would pass all the others.
  EXPECT_GT(ct::Length3(ct::Minus(camera->AbsolutePosition(), start)), 1) << "it did move";
  EXPECT_NEAR(camera->DistanceToTarget(), distance, distance * 1e-4);
  for (int i = 0; i < 10; ++i) camera->MoveAroundTarget(-10, -10);
  const TVector4f end = camera->AbsolutePosition();
  // The tolerance grows with the size of the coordinates, since rounding from twenty steps adds
  // up: the start lies 13 from the origin, which allows 0.0013.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(end.V[i], start.V[i], 1e-4 * ct::Length3(start)) << i;
  EXPECT_NEAR(camera->DistanceToTarget(), distance, distance * 1e-4);

  // MoveAllAroundTarget keeps the distance as well; nothing moves without a target.
  camera->MoveAllAroundTarget(25, -15);
  EXPECT_NEAR(camera->DistanceToTarget(), distance, distance * 1e-4);
  camera->SetTargetObject(nullptr);
  // Read after unlinking, so an exact comparison catches even a tiny move by the three calls that
  // follow.
  const TVector4f here = camera->AbsolutePosition();
  camera->MoveAroundTarget(10, 10);
  camera->AdjustDistanceToTarget(0.5f);
  camera->MoveTargetInEyeSpace(1, 1, 1);
  ct::ExpectVector(camera->AbsolutePosition(), here, 0, "no target, no move");
}

TEST(CameraNavigation, RotatingTheTargetKeepsItsPlaceAndScale) {
  TComponent form(nullptr);
  auto* camera = new TGLCamera(&form);
  camera->Position()->SetPoint(0, 0, 10);
  auto* target = new TGLBaseSceneObject(&form);
  target->Position()->SetPoint(0, 0, 0);
  // Three different factors, so a scale that leaked into the rotation, or was dropped when the
  // axes were rebuilt, would show.
  target->Scale()->SetVector(2, 3, 4);
  camera->SetTargetObject(target);

  camera->RotateTarget(0, 90, 0);  // turn about the camera's up (y)
  ct::ExpectVector(target->Position()->AsVector(), ct::V4(0, 0, 0, 1), 1e-6f, "position kept");
  ct::ExpectVector(target->Scale()->AsVector(), ct::V4(2, 3, 4, 0), 1e-6f, "scale kept");
  const TVector4f dir = target->Direction()->AsVector();
  // The absolute value accepts a turn either way; only the axis is fixed, not the sign.
  EXPECT_NEAR(std::abs(dir.X), 1, 1e-5) << "the z axis turned onto x";
  ct::ExpectVector(target->Up()->AsVector(), ct::V4(0, 1, 0, 0), 1e-5f, "up untouched by a turn");

  camera->RotateTarget(0, 0, 90);  // roll about the line of sight (z)
  EXPECT_NEAR(std::abs(target->Up()->AsVector().X), 1, 1e-5) << "the roll turns up onto x";
}

TEST(CameraNavigation, AutoLevelingTurnsUpByAFractionOfItsTilt) {
  TComponent form(nullptr);
  auto* camera = new TGLCamera(&form);
  camera->Direction()->SetVector(0, 0, -1);
  camera->Roll(30);
  // The angle between Up and the vertical, in degrees. The clamp matters because rounding can lift
  // up.Y slightly above 1, where acos yields NaN.
  const auto tilt = [&] {
    const TVector4f up = camera->Up()->AsVector();
    return std::acos(std::clamp(up.Y, -1.0f, 1.0f)) * 180 / 3.14159265f;
  };
  ASSERT_NEAR(tilt(), 30, 1e-3);
  // The step is the tilt divided by ten times the argument: 30 / 10 = 3 leaves 27, and below 27 /
  // 5 = 5.4 leaves 21.6. A smaller argument therefore levels faster.
  camera->AutoLeveling(1);  // a tenth of the tilt, in degrees
  EXPECT_NEAR(tilt(), 27, 1e-2);
  EXPECT_NEAR(ct::Length3(camera->Up()->AsVector()), 1, 1e-5);
  camera->AutoLeveling(0.5f);  // a fifth
  EXPECT_NEAR(tilt(), 27 - 27 / 5.0f, 1e-2);

  // Under a degree of tilt it stays.
  camera->Up()->SetVector(0, 1, 0);
  // Half a degree lies under the threshold, and the exact comparison shows that Up is not even
  // rewritten with a rounded value.
  camera->Roll(0.5f);
  const TVector4f up = camera->Up()->AsVector();
  camera->AutoLeveling(1);
  ct::ExpectVector(camera->Up()->AsVector(), up, 0, "small tilt kept");
}

TEST(CameraNavigation, ScreenDeltasInAPlaneMatchTheGeneralForm) {
  TComponent form(nullptr);
  auto* camera = new TGLCamera(&form);
  auto* target = new TGLBaseSceneObject(&form);
  camera->SetTargetObject(target);
  // Places off every axis and on different sides of the target, so that a wrong sign or a swapped
  // axis in one of the special forms cannot cancel out.
  const std::vector<TVector4f> placements = {ct::V4(3, 4, 5, 1), ct::V4(-2, 7, 1, 1), ct::V4(0.5f, -3, -6, 1)};
  struct Plane {
    const char* name;
    TVector4f normal;
    // The short form for one plane. The lambdas hold the camera by reference, so they see each new
    // placement without being rebuilt.
    std::function<TVector4f(int, int, float)> special;
  };
  const std::vector<Plane> planes = {
      {"XY", ct::V4(0, 0, 1, 0), [&](int x, int y, float r) { return camera->ScreenDeltaToVectorXY(x, y, r); }},
      {"XZ", ct::V4(0, 1, 0, 0), [&](int x, int y, float r) { return camera->ScreenDeltaToVectorXZ(x, y, r); }},
      {"YZ", ct::V4(1, 0, 0, 0), [&](int x, int y, float r) { return camera->ScreenDeltaToVectorYZ(x, y, r); }},
  };
  for (const TVector4f& place : placements) {
    camera->Position()->SetAsVector(place);
    for (const Plane& plane : planes) {
      SCOPED_TRACE(plane.name);
      ct::ExpectVector(plane.special(7, -3, 0.25f), camera->ScreenDeltaToVector(7, -3, 0.25f, plane.normal), 1e-5f,
                       "same drag");
    }
  }
  // Looking down -z from above the target: right is +x, up the screen is -z.
  camera->Position()->SetPoint(0, 0, 5);
  // The ratio scales the drag: 4 x 0.5 = 2 along +x and 2 x 0.5 = 1 along -z.
  ct::ExpectVector(camera->ScreenDeltaToVectorXZ(4, 2, 0.5f), ct::V4(2, 0, -1, 0), 1e-6f, "drag in XZ");
}

TEST(CameraNavigation, PointInFrontAndAssign) {
  TComponent form(nullptr);
  auto* camera = new TGLCamera(&form);
  camera->Position()->SetPoint(0, 0, 2);
  // Only the side of the camera's plane counts, not the visible cone. From z = 2 looking down -z,
  // this point lies 3 ahead, though well off to the side, while the next lies 1 behind.
  EXPECT_TRUE(camera->PointInFront(ct::V4(0.5f, 3, -1, 1)));
  EXPECT_FALSE(camera->PointInFront(ct::V4(0, 0, 3, 1)));

  auto* target = new TGLBaseSceneObject(&form);
  target->Position()->SetPoint(0, 0, 0);
  auto* source = new TGLCamera(&form);
  // Every lens setting differs from its default, so one that Assign forgets to copy shows up as
  // the default in the checks.
  source->SetFocalLength(35);
  source->SetDepthOfView(250);
  source->SetCameraStyle(csOrthogonal);
  source->SetSceneScale(3);
  source->SetNearPlaneBias(0.5f);
  source->SetKeepFOVMode(ckmVerticalFOV);
  source->Position()->SetPoint(6, 0, 0);
  source->SetTargetObject(target);

  // Without a parent: the absolute place and a direction towards the target.
  auto* loose = new TGLCamera(&form);
  loose->Assign(source);
  EXPECT_EQ(loose->FocalLength(), 35);
  EXPECT_EQ(loose->DepthOfView(), 250);
  EXPECT_EQ(loose->CameraStyle(), csOrthogonal);
  EXPECT_EQ(loose->SceneScale(), 3);
  EXPECT_EQ(loose->NearPlaneBias(), 0.5f);
  EXPECT_EQ(loose->KeepFOVMode(), ckmVerticalFOV);
  EXPECT_EQ(loose->TargetObject(), nullptr);
  ct::ExpectVector(loose->AbsolutePosition(), ct::V4(6, 0, 0, 1), 1e-6f, "placed");
  // From (6, 0, 0) towards the target at the origin the unit direction is (-1, 0, 0), so the copy
  // looks the same way without holding the link.
  ct::ExpectVector(loose->Direction()->AsVector(), ct::V4(-1, 0, 0, 0), 1e-6f, "towards the target");

  // With a parent: the target itself.
  auto* holder = new TGLBaseSceneObject(&form);
  auto* held = new TGLCamera(&form);
  // The parent must be in place before Assign, which chooses between copying the target link and
  // copying the placement by whether there is one.
  holder->AddChild(held);
  held->Assign(source);
  EXPECT_EQ(held->TargetObject(), target);
  held->Assign(nullptr);  // nothing
  EXPECT_EQ(held->TargetObject(), target);
}

