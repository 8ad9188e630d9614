#pragma once
// The project library: the planning program's project model and its shell.
// - It owns the project model (vandrel_project.h, site.h, profile.h and the
//   profile's parts, base_line.h, scan.h), the project file and its export
//   (project_file.h, project_export.h), the main window with its settings,
//   languages and copy-data link to the acquisition program (main_form.h,
//   acquisition_link.h), the new-project and lost-file dialogs, the start-up
//   (program_startup.h) and the program's context (this header).
// - It asks of its neighbours only interfaces: of the project window the
//   parts the model draws and rebuilds through (planning_shell.h), what the
//   project file reads into (project_file_host.h), what the main window drives
//   (project_windows.h, project_window_link.h); of the 3D window its keys
//   (I3DWindowKeys), of the windows whose texts follow the language their
//   rebuilding (language_dependents.h), of the acquisition program its
//   copy-data link, of the processing tools their reader of chain files
//   (tool_chain_copy.h).
// - It is called by Vandrel's main, which builds the context, registers the
//   makers of the plan, report and 3D forms and runs the start-up, and by the
//   plan, report and 3D libraries through the model and the context.
//
// TPlanningContext: the planning program's live windows, links and dialogs as
// the parts of the program reach one another. Vandrel's main builds one for the
// run and hands it to the start-up, which hands it to the main window; the main
// window hands it to each project window it makes, and a project window to its
// property panels and its project (and so to the project's sites and profiles).
// Tests build one of fakes.
//
// Each slot holds what takes its place when it is made and leaves it when it
// goes: the main window (as its hosts, each as its callers see it, as the
// project model's shell, and its link to the acquisition program), the tools'
// chain reader (set by Vandrel's main for the run), the maker of project
// windows, the new-project dialog, the windows whose texts follow the language,
// the 3D window and its keys, the report window and the dialogs the project
// windows share, and the report library's own windows as that library reaches
// them. An empty slot of this library's interfaces answers with the
// interface's null form (see each interface's header); the report and 3D
// windows' slots are answered through plan/plan_windows.h, which knows their
// null forms; a dialog's slot is empty until the dialog is made (see its
// header).
//
// The context owns nothing it holds, and outlives everything that takes a
// place in it; it owns the null forms (that of the hosts and of its
// project-file shell keep their counter and folders for the context's life).
// User-interface thread only.

#include <memory>
#include <type_traits>

class I3DViewWindow;
class I3DWindowKeys;
class IAcquisitionLink;
class IBackgroundPropertiesDialog;
class ILanguageDependents;
class INewProjectDialog;
class IPlanningShell;
class IProjectWindowFactory;
class IProjectFolders;
class IProjectNaming;
class IProjectWindowHost;
class IReportFolder;
class IToolBarCorner;
class I3DWindowHost;
class IReportWindow;
class IBaseLineCoordDialog;
class IDxfOptionsDialog;
class IGpsReferenceDialog;
class IShapePropertyDialog;
class IToolChainReader;

// A window beside the project windows that can hold the user's unsaved work
// (the report editor), as the main window's close reaches it.
class IClosingWindow {
public:
  virtual ~IClosingWindow() = default;
  // Closes it after its close question, answering whether it is closed now
  // (or was not shown): false when it stays open with its work. While the
  // program ends on a termination signal it asks nothing, keeps its work
  // where it can and closes.
  virtual bool CloseNow() = 0;
};

class TPlanningContext {
public:
  TPlanningContext();
  ~TPlanningContext();
  TPlanningContext(const TPlanningContext&) = delete;
  TPlanningContext& operator=(const TPlanningContext&) = delete;

