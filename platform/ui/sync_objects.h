#pragma once
// TEvent: a signalled/non-signalled flag that threads wait on, manual or
// automatic reset.
//
// WaitFor blocks the calling thread. On the user-interface thread a plain wait
// would stop the calls that workers hand over (Synchronize, a SendMessage from
// another thread): a worker doing that while the waited-for work depends on it
// deadlocks both. WaitForServingCalls keeps serving those calls while it waits,
// as TThread::WaitFor does; on any other thread it is WaitFor.
//
// Threads: any thread may set, reset and wait. A waiter may free the event as
// soon as its wait returns signalled: SetEvent no longer touches it by then.

#include "platform/ui/component.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

enum TWaitResult : uint8_t { wrSignaled, wrTimeout, wrAbandoned, wrError, wrIOCompletion };

inline constexpr uint32_t INFINITE = 0xFFFFFFFFu;

class TEvent : public TObject {
public:
  // ManualReset: a signalled event stays signalled until ResetEvent; otherwise
  // the one wait it releases resets it.
  TEvent(bool ManualReset, bool InitialState);
  TEvent(const TEvent&) = delete;
  TEvent& operator=(const TEvent&) = delete;

  void SetEvent();
  void ResetEvent();
  bool Signaled() const;
  // Waits at most timeoutMs (INFINITE: without limit).
  TWaitResult WaitFor(uint32_t timeoutMs = INFINITE);
  TWaitResult WaitForServingCalls(uint32_t timeoutMs = INFINITE);

private:
  bool TakeSignalLocked();

  const bool FManualReset;
  bool FSignaled;
  mutable std::mutex FLock;
  std::condition_variable FChanged;
};
