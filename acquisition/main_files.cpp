// The main window's file commands a recording needs: Create (a new recording
// window under a free name), the next free file number, and Writing the active
// window into single-channel files or the multi-channel container.

#include "acquisition/main_form.h"

#include "acquisition/radar_discovery.h"
#include "acquisition/record_file_naming.h"
#include "acquisition/settings_form.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/buttons.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/open_boxes.h"
#include "platform/ui/page_control.h"
#include "profiledata/channel_store.h"
#include "profiledata/channel_store_messages.h"
#include "profiledata/files_not_named.h"
#include "profiledata/setting_data.h"
#include "radar/control_radar.h"
#include "radargram/profile_names.h"
#include "radargram/view2d_form.h"

#include <QDir>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

RESOURCESTRING(SSaveLastProfile, "To continue, you must save the last profile!");
RESOURCESTRING(SProfileNotSaved, "The profile has not been saved.");
RESOURCESTRING(SFolderNotMade, "Its folder \"%s\" could not be made.");
RESOURCESTRING(SSaveFerunData, "Save FERUN data");
RESOURCESTRING(SFerunFilter, "All format files|*.frn;*.dezo|Profile data|*.dezo|Ferun data|*.frn");

namespace {

// The save dialog of a target whose folder is gone; the chosen name, or
// nothing when the user cancels. targetOf gives the file a choice makes the
// save write (the save's kind gives it its extension). A target refused (the
// file the window holds only part of, which refused tells) brings the dialog
// again, and so does No to replacing the chosen file where the save writes
// that very file (writesName); other files in the way are the save's own
// question.
std::optional<QString> AskTarget(TComponent* owner, const QString& folder, const QString& proposal,
                                 const std::function<QString(const QString& chosen)>& targetOf, bool writesName,
                                 const std::function<bool(const QString& target)>& refused) {
  TSaveDialog dialog(owner);
  dialog.OnCanClose = [&](TObject*, bool& canClose) {
    const QString chosen = dialog.FileName();
    const QString target = targetOf(chosen);
    canClose = !refused(target) && (!writesName || target != chosen || ConfirmReplaceFile(chosen));
  };
  dialog.SetTitle(LoadResString(SSaveFerunData));
  dialog.SetFilter(LoadResString(SFerunFilter));
  dialog.SetDefaultExt(QStringLiteral(".frn"));
  dialog.SetInitialDir(folder);
  dialog.SetFileName(ExtractFileName(proposal));
  if (!dialog.Execute()) return std::nullopt;
  return dialog.FileName();
}

// Each channel with traces of a window written one file a channel under
// target: its record "<target>_<i>.dezo" and its chain "<target>_<i>.tls".
struct TChannelFile {
  int Channel;
  QString Record, Chain;
};
std::vector<TChannelFile> ChannelFiles(TView2DForm& window, const QString& target) {
  const QString base = ChangeFileExt(target, QString());
  std::vector<TChannelFile> files;
  for (int i = 0; i < window.ChannelViewCount(); ++i) {
    const T2Dview* store = window.GetView2DByIndx(i);
    if (!store || !store->HoldsTraces()) continue;
    const QString stem = base + u'_' + QString::number(i);
    files.push_back({i, stem + QStringLiteral(".dezo"), stem + QStringLiteral(".tls")});
  }
  return files;
}

// What a save under target writes beside it: the channels' files when they
// are written one file each, and the tool chain beside the profile, which
// names channel 0's file afterwards.
QStringList BesideFilesOf(TView2DForm& window, const QString& target, bool single) {
  QStringList files;
  QString profile = target;
  if (single && window.ChannelViewCount() >= 2) {
    const std::vector<TChannelFile> channels = ChannelFiles(window, target);
    for (const TChannelFile& c : channels) files << c.Record << c.Chain;
    const T2Dview* first = window.GetView2DByIndx(0);
    profile = !channels.empty() && channels.front().Channel == 0 ? channels.front().Record
              : first                                            ? first->Settings()->GetFileName()
                                                                 : QString();
  }
  if (!profile.isEmpty()) files << SideChainFileName(profile, !single);
  files.removeDuplicates();
  return files;
}

// Whether a save under target writes that very file: not for several
// channels written one file each, which go under names of their own.
bool WritesTargetItself(const TView2DForm& window, bool single) { return !single || window.ChannelViewCount() < 2; }

// Every file a save under target writes: the profile itself (unless its
// channels go one file each) and what goes beside it.
QStringList SaveFilesOf(TView2DForm& window, const QString& target, bool single) {
  QStringList files;
  if (WritesTargetItself(window, single)) files << target;
  files << BesideFilesOf(window, target, single);
  files.removeDuplicates();
  return files;
}

// The file some channel of the window was last read from or written to, as
// it is now or changed since: a save in place over it asks its own question
// when another program wrote it meanwhile (MayWriteOverChangedFile). A new
// recording has none.
bool IsChannelFile(const TView2DForm& window, const QString& file) {
  for (int i = 0; i < kChannelSlots; ++i)
    if (const T2Dview* store = window.GetView2DByIndx(i); store && store->FileStamp.Is(file)) return true;
  return false;
}

// A failed save is not the last word while another place is tried next, and
// once the program ends for a termination signal: every window's close then
// keeps what it holds, elsewhere when its own place cannot take it, and tells
// where it went.
bool AnotherAttemptFollows() { return TFurtherAttempt::Follows() || NobodyToAnswer(); }

}  // namespace

