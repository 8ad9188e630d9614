// The guard every write passes: a file that is there already is replaced only
// when the program read or wrote it as it is now, or the user confirmed that
// very file for one write; a file held in part never is. The guard knows a
// file by what it is on disk, whichever name reaches it.

#include "platform/rtl/file_guard.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/streams.h"
#include "tests/acquisition/stderr_capture.h"
#include "tests/platform/stream_reader.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/qstring_print.h"
#include "tests/support/required_tools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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
    TTargetFile stream(name);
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

// Another program's touch of a file that leaves its bytes as they were
// moves only its status-change time: a chmod to the mode it has, a hard link
// made to it elsewhere (as snapshot backups do). The file stays the
// program's own, to be replaced unasked. A change of its bytes (its size, its
// modification time, another file put in its place) is another program's.
TEST_F(FileGuard, OnlyAChangeThatMayHaveChangedTheBytesIsAnotherProgramsChange) {
  const QString file = folder + QStringLiteral("p.dezo");
  const auto chmodSame = [&] {
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), st.st_mode & 07777), 0);
  };
  struct TCase {
    const char* what;
    std::function<void()> touch;
    bool changed;
  };
  int links = 0;
  const TCase cases[] = {
      {"a chmod to the same mode", chmodSame, false},
      {"a hard link made elsewhere",
       [&] {
         const QString link = folder + QStringLiteral("sub/snapshot_") + QString::number(++links);
         ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()), 0);
       },
       false},
      {"the same bytes written in place",
       [&] {
         const QByteArray bytes = Bytes(file);
         PutForeign(file, bytes);
         // Another tick of the clock than the program's write, whatever the file system's resolution.
         const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
         ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
       },
       true},
      {"bytes added", [&] { PutForeign(file, Bytes(file) + "more"); }, true},
      {"another file in its place",
       [&] {
         const QString other = folder + QStringLiteral("other.dezo");
         PutForeign(other, Bytes(file));
         ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()), 0);
       },
       true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(file);
    Replace(file, "the program's save");
    const struct stat before = [&] {
      struct stat st {};
      ::stat(QFile::encodeName(file).constData(), &st);
      return st;
    }();
    // The touch comes on a later tick of the clock the file system stamps
    // times with than the save: its status-change time moves.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (struct timespec now {}; std::chrono::steady_clock::now() < deadline;) {
      clock_gettime(CLOCK_REALTIME_COARSE, &now);
      if (std::pair(now.tv_sec, now.tv_nsec) > std::pair(before.st_ctim.tv_sec, before.st_ctim.tv_nsec)) break;
      std::this_thread::yield();
    }
    ASSERT_NO_FATAL_FAILURE(c.touch());
    if (!c.changed) {
      struct stat after {};
      ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &after), 0);
      // Only the status-change time moved.
      ASSERT_EQ(after.st_ino, before.st_ino);
      ASSERT_EQ(after.st_size, before.st_size);
      ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
      ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
      ASSERT_NE(std::pair(after.st_ctim.tv_sec, after.st_ctim.tv_nsec),
                std::pair(before.st_ctim.tv_sec, before.st_ctim.tv_nsec));
    }
    EXPECT_EQ(FileChangedSinceKnown(file), c.changed);
    EXPECT_EQ(FileKnownAsItIs(file), !c.changed);
    const std::string why = Refusal([&] { Replace(file, "saved again"); });
    if (c.changed) {
      EXPECT_NE(why.find("another program changed it since this program read or wrote it"), std::string::npos) << why;
      EXPECT_NE(Bytes(file), "saved again");
    } else {
      EXPECT_EQ(why, "");
      EXPECT_EQ(Bytes(file), "saved again");
    }
  }
}

