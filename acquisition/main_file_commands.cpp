// The main window's File commands: Open with its window limit, the recent
// files, Save and Save As, Close, Print, Exit, the automatic create, the save
// for the planning program, and the GPR presets.

#include "acquisition/main_form.h"

#include "acquisition/command_line.h"
#include "acquisition/radar_discovery.h"
#include "platform/ipc/program_link.h"
#include "platform/rtl/file_guard.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/buttons.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"
#include "platform/ui/printers.h"
#include "platform/ui/termination_signals.h"
#include "platform/ui/tree_view.h"
#include "profiledata/channel_store.h"
#include "profiledata/channel_store_messages.h"
#include "profiledata/disk_stamp.h"
#include "profiledata/setting_data.h"
#include "radar/control_radar.h"
#include "radar/online_paint_thread.h"
#include "radar/radar_set.h"
#include "radar/packet_codes.h"
#include "radargram/chain_tool.h"
#include "radargram/profile_names.h"
#include "radargram/view2d_form.h"

#include <QFileInfo>

#include <algorithm>

RESOURCESTRING(SOpenFerunFiles, "Open FERUN Files");
RESOURCESTRING(SOpenFerunFilter, "All format files|*.frn;*.dezo|Profile data|*.dezo|Ferun data|*.frn");
RESOURCESTRING(SSaveFerunDataAs, "Save FERUN data");
RESOURCESTRING(SFileNotPresent, "File %s is not present!");
RESOURCESTRING(SReadError, "The file %s could not be read: %s.");
RESOURCESTRING(SStoreInVersion42, "Current version is %d, to be stored in version 42, click OK. \r\nOr click Cancel");
RESOURCESTRING(SEmptyFileNotSaved, "Empty file can not been saved");
RESOURCESTRING(SKeptBeside, "The unsaved profile of %s was written to %s.");
RESOURCESTRING(SKeptOwnFile, "The unsaved profile was saved to %s.");
RESOURCESTRING(SKeptNowhere, "The unsaved profile of %s could not be written anywhere: it is lost.");

namespace {

// More windows than this and no further profile is opened.
constexpr int kMaxOpenWindows = 24;
constexpr int kWindowForCreated = 200;
constexpr int kWindowForReopen = 102;
constexpr uint16_t kFirmwareWithWheelStop = 5;

TView2DForm* ActiveRadargram(const DUvova3DuruZuza& main) {
  return main.ActiveRadargramWindow();
}

void Warn(const QString& text) { MessageDlg(text, mtWarning, TMsgDlgButtons{mbOK}, 0); }

// The window's channels were read from or written to files and none of them
// is the one its caption names: a window saved one file a channel keeps the
// name chosen for its saves, which is no file of its own (another profile may
// be there).
bool CaptionNamesNoFileOfIts(const TView2DForm& window) {
  const QString caption = window.Caption();
  bool taken = false;
  for (int i = 0; i < kChannelSlots; ++i) {
    const T2Dview* store = window.GetView2DByIndx(i);
    if (!store || !store->FileStamp.Taken()) continue;
    if (store->FileStamp.Is(caption)) return false;
    taken = true;
  }
  return taken;
}

}  // namespace

int DUvova3DuruZuza::GetCountChannalInFile(const QString& FileName) const {
  if (!SameFileExt(FileName, QStringLiteral(".frn"))) return 1;
  // The kind of a container needs no window of its own: a passing one reads it.
  TView2DForm* reader = ActiveRadargram(*this);
  if (reader) return reader->GetCountChannalInReadFileFRN(FileName);
  const QString name = ExtractFileName(FileName);
  return name == QStringLiteral("bstt") || SameFileExt(name, QStringLiteral(".bstt")) ? 1 : kChannelSlots;
}

void DUvova3DuruZuza::ApdateReopenMenu(const QString& path) {
  PutOnTopOfRecentFiles(Settings.History, path);
  ShowRecentFiles();
}

bool DUvova3DuruZuza::OpenActionExecute() {
  if (RecordingRefusesFileCommands()) return false;
  TOpenDialog* dialog = OpenDialog();
  dialog->SetTitle(LoadResString(SOpenFerunFiles));
  dialog->SetFilter(LoadResString(SOpenFerunFilter));
  dialog->SetDefaultExt(QStringLiteral(".frn"));
  dialog->SetOptions(dialog->Options() | TOpenOptions{ofAllowMultiSelect});
  dialog->SetInitialDir(LastFolder());
  if (!dialog->Execute()) return false;
  OpenFiles(dialog->Files());
  return true;
}

