#pragma once
// The fixture base of tests that draw on the recording GL table: the table with
// the limits the engine asks for at start (texture size, texture units,
// lights), an active recording context on it, and a render-context record
// pointing at that context's state cache and matrix stack.

#include "engine3d/gl_context_manager.h"
#include "engine3d/render_context_info.h"
#include "tests/engine3d/recording_context.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <memory>

namespace engine_test_support {

class TRecordedRenderTest : public ::testing::Test {
protected:
  // Sets the table's limits, then creates and activates the context and points
  // rci at it. A test that needs other limits sets them on gl before this.
  void StartRecordingContext() {
    gl.SetInteger(GL_MAX_TEXTURE_SIZE, {4096});
    gl.SetInteger(GL_MAX_TEXTURE_UNITS, {4});
    gl.SetInteger(GL_MAX_LIGHTS, {8});
    ActivateRecordingContext();
  }
  // The same without setting any limit: the table answers what the test set.
  void ActivateRecordingContext() {
    context.reset(
        static_cast<TRecordingContext*>(GLContextManager()->CreateContext(&TRecordingContext::StaticClass())));
    context->CreateContext(nullptr);
    context->Activate();
    rci.GLStates = &context->GLStates();
    rci.PipelineTransformation = &context->PipelineTransformation();
  }
  void StopRecordingContext() {
    context->Deactivate();
    context->DestroyContext();
  }

  TRecordingGL gl;
  std::unique_ptr<TRecordingContext> context;
  TRenderContextInfo rci{};
};

}  // namespace engine_test_support
