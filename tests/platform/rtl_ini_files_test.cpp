/*
 * Checks INI reading and writing down to the bytes on disk, for TMemIniFile, which holds changes
 * in memory until UpdateFile, and for TIniFile, which writes each change at once. The fixture
 * gives each test its own temporary directory, and small helpers put raw bytes there and read them
 * back without going through the classes under test. The later tests play two programs on one
 * file: an object loads it, another writer replaces it, and UpdateFile has to merge. There the
 * order of load, change, outside write and update is the very thing under test.
 */
#include "platform/rtl/ini_files.h"

#include "platform/rtl/date_time.h"
#include "platform/rtl/streams.h"
#include "tests/platform/peak_memory.h"
#include "tests/platform/sparse_file.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so a test that must
// tell them apart has to check existence itself.
QByteArray FileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT returns from this helper only; the calling test is marked as failed but runs on.
// Opening with WriteOnly cuts an existing file to nothing first, so a path can be reused.
void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// BOM, then each UTF-16 code unit low byte first.
QByteArray Utf16File(const char* utf8) {
  QByteArray out("\xFF\xFE", 2);
  for (const QChar c : QString::fromUtf8(utf8)) {
    // For example, U+041F becomes the bytes 1F 04. A character beyond U+FFFF arrives as two QChars
    // and so takes four bytes.
    out += static_cast<char>(c.unicode() & 0xFF);
    out += static_cast<char>(c.unicode() >> 8);
  }
  return out;
}

// GoogleTest builds a new fixture object for each test, so tests share no files, and the directory
// is removed when dir_ is destroyed.
class RtlIniFiles : public testing::Test {
protected:
  // A fatal failure here keeps the test body from running without a usable directory.
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  // Only joins the names; neither the file nor a directory in between is created, which the tests
  // with "no/such/dir" rely on.
  QString Path(const char* name) const { return dir_.filePath(name); }
  QTemporaryDir dir_;
};

TEST_F(RtlIniFiles, ExactBytesOfASmallFile) {
  const QString path = Path("small.ini");
  TMemIniFile ini(path);
  ini.WriteString("Main", "Name", QString::fromUtf8("Wert é"));
  ini.WriteFloat("Main", "Pi", 3.25);
  ini.WriteInteger("Other", "N", -5);
  ini.WriteBool("Other", "On", true);
  ini.UpdateFile();
  // Sections and keys keep the order of their first write, and a blank line closes each section,
  // the last one included.
  EXPECT_EQ(FileBytes(path), Utf16File("[Main]\r\nName=Wert é\r\nPi=3.25\r\n\r\n[Other]\r\nN=-5\r\nOn=1\r\n\r\n"));

  TMemIniFile ansi(Path("ansi.ini"), ieAnsi);
  ansi.WriteString("S", "K", QString::fromUtf8("é€"));
  ansi.UpdateFile();
  // In ieAnsi the file has no byte-order mark and takes one byte per character: é is E9 and the
  // euro sign is 80, as in Windows-1252.
  EXPECT_EQ(FileBytes(Path("ansi.ini")), QByteArray("[S]\r\nK=\xE9\x80\r\n\r\n"));
}

