// The program links between real processes (the peer program): one instance at
// a time, locks that go with their holder however it ends, started programs
// that inherit nothing, copy-data of every size class, and a chain of sends
// that would deadlock if a waiting sender did not serve its own endpoint.

#include "platform/ipc/copy_data.h"
#include "platform/ipc/endpoint.h"
#include "platform/ipc/one_instance.h"
#include "platform/ipc/start_program.h"
#include "platform/rtl/replacing_file.h"
#include "platform/ui/url_service.h"
#include "tests/acquisition/stderr_capture.h"
#include "tests/platform/ipc_test_support.h"
#include "tests/support/ipc_peer/ipc_peer_protocol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

class TwoProcessTest : public IpcFolderTest {
protected:
  std::unique_ptr<TIpcPeer> Peer(const QStringList& arguments) {
    auto peer = std::make_unique<TIpcPeer>(folder.path(), arguments);
    EXPECT_TRUE(peer->Started()) << IPC_PEER_EXE;
    return peer;
  }
  // A peer serving `className`, ready when this returns.
  std::unique_ptr<TIpcPeer> Server(const QString& className, const QString& back = {}) {
    QStringList arguments{QStringLiteral("serve"), className};
    if (!back.isEmpty()) arguments << back;
    auto peer = Peer(arguments);
    EXPECT_EQ(peer->ReadLine(), QByteArray("ready"));
    return peer;
  }
};

TEST_F(TwoProcessTest, OfInstancesStartedAtOnceExactlyOneHoldsTheLock) {
  std::vector<std::unique_ptr<TIpcPeer>> peers;
  for (int i = 0; i < 4; ++i) peers.push_back(Peer({QStringLiteral("lock"), QStringLiteral("Talvorn3")}));
  int firsts = 0;
  TIpcPeer* holder = nullptr;
  for (auto& peer : peers) {
    const QByteArray answer = peer->ReadLine();
    ASSERT_TRUE(answer == "first" || answer == "second") << answer.toStdString();
    if (answer == "first") {
      ++firsts;
      holder = peer.get();
    } else {
      EXPECT_EQ(peer->Finish(), IpcPeerSecondInstance);
    }
  }
  ASSERT_EQ(firsts, 1);
  // The holder still has it; in this process too the test says "second".
  TInstanceLock probe;
  EXPECT_FALSE(probe.Acquire(folder.path(), QStringLiteral("Talvorn3")));
  EXPECT_EQ(holder->Finish(), 0);
  EXPECT_TRUE(probe.Acquire(folder.path(), QStringLiteral("Talvorn3")));
}

TEST_F(TwoProcessTest, AKilledHolderLeavesNeitherLockNorEndpointBehind) {
  auto holder = Peer({QStringLiteral("lock"), QStringLiteral("Talvorn3")});
  ASSERT_EQ(holder->ReadLine(), QByteArray("first"));
  auto server = Server(QStringLiteral("DUvova3DuruZuza"));
  ASSERT_TRUE(FindWindow(QStringLiteral("DUvova3DuruZuza")));
  holder->Kill();
  server->Kill();

  // The socket file stays, but nobody answers on it, and a new start takes over.
  EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("DUvova3DuruZuza"))));
  EXPECT_FALSE(FindWindow(QStringLiteral("DUvova3DuruZuza")));
  auto next = Peer({QStringLiteral("lock"), QStringLiteral("Talvorn3")});
  EXPECT_EQ(next->ReadLine(), QByteArray("first"));
  auto nextServer = Server(QStringLiteral("DUvova3DuruZuza"));
  EXPECT_EQ(SendCopyData(QStringLiteral("DUvova3DuruZuza"), 100, "f"), IpcPeerDigest(100, "f"));
  EXPECT_EQ(next->Finish(), 0);
  EXPECT_EQ(nextServer->Finish(), 0);
}

TEST_F(TwoProcessTest, AStartedProgramInheritsNeitherTheLockNorTheEndpoint) {
  auto starter = Peer({QStringLiteral("start"), QStringLiteral("Vandrel"), QStringLiteral("TViviraMainForm"),
                       QStringLiteral(IPC_PEER_EXE), QStringLiteral("linger")});
  const QByteArray line = starter->ReadLine();
  ASSERT_TRUE(line.startsWith("child ")) << line.toStdString();
  const pid_t child = static_cast<pid_t>(line.mid(6).toLongLong());
  ASSERT_GT(child, 0);
  struct TChildKiller {
    pid_t pid;
    ~TChildKiller() { kill(pid, SIGKILL); }
  } killer{child};
  EXPECT_TRUE(FindWindow(QStringLiteral("TViviraMainForm")));
  EXPECT_EQ(starter->Finish(), 0);

  ASSERT_EQ(kill(child, 0), 0);  // the started program outlives its starter
  auto next = Peer({QStringLiteral("lock"), QStringLiteral("Vandrel")});
  EXPECT_EQ(next->ReadLine(), QByteArray("first"));
  EXPECT_FALSE(FindWindow(QStringLiteral("TViviraMainForm")));
  EXPECT_EQ(next->Finish(), 0);
}

