// Sites: the project file's site keys, the reference profile and the shared
// wave speed, profile order, replacing and removing profiles, and the GPS
// tracks recomputed for the base line.

#include "platform/rtl/sys_utils.h"
#include "platform/ui/chart.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "project/planning_shell.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/profiledata/record_fixture_builders.h"
#include "tests/project/profile_fields.h"
#include "tests/project/project_window_fake.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace site_test {

using record_fixtures::BuildWgpr;
using record_fixtures::TRecordFields;


// A 10 m profile of 64 samples at the given wave speed.
TRecordFields ProfileFields(int32_t speed) {
  // The fields differ between profiles in the wave speed alone, so any difference in their scales
  // comes from the speed.
  TRecordFields f = profile_fields::PlacedProfileFields(64);
  f.speedLight = speed;
  return f;
}

// A project window with one selected site.
struct SiteEnv {
  // The members are built in this order because each needs the one before: the project takes the
  // window's parts, and the site comes from the project. The destructor deletes the project in its
  // body, while the window and the directory still exist.
  QTemporaryDir dir;
  TFakeProjectWindow window;
  TVandrelProject* project = new TVandrelProject(&window, window.Parts(), &window.context);
  TSite* site = project->GetSite(project->AddSite());

  // Adding a site marks the project as changed; the mark is cleared so that a test sees only what
  // its own calls do.
  SiteEnv() { project->isChange = false; }
  ~SiteEnv() { delete project; }

  TProfile* Real(const TRecordFields& f, const QString& name) {
    const QString path = profile_fields::WriteProfileFile(QDir(dir.path()), name, f);
    return Add(new TProfile(path, site));
  }
  // A profile whose data file is missing (its name carries the "_" mark).
  TProfile* Missing(const QString& name, int32_t startY = 0) {
    // Nothing is written at this path, so the same name can be used several times to stand for the
    // channels of one container. The offset is set through the settings, as there is no record to
    // read it from.
    TProfile* p = Add(new TProfile(dir.filePath(name), site));
    p->Settings()->SetStartYShift(startY);
    return p;
  }
  TProfile* Add(TProfile* p) {
    site->AddProfile(p);
    // One arrow is added per profile, so that the arrow count can show whether removing a profile
    // takes its arrow along.
    site->ArrowSeries->AddArrow(0, 0, 1, 1);
    return p;
  }
  // Returns a copy, so an order taken before a call can be compared with the one after it.
  std::vector<TProfile*> Order() const { return site->Profiles(); }
};

