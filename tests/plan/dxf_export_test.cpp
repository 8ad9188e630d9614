// The plan exported as a DXF drawing: the transforms, the layers, the three
// groupings read back by ezdxf, the messages, and a write that fails.

#include "plan/dxf_export.h"
#include "platform/rtl/file_guard.h"
#include "platform/rtl/streams.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/modal_results.h"
#include "profiledata/markers_data.h"
#include "profiledata/setting_data.h"
#include "project/base_line.h"
#include "project/profile.h"
#include "project/site.h"
#include "tests/plan/dxf_fixture.h"
#include "tests/plan/kml_export_support.h"
#include "tests/support/file_size_limit.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace dxf_export_test {

using dxf_fixture::OfType;
using dxf_fixture::ParseDxf;
using dxf_fixture::ReadWithEzdxf;
using dxf_fixture::TDxfProject;
using dxf_fixture::TDxfRecord;
using record_fixtures::TObjectFields;
using record_fixtures::TPolylineFields;
using record_fixtures::TSurfaceFields;

// Builds small projects, exports them and checks the drawings in two ways. Exact coordinates,
// layers and colours go the short way: Drawing writes to memory and ParseDxf splits the bytes into
// records. Block structure, messages and file handling go through RunDxfExport, which writes a
// real file that ezdxf, a reader independent of the exporter, then loads. Where a message is
// expected, its answer is queued in TDialogScript before the export, and the list of shown dialogs
// is checked afterwards. That list outlives a single export, so it is reset where one test runs
// several exports and counts dialogs. The colours keep red in the lowest byte.
constexpr TColor Red = 0x0000FF, Green = 0x00FF00, Blue = 0xFF0000;

// Calls the writer directly, so neither the file handling nor the message checks of RunDxfExport
// take part. Tests that expect a dialog or a file on disk have to use RunDxfExport instead.
QByteArray Drawing(TVandrelProject& project, const TDxfExportOptions& options) {
  TMemoryStream stream;
  WriteProjectDxf(project, options, stream);
  return stream.Bytes();
}

// The four numbers are the absolute ends of the base line in metres, while a site's own base line
// is set in units of 1e-5 m. Options not set here keep their defaults, so a test that wants
// comments or no base lines changes them on the result.
TDxfExportOptions NotGrouped(long double ax, long double ay, long double cx, long double cy) {
  TDxfExportOptions o;
  o.Grouping = dgNotGrouped;
  o.XStart = ax, o.YStart = ay, o.XEnd = cx, o.YEnd = cy;
  return o;
}

// An unreadable file gives a marker text instead of empty bytes, so a comparison with the expected
// content fails visibly and a missing file cannot pass for an empty one.
QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A fatal assertion returns only from this function, which must therefore stay void. The calling
// test runs on after a failed open, though it is already marked as failed.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// The value of `code` after the header variable `name`.
double HeaderReal(const QByteArray& bytes, const char* name, int code) {
  // A DXF file alternates a line with a group code and a line with its value, so splitting at line
  // feeds gives the pairs, and trimming removes the carriage returns and the padding of the codes.
  const QList<QByteArray> lines = bytes.split('\n');
  for (qsizetype i = 0; i + 3 < lines.size(); ++i) {
    if (lines[i].trimmed() != name) continue;
    // The line after the name is a group code, so steps of two visit codes and skip values. Code 9
    // starts the next header variable, and stopping there keeps a missing code from being answered
    // with another variable's value.
    for (qsizetype j = i + 1; j + 1 < lines.size() && lines[j].trimmed() != "9"; j += 2)
      if (lines[j].trimmed().toInt() == code) return lines[j + 1].trimmed().toDouble();
  }
  // NaN compares false with everything, so a variable or code that is not found makes EXPECT_NEAR
  // fail.
  return std::nan("");
}

