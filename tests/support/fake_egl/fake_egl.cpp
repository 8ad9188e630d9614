/*
 * Implements an EGL call table whose functions have no state of their own: they reach the living
 * TFakeEgl through a file-level pointer and read its script or change its records. The constructor
 * sets that pointer and installs the table; the destructor takes both back. Calls that can be made
 * to fail ask Failing first, which also stores the error that the table's error query later hands
 * out. Contexts and surfaces are mere numbers kept in the fake's containers, so tests can count
 * what was left undestroyed.
 */
#include "tests/support/fake_egl/fake_egl.h"

#include <algorithm>
#include <thread>

namespace {

TFakeEgl* instance = nullptr;
// Per thread, so a context made current on one thread is not seen as current on another.
thread_local TEglHandle currentContext = nullptr;

// Shifted by one so that configuration 0 does not become a null handle. ConfigIndex reverses it,
// and a null handle gives -1.
TEglHandle ConfigHandle(size_t index) { return reinterpret_cast<TEglHandle>(static_cast<intptr_t>(index + 1)); }
int ConfigIndex(TEglHandle config) { return static_cast<int>(reinterpret_cast<intptr_t>(config)) - 1; }

// Needs a living TFakeEgl; there is no null check.
TFakeEgl& Fake() { return *instance; }

TEglHandle FakeDisplayHandle() { return reinterpret_cast<TEglHandle>(intptr_t{0xD15}); }

// A requested value matches by EGL's rules: sizes and sample counts are
// minima, the type masks must all be present, the rest exact.
bool Matches(const TFakeEglConfig& config, const int32_t* attributes) {
  // A null or empty list matches every configuration. With a requested depth of 16, a
  // configuration of 24 passes and one of 0 does not.
  for (const int32_t* a = attributes; a && *a != egl::None; a += 2) {
    const int32_t key = a[0], wanted = a[1], have = config.Get(key);
    if (wanted == -1) continue;  // EGL_DONT_CARE
    switch (key) {
      case egl::RedSize: case egl::GreenSize: case egl::BlueSize: case egl::AlphaSize: case egl::DepthSize:
      case egl::StencilSize: case egl::Samples: case egl::SampleBuffers: case egl::BufferSize:
        if (have < wanted) return false;
        break;
      case egl::SurfaceType: case egl::RenderableType:
        // A configuration may offer more bits than asked for, and a request of 0 matches any.
        if ((have & wanted) != wanted) return false;
        break;
      default:
        if (have != wanted) return false;
    }
  }
  return true;
}

// Returns false so that a table function can set the error and fail in one expression.
bool SetError(int32_t code) {
  Fake().FError = code;
  return false;
}

// The entries are matched to the table's members by position, so their order must follow the
// declaration of TEglCalls.
const TEglCalls kFakeCalls = {
    []() -> TEglHandle { return Fake().Failing("eglGetPlatformDisplayEXT") ? nullptr : FakeDisplayHandle(); },
    [](TEglHandle, int32_t* major, int32_t* minor) -> bool {
      if (Fake().Failing("eglInitialize")) return false;
      *major = 1;
      *minor = 5;
      return true;
    },
    [](uint32_t api) -> bool {
      if (Fake().Failing("eglBindAPI")) return false;
      Fake().FApi = api;
      return true;
    },
    []() -> uint32_t { return Fake().FApi; },
    [](TEglHandle, int32_t name) -> const char* {
      // The pointer refers to the test's own string and is good only until Extensions is changed
      // or the fake is destroyed.
      return name == egl::Extensions ? Fake().Extensions.c_str() : "";
    },
    [](TEglHandle, TEglHandle* configs, int32_t size, int32_t* count) -> bool {
      if (Fake().Failing("eglGetConfigs")) return false;
      const auto& list = Fake().Configs;
      *count = 0;
      // Without an output array, size is ignored and the full number of configurations is counted;
      // with one, at most size handles are written.
      for (size_t i = 0; i < list.size() && (!configs || *count < size); ++i) {
        if (configs) configs[*count] = ConfigHandle(i);
        ++*count;
      }
      return true;
    },
    [](TEglHandle, const int32_t* attributes, TEglHandle* configs, int32_t size, int32_t* count) -> bool {
      // Logged before the failure check, so refused attempts appear in the log too.
      Fake().Record("eglChooseConfig", attributes);
      if (Fake().Failing("eglChooseConfig")) return false;
      const auto& list = Fake().Configs;
      *count = 0;
      for (size_t i = 0; i < list.size(); ++i) {
        if (!Matches(list[i], attributes)) continue;
        if (configs) {
          // Matches beyond the array's capacity are neither stored nor counted.
          if (*count >= size) break;
          configs[*count] = ConfigHandle(i);
        }
        ++*count;
      }
      return true;
    },
    [](TEglHandle, TEglHandle config, int32_t attribute, int32_t* value) -> bool {
      const int index = ConfigIndex(config);
      if (Fake().Failing("eglGetConfigAttrib") || index < 0 || index >= int(Fake().Configs.size()))
        return SetError(egl::BadConfig);
      *value = Fake().Configs[size_t(index)].Get(attribute);
      return true;
    },
    [](TEglHandle, TEglHandle config, TEglHandle share, const int32_t* attributes) -> TEglHandle {
      Fake().Record("eglCreateContext", attributes);
      if (Fake().Failing("eglCreateContext")) return nullptr;
      // The context to share with must still be live; one already destroyed is refused like any
      // sharing under RefuseSharing.
      if (share && (Fake().RefuseSharing || !Fake().FContexts.count(share))) {
        SetError(egl::BadMatch);
        return nullptr;
      }
      // The counter only rises and also serves the surfaces, so a handle is not reused after its
      // object is destroyed and no context equals a surface. The first handle is 0x1010.
      auto handle = reinterpret_cast<TEglHandle>(Fake().FNextHandle += 16);
      // A sharing context joins the group of the one it names; an unshared context opens the next
      // number.
      const int group = share ? Fake().FContexts[share].first : Fake().FNextGroup++;
      Fake().FContexts[handle] = {group, ConfigIndex(config)};
      return handle;
    },
    [](TEglHandle, TEglHandle context) -> bool {
      if (Fake().Failing("eglDestroyContext")) return false;
      // Destroying an unknown handle, or the same one twice, reports BadMatch.
      return Fake().FContexts.erase(context) != 0 || SetError(egl::BadMatch);
    },
    [](TEglHandle, TEglHandle, const int32_t* attributes) -> TEglHandle {
      Fake().Record("eglCreatePbufferSurface", attributes);
      if (Fake().Failing("eglCreatePbufferSurface")) return nullptr;
      auto handle = reinterpret_cast<TEglHandle>(Fake().FNextHandle += 16);
      Fake().FSurfaces.insert(handle);
      return handle;
    },
    [](TEglHandle, TEglHandle surface) -> bool {
      if (Fake().Failing("eglDestroySurface")) return false;
      return Fake().FSurfaces.erase(surface) != 0 || SetError(egl::BadMatch);
    },
    [](TEglHandle, TEglHandle, TEglHandle, TEglHandle context) -> bool {
      if (Fake().Failing("eglMakeCurrent")) return false;
      // The handle is stored unchecked; null releases the current context.
      currentContext = context;
      return true;
    },
    []() -> TEglHandle { return currentContext; },
    [](TEglHandle, TEglHandle) -> bool { return !Fake().Failing("eglSwapBuffers"); },
    [](TEglHandle, int32_t interval) -> bool {
      // Logged as the pair (interval, 0).
      const int32_t list[] = {interval, 0, egl::None};
      // The padding makes a full pair for Record, so the interval is logged as a key: tests find
      // interval 1 with Has(1).
      Fake().Record("eglSwapInterval", list);
      return !Fake().Failing("eglSwapInterval");
    },
    []() -> int32_t {
      // Reading the error resets it, so a second query in a row reports Success.
      const int32_t code = Fake().FError;
      Fake().FError = egl::Success;
      return code;
    },
    [](TEglHandle) -> const char* { return Fake().DriverName.empty() ? nullptr : Fake().DriverName.c_str(); },
};

}  // namespace

