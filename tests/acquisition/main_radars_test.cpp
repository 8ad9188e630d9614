// The main window finding its radars: a simulated radar on loopback TCP found by
// the ping timer, one on a pseudo-terminal found through a fake device tree at
// start, device and power notifications injected as the system would send
// them, the Wi-Fi radar giving way to a USB radar, a dropped TCP link, and the
// status text of the radar set.

#include "acquisition/main_form.h"

#include "acquisition/radar_discovery.h"
#include "platform/devices/device_events.h"
#include "platform/devices/power_events.h"
#include "platform/rtl/ini_files.h"
#include "platform/rtl/paths.h"
#include "platform/ui/application.h"
#include "platform/ui/timers.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radar/control_radar.h"
#include "radar/radar.h"
#include "radar/radar_set_param_reserving.h"
#include "radar/radar_usb.h"
#include "radar/radar_w.h"
#include "radargram/view2d_form.h"
#include "tests/acquisition/main_window_probe.h"
#include "tests/support/fake_device_tree.h"
#include "tests/support/qstring_print.h"
#include "tests/support/radarsim/sim_links.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace main_radars_test {

// Takes the main window through finding, losing and finding again its radars, with simulators
// behind a TCP port or a pseudo-terminal. A test writes the Wi-Fi settings, calls Start, and then
// either lets the real ping timer run, calls its handler directly, or injects a device or power
// notification and serves the messages. The outcome is read from CurrentRadar, the radar count,
// the status text and the state of the ping timer. The timer should run while there is no radar
// and stop once there is one.
const QString kRadarName = QStringLiteral("USB\\VID_C251&PID_9705\\ttyACM0");

// Settings and simulated devices have to be in place before Start, because the window looks for
// USB radars while it is being created. Tests that need no Wi-Fi radar write an empty address and
// port.
class MainRadars : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    SetProgramFolder(dir.path() + u'/');
    SetDeviceRoots(tree.Roots());
  }
  void TearDown() override {
    // Some tests free the window themselves, and MainWindow is then null here.
    if (MainWindow) MainWindow->Free();
    SetDeviceRoots({});
    SetProgramFolder(QString());
  }
  // The settings file: the Wi-Fi radar's address and port.
  void WriteWiFi(const QString& address, const QString& port) {
    TMemIniFile ini(MainIniFileName());
    ini.WriteString(QStringLiteral("WIFI"), QStringLiteral("IP address"), address);
    ini.WriteString(QStringLiteral("WIFI"), QStringLiteral("port"), port);
    ini.UpdateFile();
  }
  void Start() {
    CreateMainWindow();
    ASSERT_NE(MainWindow, nullptr);
  }
  // Serves the message loop until the condition holds or the time is up.
  // The radar device on USB unit `unit` of the tree, its node at the simulator.
  QString PlugRadar(int unit, const radarsim::TPtyRadarSim& sim) {
    // The ids are the ones in kRadarName and in the default strUID; a device with other ids is not
    // taken for the radar. The returned path is what Remove and Uevent need later.
    return tree.AddUsbSerial(unit, QStringLiteral("ttyACM0"), 0xc251, 0x9705, QStringLiteral("Radar"),
                             QString::fromStdString(sim.SlavePath()));
  }
  static QString Status() { return MainWindow->StatusGprText(); }
  // Built from the same list the window uses, so it checks the form of the status text and that it
  // is up to date, not the radar's name.
  static QString ExpectedStatus() { return QStringLiteral("GPR ") + MainWindow->ControlRadar()->GetListRadar(); }

  QTemporaryDir dir;
  TFakeDeviceTree tree;
};

