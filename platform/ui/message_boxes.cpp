/*
 * Turns a question or notice into the number of the button that answers it. MessageBox, MessageDlg
 * and ShowMessage reduce their arguments to a caption, a text, an icon flag, a button set and a
 * default index, and hand these to AskOrShow. It stays silent, writes to the standard error, takes
 * a scripted answer or lets ShowBox run a QMessageBox. kButtons fixes the box order, so a default
 * index means the same button on each of these paths. The scope classes do nothing but move two
 * depth counters, which AskOrShow reads.
 */
#include "platform/ui/message_boxes.h"

#include "platform/rtl/resource_strings.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/disabled_windows.h"
#include "platform/ui/forms.h"
#include "platform/ui/open_boxes.h"
#include "platform/ui/termination_signals.h"

#include <QMessageBox>
#include <QPushButton>

#include <array>
#include <cstdio>
#include <optional>

RESOURCESTRING(SMsgDlgWarning, "Warning");
RESOURCESTRING(SMsgDlgError, "Error");
RESOURCESTRING(SMsgDlgInformation, "Information");
RESOURCESTRING(SMsgDlgConfirm, "Confirm");
RESOURCESTRING(SMsgDlgYes, "&Yes");
RESOURCESTRING(SMsgDlgNo, "&No");
RESOURCESTRING(SMsgDlgOK, "OK");
RESOURCESTRING(SMsgDlgCancel, "Cancel");
RESOURCESTRING(SMsgDlgAbort, "&Abort");
RESOURCESTRING(SMsgDlgRetry, "&Retry");
RESOURCESTRING(SMsgDlgIgnore, "&Ignore");
RESOURCESTRING(SMsgDlgAll, "&All");
RESOURCESTRING(SMsgDlgNoToAll, "N&o to All");
RESOURCESTRING(SMsgDlgYesToAll, "Yes to &All");
RESOURCESTRING(SMsgDlgHelp, "&Help");
RESOURCESTRING(SMsgDlgClose, "&Close");

namespace {

// The caption is held as a pointer, so its text is loaded when a box is built and not when the
// table is.
struct TButtonInfo {
  TMsgDlgBtn button;
  int result;  // the IDxxx / mrXxx value the button returns
  const TResourceString* caption;
  QMessageBox::ButtonRole role;
};

// In the order the buttons stand in a box.
constexpr std::array<TButtonInfo, 12> kButtons{{
    {mbYes, 6, &SMsgDlgYes, QMessageBox::YesRole},
    {mbNo, 7, &SMsgDlgNo, QMessageBox::NoRole},
    {mbOK, 1, &SMsgDlgOK, QMessageBox::AcceptRole},
    {mbCancel, 2, &SMsgDlgCancel, QMessageBox::RejectRole},
    {mbAbort, 3, &SMsgDlgAbort, QMessageBox::RejectRole},
    {mbRetry, 4, &SMsgDlgRetry, QMessageBox::AcceptRole},
    {mbIgnore, 5, &SMsgDlgIgnore, QMessageBox::AcceptRole},
    {mbAll, 8, &SMsgDlgAll, QMessageBox::AcceptRole},
    {mbNoToAll, 9, &SMsgDlgNoToAll, QMessageBox::NoRole},
    {mbYesToAll, 10, &SMsgDlgYesToAll, QMessageBox::YesRole},
    {mbHelp, 0, &SMsgDlgHelp, QMessageBox::HelpRole},
    {mbClose, 11, &SMsgDlgClose, QMessageBox::RejectRole},
}};

// The icon flags are values and not single bits: 0x30 is the warning, though it also equals 0x10 |
// 0x20, so they must be compared whole.
QMessageBox::Icon QtIcon(UINT icon) {
  switch (icon) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// The value a cancelled box returns: Cancel when there is such a button, else
// the only button a box without Cancel can be closed with.
int CancelResult(TMsgDlgButtons buttons) {
  // The order of the tests matters: Yes/No/Cancel gives 2 here, OK alone gives 1 and Yes/No gives
  // 7. A set that meets none of them, such as Abort/Retry/Ignore, ends at the last line with 2.
  if (buttons.Contains(mbCancel)) return IDCANCEL;
  if (buttons == TMsgDlgButtons{mbOK}) return IDOK;
  if (buttons.Contains(mbNo)) return IDNO;
  return IDCANCEL;
}

// Shows a real box. defaultIndex counts the buttons in box order.
int ShowBox(const QString& caption, const QString& text, UINT icon, TMsgDlgButtons buttons, int defaultIndex) {
  QMessageBox box(QtIcon(icon), caption, text, QMessageBox::NoButton, TDisabledWindows::OwnerOfNewBox());
  box.setWindowModality(Qt::ApplicationModal);
  // Buttons added with a text and a role have no standard button code, so the pressed one is found
  // again by its pointer.
  std::vector<std::pair<QAbstractButton*, int>> results;
  int index = 0;
  for (const TButtonInfo& info : kButtons) {
    if (!buttons.Contains(info.button)) continue;
    QPushButton* button = box.addButton(LoadResString(*info.caption), info.role);
    results.emplace_back(button, info.result);
    // Only buttons present are counted: index 1 in a Yes/No/Cancel box is No. An index past the
    // last button leaves the default to Qt.
    if (index++ == defaultIndex) box.setDefaultButton(button);
    // Without Cancel, Qt chooses the escape button itself, for instance the only button or the
    // lone one with the No role.
    if (info.button == mbCancel) box.setEscapeButton(button);
  }
  // Declared after box, so it is destroyed first on every return path while the box it points to
  // still exists.
  TDisabledWindows disabled(&box);
  // Left by a termination signal: what its Cancel returns, whatever was pressed.
  if (!ExecBox(box)) return CancelResult(buttons);
  for (const auto& [button, result] : results)
    if (box.clickedButton() == button) return result;
  return CancelResult(buttons);
}

// Counters and not flags, so that the end of an inner scope does not end the outer one. They have
// no lock, which ties them to one thread.
int UnattendedDepth = 0;
int UnsaidDepth = 0;

// What the button at defaultIndex (box order) returns; 0 past the last one.
int DefaultResultOf(TMsgDlgButtons buttons, int defaultIndex) {
  // Must count as ShowBox does. For OK/Cancel and index 1, OK takes index 0, then Cancel matches
  // and 2 is returned.
  int index = 0;
  for (const TButtonInfo& info : kButtons) {
    if (!buttons.Contains(info.button)) continue;
    if (index++ == defaultIndex) return info.result;
  }
  return 0;
}

void WriteErrorLine(const QString& caption, const QString& text) {
  std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
}

// The unsaid test comes first, so nothing is written even when an unattended scope is live too.
// Both tests come before the script, so a suppressed box takes no queued answer.
int AskOrShow(const QString& caption, const QString& text, UINT icon, TMsgDlgButtons buttons, int defaultIndex) {
  if (UnsaidDepth > 0) return CancelResult(buttons);
  if (TUnattendedMessages::Active()) {
    WriteErrorLine(caption, text);
    return CancelResult(buttons);
  }
  if (!TDialogScript::Enabled()) return ShowBox(caption, text, icon, buttons, defaultIndex);
  TShownDialog shown;
  shown.Kind = dkMessageBox;
  shown.Caption = caption;
  shown.Text = text;
  shown.Icon = icon;
  shown.Buttons = buttons;
  shown.DefaultResult = DefaultResultOf(buttons, defaultIndex);
  const std::optional<TMessageAnswer> answer = TDialogScript::TakeAnswer(shown);
  if (!answer) return CancelResult(buttons);
  // The box is up while the test works: a termination signal meanwhile
  // leaves it as its Cancel would, whatever answer was queued.
  if (answer->WhileShown && RunWhileScriptedBoxUp(answer->WhileShown)) return CancelResult(buttons);
  return answer->Result;
}

UINT DialogIcon(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return MB_ICONWARNING;
    case mtError: return MB_ICONERROR;
    case mtInformation: return MB_ICONINFORMATION;
    case mtConfirmation: return MB_ICONQUESTION;
    default: return 0;
  }
}

QString DialogCaption(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return LoadResString(SMsgDlgWarning);
    case mtError: return LoadResString(SMsgDlgError);
    case mtInformation: return LoadResString(SMsgDlgInformation);
    case mtConfirmation: return LoadResString(SMsgDlgConfirm);
    default: return Application ? Application->Title() : QString();
  }
}

}  // namespace

