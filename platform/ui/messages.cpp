/*
 * Leads window handles to their window procedures and brings messages to them. Handles are numbers
 * entered in a locked table with a plain pointer to the target, and DeliverMessage looks the
 * target up and runs it. PostMessage, and SendMessage from another thread, check the handle and
 * pass the message to TUiQueue. Hidden windows use the same table but are owned here.
 */
#include "platform/ui/messages.h"

#include "platform/ui/ui_queue.h"

#include <map>
#include <memory>
#include <mutex>

const std::thread::id MainThreadID = std::this_thread::get_id();

bool IsMainThread() { return std::this_thread::get_id() == MainThreadID; }

namespace {

// Handles are counted up from 1 and never reused. The map is read by PostMessage
// on any thread, so it is guarded; the targets themselves are only touched on the
// user-interface thread.
struct THandleTable {
  std::mutex lock;
  // Zero is left out because it would be the null HWND.
  uintptr_t next = 1;
  std::map<uintptr_t, TWindowProcedure*> windows;
};

THandleTable& Handles() {
  static THandleTable table;
  return table;
}

uintptr_t Key(HWND wnd) { return reinterpret_cast<uintptr_t>(wnd); }

// A hidden message window. The method is shared so that a window procedure that
// deallocates its own window keeps running on its copy.
class THiddenWindow final : public TWindowProcedure {
public:
  explicit THiddenWindow(std::function<void(TMessage&)> method)
      : method_(std::make_shared<std::function<void(TMessage&)>>(std::move(method))) {}
  void WndProc(TMessage& message) override {
    auto method = method_;
    if (*method) (*method)(message);
  }

private:
  std::shared_ptr<std::function<void(TMessage&)>> method_;
};

// Has no lock, unlike the handle table, so hidden windows must be made and freed on the
// user-interface thread.
std::map<uintptr_t, std::unique_ptr<THiddenWindow>>& HiddenWindows() {
  static std::map<uintptr_t, std::unique_ptr<THiddenWindow>> windows;
  return windows;
}

}  // namespace

HWND AllocateWindowHandle(TWindowProcedure& target) {
  THandleTable& table = Handles();
  std::lock_guard guard(table.lock);
  uintptr_t key = table.next++;
  table.windows.emplace(key, &target);
  return reinterpret_cast<HWND>(key);
}

void ReleaseWindowHandle(HWND wnd) {
  THandleTable& table = Handles();
  std::lock_guard guard(table.lock);
  table.windows.erase(Key(wnd));
}

bool IsWindow(HWND wnd) {
  if (!wnd) return false;
  THandleTable& table = Handles();
  std::lock_guard guard(table.lock);
  return table.windows.count(Key(wnd)) != 0;
}

HWND AllocateHWnd(std::function<void(TMessage&)> method) {
  auto window = std::make_unique<THiddenWindow>(std::move(method));
  HWND wnd = AllocateWindowHandle(*window);
  // Moving the unique_ptr leaves the window at its address, so the pointer already in the handle
  // table stays good.
  HiddenWindows().emplace(Key(wnd), std::move(window));
  return wnd;
}

void DeallocateHWnd(HWND wnd) {
  // The handle goes first, so no lookup can find a window that is being destroyed.
  ReleaseWindowHandle(wnd);
  HiddenWindows().erase(Key(wnd));
}

bool DeliverMessage(HWND wnd, TMessage& message) {
  TWindowProcedure* target = nullptr;
  {
    // The lock covers only the lookup. A window procedure may itself allocate handles or send
    // messages, which lock the same non-recursive mutex.
    THandleTable& table = Handles();
    std::lock_guard guard(table.lock);
    auto it = table.windows.find(Key(wnd));
    if (it == table.windows.end()) return false;
    target = it->second;
  }
  target->WndProc(message);
  return true;
}

bool PostMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!IsWindow(wnd)) return false;
  ui_detail::TUiQueue::Instance().Post(wnd, TMessage{msg, wParam, lParam, 0});
  return true;
}

LRESULT SendMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TMessage message{msg, wParam, lParam, 0};
  // The user-interface thread must not wait for a queue that it serves itself, so it runs the
  // procedure directly.
  if (IsMainThread()) {
    DeliverMessage(wnd, message);
    return message.Result;
  }
  if (!IsWindow(wnd)) return 0;
  return ui_detail::TUiQueue::Instance().Send(wnd, message);
}

namespace {

// The user-interface thread's message time and how deep message handling is.
struct TMessageTimeState {
  DWORD current = 0;
  int depth = 0;
};

TMessageTimeState& MessageTimeOfThread() {
  static TMessageTimeState state;
  return state;
}

}  // namespace

namespace ui_detail {

TMessageTimeScope::TMessageTimeScope(DWORD time) : saved_(MessageTimeOfThread().current) {
  MessageTimeOfThread().current = time;
  ++MessageTimeOfThread().depth;
}

TMessageTimeScope::~TMessageTimeScope() {
  // With an outer message of time 100 and an inner one of 200, the inner end restores 100. The
  // outermost end restores nothing, so GetMessageTime still answers 100 afterwards.
  if (--MessageTimeOfThread().depth > 0) MessageTimeOfThread().current = saved_;
}

}  // namespace ui_detail

DWORD GetMessageTime() { return MessageTimeOfThread().current; }

bool CrossThreadSendPending() { return ui_detail::TUiQueue::Instance().SendPending(); }

UINT RegisterWindowMessage(const QString& name) {
  static std::mutex lock;
  static std::map<QString, UINT> numbers;
  constexpr UINT kFirst = 0xC000, kLast = 0xFFFF;
  std::lock_guard guard(lock);
  const auto found = numbers.find(name);
  if (found != numbers.end()) return found->second;
  // Names are never removed, so the map's size is the next free offset: the third name gets
  // 0xC002. After 16384 names a new one gets 0, while known names keep their numbers.
  const UINT next = kFirst + static_cast<UINT>(numbers.size());
  if (next > kLast) return 0;
  numbers.emplace(name, next);
  return next;
}
