// The program started as main starts it with serial radars found at start (one
// unit, or a device box of five on pseudo-terminals behind the fake device
// tree): the file commands are free once the ports were probed, Ctrl+N through
// the window makes a recording window, and a five-channel recording run by F2
// through the window keeps every trace each unit had acknowledged.

#include "acquisition/main_form.h"
#include "acquisition/main_tool_bar.h"
#include "platform/rtl/ini_files.h"
#include "platform/rtl/paths.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radar/control_radar.h"
#include "radargram/view2d_form.h"
#include "tests/acquisition/main_window_probe.h"
#include "tests/acquisition/program_folders.h"
#include "tests/acquisition/program_tools.h"
#include "tests/acquisition/settings_window_fixture.h"
#include "tests/radar/sim_expectations.h"
#include "tests/support/radarsim/sim_links.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QDir>

#include <chrono>
#include <memory>
#include <vector>

namespace serial_start_test {

constexpr std::chrono::milliseconds kBound = kPatience;

radarsim::TSimConfig Unit(uint8_t mode, uint8_t channel, uint8_t count) {
  radarsim::TSimConfig c;
  c.MasterSlaveMode = mode;
  c.Channel = channel;
  c.RadarCount = count;
  c.SerialNumber = static_cast<uint16_t>(1900 + channel);
  c.TraceIntervalMs = 2;
  c.DeviceType = 8;
  return c;
}

class SerialStart : public testing::TestWithParam<int>, protected TProgramFolders {
protected:
  void SetUp() override {
    ASSERT_TRUE(EnterProgramFolders());
    data = program.path() + QStringLiteral("/surveys/");
    ASSERT_TRUE(QDir().mkpath(data));
    TMemIniFile ini(MainIniFileName());
    ini.WriteString(QStringLiteral("WIFI"), QStringLiteral("IP address"), QString());
    ini.WriteString(QStringLiteral("WIFI"), QStringLiteral("port"), QString());
    ini.WriteString(QStringLiteral("General"), QStringLiteral("LastFolder"), data);
    ini.WriteString(QStringLiteral("General"), QStringLiteral("PrefixFiles"), QStringLiteral("serial_"));
    ini.WriteInteger(QStringLiteral("General"), QStringLiteral("CountFiles"), 1);
    ini.UpdateFile();
  }
  void TearDown() override {
    if (MainWindow) MainWindow->Free();
    settings_window_fixture::FreeStartupForms();
    TDialogScript::Reset();
    for (radarsim::TRadarSimEngine* unit : units) unit->FollowTriggersOf(nullptr);
    ptys.clear();
    LeaveProgramFolders();
  }
  // The units on the device tree, then the program as main starts it, until
  // every unit is in the set and named in the status bar.
  void StartProgram(int count) {
    for (int k = 0; k < count; ++k) {
      const uint8_t mode = count == 1 ? 0 : (k == 0 ? 1 : 2);
      ptys.push_back(std::make_unique<radarsim::TPtyRadarSim>(
          Unit(mode, static_cast<uint8_t>(k), static_cast<uint8_t>(count))));
      ASSERT_TRUE(ptys.back()->Ok());
      units.push_back(&ptys.back()->Engine());
      if (k > 0) units.back()->FollowTriggersOf(units.front());
      tree.AddUsbSerial(k + 1, QStringLiteral("ttyACM%1").arg(k), 0xc251, 0x9705, QStringLiteral("Radar"),
                        QString::fromStdString(ptys.back()->SlavePath()));
    }
    program_tools::StartAsMain({}, 0);
    ASSERT_NE(MainWindow, nullptr);
    // The message loop shows the main form before the user's first key.
    MainWindow->Show();
    ASSERT_TRUE(ServeUntil(
        [&] {
          const TControlRadar* set = MainWindow->ControlRadar();
          return set && set->GetCountPluginRadars() == count &&
                 MainWindow->StatusGprText().startsWith(QStringLiteral("GPR "));
        },
        kBound));
  }

  QString data;
  std::vector<std::unique_ptr<radarsim::TPtyRadarSim>> ptys;
  std::vector<radarsim::TRadarSimEngine*> units;
};

TEST_P(SerialStart, TheFileCommandsAreFreeAfterTheProbeAndCtrlNMakesAWindow) {
  const int count = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartProgram(count));
  // What the user sees: the commands, their menu items and tool buttons.
  using m = TMainWindowProbe;
  EXPECT_TRUE(m::Commands().CreateEnabled);
  EXPECT_TRUE(m::Commands().OpenEnabled);
  const std::pair<const char*, TMenuItem*> items[] = {
      {"Create", m::CreateMenuItem()},       {"Create automatically", m::CreateAutoMenuItem()},
      {"Open", m::OpenMenuItem()},           {"Open Recent", m::OpenRecentMenu()},
      {"Import", m::ImportMenu()},           {"General Preferences", m::GeneralPreferencesMenuItem()},
  };
  for (const auto& [name, item] : items) {
    ASSERT_NE(item, nullptr) << name;
    EXPECT_TRUE(item->Enabled()) << name << " after the probe";
  }
  EXPECT_TRUE(m::ToolBar()->CreateButton->Enabled());
  EXPECT_TRUE(m::ToolBar()->OpenButton->Enabled());
  EXPECT_NE(m::MainMenu()->FindItemByShortCut(ShortCut('N', {ssCtrl})), nullptr);
  EXPECT_NE(m::MainMenu()->FindItemByShortCut(ShortCut('O', {ssCtrl})), nullptr);

