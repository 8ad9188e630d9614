#pragma once
// Viewers without a window. TGLNonVisualViewer connects an owned scene buffer
// to an off-screen output; TGLMemoryViewer renders into a pbuffer context of
// its size and copies the result into textures, also into the six faces of a
// cube map seen from the camera's position.
//
// Lifecycle: the context is made on the first Render and destroyed on every
// size, buffer-count or structural change (the next Render makes it again).
// Every render, copy and cube-map pass leaves the context deactivated, and the
// camera's deferred-apply hook as it was, on every exit.
//
// Mesa's pbuffers have no auxiliary colour buffers: a BufferCount above 1
// fails at the first Render with EPBuffer "Format not supported for pbuffer
// operation.".
//
// Threads: user-interface thread only.

#include "engine3d/runtime_classes.h"
#include "engine3d/vector_types.h"
#include "platform/ui/component.h"

#include <GL/gl.h>

#include <cstdint>
#include <memory>

class TGLBaseSceneObject;
class TGLCamera;
class TGLStageBuffer;
class TGLTexture;

// The viewers' class references: a registered name makes a viewer owned by the
// given component.
using TGLViewerClass = TClassOf<TComponent, TComponent*>;

class TGLNonVisualViewer : public TComponent {
public:
  explicit TGLNonVisualViewer(TComponent* AOwner);
  ~TGLNonVisualViewer() override;
  // Abstract: its class reference makes nothing.
  static const TGLViewerClass& StaticClass();
  virtual const TGLViewerClass& ClassType() const { return StaticClass(); }

  TGLStageBuffer* Buffer() const { return FBuffer.get(); }
  // The owned buffer copies the given one's settings.
  void SetBuffer(TGLStageBuffer* value);
  TGLCamera* Camera() const;
  void SetCamera(TGLCamera* value);
  TNotifyEvent BeforeRender() const;
  void SetBeforeRender(TNotifyEvent value);
  TNotifyEvent PostRender() const;
  void SetPostRender(TNotifyEvent value);
  TNotifyEvent AfterRender() const;
  void SetAfterRender(TNotifyEvent value);

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  // A changed value is stored (<= 0 becomes 1) and the context destroyed.
  void SetWidth(int32_t value);
  void SetHeight(int32_t value);

  virtual void Render(TGLBaseSceneObject* baseObject) = 0;
  // The whole viewport into the texture (the buffer's copy, face 0).
  void CopyToTexture(TGLTexture* aTexture);
  void CopyToTexture(TGLTexture* aTexture, int32_t xSrc, int32_t ySrc, int32_t width, int32_t height,
                     int32_t xDest, int32_t yDest);
  // From colour buffer bufferIndex (0 .. 3: the front buffer and the
  // auxiliary ones) into the texture: creates the texture's image from the
  // pixels when its name is new (or is a cube map being filled past its first
  // face), else copies into it. Nothing without a context.
  void CopyToTextureMRT(TGLTexture* aTexture, int32_t bufferIndex);
  void CopyToTextureMRT(TGLTexture* aTexture, int32_t xSrc, int32_t ySrc, int32_t width, int32_t height,
                        int32_t xDest, int32_t yDest, int32_t bufferIndex);
  // Renders the six faces seen from the camera's position with a 90-degree
  // square projection into the cube map texture. zFar <= 0: the camera's
  // DepthOfView; zNear <= 0: zFar / 1000. EAssertionFailed "Memory Viewer must
  // render to a square!", "Camera not specified" or "Texture not specified".
  void RenderCubeMapTextures(TGLTexture* cubeMapTexture, float zNear = 0, float zFar = 0);

  float CubeMapZNear() const { return FCubeMapZNear; }
  float CubeMapZFar() const { return FCubeMapZFar; }

  void Notification(TComponent* AComponent, TOperation Operation) override;

protected:
  // The buffer's OnChange: nothing (nobody shows the frame by itself).
  virtual void HandleBufferChange(TObject* Sender);
  // The buffer's OnStructuralChange: the context goes, the next render makes it.
  virtual void HandleBufferStructuralChange(TObject* Sender);
  // The buffer's OnPrepareGLContext: nothing here.
  virtual void HandleContextPreparation(TObject* Sender);

private:
  // The cube-map pass's view: projection and view of the face being rendered.
  void SetupCubeMapCamera(TObject* Sender);

  std::unique_ptr<TGLStageBuffer> FBuffer;
  int32_t FWidth = 256;
  int32_t FHeight = 256;
  int32_t FCubeMapRotIdx = 0;
  float FCubeMapZNear = 0;
  float FCubeMapZFar = 0;
  TVector4f FCubeMapTranslation{};
};

class TGLMemoryViewer : public TGLNonVisualViewer {
public:
  explicit TGLMemoryViewer(TComponent* AOwner);
  static const TGLViewerClass& StaticClass();
  const TGLViewerClass& ClassType() const override { return StaticClass(); }

  int32_t BufferCount() const { return FBufferCount; }
  // A changed value is stored, clamped to 1 .. 4, and the context destroyed.
  void SetBufferCount(int32_t value);

  // A pbuffer context of Width x Height with BufferCount colour buffers, when
  // the buffer has none.
  void InstantiateRenderingContext();
  void Render(TGLBaseSceneObject* baseObject = nullptr) override;

private:
  int32_t FBufferCount = 1;
};

// What assigning a buffer to a viewer's Buffer copies: every render and
// context setting (the structural ones raise the target's structural change
// when they differ), not the camera, the events or the context.
void CopyStageBufferSettings(TGLStageBuffer& target, const TGLStageBuffer& source);
