/*
 * Implements nested activation, list sharing and destruction of GL contexts on top of virtual
 * platform calls. The outermost Activate locks the context, makes it current and publishes it and
 * its GL table in thread variables; the matching Deactivate undoes this. Each nested activation
 * takes the recursive lock once more, so lock depth and activation count move together.
 * Destruction activates the context so that its handles can react, takes it out of its partners'
 * sharing lists, unwinds the activation and only then calls the platform.
 */
#include "engine3d/gl_context.h"

#include "engine3d/gl_context_handle.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/stage_log.h"
#include "platform/gl/thread_gl_table.h"
#include "platform/rtl/assertions.h"

#include <algorithm>

namespace {

// Not owned. ActivateLocked sets it, and LeaveThreadContext clears it together with the thread's
// GL table.
thread_local TGLContext* tCurrentGLContext = nullptr;
thread_local bool tMainThread = false;

std::mutex& ContextClassesLock() {
  static std::mutex lock;
  return lock;
}
// Holds addresses only, so a registered class object must outlive its place in the list.
std::vector<const TGLContextClass*>& ContextClasses() {
  static std::vector<const TGLContextClass*> classes;
  return classes;
}

// Atomic, so it can be read without a lock while another thread sets it.
std::atomic<const TMultitextureCoordinatorClass*> coordinatorClass = nullptr;

bool Listed(const std::vector<TGLContext*>& list, const TGLContext* context) {
  return std::find(list.begin(), list.end(), context) != list.end();
}

void Unlist(std::vector<TGLContext*>& list, const TGLContext* context) {
  list.erase(std::remove(list.begin(), list.end(), context), list.end());
}

// Makes the thread's bookkeeping say that no context is active on it.
void LeaveThreadContext() {
  tCurrentGLContext = nullptr;
  SetThreadGLTable(nullptr);
}

}  // namespace

TGLContext* ThreadCurrentContext() { return tCurrentGLContext; }

TGLContext* RequireCurrentContext() {
  if (!tCurrentGLContext) throw EAbort();
  return tCurrentGLContext;
}

TGLExtensionsAndEntryPoints& ThreadGLFunctions() { return ThreadGLTable(); }

void MakeThreadGLTable(TGLExtensionsAndEntryPoints* table) { SetThreadGLTable(table); }

bool ThreadIsMainThread() { return tMainThread; }
void SetThreadIsMainThread(bool value) { tMainThread = value; }

void RegisterContextClass(const TGLContextClass& contextClass) {
  std::lock_guard guard(ContextClassesLock());
  ContextClasses().push_back(&contextClass);
}

const TGLContextClass* LastContextClass() {
  std::lock_guard guard(ContextClassesLock());
  return ContextClasses().empty() ? nullptr : ContextClasses().back();
}

void FreeContextClasses() {
  std::lock_guard guard(ContextClassesLock());
  ContextClasses().clear();
}

TGLContext* GetServiceContext() {
  TGLContextManager* manager = GLContextManager();
  return manager ? manager->ServiceContext() : nullptr;
}

const TMultitextureCoordinatorClass& TAbstractMultitextureCoordinator::StaticClass() {
  static const TMultitextureCoordinatorClass info(
      "TAbstractMultitextureCoordinator", nullptr,
      &TMultitextureCoordinatorClass::Construct<TAbstractMultitextureCoordinator>);
  return info;
}

void SetMultitextureCoordinatorClass(const TMultitextureCoordinatorClass* value) { coordinatorClass = value; }
const TMultitextureCoordinatorClass* MultitextureCoordinatorClass() { return coordinatorClass; }

// ---- TGLContext ----

const TGLContextClass& TGLContext::StaticClass() {
  static const TGLContextClass info("TGLContext", nullptr, nullptr);
  return info;
}

std::recursive_mutex& TGLContext::SharedContextsLock() {
  static std::recursive_mutex lock;
  return lock;
}

