// What a termination signal keeps of a recording, as a user meets it: both
// programs on a virtual X server (Xvfb), keys through xdotool, a simulated
// unit on loopback TCP. Vandrel saves a new project1 and its Create Profile
// starts Talvorn3, whose output goes to the log beside the programs; F2
// records the unit's 71 traces (placed by the unit's GPS), and SIGTERM ends Vandrel, then Talvorn3,
// which keeps the recording. The log holds the line naming that write; the
// next open of project1 in Vandrel tells it in a box and adds the recording
// to the project (Ctrl+S then saves it with it); the next
// start of Talvorn3 tells what it wrote, once. A project1 never saved is
// written at Vandrel's signal under its name, and takes the recording at its
// next open all the same. A recording stopped by F2 goes
// to the project as its save's report always took it, and nothing is noted.
//
// Every wait is for what the step brings, never a fixed time: the suite runs
// beside every other on a machine of two cores, where a program takes many
// seconds to show a window, and a key pressed before its window took the
// focus is lost and pressed again.

#include "platform/rtl/ini_files.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "tests/programs/read_back_shell.h"
#include "tests/programs/survey_programs.h"
#include "tests/programs/virtual_display.h"
#include "tests/project/profile_fields.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <string>

#include <sys/stat.h>

namespace kept_at_signal_test {

constexpr uint32_t kTraces = 71;
const QString kKeptBox = QStringLiteral("^Kept at a termination signal$");

using survey_programs::kPlanningWindow;
using survey_programs::ProcessGone;
using virtual_display::WaitFor;

// What the box at the next open of the project says of a recording it takes.
QString AddedNow(const QString& recording) {
  return QStringLiteral("The profile ") + recording + QStringLiteral(", recorded for this project, is added to it now");
}

QString TextOf(const QString& fileName) {
  QFile file(fileName);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The file's lines, those empty left out.
QStringList Lines(const QString& fileName) { return TextOf(fileName).split(u'\n', Qt::SkipEmptyParts); }

bool IsNamedPipe(const QString& fileName) {
  struct stat info {};
  return ::lstat(QFile::encodeName(fileName).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// How long a program may take to end on a termination signal here: no wait
// of its own outlasts the signal by more than 3 s, and a program that waits
// in an open that nothing ends never ends at all. The rest is a busy
// machine's time to save and end, as the lock waits' test gives it.
constexpr int kEndsWithinMs = 45000;

class KeptAtSignal : public survey_programs::TSurveyPrograms {
protected:
  void SetUp() override {
    TSurveyPrograms::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    groundSpeed = false;
    screen = std::make_unique<virtual_display::TVirtualDisplay>();
    display = screen->Display();
    ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";
    // Placed by its GPS track: a project takes no profile without a track or a wheel.
    sim = std::make_unique<radarsim::TTcpRadarSim>(survey_programs::WalkingUnit(kTraces));
    ASSERT_TRUE(sim->Ok());
    ASSERT_NO_FATAL_FAILURE(InstallPrograms(sim->Port(), 7));
    data = projects + QStringLiteral("/project1/");
    projectFile = projects + QStringLiteral("/project1.mpsgpr");
    recording = data + QStringLiteral("line_7.dezo");
    log = program + QStringLiteral("/talvorn3_output.log");
    notes = program + QStringLiteral("/kept_at_signal");
  }
  void TearDown() override {
    TSurveyPrograms::TearDown();
    if (next.state() == QProcess::Running) {
      next.kill();
      next.waitForFinished(5000);
    }
  }

  // Vandrel's project1 (saved by Ctrl+S, or never saved) asks for a profile
  // (Create Profile), Talvorn3 starts and records every trace of the unit,
  // acknowledged.
  void RecordForProject(bool saved = true) {
    StartVandrel(display);
    ASSERT_TRUE(vandrel.waitForStarted(kPatienceMs)) << vandrel.errorString().toStdString();
    ASSERT_EQ(CreateProject1(), data);
    ASSERT_FALSE(HasFailure());
    if (saved) {
      ASSERT_TRUE(WaitFor(
          [&] {
            Keys(kPlanningWindow, {QStringLiteral("ctrl+s")});
            return WaitFor([&] { return QFileInfo(projectFile).size() > 0; }, std::chrono::seconds(2));
          },
          kPatience))
          << "Ctrl+S wrote no project file";
    }
    ASSERT_NO_FATAL_FAILURE(RecordByCreateProfile(*sim, kTraces));
    ASSERT_GT(talvornPid, 0);
  }
  void EndVandrel() {
    ASSERT_EQ(::kill(static_cast<pid_t>(vandrel.processId()), SIGTERM), 0);
    ASSERT_TRUE(vandrel.waitForFinished(kPatienceMs)) << "Vandrel did not end on SIGTERM";
    EXPECT_EQ(vandrel.exitCode(), 0);
  }
  void EndTalvorn() {
    ASSERT_EQ(::kill(talvornPid, SIGTERM), 0);
    ASSERT_TRUE(WaitFor([&] { return ProcessGone(talvornPid); }, kPatience)) << "Talvorn3 did not end on SIGTERM";
    talvornPid = 0;
  }
  // The box that tells what a signal kept shows in front of the program,
  // its error output is read until it holds `text`, and Return closes the
  // box as the user does: pressed again while the box stays (a Return that
  // came before the box had the focus, or that the program's main window,
  // shown after the box, took, is lost). What the program wrote on its error
  // output.
  QString ReadKeptBox(QProcess& process, const QString& text) {
    QString said;
    const auto read = [&] {
      process.waitForReadyRead(20);
      said += QString::fromLocal8Bit(process.readAllStandardError());
    };
    const bool told = WaitFor(
        [&] {
          read();
          return said.contains(text);
        },
        kPatience);
    EXPECT_TRUE(told) << said.toStdString();
    const bool shown = !Window(kKeptBox).isEmpty();
    EXPECT_TRUE(shown) << "no box told what the signal kept";
    if (!shown) return said;
    const bool closed = virtual_display::ActUntil(
        [&] {
          const QString box = Window(kKeptBox, std::chrono::seconds(0));
          return box.isEmpty() ||
                 (virtual_display::XdoTool(display, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), box}) &&
                  virtual_display::XdoTool(display, {QStringLiteral("key"), QStringLiteral("Return")}));
        },
        [&] { return Window(kKeptBox, std::chrono::seconds(0)).isEmpty(); });
    EXPECT_TRUE(closed) << "Return did not close the box";
    read();
    return said;
  }
  // The number of traces the profile file holds; -1 when it cannot be read.
  static int64_t TracesIn(const QString& file) {
    programs_test_support::TReadBackShell shell;
    T2Dview loaded(nullptr);
    return loaded.LoadFromFile(file) ? loaded.NumTraces() : -1;
  }

  // Ctrl+S into Vandrel, again until the saved project names the file.
  bool SavedProjectNames(const QString& file) {
    return WaitFor(
        [&] {
          Keys(kPlanningWindow, {QStringLiteral("ctrl+s")});
          return WaitFor([&] { return ProfileEntries(projectFile).contains(file); }, std::chrono::seconds(2));
        },
        kPatience);
  }

  std::unique_ptr<radarsim::TTcpRadarSim> sim;
  QString data, projectFile, recording, log, notes;
  QProcess next;
};

TEST_F(KeptAtSignal, ARecordingBothProgramsEndedOnIsToldAtTheirNextStartsAndAddedToItsProject) {
  ASSERT_NO_FATAL_FAILURE(RecordForProject());
  // Vandrel ends first, with the recording going; then Talvorn3, which keeps it.
  ASSERT_NO_FATAL_FAILURE(EndVandrel());
  ASSERT_NO_FATAL_FAILURE(EndTalvorn());
  EXPECT_EQ(TracesIn(recording), static_cast<int64_t>(kTraces));
  EXPECT_FALSE(ProfileEntries(projectFile).contains(recording))
      << "the project file does not name it yet";
  // What Talvorn3, started by Vandrel, printed is in its log.
  const QString printed = TextOf(log);
  EXPECT_TRUE(printed.contains(QStringLiteral("The unsaved profile was saved to ") + recording))
      << printed.toStdString();

  // What the signals kept, a line a note.
  const QStringList kept = Lines(notes);
  ASSERT_FALSE(kept.isEmpty());

  // Vandrel's next open of project1 tells it and adds it to the project,
  // which the user's Ctrl+S then writes with it.
  StartVandrel(display, {projectFile}, QProcess::SeparateChannels);
  ASSERT_TRUE(vandrel.waitForStarted(kPatienceMs));
  ReadKeptBox(vandrel, AddedNow(recording));
  EXPECT_TRUE(SavedProjectNames(recording)) << "the project names " << ProfileEntries(projectFile).join(u' ').toStdString();
  ASSERT_NO_FATAL_FAILURE(EndVandrel());

  // Talvorn3's next start tells what it wrote at the signal.
  QProcessEnvironment env = vandrel.processEnvironment();
  next.setProcessEnvironment(env);
  next.setProcessChannelMode(QProcess::SeparateChannels);
  next.setWorkingDirectory(work.path());
  next.start(program + QStringLiteral("/Talvorn3"), {});
  ASSERT_TRUE(next.waitForStarted(kPatienceMs));
  ReadKeptBox(next, QStringLiteral("The unsaved profile was saved to ") + recording);
  // Told once each: nothing the signals kept is left to tell at a later
  // start. The notes go once the box is answered, a moment after it leaves
  // the screen: a signal sent in that moment would end the program before it
  // took them out. (Vandrel's own end above keeps what it found unsaved
  // then, in notes of its own.)
  const auto keptLeft = [&] {
    QStringList left;
    for (const QString& line : Lines(notes))
      if (kept.contains(line)) left << line;
    return left;
  };
  EXPECT_TRUE(WaitFor([&] { return keptLeft().isEmpty(); }, kPatience)) << keptLeft().join(u'\n').toStdString();
  ASSERT_EQ(::kill(static_cast<pid_t>(next.processId()), SIGTERM), 0);
  ASSERT_TRUE(next.waitForFinished(kPatienceMs));
  EXPECT_TRUE(keptLeft().isEmpty()) << keptLeft().join(u'\n').toStdString();
}

// Ctrl+N made project1, and nothing saved it before Create Profile: the
// signal writes it under the name Ctrl+N gave it, so that its next open
// takes the recording Talvorn3 kept, as a saved project's does.
TEST_F(KeptAtSignal, ANewProjectNeverSavedIsWrittenAtTheSignalAndTakesItsRecordingAtItsNextOpen) {
  ASSERT_NO_FATAL_FAILURE(RecordForProject(false));
  ASSERT_FALSE(QFile::exists(projectFile));
  ASSERT_NO_FATAL_FAILURE(EndVandrel());
  EXPECT_GT(QFileInfo(projectFile).size(), 0) << "the signal wrote no project file";
  ASSERT_NO_FATAL_FAILURE(EndTalvorn());
  EXPECT_EQ(TracesIn(recording), static_cast<int64_t>(kTraces));
  EXPECT_FALSE(ProfileEntries(projectFile).contains(recording)) << "the project file does not name it yet";

  StartVandrel(display, {projectFile}, QProcess::SeparateChannels);
  ASSERT_TRUE(vandrel.waitForStarted(kPatienceMs));
  const QString said = ReadKeptBox(vandrel, AddedNow(recording));
  EXPECT_TRUE(said.contains(QStringLiteral("The new project, never saved before, was saved to ") + projectFile +
                            u'.'))
      << said.toStdString();
  EXPECT_TRUE(SavedProjectNames(recording)) << "the project names " << ProfileEntries(projectFile).join(u' ').toStdString();
  ASSERT_NO_FATAL_FAILURE(EndVandrel());
}

TEST_F(KeptAtSignal, ARecordingStoppedByF2GoesToItsProjectAndNothingIsNoted) {
  ASSERT_NO_FATAL_FAILURE(RecordForProject());
  ASSERT_TRUE(StopRecordingByF2(*sim)) << "F2 did not stop the unit";
  // Vandrel took it back once Talvorn3 had saved it: its next save names it.
  ASSERT_TRUE(SavedProjectNames(recording))
      << "the saved project names " << ProfileEntries(projectFile).join(u' ').toStdString();
  // Nothing unsaved at the signals: nothing kept, nothing to tell.
  ASSERT_NO_FATAL_FAILURE(EndVandrel());
  ASSERT_NO_FATAL_FAILURE(EndTalvorn());
  // The file grows while the unit records: it is read once Talvorn3 is gone.
  EXPECT_EQ(TracesIn(recording), static_cast<int64_t>(kTraces));
  EXPECT_FALSE(QFile::exists(notes)) << TextOf(notes).toStdString();
  EXPECT_TRUE(QFile::exists(log)) << "Talvorn3's output went to no log";
}

// What stands at the notes' name `kept_at_signal`.
enum TNotesName : int { nnLinkToAProjectFile, nnNamedPipe, nnNothing };

// Talvorn3 alone records the unit's traces into a folder of the user's and is
// ended by SIGTERM with the recording unsaved; then it starts again. Someone
// made `kept_at_signal` a symbolic link to the user's project file: the
// notes go neither into that file nor over it at either run, the link stays,
// and the standard error says so once a run; the recording is kept and named
// all the same. A named pipe there that nothing reads is not waited on: the
// program ends within seconds of the signal (waiting in its open it would
// hang for good, holding the program folder's lock), the recording kept and
// named, the pipe left as it is and told once a run. Without either (the
// control), the notes are written and the next start tells them in its box
// and takes them out.
class KeptAtSignalNotesName : public KeptAtSignal, public ::testing::WithParamInterface<TNotesName> {
protected:
  // Talvorn3 from the program folder, its error output kept apart.
  void StartTalvorn(QProcess& process, const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("WAYLAND_DISPLAY");
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("GPR_LOOPBACK_ONLY", "1");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setWorkingDirectory(work.path());
    process.start(program + QStringLiteral("/Talvorn3"), arguments);
  }
  static QByteArray Bytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

TEST_P(KeptAtSignalNotesName, WhatStandsThereIsLeftAsItIsAndTheWorkIsKeptAndNamed) {
  const bool link = GetParam() == nnLinkToAProjectFile;
  const bool pipe = GetParam() == nnNamedPipe;
  const QString alone = projects + QStringLiteral("/alone/");
  ASSERT_TRUE(QDir().mkpath(alone));
  {
    TMemIniFile ini(program + QStringLiteral("/talvorn3.ini"));
    ini.WriteString(QStringLiteral("General"), QStringLiteral("LastFolder"), alone);
    ini.UpdateFile();
  }
  const QString kept = alone + QStringLiteral("line_7.dezo");
  // The user's project file, UTF-16 as the planning program writes it.
  const QString users = projects + QStringLiteral("/survey.mpsgpr");
  const QString text = QStringLiteral("[Project]\r\nNAME=survey\r\n");
  const QByteArray projectBytes =
      QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  {
    QFile f(users);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(projectBytes), projectBytes.size());
  }
  if (link) {
    ASSERT_TRUE(QFile::link(users, notes));
  }
  if (pipe) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(notes).constData(), 0600), 0);
  }
  const QString linkTold = QStringLiteral("\"") + notes +
                           (pipe ? QStringLiteral("\" is not written: that name is not a regular file")
                                 : QStringLiteral("\" is not written: that name is a symbolic link"));
  const QString keptTold = QStringLiteral("The unsaved profile was saved to ") + kept;

  QProcess first;
  StartTalvorn(first, {QStringLiteral("create")});
  ASSERT_TRUE(first.waitForStarted(kPatienceMs)) << first.errorString().toStdString();
  ASSERT_FALSE(Window(survey_programs::kAcquisitionWindow).isEmpty()) << "Talvorn3's window did not show";
  ASSERT_TRUE(WaitFor([&] { return sim->Connections() >= 1; }, kPatience)) << "Talvorn3 never connected";
  ASSERT_TRUE(virtual_display::ActUntil(
      [&] { return Keys(survey_programs::kAcquisitionWindow, {QStringLiteral("F2")}); },
      [&] { return sim->Engine().CountReceived(0x54) > 0; }, std::chrono::seconds(3)))
      << "F2 never started the unit";
  ASSERT_TRUE(sim->Engine().WaitUntil(
      [](const radarsim::TRadarSimEngine& e) { return e.TracesSent() >= kTraces && e.Acks().size() >= kTraces; },
      kPatience));
  ASSERT_EQ(::kill(static_cast<pid_t>(first.processId()), SIGTERM), 0);
  ASSERT_TRUE(first.waitForFinished(kEndsWithinMs)) << "Talvorn3 did not end on SIGTERM";
  EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first.exitCode(), 0);
  const QString said = QString::fromLocal8Bit(first.readAllStandardError());
  // The work is kept and named, whatever stands at the notes' name.
  EXPECT_EQ(TracesIn(kept), static_cast<int64_t>(kTraces));
  EXPECT_TRUE(said.contains(keptTold)) << said.toStdString();
  EXPECT_EQ(said.count(linkTold), link || pipe ? 1 : 0) << said.toStdString();
  EXPECT_EQ(Bytes(users), projectBytes);
  EXPECT_EQ(QFileInfo(notes).isSymLink(), link);
  EXPECT_EQ(IsNamedPipe(notes), pipe);
  if (!link && !pipe) {
    EXPECT_TRUE(TextOf(notes).contains(keptTold)) << TextOf(notes).toStdString();
  }

  // The next start: told and taken out without the link; with it, nothing
  // read or written there, said once.
  StartTalvorn(next, {});
  ASSERT_TRUE(next.waitForStarted(kPatienceMs));
  if (!link && !pipe) {
    ReadKeptBox(next, keptTold);
    EXPECT_TRUE(WaitFor([&] { return !TextOf(notes).contains(keptTold); }, kPatience)) << TextOf(notes).toStdString();
  } else {
    QString again;
    EXPECT_TRUE(WaitFor(
        [&] {
          next.waitForReadyRead(20);
          again += QString::fromLocal8Bit(next.readAllStandardError());
          return again.contains(linkTold);
        },
        kPatience))
        << again.toStdString();
    ASSERT_FALSE(Window(survey_programs::kAcquisitionWindow).isEmpty()) << "Talvorn3's window did not show";
    EXPECT_TRUE(Window(kKeptBox, std::chrono::seconds(0)).isEmpty()) << "a box told notes read through the link";
  }
  ASSERT_EQ(::kill(static_cast<pid_t>(next.processId()), SIGTERM), 0);
  ASSERT_TRUE(next.waitForFinished(kEndsWithinMs)) << "Talvorn3 did not end on SIGTERM";
  EXPECT_EQ(QString::fromLocal8Bit(next.readAllStandardError()).count(linkTold), 0) << "told twice in a run";
  EXPECT_EQ(Bytes(users), projectBytes) << "the project file lost its bytes";
  EXPECT_EQ(QFileInfo(notes).isSymLink(), link);
  EXPECT_EQ(IsNamedPipe(notes), pipe);
  if (link) {
    EXPECT_EQ(QFileInfo(notes).symLinkTarget(), users);
  }
}

