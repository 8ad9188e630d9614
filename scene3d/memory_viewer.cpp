/*
 * Renders a scene off screen and copies the picture into textures, including the six faces of a
 * cube map. The viewer owns a stage buffer that holds the camera, the event hooks and the
 * rendering context, and many of its members simply pass through to it. A change of size, buffer
 * count or buffer structure destroys the context, and the next TGLMemoryViewer::Render makes a new
 * one from the current values. For a cube map, RenderCubeMapTextures borrows the camera's
 * DeferredApply hook so that SetupCubeMapCamera can aim the view at the face in FCubeMapRotIdx.
 */
#include "scene3d/memory_viewer.h"

#include "engine3d/gl_context.h"
#include "engine3d/state_cache.h"
#include "engine3d/texture.h"
#include "engine3d/transformation.h"
#include "engine3d/vector_geometry.h"
#include "platform/rtl/assertions.h"
#include "scene3d/camera.h"
#include "scene3d/scene_classes.h"
#include "scene3d/stage_buffer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <mutex>
#include <vector>

namespace memory_viewer_unit {

constexpr const char* kUnit = "scene";

using TActivation = TGLContextActivation;

// The view rotation of each cube-map face (GL_TEXTURE_CUBE_MAP_POSITIVE_X +
// index), rows as they multiply row vectors: the face's direction becomes -z.
constexpr std::array<TMatrix4f, 6> kCubeMapRotations{{
    {0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1},
    {0, 0, 1, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1},
    {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1},
    {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1},
    {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1},
    {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
}};

// The colour buffer of each buffer index.
constexpr std::array<GLenum, 4> kColourBuffers{GL_FRONT_LEFT, GL_AUX0, GL_AUX1, GL_AUX2};

}  // namespace memory_viewer_unit

namespace mvu = memory_viewer_unit;

// Copies settings one by one through the target's setters. The camera, the event hooks and the
// rendering context are not among them, so the target keeps its own. Copying a buffer onto itself
// does nothing.
void CopyStageBufferSettings(TGLStageBuffer& target, const TGLStageBuffer& source) {
  if (&target == &source) return;
  target.SetBackgroundColor(source.BackgroundColor());
  target.SetBackgroundAlpha(source.BackgroundAlpha());
  target.SetAmbientColor(source.AmbientColor());
  target.SetDepthTest(source.DepthTest());
  target.SetFaceCulling(source.FaceCulling());
  target.SetLighting(source.Lighting());
  target.SetFogEnable(source.FogEnable());
  target.SetShadeModel(source.ShadeModel());
  target.SetFogEnvironment(source.FogEnvironment());
  target.SetContextOptions(source.ContextOptions());
  target.SetLayer(source.Layer());
  target.SetAntiAliasing(source.AntiAliasing());
  target.SetDepthPrecision(source.DepthPrecision());
  target.SetColorDepth(source.ColorDepth());
  target.SetAccumBufferBits(source.AccumBufferBits());
}

// ---- TGLNonVisualViewer ----------------------------------------------------------------

TGLNonVisualViewer::TGLNonVisualViewer(TComponent* AOwner) : TComponent(AOwner) {
  // The hooks capture this viewer, which is sound only because the viewer owns the buffer and
  // releases it in its own destructor.
  FBuffer = std::make_unique<TGLStageBuffer>(this);
  FBuffer->OnChange = [this](TObject* sender) { HandleBufferChange(sender); };
  FBuffer->OnStructuralChange = [this](TObject* sender) { HandleBufferStructuralChange(sender); };
  FBuffer->OnPrepareGLContext = [this](TObject* sender) { HandleContextPreparation(sender); };
}

TGLNonVisualViewer::~TGLNonVisualViewer() {
  Destroying();
  // Released here and not left to member destruction, so that a hook the buffer calls while going
  // down still finds the viewer's members alive.
  FBuffer.reset();
}

const TGLViewerClass& TGLNonVisualViewer::StaticClass() {
  // No construct function is registered here, unlike for TGLMemoryViewer, so the class record
  // cannot create an instance.
  static const TGLViewerClass info("TGLNonVisualViewer", nullptr, nullptr);
  return info;
}

void TGLNonVisualViewer::SetBuffer(TGLStageBuffer* value) {
  // Takes over the settings only. The viewer's own buffer stays in place, and with it the hooks
  // set in the constructor. Null is ignored.
  if (value) CopyStageBufferSettings(*FBuffer, *value);
}

TGLCamera* TGLNonVisualViewer::Camera() const { return FBuffer->Camera(); }
void TGLNonVisualViewer::SetCamera(TGLCamera* value) { FBuffer->SetCamera(value); }
// The render events are stored in the buffer alone. The getters return a copy of the handler, so
// altering it has no effect until it is set again.
TNotifyEvent TGLNonVisualViewer::BeforeRender() const { return FBuffer->BeforeRender; }
void TGLNonVisualViewer::SetBeforeRender(TNotifyEvent value) { FBuffer->BeforeRender = std::move(value); }
TNotifyEvent TGLNonVisualViewer::PostRender() const { return FBuffer->PostRender; }
void TGLNonVisualViewer::SetPostRender(TNotifyEvent value) { FBuffer->PostRender = std::move(value); }
TNotifyEvent TGLNonVisualViewer::AfterRender() const { return FBuffer->AfterRender; }
void TGLNonVisualViewer::SetAfterRender(TNotifyEvent value) { FBuffer->AfterRender = std::move(value); }

void TGLNonVisualViewer::SetWidth(int32_t value) {
  if (value == FWidth) return;
  // Sizes below 1 become 1. The context has to go because InstantiateRenderingContext sets the
  // viewport only when it creates a new one; with the old context kept, the new width would not
  // take effect.
  FWidth = std::max(value, 1);
  HandleBufferStructuralChange(this);
}

void TGLNonVisualViewer::SetHeight(int32_t value) {
  if (value == FHeight) return;
  FHeight = std::max(value, 1);
  HandleBufferStructuralChange(this);
}

void TGLNonVisualViewer::Notification(TComponent* AComponent, TOperation Operation) {
  // Drops the pointer to a camera that is being removed, so that a later Render does not use a
  // deleted object.
  if (Operation == opRemove && AComponent != nullptr && AComponent == Camera()) SetCamera(nullptr);
  TComponent::Notification(AComponent, Operation);
}

void TGLNonVisualViewer::HandleBufferChange(TObject* /*Sender*/) {}

// Only destroys the context. Nothing is rebuilt until the next Render asks for it.
void TGLNonVisualViewer::HandleBufferStructuralChange(TObject* /*Sender*/) { FBuffer->DestroyRC(); }

void TGLNonVisualViewer::HandleContextPreparation(TObject* /*Sender*/) {}

void TGLNonVisualViewer::CopyToTexture(TGLTexture* aTexture) { CopyToTexture(aTexture, 0, 0, FWidth, FHeight, 0, 0); }

void TGLNonVisualViewer::CopyToTexture(TGLTexture* aTexture, int32_t xSrc, int32_t ySrc, int32_t width,
                                       int32_t height, int32_t xDest, int32_t yDest) {
  FBuffer->CopyToTexture(aTexture, xSrc, ySrc, width, height, xDest, yDest, 0);
}

void TGLNonVisualViewer::CopyToTextureMRT(TGLTexture* aTexture, int32_t bufferIndex) {
  CopyToTextureMRT(aTexture, 0, 0, FWidth, FHeight, 0, 0, bufferIndex);
}

void TGLNonVisualViewer::CopyToTextureMRT(TGLTexture* aTexture, int32_t xSrc, int32_t ySrc, int32_t width,
                                          int32_t height, int32_t xDest, int32_t yDest, int32_t bufferIndex) {
  // A copy needs a context that already exists, so nothing happens before the first Render. A
  // missing texture or an empty rectangle is ignored as well.
  TGLContext* context = FBuffer->RenderingContext();
  if (context == nullptr || aTexture == nullptr || width <= 0 || height <= 0) return;
  // The GL calls below need this context to be current, so it is activated before any of them.
  mvu::TActivation active(*context);
  TGLExtensionsAndEntryPoints& gl = context->GL();
  TGLStateCache& states = context->GLStates();
  const TGLTextureTarget textureTarget = aTexture->Image()->NativeTextureTarget();
  const bool cubeMap = textureTarget == ttTextureCube;
  // A texture whose name is new gets its image from the pixels; so does each
  // face of a cube map after the first. Float textures were copied into in
  // any case, which copied into nothing while their name had no image yet.
  bool create = !aTexture->IsHandleAllocated();
  if (cubeMap && FCubeMapRotIdx > 0 && !aTexture->IsFloatType()) create = true;
  const GLuint handle = aTexture->AllocateHandle();
  if (handle == 0) return;
  // The index is clamped to the four entries of kColourBuffers: -1 reads the first buffer and 7
  // the last.
  states.SetReadBuffer(mvu::kColourBuffers[static_cast<size_t>(std::clamp(bufferIndex, 0, 3))]);
  states.SetActiveTexture(0);
  states.SetTextureBinding(0, textureTarget, handle);
  const GLenum textureGLTarget = TextureTargetToGLEnum(textureTarget);
  // The name is bound to the cube map as a whole, but pixels go to one face, whose GL constant is
  // the first face plus the index: index 2 is the positive Y face.
  const GLenum target =
      cubeMap ? static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + FCubeMapRotIdx) : textureGLTarget;
  if (create) {
    // Four bytes per pixel, so 256 x 256 takes 262144 bytes. The factors are widened before
    // multiplying, so that large sizes do not overflow 32-bit arithmetic.
    std::vector<uint8_t> block(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    // Has to come before ReadPixels, because the pack settings decide how rows are laid out in the
    // block.
    states.SetPackForClientRead(4);
    gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, block.data());
    const auto upload = [&] {
      gl.TexImage2D(target, 0, static_cast<GLint>(aTexture->OpenGLTextureFormat()), width, height, 0, GL_RGBA,
                    GL_UNSIGNED_BYTE, block.data());
    };
    const TGLMinFilter filter = aTexture->MinFilter();
    // These two filters read only level 0. The others sample smaller levels too, and the texture
    // would be incomplete without them, so the remaining branches generate them.
    if (filter == miNearest || filter == miLinear) {
      upload();
    } else if (gl.SGIS_generate_mipmap && target == GL_TEXTURE_2D) {
      // Set before the upload, because this extension builds the smaller levels at the moment
      // level 0 is written.
      gl.TexParameteri(target, GL_GENERATE_MIPMAP_SGIS, GL_TRUE);
      upload();
    } else {
      upload();
      // The levels of the whole texture: a cube face is no target of its own.
      gl.GenerateMipmap(textureGLTarget);
    }
    // The name now holds the copied pixels: the texture's own image is not
    // uploaded over them at its next use.
    aTexture->TextureHandle().NotifyDataUpdated();
  } else {
    // The texture already has an image, so only the given rectangle in it is replaced, straight
    // from the read buffer without a detour through client memory.
    gl.CopyTexSubImage2D(target, 0, xDest, yDest, xSrc, ySrc, width, height);
  }
  gl.ClearError();
}