  // Ctrl+N as the window system delivers it to the main window.
  ASSERT_TRUE(MainWindow->RadargramWindows().empty());
  SendWindowKey(*MainWindow, 'N', {ssCtrl});
  Application->ProcessMessages();
  TView2DForm* window = MainWindow->ActiveRadargramWindow();
  ASSERT_NE(window, nullptr) << "Ctrl+N made no window";
  EXPECT_EQ(MainWindow->RadargramWindows().size(), 1u);
  for (int k = 0; k < count; ++k) EXPECT_NE(window->GetView2DByIndx(k), nullptr) << "channel " << k;
  EXPECT_TRUE(TMainWindowProbe::RunMenuItem()->Enabled()) << "the window records";
}

INSTANTIATE_TEST_SUITE_P(Units, SerialStart, testing::Values(1, 5),
                         [](const testing::TestParamInfo<int>& info) {
                           return info.param == 1 ? std::string("OneRadar") : std::string("FiveRadars");
                         });

class SerialRecording : public SerialStart {};

// F2 through the window starts and stops a five-channel recording; the
// automatic save holds, for each unit, every trace it had acknowledged, in the
// order sent.
TEST_F(SerialRecording, FiveChannelsRecordedThroughTheWindowKeepEveryAcknowledgedTrace) {
  ASSERT_NO_FATAL_FAILURE(StartProgram(5));
  SendWindowKey(*MainWindow, 'N', {ssCtrl});
  Application->ProcessMessages();
  TView2DForm* window = MainWindow->ActiveRadargramWindow();
  ASSERT_NE(window, nullptr);
  const QString caption = window->Caption();

  SendWindowKey(*MainWindow, VK_F1 + 1, {});
  ASSERT_TRUE(TMainWindowProbe::Commands().RunChecked) << "F2 started no recording";
  ASSERT_TRUE(ServeUntil(
      [&] {
        for (int k = 0; k < 5; ++k)
          if (window->GetView2DByIndx(k)->NumTraces() < 300) return false;
        return true;
      },
      kBound));
  SendWindowKey(*MainWindow, VK_F1 + 1, {});
  ASSERT_FALSE(TMainWindowProbe::Commands().RunChecked) << "F2 did not stop";
  Application->ProcessMessages();
  for (const radarsim::TRadarSimEngine* unit : units) EXPECT_FALSE(unit->Streaming());

  // The container the stop wrote, read back as a user opens it.
  const QString saved = window->Caption();
  ASSERT_TRUE(saved.endsWith(QStringLiteral(".frn"))) << saved.toStdString();
  ASSERT_TRUE(FileExists(saved));
  MainWindow->CloseAllChilds();
  Application->ProcessMessages();
  MainWindow->OpenFiles({saved});
  TView2DForm* reopened = MainWindow->ActiveRadargramWindow();
  ASSERT_NE(reopened, nullptr);
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(testing::Message() << "channel " << k);
    const radarsim::TRadarSimEngine& unit = *units[static_cast<size_t>(k)];
    const T2Dview* store = reopened->GetView2DByIndx(k);
    ASSERT_NE(store, nullptr);
    const size_t acknowledged = unit.Acks().size();
    ASSERT_GE(acknowledged, 300u);
    ASSERT_EQ(store->NumTraces(), static_cast<int64_t>(acknowledged)) << "every acknowledged trace, none more";
    const int longTrace = store->Settings()->GetLongTrace();
    ASSERT_GT(longTrace, 0);
    const int32_t* raw = store->RawData.Data();
    ASSERT_NE(raw, nullptr);
    for (size_t t = 0; t < acknowledged; ++t) {
      const std::vector<int32_t> expected = ExpectedSamples(unit.TraceSpecOf(static_cast<uint32_t>(t + 1)));
      const size_t n = std::min(expected.size(), static_cast<size_t>(longTrace));
      const int32_t* trace = raw + t * static_cast<size_t>(longTrace);
      for (size_t i = 0; i < n; ++i) ASSERT_EQ(trace[i], expected[i]) << "trace " << t + 1 << " sample " << i;
    }
  }
  EXPECT_NE(caption, QString());
}

}  // namespace serial_start_test
