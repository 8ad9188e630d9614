// GPS profile alignment in a project window on the offscreen platform: data
// files written here (single-channel ".dezo" files and a three-channel ".frn"
// container whose master holds GGA lines of known positions) are added to a
// site by the site's own reader, and the window aligns them.

#include "plan/gps_alignment.h"
#include "plan/project_form.h"
#include "platform/ui/chart.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/message_boxes.h"
#include "profiledata/channel_store.h"
#include "profiledata/gauss_kruger.h"
#include "profiledata/nmea_track.h"
#include "profiledata/setting_data.h"
#include "project/planning_shell.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/plan/plan_window_fakes.h"
#include "tests/plan/project_form_env.h"
#include "tests/project/frn_container_fixture.h"
#include "tests/project/profile_fields.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <vector>

namespace gps_alignment_test {
namespace {

constexpr int kTraces = 100;

// A GGA sentence at 50 degrees + latMin minutes north, 30 degrees + lonMin east.
QByteArray Gga(double latMin, double lonMin) {
  return QByteArray("$GPGGA,120000.00,50") + QByteArray::number(latMin, 'f', 4).rightJustified(7, '0') +
         ",N,030" + QByteArray::number(lonMin, 'f', 4).rightJustified(7, '0') + ",E,1,08,0.9,100.0,M,0.0,M,,*47";
}
const QByteArray NoFixSentence = "$GPGGA,120000.00,,,,,0,00,,,M,,M,,*66";

// Where a track starts: minutes beyond 50 N and 30 E; each trace moves the fix
// by the steps (minutes north and east).
struct TStart {
  double latMin = 0, lonMin = 0;
  double latStep = 0.0001, lonStep = 0.0001;
};

// A line per trace, named as a recording names it: trace t's is named t + 1.
QByteArray TrackLines(TStart s, bool fix = true) {
  QList<QByteArray> lines;
  for (int t = 0; t < kTraces; ++t)
    lines << QByteArray::number(t + 1) + "=" +
                 (fix ? Gga(s.latMin + s.latStep * t, s.lonMin + s.lonStep * t) : NoFixSentence);
  return lines.join("\r\n");
}

// The plane position of a start, from its degrees.
struct TPlane {
  long double North = 0, East = 0, Lat = 0, Lon = 0;
};
TPlane PlaneOf(TStart s) {
  TPlane p;
  p.Lat = 50 + static_cast<long double>(s.latMin) / 60;
  p.Lon = 30 + static_cast<long double>(s.lonMin) / 60;
  GaussKrugerFromGeo(p.Lat, p.Lon, p.North, p.East);
  return p;
}

// The fix the profile's reader takes from the lines (tested on its own), for
// offsets that must match to the unit.
TPlane ReadFix(TStart s) {
  const QStringList lines = QString::fromLatin1(TrackLines(s)).split(QStringLiteral("\r\n"));
  TPlane p;
  EXPECT_TRUE(FirstNmeaFix(lines, kTraces, p.North, p.East, p.Lat, p.Lon));
  return p;
}

int64_t Units(long double metres) { return std::llround(std::nearbyintl(metres * 100000)); }

class TGpsSwitch : public IPlanningShell {
public:
  bool SwitchGPS() const override { return on; }
  int32_t iniZoom() const override { return 2; }
  TVandrelProject* ActiveProject() const override { return nullptr; }
  bool on = true;
};

struct TOffsets {
  int32_t x = 0, y = 0;
  bool operator==(const TOffsets&) const = default;
};
TOffsets OffsetsOf(const TProfile& p) { return {p.Settings()->GetStartXShift(), p.Settings()->GetStartYShift()}; }
void PrintTo(const TOffsets& o, std::ostream* os) { *os << "(" << o.x << ", " << o.y << ")"; }

class GpsAlignment : public TProjectWindowTest {
protected:
  void SetUp() override {
    SetAcquisitionShell(nullptr);
    context.SetShell(&gps);
    TProjectWindowTest::SetUp();
    if (HasFatalFailure()) return;
    form->AddSite();
    site = Project().GetSite(0);
  }