// A file becomes the program's own by a stream only when every byte of it
// was read through the stream, while it stayed as it was and its name led to
// it: not when the stream was moved to its end, or over a part, and closed,
// nor when the file changed, or another was put under its name, meanwhile.
TEST_F(FileGuard, AStreamMakesAFileKnownOnlyWhenItReadEveryByte) {
  const QByteArray bytes = QByteArray(100000, 'x') + "end";
  struct TCase {
    const char* what;
    std::function<void(TFileStream&, const QString&)> read;
    bool known;
  };
  const TCase cases[] = {
      {"read in one go", [&](TFileStream& in, const QString&) { in.ReadBuffer(std::vector<char>(bytes.size()).data(), bytes.size()); }, true},
      {"read in pieces, the last past the end",
       [&](TFileStream& in, const QString&) {
         std::vector<char> piece(4096);
         while (in.Read(piece.data(), static_cast<int64_t>(piece.size())) > 0) {
         }
       },
       true},
      {"read out of order, every byte",
       [&](TFileStream& in, const QString&) {
         std::vector<char> buffer(bytes.size());
         in.SetPosition(50000);
         in.ReadBuffer(buffer.data(), bytes.size() - 50000);
         in.SetPosition(0);
         std::vector<char> a(30000), b(20000);
         const TStream::TBlock blocks[] = {{a.data(), 30000}, {b.data(), 20000}};
         ASSERT_EQ(in.ReadBlocks(blocks, 2), 50000);
       },
       true},
      {"moved to its end", [&](TFileStream& in, const QString&) { in.Seek(0, soEnd); }, false},
      {"its size asked", [&](TFileStream& in, const QString&) { EXPECT_EQ(in.Size(), bytes.size()); }, false},
      {"its start read, then moved over the rest to its last byte",
       [&](TFileStream& in, const QString&) {
         char start[16], last[8];
         in.ReadBuffer(start, sizeof start);
         in.Seek(-3, soEnd);
         EXPECT_EQ(in.Read(last, sizeof last), 3);
       },
       false},
      {"changed while read",
       [&](TFileStream& in, const QString& name) {
         std::vector<char> buffer(bytes.size());
         in.ReadBuffer(buffer.data(), 10);
         QFile other(name);
         ASSERT_TRUE(other.open(QIODevice::ReadWrite));
         other.seek(5);
         other.write("changed");
         other.close();
         const struct timespec times[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
         ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(name).constData(), times, 0), 0);
         in.ReadBuffer(buffer.data(), bytes.size() - 10);
       },
       false},
      {"another file put under its name while read",
       [&](TFileStream& in, const QString& name) {
         PutForeign(name + QStringLiteral(".new"), "another program's file");
         ASSERT_EQ(::rename(QFile::encodeName(name + ".new").constData(), QFile::encodeName(name).constData()), 0);
         std::vector<char> buffer(bytes.size());
         in.ReadBuffer(buffer.data(), bytes.size());
       },
       false},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const QString file = folder + QStringLiteral("read_") + QString::number(++n) + QStringLiteral(".dezo");
    PutForeign(file, bytes);
    const QByteArray before = Bytes(file);
    {
      TFileStream in(file, fmOpenRead);
      ASSERT_NO_FATAL_FAILURE(c.read(in, file));
    }
    EXPECT_EQ(FileKnownAsItIs(file), c.known);
    const QByteArray there = Bytes(file);
    const std::string why = Refusal([&] { Replace(file, "saved"); });
    EXPECT_EQ(why.empty(), c.known) << why;
    EXPECT_EQ(Bytes(file), c.known ? QByteArray("saved") : there);
  }
}

// A write cut short by the system names its reason (here the process's
// file-size limit, as a full disk would name no space left): not a bare
// stream error. The file there stays, and no temporary is left beside it.
TEST_F(FileGuard, AWriteCutShortIsToldWithTheSystemsReason) {
  const QString file = folder + QStringLiteral("big.dezo");
  Replace(file, "the program's earlier save");
  std::string why, grown;
  {
    const TFileSizeLimit limit(4096);
    try {
      Replace(file, QByteArray(10000, 'x'));
    } catch (const EWriteError& e) {
      why = FailureReason(e).toStdString();
    }
    // A file grown to a size past the limit says so too.
    try {
      TFileStream stream(folder + QStringLiteral("grown.dezo"), fmCreate);
      stream.SetSize(10000);
    } catch (const EWriteError& e) {
      grown = FailureReason(e).toStdString();
    }
  }
  EXPECT_EQ(why, std::strerror(EFBIG));
  EXPECT_EQ(grown, std::strerror(EFBIG));
  QFile::remove(folder + QStringLiteral("grown.dezo"));
  EXPECT_EQ(Bytes(file), "the program's earlier save");
  for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
    EXPECT_FALSE(name.endsWith(QStringLiteral(".tmp"))) << name.toStdString();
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

// A refusal after the user's Yes says what happened: the file changed, or
// another file was put in its place, after the answer; whether the write
// found it before it began or when it came to put its file in place.
TEST_F(FileGuard, ARefusalAfterAYesNamesTheChangeSinceTheAnswer) {
  const auto inPlace = [](const QString& file) { PutForeign(file, "changed in place after the question"); };
  const auto replaced = [this](const QString& file) {
    const QString other = folder + QStringLiteral("sub/other");
    PutForeign(other, "another program's save");
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()), 0);
  };
  const struct {
    const char* what;
    std::function<void(const QString&)> change;
    bool whileWriting;  // the change comes after the write began
  } cases[] = {
      {"changed in place before the write", inPlace, false},
      {"replaced before the write", replaced, false},
      {"changed in place while the write wrote", inPlace, true},
      {"replaced while the write wrote", replaced, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString file = folder + QStringLiteral("asked_%1.dezo").arg(++n);
    PutForeign(file, "as it was asked about");
    NoteReplaceConfirmed(file);
    std::string why;
    if (c.whileWriting) {
      TReplacingFile save(file);
      {
        TFileStream stream(save.TempName(), fmOpenReadWrite);
        stream.WriteBuffer("mine", 4);
      }
      ASSERT_NO_FATAL_FAILURE(c.change(file));
      why = Refusal([&] { save.Commit(); });
    } else {
      ASSERT_NO_FATAL_FAILURE(c.change(file));
      why = Refusal([&] { Replace(file, "mine"); });
    }
    EXPECT_NE(why.find("\"" + file.toStdString() + "\" was not replaced: another program changed or replaced it "
                       "after replacing it was confirmed"),
              std::string::npos)
        << why;
    EXPECT_EQ(why.find("was not confirmed"), std::string::npos) << why;
    EXPECT_NE(Bytes(file), "mine");
  }
}

