#pragma once
// Fixture bases of the tests of whole stages: drawn on the recording GL
// table, drawn straight on a memory context, or drawn through a scene buffer
// (a fresh engine with its log in a temporary folder, a stage seen by a camera
// and the buffer on a memory context); the last two on Mesa's surfaceless EGL
// platform, their pixels read back.

#include "engine3d/engine_units.h"
#include "engine3d/render_context_info.h"
#include "engine3d/stage_log.h"
#include "engine3d/transformation.h"
#include "engine3d/vector_geometry.h"
#include "platform/ui/component.h"
#include "scene3d/camera.h"
#include "scene3d/stage.h"
#include "scene3d/stage_buffer.h"
#include "tests/engine3d/memory_context_fixture.h"
#include "tests/engine3d/recording_render_fixture.h"
#include "tests/engine3d/working_engine_log.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace scene3d_test_support {

// A stage on the recording context; its objects are drawn in their order and
// none is culled.
class TRecordedStageTest : public engine_test_support::TRecordedRenderTest {
protected:
  // Call after StartRecordingContext.
  void MakeRecordedStage() {
    rci.objectsSorting = osNone;
    rci.visibilityCulling = vcNone;
    form = std::make_unique<TComponent>(nullptr);
    scene = new TGLStage(form.get());
  }
  // The stage goes first: its objects free their lists on the context.
  void TearDown() override {
    form.reset();
    StopRecordingContext();
  }
  // Draws the stage from a clear log, the model matrix the identity.
  void RenderScene() {
    gl.ClearLog();
    rci.PipelineTransformation->SetModelMatrix(IdentityHmgMatrix);
    scene->Objects()->Render(rci);
  }
  // A new object of class T, the last child of the stage's root.
  template <class T>
  T* Add() {
    auto* object = new T(form.get());
    scene->Objects()->AddChild(object);
    return object;
  }

  std::unique_ptr<TComponent> form;
  TGLStage* scene = nullptr;
};

// A stage drawn straight on the memory context, seen from the origin.
class TMemoryStageTest : public engine_test_support::TMemoryContextTest {
protected:
  // Call under ASSERT_NO_FATAL_FAILURE.
  void StartMemoryStage(int size) {
    ASSERT_NO_FATAL_FAILURE(StartMemoryContext(size));
    scene = new TGLStage(&form);
  }
  // The objects free their lists while the context is still there.
  void TearDown() override {
    context->Activate();
    scene->Objects()->DestroyHandles();
    context->Deactivate();
    StopMemoryContext();
  }
  // Clears a size x size frame to the colour and draws the stage through the
  // projection, lit, blended objects last, none culled. The context stays
  // active: EndFrame reads the frame back.
  TGLExtensionsAndEntryPoints& DrawStage(int size, const std::array<uint8_t, 4>& clear,
                                         const TMatrix4f& projection) {
    TGLExtensionsAndEntryPoints& gl = BeginFrame(size, clear);
    TRenderContextInfo rci = ContextRci();
    rci.bufferLighting = true;
    rci.objectsSorting = osRenderBlendedLast;
    rci.visibilityCulling = vcNone;
    SetView(rci, projection);
    scene->Objects()->Render(rci);
    return gl;
  }

  TComponent form{nullptr};
  TGLStage* scene = nullptr;
};

class TMesaStageTest : public ::testing::Test {
protected:
  // Restarts the engine and logs into the temporary folder. Call under
  // ASSERT_NO_FATAL_FAILURE.
  void StartEngine() {
    EngineShutdown();
    EngineStartup();
    ASSERT_TRUE(folder.isValid());
    previousLog = engine_test_support::InstallWorkingEngineLog(folder.path());
  }
  // The form and its stage; with a target, an empty object at the origin
  // first; then the camera, at (0, 0, cameraZ) when given, aimed at the
  // target when both are there.
  void MakeStage(bool withTarget, std::optional<float> cameraZ) {
    form = std::make_unique<TComponent>(nullptr);
    scene = new TGLStage(form.get());
    if (withTarget) target = scene->Objects()->AddNewChild(TGLBaseSceneObject::StaticClass());
    camera = new TGLCamera(form.get());
    if (cameraZ) {
      camera->Position()->SetPoint(0, 0, *cameraZ);
      if (target) camera->SetTargetObject(target);
    }
    scene->Objects()->AddChild(camera);
  }
  // The buffer with that background seeing through the camera; unlit unless
  // lit. OpenBuffer sizes it and creates its memory context.
  void MakeBuffer(TColor background, bool lit) {
    buffer = std::make_unique<TGLStageBuffer>(form.get());
    buffer->SetBackgroundColor(background);
    if (!lit) buffer->SetLighting(false);
    buffer->SetCamera(camera);
  }
  void OpenBuffer(int width, int height) {
    buffer->Resize(0, 0, width, height);
    buffer->CreateRC(nullptr, true, 1);
  }
  // Frees the buffer, then the form with the stage and all its objects, and
  // stops the engine.
  void StopStage() {
    buffer.reset();
    form.reset();
    EngineShutdown();
  }

  QTemporaryDir folder;
  std::unique_ptr<TLogSession> previousLog;
  std::unique_ptr<TComponent> form;
  TGLStage* scene = nullptr;
  TGLBaseSceneObject* target = nullptr;
  TGLCamera* camera = nullptr;
  std::unique_ptr<TGLStageBuffer> buffer;
};

}  // namespace scene3d_test_support
