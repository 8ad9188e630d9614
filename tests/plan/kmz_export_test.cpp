// The KMZ export as files: the archive read back by unzip, xmllint and GDAL's
// LIBKML driver; the temporary folder, its question and its removal; failures
// that keep an old archive; and the project window's two export commands with
// their dialogs, messages and the shell's opener.

#include "plan/kml_export.h"
#include "plan/markers_csv.h"
#include "plan/plan_resources.h"
#include "plan/project_form.h"

#include "platform/ui/application.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/url_service.h"
#include "project/scan.h"
#include "tests/plan/kml_export_support.h"
#include "tests/plan/project_form_probe.h"
#include "tests/platform/fifo_release.h"
#include "tests/support/archive_readers.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <chrono>
#include <cstring>
#include <iterator>
#include <map>

namespace kmz_export_test {

using kml_export_support::GpsFields;
using kml_export_support::PlacemarkNamed;
using kml_export_support::TProjectEnv;

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The layers `ogrinfo -ro -al -so` lists, with their feature counts; the
// driver it names in driver.
std::map<QString, int> OgrLayers(const QString& kmz, QString& driver) {
  const archive_readers::TToolRun run =
      archive_readers::RunReader("ogrinfo", {QStringLiteral("-ro"), QStringLiteral("-al"), QStringLiteral("-so"), kmz});
  EXPECT_EQ(run.ExitCode, 0) << run.Err.constData();
  const QString out = QString::fromUtf8(run.Out);
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("using driver `([^']+)'")).match(out);
  driver = m.hasMatch() ? m.captured(1) : QString();
  std::map<QString, int> layers;
  QString layer;
  for (const QString& line : out.split(QLatin1Char('\n'))) {
    if (line.startsWith(QLatin1String("Layer name: "))) layer = line.mid(12).trimmed();
    if (line.startsWith(QLatin1String("Feature Count: "))) layers[layer] = line.mid(15).trimmed().toInt();
  }
  return layers;
}

// A project with what every part of the document needs, its texts holding the
// characters XML must escape.
struct TFullProject : TProjectEnv {
  QString odd = QStringLiteral("a&b<c\"d]]>e");
  QString slice;
  TFullProject() {
    site->SetTitle(odd);
    std::vector<int> lines;
    for (int t = 0; t < 40; ++t) lines.push_back(t);
    auto gps = GpsFields(40, lines);
    gps.objects = {{10, 2, odd, 0x00FF8040, 0, 0}, {20, 2, QStringLiteral("M2"), 0x0000FF, 0, 0}};
    gps.surface = {{5, odd, 0}};
    gps.polylines = {{0x00FF00, 2, odd, {{1, 1}, {30, 2}}}};
    gps.comments = odd;
    Add(odd + QStringLiteral(".dezo"), gps)->Settings()->Bmp = kml_export_support::RadargramPicture(40, 16);
    auto plain = profile_fields::PlacedProfileFields(4);
    plain.objects = {{100, 2, QStringLiteral("M1"), 0x0000FF, 0, 0}};
    plain.FillRaw();
    Add(QStringLiteral("plain.dezo"), plain)->Settings()->Bmp = kml_export_support::RadargramPicture(100, 16);
    slice = dir.filePath(QStringLiteral("SLICE_X=100_Y=-150_Z=200_W=500_H=400_.jpg"));
    WriteBytes(slice, "slice picture");
    project.AddScan(slice);
  }
};

