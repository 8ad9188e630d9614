#pragma once
// A GL context for tests: created on Mesa's surfaceless EGL platform (no X),
// made current on the calling thread with its function table loaded and set
// as the thread's table; all undone on destruction. Creation failures
// propagate, so a test without a GL display fails instead of skipping.

#include "platform/gl/egl_context.h"
#include "platform/gl/gl_functions.h"
#include "platform/gl/thread_gl_table.h"

class TGLTestContext {
public:
  // width x height > 0: with a pbuffer of that size; else surfaceless.
  explicit TGLTestContext(int width = 0, int height = 0, const TEglContext* share = nullptr) {
    Context.Create(share, width, height);
    Context.MakeCurrent();
    GL.Initialize();
    SetThreadGLTable(&GL);
  }
  ~TGLTestContext() {
    SetThreadGLTable(nullptr);
    GL.Close();
    Context.Destroy();
  }
  TGLTestContext(const TGLTestContext&) = delete;
  TGLTestContext& operator=(const TGLTestContext&) = delete;

  TEglContext Context;
  TGLExtensionsAndEntryPoints GL;
};
