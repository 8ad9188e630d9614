// A GPS walk through the exports: a profile recorded along 2000 m with a fix
// per trace, placed on the plan as the project window places it, then listed in
// the markers CSV and written as KML. Every position the exports take from plan
// metres or from the NMEA lines must lie on the fix of its own trace; the fixes
// are read here from the NMEA text itself.

#include "plan/gps_alignment.h"
#include "plan/kml_export.h"
#include "plan/markers_csv.h"

#include "platform/rtl/streams.h"
#include "platform/ui/png_image.h"
#include "profiledata/setting_data.h"
#include "project/scan.h"
#include "tests/plan/kml_export_support.h"
#include "tests/support/archive_readers.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace gps_walk_exports_test {

using kml_export_support::Coordinates;
using kml_export_support::GgaFix;
using kml_export_support::GgaSentence;
using kml_export_support::GroundDistance;
using kml_export_support::PlacemarkNamed;
using kml_export_support::TFix;
using kml_export_support::TProjectEnv;

constexpr int kTraces = 2001;
// A fix taken from plan metres lies within this of the fix it came from.
constexpr long double kOnFix = 0.01L;
// A marker lies within this of its trace's fix, and of where the other export
// puts it (the neighbouring trace's fix is a metre away).
constexpr long double kOnMarkerFix = 0.05L;

// The markers along the walk: their traces.
const int kMarkerTraces[] = {0, 500, 992, 1500, 1984, 2000};

// The walk: trace t (from 0) carries, in the line named t + 1 as a recording
// names it, the point t metres from the start on the bearing of 120 degrees (a
// spherical step: where exactly the points lie does not matter, the test reads
// them back from the text). A walk may hold, before them, a line named 0 with a
// fix 100 m away, which belongs to no trace.
struct TWalk {
  const char* What;
  long double Lat, Lon;
  bool LineNamed0 = false;
  long double Bearing = 120;  // degrees from north
  long double Step = 1;       // metres from trace to trace
  int Traces = kTraces;
};
const TWalk kWalks[] = {
    {"2.5 degrees west of the central meridian", 50.5L, 30.5L},
    {"200 km east of the central meridian", 50.5L, 35.82L},
    {"a line named 0 before the first trace's", 50.5L, 30.5L, true},
};

QStringList WalkLines(const TWalk& walk) {
  constexpr long double rad = std::numbers::pi_v<long double> / 180, r = 6371000;
  const long double bearing = walk.Bearing * rad;
  QStringList lines;
  for (int t = 0; t < walk.Traces; ++t) {
    const long double d = static_cast<long double>(t) * walk.Step / r;
    const long double north = d * std::cos(bearing) / rad;
    const long double east = d * std::sin(bearing) / rad / std::cos(walk.Lat * rad);
    lines << QString::number(t + 1) + QLatin1Char('=') +
                 QString::fromLatin1(GgaSentence(walk.Lat + north, walk.Lon + east));
  }
  return lines;
}

// A project with no origin yet and the walk's profile, placed as the project
// window places GPS profiles: the origin taken from the first fix, the start
// offset from it and the track in metres.
struct TWalkProject : TProjectEnv {
  QStringList lines;
  TProfile* walk = nullptr;

  explicit TWalkProject(const TWalk& w) {
    project.X00GPS = project.Y00GPS = 0;
    project.Xgr00GPS = project.Ygr00GPS = 0;
    project.Xgr00GPS_GoogleEarth = project.Ygr00GPS_GoogleEarth = 0;
    lines = WalkLines(w);
    QStringList stored = lines;
    if (w.LineNamed0)
      stored.prepend(QStringLiteral("0=") + QString::fromLatin1(GgaSentence(w.Lat + 0.0009L, w.Lon - 0.0007L)));
    record_fixtures::TRecordFields f = profile_fields::PlacedProfileFields(4);
    f.wheelStep = 1000;
    f.maxTrace = w.Traces;
    f.incl.resize(static_cast<size_t>(w.Traces));
    f.nmea = stored.join(QStringLiteral("\r\n")).toLatin1();
    for (const int t : kMarkerTraces) {
      if (t >= w.Traces) continue;
      f.objects.push_back({t, 1, QStringLiteral("o%1").arg(t), 0x0000FF, 0, 0});
      f.surface.push_back({t, QStringLiteral("s%1").arg(t), 0});
    }
    f.FillRaw();
    walk = Add(QStringLiteral("walk.dezo"), f);
    TGpsAlignment(project).StartOffsets();
    walk->GPSarrayToMetres();
  }
  // The fix of trace t: lines holds the traces' lines only.
  TFix Fix(int64_t t) const { return GgaFix(lines[static_cast<int>(t)]); }
};