TEST(KmzExport, TheArchivePassesTheThreeReaders) {
  TFullProject env;
  ASSERT_TRUE(env.project.GetScan(0)->Visible);
  QTemporaryDir out;
  const TKmzFiles files = KmzFilesFor(out.filePath(QStringLiteral("out.kmz")));
  EXPECT_EQ(files.Folder, out.filePath(QStringLiteral("out_tmp")));
  EXPECT_EQ(files.Kml, out.filePath(QStringLiteral("out_tmp/out.kml")));
  WriteKmz(env.project, GetGeoOrigin(env.project), files);

  EXPECT_FALSE(QFileInfo::exists(files.Folder)) << "the temporary folder is removed";
  ASSERT_TRUE(archive_readers::UnzipTestPasses(files.Kmz));
  const QStringList names = archive_readers::UnzipNames(files.Kmz);
  EXPECT_EQ(names, (QStringList{QStringLiteral("Marker.bmp"), QStringLiteral("P0_") + env.odd + QStringLiteral(".dezo.jpg"),
                                QStringLiteral("P1_plain.dezo.jpg"), QStringLiteral("SLICE_X=100_Y=-150_Z=200_W=500_H=400_.jpg"),
                                QStringLiteral("SurfMarker.bmp"), QStringLiteral("out.kml")}));
  EXPECT_EQ(archive_readers::UnzipRead(files.Kmz, QStringLiteral("SLICE_*.jpg")), QByteArray("slice picture"));
  EXPECT_TRUE(archive_readers::UnzipRead(files.Kmz, QStringLiteral("Marker.bmp")).startsWith("BM"));
  EXPECT_TRUE(archive_readers::UnzipRead(files.Kmz, QStringLiteral("P1_plain.dezo.jpg")).startsWith("\xff\xd8"));

  const QByteArray kml = archive_readers::UnzipRead(files.Kmz, QStringLiteral("*.kml"));
  QByteArray errors;
  EXPECT_EQ(archive_readers::XmlLintExit(kml, &errors), 0) << errors.constData();
  EXPECT_TRUE(kml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\" "
                             "xmlns:gx=\"http://www.google.com/kml/ext/2.2\">"));

  QString driver;
  const std::map<QString, int> layers = OgrLayers(files.Kmz, driver);
  EXPECT_EQ(driver, QStringLiteral("LIBKML"));
  const std::map<QString, int> expected = {
      {QStringLiteral("Site_0"), 2},          {QStringLiteral("Surface Markers"), 1},
      {QStringLiteral("Object Markers"), 3},  {QStringLiteral("PolyLine Markers"), 1}};
  for (const auto& [name, count] : expected) {
    const auto at = layers.find(name);
    ASSERT_NE(at, layers.end()) << name.toStdString();
    EXPECT_EQ(at->second, count) << name.toStdString();
  }
}

// The picture the archive's member holds, as unzip gives it and the JPEG
// reader decodes it.
std::unique_ptr<TBitmap> ArchivedPicture(const QString& kmz, const QString& name) {
  return kml_export_support::DecodeJpeg(archive_readers::UnzipRead(kmz, name));
}

TEST(KmzExport, EachProfileCarriesItsRadargramPictureAtItsOwnSize) {
  TProjectEnv env;
  // Two profiles on the selected site, none of them shown in a strip; one on
  // another site; one whose data file could not be read.
  std::vector<int> lines;
  for (int t = 0; t < 40; ++t) lines.push_back(t);
  TProfile* gps = env.Add(QStringLiteral("gps.dezo"), GpsFields(40, lines));
  gps->Settings()->Bmp = kml_export_support::RadargramPicture(400, 64);
  auto plain = profile_fields::PlacedProfileFields(4);
  plain.FillRaw();
  env.Add(QStringLiteral("plain.dezo"), plain)->Settings()->Bmp = kml_export_support::RadargramPicture(1000, 48);
  TSite* other = env.project.GetSite(env.project.AddSite());
  env.Add(QStringLiteral("other.dezo"), plain, other)->Settings()->Bmp = kml_export_support::RadargramPicture(250, 100);
  env.project.SetSelectedSiteIndex(0);
  auto* lost = new TProfile(env.dir.filePath(QStringLiteral("lost.dezo")), env.site);
  env.site->AddProfile(lost);
  ASSERT_EQ(env.site->ProfilesCount(), 3);
  for (const TProfile* p : env.site->Profiles()) ASSERT_EQ(p->Strip().BmpAfterZoom(), nullptr);

  QTemporaryDir out;
  const TKmzFiles files = KmzFilesFor(out.filePath(QStringLiteral("out.kmz")));
  EXPECT_FALSE(WriteKmz(env.project, GetGeoOrigin(env.project), files)) << "no position is approximate";
  const QStringList names = archive_readers::UnzipNames(files.Kmz);
  EXPECT_EQ(names, (QStringList{QStringLiteral("Marker.bmp"), QStringLiteral("P0_gps.dezo.jpg"),
                                QStringLiteral("P0_other.dezo.jpg"), QStringLiteral("P1_plain.dezo.jpg"),
                                QStringLiteral("SurfMarker.bmp"), QStringLiteral("out.kml")}));
  const struct {
    const char* name;
    int width, height;
  } pictures[] = {{"P0_gps.dezo.jpg", 400, 64}, {"P1_plain.dezo.jpg", 1000, 48}, {"P0_other.dezo.jpg", 250, 100}};
  for (const auto& c : pictures) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<TBitmap> picture = ArchivedPicture(files.Kmz, QString::fromLatin1(c.name));
    ASSERT_FALSE(picture->Empty());
    EXPECT_EQ(picture->Width(), c.width);
    EXPECT_EQ(picture->Height(), c.height);
    EXPECT_LT(kml_export_support::MeanDifferenceFromPattern(*picture, 1), 8.0);
  }
  // The profile without data says so where its picture would be.
  const QByteArray kml = archive_readers::UnzipRead(files.Kmz, QStringLiteral("out.kml"));
  const QByteArray placemark = PlacemarkNamed(kml, "P2_lost.dezo");
  ASSERT_FALSE(placemark.isEmpty());
  EXPECT_TRUE(placemark.contains(
      "<description>The radargram of this profile cannot be read; its picture is not in the archive.</description>"));
  EXPECT_FALSE(placemark.contains("<img"));
  EXPECT_TRUE(PlacemarkNamed(kml, "P1_plain.dezo").contains("src=\"P1_plain.dezo.jpg\""));
}