bool DUvova3DuruZuza::MakesFolderOf(const QString& target) {
  const QString folder = ExtractFileDir(target);
  // The default recording folder beside the program folder is made on first
  // use; any other missing folder is made only when nobody can be asked where
  // the profile goes instead.
  const bool defaultFolder = Settings.LastFolder == TMainIniSettings().LastFolder &&
                             QDir::cleanPath(folder) == QDir::cleanPath(LastFolder());
  return (defaultFolder || NobodyToAnswer()) && ForceDirectories(folder);
}

int32_t DUvova3DuruZuza::GetFreeNumCount(const QString& FileName) const {
  return FreeFileNumber(FileName, Settings.PrefixFiles);
}

bool DUvova3DuruZuza::KeepsUnsavedRecording() {
  TView2DForm* child = ActiveRadargramWindow();
  const T2Dview* first = child ? child->GetView2DByIndx(0) : nullptr;
  if (!first || first->WasOpen || !child->HoldsUnsavedTraces()) return false;
  child->SetWheelHandlerEnabled(false);
  // The save's dialogs run the message loop: the window may go meanwhile.
  const std::shared_ptr<const bool> alive = child->WindowAlive();
  if (MessageDlg(LoadResString(SSaveLastProfile), mtWarning, mbYesNo, 0) == mrYes) SaveActionExecute();
  return *alive && child->HoldsUnsavedTraces();
}

bool DUvova3DuruZuza::MakesRoomForNewWindow(const TView2DForm* window) {
  if (!window || window->ChainRunOnStack()) return false;
  const T2Dview* first = window->GetView2DByIndx(0);
  return !first || !first->WasOpen;
}