TEST_F(MainRadars, ThePingTimerFindsAWiFiRadarOnLoopback) {
  radarsim::TTcpRadarSim sim;
  ASSERT_TRUE(sim.Ok());
  WriteWiFi(QStringLiteral("127.0.0.1"), QString::number(sim.Port()));
  Start();
  // Creating the window does not try the Wi-Fi address; that is left to the timer.
  EXPECT_EQ(MainWindow->CurrentRadar(), nullptr);
  EXPECT_TRUE(TMainWindowProbe::TimerPing()->Enabled()) << "no radar at start";
  EXPECT_EQ(TMainWindowProbe::TimerPing()->Interval(), 3000u);
  EXPECT_TRUE(TMainWindowProbe::FileActionsEnabled());

  // The real timer, after its 3000 ms.
  ASSERT_TRUE(ServeUntil([] { return MainWindow->CurrentRadar() != nullptr; }));
  EXPECT_NE(dynamic_cast<TRadarW*>(MainWindow->CurrentRadar()), nullptr);
  // A radar has been found, so the timer stops and does not open further connections.
  EXPECT_FALSE(TMainWindowProbe::TimerPing()->Enabled());
  EXPECT_NE(TMainWindowProbe::ResultCheckingTCP(), nullptr);
  // The status text is filled in some time after the radar appears, hence the second wait.
  ASSERT_TRUE(ServeUntil([] { return Status().startsWith(QStringLiteral("GPR ")); }));
  // With an empty list the comparison below could hold without any radar being named.
  EXPECT_FALSE(MainWindow->ControlRadar()->GetListRadar().isEmpty());
  EXPECT_EQ(Status(), ExpectedStatus());
  // A single connection: the one made by the probe stays in use as the radar's link.
  EXPECT_EQ(sim.Connections(), 1);
}

TEST_F(MainRadars, WithoutAnAddressOrAPortThePingTimerNeverProbes) {
  radarsim::TTcpRadarSim sim;
  ASSERT_TRUE(sim.Ok());
  const QString port = QString::number(sim.Port());
  const std::pair<QString, QString> cases[] = {{QString(), port}, {QStringLiteral("127.0.0.1"), QString()}};
  // Each case gets a window of its own, because the settings file is rewritten between them.
  for (const auto& [address, portText] : cases) {
    SCOPED_TRACE(address.toStdString() + ":" + portText.toStdString());
    WriteWiFi(address, portText);
    Start();
    // Calling the handler directly gives the probe its chance at once, without the wait of 3000
    // ms.
    MainWindow->TimerPingTimer();
    EXPECT_EQ(MainWindow->CurrentRadar(), nullptr);
    EXPECT_EQ(TMainWindowProbe::ResultCheckingTCP(), nullptr);
    MainWindow->Free();
  }
  // The simulator was listening throughout, so zero connections shows that no attempt was made in
  // either case.
  EXPECT_EQ(sim.Connections(), 0);
}

TEST_F(MainRadars, AUsbRadarOnAPseudoTerminalIsFoundAtStart) {
  radarsim::TPtyRadarSim sim;
  ASSERT_TRUE(sim.Ok());
  PlugRadar(1, sim);
  // Two serial devices that are not the radar: they count as devices but must not be chosen.
  tree.AddUsbSerial(2, QStringLiteral("ttyUSB0"), 0x0403, 0x6001, QStringLiteral("FT232R USB UART"));
  tree.AddBoardSerial(QStringLiteral("ttyS0"));
  radarsim::TTcpRadarSim wifi;
  ASSERT_TRUE(wifi.Ok());
  WriteWiFi(QStringLiteral("127.0.0.1"), QString::number(wifi.Port()));
  Start();
  ASSERT_NE(MainWindow->CurrentRadar(), nullptr);
  EXPECT_NE(dynamic_cast<TRadarUsb*>(MainWindow->CurrentRadar()), nullptr);
  EXPECT_EQ(TMainWindowProbe::strComNumber(), tree.Roots().Dev + QStringLiteral("/ttyACM0"));
  EXPECT_EQ(TMainWindowProbe::CountUSBdevices(), 4) << "three serial devices, plus one";
  EXPECT_EQ(TMainWindowProbe::PredCountUSBdevices(), 4);
  // With a radar of known type the ping timer does not look for another.
  MainWindow->TimerPingTimer();
  // The Wi-Fi simulator could have been reached, so a probe by the timer would have shown up as a
  // connection.
  EXPECT_EQ(wifi.Connections(), 0);
  EXPECT_EQ(MainWindow->CountPortDevices(PortsClassGuid), 4);
  ASSERT_TRUE(ServeUntil([] { return Status().startsWith(QStringLiteral("GPR ")); }));
  EXPECT_EQ(Status(), ExpectedStatus());
  EXPECT_TRUE(TMainWindowProbe::FileActionsEnabled());

  // The same count again: no second probe, the radar stays the one it was.
  TRadar* radar = MainWindow->CurrentRadar();
  // The number of devices is still 4, equal to the remembered one, and the probe returns without
  // touching the radar.
  MainWindow->ProbeUsbRadars(PortsClassGuid);
  EXPECT_EQ(MainWindow->CurrentRadar(), radar);
}

