// Scene buffers drawing with Mesa into memory contexts: frames, freezing,
// picking, fog and buffers that share display lists. Runs on Mesa's
// surfaceless EGL platform; without it these tests fail.

#include "engine3d/engine_units.h"
#include "engine3d/gl_context.h"
#include "engine3d/render_context_info.h"
#include "engine3d/state_cache.h"
#include "platform/ui/component.h"
#include "scene3d/camera.h"
#include "scene3d/direct_objects.h"
#include "scene3d/light_source.h"
#include "scene3d/picking.h"
#include "scene3d/stage.h"
#include "scene3d/stage_buffer.h"
#include "tests/engine3d/working_engine_log.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace stage_buffer_mesa_test {

// Renders frames of a small scene in software and judges them by single pixels, pick lists and the
// GL state seen during a pass. The fixture builds scene, camera and quad under one form and gives
// the camera a buffer with its own memory context. A test changes the scene, calls Render or a
// pick, and reads back the centre, which the quad covers, and a corner, which shows the
// background. Handlers on the quad and the buffer record what happens inside a pass. After each
// pass the context must be inactive again, which several tests check through its activation count.
constexpr int kSize = 256;
using TRgba = std::array<uint8_t, 4>;
// Bytes in the order in which ReadPixels delivers them: red, green, blue, alpha.
constexpr TRgba kBlue{0, 0, 255, 255};
constexpr TRgba kRed{255, 0, 0, 255};
constexpr TRgba kGreen{0, 255, 0, 255};
// The same blue as kBlue: a TColor keeps blue in its highest of three bytes and red in the lowest.
constexpr TColor kBlueColor = 0xFF0000;

// A unit quad at z = 0 in red, lighting off.
void DrawRedQuad(TObject*, TRenderContextInfo& rci) {
  // With lighting on, the light and the material would decide the colour and the exact comparison
  // with kRed would fail. The switch goes through the state cache so that the cache knows about
  // it.
  rci.GLStates->Disable(stLighting);
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  gl.Color3f(1, 0, 0);
  // The corners run counter-clockwise as seen from +z, so the front of the quad faces the camera.
  gl.Begin(GL_QUADS);
  gl.Vertex3f(-0.5f, -0.5f, 0);
  gl.Vertex3f(0.5f, -0.5f, 0);
  gl.Vertex3f(0.5f, 0.5f, 0);
  gl.Vertex3f(-0.5f, 0.5f, 0);
  gl.End();
}

// A node whose geometry goes through its display list: counts its compiles.
class TListedQuad : public TGLBaseSceneObject {
public:
  explicit TListedQuad(TComponent* AOwner) : TGLBaseSceneObject(AOwner) {}
  // Made on the first call and shared from then on, so the address identifies the class.
  static const TGLSceneObjectClass& StaticClass() {
    static const TGLSceneObjectClass info("TStageBufferMesaListedQuad", &TGLBaseSceneObject::StaticClass(),
                                          &TGLSceneObjectClass::Construct<TListedQuad>);
    return info;
  }
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }
  void BuildList(TRenderContextInfo& rci) override {
    // Replaying the finished list doesn't come through here, so the count tells compiling from
    // replaying.
    ++Builds;
    DrawRedQuad(this, rci);
  }
  int Builds = 0;
};

// An engine, a scene with an orthogonal camera 10 units back (8 units across
// the view), a light and a direct-GL red quad, and a 256 x 256 buffer on a
// memory context with a blue background.
class MesaStageBuffer : public ::testing::Test {
protected:
  void SetUp() override {
    // Whatever an earlier test left in the engine's global state is dropped before this test
    // starts it.
    EngineShutdown();
    EngineStartup();
    ASSERT_TRUE(folder.isValid());
    previousLog = engine_test_support::InstallWorkingEngineLog(folder.path());
    form = std::make_unique<TComponent>(nullptr);
    scene = new TGLStage(form.get());
    camera = new TGLCamera(form.get());
    camera->SetName("Cam");
    camera->SetCameraStyle(csOrthogonal);
    // Eight units across 256 pixels make 32 pixels per unit, so the unit quad at the origin covers
    // pixels 112 to 143 in both directions.
    camera->SetFocalLength(12.5f);
    camera->Position()->SetPoint(0, 0, 10);
    scene->Objects()->AddChild(camera);
    auto* light = new TGLLightSource(form.get());
    light->Position()->SetPoint(0, 0, 20);
    scene->Objects()->AddChild(light);
    quad = new TGLDirectOpenGL(form.get());
    quad->SetName("Quad");
    quad->OnRender = &DrawRedQuad;
    scene->Objects()->AddChild(quad);
    buffer = MakeBuffer(camera);
  }
  void TearDown() override {
    // The buffers refer to the camera and name the form as their owner, though the vector holds
    // them, so they go before the form. The engine goes last, when no context is left.
    buffers.clear();
    form.reset();
    EngineShutdown();
  }

