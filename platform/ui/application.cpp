#include "platform/ui/application.h"

#include "platform/rtl/file_guard.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/resource_strings.h"
#include "platform/ui/cursors.h"
#include "platform/ui/forms.h"
#include "platform/ui/keys.h"
#include "platform/ui/lock_wait_box.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/open_boxes.h"
#include "platform/ui/sound.h"
#include "platform/ui/termination_signals.h"
#include "platform/ui/timers.h"
#include "platform/ui/ui_queue.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

TApplication* Application = nullptr;

// Sees every event of the Qt application first: hands the key messages to the
// application's key hook and tells the screen when the focus window changes.
class TKeyHookFilter : public QObject {
public:
  explicit TKeyHookFilter(TApplication& application) : application_(application) {
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!gui) return;
    gui->installEventFilter(this);
    connect(gui, &QGuiApplication::focusWindowChanged, this, [] { Screen->ActiveFormChanged(); });
    connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
      if (state != Qt::ApplicationActive) application_.ReleaseHeldKeys();
    });
  }
  ~TKeyHookFilter() override {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    // The window forwards its key messages to a widget, and a key a widget
    // ignores travels on to its parents: the hook sees each message once, at
    // the first widget it reaches.
    if (!watched->isWidgetType()) return false;
    if (event == lastEvent_ && IsAncestorOf(watched, lastReceiver_.data())) return lastHandled_;
    auto* key = static_cast<QKeyEvent*>(event);
    TKeyHookMessage message;
    message.KeyUp = event->type() == QEvent::KeyRelease;
    message.Key = VirtualKeyFromQt(key->key(), key->modifiers());
    message.Shift = ShiftStateFromQt(key->modifiers(), QGuiApplication::mouseButtons());
    lastEvent_ = event;
    lastReceiver_ = watched;
    lastHandled_ = message.Key != 0 && application_.HookKey(message, key->isAutoRepeat());
    if (lastHandled_) event->accept();
    return lastHandled_;
  }

private:
  static bool IsAncestorOf(const QObject* ancestor, const QObject* child) {
    for (const QObject* o = child ? child->parent() : nullptr; o; o = o->parent())
      if (o == ancestor) return true;
    return false;
  }

  TApplication& application_;
  const QEvent* lastEvent_ = nullptr;
  // A widget may go between two messages: a guarded pointer.
  QPointer<QObject> lastReceiver_;
  bool lastHandled_ = false;
};

namespace {

// Shown for an exception that carries no text of its own.
RESOURCESTRING(SUnknownException, "Unknown exception");

QString ExecutablePath() {
  if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
  std::error_code error;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? QString() : QString::fromStdString(path.string());
}

QString ExceptionMessage(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return LoadResString(SUnknownException);
  }
}

}  // namespace

QString TApplication::DefaultTitle(const QString& executablePath) {
  QString name = QFileInfo(executablePath).fileName();
  const qsizetype dot = name.indexOf(u'.');
  if (dot >= 0) name.truncate(dot);
  if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
  return name;
}

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {
  Application = this;
  title_ = DefaultTitle(ExecutablePath());
  auto& queue = ui_detail::TUiQueue::Instance();
  queue.SetExceptionHandler([this](std::exception_ptr error) { HandleException(error); });
  queue.StartDelivery();
  handle_ = AllocateHWnd([](TMessage& message) { message.Result = 0; });
  keyFilter_ = std::make_unique<TKeyHookFilter>(*this);
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
    idleHook_ = std::make_unique<QObject>();
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, idleHook_.get(), [this] { Idle(); });
  }
}

