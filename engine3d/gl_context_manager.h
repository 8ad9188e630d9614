#pragma once
// TGLContextManager: the one registry of the engine's rendering contexts, GL
// name handles and notifications fired when the last created context goes; and
// the service thread, a background thread that owns a hidden off-screen
// "service" context sharing lists with every render context made after it, and
// runs GL tasks queued from the main thread in it.
//
// Task hand-over: the main thread appends to the queue and (unless it gave a
// finish event) waits for the task's event; the service thread takes tasks in
// order and, with none left, hands CheckServiceQueue to the main thread
// (Synchronize) so that only the main thread clears the queue. While the main
// thread waits for a task it keeps serving the calls other threads hand it:
// the service thread may be in that very hand-over when the task is queued.
//
// Threads: the lists and the queue take their own locks; StartServiceContext,
// QueueServiceTask's waiting form, CheckServiceQueue and Terminate run on the
// main thread.

#include "engine3d/gl_context.h"
#include "platform/ui/sync_objects.h"
#include "platform/ui/threads.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TGLContextHandle;

struct TGLContextNotification {
  TObject* obj = nullptr;
  TNotifyEvent event;
};

using TTaskProcedure = std::function<void()>;

// A manual-reset event, created not signalled, without name.
class TFinishTaskEvent : public TEvent {
public:
  TFinishTaskEvent() : TEvent(true, false) {}
};

struct TServiceContextTask {
  TTaskProcedure Task;
  TFinishTaskEvent* Event = nullptr;
};

class TGLContextManager;

class TServiceContextThread : public TThread {
public:
  explicit TServiceContextThread(TGLContextManager& manager);
  // When the last task was queued (ElapsedMilliseconds) and whether the
  // depleted queue was logged since.
  std::atomic<double> FLastTaskStartTime = 0;
  std::atomic<bool> FReported = false;
  // The service context's start-up, run as the thread's first task.
  void DoCreateServiceContext();

protected:
  void Execute() override;

private:
  TGLContextManager& FManager;
};

class TGLContextManager : public TObject {
public:
  TGLContextManager();
  ~TGLContextManager() override;
  TGLContextManager(const TGLContextManager&) = delete;
  TGLContextManager& operator=(const TGLContextManager&) = delete;

  // An instance of contextClass; without one of the last registered class, or
  // null when none is registered.
  TGLContext* CreateContext(const TGLContextClass* contextClass = nullptr);

  void LockContexts() { FList.Lock.lock(); }
  void UnlockContexts() { FList.Lock.unlock(); }
  int ContextCount() const;
  // EGLContext "Invalid context registration" when listed twice or not listed.
  void AddContext(TGLContext* context);
  void RemoveContext(TGLContext* context);
  void CountCreatedContext();
  void CountDestroyedContext();
  int32_t CreatedRCCount() const;
  void LastContextDestroyNotification(TObject* obj, TNotifyEvent event);
  // EGLContext "Invalid notification removal" when obj has none.
  void RemoveNotification(TObject* obj);
  void NotifyPreparationNeed();
  void DestroyAllHandles();

  // ---- Handles ----
  void AddHandle(TGLContextHandle* handle);
  void RemoveHandle(TGLContextHandle* handle);
  std::recursive_mutex& HandlesLock() { return FHandles.Lock; }
  // Under HandlesLock.
  const std::vector<TGLContextHandle*>& Handles() const { return FHandles.Items; }
  int HandleCount() const;

  // ---- Service thread ----
  // Makes the service context (of the last registered class) and its thread,
  // and waits until the thread has created it. Nothing without a class.
  void StartServiceContext();
  // Main thread (handed over by the service thread): see the file comment.
  void CheckServiceQueue();
  // From the main thread with a service context: runs task in the service
  // thread; without finishEvent waits for it, else signals finishEvent when
  // done. From any other thread: runs it in place. Without a service context,
  // or with an empty task, nothing.
  void QueueServiceTask(const TTaskProcedure& task, TFinishTaskEvent* finishEvent = nullptr);
  // Ends and joins the service thread, which destroys the service context.
  void Terminate();
  bool Terminated() const { return FTerminated; }

  TGLContext* ServiceContext() const { return FServiceContext.load(); }
  TServiceContextThread* ServiceThread() const { return FThread.get(); }

private:
  friend class TServiceContextThread;
  template <class T>
  struct TLockedList {
    mutable std::recursive_mutex Lock;
    std::vector<T> Items;
  };

  bool TakeTask(TServiceContextTask& task);
  void Enqueue(const TTaskProcedure& task, TFinishTaskEvent* finishEvent);
  void DestroyServiceContext();

  TLockedList<TGLContext*> FList;
  std::atomic<bool> FTerminated = false;
  std::vector<TGLContextNotification> FNotifications;
  int32_t FCreatedRCCount = 0;
  TLockedList<TGLContextHandle*> FHandles;
  std::unique_ptr<TServiceContextThread> FThread;
  std::unique_ptr<TFinishTaskEvent> FServiceStarter;
  TLockedList<TServiceContextTask> FThreadTask;
  std::atomic<TGLContext*> FServiceContext = nullptr;
};

// The global manager, null before the engine's start-up and after its shut-down.
TGLContextManager* GLContextManager();

// The unit's start-up (main-thread flag, manager, coordinator class slot) and
// shut-down (Terminate, then the manager when no context is left, the class
// list). Run by EngineStartup/EngineShutdown.
void GLContextUnitInitialization();
void GLContextUnitFinalization();
