// The platform context class on Mesa's surfaceless EGL: sharing with the
// service context, off-screen memory contexts, activation across threads, the
// service context's fall-back when no pbuffer can be made, and texture names
// freed under nested activation or on another thread.

#include "engine3d/engine_units.h"
#include "engine3d/gl_context.h"
#include "engine3d/gl_context_handle.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/gl_win32_context.h"
#include "engine3d/stage_log.h"
#include "tests/engine3d/working_engine_log.h"
#include "tests/support/patience.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace gl_context_mesa_test {

// Opens the platform's share answer to the test.
class TProbeContext : public TGLWin32Context {
public:
  bool ShareAnswer(TGLContext* other) { return DoShareLists(other); }
};

// A platform context whose pbuffer creation always fails.
class TNoPbufferContext : public TGLWin32Context {
public:
  static const TGLContextClass& StaticClass() {
    static const TGLContextClass info("TNoPbufferContext", &TGLWin32Context::StaticClass(),
                                      &TGLContextClass::Construct<TNoPbufferContext>);
    return info;
  }
  const TGLContextClass& ClassType() const override { return StaticClass(); }

protected:
  void DoCreateMemoryContext(TGLOutputDevice, int, int, int) override {
    throw EPBuffer(QStringLiteral("Unabled to create pbuffer."));
  }
};

