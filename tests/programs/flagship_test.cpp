// The acquisition program as a user runs it: the real Talvorn3, started with
// the word `create` on a virtual X server (Xvfb) from a program folder of its
// own whose settings point the Wi-Fi radar at a simulated unit on loopback
// TCP; keys pressed through xdotool. F2 records the unit's 200 traces, F2 stops,
// and the automatic save leaves the profile, which the channel store reads back
// as exactly those traces. With the test peer in the planning program's place,
// a profile it asked for (code 200) is reported when the stop saves it, and the
// peer's answer, a report back (300), is served while Talvorn3 waits.

#include "platform/ipc/copy_data.h"
#include "platform/ipc/endpoint.h"
#include "platform/ipc/runtime_folder.h"
#include "profiledata/channel_hooks.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "tests/radar/sim_expectations.h"
#include "tests/programs/read_back_shell.h"
#include "tests/programs/virtual_display.h"
#include "tests/support/radarsim/sim_links.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <functional>
#include <memory>
#include <thread>

namespace flagship_test {

constexpr uint32_t kTraces = 200;
const QString kMainCaption = QStringLiteral("Qel Ground Penetrating Radar");

using virtual_display::WaitFor;

using programs_test_support::TReadBackShell;

class Flagship : public testing::Test {
protected:
  void SetUp() override {
    if (required_tools::Missing(virtual_display::ToolsInstalled(), "Xvfb or xdotool")) return;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(runtime.isValid());
    data = folder.filePath(QStringLiteral("surveys")) + u'/';
    ASSERT_TRUE(QDir().mkpath(data));
  }
  void TearDown() override {
    // The program ends before its display does.
    if (program.state() == QProcess::Running) {
      ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
      if (!program.waitForFinished(kPatienceMs)) program.kill();
      program.waitForFinished(5000);
    }
    screen.reset();
    SetIpcRuntimeFolder({});
  }
  QProcessEnvironment Environment(const QString& display) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("WAYLAND_DISPLAY");
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("GPR_LOOPBACK_ONLY", "1");
    return env;
  }
  static bool XdoTool(const QString& display, const QStringList& arguments) {
    return virtual_display::XdoTool(display, arguments);
  }
  // F2 into the program's main window, as the user presses it there.
  static bool PressF2(const QString& display) {
    return XdoTool(display, {QStringLiteral("search"), QStringLiteral("--name"), kMainCaption,
                             QStringLiteral("windowfocus"), QStringLiteral("--sync"), QStringLiteral("%1")}) &&
           XdoTool(display, {QStringLiteral("key"), QStringLiteral("F2")});
  }

  // The program folder: a copy of the executable and its settings, the Wi-Fi
  // radar at `port`, profiles into `data`. The executable's path; empty when
  // it could not be copied.
  QString InstallProgram(uint16_t port, int countFiles, const QString& extra = {}) {
    const QFileInfo original(QString::fromUtf8(TALVORN3_EXE));
    const QString executable = folder.filePath(original.fileName());
    QFile ini(folder.filePath(QStringLiteral("talvorn3.ini")));
    if (!QFile::copy(original.filePath(), executable) || !ini.open(QIODevice::WriteOnly)) return {};
    ini.write(QStringLiteral("[WIFI]\r\nIP address=127.0.0.1\r\nport=%1\r\n"
                             "[General]\r\nLastFolder=%2\r\nPrefixFiles=line_\r\nCountFiles=%3\r\n%4")
                  .arg(port)
                  .arg(data)
                  .arg(countFiles)
                  .arg(extra)
                  .toUtf8());
    return executable;
  }
  void Launch(QProcess& process, const QString& display, const QString& executable, const QStringList& arguments) {
    process.setProcessEnvironment(Environment(display));
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setWorkingDirectory(folder.path());
    process.start(executable, arguments);
  }
  // F2 starts the recording once the radar is ready; until then it does
  // nothing, and is pressed again. True when the unit got the start command
  // and the program still runs.
  bool StartRecording(const QString& display, radarsim::TTcpRadarSim& sim) {
    const bool started = virtual_display::ActUntil(
        [&] { return PressF2(display); },
        [&] { return program.state() != QProcess::Running || sim.Engine().CountReceived(0x54) > 0; },
        std::chrono::seconds(3));
    return started && program.state() == QProcess::Running;
  }
  // F2 stops the recording: pressed again (a key can be lost) until the unit
  // got a stop command. True when it did.
  static bool StopRecording(const QString& display, radarsim::TTcpRadarSim& sim) {
    const size_t stops = sim.Engine().CountReceived(0x56);
    return virtual_display::ActUntil([&] { return PressF2(display); },
                                     [&] { return sim.Engine().CountReceived(0x56) > stops; }, std::chrono::seconds(3));
  }
  // The unit sent `traces` and the program acknowledged each as it took it:
  // F2 now cannot overtake any of them on its way to the window.
  static bool AllTracesTaken(radarsim::TTcpRadarSim& sim, uint32_t traces) {
    return sim.Engine().WaitUntil(
        [traces](const radarsim::TRadarSimEngine& e) { return e.TracesSent() >= traces && e.Acks().size() >= traces; },
        kPatience);
  }

