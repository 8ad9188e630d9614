// The KML document of a project: positions by kind of profile and frame, the
// reach of a marker's NMEA search, escaping, hemisphere letters, colours,
// slices by extension, and the site and marker folders.

#include "plan/kml_export.h"
#include "plan/markers_csv.h"

#include "profiledata/markers.h"
#include "profiledata/markers_data.h"
#include "profiledata/gauss_kruger.h"
#include "profiledata/nmea.h"
#include "profiledata/number_text.h"
#include "profiledata/setting_data.h"
#include "project/scan.h"
#include "project/site.h"
#include "tests/plan/kml_export_support.h"
#include "tests/project/frn_container_fixture.h"
#include "tests/support/archive_readers.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <algorithm>
#include <iterator>
#include <map>

namespace kml_export_test {

using kml_export_support::Coordinates;
using kml_export_support::GpsFields;
using kml_export_support::LatMinutes;
using kml_export_support::LonMinutes;
using kml_export_support::PlacemarkNamed;
using kml_export_support::TProjectEnv;

constexpr long double kDegreeEps = 2e-8L;

// The position of the NMEA line of trace t, with the globe viewer's offset.
kml_export_support::TLonLat LinePosition(int64_t t) {
  return {30 + LonMinutes(t) / 60 + 0.001L, 50 + LatMinutes(t) / 60 + 0.002L};
}

void ExpectAt(const QByteArray& doc, const QByteArray& name, long double lon, long double lat) {
  const std::vector<kml_export_support::TLonLat> c = Coordinates(PlacemarkNamed(doc, name));
  ASSERT_EQ(c.size(), 1U) << name.constData();
  EXPECT_NEAR(c[0].Lon, lon, kDegreeEps) << name.constData();
  EXPECT_NEAR(c[0].Lat, lat, kDegreeEps) << name.constData();
}

TEST(KmlExportPositions, TheFrameDecidesBetweenTrackAndNmeaLines) {
  for (const bool direct : {false, true}) {
    SCOPED_TRACE(direct ? "corrected origin used directly" : "offset added");
    TProjectEnv env;
    env.project.MetrToGps_GoogleEarth = direct;
    // Lines for traces 0 to 30 (named 1 to 31, as recordings name them).
    std::vector<int> every;
    for (int t = 0; t <= 30; ++t) every.push_back(t);
    auto full = GpsFields(30, every);
    full.objects = {{10, 2, QStringLiteral("M1"), 0x0000FF, 0, 0}};
    full.surface = {{12, QStringLiteral("S1"), 0}};
    TProfile* p = env.Add(QStringLiteral("g.dezo"), full);
    // Lines at traces 0 and 60 only: trace 30 has none within 20 traces.
    auto sparse = GpsFields(70, {0, 60});
    sparse.objects = {{30, 2, QStringLiteral("far"), 0x0000FF, 0, 0}};
    TProfile* s = env.Add(QStringLiteral("s.dezo"), sparse);
    ASSERT_TRUE(p->isGPS());
    ASSERT_TRUE(s->isGPS());
    ASSERT_EQ(p->Gps().xGPS().size(), 30U);
    // The project's origin where the track starts (the fix of trace 0), and the
    // globe viewer's copy of it 0.001 east and 0.002 north.
    long double north = 0, east = 0;
    GaussKrugerFromGeo(50 + LatMinutes(0) / 60, 30 + LonMinutes(0) / 60, north, east);
    env.project.X00GPS = static_cast<double>(north);
    env.project.Y00GPS = static_cast<double>(east);
    env.project.Xgr00GPS = static_cast<double>(30 + LonMinutes(0) / 60);
    env.project.Ygr00GPS = static_cast<double>(50 + LatMinutes(0) / 60);
    env.project.Xgr00GPS_GoogleEarth = env.project.Xgr00GPS + 0.001;
    env.project.Ygr00GPS_GoogleEarth = env.project.Ygr00GPS + 0.002;

    const QByteArray doc = env.Document();
    const std::vector<kml_export_support::TLonLat> track = Coordinates(PlacemarkNamed(doc, "P0_g.dezo"));
    if (direct) {
      // Every position comes from the track: the fix each point was placed
      // from, moved with the corrected origin and no offset on top of that.
      ASSERT_EQ(track.size(), 30U);
      for (const int t : {0, 10, 29}) {
        EXPECT_NEAR(track[static_cast<size_t>(t)].Lon, LinePosition(t).Lon, kDegreeEps) << t;
        EXPECT_NEAR(track[static_cast<size_t>(t)].Lat, LinePosition(t).Lat, kDegreeEps) << t;
      }
      EXPECT_FALSE(PlacemarkNamed(doc, "P1_far").isEmpty()) << "a track point needs no line nearby";
    } else {
      // n - 1 positions from the lines of traces 0 .. n - 2, offset added.
      ASSERT_EQ(track.size(), 29U);
      EXPECT_NEAR(track[0].Lon, LinePosition(0).Lon, kDegreeEps);
      EXPECT_NEAR(track[28].Lat, LinePosition(28).Lat, kDegreeEps);
      EXPECT_TRUE(PlacemarkNamed(doc, "P1_far").isEmpty()) << "a marker 30 traces from any line is left out";
      // The easting and northing are the track point's.
      EXPECT_TRUE(PlacemarkNamed(doc, "P0_M1").contains("Easting: " + QByteArray::number(p->Gps().xGPS()[10], 'f', 2)));
    }
    // Either way a marker lies on the fix of its own trace.
    ExpectAt(doc, "P0_M1", LinePosition(10).Lon, LinePosition(10).Lat);
    ExpectAt(doc, "P0_S1", LinePosition(12).Lon, LinePosition(12).Lat);
    // The reference point's cross is centred on the corrected origin either way.
    const std::vector<kml_export_support::TLonLat> cross = Coordinates(PlacemarkNamed(doc, "Reper"));
    ASSERT_EQ(cross.size(), 4U);
    EXPECT_NEAR(cross[0].Lon, LinePosition(0).Lon - 1e-5L, kDegreeEps);
    EXPECT_NEAR(cross[1].Lon, LinePosition(0).Lon + 1e-5L, kDegreeEps);
    EXPECT_NEAR(cross[0].Lat, LinePosition(0).Lat, kDegreeEps);
    EXPECT_NEAR(cross[2].Lon, LinePosition(0).Lon, kDegreeEps);
    EXPECT_NEAR(cross[3].Lat, LinePosition(0).Lat + 8e-6L, kDegreeEps);
  }
}

// A GPS profile of 40 traces whose fixes end at trace 19, exported with the
// globe viewer's corrected origin used directly (every position from the
// track's plan metres): the track ends at its last fix, and the markers after
// it are left out (the plan draws its track on there, 1 cm a trace, which is
// no place on the ground); those before it lie on their fixes.
TEST(KmlExportPositions, ByThePlansMetresNothingLiesAfterTheLastFix) {
  TProjectEnv env;
  env.project.MetrToGps_GoogleEarth = true;
  std::vector<int> fixed;
  for (int t = 0; t < 20; ++t) fixed.push_back(t);
  auto f = GpsFields(40, fixed);
  f.objects = {{10, 2, QStringLiteral("early"), 0x0000FF, 0, 0}, {30, 2, QStringLiteral("late"), 0x0000FF, 0, 0}};
  f.surface = {{12, QStringLiteral("kerb"), 0}, {33, QStringLiteral("beyond"), 0}};
  TProfile* p = env.Add(QStringLiteral("g.dezo"), f);
  ASSERT_TRUE(p->isGPS());
  ASSERT_EQ(p->Gps().xGPS().size(), 40u);
  long double north = 0, east = 0;
  GaussKrugerFromGeo(50 + LatMinutes(0) / 60, 30 + LonMinutes(0) / 60, north, east);
  env.project.X00GPS = static_cast<double>(north);
  env.project.Y00GPS = static_cast<double>(east);
  env.project.Xgr00GPS = static_cast<double>(30 + LonMinutes(0) / 60);
  env.project.Ygr00GPS = static_cast<double>(50 + LatMinutes(0) / 60);
  env.project.Xgr00GPS_GoogleEarth = env.project.Xgr00GPS + 0.001;
  env.project.Ygr00GPS_GoogleEarth = env.project.Ygr00GPS + 0.002;
  const QByteArray doc = env.Document();
  const std::vector<kml_export_support::TLonLat> track = Coordinates(PlacemarkNamed(doc, "P0_g.dezo"));
  ASSERT_EQ(track.size(), 20u);
  // The last fixed point on its fix: the tail does not pull it.
  EXPECT_NEAR(track[19].Lon, LinePosition(19).Lon, kDegreeEps);
  EXPECT_NEAR(track[19].Lat, LinePosition(19).Lat, kDegreeEps);
  ExpectAt(doc, "P0_early", LinePosition(10).Lon, LinePosition(10).Lat);
  ExpectAt(doc, "P0_kerb", LinePosition(12).Lon, LinePosition(12).Lat);
  EXPECT_TRUE(PlacemarkNamed(doc, "P0_late").isEmpty());
  EXPECT_TRUE(PlacemarkNamed(doc, "P0_beyond").isEmpty());
}

TEST(KmlExportPositions, AMarkerTakesTheNearestLineWithinTwentyTraces) {
  TProjectEnv env;
  auto f = GpsFields(110, {0, 60, 100});
  const struct {
    int trace;
    const char* name;
    int line;  // -1: left out
  } cases[] = {{20, "back20", 0},   {40, "ahead20", 60}, {39, "ahead21", -1},
               {30, "none", -1},    {80, "tie", 100},    {60, "own", 60},
               {59, "ahead1", 60}};
  for (const auto& c : cases) f.objects.push_back({c.trace, 1, QString::fromLatin1(c.name), 0x00FF00, 0, 0});
  env.Add(QStringLiteral("g.dezo"), f);
  const QByteArray doc = env.Document();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray name = QByteArray("P0_") + c.name;
    if (c.line < 0)
      EXPECT_TRUE(PlacemarkNamed(doc, name).isEmpty());
    else
      ExpectAt(doc, name, LinePosition(c.line).Lon, LinePosition(c.line).Lat);
  }
}

