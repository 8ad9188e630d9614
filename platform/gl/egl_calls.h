#pragma once
// The EGL calls the platform layer makes, as a replaceable table: the real
// one calls libEGL; a test installs a fake (scripted configurations, failures
// on demand) with SetEglCalls. Handles and values are EGL's, as void* and
// 32-bit integers, so that engine code never needs <EGL/egl.h> (whose
// EGLContext type clashes with the engine's exception of that name).
//
// Threads: the table is swapped only while no context exists (a test's set-up
// and tear-down); the calls themselves are EGL's.

#include <cstdint>

using TEglHandle = void*;

struct TEglCalls {
  // The surfaceless platform's display (EGL_NO_DISPLAY = null when none).
  TEglHandle (*GetDisplay)();
  bool (*Initialize)(TEglHandle display, int32_t* major, int32_t* minor);
  bool (*BindAPI)(uint32_t api);
  uint32_t (*QueryAPI)();
  const char* (*QueryString)(TEglHandle display, int32_t name);
  bool (*GetConfigs)(TEglHandle display, TEglHandle* configs, int32_t size, int32_t* count);
  bool (*ChooseConfig)(TEglHandle display, const int32_t* attributes, TEglHandle* configs, int32_t size,
                       int32_t* count);
  bool (*GetConfigAttrib)(TEglHandle display, TEglHandle config, int32_t attribute, int32_t* value);
  TEglHandle (*CreateContext)(TEglHandle display, TEglHandle config, TEglHandle share, const int32_t* attributes);
  bool (*DestroyContext)(TEglHandle display, TEglHandle context);
  TEglHandle (*CreatePbufferSurface)(TEglHandle display, TEglHandle config, const int32_t* attributes);
  bool (*DestroySurface)(TEglHandle display, TEglHandle surface);
  bool (*MakeCurrent)(TEglHandle display, TEglHandle draw, TEglHandle read, TEglHandle context);
  TEglHandle (*GetCurrentContext)();
  bool (*SwapBuffers)(TEglHandle display, TEglHandle surface);
  bool (*SwapInterval)(TEglHandle display, int32_t interval);
  int32_t (*GetError)();
  // The driver's name ("swrast" for llvmpipe), null when the display cannot tell.
  const char* (*GetDriverName)(TEglHandle display);
};

// The table in use.
const TEglCalls& EglCalls();
// Installs calls (kept by pointer; null restores libEGL) and forgets the
// display state made through the previous table.
void SetEglCalls(const TEglCalls* calls);
// libEGL's table.
const TEglCalls& RealEglCalls();
// Forgets the display made through a fake table (SetEglCalls calls it).
void ForgetEglDisplayState();

// EGL's values the engine passes through the table.
namespace egl {
inline constexpr int32_t None = 0x3038;
inline constexpr int32_t Success = 0x3000;
inline constexpr int32_t BadAlloc = 0x3003;
inline constexpr int32_t BadAttribute = 0x3004;
inline constexpr int32_t BadConfig = 0x3005;
inline constexpr int32_t BadMatch = 0x3009;
inline constexpr int32_t BufferSize = 0x3020;
inline constexpr int32_t AlphaSize = 0x3021;
inline constexpr int32_t BlueSize = 0x3022;
inline constexpr int32_t GreenSize = 0x3023;
inline constexpr int32_t RedSize = 0x3024;
inline constexpr int32_t DepthSize = 0x3025;
inline constexpr int32_t StencilSize = 0x3026;
inline constexpr int32_t ConfigCaveat = 0x3027;
inline constexpr int32_t ConfigId = 0x3028;
inline constexpr int32_t MaxPbufferHeight = 0x302A;
inline constexpr int32_t MaxPbufferWidth = 0x302C;
inline constexpr int32_t Samples = 0x3031;
inline constexpr int32_t SampleBuffers = 0x3032;
inline constexpr int32_t SurfaceType = 0x3033;
inline constexpr int32_t Height = 0x3056;
inline constexpr int32_t Width = 0x3057;
inline constexpr int32_t RenderableType = 0x3040;
inline constexpr int32_t Extensions = 0x3055;
inline constexpr int32_t PbufferBit = 0x0001;
inline constexpr int32_t WindowBit = 0x0004;
inline constexpr int32_t OpenGLBit = 0x0008;
inline constexpr int32_t OpenGLES2Bit = 0x0004;
inline constexpr int32_t SlowConfig = 0x3050;
inline constexpr uint32_t OpenGLESApi = 0x30A0;
inline constexpr uint32_t OpenGLApi = 0x30A2;
inline constexpr int32_t ContextMajorVersion = 0x3098;
inline constexpr int32_t ContextMinorVersion = 0x30FB;
inline constexpr int32_t ContextOpenGLProfileMask = 0x30FD;
inline constexpr int32_t ContextOpenGLCoreProfileBit = 0x0001;
inline constexpr int32_t ContextOpenGLCompatibilityProfileBit = 0x0002;
inline constexpr int32_t ContextOpenGLDebug = 0x31B0;
inline constexpr int32_t ContextOpenGLForwardCompatible = 0x31B1;
inline constexpr int32_t ColorComponentTypeExt = 0x3339;
inline constexpr int32_t ColorComponentTypeFixedExt = 0x333A;
inline constexpr int32_t ColorComponentTypeFloatExt = 0x333B;
inline constexpr int32_t PlatformSurfacelessMesa = 0x31DD;
}  // namespace egl
