// What a save killed half-way leaves beside its file (".name.<pid>-<n>.tmp"):
// the next save of any file in that folder removes it when its process is gone
// (the file it was for may never be saved again), and leaves everything else
// alone: a running writer's file, this process's, and names that only look
// alike.

#include "platform/rtl/file_guard.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/streams.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace rtl_replacing_file_leftovers_test {
namespace {

// A child that sleeps until it is killed: a writer still at work.
class TSleepingChild {
public:
  TSleepingChild() : pid(fork()) {
    if (pid == 0)
      for (;;) pause();
  }
  ~TSleepingChild() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  TSleepingChild(const TSleepingChild&) = delete;
  TSleepingChild& operator=(const TSleepingChild&) = delete;
  const pid_t pid;
};

// The id of a process that has ended and been reaped: a writer that is gone.
pid_t GoneProcess() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  if (pid > 0) waitpid(pid, nullptr, 0);
  return pid;
}

void Put(const QString& fileName, const QByteArray& bytes) {
  QFile file(fileName);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << fileName.toStdString();
  file.write(bytes);
}

QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(ReplacingFile, TemporaryFilesOfGoneWritersBesideAFileGoWhenItIsSaved) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const TSleepingChild running;
  ASSERT_GT(running.pid, 0);
  const pid_t gone = GoneProcess();
  ASSERT_GT(gone, 0);
  ASSERT_EQ(kill(gone, 0), -1) << "the ended child's id is still taken";
  const QString g = QString::number(gone);
  const QString r = QString::number(running.pid);
  const QString own = QString::number(getpid());

  struct TCase {
    QString name;
    bool kept;
  };
  const std::vector<TCase> files = {
      {".a.mpsgpr." + g + "-0.tmp", false},     // a save that died
      {".a.mpsgpr." + g + "-17.tmp", false},    // another of the same process
      {".a.mpsgpr." + r + "-0.tmp", true},      // a writer still running
      {".a.mpsgpr." + own + "-999.tmp", true},  // this process's own
      // Another file's, which may never be saved again (a model of 45 MB
      // beside the project's other models).
      {".3DPlane1.mp3dmodel." + g + "-3.tmp", false},
      {".A.mpsgpr." + g + "-0.tmp", false},     // a name differing in case is another file
      {".a.mpsgpr.x." + g + "-0.tmp", false},   // the file "a.mpsgpr.x"'s
      {".b.mpsgpr." + r + "-1.tmp", true},      // another file's, of a writer still running
      {"." + g + "-0.tmp", true},               // no file name
      {".." + g + "-0.tmp", true},              // an empty file name
      {".a.mpsgpr." + g + "-.tmp", true},       // no counter
      {".a.mpsgpr." + g + ".tmp", true},        // no counter at all
      {".a.mpsgpr.-0.tmp", true},               // no process
      {".a.mpsgpr.0-0.tmp", true},              // no process can have id 0
      {"a.mpsgpr." + g + "-0.tmp", true},       // not hidden: not ours
      {".a.mpsgpr." + g + "-0.tmp.bak", true},  // another suffix
      {"a.mpsgpr", true},                       // the file itself
  };
  for (const TCase& file : files) Put(tmp.filePath(file.name), "left");
  // A folder of such a name is nothing a save leaves.
  const QString folderName = ".a.mpsgpr." + g + "-5.tmp";
  ASSERT_TRUE(QDir(tmp.path()).mkdir(folderName));

  // The user chose to replace the file (the save dialog's Yes).
  NoteReplaceConfirmed(tmp.filePath(QStringLiteral("a.mpsgpr")));
  WriteFileReplacing(tmp.filePath(QStringLiteral("a.mpsgpr")),
                     [](TStream& out) { out.WriteBuffer("new", 3); });

  QStringList expected{folderName};
  for (const TCase& file : files)
    if (file.kept) expected << file.name;
  expected.sort();
  EXPECT_EQ(Entries(tmp.path()), expected);
  QFile target(tmp.filePath(QStringLiteral("a.mpsgpr")));
  ASSERT_TRUE(target.open(QIODevice::ReadOnly));
  EXPECT_EQ(target.readAll(), QByteArray("new"));
}

TEST(ReplacingFile, AWriteThatFailsLeavesNoTemporaryFileAndTheOldFileWhole) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const QString target = tmp.filePath(QStringLiteral("a.mpsgpr"));
  Put(target, "old");
  NoteReplaceConfirmed(target);  // the save dialog's Yes
  EXPECT_THROW(WriteFileReplacing(target,
                                  [](TStream& out) {
                                    out.WriteBuffer("half", 4);
                                    throw EWriteError();
                                  }),
               EWriteError);
  EXPECT_EQ(Entries(tmp.path()), QStringList{QStringLiteral("a.mpsgpr")});
  QFile file(target);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("old"));
}

}  // namespace
}  // namespace rtl_replacing_file_leftovers_test