  QString WriteDezo(const QString& name, const QByteArray& lines) {
    record_fixtures::TRecordFields f = profile_fields::PlacedProfileFields(4);
    f.speedLight = 100;
    f.maxTrace = kTraces;
    f.incl.resize(kTraces);
    f.nmea = lines;
    f.FillRaw();
    return profile_fields::WriteProfileFile(QDir(dir.path()), name, f);
  }
  // Three channels aside units (1e-5 m) apart across the track (the master
  // first), at 90 degrees to the base line; only the master holds NMEA lines.
  QString WriteArray(const QString& name, const QByteArray& masterLines, int32_t deviceX, int32_t deviceY,
                     bool arc = false, int32_t aside = 50000) {
    frn_fixture::TContainerFields c;
    c.deviceX = deviceX;
    c.deviceY = deviceY;
    c.profiles = arc ? tpArc : tpLinear;
    for (int ch = 0; ch < 3; ++ch) {
      record_fixtures::TRecordFields f = frn_fixture::ChannelFields(0, ch * aside, 9000000, kTraces, 4);
      if (ch == 0) f.nmea = masterLines;
      c.records.push_back(f);
    }
    const QString path = QDir(dir.path()).filePath(name);
    EXPECT_TRUE(frn_fixture::WriteFile(path, c.Build()));
    return path;
  }
  // Adds the files to the site as "Open Profile" does; the caller aligns.
  void Add(const QStringList& paths, TSite* to = nullptr) { (to ? to : site)->AddProfiles(paths, nullptr, false); }
  void Align() { form->SetSinhronizeGPSprofiles(); }

  TProfile* Find(const QString& fileName, int channel = 0, TSite* in = nullptr) {
    TSite* s = in ? in : site;
    for (TProfile* p : s->Profiles())
      if (p->Settings()->GetFileName().endsWith(fileName) && p->NumChannal == channel) return p;
    ADD_FAILURE() << "no profile " << fileName.toStdString() << " channel " << channel;
    return nullptr;
  }
  TOffsets DeviceOffsets(const QString& path) {
    int32_t x = 0, y = 0, z = 0;
    Project().GetFrnDeviceXYZ(path, 0, x, y, z);
    return {x, y};
  }
  // The origin a test sets: a metric point and the offsets a start gets from it.
  void SetOrigin(long double north, long double east) {
    Project().X00GPS = static_cast<double>(north);
    Project().Y00GPS = static_cast<double>(east);
  }
  TOffsets FromOrigin(const TPlane& fix) {
    return {static_cast<int32_t>(Units(fix.North - Project().X00GPS)),
            static_cast<int32_t>(Units(fix.East - Project().Y00GPS))};
  }
  std::vector<TShownDialog> Shown() const { return TDialogScript::Shown(); }