// A working file of the program's own that an earlier run left (the default
// settings, the last tool sets) is replaced unasked; a symbolic link under
// its name is not the program's, nor is the file it leads to elsewhere,
// which stays as it was.
TEST_F(FileGuard, AnEarlierRunsWorkFileIsReplacedButNeverThroughALink) {
  const QString own = folder + QStringLiteral("stt");
  PutForeign(own, "an earlier run's default settings");
  NoteOwnWorkFile(own);
  EXPECT_EQ(Refusal([&] { Replace(own, "this run's"); }), "");
  EXPECT_EQ(Bytes(own), "this run's");

  // A link at a working file's name, to a file of the user's: one no program
  // read, one this program read whole (it knows it as it is), or nothing. The
  // write is refused and the delete keeps the link; the file it leads to
  // keeps its bytes, and standard error says so once for the name.
  const QString known = folder + QStringLiteral("sub/known.dezo");
  PutForeign(known, "a profile this program read");
  (void)ReadRegularFile(known);
  ASSERT_TRUE(FileKnownAsItIs(known));
  struct TCase {
    const char* name;
    QString leadsTo;
  };
  const TCase cases[] = {
      {"bstt", folder + QStringLiteral("sub/the user's settings")},
      {"stcl", known},
      {"dstcl", folder + QStringLiteral("sub/nothing yet")},
  };
  PutForeign(cases[0].leadsTo, "the user's own file");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QString link = folder + QString::fromLatin1(c.name);
    ASSERT_TRUE(QFile::link(c.leadsTo, link));
    const QByteArray before = Bytes(c.leadsTo);
    TStderrCapture told(folder + QStringLiteral("sub/told_") + QString::fromLatin1(c.name));
    NoteOwnWorkFile(link);
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        Replace(link, "this run's");
        ADD_FAILURE() << "written through the link";
      } catch (const EOwnFileLink& e) {
        EXPECT_EQ(QString::fromStdString(e.what()),
                  "\"" + link + "\" is not written: that name is a symbolic link, and this program writes its own "
                                "files only as files of their own there. The link and what it leads to are left as "
                                "they are.");
      }
      EXPECT_FALSE(DeleteFile(link));
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), c.leadsTo);
    EXPECT_EQ(Bytes(c.leadsTo), before);
    EXPECT_EQ(told.LinesWith(link + QStringLiteral("\" is not written")).size(), 1);
  }
  EXPECT_FALSE(QFileInfo::exists(cases[2].leadsTo)) << "no file made where the link leads";
  EXPECT_EQ(QDir(folder).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden).size(), 0);
}

