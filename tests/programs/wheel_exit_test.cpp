// The acquisition program ends after a wheel recording that warned of repeated
// traces: the real Talvorn3 on a virtual X server (Xvfb), keys through xdotool,
// its program folder's default settings recording by the wheel, a simulated
// unit on loopback TCP whose every trace stands for three wheel positions.
// Each stored trace at the end of the profile plays the warning through the
// program's own sound output (Qt Multimedia's sound effect), which on this
// machine has no audio device. File > Exit then ends the process, and the
// next start runs and shows its window.

#include "platform/ipc/runtime_folder.h"
#include "platform/rtl/replacing_file.h"
#include "profiledata/channel_store.h"
#include "profiledata/frn_header.h"
#include "profiledata/setting_data.h"
#include "tests/programs/read_back_shell.h"
#include "tests/programs/virtual_display.h"
#include "tests/support/radarsim/sim_links.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>

namespace wheel_exit_test {

const QString kMainCaption = QStringLiteral("Qel Ground Penetrating Radar");
constexpr uint32_t kTraces = 40;
constexpr uint8_t kPositionsPerTrace = 3;

using virtual_display::WaitFor;

class WheelRecordingExit : public testing::Test {
protected:
  void SetUp() override {
    if (required_tools::Missing(virtual_display::ToolsInstalled(), "Xvfb or xdotool")) return;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(runtime.isValid());
    data = folder.filePath(QStringLiteral("surveys")) + u'/';
    ASSERT_TRUE(QDir().mkpath(data));
  }
  void TearDown() override {
    for (QProcess* process : {&program, &next}) {
      if (process->state() != QProcess::Running) continue;
      process->kill();
      process->waitForFinished(5000);
    }
    screen.reset();
    SetIpcRuntimeFolder({});
  }
  QProcessEnvironment Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("WAYLAND_DISPLAY");
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("GPR_LOOPBACK_ONLY", "1");
    return env;
  }
  // The program folder: a copy of the executable, its settings (the Wi-Fi
  // radar at `port`, profiles into `data`) and default settings that record
  // by the wheel. The executable's path; empty when it could not be made.
  QString InstallProgram(uint16_t port) {
    const QFileInfo original(QString::fromUtf8(TALVORN3_EXE));
    const QString executable = folder.filePath(original.fileName());
    QFile ini(folder.filePath(QStringLiteral("talvorn3.ini")));
    if (!QFile::copy(original.filePath(), executable) || !ini.open(QIODevice::WriteOnly)) return {};
    ini.write(QStringLiteral("[WIFI]\r\nIP address=127.0.0.1\r\nport=%1\r\n"
                             "[General]\r\nLastFolder=%2\r\nPrefixFiles=line_\r\nCountFiles=1\r\nOdometerMult=1\r\n")
                  .arg(port)
                  .arg(data)
                  .toUtf8());
    ini.close();
    programs_test_support::TReadBackShell shell;
    TComponent owner(nullptr);
    auto* settings = new TSettingData(&owner);  // owned by owner
    settings->SetRunMode(rmWheel);
    settings->SetTopoType(ttWheel);
    WriteFileReplacing(folder.filePath(QStringLiteral("bstt")), [&](TStream& stream) {
      TFrnWindowFields fields;
      WriteFrnSettingsHeader(stream, fields, settings->GetComments());
      settings->WriteSetValue(stream, /*defaultMode=*/true, /*saveAsDezo=*/false, stream.Position());
    });
    return executable;
  }
  void Launch(QProcess& process, const QString& executable, const QStringList& arguments) {
    process.setProcessEnvironment(Environment());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setWorkingDirectory(folder.path());
    process.start(executable, arguments);
  }
  bool Keys(const QStringList& keys) const {
    return virtual_display::XdoTool(display, {QStringLiteral("search"), QStringLiteral("--name"), kMainCaption,
                                              QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                              QStringLiteral("%1")}) &&
           virtual_display::XdoTool(display, QStringList{QStringLiteral("key"), QStringLiteral("--delay"),
                                                         QStringLiteral("150")} +
                                                 keys);
  }
  // F2 until the unit got one more command `code` (0x54 start, 0x56 stop).
  bool PressF2Until(radarsim::TTcpRadarSim& sim, uint8_t code) {
    const size_t before = sim.Engine().CountReceived(code);
    return virtual_display::ActUntil([&] { return Keys({QStringLiteral("F2")}); },
                                     [&] { return Ended(program) || sim.Engine().CountReceived(code) > before; },
                                     std::chrono::seconds(3)) &&
           program.state() == QProcess::Running;
  }
  // The process ended: its end reaches the QProcess only through a wait.
  static bool Ended(QProcess& process) {
    return process.state() == QProcess::NotRunning || process.waitForFinished(20);
  }
  // The main window shows on the display.
  bool WindowShown() const { return virtual_display::WindowShows(display, kMainCaption); }