TEST_F(TwoProcessTest, AStartedProgramGetsItsArgumentsAsGiven) {
  // The started peer reports its arguments back to our endpoint; empty ones and
  // ones with spaces must arrive as they were given, one each.
  TIpcEndpoint home(QStringLiteral("TViviraMainForm"));
  std::optional<uint64_t> count;
  QString text;
  home.OnCopyData = [&](uint64_t code, const QByteArray& bytes) -> int64_t {
    count = code;
    text = CopyDataText(bytes);
    return 1;
  };
  ASSERT_TRUE(home.Bind());
  // StartProgram passes our environment on.
  const TScopedEnvironment runtime("XDG_RUNTIME_DIR", folder.path().toLocal8Bit());
  const QStringList arguments{QStringLiteral("open"), QString(), QStringLiteral("/surveys/line 1.dezo")};
  const auto pid = StartProgram(QStringLiteral(IPC_PEER_EXE),
                                QStringList{QStringLiteral("report"), QStringLiteral("TViviraMainForm")} + arguments);
  ASSERT_TRUE(pid.has_value());
  EXPECT_GT(*pid, 0);
  ASSERT_TRUE(WaitFor([&] { return count.has_value(); }));
  EXPECT_EQ(*count, 3u);
  EXPECT_EQ(text, arguments.join(u'\n'));

  EXPECT_EQ(StartProgram(folder.filePath(QStringLiteral("no-such-program")), {}), std::nullopt);
}

// The started program's standard output and error both go to the first log
// that opens (its folder made), in the order they were written, over what an
// earlier start left there; a place that cannot take the log is passed over.
TEST_F(TwoProcessTest, AStartedProgramsOutputGoesToItsLogInPlaceOfAnEarlierStarts) {
  const QString blocked = folder.filePath(QStringLiteral("file"));
  const QString log = folder.filePath(QStringLiteral("logs/talvorn3_output.log"));
  {
    QFile taken(blocked);
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
  }
  ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("logs"))));
  {
    QFile earlier(log);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("an earlier start's line that is longer than this one's output\n");
  }
  QString taken;
  const auto pid = StartProgram(QStringLiteral("/bin/sh"),
                                {QStringLiteral("-c"), QStringLiteral("echo out 1; echo err 2 >&2; echo out 3")},
                                {QString(), blocked + QStringLiteral("/x.log"), log}, &taken);
  ASSERT_TRUE(pid.has_value());
  EXPECT_EQ(taken, log);
  const auto text = [&log] {
    QFile file(log);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  EXPECT_TRUE(WaitFor([&] { return text() == "out 1\nerr 2\nout 3\n"; })) << text().toStdString();

  // Without a log the program still starts, its output nowhere.
  EXPECT_TRUE(StartProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo lost")}, {}, &taken)
                  .has_value());
  EXPECT_EQ(taken, QString());
}

// A named pipe nothing reads at the first log's name is not waited on: the
// start passes it over (told once on the standard error, the pipe left as it
// is) and takes the next log. Once a termination signal came nothing starts.
TEST_F(TwoProcessTest, AStartedProgramsLogPassesOverANamedPipeAndNothingStartsOnceASignalCame) {
  const QString pipe = folder.filePath(QStringLiteral("talvorn3_output.log"));
  const QString next = folder.filePath(QStringLiteral("data/talvorn3_output.log"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  QString taken;
  std::optional<int64_t> pid;
  {
    TStderrCapture told(folder.filePath(QStringLiteral("told")));
    pid = StartProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo out")}, {pipe, next},
                       &taken);
    EXPECT_EQ(told.LinesWith(QStringLiteral("The log \"") + pipe +
                             QStringLiteral("\" is not written: that name is not a regular file"))
                  .size(),
              1);
  }
  ASSERT_TRUE(pid.has_value());
  EXPECT_EQ(taken, next);
  const auto text = [&next] {
    QFile file(next);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  EXPECT_TRUE(WaitFor([&] { return text() == "out\n"; })) << text().toStdString();
  struct stat info {};
  ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));

  const QString started = folder.filePath(QStringLiteral("started"));
  // Nor does a file given to the desktop's program for it (a KMZ export's
  // globe viewer).
  bool handedOver = false;
  SetUrlOpener([&handedOver](const QString&) { return handedOver = true; });
  LockWaitsEndForSignal();
  pid = StartProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("touch '") + started + u'\''},
                     {next}, &taken);
  const bool urlOpened = ShellOpenUrl(QUrl::fromLocalFile(next).toString());
  LockWaitsAsBeforeSignal();
  SetUrlOpener({});
  EXPECT_FALSE(urlOpened);
  EXPECT_FALSE(handedOver);
  EXPECT_FALSE(pid.has_value());
  EXPECT_EQ(taken, QString());
  EXPECT_FALSE(QFile::exists(started));
}

