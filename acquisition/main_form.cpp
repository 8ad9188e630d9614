#include "acquisition/main_form.h"
#include "acquisition/settings_form.h"

#include "tools/list_of_tools.h"
#include "tools/tool_chain_library.h"

#include "acquisition/main_cursors.h"
#include "acquisition/main_info_panel.h"
#include "acquisition/main_logo.h"
#include "acquisition/main_radar_shell.h"
#include "acquisition/radar_discovery.h"
#include "profiledata/channel_store_messages.h"
#include "profiledata/palette_strips.h"
#include "platform/devices/device_events.h"
#include "platform/devices/power_events.h"
#include "platform/ipc/endpoint.h"
#include "platform/rtl/ini_files.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/application.h"
#include "platform/ui/chart.h"
#include "platform/ui/image_list.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/timers.h"
#include "platform/ui/ui_queue.h"
#include "profiledata/channel_store.h"
#include "profiledata/form_charset.h"
#include "profiledata/setting_data.h"
#include "radar/active_radar.h"
#include "radar/radar_set.h"
#include "radar/radar_set_param_reserving.h"
#include "radar/tcp_probe.h"
#include "radar/online_paint_thread.h"
#include "radargram/view2d_form.h"
#include "tools/list_of_tools.h"

#include <QDir>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

RESOURCESTRING(SStopRecordingToExit,
               "A recording is running in %s.\r\nStop the recording, save it and exit?");
RESOURCESTRING(SRadarDidNotStop,
               "The GPR did not answer the stop command, so the recording window cannot close yet.\r\nThe program "
               "stays open: try again in a moment, or switch the GPR off first.");

DUvova3DuruZuza* MainWindow = nullptr;

namespace {

// Locale ids of the interface languages the program offers; any other id
// selects English.
constexpr int kKnownLanguages[] = {1033, 25, 2052, 21, 1034, 1055, 7, 16, 34, 12};

std::function<TDateTime()>& TodayFunction() {
  static std::function<TDateTime()> today;
  return today;
}

TDateTime Today() { return TodayFunction() ? TodayFunction()() : Date(); }

}  // namespace

void CreateMainWindow() {
  Application->CreateForm(MainWindow);
  MainWindow->SetCaption(LoadResString(SQelGroundPenetratingRadar));
  // The title changes only once the main window exists.
  Application->SetTitle(QStringLiteral("Talvorn"));
}

void DUvova3DuruZuza::SetToday(std::function<TDateTime()> today) { TodayFunction() = std::move(today); }

