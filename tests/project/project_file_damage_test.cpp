// Damaged project files, generated small from one good file of three sites:
// each is read whole, or read without the lines it cannot take (one message
// names the file and each of them, and the window keeps no file name, so
// that Save asks where to write and the damaged file stays as it was), or
// refused with a message. None ends the reader.

#include "project/project_file.h"

#include "platform/rtl/paths.h"
#include "platform/ui/dialog_script.h"
#include "profiledata/setting_data.h"
#include "project/planning_shell.h"
#include "project/profile.h"
#include "project/project_file_host.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/project/project_file_fixtures.h"
#include "tests/project/project_file_window_fake.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <vector>

namespace project_file_damage_test {
namespace {

// The good file; its line numbers (from 1) are the ones the cases name.
QStringList GoodLines() {
  return {
      "[MSGPRVERSION]",           // 1
      "VERSION=05",               // 2
      "[PROJECT]",                // 3
      "NAME=Project1",            // 4
      "SELECTEDSITEINDEX=1",      // 5
      "[SITE]",                   // 6
      "INDX=0",                   // 7
      "TITLE=North",              // 8
      "SELECTEDPROFILEINDEX=-1",  // 9
      "SELECTED=0",               // 10
      "SPEEDLIGHTFORALL=0",       // 11
      "ETALONFILENAME=\\a.dezo",  // 12
      "COLOR=255",                // 13
      "[BASELINE]",               // 14
      "LENGTH=500000",            // 15
      "XBASEPOINT=0",             // 16
      "[PROFILE]",                // 17
      "INDXPROFILE=0",            // 18
      "FILENAME=\\a.dezo",        // 19
      "NUMINPB=0",                // 20
      "VISIBLE=1",                // 21
      "[PROFILE]",                // 22
      "INDXPROFILE=1",            // 23
      "FILENAME=\\b.dezo",        // 24
      "NUMINPB=1",                // 25
      "VISIBLE=1",                // 26
      "[SITE]",                   // 27
      "INDX=1",                   // 28
      "TITLE=East",               // 29
      "SELECTEDPROFILEINDEX=-1",  // 30
      "SELECTED=0",               // 31
      "SPEEDLIGHTFORALL=0",       // 32
      "ETALONFILENAME=\\c.dezo",  // 33
      "COLOR=255",                // 34
      "[BASELINE]",               // 35
      "LENGTH=700000",            // 36
      "[PROFILE]",                // 37
      "INDXPROFILE=0",            // 38
      "FILENAME=\\c.dezo",        // 39
      "NUMINPB=2",                // 40
      "VISIBLE=1",                // 41
      "[SITE]",                   // 42
      "INDX=2",                   // 43
      "TITLE=South",              // 44
      "SPEEDLIGHTFORALL=0",       // 45
      "ETALONFILENAME=",          // 46
      "[BASELINE]",               // 47
      "LENGTH=900000",            // 48
      "[REPORTS]",                // 49
      "[3DMODELS]",               // 50
      "[SCANS]",                  // 51
  };
}

// What the good file reads as: each site's title and data files.
const char* const GoodSites = "North: a.dezo b.dezo | East: c.dezo | South:";

using project_file_fixtures::Utf16LeBytes;

QByteArray FileOf(const QStringList& lines) { return Utf16LeBytes(lines.join(QStringLiteral("\r\n")) + "\r\n"); }

// The good file with line n (from 1) replaced, removed or preceded by others.
QByteArray Replaced(int n, const QString& line) {
  QStringList lines = GoodLines();
  lines[n - 1] = line;
  return FileOf(lines);
}
QByteArray Removed(int n) {
  QStringList lines = GoodLines();
  lines.removeAt(n - 1);
  return FileOf(lines);
}
QByteArray Inserted(int before, const QStringList& inserted) {
  QStringList lines = GoodLines();
  for (qsizetype i = inserted.size(); i-- > 0;) lines.insert(before - 1, inserted[i]);
  return FileOf(lines);
}
// The good file's first n lines, each with its line end.
QByteArray FirstLines(int n) { return FileOf(GoodLines().mid(0, n)); }

// "Title: file file | Title: ..." of the project, each site's files sorted; a
// profile whose data file is missing shows its file with "?".
QString SitesOf(const TVandrelProject& project) {
  QStringList sites;
  for (int s = 0; s < project.SitesCount(); ++s) {
    const TSite& site = *project.GetSite(s);
    QStringList files;
    for (int p = 0; p < site.ProfilesCount(); ++p) {
      const QString name = site.Profile(p)->Settings()->GetFileName();
      files << ExtractFileName(name) + (name.startsWith(QLatin1Char('_')) ? "?" : "");
    }
    files.sort();
    sites << (QStringList{site.Title() + QLatin1Char(':')} + files).join(QLatin1Char(' '));
  }
  return sites.join(QStringLiteral(" | "));
}

enum TOutcome { Whole, Damaged, Refused };

struct TCase {
  const char* name;
  QByteArray bytes;
  TOutcome outcome;
  // Damaged: the lines listed, "Line n: text" each; Refused: the message.
  QStringList said;
  // What is read (Whole and Damaged).
  QString sites = GoodSites;
};

std::vector<TCase> Cases() {
  const QString newer =
      "Unable to open the project, the file format does not match.\r\nPlease update the Qel software package";
  QStringList manySites = GoodLines().mid(0, 5);
  for (int i = 0; i < 60; ++i)
    manySites << "[SITE]" << QStringLiteral("INDX=%1").arg(i) << QStringLiteral("TITLE=S%1").arg(i) << "[BASELINE]"
              << "LENGTH=100000";
  manySites << "[REPORTS]" << "[3DMODELS]" << "[SCANS]";
  QStringList noEquals = GoodLines();
  for (int i = 0; i < 35; ++i) noEquals.insert(15, QStringLiteral("junk%1").arg(34 - i));
  QStringList noEqualsSaid;
  for (int i = 0; i < 30; ++i) noEqualsSaid << QStringLiteral("Line %1: junk%2").arg(16 + i).arg(i);
  noEqualsSaid << "... and 5 more lines";
  QByteArray lfOnly = Utf16LeBytes(GoodLines().join('\n') + '\n');
  QByteArray withMark = QByteArray("\xFF\xFE", 2) + FileOf(GoodLines());
  QByteArray cutInALine = FirstLines(19) + Utf16LeBytes("NUMIN");
  QByteArray oddLength = FileOf(GoodLines()).chopped(1);
  QByteArray bigEndian;
  const QByteArray good = FileOf(GoodLines());
  for (qsizetype i = 0; i + 1 < good.size(); i += 2) bigEndian.append(good[i + 1]).append(good[i]);
  QByteArray random;
  for (int i = 0; i < 997; ++i) random.append(static_cast<char>((i * 7919 + 13) % 251));

  QStringList repeatedBlock = GoodLines();
  for (int i = 25; i >= 5; --i) repeatedBlock.insert(26, repeatedBlock[i]);  // lines 6..26 once more
  QStringList repeatedSaid;
  for (int n = 28; n <= 47; ++n) repeatedSaid << QStringLiteral("Line %1: %2").arg(n).arg(repeatedBlock[n - 1]);

  return {
      // ---- read whole
      {"the good file", good, Whole, {}},
      {"lines ending in a line feed", lfOnly, Whole, {}},
      {"a byte-order mark", withMark, Whole, {}},
      {"an older version", Replaced(2, "VERSION=04"), Whole, {}},
      {"a stored site selection out of range", Replaced(5, "SELECTEDSITEINDEX=2147483647"), Whole, {}},
      {"a stored profile selection out of range", Replaced(9, "SELECTEDPROFILEINDEX=2147483647"), Whole, {}},
      {"sixty sites", FileOf(manySites), Whole, {},
       [] {
         QStringList s;
         for (int i = 0; i < 60; ++i) s << QStringLiteral("S%1:").arg(i);
         return s.join(" | ");
       }()},
      {"a data file that is missing", Inserted(47, {"[PROFILE]", "INDXPROFILE=0", "FILENAME=\\d.dezo"}), Whole, {},
       "North: a.dezo b.dezo | East: c.dezo | South: d.dezo?"},

      // ---- refused
      {"an empty file", QByteArray(), Refused, {"Wrong file format"}},
      {"another first line", Removed(1), Refused, {"Wrong file format"}},
      {"UTF-8", GoodLines().join("\r\n").toUtf8(), Refused, {"Wrong file format"}},
      {"UTF-16 big-endian", bigEndian, Refused, {"Wrong file format"}},
      {"random bytes", random, Refused, {"Wrong file format"}},
      {"a newer version", Replaced(2, "VERSION=06"), Refused, {newer}},
      {"a version beyond the format's digits", Replaced(2, "VERSION=5"), Refused, {newer}},
      {"cut before the first site", FirstLines(5), Refused, {"Project does not contain sites"}},
      {"cut inside the version line", FirstLines(1) + Utf16LeBytes("VERS"), Refused, {"Project does not contain sites"}},

      // ---- site indexes
      {"site indexes 0 and 2", Replaced(28, "INDX=2"), Damaged, {"Line 28: INDX=2"}},
      {"a second site without INDX", Removed(28), Damaged, {"Line 28: no INDX line"}},
      {"a first site without INDX", Removed(7), Damaged, {"Line 7: no INDX line"}},
      {"INDX -1", Replaced(28, "INDX=-1"), Damaged, {"Line 28: INDX=-1"}},
      {"INDX 2^31-1", Replaced(28, "INDX=2147483647"), Damaged, {"Line 28: INDX=2147483647"}},
      {"INDX 10^6", Replaced(28, "INDX=1000000"), Damaged, {"Line 28: INDX=1000000"}},
      {"INDX beyond 32 bits", Replaced(28, "INDX=2147483648"), Damaged, {"Line 28: INDX=2147483648"}},
      {"INDX not a number", Replaced(28, "INDX=one"), Damaged, {"Line 28: INDX=one"}},
      {"two blocks with INDX 0",
       Replaced(28, "INDX=0"),
       Damaged,
       {"Line 28: INDX=0", "Line 29: TITLE=East", "Line 30: SELECTEDPROFILEINDEX=-1", "Line 31: SELECTED=0",
        "Line 32: SPEEDLIGHTFORALL=0", "Line 33: ETALONFILENAME=\\c.dezo", "Line 34: COLOR=255",
        "Line 35: [BASELINE]", "Line 36: LENGTH=700000", "Line 43: INDX=2"},
       "North: a.dezo b.dezo c.dezo | South:"},
      {"a site block repeated", FileOf(repeatedBlock), Damaged, repeatedSaid},

      // ---- profile blocks
      {"a profile without INDXPROFILE", Removed(23), Damaged, {"Line 23: no INDXPROFILE line"}},
      {"INDXPROFILE without a value", Replaced(18, "INDXPROFILE"), Damaged, {"Line 18: INDXPROFILE"}},
      {"INDXPROFILE beyond 32 bits", Replaced(18, "INDXPROFILE=99999999999"), Damaged,
       {"Line 18: INDXPROFILE=99999999999"}},
      {"a profile without FILENAME",
       Removed(24),
       Damaged,
       {"Line 22: [PROFILE]", "Line 23: INDXPROFILE=1", "Line 24: no FILENAME line", "Line 24: NUMINPB=1",
        "Line 25: VISIBLE=1"},
       "North: a.dezo | East: c.dezo | South:"},
      {"a profile before any site", Inserted(6, {"[PROFILE]", "INDXPROFILE=0", "FILENAME=\\c.dezo"}), Damaged,
       {"Line 6: [PROFILE]", "Line 7: INDXPROFILE=0", "Line 8: FILENAME=\\c.dezo"}},
      {"one data file twice in a site",
       Replaced(24, "FILENAME=\\a.dezo"),
       Damaged,
       {"Line 22: [PROFILE]", "Line 23: INDXPROFILE=1", "Line 24: FILENAME=\\a.dezo", "Line 25: NUMINPB=1",
        "Line 26: VISIBLE=1"},
       "North: a.dezo | East: c.dezo | South:"},
      {"a second FILENAME in a profile", Inserted(20, {"FILENAME=\\c.dezo"}), Damaged,
       {"Line 20: FILENAME=\\c.dezo"}},

      // ---- values
      {"a bad value in site 2 of 3", Replaced(32, "SPEEDLIGHTFORALL=fast"), Damaged,
       {"Line 32: SPEEDLIGHTFORALL=fast"}},
      {"a bad value in a base line", Replaced(36, "LENGTH=7e5"), Damaged, {"Line 36: LENGTH=7e5"}},
      {"a base line beyond 32 bits", Replaced(15, "LENGTH=99999999999"), Damaged, {"Line 15: LENGTH=99999999999"}},
      {"a bad value in a profile", Replaced(40, "NUMINPB=x"), Damaged, {"Line 40: NUMINPB=x"}},
      {"a bad value in the project", Replaced(5, "SELECTEDSITEINDEX=one"), Damaged,
       {"Line 5: SELECTEDSITEINDEX=one"}},
      {"a GPS reference beyond 64 bits", Inserted(6, {"X00GPS=99999999999999999999"}), Damaged,
       {"Line 6: X00GPS=99999999999999999999"}},
      {"a second title", Inserted(9, {"TITLE=Again"}), Damaged, {"Line 9: TITLE=Again"}},

      // ---- lines and sections
      {"a line without '='", Replaced(20, "NUMINPB0"), Damaged, {"Line 20: NUMINPB0"}},
      {"an empty line", Inserted(11, {""}), Damaged, {"Line 11: "}},
      {"thirty-five lines without '='", FileOf(noEquals), Damaged, noEqualsSaid},
      {"a section of no known kind", Inserted(27, {"[NOTES]", "TEXT=1"}), Damaged,
       {"Line 27: [NOTES]", "Line 28: TEXT=1"}},
      {"no VERSION line", Removed(2), Damaged, {"Line 2: no VERSION line"}},
      {"no [PROJECT] line", Removed(3), Damaged, {"Line 3: no [PROJECT] line"}},
      {"a repeated report", Inserted(50, {"REPORT=/r/x.mpreport", "REPORT=/r/x.mpreport"}), Damaged,
       {"Line 51: REPORT=/r/x.mpreport"}},
      {"a model rectangle without its model", Inserted(51, {"XMIN=1000000"}), Damaged, {"Line 51: XMIN=1000000"}},

      // ---- cut short
      // A cut at a line end leaves out the sections every file ends with.
      {"cut after a whole profile", FirstLines(41), Damaged,
       {"Line 42: no [REPORTS] line", "Line 42: no [3DMODELS] line", "Line 42: no [SCANS] line"},
       "North: a.dezo b.dezo | East: c.dezo"},
      {"cut after the reports", FirstLines(49), Damaged, {"Line 50: no [3DMODELS] line", "Line 50: no [SCANS] line"}},
      {"cut after the models", FirstLines(50), Damaged, {"Line 51: no [SCANS] line"}},
      {"cut after [PROFILE]",
       FirstLines(22),
       Damaged,
       {"Line 22: [PROFILE]", "Line 23: no INDXPROFILE line", "Line 23: no [REPORTS] line",
        "Line 23: no [3DMODELS] line", "Line 23: no [SCANS] line", "Line 24: no FILENAME line"},
       "North: a.dezo"},
      {"cut inside a line",
       cutInALine,
       Damaged,
       {"Line 20: NUMIN", "Line 20: no [REPORTS] line", "Line 20: no [3DMODELS] line", "Line 20: no [SCANS] line"},
       "North: a.dezo"},
      {"an odd number of bytes", oddLength, Damaged, {"Line 51: [SCANS]", "Line 51: no [SCANS] line"}},
      // Older versions may end without them.
      {"an older version cut after a whole site", [] {
         QStringList lines = GoodLines().mid(0, 48);
         lines[1] = "VERSION=04";
         return FileOf(lines);
       }(), Whole, {}},
  };
}

class DamagedProjectFiles : public ::testing::Test {
protected:
  void SetUp() override {
    TDialogScript::Reset();
    for (const char* name : {"a.dezo", "b.dezo", "c.dezo"}) {
      QFile file(dir.filePath(name));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(project_file_fixtures::OdometerDataFile());
    }
  }
  void TearDown() override { TDialogScript::Reset(); }
  QByteArray Bytes(const QString& path) const {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
  }
  QTemporaryDir dir;
};

TEST_F(DamagedProjectFiles, EachIsReadWholeOrWithoutTheLinesItNamesOrRefused) {
  const std::vector<TCase> cases = Cases();
  EXPECT_GE(cases.size(), 40u);
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDialogScript::Reset();
    const QString path = dir.filePath(QStringLiteral("case%1.mpsgpr").arg(++n));
    {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(c.bytes);
    }
    TFakeProjectFileWindow window;
    window.SetCaption(QStringLiteral("project1.mpsgpr"));  // as a new window is named
    TNullProjectFileShell reading;
    if (c.outcome == Refused) TDialogScript::QueueAnswer(mrOk);
    const TProjectRead result = window.Open(reading, path);
    const bool read = result.Ok;

    std::vector<QString> messages;
    for (const TShownDialog& shown : TDialogScript::Shown())
      if (shown.Kind == dkMessageBox) messages.push_back(shown.Text);
    // The window shows what a damaged file was read without once it shows the project.
    if (result.Damaged()) messages.push_back(result.DamageMessage);
    switch (c.outcome) {
      case Whole:
        EXPECT_TRUE(read);
        EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
        EXPECT_EQ(window.Caption(), path);
        EXPECT_FALSE(window.isNewPrj());
        break;
      case Refused:
        EXPECT_FALSE(read);
        EXPECT_EQ(messages, std::vector<QString>{c.said.front()});
        break;
      case Damaged:
        EXPECT_TRUE(read);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].toStdString(),
                  ("The project file " + path + " is damaged; it was read without these lines:\r\n" +
                   c.said.join("\r\n") + "\r\nThe project has no file name now: Save asks where to save it.")
                      .toStdString());
        EXPECT_EQ(window.Caption(), QStringLiteral("project1.mpsgpr"));
        EXPECT_TRUE(window.isNewPrj());
        break;
    }
    if (read) {
      EXPECT_EQ(SitesOf(*window.prj).toStdString(), c.sites.toStdString());
      EXPECT_FALSE(window.prj->isChange);
    }
    if (c.outcome != Damaged) continue;

