// The project: creation values, deleting sites, site titles, depth-slice scans,
// 3D-model rectangles, the project section's keys with the background picture,
// and freeing everything.

#include "platform/rtl/streams.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/chart.h"
#include "project/planning_shell.h"
#include "project/scan.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "raster/raster_library.h"
#include "tests/project/project_window_fake.h"
#include "tests/support/ui_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace project_test {

// True only when every byte was taken. The file closes on return, so a reader that opens the path
// afterwards finds the whole content; empty bytes still create an empty file.
bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A width x height picture of one colour (0xRRGGBB).
std::vector<uint32_t> Solid(int width, int height, uint32_t rgb) {
  // The top byte is set to 0xFF so that each pixel is opaque.
  return std::vector<uint32_t>(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFF000000u | rgb);
}

// Whether the pixel is within a JPEG's error of the colour.
bool Near(TColor pixel, uint32_t rgb) {
  // The two colours have opposite byte orders: the pixel has red in its lowest byte, rgb in its
  // third. For 0x3070C0 red is 48, so a pixel's low byte from 37 to 59 passes.
  const int r = static_cast<int>(pixel & 0xFF), g = static_cast<int>((pixel >> 8) & 0xFF),
            b = static_cast<int>((pixel >> 16) & 0xFF);
  return std::abs(r - static_cast<int>((rgb >> 16) & 0xFF)) < 12 && std::abs(g - static_cast<int>((rgb >> 8) & 0xFF)) < 12 &&
         std::abs(b - static_cast<int>(rgb & 0xFF)) < 12;
}

TEST(ProjectCreation, CreationValuesAndTheHighlightTrack) {
  TFakeProjectWindow window;
  // Taken before the project exists, so that the test can show creation adds exactly one series
  // and deletion removes it again.
  const int seriesBefore = window.chart->SeriesCount();
  // Held by a plain pointer because the project must be deleted in the middle of the test, while
  // the window and its chart still live.
  auto* project = new TVandrelProject(&window, window.Parts(), &window.context);
  EXPECT_TRUE(project->isDrawChart);
  EXPECT_FALSE(project->isChange);
  EXPECT_EQ(project->SelectedSiteIndex(), -1);
  EXPECT_EQ(project->XReper, 50);
  EXPECT_EQ(project->YReper, 50);
  EXPECT_EQ(project->MashtabBMPplane, 0.01L);
  EXPECT_EQ(project->AngleBackBMP, 0);
  EXPECT_EQ((std::vector<int32_t>{project->MeasurePoint1_X, project->MeasurePoint1_Y, project->MeasurePoint2_X,
                                  project->MeasurePoint2_Y}),
            (std::vector<int32_t>{20, 20, 60, 20}));
  EXPECT_EQ(project->X00GPS, 0);
  EXPECT_FALSE(project->MetrToGps_GoogleEarth);
  EXPECT_TRUE(project->ScansVisible);
  EXPECT_EQ(project->SelectedGroupRadar, 0);
  EXPECT_EQ(project->GetScansCount(), 0);
  EXPECT_EQ(project->BackBMPplane, nullptr);
  EXPECT_TRUE(project->D3ModelRect.empty());

  TFastLineSeries* track = project->GPSVisibleTrack;
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->ParentChart(), window.chart);
  EXPECT_EQ(window.chart->SeriesCount(), seriesBefore + 1);
  // In TColor's order this is blue C0, green FF, red FF, a light yellow.
  EXPECT_EQ(track->SeriesColor(), static_cast<TColor>(0xC0FFFF));
  EXPECT_EQ(track->LinePen()->Width(), 9);
  // The tag holds the project's address, which leads from the series back to its project.
  EXPECT_EQ(track->Tag(), reinterpret_cast<intptr_t>(project));
  // Without an order the points stay in the sequence they were added; sorting by X would scramble
  // a track that turns back on itself.
  EXPECT_EQ(track->XValuesOrder(), loNone);
  delete project;
  EXPECT_EQ(window.chart->SeriesCount(), seriesBefore);
}

