#pragma once
// TApplication: the application object. The program (or the test main) creates
// exactly one, after the toolkit's own (TToolkitSession below); it sets the
// global `Application`, owns the forms made by CreateForm and runs the one
// message loop.
//
// Threads: user-interface thread only.

#include "platform/ui/component.h"
#include "platform/ui/control_types.h"
#include "platform/ui/messages.h"

#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <set>
#include <type_traits>
#include <vector>

class QApplication;
class QEventLoop;
class QObject;
class QTimer;
class TForm;
class TKeyHookFilter;
class TTerminationSignals;

// A key message as the application-wide key hook sees it: before the control
// that has the focus, its form's key preview and the control's own handling.
// A hook that sets Handled drops the message.
struct TKeyHookMessage {
  bool KeyUp = false;  // false: a key-down (also an auto-repeated one)
  WORD Key = 0;        // the virtual-key code
  TShiftState Shift;
  bool Handled = false;
};

class TApplication : public TComponent {
public:
  explicit TApplication(TComponent* AOwner = nullptr);
  ~TApplication() override;

  // Installs the handling of SIGTERM, SIGINT, SIGQUIT and SIGHUP, and ignores
  // SIGXFSZ and SIGPIPE (a write past the file-size limit, or to a pipe nobody
  // reads, fails and is told instead of ending the program). Nobody may
  // be there to answer a question: every message box, standard dialog and
  // modal form that is up is left as its Cancel would leave it
  // (open_boxes.h), and once their callers
  // have had their Cancel the main form is closed as a user would close it, so
  // that Run returns and the program ends normally. A close the main form
  // refuses is tried again shortly, and then less often, until it goes
  // through. A signal that comes while the first one's close waits, runs or
  // is to be tried again adds nothing to it. From here on a wait of this
  // thread for the other program's lock that lasts is shown in a box
  // (lock_wait_box.h) until the application goes.
  void Initialize();
  // True while the main form is being closed for such a signal: nobody may be
  // there to answer a question.
  bool ClosingForSignal() const { return closingForSignal_; }
  // True from such a signal on: no box waits for a user. Message boxes are
  // answered as under TUnattendedMessages, the standard dialogs return as
  // cancelled, and a modal form returns mrCancel without showing unless it
  // closes itself (TForm::SetClosesItself).
  bool EndingForSignal() const { return endingForSignal_; }
  // Takes a termination signal that came while no event loop ran (a wait
  // for the other program's answer, work between its steps): from then on
  // EndingForSignal holds and every box is answered as above, and the main
  // form's close comes from the message loop, once the caller's work let go.
  // True when the program ends for a signal, this one or an earlier one.
  bool TakePendingTerminationSignal();

  // Work a termination signal's close must not run inside: a save or an
  // export whose progress serves the message loop. While one is on the stack
  // the close waits and looks again shortly, so that it finds the work done
  // (a saved project no longer changed, a window no longer written from)
  // instead of saving or freeing under it. EndingForSignal is set at once all
  // the same: a wait inside the work sees the signal and is cut short.
  // User-interface thread only.
  class TSignalCloseWaits {
  public:
    TSignalCloseWaits();
    ~TSignalCloseWaits();
    TSignalCloseWaits(const TSignalCloseWaits&) = delete;
    TSignalCloseWaits& operator=(const TSignalCloseWaits&) = delete;
  };
  // True while such work is on the stack.
  static bool SignalCloseWaits() { return signalCloseWaits_ > 0; }

  // Creates a T owned by the application; reference is set before OnCreate runs.
  // The first form created becomes the main form.
  template <typename T>
  void CreateForm(T*& reference) {
    T* instance = new T(this);
    reference = instance;
    instance->AfterConstruction();
    if constexpr (std::is_base_of_v<TForm, T>) {
      if (!mainForm_) mainForm_ = instance;
    }
  }

  TForm* MainForm() const { return mainForm_; }
  // Makes form the main form (nullptr: none): where a process runs the main
  // windows of several programs one after the other, as the benchmark program
  // does, each takes the role for its run. The forms of an MDI main form made
  // before keep their frame.
  void SetMainForm(TForm* form) { mainForm_ = form; }
  bool ShowMainForm() const { return showMainForm_; }
  void SetShowMainForm(bool value) { showMainForm_ = value; }

