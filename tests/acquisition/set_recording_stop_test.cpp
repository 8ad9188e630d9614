// F2 stops a recording at full rate through the program as main starts it (in
// this process, offscreen, its own program folder): the units send a trace every
// millisecond and the readers are a little behind them when F2 comes. Every trace
// a unit sent before it answered the stop is in its channel, in the order sent,
// none twice: five serial radars of a device box (a master and four slaves that
// measure with it) and the one radar the program reaches over loopback TCP.
// Also the five-channel window after its save and reopened from its .frn, the
// order of a window's channel strips, and a unit of a set that restarts while
// the set records.

#include "acquisition/main_form.h"
#include "acquisition/program_startup.h"
#include "acquisition/settings_form.h"
#include "platform/rtl/ini_files.h"
#include "platform/rtl/paths.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/status_bar.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radar/control_radar.h"
#include "radar/packet_codes.h"
#include "radar/radar.h"
#include "radar/online_background_removal_form.h"
#include "radar/online_gain_form.h"
#include "radar/online_wavelet_form.h"
#include "radargram/view2d_form.h"
#include "tests/acquisition/main_window_probe.h"
#include "tests/acquisition/program_tools.h"
#include "tests/acquisition/program_folders.h"
#include "tests/acquisition/settings_window_fixture.h"
#include "tests/radar/sim_expectations.h"
#include "tests/support/radarsim/sim_links.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <csignal>
#include <map>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace set_recording_stop_test {

// Traces each channel holds before F2 stops the recording.
constexpr int64_t kBeforeStop = 1000;
constexpr std::chrono::milliseconds kBound = kPatience;

radarsim::TSimConfig Unit(uint8_t mode, uint8_t channel, uint8_t count) {
  radarsim::TSimConfig c;
  c.MasterSlaveMode = mode;
  c.Channel = channel;
  c.RadarCount = count;
  c.SerialNumber = static_cast<uint16_t>(1700 + channel);
  c.TraceIntervalMs = 1;
  c.DeviceType = 8;
  return c;
}

enum TLink : uint8_t { lkSerialBox, lkOneTcp };

class SetRecordingBase : public testing::Test, protected TProgramFolders {
protected:
  void SetUp() override {
    ASSERT_TRUE(EnterProgramFolders());
    data = program.path() + QStringLiteral("/surveys/");
    ASSERT_TRUE(QDir().mkpath(data));
  }
  void TearDown() override {
    if (MainWindow) MainWindow->Free();
    settings_window_fixture::FreeStartupForms();
    TDialogScript::Reset();
    // The master unit goes first: its slaves stop following it before.
    for (radarsim::TRadarSimEngine* unit : units) unit->FollowTriggersOf(nullptr);
    ptys.clear();
    tcp.reset();
    LeaveProgramFolders();
  }
  void WriteSettings(const QString& address, const QString& port) {
    TMemIniFile ini(MainIniFileName());
    ini.WriteString(QStringLiteral("WIFI"), QStringLiteral("IP address"), address);
    ini.WriteString(QStringLiteral("WIFI"), QStringLiteral("port"), port);
    ini.WriteString(QStringLiteral("General"), QStringLiteral("LastFolder"), data);
    ini.WriteString(QStringLiteral("General"), QStringLiteral("PrefixFiles"), QStringLiteral("stop_"));
    ini.UpdateFile();
  }
  // The units, the program with the radars it found, and a window made for them;
  // a device box holds serialUnits radars.
  void StartProgram(TLink link, uint8_t serialUnits = 5) {
    if (link == lkOneTcp) {
      tcp = std::make_unique<radarsim::TTcpRadarSim>(Unit(0, 0, 1));
      ASSERT_TRUE(tcp->Ok());
      units.push_back(&tcp->Engine());
      WriteSettings(QStringLiteral("127.0.0.1"), QString::number(tcp->Port()));
    } else {
      for (uint8_t k = 0; k < serialUnits; ++k) {
        ptys.push_back(std::make_unique<radarsim::TPtyRadarSim>(Unit(k == 0 ? 1 : 2, k, serialUnits)));
        ASSERT_TRUE(ptys.back()->Ok());
        units.push_back(&ptys.back()->Engine());
        if (k > 0) units.back()->FollowTriggersOf(units.front());
        tree.AddUsbSerial(k + 1, QStringLiteral("ttyACM%1").arg(k), 0xc251, 0x9705, QStringLiteral("Radar"),
                          QString::fromStdString(ptys.back()->SlavePath()));
      }
      WriteSettings(QString(), QString());
    }
    program_tools::StartAsMain({}, 0);
    ASSERT_NE(MainWindow, nullptr);
    ASSERT_TRUE(ServeUntil(
        [&] {
          const TControlRadar* set = MainWindow->ControlRadar();
          return set && static_cast<size_t>(set->GetCountPluginRadars()) == units.size() &&
                 MainWindow->StatusGprText().startsWith(QStringLiteral("GPR "));
        },
        kBound));
    MainWindow->CreateActionExecute();
    window = MainWindow->ActiveRadargramWindow();
    ASSERT_NE(window, nullptr);
    for (size_t k = 0; k < units.size(); ++k) ASSERT_NE(window->GetView2DByIndx(static_cast<int>(k)), nullptr);
  }

