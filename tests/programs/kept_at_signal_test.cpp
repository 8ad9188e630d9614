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

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>
#include <csignal>
#include <string>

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

// Talvorn3 alone records the unit's traces into a folder of the user's and is
// ended by SIGTERM with the recording unsaved; then it starts again. Someone
// made `kept_at_signal` a symbolic link to the user's project file: the
// notes go neither into that file nor over it at either run, the link stays,
// and the standard error says so once a run; the recording is kept and named
// all the same. Without the link (the control), the notes are written and
// the next start tells them in its box and takes them out.
class KeptAtSignalNotesName : public KeptAtSignal, public ::testing::WithParamInterface<bool> {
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

TEST_P(KeptAtSignalNotesName, ALinkThereIsLeftAsItIsWithWhatItLeadsToAndTheWorkIsKeptAndNamed) {
  const bool link = GetParam();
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
  const QString linkTold = QStringLiteral("\"") + notes + QStringLiteral("\" is not written: that name is a symbolic link");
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
  ASSERT_TRUE(first.waitForFinished(kPatienceMs)) << "Talvorn3 did not end on SIGTERM";
  EXPECT_EQ(first.exitCode(), 0);
  const QString said = QString::fromLocal8Bit(first.readAllStandardError());
  // The work is kept and named, link or not.
  EXPECT_EQ(TracesIn(kept), static_cast<int64_t>(kTraces));
  EXPECT_TRUE(said.contains(keptTold)) << said.toStdString();
  EXPECT_EQ(said.count(linkTold), link ? 1 : 0) << said.toStdString();
  EXPECT_EQ(Bytes(users), projectBytes);
  EXPECT_EQ(QFileInfo(notes).isSymLink(), link);
  if (!link) {
    EXPECT_TRUE(TextOf(notes).contains(keptTold)) << TextOf(notes).toStdString();
  }

  // The next start: told and taken out without the link; with it, nothing
  // read or written there, said once.
  StartTalvorn(next, {});
  ASSERT_TRUE(next.waitForStarted(kPatienceMs));
  if (!link) {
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
  ASSERT_TRUE(next.waitForFinished(kPatienceMs));
  EXPECT_EQ(Bytes(users), projectBytes) << "the project file lost its bytes";
  EXPECT_EQ(QFileInfo(notes).isSymLink(), link);
  if (link) {
    EXPECT_EQ(QFileInfo(notes).symLinkTarget(), users);
  }
}

INSTANTIATE_TEST_SUITE_P(NotesName, KeptAtSignalNotesName, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ALinkToAProjectFile" : "NoLink");
                         });

}  // namespace kept_at_signal_test