TEST(DxfExportTransform, AbsoluteEqualToRelativeLeavesCoordinatesUnchanged) {
  // The second base line runs from (3, -4) to (9, 4) m, which is 6 m across and 8 m up and so
  // exactly 10 m long. It differs from the default in position and direction but not in length.
  const struct {
    const char* name;
    int32_t bx, by, ex, ey;  // 1e-5 m
  } cases[] = {{"the default base line", 0, 0, 1000000, 0},
               {"a moved and turned base line", 300000, -400000, 900000, 400000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDxfProject env;
    TSite* site = env.AddSite(QStringLiteral("S"));
    site->BaseLine->SetXBasePoint(c.bx);
    site->BaseLine->SetYBasePoint(c.by);
    site->BaseLine->SetXEndPoint(c.ex);
    site->BaseLine->SetYEndPoint(c.ey);
    TProfile* p = env.AddProfile(site, 500, 2000, {{100, 8, QStringLiteral("M1"), Red, 0, 0}});
    p->Recalculate();
    // Taken after Recalculate, so the marker's position and the profile's ends that serve as
    // expected values below belong to the base line set above.
    const TObjectMarker* m = p->Settings()->ObjectMarkersArray->GetObjectMarker(0);
    const std::vector<TDxfRecord> records =
        ParseDxf(Drawing(*env.project, NotGrouped(c.bx / 1e5L, c.by / 1e5L, c.ex / 1e5L, c.ey / 1e5L)));

    const std::vector<TDxfRecord> lines = OfType(records, "LINE");
    ASSERT_EQ(lines.size(), 2u);
    // Group code 8 holds the layer and 62 the colour number; 10, 20 and 30 are x, y and z of the
    // first point, 11 and 21 are x and y of the second. The base line comes first on layer 0, the
    // profile after it on layer 1.
    EXPECT_EQ(lines[0].Value(8), "0");
    EXPECT_NEAR(lines[0].Real(10), c.bx / 1e5, 1e-9);
    EXPECT_NEAR(lines[0].Real(20), c.by / 1e5, 1e-9);
    EXPECT_NEAR(lines[0].Real(11), c.ex / 1e5, 1e-9);
    EXPECT_NEAR(lines[0].Real(21), c.ey / 1e5, 1e-9);
    EXPECT_EQ(lines[1].Value(8), "1");
    EXPECT_EQ(lines[1].Value(62), "8");
    EXPECT_NEAR(lines[1].Real(10), static_cast<double>(p->XStart()), 1e-9);
    EXPECT_NEAR(lines[1].Real(20), static_cast<double>(p->YStart()), 1e-9);
    EXPECT_NEAR(lines[1].Real(11), static_cast<double>(p->XStop()), 1e-9);
    EXPECT_NEAR(lines[1].Real(21), static_cast<double>(p->YStop()), 1e-9);
    const std::vector<TDxfRecord> circles = OfType(records, "CIRCLE");
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_NEAR(circles[0].Real(10), static_cast<double>(m->XaMark), 1e-9);
    EXPECT_NEAR(circles[0].Real(20), static_cast<double>(m->YaMark), 1e-9);
    // Depth is written as a negative z, so a marker at sample 8 lies below the plan's plane.
    EXPECT_NEAR(circles[0].Real(30), -static_cast<double>(p->Settings()->SampleToDepth(8)), 1e-9);
    EXPECT_EQ(circles[0].Value(62), "1");
  }
}

TEST(DxfExportTransform, BaseLinePlacedAtItsAbsolutePosition) {
  TDxfProject env;
  TSite* site = env.AddSite(QStringLiteral("S"));  // base line (0, 0) - (10, 0) m
  TProfile* p = env.AddProfile(site, 500);         // from (0, 0) to (0, 5) m
  // Checks the starting position first, so a changed fixture fails here and not as a seemingly
  // wrong transform further down.
  ASSERT_NEAR(static_cast<double>(p->XStop()), 0, 1e-9);
  ASSERT_NEAR(static_cast<double>(p->YStop()), 5, 1e-9);
  // The relative base line points along x and the absolute one along y, which makes the transform
  // a quarter turn to the left followed by a shift of (100, 200). The profile's end (0, 5) turns
  // into (-5, 0) and lands at (95, 200).
  const QByteArray bytes = Drawing(*env.project, NotGrouped(100, 200, 100, 210));
  const std::vector<TDxfRecord> lines = OfType(ParseDxf(bytes), "LINE");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NEAR(lines[0].Real(10), 100, 1e-4);
  EXPECT_NEAR(lines[0].Real(20), 200, 1e-4);
  EXPECT_NEAR(lines[0].Real(11), 100, 1e-4);
  EXPECT_NEAR(lines[0].Real(21), 210, 1e-4);
  EXPECT_NEAR(lines[1].Real(10), 100, 1e-4);
  EXPECT_NEAR(lines[1].Real(20), 200, 1e-4);
  EXPECT_NEAR(lines[1].Real(11), 95, 1e-4);
  EXPECT_NEAR(lines[1].Real(21), 200, 1e-4);
  // The extents: the transformed points, 10 m wider on every side.
  EXPECT_NEAR(HeaderReal(bytes, "$EXTMIN", 10), 85, 1e-4);
  // The drawn points span 95 to 100 in x and 200 to 210 in y. With the 10 m margin that gives 85
  // to 110 and 190 to 220.
  EXPECT_NEAR(HeaderReal(bytes, "$EXTMIN", 20), 190, 1e-4);
  EXPECT_NEAR(HeaderReal(bytes, "$EXTMAX", 10), 110, 1e-4);
  EXPECT_NEAR(HeaderReal(bytes, "$EXTMAX", 20), 220, 1e-4);
  EXPECT_NEAR(HeaderReal(bytes, "$LIMMAX", 20), 220, 1e-4);
}

TEST(DxfExportTransform, GpsTrackFromTheGpsOrigin) {
  TDxfProject env;
  env.project->X00GPS = 5000;
  env.project->Y00GPS = 7000;
  TSite* site = env.AddSite(QStringLiteral("S"));
  // Only the start moves, so the base line now runs from (1, 0) to (10, 0) and is 9 m long.
  site->BaseLine->SetXBasePoint(100000);  // B = (1, 0)
  TProfile* p = env.AddProfile(site, 50);
  TDxfProject::SetTrack(p, {1, 2, 4}, {0, 1, 1});
  const struct {
    bool fromGps;
    long double ax, ay;
    double x0, y0;  // where track point (1, 0) lands
  } cases[] = {// From the GPS origin: G = A, Bg = B, so Tg(x, y) = A + (x, y) - B.
               {true, 5001, 7000, 5001, 7000},
               // Without: G = GPS origin + A, Bg = 0.
               {false, 10, 20, 5011, 7020}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fromGps);
    // The absolute end lies 9 m along x from the start, matching the relative base line in length
    // and direction. The transform is then a pure shift: point (1, 0) goes to 5001 + 1 - 1 = 5001
    // in the first case and to 5000 + 10 + 1 = 5011 in the second.
    TDxfExportOptions o = NotGrouped(c.ax, c.ay, c.ax + 9, c.ay);
    o.FromGps = c.fromGps;
    o.BaseLines = false;
    const std::vector<TDxfRecord> lines = OfType(ParseDxf(Drawing(*env.project, o)), "LINE");
    // Three track points give two segments, and with the base lines switched off nothing else is
    // drawn as a LINE.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NEAR(lines[0].Real(10), c.x0, 1e-6);
    EXPECT_NEAR(lines[0].Real(20), c.y0, 1e-6);
    // The second segment ends at track point (4, 1), which is (3, 1) away from the first point (1,
    // 0). Checking it shows that the track is shifted without being turned or scaled.
    EXPECT_NEAR(lines[1].Real(11), c.x0 + 3, 1e-6);
    EXPECT_NEAR(lines[1].Real(21), c.y0 + 1, 1e-6);
  }
}

