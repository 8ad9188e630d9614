#pragma once
// TGLWin32Context: the platform context class, on EGL (Mesa's surfaceless
// platform; the name is the one the rest of the engine knows it by).
//
// Format: the requested properties become an EGL attribute list, built and
// stepped down as the Windows driver path does (the list helpers below keep
// that order); when nothing matches, depth 16, then colour 16, then the
// display's first pbuffer configuration. What EGL cannot give is reported:
// no layer planes (Layer becomes clMainPlane), no stereo (rcoStereo cleared
// with a warning), no accumulation buffer (ignored), no auxiliary buffers, and
// a software driver turns chaHardware into chaSoftware.
//
// Devices: a window or bitmap device is rendered into a pbuffer of its size;
// an outermost Activate renews the pbuffer when the device was resized. A
// double-buffered window context presents at SwapBuffers; a single-buffered
// window context and a bitmap context present at their outermost Deactivate.
// A device freed before its context is not called again: the context then
// renders on without presenting. No device: a surfaceless context.
//
// Sharing: EGL shares lists only when a context is created, so every context
// is made sharing with the service context when one exists, else with the
// context given earlier to ShareLists (FShareContext).
//
// Threads: as TGLContext.

#include "engine3d/gl_context.h"
#include "platform/gl/egl_context.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/messages.h"

#include <memory>
#include <vector>

enum TVSyncMode : uint8_t { vsmSync, vsmNoSync };

class TGLWin32Context : public TGLContext {
public:
  TGLWin32Context();
  ~TGLWin32Context() override;

  static const TGLContextClass& StaticClass();
  const TGLContextClass& ClassType() const override { return StaticClass(); }

  bool IsValid() const override { return FRC.IsValid(); }
  // Double-buffered window contexts present the frame; nothing otherwise.
  void SwapBuffers() override;
  // The device, or null once it is gone.
  TGLOutputDevice RenderOutputDevice() const override { return Device(); }

  // The EGL context (for tests and the viewer's frame read-back).
  const TEglContext& RC() const { return FRC; }
  bool HasSurface() const { return FRC.HasSurface(); }
  // The interval last given to eglSwapInterval (EGL cannot read it back).
  int32_t SwapInterval() const { return FSwapInterval; }
  void SetSwapInterval(int32_t interval);

  // The attribute list, key/value pairs and the terminating 0.
  const std::vector<int32_t>& IntAttribs() const { return FiAttribs; }

  // Keys of the attribute list that EGL has no attribute for: the query turns
  // them into a filter or a channel layout (see ChooseFormatByAttribs).
  static constexpr int32_t kAttribAcceleration = 0x7F000001;
  static constexpr int32_t kAttribColorBits = 0x7F000002;
  static constexpr int32_t kAttribAuxBuffers = 0x7F000003;
  static constexpr int32_t kAttribColorSamples = 0x7F000004;

protected:
  void DoCreateContext(TGLOutputDevice outputDevice) override;
  void DoCreateMemoryContext(TGLOutputDevice outputDevice, int width, int height, int bufferCount) override;
  // "Incompatible contexts" for a context of another class. Remembers other
  // for this context's creation; true only when both exist in one share group.
  bool DoShareLists(TGLContext* other) override;
  void DoDestroyContext() override;
  // "Context activation failed: %X, %s" (EGL code and name), then EAbort; the
  // first activation loads the GL table.
  void DoActivate() override;
  void DoDeactivate() override;

  virtual void CreateLegacyRC(TGLOutputDevice device);
  virtual void CreateAttribRC(TGLOutputDevice device);
  // Loads the GL table of the context current on this thread.
  virtual void InitializeGLTable();