INSTANTIATE_TEST_SUITE_P(NotesName, KeptAtSignalNotesName,
                         ::testing::Values(nnLinkToAProjectFile, nnNamedPipe, nnNothing),
                         [](const ::testing::TestParamInfo<TNotesName>& info) {
                           switch (info.param) {
                             case nnLinkToAProjectFile: return std::string("ALinkToAProjectFile");
                             case nnNamedPipe: return std::string("ANamedPipe");
                             case nnNothing: break;
                           }
                           return std::string("NoLink");
                         });

// ---- Vandrel's own files at a termination signal, and the commands a signal cuts short ----------

// Vandrel with places of the test's own for what goes to the user's data
// folder or the temporary folder, its error output kept apart.
class VandrelAtSignal : public KeptAtSignal {
protected:
  void SetUp() override {
    KeptAtSignal::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(places.isValid());
    dataHome = places.filePath(QStringLiteral("data"));
    temporary = places.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(dataHome));
    ASSERT_TRUE(QDir().mkpath(temporary));
  }
  void Start(const QStringList& arguments = {}) {
    said.clear();
    StartVandrel(display, arguments, QProcess::SeparateChannels,
                 {{QStringLiteral("XDG_DATA_HOME"), dataHome}, {QStringLiteral("TMPDIR"), temporary}});
    ASSERT_TRUE(vandrel.waitForStarted(kPatienceMs)) << vandrel.errorString().toStdString();
  }
  // SIGTERM, and the program's end: within the patience of a program that
  // ends, with code 0.
  void EndBySignal() {
    ASSERT_EQ(::kill(static_cast<pid_t>(vandrel.processId()), SIGTERM), 0);
    ASSERT_TRUE(vandrel.waitForFinished(kEndsWithinMs))
        << "Vandrel did not end on SIGTERM; it said: " << Said().toStdString();
    EXPECT_EQ(vandrel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(vandrel.exitCode(), 0);
  }
  QString Said() {
    said += QString::fromLocal8Bit(vandrel.readAllStandardError());
    return said;
  }
  // The Talvorn3 running from the program folder (0: none), for the end of
  // the test to stop.
  pid_t RunningTalvorn() const {
    const QString exe = QFileInfo(program + QStringLiteral("/Talvorn3")).canonicalFilePath();
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
      if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() == exe) return pid.toInt();
    return 0;
  }
  // Project > Sites && profiles > Create Profile, again until the window of
  // that caption shows (or Talvorn3 runs, when it is Talvorn3's); its id.
  QString CreateProfile(const QString& shows) {
    return Menu({QStringLiteral("alt+p"), QStringLiteral("Right"), QStringLiteral("Down"), QStringLiteral("Return")},
                shows, [&] { return shows == survey_programs::kAcquisitionWindow && TalvornRuns(); });
  }

  QTemporaryDir places;
  QString dataHome, temporary, said;
};

