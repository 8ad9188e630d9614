#include "engine3d/gl_win32_context.h"

#include "engine3d/cross_platform.h"
#include "engine3d/stage_log.h"
#include "platform/gl/thread_gl_table.h"

#include <algorithm>
#include <array>

namespace {

struct TSampleLevel {
  int32_t Samples;
  int32_t ColorSamples;
  THintType WindowHint;
  THintType PbufferHint;
};

// Indexed by TGLAntiAliasing; aaDefault and aaNone have no samples.
constexpr std::array<TSampleLevel, 13> kSampleLevels = {{
    {0, 0, hintDontCare, hintDontCare},  {0, 0, hintDontCare, hintDontCare},
    {2, 0, hintDontCare, hintFastest},   {2, 0, hintNicest, hintNicest},
    {4, 0, hintDontCare, hintFastest},   {4, 0, hintNicest, hintNicest},
    {6, 0, hintDontCare, hintDontCare},  {8, 0, hintDontCare, hintDontCare},
    {16, 0, hintDontCare, hintDontCare}, {8, 4, hintDontCare, hintFastest},
    {8, 8, hintNicest, hintNicest},      {16, 4, hintDontCare, hintFastest},
    {16, 8, hintNicest, hintNicest},
}};

constexpr int kMaxFormats = 32;

bool IsCoverageLevel(TGLAntiAliasing level) { return level >= csa8x; }

QString EglCodeText(int32_t code) {
  return QString::number(uint32_t(code), 16).toUpper();
}

// The operating-system error of the Windows path, with EGL's error name.
[[noreturn]] void RaiseOSError(int32_t code) {
  throw EOSError(QStringLiteral("OS Error : ") + QString::fromStdString(EglErrorName(code)), code);
}

// Channel sizes asked for by ColorBits: 5-6-5 for 16, 16-bit float for 64,
// 32-bit float for 128, 8 bits otherwise.
void AppendChannels(std::vector<int32_t>& list, int32_t colorBits) {
  int32_t r = 8, g = 8, b = 8;
  if (colorBits == 16) r = 5, g = 6, b = 5;
  else if (colorBits == 64) r = g = b = 16;
  else if (colorBits == 128) r = g = b = 32;
  list.insert(list.end(), {egl::RedSize, r, egl::GreenSize, g, egl::BlueSize, b});
}

// The display must initialise (the libraries "load"); else the operating-system error.
void RequireDisplay() {
  try {
    EglDisplayInfo();
  } catch (const EEglError& error) {
    RaiseOSError(error.Code());
  }
}

int32_t ConfigAttrib(TEglHandle config, int32_t attribute) {
  int32_t value = 0;
  EglCalls().GetConfigAttrib(EglDisplayInfo().Display, config, attribute, &value);
  return value;
}

}  // namespace

const TGLContextClass& TGLWin32Context::StaticClass() {
  static const TGLContextClass info("TGLWin32Context", &TGLContext::StaticClass(),
                                    &TGLContextClass::Construct<TGLWin32Context>);
  return info;
}

TGLWin32Context::TGLWin32Context() {
  ResetIntAttribs();
  ResetFloatAttribs();
}

TGLWin32Context::~TGLWin32Context() { DestroyOnFree(); }

// ---- Attribute lists ----

void TGLWin32Context::ResetIntAttribs() { FiAttribs.assign(1, 0); }

void TGLWin32Context::ResetFloatAttribs() { FfAttribs.assign(1, 0.0f); }

void TGLWin32Context::AppendIntAttrib(int32_t key, int32_t value) {
  FiAttribs.back() = key;
  FiAttribs.push_back(value);
  FiAttribs.push_back(0);
}

void TGLWin32Context::SetIntAttrib(int32_t key, int32_t value) {
  for (size_t i = 0; i + 1 < FiAttribs.size(); i += 2)
    if (FiAttribs[i] == key) {
      FiAttribs[i + 1] = value;
      return;
    }
  AppendIntAttrib(key, value);
}

void TGLWin32Context::RemoveIntAttrib(int32_t key) {
  for (size_t i = 0; i + 1 < FiAttribs.size(); i += 2)
    if (FiAttribs[i] == key) {
      FiAttribs.erase(FiAttribs.begin() + std::ptrdiff_t(i), FiAttribs.begin() + std::ptrdiff_t(i + 2));
      return;
    }
}

// ---- Format ----