  TGpsSwitch gps;
  TSite* site = nullptr;
};

TEST_F(GpsAlignment, TheOriginComesFromTheFirstProfileWithAFixAndTheOthersStandFromIt) {
  const TStart first{31.0, 31.0}, second{31.05, 30.9};
  Add({WriteDezo(QStringLiteral("nofix.dezo"), TrackLines(first, /*fix=*/false)),
       WriteDezo(QStringLiteral("first.dezo"), TrackLines(first)),
       WriteDezo(QStringLiteral("second.dezo"), TrackLines(second))});
  ASSERT_EQ(site->ProfilesCount(), 3);
  ASSERT_EQ(site->Profile(0), Find(QStringLiteral("nofix.dezo")));
  for (TProfile* p : site->Profiles()) ASSERT_TRUE(IsAlignedGpsProfile(*p));
  TProfile* nofix = Find(QStringLiteral("nofix.dezo"));
  nofix->Settings()->SetStartXShift(1234);
  nofix->Settings()->SetStartYShift(-5678);
  ASSERT_EQ(Project().X00GPS, 0);

  Align();

  const TPlane origin = PlaneOf(first);
  EXPECT_NEAR(Project().X00GPS, static_cast<double>(origin.North), 1e-3);
  EXPECT_NEAR(Project().Y00GPS, static_cast<double>(origin.East), 1e-3);
  EXPECT_NEAR(Project().Xgr00GPS, static_cast<double>(origin.Lon), 1e-9);
  EXPECT_NEAR(Project().Ygr00GPS, static_cast<double>(origin.Lat), 1e-9);
  EXPECT_EQ(OffsetsOf(*Find(QStringLiteral("first.dezo"))), (TOffsets{0, 0}));
  // A track without a fix says nothing about the profile's place.
  EXPECT_EQ(OffsetsOf(*nofix), (TOffsets{1234, -5678}));

  TProfile* p = Find(QStringLiteral("second.dezo"));
  const TPlane s = PlaneOf(second);
  const TOffsets o = OffsetsOf(*p);
  EXPECT_NEAR(o.x, static_cast<double>((s.North - origin.North) * 100000), 2);
  EXPECT_NEAR(o.y, static_cast<double>((s.East - origin.East) * 100000), 2);
  // The plan shows its track from there (east on the plan's x axis).
  ASSERT_NE(p->Gps().GPStrack(), nullptr);
  ASSERT_EQ(p->Gps().GPStrack()->Count(), kTraces);
  EXPECT_NEAR(p->Gps().GPStrack()->XValue(0), o.y / 1e5, 1e-9);
  EXPECT_NEAR(p->Gps().GPStrack()->YValue(0), o.x / 1e5, 1e-9);
  // Trace t of the track takes the line named t + 1, relative to the line named 1.
  const TPlane t1 = PlaneOf({second.latMin + 0.0001, second.lonMin + 0.0001});
  const TPlane t51 = PlaneOf({second.latMin + 0.0051, second.lonMin + 0.0051});
  EXPECT_NEAR(p->Gps().GPStrack()->XValue(50) - p->Gps().GPStrack()->XValue(0), static_cast<double>(t51.East - t1.East),
              1e-3);
  EXPECT_NEAR(p->Gps().GPStrack()->YValue(50) - p->Gps().GPStrack()->YValue(0),
              static_cast<double>(t51.North - t1.North), 1e-3);
}

TEST_F(GpsAlignment, AMasterOffMoreThanTenUnitsMovesItsGroupByTheDifference) {
  const TStart start{20.0, 40.0};
  const TPlane fix = ReadFix(start);
  SetOrigin(fix.North - 12.5L, fix.East + 7.25L);
  const TOffsets computed = FromOrigin(fix);
  struct Case {
    int32_t dx, dy;  // stored minus computed
    bool moves;
  };
  const Case cases[] = {{0, 0, false}, {10, -10, false}, {-10, 10, false},
                        {11, 0, true},  {0, -11, true},   {1500, 2500, true}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
    // Each case in its own site and container: earlier ones stay aligned.
    TSite* s = Project().GetSite(Project().AddSite());
    const QString path = WriteArray(QStringLiteral("array%1.frn").arg(n++), TrackLines(start), computed.x + c.dx,
                                    computed.y + c.dy);
    Add({path}, s);
    ASSERT_EQ(s->ProfilesCount(), 3);
    TProfile* master = Find(path, 0, s);
    ASSERT_TRUE(master && IsAlignedGpsProfile(*master));
    const TOffsets device = DeviceOffsets(path);
    std::vector<TOffsets> before;
    for (int ch = 0; ch < 3; ++ch) before.push_back(OffsetsOf(*Find(path, ch, s)));
    ASSERT_EQ(before[0], (TOffsets{computed.x + c.dx, computed.y + c.dy}));

    form->SetSinhronizeXYforGPSprofiles();

    const TOffsets shift = c.moves ? TOffsets{-c.dx, -c.dy} : TOffsets{};
    EXPECT_EQ(DeviceOffsets(path), (TOffsets{device.x + shift.x, device.y + shift.y}));
    for (int ch = 0; ch < 3; ++ch) {
      SCOPED_TRACE(ch);
      EXPECT_EQ(OffsetsOf(*Find(path, ch, s)), (TOffsets{before[ch].x + shift.x, before[ch].y + shift.y}));
    }
    if (c.moves) {
      EXPECT_EQ(OffsetsOf(*master), computed);
    }
  }
}

TEST_F(GpsAlignment, SlavesTakeTheReferencesLinesAndATrackParallelToIts) {
  for (const bool switchOn : {true, false}) {
    SCOPED_TRACE(switchOn);
    TSite* s = Project().GetSite(Project().AddSite());
    const QString path = WriteArray(QStringLiteral("slaves%1.frn").arg(switchOn), TrackLines({10.0, 10.0}), 0, 0);
    gps.on = true;
    Add({path}, s);
    ASSERT_EQ(s->ProfilesCount(), 3);
    TProfile* master = Find(path, 0, s);
    ASSERT_TRUE(master && IsAlignedGpsProfile(*master));
    for (int ch = 1; ch < 3; ++ch) ASSERT_FALSE(Find(path, ch, s)->isGPS());
    gps.on = switchOn;

    Align();

    const TOffsets r = OffsetsOf(*master);
    for (int ch = 1; ch < 3; ++ch) {
      SCOPED_TRACE(ch);
      TProfile* slave = Find(path, ch, s);
      EXPECT_EQ(slave->Settings()->NMEIStrings, master->Settings()->NMEIStrings);
      EXPECT_EQ(slave->isGPS(), switchOn);
      if (!switchOn) continue;
      // The same lines give the same first fix: the reference's own offset, so
      // the parallel track lies on the reference's.
      EXPECT_EQ(OffsetsOf(*slave), r);
      const double d = std::hypot(static_cast<double>(slave->XStart() - master->XStart()),
                                  static_cast<double>(slave->YStart() - master->YStart()));
      ASSERT_EQ(slave->Gps().xGPS().size(), master->Gps().xGPS().size());
      for (size_t i = 1; i + 1 < slave->Gps().xGPS().size(); ++i) {
        ASSERT_NEAR(std::hypot(slave->Gps().xGPS()[i] - master->Gps().xGPS()[i],
                               slave->Gps().yGPS()[i] - master->Gps().yGPS()[i]),
                    d, 1e-6)
            << i;
      }
      ASSERT_NE(slave->Gps().GPStrack(), nullptr);
      ASSERT_EQ(slave->Gps().GPStrack()->Count(), kTraces);
      EXPECT_EQ(slave->Gps().GPStrack()->XValue(kTraces / 2), slave->Gps().xGPS()[kTraces / 2]);
      EXPECT_EQ(slave->Gps().GPStrack()->YValue(kTraces / 2), slave->Gps().yGPS()[kTraces / 2]);
    }
  }
}

// The slaves' tracks are laid on the reference's, well north and east of the
// origin: zooming to a slave shows that track, about its size, though the
// slave stood 2.5 or 5 m aside along it before.
TEST_F(GpsAlignment, ZoomToASlaveShowsTheTrackLaidOnTheReferences) {
  const TStart start{20.0, 40.0, 0, 0.0005};  // east, 0.6 m a trace
  const TPlane fix = ReadFix(start);
  SetOrigin(fix.North - 300, fix.East - 400);
  const QString path = WriteArray(QStringLiteral("east.frn"), TrackLines(start), 0, 0, false, 250000);
  Add({path});
  Align();
  TProfile* master = Find(path, 0);
  ASSERT_TRUE(master && master->isGPS());
  const std::vector<double>& x = master->Gps().xGPS();
  const std::vector<double>& y = master->Gps().yGPS();
  ASSERT_EQ(x.size(), size_t{kTraces});
  const auto [xMin, xMax] = std::minmax_element(x.begin(), x.end());
  const auto [yMin, yMax] = std::minmax_element(y.begin(), y.end());
  ASSERT_NEAR(*xMin, 400, 1e-3);
  ASSERT_GT(*xMax - *xMin, 50);
  ASSERT_GT(*yMin, 290);
  for (int ch = 1; ch < 3; ++ch) {
    SCOPED_TRACE(ch);
    TProfile* slave = Find(path, ch);
    ASSERT_TRUE(slave->isGPS());
    form->ChangeSelected(0, site->GetIndexProfile(slave));
    FormProbe(*form).ZoomCenter->Execute();
    const TPlanRange v = form->PlanView();
    ExpectViewShows(v, x, y);
    // A metre to spare along the track; across it the view takes the plot's shape.
    EXPECT_NEAR(static_cast<double>(v.Xmax - v.Xmin), *xMax - *xMin + 2, 0.01);
    EXPECT_GE(v.Ymax - v.Ymin, *yMax - *yMin + 2);
  }
}

TEST_F(GpsAlignment, AGroupOfArcProfilesIsLeftAlone) {
  const QString path = WriteArray(QStringLiteral("arc.frn"), TrackLines({10.0, 10.0}), 300000, 400000, /*arc=*/true);
  Add({path});
  ASSERT_EQ(site->ProfilesCount(), 3);
  ASSERT_GE(Project().CountGroupRadar(), 1);
  std::vector<TOffsets> offsets;
  std::vector<std::vector<double>> tracks;
  std::vector<QStringList> lines;
  for (int ch = 0; ch < 3; ++ch) {
    TProfile* p = Find(path, ch);
    ASSERT_EQ(p->TypeProfiles, tpArc);
    offsets.push_back(OffsetsOf(*p));
    tracks.push_back(p->Gps().xGPS());
    lines.push_back(p->Settings()->NMEIStrings);
  }
  const TOffsets device = DeviceOffsets(path);

  Align();

  EXPECT_EQ(Project().X00GPS, 0);
  EXPECT_EQ(Project().Y00GPS, 0);
  EXPECT_EQ(DeviceOffsets(path), device);
  for (int ch = 0; ch < 3; ++ch) {
    SCOPED_TRACE(ch);
    TProfile* p = Find(path, ch);
    EXPECT_EQ(OffsetsOf(*p), offsets[ch]);
    EXPECT_EQ(p->Gps().xGPS(), tracks[ch]);
    EXPECT_EQ(p->Settings()->NMEIStrings, lines[ch]);
  }
}

TEST_F(GpsAlignment, APendingChangeIsStillAskedForAndAlignmentAloneAsksForNothing) {
  const TStart start{20.0, 40.0};
  const TPlane fix = ReadFix(start);
  SetOrigin(fix.North - 3, fix.East - 4);
  const TOffsets computed = FromOrigin(fix);
  // The start offsets alone (where re-placing the master's group marks its
  // channels saved), and the whole alignment.
  for (const bool groups : {false, true}) {
    SCOPED_TRACE(groups);
    TSite* s = Project().GetSite(Project().AddSite());
    // Both are moved: the container's master with its group, the single profile alone.
    const QString array =
        WriteArray(QStringLiteral("array%1.frn").arg(groups), TrackLines(start), computed.x + 1500, computed.y);
    const QString plain = WriteDezo(QStringLiteral("plain%1.dezo").arg(groups), TrackLines({20.5, 40.5 + groups}));
    Add({array, plain}, s);
    TProfile* master = Find(array, 0, s);
    ASSERT_TRUE(master);
    master->D2view->SetNeedForSave(true);  // a marker added and not saved yet
    const TOffsets plainBefore = OffsetsOf(*Find(plain, 0, s));
    ASSERT_FALSE(Find(plain, 0, s)->D2view->GetNeedForSave());
    Project().isChange = false;

    if (groups)
      Align();
    else
      form->SetSinhronizeXYforGPSprofiles();
    ASSERT_EQ(OffsetsOf(*master), computed);
    ASSERT_NE(OffsetsOf(*Find(plain, 0, s)), plainBefore);

    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrNo);
    EXPECT_TRUE(form->isSavedChangeFiles());
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].Text, QStringLiteral("Save changed files?\r\narray%1.frn").arg(groups));
    for (TProfile* p : s->Profiles()) {
      p->D2view->SetNeedForSave(false);
      p->Settings()->SetNeedForSave(false);
    }
  }
}