TEST_F(RtlIniFiles, EveryValueKindRoundTrips) {
  const QString path = Path("values.ini");
  const QString text = QString::fromUtf8("Профиль 雷达 ü");
  // The time has a millisecond part, 09:04:05.007, so that a format which drops milliseconds would
  // show up in the comparison below.
  const TDateTime when = EncodeDate(2024, 3, 7) + EncodeTime(9, 4, 5, 7);
  {
    TMemIniFile ini(path);
    ini.WriteString("Strings", "Unicode", text);
    ini.WriteString("Strings", "Empty", "");
    ini.WriteString("Strings", "Inner", "a = b ; c");
    ini.WriteInteger("Numbers", "Min", std::numeric_limits<int>::min());
    ini.WriteInteger("Numbers", "Max", std::numeric_limits<int>::max());
    ini.WriteFloat("Numbers", "Tenth", 0.1);
    ini.WriteFloat("Numbers", "Tiny", -1.5e-7);
    ini.WriteFloat("Numbers", "Huge", 1e300);
    ini.WriteBool("Flags", "Yes", true);
    ini.WriteBool("Flags", "No", false);
    ini.WriteDateTime("Times", "When", when);
    ini.UpdateFile();
  }
  const TMemIniFile mem(path);
  const TIniFile disk(path);
  // The casts give both pointers one type, which the braced list needs, and the same checks then
  // run through the base class for either reader.
  for (const TCustomIniFile* ini : {static_cast<const TCustomIniFile*>(&mem), static_cast<const TCustomIniFile*>(&disk)}) {
    EXPECT_EQ(ini->ReadString("Strings", "Unicode", "?"), text);
    // An empty value is not a missing key: the default "?" must not come back.
    EXPECT_EQ(ini->ReadString("Strings", "Empty", "?"), "");
    // Only the first equals sign splits the line, and a semicolon inside a value starts no
    // comment.
    EXPECT_EQ(ini->ReadString("Strings", "Inner", "?"), "a = b ; c");
    EXPECT_EQ(ini->ReadInteger("Numbers", "Min", 0), std::numeric_limits<int>::min());
    EXPECT_EQ(ini->ReadInteger("Numbers", "Max", 0), std::numeric_limits<int>::max());
    // Compared exactly, so the text written must carry enough digits to give back the same double.
    EXPECT_EQ(ini->ReadFloat("Numbers", "Tenth", 0), 0.1);
    EXPECT_EQ(ini->ReadFloat("Numbers", "Tiny", 0), -1.5e-7);
    EXPECT_EQ(ini->ReadFloat("Numbers", "Huge", 0), 1e300);
    EXPECT_TRUE(ini->ReadBool("Flags", "Yes", false));
    EXPECT_FALSE(ini->ReadBool("Flags", "No", true));
    // The tolerance is in days: 1e-9 is about 0.09 milliseconds, so losing the 7 milliseconds
    // would still fail.
    EXPECT_NEAR(ini->ReadDateTime("Times", "When", 0), when, 1e-9);
    EXPECT_EQ(ini->ReadSections(), QStringList({"Strings", "Numbers", "Flags", "Times"}));
    EXPECT_EQ(ini->ReadSection("Numbers"), QStringList({"Min", "Max", "Tenth", "Tiny", "Huge"}));
    EXPECT_EQ(ini->ReadSectionValues("Flags"), QStringList({"Yes=1", "No=0"}));
    EXPECT_EQ(ini->FileName(), path);
  }
}

TEST_F(RtlIniFiles, ReadingRules) {
  const QString path = Path("rules.ini");
  // The text mixes CRLF, LF and a lone CR as line ends, puts spaces around names and values, and
  // repeats the Main header in another case, so that one load meets all these rules.
  WriteBytes(path, Utf16File("; header comment\r\n"
                             "stray=before any section\r\n"
                             "  [ Main ]  \r\n"
                             "  Key  =  value with spaces  \r\n"
                             "; a comment\r\n"
                             "Hex=$1F\r\nHex2=0x1f\r\nBad=abc\r\nComma=1,5\r\nDot= 2.5 \r\nTwo=2\r\nNoEquals\r\n"
                             "[Empty]\r\n"
                             "[Lf]\nA=1\nB=2\rC=3\n"
                             "[main]\r\nLater=x\r\n"));
  TMemIniFile ini(path);
  EXPECT_EQ(ini.ReadSections(), QStringList({"Main", "Empty", "Lf"}));
  EXPECT_EQ(ini.ReadString("MAIN", "key", "?"), "value with spaces");
  EXPECT_EQ(ini.ReadString("main", "LATER", "?"), "x") << "a repeated header continues its section";
  EXPECT_EQ(ini.ReadString("Main", "stray", "?"), "?");
  EXPECT_EQ(ini.ReadString("Main", "NoEquals", "?"), "?");
  EXPECT_EQ(ini.ReadInteger("Main", "Hex", 0), 31);
  EXPECT_EQ(ini.ReadInteger("Main", "Hex2", 0), 31);
  // Text that is no number gives the caller's default, just as a missing key does on the next
  // line.
  EXPECT_EQ(ini.ReadInteger("Main", "Bad", -1), -1);
  EXPECT_EQ(ini.ReadInteger("Main", "Missing", 7), 7);
  // A comma is not taken as a decimal point, so "1,5" falls back to the default instead of reading
  // as 1 or 1.5.
  EXPECT_EQ(ini.ReadFloat("Main", "Comma", -1), -1);
  EXPECT_EQ(ini.ReadFloat("Main", "Dot", -1), 2.5);
  EXPECT_EQ(ini.ReadFloat("Main", "Bad", 9.5), 9.5);
  // 2 counts as true, not just 1. The two checks on "abc" use opposite defaults to show that the
  // default decides there.
  EXPECT_TRUE(ini.ReadBool("Main", "Two", false));
  EXPECT_TRUE(ini.ReadBool("Main", "Bad", true));
  EXPECT_FALSE(ini.ReadBool("Main", "Bad", false));
  EXPECT_EQ(ini.ReadSection("lf"), QStringList({"A", "B", "C"}));

  EXPECT_TRUE(ini.SectionExists("MAIN"));
  EXPECT_FALSE(ini.SectionExists("Empty")) << "a section without keys does not count";
  EXPECT_FALSE(ini.SectionExists("Nowhere"));
  EXPECT_TRUE(ini.ValueExists("main", "HEX"));
  EXPECT_FALSE(ini.ValueExists("Main", "NoEquals"));
  EXPECT_FALSE(ini.ValueExists("Lf", "Hex"));

  // Comments, lines without '=' and stray lines before the first section
  // survive a rewrite: a file written back loses none of its lines.
  ini.WriteString("MAIN", "KEY", "new");
  ini.UpdateFile();
  // The first two bytes are the mark, so the text starts at byte 2 and has (size - 2) / 2 code
  // units. The temporary array lives until the end of the statement, by which time fromUtf16 has
  // copied from it.
  const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(FileBytes(path).constData() + 2),
                                          (FileBytes(path).size() - 2) / 2);
  // The header comes back without its inner and outer spaces, and the key keeps the spelling of
  // the file although it was written as "KEY". The untouched Hex keeps its text $1F and is not
  // turned into 31.
  EXPECT_TRUE(text.startsWith("; header comment\r\nstray=before any section\r\n[Main]\r\nKey=new\r\n; a comment\r\n"
                              "Hex=$1F\r\n"))
      << text.toStdString();
  EXPECT_TRUE(text.contains("\r\nNoEquals\r\n"));
  EXPECT_EQ(TMemIniFile(path).ReadSections(), QStringList({"Main", "Empty", "Lf"})) << "the stray line stays in no section";
}