TEST(ProjectSites, DeleteRenumbersTheRest) {
  TFakeProjectWindow window;
  TVandrelProject project(&window, window.Parts(), &window.context);
  for (int i = 0; i < 3; ++i) project.AddSite();
  project.isChange = false;
  // One below and one past the valid indexes 0 to 2. Such a call is ignored and, as checked after
  // the loop, does not mark the project as changed.
  for (int index : {-1, 3}) {
    project.DelSite(index);
    EXPECT_EQ(project.SitesCount(), 3) << index;
  }
  EXPECT_FALSE(project.isChange);

  project.DelSite(0);
  ASSERT_EQ(project.SitesCount(), 2);
  EXPECT_TRUE(project.isChange);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(project.GetSite(i)->Index, i);
    // Index is renumbered but titles stay: after Site1 is deleted, the site at index 0 is still
    // called Site2 and the one at index 1 Site3.
    EXPECT_EQ(project.GetSite(i)->Title(), QStringLiteral("Site") + QString::number(i + 2));
  }
  // Selecting by the new numbers flags the right site.
  project.SetSelectedSiteIndex(1);
  EXPECT_TRUE(project.GetSite(1)->selected);
  EXPECT_FALSE(project.GetSite(0)->selected);
}

// The question is whether a site other than the given one has the title, so a site may keep its
// own name. With -1 no site is left out, and letter case counts: "north" does not match "North".
TEST(ProjectSites, TitleOfAnotherSite) {
  TVandrelProject project(nullptr);
  for (int i = 0; i < 3; ++i) project.AddSite();
  project.GetSite(2)->SetTitle(QStringLiteral("North"));
  const struct {
    int site;
    const char* title;
    bool present;
  } cases[] = {{2, "North", false}, {0, "North", true},  {-1, "North", true}, {1, "north", false},
               {1, "Site1", true},  {0, "Site1", false}, {0, "Site2", true}};
  for (const auto& c : cases)
    EXPECT_EQ(project.isPresentSiteTitle(c.site, QString::fromLatin1(c.title)), c.present) << c.site << c.title;
}

TEST(ProjectScans, AddAndDeleteKeepTheNameList) {
  RasterLibraryStartup();
  QTemporaryDir dir;
  TVandrelProject project(nullptr);
  // The name carries the slice's position and size in hundredths of a metre: X=100 gives X00m 1.0
  // and H=400 gives YHeightm 4.0. No such file is written here, so these values come from the name
  // alone.
  const QString good = dir.filePath(QStringLiteral("SLICE_X=100_Y=-50_Z=200_W=300_H=400_.png"));
  EXPECT_EQ(project.AddScan(good), 0);
  EXPECT_TRUE(project.isChange);
  ASSERT_NE(project.GetScan(0), nullptr);
  EXPECT_EQ(project.GetScan(0)->X00m, 1.0f);
  EXPECT_EQ(project.GetScan(0)->YHeightm, 4.0f);

  // A name the scan refuses changes neither list.
  project.isChange = false;
  // "1x" is not a number. The exception must leave no trace: the scan count, the name list and the
  // change flag are all compared with their state before the call.
  EXPECT_THROW(project.AddScan(dir.filePath(QStringLiteral("SLICE_X=1x_Y=2_.png"))), EConvertError);
  EXPECT_EQ(project.GetScansCount(), 1);
  EXPECT_EQ(project.SaveScan, QStringList{good});
  EXPECT_FALSE(project.isChange);

  // The same file again (a slice saved anew) is registered once: the same
  // scan, made anew from the file.
  TScan* first = project.GetScan(0);
  EXPECT_EQ(project.AddScan(good), 0);
  EXPECT_EQ(project.GetScansCount(), 1);
  // The old pointer is only compared as an address; it must not be followed once its scan has been
  // replaced.
  EXPECT_NE(project.GetScan(0), first);
  EXPECT_EQ(project.SaveScan, QStringList{good});
  EXPECT_TRUE(project.isChange);

  const QString other = dir.filePath(QStringLiteral("SLICE_X=0_Y=-100_Z=200_W=300_H=400_.png"));
  EXPECT_EQ(project.AddScan(other), 1);
  // With two scans, index 2 is one past the end. Deleting there does nothing and GetScan gives
  // null.
  for (int index : {-1, 2}) {
    project.DelScan(index);
    EXPECT_EQ(project.GetScan(index), nullptr);
  }
  EXPECT_EQ(project.GetScansCount(), 2);
  project.isChange = false;
  project.DelScan(0);
  EXPECT_EQ(project.GetScansCount(), 1);
  EXPECT_EQ(project.ScansCount(), 1);
  // DelScan takes the scan out but leaves its name in SaveScan, so the two lists differ in length
  // from here on: one scan, two names. Code that pairs them by index must not expect them to
  // match.
  EXPECT_EQ(project.SaveScan, (QStringList{good, other}));
  EXPECT_TRUE(project.isChange);
}

