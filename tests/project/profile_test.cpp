// Profiles of the planning program: placement on the plan from the site's base
// line, conversions with a channel group's device offset, the project file's
// keys, GPS and arc tracks, and saving with the acquisition program told.

#include "project/profile.h"
#include "project/acquisition_link.h"

#include "platform/ipc/copy_data.h"
#include "platform/ipc/endpoint.h"
#include "platform/ipc/runtime_folder.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/chart.h"
#include "platform/ui/dialog_script.h"
#include "profiledata/channel_store.h"
#include "profiledata/gauss_kruger.h"
#include "profiledata/markers_data.h"
#include "profiledata/setting_data.h"
#include "project/planning_context.h"
#include "project/planning_shell.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/profiledata/record_fixture_builders.h"
#include "tests/project/frn_container_fixture.h"
#include "tests/project/one_site_project.h"
#include "tests/project/profile_fields.h"
#include "tests/support/file_size_limit.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>

namespace profile_test {

using record_fixtures::BuildWgpr;
using record_fixtures::ParseWgpr42;
using record_fixtures::TRecordFields;

constexpr long double Eps = 1e-9L;

// A 10 m profile of 4 samples at 90 degrees to the base line, 2 m from its base point.
record_fixtures::TRecordFields PlainFields() { return profile_fields::PlacedProfileFields(4); }

// A GGA sentence at 50 degrees + latMin minutes north, 30 degrees + lonMin east.
QByteArray Gga(double latMin, double lonMin) {
  return QByteArray("$GPGGA,120000.00,50") + QByteArray::number(latMin, 'f', 4).rightJustified(7, '0') +
         ",N,030" + QByteArray::number(lonMin, 'f', 4).rightJustified(7, '0') + ",E,1,08,0.9,100.0,M,0.0,M,,*47";
}

class TGpsSwitch : public IPlanningShell {
public:
  bool on = true;
  bool SwitchGPS() const override { return on; }
  int32_t iniZoom() const override { return 2; }
  TVandrelProject* ActiveProject() const override { return nullptr; }
};

using Env = profile_fields::TOneSiteProject;

TEST(ProfilePlacement, BaseLineExamples) {
  struct Case {
    const char* name;
    bool flip;
    TDirection direction;
    int32_t angle;
    long double xStart, yStart, xStop, yStop;
    long double yaStart, yaStop;
  };
  // Base line from (0, 0) along +X (azimuth 90 degrees): the base point of the
  // profile is (2, 0).
  const Case cases[] = {
      {"forth", false, forth, 9000000, 2, 0, 2, 10, 0, 10},
      {"flipped", true, forth, 9000000, 2, 0, 2, -10, 0, -10},
      {"back", false, back, 9000000, 2, 10, 2, 0, 10, 0},
      {"flipped, back", true, back, 9000000, 2, -10, 2, 0, -10, 0},
      {"negative angle", false, forth, -9000000, 2, 0, 2, -10, 0, -10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Env env;
    TRecordFields f = PlainFields();
    f.wasFlip = c.flip;
    f.direction = c.direction;
    f.angle = c.angle;
    const TProfile* p = env.Make(QStringLiteral("p.dezo"), f);
    EXPECT_EQ(p->indImgTree, 3);
    EXPECT_NEAR(p->XStart(), c.xStart, Eps);
    EXPECT_NEAR(p->YStart(), c.yStart, Eps);
    EXPECT_NEAR(p->XStop(), c.xStop, Eps);
    EXPECT_NEAR(p->YStop(), c.yStop, Eps);
    EXPECT_NEAR(p->YaStart(), c.yaStart, Eps);
    EXPECT_NEAR(p->YaStop(), c.yaStop, Eps);
    EXPECT_NEAR(p->GetLengthProfile(), 10, Eps);
    // The tick crosses the profile, 7 pixels long.
    EXPECT_EQ(std::abs(p->dXMark()), 7);
    EXPECT_EQ(p->dYMark(), 0);
  }
}

TEST(ProfilePlacement, VerticalProfileOnVerticalBaseLineAndAbsoluteSite) {
  Env env;
  env.site->BaseLine->SetAzimuthBaseLine(0);  // along +Y
  TRecordFields f = PlainFields();
  f.angle = 0;  // the profile runs along the base line
  TProfile* p = env.Make(QStringLiteral("v.dezo"), f);
  EXPECT_NEAR(p->XStart(), 0, Eps);
  EXPECT_NEAR(p->YStart(), 2, Eps);
  EXPECT_NEAR(p->YStop(), 12, Eps);
  // Along the base line: Xa is the distance from the base point.
  EXPECT_NEAR(p->XaStart(), 2, 1e-6);
  EXPECT_NEAR(p->XaStop(), 12, 1e-6);
  // The slopes 1e9 and 1000000001 cross at x = -2, so Ya is finite and the same
  // for both ends of the line.
  EXPECT_TRUE(std::isfinite(static_cast<double>(p->YaStart())));
  EXPECT_NEAR(p->YaStart(), p->YaStop(), 1e-6);

  // An absolute site places the profile by its own azimuth (45 degrees).
  env.site->SetTypeSite(tsAbsolute);
  p->Settings()->SetAzimuth(4500000);
  p->Recalculate();
  const long double h = 10 / std::numbers::sqrt2_v<long double>;
  EXPECT_NEAR(p->XStop() - p->XStart(), h, 1e-9);
  EXPECT_NEAR(p->YStop() - p->YStart(), h, 1e-9);
}

TEST(ProfilePlacement, MissingAndUnreadableFiles) {
  Env env;
  // A file that cannot be opened, and one that opens without a record.
  const QString missing = env.dir.filePath(QStringLiteral("gone.dezo"));
  const QString empty = env.dir.filePath(QStringLiteral("empty.dezo"));
  QFile(empty).open(QIODevice::WriteOnly);
  for (const QString& name : {missing, empty}) {
    SCOPED_TRACE(name.toStdString());
    // The channel store reports a record it cannot read.
    if (name == empty) TDialogScript::QueueAnswer(IDCANCEL);
    TProfile p(name, env.site);
    EXPECT_EQ(p.Settings()->GetFileName(), QStringLiteral("_") + name);
    EXPECT_EQ(p.indImgTree, 21);
    EXPECT_EQ(p.Settings()->GetRunMode(), rmWheel);
    EXPECT_EQ(p.XStart(), 0);
    EXPECT_EQ(p.YStart(), 0);
    EXPECT_EQ(p.XStop(), 0);
    EXPECT_NEAR(p.YStop(), 0.1, Eps);
    EXPECT_FALSE(p.SaveProfile(QString()));
  }
  EXPECT_FALSE(QFile::exists(missing));
  EXPECT_EQ(QFile(empty).size(), 0);

  // A container's channel that does not exist.
  TProfile frn(env.dir.filePath(QStringLiteral("none.frn")), env.site);
  EXPECT_EQ(frn.indImgTree, 47);
  EXPECT_FALSE(frn.isDEZO());
}

TEST(ProfilePlacement, IsDezoByExtension) {
  Env env;
  const struct {
    const char* name;
    bool dezo;
  } cases[] = {{"a.dezo", true}, {"a.DEZO", true}, {"a.txt", true}, {"a.frn", false}, {"a.FrN", false}};
  for (const auto& c : cases) {
    TProfile p(env.dir.filePath(QString::fromLatin1(c.name)), env.site);
    EXPECT_EQ(p.isDEZO(), c.dezo) << c.name;
  }
}

TEST(ProfileMarkers, PlanPositionsInTheFourCases) {
  struct Case {
    const char* name;
    bool flip;
    TDirection direction;
    long double objectY;    // plan y of the marker at trace 300 (3 m)
    long double recalcY;    // RecalculateXY of 3 m
  };
  const Case cases[] = {
      // Not flipped: forth from Start (0) up, back from Stop (Start 10, Stop 0).
      {"forth", false, forth, 3, 3},
      {"back", false, back, 3, 3},
      // Flipped: distances are negative (-3): forth from Start (0) with -u, so
      // +3 on the line down to -10; RecalculateXY runs from Stop then.
      {"flipped", true, forth, -3, -7},
      {"flipped, back", true, back, -3, -7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Env env;
    TRecordFields f = PlainFields();
    f.wasFlip = c.flip;
    f.direction = c.direction;
    TProfile* p = env.Make(QStringLiteral("m.dezo"), f);
    p->Settings()->ObjectMarkersArray->Add(0, clRed, QStringLiteral("o"), 10, 300);
    p->Settings()->SurfaceMarkersArray->Add(0, 300, QStringLiteral("s"));
    p->Recalculate();
    const TMarker* o = p->Settings()->ObjectMarkersArray->GetObjectMarker(0);
    const TMarker* s = p->Settings()->SurfaceMarkersArray->GetSurfaceMarker(0);
    EXPECT_NEAR(o->XaMark, 2, Eps);
    EXPECT_NEAR(o->YaMark, c.objectY, Eps);
    EXPECT_NEAR(s->YaMark, c.objectY, Eps);
    long double x = 0, y = 0;
    p->RecalculateXY(3, 0, x, y);
    EXPECT_NEAR(x, 2, Eps);
    EXPECT_NEAR(y, c.recalcY, Eps);
  }
}

TEST(ProfileHitTest, RectangleCrossedBetweenTheEnds) {
  Env env;
  const TProfile* p = env.Make(QStringLiteral("h.dezo"), PlainFields());  // (2, 0) to (2, 10)
  EXPECT_TRUE(p->isTraceInRect(1, 3, 4, 6)) << "only the points between the ends lie inside";
  EXPECT_TRUE(p->isTraceInRect(2, 2, 10, 10)) << "bounds are inclusive";
  EXPECT_FALSE(p->isTraceInRect(3, 4, 0, 10));
  EXPECT_FALSE(p->isTraceInRect(1, 3, 11, 12));
}

TEST(ProfileGroups, DistancesWithTheGroupsDeviceOffset) {
  Env env;
  TRecordFields f = PlainFields();
  const QString file = env.Write(QStringLiteral("A.frn"), f);
  int32_t group = 0;
  env.project.SetFrnDeviceXYZ(1, 2, 3, file, group);
  EXPECT_EQ(group, 1);
  // The name in other letters is another file: a group of its own, and the
  // first file keeps its offsets.
  QString other = file;
  other.replace(QStringLiteral("A.frn"), QStringLiteral("a.FRN"));
  env.project.SetFrnDeviceXYZ(50000, 7, 8, other, group);
  EXPECT_EQ(group, 2);
  EXPECT_EQ(env.project.CountGroupRadar(), 2);
  EXPECT_EQ(env.project.GetFileNameFRN(1), file);
  EXPECT_EQ(env.project.GetFileNameFRN(2), other);
  EXPECT_EQ(env.project.GetFileNameFRN(0), QString());
  EXPECT_EQ(env.project.GetFileNameFRN(3), QString());
  int32_t x = -1, y = -1, z = -1;
  env.project.GetFrnDeviceXYZ(file, 0, x, y, z);
  EXPECT_EQ((std::vector<int32_t>{x, y, z}), (std::vector<int32_t>{1, 2, 3}));
  env.project.GetFrnDeviceXYZ(QStringLiteral("unknown.frn"), 0, x, y, z);
  EXPECT_EQ((std::vector<int32_t>{x, y, z}), (std::vector<int32_t>{0, 0, 0}));

  // A channel of the second container with its own offset 0.25 m.
  const QString dezo = env.Write(QStringLiteral("chan.dezo"), f);
  TProfile p(dezo, env.site);
  p.Settings()->SetFileName(other);
  p.SetGroupRadar(group);
  p.dDeviceX = 25000;
  EXPECT_EQ(p.GetStartDeviceXShift(), 75000);
  EXPECT_EQ(p.GetStartDeviceYShift(), 7 + 200000);
  struct Case {
    bool flip;
    int64_t trace;
    long double dist;
  };
  // 10 mm per trace: trace 100 is 1 m, + 0.75 m of offsets; negated when flipped.
  for (const Case& c : {Case{false, 100, 1.75L}, Case{true, 100, -1.75L}, Case{false, -25, 0.5L}}) {
    p.Settings()->SetWasFlip(c.flip);
    EXPECT_NEAR(p.ProfileTraceToDistWithShift(c.trace), c.dist, Eps);
    EXPECT_EQ(p.ProfileDistToTraceWithShift(c.dist), c.trace);
  }
  // The marker lists convert through the profile.
  p.Settings()->SetWasFlip(false);
  p.Settings()->ObjectMarkersArray->AddinMerters(0, clRed, QStringLiteral("o"), 0, 1.75L);
  EXPECT_EQ(p.Settings()->ObjectMarkersArray->GetObjectMarker(0)->GetNumTrace(), 100);
  EXPECT_NEAR(p.Settings()->ObjectMarkersArray->GetObjectMarker(0)->GetXMarkWithShift(), 1.75L, Eps);

  // Across the profile's angle: 30 degrees doubles the distance; angle 0 is
  // distance 0; a zero step gives trace 0.
  p.Settings()->SetAngle(3000000);
  EXPECT_EQ(p.ProfDistToTrace(0.5L), p.ProfileDistToTraceWithShift(1));
  p.Settings()->SetAngle(0);
  EXPECT_EQ(p.ProfDistToTrace(5), -75);
  p.Settings()->SetWheelStep(0);
  EXPECT_EQ(p.ProfileDistToTraceWithShift(5), 0);
}

TEST(ProfileSaveParams, ProjectFileKeys) {
  Env env;
  TProfile* p = env.Make(QStringLiteral("k.dezo"), PlainFields());
  // Only "1" and "0" say whether the profile is shown; any other value is
  // refused and leaves it as it was.
  const struct {
    const char* line;
    bool taken, visible;
  } visibility[] = {{"VISIBLE=1", true, true},   {"VISIBLE=0", true, false},   {"visible=1", true, true},
                    {"VISIBLE=yes", false, true}, {"VISIBLE=", false, true},    {"VISIBLE=0", true, false},
                    {"VISIBLE=abc", false, false}, {"VISIBLE= 1", false, false}, {"VISIBLE=-1", false, false}};
  for (const auto& v : visibility) {
    EXPECT_EQ(p->SetSaveParams(QString::fromLatin1(v.line)), v.taken) << v.line;
    EXPECT_EQ(p->Visible, v.visible) << v.line;
  }
  for (const char* line : {"STARTXSHIFT=-123", "STARTYSHIFT=456", "ANGLE=100", "NUMINPB=3", "PROFILEPXTO1M=12.5"})
    EXPECT_TRUE(p->SetSaveParams(QString::fromLatin1(line))) << line;
  // Keys of no profile block (a flipped bit in a key; the index and the data
  // file, which are the reader's) and factors that are no finite number are
  // refused and change nothing.
  for (const char* line : {"NOSUCHKEY=abc", "VISIBLX=0", "NUMINPC=7", "FILENAME=/x.dezo", "INDXPROFILE=0",
                           "PROFILEPXTO1M=INF", "PROFILEPXTO1M=-inf", "PROFILEPXTO1M=NAN", "PROFILEPXTO1TIME=nan"})
    EXPECT_FALSE(p->SetSaveParams(QString::fromLatin1(line))) << line;
  EXPECT_EQ(p->Settings()->GetStartXShift(), -123);
  EXPECT_EQ(p->Settings()->GetStartYShift(), 456);
  EXPECT_EQ(p->Settings()->GetAngle(), 100);
  EXPECT_EQ(p->Strip().NumInPB(), 3);
  EXPECT_EQ(p->Strip().ProfilePxTo1M(), 12.5L);
  EXPECT_FALSE(p->Visible);
  for (const char* bad : {"STARTXSHIFT=abc", "AZIMUTH=4294967296", "NUMINPB=1.5", "PROFILEPXTO1TIME=1,5"})
    EXPECT_THROW(p->SetSaveParams(QString::fromLatin1(bad)), EConvertError) << bad;
  EXPECT_EQ(p->Settings()->GetStartXShift(), -123);
}

// The project writer keeps a line of an older block while the profile holds
// what it says: every key the block may hold is held right after it is
// taken, and no longer once another value of it is; a line that is not
// taken is never held.
TEST(ProfileSaveParams, ALineTakenIsHeldUntilItsValueChanges) {
  Env env;
  TProfile* p = env.Make(QStringLiteral("h.dezo"), PlainFields());
  const struct {
    const char *line, *other;
  } keys[] = {{"STARTXSHIFT=-123", "STARTXSHIFT=-124"},   {"STARTYSHIFT=456", "STARTYSHIFT=0"},
              {"STARTZSHIFT=7", "STARTZSHIFT=8"},         {"AZIMUTH=4500000", "AZIMUTH=-4500000"},
              {"ANGLE=100", "ANGLE=101"},                 {"NUMINPB=3", "NUMINPB=-1"},
              {"VISIBLE=0", "VISIBLE=1"},                 {"PROFILEPXTO1M=12.5", "PROFILEPXTO1M=12.25"},
              {"PROFILEPXTO1TIME=0.75", "PROFILEPXTO1TIME=0.5"},
              {"PROFILEPROPORTIONALCOEFIC=2", "PROFILEPROPORTIONALCOEFIC=3"}};
  for (const auto& k : keys) {
    const QString line = QString::fromLatin1(k.line), other = QString::fromLatin1(k.other);
    ASSERT_TRUE(p->SetSaveParams(line)) << k.line;
    EXPECT_TRUE(p->HoldsSaveParams(line)) << k.line;
    EXPECT_FALSE(p->HoldsSaveParams(other)) << k.other;
    ASSERT_TRUE(p->SetSaveParams(other)) << k.other;
    EXPECT_FALSE(p->HoldsSaveParams(line)) << k.line;
    EXPECT_TRUE(p->HoldsSaveParams(other)) << k.other;
  }
  for (const char* line : {"NOSUCHKEY=abc", "VISIBLE=yes", "FILENAME=/x.dezo", "INDXPROFILE=0", "STARTXSHIFT=abc",
                           "PROFILEPXTO1M=NAN", "X=1", "[MARKER]"})
    EXPECT_FALSE(p->HoldsSaveParams(QString::fromLatin1(line))) << line;
}

// ---- GPS ---------------------------------------------------------------------------------

TRecordFields GpsFields(const QList<QByteArray>& lines, int traces) {
  TRecordFields f = PlainFields();
  f.maxTrace = traces;
  f.incl.resize(static_cast<size_t>(traces));
  f.nmea = lines.join("\r\n");
  f.x = 1000;
  f.y = 2000;
  f.z = 300;
  f.FillRaw();
  return f;
}

TEST(ProfileGps, NmeaLinesMakeATrackWhenTheSwitchIsOn) {
  TGpsSwitch shell;
  const QByteArray one = "1=" + Gga(30, 30), two = "5=" + Gga(30.001, 30);
  const struct {
    const char* name;
    QList<QByteArray> lines;
    bool on;
    bool gps;
  } cases[] = {{"one line", {one}, true, false}, {"two lines", {one, two}, true, true},
               {"switch off", {one, two}, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shell.on = c.on;
    Env env;
    env.context.SetShell(&shell);
    TProfile* p = env.Make(QStringLiteral("g.dezo"), GpsFields(c.lines, 10));
    EXPECT_EQ(p->isGPS(), c.gps);
    EXPECT_EQ(p->Gps().xGPS().size(), c.gps ? 10U : 0U);
    EXPECT_EQ(p->Gps().GPStrack() != nullptr, c.gps);
    // A GPS profile's offsets move to the track; the others keep them.
    EXPECT_EQ(p->Settings()->GetStartXShift(), c.gps ? 0 : 1000);
    EXPECT_EQ(p->Gps().GPSDeviceX(), c.gps ? 1000 : 0);
    EXPECT_EQ(p->dDeviceX, c.gps ? 0 : 1000);
    EXPECT_FALSE(p->Settings()->GetNeedForSave()) << "a loaded profile is unchanged";
  }
}

TEST(ProfileGps, FixesBridgesAndTail) {
  Env env;
  // Fixes at traces 3 and 13 of 20 (keys count from 1).
  TProfile* p = env.Make(QStringLiteral("t.dezo"), GpsFields({"4=" + Gga(30, 30), "14=" + Gga(30.01, 30.02)}, 20));
  ASSERT_TRUE(p->isGPS());
  // A slave channel's track is not smoothed; a new offset rebuilds it.
  p->SetModeRadar(2);
  p->Settings()->SetStartYShift(100000);
  p->Settings()->SetStartXShift(-50000);
  p->GPSarrayToMetres();
  long double n0 = 0, e0 = 0, n1 = 0, e1 = 0;
  GaussKrugerFromGeo(50.5, 30.5, n0, e0);
  GaussKrugerFromGeo(50 + 30.01 / 60, 30 + 30.02 / 60, n1, e1);
  for (int i = 0; i <= 3; ++i) {
    EXPECT_DOUBLE_EQ(p->Gps().xGPS()[i], 1.0) << i;
    EXPECT_DOUBLE_EQ(p->Gps().yGPS()[i], -0.5) << i;
  }
  EXPECT_NEAR(p->Gps().xGPS()[13], static_cast<double>(e1 - e0 + 1), 1e-6);
  EXPECT_NEAR(p->Gps().yGPS()[13], static_cast<double>(n1 - n0 - 0.5), 1e-6);
  for (int k = 4; k < 13; ++k) {
    EXPECT_NEAR(p->Gps().xGPS()[k], 1 + (p->Gps().xGPS()[13] - 1) * (k - 3) / 10, 1e-9) << k;
    EXPECT_NEAR(p->Gps().yGPS()[k], -0.5 + (p->Gps().yGPS()[13] + 0.5) * (k - 3) / 10, 1e-9) << k;
  }
  for (int k = 14; k < 20; ++k) {
    EXPECT_NEAR(p->Gps().xGPS()[k] - p->Gps().xGPS()[k - 1], 0.01, 1e-9) << k;
    EXPECT_NEAR(p->Gps().yGPS()[k] - p->Gps().yGPS()[k - 1], 0.01, 1e-9) << k;
  }
  EXPECT_NEAR(p->Gps().xGPSabsStart(), static_cast<double>(e0), 1e-6);
  EXPECT_NEAR(p->Gps().GPSXmax(), p->Gps().xGPS()[19], 1e-3);

  // Unchanged offsets: the track is current and stays as it is.
  std::vector<double> x5 = p->Gps().xGPS();
  x5[5] = 999;
  p->Gps().SetTrack(x5, p->Gps().yGPS());
  p->GPSarrayToMetres();
  EXPECT_EQ(p->Gps().xGPS()[5], 999);

  // Trace lookups use the absolute trace number.
  double x = 0, y = 0;
  EXPECT_TRUE(p->GetXYcoordAtTraceGPS(-13, x, y));
  EXPECT_EQ(x, p->Gps().xGPS()[13]);
  EXPECT_FALSE(p->GetXYcoordAtTraceGPS(20, x, y));
}

// A recording whose receiver had no fix for its first three traces and lost
// it for its last four (the sentence a receiver sends then: quality 0, no
// position), with a fix on every trace between, walking 0.001 minutes (1.85
// m) north a trace: the points the fixes place run from trace 3 to 10; the
// head stands at the first fix, the tail steps on 1 cm a trace from the last,
// and neither pulls the smoothed fixes or counts in the step. A channel laid
// parallel to it keeps its head and tail at the offset of the first and the
// last fix.
TEST(ProfileGps, TheHeadAndTheTailAroundTheFixesAreNoPlace) {
  Env env;
  const QByteArray noFix = "$GPGGA,120000.000,,,,,0,00,99.99,,M,,M,,*48";
  QList<QByteArray> lines;
  for (int t = 0; t < 15; ++t)
    lines << QByteArray::number(t + 1) + "=" + (t < 3 || t > 10 ? noFix : Gga(30 + 0.001 * (t - 3), 30));
  TRecordFields f = GpsFields(lines, 15);
  f.y = 0;
  TProfile* master = env.Make(QStringLiteral("m.dezo"), f);
  ASSERT_TRUE(master->isGPS());
  const TProfileGpsTrack& track = master->Gps();
  EXPECT_EQ(track.FirstPointByFixes(), 3);
  EXPECT_EQ(track.PointsByFixes(), 11);
  const std::vector<double>& x = track.xGPS();
  const std::vector<double>& y = track.yGPS();
  ASSERT_EQ(y.size(), 15u);
  // The fixes' metres, from the sentences, against the first fix.
  long double n0 = 0, e0 = 0, n7 = 0, e7 = 0;
  GaussKrugerFromGeo(50 + 30.0 / 60, 30.5, n0, e0);
  GaussKrugerFromGeo(50 + 30.007 / 60, 30.5, n7, e7);
  EXPECT_NEAR(y[10] - y[3], static_cast<double>(n7 - n0), 1e-6) << "the last fix, unpulled by the tail";
  for (int t = 0; t < 3; ++t) {
    EXPECT_EQ(x[t], x[3]) << t;
    EXPECT_EQ(y[t], y[3]) << t;
  }
  for (int t = 11; t < 15; ++t) {
    EXPECT_NEAR(x[t] - x[t - 1], 0.01, 1e-9) << t;
    EXPECT_NEAR(y[t] - y[t - 1], 0.01, 1e-9) << t;
  }
  // The step: the walk from the first fix to the last (straight, so the
  // smoothing keeps it) over its 8 traces.
  const long double length = std::hypot(n7 - n0, e7 - e0);
  EXPECT_NEAR(master->GetMeasureStepForGPS(), static_cast<double>(length / 8), 1e-6);
  for (const int64_t point : {2, 11}) EXPECT_FALSE(track.PlacedByFixes(point)) << point;
  for (const int64_t point : {3, 10}) EXPECT_TRUE(track.PlacedByFixes(point)) << point;

  TRecordFields beside = PlainFields();
  beside.y = 100000;  // 1 m from the master's start
  TProfile* slave = env.Make(QStringLiteral("s.dezo"), beside);
  const double r = std::hypot(slave->XStart() - master->XStart(), slave->YStart() - master->YStart());
  ASSERT_GT(r, 0.5);
  slave->AddParallelGPStrackWithEtalon(*master);
  ASSERT_EQ(slave->Gps().yGPS().size(), 15u);
  EXPECT_EQ(slave->Gps().FirstPointByFixes(), 3);
  EXPECT_EQ(slave->Gps().PointsByFixes(), 11);
  const double dx = slave->Gps().xGPS()[3] - x[3], dy = slave->Gps().yGPS()[3] - y[3];
  EXPECT_NEAR(std::hypot(dx, dy), r, 1e-3);
  for (const int t : {0, 2, 10, 11, 14}) {
    SCOPED_TRACE(t);
    const std::vector<double>& sx = slave->Gps().xGPS();
    const std::vector<double>& sy = slave->Gps().yGPS();
    EXPECT_NEAR(std::hypot(sx[t] - x[t], sy[t] - y[t]), r, 1e-3);
    if (t < 3) {
      EXPECT_NEAR(sx[t] - x[t], dx, 1e-9) << "the head at the first fix's offset";
      EXPECT_NEAR(sy[t] - y[t], dy, 1e-9) << "the head at the first fix's offset";
    }
  }
}

TEST(ProfileGps, MeanStepAndStartOfTheTrack) {
  Env env;
  // Fixes at keys 2 and 3 (traces 1 and 2) of 4; the start looks from key "0".
  TProfile* p = env.Make(QStringLiteral("s.dezo"), GpsFields({"2=" + Gga(30, 30), "3=" + Gga(30.001, 30)}, 4));
  ASSERT_TRUE(p->isGPS());
  p->Gps().SetTrack({0, 3, 3, 3}, {0, 4, 4, 4});
  EXPECT_FLOAT_EQ(p->GetMeasureStepForGPS(), 5.0f / 4);
  const struct {
    uint16_t mult;
    double step;
  } cases[] = {{2, 1250.0 / 2}, {0, 625.0}};  // no multiplier: the step stays
  for (const auto& c : cases) {
    p->Settings()->SetWheelMult(c.mult);
    p->GetMeasureStepForGPSandPxTo1M();
    EXPECT_DOUBLE_EQ(p->Settings()->GetWheelStep(), c.step) << c.mult;
  }
  long double north = 0, east = 0;
  GaussKrugerFromGeo(50.5, 30.5, north, east);
  long double x = 0, y = 0, xg = -1, yg = -1;
  p->GetXYmetrStartGPStrack(x, y, xg, yg);
  EXPECT_NEAR(x, north, 1e-6);
  EXPECT_NEAR(y, east, 1e-6);
  EXPECT_NEAR(xg, 30.5, 1e-9);
  EXPECT_NEAR(yg, 50.5, 1e-9);
  // A first fix on the equator gives its place as well.
  const QByteArray equator = "$GPGGA,120000.00,0000.00000,N,03000.00000,E,1,08,0.9,100.0,M,,M,,*00";
  TProfile* e = env.Make(QStringLiteral("e.dezo"), GpsFields({"2=" + equator, "3=" + equator}, 4));
  xg = yg = -1;
  e->GetXYmetrStartGPStrack(x, y, xg, yg);
  EXPECT_NEAR(x, 0, 1e-6);
  EXPECT_NEAR(xg, 30, 1e-9);
  EXPECT_NEAR(yg, 0, 1e-9);
}

TEST(ProfileGps, Blur) {
  Env env;
  TProfile* p = env.Make(QStringLiteral("b.dezo"), GpsFields({"1=" + Gga(30, 30), "2=" + Gga(30, 30.001)}, 4));
  p->Gps().SetTrack({0, 5, 0, 5}, {0, 0, 0, 0});
  p->GPSarrayBlur(5, 4);
  EXPECT_EQ(p->Gps().xGPS(), (std::vector<double>{0, 5, 0, 5})) << "fewer points than the blur width";
  p->GPSarrayBlur(0, 4);
  EXPECT_EQ(p->Gps().xGPS(), (std::vector<double>{0, 5, 0, 5})) << "a width below 1 does nothing";

  std::vector<double> zigzag(100);
  for (size_t i = 0; i < zigzag.size(); ++i) zigzag[i] = (i % 2) ? 1 : -1;
  p->Gps().SetTrack(zigzag, std::vector<double>(100, 0));
  p->GPSarrayBlur(5, 4);
  EXPECT_EQ(p->Gps().xGPS().front(), -1);
  EXPECT_EQ(p->Gps().xGPS().back(), 1);
  EXPECT_LT(std::fabs(p->Gps().xGPS()[50]), 0.2) << "the middle is smoothed";
  // Point 1 averages only its neighbours (half width 1) in the first pass.
  EXPECT_NE(p->Gps().xGPS()[1], 1);
}

TEST(ProfileGps, ArcClosesItsCircle) {
  Env env;
  TRecordFields f = PlainFields();
  f.y = 100000;  // radius 1 m
  TProfile* p = env.Make(QStringLiteral("arc.dezo"), f);
  p->Settings()->SetWheelStep(2 * std::numbers::pi);  // 1000 traces = 2 pi m
  p->TypeProfiles = tpArc;
  p->Gps().SetGPS(true);
  p->ARC_GPSarrayToMetres();
  ASSERT_EQ(p->Gps().xGPS().size(), 1000U);
  for (size_t i = 0; i < 1000; i += 97) EXPECT_NEAR(std::hypot(p->Gps().xGPS()[i], p->Gps().yGPS()[i]), 1, 1e-9) << i;
  const double step = 2 * std::numbers::pi / 1000;
  EXPECT_NEAR(std::hypot(p->Gps().xGPS()[999] - p->Gps().xGPS()[0], p->Gps().yGPS()[999] - p->Gps().yGPS()[0]), step,
              1e-5)
      << "the last point is one step before the first";

  // Radius 0: every point at the base point.
  p->dDeviceY = 0;
  p->ARC_GPSarrayToMetres();
  for (double v : p->Gps().xGPS()) ASSERT_EQ(v, 0);
}

TEST(ProfileGps, AChannelOnItsMastersStartFollowsTheMastersTrack) {
  Env env;
  TRecordFields f = PlainFields();
  f.y = 0;
  TProfile* master = env.Make(QStringLiteral("m.dezo"), f);
  TProfile* slave = env.Make(QStringLiteral("s.dezo"), f);  // the same start
  master->Gps().SetGPS(true);
  // A straight walk and a bend, as a smoothed track gives them.
  std::vector<double> x, y;
  for (int i = 0; i < 40; ++i) {
    x.push_back(5 + 0.123 * i + (i > 20 ? 0.01 * (i - 20) * (i - 20) : 0));
    y.push_back(7 + 0.037 * i);
  }
  master->Gps().SetTrack(x, y);
  slave->AddParallelGPStrackWithEtalon(*master);
  EXPECT_EQ(slave->Gps().xGPS(), master->Gps().xGPS());
  EXPECT_EQ(slave->Gps().yGPS(), master->Gps().yGPS());
}

TEST(ProfileGps, ParallelTrackKeepsItsSideAndOffset) {
  Env env;
  TRecordFields f = PlainFields();
  f.y = 0;
  TProfile* master = env.Make(QStringLiteral("m.dezo"), f);  // Start (0, 0)
  f.y = 100000;
  TProfile* slave = env.Make(QStringLiteral("s.dezo"), f);   // Start (1, 0)
  master->Gps().SetGPS(true);
  std::vector<double> x, y;
  for (int i = 0; i < 10; ++i) {
    x.push_back(0);
    y.push_back(-i);  // going south
  }
  master->Gps().SetTrack(x, y);
  slave->AddParallelGPStrackWithEtalon(*master);
  ASSERT_EQ(slave->Gps().xGPS().size(), 10U);
  for (int i = 0; i < 10; ++i) {
    EXPECT_NEAR(slave->Gps().xGPS()[i], 1, 1e-9) << i;
    EXPECT_NEAR(slave->Gps().yGPS()[i], -i, 1e-9) << i;
  }
  // Going due east, standing still at first: every point 1 m from the
  // master's, to the north (the side the turn gives a positive offset), none
  // at the plan's origin.
  TProfile* east = env.Make(QStringLiteral("e.dezo"), f);
  std::vector<double> ex = {0, 0, 0}, ey = {0, 0, 0};
  for (int i = 1; i < 10; ++i) {
    ex.push_back(i);
    ey.push_back(0);
  }
  master->Gps().SetTrack(ex, ey);
  east->AddParallelGPStrackWithEtalon(*master);
  ASSERT_EQ(east->Gps().xGPS().size(), ex.size());
  for (size_t i = 0; i < ex.size(); ++i) {
    EXPECT_NEAR(std::hypot(east->Gps().xGPS()[i] - ex[i], east->Gps().yGPS()[i] - ey[i]), 1, 1e-9) << i;
    EXPECT_GT(east->Gps().yGPS()[i], 0.5) << i;
  }
  // A master of two points is not followed.
  TProfile* short_ = env.Make(QStringLiteral("x.dezo"), f);
  master->Gps().SetTrack({x[0], x[1]}, {y[0], y[1]});
  short_->AddParallelGPStrackWithEtalon(*master);
  EXPECT_TRUE(short_->Gps().xGPS().empty());
}

// The extents the plan fits and zooms by describe the points after every change
// of them, in turn on the same profiles: taken, smoothed, laid beside or on a
// master's track, taken before the profile is placed by them, emptied; points
// without a value are left out, and no point at all gives 0.
TEST(ProfileGps, TheExtentsFollowEveryChangeOfThePoints) {
  Env env;
  TRecordFields f = PlainFields();
  f.y = 0;
  TProfile* master = env.Make(QStringLiteral("m.dezo"), f);  // Start (0, 0)
  TProfile* on = env.Make(QStringLiteral("o.dezo"), f);      // the same start
  f.y = 300000;
  TProfile* beside = env.Make(QStringLiteral("b.dezo"), f);  // Start (3, 0)
  master->Gps().SetGPS(true);
  // A bending walk north-east, well away from the origin.
  std::vector<double> mx, my;
  for (int i = 0; i < 30; ++i) {
    mx.push_back(400 + 0.5 * i + (i > 15 ? 0.05 * (i - 15) * (i - 15) : 0));
    my.push_back(300 + 0.7 * i);
  }
  std::vector<double> spike(30, 1);
  spike[12] = 40;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* what;
    TProfile* p;
    std::function<void()> change;
  } cases[] = {
      {"taken", master, [&] { master->Gps().SetTrack(mx, my); }},
      {"laid beside the master's", beside, [&] { beside->AddParallelGPStrackWithEtalon(*master); }},
      {"laid on the master's", on, [&] { on->AddParallelGPStrackWithEtalon(*master); }},
      {"smoothed", master,
       [&] {
         master->Gps().SetTrack(mx, spike);
         master->GPSarrayBlur(5, 4);
       }},
      {"taken before the profile is placed by them", on,
       [&] {
         on->Gps().SetGPS(false);
         on->Gps().SetTrack({-7, 2, 5}, {1, 9, 4});
         on->Gps().SetGPS(true);
       }},
      {"some without a value", on, [&] { on->Gps().SetTrack({nan, 2, 5, -1}, {1, inf, 3, -2}); }},
      {"emptied", beside, [&] { beside->Gps().SetTrack({}, {}); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    const TProfileGpsTrack& t = c.p->Gps();
    ASSERT_EQ(t.xGPS().size(), t.yGPS().size());
    double x0 = inf, x1 = -inf, y0 = inf, y1 = -inf;
    for (size_t i = 0; i < t.xGPS().size(); ++i) {
      const double x = t.xGPS()[i], y = t.yGPS()[i];
      if (!std::isfinite(x) || !std::isfinite(y)) continue;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    if (x0 > x1) x0 = x1 = y0 = y1 = 0;
    EXPECT_EQ(t.GPSXmin(), x0);
    EXPECT_EQ(t.GPSXmax(), x1);
    EXPECT_EQ(t.GPSYmin(), y0);
    EXPECT_EQ(t.GPSYmax(), y1);
  }
  // The smoothing did lower the spike the points were taken with.
  EXPECT_LT(master->Gps().GPSYmax(), 20);
}

// ---- Saving ------------------------------------------------------------------------------

// A runtime folder of its own, with the planning program's link to the
// acquisition program, which a test puts in its project's context as the main
// window puts it in the program's.
class IpcFolder {
public:
  IpcFolder() { SetIpcRuntimeFolder(dir.path()); }
  ~IpcFolder() {
    SetIpcRuntimeFolder(QString());
  }
  QTemporaryDir dir;
  TAcquisitionLink link;
};

TEST(ProfileSave, GpsProfileWritesItsShiftsAndTellsTheAcquisitionProgram) {
  IpcFolder ipc;
  TIpcEndpoint acquisition(QStringLiteral("DUvova3DuruZuza"));
  ASSERT_TRUE(acquisition.Bind()) << acquisition.Error().toStdString();
  std::vector<std::pair<uint64_t, QString>> received;
  acquisition.OnCopyData = [&](uint64_t code, const QByteArray& bytes) {
    received.emplace_back(code, CopyDataText(bytes));
    return int64_t{1};
  };
  Env env;
  env.context.SetAcquisitionLink(&ipc.link);
  TProfile* p = env.Make(QStringLiteral("save.dezo"), GpsFields({"1=" + Gga(30, 30), "2=" + Gga(30, 30.001)}, 10));
  ASSERT_TRUE(p->isGPS());
  p->Settings()->SetComments(QStringLiteral("saved"));
  ASSERT_TRUE(p->SaveProfile(QString()));
  const QString file = env.dir.filePath(QStringLiteral("save.dezo"));
  QFile in(file);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const auto h = ParseWgpr42(in.readAll());
  EXPECT_EQ(h.fields.comments, "saved");
  EXPECT_EQ((std::vector<int32_t>{h.fields.x, h.fields.y, h.fields.z}), (std::vector<int32_t>{1000, 2000, 300}));
  EXPECT_EQ(p->Settings()->GetStartXShift(), 0);
  EXPECT_EQ(p->Settings()->GetStartZShift(), 0);
  EXPECT_FALSE(p->Settings()->GetNeedForSave());
  EXPECT_FALSE(p->D2view->GetNeedForSave());
  EXPECT_EQ(received, (std::vector<std::pair<uint64_t, QString>>{{300, file}}));
}

TEST(ProfileSave, FailedWriteKeepsFlagsAndSendsNothing) {
  IpcFolder ipc;
  TIpcEndpoint acquisition(QStringLiteral("DUvova3DuruZuza"));
  ASSERT_TRUE(acquisition.Bind());
  int sent = 0;
  acquisition.OnCopyData = [&](uint64_t, const QByteArray&) {
    ++sent;
    return int64_t{1};
  };
  Env env;
  env.context.SetAcquisitionLink(&ipc.link);
  TRecordFields f = GpsFields({"1=" + Gga(30, 30), "2=" + Gga(30, 30.001)}, 1000);
  TProfile* p = env.Make(QStringLiteral("big.dezo"), f);
  const auto saveWithinSmallFiles = [&] {
    std::optional<TFileSizeLimit> sizeLimit(std::in_place, 4096);
    TDialogScript::QueueAnswer(IDOK);
    const bool written = p->SaveProfile(QString());
    sizeLimit.reset();
    return written;
  };
  // An unchanged profile stays unchanged: putting the track's offsets back after
  // the failed write is no change.
  ASSERT_FALSE(p->Settings()->GetNeedForSave());
  EXPECT_FALSE(saveWithinSmallFiles());
  EXPECT_FALSE(p->Settings()->GetNeedForSave());
  // A changed one keeps its flag.
  p->Settings()->SetComments(QStringLiteral("changed"));
  EXPECT_FALSE(saveWithinSmallFiles());
  EXPECT_TRUE(p->Settings()->GetNeedForSave());
  EXPECT_EQ(p->Settings()->GetStartXShift(), 0) << "the track's offsets are back";
  EXPECT_EQ(sent, 0);
}

TEST(ProfileSave, ContainerChannelIsWrittenWithItsContainer) {
  // A channel of a ".frn" container is saved by rewriting the whole container
  // through its site with the channel count read from the file; the
  // acquisition program is then told the container's name.
  IpcFolder ipc;
  TIpcEndpoint acquisition(QStringLiteral("DUvova3DuruZuza"));
  ASSERT_TRUE(acquisition.Bind()) << acquisition.Error().toStdString();
  std::vector<std::pair<uint64_t, QString>> received;
  acquisition.OnCopyData = [&](uint64_t code, const QByteArray& bytes) {
    received.emplace_back(code, CopyDataText(bytes));
    return int64_t{1};
  };
  Env env;
  env.context.SetAcquisitionLink(&ipc.link);
  frn_fixture::TContainerFields c;
  c.deviceY = 50000;
  c.records = {frn_fixture::ChannelFields(0, 0, 9000000), frn_fixture::ChannelFields(0, 20000, 9000000)};
  QString file;
  const QByteArray original = env.AddContainer(QStringLiteral("c.frn"), c, &file);
  ASSERT_EQ(env.site->ProfilesCount(), 2);
  TProfile* p = env.site->Profile(0);
  p->Settings()->SetComments(QStringLiteral("edited"));
  ASSERT_TRUE(p->SaveProfile(QString()));

  const auto records = frn_fixture::Records(frn_fixture::ReadFile(file), 2);
  const auto before = frn_fixture::Records(original, 2);
  ASSERT_EQ(records.size(), 2U);
  EXPECT_EQ(records[p->NumChannal].header.fields.comments, QStringLiteral("edited"));
  EXPECT_EQ(records[0].raw, before[0].raw);
  EXPECT_EQ(records[1].raw, before[1].raw);
  EXPECT_FALSE(p->Settings()->GetNeedForSave());
  EXPECT_EQ(received, (std::vector<std::pair<uint64_t, QString>>{{300, file}}));
}

}  // namespace profile_test
