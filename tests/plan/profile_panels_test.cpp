// The three profile panels in a project window on the offscreen platform, on
// data files written here: single-channel ".dezo" files (some with NMEA
// tracks) and two-channel ".frn" containers.

#include "plan/profile_panels.h"
#include "plan/project_form.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/tree_view.h"
#include "profiledata/channel_store.h"
#include "profiledata/digit_edit.h"
#include "profiledata/setting_data.h"
#include "project/base_line.h"
#include "project/planning_shell.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/plan/plan_window_fakes.h"
#include "tests/plan/project_form_env.h"
#include "tests/plan/project_form_probe.h"
#include "tests/project/frn_container_fixture.h"
#include "tests/project/profile_fields.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <vector>

namespace profile_panels_test {
namespace {

// Drives the panels the way a user would and checks what reaches the profiles, the site order, the
// plan chart and the data files. A test writes files into a temporary directory, adds them to a
// site, shows a panel for one profile, types a value and reads the result back from that profile
// and its neighbours. Show selects the profile before it builds the panel, and Type then fires the
// edit's finish handler, so the calls must come in that order. Stored lengths are integers of 1e-5
// m and stored angles integers of 1e-5 degree, while the edits take metres and degrees. Files and
// tracks hold kTraces traces, one fix per trace.
constexpr int kTraces = 100;

// A GGA sentence at 50 degrees + latMin minutes north, 30 degrees + lonMin east.
QByteArray Gga(double latMin, double lonMin) {
  // Minutes get four decimals and are padded with zeros to seven characters, so 5.5 becomes
  // "05.5000" and follows the degrees as GGA's ddmm.mmmm. The padding holds the field width only
  // for minutes from 0 to below 60.
  return QByteArray("$GPGGA,120000.00,50") + QByteArray::number(latMin, 'f', 4).rightJustified(7, '0') +
         ",N,030" + QByteArray::number(lonMin, 'f', 4).rightJustified(7, '0') + ",E,1,08,0.9,100.0,M,0.0,M,,*47";
}

// A track moving latStep minute north and lonStep east per trace.
QByteArray TrackLines(double latMin, double lonMin, double latStep = 0.0001, double lonStep = 0.0001) {
  // Each line is "trace=sentence", numbered from 0. The default step of 0.0001 minute is about
  // 0.19 m north and 0.12 m east at this latitude. It is also the last decimal Gga prints, so a
  // smaller step would be rounded and neighbouring fixes could coincide.
  QList<QByteArray> lines;
  for (int t = 0; t < kTraces; ++t)
    lines << QByteArray::number(t) + "=" + Gga(latMin + latStep * t, lonMin + lonStep * t);
  return lines.join("\r\n");
}

// Planning shell that reports GPS as switched on and has no active project. SetUp hands it to the
// context before the base fixture's SetUp runs.
class TGpsSwitch : public IPlanningShell {
public:
  bool SwitchGPS() const override { return true; }
  int32_t iniZoom() const override { return 2; }
  TVandrelProject* ActiveProject() const override { return nullptr; }
};

// Fixture with a project window and one empty site. Its helpers write data files, add them, find
// profiles and show panels; site is the default target of Add and Find, and Show works on it
// alone.
class ProfilePanels : public TProjectWindowTest {
protected:
  void SetUp() override {
    SetAcquisitionShell(nullptr);
    context.SetShell(&gps);
    RegisterProfilePanels();
    PanelMakersGoAfterTheTest({TPanelKind::Profile, TPanelKind::ProfileMaster, TPanelKind::ProfileSlave});
    TProjectWindowTest::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so without this check the
    // next lines would go on to use a form that may not exist.
    if (HasFatalFailure()) return;
    form->AddSite();
    site = Project().GetSite(0);
  }

  // A single-channel file at aside offset y (1e-5 m); with a track when gps.
  QString WriteDezo(const QString& name, int32_t y, bool gps = false) {
    // The y offset is in 1e-5 m, so 100000 places the profile 1 m aside. The trace count and the
    // incl array are sized together, and FillRaw comes last, once the fields are set.
    record_fixtures::TRecordFields f = profile_fields::PlacedProfileFields(4);
    f.speedLight = 100;
    f.maxTrace = kTraces;
    f.incl.resize(kTraces);
    f.y = y;
    if (gps) f.nmea = TrackLines(31.0, 31.0);
    f.FillRaw();
    return profile_fields::WriteProfileFile(QDir(dir.path()), name, f);
  }
  // Two channels at dDeviceY 0 and 0.3 m across a device at (deviceX, deviceY).
  // With gps the master holds a track.
  QString WriteFrn(const QString& name, int32_t deviceX, int32_t deviceY, bool gps = false) {
    // Both channels start at 90 degrees (9000000). Only the first record gets NMEA lines when gps
    // is set, so the second channel has no lines of its own in the file.
    frn_fixture::TContainerFields c;
    c.deviceX = deviceX;
    c.deviceY = deviceY;
    for (int ch = 0; ch < 2; ++ch) c.records.push_back(frn_fixture::ChannelFields(0, ch * 30000, 9000000, kTraces, 4));
    if (gps) c.records[0].nmea = TrackLines(31.0, 31.0);
    const QString path = QDir(dir.path()).filePath(name);
    // EXPECT is used because gtest's ASSERT macros cannot return from a function that yields a
    // value. After a failed write the test carries on with the path and fails later.
    EXPECT_TRUE(frn_fixture::WriteFile(path, c.Build()));
    return path;
  }
  void Add(const QStringList& paths, TSite* to = nullptr) { (to ? to : site)->AddProfiles(paths, nullptr, false); }

