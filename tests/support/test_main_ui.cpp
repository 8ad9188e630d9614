// The main() of every test program: a headless QApplication and the application
// object, dialogs answered from TDialogScript, and a failure for every dialog a
// test did not expect and every answer a test queued but did not use.

#include "platform/ui/application.h"
#include "platform/ui/dialog_script.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

#if defined(__SANITIZE_THREAD__)
#include <QSemaphore>
#include <QThreadPool>

#include <dlfcn.h>
#include <sanitizer/tsan_interface.h>
#include <sched.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <functional>
#include <memory>
#include <thread>

extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();

// QProcess starts its children with clone(CLONE_VM | CLONE_VFORK): the child
// runs in this process's memory until it execs. The thread sanitizer takes every
// clone for a fork, and in the child of a process where other threads live it
// turns its checks of the calling thread off and marks the process as forked,
// in memory that is this process's own: the test's main thread was no longer
// checked after such a child, and the next thread it started ended the test
// ("starting new threads after multi-threaded fork"). A child in this memory
// only execs, so it is started past the sanitizer; other clones (forks) as ever.
extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) noexcept {
  // The optional arguments come in their order, each present when it or a later one is used.
  const int given = (flags & (CLONE_CHILD_SETTID | CLONE_CHILD_CLEARTID)) ? 3
                    : (flags & CLONE_SETTLS)                             ? 2
                    : (flags & (CLONE_PARENT_SETTID | CLONE_PIDFD))      ? 1
                                                                         : 0;
  va_list rest;
  va_start(rest, arg);
  pid_t* parentTid = given >= 1 ? va_arg(rest, pid_t*) : nullptr;
  void* tls = given >= 2 ? va_arg(rest, void*) : nullptr;
  pid_t* childTid = given >= 3 ? va_arg(rest, pid_t*) : nullptr;
  va_end(rest);
  using TClone = int (*)(int (*)(void*), void*, int, void*, ...);
  static const TClone sanitizers = reinterpret_cast<TClone>(dlsym(RTLD_NEXT, "clone"));
  static const TClone libcs = [] {
    void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    return libc ? reinterpret_cast<TClone>(dlsym(libc, "clone")) : sanitizers;
  }();
  return ((flags & CLONE_VM) ? libcs : sanitizers)(fn, stack, flags, arg, parentTid, tls, childTid);
}