// Behind the byte-order mark, a U+FEFF starting the first line is a character
// of that line: written back behind the mark, it reads again as it was, and
// the line stays no section header.
TEST_F(RtlIniFiles, AZeroWidthNoBreakSpaceAfterTheMarkSurvivesAWriteAndARead) {
  // The lines after the mark, each file holding U+FEFF first: UTF-16LE, UTF-8.
  const QByteArray lines = Utf16File("[Main]\r\nA=1\r\n").mid(2);
  // The marks are doubled: the first is taken as the byte-order mark, the second is the character
  // under test. mid(2) above removed the mark that Utf16File adds, so that it is not there a third
  // time.
  const QByteArray files[] = {QByteArray("\xFF\xFE\xFF\xFE") + lines, QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[Main]\r\nA=1\r\n")};
  for (const QByteArray& file : files) {
    SCOPED_TRACE(file.toHex().toStdString());
    const QString path = Path("feff.ini");
    WriteBytes(path, file);
    {
      TMemIniFile ini(path);
      EXPECT_TRUE(ini.ReadSections().isEmpty()) << "\"\\uFEFF[Main]\" is no header";
      ini.UpdateFile();
    }
    const QByteArray written = FileBytes(path);
    // Both inputs end as UTF-16, the default encoding for writing. No blank line is added at the
    // end, since these lines belong to no section.
    EXPECT_EQ(written, QByteArray("\xFF\xFE\xFF\xFE") + lines);
    TMemIniFile reread(path);
    EXPECT_TRUE(reread.ReadSections().isEmpty());
    reread.UpdateFile();
    EXPECT_EQ(FileBytes(path), written);
  }
}

TEST_F(RtlIniFiles, Old8BitFiles) {
  const QString ansiPath = Path("ansi.ini");
  const QString utf8Path = Path("utf8.ini");
  // The same text twice: E9 followed by a space is not valid UTF-8, while C3 A9 is, so the bytes
  // themselves can tell the two files apart.
  WriteBytes(ansiPath, "[Sect]\r\nName=Caf\xE9 \x80\r\n");
  WriteBytes(utf8Path, "[Sect]\nName=Caf\xC3\xA9 \xE2\x82\xAC\n");
  for (const QString& path : {ansiPath, utf8Path}) {
    SCOPED_TRACE(path.toStdString());
    // Without a mark the encoding argument does not change what is read; the checks further down
    // show that it decides how the file is written.
    for (const TIniEncoding enc : {ieUTF16, ieAnsi})
      EXPECT_EQ(TMemIniFile(path, enc).ReadString("SECT", "name", "?"), QString::fromUtf8("Café €"));
  }

  // Written back in the encoding the object was opened with.
  TMemIniFile keepAnsi(ansiPath, ieAnsi);
  keepAnsi.WriteString("Sect", "More", QString::fromUtf8("ü"));
  keepAnsi.UpdateFile();
  EXPECT_EQ(FileBytes(ansiPath), QByteArray("[Sect]\r\nName=Caf\xE9 \x80\r\nMore=\xFC\r\n\r\n"));

  TMemIniFile toUtf16(utf8Path);
  // No value was changed, yet the write converts the file: the mark is added, LF becomes CRLF and
  // a blank line closes the section.
  toUtf16.UpdateFile();
  EXPECT_EQ(FileBytes(utf8Path), Utf16File("[Sect]\r\nName=Café €\r\n\r\n"));
}

TEST_F(RtlIniFiles, MemIniFileWritesOnlyOnUpdateFile) {
  const QString path = Path("mem.ini");
  TMemIniFile ini(path);
  EXPECT_TRUE(ini.ReadSections().isEmpty()) << "a missing file is an empty INI";
  ini.WriteString("A", "x", "1");
  EXPECT_FALSE(QFile::exists(path));
  ini.UpdateFile();
  EXPECT_EQ(TMemIniFile(path).ReadString("A", "x", "?"), "1");

  ini.DeleteKey("a", "X");
  ini.WriteString("B", "y", "2");
  // Each check opens a new object, so it sees the disk and not the memory of ini; the deletion and
  // the new key are still pending here.
  EXPECT_EQ(TMemIniFile(path).ReadString("A", "x", "?"), "1");
  ini.UpdateFile();
  const TMemIniFile reread(path);
  EXPECT_EQ(reread.ReadString("A", "x", "?"), "?");
  EXPECT_EQ(reread.ReadString("B", "y", "?"), "2");

  ini.EraseSection("b");
  EXPECT_EQ(ini.ReadSections(), QStringList({"A"}));
  // Clear empties the memory only. Reload then drops the pending removals and brings back both
  // sections, including A, whose header stayed in the file after its only key was deleted.
  ini.Clear();
  EXPECT_TRUE(ini.ReadSections().isEmpty());
  ini.Reload();
  EXPECT_EQ(ini.ReadSections(), QStringList({"A", "B"}));

  TMemIniFile nowhere(Path("no/such/dir/x.ini"));
  nowhere.WriteString("A", "x", "1");
  // UpdateFile creates the file but not the directories that lead to it.
  EXPECT_THROW(nowhere.UpdateFile(), EFCreateError);
}

TEST_F(RtlIniFiles, IniFileWritesThrough) {
  const QString path = Path("disk.ini");
  TIniFile a(path);
  // Creating the object touches nothing on disk; the first write makes the file.
  EXPECT_FALSE(QFile::exists(path));
  a.WriteString("S", "k", "one");
  EXPECT_EQ(TMemIniFile(path).ReadString("S", "k", "?"), "one");

  // A second object on the same file sees the first one's writes and keeps them.
  TIniFile b(path);
  b.WriteString("S", "k", "two");
  // The value "two" was written through b, so a has to look at the file again rather than answer
  // from what it wrote itself.
  EXPECT_EQ(a.ReadString("S", "k", "?"), "two");
  a.WriteInteger("S", "n", 5);
  b.WriteInteger("S", "m", 6);
  const TMemIniFile both(path);
  EXPECT_EQ(both.ReadSectionValues("S"), QStringList({"k=two", "n=5", "m=6"}));

  a.DeleteKey("s", "K");
  EXPECT_FALSE(TMemIniFile(path).ValueExists("S", "k"));
  a.EraseSection("S");
  EXPECT_TRUE(TMemIniFile(path).ReadSections().isEmpty());
  // Erasing the last section leaves a file holding just the byte-order mark, not a deleted or
  // zero-length one.
  EXPECT_EQ(FileBytes(path), QByteArray("\xFF\xFE", 2));

  TIniFile ansi(Path("disk8.ini"), ieAnsi);
  ansi.WriteString("S", "k", QString::fromUtf8("é"));
  EXPECT_EQ(FileBytes(Path("disk8.ini")), QByteArray("[S]\r\nk=\xE9\r\n\r\n"));

  TIniFile nowhere(Path("no/such/dir/x.ini"));
  // The failure type differs from the one above: TIniFile reports EIniFileException, while
  // TMemIniFile::UpdateFile throws EFCreateError. Callers that swap the classes must catch the
  // other type.
  EXPECT_THROW(nowhere.WriteString("A", "x", "1"), EIniFileException);
  EXPECT_EQ(nowhere.ReadString("A", "x", "?"), "?") << "a failed write leaves what the file holds";
}

// A settings file that cannot be read is refused before it is read whole: it
// reads as empty, the reason names it, little memory is taken, and neither
// reader writes defaults over it. Text with a zero character past its first
// bytes is still read.
TEST_F(RtlIniFiles, AFileThatIsNoSettingsFileIsRefusedAndNeverWrittenOver) {
  constexpr qint64 gigabyte = qint64{1} << 30;
  const struct {
    const char* name;
    // Written at the front of the file. The rows with binary content give an explicit length,
    // because a plain literal would end at its first zero byte.
    QByteArray start;
    qint64 size;  // the file's size past start (sparse zeros)
    // A part of the expected message, matched with contains, so the path and other wording around
    // it may vary.
    const char* reason;
  } cases[] = {
      {"a gigabyte of zeros", QByteArray(), gigabyte, "holds 1073741824 bytes, more than a settings file can"},
      {"a settings file's start, then a gigabyte of zeros", QByteArray("[General]\r\nLanguage=1033\r\n"), gigabyte,
       "more than a settings file can"},
      {"a few zeros", QByteArray(), 64, "it is not text"},
      {"UTF-16 with a zero character", Utf16File("[A]\r\n"), 2, "it is not text"},
      // Its last line would read with a replacement character in its end.
      {"UTF-16 cut at an odd byte", Utf16File("[General]\r\nLanguage=104") + QByteArray("9", 1), 0,
       "it ends inside a character"},
      {"UTF-16 big-endian cut at an odd byte", QByteArray("\xFE\xFF\0[\0A\0]\0", 9), 0, "it ends inside a character"},
      // U+1F600 is the pair D83D DE00: the file ends behind its first half.
      {"UTF-16 cut between the halves of a pair", Utf16File("[A]\r\nx=") + QByteArray("\x3D\xD8", 2), 0,
       "it ends inside a character"},
      {"UTF-16 big-endian cut between the halves of a pair", QByteArray("\xFE\xFF\0[\0A\0]\xD8\x3D", 10), 0,
       "it ends inside a character"},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir_.filePath(QStringLiteral("refused%1.ini").arg(++index));
    // The third argument is the whole file size, so the start's own length is added to the zeros
    // behind it. A sparse file lets the gigabyte cases run without writing a gigabyte.
    ASSERT_TRUE(sparse_file::WriteSparseFile(path, c.start, c.start.size() + c.size));
    // Compares the size and the first bytes, up to 64 zeros past the start, instead of reading a
    // gigabyte back. With a size of 0 the expected content is the start alone.
    const auto unchanged = [&] {
      EXPECT_EQ(QFileInfo(path).size(), c.start.size() + c.size);
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      EXPECT_EQ(file.read(c.start.size() + 64),
                c.start + QByteArray(static_cast<qsizetype>(std::min<qint64>(c.size, 64)), '\0'));
    };

    // Declared outside the measured lambda so that the object outlives the measurement and can be
    // examined afterwards.
    std::unique_ptr<TMemIniFile> ini;
    const long growth = peak_memory::PeakGrowthMb([&] { ini = std::make_unique<TMemIniFile>(path); });
    // The bound lies far below the 1024 megabytes of the large cases, so loading such a file whole
    // would fail here.
    EXPECT_LT(growth, 100) << "megabytes to refuse the file";
    EXPECT_TRUE(ini->ReadError().contains(path)) << ini->ReadError().toStdString();
    EXPECT_TRUE(ini->ReadError().contains(QString::fromUtf8(c.reason))) << ini->ReadError().toStdString();
    EXPECT_TRUE(ini->ReadSections().isEmpty());
    // This succeeds, as it changes memory only; the refusal has to come from UpdateFile.
    ini->WriteString("General", "Language", "1049");
    try {
      ini->UpdateFile();
      ADD_FAILURE() << "defaults were written over the file";
    } catch (const EFCreateError& e) {
      // The write fails with the very text stored at load time, so the user learns why the file
      // was refused and not just that it could not be created.
      EXPECT_EQ(QString::fromStdString(e.what()), ini->ReadError());
    }
    unchanged();

    TIniFile direct(path);
    EXPECT_EQ(direct.ReadString("General", "Language", "?"), "?");
    try {
      direct.WriteString("General", "Language", "1049");
      ADD_FAILURE() << "a write went through to the file";
    } catch (const EIniFileException& e) {
      EXPECT_TRUE(QString::fromStdString(e.what()).contains(QString::fromUtf8(c.reason))) << e.what();
    }
    unchanged();
  }

  // Text first, a zero character further on: read, as an old file may hold one.
  const QString late = Path("late.ini");
  // Ten bytes of text and 600 spaces put the zero at offset 610. The length 8 is needed because
  // the literal itself begins with a zero byte.
  WriteBytes(late, QByteArray("[A]\r\nx=1\r\n") + QByteArray(600, ' ') + QByteArray("\0\r\ny=2\r\n", 8));
  const TMemIniFile read(late);
  EXPECT_TRUE(read.ReadError().isEmpty()) << read.ReadError().toStdString();
  EXPECT_EQ(read.ReadString("A", "x", "?"), "1");
  EXPECT_EQ(read.ReadString("A", "y", "?"), "2");
}

namespace rtl_ini_merge {

// What another program's save does: a whole new file put in the old one's
// place (another inode), written without this process's file guard.
void OtherProgramWrites(const QString& path, const QByteArray& bytes) {
  // The new file lies in the same directory, since rename works only within one file system.
  const QString beside = path + QStringLiteral(".other");
  QFile file(beside);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
  // Closing flushes QFile's buffer; renaming before that could put an incomplete file in place.
  file.close();
  ASSERT_EQ(::rename(QFile::encodeName(beside).constData(), QFile::encodeName(path).constData()), 0);
}

// The file's text behind its byte-order mark.
QString FileText(const QString& path) {
  const QByteArray bytes = FileBytes(path);
  // Text without the mark is passed on as Latin-1, so a file in the wrong encoding shows up as a
  // readable mismatch, and a missing file as an empty string.
  if (!bytes.startsWith("\xFF\xFE")) return QString::fromLatin1(bytes);
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
}

// Two programs on one settings file: this object read it, made its changes,
// the other program replaced the file meanwhile; UpdateFile writes this
// object's changes over what the other left and keeps the rest of it.
TEST_F(RtlIniFiles, UpdateFileMergesThisObjectsChangesIntoWhatAnotherProgramWroteMeanwhile) {
  // The common starting point: every case loads this text, and a change on either side is measured
  // against it.
  const char* read = "[General]\r\nTypeProfiles=0\r\nLastFolder=/a/\r\nCountFiles=3\r\n\r\n"
                     "[History]\r\n0=/x/one.frn\r\n1=/x/two.frn\r\n\r\n"
                     "[Odometer_1]\r\nCountMeasur=1\r\n\r\n";
  const struct {
    const char* what;
    std::function<void(TMemIniFile&)> change;  // what this program did in memory
    const char* other;                          // what the other program left on disk
    const char* expected;                       // the file after UpdateFile
  } cases[] = {
      {"another key each",
       [](TMemIniFile& ini) { ini.WriteInteger("Odometer_1", "CountMeasur", 2); },
       "[General]\r\nTypeProfiles=1\r\nLastFolder=/a/\r\nCountFiles=3\r\n\r\n[History]\r\n0=/x/one.frn\r\n1=/x/two.frn\r\n\r\n"
       "[Odometer_1]\r\nCountMeasur=1\r\n\r\n",
       "[General]\r\nTypeProfiles=1\r\nLastFolder=/a/\r\nCountFiles=3\r\n\r\n[History]\r\n0=/x/one.frn\r\n1=/x/two.frn\r\n\r\n"
       "[Odometer_1]\r\nCountMeasur=2\r\n\r\n"},
      {"a value written as it was read is no change",
       [](TMemIniFile& ini) {
         // The file gave 0 and /a/ at load time, so neither write counts as a change and the other
         // program's 1 and /b/ must survive.
         ini.WriteInteger("General", "TypeProfiles", 0);
         ini.WriteString("General", "LastFolder", "/a/");
       },
       "[General]\r\nTypeProfiles=1\r\nLastFolder=/b/\r\nCountFiles=3\r\n\r\n",
       "[General]\r\nTypeProfiles=1\r\nLastFolder=/b/\r\nCountFiles=3\r\n\r\n"},
      {"both changed one key: this program's write is the later",
       [](TMemIniFile& ini) { ini.WriteInteger("General", "CountFiles", 4); },
       "[General]\r\nTypeProfiles=0\r\nLastFolder=/a/\r\nCountFiles=9\r\n\r\n",
       "[General]\r\nTypeProfiles=0\r\nLastFolder=/a/\r\nCountFiles=4\r\n\r\n"},
      {"keys and sections new to both, in the other's order then this one's",
       [](TMemIniFile& ini) {
         // The key is in neither file, so it goes to the end of the existing General section;
         // Position is new as a whole and goes behind the other program's sections.
         ini.WriteString("General", "PrefixFiles", "p_");
         ini.WriteString("Position", "left", "10");
       },
       "; the other's comment\r\n[Plan]\r\nZoom=2\r\n\r\n[General]\r\nTypeProfiles=0\r\nCountFiles=3\r\nExtra=x\r\n\r\n",
       "; the other's comment\r\n[Plan]\r\nZoom=2\r\n\r\n[General]\r\nTypeProfiles=0\r\nCountFiles=3\r\nExtra=x\r\n"
       "PrefixFiles=p_\r\n\r\n[Position]\r\nleft=10\r\n\r\n"},
      {"a key this program did not read keeps the value the other gave it meanwhile",
       [](TMemIniFile& ini) {
         // This key was not in the text that was loaded, so the other program's site_ wins.
         // CountFiles in the case above was loaded, and there this object's write wins.
         ini.WriteString("General", "PrefixFiles", "2026_4_9_");
         ini.WriteString("Position", "left", "10");
       },
       "[General]\r\nPrefixFiles=site_\r\n\r\n",
       "[General]\r\nPrefixFiles=site_\r\n\r\n[Position]\r\nleft=10\r\n\r\n"},
      {"a key deleted here goes; one deleted there stays deleted",
       [](TMemIniFile& ini) {
         // The names match without regard to case. LastFolder, which the other program removed, is
         // not put back, because this object did not change it.
         ini.DeleteKey("general", "COUNTFILES");
         ini.WriteString("General", "TypeProfiles", "0");
       },
       "[General]\r\nTypeProfiles=0\r\nCountFiles=3\r\nNew=1\r\n\r\n",
       "[General]\r\nTypeProfiles=0\r\nNew=1\r\n\r\n"},
      {"a section erased and written again keeps the key the other added to it",
       [](TMemIniFile& ini) {
         // Erasing marks the loaded keys 0 and 1 as gone. Writing 0 again brings back that one
         // alone, and 5 stays because this object never read it.
         ini.EraseSection("History");
         ini.WriteString("History", "0", "/x/three.frn");
       },
       "[History]\r\n0=/x/one.frn\r\n1=/x/two.frn\r\n5=/y/theirs.frn\r\n\r\n",
       "[History]\r\n0=/x/three.frn\r\n5=/y/theirs.frn\r\n\r\n"},
      {"a section erased goes with its header when nothing of the other's is in it",
       [](TMemIniFile& ini) { ini.EraseSection("Odometer_1"); },
       "[General]\r\nTypeProfiles=1\r\n\r\n[Odometer_1]\r\nCountMeasur=1\r\n\r\n",
       "[General]\r\nTypeProfiles=1\r\n\r\n"},
      {"everything cleared: what was read goes, what the other wrote since stays",
       [](TMemIniFile& ini) { ini.Clear(); },
       "[General]\r\nTypeProfiles=0\r\nLastFolder=/a/\r\nOther=1\r\n\r\n[Odometer_1]\r\nCountMeasur=1\r\n\r\n",
       "[General]\r\nOther=1\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = Path("shared.ini");
    OtherProgramWrites(path, Utf16File(read));
    // The load must fall between the two outside writes: it fixes what this object counts as read,
    // and the second write then creates the conflict.
    TMemIniFile ini(path);
    c.change(ini);
    OtherProgramWrites(path, Utf16File(c.other));
    ASSERT_NO_THROW(ini.UpdateFile());
    EXPECT_EQ(FileText(path).toStdString(), std::string(c.expected));
    // Written, the changes are no changes any more: the next write leaves
    // the file as it is.
    ini.UpdateFile();
    EXPECT_EQ(FileText(path).toStdString(), std::string(c.expected));
  }
}

// After a write, what this object wrote is what its next write measures from:
// a key the other program changes later is kept by the next write.
TEST_F(RtlIniFiles, EachWriteMergesWithWhatTheLastOneLeft) {
  const QString path = Path("twice.ini");
  TMemIniFile ini(path);
  ini.WriteString("Odometer_1", "CountMeasur", "1");
  // Makes CountMeasur=1 the new base, so the write after the next outside change does not count it
  // as a change again.
  ini.UpdateFile();
  OtherProgramWrites(path, Utf16File("[Odometer_1]\r\nCountMeasur=1\r\n\r\n[General]\r\nTypeProfiles=1\r\n\r\n"));
  ini.WriteString("Inclinometer7", "ZeroAngle", "2.5");
  ini.UpdateFile();
  OtherProgramWrites(path, Utf16File("[Odometer_1]\r\nCountMeasur=1\r\n\r\n[General]\r\nTypeProfiles=0\r\n\r\n"
                                     "[Inclinometer7]\r\nZeroAngle=2.5\r\n\r\n"));
  ini.WriteString("Odometer_1", "CountMeasur", "2");
  ini.UpdateFile();
  // Just CountMeasur differs from the last write, so TypeProfiles stays 0 as the other program
  // left it, and the sections keep the order found on disk.
  EXPECT_EQ(FileText(path).toStdString(), std::string("[Odometer_1]\r\nCountMeasur=2\r\n\r\n[General]\r\nTypeProfiles=0\r\n\r\n"
                                                      "[Inclinometer7]\r\nZeroAngle=2.5\r\n\r\n"));
}

// A program holds what it read at its start and writes it back at its end,
// after writes of its own between: a key the other program changed meanwhile
// keeps the other's value, which this object does not take in.
TEST_F(RtlIniFiles, AValueReadAndWrittenBackAsItWasKeepsTheOtherProgramsNewerValue) {
  const QString path = Path("start.ini");
  OtherProgramWrites(path, Utf16File("[General]\r\nLastFolder=/a/\r\n\r\n"));
  TMemIniFile ini(path);
  OtherProgramWrites(path, Utf16File("[General]\r\nLastFolder=/b/\r\n\r\n"));
  ini.WriteString("Odometer_1", "CountMeasur", "1");
  ini.UpdateFile();
  // A merge writes the other program's values to the file but does not load them into this object,
  // so memory and disk differ here.
  EXPECT_EQ(ini.ReadString("General", "LastFolder", "?"), "/a/") << "what this object read";
  // Equal to what was loaded, so it is no change, even though the file now holds /b/. Comparing
  // with the disk instead would put the old folder back.
  ini.WriteString("General", "LastFolder", "/a/");
  ini.UpdateFile();
  EXPECT_EQ(FileText(path).toStdString(),
            std::string("[General]\r\nLastFolder=/b/\r\n\r\n[Odometer_1]\r\nCountMeasur=1\r\n\r\n"));
}

// The other program's values taken on purpose (TakeFromFile) are no change of
// this object: a later write keeps a newer value the other program writes.
TEST_F(RtlIniFiles, KeysTakenFromTheFileAreWrittenOnlyWhenChangedAgain) {
  const QString path = Path("taken.ini");
  OtherProgramWrites(path, Utf16File("[General]\r\nLastFolder=/a/\r\nCountFiles=3\r\nPrefixFiles=p_\r\n\r\n"));
  TMemIniFile ini(path);
  ini.WriteString("Position", "left", "5");
  OtherProgramWrites(path, Utf16File("[General]\r\nLastFolder=/b/\r\nCountFiles=9\r\n\r\n"));
  // Just the named keys are refreshed. PrefixFiles is missing from the new file and is therefore
  // removed from memory as well.
  ini.TakeFromFile("General", {"LastFolder", "PrefixFiles", "CountFiles"});
  EXPECT_EQ(ini.ReadString("General", "LastFolder", "?"), "/b/");
  EXPECT_EQ(ini.ReadString("General", "PrefixFiles", "?"), "?") << "gone from the file, gone here";
  EXPECT_EQ(ini.ReadString("Position", "left", "?"), "5") << "this object's own change stays";
  OtherProgramWrites(path, Utf16File("[General]\r\nLastFolder=/c/\r\nCountFiles=10\r\n\r\n"));
  // The taken values /b/ and 9 are now the base and not changes, so /c/ and 10 stay; the pending
  // Position key is the only thing added.
  ini.UpdateFile();
  EXPECT_EQ(FileText(path).toStdString(),
            std::string("[General]\r\nLastFolder=/c/\r\nCountFiles=10\r\n\r\n[Position]\r\nleft=5\r\n\r\n"));

  // A file that cannot be read now changes nothing here.
  ASSERT_TRUE(sparse_file::WriteSparseFile(path, QByteArray(), 64));
  ini.TakeFromFile("General", {"LastFolder"});
  EXPECT_EQ(ini.ReadString("General", "LastFolder", "?"), "/b/");
}

// A file another program left that this one cannot read whole now (too large,
// not text) is never written over, whatever this object changed; one that
// is gone is made again of this object's changes alone.
TEST_F(RtlIniFiles, AMergeNeverWritesOverAFileThatCannotBeReadNow) {
  const QString path = Path("later.ini");
  OtherProgramWrites(path, Utf16File("[General]\r\nTypeProfiles=1\r\nCountFiles=3\r\n\r\n"));
  TMemIniFile ini(path);
  ini.WriteString("Odometer_1", "CountMeasur", "1");
  // One byte past the limit is the smallest size that must be refused. The file was readable at
  // load time, so the check has to happen again during the merge.
  ASSERT_TRUE(sparse_file::WriteSparseFile(path, QByteArray("[General]\r\n"), MaxIniFileBytes + 1));
  try {
    ini.UpdateFile();
    ADD_FAILURE() << "written over a file that could not be read";
  } catch (const EFCreateError& e) {
    EXPECT_TRUE(QString::fromStdString(e.what()).contains("more than a settings file can")) << e.what();
  }
  EXPECT_EQ(QFileInfo(path).size(), MaxIniFileBytes + 1);
  EXPECT_EQ(ini.ReadString("Odometer_1", "CountMeasur", "?"), "1") << "the change stays for a later write";

  ASSERT_TRUE(QFile::remove(path));
  // The kept change is written now. General does not return: its keys were loaded but not changed,
  // so their absence from the disk counts as the other side's deletion.
  ini.UpdateFile();
  EXPECT_EQ(FileText(path).toStdString(), std::string("[Odometer_1]\r\nCountMeasur=1\r\n\r\n"));
}

}  // namespace rtl_ini_merge

}  // namespace