TEST(SiteSaveParams, KeysOfTheSiteSection) {
  SiteEnv env;
  TSite& site = *env.site;
  // Each value below is the opposite of the state before it, so every line has to take effect.
  // Numbers count as false only when 0, and neither the key nor the words true and false depend on
  // case.
  site.selected = true;
  site.SetSaveParams(QStringLiteral("SELECTED=0"));
  EXPECT_FALSE(site.selected);
  site.SetSaveParams(QStringLiteral("SELECTED=-1"));
  EXPECT_TRUE(site.selected);
  site.SetSaveParams(QStringLiteral("selected=False"));
  EXPECT_FALSE(site.selected);
  site.SetSaveParams(QStringLiteral("SELECTED=true"));
  EXPECT_TRUE(site.selected);

  site.SetSaveParams(QStringLiteral("COLOR=255"));
  EXPECT_EQ(site.BaseLineSeries->SeriesColor(), static_cast<TColor>(255));
  site.SetSaveParams(QStringLiteral("SELECTEDPROFILEINDEX=3"));
  site.SetSaveParams(QStringLiteral("SPEEDLIGHTFORALL=100"));
  site.SetSaveParams(QStringLiteral("ETALONPXTO1M=2.5"));
  site.SetSaveParams(QStringLiteral("ETALONPXTO1TIME=0.125"));
  site.SetSaveParams(QStringLiteral("ETALONPROPORTIONALCOEFIC=1.5"));
  // The value itself contains an equals sign: only the first one separates key from value, so file
  // names with such a sign survive.
  site.SetSaveParams(QStringLiteral("ETALONFILENAME=/d/a=b.dezo"));
  EXPECT_EQ(site.SelectedProfileIndex, 3);
  EXPECT_EQ(site.SpeedLightForAll, 100);
  // 2.5, 0.125 and 1.5 are exact in binary, so they can be compared without a tolerance.
  EXPECT_EQ(site.EtalonPxTo1M, 2.5L);
  EXPECT_EQ(site.EtalonPxTo1Time, 0.125L);
  EXPECT_EQ(site.EtalonProportionalCoefic, 1.5L);
  EXPECT_EQ(site.EtalonFileName, QStringLiteral("/d/a=b.dezo"));

  // Unknown keys (a flipped bit in a key; the title, which is the reader's)
  // and values out of range are refused and change nothing.
  for (const char* line : {"TITLE=Other", "NOKEY", "SPEEDLIGXTFORALL=77", "COLOS=0", "SPEEDLIGHTFORALL=-1",
                           "SPEEDLIGHTFORALL=-2147483648", "ETALONPXTO1M=INF", "ETALONPXTO1TIME=-Inf",
                           "ETALONPROPORTIONALCOEFIC=NaN"})
    EXPECT_FALSE(site.SetSaveParams(QString::fromLatin1(line))) << line;
  EXPECT_EQ(site.EtalonPxTo1M, 2.5L);
  EXPECT_EQ(site.EtalonPxTo1Time, 0.125L);
  EXPECT_EQ(site.EtalonProportionalCoefic, 1.5L);
  // A wave speed not known yet is 0.
  EXPECT_TRUE(site.SetSaveParams(QStringLiteral("SPEEDLIGHTFORALL=0")));
  EXPECT_EQ(site.SpeedLightForAll, 0);
  EXPECT_TRUE(site.SetSaveParams(QStringLiteral("SPEEDLIGHTFORALL=100")));
  // There are two ways to fail. An unknown key or a number out of range returns false, as above,
  // while text that cannot be converted at all throws. A hexadecimal colour and a decimal comma
  // belong to the second kind.
  for (const char* line : {"SELECTED=yes", "SELECTED=", "COLOR=$FF", "SPEEDLIGHTFORALL=1.5", "SELECTEDPROFILEINDEX=x",
                           "ETALONPXTO1M=2,5"}) {
    EXPECT_THROW(site.SetSaveParams(QString::fromLatin1(line)), EConvertError) << line;
  }
  // After all refused and throwing lines the last good values still stand: the conversion has to
  // succeed before a field is assigned.
  EXPECT_TRUE(site.selected);
  EXPECT_EQ(site.Title(), QStringLiteral("Site1"));
  EXPECT_EQ(site.BaseLineSeries->SeriesColor(), static_cast<TColor>(255));
  EXPECT_EQ(site.SpeedLightForAll, 100);
  EXPECT_EQ(site.SelectedProfileIndex, 3);
  EXPECT_EQ(site.EtalonPxTo1M, 2.5L);
  // Taking over values from a project file is not an edit, so the site does not ask to be saved.
  EXPECT_FALSE(site.NeedForSave());
}

TEST(SiteProperties, TitleCoordinatesSelectionAndGps) {
  SiteEnv env;
  TSite& site = *env.site;
  site.SetTitle(QStringLiteral("Site1"));
  EXPECT_FALSE(site.NeedForSave()) << "an unchanged title";
  // A new site already has this coordinate type, so setting it again is no change; only the next
  // call, with a different type, marks the site.
  site.SetTypeSiteCoordinates(tscDecart);
  EXPECT_FALSE(site.NeedForSave());
  site.SetTypeSiteCoordinates(tscLengthAzimuth);
  EXPECT_TRUE(site.NeedForSave());
  EXPECT_EQ(site.TypeSiteCoordinates(), tscLengthAzimuth);
  // A second environment is needed because the first site is marked for saving by now, which would
  // hide the effect of the new title.
  SiteEnv other;
  other.site->SetTitle(QStringLiteral("North"));
  EXPECT_EQ(other.site->Title(), QStringLiteral("North"));
  EXPECT_TRUE(other.site->NeedForSave());

  TProfile* a = env.Missing(QStringLiteral("a.dezo"));
  TProfile* b = env.Missing(QStringLiteral("b.dezo"));
  // With two profiles, 2 is the first index past the end; like -1 it gives null.
  for (int index : {-1, 2}) {
    site.SelectedProfileIndex = index;
    EXPECT_EQ(site.SelectedProfile(), nullptr) << index;
  }
  site.SelectedProfileIndex = 1;
  EXPECT_EQ(site.SelectedProfile(), b);
  EXPECT_FALSE(site.isPesentGPS());
  // One GPS profile is enough for the whole site to report GPS.
  a->Gps().SetGPS(true);
  EXPECT_TRUE(site.isPesentGPS());
}