// What stands at the name of one of the program's own files (a log, the
// notes, a working file) that is no regular file: a named pipe nobody reads,
// one something reads, a socket, a folder. Nothing opens it to write or waits
// on it: the log's and the notes' opens are refused at once, the working
// file's write and delete too, each told once on the standard error for the
// name and the kind; it stays as it is, and a reader of the pipe gets
// nothing. A regular file there afterwards is written as ever.
TEST_F(FileGuard, AnOwnFileNameHoldingNoRegularFileIsNeitherWrittenNorWaitedOn) {
  struct TCase {
    const char* what;
    std::function<bool(const QByteArray& path)> make;
    mode_t type;
  };
  int reader = -1;
  const TCase cases[] = {
      {"a named pipe nobody reads", [](const QByteArray& path) { return ::mkfifo(path.constData(), 0600) == 0; },
       S_IFIFO},
      {"a named pipe something reads",
       [&reader](const QByteArray& path) {
         if (::mkfifo(path.constData(), 0600) != 0) return false;
         reader = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
         return reader >= 0;
       },
       S_IFIFO},
      {"a socket",
       [](const QByteArray& path) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         if (fd < 0 || static_cast<size_t>(path.size()) >= sizeof address.sun_path) return false;
         std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
         const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
         ::close(fd);
         return bound;
       },
       S_IFSOCK},
      {"a folder", [](const QByteArray& path) { return ::mkdir(path.constData(), 0700) == 0; }, S_IFDIR},
  };
  const auto typeAt = [](const QString& name) {
    struct stat info {};
    return ::lstat(QFile::encodeName(name).constData(), &info) == 0 ? info.st_mode & S_IFMT : mode_t{0};
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const QString log = folder + QStringLiteral("own_%1.log").arg(n);
    const QString notes = folder + QStringLiteral("kept_%1").arg(n);
    const QString work = folder + QStringLiteral("stcl_%1").arg(n);
    // A download the program replays, to a name of its own: no target the
    // user chose, whose open would wait for a pipe's reader.
    const QString download = folder + QStringLiteral("backup_%1.bin").arg(n++);
    NoteOwnFileName(download);
    for (const QString& name : {log, notes, work, download})
      ASSERT_TRUE(c.make(QFile::encodeName(name))) << name.toStdString();
    TStderrCapture told(folder + QStringLiteral("sub/told_%1").arg(n));
    for (int attempt = 0; attempt < 2; ++attempt) {
      for (const bool restart : {false, true}) {
        QFile file(log);
        QString refused;
        EXPECT_FALSE(OpenLogToWrite(file, restart, &refused));
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(refused, QStringLiteral("The log \"") + log +
                               QStringLiteral("\" is not written: that name is not a regular file (a named pipe, a "
                                              "socket, a device or a folder), and this program writes its log only "
                                              "into a file of its own there. What is there is left as it is; nothing "
                                              "is logged there."));
      }
      QFile file(notes);
      EXPECT_FALSE(OpenOwnFileToAppend(file));
      EXPECT_FALSE(file.isOpen());
      NoteOwnWorkFile(work);
      try {
        Replace(work, "this run's tools");
        ADD_FAILURE() << "written there";
      } catch (const EOwnFileLink& e) {
        EXPECT_EQ(QString::fromStdString(e.what()),
                  "\"" + work + "\" is not written: that name is not a regular file (a named pipe, a socket, a "
                                "device or a folder), and this program writes its own files only as files of their own "
                                "there. What is there is left as it is.");
      }
      EXPECT_FALSE(DeleteFile(work));
      TTargetFile fetched(download);
      EXPECT_FALSE(OpenFileToWrite(fetched, QIODevice::Truncate));
      EXPECT_FALSE(fetched.isOpen());
    }
    for (const QString& name : {log, notes, work, download}) {
      EXPECT_EQ(typeAt(name), c.type) << name.toStdString();
      EXPECT_EQ(told.LinesWith(name + QStringLiteral("\" is not written: that name is not a regular file")).size(), 1)
          << name.toStdString();
    }
    if (reader >= 0) {
      char byte = 0;
      EXPECT_LE(::read(reader, &byte, 1), 0) << "the pipe's reader got bytes";
      ::close(reader);
      reader = -1;
    }
    // Gone, the name takes the program's own file again.
    for (const QString& name : {log, notes, work, download})
      ASSERT_EQ(std::filesystem::remove(QFile::encodeName(name).toStdString()), true);
    QFile file(log);
    ASSERT_TRUE(OpenLogToWrite(file, false));
    EXPECT_EQ(file.write("a line\n"), 7);
    file.close();
    EXPECT_EQ(Bytes(log), "a line\n");
    TTargetFile fetched(download);
    ASSERT_TRUE(OpenFileToWrite(fetched, QIODevice::Truncate));
    EXPECT_EQ(fetched.write("backup"), 6);
    fetched.close();
    EXPECT_EQ(Bytes(download), "backup");
  }
  EXPECT_EQ(QDir(folder).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden).size(), 0);
}

