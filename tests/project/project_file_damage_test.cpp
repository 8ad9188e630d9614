// Damaged project files, generated small from one good file of three sites
// (every line as the writer writes it): each is read whole, or read without
// the lines it cannot take (one message names the file and each of them, and
// what is missing, and the window keeps no file name, so that Save asks where
// to write and the damaged file stays as it was), or refused with a message.
// None ends the reader.

#include "project/project_file.h"

#include "platform/rtl/paths.h"
#include "platform/ui/dialog_script.h"
#include "profiledata/setting_data.h"
#include "project/planning_shell.h"
#include "project/profile.h"
#include "project/project_file_host.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/platform/peak_memory.h"
#include "tests/project/project_file_fixtures.h"
#include "tests/project/project_file_window_fake.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace project_file_damage_test {
namespace {

// The good file, every line as the writer writes it; its line numbers (from
// 1) are the ones the cases name.
QStringList GoodLines() {
  // Many cases name these lines by number, so adding or removing one here shifts them. Files are
  // given as "\name", relative to the project file's folder, where the fixture writes a.dezo,
  // b.dezo and c.dezo. Each base line agrees with itself: LENGTH=500000 goes with an end point
  // 500000 away along X.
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
      "YBASEPOINT=0",             // 17
      "XENDPOINT=500000",         // 18
      "YENDPOINT=0",              // 19
      "AZIMUTHBASELINE=9000000",  // 20
      "[PROFILE]",                // 21
      "INDXPROFILE=0",            // 22
      "FILENAME=\\a.dezo",        // 23
      "NUMINPB=0",                // 24
      "VISIBLE=1",                // 25
      "[PROFILE]",                // 26
      "INDXPROFILE=1",            // 27
      "FILENAME=\\b.dezo",        // 28
      "NUMINPB=1",                // 29
      "VISIBLE=0",                // 30
      "[SITE]",                   // 31
      "INDX=1",                   // 32
      "TITLE=East",               // 33
      "SELECTEDPROFILEINDEX=-1",  // 34
      "SELECTED=0",               // 35
      "SPEEDLIGHTFORALL=0",       // 36
      "ETALONFILENAME=\\c.dezo",  // 37
      "COLOR=255",                // 38
      "[BASELINE]",               // 39
      "LENGTH=700000",            // 40
      "XBASEPOINT=0",             // 41
      "YBASEPOINT=0",             // 42
      "XENDPOINT=700000",         // 43
      "YENDPOINT=0",              // 44
      "AZIMUTHBASELINE=9000000",  // 45
      "[PROFILE]",                // 46
      "INDXPROFILE=0",            // 47
      "FILENAME=\\c.dezo",        // 48
      "NUMINPB=2",                // 49
      "VISIBLE=1",                // 50
      "[SITE]",                   // 51
      "INDX=2",                   // 52
      "TITLE=South",              // 53
      "SELECTEDPROFILEINDEX=-1",  // 54
      "SELECTED=0",               // 55
      "SPEEDLIGHTFORALL=0",       // 56
      "ETALONFILENAME=",          // 57
      "COLOR=255",                // 58
      "[BASELINE]",               // 59
      "LENGTH=900000",            // 60
      "XBASEPOINT=0",             // 61
      "YBASEPOINT=0",             // 62
      "XENDPOINT=900000",         // 63
      "YENDPOINT=0",              // 64
      "AZIMUTHBASELINE=9000000",  // 65
      "[REPORTS]",                // 66
      "[3DMODELS]",               // 67
      "[SCANS]",                  // 68
  };
}

// What the good file reads as: each site's title and data files.
const char* const GoodSites = "North: a.dezo b.dezo | East: c.dezo | South:";

using project_file_fixtures::Utf16LeBytes;

// The last line gets a line end too. Without it the reader would take the file as cut inside that
// line.
QByteArray FileOf(const QStringList& lines) { return Utf16LeBytes(lines.join(QStringLiteral("\r\n")) + "\r\n"); }

// The good file with lines n (from 1) replaced, removed or preceded by others.
QByteArray Replaced(std::initializer_list<std::pair<int, QString>> replaced, const QString& version = "05") {
  QStringList lines = GoodLines();
  lines[1] = "VERSION=" + version;
  for (const auto& [n, line] : replaced) lines[n - 1] = line;
  return FileOf(lines);
}
QByteArray Replaced(int n, const QString& line) { return Replaced({{n, line}}); }
QByteArray Removed(std::initializer_list<int> removed, const QString& version = "05") {
  QStringList lines = GoodLines();
  lines[1] = "VERSION=" + version;
  for (auto n = std::rbegin(removed); n != std::rend(removed); ++n) lines.removeAt(*n - 1);
  return FileOf(lines);
}
QByteArray Removed(int n) { return Removed({n}); }
QByteArray Inserted(int before, const QStringList& inserted) {
  QStringList lines = GoodLines();
  for (qsizetype i = inserted.size(); i-- > 0;) lines.insert(before - 1, inserted[i]);
  return FileOf(lines);
}
// The good file's first n lines, each with its line end.
QByteArray FirstLines(int n) { return FileOf(GoodLines().mid(0, n)); }