  // ---- the main window --------------------------------------------------------------
  // Its hosts, each as its callers see it (project_windows.h); an empty place:
  // the null host. As a project window's frame, its tool-bar corner and its
  // folders:
  IProjectWindowHost& Host() const;
  IToolBarCorner& ToolBarCorner() const;
  IProjectFolders& ProjectFolders() const;
  // As the new-project dialog sees it:
  IProjectNaming& ProjectNaming() const;
  // As the report editor sees it:
  IReportFolder& ReportFolder() const;
  // As the 3D window sees it:
  I3DWindowHost& Window3DHost() const;
  // The main window (or a stand-in for part of it) takes the place of each of
  // the hosts above that it implements; LeaveHost empties each place it
  // still holds.
  template <class TMainWindow>
  void SetHost(TMainWindow* window);
  template <class TMainWindow>
  void LeaveHost(const TMainWindow* window);
  // As the project model sees it; empty: the null shell (planning_shell.h).
  IPlanningShell& Shell() const;
  void SetShell(IPlanningShell* shell) { shell_ = shell; }
  // Its link to the acquisition program; empty: the null link
  // (acquisition_link.h), which sends nothing.
  IAcquisitionLink& AcquisitionLink() const;
  void SetAcquisitionLink(IAcquisitionLink* link) { acquisition_ = link; }
  // The processing tools' reader of chain files, as the batch processing asks
  // it whether a profile's chain reads whole (tool_chain_copy.h); empty: the
  // null reader, which knows no chain whole.
  IToolChainReader& ToolChainReader() const;
  void SetToolChainReader(IToolChainReader* reader) { chainReader_ = reader; }
  // The length in plan metres of the arrow that stands for a GPS profile's
  // stop point: the plan drawing sets it from its scale; 2 until then.
  long double SizeArrowGPS() const { return sizeArrowGPS_; }
  void SetSizeArrowGPS(long double metres) { sizeArrowGPS_ = metres; }

  // ---- what the main window makes and drives -------------------------------------------
  // The maker of project windows; empty: none is made (project_windows.h).
  IProjectWindowFactory& ProjectWindowFactory() const;
  void SetProjectWindowFactory(IProjectWindowFactory* factory) { factory_ = factory; }
  // The new-project dialog; empty: the null one, never confirmed
  // (new_project_dialog.h).
  INewProjectDialog& NewProjectDialog() const;
  void SetNewProjectDialog(INewProjectDialog* dialog) { newProjectDialog_ = dialog; }
  // The windows that rebuild their texts around a language switch; empty:
  // none (language_dependents.h).
  ILanguageDependents& LanguageDependents() const;
  void SetLanguageDependents(ILanguageDependents* dependents) { languageDependents_ = dependents; }
  // The 3D window as the keyboard hook drives it; empty: never showing
  // (project_windows.h).
  I3DWindowKeys& Window3DKeys() const;
  void Set3DWindowKeys(I3DWindowKeys* keys) { keys3D_ = keys; }

  // ---- the plan library's windows and dialogs --------------------------------------------
  // The report and 3D windows (plan/plan_windows.h), the background dialog
  // (plan/background_properties.h), and the dialogs as the project window
  // runs them: DXF options (plan/property_export_dxf_form.h), the reference
  // point's and the base line's coordinates (plan/gps_coordinates_dialogs.h).
  IReportWindow* ReportWindowSlot() const { return report_; }
  void SetReportWindow(IReportWindow* window) { report_ = window; }
  I3DViewWindow* View3DWindowSlot() const { return view3D_; }
  void Set3DViewWindow(I3DViewWindow* window) { view3D_ = window; }
  IBackgroundPropertiesDialog* BackgroundDialog() const { return backgroundDialog_; }
  void SetBackgroundDialog(IBackgroundPropertiesDialog* dialog) { backgroundDialog_ = dialog; }
  IDxfOptionsDialog* ExportDxfDialog() const { return exportDxfDialog_; }
  void SetExportDxfDialog(IDxfOptionsDialog* dialog) { exportDxfDialog_ = dialog; }
  IGpsReferenceDialog* GpsDialog() const { return gpsDialog_; }
  void SetGpsDialog(IGpsReferenceDialog* dialog) { gpsDialog_ = dialog; }
  IBaseLineCoordDialog* BaseLineCoordDialog() const { return baseLineCoordDialog_; }
  void SetBaseLineCoordDialog(IBaseLineCoordDialog* dialog) { baseLineCoordDialog_ = dialog; }

