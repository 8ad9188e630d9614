// The settings file both programs write, with both running: the acquisition
// program as a real process in a temporary program folder, and the planning
// program's New Project dialog and profile kind, its own code, run in this
// process on the same folder while the acquisition program runs. The
// acquisition program then ends on SIGTERM and writes its settings: the file
// holds what each program wrote, and the end tells of no failure.

#include "platform/rtl/ini_files.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/streams.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/edit_controls.h"
#include "profiledata/digit_edit.h"
#include "project/new_project_form.h"
#include "project/planning_context.h"
#include "project/project_file_host.h"
#include "project/project_windows.h"
#include "tests/programs/program_copy.h"
#include "tests/project/project_naming_fake.h"
#include "tests/support/patience.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

namespace shared_settings_test {

class SharedSettings : public testing::Test {
protected:
  void SetUp() override {
    data = copy.program.filePath(QStringLiteral("data")) + u'/';
    projects = copy.program.filePath(QStringLiteral("projects")) + u'/';
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_TRUE(QDir().mkpath(projects));
    copy.Prepare(data);
    // Keys both programs write, as an earlier run of the acquisition program left them.
    TMemIniFile ini(copy.Ini());
    ini.WriteInteger(QStringLiteral("General"), QStringLiteral("TypeProfiles"), 0);
    ini.WriteString(QStringLiteral("General"), QStringLiteral("PrefixFiles"), QStringLiteral("line_"));
    ini.WriteInteger(QStringLiteral("General"), QStringLiteral("CountFiles"), 3);
    ini.UpdateFile();
  }
  void TearDown() override {
    if (talvorn.state() != QProcess::NotRunning) {
      talvorn.kill();
      talvorn.waitForFinished(5000);
    }
    SetProgramFolder(QString());
    TDialogScript::Reset();
    program_copy::TTalvornCopy::Release();
  }

  // Starts the acquisition program in its folder and waits until it runs.
  void StartAcquisitionProgram() {
    talvorn.setProcessEnvironment(copy.Environment());
    // Its error output is read; the rest goes to the test's own.
    talvorn.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    talvorn.setWorkingDirectory(copy.program.path());
    talvorn.start(copy.executable, {});
    ASSERT_TRUE(talvorn.waitForStarted(kPatienceMs)) << talvorn.errorString().toStdString();
    ASSERT_TRUE(program_copy::WaitRunning()) << "the acquisition program did not start";
  }

