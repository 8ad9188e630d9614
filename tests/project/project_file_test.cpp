// The project file: what a save writes byte for byte, the background picture
// beside it, saves that fail or are cancelled, an export's relative names, and
// what reading gives back and refuses.

#include "project/project_file.h"

#include "platform/rtl/sys_utils.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/chart.h"
#include "platform/ui/dialog_script.h"
#include "profiledata/setting_data.h"
#include "project/planning_shell.h"
#include "project/profile.h"
#include "project/project_file_host.h"
#include "project/unsaved_profile_changes.h"
#include "project/scan.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/profiledata/record_fixture_builders.h"
#include "tests/project/frn_container_fixture.h"
#include "tests/project/profile_fields.h"
#include "tests/project/project_file_fixtures.h"
#include "tests/project/project_file_window_fake.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/patience.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ostream>
#include <vector>

#include <sys/resource.h>

namespace project_file_test {
namespace {

using project_file_fixtures::Utf16LeBytes;

QByteArray Utf16Le(const QStringList& lines) {
  QString text;
  for (const QString& line : lines) text += line + QStringLiteral("\r\n");
  return Utf16LeBytes(text);
}

// Opens the project file into the window; it must read whole, without a
// damaged or skipped line.
void OpenWhole(TFakeProjectFileWindow& window, IProjectFileShell& shell, const QString& path) {
  const TProjectRead read = window.Open(shell, path);
  ASSERT_TRUE(read.Ok);
  ASSERT_FALSE(read.Damaged()) << read.DamageMessage.toStdString();
}

class FileEnv {
public:
  FileEnv() {
    TDialogScript::Reset();
  }
  ~FileEnv() { TDialogScript::Reset(); }
  QString Path(const QString& relative) const { return dir.filePath(relative); }
  QByteArray Read(const QString& relative) const {
    QFile file(Path(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
  }
  void Write(const QString& relative, const QByteArray& bytes) const {
    QDir().mkpath(QFileInfo(Path(relative)).path());
    QFile file(Path(relative));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  static std::vector<TShownDialog> ShownOfKind(TDialogKind kind) {
    std::vector<TShownDialog> shown;
    for (const TShownDialog& d : TDialogScript::Shown())
      if (d.Kind == kind) shown.push_back(d);
    return shown;
  }
  std::vector<QString> ShownTexts() const {
    std::vector<QString> texts;
    for (const TShownDialog& shown : TDialogScript::Shown())
      if (shown.Kind == dkMessageBox) texts.push_back(shown.Text);
    return texts;
  }
  QTemporaryDir dir;
};

// The lines of a project of one empty site saved as `name`.mpsgpr.
QStringList EmptySiteLines(const QString& name) {
  return {"[MSGPRVERSION]", "VERSION=05",       "[PROJECT]",        "NAME=" + name,
          "SELECTEDSITEINDEX=0", "[SITE]",       "INDX=0",           "TITLE=Site1",
          "SELECTEDPROFILEINDEX=-1", "SELECTED=-1", "SPEEDLIGHTFORALL=0", "ETALONFILENAME=",
          "COLOR=16711680",  "[BASELINE]",       "LENGTH=1000000",   "XBASEPOINT=0",
          "YBASEPOINT=0",    "XENDPOINT=1000000", "YENDPOINT=0",      "AZIMUTHBASELINE=9000000",
          "[REPORTS]",       "[3DMODELS]",       "[SCANS]"};
}

// A site block as the writer writes it (fifteen lines), with a base line of 5 m along X.
QString SiteBlock(int indx, const QString& title, const QString& etalon = QString()) {
  return QStringLiteral("[SITE]\r\nINDX=%1\r\nTITLE=%2\r\nSELECTEDPROFILEINDEX=-1\r\nSELECTED=0\r\n"
                        "SPEEDLIGHTFORALL=0\r\nETALONFILENAME=%3\r\nCOLOR=255\r\n[BASELINE]\r\nLENGTH=500000\r\n"
                        "XBASEPOINT=0\r\nYBASEPOINT=0\r\nXENDPOINT=500000\r\nYENDPOINT=0\r\nAZIMUTHBASELINE=9000000\r\n")
      .arg(indx)
      .arg(title, etalon);
}

QByteArray Utf16LeText(const QString& text) { return Utf16Le(text.split(QStringLiteral("\r\n"))).chopped(4); }

TEST(ProjectFileWrite, OneEmptySiteIsWrittenLineByLine) {
  FileEnv env;
  TFakeProjectFileWindow window;
  TNullProjectFileShell shell;
  window.SetCaption(env.Path("Bridge survey.mpsgpr"));
  window.prj->isChange = true;
  ASSERT_TRUE(window.Save(shell, false, false));
  // The project is named as its file.
  EXPECT_EQ(env.Read("Bridge survey.mpsgpr"), Utf16Le(EmptySiteLines(QStringLiteral("Bridge survey"))));
  EXPECT_FALSE(window.prj->isChange);
  EXPECT_FALSE(window.isNewPrj());
  EXPECT_EQ(window.changedFilesSaves, 1);
  EXPECT_FALSE(window.panel->Visible());
  EXPECT_TRUE(env.ShownTexts().empty());
}

// Sites North and South, a background picture with its scale and angle, the GPS
// reference point, reports, models (one with a rectangle) and slices.
void FillFullProject(TFakeProjectFileWindow& window, const FileEnv& env) {
  TVandrelProject& project = *window.prj;
  project.GetSite(0)->SetTitle(QStringLiteral("North"));
  project.AddSite();
  project.GetSite(1)->SetTitle(QStringLiteral("South"));
  project.GetSite(1)->SpeedLightForAll = 120;
  project.GetSite(1)->BaseLine->SetXBasePoint(-250000);
  project.SetSelectedSiteIndex(1);
  project.BackBMPplane = std::make_unique<TBitmap>();
  project.BackBMPplane->SetPixelFormat(pf24bit);
  project.BackBMPplane->SetSize(400, 300);
  for (int y = 0; y < 300; ++y) {
    uint8_t* row = project.BackBMPplane->ScanLine(y);
    for (int x = 0; x < 400; ++x) {
      row[3 * x] = static_cast<uint8_t>(x < 200 ? 0x20 : 0xD0);
      row[3 * x + 1] = 0x80;
      row[3 * x + 2] = static_cast<uint8_t>(y < 150 ? 0xE0 : 0x10);
    }
  }
  project.MashtabBMPplane = 0.025L;
  project.AngleBackBMP = 33.75L;
  project.XReper = 123;
  project.YReper = -45;
  project.MeasurePoint1_X = 11;
  project.MeasurePoint2_Y = 77;
  project.X00GPS = 6123456.78;
  project.Y00GPS = 22512345.67;
  project.Xgr00GPS = 55.987654321;
  project.Ygr00GPS = 37.123456789;
  project.SaveReports = QStringList{env.Path("rep/One.mpreport"), env.Path("rep/Two.mpreport")};
  project.Save3dModel = QStringList{env.Path("m/A.gl3d"), env.Path("m/B.gl3d")};
  project.AddD3ModelRect(env.Path("m/B.gl3d").toUpper(), -1.5L, 2.25L, 0.000001L, 40);
  project.AddScan(env.Path("s/SLICE_X=0_Y=0_Z=50_W=100_H=200_.png"));
  project.AddScan(env.Path("s/SLICE_X=10_Y=20_Z=75_W=100_H=200_.png"));
}

TEST(ProjectFileWrite, FullProjectInTableOrderWithItsPictureAndReadsBack) {
  FileEnv env;
  TFakeProjectFileWindow window;
  TNullProjectFileShell shell;
  window.SetCaption(env.Path("Survey.mpsgpr"));
  FillFullProject(window, env);
  ASSERT_TRUE(window.Save(shell, false, false));

  const QString picture = env.Path("Survey_backplane.jpg");
  QStringList expected = {"[MSGPRVERSION]", "VERSION=05", "[PROJECT]", "NAME=Survey", "SELECTEDSITEINDEX=1",
                          "BACKPLANEFILENAME=" + picture, "BACKPLANESCALE=25000", "BACKPLANEX=123",
                          "BACKPLANEY=-45", "BACKPLANEANGLE=33750000", "MEASUREPOINT1_X=11", "MEASUREPOINT1_Y=20",
                          "MEASUREPOINT2_X=60", "MEASUREPOINT2_Y=77", "X00GPS=612345678", "Y00GPS=2251234567",
                          "XGR00GPS=5598765432", "YGR00GPS=3712345679"};
  const QStringList baseLine = {"[BASELINE]", "LENGTH=1000000", "XBASEPOINT=0", "YBASEPOINT=0",
                                "XENDPOINT=1000000", "YENDPOINT=0", "AZIMUTHBASELINE=9000000"};
  expected << "[SITE]" << "INDX=0" << "TITLE=North" << "SELECTEDPROFILEINDEX=-1" << "SELECTED=0"
           << "SPEEDLIGHTFORALL=0" << "ETALONFILENAME=" << "COLOR=16711680" << baseLine;
  expected << "[SITE]" << "INDX=1" << "TITLE=South" << "SELECTEDPROFILEINDEX=-1" << "SELECTED=-1"
           << "SPEEDLIGHTFORALL=120" << "ETALONFILENAME=" << "COLOR=16711680";
  QStringList southBase = baseLine;
  southBase[2] = "XBASEPOINT=-250000";
  southBase[4] = "XENDPOINT=750000";  // the end point moves with the base point
  expected << southBase;
  expected << "[REPORTS]" << "REPORT=" + env.Path("rep/One.mpreport") << "REPORT=" + env.Path("rep/Two.mpreport")
           << "[3DMODELS]" << "3DMODEL=" + env.Path("m/A.gl3d") << "3DMODEL=" + env.Path("m/B.gl3d")
           << "XMIN=-1500000" << "XMAX=2250000" << "YMIN=1" << "YMAX=40000000" << "[SCANS]"
           << "SLICE=" + env.Path("s/SLICE_X=0_Y=0_Z=50_W=100_H=200_.png")
           << "SLICE=" + env.Path("s/SLICE_X=10_Y=20_Z=75_W=100_H=200_.png");
  const QByteArray written = env.Read("Survey.mpsgpr");
  EXPECT_EQ(ProjectFileLines(written).join('\n').toStdString(), expected.join('\n').toStdString());
  EXPECT_EQ(written, Utf16Le(expected));
  EXPECT_NE(static_cast<uint8_t>(written[0]), 0xFF) << "no byte-order mark";
  EXPECT_EQ(window.prj->BackBMPplaneFileName, picture);

  // The picture as another program reads it.
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                               "print(im.format, im.size[0], im.size[1], im.getpixel((10, 10)))"),
                picture});
  ASSERT_TRUE(python.waitForFinished(kPatienceMs));
  const QString seen = QString::fromUtf8(python.readAllStandardOutput()).trimmed();
  EXPECT_TRUE(seen.startsWith(QStringLiteral("JPEG 400 300 ("))) << seen.toStdString() << " "
                                                                  << python.readAllStandardError().toStdString();