// A named pipe that nothing reads at `kept_at_signal`, and Vandrel holding
// a project Create Project named and never saved: SIGTERM ends it within
// seconds (waiting in the notes' open it would hang for good, holding the
// program folder's lock), the project written and named on the standard
// error, the pipe left as it is and told once. Without the pipe (the
// control), the line is noted there as well.
class VandrelNotesName : public VandrelAtSignal, public ::testing::WithParamInterface<bool> {};

TEST_P(VandrelNotesName, ASignalEndsTheProgramWithTheProjectKeptAndNamed) {
  const bool pipe = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(CreateProject1(), data);
  ASSERT_FALSE(HasFailure());
  ASSERT_FALSE(QFile::exists(projectFile));
  if (pipe) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(notes).constData(), 0600), 0);
  }
  ASSERT_NO_FATAL_FAILURE(EndBySignal());
  const QString keptTold = QStringLiteral("The new project, never saved before, was saved to ") + projectFile + u'.';
  EXPECT_TRUE(Said().contains(keptTold)) << said.toStdString();
  EXPECT_GT(QFileInfo(projectFile).size(), 0) << "the signal wrote no project file";
  EXPECT_EQ(said.count(QStringLiteral("\"") + notes + QStringLiteral("\" is not written: that name is not a regular file")),
            pipe ? 1 : 0)
      << said.toStdString();
  EXPECT_EQ(IsNamedPipe(notes), pipe);
  if (!pipe) {
    EXPECT_TRUE(TextOf(notes).contains(keptTold)) << TextOf(notes).toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(NotesName, VandrelNotesName, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ANamedPipe" : "NoPipe");
                         });

