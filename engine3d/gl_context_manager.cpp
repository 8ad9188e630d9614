/*
 * Registers the rendering contexts and handles, and runs queued tasks in a service context on a
 * thread of its own. StartServiceContext makes the context object and the thread, then queues the
 * creation of the GL context as the first task. Enqueue adds a task and signals FServiceStarter;
 * the thread fetches it with TakeTask, runs it and sets its event, and when it finds none it has
 * the main thread run CheckServiceQueue. Terminate stops the thread, which destroys the service
 * context on its way out. The context, handle and task lists each have their own lock.
 */
#include "engine3d/gl_context_manager.h"

#include "engine3d/cross_platform.h"
#include "engine3d/gl_context_handle.h"
#include "engine3d/stage_log.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

std::atomic<TGLContextManager*> globalManager = nullptr;

// Runs a task where the caller is, logging what it raises.
void RunTaskLogged(const TTaskProcedure& task) {
  // The exception ends here, so the service loop goes on and the task's finish event is still set.
  try {
    task();
  } catch (...) {
    GetEngineLog()->LogError(QStringLiteral("Service thread task raised exception"));
  }
}

}  // namespace

TGLContextManager* GLContextManager() { return globalManager; }

// ---- TServiceContextThread ----

TServiceContextThread::TServiceContextThread(TGLContextManager& manager) : TThread(false), FManager(manager) {}

