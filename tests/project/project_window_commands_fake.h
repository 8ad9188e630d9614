/*
 * Lets command and key handling run against objects that record what they are told as short text
 * entries and answer from public fields. The factory builds a project window for an owner form and
 * a planning context, keeps ownership of it and hands out a raw pointer; that one object also
 * serves as its own file commands and display. Opening a project and adding a site change state,
 * while commands such as the exports just leave a log entry. Answers such as a failed open or a
 * cancelled dialog must be set before the call that reads them.
 */
#pragma once
// Fakes of the windows around the planning program's main window: project
// windows (each a real MDI child of the main window, with its own project and
// a log of the commands it got), their factory, the 3D window's key entries
// and the new-project dialog.

#include "project/new_project_dialog.h"
#include "project/planning_context.h"
#include "project/project_windows.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/support/ui_test_support.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Its log is separate from the window's, so the order between key effects and window commands is
// not recorded. Nudges add up: x steps of 0.5 and -0.25 leave baseX at 0.25 and two "nudge"
// entries, which do not carry the distances.
class TFakeProjectWindowKeys : public IProjectWindowKeys {
public:
  TPropertyPanelKind PanelKind() const override { return kind; }
  bool PanelEditFocused() const override { return editFocused; }
  void SetTreeProfileVisible() override { log.push_back("visible"); }
  void TreeStep(bool up) override { log.push_back(up ? "tree up" : "tree down"); }
  void NudgeBasePoint(long double dx, long double dy) override {
    baseX += dx;
    baseY += dy;
    log.push_back("nudge");
  }
  void RepaintPlan() override { log.push_back("repaint"); }

  TPropertyPanelKind kind = TPropertyPanelKind::None;
  bool editFocused = false;
  long double baseX = 0, baseY = 0;
  std::vector<std::string> log;
};

class TFakeProjectWindowCommands : public IProjectWindowCommands,
                                   public IProjectFileCommands,
                                   public IProjectWindowDisplay {
public:
  TFakeProjectWindowCommands(TForm* owner, TPlanningContext& context)
      : context(context), projectOwner(std::make_unique<TComponent>(nullptr)) {
    // The form goes to the given owner, but the project is created under projectOwner, so freeing
    // the form in Close does not take the project with it.
    form = TComponent::Create<TMdiChildForm>(owner);
    project = new TVandrelProject(projectOwner.get());
  }

  // The flag decides, not the pointer: form keeps its old address after Close has freed it.
  TForm* Form() override { return closed ? nullptr : form; }
  TVandrelProject* Project() override { return project; }
  IProjectFileCommands& FileCommands() override { return *this; }
  IProjectWindowDisplay& Display() override { return *this; }
  IProjectWindowKeys& Keys() override { return keys; }
  QString Caption() const override { return caption; }
  void SetCaption(const QString& value) override { caption = value; }
  bool isNewPrj() const override { return newPrj; }
  void SetNewPrj(bool value) override { newPrj = value; }
  bool isPrjOpen() const override { return !caption.isEmpty(); }
  // What the window was last told of its project's being open; isPrjOpen
  // follows the caption alone.
  void SetPrjOpen(bool value) override { prjOpenSet = value; }
  void Close() override {
    log.push_back("close");
    // Set before the host is told, so that a host asking for Form() during the notification
    // already gets null. The form is freed last, through this object, so the host must not destroy
    // the window inside ProjectWindowClosed.
    closed = true;
    context.Host().ProjectWindowClosed(this);
    form->Free();
  }

  bool ProjectOpen(const QString& fileName) override {
    // The attempt is logged whether or not it succeeds. A failed open leaves caption and newPrj
    // alone, so isPrjOpen answers as it did before.
    log.push_back("open " + fileName.toStdString());
    // A project read has its file, as the real window's has.
    if (openSucceeds) {
      caption = fileName;
      newPrj = false;
    }
    return openSucceeds;
  }
  bool ProjectSave(bool isNameDialog, bool isExport) override {
    // The flags become suffixes in a fixed order: both set give "save ask export", neither gives
    // "save". Nothing is written, and caption and newPrj stay as they are.
    log.push_back(std::string("save") + (isNameDialog ? " ask" : "") + (isExport ? " export" : ""));
    return true;
  }
  void AddSite() override {
    project->AddSite();
    log.push_back("add site");
  }
  void AddProfile() override { log.push_back("add profile"); }
  void SaveProfile(bool isNewName) override { log.push_back(isNewName ? "save profile as" : "save profile"); }
  void ExportToDXF() override { log.push_back("dxf"); }
  void ExportToKML() override { log.push_back("kml"); }
  void ExportMarkersToCSV() override { log.push_back("csv"); }
  void New3dModel() override { log.push_back("3d"); }
  void RepaintSelectedSite() override { log.push_back("repaint site"); }
  void FocusPlanChart() override { log.push_back("focus plan"); }
  void AfterChangeNumberProfiles(int32_t index) override { log.push_back("profiles " + std::to_string(index)); }
  void AfterChangeProportional(int32_t index) override { log.push_back("proportional " + std::to_string(index)); }
  void AfterChangeZoom(int32_t index) override { log.push_back("zoom " + std::to_string(index)); }
  void ChangeSrollProc() override { log.push_back("scroll hook"); }
  void SetActionEnabled(TProjectWindowAction action, bool enabled) override {
    actions[static_cast<size_t>(action)] = enabled;
  }
  void UpdateAction() override { log.push_back("update action"); }

  bool ActionEnabled(TProjectWindowAction action) const { return actions[static_cast<size_t>(action)]; }
  // Gives the project's selected site a profile (of a missing file) and selects it.
  void SelectAProfile() {
    // The project must already have a selected site, because the pointer is used without a check.
    TSite* site = project->SelectedSite();
    site->AddProfile(new TProfile(QStringLiteral("/nowhere/line.dezo"), site));
    // Index 0 is the profile just added when the site had none before.
    site->SelectedProfileIndex = 0;
  }
  bool Logged(const std::string& entry) const {
    // Entries are compared whole: "save" does not match a logged "save ask".
    for (const std::string& e : log)
      if (e == entry) return true;
    return false;
  }

  // Held by reference, so the context must outlive the window, at least until Close has used its
  // host.
  TPlanningContext& context;
  std::unique_ptr<TComponent> projectOwner;
  TForm* form = nullptr;
  TVandrelProject* project = nullptr;
  TFakeProjectWindowKeys keys;
  QString caption;
  bool newPrj = true;
  // Empty until SetPrjOpen is called, which keeps "never told" apart from "told false".
  std::optional<bool> prjOpenSet;
  bool closed = false;
  bool openSucceeds = true;
  // Indexed by the value of TProjectWindowAction, which must stay below 10; an action with a
  // larger value needs a longer array.
  bool actions[10] = {true, true, true, true, true, true, true, true, true, true};
  std::vector<std::string> log;
};

