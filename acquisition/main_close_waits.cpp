// The user's closes of radargram windows and the exit, given while work of a
// window had to end first (a run of a chain, a topographic correction, a
// tool's dialog; TView2DForm::CloseWaitsFor). Nothing is asked while the work
// goes on: the status bar says at once what waits, and once the work has
// ended each close is given again as the user gave it, its questions asked
// then (a Cancel takes it back). The exit waits for every window's work and
// then closes them all.

#include "acquisition/main_form.h"

#include "platform/rtl/paths.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/application.h"
#include "platform/ui/messages.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radargram/view2d_form.h"

#include <algorithm>

RESOURCESTRING(SCloseWaitsForRun, "%s closes once the processing running now has ended.");
RESOURCESTRING(SCloseWaitsForToolWindow, "%s closes once its tool's window is closed.");
RESOURCESTRING(SExitWaitsForRun, "The program exits once the processing running now has ended.");
RESOURCESTRING(SExitWaitsForToolWindow, "The program exits once the tool's window is closed.");

namespace {

constexpr UINT WM_GIVEWAITINGCLOSES = WM_USER + 438;

bool Waits(const TView2DForm& window) { return window.CloseWaitsFor() != TView2DForm::cwNone; }

// The window by the file name its caption shows, else by the one its
// recording goes under.
QString WindowName(const TView2DForm& window) {
  const QString shown = ExtractFileName(window.Caption());
  if (!shown.isEmpty()) return shown;
  const T2Dview* first = window.GetView2DByIndx(0);
  return first ? ExtractFileName(first->Settings()->GetFileName()) : QString();
}

}  // namespace

void DUvova3DuruZuza::CreateCloseWaitHandler() {
  SetMessageHandler(WM_GIVEWAITINGCLOSES, [this](TMessage&) {
    waitingClosesPosted_ = false;
    GiveWaitingCloses();
  });
}

void DUvova3DuruZuza::CloseWhenWorkEnds(TView2DForm& window) {
  const bool known = std::any_of(waitingCloses_.begin(), waitingCloses_.end(),
                                 [&window](const TWaitingClose& w) { return w.Window == &window && *w.Alive; });
  if (!known) waitingCloses_.push_back({&window, window.WindowAlive()});
  TellWaitingCloses();
}

bool DUvova3DuruZuza::ExitWaitsForWork() {
  const std::vector<TView2DForm*> windows = RadargramWindows();
  if (std::none_of(windows.begin(), windows.end(), [](const TView2DForm* w) { return Waits(*w); })) return false;
  exitWaits_ = true;
  TellWaitingCloses();
  return true;
}

void DUvova3DuruZuza::CloseWaitEnded(TView2DForm& /*window*/) {
  if ((!exitWaits_ && waitingCloses_.empty()) || waitingClosesPosted_) return;
  // Given from the message loop: the code that ran the work may still use the
  // window until its stack has unwound.
  waitingClosesPosted_ = true;
  PostMessage(Handle(), WM_GIVEWAITINGCLOSES, 0, 0);
}

void DUvova3DuruZuza::GiveWaitingCloses() {
  // A termination signal closes everything its own way, asking nothing.
  if (Application && Application->EndingForSignal()) {
    ForgetWaitingCloses();
    return;
  }
  std::erase_if(waitingCloses_, [](const TWaitingClose& w) { return !*w.Alive; });
  if (exitWaits_) {
    const std::vector<TView2DForm*> windows = RadargramWindows();
    if (std::any_of(windows.begin(), windows.end(), [](const TView2DForm* w) { return Waits(*w); })) {
      TellWaitingCloses();
      return;
    }
    // As File > Exit: every window's question now, the closes of single
    // windows with them.
    ForgetWaitingCloses();
    Close();
    return;
  }
  std::vector<TWaitingClose> due;
  for (auto it = waitingCloses_.begin(); it != waitingCloses_.end();) {
    if (Waits(*it->Window)) {
      ++it;
      continue;
    }
    due.push_back(*it);
    it = waitingCloses_.erase(it);
  }
  TellWaitingCloses();
  if (due.empty()) return;
  // Each close may ask and serve messages: a window may go meanwhile.
  for (const TWaitingClose& w : due)
    if (*w.Alive) w.Window->CloseByUser();
  Updatemenu();
}

void DUvova3DuruZuza::TellWaitingCloses() {
  QStringList told;
  if (exitWaits_) {
    const std::vector<TView2DForm*> windows = RadargramWindows();
    const bool dialog = std::any_of(windows.begin(), windows.end(), [](const TView2DForm* w) {
      return w->CloseWaitsFor() == TView2DForm::cwToolWindow;
    });
    told << LoadResString(dialog ? SExitWaitsForToolWindow : SExitWaitsForRun);
  } else {
    for (const TWaitingClose& w : waitingCloses_) {
      if (!*w.Alive) continue;
      const bool dialog = w.Window->CloseWaitsFor() == TView2DForm::cwToolWindow;
      told << Format(LoadResString(dialog ? SCloseWaitsForToolWindow : SCloseWaitsForRun), {WindowName(*w.Window)});
    }
  }
  WaitReport_ = told.join(QStringLiteral("    "));
  RefreshStatusBar();
}

void DUvova3DuruZuza::ForgetWaitingCloses() {
  exitWaits_ = false;
  waitingCloses_.clear();
  WaitReport_.clear();
  RefreshStatusBar();
}
