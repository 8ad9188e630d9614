#pragma once
// A project window for tests of the project file: the fake project window
// (the owner of the project, as a window is) with its project and a real
// progress panel, opening and saving as the project window does
// (OpenProject, SaveProject) and counting the data-file saves a save asks for.

#include "project/planning_shell.h"
#include "project/progress_panel.h"
#include "project/project_file_host.h"
#include "tests/project/project_window_fake.h"

#include <QString>

class TFakeProjectFileWindow : public TFakeProjectWindow {
public:
  // The project of a new window: one site.
  TFakeProjectFileWindow() {
    prj = new TVandrelProject(this, Parts(), &context);
    project = prj;
    prj->AddSite();
    prj->isChange = false;
    panel = new TProgressPanel(form);
    panel->SetParent(form);
    panel->HideProgress();
  }

  // The project's file name, which a window's caption shows.
  QString Caption() const { return prj->FileName(); }
  void SetCaption(const QString& caption) { prj->SetFileName(caption); }
  bool isNewPrj() const { return prj->isNewPrj(); }

  TProjectRead Open(IProjectFileShell& shell, const QString& fileName) {
    return OpenProject(*prj, shell, panel, fileName, prj->Context().Shell().iniZoom());
  }
  bool Save(IProjectFileShell& shell, bool isNameDialog, bool isExport) {
    TProjectFileWork work;
    work.Progress = panel;
    work.SaveChangedDataFiles = [this] { ++changedFilesSaves; };
    return SaveProject(*prj, shell, work, isNameDialog, isExport);
  }

  TVandrelProject* prj = nullptr;  // owned as a component
  TProgressPanel* panel = nullptr;
  int changedFilesSaves = 0;
};
