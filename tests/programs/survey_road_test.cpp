// The road of one survey as a user drives it, with the real programs on a
// virtual X server (Xvfb) and keys pressed through xdotool: Vandrel creates a
// project (Ctrl+N, Return), Create Profile starts the Talvorn3 beside it, which
// records the simulated unit's 200 traces (F2, F2) while the unit's GPS walks
// north; the saved profile comes back to Vandrel, which places it by its track.
// Ctrl+S saves the project; Export > to DXF and to KMZ write the plan for CAD
// and map readers. Each file is checked by a reader of its own: the project
// reader, ezdxf, unzip and GDAL's ogrinfo, and PIL for the screenshot.
//
// Both programs run from one temporary program folder with their own
// settings, a temporary runtime folder, and a PATH whose xdg-open only notes
// what it was given.

#include "platform/rtl/ini_files.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "project/planning_context.h"
#include "project/planning_shell.h"
#include "project/profile.h"
#include "project/project_file.h"
#include "project/project_file_host.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/programs/survey_programs.h"
#include "tests/programs/virtual_display.h"
#include "tests/support/archive_readers.h"
#include "tests/support/radarsim/sim_gps.h"
#include "tests/support/radarsim/sim_links.h"
#include "tests/support/radarsim/sim_model.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <utility>

namespace survey_road_test {

constexpr uint32_t kTraces = 200;

using survey_programs::kAcquisitionWindow;
using survey_programs::kPlanningWindow;
using survey_programs::kWalk;
using virtual_display::WaitFor;

// Latitude and longitude of a "$GPGGA,time,ddmm.mmmm,N,dddmm.mmmm,E,..." sentence.
std::pair<double, double> WalkFix(const std::string& sentence) {
  const QStringList f = QString::fromStdString(sentence).split(u',');
  const auto degrees = [](const QString& text, int digits) {
    return text.left(digits).toInt() + text.mid(digits).toDouble() / 60;
  };
  return {degrees(f[2], 2) * (f[3] == u"S" ? -1 : 1), degrees(f[4], 3) * (f[5] == u"W" ? -1 : 1)};
}

// Metres between (lat, lon) and a fix on the sphere of the mean earth radius.
double GroundDistance(double lat, double lon, const std::pair<double, double>& fix) {
  constexpr double r = 6371008.8, rad = std::numbers::pi / 180;
  const double dLat = (fix.first - lat) * rad, dLon = (fix.second - lon) * rad;
  const double h = std::pow(std::sin(dLat / 2), 2) +
                   std::cos(lat * rad) * std::cos(fix.first * rad) * std::pow(std::sin(dLon / 2), 2);
  return 2 * r * std::asin(std::sqrt(h));
}

class SurveyRoad : public survey_programs::TSurveyPrograms {
protected:
  void DriveRoadAndStage();
};

// The whole road, then the survey in 3D and the checks of its files, the
// pipes' bright spots in the depth cuts and the window's pictures among them.
void SurveyRoad::DriveRoadAndStage() {
  screen = std::make_unique<virtual_display::TVirtualDisplay>(true);
  display = screen->Display();
  ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";
  radarsim::TTcpRadarSim sim(survey_programs::WalkingUnit(kTraces));
  ASSERT_TRUE(sim.Ok());
  InstallPrograms(sim.Port());
  StartVandrel(display);
  ASSERT_TRUE(vandrel.waitForStarted(kPatienceMs)) << vandrel.errorString().toStdString();

  // 1-2. Vandrel's window; Ctrl+N, and Return takes the proposed project1.
  const QString data = CreateProject1();
  ASSERT_FALSE(HasFailure());

  // 3-4. Create Profile starts Talvorn3, which finds the unit; F2 records its
  // traces, F2 stops and saves.
  ASSERT_NO_FATAL_FAILURE(RecordByCreateProfile(sim, kTraces));
  ASSERT_TRUE(StopRecordingByF2(sim)) << "F2 did not stop the unit";
  const QString saved = data + QStringLiteral("line_1.dezo");
  ASSERT_TRUE(WaitFor([&] { return QFile::exists(saved); }, kPatience)) << saved.toStdString();

  // 5-6. Vandrel takes the saved profile back; Ctrl+S, until the saved project
  // names it.
  const QString projectFile = projects + QStringLiteral("/project1.mpsgpr");
  ASSERT_TRUE(WaitFor(
      [&] {
        Keys(kPlanningWindow, {QStringLiteral("ctrl+s")});
        return WaitFor([&] { return ProfileEntries(projectFile).contains(saved); }, std::chrono::seconds(2));
      },
      kPatience))
      << "the saved project names " << ProfileEntries(projectFile).join(u' ').toStdString();
  {
    TVandrelProject project(nullptr);
    TNullProjectFileShell shell;
    ASSERT_TRUE(TProjectFile(project).Read(projectFile, shell, project.Context().Shell().iniZoom()).Ok);
    const TSite* site = project.SelectedSite();
    ASSERT_NE(site, nullptr);
    ASSERT_EQ(site->ProfilesCount(), 1);
    const TProfile* profile = site->Profile(0);
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->Settings()->GetFileName(), saved);
    ASSERT_NE(profile->D2view, nullptr);
    EXPECT_EQ(profile->D2view->NumTraces(), static_cast<int64_t>(kTraces));
    EXPECT_TRUE(profile->isGPS()) << "the profile is placed by its track";
    // The first fix of the walk is the project's GPS origin.
    EXPECT_NEAR(project.Ygr00GPS, kWalk.LatitudeDeg, 1e-6);
    EXPECT_NEAR(project.Xgr00GPS, kWalk.LongitudeDeg, 1e-6);
    EXPECT_NE(project.X00GPS, 0);
    EXPECT_NE(project.Y00GPS, 0);
  }

