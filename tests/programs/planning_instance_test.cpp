// The planning program as real processes: one instance per user; a second
// instance hands its project file, made absolute, to the running one and
// brings it forward; a killed holder leaves nothing in the way of the next
// start. Each Vandrel runs as a copy in a temporary program folder with its
// own settings, and a temporary runtime folder for its locks and endpoint.

#include "platform/ipc/copy_data.h"
#include "platform/ipc/endpoint.h"
#include "platform/ipc/one_instance.h"
#include "platform/ipc/runtime_folder.h"
#include "platform/rtl/ini_files.h"
#include "tests/programs/program_copy.h"
#include "tests/support/patience.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <vector>

namespace planning_instance_test {

using program_copy::WaitUntil;

// The name under which a running instance is reached: the peer, WaitRunning and the endpoint bound
// in this process use the same one, so it must stay the name Vandrel itself binds.
const QString kPlanningWindow = QStringLiteral("TViviraMainForm");

// Each test has three folders: `program` holds the copied executable and its settings, `runtime`
// the locks and endpoints, and `elsewhere` serves as a working folder that differs from the
// program folder, so a path resolved against the wrong one shows up.
class PlanningInstances : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(program.isValid());
    ASSERT_TRUE(runtime.isValid());
    ASSERT_TRUE(elsewhere.isValid());
    // This sets the folder for the test process itself; the children get the same path through
    // XDG_RUNTIME_DIR in Environment(). The two must agree, or LockHeld and WaitRunning would look
    // where no started program is.
    SetIpcRuntimeFolder(runtime.path());
    const QFileInfo original(QStringLiteral(VANDREL_EXE));
    executable = program.filePath(original.fileName());
    ASSERT_TRUE(QFile::copy(original.filePath(), executable));
    TMemIniFile ini(program.filePath(QStringLiteral("vandrel.ini")));
    ini.WriteString(QStringLiteral("General"), QStringLiteral("LastFolderPrj"), program.path() + u'/');
    ini.UpdateFile();
  }
  void TearDown() override {
    for (auto& process : processes) {
      if (process->state() == QProcess::NotRunning) continue;
      // The child sees the end of its standard input and gets 2 seconds to finish; after that it
      // is killed and waited for, so that it does not outlive the folders it works in.
      process->closeWriteChannel();
      if (!process->waitForFinished(2000)) {
        process->kill();
        process->waitForFinished(kPatienceMs);
      }
    }
    // The setting belongs to the whole process and would otherwise still name this test's folder
    // after its removal.
    SetIpcRuntimeFolder({});
  }

  QProcessEnvironment Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("GPR_LOOPBACK_ONLY", "1");
    return env;
  }
  // Keeps the process in `processes`, through a pointer, so its address stays the same when the
  // vector grows: the returned reference, `peer` and the keys of `said` depend on that. The
  // parameter `program` hides the folder of the same name here.
  QProcess& Start(const QString& program, const QStringList& arguments, const QString& folder) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(Environment());
    process->setWorkingDirectory(folder);
    process->start(program, arguments);
    EXPECT_TRUE(process->waitForStarted(kPatienceMs)) << process->errorString().toStdString();
    processes.push_back(std::move(process));
    return *processes.back();
  }
  QProcess& StartVandrel(const QStringList& arguments, const QString& folder) {
    QProcess& process = Start(executable, arguments, folder);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    return process;
  }
  // A peer that holds the planning program's lock and serves its window.
  void StartPeerPlanningProgram() {
    // Two processes play the holder, one for the lock and one for the window. Both must have
    // reported before a Vandrel starts; with the lock still free, it would run as the first
    // instance instead of handing over.
    QProcess& lock = Start(QStringLiteral(IPC_PEER_EXE), {QStringLiteral("lock"), QStringLiteral("Vandrel")}, runtime.path());
    ASSERT_TRUE(WaitUntil([&] { return Said(lock).contains("first\n"); }));
    peer = &Start(QStringLiteral(IPC_PEER_EXE), {QStringLiteral("planning"), kPlanningWindow}, runtime.path());
    ASSERT_TRUE(WaitUntil([&] { return Said(*peer).contains("ready\n"); }));
  }
  // Reading takes the output out of the process, so it is gathered per process in `said` and the
  // whole text so far is returned. Each call waits at most 20 ms for more, which suits polling
  // from WaitUntil.
  QByteArray Said(QProcess& process) {
    process.waitForReadyRead(20);
    QByteArray& text = said[&process];
    text += process.readAllStandardOutput();
    return text;
  }
  // Finds out by trying to take the lock, so a free lock is taken by the probe itself for a
  // moment; do not call it while a starting program may be after the same lock.
  bool LockHeld() const {
    TInstanceLock probe;
    return !probe.Acquire(runtime.path(), QStringLiteral("Vandrel"));
  }
  // An answer of 0 shows that some process serves the window, not which one. Callers make sure the
  // earlier holder is gone before they take it as a sign of the new start.
  static bool WaitRunning() {
    return WaitUntil([] { return SendCopyData(kPlanningWindow, 999, {}) == 0; });
  }
  // A program that simply dies of SIGTERM counts as a crash exit and fails here; it has to catch
  // the signal and leave with code 0.
  static void Terminate(QProcess& process) {
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(kPatienceMs)) << "still running after SIGTERM";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
  }

  // Declared before `processes`, so the folders are destroyed, and removed from the disk, after
  // the process objects.
  QTemporaryDir program, runtime, elsewhere;
  QString executable;
  QProcess* peer = nullptr;
  std::vector<std::unique_ptr<QProcess>> processes;
  std::map<QProcess*, QByteArray> said;
};