  QTemporaryDir folder;
  QTemporaryDir runtime;
  QString data;
  QString display;
  std::unique_ptr<virtual_display::TVirtualDisplay> screen;
  QProcess program;
  QProcess next;
};

TEST_F(WheelRecordingExit, AfterTheWarningOfRepeatedTracesExitEndsTheProgramAndTheNextStartShowsItsWindow) {
  screen = std::make_unique<virtual_display::TVirtualDisplay>();
  display = screen->Display();
  ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";
  radarsim::TSimConfig unit;
  unit.TraceLimit = kTraces;
  unit.TraceIntervalMs = 5;
  unit.DeviceType = 8;  // a single-channel device box: the profile is one ".dezo"
  unit.CollisionOf = [](uint32_t) { return kPositionsPerTrace; };
  radarsim::TTcpRadarSim sim(unit);
  ASSERT_TRUE(sim.Ok());
  const QString executable = InstallProgram(sim.Port());
  ASSERT_FALSE(executable.isEmpty());

  Launch(program, executable, {QStringLiteral("create")});
  ASSERT_TRUE(program.waitForStarted(kPatienceMs)) << program.errorString().toStdString();
  ASSERT_TRUE(WindowShown());
  ASSERT_TRUE(WaitFor([&] { return sim.Connections() >= 1; }, kPatience)) << "the program never connected";
  ASSERT_TRUE(PressF2Until(sim, 0x54)) << "F2 never started the unit";
  ASSERT_TRUE(sim.Engine().WaitUntil([](const radarsim::TRadarSimEngine& e) {
    return e.TracesSent() >= kTraces && e.Acks().size() >= kTraces;
  })) << "sent " << sim.Engine().TracesSent() << ", acknowledged " << sim.Engine().Acks().size();
  ASSERT_TRUE(PressF2Until(sim, 0x56)) << "F2 did not stop the unit";
  const QString saved = data + QStringLiteral("line_1.dezo");
  ASSERT_TRUE(WaitFor([&] { return QFile::exists(saved); }, kPatience)) << saved.toStdString();
  {
    // The wheel stood each trace after the first for three positions: the
    // profile grew by three at its end each time, where the warning plays.
    programs_test_support::TReadBackShell shell;
    T2Dview loaded(nullptr);
    ASSERT_TRUE(loaded.LoadFromFile(saved));
    EXPECT_EQ(loaded.NumTraces(), 1 + int64_t{kPositionsPerTrace} * (kTraces - 1));
  }

  // File > Exit: from the top of the File menu Up goes round to its last
  // entry, the automatic create, and once more to Exit. A menu that did not
  // take the keys is closed before they go again.
  int tries = 0;
  ASSERT_TRUE(virtual_display::ActUntil(
      [&] {
        if (tries++ > 0)
          virtual_display::XdoTool(display, {QStringLiteral("key"), QStringLiteral("Escape"), QStringLiteral("Escape")});
        return Keys({QStringLiteral("alt+f"), QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("Return")});
      },
      [&] { return Ended(program); }, std::chrono::seconds(5)))
      << "the program did not end after File > Exit";
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);

  // The next start is the program's only instance: it runs and shows its window.
  Launch(next, executable, {});
  ASSERT_TRUE(next.waitForStarted(kPatienceMs)) << next.errorString().toStdString();
  EXPECT_TRUE(WindowShown()) << "the next start shows no window";
  const bool nextEnded = Ended(next);
  EXPECT_FALSE(nextEnded) << "the next start ended";
  if (!nextEnded) {
    ASSERT_EQ(::kill(static_cast<pid_t>(next.processId()), SIGTERM), 0);
    EXPECT_TRUE(next.waitForFinished(kPatienceMs)) << "the next start did not end on SIGTERM";
  }
}

}  // namespace wheel_exit_test