TEST(ProjectModels, RectanglesFoundInAnyCaseAndRenamed) {
  TVandrelProject project(nullptr);
  // The numbers are xmin, xmax, ymin and ymax, in that order.
  project.AddD3ModelRect(QStringLiteral("C:\\M\\A.MP3DMODEL"), 1, 2, 3, 4);
  project.AddD3ModelRect(QStringLiteral("/m/Mixed.mp3dmodel"), 5, 6, 7, 8);
  // Equals the first name except for letter case. Adding does not replace the earlier entry; the
  // lookup below returns this later one, with xmin 9 and ymax 12.
  project.AddD3ModelRect(QStringLiteral("C:\\M\\A.mp3dmodel"), 9, 10, 11, 12);
  EXPECT_EQ(project.D3ModelRect[1].NameFile3dModel, QStringLiteral("/m/Mixed.mp3dmodel")) << "stored as given";

  const struct {
    const char* query;
    bool found;
    long double xmin, ymax;
  } cases[] = {{"c:\\m\\a.mp3dmodel", true, 9, 12},     // the last of equal names
               {"/m/Mixed.mp3dmodel", true, 5, 8},
               {"/M/MIXED.MP3DMODEL", true, 5, 8},
               {"/m/mixed.mp3dmodel", true, 5, 8},
               {"/m/other.mp3dmodel", false, -1, -1},
               {"", false, -1, -1}};
  for (const auto& c : cases) {
    // Starting at -1 shows that a failed lookup leaves the caller's four values untouched.
    long double xmin = -1, xmax = -1, ymin = -1, ymax = -1;
    EXPECT_EQ(project.GetD3ModelRect(QString::fromLatin1(c.query), xmin, xmax, ymin, ymax), c.found) << c.query;
    EXPECT_EQ(xmin, c.xmin) << c.query;
    EXPECT_EQ(ymax, c.ymax) << c.query;
  }

  EXPECT_FALSE(project.ChangeNameD3ModelRect(QStringLiteral("/m/none"), QStringLiteral("/n/x")));
  EXPECT_TRUE(project.ChangeNameD3ModelRect(QStringLiteral("/M/mixed.MP3DMODEL"), QStringLiteral("/n/New.mp3dmodel")));
  // A rename stores the new name in upper case, unlike AddD3ModelRect, which keeps it as given.
  // Lookups ignore case, so both kinds are found.
  EXPECT_EQ(project.D3ModelRect[1].NameFile3dModel, QStringLiteral("/N/NEW.MP3DMODEL"));
  long double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  EXPECT_TRUE(project.GetD3ModelRect(QStringLiteral("/n/new.mp3dmodel"), xmin, xmax, ymin, ymax));
  // The rectangle itself survives the rename: 6 is the xmax added with Mixed.mp3dmodel, and the
  // old name no longer finds it.
  EXPECT_EQ(xmax, 6);
  EXPECT_FALSE(project.GetD3ModelRect(QStringLiteral("/m/Mixed.mp3dmodel"), xmin, xmax, ymin, ymax));
}