  // Matches on the end of the stored file name plus the channel number, since a two-channel file
  // yields two profiles with one name. When nothing matches, it records a failure and returns
  // null.
  TProfile* Find(const QString& fileName, int channel = 0, TSite* in = nullptr) {
    for (TProfile* p : (in ? in : site)->Profiles())
      if (p->Settings()->GetFileName().endsWith(fileName) && p->NumChannal == channel) return p;
    ADD_FAILURE() << "no profile " << fileName.toStdString() << " channel " << channel;
    return nullptr;
  }
  // Selects p in the first site and shows its panel of kind.
  template <class Panel>
  Panel* Show(TProfile* p, TPanelKind kind) {
    // The selection comes first because the panel's target below is built from
    // SelectedProfileIndex. p must belong to the first site.
    form->ChangeSelected(0, site->GetIndexProfile(p));
    // Clears the save flags of the site's profiles before the panel appears, so a flag or an
    // enabled Save button seen afterwards comes from the edit under test and not from loading or
    // an earlier case.
    for (TProfile* q : site->Profiles()) q->Settings()->SetNeedForSave(false);
    form->ShowPanel(kind, TPanelTarget{0, site->SelectedProfileIndex, -1, -1, nullptr});
    // The cast gives null when the window shows a panel of another class, which is why callers
    // assert on the result before using it.
    return dynamic_cast<Panel*>(FormProbe(*form).curFrame);
  }
  // Puts the value in the edit and calls its finish handler directly, as leaving the box would.
  // The handler has finished by the time this returns, so results can be checked at once.
  static void Type(TDigitEdit* edit, long double value) {
    edit->SetValueReal(value);
    edit->OnChangeFinish(edit);
  }
  QString SelectedFile() const {
    TProfile* p = site->SelectedProfile();
    return p ? p->Settings()->GetFileName() : QString();
  }
  // Lists the site's profiles in their current order as file name plus channel number, so
  // "array.frn1" is channel 1 of array.frn.
  std::vector<QString> Order() const {
    std::vector<QString> names;
    for (TProfile* p : site->Profiles())
      names.push_back(QFileInfo(p->Settings()->GetFileName()).fileName() + QString::number(p->NumChannal));
    return names;
  }