TEST(KmzExport, APictureLongerThanTheArchiveTakesIsScaledDownToFit) {
  TProjectEnv env;
  auto plain = profile_fields::PlacedProfileFields(4);
  plain.FillRaw();
  env.Add(QStringLiteral("long.dezo"), plain)->Settings()->Bmp = kml_export_support::RadargramPicture(25000, 50);
  QTemporaryDir out;
  const TKmzFiles files = KmzFilesFor(out.filePath(QStringLiteral("out.kmz")));
  WriteKmz(env.project, GetGeoOrigin(env.project), files);
  const std::unique_ptr<TBitmap> picture = ArchivedPicture(files.Kmz, QStringLiteral("P0_long.dezo.jpg"));
  ASSERT_FALSE(picture->Empty());
  EXPECT_EQ(picture->Width(), 20000);
  EXPECT_EQ(picture->Height(), 40) << "the proportions kept";
  EXPECT_LT(kml_export_support::MeanDifferenceFromPattern(*picture, 0.8L), 8.0);
}

// A slice picture gone after the project was opened, or a named pipe in its
// place (refused at once: its open would wait for a writer for ever), ends the
// export with a message naming it; the old archive stays and the folder goes.
TEST(KmzExport, AFailureKeepsTheOldArchiveAndRemovesTheFolder) {
  const struct {
    const char* what;
    bool pipe;
    const char* why;
  } cases[] = {{"the slice picture removed", false, "No such file or directory"},
               {"a named pipe in its place", true, "It is not a regular file (a pipe, a socket or a device)."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TFullProject env;
    QTemporaryDir out;
    const TKmzFiles files = KmzFilesFor(out.filePath(QStringLiteral("out.kmz")));
    WriteBytes(files.Kmz, "the old archive");
    ASSERT_TRUE(QFile::remove(env.slice));
    if (c.pipe) {
      ASSERT_TRUE(fifo_release::MakeFifo(env.slice));
    }
    fifo_release::TFifoRelease guard(env.slice, std::chrono::seconds(60));
    QString message;
    try {
      WriteKmz(env.project, GetGeoOrigin(env.project), files);
      ADD_FAILURE() << "an export without its slice picture succeeded";
    } catch (const std::exception& e) {
      message = QString::fromLocal8Bit(e.what());
    }
    guard.Done();
    EXPECT_FALSE(guard.Released()) << "the export waited on the pipe";
    const QString copied = QDir(files.Folder).filePath(QFileInfo(env.slice).fileName());
    EXPECT_EQ(message, "Cannot copy file \"" + env.slice + "\" to \"" + copied + "\". Cannot open file \"" + env.slice +
                           "\". " + c.why);
    EXPECT_EQ(ReadBytes(files.Kmz), QByteArray("the old archive"));
    EXPECT_FALSE(QFileInfo::exists(files.Folder));
  }
}

// Profiles with pictures of several sizes, one past the archive's longest side.
struct TPicturesProject : TProjectEnv {
  TPicturesProject() {
    auto plain = profile_fields::PlacedProfileFields(4);
    plain.FillRaw();
    const int sizes[][2] = {{400, 64}, {25000, 40}, {1000, 48}, {3, 2}, {700, 90}, {250, 100}};
    for (int k = 0; k < static_cast<int>(std::size(sizes)); ++k)
      Add(QStringLiteral("p%1.dezo").arg(k), plain)->Settings()->Bmp =
          kml_export_support::RadargramPicture(sizes[k][0], sizes[k][1]);
  }
};

// The method of each member by name, from `unzip -v`: "Stored", "Defl:F" ...
std::map<QString, QString> MemberMethods(const QString& archive) {
  std::map<QString, QString> methods;
  for (const QString& line : archive_readers::UnzipVerbose(archive).split(QLatin1Char('\n'))) {
    const QStringList f = line.simplified().split(QLatin1Char(' '));
    if (f.size() == 8 && f[3].endsWith(QLatin1Char('%'))) methods[f[7]] = f[1];
  }
  return methods;
}

TEST(KmzExport, PicturesMadeOnSeveralThreadsGiveTheArchiveOfOne) {
  TPicturesProject env;
  const TGeoFrame frame = GetGeoOrigin(env.project);
  QTemporaryDir one;
  const TKmzFiles reference = KmzFilesFor(one.filePath(QStringLiteral("out.kmz")));
  WriteKmz(env.project, frame, reference, 1);
  const QStringList names = archive_readers::UnzipNames(reference.Kmz);
  ASSERT_EQ(names.size(), 9) << names.join(QLatin1Char(' ')).toStdString();
  // The pictures are stored as they are, the rest deflated.
  for (const auto& [name, method] : MemberMethods(reference.Kmz))
    EXPECT_EQ(method == QLatin1String("Stored"), name.endsWith(QLatin1String(".jpg"))) << name.toStdString();
  for (const int threads : {2, 4, 8}) {
    SCOPED_TRACE(threads);
    QTemporaryDir dir;
    const TKmzFiles files = KmzFilesFor(dir.filePath(QStringLiteral("out.kmz")));
    WriteKmz(env.project, frame, files, threads);
    EXPECT_FALSE(QFileInfo::exists(files.Folder));
    ASSERT_EQ(archive_readers::UnzipNames(files.Kmz), names);
    for (const QString& name : names)
      EXPECT_EQ(archive_readers::UnzipRead(files.Kmz, name), archive_readers::UnzipRead(reference.Kmz, name))
          << name.toStdString();
  }
}

// A file that cannot be written while the pictures are made, a picture's or the
// document's, ends the export with its name: the other pictures' threads have
// ended, the old archive stays and the folder is removed.
TEST(KmzExport, AFileThatCannotBeWrittenBesideThePicturesEndsTheExport) {
  TPicturesProject env;
  for (const char* blocked : {"P4_p4.dezo.jpg", "out.kml"}) {
    for (const int threads : {1, 4}) {
      SCOPED_TRACE(testing::Message() << blocked << " on " << threads << " threads");
      QTemporaryDir out;
      const TKmzFiles files = KmzFilesFor(out.filePath(QStringLiteral("out.kmz")));
      WriteBytes(files.Kmz, "the old archive");
      // A folder where the file would go.
      const QString inTheWay = QDir(files.Folder).filePath(QString::fromLatin1(blocked));
      ASSERT_TRUE(QDir().mkpath(inTheWay + QStringLiteral("/x")));
      try {
        WriteKmz(env.project, GetGeoOrigin(env.project), files, threads);
        ADD_FAILURE() << "the export succeeded";
      } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromLocal8Bit(e.what()).contains(QString::fromLatin1(blocked))) << e.what();
      }
      EXPECT_EQ(ReadBytes(files.Kmz), QByteArray("the old archive"));
      EXPECT_FALSE(QFileInfo::exists(files.Folder));
    }
  }
}

