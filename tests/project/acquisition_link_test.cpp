// The planning program's link to the acquisition program, from the main
// window: Create Profile and Create Circle Profile, Open In Talvorn's hand-over
// of a file, the save news and the language news, each against stand-ins
// served by the peer program under the acquisition program's window classes,
// or, with no window answering, against a stand-in "Talvorn3" in the program
// folder that records how it was started.

#include "platform/ipc/copy_data.h"
#include "platform/ipc/endpoint.h"
#include "platform/rtl/ini_files.h"
#include "platform/rtl/paths.h"
#include "platform/ui/actions.h"
#include "platform/ui/dialog_script.h"
#include "project/acquisition_link.h"
#include "tests/project/main_window_fixture.h"
#include "tests/project/main_window_probe.h"
#include "tests/support/patience.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace acquisition_link_test {

const QString kNewClass = QStringLiteral("TTalvorn3MainForm");
const QString kOldClass = QStringLiteral("DUvova3DuruZuza");

// The peer program serving one window class as the acquisition program would,
// reporting on its standard output what reached it.
class TStandIn {
public:
  TStandIn(const QString& runtime, const QString& className) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(IPC_PEER_EXE), {QStringLiteral("planning"), className});
  }
  ~TStandIn() {
    if (process.state() == QProcess::NotRunning) return;
    process.closeWriteChannel();
    if (!process.waitForFinished(kPatienceMs)) process.kill();
    process.waitForFinished(5000);
  }
  bool Until(const QByteArray& text) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!said.contains(text)) {
      if (std::chrono::steady_clock::now() > deadline || process.state() == QProcess::NotRunning) return false;
      process.waitForReadyRead(20);
      said += process.readAllStandardOutput();
    }
    return true;
  }
  // What arrived so far, after a short while for late lines.
  QByteArray Said() {
    process.waitForReadyRead(100);
    said += process.readAllStandardOutput();
    return said;
  }

  QProcess process;
  QByteArray said;
};

class AcquisitionLinkTest : public TMainWindowTest {
protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    TDialogScript::Reset();
  }
  void TearDown() override {
    standIns.clear();
    TDialogScript::Reset();
    TMainWindowTest::TearDown();
  }
  TStandIn& Serve(const QString& className) {
    standIns.push_back(std::make_unique<TStandIn>(runtime.path(), className));
    EXPECT_TRUE(standIns.back()->Until("ready\n")) << standIns.back()->said.toStdString();
    return *standIns.back();
  }
  // A "Talvorn3" in the program folder that appends to started.log, per start,
  // a line "args [a] [b] ..." and the TypeProfiles line of talvorn3.ini as it
  // finds it.
  void InstallRecordingProgram() {
    const QString script = programFolder + QStringLiteral("Talvorn3");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One append per start, so a reader never sees half a record.
    file.write("#!/bin/sh\n"
               "d=$(dirname \"$0\")\n"
               "a=args; for x in \"$@\"; do a=\"$a [$x]\"; done\n"
               "t=$(iconv -f UTF-16 -t UTF-8 \"$d/talvorn3.ini\" 2>/dev/null | tr -d '\\r' | grep '^TypeProfiles=')\n"
               "printf '%s\\n%s\\n' \"$a\" \"$t\" >> \"$d/started.log\"\n");
    file.close();
    ASSERT_TRUE(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
  }
  // The log's lines once `count` starts were recorded.
  QStringList Started(int count) {
    const QString log = programFolder + QStringLiteral("started.log");
    QStringList lines;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      QFile file(log);
      if (file.open(QIODevice::ReadOnly)) {
        lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        if (std::count_if(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith(u"args"); }) >= count)
          return lines;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return lines;
  }
  // Runs a command as its menu item does, in a project window (a blank one
  // unless there is one): the recording commands need a project.
  void Run(TViviraMainForm& main, TMainCommand command) {
    if (!main.ActiveProjectWindow()) main.ExecuteCommand(TMainCommand::CreateProject, nullptr);
    main.ExecuteCommand(command, MainProbe(main).Actions[static_cast<int>(command)]);
  }

  std::vector<std::unique_ptr<TStandIn>> standIns;
};

// ---- a running acquisition program ---------------------------------------------------------

TEST_F(AcquisitionLinkTest, CreateProfileRaisesTheAcquisitionProgramAndSendsItsCodeWithoutText) {
  struct TCase {
    TMainCommand command;
    QByteArray code;
  };
  for (const TCase& c : {TCase{TMainCommand::CreateProfile, "200"}, TCase{TMainCommand::CreateCircleProfile, "201"}}) {
    SCOPED_TRACE(c.code.toStdString());
    TStandIn& acquisition = Serve(kOldClass);
    TViviraMainForm& main = Start();
    Run(main, c.command);
    ASSERT_TRUE(acquisition.Until("bytes ")) << acquisition.said.toStdString();
    const QByteArray said = acquisition.Said();
    EXPECT_TRUE(said.contains("activate\ngot " + c.code + " \nbytes 0\n")) << said.toStdString();
    EXPECT_FALSE(FileExists(programFolder + QStringLiteral("talvorn3.ini"))) << "nothing written for a running program";
    CloseMainWindow();
    standIns.clear();
  }
}