  TGpsSwitch gps;
  // The project's first site, set in SetUp after the form has added it.
  TSite* site = nullptr;
};

TEST_F(ProfilePanels, TheSinglePanelKeepsTheAngleOffTheBaseLineAndStoresWholeDegrees) {
  Add({WriteDezo(QStringLiteral("a.dezo"), 100000)});
  TProfile* p = site->Profile(0);
  // Angles at 0 or 180 degrees would lie parallel to the base line, so the edit is pushed to the
  // nearest allowed whole degree: 0 shows 1, 179.5 shows 179, -0.5 shows -1. Inside the range the
  // edit keeps its decimals while the setting is rounded: 45.6 stays on show and 46 degrees
  // (4600000) is stored, and 1.5 is stored as 2.
  const struct {
    long double typed, shown;
    int32_t stored;
  } cases[] = {{0, 1, 100000},          {179.5L, 179, 17900000}, {-0.5L, -1, -100000},
               {45.6L, 45.6L, 4600000}, {-180, -179, -17900000}, {1.5L, 1.5L, 200000}};
  for (const auto& c : cases) {
    // The panel is shown again for each case so that Save starts disabled and the check after
    // typing proves this very edit enabled it.
    auto* panel = Show<TProfilePropertyFrame>(p, TPanelKind::Profile);
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->SaveBitBtn->Enabled());
    Type(panel->AngleDigitEdit, c.typed);
    EXPECT_EQ(p->Settings()->GetAngle(), c.stored) << static_cast<double>(c.typed);
    EXPECT_NEAR(static_cast<double>(panel->AngleDigitEdit->ValueReal()), static_cast<double>(c.shown), 1e-9);
    EXPECT_TRUE(panel->SaveBitBtn->Enabled());
    EXPECT_TRUE(p->Settings()->GetNeedForSave());
  }
}

TEST_F(ProfilePanels, TheProfilesAzimuthIsTheBaseLinesLessTheAngleKeptAsComputed) {
  Add({WriteDezo(QStringLiteral("a.dezo"), 100000)});
  TProfile* p = site->Profile(0);
  // In degrees: 90 - 120 = -30 is stored as 330, while 300 - (-100) = 400 is stored as 400. A
  // negative result is brought up by a full turn, but one above 360 is not folded back.
  const struct {
    int32_t baseLine;
    long double angle;
    int32_t azimuth;
  } cases[] = {{9000000, 120, 33000000}, {30000000, -100, 40000000}, {9000000, 30, 6000000}};
  for (const auto& c : cases) {
    site->BaseLine->SetAzimuthBaseLine(c.baseLine);
    auto* panel = Show<TProfilePropertyFrame>(p, TPanelKind::Profile);
    ASSERT_NE(panel, nullptr);
    Type(panel->AngleDigitEdit, c.angle);
    EXPECT_EQ(p->Settings()->GetAzimuth(), c.azimuth) << c.baseLine << " " << static_cast<double>(c.angle);
  }
}

TEST_F(ProfilePanels, AGroupAngleMovesTheOtherChannelsAsideAndAlongTheProfile) {
  Add({WriteDezo(QStringLiteral("a.dezo"), 100000), WriteDezo(QStringLiteral("b.dezo"), 200000)});
  // The selected channel first, the other one after it.
  TProfile* s = site->Profile(0);
  TProfile* o = site->Profile(1);
  // A shared non-zero group number ties the two single-channel files together, so an edit on one
  // moves the other. The device offsets set below put the second channel 0.3 m across the device
  // from the selected one.
  for (TProfile* q : {s, o}) q->SetGroupRadar(7);
  s->dDeviceY = 0;
  o->dDeviceY = 30000;
  // Read before the panel is used, because the check on the other channel's X is a move from this
  // value and not an absolute place.
  const int32_t oldX = o->Settings()->GetStartXShift();
  auto* panel = Show<TProfilePropertyFrame>(s, TPanelKind::Profile);
  ASSERT_NE(panel, nullptr);
  const int32_t sY = s->Settings()->GetStartYShift();
  Type(panel->AngleDigitEdit, 30);
  // The other channel stands after the selected one: d / sin 30 = 0.6 m back
  // along the base line, and 0.3 * (cot 30 - cot 90) m further along the profile.
  EXPECT_EQ(o->Settings()->GetStartYShift(), sY - 60000);
  // In stored units 30000 * cot 30 = 51961.5, rounded to 51962. The old angle of 90 degrees has a
  // cotangent of 0 and takes nothing off.
  EXPECT_EQ(o->Settings()->GetStartXShift(), oldX + 51962);
  EXPECT_EQ(o->Settings()->GetAngle(), 3000000);
  EXPECT_EQ(s->Settings()->GetAngle(), 3000000);
  EXPECT_EQ(o->Settings()->GetAzimuth(), s->Settings()->GetAzimuth());
}

TEST_F(ProfilePanels, AShiftPastThe32BitRangeIsReportedAndNotStored) {
  Add({WriteDezo(QStringLiteral("a.dezo"), 100000), WriteDezo(QStringLiteral("b.dezo"), 200000)});
  // The selected channel second, the other one before it.
  TProfile* first = site->Profile(0);
  TProfile* second = site->Profile(1);
  for (TProfile* q : {first, second}) q->SetGroupRadar(3);
  first->dDeviceY = 0;
  second->dDeviceY = 30000;
  // The largest int32 is 2147483647. In the first case 2147480000 + 60000 = 2147540000 does not
  // fit, so Y is refused. In the second, Y fits at 160000, but the sine of 180 degrees is almost
  // zero in floating point and the X move becomes far too large.
  const struct {
    const char* name;
    int32_t selectedY;     // the selected (second) channel's aside offset
    int32_t otherAngle;    // the first channel's stored angle
    const char* message;
  } cases[] = {
      // The first channel stands before the selected one: 0.6 m further aside.
      {"aside", 2147480000, 9000000, "Profile[0].StartYShift=1"},
      // An angle of 180 degrees has a cotangent near infinity.
      {"along", 100000, 18000000, "Profile[0].StartXShift="},
  };
  for (const auto& c : cases) {
    second->Settings()->SetStartYShift(c.selectedY);
    first->Settings()->SetStartYShift(500000);
    first->Settings()->SetStartXShift(700000);
    first->Settings()->SetAngle(c.otherAngle);
    auto* panel = Show<TProfilePropertyFrame>(second, TPanelKind::Profile);
    ASSERT_NE(panel, nullptr) << c.name;
    // Drops the dialogs recorded in the previous case, so that the count of one below belongs to
    // this case alone.
    TDialogScript::Reset();
    // The answer has to be queued before typing, because the message box opens while the finish
    // handler is still running.
    TDialogScript::QueueAnswer(mrOk);
    Type(panel->AngleDigitEdit, 30);
    const std::vector<TShownDialog> shown = TDialogScript::Shown();
    ASSERT_EQ(shown.size(), 1u) << c.name;
    EXPECT_TRUE(shown[0].Text.startsWith(QLatin1String(c.message))) << c.name << ": " << shown[0].Text.toStdString();
    if (std::string(c.name) == "aside") {
      EXPECT_EQ(first->Settings()->GetStartYShift(), 500000);
      EXPECT_NE(first->Settings()->GetStartXShift(), 700000);  // the other offset still moved
    } else {
      // The two offsets are checked one by one: the refused X keeps its old value, and Y still
      // takes its new place 0.6 m beyond the selected profile.
      EXPECT_EQ(first->Settings()->GetStartXShift(), 700000);
      EXPECT_EQ(first->Settings()->GetStartYShift(), c.selectedY + 60000);
    }
  }
}

TEST_F(ProfilePanels, XOfAGpsProfileShiftsEveryProfileOfEverySite) {
  form->AddSite();
  TSite* other = Project().GetSite(1);
  // Only track.dezo has a track. The plain profile beside it and the one in the second site are
  // there to show that the shift reaches profiles without GPS and other sites too.
  Add({WriteDezo(QStringLiteral("track.dezo"), 100000, true), WriteDezo(QStringLiteral("plain.dezo"), 300000)});
  Add({WriteDezo(QStringLiteral("far.dezo"), 400000)}, other);
  TProfile* track = Find(QStringLiteral("track.dezo"));
  ASSERT_TRUE(track->isGPS());
  ASSERT_NE(track->Gps().GPStrack(), nullptr);
  std::vector<std::pair<TProfile*, int32_t>> before;
  for (TProfile* p : {Find(QStringLiteral("plain.dezo")), Find(QStringLiteral("far.dezo"), 0, other)})
    before.emplace_back(p, p->Settings()->GetStartXShift());
  auto* panel = Show<TProfilePropertyFrame>(track, TPanelKind::Profile);
  ASSERT_NE(panel, nullptr);
  const int32_t oldX = track->Settings()->GetStartXShift();
  const double oldTrackY = track->Gps().GPStrack()->YValue(0);
  // The second site was added last, so this confirms that Show went back to the first one before
  // the edit is made.
  ASSERT_EQ(Project().SelectedSiteIndex(), 0);
  Type(panel->XOffsetDigitEdit, oldX / 100000.0L + 5);
  EXPECT_EQ(track->Settings()->GetStartXShift(), oldX + 500000);
  for (const auto& [p, x] : before) EXPECT_EQ(p->Settings()->GetStartXShift(), x + 500000);
  // The track was rebuilt from the moved offsets, and the first site stays selected.
  EXPECT_NEAR(track->Gps().GPStrack()->YValue(0) - oldTrackY, 5.0, 1e-6);
  EXPECT_EQ(Project().SelectedSiteIndex(), 0);
  EXPECT_EQ(site->SelectedProfile(), track);
}

TEST_F(ProfilePanels, YReordersTheSiteAlongTheBaseLineAndKeepsTheProfileSelected) {
  Add({WriteDezo(QStringLiteral("p1.dezo"), 100000), WriteDezo(QStringLiteral("p2.dezo"), 200000),
       WriteDezo(QStringLiteral("p3.dezo"), 300000)});
  // A site lists its profiles from the largest aside offset to the smallest. Moving p2 from 2 m to
  // 5 m therefore takes it past p3 at 3 m to the front, and its index changes from 1 to 0.
  ASSERT_EQ(Order(), (std::vector<QString>{"p3.dezo0", "p2.dezo0", "p1.dezo0"}));
  TProfile* moved = Find(QStringLiteral("p2.dezo"));
  auto* panel = Show<TProfilePropertyFrame>(moved, TPanelKind::Profile);
  ASSERT_NE(panel, nullptr);
  Type(panel->YOffsetDigitEdit, 5);
  EXPECT_EQ(moved->Settings()->GetStartYShift(), 500000);
  EXPECT_EQ(Order(), (std::vector<QString>{"p2.dezo0", "p3.dezo0", "p1.dezo0"}));
  EXPECT_EQ(site->SelectedProfileIndex, 0);
  EXPECT_EQ(site->SelectedProfile(), moved);
  // The selection has to follow the profile and not its old index, in the site and in the tree
  // alike. The node's data must point at the moved profile.
  TTreeNode* node = FormProbe(*form).PrjTreeView->Selected();
  ASSERT_NE(node, nullptr);
  ASSERT_NE(form->NodeData(node), nullptr);
  EXPECT_EQ(form->NodeData(node)->Object, moved);
}

TEST_F(ProfilePanels, TheMasterPlacesEachChannelFromTheDeviceAndTheAngle) {
  // The device stands at X 2 m and Y 4 m. Channel 0 sits on the device itself, so a new angle
  // leaves it in place, while channel 1 at 0.3 m is laid out afresh: 0.3 / sin 30 = 0.6 m aside
  // and 0.3 * cot 30 = 0.51962 m back.
  const QString frn = WriteFrn(QStringLiteral("array.frn"), 200000, 400000);
  Add({frn});
  TProfile* master = Find(QStringLiteral("array.frn"), 0);
  TProfile* slave = Find(QStringLiteral("array.frn"), 1);
  ASSERT_EQ(master->ModeRadar(), 1);
  ASSERT_EQ(slave->dDeviceY, 30000);
  auto* panel = Show<TProfilePropertyMasterFrame>(master, TPanelKind::ProfileMaster);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->YOffsetDigitEdit->ValueReal(), 4.0L);  // the device's offsets, not the channel's
  Type(panel->AngleDigitEdit, 30);
  EXPECT_EQ(slave->Settings()->GetStartYShift(), 400000 + 60000);
  EXPECT_EQ(slave->Settings()->GetStartXShift(), 200000 - 51962);
  EXPECT_EQ(master->Settings()->GetStartYShift(), 400000);
  EXPECT_EQ(master->Settings()->GetStartXShift(), 200000);
  EXPECT_EQ(slave->Settings()->GetAngle(), 3000000);
  // The labels are refreshed by the same edit: the angle is shown in whole degrees and the offsets
  // with two decimals.
  EXPECT_EQ(panel->AngleLabel->Caption(), QStringLiteral("30"));
  EXPECT_EQ(panel->YOffsetLabel->Caption(), QStringLiteral("4.00"));
}