TEST_F(MainRadars, DeviceNotificationsOfTheRadarDropAndFindItAndOthersChangeNothing) {
  // Held by pointer, because the test later replaces the simulator with a new one on a new
  // pseudo-terminal.
  auto sim = std::make_unique<radarsim::TPtyRadarSim>();
  ASSERT_TRUE(sim->Ok());
  const QString devPath = PlugRadar(1, *sim);
  // With no Wi-Fi address the ping timer cannot supply a radar, so whatever appears below came
  // from the device messages.
  WriteWiFi(QString(), QString());
  Start();
  ASSERT_NE(MainWindow->CurrentRadar(), nullptr);
  TDeviceEventSource& events = *MainWindow->DeviceEvents();

  // A device that is not the radar: nothing at all.
  TRadar* radar = MainWindow->CurrentRadar();
  events.Inject({dekRemoval, QStringLiteral("USB\\VID_0403&PID_6001\\ttyUSB0")});
  events.Inject({dekArrival, QStringLiteral("TTY\\ttyS0")});
  // Injected events are handled when messages are served; without this call the check below would
  // come too early.
  Application->ProcessMessages();
  EXPECT_EQ(MainWindow->CurrentRadar(), radar);

  // A recording window whose channels were opened in part: the removal keeps
  // each channel's state.
  MainWindow->CreateActionExecute();
  TView2DForm* window = MainWindow->ActiveRadargramWindow();
  ASSERT_NE(window, nullptr);
  // Channels 1 and 3 are marked as opened and the even ones are not, a pattern that a blanket set
  // or reset during the removal would destroy. A channel that does not exist is skipped.
  for (int i = 0; i < 5; ++i)
    if (T2Dview* store = window->GetView2DByIndx(i)) store->Settings()->SetWasOpen(i % 2 == 1);

  // The radar unplugged: the kernel's message, its name from what was seen.
  tree.Remove(devPath);
  // The tree entry and the link are gone before the message arrives, as with a real unplugging, so
  // the device can no longer be asked who it is.
  sim->Drop();
  events.InjectUevent(TFakeDeviceTree::Uevent("remove", devPath));
  Application->ProcessMessages();
  EXPECT_EQ(MainWindow->CurrentRadar(), nullptr);
  EXPECT_EQ(MainWindow->ControlRadar()->GetCountPluginRadars(), 0);
  EXPECT_EQ(Status(), QStringLiteral("GPR is not available"));
  EXPECT_FALSE(TMainWindowProbe::Commands().RunChecked);
  EXPECT_EQ(TMainWindowProbe::Commands().RunCaption, QStringLiteral("Start"));
  EXPECT_EQ(TMainWindowProbe::Commands().RunPicture, RunPictureStart);
  EXPECT_TRUE(TMainWindowProbe::TimerPing()->Enabled()) << "no radar left";
  for (int i = 0; i < 5; ++i)
    if (const T2Dview* store = window->GetView2DByIndx(i)) {
      EXPECT_EQ(store->Settings()->GetWasOpen(), i % 2 == 1) << i;
      // The radar object has gone with the device, so no channel may still point to its settings.
      EXPECT_EQ(store->Settings()->GetSettingRadar(), nullptr) << i;
    }

  // Plugged in again.
  sim = std::make_unique<radarsim::TPtyRadarSim>();
  ASSERT_TRUE(sim->Ok());
  // The same unit and node name as before, now leading to the new simulator.
  const QString again = PlugRadar(1, *sim);
  events.InjectUevent(TFakeDeviceTree::Uevent("add", again));
  Application->ProcessMessages();
  ASSERT_NE(MainWindow->CurrentRadar(), nullptr);
  EXPECT_NE(dynamic_cast<TRadarUsb*>(MainWindow->CurrentRadar()), nullptr);
  EXPECT_EQ(Status(), ExpectedStatus());
}

