// What tells a profile's file changed on disk since this program read or wrote
// it: the other program's saves, which put a new file in the old one's place
// (also one of the same size, at once, within one tick of the file system's
// clock), and a rewrite in place; nothing that leaves the file as it was.

#include "profiledata/disk_stamp.h"

#include "platform/rtl/replacing_file.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <unistd.h>

namespace disk_stamp_test {

void Replace(const QString& name, const QByteArray& bytes) {
  WriteFileReplacing(name, [&](TStream& out) { out.WriteBuffer(bytes.constData(), bytes.size()); });
}

void Rewrite(const QString& name, const QByteArray& bytes) {
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

TEST(FileStamp, TellsAFileChangedOnDiskSinceItWasTakenAndNothingElse) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("line.dezo"));
  const QByteArray bytes(4096, 'a');
  const struct {
    const char* what;
    std::function<void()> meanwhile;
    QString asked;  // empty: the file taken
    bool changed;
  } cases[] = {
      {"nothing done", [] {}, {}, false},
      {"read", [&] {
         QFile f(file);
         ASSERT_TRUE(f.open(QIODevice::ReadOnly));
         ASSERT_EQ(f.readAll(), bytes);
       }, {}, false},
      {"the same bytes saved over it at once, as the programs save", [&] { Replace(file, bytes); }, {}, true},
      {"the same size of other bytes saved over it at once", [&] { Replace(file, QByteArray(4096, 'b')); }, {}, true},
      {"rewritten in place, longer", [&] { Rewrite(file, bytes + 'c'); }, {}, true},
      {"deleted: nothing of it to lose", [&] { QFile::remove(file); }, {}, false},
      {"another file asked about", [&] { Replace(file, bytes); }, dir.filePath(QStringLiteral("other.dezo")), false},
      {"the same file by another path", [&] { Replace(file, bytes); },
       dir.path() + QStringLiteral("/./sub/../line.dezo"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Replace(file, bytes);
    TFileStamp stamp;
    EXPECT_FALSE(stamp.ChangedOnDisk(file)) << "nothing taken yet";
    stamp.Take(file);
    ASSERT_NO_FATAL_FAILURE(c.meanwhile());
    EXPECT_EQ(stamp.ChangedOnDisk(c.asked.isEmpty() ? file : c.asked), c.changed);
    // Taken again, the file is as this program knows it.
    stamp.Take(file);
    EXPECT_FALSE(stamp.ChangedOnDisk(file));
  }
}

// Two names of one file, as a save's refusal to write over a file compares
// them: one path however it is written, a symbolic link (to the file or to its
// folder) and a hard link are the file; a copy, another letter case and a
// missing name elsewhere are not.
TEST(SameFileOnDisk, NamesOfOneFileByPathAndByIdentity) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("line.dezo"));
  Rewrite(file, QByteArray(64, 'a'));
  ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("sub"))));
  ASSERT_TRUE(QFile::link(file, dir.filePath(QStringLiteral("link.dezo"))));
  ASSERT_TRUE(QFile::link(dir.path(), dir.filePath(QStringLiteral("folder"))));
  ASSERT_EQ(::link(QFile::encodeName(file).constData(),
                   QFile::encodeName(dir.filePath(QStringLiteral("hard.dezo"))).constData()),
            0);
  ASSERT_TRUE(QFile::copy(file, dir.filePath(QStringLiteral("copy.dezo"))));
  Rewrite(dir.filePath(QStringLiteral("LINE.dezo")), QByteArray(64, 'a'));
  const struct {
    const char* what;
    QString a, b;
    bool same;
  } cases[] = {
      {"itself", file, file, true},
      {"through another folder", file, dir.path() + QStringLiteral("/./sub/../line.dezo"), true},
      {"a symbolic link", file, dir.filePath(QStringLiteral("link.dezo")), true},
      {"through a link to its folder", dir.filePath(QStringLiteral("folder/line.dezo")), file, true},
      {"a hard link", dir.filePath(QStringLiteral("hard.dezo")), file, true},
      {"a copy", file, dir.filePath(QStringLiteral("copy.dezo")), false},
      {"another letter case", file, dir.filePath(QStringLiteral("LINE.dezo")), false},
      {"a missing name, by its path", dir.filePath(QStringLiteral("gone.dezo")),
       dir.path() + QStringLiteral("/sub/../gone.dezo"), true},
      {"a missing name and the file", dir.filePath(QStringLiteral("gone.dezo")), file, false},
      {"no name", QString(), QString(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SameFileOnDisk(c.a, c.b), c.same);
    EXPECT_EQ(SameFileOnDisk(c.b, c.a), c.same);
  }
}

}  // namespace disk_stamp_test