  // Accepts a null camera. The size is set before CreateRC because the memory context is made in
  // the buffer's size. The vector owns the result.
  TGLStageBuffer* MakeBuffer(TGLCamera* withCamera) {
    auto made = std::make_unique<TGLStageBuffer>(form.get());
    made->SetBackgroundColor(kBlueColor);
    made->SetCamera(withCamera);
    made->Resize(0, 0, kSize, kSize);
    made->CreateRC(nullptr, true, 1);
    buffers.push_back(std::move(made));
    return buffers.back().get();
  }

  // Activates and deactivates in a pair, so reading a pixel leaves the activation count as it was.
  // Rows count from the bottom.
  TRgba Pixel(TGLStageBuffer* of, int x, int y) {
    TRgba value{};
    of->RenderingContext()->Activate();
    of->RenderingContext()->GL().ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, value.data());
    of->RenderingContext()->Deactivate();
    return value;
  }
  TRgba Centre(TGLStageBuffer* of) { return Pixel(of, kSize / 2, kSize / 2); }
  // Two pixels from the edge, far outside the quad's 112 to 143.
  TRgba Corner(TGLStageBuffer* of) { return Pixel(of, 2, 2); }

  QTemporaryDir folder;
  std::unique_ptr<TLogSession> previousLog;
  std::unique_ptr<TComponent> form;
  TGLStage* scene = nullptr;
  TGLCamera* camera = nullptr;
  TGLDirectOpenGL* quad = nullptr;
  std::vector<std::unique_ptr<TGLStageBuffer>> buffers;
  TGLStageBuffer* buffer = nullptr;
};


TEST_F(MesaStageBuffer, AFrameShowsTheQuadOverTheBackgroundAndWithoutColourBufferWritesNone) {
  // Starts with the opposite of the expected value, so a handler that isn't called can't pass the
  // check.
  bool ignoreMaterials = true;
  int drawn = 0;
  quad->OnRender = [&](TObject* sender, TRenderContextInfo& rci) {
    ++drawn;
    ignoreMaterials = rci.ignoreMaterials;
    DrawRedQuad(sender, rci);
  };
  buffer->Render();
  EXPECT_EQ(Centre(buffer), kRed);
  EXPECT_EQ(Corner(buffer), kBlue);
  EXPECT_FALSE(ignoreMaterials);
  EXPECT_FALSE(buffer->Rendering());
  EXPECT_EQ(buffer->RenderingContext()->ActivationCount(), 0);

  // Without colour writes: the quad hidden for one frame leaves the
  // background, and then drawn with roNoColorBuffer it changes nothing.
  quad->SetVisible(false);
  buffer->Render();
  ASSERT_EQ(Centre(buffer), kBlue);
  quad->SetVisible(true);
  TContextOptions options = buffer->ContextOptions();
  buffer->SetContextOptions(options.Include(roNoColorBuffer));
  drawn = 0;
  // The quad is still drawn, but neither it nor the clear may touch the colours, so the blue of
  // the frame before stays.
  buffer->Render();
  EXPECT_EQ(drawn, 1);
  EXPECT_TRUE(ignoreMaterials);
  EXPECT_EQ(Centre(buffer), kBlue);
}