// A GPS profile of 40 traces whose fixes end at trace 19: the plan draws its
// track on after the last fix (1 cm a trace), the drawing does not. The track
// is drawn through its 20 fixed points, and the object and surface markers
// after the last fix are left out; those before it are drawn.
TEST(DxfExportTransform, NothingIsDrawnAfterAGpsProfilesLastFix) {
  TDxfProject env;
  TSite* site = env.AddSite(QStringLiteral("S"));
  std::vector<int> fixed;
  for (int t = 0; t < 20; ++t) fixed.push_back(t);
  record_fixtures::TRecordFields f = kml_export_support::GpsFields(40, fixed);
  // With the last fix at trace 19, each marker kind has one marker before it (traces 10 and 12)
  // and one after it (30 and 33).
  f.objects = {{10, 4, QStringLiteral("early"), Red, 0, 0}, {30, 4, QStringLiteral("late"), Red, 0, 0}};
  f.surface = {{12, QStringLiteral("kerb"), 0}, {33, QStringLiteral("beyond"), 0}};
  f.FillRaw();
  auto* p = new TProfile(profile_fields::WriteProfileFile(QDir(env.dir.path()), QStringLiteral("g.dezo"), f), site);
  site->AddProfile(p);
  // Placed by its track, as the project window places it.
  p->Gps().SetGPS(true);
  p->GPSarrayToMetres();
  p->Recalculate();
  // The profile does hold a position for all 40 traces, including the 20 without a fix. Without
  // this check the test could pass merely because there was nothing to leave out.
  ASSERT_EQ(p->Gps().xGPS().size(), 40u);
  TDxfExportOptions o = NotGrouped(0, 0, 10, 0);
  o.BaseLines = false;
  o.MarkerComments = o.SurfaceMarkerComments = true;
  const std::vector<TDxfRecord> records = ParseDxf(Drawing(*env.project, o));
  EXPECT_EQ(OfType(records, "LINE").size(), 19u) << "a line between each two of the 20 fixed points";
  std::vector<QByteArray> texts;
  for (const TDxfRecord& r : OfType(records, "TEXT")) texts.push_back(r.Value(1));
  // Sorted because the test is about which comments are written, not about their order.
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<QByteArray>{"early", "kerb"}));
  EXPECT_EQ(OfType(records, "CIRCLE").size(), 1u);
  EXPECT_EQ(OfType(records, "POINT").size(), 1u);
}

