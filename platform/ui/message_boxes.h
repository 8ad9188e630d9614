#pragma once
// Message boxes: the platform's MessageBox with its flags and return codes, and
// the toolkit's MessageDlg and ShowMessage. Each shows a modal box on the
// user-interface thread, or answers from TDialogScript when scripting is on.

#include "platform/ui/enum_set.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal_results.h"

#include <QString>

constexpr UINT MB_OK = 0x00;
constexpr UINT MB_OKCANCEL = 0x01;
constexpr UINT MB_ABORTRETRYIGNORE = 0x02;
constexpr UINT MB_YESNOCANCEL = 0x03;
constexpr UINT MB_YESNO = 0x04;
constexpr UINT MB_RETRYCANCEL = 0x05;
constexpr UINT MB_TYPEMASK = 0x0F;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0xF0;
constexpr UINT MB_DEFBUTTON1 = 0x000;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_DEFMASK = 0xF00;
constexpr UINT MB_APPLMODAL = 0x0000;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_SETFOREGROUND = 0x10000;
constexpr UINT MB_TOPMOST = 0x40000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

enum TMsgDlgType : uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : uint8_t {
  mbYes,
  mbNo,
  mbOK,
  mbCancel,
  mbAbort,
  mbRetry,
  mbIgnore,
  mbAll,
  mbNoToAll,
  mbYesToAll,
  mbHelp,
  mbClose
};
using TMsgDlgButtons = TEnumSet<TMsgDlgBtn>;
constexpr TMsgDlgButtons operator|(TMsgDlgBtn a, TMsgDlgBtn b) { return TMsgDlgButtons{a, b}; }

inline constexpr TMsgDlgButtons mbYesNo{mbYes, mbNo};
inline constexpr TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline constexpr TMsgDlgButtons mbYesAllNoAllCancel{mbYes, mbYesToAll, mbNo, mbNoToAll, mbCancel};
inline constexpr TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline constexpr TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};
inline constexpr TMsgDlgButtons mbAbortIgnore{mbAbort, mbIgnore};

// Returns the IDxxx of the button pressed; IDCANCEL when the box was cancelled.
int MessageBox(const QString& text, const QString& caption, UINT flags);

// The caption follows the type ("Warning", "Error", "Information", "Confirm",
// the application title for mtCustom). Returns the modal result of the button
// (mrYes, mrOk, ...); mrCancel when the box was cancelled.
int MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx);
int MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx, TMsgDlgBtn defaultButton);

// A box with the application title, the text and an OK button.
void ShowMessage(const QString& msg);

// The buttons of a MessageBox type (MB_OK .. MB_RETRYCANCEL).
TMsgDlgButtons MessageBoxButtons(UINT flags);

// While one of these lives, no message box is shown: nobody may be there to
// answer it (the program is ending on a termination signal). Each box writes
// its caption and text to the standard error and returns what cancelling it
// returns (OK for a box with only OK). They nest. From a termination signal
// on (TApplication::EndingForSignal) every box is answered so, and Active is
// true. User-interface thread only.
class TUnattendedMessages {
public:
  TUnattendedMessages();
  ~TUnattendedMessages();
  TUnattendedMessages(const TUnattendedMessages&) = delete;
  TUnattendedMessages& operator=(const TUnattendedMessages&) = delete;
  static bool Active();
};

// While one of these lives, no message box is shown nor written anywhere: a
// reader run for a check of its own (what a file on disk holds before a save)
// says nothing, since its caller tells what it found in the terms of the
// save. Each box returns what cancelling it returns. They nest. User-interface
// thread only.
class TUnsaidMessages {
public:
  TUnsaidMessages();
  ~TUnsaidMessages();
  TUnsaidMessages(const TUnsaidMessages&) = delete;
  TUnsaidMessages& operator=(const TUnsaidMessages&) = delete;
};

// One line on the standard error under the program's title, as an unattended
// box writes its text: what a save nobody could be asked about did (where the
// work went, or that it went nowhere). While the program ends on a
// termination signal the line is noted as well, to be told at the next start
// (termination_signals.h).
void TellUnattended(const QString& text);