TEST_F(GpsAlignment, AFixTooFarFromTheOriginLeavesTheProfileAndNamesItsFileOnce) {
  const TStart nearStart{10.0, 10.0}, farStart{26.2, 10.0};  // 16.2 minutes: about 30 km north
  const TPlane fix = ReadFix(nearStart);
  SetOrigin(fix.North, fix.East);
  Add({WriteDezo(QStringLiteral("near.dezo"), TrackLines({10.001, 10.001})),
       WriteDezo(QStringLiteral("far.dezo"), TrackLines(farStart))});
  ASSERT_GT(PlaneOf(farStart).North - fix.North, 21474.83647L);
  const TOffsets farBefore = OffsetsOf(*Find(QStringLiteral("far.dezo")));
  const TOffsets nearBefore = OffsetsOf(*Find(QStringLiteral("near.dezo")));

  TDialogScript::QueueAnswer(mrOk);
  Align();

  EXPECT_EQ(OffsetsOf(*Find(QStringLiteral("far.dezo"))), farBefore);
  EXPECT_NE(OffsetsOf(*Find(QStringLiteral("near.dezo"))), nearBefore);
  EXPECT_EQ(OffsetsOf(*Find(QStringLiteral("near.dezo"))), FromOrigin(ReadFix({10.001, 10.001})));
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].Text,
            QStringLiteral("These GPS profiles lie too far from the project origin and were not moved:\r\nfar.dezo"));
}