// Going to sleep drops the radar although its device never leaves the tree. That makes the
// remembered device count the critical part of this test.
TEST_F(MainRadars, SleepDropsEveryRadarAndAfterWakingTheRadarIsFoundAgain) {
  radarsim::TPtyRadarSim sim;
  ASSERT_TRUE(sim.Ok());
  PlugRadar(1, sim);
  WriteWiFi(QString(), QString());
  Start();
  ASSERT_NE(MainWindow->CurrentRadar(), nullptr);

  MainWindow->PowerEvents()->Inject(PBT_APMSUSPEND);
  Application->ProcessMessages();
  EXPECT_EQ(MainWindow->CurrentRadar(), nullptr);
  EXPECT_EQ(MainWindow->ControlRadar()->GetCountPluginRadars(), 0);
  // The tree holds one serial device, which counts as 2 with the one added. Had the remembered
  // count stayed 2, the probe after waking would see no change and skip the radar; at 0 it runs in
  // full.
  EXPECT_EQ(TMainWindowProbe::PredCountUSBdevices(), 0);
  EXPECT_EQ(Status(), QStringLiteral("GPR is not available"));

  MainWindow->PowerEvents()->Inject(PBT_APMRESUMEAUTOMATIC);
  Application->ProcessMessages();
  // Waking only restarts the ping timer. The USB radar is not looked for until a device
  // notification arrives.
  EXPECT_TRUE(TMainWindowProbe::TimerPing()->Enabled());
  EXPECT_EQ(MainWindow->CurrentRadar(), nullptr);
  // The device tree is as before the sleep; the next notification of the radar
  // probes in full all the same.
  MainWindow->DeviceEvents()->Inject({dekArrival, kRadarName});
  Application->ProcessMessages();
  EXPECT_NE(dynamic_cast<TRadarUsb*>(MainWindow->CurrentRadar()), nullptr);
}

TEST_F(MainRadars, ARecheckDropsTheRadarsAndFindsThemAgain) {
  radarsim::TPtyRadarSim sim;
  ASSERT_TRUE(sim.Ok());
  PlugRadar(1, sim);
  WriteWiFi(QString(), QString());
  Start();
  ASSERT_NE(MainWindow->CurrentRadar(), nullptr);
  // The new radar object may look just like the old one, so the growth of the simulator's input is
  // the evidence of a fresh inquiry.
  const size_t before = sim.Engine().Received().size();
  MainWindow->ReCheckDevice();
  ASSERT_NE(dynamic_cast<TRadarUsb*>(MainWindow->CurrentRadar()), nullptr);
  EXPECT_GT(sim.Engine().Received().size(), before) << "the unit was asked again";
  EXPECT_TRUE(MainWindow->ControlRadar()->CompleteList());
  // Both running marks must be down again when the call returns.
  EXPECT_FALSE(MainWindow->isCheckDeviceRunned());
  EXPECT_FALSE(TMainWindowProbe::isDeleteDeviceRunned());
  EXPECT_EQ(Status(), ExpectedStatus());
}

// A USB radar takes precedence: when it arrives the Wi-Fi link is closed, and one radar remains,
// not two.
TEST_F(MainRadars, AUsbRadarArrivingTakesOverFromTheWiFiRadar) {
  radarsim::TTcpRadarSim wifi;
  ASSERT_TRUE(wifi.Ok());
  WriteWiFi(QStringLiteral("127.0.0.1"), QString::number(wifi.Port()));
  Start();
  // The handler connects before it returns, so the radar can be checked on the next line without
  // waiting.
  MainWindow->TimerPingTimer();
  ASSERT_NE(dynamic_cast<TRadarW*>(MainWindow->CurrentRadar()), nullptr);

  radarsim::TPtyRadarSim usb;
  ASSERT_TRUE(usb.Ok());
  const QString devPath = PlugRadar(1, usb);
  MainWindow->DeviceEvents()->InjectUevent(TFakeDeviceTree::Uevent("add", devPath));
  Application->ProcessMessages();
  EXPECT_NE(dynamic_cast<TRadarUsb*>(MainWindow->CurrentRadar()), nullptr);
  EXPECT_EQ(TMainWindowProbe::ResultCheckingTCP(), nullptr) << "the Wi-Fi link is given up";
  EXPECT_NE(TMainWindowProbe::ReserverRadarParam(), nullptr) << "its parameters are kept";
  EXPECT_EQ(MainWindow->ControlRadar()->GetCountPluginRadars(), 1);
}