  // Records with every unit until each channel holds a few hundred traces,
  // runs whileRecording, and stops: the stop saves the recording to file.
  void RecordUntilStopSaves(QString& file, const std::function<void()>& whileRecording = {}) {
    MainWindow->RunActionClick();
    ASSERT_TRUE(ServeUntil(
        [&] {
          for (size_t k = 0; k < units.size(); ++k)
            if (window->GetView2DByIndx(static_cast<int>(k))->NumTraces() < 200) return false;
          return true;
        },
        kBound));
    if (whileRecording) whileRecording();
    MainWindow->RunActionClick();
    ASSERT_FALSE(TMainWindowProbe::Commands().RunChecked);
    file = window->Caption();
    ASSERT_TRUE(file.endsWith(QStringLiteral(".frn"))) << file.toStdString();
    ASSERT_TRUE(FileExists(file)) << "the stop saved the recording";
  }
  // Closes the window and opens file in a new one, shown.
  void Reopen(const QString& file, TView2DForm*& reopened) {
    window->Close();
    ASSERT_TRUE(ServeUntil([] { return MainWindow->MDIChildCount() == 0; }, kBound));
    MainWindow->OpenFiles({file});
    reopened = MainWindow->ActiveRadargramWindow();
    ASSERT_NE(reopened, nullptr);
    for (size_t k = 0; k < units.size(); ++k)
      ASSERT_NE(reopened->GetView2DByIndx(static_cast<int>(k)), nullptr) << "channel " << k;
    reopened->Show();
  }

  // The channel holds exactly the unit's traces 1 .. sent, in order.
  void ExpectChannelHoldsEveryTrace(int slot) {
    SCOPED_TRACE(testing::Message() << "channel " << slot);
    const radarsim::TRadarSimEngine& unit = *units[static_cast<size_t>(slot)];
    const T2Dview* store = window->GetView2DByIndx(slot);
    const int64_t sent = unit.TracesSent();
    EXPECT_EQ(store->NumTraces(), sent) << "every trace the unit sent before its stop reply";
    const int longTrace = store->Settings()->GetLongTrace();
    ASSERT_GT(longTrace, 0);
    const int32_t* raw = store->RawData.Data();
    ASSERT_NE(raw, nullptr);
    for (int64_t k = 0; k < std::min(store->NumTraces(), sent); ++k) {
      const std::vector<int32_t> expected = ExpectedSamples(unit.TraceSpecOf(static_cast<uint32_t>(k + 1)));
      const size_t n = std::min(expected.size(), static_cast<size_t>(longTrace));
      const int32_t* trace = raw + static_cast<size_t>(k) * static_cast<size_t>(longTrace);
      for (size_t i = 0; i < n; ++i) ASSERT_EQ(trace[i], expected[i]) << "trace " << k + 1 << " sample " << i;
    }
  }

  QString data;
  std::vector<std::unique_ptr<radarsim::TPtyRadarSim>> ptys;
  std::unique_ptr<radarsim::TTcpRadarSim> tcp;
  std::vector<radarsim::TRadarSimEngine*> units;
  TView2DForm* window = nullptr;
};

class SetRecordingStop : public SetRecordingBase, public testing::WithParamInterface<TLink> {};
class FiveChannelWindow : public SetRecordingBase {};

TEST_P(SetRecordingStop, EveryTraceSentBeforeTheStopIsRecorded) {
  ASSERT_NO_FATAL_FAILURE(StartProgram(GetParam()));
  MainWindow->RunActionClick();
  ASSERT_TRUE(TMainWindowProbe::Commands().RunChecked);
  const int channels = static_cast<int>(units.size());
  ASSERT_TRUE(ServeUntil(
      [&] {
        for (int k = 0; k < channels; ++k)
          if (window->GetView2DByIndx(k)->NumTraces() < kBeforeStop) return false;
        return true;
      },
      kBound));
  MainWindow->RunActionClick();
  ASSERT_FALSE(TMainWindowProbe::Commands().RunChecked);
  for (const radarsim::TRadarSimEngine* unit : units) EXPECT_FALSE(unit->Streaming()) << "the units were stopped";
  // Whatever arrives now is not the recording's.
  Application->ProcessMessages();
  for (int k = 0; k < channels; ++k) ExpectChannelHoldsEveryTrace(k);
}