// The position of a "lon,lat" or "<tag>value</tag>" text as a fix.
TFix At(const kml_export_support::TLonLat& c) { return {c.Lat, c.Lon}; }

TEST(GpsWalkExports, EveryCsvMarkerLiesOnItsOwnFix) {
  for (const TWalk& w : kWalks) {
    SCOPED_TRACE(w.What);
    TWalkProject env(w);
    ASSERT_TRUE(env.walk->isGPS());
    ASSERT_EQ(env.walk->Gps().xGPS().size(), static_cast<size_t>(kTraces));
    ASSERT_NE(env.project.X00GPS, 0) << "the origin came from the first fix";

    bool approximate = false;
    const QByteArray text = CsvMarkersText(env.project, GetGeoOrigin(env.project), &approximate);
    EXPECT_FALSE(approximate);
    const QList<QByteArray> rows = text.split('\n');
    ASSERT_EQ(rows.size(), static_cast<qsizetype>(std::size(kMarkerTraces)) + 1) << text.constData();
    for (int i = 0; i < static_cast<int>(std::size(kMarkerTraces)); ++i) {
      const int trace = kMarkerTraces[i];
      SCOPED_TRACE(trace);
      const QList<QByteArray> fields = rows[i].trimmed().split('\t');
      ASSERT_EQ(fields.size(), 6);
      EXPECT_EQ(fields[1], "o" + QByteArray::number(trace));
      const TFix listed{fields[4].toDouble(), fields[5].toDouble()};
      EXPECT_LT(GroundDistance(listed, env.Fix(trace)), kOnFix)
          << "listed " << fields[4].constData() << " " << fields[5].constData();
    }
  }
}

TEST(GpsWalkExports, EveryKmlPositionFromPlanMetresLiesOnItsFix) {
  for (const TWalk& w : kWalks) {
    for (const bool direct : {true, false}) {
      SCOPED_TRACE(w.What);
      SCOPED_TRACE(direct ? "corrected origin used directly" : "positions from the NMEA lines");
      TWalkProject env(w);
      env.project.MetrToGps_GoogleEarth = direct;
      // A slice whose corners are the plan points of the fixes of traces 500 and
      // 1500: the walk goes east and south between them.
      const QString slice = env.dir.filePath(QStringLiteral("slice.jpg"));
      QFile(slice).open(QIODevice::WriteOnly);
      TScan* scan = env.project.GetScan(env.project.AddScan(slice));
      scan->Visible = true;
      scan->FilenameScan = slice;
      const std::vector<double>& x = env.walk->Gps().xGPS();
      const std::vector<double>& y = env.walk->Gps().yGPS();
      scan->X00m = static_cast<float>(x[500]);
      scan->Y00m = static_cast<float>(y[500]);
      scan->XWidthm = static_cast<float>(x[1500] - x[500]);
      scan->YHeightm = static_cast<float>(y[500] - y[1500]);

      const QByteArray doc = env.Document();
      // The picture's top left corner lies on the fix of trace 500, its bottom right on that of 1500.
      kml_export_support::TOverlayCorners corners;
      ASSERT_TRUE(kml_export_support::OverlayCorners(doc, corners));
      EXPECT_LT(GroundDistance(corners.TopLeft, env.Fix(500)), kOnFix);
      EXPECT_LT(GroundDistance(corners.BottomRight, env.Fix(1500)), kOnFix);
      if (!direct) continue;

      // With the corrected origin used directly every track point and marker
      // comes from plan metres.
      const std::vector<kml_export_support::TLonLat> track = Coordinates(PlacemarkNamed(doc, "P0_walk.dezo"));
      ASSERT_EQ(track.size(), static_cast<size_t>(kTraces));
      long double worst = 0;
      int64_t worstTrace = 0;
      for (int64_t t = 0; t < kTraces; ++t) {
        const long double d = GroundDistance(At(track[static_cast<size_t>(t)]), env.Fix(t));
        if (d > worst) {
          worst = d;
          worstTrace = t;
        }
      }
      EXPECT_LT(worst, kOnFix) << "trace " << worstTrace;
      for (const int t : kMarkerTraces) {
        SCOPED_TRACE(t);
        for (const char* kind : {"o", "s"}) {
          const std::vector<kml_export_support::TLonLat> at =
              Coordinates(PlacemarkNamed(doc, "P0_" + QByteArray(kind) + QByteArray::number(t)));
          ASSERT_EQ(at.size(), 1U) << kind;
          EXPECT_LT(GroundDistance(At(at[0]), env.Fix(t)), kOnFix) << kind;
        }
      }
    }
  }
}

