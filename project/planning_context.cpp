/*
 * Hands out the program's shared services by interface. Each getter returns the object registered
 * for its role or, while the place is empty, a null form that does nothing or answers with fixed
 * defaults, so callers get a valid reference without testing for one. The null forms belong to the
 * context and live as long as it does. Some of their methods return null pointers, which callers
 * still have to test.
 */
#include "project/planning_context.h"

#include "platform/ipc/program_link.h"

#include "project/acquisition_link.h"
#include "project/language_dependents.h"
#include "project/new_project_dialog.h"
#include "project/planning_shell.h"
#include "project/project_file_host.h"
#include "project/project_windows.h"
#include "project/tool_chain_copy.h"

// The null forms live in a named namespace: TNullForms, a member of an
// exported class, may not hold types of an unnamed one.
namespace planning_context_nulls {

// The main window's hosts without a main window: the defaults of its settings,
// its own window counter, folders that are none and keep nothing.
class TNullProjectWindowHost final : public IProjectWindowHost,
                                     public IToolBarCorner,
                                     public IProjectFolders,
                                     public I3DWindowHost {
public:
  int32_t iniNumProfilesOnVivira() const override { return 2; }
  int32_t iniProportional() const override { return 1; }
  int32_t iniZoom() const override { return 2; }
  int32_t ProjectWindowCounter() const override { return counter_; }
  // Counts like a real window counter: starting from 0, the first call gives 1, so the new-project
  // dialog proposes "project1" even without a main window.
  int32_t NextProjectWindowNumber() override { return ++counter_; }
  // Null for every action asked, so a caller must test the result before using it.
  TAction* ShellAction(TShellAction) override { return nullptr; }
  TImageList* MenuImages() override { return nullptr; }
  void UpdateReopenMenu(const QString&) override {}
  void RepaintToolBar() override {}
  void Updatemenu() override {}
  void ChangeProportional(int32_t) override {}
  void ChangeZoom(int32_t) override {}
  QString LastFolderReport() const override { return {}; }
  QString LastFolder3d() const override { return {}; }
  void SetLastFolder3d(const QString&) override {}
  // Refers to a member, so the reference stays valid as long as the context does.
  IProjectFileShell& ProjectFileShell() override { return shell_; }

private:
  int32_t counter_ = 0;
  TNullProjectFileShell shell_;
};

class TNullPlanningShell final : public IPlanningShell {
public:
  bool SwitchGPS() const override { return true; }
  int32_t iniZoom() const override { return 2; }
  TVandrelProject* ActiveProject() const override { return nullptr; }
};

class TNullAcquisitionLink final : public IAcquisitionLink {
public:
  // Reports that nobody answered and returns at once; the callback it is given is never called.
  TResaveOutcome ResaveWithTools(const QString&, const std::function<bool()>&) override { return roNotAnswered; }
  int64_t ChainAsked(const QString&) override { return ChainForResaveKept; }
  void StartResaveRun() override {}
  void FileSaved(const QString&) override {}
};

class TNullToolChainReader final : public IToolChainReader {
public:
  // No chain file passes as wholly readable while no reader is registered.
  bool ReadsWhole(const QString&, bool) override { return false; }
};

class TNullProjectWindowFactory final : public IProjectWindowFactory {
public:
  // No window is made, so the caller must be ready for null.
  IProjectWindowCommands* CreateProjectWindow(TForm*, TPlanningContext&) override { return nullptr; }
};

class TNullNewProjectDialog final : public INewProjectDialog {
public:
  void SetCreateMode() override {}
  void SetAddMode(const QString&) override {}
  // False takes callers down the same path as a cancelled dialog, so the empty names below need
  // not be used.
  bool Execute() override { return false; }
  QString ProjectFolder() const override { return {}; }
  QString ProjectName() const override { return {}; }
  QString DataFolder() const override { return {}; }
};

class TNoLanguageDependents final : public ILanguageDependents {
public:
  void FreeCreate() override {}
  void StartCreate() override {}
};

class TNull3DWindowKeys final : public I3DWindowKeys {
public:
  // Agrees with KeysForm returning null: no 3D window is showing, so there is no form to take
  // keys.
  bool Showing() const override { return false; }
  const TForm* KeysForm() const override { return nullptr; }
  bool GridsShown() const override { return false; }
  void HidePlaneGrids() override {}
  void SetMovedVisibleGrid(int32_t) override {}
  void MovedInterpol(int32_t, bool) override {}
  void SwitchBeginEndMovedInterpol(int32_t) override {}
  void SwitchCamera() override {}
  void MovedCamera(int32_t) override {}
  void ClickCutGrid() override {}
  void MovedXYZGridToProfiles() override {}
  void AxisMovedToGrid() override {}
  bool AbortCalculationVisible() const override { return false; }
  void AbortCalculateBtnClick() override {}
};

}  // namespace planning_context_nulls