// The "Cancel" buttons of the window's progress boxes the screen shows.
std::vector<QString> ShownCancelButtons(TView2DForm& window) {
  std::vector<QString> shown;
  for (int i = 0; i < window.ComponentCount(); ++i)
    if (auto* button = dynamic_cast<TBitBtn*>(window.Components(i));
        button && button->Caption() == QStringLiteral("Cancel") && ShownOnScreen(*button))
      shown.push_back(button->Name());
  return shown;
}

// A five-channel recording is saved by its stop and opened again from its
// .frn: no strip shows a progress box (with a "Cancel" that does nothing)
// when nothing runs, neither after the save nor in the reopened window.
TEST_F(FiveChannelWindow, NoProgressBoxShowsAfterTheSaveOrInTheReopenedWindow) {
  ASSERT_NO_FATAL_FAILURE(StartProgram(lkSerialBox));
  MainWindow->Show();
  window->Show();
  Application->ProcessMessages();
  EXPECT_EQ(ShownCancelButtons(*window), std::vector<QString>{}) << "a new window";
  QString file;
  ASSERT_NO_FATAL_FAILURE(RecordUntilStopSaves(file));
  Application->ProcessMessages();
  EXPECT_EQ(ShownCancelButtons(*window), std::vector<QString>{}) << "after the save";

  TView2DForm* reopened = nullptr;
  ASSERT_NO_FATAL_FAILURE(Reopen(file, reopened));
  Application->ProcessMessages();
  EXPECT_EQ(ShownCancelButtons(*reopened), std::vector<QString>{}) << "in the reopened window";
}

// The channels' strips a window shows from top to bottom (a strip of no height
// shows nothing), each named as its time ruler's caption names it: "#channel
// [serial number]".
std::vector<QString> StripsTopToBottom(TView2DForm& window) {
  std::vector<std::pair<int, QString>> strips;
  for (int k = 0; k < 5; ++k)
    if (TChart* chart = window.GetChartByIndx(k);
        chart && ShowsAnyPart(*chart))
      strips.emplace_back(chart->ClientToScreen(TPoint{0, 0}).Y, chart->LeftAxis()->Title().section(u' ', 0, 1));
  std::stable_sort(strips.begin(), strips.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<QString> names;
  for (const auto& strip : strips) names.push_back(strip.second);
  return names;
}

class ChannelStripOrder : public SetRecordingBase, public testing::WithParamInterface<uint8_t> {};

// A set of two, three or five radars at the window's own size: channel 0's
// strip is the top one and the others follow it down in channel order, each
// with its unit's serial number - in the new window, while it records and in
// the window that opens its .frn again.
TEST_P(ChannelStripOrder, ChannelZeroOnTopAndTheOthersBelowInOrder) {
  const int channels = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartProgram(lkSerialBox, static_cast<uint8_t>(channels)));
  std::vector<QString> expected;
  for (int k = 0; k < channels; ++k) expected.push_back(QStringLiteral("#%1 [%2]").arg(k).arg(1700 + k));
  const auto expectOrder = [&](TView2DForm& shown, const char* when) {
    ServeUntil([&] { return StripsTopToBottom(shown) == expected; }, kBound);
    EXPECT_EQ(StripsTopToBottom(shown), expected) << when;
  };
  MainWindow->Show();
  window->Show();
  expectOrder(*window, "a new window");

  QString file;
  ASSERT_NO_FATAL_FAILURE(RecordUntilStopSaves(file, [&] { expectOrder(*window, "while recording"); }));
  expectOrder(*window, "after the save");

  TView2DForm* reopened = nullptr;
  ASSERT_NO_FATAL_FAILURE(Reopen(file, reopened));
  expectOrder(*reopened, "in the reopened window");
}

INSTANTIATE_TEST_SUITE_P(Radars, ChannelStripOrder, testing::Values(2, 3, 5),
                         [](const testing::TestParamInfo<uint8_t>& info) {
                           return std::to_string(info.param) + "Channels";
                         });

