/*
 * Opens the EGL display on first use and manages OpenGL contexts with optional off-screen surfaces
 * on it. DisplayState fills one record per kind of table, real or fake, under a lock, and the
 * other functions take the display handle and default configuration from there. A context is
 * created, made current, released and destroyed through the table from EglCalls(). EGL keeps the
 * bound API, the current context and the last error per thread, so API binding comes before the
 * calls that depend on it, and an error code is read before another EGL call can replace it.
 */
#include "platform/gl/egl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <memory>
#include <mutex>

namespace {

// Guards both display slots. It is not recursive, and InitialiseDisplay runs with it held, so
// nothing called from there may call DisplayState.
std::mutex& DisplayLock() {
  static std::mutex lock;
  return lock;
}

// The real display is kept until the process ends: terminating it at exit
// would unload the driver while its allocations are still held, and gains
// nothing. A fake table's display is forgotten when the table changes.
std::unique_ptr<TEglDisplayInfo>& RealDisplay() {
  static std::unique_ptr<TEglDisplayInfo> info;
  return info;
}
std::unique_ptr<TEglDisplayInfo>& FakeDisplay() {
  static std::unique_ptr<TEglDisplayInfo> info;
  return info;
}

std::unique_ptr<TEglDisplayInfo> InitialiseDisplay() {
  const TEglCalls& calls = EglCalls();
  auto s = std::make_unique<TEglDisplayInfo>();
  s->Display = calls.GetDisplay();
  if (!s->Display) throw EEglError("eglGetPlatformDisplayEXT", calls.GetError());
  if (!calls.Initialize(s->Display, &s->Major, &s->Minor)) throw EEglError("eglInitialize", calls.GetError());
  if (!calls.BindAPI(egl::OpenGLApi)) throw EEglError("eglBindAPI", calls.GetError());
  // Pairs of name and value, closed by None. The sizes are minimums: a configuration with more
  // bits also matches.
  const int32_t attributes[] = {egl::RedSize,   8, egl::GreenSize,      8,
                                egl::BlueSize,  8, egl::AlphaSize,      8,
                                egl::DepthSize, 24, egl::StencilSize,   8,
                                egl::RenderableType, egl::OpenGLBit, egl::SurfaceType, egl::PbufferBit,
                                egl::None};
  int32_t count = 0;
  if (!calls.ChooseConfig(s->Display, attributes, &s->DefaultConfig, 1, &count))
    throw EEglError("eglChooseConfig", calls.GetError());
  // Finding no match is a success to EGL and leaves no error to read, so the code is supplied
  // here.
  if (count < 1) throw EEglError("eglChooseConfig", egl::BadConfig);
  // A std::string must not be assigned a null pointer. When the query gives null the text is left
  // alone.
  if (const char* extensions = calls.QueryString(s->Display, egl::Extensions)) s->Extensions = extensions;
  if (const char* driver = calls.GetDriverName(s->Display)) s->DriverName = driver;
  calls.GetConfigAttrib(s->Display, s->DefaultConfig, egl::MaxPbufferWidth, &s->MaxPbufferWidth);
  calls.GetConfigAttrib(s->Display, s->DefaultConfig, egl::MaxPbufferHeight, &s->MaxPbufferHeight);
  return s;
}

const TEglDisplayInfo& DisplayState() {
  std::lock_guard guard(DisplayLock());
  std::unique_ptr<TEglDisplayInfo>& slot = &EglCalls() == &RealEglCalls() ? RealDisplay() : FakeDisplay();
  // If initialisation throws, the slot stays empty and the next call tries again. The reference
  // returned outlives the lock: the real record is never reset, a fake one lasts until
  // ForgetEglDisplayState.
  if (!slot) slot = InitialiseDisplay();
  return *slot;
}

// eglBindAPI is per thread: every thread that creates or makes current binds
// the context's API first.
void BindApiOf(uint32_t api) {
  const TEglCalls& calls = EglCalls();
  if (calls.QueryAPI() != api && !calls.BindAPI(api)) throw EEglError("eglBindAPI", calls.GetError());
}

}  // namespace

