#pragma once
// The project window's fixture (project_form_env.h) with the real project and
// base-line panels registered and a site; for the tests of the property panels
// and their dialogs.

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
#include "tests/plan/project_form_env.h"
#include "tests/plan/project_form_probe.h"
#include "tests/project/profile_fields.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

namespace property_panels_env {

class PropertyPanelsTest : public TProjectWindowTest {
protected:
  void SetUp() override {
    RegisterProjectAndBaseLinePanels();
    PanelMakersGoAfterTheTest({TPanelKind::Project, TPanelKind::BaseLine});
    TProjectWindowTest::SetUp();
    if (HasFatalFailure()) return;
    form->AddSite();
  }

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
    return dynamic_cast<TProjectPropertyFrame*>(FormProbe(*form).curFrame);
  }
  TPropertyBaseLineFrame* ShowSitePanel(int site = 0) {
    form->ShowBaseLineFrame(site, nullptr);
    return dynamic_cast<TPropertyBaseLineFrame*>(FormProbe(*form).curFrame);
  }

};

}  // namespace property_panels_env