int TGLWin32Context::QueryFormats(std::vector<TEglHandle>& formats) {
  formats.clear();
  std::vector<int32_t> list;
  TGLContextAcceleration acceleration = chaUnknown;
  bool accelerationAsked = false;
  bool floatRequest = false;
  for (size_t i = 0; i + 1 < FiAttribs.size(); i += 2) {
    const int32_t key = FiAttribs[i], value = FiAttribs[i + 1];
    switch (key) {
      case kAttribAcceleration:
        accelerationAsked = true;
        acceleration = TGLContextAcceleration(value);
        break;
      case kAttribColorBits: AppendChannels(list, value); break;
      case kAttribAuxBuffers:
      case kAttribColorSamples:
        // No EGL configuration has auxiliary buffers or coverage samples.
        if (value > 0) return 0;
        break;
      case egl::ColorComponentTypeExt:
        floatRequest = value == egl::ColorComponentTypeFloatExt;
        list.insert(list.end(), {key, value});
        break;
      default: list.insert(list.end(), {key, value});
    }
  }
  list.push_back(egl::None);
  const TEglDisplayInfo& display = EglDisplayInfo();
  int32_t total = 0;
  std::vector<TEglHandle> all(256);
  if (!EglCalls().ChooseConfig(display.Display, list.data(), all.data(), int32_t(all.size()), &total)) return 0;
  all.resize(size_t(std::max(total, 0)));
  // The driver's kind decides the acceleration: one kind for every configuration.
  if (accelerationAsked && acceleration != chaUnknown &&
      (acceleration == chaHardware) == display.IsSoftwareDriver())
    return 0;
  if (!floatRequest) {
    // Mesa lists its 10-bit configurations first; integer requests stay at 8 bits.
    std::erase_if(all, [](TEglHandle c) { return ConfigAttrib(c, egl::RedSize) > 8; });
    const int32_t own = FPreferAlphaSurface && ColorBits() == 24 ? 32 : ColorBits();
    std::stable_partition(all.begin(), all.end(),
                          [own](TEglHandle c) { return ConfigAttrib(c, egl::BufferSize) == own; });
  }
  if (all.size() > size_t(kMaxFormats)) all.resize(kMaxFormats);
  formats = all;
  return int(formats.size());
}

void TGLWin32Context::ChooseFormatByAttribs(int bufferCount, int& count, std::vector<TEglHandle>& formats) {
  const TEglDisplayInfo& display = EglDisplayInfo();
  const bool multisample = GL().W_ARB_multisample;
  AppendIntAttrib(kAttribAcceleration, Acceleration());
  if (ColorBits() == 64 || ColorBits() == 128) {
    if (display.HasExtension("EGL_EXT_pixel_format_float"))
      AppendIntAttrib(egl::ColorComponentTypeExt, egl::ColorComponentTypeFloatExt);
  }
  if (bufferCount > 1) AppendIntAttrib(kAttribAuxBuffers, bufferCount - 1);
  AppendIntAttrib(kAttribColorBits, ColorBits());
  if (AlphaBits() > 0) AppendIntAttrib(egl::AlphaSize, AlphaBits());
  AppendIntAttrib(egl::DepthSize, DepthBits());
  if (StencilBits() > 0) AppendIntAttrib(egl::StencilSize, StencilBits());
  // AccumBits: EGL has no accumulation buffer; the request is ignored.
  if (AuxBuffers() > 0) AppendIntAttrib(kAttribAuxBuffers, AuxBuffers());
  if (AntiAliasing() != aaDefault && multisample) {
    if (AntiAliasing() == aaNone) {
      AppendIntAttrib(egl::SampleBuffers, 0);
    } else {
      AppendIntAttrib(egl::SampleBuffers, 1);
      AppendIntAttrib(egl::Samples, kSampleLevels[AntiAliasing()].Samples);
      if (IsCoverageLevel(AntiAliasing()))
        AppendIntAttrib(kAttribColorSamples, kSampleLevels[AntiAliasing()].ColorSamples);
    }
  }
  ResetFloatAttribs();

  count = QueryFormats(formats);
  const auto depthAndColourRetries = [&] {
    if (count == 0 && DepthBits() >= 32) {
      SetIntAttrib(egl::DepthSize, 24);
      count = QueryFormats(formats);
    }
    if (count == 0 && DepthBits() >= 24) {
      SetIntAttrib(egl::DepthSize, 16);
      count = QueryFormats(formats);
    }
    if (count == 0 && ColorBits() >= 24) {
      SetIntAttrib(kAttribColorBits, 16);
      count = QueryFormats(formats);
    }
  };
  depthAndColourRetries();
  if (count == 0 && AntiAliasing() != aaDefault) {
    SetIntAttrib(egl::DepthSize, DepthBits());
    TGLAntiAliasing level = AntiAliasing();
    if (IsCoverageLevel(level)) {
      RemoveIntAttrib(kAttribColorSamples);
      level = level <= csa8xHQ ? aa8x : aa16x;
      SetAntiAliasing(level);
      SetIntAttrib(egl::Samples, kSampleLevels[level].Samples);
      count = QueryFormats(formats);
    }
    if (level == aaNone) {
      RemoveIntAttrib(egl::SampleBuffers);
      RemoveIntAttrib(egl::Samples);
      count = QueryFormats(formats);
    }
    while (count == 0 && level > aaNone) {
      level = TGLAntiAliasing(level - 1);
      if (level == aaNone) {
        RemoveIntAttrib(egl::SampleBuffers);
        RemoveIntAttrib(egl::Samples);
      } else {
        SetIntAttrib(egl::Samples, kSampleLevels[level].Samples);
      }
      count = QueryFormats(formats);
    }
    SetAntiAliasing(level);
    depthAndColourRetries();
  }
  if (count == 0) {
    SetIntAttrib(kAttribColorBits, ColorBits());
    SetIntAttrib(egl::DepthSize, DepthBits());
    RemoveIntAttrib(kAttribAcceleration);
    count = QueryFormats(formats);
  }
}

// ---- Creation ----

