// A GPS profile is placed only by its real fixes: the planning program's real
// main and project windows open a project whose profile's NMEA lines are
// written as a receiver writes them, and the exports run from the main
// window's Project > Export commands, every file read back by a third-party
// reader (ezdxf, GDAL's ogrinfo, unzip) or as the CSV's text.
//
// A GGA sentence from a receiver without a fix (quality 0, no latitude or
// longitude) is no position: the track, the step, the origin, the markers'
// places and every export leave it out. The traces before the first fix and
// after the last are the track's head and tail: they do not shorten the step,
// and a marker there is named, not placed, by the markers list, the DXF and
// both KMZ placements. The KMZ placing markers by the NMEA lines tells the
// markers it placed at another trace's fix. Every test runs under a limit of
// 3 GB more address space than the process had: opening such a project must
// never allocate a picture of the size of a track around the globe.
//
// Expected positions and spacings come from the GGA sentences written here,
// measured on the sphere (haversine).

#include "plan/project_form.h"
#include "plan/property_export_dxf_form.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/url_service.h"
#include "profiledata/digit_edit.h"
#include "profiledata/setting_data.h"
#include "project/main_form.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/plan/dxf_fixture.h"
#include "tests/plan/kml_export_support.h"
#include "tests/plan/project_form_probe.h"
#include "tests/plan/project_form_probe.h"
#include "tests/plan/real_project_windows_fixture.h"
#include "tests/plan/strip_marker_support.h"
#include "tests/project/profile_fields.h"
#include "tests/project/project_file_fixtures.h"
#include "tests/support/archive_readers.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace gps_fixes_only_test {
namespace {

using kml_export_support::GgaFix;
using kml_export_support::GroundDistance;
using kml_export_support::TFix;

constexpr int kTraces = 200;
constexpr int kSamples = 16;
// What a receiver without a fix sends: quality 0, no latitude or longitude.
const QByteArray kNoFix = "$GPGGA,120000.000,,,,,0,00,99.99,,M,,M,,*48";

// What the NMEA line of a trace holds.
enum TLine { lnNone, lnFix, lnNoFix };

// The fix sentence of trace t: a walk north-east of 50.5 N 30.5 E, about a
// metre a trace.
QByteArray FixSentence(int t) {
  return kml_export_support::Gga(kml_export_support::LatMinutes(t), kml_export_support::LonMinutes(t));
}
TFix FixOf(int t) { return GgaFix(QString::fromLatin1(FixSentence(t))); }

// The NMEA lines of the traces, each named as a recording names it (trace t's
// line is named t + 1).
QByteArray Lines(const std::function<TLine(int)>& of) {
  QList<QByteArray> lines;
  for (int t = 0; t < kTraces; ++t) {
    const TLine line = of(t);
    if (line == lnNone) continue;
    lines << QByteArray::number(t + 1) + "=" + (line == lnFix ? FixSentence(t) : kNoFix);
  }
  return lines.join("\r\n");
}

// The traces whose lines hold a fix, in order.
std::vector<int> FixedTraces(const std::function<TLine(int)>& of) {
  std::vector<int> fixed;
  for (int t = 0; t < kTraces; ++t)
    if (of(t) == lnFix) fixed.push_back(t);
  return fixed;
}

// The traces' spacing the fixes give: the ground length of the walk from the
// first fix to the last over the traces from the first to the last, both
// counted.
long double StepOfFixes(const std::vector<int>& fixed) {
  long double length = 0;
  for (size_t k = 1; k < fixed.size(); ++k) length += GroundDistance(FixOf(fixed[k - 1]), FixOf(fixed[k]));
  return length / (fixed.back() - fixed.front() + 1);
}

// The farthest any fix lies from the first one.
long double FixesSpread(const std::vector<int>& fixed) {
  long double spread = 0;
  for (const int t : fixed) spread = std::max(spread, GroundDistance(FixOf(fixed.front()), FixOf(t)));
  return spread;
}

// A single GPS file of 200 traces with the lines and the object and surface
// markers given ("o<trace>" and "s<trace>"), a picture the strip shows.
record_fixtures::TRecordFields GpsFileFields(const QByteArray& lines, const std::vector<int>& markers) {
  record_fixtures::TRecordFields f = profile_fields::PlacedProfileFields(kSamples);
  f.speedLight = 120;
  f.maxTrace = kTraces;
  f.incl.resize(kTraces);
  f.wheelStep = 20;
  f.nmea = lines;
  f.picture = strip_marker_support::RampPicture(kTraces, kSamples);
  for (const int t : markers) {
    f.objects.push_back({t, kSamples / 2, QStringLiteral("o%1").arg(t), 0x0000FF, 0, 0});
    f.surface.push_back({t, QStringLiteral("s%1").arg(t), 0});
  }
  f.FillRaw();
  return f;
}

// A project file of one site holding the given data files, each shown.
QByteArray ProjectText(const QStringList& files) {
  QStringList lines = {"[MSGPRVERSION]", "VERSION=05", "[PROJECT]", "NAME=Project1", "SELECTEDSITEINDEX=0",
                       "[SITE]", "INDX=0", "TITLE=North", "SELECTEDPROFILEINDEX=0", "SELECTED=-1",
                       "SPEEDLIGHTFORALL=120", "ETALONFILENAME=" + files.front(), "COLOR=255", "[BASELINE]",
                       "LENGTH=1000000", "XBASEPOINT=0", "YBASEPOINT=0", "XENDPOINT=1000000", "YENDPOINT=0",
                       "AZIMUTHBASELINE=9000000"};
  for (int i = 0; i < files.size(); ++i)
    lines << "[PROFILE]" << QStringLiteral("INDXPROFILE=%1").arg(i) << "FILENAME=" + files[i] << "NUMINPB=-1"
          << "VISIBLE=1";
  lines << "[REPORTS]" << "[3DMODELS]" << "[SCANS]";
  return project_file_fixtures::Utf16LeBytes(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// The process's address space limited to what it holds now and `extra` bytes
// more while it lives: an allocation past it fails instead of taking the
// machine's memory.
class TAddressSpaceLimit {
public:
  explicit TAddressSpaceLimit(rlim_t extra) {
    getrlimit(RLIMIT_AS, &old_);
    rlim_t used = 0;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
      for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:")) used = line.mid(7).trimmed().split(' ').front().toULongLong() * 1024;
    EXPECT_GT(used, 0u) << "no size of the address space in /proc/self/status";
    rlimit now = old_;
    now.rlim_cur = std::min<rlim_t>(used + extra, old_.rlim_max);
    EXPECT_EQ(setrlimit(RLIMIT_AS, &now), 0);
  }
  ~TAddressSpaceLimit() { setrlimit(RLIMIT_AS, &old_); }
  TAddressSpaceLimit(const TAddressSpaceLimit&) = delete;
  TAddressSpaceLimit& operator=(const TAddressSpaceLimit&) = delete;

private:
  rlimit old_{};
};

constexpr rlim_t kThreeGigabytes = rlim_t{3} << 30;

// The positions (longitude, latitude) of every geometry `ogrinfo -ro -al`
// lists of an archive.
std::vector<TFix> OgrPositions(const QString& kmz) {
  const archive_readers::TToolRun run = archive_readers::RunReader("ogrinfo", {QStringLiteral("-ro"),
                                                                              QStringLiteral("-al"), kmz});
  EXPECT_EQ(run.ExitCode, 0) << run.Err.constData();
  EXPECT_TRUE(run.Out.contains("using driver `LIBKML'")) << run.Out.constData();
  std::vector<TFix> positions;
  static const QRegularExpression geometry(QStringLiteral("^\\s*(MULTI)?(POINT|LINESTRING|POLYGON)"));
  for (const QString& line : QString::fromUtf8(run.Out).split(QLatin1Char('\n'))) {
    if (!geometry.match(line).hasMatch()) continue;
    QString tuples = line.mid(line.indexOf(QLatin1Char('(')));
    tuples.replace(QLatin1Char('('), QLatin1Char(' ')).replace(QLatin1Char(')'), QLatin1Char(' '));
    for (const QString& tuple : tuples.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
      const QStringList numbers = tuple.simplified().split(QLatin1Char(' '));
      if (numbers.size() < 2) continue;
      positions.push_back({numbers[1].toDouble(), numbers[0].toDouble()});
    }
  }
  return positions;
}

// The coordinates (x, y) of every drawn entity of a DXF drawing, in the model
// space and in the blocks.
std::vector<std::pair<double, double>> DxfPoints(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  std::vector<std::pair<double, double>> points;
  for (const dxf_fixture::TDxfRecord& r : dxf_fixture::ParseDxf(file.readAll())) {
    if (r.Type != "LINE" && r.Type != "POINT" && r.Type != "CIRCLE" && r.Type != "TEXT") continue;
    points.emplace_back(r.Real(10), r.Real(20));
    if (r.Type == "LINE") points.emplace_back(r.Real(11), r.Real(21));
  }
  return points;
}

// The lines of a markers list: comment to fields.
std::map<QByteArray, QList<QByteArray>> CsvRows(const QString& path) {
  QFile file(path);
  std::map<QByteArray, QList<QByteArray>> rows;
  if (!file.open(QIODevice::ReadOnly)) return rows;
  for (const QByteArray& row : file.readAll().split('\n')) {
    const QList<QByteArray> fields = row.trimmed().split('\t');
    if (fields.size() == 6) rows[fields[1]] = fields;
  }
  return rows;
}

class GpsFixesOnly : public TRealProjectWindowsTest {
protected:
  void SetUp() override {
    TRealProjectWindowsTest::SetUp();
    if (HasFatalFailure()) return;
    data = QDir(root.filePath(QStringLiteral("data")));
    ASSERT_TRUE(QDir().mkpath(data.path()));
    SetUrlOpener([this](const QString& url) {
      opened << url;
      return true;
    });
  }
  void TearDown() override {
    SetUrlOpener(nullptr);
    TRealProjectWindowsTest::TearDown();
  }

  TViviraMainForm& Main() { return *ProgramMainWindow(); }

  // The project of the files opened by Open Project in a window of 1200 x 800
  // pixels, shown; what the open told in `told`.
  TProjectForm* OpenShown(const QStringList& files, std::vector<QString>& told) {
    const QString path = root.filePath(QStringLiteral("walk.mpsgpr"));
    QFile project(path);
    EXPECT_TRUE(project.open(QIODevice::WriteOnly | QIODevice::Truncate));
    project.write(ProjectText(files));
    project.close();
    TDialogScript::Reset();
    for (int k = 0; k < 4; ++k) TDialogScript::QueueAnswer(IDOK);
    Main().OpenPoject(path);
    Application->ProcessMessages();
    auto* window = dynamic_cast<TProjectForm*>(Main().ActiveProjectWindow());
    EXPECT_NE(window, nullptr);
    if (window) {
      window->SetBounds(0, 0, 1200, 800);
      window->Show();
      Application->ProcessMessages();
    }
    told = MessagesShown();
    TDialogScript::Reset();
    // The strips' paint box draws through a picture of its own size: the
    // open leaves it one the memory holds.
    if (window) {
      TProjectFormProbe probe(*window);
      EXPECT_LE(int64_t{probe.PB->Width()} * probe.PB->Height() * 4, int64_t{512} << 20)
          << "a strip box of " << probe.PB->Width() << " x " << probe.PB->Height() << " pixels";
    }
    return window;
  }

  // Runs a command of the main window with the files chosen and every
  // message answered; the messages it showed.
  std::vector<QString> Run(TMainCommand command, const QString& file,
                           const std::function<void(TForm&)>& modal = nullptr) {
    TDialogScript::Reset();
    TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{file}});
    if (modal) TDialogScript::QueueModal(modal);
    for (int k = 0; k < 6; ++k) TDialogScript::QueueAnswer(IDOK);
    Main().ExecuteCommand(command, &Main());
    Application->ProcessMessages();
    std::vector<QString> told = MessagesShown();
    TDialogScript::Reset();
    return told;
  }

  // Project > Export > to DXF with the dialog's proposal; the dialog's
  // absolute start of the first site (where the origin lies) in start.
  std::vector<QString> ExportDxf(const QString& file, std::pair<double, double>& start) {
    return Run(TMainCommand::ToDXF, file, [&start](TForm& form) {
      auto& dialog = dynamic_cast<TPropertyExportDXFForm&>(form);
      start = {static_cast<double>(dialog.XAbsoluteDigitEdit->ValueReal()),
               static_cast<double>(dialog.YAbsoluteDigitEdit->ValueReal())};
      dialog.OkButton->Click();
    });
  }

  // Project > Export > to KMZ, its positions taken from the plan's metres
  // (the globe viewer's origin, put on the project's, used directly) or from
  // the NMEA lines.
  std::vector<QString> ExportKmz(TProjectForm& window, const QString& file, bool byPlanMetres) {
    TVandrelProject& project = *window.Project();
    project.MetrToGps_GoogleEarth = byPlanMetres;
    project.Xgr00GPS_GoogleEarth = project.Xgr00GPS;
    project.Ygr00GPS_GoogleEarth = project.Ygr00GPS;
    const std::vector<QString> told = Run(TMainCommand::ToKMZ, file);
    project.MetrToGps_GoogleEarth = false;
    return told;
  }

  void CloseProject() {
    ForgetProjectChanges();
    TDialogScript::Reset();
    for (int k = 0; k < 4; ++k) TDialogScript::QueueAnswer(mrNo);
    Main().ExecuteCommand(TMainCommand::CloseProject, &Main());
    Application->ProcessMessages();
    TDialogScript::Reset();
    EXPECT_TRUE(Main().ProjectWindows().empty());
  }

  QDir data;
  QStringList opened;
};

// One profile's lines and markers, and what the exports must make of them.
struct TCase {
  const char* what;
  std::function<TLine(int)> line;
  std::vector<int> markers;
  // The markers the lists and drawings place (on the track between the
  // first fix and the last).
  std::vector<int> placed;
  // What the markers list, the DXF and the KMZ by the plan's metres tell.
  std::vector<QString> csvTold, dxfTold, kmzTold;
  // The KMZ by the NMEA lines keeps its rule: a marker without a fix of its
  // own takes the nearest within 20 traces (the trace whose fix it takes,
  // here), one with none near is left out; both told.
  std::vector<std::pair<int, int>> linesAt;
  std::vector<QString> kmzLinesTold;
};

// A profile of 200 traces (a) with fixes for traces 0 - 79 and the no-fix
// sentence for 80 - 199, (b) whose recording started before its receiver's
// fix (GGA lines only for traces 20 - 199) and (c, the control) with a fix
// for every trace: no track point lies farther than 1 km from the fixes, the
// step is the fixes' mean spacing, the markers list, the DXF and both KMZ
// by the plan's metres place only the markers between the first fix and the
// last, at their fixes, and name the others; the KMZ by the NMEA lines places
// a marker off the track at a fix within 20 traces of its own, and tells it.
TEST_F(GpsFixesOnly, TheTrackTheStepAndEveryExportFollowOnlyTheFixes) {
  const TCase cases[] = {
      {"fixes for traces 0 - 79, then the no-fix sentence",
       [](int t) { return t < 80 ? lnFix : lnNoFix; },
       {30, 150},
       {30},
       {QStringLiteral("The list holds the 1 marker on profiles placed by GPS, and only those.\r\n"
                       "Passed over: 1 marker beyond the end of their profile's GPS track.")},
       {QStringLiteral("Left out of the drawing: 2 markers beyond the end of their profile's GPS track.")},
       {QStringLiteral("Left out of the archive: 2 markers beyond the end of their profile's GPS track.")},
       {{30, 30}},
       {QStringLiteral("Left out of the archive: 2 markers with no GPS fix within 20 traces of their own.")}},
      {"GGA lines only for traces 20 - 199",
       [](int t) { return t < 20 ? lnNone : lnFix; },
       {5, 50},
       {50},
       {QStringLiteral("The list holds the 1 marker on profiles placed by GPS, and only those.\r\n"
                       "Passed over: 1 marker before the start of their profile's GPS track.")},
       {QStringLiteral("Left out of the drawing: 2 markers before the start of their profile's GPS track.")},
       {QStringLiteral("Left out of the archive: 2 markers before the start of their profile's GPS track.")},
       {{5, 20}, {50, 50}},
       {QStringLiteral("Placed at the GPS fix of another trace, up to 20 traces from their own: 2 markers.")}},
      {"a fix for every trace", [](int) { return lnFix; }, {30, 150}, {30, 150}, {}, {}, {}, {{30, 30}, {150, 150}}, {}},
  };
  TViviraMainForm& main = Start();
  main.SetBounds(0, 0, 1280, 900);
  main.Show();
  TAddressSpaceLimit limit(kThreeGigabytes);
  int round = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const QString name = QStringLiteral("g%1.dezo").arg(++round);
    const QString file = profile_fields::WriteProfileFile(data, name, GpsFileFields(Lines(c.line), c.markers));
    std::vector<QString> told;
    TProjectForm* window = OpenShown({file}, told);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(told, std::vector<QString>{}) << "the open";
    TProfile* p = window->Project()->GetSite(0)->Profile(0);
    ASSERT_TRUE(p->isGPS());
    const std::vector<int> fixed = FixedTraces(c.line);
    const TFix first = FixOf(fixed.front());
    const long double spread = FixesSpread(fixed);
    const long double spacing = StepOfFixes(fixed);

    // The track: every point within 1 km of the fixes.
    {
      const std::vector<double>& x = p->Gps().xGPS();
      const std::vector<double>& y = p->Gps().yGPS();
      ASSERT_EQ(x.size(), static_cast<size_t>(kTraces));
      double start = 0, end = 0;
      ASSERT_TRUE(p->GetXYcoordAtTraceGPS(fixed.front(), start, end));
      long double farthest = 0;
      for (size_t t = 0; t < x.size(); ++t)
        farthest = std::max<long double>(farthest, std::hypot(x[t] - start, y[t] - end));
      EXPECT_LT(farthest, spread + 1000) << "a point of the track lies " << static_cast<double>(farthest)
                                         << " m from the first fix";
    }
    // The step: the fixes' spacing.
    EXPECT_NEAR(p->GetMeasureStepForGPS(), static_cast<double>(spacing), static_cast<double>(spacing) / 100);

    // The markers list.
    const QString csv = root.filePath(QStringLiteral("markers%1.csv").arg(round));
    EXPECT_EQ(Run(TMainCommand::MarkersToCSV, csv), c.csvTold);
    const std::map<QByteArray, QList<QByteArray>> rows = CsvRows(csv);
    EXPECT_EQ(rows.size(), c.placed.size());
    for (const int t : c.placed) {
      SCOPED_TRACE(t);
      const auto row = rows.find("o" + QByteArray::number(t));
      ASSERT_NE(row, rows.end()) << "the marker is listed";
      const TFix listed{row->second[4].toDouble(), row->second[5].toDouble()};
      EXPECT_LT(GroundDistance(listed, FixOf(t)), 0.05L) << "at its trace's fix";
      EXPECT_NEAR(row->second[2].toDouble(), static_cast<double>(t * spacing), 0.5) << "its distance";
    }

    // The DXF, read by ezdxf and by its groups.
    const QString dxf = root.filePath(QStringLiteral("plan%1.dxf").arg(round));
    std::pair<double, double> start{0, 0};
    EXPECT_EQ(ExportDxf(dxf, start), c.dxfTold);
    const dxf_fixture::TDxfRead read = dxf_fixture::ReadWithEzdxf(dxf);
    EXPECT_EQ(read.ExitCode, 0) << read.Errors.toStdString();
    {
      QFile drawing(dxf);
      ASSERT_TRUE(drawing.open(QIODevice::ReadOnly));
      const std::vector<dxf_fixture::TDxfRecord> records = dxf_fixture::ParseDxf(drawing.readAll());
      EXPECT_EQ(dxf_fixture::OfType(records, "CIRCLE").size(), c.placed.size()) << "the object markers";
      EXPECT_EQ(dxf_fixture::OfType(records, "POINT").size(), c.placed.size()) << "the surface markers";
    }
    const std::vector<std::pair<double, double>> points = DxfPoints(dxf);
    EXPECT_GT(points.size(), static_cast<size_t>(fixed.size() / 2));
    long double farthest = 0;
    for (const auto& [x, y] : points)
      farthest = std::max<long double>(farthest, std::hypot(x - start.first, y - start.second));
    EXPECT_LT(farthest, spread + 1000) << "a drawn point lies " << static_cast<double>(farthest)
                                       << " m from the origin";

    // Both KMZ placements, read by GDAL.
    for (const bool byPlanMetres : {false, true}) {
      SCOPED_TRACE(byPlanMetres ? "KMZ by the plan's metres" : "KMZ by the NMEA lines");
      const QString kmz = root.filePath(QStringLiteral("survey%1%2.kmz").arg(round).arg(byPlanMetres));
      EXPECT_EQ(ExportKmz(*window, kmz, byPlanMetres), byPlanMetres ? c.kmzTold : c.kmzLinesTold);
      ASSERT_TRUE(archive_readers::UnzipTestPasses(kmz));
      const std::vector<TFix> positions = OgrPositions(kmz);
      EXPECT_GT(positions.size(), fixed.size() / 2);
      long double worst = 0;
      for (const TFix& at : positions) worst = std::max(worst, GroundDistance(at, first));
      EXPECT_LT(worst, spread + 1000) << "a position lies " << static_cast<double>(worst) << " m from the first fix";
      const QByteArray doc = archive_readers::UnzipRead(kmz, QStringLiteral("*.kml"));
      for (const int t : c.markers) {
        // The trace whose fix places the marker, or -1: left out.
        int fixOf = std::find(c.placed.begin(), c.placed.end(), t) != c.placed.end() ? t : -1;
        if (!byPlanMetres) {
          const auto at = std::find_if(c.linesAt.begin(), c.linesAt.end(), [t](const auto& m) { return m.first == t; });
          fixOf = at == c.linesAt.end() ? -1 : at->second;
        }
        const bool placed = fixOf >= 0;
        for (const char* kind : {"o", "s"}) {
          SCOPED_TRACE(kind + std::to_string(t));
          const std::vector<kml_export_support::TLonLat> at =
              kml_export_support::Coordinates(kml_export_support::PlacemarkNamed(doc, "P0_" + QByteArray(kind) +
                                                                                         QByteArray::number(t)));
          EXPECT_EQ(at.size(), placed ? 1u : 0u);
          if (placed && at.size() == 1) {
            EXPECT_LT(GroundDistance({at[0].Lat, at[0].Lon}, FixOf(fixOf)), 0.05L);
          }
        }
      }
    }
    ASSERT_NO_FATAL_FAILURE(CloseProject());
  }
}