TEST(DxfExportLayers, ByMarkerColourInTheOrderColoursFirstAppear) {
  TDxfProject env;
  TSite* site = env.AddSite(QStringLiteral("S"));
  env.AddProfile(site, 500, 1000,
                 {{50, 4, QStringLiteral("a"), Blue, 0, 0}, {60, 4, QStringLiteral("b"), Red, 0, 0},
                  {70, 4, QStringLiteral("c"), Blue, 0, 0}});
  env.AddProfile(site, 500, 3000,
                 {{50, 4, QStringLiteral("d"), Green, 0, 0}, {60, 4, QStringLiteral("e"), Red, 0, 0}});
  for (bool byColour : {false, true}) {
    SCOPED_TRACE(byColour);
    TDxfExportOptions o = NotGrouped(0, 0, 10, 0);
    o.LayerByMarkerColor = byColour;
    const std::vector<TDxfRecord> records = ParseDxf(Drawing(*env.project, o));
    std::vector<QByteArray> circleLayers;
    // Each entry reads colour, then layer. Marker layers start at 2: blue appears first and gets
    // 2, red gets 3, and green, first met in the second profile, gets 4. The red marker of that
    // second profile goes back to layer 3, so the numbering runs through the whole project and
    // does not restart with each profile.
    for (const TDxfRecord& r : OfType(records, "CIRCLE")) circleLayers.push_back(r.Value(62) + ":" + r.Value(8));
    if (byColour) {
      EXPECT_EQ(circleLayers, (std::vector<QByteArray>{"5:2", "1:3", "5:2", "3:4", "1:3"}));
    } else {
      EXPECT_EQ(circleLayers, (std::vector<QByteArray>{"5:2", "1:2", "5:2", "3:2", "1:2"}));
    }
    const std::vector<TDxfRecord> lines = OfType(records, "LINE");
    // One base line and two profiles. Their layers 0 and 1 must be the same with and without
    // colour layers.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].Value(8), "0");
    EXPECT_EQ(lines[0].Value(62), "5");  // the base line's default blue
    EXPECT_EQ(lines[1].Value(8), "1");
    EXPECT_EQ(lines[2].Value(8), "1");
  }
}

// Two sites: A with a plain profile (two object markers, a surface marker and a
// polyline of three nodes) and a GPS profile (a track of five points, a surface
// marker, a polyline of two nodes on the track); B with one plain profile and
// one object marker. Every comment is written.
struct TTwoSites {
  TDxfProject env;
  TDxfExportOptions options;

