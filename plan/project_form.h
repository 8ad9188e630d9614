#pragma once
// The plan library (plan/): the planning program's project window, the main
// header of the library.
//  - Owns: the project window (TProjectForm) with its plan chart, tree,
//    property panels, strips and rulers, and the units it is made of (plan
//    view arithmetic and drawing, mouse tools, exports to DXF, EMF, KMZ and
//    CSV, GPS alignment); each window owns its project model.
//  - Asks of its neighbours: the main window through IProjectWindowHost
//    (project_windows.h: choices, shell actions, the project-file dialogs
//    IProjectFileShell); the project file through OpenProject and SaveProject
//    (project_file_host.h), which read and write the model and call no
//    window; the report editor and the 3D window through IReportWindow and
//    I3DViewWindow (plan_windows.h), which reach it back as IChildWindowOwner.
//    The model asks it through planning_shell.h (IPlanChartHost,
//    IProjectWindowShell, IStripPanelHost, ...), found on the project's owner;
//    the property panels through panel_windows.h (IPanelWindow and one
//    interface per kind of panel).
//  - Called by: Vandrel's main, which registers the window maker
//    (RegisterProjectForms); the main window then makes project windows and
//    commands them through IProjectWindowCommands, and the acquisition link
//    through IProjectWindowLink.
//
// TProjectForm: the window of one open project, a multiple-document child of
// the planning program's main window. It owns the project model and shows it
// as a plan chart (metres on both axes) beside the project tree and the
// property panel, with the column of radargram strips and their rulers on the
// right. This unit holds its creation, the display choices, the zoom of the
// plan with its pixel transform, the Reports and 3D View menus with the
// hand-over of the plan picture to the report and 3D windows, the "Move to"
// menu and the closing questions.
//
// The window is what the project model finds on the project's owner: it
// implements the model's window interfaces (planning_shell.h) and the main
// window's (project_windows.h). The report editor and the 3D window reach it
// as their owner (IChildWindowOwner, plan_windows.h; child_window_owner.cpp).
//
// Opening a project runs one way: the project file is read into the model
// (OpenProject, project_file_host.h), then ShowProject builds what the window
// shows of it once: the site series on the plan, the axes, the selection, the
// tree and the "Move to" menu. The project holds its file name; the caption
// only shows it.
//
// The window implements the model's window interfaces (planning_shell.h),
// which it hands to the project it makes together with the program's context
// (planning_context.h), the project file's (project_file_host.h), the main
// window's (project_windows.h) and its property panels' (panel_windows.h),
// which reach it only through those. It reaches the main window, the report and 3D
// windows and the shared dialogs through the context, which it also hands to
// its property panels. The report editor and the 3D window reach it as their
// owner (IChildWindowOwner, plan_windows.h; child_window_owner.cpp).
//
// Ownership: the main window owns its project windows; a window owns its
// controls and its project, which it frees when it is destroyed. The context
// outlives them all.
// User-interface thread only.

#include "plan/kml_export.h"
#include "plan/panel_windows.h"
#include "plan/plan_geometry.h"
#include "plan/plan_window_state.h"
#include "plan/plan_windows.h"
#include "plan/project_tree.h"
#include "plan/property_panel.h"
#include "platform/rtl/resource_strings.h"
#include "platform/ui/forms.h"
#include "platform/ui/language_forms.h"
#include "project/planning_context.h"
#include "project/planning_shell.h"
#include "project/project_read.h"
#include "project/project_window_link.h"
#include "project/project_windows.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TAction;
class TActionList;
class TBitmap;
class TButton;
struct TPlanPaintCache;
struct TProjectFileWork;
class TComboBox;
struct TOwnerDrawState;
class TChartSeries;
class TImageList;
class TDrawPanel;
class TFont;
class TLabel;
class TMainMenu;
class TMenuItem;
class TMetafile;
class TPanel;
class TPopupMenu;
class TProgressPanel;
class TSaveDialog;
class TProfile;
class TSite;
class TScrollBox;
class TSplitter;
class TStatusBar;
class TToolBar;
class TToolButton;
class TTreeNode;
class TTreeView;

RESOURCESTRING(STraces, "Traces");
RESOURCESTRING(SRulerDepth, "Depth, m");
RESOURCESTRING(SRulerTime, "Time, ns");
RESOURCESTRING(SScaleIsToBig, "Scale is to big");
RESOURCESTRING(SSaveChangedFiles, "Save changed files?");
RESOURCESTRING(SDataFilesNotSaved, "These data files could not be saved:%s");
RESOURCESTRING(SProjectKeptOwnFile, "The changed project was saved to %s.");
RESOURCESTRING(SProjectKeptBeside, "The changed project %s was written to %s.");
RESOURCESTRING(SProjectKeptNew, "The new project, never saved before, was saved to %s.");
RESOURCESTRING(SProjectKeptNewBeside, "The new project %s, never saved before, was written to %s.");
RESOURCESTRING(SProjectPictureKept, "The background picture of the project %s was written to %s.");
RESOURCESTRING(SProjectKeptNowhere, "The changed project %s could not be written anywhere: it is lost.");
RESOURCESTRING(SDataFileKeptOwnFile, "The unsaved changes were saved to %s.");
RESOURCESTRING(SDataFileKeptBeside, "The unsaved changes of %s were written to %s.");
RESOURCESTRING(SDataFileChainKept, "The set of tools for %s was written to %s.");
RESOURCESTRING(SDataFileKeptNowhere, "The unsaved changes of %s could not be written anywhere: they are lost.");
RESOURCESTRING(SOpenInTalvorn, "Open In Talvorn");
RESOURCESTRING(SReportCaption, "Report");
RESOURCESTRING(S3DPlaneCaption, "3DPlane");

