// The ZIP writer read back by Info-ZIP's unzip: members at the root, deflated
// or (pictures compressed already) stored, byte for byte; the target replaced only by a complete archive; failures that
// name their file and leave nothing behind.

#include "platform/rtl/file_guard.h"
#include "platform/rtl/zip_writer.h"

#include "tests/support/archive_readers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <cstdint>

namespace rtl_zip_writer_test {

// The assertion returns from this helper alone: a file that can't be opened fails the test, but
// the calling test runs on. The file is closed on return, so the bytes are there for the next
// step.
void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// A file that can't be opened reads as empty, so a comparison with expected contents also fails
// when the file is missing.
QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A text that deflate shrinks well, and a few binary bytes.
QByteArray Compressible() {
  QByteArray text;
  // 31 bytes a line, 62000 in all.
  for (int i = 0; i < 2000; ++i) text += "      30.50000000,50.50000000\r\n";
  return text;
}

TEST(RtlZipWriter, MembersAtTheRootAreDeflatedAndReadBackExactly) {
  QTemporaryDir dir;
  const QString a = dir.filePath(QStringLiteral("doc.kml")), b = dir.filePath(QStringLiteral("Marker.bmp"));
  WriteBytes(a, Compressible());
  // The length is given because the third byte is zero: without it the array would end after "BM".
  const QByteArray binary("BM\x00\x01\xff\xfe", 6);
  WriteBytes(b, binary);
  const QString out = dir.filePath(QStringLiteral("out.kmz"));
  {
    TZipWriter zip(out);
    zip.AddFile(a);
    // The second argument is the member's name in place of the source's own. The space, ampersand
    // and angle brackets must come back unchanged.
    zip.AddFile(b, QStringLiteral("Icon & <1>.bmp"));
    EXPECT_EQ(zip.Count(), 2);
    zip.Commit();
    EXPECT_TRUE(zip.Committed());
  }
  EXPECT_TRUE(archive_readers::UnzipTestPasses(out));
  // The expected names stand in character order, capitals first, not in the order they were added.
  EXPECT_EQ(archive_readers::UnzipNames(out), (QStringList{QStringLiteral("Icon & <1>.bmp"), QStringLiteral("doc.kml")}));
  EXPECT_EQ(archive_readers::UnzipRead(out, QStringLiteral("doc.kml")), Compressible());
  EXPECT_EQ(archive_readers::UnzipRead(out, QStringLiteral("Icon & <1>.bmp")), binary);
  const QString listing = archive_readers::UnzipVerbose(out);
  EXPECT_TRUE(listing.contains(QStringLiteral("Defl"))) << listing.toStdString();
  // The whole archive, headers and second member included, must stay below 62000 / 4 = 15500
  // bytes. The listing alone would show "Defl" even if only one member were deflated.
  EXPECT_LT(QFileInfo(out).size(), Compressible().size() / 4) << "the text was not deflated";
}

// The method of each member by name, from `unzip -v`: "Stored", "Defl:F" ...
QMap<QString, QString> MemberMethods(const QString& archive) {
  QMap<QString, QString> methods;
  for (const QString& line : archive_readers::UnzipVerbose(archive).split(QLatin1Char('\n'))) {
    // Runs of blanks are collapsed first, so that padding makes no empty fields. The percent sign
    // in the fourth field keeps the headings out, and the count of eight drops the totals line. A
    // name with a space would give nine fields and be skipped, so the names below have none.
    const QStringList f = line.simplified().split(QLatin1Char(' '));
    // Length, method, size, ratio, date, time, CRC, name.
    if (f.size() == 8 && f[0].toLongLong() >= 0 && f[3].endsWith(QLatin1Char('%'))) methods[f[7]] = f[1];
  }
  return methods;
}

TEST(RtlZipWriter, PicturesCompressedAlreadyAreStoredAndEverythingElseDeflated) {
  QTemporaryDir dir;
  // Bytes deflate cannot shrink, as a JPEG's or a PNG's are.
  QByteArray noise;
  // A fixed seed gives the same bytes on every run; the unsigned arithmetic wraps at 32 bits by
  // definition.
  uint32_t state = 12345;
  for (int i = 0; i < 50000; ++i) {
    state = state * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of such a generator repeat soon: the lowest byte
    // has a period of at most 256, which deflate would shrink.
    noise += static_cast<char>(state >> 24);
  }
  // The extension counts in any mix of capitals.
  const QStringList stored = {QStringLiteral("p.jpg"), QStringLiteral("q.JPEG"), QStringLiteral("r.Png")};
  // A name that is only "jpg" has no extension, and in "s.jpg.txt" the last one decides, so both
  // are deflated.
  const QStringList deflated = {QStringLiteral("doc.kml"), QStringLiteral("Marker.bmp"), QStringLiteral("jpg"),
                                QStringLiteral("s.jpg.txt")};
  for (const QString& name : stored) WriteBytes(dir.filePath(name), noise);
  for (const QString& name : deflated) WriteBytes(dir.filePath(name), Compressible());
  const QString out = dir.filePath(QStringLiteral("out.kmz"));
  TZipWriter zip(out);
  for (const QString& name : stored + deflated) zip.AddFile(dir.filePath(name));
  // The writer is still alive when the archive is read below, so Commit itself must finish the
  // file, not the destructor.
  zip.Commit();

  EXPECT_TRUE(archive_readers::UnzipTestPasses(out));
  const QMap<QString, QString> methods = MemberMethods(out);
  // All seven members must have been parsed; otherwise a line the parser skipped would look like a
  // member with an empty method.
  ASSERT_EQ(methods.size(), stored.size() + deflated.size()) << archive_readers::UnzipVerbose(out).toStdString();
  for (const QString& name : stored) {
    EXPECT_EQ(methods.value(name), QStringLiteral("Stored")) << name.toStdString();
    EXPECT_EQ(archive_readers::UnzipRead(out, name), noise) << name.toStdString();
  }
  for (const QString& name : deflated) {
    // Only the start is compared, since what follows "Defl" varies with the compression level.
    EXPECT_TRUE(methods.value(name).startsWith(QStringLiteral("Defl"))) << name.toStdString();
    EXPECT_EQ(archive_readers::UnzipRead(out, name), Compressible()) << name.toStdString();
  }
}

TEST(RtlZipWriter, AFolderIsAddedFileByFileWithoutItsSubfolders) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("N_tmp"));
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
  WriteBytes(folder + QStringLiteral("/b.jpg"), "jpeg");
  WriteBytes(folder + QStringLiteral("/a.kml"), "<kml/>");
  WriteBytes(folder + QStringLiteral("/sub/c.txt"), "not at the root");
  const QString out = dir.filePath(QStringLiteral("N.kmz"));
  TZipWriter zip(out);
  zip.AddFolderFiles(folder);
  zip.Commit();
  // The whole list is compared, so c.txt would fail the test under whatever name it was added.
  EXPECT_EQ(archive_readers::UnzipNames(out), (QStringList{QStringLiteral("a.kml"), QStringLiteral("b.jpg")}));
}

