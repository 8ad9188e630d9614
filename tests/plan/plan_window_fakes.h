#pragma once
// Fakes of what a project window reaches beyond itself in the planning
// program: the main window (its display choices, actions, folders and project
// file dialogs), the report window and the 3D window, each recording what it
// was told, and a context holding them; and the MDI frame the windows live in.

#include "plan/plan_windows.h"
#include "platform/ui/actions.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/component.h"
#include "project/planning_context.h"
#include "project/project_file_host.h"
#include "project/project_windows.h"
#include "tests/support/freed_watch.h"
#include "tests/support/ui_test_support.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <utility>
#include <vector>

// The project file dialogs answer with the names set here (empty: cancelled).
class TFakePlanFileShell : public TNullProjectFileShell {
public:
  bool SaveProjectDialog(const QString&, QString& fileName) override {
    fileName = saveName;
    return !saveName.isEmpty();
  }
  bool OpenProjectDialog(const QString&, QString& fileName) override {
    fileName = openName;
    return !openName.isEmpty();
  }
  QString saveName, openName;
};

// The main window as a project window reaches it: its frame, the tool bar's
// status corner and its folders.
class TFakeWindowHost : public IProjectWindowHost, public IToolBarCorner, public IProjectFolders {
public:
  TFakeWindowHost() {
    for (TShellAction a : {TShellAction::AddSite, TShellAction::SaveProfile, TShellAction::SaveProfileAs,
                           TShellAction::New3dModel}) {
      actions[a] = std::make_unique<TAction>(nullptr);
      actions[a]->SetEnabled(false);
    }
  }
  int32_t iniNumProfilesOnVivira() const override { return numProfiles; }
  int32_t iniProportional() const override { return proportional; }
  int32_t iniZoom() const override { return zoom; }
  int32_t ProjectWindowCounter() const override { return counter; }
  int32_t NextProjectWindowNumber() override { return ++counter; }
  TAction* ShellAction(TShellAction action) override {
    auto it = actions.find(action);
    return it == actions.end() ? nullptr : it->second.get();
  }
  TImageList* MenuImages() override { return nullptr; }
  void UpdateReopenMenu(const QString& fileName) override { reopened.push_back(fileName); }
  void RepaintToolBar() override { ++toolBarRepaints; }
  void Updatemenu() override {}
  void ChangeProportional(int32_t index) override { shownProportions.push_back(index); }
  void ChangeZoom(int32_t index) override { shownZooms.push_back(index); }
  QString LastFolderReport() const override { return reportFolder; }
  QString LastFolder3d() const override { return modelFolder; }
  void SetLastFolderReport(const QString& folder) override { reportFolder = folder; }
  void SetLastFolder3d(const QString& folder) override { modelFolder = folder; }
  QString LastFolderDEZO() const override { return dataFolder; }
  void SetLastFolderDEZO(const QString& folder) override { dataFolder = folder; }
  IProjectFileShell& ProjectFileShell() override { return shell; }

  int32_t numProfiles = 1;
  int32_t proportional = 3;
  int32_t zoom = 2;
  int32_t counter = 0;
  std::map<TShellAction, std::unique_ptr<TAction>> actions;
  std::vector<QString> reopened;
  int toolBarRepaints = 0;
  std::vector<int32_t> shownProportions, shownZooms;
  QString reportFolder, modelFolder, dataFolder;
  TFakePlanFileShell shell;
};