// The master's offset boxes lie inside its Device frame: a click on each
// reaches the box, not the frame drawn over it.
TEST_F(ProfilePanels, TheMastersOffsetBoxesTakeTheClick) {
  Add({WriteFrn(QStringLiteral("array.frn"), 200000, 400000)});
  auto* panel = Show<TProfilePropertyMasterFrame>(Find(QStringLiteral("array.frn"), 0), TPanelKind::ProfileMaster);
  ASSERT_NE(panel, nullptr);
  for (TDigitEdit* edit : {panel->XOffsetDigitEdit, panel->YOffsetDigitEdit, panel->ZOffsetDigitEdit,
                           panel->AngleDigitEdit})
    EXPECT_TRUE(TakesClickAtItsCentre(*edit)) << edit->Hint().toStdString();
}

TEST_F(ProfilePanels, AMasterAngleThatPushesAChannelPastTheRangeLeavesItsShift) {
  // The channel 0.3 m aside fits; at 30 degrees it would stand 0.6 m aside.
  const QString frn = WriteFrn(QStringLiteral("edge.frn"), 0, 2147443647);
  Add({frn});
  TProfile* master = Find(QStringLiteral("edge.frn"), 0);
  TProfile* slave = Find(QStringLiteral("edge.frn"), 1);
  const int32_t slaveY = slave->Settings()->GetStartYShift();
  auto* panel = Show<TProfilePropertyMasterFrame>(master, TPanelKind::ProfileMaster);
  ASSERT_NE(panel, nullptr);
  TDialogScript::QueueAnswer(mrOk);
  Type(panel->AngleDigitEdit, 30);
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  // The message names the profile by its index in the site. It is looked up here because the order
  // by aside offset, not the channel number, decides that index.
  EXPECT_EQ(shown[0].Text, QStringLiteral("Profile[%1].StartYShift=1").arg(site->GetIndexProfile(slave)));
  EXPECT_EQ(slave->Settings()->GetStartYShift(), slaveY);
  EXPECT_EQ(master->Settings()->GetStartYShift(), 2147443647);
  // The new angle is stored on the channel even though its shift was refused.
  EXPECT_EQ(slave->Settings()->GetAngle(), 3000000);
}

