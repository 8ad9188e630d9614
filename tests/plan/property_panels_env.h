#pragma once
// A project window with the real project and base-line panels registered, the
// fakes of the main, report and 3D windows, and data files in a temporary
// folder; for the tests of the property panels and their dialogs.

#include "plan/base_line_panel.h"
#include "plan/gps_coordinates_dialogs.h"
#include "plan/project_form.h"
#include "plan/project_panel.h"
#include "plan/property_panel.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_script.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/plan/plan_window_fakes.h"
#include "tests/project/profile_fields.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

namespace property_panels_env {

class PropertyPanelsTest : public ::testing::Test {
protected:
  void SetUp() override {
    TDialogScript::Reset();
    context.SetHost(&host);
    context.SetReportWindow(&report);
    context.Set3DViewWindow(&view);
    RegisterProjectAndBaseLinePanels();
    ASSERT_TRUE(dir.isValid());
    form = TComponent::Create<TProjectForm>(PlanTestFrame(), context);
    form->AddSite();
  }
  void TearDown() override {
    if (form->VandrelProject) form->VandrelProject->isChange = false;
    form->Free();
    // The coordinate dialogs the panels made for the run go before the context.
    for (TForm* dialog : {static_cast<TForm*>(context.GpsDialog()), static_cast<TForm*>(context.BaseLineCoordDialog())})
      if (dialog) dialog->Free();
    Application->ProcessMessages();
    RegisterPanelMaker(TPanelKind::Project, nullptr);
    RegisterPanelMaker(TPanelKind::BaseLine, nullptr);
    EXPECT_EQ(TDialogScript::Pending(), 0);
    TDialogScript::Reset();
  }

  TVandrelProject& Project() { return *form->VandrelProject; }
  TSite* Site(int i = 0) { return Project().GetSite(i); }
  QString Path(const QString& name) const { return QDir(dir.path()).filePath(name); }

  // Real data files added to a site in that order.
  void AddFiles(TSite* site, int n, const QString& prefix) {
    QStringList names;
    for (int i = 0; i < n; ++i)
      names << profile_fields::WriteProfileFile(QDir(dir.path()), QStringLiteral("%1%2.dezo").arg(prefix).arg(i),
                                                profile_fields::PlacedProfileFields(16 + 8 * i));
    site->AddProfilesNoSort(QString(), names, nullptr);
  }

  TProjectPropertyFrame* ShowProjectPanel() {
    form->ShowProjectFrame();
    return dynamic_cast<TProjectPropertyFrame*>(form->curFrame);
  }
  TPropertyBaseLineFrame* ShowSitePanel(int site = 0) {
    form->ShowBaseLineFrame(site, nullptr);
    return dynamic_cast<TPropertyBaseLineFrame*>(form->curFrame);
  }

  QTemporaryDir dir;
  TFakeWindowHost host;
  TFakeReportWindow report;
  TFake3DViewWindow view;
  TPlanningContext context;
  TProjectForm* form = nullptr;
};

}  // namespace property_panels_env