TEST(RtlZipWriter, AnExistingFileIsReplacedOnlyByACompleteArchive) {
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("out.kmz")), src = dir.filePath(QStringLiteral("p.jpg"));
  WriteBytes(src, Compressible());
  // Not an archive at all, chosen to be replaced (the save dialog's Yes): the
  // new one replaces it.
  WriteBytes(out, "old contents, not a zip");
  NoteReplaceConfirmed(out);
  {
    TZipWriter zip(out);
    zip.AddFile(src);
    zip.Commit();
  }
  EXPECT_TRUE(archive_readers::UnzipTestPasses(out));
  // The good archive's bytes, against which both unfinished attempts below are compared.
  const QByteArray complete = ReadBytes(out);

  // Hidden files are listed too, so that a temporary file with a leading dot would be noticed. The
  // list holds out.kmz and p.jpg.
  const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
  // A source that goes away before the commit: the commit fails with the
  // library's reason, the old archive stays and no temporary file is left.
  {
    TZipWriter zip(out);
    zip.AddFile(src);
    // Removed after AddFile has accepted it, so that the failure can only come from Commit.
    ASSERT_TRUE(QFile::remove(src));
    try {
      zip.Commit();
      ADD_FAILURE() << "the commit of a lost source succeeded";
    } catch (const EZipError& e) {
      // A failed commit names the archive, whereas a refused AddFile names the source.
      EXPECT_TRUE(QString::fromStdString(e.what()).contains(out)) << e.what();
    }
    EXPECT_FALSE(zip.Committed());
  }
  // Compared after the block, once the writer's destructor has run as well.
  EXPECT_EQ(ReadBytes(out), complete);
  QStringList after = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
  QStringList expected = before;
  // The test itself removed p.jpg, so only out.kmz is expected.
  expected.removeAll(QStringLiteral("p.jpg"));
  EXPECT_EQ(after, expected);

  // Never committed: the target stays and nothing is left beside it.
  WriteBytes(src, "again");
  {
    TZipWriter zip(out);
    zip.AddFile(src);
  }
  EXPECT_EQ(ReadBytes(out), complete);
  // p.jpg was written again, so the list must equal the first one with nothing taken out.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before);
}

