// Merges of one settings file by two processes at the same time, as both
// programs write the files they share: the read, the merge and the
// replacement of one are never entered by the other, so neither loses what
// the other wrote, and a merge that cannot be made so is told, not done.

#include "platform/rtl/file_guard.h"
#include "platform/rtl/ini_files.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/streams.h"
#include "tests/support/merging_peers.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace rtl_shared_file_merges_test {

constexpr int kWrites = 200;

QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString Key(int i) { return QStringLiteral("k%1").arg(i); }
QString Value(const QString& section, int i) { return section + QStringLiteral("-%1").arg(i); }

// One object per program, as each program holds its settings file: a key of
// its own section written and the file merged, kWrites times.
void WriteOwnKeys(const QStringList& role) {
  const QString& file = role[1];
  const QString& section = role[2];
  TMemIniFile ini(file);
  merging_peers::AwaitGo();
  for (int i = 0; i < kWrites; ++i) {
    ini.WriteString(section, Key(i), Value(section, i));
    try {
      ini.UpdateFile();
      merging_peers::Report(QStringLiteral("ok %1").arg(i));
    } catch (const std::exception& e) {
      merging_peers::Report(QStringLiteral("refused %1 %2").arg(i).arg(QString::fromLocal8Bit(e.what())));
    }
  }
}

// As a program saves a file it opened (a profile, a chain): the file read
// whole, a line of its own added and the whole file put in its place, kWrites
// times. A save the guard refuses because the other wrote the file since the
// read is made again from a new read, as the user's answer to the question
// about the changed file would make it.
void SaveWholeFile(const QStringList& role) {
  const QString& file = role[1];
  const QString& name = role[2];
  merging_peers::AwaitGo();
  for (int i = 0; i < kWrites; ++i) {
    int refusals = 0;
    for (;;) {
      QByteArray bytes;
      {
        TFileStream read(file, fmOpenRead);
        bytes.resize(static_cast<qsizetype>(read.Size()));
        read.ReadBuffer(bytes.data(), bytes.size());
      }
      bytes += (name + QStringLiteral(" %1\n").arg(i)).toUtf8();
      try {
        WriteFileReplacing(file, [&bytes](TStream& out) { out.WriteBuffer(bytes.constData(), bytes.size()); });
        merging_peers::Report(QStringLiteral("ok %1").arg(i));
        break;
      } catch (const EFileRefused&) {
        if (++refusals == 10000) {
          merging_peers::Report(QStringLiteral("refused %1").arg(i));
          break;
        }
      }
    }
  }
}

// The peers' side: the test run with a role.
bool PlayedRole() {
  const QStringList role = merging_peers::Role();
  if (role.isEmpty()) return false;
  if (role[0] == u"keys") WriteOwnKeys(role);
  if (role[0] == u"whole") SaveWholeFile(role);
  if (role[0] == u"hold") merging_peers::HoldMergeLock(role[1]);
  return true;
}

TEST(RtlSharedFileMerges, TwoProcessesMergingTheirOwnKeysIntoOneFileKeepEveryKeyOfBoth) {
  if (PlayedRole()) return;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("talvorn3.ini"));
  const QStringList sections{QStringLiteral("Acquisition"), QStringLiteral("Planning")};
  std::vector<std::unique_ptr<merging_peers::TPeer>> peers;
  ASSERT_NO_FATAL_FAILURE(merging_peers::RunTogether(
      QStringLiteral("RtlSharedFileMerges.TwoProcessesMergingTheirOwnKeysIntoOneFileKeepEveryKeyOfBoth"),
      {{QStringLiteral("keys"), file, sections[0]}, {QStringLiteral("keys"), file, sections[1]}}, peers));

  const TMemIniFile ini(file);
  EXPECT_TRUE(ini.ReadError().isEmpty()) << ini.ReadError().toStdString();
  for (size_t p = 0; p < peers.size(); ++p) {
    const QString& section = sections[static_cast<qsizetype>(p)];
    SCOPED_TRACE(section.toStdString());
    // Each write was made and said so: nothing kept the merges out.
    QStringList expected;
    for (int i = 0; i < kWrites; ++i) expected << QStringLiteral("ok %1").arg(i);
    const QStringList reported = peers[p]->Lines().filter(QRegularExpression(QStringLiteral("^(ok|refused) ")));
    EXPECT_EQ(reported, expected);
    int lost = 0;
    for (int i = 0; i < kWrites; ++i)
      if (ini.ReadString(section, Key(i), {}) != Value(section, i))
        ++lost;
    EXPECT_EQ(lost, 0) << "keys of " << kWrites << " lost";
    EXPECT_EQ(ini.ReadSection(section).size(), kWrites);
  }
}