TEST_F(TwoProcessTest, CopyDataOfEverySizeClassArrivesWhole) {
  auto server = Server(QStringLiteral("DUvova3DuruZuza"));
  QByteArray pattern(2 * MaxCopyDataBytes, Qt::Uninitialized);
  for (qsizetype i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  const struct {
    qsizetype count;
    bool kept;
  } cases[] = {
      {0, true}, {1, true}, {6, true}, {7, true},  // 0, 1, 2n and 2n + 1 with n odd
      {MaxCopyDataBytes, true},
      {2 * MaxCopyDataBytes, false},  // 2 MiB: dropped unread, result 0
  };
  for (const auto& c : cases) {
    const QByteArray bytes = pattern.left(c.count);
    const uint64_t code = 100 + static_cast<uint64_t>(c.count);
    EXPECT_EQ(SendCopyData(QStringLiteral("DUvova3DuruZuza"), code, bytes), c.kept ? IpcPeerDigest(code, bytes) : 0)
        << c.count << " bytes";
  }
  EXPECT_TRUE(ActivateWindow(QStringLiteral("DUvova3DuruZuza")));
  EXPECT_EQ(server->ReadLine(), QByteArray("activate"));
  EXPECT_EQ(server->Finish(), 0);
}

TEST_F(TwoProcessTest, ABlockedSenderAnswersARequestForItsOwnEndpoint) {
  // We send to the peer; before it answers, it sends the same request back to
  // our endpoint and answers what we answered, plus one.
  TIpcEndpoint home(QStringLiteral("TViviraMainForm"));
  std::vector<uint64_t> codes;
  home.OnCopyData = [&codes](uint64_t code, const QByteArray& bytes) -> int64_t {
    codes.push_back(code);
    return CopyDataText(bytes).size();
  };
  ASSERT_TRUE(home.Bind());
  auto server = Server(QStringLiteral("DUvova3DuruZuza"), QStringLiteral("TViviraMainForm"));

  const QByteArray text = CopyDataTextBytes(QStringLiteral("/surveys/a.dezo"));
  EXPECT_EQ(SendCopyData(QStringLiteral("DUvova3DuruZuza"), 102, text), 15 + 1);
  EXPECT_EQ(codes, std::vector<uint64_t>({102}));
  EXPECT_EQ(server->Finish(), 0);
}

}  // namespace

namespace {

// A peer standing in for the acquisition program that takes a re-save (103)
// and holds its answer (its "go" file never comes): the waits below end on
// what they watch, never on an answer.
class AnswerWaitTest : public TwoProcessTest {
protected:
  void SetUp() override {
    TwoProcessTest::SetUp();
    ASSERT_TRUE(data.isValid());
    log = data.filePath(QStringLiteral("peer.log"));
    peer = Peer({QStringLiteral("acquisition"), QStringLiteral("Holding"), log, QStringLiteral("0"),
                 QStringLiteral("NobodyPlans"), data.filePath(QStringLiteral("go"))});
    ASSERT_TRUE(WaitFor([&] { return Said().contains(QStringLiteral("ready")); }));
  }
  QStringList Said() const {
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
  }
  static bool WaitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 1200; ++i) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
  }

  QTemporaryDir data;
  QString log;
  std::unique_ptr<TIpcPeer> peer;
};

// The watch's descriptor becomes readable (a termination signal's pipe) while
// the other program holds its answer: the wait ends without it, no sooner
// than the watch says the program ends and within the grace after.
TEST_F(AnswerWaitTest, AWaitEndsWithoutTheAnswerOnceItsWatchSaysTheProgramEnds) {
  int ends[2] = {-1, -1};
  ASSERT_EQ(pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
  std::atomic<bool> ending = false;
  SetAnswerWaitWatch({ends[0], [&] {
                        char byte;
                        while (read(ends[0], &byte, 1) > 0) ending = true;
                        return ending.load();
                      }});
  std::thread signaller([&] {
    if (WaitFor([&] { return Said().filter(QStringLiteral("chain")).size() == 1; })) {
      const char byte = 1;
      EXPECT_EQ(write(ends[1], &byte, 1), 1);
    }
  });
  const std::optional<int64_t> answer = SendCopyData(QStringLiteral("Holding"), 103, CopyDataTextBytes(QStringLiteral("f")));
  signaller.join();
  SetAnswerWaitWatch({});
  close(ends[0]);
  close(ends[1]);
  EXPECT_FALSE(answer.has_value());
  EXPECT_TRUE(ending.load()) << "the wait ended before the watch said so";
  EXPECT_TRUE(Said().filter(QStringLiteral("answered")).isEmpty()) << "the peer answered after all";
}

// A wait given something to serve runs it while it waits; false from it ends
// the wait without the answer.
TEST_F(AnswerWaitTest, AWaitServesWhatItIsGivenUntilThatEndsIt) {
  int calls = 0;
  const std::optional<int64_t> answer =
      SendCopyData(QStringLiteral("Holding"), 103, CopyDataTextBytes(QStringLiteral("f")), [&] {
        ++calls;
        return Said().filter(QStringLiteral("chain")).isEmpty();
      });
  EXPECT_FALSE(answer.has_value());
  EXPECT_GT(calls, 1);
  EXPECT_TRUE(Said().filter(QStringLiteral("answered")).isEmpty());
}

}  // namespace
