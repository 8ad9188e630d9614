// A write that waits for the other program's lock on its folder, as a user
// meets it: the real programs on a virtual X server (Xvfb), keys through
// xdotool, the folder's lock held by a process that makes no progress (a
// program stopped in the middle of a write). Ctrl+S shows the wait in a box
// while the program keeps answering: Escape, pressed into the box, stops the
// wait, and the save is told as not made, the file as it was; once the
// holder is gone, Ctrl+S saves. A termination signal with the folder locked
// ends Talvorn3 within seconds, its recording kept elsewhere and named.
//
// Every wait is for what the step brings, never a fixed time.

#include "platform/rtl/replacing_file.h"
#include "profiledata/channel_store.h"
#include "tests/platform/stream_reader.h"
#include "tests/programs/read_back_shell.h"
#include "tests/programs/survey_programs.h"
#include "tests/programs/virtual_display.h"
#include "tests/programs/xvfb_program_fixture.h"
#include "tests/support/merging_peers.h"
#include "tests/support/radarsim/sim_links.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <memory>

#include <sys/stat.h>

namespace lock_waits_test {

const QString kMainCaption = QStringLiteral("Qel Ground Penetrating Radar");
const QString kWaitCaption = QStringLiteral("Waiting for another program");
constexpr uint32_t kTraces = 120;

// The peers' side: the test program run as the holder of a folder's lock.
bool PlayedRole() {
  const QStringList role = merging_peers::Role();
  if (role.isEmpty()) return false;
  if (role[0] == u"hold") merging_peers::HoldMergeLock(role[1]);
  return true;
}

// The traces a profile file holds; -1 when it cannot be read.
int64_t TracesIn(const QString& file) {
  if (!QFileInfo(file).isFile()) return -1;
  programs_test_support::TReadBackShell shell;
  T2Dview store(nullptr);
  return store.LoadFromFile(file) ? store.NumTraces() : -1;
}

// The file's inode: a save puts a new file in the old one's place.
ino_t InodeOf(const QString& file) {
  struct stat info {};
  return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? info.st_ino : 0;
}

QByteArray Bytes(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A process of this test program that holds the merge lock of file's folder
// and then stands still, stopped; killed with the object.
class TStoppedHolder {
public:
  void Start(const QString& test, const QString& file) {
    ASSERT_NO_FATAL_FAILURE(merging_peers::StartHolder(test, file, holder_));
    ASSERT_EQ(::kill(static_cast<pid_t>(holder_->Process().processId()), SIGSTOP), 0);
  }
  void End() {
    if (!holder_) return;
    holder_->Process().kill();
    holder_->Process().waitForFinished(kPatienceMs);
    holder_.reset();
  }
  ~TStoppedHolder() { End(); }

private:
  std::unique_ptr<merging_peers::TPeer> holder_;
};

class TalvornLockWait : public programs_test_support::TXvfbProgramTest {
protected:
  void SetUp() override {
    if (PlayedRole()) GTEST_SKIP() << "the holder's role";
    StartDisplay(/*keepScreen=*/false);
  }
  // Talvorn3 from the test's folder, recording into lastFolder from the
  // simulated unit; its error output kept apart.
  void Start(uint16_t port, const QString& lastFolder) {
    const QFileInfo original(QString::fromUtf8(TALVORN3_EXE));
    const QString executable = folder.filePath(original.fileName());
    ASSERT_TRUE(QFile::copy(original.filePath(), executable));
    QFile ini(folder.filePath(QStringLiteral("talvorn3.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[WIFI]\r\nIP address=127.0.0.1\r\nport=%1\r\n"
                             "[General]\r\nLastFolder=%2\r\nPrefixFiles=line_\r\nCountFiles=1\r\n")
                  .arg(port)
                  .arg(lastFolder)
                  .toUtf8());
    ini.close();
    StartProgram(executable, {QStringLiteral("create")}, QProcess::SeparateChannels);
    ASSERT_TRUE(program.waitForStarted(kPatienceMs)) << program.errorString().toStdString();
    ASSERT_FALSE(WaitWindow(kMainCaption).isEmpty()) << "the main window never showed; " << screen->State();
  }
  bool MainKeys(const QStringList& keys) const { return Keys(WaitWindow(kMainCaption), keys); }
  // F2 until the unit records, then until it sent and had acknowledged every trace.
  void Record(radarsim::TTcpRadarSim& sim) const {
    ASSERT_TRUE(virtual_display::WaitFor([&] { return sim.Connections() >= 1; }, kPatience));
    ASSERT_TRUE(virtual_display::ActUntil([&] { return MainKeys({QStringLiteral("F2")}); },
                                          [&] { return sim.Engine().CountReceived(0x54) > 0; },
                                          std::chrono::seconds(3)))
        << "F2 never started the unit";
    ASSERT_TRUE(sim.Engine().WaitUntil(
        [](const radarsim::TRadarSimEngine& e) { return e.TracesSent() >= kTraces && e.Acks().size() >= kTraces; },
        kPatience));
  }
  // Record, then F2 again until the unit stopped and the stop saved the
  // profile in data.
  void RecordAndStop(radarsim::TTcpRadarSim& sim, const QString& data) const {
    ASSERT_NO_FATAL_FAILURE(Record(sim));
    const size_t stops = sim.Engine().CountReceived(0x56);
    ASSERT_TRUE(virtual_display::ActUntil([&] { return MainKeys({QStringLiteral("F2")}); },
                                          [&] { return sim.Engine().CountReceived(0x56) > stops; },
                                          std::chrono::seconds(3)));
    ASSERT_TRUE(virtual_display::WaitFor([&] { return TracesIn(data + QStringLiteral("line_1.dezo")) == kTraces; },
                                         kPatience))
        << "the stop saved no profile";
  }
  static radarsim::TSimConfig Unit() {
    radarsim::TSimConfig unit;
    unit.TraceLimit = kTraces;
    unit.TraceIntervalMs = 1;
    unit.DeviceType = 8;
    return unit;
  }
  // The program's windows by their captions, for a failure's message.
  QString WindowNames() const {
    QString names;
    for (const QString& id : ProgramWindows()) {
      QByteArray name;
      Xdo({QStringLiteral("getwindowname"), id}, &name);
      names += QString::fromUtf8(name).trimmed() + QStringLiteral("; ");
    }
    return names;
  }
  // What the program wrote on its error output so far.
  QString Said() {
    said_ += QString::fromLocal8Bit(program.readAllStandardError());
    return said_;
  }

  QString said_;
};

// The recording is saved by F2's stop; then another process holds its
// folder's lock, stopped. Ctrl+S: the wait shows in a box, Escape into it is
// served at once, and the save is told as failed with why; the file stays as
// it was. Once the holder is gone, Ctrl+S saves it again, without a box.
TEST_F(TalvornLockWait, ACtrlSThatWaitsForTheOtherProgramsLockShowsItAndEscapeStopsIt) {
  const QString data = folder.filePath(QStringLiteral("surveys")) + u'/';
  ASSERT_TRUE(QDir().mkpath(data));
  radarsim::TTcpRadarSim sim(Unit());
  ASSERT_TRUE(sim.Ok());
  ASSERT_NO_FATAL_FAILURE(Start(sim.Port(), data));
  ASSERT_NO_FATAL_FAILURE(RecordAndStop(sim, data));
  const QString file = data + QStringLiteral("line_1.dezo");

  TStoppedHolder holder;
  ASSERT_NO_FATAL_FAILURE(holder.Start(
      QStringLiteral("TalvornLockWait.ACtrlSThatWaitsForTheOtherProgramsLockShowsItAndEscapeStopsIt"), file));
  const QByteArray before = Bytes(file);
  const ino_t inode = InodeOf(file);
  ASSERT_TRUE(MainKeys({QStringLiteral("ctrl+s")}));
  const QString box = WaitWindow(kWaitCaption);
  ASSERT_FALSE(box.isEmpty()) << "the wait shows no box; " << screen->State();
  ASSERT_TRUE(Keys(box, {QStringLiteral("Escape")}));
  EXPECT_TRUE(WaitGone(kWaitCaption)) << "Escape did not stop the wait";
  const QString error = WaitWindow(QStringLiteral("Error"));
  ASSERT_FALSE(error.isEmpty()) << "the save that was not made is not told";
  ASSERT_TRUE(Keys(error, {QStringLiteral("Return")}));
  ASSERT_TRUE(WaitGone(QStringLiteral("Error")));
  // "The profile has not been saved."
  const QString warning = WaitWindow(QStringLiteral("Warning"));
  ASSERT_FALSE(warning.isEmpty()) << "the unsaved profile is not told";
  ASSERT_TRUE(Keys(warning, {QStringLiteral("Return")}));
  ASSERT_TRUE(WaitGone(QStringLiteral("Warning")));
  EXPECT_EQ(Bytes(file), before);
  EXPECT_EQ(InodeOf(file), inode) << "the file was replaced";

  holder.End();
  ASSERT_TRUE(virtual_display::ActUntil([&] { return MainKeys({QStringLiteral("ctrl+s")}); },
                                        [&] { return InodeOf(file) != inode && InodeOf(file) != 0; }))
      << "Ctrl+S did not save once the holder was gone; " << WindowNames().toStdString() << Said().toStdString();
  EXPECT_EQ(TracesIn(file), kTraces);
  EXPECT_TRUE(WaitWindow(kWaitCaption, std::chrono::seconds(0)).isEmpty());
  EXPECT_EQ(program.state(), QProcess::Running);
}

// SIGTERM while Talvorn3 records into its own folder, whose lock another
// process holds, stopped: the program ends within seconds, not after a wait
// for each of its writes there; the recording goes where a signal's saves go
// when its own place cannot be written (the user's data folder), and the
// error output names it.
TEST_F(TalvornLockWait, ASignalWithTheProgramFolderLockedEndsWithinSecondsWithTheWorkKeptAndNamed) {
  QTemporaryDir places;
  ASSERT_TRUE(places.isValid());
  const QString dataHome = places.filePath(QStringLiteral("data"));
  const QString temporary = places.filePath(QStringLiteral("tmp"));
  ASSERT_TRUE(QDir().mkpath(dataHome));
  ASSERT_TRUE(QDir().mkpath(temporary));
  environment = {{QStringLiteral("XDG_DATA_HOME"), dataHome}, {QStringLiteral("TMPDIR"), temporary}};
  radarsim::TTcpRadarSim sim(Unit());
  ASSERT_TRUE(sim.Ok());
  const QString own = folder.path() + u'/';
  ASSERT_NO_FATAL_FAILURE(Start(sim.Port(), own));
  ASSERT_NO_FATAL_FAILURE(Record(sim));

  TStoppedHolder holder;
  ASSERT_NO_FATAL_FAILURE(holder.Start(
      QStringLiteral("TalvornLockWait.ASignalWithTheProgramFolderLockedEndsWithinSecondsWithTheWorkKeptAndNamed"),
      own + QStringLiteral("talvorn3.ini")));
  const auto signalled = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
  // A few seconds for the first wait, and none for the next in that folder;
  // the rest is the program's own end.
  ASSERT_TRUE(program.waitForFinished(static_cast<int>(std::chrono::milliseconds(std::chrono::seconds(45)).count())))
      << "still running after the signal; " << Said().toStdString();
  const auto ended = std::chrono::steady_clock::now() - signalled;
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);

  const QString said = Said();
  const QRegularExpressionMatch kept =
      QRegularExpression(QStringLiteral("The unsaved profile (of \\S+ was written|was saved) to (.+line_1\\.dezo)\\.")).match(said);
  ASSERT_TRUE(kept.hasMatch()) << said.toStdString();
  const QString keptAt = kept.captured(2);
  EXPECT_TRUE(keptAt.startsWith(dataHome + u'/')) << keptAt.toStdString();
  EXPECT_EQ(TracesIn(keptAt), kTraces);
  EXPECT_FALSE(QFile::exists(own + QStringLiteral("line_1.dezo"))) << "written into the locked folder";
  EXPECT_TRUE(said.contains(QStringLiteral("did not finish within 3 s"))) << said.toStdString();
  // The note of where it went, for the next start.
  EXPECT_TRUE(QString::fromUtf8(Bytes(own + QStringLiteral("kept_at_signal"))).contains(keptAt));
  EXPECT_LT(ended, std::chrono::seconds(45));
}

// File > Export > to text into a named pipe the user chose, whose reader
// took a few bytes and stalls while the export is far longer than the pipe
// holds: the program waits in its write for the reader. SIGTERM then ends it
// within seconds (the write gives up 3 s after the signal), not never.
TEST_F(TalvornLockWait, ASignalWhileATextExportWaitsForAStalledPipeEndsTheProgramWithinSeconds) {
  const QString data = folder.filePath(QStringLiteral("surveys")) + u'/';
  ASSERT_TRUE(QDir().mkpath(data));
  radarsim::TTcpRadarSim sim(Unit());
  ASSERT_TRUE(sim.Ok());
  ASSERT_NO_FATAL_FAILURE(Start(sim.Port(), data));
  ASSERT_NO_FATAL_FAILURE(RecordAndStop(sim, data));

  const QString pipe = data + QStringLiteral("export.dat");
  const std::unique_ptr<stream_reader::TStreamReader> reader = stream_reader::TStreamReader::NamedPipe(pipe);
  ASSERT_TRUE(reader->Ok());
  // File > Export > to text through the File menu's keys (Create, Open, Open
  // Recent, Close, Save, Save As, Export: bitmap, text).
  ASSERT_TRUE(OpenMenu(WaitWindow(kMainCaption), QStringLiteral("alt+f"))) << "Alt+F shows no File menu";
  ASSERT_TRUE(MainKeys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                        QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Right"), QStringLiteral("Down"),
                        QStringLiteral("Return")}));
  const QString save = WaitWindow(QStringLiteral("Save as Text File"));
  ASSERT_FALSE(save.isEmpty()) << "Export > to text shows no save dialog; " << WindowNames().toStdString();
  ASSERT_TRUE(Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), save}));
  ASSERT_TRUE(Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), pipe}));
  ASSERT_TRUE(Keys(save, {QStringLiteral("Return")}));
  ASSERT_TRUE(WaitGone(QStringLiteral("Save as Text File")));
  // The pipe is there already: the export asks, and Yes writes into it.
  const QString question = WaitWindow(QStringLiteral("Confirm"));
  ASSERT_FALSE(question.isEmpty()) << "no question about the file there; " << WindowNames().toStdString();
  ASSERT_TRUE(Keys(question, {QStringLiteral("alt+y")}));
  EXPECT_EQ(reader->Read(16, kPatience).size(), 16) << "the export wrote nothing into the pipe";
  ASSERT_TRUE(virtual_display::WaitFor([&] { return reader->WriterWaits(); }, kPatience))
      << "the export never filled the pipe";

  const auto signalled = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
  // 3 s for the write, and the rest is the program's own end on a busy machine.
  ASSERT_TRUE(program.waitForFinished(static_cast<int>(std::chrono::milliseconds(std::chrono::seconds(45)).count())))
      << "still running after the signal; " << Said().toStdString();
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(45));
  // Nobody may read a box at a signal: the export is told on the error output.
  const QString said = Said();
  EXPECT_TRUE(said.contains("The file " + pipe + " could not be written.\n\"" + pipe + "\" was not written whole"))
      << said.toStdString();
  EXPECT_EQ(TracesIn(data + QStringLiteral("line_1.dezo")), kTraces) << "the recording was not kept";
}

