// Rendering contexts and GL names per context, against a context class whose
// platform slots only install the recording GL table: nested activation,
// property locks, per-context activation failure, name sharing between
// contexts that share lists, deletion and the manager's registry.

#include "engine3d/engine_units.h"
#include "engine3d/gl_context.h"
#include "engine3d/gl_context_handle.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/gl_win32_context.h"
#include "engine3d/stage_log.h"
#include "platform/gl/thread_gl_table.h"
#include "platform/rtl/assertions.h"
#include "tests/support/recording_gl/recording_gl.h"
#include "tests/engine3d/working_engine_log.h"
#include "tests/engine3d/recording_context.h"
#include "tests/support/patience.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace gl_context_test {


using engine_test_support::TRecordingContext;

// Every test starts with the engine running, a log in a fresh temporary folder and the recording
// table gl, and then checks GL traffic through gl and reported errors through Log(). Contexts are
// locals of the test bodies, so they die before TearDown and can still reach both. TearDown does
// not shut the engine down, so the context manager and its counts carry over from one test to the
// next.
class GLContexts : public ::testing::Test {
protected:
  // A failed ASSERT here leaves SetUp early, and gtest then skips the test body.
  void SetUp() override {
    EngineStartup();
    ASSERT_TRUE(folder.isValid());
    // The session that was installed before is kept here and handed back in TearDown, so the next
    // user of the engine log does not write into a folder that is gone.
    previous = engine_test_support::InstallWorkingEngineLog(folder.path());
    // The tests below bind textures on units 0 to 2, which fits the four units reported here.
    gl.SetInteger(GL_MAX_TEXTURE_IMAGE_UNITS, {4});
  }
  void TearDown() override { SetEngineLog(std::move(previous)); }