void ForgetEglDisplayState() {
  std::lock_guard guard(DisplayLock());
  // The real slot is left alone, so going back to libEGL's table finds the same display.
  FakeDisplay().reset();
}

bool TEglDisplayInfo::HasExtension(const std::string& name) const {
  size_t at = 0;
  while ((at = Extensions.find(name, at)) != std::string::npos) {
    const size_t after = at + name.size();
    // Accepts whole words only. Looking for "EGL_KHR_image" in "EGL_KHR_image_base EGL_KHR_image",
    // the hit at 0 is followed by "_" and passed over; the hit at 19 has a space before it and
    // ends at 32, the end of the text.
    if ((at == 0 || Extensions[at - 1] == ' ') && (after == Extensions.size() || Extensions[after] == ' '))
      return true;
    at = after;
  }
  return false;
}

bool TEglDisplayInfo::IsSoftwareDriver() const {
  // The comparison is exact, so an empty or unlisted name counts as a hardware driver.
  return DriverName == "swrast" || DriverName == "kms_swrast" || DriverName == "softpipe" ||
         DriverName == "llvmpipe";
}

const TEglDisplayInfo& EglDisplayInfo() { return DisplayState(); }

bool LoadOpenGLLibraries() {
  try {
    // The first successful call does the whole display set-up. A failure is not remembered, so a
    // later call may still return true.
    DisplayState();
    return true;
  } catch (const EEglError&) {
    return false;
  }
}

void EglSwapInterval(int32_t interval) {
  const TEglCalls& calls = EglCalls();
  // EGL applies the interval to the surface of the context current on the calling thread, so one
  // must be made current first.
  if (!calls.SwapInterval(DisplayState().Display, interval)) throw EEglError("eglSwapInterval", calls.GetError());
}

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
  // At most "0x" and eight digits, which fits the buffer. Code 0x3005 gives "0x3005
  // EGL_BAD_CONFIG" in the end.
  std::snprintf(hex, sizeof hex, "0x%04X", static_cast<unsigned>(code));
  return std::string(hex) + " " + EglErrorName(code);
}

EEglError::EEglError(const std::string& call, int32_t code)
    : std::runtime_error(call + ": " + EglErrorText(code)), FCode(code) {}

void* EglDisplay() { return DisplayState().Display; }

std::string EglVersion() {
  const TEglDisplayInfo& s = DisplayState();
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
  // Checked here because CreateWith receives just a handle, where null means no sharing.
  if (share && !share->IsValid()) throw std::logic_error("TEglContext::Create: the share context does not exist");
  const int32_t attributes[] = {egl::ContextOpenGLProfileMask, egl::ContextOpenGLCompatibilityProfileBit,
                                egl::None};
  CreateWith(DisplayState().DefaultConfig, share ? share->FContext : nullptr, attributes, egl::OpenGLApi, width,
             height);
}

void TEglContext::CreateWith(TEglHandle config, TEglHandle share, const int32_t* attributes, uint32_t api,
                             int width, int height) {
  if (IsValid()) throw std::logic_error("TEglContext::Create: the context already exists");
  const TEglDisplayInfo& s = DisplayState();
  const TEglCalls& calls = EglCalls();
  BindApiOf(api);
  TEglHandle context = calls.CreateContext(s.Display, config, share, attributes);
  // Read at once, since restoring the API below makes further EGL calls that would replace the
  // error.
  const int32_t createCode = context ? egl::Success : calls.GetError();
  // Creation binds nothing: the thread's API is the desktop one again.
  if (api != egl::OpenGLApi) BindApiOf(egl::OpenGLApi);
  if (!context) throw EEglError("eglCreateContext", createCode);
  TEglHandle surface = nullptr;
  // A width or height of zero or less asks for a context without a surface.
  if (width > 0 && height > 0) {
    const int32_t surfaceAttributes[] = {egl::Width, width, egl::Height, height, egl::None};
    surface = calls.CreatePbufferSurface(s.Display, config, surfaceAttributes);
    if (!surface) {
      const int32_t code = calls.GetError();
      // The members are not set yet, so nothing else would free this context.
      calls.DestroyContext(s.Display, context);
      throw EEglError("eglCreatePbufferSurface", code);
    }
  }
  // Members are assigned only after every step has succeeded; a failed creation leaves the object
  // as it was, and it can be tried again.
  FContext = context;
  FSurface = surface;
  FConfig = config;
  FApi = api;
  FWidth = surface ? width : 0;
  FHeight = surface ? height : 0;
}