TEST_F(AcquisitionLinkTest, TheNewerWindowClassIsLookedForFirstAndAloneReceives) {
  TStandIn& older = Serve(kOldClass);
  TStandIn& newer = Serve(kNewClass);
  TViviraMainForm& main = Start();
  Run(main, TMainCommand::CreateProfile);
  ASSERT_TRUE(newer.Until("bytes 0\n")) << newer.said.toStdString();
  EXPECT_TRUE(newer.Said().contains("activate\ngot 200 \n"));
  // The file hand-over and the save news take the same road.
  OpenInAcquisition(QStringLiteral("/data/B.frn"));
  context.AcquisitionLink().FileSaved(QStringLiteral("/data/a.dezo"));
  ASSERT_TRUE(newer.Until("got 300 /data/a.dezo\n")) << newer.said.toStdString();
  EXPECT_TRUE(newer.Said().contains("got 102 /data/B.frn\nbytes 23\nactivate\n")) << "the file first, then the raise";
  EXPECT_FALSE(older.Said().contains("got")) << older.said.toStdString();
  EXPECT_FALSE(older.Said().contains("activate"));
}

TEST_F(AcquisitionLinkTest, TheOlderClassIsRaisedBeforeItGetsTheFile) {
  TStandIn& older = Serve(kOldClass);
  OpenInAcquisition(QStringLiteral("/data/line.dezo"));
  ASSERT_TRUE(older.Until("bytes ")) << older.said.toStdString();
  // 2 x 15 characters and the terminating zero byte.
  EXPECT_TRUE(older.Said().contains("activate\ngot 102 /data/line.dezo\nbytes 31\n")) << older.said.toStdString();
}

TEST_F(AcquisitionLinkTest, SaveNewsSkipsMissingFilesAndNeedsNoRunningProgram) {
  TViviraMainForm& main = Start();
  ASSERT_EQ(&context.AcquisitionLink(), &MainProbe(main).AcquisitionLinkToTalvorn3)
      << "the main window puts the real link in the context";
  InstallRecordingProgram();
  // Nobody answers: nothing is sent and nothing started.
  context.AcquisitionLink().FileSaved(QStringLiteral("/data/a.dezo"));
  TStandIn& older = Serve(kOldClass);
  context.AcquisitionLink().FileSaved(QStringLiteral("_/data/missing.dezo"));
  context.AcquisitionLink().FileSaved(QStringLiteral("/data/b.dezo"));
  ASSERT_TRUE(older.Until("got 300 /data/b.dezo\n")) << older.said.toStdString();
  EXPECT_EQ(older.Said().count("got "), 1) << older.said.toStdString();
  EXPECT_FALSE(FileExists(programFolder + QStringLiteral("started.log")));
  CloseMainWindow();
  EXPECT_NE(&context.AcquisitionLink(), &MainProbe(main).AcquisitionLinkToTalvorn3);
}

TEST_F(AcquisitionLinkTest, TheLanguageGoesToEveryClassThatAnswers) {
  TStandIn& older = Serve(kOldClass);
  TStandIn& newer = Serve(kNewClass);
  SendLanguageToTalvorn3(2052);
  for (TStandIn* standIn : {&older, &newer}) {
    ASSERT_TRUE(standIn->Until("bytes 9\n")) << standIn->said.toStdString();
    EXPECT_TRUE(standIn->Said().contains("got 400 2052\n"));
  }
}

// ---- no acquisition program running --------------------------------------------------------------

TEST_F(AcquisitionLinkTest, WithoutAWindowTheProgramIsStartedAndALineAfterACircleIsALineAgain) {
  InstallRecordingProgram();
  TViviraMainForm& main = Start();
  Run(main, TMainCommand::CreateCircleProfile);
  Started(1);
  Run(main, TMainCommand::CreateProfile);
  const QStringList lines = Started(2);
  EXPECT_EQ(lines, (QStringList{"args [create]", "TypeProfiles=1", "args [create]", "TypeProfiles=0"}));
  const TMemIniFile ini(programFolder + QStringLiteral("talvorn3.ini"));
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("General"), QStringLiteral("TypeProfiles"), -1), 0);
}

