#pragma once
// TGLStageBuffer: the render target behind a viewer. It owns the viewer's
// rendering context, keeps the buffer-level render settings, renders one
// frame of the scene seen through its camera, measures frame time and frames
// per second, keeps a frame frozen on request and picks the objects under a
// screen rectangle.
//
// States: idle -> Rendering (during Render, PickObjects and CreateRC) -> idle.
// While Rendering, NotifyChange does not call OnChange (changes that objects
// make during a pass ask for no repaint) and a second Render returns at once.
// Rendering, the context's activation and its matrix stack are put back on
// every exit of a frame, a pick and CreateRC, exceptions included.
//
// Live <-> frozen (Freeze / Melt; DestroyRC and destruction melt): a frozen
// buffer redraws its saved pixels at every Render and runs no events.
//
// Ownership: the buffer owns its context, fog environment, ambient colour and
// select technique. The camera is not owned; the buffer registers with the
// camera's scene when it renders and leaves it when the camera changes, the
// camera is freed or the context goes.
//
// Threads: user-interface thread only. The context is activated around each
// GL block on the calling thread; nested activation (a pick inside an event
// of a frame) is allowed.

#include "engine3d/base_classes.h"
#include "engine3d/color.h"
#include "engine3d/gl_context.h"
#include "engine3d/persistent_classes.h"
#include "engine3d/render_context_info.h"
#include "engine3d/vector_types.h"
#include "platform/ui/control_types.h"
#include "platform/ui/enum_set.h"
#include "platform/ui/graphics.h"
#include "scene3d/direct_objects.h"
#include "scene3d/fog_environment.h"
#include "scene3d/picking.h"

#include <cstdint>
#include <memory>
#include <vector>

class TBitmap;
class TGLBaseSceneObject;
class TGLCamera;
class TGLImage;
class TGLStage;
class TGLTexture;

enum TContextOption : uint8_t {
  roSoftwareMode,
  roDoubleBuffer,
  roStencilBuffer,
  roRenderToWindow,
  roTwoSideLighting,
  roStereo,
  roDestinationAlpha,
  roNoColorBuffer,
  roNoColorBufferClear,
  roNoSwapBuffers,
  roNoDepthBufferClear,
  roDebugContext,
  roForwardContext,
  roOpenGL_ES2_Context
};
using TContextOptions = TEnumSet<TContextOption>;

enum TGLColorDepth : uint8_t { cdDefault, cd8bits, cd16bits, cd24bits, cdFloat64bits, cdFloat128bits };
enum TGLDepthPrecision : uint8_t { dpDefault, dp16bits, dp24bits, dp32bits };
enum TGLShadeModel : uint8_t { smDefault, smSmooth, smFlat };

// The driver limits GetLimit answers.
enum TLimitType : uint8_t {
  limClipPlanes,
  limEvalOrder,
  limLights,
  limListNesting,
  limModelViewStack,
  limNameStack,
  limPixelMapTable,
  limProjectionStack,
  limTextureSize,
  limTextureStack,
  limViewportDims,
  limAccumAlphaBits,
  limAccumBlueBits,
  limAccumGreenBits,
  limAccumRedBits,
  limAlphaBits,
  limAuxBuffers,
  limBlueBits,
  limGreenBits,
  limRedBits,
  limIndexBits,
  limStereo,
  limDoubleBuffer,
  limSubpixelBits,
  limDepthBits,
  limStencilBits,
  limNbTextureUnits
};

// Bits asked of the context for each setting.
int32_t ColorDepthBits(TGLColorDepth value);
int32_t DepthPrecisionBits(TGLDepthPrecision value);

class TGLStageBuffer : public TGLUpdateAbleObject {
public:
  explicit TGLStageBuffer(TObject* AOwner);
  ~TGLStageBuffer() override;
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  // ---- Context ---------------------------------------------------------------------------
  // Makes the context: from the context manager ("Failed to create
  // RenderingContext." without one), with the buffer's settings, on the window
  // or as a memory context of the viewport's size. A context whose creation
  // throws is freed and the exception goes on; a GL older than 1.1 is logged
  // ("Need at least OpenGL version 1.1") and left by a silent abort (EAbort).
  void CreateRC(TGLOutputDevice windowHandle, bool memoryContext, int32_t bufferCount = 1);
  void DestroyRC();
  bool RCInstantiated() const { return FRenderingContext != nullptr; }
  TGLContextAcceleration Acceleration() const;
  TGLContext* RenderingContext() const { return FRenderingContext.get(); }
  // Acceleration, options, bits and forward context from the buffer's
  // settings, then OnPrepareGLContext.
  void ApplyBufferSettingsToContext();
  // The GL defaults every frame starts from (see the body for the list).
  void SetupGLDefaults();