// ---- the project window ----------------------------------------------------------------

// What the markers list of TFullProject tells after it is written: its GPS
// profile's two markers are listed, the marker of the profile placed by the
// base line is not.
const QString kPlainMarkerPassedOver = QStringLiteral(
    "The list holds the 2 markers on profiles placed by GPS, and only those.\r\nPassed over: 1 marker on 1 profile "
    "placed by the base line, not by GPS.");

struct TWindowEnv {
  TFullProject data;
  TMdiFrameForm* frame = nullptr;
  TPlanningContext context;
  TProjectForm* form = nullptr;
  QStringList opened;
  QTemporaryDir out;

  TWindowEnv() {
    TDialogScript::Reset();
    Application->CreateForm(frame);
    frame->Show();
    form = new TProjectForm(frame, context);
    // The window's project is the one built above, handed over for the export.
    FormProbe(*form).VandrelProject = &data.project;
    form->SetCaption(QStringLiteral("project1.mpsgpr"));
    SetUrlOpener([this](const QString& url) {
      opened << url;
      return true;
    });
  }
  ~TWindowEnv() {
    SetUrlOpener(nullptr);
    FormProbe(*form).VandrelProject = nullptr;
    // The frame goes with the application object, and the window with it.
    RecreateApplication();
    TDialogScript::Reset();
  }
};