// A set of two serial units (a master and its slave, measuring on the
// master's triggers) records, and each restarts in turn while the recording
// runs: the slave, then the master. Each restart is noticed by the unit's ping
// answers. The unit that restarted, and only it, is given the recording's
// settings again and started; the other, which kept running, is sent nothing
// that stops, loads or starts it. The recording goes on in both channels, the
// status line says the GPR restarted and took its settings again, and no box
// tells of a stop.
class SetUnitRestarts : public SetRecordingBase {
protected:
  // Run on the set of two, until each of its channels holds that many traces.
  void RecordUntilEachHolds(int64_t traces) {
    const T2Dview* masterChannel = window->GetView2DByIndx(0);
    const T2Dview* slaveChannel = window->GetView2DByIndx(1);
    MainWindow->RunActionClick();
    ASSERT_TRUE(TMainWindowProbe::Commands().RunChecked);
    ASSERT_TRUE(ServeUntil(
        [&] { return masterChannel->NumTraces() >= traces && slaveChannel->NumTraces() >= traces; }, kBound));
  }
};

TEST_F(SetUnitRestarts, OnlyTheUnitThatRestartedIsGivenItsSettingsAndStartedAndTheRecordingGoesOn) {
  ASSERT_NO_FATAL_FAILURE(StartProgram(lkSerialBox, 2));
  radarsim::TRadarSimEngine& master = *units[0];
  radarsim::TRadarSimEngine& slave = *units[1];
  const T2Dview* masterChannel = window->GetView2DByIndx(0);
  const T2Dview* slaveChannel = window->GetView2DByIndx(1);
  ASSERT_NO_FATAL_FAILURE(RecordUntilEachHolds(300));
  // Started again in the middle of the run, the slave measures for its
  // master's traces from then on.
  slave.Configure([](radarsim::TSimConfig& c) { c.CatchesUpOnStart = false; });
  for (radarsim::TRadarSimEngine* restarting : {&slave, &master}) {
    radarsim::TRadarSimEngine* kept = restarting == &slave ? &master : &slave;
    SCOPED_TRACE(restarting == &slave ? "the slave restarts" : "the master restarts");
    const size_t fromRestarting = restarting->Received().size();
    const size_t fromKept = kept->Received().size();
    const auto since = [](const radarsim::TRadarSimEngine& unit, size_t from, uint8_t code) {
      const std::vector<uint8_t> codes = unit.ReceivedCodes();
      return std::count(codes.begin() + static_cast<std::ptrdiff_t>(from), codes.end(), code);
    };
    restarting->Restart();
    ASSERT_TRUE(ServeUntil([&] { return since(*restarting, fromRestarting, bcpStart) > 0; }, kBound))
        << "the unit that restarted was not started again; "
        << TMainWindowProbe::StatusBar()->Panel(3).Text.toStdString();
    const int64_t masterAtStart = masterChannel->NumTraces();
    const int64_t slaveAtStart = slaveChannel->NumTraces();
    ASSERT_TRUE(ServeUntil(
        [&] { return masterChannel->NumTraces() >= masterAtStart + 300 && slaveChannel->NumTraces() >= slaveAtStart + 300; },
        kBound))
        << "the recording goes on: " << masterChannel->NumTraces() - masterAtStart << " and "
        << slaveChannel->NumTraces() - slaveAtStart << " traces since the start";
    EXPECT_TRUE(TMainWindowProbe::Commands().RunChecked);
    EXPECT_EQ(since(*restarting, fromRestarting, bcpLoadData), 1);
    EXPECT_EQ(since(*restarting, fromRestarting, bcpStart), 1);
    for (const uint8_t code : {bcpLoadData, bcpStart, bcpResumeTransfer, bcpStop, bcpWheelRotate_Stop})
      EXPECT_EQ(since(*kept, fromKept, code), 0) << "command " << int{code} << " to the unit that kept running";
    EXPECT_TRUE(TMainWindowProbe::StatusBar()->Panel(3).Text.endsWith(
        QStringLiteral("The GPR restarted and took its settings again.")))
        << TMainWindowProbe::StatusBar()->Panel(3).Text.toStdString();
    EXPECT_TRUE(TDialogScript::Shown().empty()) << TDialogScript::Shown().front().Text.toStdString();
  }
  MainWindow->RunActionClick();
  EXPECT_FALSE(TMainWindowProbe::Commands().RunChecked);
}