  // Everything comes back, the GPS keys after the picture's lines included.
  TFakeProjectFileWindow back;
  const TSite* windowSite = back.prj->GetSite(0);
  const TProjectRead result = back.Open(shell, env.Path("Survey.mpsgpr"));
  ASSERT_TRUE(result.Ok);
  const TVandrelProject& read = *back.prj;
  ASSERT_EQ(read.SitesCount(), 2);
  EXPECT_EQ(read.GetSite(0)->Title(), QStringLiteral("North"));
  EXPECT_EQ(read.GetSite(1)->Title(), QStringLiteral("South"));
  EXPECT_EQ(read.GetSite(1)->SpeedLightForAll, 120);
  EXPECT_EQ(read.GetSite(1)->BaseLine->XBasePoint(), -250000);
  EXPECT_EQ(read.SelectedSiteIndex(), 1);
  ASSERT_TRUE(read.BackBMPplane);
  EXPECT_EQ(read.BackBMPplane->Width(), 400);
  EXPECT_EQ(read.BackBMPplane->Height(), 300);
  EXPECT_EQ(read.BackBMPplaneFileName, picture);
  EXPECT_EQ(read.MashtabBMPplane, 0.025L);
  EXPECT_EQ(read.AngleBackBMP, 33.75L);
  EXPECT_EQ(read.XReper, 123);
  EXPECT_EQ(read.YReper, -45);
  EXPECT_EQ(read.MeasurePoint1_X, 11);
  EXPECT_EQ(read.MeasurePoint2_Y, 77);
  EXPECT_DOUBLE_EQ(read.X00GPS, 6123456.78);
  EXPECT_DOUBLE_EQ(read.Y00GPS, 22512345.67);
  EXPECT_NEAR(read.Xgr00GPS, 55.987654321, 1e-8);
  EXPECT_NEAR(read.Ygr00GPS, 37.123456789, 1e-8);
  EXPECT_EQ(read.SaveReports, window.prj->SaveReports);
  EXPECT_EQ(read.Save3dModel, window.prj->Save3dModel);
  long double x0 = 9, x1 = 9, y0 = 9, y1 = 9;
  ASSERT_TRUE(read.GetD3ModelRect(env.Path("m/B.gl3d"), x0, x1, y0, y1));
  EXPECT_EQ(x0, -1.5L);
  EXPECT_EQ(x1, 2.25L);
  EXPECT_EQ(y0, 0.000001L);
  EXPECT_EQ(y1, 40);
  ASSERT_TRUE(read.GetD3ModelRect(env.Path("m/A.gl3d"), x0, x1, y0, y1));
  EXPECT_EQ(x0, 0);
  EXPECT_EQ(y1, 0);
  ASSERT_EQ(read.GetScansCount(), 2);
  EXPECT_EQ(read.GetScan(1)->FilenameScan, env.Path("s/SLICE_X=10_Y=20_Z=75_W=100_H=200_.png"));
  EXPECT_FALSE(read.isChange);
  EXPECT_FALSE(back.isNewPrj());
  EXPECT_EQ(back.Caption(), env.Path("Survey.mpsgpr"));
  // What the window is handed to show: the new window's site is the first read.
  EXPECT_EQ(read.GetSite(0), windowSite);
  EXPECT_EQ(result.FileName, env.Path("Survey.mpsgpr"));
  ASSERT_EQ(result.Sites.size(), 2u);
  EXPECT_EQ(result.Sites[0].Title, QStringLiteral("North"));
  EXPECT_EQ(result.Sites[1].Title, QStringLiteral("South"));
  EXPECT_TRUE(result.Sites[1].ProfileFiles.isEmpty());
  EXPECT_EQ(result.SelectedSite, 1);
  EXPECT_EQ(result.Background, picture);
  EXPECT_TRUE(result.BackgroundShown);
  EXPECT_DOUBLE_EQ(result.GpsOrigin.X, 6123456.78);
  EXPECT_NEAR(result.GpsOrigin.Longitude, 37.123456789, 1e-8);
  EXPECT_TRUE(result.ReportsRead);
  EXPECT_TRUE(result.ModelsRead);
  EXPECT_FALSE(result.Damaged());
  EXPECT_TRUE(env.ShownTexts().empty());
}

TEST(ProjectFileWrite, PictureNameReplacesTheRealExtension) {
  const struct {
    const char* caption;
    const char* picture;
  } cases[] = {
      {"/d/Survey.mpsgpr", "/d/Survey_backplane.jpg"},
      {"/d/Survey.prj", "/d/Survey_backplane.jpg"},
      {"/d/S", "/d/S_backplane.jpg"},
      {"/d.v2/Plan", "/d.v2/Plan_backplane.jpg"},
  };
  for (const auto& c : cases) EXPECT_EQ(BackPlanePictureName(c.caption), QString(c.picture)) << c.caption;
}

TEST(ProjectFileWrite, ExportMappingTakesTheNameAsTheFileSystemDoesAndKeepsEmptyEntries) {
  const QStringList oldPaths{"/a/X.dezo", "/a/x.dezo", "/a/Y.dezo"};
  const QStringList newPaths{"\\S\\1\\x.dezo", "\\S\\1\\x_1.dezo", ""};
  EXPECT_EQ(MapExportPath("/a/X.dezo", oldPaths, newPaths), QString("\\S\\1\\x.dezo"));
  EXPECT_EQ(MapExportPath("/a/x.dezo", oldPaths, newPaths), QString("\\S\\1\\x_1.dezo"));
  EXPECT_EQ(MapExportPath("/A/x.DEZO", oldPaths, newPaths), QString("/A/x.DEZO")) << "another file";
  EXPECT_EQ(MapExportPath("/a/Y.dezo", oldPaths, newPaths), QString("/a/Y.dezo"));
  EXPECT_EQ(MapExportPath("/a/Z.dezo", oldPaths, newPaths), QString("/a/Z.dezo"));
}

TEST(ProjectFileWrite, FailedSaveChangesNoFileAndKeepsTheChange) {
  FileEnv env;
  TFakeProjectFileWindow window;
  TNullProjectFileShell shell;
  window.SetCaption(env.Path("Survey.mpsgpr"));
  FillFullProject(window, env);
  ASSERT_TRUE(window.Save(shell, false, false));
  const QByteArray oldProject = env.Read("Survey.mpsgpr");
  const QByteArray oldPicture = env.Read("Survey_backplane.jpg");

  window.prj->GetSite(1)->SetTitle(QStringLiteral("South renamed"));
  for (int y = 0; y < 300; ++y) window.prj->BackBMPplane->ScanLine(y)[0] = 0xFF;
  window.prj->isChange = true;
  TDialogScript::QueueAnswer(mrOk);
  bool saved = true;
  {
    TFileSizeLimit limit(600);
    saved = window.Save(shell, false, false);
  }
  EXPECT_FALSE(saved);
  EXPECT_EQ(env.ShownTexts(), std::vector<QString>{"Project " + env.Path("Survey.mpsgpr") +
                                                   " is not saved: Cannot write file \"" + env.Path("Survey.mpsgpr") +
                                                   "\". " + QString::fromLocal8Bit(std::strerror(EFBIG))});
  EXPECT_EQ(env.Read("Survey.mpsgpr"), oldProject);
  EXPECT_EQ(env.Read("Survey_backplane.jpg"), oldPicture);
  EXPECT_EQ(QDir(env.dir.path()).entryList(QDir::Files).size(), 2) << "no temporary file is left";
  EXPECT_TRUE(window.prj->isChange);
  EXPECT_FALSE(window.panel->Visible());

  // Without a picture to write the project file alone meets the limit.
  window.prj->BackBMPplane.reset();
  TDialogScript::QueueAnswer(mrOk);
  {
    TFileSizeLimit limit(600);
    saved = window.Save(shell, false, false);
  }
  EXPECT_FALSE(saved);
  EXPECT_EQ(env.ShownTexts().size(), 2U);
  EXPECT_EQ(env.Read("Survey.mpsgpr"), oldProject);
  EXPECT_EQ(QDir(env.dir.path()).entryList(QDir::Files).size(), 2);
  EXPECT_TRUE(window.prj->isChange);
}

// The background picture goes beside the project under the project's name:
// one there that the project did not read or write is another project's,
// asked about first, and No writes neither file. The picture it wrote itself
// it writes again without a question.
TEST(ProjectFileWrite, AnotherProjectsPictureBesideTheNameChosenIsAskedAboutFirst) {
  FileEnv env;
  TFakeProjectFileWindow window;
  TProjectFileDialogs shell;
  window.SetCaption(env.Path("Survey.mpsgpr"));
  FillFullProject(window, env);
  const QByteArray foreign("the picture of another project");
  env.Write("Other_backplane.jpg", foreign);
  for (int answer : {mrNo, mrYes}) {
    TDialogScript::Reset();
    window.prj->isChange = true;
    TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{env.Path("Other.mpsgpr")}});
    TDialogScript::QueueAnswer(answer);
    EXPECT_EQ(window.Save(shell, true, false), answer == mrYes);
    EXPECT_EQ(env.ShownTexts(),
              std::vector<QString>{QStringLiteral("Saving Other.mpsgpr writes over these files, which are there "
                                                  "already and which this program did not read or write:\r\n"
                                                  "Other_backplane.jpg\r\n\r\nReplace them?\r\n\r\nNo replaces "
                                                  "none of them and saves nothing.")});
    EXPECT_EQ(env.Read("Other_backplane.jpg") == foreign, answer == mrNo);
    EXPECT_EQ(env.Read("Other.mpsgpr") == "<absent>", answer == mrNo);
    EXPECT_EQ(window.prj->isChange, answer == mrNo);
  }
  TDialogScript::Reset();
  window.prj->isChange = true;
  EXPECT_TRUE(window.Save(shell, false, false));
  EXPECT_TRUE(env.ShownTexts().empty());
}