TGLContext::TGLContext()
    : FGL(std::make_unique<TGLExtensionsAndEntryPoints>()),
      FGLStates(std::make_unique<TGLStateCache>()),
      FTransformation(std::make_unique<TGLTransformation>()) {
  FTransformation->SetLoadMatricesEnabled(true);
  // A context is the first entry of its own list; the loops over partners rely on this and start
  // at index 1.
  FSharedContexts.push_back(this);
  if (TGLContextManager* manager = GLContextManager()) manager->AddContext(this);
}

TGLContext::~TGLContext() {
  if (TGLContextManager* manager = GLContextManager()) {
    try {
      manager->RemoveContext(this);
    } catch (const EGLContext&) {
      // Made before the manager existed: never listed.
    }
  }
  // The thread must not keep a table that goes with this object.
  if (tCurrentGLContext == this) LeaveThreadContext();
  // MakeGLTableCurrent can install this table without making the context current, so the check
  // above does not cover this case.
  if (&ThreadGLTable() == FGL.get()) SetThreadGLTable(nullptr);
}

void TGLContext::DestroyOnFree() noexcept {
  RunLoggingExceptions("TGLContext.DestroyContext", [this] {
    if (IsValid()) DestroyContext();
  });
  // Whatever failed, this thread lets go of every activation it still holds
  // (try_lock succeeds only for the owning thread).
  while (FActivationCount > 0 && FLock.try_lock()) {
    // The successful try_lock added a level of its own. This unlock gives that back, and the
    // second one releases the level of the activation just counted off.
    FLock.unlock();
    --FActivationCount;
    FLock.unlock();
  }
  if (tCurrentGLContext == this) LeaveThreadContext();
}

void TGLContext::CheckNotActive() const {
  // The count belongs to the context, not to the thread, so an activation held by another thread
  // also refuses the change.
  if (Active()) throw EGLContext(QStringLiteral("Cannot alter an active context"));
}

void TGLContext::SetColorBits(int32_t value) { CheckNotActive(); FColorBits = value; }
void TGLContext::SetAlphaBits(int32_t value) { CheckNotActive(); FAlphaBits = value; }
void TGLContext::SetDepthBits(int32_t value) { CheckNotActive(); FDepthBits = value; }
void TGLContext::SetStencilBits(int32_t value) { CheckNotActive(); FStencilBits = value; }
void TGLContext::SetAccumBits(int32_t value) { CheckNotActive(); FAccumBits = value; }
void TGLContext::SetAuxBuffers(int32_t value) { CheckNotActive(); FAuxBuffers = value; }
void TGLContext::SetAntiAliasing(TGLAntiAliasing value) { CheckNotActive(); FAntiAliasing = value; }
void TGLContext::SetLayer(TGLContextLayer value) { CheckNotActive(); FLayer = value; }
void TGLContext::SetOptions(TGLRCOptions value) { CheckNotActive(); FOptions = value; }
void TGLContext::SetAcceleration(TGLContextAcceleration value) { CheckNotActive(); FAcceleration = value; }

void TGLContext::CreateContext(TGLOutputDevice outputDevice) {
  if (IsValid()) throw EGLContext(QStringLiteral("Context already created"));
  DoCreateContext(outputDevice);
  // Reached only when the platform call did not throw, so failed creations are not counted.
  if (FManager) FManager->CountCreatedContext();
}

void TGLContext::CreateMemoryContext(TGLOutputDevice outputDevice, int width, int height, int bufferCount) {
  if (IsValid()) throw EGLContext(QStringLiteral("Context already created"));
  DoCreateMemoryContext(outputDevice, width, height, bufferCount);
  if (FManager) FManager->CountCreatedContext();
}

void TGLContext::ShareLists(TGLContext* other) {
  std::lock_guard guard(SharedContextsLock());
  // A context lists itself, so sharing with itself also ends here.
  if (!other || Listed(FSharedContexts, other)) return;
  if (DoShareLists(other)) {
    FSharedContexts.push_back(other);
    PropagateSharedContexts();
  }
}