class TFakeReportWindow : public IReportWindow {
public:
  IChildWindowOwner* Owner_UnitForm() const override { return owner; }
  void SetOwner_UnitForm(IChildWindowOwner* value) override { owner = value; }
  bool LoadReport(const QString& fileName) override {
    loaded.push_back(fileName);
    return true;
  }
  void SetPlanPicture(const TBitmap& picture) override {
    plan = std::make_unique<TBitmap>();
    plan->Assign(picture);
  }
  void ClearShapes() override { ++shapeClears; }
  QString Caption() const override { return caption; }
  void SetCaption(const QString& value) override { caption = value; }
  void Show() override { ++shows; }
  bool CloseNow() override {
    ++closes;
    return closeAnswer;
  }
  // Answers with openAnswer (empty: cancelled) and records how it was asked.
  bool ChooseReportFile(const QString& title, const QString& initialFolder, QString& fileName) override {
    dialogTitle = title;
    dialogFolder = initialFolder;
    fileName = openAnswer;
    return !openAnswer.isEmpty();
  }

  IChildWindowOwner* owner = nullptr;
  int shapeClears = 0, shows = 0, closes = 0;
  // What CloseNow answers: false stays open.
  bool closeAnswer = true;
  std::vector<QString> loaded;
  QString openAnswer, dialogTitle, dialogFolder;
  std::unique_ptr<TBitmap> plan;
  QString caption;
};

class TFake3DViewWindow : public I3DViewWindow {
public:
  IChildWindowOwner* Owner_UnitForm() const override { return owner; }
  // Shown for another owner, it closes first (answering closeAnswer).
  bool SetOwner_UnitForm(IChildWindowOwner* value) override {
    if (value && value != owner && showing && !CloseNow()) return false;
    owner = value;
    return true;
  }
  void SetProject(TVandrelProject* value) override { project = value; }
  TVandrelProject* Project() const override { return project; }
  void SetPlanPicture(const TBitmap& picture) override {
    plan = std::make_unique<TBitmap>();
    plan->Assign(picture);
  }
  void SetFrame(const T3DFrame& value) override { frame = value; }
  void SetStartModel(const QString& fileName) override { startModel = fileName; }
  QString SaveExtension() const override { return QStringLiteral("mp3dmodel"); }
  QString Caption() const override { return caption; }
  void SetCaption(const QString& value) override { caption = value; }
  bool Showing() const override { return showing; }
  void Maximize() override { ++maximizes; }
  void Show() override {
    showing = true;
    ++shows;
  }
  void Close() override {
    showing = false;
    ++closes;
  }
  bool CloseNow() override {
    ++closes;
    if (!closeAnswer) return false;
    showing = false;
    return true;
  }
  // Answers with openAnswer (empty: cancelled) and records where it started.
  bool ChooseModelFile(const QString& initialFolder, QString& fileName) override {
    dialogFolder = initialFolder;
    fileName = openAnswer;
    return !openAnswer.isEmpty();
  }

  IChildWindowOwner* owner = nullptr;
  TVandrelProject* project = nullptr;
  std::unique_ptr<TBitmap> plan;
  T3DFrame frame;
  QString startModel, caption;
  QString openAnswer, dialogFolder;
  bool showing = false;
  // What the close question answers: false keeps the window shown.
  bool closeAnswer = true;
  int maximizes = 0, shows = 0, closes = 0;
};

// The program's context as a project window reaches it, of fakes: the main
// window, the report window and the 3D window, each recording what it was
// told. A test puts a planning shell or an acquisition link of its own in the
// context where it needs one.
struct TFakePlanContext {
  TFakePlanContext() {
    context.SetHost(&host);
    context.SetReportWindow(&report);
    context.Set3DViewWindow(&view);
  }
  TFakePlanContext(const TFakePlanContext&) = delete;
  TFakePlanContext& operator=(const TFakePlanContext&) = delete;

  TFakeWindowHost host;
  TFakeReportWindow report;
  TFake3DViewWindow view;
  TPlanningContext context;
};

// The MDI frame project windows are children of: the application's main form.
inline TForm* PlanTestFrame() {
  if (!Application->MainForm()) {
    TMdiFrameForm* frame = nullptr;
    Application->CreateForm(frame);
    frame->SetBounds(0, 0, 1200, 800);
    frame->Show();
  }
  return Application->MainForm();
}
