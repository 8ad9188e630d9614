// The guard every write passes: a file that is there already is replaced only
// when the program read or wrote it as it is now, or the user confirmed that
// very file for one write; a file held in part never is. The guard knows a
// file by what it is on disk, whichever name reaches it.

#include "platform/rtl/file_guard.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/streams.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <string>

#include <unistd.h>

namespace rtl_file_guard_test {
namespace {

// Another program's write: the guard does not see it.
void PutForeign(const QString& fileName, const QByteArray& bytes) {
  QFile file(fileName);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << fileName.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray Bytes(const QString& fileName) {
  QFile file(fileName);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void Replace(const QString& fileName, const QByteArray& bytes) {
  WriteFileReplacing(fileName, [&bytes](TStream& stream) { stream.WriteBuffer(bytes.constData(), bytes.size()); });
}

// The message of the refusal a write of fileName gets; empty when it wrote.
std::string Refusal(const std::function<void()>& write) {
  try {
    write();
  } catch (const EFileRefused& e) {
    return e.what();
  }
  return {};
}

// Runs in `folder` until it ends, then where it was.
class TCurrentFolder {
public:
  explicit TCurrentFolder(const QString& folder) : before_(QDir::currentPath()) { QDir::setCurrent(folder); }
  ~TCurrentFolder() { QDir::setCurrent(before_); }
  TCurrentFolder(const TCurrentFolder&) = delete;
  TCurrentFolder& operator=(const TCurrentFolder&) = delete;

private:
  const QString before_;
};

class FileGuard : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    folder = dir.path() + QStringLiteral("/");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("sub")));
  }
  QTemporaryDir dir;
  QString folder;
};

// Every way a writer reaches a foreign file, by every name of it: refused
// before a byte is written, with the file named and why.
TEST_F(FileGuard, AForeignFileIsRefusedByEveryNameAndEveryWriter) {
  const QString file = folder + QStringLiteral("foreign.dezo");
  PutForeign(file, "another program's profile");
  ASSERT_TRUE(QFile::link(file, folder + QStringLiteral("link.dezo")));
  ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(folder + "hard.dezo").constData()), 0);
  const TCurrentFolder inSub(folder + QStringLiteral("sub"));
  const QString names[] = {file, QStringLiteral("../foreign.dezo"), QStringLiteral("./../sub/../foreign.dezo"),
                           folder + QStringLiteral("link.dezo"), folder + QStringLiteral("hard.dezo")};
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    // Named as given, or as the file a link leads to.
    const auto names_file = [&](const std::string& why) {
      return why.find("foreign.dezo") != std::string::npos ||
             why.find(QFileInfo(name).fileName().toStdString()) != std::string::npos;
    };
    const struct {
      const char* writer;
      std::function<void()> write;
    } writers[] = {
        {"WriteFileReplacing", [&] { Replace(name, "mine"); }},
        {"WriteFilesReplacing", [&] { WriteFilesReplacing({{name, QByteArray("mine")}}); }},
        {"TFileStream fmCreate", [&] { TFileStream(name, fmCreate).WriteBuffer("mine", 4); }},
        {"TFileStream fmOpenReadWrite", [&] { TFileStream(name, fmOpenReadWrite).WriteBuffer("mine", 4); }},
    };
    for (const auto& w : writers) {
      SCOPED_TRACE(w.writer);
      const std::string why = Refusal(w.write);
      EXPECT_TRUE(names_file(why)) << why;
      EXPECT_NE(why.find("this program did not read or write it"), std::string::npos) << why;
      EXPECT_EQ(Bytes(file), "another program's profile");
    }
    QFile stream(name);
    QString refused;
    EXPECT_FALSE(OpenFileToWrite(stream, QIODevice::Truncate, &refused));
    EXPECT_TRUE(names_file(refused.toStdString())) << refused.toStdString();
    EXPECT_FALSE(DeleteFile(name));
    EXPECT_EQ(Bytes(file), "another program's profile");
  }
  EXPECT_TRUE(QFileInfo(folder + QStringLiteral("link.dezo")).isSymLink());
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 3) << "no temporary file left";
}