// A named pipe that nothing reads at `talvorn3_output.log` in the program
// folder: Create Profile does not wait on it (it would freeze there, and a
// termination signal would not end the program). The log's place is passed
// over, told once, and Talvorn3's output goes to the next place Vandrel
// gives it, its data folder; SIGTERM then ends Vandrel within seconds.
TEST_F(VandrelAtSignal, ANamedPipeAtTheStartedProgramsLogIsPassedOverAndASignalEndsTheProgram) {
  ASSERT_EQ(::mkfifo(QFile::encodeName(log).constData(), 0600), 0);
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(CreateProject1(), data);
  ASSERT_FALSE(HasFailure());
  const QString talvorn = CreateProfile(survey_programs::kAcquisitionWindow);
  talvornPid = RunningTalvorn();
  ASSERT_NO_FATAL_FAILURE(EndBySignal());
  EXPECT_FALSE(talvorn.isEmpty()) << "Create Profile did not start Talvorn3";
  EXPECT_GT(talvornPid, 0);
  EXPECT_EQ(Said().count(QStringLiteral("The log \"") + log +
                         QStringLiteral("\" is not written: that name is not a regular file")),
            1)
      << said.toStdString();
  EXPECT_TRUE(IsNamedPipe(log)) << "the pipe was not left as it is";
  EXPECT_TRUE(QFileInfo(dataHome + QStringLiteral("/Vandrel/talvorn3_output.log")).isFile())
      << "Talvorn3's output went to no log in Vandrel's data folder";
}

