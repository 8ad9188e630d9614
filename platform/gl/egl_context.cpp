#include "platform/gl/egl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>

namespace {

struct TEglDisplayState {
  EGLDisplay Display = EGL_NO_DISPLAY;
  EGLConfig Config = nullptr;
  EGLint Major = 0;
  EGLint Minor = 0;
};

// The display is kept until the process ends: terminating it at exit would
// unload the driver while its allocations are still held, and gains nothing.
const TEglDisplayState& DisplayState() {
  static const TEglDisplayState state = [] {
    TEglDisplayState s;
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) throw EEglError("eglGetPlatformDisplayEXT", eglGetError());
    s.Display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (s.Display == EGL_NO_DISPLAY) throw EEglError("eglGetPlatformDisplayEXT", eglGetError());
    if (!eglInitialize(s.Display, &s.Major, &s.Minor)) throw EEglError("eglInitialize", eglGetError());
    if (!eglBindAPI(EGL_OPENGL_API)) throw EEglError("eglBindAPI", eglGetError());
    const EGLint attributes[] = {EGL_RED_SIZE,        8,
                                 EGL_GREEN_SIZE,      8,
                                 EGL_BLUE_SIZE,       8,
                                 EGL_ALPHA_SIZE,      8,
                                 EGL_DEPTH_SIZE,      24,
                                 EGL_STENCIL_SIZE,    8,
                                 EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                 EGL_SURFACE_TYPE,    EGL_PBUFFER_BIT,
                                 EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(s.Display, attributes, &s.Config, 1, &count))
      throw EEglError("eglChooseConfig", eglGetError());
    if (count < 1) throw EEglError("eglChooseConfig", EGL_BAD_CONFIG);
    return s;
  }();
  return state;
}

// eglBindAPI is per thread: every thread that creates or makes current binds
// the desktop API first.
void BindOpenGLApi() {
  if (eglQueryAPI() != EGL_OPENGL_API && !eglBindAPI(EGL_OPENGL_API)) throw EEglError("eglBindAPI", eglGetError());
}

}  // namespace

std::string EglErrorName(int32_t code) {
  switch (code) {
    case EGL_SUCCESS: return "EGL_SUCCESS";
    case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
    case EGL_BAD_CURRENT_SURFACE: return "EGL_BAD_CURRENT_SURFACE";
    case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
    case EGL_BAD_NATIVE_PIXMAP: return "EGL_BAD_NATIVE_PIXMAP";
    case EGL_BAD_NATIVE_WINDOW: return "EGL_BAD_NATIVE_WINDOW";
    case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
    case EGL_BAD_SURFACE: return "EGL_BAD_SURFACE";
    case EGL_CONTEXT_LOST: return "EGL_CONTEXT_LOST";
    default: return "unknown EGL error";
  }
}

std::string EglErrorText(int32_t code) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%04X", static_cast<unsigned>(code));
  return std::string(hex) + " " + EglErrorName(code);
}

EEglError::EEglError(const std::string& call, int32_t code)
    : std::runtime_error(call + ": " + EglErrorText(code)), FCode(code) {}

void* EglDisplay() { return DisplayState().Display; }

std::string EglVersion() {
  const TEglDisplayState& s = DisplayState();
  return std::to_string(s.Major) + "." + std::to_string(s.Minor);
}

TEglContext::~TEglContext() {
  try {
    Destroy();
  } catch (const EEglError&) {
    // A destructor cannot report it; the display goes with the process.
  }
}

void TEglContext::Create(const TEglContext* share, int width, int height) {
  if (IsValid()) throw std::logic_error("TEglContext::Create: the context already exists");
  if (share && !share->IsValid()) throw std::logic_error("TEglContext::Create: the share context does not exist");
  const TEglDisplayState& s = DisplayState();
  BindOpenGLApi();
  const EGLint contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                      EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
  EGLContext context =
      eglCreateContext(s.Display, s.Config, share ? share->FContext : EGL_NO_CONTEXT, contextAttributes);
  if (context == EGL_NO_CONTEXT) throw EEglError("eglCreateContext", eglGetError());
  EGLSurface surface = EGL_NO_SURFACE;
  if (width > 0 && height > 0) {
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    surface = eglCreatePbufferSurface(s.Display, s.Config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE) {
      const EGLint code = eglGetError();
      eglDestroyContext(s.Display, context);
      throw EEglError("eglCreatePbufferSurface", code);
    }
  }
  FContext = context;
  FSurface = surface;
  FWidth = surface == EGL_NO_SURFACE ? 0 : width;
  FHeight = surface == EGL_NO_SURFACE ? 0 : height;
}

void TEglContext::Destroy() {
  if (!IsValid()) return;
  const TEglDisplayState& s = DisplayState();
  if (IsCurrent()) Release();
  if (FSurface != EGL_NO_SURFACE) eglDestroySurface(s.Display, FSurface);
  const bool destroyed = eglDestroyContext(s.Display, FContext);
  const EGLint code = destroyed ? EGL_SUCCESS : eglGetError();
  FContext = nullptr;
  FSurface = nullptr;
  FWidth = FHeight = 0;
  if (!destroyed) throw EEglError("eglDestroyContext", code);
}

void TEglContext::MakeCurrent() {
  if (!IsValid()) throw std::logic_error("TEglContext::MakeCurrent: the context does not exist");
  const TEglDisplayState& s = DisplayState();
  BindOpenGLApi();
  if (!eglMakeCurrent(s.Display, FSurface, FSurface, FContext)) throw EEglError("eglMakeCurrent", eglGetError());
}

void TEglContext::Release() {
  const TEglDisplayState& s = DisplayState();
  BindOpenGLApi();
  if (!eglMakeCurrent(s.Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT))
    throw EEglError("eglMakeCurrent", eglGetError());
}

bool TEglContext::IsCurrent() const { return IsValid() && eglGetCurrentContext() == FContext; }

void TEglContext::SwapBuffers() {
  if (!IsValid() || FSurface == EGL_NO_SURFACE) return;
  if (!eglSwapBuffers(DisplayState().Display, FSurface)) throw EEglError("eglSwapBuffers", eglGetError());
}