  TTwoSites() {
    TSite* a = env.AddSite(QStringLiteral("A"));
    env.AddProfile(a, 500, 1000,
                   {{50, 4, QStringLiteral("pipe"), Red, 0, 0}, {80, 6, QStringLiteral("void"), Green, 0, 0}},
                   {{30, QStringLiteral("kerb"), 0}},
                   {{Blue, 2, QStringLiteral("layer"), {{10, 2}, {20, 5}, {30, 3}}}});
    TProfile* gps = env.AddProfile(a, 500, 4000, {}, {{2, QStringLiteral("well"), 0}},
                                   {{Green, 2, QStringLiteral("edge"), {{1, 2}, {3, 4}}}});
    TDxfProject::SetTrack(gps, {0, 1, 2, 3, 4}, {0, 0.5, 1, 1.5, 2});
    TSite* b = env.AddSite(QStringLiteral("B"));
    env.AddProfile(b, 300, 2000, {{10, 4, QStringLiteral("stone"), Blue, 0, 0}});
    options.SurfaceMarkerComments = options.MarkerComments = options.PolyLineComments = true;
    options.XEnd = 10;
  }
};

// The expected counts follow from TTwoSites. In site A, layer 1 holds 1 line of the plain profile
// and 4 track segments, which makes 5; layer 2 holds 2 + 1 polyline segments, which makes 3; and
// there are 6 comments. Grouped by profile, the base lines stay outside the blocks, hence the two
// LINE entities on layer 0. Ungrouped, site B adds one profile line and one comment, giving 6 and
// 7.
TEST(DxfExportGrouping, EveryModeReadsBackWithItsEntities) {
  const struct {
    TDxfGrouping grouping;
    QStringList expected;  // ezdxf's BLOCK and COUNT lines, sorted
  } cases[] = {
      {dgSites,
       {"BLOCK '*A'", "BLOCK '*B'", "COUNT '*A' CIRCLE 2 2", "COUNT '*A' LINE 0 1", "COUNT '*A' LINE 1 5",
        "COUNT '*A' LINE 2 3", "COUNT '*A' POINT 2 2", "COUNT '*A' TEXT 2 6", "COUNT '*B' CIRCLE 2 1",
        "COUNT '*B' LINE 0 1", "COUNT '*B' LINE 1 1", "COUNT '*B' TEXT 2 1", "COUNT ENTITIES INSERT 0 2"}},
      {dgProfiles,
       {"BLOCK '*A_0'", "BLOCK '*A_1'", "BLOCK '*B_0'", "COUNT '*A_0' CIRCLE 2 2", "COUNT '*A_0' LINE 1 1",
        "COUNT '*A_0' LINE 2 2", "COUNT '*A_0' POINT 2 1", "COUNT '*A_0' TEXT 2 4", "COUNT '*A_1' LINE 1 4",
        "COUNT '*A_1' LINE 2 1", "COUNT '*A_1' POINT 2 1", "COUNT '*A_1' TEXT 2 2", "COUNT '*B_0' CIRCLE 2 1",
        "COUNT '*B_0' LINE 1 1", "COUNT '*B_0' TEXT 2 1", "COUNT ENTITIES INSERT 0 3", "COUNT ENTITIES LINE 0 2"}},
      {dgNotGrouped,
       {"COUNT ENTITIES CIRCLE 2 3", "COUNT ENTITIES LINE 0 2", "COUNT ENTITIES LINE 1 6",
        "COUNT ENTITIES LINE 2 3", "COUNT ENTITIES POINT 2 2", "COUNT ENTITIES TEXT 2 7"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.grouping));
    TTwoSites two;
    two.options.Grouping = c.grouping;
    const QString path = two.env.Path(QStringLiteral("plan.dxf"));
    ASSERT_TRUE(RunDxfExport(*two.env.project, two.options, path));
    const dxf_fixture::TDxfRead read = ReadWithEzdxf(path);
    ASSERT_EQ(read.ExitCode, 0) << read.Errors.toStdString();
    QStringList shown = read.Blocks() + read.Counts();
    // Blocks and counts are joined into one list and compared element by element, so the expected
    // lists must stay in sorted order when entries are added.
    shown.sort();
    EXPECT_EQ(shown, c.expected) << shown.join(QLatin1Char('\n')).toStdString();
    // Every line ends in CR LF.
    const QByteArray bytes = ReadFile(path);
    // The two counts are equal only if no line feed stands without a carriage return before it.
    EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n'));
    EXPECT_TRUE(bytes.endsWith("0\r\nEOF\r\n"));
    // The texts are the comments, one line each.
    const QStringList texts = read.Lines.filter(QStringLiteral("TEXT "));
    // The quotes are part of the filter, so only a text consisting of the whole comment matches.
    EXPECT_EQ(texts.filter(QStringLiteral("'pipe'")).size(), 1);
    EXPECT_EQ(texts.filter(QStringLiteral("'layer'")).size(), 1);
    EXPECT_EQ(texts.filter(QStringLiteral("'well'")).size(), 1);
  }
}