TEST(ProjectSaveParams, ScaleAngleAndPoints) {
  TFakeProjectWindow window;
  TVandrelProject project(&window, window.Parts(), &window.context);
  // The sites must exist before SELECTEDSITEINDEX=1 is applied, because that key also flags the
  // site it selects.
  for (int i = 0; i < 3; ++i) project.AddSite();
  // Scale and angle are in micro-units, so 10000 reads as 0.01 and -12500000 as -12.5; the
  // coordinates are plain integers. A key that is not known, such as UNKNOWN, raises nothing.
  for (const char* line : {"BACKPLANESCALE=10000", "BACKPLANEANGLE=-12500000", "BACKPLANEX=-7", "BACKPLANEY=8",
                           "MEASUREPOINT1_X=1", "MEASUREPOINT1_Y=2", "MEASUREPOINT2_X=3", "MEASUREPOINT2_Y=4",
                           "SELECTEDSITEINDEX=1", "NAME=Project1", "X00GPS=100", "UNKNOWN=x"})
    project.SetSaveParams(QString::fromLatin1(line));
  EXPECT_EQ(project.MashtabBMPplane, 0.01L);
  EXPECT_EQ(project.AngleBackBMP, -12.5L);
  EXPECT_EQ(project.XReper, -7);
  EXPECT_EQ(project.YReper, 8);
  EXPECT_EQ((std::vector<int32_t>{project.MeasurePoint1_X, project.MeasurePoint1_Y, project.MeasurePoint2_X,
                                  project.MeasurePoint2_Y}),
            (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(project.SelectedSiteIndex(), 1);
  EXPECT_TRUE(project.GetSite(1)->selected);
  EXPECT_EQ(project.X00GPS, 0) << "the GPS keys are read elsewhere";

  // Each value breaks its key's number format: a point where micro-units or integers belong, an
  // empty text, a number past 32 bits, or letters.
  for (const char* line : {"BACKPLANESCALE=0.01", "BACKPLANEANGLE=", "BACKPLANEX=1.5", "BACKPLANEY=2147483648",
                           "MEASUREPOINT2_Y=a", "SELECTEDSITEINDEX=one"})
    EXPECT_THROW(project.SetSaveParams(QString::fromLatin1(line)), EConvertError) << line;
  // A refused value leaves the earlier one in place, since the conversion fails before anything is
  // assigned.
  EXPECT_EQ(project.MashtabBMPplane, 0.01L);
  EXPECT_EQ(project.XReper, -7);
  EXPECT_EQ(project.SelectedSiteIndex(), 1);
}

// Gives each test a project in a fresh temporary folder and feeds it the background key as a
// project file line would. The order of the members matters: the project uses the window's parts,
// so it is declared after the window, which creates it later and destroys it first.
class ProjectBackground : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The project file itself is never written. Its name is set only so that picture names with a
    // leading backslash have a folder to resolve against.
    project->SetFileName(dir.filePath(QStringLiteral("survey.mpsgpr")));
  }
  TVandrelProject& Project() { return *project; }
  void Apply(const QString& value) { project->SetSaveParams(QStringLiteral("BACKPLANEFILENAME=") + value); }

  QTemporaryDir dir;
  TFakeProjectWindow window;
  std::unique_ptr<TVandrelProject> project =
      std::make_unique<TVandrelProject>(&window, window.Parts(), &window.context);
};

TEST_F(ProjectBackground, JpegGivesThePictureItsChartCopyAndHalfSize) {
  const QString path = dir.filePath(QStringLiteral("plan.JPeG"));
  // Odd sides show that halving rounds down: 101 x 51 gives a low copy of 50 x 25. The mixed-case
  // extension shows that letter case does not matter when the format is chosen.
  ASSERT_TRUE(WriteBytes(path, EncodedPicture(101, 51, Solid(101, 51, 0x3070C0), "JPG")));
  Apply(path);
  EXPECT_EQ(Project().BackBMPplaneFileName, path);
  ASSERT_NE(Project().BackBMPplane, nullptr);
  ASSERT_NE(Project().BackBMPplaneInChart, nullptr);
  ASSERT_NE(Project().BackBMPplaneLow, nullptr);
  EXPECT_EQ(Project().BackBMPplane->Width(), 101);
  EXPECT_EQ(Project().BackBMPplane->Height(), 51);
  EXPECT_EQ(Project().BackBMPplaneInChart->Width(), 101);
  EXPECT_EQ(Project().BackBMPplaneInChart->Height(), 51);
  EXPECT_EQ(Project().BackBMPplaneLow->Width(), 50);
  EXPECT_EQ(Project().BackBMPplaneLow->Height(), 25);
  EXPECT_TRUE(Near(Project().BackBMPplane->Canvas()->Pixels(50, 25), 0x3070C0));
  // The last pixel of the chart copy, and below it the last of the half-size copy, show that both
  // are filled right to the corner.
  EXPECT_TRUE(Near(Project().BackBMPplaneInChart->Canvas()->Pixels(100, 50), 0x3070C0));
  EXPECT_TRUE(Near(Project().BackBMPplaneLow->Canvas()->Pixels(49, 24), 0x3070C0));
  // The chart copy is a bitmap of its own, so drawing on one does not alter the other.
  EXPECT_NE(Project().BackBMPplaneInChart.get(), Project().BackBMPplane.get());
}

