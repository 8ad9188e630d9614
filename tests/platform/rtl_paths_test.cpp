#include "platform/rtl/paths.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/streams.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

struct PathCase {
  const char* in;
  const char* expected;
};

void ExpectMapped(QString (*fn)(const QString&), std::initializer_list<PathCase> cases) {
  for (const PathCase& c : cases) EXPECT_EQ(fn(c.in), QString(c.expected)) << "input: " << c.in;
}

TEST(RtlPaths, SplitNames) {
  ExpectMapped(ExtractFileName, {{"C:\\data\\x.gpr", "x.gpr"},
                                 {"/home/u/x.gpr", "x.gpr"},
                                 {"x.gpr", "x.gpr"},
                                 {"dir/", ""},
                                 {"a\\b/c", "c"},
                                 {"", ""}});
  ExpectMapped(ExtractFilePath, {{"C:\\data\\x.gpr", "C:\\data\\"},
                                 {"/home/u/x", "/home/u/"},
                                 {"..\\data\\", "..\\data\\"},
                                 {"x", ""}});
  ExpectMapped(ExtractFileDir, {{"/home/u/x", "/home/u"},
                                {"/x", "/"},
                                {"C:\\x", "C:\\"},
                                {"C:\\d\\x", "C:\\d"},
                                {"a//x", "a//"},
                                {"x", ""}});
  ExpectMapped(ExtractFileExt, {{"x.GPR", ".GPR"},
                                {"a.b/c", ""},
                                {"C:\\d.x\\f", ""},
                                {"a.tar.gz", ".gz"},
                                {"noext", ""},
                                {".hidden", ".hidden"},
                                {"f.", "."}});
  ExpectMapped(IncludeTrailingPathDelimiter, {{"/a", "/a/"},
                                              {"/a/", "/a/"},
                                              {"C:\\a", "C:\\a\\"},
                                              {"C:\\a\\", "C:\\a\\"},
                                              {"a\\b/c", "a\\b/c/"},
                                              {"rel", "rel/"}});
  ExpectMapped(ExcludeTrailingPathDelimiter, {{"/a/", "/a"}, {"C:\\a\\", "C:\\a"}, {"/a", "/a"}, {"a//", "a/"}});
  ExpectMapped(NativePath, {{"..\\data\\", "../data/"}, {"sub\\x.gpr", "sub/x.gpr"}, {"a/b", "a/b"}});
}

TEST(RtlPaths, Extensions) {
  EXPECT_EQ(ChangeFileExt("a/b.txt", ".gpr"), "a/b.gpr");
  EXPECT_EQ(ChangeFileExt("a.b/c", ".x"), "a.b/c.x");
  EXPECT_EQ(ChangeFileExt("C:\\d.x\\f", ".x"), "C:\\d.x\\f.x");
  EXPECT_EQ(ChangeFileExt("f.txt", ""), "f");
  EXPECT_TRUE(SameFileExt("x.GPR", ".gpr"));
  EXPECT_TRUE(SameFileExt("C:\\a\\b.Gpr", "/c/d.gPR"));
  EXPECT_FALSE(SameFileExt("a.gpr", "a.gp"));
  EXPECT_FALSE(SameFileExt("a.gpr", "gpr")) << "an extension is given with its dot";
  EXPECT_FALSE(SameFileExt("a.gpr", "a.gpr.bak"));
}

TEST(RtlPaths, FileSystem) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const QString deep = tmp.filePath("a/b/c");
  EXPECT_FALSE(DirectoryExists(deep));
  EXPECT_TRUE(ForceDirectories(deep));
  EXPECT_TRUE(DirectoryExists(deep));
  EXPECT_TRUE(ForceDirectories(deep)) << "already there";
  EXPECT_FALSE(FileExists(deep)) << "a folder is not a file";
  EXPECT_FALSE(ForceDirectories(""));

  // A file the program wrote: its own to rename and delete.
  const QString file = tmp.filePath("a/f.txt");
  WriteFileReplacing(file, [](TStream& stream) { stream.WriteBuffer("x", 1); });
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(DirectoryExists(file));
  EXPECT_FALSE(ForceDirectories(file + "/sub")) << "a file is in the way";

  const QString other = tmp.filePath("a/g.txt");
  EXPECT_TRUE(RenameFile(file, other));
  EXPECT_FALSE(FileExists(file));
  EXPECT_TRUE(FileExists(other));
  QFile(file).open(QIODevice::WriteOnly);
  EXPECT_FALSE(RenameFile(file, other)) << "the target exists";
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(RenameFile(tmp.filePath("missing"), tmp.filePath("new")));

  EXPECT_TRUE(DeleteFile(other));
  EXPECT_FALSE(FileExists(other));
  EXPECT_FALSE(DeleteFile(other));
  EXPECT_FALSE(DeleteFile(deep)) << "folders are not deleted";
  EXPECT_TRUE(DirectoryExists(deep));
}

