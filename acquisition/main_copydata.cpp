// The program link with the planning program: the copy-data codes the main
// window answers beyond opening a file, closing every radargram window, and the
// reports of saves and language switches sent to the planning program's window.

#include "acquisition/main_form.h"

#include "acquisition/command_line.h"
#include "platform/ipc/copy_data.h"
#include "platform/ipc/endpoint.h"
#include "platform/ipc/program_link.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/application.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"
#include "profiledata/channel_store.h"
#include "profiledata/channel_store_messages.h"
#include "profiledata/digit_edit.h"
#include "profiledata/setting_data.h"
#include "profiledata/unsaved_changes.h"
#include "radargram/view2d_form.h"

#include <QFileInfo>

#include <optional>

RESOURCESTRING(SLinkFileNotPresent, "File %s is not present!");

namespace {

// A reopened file this large opens in samples at 1:1, which draws fastest.
constexpr int64_t kLargeReopenBytes = 10'000'000;

// After closing windows: the toolkit's pause for the closes to settle.
constexpr int kCloseSettleMs = 100;

}  // namespace

int64_t DUvova3DuruZuza::WMCopyData(uint64_t code, const QByteArray& bytes) {
  switch (code) {
    case cdOpenFile:
    case cdOpenFileWithOffsets: {
      const QString fileName = CopyDataText(bytes);
      // A file a window shows already: that window comes to the front.
      TView2DForm* window = WindowOfFile(fileName);
      const bool shown = window != nullptr;
      if (shown) {
        ActivateWindowOfFile(fileName);
      } else {
        flNewCreate_ = false;
        window = NewView2DForm();
      }
      const std::shared_ptr<const bool> alive = window->WindowAlive();
      if (!shown) {
        ReadFileInto(*window, fileName);
        if (*alive) window->RunPostProcess(nullptr);
        if (*alive && window->TopoCorrectionShown()) window->GetIdentForTopoCor(false);
      }
      Updatemenu();
      if (code == cdOpenFileWithOffsets && *alive) {
        // The planning program places the profile: only its start in the plane.
        window->OpenOffsetsForPlanning(SimpleMode());
      }
      return static_cast<int64_t>(code);
    }
    case cdReloadFile: {
      const QString fileName = CopyDataText(bytes);
      // A file that is not there closes nothing: the user's windows stay.
      const QFileInfo file(fileName);
      if (fileName.isEmpty() || !file.isFile()) {
        ReportNoProfileFile(SLinkFileNotPresent, fileName);
        return 0;
      }
      CloseAllChilds();
      // A window of that file the user kept open, with changes not saved, is
      // the one the planning program gets: its next save is reported back.
      if (TView2DForm* kept = WindowOfFile(fileName)) {
        kept->SetCopydataMark(MarkReopen);
        ActivateWindowOfFile(fileName);
        return static_cast<int64_t>(cdReloadFile);
      }
      flNewCreate_ = false;
      SetNewViewChannalCount(kChannelSlots);
      TView2DForm* window = NewView2DForm();
      if (file.size() > kLargeReopenBytes) Settings.Proportional = PropInSamples11;
      const std::shared_ptr<const bool> alive = window->WindowAlive();
      ReadFileInto(*window, fileName);
      if (*alive) {
        window->SetCopydataMark(MarkReopen);
        window->Show();
        window->SetFocus();
      }
      Updatemenu();
      return static_cast<int64_t>(cdReloadFile);
    }
    case cdReloadSaveClose: {
      const QString fileName = CopyDataText(bytes);
      // Nobody is there to answer the windows' questions, and the program
      // is going: nothing new is started.
      if (Application && Application->EndingForSignal()) return ResaveEnding;
      CloseAllChilds();
      // A window of that file the user kept open holds changes the file does
      // not: written over meanwhile, the file would no longer be what that
      // window's next save replaces. It is left as it is, not processed.
      if (WindowOfFile(fileName)) {
        Updatemenu();
        return ResaveWindowKept;
      }
      // The chain goes beside the file only now that no window of it is left
      // to write its own there: a file not processed keeps the chain it had
      // (the planning program takes back one it gave). A signal seen while
      // the chain was asked for ends the work here.
      const bool given = ChainGivenForResave(fileName);
      const bool ending = Application && Application->EndingForSignal();
      if (!given || ending) {
        Updatemenu();
        return ending ? ResaveEnding : ResaveChainKept;
      }
      flNewCreate_ = false;
      SetNewViewChannalCount(kChannelSlots);
      TView2DForm* window = NewView2DForm();
      const std::shared_ptr<const bool> alive = window->WindowAlive();
      window->SetCaption(QString());
      const bool readThrough = ReadFileInto(*window, fileName);
      if (!*alive) {
        Updatemenu();
        return ResaveNotReadWhole;
      }
      window->SetCopydataMark(MarkReopenSaveClose);
      Updatemenu();
      T2Dview* first = window->GetView2DByIndx(0);
      // Only what was read goes back: a failed read leaves the file as it is,
      // and so does one read only in part (a damaged channel and those behind
      // it, or bytes behind the records the file counts, which the read has
      // told): written back it would lose what the window could not read. A
      // file without a header, read as samples, would become a record nobody
      // asked for. The planning program counts it among the files not processed.
      const bool read = readThrough && first && window->GetCountChannalWithData() > 0 && !window->HoldsPartOfFile();
      bool written = false;
      if (read) {
        window->Paint2D(0);
        written = SameFileExt(fileName, QStringLiteral(".frn")) ? window->WriteToFileToFRNChannals(fileName)
                                                                      : first->WriteToFile(fileName);
      }
      window->SetWindowState(wsNormal);
      window->Close();
      if (*alive) window->Free();
      Updatemenu();
      if (written) return static_cast<int64_t>(cdReloadSaveClose);
      return read ? ResaveNotWritten : ResaveNotReadWhole;
    }
    case cdCreateProfile:
    case cdCreateArcProfile: {
      ReadFileSettings(true);
      // Showing a shown window raises it.
      Show();
      SetFocus();
      GlobalTypeProfiles_ = code == cdCreateProfile ? tpLinear : tpArc;
      // Only a window the command made is the planning program's: a create the
      // user took back (a recording kept unsaved, or one left waiting for its
      // link) leaves the window in front as it was.
      TView2DForm* before = ActiveRadargramWindow();
      const std::shared_ptr<const bool> beforeAlive = before ? before->WindowAlive() : nullptr;
      CreateActionExecute();
      if (TView2DForm* window = ActiveRadargramWindow(); window && (window != before || !*beforeAlive))
        window->SetCopydataMark(MarkCreated);
      return static_cast<int64_t>(cdCreateProfile);
    }
    case cdFilesSaved: {
      const QString fileName = CopyDataText(bytes);
      for (TView2DForm* window : RadargramWindows()) {
        T2Dview* first = window->GetView2DByIndx(0);
        if (!first || !SameText(first->Settings()->GetFileName(), fileName)) continue;
        // The window's next save is reported back, whether it reads the file
        // again or keeps what it holds.
        window->SetCopydataMark(MarkReopen);
        // A recording goes on into the window: nothing is read over it.
        if (RunChild_ == window && RadarStarted_) break;
        // Nor while a run, a topographic correction or a tool's dialog holds
        // its tools and channels: told, it is read once they have ended.
        if (window->CloseWaitsFor() != TView2DForm::cwNone) {
          WaitForWork({TWaitingKind::ReadAgain, window});
          break;
        }
        ReadReportedFileAgain(*window);
        break;
      }
      return static_cast<int64_t>(cdReloadFile);
    }
    case cdLanguageChanged:
      if (RadargramWindows().empty()) {
        ReadLanguageFile();
        Lang();
      }
      return 0;
    default:
      return 0;
  }
}