namespace {

// Makes table the calling thread's GL table until the scope ends.
class TThreadTableScope {
public:
  explicit TThreadTableScope(TGLExtensionsAndEntryPoints& table) : FPrevious(&ThreadGLTable()) {
    SetThreadGLTable(&table);
  }
  ~TThreadTableScope() { SetThreadGLTable(FPrevious == &PlaceholderGLTable() ? nullptr : FPrevious); }
  TThreadTableScope(const TThreadTableScope&) = delete;
  TThreadTableScope& operator=(const TThreadTableScope&) = delete;

private:
  TGLExtensionsAndEntryPoints* FPrevious;
};

QString ExceptionClassName(const std::exception& error) {
  if (dynamic_cast<const EOSError*>(&error)) return QStringLiteral("EOSError");
  if (dynamic_cast<const EGLContext*>(&error)) return QStringLiteral("EGLContext");
  if (dynamic_cast<const EPBuffer*>(&error)) return QStringLiteral("EPBuffer");
  if (dynamic_cast<const EEglError*>(&error)) return QStringLiteral("EEglError");
  return QStringLiteral("Exception");
}

bool HasSampleBuffers(TEglHandle config) { return ConfigAttrib(config, egl::SampleBuffers) > 0; }

// The display's first configuration that can make a desktop-GL pbuffer.
TEglHandle FirstPbufferConfig() {
  const TEglDisplayInfo& display = EglDisplayInfo();
  int32_t count = 0;
  if (!EglCalls().GetConfigs(display.Display, nullptr, 0, &count) || count <= 0) return nullptr;
  std::vector<TEglHandle> configs(static_cast<size_t>(count));
  if (!EglCalls().GetConfigs(display.Display, configs.data(), count, &count)) return nullptr;
  configs.resize(size_t(std::max(count, 0)));
  for (TEglHandle c : configs)
    if ((ConfigAttrib(c, egl::SurfaceType) & egl::PbufferBit) && (ConfigAttrib(c, egl::RenderableType) & egl::OpenGLBit))
      return c;
  return nullptr;
}

}  // namespace

void TGLWin32Context::InitializeGLTable() { GL().Initialize(); }

QString TGLWin32Context::ShareFailureText(const TGLWin32Context* partner) {
  return partner == GetServiceContext()
             ? QStringLiteral("DoCreateContext - Failed to share contexts with resource context")
             : QStringLiteral("DoCreateContext - Failed to share contexts");
}

TGLWin32Context* TGLWin32Context::SharePartner() {
  auto* service = dynamic_cast<TGLWin32Context*>(GetServiceContext());
  if (service && service != this && service->IsValid()) return service;
  if (FShareContext && FShareContext != this && FShareContext->IsValid()) return FShareContext;
  return nullptr;
}

void TGLWin32Context::JoinShareGroup(TGLWin32Context* partner, bool shared) {
  if (!shared) {
    FShareGroup = std::make_shared<int>(0);
    return;
  }
  FShareGroup = partner->FShareGroup;
  // Now in one share group: both list each other, and every context either shared with.
  ShareLists(partner);
}

void TGLWin32Context::SetMultisampleHint(bool pbuffer) {
  if (AntiAliasing() <= aaNone) return;
  const TSampleLevel& level = kSampleLevels[AntiAliasing()];
  TThreadTableScope scope(GL());
  GLStates().SetMultisampleFilterHint(pbuffer ? level.PbufferHint : level.WindowHint);
}

void TGLWin32Context::CreateTemporaryLegacyContext() {
  FLegacyContextsOnly = true;
  try {
    DoCreateContext(nullptr);
  } catch (const EAbort&) {
    FLegacyContextsOnly = false;
    throw;
  } catch (const std::exception& error) {
    FLegacyContextsOnly = false;
    throw EGLContext(QStringLiteral("Unable to create legacy context") + QStringLiteral("\r\n") +
                     ExceptionClassName(error) + QStringLiteral(": ") + QString::fromStdString(error.what()));
  }
  FLegacyContextsOnly = false;
}

TEglHandle TGLWin32Context::ChooseConfig(TGLOutputDevice device) {
  TEglHandle chosen = nullptr;
  struct TPreference {
    bool& Flag;
    ~TPreference() { Flag = false; }
  } preference{FPreferAlphaSurface};
  FPreferAlphaSurface = device && device->Kind() == okWindow && AlphaBits() == 0;
  TGLWin32Context* const keptShare = FShareContext;
  CreateTemporaryLegacyContext();
  try {
    DoActivate();
    LoadGLTable();
    GL().ClearError();
    if (GL().W_ARB_pixel_format) {
      ResetIntAttribs();
      AppendIntAttrib(egl::SurfaceType, egl::PbufferBit);
      AppendIntAttrib(egl::RenderableType, egl::OpenGLBit);
      int count = 0;
      std::vector<TEglHandle> formats;
      ChooseFormatByAttribs(1, count, formats);
      if (count > 0) {
        if (!GL().W_ARB_multisample || AntiAliasing() > aaNone) {
          chosen = formats.front();
        } else {
          const auto plain = std::find_if(formats.begin(), formats.end(),
                                          [](TEglHandle c) { return !HasSampleBuffers(c); });
          chosen = plain != formats.end() ? *plain : formats.back();
        }
      }
    }
  } catch (...) {
    try {
      DoDeactivate();
    } catch (const EAbort&) {
    }
    FRC.Destroy();
    FShareContext = keptShare;
    GetEngineLog()->LogInfo(QStringLiteral("Temporary rendering context destroyed"));
    throw;
  }
  try {
    DoDeactivate();
  } catch (const EAbort&) {
  }
  FRC.Destroy();
  FShareContext = keptShare;
  SetDevice(nullptr);
  GetEngineLog()->LogInfo(QStringLiteral("Temporary rendering context destroyed"));
  if (chosen) return chosen;

  // The classic request: colour, alpha, depth and stencil; then depth 16, then
  // colour 16, then the display's first configuration.
  ResetIntAttribs();
  AppendIntAttrib(egl::SurfaceType, egl::PbufferBit);
  AppendIntAttrib(egl::RenderableType, egl::OpenGLBit);
  AppendIntAttrib(kAttribColorBits, ColorBits());
  if (AlphaBits() > 0) AppendIntAttrib(egl::AlphaSize, AlphaBits());
  AppendIntAttrib(egl::DepthSize, DepthBits());
  if (StencilBits() > 0) AppendIntAttrib(egl::StencilSize, StencilBits());
  std::vector<TEglHandle> formats;
  if (QueryFormats(formats) == 0) {
    SetIntAttrib(egl::DepthSize, 16);
    if (QueryFormats(formats) == 0) {
      SetIntAttrib(kAttribColorBits, 16);
      QueryFormats(formats);
    }
  }
  if (!formats.empty()) return formats.front();
  if (TEglHandle last = FirstPbufferConfig()) return last;
  RaiseOSError(egl::BadConfig);
}