// Stands in for the camera's own DeferredApply while a cube map is rendered. A 90 degree view on a
// square covers exactly one face, so six of them close without gap or overlap. With the camera at
// (5, 0, 0), a point at (6, 0, 0) is moved to (1, 0, 0) and turned by the matrix of face 0 to (0,
// 0, -1), straight ahead of the viewer.
void TGLNonVisualViewer::SetupCubeMapCamera(TObject* /*Sender*/) {
  TGLContext* context = FBuffer->RenderingContext();
  if (context == nullptr) return;
  TGLTransformation& transformation = context->PipelineTransformation();
  TMatrix4f projection;
  MakePerspectiveMatrix(90, 1, FCubeMapZNear, FCubeMapZFar, projection);
  transformation.SetProjectionMatrix(projection);
  TMatrix4f translation;
  MakeTranslationMatrix(FCubeMapTranslation, translation);
  TMatrix4f view;
  // Row vectors: moved to the camera's position first, then turned to the face.
  MultiplyMatrices(translation, mvu::kCubeMapRotations[static_cast<size_t>(FCubeMapRotIdx)], view);
  transformation.SetViewMatrix(view);
}

void TGLNonVisualViewer::RenderCubeMapTextures(TGLTexture* cubeMapTexture, float zNear, float zFar) {
  // Cube map faces are square, and the 90 degree projection uses an aspect of 1.
  if (FWidth != FHeight) RaiseAssertion("Memory Viewer must render to a square!", mvu::kUnit, __LINE__);
  TGLCamera* camera = Camera();
  if (camera == nullptr) RaiseAssertion("Camera not specified", mvu::kUnit, __LINE__);
  if (cubeMapTexture == nullptr) RaiseAssertion("Texture not specified", mvu::kUnit, __LINE__);
  // The far distance is settled first because the near one may be derived from it: with both at 0
  // and a depth of view of 100, far becomes 100 and near 0.1.
  if (zFar <= 0) zFar = camera->DepthOfView();
  if (zNear <= 0) zNear = zFar * 0.001f;
  FCubeMapZFar = zFar;
  FCubeMapZNear = zNear;

  // The camera's own hook comes back on every exit, and the face index to 0.
  struct TRestore {
    TGLNonVisualViewer& Viewer;
    TGLCamera* Camera;
    TNotifyEvent Saved;
    ~TRestore() {
      // The camera is touched only if it is still the viewer's. One that was replaced or removed
      // during a render may no longer exist, so the pointers are compared before it is used.
      if (Viewer.Camera() == Camera) Camera->DeferredApply = std::move(Saved);
      Viewer.FCubeMapRotIdx = 0;
    }
  } restore{*this, camera, camera->DeferredApply};
  camera->DeferredApply = [this](TObject* sender) { SetupCubeMapCamera(sender); };
  // Read once before the loop, so that all six faces are seen from the same point. The negated
  // position moves the camera to the origin.
  const TVector4f position = camera->AbsolutePosition();
  FCubeMapTranslation = TVector4f{{{-position.X, -position.Y, -position.Z, 0}}};
  // The member itself is the loop counter, because SetupCubeMapCamera reads it during Render. Each
  // face is copied before the next Render draws over it.
  for (FCubeMapRotIdx = 0; FCubeMapRotIdx < 6; ++FCubeMapRotIdx) {
    Render(nullptr);
    FBuffer->CopyToTexture(cubeMapTexture, 0, 0, FWidth, FHeight, 0, 0,
                           static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + FCubeMapRotIdx));
  }
}