  QTemporaryDir folder;
  QTemporaryDir runtime;
  QString data;
  std::unique_ptr<virtual_display::TVirtualDisplay> screen;
  QProcess program;
};

TEST_F(Flagship, TalvornStartedWithCreateRecordsTheUnitsTracesOnF2AndSavesThemOnF2) {
  screen = std::make_unique<virtual_display::TVirtualDisplay>();
  const QString display = screen->Display();
  ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";
  radarsim::TSimConfig unit;
  unit.TraceLimit = kTraces;
  unit.TraceIntervalMs = 1;
  unit.DeviceType = 8;  // a single-channel device box: the profile is one ".dezo"
  const radarsim::TSubsurfaceModel ground = radarsim::TSubsurfaceModel::DefaultProfile();
  unit.Model = std::make_shared<const radarsim::TSubsurfaceModel>(ground);
  radarsim::TTcpRadarSim sim(unit);
  ASSERT_TRUE(sim.Ok());

  const QString executable = InstallProgram(sim.Port(), 7, QStringLiteral("OdometerMult=1\r\n"));
  ASSERT_FALSE(executable.isEmpty());
  Launch(program, display, executable, {QStringLiteral("create")});
  ASSERT_TRUE(program.waitForStarted(kPatienceMs)) << program.errorString().toStdString();

  // The window shows, and its ping timer finds the unit.
  ASSERT_TRUE(virtual_display::WindowShows(display, kMainCaption));
  ASSERT_TRUE(WaitFor([&] { return sim.Connections() >= 1; }, kPatience))
      << "the program never connected";
  ASSERT_TRUE(StartRecording(display, sim)) << "F2 never started the unit";
  ASSERT_TRUE(AllTracesTaken(sim, kTraces))
      << "sent " << sim.Engine().TracesSent() << ", acknowledged " << sim.Engine().Acks().size();
  const QString saved = data + QStringLiteral("line_7.dezo");
  EXPECT_FALSE(QFile::exists(saved)) << "nothing is saved while it records";

  // F2 stops it, and the stop saves the recording.
  ASSERT_TRUE(StopRecording(display, sim)) << "F2 did not stop the unit";
  ASSERT_TRUE(WaitFor([&] { return QFile::exists(saved); }, kPatience)) << saved.toStdString();

  TReadBackShell shell;
  T2Dview loaded(nullptr);
  ASSERT_TRUE(loaded.LoadFromFile(saved));
  ASSERT_EQ(loaded.NumTraces(), static_cast<int64_t>(kTraces));
  const int longTrace = loaded.Settings()->GetLongTrace();
  ASSERT_GT(longTrace, 0);
  const int32_t* raw = loaded.RawData.Data();
  ASSERT_NE(raw, nullptr);
  for (uint32_t k = 0; k < kTraces; ++k) {
    const std::vector<int32_t> expected = ExpectedSamples(sim.Engine().TraceSpecOf(k + 1));
    const size_t n = std::min(expected.size(), static_cast<size_t>(longTrace));
    const int32_t* trace = raw + static_cast<size_t>(k) * static_cast<size_t>(longTrace);
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(trace[i], expected[i]) << "trace " << k + 1 << " sample " << i;
  }
  EXPECT_EQ(sim.Engine().TracesSent(), kTraces);

  // Each layer stands out of the rows above it wherever no pipe's hyperbola
  // crosses: its row's peak, of the layer's sign, is 5 times the largest value
  // of the quiet rows 4 to 6 ns above it.
  const double ns = static_cast<double>(loaded.Settings()->SampleToTime(1));
  const double step = sim.Engine().TraceSpecOf(1).TraceStepM;
  const auto at = [&](uint32_t t, long s) {
    return s < 0 || s >= longTrace ? 0.0
                                   : static_cast<double>(raw[static_cast<size_t>(t) * static_cast<size_t>(longTrace) +
                                                             static_cast<size_t>(s)]);
  };
  for (const radarsim::TModelLayer& layer : ground.Layers) {
    int checked = 0;
    for (uint32_t t = 0; t < kTraces; t += 10) {
      const double x = t * step;
      const double time = LayerTime(ground, layer, x);
      const bool quiet = std::none_of(ground.Diffractors.begin(), ground.Diffractors.end(), [&](const auto& p) {
        const double d = DiffractionTime(ground, p, x);
        return d > time - 9 && d < time + 3;
      });
      if (!quiet) continue;
      const double sign = layer.Coefficient > 0 ? 1 : -1;
      const long row = std::lround(time / ns);
      double peak = 0, above = 0;
      for (long s = row - 2; s <= row + 2; ++s) peak = std::max(peak, sign * at(t, s));
      for (long s = std::lround((time - 6) / ns); s <= std::lround((time - 4) / ns); ++s)
        above = std::max(above, std::abs(at(t, s)));
      EXPECT_GE(peak, 5 * above) << "layer " << layer.DepthM << " m at trace " << t;
      ++checked;
    }
    EXPECT_GE(checked, 8) << "layer " << layer.DepthM << " m";
  }
}