void DUvova3DuruZuza::CreateActionExecute() {
  if (RecordingRefusesFileCommands()) return;
  // 1. A recording that waits in the window for its link to return is given
  //    up only by the user's choice; the last recording is saved first.
  if (MakesRoomForNewWindow(ActiveRadargramWindow()) && !MayGiveUpWaitingRecording(ActiveRadargramWindow())) return;
  if (KeepsUnsavedRecording()) return;
  // 2. A window that was not opened from a file makes room for the new one,
  //    unless its chain runs: the run holds it, and it stays beside the new one.
  if (TView2DForm* child = ActiveRadargramWindow(); child && !child->ChainRunOnStack()) {
    const T2Dview* first = child->GetView2DByIndx(0);
    if (!first || !first->WasOpen) {
      if (!child->CheckForTlsSave()) return;
      StartResize_ = false;
      SetActiveRadargramWindow(nullptr);
      if (RunChild_ == child) SetRunChild(nullptr);
      child->Free();
    }
  }
  try {
    // 3. As many channels as radars, at most five.
    SetNewViewChannalCount(std::clamp(std::min({NewViewChannalCount(), kChannelSlots, CountRadarFromMaster_.load()}), 0,
                                      kChannelSlots));
    // 4. The window.
    flNewCreate_ = true;
    StartResize_ = true;
    TView2DForm* window = NewView2DForm();
    StartResize_ = false;
    // 5. A window without its first channel is of no use.
    if (!window->GetView2DByIndx(0) || ErrorNewCreate) {
      StartResize_ = false;
      window->Free();
      MessageDlg(LoadResString(SInsufficientResources), mtError, TMsgDlgButtons{mbOK}, 0);
      return;
    }
    SetActiveRadargramWindow(window);
    // 6. A name whose files are there already is never recorded over: the
    //    next free number is proposed. The caption may name the record while
    //    the save writes the container (an arc profile, a multi-channel unit),
    //    so every file a recording of that name writes is looked for.
    const QString existing = window->Caption();
    const QString there = RecordingFileThere(existing);
    if (!there.isEmpty()) {
      const int32_t n = GetFreeNumCount(existing);
      const QString proposal = window->FilePrefix() + QString::number(n) + ExtractFileExt(existing);
      const bool accepted = MessageDlg(Format(LoadResString(SChangeFileName), {there, existing, proposal}),
                                       mtConfirmation, mbYesNo, 0) == mrYes;
      window->SetFileCount(n);
      if (accepted) Settings.CountFiles = n + 1;
      window->CreateNewFileName();
      if (accepted) window->GetCaptionFromView2D_0();
      // The operator keeps the name: the settings window lets them choose another.
      if (!accepted && !Settings.SimpleMode) ActionViewSettingsExecute();
    }
    // 7. The last-used tool set, then the window's view for a new recording:
    //    the profile's depth fills the window's height (the zoom list's first item).
    window->OpenToolsSTCL();
    window->SetSimpleBackgroundRemovalDown(Settings.SimpleBackgroundRemoval);
    window->SetActivePage(0);
    window->MeasureAxisSize();
    window->SetWindowState(wsMaximized);
    window->FormResize(nullptr);
    window->ChooseZoomItem(0);
    window->FormResize(nullptr);
    window->SetProportional(Settings.Proportional);
    window->SetPropButtonAsProportional();
    window->SetFileCount(Settings.CountFiles - 1);
    window->SetFilePrefix(Settings.PrefixFiles);
    const T2Dview* first = window->GetView2DByIndx(0);
    const bool gps = first && first->Settings()->GetTopoType() == ttGPS;
    window->ShowGpsPageOrFirst(gps);
  } catch (const std::exception&) {
    // A window that could not be set up stays as it is.
  }
  // 8. The device offsets into the window, and the interface.
  if (TControlRadar* set = ControlRadar()) set->CreateXYZOffsetFromRadar();
  UpdateInterface();
}

bool DUvova3DuruZuza::WriteToFileChannal(int CountSaveChannal, const QString& FileName) {
  TView2DForm* active = ActiveRadargramWindow();
  return active && WriteToFileChannal(*active, CountSaveChannal, FileName);
}

QStringList DUvova3DuruZuza::FilesOfSave(TView2DForm& window, const QString& name) {
  const T2Dview* first = window.GetView2DByIndx(0);
  if (!first) return {};
  const bool single = WritesSingleFiles({first->WasOpen, name, isMDIChild_OneChannal(&window),
                                         IsMultiChannelGPRDevice(window.GPRDevice()), window.ProfileType()});
  return SaveFilesOf(window, single ? name : CaptionFromFileName(name, /*container=*/true), single);
}

