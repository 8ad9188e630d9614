#pragma once
// The main window of the planning program: an MDI frame whose children are the
// project windows, one per open project. It keeps the program's settings file,
// the reopen list of recent projects and the three display choices shared by
// every project window, forwards each project command to the active project
// window, and drives the 3D window and the project window from its
// application-wide key hook.
//
// The project windows are reached through project_windows.h: the main window
// takes its place in the program's context (planning_context.h) as each of
// its hosts (IProjectWindowHost, IToolBarCorner, IProjectFolders,
// IProjectNaming, IReportFolder, I3DWindowHost) and as the planning shell
// (IPlanningShell) while it lives, and makes them through the context's factory (none: the commands that
// need a window do nothing), handing each the context.
//
// User-interface thread only.

#include "platform/rtl/resource_strings.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/language_forms.h"
#include "platform/ui/settings_saver.h"
#include "project/acquisition_link.h"
#include "project/languages.h"
#include "project/planning_context.h"
#include "project/planning_shell.h"
#include "project/project_file_host.h"
#include "project/project_windows.h"
#include "project/vivira_settings.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TAction;
class TActionList;
class TCanvas;
class TDrawPanel;
class TImage;
class TIpcEndpoint;
class IProjectWindowLink;
class TMainMenu;
class TMemIniFile;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TSpeedButton;
class TToolBar;
class TToolButton;

RESOURCESTRING(SQelGroundPenetratingRadar, "Qel Ground Penetrating Radar");
RESOURCESTRING(SFileNotFound, "File %s was not found.");

// Whether two names lead to one project file (through another folder name or
// a link too).
bool SameProjectFile(const QString& a, const QString& b);