TEST_F(AcquisitionLinkTest, AKindThatCannotBeWrittenIsToldEveryTimeAndNothingRecordsTheOtherKind) {
  InstallRecordingProgram();
  // No file can be written in the place of a folder, whoever runs the program.
  const QString ini = programFolder + QStringLiteral("talvorn3.ini");
  ASSERT_TRUE(QDir().mkpath(ini));
  TViviraMainForm& main = Start();
  const QString told = QStringLiteral("The settings could not be saved to \"") + ini + QStringLiteral("\".\n");
  for (int attempt = 1; attempt <= 2; ++attempt) {
    TDialogScript::QueueAnswer(mrOk);
    Run(main, TMainCommand::CreateCircleProfile);
    const std::vector<TShownDialog> shown = TDialogScript::Shown();
    ASSERT_EQ(shown.size(), static_cast<size_t>(attempt));
    EXPECT_TRUE(shown.back().Text.startsWith(told)) << shown.back().Text.toStdString();
  }
  // A line needs no write: the program starts, and is the only start.
  Run(main, TMainCommand::CreateProfile);
  Started(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(Started(1), (QStringList{"args [create]"}));
}

TEST_F(AcquisitionLinkTest, OpenInTalvornStartsTheProgramWithTheFileAsOneArgument) {
  InstallRecordingProgram();
  const QString file = QStringLiteral("/data/my survey/line 1.dezo");
  OpenInAcquisition(file);
  EXPECT_EQ(Started(1), (QStringList{"args [reopen] [" + file + "]"}));
}

TEST_F(AcquisitionLinkTest, AStartThatFailsIsShownWithTheProgramsPath) {
  TViviraMainForm& main = Start();
  TDialogScript::QueueAnswer(mrOk);
  Run(main, TMainCommand::CreateProfile);
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text, QStringLiteral("Unable to start ") + programFolder + QStringLiteral("Talvorn3"));
}

TEST_F(AcquisitionLinkTest, AProgramThatNeverAnswersIsReportedOnceARunAndTriedAgainInTheNext) {
  InstallRecordingProgram();
  TAcquisitionLink link;
  link.StartPatience = std::chrono::milliseconds(500);
  const QString notAnswering = programFolder + QStringLiteral("Talvorn3 was started but did not answer.");
  link.StartResaveRun();
  TDialogScript::QueueAnswer(mrOk);
  EXPECT_EQ(link.ResaveWithTools(QStringLiteral("/data/a.dezo"), {}), roNotAnswered);
  EXPECT_EQ(link.ResaveWithTools(QStringLiteral("/data/b.dezo"), {}), roNotAnswered);
  std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text, notAnswering);
  // Time for a second start, had there been one, to show in the log.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(Started(1), (QStringList{"args [open] []"}));

  // The next run, however soon, tries again.
  link.StartResaveRun();
  TDialogScript::QueueAnswer(mrOk);
  EXPECT_EQ(link.ResaveWithTools(QStringLiteral("/data/a.dezo"), {}), roNotAnswered);
  shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].Text, notAnswering);
  EXPECT_EQ(Started(2), (QStringList{"args [open] []", "args [open] []"}));
}

// ---- the add-to-project dialog ----------------------------------------------------------------------

TEST_F(AcquisitionLinkTest, AnOpenProjectAsksWhereTheRecordingGoesAndRecordsEvenWhenCancelled) {
  struct TCase {
    bool confirm;
    TMainCommand command;
  };
  for (const TCase& c : {TCase{false, TMainCommand::CreateProfile}, TCase{true, TMainCommand::CreateCircleProfile}}) {
    SCOPED_TRACE(c.confirm);
    TStandIn& acquisition = Serve(kOldClass);
    TFakeNewProjectDialog dialog;
    dialog.confirm = c.confirm;
    dialog.projectFolder = root.filePath(QStringLiteral("site/"));
    dialog.dataFolder = root.filePath(QStringLiteral("site/data/"));
    context.SetNewProjectDialog(&dialog);
    TViviraMainForm& main = Start();
    main.ExecuteCommand(TMainCommand::CreateProject, nullptr);
    TFakeProjectWindowCommands& window = factory.Last();
    window.caption = root.filePath(QStringLiteral("old/field.mpsgpr"));
    Run(main, c.command);
    EXPECT_EQ(dialog.shown, 1);
    EXPECT_EQ(dialog.mode, "add field");
    ASSERT_TRUE(acquisition.Until("bytes 0\n")) << acquisition.said.toStdString();
    const TMemIniFile ini(IniFile());
    const QString stored = ini.ReadString(QStringLiteral("General"), QStringLiteral("LastFolderDEZO"), QString());
    if (c.confirm) {
      EXPECT_EQ(MainProbe(main).Settings.LastFolderDEZO, dialog.dataFolder);
      EXPECT_EQ(MainProbe(main).Settings.LastFolderDXF, dialog.dataFolder + QStringLiteral("DXF/"));
      EXPECT_FALSE(stored.isEmpty()) << "written at once";
    } else {
      // The project's folder is the one offered, and kept.
      EXPECT_EQ(MainProbe(main).Settings.LastFolderPrj, root.filePath(QStringLiteral("old/")));
      EXPECT_EQ(MainProbe(main).Settings.LastFolderDEZO, root.filePath(QStringLiteral("old")));
    }
    CloseMainWindow();
    standIns.clear();
  }
}

}  // namespace acquisition_link_test