TEST(KmlExportText, EveryTextIsEscapedAndTheDocumentIsWellFormed) {
  TProjectEnv env;
  env.site->SetTitle(QStringLiteral("Site & <1>"));
  const QString odd = QStringLiteral("a&b<c\"d]]>e'");
  auto f = profile_fields::PlacedProfileFields(4);
  f.comments = odd;
  f.objects = {{100, 2, odd + QStringLiteral("\x01"), 0x0000FF, 0, 0}};
  f.surface = {{200, odd, 0}};
  f.polylines = {{0x00FF00, 2, odd, {{10, 1}, {500, 2}}}};
  f.FillRaw();
  env.Add(odd + QStringLiteral(".dezo"), f)->Settings()->Bmp = kml_export_support::RadargramPicture(10, 10);
  const QByteArray doc = env.Document();
  QByteArray errors;
  EXPECT_EQ(archive_readers::XmlLintExit(doc, &errors), 0) << errors.constData();
  const QByteArray escaped = "a&amp;b&lt;c&quot;d]]&gt;e&apos;";
  EXPECT_TRUE(doc.contains("<name>P0_" + escaped + ".dezo</name>"));
  EXPECT_TRUE(doc.contains("<name>P0_" + escaped + " </name>")) << "a control character becomes a blank";
  EXPECT_TRUE(doc.contains("<name>P0_0_" + escaped + "</name>"));
  // The picture's source is attribute-escaped inside the CDATA.
  EXPECT_TRUE(doc.contains("<description><![CDATA[<img style=\"max-height:200px;\" src=\"P0_" + escaped +
                           ".dezo.jpg\">]]></description>"));
  EXPECT_FALSE(doc.contains(odd.toUtf8()));
  // A "]]>" inside a CDATA text is split over two sections.
  EXPECT_EQ(KmlCData(QStringLiteral("x]]>y")), QByteArray("<![CDATA[x]]]]><![CDATA[>y]]>"));
  EXPECT_EQ(archive_readers::XmlLintExit("<a>" + KmlCData(QStringLiteral("]]>]]>&<")) + "</a>"), 0);
}