// A name finds its file in any letter case, the exact spelling first; a
// folder or nothing of that name leaves the name as it is.
TEST(RtlPaths, ExistingFileNameInAnyCase) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const QString folder = tmp.path() + u'/';
  for (const char* name : {"C.BTLS", "both.tls", "BOTH.TLS", "Mixed.Dezo"}) {
    QFile f(folder + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  ASSERT_TRUE(QDir(folder).mkdir("sub.BTLS"));
  const struct {
    const char* asked;
    const char* found;
  } cases[] = {
      {"C.btls", "C.BTLS"},         {"c.btls", "C.BTLS"},     {"C.BTLS", "C.BTLS"},
      {"both.tls", "both.tls"},     {"Both.tls", "BOTH.TLS"},  // the first by name of two
      {"mixed.DEZO", "Mixed.Dezo"}, {"sub.btls", "sub.btls"},  // a folder is no file
      {"none.tls", "none.tls"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExistingFileNameInAnyCase(folder + c.asked), folder + c.found) << c.asked;
  EXPECT_EQ(ExistingFileNameInAnyCase(folder + "missing/C.btls"), folder + "missing/C.btls");
}

TEST(RtlPaths, ProgramFolder) {
  const QString exe = ExeName();
  EXPECT_EQ(exe, QCoreApplication::applicationFilePath());
  EXPECT_TRUE(QFileInfo(exe).isExecutable());
  EXPECT_EQ(ProgramFolder(), QFileInfo(exe).absolutePath() + "/");

  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  SetProgramFolder(tmp.path());
  EXPECT_EQ(ProgramFolder(), tmp.path() + "/");
  SetProgramFolder(tmp.path() + "/");
  EXPECT_EQ(ProgramFolder(), tmp.path() + "/");
  SetProgramFolder(QString());
  EXPECT_EQ(ProgramFolder(), QFileInfo(exe).absolutePath() + "/");
}

}  // namespace

namespace rtl_paths_test {

// A place's one name: absolute and clean, except where a ".." after a
// symbolic link leads elsewhere than its text says; then its links are
// resolved.
TEST(RtlPaths, CleanFileNameNamesThePlaceTheSystemFinds) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString r = QFileInfo(root.path()).canonicalFilePath();
  ASSERT_TRUE(QDir().mkpath(r + "/bin"));
  ASSERT_TRUE(QDir().mkpath(r + "/real/sub"));
  ASSERT_TRUE(QFile::link(r + "/real/sub", r + "/link"));
  ASSERT_TRUE(QFile::link(r + "/real", r + "/same"));
  const struct {
    QString in, expected;
  } cases[] = {
      {r + "/bin/../data/line_1.dezo", r + "/data/line_1.dezo"},
      {r + "//bin/./x.dezo", r + "/bin/x.dezo"},
      {r + "/missing/../x.dezo", r + "/x.dezo"},
      // "link/.." is the parent of the link's target: real.
      {r + "/link/../x.dezo", r + "/real/x.dezo"},
      {r + "/link/../new/../x.dezo", r + "/real/x.dezo"},
      // A link without ".." after it is named as it is.
      {r + "/same/sub/x.dezo", r + "/same/sub/x.dezo"},
      {r + "/same/sub/../x.dezo", r + "/same/x.dezo"},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanFileName(c.in), c.expected) << c.in.toStdString();
  const QString here = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(r + "/bin"));
  EXPECT_EQ(CleanFileName("../data/x.dezo"), r + "/data/x.dezo") << "a relative name from the current folder";
  QDir::setCurrent(here);
}