  // Shows the main form and runs the message loop until the main form closes or
  // Terminate is called. Returns at once without a main form.
  void Run();
  // Ends Run and every modal loop.
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Runs everything queued: posted messages, Synchronize and Queue calls, due
  // timers and Qt's own events, until nothing is left.
  void ProcessMessages();
  // The same, but gives up after `most` when the queue never runs empty, as
  // when a unit's traces come faster than a window takes them: a wait that
  // serves messages while it looks at its own condition uses it, so that the
  // condition is seen. True when nothing was left.
  bool ProcessMessages(std::chrono::milliseconds most);
  // Serves the queue once: the posted messages queued now, then the toolkit's
  // due events and timers; when nothing was queued it waits for something to
  // arrive (the idle point, see OnIdle).
  void HandleMessage();

  // Default: the executable's name without folder, cut at its first '.', every
  // character after the first in lower case.
  const QString& Title() const { return title_; }
  void SetTitle(const QString& value) { title_ = value; }

  int MessageBox(const QString& text, const QString& caption, UINT flags = 0);
  // Milliseconds the mouse rests over a control before its hint shows.
  int HintPause() const { return hintPause_; }
  void SetHintPause(int value);
  // The hidden window of the application.
  HWND Handle() const { return handle_; }

  // What an event handler threw: OnException when set, else a message box with
  // the message and the title (ShowException). Sender is the control whose
  // handler threw, or the application when it is not known.
  std::function<void(TObject* Sender, std::exception_ptr error)> OnException;
  void HandleException(std::exception_ptr error) { HandleException(this, error); }
  void HandleException(TObject* Sender, std::exception_ptr error);
  // The default display of an exception: a message box with its message.
  void ShowException(std::exception_ptr error);

  // Runs on the user-interface thread each time its loop (Run, HandleMessage, a
  // modal loop) has nothing left to do and would wait. Done starts true; a
  // handler that leaves it false is called again at once (after anything that
  // arrived meanwhile), until it sets it. Not called from inside itself.
  std::function<void(TObject* Sender, bool& Done)> OnIdle;

  // Modal loops register here so that Terminate can end them.
  void PushLoop(QEventLoop* loop);
  void PopLoop(QEventLoop* loop);
  // Called by a form that is going.
  void FormDestroyed(TForm* form);

  static QString DefaultTitle(const QString& executablePath);

  // Runs first for every key-down and key-up that reaches one of the program's
  // controls. Keys that a short cut takes never arrive as key-downs.
  std::function<void(TKeyHookMessage& message)> OnKeyHook;
  // Whether the key is held down now, as the key messages received so far
  // tell (an auto-repeat changes nothing; the program losing the focus
  // releases every key).
  bool KeyHeld(WORD key) const { return heldKeys_.count(key) != 0; }
  // The key hook's part of a key message: keeps the held keys, runs OnKeyHook.
  // True when the hook handled it.
  bool HookKey(TKeyHookMessage& message, bool autoRepeat);
  void ReleaseHeldKeys();

private:
  void OnTerminationSignal();
  // Closes the main form for the signal once no box is up; until then it
  // cancels what is up and looks again shortly.
  void CloseForSignal();
  void Idle();

  TForm* mainForm_ = nullptr;
  bool showMainForm_ = true;
  bool terminated_ = false;
  bool closingForSignal_ = false;
  bool endingForSignal_ = false;
  // The next look at the boxes while a close for the signal waits for them.
  std::unique_ptr<QTimer> signalRetry_;
  // Closes the main form refused since the signal: the next try waits longer.
  int refusedSignalCloses_ = 0;
  // How many TSignalCloseWaits are on the stack.
  static inline int signalCloseWaits_ = 0;
  QString title_;
  int hintPause_ = 500;
  HWND handle_ = nullptr;
  std::vector<QEventLoop*> loops_;
  std::unique_ptr<TTerminationSignals> signals_;
  std::set<WORD> heldKeys_;
  std::unique_ptr<TKeyHookFilter> keyFilter_;
  // The receiver of the event dispatcher's "about to wait": deleting it ends
  // the connection.
  std::unique_ptr<QObject> idleHook_;
  bool inIdle_ = false;
};

extern TApplication* Application;

// Without a display (no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM) the programs
// run on Qt's offscreen platform. Call before the QApplication exists.
void SelectOffscreenPlatformWithoutDisplay();

// The toolkit's own application object, under TApplication. A program's main
// makes one first, from main's arguments (argc must outlive it), and keeps it
// until the end; only then may the TApplication be made. Without a display it
// picks the offscreen platform. Closing the last window does not end the
// program: the main form's closing ends Run.
class TToolkitSession {
public:
  TToolkitSession(int& argc, char** argv);
  ~TToolkitSession();
  TToolkitSession(const TToolkitSession&) = delete;
  TToolkitSession& operator=(const TToolkitSession&) = delete;

private:
  std::unique_ptr<QApplication> application_;
};