TView2DForm* DUvova3DuruZuza::WindowOfFile(const QString& file) const {
  if (file.isEmpty()) return nullptr;
  for (TView2DForm* window : RadargramWindows()) {
    // A window shows the file its caption names once its profile came from it
    // (opened, or saved under a name the user chose) or went to it (a
    // recording saved under its own name). Until then a window made for
    // recording only carries the name its recording will be saved under.
    const T2Dview* first = window->GetView2DByIndx(0);
    const QString caption = window->Caption();
    // A window that holds only part of a damaged file does not show that file,
    // nor does one whose channels went one file each under the name it shows.
    if (!first || !(first->WasOpen || window->IsSavedToCaption()) || window->HoldsPartOfFile() || caption.isEmpty() ||
        CaptionNamesNoFileOfIts(*window))
      continue;
    // Links and relative paths name the same file: compare where they lead.
    if (SameFileOnDisk(file, caption)) return window;
  }
  return nullptr;
}

bool DUvova3DuruZuza::ActivateWindowOfFile(const QString& file) {
  TView2DForm* window = WindowOfFile(file);
  if (!window) return false;
  if (window->WindowState() == wsMinimized) window->SetWindowState(wsNormal);
  // Showing a shown window raises it and makes it the active child.
  window->Show();
  window->SetFocus();
  Updatemenu();
  return true;
}

void DUvova3DuruZuza::OpenFiles(const QStringList& files) {
  for (const QString& file : files) {
    if (ActivateWindowOfFile(file)) continue;
    if (static_cast<int>(RadargramWindows().size()) > kMaxOpenWindows) {
      MessageDlg(LoadResString(SInsufficientResources), mtError, TMsgDlgButtons{mbOK}, 0);
      break;
    }
    const int remembered = NewViewChannalCount();
    int count = remembered;
    if (SameFileExt(file, QStringLiteral(".frn")))
      count = GetCountChannalInFile(file);
    SetNewViewChannalCount(std::clamp(count, 1, kChannelSlots));
    flNewCreate_ = false;
    TView2DForm* window = NewView2DForm();
    SetNewViewChannalCount(remembered);
    if (!window->GetView2DByIndx(0) || ErrorNewCreate) {
      StartResize_ = false;
      window->Free();
      MessageDlg(LoadResString(SInsufficientResources), mtError, TMsgDlgButtons{mbOK}, 0);
      break;
    }
    // Reading processes messages: the window may be closed meanwhile.
    const std::shared_ptr<const bool> alive = window->WindowAlive();
    try {
      window->ReadFromFile(file);
      if (*alive && FreeUnreadWindow(window)) {
        Updatemenu();
        continue;
      }
      if (*alive) window->RunPostProcess(nullptr);
      Settings.LastFolder = ExtractFilePath(file);
      if (*alive && window->TopoCorrectionShown()) window->GetIdentForTopoCor(false);
    } catch (const std::exception& e) {
      ShowMessage(Format(LoadResString(SReadError), {file, FailureReason(e)}));
      if (*alive) FreeUnreadWindow(window);
      break;
    }
    Updatemenu();
  }
  UpdateInterface();
}

bool DUvova3DuruZuza::ReadFileInto(TView2DForm& window, const QString& file) {
  const std::shared_ptr<const bool> alive = window.WindowAlive();
  try {
    window.ReadFromFile(file);
    return true;
  } catch (const std::exception& e) {
    ShowMessage(Format(LoadResString(SReadError), {file, FailureReason(e)}));
    if (*alive) FreeUnreadWindow(&window);
    return false;
  }
}

bool DUvova3DuruZuza::FreeUnreadWindow(TView2DForm* window) {
  if (window->GetCountChannalWithData() > 0) return false;
  StartResize_ = false;
  if (ActiveRadargramWindow() == window) SetActiveRadargramWindow(nullptr);
  if (RunChild_ == window) SetRunChild(nullptr);
  window->Free();
  return true;
}

