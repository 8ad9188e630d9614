// Scene objects drawn by Mesa into an off-screen buffer of the platform
// context: a red square in front of the camera shows at the centre pixel,
// hidden or culled it leaves the clear colour, a camera-invariant object
// keeps its place when the view moves, and contexts that share lists compile
// an object's list once. The camera matrices are set by hand. Runs on Mesa's
// surfaceless EGL platform; without it these tests fail.

#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/gl_win32_context.h"
#include "engine3d/render_context_info.h"
#include "engine3d/vector_geometry.h"
#include "platform/ui/component.h"
#include "scene3d/custom_scene_object.h"
#include "scene3d/stage.h"
#include "tests/engine3d/working_engine_log.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <array>
#include <memory>
#include <vector>

namespace scene_render_mesa_test {

constexpr int kSize = 32;
using TRgba = std::array<uint8_t, 4>;
constexpr TRgba kClear{0, 0, 255, 255};
constexpr TRgba kRed{255, 0, 0, 255};

// A red unit square in its xy plane, centred on its origin; counts how often
// its geometry was emitted.
template <class Base>
class TRedSquareOf : public Base {
public:
  using Base::Base;
  void BuildList(TRenderContextInfo& /*rci*/) override {
    ++builds;
    TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
    gl.Color3f(1, 0, 0);
    gl.Begin(GL_QUADS);
    gl.Vertex3f(-0.5f, -0.5f, 0);
    gl.Vertex3f(0.5f, -0.5f, 0);
    gl.Vertex3f(0.5f, 0.5f, 0);
    gl.Vertex3f(-0.5f, 0.5f, 0);
    gl.End();
  }
  int builds = 0;
};

class TRedSquare : public TRedSquareOf<TGLImmaterialSceneObject> {
public:
  using TRedSquareOf::TRedSquareOf;
  static const TGLSceneObjectClass& StaticClass() {
    static const TGLSceneObjectClass info("TMesaRenderRedSquare", &TGLImmaterialSceneObject::StaticClass(),
                                          &TGLSceneObjectClass::Construct<TRedSquare>);
    return info;
  }
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }
};

class TInvariantRedSquare : public TRedSquareOf<TGLCameraInvariantObject> {
public:
  using TRedSquareOf::TRedSquareOf;
  static const TGLSceneObjectClass& StaticClass() {
    static const TGLSceneObjectClass info("TMesaRenderInvariantRedSquare",
                                          &TGLCameraInvariantObject::StaticClass(),
                                          &TGLSceneObjectClass::Construct<TInvariantRedSquare>);
    return info;
  }
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }
  void SetMode(TGLCameraInvarianceMode mode) { FCamInvarianceMode = mode; }
};