void TServiceContextThread::Execute() {
  SetThreadIsMainThread(false);
  GetEngineLog()->LogNotice(QStringLiteral("Service thread started"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The destructor runs on each way out of the loop, an exception included, and on this thread,
  // where the service context is active.
  struct TLeaving {
    TGLContextManager& manager;
    ~TLeaving() {
      manager.DestroyServiceContext();
      GetEngineLog()->LogNotice(QStringLiteral("Service thread finished"));
    }
  } leaving{FManager};
  while (!Terminated()) {
    TServiceContextTask task;
    if (FManager.TakeTask(task)) {
      TGLContext* context = FManager.ServiceContext();
      // The first task creates the context, so it is not valid yet and that task runs without an
      // activation around it. The activation made at the end of DoCreateServiceContext therefore
      // stays in place.
      const bool activate = context && context->IsValid();
      if (activate) context->Activate();
      RunTaskLogged(task.Task);
      if (activate && context->Active()) context->Deactivate();
      // Set last, so that a waiter goes on only after the task has ended and its activation is
      // undone.
      if (task.Event) task.Event->SetEvent();
    } else {
      Synchronize([this] { FManager.CheckServiceQueue(); });
    }
    // The limit makes the loop test Terminated again even if no signal comes.
    FManager.FServiceStarter->WaitFor(30000);
  }
}

// If both attempts fail, the context object remains but is not valid, and QueueServiceTask then
// turns away tasks from the main thread.
void TServiceContextThread::DoCreateServiceContext() {
  TGLContext* context = FManager.ServiceContext();
  if (!context) return;
  const QString className = QStringLiteral("TServiceContextThread");
  context->SetAcceleration(chaHardware);
  try {
    context->CreateMemoryContext(nullptr, 1, 1, 1);
  } catch (const EGLContext&) {
    GetEngineLog()->LogError(className + QStringLiteral(": can't initialize rendering context"));
    return;
  } catch (const EPBuffer&) {
    GetEngineLog()->LogWarning(className +
                               QStringLiteral(": can't initialize memory rendering context. Try initialize common context."));
    try {
      context->CreateContext(nullptr);
    } catch (...) {
      GetEngineLog()->LogError(className + QStringLiteral(": can't initialize rendering context"));
      return;
    }
  }
  GetEngineLog()->LogNotice(QStringLiteral("Service context successfuly initialized"));
  // It stays active on this thread from now on; each task nests one more activation.
  context->Activate();
}

// ---- TGLContextManager ----

TGLContextManager::TGLContextManager() = default;
TGLContextManager::~TGLContextManager() = default;

TGLContext* TGLContextManager::CreateContext(const TGLContextClass* contextClass) {
  if (!contextClass) contextClass = LastContextClass();
  if (!contextClass) return nullptr;
  TGLContext* context = contextClass->Create();
  context->SetManager(this);
  return context;
}

int TGLContextManager::ContextCount() const {
  std::lock_guard guard(FList.Lock);
  return int(FList.Items.size());
}

void TGLContextManager::AddContext(TGLContext* context) {
  std::lock_guard guard(FList.Lock);
  if (std::find(FList.Items.begin(), FList.Items.end(), context) != FList.Items.end())
    throw EGLContext(QStringLiteral("Invalid context registration"));
  FList.Items.push_back(context);
}

void TGLContextManager::RemoveContext(TGLContext* context) {
  std::lock_guard guard(FList.Lock);
  const auto found = std::find(FList.Items.begin(), FList.Items.end(), context);
  if (found == FList.Items.end()) throw EGLContext(QStringLiteral("Invalid context registration"));
  FList.Items.erase(found);
}

void TGLContextManager::CountCreatedContext() {
  std::lock_guard guard(FList.Lock);
  ++FCreatedRCCount;
}

int32_t TGLContextManager::CreatedRCCount() const {
  std::lock_guard guard(FList.Lock);
  return FCreatedRCCount;
}

// When the count is back to 0 the notifications run, last registered first: A, B, C run as C, B,
// A. Each is taken off the list before its event is called, so it runs once. FList.Lock is held
// meanwhile.
void TGLContextManager::CountDestroyedContext() {
  std::lock_guard guard(FList.Lock);
  --FCreatedRCCount;
  if (FCreatedRCCount != 0) return;
  while (!FNotifications.empty()) {
    TGLContextNotification notification = std::move(FNotifications.back());
    FNotifications.pop_back();
    if (notification.event) notification.event(notification.obj);
  }
}

void TGLContextManager::LastContextDestroyNotification(TObject* obj, TNotifyEvent event) {
  std::lock_guard guard(FList.Lock);
  FNotifications.push_back({obj, std::move(event)});
}

// Only the oldest entry for obj goes, so an object registered twice needs two calls. An entry that
// has already run is no longer listed, and removing it raises.
void TGLContextManager::RemoveNotification(TObject* obj) {
  std::lock_guard guard(FList.Lock);
  const auto found = std::find_if(FNotifications.begin(), FNotifications.end(),
                                  [obj](const TGLContextNotification& n) { return n.obj == obj; });
  if (found == FNotifications.end()) throw EGLContext(QStringLiteral("Invalid notification removal"));
  FNotifications.erase(found);
}

void TGLContextManager::NotifyPreparationNeed() {
  std::lock_guard guard(FList.Lock);
  for (TGLContext* context : FList.Items) context->SetPraparationNeed();
}

void TGLContextManager::DestroyAllHandles() {
  std::lock_guard guard(FList.Lock);
  for (size_t i = FList.Items.size(); i-- > 0;) FList.Items[i]->DestroyAllHandles();
}

void TGLContextManager::AddHandle(TGLContextHandle* handle) {
  std::lock_guard guard(FHandles.Lock);
  FHandles.Items.push_back(handle);
}

// Unlike RemoveContext, this does not raise for an unknown handle; it is called from the handle's
// destructor.
void TGLContextManager::RemoveHandle(TGLContextHandle* handle) {
  std::lock_guard guard(FHandles.Lock);
  FHandles.Items.erase(std::remove(FHandles.Items.begin(), FHandles.Items.end(), handle), FHandles.Items.end());
}

int TGLContextManager::HandleCount() const {
  std::lock_guard guard(FHandles.Lock);
  return int(FHandles.Items.size());
}

// ---- Service thread ----

void TGLContextManager::StartServiceContext() {
  if (FServiceContext || FThread) return;
  FTerminated = false;
  TGLContext* context = CreateContext(nullptr);
  // Without a context class there is no service context, and no thread to run tasks in it.
  if (!context) return;
  // The context and the starter event must be in place before the thread exists, because its loop
  // uses both.
  FServiceContext = context;
  FServiceStarter = std::make_unique<TFinishTaskEvent>();
  FThread.reset(TThread::Create<TServiceContextThread>(*this));
  TServiceContextThread* thread = FThread.get();
  // With no event passed, Enqueue waits, so the attempt to create the context is over when this
  // returns.
  Enqueue([thread] { thread->DoCreateServiceContext(); }, nullptr);
}

// A taken slot is blanked, not erased: A, B, C becomes empty, B, C, and the next call takes B.
// CheckServiceQueue clears the list once no slot holds a task. The caller runs its copy after the
// lock is released.
bool TGLContextManager::TakeTask(TServiceContextTask& task) {
  std::lock_guard guard(FThreadTask.Lock);
  for (TServiceContextTask& item : FThreadTask.Items) {
    if (!item.Task) continue;
    task = item;
    item = TServiceContextTask{};
    return true;
  }
  return false;
}

void TGLContextManager::CheckServiceQueue() {
  if (!FServiceStarter) return;
  // Ending: the thread must not go back to a long wait.
  if (FTerminated) {
    FServiceStarter->SetEvent();
    return;
  }
  // The lock is held from the test to the clear, so no task can be added in between and lost.
  std::unique_lock guard(FThreadTask.Lock);
  const bool pending = std::any_of(FThreadTask.Items.begin(), FThreadTask.Items.end(),
                                   [](const TServiceContextTask& item) { return bool(item.Task); });
  if (pending) {
    guard.unlock();
    FServiceStarter->SetEvent();
    return;
  }
  FServiceStarter->ResetEvent();
  FThreadTask.Items.clear();
  TServiceContextThread* thread = FThread.get();
  // If the last task was queued at 10000, the message is logged from 40001 on, and once only until
  // Enqueue resets FReported.
  if (thread && ElapsedMilliseconds() - thread->FLastTaskStartTime > 30000 && !thread->FReported) {
    thread->FReported = true;
    GetEngineLog()->LogInfo(QStringLiteral("Service context queue task depleted"));
  }
}

// With a null finishEvent the call blocks until the task has run. With the caller's own event it
// returns at once, and that event must stay alive until the service thread has set it.
void TGLContextManager::Enqueue(const TTaskProcedure& task, TFinishTaskEvent* finishEvent) {
  // A call the service thread is handing over right now runs first.
  CheckSynchronize();
  std::unique_ptr<TFinishTaskEvent> ownEvent;
  if (!finishEvent) {
    ownEvent = std::make_unique<TFinishTaskEvent>();
    finishEvent = ownEvent.get();
  }
  {
    std::lock_guard guard(FThreadTask.Lock);
    FThreadTask.Items.push_back({task, finishEvent});
  }
  FThread->FLastTaskStartTime = ElapsedMilliseconds();
  FThread->FReported = false;
  FServiceStarter->SetEvent();
  if (ownEvent) {
    // Not a plain wait: the service thread may be waiting for this thread to
    // run its CheckServiceQueue hand-over before it looks at the queue again.
    ownEvent->WaitForServingCalls();
    CheckSynchronize();
  }
}

// Off the main thread the task runs at once in the caller; a task on the service thread that
// queued another and waited for it would be waiting for itself. On the main thread, a null task or
// no valid service context means nothing is run and finishEvent is not set.
void TGLContextManager::QueueServiceTask(const TTaskProcedure& task, TFinishTaskEvent* finishEvent) {
  if (!ThreadIsMainThread()) {
    if (task) RunTaskLogged(task);
    if (finishEvent) finishEvent->SetEvent();
    return;
  }
  TGLContext* context = ServiceContext();
  if (!context || !context->IsValid() || !FThread || !task || FTerminated) return;
  Enqueue(task, finishEvent);
}

void TGLContextManager::DestroyServiceContext() {
  // The exchange lets only one caller get the pointer, so the context is deleted once.
  TGLContext* context = FServiceContext.exchange(nullptr);
  if (!context) return;
  try {
    if (context->IsValid()) context->DestroyContext();
  } catch (const std::exception&) {
    // Logged by the platform class; the object goes all the same.
  }
  delete context;
}

void TGLContextManager::Terminate() {
  // Set before anything else, so that QueueServiceTask takes no new tasks and CheckServiceQueue
  // signals the thread instead of letting it wait.
  FTerminated = true;
  if (!FThread) return;
  CheckSynchronize();
  FThread->Terminate();
  FServiceStarter->SetEvent();
  FThread->WaitFor();
  FThread.reset();
  GetEngineLog()->LogDebug(QStringLiteral("Service thread destroyed"));
  // Freed only after the thread has ended, since its loop waits on this event. Tasks not yet run
  // are dropped below.
  FServiceStarter.reset();
  std::lock_guard guard(FThreadTask.Lock);
  FThreadTask.Items.clear();
}

// ---- The unit ----

void GLContextUnitInitialization() {
  SetThreadIsMainThread(true);
  if (!globalManager) globalManager = new TGLContextManager();
  SetMultitextureCoordinatorClass(&TAbstractMultitextureCoordinator::StaticClass());
}

void GLContextUnitFinalization() {
  if (TGLContextManager* manager = globalManager) {
    // The service thread deletes its context on leaving, so it has to end before the contexts are
    // counted.
    manager->Terminate();
    // Contexts still alive keep the manager they will unregister from.
    if (manager->ContextCount() == 0) {
      // Cleared before the delete, so that handles freed later find no manager and skip
      // unregistering.
      globalManager = nullptr;
      delete manager;
    }
  }
  FreeContextClasses();
  SetMultitextureCoordinatorClass(nullptr);
}
