// A recording of a five-radar set through the acquisition program's real main
// window: a master and four slaves, simulated units on pseudo-terminals found
// through a fake device tree, the master sending a trace every 1 ms and the
// slaves measuring with it, as the units of a device box do; Create, F2, ten
// seconds of recording with the message loop served as the program serves it,
// F2 (the stop saves the container). Reported per iteration: the traces stored
// per second of recording in the slowest channel and in all five, and the
// traces a unit sent that its channel does not hold (the target: none lost, at
// least 7 x 136 traces/s per channel). A lost trace fails the benchmark.
//
// The program reaches one radar over TCP (the Wi-Fi address of its settings)
// and builds a set of several radars from serial units, as here. The five-radar
// set on loopback TCP is put together after the program found its first unit:
// four more connections, taken into the same set as slaves of the first, so that
// the TCP readers and the hand-over run as for the serial set. A single serial
// unit and a single TCP unit at 1 ms are the other benchmarks.

#include "acquisition/main_form.h"
#include "bench/bench_toolkit.h"
#include "platform/devices/serial_devices.h"
#include "platform/rtl/ini_files.h"
#include "platform/rtl/paths.h"
#include "platform/ui/dialog_script.h"
#include "profiledata/channel_store.h"
#include "radar/active_radar.h"
#include "radar/control_radar.h"
#include "radar/packet_codes.h"
#include "radar/radar_hooks.h"
#include "radar/radar_w.h"
#include "radar/tcp_probe.h"
#include "radargram/view2d_form.h"
#include "raster/raster_library.h"
#include "tests/support/fake_device_tree.h"
#include "tests/support/radarsim/sim_links.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr auto kRecording = std::chrono::seconds(10);

radarsim::TSimConfig RunUnit(uint8_t mode, uint8_t channel, uint8_t count, uint16_t serial) {
  radarsim::TSimConfig c;
  c.MasterSlaveMode = mode;
  c.Channel = channel;
  c.RadarCount = count;
  c.SerialNumber = serial;
  c.TraceIntervalMs = 1;
  c.DeviceType = 8;
  return c;
}