void TApplication::Idle() {
  if (!IsMainThread()) return;
  // The loop about to wait has every command it dispatched behind it: a Yes
  // to replacing a file that none of them wrote is no longer the user's.
  DropConfirmationsOfEndedCommands(QThread::currentThread()->loopLevel());
  // And a wait for the other program's lock that the user stopped in them
  // stops the next one no more.
  EndStoppedLockWaits(QThread::currentThread()->loopLevel());
  if (!OnIdle || inIdle_) return;
  inIdle_ = true;
  bool done = true;
  try {
    // A copy: the handler may replace or clear the event.
    auto handler = OnIdle;
    handler(this, done);
  } catch (...) {
    inIdle_ = false;
    HandleException(std::current_exception());
    return;
  }
  inIdle_ = false;
  // Not done: the loop must not go to sleep but come round again. A bare
  // wake-up is not enough (a loop that finds nothing to run waits again), so
  // an empty call is queued for it to run.
  if (!done && idleHook_) QMetaObject::invokeMethod(idleHook_.get(), [] {}, Qt::QueuedConnection);
}

TApplication::~TApplication() {
  Destroying();
  // No close for a signal runs into the forms' going.
  signalRetry_.reset();
  // The forms go while the queue, the timers and `Application` still work for them.
  DestroyComponents();
  DeallocateHWnd(handle_);
  keyFilter_.reset();
  idleHook_.reset();
  OnIdle = nullptr;
  // The waits for the other program's lock go unseen again.
  if (signals_) SetLockWaitShower({});
  signals_.reset();
  // The sound output holds Qt Multimedia's objects: they go with the
  // application, not with the process's exit handlers.
  ReleaseSoundOutput();
  ui_detail::ShutdownTimers();
  auto& queue = ui_detail::TUiQueue::Instance();
  queue.StopDelivery();
  queue.SetExceptionHandler({});
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
  if (signals_) return;
  signals_ = std::make_unique<TTerminationSignals>([this] { OnTerminationSignal(); });
  // A write of this thread that waits for the other program's lock shows
  // what it waits for, and the windows are painted meanwhile.
  SetLockWaitShower(ShowLockWait);
  signalRetry_ = std::make_unique<QTimer>();
  signalRetry_->setSingleShot(true);
  signalRetry_->setInterval(std::chrono::milliseconds(20));
  QObject::connect(signalRetry_.get(), &QTimer::timeout, signalRetry_.get(), [this] { CloseForSignal(); });
}

void TApplication::OnTerminationSignal() {
  endingForSignal_ = true;
  // Also what came up since an earlier signal: nothing waits for a user now.
  TOpenBox::CancelAll();
  // A close that waits for the boxes, or runs (its work serves the messages
  // that brought this signal), is not started twice.
  if (closingForSignal_ || signalRetry_->isActive()) return;
  CloseForSignal();
}

bool TApplication::TakePendingTerminationSignal() {
  if (signals_ && signals_->TakePending()) {
    endingForSignal_ = true;
    TOpenBox::CancelAll();
    if (!closingForSignal_ && !signalRetry_->isActive()) signalRetry_->start(0);
  }
  return endingForSignal_;
}

void TApplication::CloseForSignal() {
  if (terminated_ || closingForSignal_) return;
  if (TOpenBox::AnyUp()) {
    // A box's caller gets its Cancel before the windows close under it: the
    // boxes return once their loops are left, which is after this call.
    TOpenBox::CancelAll();
    signalRetry_->start(std::chrono::milliseconds(20));
    return;
  }
  if (signalCloseWaits_ > 0) {
    // The work on the stack ends first; it is not counted as a refusal.
    signalRetry_->start(std::chrono::milliseconds(20));
    return;
  }
  if (!mainForm_) {
    Terminate();
    return;
  }
  closingForSignal_ = true;
  struct TClosed {
    bool& closing;
    ~TClosed() { closing = false; }
  } closed{closingForSignal_};
  mainForm_->Close();
  // A close refused now (a window whose work must end before it can close,
  // a dialog that closes once its tool has stopped) is tried again shortly:
  // a signal had is never left unanswered. A refusal that lasts (a save that
  // keeps failing) is tried less and less often, up to every two seconds.
  if (terminated_ || !mainForm_) return;
  const int doublings = std::min(refusedSignalCloses_++, 5);
  signalRetry_->start(std::min(std::chrono::milliseconds(100) * (1 << doublings), std::chrono::milliseconds(2000)));
}