// Work kept without a question (a program ending on a termination signal):
// its own name, else a free name beside it, else the user's data folder for
// the program ($XDG_DATA_HOME and the application's name), else the
// temporary folder ($TMPDIR); a missing folder is made first.
struct TSomewhereCase {
  const char* name;
  // Folders (below the test's root) whose writes fail, as a read-only or a
  // full one does.
  QStringList refused;
  // What is there before: folders, and files of one byte.
  QStringList folders;
  QStringList files;
  // The places tried in order (below the root); the last one took the work
  // unless `none`.
  QStringList tried;
  bool none = false;
  // The name the work is wanted under, and the places an earlier save failed
  // at (below the root).
  const char* wanted = "surveys/line_1.dezo";
  QStringList triedBefore = {};
};

void PrintTo(const TSomewhereCase& c, std::ostream* os) { *os << c.name; }

class RtlWriteSomewhere : public ::testing::TestWithParam<TSomewhereCase> {
protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    saved = {qgetenv("XDG_DATA_HOME"), qgetenv("TMPDIR")};
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath("xdg")));
    qputenv("TMPDIR", QFile::encodeName(root.filePath("tmp")));
    ASSERT_TRUE(QDir().mkpath(root.filePath("tmp")));
  }
  void TearDown() override {
    for (const auto& [name, value] : {std::pair{"XDG_DATA_HOME", saved.first}, std::pair{"TMPDIR", saved.second}})
      if (value.isNull())
        qunsetenv(name);
      else
        qputenv(name, value);
  }
  // "data" stands for the user's data folder of this program.
  QString Path(const QString& relative) const {
    if (relative == QStringLiteral("data") || relative.startsWith(QStringLiteral("data/")))
      return root.filePath(QStringLiteral("xdg/") + QCoreApplication::applicationName() + relative.mid(4));
    return root.filePath(relative);
  }

  QTemporaryDir root;
  std::pair<QByteArray, QByteArray> saved;
};

TEST_P(RtlWriteSomewhere, TriesItsOwnNameThenBesideThenTheDataFolderThenTheTemporaryFolder) {
  const TSomewhereCase& c = GetParam();
  for (const QString& folder : c.folders) ASSERT_TRUE(QDir().mkpath(Path(folder)));
  for (const QString& file : c.files) {
    QFile f(Path(file));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
  }
  QStringList tried;
  QStringList before;
  for (const QString& place : c.triedBefore) before << Path(place);
  const QString wanted = Path(QString::fromUtf8(c.wanted));
  const QString kept = WriteSomewhere(
      wanted,
      [&](const QString& name) {
        tried << name;
        EXPECT_TRUE(DirectoryExists(ExtractFileDir(name))) << "the folder is made first: " << name.toStdString();
        for (const QString& folder : c.refused)
          if (QDir::cleanPath(ExtractFileDir(name)) == QDir::cleanPath(Path(folder))) return false;
        QFile file(name);
        return file.open(QIODevice::WriteOnly) && file.write("work") == 4;
      },
      {}, before);
  QStringList expected;
  for (const QString& place : c.tried) expected << Path(place);
  EXPECT_EQ(tried, expected);
  // Its own place is told by the name the caller gave.
  const QString took = c.none ? QString() : expected.back();
  EXPECT_EQ(kept, took == QDir::cleanPath(wanted) ? wanted : took);
  if (!c.none) {
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("work"));
  }
  for (const QString& file : c.files) {
    QFile f(Path(file));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("x")) << "what was there stays";
  }
}

// A save that writes files beside its name (a channel's record and chain)
// takes a name beside only when those are free as well: none of another
// save's files is in the way there.
class RtlWriteSomewhereBeside : public RtlWriteSomewhere {};