TEST(ProjectFileWrite, SaveAsNamesTheWindowAndACancelWritesNothing) {
  FileEnv env;
  TFakeProjectFileWindow window;
  TProjectFileDialogs shell;
  shell.SetLastFolderPrj(env.Path("last/"));
  window.SetCaption(QStringLiteral("project1.mpsgpr"));
  window.prj->isChange = true;

  TDialogScript::QueueFiles(TFileAnswer{{}, std::nullopt});
  EXPECT_FALSE(window.Save(shell, true, false));
  EXPECT_TRUE(window.prj->isChange) << "a cancelled save keeps the change";
  EXPECT_TRUE(window.isNewPrj());
  EXPECT_EQ(window.Caption(), QStringLiteral("project1.mpsgpr"));
  ASSERT_EQ(TDialogScript::Shown().size(), 1U);
  EXPECT_EQ(TDialogScript::Shown()[0].Title, QStringLiteral("Save DEZO Vandrel Project"));
  EXPECT_EQ(TDialogScript::Shown()[0].InitialFolder, env.Path("last/"));

  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{env.Path("Named.mpsgpr")}});
  EXPECT_TRUE(window.Save(shell, true, false));
  EXPECT_EQ(window.Caption(), env.Path("Named.mpsgpr"));
  EXPECT_EQ(env.Read("Named.mpsgpr"), Utf16Le(EmptySiteLines(QStringLiteral("Named"))));
  EXPECT_FALSE(window.prj->isChange);
  EXPECT_FALSE(window.isNewPrj());
}

TEST(ProjectFileWrite, ExportWritesNamesBelowTheNewProject) {
  FileEnv env;
  env.Write("src/A.dezo", project_file_fixtures::OdometerDataFile());
  TFakeProjectFileWindow window;
  TProjectFileDialogs shell;
  window.SetCaption(env.Path("src/Old.mpsgpr"));
  TSite* site = window.prj->GetSite(0);
  site->AddProfile(new TProfile(env.Path("src/A.dezo"), site));
  site->EtalonFileName = env.Path("src/A.dezo");

  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{env.Path("Out/Copy.mpsgpr")}});
  ASSERT_TRUE(window.Save(shell, true, true));
  EXPECT_EQ(window.Caption(), env.Path("src/Old.mpsgpr")) << "the window stays on its own project";
  EXPECT_EQ(env.Read("Out/Copy/1/a.dezo"), env.Read("src/A.dezo"));
  const QByteArray written = env.Read("Out/Copy.mpsgpr");
  EXPECT_TRUE(written.contains(Utf16LeText("ETALONFILENAME=\\Copy\\1\\a.dezo\r\n")));
  EXPECT_TRUE(written.contains(Utf16LeText("[PROFILE]\r\nINDXPROFILE=0\r\nFILENAME=\\Copy\\1\\a.dezo\r\n"
                                           "NUMINPB=-1\r\nVISIBLE=1\r\n[REPORTS]")));
  EXPECT_FALSE(QFile::exists(env.Path("src/Old.mpsgpr")));

  // Copying into a project that exists is refused before anything is copied.
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{env.Path("Out/Copy.mpsgpr")}});
  TDialogScript::QueueAnswer(mrYes);  // the save dialog's "replace it?"
  TDialogScript::QueueAnswer(mrOk);
  const QByteArray before = env.Read("Out/Copy.mpsgpr");
  EXPECT_FALSE(window.Save(shell, true, true));
  EXPECT_EQ(env.ShownTexts().back().toStdString(),
            ("You can not copy Project " + env.Path("src/Old.mpsgpr") + " into existing project").toStdString());
  EXPECT_EQ(env.Read("Out/Copy.mpsgpr"), before);
}

TEST(ProjectFileWrite, CopyNamesEachOfTwoFilesWhoseNamesDifferOnlyInCase) {
  FileEnv env;
  record_fixtures::TRecordFields f = profile_fields::PlacedProfileFields(4);
  f.comments = QStringLiteral("upper");
  env.Write("src/A.dezo", record_fixtures::BuildWgpr(f, 42));
  f.comments = QStringLiteral("lower");
  env.Write("src/a.dezo", record_fixtures::BuildWgpr(f, 42));
  TFakeProjectFileWindow window;
  TProjectFileDialogs shell;
  window.SetCaption(env.Path("src/Old.mpsgpr"));
  TSite* site = window.prj->GetSite(0);
  for (const char* name : {"src/A.dezo", "src/a.dezo"}) site->AddProfile(new TProfile(env.Path(name), site));
  site->EtalonFileName = env.Path("src/a.dezo");

  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{env.Path("Out/Copy.mpsgpr")}});
  TDialogScript::QueueAnswer(mrYes);  // the second copy takes a numbered name
  ASSERT_TRUE(window.Save(shell, true, true));
  EXPECT_EQ(env.ShownTexts(), std::vector<QString>{"Double Destination File present.\r\nRename file " +
                                                   env.Path("Out/Copy/1/a.dezo") + " ?"});
  EXPECT_EQ(env.Read("Out/Copy/1/a.dezo"), env.Read("src/A.dezo"));
  EXPECT_EQ(env.Read("Out/Copy/1/a_1.dezo"), env.Read("src/a.dezo"));
  const QByteArray written = env.Read("Out/Copy.mpsgpr");
  EXPECT_TRUE(written.contains(Utf16LeText("ETALONFILENAME=\\Copy\\1\\a_1.dezo\r\n")));
  EXPECT_TRUE(written.contains(Utf16LeText("[PROFILE]\r\nINDXPROFILE=0\r\nFILENAME=\\Copy\\1\\a.dezo\r\n")));
  EXPECT_TRUE(written.contains(Utf16LeText("[PROFILE]\r\nINDXPROFILE=1\r\nFILENAME=\\Copy\\1\\a_1.dezo\r\n")));
}

// ---- Reading --------------------------------------------------------------------------------

TEST(ProjectFileRead, RefusedFilesSayWhyAndKeepTheChange) {
  const QString head = QStringLiteral("[MSGPRVERSION]\r\nVERSION=05\r\n[PROJECT]\r\nNAME=Project1\r\n");
  const struct {
    const char* name;
    QString text;
    const char* message;  // nullptr: read
  } cases[] = {
      {"another first line", "[PROJECT]\r\nNAME=x\r\n" + SiteBlock(0, "A"), "%1\r\nWrong file format: a project file starts with the line [MSGPRVERSION]."},
      {"empty file", "", "%1\r\nWrong file format: a project file starts with the line [MSGPRVERSION]."},
      {"newer version",
       "[MSGPRVERSION]\r\nVERSION=07\r\n[PROJECT]\r\nNAME=Project1\r\n" + SiteBlock(0, "A"),
       "Unable to open the project, the file format does not match.\r\nPlease update the Qel software package"},
      {"older version", "[MSGPRVERSION]\r\nVERSION=03\r\n[PROJECT]\r\nNAME=Project1\r\n" + SiteBlock(0, "A"),
       nullptr},
      {"no site", head + "SELECTEDSITEINDEX=0\r\n[REPORTS]\r\n[3DMODELS]\r\n[SCANS]\r\n",
       "Project does not contain sites"},
  };
  for (const auto& c : cases) {
    FileEnv env;
    env.Write("p.mpsgpr", Utf16LeText(c.text));
    TFakeProjectFileWindow window;
    TNullProjectFileShell shell;
    window.prj->isChange = true;
    if (c.message) TDialogScript::QueueAnswer(mrOk);
    const bool read = window.Open(shell, env.Path("p.mpsgpr")).Ok;
    EXPECT_EQ(read, c.message == nullptr) << c.name;
    if (c.message) {
      EXPECT_EQ(env.ShownTexts(),
                std::vector<QString>{QString::fromLatin1(c.message).replace(QStringLiteral("%1"), env.Path("p.mpsgpr"))})
          << c.name;
      EXPECT_TRUE(window.prj->isChange) << c.name;
    } else {
      EXPECT_TRUE(env.ShownTexts().empty()) << c.name;
      EXPECT_EQ(window.prj->GetSite(0)->Title(), QStringLiteral("A")) << c.name;
      EXPECT_FALSE(window.prj->isChange) << c.name;
    }
  }
}

TEST(ProjectFileRead, TakesAByteOrderMarkAndLinesEndingInLineFeed) {
  FileEnv env;
  const QString text = QStringLiteral("[MSGPRVERSION]\nVERSION=05\n[PROJECT]\nNAME=Project1\nSELECTEDSITEINDEX=1\n") +
                       SiteBlock(0, "First").replace("\r\n", "\n") + SiteBlock(1, "Second").replace("\r\n", "\n") +
                       "[REPORTS]\n[3DMODELS]\n[SCANS]\n";
  env.Write("p.mpsgpr", QByteArray("\xFF\xFE", 2) + Utf16LeBytes(text));
  TFakeProjectFileWindow window;
  TNullProjectFileShell shell;
  ASSERT_TRUE(window.Open(shell, env.Path("p.mpsgpr")).Ok);
  ASSERT_EQ(window.prj->SitesCount(), 2);
  EXPECT_EQ(window.prj->GetSite(0)->Title(), QStringLiteral("First"));
  EXPECT_EQ(window.prj->GetSite(1)->Title(), QStringLiteral("Second"));
  EXPECT_EQ(window.prj->GetSite(1)->BaseLine->Length(), 500000);
  EXPECT_EQ(window.prj->GetSite(0)->BaseLineSeries->SeriesColor(), static_cast<TColor>(255));
  EXPECT_EQ(window.prj->SelectedSiteIndex(), 1) << "the stored selection is restored";
}