TApplication::TSignalCloseWaits::TSignalCloseWaits() { ++signalCloseWaits_; }

TApplication::TSignalCloseWaits::~TSignalCloseWaits() { --signalCloseWaits_; }

void TApplication::Run() {
  if (!mainForm_) return;
  if (showMainForm_) mainForm_->Show();
  while (!terminated_) {
    QEventLoop loop;
    PushLoop(&loop);
    if (!terminated_) loop.exec();
    PopLoop(&loop);
  }
}

void TApplication::Terminate() {
  terminated_ = true;
  for (QEventLoop* loop : loops_) loop->exit(0);
}

namespace {

// Serves Qt's events and the posted messages until nothing is left, or, with
// an end, until that time; true when nothing was left.
bool ServeQueue(const std::optional<std::chrono::steady_clock::time_point>& end) {
  auto& queue = ui_detail::TUiQueue::Instance();
  do {
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (!queue.DispatchAll()) return true;
  } while (!end || std::chrono::steady_clock::now() < *end);
  return false;
}

}  // namespace

void TApplication::ProcessMessages() {
  if (IsMainThread()) ServeQueue(std::nullopt);
}

bool TApplication::ProcessMessages(std::chrono::milliseconds most) {
  return !IsMainThread() || ServeQueue(std::chrono::steady_clock::now() + most);
}

void TApplication::HandleMessage() {
  if (!IsMainThread()) return;
  // After posted messages the toolkit's events and timers get their turn too,
  // without waiting: a window that keeps posting to itself must not starve them.
  const bool ran = ui_detail::TUiQueue::Instance().DispatchAll();
  if (QCoreApplication::instance())
    QCoreApplication::processEvents(ran ? QEventLoop::AllEvents : QEventLoop::WaitForMoreEvents);
}

int TApplication::MessageBox(const QString& text, const QString& caption, UINT flags) {
  return ::MessageBox(text, caption, flags);
}

void TApplication::HandleException(TObject* Sender, std::exception_ptr error) {
  if (OnException) {
    OnException(Sender, error);
    return;
  }
  ShowException(error);
}

void TApplication::ShowException(std::exception_ptr error) {
  QString message = ExceptionMessage(error);
  // The message ends in a full stop unless it ends in a character below '.'.
  if (!message.isEmpty() && message.back() > u'.') message += u'.';
  ::MessageBox(message, title_, MB_OK | MB_ICONSTOP);
}

bool TApplication::HookKey(TKeyHookMessage& message, bool autoRepeat) {
  if (!autoRepeat) {
    if (message.KeyUp)
      heldKeys_.erase(message.Key);
    else
      heldKeys_.insert(message.Key);
  }
  if (OnKeyHook) OnKeyHook(message);
  return message.Handled;
}

void TApplication::ReleaseHeldKeys() { heldKeys_.clear(); }

void TApplication::PushLoop(QEventLoop* loop) { loops_.push_back(loop); }

void TApplication::PopLoop(QEventLoop* loop) { std::erase(loops_, loop); }

void TApplication::SetHintPause(int value) { hintPause_ = std::max(value, 0); }

void TApplication::FormDestroyed(TForm* form) {
  if (mainForm_ == form) mainForm_ = nullptr;
}

void SelectOffscreenPlatformWithoutDisplay() {
  auto empty = [](const char* name) {
    const char* value = std::getenv(name);
    return !value || !*value;
  };
  if (empty("DISPLAY") && empty("WAYLAND_DISPLAY") && empty("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

TToolkitSession::TToolkitSession(int& argc, char** argv) {
  SelectOffscreenPlatformWithoutDisplay();
  application_ = std::make_unique<QApplication>(argc, argv);
  application_->setQuitOnLastWindowClosed(false);
}

TToolkitSession::~TToolkitSession() {
  // A sound asked for after the application object went (its forms' last
  // words) is released before the toolkit goes as well.
  ReleaseSoundOutput();
  application_.reset();
}