class TFakeProjectWindowFactory : public IProjectWindowFactory {
public:
  IProjectWindowCommands* CreateProjectWindow(TForm* owner, TPlanningContext& context) override {
    // The vector holds pointers, so a window keeps its address when later ones make the vector
    // grow. A closed window stays in it too, and its log can still be read.
    windows.push_back(std::make_unique<TFakeProjectWindowCommands>(owner, context));
    // Copied at creation: changing nextOpenSucceeds later affects the windows made afterwards, not
    // the existing ones.
    windows.back()->openSucceeds = nextOpenSucceeds;
    return windows.back().get();
  }
  // Needs at least one window made before; back() of an empty vector is undefined.
  TFakeProjectWindowCommands& Last() { return *windows.back(); }

  bool nextOpenSucceeds = true;
  std::vector<std::unique_ptr<TFakeProjectWindowCommands>> windows;
};

// Queries answer from the fields and commands append to the log, with no link between them:
// HidePlaneGrids, for example, leaves gridsShown unchanged. Key and axis codes are logged as
// decimal numbers, so axis key 2 moved up reads "move 2 up".
class TFake3DWindowKeys : public I3DWindowKeys {
public:
  bool Showing() const override { return showing; }
  const TForm* KeysForm() const override { return form; }
  bool GridsShown() const override { return gridsShown; }
  void HidePlaneGrids() override { log.push_back("hide grids"); }
  void SetMovedVisibleGrid(int32_t axisKey) override { log.push_back("grid " + std::to_string(axisKey)); }
  void MovedInterpol(int32_t axisKey, bool up) override {
    log.push_back("move " + std::to_string(axisKey) + (up ? " up" : " down"));
  }
  void SwitchBeginEndMovedInterpol(int32_t axisKey) override { log.push_back("switch " + std::to_string(axisKey)); }
  void SwitchCamera() override { log.push_back("camera mode"); }
  void MovedCamera(int32_t keyCode) override { log.push_back("camera " + std::to_string(keyCode)); }
  void ClickCutGrid() override { log.push_back("cut grid"); }
  void MovedXYZGridToProfiles() override { log.push_back("grid to profiles"); }
  void AxisMovedToGrid() override { log.push_back("axis to grid"); }
  bool AbortCalculationVisible() const override { return abortVisible; }
  void AbortCalculateBtnClick() override { log.push_back("abort"); }

  bool showing = true;
  // The window the keys are typed into (nullptr: none).
  const TForm* form = nullptr;
  bool gridsShown = false;
  bool abortVisible = false;
  std::vector<std::string> log;
};

// Execute shows nothing and returns at once with confirm, so the folders and the name must be
// filled in beforehand. mode keeps just the last mode set, such as "add Field" for the name Field,
// while shown counts the calls, cancelled ones included.
class TFakeNewProjectDialog : public INewProjectDialog {
public:
  void SetCreateMode() override { mode = "create"; }
  void SetAddMode(const QString& name) override { mode = "add " + name.toStdString(); }
  bool Execute() override {
    ++shown;
    return confirm;
  }
  QString ProjectFolder() const override { return projectFolder; }
  QString ProjectName() const override { return projectName; }
  QString DataFolder() const override { return dataFolder; }

  std::string mode;
  int shown = 0;
  bool confirm = true;
  QString projectFolder, projectName, dataFolder;
};