// A recording started while the receiver was still warming up: the no-fix
// sentence for traces 0 - 19, fixes from trace 20, beside a sound profile with
// a fix for every trace. The project's origin is the first real fix, the open
// tells nothing (no profile lies too far from the origin), and the markers
// list and the KMZ are written, not refused.
TEST_F(GpsFixesOnly, NoFixSentencesAtTheStartGiveNeitherTheOriginNorARefusal) {
  TViviraMainForm& main = Start();
  main.SetBounds(0, 0, 1280, 900);
  main.Show();
  TAddressSpaceLimit limit(kThreeGigabytes);
  const auto warming = [](int t) { return t < 20 ? lnNoFix : lnFix; };
  const QString warm = profile_fields::WriteProfileFile(data, QStringLiteral("warm.dezo"),
                                                        GpsFileFields(Lines(warming), {100}));
  const QString sound = profile_fields::WriteProfileFile(data, QStringLiteral("sound.dezo"),
                                                         GpsFileFields(Lines([](int) { return lnFix; }), {}));
  std::vector<QString> told;
  TProjectForm* window = OpenShown({warm, sound}, told);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(told, std::vector<QString>{}) << "the open";
  const TVandrelProject& project = *window->Project();
  EXPECT_NEAR(project.Ygr00GPS, static_cast<double>(FixOf(20).Lat), 1e-9);
  EXPECT_NEAR(project.Xgr00GPS, static_cast<double>(FixOf(20).Lon), 1e-9);

  const QString csv = root.filePath(QStringLiteral("markers.csv"));
  EXPECT_EQ(Run(TMainCommand::MarkersToCSV, csv), std::vector<QString>{});
  const std::map<QByteArray, QList<QByteArray>> rows = CsvRows(csv);
  ASSERT_EQ(rows.size(), 1u);
  const QList<QByteArray>& row = rows.begin()->second;
  EXPECT_EQ(row[1], QByteArray("o100"));
  EXPECT_LT(GroundDistance({row[4].toDouble(), row[5].toDouble()}, FixOf(100)), 0.05L);

  const QString kmz = root.filePath(QStringLiteral("survey.kmz"));
  EXPECT_EQ(ExportKmz(*window, kmz, false), std::vector<QString>{});
  EXPECT_TRUE(archive_readers::UnzipTestPasses(kmz));
  ASSERT_EQ(opened.size(), 1);
  ASSERT_NO_FATAL_FAILURE(CloseProject());
}

