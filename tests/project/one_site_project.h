// A project of one site, without a window or an acquisition program, and a
// temporary folder for its data files: what the tests of profiles and their
// saves build on.
#pragma once

#include "profiledata/channel_hooks.h"
#include "project/planning_context.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/profiledata/record_fixtures.h"
#include "tests/project/frn_container_fixture.h"
#include "tests/project/profile_fields.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace profile_fields {

struct TOneSiteProject {
  QTemporaryDir dir;
  // The program around the project: empty unless a test puts fakes in it.
  TPlanningContext context;
  TVandrelProject project{nullptr, {}, &context};
  TSite* site = nullptr;
  TOneSiteProject() {
    SetAcquisitionShell(nullptr);
    site = project.GetSite(project.AddSite());
  }
  // The record of these fields written as the data file `name` in the folder.
  QString Write(const QString& name, const record_fixtures::TRecordFields& f) {
    return WriteProfileFile(QDir(dir.path()), name, f);
  }
  // That file read as a profile and added to the site.
  TProfile* Make(const QString& name, const record_fixtures::TRecordFields& f) {
    auto* p = new TProfile(Write(name, f), site);
    site->AddProfile(p);
    return p;
  }
  // The container written as `name` in the folder (into *file) and added to
  // the site, a profile a channel; its bytes as written.
  QByteArray AddContainer(const QString& name, const frn_fixture::TContainerFields& c, QString* file) {
    *file = dir.filePath(name);
    EXPECT_TRUE(frn_fixture::WriteFile(*file, c.Build()));
    site->AddProfiles({*file}, nullptr, false);
    return frn_fixture::ReadFile(*file);
  }
};

}  // namespace profile_fields