void DUvova3DuruZuza::ReopenMenu1Click(const QString& caption) {
  if (RecordingRefusesFileCommands()) return;
  const QString path = RecentFilePath(caption);
  if (ActivateWindowOfFile(path)) {
    UpdateInterface();
    return;
  }
  const int remembered = NewViewChannalCount();
  int count = remembered;
  if (SameFileExt(path, QStringLiteral(".frn")))
    count = GetCountChannalInFile(path);
  SetNewViewChannalCount(std::clamp(count, 1, kChannelSlots));
  flNewCreate_ = false;
  TView2DForm* window = NewView2DForm();
  SetNewViewChannalCount(remembered);
  if (!QFileInfo(path).isFile() || !window->GetView2DByIndx(0)) {
    StartResize_ = false;
    window->Free();
    ReportNoProfileFile(SFileNotPresent, path);
  } else {
    const std::shared_ptr<const bool> alive = window->WindowAlive();
    try {
      window->ReadFromFile(path);
      if (*alive && !FreeUnreadWindow(window)) {
        window->RunPostProcess(nullptr);
        Settings.LastFolder = ExtractFilePath(path);
      }
    } catch (const std::exception& e) {
      ShowMessage(Format(LoadResString(SReadError), {path, FailureReason(e)}));
      if (*alive) FreeUnreadWindow(window);
      return;
    }
  }
  Updatemenu();
  UpdateInterface();
}

bool DUvova3DuruZuza::SaveActionExecute(TObject* Sender) {
  TView2DForm* window = ActiveRadargram(*this);
  // The user's Save makes a recording's window a profile of its own, which
  // no recording resumes into: not unasked while one waits there for its link.
  if (window && Sender && !MayGiveUpWaitingRecording(window)) return false;
  return window && SaveWindowFile(Sender, *window);
}

bool DUvova3DuruZuza::OnlyToolChainUnsaved(const TView2DForm& window) {
  const T2Dview* first = window.GetView2DByIndx(0);
  if (!first || !window.ToolChainUnsaved() || window.HoldsUnsavedTraces()) return false;
  // The window shows its own file, whole, and the file is there: the chain
  // goes beside it. A new recording, the part of a file read in part, a
  // profile whose file went meanwhile, or one whose channels go one file each
  // with a chain each is written first.
  return !first->Settings()->NewFile && !window.HoldsPartOfFile() && (first->WasOpen || window.IsSavedToCaption()) &&
         !CaptionNamesNoFileOfIts(window) && FileExists(window.Caption());
}

bool DUvova3DuruZuza::SaveToolChainAlone(TView2DForm& window) {
  // The chain the user writes drops the tools this program could not make.
  if (!window.MissingTools().isEmpty() &&
      MessageDlg(Format(LoadResString(SMissingToolsOnSave), {window.MissingTools()}), mtWarning,
                 TMsgDlgButtons{mbOK, mbCancel}, 0) != mrOk)
    return false;
  return window.SaveToolChain();
}