// The program's own file, written or read whole, is replaced and deleted by
// any of its names while it is as the program knows it; once another program
// changed it, it is refused, and said to be changed since, not unread.
TEST_F(FileGuard, AKnownFileIsReplacedUntilAnotherProgramChangesIt) {
  const QString written = folder + QStringLiteral("written.dezo");
  Replace(written, "first");
  Replace(written, "second");
  EXPECT_EQ(Bytes(written), "second");
  ASSERT_TRUE(QFile::link(written, folder + QStringLiteral("written_link.dezo")));
  Replace(folder + QStringLiteral("written_link.dezo"), "third, through the link");
  EXPECT_EQ(Bytes(written), "third, through the link");

  const QString read = folder + QStringLiteral("read.dezo");
  PutForeign(read, "read whole");
  EXPECT_EQ(ReadRegularFile(read), "read whole");
  Replace(read, "saved over what was read");
  EXPECT_EQ(Bytes(read), "saved over what was read");

  const QString streamed = folder + QStringLiteral("streamed.dezo");
  PutForeign(streamed, "read to the end");
  {
    TFileStream in(streamed, fmOpenRead);
    char buffer[64];
    in.Read(buffer, sizeof buffer);
  }
  Replace(streamed, "saved");
  EXPECT_EQ(Bytes(streamed), "saved");

  const QString probed = folder + QStringLiteral("probed.dezo");
  PutForeign(probed, "only its first bytes were read");
  {
    TFileStream in(probed, fmOpenRead);
    char buffer[4];
    in.ReadBuffer(buffer, sizeof buffer);
  }
  EXPECT_FALSE(Refusal([&] { Replace(probed, "saved"); }).empty()) << "a file read in part is not known";
  EXPECT_EQ(Bytes(probed), "only its first bytes were read");

  // Another program saves in place, or by replacing the file.
  PutForeign(written, "the other program's save");
  QFile::remove(read);
  PutForeign(read, "the other program's new file");
  for (const QString& name : {written, read}) {
    SCOPED_TRACE(name.toStdString());
    const std::string why = Refusal([&] { Replace(name, "mine"); });
    EXPECT_NE(why.find("another program changed it since this program read or wrote it"), std::string::npos) << why;
    EXPECT_EQ(why.find("did not read or write"), std::string::npos) << why;
    EXPECT_TRUE(FileChangedSinceKnown(name));
    EXPECT_FALSE(DeleteFile(name));
  }
  EXPECT_EQ(Bytes(written), "the other program's save");
  EXPECT_EQ(Bytes(read), "the other program's new file");

  const QString mine = folder + QStringLiteral("mine.dezo");
  Replace(mine, "to be deleted");
  EXPECT_TRUE(DeleteFile(mine));
  EXPECT_FALSE(QFile::exists(mine));
}

// The user's Yes lets one write replace that very file as it was when asked:
// a save that stopped before putting its file in place spent it, and a change
// after the question voids it.
TEST_F(FileGuard, AConfirmationLetsOneWriteReplaceTheFileAsItWasWhenAsked) {
  const QString file = folder + QStringLiteral("chosen.dezo");
  PutForeign(file, "the user's file");
  NoteReplaceConfirmed(file);
  Replace(file, "replaced after the Yes");
  EXPECT_EQ(Bytes(file), "replaced after the Yes");

  const QString cancelled = folder + QStringLiteral("cancelled.dezo");
  PutForeign(cancelled, "kept");
  NoteReplaceConfirmed(cancelled);
  { TReplacingFile given_up(cancelled); }  // the save stopped before its commit
  EXPECT_FALSE(Refusal([&] { Replace(cancelled, "a later save, not asked"); }).empty());
  EXPECT_EQ(Bytes(cancelled), "kept");

  const QString changed = folder + QStringLiteral("changed.dezo");
  PutForeign(changed, "as it was asked about");
  NoteReplaceConfirmed(changed);
  PutForeign(changed, "changed after the question");
  EXPECT_FALSE(Refusal([&] { Replace(changed, "mine"); }).empty());
  EXPECT_EQ(Bytes(changed), "changed after the question");

  const QString deleted = folder + QStringLiteral("deleted.dezo");
  PutForeign(deleted, "to go after a Yes");
  NoteReplaceConfirmed(deleted);
  EXPECT_TRUE(DeleteFile(deleted));
  EXPECT_FALSE(QFile::exists(deleted));
}