// A named pipe a user chose as a target (an export's) is written as it is
// once something reads it: the open waits for its reader, whichever comes
// first. After a termination signal the wait ends within 3 s: the pipe is
// refused, naming it, and nothing waits for good.
TEST_F(FileGuard, AChosenNamedPipeIsWrittenOnceReadAndNotWaitedOnPastASignal) {
  const QString pipe = folder + QStringLiteral("export.dat");
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  bool opened = false;
  std::thread writer([&] {
    TTargetFile file(pipe);
    opened = OpenFileToWrite(file, QIODevice::Truncate);
    if (opened) file.write("exported\n");
  });
  QFile reading(pipe);
  ASSERT_TRUE(reading.open(QIODevice::ReadOnly));
  writer.join();
  EXPECT_TRUE(opened);
  EXPECT_EQ(reading.readAll(), "exported\n");
  reading.close();

  // Nobody reads it; a termination signal comes while the open waits.
  QString refused;
  bool openedAtSignal = true;
  std::thread waiting([&] {
    TTargetFile file(pipe);
    openedAtSignal = OpenFileToWrite(file, QIODevice::Truncate, &refused);
  });
  LockWaitsEndForSignal();
  waiting.join();
  LockWaitsAsBeforeSignal();
  EXPECT_FALSE(openedAtSignal);
  EXPECT_EQ(refused, "\"" + pipe + "\" was not written: it is a named pipe that nothing read before the program "
                                   "ended on a termination signal.");
  struct stat info {};
  ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A chosen target that is no regular file (a named pipe, a terminal's
// device) is written more than it holds (a pipe 64 KiB) while its reader
// took a few bytes and stalls. Without a signal the write waits for it: once
// it reads on, the bytes arrive whole. After a termination signal the write
// waits 3 s at most: it fails, naming the target, and holds nothing longer.
TEST_F(FileGuard, AChosenStreamWhoseReaderStallsIsWaitedForOnlyUntilASignal) {
  using stream_reader::TStreamReader;
  struct TCase {
    const char* Kind;
    std::function<std::unique_ptr<TStreamReader>()> Make;
  };
  const TCase cases[] = {
      {"a named pipe", [this] { return TStreamReader::NamedPipe(folder + QStringLiteral("stalled.dat")); }},
      {"a pseudo-terminal", [] { return TStreamReader::PseudoTerminal(); }},
  };
  // Each byte tells its place, so that a byte lost or written twice shows.
  QByteArray bytes(1 << 20, Qt::Uninitialized);
  for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) % 256);
  // The wait ends 3 s after the signal; a writer not back by then is waiting for good.
  constexpr std::chrono::seconds kDeadline{30};
  struct TOutcome {
    bool Opened = false;
    qint64 Written = -1;
    bool Flushed = false;
    QString Why;
  };
  for (const TCase& c : cases) {
    for (const bool signalled : {false, true}) {
      SCOPED_TRACE(std::string(c.Kind) + (signalled ? ", a termination signal" : ", no signal"));
      if (std::filesystem::exists(QFile::encodeName(folder + QStringLiteral("stalled.dat")).toStdString())) {
        ASSERT_TRUE(QFile::remove(folder + QStringLiteral("stalled.dat")));
      }
      const std::unique_ptr<TStreamReader> reader = c.Make();
      ASSERT_TRUE(reader->Ok());
      std::promise<TOutcome> written;
      std::future<TOutcome> outcome = written.get_future();
      std::thread writer([&] {
        TOutcome o;
        TTargetFile file(reader->Name());
        o.Opened = OpenFileToWrite(file, QIODevice::Truncate);
        if (o.Opened) {
          o.Written = file.write(bytes);
          o.Flushed = o.Written == bytes.size() && file.flush();
          o.Why = file.errorString();
          file.close();
        }
        written.set_value(o);
      });
      QByteArray got = reader->Read(16, kDeadline);
      EXPECT_EQ(got.size(), 16);
      const auto until = std::chrono::steady_clock::now() + kDeadline;
      while (!reader->WriterWaits() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_TRUE(reader->WriterWaits()) << reader->Waiting() << " bytes wait to be read";
      if (signalled) {
        LockWaitsEndForSignal();
      } else {
        got += reader->ReadWhile([&](const QByteArray& more) { return got.size() + more.size() < bytes.size(); },
                                 kDeadline);
      }
      const bool back = outcome.wait_for(kDeadline) == std::future_status::ready;
      EXPECT_TRUE(back) << "the write still waits for its reader";
      // A writer still waiting is let go: the reader takes the rest.
      if (!back)
        reader->ReadWhile([&](const QByteArray&) { return outcome.wait_for(std::chrono::seconds(0)) != std::future_status::ready; },
                          kDeadline);
      writer.join();
      LockWaitsAsBeforeSignal();
      const TOutcome o = outcome.get();
      EXPECT_TRUE(o.Opened);
      if (!signalled) {
        EXPECT_EQ(o.Written, bytes.size());
        EXPECT_TRUE(o.Flushed);
        EXPECT_TRUE(got == bytes) << got.size() << " bytes of " << bytes.size() << " came, or others";
        continue;
      }
      EXPECT_NE(o.Written, bytes.size());
      EXPECT_EQ(o.Why.toStdString(),
                ("\"" + reader->Name() +
                 "\" was not written whole: it is no regular file but a named pipe, a socket or a device, and what "
                 "reads it took no more before the program ended on a termination signal.")
                    .toStdString());
      EXPECT_LT(got.size() + reader->Waiting(), bytes.size());
    }
  }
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
    TTargetFile log(name);
    EXPECT_FALSE(OpenFileToWrite(log, QIODevice::Append));
    EXPECT_FALSE(OpenLogToWrite(log, true));
    EXPECT_EQ(Bytes(file), "a container read only in part");
  }
}