  void ResetIntAttribs();
  void AppendIntAttrib(int32_t key, int32_t value);
  void SetIntAttrib(int32_t key, int32_t value);
  void RemoveIntAttrib(int32_t key);
  void ResetFloatAttribs();
  // Appends the format request after the pairs already in the list and asks
  // EGL, stepping down as the class comment says; formats get at most 32
  // configurations, count their number. May lower AntiAliasing.
  void ChooseFormatByAttribs(int bufferCount, int& count, std::vector<TEglHandle>& formats);

private:
  // One query with the current list: pseudo keys applied, integer requests
  // keep channels of 8 bits at most, those of ColorBits first.
  int QueryFormats(std::vector<TEglHandle>& formats);
  void CreateTemporaryLegacyContext();
  TEglHandle ChooseConfig(TGLOutputDevice device);
  // DoCreateContext's steps after the window is tracked.
  void CreateOnDevice(TGLOutputDevice outputDevice);
  // The partner a new context shares with: the service context, else FShareContext.
  TGLWin32Context* SharePartner();
  // The warning when sharing with partner failed (the service context has its own).
  static QString ShareFailureText(const TGLWin32Context* partner);
  // Joins the partner's share group after a creation that shared with it.
  void JoinShareGroup(TGLWin32Context* partner, bool shared);
  void SetMultisampleHint(bool pbuffer);
  // Reads the frame back and hands it to the device, top row first.
  void PresentFrame(IGLOutputDevice& device);
  // FDC and the weak reference to its lifetime.
  void SetDevice(TGLOutputDevice device);
  // FDC while the device lives, else null: a context never calls a device
  // that is gone (a bitmap output freed before its context, a window output
  // freed before the viewer's context).
  TGLOutputDevice Device() const;
  void ReportUnsupportedRequests();
  friend void ContextWindowDestroying(TGLWin32Context* context);
  // InitializeGLTable, then the window-system flags from the display.
  void LoadGLTable();
  // The context attributes of the forward, ES 2.0, debug and ordinary
  // requests (with their warnings); false when a forward context cannot be had.
  bool ContextAttributes(std::vector<int32_t>& list, uint32_t& api, bool& isES);

  TGLOutputDevice FDC = nullptr;
  std::weak_ptr<const void> FDeviceLifetime;
  TEglContext FRC;
  TGLWin32Context* FShareContext = nullptr;
  int32_t FHPBUFFER = 0;
  std::vector<int32_t> FiAttribs;
  std::vector<float> FfAttribs;
  bool FLegacyContextsOnly = false;
  bool FSwapBufferSupported = false;
  TEglHandle FConfig = nullptr;
  int32_t FSwapInterval = 1;
  bool FDeviceGoing = false;
  // The driver can read the frame top row first (GL_MESA_pack_invert).
  bool FPackInvert = false;
  // GL_READ_BUFFER of the surface when the table was loaded (0: not asked).
  GLenum FSurfaceReadBuffer = 0;
  // A window's frames are read back whole after every frame, and the driver
  // copies a surface with an alpha channel out as it is but converts every
  // pixel of one without; so a window context that was not asked for alpha
  // prefers a configuration with 8 bits of it, as most desktop drivers give
  // anyway (set while choosing).
  bool FPreferAlphaSurface = false;
  std::vector<uint8_t> FPixels;
  // Contexts created sharing hold the same group.
  std::shared_ptr<int> FShareGroup;
};

// A palette pixel format's channel layout (bits and shifts as a pixel-format
// descriptor gives them).
struct TPixelFormatChannels {
  uint8_t ColorBits = 8;
  uint8_t RedBits = 3, RedShift = 0;
  uint8_t GreenBits = 3, GreenShift = 3;
  uint8_t BlueBits = 2, BlueShift = 6;
};
// The entries of the logical palette a palette format needs: 2^ColorBits of
// them, entry i with red = ((i shr RedShift) and (2^RedBits - 1)) * 255 div
// (2^RedBits - 1), green and blue likewise, flags 0. A channel of no bits is 0.
// EGL offers no palette configurations, so no context calls it; EOSError for
// more than 8 colour bits (no palette has more entries).
std::vector<TPaletteEntry> CreatePixelFormatPalette(const TPixelFormatChannels& format);

// Window tracking (user-interface thread): when a window that holds a tracked
// window begins to be destroyed, the tracked window's context is destroyed
// first. Tracked windows are called from the last tracked to the first; a
// context whose own window goes is released by its owner.
void TrackContextWindow(HWND window, TGLWin32Context* context);
void UntrackContextWindow(HWND window);
// The tracked windows, first tracked first.
std::vector<HWND> TrackedContextWindows();

// Sets the swap interval of the calling thread's current context: nothing
// when the interval is already the one asked for.
void ApplyVerticalSync(TVSyncMode mode);

// The platform unit's start-up: registers TGLWin32Context. Its finalisation
// forgets the tracked windows.
void GLWin32ContextUnitInitialization();
void GLWin32ContextUnitFinalization();
