// Files a project names that cannot be read. A slice whose name gives no place
// (or one the 3D view never writes), or whose file is there but gives no
// picture (no picture at all, a PNG whose chunks claim more bytes than it
// holds, a named pipe, a folder), is told and left out,
// and the rest of the project opens. A named pipe given as a data file or as
// the project file itself is refused at once: its open would wait for a
// writer for ever.

#include "project/project_file.h"

#include "platform/ui/dialog_script.h"
#include "profiledata/setting_data.h"
#include "project/profile.h"
#include "project/project_file_host.h"
#include "project/scan.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "raster/raster_library.h"
#include "tests/platform/fifo_release.h"
#include "tests/platform/peak_memory.h"
#include "tests/platform/sparse_file.h"
#include "tests/project/project_file_fixtures.h"
#include "tests/project/project_file_window_fake.h"
#include "tests/project/slice_files_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace project_file_slices_test {
namespace {

using fifo_release::MakeFifo;
using fifo_release::TFifoRelease;
using slice_files::Container;
using slice_files::PixelsOf;
using slice_files::Png;
using slice_files::PngClaiming;
using slice_files::WriteFile;

using png_claims::kClaimsTwoGigabytes;

// The lines the writer writes for a project of one site with the data files
// `files`, every key of every block in its place, then one SLICE line for
// each of `slices`.
QStringList ProjectLines(const QStringList& files, const QStringList& slices) {
  QStringList lines = {"[MSGPRVERSION]",      "VERSION=05",          "[PROJECT]",
                       "NAME=p",              "SELECTEDSITEINDEX=0", "[SITE]",
                       "INDX=0",              "TITLE=Site1",         "SELECTEDPROFILEINDEX=-1",
                       "SELECTED=-1",         "SPEEDLIGHTFORALL=0",  "ETALONFILENAME=",
                       "COLOR=16711680",      "[BASELINE]",          "LENGTH=1000000",
                       "XBASEPOINT=0",        "YBASEPOINT=0",        "XENDPOINT=1000000",
                       "YENDPOINT=0",         "AZIMUTHBASELINE=9000000"};
  for (int i = 0; i < files.size(); ++i)
    lines << "[PROFILE]" << QStringLiteral("INDXPROFILE=%1").arg(i) << "FILENAME=" + files[i]
          << QStringLiteral("NUMINPB=%1").arg(i) << "VISIBLE=1";
  lines << "[REPORTS]" << "[3DMODELS]" << "[SCANS]";
  for (const QString& slice : slices) lines << "SLICE=" + slice;
  return lines;
}

QByteArray FileOf(const QStringList& lines) {
  return project_file_fixtures::Utf16LeBytes(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// The message about a file read without the lines listed ("Line n: text").
QString DamageText(const QString& file, const QStringList& listed) {
  return "The project file " + file + " is damaged; it was read without these lines:\r\n" + listed.join("\r\n") +
         "\r\nThe project has no file name now: Save asks where to save it.";
}

using peak_memory::PeakGrowthMb;

class ProjectFileUnreadable : public ::testing::Test {
protected:
  void SetUp() override {
    RasterLibraryStartup();
    TDialogScript::Reset();
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(WriteFile(Path("a.dezo"), project_file_fixtures::OdometerDataFile()));
  }
  void TearDown() override { TDialogScript::Reset(); }
  QString Path(const QString& name) const { return dir.filePath(name); }
  // The project file p.mpsgpr of lines.
  QString WriteProject(const QStringList& lines) {
    const QString path = Path(QStringLiteral("p.mpsgpr"));
    EXPECT_TRUE(WriteFile(path, FileOf(lines)));
    return path;
  }
  // The messages boxes shown.
  static QStringList Shown() {
    QStringList texts;
    for (const TShownDialog& shown : TDialogScript::Shown())
      if (shown.Kind == dkMessageBox) texts << shown.Text;
    return texts;
  }
  QTemporaryDir dir;
};

// Each slice that cannot be read is named in the one message about the file
// and left out; the slices that can be read, one whose file is missing (shown
// as lost, to be found again), the site and its profile are all there, and
// Save asks where to write.
TEST_F(ProjectFileUnreadable, SlicesThatCannotBeReadAreToldAndLeftOutAndTheRestOpens) {
  const std::vector<uint32_t> pixels = {0xFF112233u, 0xFF445566u, 0xFF778899u, 0xFFAABBCCu};
  const QString good = Path("SLICE_X=100_Y=-50_Z=200_W=400_H=300_.png");
  const QString goodSet = Path("SLICE_X=0_Y=-100_Z=0_W=200_H=200_S=10_C=2_.spng");
  const QString missing = Path("gone/SLICE_X=0_Y=0_Z=0_W=100_H=100_.png");
  // A picture of one pixel with a text chunk claiming 2^31 - 1 bytes behind its header.
  const QString claimed = QString::fromStdString(png_claims::Damaged(
      png_claims::kAfterHeader, kClaimsTwoGigabytes, Png(1, 1, {0xFF00FF00u}).size() - png_claims::kAfterHeader));
  ASSERT_TRUE(WriteFile(good, Png(2, 2, pixels)));
  ASSERT_TRUE(WriteFile(goodSet, Container({Png(1, 1, {0xFF010203u}), Png(1, 1, {0xFF040506u})})));
  const struct {
    const char* what;
    QString file;
    QByteArray bytes;  // empty: a named pipe, or a folder
    QString why;       // told behind the line
    bool folder = false;
  } refused[] = {
      {"a name whose X= is no number", Path("SLICE_X=abc_Y=0_Z=0_W=100_H=100_.png"), Png(2, 2, pixels),
       "the value X=abc in its name is not a whole number of 32 bits."},
      {"a PNG claiming 2^31 - 1 bytes", Path("SLICE_X=5_Y=0_Z=0_W=100_H=100_.png"), PngClaiming(kClaimsTwoGigabytes),
       claimed},
      {"a container of that PNG", Path("SLICE_X=6_Y=0_Z=0_W=100_H=100_S=10_C=1_.spng"),
       Container({PngClaiming(kClaimsTwoGigabytes)}), claimed},
      {"no picture", Path("SLICE_X=7_Y=0_Z=0_W=100_H=100_.png"), "not a picture", "It is no PNG picture."},
      {"a named pipe", Path("SLICE_X=8_Y=0_Z=0_W=100_H=100_.png"), QByteArray(),
       "Cannot open file \"" + Path("SLICE_X=8_Y=0_Z=0_W=100_H=100_.png") +
           "\". It is not a regular file (a pipe, a socket or a device)."},
      {"a folder", Path("SLICE_X=9_Y=0_Z=0_W=100_H=100_.png"), QByteArray(),
       "Cannot open file \"" + Path("SLICE_X=9_Y=0_Z=0_W=100_H=100_.png") + "\". " +
           QString::fromLocal8Bit(std::strerror(EISDIR)),
       true},
      {"a width of 0", Path("SLICE_X=10_Y=0_Z=0_W=0_H=100_.png"), Png(2, 2, pixels),
       "the value W=0 in its name is no size: a slice is at least 1 cm wide and long."},
      {"a count beyond the set's pictures", Path("SLICE_X=11_Y=0_Z=0_W=100_H=100_S=10_C=3_.spng"),
       Container({Png(1, 1, {0xFF010203u}), Png(1, 1, {0xFF040506u})}),
       "the value C=3 in its name is more than the 2 pictures its set holds."},
      {"a place at the end of what a name holds", Path("SLICE_X=-2147483648_Y=0_Z=0_W=100_H=100_.png"),
       Png(2, 2, pixels),
       "the value X=-2147483648 in its name is at the end of what a name holds: the place did not fit in it."},
  };
  QStringList slices = {good};
  QString pipe;
  for (const auto& r : refused) {
    if (r.folder) {
      ASSERT_TRUE(QDir().mkdir(r.file));
    } else if (r.bytes.isEmpty()) {
      ASSERT_TRUE(MakeFifo(r.file));
      pipe = r.file;
    } else {
      ASSERT_TRUE(WriteFile(r.file, r.bytes)) << r.what;
    }
    slices << r.file;
  }
  slices << goodSet << missing;
  const QStringList lines = ProjectLines({Path("a.dezo")}, slices);
  const QString path = WriteProject(lines);

  TFakeProjectFileWindow window;
  window.SetCaption(QStringLiteral("project1.mpsgpr"));
  TNullProjectFileShell shell;
  TFifoRelease guard(pipe, std::chrono::seconds(60));
  const TProjectRead read = window.Open(shell, path);
  guard.Done();
  EXPECT_FALSE(guard.Released()) << "the slice's open waited on the pipe";

  ASSERT_TRUE(read.Ok) << Shown().join("\n").toStdString();
  EXPECT_TRUE(Shown().isEmpty()) << Shown().join("\n").toStdString();
  QStringList listed;
  const int firstSlice = static_cast<int>(lines.size() - slices.size()) + 1;
  for (const auto& r : refused)
    listed << QStringLiteral("Line %1: SLICE=%2 (%3)").arg(firstSlice + slices.indexOf(r.file)).arg(r.file, r.why);
  EXPECT_EQ(read.DamageMessage.toStdString(), DamageText(path, listed).toStdString());
  EXPECT_EQ(window.Caption(), QStringLiteral("project1.mpsgpr"));
  EXPECT_TRUE(window.isNewPrj());

  const TVandrelProject& project = *window.prj;
  QStringList kept;
  for (int i = 0; i < project.GetScansCount(); ++i) kept << project.GetScan(i)->FilenameScan;
  EXPECT_EQ(kept, (QStringList{good, goodSet, missing}));
  EXPECT_EQ(project.SaveScan, kept);
  ASSERT_EQ(project.GetScansCount(), 3);
  ASSERT_NE(project.GetScan(0)->ScanBMP, nullptr);
  EXPECT_EQ(PixelsOf(*project.GetScan(0)->ScanBMP), pixels);
  EXPECT_EQ(project.GetScan(0)->X00m, 1.0f);
  ASSERT_NE(project.GetScan(1)->ScanBMP, nullptr);
  EXPECT_EQ(PixelsOf(*project.GetScan(1)->ScanBMP), std::vector<uint32_t>{0xFF010203u});
  EXPECT_EQ(project.GetScan(2)->ScanBMP, nullptr);
  EXPECT_FALSE(project.GetScan(2)->Visible);
  ASSERT_EQ(project.SitesCount(), 1);
  ASSERT_EQ(project.GetSite(0)->ProfilesCount(), 1);
  EXPECT_EQ(project.GetSite(0)->Profile(0)->Settings()->GetFileName(), Path("a.dezo"));

  // Save asks where to write; the file read keeps its bytes, and the copy
  // lists the slices that were kept.
  TProjectFileDialogs saving;
  const QString savedAs = Path("saved.mpsgpr");
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{savedAs}});
  EXPECT_TRUE(window.Save(saving, window.isNewPrj(), false));
  EXPECT_EQ(slice_files::ReadFile(path), FileOf(lines));
  const QStringList saved = ProjectFileLines(slice_files::ReadFile(savedAs));
  EXPECT_EQ(saved.mid(saved.indexOf("[SCANS]") + 1),
            (QStringList{"SLICE=" + good, "SLICE=" + goodSet, "SLICE=" + missing}));
}

// The PNG whose first chunk after the header claims 2^31 - 1 bytes, named
// alone and inside a container, is refused before it is decoded: the project
// opens within a second and takes no more than 100 MB more memory on the way
// (decoding it took 2 GB and many seconds).
TEST_F(ProjectFileUnreadable, APictureClaimingTwoGigabytesIsRefusedQuicklyAndInLittleMemory) {
  const struct {
    const char* what;
    QString file;
    QByteArray bytes;
  } cases[] = {
      {"named by a SLICE line", Path("SLICE_X=5_Y=0_Z=0_W=100_H=100_.png"), PngClaiming(kClaimsTwoGigabytes)},
      {"inside a container", Path("SLICE_X=6_Y=0_Z=0_W=100_H=100_S=10_C=2_.spng"),
       Container({PngClaiming(kClaimsTwoGigabytes), Png(1, 1, {0xFF000000u})})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TDialogScript::Reset();
    ASSERT_TRUE(WriteFile(c.file, c.bytes));
    ASSERT_LT(c.bytes.size(), 1024);
    const QStringList lines = ProjectLines({Path("a.dezo")}, {c.file});
    const QString path = WriteProject(lines);
    TFakeProjectFileWindow window;
    TNullProjectFileShell shell;
    TProjectRead read;
    const auto start = std::chrono::steady_clock::now();
    const long growth = PeakGrowthMb([&] { read = window.Open(shell, path); });
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_LT(growth, 100);
    ASSERT_TRUE(read.Ok);
    const QString claimed = QString::fromStdString(png_claims::Damaged(
        png_claims::kAfterHeader, kClaimsTwoGigabytes, Png(1, 1, {0xFF00FF00u}).size() - png_claims::kAfterHeader));
    EXPECT_EQ(read.DamageMessage.toStdString(),
              DamageText(path, {QStringLiteral("Line %1: SLICE=%2 (%3)").arg(lines.size()).arg(c.file, claimed)})
                  .toStdString());
    EXPECT_EQ(window.prj->GetScansCount(), 0);
  }
}

// A named pipe given as a data file is asked about as a lost file and then
// kept as one; the project opens at once with its other profile.
TEST_F(ProjectFileUnreadable, ANamedPipeAsADataFileIsTakenAsLostAtOnce) {
  const QString pipe = Path("pipe.dezo");
  ASSERT_TRUE(MakeFifo(pipe));
  const QString path = WriteProject(ProjectLines({Path("a.dezo"), pipe}, {}));
  struct TAskedShell : TNullProjectFileShell {
    TModalResult AskLostFiles(TLostFiles& lost) override {
      asked << lost.PathOlds;
      return mrCancel;
    }
    QStringList asked;
  } shell;
  TFakeProjectFileWindow window;
  TFifoRelease guard(pipe, std::chrono::seconds(60));
  const auto start = std::chrono::steady_clock::now();
  const TProjectRead read = window.Open(shell, path);
  guard.Done();
  EXPECT_FALSE(guard.Released()) << "the profile's open waited on the pipe";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  ASSERT_TRUE(read.Ok) << Shown().join("\n").toStdString();
  EXPECT_EQ(shell.asked, QStringList{pipe});
  ASSERT_EQ(window.prj->GetSite(0)->ProfilesCount(), 2);
  QStringList names;
  for (int i = 0; i < 2; ++i) names << window.prj->GetSite(0)->Profile(i)->Settings()->GetFileName();
  names.sort();
  EXPECT_EQ(names, (QStringList{Path("a.dezo"), "_" + pipe})) << "the pipe is a lost file";
}

// A named pipe given as the project file is refused at once, saying why.
TEST_F(ProjectFileUnreadable, ANamedPipeAsTheProjectFileIsRefusedAtOnce) {
  const QString pipe = Path("pipe.mpsgpr");
  ASSERT_TRUE(MakeFifo(pipe));
  TFakeProjectFileWindow window;
  TNullProjectFileShell shell;
  TDialogScript::QueueAnswer(mrOk);
  TFifoRelease guard(pipe, std::chrono::seconds(60));
  const TProjectRead read = window.Open(shell, pipe);
  guard.Done();
  EXPECT_FALSE(guard.Released()) << "the project's open waited on the pipe";
  EXPECT_FALSE(read.Ok);
  EXPECT_EQ(Shown(), QStringList{"Cannot open file \"" + pipe +
                                 "\". It is not a regular file (a pipe, a socket or a device)."});
}


// A project whose slice is a file of 40 GB (more than the machine's memory)
// that starts with the PNG signature, alone or as the one picture of a set,
// opens at once with that slice told and why, in little memory.
TEST_F(ProjectFileUnreadable, AProjectNamingAHugeFileWithThePngSignatureOpens) {
  const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
  QByteArray setHead("SPNG", 4);
  setHead += QByteArray(8 + 8 * 12, '\0');
  slice_files::PutInt64(setHead, 4, 1);
  slice_files::PutInt64(setHead, slice_files::EntryAt(0), setHead.size());
  const qint64 size = qint64{40} << 30;
  const struct {
    const char* what;
    QString file;
    QByteArray head;
  } cases[] = {
      {"a picture", Path("SLICE_X=5_Y=0_Z=0_W=100_H=100_.png"), signature},
      {"a set", Path("SLICE_X=6_Y=0_Z=0_W=100_H=100_S=10_C=1_.spng"), setHead + signature},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TDialogScript::Reset();
    ASSERT_TRUE(sparse_file::WriteSparseFile(c.file, c.head, size));
    const QStringList lines = ProjectLines({Path("a.dezo")}, {c.file});
    const QString path = WriteProject(lines);
    TFakeProjectFileWindow window;
    TNullProjectFileShell shell;
    TProjectRead read;
    const auto start = std::chrono::steady_clock::now();
    const long growth = PeakGrowthMb([&] { read = window.Open(shell, path); });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_LT(growth, 100);
    ASSERT_TRUE(read.Ok) << Shown().join("\n").toStdString();
    EXPECT_TRUE(Shown().isEmpty()) << Shown().join("\n").toStdString();
    EXPECT_EQ(read.DamageMessage.toStdString(),
              DamageText(path, {QStringLiteral("Line %1: SLICE=%2 (The PNG picture is damaged: its first chunk, at "
                                               "byte 8, is of type 00 00 00 00 and 0 bytes, not the picture's "
                                               "header (IHDR, 13 bytes).)")
                                    .arg(lines.size())
                                    .arg(c.file)})
                  .toStdString());
    EXPECT_EQ(window.prj->GetScansCount(), 0);
    ASSERT_EQ(window.prj->SitesCount(), 1);
    EXPECT_EQ(window.prj->GetSite(0)->ProfilesCount(), 1);
    EXPECT_EQ(QFileInfo(c.file).size(), size);
  }
}

}  // namespace
}  // namespace project_file_slices_test