// A site block as the writer writes it, of no profile.
QStringList SiteLines(int indx, const QString& title) {
  // Every key that version 05 requires is here, and the end point agrees with LENGTH, so a block
  // of these lines adds no damage of its own.
  return {"[SITE]", QStringLiteral("INDX=%1").arg(indx), "TITLE=" + title, "SELECTEDPROFILEINDEX=-1", "SELECTED=0",
          "SPEEDLIGHTFORALL=0", "ETALONFILENAME=", "COLOR=255", "[BASELINE]", "LENGTH=100000", "XBASEPOINT=0",
          "YBASEPOINT=0", "XENDPOINT=100000", "YENDPOINT=0", "AZIMUTHBASELINE=9000000"};
}

// "Title: file file | Title: ..." of the project, each site's files sorted; a
// profile whose data file is missing shows its file with "?".
QString SitesOf(const TVandrelProject& project) {
  // Files are shown by name only and sorted, so a difference in folder or in profile order is not
  // seen by this check.
  QStringList sites;
  for (int s = 0; s < project.SitesCount(); ++s) {
    const TSite& site = *project.GetSite(s);
    QStringList files;
    for (int p = 0; p < site.ProfilesCount(); ++p) {
      const QString name = site.Profile(p)->Settings()->GetFileName();
      // The mark of a missing file stands before the whole path, so taking the file name drops it
      // and "?" stands in its place: "_/tmp/t/d.dezo" shows as "d.dezo?".
      files << ExtractFileName(name) + (name.startsWith(QLatin1Char('_')) ? "?" : "");
    }
    files.sort();
    // The title is joined with its files, so a site without any shows as "South:" with no space
    // after it.
    sites << (QStringList{site.Title() + QLatin1Char(':')} + files).join(QLatin1Char(' '));
  }
  return sites.join(QStringLiteral(" | "));
}

// Whole means no message at all. Damaged means the project is read and one message lists what was
// left out. Refused means the window's own project stays.
enum TOutcome { Whole, Damaged, Refused };

// One file and what must come of it. A Refused case leaves sites at its default, which is not
// looked at since nothing is read.
struct TCase {
  const char* name;
  QByteArray bytes;
  TOutcome outcome;
  // Damaged: the lines listed, "Line n: text" each; Refused: the message.
  QStringList said;
  // What is read (Whole and Damaged).
  QString sites = GoodSites;
};

// The message refusing a file that is no project file; "%1" stands for the file.
const QString notAProject =
    QStringLiteral("%1\r\nWrong file format: a project file starts with the line [MSGPRVERSION].");