TEST_F(PlanningInstances, ASecondInstanceHandsItsProjectOverAsAnAbsolutePath) {
  StartPeerPlanningProgram();
  QProcess& second = StartVandrel({QStringLiteral("p.mpsgpr")}, elsewhere.path());
  ASSERT_TRUE(second.waitForFinished(kPatienceMs)) << "the second instance did not end";
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  // The argument was the bare name p.mpsgpr, so the path expected is the second instance's working
  // folder joined with it.
  const QByteArray expected = "got 100 " + QDir(elsewhere.path()).absoluteFilePath(QStringLiteral("p.mpsgpr")).toUtf8() + "\n";
  ASSERT_TRUE(WaitUntil([&] { return Said(*peer).contains("activate\n"); }));
  EXPECT_TRUE(Said(*peer).contains(expected)) << Said(*peer).toStdString();
  // indexOf gives -1 for a missing text, which would also pass as smaller; the check for the full
  // line above rules that out.
  EXPECT_LT(Said(*peer).indexOf("got 100"), Said(*peer).indexOf("activate")) << "the file first, then the activation";
}

TEST_F(PlanningInstances, ASecondInstanceWithoutArgumentsOnlyActivates) {
  StartPeerPlanningProgram();
  QProcess& second = StartVandrel({}, elsewhere.path());
  ASSERT_TRUE(second.waitForFinished(kPatienceMs));
  EXPECT_EQ(second.exitCode(), 0);
  ASSERT_TRUE(WaitUntil([&] { return Said(*peer).contains("activate\n"); }));
  // Checked once the activation has arrived: a file would have been handed over before it, so its
  // absence by now means something.
  EXPECT_FALSE(Said(*peer).contains("got ")) << Said(*peer).toStdString();
}