bool DUvova3DuruZuza::SaveWindowFile(TObject* Sender, TView2DForm& saved) {
  TView2DForm* window = &saved;
  T2Dview* first = window->GetView2DByIndx(0);
  if (!first) return false;
  TSettingData& settings = *first->Settings();
  // Only the chain changed: the profile's file is not written, and nothing is
  // asked about it (another program may have saved it since; its version
  // stays as it is).
  const bool chainAlone = OnlyToolChainUnsaved(*window);
  // 1. An older record is written in the present version only when the user agrees.
  if (!chainAlone && settings.GetVersion() < SettingDataVersion &&
      MessageDlg(Format(LoadResString(SStoreInVersion42), {static_cast<int>(settings.GetVersion())}), mtWarning,
                 TMsgDlgButtons{mbOK, mbCancel}, 0) != mrOk)
    return false;
  // 2. Nothing recorded.
  if (!first->HoldsTraces()) {
    Warn(LoadResString(SEmptyFileNotSaved));
    return false;
  }
  // 3. A new file is named by the user first, and so is one for the part of a
  //    damaged file the window holds: written in place it would lose what the
  //    window could not read. A cancelled or failed write ends the command: the
  //    window keeps its unsaved data and stays open.
  const std::shared_ptr<const bool> alive = window->WindowAlive();
  // 4. (first) The window's paint thread rests from here on: the save's dialogs
  //    run the message loop, which would let it paint the window meanwhile. A
  //    save that writes nothing lets it run on.
  TOnlinePaintThread* painter = window->OnlinePainter();
  const bool wasPainting = painter && !painter->Suspended();
  if (wasPainting) painter->Suspend();
  struct TResumeUnlessSaved {
    TOnlinePaintThread* painter;
    const std::shared_ptr<const bool>& alive;
    bool saved = false;
    ~TResumeUnlessSaved() {
      if (painter && !saved && *alive) painter->Resume();
    }
  } resume{wasPainting ? painter : nullptr, alive};
  if (chainAlone) {
    if (!SaveToolChainAlone(*window)) return false;
  } else if (settings.NewFile || window->HoldsPartOfFile()) {
    if (!SaveWindowFileAs(*window)) return false;
    settings.NewFile = false;
    first->WasOpen = true;
    settings.SetWasOpen(true);
  } else {
    if (!WriteToFileChannal(*window, kChannelSlots, window->Caption())) return false;
    window->SaveToolsSTCL();
  }
  resume.saved = true;
  if (!*alive) return true;
  // 4. A radar in cursor mode stops following the wheel.
  if (radarSet_) {
    TRadar* current = radar_;
    if (current && current->FirmwareVer() >= kFirmwareWithWheelStop && current->CurMode() == cmCursor)
      current->SendCommand(bcpWheelRotate_Stop, 0, nullptr);
  }
  // 5. The window is no longer the recording one; the planning program hears
  //    of a saved profile (a chain alone leaves the profile as it has it).
  window->SetButtonPanelColor(clBtnFace);
  if (RunChild_ == window) SetRunChild(nullptr);
  Updatemenu();
  if (!chainAlone) SendSaveMessToVandrel(*window);
  // 6. A profile the planning program asked for closes once the user saved it;
  //    one whose chain runs stays open (the run holds it) until the user closes it.
  if (Sender && *alive && !window->ChainRunOnStack() &&
      (window->CopydataMark() == kWindowForReopen || window->CopydataMark() == kWindowForCreated)) {
    StartResize_ = false;
    if (ActiveRadargramWindow() == window) SetActiveRadargramWindow(nullptr);
    window->Free();
    Updatemenu();
  }
  return true;
}

bool DUvova3DuruZuza::KeepWindowUnattended(TView2DForm& window) {
  // Every message of the save goes to the standard error instead of a box.
  TUnattendedMessages unattended;
  T2Dview* first = window.GetView2DByIndx(0);
  if (!first || !first->HoldsTraces()) return true;
  const TSettingData& settings = *first->Settings();
  const QString caption = window.Caption();
  const QFileInfo named(caption);
  // Its own file: one the window holds whole in the present format, or the
  // name a recording goes under, while nothing else has taken any file its
  // save writes there (the container under ".frn" for a caption that names
  // the record).
  const QStringList filesOfSave = FilesOfSave(window, caption);
  const bool nothingThere =
      std::none_of(filesOfSave.begin(), filesOfSave.end(), [](const QString& f) { return QFileInfo::exists(f); });
  const bool ownFile = !caption.isEmpty() && named.isAbsolute() && !window.HoldsPartOfFile() &&
                       settings.GetVersion() >= SettingDataVersion &&
                       (!settings.NewFile || window.IsSavedToCaption() || nothingThere);
  const TBesideFiles besideFiles = [this, &window](const QString& name) { return FilesBesideSave(window, name); };
  QString wanted = caption;
  if (!ownFile) {
    const QString folder =
        named.isAbsolute() ? IncludeTrailingPathDelimiter(named.absolutePath()) : IncludeTrailingPathDelimiter(LastFolder());
    const QString name = caption.isEmpty() ? QStringLiteral("profile") : named.completeBaseName();
    const QString extension = named.suffix().isEmpty() ? QStringLiteral(".dezo") : u'.' + named.suffix();
    wanted = FreeFileNameBeside(folder + name, extension, besideFiles);
  }
  // Nobody can choose another place: the profile goes where it can, its own
  // folder made when missing, else beside, else to a fallback folder; each
  // failure is told as it happens, and the last line says where it went. A
  // place whose files beside it (the channels' records and chains) are
  // another save's is passed over as a place that failed, and so is one an
  // earlier write failed at (the stop's save of a recording), told already.
  QString written;
  QStringList files;
  {
    const TFurtherAttempt further(true, &window.UnattendedFailed());
    const std::shared_ptr<const bool> alive = window.WindowAlive();
    written = WriteSomewhere(
        wanted, [&](const QString& name) { return *alive && WriteToFileChannal(window, kChannelSlots, name, &files); },
        besideFiles, window.UnattendedFailed());
    if (!*alive) return !written.isEmpty();
  }
  // The profile by the clean name its places were told by.
  const QString profile = named.isAbsolute() ? CleanFileName(caption) : caption;
  if (written.isEmpty()) {
    TellUnattended(Format(LoadResString(SKeptNowhere), {profile}));
    return false;
  }
  if (ownFile && written == caption) {
    window.SaveToolsSTCL();
    TellKeptAtSignal(window, files);
  } else {
    window.SetHoldsWholeFile();
    // The writer names a container and a single record after itself; the
    // records of several channels go under the name written.
    if (window.Caption() == caption) window.SetCaption(written);
    TellKeptAtSignal(window, files, profile);
  }
  return true;
}

