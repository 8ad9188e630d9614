// The main window's commands around a recording, with the program started as
// main starts it and a radar unit on a pseudo-terminal: the automatic create
// (Shift+F10), a USB removal while the settings window is shown, and the radar
// status after a language switch.

#include "tests/acquisition/main_window_probe.h"
#include "tests/acquisition/settings_window_fixture.h"

#include "platform/devices/device_events.h"
#include "platform/rtl/language_files.h"
#include "platform/ui/buttons.h"
#include "platform/ui/keys.h"
#include "platform/ui/tree_view.h"
#include "radar/control_radar.h"
#include "radargram/chain_tool.h"
#include "tests/radargram/view2d_form_probe.h"
#include "tools/abs_tool.h"
#include "tools/list_of_tools.h"

namespace recording_commands_test {

using settings_window_fixture::TSettingsWindowTest;

radarsim::TSimConfig Unit() {
  radarsim::TSimConfig c;
  c.SerialNumber = 4242;
  c.DeviceType = 8;
  return c;
}

class RecordingCommands : public TSettingsWindowTest {
protected:
  // The unit plugged in as a USB device whose path the test keeps.
  void Plug() {
    sim = std::make_unique<radarsim::TPtyRadarSim>(Unit());
    ASSERT_TRUE(sim->Ok());
    device = tree.AddUsbSerial(1, QStringLiteral("ttyACM0"), 0xc251, 0x9705, QStringLiteral("Radar"),
                               QString::fromStdString(sim->SlavePath()));
  }
  void Unplug() {
    tree.Remove(device);
    sim->Drop();
    MainWindow->DeviceEvents()->InjectUevent(TFakeDeviceTree::Uevent("remove", device));
  }
  QString device;
};

TEST_F(RecordingCommands, ShiftF10MakesANewRecordingWindowAndShowsTheSettingsWindowModally) {
  ASSERT_NO_FATAL_FAILURE(Plug());
  ASSERT_NO_FATAL_FAILURE(Start());
  TMenuItem* item = TMainWindowProbe::MainMenu()->FindItemByShortCut(ShortCut(VK_F1 + 9, {ssShift}));
  ASSERT_NE(item, nullptr);
  // The window `create` made holds nothing to save: it makes room. The new
  // window may take the old one's memory, so the old one is told by its tag.
  constexpr intptr_t kOldWindow = 0x5eed;
  window->SetTag(kOldWindow);
  TView2DForm* shownFor = nullptr;
  ShowSettings([&](TSettingsForm& settings) { shownFor = settings.View(); }, item);
  TView2DForm* created = MainWindow->ActiveRadargramWindow();
  ASSERT_NE(created, nullptr);
  EXPECT_NE(created->Tag(), kOldWindow) << "a new window";
  EXPECT_EQ(MainWindow->RadargramWindows().size(), 1u);
  EXPECT_EQ(shownFor, created) << "the settings window set up the new window";
  EXPECT_EQ(created->WindowState(), wsMaximized);
  EXPECT_EQ(created->FilePrefix(), QStringLiteral("set_"));
}

// The last-used tool set holds a tool whose channels differ; the automatic
// create gives its first copy of the chain channel 0's set on every channel,
// and the copy read again afterwards keeps the file's own sets.
TEST_F(RecordingCommands, ShiftF10GivesTheChainsToolsChannelZerosParametersOnEveryChannel) {
  ASSERT_NO_FATAL_FAILURE(Plug());
  ASSERT_NO_FATAL_FAILURE(Start());
  std::array<T2Dview*, 5> views{};
  for (int c = 0; c < 5; ++c) views[static_cast<size_t>(c)] = window->GetView2DByIndx(c);
  TTreeNode* node = window->AppendToolNode(TMainWindowProbe::ListOfTools()->GetTool(QStringLiteral("Abs"), views));
  auto* abs = dynamic_cast<TAbsTool*>(TView2DForm::ToolOfNode(node));
  ASSERT_NE(abs, nullptr);
  abs->Param.fill(TAbsParam{});
  abs->Param[0].Apply = true;
  abs->Param[1].Apply = false;
  abs->Param[3].Apply = false;
  // The set the last window left behind (its close may write it again, alike).
  ASSERT_TRUE(window->SaveToolsFRN(program.path() + QStringLiteral("/bstcl")));

  constexpr intptr_t kOldWindow = 0x5eed;
  window->SetTag(kOldWindow);
  ShowSettings([](TSettingsForm&) {}, TMainWindowProbe::MainMenu()->FindItemByShortCut(ShortCut(VK_F1 + 9, {ssShift})));
  TView2DForm* created = MainWindow->ActiveRadargramWindow();
  ASSERT_NE(created, nullptr);
  ASSERT_NE(created->Tag(), kOldWindow) << "a new window";
  TTreeNodes* nodes = TView2DFormProbe::ToolsTreeView(*created)->Items();
  ASSERT_EQ(nodes->TopCount(), 2) << "the set opened twice";
  // What each channel's tool dialog shows in its Apply box.
  auto applied = [&](int top, int channel) {
    IChainTool* tool = TView2DForm::ToolOfNode(nodes->Top(top));
    tool->GetParam(channel);
    return tool->GetExecuting();
  };
  for (int c = 0; c < 5; ++c) {
    SCOPED_TRACE(c);
    EXPECT_TRUE(applied(0, c)) << "channel 0's set";
    EXPECT_EQ(applied(1, c), c != 1 && c != 3) << "the file's own set";
  }
}

TEST_F(RecordingCommands, AUsbRemovalWhileTheSettingsWindowIsShownTakesItsRadarCommandsAway) {
  ASSERT_NO_FATAL_FAILURE(Plug());
  ASSERT_NO_FATAL_FAILURE(Start());
  ShowSettings([&](TSettingsForm& settings) {
    ASSERT_TRUE(settings.SpeedButtonSwitchOn->Enabled());
    ASSERT_TRUE(settings.StartCalibrationSpeedButton->Enabled());
    Unplug();
    ASSERT_TRUE(ServeUntil([] { return MainWindow->CurrentRadar() == nullptr; }));
    Application->ProcessMessages();
    EXPECT_FALSE(settings.SpeedButtonSwitchOn->Enabled()) << "no preview without a radar";
    EXPECT_FALSE(settings.StartCalibrationSpeedButton->Enabled()) << "no gain calibration without a radar";
  });
}

TEST_F(RecordingCommands, ALanguageSwitchRetextsTheRadarStatus) {
  {
    TMemIniFile module(LanguageModuleFileName(25));
    module.WriteString(QStringLiteral("Strings"), QStringLiteral("SGprStatus"), QString::fromUtf8("Георадар:"));
    module.UpdateFile();
  }
  ASSERT_NO_FATAL_FAILURE(Plug());
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(ServeUntil([] { return MainWindow->StatusGprText().startsWith(QStringLiteral("GPR ")); }));
  const QString list = MainWindow->ControlRadar()->GetListRadar();
  ASSERT_TRUE(MainWindow->SwitchLanguage(25));
  ASSERT_TRUE(ServeUntil([] { return !MainWindow->StatusGprText().startsWith(QStringLiteral("GPR ")); }));
  EXPECT_EQ(MainWindow->StatusGprText(), QString::fromUtf8("Георадар:") + list);
  ASSERT_TRUE(MainWindow->SwitchLanguage(1033));
  ASSERT_TRUE(ServeUntil([] { return MainWindow->StatusGprText().startsWith(QStringLiteral("GPR ")); }));
  EXPECT_EQ(MainWindow->StatusGprText(), QStringLiteral("GPR ") + list);
}

}  // namespace recording_commands_test
