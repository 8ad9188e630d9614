// Copying one file over another through the kernel: links in the target's
// place are replaced, never written through, a copy onto itself is refused,
// and a copy that fails part-way leaves the old target whole.

#include "platform/rtl/file_guard.h"
#include "project/file_copy.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace file_copy_test {
namespace {

// WriteOnly truncates, so a file already there loses its old bytes. The ASSERT leaves only this
// helper, not the test that called it. The bytes are flushed when the QFile goes out of scope, so
// they are on disk before the caller copies.
void Put(const QString& fileName, const QByteArray& bytes) {
  QFile file(fileName);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// The marker tells a file that cannot be opened from an empty one. Opening follows links, so
// reading a link gives the bytes of the file it names.
QByteArray Read(const QString& fileName) {
  QFile file(fileName);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
}

TEST(CopyFileReplacing, ReplacesTargetsAndLinksWithoutFollowingThem) {
  QTemporaryDir tmp;
  const QString source = tmp.filePath(QStringLiteral("A.dezo"));
  QByteArray big(300000, '\0');
  // The step of 7 is odd, so 256 bytes in a row hold every byte value once: k = 36 gives 252 and k
  // = 37 gives 259, stored as 3. Lost or swapped bytes then show in the comparison.
  for (int k = 0; k < big.size(); ++k) big[k] = static_cast<char>(k * 7);
  Put(source, big);
  QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);

  const QString plain = tmp.filePath(QStringLiteral("plain.dezo"));
  Put(plain, "an older, longer file that must not show through the copy at all............");
  NoteReplaceConfirmed(plain);  // the user's Yes to replacing it
  const QString outside = tmp.filePath(QStringLiteral("outside.dezo"));
  Put(outside, "outside");
  const QString link = tmp.filePath(QStringLiteral("link.dezo"));
  ASSERT_TRUE(QFile::link(outside, link));
  const QString fresh = tmp.filePath(QStringLiteral("fresh.dezo"));

  for (const QString& target : {plain, link, fresh}) {
    EXPECT_EQ(CopyFileReplacing(source, target), coCopied) << target.toStdString();
    EXPECT_EQ(Read(target), big) << target.toStdString();
    // Reading follows links, so equal bytes alone would also be found after a write through the
    // link. This check shows that the link itself was replaced.
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    // The mask keeps two group bits. The source has group read without group write, and the copy
    // must show the same pair.
    EXPECT_EQ(QFileInfo(target).permissions() & (QFile::ReadGroup | QFile::WriteGroup), QFile::ReadGroup);
  }
  EXPECT_EQ(Read(outside), QByteArray("outside"));
}

TEST(CopyFileReplacing, WhatCannotBeCopiedLeavesEverythingAsItWas) {
  QTemporaryDir tmp;
  const QString source = tmp.filePath(QStringLiteral("A.dezo"));
  Put(source, "source bytes");
  const QString toSource = tmp.filePath(QStringLiteral("to_source.dezo"));
  ASSERT_TRUE(QFile::link(source, toSource));
  const QString target = tmp.filePath(QStringLiteral("T.dezo"));
  Put(target, "target bytes");

  // The source itself, through its name or a link to it.
  EXPECT_EQ(CopyFileReplacing(source, source), coFailed);
  // The two names differ here, so comparing the paths as text would not be enough to notice that
  // both lead to one file.
  EXPECT_EQ(CopyFileReplacing(source, toSource), coFailed);
  EXPECT_EQ(Read(source), QByteArray("source bytes"));
  // A folder is no file to copy; the target stays.
  EXPECT_EQ(CopyFileReplacing(tmp.path(), target), coFailed);
  EXPECT_EQ(Read(target), QByteArray("target bytes"));
  // No source at all: nothing touched.
  EXPECT_EQ(CopyFileReplacing(tmp.filePath(QStringLiteral("none.dezo")), target), coNoSource);
  // Here the source's folder is missing too, and the answer is still coNoSource rather than
  // coFailed.
  EXPECT_EQ(CopyFileReplacing(tmp.filePath(QStringLiteral("none/x.dezo")), target), coNoSource);
  EXPECT_EQ(Read(target), QByteArray("target bytes"));
  // A target folder that does not exist.
  EXPECT_EQ(CopyFileReplacing(source, tmp.filePath(QStringLiteral("none/x.dezo"))), coFailed);
}

TEST(CopyFileReplacing, ACopyThatFailsPartWayLeavesTheOldTargetWhole) {
  QTemporaryDir tmp;
  const QString source = tmp.filePath(QStringLiteral("A.dezo"));
  Put(source, QByteArray(300000, 'n'));
  const QString plain = tmp.filePath(QStringLiteral("T.dezo"));
  Put(plain, "the old target");
  const QString outside = tmp.filePath(QStringLiteral("outside.dezo"));
  Put(outside, "outside");
  const QString link = tmp.filePath(QStringLiteral("link.dezo"));
  ASSERT_TRUE(QFile::link(outside, link));
  // The listing is taken once all files are in place. Hidden entries are included so that a
  // leftover temporary file with a dotted name would show as well.
  const QStringList before = QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

  for (const QString& target : {plain, link}) {
    SCOPED_TRACE(target.toStdString());
    {
      // The source has 300000 bytes against a limit of 100000, so the copy starts but cannot
      // finish. The inner block ends the limit before the checks below run.
      const TFileSizeLimit full(100000);
      EXPECT_EQ(CopyFileReplacing(source, target), coFailed);
    }
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before)
        << "no part of the copy is left";
  }
  EXPECT_EQ(Read(plain), QByteArray("the old target"));
  EXPECT_EQ(QFileInfo(link).symLinkTarget(), outside);
  EXPECT_EQ(Read(outside), QByteArray("outside"));
}

}  // namespace
}  // namespace file_copy_test