// Block names carry the profile's position in the site. The hidden second profile keeps its number
// with a block that has no entities and is not inserted, so the third profile is still *S_2 and
// does not move up to *S_1.
TEST(DxfExportGrouping, ProfilesGroupingKeepsAnEmptyBlockForAHiddenProfile) {
  TDxfProject env;
  TSite* site = env.AddSite(QStringLiteral("S"));
  for (int i = 0; i < 3; ++i) env.AddProfile(site, 200, 1000 * (i + 1), {{20, 4, QStringLiteral("m"), Red, 0, 0}});
  site->Profile(1)->Visible = false;
  TDxfExportOptions o;
  o.Grouping = dgProfiles;
  o.XEnd = 10;
  const QString path = env.Path(QStringLiteral("p.dxf"));
  ASSERT_TRUE(RunDxfExport(*env.project, o, path));
  const dxf_fixture::TDxfRead read = ReadWithEzdxf(path);
  ASSERT_EQ(read.ExitCode, 0) << read.Errors.toStdString();
  EXPECT_EQ(read.Blocks(), (QStringList{"BLOCK '*S_0'", "BLOCK '*S_1'", "BLOCK '*S_2'"}));
  EXPECT_EQ(read.Counts().filter(QStringLiteral("'*S_1'")), QStringList());
  EXPECT_TRUE(read.Counts().contains(QStringLiteral("COUNT ENTITIES INSERT 0 2")));
  // Parsed from the raw file as well, because the insertion points are checked here, not only the
  // names and counts.
  const std::vector<TDxfRecord> inserts = OfType(ParseDxf(ReadFile(path)), "INSERT");
  ASSERT_EQ(inserts.size(), 2u);
  EXPECT_EQ(inserts[0].Value(2), "*S_0");
  EXPECT_EQ(inserts[1].Value(2), "*S_2");
  // Each at its profile's start, as its block's base point.
  EXPECT_NEAR(inserts[1].Real(10), static_cast<double>(site->Profile(2)->XStart()), 1e-9);
  EXPECT_NEAR(inserts[1].Real(20), static_cast<double>(site->Profile(2)->YStart()), 1e-9);
}

// The slash becomes an underscore, which turns both titles into the same name, and the second
// block gets the suffix _2. An INSERT refers to its block by name alone, so two blocks of one name
// could not be told apart.
TEST(DxfExportSafety, SitesOfOneTitleWithForbiddenCharactersGiveDistinctReadableBlocks) {
  TDxfProject env;
  for (int i = 0; i < 2; ++i) env.AddProfile(env.AddSite(QStringLiteral("A/B")), 200, 1000);
  const QString path = env.Path(QStringLiteral("a.dxf"));
  // The grouping is left at its default; the expected block names show that this is one block per
  // site.
  TDxfExportOptions o;
  o.XEnd = 10;
  ASSERT_TRUE(RunDxfExport(*env.project, o, path));
  const dxf_fixture::TDxfRead read = ReadWithEzdxf(path);
  ASSERT_EQ(read.ExitCode, 0) << read.Errors.toStdString();
  EXPECT_EQ(read.Blocks(), (QStringList{"BLOCK '*A_B'", "BLOCK '*A_B_2'"}));
  EXPECT_TRUE(read.Counts().contains(QStringLiteral("COUNT '*A_B' LINE 1 1")));
  EXPECT_TRUE(read.Counts().contains(QStringLiteral("COUNT '*A_B_2' LINE 1 1")));
}