TEST(KmzExportWindow, AnExistingTemporaryFolderIsAskedAbout) {
  TWindowEnv env;
  const QString chosen = env.out.filePath(QStringLiteral("N.kmz"));
  const QString folder = env.out.filePath(QStringLiteral("N_tmp"));
  ASSERT_TRUE(QDir().mkpath(folder));
  WriteBytes(folder + QStringLiteral("/left.txt"), "left over");

  // Cancel: nothing changes.
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{chosen}});
  TDialogScript::QueueAnswer(IDCANCEL);
  env.form->ExportToKML();
  std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 2U);
  EXPECT_EQ(shown[0].Kind, dkSaveFile);
  EXPECT_EQ(shown[0].FileName, QStringLiteral("project1.kmz")) << "the project file's name with .kmz";
  EXPECT_EQ(shown[1].Caption, QStringLiteral("Warning"));
  EXPECT_EQ(shown[1].Text, QStringLiteral("The temporary folder \r") + folder +
                               QStringLiteral("\r already exist, overwrite and remove it?"));
  EXPECT_TRUE(shown[1].Buttons.Contains(mbOK) && shown[1].Buttons.Contains(mbCancel));
  EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/left.txt")));
  EXPECT_FALSE(QFileInfo::exists(chosen));
  EXPECT_TRUE(env.opened.isEmpty());

  // OK: the folder is replaced, used and removed, and the archive opened.
  TDialogScript::Reset();
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{chosen}});
  TDialogScript::QueueAnswer(IDOK);
  env.form->ExportToKML();
  EXPECT_EQ(TDialogScript::Shown().size(), 2U);
  EXPECT_FALSE(QFileInfo::exists(folder));
  EXPECT_TRUE(archive_readers::UnzipTestPasses(chosen));
  EXPECT_FALSE(archive_readers::UnzipNames(chosen).contains(QStringLiteral("left.txt")));
  ASSERT_EQ(env.opened.size(), 1);
  EXPECT_EQ(QUrl(env.opened[0]).toLocalFile(), chosen);
}

TEST(KmzExportWindow, WithoutOriginOrSitesTheExportsStopWithAMessage) {
  for (const bool sites : {true, false}) {
    SCOPED_TRACE(sites ? "no origin" : "no sites");
    TWindowEnv env;
    if (sites) {
      env.data.project.X00GPS = env.data.project.Y00GPS = 0;
      env.data.project.Xgr00GPS = env.data.project.Ygr00GPS = 0;
      env.data.project.Xgr00GPS_GoogleEarth = env.data.project.Ygr00GPS_GoogleEarth = 0;
    } else {
      while (env.data.project.SitesCount() > 0) env.data.project.DelSite(0);
    }
    const QString text = sites ? QStringLiteral("No present GPS coordinates in project !")
                               : QStringLiteral("The project has no sites.");
    for (int command = 0; command < 2; ++command) {
      TDialogScript::Reset();
      TDialogScript::QueueAnswer(IDOK);
      if (command == 0)
        env.form->ExportToKML();
      else
        env.form->ExportMarkersToCSV();
      const std::vector<TShownDialog> shown = TDialogScript::Shown();
      ASSERT_EQ(shown.size(), 1U) << command;
      EXPECT_EQ(shown[0].Text, text);
    }
    EXPECT_TRUE(env.opened.isEmpty());
    EXPECT_TRUE(QDir(env.out.path()).isEmpty());
  }
}