  // At least 1 x 1; with a context the state cache's viewport follows.
  void Resize(int32_t newLeft, int32_t newTop, int32_t newWidth, int32_t newHeight);
  const TRectangle& ViewPort() const { return FViewPort; }
  // Stores the viewport and notifies; no GL.
  void SetViewPort(int32_t x, int32_t y, int32_t w, int32_t h);
  int32_t Width() const { return FViewPort.Width; }
  int32_t Height() const { return FViewPort.Height; }

  // ---- Frames ----------------------------------------------------------------------------
  void Render() { Render(nullptr); }
  // One frame, of the whole scene or of baseObject's subtree.
  void Render(TGLBaseSceneObject* baseObject);
  void DoRenderPass(const TRectangle& aViewPort, int32_t dpi, TDrawState drawState, TGLBaseSceneObject* baseObject);
  // Identity matrices, the pick matrix when a rectangle is given, then the
  // camera's projection and view.
  void PrepareProjectionAndCamera(const TRectangle& aViewPort, int32_t dpi, const TRect* pickRect);
  void RenderScene(TGLStage* aScene, int32_t viewPortSizeX, int32_t viewPortSizeY, TDrawState drawState,
                   TGLBaseSceneObject* baseObject);
  void ClearBuffers();
  void Freeze();
  void Melt();
  bool Freezed() const { return FFreezed; }
  void ResetPerformanceMonitor();
  float LastFrameTime() const { return FLastFrameTime; }
  float FramesPerSecond() const { return FFramesPerSecond; }
  int32_t FrameCount() const { return FFrameCount; }
  bool Rendering() const { return FRendering; }
  const TMatrix4f& BaseProjectionMatrix() const { return FBaseProjectionMatrix; }
  TPersistentObjectList* AfterRenderEffects() const { return FAfterRenderEffects.get(); }

  // ---- Picking ---------------------------------------------------------------------------
  // Nothing without a camera; EAssertionFailed "Already rendering" during a
  // render, and for a nil list. The rectangle is cut to the viewport; one
  // wholly outside it picks nothing.
  void PickObjects(const TRect& rect, TGLPickList* pickList, int32_t objectCountGuess);
  // A new psMinDepth list; the caller frees it.
  TGLPickList* GetPickedObjects(const TRect& rect, int32_t objectCountGuess);
  // The nearest object under (x, y), or nil.
  TGLBaseSceneObject* GetPickedObject(int32_t x, int32_t y);
  // Created on the first pick; nil before.
  TGLBaseSelectTechnique* Selector() const { return FSelector.get(); }
  // The select technique, made now when there is none yet.
  TGLBaseSelectTechnique* RequireSelector();

  // ---- Read-back and conversions -------------------------------------------------------
  // These use the camera position, viewport and matrices of the last pass.
  // Screen coordinates of GetPixelColor / GetPixelDepth have (0, 0) at the
  // top-left pixel; a pixel outside the viewport, or no camera, reads 0.
  // Colours are packed r + g * 256 + b * 65536.
  TColor GetPixelColor(int32_t x, int32_t y);
  // The depth-buffer value, 0..1.
  float GetPixelDepth(int32_t x, int32_t y);
  // The eye distance of a depth-buffer value (0 the near plane, 1 the far one).
  float PixelDepthToDistance(float aDepth);
  // The distance to what the pixel shows, measured from the camera.
  float PixelToDistance(int32_t x, int32_t y);
  // The world point the pixel shows.
  TVector3f PixelRayToWorld(int32_t x, int32_t y);
  // One driver limit (activates the context); 0 without a context.
  int32_t GetLimit(TLimitType limitType);