void DUvova3DuruZuza::TellKeptAtSignal(TView2DForm& window, const QStringList& files, const QString& own) {
  if (files.isEmpty()) return;
  const QString written = files.join(QStringLiteral(", "));
  TellUnattended(own.isEmpty() || own == files.front() ? Format(LoadResString(SKeptOwnFile), {written})
                                                       : Format(LoadResString(SKeptBeside), {own, written}));
  // The planning program hears of it as of a save (it adds the recording it
  // asked for to its project); one that ended first finds that recording
  // noted at the next open of the project that asked.
  const bool answered = SendSaveMessToVandrel(window);
  if (window.CopydataMark() != MarkCreated || answered || !SignalNotesKept()) return;
  AppendKeptNotes({TKeptNote{SignalNotesProgram(), knRecordingNotTaken, QDateTime::currentDateTimeUtc(),
                             window.Caption(), QString()}});
}

bool DUvova3DuruZuza::SaveAsActionExecute() {
  TView2DForm* window = ActiveRadargram(*this);
  return window && SaveWindowFileAs(*window);
}

bool DUvova3DuruZuza::SaveWindowFileAs(TView2DForm& saved) {
  TView2DForm* window = &saved;
  T2Dview* first = window->GetView2DByIndx(0);
  if (!first) return false;
  if (!first->HoldsTraces()) {
    Warn(LoadResString(SEmptyFileNotSaved));
    return false;
  }
  const bool oneChannel = isMDIChild_OneChannal(window);
  const bool multiDevice = IsMultiChannelGPRDevice(window->GPRDevice());
  TSaveDialog* dialog = SaveDialog();
  dialog->SetTitle(LoadResString(SSaveFerunDataAs));
  dialog->SetFilter(LoadResString(SOpenFerunFilter));
  dialog->SetDefaultExt(QStringLiteral(".frn"));
  // The dialog's own question would name the file chosen, which the save may
  // not write (the container goes under ".frn", several channels under names
  // of their own): the file written is asked about instead (OnCanClose
  // below, and the save's question about the files in its way). The dialog
  // keeps its question for the next command that uses it.
  const TOpenOptions options = dialog->Options() | TOpenOptions{ofOverwritePrompt};
  dialog->SetOptions(options - TOpenOptions{ofOverwritePrompt});
  dialog->SetInitialDir(LastFolder());
  QString proposal = Settings.LastFile;
  if (oneChannel && multiDevice) proposal = ChangeFileExt(proposal, QStringLiteral(".frn"));
  // A single device's one channel is proposed under the window's own name.
  if (oneChannel && !multiDevice) proposal = ExtractFileName(window->Caption());
  // The file the window holds only part of is never proposed: a free name
  // beside it is, in its folder.
  if (window->HoldsPartOfFile()) {
    const QFileInfo held(window->Caption());
    const QString folder = IncludeTrailingPathDelimiter(held.absolutePath());
    dialog->SetInitialDir(folder);
    // Free of the files its save writes beside it too (a chain there is another profile's).
    proposal = ExtractFileName(FreeFileNameBeside(folder + held.completeBaseName(), ExtractFileExt(held.fileName()),
                                                  [this, window](const QString& name) {
                                                    return FilesBesideSave(*window, name);
                                                  }));
  }
  dialog->SetFileName(proposal);
  // A container goes under the chosen name, given ".frn" unless it ends so in
  // some letter case already; the window, the next proposal and the recent
  // files name the file written.
  const auto singleFor = [&](const QString& chosen) {
    return WritesSingleFiles({first->WasOpen, chosen, oneChannel, multiDevice, window->ProfileType()});
  };
  const auto targetOf = [&](const QString& chosen) {
    return singleFor(chosen) ? chosen : CaptionFromFileName(chosen, /*container=*/true);
  };
  // The choice of the file held in part is refused before the question
  // whether to replace it, and the dialog is offered again. The chosen file
  // is asked about as the dialog would, where the save writes that very
  // file; No offers the dialog again.
  dialog->OnCanClose = [&](TObject*, bool& canClose) {
    const QString chosen = dialog->FileName();
    const QString target = targetOf(chosen);
    const bool writesChosen = target == chosen && (!singleFor(chosen) || window->ChannelViewCount() < 2);
    canClose = !RefusesPartOfFileTarget(*window, target) && (!writesChosen || ConfirmReplaceFile(chosen));
  };
  struct TForgetCanClose {
    TSaveDialog* dialog;
    TOpenOptions options;
    ~TForgetCanClose() {
      dialog->OnCanClose = nullptr;
      dialog->SetOptions(options);
    }
  } forget{dialog, options};
  if (!dialog->Execute()) return false;
  const QString chosen = dialog->FileName();
  const QString target = targetOf(chosen);
  const std::shared_ptr<const bool> alive = window->WindowAlive();
  const QString before = window->Caption();
  QStringList records;
  // Under the name chosen: the save names it in its question about any other
  // file it writes that is there (the container beside a ".dezo" name).
  if (!WriteToFileChannal(*window, oneChannel && !multiDevice ? 1 : kChannelSlots, chosen, &records,
                          /*nameAsked=*/true))
    return false;
  // Where the chosen folder was gone the writer asked for another place, and
  // named the window after the file it wrote there.
  const bool elsewhere = *alive && window->Caption() != before && window->Caption() != target;
  const QString written = elsewhere ? window->Caption() : target;
  Settings.LastFile = ExtractFileName(written);
  if (*alive) {
    window->SetCaption(written);
    window->SetHoldsWholeFile();
  }
  // The recent files name what is on disk: the records of several channels,
  // channel 0's on top, rather than the name chosen, which was not written.
  if (records.contains(written) || records.isEmpty()) {
    ApdateReopenMenu(written);
  } else {
    for (auto record = records.crbegin(); record != records.crend(); ++record) ApdateReopenMenu(*record);
  }
  return true;
}

