#pragma once
// How the planning program's main window and its project windows reach each
// other. The main window makes project windows through IProjectWindowFactory
// and forwards its commands (IProjectWindowCommands) and the keys of its
// keyboard hook (IProjectWindowKeys) to them; a project window asks the main
// window for its display choices, actions and folders (IProjectWindowHost
// and the main window's other hosts, split by caller). The single 3D window
// answers the keyboard hook through I3DWindowKeys.
// Each of them takes its place in the program's context (planning_context.h),
// and each interface has a null form for the absence of the other side: no
// factory makes no window, no host gives the defaults of the settings, no 3D
// window is never showing.
//
// User-interface thread only.

#include <QString>

#include <cstdint>

class IProjectFileShell;
class TAction;
class TCanvas;
class TForm;
class TImageList;
class TPlanningContext;
class TVandrelProject;

// The commands of a project window whose enabled state the main window sets
// when another window becomes active.
enum class TProjectWindowAction : uint8_t {
  ZoomOut,
  ZoomIn,
  ZoomAtWidth,
  ZoomAtHeight,
  ZoomAtScreen,
  ZoomAtSelected,
  ChartAxisResize,
  AddObjectMarker,   // the add-object-marker tool button
  AddSurfaceMarker,  // the add-surface-marker tool button
  DeleteMarker,      // the delete-marker tool button
};

// The kind of property panel a project window shows, as far as the keyboard
// hook tells them apart.
enum class TPropertyPanelKind : uint8_t {
  None,
  Profile,   // a single, master or slave channel's panel
  BaseLine,  // the base-line panel
  Other,
};

// What the keyboard hook does with the active project window.
class IProjectWindowKeys {
public:
  virtual ~IProjectWindowKeys() = default;
  virtual TPropertyPanelKind PanelKind() const = 0;
  // One of the shown panel's edit fields has the focus (the slave channel's
  // panel has none that count).
  virtual bool PanelEditFocused() const = 0;
  // Space on a profile panel: toggles the visibility of the selected tree item.
  virtual void SetTreeProfileVisible() = 0;
  // Up (up = true) or Down on a profile panel: focuses the tree, clears the
  // arrow-click flag, moves the selection to the previous or next visible node
  // until a profile node, a node without data or no node, and runs the tree
  // click.
  virtual void TreeStep(bool up) = 0;
  // Ctrl+arrow on the base-line panel: moves the base point by (dx, dy)
  // metres and runs the panel's X and Y change handlers.
  virtual void NudgeBasePoint(long double dx, long double dy) = 0;
  // Repaints the plan chart.
  virtual void RepaintPlan() = 0;
};

// A project window's size as designed: the main window makes room for one
// when the program first starts.
constexpr int kProjectWindowWidth = 1000;
constexpr int kProjectWindowHeight = 680;

// What the main window does to a project's file in a project window: the
// File menu's commands on the window's project.
class IProjectFileCommands {
public:
  virtual ~IProjectFileCommands() = default;
  // Reads a project file (an empty name asks for one); false when nothing was read.
  virtual bool ProjectOpen(const QString& fileName) = 0;
  virtual bool ProjectSave(bool isNameDialog, bool isExport) = 0;
  virtual void AddSite() = 0;
  // Open Profile: adds data files to the selected site.
  virtual void AddProfile() = 0;
  virtual void SaveProfile(bool isNewName) = 0;
  virtual void ExportToDXF() = 0;
  virtual void ExportToKML() = 0;
  virtual void ExportMarkersToCSV() = 0;
  virtual void New3dModel() = 0;
};

// How a project window shows what the main window chose: its display
// choices, its repaints and focus, and the enabled state of its actions.
class IProjectWindowDisplay {
public:
  virtual ~IProjectWindowDisplay() = default;
  // Repaints the selected site (plan and strips).
  virtual void RepaintSelectedSite() = 0;
  virtual void FocusPlanChart() = 0;
  virtual void AfterChangeNumberProfiles(int32_t index) = 0;
  virtual void AfterChangeProportional(int32_t index) = 0;
  virtual void AfterChangeZoom(int32_t index) = 0;
  // Installs the strip scroll box hook.
  virtual void ChangeSrollProc() = 0;
  virtual void SetActionEnabled(TProjectWindowAction action, bool enabled) = 0;
  // The window's own re-evaluation of its actions.
  virtual void UpdateAction() = 0;
};

// A project window as the main window drives it: the window and its
// project's state here, its file commands, display and keys through their
// own interfaces.
class IProjectWindowCommands {
public:
  virtual ~IProjectWindowCommands() = default;

