// The main window's commands that would free a radargram window or read its
// channels anew, given while a run of that window's chain is on the stack (its
// tools serve the messages between their rounds): File > Create and the
// planning program's Create Profile keep the window beside the new one, the
// planning program's report of a saved file reads the file once the run has
// ended, not over it, a save of a window the planning program reopened leaves
// it open, and Run and the radar settings wait for the run's end.

#include "acquisition/command_line.h"
#include "acquisition/main_form.h"
#include "acquisition/main_tool_bar.h"
#include "platform/ipc/copy_data.h"
#include "platform/ipc/program_link.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/menus.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/tree_view.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radargram/chain_runner.h"
#include "radargram/chain_tool.h"
#include "radargram/view2d_form.h"
#include "tests/acquisition/chain_run_hold.h"
#include "tests/acquisition/main_window_fixture.h"
#include "tests/acquisition/main_window_probe.h"
#include "tests/acquisition/settings_window_fixture.h"
#include "tests/profiledata/record_fixture_builders.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>
#include <memory>
#include <vector>

namespace chain_run_commands_test {

using chain_run_hold::RunChainCalling;

class ChainRunCommands : public TMainWindowTest {
protected:
  QString Write(const QString& name, int traces) {
    const QString path = data + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(record_fixtures::PlainRecord(traces));
    return path;
  }
  static int64_t Send(uint64_t code, const QString& text = {}) {
    return MainWindow->WMCopyData(code, CopyDataTextBytes(text));
  }
};

// File > Create, and the planning program's Create Profile: the window made
// for recording in front would make room for the new one; while its chain
// runs it stays, its traces with it, beside the new window.
TEST_F(ChainRunCommands, CreateKeepsTheRecordingWindowWhoseChainRuns) {
  const std::vector<std::pair<const char*, std::function<void()>>> commands = {
      {"File > Create", [] { TMainWindowProbe::CreateMenuItem()->Click(); }},
      {"Create Profile of the planning program", [] { EXPECT_EQ(Send(cdCreateProfile), 200); }},
  };
  for (const auto& [name, command] : commands) {
    SCOPED_TRACE(name);
    MainWindow->CloseAllChilds();
    TView2DForm* recording = Recording(6);
    ASSERT_NE(recording, nullptr);
    // Saved: nothing is asked before the window would go.
    recording->GetView2DByIndx(0)->SetNeedForSave(false);
    const std::shared_ptr<const bool> alive = recording->WindowAlive();
    TView2DForm* created = nullptr;
    RunChainCalling(*recording, [&] {
      command();
      created = MainWindow->ActiveRadargramWindow();
      EXPECT_TRUE(*alive) << "freed under its chain's run";
    });
    ASSERT_TRUE(*alive);
    EXPECT_EQ(recording->GetView2DByIndx(0)->NumTraces(), 6);
    ASSERT_NE(created, nullptr);
    EXPECT_NE(created, recording);
    EXPECT_EQ(MainWindow->RadargramWindows().size(), 2u);
    EXPECT_TRUE(TDialogScript::Shown().empty()) << TDialogScript::Shown()[0].Text.toStdString();
  }
}

// The planning program reports it saved the file a window shows: while that
// window's chain runs nothing is read over it, and the status bar says that
// the file is read again once the run has ended. It is then, as a report
// reads it at any other time; the window's next save is reported back.
TEST_F(ChainRunCommands, AReportedSaveIsReadOnceTheRunOfTheWindowsChainHasEnded) {
  const QString file = Write(QStringLiteral("line.dezo"), 3);
  MainWindow->OpenFiles({file});
  TView2DForm* window = MainWindow->ActiveRadargramWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->GetView2DByIndx(0)->NumTraces(), 3);
  Write(QStringLiteral("line.dezo"), 6);
  const std::shared_ptr<const bool> alive = window->WindowAlive();
  QString statusDuring;
  RunChainCalling(*window, [&] {
    EXPECT_EQ(Send(cdFilesSaved, file), 102);
    Application->ProcessMessages();
    EXPECT_EQ(window->GetView2DByIndx(0)->NumTraces(), 3) << "read over the running chain";
    statusDuring = TMainWindowProbe::StatusBar()->Panel(3).Text;
  });
  ASSERT_TRUE(*alive);
  EXPECT_TRUE(statusDuring.contains(QStringLiteral("line.dezo is read again once the processing running now has ended.")))
      << statusDuring.toStdString();
  EXPECT_EQ(window->ToolNodes()->TopCount(), 1) << "the chain of the run is the window's until it has ended";
  ASSERT_TRUE(ProcessMessagesUntil([&] { return *alive && window->GetView2DByIndx(0)->NumTraces() == 6; }))
      << "never read again";
  EXPECT_EQ(window->CopydataMark(), MarkReopen) << "its next save is reported back";
  EXPECT_TRUE(TDialogScript::Shown().empty()) << TDialogScript::Shown()[0].Text.toStdString();
  EXPECT_FALSE(TMainWindowProbe::StatusBar()->Panel(3).Text.contains(QStringLiteral("read again")))
      << "nothing waits any more";
}