TEST_F(MesaStageBuffer, WithoutCameraAFrameOnlyClears) {
  TGLStageBuffer* bare = MakeBuffer(nullptr);
  int drawn = 0;
  quad->OnRender = [&](TObject*, TRenderContextInfo&) { ++drawn; };
  bare->Render();
  EXPECT_EQ(drawn, 0);
  EXPECT_EQ(Centre(bare), kBlue);
  // The cleared frame counts as a frame although no object was drawn.
  EXPECT_EQ(bare->FrameCount(), 1);
}

TEST_F(MesaStageBuffer, FramesAreCountedAndARenderFromAnEventOfAFrameReturnsAtOnce) {
  int nested = 0;
  buffer->PostRender = [&](TObject*) {
    ++nested;
    // The frame is still in progress while this handler runs, so the inner call returns without
    // drawing or counting. Otherwise each frame would start another one from its own handler,
    // without end.
    buffer->Render();
  };
  for (int i = 0; i < 10; ++i) buffer->Render();
  EXPECT_EQ(nested, 10);
  EXPECT_EQ(buffer->FrameCount(), 10);
  EXPECT_GT(buffer->FramesPerSecond(), 0);
  EXPECT_GE(buffer->LastFrameTime(), 0);
  buffer->ResetPerformanceMonitor();
  EXPECT_EQ(buffer->FramesPerSecond(), 0);
  EXPECT_EQ(buffer->FrameCount(), 0);

  // Sizes below 1 are raised to 1, and the context's viewport follows at once, without a frame in
  // between.
  buffer->Resize(0, 0, 0, -5);
  EXPECT_EQ(buffer->Width(), 1);
  EXPECT_EQ(buffer->Height(), 1);
  const TVector4i viewport = buffer->RenderingContext()->GLStates().ViewPort();
  EXPECT_EQ(viewport.Z, 1);
  EXPECT_EQ(viewport.W, 1);
}

TEST_F(MesaStageBuffer, AFrozenBufferShowsTheSavedPictureUntilItMelts) {
  buffer->Render();
  ASSERT_EQ(Centre(buffer), kRed);
  buffer->Freeze();
  ASSERT_TRUE(buffer->Freezed());
  int events = 0;
  buffer->BeforeRender = [&](TObject*) { ++events; };
  buffer->PostRender = [&](TObject*) { ++events; };
  // At 32 pixels per unit the quad now covers pixels 208 to 239. A red centre can therefore come
  // only from the saved picture.
  quad->Position()->SetPoint(3, 3, 0);
  const int32_t frames = buffer->FrameCount();
  // Two frames, because showing the saved picture must not use it up or alter it.
  for (int i = 0; i < 2; ++i) {
    buffer->Render();
    EXPECT_EQ(Centre(buffer), kRed) << "frame " << i;
    EXPECT_EQ(Corner(buffer), kBlue) << "frame " << i;
  }
  EXPECT_EQ(events, 0);
  EXPECT_EQ(buffer->FrameCount(), frames);

  buffer->Melt();
  EXPECT_FALSE(buffer->Freezed());
  buffer->Render();
  EXPECT_EQ(Centre(buffer), kBlue);
  // The one frame after melting fires BeforeRender and PostRender once each; the two frozen frames
  // fired neither.
  EXPECT_EQ(events, 2);
}

TEST_F(MesaStageBuffer, PickingGivesTheNearerOfTwoOverlappingObjectsFirst) {
  auto* nearer = new TGLDirectOpenGL(form.get());
  nearer->SetName("Nearer");
  nearer->OnRender = &DrawRedQuad;
  // One unit closer to the camera at z = 10: 9 units away against 10 for the first quad.
  nearer->Position()->SetPoint(0, 0, 1);
  scene->Objects()->AddChild(nearer);
  std::vector<TObject*> picked;
  quad->OnPicked = [&](TObject* sender) { picked.push_back(sender); };
  nearer->OnPicked = [&](TObject* sender) { picked.push_back(sender); };

  // The rectangle of 16 by 16 pixels lies wholly inside both quads. The last argument is a guess
  // at the number of objects, and the caller owns the list.
  std::unique_ptr<TGLPickList> list(buffer->GetPickedObjects(TRect{120, 120, 136, 136}, 8));
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->GetHit(0), nearer);
  EXPECT_EQ(list->GetHit(1), quad);
  // Depths are kept between 0 at the near plane and 1 at the far plane, so the smaller one is
  // nearer.
  EXPECT_LT(list->GetNear(0), list->GetNear(1));
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_GE(list->GetNear(i), 0);
    EXPECT_LE(list->GetFar(i), 1);
    EXPECT_LE(list->GetNear(i), list->GetFar(i));
    EXPECT_TRUE(list->GetSubObjects(i).empty());
  }
  EXPECT_EQ(list->FindObject(quad), 1);
  EXPECT_EQ(list->FindObject(nullptr), -1);
  // The picked events fire once per object, in the order of the list.
  EXPECT_EQ(picked, (std::vector<TObject*>{nearer, quad}));
  EXPECT_FALSE(buffer->Rendering());

  EXPECT_EQ(buffer->GetPickedObject(kSize / 2, kSize / 2), nearer);
  EXPECT_EQ(buffer->GetPickedObject(3, 3), nullptr) << "the background";
}