// The channels of a container are told apart as the acquisition program
// numbers them, "c3g.frn #1", in the track placemarks and in the markers'
// list; a single-channel file keeps its name, and a track's picture in the
// archive the data file's name (a link cannot hold a "#").
TEST(KmlExportText, AContainersChannelsAreNamedByTheirNumber) {
  TProjectEnv env;
  std::vector<int> lines;
  for (int t = 0; t < 300; t += 10) lines.push_back(t);
  frn_fixture::TContainerFields c;
  c.master = 0;
  for (int ch = 0; ch < 3; ++ch) {
    auto f = GpsFields(300, lines);
    f.objects = {{100, 3, QStringLiteral("marker %1").arg(ch), 0x0000FF, 0, 0}};
    f.FillRaw();
    c.records.push_back(f);
  }
  const QString frn = env.dir.filePath(QStringLiteral("c3g.frn"));
  ASSERT_TRUE(frn_fixture::WriteFile(frn, c.Build()));
  env.site->AddProfiles(QStringList{frn}, nullptr, false);
  auto single = GpsFields(300, lines);
  single.objects = {{100, 3, QStringLiteral("marker of the file"), 0x0000FF, 0, 0}};
  single.FillRaw();
  env.Add(QStringLiteral("single.dezo"), single);
  ASSERT_EQ(env.site->ProfilesCount(), 4);
  std::map<QString, int> index;
  for (int j = 0; j < env.site->ProfilesCount(); ++j) {
    TProfile* p = env.site->Profile(j);
    ASSERT_TRUE(p->isGPS());
    p->GPSarrayToMetres();
    p->Settings()->Bmp = kml_export_support::RadargramPicture(10, 10);
    index[p->Settings()->GetFileName() == frn ? QStringLiteral("c3g.frn #%1").arg(p->NumChannal)
                                               : QStringLiteral("single.dezo")] = j;
  }
  ASSERT_EQ(index.size(), 4U);

  std::vector<TKmzAttachment> pictures;
  const QByteArray doc = env.Document(&pictures);
  QByteArray errors;
  EXPECT_EQ(archive_readers::XmlLintExit(doc, &errors), 0) << errors.constData();
  std::vector<QString> pictureNames;
  for (const TKmzAttachment& a : pictures)
    if (a.Kind == TKmzAttachment::akRadargram) pictureNames.push_back(a.Name);
  for (const auto& [name, j] : index) {
    SCOPED_TRACE(name.toStdString());
    const QString title = QStringLiteral("P%1_").arg(j) + name;
    const QByteArray placemark = PlacemarkNamed(doc, title.toUtf8());
    ASSERT_FALSE(placemark.isEmpty()) << doc.constData();
    const QString picture =
        QStringLiteral("P%1_").arg(j) + (name == u"single.dezo" ? name : QStringLiteral("c3g.frn")) + ".jpg";
    EXPECT_TRUE(placemark.contains("src=\"" + picture.toUtf8() + "\"")) << placemark.constData();
    EXPECT_NE(std::find(pictureNames.begin(), pictureNames.end(), picture), pictureNames.end());
  }

  const QByteArray csv = CsvMarkersText(env.project, GetGeoOrigin(env.project));
  QStringList rows;
  for (const QByteArray& row : csv.split('\n'))
    if (!row.isEmpty()) rows << QString::fromLatin1(row.left(row.indexOf('\t', row.indexOf('\t') + 1)));
  rows.sort();
  EXPECT_EQ(rows, QStringList({"c3g.frn #0\tmarker 0", "c3g.frn #1\tmarker 1", "c3g.frn #2\tmarker 2",
                               "single.dezo\tmarker of the file"}));
}