class TViviraMainForm : public TForm,
                        public IProjectWindowHost,
                        public IToolBarCorner,
                        public IProjectFolders,
                        public I3DWindowHost,
                        public IPlanningShell,
                        public IProjectFileShell,
                        public ILanguageForm {
public:
  TViviraMainForm(TComponent* AOwner, TPlanningContext& context);
  ~TViviraMainForm() override;

  // The program's context, which the window hands to its project windows.
  TPlanningContext& Context() const { return context_; }

  QString WindowClassName() const override { return QStringLiteral("TViviraMainForm"); }

  // ---- settings


  // ---- settings
  // Writes ViviraIni to its file; a file that cannot be written is told once a
  // run, and the settings stay in memory.
  void SaveViviraIni();
  // The project named on the command line, opened at the first resize.
  void SetFileNameOpenProject(const QString& fileName) { FileNameOpenProject = fileName; }

  // ---- life cycle
  void FormCreate(TObject* Sender);
  // The first start: the window makes room for a project window of its
  // designed size under its menu and tool bar, within the screen's work
  // area, and stands in the middle of it.
  void PlaceForFirstStart();
  void FormResize(TObject* Sender);
  // The program's close: after the project windows, the report editor.
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  // The user's exit while work of a project window must end first
  // (IProjectWindowCommands::CloseWaitsForWork) asks nothing yet: it waits
  // for that work and is given again once it has ended.
  bool CloseQuery() override;
  void FormDestroy(TObject* Sender);
  // Binds the "TViviraMainForm" endpoint (false when another program holds it).
  bool BindEndpoint();
  // Takes no more requests from other processes (the program is ending).
  void UnbindEndpoint();
  // The copy-data receiver (main_form_copydata.cpp): 100 opens the project of
  // the text; 300 and 102 add or re-read a data file the acquisition program
  // saved in the active project window; 400 re-reads the Language file while
  // no project window is open. Other codes are ignored (result 0).
  int64_t WMCopyData(uint64_t code, const QByteArray& bytes);

  // ---- commands
  // Runs a command as its menu item or tool button does; `Sender` is the
  // component clicked.
  void ExecuteCommand(TMainCommand command, TObject* Sender);
  // As the command's menu item (or, without one, its tool button) shows it.
  bool CommandEnabled(TMainCommand command) const;
  // A project window with one site and nothing else (Sender nullptr), or, with
  // a sender, a new project named in the new-project dialog.
  void CreateActionExecute(TObject* Sender);
  // Opens a project file (an empty name: the one chosen in the open dialog)
  // in a new project window; the window is closed without a question when
  // nothing was read. A file that a project window already holds is not read
  // again: that window comes to the front.
  void OpenPoject(const QString& fileName);
  void ReopenMenu1Click(TObject* Sender);
  void UpdateReopenMenu(const QString& fileName) override;
  // The reopen list's files, top first (the visible items).
  QStringList ReopenFiles() const;
  void Updatemenu() override;
  void Updatemenu(TObject* Sender);
  // The application's title, which captions the message boxes: "Vandrel" and
  // the file name of the project in front, "Vandrel" without one (or while
  // that project has no file).
  void ShowActiveProjectInTitle();

  // ---- display choices
  void ChangeProportional(int32_t index) override;
  void ChangeZoom(int32_t index) override;
  void SetProfilesOnViviraCaption(int32_t index);
  // A click on item `index` of a display-choice popup.
  void ProfileNumberClick(int32_t index);
  void ProportionalClick(int32_t index);
  void ZoomClick(int32_t index);

  // ---- key hook
  void ApplicationKeyHook(TKeyHookMessage& message);

  // ---- project windows
  // The open project windows, oldest first. A window with a form of its own
  // counts as gone once that form is (freed or being freed), whether or not it
  // said so through ProjectWindowClosed.
  const std::vector<IProjectWindowCommands*>& ProjectWindows() const;
  IProjectWindowCommands* ActiveProjectWindow() const;
  // The project window that holds the file named (the same file under any
  // name), or nullptr.
  IProjectWindowCommands* ProjectWindowOfFile(const QString& fileName) const;

  // ---- the hosts: IProjectWindowHost, IToolBarCorner, IProjectFolders, I3DWindowHost
  int32_t iniNumProfilesOnVivira() const override { return Settings.iniNumProfilesOnVivira; }
  int32_t iniProportional() const override { return Settings.iniProportional; }
  int32_t iniZoom() const override { return Settings.iniZoom; }
  int32_t ProjectWindowCounter() const override { return projectWindowCounter_; }
  int32_t NextProjectWindowNumber() override { return ++projectWindowCounter_; }
  TAction* ShellAction(TShellAction action) override;
  // One picture per command, at the command's index.
  TImageList* MenuImages() override { return menuImages_; }
  void RepaintToolBar() override;
  TCanvas* ToolBarCornerCanvas() override;
  int32_t ToolBarCornerHeight() const override;
  int32_t ToolBarCornerWidth() const override;
  void SetToolBarCornerWidth(int32_t width) override;
  QString LastFolderReport() const override { return Settings.LastFolderReport; }
  QString LastFolder3d() const override { return Settings.LastFolder3d; }
  QString LastFolderDXF() const override { return Settings.LastFolderDXF; }
  void SetLastFolderDXF(const QString& folder) override { Settings.LastFolderDXF = folder; }
  QString LastFolderDEZO() const override { return Settings.LastFolderDEZO; }
  void SetLastFolderDEZO(const QString& folder) override { Settings.LastFolderDEZO = folder; }
  void SetLastFolderReport(const QString& folder) override { Settings.LastFolderReport = folder; }
  void SetLastFolder3d(const QString& folder) override { Settings.LastFolder3d = folder; }
  QString LastFolderScan() const override { return Settings.LastFolderScan; }
  void SetLastFolderScan(const QString& folder) override { Settings.LastFolderScan = folder; }
  uint32_t BackgroundColor3d() const override { return Settings.BackgroundColor3d; }
  void SetBackgroundColor3d(uint32_t color) override { Settings.BackgroundColor3d = color; }
  int32_t GeneralCountSumPixelLayer() const override { return Settings.GeneralCountSumPixelLayer; }
  IProjectFileShell& ProjectFileShell() override { return *this; }
  void ProjectWindowClosed(IProjectWindowCommands* window) override;

  // ---- IPlanningShell
  bool SwitchGPS() const override { return Settings.SwitchGPS != 0; }
  TVandrelProject* ActiveProject() const override;

  // ---- IProjectFileShell: the dialogs of TProjectFileDialogs, the folders of
  // the settings.
  bool SaveProjectDialog(const QString& initialDir, QString& fileName) override;
  bool OpenProjectDialog(const QString& initialDir, QString& fileName) override;
  QString LastFolderPrj() const override { return Settings.LastFolderPrj; }
  void SetLastFolderPrj(const QString& folder) override { Settings.LastFolderPrj = folder; }
  QString LastOpenFolderPrj() const override { return Settings.LastOpenFolderPrj; }
  void SetLastOpenFolderPrj(const QString& folder) override { Settings.LastOpenFolderPrj = folder; }
  TModalResult AskLostFiles(TLostFiles& lost) override;

  // ---- languages and the link to the acquisition program (main_form_languages.cpp,
  // main_form_copydata.cpp)
  void ReadLanguageFile();
  void WriteLanguageFile();
  // False when there is no module for the item's language (nothing changed).
  bool SetLanguage(TMenuItem* menuItem);
  void SwitchLanguage(TMenuItem* menuItem);
  void ApplyLanguageMenuTags();
  void ReloadTexts() override;
  // Create Profile (circle false) and Create Circle Profile.
  void CreateProfileActionExecute(TObject* Sender);
  void StartArcProfile();
  // After a project was read into window: what the last end of this program
  // on a termination signal kept of that project's work is told in a box
  // (and on the standard error), and the recordings it had asked for that
  // the acquisition program kept at a signal (not taken back then) are added
  // to the site that asked, as their save's report would have added them;
  // the notes told are taken out (termination_signals.h). Nothing without
  // any. Without a window (at the program's start): what it kept of no
  // project.
  void TellWhatASignalKept(IProjectWindowCommands* window);

private:
  // The tests' view of the controls and the state below (tests/project/main_window_probe.h).
  friend struct TViviraMainFormProbe;

  // ---- settings
  std::unique_ptr<TMemIniFile> ViviraIni;
  // The folder of the program file, without a trailing separator.
  QString ProgramFolder;
  TViviraSettings Settings;
  // The project named on the command line, opened at the first resize.
  QString FileNameOpenProject;

  // ---- components
  // One action per command ("Create Project" Ctrl+N, ...); the menu items and
  // tool buttons of a command show its action and run it.
  TActionList* ActionList1 = nullptr;
  std::array<TAction*, MainCommandCount> Actions{};
  TMainMenu* MainMenu1 = nullptr;
  TMenuItem* ProjectMenu = nullptr;      // group 100
  TMenuItem* OpenRecentItem = nullptr;
  std::array<TMenuItem*, ReopenCount> ReopenMenu{};
  TMenuItem* ExportItem = nullptr;
  TMenuItem* PreferencesMenu = nullptr;  // group 200
  TMenuItem* LanguagesItem = nullptr;
  TMenuItem* WindowMenu = nullptr;       // group 200
  TMenuItem* HelpMenu = nullptr;         // group 200
  // The menu item of each command that has one (nullptr: none).
  std::array<TMenuItem*, MainCommandCount> CommandItems{};
  TToolBar* ToolBar1 = nullptr;
  // The tool button of each command that has one (nullptr: none).
  std::array<TToolButton*, MainCommandCount> CommandButtons{};
  TToolButton* SeparatorButton = nullptr;
  TPanel* ButtonPanel = nullptr;
  // The status corner at the bar's right end (ToolBarCornerCanvas).
  TDrawPanel* ToolBarCorner = nullptr;
  TSpeedButton* ProfileNumberSpeedButton = nullptr;
  TSpeedButton* ProportionalSpeedButton = nullptr;
  TSpeedButton* ZoomSpeedButton = nullptr;
  TPopupMenu* ProfileNumberPopup = nullptr;
  TPopupMenu* ProportionalPopup = nullptr;
  TPopupMenu* ZoomPopup = nullptr;
  // The program's logo, at the right end of the tool bar.
  TImage* LogoImage = nullptr;

  // ---- languages and the link to the acquisition program
  int32_t Language = 1033;
  // The Languages menu's items, in menu order; their tags are their locale ids.
  std::array<TMenuItem*, LanguageItemCount> LanguageMenu{};
  TAcquisitionLink AcquisitionLinkToTalvorn3;

  TPlanningContext& context_;
  // The settings file and the language file.
  TSettingsSaver settingsSaver_;

  // Create Profile's steps: the add-to-project dialog, then the recording.
  void RecordNewProfile(bool circle);
  // A recording asked of the acquisition program for a project window, not
  // back yet: the window, its site selected then, when it was asked, and the
  // folder the acquisition program was told to record into then (what ties
  // the recording to the window, kept_recordings.h). Once the window closed,
  // Window is null and ProjectFile names the project's file (empty for a
  // project that has none): the recording still belongs to that project.
  struct TAwaitedRecording {
    IProjectWindowCommands* Window = nullptr;
    int32_t Site = -1;
    QDateTime Asked;
    QString Folder;
    QString ProjectFile;
  };
  std::vector<TAwaitedRecording> awaitedRecordings_;
  // The oldest recording awaited, by a window still open or by a project
  // closed since, that the file answers (it lies in the request's folder);
  // end() when none.
  std::vector<TAwaitedRecording>::iterator AwaitedRecordingOf(const QString& fileName);
  // A recording back (code 300) for a project closed since it asked: given to
  // that project's window when the project is open again (true, with the
  // window and the site in *window and *site), else noted for the project's
  // next open and told (false, the request gone).
  bool RecordingOfClosedProjectOpenAgain(std::vector<TAwaitedRecording>::iterator awaited, const QString& fileName,
                                         IProjectWindowCommands** window, int32_t* site);
  // Those a termination signal noted, once their project was kept: a
  // recording that comes back afterwards is noted for that project's file.
  struct TNotedRecording {
    QString ProjectFile;
    int32_t Site = -1;
    QString Folder;
  };
  std::vector<TNotedRecording> notedRecordings_;
  // On a termination signal, after the project windows were kept: each
  // awaited recording is noted for its project's next open.
  void NoteAwaitedRecordings();
  // A recording back (code 300) while the program ends on a signal after its
  // project was kept: noted for the project that awaits it (the oldest one
  // whose request's folder holds it); false when none does.
  bool NoteRecordingBackAtSignal(const QString& fileName);
  // Adds a recording to site (the selected one when out of range) of the
  // window's project as the save's report (code 300) does.
  void AddRecordingToProject(IProjectWindowLink& window, TVandrelProject& project, int32_t site,
                             const QString& fileName);
  // The program brought to the front after the acquisition program had it.
  void ComeToFront();
  void CreateActions();
  void CreateMenus();
  void CreateToolBar();
  // Lays out the tool bar's right part after its buttons: the button panel
  // beside the status corner, the logo in the room between.
  void PlaceToolBarPanels();
  void SetCommandEnabled(TMainCommand command, bool enabled);
  // A new project window, registered here; nullptr when the factory makes none.
  IProjectWindowCommands* NewProjectWindow();
  // The same with one site and the strip scroll box hooked.
  IProjectWindowCommands* NewProjectWindowWithSite();
  void CheckPopupItem(TPopupMenu* popup, int32_t index);
  // A project window as the copy-data link drives it; nullptr for none or one
  // that cannot be driven so (the one place the main window looks behind
  // IProjectWindowCommands).
  static IProjectWindowLink* ProjectWindowLink(IProjectWindowCommands* window);
  // The keys typed into the 3D window while it shows; true when it took the
  // key (handled or not).
  bool ApplicationKeyHook3D(TKeyHookMessage& message);
  // True when the keyboard's focus is in window's form (or a form inside it)
  // or in the main window itself.
  bool KeysReachProjectWindow(IProjectWindowCommands& window) const;
  void ApplicationKeyHookProject(TKeyHookMessage& message);

  TImageList* menuImages_ = nullptr;
  int32_t projectWindowCounter_ = 0;
  // Forgets the windows whose forms are gone: a form freed or being freed is no
  // longer, or no longer wholly, among the components this window owns.
  void ForgetGoneWindows() const;
  bool OwnsLiveForm(const TForm* form) const;
  // Each window with the form it had when it was made (nullptr: none).
  mutable std::vector<IProjectWindowCommands*> projectWindows_;
  mutable std::vector<TForm*> windowForms_;
  mutable IProjectWindowCommands* lastCreated_ = nullptr;
  std::unique_ptr<TProjectFileDialogs> dialogs_;
  std::unique_ptr<TIpcEndpoint> endpoint_;
};

// Sets the title, creates the main window (the application's main form, in
// context) and sets its caption; the caller then runs the message loop.
TViviraMainForm& CreateViviraMainWindow(TPlanningContext& context);