TEST(SiteSort, OrdersByAsideOffsetWithGpsProfilesBehind) {
  SiteEnv env;
  TProfile* zero = env.Missing(QStringLiteral("0.dezo"), 0);
  TProfile* gps1 = env.Missing(QStringLiteral("g1.dezo"), 900000);
  TProfile* far = env.Missing(QStringLiteral("5.dezo"), 500000);
  TProfile* gps2 = env.Missing(QStringLiteral("g2.dezo"), 800000);
  TProfile* near = env.Missing(QStringLiteral("1.dezo"), 100000);
  TProfile* arc = env.Missing(QStringLiteral("arc.dezo"), 300000);
  // All three are GPS profiles, but the arc profile is still sorted by its offset; only the linear
  // ones go behind. Their offsets, 900000 and 800000, are the largest here, so sorting by offset
  // alone would put them first.
  for (TProfile* gps : {gps1, gps2, arc}) gps->Gps().SetGPS(true);
  arc->TypeProfiles = tpArc;
  env.site->SelectedProfileIndex = 1;  // gps1
  env.site->Sort();
  // Offsets run from high to low: 500000, 300000, 100000, 0, then the two linear GPS profiles.
  EXPECT_EQ(env.Order(), (std::vector<TProfile*>{far, arc, near, zero, gps1, gps2}));
  EXPECT_EQ(env.window.treeReIndexes, 1);
  // The selection moves with the selected profile.
  EXPECT_EQ(env.site->SelectedProfile(), gps1);
  // The index is adjusted from 1 to 4 because it must keep naming the same profile, not the same
  // place.
  EXPECT_EQ(env.site->SelectedProfileIndex, 4);
  env.site->SelectedProfileIndex = -1;
  env.site->Sort();
  EXPECT_EQ(env.site->SelectedProfileIndex, -1);
}

TEST(SiteSort, ChannelsOfOneContainerByChannelHigherFirst) {
  SiteEnv env;
  const QString container = QStringLiteral("c.frn");
  // The master's own offset is 0, which would put it last if its settings decided.
  TProfile* master = env.Missing(container, 0);
  TProfile* second = env.Missing(container, 200000);
  TProfile* third = env.Missing(container, 200000);
  TProfile* single = env.Missing(QStringLiteral("s.dezo"), 250000);
  master->SetModeRadar(1);
  master->NumChannal = 0;
  second->SetModeRadar(2);
  second->NumChannal = 1;
  third->SetModeRadar(2);
  third->NumChannal = 2;
  // The master of a channel group is placed by the group's device offset, not
  // by its own settings.
  int32_t group = 0;
  // Gives the container's group an offset of 300000 and returns the group number, which the
  // channels need before the sort can find that offset.
  env.project->SetFrnDeviceXYZ(0, 300000, 0, master->Settings()->GetFileName(), group);
  master->SetGroupRadar(group);
  second->SetGroupRadar(group);
  third->SetGroupRadar(group);
  env.site->Sort();
  // The master counts as 300000 and comes before the single profile at 250000. The two other
  // channels tie at 200000, and there the higher channel number goes first: 2 before 1.
  EXPECT_EQ(env.Order(), (std::vector<TProfile*>{master, single, third, second}));
}

TEST(SiteSort, AnAllGpsSiteKeepsItsOrder) {
  SiteEnv env;
  std::vector<TProfile*> before;
  // Sorted by offset these would become 500000, 100000, 0, so an unchanged order shows that no
  // sorting took place. The project tree is not re-indexed either.
  for (int32_t y : {0, 500000, 100000}) {
    TProfile* p = env.Missing(QString::number(y) + QStringLiteral(".dezo"), y);
    p->Gps().SetGPS(true);
    before.push_back(p);
  }
  env.site->Sort();
  EXPECT_EQ(env.Order(), before);
  EXPECT_EQ(env.window.treeReIndexes, 0);
}