// Vandrel's Ctrl+S of a project whose folder another process holds locked,
// stopped: the wait shows in a box, Escape into it stops it, the project file
// keeps its bytes and the failure is told; once the holder is gone Ctrl+S
// saves.
class VandrelLockWait : public survey_programs::TSurveyPrograms {
protected:
  void SetUp() override {
    if (PlayedRole()) GTEST_SKIP() << "the holder's role";
    TSurveyPrograms::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    screen = std::make_unique<virtual_display::TVirtualDisplay>();
    display = screen->Display();
    ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";
    ASSERT_NO_FATAL_FAILURE(InstallPrograms(1));
  }
};

TEST_F(VandrelLockWait, ACtrlSThatWaitsForTheOtherProgramsLockShowsItAndEscapeStopsIt) {
  StartVandrel(display);
  ASSERT_TRUE(vandrel.waitForStarted(kPatienceMs)) << vandrel.errorString().toStdString();
  ASSERT_FALSE(CreateProject1().isEmpty());
  ASSERT_FALSE(HasFailure());
  const QString projectFile = projects + QStringLiteral("/project1.mpsgpr");
  ASSERT_TRUE(virtual_display::ActUntil([&] { return Keys(survey_programs::kPlanningWindow, {QStringLiteral("ctrl+s")}); },
                                        [&] { return QFileInfo(projectFile).size() > 0; }))
      << "Ctrl+S wrote no project file";

  TStoppedHolder holder;
  ASSERT_NO_FATAL_FAILURE(
      holder.Start(QStringLiteral("VandrelLockWait.ACtrlSThatWaitsForTheOtherProgramsLockShowsItAndEscapeStopsIt"),
                   projectFile));
  const QByteArray before = Bytes(projectFile);
  const ino_t inode = InodeOf(projectFile);
  ASSERT_TRUE(Keys(survey_programs::kPlanningWindow, {QStringLiteral("ctrl+s")}));
  const QString box = Window(QStringLiteral("^") + kWaitCaption + u'$');
  ASSERT_FALSE(box.isEmpty()) << "the wait shows no box";
  ASSERT_TRUE(virtual_display::XdoTool(display, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), box}));
  ASSERT_TRUE(virtual_display::XdoTool(display, {QStringLiteral("key"), QStringLiteral("Escape")}));
  EXPECT_TRUE(virtual_display::WaitFor(
      [&] { return Window(QStringLiteral("^") + kWaitCaption + u'$', std::chrono::seconds(0)).isEmpty(); },
      kPatience))
      << "Escape did not stop the wait";
  // "Project ... is not saved: The wait for another program ... was stopped; nothing was written.",
  // under the program's title.
  const QString titled = QStringLiteral("^Vandrel project1\\.mpsgpr$");
  const QString told = Window(titled);
  ASSERT_FALSE(told.isEmpty()) << "the save that was not made is not told";
  ASSERT_TRUE(virtual_display::XdoTool(display, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), told}));
  ASSERT_TRUE(virtual_display::XdoTool(display, {QStringLiteral("key"), QStringLiteral("Return")}));
  EXPECT_TRUE(virtual_display::WaitFor(
      [&] { return Window(titled, std::chrono::seconds(0)).isEmpty(); }, kPatience));
  EXPECT_EQ(Bytes(projectFile), before);
  EXPECT_EQ(InodeOf(projectFile), inode) << "the project file was replaced";

  holder.End();
  ASSERT_TRUE(virtual_display::ActUntil(
      [&] { return Keys(survey_programs::kPlanningWindow, {QStringLiteral("ctrl+s")}); },
      [&] { return InodeOf(projectFile) != inode && InodeOf(projectFile) != 0; }))
      << "Ctrl+S did not save once the holder was gone";
  EXPECT_EQ(vandrel.state(), QProcess::Running);
}