TEST(KmzExportWindow, WithoutAMetricOriginTheExportsSayOncePositionsAreApproximate) {
  TWindowEnv env;
  // Only the geographic origin: the plan's metres have no projection to go back through.
  env.data.project.X00GPS = env.data.project.Y00GPS = 0;
  const QString text = QStringLiteral("The project has no GPS origin in metres: positions taken from the plan are "
                                      "approximate.");
  const QString kmz = env.out.filePath(QStringLiteral("survey.kmz"));
  const QString csv = env.out.filePath(QStringLiteral("markers.csv"));
  for (const bool list : {false, true}) {
    SCOPED_TRACE(list ? "markers list" : "KMZ");
    TDialogScript::Reset();
    TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{list ? csv : kmz}});
    TDialogScript::QueueAnswer(IDOK);
    if (list) TDialogScript::QueueAnswer(IDOK);
    if (list)
      env.form->ExportMarkersToCSV();
    else
      env.form->ExportToKML();
    const std::vector<TShownDialog> shown = TDialogScript::Shown();
    ASSERT_EQ(shown.size(), list ? 3U : 2U);
    // The list names what it passed over first.
    if (list) {
      EXPECT_EQ(shown[1].Text, kPlainMarkerPassedOver);
    }
    EXPECT_EQ(shown.back().Text, text);
    EXPECT_TRUE(QFileInfo::exists(list ? csv : kmz)) << "the export is written all the same";
  }
  EXPECT_EQ(env.opened.size(), 1) << "the KMZ is opened after the message";

  // The positions use the degrees per metre at the origin, 50.5 N 30.5 E: the
  // slice's corner 1 m east and 2 m north of it, with the globe viewer's offset.
  const QByteArray kml = archive_readers::UnzipRead(kmz, QStringLiteral("*.kml"));
  const kml_export_support::TFix corner = kml_export_support::GridOffsetToGeo(50.5L, 30.5L, 1, 2);
  kml_export_support::TOverlayCorners corners;
  ASSERT_TRUE(kml_export_support::OverlayCorners(kml, corners));
  // Without the grid's convergence a 2 m offset turns by 0.07 m at most.
  EXPECT_LT(kml_export_support::GroundDistance({corners.TopLeft.Lat - 0.002L, corners.TopLeft.Lon - 0.001L}, corner),
            0.1L);
}

// Without a program for KMZ files the user is told where the archive is.
TEST(KmzExportWindow, WithoutAProgramToOpenTheArchiveTheUserIsToldWhereItIs) {
  TWindowEnv env;
  SetUrlOpener([&](const QString& url) {
    env.opened << url;
    return false;
  });
  const QString kmz = env.out.filePath(QStringLiteral("survey.kmz"));
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{kmz}});
  TDialogScript::QueueAnswer(IDOK);
  env.form->ExportToKML();
  ASSERT_TRUE(archive_readers::UnzipTestPasses(kmz));
  ASSERT_EQ(env.opened.size(), 1);
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 2U);
  EXPECT_EQ(shown[1].Kind, dkMessageBox);
  EXPECT_EQ(shown[1].Text, kmz + QStringLiteral(" is saved; no program on this computer opens it."));
  EXPECT_EQ(TDialogScript::Pending(), 0);
}

// A disk that fills during the export: the message names the archive and the
// file that could not be written with the system's reason; the old archive
// stays and the folder goes.
TEST(KmzExportWindow, AFullDiskIsToldWithTheFileAndTheReason) {
  TWindowEnv env;
  const QString kmz = env.out.filePath(QStringLiteral("survey.kmz"));
  const TKmzFiles files = KmzFilesFor(kmz);
  WriteBytes(kmz, "the old archive");
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{kmz}});
  TDialogScript::QueueAnswer(mrYes);
  TDialogScript::QueueAnswer(IDOK);
  {
    // Past the marker pictures (822 bytes each), short of the document.
    const TFileSizeLimit limit(1024);
    env.form->ExportToKML();
  }
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 3U);
  EXPECT_EQ(shown[2].Kind, dkMessageBox);
  const QString text = shown[2].Text;
  EXPECT_TRUE(text.startsWith(QStringLiteral("The file ") + kmz + QStringLiteral(" could not be written:\r\n")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Cannot write file \"") + files.Folder + QLatin1Char('/')))
      << text.toStdString();
  EXPECT_TRUE(text.endsWith(QStringLiteral("File too large"))) << text.toStdString();
  EXPECT_TRUE(env.opened.isEmpty());
  EXPECT_EQ(ReadBytes(kmz), QByteArray("the old archive"));
  EXPECT_FALSE(QFileInfo::exists(files.Folder));
}

// Markers to CSV, a new file named in its save dialog, where the list would
// hold nothing: the message box after the dialog, its text; the file is not
// written.
QString MessageOfAnEmptyList(TWindowEnv& env) {
  const QString csv = env.out.filePath(QStringLiteral("markers.csv"));
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{csv}});
  TDialogScript::QueueAnswer(IDOK);
  env.form->ExportMarkersToCSV();
  EXPECT_FALSE(QFileInfo::exists(csv));
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  if (shown.size() != 2U || shown[0].Kind != dkSaveFile || shown[1].Kind != dkMessageBox) {
    ADD_FAILURE() << "not the save dialog and one message: " << shown.size() << " shown";
    return QString();
  }
  return shown[1].Text;
}