void TEglContext::ResizeSurface(int width, int height) {
  if (!IsValid()) throw std::logic_error("TEglContext::ResizeSurface: the context does not exist");
  const TEglDisplayInfo& s = DisplayState();
  const TEglCalls& calls = EglCalls();
  TEglHandle surface = nullptr;
  if (width > 0 && height > 0) {
    const int32_t surfaceAttributes[] = {egl::Width, width, egl::Height, height, egl::None};
    // The new surface is made before the old one is given up, so a failure here leaves the context
    // with its old surface and size.
    surface = calls.CreatePbufferSurface(s.Display, FConfig, surfaceAttributes);
    if (!surface) throw EEglError("eglCreatePbufferSurface", calls.GetError());
  }
  const bool current = IsCurrent();
  // A current context must move to the new surface before the old one is destroyed. One that is
  // not current takes it up at its next MakeCurrent.
  if (current && !calls.MakeCurrent(s.Display, surface, surface, FContext)) {
    const int32_t code = calls.GetError();
    if (surface) calls.DestroySurface(s.Display, surface);
    throw EEglError("eglMakeCurrent", code);
  }
  if (FSurface) calls.DestroySurface(s.Display, FSurface);
  FSurface = surface;
  FWidth = surface ? width : 0;
  FHeight = surface ? height : 0;
}

void TEglContext::BindApi() const { BindApiOf(FApi); }

void TEglContext::Destroy() {
  if (!IsValid()) return;
  const TEglDisplayInfo& s = DisplayState();
  const TEglCalls& calls = EglCalls();
  // EGL puts off destroying a context while it is current, so it is released first.
  if (IsCurrent()) Release();
  if (FSurface) calls.DestroySurface(s.Display, FSurface);
  const bool destroyed = calls.DestroyContext(s.Display, FContext);
  const int32_t code = destroyed ? egl::Success : calls.GetError();
  // Cleared even when EGL reported a failure, so the handles are not used again and a second
  // Destroy returns at once.
  FContext = nullptr;
  FSurface = nullptr;
  FConfig = nullptr;
  FWidth = FHeight = 0;
  if (!destroyed) throw EEglError("eglDestroyContext", code);
}

void TEglContext::MakeCurrent() {
  if (!IsValid()) throw std::logic_error("TEglContext::MakeCurrent: the context does not exist");
  const TEglDisplayInfo& s = DisplayState();
  // EGL tracks the current context per API. A context of another API leaves that API bound on the
  // thread until Release.
  BindApi();
  if (!EglCalls().MakeCurrent(s.Display, FSurface, FSurface, FContext))
    throw EEglError("eglMakeCurrent", EglCalls().GetError());
}

void TEglContext::Release() {
  const TEglDisplayInfo& s = DisplayState();
  BindApi();
  // Null handles release whichever context of FApi is current on this thread; the call does not
  // name this one.
  const bool released = EglCalls().MakeCurrent(s.Display, nullptr, nullptr, nullptr);
  const int32_t code = released ? egl::Success : EglCalls().GetError();
  if (FApi != egl::OpenGLApi) BindApiOf(egl::OpenGLApi);
  if (!released) throw EEglError("eglMakeCurrent", code);
}

// Answers for the calling thread and its bound API only. Without the validity test, a null
// FContext would equal the null reported when nothing is current.
bool TEglContext::IsCurrent() const { return IsValid() && EglCalls().GetCurrentContext() == FContext; }

void TEglContext::SwapBuffers() {
  // A context without a surface has nothing to swap, so this is not an error.
  if (!IsValid() || !FSurface) return;
  if (!EglCalls().SwapBuffers(DisplayState().Display, FSurface))
    throw EEglError("eglSwapBuffers", EglCalls().GetError());
}