  // Window point (x, y from the bottom, depth 0..1) to world; the input when
  // there is no camera or the point cannot be un-projected.
  TVector3f ScreenToWorld(const TVector3f& aPoint);
  // As above with w = 1.
  TVector4f ScreenToWorld(const TVector4f& aPoint);
  // (screenX, screenY) from the top: the point at depth 0.
  TVector3f ScreenToWorld(int32_t screenX, int32_t screenY);
  // Prepares projection and camera as a frame does, then projects the point
  // to window coordinates (y from the bottom).
  TVector3f WorldToScreen(const TVector3f& aPoint);
  // As above with w = 0.
  TVector4f WorldToScreen(const TVector4f& aPoint);
  // Projects the points in place with the matrices of the last pass.
  void WorldToScreen(TVector4f* points, int32_t count);
  // The vector from the camera to the world point of the window point.
  TVector3f ScreenToVector(const TVector3f& aPoint);
  TVector4f ScreenToVector(const TVector4f& aPoint);
  TVector4f ScreenToVector(int32_t x, int32_t y);
  TVector3f VectorToScreen(const TVector3f& vectorToCamera);
  // The world point beside the camera for an orthogonal view; (0, 0, 0)
  // without a camera.
  TVector3f OrthoScreenToWorld(int32_t screenX, int32_t screenY);
  // False without a camera or when the ray misses the plane; the point gets w = 1.
  bool ScreenVectorIntersectWithPlane(const TVector4f& aScreenPoint, const TVector4f& planePoint,
                                      const TVector4f& planeNormal, TVector4f& intersectPoint);
  // The planes z = z0, x = x0 and y = y0; the point gets w = 0.
  bool ScreenVectorIntersectWithPlaneXY(const TVector4f& aScreenPoint, float z, TVector4f& intersectPoint);
  bool ScreenVectorIntersectWithPlaneYZ(const TVector4f& aScreenPoint, float x, TVector4f& intersectPoint);
  bool ScreenVectorIntersectWithPlaneXZ(const TVector4f& aScreenPoint, float y, TVector4f& intersectPoint);

  // Matrices of the context around custom drawing. A pop of an empty stack is
  // EAssertionFailed ("Unbalanced PopViewMatrix" / "Unbalanced PopProjectionMatrix").
  void PushViewMatrix(const TMatrix4f& newMatrix);
  void PopViewMatrix();
  void PushProjectionMatrix(const TMatrix4f& newMatrix);
  void PopProjectionMatrix();
  TMatrix4f ProjectionMatrix();
  TMatrix4f ViewMatrix();
  TMatrix4f ModelMatrix();

  // ---- Output ----------------------------------------------------------------------------
  // Renders the scene into the bitmap through a temporary off-screen context
  // of its size (dpi 0: the screen's). EAssertionFailed "Already rendering"
  // during a render; an empty bitmap renders nothing; a bitmap larger than
  // the driver's off-screen surfaces raises the context's error and leaves the
  // bitmap as it was. The buffer's own context is back in place on every exit.
  void RenderToBitmap(TBitmap* aBitmap, int32_t dpi = 0);
  // A 24-bit bitmap of the viewport's size saved in the bitmap file format.
  // An empty name asks with the save-picture dialog; an existing file must be
  // confirmed. The file is replaced only by a complete write.
  void RenderToFile(const QString& aFile, int32_t dpi = 0);
  // The same at bmpWidth x bmpHeight, at the dpi that keeps the scene's
  // proportions to the viewport.
  void RenderToFile(const QString& aFile, int32_t bmpWidth, int32_t bmpHeight);
  // The caller owns the results.
  TGLImage* CreateSnapShot();
  TBitmap* CreateSnapShotBitmap();
  void CopyToTexture(TGLTexture* aTexture);
  void CopyToTexture(TGLTexture* aTexture, int32_t xSrc, int32_t ySrc, int32_t aWidth, int32_t aHeight,
                     int32_t xDest, int32_t yDest, GLenum glCubeFace = 0);
  // The viewport as RGBA floats, rows bottom-up, no header.
  void SaveAsFloatToFile(const QString& aFileName);
  void ShowInfo(bool modal = false);

  // ---- Settings --------------------------------------------------------------------------
  TColor BackgroundColor() const { return FBackgroundColor; }
  void SetBackgroundColor(TColor AColor);
  float BackgroundAlpha() const { return FBackgroundAlpha; }
  void SetBackgroundAlpha(float alpha);
  TGLColor* AmbientColor() const { return FAmbientColor.get(); }
  void SetAmbientColor(TGLColor* AColor);
  bool DepthTest() const { return FDepthTest; }
  void SetDepthTest(bool AValue);
  bool FaceCulling() const { return FFaceCulling; }
  void SetFaceCulling(bool AValue);
  bool Lighting() const { return FLighting; }
  void SetLighting(bool AValue);
  bool FogEnable() const { return FFogEnable; }
  void SetFogEnable(bool AValue);
  TGLShadeModel ShadeModel() const { return FShadeModel; }
  void SetShadeModel(TGLShadeModel AValue);
  TGLFogEnvironment* FogEnvironment() const { return FFogEnvironment.get(); }
  void SetFogEnvironment(TGLFogEnvironment* AValue);
  // The fog settings are stored only when they differ from their defaults.
  bool StoreFog() const { return !FFogEnvironment->IsAtDefaultValues(); }