TEST_F(RtlWriteSomewhereBeside, ANameBesideIsFreeOfTheFilesASaveWritesBesideIt) {
  ASSERT_TRUE(QDir().mkpath(Path("surveys")));
  for (const char* file : {"surveys/t_0.dezo", "surveys/t_2_1.tls"}) {
    QFile f(Path(file));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const TBesideFiles channels = [](const QString& name) {
    const QString base = ChangeFileExt(name, QString());
    return QStringList{base + "_0.dezo", base + "_0.tls", base + "_1.dezo", base + "_1.tls"};
  };
  EXPECT_EQ(FreeFileNameBeside(Path("surveys/t"), ".dezo", channels), Path("surveys/t_3.dezo"));
  EXPECT_EQ(FreeFileNameBeside(Path("surveys/t"), ".dezo"), Path("surveys/t.dezo")) << "the name alone";
  // A link whose target is gone takes its name, as a file there would: a write
  // through it would make a file where the user never chose one.
  ASSERT_TRUE(QFile::link(Path("gone/elsewhere.dezo"), Path("surveys/u.dezo")));
  ASSERT_TRUE(QFile::link(Path("gone/elsewhere.tls"), Path("surveys/v_1.tls")));
  EXPECT_EQ(FreeFileNameBeside(Path("surveys/u"), ".dezo"), Path("surveys/u_2.dezo")) << "a dangling link under the name";
  EXPECT_EQ(FreeFileNameBeside(Path("surveys/v"), ".dezo", channels), Path("surveys/v_2.dezo"))
      << "a dangling link under a file beside";
  EXPECT_FALSE(QFileInfo::exists(Path("gone/elsewhere.dezo"))) << "nothing made behind the link";
  QStringList tried;
  // The writer refuses its own name, where another save's record stands.
  const QString kept = WriteSomewhere(
      Path("surveys/t.dezo"),
      [&](const QString& name) {
        tried << name;
        return name != Path("surveys/t.dezo");
      },
      channels);
  EXPECT_EQ(tried, (QStringList{Path("surveys/t.dezo"), Path("surveys/t_3.dezo")}));
  EXPECT_EQ(kept, Path("surveys/t_3.dezo"));
}

INSTANTIATE_TEST_SUITE_P(
    Places, RtlWriteSomewhere,
    ::testing::Values(
        TSomewhereCase{"ItsOwnName", {}, {"surveys"}, {}, {"surveys/line_1.dezo"}},
        TSomewhereCase{"ItsMissingFolderMade", {}, {}, {}, {"surveys/line_1.dezo"}},
        TSomewhereCase{"BesideItsNameTakenByAFolder",
                       {},
                       {"surveys/line_1.dezo"},
                       {"surveys/line_1_2.dezo"},
                       {"surveys/line_1.dezo", "surveys/line_1_3.dezo"}},
        TSomewhereCase{"TheDataFolderForAFolderThatRefuses",
                       {"surveys"},
                       {"surveys", "data"},
                       {"data/line_1.dezo"},
                       {"surveys/line_1.dezo", "data/line_1_2.dezo"}},
        TSomewhereCase{"TheTemporaryFolderWhenTheDataFolderRefusesToo",
                       {"surveys", "data"},
                       {"surveys"},
                       {},
                       {"surveys/line_1.dezo", "data/line_1.dezo", "tmp/line_1.dezo"}},
        TSomewhereCase{"NowhereWhenEveryPlaceRefuses",
                       {"surveys", "data", "tmp"},
                       {"surveys"},
                       {},
                       {"surveys/line_1.dezo", "data/line_1.dezo", "tmp/line_1.dezo"},
                       true},
        // "bin/../surveys/x" and "surveys/x" are one place: tried once, by
        // its clean name.
        TSomewhereCase{"ItsOwnNameThroughADoubleDot",
                       {},
                       {"bin", "surveys"},
                       {},
                       {"surveys/line_1.dezo"},
                       false,
                       "bin/../surveys/line_1.dezo"},
        TSomewhereCase{"OncePerPlaceThroughADoubleDot",
                       {"surveys"},
                       {"bin", "surveys"},
                       {},
                       {"surveys/line_1.dezo", "data/line_1.dezo"},
                       false,
                       "bin/../surveys/line_1.dezo"},
        // A place an earlier save failed at (and told) is not tried again,
        // by whichever name it was tried.
        TSomewhereCase{"NotWhereAnEarlierSaveFailed",
                       {},
                       {"bin", "surveys"},
                       {},
                       {"data/line_1.dezo"},
                       false,
                       "surveys/line_1.dezo",
                       {"bin/../surveys/line_1.dezo"}}),
    [](const ::testing::TestParamInfo<TSomewhereCase>& info) { return std::string(info.param.name); });

}  // namespace rtl_paths_test
