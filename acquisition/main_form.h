#pragma once
// DUvova3DuruZuza: the main window of the acquisition program, an MDI frame whose
// children are the radargram windows (TView2DForm). It owns the radar
// containers, the program's settings file and the palette library, and keeps
// the process-wide settings that the radargram windows and the channel stores
// read through the interfaces it implements:
// - IAcquisitionShell (profiledata/channel_hooks.h), registered while the window
//   lives;
// - the radargram windows' parts (radargram/radargram_shell.h), handed to each
//   window it creates (Shell()).
// - the radar link's parts (radar/radar_hooks.h), through TMainRadarShell,
//   registered while the window lives; the window owns the radar set.
// The settings file's keys, their defaults and write rules live in main_ini.h;
// the lists it fills in main_lists.h and palette_strips.h.
//
// Two windows matter to the commands, and they are not the same:
// - ActiveRadargramWindow(): the active radargram window, the one way every
//   command reaches it (Updatemenu keeps it on each activation). Save, Save As,
//   Print, Export, the presets, Zoom and a new recording's Start act on it.
// - RunChild: the window a recording goes into, set by the start or the resume
//   and kept until the recording is saved (firmware below 5: until the stop) or
//   the window closes. The stop and its automatic save, the overflow warning,
//   the device backup's fetch, the GPS pause and the report to the planning
//   program act on it, whichever window the user activated meanwhile.
// While a recording runs the commands that would create, open, import or
// re-set a window are disabled and refuse (command_states.h).
//
// Life cycle: FormCreate (OnCreate) reads the settings; the close closes the
// radargram windows last to first and frees the radars; FormDestroy (OnDestroy)
// writes the settings file. Ownership: the window owns its radar containers,
// its settings file and its image lists; the radargram windows are its MDI
// children.
//
// Threads: user-interface thread only.

#include "acquisition/main_ini.h"
#include "acquisition/main_lists.h"
#include "acquisition/main_commands.h"
#include "acquisition/main_tool_bar.h"
#include "acquisition/file_commands.h"
#include "platform/ipc/program_link.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/language_files.h"
#include "platform/rtl/resource_strings.h"
#include "platform/ui/forms.h"
#include "platform/ui/language_forms.h"
#include "platform/ui/settings_saver.h"
#include "profiledata/channel_hooks.h"
#include "radar/control_radar.h"
#include "radar/radar.h"
#include "radargram/radargram_shell.h"
#include "tools/tool_shell.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <atomic>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TActiveRadar;
class TControlRadar;
class TDeviceEventSource;
class TMainRadarShell;
class TPowerEventSource;
class TRadarSet;
class TTimer;
class TImageList;
class TIpcEndpoint;
class TLinkLossBox;
class TListOfTools;
class TAdvPopupMenu;
class TMainMenu;
class TMenuItem;
class TMemIniFile;
class TOpenDialog;
class TSaveDialog;
class T2Dview;
class TRadarParamReserving;
class TResultCheckingTCP;
class TView2DForm;
class TStatusBar;
class TInfoPanel;
struct TRect;

RESOURCESTRING(SQelGroundPenetratingRadar, "Qel Ground Penetrating Radar");
// No room for another radargram window (Create, Open, automatic create).
RESOURCESTRING(SInsufficientResources,
               "Insufficient resources to display the profile.\r\nClose the profiles windows  and try again");

// A save of a window whose chain names tools this program does not have: the
// chain written leaves them out unless the user cancels.
RESOURCESTRING(SMissingToolsOnSave,
               "The program does not detect the following tools:\r\r\n%s\r\nTo save without it - OK, do not save - Cancel");
// Save As onto the file the window holds only part of.
RESOURCESTRING(SPartOfFileNotWrittenOver,
               "%s is not written over: this window holds only the part of it that could be read, and writing that "
               "part back would lose the rest. Choose another file.");
// Save As onto a file read only in part, by another window or by this one
// before it was saved elsewhere.
RESOURCESTRING(SFileReadInPartNotWrittenOver,
               "%s is not written over: only a part of it could be read when it was opened, and what could not be "
               "read would be lost. Choose another file.");