// A site whose number is out of place is read as the next site, not passed
// over: the file is named with the line, and the window keeps no file name.
TEST(ProjectFileRead, ASiteNumberOutOfPlaceIsReadAsTheNextSiteAndNamed) {
  FileEnv env;
  const QByteArray bytes =
      Utf16LeText("[MSGPRVERSION]\r\nVERSION=05\r\n[PROJECT]\r\nNAME=Project1\r\nSELECTEDSITEINDEX=5\r\n" +
                  SiteBlock(0, "A") + SiteBlock(1, "B") + SiteBlock(7, "Stray") +
                  "[REPORTS]\r\n[3DMODELS]\r\n[SCANS]\r\n");
  env.Write("p.mpsgpr", bytes);
  TFakeProjectFileWindow window;
  window.SetCaption(QStringLiteral("project1.mpsgpr"));
  TNullProjectFileShell shell;
  const TProjectRead read = window.Open(shell, env.Path("p.mpsgpr"));
  ASSERT_TRUE(read.Ok);
  ASSERT_EQ(window.prj->SitesCount(), 3);
  EXPECT_EQ(window.prj->GetSite(2)->Title(), QStringLiteral("Stray"));
  EXPECT_EQ(window.prj->GetSite(2)->BaseLine->Length(), 500000);
  EXPECT_EQ(window.prj->SelectedSiteIndex(), 0) << "a stored selection out of range falls back to the first site";
  EXPECT_EQ(read.SelectedSite, 0);
  // The window shows the message once it shows the project.
  EXPECT_EQ(read.DamageMessage, "The project file " + env.Path("p.mpsgpr") +
                                    " is damaged; it was read without these lines:\r\n"
                                    "Line 37: INDX=7\r\n"
                                    "The project has no file name now: Save asks where to save it.");
  EXPECT_TRUE(env.ShownTexts().empty());
  EXPECT_EQ(window.Caption(), QStringLiteral("project1.mpsgpr"));
  EXPECT_TRUE(window.isNewPrj());
  EXPECT_FALSE(window.prj->isChange);
  EXPECT_EQ(env.Read("p.mpsgpr"), bytes);
}

// The strip zoom of every site read comes from the main window's zoom choice
// through the same guard as a new site's: a choice no menu offers gives 2000.
TEST(ProjectFileRead, TheZoomChoiceGoesThroughTheGuardOfANewSite) {
  class TZoomChoice : public IPlanningShell {
  public:
    int32_t zoom = 0;
    bool SwitchGPS() const override { return true; }
    int32_t iniZoom() const override { return zoom; }
    TVandrelProject* ActiveProject() const override { return nullptr; }
  } choice;
  FileEnv env;
  env.Write("p.mpsgpr", Utf16LeText("[MSGPRVERSION]\r\nVERSION=05\r\n[PROJECT]\r\nNAME=Project1\r\nSELECTEDSITEINDEX=0\r\n" +
                                    SiteBlock(0, "A") + SiteBlock(1, "B") + "[REPORTS]\r\n[3DMODELS]\r\n[SCANS]\r\n"));
  // round(10000 / (choice + 2)) for the choices of the menu.
  const struct {
    int32_t zoom, factor;
  } cases[] = {{0, 5000}, {9, 909}, {30000, 2000}, {-2, 2000}, {-3, 2000}, {-1, 2000}, {2147483647, 2000}};
  for (const auto& c : cases) {
    choice.zoom = c.zoom;
    TFakeProjectFileWindow window;
    window.context.SetShell(&choice);
    TNullProjectFileShell shell;
    const TProjectRead read = window.Open(shell, env.Path("p.mpsgpr"));
    ASSERT_TRUE(read.Ok) << c.zoom;
    EXPECT_EQ(read.ZoomFactor, c.factor) << c.zoom;
    ASSERT_EQ(window.prj->SitesCount(), 2);
    for (int s = 0; s < 2; ++s) EXPECT_EQ(window.prj->GetSite(s)->ZoomFactor, c.factor) << c.zoom;
  }
}

TEST(ProjectFileRead, ModelWithoutRectangleAndMovedReportsAreFound) {
  FileEnv env;
  // The report's stored folder is gone; the file lies in REPORTS beside the project.
  env.Write("REPORTS/r.mpreport", "report");
  env.Write("3DMODELS/m.gl3d", "model");
  const QString text = QStringLiteral("[MSGPRVERSION]\r\nVERSION=05\r\n[PROJECT]\r\nNAME=Project1\r\nSELECTEDSITEINDEX=0\r\n") +
                       SiteBlock(0, "A") + "[REPORTS]\r\nREPORT=/gone/away/r.mpreport\r\n" +
                       "REPORT=\\elsewhere\\q.mpreport\r\n[3DMODELS]\r\n3DMODEL=/gone/m.gl3d\r\n" +
                       "3DMODEL=/gone/n.gl3d\r\nXMIN=1000000\r\nXMAX=0\r\nYMIN=0\r\nYMAX=-2500000\r\n[SCANS]\r\n" +
                       "SLICE=/s/SLICE_X=0_Y=0_Z=50_W=100_H=200_.png\r\n" +
                       "SLICE=/s/SLICE_X=0_Y=0_Z=60_W=100_H=200_.png\r\n";
  env.Write("p.mpsgpr", Utf16LeText(text));
  TFakeProjectFileWindow window;
  TNullProjectFileShell shell;
  const TProjectRead read = window.Open(shell, env.Path("p.mpsgpr"));
  ASSERT_TRUE(read.Ok);
  EXPECT_FALSE(read.Damaged()) << read.DamageMessage.toStdString();
  const TVandrelProject& project = *window.prj;
  EXPECT_EQ(project.SaveReports, (QStringList{env.Path("REPORTS/r.mpreport"), env.Path("elsewhere/q.mpreport")}));
  EXPECT_EQ(project.Save3dModel, (QStringList{env.Path("3DMODELS/m.gl3d"), "/gone/n.gl3d"}));
  long double x0 = 9, x1 = 9, y0 = 9, y1 = 9;
  ASSERT_TRUE(project.GetD3ModelRect(env.Path("3DMODELS/m.gl3d"), x0, x1, y0, y1));
  EXPECT_EQ(x0 + x1 + y0 + y1, 0);
  ASSERT_TRUE(project.GetD3ModelRect("/gone/n.gl3d", x0, x1, y0, y1));
  EXPECT_EQ(x0, 1);
  EXPECT_EQ(x1, 0);
  EXPECT_EQ(y1, -2.5L);
  ASSERT_EQ(project.GetScansCount(), 2) << "the slices after a model without rectangle stay";
  EXPECT_EQ(project.SaveScan.size(), 2);
}

TEST(ProjectFileRead, CancelledOpenDialogEmptiesTheCaption) {
  FileEnv env;
  TFakeProjectFileWindow window;
  TProjectFileDialogs shell;
  shell.SetLastOpenFolderPrj(env.Path("open/"));
  window.SetCaption(QStringLiteral("project1.mpsgpr"));
  TDialogScript::QueueFiles(TFileAnswer{{}, std::nullopt});
  EXPECT_FALSE(window.Open(shell, QString()).Ok);
  EXPECT_TRUE(window.Caption().isEmpty());
  ASSERT_EQ(TDialogScript::Shown().size(), 1U);
  EXPECT_EQ(TDialogScript::Shown()[0].Title, QStringLiteral("Open DEZO Vivira Project"));
  EXPECT_EQ(TDialogScript::Shown()[0].InitialFolder, env.Path("open/"));

  env.Write("there/p.mpsgpr", Utf16Le(EmptySiteLines(QStringLiteral("p"))));
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{env.Path("there/p.mpsgpr")}});
  EXPECT_TRUE(window.Open(shell, QString()).Ok);
  EXPECT_EQ(window.Caption(), env.Path("there/p.mpsgpr"));
  EXPECT_EQ(shell.LastOpenFolderPrj(), env.Path("there/"));
  EXPECT_EQ(shell.LastFolderPrj(), env.Path("there/"));
}


void PutLe32(QByteArray& b, int32_t v) {
  for (int i = 0; i < 4; ++i) b.append(static_cast<char>(static_cast<uint32_t>(v) >> (8 * i)));
}

// A container of three channels, master 1, each channel's record after the other.
QByteArray Container() {
  QByteArray b("FRN05");
  PutLe32(b, 0);
  PutLe32(b, 0);
  b.append('\x04');
  PutLe32(b, 3);
  PutLe32(b, 1);
  b.append('\x01').append(' ').append('\0');
  for (int32_t v : {0, 50000, 0, 0, 0, 0}) PutLe32(b, v);
  record_fixtures::TRecordFields f;
  f.longTrace = 4;
  f.wheelStep = 10;
  f.wheelMult = 1;
  f.maxTrace = 10;
  f.incl.resize(10);
  for (int channel = 0; channel < 3; ++channel) {
    f.y = -20000 + 20000 * channel;
    f.angle = 9000000;
    b = record_fixtures::BuildWgpr(f, 42, b);
  }
  return b;
}

TEST(ProjectFileRead, CopiedProjectFindsEveryFileFromAnotherFolder) {
  FileEnv env;
  env.Write("src/A.dezo", project_file_fixtures::OdometerDataFile());
  TFakeProjectFileWindow window;
  TProjectFileDialogs shell;
  window.SetCaption(env.Path("src/Old.mpsgpr"));
  TSite* site = window.prj->GetSite(0);
  site->AddProfile(new TProfile(env.Path("src/A.dezo"), site));
  site->EtalonFileName = env.Path("src/A.dezo");
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{env.Path("Out/Copy.mpsgpr")}});
  ASSERT_TRUE(window.Save(shell, true, true));
  ASSERT_TRUE(QDir().rename(env.Path("Out"), env.Path("Moved")));
  ASSERT_TRUE(QFile::remove(env.Path("src/A.dezo")));

  // No lost-file question: an unexpected dialog fails the test.
  TFakeProjectFileWindow moved;
  ASSERT_TRUE(moved.Open(shell, env.Path("Moved/Copy.mpsgpr")).Ok);
  EXPECT_TRUE(FileEnv::ShownOfKind(dkModal).empty());
  EXPECT_EQ(moved.prj->GetSite(0)->EtalonFileName, env.Path("Moved/Copy/1/a.dezo"));
}

