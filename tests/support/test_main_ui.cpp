// The main() of every test program: a headless QApplication and the application
// object, dialogs answered from TDialogScript, and a failure for every dialog a
// test did not expect and every answer a test queued but did not use.

#include "platform/ui/application.h"
#include "platform/ui/dialog_script.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QThreadPool>

#include <cstdlib>

#if defined(__SANITIZE_THREAD__)
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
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

#if defined(__SANITIZE_THREAD__)
// Runs F on the global pool's one thread and waits until it has run. Qt's
// queue hands the task over unseen by the sanitizer, so the task touches
// nothing but an atomic flag.
template <void (*F)()>
void OnPoolThread() {
  static std::atomic<bool> ran{false};
  QThreadPool::globalInstance()->start([] {
    F();
    ran.store(true);
  });
  while (!ran.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
#endif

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
  // Qt's pool thread runs only Qt's work (QtGui's blends, fills, conversions
  // and scalings of large images; we start no task on Qt's pools), handed to it
  // and back through Qt's own futex locks and semaphores, which the thread
  // sanitizer cannot see: every block QtGui allocates for a task on the posting
  // thread, and every image block a task writes, would seem to race with the
  // pool. Debian's QtGui keeps no names for those frames, so no suppression can
  // name them short of the whole library, which would hide QtGui's copies of our
  // own pictures on our threads too. Instead the pool has one thread, which
  // lives until the program ends, and the sanitizer ignores what that thread
  // alone reads and writes; every access of every other thread, QtGui's calls
  // on our threads included, stays checked (the probes of
  // tests/platform/ui_sanitizer_probe_test.cpp). A listing of the tests (the
  // build runs one, without the suppression file) starts no pool thread, whose
  // end at exit the suppression file names.
  QThreadPool::globalInstance()->setMaxThreadCount(1);
  QThreadPool::globalInstance()->setExpiryTimeout(-1);
  const bool poolIgnored = !GTEST_FLAG_GET(list_tests);
  if (poolIgnored) OnPoolThread<__tsan_ignore_thread_begin>();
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
  if (poolIgnored) OnPoolThread<__tsan_ignore_thread_end>();
#endif
  return result;
}