// A DXF value ends with its line, so a raw break inside a comment would shift all code and value
// pairs after it. Carriage return, line feed and tab each become one space, which is why two
// spaces stand between "one" and "line". The accented letter survives, while the Greek one is
// written as a question mark.
TEST(DxfExportSafety, CommentWithALineBreakStaysOneText) {
  TDxfProject env;
  TSite* site = env.AddSite(QStringLiteral("S"));
  env.AddProfile(site, 200, 1000, {{20, 4, QStringLiteral("line one\r\nline two\tend"), Red, 0, 0}},
                 {{10, QStringLiteral("caf\u00e9\n\u03a9"), 0}});
  TDxfExportOptions o;
  o.Grouping = dgNotGrouped;
  o.MarkerComments = o.SurfaceMarkerComments = true;
  o.XEnd = 10;
  const QString path = env.Path(QStringLiteral("c.dxf"));
  ASSERT_TRUE(RunDxfExport(*env.project, o, path));
  const dxf_fixture::TDxfRead read = ReadWithEzdxf(path);
  ASSERT_EQ(read.ExitCode, 0) << read.Errors.toStdString();
  EXPECT_EQ(read.Lines.filter(QStringLiteral("TEXT ENTITIES")),
            (QStringList{"TEXT ENTITIES 2 'caf\u00e9 ?'", "TEXT ENTITIES 2 'line one  line two end'"}));
}

TEST(DxfExportSafety, DamagedGpsPointsAreLeftOutAndReportedOnce) {
  TDxfProject env;
  TSite* site = env.AddSite(QStringLiteral("S"));
  TProfile* p = env.AddProfile(site, 50);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Points 2 and 5 are damaged. Of the five segments, 1-2, 2-3 and 4-5 touch a damaged point and
  // are left out, which gives the 3 in the message; 0-1 and 3-4 remain as the two lines on layer
  // 1. The gap is not bridged from point 1 to point 3.
  TDxfProject::SetTrack(p, {0, 1, nan, 3, 4, std::numeric_limits<double>::infinity()}, {0, 1, 2, 3, 4, 5});
  TDxfExportOptions o;
  o.Grouping = dgNotGrouped;
  o.XEnd = 10;
  TDialogScript::QueueAnswer(mrOk);
  const QString path = env.Path(QStringLiteral("g.dxf"));
  ASSERT_TRUE(RunDxfExport(*env.project, o, path));
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text,
            QStringLiteral("3 items with coordinates that are not numbers (damaged GPS data) were left out of the "
                           "drawing."));
  const dxf_fixture::TDxfRead read = ReadWithEzdxf(path);
  ASSERT_EQ(read.ExitCode, 0) << read.Errors.toStdString();
  EXPECT_TRUE(read.Counts().contains(QStringLiteral("COUNT ENTITIES LINE 1 2")));
  // Searches the whole file, header included, because a damaged point could also reach the
  // extents.
  EXPECT_FALSE(ReadFile(path).toUpper().contains("NAN"));
  EXPECT_FALSE(ReadFile(path).toUpper().contains("INF"));
}

TEST(DxfExportMessages, LengthMismatchWarnsAndTheExportGoesOn) {
  TDxfProject env;
  env.AddProfile(env.AddSite(QStringLiteral("S")), 500);
  TDialogScript::QueueAnswer(mrOk);
  const QString path = env.Path(QStringLiteral("m.dxf"));
  // The absolute ends are 12 m apart against 10 m in the site. The mismatch is only a warning:
  // once it is answered, the export still returns true and writes a readable file.
  ASSERT_TRUE(RunDxfExport(*env.project, NotGrouped(100, 200, 100, 212), path));
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text,
            QStringLiteral("The length of the base line does not match in relative and absolute coordinates\r\n"
                           "10.00 <> 12.00"));
  EXPECT_EQ(ReadWithEzdxf(path).ExitCode, 0);
  // Within a tenth no warning.
  TDialogScript::Reset();
  // 10.9 m differs from 10 m by 0.9 m, just under a tenth of the length.
  ASSERT_TRUE(RunDxfExport(*env.project, NotGrouped(100, 200, 100, 210.9L), path));
  EXPECT_TRUE(TDialogScript::Shown().empty());
}