TEST_F(GpsAlignment, ReadingAChangedFileAgainAlignsIt) {
  const TStart start{5.0, 5.0};
  const TPlane fix = ReadFix(start);
  SetOrigin(fix.North - 1, fix.East - 2);
  const QString path = WriteDezo(QStringLiteral("again.dezo"), TrackLines(start));
  Add({path});
  ASSERT_EQ(OffsetsOf(*Find(path)), (TOffsets{0, 0}));

  site->ReopenProfiles({path}, nullptr);

  EXPECT_EQ(OffsetsOf(*Find(path)), FromOrigin(fix));
}

TEST_F(GpsAlignment, OpeningAProjectAlignsItsGpsProfiles) {
  const TStart first{31.0, 31.0}, second{31.05, 30.9};
  Add({WriteDezo(QStringLiteral("first.dezo"), TrackLines(first)),
       WriteDezo(QStringLiteral("second.dezo"), TrackLines(second))});
  ASSERT_EQ(Project().X00GPS, 0);
  const QString file = QDir(dir.path()).filePath(QStringLiteral("survey.mpsgpr"));
  host.shell.saveName = file;
  ASSERT_TRUE(form->ProjectSave(true, false));

  auto* opened = TComponent::Create<TProjectForm>(PlanTestFrame(), context);
  opened->AddSite();
  ASSERT_TRUE(opened->ProjectOpen(file));
  TVandrelProject& project = *opened->Project();
  const TPlane a = ReadFix(first), b = ReadFix(second);
  EXPECT_EQ(project.X00GPS, static_cast<double>(a.North));
  EXPECT_EQ(project.Y00GPS, static_cast<double>(a.East));
  ASSERT_EQ(project.SitesCount(), 1);
  TProfile* p = Find(QStringLiteral("second.dezo"), 0, project.GetSite(0));
  ASSERT_TRUE(p);
  EXPECT_EQ(OffsetsOf(*p), (TOffsets{static_cast<int32_t>(Units(b.North - project.X00GPS)),
                                     static_cast<int32_t>(Units(b.East - project.Y00GPS))}));
  project.isChange = false;
  opened->Free();
}

}  // namespace
}  // namespace gps_alignment_test