// The slave's channel against its master's: position p stands beside the
// master's trace p + 1 and holds the slave's trace measured with it (the
// simulated slave tells for which of its master's traces it measured each),
// or a blank where the slave measured nothing; the traces from measured[from]
// on stand shift places from there. The places that differ (told when report)
// and the blanks expected.
struct TBesideMaster {
  int64_t Differing = 0;
  int64_t Blanks = 0;
};
TBesideMaster SlaveBesideItsMaster(const T2Dview& channel, const radarsim::TRadarSimEngine& slave,
                                   const std::vector<radarsim::TRadarSimEngine::TTriggeredTrace>& measured,
                                   size_t from, int shift, bool report) {
  TBesideMaster out;
  std::vector<uint32_t> expected;  // the slave's trace index at each position, 0 for a blank
  for (size_t k = 0; k < measured.size(); ++k) {
    const int64_t place = int64_t{measured[k].MasterTrace} - 1 + (k >= from ? shift : 0);
    if (place < 0 || place < std::ssize(expected)) {
      if (report) ADD_FAILURE() << "the slave's traces are not in their master's order";
      ++out.Differing;
      return out;
    }
    expected.resize(static_cast<size_t>(place) + 1, 0);
    expected.back() = measured[k].Index;
  }
  out.Blanks = std::count(expected.begin(), expected.end(), 0U);
  if (channel.NumTraces() != std::ssize(expected)) {
    ++out.Differing;
    if (report)
      ADD_FAILURE() << "the slave's channel holds " << channel.NumTraces() << " places, its last trace stands beside "
                    << "its master's trace " << expected.size();
  }
  const int longTrace = channel.Settings()->GetLongTrace();
  const int32_t* raw = channel.RawData.Data();
  if (longTrace <= 0 || !raw) {
    if (report) ADD_FAILURE() << "the slave's channel holds no traces";
    ++out.Differing;
    return out;
  }
  const int64_t positions = std::min<int64_t>(channel.NumTraces(), std::ssize(expected));
  for (int64_t p = 0; p < positions; ++p) {
    const int32_t* trace = raw + static_cast<size_t>(p) * static_cast<size_t>(longTrace);
    const uint32_t index = expected[static_cast<size_t>(p)];
    if (index == 0) {
      if (!std::all_of(trace, trace + longTrace, [](int32_t v) { return v == 0; })) {
        if (report && ++out.Differing <= 5)
          ADD_FAILURE() << "position " << p << " (beside the master's trace " << p + 1
                        << ", when the slave measured nothing) is not blank";
        else if (!report) ++out.Differing;
      }
      continue;
    }
    const std::vector<int32_t> samples = ExpectedSamples(slave.TraceSpecOf(index));
    const auto n = std::min<std::ptrdiff_t>(std::ssize(samples), longTrace);
    if (!std::equal(samples.begin(), samples.begin() + n, trace)) {
      if (report && ++out.Differing <= 5)
        ADD_FAILURE() << "position " << p << " (beside the master's trace " << p + 1
                      << ") does not hold the slave's trace " << index << " measured with it";
      else if (!report) ++out.Differing;
    }
  }
  return out;
}