  // ---- the report library's windows as that library reaches them (report/) -------------
  // The report editor (the same window as the report window above) and the
  // "Background Properties" dialog (the same as the background dialog above)
  // as a language switch reaches them, and the new shapes' default-properties
  // dialog as the editor runs it (report/shape_property_form.h).
  ILanguageDependents* ReportEditor() const { return reportEditor_; }
  void SetReportEditor(ILanguageDependents* editor) { reportEditor_ = editor; }
  ILanguageDependents* MeasureBackBMPDialog() const { return measureBackBMPDialog_; }
  void SetMeasureBackBMPDialog(ILanguageDependents* dialog) { measureBackBMPDialog_ = dialog; }
  IShapePropertyDialog* ShapePropertyDialog() const { return shapePropertyDialog_; }
  void SetShapePropertyDialog(IShapePropertyDialog* dialog) { shapePropertyDialog_ = dialog; }
  // The report editor as the main window's close asks it (nullptr: none); a
  // project window asks the editor that serves it through the report window.
  IClosingWindow* ReportEditorClosing() const { return reportEditorClosing_; }
  void SetReportEditorClosing(IClosingWindow* window) { reportEditorClosing_ = window; }

private:
  struct TNullForms;
  std::unique_ptr<TNullForms> nulls_;
  IProjectWindowHost* host_ = nullptr;
  IToolBarCorner* toolBarCorner_ = nullptr;
  IProjectFolders* projectFolders_ = nullptr;
  IProjectNaming* projectNaming_ = nullptr;
  IReportFolder* reportFolder_ = nullptr;
  I3DWindowHost* host3D_ = nullptr;
  IPlanningShell* shell_ = nullptr;
  IAcquisitionLink* acquisition_ = nullptr;
  IToolChainReader* chainReader_ = nullptr;
  long double sizeArrowGPS_ = 2;
  IProjectWindowFactory* factory_ = nullptr;
  INewProjectDialog* newProjectDialog_ = nullptr;
  ILanguageDependents* languageDependents_ = nullptr;
  I3DWindowKeys* keys3D_ = nullptr;
  IReportWindow* report_ = nullptr;
  I3DViewWindow* view3D_ = nullptr;
  IBackgroundPropertiesDialog* backgroundDialog_ = nullptr;
  IDxfOptionsDialog* exportDxfDialog_ = nullptr;
  IGpsReferenceDialog* gpsDialog_ = nullptr;
  IBaseLineCoordDialog* baseLineCoordDialog_ = nullptr;
  ILanguageDependents* reportEditor_ = nullptr;
  ILanguageDependents* measureBackBMPDialog_ = nullptr;
  IShapePropertyDialog* shapePropertyDialog_ = nullptr;
  IClosingWindow* reportEditorClosing_ = nullptr;
};

template <class TMainWindow>
void TPlanningContext::SetHost(TMainWindow* window) {
  if constexpr (std::is_base_of_v<IProjectWindowHost, TMainWindow>) host_ = window;
  if constexpr (std::is_base_of_v<IToolBarCorner, TMainWindow>) toolBarCorner_ = window;
  if constexpr (std::is_base_of_v<IProjectFolders, TMainWindow>) projectFolders_ = window;
  if constexpr (std::is_base_of_v<IProjectNaming, TMainWindow>) projectNaming_ = window;
  if constexpr (std::is_base_of_v<IReportFolder, TMainWindow>) reportFolder_ = window;
  if constexpr (std::is_base_of_v<I3DWindowHost, TMainWindow>) host3D_ = window;
}

template <class TMainWindow>
void TPlanningContext::LeaveHost(const TMainWindow* window) {
  auto leave = [window](auto*& place) {
    if (place && place == window) place = nullptr;
  };
  if constexpr (std::is_base_of_v<IProjectWindowHost, TMainWindow>) leave(host_);
  if constexpr (std::is_base_of_v<IToolBarCorner, TMainWindow>) leave(toolBarCorner_);
  if constexpr (std::is_base_of_v<IProjectFolders, TMainWindow>) leave(projectFolders_);
  if constexpr (std::is_base_of_v<IProjectNaming, TMainWindow>) leave(projectNaming_);
  if constexpr (std::is_base_of_v<IReportFolder, TMainWindow>) leave(reportFolder_);
  if constexpr (std::is_base_of_v<I3DWindowHost, TMainWindow>) leave(host3D_);
}