int32_t TFakeEglConfig::Get(int32_t attribute) const {
  // A scripted value wins over the defaults below, even when it is 0.
  const auto found = Attributes.find(attribute);
  if (found != Attributes.end()) return found->second;
  switch (attribute) {
    case egl::MaxPbufferWidth: case egl::MaxPbufferHeight: return 4096;
    case egl::SurfaceType: return egl::PbufferBit;
    case egl::RenderableType: return egl::OpenGLBit | egl::OpenGLES2Bit;
    case egl::ColorComponentTypeExt: return egl::ColorComponentTypeFixedExt;
    case egl::ConfigCaveat: return egl::None;
    default: return 0;
  }
}

// FakeConfig(8, 8, 8, 8, 24, 8, 4) gets a buffer size of 32, the sum of the colour and alpha bits,
// and SampleBuffers 1.
TFakeEglConfig FakeConfig(int r, int g, int b, int a, int depth, int stencil, int samples) {
  TFakeEglConfig config;
  config.Attributes = {{egl::RedSize, r},       {egl::GreenSize, g},   {egl::BlueSize, b},
                       {egl::AlphaSize, a},     {egl::DepthSize, depth}, {egl::StencilSize, stencil},
                       {egl::Samples, samples}, {egl::SampleBuffers, samples > 0 ? 1 : 0},
                       {egl::BufferSize, r + g + b + a}};
  return config;
}