TEST(ProjectFileRead, CopiedProjectReadsItsProfilesFromTheCopies) {
  FileEnv env;
  env.Write("Moved/Copy/1/a.dezo", project_file_fixtures::OdometerDataFile());
  env.Write("Moved/Copy.mpsgpr",
            Utf16LeText("[MSGPRVERSION]\r\nVERSION=05\r\n[PROJECT]\r\nNAME=Project1\r\nSELECTEDSITEINDEX=0\r\n" +
                        SiteBlock(0, "Site1", "\\Copy\\1\\a.dezo") +
                        "[PROFILE]\r\nINDXPROFILE=0\r\nFILENAME=\\Copy\\1\\a.dezo\r\nNUMINPB=2\r\nVISIBLE=0\r\n"
                        "[REPORTS]\r\n[3DMODELS]\r\n[SCANS]\r\n"));
  TFakeProjectFileWindow window;
  TProjectFileDialogs shell;
  const TProjectRead read = window.Open(shell, env.Path("Moved/Copy.mpsgpr"));
  ASSERT_TRUE(read.Ok);
  EXPECT_FALSE(read.Damaged()) << read.DamageMessage.toStdString();
  ASSERT_EQ(read.Sites.size(), 1u);
  EXPECT_EQ(read.Sites[0].ProfileFiles, QStringList{env.Path("Moved/Copy/1/a.dezo")});
  const TSite& site = *window.prj->GetSite(0);
  ASSERT_EQ(site.ProfilesCount(), 1);
  EXPECT_EQ(site.Profile(0)->Settings()->GetFileName(), env.Path("Moved/Copy/1/a.dezo"));
  EXPECT_EQ(site.Profile(0)->Strip().NumInPB(), 2);
  EXPECT_FALSE(site.Profile(0)->Visible);
  EXPECT_EQ(site.GetindxEtalonProfile(), 0);
}

TEST(ProjectFileRead, ContainerMasterIsReadBackAsAllItsChannels) {
  FileEnv env;
  env.Write("data/B.frn", Container());
  TFakeProjectFileWindow window;
  TNullProjectFileShell shell;
  window.SetCaption(env.Path("p.mpsgpr"));
  // A container's block says nothing of whether it is shown.
  const QString text = QStringLiteral("[MSGPRVERSION]\r\nVERSION=05\r\n[PROJECT]\r\nNAME=Project1\r\n"
                                      "SELECTEDSITEINDEX=0\r\n") +
                       SiteBlock(0, "Site1", env.Path("data/B.frn")) +
                       QStringLiteral("[PROFILE]\r\nINDXPROFILE=0\r\nFILENAME=%1\r\nNUMINPB=0\r\n"
                                      "[REPORTS]\r\n[3DMODELS]\r\n[SCANS]\r\n")
                           .arg(env.Path("data/B.frn"));
  env.Write("p.mpsgpr", Utf16LeText(text));
  const TProjectRead read = window.Open(shell, env.Path("p.mpsgpr"));
  ASSERT_TRUE(read.Ok);
  EXPECT_FALSE(read.Damaged()) << read.DamageMessage.toStdString();
  const TSite& site = *window.prj->GetSite(0);
  ASSERT_EQ(site.ProfilesCount(), 3);
  int masters = 0;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(site.Profile(i)->Settings()->GetFileName(), env.Path("data/B.frn"));
    masters += site.Profile(i)->ModeRadar() == 1;
  }
  EXPECT_EQ(masters, 1);
  // One container is one channel group, and the groups its channels name are
  // the ones counted (the GPS alignment visits groups 1 .. the count).
  EXPECT_EQ(window.prj->CountGroupRadar(), 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(site.Profile(i)->GroupRadar(), 1) << i;

  // Written back, the container is one block again.
  ASSERT_TRUE(window.Save(shell, false, false));
  EXPECT_EQ(ProjectFileLines(env.Read("p.mpsgpr")).count(QStringLiteral("[PROFILE]")), 1);
}


// A project of one site whose data files are missing, as the writer writes
// it: the site block, then each profile's block.
QStringList MissingFilesProject(const QStringList& siteLines, const std::vector<QStringList>& profiles) {
  QStringList lines = {"[MSGPRVERSION]", "VERSION=05", "[PROJECT]", "NAME=p", "SELECTEDSITEINDEX=0"};
  lines << siteLines;
  for (size_t i = 0; i < profiles.size(); ++i)
    lines << "[PROFILE]" << QStringLiteral("INDXPROFILE=%1").arg(i) << profiles[i];
  lines << "[REPORTS]" << "[3DMODELS]" << "[SCANS]";
  return lines;
}

QStringList MissingFilesSite(const QString& etalon, const QStringList& scaleLines = {}) {
  return QStringList{"[SITE]", "INDX=0", "TITLE=Site1", "SELECTEDPROFILEINDEX=1", "SELECTED=-1",
                     "SPEEDLIGHTFORALL=100", "ETALONFILENAME=" + etalon, "COLOR=255"}
         << scaleLines
         << QStringList{"[BASELINE]", "LENGTH=500000", "XBASEPOINT=0", "YBASEPOINT=0", "XENDPOINT=500000",
                        "YENDPOINT=0", "AZIMUTHBASELINE=9000000"};
}

QStringList SiteFiles(const TSite& site) {
  QStringList files;
  for (const TProfile* p : site.Profiles()) files << p->Settings()->GetFileName();
  return files;
}

// Profiles whose data files are missing are placed aside one below the other
// in the order the file lists them: a save writes them in that order, and
// the project read again shows them so, save after save.
TEST(ProjectFileWrite, MissingDataFilesKeepTheirOrderThroughSavesAndReads) {
  FileEnv env;
  const QStringList names = {env.Path("gone/north.dezo"), env.Path("gone/middle.frn"), env.Path("gone/south.dezo")};
  const QByteArray file = Utf16Le(MissingFilesProject(
      MissingFilesSite(names[0]), {{"FILENAME=" + names[0], "NUMINPB=0", "VISIBLE=1"},
                                   {"FILENAME=" + names[1], "NUMINPB=1", "VISIBLE=1"},
                                   {"FILENAME=" + names[2], "NUMINPB=2", "VISIBLE=0"}}));
  env.Write("p.mpsgpr", file);
  TNullProjectFileShell shell;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "the file as written" : "the file saved once");
    TFakeProjectFileWindow window;
    ASSERT_NO_FATAL_FAILURE(OpenWhole(window, shell, env.Path("p.mpsgpr")));
    const TSite& site = *window.prj->GetSite(0);
    EXPECT_EQ(SiteFiles(site), QStringList({"_" + names[0], "_" + names[1], "_" + names[2]}));
    EXPECT_EQ(site.SelectedProfileIndex, 1);
    ASSERT_TRUE(window.Save(shell, false, false));
    EXPECT_EQ(env.Read("p.mpsgpr"), file);
  }
}

// Nothing but the project file holds what the block of a missing data file
// says: a save writes its lines back as read (the older keys, the marker
// blocks of older versions), and the site's scale of older versions while
// its reference file is missing.
TEST(ProjectFileWrite, AMissingDataFileKeepsEveryLineOfItsBlock) {
  FileEnv env;
  const QString gone = env.Path("gone/a.dezo");
  const QString container = env.Path("gone/b.frn");
  const QStringList lines = MissingFilesProject(
      MissingFilesSite(gone, {"ETALONPXTO1M=2.5", "ETALONPXTO1TIME=0.75"}),
      {{"FILENAME=" + gone, "NUMINPB=0", "VISIBLE=1", "STARTXSHIFT=100", "STARTYSHIFT=-20", "AZIMUTH=45",
        "[MARKER]", "X=1", "Y=2", "[MARKER]", "X=3"},
       {"FILENAME=" + container, "NUMINPB=-1", "VISIBLE=1", "STARTXSHIFT=5"}});
  env.Write("p.mpsgpr", Utf16Le(lines));
  TFakeProjectFileWindow window;
  TNullProjectFileShell shell;
  ASSERT_NO_FATAL_FAILURE(OpenWhole(window, shell, env.Path("p.mpsgpr")));
  const TSite& site = *window.prj->GetSite(0);
  ASSERT_EQ(SiteFiles(site), QStringList({"_" + gone, "_" + container}));
  EXPECT_EQ(site.Profile(0)->Settings()->GetStartXShift(), 100);
  EXPECT_EQ(site.EtalonPxTo1M, 2.5L);

  ASSERT_TRUE(window.Save(shell, false, false));
  EXPECT_EQ(ProjectFileLines(env.Read("p.mpsgpr")).join('\n').toStdString(), lines.join('\n').toStdString());
  EXPECT_EQ(env.Read("p.mpsgpr"), Utf16Le(lines));
}

// ---- A found data file's block -----------------------------------------------------------

// The site of a project whose one data file `file` is found and is the
// reference: the site takes the file's wave speed.
QStringList FoundFileSite(const QString& file) {
  QStringList lines = MissingFilesSite(file);
  lines.replaceInStrings(QStringLiteral("SPEEDLIGHTFORALL=100"), QStringLiteral("SPEEDLIGHTFORALL=120"));
  return lines;
}

// A straight profile whose record places it with shifts 0, 200000, 0, azimuth
// 0 and angle 90 degrees: the lines of an older project's block are told
// from what the file says.
QString WriteFoundDataFile(const FileEnv& env, const QString& name) {
  QDir().mkpath(env.Path("data"));
  record_fixtures::TRecordFields f = profile_fields::PlacedProfileFields(4);
  f.speedLight = 120;
  return profile_fields::WriteProfileFile(QDir(env.Path("data")), name, f);
}

// The keys of older versions that place a found profile, and what each sets.
struct TPlacementKey {
  const char* line;
  int32_t (TSettingData::*get)() const;
  void (TSettingData::*set)(int32_t);
  int32_t value;  // what the line says
};
const TPlacementKey PlacementKeys[] = {
    {"STARTXSHIFT=100", &TSettingData::GetStartXShift, &TSettingData::SetStartXShift, 100},
    {"STARTYSHIFT=-20", &TSettingData::GetStartYShift, &TSettingData::SetStartYShift, -20},
    {"STARTZSHIFT=7", &TSettingData::GetStartZShift, &TSettingData::SetStartZShift, 7},
    {"AZIMUTH=4500000", &TSettingData::GetAzimuth, &TSettingData::SetAzimuth, 4500000},
    {"ANGLE=3000000", &TSettingData::GetAngle, &TSettingData::SetAngle, 3000000},
};