TEST(KmlExportText, HemisphereLettersFollowTheSignsAndColoursAreLowerCase) {
  const struct {
    long double lat, lon;
    const char* latText;
    const char* lonText;
  } cases[] = {{-33.925, 18.42, "Latitude:  33.92500000&amp;deg S", "Longitude:  18.42000000&amp;deg E"},
               {50.5, -0.125, "Latitude:  50.50000000&amp;deg N", "Longitude:  0.12500000&amp;deg W"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.latText);
    TMemoryStream out;
    {
      TKmlText f(out);
      KmlWriteReper(f, c.lat, c.lon);
      KmlWriteSurfaceMarker(f, QStringLiteral("s"), c.lat, c.lon, -1.5, 2.25);
      KmlWriteObjectMarker(f, QStringLiteral("o"), 0x00FF8040, c.lat, c.lon, 0.75, 3, 4);
      f.Flush();
    }
    const QByteArray text = out.Bytes();
    EXPECT_EQ(text.count(c.latText), 3);
    EXPECT_EQ(text.count(c.lonText), 3);
    EXPECT_TRUE(text.contains("Easting: 2.25 m&lt;br&gt;Northing: -1.50 m"));
    EXPECT_TRUE(text.contains("Depth: 0.75 m"));
    EXPECT_TRUE(text.contains("<color>ffff8040</color>"));
  }
  EXPECT_EQ(KmlColor(0x00FF8040), QByteArray("ffff8040"));
  EXPECT_EQ(KmlColor(0x000000FF), QByteArray("ff0000ff"));
}