TEST_F(MainRadars, AUsbRemovalWhileAWiFiRadarRecordsLeavesTheRunAlone) {
  radarsim::TTcpRadarSim wifi;
  ASSERT_TRUE(wifi.Ok());
  WriteWiFi(QStringLiteral("127.0.0.1"), QString::number(wifi.Port()));
  Start();
  MainWindow->TimerPingTimer();
  TRadar* radar = MainWindow->CurrentRadar();
  ASSERT_NE(dynamic_cast<TRadarW*>(radar), nullptr);
  // Puts the window into the state of a running record without any data flowing; the caption is
  // set to match.
  RadarShell().Backup->SetRunActionChecked(true);
  TMainWindowProbe::Commands().RunCaption = QStringLiteral("Stop");
  // The removed device has the radar's USB name, but the current radar is on Wi-Fi. Without that
  // distinction the removal would reset the button to Start, as it does for a USB radar.
  MainWindow->DeviceEvents()->Inject({dekRemoval, kRadarName});
  Application->ProcessMessages();
  EXPECT_EQ(MainWindow->CurrentRadar(), radar);
  EXPECT_TRUE(TMainWindowProbe::Commands().RunChecked);
  EXPECT_TRUE(MainWindow->RunButtonDown());
  EXPECT_EQ(TMainWindowProbe::Commands().RunCaption, QStringLiteral("Stop"));
}

TEST_F(MainRadars, ALostTcpLinkDropsTheRadarAndThePingTimerFindsItAgain) {
  radarsim::TTcpRadarSim sim;
  ASSERT_TRUE(sim.Ok());
  WriteWiFi(QStringLiteral("127.0.0.1"), QString::number(sim.Port()));
  Start();
  MainWindow->TimerPingTimer();
  ASSERT_NE(dynamic_cast<TRadarW*>(MainWindow->CurrentRadar()), nullptr);
  // The simulator may notice the connection later than the window does, and dropping the link
  // before that would have no client to act on.
  ASSERT_TRUE(ServeUntil([&] { return sim.ClientConnected(); }));

  sim.Drop(true);
  ASSERT_TRUE(ServeUntil([] { return MainWindow->CurrentRadar() == nullptr; }));
  EXPECT_EQ(TMainWindowProbe::ResultCheckingTCP(), nullptr);
  EXPECT_TRUE(TMainWindowProbe::TimerPing()->Enabled());
  // The parameters are set aside when the link is lost, just as when a USB radar takes over.
  EXPECT_NE(TMainWindowProbe::ReserverRadarParam(), nullptr);

  // No direct call to the handler this time: the timer that was enabled again has to find the
  // radar by itself.
  ASSERT_TRUE(ServeUntil([] { return MainWindow->CurrentRadar() != nullptr; }));
  EXPECT_NE(dynamic_cast<TRadarW*>(MainWindow->CurrentRadar()), nullptr);
  // One connection from before the drop and one after it.
  EXPECT_EQ(sim.Connections(), 2);
}

// The radar code reaches the window through the interfaces in RadarShell. Each answer must match
// the window's real state, and a window that does not exist must be reported as null or false.
TEST_F(MainRadars, TheWindowAnswersTheRadarLinkForItselfAndNoSettingsWindowOrPreferences) {
  WriteWiFi(QString(), QString());
  Start();
  const TRadarShell shell = RadarShell();
  ASSERT_NE(shell.Windows, nullptr);
  EXPECT_EQ(shell.Windows->MainWindowHandle(), MainWindow->Handle());
  EXPECT_EQ(shell.Windows->SettingsWindowHandle(), nullptr);
  EXPECT_FALSE(shell.Windows->SettingsWindowVisible());
  EXPECT_EQ(shell.Windows->PreferencesDialogHandle(), nullptr);
  EXPECT_FALSE(shell.Flags->PreferencesDialogExists());
  // Null until a radargram window is opened; the same question is asked again below, after
  // CreateActionExecute.
  EXPECT_EQ(shell.Windows->CurrentChildHandle(), nullptr);
  EXPECT_EQ(shell.Unit->MainIni(), MainWindow->MainIni());
  shell.Flags->SetCountRadarFromMaster(3);
  EXPECT_EQ(MainWindow->CountRadarFromMaster(), 3);
  EXPECT_EQ(shell.Tcp->WiFiAddress(), QString());
  shell.Tcp->SetPingTimerEnabled(false);
  EXPECT_FALSE(TMainWindowProbe::TimerPing()->Enabled());
  MainWindow->CreateActionExecute();
  ASSERT_NE(MainWindow->ActiveRadargramWindow(), nullptr);
  EXPECT_EQ(shell.Windows->CurrentChildHandle(), MainWindow->ActiveRadargramWindow()->Handle());
  EXPECT_EQ(shell.Set->CurChildWindow(), MainWindow->ActiveRadargramWindow());
  MainWindow->Free();
  // Asks RadarShell anew, because the copy in shell still holds the pointers of the freed window
  // and must not be used any more.
  EXPECT_EQ(RadarShell().Windows, nullptr) << "withdrawn with the window";
}

}  // namespace main_radars_test