    // Save as the Save command runs it: the window has no file name, so the
    // save dialog asks, and the damaged file stays as it was.
    TProjectFileDialogs saving;
    const QString savedAs = dir.filePath(QStringLiteral("saved%1.mpsgpr").arg(n));
    TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{savedAs}});
    EXPECT_TRUE(window.Save(saving, window.isNewPrj(), false));
    ASSERT_EQ(TDialogScript::Shown().back().Kind, dkSaveFile);
    EXPECT_EQ(Bytes(path), c.bytes);
    EXPECT_TRUE(QFileInfo::exists(savedAs));
    EXPECT_EQ(TDialogScript::Pending(), 0);
  }
}

// Each refused file is left as it was.
TEST_F(DamagedProjectFiles, ARefusedFileIsLeftAsItWas) {
  for (const TCase& c : Cases()) {
    if (c.outcome != Refused) continue;
    SCOPED_TRACE(c.name);
    TDialogScript::Reset();
    const QString path = dir.filePath(QStringLiteral("refused.mpsgpr"));
    {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(c.bytes);
    }
    TFakeProjectFileWindow window;
    window.prj->isChange = true;
    TNullProjectFileShell shell;
    TDialogScript::QueueAnswer(mrOk);
    EXPECT_FALSE(window.Open(shell, path).Ok);
    EXPECT_TRUE(window.prj->isChange) << "the window's project is as it was";
    EXPECT_EQ(window.prj->SitesCount(), 1);
    EXPECT_EQ(window.prj->GetSite(0)->ProfilesCount(), 0);
    EXPECT_EQ(Bytes(path), c.bytes);
  }
}