// QtGui splits its blends, fills, conversions and scalings of large pictures
// over Qt's global thread pool (Debian's QtGui has no pool of its own: it calls
// QThreadPool::globalInstance): the calling thread posts one task per band of
// rows with QThreadPool::start and waits for them on a QSemaphore. Qt's pool
// hands tasks over through its own futex locks, which the sanitizer cannot see:
// the blocks Qt's pool keeps (its queues, each task's runnable) would seem to
// race between the threads that use them, and Debian's QtCore keeps no names for
// most of the frames that touch them. So the pool has one thread, which lives
// until the program ends and whose accesses the sanitizer ignores, except while
// it runs the body of a posted task: there every access is checked, as it would
// be on the calling thread. The two calls QtGui makes are defined here, over
// Qt's own, to tell the sanitizer what they order: what the caller did before
// posting a task happens before the task's body, and what a task did before it
// released the semaphore happens before the acquire that waits for it. So the
// pool's copies of our pictures are checked on the paths they take outside the
// tests; the probes of tests/platform/ui_sanitizer_probe_test.cpp check that a
// race on a picture large enough for the pool is reported.
namespace {
template <class TFunction>
TFunction QtsOwn(const char* name) {
  static void* const core = dlopen("libQt6Core.so.6", RTLD_NOW | RTLD_NOLOAD);
  void* found = core ? dlsym(core, name) : nullptr;
  if (!found) std::abort();
  return reinterpret_cast<TFunction>(found);
}

using TPoolStart = void (*)(QThreadPool*, std::function<void()>, int);
TPoolStart QtsPoolStart() {
  static const TPoolStart start = QtsOwn<TPoolStart>("_ZN11QThreadPool5startESt8functionIFvvEEi");
  return start;
}

// Set on the pool's thread while the sanitizer ignores it.
thread_local bool poolThreadIgnored = false;

// Runs F on the global pool's one thread through Qt's own start, and waits
// until it has run. The task touches nothing but an atomic flag.
template <void (*F)()>
void OnPoolThread() {
  static std::atomic<bool> ran{false};
  QtsPoolStart()(
      QThreadPool::globalInstance(),
      [] {
        F();
        ran.store(true);
      },
      0);
  while (!ran.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void IgnoreThisThread() {
  __tsan_ignore_thread_begin();
  poolThreadIgnored = true;
}

void CheckThisThread() {
  poolThreadIgnored = false;
  __tsan_ignore_thread_end();
}
}  // namespace

void QThreadPool::start(std::function<void()> functionToRun, int priority) {
  if (!functionToRun) return QtsPoolStart()(this, std::move(functionToRun), priority);
  // Qt allocates the task's runnable and queue entry inside its start: the body
  // waits until the start has returned, so its hand-over covers them too.
  auto posted = std::make_shared<std::atomic<bool>>(false);
  QtsPoolStart()(
      this,
      [task = std::move(functionToRun), posted] {
        while (!posted->load(std::memory_order_acquire)) std::this_thread::yield();
        const bool ignored = poolThreadIgnored;
        if (ignored) __tsan_ignore_thread_end();
        __tsan_acquire(posted.get());
        task();
        if (ignored) __tsan_ignore_thread_begin();
      },
      priority);
  __tsan_release(posted.get());
  posted->store(true, std::memory_order_release);
}

void QSemaphore::release(int n) {
  using TRelease = void (*)(QSemaphore*, int);
  static const TRelease qtRelease = QtsOwn<TRelease>("_ZN10QSemaphore7releaseEi");
  __tsan_release(this);
  qtRelease(this, n);
}

void QSemaphore::acquire(int n) {
  using TAcquire = void (*)(QSemaphore*, int);
  static const TAcquire qtAcquire = QtsOwn<TAcquire>("_ZN10QSemaphore7acquireEi");
  qtAcquire(this, n);
  __tsan_acquire(this);
}
#endif

namespace {

class TDialogScriptListener : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { TDialogScript::Reset(); }
  void OnTestEnd(const ::testing::TestInfo&) override {
    const int pending = TDialogScript::Pending();
    if (pending > 0) ADD_FAILURE() << pending << " queued dialog answer(s) were not used";
    TDialogScript::Reset();
  }
};

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The TCP client connects only within 127.0.0.0/8 (the programs a test
  // starts inherit it), however the test program was started.
  setenv("GPR_LOOPBACK_ONLY", "1", 0);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication qtApplication(argc, argv);
  qtApplication.setQuitOnLastWindowClosed(false);
#if defined(__SANITIZE_THREAD__)
  // Qt's pool runs one thread, ignored but for the tasks QtGui posts (above).
  // A listing of the tests (the build runs one, without the suppression file)
  // starts no pool thread, whose end at exit the suppression file names.
  QThreadPool::globalInstance()->setMaxThreadCount(1);
  QThreadPool::globalInstance()->setExpiryTimeout(-1);
  const bool poolIgnored = !GTEST_FLAG_GET(list_tests);
  if (poolIgnored) OnPoolThread<IgnoreThisThread>();
#endif
  // Tests may replace it (RecreateApplication), so the global is what goes at the end.
  new TApplication();

  TDialogScript::Enable(true);
  InstallFailingDialogHandler();
  ::testing::UnitTest::GetInstance()->listeners().Append(new TDialogScriptListener);

  const int result = RUN_ALL_TESTS();
  delete Application;
#if defined(__SANITIZE_THREAD__)
  // The pool's thread ends at exit, which the sanitizer allows only without ignores.
  if (poolIgnored) OnPoolThread<CheckThisThread>();
#endif
  return result;
}