// A project whose shown GPS tracks carry no markers has no list to write: the
// user is told, the markers of the profiles hidden named, and no empty file is
// left behind.
TEST(KmzExportWindow, AListOfNoMarkersIsNotWrittenAndTheUserIsTold) {
  TWindowEnv env;
  for (int i = 0; i < env.data.project.GetSite(0)->ProfilesCount(); ++i)
    env.data.project.GetSite(0)->Profile(i)->Visible = false;
  ASSERT_TRUE(CsvMarkersText(env.data.project, GetGeoOrigin(env.data.project)).isEmpty());
  EXPECT_EQ(MessageOfAnEmptyList(env),
            QStringLiteral("No marker lies on a profile placed by GPS, and the list holds only those: no list was "
                           "written.\r\nPassed over: 3 markers on 2 profiles the plan does not show."));
}

// Markers to CSV lists only markers of profiles placed by GPS: a project
// whose markers lie elsewhere gets no list, and the message says why and
// names what was passed over; the file chosen is not written.
TEST(KmzExportWindow, AListOfMarkersOffGpsProfilesIsNotWrittenAndTheMessageNamesThem) {
  const struct {
    const char* what;
    int plainMarkers;   // markers on a second profile placed by the base line
    bool beyondTrack;   // the GPS profile keeps one marker, off its track
    const char* passed;
  } cases[] = {
      {"on two profiles placed by the base line", 2, false,
       "3 markers on 2 profiles placed by the base line, not by GPS"},
      {"on one", 0, false, "1 marker on 1 profile placed by the base line, not by GPS"},
      {"and beyond the GPS track", 0, true,
       "1 marker on 1 profile placed by the base line, not by GPS; 1 marker beyond the end of their profile's GPS "
       "track"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TWindowEnv env;
    TSite& site = *env.data.project.GetSite(0);
    TProfile* gps = nullptr;
    for (TProfile* p : site.Profiles())
      if (p->isGPS()) gps = p;
    ASSERT_NE(gps, nullptr);
    TObjectMarkersData& gpsMarks = *gps->Settings()->ObjectMarkersArray;
    while (gpsMarks.Count() > 0) gpsMarks.DeleteMark(0);
    // The track holds 40 traces.
    if (c.beyondTrack) gpsMarks.Add(0, 0x0000FF, QStringLiteral("far"), 2, 45);
    if (c.plainMarkers > 0) {
      auto plain = profile_fields::PlacedProfileFields(4);
      for (int k = 0; k < c.plainMarkers; ++k)
        plain.objects.push_back({10 + k, 2, QStringLiteral("M%1").arg(k), 0x0000FF, 0, 0});
      plain.FillRaw();
      env.data.Add(QStringLiteral("plain2.dezo"), plain);
    }
    EXPECT_EQ(MessageOfAnEmptyList(env), QStringLiteral("No marker lies on a profile placed by GPS, and the list "
                                                        "holds only those: no list was written.\r\nPassed over: ") +
                                             QString::fromLatin1(c.passed) + u'.');
  }
}

TEST(KmzExportWindow, TheCsvExportHasASaveDialogOfItsOwn) {
  TWindowEnv env;
  const QString kmz = env.out.filePath(QStringLiteral("survey.kmz"));
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{kmz}});
  env.form->ExportToKML();
  ASSERT_TRUE(archive_readers::UnzipTestPasses(kmz));
  const QByteArray archive = ReadBytes(kmz);

  // After a KMZ, the list proposes the project's name with ".csv", in its own
  // filter and title; the KMZ dialog keeps its own.
  const QString csv = env.out.filePath(QStringLiteral("markers.csv"));
  for (const bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "cancelled" : "saved");
    TDialogScript::Reset();
    TDialogScript::QueueFiles(cancel ? TFileAnswer{{}, std::nullopt} : TFileAnswer{{}, std::vector<QString>{csv}});
    if (!cancel) TDialogScript::QueueAnswer(IDOK);
    env.form->ExportMarkersToCSV();
    const std::vector<TShownDialog> shown = TDialogScript::Shown();
    ASSERT_EQ(shown.size(), cancel ? 1U : 2U);
    if (!cancel) {
      EXPECT_EQ(shown[1].Text, kPlainMarkerPassedOver);
    }
    EXPECT_EQ(shown[0].Kind, dkSaveFile);
    EXPECT_EQ(shown[0].FileName, QStringLiteral("project1.csv"));
    EXPECT_EQ(shown[0].Filter, QStringLiteral("Comma Separated Values|*.csv|All|*.*"));
    EXPECT_EQ(shown[0].DefaultExt, QStringLiteral("csv"));
    EXPECT_EQ(shown[0].Title, QStringLiteral("Export list of markers to CSF file"));
    EXPECT_EQ(QFileInfo::exists(csv), !cancel);
  }
  EXPECT_EQ(ReadBytes(kmz), archive);
  // Two markers of the GPS profile; the plain profile's marker is not on a track.
  EXPECT_EQ(ReadBytes(csv).count("\r\n"), 2);
  EXPECT_EQ(ReadBytes(csv), CsvMarkersText(env.data.project, GetGeoOrigin(env.data.project)));

  // Each dialog proposes its own next name.
  TDialogScript::Reset();
  TDialogScript::QueueFiles(TFileAnswer{{}, std::nullopt});
  env.form->ExportMarkersToCSV();
  TDialogScript::QueueFiles(TFileAnswer{{}, std::nullopt});
  env.form->ExportToKML();
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 2U);
  EXPECT_EQ(shown[0].FileName, csv);
  EXPECT_EQ(shown[1].FileName, QStringLiteral("project1.kmz"));
  EXPECT_EQ(shown[1].Filter, QStringLiteral("KMZ files|*.kmz|All|*.*"));
  EXPECT_EQ(shown[1].DefaultExt, QStringLiteral("kmz"));
}