bool DUvova3DuruZuza::RefusesPartOfFileTarget(const TView2DForm& window, const QString& target) {
  // The file the window holds part of, by what it is: renamed away, another
  // file put under its name is not it (that one is asked about as a file the
  // program did not read), and the file under a new name still is.
  const auto holdsFileAt = [&window](const QString& name) {
    for (int i = 0; i < kChannelSlots; ++i)
      if (const T2Dview* store = window.GetView2DByIndx(i); store && store->FileStamp.IsFileAt(name)) return true;
    return false;
  };
  if (window.HoldsPartOfFile() && holdsFileAt(target)) {
    MessageDlg(Format(LoadResString(SPartOfFileNotWrittenOver), {window.Caption()}), mtError, TMsgDlgButtons{mbOK},
               0);
    return true;
  }
  // Refused before the question whether to replace it, which a Yes could not make good.
  if (!FileHeldInPart(target)) return false;
  MessageDlg(Format(LoadResString(SFileReadInPartNotWrittenOver), {target}), mtError, TMsgDlgButtons{mbOK}, 0);
  return true;
}

void DUvova3DuruZuza::CloseActionExecute() {
  if (TView2DForm* window = ActiveRadargramWindow()) window->CloseByUser();
  Updatemenu();
}

bool DUvova3DuruZuza::PrintActionExecute() {
  TView2DForm* window = ActiveRadargram(*this);
  return window && PrintWindow(*window);
}