std::vector<TCase> Cases() {
  const QString newer =
      "Unable to open the project, the file format does not match.\r\nPlease update the Qel software package";
  // The good file's project lines, then sixty sites in place of its three, then the closing
  // sections that version 05 requires.
  QStringList manySites = GoodLines().mid(0, 5);
  for (int i = 0; i < 60; ++i) manySites << SiteLines(i, QStringLiteral("S%1").arg(i));
  manySites << "[REPORTS]" << "[3DMODELS]" << "[SCANS]";
  QStringList noEquals = GoodLines();
  for (int i = 0; i < 35; ++i) noEquals.insert(15, QStringLiteral("junk%1").arg(34 - i));
  QStringList noEqualsSaid;
  // The message lists thirty lines and counts the rest: of 35 junk lines it names 16 to 45 and
  // closes with "... and 5 more lines".
  for (int i = 0; i < 30; ++i) noEqualsSaid << QStringLiteral("Line %1: junk%2").arg(16 + i).arg(i);
  noEqualsSaid << "... and 5 more lines";
  QByteArray lfOnly = Utf16LeBytes(GoodLines().join('\n') + '\n');
  QByteArray withMark = QByteArray("\xFF\xFE", 2) + FileOf(GoodLines());
  QByteArray cutInALine = FirstLines(23) + Utf16LeBytes("NUMIN");
  QByteArray oddLength = FileOf(GoodLines()).chopped(1);
  QByteArray bigEndian;
  const QByteArray good = FileOf(GoodLines());
  // Swaps the two bytes of each character.
  for (qsizetype i = 0; i + 1 < good.size(); i += 2) bigEndian.append(good[i + 1]).append(good[i]);
  QByteArray random;
  // The bytes come from a formula and not from a random source, so a failure repeats on every run.
  for (int i = 0; i < 997; ++i) random.append(static_cast<char>((i * 7919 + 13) % 251));

  QStringList repeatedBlock = GoodLines();
  for (int i = 29; i >= 5; --i) repeatedBlock.insert(30, repeatedBlock[i]);  // lines 6..30 once more
  QStringList repeatedSaid;
  // The copy's [SITE] line, 31, is not listed, but the rest is. The repeated INDX=0 leads back to
  // the first site, which has its keys and both data files already, so the profile blocks are
  // refused too. In the case of two blocks with INDX 0, the second one's c.dezo is new to the
  // first site and is therefore read into it.
  for (int n = 32; n <= 55; ++n) repeatedSaid << QStringLiteral("Line %1: %2").arg(n).arg(repeatedBlock[n - 1]);

  // Keys that older versions wrote, which the writer no longer does.
  QStringList olderKeys = GoodLines();
  // The later index is used first, so that index 13 still means the place after the first site's
  // COLOR line. Index 25 is the place after the first profile's VISIBLE line.
  olderKeys.insert(25, "PROFILEPXTO1M=12.5");
  olderKeys.insert(25, "STARTXSHIFT=100");
  olderKeys.insert(13, "ETALONPXTO1M=2.5");

  return {
      // ---- read whole
      {"the good file", good, Whole, {}},
      {"lines ending in a line feed", lfOnly, Whole, {}},
      {"a byte-order mark", withMark, Whole, {}},
      {"an older version", Replaced(2, "VERSION=04"), Whole, {}},
      // The writer of older versions did not write every key this one does.
      {"an older version without the keys this one writes", Removed({9, 10, 16, 17, 18, 19, 20, 29, 30, 58}, "04"),
       Whole, {}},
      {"keys older versions wrote", FileOf(olderKeys), Whole, {}},
      {"a stored site selection out of range", Replaced(5, "SELECTEDSITEINDEX=2147483647"), Whole, {}},
      {"a stored profile selection out of range", Replaced(9, "SELECTEDPROFILEINDEX=2147483647"), Whole, {}},
      {"a base line along -X", Replaced({{63, "XENDPOINT=-900000"}, {65, "AZIMUTHBASELINE=63000000"}}), Whole, {}},
      {"sixty sites", FileOf(manySites), Whole, {},
       [] {
         // Sites without files, so each shows as its title and a colon: "S0: | S1: | ...".
         QStringList s;
         for (int i = 0; i < 60; ++i) s << QStringLiteral("S%1:").arg(i);
         return s.join(" | ");
       }()},
      {"a data file that is missing",
       Inserted(66, {"[PROFILE]", "INDXPROFILE=0", "FILENAME=\\d.dezo", "NUMINPB=-1", "VISIBLE=1"}), Whole, {},
       "North: a.dezo b.dezo | East: c.dezo | South: d.dezo?"},
      // A multichannel file's block has no VISIBLE: one that is missing may
      // have been one.
      {"a data file that is missing, its block without VISIBLE",
       Inserted(66, {"[PROFILE]", "INDXPROFILE=0", "FILENAME=\\d.frn", "NUMINPB=-1"}), Whole, {},
       "North: a.dezo b.dezo | East: c.dezo | South: d.frn?"},

      // ---- refused
      {"an empty file", QByteArray(), Refused, {notAProject}},
      {"another first line", Removed(1), Refused, {notAProject}},
      {"UTF-8", GoodLines().join("\r\n").toUtf8(), Refused, {notAProject}},
      {"UTF-16 big-endian", bigEndian, Refused, {notAProject}},
      {"random bytes", random, Refused, {notAProject}},
      {"a first line longer than the one it starts as", Replaced(1, "[MSGPRVERSION]X"), Refused, {notAProject}},
      {"a newer version", Replaced(2, "VERSION=06"), Refused, {newer}},
      {"a version beyond the format's digits", Replaced(2, "VERSION=5"), Refused, {newer}},
      {"cut before the first site", FirstLines(5), Refused, {"Project does not contain sites"}},
      {"cut inside the version line", FirstLines(1) + Utf16LeBytes("VERS"), Refused, {"Project does not contain sites"}},

      // ---- site indexes
      {"site indexes 0 and 2", Replaced(32, "INDX=2"), Damaged, {"Line 32: INDX=2"}},
      {"a second site without INDX", Removed(32), Damaged, {"Line 32: no INDX line"}},
      {"a first site without INDX", Removed(7), Damaged, {"Line 7: no INDX line"}},
      {"INDX -1", Replaced(32, "INDX=-1"), Damaged, {"Line 32: INDX=-1"}},
      {"INDX 2^31-1", Replaced(32, "INDX=2147483647"), Damaged, {"Line 32: INDX=2147483647"}},
      {"INDX 10^6", Replaced(32, "INDX=1000000"), Damaged, {"Line 32: INDX=1000000"}},
      {"INDX beyond 32 bits", Replaced(32, "INDX=2147483648"), Damaged, {"Line 32: INDX=2147483648"}},
      {"INDX not a number", Replaced(32, "INDX=one"), Damaged, {"Line 32: INDX=one"}},
      {"two blocks with INDX 0",
       Replaced(32, "INDX=0"),
       Damaged,
       {"Line 32: INDX=0", "Line 33: TITLE=East", "Line 34: SELECTEDPROFILEINDEX=-1", "Line 35: SELECTED=0",
        "Line 36: SPEEDLIGHTFORALL=0", "Line 37: ETALONFILENAME=\\c.dezo", "Line 38: COLOR=255",
        "Line 39: [BASELINE]", "Line 40: LENGTH=700000", "Line 41: XBASEPOINT=0", "Line 42: YBASEPOINT=0",
        "Line 43: XENDPOINT=700000", "Line 44: YENDPOINT=0", "Line 45: AZIMUTHBASELINE=9000000", "Line 52: INDX=2"},
       "North: a.dezo b.dezo c.dezo | South:"},
      {"a site block repeated", FileOf(repeatedBlock), Damaged, repeatedSaid},

      // ---- profile blocks
      {"a profile without INDXPROFILE", Removed(27), Damaged, {"Line 27: no INDXPROFILE line"}},
      {"INDXPROFILE without a value", Replaced(22, "INDXPROFILE"), Damaged, {"Line 22: INDXPROFILE"}},
      {"INDXPROFILE beyond 32 bits", Replaced(22, "INDXPROFILE=99999999999"), Damaged,
       {"Line 22: INDXPROFILE=99999999999"}},
      {"a profile without FILENAME",
       Removed(28),
       Damaged,
       {"Line 26: [PROFILE]", "Line 27: INDXPROFILE=1", "Line 28: NUMINPB=1", "Line 28: no FILENAME line",
        "Line 29: VISIBLE=0"},
       "North: a.dezo | East: c.dezo | South:"},
      {"a profile before any site", Inserted(6, {"[PROFILE]", "INDXPROFILE=0", "FILENAME=\\c.dezo"}), Damaged,
       {"Line 6: [PROFILE]", "Line 7: INDXPROFILE=0", "Line 8: FILENAME=\\c.dezo"}},
      {"one data file twice in a site",
       Replaced(28, "FILENAME=\\a.dezo"),
       Damaged,
       {"Line 26: [PROFILE]", "Line 27: INDXPROFILE=1", "Line 28: FILENAME=\\a.dezo", "Line 29: NUMINPB=1",
        "Line 30: VISIBLE=0"},
       "North: a.dezo | East: c.dezo | South:"},
      {"a second FILENAME in a profile", Inserted(24, {"FILENAME=\\c.dezo"}), Damaged,
       {"Line 24: FILENAME=\\c.dezo"}},

      // ---- values
      {"a bad value in site 2 of 3", Replaced(36, "SPEEDLIGHTFORALL=fast"), Damaged,
       {"Line 36: SPEEDLIGHTFORALL=fast"}},
      {"a bad value in a base line", Replaced(40, "LENGTH=7e5"), Damaged, {"Line 40: LENGTH=7e5"}},
      {"a base line beyond 32 bits", Replaced(15, "LENGTH=99999999999"), Damaged, {"Line 15: LENGTH=99999999999"}},
      {"a bad value in a profile", Replaced(49, "NUMINPB=x"), Damaged, {"Line 49: NUMINPB=x"}},
      {"a bad value in the project", Replaced(5, "SELECTEDSITEINDEX=one"), Damaged,
       {"Line 5: SELECTEDSITEINDEX=one"}},
      {"a GPS reference beyond 64 bits", Inserted(6, {"X00GPS=99999999999999999999"}), Damaged,
       {"Line 6: X00GPS=99999999999999999999"}},
      {"a second title", Inserted(9, {"TITLE=Again"}), Damaged, {"Line 9: TITLE=Again"}},
      // Values out of what the writer writes.
      {"VISIBLE not 0 or 1", Replaced(25, "VISIBLE=abc"), Damaged, {"Line 25: VISIBLE=abc"}},
      {"a negative length", Replaced(15, "LENGTH=-500000"), Damaged, {"Line 15: LENGTH=-500000"}},
      {"a negative wave speed", Replaced(11, "SPEEDLIGHTFORALL=-120"), Damaged, {"Line 11: SPEEDLIGHTFORALL=-120"}},
      {"an old reference factor that is no number", Inserted(13, {"ETALONPXTO1M=NAN"}), Damaged,
       {"Line 13: ETALONPXTO1M=NAN"}},
      // A base line's lines that do not describe one line: those a save would
      // write otherwise.
      {"an end point behind the base point", Replaced(18, "XENDPOINT=-500000"), Damaged,
       {"Line 18: XENDPOINT=-500000"}},
      {"an end point off the line", Replaced(19, "YENDPOINT=-500000"), Damaged,
       {"Line 15: LENGTH=500000", "Line 18: XENDPOINT=500000", "Line 19: YENDPOINT=-500000"}},

      // ---- keys
      // One bit flipped in a key makes a key no block holds, and its block
      // lacks the key it was.
      {"a flipped bit in a site key", Replaced(36, "SPEEDLIGXTFORALL=77"), Damaged,
       {"Line 36: SPEEDLIGXTFORALL=77", "Line 36: no SPEEDLIGHTFORALL line"}},
      {"a flipped bit in a base-line key", Replaced(40, "LENGTX=700000"), Damaged,
       {"Line 40: LENGTX=700000", "Line 40: no LENGTH line"}},
      {"a flipped bit in a profile key", Replaced(30, "VISIBLX=0"), Damaged,
       {"Line 30: VISIBLX=0", "Line 30: no VISIBLE line"}},
      {"a flipped bit in a project key", Replaced(5, "SELECTEDSITEINDEY=1"), Damaged,
       {"Line 5: SELECTEDSITEINDEY=1", "Line 5: no SELECTEDSITEINDEX line"}},
      {"a key flipped into another of its block", Replaced(16, "YBASEPOINT=0"), Damaged,
       {"Line 16: no XBASEPOINT line", "Line 17: YBASEPOINT=0"}},
      {"a flipped bit in a report key", Inserted(67, {"REPORU=/r/x.mpreport"}), Damaged,
       {"Line 67: REPORU=/r/x.mpreport"}},
      {"a flipped bit in a slice key", Inserted(69, {"SLICD=/s/SLICE_X=0_Y=0_Z=50_W=100_H=200_.png"}), Damaged,
       {"Line 69: SLICD=/s/SLICE_X=0_Y=0_Z=50_W=100_H=200_.png"}},
      {"a flipped bit in a model key", Inserted(68, {"3DMODEM=/m/a.mp3dmodel"}), Damaged,
       {"Line 68: 3DMODEM=/m/a.mp3dmodel"}},
      // A key the writer always writes, missing: named where it goes.
      {"no NAME", Removed(4), Damaged, {"Line 4: no NAME line"}},
      {"no COLOR in a site", Removed(13), Damaged, {"Line 13: no COLOR line"}},
      {"no TITLE in a site", Removed(53), Damaged, {"Line 53: no TITLE line"}, "North: a.dezo b.dezo | East: c.dezo | Site3:"},
      {"no AZIMUTHBASELINE in a base line", Removed(20), Damaged, {"Line 20: no AZIMUTHBASELINE line"}},
      {"no NUMINPB in a profile", Removed(24), Damaged, {"Line 24: no NUMINPB line"}},
      {"no VISIBLE in a profile", Removed(25), Damaged, {"Line 25: no VISIBLE line"}},
      {"a site without its base line", Removed({59, 60, 61, 62, 63, 64, 65}), Damaged, {"Line 59: no [BASELINE] line"}},

      // ---- lines and sections
      {"a line without '='", Replaced(24, "NUMINPB0"), Damaged, {"Line 24: NUMINPB0", "Line 24: no NUMINPB line"}},
      {"an empty line", Inserted(11, {""}), Damaged, {"Line 11: "}},
      {"thirty-five lines without '='", FileOf(noEquals), Damaged, noEqualsSaid},
      {"a section of no known kind", Inserted(31, {"[NOTES]", "TEXT=1"}), Damaged,
       {"Line 31: [NOTES]", "Line 32: TEXT=1"}},
      {"no VERSION line", Removed(2), Damaged, {"Line 2: no VERSION line"}},
      {"no [PROJECT] line", Removed(3), Damaged, {"Line 3: no [PROJECT] line"}},
      {"a repeated report", Inserted(67, {"REPORT=/r/x.mpreport", "REPORT=/r/x.mpreport"}), Damaged,
       {"Line 68: REPORT=/r/x.mpreport"}},
      {"a model rectangle without its model", Inserted(68, {"XMIN=1000000"}), Damaged, {"Line 68: XMIN=1000000"}},
      {"a model rectangle of all four lines", Inserted(68, {"3DMODEL=/m/a.mp3dmodel", "XMIN=0", "XMAX=1000000",
                                                            "YMIN=0", "YMAX=2000000", "3DMODEL=/m/b.mp3dmodel"}),
       Whole, {}},
      {"a model rectangle without two of its lines",
       Inserted(68, {"3DMODEL=/m/a.mp3dmodel", "XMIN=1000000", "YMAX=-2500000"}), Damaged,
       {"Line 70: no XMAX line", "Line 70: no YMIN line"}},
      {"a model rectangle with a key twice",
       Inserted(68, {"3DMODEL=/m/a.mp3dmodel", "XMIN=1000000", "XMIN=0", "YMIN=0", "YMAX=0"}), Damaged,
       {"Line 70: XMIN=0", "Line 70: no XMAX line"}},

      // ---- cut short
      // A cut at a line end leaves out the sections every file ends with.
      {"cut after a whole profile", FirstLines(50), Damaged,
       {"Line 51: no [REPORTS] line", "Line 51: no [3DMODELS] line", "Line 51: no [SCANS] line"},
       "North: a.dezo b.dezo | East: c.dezo"},
      {"cut after the reports", FirstLines(66), Damaged, {"Line 67: no [3DMODELS] line", "Line 67: no [SCANS] line"}},
      {"cut after the models", FirstLines(67), Damaged, {"Line 68: no [SCANS] line"}},
      {"cut after [PROFILE]",
       FirstLines(26),
       Damaged,
       {"Line 26: [PROFILE]", "Line 27: no INDXPROFILE line", "Line 27: no [REPORTS] line",
        "Line 27: no [3DMODELS] line", "Line 27: no [SCANS] line", "Line 28: no FILENAME line"},
       "North: a.dezo"},
      {"cut inside a site's keys", FirstLines(10), Damaged,
       {"Line 11: no SPEEDLIGHTFORALL line", "Line 11: no ETALONFILENAME line", "Line 11: no COLOR line",
        "Line 11: no [BASELINE] line", "Line 11: no [REPORTS] line", "Line 11: no [3DMODELS] line",
        "Line 11: no [SCANS] line"},
       "North:"},
      {"cut inside a line",
       cutInALine,
       Damaged,
       {"Line 24: NUMIN", "Line 24: no NUMINPB line", "Line 24: no [REPORTS] line", "Line 24: no [3DMODELS] line",
        "Line 24: no [SCANS] line", "Line 24: no VISIBLE line"},
       "North: a.dezo"},
      {"an odd number of bytes", oddLength, Damaged, {"Line 68: [SCANS]", "Line 68: no [SCANS] line"}},
      // Older versions may end without them.
      {"an older version cut after a whole site", [] {
         // Sixty lines end at South's LENGTH line, so five base-line keys are absent along with
         // the three closing sections.
         QStringList lines = GoodLines().mid(0, 60);
         // The version makes the difference: the same absences in a file marked 05 would be listed
         // as damage.
         lines[1] = "VERSION=04";
         return FileOf(lines);
       }(), Whole, {}},
  };
}