TEST(RtlZipWriter, RefusedMembersNameTheirFile) {
  QTemporaryDir dir;
  const QString src = dir.filePath(QStringLiteral("a.kml")), out = dir.filePath(QStringLiteral("out.kmz"));
  WriteBytes(src, "a");
  TZipWriter zip(out);
  zip.AddFile(src);
  // Each case goes to the same writer, which already holds a.kml. The first gives no name, so the
  // member would take the source's own and clash with that one.
  const struct {
    const char* what;
    QString source;
    QString name;
  } cases[] = {
      {"a second a.kml", src, QString()},
      {"a folder in the name", src, QStringLiteral("sub/a.kml")},
      {"a backslash in the name", src, QStringLiteral("sub\\a.kml")},
      {"a parent reference", src, QStringLiteral("..")},
      {"a missing source", dir.filePath(QStringLiteral("missing.jpg")), QString()},
      {"a folder as source", dir.path(), QStringLiteral("x")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      zip.AddFile(c.source, c.name);
      // Reached only when AddFile returned without throwing.
      ADD_FAILURE() << "accepted";
    } catch (const EZipError& e) {
      EXPECT_TRUE(QString::fromStdString(e.what()).contains(c.source)) << e.what();
    }
  }
  // None of the six refusals may count as a member or spoil the writer: the commit that follows
  // still succeeds with the first file alone.
  EXPECT_EQ(zip.Count(), 1);
  zip.Commit();
  EXPECT_EQ(archive_readers::UnzipNames(out), QStringList{QStringLiteral("a.kml")});
}

TEST(RtlZipWriter, AnArchiveWithoutFilesOrFolderIsRefusedAndTheTargetStays) {
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("out.kmz"));
  WriteBytes(out, "keep me");
  NoteReplaceConfirmed(out);  // the save dialog's Yes
  {
    TZipWriter zip(out);
    // With no member added, Commit throws rather than write an empty archive over the target.
    EXPECT_THROW(zip.Commit(), EZipError);
  }
  EXPECT_EQ(ReadBytes(out), QByteArray("keep me"));

  const QString src = dir.filePath(QStringLiteral("a.kml"));
  WriteBytes(src, "a");
  const QString nowhere = dir.filePath(QStringLiteral("no/such/folder/out.kmz"));
  // The constructor and AddFile are inside the try as well, so the test holds whichever step
  // reports the missing folder.
  try {
    TZipWriter zip(nowhere);
    zip.AddFile(src);
    zip.Commit();
    ADD_FAILURE() << "an archive was written into a missing folder";
  } catch (const EZipError& e) {
    EXPECT_TRUE(QString::fromStdString(e.what()).contains(nowhere)) << e.what();
  }
  EXPECT_FALSE(QFileInfo::exists(nowhere));
}

}  // namespace rtl_zip_writer_test
