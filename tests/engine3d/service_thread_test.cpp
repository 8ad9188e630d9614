// The engine's service thread with a real (Mesa) service context: tasks
// queued from the main thread run in order in the service thread with the
// service context current, a raising task is logged and its caller released,
// tasks queued just as the thread hands its queue check to the main thread all
// complete, and shutting down joins the thread. Start-up is run as the
// planning program's main runs it.

#include "engine3d/engine_units.h"
#include "engine3d/gl_context.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/stage_log.h"
#include "platform/ui/application.h"
#include "tests/engine3d/working_engine_log.h"
#include "tests/support/patience.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace service_thread_test {

// Ends the test program with a failure when a test has not finished in time: a
// deadlock must fail the suite, not hang it.
class TWatchdog {
public:
  TWatchdog(const char* what, std::chrono::seconds limit)
      : FThread([this, what, limit] {
          std::unique_lock guard(FLock);
          if (!FChanged.wait_for(guard, limit, [this] { return FDone; })) {
            std::fprintf(stderr, "%s: still waiting after %lld s (deadlock)\n", what,
                         static_cast<long long>(limit.count()));
            std::_Exit(3);
          }
        }) {}
  ~TWatchdog() {
    {
      std::lock_guard guard(FLock);
      FDone = true;
    }
    FChanged.notify_all();
    FThread.join();
  }

private:
  std::mutex FLock;
  std::condition_variable FChanged;
  bool FDone = false;
  std::thread FThread;
};

pid_t ThreadTid() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

class ServiceThread : public ::testing::Test {
protected:
  void SetUp() override {
    EngineShutdown();
    EngineStartup();
    ASSERT_TRUE(folder.isValid());
    engine_test_support::InstallWorkingEngineLog(folder.path());
    // As the planning program's main does once its application object exists
    // (its Initialize only adds the program's signal handling, left out here).
    ASSERT_NE(Application, nullptr);
    EngineStartServiceContext();
    ASSERT_NE(GetServiceContext(), nullptr);
    ASSERT_TRUE(GetServiceContext()->IsValid()) << Log().toStdString();
  }
  void TearDown() override { EngineShutdown(); }
  QString Log() const {
    QFile file(folder.path() + "/engine.log");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  QTemporaryDir folder;
};

TEST_F(ServiceThread, TasksRunInOrderInTheServiceThreadWithItsContextCurrent) {
  TWatchdog watchdog("TasksRunInOrder", std::chrono::seconds(60));
  TGLContextManager& manager = *GLContextManager();
  struct TRun {
    int index;
    std::thread::id thread;
    bool serviceCurrent;
  };
  std::mutex lock;
  std::vector<TRun> runs;
  std::vector<std::unique_ptr<TFinishTaskEvent>> events;
  for (int i = 0; i < 100; ++i) {
    events.push_back(std::make_unique<TFinishTaskEvent>());
    // Every tenth one waits in place; the others signal their event.
    auto task = [&, i] {
      std::lock_guard guard(lock);
      runs.push_back({i, std::this_thread::get_id(), ThreadCurrentContext() == GetServiceContext()});
    };
    if (i % 10 == 9)
      manager.QueueServiceTask(task);
    else
      manager.QueueServiceTask(task, events.back().get());
  }
  for (int i = 0; i < 100; ++i)
    if (i % 10 != 9) {
      ASSERT_EQ(events[size_t(i)]->WaitForServingCalls(20000), wrSignaled) << "task " << i;
    }
  std::lock_guard guard(lock);
  ASSERT_EQ(runs.size(), 100u);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(runs[size_t(i)].index, i);
    EXPECT_EQ(runs[size_t(i)].thread, manager.ServiceThread()->ThreadID());
    EXPECT_TRUE(runs[size_t(i)].serviceCurrent) << "task " << i;
  }
}

