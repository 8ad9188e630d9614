/*
 * Shows a modal box while another program holds a folder's lock, and reports how the wait ended.
 * ShowLockWait first rules out the cases where nobody can answer, then hands over to ScriptedWait
 * when a dialog script is on. Otherwise a timer calls poll from the box's own message loop until
 * poll reports lpOver or the box is ended.
 */
#include "platform/ui/lock_wait_box.h"

#include "platform/rtl/sys_utils.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/disabled_windows.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/open_boxes.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <optional>

namespace {

// How often the lock is tried while the box is up.
constexpr std::chrono::milliseconds kPollInterval{25};

TLockShown ScriptedWait(const QString& text, const std::function<TLockPoll()>& poll) {
  TShownDialog shown;
  shown.Kind = dkMessageBox;
  shown.Caption = LoadResString(SLockWaitCaption);
  shown.Text = text;
  shown.Icon = MB_ICONINFORMATION;
  shown.Buttons = TMsgDlgButtons{mbCancel};
  shown.DefaultResult = IDCANCEL;
  const std::optional<TMessageAnswer> answer = TDialogScript::TakeAnswer(shown);
  if (!answer) return lsStopped;
  if (answer->WhileShown && RunWhileScriptedBoxUp(answer->WhileShown)) return lsStopped;
  // Polled once, after WhileShown has run, so a lock released during that step counts as over. The
  // value of the scripted answer is not looked at.
  return poll() == lpOver ? lsOver : lsStopped;
}

}  // namespace

TLockShown ShowLockWait(const QString& fileName, const QString& holder, const std::function<TLockPoll()>& poll) {
  if (NobodyToAnswer() || TUnattendedMessages::Active()) return lsNotShown;
  const QString text = Format(LoadResString(SLockWaitText),
                              {fileName, holder.isEmpty() ? LoadResString(SLockWaitHolderUnknown) : holder});
  if (TDialogScript::Enabled()) return ScriptedWait(text, poll);

  QMessageBox box(QMessageBox::Information, LoadResString(SLockWaitCaption), text, QMessageBox::NoButton,
                  TDisabledWindows::OwnerOfNewBox());
  box.setWindowModality(Qt::ApplicationModal);
  QPushButton* stop = box.addButton(LoadResString(SLockWaitStop), QMessageBox::RejectRole);
  box.setDefaultButton(stop);
  box.setEscapeButton(stop);
  bool over = false;
  QTimer tries;
  tries.setInterval(kPollInterval);
  QObject::connect(&tries, &QTimer::timeout, &box, [&] {
    if (over || poll() != lpOver) return;
    over = true;
    tries.stop();
    box.done(QDialog::Accepted);
  });
  tries.start();
  TDisabledWindows disabled(&box);
  ExecBox(box);
  tries.stop();
  // The flag decides, not the box's result: an end of the box without a successful poll, Escape
  // included, gives lsStopped.
  return over ? lsOver : lsStopped;
}
