// The files a window of a running program holds in part, as every program of
// the user sees them: named by the file's identity while a hold lasts, in
// this process and in another, and never by a program that has ended,
// however it ended.

#include "platform/ipc/held_in_part_share.h"
#include "platform/rtl/file_guard.h"

#include "tests/platform/ipc_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ipc_held_in_part_share_test {
namespace {

class HeldInPartShare : public IpcFolderTest {
protected:
  void SetUp() override {
    IpcFolderTest::SetUp();
    ASSERT_TRUE(data.isValid());
  }
  QString Put(const QString& name, const QByteArray& bytes) {
    const QString path = data.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    EXPECT_EQ(file.write(bytes), bytes.size());
    return path;
  }
  QStringList Records() const {
    return QDir(folder.path()).entryList({QStringLiteral("held-in-part.*")}, QDir::Files | QDir::System);
  }
  std::unique_ptr<TIpcPeer> Holder(const QStringList& files) {
    auto peer = std::make_unique<TIpcPeer>(folder.path(), QStringList{QStringLiteral("hold")} + files);
    EXPECT_TRUE(peer->Started()) << IPC_PEER_EXE;
    EXPECT_EQ(peer->ReadLine(), QByteArray("held"));
    return peer;
  }

  QTemporaryDir data;
};

// A hold names the file itself: by every name that leads to it, whatever is
// done to its times or bytes, until its last holder lets go; a file put in
// its place is another file. Holding nothing, the process keeps no record.
TEST_F(HeldInPartShare, AHoldNamesTheFileByItsIdentityUntilItsLastHolderLetsGo) {
  const QString file = Put(QStringLiteral("a.tls"), "TLS3U\x02" "ab\x10 and values a tool does not read");
  const QString symbolic = data.filePath(QStringLiteral("link.tls"));
  const QString hard = data.filePath(QStringLiteral("hard.tls"));
  ASSERT_TRUE(QFile::link(file, symbolic));
  ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(hard).constData()), 0);
  EXPECT_FALSE(HeldInPartByARunningProgram(file));
  EXPECT_FALSE(THeldInPartShare(data.filePath(QStringLiteral("none.tls"))).Holds());
  EXPECT_TRUE(Records().isEmpty());

  THeldInPartShare first(file);
  ASSERT_TRUE(first.Holds());
  THeldInPartShare second(hard);
  ASSERT_TRUE(second.Holds());
  EXPECT_EQ(Records(), QStringList{QStringLiteral("held-in-part.%1").arg(getpid())});
  {
    QFile grown(file);
    ASSERT_TRUE(grown.open(QIODevice::Append));
    ASSERT_EQ(grown.write("!"), 1);
  }
  const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
  for (const QString& name : {file, symbolic, hard}) EXPECT_TRUE(HeldInPartByARunningProgram(name)) << name.toStdString();

  // Another program's save under the first name: a new file there.
  const QString other = Put(QStringLiteral("other"), "another program's chain");
  ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()), 0);
  EXPECT_FALSE(HeldInPartByARunningProgram(file));
  EXPECT_FALSE(HeldInPartByARunningProgram(symbolic));
  EXPECT_TRUE(HeldInPartByARunningProgram(hard));

  // A held file deleted by every name: no file made after it takes its
  // identity while the hold lasts.
  {
    const QString gone = Put(QStringLiteral("gone.tls"), "deleted while held");
    THeldInPartShare hold(gone);
    ASSERT_TRUE(hold.Holds());
    ASSERT_TRUE(QFile::remove(gone));
    for (int i = 0; i < 50; ++i) {
      const QString later = Put(QStringLiteral("later_%1.tls").arg(i), "made after");
      EXPECT_FALSE(HeldInPartByARunningProgram(later)) << later.toStdString();
    }
  }

  first.Release();
  EXPECT_TRUE(HeldInPartByARunningProgram(hard)) << "the second hold of it lasts";
  THeldInPartShare moved = std::move(second);
  EXPECT_FALSE(second.Holds());
  EXPECT_TRUE(HeldInPartByARunningProgram(hard));
  moved.Release();
  EXPECT_FALSE(HeldInPartByARunningProgram(hard));
  EXPECT_TRUE(Records().isEmpty());
}