// The slave of a set of two serial units restarts while the set records and
// is given its settings again and started on its own, its master running on
// meanwhile. Every trace the slave measured stands in its channel beside the
// master's trace it was measured with; the master's positions of the time the
// slave measured nothing stand blank in the slave's channel, and the master's
// channel holds every trace its unit sent, in order. Which master's trace was
// the first after the start reached the unit is known to the program only by
// the master's traces it had taken when the start went out: those still on
// their way then (measured before the start reached the slave, taken after)
// are taken for the start's. The slave's traces after its start stand that
// many places early, all by the same place (none when the master's reader
// kept up; more the further behind a loaded machine held it), never late.
TEST_F(SetUnitRestarts, TheRestartedSlavesTracesStandBesideTheMastersTracesOfTheSameMoment) {
  ASSERT_NO_FATAL_FAILURE(StartProgram(lkSerialBox, 2));
  radarsim::TRadarSimEngine& master = *units[0];
  radarsim::TRadarSimEngine& slave = *units[1];
  master.Configure([](radarsim::TSimConfig& c) { c.TraceIntervalMs = 20; });
  const T2Dview* masterChannel = window->GetView2DByIndx(0);
  const T2Dview* slaveChannel = window->GetView2DByIndx(1);
  ASSERT_NO_FATAL_FAILURE(RecordUntilEachHolds(60));
  // Started again in the middle of the run, the slave measures for its
  // master's traces from its start on.
  slave.Configure([](radarsim::TSimConfig& c) { c.CatchesUpOnStart = false; });
  const size_t fromSlave = slave.Received().size();
  const size_t beforeRestart = slave.TriggeredTraces().size();
  // The master's traces stored at the last look before the program sent the
  // slave its start (it sends it on this thread, between two looks): the
  // master's reader had taken at least these by then.
  const TRadar* slaveRadar = MainWindow->ControlRadar()->SlotRadar(1);
  ASSERT_NE(slaveRadar, nullptr);
  const uint32_t slaveStartsBefore = slaveRadar->StartsOfItsOwn;
  int64_t takenBeforeTheStart = 0;
  slave.Restart();
  ASSERT_TRUE(ServeUntil(
      [&] {
        if (slaveRadar->StartsOfItsOwn == slaveStartsBefore) takenBeforeTheStart = masterChannel->NumTraces();
        return slave.CountReceived(bcpStart) > 1;
      },
      kBound))
      << "the slave was not started again; " << TMainWindowProbe::StatusBar()->Panel(3).Text.toStdString();
  ASSERT_TRUE(ServeUntil([&] { return slave.TriggeredTraces().size() >= beforeRestart + 60; }, kBound))
      << "the slave measures again";
  MainWindow->RunActionClick();
  ASSERT_FALSE(TMainWindowProbe::Commands().RunChecked);
  Application->ProcessMessages();
  EXPECT_TRUE(TDialogScript::Shown().empty()) << TDialogScript::Shown().front().Text.toStdString();
  const std::vector<uint8_t> codes = slave.ReceivedCodes();
  EXPECT_EQ(std::count(codes.begin() + static_cast<std::ptrdiff_t>(fromSlave), codes.end(), bcpStart), 1);

  ExpectChannelHoldsEveryTrace(0);
  const std::vector<radarsim::TRadarSimEngine::TTriggeredTrace> measured = slave.TriggeredTraces();
  ASSERT_GT(measured.size(), beforeRestart + 1);
  ASSERT_GE(beforeRestart, 1U);
  const uint32_t lastBefore = measured[beforeRestart - 1].MasterTrace;
  const uint32_t firstAfter = measured[beforeRestart].MasterTrace;
  ASSERT_GT(firstAfter, lastBefore + 2) << "the slave measured nothing for a while";
  for (const radarsim::TRadarSimEngine::TTriggeredTrace& trace : measured)
    ASSERT_LE(trace.MasterTrace, master.TracesSent()) << "measured with a trace its master sent";
  // The master's traces on their way when the start went out: those from the
  // last look's on (one more: a trace stored is released a moment after)
  // that were measured before the slave's first.
  const int earliest = -static_cast<int>(std::max<int64_t>(int64_t{firstAfter} - takenBeforeTheStart, 1));
  int shift = 1;
  for (int off = 0; off >= earliest && shift == 1; --off)
    if (SlaveBesideItsMaster(*slaveChannel, slave, measured, beforeRestart, off, false).Differing == 0) shift = off;
  if (shift == 1) {
    ADD_FAILURE() << "the slave's traces after its start stand beside no master's traces from " << earliest
                  << " places early to their own";
    shift = 0;
  }
  const TBesideMaster beside = SlaveBesideItsMaster(*slaveChannel, slave, measured, beforeRestart, shift, true);
  EXPECT_EQ(beside.Differing, 0) << "the slave's traces after its start stand " << -shift << " places early";
  EXPECT_EQ(beside.Blanks, int64_t{firstAfter} - lastBefore - 1 + shift)
      << "the blanks are the master's traces of the time the slave measured nothing";
}