TEST_F(MesaStageBuffer, PickingSkipsANonPickableSubtreeAndNamesAMasterOncePerProxy) {
  auto* holder = new TGLDirectOpenGL(form.get());
  holder->OnRender = &DrawRedQuad;
  holder->Position()->SetPoint(0, 0, 1);
  scene->Objects()->AddChild(holder);
  auto* held = new TGLDirectOpenGL(form.get());
  held->OnRender = &DrawRedQuad;
  // Relative to its parent, so it stands at z = 2, the nearest of the three. It is left out only
  // because its parent isn't pickable.
  held->Position()->SetPoint(0, 0, 1);
  holder->AddChild(held);
  holder->SetPickable(false);
  std::unique_ptr<TGLPickList> list(buffer->GetPickedObjects(TRect{120, 120, 136, 136}, 8));
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(list->GetHit(0), quad);

  // The quad becomes a hidden master drawn by two proxies: each drawing is
  // named for the proxy that makes it, so the pick has two records.
  quad->SetVisible(false);
  std::vector<TGLProxyObject*> proxies;
  for (int i = 0; i < 2; ++i) {
    auto* proxy = new TGLProxyObject(form.get());
    proxy->SetMasterObject(quad);
    scene->Objects()->AddChild(proxy);
    proxies.push_back(proxy);
  }
  list.reset(buffer->GetPickedObjects(TRect{120, 120, 136, 136}, 8));
  ASSERT_EQ(list->Count(), 2);
  EXPECT_NE(list->FindObject(proxies[0]), -1);
  EXPECT_NE(list->FindObject(proxies[1]), -1);
  // The master is hidden and drawn only on behalf of its proxies, so it doesn't appear under its
  // own name.
  EXPECT_EQ(list->FindObject(quad), -1);
}

TEST_F(MesaStageBuffer, AnOverflowingPickGrowsItsRoomQuicklyAndGivesTheSameList) {
  constexpr int kObjects = 2000;
  quad->SetVisible(false);
  for (int i = 0; i < kObjects; ++i) {
    auto* object = new TGLDirectOpenGL(form.get());
    object->OnRender = &DrawRedQuad;
    // Depths from 0 to 0.9995 in equal steps: no two objects share a position, so the order of the
    // hits is fixed.
    object->Position()->SetPoint(0, 0, static_cast<float>(i) / kObjects);
    scene->Objects()->AddChild(object);
  }
  int passes = 0;
  // Runs once for every pass, so it counts how often the pick had to draw the scene again.
  buffer->InitiateRendering = [&](TObject*, TRenderContextInfo& rci) {
    if (rci.drawState == dsPicking) ++passes;
  };
  std::unique_ptr<TGLPickList> guessed(buffer->GetPickedObjects(TRect{126, 126, 130, 130}, 64));
  // Doubling the room from 64 reaches 2048 on the sixth pass, enough for 2000 objects. Adding 64
  // at a time would take 32 passes.
  EXPECT_LE(passes, 6);
  EXPECT_GT(passes, 1);
  passes = 0;
  // With a guess that equals the number of objects the first pass has room for all of them.
  std::unique_ptr<TGLPickList> roomy(buffer->GetPickedObjects(TRect{126, 126, 130, 130}, kObjects));
  EXPECT_EQ(passes, 1);
  ASSERT_EQ(guessed->Count(), kObjects);
  ASSERT_EQ(roomy->Count(), kObjects);
  for (int32_t i = 0; i < kObjects; ++i) {
    EXPECT_EQ(guessed->GetHit(i), roomy->GetHit(i)) << i;
    EXPECT_EQ(guessed->GetNear(i), roomy->GetNear(i)) << i;
  }
}