TEST_F(ProfilePanels, AMasterYReordersTheSiteAndKeepsTheMasterSelected) {
  Add({WriteDezo(QStringLiteral("single.dezo"), 300000), WriteFrn(QStringLiteral("array.frn"), 0, 100000)});
  TProfile* master = Find(QStringLiteral("array.frn"), 0);
  TProfile* slave = Find(QStringLiteral("array.frn"), 1);
  // The channels stand at 1 m and 1.3 m, so channel 1 comes before channel 0 and both follow the
  // single profile at 3 m.
  ASSERT_EQ(Order(), (std::vector<QString>{"single.dezo0", "array.frn1", "array.frn0"}));
  auto* panel = Show<TProfilePropertyMasterFrame>(master, TPanelKind::ProfileMaster);
  ASSERT_NE(panel, nullptr);
  const int32_t slaveY = slave->Settings()->GetStartYShift();
  Type(panel->YOffsetDigitEdit, 5);
  // The typed 5 m is the device's new place. It moved by 4 m from 1 m, and the other channel moves
  // by the same 400000 and keeps its distance to the master.
  EXPECT_EQ(slave->Settings()->GetStartYShift(), slaveY + 400000);
  // The device now stands 5 m aside, beyond the single profile's 3 m.
  EXPECT_EQ(Order(), (std::vector<QString>{"array.frn1", "array.frn0", "single.dezo0"}));
  EXPECT_EQ(site->SelectedProfile(), master);
  int32_t x = 0, y = 0, z = 0;
  // Reads the device position back through the project, to show that the typed value was kept for
  // the device and not only for its channels.
  Project().GetFrnDeviceXYZ(master->Settings()->GetFileName(), 0, x, y, z);
  EXPECT_EQ(y, 500000);
}

TEST_F(ProfilePanels, AMasterZGivesEveryChannelTheDeviceHeight) {
  Add({WriteFrn(QStringLiteral("array.frn"), 0, 100000)});
  TProfile* master = Find(QStringLiteral("array.frn"), 0);
  auto* panel = Show<TProfilePropertyMasterFrame>(master, TPanelKind::ProfileMaster);
  ASSERT_NE(panel, nullptr);
  // A negative height is stored with its sign, -1.25 m as -125000. Both channels take the same
  // value and both are marked for saving, since the height belongs to the device.
  Type(panel->ZOffsetDigitEdit, -1.25L);
  for (TProfile* p : site->Profiles()) {
    EXPECT_EQ(p->Settings()->GetStartZShift(), -125000);
    EXPECT_TRUE(p->Settings()->GetNeedForSave());
  }
  EXPECT_EQ(panel->ZOffsetLabel->Caption(), QStringLiteral("-1.25"));
  EXPECT_TRUE(panel->SaveBitBtn->Enabled());
}

TEST_F(ProfilePanels, BlurGpsSmoothsTheTrackShownOnThePlan) {
  Add({WriteDezo(QStringLiteral("track.dezo"), 100000, true)});
  TProfile* track = site->Profile(0);
  ASSERT_TRUE(track->isGPS());
  ASSERT_EQ(track->Gps().GPStrack()->Count(), kTraces);
  // A jump of one fix 10 m off the line.
  std::vector<double> x = track->Gps().xGPS();
  x[50] += 10;
  track->Gps().SetTrack(x, track->Gps().yGPS());
  track->Gps().RefillSeries();
  // On an even, straight track a fix lies midway between its neighbours, so the distance from
  // their mean measures the jump alone, without the slope of the line.
  const double line = (track->Gps().GPStrack()->XValue(49) + track->Gps().GPStrack()->XValue(51)) / 2;
  ASSERT_NEAR(track->Gps().GPStrack()->XValue(50) - line, 10, 1e-6);
  auto* panel = Show<TProfilePropertyFrame>(track, TPanelKind::Profile);
  ASSERT_NE(panel, nullptr);
  panel->RunBlurGPSBitBtn->Click();
  ASSERT_EQ(track->Gps().GPStrack()->Count(), kTraces);
  // Smoothing must lower the 10 m jump below 3 m without wiping it out, so some of it has to stay
  // above 0.5 m.
  EXPECT_LT(track->Gps().GPStrack()->XValue(50) - line, 3);
  EXPECT_GT(track->Gps().GPStrack()->XValue(50) - line, 0.5);
  // The chart series and the stored track must agree after the blur, checked at both ends and at
  // the jump.
  for (int k : {0, 50, kTraces - 1})
    EXPECT_EQ(track->Gps().GPStrack()->XValue(k), track->Gps().xGPS()[static_cast<size_t>(k)]);
}

