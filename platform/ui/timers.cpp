/*
 * Runs window and windowless timers on Qt timers, held by one TTimerHost on the user-interface
 * thread. SetTimer and SetOneShotTimer create the host on demand and register a timer in two maps
 * that change together: entries_ by window and id, keys_ by Qt's timer id. timerEvent goes from
 * Qt's id back to the entry and calls its procedure or, without one, delivers WM_TIMER to the
 * window. TTimer uses that second way with a window of its own.
 */
#include "platform/ui/timers.h"

#include "platform/ui/ui_queue.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimerEvent>

#include <chrono>
#include <map>
#include <memory>
#include <utility>

namespace {

constexpr UINT kMinimumInterval = 10;

struct TTimerEntry {
  int qtId = 0;
  TIMERPROC proc;
  bool oneShot = false;
};

using TTimerKey = std::pair<HWND, UINT_PTR>;

// Owns the Qt timers. Lives on the user-interface thread from the first SetTimer
// until ShutdownTimers.
class TTimerHost final : public QObject {
public:
  UINT_PTR Set(HWND wnd, UINT_PTR id, UINT elapse, TIMERPROC proc, bool oneShot) {
    // A windowless id is kept only when it names a running timer, which is then replaced; a first
    // call with id 5 gets 0x7F00, the next new one 0x7F01.
    if (!wnd && (id == 0 || !entries_.count({nullptr, id}))) id = nextWindowlessId_++;
    Kill(wnd, id);
    // An elapse of 0 or 3 becomes 10 ms.
    const int qtId = startTimer(std::chrono::milliseconds(std::max(elapse, kMinimumInterval)), Qt::PreciseTimer);
    if (qtId == 0) return 0;
    entries_[{wnd, id}] = TTimerEntry{qtId, std::move(proc), oneShot};
    keys_[qtId] = {wnd, id};
    return id;
  }

  bool Kill(HWND wnd, UINT_PTR id) {
    auto it = entries_.find({wnd, id});
    if (it == entries_.end()) return false;
    killTimer(it->second.qtId);
    keys_.erase(it->second.qtId);
    entries_.erase(it);
    return true;
  }

protected:
  void timerEvent(QTimerEvent* event) override {
    auto key = keys_.find(event->timerId());
    if (key == keys_.end()) return;
    // Copied, not referenced: Kill erases the keys_ node these come from.
    const auto [wnd, id] = key->second;
    TTimerEntry& entry = entries_.at(key->second);
    // The procedure may kill or reset its own timer, so it runs on a copy.
    TIMERPROC proc = entry.proc;
    // A one-shot timer goes before its call, so that the procedure can set the same id again
    // without losing the new timer.
    if (entry.oneShot || (wnd && !IsWindow(wnd))) Kill(wnd, id);
    if (wnd && !IsWindow(wnd)) return;
    try {
      const DWORD now = GetTickCount();
      ui_detail::TMessageTimeScope time(now);
      if (proc) {
        proc(wnd, WM_TIMER, id, now);
      } else {
        TMessage message{WM_TIMER, id, 0, 0};
        DeliverMessage(wnd, message);
      }
    } catch (...) {
      ui_detail::TUiQueue::Instance().ReportException(std::current_exception());
    }
  }

private:
  std::map<TTimerKey, TTimerEntry> entries_;
  std::map<int, TTimerKey> keys_;
  // Windowless timers get ids far from the small ids programs give their own.
  UINT_PTR nextWindowlessId_ = 0x7F00;
};

std::unique_ptr<TTimerHost>& Host() {
  static std::unique_ptr<TTimerHost> host;
  return host;
}

TTimerHost* EnsureHost() {
  if (!IsMainThread() || !QCoreApplication::instance()) return nullptr;
  if (!Host()) Host() = std::make_unique<TTimerHost>();
  return Host().get();
}

}  // namespace

uint32_t GetTickCount() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  // Wraps after 2^32 ms, about 49.7 days; an unsigned 32-bit difference stays right across it: 5 -
  // 0xFFFFFFFB is 10.
  return static_cast<uint32_t>(static_cast<uint64_t>(ms.count()));
}

UINT_PTR SetTimer(HWND wnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  if (wnd && !IsWindow(wnd)) return 0;
  TTimerHost* host = EnsureHost();
  return host ? host->Set(wnd, id, elapse, std::move(proc), false) : 0;
}

UINT_PTR SetOneShotTimer(HWND wnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  if (wnd && !IsWindow(wnd)) return 0;
  TTimerHost* host = EnsureHost();
  return host ? host->Set(wnd, id, elapse, std::move(proc), true) : 0;
}

bool KillTimer(HWND wnd, UINT_PTR id) {
  // Looks without creating: with no host, as after ShutdownTimers, there is no timer to kill.
  TTimerHost* host = IsMainThread() ? Host().get() : nullptr;
  return host && host->Kill(wnd, id);
}

namespace ui_detail {
void ShutdownTimers() { Host().reset(); }
}  // namespace ui_detail

// ---- TTimer ----------------------------------------------------------------------

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
  window_ = AllocateHWnd([this](TMessage& message) {
    if (message.Msg == WM_TIMER && OnTimer) OnTimer(this);
  });
  UpdateTimer();
}

TTimer::~TTimer() {
  KillTimer(window_, 1);
  DeallocateHWnd(window_);
}

void TTimer::SetInterval(UINT value) {
  if (value == interval_) return;
  interval_ = value;
  UpdateTimer();
}

void TTimer::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  UpdateTimer();
}

void TTimer::UpdateTimer() {
  // Killed first whatever the settings, so that a change starts a full new interval, and an
  // interval of 0 or a disabled timer leaves none running.
  KillTimer(window_, 1);
  if (interval_ != 0 && enabled_) SetTimer(window_, 1, interval_, nullptr);
}