// Both programs save one file in place, each after reading it whole: a save
// never puts its file over one the other put in place after the read. So
// every line either wrote, and said it wrote, is in the file at the end.
TEST(RtlSharedFileMerges, TwoProcessesSavingOneFileInPlaceNeverReplaceWhatTheOtherPutThereUnseen) {
  if (PlayedRole()) return;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("shared_notes.txt"));
  {
    QFile start(file);
    ASSERT_TRUE(start.open(QIODevice::WriteOnly));
    start.write("start\n");
  }
  const QStringList names{QStringLiteral("acquisition"), QStringLiteral("planning")};
  std::vector<std::unique_ptr<merging_peers::TPeer>> peers;
  ASSERT_NO_FATAL_FAILURE(merging_peers::RunTogether(
      QStringLiteral("RtlSharedFileMerges.TwoProcessesSavingOneFileInPlaceNeverReplaceWhatTheOtherPutThereUnseen"),
      {{QStringLiteral("whole"), file, names[0]}, {QStringLiteral("whole"), file, names[1]}}, peers));

  const QStringList lines = QString::fromUtf8(FileBytes(file)).split(u'\n', Qt::SkipEmptyParts);
  EXPECT_EQ(lines.value(0), QStringLiteral("start"));
  EXPECT_EQ(lines.size(), 1 + 2 * kWrites);
  for (qsizetype p = 0; p < names.size(); ++p) {
    SCOPED_TRACE(names[p].toStdString());
    QStringList saved;
    for (const QString& line : peers[static_cast<size_t>(p)]->Lines())
      if (line.startsWith(QStringLiteral("ok ")))
        saved << names[p] + line.mid(2);
    EXPECT_EQ(saved.size(), kWrites) << "saves the other kept refusing";
    int lost = 0;
    for (const QString& line : saved)
      if (!lines.contains(line)) ++lost;
    EXPECT_EQ(lost, 0) << "lines of saves that said they were made are gone";
  }
}

// Another program holds the lock of the merge and does not let it go: the
// merge waits for it, gives up and says so, and writes nothing. A holder that
// is killed lets the next merge through at once.
TEST(RtlSharedFileMerges, AMergeTheOtherProgramKeepsOutIsToldAndAKilledHolderBlocksNothing) {
  if (PlayedRole()) return;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("Language"));
  {
    TMemIniFile first(file);
    first.WriteInteger(QStringLiteral("General"), QStringLiteral("Language"), 1033);
    first.UpdateFile();
  }
  const QByteArray before = FileBytes(file);
  std::unique_ptr<merging_peers::TPeer> holder;
  const QString test =
      QStringLiteral("RtlSharedFileMerges.AMergeTheOtherProgramKeepsOutIsToldAndAKilledHolderBlocksNothing");
  ASSERT_NO_FATAL_FAILURE(merging_peers::StartHolder(test, file, holder));
  const merging_peers::TMergeLockPatience patience(std::chrono::milliseconds(1500));
  TMemIniFile ini(file);
  ini.WriteInteger(QStringLiteral("General"), QStringLiteral("Language"), 1049);
  try {
    ini.UpdateFile();
    ADD_FAILURE() << "merged while the other program held the file's merge";
  } catch (const EFCreateError& e) {
    const QString what = QString::fromLocal8Bit(e.what());
    EXPECT_TRUE(what.contains(file)) << what.toStdString();
    EXPECT_TRUE(what.contains(QStringLiteral(". Another program is writing a file in its folder"))) << what.toStdString();
  }
  EXPECT_EQ(FileBytes(file), before);

  // Killed in the middle: the kernel lets its lock go with it.
  ASSERT_EQ(::kill(static_cast<pid_t>(holder->Process().processId()), SIGKILL), 0);
  ASSERT_TRUE(holder->Process().waitForFinished(kPatienceMs));
  EXPECT_NO_THROW(ini.UpdateFile()) << "the merge waited for a dead holder";
  EXPECT_EQ(TMemIniFile(file).ReadInteger(QStringLiteral("General"), QStringLiteral("Language"), 0), 1049);
}

// The holder's name as the system gives it: the test program's file name,
// cut to the 15 characters a process name keeps, and its process id.
QString HolderName(merging_peers::TPeer& holder) {
  return QStringLiteral("%1 (process %2)")
      .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName().left(15))
      .arg(holder.Process().processId());
}