DUvova3DuruZuza::DUvova3DuruZuza(TComponent* AOwner) : TForm(AOwner) {
  SetFormStyle(fsMDIForm);
  SetMinWidth(MinimumWidth);
  PalImageList = TComponent::Create<TImageList>(this);
  PalImageList->SetSize(PalStripWidth, PalStripHeight);
  OnCreate = [this](TObject*) { FormCreate(); };
  OnCloseQuery = [this](TObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
  OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
  OnDestroy = [this](TObject*) { FormDestroy(); };
  TimerPing = TComponent::Create<TTimer>(this);
  TimerPing->SetEnabled(false);
  TimerPing->SetInterval(3000);
  TimerPing->OnTimer = [this](TObject*) { TimerPingTimer(); };
  ResumeWatch = TComponent::Create<TTimer>(this);
  ResumeWatch->SetEnabled(false);
  ResumeWatch->SetInterval(ResumeWatchMs);
  ResumeWatch->OnTimer = [this](TObject*) { ResumeWatchTimer(); };
  // The info boxes lie over the tool bar's right end.
  CreateToolBar();
  CreateStatusBarAndInfoPanel();
  CreateFileMenu();
  CreateRunCommand();
  CreateSettingsCommand();
  CreateMainMenus();
  CreateToolBarSizeItem();
  CreateMessageHandlers();
  CreateCloseWaitHandler();
}

DUvova3DuruZuza::~DUvova3DuruZuza() {
  // The children going one by one change the active one: no menu update then.
  OnActiveMDIChildChange = nullptr;
  // No request reaches a window that is going.
  endpoint_.reset();
  // The radars' reader threads look at the active window when a reply comes:
  // they stop before any window goes.
  ReleaseRadars();
  SetActiveRadargramWindow(nullptr);
  // Nothing waits for the windows that go now.
  exitWaits_ = false;
  waitingCommands_.clear();
  // Windows still open go while the parts they hold of this window exist.
  while (MDIChildCount() > 0) MDIChildren(MDIChildCount() - 1)->Free();
  if (AcquisitionShell() == this) SetAcquisitionShell(nullptr);
  if (&ToolShell() == this) SetToolShell(nullptr);
  RegisterToolChainRegistry(nullptr);
  if (MainWindow == this) MainWindow = nullptr;
}

// ---- Life cycle ---------------------------------------------------------------------

void DUvova3DuruZuza::FormCreate() {
  // 1. State before anything is read; the font's character set is the default
  //    one until the language is known.
  startDEVICEREMOVECOMPLETE = false;
  isClosedMain_ = false;
  ErrorLoadFile_ = false;
  flNewCreate_ = true;
  PredCountUSBdevices = 100;
  CountUSBdevices = 0;
  modeSystemRadars_ = msrSingle;
  GlobalTypeProfiles_ = tpLinear;
  RadarStarted_ = false;
  RadarPausedWithGPS_ = false;
  SetFormCharsetForLanguage(*this, 0);
  SetBackgroundPicture(MakeLogoPicture().get());

  // 2. Program folder and palette library.
  PalettePath = GetExeCurrentDir() + QStringLiteral("palset");
  LastCreateSaveStartYShift = 0;
  predLastCreateSaveStartYShift = 0;

  // 3. The settings file, read into memory. One that cannot be read is told
  //    now: the program runs on defaults and leaves the file as it is.
  mainIni_ = std::make_unique<TMemIniFile>(MainIniFileName());
  if (!mainIni_->ReadError().isEmpty()) ShowMessage(mainIni_->ReadError());
  SetAcquisitionShell(this);

  // 4. The radar containers. The radar link takes the window's parts when a
  //    set or a radar is created, so they are registered first.
  SetNewViewChannalCount(1);
  radarShell_ = std::make_unique<TMainRadarShell>(*this);
  SetRadarShell(TRadarShell::Of(radarShell_.get()));
  radarSet_ = std::make_unique<TRadarSet>();
  radar_ = nullptr;

  // 5. Cursors and hints.
  LoadMainCursors();
  Application->SetHintPause(100);

  // 6. The settings; the arc start the planning program asked for is taken once.
  ReadMainSettings(*mainIni_, Today(), Settings);
  GlobalTypeProfiles_ = Settings.TypeProfiles;
  ResetTypeProfiles(*mainIni_);
  // The size kept is the one inside the frame: under a window manager the
  // frame is known only once the window shows, and a size with the frame in it
  // would come back larger by the frame at every start.
  SetRestoredBounds(Bounds(Settings.Left, Settings.Top, Settings.Width, Settings.Height));
  SetWindowState(Settings.WindowState);
  ShowToolBarSize();
  OpenWideEnoughForTheReadout();

  // 7. Online display switches, language, view settings, overlays.
  AlphaScanDepth = false;
  NormalizationOnlineAllTraces_ = false;
  AutoDepthOnline_ = false;
  ReadLanguageFile();
  Lang();
  ReadViewSettings(*mainIni_);
  ReadPostProcSettings(*mainIni_, Settings);

  ShowRecentFiles();

  // 8. The tool registry and the simple-mode tool sets.
  ListOfTools = new TListOfTools(this);
  ListOfTools->Initialise(GetExeCurrentDir(), true, FLanguage);
  RegisterToolChainRegistry(ListOfTools);
  SetToolShell(this);
  ScanDSTCL();

  // 9. Device and power notifications.
  StartDeviceNotifications();

  // 10. The USB radars, with the file commands held back meanwhile. However
  //     the probe ends, the commands then show what they may do: nothing else
  //     recomputes them while no radar connects later.
  CountRadarFromMaster_ = 0;
  PredCountUSBdevices = 100;
  FileActionsEnabled = false;
  {
    struct TReenable {
      DUvova3DuruZuza& window;
      ~TReenable() {
        window.FileActionsEnabled = true;
        window.RefreshCommandStates();
      }
    } reenable{*this};
    isCheckDeviceRunned_ = false;
    isDeleteDeviceRunned = false;
    ResetAutoNumChannalRadar();
    ProbeUsbRadars(Settings.gprGUID);
    WaitForProbeReplies();
    ShowStatusGPR();
  }

  // 11. Without a radar the ping timer looks for a Wi-Fi radar.
  if (!radar_) TimerPing->SetEnabled(true);

  // 12. Palettes and wave speeds; the Direction button's hint.
  PalReadAll();
  FillMediumList();
  Commands.DirectionHint =
      LoadResString(Commands.DirectionPicture == DirectionPictureBackward ? SBackward : SForward);
}

void DUvova3DuruZuza::WaitForProbeReplies() {
  // The probe's last command to a radar it found (the closing ping) is answered
  // on the reader thread; the status names the radar by what that reply
  // brings. A radar that is silent is waited for no longer than the probe's
  // reply used to be given; without radars there is nothing to wait for.
  if (!radarSet_) return;
  const auto awaiting = [this] {
    for (int slot = 0; slot < MaxCountChannal; ++slot)
      if (const TRadar* radar = radarSet_->ActiveRadar.SlotRadar(slot); radar && radar->TimerId != 0) return true;
    const TRadar* current = radar_;
    return current && radarSet_->ActiveRadar.isPresentRadar(current) && current->TimerId != 0;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProbeReplyWaitMs);
  while (awaiting() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void DUvova3DuruZuza::ReleaseRadars() {
  TimerPing->SetEnabled(false);
  // No notification reaches a window whose radars are going.
  deviceEvents_.reset();
  powerEvents_.reset();
  ui_detail::TUiQueue::Instance().RemoveQueued(this);
  ResultCheckingTCP.reset();
  DropRadarSet();
  radar_ = nullptr;
  if (radarShell_ && RadarShell().Windows == radarShell_.get()) SetRadarShell({});
  radarShell_.reset();
}

void DUvova3DuruZuza::DropRadarSet() {
  // The readers reach the set through this window while they run: they stop
  // while it is still here, before the pointer to it is cleared.
  if (radarSet_) radarSet_->ActiveRadar.RadarFree();
  radarSet_.reset();
}

TActiveRadar* DUvova3DuruZuza::ActiveRadar() const { return radarSet_ ? &radarSet_->ActiveRadar : nullptr; }

TControlRadar* DUvova3DuruZuza::ControlRadar() const { return radarSet_ ? &radarSet_->ControlRadar : nullptr; }

void DUvova3DuruZuza::DoClose(TCloseAction& action) {
  isClosedMain_ = true;
  closeAccepted_ = true;
  TForm::DoClose(action);
  action = caFree;
}

bool DUvova3DuruZuza::StopRecordingForExit() {
  if (!RecordingRuns()) return true;
  // Nobody may be there to answer on a termination signal (a logout, a
  // shutdown that kills the program seconds later): the recording is stopped
  // and saved as Yes would, at once.
  const bool unattended = Application && Application->ClosingForSignal();
  TView2DForm* recording = RunChild_ ? RunChild_.load() : ActiveRadargramWindow();
  const QString name = recording ? recording->Caption() : QString();
  if (!unattended &&
      MessageDlg(Format(LoadResString(SStopRecordingToExit), {name}), mtConfirmation, mbYesNo, 0) != mrYes)
    return false;
  // As F2 stops it: every trace the units sent before their stop replies is
  // kept, and the stop saves the recording (or says why it could not). On a
  // signal a save that fails here is not the last word: the window's close
  // keeps the traces elsewhere and says where, passing over the places this
  // save failed at.
  {
    const TFurtherAttempt further(unattended, unattended && recording ? &recording->UnattendedFailed() : nullptr);
    StopRecording();
  }
  if (unattended) return true;
  // A window whose radar still runs cannot close: its unit did not take the stop.
  const TControlRadar* radars = ControlRadar();
  const TRadar* master = radars ? radars->GetMasterRadar() : nullptr;
  if (master && master->CurMode() != cmStop && master->CurMode() != cmCursor) {
    MessageDlg(LoadResString(SRadarDidNotStop), mtWarning, TMsgDlgButtons{mbOK}, 0);
    return false;
  }
  return true;
}

bool DUvova3DuruZuza::CloseQuery() {
  // On a termination signal every message of the stop, the saves and the
  // windows' closes goes to the standard error instead of a box.
  std::optional<TUnattendedMessages> unattended;
  if (Application && Application->ClosingForSignal()) unattended.emplace();
  // The program's close at a signal waits for the work itself; the user's
  // exit waits without a question, which comes once the work has ended.
  if (!(Application && Application->EndingForSignal()) && ExitWaitsForWork()) return false;
  if (!StopRecordingForExit()) return false;
  const bool wasClosing = isClosedMain_;
  isClosedMain_ = true;
  const bool canClose = TForm::CloseQuery();
  if (!canClose) {
    isClosedMain_ = wasClosing;
    for (TView2DForm* window : RadargramWindows()) window->ForgetExitAnswer();
  }
  return canClose;
}

void DUvova3DuruZuza::FormCloseQuery(TObject* /*Sender*/, bool& CanClose) {
  CanClose = true;
  // A recording whose radars no longer send paints nothing more: its painter
  // rests while the windows close.
  TView2DForm* recording = RunChild_;
  const TRadar* master = radarSet_ ? radarSet_->ControlRadar.GetMasterRadar() : nullptr;
  if (recording && master && (master->CurMode() == cmStop || master->CurMode() == cmCursor))
    if (TOnlinePaintThread* painter = recording->OnlinePainter(); painter && !painter->Suspended())
      painter->Suspend();
}

void DUvova3DuruZuza::FormClose(TObject* /*Sender*/, TCloseAction& /*Action*/) {
  // Each window asks its own questions when it closes; the list is taken first
  // because a closed window leaves the frame's list.
  std::vector<TForm*> windows;
  for (int i = 0; i < MDIChildCount(); ++i) windows.push_back(MDIChildren(i));
  auto stillOpen = [this](const TForm* window) {
    for (int i = 0; i < MDIChildCount(); ++i)
      if (MDIChildren(i) == window) return true;
    return false;
  };
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    StartResize_ = false;
    // No paint of the active window runs into its close.
    if (TView2DForm* active = ActiveRadargramWindow())
      if (TOnlinePaintThread* painter = active->OnlinePainter(); painter && !painter->Suspended())
        painter->Suspend();
    if (stillOpen(*it)) (*it)->Close();
  }
  // The radars go; the window's parts stay registered for what closes later.
  TimerPing->SetEnabled(false);
  ResultCheckingTCP.reset();
  DropRadarSet();
  radar_ = nullptr;
}

void DUvova3DuruZuza::FormDestroy() {
  if (!mainIni_) return;
  const bool maximized = WindowState() == wsMaximized;
  if (!maximized) {
    const TRect kept = RestoredBounds();
    Settings.Left = kept.Left;
    Settings.Top = kept.Top;
    Settings.Width = kept.Width();
    Settings.Height = kept.Height();
  }
  Settings.WindowState = WindowState();
  WriteMainSettings(*mainIni_, Settings, maximized);
  // The settings window lives on until the application goes: its place is kept now.
  if (const TSettingsForm* settings = SettingsForm) settings->WritePosition(*mainIni_);
  ReserverRadarParam.reset();
  if (AcquisitionShell() == this) SetAcquisitionShell(nullptr);
  if (&ToolShell() == this) SetToolShell(nullptr);
  // A file refused at start was told then, and is left as it is: a box now
  // would only say so again.
  if (mainIni_->ReadError().isEmpty()) SaveMainIni();
  mainIni_.reset();
}

// ---- Settings and lists ---------------------------------------------------------

QString DUvova3DuruZuza::GetExeCurrentDir() { return ProgramFolder(); }

void DUvova3DuruZuza::ReadFileSettings(bool reopen) {
  if (!mainIni_) return;
  TFileNaming naming{Settings.LastFolder, Settings.PrefixFiles, Settings.CountFiles};
  ::ReadFileSettings(*mainIni_, reopen, Today(), naming);
  Settings.LastFolder = naming.LastFolder;
  Settings.PrefixFiles = naming.PrefixFiles;
  Settings.CountFiles = naming.CountFiles;
}

void DUvova3DuruZuza::ReadViewSettings(const TCustomIniFile& ini) { ::ReadViewSettings(ini, Settings); }

void DUvova3DuruZuza::ReadLanguageFile() {
  if (const std::optional<int> id = ::ReadLanguageFile()) {
    FLanguage = *id;
    return;
  }
  FLanguage = EnglishLocaleId;
  WriteLanguageFile();
}

bool DUvova3DuruZuza::WriteLanguageFile() {
  return settingsSaver_.Save(LanguageFileName(), [this] { ::WriteLanguageFile(FLanguage); });
}

void DUvova3DuruZuza::Lang() {
  const bool known = std::find(std::begin(kKnownLanguages), std::end(kKnownLanguages), FLanguage) !=
                     std::end(kKnownLanguages);
  const int id = known ? FLanguage : EnglishLocaleId;
  if (!LoadLanguageModule(id)) return;
  // The forms take the character set of the language in force before the switch.
  ReloadAllForms(FLanguage);
  FLanguage = id;
  ShowLanguageChecks();
  FillMediumList();
}

void DUvova3DuruZuza::ReloadTexts() {
  SetCaption(LoadResString(SQelGroundPenetratingRadar));
  ReloadMenuTexts();
}

void DUvova3DuruZuza::PalReadAll() {
  TPaletteStrips strips = ReadPaletteStrips(PalettePath);
  PalArray = std::move(strips.PalArray);
  PalStreams = std::move(strips.Streams);
  PalImageList->Clear();
  for (const auto& strip : strips.Strips) PalImageList->Add(*strip);
  for (TView2DForm* window : RadargramWindows()) window->PalReadAll();
}

void DUvova3DuruZuza::FillMediumList() { ListOfMedium = ::FillMediumList(); }

void DUvova3DuruZuza::ScanDSTCL() { ListOfDSTCL = ::ScanDSTCL(GetExeCurrentDir()); }

void DUvova3DuruZuza::ReadDummyDSTT() {
  if (!Settings.SimpleMode || !ActiveRadargramWindow() || isActiveMDIChildWasOpen()) return;
  ActiveRadargramWindow()->ReadFromFileToFRNChannals(GetExeCurrentDir() + QStringLiteral("dstt"));
}

bool DUvova3DuruZuza::isActiveMDIChildWasOpen() const {
  if (!ActiveRadargramWindow()) return false;
  const T2Dview* view = ActiveRadargramWindow()->GetView2DByIndx(0);
  return view && view->Settings() && view->Settings()->GetWasOpen();
}

void DUvova3DuruZuza::SaveGlobalViewSectOfDeepInAllChild() {
  for (TView2DForm* window : RadargramWindows()) {
    window->HideDepthSlice();
    window->ReCreateViewInterface();
  }
}

void DUvova3DuruZuza::RepaintChilds() {
  for (TView2DForm* window : RadargramWindows()) window->Paint2D(0);
}

void DUvova3DuruZuza::UpdateInterface() {
  Updatemenu();
  for (TView2DForm* window : RadargramWindows()) window->UpdateInterface();
}

std::vector<TView2DForm*> DUvova3DuruZuza::RadargramWindows() const {
  std::vector<TView2DForm*> windows;
  for (int i = 0; i < MDIChildCount(); ++i)
    if (auto* window = dynamic_cast<TView2DForm*>(MDIChildren(i))) windows.push_back(window);
  return windows;
}

// ---- Interfaces -------------------------------------------------------------------

IChannelWindow* DUvova3DuruZuza::ActiveChannelWindow() const { return ActiveRadargramWindow(); }

QString DUvova3DuruZuza::LastFolder() const {
  if (Settings.LastFolder.isEmpty()) return QString();
  // The stored text keeps its form ("..\data\" by default); a relative folder
  // is taken from the program folder, not from wherever the program was started.
  QString folder = IncludeTrailingPathDelimiter(NativePath(Settings.LastFolder));
  if (QDir::isRelativePath(folder)) folder = GetExeCurrentDir() + folder;
  // By its clean name ("/p/data/", not "/p/bin/../data/"): the names of its
  // profiles are shown and told by it.
  return IncludeTrailingPathDelimiter(CleanFileName(folder));
}

TCustomIniFile* DUvova3DuruZuza::MainIni() const { return mainIni_.get(); }

bool DUvova3DuruZuza::SaveMainIni() {
  return mainIni_ && settingsSaver_.Save(mainIni_->FileName(), [this] { mainIni_->UpdateFile(); });
}

int32_t DUvova3DuruZuza::RadarSetSerNumDevice() const { return radarSet_ ? radarSet_->ControlRadar.SerNumDevice() : 0; }

bool DUvova3DuruZuza::isActivatedClosed() const {
  const int count = MDIChildCount();
  if (count > MDIChildCountOld || MDIChildCountOld < 1 || MDIChildCountOld > count) return false;
  const TForm* window = MDIChildren(MDIChildCountOld - 1);
  return window && window->Caption().isEmpty();
}

void DUvova3DuruZuza::AddToReopenList(const QString& fileName) { ApdateReopenMenu(fileName); }

ISettingsRadar* DUvova3DuruZuza::GetRadarByIndex(int slot) const {
  if (isCheckDeviceRunned_ || !radarSet_ || slot < 0 || slot >= kChannelSlots) return nullptr;
  return radarSet_->ControlRadar.GetRadarByIndex(slot);
}

bool DUvova3DuruZuza::isActiveMDIChild_OneChannal() const {
  return isMDIChild_OneChannal(ActiveRadargramWindow());
}

bool DUvova3DuruZuza::isMDIChild_OneChannal(const TView2DForm* active) const {
  int count = 0;
  if (active)
    for (int slot = 0; slot < kChannelSlots; ++slot) count += active->ChannelHoldsTraces(slot) ? 1 : 0;
  if (count == 0 && radarSet_) count = radarSet_->ControlRadar.GetCountPluginRadars();
  return count <= 1 && !(active && SameFileExt(active->Caption(), QStringLiteral(".frn")));
}

std::array<T2Dview*, 5> DUvova3DuruZuza::CurrentViews() const {
  std::array<T2Dview*, 5> views{};
  if (ActiveRadargramWindow())
    for (int i = 0; i < kChannelSlots; ++i) views[i] = ActiveRadargramWindow()->GetView2DByIndx(i);
  return views;
}

TPostProcDefaults DUvova3DuruZuza::PostProcDefaults(TPostProcKind kind) const {
  switch (kind) {
    case ppComparator: return Settings.Comparator;
    case ppHilbert: return Settings.Hilbert;
    case ppFrequency: return Settings.FreqHilbert;
  }
  return NullPostProcDefaults(kind);
}

void DUvova3DuruZuza::SetPostProcDefaults(TPostProcKind kind, const TPostProcDefaults& values) {
  switch (kind) {
    case ppComparator: Settings.Comparator = values; break;
    case ppHilbert: Settings.Hilbert = values; break;
    case ppFrequency: Settings.FreqHilbert = values; break;
  }
}
