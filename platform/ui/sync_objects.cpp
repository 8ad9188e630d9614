#include "platform/ui/sync_objects.h"

#include "platform/ui/ui_queue.h"

#include <atomic>
#include <chrono>

TEvent::TEvent(bool ManualReset, bool InitialState) : FManualReset(ManualReset), FSignaled(InitialState) {}

void TEvent::SetEvent() {
  {
    // Signalled under the lock: a waiter that returns may free the event at
    // once, and it cannot take the lock before the notification is done. Past
    // the lock this object is not touched again.
    std::lock_guard guard(FLock);
    FSignaled = true;
    FChanged.notify_all();
  }
  // A user-interface thread serving calls while it waits re-checks at once.
  ui_detail::TUiQueue::Instance().NotifyWaiters();
}

void TEvent::ResetEvent() {
  std::lock_guard guard(FLock);
  FSignaled = false;
}

bool TEvent::Signaled() const {
  std::lock_guard guard(FLock);
  return FSignaled;
}

bool TEvent::TakeSignalLocked() {
  if (!FSignaled) return false;
  if (!FManualReset) FSignaled = false;
  return true;
}

TWaitResult TEvent::WaitFor(uint32_t timeoutMs) {
  std::unique_lock guard(FLock);
  if (timeoutMs == INFINITE) {
    FChanged.wait(guard, [this] { return FSignaled; });
  } else if (!FChanged.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return FSignaled; })) {
    return wrTimeout;
  }
  TakeSignalLocked();
  return wrSignaled;
}

TWaitResult TEvent::WaitForServingCalls(uint32_t timeoutMs) {
  if (!IsMainThread()) return WaitFor(timeoutMs);
  using Clock = std::chrono::steady_clock;
  const bool limited = timeoutMs != INFINITE;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limited ? timeoutMs : 0);
  std::atomic<bool> timedOut = false;
  // The queue evaluates the condition under its own lock; the event's lock is
  // never held while the queue's is wanted, so the order cannot invert.
  ui_detail::TUiQueue::Instance().ServeUntil([&] {
    if (Signaled()) return true;
    if (limited && Clock::now() >= deadline) {
      timedOut = true;
      return true;
    }
    return false;
  });
  std::lock_guard guard(FLock);
  if (TakeSignalLocked()) return wrSignaled;
  return timedOut ? wrTimeout : wrSignaled;
}