// A small ext4 file system with 128-byte inodes, which have no room for a
// birth time, mounted from an image in a temporary folder while this lives
// (mounting needs root). Empty Path() when it could not be made.
class TNoBirthTimeFolder {
public:
  TNoBirthTimeFolder() {
    if (!dir_.isValid()) return;
    const QString image = dir_.filePath(QStringLiteral("ext4-128.img"));
    const QString mount = dir_.filePath(QStringLiteral("mnt"));
    QFile file(image);
    if (!QDir().mkpath(mount) || !file.open(QIODevice::WriteOnly) || !file.resize(8 << 20)) return;
    file.close();
    if (!Run(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-I"),
                                           QStringLiteral("128"), image}) ||
        !Run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), image, mount}))
      return;
    path_ = mount + u'/';
  }
  // Detached at once; the file system goes once the files the guard keeps
  // open there for the run are closed.
  ~TNoBirthTimeFolder() {
    if (!path_.isEmpty()) Run(QStringLiteral("umount"), {QStringLiteral("-l"), dir_.filePath(QStringLiteral("mnt"))});
  }
  TNoBirthTimeFolder(const TNoBirthTimeFolder&) = delete;
  TNoBirthTimeFolder& operator=(const TNoBirthTimeFolder&) = delete;
  const QString& Path() const { return path_; }

private:
  static bool Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
  }
  QTemporaryDir dir_;
  QString path_;
};

// Where the file system keeps no birth time, the mark still goes with the
// file: a touch or a byte appended by another program, then a Yes, does not
// let a save replace it nor a removal delete it. A file another program puts
// in its place is another file, not held.
TEST_F(FileGuard, AFileHeldInPartStaysHeldWhateverItsTimesWithoutABirthTime) {
  if (required_tools::Missing(!QStandardPaths::findExecutable(QStringLiteral("mkfs.ext4")).isEmpty(), "mkfs.ext4"))
    return;
  const TNoBirthTimeFolder noBirth;
  // Mounting is a privilege of the machine, not a tool the setup installs: a
  // machine that may not mount an image (no root, no loop device) skips this.
  if (noBirth.Path().isEmpty())
    GTEST_SKIP() << "a loop-mounted ext4 with 128-byte inodes could not be made here (mount needs root and a loop device)";
  {
    const QString probe = noBirth.Path() + QStringLiteral("probe");
    struct statx sx {};
    PutForeign(probe, "probe");
    ASSERT_EQ(::statx(AT_FDCWD, QFile::encodeName(probe).constData(), 0, STATX_BTIME, &sx), 0);
    ASSERT_EQ(sx.stx_mask & STATX_BTIME, 0u) << "the file system keeps birth times";
  }
  QString file;
  const struct {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"touched",
       [&] {
         const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
         ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
       }},
      {"a byte appended",
       [&] {
         QFile grown(file);
         ASSERT_TRUE(grown.open(QIODevice::Append));
         ASSERT_EQ(grown.write("!"), 1);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    file = noBirth.Path() + QStringLiteral("part.frn");
    QFile::remove(file);
    Replace(file, "a container read only in part");
    NoteFileHeldInPart(file);
    const QByteArray before = Bytes(file);
    ASSERT_NO_FATAL_FAILURE(c.change());
    const QByteArray changed = Bytes(file);
    NoteReplaceConfirmed(file);
    EXPECT_TRUE(FileHeldInPart(file));
    const std::string why = Refusal([&] { Replace(file, "one channel"); });
    EXPECT_NE(why.find("this program read only a part of it"), std::string::npos) << why;
    NoteReplaceConfirmed(file);
    EXPECT_FALSE(DeleteFile(file));
    EXPECT_EQ(Bytes(file), changed);
    EXPECT_TRUE(changed.startsWith(before));
  }
  // Another program's save: a new file under the name, which this program
  // never read; a Yes lets it be replaced, and the save's own new file is no
  // held one either, though the held file's inode is gone from every name.
  const QString other = noBirth.Path() + QStringLiteral("other");
  PutForeign(other, "another program's save");
  ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()), 0);
  EXPECT_FALSE(FileHeldInPart(file));
  NoteReplaceConfirmed(file);
  EXPECT_EQ(Refusal([&] { Replace(file, "replaced after the Yes"); }), "");
  EXPECT_EQ(Bytes(file), "replaced after the Yes");
}

// The first bytes of each kind of file the programs write, as their layouts
// give them (record_format.h, frn_header.h), padded to a file's length.
QByteArray U32(uint32_t value) { return QByteArray(reinterpret_cast<const char*>(&value), sizeof value); }
QByteArray Padded(QByteArray start, qsizetype size) { return start.append(QByteArray(size - start.size(), '\x01')); }
QByteArray DataRecord() { return Padded("WGPR" + U32(120) + U32(70) + '\x2a', 120); }
QByteArray SettingsRecord() { return Padded("WGPR" + U32(70) + U32(70) + '\x2a', 70); }
QByteArray DataContainer() { return Padded("FRN05" + U32(300) + U32(47) + '\x04', 300); }
QByteArray SettingsContainer() { return Padded("FRN05" + U32(0) + U32(47) + '\x04', 300); }