// The list is read in steps of two so that a value is never mistaken for a key. A stored value of
// -1 looks like an absent key; Has tells them apart.
int32_t TFakeEglCall::Value(int32_t key) const {
  for (size_t i = 0; i + 1 < Attributes.size(); i += 2)
    if (Attributes[i] == key) return Attributes[i + 1];
  return -1;
}

bool TFakeEglCall::Has(int32_t key) const {
  for (size_t i = 0; i + 1 < Attributes.size(); i += 2)
    if (Attributes[i] == key) return true;
  return false;
}

TFakeEgl::TFakeEgl() {
  instance = this;
  // Clears a context left over from an earlier fake, on this thread only.
  currentContext = nullptr;
  SetEglCalls(&kFakeCalls);
}

TFakeEgl::~TFakeEgl() {
  // The table is withdrawn before instance is cleared, because its functions dereference that
  // pointer.
  SetEglCalls(nullptr);
  currentContext = nullptr;
  instance = nullptr;
}

TFakeEgl* TFakeEgl::Instance() { return instance; }

// Changes the pending error only when a failure is scripted. The script entry stays, so the call
// goes on failing until Heal.
bool TFakeEgl::Failing(const char* call) {
  const auto found = FFailures.find(call);
  if (found == FFailures.end()) return false;
  FError = found->second;
  return true;
}

void TFakeEgl::Record(const char* call, const int32_t* attributes) {
  TFakeEglCall entry{call, {}};
  // Copies the values, so the log does not depend on the caller's array. A null list is logged as
  // an empty one.
  for (const int32_t* a = attributes; a && *a != egl::None; a += 2) {
    entry.Attributes.push_back(a[0]);
    entry.Attributes.push_back(a[1]);
  }
  FLog.push_back(std::move(entry));
}

std::vector<TFakeEglCall> TFakeEgl::CallsOf(const std::string& name) const {
  std::vector<TFakeEglCall> calls;
  std::copy_if(FLog.begin(), FLog.end(), std::back_inserter(calls),
               [&](const TFakeEglCall& c) { return c.Name == name; });
  return calls;
}

// Groups are numbered from 1, so 0 means the context is unknown or already destroyed.
int TFakeEgl::ShareGroup(TEglHandle context) const {
  const auto found = FContexts.find(context);
  return found == FContexts.end() ? 0 : found->second.first;
}

int TFakeEgl::ConfigIndexOf(TEglHandle context) const {
  const auto found = FContexts.find(context);
  return found == FContexts.end() ? -1 : found->second.second;
}