TEST_F(ProfilePanels, BlurGpsOnTheMasterRedrawsTheGroupsOtherTracksParallel) {
  Add({WriteFrn(QStringLiteral("array.frn"), 0, 0, true)});
  // The file holds NMEA lines for the master only. This call is what gives the other channel a
  // track, as the assertions below require.
  form->SetSinhronizeGPSprofiles();
  TProfile* master = Find(QStringLiteral("array.frn"), 0);
  TProfile* slave = Find(QStringLiteral("array.frn"), 1);
  ASSERT_TRUE(master->isGPS());
  ASSERT_TRUE(slave->isGPS());
  ASSERT_EQ(slave->Gps().GPStrack()->Count(), kTraces);
  // Distance of fix 50 from the mean of its neighbours along the chart's X axis. It is near 0 on
  // an even, straight track.
  const auto bump = [](const TFastLineSeries& t) { return t.XValue(50) - (t.XValue(49) + t.XValue(51)) / 2; };
  ASSERT_NEAR(bump(*slave->Gps().GPStrack()), 0, 1e-6);
  std::vector<double> x = master->Gps().xGPS();
  x[50] += 10;
  master->Gps().SetTrack(x, master->Gps().yGPS());
  master->Gps().RefillSeries();
  auto* panel = Show<TProfilePropertyMasterFrame>(master, TPanelKind::ProfileMaster);
  ASSERT_NE(panel, nullptr);
  panel->RunBlurGPSBitBtn->Click();
  // The master's smoothed bump, carried over to the other channel's track.
  const double smoothed = bump(*master->Gps().GPStrack());
  // The lower bound makes the next comparison count: without a real bump on the master, two flat
  // tracks would agree trivially.
  EXPECT_GT(smoothed, 0.01);
  EXPECT_LT(smoothed, 3);
  EXPECT_NEAR(bump(*slave->Gps().GPStrack()), smoothed, smoothed / 5);
  ASSERT_EQ(slave->Gps().GPStrack()->Count(), kTraces);
}

// The master's "Blur GPS" lays each other channel's track beside the master's.
// Here the device stands well north and east of the origin, the track runs
// south-west and the second channel stands 10 m west of the master: its track
// lies 10 m to the track's north-west side. Zooming to that channel shows it,
// about its size, and fitting the plan to the project covers it.
TEST_F(ProfilePanels, AfterBlurGpsZoomAndFitShowTheTrackLaidBesideTheMasters) {
  // Both channels hold the lines, as an aligned group saves them.
  frn_fixture::TContainerFields c;
  c.deviceX = 40000000;  // 400 m north
  c.deviceY = 2000000;   // 20 m east
  for (int ch = 0; ch < 2; ++ch) {
    // A negative device offset puts the channel on the west side: -1000000 units are 10 m west of
    // the master.
    c.records.push_back(frn_fixture::ChannelFields(0, -ch * 1000000, 9000000, kTraces, 4));
    // About 0.36 m south and as much west a trace.
    c.records.back().nmea = TrackLines(31.0, 31.0, -0.0002, -0.0003);
  }
  const QString path = QDir(dir.path()).filePath(QStringLiteral("lines.frn"));
  ASSERT_TRUE(frn_fixture::WriteFile(path, c.Build()));
  Add({path});
  TProfile* master = Find(QStringLiteral("lines.frn"), 0);
  TProfile* slave = Find(QStringLiteral("lines.frn"), 1);
  ASSERT_TRUE(master && slave && master->isGPS() && slave->isGPS());
  auto* panel = Show<TProfilePropertyMasterFrame>(master, TPanelKind::ProfileMaster);
  ASSERT_NE(panel, nullptr);
  panel->RunBlurGPSBitBtn->Click();

  // The master's smoothed track is straight within millimetres: the slave's is
  // each of its points moved 10 m along the normal on the side of the slave's
  // start.
  const std::vector<double>& mx = master->Gps().xGPS();
  const std::vector<double>& my = master->Gps().yGPS();
  ASSERT_EQ(mx.size(), size_t{kTraces});
  const double dx = mx.back() - mx.front(), dy = my.back() - my.front();
  ASSERT_LT(dx, -5);
  ASSERT_LT(dy, -5);
  const double len = std::hypot(dx, dy);
  // The direction turned by a quarter and scaled to length 1. A line has two such normals, so the
  // dot product with the way from the master's start to the slave's picks the side: here the first
  // one points south-east and is flipped to north-west.
  double nx = -dy / len, ny = dx / len;
  const double sideX = static_cast<double>(slave->XStart() - master->XStart());
  const double sideY = static_cast<double>(slave->YStart() - master->YStart());
  ASSERT_NEAR(std::hypot(sideX, sideY), 10, 1e-6);
  if (nx * sideX + ny * sideY < 0) nx = -nx, ny = -ny;
  std::vector<double> ex, ey;
  for (size_t i = 0; i < mx.size(); ++i) {
    ex.push_back(mx[i] + 10 * nx);
    ey.push_back(my[i] + 10 * ny);
  }
  ASSERT_EQ(slave->Gps().xGPS().size(), ex.size());
  for (size_t i = 0; i < ex.size(); ++i) {
    ASSERT_NEAR(slave->Gps().xGPS()[i], ex[i], 0.01) << i;
    ASSERT_NEAR(slave->Gps().yGPS()[i], ey[i], 0.01) << i;
  }
  const auto [xMin, xMax] = std::minmax_element(ex.begin(), ex.end());
  const auto [yMin, yMax] = std::minmax_element(ey.begin(), ey.end());
  // Makes sure the track really lies far from the origin, so a view that merely stayed around the
  // origin could not pass the checks below.
  ASSERT_GT(*yMax, 300);

  // The slave is selected first because the zoom command works on the selected channel.
  form->ChangeSelected(0, site->GetIndexProfile(slave));
  FormProbe(*form).ZoomCenter->Execute();
  TPlanRange v = form->PlanView();
  ExpectViewShows(v, ex, ey);
  // A metre to spare around the track; the other axis takes the plot's shape.
  const double w = static_cast<double>(v.Xmax - v.Xmin), h = static_cast<double>(v.Ymax - v.Ymin);
  // The 2 added to each size is one metre on both sides. Only one axis can match it exactly, as
  // the other is widened to fit the plot, so the smaller of the two differences is tested.
  const double tw = *xMax - *xMin + 2, th = *yMax - *yMin + 2;
  EXPECT_LT(std::min(std::fabs(w - tw), std::fabs(h - th)), 0.05) << w << " x " << h;

  FormProbe(*form).ZoomXY->Execute();
  ExpectViewShows(form->PlanView(), ex, ey);
}