// A wait for the other program's lock on a thread where a user may see it:
// shown, once it lasts, with the file and the program that holds the lock,
// tried again while shown, and over once the holder lets go (the merge is
// made); stopped there, the merge is not made and says so. A wait shown on
// another thread's behalf is none of this thread's.
TEST(RtlSharedFileMerges, AWaitAUserMaySeeIsShownWithTheFileAndItsHolderAndEndsWhenTheLockComesOrTheUserStops) {
  if (PlayedRole()) return;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("talvorn3.ini"));
  {
    TMemIniFile first(file);
    first.WriteInteger(QStringLiteral("General"), QStringLiteral("Language"), 1033);
    first.UpdateFile();
  }
  const QString test = QStringLiteral(
      "RtlSharedFileMerges.AWaitAUserMaySeeIsShownWithTheFileAndItsHolderAndEndsWhenTheLockComesOrTheUserStops");
  const merging_peers::TMergeLockPatience patience(std::chrono::minutes(2));
  struct TShown {
    QString File;
    QString Holder;
  };
  std::vector<TShown> shown;
  struct TNoShower {
    ~TNoShower() { SetLockWaitShower({}); }
  } noShowerAfter;

  // Stopped by the user: nothing merged, and the reason says so.
  std::unique_ptr<merging_peers::TPeer> holder;
  ASSERT_NO_FATAL_FAILURE(merging_peers::StartHolder(test, file, holder));
  const QByteArray before = FileBytes(file);
  SetLockWaitShower([&](const QString& waited, const QString& by, const std::function<TLockPoll()>& poll) {
    shown.push_back({waited, by});
    EXPECT_EQ(poll(), lpWaiting) << "the holder still holds it";
    return lsStopped;
  });
  TMemIniFile ini(file);
  ini.WriteInteger(QStringLiteral("General"), QStringLiteral("Language"), 1049);
  try {
    ini.UpdateFile();
    ADD_FAILURE() << "merged while the other program held the folder's lock";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(QString::fromLocal8Bit(e.what()),
              QStringLiteral("Cannot create file \"") + file +
                  QStringLiteral("\". The wait for another program writing a file in its folder was stopped; nothing "
                                 "was written."));
  }
  EXPECT_EQ(FileBytes(file), before);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].File, file);
  EXPECT_EQ(shown[0].Holder, HolderName(*holder));

  // The holder lets go while the wait is shown: the merge is made.
  shown.clear();
  SetLockWaitShower([&](const QString& waited, const QString& by, const std::function<TLockPoll()>& poll) {
    shown.push_back({waited, by});
    holder->Process().kill();
    holder->Process().waitForFinished(kPatienceMs);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (poll() == lpWaiting)
      if (std::chrono::steady_clock::now() > deadline) return lsStopped;
    return lsOver;
  });
  EXPECT_NO_THROW(ini.UpdateFile());
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(TMemIniFile(file).ReadInteger(QStringLiteral("General"), QStringLiteral("Language"), 0), 1049);

  // Shown by another thread's shower: this thread's wait goes on unseen and
  // gives up at the patience, as before.
  ASSERT_NO_FATAL_FAILURE(merging_peers::StartHolder(test, file, holder));
  shown.clear();
  std::thread([&] {
    SetLockWaitShower([&](const QString& waited, const QString& by, const std::function<TLockPoll()>&) {
      shown.push_back({waited, by});
      return lsStopped;
    });
  }).join();
  const merging_peers::TMergeLockPatience shortly(std::chrono::milliseconds(1500));
  ini.WriteInteger(QStringLiteral("General"), QStringLiteral("Language"), 25);
  EXPECT_THROW(ini.UpdateFile(), EFCreateError);
  EXPECT_TRUE(shown.empty());
}

// The user stops a wait of a command: every other wait of that command for
// the same folder, on this thread or a worker's, stops at once, unshown, and
// nothing is written there; a command given after it has ended (the loop that
// ran it went back to waiting) waits, and shows its wait, again.
TEST(RtlSharedFileMerges, AWaitTheUserStoppedStopsTheCommandsOtherWaitsForThatFolderUntilTheCommandEnds) {
  if (PlayedRole()) return;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString settings = dir.filePath(QStringLiteral("talvorn3.ini"));
  const QString profile = dir.filePath(QStringLiteral("line_1.dezo"));
  const QString picture = dir.filePath(QStringLiteral("line_1.jpg"));
  std::unique_ptr<merging_peers::TPeer> holder;
  ASSERT_NO_FATAL_FAILURE(merging_peers::StartHolder(
      QStringLiteral(
          "RtlSharedFileMerges.AWaitTheUserStoppedStopsTheCommandsOtherWaitsForThatFolderUntilTheCommandEnds"),
      settings, holder));
  const merging_peers::TMergeLockPatience patience(std::chrono::minutes(5));
  int shown = 0;
  SetLockWaitShower([&](const QString&, const QString&, const std::function<TLockPoll()>&) {
    ++shown;
    return lsStopped;
  });
  struct TNoShower {
    ~TNoShower() { SetLockWaitShower({}); }
  } noShowerAfter;
  const QString stopped = QStringLiteral("The wait for another program writing a file in its folder was stopped; "
                                         "nothing was written.");
  const auto write = [](const QString& file) {
    try {
      WriteFileReplacing(file, [](TStream& out) { out.WriteBuffer("WGPR", 4); });
    } catch (const EFCreateError& e) {
      return QString::fromLocal8Bit(e.what());
    }
    return QString();
  };
  TMemIniFile ini(settings);
  ini.WriteInteger(QStringLiteral("General"), QStringLiteral("Language"), 1049);
  // Two commands of the event loop, the second given once the loop waited
  // for input after the first.
  QEventLoop loop;
  QTimer::singleShot(0, [&] {
    EXPECT_THROW(ini.UpdateFile(), EFCreateError);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(write(profile).endsWith(stopped));
    QString onWorker;
    std::thread([&] { onWorker = write(picture); }).join();
    EXPECT_TRUE(onWorker.endsWith(stopped)) << onWorker.toStdString();
    EXPECT_EQ(shown, 1) << "shown once for the command";
  });
  QTimer::singleShot(200, [&] {
    EXPECT_TRUE(write(profile).endsWith(stopped));
    EXPECT_EQ(shown, 2) << "the next command shows its wait";
    loop.quit();
  });
  loop.exec();
  // The loop ended with its last command, whose stop no later wait of the
  // loop ends: it ends here, so that a later test's folder that takes this
  // one's inode is not stopped.
  EndStoppedLockWaits(1);
  for (const QString& file : {profile, picture}) EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
}

