/*
 * Forwards the platform layer's EGL calls to libEGL through a table of function pointers, and
 * keeps the pointer to the table in use. Callers reach the table through EglCalls(), so
 * SetEglCalls redirects them all at once. Two entries are extension functions looked up at run
 * time, and give null when the lookup finds nothing.
 */
#include "platform/gl/egl_calls.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace {

TEglHandle RealGetDisplay() {
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) return nullptr;
  return getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

const char* RealGetDriverName(TEglHandle display) {
  using TGetDriverName = const char* (*)(EGLDisplay);
  // Looked up by name because a libEGL without this extension has no such function to link to.
  auto getName = reinterpret_cast<TGetDriverName>(eglGetProcAddress("eglGetDisplayDriverName"));
  return getName ? getName(display) : nullptr;
}

// The entries are matched to the fields of TEglCalls by position. DestroyContext and
// DestroySurface, for one, have the same signature, so swapping them would still compile.
const TEglCalls kRealCalls = {
    &RealGetDisplay,
    [](TEglHandle d, int32_t* major, int32_t* minor) -> bool { return eglInitialize(d, major, minor); },
    [](uint32_t api) -> bool { return eglBindAPI(api); },
    []() -> uint32_t { return eglQueryAPI(); },
    [](TEglHandle d, int32_t name) { return eglQueryString(d, name); },
    [](TEglHandle d, TEglHandle* configs, int32_t size, int32_t* count) -> bool {
      // EGLConfig is itself a void pointer, so the caller's array of handles is passed on without
      // conversion.
      return eglGetConfigs(d, configs, size, count);
    },
    [](TEglHandle d, const int32_t* attributes, TEglHandle* configs, int32_t size, int32_t* count) -> bool {
      return eglChooseConfig(d, attributes, configs, size, count);
    },
    [](TEglHandle d, TEglHandle config, int32_t attribute, int32_t* value) -> bool {
      return eglGetConfigAttrib(d, config, attribute, value);
    },
    [](TEglHandle d, TEglHandle config, TEglHandle share, const int32_t* attributes) -> TEglHandle {
      return eglCreateContext(d, config, share, attributes);
    },
    [](TEglHandle d, TEglHandle context) -> bool { return eglDestroyContext(d, context); },
    [](TEglHandle d, TEglHandle config, const int32_t* attributes) -> TEglHandle {
      return eglCreatePbufferSurface(d, config, attributes);
    },
    [](TEglHandle d, TEglHandle surface) -> bool { return eglDestroySurface(d, surface); },
    [](TEglHandle d, TEglHandle draw, TEglHandle read, TEglHandle context) -> bool {
      return eglMakeCurrent(d, draw, read, context);
    },
    []() -> TEglHandle { return eglGetCurrentContext(); },
    [](TEglHandle d, TEglHandle surface) -> bool { return eglSwapBuffers(d, surface); },
    [](TEglHandle d, int32_t interval) -> bool { return eglSwapInterval(d, interval); },
    []() -> int32_t { return eglGetError(); },
    &RealGetDriverName,
};

// The header repeats EGL's numbers by hand; a mismatch in one of those compared here stops the
// build.
static_assert(EGL_NONE == egl::None && EGL_RED_SIZE == egl::RedSize && EGL_SAMPLE_BUFFERS == egl::SampleBuffers &&
              EGL_MAX_PBUFFER_WIDTH == egl::MaxPbufferWidth && EGL_OPENGL_API == egl::OpenGLApi &&
              EGL_CONTEXT_OPENGL_DEBUG == egl::ContextOpenGLDebug &&
              EGL_CONTEXT_MINOR_VERSION == egl::ContextMinorVersion &&
              EGL_COLOR_COMPONENT_TYPE_EXT == egl::ColorComponentTypeExt &&
              EGL_PLATFORM_SURFACELESS_MESA == egl::PlatformSurfacelessMesa && EGL_SLOW_CONFIG == egl::SlowConfig &&
              EGL_OPENGL_ES2_BIT == egl::OpenGLES2Bit && EGL_CONTEXT_OPENGL_FORWARD_COMPATIBLE ==
              egl::ContextOpenGLForwardCompatible && EGL_EXTENSIONS == egl::Extensions);

// Never null, since SetEglCalls replaces null by the real table; EglCalls() relies on that.
const TEglCalls* installedCalls = &kRealCalls;

}  // namespace

const TEglCalls& EglCalls() { return *installedCalls; }
// DisplayState recognises the real table by this address, so a copy of it would count as a fake.
const TEglCalls& RealEglCalls() { return kRealCalls; }

void SetEglCalls(const TEglCalls* calls) {
  installedCalls = calls ? calls : &kRealCalls;
  // Without this, going from one fake table to another would keep the first one's display handle
  // and configuration.
  ForgetEglDisplayState();
}