// A second profile is opened while the unit records (a second start of the
// program hands it over, and its window comes to the front): F2 then stops the
// recording, which is saved whole under its own name, and the other profile's
// file stays as it was, byte for byte.
TEST_F(Flagship, TheStopWithAnotherProfileInFrontSavesTheRecordingAndLeavesTheOtherProfileAlone) {
  screen = std::make_unique<virtual_display::TVirtualDisplay>();
  const QString display = screen->Display();
  ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";
  radarsim::TSimConfig unit;
  unit.TraceLimit = kTraces;
  unit.TraceIntervalMs = 5;
  unit.DeviceType = 8;
  radarsim::TTcpRadarSim sim(unit);
  ASSERT_TRUE(sim.Ok());

  const QString executable = InstallProgram(sim.Port(), 3);
  ASSERT_FALSE(executable.isEmpty());
  // The other profile: 12 traces of 64 samples.
  const QString other = data + QStringLiteral("other.dezo");
  {
    TReadBackShell shell;
    T2Dview store(nullptr);
    store.Settings()->RestoreLongTrace(64);
    std::vector<int32_t> samples(64);
    for (int t = 0; t < 12; ++t) {
      for (size_t i = 0; i < samples.size(); ++i) samples[i] = t * 100 + static_cast<int32_t>(i);
      ASSERT_TRUE(store.AppendTrace(samples.data(), static_cast<int32_t>(samples.size()), {}));
    }
    store.PackTraces();
    ASSERT_TRUE(store.WriteToFile(other));
  }
  auto bytesOf = [](const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  const QByteArray otherBytes = bytesOf(other);
  ASSERT_FALSE(otherBytes.isEmpty());

  Launch(program, display, executable, {QStringLiteral("create")});
  ASSERT_TRUE(program.waitForStarted(kPatienceMs)) << program.errorString().toStdString();
  ASSERT_TRUE(virtual_display::WindowShows(display, kMainCaption));
  ASSERT_TRUE(WaitFor([&] { return sim.Connections() >= 1; }, kPatience))
      << "the program never connected";
  ASSERT_TRUE(StartRecording(display, sim)) << "F2 never started the unit";

  // While it records, the other profile opens in front.
  QProcess second;
  Launch(second, display, executable, {other});
  ASSERT_TRUE(second.waitForFinished(kPatienceMs)) << "the second start did not hand over";
  ASSERT_TRUE(AllTracesTaken(sim, kTraces))
      << "sent " << sim.Engine().TracesSent() << ", acknowledged " << sim.Engine().Acks().size();

  ASSERT_TRUE(StopRecording(display, sim)) << "F2 did not stop the unit";
  const QString saved = data + QStringLiteral("line_3.dezo");
  ASSERT_TRUE(WaitFor([&] { return QFile::exists(saved); }, kPatience)) << saved.toStdString();

  TReadBackShell shell;
  T2Dview loaded(nullptr);
  ASSERT_TRUE(loaded.LoadFromFile(saved));
  // Every trace the unit sent is in the file, in order and as sent (the unit
  // may send one more after its count while the stop is on its way).
  ASSERT_GE(loaded.NumTraces(), static_cast<int64_t>(kTraces)) << "the recording is saved whole";
  const int longTrace = loaded.Settings()->GetLongTrace();
  ASSERT_GT(longTrace, 0);
  for (int64_t t = 0; t < loaded.NumTraces(); ++t) {
    const std::vector<int32_t> expected = ExpectedSamples(sim.Engine().TraceSpecOf(static_cast<uint32_t>(t + 1)));
    ASSERT_GE(expected.size(), static_cast<size_t>(longTrace));
    const int32_t* stored = loaded.RawData.Data() + t * longTrace;
    ASSERT_TRUE(std::equal(expected.begin(), expected.begin() + longTrace, stored)) << "trace " << t + 1;
  }
  EXPECT_EQ(bytesOf(other), otherBytes) << "the other profile is not written";
  EXPECT_FALSE(QFile::exists(data + QStringLiteral("other.tls"))) << "nor a tool chain beside it";
}

TEST_F(Flagship, TheSaveOfAProfileThePlanningProgramAskedForIsReportedAndItsReportBackServed) {
  screen = std::make_unique<virtual_display::TVirtualDisplay>();
  const QString display = screen->Display();
  ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";
  radarsim::TSimConfig unit;
  unit.TraceLimit = 50;
  unit.TraceIntervalMs = 1;
  unit.DeviceType = 8;
  radarsim::TTcpRadarSim sim(unit);
  ASSERT_TRUE(sim.Ok());
  const QString executable = InstallProgram(sim.Port(), 7);
  ASSERT_FALSE(executable.isEmpty());
  // The planning program: reports each request back to Talvorn3 as saved (300).
  QProcess planning;
  planning.setProcessEnvironment(Environment(display));
  planning.start(QStringLiteral(IPC_PEER_EXE), {QStringLiteral("planning"), QStringLiteral("TViviraMainForm"),
                                               QStringLiteral("DUvova3DuruZuza"), QStringLiteral("300")});
  ASSERT_TRUE(planning.waitForStarted(kPatienceMs));
  QByteArray said;
  const auto until = [&](const QByteArray& text, std::chrono::seconds limit) {
    return WaitFor(
        [&] {
          planning.waitForReadyRead(20);
          said += planning.readAllStandardOutput();
          return said.contains(text);
        },
        limit);
  };
  ASSERT_TRUE(until("ready\n", kPatience));

  Launch(program, display, executable, {});
  ASSERT_TRUE(program.waitForStarted(kPatienceMs)) << program.errorString().toStdString();
  SetIpcRuntimeFolder(runtime.path());
  ASSERT_TRUE(WaitFor([] { return SendCopyData(QStringLiteral("DUvova3DuruZuza"), 999, {}) == 0; },
                      kPatience));
  // The planning program asks for a new profile.
  EXPECT_EQ(SendCopyData(QStringLiteral("DUvova3DuruZuza"), 200, {}), 200);
  ASSERT_TRUE(WaitFor([&] { return sim.Connections() >= 1; }, kPatience));
  ASSERT_TRUE(StartRecording(display, sim)) << "F2 never started the unit";
  ASSERT_TRUE(sim.Engine().WaitUntil([](const radarsim::TRadarSimEngine& e) { return e.TracesSent() >= 50; },
                                     kPatience));
  ASSERT_TRUE(StopRecording(display, sim)) << "F2 did not stop the unit";
  const QString saved = data + QStringLiteral("line_7.dezo");
  ASSERT_TRUE(WaitFor([&] { return QFile::exists(saved); }, kPatience)) << saved.toStdString();

  // The stop's save is reported with the window's caption; the report back
  // reached Talvorn3 while it waited, and both go on answering.
  ASSERT_TRUE(until("back ", kPatience)) << said.toStdString();
  EXPECT_TRUE(said.contains("got 300 " + saved.toUtf8() + "\n")) << said.toStdString();
  EXPECT_TRUE(said.contains("back 102\n")) << said.toStdString();
  EXPECT_EQ(SendCopyData(QStringLiteral("DUvova3DuruZuza"), 999, {}), 0);
  EXPECT_EQ(SendCopyData(QStringLiteral("TViviraMainForm"), 1, {}).has_value(), true);
  planning.closeWriteChannel();
  EXPECT_TRUE(planning.waitForFinished(kPatienceMs));
}

}  // namespace flagship_test