// From a termination signal on, a wait for the other program's lock lasts a
// few seconds, whatever the patience, and shows nothing; a folder kept that
// long is not waited for again (a merge and a save there give up at once),
// while other folders are written as ever. The handler's removal puts the
// waits back as before.
TEST(RtlSharedFileMerges, AfterATerminationSignalAWaitLastsAFewSecondsAndAFolderKeptOutIsNotWaitedForAgain) {
  if (PlayedRole()) return;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("program")));
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("elsewhere")));
  const QString file = dir.filePath(QStringLiteral("program/talvorn3.ini"));
  const QString other = dir.filePath(QStringLiteral("elsewhere/talvorn3.ini"));
  std::unique_ptr<merging_peers::TPeer> holder;
  ASSERT_NO_FATAL_FAILURE(merging_peers::StartHolder(
      QStringLiteral(
          "RtlSharedFileMerges.AfterATerminationSignalAWaitLastsAFewSecondsAndAFolderKeptOutIsNotWaitedForAgain"),
      file, holder));
  const merging_peers::TMergeLockPatience patience(std::chrono::minutes(5));
  int shown = 0;
  SetLockWaitShower([&](const QString&, const QString&, const std::function<TLockPoll()>&) {
    ++shown;
    return lsStopped;
  });
  struct TAsBefore {
    ~TAsBefore() {
      SetLockWaitShower({});
      LockWaitsAsBeforeSignal();
    }
  } asBefore;
  LockWaitsEndForSignal();
  const QString keptOut = QStringLiteral("Another program is writing a file in its folder and did not finish within "
                                         "3 s; nothing was written.");
  TMemIniFile ini(file);
  ini.WriteInteger(QStringLiteral("General"), QStringLiteral("Language"), 1049);
  for (const char* what : {"the first wait", "the next merge there"}) {
    SCOPED_TRACE(what);
    try {
      ini.UpdateFile();
      ADD_FAILURE() << "merged while the other program held the folder's lock";
    } catch (const EFCreateError& e) {
      EXPECT_TRUE(QString::fromLocal8Bit(e.what()).endsWith(keptOut)) << e.what();
    }
  }
  try {
    WriteFileReplacing(dir.filePath(QStringLiteral("program/line_1.dezo")),
                       [](TStream& out) { out.WriteBuffer("WGPR", 4); });
    ADD_FAILURE() << "saved while the other program held the folder's lock";
  } catch (const EFCreateError& e) {
    EXPECT_TRUE(QString::fromLocal8Bit(e.what()).endsWith(keptOut)) << e.what();
  }
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("program/line_1.dezo"))));
  TMemIniFile elsewhere(other);
  elsewhere.WriteInteger(QStringLiteral("General"), QStringLiteral("Language"), 1049);
  EXPECT_NO_THROW(elsewhere.UpdateFile());
  EXPECT_EQ(shown, 0) << "nobody is there to see a wait at a signal";

  // As before the signal: the wait is waited (and shown) again.
  LockWaitsAsBeforeSignal();
  try {
    ini.UpdateFile();
    ADD_FAILURE() << "merged while the other program held the folder's lock";
  } catch (const EFCreateError& e) {
    EXPECT_TRUE(QString::fromLocal8Bit(e.what()).contains(QStringLiteral("was stopped"))) << e.what();
  }
  EXPECT_EQ(shown, 1);
}

}  // namespace rtl_shared_file_merges_test