// Create Profile in a project opened from its file asks in its "Add to
// project" dialog where the recording goes; a termination signal while the
// dialog is up ends Vandrel, and the recording the signal cut short is not
// asked for: no Talvorn3 starts (a shutdown or a logout would find the
// acquisition program running).
TEST_F(VandrelAtSignal, ASignalWhileTheAddToProjectDialogIsUpStartsNoRecording) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(CreateProject1(), data);
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(virtual_display::ActUntil([&] { return Keys(kPlanningWindow, {QStringLiteral("ctrl+s")}); },
                                        [&] { return QFileInfo(projectFile).size() > 0; }))
      << "Ctrl+S wrote no project file";
  ASSERT_NO_FATAL_FAILURE(EndBySignal());

  ASSERT_NO_FATAL_FAILURE(Start({projectFile}));
  ASSERT_FALSE(Window(kPlanningWindow).isEmpty()) << "Vandrel's window did not show";
  const QString dialog = CreateProfile(QStringLiteral("^Add to project$"));
  ASSERT_FALSE(dialog.isEmpty()) << "Create Profile showed no \"Add to project\" dialog";
  ASSERT_EQ(RunningTalvorn(), 0);
  ASSERT_NO_FATAL_FAILURE(EndBySignal());
  talvornPid = RunningTalvorn();
  EXPECT_EQ(talvornPid, 0) << "Talvorn3 was started as Vandrel ended";
}