  // These need another context: they raise the structural change.
  TContextOptions ContextOptions() const { return FContextOptions; }
  void SetContextOptions(TContextOptions Value);
  TGLContextLayer Layer() const { return FLayer; }
  void SetLayer(TGLContextLayer Value);
  TGLAntiAliasing AntiAliasing() const { return FAntiAliasing; }
  void SetAntiAliasing(TGLAntiAliasing Value);
  TGLDepthPrecision DepthPrecision() const { return FDepthPrecision; }
  void SetDepthPrecision(TGLDepthPrecision Value);
  TGLColorDepth ColorDepth() const { return FColorDepth; }
  void SetColorDepth(TGLColorDepth Value);
  int32_t AccumBufferBits() const { return FAccumBufferBits; }
  void SetAccumBufferBits(int32_t Value);

  TGLCamera* Camera() const { return FCamera; }
  // Only a camera that belongs to a scene is taken; any other leaves nil.
  void SetCamera(TGLCamera* Value);
  int32_t RenderDPI() const { return FRenderDPI; }
  // After aScene loaded new objects in place of the ones this buffer's camera
  // was among: the loaded camera of that camera's name becomes the buffer's;
  // without one the buffer keeps no camera and leaves the scene. Nothing when
  // the buffer lost no camera to a load of aScene.
  void TakeLoadedCamera(TGLStage* aScene);
  const TVector4f& CameraAbsolutePosition() const { return FCameraAbsolutePosition; }

  // ---- Notification ----------------------------------------------------------------------
  // OnChange, unless rendering.
  void NotifyChange(TObject* Sender) override;
  // OnStructuralChange, unless the owner is being loaded.
  void StructuralChange();
  void NotifyMouseMove(uint32_t /*Shift*/, int32_t /*X*/, int32_t /*Y*/) {}

  TNotifyEvent OnChange;
  TNotifyEvent OnStructuralChange;
  TNotifyEvent OnPrepareGLContext;
  TNotifyEvent BeforeRender;
  TNotifyEvent ViewerBeforeRender;
  TNotifyEvent PostRender;
  TNotifyEvent AfterRender;
  TDirectRenderEvent InitiateRendering;
  TDirectRenderEvent WrapUpRendering;

private:
  TGLStage* CameraScene() const;
  // The camera is going: forget it, and leave its scene when that still
  // exists, unless the scene is loading (see TakeLoadedCamera).
  void CameraFreed();
  // The owner is a component (not in design mode): BeforeRender, PostRender
  // and AfterRender run only then.
  bool OwnerRunsEvents() const;
  void RaiseOwnerEvent(const TNotifyEvent& event);
  void RenderFrozen();

  bool FRendering = false;
  std::unique_ptr<TGLContext> FRenderingContext;
  std::unique_ptr<TPersistentObjectList> FAfterRenderEffects;
  std::vector<TMatrix4f> FViewMatrixStack;
  std::vector<TMatrix4f> FProjectionMatrixStack;
  TMatrix4f FBaseProjectionMatrix{};
  TVector4f FCameraAbsolutePosition{};
  TRectangle FViewPort{0, 0, 1, 1};
  std::unique_ptr<TGLBaseSelectTechnique> FSelector;
  bool FFaceCulling = true;
  bool FFogEnable = false;
  bool FLighting = true;
  bool FDepthTest = true;
  TColor FBackgroundColor = clBtnFace;
  float FBackgroundAlpha = 1;
  std::unique_ptr<TGLColor> FAmbientColor;
  TGLAntiAliasing FAntiAliasing = aaDefault;
  TGLDepthPrecision FDepthPrecision = dpDefault;
  TGLColorDepth FColorDepth = cdDefault;
  TContextOptions FContextOptions{roDoubleBuffer, roRenderToWindow, roDebugContext};
  TGLShadeModel FShadeModel = smDefault;
  int32_t FRenderDPI = 96;
  std::unique_ptr<TGLFogEnvironment> FFogEnvironment;
  int32_t FAccumBufferBits = 0;
  TGLContextLayer FLayer = clMainPlane;
  TGLCamera* FCamera = nullptr;
  // Told by the camera when it is freed (the buffer is no component itself).
  std::unique_ptr<TComponent> FCameraWatch;
  TGLStage* FCameraSceneAtSet = nullptr;
  std::weak_ptr<void> FCameraSceneAlive;
  // The name the camera had when it was set (a freed camera has none to ask).
  QString FCameraName;
  QString FCameraNameOverLoad;
  std::vector<uint8_t> FFreezeBuffer;
  bool FFreezed = false;
  TRectangle FFreezedViewPort{0, 0, 0, 0};
  int32_t FFrameCount = 0;
  float FFramesPerSecond = 0;
  int64_t FFirstPerfCounter = 0;
  float FLastFrameTime = 0;
};