// The master of a set of two serial units restarts while the set records and
// measures at once with its defaults, numbering its traces anew; its slave,
// measuring on the master's triggers, kept running. The master's traces wait
// for the check of its load, and those of its defaults take no place; the
// slave's line is read on all the while: its answers to the program's
// questions come (no reply of it is missed since), F2 gets its stop answered,
// and every trace the slave measured with its master's traces of the
// recording's load is stored. A termination signal then ends the program.
TEST_F(SetUnitRestarts, TheSlaveIsReadOnWhileItsMasterRestartsAndEveryTraceOfItIsStored) {
  RecreateApplication();
  ASSERT_NO_FATAL_FAILURE(StartProgram(lkSerialBox, 2));
  radarsim::TRadarSimEngine& master = *units[0];
  radarsim::TRadarSimEngine& slave = *units[1];
  master.Configure([](radarsim::TSimConfig& c) { c.Format = radarsim::tfReadydata3; });
  const T2Dview* slaveChannel = window->GetView2DByIndx(1);
  ASSERT_NO_FATAL_FAILURE(RecordUntilEachHolds(1500));
  // The slave's log, line by line.
  auto SlaveLogLines = [] {
    const TRadar* slaveRadar = MainWindow->ControlRadar()->SlotRadar(1);
    QFile log(slaveRadar ? slaveRadar->Log().FileName() : QString());
    return log.open(QIODevice::ReadOnly) ? QString::fromLatin1(log.readAll()).split(u'\n') : QStringList();
  };
  const size_t masterStarts = master.CountReceived(bcpStart);
  const qsizetype slaveLinesAtRestart = SlaveLogLines().size();
  ASSERT_GT(slaveLinesAtRestart, 0);
  master.Configure([](radarsim::TSimConfig& c) { c.StreamsAtPowerUp = true; });
  const uint32_t masterSentBeforeRestart = master.TracesSent();
  master.Restart();
  ASSERT_TRUE(ServeUntil([&] { return master.CountReceived(bcpStart) > masterStarts; }, kBound))
      << "the master was not started again; " << TMainWindowProbe::StatusBar()->Panel(3).Text.toStdString();
  const int64_t slaveAtStart = slaveChannel->NumTraces();
  ASSERT_TRUE(ServeUntil([&] { return slaveChannel->NumTraces() >= slaveAtStart + 300; }, kBound));
  MainWindow->RunActionClick();
  ASSERT_FALSE(TMainWindowProbe::Commands().RunChecked);
  EXPECT_FALSE(slave.Streaming()) << "the slave was stopped";
  EXPECT_FALSE(master.Streaming()) << "the master was stopped";

  // Every trace the slave measured with its master's traces of the recording
  // (those the master sent before its restart, and since its new start)
  // stands in its channel, each once, in the order measured; none measured
  // with its master's traces of the defaults does. The simulated samples
  // repeat every 4001 traces: a position holds the first trace of its
  // samples after the one before it.
  const uint32_t masterSentBeforeItsStart = master.TracesSent() - master.TracesSentThisRun();
  const std::vector<radarsim::TRadarSimEngine::TTriggeredTrace> sent = slave.TriggeredTraces();
  ASSERT_FALSE(sent.empty());
  std::map<std::vector<int32_t>, std::vector<uint32_t>> byShape;
  std::set<uint32_t> ofTheRecording;
  for (const radarsim::TRadarSimEngine::TTriggeredTrace& trace : sent) {
    byShape[ExpectedSamples(slave.TraceSpecOf(trace.Index))].push_back(trace.Index);
    if (trace.MasterTrace <= masterSentBeforeRestart || trace.MasterTrace > masterSentBeforeItsStart)
      ofTheRecording.insert(trace.Index);
  }
  for (auto& [samples, indexes] : byShape) std::sort(indexes.begin(), indexes.end());
  const int longTrace = slaveChannel->Settings()->GetLongTrace();
  const int32_t* raw = slaveChannel->RawData.Data();
  ASSERT_TRUE(longTrace > 0 && raw);
  ASSERT_FALSE(ofTheRecording.empty());
  // The length of the traces measured with the recording's load.
  const size_t shape = ExpectedSamples(slave.TraceSpecOf(*ofTheRecording.begin())).size();
  const size_t n = std::min(shape, static_cast<size_t>(longTrace));
  std::set<uint32_t> stored;
  uint32_t before = 0;
  int64_t wrong = 0;
  for (int64_t k = 0; k < slaveChannel->NumTraces(); ++k) {
    const int32_t* trace = raw + static_cast<size_t>(k) * static_cast<size_t>(longTrace);
    if (std::all_of(trace, trace + longTrace, [](int32_t v) { return v == 0; })) continue;
    std::vector<int32_t> samples(trace, trace + n);
    samples.resize(shape, 0);
    const auto found = byShape.find(samples);
    const auto next = found == byShape.end() ? std::vector<uint32_t>::const_iterator{}
                                             : std::upper_bound(found->second.cbegin(), found->second.cend(), before);
    if (found == byShape.end() || next == found->second.cend()) {
      if (++wrong <= 5)
        ADD_FAILURE() << "position " << k << " holds " << (found == byShape.end() ? "no trace of the slave's" : "a trace of the slave's again or out of its order")
                      << " (after its trace " << before << ")";
      continue;
    }
    before = *next;
    stored.insert(*next);
    if (!ofTheRecording.count(*next) && ++wrong <= 5)
      ADD_FAILURE() << "position " << k << " holds the slave's trace " << *next
                    << ", measured with its master's defaults";
  }
  EXPECT_EQ(wrong, 0);
  int64_t missing = 0;
  std::string which;
  for (const uint32_t index : ofTheRecording)
    if (!stored.count(index)) {
      if (++missing <= 20) which += " " + std::to_string(index);
    }
  EXPECT_EQ(missing, 0) << "of " << ofTheRecording.size() << " traces the slave sent:" << which;
  // No question to the slave went unanswered since the master restarted, the
  // stop's included.
  const QStringList missed = SlaveLogLines().mid(slaveLinesAtRestart - 1).filter(
      QStringLiteral(" Not received request"));
  EXPECT_TRUE(missed.isEmpty()) << "a reply missed: " << missed.join(u'\n').toStdString();

  // The program ends within seconds of the signal (a bound far above what
  // a loaded machine takes, far below a reader held at its hand-over).
  Application->Initialize();
  const auto signalled = std::chrono::steady_clock::now();
  ASSERT_EQ(raise(SIGTERM), 0);
  ASSERT_TRUE(ServeUntil([] { return Application->Terminated(); }, kBound)) << "the program did not end";
  // The program's end: its loop left, its application object goes with its
  // windows, radars and readers.
  RecreateApplication();
  const auto took = std::chrono::steady_clock::now() - signalled;
  EXPECT_LT(took, std::chrono::seconds(3))
      << "the program ended " << std::chrono::duration<double>(took).count() << " s after the signal";
}

