#pragma once
// The fixture base of tests that draw on Mesa's surfaceless EGL platform
// through a bare memory context and read the pixels back: a fresh engine with
// its log in a temporary folder, the context, and the steps of one frame.

#include "engine3d/engine_units.h"
#include "engine3d/gl_context.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/gl_win32_context.h"
#include "engine3d/render_context_info.h"
#include "engine3d/transformation.h"
#include "engine3d/vector_geometry.h"
#include "tests/engine3d/working_engine_log.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine_test_support {

class TMemoryContextTest : public ::testing::Test {
protected:
  // Restarts the engine, logs into the temporary folder and creates a
  // size x size memory context. Call under ASSERT_NO_FATAL_FAILURE.
  void StartMemoryContext(int size) {
    EngineShutdown();
    EngineStartup();
    ASSERT_TRUE(folder.isValid());
    InstallWorkingEngineLog(folder.path());
    context = std::make_unique<TGLWin32Context>();
    context->SetManager(GLContextManager());
    context->CreateMemoryContext(nullptr, size, size, 1);
  }
  // Leaves no context current on the thread, frees the context and stops the
  // engine.
  void StopMemoryContext() {
    while (ThreadCurrentContext()) ThreadCurrentContext()->Deactivate();
    context.reset();
    EngineShutdown();
  }

  // Activates the context, sets a size x size viewport and clears it to the
  // colour (alpha 1).
  TGLExtensionsAndEntryPoints& BeginFrame(int size, float red, float green, float blue) {
    context->Activate();
    TGLExtensionsAndEntryPoints& gl = context->GL();
    gl.Viewport(0, 0, size, size);
    gl.ClearColor(red, green, blue, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    return gl;
  }
  // The same with the colour as bytes (red, green, blue first).
  template <size_t N>
  TGLExtensionsAndEntryPoints& BeginFrame(int size, const std::array<uint8_t, N>& clear) {
    static_assert(N >= 3);
    return BeginFrame(size, clear[0] / 255.0f, clear[1] / 255.0f, clear[2] / 255.0f);
  }
  // A render-context record on the context's state cache and matrix stack.
  TRenderContextInfo ContextRci() {
    TRenderContextInfo rci{};
    rci.GLStates = &context->GLStates();
    rci.PipelineTransformation = &context->PipelineTransformation();
    return rci;
  }
  // Looks through the projection from the origin: view and model identity.
  static void SetView(TRenderContextInfo& rci, const TMatrix4f& projection) {
    rci.PipelineTransformation->SetProjectionMatrix(projection);
    rci.PipelineTransformation->SetViewMatrix(IdentityHmgMatrix);
    rci.PipelineTransformation->SetModelMatrix(IdentityHmgMatrix);
  }
  // The size x size frame, RGBA, bottom row first; the drawing must have left
  // no GL error.
  std::vector<uint8_t> ReadFrame(int size) {
    TGLExtensionsAndEntryPoints& gl = context->GL();
    std::vector<uint8_t> pixels(size_t(size) * size_t(size) * 4);
    gl.ReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    return pixels;
  }
  // ReadFrame, then the context is deactivated.
  std::vector<uint8_t> EndFrame(int size) {
    std::vector<uint8_t> pixels = ReadFrame(size);
    context->Deactivate();
    return pixels;
  }

  QTemporaryDir folder;
  std::unique_ptr<TGLWin32Context> context;
};

}  // namespace engine_test_support