TEST(DxfExportMessages, NoItemsSelectedWritesNothing) {
  // Base lines, profiles or object markers each count as a selection by themselves or not at all
  // in these cases: base lines alone and markers alone are enough, while surface markers and
  // polylines, even together, are refused with the message.
  const struct {
    const char* name;
    bool baseLines, profiles, markers, surface, polyLines;
    bool written;
  } cases[] = {{"only PolyLine", false, false, false, false, true, false},
               {"only surface markers and polylines", false, false, false, true, true, false},
               {"only base lines", true, false, false, false, false, true},
               {"only markers", false, false, true, false, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDialogScript::Reset();
    TDxfProject env;
    env.AddProfile(env.AddSite(QStringLiteral("S")), 200, 0, {{20, 4, QStringLiteral("m"), Red, 0, 0}});
    TDxfExportOptions o = NotGrouped(0, 0, 10, 0);
    o.BaseLines = c.baseLines, o.Profiles = c.profiles, o.Markers = c.markers;
    o.SurfaceMarkers = c.surface, o.PolyLines = c.polyLines;
    const QString path = env.Path(QStringLiteral("n.dxf"));
    // An existing file shows that the refusal comes before the target is touched: its old content
    // must still be there afterwards.
    WriteFile(path, "old drawing");
    NoteReplaceConfirmed(path);  // chosen in the save dialog, which asked
    // Only the refused cases show a dialog, so only they get an answer queued.
    if (!c.written) TDialogScript::QueueAnswer(mrOk);
    EXPECT_EQ(RunDxfExport(*env.project, o, path), c.written);
    if (c.written) {
      EXPECT_TRUE(TDialogScript::Shown().empty());
      EXPECT_EQ(ReadWithEzdxf(path).ExitCode, 0);
    } else {
      ASSERT_EQ(TDialogScript::Shown().size(), 1u);
      EXPECT_EQ(TDialogScript::Shown()[0].Text, QStringLiteral("No items selected!"));
      EXPECT_EQ(ReadFile(path), "old drawing");
    }
  }
}

TEST(DxfExportSafety, FailedWriteLeavesTheOldFileAndNamesIt) {
  TDxfProject env;
  TProfile* p = env.AddProfile(env.AddSite(QStringLiteral("S")), 50);
  std::vector<double> x(400), y(400);
  // 400 points give 399 segments, enough to push the drawing well past the 4096 byte limit below,
  // while the old file stays far smaller than that.
  for (size_t i = 0; i < x.size(); ++i) x[i] = y[i] = static_cast<double>(i);
  TDxfProject::SetTrack(p, x, y);
  const QString path = env.Path(QStringLiteral("old.dxf"));
  const QByteArray old = "0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n";
  WriteFile(path, old);
  NoteReplaceConfirmed(path);  // chosen in the save dialog, which asked
  TDxfExportOptions o;
  o.XEnd = 10;
  TDialogScript::QueueAnswer(mrOk);
  // Starts as true, so the false expected below can only come from the export's own result.
  bool written = true;
  {
    // The limit lasts as long as this object, and the block ends it before the test reads the
    // results and exports again.
    const TFileSizeLimit limit(4096);
    written = RunDxfExport(*env.project, o, path);
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadFile(path), old);
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  // The file and the system's reason for a file that may grow no further.
  EXPECT_EQ(shown[0].Text, "The file " + path + " could not be written:\r\nCannot write file \"" + path +
                               "\". " + QString::fromLocal8Bit(std::strerror(EFBIG)));
  // No temporary file stays behind.
  EXPECT_EQ(QDir(env.dir.path()).entryList({QStringLiteral("*dxf*")}, QDir::Files), QStringList{"old.dxf"});
  // Without the limit the same export, chosen again in its dialog, replaces it.
  NoteReplaceConfirmed(path);
  ASSERT_TRUE(RunDxfExport(*env.project, o, path));
  // A size above the limit confirms that the first export failed because of the limit and not for
  // some other reason.
  EXPECT_GT(ReadFile(path).size(), 4096);
  EXPECT_EQ(ReadWithEzdxf(path).ExitCode, 0);
}

}  // namespace dxf_export_test