TEST(KmzExportWindow, AnExistingFileIsReplacedOnlyAfterTheQuestion) {
  struct TCase {
    const char* Name;
    bool Csv;
    const char* Chosen;    // the name answered in the save dialog
    const char* Replaced;  // the file that exists and would be written
    bool BackToDialog;     // No returns to the dialog (its own question)
  };
  const TCase cases[] = {
      {"markers onto a KMZ", true, "survey.kmz", "survey.kmz", true},
      {"markers onto a list", true, "markers.csv", "markers.csv", true},
      {"KMZ onto a KMZ", false, "survey.kmz", "survey.kmz", true},
      {"KMZ chosen with another extension", false, "survey.zip", "survey.kmz", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TWindowEnv env;
    const QString chosen = env.out.filePath(QString::fromLatin1(c.Chosen));
    const QString replaced = env.out.filePath(QString::fromLatin1(c.Replaced));
    const QByteArray old(4096, 'k');
    WriteBytes(replaced, old);
    const auto run = [&] {
      if (c.Csv)
        env.form->ExportMarkersToCSV();
      else
        env.form->ExportToKML();
    };

    // No: the file stays as it was, and nothing else is written or opened.
    TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{chosen}});
    TDialogScript::QueueAnswer(mrNo);
    if (c.BackToDialog) TDialogScript::QueueFiles(TFileAnswer{{}, std::nullopt});
    run();
    std::vector<TShownDialog> shown = TDialogScript::Shown();
    ASSERT_EQ(shown.size(), c.BackToDialog ? 3U : 2U);
    EXPECT_EQ(shown[1].Kind, dkMessageBox);
    EXPECT_EQ(shown[1].Text, replaced + QStringLiteral(" already exists.\nDo you want to replace it?"));
    EXPECT_EQ(shown[1].Buttons, mbYesNo);
    EXPECT_EQ(shown.back().Kind, c.BackToDialog ? dkSaveFile : dkMessageBox);
    EXPECT_EQ(ReadBytes(replaced), old);
    EXPECT_EQ(QDir(env.out.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{QString::fromLatin1(c.Replaced)});
    EXPECT_TRUE(env.opened.isEmpty());

    // Yes: the export replaces it.
    TDialogScript::Reset();
    TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{chosen}});
    TDialogScript::QueueAnswer(mrYes);
    if (c.Csv) TDialogScript::QueueAnswer(IDOK);
    run();
    shown = TDialogScript::Shown();
    ASSERT_EQ(shown.size(), c.Csv ? 3U : 2U);
    if (c.Csv) {
      EXPECT_EQ(shown[2].Text, kPlainMarkerPassedOver);
      EXPECT_EQ(ReadBytes(replaced), CsvMarkersText(env.data.project, GetGeoOrigin(env.data.project)));
    } else {
      EXPECT_TRUE(archive_readers::UnzipTestPasses(replaced));
    }
  }
}

}  // namespace kmz_export_test