class DUvova3DuruZuza : public TForm,
                        public IAcquisitionShell,
                        public IRadargramLayoutShell,
                        public IRadargramFilesShell,
                        public IRadargramRadarsShell,
                        public IRadargramNextWindowShell,
                        public IRadargramRecordingShell,
                        public IRadargramActionsShell,
                        public IRadargramActiveChildShell,
                        public IRadargramDisplayShell,
                        public IRadargramAxesShell,
                        public IRadargramGpsShell,
                        public IRadargramReadoutShell,
                        public IRadargramRunShell,
                        public IRadargramSliceShell,
                        public IRadargramWiFiLossShell,
                        public IRadargramPalettesShell,
                        public IRadargramToolSetsShell,
                        public IToolShell,
                        public ILanguageForm {
public:
  static constexpr int MinimumWidth = 887;
  // The languages the Language menu offers.
  static constexpr size_t kLanguageCount = 10;

  explicit DUvova3DuruZuza(TComponent* AOwner);
  ~DUvova3DuruZuza() override;

  QString WindowClassName() const override { return QStringLiteral("DUvova3DuruZuza"); }

  // ---- Life cycle ---------------------------------------------------------------
  void FormCreate();
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormDestroy();

  // ---- Settings and lists -------------------------------------------------------
  // The program folder with a trailing separator.
  static QString GetExeCurrentDir();
  // The file-naming keys again; with reopen the three keys are first taken from
  // the file on disk (another program may have written them).
  void ReadFileSettings(bool reopen);
  void ReadViewSettings(const TCustomIniFile& ini);
  // Language: the file's locale id, or 1033 and a new language file.
  void ReadLanguageFile();
  // Writes Language into the language file at once; false, reported, when the
  // file cannot be written.
  bool WriteLanguageFile();
  // Makes Language the interface language (English for a locale the program
  // does not know); a locale without a module leaves everything as it was.
  void Lang();
  // Reads the library into PalArray, PalStreams and PalImageList, then
  // refreshes every radargram window's palette buttons.
  void PalReadAll() override;
  void FillMediumList();
  void ScanDSTCL();
  // In simple mode, reads the simple-mode settings container into the active
  // window when that window was not opened from a file.
  void ReadDummyDSTT();
  bool isActiveMDIChildWasOpen() const;
  void SaveGlobalViewSectOfDeepInAllChild();
  void RepaintChilds();
  void UpdateInterface();
  // The command states follow the open windows, the active one and the radar
  // (main_menus.cpp). Start keeps the state acquisition control gives it.
  void Updatemenu() override;

  // The radargram windows, in the frame's child order.
  std::vector<TView2DForm*> RadargramWindows() const;

  // ---- Command line and the program link (main_link.cpp) ---------------------------
  // A new radargram window for a file, a child of this window.
  TView2DForm* NewView2DForm();
  // Opens the profile the command line names (the program's arguments without
  // its own name): `reopensaveclose` marks the window 103, `reopen` 102; only an
  // exact ".dezo" or ".frn" opens, and LastFolder becomes the file's folder.
  void OpenFile(const QStringList& arguments);
  // Binds the window's endpoint, by which a second instance and the planning
  // program reach it; false when it cannot be bound (the program runs on,
  // unreachable).
  bool BindEndpoint();
  // Takes no more requests from other processes (the program is ending).
  void UnbindEndpoint();
  // A copy-data request (main_copydata.cpp): 100 and 101 open the text's file
  // (101 with the offsets panel), 102 reopens it alone, 103 opens, saves in
  // place and closes it, 200 and 201 create a linear or arc profile, 300
  // reloads the window of that file, 400 re-reads the language while no window
  // is open; any other code answers 0.
  int64_t WMCopyData(uint64_t code, const QByteArray& bytes);
  // Raises the window and gives it the focus.
  void ActivateFromLink();

  // ---- Program link with the planning program (main_copydata.cpp) -------------------
  // Closes every radargram window, last to first (each asks its own questions).
  void CloseAllChilds();
  // Serving a re-save (103) of fileName: asks the planning program to put the
  // file's new tool chain beside it now (cdChainForResave). True when it is
  // there (or an older planning program put it there before it asked).
  bool ChainGivenForResave(const QString& fileName);
  // After a save of the current window: to the planning program's window, code
  // 102 with channel 0's file for a window it reopened (LastCopydataMessage
  // 102), code 300 with the caption for one it had created (200). Nothing
  // without the planning program or for any other window.
  void SendSaveMessToVandrel();
  // The same for that window (the recording window after its automatic
  // save); true when the planning program answered the report.
  bool SendSaveMessToVandrel(TView2DForm& window);
  // A profile a termination signal kept (files, the first its own record or
  // container, written instead of `own` when that differs): told on the
  // standard error (and noted for the next start) and reported to the
  // planning program as a save would be; a recording it asked for that it
  // does not take (it does not answer) is noted for its next open of the
  // project that asked.
  void TellKeptAtSignal(TView2DForm& window, const QStringList& files, const QString& own = {});
  // The language switch: `code` (400) with Language in decimal, when the
  // planning program runs.
  void SendLanguageToVandrel(int code);
  // The planning program's main window class.
  static QString PlanningWindowClass() { return ::PlanningWindowClass(); }

  // ---- Exports and imports (main_exports.cpp) -------------------------------------
  // The File menu's Export and Import commands: the active window's channels
  // as SEG-Y, text or bitmap files, and a SEG-Y file into a new window.
  void ToSEGYExportViewMenuClick();
  void ToMatExportViewMenuClick();
  void ToBMPExportViewMenuClick();
  void ImportFromSEGActionExecute() { ImportSegY(); }
  // Asks for a SEG-Y file and imports it into a new recording window; true
  // when traces were imported.
  bool ImportSegY();
  // The dialogs the commands set for themselves (filter, default extension and
  // title put back afterwards); owned by the window, made on first use.
  TSaveDialog* SaveDialog();
  TOpenDialog* OpenDialog();
  TSaveDialog* SavePictureDialog();
  // The parts a radargram window created by this window holds.
  TRadargramShell Shell() {
    TRadargramShell parts{this, this, this, this, this, this, this, this, this};
    parts.Gps = this;
    parts.Readout = this;
    parts.Run = this;
    parts.Slice = this;
    parts.WiFiLoss = this;
    parts.Palettes = this;
    parts.ToolSets = this;
    return parts;
  }
  // The clock new file names take their default prefix from (tests set a date).
  static void SetToday(std::function<TDateTime()> today);

  // ---- ILanguageForm ------------------------------------------------------------
  void ReloadTexts() override;

  // ---- The one public field ---------------------------------------------------------
  // The keys of the settings file as the window holds them now. Besides the
  // window, the settings window (settings_form_ops.cpp), the general
  // preferences dialog (general_pref_form.cpp, general_pref_wifi.cpp) and the
  // file-naming controls (record_file_controls.cpp) read and write them. Every
  // other field is the window's own.
  TMainIniSettings Settings;

  // ---- IRadargramToolSetsShell --------------------------------------------------
  QStringList GetListOfDSTCL() const override { return ListOfDSTCL; }
  QString GetSimpleDSTCL() const override { return Settings.SimpleDSTCL; }
  void SetSimpleDSTCL(const QString& value) override { Settings.SimpleDSTCL = value; }
  void SetSimpleBackgroundRemoval(bool value) override { Settings.SimpleBackgroundRemoval = value; }
  void Sinchronize3ToolsToOnline(TView2DForm& window, bool OnAll) override;

  // ---- IRadargramPalettesShell --------------------------------------------------
  // PalArray without its leading "no palette" entry: one offset per palette.
  std::vector<int64_t> PaletteOffsets() const override {
    return PalArray.size() <= 1 ? std::vector<int64_t>{} : std::vector<int64_t>(PalArray.begin() + 1, PalArray.end());
  }
  TImageList* PalettePreviews() const override { return PalImageList; }
  std::vector<QByteArray> PaletteStreams() const override { return PalStreams; }

  // ---- IAcquisitionShell --------------------------------------------------------
  // The current radar (the `radar` field) serves both the channel stores and the
  // radargram windows.
  TRadar* CurrentRadar() const override { return radar_; }
  TTopoType CurrentTopoType() const override { return Settings.TopoType; }
  uint16_t OdometerMult() const override { return Settings.OdometerMult; }
  IChannelWindow* ActiveChannelWindow() const override;
  void SetErrorLoadFile(bool value) override { ErrorLoadFile_ = value; }
  bool ErrorLoadFile() const override { return ErrorLoadFile_; }
  void SetCurrentTopoType(TTopoType value) override { Settings.TopoType = value; }
  // With a trailing separator; a relative folder is resolved against the
  // program folder.
  QString LastFolder() const override;
  void SetLastFile(const QString& value) override { Settings.LastFile = value; }
  QString LastFile() const override { return Settings.LastFile; }
  TCustomIniFile* MainIni() const override;
  bool SaveMainIni() override;
  int32_t RadarSetSerNumDevice() const override;
  bool SimpleMode() const override { return Settings.SimpleMode; }

  // ---- IRadargramDisplayShell ---------------------------------------------------
  float KoefArrMax() const override { return Settings.KoefArrMax; }

  // ---- IToolShell ---------------------------------------------------------------
  // Language() serves the tools as it serves the radargram windows.
  std::array<T2Dview*, 5> CurrentViews() const override;
  TPostProcDefaults PostProcDefaults(TPostProcKind kind) const override;
  void SetPostProcDefaults(TPostProcKind kind, const TPostProcDefaults& values) override;

  // ---- IRadargramActiveChildShell ----------------------------------------------
  bool HasActiveMDIChild() const override { return ActiveMDIChild() != nullptr; }
  // The active window's channels with traces, or without any the radars
  // connected, are at most one, and its caption's extension is not ".frn" (in
  // any letter case).
  bool isActiveMDIChild_OneChannal() const override;
  // The same for a given window (nullptr: the radars connected decide).
  bool isMDIChild_OneChannal(const TView2DForm* window) const;

  // ---- IRadargramLayoutShell ----------------------------------------------------
  bool isCloseChild() const override { return isCloseChild_; }
  void SetCloseChild(bool value) override { isCloseChild_ = value; }
  bool isActivatedClosed() const override;
  bool StartResize() const override { return StartResize_; }
  void SetStartResize(bool value) override { StartResize_ = value; }
  bool flNewCreate() const override { return flNewCreate_; }
  void SetflNewCreate(bool value) { flNewCreate_ = value; }
  void SetErrorNewCreate(bool value) override { ErrorNewCreate = value; }
  // What the menu bar, the tool bar and the status bar leave of the client area.
  int ChildAreaWidth() const override { return MDIClientWidth(); }
  int ChildAreaHeight() const override { return MDIClientHeight(); }
  TColor PageColor() const override { return clBtnFace; }
  bool AutoDepthOnline() const override { return AutoDepthOnline_; }
  // ---- IRadargramSliceShell ------------------------------------------------------
  void SetAutoDepthOnline(bool value) override { AutoDepthOnline_ = value; }
  // The general preferences dialog sets the two online options.
  void SetAlphaScanDepth(bool value) { AlphaScanDepth = value; }
  void SetNormalizationOnlineAllTraces(bool value) { NormalizationOnlineAllTraces_ = value; }
  bool AlphaScanDepthOn() const override { return AlphaScanDepth; }
  bool NormalizationOnlineAllTraces() const override { return NormalizationOnlineAllTraces_; }
  bool SlotHasRadar(int slot) const override { return GetRadarByIndex(slot) != nullptr; }

  // ---- IRadargramFilesShell -----------------------------------------------------
  QString GlobalPrefixFiles() const override { return Settings.PrefixFiles; }
  int32_t GlobalCountFiles() const override { return Settings.CountFiles; }
  void SetGlobalCountFiles(int32_t value) override { Settings.CountFiles = value; }
  // The file goes to the top of the recent files.
  void AddToReopenList(const QString& fileName) override;

  // ---- IRadargramRadarsShell ----------------------------------------------------
  bool isCheckDeviceRunned() const override { return isCheckDeviceRunned_; }
  void SetCheckDeviceRunned(bool value) override { isCheckDeviceRunned_ = value; }
  ISettingsRadar* GetRadarByIndex(int slot) const override;
  TControlRadar* ControlRadar() const override;
  void SetCurrentRadar(TRadar* radar) override { radar_ = radar; }
  int CountRadarFromMaster() const override { return CountRadarFromMaster_; }
  void SetCountRadarFromMaster(int value) { CountRadarFromMaster_ = value; }
  TActiveRadar* ActiveRadar() const;
  // One radar, or a set of two; the settings window shows a set's charts.
  TModeSystemRadars ModeSystemRadars() const { return modeSystemRadars_; }

  // ---- IRadargramNextWindowShell ------------------------------------------------
  TTypeProfiles GlobalTypeProfiles() const override { return GlobalTypeProfiles_; }
  void SetGlobalTypeProfiles(TTypeProfiles value) override { GlobalTypeProfiles_ = value; }
  TProportional GlobalProportional() const override { return Settings.Proportional; }
  bool GlobalViewSectOfDeep() const override { return Settings.ViewSectOfDeep; }
  bool SimpleBackgroundRemoval() const override { return Settings.SimpleBackgroundRemoval; }
  int Language() const override { return FLanguage; }

  // ---- IRadargramAxesShell ------------------------------------------------------
  bool DataLeftLabelIsTime() const override { return Settings.DataLeftLabelIsTime; }
  std::vector<TMediumProperty> GetListOfMedium() const override { return {ListOfMedium.begin(), ListOfMedium.end()}; }
  // The unit labels of both info boxes (main_info_panel.cpp).
  void SetUnitLabels(const QString& text) override;
  void SetGlobalProportional(TProportional value) override { Settings.Proportional = value; }

  // ---- IRadargramReadoutShell ---------------------------------------------------
  // The texts are kept here and shown in the info panel (main_info_panel.cpp).
  void DispInfo(const QString& time, const QString& depth, const QString& trace, const QString& distance) override;

  // ---- IRadargramRecordingShell -------------------------------------------------
  bool RadarStarted() const override { return RadarStarted_; }
  // A recording stopped by a lost link waits to resume. Any thread.
  bool ResumePending() const { return resumePending_; }
  // The Run command's check.
  bool RunButtonDown() const override { return Commands.RunChecked; }
  TView2DForm* RunChild() const override { return RunChild_; }
  // A recording that waits to resume gives way with its window: a window
  // that ceases to be the recording one while it waits gives it up
  // (WaitingRecordingGone).
  void SetRunChild(TView2DForm* window) override;
  // The recording window while a recording a lost link stopped waits to
  // resume in it when the link returns; nullptr otherwise.
  TView2DForm* WaitingRecordingWindow() const { return resumePending_ ? RunChild_.load() : nullptr; }
  // A command that would close or replace `window` (nullptr: every window),
  // or write it into a profile of its own, asks first while the recording
  // waits to resume in it: Yes lets the command go on (the recording is given
  // up once its window is no longer the recording one), No keeps the window
  // and its recording waiting. True when the command may go on: nothing
  // waits there, or Yes, and no recording runs again by then (the link
  // returned under the question). Nothing is asked on a termination signal.
  bool MayGiveUpWaitingRecording(const TView2DForm* window);
  bool MayCloseWaitingRecording(TView2DForm& window) override { return MayGiveUpWaitingRecording(&window); }
  // The window the radars serve: the recording window while a recording runs
  // or waits to resume on a returned link, whichever window the user activated
  // meanwhile; else the active radargram window. Their parameters, starts and
  // resumes take its channels.
  TView2DForm* RadarsWindow() const;
  // The frame's active child when it is a radargram window itself, as the last
  // activation left it (Updatemenu); a closing window clears it. Also read by
  // the radars' reader threads, hence kept rather than asked of the frame.
  TView2DForm* ActiveRadargramWindow() const override { return activeWindow_; }
  void SetActiveRadargramWindow(TView2DForm* window) override { activeWindow_ = window; }
  void SetRadarPausedWithGPS(bool value) override { RadarPausedWithGPS_ = value; }
  bool isClosedMain() const override { return isClosedMain_; }
  void ClearTraceSinceWiFiLoss() override { TraceSinceWiFiLoss = false; }

  // ---- IRadargramGpsShell -------------------------------------------------------
  bool RadarPausedWithGPS() const override { return RadarPausedWithGPS_; }
  void SetGPSTrekRange(long double x1, long double x2, long double y1, long double y2) override {
    GPSTrekChart_X1 = x1;
    GPSTrekChart_X2 = x2;
    GPSTrekChart_Y1 = y1;
    GPSTrekChart_Y2 = y2;
  }

  // ---- IRadargramActionsShell ---------------------------------------------------
  // The Save command without a sender (a window's own save): true when saved.
  // The Save command for the active window without a sender (not the user's command).
  bool SaveActionExecute() { return SaveActionExecute(nullptr); }
  bool SaveWindow(TView2DForm& window) override { return SaveWindowFile(nullptr, window); }
  bool KeepWindowUnattended(TView2DForm& window) override;
  void SetFileActionsEnabled(bool enabled) override {
    FileActionsEnabled = enabled;
    RefreshCommandStates();
  }
  // The Direction button shows the current window's direction. A window's
  // activation calls it before Updatemenu runs, while the window it replaces
  // may be being destroyed: a current window no longer among the windows gives
  // way to the active one first.
  void SetButtonDirect() override;
  // A window whose file gave it no channel with traces (the read told the user
  // why) goes again, so that no half-built window stays behind. True when it went.
  bool FreeUnreadWindow(TView2DForm* window);
  // Reads file into window. What the read lets through (memory that could not
  // be had for a large file) is told naming the file and why, the window goes
  // when it got nothing, and the result is false: nothing of it is to be saved.
  bool ReadFileInto(TView2DForm& window, const QString& file);
  void RefreshGprStatus() override { ShowStatusGPR(); }
  void SetMDIChildCountOld(int value) override { MDIChildCountOld = value; }
  void SetToolDialogActionsEnabled(bool enabled) override;
  void ChainRunChanged(TView2DForm& window) override;
  // The user's closes of windows, and the exit, given while work of a window
  // had to end first (main_close_waits.cpp): the status bar says what waits,
  // and each is given again, with its questions, once the work it waits for
  // has ended; a Cancel then takes it back.
  void CloseWhenWorkEnds(TView2DForm& window) override;
  void CloseWaitEnded(TView2DForm& window) override;

  // ---- IRadargramRunShell --------------------------------------------------------
  // The Run command's state as the windows see it (the menu item and the tool
  // button show it). Executing it checked
  // starts a recording, unchecked stops and saves it. One Run state (Commands)
  // for the windows and the radar link alike.
  bool RunActionChecked() const override { return Commands.RunChecked; }
  void SetRunActionChecked(bool checked) override {
    Commands.RunChecked = checked;
    ShowRunCommand();
  }
  void RunActionExecute() override;
  // F2's stop, also for the windows' own stops (positions that disagree with
  // GPS, a full profile): nothing while no recording runs.
  void StopRecording() override;
  bool RunActionEnabled() const override { return Commands.RunEnabled; }
  // A window reports that its cursor left or re-entered the recorded range
  // (its AutOfRange): the one rule of the command states decides, so a window
  // opened from a file or a missing radar never gets Run enabled this way.
  void SetRunActionEnabled(bool /*enabled*/) override { RefreshCommandStates(); }
  void SetRunImage(int imageIndex, const QString& menuCaption) override {
    Commands.RunPicture = imageIndex;
    Commands.RunCaption = menuCaption;
    ShowRunCommand();
  }
  void SetRadarStarted(bool value) override { RadarStarted_ = value; }
  // Binding to the baseline likewise.
  void SetBindingActionEnabled(bool /*enabled*/) override { RefreshCommandStates(); }
  // Also shown in the info panel (main_info_panel.cpp).
  void DispCmCursor(const QString& text) override;
  bool SimpleStretchPaint() const override { return Settings.SimpleStretchPaint; }
  // The window's own stop (a device backup's replay ended): as the Run
  // command's stop, without the automatic save.
  void ActionsInStop() override;
  void ReportRecordingStopped(const QString& reason) override;
  void ReportBlankTraces(int64_t traces, bool filledProfile) override;

  // ---- IRadargramWiFiLossShell ----------------------------------------------------
  void ClearWiFiInterruptedRecording() override { WiFiInterruptedRecording.clear(); }
  void SaveWIFIDisconnection() override {
    if (!TraceSinceWiFiLoss) WiFiInterruptedRecording.clear();
  }

  // The radargram windows' own questions run knowing that the program is
  // closing (isClosedMain); a refused close clears the flag again, so the
  // program goes on working normally. The user's exit while work of a window
  // must end first (TView2DForm::CloseWaitsFor) asks nothing yet: it waits
  // for that work and is given again once it has ended.
  bool CloseQuery() override;

  // ---- Radar discovery and acquisition control (main_radars.cpp) ----------------------
  // The USB radars: enumerates the serial devices and creates a radar for each
  // radar port, unless the device count is that of the last probe. The class
  // GUID is taken for the enumeration's sake; every class is looked at.
  void ProbeUsbRadars(const QUuid& classGuid);
  // The entries the enumeration visits plus one; strComNumber := the last
  // radar port seen.
  int CountPortDevices(const QUuid& classGuid);
  void DropUsbRadars();
  void DelDeviceAndNil();
  void ReCheckDevice();
  void AfterChangeRadar();
  void ShowStatusGPR();
  // At creation, after the USB probe: returns once every radar it found awaits
  // no reply, or after kProbeReplyWaitMs. User-interface thread.
  void WaitForProbeReplies();
  static constexpr int kProbeReplyWaitMs = 100;
  void SetAllGlobalChannalVisible();
  // The radar link reports the radars running or stopped: Save, Save As,
  // Print, Direction and GPR settings follow (with the rest of the command states).
  void SetButtonInRunMode(bool running);
  // Every 3000 ms while enabled: probes the Wi-Fi address until a radar answers.
  // While a lost link's stop runs it only notes the look as due (the stop then
  // runs it at once when done).
  void TimerPingTimer();
  // The power broadcasts (4 suspend, 18 resume).
  void WMPowerBroadcast(TMessage& message);
  // A device arrived (DBT_DEVICEARRIVAL) or went (DBT_DEVICEREMOVECOMPLETE);
  // name: the device's name text. Only the radar's devices (the name holds
  // strUID, in any case) change anything.
  void WMDeviceChange(UINT event, const QString& name);
  void WMGprStatus(TMessage& message);
  void WMWiFiError(TMessage& message);
  // The Wi-Fi radar's link was lost: what the radar set knew is kept for its
  // return (once the readers have ended), the radars go, the ping timer starts
  // looking for the radar again, and a running recording is stopped and saved
  // (the return resumes it).
  void LinkLost();
  // The radar the ping timer made is let go (its link died while it was set
  // up, or the unit told nothing on it), with what the lost link left kept; the
  // ping timer looks again.
  void ForgetTcpRadarMade();
  // The load-data commands that gave the lost link's unit the recording's
  // parameters, for the check of the returned unit.
  TGivenLoads GivenLoadsOfLostLink() const;
  // The recording a lost link stopped no longer waits to resume (its window
  // went or gave it up): nothing resumes when the link returns, the status
  // line says it stopped, and the notice that promised the resume goes.
  void WaitingRecordingGone();
  // The returned unit cannot be made to hold the recording's parameters: the
  // recording stays stopped as the loss's stop saved it, what was set aside
  // for it is given up, and the user is told why and what was kept.
  void RefuseResume(const TResumeCheck& check);
  // A unit of a running recording reported that it lost its load-data command
  // (it restarted on a link that stayed up): as a resume on a returned link,
  // each unit is made sure of the recording's parameters; a unit given them
  // again starts anew and the recording goes on, told in the status line.
  // One that cannot be given them stops the recording as F2 does, keeping
  // what it holds, and the user is told why.
  void WMUnitLoadLost(TMessage& message);
  // The radars of the set go (their channels forget them), with the probe's
  // connection; the status says the GPR is not available.
  void LetTcpRadarGo();
  // Tells the user, once the handler of the loss has finished, that a recording
  // was cut short: the traces kept and the file they went to (or that the save
  // failed).
  void WMRecordingCut(TMessage& message);
  // ---- Run (main_run.cpp) -------------------------------------------------------------
  // F2 and the Start/Stop menu item: flips the Run check and executes it; a
  // start needs a ready radar and a current window made for recording. A start
  // on a profile holding traces that a connected unit cannot go on with (of
  // another type, or measuring over another time window) is refused with a
  // message saying why, and nothing is sent or recorded.
  void RunActionClick();
  bool RunActionAllowed() const;
  // Before F2 stops a recording: the radars are stopped while the recording still
  // takes traces, the master first, so that every trace a unit sent before its
  // stop reply is stored, however far the readers lag behind the units.
  void StopRadarsKeepingTheirTraces();
  // The longest F2 goes on taking traces a reader holds from before its unit's stop.
  static constexpr std::chrono::seconds kStopDrainLimit{60};
  // The radars start sending into the current window, which becomes RunChild.
  void ActionsInStart();
  // After a Wi-Fi radar came back: the window that recorded (RunChild) records
  // on, whichever window is active, each unit as the check before found it
  // (resumed, or started anew with the recording's parameters given again).
  void ActionsInResume(const TResumeCheck& check);
  // Stops the radars and finishes the window's recording; unless Sender is a
  // radargram window, the recording is saved under the window's name
  // (WriteToFileChannal), and a failed save says so and leaves it unsaved.
  void ActionsInStop(TObject* Sender);
  // While a recording runs nothing creates, opens, imports or replaces a
  // window: the commands refuse (their menu items and buttons are disabled
  // too, see command_states.h).
  bool RecordingRefusesFileCommands() const { return Commands.RunChecked; }
  // The recording window, or without one the active window, takes the cursor
  // trace as the origin of its offsets.
  void SnaptoPrincipalAxisActionExecute();

  // Direction: flips the recording (or active) window's direction while its
  // channel 0 holds no trace.
  void ActionDirectExecute();
  // Status panel 3, the radar status (the status bar shows it).
  const QString& StatusGprText() const { return StatusGprText_; }
  // The device and power notifications (tests inject events through them).
  TDeviceEventSource* DeviceEvents() const { return deviceEvents_.get(); }
  TPowerEventSource* PowerEvents() const { return powerEvents_.get(); }

  // ---- The general preferences dialog (main_preferences.cpp) ----------------------------------
  // Shows the dialog modally with the active window's channel count and
  // visibility, then carries the visibility the dialog left back into the
  // window (unless its channel 0 was opened from a file).
  void GeneralPreferencesActionExecute();

  // ---- The settings window (main_settings.cpp) ----------------------------------------------
  // "GPR settings" (Shift+F3): shows the settings window modally.
  void ActionViewSettingsExecute();

  // ---- File commands (main_files.cpp) -------------------------------------------------
  // Create: a new recording window (closing the current one when it was not
  // opened from a file).
  void CreateActionExecute();
  // The first step of Create and of Shift+F10: an unsaved recording in the
  // active window (not an opened profile, not an empty window) is saved first.
  // True when it stays unsaved (No, or a save that did not go through): then
  // no new window is made.
  bool KeepsUnsavedRecording();
  // Create and Shift+F10 free this window (the active one) to make room for
  // the new one: it was not opened from a file and its chain does not run.
  static bool MakesRoomForNewWindow(const TView2DForm* window);
  // The next free number for a file name (never a number a file of whose
  // recording is there: FreeFileNumber).
  int32_t GetFreeNumCount(const QString& FileName) const;
  // Writes the active window (FileName empty: under its caption). True only
  // when every file was written; a failure or a cancelled dialog leaves the
  // recording unsaved and is reported. The files the save writes (FilesOfSave:
  // the container "<name>.frn" where the name has another extension, the
  // channels' files, the chains) that are there and the window did not read
  // or write itself are asked about first (MayReplaceFilesNotNamed), the one
  // named too unless nameAsked (the save dialog asked about it): No writes
  // nothing and gives false without a further message; with nobody to ask
  // nothing is written there either (KeepWindowUnattended then takes free
  // names). A new recording read and wrote nothing: whatever is under its
  // name is another's. Where the folder is gone the user names another
  // place, and the save's kind gives the name its extension (".frn" for the
  // container, else ".dezo").
  bool WriteToFileChannal(int CountSaveChannal, const QString& FileName);
  // The same for a given window: the stop writes the recording window, not
  // whichever window is active. written, when given, gets the profile files
  // written (the container, or each channel's record).
  bool WriteToFileChannal(TView2DForm& window, int CountSaveChannal, const QString& FileName,
                          QStringList* written = nullptr, bool nameAsked = false);
  // Every file a save of window under name writes: for several channels
  // written one file each, each channel's record "<name>_<i>.dezo" and chain
  // "<name>_<i>.tls" (the name itself is not written); else the profile (the
  // name, or for the container the name with ".frn") and the tool chain
  // beside it (".tls", beside a container ".btls").
  QStringList FilesOfSave(TView2DForm& window, const QString& name);
  // FilesOfSave without the name itself.
  QStringList FilesBesideSave(TView2DForm& window, const QString& name);
  // A save's target whose folder is missing: the folder is made, without
  // asking where instead, when it is the default recording folder (made on
  // first use) or when nobody can be asked (a termination signal). True when
  // it exists now.
  bool MakesFolderOf(const QString& target);

  // ---- File commands and presets (main_file_commands.cpp) ----------------------------
  // Open: the Open dialog (in LastFolder, several files at once), then
  // OpenFiles; false when the dialog was cancelled.
  bool OpenActionExecute();
  // Each file into a new window, in order; stops with the resources message
  // when more than 24 windows are open, or at the first file that fails. A
  // file a window already shows activates that window instead.
  void OpenFiles(const QStringList& files);
  // The radargram window that shows this file: its profile was opened from
  // (or saved as) the file its caption names, the same file by another path
  // too; nullptr when none does.
  TView2DForm* WindowOfFile(const QString& file) const;
  // Brings the window showing this file to the front (restored when it was
  // minimised) as the active one; false when no window shows it. Every way of
  // opening a file asks this first: one file, one window, one caption.
  bool ActivateWindowOfFile(const QString& file);
  // 1 unless ".frn" (any letter case); for a container the count its kind gives.
  int GetCountChannalInFile(const QString& FileName) const;
  // The recent-files list (Settings.History): the path goes to the top.
  void ApdateReopenMenu(const QString& path);
  // A recent file's item (its caption "&n path") was clicked: opens it, or
  // says "File %s is not present!".
  void ReopenMenu1Click(const QString& caption);
  // Save; Sender given: the user's command (a window the planning program
  // asked for closes once it is saved). True only when the profile was written:
  // a cancelled or failed write reports nothing to the planning program and
  // closes nothing. A window whose only change is its tool chain writes the
  // chain alone beside its file: the profile, which another program may have
  // saved since, is neither written nor asked about.
  bool SaveActionExecute(TObject* Sender);
  bool SaveAsActionExecute();
  // Save and Save As for a given window, whichever window is active (a window's
  // close question saves the window it names). A window that holds only part
  // of its file (HoldsPartOfFile) is never written over that file: Save As
  // proposes a free name beside it, and a choice of that file by any name
  // (another path, a link) is refused with the reason and the dialog offered
  // again.
  bool SaveWindowFile(TObject* Sender, TView2DForm& window);
  bool SaveWindowFileAs(TView2DForm& window);
  void CloseActionExecute();
  // The print dialog, then the active window prints itself; true when printed.
  // While the window's work runs the print is told and made once it has ended.
  bool PrintActionExecute();
  void ExitActionExecute() { Close(); }
  // Shift+F10: a new recording window set up without questions.
  void CreateAutoActionExecute();
  // The hidden "Save To Vandrel" button: the channels placed for the planning
  // program, then Save As.
  void SaveToVandrelExecute();
  // Presets (folder "setofpresets" of the program folder).
  QString GetRadarTypeStrForPresets() const;
  void ScanPresets();
  // The titles the presets menu lists for the current radar (empty without one).
  QStringList BuildPresetsMenu();
  // Applies the preset of that title to the active window; false without a
  // current radar or window.
  bool PresetsItemsClick(const QString& title);

  // ---- Languages (main_languages.cpp) ----------------------------------------------
  // Makes the locale the interface language (1033 for one the program does not
  // offer); false, and nothing changed, when its module cannot be loaded.
  bool SetLanguage(int localeId);
  // A language item's click: SetLanguage, then a new tool registry in the new
  // language, the language file written and the planning program told.
  bool SwitchLanguage(int localeId);

  // ---- The File menu (main_menus.cpp) --------------------------------------------------
  // The Open Recent items show the recent-files list.
  void ShowRecentFiles();

  // ---- Status bar and info panel (main_status_bar.cpp, main_info_panel.cpp) ----------
  // Draws the owner-drawn panels from the master radar, whose power and GPS
  // state are read under its paint lock.
  void StatusBarDrawPanel(TStatusBar& bar, int index, const TRect& rect);
  // Panel 3 takes the radar status text and the drawn panels are drawn anew.
  void RefreshStatusBar();
  // The info boxes follow the active window: widths, device picture, units, placing.
  void CheckInfoPanel();
  // The large box shows while a window is open (the small one never), then
  // CheckInfoPanel.
  void UpdateInfoPanel();
  // Keeps the info boxes at the right edge.
  void FormResize();
  // A window in its normal state opens at least as wide as its tool bar's buttons
  // and the whole X/Y readout beside them need, within the screen's work area:
  // the first start's 725 pixels (or the minimum width) would cut the readout off.
  void OpenWideEnoughForTheReadout();

  // ---- Preferences, Window and Help menus; command states shown (main_menus.cpp) ----
  // The window commands on the open radargram windows.
  void CascadeActionExecute();
  void ArrangeIconsActionExecute();
  // Every window minimised, from the last to the first.
  void MinimizeAllActionExecute();
  void TiledVerticalActionExecute();
  void TiledHorizontalActionExecute();
  // One zoom step of the active radargram window.
  void ZoomInActionExecute();
  void ZoomOutActionExecute();
  // The About box.
  void About1Click();
  // Only the item of the interface language is checked.
  void ShowLanguageChecks();
  // Sets every menu text again from the current resource strings.
  void ReloadMenuTexts();
  // The Preferences, Window and Help menus; Updatemenu runs whenever the
  // active window changes.
  void CreateMainMenus();
  // A menu item with a resource caption (nullptr: a separator line).
  TMenuItem* AddMenuItem(TMenuItem* parent, const TResourceString* caption, WORD shortCut,
                         std::function<void()> run);
  // The command states computed again from the run state, the windows and the
  // radar (command_states.h), then shown: the one routine the start, stop and
  // resume of a recording and every activation run.
  void RefreshCommandStates();
  // The menu items show the command states.
  void ShowCommandStates();
  // The Window menu lists the open radargram windows, the active one checked.
  void ShowWindowList();

  // ---- Tool bar, presets popup and window messages (main_tool_bar.cpp, main_messages.cpp) ----
  // The bar and the presets popup; then, once the Preferences menu exists, the
  // "Many buttons" item.
  void CreateToolBar();
  void CreateToolBarSizeItem();
  // The item's check becomes bittoolbar; Open and Save show only while it is checked.
  void ToolBarSizeActionExecute();
  void ShowToolBarSize();
  // The buttons show the command states.
  void ShowToolBarStates();
  // Pictures 8 and 12 of both lists: the radar and preset pictures.
  void ChangeByttonIcons();
  // BuildPresetsMenu, then the popup at (20, 20) of the GPR presets button.
  void ActionPresetsExecute();
  // WM_DRAWITEM for the status bar is drawn as a control's item; WM_CLOSE marks
  // the program as closing for the close; WM_MDIDESTROY destroys a radargram
  // window only while no layout change holds it.
  void CreateMessageHandlers();

protected:
  // Marks the window as closing and frees it with the close.
  void DoClose(TCloseAction& action) override;

private:
  // The window shows its own file whole and nothing but its tool chain
  // changed since: what Save writes is the chain alone.
  static bool OnlyToolChainUnsaved(const TView2DForm& window);
  // The chain beside the window's file, after the question about tools this
  // program does not have (Cancel writes nothing); true when written.
  bool SaveToolChainAlone(TView2DForm& window);
  // Whether the window may be written to target: not when it holds only part
  // of its file and target is that file by any name, nor when another window
  // holds only part of target (told, naming it).
  static bool RefusesPartOfFileTarget(const TView2DForm& window, const QString& target);
  // The window's own parts for the radar link (main_radar_shell.h) keep its
  // radar state with it.
  friend class TMainRadarShell;
  friend class TMainWindowProbe;
  // ---- State: the window's own (tests reach it through TMainWindowProbe) ----
  QString PalettePath;  // program folder + "palset"
  std::unique_ptr<TResultCheckingTCP> ResultCheckingTCP;
  std::unique_ptr<TRadarParamReserving> ReserverRadarParam;
  QString strComNumber;
  int PredCountUSBdevices = 100;
  int CountUSBdevices = 0;
  TModeSystemRadars modeSystemRadars_ = msrSingle;
  QString strErrorCreateRadar;
  std::atomic<bool> isDeleteDeviceRunned{false};
  bool startDEVICEREMOVECOMPLETE = false;
  bool RadarPausedWithGPS_ = false;
  std::atomic<bool> WasOverFlow{false};
  double PCLoading = 0;
  bool ErrorNewCreate = false;
  int MDIChildCountOld = 0;
  bool ErrorLoadFile_ = false;
  bool AlphaScanDepth = false;
  bool NormalizationOnlineAllTraces_ = false;
  int32_t LastCreateSaveStartYShift = 0;
  int32_t predLastCreateSaveStartYShift = 0;
  TListOfMedium ListOfMedium;
  QStringList ListOfDSTCL;
  std::vector<int64_t> PalArray{0};
  std::vector<QByteArray> PalStreams;  // each palette's stream as PalReadAll read it
  TImageList* PalImageList = nullptr;  // owned by the window
  // The tool registry the windows' chains create their tools from; owned by the window.
  TListOfTools* ListOfTools = nullptr;
  // The file commands (Create, Open, Import, General Preferences) are not held
  // back; they are held only while the start-up looks for radars. A recording
  // disables them through the command states.
  bool FileActionsEnabled = true;
  // The interface language's locale id (Language).
  int FLanguage = EnglishLocaleId;
  std::array<QString, 4> CursorInfo;
  // The window whose cursor the readout shows (the active one when it was last
  // brought up to date); only compared, never followed.
  const TForm* readoutWindow_ = nullptr;
  bool TraceSinceWiFiLoss = false;
  // The GPS track chart's range in metres, east (X) and north (Y).
  long double GPSTrekChart_X1 = -5, GPSTrekChart_X2 = 5, GPSTrekChart_Y1 = -5, GPSTrekChart_Y2 = 5;
  bool BindingActionEnabled = true;
  QString CmCursorText;
  // The name of the recording a Wi-Fi loss interrupted (empty: none).
  QString WiFiInterruptedRecording;
  // The Acquisition menu: GPR settings, the Run item (F2) and the binding.
  TMainMenu* MainMenu = nullptr;
  TMenuItem* AcquisitionMenu = nullptr;
  TMenuItem* RunMenuItem = nullptr;
  // "Binding to the baseline" (Insert).
  TMenuItem* SnapMenuItem = nullptr;
  // The command states (command_states.h); the menus and the tool bar show them.
  TMainCommands Commands;
  // The 3000 ms timer that probes for a Wi-Fi radar; owned by the window.
  TTimer* TimerPing = nullptr;
  // One shot, ResumeWatchMs after a recording resumed on a returned link.
  TTimer* ResumeWatch = nullptr;
  static constexpr unsigned ResumeWatchMs = 5000;
  TMenuItem* GprSettingsMenuItem = nullptr;
  std::vector<TPresetsProperty> ListOfPresets;
  TMenuItem* FileMenu = nullptr;
  TMenuItem* CreateMenuItem = nullptr;
  TMenuItem* OpenMenuItem = nullptr;
  TMenuItem* OpenRecentMenu = nullptr;  // nine numbered items, hidden while unused
  TMenuItem* ImportMenu = nullptr;
  // The automatic create (Shift+F10).
  TMenuItem* CreateAutoMenuItem = nullptr;
  // Panels: 0 the supply voltage, 1 GPS, 2 the link (owner-drawn), 3 the radar
  // status text.
  TStatusBar* StatusBar = nullptr;
  std::unique_ptr<TInfoPanel> InfoPanel;
  TMenuItem* PreferencesMenu = nullptr;
  TMenuItem* GeneralPreferencesMenuItem = nullptr;
  TMenuItem* LanguageMenu = nullptr;
  // English, Italian, German, French, Ukrainian, Polish, Spanish, Chinese,
  // Turkish, Russian; each item's tag is its locale id.
  std::array<TMenuItem*, kLanguageCount> LanguageItems{};
  TMenuItem* WindowMenu = nullptr;
  TMenuItem* HelpMenu = nullptr;
  TMenuItem* SaveMenuItem = nullptr;
  TMenuItem* SaveAsMenuItem = nullptr;
  TMenuItem* PrintMenuItem = nullptr;
  TMenuItem* ExportMenu = nullptr;
  TMenuItem* ZoomInMenuItem = nullptr;
  TMenuItem* ZoomOutMenuItem = nullptr;
  // The Window menu's items for the open radargram windows, after its commands.
  std::vector<TMenuItem*> WindowListItems;
  // The menu items whose captions are resource strings, for a language switch.
  std::vector<std::pair<TMenuItem*, const TResourceString*>> MenuTexts;
  // The tool bar with its two picture lists; its buttons show Commands.
  std::unique_ptr<TMainToolBar> ToolBar;
  // Preferences: "Many buttons" (Settings.BitToolbar), captioned by its state.
  TMenuItem* ToolBarSizeMenuItem = nullptr;
  // The GPR presets button's menu, owner-drawn.
  TAdvPopupMenu* PresetsPopupMenu = nullptr;
  // Set when a close of the main window was accepted.
  bool closeAccepted_ = false;
  // The frame's active child becomes ActiveRadargramWindow() when it is a
  // radargram window itself (nullptr otherwise); returns it.
  TView2DForm* TakeActiveRadargramWindow();
  void CreateStatusBarAndInfoPanel();
  void CreateFileMenu();
  // Waits on the user-interface thread for a radar's or a port's answer.
  static void Pause(int ms);
  // Run (main_run.cpp).
  void CreateRunCommand();
  // The "GPR settings" item at the head of the Acquisition menu (main_settings.cpp).
  void CreateSettingsCommand();
  // The Run item shows the command's caption, check and picture.
  void ShowRunCommand();
  void PrepareWindowForRun(TView2DForm& window);
  void ShowGpsPageAndAxisForRun(TView2DForm& window);
  // Every window's channels bound to a radar of the set lose it (before the set frees them).
  void ForgetSetRadarsInWindows();
  // Run is checked and the recording window's (without one the current
  // window's) channel 0 exists and was not opened from a file.
  bool RecordingRuns() const;
  // The user is told that a unit cannot go on with the recording of
  // `recording`: why (check), after `head` ("%s" takes the reason), and the
  // traces kept and where; the status line says the recording stopped.
  void TellUnitCannotGoOn(const TResumeCheck& check, const TView2DForm* recording, const TResourceString& head);
  // WMUnitLoadLost makes sure of the units' parameters (it serves messages).
  bool checkingUnitsLoad_ = false;
  // A unit told of a lost load (or a count begun anew) while that check ran:
  // it may have been asked before, so the check runs once more after it.
  bool unitsLoadAskedAgain_ = false;
  // A Wi-Fi loss stopped a running recording: the radar's return resumes it.
  bool resumeAfterWiFiLoss_ = false;
  // A unit of the recording restarted during it and was given its parameters
  // again: its backup no longer holds the recording (ActionsInStart clears it).
  bool unitRestartedInRecording_ = false;
  // From that loss until the resume has prepared the window (or is given
  // up): the returned link's reader sets aside what its unit hands over.
  // Read by the reader threads.
  std::atomic<bool> resumePending_{false};
  // The ping timer is making a radar on a link it found (and resuming its
  // recording); a loss of that link meanwhile waits for it to finish.
  bool makingTcpRadar_ = false;
  bool lostWhileMaking_ = false;
  // A lost link's stop and save runs: the ping timer, started at the loss,
  // makes no radar inside it (the stop's commands would reach that radar);
  // a look it was due for runs as soon as the stop is done.
  bool stoppingAfterLoss_ = false;
  bool lookDueAfterStop_ = false;
  // The text WMRecordingCut shows; empty once shown. Resumes: a Wi-Fi link's
  // loss, whose recording resumes when the link returns.
  QString recordingCutNotice_;
  bool recordingCutResumes_ = false;
  // The notice of a lost link while it is up: the resume withdraws it.
  TLinkLossBox* linkLossBox_ = nullptr;
  // A lost radar (a Wi-Fi link, a serial device) stopped the recording of
  // `recording`, whose stop has saved it or said why not: the status line says
  // why it stopped, and a posted notice tells how many traces were kept where
  // and, for a link whose return resumes the recording, that it will.
  void ReportRecordingCut(const TView2DForm* recording, bool resumes);
  // The program is asked to close while a recording runs: the user chooses
  // whether to stop and save it first; false keeps the program open (the
  // recording runs on, or its radar did not stop, which the user is told).
  bool StopRecordingForExit();
  // When the recording started (ActionsInStart).
  std::chrono::steady_clock::time_point recordingStartedAt_{};
  // When a lost link cut the recording: the resume reports the gap it leaves,
  // which starts where the recording's data stopped, with the last trace
  // stored before the loss (or its start, before any), not where the loss
  // was noticed.
  std::chrono::steady_clock::time_point linkLostAt_{};
  // The traces the resumed recording's window had been handed when the
  // recording resumed; the watch then reports a resume that brought none.
  int64_t handedAtResume_ = 0;
  // The resume's report of its gap in the status line, until the blank traces
  // that stand for the gap are added to it; the traces stored before the gap.
  QString resumedGapReport_;
  int64_t resumedAfterTrace_ = 0;
  // The resume's sentence for the radar's log, until its report is settled:
  // the log keeps one sentence a resume, the one the status line ends with
  // (with the block of blank traces the first trace after it brought, or
  // without one when it brought none, the report was replaced or the
  // recording stopped first).
  QString resumeLogPending_;
  void LogPendingResume();
  // A block of blank traces stored by a resumed recording: how many, whether
  // they filled the profile, and when the trace that brought them came, where
  // the gap they stand for ends.
  struct TGapBlock {
    int64_t Traces = 0;
    bool FilledProfile = false;
    std::chrono::steady_clock::time_point EndsAt{};
  };
  // While the ping timer resumes a recording, the first block stored before the
  // resume is told.
  bool resuming_ = false;
  std::optional<TGapBlock> blanksBeforeReport_;
  // The gap's sentence in the radar's log and its status line's seconds: from
  // the loss to `end`, rounded half to even.
  int64_t GapSeconds(std::chrono::steady_clock::time_point end) const;
  QString GapLogSentence(int64_t seconds) const;
  void ReportGapBlock(const TGapBlock& block);
  // Reports the gap after the `stored` traces channel 0 held as the recording
  // resumed, and starts the watch over the traces since `handed`.
  void ReportResumedGap(int64_t stored, int64_t handed);
  // A unit's numbers could not measure the gap of the resume (the traces after
  // it do not stand at their distance).
  bool GapNotMeasured() const;
  void ResumeWatchTimer();
  // The radar link's last report (SetButtonInRunMode).
  bool radarsRunning_ = false;
  // Radar discovery (main_radars.cpp): the notifications and the timer.
  void StartDeviceNotifications();
  // Stops the notifications and the timer, frees the radars and withdraws the
  // window's parts from the radar link.
  void ReleaseRadars();
  // Stops the radars' readers, then frees the set they read.
  void DropRadarSet();
  // The main window's parts the radar link calls, registered while the window lives.
  std::unique_ptr<TMainRadarShell> radarShell_;
  std::unique_ptr<TDeviceEventSource> deviceEvents_;
  std::unique_ptr<TPowerEventSource> powerEvents_;
  QString StatusGprText_;
  // The files the last save wrote, as the status bar reports them after the
  // radar status ("Saved: <file>"); empty before the first save.
  QString SaveReport_;
  void ReportSaved(const QStringList& files);
  // Why the last recording stopped by itself, shown in the status bar between
  // the radar status and the save report; empty after a start.
  QString StopReport_;
  // What waits for the windows' work (a close, the exit), shown in the status
  // bar after the radar status; empty when nothing waits.
  QString WaitReport_;

  // ---- Commands that wait for a window's work (main_close_waits.cpp) ---------------
  // Exports and imports (main_exports.cpp).
  enum class TExportKind : uint8_t { SegY, Text, Bitmap };
  // What was given for a window while its work had to end first, in the
  // order given: a close (while a run, a topographic correction or its tool's
  // dialog is on), an export or a print (while a run or a topographic
  // correction is on: the samples and pictures are partly processed), the
  // planning program's report of a saved file the window shows (as a close).
  enum class TWaitingKind : uint8_t { Close, Export, Print, ReadAgain };
  struct TWaitingCommand {
    TWaitingCommand(TWaitingKind kind, TView2DForm* window, TExportKind exportKind = TExportKind::Text)
        : Kind(kind), Window(window), Export(exportKind) {}
    TWaitingKind Kind;
    TView2DForm* Window;
    // Set once it waits.
    std::shared_ptr<const bool> Alive;
    TExportKind Export;
  };
  // WM_GIVEWAITINGCOMMANDS gives the waiting commands and exit again.
  void CreateCloseWaitHandler();
  // The command waits while the work it waits for goes on.
  static bool StillWaits(const TWaitingCommand& command);
  // Remembers the command and tells it at once; a command of that kind that
  // waits for the window already stands for it.
  void WaitForWork(TWaitingCommand command);
  // The user's exit while work of a window must end first: remembered and told;
  // true when it waits.
  bool ExitWaitsForWork();
  // Gives what waits and no longer has to, in the order given; the rest keeps
  // waiting. The exit comes after the commands given before it.
  void GiveWaitingCommands();
  void GiveWaitingCommand(const TWaitingCommand& command);
  // Looks at what waits again from the message loop.
  void PostGiveWaitingCommands();
  // The status bar's text of what waits.
  void TellWaitingCommands();
  void ForgetWaitingCommands();
  std::vector<TWaitingCommand> waitingCommands_;
  bool exitWaits_ = false;
  // WM_GIVEWAITINGCOMMANDS is posted and not yet handled.
  bool waitingCommandsPosted_ = false;

  std::unique_ptr<TIpcEndpoint> endpoint_;
  // The export of the active window; of a window whose work runs it is told
  // and made, with its dialogs, once the work has ended.
  void ExportActiveWindow(TExportKind kind);
  void ExportWindow(TView2DForm& window, TExportKind kind);
  void ExportSamples(TView2DForm* window, TExportKind kind);
  void ExportBitmap(TView2DForm& window);
  // Holds every chain's runs while an export writes (main_exports.cpp).
  class TRunsHeld;
  // The print dialog, then window prints itself; true when printed.
  bool PrintWindow(TView2DForm& window);
  // The planning program saved the file window shows: read again (asking
  // first about what the window holds unsaved).
  void ReadReportedFileAgain(TView2DForm& window);
  TSaveDialog* saveDialog_ = nullptr;
  TOpenDialog* openDialog_ = nullptr;
  TSaveDialog* savePictureDialog_ = nullptr;
  std::unique_ptr<TMemIniFile> mainIni_;
  // The settings file and the language file: a write that fails is told once.
  TSettingsSaver settingsSaver_;
  // ActiveRadar and ControlRadar together; registered as the process's radar set.
  std::unique_ptr<TRadarSet> radarSet_;
  // Read by the radars' reader threads too.
  std::atomic<TRadar*> radar_{nullptr};
  bool isCloseChild_ = false;
  bool StartResize_ = false;
  bool flNewCreate_ = true;
  std::atomic<bool> isCheckDeviceRunned_{false};
  std::atomic<bool> isClosedMain_{false};
  std::atomic<bool> RadarStarted_{false};
  bool AutoDepthOnline_ = false;
  std::atomic<int> CountRadarFromMaster_{0};
  TTypeProfiles GlobalTypeProfiles_ = tpLinear;
  std::atomic<TView2DForm*> RunChild_{nullptr};
  std::atomic<TView2DForm*> activeWindow_{nullptr};
};

// The program's main window while it runs.
extern DUvova3DuruZuza* MainWindow;

// Creates the main window and sets the captions; the caller then runs the message loop.
void CreateMainWindow();
