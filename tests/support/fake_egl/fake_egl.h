#pragma once
// A fake EGL display installed as the platform's EGL table while it lives.
// The test scripts the configurations (listed and chosen in the script's
// order), the display's extensions and driver name; any call can be made to
// fail with an EGL error; the attribute lists of eglChooseConfig,
// eglCreateContext and eglCreatePbufferSurface are logged; the live contexts
// and surfaces are counted. Contexts made sharing note their share group.
//
// Threads: one fake at a time, made and destroyed on the test's thread; the
// current context is tracked per thread.

#include "platform/gl/egl_calls.h"

#include <cstdint>
#include <map>
#include <iterator>
#include <set>
#include <string>
#include <vector>

struct TFakeEglConfig {
  // Attribute -> value; absent attributes read 0, except the pbuffer maxima
  // (4096) and the surface and renderable types (pbuffer, desktop GL and ES 2).
  std::map<int32_t, int32_t> Attributes;
  int32_t Get(int32_t attribute) const;
};

// A configuration of r-g-b-a bits, depth, stencil and samples (sample buffers 1 when samples > 0).
TFakeEglConfig FakeConfig(int r, int g, int b, int a, int depth, int stencil, int samples = 0);

struct TFakeEglCall {
  std::string Name;
  std::vector<int32_t> Attributes;  // up to and without EGL_NONE
  // The value of key in the list (first pair), or -1 when absent.
  int32_t Value(int32_t key) const;
  bool Has(int32_t key) const;
};

class TFakeEgl {
public:
  TFakeEgl();
  ~TFakeEgl();
  TFakeEgl(const TFakeEgl&) = delete;
  TFakeEgl& operator=(const TFakeEgl&) = delete;

  std::vector<TFakeEglConfig> Configs;
  std::string Extensions = "EGL_KHR_create_context EGL_EXT_pixel_format_float EGL_MESA_query_driver";
  std::string DriverName = "swrast";
  // eglCreateContext with a share context fails (EGL_BAD_MATCH) while set.
  bool RefuseSharing = false;

  // Every later call of this name ("eglCreateContext") fails with code.
  void Fail(const std::string& call, int32_t code = 0x3003) { FFailures[call] = code; }
  void Heal(const std::string& call) { FFailures.erase(call); }

  // The logged calls whose name is name, in order.
  std::vector<TFakeEglCall> CallsOf(const std::string& name) const;
  const std::vector<TFakeEglCall>& Log() const { return FLog; }
  void ClearLog() { FLog.clear(); }
  int LiveContexts() const { return static_cast<int>(FContexts.size()); }
  int LiveSurfaces() const { return static_cast<int>(FSurfaces.size()); }
  // The share group of a context handle (each unshared context starts its own).
  int ShareGroup(TEglHandle context) const;
  // The configuration a context was made with, -1 when unknown.
  int ConfigIndexOf(TEglHandle context) const;

  static TFakeEgl* Instance();

  // Used by the table's functions.
  bool Failing(const char* call);
  void Record(const char* call, const int32_t* attributes);
  int32_t FError = 0x3000;
  uint32_t FApi = 0x30A2;
  std::map<TEglHandle, std::pair<int, int>> FContexts;  // handle -> (share group, config index)
  std::set<TEglHandle> FSurfaces;
  intptr_t FNextHandle = 0x1000;
  int FNextGroup = 1;

private:
  std::map<std::string, int32_t> FFailures;
  std::vector<TFakeEglCall> FLog;
};