TEST(KmlExportText, SlicesByTheExtensionOfTheirFile) {
  TProjectEnv env;
  const QString base = env.dir.filePath(QStringLiteral("SLICE_X=100_Y=-150_Z=200_W=500_H=400_"));
  for (const char* ext : {".jpg", ".png", ".spng"}) {
    QFile f(base + QString::fromLatin1(ext));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("picture");
  }
  for (const char* ext : {".jpg", ".png", ".spng"}) {
    const int i = env.project.AddScan(base + QString::fromLatin1(ext));
    // Shown as the plan shows them, whatever their pictures hold.
    env.project.GetScan(i)->Visible = true;
    env.project.GetScan(i)->FilenameScan = base + QString::fromLatin1(ext);
  }
  std::vector<TKmzAttachment> files;
  const QByteArray doc = env.Document(&files);
  EXPECT_EQ(doc.count("<GroundOverlay>"), 2);
  EXPECT_EQ(doc.count("<name>Depth=1.50</name>"), 2);
  const QString name = QFileInfo(base).fileName();
  EXPECT_TRUE(doc.contains("<href>" + (name + QStringLiteral(".jpg")).toUtf8() + "</href>"));
  EXPECT_FALSE(doc.contains(".spng"));
  QStringList copied;
  for (const TKmzAttachment& a : files)
    if (a.Kind == TKmzAttachment::akCopy) copied << a.Name;
  EXPECT_EQ(copied, (QStringList{name + QStringLiteral(".jpg"), name + QStringLiteral(".png")}));
  // The picture's corners: its plan rectangle from (1, 2) to (6, -2), plan
  // metres from the origin at 50.5 N 30.5 E, each corner placed on its own
  // (the grid's north is turned from true north there), with the globe
  // viewer's offset.
  kml_export_support::TOverlayCorners corners;
  ASSERT_TRUE(kml_export_support::OverlayCorners(doc, corners));
  const struct {
    const char* corner;
    kml_export_support::TFix at;
    long double x, y;
  } expected[] = {{"top left", corners.TopLeft, 1, 2},
                  {"top right", corners.TopRight, 6, 2},
                  {"bottom right", corners.BottomRight, 6, -2},
                  {"bottom left", corners.BottomLeft, 1, -2}};
  for (const auto& c : expected) {
    const kml_export_support::TFix plan = kml_export_support::GridOffsetToGeo(50.5L, 30.5L, c.x, c.y);
    EXPECT_NEAR(static_cast<double>(c.at.Lat), static_cast<double>(plan.Lat + 0.002L), 1e-8) << c.corner;
    EXPECT_NEAR(static_cast<double>(c.at.Lon), static_cast<double>(plan.Lon + 0.001L), 1e-8) << c.corner;
  }
}