// Positions from the NMEA lines (the globe viewer's corrected origin not used
// directly): the KMZ's markers and track take the fix of their own trace, and a
// marker stands where the CSV lists it.
TEST(GpsWalkExports, KmzMarkersFromTheNmeaLinesLieOnTheirOwnFixesAndWhereTheCsvListsThem) {
  for (const TWalk& w : kWalks) {
    SCOPED_TRACE(w.What);
    TWalkProject env(w);
    ASSERT_FALSE(env.project.MetrToGps_GoogleEarth);
    const TGeoFrame frame = GetGeoOrigin(env.project);
    ASSERT_EQ(frame.DLon, 0);
    ASSERT_EQ(frame.DLat, 0);
    const TKmzFiles files = KmzFilesFor(env.dir.filePath(QStringLiteral("walk.kmz")));
    WriteKmz(env.project, frame, files);
    const QByteArray doc = archive_readers::UnzipRead(files.Kmz, QStringLiteral("walk.kml"));
    ASSERT_FALSE(doc.isEmpty());

    // The CSV's position of each object marker, by comment.
    std::map<QByteArray, TFix> listed;
    for (const QByteArray& row : CsvMarkersText(env.project, frame).split('\n')) {
      const QList<QByteArray> fields = row.trimmed().split('\t');
      if (fields.size() == 6) listed[fields[1]] = {fields[4].toDouble(), fields[5].toDouble()};
    }
    ASSERT_EQ(listed.size(), std::size(kMarkerTraces));

    for (const int t : kMarkerTraces) {
      SCOPED_TRACE(t);
      const QByteArray object = "o" + QByteArray::number(t);
      for (const QByteArray& name : {object, "s" + QByteArray::number(t)}) {
        const std::vector<kml_export_support::TLonLat> at = Coordinates(PlacemarkNamed(doc, "P0_" + name));
        ASSERT_EQ(at.size(), 1U) << name.constData();
        EXPECT_LT(GroundDistance(At(at[0]), env.Fix(t)), kOnMarkerFix) << name.constData();
        if (name == object) {
          EXPECT_LT(GroundDistance(At(at[0]), listed[object]), kOnMarkerFix) << "KMZ and CSV";
        }
      }
    }

    // The track: the lines' positions of traces 0 .. n - 2.
    const std::vector<kml_export_support::TLonLat> track = Coordinates(PlacemarkNamed(doc, "P0_walk.dezo"));
    ASSERT_EQ(track.size(), static_cast<size_t>(kTraces - 1));
    for (const int64_t t : {int64_t{0}, int64_t{1}, int64_t{992}, int64_t{kTraces - 2}})
      EXPECT_LT(GroundDistance(At(track[static_cast<size_t>(t)]), env.Fix(t)), kOnMarkerFix) << "track point " << t;
  }
}