// ---- Palette ----

std::vector<TPaletteEntry> CreatePixelFormatPalette(const TPixelFormatChannels& format) {
  if (format.ColorBits > 8) RaiseOSError(egl::BadMatch);
  const auto level = [](uint32_t index, uint8_t bits, uint8_t shift) -> uint8_t {
    if (bits == 0 || bits > 8 || shift > 31) return 0;
    const uint32_t top = (1u << bits) - 1;
    return uint8_t(((index >> shift) & top) * 255 / top);
  };
  std::vector<TPaletteEntry> entries(size_t(1) << format.ColorBits);
  for (uint32_t i = 0; i < entries.size(); ++i)
    entries[i] = {level(i, format.RedBits, format.RedShift), level(i, format.GreenBits, format.GreenShift),
                  level(i, format.BlueBits, format.BlueShift), 0};
  return entries;
}

// ---- Window tracking ----

namespace {

// Parallel lists, as the listener walks them by index.
struct TTrackedWindows {
  std::vector<HWND> Windows;
  std::vector<TGLWin32Context*> Contexts;
  int Listener = 0;
};

TTrackedWindows& Tracked() {
  static TTrackedWindows tracked;
  return tracked;
}

void ContextWindowHook(HWND destroyed) {
  TTrackedWindows& tracked = Tracked();
  for (size_t i = tracked.Windows.size(); i-- > 0;) {
    // A callback may have untracked entries: skip what is past the end now.
    if (i >= tracked.Windows.size()) continue;
    if (IsChild(destroyed, tracked.Windows[i])) ContextWindowDestroying(tracked.Contexts[i]);
  }
}

}  // namespace

void ContextWindowDestroying(TGLWin32Context* context) {
  if (!context->IsValid()) return;
  // The window is on its way out: no frame for it from the destruction.
  context->FDeviceGoing = true;
  context->DestroyContext();
}

void TrackContextWindow(HWND window, TGLWin32Context* context) {
  if (!IsWindow(window)) return;
  TTrackedWindows& tracked = Tracked();
  if (tracked.Windows.empty()) tracked.Listener = AddWindowDestroyingListener(&ContextWindowHook);
  tracked.Windows.push_back(window);
  tracked.Contexts.push_back(context);
}

void UntrackContextWindow(HWND window) {
  TTrackedWindows& tracked = Tracked();
  if (!IsWindow(window) || tracked.Windows.empty()) return;
  size_t kept = 0;
  for (size_t i = 0; i < tracked.Windows.size(); ++i) {
    if (tracked.Windows[i] == window) continue;
    tracked.Windows[kept] = tracked.Windows[i];
    tracked.Contexts[kept] = tracked.Contexts[i];
    ++kept;
  }
  tracked.Windows.resize(kept);
  tracked.Contexts.resize(kept);
  if (kept == 0) {
    RemoveWindowDestroyingListener(tracked.Listener);
    tracked.Listener = 0;
  }
}

std::vector<HWND> TrackedContextWindows() { return Tracked().Windows; }

void TGLWin32Context::DoCreateContext(TGLOutputDevice outputDevice) {
  const bool track = !FLegacyContextsOnly && outputDevice && outputDevice->Kind() == okWindow;
  if (track) TrackContextWindow(reinterpret_cast<HWND>(outputDevice->WindowHandle()), this);
  try {
    CreateOnDevice(outputDevice);
    FDefaultAlphaHidden = track && AlphaBits() == 0 && FConfig && ConfigAttrib(FConfig, egl::AlphaSize) > 0;
  } catch (...) {
    // A failed creation leaves no entry pointing at this context.
    if (track) UntrackContextWindow(reinterpret_cast<HWND>(outputDevice->WindowHandle()));
    throw;
  }
}