TEST(SiteReference, IndexSkipsSecondaryChannels) {
  SiteEnv env;
  // The secondary channel is added before the master under the same file name, so a search that
  // stopped at the first match would return 0 instead of 2.
  TProfile* slave = env.Missing(QStringLiteral("x.frn"));
  slave->SetModeRadar(2);
  env.Missing(QStringLiteral("y.dezo"));
  TProfile* master = env.Missing(QStringLiteral("x.frn"));
  master->SetModeRadar(1);
  const QString name = slave->Settings()->GetFileName();
  const struct {
    QString etalon;
    int index;
  } cases[] = {{name, 2}, {env.site->Profile(1)->Settings()->GetFileName(), 1}, {QStringLiteral("none"), 0},
               {name.toUpper(), 0}};
  // A name that is not found gives 0, which is also a valid index, so a caller cannot tell the two
  // cases apart. The comparison depends on case: the upper-case name finds nothing.
  for (const auto& c : cases) {
    env.site->EtalonFileName = c.etalon;
    EXPECT_EQ(env.site->GetindxEtalonProfile(), c.index) << c.etalon.toStdString();
  }
  master->SetModeRadar(2);
  env.site->EtalonFileName = name;
  EXPECT_EQ(env.site->GetindxEtalonProfile(), 0) << "only secondary channels match";
}

TEST(SiteReference, TheReferenceGivesSpeedScaleAndName) {
  SiteEnv env;
  TProfile* slow = env.Real(ProfileFields(80), QStringLiteral("slow.dezo"));
  TProfile* fast = env.Real(ProfileFields(120), QStringLiteral("fast.dezo"));
  TProfile* lost = env.Missing(QStringLiteral("lost.dezo"));
  TSite& site = *env.site;
  // Cleared here so that the check at the end shows that setting the reference asks every strip
  // for a new bitmap.
  for (TProfile* p : site.Profiles()) p->Strip().SetRealResizeBMP(false);

  // A missing file or an index out of range is no reference.
  for (int index : {2, -1, 3}) {
    site.SetEtalonParamProfile(index);
    EXPECT_EQ(site.SpeedLightForAll, 0) << index;
    EXPECT_EQ(site.EtalonPxTo1M, 0) << index;
    EXPECT_TRUE(site.EtalonFileName.isEmpty()) << index;
    EXPECT_EQ(lost->Strip().ProfilePxTo1M(), 0) << index;
  }

  site.SetEtalonParamProfile(1);
  EXPECT_EQ(site.SpeedLightForAll, 120);
  EXPECT_EQ(site.EtalonFileName, fast->Settings()->GetFileName());
  // Pixels per metre: the samples over the window's depth (speed x window / 2000).
  const long double span = fast->Settings()->GetSpanWidth();
  EXPECT_NEAR(static_cast<double>(site.EtalonPxTo1M), 64 * 2000 / (120 * span), 1e-9);
  EXPECT_NEAR(static_cast<double>(site.EtalonPxTo1Time), span * fast->Settings()->GetOverStep() / 1000, 1e-12);
  EXPECT_EQ(site.EtalonProportionalCoefic, fast->D2view->GetProportionalCoefic());
  // Every profile has its own factors; a missing file has 1, 1, 1.
  EXPECT_NEAR(static_cast<double>(slow->Strip().ProfilePxTo1M()), 64 * 2000 / (80 * span), 1e-9);
  EXPECT_EQ(slow->Strip().ProfileProportionalCoefic(), slow->D2view->GetProportionalCoefic());
  EXPECT_NE(slow->Strip().ProfileProportionalCoefic(), fast->Strip().ProfileProportionalCoefic());
  // Compared exactly, since the site's scale is that of its reference profile and not a second
  // calculation.
  EXPECT_EQ(fast->Strip().ProfilePxTo1M(), site.EtalonPxTo1M);
  EXPECT_EQ(lost->Strip().ProfilePxTo1M(), 1);
  EXPECT_EQ(lost->Strip().ProfilePxTo1Time(), 1);
  EXPECT_EQ(lost->Strip().ProfileProportionalCoefic(), 1);
  for (TProfile* p : site.Profiles()) EXPECT_TRUE(p->Strip().isRealResizeBMP());
}