  // 7. Project > Export > to DXF: the save dialog in the project's DXF folder,
  // the name typed; Return is the options' Ok.
  const QString dxf = data + QStringLiteral("DXF/project1.dxf");
  const QString dxfDialog =
      Menu({QStringLiteral("alt+p"), QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("Right"),
            QStringLiteral("Return")},
           QStringLiteral("^Save As$"));
  ASSERT_FALSE(dxfDialog.isEmpty()) << "Export > to DXF showed no save dialog";
  ASSERT_TRUE(virtual_display::XdoTool(display, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), dxfDialog}));
  ASSERT_TRUE(virtual_display::XdoTool(
      display, {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), QStringLiteral("project1.dxf")}));
  ASSERT_TRUE(virtual_display::XdoTool(display, {QStringLiteral("key"), QStringLiteral("Return")}));
  ASSERT_TRUE(Keys(QStringLiteral("^Export to DXF$"), {QStringLiteral("Return")})) << "no DXF options";
  ASSERT_TRUE(WaitFor([&] { return QFileInfo(dxf).size() > 0; }, kPatience)) << dxf.toStdString();
  int exitCode = -1;
  const QString drawing =
      QString::fromUtf8(Run(QStringLiteral("/usr/bin/python3"), {QStringLiteral(CHECK_DXF_SCRIPT), dxf}, &exitCode));
  ASSERT_EQ(exitCode, 0) << "ezdxf refuses the drawing or its audit finds errors: " << drawing.toStdString();
  EXPECT_TRUE(drawing.contains(QStringLiteral("BLOCK '*Site1'"))) << drawing.toStdString();
  EXPECT_TRUE(drawing.contains(QStringLiteral("COUNT ENTITIES INSERT 0 1"))) << "one block in the model space";
  EXPECT_TRUE(drawing.contains(QStringLiteral("INSERT ENTITIES 0 '*Site1'"))) << "the site's block in the model space";
  EXPECT_TRUE(drawing.contains(QStringLiteral("COUNT '*Site1' LINE 0 1"))) << "the base line on layer 0";
  EXPECT_TRUE(drawing.contains(QStringLiteral("COUNT '*Site1' LINE 1 %1").arg(kTraces - 1)))
      << "the track on layer 1: " << drawing.toStdString();

  // Project > Export > to KMZ: Return takes the proposed project1.kmz.
  const QString kmz = projects + QStringLiteral("/project1.kmz");
  ASSERT_FALSE(Menu({QStringLiteral("alt+p"), QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("Right"),
                     QStringLiteral("Down"), QStringLiteral("Return")},
                    QStringLiteral("^Save As$"))
                   .isEmpty())
      << "Export > to KMZ showed no save dialog";
  ASSERT_TRUE(Keys(QStringLiteral("^Save As$"), {QStringLiteral("Return")}));
  ASSERT_TRUE(WaitFor([&] { return QFileInfo(kmz).size() > 0; }, kPatience)) << kmz.toStdString();
  ASSERT_TRUE(WaitFor([&] { return QFileInfo(opened).size() > 0; }, kPatience))
      << "nothing was handed to the shell's open";
  EXPECT_TRUE(archive_readers::UnzipTestPasses(kmz));
  const QStringList members = archive_readers::UnzipNames(kmz);
  for (const QString& member : {QStringLiteral("project1.kml"), QStringLiteral("Marker.bmp"),
                                QStringLiteral("SurfMarker.bmp"), QStringLiteral("P0_line_1.dezo.jpg")})
    EXPECT_TRUE(members.contains(member)) << member.toStdString() << " in " << members.join(u' ').toStdString();
  const archive_readers::TToolRun ogr =
      archive_readers::RunReader("ogrinfo", {QStringLiteral("-ro"), QStringLiteral("-al"), kmz});
  const QString layers = QString::fromUtf8(ogr.Out);
  EXPECT_TRUE(layers.contains(QStringLiteral("using driver `LIBKML'"))) << layers.left(300).toStdString();
  const qsizetype site = layers.indexOf(QStringLiteral("Layer name: Site_0"));
  ASSERT_GE(site, 0) << "no layer of the site's folder";
  const qsizetype next = layers.indexOf(QStringLiteral("Layer name: "), site + 1);
  const QString siteLayer = layers.mid(site, next < 0 ? -1 : next - site);
  EXPECT_TRUE(siteLayer.contains(QStringLiteral("P0_line_1.dezo"))) << siteLayer.toStdString();
  EXPECT_TRUE(siteLayer.contains(QStringLiteral("LINESTRING ((11.5167 48.1173,"))) << siteLayer.toStdString();
  // The track's points as the reader gives them: the first on the unit's first
  // fix, the last on the fix of the last trace the track lists. A recording
  // names the line of its k-th trace (trace k - 1 from 0) k; the track takes the
  // lines of traces 0 to n - 2, named 1 to n - 1.
  const qsizetype from = siteLayer.indexOf(QStringLiteral("LINESTRING (("));
  ASSERT_GE(from, 0) << siteLayer.toStdString();
  const qsizetype to = siteLayer.indexOf(QStringLiteral("))"), from);
  const QStringList points = siteLayer.mid(from + 13, to - from - 13).split(u',');
  ASSERT_EQ(points.size(), static_cast<qsizetype>(kTraces) - 1) << siteLayer.toStdString();
  const std::pair<qsizetype, uint32_t> ends[] = {{0, 1}, {points.size() - 1, kTraces - 1}};
  for (const auto& [point, trace] : ends) {
    const QStringList lonLat = points[point].trimmed().split(u' ');
    ASSERT_EQ(lonLat.size(), 2) << points[point].toStdString();
    const double metres = GroundDistance(lonLat[1].toDouble(), lonLat[0].toDouble(),
                                         WalkFix(radarsim::GpsWalkSentence(kWalk, trace)));
    EXPECT_LT(metres, 0.05) << "point " << point << " of the track, trace " << trace << ": "
                            << points[point].toStdString();
  }
  QFile handed(opened);
  ASSERT_TRUE(handed.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(handed.readAll()).contains(kmz)) << "the shell's open got the KMZ";

  // 8. The screenshot: a PNG of the whole virtual screen.
  const QString shot = work.filePath(QStringLiteral("survey.png"));
  Run(QStringLiteral("/usr/bin/python3"), {QStringLiteral(XWD_TO_PNG_SCRIPT), screen->ScreenFile(), shot}, &exitCode);
  ASSERT_EQ(exitCode, 0);
  const QByteArray size = Run(
      QStringLiteral("/usr/bin/python3"),
      {QStringLiteral("-c"), QStringLiteral("import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                                            "print(im.format, im.size[0], im.size[1])"),
       shot},
      &exitCode);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(size.trimmed(), QByteArray("PNG 1280 900"));

  // 9. The survey in 3D, once the road's programs have ended: the stage works
  // the saved project through the 3D window offscreen, in the program folder;
  // the checker reads the model, the slices, the container and the pictures.
  // Told to end, Vandrel closes its project's window and ends of itself.
  TearDown();
  talvornPid = 0;
  EXPECT_EQ(vandrel.exitStatus(), QProcess::NormalExit) << "Vandrel did not end cleanly when told to";
  EXPECT_EQ(vandrel.exitCode(), 0);
  const QString stageJson = work.filePath(QStringLiteral("survey_3d.json"));
  QProcess stage;
  stage.setProcessChannelMode(QProcess::SeparateChannels);
  stage.start(QStringLiteral(SURVEY_3D_STAGE_EXE), {program, projectFile, stageJson});
  ASSERT_TRUE(stage.waitForFinished(2 * kPatienceMs)) << "the 3D stage did not end";
  const QString printed = QString::fromUtf8(stage.readAllStandardOutput());
  ASSERT_EQ(stage.exitStatus(), QProcess::NormalExit);
  ASSERT_EQ(stage.exitCode(), 0) << stage.readAllStandardError().toStdString() << printed.toStdString();
  const QStringList lines = printed.split(u'\n', Qt::SkipEmptyParts);
  const auto count = [&](const QString& prefix) {
    return std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(prefix); });
  };
  EXPECT_TRUE(lines.contains(QStringLiteral("3D profiles: 1 (GPS)"))) << printed.toStdString();
  EXPECT_EQ(count(QStringLiteral("Volume: ")), 1);
  EXPECT_EQ(count(QStringLiteral("3D model: ") + data + QStringLiteral("3DMODELS/")), 1) << printed.toStdString();
  EXPECT_EQ(count(QStringLiteral("Depth slices: ") + data + QStringLiteral("SLICES/")), 1) << printed.toStdString();
  EXPECT_EQ(count(QStringLiteral("Depth slice: ") + data + QStringLiteral("SLICES/")), 20) << printed.toStdString();
  EXPECT_EQ(count(QStringLiteral("3D picture: ")), 3) << printed.toStdString();
  const QString checks = QString::fromUtf8(
      Run(QStringLiteral("/usr/bin/python3"),
          QStringList{QStringLiteral(CHECK_SURVEY_3D_SCRIPT), stageJson}, &exitCode));
  EXPECT_EQ(exitCode, 0) << checks.toStdString();
}

// The recording takes the simulated ground's wave speed (100 m/us) and the
// interpolation with a 1 m radius fills the columns beside the track, so each
// of the three pipes shows as a bright spot in the depth cut nearest its apex
// and in the window's picture of that cut: 5 x 5 pixels at the pipe's point
// stand out from those at the quiet points along the track.
TEST_F(SurveyRoad, ANewProjectsProfileRecordedByTalvornIsSavedPlacedByGpsAndExportedAndSeenIn3D) {
  DriveRoadAndStage();
}

// The same road as a new user drives it without the run script's settings:
// Talvorn3 records at its own default wave speed (299 m/us), so the
// profile's depths are its times at that speed, three times those of the
// ground; the 3D window's own proposals, "Radius, m" 1, still give a volume
// whose pipes stand out in the cuts at their apexes (the stage cuts three
// times deeper and farther apart).
class SurveyRoadAtTalvornsDefaultSpeed : public SurveyRoad {};

TEST_F(SurveyRoadAtTalvornsDefaultSpeed, TheVolumeShowsThePipesAtTheDepthsOfTheProfilesOwnSpeed) {
  groundSpeed = false;
  DriveRoadAndStage();
}

}  // namespace survey_road_test