bool DUvova3DuruZuza::PrintWindow(TView2DForm& window) {
  // Given while a run or a topographic correction is on, the pictures are
  // partly processed: the print waits for the end, its dialog with it.
  if (window.WorkRuns()) {
    WaitForWork({TWaitingKind::Print, &window});
    return false;
  }
  // The dialog serves the messages: the window may go meanwhile.
  const std::shared_ptr<const bool> alive = window.WindowAlive();
  if (!ChoosePrint() || !*alive) return false;
  try {
    window.PrintView2D(*Printer());
  } catch (const EPrinter& e) {
    ShowMessage(QString::fromStdString(e.what()));
    return false;
  }
  return true;
}

void DUvova3DuruZuza::CreateAutoActionExecute() {
  if (RecordingRefusesFileCommands()) return;
  // A recording waiting in the window for its link is given up only by the
  // user's choice; the last recording is saved first.
  if (MakesRoomForNewWindow(ActiveRadargramWindow()) && !MayGiveUpWaitingRecording(ActiveRadargramWindow())) return;
  if (KeepsUnsavedRecording()) return;
  // A window not opened from a file makes room (its chain is not asked about),
  // unless its chain runs: the run holds it, and it stays beside the new one.
  if (TView2DForm* child = ActiveRadargramWindow(); child && !child->ChainRunOnStack()) {
    const T2Dview* first = child->GetView2DByIndx(0);
    if (!first || !first->WasOpen) {
      StartResize_ = false;
      SetActiveRadargramWindow(nullptr);
      if (RunChild_ == child) SetRunChild(nullptr);
      child->Free();
    }
  }
  try {
    SetNewViewChannalCount(std::min(NewViewChannalCount(), kChannelSlots));
    flNewCreate_ = true;
    TView2DForm* window = NewView2DForm();
    if (!window->GetView2DByIndx(0) || ErrorNewCreate) {
      StartResize_ = false;
      window->Free();
      MessageDlg(LoadResString(SInsufficientResources), mtError, TMsgDlgButtons{mbOK}, 0);
      return;
    }
    SetActiveRadargramWindow(window);
    const std::shared_ptr<const bool> alive = window->WindowAlive();
    // The last-used tool set with channel 0's parameters on every channel,
    // then read again so the chain's own sets are what the file holds.
    window->OpenToolsSTCL();
    if (TTreeNodes* nodes = window->ToolNodes())
      for (int i = 0; i < nodes->TopCount(); ++i)
        if (IChainTool* tool = TView2DForm::ToolOfNode(nodes->Top(i))) tool->SetAllParamAs(0);
    window->OpenToolsSTCL();
    if (!Settings.SimpleMode) window->SetActivePage(0);
    window->LeftPageControlChange(nullptr);
    // The operator sets the recording up before anything else.
    ActionViewSettingsExecute();
    if (!*alive) return;
    window->FormResize(nullptr);
    window->MeasureAxisSize();
    window->FormResize(nullptr);
    window->SetWindowState(wsMaximized);
    window->FormResize(nullptr);
    window->MeasureAxisSize();
    window->ChooseZoomItem(0);
    window->SetProportional(Settings.Proportional);
    window->SetPropButtonAsProportional();
    window->SetFileCount(Settings.CountFiles);
    window->SetFilePrefix(Settings.PrefixFiles);
    const T2Dview* master = window->GetView2DByIndx(std::clamp(window->MasterChannelIndex(), 0, kChannelSlots - 1));
    if (!master) master = window->GetView2DByIndx(0);
    const bool gps = master && master->Settings()->GetTopoType() == ttGPS;
    window->ShowGpsPageOrFirst(gps);
    window->LeftPageControlChange(nullptr);
  } catch (const std::exception&) {
    // A window that could not be set up stays as it is.
  }
  UpdateInterface();
}