// The master of a set of two serial units restarts while the set records and
// streams at once with its defaults; a termination signal comes while the
// program has yet to give it its load again (its traces take no positions,
// the slave's line is read on). The signal stops and saves the recording,
// both units are stopped, and the program ends within seconds of it: no
// reader waits at its hand-over for a master whose traces take no positions
// (a bound far above what a loaded machine takes, far below a minute).
TEST_F(SetUnitRestarts, ASignalWhileTheMasterRestartsEndsTheProgramWithinSeconds) {
  RecreateApplication();
  ASSERT_NO_FATAL_FAILURE(StartProgram(lkSerialBox, 2));
  radarsim::TRadarSimEngine& master = *units[0];
  radarsim::TRadarSimEngine& slave = *units[1];
  master.Configure([](radarsim::TSimConfig& c) { c.Format = radarsim::tfReadydata3; });
  ASSERT_NO_FATAL_FAILURE(RecordUntilEachHolds(500));
  master.Configure([](radarsim::TSimConfig& c) { c.StreamsAtPowerUp = true; });
  master.Restart();
  // The master streams its defaults; the slave measures with them.
  ASSERT_TRUE(ServeUntil([&] { return master.TracesSentThisRun() >= 100; }, kBound));
  const TRadar* slaveRadar = MainWindow->ControlRadar()->SlotRadar(1);
  ASSERT_NE(slaveRadar, nullptr);
  const QString slaveLog = slaveRadar->Log().FileName();
  const auto logLines = [&slaveLog] {
    QFile log(slaveLog);
    return log.open(QIODevice::ReadOnly) ? QString::fromLatin1(log.readAll()).split(u'\n') : QStringList();
  };
  const qsizetype linesBefore = logLines().size();
  ASSERT_GT(linesBefore, 0);

  Application->Initialize();
  const auto signalled = std::chrono::steady_clock::now();
  ASSERT_EQ(raise(SIGTERM), 0);
  ASSERT_TRUE(ServeUntil([] { return Application->Terminated(); }, kBound)) << "the program did not end";
  EXPECT_TRUE(TDialogScript::Shown().empty()) << TDialogScript::Shown().front().Text.toStdString();
  RecreateApplication();
  const auto took = std::chrono::steady_clock::now() - signalled;
  EXPECT_LT(took, std::chrono::seconds(3))
      << "the program ended " << std::chrono::duration<double>(took).count() << " s after the signal";
  EXPECT_GT(slave.CountReceived(bcpStop), 0u) << "the slave was told to stop";
  EXPECT_FALSE(slave.Streaming()) << "the slave was stopped";
  // Its stop was answered in time: its line was read on.
  const QStringList missed = logLines().mid(linesBefore - 1).filter(QStringLiteral(" Not received request"));
  EXPECT_TRUE(missed.isEmpty()) << "a reply missed: " << missed.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Links, SetRecordingStop, testing::Values(lkSerialBox, lkOneTcp),
                         [](const testing::TestParamInfo<TLink>& info) {
                           return info.param == lkSerialBox ? "FiveSerialRadars" : "OneTcpRadar";
                         });

}  // namespace set_recording_stop_test