  program_copy::TTalvornCopy copy;
  QString data;
  QString projects;
  QProcess talvorn;
};

TEST_F(SharedSettings, ThePlanningProgramsKeysAndTheAcquisitionProgramsEndAreBothKept) {
  ASSERT_NO_FATAL_FAILURE(StartAcquisitionProgram());

  // The planning program, in the same program folder: a new project, then a
  // circle for the next recording.
  SetProgramFolder(copy.program.path() + u'/');
  TFakeProjectNaming host;
  host.shell.SetLastFolderPrj(projects);
  TPlanningContext context;
  context.SetHost(&host);
  auto* dialog = TComponent::Create<TNewProjectPropertyForm>(nullptr, context);
  TDialogScript::QueueModal([](TForm& shown) {
    auto& form = dynamic_cast<TNewProjectPropertyForm&>(shown);
    form.ProjectNameEdit->SetText(QStringLiteral("Bridge"));
    form.FilePrefixEdit->SetText(QStringLiteral("north_"));
    form.FileCountDigitEdit->SetValueInt(12);
    form.OkButton->Click();
  });
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  dialog->SetFerun3_ini_ARC();
  dialog->Free();
  for (const TShownDialog& shown : TDialogScript::Shown())
    EXPECT_NE(shown.Kind, dkMessageBox) << shown.Text.toStdString();
  {
    const TMemIniFile written(copy.Ini());
    ASSERT_EQ(written.ReadString(QStringLiteral("General"), QStringLiteral("PrefixFiles"), {}), QStringLiteral("north_"));
    ASSERT_FALSE(written.ValueExists(QStringLiteral("Position"), QStringLiteral("left")))
        << "the acquisition program wrote nothing yet";
  }

  ASSERT_EQ(::kill(static_cast<pid_t>(talvorn.processId()), SIGTERM), 0);
  ASSERT_TRUE(talvorn.waitForFinished(kPatienceMs)) << "the acquisition program did not end";
  EXPECT_EQ(talvorn.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(talvorn.exitCode(), 0);
  const QString errors = QString::fromLocal8Bit(talvorn.readAllStandardError());
  // A settings file not written is told there under a signal, by its name.
  EXPECT_FALSE(errors.contains(copy.Ini())) << errors.toStdString();

  const TMemIniFile ini(copy.Ini());
  const QString general = QStringLiteral("General");
  EXPECT_EQ(ini.ReadString(general, QStringLiteral("LastFolder"), {}), projects + QStringLiteral("Bridge/"));
  EXPECT_EQ(ini.ReadString(general, QStringLiteral("PrefixFiles"), {}), QStringLiteral("north_"));
  EXPECT_EQ(ini.ReadInteger(general, QStringLiteral("CountFiles"), -1), 12);
  EXPECT_EQ(ini.ReadInteger(general, QStringLiteral("TypeProfiles"), -1), 1);
  // What the acquisition program wrote at its end, of its own.
  EXPECT_TRUE(ini.ValueExists(QStringLiteral("Position"), QStringLiteral("left")));
  EXPECT_TRUE(ini.ValueExists(QStringLiteral("ADC"), QStringLiteral("strGUID")));
  EXPECT_EQ(ini.ReadString(QStringLiteral("WIFI"), QStringLiteral("IP address"), {}), QStringLiteral("127.0.0.1"));
}

// The sections the acquisition program writes at its end, and a key of each.
const struct {
  const char* section;
  const char* key;
} kExitKeys[] = {{"Position", "left"},  {"ADC", "strGUID"},        {"Simple", "SimpleBackgroundRemoval"},
                 {"Comparator", "PosLevel"}, {"Hilbert", "WinAmpSizeW"}, {"FreqHilbert", "WinFreqSize"}};

// The acquisition program ends on SIGTERM and writes its settings while the
// planning program merges keys of its own into the same file, one after
// another as fast as it can, before, during and after that end: the file
// keeps the end's sections and every key the planning program was told it
// wrote, each of three times.
TEST_F(SharedSettings, TheAcquisitionProgramsEndAndTheOtherProgramsMergesAtTheSameTimeKeepBoth) {
  const QString planning = QStringLiteral("Planning");
  int next = 0;  // the planning program's next key, over the rounds
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    // Without the end's sections, which the end then writes afresh.
    {
      TMemIniFile ini(copy.Ini());
      for (const auto& exit : kExitKeys) ini.EraseSection(QString::fromLatin1(exit.section));
      ini.UpdateFile();
    }
    ASSERT_NO_FATAL_FAILURE(StartAcquisitionProgram());

    std::atomic<bool> ended{false};
    std::atomic<int> merges{0};
    std::atomic<int> afterEnd{0};
    std::vector<int> written;  // the keys whose merge returned without an error
    std::vector<std::string> refused;
    std::thread writer([&] {
      TMemIniFile ini(copy.Ini());
      // On until well past the end: every merge that met it is one of these.
      while (afterEnd.load() < 50) {
        const int key = next++;
        ini.WriteInteger(planning, QStringLiteral("k%1").arg(key), key);
        try {
          ini.UpdateFile();
          written.push_back(key);
        } catch (const EStreamError& e) {
          refused.push_back(e.what());
        }
        ++merges;
        if (ended.load()) ++afterEnd;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
    });
    // The merges are under way before the end.
    const bool merging = program_copy::WaitUntil([&] { return merges.load() >= 20; });
    const bool signalled = merging && ::kill(static_cast<pid_t>(talvorn.processId()), SIGTERM) == 0;
    const bool finished = signalled && talvorn.waitForFinished(kPatienceMs);
    ended = true;
    writer.join();
    ASSERT_TRUE(merging) << "the planning program's merges did not start";
    ASSERT_TRUE(signalled);
    ASSERT_TRUE(finished) << "the acquisition program did not end";
    EXPECT_EQ(talvorn.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(talvorn.exitCode(), 0);
    const QString errors = QString::fromLocal8Bit(talvorn.readAllStandardError());
    EXPECT_FALSE(errors.contains(copy.Ini())) << errors.toStdString();
    EXPECT_TRUE(refused.empty()) << refused.front();

    const TMemIniFile ini(copy.Ini());
    for (const auto& exit : kExitKeys)
      EXPECT_TRUE(ini.ValueExists(QString::fromLatin1(exit.section), QString::fromLatin1(exit.key)))
          << "the end's [" << exit.section << "] is lost";
    int lost = 0;
    for (const int key : written)
      if (ini.ReadInteger(planning, QStringLiteral("k%1").arg(key), -1) != key) ++lost;
    EXPECT_EQ(lost, 0) << "of the planning program's " << written.size() << " keys written";
    EXPECT_EQ(ini.ReadString(QStringLiteral("WIFI"), QStringLiteral("IP address"), {}), QStringLiteral("127.0.0.1"));
  }
}

}  // namespace shared_settings_test