void TGLWin32Context::CreateOnDevice(TGLOutputDevice outputDevice) {
  RequireDisplay();
  if (FLegacyContextsOnly) {
    FConfig = EglDisplayInfo().DefaultConfig;
    CreateLegacyRC(nullptr);
    return;
  }
  if (Options().Contains(rcoStereo)) {
    TGLRCOptions options = Options();
    options.Exclude(rcoStereo);
    SetOptions(options);
    GetEngineLog()->LogWarning(QStringLiteral("Stereo rendering is not supported - flag ignored"));
  }
  FConfig = ChooseConfig(outputDevice);
  // EGL has no overlay or underlay planes.
  FSwapBufferSupported = false;
  if (Layer() != clMainPlane) SetLayer(clMainPlane);
  if (EglDisplayInfo().IsSoftwareDriver() && Acceleration() == chaHardware) {
    SetAcceleration(chaSoftware);
    GetEngineLog()->LogWarning(
        QStringLiteral("Unable to create rendering context with hardware acceleration - down to software"));
  }
  if (GL().W_ARB_create_context && Acceleration() == chaHardware)
    CreateAttribRC(outputDevice);
  else
    CreateLegacyRC(outputDevice);
}

void TGLWin32Context::LoadGLTable() {
  InitializeGLTable();
  const std::vector<std::string>& names = GL().ExtensionNames();
  FPackInvert = std::find(names.begin(), names.end(), "GL_MESA_pack_invert") != names.end();
  // The buffer frames are read from, as GL chose it for the surface (an
  // OpenGL ES 2.0 context has no read buffer to ask for).
  FSurfaceReadBuffer = 0;
  if (!Options().Contains(rcoOGL_ES)) {
    GLint readBuffer = 0;
    GL().GetIntegerv(GL_READ_BUFFER, &readBuffer);
    FSurfaceReadBuffer = static_cast<GLenum>(readBuffer);
  }
  const TEglDisplayInfo& display = EglDisplayInfo();
  TGLExtensionsAndEntryPoints& gl = GL();
  bool pbuffer = false, es2 = false, samples = false;
  int32_t count = 0;
  if (EglCalls().GetConfigs(display.Display, nullptr, 0, &count) && count > 0) {
    std::vector<TEglHandle> configs(static_cast<size_t>(count));
    EglCalls().GetConfigs(display.Display, configs.data(), count, &count);
    configs.resize(size_t(std::max(count, 0)));
    for (TEglHandle c : configs) {
      pbuffer = pbuffer || (ConfigAttrib(c, egl::SurfaceType) & egl::PbufferBit);
      es2 = es2 || (ConfigAttrib(c, egl::RenderableType) & egl::OpenGLES2Bit);
      samples = samples || ConfigAttrib(c, egl::SampleBuffers) > 0;
    }
  }
  gl.W_ARB_pixel_format = true;  // eglChooseConfig
  gl.W_ARB_pbuffer = pbuffer;
  gl.W_ARB_multisample = samples;
  gl.W_ARB_create_context = display.HasExtension("EGL_KHR_create_context");
  gl.W_ATI_pixel_format_float = display.HasExtension("EGL_EXT_pixel_format_float");
  gl.W_EXT_create_context_es2_profile = gl.W_ARB_create_context && es2;
  gl.W_EXT_swap_control = true;  // eglSwapInterval is core EGL
}

void TGLWin32Context::ReportUnsupportedRequests() {
  if (Options().Contains(rcoDebug))
    GetEngineLog()->LogWarning(QStringLiteral("Driver not support creating of debug context"));
  if (Options().Contains(rcoOGL_ES))
    GetEngineLog()->LogWarning(QStringLiteral("Driver not support creating of OpenGL ES 2.0 context"));
  if (GLStates().ForwardContext())
    GetEngineLog()->LogWarning(QStringLiteral("Driver not support creating of forward context"));
  GLStates().SetForwardContext(false);
}

void TGLWin32Context::CreateLegacyRC(TGLOutputDevice device) {
  const int width = device ? device->PixelWidth() : 0;
  const int height = device ? device->PixelHeight() : 0;
  TGLWin32Context* partner = FLegacyContextsOnly ? nullptr : SharePartner();
  const int32_t attributes[] = {egl::ContextOpenGLProfileMask, egl::ContextOpenGLCompatibilityProfileBit,
                                egl::None};
  bool shared = partner != nullptr;
  try {
    FRC.CreateWith(FConfig, partner ? partner->FRC.Handle() : nullptr, attributes, egl::OpenGLApi, width, height);
  } catch (const EEglError& error) {
    if (!partner) RaiseOSError(error.Code());
    GetEngineLog()->LogWarning(ShareFailureText(partner));
    shared = false;
    try {
      FRC.CreateWith(FConfig, nullptr, attributes, egl::OpenGLApi, width, height);
    } catch (const EEglError& again) {
      RaiseOSError(again.Code());
    }
  }
  SetDevice(device);
  try {
    FRC.MakeCurrent();
  } catch (const EEglError& error) {
    FRC.Destroy();
    SetDevice(nullptr);
    throw EGLContext(QStringLiteral("Context activation failed: %1, %2")
                         .arg(EglCodeText(error.Code()), QString::fromStdString(EglErrorName(error.Code()))));
  }
  if (FLegacyContextsOnly) {
    GetEngineLog()->LogInfo(QStringLiteral("Temporary rendering context created"));
    return;
  }
  try {
    JoinShareGroup(partner, shared);
    GL().FDebug = false;
    LoadGLTable();
    SetMultisampleHint(false);
    ReportUnsupportedRequests();
    PipelineTransformation().SetLoadMatricesEnabled(true);
  } catch (...) {
    FRC.Destroy();
    SetDevice(nullptr);
    throw;
  }
  // Released without presenting: nothing was drawn yet.
  try {
    FRC.Release();
  } catch (const EEglError&) {
    GetEngineLog()->LogError(QStringLiteral("Context deactivation failed"));
  }
}