// If A has just listed B, and B already lists C, A's list grows from A, B to A, B, C. The first
// loop rereads the size on each round, so it goes on to C's partners as well. The second loop then
// adds A to the lists of B and C.
void TGLContext::PropagateSharedContexts() {
  std::lock_guard guard(SharedContextsLock());
  // Sharing is transitive: take in every context our partners share with...
  for (size_t i = 1; i < FSharedContexts.size(); ++i) {
    const std::vector<TGLContext*> theirs = FSharedContexts[i]->FSharedContexts;
    for (TGLContext* context : theirs)
      if (!Listed(FSharedContexts, context)) FSharedContexts.push_back(context);
  }
  // ...and join each of their lists.
  for (size_t i = 1; i < FSharedContexts.size(); ++i) {
    std::vector<TGLContext*>& theirs = FSharedContexts[i]->FSharedContexts;
    if (!Listed(theirs, this)) theirs.push_back(this);
  }
}

// Returns a copy, so the caller can go through it without holding the lock.
std::vector<TGLContext*> TGLContext::SharedContextsSnapshot() const {
  std::lock_guard guard(SharedContextsLock());
  return FSharedContexts;
}

void TGLContext::Activate() {
  FLock.lock();
  ActivateLocked();
}

// A thread that already holds the context nests here just as with Activate.
bool TGLContext::TryActivate() {
  if (!FLock.try_lock()) return false;
  ActivateLocked();
  return true;
}

void TGLContext::ActivateLocked() {
  try {
    // The calling thread holds the lock, so a zero count means this is the outermost activation;
    // only that one reaches the platform.
    if (FActivationCount == 0) {
      if (!IsValid()) throw EGLContext(QStringLiteral("Context not created"));
      FActivationFailed = false;
      try {
        DoActivate();
      } catch (const std::exception&) {
        // Reported by the platform class; the activation still counts.
        FActivationFailed = true;
      }
      // A table that never loaded, or whose context did not become current,
      // stays out of reach: calls then meet the placeholder, which names them.
      SetThreadGLTable(FGL->FInitialized && !FActivationFailed ? FGL.get() : nullptr);
      tCurrentGLContext = this;
    } else if (tCurrentGLContext != this) {
      // Nesting requires the context to be current still: activating A, then B, then A again on
      // one thread ends here.
      RaiseAssertion("vCurrentGLContext <> Self", "gl_context", 1842);
    }
    // Raised last, so a failure above leaves the count as it was and the handler only has to
    // return the lock level.
    ++FActivationCount;
  } catch (...) {
    FLock.unlock();
    throw;
  }
}

void TGLContext::Deactivate() {
  if (tCurrentGLContext != this) RaiseAssertion("Assertion failure", "gl_context", 1851);
  const int32_t count = --FActivationCount;
  if (count > 0) {
    // An inner level gives back one lock level and leaves the platform context current.
    FLock.unlock();
    return;
  }
  if (count < 0) {
    FActivationCount = 0;
    throw EGLContext(QStringLiteral("Unbalanced context activations"));
  }
  // The thread leaves the context and its lock whatever the platform answers.
  struct TLeave {
    std::recursive_mutex& lock;
    ~TLeave() {
      LeaveThreadContext();
      lock.unlock();
    }
  } leave{FLock};
  // The guard above is already in place, so a throw from here or from the platform call still
  // clears the thread variables and releases the lock.
  if (!IsValid()) throw EGLContext(QStringLiteral("Context not created"));
  if (!FActivationFailed) DoDeactivate();
}

void TGLContext::SetActive(bool value) {
  // Deactivate drops one level at a time: with a count of 3, passing false takes three rounds. It
  // must run on the thread that holds the activations, because Deactivate raises on any other.
  while (Active() != value) {
    if (value)
      Activate();
    else
      Deactivate();
  }
}

