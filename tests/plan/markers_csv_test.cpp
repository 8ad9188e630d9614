// The markers list: which markers are listed, the six fields with their number
// formats, separators in comments, and the text read back by Python's csv reader.

#include "plan/gps_alignment.h"
#include "plan/markers_csv.h"

#include "platform/rtl/ansi.h"
#include "profiledata/setting_data.h"
#include "project/project_routines.h"
#include "profiledata/number_text.h"
#include "tests/plan/kml_export_support.h"
#include "tests/support/archive_readers.h"

#include <gtest/gtest.h>

#include <QFile>

namespace markers_csv_test {

using kml_export_support::GpsFields;
using kml_export_support::TProjectEnv;

QByteArray Metric(long double v) {
  QByteArray t;
  FloatToStrDot(10, 2, t, v);
  return t;
}

// Python's csv reader over the file: every row has six raw fields.
void ExpectSixFieldsPerRow(const QString& file) {
  const archive_readers::TToolRun run = archive_readers::RunReader(
      "python3", {QStringLiteral("-c"),
                  QStringLiteral("import csv,sys; rows=list(csv.reader(open(sys.argv[1],newline='',encoding='cp1252'),"
                                 "delimiter='\\t',quoting=csv.QUOTE_NONE)); assert all(len(r)==6 for r in rows)"),
                  file});
  EXPECT_EQ(run.ExitCode, 0) << run.Err.constData();
}

TEST(MarkersCsv, OnlyMarkersOnShownGpsTracksAreListed) {
  TProjectEnv env;
  // 300 traces of 20 mm with a line on every tenth trace.
  std::vector<int> lines;
  for (int t = 0; t < 300; t += 10) lines.push_back(t);
  auto gps = GpsFields(300, lines);
  gps.objects = {{250, 3, QStringLiteral("pipe \"A\"\tnorth"), 0x0000FF, 0, 0},
                 {300, 3, QStringLiteral("beyond the track"), 0x0000FF, 0, 0},
                 {-1, 3, QStringLiteral("before the track"), 0x0000FF, 0, 0},
                 {0, 5, QStringLiteral("caf\u00e9"), 0x0000FF, 0, 0}};
  TProfile* p = env.Add(QStringLiteral("line\t1.dezo"), gps);
  ASSERT_TRUE(p->isGPS());
  // Loading set the step from the track; a 20 mm step is given here.
  p->Settings()->SetWheelStep(20);
  auto hidden = GpsFields(300, lines);
  hidden.objects = {{20, 3, QStringLiteral("hidden profile"), 0x0000FF, 0, 0}};
  env.Add(QStringLiteral("hidden.dezo"), hidden)->Visible = false;
  auto plain = profile_fields::PlacedProfileFields(4);
  plain.objects = {{20, 3, QStringLiteral("no gps"), 0x0000FF, 0, 0}};
  plain.FillRaw();
  env.Add(QStringLiteral("plain.dezo"), plain);
  // Sites that hide their arrows or their object markers list nothing.
  for (const bool arrows : {false, true}) {
    TSite* other = env.project.GetSite(env.project.AddSite());
    other->ShowArrow = arrows;
    other->ShowMarker = !arrows;
    auto more = GpsFields(300, lines);
    more.objects = {{20, 3, QStringLiteral("site switch"), 0x0000FF, 0, 0}};
    env.Add(QStringLiteral("other.dezo"), more, other);
  }

  // The tracks stand where the project window puts them: offsets from the origin.
  TGpsAlignment(env.project).StartOffsets();
  for (int s = 0; s < env.project.SitesCount(); ++s)
    for (TProfile* gps : env.project.GetSite(s)->Profiles())
      if (gps->isGPS()) gps->GPSarrayToMetres();

  const TGeoFrame frame = GetGeoOrigin(env.project);
  TCsvMarkersTally tally;
  const QByteArray text = CsvMarkersText(env.project, frame, nullptr, &tally);
  const QList<QByteArray> rows = text.split('\n');
  ASSERT_EQ(rows.size(), 3) << text.constData();
  // Two markers listed; passed over and named: the plain profile's, the two
  // off the track (one before its start, one beyond its end), and those of
  // the hidden profile and of the sites that hide them (one each).
  EXPECT_EQ(tally.Listed, 2);
  EXPECT_EQ(tally.NotByGps, 1);
  EXPECT_EQ(tally.NotByGpsProfiles, 1);
  EXPECT_EQ(tally.BeforeTrack, 1);
  EXPECT_EQ(tally.BeyondTrack, 1);
  EXPECT_EQ(tally.Hidden, 3);
  EXPECT_EQ(tally.HiddenProfiles, 3);
  EXPECT_EQ(CsvMarkersMessage(tally),
            QStringLiteral("The list holds the 2 markers on profiles placed by GPS, and only those.\r\nPassed over: 1 "
                           "marker on 1 profile placed by the base line, not by GPS; 3 markers on 3 profiles the plan "
                           "does not show; 1 marker before the start of their profile's GPS track; 1 marker beyond "
                           "the end of their profile's GPS track."));
  EXPECT_TRUE(rows[2].isEmpty());
  const QList<QByteArray> fields = rows[0].split('\t');
  ASSERT_EQ(fields.size(), 6) << rows[0].constData();
  const QByteArray first = "line 1.dezo\tpipe \"A\" north\t5.00\t" + Metric(p->Settings()->SampleToDepth(3));
  EXPECT_EQ(fields.mid(0, 4).join('\t'), first);
  EXPECT_TRUE(fields[5].endsWith('\r'));
  // The marker of trace 250 at the fix of its trace, with the globe viewer's
  // offset of 0.002 north and 0.001 east: eight decimals.
  EXPECT_NEAR(fields[4].toDouble(), 50 + kml_export_support::LatMinutes(250) / 60 + 0.002, 2e-8);
  EXPECT_NEAR(fields[5].trimmed().toDouble(), 30 + kml_export_support::LonMinutes(250) / 60 + 0.001, 2e-8);
  EXPECT_EQ(fields[4].size() - fields[4].indexOf('.') - 1, 8);
  EXPECT_TRUE(rows[1].startsWith("line 1.dezo\t" + StringToAnsi(QStringLiteral("caf\u00e9")) + "\t0.00\t"));
  EXPECT_EQ(StringToAnsi(QStringLiteral("caf\u00e9")), QByteArray("caf\xe9")) << "the ANSI code page";

  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("markers.csv"));
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(text);
  out.close();
  ExpectSixFieldsPerRow(file);
}

TEST(MarkersCsv, AProjectWithoutMarkersGivesNoLines) {
  TProjectEnv env;
  env.Add(QStringLiteral("g.dezo"), GpsFields(50, {0, 10, 20, 30, 40}));
  QByteArray out;
  CsvWriteSiteMarkers(env.project, GetGeoOrigin(env.project), 0, out);
  EXPECT_TRUE(out.isEmpty());
  TCsvMarkersTally tally;
  EXPECT_TRUE(CsvMarkersText(env.project, GetGeoOrigin(env.project), nullptr, &tally).isEmpty());
  EXPECT_EQ(CsvMarkersMessage(tally), QStringLiteral("The project has no markers: no list was written."));
}

}  // namespace markers_csv_test
