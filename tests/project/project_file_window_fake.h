#pragma once
// A project window for tests of the project file: the fake project window
// (whose caption is the project file name the model resolves against) with its
// project and a real progress panel, counting what saving and reading ask of
// the window.

#include "project/progress_panel.h"
#include "project/project_file_host.h"
#include "tests/project/project_window_fake.h"

#include <QString>

#include <vector>

class TFakeProjectFileWindow : public TFakeProjectWindow, public IProjectFileWindow {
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

  QString Caption() const override { return projectFileName; }
  void SetCaption(const QString& caption) override { projectFileName = caption; }
  bool isNewPrj() const override { return newPrj; }
  void SetNewPrj(bool value) override { newPrj = value; }
  void SetPrjOpen(bool value) override { prjOpen = value; }
  TProgressPanel* ProgressPanel() override { return panel; }
  void SavedChangeFiles() override { ++changedFilesSaves; }
  void AddSite() override {
    prj->AddSite();
    ++siteAdds;
  }
  void CreateReportsMenu() override { ++reportMenus; }
  void Create3dModelMenu() override { ++modelMenus; }
  void HidePanels() override { panelsShown = false; }
  void ShowPanels() override { panelsShown = true; }
  void FitSiteAxes(int site) override { fittedSites.push_back(site); }
  void ShowSelectedSite() override { ++selectedSiteShows; }
  // One alignment, whether the project file or a site's data files ask for it.
  void SetSinhronizeGPSprofiles() override { ++gpsAlignments; }
  void ShowFirstProfileNode() override { ++firstNodeShows; }
  void RenewProjectPanel() override { ++projectPanelRenewals; }

  TVandrelProject* prj = nullptr;  // owned as a component
  TProgressPanel* panel = nullptr;
  bool newPrj = true;
  bool prjOpen = false;
  bool panelsShown = true;
  int changedFilesSaves = 0;
  int siteAdds = 0;
  int reportMenus = 0;
  int modelMenus = 0;
  int selectedSiteShows = 0;
  int firstNodeShows = 0;
  int projectPanelRenewals = 0;
  std::vector<int> fittedSites;
};