TEST_F(MesaStageBuffer, ASecondBufferSharesTheFirstOnesListsAndTheSceneTellsEachOfAChange) {
  auto* listed = new TListedQuad(form.get());
  scene->Objects()->AddChild(listed);
  // With the plain quad hidden, a red centre can come only from the listed one.
  quad->SetVisible(false);
  buffer->Render();
  ASSERT_EQ(listed->Builds, 1);
  ASSERT_EQ(Centre(buffer), kRed);
  EXPECT_EQ(scene->BaseContext(), buffer->RenderingContext());

  TGLStageBuffer* second = MakeBuffer(camera);
  second->Render();
  // The second context shares lists with the scene's base context, so the list compiled there is
  // called as it is.
  EXPECT_EQ(listed->Builds, 1) << "replayed, not compiled again";
  EXPECT_EQ(Centre(second), kRed);
  ASSERT_EQ(scene->Buffers().size(), 2u);

  int firstChanges = 0, secondChanges = 0;
  buffer->OnChange = [&](TObject*) { ++firstChanges; };
  second->OnChange = [&](TObject*) { ++secondChanges; };
  listed->Position()->SetPoint(1, 0, 0);
  EXPECT_GE(firstChanges, 1);
  // One change may be reported more than once, so the test only asks that both buffers hear of it
  // equally often.
  EXPECT_EQ(firstChanges, secondChanges);
  const int before = firstChanges;
  scene->BeginUpdate();
  listed->Position()->SetPoint(2, 0, 0);
  EXPECT_EQ(firstChanges, before) << "held back while updating";
  scene->EndUpdate();
  // However many changes fall between BeginUpdate and EndUpdate, the end reports exactly one here,
  // the one held back for the move.
  EXPECT_EQ(firstChanges, before + 1);

  // Registering again keeps one entry; the last one out clears the base.
  scene->AddBuffer(second);
  EXPECT_EQ(scene->Buffers().size(), 2u);
  // When the buffer that provided the base context leaves, the next registered buffer provides it.
  scene->RemoveBuffer(buffer);
  EXPECT_EQ(scene->BaseContext(), second->RenderingContext());
  scene->RemoveBuffer(second);
  EXPECT_TRUE(scene->Buffers().empty());
  EXPECT_EQ(scene->BaseContext(), nullptr);
}

TEST_F(MesaStageBuffer, LinearFogHidesAFarObjectInTheFogColour) {
  buffer->SetFogEnable(true);
  TGLFogEnvironment* fog = buffer->FogEnvironment();
  fog->FogColor()->SetColor(0, 1, 0, 1);
  fog->SetFogStart(1);
  fog->SetFogEnd(2);
  buffer->Render();
  // The quad is 10 units away. Linear fog gives (2 - 10) / (2 - 1) = -8, which is clamped to 0:
  // nothing of the object's own colour is left.
  EXPECT_EQ(Centre(buffer), kGreen);
  // The end is raised before the start, so the start stays below the end in between. The quad then
  // lies before the start: (1000 - 10) / 900 = 1.1 is clamped to 1, and the red stays as it is.
  fog->SetFogEnd(1000);
  fog->SetFogStart(100);
  buffer->Render();
  EXPECT_EQ(Centre(buffer), kRed);
}

