#include "radar/reply_timers.h"

#include "platform/ui/messages.h"
#include "platform/ui/threads.h"
#include "platform/ui/timers.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

namespace {

using TClock = std::chrono::steady_clock;

constexpr uint32_t kMaxId = 0xFFFF;

class TReplyTimerRegistry {
public:
  static TReplyTimerRegistry& Instance() {
    static TReplyTimerRegistry registry;
    return registry;
  }

  uint32_t Add(TReplyTimerProc proc) {
    std::lock_guard guard(lock_);
    if (timers_.size() >= kMaxId) return 0;
    do {
      nextId_ = nextId_ % kMaxId + 1;
    } while (timers_.count(nextId_));
    timers_.emplace(nextId_, TTimer{std::move(proc), TClock::time_point::max()});
    return nextId_;
  }

  bool Remove(uint32_t id) {
    std::lock_guard guard(lock_);
    return timers_.erase(id) > 0;
  }

  bool Running(uint32_t id) {
    std::lock_guard guard(lock_);
    return timers_.count(id) > 0;
  }

  // A running timer's time ends `elapse` from now; false when it was stopped.
  bool SetDeadline(uint32_t id, TClock::duration elapse) {
    std::lock_guard guard(lock_);
    const auto it = timers_.find(id);
    if (it == timers_.end()) return false;
    it->second.Deadline = TClock::now() + elapse;
    return true;
  }

  // The time a running timer has left (zero once it is up); nullopt when it was
  // stopped.
  std::optional<TClock::duration> TimeLeft(uint32_t id) {
    std::lock_guard guard(lock_);
    const auto it = timers_.find(id);
    if (it == timers_.end()) return std::nullopt;
    return std::max(it->second.Deadline - TClock::now(), TClock::duration::zero());
  }

  // The procedure of a running timer (empty when it was stopped).
  TReplyTimerProc ProcOf(uint32_t id) {
    std::lock_guard guard(lock_);
    const auto it = timers_.find(id);
    return it == timers_.end() ? TReplyTimerProc() : it->second.Proc;
  }

private:
  struct TTimer {
    TReplyTimerProc Proc;
    TClock::time_point Deadline;  // max until its time is started
  };
  std::mutex lock_;
  std::unordered_map<uint32_t, TTimer> timers_;
  uint32_t nextId_ = 0;
};

// The hidden window the toolkit timers belong to, so that their ids are ours.
// User-interface thread only.
HWND TimerWindow() {
  static HWND window = nullptr;
  if (!window || !IsWindow(window)) window = AllocateHWnd([](TMessage&) {});
  return window;
}

void Fire(uint32_t id) {
  // The procedure stops the timer itself (and finds it stopped when a reply won the race).
  if (TReplyTimerProc proc = TReplyTimerRegistry::Instance().ProcOf(id)) proc(id);
}

bool SetToolkitTimer(uint32_t id, TClock::duration elapse);

// The toolkit's timer of id went off: the timer fires unless its time was
// started again meanwhile (from another thread, which could not set the
// toolkit's timer itself); then the toolkit's timer is set for the time left.
void Expire(uint32_t id) {
  const std::optional<TClock::duration> left = TReplyTimerRegistry::Instance().TimeLeft(id);
  if (!left) return;
  if (*left > TClock::duration::zero() && SetToolkitTimer(id, *left)) return;
  Fire(id);
}

bool SetToolkitTimer(uint32_t id, TClock::duration elapse) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(elapse).count();
  return SetOneShotTimer(TimerWindow(), id, static_cast<UINT>(std::clamp<int64_t>(ms, 1, 1 << 30)),
                         [](HWND, UINT, UINT_PTR timerId, uint32_t) { Expire(static_cast<uint32_t>(timerId)); }) != 0;
}

}  // namespace

uint32_t AddReplyTimer(TReplyTimerProc onExpiry) { return TReplyTimerRegistry::Instance().Add(std::move(onExpiry)); }

bool CountDownReplyTimer(uint32_t id, uint32_t elapseMs) {
  const TClock::duration elapse = std::chrono::milliseconds(elapseMs);
  // The time starts now, on any thread; the toolkit's timers live on the
  // user-interface thread, which sets one when it gets to it. An earlier one
  // still set finds the time started again and waits on.
  if (!TReplyTimerRegistry::Instance().SetDeadline(id, elapse)) return false;
  auto set = [id] {
    const std::optional<TClock::duration> left = TReplyTimerRegistry::Instance().TimeLeft(id);
    if (left && !SetToolkitTimer(id, *left)) Fire(id);
  };
  if (IsMainThread()) {
    set();
  } else {
    TThread::ForceQueue(nullptr, set);
  }
  return true;
}

bool StopReplyTimer(uint32_t id) {
  if (!TReplyTimerRegistry::Instance().Remove(id)) return false;
  // From another thread the toolkit timer stays; it finds the id stopped and does nothing.
  if (IsMainThread()) KillTimer(TimerWindow(), id);
  return true;
}

bool ReplyTimerRunning(uint32_t id) { return TReplyTimerRegistry::Instance().Running(id); }