TEST_F(ProjectBackground, LeadingBackslashLiesInTheProjectFolder) {
  // The folder has to be made first, because opening a file for writing does not create missing
  // folders.
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("pics")));
  ASSERT_TRUE(WriteBytes(dir.filePath(QStringLiteral("pics/pic.jpg")), EncodedPicture(4, 2, Solid(4, 2, 0xFF0000), "JPG")));
  Apply(QStringLiteral("\\pics\\pic.jpg"));
  // The resolved path is stored, not the text from the key.
  EXPECT_EQ(Project().BackBMPplaneFileName, dir.filePath(QStringLiteral("pics/pic.jpg")));
  ASSERT_NE(Project().BackBMPplane, nullptr);
  EXPECT_EQ(Project().BackBMPplane->Width(), 4);
  EXPECT_EQ(Project().BackBMPplaneLow->Width(), 2);
  EXPECT_EQ(Project().BackBMPplaneLow->Height(), 1);
}

TEST_F(ProjectBackground, PngByItsExtension) {
  const QString path = dir.filePath(QStringLiteral("Orthophoto.PNG"));
  ASSERT_TRUE(WriteBytes(path, EncodedPicture(6, 4, Solid(6, 4, 0x3070C0), "PNG")));
  Apply(path);
  ASSERT_NE(Project().BackBMPplane, nullptr);
  EXPECT_EQ(Project().BackBMPplane->Width(), 6);
  EXPECT_EQ(Project().BackBMPplane->Height(), 4);
  EXPECT_TRUE(Near(Project().BackBMPplane->Canvas()->Pixels(5, 3), 0x3070C0));
  EXPECT_EQ(Project().BackBMPplaneLow->Width(), 3);
}

TEST_F(ProjectBackground, WindowsBitmapByItsExtension) {
  TBitmap picture;
  picture.SetPixelFormat(pf24bit);
  picture.SetSize(6, 4);
  // Pure green reads the same in both byte orders, and a Windows bitmap loses nothing, so the
  // pixels below are compared exactly and not through Near.
  picture.Canvas()->Brush()->SetColor(static_cast<TColor>(0x00FF00));
  picture.Canvas()->FillRect(Rect(0, 0, 6, 4));
  const QString path = dir.filePath(QStringLiteral("plan.bmp"));
  {
    // The inner block destroys the stream, and so closes the file, before Apply reads it.
    TFileStream out(path, fmCreate);
    picture.SaveToStream(out);
  }
  Apply(path);
  ASSERT_NE(Project().BackBMPplane, nullptr);
  EXPECT_EQ(Project().BackBMPplane->Width(), 6);
  EXPECT_EQ(Project().BackBMPplane->Canvas()->Pixels(5, 3), static_cast<TColor>(0x00FF00));
  EXPECT_EQ(Project().BackBMPplaneLow->Width(), 3);
  EXPECT_EQ(Project().BackBMPplaneLow->Height(), 2);
  EXPECT_EQ(Project().BackBMPplaneLow->Canvas()->Pixels(2, 1), static_cast<TColor>(0x00FF00));
}