  // Goes through the manager, so the context is registered as in real use. The caller owns the
  // result. With create = false the context stays without a rendering context, which the refusal
  // test needs.
  std::unique_ptr<TRecordingContext> Make(bool create = true) {
    // The unchecked cast holds because the manager is given TRecordingContext's own class object
    // to construct from.
    std::unique_ptr<TRecordingContext> context(static_cast<TRecordingContext*>(
        GLContextManager()->CreateContext(&TRecordingContext::StaticClass())));
    if (create) context->CreateContext(nullptr);
    return context;
  }
  // Reads the file anew on each call. A log that cannot be opened gives an empty string, so a test
  // looking for a message then fails instead of passing unnoticed.
  QString Log() const {
    QFile file(folder.path() + "/engine.log");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  QTemporaryDir folder;
  std::unique_ptr<TLogSession> previous;
  TRecordingGL gl;
};

// The activation count goes 1, 2, 1, 0 here, while the platform slots run once on the way up and
// once on the way down. The thread's GL table follows the same outermost steps: the context's
// table while it is current, the placeholder afterwards.
TEST_F(GLContexts, NestedActivationMakesCurrentOnceAndAThirdDeactivateFailsTheAssertion) {
  auto context = Make();
  context->Activate();
  context->Activate();
  EXPECT_EQ(ThreadCurrentContext(), context.get());
  EXPECT_EQ(&ThreadGLFunctions(), &context->GL());
  EXPECT_EQ(context->Activations, 1) << "the platform activates only the outermost time";
  context->Deactivate();
  EXPECT_EQ(ThreadCurrentContext(), context.get()) << "still active after the inner deactivation";
  context->Deactivate();
  EXPECT_EQ(ThreadCurrentContext(), nullptr);
  EXPECT_FALSE(context->Active());
  EXPECT_EQ(context->Deactivations, 1);
  EXPECT_EQ(&ThreadGLFunctions(), &PlaceholderGLTable());
  try {
    context->Deactivate();
    FAIL() << "a third Deactivate passed";
  } catch (const EAssertionFailed& e) {
    // The whole text is compared, unit name and line number included, so the assertion in the
    // context code has to keep both.
    EXPECT_STREQ(e.what(), "Assertion failure (gl_context, line 1851)");
  }
}

// Outside an activation the thread is served by the placeholder table, whose entries raise instead
// of calling GL. The same call is made in both states to show that only the activation makes the
// difference.
TEST_F(GLContexts, GLCallsWithoutAnActiveContextRaiseNamingTheCall) {
  auto context = Make();
  context->Activate();
  EXPECT_EQ(ThreadGLFunctions().GenLists(1), 1u) << "the context's recording table answers while active";
  context->Deactivate();
  try {
    ThreadGLFunctions().GenLists(1);
    FAIL() << "a GL call without a context went through";
  } catch (const EOpenGLError& e) {
    EXPECT_NE(std::string(e.what()).find("glGenLists"), std::string::npos) << e.what();
  }
}

// SetActive(false) takes the count from 3 to 0 in one call, yet the platform deactivates once.
// SetActive(true) is no mirror of it: it adds a single activation and does not bring back the
// earlier depth.
TEST_F(GLContexts, ActiveFalseUnwindsEveryNestedActivation) {
  auto context = Make();
  for (int i = 0; i < 3; ++i) context->Activate();
  EXPECT_EQ(context->ActivationCount(), 3);
  context->SetActive(false);
  EXPECT_EQ(context->ActivationCount(), 0);
  EXPECT_EQ(ThreadCurrentContext(), nullptr);
  EXPECT_EQ(context->Deactivations, 1);
  // The lock was left as often as it was taken: another thread may now activate it.
  auto other = std::async(std::launch::async, [&] {
    TRecordingGL workerGL;
    context->Activate();
    const bool current = ThreadCurrentContext() == context.get();
    context->Deactivate();
    return current;
  });
  // The lock is tied to the thread that took it, so a leftover hold would not show on this thread.
  // That is why the check activates from a worker and limits the wait.
  ASSERT_EQ(other.wait_for(kPatience), std::future_status::ready) << "the context stayed locked";
  EXPECT_TRUE(other.get());
  context->SetActive(true);
  EXPECT_EQ(context->ActivationCount(), 1);
  context->SetActive(false);
}

// A's count is 1 while B is current, so A's second activation would nest under a context that is
// not current. A first activation on top of another context is accepted, as B's shows; going back
// to one further down is not.
TEST_F(GLContexts, ActivatingAnotherContextsNestingOnTheSameThreadFailsTheAssertion) {
  auto a = Make();
  auto b = Make();
  a->Activate();
  b->Activate();
  try {
    a->Activate();
    FAIL() << "nested activation under another context passed";
  } catch (const EAssertionFailed& e) {
    EXPECT_STREQ(e.what(), "vCurrentGLContext <> Self (gl_context, line 1842)");
  }
  // The refused call left the count as it was, so it must not be paired with a Deactivate.
  EXPECT_EQ(a->ActivationCount(), 1);
  b->Deactivate();
  // A is still counted active but no longer current: only its freeing releases it.
}

// Each refusal has to raise EGLContext with its exact text; an exception of another type leaves
// the loop and fails the test. The two contexts are reused across the cases, so a refusal must
// also leave them as they were.
TEST_F(GLContexts, RefusalsOfContextOperations) {
  auto uncreated = Make(false);
  auto created = Make();
  struct TCase {
    const char* what;
    std::function<void()> operation;
    const char* message;
  };
  const TCase cases[] = {
      {"activate before creation", [&] { uncreated->Activate(); }, "Context not created"},
      {"create twice", [&] { created->CreateContext(nullptr); }, "Context already created"},
      {"create a memory context on a valid one", [&] { created->CreateMemoryContext(nullptr, 1, 1); },
       "Context already created"},
      {"register twice", [&] { GLContextManager()->AddContext(created.get()); }, "Invalid context registration"},
      {"remove a notification nobody added", [&] { GLContextManager()->RemoveNotification(created.get()); },
       "Invalid notification removal"},
  };
  for (const TCase& c : cases) {
    try {
      c.operation();
      ADD_FAILURE() << c.what << ": passed";
    } catch (const EGLContext& e) {
      EXPECT_STREQ(e.what(), c.message) << c.what;
    }
  }
  // The refused activation left nothing held: the context activates once created.
  uncreated->CreateContext(nullptr);
  uncreated->Activate();
  EXPECT_EQ(ThreadCurrentContext(), uncreated.get());
  uncreated->Deactivate();
}

// Each case pairs a setter with a check that the default still stands, and each new value differs
// from that default, such as 16 against 32 for ColorBits. One table can therefore prove both
// halves: refused while active, stored while inactive.
TEST_F(GLContexts, PropertiesAreLockedWhileActive) {
  auto context = Make();
  struct TCase {
    const char* name;
    std::function<void()> set;
    std::function<bool()> unchanged;
  };
  TGLContext& c = *context;
  const TCase cases[] = {
      {"ColorBits", [&] { c.SetColorBits(16); }, [&] { return c.ColorBits() == 32; }},
      {"AlphaBits", [&] { c.SetAlphaBits(8); }, [&] { return c.AlphaBits() == 0; }},
      {"DepthBits", [&] { c.SetDepthBits(24); }, [&] { return c.DepthBits() == 0; }},
      {"StencilBits", [&] { c.SetStencilBits(8); }, [&] { return c.StencilBits() == 0; }},
      {"AccumBits", [&] { c.SetAccumBits(8); }, [&] { return c.AccumBits() == 0; }},
      {"AuxBuffers", [&] { c.SetAuxBuffers(1); }, [&] { return c.AuxBuffers() == 0; }},
      {"AntiAliasing", [&] { c.SetAntiAliasing(aa4x); }, [&] { return c.AntiAliasing() == aaDefault; }},
      {"Layer", [&] { c.SetLayer(clOverlay1); }, [&] { return c.Layer() == clMainPlane; }},
      {"Options", [&] { c.SetOptions(rcoDoubleBuffered); }, [&] { return c.Options().Empty(); }},
      {"Acceleration", [&] { c.SetAcceleration(chaSoftware); }, [&] { return c.Acceleration() == chaUnknown; }},
  };
  c.Activate();
  for (const TCase& x : cases) {
    try {
      x.set();
      ADD_FAILURE() << x.name << " changed while active";
    } catch (const EGLContext& e) {
      EXPECT_STREQ(e.what(), "Cannot alter an active context") << x.name;
    }
    // Checked after the exception as well, because a setter that stored first and raised
    // afterwards would pass the message check alone.
    EXPECT_TRUE(x.unchanged()) << x.name;
  }
  c.Deactivate();
  for (const TCase& x : cases) {
    x.set();
    EXPECT_FALSE(x.unchanged()) << x.name << " not stored while inactive";
  }
}

// The failure mark belongs to the context, not to the process or the thread. Were it shared, the
// worker's failure would make the healthy context on this thread skip its platform deactivation
// and stay current there.
TEST_F(GLContexts, AFailedActivationOnOneThreadLeavesAnotherThreadsDeactivationAlone) {
  auto healthy = Make();
  auto failing = Make();
  failing->FailActivation = true;
  healthy->Activate();
  auto worker = std::async(std::launch::async, [&] {
    failing->Activate();  // swallowed
    const bool failed = failing->ActivationFailed();
    // A swallowed failure still counts as an activation, so it is paired with a Deactivate like a
    // good one.
    failing->Deactivate();
    return failed;
  });
  ASSERT_EQ(worker.wait_for(kPatience), std::future_status::ready);
  // get() also rethrows whatever the worker raised, such as a failed assertion in Deactivate.
  EXPECT_TRUE(worker.get());
  EXPECT_EQ(failing->Deactivations, 0) << "the failed context's platform deactivation is skipped";
  healthy->Deactivate();
  EXPECT_EQ(healthy->Deactivations, 1) << "another context's deactivation still reaches the platform";
  EXPECT_FALSE(healthy->ActivationFailed());
}

// One handle object keeps a separate entry for each context. A context that shares lists with one
// already holding a name takes over that name and its changed flag; an unrelated context generates
// a name of its own, which starts out needing data.
TEST_F(GLContexts, ATextureNameIsSharedWithItsFlagOnlyBetweenSharingContexts) {
  auto a = Make();
  auto b = Make();
  auto c = Make();
  a->ShareLists(b.get());
  // The list of sharing contexts includes the context itself, here in first place.
  ASSERT_EQ(b->SharedContextsSnapshot(), (std::vector<TGLContext*>{b.get(), a.get()}));
  TGLTextureHandle texture;

  a->Activate();
  const GLuint name = texture.AllocateHandle();
  ASSERT_NE(name, 0u);
  EXPECT_TRUE(texture.IsDataNeedUpdate()) << "a fresh name needs its data";
  texture.NotifyDataUpdated();
  EXPECT_FALSE(texture.IsDataNeedUpdate());
  a->Deactivate();

  b->Activate();
  EXPECT_EQ(texture.Handle(), 0u) << "no name in B before it asks";
  EXPECT_EQ(texture.AllocateHandle(), name);
  EXPECT_FALSE(texture.IsDataNeedUpdate()) << "B takes A's changed flag";
  EXPECT_TRUE(texture.IsShared());
  b->Deactivate();

  c->Activate();
  const GLuint own = texture.AllocateHandle();
  EXPECT_NE(own, name);
  EXPECT_TRUE(texture.IsDataNeedUpdate()) << "an unshared context's new name needs its data";
  EXPECT_FALSE(texture.IsShared());
  c->Deactivate();
  // A and B use one generated name and C another, which makes two calls. The owned counts still
  // add up to three, since A and B each list the handle.
  EXPECT_EQ(gl.CountOf("glGenTextures"), 2u);
  EXPECT_EQ(a->OwnedHandlesCount() + b->OwnedHandlesCount() + c->OwnedHandlesCount(), 3);
}

// The changed flag moves for the whole share group: an update in B also settles A. The last check
// runs with no context active, so it looks at the handle's entries and not at a current context.
TEST_F(GLContexts, ChangesOfDataMarkEveryContextAgain) {
  auto a = Make();
  auto b = Make();
  a->ShareLists(b.get());
  TGLListHandle list;
  a->Activate();
  list.AllocateHandle();
  list.NotifyDataUpdated();
  EXPECT_TRUE(list.IsDataComplitelyUpdated());
  list.NotifyChangesOfData();
  EXPECT_FALSE(list.IsDataComplitelyUpdated());
  a->Deactivate();
  b->Activate();
  list.AllocateHandle();
  EXPECT_TRUE(list.IsDataNeedUpdate());
  list.NotifyDataUpdated();  // clears it in every sharing context
  b->Deactivate();
  EXPECT_TRUE(list.IsDataComplitelyUpdated());
}

// One kind of handle for the deletion test: how to build it, and the GL call that has to show up
// when its name is deleted.
struct THandleKind {
  const char* name;
  std::function<std::unique_ptr<TGLContextHandle>()> make;
  const char* deleteCall;
};

class SharedNameDeletion : public GLContexts, public ::testing::WithParamInterface<THandleKind> {};

// A and B hold the same name, so deleting once per entry would free a number that GL may already
// have given out again. One delete call must clear both entries and both owned lists.
TEST_P(SharedNameDeletion, DestroyHandleDeletesASharedNameOnce) {
  auto a = Make();
  auto b = Make();
  a->ShareLists(b.get());
  std::unique_ptr<TGLContextHandle> handle = GetParam().make();
  a->Activate();
  const GLuint name = handle->AllocateHandle();
  a->Deactivate();
  b->Activate();
  EXPECT_EQ(handle->AllocateHandle(), name);
  b->Deactivate();
  // Drops the calls made while allocating, so the counts below belong to DestroyHandle alone.
  gl.ClearLog();

  // No context is active at this point, so the handle has to activate one by itself and leave the
  // thread without one afterwards.
  handle->DestroyHandle();
  EXPECT_EQ(gl.CountOf(GetParam().deleteCall), 1u);
  EXPECT_FALSE(handle->IsAllocatedForContext(a.get()));
  EXPECT_FALSE(handle->IsAllocatedForContext(b.get()));
  EXPECT_EQ(a->OwnedHandlesCount(), 0);
  EXPECT_EQ(b->OwnedHandlesCount(), 0);
  EXPECT_EQ(ThreadCurrentContext(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    GLContexts, SharedNameDeletion,
    ::testing::Values(THandleKind{"list", [] { return std::make_unique<TGLListHandle>(); }, "glDeleteLists"},
                      THandleKind{"texture", [] { return std::make_unique<TGLTextureHandle>(); }, "glDeleteTextures"},
                      THandleKind{"pixel buffer", [] { return std::make_unique<TGLUnpackPBOHandle>(); },
                                  "glDeleteBuffers"}),
    [](const ::testing::TestParamInfo<THandleKind>& info) {
      // gtest accepts only letters, digits and underscores in these names, so "pixel buffer"
      // becomes "pixel_buffer".
      std::string n = info.param.name;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

// The list exists only in A while B is current. The deletion has to switch to A and then give the
// thread back to B, or the caller's next GL calls would land in the wrong context.
TEST_F(GLContexts, DestroyHandleRestoresTheContextThatWasCurrent) {
  auto a = Make();
  auto b = Make();
  TGLListHandle list;
  a->Activate();
  list.AllocateHandle();
  a->Deactivate();
  b->Activate();
  list.DestroyHandle();
  EXPECT_EQ(ThreadCurrentContext(), b.get());
  EXPECT_EQ(gl.CountOf("glDeleteLists"), 1u);
  b->Deactivate();
}

// The deletion in B throws, and the name in A must still be deleted. DestroyHandle passes the
// exception on once it is through; the destructor writes it to the log instead. Both must bring
// back A at depth 2.
TEST_F(GLContexts, AFailedDeletionGoesOnWithTheOtherNamesAndIsLoggedWhenTheHandleIsFreed) {
  auto a = Make();
  auto b = Make();
  std::vector<TGLContext*> deletedIn;
  const auto makeHandle = [&](std::unique_ptr<TGLVirtualHandle>& handle) {
    handle = std::make_unique<TGLVirtualHandle>();
    // Both contexts get the number 5, but they share nothing, so these count as two names and
    // OnDestroy runs once in each context.
    handle->OnAllocate = [](TGLVirtualHandle*, GLuint& name) { name = 5; };
    handle->OnDestroy = [&](TGLVirtualHandle*, GLuint&) {
      deletedIn.push_back(ThreadCurrentContext());
      if (ThreadCurrentContext() == b.get()) throw std::runtime_error("the driver said no");
    };
    for (TRecordingContext* context : {a.get(), b.get()}) {
      context->Activate();
      handle->AllocateHandle();
      context->Deactivate();
    }
  };
  // Declared after the contexts and deletedIn, so it is destroyed before the things its callbacks
  // refer to.
  std::unique_ptr<TGLVirtualHandle> handle;
  makeHandle(handle);
  a->Activate();
  a->Activate();
  EXPECT_THROW(handle->DestroyHandle(), std::runtime_error);
  EXPECT_EQ(deletedIn, (std::vector<TGLContext*>{b.get(), a.get()})) << "each name in its own context";
  EXPECT_FALSE(handle->IsAllocatedForContext(a.get()));
  EXPECT_FALSE(handle->IsAllocatedForContext(b.get()));
  EXPECT_EQ(ThreadCurrentContext(), a.get());
  EXPECT_EQ(a->ActivationCount(), 2);

  a->Deactivate();
  a->Deactivate();
  // The first round has already removed the old handle's names, so replacing it here deletes
  // nothing more. The new handle is allocated in both contexts again, which needs A fully
  // deactivated first.
  makeHandle(handle);
  deletedIn.clear();
  a->Activate();
  a->Activate();
  handle.reset();  // a destructor lets nothing out
  EXPECT_EQ(deletedIn, (std::vector<TGLContext*>{b.get(), a.get()}));
  EXPECT_TRUE(Log().contains("Exception in TGLContextHandle.DestroyHandle: the driver said no")) << Log().toStdString();
  EXPECT_EQ(ThreadCurrentContext(), a.get());
  EXPECT_EQ(a->ActivationCount(), 2);
  a->Deactivate();
  a->Deactivate();
}

// A and B share one name and C has its own. Destroying A deletes nothing, destroying B deletes the
// shared name, and destroying C brings the total to two. The handle outlives its contexts and ends
// up with no entry left.
TEST_F(GLContexts, ADyingContextDeletesOnlyNamesNobodyElseHolds) {
  auto a = Make();
  auto b = Make();
  auto c = Make();
  a->ShareLists(b.get());
  TGLTextureHandle texture;
  GLuint names[3];
  TRecordingContext* contexts[] = {a.get(), b.get(), c.get()};
  for (int i = 0; i < 3; ++i) {
    contexts[i]->Activate();
    names[i] = texture.AllocateHandle();
    contexts[i]->Deactivate();
  }
  ASSERT_EQ(names[0], names[1]);
  // A texture left bound in the cache is unbound before its name goes.
  a->Activate();
  a->GLStates().SetTextureBinding(1, ttTexture2D, names[0]);
  a->Deactivate();
  gl.ClearLog();

  a->DestroyContext();
  EXPECT_EQ(gl.CountOf("glDeleteTextures"), 0u) << "B still holds the name";
  // B's list must drop A at once, or B would go on counting a dead context as a holder of the
  // name.
  EXPECT_EQ(b->SharedContextsSnapshot(), std::vector<TGLContext*>{b.get()});
  EXPECT_FALSE(texture.IsAllocatedForContext(a.get()));

  b->DestroyContext();
  EXPECT_EQ(gl.CallsOf("glDeleteTextures"), std::vector<std::string>{"glDeleteTextures(1, " + std::to_string(names[0]) + ")"});
  c->DestroyContext();
  EXPECT_EQ(gl.CountOf("glDeleteTextures"), 2u);
  EXPECT_EQ(texture.RenderingContext(), nullptr);
  EXPECT_FALSE(a->IsValid());
}

// GL may hand a deleted number out again, and a cache that still held it would take the new
// texture for already bound. The name sits in two slots here, unit 2 as 2D and unit 0 as 3D, and
// both must read 0 afterwards.
TEST_F(GLContexts, ADeletedTextureIsUnboundFromTheCacheOfItsContext) {
  auto a = Make();
  TGLTextureHandle texture;
  a->Activate();
  const GLuint name = texture.AllocateHandle();
  a->GLStates().SetTextureBinding(2, ttTexture2D, name);
  a->GLStates().SetTextureBinding(0, ttTexture3D, name);
  a->Deactivate();
  gl.ClearLog();
  texture.DestroyHandle();
  a->Activate();
  EXPECT_EQ(a->GLStates().GetTextureBinding(2, ttTexture2D), 0u);
  EXPECT_EQ(a->GLStates().GetTextureBinding(0, ttTexture3D), 0u);
  a->Deactivate();
  // The log was cleared after the binds above, so these two calls are the unbinding ones, one for
  // each slot.
  EXPECT_EQ(gl.CountOf("glBindTexture"), 2u);
  ASSERT_FALSE(gl.Log().empty());
  EXPECT_EQ(gl.CallsOf("glDeleteTextures").size(), 1u);
}

// The first SetTarget after a new name wins and a later one is ignored, so the cube target has no
// effect on a 2D texture. Destroying the handle and allocating again opens the choice once more.
TEST_F(GLContexts, TargetKeepsItsFirstValueUntilTheNextName) {
  auto a = Make();
  TGLTextureHandle texture;
  a->Activate();
  texture.AllocateHandle();
  EXPECT_EQ(texture.Target(), ttNoShape);
  texture.SetTarget(ttTexture2D);
  texture.SetTarget(ttTextureCube);
  EXPECT_EQ(texture.Target(), ttTexture2D);
  a->Deactivate();
  texture.DestroyHandle();
  a->Activate();
  texture.AllocateHandle();
  EXPECT_EQ(texture.Target(), ttNoShape);
  texture.SetTarget(ttTextureCube);
  EXPECT_EQ(texture.Target(), ttTextureCube);
  a->Deactivate();
}

// Covers three ways to end up without a name: no current context, GL giving none, and
// CreateAndAllocate, which raises because its caller expects a usable handle. The first two return
// 0 and leave the handle fit for another try.
TEST_F(GLContexts, AllocationWithoutAContextLogsAndGivesNoName) {
  TGLListHandle list;
  EXPECT_EQ(list.AllocateHandle(), 0u);
  list.NotifyDataUpdated();
  auto a = Make();
  a->Activate();
  gl.FailGenLists = true;
  EXPECT_EQ(list.AllocateHandle(), 0u);
  try {
    TGLContextHandle::CreateAndAllocate<TGLListHandle>();
    ADD_FAILURE() << "auto-allocation without a name passed";
  } catch (const EGLContext& e) {
    EXPECT_STREQ(e.what(), "Auto-allocation failed");
  }
  gl.FailGenLists = false;
  EXPECT_NE(list.AllocateHandle(), 0u) << "a later allocation succeeds";
  a->Deactivate();
  const QString log = Log();
  EXPECT_TRUE(log.contains("Failed to allocate OpenGL identifier - no active rendering context!")) << log.toStdString();
  // The count is case-sensitive, so the allocation message above, with its small "no", is not
  // among the three.
  EXPECT_EQ(log.count("No active rendering context"), 3) << log.toStdString();
}

// Allocating a handle that has a preparation event marks both contexts, though only A holds a
// name. The event itself runs only from the context that is current, and a finished run clears
// that context's mark.
TEST_F(GLContexts, PreparationEventsRunInTheCurrentContextOnly) {
  auto a = Make();
  auto b = Make();
  TGLListHandle list;
  std::vector<TGLContext*> prepared;
  a->Activate();
  // Clears the mark first, so that the later true can come only from the allocation.
  a->PrepareHandlesData();
  EXPECT_FALSE(a->IsPraparationNeed());
  list.OnPrapare = [&](TGLContext* context) { prepared.push_back(context); };
  list.AllocateHandle();
  EXPECT_TRUE(a->IsPraparationNeed());
  EXPECT_TRUE(b->IsPraparationNeed());
  b->PrepareHandlesData();  // not current: nothing
  EXPECT_TRUE(prepared.empty());
  a->PrepareHandlesData();
  EXPECT_EQ(prepared, std::vector<TGLContext*>{a.get()});
  EXPECT_FALSE(a->IsPraparationNeed());
  a->Deactivate();
}

// NewList, EndList and CallList act on the name held in the current context, so A stays active
// throughout. The state change in between goes through the cache while the list is being compiled.
TEST_F(GLContexts, ListHandleRecordsThroughTheStateCache) {
  auto a = Make();
  TGLListHandle list;
  a->Activate();
  const GLuint name = list.AllocateHandle();
  list.NewList(GL_COMPILE);
  a->GLStates().Enable(stBlend);
  list.EndList();
  list.CallList();
  a->Deactivate();
  const std::string n = std::to_string(name);
  EXPECT_EQ(gl.CallsOf("glNewList"), std::vector<std::string>{"glNewList(" + n + ", GL_COMPILE)"});
  EXPECT_EQ(gl.CountOf("glEndList"), 1u);
  EXPECT_EQ(gl.CallsOf("glCallList"), std::vector<std::string>{"glCallList(" + n + ")"});
}

// Notifications wait for the last created context in the whole process and then run in reverse
// order of registration: second adds 2, first adds 1. The 9 must be missing, as its entry was
// removed beforehand.
TEST_F(GLContexts, TheLastDestroyedContextFiresTheNotificationsLastFirst) {
  auto a = Make();
  auto b = Make();
  TGLContextManager* manager = GLContextManager();
  // The count already includes a and b, so 2 means that no other context is alive and that
  // destroying both will fire the notifications.
  const int32_t before = manager->CreatedRCCount();
  std::vector<int> fired;
  TObject first, second, removed;
  manager->LastContextDestroyNotification(&first, [&](TObject*) { fired.push_back(1); });
  manager->LastContextDestroyNotification(&removed, [&](TObject*) { fired.push_back(9); });
  manager->LastContextDestroyNotification(&second, [&](TObject*) { fired.push_back(2); });
  manager->RemoveNotification(&removed);
  a->DestroyContext();
  if (before == 2) {
    EXPECT_TRUE(fired.empty()) << "one created context is left";
  }
  b->DestroyContext();
  if (before == 2) {
    EXPECT_EQ(fired, (std::vector<int>{2, 1}));
  } else {
    // Contexts of other tests still live in this process: nothing fires yet.
    manager->RemoveNotification(&first);
    // Both callbacks refer to locals of this test, so they have to leave the shared manager before
    // it returns.
    manager->RemoveNotification(&second);
  }
}

// The coordinator is made without the context being active, and the second read returns the same
// object, so pointers to it stay good between reads.
TEST_F(GLContexts, CoordinatorIsMadeOnFirstReadForItsContext) {
  auto a = Make();
  TAbstractMultitextureCoordinator* coordinator = a->MultitextureCoordinator();
  ASSERT_NE(coordinator, nullptr);
  EXPECT_EQ(coordinator->Owner(), a.get());
  EXPECT_EQ(a->MultitextureCoordinator(), coordinator);
  EXPECT_EQ(coordinator->ClassType().ClassName(), QStringLiteral("TGLMultitextureCoordinator"));
}

// The class list belongs to the process and not to a manager: even this local manager finds it
// empty after FreeContextClasses. With no class registered the result is null, not an exception.
TEST_F(GLContexts, CreateContextWithoutAClassGivesTheLastRegisteredOrNone) {
  TGLContextManager manager;
  FreeContextClasses();
  EXPECT_EQ(manager.CreateContext(nullptr), nullptr);
  RegisterContextClass(TRecordingContext::StaticClass());
  // Declared after the manager, so the context is freed while its manager still exists.
  std::unique_ptr<TGLContext> made(manager.CreateContext(nullptr));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->ClassType().ClassName(), QStringLiteral("TRecordingContext"));
  EXPECT_EQ(made->Manager(), &manager);
  FreeContextClasses();
  // Puts the platform class back, since later code in this process may ask for a context without
  // naming a class.
  RegisterContextClass(TGLWin32Context::StaticClass());
}

// Without a service context the calling thread decides. From the main thread the task is dropped
// and its event stays unsignalled, so waiting on that event would not end; a worker runs the task
// itself before the call returns and signals.
TEST_F(GLContexts, QueueServiceTaskWithoutServiceContext) {
  TGLContextManager* manager = GLContextManager();
  ASSERT_EQ(manager->ServiceContext(), nullptr);
  bool ran = false;
  TFinishTaskEvent mainEvent;
  manager->QueueServiceTask([&] { ran = true; }, &mainEvent);
  EXPECT_FALSE(ran) << "the main thread has nowhere to send it";
  EXPECT_FALSE(mainEvent.Signaled());

  TFinishTaskEvent workerEvent;
  std::thread::id ranOn;
  auto worker = std::async(std::launch::async, [&] {
    manager->QueueServiceTask([&] { ranOn = std::this_thread::get_id(); }, &workerEvent);
    return std::this_thread::get_id();
  });
  ASSERT_EQ(worker.wait_for(kPatience), std::future_status::ready);
  // ranOn is read only after the worker's future is ready, so the two threads do not touch it at
  // the same time.
  EXPECT_EQ(ranOn, worker.get()) << "another thread runs it in place";
  EXPECT_TRUE(workerEvent.Signaled());
}

}  // namespace gl_context_test