bool ServeUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The program folder, the settings (no Wi-Fi radar; profiles into a folder of
// their own) and the main window with the units it found.
struct TRunSetup {
  QTemporaryDir folder;
  TFakeDeviceTree tree;
  std::vector<std::unique_ptr<radarsim::TPtyRadarSim>> units;
  std::vector<std::unique_ptr<radarsim::TTcpRadarSim>> moreTcp;
  std::vector<radarsim::TRadarSimEngine*> engines;
  QString error;
  // The program's main window is the application's for the run.
  std::optional<TMainFormScope> mainForm;

  // tcpUnit: units on loopback TCP instead of serial ones (serialUnits of them).
  TRunSetup(bool tcpUnit, int serialUnits, std::unique_ptr<radarsim::TTcpRadarSim>& tcp) {
    BenchToolkit();
    // As the program starts: the raster routines the online display draws with.
    RasterLibraryStartup();
    SetProgramFolder(folder.path() + u'/');
    SetDeviceRoots(tree.Roots());
    const QString data = folder.path() + QStringLiteral("/surveys/");
    QDir().mkpath(data);
    TMemIniFile ini(MainIniFileName());
    if (tcpUnit) {
      const auto count = static_cast<uint8_t>(serialUnits);
      tcp = std::make_unique<radarsim::TTcpRadarSim>(RunUnit(count == 1 ? 0 : 1, 0, count, 700));
      engines.push_back(&tcp->Engine());
      for (uint8_t k = 1; k < count; ++k) {
        moreTcp.push_back(std::make_unique<radarsim::TTcpRadarSim>(RunUnit(2, k, count, 700 + k)));
        engines.push_back(&moreTcp.back()->Engine());
        engines.back()->FollowTriggersOf(engines.front());
      }
    } else {
      const auto count = static_cast<uint8_t>(serialUnits);
      for (uint8_t k = 0; k < count; ++k) {
        const uint8_t mode = count == 1 ? 0 : k == 0 ? 1 : 2;
        units.push_back(std::make_unique<radarsim::TPtyRadarSim>(RunUnit(mode, k, count, 701 + k)));
        engines.push_back(&units.back()->Engine());
        if (k > 0) engines.back()->FollowTriggersOf(engines.front());
        tree.AddUsbSerial(k + 1, QStringLiteral("ttyACM%1").arg(k), 0xc251, 0x9705, QStringLiteral("Radar"),
                          QString::fromStdString(units.back()->SlavePath()));
      }
    }
    ini.WriteString(QStringLiteral("WIFI"), QStringLiteral("IP address"),
                    tcpUnit ? QStringLiteral("127.0.0.1") : QString());
    ini.WriteString(QStringLiteral("WIFI"), QStringLiteral("port"), tcp ? QString::number(tcp->Port()) : QString());
    ini.WriteString(QStringLiteral("General"), QStringLiteral("LastFolder"), data);
    ini.WriteString(QStringLiteral("General"), QStringLiteral("PrefixFiles"), QStringLiteral("run_"));
    ini.UpdateFile();
    // A message box answers itself instead of waiting for a user; each is kept.
    TDialogScript::Enable(true);
    TDialogScript::SetUnexpectedHandler([](const QString&) {});
    CreateMainWindow();
    mainForm.emplace(MainWindow);
    if (tcpUnit) MainWindow->TimerPingTimer();
    const size_t expected = tcpUnit ? 1 : static_cast<size_t>(serialUnits);
    if (!ServeUntil(
            [&] {
              const TControlRadar* set = MainWindow->ControlRadar();
              return set && static_cast<size_t>(set->GetCountPluginRadars()) == expected &&
                     MainWindow->StatusGprText().startsWith(QStringLiteral("GPR "));
            },
            std::chrono::seconds(30))) {
      error = QStringLiteral("the radars were not found");
      return;
    }
    if (!moreTcp.empty()) AddTcpSlaves();
  }
  // The first TCP radar becomes the master of the others, each on its own
  // connection, and the next window gets a channel for each.
  void AddTcpSlaves() {
    TControlRadar* set = MainWindow->ControlRadar();
    TRadar* master = set->SlotRadar(0);
    if (!master) {
      error = QStringLiteral("no first TCP radar");
      return;
    }
    master->SetModeRadar(TRadarRole::master);
    for (size_t k = 0; k < moreTcp.size(); ++k) {
      const uint16_t port = moreTcp[k]->Port();
      // The probe result the main window holds, through its part for the TCP radars.
      ITcpLinkShell& tcp = *RadarShell().Tcp;
      tcp.SetResultCheckingTCP(ProbeTcpRadar(QStringLiteral("127.0.0.1"), port));
      if (!tcp.ResultCheckingTCP()) {
        error = QStringLiteral("a TCP unit did not greet");
        return;
      }
      auto* radar = new TRadarW(nullptr, QStringLiteral("127.0.0.1"), port);
      MainWindow->ActiveRadar()->RadarAdd(radar);
      radar->SendCommand(bcpGetVersion, 0, nullptr);
      radar->SendCommand(bcpGetMaxPerfomace, 0, nullptr);
      if (!ServeUntil([radar] { return radar->TimerId == 0 && radar->FirmwareVer() > 0; }, std::chrono::seconds(10))) {
        error = QStringLiteral("a TCP unit did not answer");
        return;
      }
      radar->SetModeRadar(TRadarRole::slave);
      set->AddRadarToChanal(static_cast<int>(k) + 1, radar);
    }
    SetNewViewChannalCount(static_cast<int>(moreTcp.size()) + 1);
  }
  ~TRunSetup() {
    if (MainWindow) MainWindow->Free();
    // The master unit goes first: its slaves stop following it before.
    for (radarsim::TRadarSimEngine* e : engines) e->FollowTriggersOf(nullptr);
    TDialogScript::Reset();
    TDialogScript::Enable(false);
    SetDeviceRoots({});
    SetProgramFolder(QString());
  }
};

void RecordThroughTheMainWindow(benchmark::State& state, bool tcpUnit, int serialUnits) {
  std::unique_ptr<radarsim::TTcpRadarSim> tcp;
  TRunSetup setup(tcpUnit, serialUnits, tcp);
  if (!setup.error.isEmpty()) {
    state.SkipWithError(setup.error.toStdString().c_str());
    return;
  }
  double slowest = 0, all = 0, lost = 0, boxes = 0;
  for (auto _ : state) {
    MainWindow->CreateActionExecute();
    TView2DForm* window = MainWindow->ActiveRadargramWindow();
    const size_t channels = setup.engines.size();
    if (!window || !window->GetView2DByIndx(static_cast<int>(channels) - 1)) {
      state.SkipWithError("no window with a channel per radar");
      return;
    }
    std::vector<uint32_t> sentBefore;
    for (const radarsim::TRadarSimEngine* e : setup.engines) sentBefore.push_back(e->TracesSent());
    const size_t boxesBefore = TDialogScript::Shown().size();
    const auto start = std::chrono::steady_clock::now();
    MainWindow->RunActionClick();
    if (!MainWindow->RunActionChecked()) {
      state.SkipWithError("F2 did not start the recording");
      return;
    }
    ServeUntil([] { return false; }, std::chrono::duration_cast<std::chrono::milliseconds>(kRecording));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    MainWindow->RunActionClick();
    // The iteration's time: the recording, its stop and its save.
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // Sent and stored counted at one moment, once the stop has ended the units'
    // sending and the save: a channel holds only what its unit sent, so every
    // trace it misses is one lost, and no channel's late traces make up for
    // another's or for its own earlier losses.
    double minimum = -1;
    double total = 0;
    for (size_t k = 0; k < channels; ++k) {
      const T2Dview* store = window->GetView2DByIndx(static_cast<int>(k));
      const auto stored = static_cast<double>(store->NumTraces());
      const double sent = setup.engines[k]->TracesSent() - sentBefore[k];
      lost += std::max(0.0, sent - stored);
      total += stored;
      if (minimum < 0 || stored < minimum) minimum = stored;
    }
    slowest += minimum / seconds;
    all += total / seconds;
    boxes += static_cast<double>(TDialogScript::Shown().size() - boxesBefore);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["traces_per_s_slowest_channel"] = slowest / n;
  state.counters["traces_per_s_all_channels"] = all / n;
  state.counters["traces_lost"] = lost;
  state.counters["message_boxes"] = boxes;
  if (lost > 0) {
    const std::string why = std::to_string(static_cast<int64_t>(lost)) +
                            " traces the units sent were not recorded (slowest channel " +
                            std::to_string(static_cast<int64_t>(slowest / n)) + " traces/s)";
    state.SkipWithError(why.c_str());
  }
}

void BM_RecordFiveSerialRadarsTenSeconds(benchmark::State& state) { RecordThroughTheMainWindow(state, false, 5); }
BENCHMARK(BM_RecordFiveSerialRadarsTenSeconds)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// The same road with one serial unit: what a set adds to a single radar.
void BM_RecordOneSerialRadarTenSeconds(benchmark::State& state) { RecordThroughTheMainWindow(state, false, 1); }
BENCHMARK(BM_RecordOneSerialRadarTenSeconds)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

void BM_RecordOneTcpRadarTenSeconds(benchmark::State& state) { RecordThroughTheMainWindow(state, true, 1); }
BENCHMARK(BM_RecordOneTcpRadarTenSeconds)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

void BM_RecordFiveTcpRadarsTenSeconds(benchmark::State& state) { RecordThroughTheMainWindow(state, true, 5); }
BENCHMARK(BM_RecordFiveTcpRadarsTenSeconds)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// A Wi-Fi unit that recorded a long profile loses its link: the time from the
// unit's close of the link until the program has stopped the recording, saved
// it and looks for the unit again (the look for the radar waits on the save).
// The 26000 traces come from the unit itself, as fast as the program takes
// them (not timed). A saved profile that misses a stored trace fails it.
void BM_LinkLossStopAndSave26000Traces(benchmark::State& state) {
  constexpr uint32_t kTraces = 26000;
  std::unique_ptr<radarsim::TTcpRadarSim> tcp;
  TRunSetup setup(true, 1, tcp);
  if (!setup.error.isEmpty()) {
    state.SkipWithError(setup.error.toStdString().c_str());
    return;
  }
  radarsim::TRadarSimEngine& unit = *setup.engines.front();
  // The unit sends the profile's traces and then only answers.
  unit.Configure([](radarsim::TSimConfig& c) {
    c.TraceIntervalUs = 200;
    c.TraceLimit = kTraces;
  });
  double saved = 0;
  for (auto _ : state) {
    MainWindow->CreateActionExecute();
    TView2DForm* window = MainWindow->ActiveRadargramWindow();
    const T2Dview* first = window ? window->GetView2DByIndx(0) : nullptr;
    if (!first) {
      state.SkipWithError("no recording window");
      return;
    }
    MainWindow->RunActionClick();
    if (!MainWindow->RunActionChecked() ||
        !ServeUntil([&] { return first->NumTraces() >= int64_t{kTraces}; }, std::chrono::minutes(3)) ||
        first->NumTraces() != int64_t{kTraces}) {
      state.SkipWithError("the unit's traces were not recorded");
      return;
    }
    unit.SetSilent(true);
    const auto start = std::chrono::steady_clock::now();
    tcp->Drop(false);
    const bool stopped =
        ServeUntil([] { return !MainWindow->CurrentRadar() && !MainWindow->RunActionChecked(); }, std::chrono::minutes(3));
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!stopped) {
      state.SkipWithError("the lost link did not stop the recording");
      return;
    }
    T2Dview loaded(nullptr);
    if (first->GetNeedForSave() || !loaded.LoadFromFile(window->Caption()) || loaded.NumTraces() != first->NumTraces()) {
      state.SkipWithError("the recording was not saved whole");
      return;
    }
    saved += static_cast<double>(loaded.NumTraces());
  }
  state.counters["traces_saved"] = saved / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LinkLossStopAndSave26000Traces)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

}  // namespace