TEST_F(MesaStageBuffer, ResetAndZoomAllPlaceTheCameraForTheViewport) {
  camera->SetCameraStyle(csPerspective);
  camera->Rotation()->SetZ(30);
  camera->SetFocalLength(20);
  camera->Reset(buffer);
  // Reset replaces the focal length of 20 and the roll of 30 that were set just before.
  EXPECT_EQ(camera->FocalLength(), 50);
  EXPECT_EQ(camera->Rotation()->Z(), 0);
  const float nearPlane = camera->NearPlane();
  ASSERT_GT(nearPlane, 0);
  // The distance follows from the size of the viewport: a quarter of 256 gives 64 times the near
  // plane distance.
  EXPECT_FLOAT_EQ(camera->Position()->Z(), nearPlane * 0.25f * kSize);
  EXPECT_FLOAT_EQ(camera->Direction()->Z(), -1);
  EXPECT_FLOAT_EQ(camera->Up()->Y(), 1);
  // The quad at the origin fills the middle of the picture.
  buffer->Render();
  EXPECT_EQ(Centre(buffer), kRed);

  // Moves the camera off its axis, so the x of 0 below shows that ZoomAll places it anew and
  // doesn't merely change its distance.
  camera->Position()->SetPoint(5, 5, 5);
  camera->ZoomAll(buffer);
  EXPECT_FLOAT_EQ(camera->Position()->Z(), nearPlane * 0.25f * kSize);
  EXPECT_FLOAT_EQ(camera->Direction()->Z(), -1);
  EXPECT_FLOAT_EQ(camera->Position()->X(), 0);
}

TEST_F(MesaStageBuffer, AFailingObjectLeavesTheFrameAndThePickRestored) {
  quad->OnRender = [](TObject*, TRenderContextInfo& rci) {
    // Pushes a level and throws before it is popped, so the pass itself has to bring the matrix
    // stack back to its old position.
    rci.PipelineTransformation->Push(nullptr);
    throw std::runtime_error("drawing failed");
  };
  TGLContext* rc = buffer->RenderingContext();
  const int32_t stackPos = rc->PipelineTransformation().StackPos();
  EXPECT_THROW(buffer->Render(), std::runtime_error);
  EXPECT_FALSE(buffer->Rendering());
  EXPECT_EQ(rc->ActivationCount(), 0);
  EXPECT_EQ(rc->PipelineTransformation().StackPos(), stackPos);

  // Here the caller provides the list, which keeps belonging to the caller when the pick throws.
  TGLPickList list(psMinDepth);
  EXPECT_THROW(buffer->PickObjects(TRect{120, 120, 136, 136}, &list, 8), std::runtime_error);
  EXPECT_FALSE(buffer->Rendering());
  EXPECT_EQ(rc->ActivationCount(), 0);
  EXPECT_EQ(rc->PipelineTransformation().StackPos(), stackPos);

  // The GL is back in render mode: the next frame draws.
  quad->OnRender = &DrawRedQuad;
  buffer->Render();
  EXPECT_EQ(Centre(buffer), kRed);
}

TEST_F(MesaStageBuffer, AFrameStartsFromTheBuffersGLDefaults) {
  buffer->SetDepthTest(false);
  buffer->SetFaceCulling(false);
  buffer->SetShadeModel(smFlat);
  TContextOptions options = buffer->ContextOptions();
  buffer->SetContextOptions(options.Include(roTwoSideLighting));
  TGLColor ambient(nullptr);
  // Halves, quarters and eighths are exact in binary, so the values read back can be compared for
  // equality.
  ambient.SetColor(0.5f, 0.25f, 0.125f, 1);
  buffer->SetAmbientColor(&ambient);
  struct Seen {
    // These start values are the opposite of what is expected, so a handler that isn't called
    // can't pass.
    GLboolean depthTest = GL_TRUE, cullFace = GL_TRUE, lighting = GL_FALSE, normalize = GL_FALSE;
    GLint shadeModel = 0, twoSide = 0;
    std::array<GLfloat, 4> ambient{};
  } seen;
  // By now the context is active and the buffer's defaults are applied, while no object has drawn
  // and changed them. The values are asked from the GL itself, not from the state cache.
  buffer->BeforeRender = [&](TObject*) {
    TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
    seen.depthTest = gl.IsEnabled(GL_DEPTH_TEST);
    seen.cullFace = gl.IsEnabled(GL_CULL_FACE);
    seen.lighting = gl.IsEnabled(GL_LIGHTING);
    seen.normalize = gl.IsEnabled(GL_NORMALIZE);
    gl.GetIntegerv(GL_SHADE_MODEL, &seen.shadeModel);
    gl.GetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &seen.twoSide);
    gl.GetFloatv(GL_LIGHT_MODEL_AMBIENT, seen.ambient.data());
  };
  buffer->Render();
  EXPECT_EQ(seen.depthTest, GL_FALSE);
  EXPECT_EQ(seen.cullFace, GL_FALSE);
  EXPECT_EQ(seen.lighting, GL_TRUE);
  EXPECT_EQ(seen.normalize, GL_TRUE);
  EXPECT_EQ(seen.shadeModel, GL_FLAT);
  EXPECT_EQ(seen.twoSide, 1);
  EXPECT_EQ(seen.ambient, (std::array<GLfloat, 4>{0.5f, 0.25f, 0.125f, 1}));
}

