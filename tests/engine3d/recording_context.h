#pragma once
// A context whose platform side is the recording GL table of the thread's
// recorder (TRecordingGL): creation, sharing and activation only flip flags, so
// the engine's context logic runs without a display.

#include "engine3d/gl_context.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <atomic>
#include <functional>

namespace engine_test_support {

class TRecordingContext : public TGLContext {
public:
  ~TRecordingContext() override { DestroyOnFree(); }
  static const TGLContextClass& StaticClass() {
    static const TGLContextClass info("TRecordingContext", &TGLContext::StaticClass(),
                                      &TGLContextClass::Construct<TRecordingContext>);
    return info;
  }
  const TGLContextClass& ClassType() const override { return StaticClass(); }
  bool IsValid() const override { return FCreated; }
  void SwapBuffers() override {}
  TGLOutputDevice RenderOutputDevice() const override { return nullptr; }

  // Applied to the context's table when it is first bound.
  std::function<void(TGLExtensionsAndEntryPoints&)> Flags;
  // What every activation sets the table's multitexture flag to.
  bool Multitexture = true;
  // Whether two created contexts answer that they share their lists.
  bool SharesLists = true;
  bool FailActivation = false;
  std::atomic<int> Activations = 0;
  std::atomic<int> Deactivations = 0;

protected:
  void DoCreateContext(TGLOutputDevice) override { FCreated = true; }
  void DoCreateMemoryContext(TGLOutputDevice, int, int, int) override { FCreated = true; }
  bool DoShareLists(TGLContext* other) override { return SharesLists && IsValid() && other->IsValid(); }
  void DoDestroyContext() override { FCreated = false; }
  void DoActivate() override {
    if (FailActivation) throw EAbort();
    ++Activations;
    if (!GL().FInitialized) {
      BindRecordingTable(GL());
      if (Flags) Flags(GL());
    }
    GL().ARB_multitexture = Multitexture;
  }
  void DoDeactivate() override { ++Deactivations; }

private:
  bool FCreated = false;
};

}  // namespace engine_test_support
