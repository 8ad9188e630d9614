/*
 * Draws a scene through one camera into a window or memory context that the buffer owns, and picks
 * objects through the same path. CreateRC makes the context and registers the buffer with the
 * camera's scene; Render and PickObjects then activate it, prepare projection and camera, and hand
 * a filled TRenderContextInfo to the scene's objects. FRendering is set during both, which blocks
 * nested passes and silences NotifyChange. Settings read while drawing report through
 * NotifyChange, those the context is created with through StructuralChange. The camera is not
 * owned: a watch component tells the buffer when it is freed.
 */
#include "scene3d/stage_buffer.h"

#include "engine3d/base/multitexture_coordinator.h"
#include "engine3d/cross_platform.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/stage_log.h"
#include "engine3d/state_cache.h"
#include "engine3d/transformation.h"
#include "engine3d/vector_geometry.h"
#include "platform/rtl/assertions.h"
#include "scene3d/behaviours.h"
#include "scene3d/camera.h"
#include "scene3d/initializable_objects.h"
#include "scene3d/scene_vectors.h"
#include "scene3d/stage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <utility>
#include <stdexcept>

namespace stage_buffer_unit {

constexpr const char* kUnit = "scene";

// Counts per second of the performance counter, read once.
int64_t CounterFrequency() {
  // A failed or zero reading falls back to 1000000000, so the divisions by this value in Render
  // cannot divide by zero.
  static const int64_t frequency = [] {
    int64_t value = 0;
    if (!ReadPerformanceFrequency(value) || value <= 0) value = 1000000000;
    return value;
  }();
  return frequency;
}

int64_t Counter() {
  int64_t value = 0;
  ReadPerformanceCounter(value);
  return value;
}

// Sets a flag for the scope and puts its former value back on every exit.
class TFlagScope {
public:
  // Keeps the former value instead of assuming false, so when scopes nest, the end of the inner
  // one leaves the flag true for the outer one.
  explicit TFlagScope(bool& flag) : FFlag(flag), FSaved(flag) { FFlag = true; }
  ~TFlagScope() { FFlag = FSaved; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

private:
  bool& FFlag;
  bool FSaved;
};

// Activates the context for the scope; on every exit deactivates it and puts
// its matrix stack back to the depth it had.
class TActiveScope {
public:
  // If Activate raises, the destructor never runs, so no Deactivate is made without its Activate.
  // The depth is read afterwards, as the level to return to.
  explicit TActiveScope(TGLContext& context) : FContext(context) {
    FContext.Activate();
    FStackPos = FContext.PipelineTransformation().StackPos();
  }
  // A pass that ends in an exception can leave matrices pushed, and they would shift everything
  // drawn later. Errors while popping are swallowed, because an exception leaving a destructor
  // would end the program and skip Deactivate.
  ~TActiveScope() {
    TGLTransformation& transformation = FContext.PipelineTransformation();
    try {
      while (transformation.StackPos() > FStackPos) transformation.Pop();
    } catch (...) {
    }
    FContext.Deactivate();
  }
  TActiveScope(const TActiveScope&) = delete;
  TActiveScope& operator=(const TActiveScope&) = delete;

private:
  TGLContext& FContext;
  int32_t FStackPos = 0;
};

// Hands the camera's free notification to its buffer.
class TCameraWatch : public TComponent {
public:
  explicit TCameraWatch(std::function<void()> onFreed) : TComponent(nullptr), FOnFreed(std::move(onFreed)) {}
  void Notification(TComponent* /*AComponent*/, TOperation Operation) override {
    // Does not look at which component is going. That is enough because the watch is registered
    // with one camera at a time: SetCamera takes it off the old one first.
    if (Operation == opRemove) FOnFreed();
  }

private:
  std::function<void()> FOnFreed;
};

TVector4i AsVector(const TRectangle& r) { return TVector4i{{{r.Left, r.Top, r.Width, r.Height}}}; }

}  // namespace stage_buffer_unit

namespace sbu = stage_buffer_unit;

int32_t ColorDepthBits(TGLColorDepth value) {
  // Indexed by the enumerator's ordinal, so the table must keep the enum's order and length. Entry
  // 0 gives 24, the same as entry 3.
  static constexpr int32_t kBits[] = {24, 8, 16, 24, 64, 128};
  return kBits[value];
}

int32_t DepthPrecisionBits(TGLDepthPrecision value) {
  // Also indexed by ordinal; entry 0 gives 24 bits, the same as entry 2.
  static constexpr int32_t kBits[] = {24, 16, 24, 32};
  return kBits[value];
}

// ---- Life ------------------------------------------------------------------------------

TGLStageBuffer::TGLStageBuffer(TObject* AOwner) : TGLUpdateAbleObject(AOwner) {
  // The callback holds a bare this, which is why the destructor must take the watch off a camera
  // that is still set.
  FCameraWatch = std::make_unique<sbu::TCameraWatch>([this] { CameraFreed(); });
  FFogEnvironment = std::make_unique<TGLFogEnvironment>(this);
  FAmbientColor.reset(TGLColor::CreateInitialized(this, TVector4f{{{0.2f, 0.2f, 0.2f, 1}}}));
  FAfterRenderEffects = std::make_unique<TPersistentObjectList>();
  FBaseProjectionMatrix = IdentityHmgMatrix;
  ResetPerformanceMonitor();
}

TGLStageBuffer::~TGLStageBuffer() {
  Melt();
  try {
    DestroyRC();
  } catch (...) {
  }
  // A camera still set keeps the buffer registered with its scene.
  if (TGLStage* scene = CameraScene()) scene->RemoveBuffer(this);
  // Without this the camera would later notify a watch that no longer exists.
  if (FCamera != nullptr) FCamera->RemoveFreeNotification(FCameraWatch.get());
  FAmbientColor.reset();
  FAfterRenderEffects.reset();
  FFogEnvironment.reset();
}

const TClassInfo& TGLStageBuffer::StaticClass() {
  static const TClassInfo info("TGLStageBuffer", &TGLUpdateAbleObject::StaticClass());
  return info;
}

TGLStage* TGLStageBuffer::CameraScene() const { return FCamera ? FCamera->Scene() : nullptr; }

void TGLStageBuffer::CreateRC(TGLOutputDevice windowHandle, bool memoryContext, int32_t bufferCount) {
  DestroyRC();
  // Holds back Render and change notifications while the context is half built. The old context is
  // already gone, so a failure below leaves the buffer with none.
  sbu::TFlagScope rendering(FRendering);
  // After the engine's shut-down (or before its start) there is no manager to
  // make contexts: the buffer stays without one, as when no class is registered.
  TGLContextManager* manager = GLContextManager();
  if (manager == nullptr) {
    GetEngineLog()->LogError(QStringLiteral("No rendering context: the engine is not running"));
    throw std::runtime_error("Failed to create RenderingContext.");
  }
  TGLContext* created = manager->CreateContext();
  if (created == nullptr) throw std::runtime_error("Failed to create RenderingContext.");
  FRenderingContext.reset(created);
  // Must come before the GL context is created, since bit depths, stereo, layer and the like are
  // chosen at creation.
  ApplyBufferSettingsToContext();
  TGLStage* scene = CameraScene();
  // Registering here lets the scene ask for list sharing before the GL context itself is made. A
  // buffer without a camera has no scene yet and is registered by a later Render.
  if (scene) scene->AddBuffer(this);
  try {
    if (memoryContext)
      FRenderingContext->CreateMemoryContext(windowHandle, FViewPort.Width, FViewPort.Height, bufferCount);
    else
      FRenderingContext->CreateContext(windowHandle);
  } catch (...) {
    // The scene must not keep a context that is about to go as its base.
    if (scene) scene->RemoveBuffer(this);
    FRenderingContext.reset();
    throw;
  }
  // The calls below need a current context; the scope also deactivates it when the version check
  // raises.
  sbu::TActiveScope active(*FRenderingContext);
  if (!FRenderingContext->GL().VERSION_1_1) {
    GetEngineLog()->LogFatalError(QStringLiteral("Need at least OpenGL version 1.1"));
    throw EAbort();
  }
  TGLStateCache& states = FRenderingContext->GLStates();
  states.SetViewPort(sbu::AsVector(FViewPort));
  SetupGLDefaults();
  states.SetColorClearValue(WinColorToColorVector(FBackgroundColor, 1));
}

void TGLStageBuffer::DestroyRC() {
  if (!FRenderingContext) return;
  Melt();
  // The selector goes with the context it was used in; RequireSelector makes a new one at the next
  // pick.
  FSelector.reset();
  // Done while the context still exists, so the scene picks another base before this one is freed.
  if (TGLStage* scene = CameraScene()) scene->RemoveBuffer(this);
  FRenderingContext.reset();
}

TGLContextAcceleration TGLStageBuffer::Acceleration() const {
  return FRenderingContext ? FRenderingContext->Acceleration() : chaUnknown;
}

void TGLStageBuffer::ApplyBufferSettingsToContext() {
  // Needs a context object, but one whose GL context is not created yet. Changing a setting
  // afterwards has no effect on the running context until CreateRC runs again.
  TGLContext& rc = *FRenderingContext;
  rc.SetAcceleration(FContextOptions.Contains(roSoftwareMode) ? chaSoftware : chaHardware);
  TGLRCOptions options;
  if (FContextOptions.Contains(roDoubleBuffer)) options.Include(rcoDoubleBuffered);
  if (FContextOptions.Contains(roStereo)) options.Include(rcoStereo);
  if (FContextOptions.Contains(roDebugContext)) options.Include(rcoDebug);
  if (FContextOptions.Contains(roOpenGL_ES2_Context)) options.Include(rcoOGL_ES);
  rc.SetOptions(options);
  // With roNoColorBuffer no colour bits are asked for, whatever the colour depth. Stencil and
  // alpha are likewise all or nothing, 8 bits or 0.
  rc.SetColorBits(FContextOptions.Contains(roNoColorBuffer) ? 0 : ColorDepthBits(FColorDepth));
  rc.SetDepthBits(DepthPrecisionBits(FDepthPrecision));
  rc.SetStencilBits(FContextOptions.Contains(roStencilBuffer) ? 8 : 0);
  rc.SetAlphaBits(FContextOptions.Contains(roDestinationAlpha) ? 8 : 0);
  rc.SetAccumBits(FAccumBufferBits);
  rc.SetAuxBuffers(0);
  rc.SetAntiAliasing(FAntiAliasing);
  rc.SetLayer(FLayer);
  rc.GLStates().SetForwardContext(FContextOptions.Contains(roForwardContext));
  // Comes last, so a handler sees the buffer's settings applied and can still change them before
  // the context is created.
  if (OnPrepareGLContext) OnPrepareGLContext(this);
}

void TGLStageBuffer::SetupGLDefaults() {
  // Runs when the context is made and again at the start of every full frame, which is how changed
  // lighting, culling, fog and depth settings reach the GL. Needs the context active.
  TGLContext& rc = *FRenderingContext;
  TGLStateCache& states = rc.GLStates();
  TGLExtensionsAndEntryPoints& gl = rc.GL();
  const bool forward = FContextOptions.Contains(roForwardContext);
  // A forward context no longer has these fixed-function calls, so they are skipped there.
  if (!forward) {
    gl.LightModelfv(GL_LIGHT_MODEL_AMBIENT, FAmbientColor->AsAddress());
    gl.LightModeli(GL_LIGHT_MODEL_TWO_SIDE, FContextOptions.Contains(roTwoSideLighting) ? 1 : 0);
    gl.Hint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    gl.ShadeModel(FShadeModel == smFlat ? GL_FLAT : GL_SMOOTH);
  }
  // Brings normals back to unit length after the model matrix; without it scaled objects would be
  // lit too bright or too dark.
  states.Enable(stNormalize);
  // Forced: the GL is told even when the cache believes it knows the value.
  const auto force = [&](TGLState state, bool on) {
    if (on) states.PerformEnable(state);
    else states.PerformDisable(state);
  };
  force(stDepthTest, FDepthTest);
  force(stCullFace, FFaceCulling);
  force(stLighting, FLighting);
  force(stFog, FFogEnable);
  if (gl.ARB_depth_clamp) states.Disable(stDepthClamp);
  if (!forward) {
    GLint blueBits = 0;
    gl.GetIntegerv(GL_BLUE_BITS, &blueBits);
    // Dithering helps only where colours are coarse: 5 blue bits turn it on, 8 turn it off.
    force(stDither, blueBits < 8);
  }
  states.ResetAllGLTextureMatrix();
}

void TGLStageBuffer::Resize(int32_t newLeft, int32_t newTop, int32_t newWidth, int32_t newHeight) {
  // A minimised window may report 0 x 0, which is stored as 1 x 1 so that no later size is zero or
  // negative. Without a context the rectangle just waits for CreateRC.
  FViewPort = TRectangle{newLeft, newTop, std::max(newWidth, 1), std::max(newHeight, 1)};
  if (!FRenderingContext) return;
  FRenderingContext->Activate();
  try {
    FRenderingContext->GLStates().SetViewPort(sbu::AsVector(FViewPort));
  } catch (...) {
    FRenderingContext->Deactivate();
    throw;
  }
  FRenderingContext->Deactivate();
}

void TGLStageBuffer::SetViewPort(int32_t x, int32_t y, int32_t w, int32_t h) {
  FViewPort = TRectangle{x, y, w, h};
  NotifyChange(this);
}

// ---- Frames ----------------------------------------------------------------------------

bool TGLStageBuffer::OwnerRunsEvents() const { return dynamic_cast<TComponent*>(Owner()) != nullptr; }

void TGLStageBuffer::RaiseOwnerEvent(const TNotifyEvent& event) {
  // Silent unless the owner is a component, even when a handler is set. ViewerBeforeRender,
  // InitiateRendering and WrapUpRendering do not pass through this test.
  if (event && OwnerRunsEvents()) event(this);
}

void TGLStageBuffer::ClearBuffers() {
  TGLStateCache& states = FRenderingContext->GLStates();
  GLbitfield mask = 0;
  if (!FContextOptions.Contains(roNoDepthBufferClear)) {
    // glClear obeys the write masks, so a mask left closed by the last object drawn would keep old
    // depth values. The colour mask below is opened for the same reason.
    states.SetDepthWriteMask(true);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (!FContextOptions.Contains(roNoColorBuffer) && !FContextOptions.Contains(roNoColorBufferClear)) {
    states.SetColorMask(cAllColorComponents);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (FContextOptions.Contains(roStencilBuffer)) mask |= GL_STENCIL_BUFFER_BIT;
  FRenderingContext->GL().Clear(mask);
}

void TGLStageBuffer::RenderFrozen() {
  sbu::TActiveScope active(*FRenderingContext);
  TGLExtensionsAndEntryPoints& gl = FRenderingContext->GL();
  FRenderingContext->GLStates().SetColorClearValue(WinColorToColorVector(FBackgroundColor, FBackgroundAlpha));
  ClearBuffers();
  // With both matrices at identity, the raster position (-1, -1) is the lower left corner of the
  // viewport, where the first row returned by ReadPixels belongs.
  gl.MatrixMode(GL_PROJECTION);
  gl.LoadIdentity();
  gl.MatrixMode(GL_MODELVIEW);
  gl.LoadIdentity();
  gl.RasterPos2f(-1, -1);
  // Uses the size at the time of freezing, not the current one: the pixel rows would be misread
  // with another width.
  gl.DrawPixels(FFreezedViewPort.Width, FFreezedViewPort.Height, GL_RGBA, GL_UNSIGNED_BYTE, FFreezeBuffer.data());
  if (!FContextOptions.Contains(roNoSwapBuffers)) FRenderingContext->SwapBuffers();
}

void TGLStageBuffer::Render(TGLBaseSceneObject* baseObject) {
  // A nested call is quietly ignored here, whereas PickObjects raises an assertion.
  if (FRendering || !FRenderingContext) return;
  if (FFreezed && !FFreezeBuffer.empty()) {
    RenderFrozen();
    return;
  }
  const int64_t frameStart = sbu::Counter();
  if (TGLStage* scene = CameraScene()) {
    FCamera->AbsoluteMatrixAsAddress();
    // SetCamera does not register the buffer, so a camera set after CreateRC brings it into its
    // scene here. A buffer already registered is ignored.
    scene->AddBuffer(this);
  }
  {
    // The scopes end in reverse order: the context is deactivated first, then FRendering gets its
    // former value back.
    sbu::TFlagScope rendering(FRendering);
    sbu::TActiveScope active(*FRenderingContext);
    // The first frame after a reset starts the clock for the average frame rate.
    if (FFrameCount == 0) FFirstPerfCounter = sbu::Counter();
    FRenderDPI = 96;
    TGLExtensionsAndEntryPoints& gl = FRenderingContext->GL();
    // Drops errors left from before, so the checks below report only what this frame caused.
    gl.ClearError();
    SetupGLDefaults();
    FRenderingContext->GLStates().SetColorClearValue(WinColorToColorVector(FBackgroundColor, FBackgroundAlpha));
    ClearBuffers();
    gl.CheckError();
    DoRenderPass(FViewPort, FRenderDPI, dsRendering, baseObject);
    if (!FContextOptions.Contains(roNoSwapBuffers)) FRenderingContext->SwapBuffers();
    // Counted even in 32 bits: a frame counter that wraps after years of
    // frames starts the rate over instead of overflowing.
    FFrameCount = FFrameCount == INT32_MAX ? 1 : FFrameCount + 1;
    const int64_t frameEnd = sbu::Counter();
    const double frequency = static_cast<double>(sbu::CounterFrequency());
    FLastFrameTime = static_cast<float>(static_cast<double>(frameEnd - frameStart) / frequency);
    // An average since the last reset, not the speed of this frame: 120 frames over 2 seconds give
    // 60. Skipped when no time has passed, to avoid dividing by zero.
    if (frameEnd - FFirstPerfCounter > 0)
      FFramesPerSecond =
          static_cast<float>(FFrameCount * frequency / static_cast<double>(frameEnd - FFirstPerfCounter));
    gl.CheckError();
  }
  // Raised after both scopes have closed, so a handler may render or pick again; inside them such
  // a call would be refused.
  RaiseOwnerEvent(AfterRender);
}

void TGLStageBuffer::DoRenderPass(const TRectangle& aViewPort, int32_t dpi, TDrawState drawState,
                                  TGLBaseSceneObject* baseObject) {
  // Must come before SetupLights, because the fixed-function GL transforms light positions by the
  // matrix in force when they are sent.
  PrepareProjectionAndCamera(aViewPort, dpi, nullptr);
  TGLStateCache& states = FRenderingContext->GLStates();
  if (!states.ForwardContext()) {
    if (TGLMultitextureCoordinator* coordinator = ThreadMultitextureCoordinator()) {
      // PickObjects leaves texture coordinates mapped to null, so each drawing pass maps them to
      // main again.
      coordinator->MapTexCoordToNull();
      coordinator->MapTexCoordToMain();
    }
  }
  if (drawState != dsPrinting && ViewerBeforeRender) ViewerBeforeRender(this);
  RaiseOwnerEvent(BeforeRender);
  if (TGLStage* scene = CameraScene()) {
    scene->SetupLights(static_cast<int32_t>(states.MaxLights()));
    if (!states.ForwardContext()) {
      if (FFogEnable) {
        states.Enable(stFog);
        FFogEnvironment->ApplyFog();
      } else {
        // Switched off explicitly, so that fog left on by earlier drawing does not reach this
        // pass.
        states.Disable(stFog);
      }
    }
    RenderScene(scene, aViewPort.Width, aViewPort.Height, drawState, baseObject);
  }
  RaiseOwnerEvent(PostRender);
  // An object or handler that pushed a matrix without popping it is reported at the end of its own
  // pass, before it can distort the next one.
  if (!FViewMatrixStack.empty()) RaiseAssertion("Unbalance Push/PopViewMatrix.", sbu::kUnit, __LINE__);
  if (!FProjectionMatrixStack.empty())
    RaiseAssertion("Unbalance Push/PopProjectionMatrix.", sbu::kUnit, __LINE__);
}

void TGLStageBuffer::PrepareProjectionAndCamera(const TRectangle& aViewPort, int32_t dpi, const TRect* pickRect) {
  TGLTransformation& transformation = FRenderingContext->PipelineTransformation();
  transformation.IdentityAll();
  if (pickRect != nullptr) {
    // Window rows count from the top and GL rows from the bottom, so the centre is flipped. In a
    // viewport 400 high, a rectangle from 99 to 101 has its centre at 100 and becomes 300, with a
    // height of 2.
    TMatrix4f pick;
    MakePickMatrix(static_cast<float>((pickRect->Left + pickRect->Right) / 2),
                   static_cast<float>(FViewPort.Height - (pickRect->Top + pickRect->Bottom) / 2),
                   static_cast<float>(std::abs(pickRect->Right - pickRect->Left)),
                   static_cast<float>(std::abs(pickRect->Bottom - pickRect->Top)), FViewPort, pick);
    transformation.SetProjectionMatrix(pick);
  }
  // Taken before the camera adds its perspective, so it is the identity for drawing and the pick
  // matrix for picking.
  FBaseProjectionMatrix = transformation.ProjectionMatrix();
  if (FCamera) {
    if (TGLStage* scene = CameraScene()) scene->SetCurrentGLCamera(FCamera);
    FCamera->ApplyPerspective(aViewPort, FViewPort.Width, FViewPort.Height, dpi);
    FCamera->Apply();
    // Kept for RenderScene, which must therefore run after this method.
    FCameraAbsolutePosition = FCamera->AbsolutePosition();
  }
}

void TGLStageBuffer::RenderScene(TGLStage* aScene, int32_t viewPortSizeX, int32_t viewPortSizeY, TDrawState drawState,
                                 TGLBaseSceneObject* baseObject) {
  namespace sv = scene3d_vectors;
  // Objects fill this list while they render; effects left from the previous pass would otherwise
  // be drawn again.
  FAfterRenderEffects->Clear();
  aScene->SetCurrentBuffer(this);
  TGLContext& rc = *FRenderingContext;
  TRenderContextInfo rci{};
  rci.scene = aScene;
  rci.buffer = this;
  rci.afterRenderEffects = FAfterRenderEffects.get();
  rci.objectsSorting = aScene->ObjectsSorting();
  rci.visibilityCulling = aScene->VisibilityCulling();
  rci.bufferFaceCull = FFaceCulling;
  rci.bufferLighting = FLighting;
  rci.bufferFog = FFogEnable;
  rci.bufferDepthTest = FDepthTest;
  rci.drawState = drawState;
  rci.sceneAmbientColor = FAmbientColor->Color();
  for (int kind = mpTRIANGLES; kind <= mpPATCHES; ++kind) rci.primitiveMask.Include(TGLMeshPrimitive(kind));
  rci.cameraPosition = FCameraAbsolutePosition;
  if (FCamera) {
    rci.cameraDirection = sv::Normalized(FCamera->LastDirection());
    // The camera's own up vector need not be at right angles to its direction, so up is rebuilt
    // with two cross products. Direction (0, 0, -1) and up (0, 1, -0.5) give side (1, 0, 0), and
    // then up (0, 1, 0).
    const TVector4f side = sv::Cross(rci.cameraDirection, FCamera->AbsoluteUp());
    rci.cameraUp = sv::Normalized(sv::Cross(side, rci.cameraDirection));
    rci.rcci.viewPortRadius = FCamera->ViewPortRadius();
    rci.rcci.nearClippingDistance = FCamera->NearPlane();
    // Depth of view is counted from the near plane: near 1 and depth 100 put the far plane at 101.
    rci.rcci.farClippingDistance = FCamera->NearPlane() + FCamera->DepthOfView();
  }
  rci.rcci.origin = rci.cameraPosition;
  rci.rcci.clippingDirection = rci.cameraDirection;
  rci.rcci.frustum = rc.PipelineTransformation().Frustum();
  rci.viewPortSize = TGLSize{viewPortSizeX, viewPortSizeY};
  rci.renderDPI = FRenderDPI;
  rci.GLStates = &rc.GLStates();
  rci.PipelineTransformation = &rc.PipelineTransformation();
  rci.proxySubObject = false;
  // Picking only needs to know which objects are hit, so it skips materials, and colour writing is
  // turned off below.
  rci.ignoreMaterials = FContextOptions.Contains(roNoColorBuffer) || drawState == dsPicking;
  rci.amalgamating = drawState == dsPicking;

  rc.GLStates().SetGLColorWriting(!rci.ignoreMaterials);
  if (InitiateRendering) InitiateRendering(this, rci);
  if (TGLInitializableObjectList* pending = aScene->InitializableObjects()) {
    // Goes backwards because entries are deleted on the way. Each is removed before it is
    // initialised, so one that raises is not tried again in the next pass.
    for (int32_t i = pending->Count() - 1; i >= 0; --i) {
      IGLInitializable* item = pending->Items(i);
      pending->Delete(i);
      item->InitializeObject(aScene, rci);
    }
  }
  if (rc.IsPraparationNeed()) rc.PrepareHandlesData();
  // A given object limits the pass to itself and what it renders; lights and camera still come
  // from the whole scene.
  if (baseObject) baseObject->Render(rci);
  else aScene->Objects()->Render(rci);
  // Turned on again before the effects, which draw in colour over the finished objects.
  rc.GLStates().SetGLColorWriting(true);
  // Count is read in every round, so an effect appended by another effect is still drawn in this
  // pass.
  for (int32_t i = 0; i < FAfterRenderEffects->Count(); ++i)
    if (auto* effect = dynamic_cast<TGLObjectEffect*>(FAfterRenderEffects->Get(i))) effect->Render(rci);
  if (WrapUpRendering) WrapUpRendering(this, rci);
}

void TGLStageBuffer::Freeze() {
  if (FFreezed || !FRenderingContext) return;
  // Draws a current picture first. FFreezed must still be false here, or Render could take the
  // frozen path.
  Render();
  FFreezed = true;
  sbu::TActiveScope active(*FRenderingContext);
  // Four bytes for each pixel: 1920 x 1080 needs 8294400. The sides are widened before
  // multiplying, so a large viewport does not overflow 32 bits.
  FFreezeBuffer.assign(static_cast<size_t>(FViewPort.Width) * static_cast<size_t>(FViewPort.Height) * 4, 0);
  FRenderingContext->GL().ReadPixels(0, 0, FViewPort.Width, FViewPort.Height, GL_RGBA, GL_UNSIGNED_BYTE,
                                     FFreezeBuffer.data());
  FFreezedViewPort = FViewPort;
}

void TGLStageBuffer::Melt() {
  if (!FFreezed) return;
  FFreezeBuffer.clear();
  // Clearing alone keeps the capacity, so this asks for the memory of the picture back.
  FFreezeBuffer.shrink_to_fit();
  FFreezed = false;
}

void TGLStageBuffer::ResetPerformanceMonitor() {
  FFramesPerSecond = 0;
  // A count of zero makes the next Render take a new start time.
  FFrameCount = 0;
  FFirstPerfCounter = 0;
}

// ---- Picking ---------------------------------------------------------------------------

void TGLStageBuffer::PickObjects(const TRect& rect, TGLPickList* pickList, int32_t objectCountGuess) {
  if (!FCamera) return;
  if (FRendering) RaiseAssertion("Already rendering", sbu::kUnit, __LINE__);
  if (pickList == nullptr) RaiseAssertion("Assertion failure", sbu::kUnit, __LINE__);
  if (!FRenderingContext) return;
  // Only what the viewport shows can be picked: the selection pass alone
  // would find objects beyond its edges.
  TRect seen{std::min(rect.Left, rect.Right), std::min(rect.Top, rect.Bottom), std::max(rect.Left, rect.Right),
             std::max(rect.Top, rect.Bottom)};
  // The corners were sorted above, so a rectangle dragged backwards works too. One wholly outside
  // empties the list, so no hits of an earlier pick remain.
  if (seen.Right <= 0 || seen.Bottom <= 0 || seen.Left >= FViewPort.Width || seen.Top >= FViewPort.Height) {
    pickList->Clear();
    return;
  }
  // Cuts the rectangle to the viewport: in a width of 800, a range of 799 to 801 becomes 799 to
  // 800.
  seen = TRect{std::max(seen.Left, 0), std::max(seen.Top, 0), std::min(seen.Right, FViewPort.Width),
               std::min(seen.Bottom, FViewPort.Height)};
  {
    sbu::TActiveScope active(*FRenderingContext);
    sbu::TFlagScope rendering(FRendering);
    RequireSelector();
    if (TGLMultitextureCoordinator* coordinator = ThreadMultitextureCoordinator()) coordinator->MapTexCoordToNull();
    PrepareProjectionAndCamera(FViewPort, FRenderDPI, &seen);
    FSelector->SetHits(-1);
    if (objectCountGuess > 0) FSelector->SetObjectCountGuess(objectCountGuess);
    // The whole pass is repeated until Stop accepts it, so objects may be rendered more than once
    // for a single pick and must not count on a single call.
    do {
      FSelector->Start();
      try {
        FRenderDPI = 96;
        if (TGLStage* scene = CameraScene())
          RenderScene(scene, FViewPort.Width, FViewPort.Height, dsPicking, nullptr);
      } catch (...) {
        // Leave the selection mode before the exception goes on.
        FRenderingContext->GL().RenderMode(GL_RENDER);
        throw;
      }
    } while (!FSelector->Stop());
    TGLPickList* list = pickList;
    FSelector->FillPickingList(list);
  }
  // Handlers run after the context and FRendering are released, so they may draw or pick
  // themselves.
  for (int32_t i = 0; i < pickList->Count(); ++i) {
    TGLBaseSceneObject* hit = pickList->GetHit(i);
    if (hit && hit->OnPicked) hit->OnPicked(hit);
  }
}

TGLBaseSelectTechnique* TGLStageBuffer::RequireSelector() {
  if (!FSelector) FSelector = std::make_unique<TGLSelectRenderModeTechnique>();
  return FSelector.get();
}

TGLPickList* TGLStageBuffer::GetPickedObjects(const TRect& rect, int32_t objectCountGuess) {
  // Held by a unique_ptr until the pick succeeds, so an exception does not leak it. The caller
  // owns the result, which is an empty list when there is no camera or context.
  auto list = std::make_unique<TGLPickList>(psMinDepth);
  PickObjects(rect, list.get(), objectCountGuess);
  return list.release();
}

TGLBaseSceneObject* TGLStageBuffer::GetPickedObject(int32_t x, int32_t y) {
  // Tests a square of 2 pixels around the point: (10, 20) becomes 9 to 11 by 19 to 21. The list is
  // made with psMinDepth, so hit 0 is the nearest object.
  std::unique_ptr<TGLPickList> list(GetPickedObjects(TRect{x - 1, y - 1, x + 1, y + 1}, 64));
  return list->Count() > 0 ? list->GetHit(0) : nullptr;
}

// ---- Settings --------------------------------------------------------------------------

void TGLStageBuffer::SetBackgroundColor(TColor AColor) {
  if (AColor == FBackgroundColor) return;
  FBackgroundColor = AColor;
  NotifyChange(this);
}

void TGLStageBuffer::SetBackgroundAlpha(float alpha) {
  if (alpha == FBackgroundAlpha) return;
  FBackgroundAlpha = alpha;
  NotifyChange(this);
}

void TGLStageBuffer::SetAmbientColor(TGLColor* AColor) { FAmbientColor->Assign(AColor); }

void TGLStageBuffer::SetDepthTest(bool AValue) {
  if (AValue == FDepthTest) return;
  FDepthTest = AValue;
  // The value itself reaches the GL in the next full frame, through SetupGLDefaults.
  NotifyChange(this);
}

void TGLStageBuffer::SetFaceCulling(bool AValue) {
  if (AValue == FFaceCulling) return;
  FFaceCulling = AValue;
  NotifyChange(this);
}

void TGLStageBuffer::SetLighting(bool AValue) {
  if (AValue == FLighting) return;
  FLighting = AValue;
  NotifyChange(this);
}

void TGLStageBuffer::SetFogEnable(bool AValue) {
  if (AValue == FFogEnable) return;
  FFogEnable = AValue;
  NotifyChange(this);
}

void TGLStageBuffer::SetShadeModel(TGLShadeModel AValue) {
  if (AValue == FShadeModel) return;
  FShadeModel = AValue;
  NotifyChange(this);
}

void TGLStageBuffer::SetFogEnvironment(TGLFogEnvironment* AValue) {
  // Copies into the buffer's own object and does not keep the argument. Unlike the setters around
  // it, this one notifies without comparing first.
  FFogEnvironment->Assign(AValue);
  NotifyChange(this);
}

void TGLStageBuffer::SetContextOptions(TContextOptions Value) {
  if (Value == FContextOptions) return;
  FContextOptions = Value;
  // Options such as stereo or stencil are fixed when the context is created, so the owner is told
  // of a structural change. The clear and swap options are also read in each frame.
  StructuralChange();
}

void TGLStageBuffer::SetLayer(TGLContextLayer Value) {
  if (Value == FLayer) return;
  FLayer = Value;
  StructuralChange();
}

void TGLStageBuffer::SetAntiAliasing(TGLAntiAliasing Value) {
  if (Value == FAntiAliasing) return;
  FAntiAliasing = Value;
  StructuralChange();
}

void TGLStageBuffer::SetDepthPrecision(TGLDepthPrecision Value) {
  if (Value == FDepthPrecision) return;
  FDepthPrecision = Value;
  StructuralChange();
}

void TGLStageBuffer::SetColorDepth(TGLColorDepth Value) {
  if (Value == FColorDepth) return;
  FColorDepth = Value;
  StructuralChange();
}

void TGLStageBuffer::SetAccumBufferBits(int32_t Value) {
  if (Value == FAccumBufferBits) return;
  FAccumBufferBits = Value;
  StructuralChange();
}

void TGLStageBuffer::SetCamera(TGLCamera* Value) {
  if (Value == FCamera) return;
  if (FCamera != nullptr) {
    // The scene must be asked for while FCamera is still set, since CameraScene goes through it.
    if (TGLStage* scene = CameraScene()) scene->RemoveBuffer(this);
    FCamera->RemoveFreeNotification(FCameraWatch.get());
  }
  FCamera = nullptr;
  FCameraSceneAtSet = nullptr;
  FCameraSceneAlive.reset();
  // An explicit call cancels any exchange still waiting for a load to finish.
  FCameraNameOverLoad.clear();
  FCameraName.clear();
  // A camera outside any scene is treated like none: the buffer ends up without a camera.
  if (Value != nullptr && Value->Scene() != nullptr) {
    FCamera = Value;
    FCameraName = Value->Name();
    FCameraSceneAtSet = Value->Scene();
    // The scene pointer beside it is a bare one and may be used only while this token is alive;
    // CameraFreed checks that first.
    FCameraSceneAlive = FCameraSceneAtSet->AliveToken();
    FCamera->FreeNotification(FCameraWatch.get());
    FCamera->TransformationChanged();
  }
  NotifyChange(this);
}

void TGLStageBuffer::CameraFreed() {
  FCamera = nullptr;
  // Works from the scene remembered in SetCamera, because a camera being destroyed can no longer
  // be asked for it.
  if (!FCameraSceneAlive.expired()) {
    const std::vector<TGLStageBuffer*>& registered = FCameraSceneAtSet->Buffers();
    // Only a registered buffer is reached by the scene's NotifyChange, so only then is it worth
    // waiting for a loaded camera. The registration is kept for that call.
    if (FCameraSceneAtSet->IsLoading() &&
        std::find(registered.begin(), registered.end(), this) != registered.end()) {
      // The scene is replacing its objects: the loaded camera of the same name
      // takes this one's place when the load is told (TakeLoadedCamera).
      FCameraNameOverLoad = FCameraName;
      return;
    }
    FCameraSceneAtSet->RemoveBuffer(this);
  }
  FCameraSceneAtSet = nullptr;
  FCameraSceneAlive.reset();
}

void TGLStageBuffer::TakeLoadedCamera(TGLStage* aScene) {
  if (FCameraNameOverLoad.isEmpty() || aScene != FCameraSceneAtSet) return;
  const QString name = FCameraNameOverLoad;
  // Cleared before the search, so the exchange is tried once whether or not it succeeds.
  FCameraNameOverLoad.clear();
  // An object of that name which is not a camera counts as not found, and the buffer then leaves
  // the scene.
  if (auto* camera = dynamic_cast<TGLCamera*>(aScene->FindSceneObject(name))) {
    SetCamera(camera);
    return;
  }
  aScene->RemoveBuffer(this);
  FCameraSceneAtSet = nullptr;
  FCameraSceneAlive.reset();
  NotifyChange(this);
}

// ---- Notification ----------------------------------------------------------------------

void TGLStageBuffer::NotifyChange(TObject* /*Sender*/) {
  // A change made during a pass is dropped, not queued; otherwise objects that alter themselves
  // while drawing would ask for frame after frame.
  if (!FRendering && OnChange) OnChange(this);
}

void TGLStageBuffer::StructuralChange() {
  auto* owner = dynamic_cast<TComponent*>(Owner());
  // Properties arrive one by one while the owner loads, and reporting each would have it react to
  // half-read settings.
  if (owner && owner->IsLoading()) return;
  if (OnStructuralChange) OnStructuralChange(this);
}
