// Sites and the project (first part): creation values, the selected site, the
// channel-group table, and the project window's interfaces that the model uses.

#include "platform/ui/chart.h"
#include "platform/ui/forms.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "project/planning_shell.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/profiledata/record_fixture_builders.h"
#include "tests/project/project_window_fake.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace site_project_test {

// A shell whose zoom choice can be changed between two site creations. The context holds a pointer
// to it, so a new value of zoom counts for the next site without another SetShell.
class TZoomShell : public IPlanningShell {
public:
  int32_t zoom = 0;
  bool SwitchGPS() const override { return true; }
  int32_t iniZoom() const override { return zoom; }
  TVandrelProject* ActiveProject() const override { return nullptr; }
};

// The expected factors follow 10000 / (zoom + 1), rounded: choice 2 gives 10000 / 3 = 3333, and
// 19998 gives 10000 / 19999, just over a half, so 1. From 19999 on the quotient rounds to 0, which
// is no usable factor, and 2000 takes its place. The same 2000 covers -1, where the divisor would
// be 0, and 2147483647, where adding 1 does not fit in 32 bits.
TEST(SiteCreation, ZoomFactorFromTheMainWindowsChoice) {
  TZoomShell shell;
  TPlanningContext context;
  context.SetShell(&shell);
  TVandrelProject project(nullptr, {}, &context);
  const struct {
    int32_t zoom;
    int32_t factor;
  } cases[] = {{0, 10000}, {1, 5000}, {2, 3333}, {3, 2500}, {-1, 2000}, {19998, 1}, {19999, 2000}, {20000, 2000}, {2147483647, 2000}};
  for (const auto& c : cases) {
    // The choice is set after the project exists but before the site does, so the factor has to be
    // read while the site is created.
    shell.zoom = c.zoom;
    const TSite* site = new TSite(&project);
    EXPECT_EQ(site->ZoomFactor, c.factor) << c.zoom;
  }
  // Without a main window: choice 2.
  TSite site(nullptr);
  EXPECT_EQ(site.ZoomFactor, 3333);
}

TEST(SiteCreation, CreationValues) {
  TVandrelProject project(nullptr);
  project.AddSite();
  TSite* second = project.GetSite(project.AddSite());
  // The second site is the one examined because its title counts from 1 and its Index from 0:
  // "Site2" goes with 1.
  EXPECT_EQ(second->Title(), QStringLiteral("Site2"));
  EXPECT_EQ(second->Index, 1);
  EXPECT_EQ(second->TypeSite(), tsRelative);
  EXPECT_EQ(second->SelectedProfileIndex, -1);
  EXPECT_EQ(second->EtalonProportionalCoefic, 1);
  EXPECT_TRUE(second->ShowArrow && second->ShowPolyLine && second->ShowMarkerComment);
  EXPECT_EQ(second->BaseLineSeries->SeriesColor(), static_cast<TColor>(0xFF0000));
  EXPECT_EQ(second->ArrowSeries->ArrowWidth(), 9);
  EXPECT_EQ(second->ArrowSeries->ArrowHeight(), 12);
  EXPECT_EQ(second->ArrowSeries->Tag(), 100);
  EXPECT_EQ(second->MarkSeries->SeriesColor(), static_cast<TColor>(255));
  EXPECT_EQ(second->BaseLine->Length(), 1000000);
  // A site without profiles answers with null and -1 instead of failing, and -1 is also the value
  // of SelectedProfileIndex when nothing is selected.
  EXPECT_EQ(second->Profile(0), nullptr);
  EXPECT_EQ(second->GetIndexProfile(nullptr), -1);
}