TEST(SiteReference, OneWaveSpeedForEveryProfile) {
  SiteEnv env;
  TProfile* slow = env.Real(ProfileFields(80), QStringLiteral("slow.dezo"));
  TProfile* fast = env.Real(ProfileFields(120), QStringLiteral("fast.dezo"));
  TProfile* lost = env.Missing(QStringLiteral("lost.dezo"));
  TSite& site = *env.site;
  // The fast profile becomes the reference, so the speed for all is 120 until the test sets
  // another.
  site.SetEtalonParamProfile(1);
  const long double before = site.EtalonPxTo1M;
  // Setting the reference has raised the resize flags; all marks are cleared so that those seen
  // later come from the change of speed.
  for (TProfile* p : site.Profiles()) {
    p->Strip().SetRealResizeBMP(false);
    p->D2view->SetNeedForSave(false);
    p->Settings()->SetNeedForSave(false);
  }

  // While the site's speed is unknown (0) every profile keeps its own.
  site.SpeedLightForAll = 0;
  site.ChangeSpeedLightForAllProfiles();
  EXPECT_EQ(slow->Settings()->GetSpeedLight(), 80);
  EXPECT_EQ(fast->Settings()->GetSpeedLight(), 120);
  EXPECT_EQ(site.EtalonPxTo1M, before);

  site.SpeedLightForAll = 100;
  // Forgets earlier paintings, so that the three counted below belong to this call, the profile
  // without a file included.
  env.window.paintedProfiles.clear();
  site.ChangeSpeedLightForAllProfiles();
  EXPECT_EQ(env.window.paintedProfiles.size(), 3u) << "the strips are painted again";
  const long double span = fast->Settings()->GetSpanWidth();
  for (TProfile* p : {slow, fast, lost}) {
    EXPECT_EQ(p->Settings()->GetSpeedLight(), 100) << p->Settings()->GetFileName().toStdString();
    // A missing file can never be written: it is never marked changed.
    EXPECT_EQ(p->D2view->GetNeedForSave(), p != lost) << p->Settings()->GetFileName().toStdString();
    EXPECT_TRUE(p->Strip().isRealResizeBMP());
  }
  // With speed 100 for both, the two profiles now share one scale. For the reference, going from
  // 120 to 100 raises the pixels per metre by the factor 1.2.
  EXPECT_NEAR(static_cast<double>(slow->Strip().ProfilePxTo1M()), 64 * 2000 / (100 * span), 1e-9);
  EXPECT_EQ(slow->Strip().ProfilePxTo1M(), fast->Strip().ProfilePxTo1M());
  EXPECT_EQ(lost->Strip().ProfilePxTo1M(), 1);
  // The site's own copy of the scale has to be taken again from the reference profile, or it would
  // stay at the value for speed 120.
  EXPECT_EQ(site.EtalonPxTo1M, fast->Strip().ProfilePxTo1M());
  EXPECT_NE(site.EtalonPxTo1M, before);
  EXPECT_EQ(site.EtalonProportionalCoefic, fast->D2view->GetProportionalCoefic());
  EXPECT_TRUE(site.NeedForSave());
}

TEST(SiteProfiles, IndexesOutOfRangeChangeNothing) {
  SiteEnv env;
  TProfile* a = env.Missing(QStringLiteral("a.dezo"));
  TProfile* b = env.Missing(QStringLiteral("b.dezo"));
  const std::vector<TProfile*> before = env.Order();
  // Held by the test although the site is named as its owner, since a refused reload must not take
  // it over. It is declared after the environment and so is destroyed before the site.
  auto spare = std::make_unique<TProfile>(env.dir.filePath(QStringLiteral("c.dezo")), env.site);
  // Two profiles make 2 the first bad index. MoveProfile is tried with the bad index on either
  // side, because source and target both have to be checked before anything is moved.
  for (int index : {-1, 2, 1000}) {
    EXPECT_EQ(env.site->ReloadProfile(index, spare.get()), nullptr) << index;
    env.site->DelProfiles(index);
    env.site->SetEtalonParamProfile(index);
    env.site->MoveProfile(index, 0);
    env.site->MoveProfile(0, index);
  }
  EXPECT_EQ(env.Order(), before);
  EXPECT_EQ(env.site->ArrowSeries->Count(), 2);
  EXPECT_FALSE(env.project->isChange);
  EXPECT_EQ(spare->Owner(), env.site) << "the spare is still the caller's";
  // 0 is the scale before any reference has been set, so the refused calls did not get as far as
  // computing one.
  EXPECT_EQ(a->Strip().ProfilePxTo1M(), 0);
  EXPECT_EQ(b->Strip().ProfilePxTo1M(), 0);
}