// A file some reader took only part of is never replaced nor deleted, by any
// name, even known and confirmed.
TEST_F(FileGuard, AFileHeldInPartIsNeverReplacedEvenWhenConfirmed) {
  const QString file = folder + QStringLiteral("part.frn");
  Replace(file, "a container read only in part");
  NoteFileHeldInPart(file);
  ASSERT_TRUE(QFile::link(file, folder + QStringLiteral("part_0.dezo")));
  ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(folder + "part_hard.frn").constData()), 0);
  for (const QString& name : {file, folder + QStringLiteral("part_0.dezo"), folder + QStringLiteral("part_hard.frn"),
                              folder + QStringLiteral("sub/../part.frn")}) {
    SCOPED_TRACE(name.toStdString());
    NoteReplaceConfirmed(name);
    NoteOwnWorkFile(name);
    const std::string why = Refusal([&] { Replace(name, "one channel"); });
    EXPECT_NE(why.find("this program read only a part of it"), std::string::npos) << why;
    EXPECT_FALSE(DeleteFile(name));
    QFile log(name);
    EXPECT_FALSE(OpenFileToWrite(log, QIODevice::Append));
    EXPECT_FALSE(OpenLogToWrite(log, true));
    EXPECT_EQ(Bytes(file), "a container read only in part");
  }
}

// A format is written only under its own extension, whatever the letter case,
// by the one writer and by a temporary put in place; a file refused for its
// kind is not written and what was there stays. Bytes of no format the
// programs write (a copy of a damaged profile) are written as they are.
TEST_F(FileGuard, AFormatIsWrittenOnlyUnderItsOwnExtension) {
  struct TCase {
    const char* name;
    QByteArray bytes;
    bool written;
  };
  const TCase cases[] = {
      {"record.dezo", "WGPR\x2a rest of a record", true},
      {"container.dezo", "FRN05 a container", false},
      {"container.frn", "FRN05 a container", true},
      {"record.FRN", "WGPR\x2a a record", false},
      {"settings.stt", "WGPR\x2a settings", true},
      {"settings.bstt", "WGPR\x2a one record", false},
      {"preset.dstt", "FRN05 preset", true},
      {"chain.tls", "TLS3U chain", true},
      {"chain.tls", "BTLS5U every channel's chain", false},
      {"chain.btls", "TLS3U one channel's chain", false},
      {"set.BSTCL", "BTLS5U set", true},
      {"set.dstcl", "", true},
      {"damaged.dezo", "WGP damaged", true},
      {"damaged.frn", "", true},
      {"notes.txt", "FRN05 anything", true},
  };
  for (const TCase& c : cases) {
    const QString file = folder + QString::fromLatin1(c.name);
    SCOPED_TRACE(file.toStdString() + (c.written ? " written" : " refused"));
    QFile::remove(file);
    const std::string why = Refusal([&] { Replace(file, c.bytes); });
    EXPECT_EQ(why.empty(), c.written) << why;
    EXPECT_EQ(QFile::exists(file), c.written);
    if (!c.written) EXPECT_NE(why.find("its extension is that of another kind of file"), std::string::npos) << why;

    // A temporary put in place over a file of the program's own: refused for
    // its kind, the file stays as it was.
    PutForeign(file, "the program's own file");
    NoteFileKnown(file);
    const QString temp = CreateTemporaryBeside(file);
    PutForeign(temp, c.bytes);
    EXPECT_EQ(Refusal([&] { ReplaceWithTemporary(temp, file); }).empty(), c.written);
    EXPECT_EQ(Bytes(file), c.written ? c.bytes : QByteArray("the program's own file"));
    RemoveTemporary(temp);
  }
}

// A file put where the save goes while it writes is not lost at the commit.
TEST_F(FileGuard, AFileThatAppearsWhileASaveWritesIsKept) {
  const QString file = folder + QStringLiteral("late.dezo");
  TReplacingFile save(file);
  {
    TFileStream stream(save.TempName(), fmOpenReadWrite);
    stream.WriteBuffer("mine", 4);
  }
  PutForeign(file, "put there meanwhile");
  EXPECT_THROW(save.Commit(), EFileRefused);
  EXPECT_EQ(Bytes(file), "put there meanwhile");
}

}  // namespace
}  // namespace rtl_file_guard_test