class MesaSceneRender : public ::testing::Test {
protected:
  void SetUp() override {
    EngineShutdown();
    EngineStartup();
    ASSERT_TRUE(folder.isValid());
    engine_test_support::InstallWorkingEngineLog(folder.path());
    form = std::make_unique<TComponent>(nullptr);
    scene = new TGLStage(form.get());
  }
  void TearDown() override {
    for (auto& context : contexts) {
      context->Activate();
      scene->Objects()->DestroyHandles();
      context->Deactivate();
    }
    form.reset();
    contexts.clear();
    EngineShutdown();
  }
  TGLWin32Context* MakeContext() {
    auto context = std::make_unique<TGLWin32Context>();
    context->SetManager(GLContextManager());
    context->CreateMemoryContext(nullptr, kSize, kSize, 1);
    contexts.push_back(std::move(context));
    return contexts.back().get();
  }
  // Clears, hands the scene's root to a pass whose camera looks down -z with
  // a parallel projection four units wide, and reads the centre pixel. view
  // is what the camera matrix should be (identity: at the origin).
  TRgba RenderCentre(TGLWin32Context* context, const TMatrix4f& view, TGLVisibilityCulling culling = vcNone,
                     const TFrustum& frustum = {}) {
    context->Activate();
    TGLExtensionsAndEntryPoints& gl = context->GL();
    gl.Viewport(0, 0, kSize, kSize);
    gl.ClearColor(0, 0, 1, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    TRenderContextInfo rci{};
    rci.GLStates = &context->GLStates();
    rci.PipelineTransformation = &context->PipelineTransformation();
    rci.objectsSorting = osRenderBlendedLast;
    rci.visibilityCulling = culling;
    rci.rcci.frustum = frustum;
    TMatrix4f projection;
    MakeScalingMatrix(TVector3f{{{0.5f, 0.5f, -0.1f}}}, projection);
    rci.PipelineTransformation->SetProjectionMatrix(projection);
    rci.PipelineTransformation->SetViewMatrix(view);
    rci.PipelineTransformation->SetModelMatrix(IdentityHmgMatrix);
    scene->Objects()->Render(rci);
    TRgba pixel{};
    gl.ReadPixels(kSize / 2, kSize / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    context->Deactivate();
    return pixel;
  }
  template <class T>
  T* Add() {
    auto* object = new T(form.get());
    scene->Objects()->AddChild(object);
    return object;
  }

  QTemporaryDir folder;
  std::unique_ptr<TComponent> form;
  TGLStage* scene = nullptr;
  std::vector<std::unique_ptr<TGLWin32Context>> contexts;
};


TEST_F(MesaSceneRender, ASquareInViewShowsHiddenOrCulledItLeavesTheClearColour) {
  TGLWin32Context* context = MakeContext();
  auto* square = Add<TRedSquare>();
  EXPECT_EQ(RenderCentre(context, IdentityHmgMatrix), kRed);
  EXPECT_EQ(RenderCentre(context, IdentityHmgMatrix), kRed) << "replayed from its list";
  EXPECT_EQ(square->builds, 1);

  square->SetVisible(false);
  EXPECT_EQ(RenderCentre(context, IdentityHmgMatrix), kClear);
  square->SetVisible(true);

  // The frustum of the camera's box |x|, |y| <= 2, |z| <= 10; the square 5
  // units to the side lies outside it, whichever culling mode is used.
  TFrustum frustum;
  frustum.pLeft = TVector4f{{{1, 0, 0, 2}}};
  frustum.pRight = TVector4f{{{-1, 0, 0, 2}}};
  frustum.pBottom = TVector4f{{{0, 1, 0, 2}}};
  frustum.pTop = TVector4f{{{0, -1, 0, 2}}};
  frustum.pNear = TVector4f{{{0, 0, 1, 10}}};
  frustum.pFar = TVector4f{{{0, 0, -1, 10}}};
  for (TGLVisibilityCulling culling : {vcObjectBased, vcHierarchical}) {
    square->Position()->SetPoint(0, 0, 0);
    EXPECT_EQ(RenderCentre(context, IdentityHmgMatrix, culling, frustum), kRed) << int(culling);
    // Seen through a camera turned after it, but culled by the frustum.
    square->Position()->SetPoint(5, 0, 0);
    TMatrix4f towards;
    MakeTranslationMatrix(TVector3f{{{-5, 0, 0}}}, towards);
    EXPECT_EQ(RenderCentre(context, towards, vcNone), kRed) << "in view without culling";
    EXPECT_EQ(RenderCentre(context, towards, culling, frustum), kClear) << int(culling);
  }
}

TEST_F(MesaSceneRender, ACameraInvariantSquareStaysInPlaceWhenTheViewTurnsAndMoves) {
  TGLWin32Context* context = MakeContext();
  auto* plain = Add<TRedSquare>();
  auto* invariant = Add<TInvariantRedSquare>();
  invariant->SetMode(cimOrientation);
  // Turned a quarter round y and moved aside, the camera sees the plain
  // square edge on and off centre.
  TMatrix4f turn, move, view;
  MakeAxisRotationMatrix(TVector3f{{{0, 1, 0}}}, 1.5707964f, turn);
  MakeTranslationMatrix(TVector3f{{{3, 0, 0}}}, move);
  MultiplyMatrices(turn, move, view);

  invariant->SetVisible(false);
  EXPECT_EQ(RenderCentre(context, IdentityHmgMatrix), kRed);
  EXPECT_EQ(RenderCentre(context, view), kClear) << "the plain square leaves the view";
  plain->SetVisible(false);
  invariant->SetVisible(true);
  EXPECT_EQ(RenderCentre(context, view), kRed) << "the invariant square stays";
  invariant->SetMode(cimNone);
  EXPECT_EQ(RenderCentre(context, view), kClear) << "without invariance it moves with the view";
}

TEST_F(MesaSceneRender, ContextsSharingListsCompileAnObjectsListOnce) {
  GLContextManager()->StartServiceContext();
  TGLWin32Context* a = MakeContext();
  TGLWin32Context* b = MakeContext();
  auto* square = Add<TRedSquare>();
  EXPECT_EQ(RenderCentre(a, IdentityHmgMatrix), kRed);
  EXPECT_EQ(RenderCentre(b, IdentityHmgMatrix), kRed) << "B replays A's list";
  EXPECT_EQ(square->builds, 1);

  square->StructureChanged();
  EXPECT_EQ(RenderCentre(b, IdentityHmgMatrix), kRed);
  EXPECT_EQ(RenderCentre(a, IdentityHmgMatrix), kRed);
  EXPECT_EQ(square->builds, 2) << "one compilation after the change serves both";
}

}  // namespace scene_render_mesa_test