// The block of the found file `file` as an older version wrote it: the
// writer's keys, the placement keys, marker blocks.
QStringList OlderFoundBlock(const QString& file) {
  QStringList block = {"FILENAME=" + file, "NUMINPB=0", "VISIBLE=1"};
  for (const TPlacementKey& key : PlacementKeys) block << QString::fromLatin1(key.line);
  block << "[MARKER]" << "X=1" << "Y=2" << "[MARKER]" << "X=3";
  return block;
}

// Saves the window's project as the project window does: the data files
// whose changes are pending first (when writeDataFiles), then the project file.
bool SaveWithDataFiles(TFakeProjectFileWindow& window, IProjectFileShell& shell, bool writeDataFiles) {
  TProjectFileWork work;
  work.Progress = window.panel;
  work.SaveChangedDataFiles = [&window, writeDataFiles] {
    if (!writeDataFiles) return;
    for (TProfile* p : window.prj->GetSite(0)->Profiles()) {
      if (p->D2view->GetNeedForSave()) {
        ASSERT_TRUE(p->SaveProfile(QString()));
      }
    }
  };
  return SaveProject(*window.prj, shell, work, false, false);
}

// A found data file's block of an older version says where the profile lies
// beside what the data file says: a save writes those lines back after its
// own, with the marker blocks, and the project read again places the
// profile where it lay, whether the data files were written before the
// project file (as a save does) or left as they were (the closing question's
// No). Written with the values, the data file then says what the lines say,
// and the project read again has no unsaved change.
TEST(ProjectFileWrite, AFoundDataFileKeepsTheOlderLinesOfItsBlockThatStillHold) {
  for (const bool writeDataFiles : {false, true}) {
    SCOPED_TRACE(writeDataFiles ? "data files written first" : "data files left as they were");
    FileEnv env;
    const QString file = WriteFoundDataFile(env, "a.dezo");
    const QStringList lines = MissingFilesProject(FoundFileSite(file), {OlderFoundBlock(file)});
    env.Write("p.mpsgpr", Utf16Le(lines));
    TNullProjectFileShell shell;
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round == 0 ? "the older file" : "the file saved once");
      TFakeProjectFileWindow window;
      ASSERT_NO_FATAL_FAILURE(OpenWhole(window, shell, env.Path("p.mpsgpr")));
      const TProfile& profile = *window.prj->GetSite(0)->Profile(0);
      ASSERT_EQ(profile.Settings()->GetFileName(), file);
      for (const TPlacementKey& key : PlacementKeys)
        EXPECT_EQ((profile.Settings()->*key.get)(), key.value) << key.line;
      if (round == 1 && writeDataFiles) {
        EXPECT_EQ(UnsavedChangesText({&profile}), QString()) << "the data file says what the lines say";
      }
      ASSERT_TRUE(SaveWithDataFiles(window, shell, writeDataFiles));
      EXPECT_EQ(ProjectFileLines(env.Read("p.mpsgpr")).join('\n').toStdString(), lines.join('\n').toStdString());
    }
  }
}

// A value the user changed since the read (and the data file took) is not
// written back as the older line said it: read again, that line would put
// the old value back. The other lines still hold and are kept.
// A save whose picture would go over one the project did not read or write
// asks before it writes anything: No leaves the data files with pending
// changes as they were, with the project file and the picture, as the
// question says; Yes writes them all.
TEST(ProjectFileWrite, ThePictureQuestionComesBeforeTheDataFilesAreWritten) {
  FileEnv env;
  const QString file = WriteFoundDataFile(env, "a.dezo");
  const QStringList lines = MissingFilesProject(FoundFileSite(file), {OlderFoundBlock(file)});
  env.Write("p.mpsgpr", Utf16Le(lines));
  const QByteArray project = env.Read("p.mpsgpr");
  const QByteArray data = env.Read("data/a.dezo");
  const QByteArray foreign("the picture of another project");
  env.Write("p_backplane.jpg", foreign);
  TNullProjectFileShell shell;
  TFakeProjectFileWindow window;
  ASSERT_NO_FATAL_FAILURE(OpenWhole(window, shell, env.Path("p.mpsgpr")));
  ASSERT_FALSE(UnsavedChangesText({window.prj->GetSite(0)->Profile(0)}).isEmpty());
  window.prj->BackBMPplane = std::make_unique<TBitmap>();
  window.prj->BackBMPplane->SetPixelFormat(pf24bit);
  window.prj->BackBMPplane->SetSize(40, 30);
  window.prj->isChange = true;
  for (int answer : {mrNo, mrYes}) {
    SCOPED_TRACE(answer == mrNo ? "No" : "Yes");
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(answer);
    EXPECT_EQ(SaveWithDataFiles(window, shell, true), answer == mrYes);
    EXPECT_EQ(env.ShownTexts(),
              std::vector<QString>{QStringLiteral("Saving p.mpsgpr writes over these files, which are there "
                                                  "already and which this program did not read or write:\r\n"
                                                  "p_backplane.jpg\r\n\r\nReplace them?\r\n\r\nNo replaces "
                                                  "none of them and saves nothing.")});
    EXPECT_EQ(env.Read("data/a.dezo") == data, answer == mrNo) << "the data file";
    // Written again, the project file holds the lines it held.
    if (answer == mrNo) {
      EXPECT_EQ(env.Read("p.mpsgpr"), project) << "the project file";
    }
    EXPECT_EQ(env.Read("p_backplane.jpg") == foreign, answer == mrNo) << "the picture";
    EXPECT_EQ(window.prj->isChange, answer == mrNo);
  }
}

TEST(ProjectFileWrite, AFoundDataFilesLineWhoseValueChangedIsNotWrittenBack) {
  for (const TPlacementKey& changed : PlacementKeys) {
    SCOPED_TRACE(changed.line);
    FileEnv env;
    const QString file = WriteFoundDataFile(env, "a.dezo");
    const QStringList lines = MissingFilesProject(FoundFileSite(file), {OlderFoundBlock(file)});
    env.Write("p.mpsgpr", Utf16Le(lines));
    TNullProjectFileShell shell;
    {
      TFakeProjectFileWindow window;
      ASSERT_TRUE(window.Open(shell, env.Path("p.mpsgpr")).Ok);
      TSettingData& settings = *window.prj->GetSite(0)->Profile(0)->Settings();
      (settings.*changed.set)(changed.value + 300);
      ASSERT_TRUE(SaveWithDataFiles(window, shell, true));
    }
    QStringList expected = lines;
    ASSERT_TRUE(expected.removeOne(QString::fromLatin1(changed.line)));
    EXPECT_EQ(ProjectFileLines(env.Read("p.mpsgpr")).join('\n').toStdString(), expected.join('\n').toStdString());

    TFakeProjectFileWindow again;
    ASSERT_NO_FATAL_FAILURE(OpenWhole(again, shell, env.Path("p.mpsgpr")));
    const TSettingData& settings = *again.prj->GetSite(0)->Profile(0)->Settings();
    for (const TPlacementKey& key : PlacementKeys)
      EXPECT_EQ((settings.*key.get)(), key.value + (&key == &changed ? 300 : 0)) << key.line;
  }
}

// A found container's block is read into its first channel, while the
// writer writes it from the master (here channel 1): its older lines come
// back in the container's one block all the same.
TEST(ProjectFileWrite, AFoundContainerKeepsTheOlderLinesOfItsBlock) {
  FileEnv env;
  env.Write("data/B.frn", Container());
  const QString file = env.Path("data/B.frn");
  const QStringList older = {"VISIBLE=0", "STARTXSHIFT=5", "[MARKER]", "X=1"};
  QStringList block = {"FILENAME=" + file, "NUMINPB=-1"};
  block << older;
  env.Write("p.mpsgpr", Utf16Le(MissingFilesProject(FoundFileSite(file), {block})));
  TNullProjectFileShell shell;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "the older file" : "the file saved once");
    TFakeProjectFileWindow window;
    ASSERT_NO_FATAL_FAILURE(OpenWhole(window, shell, env.Path("p.mpsgpr")));
    ASSERT_EQ(window.prj->GetSite(0)->ProfilesCount(), 3);
    ASSERT_TRUE(window.Save(shell, false, false));
    const QStringList written = ProjectFileLines(env.Read("p.mpsgpr"));
    ASSERT_EQ(written.count(QStringLiteral("[PROFILE]")), 1);
    const qsizetype at = written.indexOf(QStringLiteral("[PROFILE]"));
    // The writer's own lines (index, file, place in the strip panel), then the older ones.
    EXPECT_EQ(written.mid(at + 4, older.size()).join('\n').toStdString(), older.join('\n').toStdString());
    EXPECT_EQ(written.value(at + 4 + older.size()), QStringLiteral("[REPORTS]"));
  }
}

// A data file the acquisition program saved again is read again into the
// project: the lines of its block stay the project's, and a save writes back
// those the file read anew agrees with, and the marker blocks. The
// container's block comes back once, from its master.
TEST(ProjectFileWrite, ADataFileReadAgainKeepsTheLinesOfItsBlockItStillAgreesWith) {
  FileEnv env;
  const QString file = WriteFoundDataFile(env, "a.dezo");
  env.Write("data/B.frn", Container());
  const QString container = env.Path("data/B.frn");
  const QStringList containerBlock = {"FILENAME=" + container, "NUMINPB=-1", "STARTXSHIFT=1111", "[MARKER]", "X=1"};
  const QStringList lines =
      MissingFilesProject(FoundFileSite(file), {OlderFoundBlock(file), containerBlock});
  env.Write("p.mpsgpr", Utf16Le(lines));
  TNullProjectFileShell shell;
  TFakeProjectFileWindow window;
  ASSERT_NO_FATAL_FAILURE(OpenWhole(window, shell, env.Path("p.mpsgpr")));
  TSite& site = *window.prj->GetSite(0);
  ASSERT_EQ(site.ProfilesCount(), 4);

  // Saved again elsewhere: the file now says what the lines say, but for its start X shift.
  record_fixtures::TRecordFields f = profile_fields::PlacedProfileFields(4);
  f.speedLight = 120;
  f.x = 555;
  f.y = -20;
  f.z = 7;
  f.azimuth = 4500000;
  f.angle = 3000000;
  profile_fields::WriteProfileFile(QDir(env.Path("data")), "a.dezo", f);
  site.ReopenProfiles({file}, nullptr);
  site.ReopenProfiles({container}, nullptr);
  ASSERT_EQ(site.ProfilesCount(), 4);

  ASSERT_TRUE(window.Save(shell, false, false));
  QStringList expected = lines;
  ASSERT_TRUE(expected.removeOne(QStringLiteral("STARTXSHIFT=100")));
  const QStringList written = ProjectFileLines(env.Read("p.mpsgpr"));
  // The profiles' blocks, in the order the site holds them now.
  const auto blockOf = [](const QStringList& all, const QString& name) {
    const qsizetype at = all.indexOf("FILENAME=" + name);
    qsizetype end = at;
    while (end + 1 < all.size() && all[end + 1] != u"[PROFILE]" && all[end + 1] != u"[REPORTS]") ++end;
    return at < 0 ? QStringList() : all.mid(at + 2, end - at - 1);
  };
  EXPECT_EQ(blockOf(written, file).join('\n').toStdString(), blockOf(expected, file).join('\n').toStdString());
  EXPECT_EQ(blockOf(written, container).join('\n').toStdString(),
            blockOf(expected, container).join('\n').toStdString());
}