// Each kind is written only under its own extension, whatever the letter
// case, by the one writer and by a temporary put in place; a file refused for
// its kind is not written and what was there stays. A record with traces (a
// data record) and a header alone (a settings record, or a channel without
// traces), a container of channels and one of settings share their magic and
// are told apart by the fields after it. Bytes of no kind the
// programs write (a copy of a damaged profile, or one too short to tell) are
// written as they are under any name.
TEST_F(FileGuard, AKindIsWrittenOnlyUnderItsOwnExtension) {
  const struct {
    const char* kind;
    QByteArray bytes;
    const char* extensions;  // the extensions it is written under, of those the programs write
  } kinds[] = {
      {"a data record", DataRecord(), "dezo"},
      // A header alone is also the record of a channel without traces.
      {"a settings record", SettingsRecord(), "stt dezo"},
      {"a data container", DataContainer(), "frn"},
      {"a settings container", SettingsContainer(), "bstt dstt"},
      {"a tool chain", "TLS3U chain", "tls"},
      {"a chain of every channel", "BTLS5U every channel's chain", "btls bstcl dstcl"},
      {"a record cut before its header's end", QByteArray("WGPR\x78\0\0", 7), "dezo stt"},
      {"a container cut before its end field", QByteArray("FRN05\0", 6), "frn bstt dstt"},
      {"a damaged record", "WGP damaged", "dezo stt frn bstt dstt tls btls bstcl dstcl"},
      {"nothing", "", "dezo stt frn bstt dstt tls btls bstcl dstcl"},
  };
  const QStringList extensions{"dezo", "stt", "frn", "bstt", "dstt", "tls", "btls", "bstcl", "dstcl", "txt"};
  for (const auto& k : kinds) {
    const QStringList own = QString::fromLatin1(k.extensions).split(u' ');
    for (const QString& extension : extensions) {
      // Every other letter upper case: the extension counts in any case.
      QString named = extension;
      for (qsizetype i = 0; i < named.size(); i += 2) named[i] = named[i].toUpper();
      const QString file = folder + QStringLiteral("file.") + named;
      const bool written = own.contains(extension) || extension == u"txt";
      SCOPED_TRACE(std::string(k.kind) + " as " + file.toStdString() + (written ? " written" : " refused"));
      QFile::remove(file);
      const std::string why = Refusal([&] { Replace(file, k.bytes); });
      EXPECT_EQ(why.empty(), written) << why;
      EXPECT_EQ(QFile::exists(file), written);
      if (!written) {
        EXPECT_NE(why.find("its extension is that of another kind of file"), std::string::npos) << why;
      }

      // A temporary put in place over a file of the program's own: refused for
      // its kind, the file stays as it was.
      PutForeign(file, "the program's own file");
      NoteFileKnown(file);
      const QString temp = CreateTemporaryBeside(file);
      PutForeign(temp, k.bytes);
      EXPECT_EQ(Refusal([&] { ReplaceWithTemporary(temp, file); }).empty(), written);
      EXPECT_EQ(Bytes(file), written ? k.bytes : QByteArray("the program's own file"));
      RemoveTemporary(temp);
    }
  }
}

// A save's temporary file never goes through a link: a link under the name
// it would take, even one to nothing, is passed over, and no file is made
// where such a link leads.
TEST_F(FileGuard, ASavesTemporaryFileIsNeverMadeThroughALink) {
  const QString target = folder + QStringLiteral("linked.dezo");
  const QString first = CreateTemporaryBeside(target);
  RemoveTemporary(first);
  // The names the next temporary files would take: this process's, counted on.
  const QString stem = first.left(first.lastIndexOf(u'-') + 1);
  const int next = first.mid(stem.size()).chopped(4).toInt() + 1;
  QStringList leads;
  for (int n = next; n < next + 20; ++n) {
    const QString lead = folder + QStringLiteral("sub/lead_") + QString::number(n);
    ASSERT_TRUE(QFile::link(lead, stem + QString::number(n) + QStringLiteral(".tmp")));
    leads << lead;
  }
  const QString temp = CreateTemporaryBeside(target);
  EXPECT_FALSE(QFileInfo(temp).isSymLink()) << temp.toStdString();
  EXPECT_TRUE(QFileInfo(temp).isFile());
  for (const QString& lead : leads) EXPECT_FALSE(QFileInfo::exists(lead)) << lead.toStdString();
  RemoveTemporary(temp);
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

// Runs read(file) while another program puts its file under the name once
// the reader has opened it: the rename comes after the open and before the
// reader's descriptor closes, which the kernel's notices of the two tell in
// their order. True when it came so (a reader too quick for the rename is
// tried again by the caller).
bool RenamedInWhileOpen(const QString& file, const QString& incoming, const std::function<void()>& read) {
  const int notices = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (notices < 0) return false;
  const int opened = ::inotify_add_watch(notices, QFile::encodeName(file).constData(), IN_OPEN | IN_CLOSE_NOWRITE);
  const int folderWatch =
      ::inotify_add_watch(notices, QFile::encodeName(QFileInfo(file).absolutePath()).constData(), IN_MOVED_TO);
  bool renamedBeforeClose = false;
  std::thread mover([&] {
    bool renamed = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < deadline) {
      struct pollfd wait {notices, POLLIN, 0};
      if (::poll(&wait, 1, 100) <= 0) continue;
      alignas(struct inotify_event) char buffer[4096];
      const ssize_t n = ::read(notices, buffer, sizeof buffer);
      for (ssize_t at = 0; n > 0 && at < n;) {
        const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
        if (event->wd == opened && (event->mask & IN_OPEN) && !renamed) {
          renamed = ::rename(QFile::encodeName(incoming).constData(), QFile::encodeName(file).constData()) == 0;
        } else if (event->wd == folderWatch && (event->mask & IN_MOVED_TO)) {
          renamedBeforeClose = true;
        } else if (event->wd == opened && (event->mask & IN_CLOSE_NOWRITE)) {
          return;
        }
      }
    }
  });
  read();
  mover.join();
  ::close(notices);
  return renamedBeforeClose;
}