TEST(ProjectSites, SelectionFlagsExactlyOneSite) {
  TFakeProjectWindow window;
  auto* project = new TVandrelProject(&window, window.Parts(), &window.context);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(project->AddSite(), i);
  EXPECT_EQ(window.menuBuilds, 3 * 2) << "each addition selects and rebuilds the menu";
  EXPECT_TRUE(project->isChange);
  EXPECT_EQ(project->SelectedSite(), project->GetSite(2));

  // The rows build on one another, so their order matters. An index past the end is refused and
  // leaves the previous row's selection: 5 after 1 stays 1, and 3 after 0 stays 0, as three sites
  // end at index 2. Only -1 clears the selection, and with it every flag.
  const struct {
    int value;
    int stored;
    std::vector<bool> flags;
  } steps[] = {{1, 1, {false, true, false}}, {5, 1, {false, true, false}}, {-1, -1, {false, false, false}},
               {0, 0, {true, false, false}}, {3, 0, {true, false, false}}};
  for (const auto& s : steps) {
    // The menu is rebuilt once per call, even when the index is refused or already selected.
    const int before = window.menuBuilds;
    project->SetSelectedSiteIndex(s.value);
    EXPECT_EQ(project->SelectedSiteIndex(), s.stored) << s.value;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(project->GetSite(i)->selected, s.flags[i]) << s.value << " site " << i;
    EXPECT_EQ(window.menuBuilds, before + 1);
  }
  EXPECT_EQ(project->GetSite(-1), nullptr);
  EXPECT_EQ(project->GetSite(3), nullptr);
  project->SetSelectedSiteIndex(-1);
  EXPECT_EQ(project->SelectedSite(), nullptr);
  // Freeing the sites leaves a project that can still be asked for its count, and that must still
  // be deleted afterwards.
  project->FreeObjects();
  EXPECT_EQ(project->SitesCount(), 0);
  delete project;
}