  // The window itself; nullptr for a window that has no form (tests).
  virtual TForm* Form() = 0;
  // The window's project; nullptr before it has one.
  virtual TVandrelProject* Project() = 0;
  virtual IProjectFileCommands& FileCommands() = 0;
  virtual IProjectWindowDisplay& Display() = 0;
  virtual IProjectWindowKeys& Keys() = 0;
  // The full name of the project's file, which the caption shows; SetCaption
  // names the project's file.
  virtual QString Caption() const = 0;
  virtual void SetCaption(const QString& caption) = 0;
  virtual bool isNewPrj() const = 0;
  virtual void SetNewPrj(bool value) = 0;
  // A project file was read into the window (the recording of a new profile
  // clears it).
  virtual bool isPrjOpen() const = 0;
  virtual void SetPrjOpen(bool value) = 0;
  // Closes the window (it asks its own closing questions first).
  virtual void Close() = 0;
  // A close given now (the program's exit when programExit, else this
  // window's) that must wait for work of the window to end first (its 3D
  // window building, calculating, reading or writing a model; a calculation
  // stops): true, and the window says so at once and gives that close again
  // once the work has ended, asking its questions then. False when nothing
  // holds the close.
  virtual bool CloseWaitsForWork(bool programExit) {
    (void)programExit;
    return false;
  }
};

// Makes project windows for the main window. Without one (the null form) no
// window is made: the commands that need a window then do nothing.
class IProjectWindowFactory {
public:
  virtual ~IProjectWindowFactory() = default;
  // A new project window, a child of the main window `owner`, shown, that
  // reaches the rest of the program through context; nullptr when none can be
  // made.
  virtual IProjectWindowCommands* CreateProjectWindow(TForm* owner, TPlanningContext& context) = 0;
};

// The main window's commands, in the order of the table of captions and short
// cuts (main_form_menus.cpp); MenuImages holds one picture per command at its
// index.
enum class TMainCommand : uint8_t {
  CreateProject,
  OpenProject,
  SaveProject,
  SaveProjectAs,
  CopyProject,
  CloseProject,
  OpenProfile,
  AddSite,
  CreateProfile,
  CreateCircleProfile,
  SaveProfile,
  SaveProfileAs,
  ToDXF,
  ToKMZ,
  MarkersToCSV,
  New3dView,
  Cascade,
  ArrangeIcons,
  MinimizeAll,
  TileVertically,
  TileHorizontally,
  About,
};
inline constexpr int MainCommandCount = static_cast<int>(TMainCommand::About) + 1;

// The main window's actions that a project window's menu items carry.
enum class TShellAction : uint8_t {
  AddSite,
  CreateProfile,
  CreateCircleProfile,
  OpenProfile,
  SaveProfile,
  SaveProfileAs,
  New3dModel,
};

// The width of the tool bar's status corner at first (IToolBarCorner); it
// grows to what its lines need.
constexpr int32_t kToolBarCornerWidth = 120;

// The main window's hosts, split by who calls them: a project window sees the
// main window as IProjectWindowHost, its tool-bar corner and its folders; the
// new-project dialog its window counter and project file dialogs
// (IProjectNaming); the report editor the folder of reports (IReportFolder);
// the 3D window its settings (I3DWindowHost). The main window implements them
// all. The null forms (no main window): choices 2, 1 and 2 (the settings'
// defaults), its own window counter, no actions or images, no folders (empty
// names, changes kept nowhere), a null project file shell, no tool bar; the
// rest does nothing.

// What names and places a new project: the count of project windows and the
// project file dialogs.
class IProjectNaming {
public:
  virtual ~IProjectNaming() = default;
  // Project windows opened in this run; counting one more gives the new count.
  virtual int32_t ProjectWindowCounter() const = 0;
  virtual int32_t NextProjectWindowNumber() = 0;
  // The project file dialogs and folders.
  virtual IProjectFileShell& ProjectFileShell() = 0;
};

// The main window as a project window's frame.
class IProjectWindowHost : public IProjectNaming {
public:
  // The display choices: indexes of the profile count (0..3), the proportion
  // (0..4) and the strip zoom (0..9).
  virtual int32_t iniNumProfilesOnVivira() const = 0;
  virtual int32_t iniProportional() const = 0;
  virtual int32_t iniZoom() const = 0;
  // One of the main window's actions; nullptr when there is none.
  virtual TAction* ShellAction(TShellAction action) = 0;
  // The 16-pixel image list of the menus; nullptr: none.
  virtual TImageList* MenuImages() = 0;
  // Puts a project file at the top of the reopen list.
  virtual void UpdateReopenMenu(const QString& fileName) = 0;
  // Re-evaluates the main window's commands.
  virtual void Updatemenu() = 0;
  // The main window shows proportion choice (0..4) or zoom choice (0..9) as
  // chosen, without telling the project windows (a strip too large for the
  // choice in force coarsened it).
  virtual void ChangeProportional(int32_t index) = 0;
  virtual void ChangeZoom(int32_t index) = 0;
  // A project window that is going (closed and about to be freed) tells the
  // main window, which forgets it and re-evaluates its commands.
  virtual void ProjectWindowClosed(IProjectWindowCommands* window) { (void)window; }
};