TMsgDlgButtons MessageBoxButtons(UINT flags) {
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: return mbOKCancel;
    case MB_ABORTRETRYIGNORE: return mbAbortRetryIgnore;
    case MB_YESNOCANCEL: return mbYesNoCancel;
    case MB_YESNO: return mbYesNo;
    case MB_RETRYCANCEL: return TMsgDlgButtons{mbRetry, mbCancel};
    default: return TMsgDlgButtons{mbOK};
  }
}

int MessageBox(const QString& text, const QString& caption, UINT flags) {
  // The default-button flags start at bit 8. MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 is 0x124:
  // type 4, icon 0x20 and index 1, which is No.
  return AskOrShow(caption, text, flags & MB_ICONMASK, MessageBoxButtons(flags),
                   static_cast<int>((flags & MB_DEFMASK) >> 8));
}

int MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx) {
  const TMsgDlgBtn defaultButton = buttons.Contains(mbOK) ? mbOK : buttons.Contains(mbYes) ? mbYes : mbRetry;
  return MessageDlg(msg, type, buttons, helpCtx, defaultButton);
}

int MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int /*helpCtx*/,
               TMsgDlgBtn defaultButton) {
  // Turns the button into its place among those present: mbCancel in Yes/No/Cancel gives 2. A
  // default that is not in the set leaves 0, so Abort/Ignore without a stated default starts on
  // Abort.
  int defaultIndex = 0;
  int index = 0;
  for (const TButtonInfo& info : kButtons) {
    if (!buttons.Contains(info.button)) continue;
    if (info.button == defaultButton) defaultIndex = index;
    ++index;
  }
  return AskOrShow(DialogCaption(type), msg, DialogIcon(type), buttons, defaultIndex);
}

TUnattendedMessages::TUnattendedMessages() { ++UnattendedDepth; }
TUnattendedMessages::~TUnattendedMessages() { --UnattendedDepth; }
bool TUnattendedMessages::Active() { return UnattendedDepth > 0 || NobodyToAnswer(); }

TUnsaidMessages::TUnsaidMessages() { ++UnsaidDepth; }
TUnsaidMessages::~TUnsaidMessages() { --UnsaidDepth; }

void ShowMessage(const QString& msg) {
  AskOrShow(Application ? Application->Title() : QString(), msg, 0, TMsgDlgButtons{mbOK}, 0);
}

void TellUnattended(const QString& text) {
  // Goes past AskOrShow, so the line is written even while a TUnsaidMessages lives.
  WriteErrorLine(Application ? Application->Title() : QString(), text);
  // Nobody may read that line: what an end on a signal did is told again at
  // the next start.
  NoteToldAtSignal(text);
}