void TGLContext::DestroyContext() {
  // Another context current on this thread steps aside while this one is destroyed and is
  // activated again on both exits. If this context was itself current, there is nothing to
  // restore.
  TGLContext* previous = tCurrentGLContext;
  if (previous == this) {
    previous = nullptr;
  } else if (previous) {
    previous->Deactivate();
  }
  Activate();
  try {
    if (TGLContextManager* manager = GLContextManager()) {
      // Taken while the context's own lock is held, and released before the sharing lock is taken;
      // keep this order.
      std::lock_guard handles(manager->HandlesLock());
      const std::vector<TGLContextHandle*>& list = manager->Handles();
      // Going from the end, an entry that left the list during its call would not shift those
      // still to be visited.
      for (size_t i = list.size(); i-- > 0;) list[i]->ContextDestroying();
    }
    if (FManager) FManager->CountDestroyedContext();
    {
      std::lock_guard guard(SharedContextsLock());
      for (size_t i = 1; i < FSharedContexts.size(); ++i) Unlist(FSharedContexts[i]->FSharedContexts, this);
      // Back to listing only itself, as after construction.
      FSharedContexts.assign(1, this);
    }
    // Unwinds every level, including those held before this call, so the context is no longer
    // active when the platform destroys it.
    SetActive(false);
    DoDestroyContext();
  } catch (...) {
    // The failure may have come after the unwinding, so deactivate only if this thread still has
    // the context current.
    if (Active() && tCurrentGLContext == this) SetActive(false);
    if (previous) previous->Activate();
    throw;
  }
  if (previous) previous->Activate();
  FAcceleration = chaUnknown;
  FGL->Close();
}

// Makes the same handle calls as DestroyContext, but the context stays created and keeps its
// sharing partners.
void TGLContext::DestroyAllHandles() {
  Activate();
  try {
    if (TGLContextManager* manager = GLContextManager()) {
      std::lock_guard handles(manager->HandlesLock());
      const std::vector<TGLContextHandle*>& list = manager->Handles();
      for (size_t i = list.size(); i-- > 0;) list[i]->ContextDestroying();
    }
  } catch (...) {
    Deactivate();
    throw;
  }
  Deactivate();
}

TGLContext* TGLContext::FindCompatibleContext() {
  // The lock is released on return, so the caller must make sure that the context it receives
  // stays alive.
  std::lock_guard guard(SharedContextsLock());
  for (TGLContext* context : FSharedContexts)
    if (context != this) return context;
  return nullptr;
}

void TGLContext::PrepareHandlesData() {
  if (tCurrentGLContext != this) return;
  if (TGLContextManager* manager = GLContextManager()) {
    std::lock_guard handles(manager->HandlesLock());
    const std::vector<TGLContextHandle*>& list = manager->Handles();
    for (size_t i = list.size(); i-- > 0;)
      if (list[i]->OnPrapare) list[i]->OnPrapare(this);
  }
  // Cleared only after the whole walk: a callback that throws, or a call while the context is not
  // current, leaves the request standing.
  FIsPraparationNeed = false;
}

void TGLContext::MakeGLTableCurrent() { SetThreadGLTable(FGL.get()); }

TAbstractMultitextureCoordinator* TGLContext::MultitextureCoordinator() {
  if (!FXGL) {
    const TMultitextureCoordinatorClass* coordinator = MultitextureCoordinatorClass();
    // While no class is installed the result is null and nothing is remembered, so a later call
    // tries again.
    if (coordinator) FXGL.reset(coordinator->Create(this));
  }
  return FXGL.get();
}

TGLContextActivation::~TGLContextActivation() {
  // Deactivate raises if another context has become current within the scope; an exception leaving
  // a destructor would end the program.
  RunLoggingExceptions("TGLContext.Deactivate", [this] { FContext.Deactivate(); });
}