// A project whose one profile its project file places otherwise than the
// profile's own header (another angle): the profile counts as changed.
// Another program then saves the file (the same bytes, a new file in its
// place), and Ctrl+S asks whether to write over it; SIGTERM comes while the
// question is up. The file keeps the other program's save; the changes go to
// a copy beside it, which the profile holds from then on, and the project
// file the signal writes names the copy, not the file.
TEST_F(VandrelAtSignal, AProfileChangedOnDiskIsKeptBesideAndTheProjectWrittenAtTheSignalNamesTheCopy) {
  const QString north = projects + QStringLiteral("/north.mpsgpr");
  const QString folder = projects + QStringLiteral("/north/");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString line = profile_fields::WriteProfileFile(QDir(folder), QStringLiteral("line.dezo"),
                                                        profile_fields::PlacedProfileFields(16));
  const QString beside = folder + QStringLiteral("line_2.dezo");
  {
    const QString text = QStringLiteral(
        "[MSGPRVERSION]\r\nVERSION=05\r\n[PROJECT]\r\nNAME=North\r\nSELECTEDSITEINDEX=0\r\n"
        "[SITE]\r\nINDX=0\r\nTITLE=North\r\nSELECTEDPROFILEINDEX=0\r\nSELECTED=-1\r\nSPEEDLIGHTFORALL=0\r\n"
        "ETALONFILENAME=%1\r\nCOLOR=0\r\n[BASELINE]\r\nLENGTH=1000000\r\nXBASEPOINT=0\r\nYBASEPOINT=0\r\n"
        "XENDPOINT=1000000\r\nYENDPOINT=0\r\nAZIMUTHBASELINE=9000000\r\n"
        "[PROFILE]\r\nINDXPROFILE=0\r\nFILENAME=%1\r\nNUMINPB=-1\r\nVISIBLE=1\r\nANGLE=4500000\r\n"
        "[REPORTS]\r\n[3DMODELS]\r\n[SCANS]\r\n").arg(line);
    QFile file(north);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xFF\xFE");
    file.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  }
  ASSERT_EQ(ProfileEntries(north), QStringList{line});
  // A line an earlier end noted for the project: its box shows once the
  // project is read, and Return closes it.
  const QString earlier = QStringLiteral("The changed project ") + north + QStringLiteral(" was written to ") + north +
                          QStringLiteral(".");
  {
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write((QStringLiteral("Vandrel\ttold\t2024-05-06T07:08:09.010Z\t") + north + u'\t' + earlier + u'\n')
                   .toUtf8());
  }
  ASSERT_NO_FATAL_FAILURE(Start({north}));
  said += ReadKeptBox(vandrel, earlier);
  ASSERT_FALSE(HasFailure());
  // The other program's save: a new file of the same bytes in its place.
  QByteArray saved;
  {
    QFile f(line);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    saved = f.readAll();
  }
  {
    const QString written = folder + QStringLiteral(".line.dezo.other");
    QFile f(written);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(saved), saved.size());
    f.close();
    ASSERT_EQ(::rename(QFile::encodeName(written).constData(), QFile::encodeName(line).constData()), 0);
  }
  const QString question = Menu({QStringLiteral("ctrl+s")}, QStringLiteral("^Confirm$"));
  ASSERT_FALSE(question.isEmpty()) << "Ctrl+S asked nothing; Vandrel said: " << Said().toStdString();
  ASSERT_NO_FATAL_FAILURE(EndBySignal());

  const QFileInfo copy(beside);
  EXPECT_TRUE(copy.isFile()) << "no copy beside the file; Vandrel said: " << Said().toStdString();
  {
    QFile f(line);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly) && f.readAll() == saved) << "the other program's save was written over";
  }
  EXPECT_EQ(ProfileEntries(north), QStringList{beside}) << Said().toStdString();
  EXPECT_TRUE(Said().contains(beside)) << "the copy is not named on the standard error: " << said.toStdString();
}

}  // namespace kept_at_signal_test