// A started engine (no service context yet), a working log in a temporary
// folder; shut down at the end, which joins any service thread.
class MesaContexts : public ::testing::Test {
protected:
  void SetUp() override {
    EngineShutdown();
    EngineStartup();
    ASSERT_TRUE(folder.isValid());
    engine_test_support::InstallWorkingEngineLog(folder.path());
  }
  void TearDown() override {
    contexts.clear();
    EngineShutdown();
  }
  template <class T = TProbeContext>
  T* Make() {
    auto* context = new T();
    context->SetManager(GLContextManager());
    contexts.emplace_back(context);
    return context;
  }
  QString Log() const {
    QFile file(folder.path() + "/engine.log");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  // Runs task in the service thread and waits for it.
  void OnService(const TTaskProcedure& task) { GLContextManager()->QueueServiceTask(task); }

  QTemporaryDir folder;
  std::vector<std::unique_ptr<TGLContext>> contexts;
};

TEST_F(MesaContexts, ContextsMadeAfterTheServiceContextShareNames) {
  TProbeContext* loner = Make();
  loner->CreateContext(nullptr);  // before the service context: a group of its own
  GLContextManager()->StartServiceContext();
  ASSERT_NE(GetServiceContext(), nullptr);
  ASSERT_TRUE(GetServiceContext()->IsValid()) << Log().toStdString();

  TProbeContext* a = Make();
  TProbeContext* b = Make();
  TProbeContext* uncreated = Make();
  a->CreateContext(nullptr);
  b->CreateContext(nullptr);
  EXPECT_TRUE(a->ShareAnswer(b));
  EXPECT_FALSE(a->ShareAnswer(loner)) << "another share group";
  EXPECT_FALSE(a->ShareAnswer(uncreated)) << "no context yet";
  const std::vector<TGLContext*> shared = b->SharedContextsSnapshot();
  EXPECT_NE(std::find(shared.begin(), shared.end(), a), shared.end()) << "A and B list each other";

  TGLListHandle list;
  a->Activate();
  const GLuint name = list.AllocateHandle();
  ASSERT_NE(name, 0u);
  list.NewList(GL_COMPILE);
  a->GL().ClearColor(0, 0, 0, 1);
  list.EndList();
  a->Deactivate();

  b->Activate();
  EXPECT_EQ(list.AllocateHandle(), name) << "B takes A's name";
  EXPECT_TRUE(b->GL().IsList(name)) << "A's list is a list in B";
  b->Deactivate();
  loner->Activate();
  EXPECT_FALSE(loner->GL().IsList(name)) << "not in a context of another group";
  loner->Deactivate();
  list.DestroyHandle();
}

TEST_F(MesaContexts, AMemoryContextRendersAndReadsBackItsPixels) {
  TProbeContext* context = Make();
  TGLOffscreenDevice device{64, 32};
  context->CreateMemoryContext(&device, 64, 32, 1);
  EXPECT_EQ(context->RenderOutputDevice(), &device);
  context->Activate();
  TGLExtensionsAndEntryPoints& gl = context->GL();
  GLint viewport[4] = {};
  gl.GetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 64);
  EXPECT_EQ(viewport[3], 32);
  gl.ClearColor(1, 0, 0, 1);
  gl.Clear(GL_COLOR_BUFFER_BIT);
  gl.Color3f(0, 1, 0);
  gl.Begin(GL_QUADS);  // the left half, in the default (identity) matrices
  gl.Vertex2f(-1, -1);
  gl.Vertex2f(0, -1);
  gl.Vertex2f(0, 1);
  gl.Vertex2f(-1, 1);
  gl.End();
  std::vector<uint8_t> pixels(64 * 32 * 4);
  gl.ReadPixels(0, 0, 64, 32, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  context->Deactivate();
  auto at = [&](int x, int y) {
    const uint8_t* p = &pixels[size_t(y * 64 + x) * 4];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(at(5, 5), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(at(20, 30), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(at(40, 5), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(at(63, 31), (std::array<int, 3>{255, 0, 0}));
}

TEST_F(MesaContexts, MemoryContextRefusals) {
  struct TCase {
    int width, height, buffers;
    const char* message;
  };
  const TCase cases[] = {
      {16, 16, 2, "Format not supported for pbuffer operation."},
      {0, 16, 1, "Unabled to create pbuffer."},
  };
  for (const TCase& c : cases) {
    TProbeContext* context = Make();
    try {
      context->CreateMemoryContext(nullptr, c.width, c.height, c.buffers);
      ADD_FAILURE() << c.message << ": created";
    } catch (const EPBuffer& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_FALSE(context->IsValid());
  }
}

TEST_F(MesaContexts, AnActivationOnAWorkerMakesTheMainThreadWait) {
  TProbeContext* context = Make();
  context->CreateContext(nullptr);
  std::promise<void> active;
  std::atomic<bool> released = false;
  std::thread worker([&] {
    context->Activate();
    active.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    released = true;
    context->Deactivate();
  });
  ASSERT_EQ(active.get_future().wait_for(kPatience), std::future_status::ready);
  // Held for 300 ms after this: the activation returns only once the worker
  // let go (however late a busy machine runs this thread, not before).
  context->Activate();
  EXPECT_TRUE(released) << "activated while the worker held it";
  EXPECT_FALSE(context->ActivationFailed()) << Log().toStdString();
  EXPECT_NE(context->GL().GetString(GL_VERSION), nullptr);
  context->Deactivate();
  worker.join();
}

TEST_F(MesaContexts, AnActivationEGLRefusesIsLoggedAndCountsWithoutTheTable) {
  TProbeContext* context = Make();
  context->CreateContext(nullptr);
  // A bare EGL hold on another thread (outside the engine's lock): EGL refuses the second thread.
  std::promise<void> held;
  std::promise<void> done;
  std::thread holder([&] {
    const_cast<TEglContext&>(context->RC()).MakeCurrent();
    held.set_value();
    done.get_future().wait_for(kPatience);
    const_cast<TEglContext&>(context->RC()).Release();
  });
  ASSERT_EQ(held.get_future().wait_for(kPatience), std::future_status::ready);
  context->Activate();
  EXPECT_TRUE(context->ActivationFailed());
  EXPECT_THROW(ThreadGLFunctions().GetError(), EOpenGLError) << "no unloaded table is reached";
  context->Deactivate();
  done.set_value();
  holder.join();
  EXPECT_TRUE(Log().contains("Context activation failed: 3002, EGL_BAD_ACCESS")) << Log().toStdString();
  context->Activate();
  EXPECT_FALSE(context->ActivationFailed()) << "the next activation starts afresh";
  context->Deactivate();
}

TEST_F(MesaContexts, WithoutPbuffersTheServiceContextIsSurfaceless) {
  RegisterContextClass(TNoPbufferContext::StaticClass());
  GLContextManager()->StartServiceContext();
  auto* service = dynamic_cast<TNoPbufferContext*>(GetServiceContext());
  ASSERT_NE(service, nullptr);
  EXPECT_TRUE(service->IsValid());
  EXPECT_FALSE(service->HasSurface());
  std::string version;
  OnService([&] { version = reinterpret_cast<const char*>(ThreadGLFunctions().GetString(GL_VERSION)); });
  EXPECT_FALSE(version.empty());
  EXPECT_TRUE(Log().contains("TServiceContextThread: can't initialize memory rendering context. Try initialize common context."))
      << Log().toStdString();
}

// A name that GL knows as a texture in the current context (a name counts
// once it was bound).
GLuint BoundTexture(TGLContext* context, TGLTextureHandle& handle) {
  const GLuint name = handle.AllocateHandle();
  context->GLStates().SetTextureBinding(0, ttTexture2D, name);
  context->GLStates().SetTextureBinding(0, ttTexture2D, 0);
  return name;
}

bool IsTexture(TGLContext* context, GLuint name) { return context->GL().IsTexture(name) != GL_FALSE; }

TEST_F(MesaContexts, ATextureFreedUnderNestedActivationLeavesTheDepthAndDeletesEachNameInItsContext) {
  // Two contexts that share nothing: the same numbers name different textures.
  TProbeContext* a = Make();
  TProbeContext* b = Make();
  a->CreateContext(nullptr);
  b->CreateContext(nullptr);
  TGLTextureHandle keeper;  // A's first name, the number B's first name has too
  b->Activate();
  auto texture = std::make_unique<TGLTextureHandle>();
  const GLuint inB = BoundTexture(b, *texture);
  b->Deactivate();
  a->Activate();
  const GLuint kept = BoundTexture(a, keeper);
  const GLuint inA = BoundTexture(a, *texture);
  ASSERT_EQ(kept, inB) << "the case where deleting B's name through A would delete A's keeper";
  a->Activate();

  texture.reset();
  EXPECT_EQ(ThreadCurrentContext(), a);
  EXPECT_EQ(a->ActivationCount(), 2);
  EXPECT_FALSE(IsTexture(a, inA));
  EXPECT_TRUE(IsTexture(a, kept)) << "B's name was deleted in B";
  EXPECT_EQ(a->GL().GetError(), static_cast<GLenum>(GL_NO_ERROR));
  a->Deactivate();
  a->Deactivate();
  b->Activate();
  EXPECT_FALSE(IsTexture(b, inB));
  b->Deactivate();
  EXPECT_EQ(a->OwnedHandlesCount(), 1);
  EXPECT_EQ(b->OwnedHandlesCount(), 0);
  a->Activate();
  keeper.DestroyHandle();
  a->Deactivate();
}

TEST_F(MesaContexts, ATextureFreedOnAnotherThreadIsDeletedThereUnlessItsContextIsInUse) {
  TProbeContext* context = Make();
  context->CreateContext(nullptr);
  auto idle = std::make_unique<TGLTextureHandle>();
  auto busy = std::make_unique<TGLTextureHandle>();
  context->Activate();
  const GLuint idleName = BoundTexture(context, *idle);
  const GLuint busyName = BoundTexture(context, *busy);
  context->Deactivate();

  // Nobody holds the context: the worker takes it and deletes the name.
  std::thread([&] { idle.reset(); }).join();
  EXPECT_EQ(ThreadCurrentContext(), nullptr);

  // This thread holds it: the worker neither waits for it nor takes it.
  context->Activate();
  auto freed = std::async(std::launch::async, [&] { busy.reset(); });
  const bool finished = freed.wait_for(kPatience) == std::future_status::ready;
  EXPECT_TRUE(finished) << "the worker waited for a context this thread holds";
  if (!finished) {
    context->Deactivate();
    freed.wait();
    context->Activate();
  }
  EXPECT_FALSE(IsTexture(context, idleName));
  EXPECT_TRUE(IsTexture(context, busyName)) << "left to its context";
  EXPECT_EQ(context->ActivationCount(), 1);
  context->Deactivate();
  EXPECT_TRUE(Log().contains(QStringLiteral("GL name %1 is left to its context: the context is in use on another thread")
                                 .arg(busyName)))
      << Log().toStdString();
}

}  // namespace gl_context_mesa_test