bool TGLWin32Context::ContextAttributes(std::vector<int32_t>& list, uint32_t& api, bool& isES) {
  list.clear();
  api = egl::OpenGLApi;
  isES = false;
  const bool forward = GLStates().ForwardContext();
  if (forward) {
    struct TVersion {
      bool TGLExtensionsAndEntryPoints::*Flag;
      int32_t Major, Minor;
    };
    static constexpr TVersion kVersions[] = {
        {&TGLExtensionsAndEntryPoints::VERSION_4_2, 4, 2}, {&TGLExtensionsAndEntryPoints::VERSION_4_1, 4, 1},
        {&TGLExtensionsAndEntryPoints::VERSION_4_0, 4, 0}, {&TGLExtensionsAndEntryPoints::VERSION_3_3, 3, 3},
        {&TGLExtensionsAndEntryPoints::VERSION_3_2, 3, 2}, {&TGLExtensionsAndEntryPoints::VERSION_3_1, 3, 1},
        {&TGLExtensionsAndEntryPoints::VERSION_3_0, 3, 0}};
    const TVersion* found = nullptr;
    for (const TVersion& v : kVersions)
      if (GL().*v.Flag) {
        found = &v;
        break;
      }
    if (!found) return false;
    list.insert(list.end(), {egl::ContextMajorVersion, found->Major, egl::ContextMinorVersion, found->Minor,
                             egl::ContextOpenGLProfileMask, egl::ContextOpenGLCoreProfileBit,
                             egl::ContextOpenGLForwardCompatible, 1});
    if (Options().Contains(rcoOGL_ES))
      GetEngineLog()->LogWarning(QStringLiteral("OpenGL ES 2.0 context incompatible with Forward context - flag ignored"));
  } else if (Options().Contains(rcoOGL_ES)) {
    if (GL().W_EXT_create_context_es2_profile) {
      list.insert(list.end(), {egl::ContextMajorVersion, 2, egl::ContextMinorVersion, 0});
      api = egl::OpenGLESApi;
      isES = true;
    } else {
      GetEngineLog()->LogError(QStringLiteral("Driver not support creating of OpenGL ES 2.0 context"));
    }
  }
  if (!forward && !isES)
    list.insert(list.end(), {egl::ContextOpenGLProfileMask, egl::ContextOpenGLCompatibilityProfileBit});
  if (Options().Contains(rcoDebug)) {
    list.insert(list.end(), {egl::ContextOpenGLDebug, 1});
    GL().FDebug = true;
  }
  list.push_back(egl::None);
  return true;
}

void TGLWin32Context::CreateAttribRC(TGLOutputDevice device) {
  bool completed = false;
  const bool forward = GLStates().ForwardContext();
  // The forward flag survives only a completed creation; fixed-function
  // matrices are loaded exactly for a context that is not a forward one.
  struct TFinish {
    TGLWin32Context& Self;
    const bool& Completed;
    ~TFinish() {
      if (!Completed) Self.GLStates().SetForwardContext(false);
      Self.PipelineTransformation().SetLoadMatricesEnabled(!Self.GLStates().ForwardContext());
    }
  } finish{*this, completed};

  std::vector<int32_t> list;
  uint32_t api = egl::OpenGLApi;
  bool isES = false;
  if (!ContextAttributes(list, api, isES)) throw EAbort();
  const int width = device ? device->PixelWidth() : 0;
  const int height = device ? device->PixelHeight() : 0;
  TGLWin32Context* partner = SharePartner();
  bool shared = false;
  int32_t code = egl::Success;
  if (partner) {
    try {
      FRC.CreateWith(FConfig, partner->FRC.Handle(), list.data(), api, width, height);
      shared = true;
    } catch (const EEglError&) {
      GetEngineLog()->LogWarning(ShareFailureText(partner));
    }
  }
  if (!FRC.IsValid()) {
    try {
      FRC.CreateWith(FConfig, nullptr, list.data(), api, width, height);
    } catch (const EEglError& error) {
      code = error.Code();
    }
  }
  if (!FRC.IsValid()) {
    GetEngineLog()->LogError((forward ? QStringLiteral("Can not create forward compatible context: #%1, %2")
                                      : QStringLiteral("Can not create backward compatible context: #%1, %2"))
                                 .arg(EglCodeText(code), QString::fromStdString(EglErrorName(code))));
    throw EAbort();
  }
  SetDevice(device);
  try {
    FRC.MakeCurrent();
  } catch (const EEglError& error) {
    GetEngineLog()->LogError(QStringLiteral("Context activation failed: %1, %2")
                                 .arg(EglCodeText(error.Code()), QString::fromStdString(EglErrorName(error.Code()))));
    FRC.Destroy();
    SetDevice(nullptr);
    throw EAbort();
  }
  try {
    JoinShareGroup(partner, shared);
    LoadGLTable();
    SetMultisampleHint(false);
  } catch (...) {
    FRC.Destroy();
    SetDevice(nullptr);
    throw;
  }
  if (forward) GetEngineLog()->LogInfo(QStringLiteral("Forward core context seccussfuly created"));
  if (isES) GetEngineLog()->LogInfo(QStringLiteral("OpenGL ES 2.0 context seccussfuly created"));
  completed = true;
  // Released without presenting: nothing was drawn yet.
  try {
    FRC.Release();
  } catch (const EEglError&) {
    GetEngineLog()->LogError(QStringLiteral("Context deactivation failed"));
  }
}