TEST(ProjectGroups, DeviceParamsAndOffsets) {
  TVandrelProject project(nullptr);
  int32_t group = 0;
  // The group number comes back through the last argument and counts from 1, while the table
  // GroupFrn and the index from GroupFrnFind count from 0: B.frn is group 2 at index 1.
  project.SetFrnDeviceXYZ(1, 2, 3, QStringLiteral("/d/A.frn"), group);
  EXPECT_EQ(group, 1);
  project.SetFrnDeviceXYZ(4, 5, 6, QStringLiteral("/d/B.frn"), group);
  EXPECT_EQ(group, 2);
  // Type and serial number go into the group that B.frn already has. They must leave its offsets
  // 4, 5, 6 alone, which are read back further down.
  project.SetFrnGPRDeviceParam(7, 8, QStringLiteral("/d/B.frn"), 0);
  // Adding a file that already has a group changes nothing, so the count stays at 2.
  project.GroupFrnAdd(QStringLiteral("/d/A.frn"));
  EXPECT_EQ(project.CountGroupRadar(), 2);
  int index = -1;
  ASSERT_TRUE(project.GroupFrnFind(QStringLiteral("/d/B.frn"), index));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(project.GroupFrn[1].NumGroup, 1);
  // A name in other letters is another file, which has no group.
  EXPECT_FALSE(project.GroupFrnFind(QStringLiteral("/D/B.FRN"), index));
  int32_t type = -1, serial = -1, x = -1, y = -1, z = -1;
  project.GetFrnGPRDeviceParam(QStringLiteral("/d/B.frn"), 0, type, serial);
  EXPECT_EQ(type, 7);
  EXPECT_EQ(serial, 8);
  // type and serial still hold 7 and 8 when the loop begins, so the zeros show that the getter
  // writes its outputs for an unknown file too.
  for (const char* unknown : {"/d/b.frn", "/d/C.frn"}) {
    project.GetFrnGPRDeviceParam(QString::fromLatin1(unknown), 0, type, serial);
    EXPECT_EQ(type, 0) << unknown;
    EXPECT_EQ(serial, 0) << unknown;
  }
  project.GetFrnDeviceXYZ(QStringLiteral("/d/B.frn"), 1, x, y, z);
  EXPECT_EQ((std::vector<int32_t>{x, y, z}), (std::vector<int32_t>{4, 5, 6}));
  // The number passed is 1 as in the call before, yet the result is zeros instead of 4, 5, 6: the
  // number alone does not find a group, the file name has to match.
  project.GetFrnDeviceXYZ(QStringLiteral("/d/b.frn"), 1, x, y, z);
  EXPECT_EQ((std::vector<int32_t>{x, y, z}), (std::vector<int32_t>{0, 0, 0}));
  // A new type for a new file adds its group with zero offsets.
  project.SetFrnGPRDeviceParam(1, 2, QStringLiteral("/d/C.frn"), 0);
  project.GetFrnDeviceXYZ(QStringLiteral("/d/C.frn"), 3, x, y, z);
  EXPECT_EQ((std::vector<int32_t>{x, y, z}), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(project.GetFileNameFRN(3), QStringLiteral("/d/C.frn"));
  EXPECT_EQ(project.CountGroupRadar(), 3);
}

TEST(ProfileTrackSeries, CopiesTheWindowsTemplateOntoThePlanChart) {
  SetAcquisitionShell(nullptr);
  QTemporaryDir dir;
  record_fixtures::TRecordFields f;
  f.longTrace = 4;
  f.minTrace = 0;
  f.maxTrace = 10;
  f.incl.resize(10);
  f.wasFlip = false;
  // Two fixes on one longitude, 0.0010 minutes of latitude apart, which is a track of a little
  // under 2 m running due north.
  f.nmea = "1=$GPGGA,120000.00,5030.0000,N,03030.0000,E,1,08,0.9,100.0,M,0.0,M,,*47\r\n"
           "2=$GPGGA,120000.00,5030.0010,N,03030.0000,E,1,08,0.9,100.0,M,0.0,M,,*47";
  f.FillRaw();
  const QString file = dir.filePath(QStringLiteral("g.dezo"));
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(record_fixtures::BuildWgpr(f, 42));
  // Closing writes out what QFile still buffers; the profile opens the same path by name right
  // after.
  out.close();

  TFakeProjectWindow window;
  TVandrelProject project(&window, window.Parts(), &window.context);
  TSite* site = project.GetSite(project.AddSite());
  // The site is named as owner and frees the profile, so the test does not delete it.
  auto* p = new TProfile(file, site);
  site->AddProfile(p);
  ASSERT_TRUE(p->isGPS());
  ASSERT_NE(p->Gps().GPStrack(), nullptr);
  EXPECT_EQ(p->Gps().GPStrack()->Owner(), site);
  EXPECT_EQ(p->Gps().GPStrack()->ParentChart(), window.chart);
  // The tag carries the address of the profile, so that code holding only the clicked series can
  // get back to it.
  EXPECT_EQ(p->Gps().GPStrack()->Tag(), reinterpret_cast<intptr_t>(p));
  EXPECT_EQ(p->Gps().GPStrack()->SeriesColor(), clBlack);
  EXPECT_EQ(p->Gps().GPStrack()->LinePen()->Width(), 3) << "the template's look";
  // An assertion that stops the test, because the next line calls the handler directly.
  ASSERT_TRUE(p->Gps().GPStrack()->OnClick);
  p->Gps().GPStrack()->OnClick(p->Gps().GPStrack());
  EXPECT_EQ(window.clicks, 1);
  // The arrow of a GPS profile: Stop lies the arrow length above Start.
  EXPECT_NEAR(p->YStop() - p->YStart(), window.context.SizeArrowGPS(), 1e-12);
  EXPECT_EQ(p->XStop(), p->XStart());

  // Without a window the track is on no chart.
  TVandrelProject bare(nullptr);
  TSite* bareSite = bare.GetSite(bare.AddSite());
  auto* alone = new TProfile(file, bareSite);
  bareSite->AddProfile(alone);
  ASSERT_NE(alone->Gps().GPStrack(), nullptr);
  EXPECT_EQ(alone->Gps().GPStrack()->ParentChart(), nullptr);
  // A further profile of the window's site comes after the first.
  auto* second = new TProfile(file, site);
  site->AddProfile(second);
  EXPECT_EQ(site->GetIndexProfile(second), 1);
  EXPECT_EQ(site->Profile(1), second);
}

}  // namespace site_project_test