// The picture's format follows from the extension, so content of another kind under that name
// fails to load. Any failure keeps the new file name but leaves all three bitmaps null, without an
// exception reaching the caller.
TEST_F(ProjectBackground, UnreadablePicturesKeepTheNameAndGiveNone) {
  const QByteArray jpeg = EncodedPicture(101, 51, Solid(101, 51, 0x808080), "JPG");
  ASSERT_GT(jpeg.size(), 40);
  // Keeps only the first 20 bytes and overwrites the third, which breaks the marker that follows a
  // JPEG's two-byte start.
  QByteArray damaged = jpeg.left(20);
  damaged[2] = '\x12';
  TBitmap huge;
  huge.SetPixelFormat(pf24bit);
  // One pixel wider than the 32000 allowed for a side, while the single row keeps the file small.
  huge.SetSize(32001, 1);
  QString hugePath = dir.filePath(QStringLiteral("huge.bmp"));
  {
    TFileStream out(hugePath, fmCreate);
    huge.SaveToStream(out);
  }
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {{"damaged.jpg", damaged},
               {"png.jpg", EncodedPicture(4, 4, Solid(4, 4, 0x808080), "PNG")},
               {"jpeg.bmp", jpeg},
               {"plan.gif", EncodedPicture(4, 4, Solid(4, 4, 0x808080), "PNG")},
               {"empty.jpg", QByteArray()},
               {"huge.bmp", QByteArray()},
               {"missing.jpg", QByteArray()}};
  for (const auto& c : cases) {
    // A readable picture first, so that a failure visibly drops it.
    const QString good = dir.filePath(QStringLiteral("good.jpg"));
    ASSERT_TRUE(WriteBytes(good, jpeg));
    Apply(good);
    ASSERT_NE(Project().BackBMPplane, nullptr);

    const QString path = dir.filePath(QString::fromLatin1(c.name));
    // An empty byte array has three meanings here: empty.jpg is written with no content, huge.bmp
    // is already on disk and must not be overwritten, and missing.jpg must not exist at all.
    if (!c.bytes.isEmpty() || QString::fromLatin1(c.name) == u"empty.jpg") {
      ASSERT_TRUE(WriteBytes(path, c.bytes));
    }
    Apply(path);
    EXPECT_EQ(Project().BackBMPplaneFileName, path) << c.name;
    EXPECT_EQ(Project().BackBMPplane, nullptr) << c.name;
    EXPECT_EQ(Project().BackBMPplaneInChart, nullptr) << c.name;
    EXPECT_EQ(Project().BackBMPplaneLow, nullptr) << c.name;
  }
}

// Fills each kind of thing the project holds, then checks that FreeObjects empties them all while
// the project object itself stays usable and can still be deleted.
TEST(ProjectFree, FreeObjectsLeavesNothingBehind) {
  RasterLibraryStartup();
  QTemporaryDir dir;
  TFakeProjectWindow window;
  const int seriesBefore = window.chart->SeriesCount();
  auto* project = new TVandrelProject(&window, window.Parts(), &window.context);
  // Must come before the background key below, whose "\b.jpg" is resolved against this file's
  // folder.
  project->SetFileName(dir.filePath(QStringLiteral("p.mpsgpr")));
  for (int i = 0; i < 2; ++i) project->AddSite();
  TSite* site = project->GetSite(0);
  site->AddProfile(new TProfile(dir.filePath(QStringLiteral("a.dezo")), site));
  project->AddScan(dir.filePath(QStringLiteral("SLICE_X=1_.png")));
  project->SaveReports.append(QStringLiteral("r"));
  project->Save3dModel.append(QStringLiteral("m"));
  project->AddD3ModelRect(QStringLiteral("m"), 0, 1, 0, 1);
  ASSERT_TRUE(WriteBytes(dir.filePath(QStringLiteral("b.jpg")), EncodedPicture(2, 2, Solid(2, 2, 0), "JPG")));
  project->SetSaveParams(QStringLiteral("BACKPLANEFILENAME=\\b.jpg"));
  // Makes sure a picture was really loaded; otherwise the null checks after FreeObjects would
  // prove nothing.
  ASSERT_NE(project->BackBMPplane, nullptr);
  project->GroupFrnAdd(QStringLiteral("c.frn"));

  project->FreeObjects();
  EXPECT_EQ(project->SitesCount(), 0);
  EXPECT_EQ(project->SelectedSiteIndex(), -1);
  EXPECT_EQ(project->GetScansCount(), 0);
  EXPECT_TRUE(project->SaveReports.isEmpty() && project->Save3dModel.isEmpty() && project->SaveScan.isEmpty());
  EXPECT_TRUE(project->D3ModelRect.empty());
  EXPECT_EQ(project->BackBMPplane, nullptr);
  EXPECT_EQ(project->BackBMPplaneLow, nullptr);
  EXPECT_EQ(project->GroupFrn.size(), 0u);
  EXPECT_EQ(project->CountGroupRadar(), 0);
  // The highlight track goes as well, not only the loaded data: it leaves the chart and the
  // pointer becomes null, so code that runs after FreeObjects must not use it unchecked.
  EXPECT_EQ(project->GPSVisibleTrack, nullptr);
  EXPECT_EQ(window.chart->SeriesCount(), seriesBefore);
  // Deleting after FreeObjects is part of the test: the destructor has to cope with lists already
  // emptied and a track already gone.
  delete project;
}

}  // namespace project_test
