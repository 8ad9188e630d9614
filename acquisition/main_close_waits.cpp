// The user's commands for a radargram window, and the exit, given while work
// of the window had to end first (a run of a chain, a topographic correction,
// a tool's dialog; TView2DForm::CloseWaitsFor, TView2DForm::WorkRuns): a
// close, an export, a print, and the planning program's report of a saved
// file the window shows. Nothing is asked while the work goes on: the status
// bar says at once what waits, and once the work has ended each command is
// given again as it was given, its dialogs and questions asked then (a Cancel
// takes it back). The exit waits for every window's work and then closes them
// all.

#include "acquisition/main_form.h"

#include "platform/rtl/sys_utils.h"
#include "platform/ui/application.h"
#include "platform/ui/messages.h"
#include "radargram/view2d_form.h"

#include <algorithm>

RESOURCESTRING(SCloseWaitsForRun, "%s closes once the processing running now has ended.");
RESOURCESTRING(SCloseWaitsForToolWindow, "%s closes once its tool's window is closed.");
RESOURCESTRING(SExitWaitsForRun, "The program exits once the processing running now has ended.");
RESOURCESTRING(SExitWaitsForToolWindow, "The program exits once the tool's window is closed.");
RESOURCESTRING(SExportWaitsForRun, "%s is exported once the processing running now has ended.");
RESOURCESTRING(SPrintWaitsForRun, "%s is printed once the processing running now has ended.");
RESOURCESTRING(SReadAgainWaitsForRun, "%s is read again once the processing running now has ended.");
RESOURCESTRING(SReadAgainWaitsForToolWindow, "%s is read again once its tool's window is closed.");
// Several commands waiting for one thing are told in one sentence: the
// status line has no room for a sentence each.
RESOURCESTRING(SAfterTheRun, "After the processing running now: %s.");
RESOURCESTRING(SAfterTheToolWindow, "After the tool's window is closed: %s.");
RESOURCESTRING(SClosesPart, "%s closes");
RESOURCESTRING(SExportedPart, "%s is exported");
RESOURCESTRING(SPrintedPart, "%s is printed");
RESOURCESTRING(SReadAgainPart, "%s is read again");
RESOURCESTRING(SExitsPart, "the program exits");

namespace {

constexpr UINT WM_GIVEWAITINGCOMMANDS = WM_USER + 438;

bool Waits(const TView2DForm& window) { return window.CloseWaitsFor() != TView2DForm::cwNone; }

}  // namespace

void DUvova3DuruZuza::CreateCloseWaitHandler() {
  SetMessageHandler(WM_GIVEWAITINGCOMMANDS, [this](TMessage&) {
    waitingCommandsPosted_ = false;
    GiveWaitingCommands();
  });
}

bool DUvova3DuruZuza::StillWaits(const TWaitingCommand& command) {
  switch (command.Kind) {
    case TWaitingKind::Export:
    case TWaitingKind::Print:
      return command.Window->WorkRuns();
    case TWaitingKind::Close:
    case TWaitingKind::ReadAgain:
      break;
  }
  return Waits(*command.Window);
}

void DUvova3DuruZuza::WaitForWork(TWaitingCommand command) {
  const bool known = std::any_of(waitingCommands_.begin(), waitingCommands_.end(), [&command](const TWaitingCommand& w) {
    return w.Kind == command.Kind && w.Window == command.Window && *w.Alive &&
           (w.Kind != TWaitingKind::Export || w.Export == command.Export);
  });
  if (!known) {
    command.Alive = command.Window->WindowAlive();
    waitingCommands_.push_back(std::move(command));
  }
  TellWaitingCommands();
}

void DUvova3DuruZuza::CloseWhenWorkEnds(TView2DForm& window) { WaitForWork({TWaitingKind::Close, &window}); }

bool DUvova3DuruZuza::ExitWaitsForWork() {
  const std::vector<TView2DForm*> windows = RadargramWindows();
  if (std::none_of(windows.begin(), windows.end(), [](const TView2DForm* w) { return Waits(*w); })) return false;
  exitWaits_ = true;
  TellWaitingCommands();
  return true;
}

void DUvova3DuruZuza::CloseWaitEnded(TView2DForm& /*window*/) { PostGiveWaitingCommands(); }

void DUvova3DuruZuza::PostGiveWaitingCommands() {
  if ((!exitWaits_ && waitingCommands_.empty()) || waitingCommandsPosted_) return;
  // Given from the message loop: the code that ran the work may still use the
  // window until its stack has unwound.
  waitingCommandsPosted_ = true;
  PostMessage(Handle(), WM_GIVEWAITINGCOMMANDS, 0, 0);
}

