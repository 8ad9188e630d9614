/*
 * Ties a stage buffer to a window control, so that the scene is drawn when the control paints.
 * Creating the window handle sizes the buffer, makes the window output and then the rendering
 * context on it; destroying the handle takes them down in reverse. Sizes reach the buffer through
 * WM_SIZE, whether the system, Resize or Paint issues the message. Changes in the buffer come back
 * as events: an ordinary one invalidates the control, a structural one recreates the window and
 * with it the context.
 */
#include "scene3d/stage_viewer.h"

#include "platform/ui/bitmap.h"
#include "platform/ui/canvas.h"
#include "platform/ui/keys.h"
#include "scene3d/camera.h"
#include "scene3d/scene_classes.h"
#include "scene3d/stage_buffer.h"

#include <algorithm>
#include <mutex>

namespace stage_viewer_unit {

// Packs a size as WM_SIZE carries it, width in the low 16 bits and height in the high 16: 640 by
// 480 gives 0x01E00280. Negative sizes count as 0.
LPARAM SizeParam(int width, int height) {
  const auto low = static_cast<uint32_t>(static_cast<uint16_t>(std::max(width, 0)));
  const auto high = static_cast<uint32_t>(static_cast<uint16_t>(std::max(height, 0)));
  return static_cast<LPARAM>(low | (high << 16));
}

}  // namespace stage_viewer_unit

namespace svu = stage_viewer_unit;

// ---- The window output ------------------------------------------------------------------

TGLViewerOutput::TGLViewerOutput(TGLStageViewer& viewer) : FViewer(viewer), FHandle(viewer.Handle()) {}

int TGLViewerOutput::PixelWidth() const { return std::max(FViewer.ClientWidth(), 0); }
int TGLViewerOutput::PixelHeight() const { return std::max(FViewer.ClientHeight(), 0); }

// Shows a finished frame from the caller's memory, with the bytes taken in poBGRA order.
// FrameTarget and PresentTarget are the other way, drawing straight into the control's picture.
void TGLViewerOutput::Present(const uint8_t* rgbaRows, int width, int height) {
  FViewer.ShowPixels(rgbaRows, width, height, poBGRA);
  ++FPresented;
}

uint8_t* TGLViewerOutput::FrameTarget(int width, int height) { return FViewer.PicturePixels(width, height); }

// The size is ignored because FrameTarget already received it; call that first and fill the pixels
// it returns.
void TGLViewerOutput::PresentTarget(int, int) {
  FViewer.ShowPicturePixels();
  ++FPresented;
}

// ---- TGLStageViewer ----------------------------------------------------------------------

TGLStageViewer::TGLStageViewer(TComponent* AOwner) : TCustomControl(AOwner) {
  // The arrow keys belong to the viewer (navigation), not to short cuts.
  KeysBeforeShortCuts = {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN};
  FBuffer = std::make_unique<TGLStageBuffer>(this);
  FBuffer->ViewerBeforeRender = [this](TObject* sender) { DoBeforeRender(sender); };
  FBuffer->OnChange = [this](TObject* sender) { DoBufferChange(sender); };
  FBuffer->OnStructuralChange = [this](TObject* sender) { DoBufferStructuralChange(sender); };
  SetBounds(Left(), Top(), 100, 100);
}

TGLStageViewer::~TGLStageViewer() {
  Destroying();
  // The buffer destroys its context while the window output still exists.
  FBuffer.reset();
  FOwnDC.reset();
}

const TGLViewerClass& TGLStageViewer::StaticClass() {
  static const TGLViewerClass info("TGLStageViewer", nullptr, &TGLViewerClass::Construct<TGLStageViewer>);
  return info;
}

// Copies the settings into the viewer's own buffer; the pointer isn't kept, and null changes
// nothing.
void TGLStageViewer::SetBuffer(TGLStageBuffer* value) {
  if (value) CopyStageBufferSettings(*FBuffer, *value);
}

TGLCamera* TGLStageViewer::Camera() const { return FBuffer->Camera(); }
void TGLStageViewer::SetCamera(TGLCamera* value) { FBuffer->SetCamera(value); }
TNotifyEvent TGLStageViewer::BeforeRender() const { return FBuffer->BeforeRender; }
void TGLStageViewer::SetBeforeRender(TNotifyEvent value) { FBuffer->BeforeRender = std::move(value); }
TNotifyEvent TGLStageViewer::PostRender() const { return FBuffer->PostRender; }
void TGLStageViewer::SetPostRender(TNotifyEvent value) { FBuffer->PostRender = std::move(value); }
TNotifyEvent TGLStageViewer::AfterRender() const { return FBuffer->AfterRender; }
void TGLStageViewer::SetAfterRender(TNotifyEvent value) { FBuffer->AfterRender = std::move(value); }

// Measured over the shorter side of the control, as in SetFieldOfView, so that a value set reads
// back on the same basis. Without a camera it is 0.
float TGLStageViewer::FieldOfView() const {
  TGLCamera* camera = Camera();
  if (camera == nullptr) return 0;
  return camera->GetFieldOfView(static_cast<float>(std::min(Width(), Height())));
}

void TGLStageViewer::SetFieldOfView(float value) {
  if (TGLCamera* camera = Camera()) camera->SetFieldOfView(value, static_cast<float>(std::min(Width(), Height())));
}

bool TGLStageViewer::IsRenderingContextAvailable() const {
  return FBuffer && FBuffer->RenderingContext() != nullptr && FBuffer->RenderingContext()->IsValid();
}