void DUvova3DuruZuza::SaveToVandrelExecute() {
  TView2DForm* window = ActiveRadargram(*this);
  T2Dview* master = window ? window->GetView2DByIndx(0) : nullptr;
  if (!master) return;
  const TSettingData& m = *master->Settings();
  const TRunMode runMode = m.GetRunMode();
  const TTopoType topo = m.GetTopoType();
  const uint16_t mult = m.GetWheelMult();
  const double step = m.GetWheelStep();
  for (int i = 0; i < kChannelSlots; ++i) {
    T2Dview* store = window->GetView2DByIndx(i);
    if (!store) continue;
    TSettingData& s = *store->Settings();
    s.SetRunMode(rmWheel);
    s.SetTopoType(ttWheel);
    s.SetWheelMult(3);
    s.SetWheelStep(3.294);
    // The planning program lays the channels 0.3 m apart across the profile.
    s.SetStartXShift(0);
    s.SetStartYShift(RoundToInt32(i * 0.3L * 100000));
    s.SetStartZShift(0);
  }
  const std::shared_ptr<const bool> alive = window->WindowAlive();
  SaveAsActionExecute();
  if (!*alive) return;
  for (int i = 0; i < kChannelSlots; ++i) {
    T2Dview* store = window->GetView2DByIndx(i);
    if (!store) continue;
    TSettingData& s = *store->Settings();
    s.SetWasOpen(false);
    s.SetRunMode(runMode);
    s.SetTopoType(topo);
    s.SetWheelMult(mult);
    s.SetWheelStep(step);
    s.SetWasOpen(true);
  }
}

QString DUvova3DuruZuza::GetRadarTypeStrForPresets() const {
  TRadar* current = radar_;
  return PresetTypePrefix(current != nullptr, current ? current->PresetRadarTypeStr() : QString());
}

void DUvova3DuruZuza::ScanPresets() { ListOfPresets = ScanPresetFolder(GetExeCurrentDir() + QStringLiteral("setofpresets")); }

QStringList DUvova3DuruZuza::BuildPresetsMenu() {
  ScanPresets();
  TRadar* current = radar_;
  if (!current) return {};
  QString key = current->PresetRadarTypeStr();
  if (radarSet_ && radarSet_->ControlRadar.GetCountPluginRadars() > 1 && ActiveRadargramWindow()) {
    const auto index = static_cast<size_t>(ActiveRadargramWindow()->GPRDevice());
    const QString device =
        index < GPRDeviceParams.size() ? QString::fromLatin1(GPRDeviceParams[index].DeviceName) : QString();
    key = device.size() > 3 ? device.mid(3) : device;
  }
  return PresetTitlesFor(ListOfPresets, TrailingNumber(key));
}

bool DUvova3DuruZuza::PresetsItemsClick(const QString& title) {
  // A preset re-sets the window it is applied to: never the one recording.
  if (RecordingRefusesFileCommands()) return false;
  TView2DForm* window = ActiveRadargram(*this);
  T2Dview* first = window ? window->GetView2DByIndx(0) : nullptr;
  TRadar* current = radar_;
  if (!first || !current) return false;
  // Nor the window whose chain runs: its channels and tools are the run's.
  if (window->ChainRunOnStack()) return false;
  TSettingData& settings = *first->Settings();
  const bool settingsNeedSave = settings.GetNeedForSave();
  const bool storeNeedsSave = first->GetNeedForSave();
  const bool wasOpen = settings.GetWasOpen();
  const QString base =
      GetExeCurrentDir() + QStringLiteral("setofpresets/") + GetRadarTypeStrForPresets() + title;
  try {
    const QString fileName = settings.GetFileName();
    // The menu lists presets in any letter case ("X.BSTT" copied from a FAT stick).
    window->ReadFromFileToFRNChannals(ExistingFileNameInAnyCase(base + QStringLiteral(".bstt")));
    settings.SetFileName(fileName);
    settings.SetWasOpen(false);
    settings.NewFile = true;
    settings.SetAdvanceStacking(current->FirmwareVer() > 7);
    if (radarSet_) radarSet_->ControlRadar.SetEqualRadarTypeAndView();
    window->FilValueList(0);
    if (!Settings.SimpleMode) {
      window->SetOfToolsChange(ExistingFileNameInAnyCase(base + QStringLiteral(".bstcl")), false);
      Sinchronize3ToolsToOnline(*window, true);
    }
    if (settings.GetTopoType() != ttNil) Settings.TopoType = settings.GetTopoType();
    window->SaveSTT();
  } catch (const std::exception&) {
    // The window keeps what it could read.
  }
  settings.SetNeedForSave(settingsNeedSave);
  first->SetNeedForSave(storeNeedsSave);
  settings.SetWasOpen(wasOpen);
  window->ResizeAxis();
  window->RepaintNull(0);
  window->ResizeAxis();
  CheckInfoPanel();
  return true;
}
