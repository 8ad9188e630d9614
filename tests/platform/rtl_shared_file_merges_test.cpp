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

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>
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
    EXPECT_TRUE(what.contains(QStringLiteral("another program"))) << what.toStdString();
  }
  EXPECT_EQ(FileBytes(file), before);

  // Killed in the middle: the kernel lets its lock go with it.
  ASSERT_EQ(::kill(static_cast<pid_t>(holder->Process().processId()), SIGKILL), 0);
  ASSERT_TRUE(holder->Process().waitForFinished(kPatienceMs));
  EXPECT_NO_THROW(ini.UpdateFile()) << "the merge waited for a dead holder";
  EXPECT_EQ(TMemIniFile(file).ReadInteger(QStringLiteral("General"), QStringLiteral("Language"), 0), 1049);
}

}  // namespace rtl_shared_file_merges_test