TEST_F(ProfilePanels, TheEnableRulesFollowTheSiteTheGroupAndTheTrack) {
  Add({WriteDezo(QStringLiteral("a.dezo"), 100000), WriteDezo(QStringLiteral("g.dezo"), 200000, true)});
  TProfile* plain = Find(QStringLiteral("a.dezo"));
  TProfile* track = Find(QStringLiteral("g.dezo"));
  const struct {
    const char* name;
    TProfile* p;
    TTypeSite siteType;
    int group, mode;
    bool x, y, z, azimuth, angle;
  } cases[] = {
      {"relative", plain, tsRelative, 0, 0, true, true, true, false, true},
      {"absolute", plain, tsAbsolute, 0, 0, true, true, true, true, false},
      {"slave of a group", plain, tsRelative, 2, 2, false, false, false, false, false},
      {"gps", track, tsRelative, 0, 0, true, true, false, false, false},
  };
  for (const auto& c : cases) {
    // Site type, group and mode are set before Show, so the panel opens with the case's state
    // already in place.
    site->SetTypeSite(c.siteType);
    c.p->SetGroupRadar(c.group);
    c.p->SetModeRadar(static_cast<uint8_t>(c.mode));
    auto* panel = Show<TProfilePropertyFrame>(c.p, TPanelKind::Profile);
    ASSERT_NE(panel, nullptr) << c.name;
    EXPECT_EQ(panel->XOffsetDigitEdit->Enabled(), c.x) << c.name;
    EXPECT_EQ(panel->YOffsetDigitEdit->Enabled(), c.y) << c.name;
    EXPECT_EQ(panel->ZOffsetDigitEdit->Enabled(), c.z) << c.name;
    EXPECT_EQ(panel->AzimuthDigitEdit->Enabled(), c.azimuth) << c.name;
    EXPECT_EQ(panel->AngleDigitEdit->Enabled(), c.angle) << c.name;
    EXPECT_EQ(panel->FileNameLabel->Text(), c.p->Settings()->GetFileName()) << c.name;
    // Three cases share one profile, so group and mode go back to 0 before the next case.
    c.p->SetGroupRadar(0);
    c.p->SetModeRadar(0);
  }
}