QStringList DUvova3DuruZuza::FilesBesideSave(TView2DForm& window, const QString& name) {
  QStringList files = FilesOfSave(window, name);
  files.removeAll(name);
  return files;
}

bool DUvova3DuruZuza::WriteToFileChannal(TView2DForm& target_window, int /*CountSaveChannal*/,
                                         const QString& FileName, QStringList* writtenFiles, bool nameAsked) {
  TView2DForm* window = &target_window;
  T2Dview* first = window->GetView2DByIndx(0);
  if (!first) return false;
  // 1. and 2. The name and the writer.
  const QString name = FileName.isEmpty() ? window->Caption() : FileName;
  const bool single = WritesSingleFiles({first->WasOpen, name, isMDIChild_OneChannal(window),
                                         IsMultiChannelGPRDevice(window->GPRDevice()), window->ProfileType()});
  // 3. Nothing to write.
  if (!first->WasOpen && first->SizeDat() <= 1) return false;
  // The window takes the name it is written under only once it is written: a
  // write that fails (a folder without write permission, a full disk) leaves
  // it named as before, so that a later Save does not go there unasked.
  const QString oldCaption = window->Caption();
  const std::shared_ptr<const bool> alive = window->WindowAlive();
  auto notSaved = [] {
    if (!AnotherAttemptFollows()) MessageDlg(LoadResString(SProfileNotSaved), mtWarning, TMsgDlgButtons{mbOK}, 0);
    return false;
  };
  // Nobody can choose another place for a folder that cannot be made: the
  // failure is told as a write's.
  auto folderNotMade = [&notSaved](const QString& target) {
    ReportFileNotWritten(target, false, Format(LoadResString(SFolderNotMade), {ExtractFileDir(target)}));
    return notSaved();
  };
  // The files of the save that are there and that the window did not read or
  // write are not written over unasked, the one named neither unless the save
  // dialog asked about it: a container written under another extension, or a
  // file copied under a new recording's name after it was made, is another
  // recording. No, or nobody to ask, writes none of the save's files (the
  // caller keeping the work unattended then takes free names).
  QString named = name;
  bool namedAsked = nameAsked;
  auto mayWrite = [&](const QString& target) {
    QStringList files = SaveFilesOf(*window, target, single);
    if (namedAsked) files.removeAll(named);
    // The profile the window holds, saved in place, is asked about by its
    // own write if another program changed it: one question, not two.
    const auto known = [window, &target](const QString& f) {
      return window->OwnsFile(f) || (f == target && IsChannelFile(*window, f));
    };
    return MayReplaceFilesNotNamed(named, FilesInTheWay(files, known));
  };
  const auto refusedTarget = [window](const QString& target) { return RefusesPartOfFileTarget(*window, target); };
  // Where the folder is gone the user names another place; a format goes only
  // under its own extension, whatever the name typed ends with.
  const bool writesTarget = WritesTargetItself(*window, single);
  const auto kindTargetOf = [single](const QString& chosen) { return CaptionFromFileName(chosen, !single); };
  auto askTarget = [&](const QString& proposal) -> std::optional<QString> {
    const std::optional<QString> chosen =
        AskTarget(this, LastFolder(), proposal, kindTargetOf, writesTarget, refusedTarget);
    if (!chosen) return std::nullopt;
    const QString target = kindTargetOf(*chosen);
    named = *chosen;
    namedAsked = writesTarget && target == *chosen;
    return target;
  };
  bool written = true;
  QStringList files;
  if (single) {
    // 4. One record per channel with traces.
    QString target = name;
    if (!DirectoryExists(ExtractFileDir(target)) && !MakesFolderOf(target)) {
      if (NobodyToAnswer()) return folderNotMade(target);
      const std::optional<QString> chosen = askTarget(target);
      if (!chosen) return notSaved();
      target = *chosen;
      Settings.LastFolder = ExtractFilePath(target);
      window->SetCaption(target);
    }
    if (!mayWrite(target)) {
      window->SetCaption(oldCaption);
      return false;
    }
    if (window->ChannelViewCount() < 2) {
      window->SetCaption(target);
      written = first->WriteToFile(target);
      files << target;
    } else {
      for (const TChannelFile& c : ChannelFiles(*window, target)) {
        files << c.Record;
        const bool recordWritten = window->GetView2DByIndx(c.Channel)->WriteToFile(c.Record);
        if (recordWritten) window->TakeOwnFile(c.Record);
        written = recordWritten && written;
        // A failed chain file has said so; the profile is written all the same.
        window->SaveTools(c.Chain, c.Channel);
      }
    }
  } else {
    // 5. The container.
    QString target = CaptionFromFileName(FileName.isEmpty() ? first->Settings()->GetFileName() : name,
                                         /*container=*/true);
    if (!DirectoryExists(ExtractFileDir(target)) && !MakesFolderOf(target)) {
      if (NobodyToAnswer()) return folderNotMade(target);
      const std::optional<QString> chosen = askTarget(target);
      if (!chosen) return notSaved();
      target = *chosen;
    }
    if (!mayWrite(target)) return false;
    window->SetCaption(target);
    written = window->WriteToFileToFRNChannals(target);
    files << target;
  }
  // A channel that could not be written has told why. The recording stays
  // unsaved as a whole, even when channel 0's own file was written.
  if (!written) {
    if (*alive) {
      window->SetCaption(oldCaption);
      first->SetNeedForSave(true);
    }
    return notSaved();
  }
  ReportSaved(files);
  // A profile written under its name is one to open again, whichever save
  // wrote it (a recording's stop, Save, a signal's): the records of several
  // channels with channel 0's on top.
  for (auto file = files.crbegin(); file != files.crend(); ++file) ApdateReopenMenu(*file);
  if (TSettingsForm* settingsWindow = SettingsForm) settingsWindow->RecordingWritten(*window, files);
  if (writtenFiles) *writtenFiles = files;
  if (files.contains(window->Caption())) window->SetSavedToCaption();

  // 6. A recording's settings are the defaults of the next one, whose device
  //    offset continues the step between the last two. An opened, imported or
  //    converted profile's are not: its file's placeholders would become every
  //    later recording's settings.
  window->SetSaveDefault(true);
  TSettingData& settings = *first->Settings();
  if (!first->WasOpen) {
    // Writing the record marked the settings as a file's; the defaults are
    // written only for settings that are not.
    const bool wasOpen = settings.GetWasOpen();
    settings.SetWasOpen(false);
    LastCreateSaveStartYShift = window->DeviceY();
    const int32_t y = window->DeviceY();
    const int64_t next = int64_t{y} + (int64_t{y} - predLastCreateSaveStartYShift);
    window->SetDeviceOffsets(window->DeviceX(), SaturateToInt32(next), window->DeviceZ());
    window->SaveDefault();
    window->SetDeviceOffsets(window->DeviceX(), y, window->DeviceZ());
    predLastCreateSaveStartYShift = LastCreateSaveStartYShift;
    settings.SetWasOpen(wasOpen);
  }
  settings.SetNeedForSave(false);
  first->SetNeedForSave(false);
  // 7. The tool chain beside the profile, unless the user leaves out a chain
  //    that names tools this program does not have.
  if (!window->MissingTools().isEmpty() &&
      MessageDlg(Format(LoadResString(SMissingToolsOnSave), {window->MissingTools()}), mtWarning,
                 TMsgDlgButtons{mbOK, mbCancel}, 0) != mrOk)
    return true;
  const QString profile = first->Settings()->GetFileName();
  const QString chain = SideChainFileName(profile, !single);
  // Nobody there to choose another place: a chain its own file cannot take
  // goes beside it or to a fallback folder.
  if (NobodyToAnswer())
    window->KeepToolChainUnattended(chain, !single);
  else if (single)
    window->SaveTools(chain, 0);
  else
    window->SaveToolsFRN(chain);
  return true;
}