// Another program's holds are seen while it runs and holds them; one that
// ended, even killed, names nothing, though its record stays.
TEST_F(HeldInPartShare, AnotherProgramsHoldsLastWhileItRunsAndHoldsThem) {
  const QString a = Put(QStringLiteral("a.tls"), "first chain");
  const QString b = Put(QStringLiteral("b.btls"), "second chain");
  auto holder = Holder({a, b});
  EXPECT_TRUE(HeldInPartByARunningProgram(a));
  EXPECT_TRUE(HeldInPartByARunningProgram(b));
  holder->process.write("next\n");
  ASSERT_EQ(holder->ReadLine(), QByteArray("released 1"));
  EXPECT_FALSE(HeldInPartByARunningProgram(a));
  EXPECT_TRUE(HeldInPartByARunningProgram(b));

  const qint64 pid = holder->process.processId();
  holder->Kill();
  EXPECT_TRUE(Records().contains(QStringLiteral("held-in-part.%1").arg(pid))) << "a killed program removes nothing";
  EXPECT_FALSE(HeldInPartByARunningProgram(b));

  auto next = Holder({a});
  EXPECT_TRUE(HeldInPartByARunningProgram(a));
  EXPECT_FALSE(HeldInPartByARunningProgram(b));
  EXPECT_EQ(next->Finish(), 0);
  EXPECT_FALSE(HeldInPartByARunningProgram(a));
}

// A record under this process's id that an ended process left (ids are used
// again) names nothing, and this process's first hold starts its own.
TEST_F(HeldInPartShare, ARecordAnEndedProcessOfTheSameIdLeftNamesNothing) {
  const QString left = Put(QStringLiteral("left.tls"), "held by the ended process");
  const QString mine = Put(QStringLiteral("mine.tls"), "held by this one");
  const TDiskStamp identity = TDiskStamp::Of(left);
  ASSERT_TRUE(identity.Exists);
  const QString record = folder.filePath(QStringLiteral("held-in-part.%1").arg(getpid()));
  {
    QFile stale(record);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("+ " + QByteArray::number(static_cast<qulonglong>(identity.Device)) + ' ' +
                QByteArray::number(static_cast<qulonglong>(identity.Inode)) + '\n');
  }
  EXPECT_FALSE(HeldInPartByARunningProgram(left));
  // The same lines in a record its writer holds are a hold: the first hold
  // below replaces the stale record rather than adding to it.
  {
    QFile live(record);
    ASSERT_TRUE(live.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(live.handle(), LOCK_EX | LOCK_NB), 0);
    EXPECT_TRUE(HeldInPartByARunningProgram(left));
  }
  THeldInPartShare hold(mine);
  ASSERT_TRUE(hold.Holds());
  EXPECT_TRUE(HeldInPartByARunningProgram(mine));
  EXPECT_FALSE(HeldInPartByARunningProgram(left));
}

}  // namespace
}  // namespace ipc_held_in_part_share_test

namespace ipc_held_in_part_share_test {
namespace {

// A runtime folder that is refused (not private: mode 0755; or missing): a
// hold cannot be recorded, so no program can see it, and a look cannot tell
// that a file is held by no window: it may be held. The first such failure is
// news once for the process, with the folder's reason.
TEST_F(HeldInPartShare, WhereNoRecordCanBeKeptAFileMayBeHeldAndThatIsToldOnce) {
  const QString file = Put(QStringLiteral("chain.tls"), "TLS3U");
  const QString open = data.filePath(QStringLiteral("open")), missing = data.filePath(QStringLiteral("missing"));
  ASSERT_TRUE(QDir().mkdir(open));
  ASSERT_EQ(chmod(QFile::encodeName(open).constData(), 0755), 0);
  struct TForget {
    ~TForget() { ForgetUnsharedHoldsNews(); }
  } forget;
  for (const QString& refused : {open, missing}) {
    SCOPED_TRACE(refused.toStdString());
    ForgetUnsharedHoldsNews();
    SetIpcRuntimeFolder(refused);
    const QString why = CheckPrivateFolder(refused, false);
    ASSERT_FALSE(why.isEmpty());
    QString news;
    EXPECT_FALSE(TakeUnsharedHoldsNews(&news)) << "nothing failed yet";
    THeldInPartShare hold(file);
    EXPECT_FALSE(hold.Holds());
    EXPECT_TRUE(QDir(refused).entryList({QStringLiteral("held-in-part.*")}, QDir::Files | QDir::System).isEmpty());
    QString lookWhy;
    EXPECT_EQ(LookHeldInPart(file, &lookWhy), thpUnknown);
    EXPECT_EQ(lookWhy, why);
    EXPECT_TRUE(HeldInPartByARunningProgram(file)) << "a file that may be held counts as held";
    EXPECT_EQ(LookHeldInPart(data.filePath(QStringLiteral("none.tls"))), thpNotHeld) << "no such file";
    ASSERT_TRUE(TakeUnsharedHoldsNews(&news));
    EXPECT_EQ(news, why);
    EXPECT_FALSE(TakeUnsharedHoldsNews(&news)) << "told once";
    THeldInPartShare again(file);
    EXPECT_FALSE(TakeUnsharedHoldsNews(&news)) << "told once for the process";
  }
  SetIpcRuntimeFolder(folder.path());
  EXPECT_EQ(LookHeldInPart(file), thpNotHeld);
}

}  // namespace
}  // namespace ipc_held_in_part_share_test