// The scale factors of older versions' blocks, the site's and a found
// profile's, are computed anew from the data file at every read: a save
// writes them back as read, and the project read again shows the scale the
// data file gives, as the project without them does.
TEST(ProjectFileWrite, TheScaleLinesOfOlderVersionsAreWrittenBackAsRead) {
  FileEnv env;
  const QString file = WriteFoundDataFile(env, "a.dezo");
  QStringList site = MissingFilesSite(file, {"ETALONPXTO1M=2.5", "ETALONPXTO1TIME=0.75", "ETALONPROPORTIONALCOEFIC=3"});
  site.replaceInStrings(QStringLiteral("SPEEDLIGHTFORALL=100"), QStringLiteral("SPEEDLIGHTFORALL=120"));
  const QStringList lines = MissingFilesProject(
      site, {{"FILENAME=" + file, "NUMINPB=0", "VISIBLE=1", "PROFILEPXTO1M=12.5", "PROFILEPXTO1TIME=0.5",
              "PROFILEPROPORTIONALCOEFIC=2"}});
  TNullProjectFileShell shell;
  struct TScale {
    long double site[3], profile[3];
  };
  const auto scaleOf = [](const TSite& s) {
    const TProfile& p = *s.Profile(0);
    return TScale{{s.EtalonPxTo1M, s.EtalonPxTo1Time, s.EtalonProportionalCoefic},
                  {p.Strip().ProfilePxTo1M(), p.Strip().ProfilePxTo1Time(), p.Strip().ProfileProportionalCoefic()}};
  };
  env.Write("plain.mpsgpr", Utf16Le(MissingFilesProject(FoundFileSite(file), {{"FILENAME=" + file, "NUMINPB=0", "VISIBLE=1"}})));
  TFakeProjectFileWindow plain;
  ASSERT_NO_FATAL_FAILURE(OpenWhole(plain, shell, env.Path("plain.mpsgpr")));
  const TScale fromTheFile = scaleOf(*plain.prj->GetSite(0));
  ASSERT_NE(fromTheFile.site[0], 2.5L);

  env.Write("p.mpsgpr", Utf16Le(lines));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "the older file" : "the file saved once");
    TFakeProjectFileWindow window;
    ASSERT_NO_FATAL_FAILURE(OpenWhole(window, shell, env.Path("p.mpsgpr")));
    const TScale shown = scaleOf(*window.prj->GetSite(0));
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(shown.site[i], fromTheFile.site[i]) << i;
      EXPECT_EQ(shown.profile[i], fromTheFile.profile[i]) << i;
    }
    ASSERT_TRUE(window.Save(shell, false, false));
    EXPECT_EQ(ProjectFileLines(env.Read("p.mpsgpr")).join('\n').toStdString(), lines.join('\n').toStdString());
  }
}

// A container of two channels, the master given, at the wave speed of
// FoundFileSite: channel 0 records the azimuth `azimuth0`, channel 1 none.
QByteArray TwoChannelContainer(int32_t master, int32_t azimuth0) {
  frn_fixture::TContainerFields c;
  c.master = master;
  for (int i = 0; i < 2; ++i) {
    c.records.push_back(frn_fixture::ChannelFields(0, 50000 * i, 0));
    c.records.back().speedLight = 120;
  }
  c.records[0].azimuth = azimuth0;
  return c.Build();
}

// The block of an older version for a container whose channel 0 records the
// azimuth 20 degrees: the start shift lives only in the project.
QStringList OlderContainerBlock(const QString& file) {
  return {"FILENAME=" + file, "NUMINPB=-1", "STARTXSHIFT=1111", "AZIMUTH=2000000", "[MARKER]", "X=1"};
}

// The lines of the block of `file` in a written project, behind its index.
QStringList BlockOf(const QStringList& all, const QString& file) {
  const qsizetype at = all.indexOf("FILENAME=" + file);
  if (at < 0) return {};
  qsizetype end = at;
  while (end + 1 < all.size() && all[end + 1] != u"[PROFILE]" && all[end + 1] != u"[REPORTS]") ++end;
  return all.mid(at, end - at + 1);
}

const TProfile* ChannelOf(const TSite& site, int32_t number) {
  for (const TProfile* p : site.Profiles())
    if (p->NumChannal == number) return p;
  return nullptr;
}

// A container's block of an older version places its first channel: read
// again after the acquisition program saved the container (the same bytes,
// renamed over, as it saves), the channel keeps its place on the plan and a
// save writes both lines back, whichever channel is the master. A save that
// writes the container (the channel changed by the lines) leaves each
// channel's record with the azimuth and angle it recorded: the azimuth the
// site's placement gives a channel is the plan's.
TEST(ProjectFileWrite, AContainerReadAgainKeepsTheLinesOfItsBlockForItsChannel) {
  for (const int32_t master : {0, 1}) {
    SCOPED_TRACE(master == 0 ? "the lines' channel is the master" : "the lines' channel is a secondary one");
    FileEnv env;
    QDir().mkpath(env.Path("data"));
    const QString file = env.Path("data/c.frn");
    const QByteArray recorded = TwoChannelContainer(master, 2000000);
    ASSERT_TRUE(frn_fixture::WriteFile(file, recorded));
    const QStringList block = OlderContainerBlock(file);
    env.Write("p.mpsgpr", Utf16Le(MissingFilesProject(FoundFileSite(file), {block})));
    TNullProjectFileShell shell;
    TFakeProjectFileWindow window;
    ASSERT_NO_FATAL_FAILURE(OpenWhole(window, shell, env.Path("p.mpsgpr")));
    TSite& site = *window.prj->GetSite(0);
    ASSERT_EQ(site.ProfilesCount(), 2);
    ASSERT_NE(ChannelOf(site, 0), nullptr);
    EXPECT_EQ(ChannelOf(site, 0)->Settings()->GetStartXShift(), 1111);

    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round == 0 ? "saved with the data files" : "read again once");
      ASSERT_TRUE(SaveWithDataFiles(window, shell, true));
      EXPECT_EQ(BlockOf(ProjectFileLines(env.Read("p.mpsgpr")), file).mid(1).join('\n').toStdString(),
                block.mid(1).join('\n').toStdString());
      const std::vector<frn_fixture::TRecordSpan> records = frn_fixture::Records(env.Read("data/c.frn"), 2);
      ASSERT_EQ(records.size(), 2u);
      EXPECT_EQ(records[0].header.fields.azimuth, 2000000);
      EXPECT_EQ(records[1].header.fields.azimuth, 0) << "as recorded";
      EXPECT_EQ(records[1].header.fields.angle, 0);
      EXPECT_EQ(records[0].header.fields.x, 0) << "the record's own shift";

      // The acquisition program saves the container as it is: a new file under its name.
      const QByteArray bytes = env.Read("data/c.frn");
      env.Write("data/c.frn.new", bytes);
      ASSERT_TRUE(QFile::remove(file));
      ASSERT_TRUE(QFile::rename(env.Path("data/c.frn.new"), file));
      site.ReopenProfiles({file}, nullptr);
      ASSERT_EQ(site.ProfilesCount(), 2);
      ASSERT_NE(ChannelOf(site, 0), nullptr);
      EXPECT_EQ(ChannelOf(site, 0)->Settings()->GetStartXShift(), 1111) << "the channel stays where it lay";
      EXPECT_EQ(ChannelOf(site, 0)->Settings()->GetAzimuth(), 2000000);
    }
    ASSERT_TRUE(SaveWithDataFiles(window, shell, true));
    EXPECT_EQ(BlockOf(ProjectFileLines(env.Read("p.mpsgpr")), file).mid(1).join('\n').toStdString(),
              block.mid(1).join('\n').toStdString());
  }
}

// What the acquisition program changed in the container's record is the
// file's: a line whose value the record read anew no longer holds as it did
// is not set again, and no save writes it back.
TEST(ProjectFileWrite, AContainerReadAgainDropsTheLinesItsNewRecordContradicts) {
  FileEnv env;
  QDir().mkpath(env.Path("data"));
  const QString file = env.Path("data/c.frn");
  ASSERT_TRUE(frn_fixture::WriteFile(file, TwoChannelContainer(0, 2000000)));
  const QStringList block = OlderContainerBlock(file);
  env.Write("p.mpsgpr", Utf16Le(MissingFilesProject(FoundFileSite(file), {block})));
  TNullProjectFileShell shell;
  TFakeProjectFileWindow window;
  ASSERT_NO_FATAL_FAILURE(OpenWhole(window, shell, env.Path("p.mpsgpr")));
  TSite& site = *window.prj->GetSite(0);

  // Channel 0 recorded anew 0.25 m further along and with an azimuth of 30 degrees.
  frn_fixture::TContainerFields c;
  c.master = 0;
  for (int i = 0; i < 2; ++i) {
    c.records.push_back(frn_fixture::ChannelFields(i == 0 ? 25000 : 0, 50000 * i, 0));
    c.records.back().speedLight = 120;
  }
  c.records[0].azimuth = 3000000;
  ASSERT_TRUE(frn_fixture::WriteFile(file, c.Build()));
  site.ReopenProfiles({file}, nullptr);
  ASSERT_NE(ChannelOf(site, 0), nullptr);
  EXPECT_NE(ChannelOf(site, 0)->Settings()->GetStartXShift(), 1111);
  ASSERT_TRUE(window.Save(shell, false, false));
  QStringList expected = block;
  expected.removeAll(QStringLiteral("STARTXSHIFT=1111"));
  expected.removeAll(QStringLiteral("AZIMUTH=2000000"));
  EXPECT_EQ(BlockOf(ProjectFileLines(env.Read("p.mpsgpr")), file).mid(1).join('\n').toStdString(),
            expected.mid(1).join('\n').toStdString());
}