// Another program puts its save under a file's name while a reader of this
// program has the file open: the file read is known, by the descriptor that
// read it, and the one that came in is not, whatever the name leads to when
// the read is recorded. The next save asks (is refused as changed since the
// read) and the file that came in keeps its bytes.
TEST_F(FileGuard, AFileRenamedInWhileAReaderHasTheFileOpenIsNotTheFileKnown) {
  struct TReader {
    const char* name;
    std::function<void(const QString&)> read;
  };
  const TReader readers[] = {
      {"ReadRegularFile", [](const QString& f) { (void)ReadRegularFile(f); }},
      {"TMemoryStream::LoadFromFile",
       [](const QString& f) {
         TMemoryStream memory;
         memory.LoadFromFile(f);
       }},
      {"TFileStream read whole",
       [](const QString& f) {
         TFileStream in(f, fmOpenRead);
         std::vector<char> bytes(static_cast<size_t>(in.Size()));
         in.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
       }},
  };
  // Large enough that the read outlasts the rename, most times.
  const QByteArray read(16 << 20, 'r');
  int n = 0;
  for (const TReader& reader : readers) {
    SCOPED_TRACE(reader.name);
    const QString file = folder + QStringLiteral("read_") + QString::number(++n) + QStringLiteral(".dezo");
    const QString incoming = file + QStringLiteral(".theirs");
    bool renamedWhileOpen = false;
    for (int attempt = 0; attempt < 50 && !renamedWhileOpen; ++attempt) {
      PutForeign(file, read);
      PutForeign(incoming, "another program's save");
      renamedWhileOpen = RenamedInWhileOpen(file, incoming, [&] { reader.read(file); });
    }
    ASSERT_TRUE(renamedWhileOpen) << "the read always ended before the rename";
    EXPECT_FALSE(FileKnownAsItIs(file));
    const std::string why = Refusal([&] { Replace(file, "saved"); });
    EXPECT_NE(why.find("another program changed it since this program read or wrote it"), std::string::npos) << why;
    EXPECT_EQ(Bytes(file), "another program's save");
  }
}

// A reader took part of a file, and another program put its file under the
// name before the reader noted the part: the file read is held, by any name
// it still has (here a hard link made before), and the one that came in is
// not the file held (it is refused as one this program did not read).
TEST_F(FileGuard, AFileReadInPartIsHeldAsReadWhateverTheNameLeadsToWhenNoted) {
  const QString file = folder + QStringLiteral("partly.frn");
  const QString other = folder + QStringLiteral("partly_hard.frn");
  PutForeign(file, "a container with a damaged channel");
  ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(other).constData()), 0);
  TDiskStamp read;
  {
    TFileStream in(file, fmOpenRead);
    char start[8];
    in.ReadBuffer(start, sizeof start);
    read = in.Opened();
  }
  PutForeign(file + QStringLiteral(".theirs"), "another program's save");
  ASSERT_EQ(::rename(QFile::encodeName(file + ".theirs").constData(), QFile::encodeName(file).constData()), 0);
  NoteFileHeldInPart(file, read);
  EXPECT_TRUE(FileHeldInPart(other));
  EXPECT_FALSE(FileHeldInPart(file));
  NoteReplaceConfirmed(other);
  EXPECT_NE(Refusal([&] { Replace(other, "one channel"); }).find("this program read only a part of it"),
            std::string::npos);
  EXPECT_NE(Refusal([&] { Replace(file, "one channel"); }).find("this program did not read or write it"),
            std::string::npos);
  EXPECT_EQ(Bytes(other), "a container with a damaged channel");
  EXPECT_EQ(Bytes(file), "another program's save");
}

}  // namespace
}  // namespace rtl_file_guard_test