TEST_F(ServiceThread, ARaisingTaskIsLoggedAndItsCallerReturns) {
  TWatchdog watchdog("ARaisingTask", std::chrono::seconds(60));
  TGLContextManager& manager = *GLContextManager();
  manager.QueueServiceTask([] { throw std::runtime_error("task failed"); });
  TFinishTaskEvent event;
  manager.QueueServiceTask([] { throw std::runtime_error("task failed"); }, &event);
  EXPECT_EQ(event.WaitForServingCalls(20000), wrSignaled);
  bool ranAfter = false;
  manager.QueueServiceTask([&] { ranAfter = true; });
  EXPECT_TRUE(ranAfter) << "the thread goes on";
  EXPECT_EQ(Log().count("Service thread task raised exception"), 2) << Log().toStdString();
}

TEST_F(ServiceThread, TasksQueuedWhileTheThreadHandsOverItsQueueCheckAllComplete) {
  TWatchdog watchdog("HandOverDeadlock", std::chrono::seconds(120));
  TGLContextManager& manager = *GLContextManager();
  // After each task the queue is empty: the thread hands CheckServiceQueue to
  // this thread just as the next task is queued.
  int completed = 0;
  for (int i = 0; i < 1000; ++i) manager.QueueServiceTask([&] { ++completed; });
  EXPECT_EQ(completed, 1000);
}

TEST_F(ServiceThread, ATaskThatHandsACallToTheMainThreadCompletes) {
  // The main thread waiting for the task must serve the call, as it must serve
  // the thread's queue-check hand-over: the same wait, made certain here.
  TWatchdog watchdog("HandOverFromTask", kPatience);
  std::thread::id servedOn;
  GLContextManager()->QueueServiceTask([&] { TThread::Synchronize(nullptr, [&] { servedOn = std::this_thread::get_id(); }); });
  EXPECT_EQ(servedOn, std::this_thread::get_id());
}

TEST_F(ServiceThread, ShuttingDownJoinsTheThreadAndDestroysTheServiceContext) {
  TWatchdog watchdog("ShuttingDown", std::chrono::seconds(60));
  pid_t tid = 0;
  std::string version;
  GLContextManager()->QueueServiceTask([&] {
    tid = ThreadTid();
    version = reinterpret_cast<const char*>(ThreadGLFunctions().GetString(GL_VERSION));
  });
  ASSERT_NE(tid, 0);
  EXPECT_NE(version.find("Compatibility Profile"), std::string::npos) << version;
  const QString task = QStringLiteral("/proc/self/task/%1").arg(tid);
  EXPECT_TRUE(QDir(task).exists());
  EngineShutdown();
  EXPECT_FALSE(QDir(task).exists()) << "the service thread is still there";
  EXPECT_EQ(GLContextManager(), nullptr) << "no context is left, so the manager went";
  const QString log = Log();
  EXPECT_TRUE(log.contains("Service thread finished")) << log.toStdString();
  EXPECT_TRUE(log.contains("Service thread destroyed")) << log.toStdString();
}

}  // namespace service_thread_test

namespace service_thread_test {

TEST(ServiceThreadWithoutClass, StartsNothingAndShutsDownCleanly) {
  EngineShutdown();
  EngineStartup();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  engine_test_support::InstallWorkingEngineLog(folder.path());
  FreeContextClasses();
  EngineStartServiceContext();
  EXPECT_EQ(GetServiceContext(), nullptr);
  EXPECT_EQ(GLContextManager()->ServiceThread(), nullptr);
  bool ran = false;
  GLContextManager()->QueueServiceTask([&] { ran = true; });
  EXPECT_FALSE(ran);
  EngineShutdown();
  EXPECT_EQ(GLContextManager(), nullptr);
  QFile file(folder.path() + "/engine.log");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString log = QString::fromUtf8(file.readAll());
  EXPECT_FALSE(log.contains("Service thread")) << log.toStdString();
}

}  // namespace service_thread_test