// The status corner of the main window's tool bar, where project windows show
// the cursor's position.
class IToolBarCorner {
public:
  virtual ~IToolBarCorner() = default;
  // Repaints the main window's tool bar (which clears its status corner).
  virtual void RepaintToolBar() = 0;
  // The bar's rightmost ToolBarCornerWidth pixels over its full height
  // (ToolBarCornerHeight), drawn through this canvas in the corner's own
  // coordinates. What is drawn stays until the bar repaints. nullptr: no bar.
  virtual TCanvas* ToolBarCornerCanvas() { return nullptr; }
  virtual int32_t ToolBarCornerHeight() const { return 0; }
  virtual int32_t ToolBarCornerWidth() const { return kToolBarCornerWidth; }
  // The corner grows to a width its lines need (the bar lays itself out anew).
  virtual void SetToolBarCornerWidth(int32_t width) { (void)width; }
};

// The folder of report files (with a trailing delimiter), as the report
// editor proposes it for an unsaved project: a report file chosen in a folder
// makes the next dialog of its kind start there.
class IReportFolder {
public:
  virtual ~IReportFolder() = default;
  virtual QString LastFolderReport() const = 0;
  virtual void SetLastFolderReport(const QString& folder) { (void)folder; }
};

// The folders a project window's dialogs start in for an unsaved project (with
// a trailing delimiter): those of reports and 3D models, of the DXF export and
// of data files; a file chosen in one makes the next dialog of its kind start
// there.
class IProjectFolders : public IReportFolder {
public:
  virtual QString LastFolder3d() const = 0;
  virtual void SetLastFolder3d(const QString& folder) { (void)folder; }
  virtual QString LastFolderDXF() const { return {}; }
  virtual void SetLastFolderDXF(const QString& folder) { (void)folder; }
  virtual QString LastFolderDEZO() const { return {}; }
  virtual void SetLastFolderDEZO(const QString& folder) { (void)folder; }
};

// The main window as the 3D window sees it: its 3D settings. Without a main
// window the settings' defaults, kept nowhere: the folders of 3D model files
// and of an unsaved project's depth slices (with a trailing delimiter; none),
// the 3D background (a Windows colour; black) and the samples the top slice
// of the volume sums (1).
class I3DWindowHost {
public:
  virtual ~I3DWindowHost() = default;
  virtual QString LastFolder3d() const { return {}; }
  virtual void SetLastFolder3d(const QString& folder) { (void)folder; }
  virtual QString LastFolderScan() const { return {}; }
  virtual void SetLastFolderScan(const QString& folder) { (void)folder; }
  virtual uint32_t BackgroundColor3d() const { return 0; }
  virtual void SetBackgroundColor3d(uint32_t color) { (void)color; }
  virtual int32_t GeneralCountSumPixelLayer() const { return 1; }
};

// The single 3D window, as the main window's keyboard hook drives it with the
// keys typed into it. Axis keys are the key codes of X (88), Y (89) and Z
// (90). The null form (no 3D window) is never showing.
class I3DWindowKeys {
public:
  virtual ~I3DWindowKeys() = default;
  virtual bool Showing() const = 0;
  // The window the keys are typed into; nullptr for one that has no form
  // (tests), into which no key is typed.
  virtual const TForm* KeysForm() const = 0;
  // Item 2 of the window's show list: the plane grids are shown permanently.
  virtual bool GridsShown() const = 0;
  // Hides the six plane grids (start and end grids of the YZ, XZ and XY planes).
  virtual void HidePlaneGrids() = 0;
  virtual void SetMovedVisibleGrid(int32_t axisKey) = 0;
  virtual void MovedInterpol(int32_t axisKey, bool up) = 0;
  virtual void SwitchBeginEndMovedInterpol(int32_t axisKey) = 0;
  virtual void SwitchCamera() = 0;
  virtual void MovedCamera(int32_t keyCode) = 0;
  // Clicks the cut-grid button.
  virtual void ClickCutGrid() = 0;
  virtual void MovedXYZGridToProfiles() = 0;
  virtual void AxisMovedToGrid() = 0;
  // The "Abort calculation" button is visible; clicking it.
  virtual bool AbortCalculationVisible() const = 0;
  virtual void AbortCalculateBtnClick() = 0;
};
