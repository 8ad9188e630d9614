#pragma once
// TGLStageViewer: the control that shows a scene in a form. It owns a scene
// buffer, gives it a rendering context on its own window, renders a frame on
// every paint, keeps the buffer's viewport equal to its client size, repaints
// when the scene changes and turns touch frames into events.
//
// The window context renders into an off-screen surface of the control's size;
// each finished frame (SwapBuffers of a double-buffered context, the end of
// the frame otherwise) is read back and copied into the control's picture, so
// the viewer looks the same on Qt's offscreen platform, under Xvfb and on a
// desktop.
//
// Lifecycle: no window -> window created (CreateWnd: the buffer gets the
// control's size and a window context; a failure propagates) -> painting ->
// window destroyed (DestroyWnd or destruction: the context goes). A structural
// change of the buffer re-creates the window (RecreateWnd), so the changed
// options make a new context. A form destroyed around the viewer destroys the
// context before the viewer goes (the context's window tracking).
//
// Threads: user-interface thread only; frames are rendered inside the paint.

#include "engine3d/gl_win32_context.h"
#include "platform/gl/gl_output_device.h"
#include "platform/ui/custom_control.h"
#include "platform/ui/touch.h"
#include "scene3d/memory_viewer.h"

#include <QString>

#include <cstdint>
#include <memory>

class TBitmap;
class TGLCamera;
class TGLStageBuffer;
class TGLStageViewer;

// The window a viewer's context renders for: the viewer's handle and client
// size; each frame presented is copied into the viewer's picture.
class TGLViewerOutput : public IGLOutputDevice {
public:
  explicit TGLViewerOutput(TGLStageViewer& viewer);
  TGLOutputKind Kind() const override { return okWindow; }
  int PixelWidth() const override;
  int PixelHeight() const override;
  uintptr_t WindowHandle() const override { return reinterpret_cast<uintptr_t>(FHandle); }
  // The picture's own order, in which the driver also copies a surface with
  // alpha out unchanged: a frame of the picture's size is read straight into it.
  TGLFramePixels FramePixels() const override { return fpBGRA; }
  void Present(const uint8_t* rgbaRows, int width, int height) override;
  uint8_t* FrameTarget(int width, int height) override;
  void PresentTarget(int width, int height) override;
  // The frames presented so far.
  int Presented() const { return FPresented; }

private:
  TGLStageViewer& FViewer;
  HWND FHandle;
  int FPresented = 0;
};

class TGLStageViewer : public TCustomControl {
public:
  // 100 x 100, VSync vsmNoSync, a buffer whose hooks are the viewer's.
  explicit TGLStageViewer(TComponent* AOwner);
  ~TGLStageViewer() override;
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
  TVSyncMode VSync() const { return FVSync; }
  void SetVSync(TVSyncMode value) { FVSync = value; }
  // The camera's field of view for min(Width, Height); 0, and no effect when
  // set, without a camera.
  float FieldOfView() const;
  void SetFieldOfView(float value);

  // The buffer has a context and the context is valid.
  bool IsRenderingContextAvailable() const;
  // The window output the context renders for; nil without a window.
  TGLViewerOutput* RenderDC() const { return FOwnDC.get(); }
  bool MouseInControl() const { return FMouseInControl; }

  float LastFrameTime() const;
  float FramesPerSecond() const;
  // The rate with that many decimals, a blank and "FPS".
  QString FramesPerSecondText(int decimals = 1) const;
  void ResetPerformanceMonitor();

  // A new 24-bit bitmap of Width x Height of what the control shows now; it
  // does not render. The caller frees it.
  TBitmap* CreateSnapShotBitmap();

  void RegisterTouch();
  void UnregisterTouch();
  // After the viewer was read with its form: its window (and so its context)
  // is made at once.
  void Loaded();

  TTouchEvent OnTouchMove;
  TTouchEvent OnTouchDown;
  TTouchEvent OnTouchUp;

  void Notification(TComponent* AComponent, TOperation Operation) override;

protected:
  void CreateWnd() override;
  void DestroyWnd() override;
  void Paint() override;
  void Resize() override;
  void WndProc(TMessage& message) override;

private:
  // The buffer's hooks.
  void DoBufferChange(TObject* Sender);
  void DoBufferStructuralChange(TObject* Sender);
  void DoBeforeRender(TObject* Sender);
  void ReleaseContext();

  std::unique_ptr<TGLStageBuffer> FBuffer;
  TVSyncMode FVSync = vsmNoSync;
  std::unique_ptr<TGLViewerOutput> FOwnDC;
  bool FMouseInControl = false;
  TPoint FLastScreenPos{};
};

// Registers the viewer classes (TGLStageViewer, TGLMemoryViewer) by name.
// Runs once; later calls do nothing.
void ViewerUnitInitialization();