// The KMZ placing markers by the NMEA lines (the default) keeps its rule (a
// marker without a fix of its own takes the nearest within 20 traces) and
// tells it: a profile whose fixes end at trace 79 (no lines after it) with a
// gap of lines at traces 40 - 49, markers at 45, 80, 85 and 110. The marker at
// 45 is placed at the fix of trace 50, those at 80 and 85, after the last fix,
// at the fix of trace 79, and told; the one at 110, 31 traces past it, is left
// out, and told. The markers list and the KMZ by the plan's metres name those
// after the last fix as beyond the track.
TEST_F(GpsFixesOnly, TheKmzByTheNmeaLinesTellsTheMarkersItMovedOrLeftOut) {
  TViviraMainForm& main = Start();
  main.SetBounds(0, 0, 1280, 900);
  main.Show();
  TAddressSpaceLimit limit(kThreeGigabytes);
  const auto line = [](int t) { return t >= 80 || (t >= 40 && t < 50) ? lnNone : lnFix; };
  const QString file = profile_fields::WriteProfileFile(data, QStringLiteral("g.dezo"),
                                                        GpsFileFields(Lines(line), {45, 80, 85, 110}));
  std::vector<QString> told;
  TProjectForm* window = OpenShown({file}, told);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(told, std::vector<QString>{}) << "the open";

  const QString byLines = root.filePath(QStringLiteral("lines.kmz"));
  EXPECT_EQ(ExportKmz(*window, byLines, false),
            std::vector<QString>{QStringLiteral(
                "Placed at the GPS fix of another trace, up to 20 traces from their own: 6 markers.\r\n"
                "Left out of the archive: 2 markers with no GPS fix within 20 traces of their own.")});
  const QByteArray doc = archive_readers::UnzipRead(byLines, QStringLiteral("*.kml"));
  for (const char* kind : {"o", "s"}) {
    SCOPED_TRACE(kind);
    const std::vector<kml_export_support::TLonLat> at =
        kml_export_support::Coordinates(kml_export_support::PlacemarkNamed(doc, "P0_" + QByteArray(kind) + "45"));
    ASSERT_EQ(at.size(), 1u);
    EXPECT_LT(GroundDistance({at[0].Lat, at[0].Lon}, FixOf(50)), 0.05L) << "at the nearest fix";
    for (const char* trace : {"80", "85"}) {
      const std::vector<kml_export_support::TLonLat> last =
          kml_export_support::Coordinates(kml_export_support::PlacemarkNamed(doc, "P0_" + QByteArray(kind) + trace));
      ASSERT_EQ(last.size(), 1u) << trace;
      EXPECT_LT(GroundDistance({last[0].Lat, last[0].Lon}, FixOf(79)), 0.05L) << trace << " at the last fix";
    }
    EXPECT_TRUE(kml_export_support::PlacemarkNamed(doc, "P0_" + QByteArray(kind) + "110").isEmpty());
  }

  const QString byMetres = root.filePath(QStringLiteral("metres.kmz"));
  EXPECT_EQ(ExportKmz(*window, byMetres, true),
            std::vector<QString>{
                QStringLiteral("Left out of the archive: 6 markers beyond the end of their profile's GPS track.")});
  const QString csv = root.filePath(QStringLiteral("markers.csv"));
  EXPECT_EQ(Run(TMainCommand::MarkersToCSV, csv),
            std::vector<QString>{QStringLiteral(
                "The list holds the 1 marker on profiles placed by GPS, and only those.\r\n"
                "Passed over: 3 markers beyond the end of their profile's GPS track.")});
  ASSERT_NO_FATAL_FAILURE(CloseProject());
}