TEST_F(MesaStageBuffer, TheDefaultFogDistanceIsTheOneTheDriverHadFirst) {
  TGLContext* rc = buffer->RenderingContext();
  rc->Activate();
  const bool offered = rc->GL().NV_fog_distance;
  rc->Deactivate();
  if (!offered) GTEST_SKIP() << "the driver has no GL_NV_fog_distance";
  // The driver's mode is remembered beyond a single buffer. Forgetting it makes the next ApplyFog
  // read it afresh, whatever ran before.
  TGLFogEnvironment::ForgetDriverFogDistance();
  const auto mode = [&] {
    GLint value = 0;
    rc->Activate();
    rc->GL().GetIntegerv(GL_FOG_DISTANCE_MODE_NV, &value);
    rc->Deactivate();
    return value;
  };
  // Read before the first ApplyFog, while the driver's own setting is still untouched.
  const GLint driver = mode();
  TGLFogEnvironment* fog = buffer->FogEnvironment();
  fog->ApplyFog();
  EXPECT_EQ(mode(), driver);
  fog->SetFogDistance(fdEyeRadial);
  fog->ApplyFog();
  EXPECT_EQ(mode(), GL_EYE_RADIAL_NV);
  fog->SetFogDistance(fdEyePlane);
  fog->ApplyFog();
  EXPECT_EQ(mode(), GL_EYE_PLANE_ABSOLUTE_NV);
  // Two other modes have been set since, so the default must come from the remembered value and
  // not from what the GL holds now.
  fog->SetFogDistance(fdDefault);
  fog->ApplyFog();
  EXPECT_EQ(mode(), driver);
}

TEST(MesaStageBufferContext, WithoutAContextClassCreatingTheContextFails) {
  // Shutting the engine down leaves no context class to create from. The inner block ends the
  // first buffer before the engine starts again.
  EngineShutdown();
  {
    TGLStageBuffer buffer(nullptr);
    try {
      buffer.CreateRC(nullptr, true, 1);
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "Failed to create RenderingContext.");
    }
    EXPECT_FALSE(buffer.RCInstantiated());
    EXPECT_FALSE(buffer.Rendering());
  }
  EngineStartup();
  TGLStageBuffer buffer(nullptr);
  buffer.Resize(0, 0, 16, 16);
  buffer.CreateRC(nullptr, true, 1);
  EXPECT_TRUE(buffer.RCInstantiated());
  EXPECT_NE(buffer.Acceleration(), chaUnknown);
  // The buffer object lives until the end of the test, after the engine has shut down, so its
  // context is given back here.
  buffer.DestroyRC();
  EXPECT_FALSE(buffer.RCInstantiated());
  EngineShutdown();
}

// Remembers the order in which the pass initialised it.
class TInitialisable : public IGLInitializable {
public:
  TInitialisable(std::vector<std::string>& trace, std::string label) : FTrace(trace), FLabel(std::move(label)) {}
  void InitializeObject(TObject*, const TRenderContextInfo&) override { FTrace.push_back(FLabel); }

private:
  // A reference to the trace both objects share; the trace has to outlive them.
  std::vector<std::string>& FTrace;
  std::string FLabel;
};