// The title of a side ruler `length` pixels long: its unit, then the
// profile's name shortened in its middle to what room is left in font; the
// unit alone when no part of the name fits.
QString RulerTitle(const QString& unit, const QString& name, const TFont& font, int length);

class TProjectForm : public TForm,
                     public IProjectWindowCommands,
                     public IProjectFileCommands,
                     public IProjectWindowDisplay,
                     public IProjectWindowKeys,
                     public IProjectWindowShell,
                     public IPlanChartHost,
                     public IStripPanelHost,
                     public IStripRulersHost,
                     public IMarkerPanelHost,
                     public ISiteFilesHost,
                     public IProjectWindowLink,
                     public IChildWindowOwner,
                     public IPanelWindow,
                     public IProjectPanelWindow,
                     public ISitePanelWindow,
                     public IProfilePanelWindow,
                     public ITreePanelWindow,
                     public ILanguageForm {
public:
  // The window reaches the rest of the program through context, which it
  // hands to its panels and its project; context outlives the window.
  TProjectForm(TComponent* AOwner, TPlanningContext& context);
  ~TProjectForm() override;

  TPlanningContext& Context() const override { return context_; }

  // ---- life cycle ---------------------------------------------------------------------
  // The set-up FormCreate runs.
  void StartCreate();
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormDestroy(TObject* Sender);
  // Asks about the changed data files and the changed project; false: the
  // window must stay open (a Cancel, or a save that failed). Cancel ends the
  // close at once: nothing more is asked.
  bool isSavedChangeFiles();
  // Saves every changed data file once; false when one was not written (its
  // flags stay). A failure is named in a message at the end; a file left as
  // it is (the user's No to writing over another program's save, or one that
  // cannot take this program's changes, told already) is not. While the
  // program ends on a termination signal a file that cannot be written in
  // place (a write that fails, a profile read only in part) goes beside it
  // (KeepDataFileUnattended), and one that went nowhere is not tried again; a
  // file left is told lost.
  bool SaveChangedDataFiles();
  // isSavedChangeFiles while the program ends on a termination signal, when
  // nobody answers a question: saves what Yes would save, each file where it
  // can go (KeepDataFileUnattended, KeepProjectUnattended), and a project
  // named at its creation but never written as well (a recording it asked
  // for can join it at its next open only when it has a file); the program
  // ends whatever the writes bring (true), the standard error telling where
  // the work went.
  bool SaveChangesUnattended();
  // The changed project written where nobody has to choose: its own file, a
  // project never named into the project folder under the window's name
  // (beside, never over, a file of that name); when that cannot be written, a
  // free name beside it or in a fallback folder (WriteSomewhere), which the
  // window then names. The standard error names a file other than its own,
  // or says it went nowhere.
  void KeepProjectUnattended();
  // A changed data file of site that could not be written in place: a copy
  // of it with p's changes under a free name beside it (the same format), or
  // in a fallback folder (WriteSomewhere); the file itself is left as it is,
  // and the profile (a container's every channel) holds the copy, which the
  // project's save at the signal names. The standard error names the file
  // written, or says it went nowhere. False when no place took it.
  bool KeepDataFileUnattended(TSite& site, TProfile& p);
  // Writes p's data file (a container whole, with site's channels of it) to
  // target: in place, or a copy of the file elsewhere with the changes; a
  // single-channel profile is then named as target. False when it was not
  // written (a copy made for it is removed), after a message unless the file
  // was left as it is (soLeft: asked or told already). count: a container's
  // channel count (1 for a single-channel file). Elsewhere, a container's
  // channels take the new file too (TSite::WriteFRN's takeNewFile).
  bool WriteDataFileTo(TSite& site, TProfile& p, const QString& target, int32_t count);
  // After a write of p's data file, which was before: where p (a container's
  // every channel) holds another file now, the project is changed (its file
  // names the profile's file, and the site's reference where p was that) and
  // the tree names the new file.
  void ProfileTookFile(TSite& site, const TProfile& p, const QString& before);

  // ---- plan view ------------------------------------------------------------------------
  void CalcProjectExtents();
  void GetRectSeries(long double& left, long double& right, long double& bottom, long double& top);
  bool IsScaleAllowed(long double x1, long double x2, long double y1, long double y2) const;
  void SetViewRect(TViewRectMode mode, long double x1, long double x2, long double y1, long double y2);
  void ResizeAxis();
  // Stores the pixel transform of the current axes in every site and the project.
  void CalcPlanTransform();
  const TPlanTransform& PlanTransform() const { return state_.transform_; }
  bool ProjectBMPprep(long double xScale, long double yScale) override;
  void CalcScale(long double D);
  // The chart took another size: the plan shows the same area, from the same
  // top left corner at the same metres per pixel, worked out from the axes
  // last set by anything else (TPlanWindowState::keptView_).
  void ChartResize(TObject* Sender);
  int XCalcPosValue(long double x);
  int YCalcPosValue(long double y);
  int XCalcValue(long double d);
  int YCalcValue(long double d);
  // The current view of the plan chart (top and left axes).
  TPlanRange PlanView() override;
  // The plot rectangle of the plan chart (pixels of the chart control).
  TRect PlotRect();

  // ---- commands ----------------------------------------------------------------------------
  void ZoomPlusExecute(TObject* Sender);
  void ZoomMinusExecute(TObject* Sender);
  void ZoomXExecute(TObject* Sender);
  void ZoomYExecute(TObject* Sender);
  void ZoomXYExecute(TObject* Sender) override;
  // Zoom at Screen without its paint: the plan's axes fitted to the project.
  void FitPlanToProject();
  void ZoomCenterExecute(TObject* Sender);
  void ResizeAxisMenuClick(TObject* Sender);
  void InsertSaveReportsSubMenu() override;
  void InsertSave3DModelsSubMenu() override;
  void ReportLoad(TObject* Sender);
  void ReportLoadName(const QString& fileName) override;
  void NewReportActionExecute(TObject* Sender);
  void D3ModelLoad(TObject* Sender);
  void D3ModelLoadName(const QString& fileName) override;
  void ZoomToModelRect(long double xmin, long double xmax, long double ymin, long double ymax);
  void New3dModelActionExecute(TObject* Sender);
  // Widens the plan (as ZoomToModelRect) until it holds the whole track of
  // every profile a new 3D view would show from it, with the widest band a
  // run fills around a track; a plan that holds them stays as it is.
  void ShowWholeTracksFor3DView();
  void HandPlanTo3DView();
  // A picture (white background) of the plan chart less the tool panel above it.
  void PlanPicture(TBitmap& picture);

  // ---- IProjectWindowCommands ----------------------------------------------------------
  TForm* Form() override { return this; }
  TVandrelProject* Project() override { return VandrelProject; }
  IProjectFileCommands& FileCommands() override { return *this; }
  IProjectWindowDisplay& Display() override { return *this; }
  IProjectWindowKeys& Keys() override { return *this; }
  QString Caption() const override { return ProjectFileName(); }
  // Names the project's file, which the caption shows.
  void SetCaption(const QString& caption) override;
  bool isNewPrj() const override;
  void SetNewPrj(bool value) override;
  bool isPrjOpen() const override { return state_.FisPrjOpen; }
  void SetPrjOpen(bool value) override { state_.FisPrjOpen = value; }
  void Close() override { TForm::Close(); }
  // Its batch processing, or its 3D window's work (a calculation stops): the
  // close waits for the end, said in the status line, and is given again then
  // (GiveWaitingClose).
  bool CloseWaitsForWork(bool programExit) override;
  bool ProjectOpen(const QString& fileName) override;
  bool ProjectSave(bool isNameDialog, bool isExport) override;
  bool SaveProjectFileAlone() override;
  // Shows a project just read into the window's project (TProjectFile::Read):
  // every site's base line and arrows on the plan, the axes fitted to the
  // project, the GPS profiles aligned, the selected site with its selected
  // profile, the tree with its first profile node selected and the "Move to"
  // menu, each built once. The panels hidden while the file was read show
  // again first, so that the plan is fitted at the size it is shown at. A read
  // that is not Ok shows the project as it was.
  void ShowProject(const TProjectRead& read);
  void AddSite() override;
  void AddProfile() override;
  void SaveProfile(bool isDialog) override;
  void ExportToDXF() override;
  void ExportToKML() override;
  void ExportMarkersToCSV() override;
  void New3dModel() override { New3dModelActionExecute(this); }
  void RepaintSelectedSite() override;
  void FocusPlanChart() override;
  void AfterChangeNumberProfiles(int32_t index) override;
  void AfterChangeProportional(int32_t index) override;
  void AfterChangeZoom(int32_t index) override;
  void ChangeSrollProc() override;
  void SetActionEnabled(TProjectWindowAction action, bool enabled) override;
  void UpdateAction() override;

  // ---- IProjectWindowKeys ---------------------------------------------------------------
  TPropertyPanelKind PanelKind() const override;
  bool PanelEditFocused() const override;
  void SetTreeProfileVisible() override;
  void TreeStep(bool up) override;
  void NudgeBasePoint(long double dx, long double dy) override;
  void RepaintPlan() override;

  // ---- the project file's work --------------------------------------------------------
  TProgressPanel* ProgressPanel() { return FProgressPanel; }
  // The button, tree and plan panels, hidden while a project is read.
  void HidePanels();
  // The panels again, with the plan repainted.
  void ShowPanels();
  // Rebuilds the tree and selects, with its panel, the node of the selection
  // the project file stored: the selected site's selected profile, or the
  // site itself where it stored none; the first profile node where the
  // stored selection names no node. A save then stores the same selection.
  void ShowStoredSelectionNode();
  // The project property panel, when it is the one shown, is made anew.
  void RenewProjectPanel();

  // ---- IProjectWindowShell -------------------------------------------------------------
  // The "Move to" menu follows the project's sites and selection, except while
  // a project file is read and shown (ShowProject builds it once).
  void CreateSubMenuMoveTo() override;
  // The menu's items anew: every site but the selected one.
  void BuildSubMenuMoveTo();
  // The menu brought in step with the project: sites added at the end and a
  // new selection change it by an item or two, anything else builds it anew.
  // sitesBefore: a sites revision of the project before sites were appended
  // (0: none); the menu noted with it is not looked over again.
  void SyncSubMenuMoveTo(uint64_t sitesBefore = 0);
  void ReCreateProfileTreeView() override;
  void TreeChangeProfile(int32_t indxSite, int32_t indxProfile, int32_t indxImage) override;
  void ReCreateProfileNodes(TProfile* profile) override;
  void ReIndexTreeProfile() override;
  // Gives each profile node the profile now at its place; false when the tree
  // does not hold the project's sites and profiles one for one.
  bool ReIndexProfileNodesInPlace();
  QString ProjectFileName() const override;
  // The folder this project's reports are proposed in and counted in: the
  // REPORTS folder in the one named like the project file once the project
  // has a file, else the main window's last report folder (a new project's
  // own folder is not known yet).
  QString ReportsFolder() const override;

  // ---- IChildWindowOwner (child_window_owner.cpp; its other members are the
  // commands', the keys', the shell's and the site files' above) ------------------
  void SetReportsMenuEntry(const QString& caption, const QString& hint) override;
  void AddProjectReport(const QString& fileName) override;
  void RemoveProjectReport(const QString& fileName) override;
  void Set3DViewMenuEntry(const QString& caption, const QString& hint) override;

  // ---- IPlanChartHost -------------------------------------------------------------------
  TChart* PlanChart() const override { return Chart; }
  TFastLineSeries* TemplateTrackSeries() const override { return FastLineSeries; }
  int32_t ChartPanelHeight() const override;
  void SetEraserRect(const TRect& rect) override { state_.EraserRect = rect; }
  void SizeSeriesClick(TObject*) override {}
  void SizeSeriesDblClick(TObject*) override {}
  void ArrowSeriesClick(TObject*) override {}
  void ArrowSeriesDblClick(TObject*) override {}

  // ---- IStripPanelHost ------------------------------------------------------------------
  TProportional Proportional() const override { return state_.FProportional; }
  int32_t DepthScrollPosition() const override { return state_.FDepthScrollPosition; }
  TCanvas* StripCanvas() override;
  int32_t StripWidth() const override;
  int32_t StripHeight() const override;
  int32_t ProfileScrollPosition() const override;
  int32_t ProfileScrollWidth() const override;
  TChart* TopChart() const override { return FTopChart; }
  TChart* TopChartTraces() const override { return FTopChartTraces; }
  void RepaintStrips() override;

  // ---- IStripRulersHost -----------------------------------------------------------------
  void SetProfileScrollRange(int32_t range) override;
  TChart* LeftChart() const override { return FLeftChart; }
  TChart* RightChart() const override { return FRightChart; }
  std::vector<TChart*> LeftRulers() const override { return FLeftRulers; }
  std::vector<TChart*> RightRulers() const override { return FRightRulers; }
  TScrollBar* DepthScrollBar() const override { return FDepthScrollBar; }
  void PaintProfile(int32_t site, int32_t profile) override;
  void RepaintCurSite() override;
  // The site's base line and profile arrows drawn anew from its profiles.
  void RepaintSite(TSite& site);

  // ---- IMarkerPanelHost -----------------------------------------------------------------
  TColor MarkColor() const override;
  int32_t MarkGroup() const override;
  IPolyLinePanel* PolyLinePanel() override;
  bool ShownMarkerPanel(TMarkerPanelSelection& selection) const override;
  void ShowPolyLineFrame(int32_t profile, int32_t polyline) override;

  // ---- ISiteFilesHost -------------------------------------------------------------------
  void AddProfileLine(int32_t index) override;
  void CreatePrjTreeView() override { CreatePrjTreeView(nullptr); }
  // Selects site indexSite and its profile indexProfile (-1: none) in the model.
  void ChangeSelected(int32_t indexSite, int32_t indexProfile) override;
  void ResizeAllAxis() override;
  // Aligns the GPS profiles to their tracks, then re-aims the GPS arrows
  // (gps_alignment.cpp). The one alignment the project file, the site's data
  // files and the copy-data link all ask for.
  void SetSinhronizeGPSprofiles() override;
  void Set_ciSizeArrowGPS() override;
  int32_t GetCountChannalFile(const QString& fileName) override { return ::GetCountChannalFile(fileName); }

  // ---- the window's size ------------------------------------------------------------------
  // Constants, the one public data of the window: the least size at which the
  // window's tree, a plan of kLeastPlanWidth and the strips' rulers show. The
  // tests of the main window's layout and of the window's own read them.
  static constexpr int kLeastWindowWidth = 720;
  static constexpr int kLeastWindowHeight = 420;
  static constexpr int kLeastPlanWidth = 200;
  // A note in the status line along the window's bottom; it needs no answer.
  void ShowStatusNote(const QString& text);

  // ---- what the property panels use of the controls ---------------------------------------
  TTreeView* ProjectTree() const override { return PrjTreeView; }
  TImageList* TreeImages() const override { return TreeImageList; }
  // The Reports menu's first command (a new report, or the one to restore),
  // through its action while the window has one.
  void RunNewReportAction() override;

  // ---- the plan as an enhanced metafile (emf_export.cpp) -------------------------------
  void CreateEMFExport();
  // The plan chart as it paints itself now, recorded at (0, 0) over its client area.
  std::unique_ptr<TMetafile> PaintChartToMetafile();
  // Asks for a file and writes the plan into it (an existing file is replaced
  // once the user agrees to it).
  void ExportToEMFactionExecute(TObject* Sender);

  // ---- plan picture and strips (plan_paint.cpp, strip_paint.cpp) ----------------------
  // The events and the fold button; the constructor calls it once.
  void CreatePlanDrawing();
  void ChartBeforeDrawChart(TObject* Sender);
  void FillGPSVisibleTrack();
  void PBPaint(TObject* Sender);
  void ProfileScrollBoxResize(TObject* Sender);
  void DepthScrollBarChange(TObject* Sender);
  void PanelButtonClick(TObject* Sender);
  void RepaintCurProfile(int32_t index) override;

  // ---- KMZ and markers CSV exports (kml_export.cpp, markers_csv.cpp) --------------------
  // The save dialogs of the two exports, each made on first use and keeping
  // its own filter, extension and last file name.
  TSaveDialog* KmlSaveDialog();
  TSaveDialog* CsvSaveDialog();

  // ---- project tree, selection with its strips and rulers, property panels
  // (project_tree.cpp, profile_selection.cpp, tree_actions.cpp) -----------------
  void CreateTreeAndPanels();
  TPrjNodeData* NodeData(const TTreeNode* node) const;
  void CreatePrjTreeView(TProfile* pProfileNoCollapse) override;
  // The node of site `index`, just added without profiles, put last in the
  // tree as a rebuild would put it; false (nothing changed) when the tree does
  // not hold the sites before it one for one. sitesBefore: the project's
  // sites revision before the site was added (the tree showed those sites
  // when it was the one noted with the tree's shape).
  bool AppendSiteNode(int32_t index, uint64_t sitesBefore);
  void ExpendToProfileTreeView(TProfile* pProfileNoCollapse);
  // The tree holds one node per site of the project's sites revision noted
  // with it, in order and titled as they were; a rebuild or an append notes it.
  void NoteTreeShowsSites();
  int32_t GetReplaceImageIndexForGroup(int32_t ModeRadar, int32_t GroupRadar, int32_t indxImage) const;
  void TreeSetAllProfileImages(int32_t indxSite, int32_t indxImage);
  // TreeSetAllProfileImages of every site, in one pass over the tree.
  void TreeSetEverySiteProfileImages(int32_t indxImage);
  void SetProfileNodeImages(TTreeNode* siteNode, int32_t indxImage);
  void TreeSelectClickedSite(int32_t indxSite);
  void PrjTreeView_Click(TObject* Sender);
  void UpdateDualFrequenceMenu();
  void PrjTreeViewChange(TObject* Sender, TTreeNode* Node);
  void PrjTreeViewCollapsing(TObject* Sender, TTreeNode* Node, bool& AllowCollapse);
  void PrjTreeViewMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void PrjTreeViewKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void SetAllProfilesVisible(const std::function<bool(const TProfile&)>& visible);
  void ToSiteMenuClick(TObject* Sender);
  void AddStrip(int32_t site, int32_t profile, TColor rulerColor);
  void AddLeftRightAxis(int32_t site, int32_t profile, TColor rulerColor);
  int32_t GetCountLeftProfilesOnVivira(int32_t site, int32_t profile, int32_t n) const;
  int32_t GetCountRightProfilesOnVivira(int32_t site, int32_t profile, int32_t n) const;
  void DelAllLeftRightAxis();
  void EditProfile(int32_t unused);
  void ShowPanel(TPanelKind kind, const TPanelTarget& target);
  void ShowObjMarkerPanel(int32_t site, int32_t profile, TTreeNode* node, int32_t marker);
  void ShowSurfMarkerPanel(int32_t site, int32_t profile, TTreeNode* node, int32_t marker);
  void ShowPolyLinePanel(int32_t site, int32_t profile, TTreeNode* node, int32_t marker);
  void ShowScansPanel();
  void ShowScanPanel(int32_t scan);
  void CloseCurFrame();
  TPropertyPanel* CurPanel() const;
  void ShowProfileFrame(int32_t profile);
  void ShowObjMarkerFrame(int32_t profile, int32_t marker);
  void ShowSurfMarkerFrame(int32_t profile, int32_t marker);
  void SelectProfileNode(int32_t site, int32_t profile);
  // A click (double: true for a double click) on point valueIndex of a plan series.
  void ChartClickSeries(TChartSeries* series, int valueIndex, bool doubleClick);
  // The strip tools' buttons, one down at a time; their clicks choose TpCursorAction.
  std::vector<TToolButton*> MarkerToolButtons() const {
    return {SelectToolButton, AddObjectMarkerToolButton, AddSurfaceMarkerToolButton, DelMarkerToolButton,
            AddPolyLineToolButton};
  }
  void AddObjectMarkerToolButtonClick(TObject* Sender);
  void cbGRPChange(TObject* Sender);
  void cbMarkColorDrawItem(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State);
  void UpdateTreeAction();
  int32_t GetIconsTree(TColor color, int32_t dataKind, int32_t imageKind) override;
  void PrjTreeViewIconReChange() override;
  void PrjTreeViewIconReChangeAllProfiles();
  void SelectTreeSelectProfile(const QString& fileName) override;
  void ReselectCurrentProfile();
  void SetVisibleSelectedProfile() override;
  // The site panel, when shown, takes the selected site's wave speed and
  // profile summary again (profiles were added or reloaded).
  void RefreshBaseLinePanel();
  void ShowProjectFrame();
  // The property box as high as `wanted` (the panel's height) where the left
  // column has room for it, scrolling what it has not.
  void FitPropertyBox(int wanted);
  void ShowBaseLineFrame(int32_t site, TTreeNode* node);
  void ShowRectChart() {}
  void RepaintAfterAddArrows();
  // The folder "Open in Explorer" opens for the selected node; empty: none.
  QString ExplorerFolderOfSelection() const;
  void OpenInExplorerActionExecute(TObject* Sender);
  // The project panel, when shown, shows the project's lists again.
  void RefreshProjectPanel();
  void ClosePropertyPanelMessage(TMessage& message);
  void HookPanelMessages();

  // ---- DXF export (dxf_export.cpp) ------------------------------------------------------------
  void ExportToDXFActionExecute(TObject* Sender);

  // ---- profile and tree commands (profile_commands.cpp) -------------------------------
  int32_t GetCountChannalInReadFileFRN(const QString& fileName);
  // 1 when it acted, 0 when it refused or nothing was selected.
  int32_t TreeDelete();
  void SetSelectedAsReference();
  void ReloadSelectedProfile();
  void ResaveSiteWithReferenceTools();
  void MoveSelectedProfileToSite(TSite* to);
  TTreeNode* SiteNodeAt(int32_t site) const;
  int32_t TreeDeleteProfile(TTreeNode* node);
  bool TreeDeleteMarker(TTreeNode* node);
  void ReloadProfileNode(TTreeNode* node);
  void ReloadScanNode(TTreeNode* node);

  // ---- plan and strip mouse tools (plan_mouse.cpp) --------------------------------------
  // The mouse events of the plan chart and the strip box; the constructor calls it once.
  void CreatePlanMouse();
  void ChartMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void ChartMouseLeave(TObject* Sender);
  void ChartMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ChartMouseWheel(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled);
  void PBMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void PBMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void PBMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  // A press of the polyline tools at (X, Y) of the strip box over strip `strip`.
  void PolyLineMouseDown(int X, int Y, int32_t strip);
  // The drag's profile and marker still exist.
  bool DragStateValid() const;
  // Clears the main tool bar's status corner and writes the lines there.
  void WriteToolBarStatus(const QStringList& lines);
  // The status corner as wide as StatusCornerWidth at the corner's font.
  void FitToolBarCorner();

  // ---- rulers above the strips (strip_rulers.cpp) ---------------------------------------
  // Lays the distance and trace rulers' plotting areas over the strip box's visible columns.
  void AlignTopRulers();

  // ---- GPS profile alignment (gps_alignment.cpp) ---------------------------------------
  // The start offsets of the GPS profiles from the project's GPS origin alone.
  void SetSinhronizeXYforGPSprofiles();

  // ---- link to the acquisition program and languages (acquisition_window_link.cpp) --------
  void OpenInTalvornActionExecute(TObject* Sender);
  TControl* LinkStripBox() override;
  void LinkRepaintAfterAddArrows() override { RepaintAfterAddArrows(); }
  void LinkChangeSelected(int32_t site, int32_t profile) override { ChangeSelected(site, profile); }
  void LinkEditProfile() override { EditProfile(0); }
  void LinkResizeAllAxis() override { ResizeAllAxis(); }
  void LinkShowProgress(const QString& text) override;
  void LinkHideProgress() override;
  void LinkSizeArrowGPS() override { Set_ciSizeArrowGPS(); }
  void LinkRepaintWindow() override;
  void LinkRepaintPlan() override { RepaintPlan(); }
  void ReloadTexts() override;
  // A new window's texts and character set in the language in force.
  void TakeInterfaceLanguage();

  // Repaints the chart without and then with the background picture.
  void RepaintWithoutAndWithBackground() override;
  // The plan repainted with its background picture.
  void RepaintPlanWithBackground() override;

private:
  // The tests' view of the state and the controls (tests/plan/project_form_probe.h).
  friend struct TProjectFormProbe;

  // Save and the project file's save alone: the file written with what work
  // lends it, the caption and the project panel after it.
  bool SaveProjectWith(const TProjectFileWork& work, bool isNameDialog, bool isExport);
  // The project was read from a file or written to one; a new project is
  // not until its first save.
  bool everOnDisk_ = false;

  // The strips' width when the window opens; the plan takes the rest, and
  // at least kLeastPlanWidth of it (FitStripsWidth).
  static constexpr int kStripPanelWidth = 400;
  // The plan's tool panel with one row of buttons.
  static constexpr int kToolPanelHeight = 30;

  TPlanningContext& context_;
  // The window's project, which it owns (Project()).
  TVandrelProject* VandrelProject = nullptr;

  // ---- adding a site (project_form.cpp)
  // ChangeSelected; without markEverySite the plan marks of the sites (arrow
  // and track colours, strips, base line widths, tree pictures) and the strip
  // layout are left for a selection that follows at once to set.
  void ChangeSelectedMarking(int32_t indexSite, int32_t indexProfile, bool markEverySite);
  // The pixel transform stored in every site.
  void GiveSitesPlanTransform();
  // The sites with profiles or arrows, by index: looked for once per site
  // while sites are only appended.
  const std::vector<int>& SitesWithProfiles();
  // The sites a selection that marks every site must walk: every site, or,
  // while the last selection that did holds for the sites without profiles,
  // the sites with profiles, those it or a later selection touched and
  // those added since; in order.
  std::vector<TSite*> SitesToMark(int32_t indexSite);
  // While a site is added, the walks over every site that each step of the
  // add would repeat (the strip layout, the sites' copies of the plan
  // transform, the "Move to" menu's check) are done once, when it ends.
  class TSiteAddScope;

  // ---- controls, actions and dialogs (the window's own; tests reach them
  // through the probe) ----------------------------------------------------------------
  TComponent* curFrame = nullptr;
  TActionList* ActionList1 = nullptr;
  TAction* ZoomMinus = nullptr;
  TAction* ZoomPlus = nullptr;
  TAction* ZoomX = nullptr;
  TAction* ZoomY = nullptr;
  TAction* ZoomXY = nullptr;
  TAction* ZoomCenter = nullptr;
  TAction* AxisSeriesResize = nullptr;
  TAction* ExportToEMFaction = nullptr;
  TAction* ExportToDXFAction = nullptr;
  TAction* NewReportAction = nullptr;
  TAction* TreeDelAction = nullptr;
  TAction* TreeSetEtalonAction = nullptr;
  TAction* TreeReloadProfileAction = nullptr;
  TAction* OpenInTalvornAction = nullptr;
  TAction* ChangeallToolsasEtalonAction = nullptr;
  TAction* TreeVisibleAction = nullptr;
  TAction* OpenInExplorerAction = nullptr;
  TMainMenu* MainMenu1 = nullptr;
  TMenuItem* SitesMenu = nullptr;
  TMenuItem* AddSiteItem = nullptr;
  TMenuItem* CreateProfileItem = nullptr;
  TMenuItem* CreateCircleProfileItem = nullptr;
  TMenuItem* OpenProfileItem = nullptr;
  TMenuItem* SaveProfileItem = nullptr;
  TMenuItem* SaveProfileAsItem = nullptr;
  TMenuItem* ReportsMenu = nullptr;
  TMenuItem* D3ViewMenu = nullptr;
  TMenuItem* ResizeAxisMenu = nullptr;
  TPopupMenu* PopupMenu1 = nullptr;
  TMenuItem* MoveToItem = nullptr;
  TPanel* LeftPanel = nullptr;
  TPanel* TreePanel = nullptr;
  TTreeView* PrjTreeView = nullptr;
  TScrollBox* PropertyScrollBox = nullptr;
  TSplitter* Splitter1 = nullptr;
  TPanel* MainPanel = nullptr;
  TPanel* ChartPanel = nullptr;
  TPanel* ToolPanel = nullptr;
  TToolBar* ChartToolBar = nullptr;
  TChart* Chart = nullptr;
  TFastLineSeries* FastLineSeries = nullptr;
  TSplitter* Splitter2 = nullptr;
  TPanel* StripPanel = nullptr;
  TChart* FTopChart = nullptr;
  TChart* FTopChartTraces = nullptr;
  TPanel* LeftRulerPanel = nullptr;
  TPanel* RightRulerPanel = nullptr;
  TChart* FLeftChart = nullptr;
  TChart* FRightChart = nullptr;
  TScrollBar* FDepthScrollBar = nullptr;
  TLabel* DepthLabel = nullptr;
  TScrollBox* ProfileScrollBox = nullptr;
  TDrawPanel* PB = nullptr;
  TToolButton* ZoomPlusButton = nullptr;
  TToolButton* ZoomMinusButton = nullptr;
  TToolButton* ZoomXButton = nullptr;
  TToolButton* ZoomYButton = nullptr;
  TToolButton* ZoomXYButton = nullptr;
  TToolButton* ZoomCenterButton = nullptr;
  TToolButton* AxisSeriesResizeButton = nullptr;
  TToolButton* SelectToolButton = nullptr;
  TToolButton* AddObjectMarkerToolButton = nullptr;
  TToolButton* AddSurfaceMarkerToolButton = nullptr;
  TToolButton* DelMarkerToolButton = nullptr;
  TToolButton* AddPolyLineToolButton = nullptr;
  TToolButton* OpenInTalvornToolButton = nullptr;
  TComboBox* cbGRP = nullptr;
  TComboBox* cbMarkColor = nullptr;
  TProgressPanel* FProgressPanel = nullptr;
  // The window's status line along its bottom: notes that need no answer.
  TStatusBar* StatusBar = nullptr;
  // The close that waits for the batch processing or the 3D window's work
  // (CloseWaitsForWork), and the note in the status line that says so.
  enum class TWaitingClose : uint8_t { None, Window, Program };
  TWaitingClose waitingClose_ = TWaitingClose::None;
  QString waitingNote_;
  // The batch processing (ResaveSiteWithReferenceTools) is on the stack.
  bool batchRuns_ = false;
  // The batch processing has ended, however: a close that waits for it is
  // given from the message loop.
  void BatchEnded();
  // The work has ended: the close that waited is given again as it was given.
  void GiveWaitingClose();
  TToolButton* ExportToEMFButton = nullptr;
  TSaveDialog* SaveDialogEMF = nullptr;
  TButton* PanelButton = nullptr;
  // The bitmaps and the prepared background kept between paints (shared only
  // so that this header needs no complete type).
  std::shared_ptr<TPlanPaintCache> planPaintCache_;
  TSaveDialog* SaveDialogKML = nullptr;
  TSaveDialog* SaveDialogCSV = nullptr;
  TImageList* TreeImageList = nullptr;
  TImageList* TreeStateImageList = nullptr;
  TMenuItem* VisibleChannal0Item = nullptr;
  TMenuItem* VisibleChannal1Item = nullptr;
  TToolButton* OptionsToolButton = nullptr;
  std::vector<std::unique_ptr<TPrjNodeData>> FPrjNodeData;  // released with each rebuild
  std::vector<TChart*> FLeftRulers, FRightRulers;
  TSaveDialog* SaveDialogDXF = nullptr;  // made on the first export
  // What the window remembers between events (plan_window_state.h).
  TPlanWindowState state_;
  void CreateActions();
  void CreateControls();
  void FitStripsWidth();
  void FitToolPanel();
  void CreateMenus();
  void SetPlanAxes(const TPlanRange& range);
  // Selects the tree node of marker `marker` of kind `kind` (nkObjMarker, ...)
  // on profile `profile` of the selected site, as the user would.
  void SelectMarkerNode(int32_t profile, int32_t marker, int32_t kind);
  void ChartAfterDraw(TObject* Sender);
  // The number of files in folder whose extension is extension (no dot, any case).
  static int CountFiles(const QString& folder, const QString& extension);
  // The caption a new 3D view gets: "3DPlane" and the next number of the
  // folder its model is saved in, one no model there has.
  QString New3dModelCaption(const QString& extension);
  void ClearFileItems(TMenuItem* menu);

  // Puts a site read from a file on the plan: its base line and arrows.
  void ShowSiteOnPlan(TSite& site);
  // Puts the item of site number `site` at place `at` of the menu.
  void InsertMoveToItem(int at, int site);
};

// The maker of project windows that the planning program puts in its context.
class TProjectFormFactory : public IProjectWindowFactory {
public:
  IProjectWindowCommands* CreateProjectWindow(TForm* owner, TPlanningContext& context) override;
};

// Puts the maker of project windows in context and registers, among the
// start-up's forms, the DXF options and the two coordinate dialogs (once, for
// the program's run, in context), and the makers of the property panels.
void RegisterProjectForms(TPlanningContext& context);