float TGLStageViewer::LastFrameTime() const { return FBuffer->LastFrameTime(); }
float TGLStageViewer::FramesPerSecond() const { return FBuffer->FramesPerSecond(); }

// The decimals are held to 0 to 99; with 2, a rate of 59.94 reads "59.94 FPS".
QString TGLStageViewer::FramesPerSecondText(int decimals) const {
  return QString::number(static_cast<double>(FBuffer->FramesPerSecond()), 'f', std::clamp(decimals, 0, 99)) +
         QStringLiteral(" FPS");
}

void TGLStageViewer::ResetPerformanceMonitor() { FBuffer->ResetPerformanceMonitor(); }

// Copies what the control's canvas shows and doesn't render again. The caller owns the bitmap.
TBitmap* TGLStageViewer::CreateSnapShotBitmap() {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(Width(), Height());
  const TRect all = Rect(0, 0, Width(), Height());
  bitmap->Canvas()->CopyRect(all, *Canvas(), all);
  return bitmap.release();
}

void TGLStageViewer::RegisterTouch() { RegisterTouchWindow(Handle()); }
void TGLStageViewer::UnregisterTouch() { UnregisterTouchWindow(Handle()); }

// Forces the window handle into being, which runs CreateWnd and so creates the rendering context.
void TGLStageViewer::Loaded() { HandleNeeded(); }

void TGLStageViewer::Notification(TComponent* AComponent, TOperation Operation) {
  // Lets go of a camera that is being removed, so the buffer isn't left with a dangling pointer.
  // The buffer is tested first because it is already gone late in the destructor.
  if (Operation == opRemove && AComponent != nullptr && FBuffer && AComponent == Camera()) SetCamera(nullptr);
  TCustomControl::Notification(AComponent, Operation);
}

// The order matters: the output reads the handle in its constructor, so the window comes first,
// and the context is created on the output.
void TGLStageViewer::CreateWnd() {
  TCustomControl::CreateWnd();
  FBuffer->Resize(0, 0, Width(), Height());
  FOwnDC = std::make_unique<TGLViewerOutput>(*this);
  try {
    FBuffer->CreateRC(FOwnDC.get(), false, 1);
  } catch (...) {
    // Without a context the output has no use; dropping it leaves the viewer as it was before the
    // attempt.
    FOwnDC.reset();
    throw;
  }
}

void TGLStageViewer::DestroyWnd() {
  ReleaseContext();
  TCustomControl::DestroyWnd();
}

// The context goes before the output it was created on. It may be called repeatedly or with the
// buffer already gone.
void TGLStageViewer::ReleaseContext() {
  if (FBuffer) FBuffer->DestroyRC();
  FOwnDC.reset();
}

void TGLStageViewer::Paint() {
  if (!FBuffer) return;
  // A move of the window leaves the client size alone but not the place the
  // frame shows at: the viewport is set again by a resize of the same size.
  const TPoint origin = ClientOrigin();
  if (origin != FLastScreenPos) {
    if (FBuffer->RenderingContext() != nullptr)
      PostMessage(Handle(), WM_SIZE, SIZE_RESTORED, svu::SizeParam(Width(), Height()));
    FLastScreenPos = origin;
  }
  // A failing frame leaves through the picture's paint, which still shows.
  if (IsRenderingContextAvailable() && Width() > 0 && Height() > 0) FBuffer->Render();
}

// Goes through the message so that the size handling stays in one place, in WndProc.
void TGLStageViewer::Resize() { Perform(WM_SIZE, SIZE_RESTORED, svu::SizeParam(Width(), Height())); }

void TGLStageViewer::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_SIZE: {
      const auto size = static_cast<uint32_t>(message.LParam);
      // Calls the base class by name: the viewer's own Resize would perform WM_SIZE again and
      // never end.
      TCustomControl::Resize();
      // Takes the size apart as SizeParam packed it, width from the low half and height from the
      // high half.
      if (FBuffer) FBuffer->Resize(0, 0, static_cast<int32_t>(size & 0xFFFF), static_cast<int32_t>(size >> 16));
      message.Result = 0;
      return;
    }
    case WM_ERASEBKGND:
      // The frame covers the whole client area.
      if (IsRenderingContextAvailable()) {
        // A result of 1 tells the system that the background is done, which avoids flicker.
        // Without a context the base class erases as usual.
        message.Result = 1;
        return;
      }
      break;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
      FMouseInControl = message.Msg == CM_MOUSEENTER;
      break;
    case WM_TOUCH:
      DispatchTouchMessage(*this, message, OnTouchMove, OnTouchDown, OnTouchUp);
      return;
    default:
      break;
  }
  TCustomControl::WndProc(message);
}

void TGLStageViewer::DoBeforeRender(TObject* /*Sender*/) { ApplyVerticalSync(FVSync); }

void TGLStageViewer::DoBufferChange(TObject* /*Sender*/) {
  // Changes made during a pass, or while the buffer is frozen, cause no repaint; otherwise a pass
  // that alters the buffer would keep asking for the next one.
  if (!FBuffer->Rendering() && !FBuffer->Freezed()) Invalidate();
}

// Runs DestroyWnd and CreateWnd, so the context is built anew with the changed settings.
void TGLStageViewer::DoBufferStructuralChange(TObject* /*Sender*/) { RecreateWnd(); }

void ViewerUnitInitialization() {
  static std::once_flag once;
  // Repeated calls, from several threads too, register the classes a single time.
  std::call_once(once, [] {
    RegisterSceneClass(TGLStageViewer::StaticClass());
    RegisterSceneClass(TGLMemoryViewer::StaticClass());
  });
}