// A background picture the project names but that cannot be read is named in
// the message; its name and placement stay, so that a save keeps them.
TEST_F(DamagedProjectFiles, AnUnreadableBackgroundPictureIsNamedAndKept) {
  {
    QFile picture(dir.filePath("plan.jpg"));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write("\xFF\xD8\xFF\xE0 not a whole picture");
  }
  const QString path = dir.filePath("p.mpsgpr");
  const QByteArray bytes = Inserted(6, {"BACKPLANEFILENAME=\\plan.jpg", "BACKPLANESCALE=25000", "BACKPLANEX=12"});
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  TFakeProjectFileWindow window;
  window.SetCaption(QStringLiteral("project1.mpsgpr"));
  TNullProjectFileShell reading;
  const TProjectRead read = window.Open(reading, path);
  ASSERT_TRUE(read.Ok);
  EXPECT_TRUE(TDialogScript::Shown().empty());
  EXPECT_TRUE(read.DamageMessage.contains("\r\nLine 6: BACKPLANEFILENAME=\\plan.jpg\r\n"))
      << read.DamageMessage.toStdString();
  EXPECT_EQ(read.Background, dir.filePath("plan.jpg"));
  EXPECT_FALSE(read.BackgroundShown);
  EXPECT_FALSE(window.prj->BackBMPplane);
  EXPECT_EQ(window.prj->BackBMPplaneFileName, dir.filePath("plan.jpg"));
  EXPECT_EQ(window.prj->XReper, 12);

  TProjectFileDialogs saving;
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{dir.filePath("saved.mpsgpr")}});
  ASSERT_TRUE(window.Save(saving, window.isNewPrj(), false));
  EXPECT_EQ(Bytes(path), bytes);
  const QByteArray saved = Bytes(dir.filePath("saved.mpsgpr"));
  EXPECT_TRUE(saved.contains(Utf16LeBytes("BACKPLANEFILENAME=" + dir.filePath("plan.jpg") + "\r\nBACKPLANESCALE=25000\r\n")));
}

}  // namespace
}  // namespace project_file_damage_test