// SIGTERM while Vandrel holds a project named at its creation and never saved,
// with the folders of its settings and of its projects locked by another
// process, stopped: the program ends within seconds, and the project goes
// where a signal's saves go when its own place cannot be written (the user's
// data folder), named on the error output.
TEST_F(VandrelLockWait, ASignalWithItsFoldersLockedEndsWithinSecondsWithTheProjectKeptAndNamed) {
  QTemporaryDir places;
  ASSERT_TRUE(places.isValid());
  const QString dataHome = places.filePath(QStringLiteral("data"));
  const QString temporary = places.filePath(QStringLiteral("tmp"));
  ASSERT_TRUE(QDir().mkpath(dataHome));
  ASSERT_TRUE(QDir().mkpath(temporary));
  StartVandrel(display, {}, QProcess::SeparateChannels,
               {{QStringLiteral("XDG_DATA_HOME"), dataHome}, {QStringLiteral("TMPDIR"), temporary}});
  ASSERT_TRUE(vandrel.waitForStarted(kPatienceMs)) << vandrel.errorString().toStdString();
  ASSERT_FALSE(CreateProject1().isEmpty());
  ASSERT_FALSE(HasFailure());
  const QString projectFile = projects + QStringLiteral("/project1.mpsgpr");
  ASSERT_FALSE(QFile::exists(projectFile));

  const QString test =
      QStringLiteral("VandrelLockWait.ASignalWithItsFoldersLockedEndsWithinSecondsWithTheProjectKeptAndNamed");
  TStoppedHolder settingsFolder, projectsFolder;
  ASSERT_NO_FATAL_FAILURE(settingsFolder.Start(test, program + QStringLiteral("/vandrel.ini")));
  ASSERT_NO_FATAL_FAILURE(projectsFolder.Start(test, projectFile));
  const auto signalled = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(static_cast<pid_t>(vandrel.processId()), SIGTERM), 0);
  ASSERT_TRUE(vandrel.waitForFinished(static_cast<int>(std::chrono::milliseconds(std::chrono::seconds(45)).count())))
      << "still running after the signal";
  const auto ended = std::chrono::steady_clock::now() - signalled;
  EXPECT_EQ(vandrel.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(vandrel.exitCode(), 0);
  const QString said = QString::fromLocal8Bit(vandrel.readAllStandardError());
  const QRegularExpressionMatch kept =
      QRegularExpression(QStringLiteral("The new project.* never saved before, was (?:saved|written) to (\\S+\\.mpsgpr)\\."))
          .match(said);
  ASSERT_TRUE(kept.hasMatch()) << said.toStdString();
  const QString keptAt = kept.captured(1);
  EXPECT_TRUE(keptAt.startsWith(dataHome + u'/')) << keptAt.toStdString();
  EXPECT_GT(QFileInfo(keptAt).size(), 0);
  EXPECT_FALSE(QFile::exists(projectFile)) << "written into the locked folder";
  EXPECT_TRUE(said.contains(QStringLiteral("did not finish within 3 s"))) << said.toStdString();
  EXPECT_LT(ended, std::chrono::seconds(45));
}

}  // namespace lock_waits_test