void DUvova3DuruZuza::ReadReportedFileAgain(TView2DForm& window) {
  T2Dview* first = window.GetView2DByIndx(0);
  // A recording started in it meanwhile goes on: nothing is read over it.
  if (!first || (RunChild_ == &window && RadarStarted_)) return;
  // Read again, the file would drop what the user did here since the
  // window's last save: not without asking. Kept, it is written at the
  // next save.
  const QString own = first->Settings()->GetFileName();
  const std::shared_ptr<const bool> alive = window.WindowAlive();
  // Read into it, the file would take the place of a recording that waits
  // there for its link to return: not unasked.
  if (!MayGiveUpWaitingRecording(&window) || !*alive) return;
  if (!MayReadAgainDroppingChanges(ExtractFileName(own), window.UnsavedChanges(), ExtractFileName(own))) return;
  // The questions served the messages: the window may have gone, or a
  // recording started in it.
  if (!*alive || (RunChild_ == &window && RadarStarted_)) return;
  // The file's profile is no recording's.
  if (WaitingRecordingWindow() == &window) SetRunChild(nullptr);
  window.ClearSetOfTools();
  first->WasOpen = true;
  first->Settings()->SetWasOpen(true);
  // The window's own name: on this system the letter case can matter.
  ReadFileInto(window, first->Settings()->GetFileName());
  if (*alive) {
    if (T2Dview* again = window.GetView2DByIndx(0)) {
      again->WasOpen = true;
      again->Settings()->SetWasOpen(true);
    }
    window.Show();
    window.SetFocus();
  }
  Updatemenu();
}