// ---- TGLMemoryViewer -------------------------------------------------------------------

TGLMemoryViewer::TGLMemoryViewer(TComponent* AOwner) : TGLNonVisualViewer(AOwner) {}

const TGLViewerClass& TGLMemoryViewer::StaticClass() {
  static const TGLViewerClass info("TGLMemoryViewer", &TGLNonVisualViewer::StaticClass(),
                                   &TGLViewerClass::Construct<TGLMemoryViewer>);
  return info;
}

void TGLMemoryViewer::SetBufferCount(int32_t value) {
  // The limit of 4 matches the number of entries in kColourBuffers. Clamping before the comparison
  // means that asking for 9 when 4 are in use keeps the context.
  const int32_t clamped = std::clamp(value, 1, 4);
  if (clamped == FBufferCount) return;
  FBufferCount = clamped;
  // The count is used only when a context is created, so the old one has to go for the change to
  // take effect.
  Buffer()->DestroyRC();
}

void TGLMemoryViewer::InstantiateRenderingContext() {
  // An existing context is kept, which makes the call cheap enough to repeat before every Render.
  if (Buffer()->RenderingContext() != nullptr) return;
  Buffer()->SetViewPort(0, 0, Width(), Height());
  Buffer()->CreateRC(nullptr, true, FBufferCount);
}

// Callers need not prepare anything: the context is created on the first call, and again after a
// change has destroyed it.
void TGLMemoryViewer::Render(TGLBaseSceneObject* baseObject) {
  InstantiateRenderingContext();
  Buffer()->Render(baseObject);
}