TEST(SiteProfiles, AMovedProfileTakesItsPlaceAndTheOthersShift) {
  // The target is the place in the finished list, counted after the profile has been taken out.
  // Moving 0 to 2 leaves 1, 2, 3 and inserts 0 at index 2, giving 1, 2, 0, 3; moving to 3
  // therefore puts a profile at the very end.
  const struct {
    int from, to;
    std::vector<int> order;  // the profiles as they were added
  } cases[] = {
      {3, 1, {0, 3, 1, 2}},
      {0, 2, {1, 2, 0, 3}},
      {2, 2, {0, 1, 2, 3}},
      {0, 3, {1, 2, 3, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    // Each case starts with a new site, since a move would otherwise start from the order the case
    // before it left.
    SiteEnv env;
    std::vector<TProfile*> added;
    for (const char* name : {"a.dezo", "b.dezo", "c.dezo", "d.dezo"})
      added.push_back(env.Missing(QString::fromLatin1(name)));
    env.site->MoveProfile(c.from, c.to);
    std::vector<TProfile*> expected;
    for (int i : c.order) expected.push_back(added[static_cast<size_t>(i)]);
    EXPECT_EQ(env.Order(), expected);
  }
}

TEST(SiteProfiles, ReloadHandsBackTheOldProfile) {
  SiteEnv env;
  env.Missing(QStringLiteral("a.dezo"));
  TProfile* old = env.Missing(QStringLiteral("b.dezo"));
  for (TProfile* p : env.site->Profiles()) p->Strip().SetRealResizeBMP(false);
  // The replacement is made for the same path, so only the pointers can tell the two profiles
  // apart.
  auto* fresh = new TProfile(env.dir.filePath(QStringLiteral("b.dezo")), env.site);
  // Ownership changes hands in both directions: the site takes the new profile, and the caller
  // receives the old one and has to keep or free it.
  std::unique_ptr<TProfile> back = env.site->ReloadProfile(1, fresh);
  ASSERT_EQ(back.get(), old);
  EXPECT_EQ(env.site->Profile(1), fresh);
  EXPECT_NE(old->Owner(), env.site) << "the site no longer frees it";
  // The new profile gets its scale during the reload; without that it would still be 0.
  EXPECT_EQ(fresh->Strip().ProfilePxTo1M(), 1) << "a missing file's scale";
  // Every strip is marked for a new bitmap, not just that of the replaced profile.
  for (TProfile* p : env.site->Profiles()) EXPECT_TRUE(p->Strip().isRealResizeBMP());
  EXPECT_EQ(env.site->ProfilesCount(), 2);
}

TEST(SiteProfiles, RemovingAContainerRemovesEveryChannel) {
  SiteEnv env;
  TProfile* single = env.Missing(QStringLiteral("s.dezo"));
  for (int i = 0; i < 3; ++i) env.Missing(QStringLiteral("c.frn"));
  TProfile* other = env.Missing(QStringLiteral("d.frn"));
  // A track series on the plan goes with its profile.
  TProfile* tracked = env.site->Profile(2);
  tracked->TypeProfiles = tpArc;  // an arc profile always has its track
  tracked->InitGPStrack();
  ASSERT_EQ(tracked->Gps().GPStrack()->ParentChart(), env.window.chart);
  tracked->Gps().GPStrack()->AddXY(1, 2);
  // Counted after the track has been put on the chart, so that its removal shows as exactly one
  // series less.
  const int seriesBefore = env.window.chart->SeriesCount();
  const QString container = env.site->Profile(1)->Settings()->GetFileName();

  // Neither the upper-case name nor the name short of its last letter may match: a looser
  // comparison would delete profiles of other files.
  env.site->DelProfilesAtFileName(container.toUpper());
  env.site->DelProfilesAtFileName(container.left(container.size() - 1));
  EXPECT_EQ(env.site->ProfilesCount(), 5) << "names differing in case or length match nothing";
  EXPECT_FALSE(env.project->isChange);

  env.site->DelProfilesAtFileName(container);
  // All three channels go in one call. Removing by index while walking the list must not skip a
  // neighbour that moves up into the freed place.
  EXPECT_EQ(env.Order(), (std::vector<TProfile*>{single, other}));
  EXPECT_EQ(env.site->ArrowSeries->Count(), 2);
  EXPECT_EQ(env.window.chart->SeriesCount(), seriesBefore - 1);
  EXPECT_TRUE(env.project->isChange);
}

TEST(SiteGps, TracksRecomputedForTheirKindOnly) {
  SiteEnv env;
  TRecordFields f = ProfileFields(100);
  f.maxTrace = 10;
  f.incl.resize(10);
  // The fixes differ only in latitude, so both points of the track share their longitude.
  f.nmea = "1=$GPGGA,120000.00,5030.0000,N,03030.0000,E,1,08,0.9,100.0,M,0.0,M,,*47\r\n"
           "9=$GPGGA,120000.00,5030.0010,N,03030.0000,E,1,08,0.9,100.0,M,0.0,M,,*47";
  f.FillRaw();
  TProfile* p = env.Real(f, QStringLiteral("g.dezo"));
  ASSERT_TRUE(p->isGPS());
  ASSERT_NE(p->Gps().GPStrack(), nullptr);
  ASSERT_FALSE(p->Gps().xGPS().empty());
  // Emptied first, so that points found later can only come from the recomputation.
  p->Gps().GPStrack()->Clear();
  env.site->RecalculeteGPSprofiles(tpArc);
  EXPECT_EQ(p->Gps().GPStrack()->Count(), 0) << "a linear profile is not recomputed for the arcs";
  // The site is repainted even when no profile is of the requested kind.
  EXPECT_EQ(env.window.curSiteRepaints, 1);

  env.site->RecalculeteGPSprofiles(tpLinear);
  // Stops the test on a mismatch, because the loop below indexes the series by the size of the
  // coordinate list.
  ASSERT_EQ(p->Gps().GPStrack()->Count(), static_cast<int>(p->Gps().xGPS().size()));
  for (size_t i = 0; i < p->Gps().xGPS().size(); ++i) {
    // The track is a plain copy of the computed coordinates, so the values are compared without a
    // tolerance.
    EXPECT_EQ(p->Gps().GPStrack()->XValue(static_cast<int>(i)), p->Gps().xGPS()[i]);
    EXPECT_EQ(p->Gps().GPStrack()->YValue(static_cast<int>(i)), p->Gps().yGPS()[i]);
  }
  EXPECT_EQ(env.window.curSiteRepaints, 2);
}

TEST(SiteCreation, PlanSeriesTakeTheWindowsHandlers) {
  SiteEnv env;
  TSite& site = *env.site;
  // Checked before use, as the handlers are called directly below.
  ASSERT_TRUE(site.BaseLineSeries->OnClick && site.BaseLineSeries->OnDblClick);
  ASSERT_TRUE(site.ArrowSeries->OnClick && site.ArrowSeries->OnDblClick);
  site.BaseLineSeries->OnClick(site.BaseLineSeries);
  site.BaseLineSeries->OnDblClick(site.BaseLineSeries);
  // Clicked twice, so that the arrow's count differs from the three others and a mixed-up handler
  // would show.
  site.ArrowSeries->OnClick(site.ArrowSeries);
  site.ArrowSeries->OnClick(site.ArrowSeries);
  site.ArrowSeries->OnDblClick(site.ArrowSeries);
  EXPECT_EQ(env.window.sizeClicks, 1);
  EXPECT_EQ(env.window.sizeDblClicks, 1);
  EXPECT_EQ(env.window.arrowClicks, 2);
  EXPECT_EQ(env.window.arrowDblClicks, 1);
  // With loNone a series keeps its points in the order they were added instead of sorting them by
  // value.
  EXPECT_EQ(site.ArrowSeries->XValuesOrder(), loNone);
  EXPECT_EQ(site.MarkSeries->YValuesOrder(), loNone);
  EXPECT_TRUE(site.PointersArrowSeries.empty());
  // Without a window the series have no handlers.
  TSite alone(nullptr);
  EXPECT_FALSE(alone.BaseLineSeries->OnClick);
}

}  // namespace site_test