TEST(KmlExportText, SiteFoldersFollowTheSiteAndProfileSwitches) {
  const struct {
    const char* what;
    bool arrow, marker, surface, polyline, visible;
  } cases[] = {{"all shown", true, true, true, true, true},
               {"arrows hidden", false, true, true, true, true},
               {"markers hidden", true, false, true, false, true},
               {"surface markers hidden", true, true, false, true, true},
               {"profile hidden", true, true, true, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TProjectEnv env;
    auto f = profile_fields::PlacedProfileFields(4);
    f.objects = {{100, 2, QStringLiteral("obj"), 0x0000FF, 0, 0}};
    f.surface = {{200, QStringLiteral("surf"), 0}};
    f.polylines = {{0x00FF00, 2, QStringLiteral("line"), {{10, 1}, {500, 2}}}};
    f.FillRaw();
    TProfile* p = env.Add(QStringLiteral("plain.dezo"), f);
    p->Settings()->Bmp = kml_export_support::RadargramPicture(100, 20);
    p->Visible = c.visible;
    env.site->ShowArrow = c.arrow;
    env.site->ShowMarker = c.marker;
    env.site->ShowSurfaceMarker = c.surface;
    env.site->ShowPolyLine = c.polyline;
    std::vector<TKmzAttachment> files;
    const QByteArray doc = env.Document(&files);
    EXPECT_TRUE(doc.contains("<Folder id=\"Site_0\">\n<name>Site_0</name>"));
    EXPECT_EQ(!PlacemarkNamed(doc, "P0_plain.dezo").isEmpty(), c.arrow && c.visible);
    EXPECT_EQ(files.size(), c.arrow ? 1U : 0U);
    EXPECT_EQ(doc.contains("<name>Object Markers</name>"), c.marker);
    EXPECT_EQ(doc.contains("<name>Surface Markers</name>"), c.surface);
    EXPECT_EQ(doc.contains("<name>PolyLine Markers</name>"), c.polyline);
    EXPECT_EQ(!PlacemarkNamed(doc, "P0_obj").isEmpty(), c.marker && c.visible);
    EXPECT_EQ(!PlacemarkNamed(doc, "P0_surf").isEmpty(), c.surface && c.visible);
    if (c.visible && c.polyline) {
      // A profile without GPS: its plan points, converted.
      const std::vector<kml_export_support::TLonLat> nodes = Coordinates(PlacemarkNamed(doc, "P0_0_line"));
      ASSERT_EQ(nodes.size(), 2U);
      const TObjectMarker* m = p->Settings()->ObjectMarkersArray->GetObjectMarker(0);
      const kml_export_support::TFix at = kml_export_support::GridOffsetToGeo(50.5L, 30.5L, m->XaMark, m->YaMark);
      if (c.marker) ExpectAt(doc, "P0_obj", at.Lon + 0.001L, at.Lat + 0.002L);
      EXPECT_NE(nodes[0].Lat, nodes[1].Lat);
    }
  }
}

TEST(KmlExportFrame, AnOriginIsComputedFromTheMetresAndUnusableFactorsCountAsNone) {
  TProjectEnv env;
  env.project.Xgr00GPS = env.project.Ygr00GPS = 0;
  env.project.Xgr00GPS_GoogleEarth = env.project.Ygr00GPS_GoogleEarth = 0;
  const TGeoFrame g = GetGeoOrigin(env.project);
  EXPECT_TRUE(g.Usable);
  EXPECT_NEAR(g.Lon0, 30.5L, 1e-6L);
  EXPECT_NEAR(g.Lat0, 50.5L, 1e-6L);
  EXPECT_EQ(env.project.Xgr00GPS_GoogleEarth, env.project.Xgr00GPS);
  EXPECT_NEAR(env.project.Ygr00GPS, 50.5, 1e-6);
  EXPECT_EQ(g.DLon, 0) << "both copies of the origin are the computed one";
  // About 1 / 71000 degree of longitude and 1 / 111000 of latitude per metre here.
  EXPECT_NEAR(g.Kx * 71000, 1, 0.02L);
  EXPECT_NEAR(g.Ky * 111200, 1, 0.02L);

  TProjectEnv none;
  none.project.X00GPS = none.project.Y00GPS = 0;
  none.project.Xgr00GPS = none.project.Ygr00GPS = 0;
  none.project.Xgr00GPS_GoogleEarth = none.project.Ygr00GPS_GoogleEarth = 0;
  EXPECT_FALSE(GetGeoOrigin(none.project).Usable);

  // An origin whose metres name no place gives no finite factors.
  TProjectEnv broken;
  broken.project.X00GPS = std::nan("");
  EXPECT_FALSE(GetGeoOrigin(broken.project).Usable);
}

// A track reads its NMEA lines without the general reader where their form is
// plain: every line, plain or not, must give the reader's fix, and a line
// without one no position.
TEST(KmlExportPositions, ATrackGivesTheNmeaReadersPositionsForEveryFormOfLine) {
  const char* const sentences[] = {
      "$GPGGA,120000.00,5030.1234,N,03030.5678,E,1,08,0.9,100.0,M,0.0,M,,*47",
      "$GPGGA,120000.00,5030.1234,S,03030.5678,W,1,08,0.9,100.0,M,0.0,M,,*47",
      "$GPGGA,120000.00,5030.1234,s,03030.5678,SW,1,08,0.9,100.0,M,0.0,M,,*47",
      "$GPGGA,120000.00,,N,03030.5678,E,1,08,0.9,100.0,M,0.0,M,,*47",
      "$GPGGA,120000.00,12.5,N,03030.,E,1,08,0.9,100.0,M,0.0,M,,*47",
      "$GPGGA,120000.00,5030,N,03030.5678,E,1,08,0.9,100.0,M,0.0,M,,*47",
      "$GPGGA,120000.00,5030.12.34,N,03030.5678,E,1,08,0.9,100.0,M,0.0,M,,*47",
      "$GPGGA,120000.00,5030.1e2,N,03030.5678 ,E,1,08,0.9,100.0,M,0.0,M,,*47",
      "$GPGGA,120000.00,5030.1234567890123456789,N,03030.99999999999999999999,E,1,08,0.9,100.0,M,0,M,,*47",
      "$GPGGA,120000.00,99999999999.5,N,123456789012.5,E,1,08,0.9,100.0,M,0.0,M,,*47",
      "$GPGGA,120000.00,000.0,S,00000.00000,W,1,08,0.9,100.0,M,0.0,M,,*47",
      "$GPGGA,120000.00,5030.12\u0663,N,-3030.5,E,1,08,0.9,100.0,M,0.0,M,,*47",
      "$GPGGA,1,5030.1234,N,03030.5678,E",  // too short for a fix
      "$GPGGA,120000.00000000000000000000000,5030.1234,N,03030.5678",  // five fields
      "$GPGGA,120000.00,5030.1234,N,03030.5678,E",
  };
  const int count = static_cast<int>(std::size(sentences));
  TProjectEnv env;
  std::vector<int> every;
  for (int t = 0; t <= count; ++t) every.push_back(t);
  TProfile* p = env.Add(QStringLiteral("g.dezo"), GpsFields(count + 1, every));
  ASSERT_TRUE(p->isGPS());
  QStringList& lines = p->Settings()->NMEIStrings;
  lines.clear();
  for (int t = 0; t < count; ++t)
    lines << QString::number(t + 1) + QLatin1Char('=') + QString::fromUtf8(sentences[t]);

  const TGeoFrame frame = GetGeoOrigin(env.project);
  QByteArray expected;
  for (const QString& line : lines) {
    const std::optional<TNmeaFix> fix = NmeaFix(line.mid(line.indexOf(QLatin1Char('=')) + 1));
    if (!fix) continue;
    expected += "      " + FloatToStrDotFixed(fix->Lon + frame.DLon) + "," + FloatToStrDotFixed(fix->Lat + frame.DLat) + "\n";
  }
  // Two lines too short for a fix, six whose coordinate is empty, damaged or
  // no place on the globe.
  ASSERT_EQ(expected.count('\n'), count - 8) << "the lines without a fix give no position";

  const QByteArray track = PlacemarkNamed(env.Document(), "P0_g.dezo");
  const qsizetype from = track.indexOf("<coordinates>\n") + 14;
  EXPECT_EQ(track.mid(from, track.indexOf("</coordinates>") - from).toStdString(), expected.toStdString());
}

}  // namespace kml_export_test