void TGLWin32Context::DoCreateMemoryContext(TGLOutputDevice outputDevice, int width, int height, int bufferCount) {
  RequireDisplay();
  const TEglDisplayInfo& display = EglDisplayInfo();
  // Checked before anything is made: EGL would only fail later, or allocate a
  // buffer the driver cannot render into.
  if (width < 1 || height < 1 || width > display.MaxPbufferWidth || height > display.MaxPbufferHeight)
    throw EPBuffer(QStringLiteral("Unabled to create pbuffer."));
  TGLWin32Context* const keptShare = FShareContext;
  TEglHandle config = nullptr;
  CreateTemporaryLegacyContext();
  try {
    DoActivate();
    LoadGLTable();
    GL().ClearError();
    if (!GL().W_ARB_pixel_format || !GL().W_ARB_pbuffer)
      throw EPBuffer(QStringLiteral("WGL_ARB_pbuffer support required."));
    ResetIntAttribs();
    AppendIntAttrib(egl::SurfaceType, egl::PbufferBit);
    AppendIntAttrib(egl::RenderableType, egl::OpenGLBit);
    int count = 0;
    std::vector<TEglHandle> formats;
    ChooseFormatByAttribs(bufferCount, count, formats);
    if (count == 0) throw EPBuffer(QStringLiteral("Format not supported for pbuffer operation."));
    config = formats.front();
  } catch (...) {
    try {
      DoDeactivate();
    } catch (const EAbort&) {
    }
    FRC.Destroy();
    FShareContext = keptShare;
    throw;
  }
  try {
    DoDeactivate();
  } catch (const EAbort&) {
  }
  FRC.Destroy();
  FShareContext = keptShare;
  SetDevice(nullptr);

  std::vector<int32_t> list;
  uint32_t api = egl::OpenGLApi;
  bool isES = false;
  const bool forward = GLStates().ForwardContext();
  if (GL().W_ARB_create_context) {
    if (!ContextAttributes(list, api, isES)) throw EAbort();
  } else {
    list = {egl::ContextOpenGLProfileMask, egl::ContextOpenGLCompatibilityProfileBit, egl::None};
  }
  TGLWin32Context* partner = SharePartner();
  bool shared = false;
  const auto create = [&](TEglHandle share) {
    try {
      FRC.CreateWith(config, share, list.data(), api, width, height);
      return true;
    } catch (const EEglError& error) {
      if (error.Code() != egl::Success && std::string(error.what()).rfind("eglCreatePbufferSurface", 0) == 0)
        throw EPBuffer(QStringLiteral("Unabled to create pbuffer."));
      if (share) return false;
      if (GL().W_ARB_create_context) throw EGLContext(QStringLiteral("Unabled to create pbuffer's RC."));
      GetEngineLog()->LogError(QStringLiteral("Can not create backward compatible context: #%1, %2")
                                   .arg(EglCodeText(error.Code()), QString::fromStdString(EglErrorName(error.Code()))));
      throw EAbort();
    }
  };
  if (partner) {
    shared = create(partner->FRC.Handle());
    if (!shared) GetEngineLog()->LogWarning(ShareFailureText(partner));
  }
  if (!shared) create(nullptr);
  FConfig = config;
  FHPBUFFER = 1;
  SetDevice(outputDevice);
  if (display.IsSoftwareDriver() && Acceleration() == chaHardware) {
    SetAcceleration(chaSoftware);
    GetEngineLog()->LogWarning(
        QStringLiteral("Unable to create rendering context with hardware acceleration - down to software"));
  }
  try {
    FRC.MakeCurrent();
    JoinShareGroup(partner, shared);
    LoadGLTable();
    {
      TThreadTableScope scope(GL());
      if (AntiAliasing() > aaNone) GLStates().SetMultisampleFilterHint(kSampleLevels[AntiAliasing()].PbufferHint);
    }
    FRC.Release();
  } catch (const EEglError& error) {
    FRC.Destroy();
    FHPBUFFER = 0;
    SetDevice(nullptr);
    throw EGLContext(QString::fromStdString(error.what()));
  }
  if (forward && !isES && GL().W_ARB_create_context)
    GetEngineLog()->LogInfo(QStringLiteral("PBuffer ") + QStringLiteral("Forward core context seccussfuly created"));
  else
    GetEngineLog()->LogInfo(QStringLiteral("PBuffer ") +
                            QStringLiteral("Backward compatible core PBuffer context successfully created"));
}

bool TGLWin32Context::DoShareLists(TGLContext* other) {
  auto* partner = dynamic_cast<TGLWin32Context*>(other);
  if (!partner) throw EGLContext(QStringLiteral("Incompatible contexts"));
  FShareContext = partner;
  if (!IsValid() || !partner->IsValid()) return false;
  return FShareGroup && FShareGroup == partner->FShareGroup;
}

void TGLWin32Context::SetDevice(TGLOutputDevice device) {
  FDC = device;
  FDeviceLifetime = device ? device->Lifetime() : std::weak_ptr<const void>();
}

