#pragma once
// The boxes that wait for a user: message boxes, the standard dialogs, modal
// forms (the input box among them), and their scripted stand-ins while a test
// works them. Each registers while it waits, so that a termination signal can
// leave every one as its Cancel would (TApplication does, after Initialize):
// nobody may be there to answer it, and a box that outlived the program's close
// would keep the process alive.
//
// Threads: user-interface thread only.

#include <functional>
#include <optional>

class QDialog;

class TOpenBox {
public:
  // cancel ends the box's wait as its Cancel would; it may run more than once,
  // and it must not serve messages. runsUnattended: the box ends by itself
  // (a form that closes itself); opened while the program ends for a signal,
  // it is spared. Any other box opened then is cancelled from the start.
  explicit TOpenBox(std::function<void()> cancel = {}, bool runsUnattended = false);
  ~TOpenBox();
  TOpenBox(const TOpenBox&) = delete;
  TOpenBox& operator=(const TOpenBox&) = delete;

  // A termination signal left the box: it returns its cancel result, whatever
  // was answered meanwhile.
  bool Cancelled() const { return cancelled_; }

  // Some box is up.
  static bool AnyUp();
  // Cancels every box that is up, the innermost first, and every modal dialog
  // Qt shows on its own inside one of them (a file dialog's warning), except
  // the spared ones: their work must run to its end.
  static void CancelAll();

private:
  std::function<void()> cancel_;
  bool cancelled_ = false;
  bool spared_ = false;
};

// True from a termination signal on (TApplication::EndingForSignal): no new
// box or dialog may wait for a user.
bool NobodyToAnswer();

// Runs dialog's modal loop as an open box. nullopt, without showing it, once
// nobody is there to answer, and when a termination signal cancelled it
// while it ran; else what its exec returned.
std::optional<int> ExecBox(QDialog& dialog);

// Runs what happens while a scripted box or dialog is up (a test's typing, a
// signal), the box counting as up and open meanwhile; true when a termination
// signal left it then, so that it returns its cancel result.
bool RunWhileScriptedBoxUp(const std::function<void()>& whileShown);
