#pragma once
// OpenGL rendering contexts on EGL without a window system: Mesa's surfaceless
// platform, the desktop OpenGL API in its compatibility profile (the engine uses
// fixed-function state, display lists and selection picking).
//
// One EGL display serves the whole process; it is made on first use and kept
// until the process ends. Every context uses its one configuration: RGBA 8 bits
// a channel, 24-bit depth, 8-bit stencil (this platform offers pbuffer
// configurations only).
//
// A context is current on at most one thread at a time; EGL refuses to make it
// current on a second thread (EGL_BAD_ACCESS) until the first releases it.
// Lists and textures are shared only between contexts that were created
// sharing (EGL shares at creation only).
//
// Threads: Create, Destroy and the queries may run on any thread; MakeCurrent
// and Release act on the calling thread.

#include "platform/gl/egl_calls.h"

#include <cstdint>
#include <stdexcept>
#include <string>

// An EGL call failed. The message names the call and the EGL error,
// "eglMakeCurrent: 0x3002 EGL_BAD_ACCESS".
class EEglError : public std::runtime_error {
public:
  EEglError(const std::string& call, int32_t code);
  int32_t Code() const { return FCode; }

private:
  int32_t FCode;
};

// "EGL_BAD_ACCESS" for 0x3002; "unknown EGL error" for a code EGL does not define.
std::string EglErrorName(int32_t code);
// "0x3002 EGL_BAD_ACCESS".
std::string EglErrorText(int32_t code);

// The process's display, initialised on first call. EEglError when the
// surfaceless platform or its configuration is not available.
void* EglDisplay();
// The EGL implementation's version, "1.5".
std::string EglVersion();

// What the display offers, read once when it is initialised.
struct TEglDisplayInfo {
  TEglHandle Display = nullptr;
  // RGBA 8 bits a channel, 24-bit depth, 8-bit stencil, pbuffer, desktop GL.
  TEglHandle DefaultConfig = nullptr;
  int32_t Major = 0;
  int32_t Minor = 0;
  std::string Extensions;
  // "swrast" for llvmpipe; empty when the display cannot tell.
  std::string DriverName;
  // The largest pbuffer of the default configuration.
  int32_t MaxPbufferWidth = 0;
  int32_t MaxPbufferHeight = 0;
  bool HasExtension(const std::string& name) const;
  // Mesa's software rasterisers (llvmpipe, softpipe) render on the processor.
  bool IsSoftwareDriver() const;
};
// The display's facts; EEglError as EglDisplay.
const TEglDisplayInfo& EglDisplayInfo();

// True once the display initialises (the engine's "GL libraries loaded").
bool LoadOpenGLLibraries();

// Sets the swap interval of the calling thread's current surface. EEglError on failure.
void EglSwapInterval(int32_t interval);

class TEglContext {
public:
  TEglContext() = default;
  ~TEglContext();
  TEglContext(const TEglContext&) = delete;
  TEglContext& operator=(const TEglContext&) = delete;

  // Creates the context, sharing lists with `share` when given (which must be
  // valid). With a width and height above 0 it gets a pbuffer of that size to
  // draw into; with 0 x 0 it is surfaceless. EEglError on failure (the object
  // then stays not valid); std::logic_error when it is already valid.
  void Create(const TEglContext* share = nullptr, int width = 0, int height = 0);
  // The same with a configuration, a share context handle (null: none), the
  // context attribute list (EGL_NONE-terminated) and the client API
  // (egl::OpenGLApi or egl::OpenGLESApi). Nothing is left on failure.
  void CreateWith(TEglHandle config, TEglHandle share, const int32_t* attributes, uint32_t api, int width = 0,
                  int height = 0);
  // Replaces the pbuffer by one of width x height (same configuration); the
  // context must not be current on another thread. EEglError leaves the old one.
  void ResizeSurface(int width, int height);
  // Releases it on the calling thread when current there, then destroys the
  // pbuffer and the context. Nothing when not valid.
  void Destroy();
  bool IsValid() const { return FContext != nullptr; }

  // Makes it current on the calling thread with its pbuffer or no surface.
  // EEglError when EGL refuses (current on another thread: EGL_BAD_ACCESS).
  void MakeCurrent();
  // Leaves the calling thread without a current context. EEglError on failure.
  void Release();
  // True when it is the calling thread's current context.
  bool IsCurrent() const;
  // Posts the back buffer of its surface (a pbuffer has none to post: nothing
  // changes). Nothing without a surface. EEglError on failure.
  void SwapBuffers();
  bool HasSurface() const { return FSurface != nullptr; }

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void* Handle() const { return FContext; }
  TEglHandle Config() const { return FConfig; }

private:
  void BindApi() const;

  void* FContext = nullptr;
  void* FSurface = nullptr;
  TEglHandle FConfig = nullptr;
  uint32_t FApi = egl::OpenGLApi;
  int FWidth = 0;
  int FHeight = 0;
};