void DUvova3DuruZuza::GiveWaitingCommands() {
  // A termination signal closes everything its own way, asking nothing.
  if (Application && Application->EndingForSignal()) {
    ForgetWaitingCommands();
    return;
  }
  std::erase_if(waitingCommands_, [](const TWaitingCommand& w) { return !*w.Alive; });
  std::vector<TWaitingCommand> due;
  for (auto it = waitingCommands_.begin(); it != waitingCommands_.end();) {
    if (StillWaits(*it)) {
      ++it;
      continue;
    }
    due.push_back(*it);
    it = waitingCommands_.erase(it);
  }
  // The exit asks every window's question: the close of one is among them.
  if (exitWaits_)
    std::erase_if(due, [](const TWaitingCommand& w) { return w.Kind == TWaitingKind::Close; });
  TellWaitingCommands();
  // Each command may ask and serve messages: a window may go meanwhile, or
  // work of it start again, which the command then waits for.
  for (const TWaitingCommand& w : due) {
    if (!*w.Alive) continue;
    if (StillWaits(w)) {
      WaitForWork(w);
      continue;
    }
    GiveWaitingCommand(w);
  }
  if (!due.empty()) Updatemenu();
  if (!exitWaits_) return;
  const std::vector<TView2DForm*> windows = RadargramWindows();
  if (std::any_of(windows.begin(), windows.end(), [](const TView2DForm* w) { return Waits(*w); })) {
    TellWaitingCommands();
    return;
  }
  // As File > Exit: every window's question now, the closes of single
  // windows with them.
  ForgetWaitingCommands();
  Close();
}

void DUvova3DuruZuza::GiveWaitingCommand(const TWaitingCommand& command) {
  TView2DForm& window = *command.Window;
  switch (command.Kind) {
    case TWaitingKind::Close: window.CloseByUser(); return;
    case TWaitingKind::Export: ExportWindow(window, command.Export); return;
    case TWaitingKind::Print: PrintWindow(window); return;
    case TWaitingKind::ReadAgain: ReadReportedFileAgain(window); return;
  }
}

void DUvova3DuruZuza::TellWaitingCommands() {
  // What each waits for (the run, or a tool's window), its sentence alone and
  // its part of a sentence shared with the others that wait for the same.
  struct TTold {
    bool toolWindow;
    QString alone, part;
  };
  std::vector<TTold> told;
  if (exitWaits_) {
    const std::vector<TView2DForm*> windows = RadargramWindows();
    const bool dialog = std::any_of(windows.begin(), windows.end(), [](const TView2DForm* w) {
      return w->CloseWaitsFor() == TView2DForm::cwToolWindow;
    });
    told.push_back(
        {dialog, LoadResString(dialog ? SExitWaitsForToolWindow : SExitWaitsForRun), LoadResString(SExitsPart)});
  }
  for (const TWaitingCommand& w : waitingCommands_) {
    if (!*w.Alive) continue;
    // Exports and prints wait for the run alone.
    const bool dialog = (w.Kind == TWaitingKind::Close || w.Kind == TWaitingKind::ReadAgain) &&
                        w.Window->CloseWaitsFor() == TView2DForm::cwToolWindow;
    const TResourceString* alone = nullptr;
    const TResourceString* part = nullptr;
    switch (w.Kind) {
      case TWaitingKind::Close:
        // The exit stands for it.
        if (exitWaits_) continue;
        alone = dialog ? &SCloseWaitsForToolWindow : &SCloseWaitsForRun;
        part = &SClosesPart;
        break;
      case TWaitingKind::Export: alone = &SExportWaitsForRun; part = &SExportedPart; break;
      case TWaitingKind::Print: alone = &SPrintWaitsForRun; part = &SPrintedPart; break;
      case TWaitingKind::ReadAgain:
        alone = dialog ? &SReadAgainWaitsForToolWindow : &SReadAgainWaitsForRun;
        part = &SReadAgainPart;
        break;
    }
    const QString name = w.Window->ShownFileName();
    TTold t{dialog, Format(LoadResString(*alone), {name}), Format(LoadResString(*part), {name})};
    if (std::none_of(told.begin(), told.end(), [&t](const TTold& o) { return o.alone == t.alone; }))
      told.push_back(std::move(t));
  }
  QStringList sentences;
  for (const bool toolWindow : {false, true}) {
    QStringList alone, parts;
    for (const TTold& t : told)
      if (t.toolWindow == toolWindow) {
        alone << t.alone;
        parts << t.part;
      }
    if (alone.size() == 1)
      sentences << alone.front();
    else if (alone.size() > 1)
      sentences << Format(LoadResString(toolWindow ? SAfterTheToolWindow : SAfterTheRun),
                          {parts.join(QStringLiteral(", "))});
  }
  WaitReport_ = sentences.join(QStringLiteral("    "));
  RefreshStatusBar();
}

void DUvova3DuruZuza::ForgetWaitingCommands() {
  exitWaits_ = false;
  waitingCommands_.clear();
  WaitReport_.clear();
  RefreshStatusBar();
}