// Each offset edit has its caption on its row, the hidden azimuth edit too,
// which keeps its caption hidden with it.
TEST_F(ProfilePanels, EveryOffsetEditHasItsCaptionOnItsRow) {
  Add({WriteDezo(QStringLiteral("a.dezo"), 100000)});
  auto* panel = Show<TProfilePropertyFrame>(Find(QStringLiteral("a.dezo")), TPanelKind::Profile);
  ASSERT_NE(panel, nullptr);
  const struct {
    TDigitEdit* edit;
    const char* caption;
  } cases[] = {{panel->XOffsetDigitEdit, "By course,m"},
               {panel->YOffsetDigitEdit, "Aside, m"},
               {panel->ZOffsetDigitEdit, "By height, m"},
               {panel->AngleDigitEdit, "Angle, °"},
               {panel->AzimuthDigitEdit, "Azimuth, °"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    TWinControl* parent = c.edit->Parent();
    ASSERT_NE(parent, nullptr);
    TControl* caption = nullptr;
    for (int i = 0; i < parent->ControlCount(); ++i) {
      auto* label = dynamic_cast<TLabel*>(parent->Controls(i));
      // The captions are compared as UTF-8 because the degree sign takes more than one byte.
      // Controls that are not labels fail the cast and are passed over.
      if (label && label->Caption() == QString::fromUtf8(c.caption)) caption = label;
    }
    ASSERT_NE(caption, nullptr);
    EXPECT_LT(caption->Left() + caption->Width(), c.edit->Left() + 1) << "left of its edit";
    // The tops need not be equal: a difference smaller than the edit's height still counts as the
    // same row.
    EXPECT_LT(std::abs(caption->Top() - c.edit->Top()), c.edit->Height()) << "on the edit's row";
    EXPECT_EQ(caption->Visible(), c.edit->Visible());
  }
  EXPECT_FALSE(panel->AzimuthDigitEdit->Visible());
}

TEST_F(ProfilePanels, TheOffsetLabelsShowCentimetresOrMillimetresByTheTopoDevice) {
  Add({WriteFrn(QStringLiteral("array.frn"), 0, 123456)});
  TProfile* slave = Find(QStringLiteral("array.frn"), 1);
  // The channel stands at 123456 + 30000 = 153456 units, or 1.53456 m. It reads 1.53 with two
  // decimals and 1.535 with three.
  const struct {
    TTopoType topo;
    const char* aside;
  } cases[] = {{ttWheel, "1.53"}, {ttUnitWheelA, "1.535"}};
  for (const auto& c : cases) {
    // The device type is set before the panel is shown, so the labels are built with the precision
    // of this case.
    slave->Settings()->SetTopoType(c.topo);
    auto* panel = Show<TProfilePropertySlaveFrame>(slave, TPanelKind::ProfileSlave);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->YOffsetLabel->Caption(), QString::fromLatin1(c.aside));
    EXPECT_EQ(panel->AngleLabel->Caption(), QStringLiteral("90"));
    EXPECT_TRUE(panel->PropertyLabel->Caption().startsWith(QStringLiteral("Length of Profile: ")));
    EXPECT_FALSE(panel->EditFocused());
  }
}

TEST_F(ProfilePanels, VisibleIsAllTheSlavePanelChanges) {
  Add({WriteFrn(QStringLiteral("array.frn"), 0, 100000)});
  TProfile* slave = Find(QStringLiteral("array.frn"), 1);
  auto* panel = Show<TProfilePropertySlaveFrame>(slave, TPanelKind::ProfileSlave);
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->chProfileVisible->Checked());
  const int32_t x = slave->Settings()->GetStartXShift(), y = slave->Settings()->GetStartYShift();
  panel->chProfileVisible->SetChecked(false);
  EXPECT_FALSE(slave->Visible);
  // The arrow series holds one point per profile at the profile's index in the site, and a hidden
  // profile's arrow turns grey.
  EXPECT_EQ(site->ArrowSeries->ValueColor(site->GetIndexProfile(slave)), RGB(192, 192, 192));
  EXPECT_EQ(slave->Settings()->GetStartXShift(), x);
  EXPECT_EQ(slave->Settings()->GetStartYShift(), y);
  // Hiding a profile leaves its data file unmarked, so there is nothing to save for it.
  EXPECT_FALSE(slave->Settings()->GetNeedForSave());
}

TEST_F(ProfilePanels, APanelWhoseProfileHasGoneDoesNothing) {
  Add({WriteDezo(QStringLiteral("a.dezo"), 100000)});
  TProfile* p = site->Profile(0);
  auto* panel = Show<TProfilePropertyFrame>(p, TPanelKind::Profile);
  ASSERT_NE(panel, nullptr);
  // The site has one profile, so index 5 selects none. It is set directly on the site, which
  // leaves the panel open with nothing behind it.
  site->SelectedProfileIndex = 5;
  const int32_t y = p->Settings()->GetStartYShift();
  Type(panel->YOffsetDigitEdit, 9);
  Type(panel->AngleDigitEdit, 20);
  // Both edits finish without touching the profile that was shown first: its offset stays, its
  // angle is still the 90 degrees from the file, and Save is not enabled.
  EXPECT_EQ(p->Settings()->GetStartYShift(), y);
  EXPECT_EQ(p->Settings()->GetAngle(), 9000000);
  EXPECT_FALSE(panel->SaveBitBtn->Enabled());
}

// The project window's Save Profile writes the selected data file.
TEST_F(ProfilePanels, SaveProfileWritesTheNewOffsetsThroughTheMainWindowsCommand) {
  const QString file = WriteDezo(QStringLiteral("a.dezo"), 100000);
  Add({file});
  TProfile* p = site->Profile(0);
  auto* panel = Show<TProfilePropertyFrame>(p, TPanelKind::Profile);
  ASSERT_NE(panel, nullptr);
  Type(panel->XOffsetDigitEdit, 3.5L);
  ASSERT_TRUE(panel->SaveBitBtn->Enabled());
  panel->SaveBitBtn->Click();
  EXPECT_FALSE(p->Settings()->GetNeedForSave());
  form->AddSite();
  // Adding the same file to a new site loads a separate profile from disk, so the 3.5 m read back
  // as 350000 shows that the click wrote the file and did not just clear the flag.
  Add({file}, Project().GetSite(1));
  ASSERT_EQ(Project().GetSite(1)->ProfilesCount(), 1);
  EXPECT_EQ(Project().GetSite(1)->Profile(0)->Settings()->GetStartXShift(), 350000);
}

}  // namespace
}  // namespace profile_panels_test
