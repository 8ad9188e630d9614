// General Preferences closed with OK and the program started again: the real
// Talvorn3 on a virtual X server (Xvfb) from a program folder of its own, a
// simulated Wi-Fi radar on loopback TCP that reports its own address and port
// when the dialog asks. After OK and File > Exit the settings the program left
// still lead it to the radar: the second start connects to the simulator again.

#include "platform/ipc/runtime_folder.h"
#include "platform/rtl/ini_files.h"
#include "tests/programs/virtual_display.h"
#include "tests/programs/xvfb_program_fixture.h"
#include "tests/support/radarsim/sim_links.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

namespace preferences_restart_test {

const QString kMainCaption = QStringLiteral("Qel Ground Penetrating Radar");
const QString kPreferences = QStringLiteral("General Preferences");

class PreferencesRestart : public programs_test_support::TXvfbProgramTest {
protected:
  void SetUp() override { StartDisplay(/*keepScreen=*/false); }
  // The program folder: a copy of the executable and settings that name the
  // Wi-Fi radar on this machine.
  void Install(uint16_t port) {
    const QFileInfo original(QString::fromUtf8(TALVORN3_EXE));
    executable = folder.filePath(original.fileName());
    ASSERT_TRUE(QFile::copy(original.filePath(), executable));
    const QString data = folder.filePath(QStringLiteral("surveys")) + u'/';
    ASSERT_TRUE(QDir().mkpath(data));
    QFile ini(IniPath());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[WIFI]\r\nIP address=127.0.0.1\r\nport=%1\r\n[General]\r\nLastFolder=%2\r\n")
                  .arg(port)
                  .arg(data)
                  .toUtf8());
  }
  QString IniPath() const { return folder.filePath(QStringLiteral("talvorn3.ini")); }
  // Starts the program with the settings as they are in its folder.
  void Launch() {
    StartProgram(executable, {});
    ASSERT_TRUE(program.waitForStarted(kPatienceMs)) << program.errorString().toStdString();
    ASSERT_FALSE(WaitWindow(kMainCaption).isEmpty()) << "the main window never showed; " << screen->State();
  }
  bool MainKeys(const QStringList& keys) const { return Keys(WaitWindow(kMainCaption), keys, 80); }

  QString executable;
};

TEST_F(PreferencesRestart, AfterOkAndARestartTheProgramFindsTheWiFiRadarAgain) {
  radarsim::TTcpRadarSim sim;
  ASSERT_TRUE(sim.Ok());
  ASSERT_NO_FATAL_FAILURE(Install(sim.Port()));
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_TRUE(virtual_display::WaitFor([&] { return sim.Connections() >= 1; }, kPatience))
      << "the first start never connected";

  // Preferences > General Preferences, as the user reaches it by the menu bar's
  // keys; the dialog asks the unit for its Wi-Fi settings; OK (Alt+O) closes it.
  // Keys that reach the window before it has the focus are lost, and the
  // user presses them again (after Escape closes any menu they left open).
  QString dialog;
  int presses = 0;
  virtual_display::ActUntil(
      [&] {
        if (presses++ > 0) MainKeys({QStringLiteral("Escape")});
        return MainKeys({QStringLiteral("alt"), QStringLiteral("Right"), QStringLiteral("Right"),
                         QStringLiteral("Down"), QStringLiteral("Return")});
      },
      [&] { return !(dialog = WaitWindow(kPreferences, std::chrono::seconds(0))).isEmpty(); });
  ASSERT_FALSE(dialog.isEmpty()) << "General Preferences never showed";
  EXPECT_TRUE(sim.Engine().WaitUntil(
      [](const radarsim::TRadarSimEngine& e) { return e.CountReceived(0x6B) > 0; }, kPatience))
      << "the dialog did not ask the unit for its Wi-Fi settings";
  ASSERT_TRUE(Keys(dialog, {QStringLiteral("alt+o")}, 80));
  ASSERT_TRUE(WaitGone(kPreferences)) << "OK did not close the dialog";

  // File > Exit: the menu's last item but one (Create automatically is last).
  ASSERT_TRUE(OpenMenu(WaitWindow(kMainCaption), QStringLiteral("alt+f"))) << "Alt+F shows no File menu";
  ASSERT_TRUE(MainKeys({QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("Return")}));
  ASSERT_TRUE(program.waitForFinished(kPatienceMs)) << "File > Exit did not end the program";
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);

  // What the program left for its next start.
  {
    TMemIniFile ini(IniPath());
    EXPECT_EQ(ini.ReadString(QStringLiteral("WIFI"), QStringLiteral("IP address"), QString()),
              QStringLiteral("127.0.0.1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("WIFI"), QStringLiteral("port"), QString()),
              QString::number(sim.Port()));
  }

  const int before = sim.Connections();
  ASSERT_NO_FATAL_FAILURE(Launch());
  EXPECT_TRUE(virtual_display::WaitFor([&] { return sim.Connections() > before; }, kPatience))
      << "the second start did not find the radar";
}

}  // namespace preferences_restart_test