// Keeps the data files and the project files in one folder, because the names in the project files
// are relative to it. No d.dezo or d.frn is written; the cases of a missing data file rely on
// that.
class DamagedProjectFiles : public ::testing::Test {
protected:
  void SetUp() override {
    // The script's answers and record are shared by the whole process. Resetting before and after
    // keeps a leftover answer from being taken by another test.
    TDialogScript::Reset();
    for (const char* name : {"a.dezo", "b.dezo", "c.dezo"}) {
      QFile file(dir.filePath(name));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      // Real data files are needed: one that was not found would show with a "?" in SitesOf.
      file.write(project_file_fixtures::OdometerDataFile());
    }
  }
  void TearDown() override { TDialogScript::Reset(); }
  // A file that cannot be opened gives "<absent>", which no case's bytes equal, so a deleted
  // project file is told from an emptied one.
  QByteArray Bytes(const QString& path) const {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
  }
  QTemporaryDir dir;
};

// For each case: write the file, open it in a fresh window, gather the messages, compare them with
// the outcome, then compare the sites. A damaged file is also saved, to show that the save goes to
// another place.
TEST_F(DamagedProjectFiles, EachIsReadWholeOrWithoutTheLinesItNamesOrRefused) {
  const std::vector<TCase> cases = Cases();
  // Notices if the table shrinks by accident, since a loop over fewer cases would still pass.
  EXPECT_GE(cases.size(), 70u);
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDialogScript::Reset();
    // Every case has a file of its own, so a save or a read cannot meet what an earlier case left.
    const QString path = dir.filePath(QStringLiteral("case%1.mpsgpr").arg(++n));
    {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(c.bytes);
    }
    TFakeProjectFileWindow window;
    // Set beforehand so that a change can be seen: a whole read puts the path here, a damaged one
    // has to leave it alone.
    window.SetCaption(QStringLiteral("project1.mpsgpr"));  // as a new window is named
    TNullProjectFileShell reading;
    // Only a refusal shows a message box during Open and so needs an answer. The text about damage
    // comes back in the result instead.
    if (c.outcome == Refused) TDialogScript::QueueAnswer(mrOk);
    const TProjectRead result = window.Open(reading, path);
    const bool read = result.Ok;

    std::vector<QString> messages;
    // Message boxes are picked out by kind, so other dialogs do not count. The text about damage
    // joins the same list, which lets each outcome check one list for exactly what was said.
    for (const TShownDialog& shown : TDialogScript::Shown())
      if (shown.Kind == dkMessageBox) messages.push_back(shown.Text);
    // The window shows what a damaged file was read without once it shows the project.
    if (result.Damaged()) messages.push_back(result.DamageMessage);
    switch (c.outcome) {
      case Whole:
        EXPECT_TRUE(read);
        // The text after << is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
        EXPECT_EQ(window.Caption(), path);
        EXPECT_FALSE(window.isNewPrj());
        break;
      case Refused:
        EXPECT_FALSE(read);
        // Uses replace and not arg, because some of these messages contain no "%1" and must pass
        // through as they are.
        EXPECT_EQ(messages, std::vector<QString>{QString(c.said.front()).replace(QStringLiteral("%1"), path)});
        break;
      case Damaged:
        EXPECT_TRUE(read);
        // Stops here when the count is wrong, since the next check reads the first message.
        ASSERT_EQ(messages.size(), 1u);
        // The whole text is compared, so a line listed too often, too rarely or out of order fails
        // the case.
        EXPECT_EQ(messages[0].toStdString(),
                  ("The project file " + path + " is damaged; it was read without these lines:\r\n" +
                   c.said.join("\r\n") + "\r\nThe project has no file name now: Save asks where to save it.")
                      .toStdString());
        EXPECT_EQ(window.Caption(), QStringLiteral("project1.mpsgpr"));
        // This flag is what the save below passes on, and with it the save asks for a name.
        EXPECT_TRUE(window.isNewPrj());
        break;
    }
    if (read) {
      // Whole and damaged files both have to give the expected sites; the sites named by a damaged
      // case show how much was kept.
      EXPECT_EQ(SitesOf(*window.prj).toStdString(), c.sites.toStdString());
      // Reading does not count as a change, even when lines were left out.
      EXPECT_FALSE(window.prj->isChange);
    }
    if (c.outcome != Damaged) continue;

    // Save as the Save command runs it: the window has no file name, so the
    // save dialog asks, and the damaged file stays as it was.
    TProjectFileDialogs saving;
    const QString savedAs = dir.filePath(QStringLiteral("saved%1.mpsgpr").arg(n));
    // The answer the save dialog will give: the new path.
    TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{savedAs}});
    EXPECT_TRUE(window.Save(saving, window.isNewPrj(), false));
    ASSERT_EQ(TDialogScript::Shown().back().Kind, dkSaveFile);
    // Compared with the bytes the case wrote, so saving under another name must not touch the
    // damaged file.
    EXPECT_EQ(Bytes(path), c.bytes);
    EXPECT_TRUE(QFileInfo::exists(savedAs));
    // No answer is left over, which shows that the dialog did ask and took its path from the
    // queue.
    EXPECT_EQ(TDialogScript::Pending(), 0);
  }
}