// Each placement line of an older version's block marks its data file
// changed only where the file's next save would write another value than the
// file holds: never a container's start shift (its record keeps the
// recording's own) nor an azimuth its record holds; a single file's
// placement that differs from its header does, and only that is left for
// Ctrl+S and the closing question to write.
TEST(ProjectFileRead, ABlocksLinesMarkTheDataFileChangedOnlyWhereASaveWouldWriteOtherValues) {
  const struct {
    bool container;
    const char* line;
    bool changed;
  } cases[] = {
      {true, "STARTXSHIFT=1111", false}, {true, "STARTYSHIFT=-5", false},  {true, "STARTZSHIFT=7", false},
      {true, "AZIMUTH=2000000", false},  {true, "AZIMUTH=4500000", true},  {false, "STARTXSHIFT=0", false},
      {false, "STARTXSHIFT=100", true},  {false, "STARTYSHIFT=200000", false}, {false, "AZIMUTH=0", false},
      {false, "AZIMUTH=4500000", true},  {false, "ANGLE=9000000", false},  {false, "ANGLE=3000000", true},
      // The master's record keeps the angle that placed the channels.
      {true, "ANGLE=4500000", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.container ? "container: " : "single file: ") + c.line);
    FileEnv env;
    QString file;
    QStringList block;
    if (c.container) {
      QDir().mkpath(env.Path("data"));
      file = env.Path("data/c.frn");
      ASSERT_TRUE(frn_fixture::WriteFile(file, TwoChannelContainer(0, 2000000)));
      block = {"FILENAME=" + file, "NUMINPB=-1", QString::fromLatin1(c.line)};
    } else {
      file = WriteFoundDataFile(env, "a.dezo");
      block = {"FILENAME=" + file, "NUMINPB=-1", "VISIBLE=1", QString::fromLatin1(c.line)};
    }
    env.Write("p.mpsgpr", Utf16Le(MissingFilesProject(FoundFileSite(file), {block})));
    TNullProjectFileShell shell;
    TFakeProjectFileWindow window;
    ASSERT_NO_FATAL_FAILURE(OpenWhole(window, shell, env.Path("p.mpsgpr")));
    const TSite& site = *window.prj->GetSite(0);
    ASSERT_EQ(site.ProfilesCount(), c.container ? 2 : 1);
    bool changed = false, leftForTheUser = false;
    for (const TProfile* p : site.Profiles()) {
      changed = changed || p->D2view->GetNeedForSave();
      leftForTheUser = leftForTheUser || p->UnsavedFromProjectFile;
    }
    EXPECT_EQ(changed, c.changed);
    EXPECT_EQ(leftForTheUser, c.changed);
  }
}

// A channel of a read project as the plan shows it.
struct TChannelShown {
  int32_t number = 0;
  uint8_t mode = 0;
  int32_t x = 0, y = 0, angle = 0;
  bool visible = true;
  bool operator==(const TChannelShown&) const = default;
};
void PrintTo(const TChannelShown& c, std::ostream* os) {
  *os << "channel " << c.number << " mode " << int{c.mode} << " at (" << c.x << ", " << c.y << ") angle " << c.angle
      << (c.visible ? " shown" : " hidden");
}
std::vector<TChannelShown> ChannelsShown(const TSite& site) {
  std::vector<TChannelShown> shown;
  for (const TProfile* p : site.Profiles()) {
    const TSettingData& s = *p->Settings();
    shown.push_back({p->NumChannal, p->ModeRadar(), s.GetStartXShift(), s.GetStartYShift(), s.GetAngle(), p->Visible});
  }
  std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
  return shown;
}

// A container whose header names no master channel read (a negative master
// number places each channel on its own, as a profile of one channel; a
// number past its channels) is one block of the project file all the same,
// at its first channel, to which a read gives the block's lines: the project
// saved, exported and read again holds every channel where it was, with no
// damaged line. The first channel of the negative master's container is
// hidden; its block says so.
TEST(ProjectFileWrite, AContainerWithoutAMasterChannelIsOneBlockThroughSaveAndExport) {
  const struct {
    int32_t master;
    QStringList block;  // behind its FILENAME line, as the writer writes it
    uint8_t mode;       // of every channel
  } cases[] = {
      {-1, {"NUMINPB=-1", "VISIBLE=0"}, 0},
      {3, {"NUMINPB=-1"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.master);
    FileEnv env;
    QDir().mkpath(env.Path("data"));
    const QString file = env.Path("data/c.frn");
    frn_fixture::TContainerFields container;
    container.master = c.master;
    container.deviceY = 200000;
    for (int ch = 0; ch < 3; ++ch) {
      container.records.push_back(frn_fixture::ChannelFields(1000 * ch, 50000 * ch, 9000000));
      container.records.back().speedLight = 120;
    }
    ASSERT_TRUE(frn_fixture::WriteFile(file, container.Build()));
    env.Write("p.mpsgpr", Utf16Le(MissingFilesProject(FoundFileSite(file), {QStringList{"FILENAME=" + file} + c.block})));
    TProjectFileDialogs shell;
    TFakeProjectFileWindow window;
    ASSERT_NO_FATAL_FAILURE(OpenWhole(window, shell, env.Path("p.mpsgpr")));
    const std::vector<TChannelShown> shown = ChannelsShown(*window.prj->GetSite(0));
    ASSERT_EQ(shown.size(), 3u);
    for (const TChannelShown& channel : shown) {
      EXPECT_EQ(channel.mode, c.mode) << channel.number;
      EXPECT_EQ(channel.visible, !(c.master < 0 && channel.number == 0)) << channel.number;
    }

    ASSERT_TRUE(window.Save(shell, false, false));
    const QStringList lines = ProjectFileLines(env.Read("p.mpsgpr"));
    EXPECT_EQ(lines.count(QStringLiteral("[PROFILE]")), 1);
    EXPECT_EQ(lines.count("FILENAME=" + file), 1);
    EXPECT_EQ(BlockOf(lines, file).mid(1), c.block);
    TFakeProjectFileWindow reopened;
    ASSERT_NO_FATAL_FAILURE(OpenWhole(reopened, shell, env.Path("p.mpsgpr")));
    EXPECT_EQ(ChannelsShown(*reopened.prj->GetSite(0)), shown);

    TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{env.Path("Out/Copy.mpsgpr")}});
    ASSERT_TRUE(window.Save(shell, true, true));
    EXPECT_EQ(ProjectFileLines(env.Read("Out/Copy.mpsgpr")).count(QStringLiteral("[PROFILE]")), 1);
    TFakeProjectFileWindow copy;
    ASSERT_NO_FATAL_FAILURE(OpenWhole(copy, shell, env.Path("Out/Copy.mpsgpr")));
    EXPECT_EQ(SiteFiles(*copy.prj->GetSite(0)), QStringList(3, env.Path("Out/Copy/1/c.frn")));
    EXPECT_EQ(ChannelsShown(*copy.prj->GetSite(0)), shown);
  }
}

// A data file missing at the open is still the file of the profile whose
// block names it: put back on disk, it is no file for another profile. Open
// Profile of it is refused, naming it, and the site keeps its one profile.
// Were a site to hold two profiles of it all the same (the reader adds what
// it is given), a save names the file once, in the first profile's block, so
// that the project reads back whole, with one profile of it.
TEST(ProjectFileWrite, AFileAMissingProfileNamesIsNamedOnce) {
  FileEnv env;
  const QString gone = env.Path("gone/a.dezo");
  env.Write("p.mpsgpr", Utf16Le(MissingFilesProject(MissingFilesSite(gone),
                                                    {{"FILENAME=" + gone, "NUMINPB=0", "VISIBLE=1"}})));
  TNullProjectFileShell shell;
  TFakeProjectFileWindow window;
  ASSERT_NO_FATAL_FAILURE(OpenWhole(window, shell, env.Path("p.mpsgpr")));
  TSite& site = *window.prj->GetSite(0);
  ASSERT_EQ(SiteFiles(site), QStringList{"_" + gone});

  env.Write("gone/a.dezo", project_file_fixtures::OdometerDataFile());
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrOk);
  EXPECT_EQ(site.AddProfiles(QStringList{gone}, nullptr, false), QStringList{});
  EXPECT_EQ(TDialogScript::Pending(), 0);
  EXPECT_EQ(env.ShownTexts(), std::vector<QString>{QStringLiteral("Double Destination File present.\r\n") + gone});
  EXPECT_EQ(SiteFiles(site), QStringList{"_" + gone});

  site.AddProfilesNoSort(QString(), QStringList{gone}, nullptr);
  ASSERT_EQ(SiteFiles(site).size(), 2);
  ASSERT_TRUE(window.Save(shell, false, false));
  const QStringList written = QString::fromUtf16(reinterpret_cast<const char16_t*>(env.Read("p.mpsgpr").constData()),
                                                 env.Read("p.mpsgpr").size() / 2)
                                  .split(QStringLiteral("\r\n"));
  QStringList named;
  for (const QString& line : written)
    if (line.startsWith(QStringLiteral("FILENAME="))) named << line;
  EXPECT_EQ(named, QStringList{"FILENAME=" + gone});
  TFakeProjectFileWindow again;
  ASSERT_NO_FATAL_FAILURE(OpenWhole(again, shell, env.Path("p.mpsgpr")));
  EXPECT_EQ(SiteFiles(*again.prj->GetSite(0)), QStringList{gone});
}

}  // namespace
}  // namespace project_file_test