// A track that is too large to show: fixes for traces 0 - 99 here, and for
// 100 - 199 at 1 N 1 E, 7,600 km away (a recording that mixes two
// receivers' positions). The open tells that the profile is too large to
// show, and the strips' box stays a size whose picture the memory holds.
TEST_F(GpsFixesOnly, ATrackTooLargeToShowIsToldAndItsPictureNotAllocated) {
  TViviraMainForm& main = Start();
  main.SetBounds(0, 0, 1280, 900);
  main.Show();
  TAddressSpaceLimit limit(kThreeGigabytes);
  QList<QByteArray> lines;
  for (int t = 0; t < kTraces; ++t)
    lines << QByteArray::number(t + 1) + "=" +
                 (t < 100 ? FixSentence(t) : kml_export_support::GgaSentence(1 + 0.00001L * t, 1 + 0.00001L * t));
  ASSERT_NEAR(static_cast<double>(GgaFix(QString::fromLatin1(lines.back())).Lat), 1, 0.01);
  const QString file = profile_fields::WriteProfileFile(data, QStringLiteral("far.dezo"),
                                                        GpsFileFields(lines.join("\r\n"), {30}));
  std::vector<QString> told;
  TProjectForm* window = OpenShown({file}, told);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(told, std::vector<QString>{QStringLiteral("The GPR profile is too large to display in this mode.")});
  ASSERT_NO_FATAL_FAILURE(CloseProject());
}

}  // namespace
}  // namespace gps_fixes_only_test