// Each refused file is left as it was.
TEST_F(DamagedProjectFiles, ARefusedFileIsLeftAsItWas) {
  for (const TCase& c : Cases()) {
    if (c.outcome != Refused) continue;
    SCOPED_TRACE(c.name);
    TDialogScript::Reset();
    // One name serves every refused case in turn, and each write drops the bytes of the case
    // before.
    const QString path = dir.filePath(QStringLiteral("refused.mpsgpr"));
    {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(c.bytes);
    }
    TFakeProjectFileWindow window;
    // A successful read leaves this flag false, so finding it still true shows that the refused
    // open neither replaced nor reset the project.
    window.prj->isChange = true;
    TNullProjectFileShell shell;
    TDialogScript::QueueAnswer(mrOk);
    EXPECT_FALSE(window.Open(shell, path).Ok);
    EXPECT_TRUE(window.prj->isChange) << "the window's project is as it was";
    // A new window's project has one site without profiles, and that is what has to be left.
    EXPECT_EQ(window.prj->SitesCount(), 1);
    EXPECT_EQ(window.prj->GetSite(0)->ProfilesCount(), 0);
    EXPECT_EQ(Bytes(path), c.bytes);
  }
}

// A gigabyte that is no project file, all zeros or starting as a project file
// does, is refused from its first bytes and its size with a message naming it,
// without being read: the open takes less than 100 MB more memory on the way.
TEST_F(DamagedProjectFiles, AGigabyteIsRefusedWithoutBeingRead) {
  const struct {
    const char* name;
    // What the file starts with; the rest is zeros. An empty head fails the check of the first
    // line. The five good lines pass it, so that file is refused for its size alone: 1024 MB
    // against the limit of 256.
    QByteArray head;
    QString said;  // "%1" stands for the file
  } cases[] = {
      {"zeros", QByteArray(), notAProject},
      {"a project's first lines, then zeros", FirstLines(5),
       "%1\r\nWrong file format: it holds 1024 MB, more than a project file can (256 MB)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDialogScript::Reset();
    const QString path = dir.filePath(QStringLiteral("large.mpsgpr"));
    {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      ASSERT_EQ(file.write(c.head), c.head.size());
      // Growing the file by resize gives zeros without writing them, so the test does not have to
      // write a gigabyte.
      ASSERT_TRUE(file.resize(qint64{1} << 30));
    }
    TFakeProjectFileWindow window;
    window.SetCaption(QStringLiteral("project1.mpsgpr"));
    TNullProjectFileShell shell;
    TDialogScript::QueueAnswer(mrOk);
    // Declared outside because PeakGrowthMb gives back the growth only; the lambda stores the
    // result here.
    TProjectRead read;
    const long growth = peak_memory::PeakGrowthMb([&] { read = window.Open(shell, path); });
    // Reading the file would take at least its 1024 MB, so 100 leaves room for ordinary use and
    // still catches a read.
    EXPECT_LT(growth, 100);
    EXPECT_FALSE(read.Ok);
    std::vector<QString> messages;
    for (const TShownDialog& shown : TDialogScript::Shown())
      if (shown.Kind == dkMessageBox) messages.push_back(shown.Text);
    EXPECT_EQ(messages, std::vector<QString>{QString(c.said).replace(QStringLiteral("%1"), path)});
    EXPECT_EQ(window.prj->GetSite(0)->ProfilesCount(), 0);
  }
}

// A background picture the project names but that cannot be read is named in
// the message with the reason; its name and placement stay, so that a save
// keeps them.
TEST_F(DamagedProjectFiles, AnUnreadableBackgroundPictureIsNamedAndKept) {
  {
    QFile picture(dir.filePath("plan.jpg"));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    // The file begins as a JPEG does and stops before its headers are complete, which is the
    // reason the message below has to give.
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
  // No box appears while the file is read; the reason travels in DamageMessage.
  EXPECT_TRUE(TDialogScript::Shown().empty());
  // The line ends on both sides make sure that this is a whole line of the list and not part of a
  // longer one.
  EXPECT_TRUE(read.DamageMessage.contains(
      "\r\nLine 6: BACKPLANEFILENAME=\\plan.jpg (JPEG error: the picture ends inside its headers)\r\n"))
      << read.DamageMessage.toStdString();
  // The full path is given although no picture was loaded, so the name survives without the
  // bitmap.
  EXPECT_EQ(read.Background, dir.filePath("plan.jpg"));
  EXPECT_FALSE(read.BackgroundShown);
  EXPECT_FALSE(window.prj->BackBMPplane);
  EXPECT_EQ(window.prj->BackBMPplaneFileName, dir.filePath("plan.jpg"));
  // From BACKPLANEX=12: the placement is kept along with the name.
  EXPECT_EQ(window.prj->XReper, 12);

  TProjectFileDialogs saving;
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{dir.filePath("saved.mpsgpr")}});
  ASSERT_TRUE(window.Save(saving, window.isNewPrj(), false));
  // The picture's failure counts as damage too, so the save goes to the new name and the opened
  // file keeps its bytes.
  EXPECT_EQ(Bytes(path), bytes);
  const QByteArray saved = Bytes(dir.filePath("saved.mpsgpr"));
  // The saved file names the picture by its full path where the opened one had "\plan.jpg", and
  // the scale follows on the next line with its value unchanged. The text is searched for as
  // UTF-16, the form the project file is written in.
  EXPECT_TRUE(saved.contains(Utf16LeBytes("BACKPLANEFILENAME=" + dir.filePath("plan.jpg") + "\r\nBACKPLANESCALE=25000\r\n")));
}

}  // namespace
}  // namespace project_file_damage_test