// A window the planning program reopened closes once the user saved it; saved
// while its chain runs, it is saved and stays open.
TEST_F(ChainRunCommands, ASavedReopenedWindowWhoseChainRunsStaysOpen) {
  const QString file = Write(QStringLiteral("line.dezo"), 3);
  ASSERT_EQ(Send(cdReloadFile, file), 102);
  TView2DForm* window = MainWindow->ActiveRadargramWindow();
  ASSERT_NE(window, nullptr);
  window->GetView2DByIndx(0)->SetNeedForSave(true);
  const std::shared_ptr<const bool> alive = window->WindowAlive();
  RunChainCalling(*window, [&] {
    TMainWindowProbe::SaveMenuItem()->Click();
    EXPECT_TRUE(*alive) << "freed under its chain's run";
  });
  ASSERT_TRUE(*alive);
  EXPECT_FALSE(window->GetView2DByIndx(0)->GetNeedForSave()) << "the save was made";
  EXPECT_EQ(MainWindow->RadargramWindows().size(), 1u);
  // Saved again once the run has ended, it closes as before.
  window->GetView2DByIndx(0)->SetNeedForSave(true);
  TMainWindowProbe::SaveMenuItem()->Click();
  EXPECT_FALSE(*alive);
}

// Run and the radar settings would write into or re-set the window in front:
// while its chain runs they are disabled (a stop stays possible), and offered
// again once the run has ended.
class ChainRunWithRadar : public settings_window_fixture::TSettingsWindowTest {};

TEST_F(ChainRunWithRadar, RunAndTheRadarSettingsWaitForTheRunOfTheWindowsChain) {
  radarsim::TSimConfig unit;
  unit.DeviceType = 8;
  ASSERT_NO_FATAL_FAILURE(PlugRadar(unit));
  ASSERT_NO_FATAL_FAILURE(Start());
  T2Dview* first = window->GetView2DByIndx(0);
  std::vector<int32_t> samples(static_cast<size_t>(first->Settings()->GetLongTrace()), 5);
  for (int i = 0; i < 4; ++i) first->AppendTrace(samples.data(), static_cast<int32_t>(samples.size()), {});
  first->PackTraces();
  MainWindow->Updatemenu();
  const auto offered = [] {
    return std::vector<bool>{TMainWindowProbe::RunMenuItem()->Enabled(),
                             TMainWindowProbe::ToolBar()->RunButton->Enabled(),
                             TMainWindowProbe::GprSettingsMenuItem()->Enabled()};
  };
  ASSERT_EQ(offered(), (std::vector<bool>{true, true, true}));
  std::vector<bool> during;
  RunChainCalling(*window, [&] {
    during = offered();
    MainWindow->RunActionClick();
  });
  EXPECT_EQ(during, (std::vector<bool>{false, false, false}));
  EXPECT_FALSE(TMainWindowProbe::Commands().RunChecked) << "F2 started a recording under the run";
  EXPECT_EQ(offered(), (std::vector<bool>{true, true, true}));
}

}  // namespace chain_run_commands_test