// A survey walking north at 11.5167 E, where the plan's grid north is turned
// 1.9 degrees from true north, under a depth slice that covers it: every pixel
// of the slice's picture that shows the track, laid where the KMZ's overlay
// puts it, lies within one pixel of the KMZ's own track (which comes from the
// NMEA lines), as it lies on the track on the plan.
TEST(GpsWalkExports, ADepthSliceLiesUnderTheTrackInTheKmz) {
  constexpr int kNorthTraces = 421;  // 210 m, half a metre a trace
  TWalkProject env({"north at 11.5167 E", 48.1173L, 11.5167L, false, 0, 0.5L, kNorthTraces});
  ASSERT_TRUE(env.walk->isGPS());
  const std::vector<double>& x = env.walk->Gps().xGPS();
  const std::vector<double>& y = env.walk->Gps().yGPS();
  ASSERT_EQ(x.size(), static_cast<size_t>(kNorthTraces));
  // On the plan the track runs north and the convergence turns it: 210 m
  // north, about 7 m west of its start.
  EXPECT_GT(std::fabs(x.back() - x.front()), 5);

  // The slice as the 3D view names it, in whole centimetres: 10 m around the
  // track's plan rectangle, half a metre a pixel.
  constexpr int kPixelCm = 50;
  const auto [minX, maxX] = std::minmax_element(x.begin(), x.end());
  const auto [minY, maxY] = std::minmax_element(y.begin(), y.end());
  const int west = static_cast<int>(std::floor(*minX - 10)) * 100, north = static_cast<int>(std::ceil(*maxY + 10)) * 100;
  const int width = (static_cast<int>(std::ceil(*maxX + 10)) * 100 - west) / kPixelCm;
  const int height = (north - static_cast<int>(std::floor(*minY - 10)) * 100) / kPixelCm;
  const QString slice = env.dir.filePath(QStringLiteral("SLICE_X=%1_Y=-100_Z=%2_W=%3_H=%4_.png")
                                             .arg(west)
                                             .arg(north)
                                             .arg(width * kPixelCm)
                                             .arg(height * kPixelCm));
  // White, and red where the track runs: the pixel under each trace's plan point.
  constexpr uint32_t kWhite = 0xFFFFFFFFu, kRed = 0xFFFF0000u;
  std::vector<uint32_t> picture(static_cast<size_t>(width) * height, kWhite);
  for (size_t t = 0; t < x.size(); ++t) {
    const int column = static_cast<int>(std::floor((x[t] * 100 - west) / kPixelCm));
    const int row = static_cast<int>(std::floor((north - y[t] * 100) / kPixelCm));
    ASSERT_TRUE(column >= 0 && column < width && row >= 0 && row < height) << t;
    picture[static_cast<size_t>(row) * width + column] = kRed;
  }
  {
    QFile file(slice);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(EncodedPicture(width, height, picture, "PNG"));
  }
  const TScan* scan = env.project.GetScan(env.project.AddScan(slice));
  ASSERT_TRUE(scan->Visible);

  const TGeoFrame frame = GetGeoOrigin(env.project);
  const TKmzFiles files = KmzFilesFor(env.dir.filePath(QStringLiteral("north.kmz")));
  WriteKmz(env.project, frame, files);
  ASSERT_TRUE(archive_readers::UnzipTestPasses(files.Kmz));
  const QByteArray doc = archive_readers::UnzipRead(files.Kmz, QStringLiteral("north.kml"));
  kml_export_support::TOverlayCorners corners;
  ASSERT_TRUE(kml_export_support::OverlayCorners(doc, corners)) << doc.constData();
  // The picture as the archive holds it.
  TMemoryStream pictureBytes(archive_readers::UnzipRead(files.Kmz, QStringLiteral("SLICE_*.png")));
  TPngImage shown;
  shown.LoadFromStream(pictureBytes);
  ASSERT_EQ(shown.Width(), width);
  ASSERT_EQ(shown.Height(), height);

  // The KMZ's track, and the distance of a position from it in metres.
  const std::vector<kml_export_support::TLonLat> track = Coordinates(PlacemarkNamed(doc, "P0_walk.dezo"));
  ASSERT_EQ(track.size(), static_cast<size_t>(kNorthTraces - 1));
  const auto fromTrack = [&track](const TFix& at) {
    constexpr long double r = 6371008.8L, rad = std::numbers::pi_v<long double> / 180;
    const auto metres = [&](const kml_export_support::TLonLat& p) {
      return std::pair{(p.Lon - at.Lon) * rad * r * std::cos(at.Lat * rad), (p.Lat - at.Lat) * rad * r};
    };
    long double nearest = 1e9L;
    for (size_t k = 0; k + 1 < track.size(); ++k) {
      const auto [ax, ay] = metres(track[k]);
      const auto [bx, by] = metres(track[k + 1]);
      const long double dx = bx - ax, dy = by - ay, length2 = dx * dx + dy * dy;
      const long double f = length2 > 0 ? std::clamp(-(ax * dx + ay * dy) / length2, 0.0L, 1.0L) : 0;
      nearest = std::min(nearest, std::hypot(ax + f * dx, ay + f * dy));
    }
    return nearest;
  };
  const long double pixel = kPixelCm / 100.0L;
  int trackPixels = 0;
  long double worst = 0;
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column) {
      if (shown.Pixels(column, row) != clRed) continue;
      ++trackPixels;
      const TFix at = kml_export_support::OverlayPoint(corners, (column + 0.5L) / width, (row + 0.5L) / height);
      worst = std::max(worst, fromTrack(at));
    }
  EXPECT_GT(trackPixels, 400);
  EXPECT_LE(worst, pixel) << "a track pixel lies " << static_cast<double>(worst) << " m off the KMZ's track";
}

}  // namespace gps_walk_exports_test
