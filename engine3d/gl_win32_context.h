#pragma once
// TGLWin32Context: the platform context class, on EGL (Mesa's surfaceless
// platform; the name is the one the rest of the engine knows it by).
//
// EGL shares lists only when a context is created, so every context is made
// sharing with the service context when one exists (and joins its shared
// list); otherwise with the context given earlier to ShareLists. A memory
// context draws into a pbuffer of its size (RGBA 8 bits a channel, 24-bit
// depth, 8-bit stencil); an ordinary one into its device's pbuffer, or into
// nothing (surfaceless) without a device.
//
// Threads: as TGLContext.

#include "engine3d/gl_context.h"
#include "platform/gl/egl_context.h"

#include <memory>

class TGLWin32Context : public TGLContext {
public:
  TGLWin32Context() = default;
  ~TGLWin32Context() override;

  static const TGLContextClass& StaticClass();
  const TGLContextClass& ClassType() const override { return StaticClass(); }

  bool IsValid() const override { return FRC.IsValid(); }
  // Only with a surface and rcoDoubleBuffered.
  void SwapBuffers() override;
  TGLOutputDevice RenderOutputDevice() const override { return FDevice; }

  // The EGL context (for tests and the viewer's frame read-back).
  const TEglContext& RC() const { return FRC; }
  bool HasSurface() const { return FRC.HasSurface(); }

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

private:
  // Creates the EGL context w x h (0 x 0: surfaceless), sharing as the class
  // comment says. EEglError passes through.
  void CreateSharing(int width, int height);

  TEglContext FRC;
  TGLOutputDevice FDevice = nullptr;
  TGLWin32Context* FShareContext = nullptr;
  // Contexts created sharing hold the same group.
  std::shared_ptr<int> FShareGroup;
};

// The platform unit's start-up: registers TGLWin32Context.
void GLWin32ContextUnitInitialization();