TEST_F(MesaStageBuffer, APassHandsObjectsAFreshRecordAndRunsItsHooksInOrder) {
  std::vector<std::string> trace;
  TInitialisable first(trace, "init first"), second(trace, "init second");
  scene->InitializableObjects()->Add(&first);
  scene->InitializableObjects()->Add(&second);
  TRenderContextInfo seen{};
  int changesDuringFrame = 0;
  buffer->OnChange = [&](TObject*) { ++changesDuringFrame; };
  buffer->InitiateRendering = [&](TObject* sender, TRenderContextInfo&) {
    EXPECT_EQ(sender, buffer);
    trace.push_back("initiate");
  };
  quad->OnRender = [&](TObject* sender, TRenderContextInfo& rci) {
    trace.push_back("draw");
    // Copies the record, because the one passed in belongs to the pass and is gone when the checks
    // run.
    seen = rci;
    // A change made by an object during the pass asks for no repaint.
    quad->Scale()->SetX(1.5f);
    DrawRedQuad(sender, rci);
  };
  buffer->WrapUpRendering = [&](TObject*, TRenderContextInfo&) { trace.push_back("wrap up"); };
  buffer->SetDepthTest(false);
  // Changing the depth test reports a change itself, so the count starts again just before the
  // frame.
  changesDuringFrame = 0;
  buffer->Render();
  // The objects waiting for initialisation are taken from the last added to the first, before
  // anything is drawn.
  EXPECT_EQ(trace, (std::vector<std::string>{"initiate", "init second", "init first", "draw", "wrap up"}));
  // The list is emptied by the pass, so an object is initialised once and has to be added again
  // for another turn.
  EXPECT_EQ(scene->InitializableObjects()->Count(), 0);
  EXPECT_EQ(changesDuringFrame, 0);
  EXPECT_EQ(seen.scene, scene);
  EXPECT_EQ(seen.buffer, buffer);
  EXPECT_EQ(seen.drawState, dsRendering);
  EXPECT_EQ(seen.renderDPI, 96);
  EXPECT_EQ(seen.viewPortSize, (TGLSize{kSize, kSize}));
  EXPECT_FALSE(seen.bufferDepthTest);
  EXPECT_TRUE(seen.bufferLighting);
  EXPECT_EQ(seen.objectsSorting, osRenderBlendedLast);
  EXPECT_EQ(seen.visibilityCulling, vcNone);
  EXPECT_FALSE(seen.primitiveMask.Contains(mpNOPRIMITIVE));
  EXPECT_TRUE(seen.primitiveMask.Contains(mpPATCHES));
  EXPECT_EQ(seen.cameraPosition.Z, 10);
  EXPECT_EQ(seen.cameraDirection.Z, -1);
  EXPECT_EQ(seen.cameraUp.Y, 1);
  // The far distance is derived, not set: the near distance plus the camera's depth of view.
  EXPECT_EQ(seen.rcci.farClippingDistance, seen.rcci.nearClippingDistance + camera->DepthOfView());
  EXPECT_EQ(scene->CurrentBuffer(), buffer);
  EXPECT_EQ(scene->CurrentGLCamera(), camera);
}

TEST_F(MesaStageBuffer, AContextThatCannotBeMadeIsFreedAndLeavesTheSceneAlone) {
  // The first buffer's context goes with it; the scene then has none.
  buffers.clear();
  // With no other buffer registered, this one would become the base of the scene if its context
  // were made, so an empty base below shows that the failure left nothing behind.
  ASSERT_TRUE(scene->Buffers().empty());
  ASSERT_EQ(scene->BaseContext(), nullptr);
  TGLStageBuffer tooLarge(form.get());
  tooLarge.SetCamera(camera);
  // 1048576 pixels each way, more than a memory context can be made for.
  tooLarge.Resize(0, 0, 1 << 20, 1 << 20);
  EXPECT_THROW(tooLarge.CreateRC(nullptr, true, 1), EPBuffer);
  EXPECT_FALSE(tooLarge.RCInstantiated());
  EXPECT_FALSE(tooLarge.Rendering());
  EXPECT_TRUE(scene->Buffers().empty());
  EXPECT_EQ(scene->BaseContext(), nullptr);
  // A frame without a context does nothing.
  tooLarge.Render();
  EXPECT_EQ(tooLarge.FrameCount(), 0);
}

}  // namespace stage_buffer_mesa_test