void DUvova3DuruZuza::CloseAllChilds() {
  isCloseChild_ = true;
  const std::vector<TView2DForm*> windows = RadargramWindows();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    TView2DForm* window = *it;
    const std::shared_ptr<const bool> alive = window->WindowAlive();
    // Each window asks what the user's own close of it asks: the close of the
    // one before leaves the main window "resizing", under which a window
    // would go without a word.
    StartResize_ = false;
    window->SetWindowState(wsNormal);
    window->SetClosingAll();
    window->Close();
    if (!*alive) continue;
    // Cancelled (or still recording), the window stays with what it holds.
    if (!window->AgreedToCloseWithAll()) {
      window->SetClosingAll(false);
      continue;
    }
    window->Free();
  }
  // The windows opened next are laid out as new ones, not as survivors of a close.
  isCloseChild_ = false;
  if (!RadargramWindows().empty()) Pause(kCloseSettleMs);
}

bool DUvova3DuruZuza::ChainGivenForResave(const QString& fileName) {
  const QString planning = PlanningWindowClass();
  // Without a planning program nobody has a chain to give: the file is
  // processed with the chain beside it, as a sender that put it there first
  // asked.
  if (!FindWindow(planning)) return true;
  const std::optional<int64_t> answer = SendCopyData(planning, cdChainForResave, CopyDataTextBytes(fileName));
  // An older planning program put the chain there before it asked (0); a
  // wait that ended without the answer (this program ending, the planning
  // program gone meanwhile) leaves the file as it is.
  return answer && (*answer == static_cast<int64_t>(cdChainForResave) || *answer == 0);
}

void DUvova3DuruZuza::SendSaveMessToVandrel() {
  if (TView2DForm* window = ActiveRadargramWindow()) SendSaveMessToVandrel(*window);
}

bool DUvova3DuruZuza::SendSaveMessToVandrel(TView2DForm& saved) {
  TView2DForm* window = &saved;
  window->PrepareButtons();
  const QString planning = PlanningWindowClass();
  if (!FindWindow(planning)) return false;
  if (window->CopydataMark() == MarkReopen) {
    ActivateWindow(planning);
    if (T2Dview* first = window->GetView2DByIndx(0)) {
      const bool answered =
          SendCopyData(planning, cdReloadFile, CopyDataTextBytes(first->Settings()->GetFileName())).has_value();
      Pause(kCloseSettleMs);
      return answered;
    }
  } else if (window->CopydataMark() == MarkCreated) {
    ActivateWindow(planning);
    return SendCopyData(planning, cdFilesSaved, CopyDataTextBytes(window->Caption())).has_value();
  }
  return false;
}

void DUvova3DuruZuza::SendLanguageToVandrel(int code) {
  const QString planning = PlanningWindowClass();
  if (!FindWindow(planning)) return;
  SendCopyData(planning, static_cast<uint64_t>(code), CopyDataTextBytes(QString::number(FLanguage)));
}