TGLOutputDevice TGLWin32Context::Device() const { return FDeviceLifetime.expired() ? nullptr : FDC; }

void TGLWin32Context::DoDestroyContext() {
  // A memory context was never tracked, and its device may be gone already.
  if (TGLOutputDevice device = Device(); device && FHPBUFFER == 0 && device->Kind() == okWindow)
    UntrackContextWindow(reinterpret_cast<HWND>(device->WindowHandle()));
  FHPBUFFER = 0;
  try {
    FRC.Destroy();
  } catch (const EEglError& error) {
    GetEngineLog()->LogError(QStringLiteral("Delete context failed") + QStringLiteral(": ") +
                             QString::fromStdString(error.what()));
  }
  SetDevice(nullptr);
  FDeviceGoing = false;
  FConfig = nullptr;
  FDefaultAlphaHidden = false;
  FShareGroup.reset();
  FShareContext = nullptr;
}

void TGLWin32Context::DoActivate() {
  try {
    // A window or bitmap that changed size gets a pbuffer of its new size.
    const TGLOutputDevice device = Device();
    if (device && FHPBUFFER == 0 && device->PixelWidth() > 0 && device->PixelHeight() > 0 &&
        (device->PixelWidth() != FRC.Width() || device->PixelHeight() != FRC.Height()))
      FRC.ResizeSurface(device->PixelWidth(), device->PixelHeight());
    FRC.MakeCurrent();
  } catch (const EEglError& error) {
    GetEngineLog()->LogError(QStringLiteral("Context activation failed: %1, %2")
                                 .arg(EglCodeText(error.Code()), QString::fromStdString(EglErrorName(error.Code()))));
    throw EAbort();
  }
  if (!GL().FInitialized) LoadGLTable();
}

void TGLWin32Context::DoDeactivate() {
  const TGLOutputDevice device = Device();
  if (device && FHPBUFFER == 0 && !FLegacyContextsOnly && !FDeviceGoing &&
      (device->Kind() == okBitmap || !Options().Contains(rcoDoubleBuffered)) && FRC.IsCurrent())
    PresentFrame(*device);
  try {
    FRC.Release();
  } catch (const EEglError&) {
    GetEngineLog()->LogError(QStringLiteral("Context deactivation failed"));
    throw EAbort();
  }
}

void TGLWin32Context::PresentFrame(IGLOutputDevice& device) {
  const int width = FRC.Width(), height = FRC.Height();
  if (width <= 0 || height <= 0 || !GL().FInitialized) return;
  const size_t row = size_t(width) * 4;
  const GLenum format = device.FramePixels() == fpBGRA ? GL_BGRA : GL_RGBA;
  // Read straight into the device's own memory when it has some of the
  // frame's size, saving a copy of the whole frame.
  uint8_t* const target = device.FrameTarget(width, height);
  uint8_t* pixels = target;
  if (!pixels) {
    FPixels.resize(row * size_t(height));
    pixels = FPixels.data();
  }
  // The frame is the surface's own buffer, read in rows of width * 4 bytes.
  // Whatever the frame or a picture read before left set is changed through
  // the cache, so the cache keeps telling the truth about GL's pack state.
  // GL's rows run bottom up; the device takes the top row first. Mesa can
  // hand them over turned, which saves a pass over the frame.
  TGLStateCache& states = GLStates();
  states.SetReadFrameBuffer(0);
  if (FSurfaceReadBuffer != 0) states.SetReadBuffer(FSurfaceReadBuffer);
  states.SetPackForClientRead(4, FPackInvert);
  GL().ReadPixels(0, 0, width, height, format, GL_UNSIGNED_BYTE, pixels);
  // Reads that do not ask for it get their rows bottom up, as GL gives them.
  states.SetPackInvert(false);
  if (!FPackInvert)
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
      std::swap_ranges(pixels + size_t(top) * row, pixels + size_t(top + 1) * row, pixels + size_t(bottom) * row);
  if (target)
    device.PresentTarget(width, height);
  else
    device.Present(pixels, width, height);
}

void TGLWin32Context::SwapBuffers() {
  const TGLOutputDevice device = Device();
  if (!device || !Options().Contains(rcoDoubleBuffered)) return;
  if (FHPBUFFER == 0 && device->Kind() == okWindow && FRC.IsCurrent()) PresentFrame(*device);
}

void TGLWin32Context::SetSwapInterval(int32_t interval) {
  try {
    EglSwapInterval(interval);
    FSwapInterval = interval;
  } catch (const EEglError& error) {
    GetEngineLog()->LogError(QString::fromStdString(error.what()));
  }
}

void ApplyVerticalSync(TVSyncMode mode) {
  auto* context = dynamic_cast<TGLWin32Context*>(ThreadCurrentContext());
  if (!context || !context->GL().W_EXT_swap_control) return;
  const int32_t interval = mode == vsmSync ? 1 : 0;
  if (context->SwapInterval() != interval) context->SetSwapInterval(interval);
}

void GLWin32ContextUnitInitialization() { RegisterContextClass(TGLWin32Context::StaticClass()); }

void GLWin32ContextUnitFinalization() {
  TTrackedWindows& tracked = Tracked();
  if (tracked.Listener) RemoveWindowDestroyingListener(tracked.Listener);
  tracked = TTrackedWindows{};
}