// One object per role group, all made together. Defining the struct here keeps the null classes
// out of the context's header.
struct TPlanningContext::TNullForms {
  // Stands in for six getters, from Host to Window3DHost, so the null window counter is one and
  // the same through each of them.
  planning_context_nulls::TNullProjectWindowHost host;
  planning_context_nulls::TNullPlanningShell shell;
  planning_context_nulls::TNullAcquisitionLink acquisition;
  planning_context_nulls::TNullToolChainReader chainReader;
  planning_context_nulls::TNullProjectWindowFactory factory;
  planning_context_nulls::TNullNewProjectDialog newProjectDialog;
  planning_context_nulls::TNoLanguageDependents languageDependents;
  planning_context_nulls::TNull3DWindowKeys keys3D;
};

// The null forms are made before any getter can run; the getters use nulls_ without testing it.
TPlanningContext::TPlanningContext() : nulls_(std::make_unique<TNullForms>()) {}
// Defined here, where TNullForms is complete, because unique_ptr needs the full type to delete it.
TPlanningContext::~TPlanningContext() = default;

// The choice is made anew on each call. A caller that keeps the reference does not see an object
// registered later, and would keep one that has since been removed, so it is better asked for at
// each use.
IProjectWindowHost& TPlanningContext::Host() const { return host_ ? *host_ : nulls_->host; }
IToolBarCorner& TPlanningContext::ToolBarCorner() const { return toolBarCorner_ ? *toolBarCorner_ : nulls_->host; }
IProjectFolders& TPlanningContext::ProjectFolders() const {
  return projectFolders_ ? *projectFolders_ : nulls_->host;
}
IProjectNaming& TPlanningContext::ProjectNaming() const { return projectNaming_ ? *projectNaming_ : nulls_->host; }
IReportFolder& TPlanningContext::ReportFolder() const { return reportFolder_ ? *reportFolder_ : nulls_->host; }
I3DWindowHost& TPlanningContext::Window3DHost() const { return host3D_ ? *host3D_ : nulls_->host; }
IPlanningShell& TPlanningContext::Shell() const { return shell_ ? *shell_ : nulls_->shell; }
IAcquisitionLink& TPlanningContext::AcquisitionLink() const {
  return acquisition_ ? *acquisition_ : nulls_->acquisition;
}
IToolChainReader& TPlanningContext::ToolChainReader() const {
  return chainReader_ ? *chainReader_ : nulls_->chainReader;
}
IProjectWindowFactory& TPlanningContext::ProjectWindowFactory() const { return factory_ ? *factory_ : nulls_->factory; }
// While the place is empty this is the null form's address, which never equals a real dialog's;
// the dialog's destructor relies on that when it compares the result with itself.
INewProjectDialog& TPlanningContext::NewProjectDialog() const {
  return newProjectDialog_ ? *newProjectDialog_ : nulls_->newProjectDialog;
}
ILanguageDependents& TPlanningContext::LanguageDependents() const {
  return languageDependents_ ? *languageDependents_ : nulls_->languageDependents;
}
I3DWindowKeys& TPlanningContext::Window3DKeys() const { return keys3D_ ? *keys3D_ : nulls_->keys3D; }