TEST_F(PlanningInstances, OfTwoStartedAtOnceOneRunsAndAfterItIsKilledANewStartIsTheFirst) {
  QProcess& a = StartVandrel({}, program.path());
  QProcess& b = StartVandrel({}, program.path());
  ASSERT_TRUE(WaitUntil([&] { return a.state() == QProcess::NotRunning || b.state() == QProcess::NotRunning; }));
  // Either of the two may win the lock, so the roles are given by which one has ended.
  QProcess& ended = a.state() == QProcess::NotRunning ? a : b;
  QProcess& running = &ended == &a ? b : a;
  EXPECT_EQ(ended.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(ended.exitCode(), 0);
  ASSERT_EQ(running.state(), QProcess::Running);
  EXPECT_TRUE(LockHeld());
  ASSERT_TRUE(WaitRunning());

  // A kill leaves the program no chance to clean up: the lock has to come free through the
  // process's death alone.
  running.kill();
  ASSERT_TRUE(running.waitForFinished(kPatienceMs));
  EXPECT_FALSE(LockHeld());
  QProcess& next = StartVandrel({}, program.path());
  ASSERT_TRUE(WaitRunning()) << "the new start binds over the dead endpoint";
  EXPECT_EQ(next.state(), QProcess::Running);
  EXPECT_TRUE(LockHeld());
  Terminate(next);
  EXPECT_FALSE(LockHeld());
}

TEST_F(PlanningInstances, TheRunningInstanceKeepsItsSettingsInItsProgramFolder) {
  QProcess& first = StartVandrel({}, elsewhere.path());
  ASSERT_TRUE(WaitRunning());
  Terminate(first);
  TMemIniFile ini(program.filePath(QStringLiteral("vandrel.ini")));
  EXPECT_EQ(ini.ReadString(QStringLiteral("General"), QStringLiteral("LastFolderPrj"), {}), program.path() + u'/');
  // SetUp wrote no Position section, so this value can have come from the program's own saving.
  EXPECT_TRUE(ini.ValueExists(QStringLiteral("Position"), QStringLiteral("WindowState")));
  // For a program folder /tmp/abc the path /tmp/abc/../data is cleaned to /tmp/data, and the slash
  // is added after that because cleanPath drops a trailing one.
  EXPECT_EQ(ini.ReadString(QStringLiteral("General"), QStringLiteral("LastFolderDEZO"), {}),
            QDir::cleanPath(program.path() + QStringLiteral("/../data")) + u'/')
      << "the default is the program folder's, not the working folder's";
  EXPECT_TRUE(QDir(elsewhere.path()).isEmpty()) << "nothing written in the working folder";
}

// A holder that is ending has let go of its window and its lock together: a
// start meanwhile is not handed to the program that is going, it runs on its
// own. This process plays the holder.
TEST_F(PlanningInstances, AStartWhileTheHolderEndsRunsOnItsOwn) {
  // Takes the lock in the test process, before the endpoint is bound, so the Vandrel started next
  // finds a holder.
  ASSERT_TRUE(IsFirstInstance(QStringLiteral("Vandrel")));
  int activations = 0;
  auto endpoint = std::make_unique<TIpcEndpoint>(kPlanningWindow);
  endpoint->OnActivate = [&activations] { ++activations; };
  ASSERT_TRUE(endpoint->Bind());

  // While the holder runs, a start brings it forward and ends.
  QProcess& handing = StartVandrel({}, elsewhere.path());
  ASSERT_TRUE(WaitUntil([&] { return handing.state() == QProcess::NotRunning; }));
  EXPECT_EQ(activations, 1);

  // The endpoint is destroyed inside the call that gives up the lock, not before or after it, so
  // that a start does not meet one without the other.
  LeaveFirstInstance(QStringLiteral("Vandrel"), [&endpoint] { endpoint.reset(); });
  QProcess& own = StartVandrel({}, elsewhere.path());
  // This process's endpoint is gone, so an answer now has to come from the new start.
  ASSERT_TRUE(WaitRunning()) << "the start after the holder let go does not run";
  EXPECT_EQ(own.state(), QProcess::Running);
  EXPECT_EQ(activations, 1) << "the holder that is going was asked to come forward";
  EXPECT_TRUE(LockHeld());
  Terminate(own);
  EXPECT_FALSE(LockHeld());
}

// The program registers its real project window: a project named on the
// command line is opened in one and, read, goes to the top of the reopen list.
TEST_F(PlanningInstances, TheCommandLinesProjectOpensInARealProjectWindow) {
  const QString project = program.filePath(QStringLiteral("surveys/north.mpsgpr"));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(project).path()));
  {
    // The inner block closes the file, and so writes it out, before Vandrel is started on it.
    QFile file(project);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QString text = QStringLiteral(
        "[MSGPRVERSION]\r\nVERSION=05\r\n[PROJECT]\r\nNAME=Project1\r\nSELECTEDSITEINDEX=0\r\n"
        "[SITE]\r\nINDX=0\r\nTITLE=North\r\nSELECTEDPROFILEINDEX=-1\r\nSELECTED=-1\r\nSPEEDLIGHTFORALL=0\r\n"
        "ETALONFILENAME=\r\nCOLOR=0\r\n[BASELINE]\r\nLENGTH=1000000\r\nXBASEPOINT=0\r\nYBASEPOINT=0\r\n"
        "XENDPOINT=1000000\r\nYENDPOINT=0\r\nAZIMUTHBASELINE=9000000\r\n[REPORTS]\r\n[3DMODELS]\r\n[SCANS]\r\n");
    // The byte order mark of little-endian UTF-16. The text follows as the string's own 16-bit
    // units, two bytes each, hence size() * 2; their order fits the mark on a little-endian
    // machine.
    file.write("\xFF\xFE");
    file.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  }
  QProcess& vandrel = StartVandrel({project}, elsewhere.path());
  ASSERT_TRUE(WaitRunning());
  Terminate(vandrel);
  // Read after the program has ended, when its settings are written; entry 0 is the top of the
  // list.
  TMemIniFile ini(program.filePath(QStringLiteral("vandrel.ini")));
  EXPECT_EQ(ini.ReadString(QStringLiteral("History"), QStringLiteral("0"), {}), project);
}

}  // namespace planning_instance_test
