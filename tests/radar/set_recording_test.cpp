// A set of five radars recording at full rate, a master and four slaves sending a
// trace every millisecond, on pseudo-terminals and on loopback TCP, through the
// real readers and the master/slave hand-over: every trace each unit sent ends up
// in its radar's channel, in the order sent, none twice. The machine may be slow
// (the units then run ahead of the readers); nothing here measures time, the
// bound only ends a run that hangs.

#include "profiledata/setting_data.h"
#include "radar/radar_link_state.h"
#include "radar/radar_set.h"
#include "radar/radar_w.h"
#include "radar/tcp_probe.h"
#include "tests/radar/link_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>

namespace set_recording_test {

constexpr int kUnits = 5;
// A second and a half of traces per unit.
constexpr uint32_t kTraces = 1500;
constexpr std::chrono::milliseconds kRunBound{180000};
const QString kHost = QStringLiteral("127.0.0.1");
const TTcpProbeTimeouts kProbe{5000, 1000};

radarsim::TSimConfig Unit(int slot) {
  radarsim::TSimConfig c;
  c.MasterSlaveMode = slot == 0 ? 1 : 2;
  c.Channel = static_cast<uint8_t>(slot);
  c.RadarCount = kUnits;
  c.SerialNumber = static_cast<uint16_t>(900 + slot);
  c.DeviceType = 8;
  c.TraceIntervalMs = 1;
  // The master measures kTraces times; the slaves measure with it.
  if (slot == 0) c.TraceLimit = kTraces;
  return c;
}

// The unit's trace number of stored samples: each trace of the simulator has its
// own first sample, and the rest must match that trace (0: no trace of the unit).
class TTraceIndex {
public:
  explicit TTraceIndex(const radarsim::TRadarSimEngine& unit) : unit_(unit) {
    for (uint32_t i = 1; i <= kTraces + 50; ++i) byFirst_[ExpectedSamples(unit.TraceSpecOf(i))[0]] = i;
  }
  uint32_t Of(const std::vector<int32_t>& stored) const {
    const auto it = byFirst_.find(stored.empty() ? 0 : stored[0]);
    if (it == byFirst_.end()) return 0;
    const std::vector<int32_t> expected = ExpectedSamples(unit_.TraceSpecOf(it->second));
    if (expected.size() > stored.size() || !std::equal(expected.begin(), expected.end(), stored.begin())) return 0;
    return it->second;
  }

private:
  const radarsim::TRadarSimEngine& unit_;
  std::map<int32_t, uint32_t> byFirst_;
};

// A recording window that files the samples of every trace under its radar's slot.
class TSetRecording : public IRecordingWindow {
public:
  TTraceStored PaintLastTrace(const TTraceHandOver& trace) override {
    const int slot = control ? control->GetIndexRadar(&trace.Radar) : -1;
    // One store that takes long: a page fault, a grown block, a descheduled reader.
    if (slot == slowSlot && Count(slot) == slowAfter) std::this_thread::sleep_for(slowStore);
    std::vector<int32_t> samples(trace.Samples.begin(), trace.Samples.begin() + std::min<size_t>(trace.Samples.size(), 256));
    size_t count = 0;
    {
      std::lock_guard guard(lock_);
      traces_[slot].push_back(std::move(samples));
      count = traces_[slot].size();
    }
    if (onStore) onStore(slot, count);
    TTraceStored stored = Unchanged(trace);
    stored.Stored = true;
    return stored;
  }
  int32_t Channel0LongTrace() const override { return longTrace; }
  size_t Count(int slot) const {
    std::lock_guard guard(lock_);
    const auto it = traces_.find(slot);
    return it == traces_.end() ? 0 : it->second.size();
  }
  std::vector<std::vector<int32_t>> Traces(int slot) const {
    std::lock_guard guard(lock_);
    const auto it = traces_.find(slot);
    return it == traces_.end() ? std::vector<std::vector<int32_t>>{} : it->second;
  }

  const TControlRadar* control = nullptr;
  std::atomic<int32_t> longTrace{0};
  // Called on the storing thread after each trace, with the channel's count.
  std::function<void(int slot, size_t count)> onStore;
  int slowSlot = -1;
  size_t slowAfter = 0;
  std::chrono::milliseconds slowStore{0};

private:
  mutable std::mutex lock_;
  std::map<int, std::vector<std::vector<int32_t>>> traces_;
};

class TSetShell : public TFakeRadarShell {
public:
  TSettingData* ActiveChannelFor(const TRadar& radar) const override {
    const int slot = control ? control->GetIndexRadar(&radar) : -1;
    return curChildWindow && slot >= 0 ? curChildWindow->ChannelSettings(slot) : nullptr;
  }
  const TControlRadar* control = nullptr;
};

class RadarSetRecording : public ::testing::Test {
protected:
  void SetUp() override {
    shell.control = &set.ControlRadar;
    shell.curChildWindow = &window;
    recording.control = &set.ControlRadar;
    AutoNumChannalRadar = 0;
    NewViewChannalCount = 1;
    MasterHandOverRunning = false;
    for (int k = 0; k < kUnits; ++k) window.AddChannel(k).SetOverStep(5);
  }
  void TearDown() override {
    set.ActiveRadar.RadarFree();
    // The master unit goes first: its slaves stop following it before.
    for (const auto& pty : ptys) pty->Engine().FollowTriggersOf(nullptr);
    for (const auto& tcp : tcps) tcp->Engine().FollowTriggersOf(nullptr);
  }

  // Starts every radar of the set into the recording and checks, once the master
  // has sent all its traces and every channel holds as many, that each channel
  // holds exactly its unit's traces 1 .. kTraces in order.
  void RecordAndCheck(const std::vector<radarsim::TRadarSimEngine*>& units) {
    ASSERT_EQ(set.ControlRadar.GetCountPluginRadars(), kUnits);
    ASSERT_EQ(set.ControlRadar.GetMasterChannal(), 0);
    for (int k = 1; k < kUnits; ++k) units[static_cast<size_t>(k)]->FollowTriggersOf(units[0]);
    recording.longTrace = window.ChannelSettings(0)->GetLongTrace();
    shell.Record(&recording);
    set.ControlRadar.StartAllRadarGetData();

    auto allStored = [&] {
      if (meanwhile) meanwhile();
      for (int k = 0; k < kUnits; ++k)
        if (recording.Count(k) < kTraces) return false;
      return !units[0]->Streaming();
    };
    const bool complete = ProcessMessagesUntil(allStored, kRunBound);
    auto handOversIdle = [&] {
      for (int k = 0; k < kUnits; ++k)
        if (set.ControlRadar.SlotRadar(k)->GetCommThread()->FRunPaintLastTrace) return false;
      return true;
    };
    ASSERT_TRUE(ProcessMessagesUntil(handOversIdle, kLinkBound));
    for (int k = 0; k < kUnits; ++k) {
      SCOPED_TRACE(testing::Message() << "slot " << k);
      EXPECT_EQ(units[static_cast<size_t>(k)]->TracesSent(), kTraces) << "the unit measured with its master";
      const TTraceIndex index(*units[static_cast<size_t>(k)]);
      std::vector<uint32_t> stored;
      for (const std::vector<int32_t>& samples : recording.Traces(k)) stored.push_back(index.Of(samples));
      // The first trace out of place says what went wrong: lost, repeated or foreign.
      size_t at = 0;
      while (at < stored.size() && stored[at] == at + 1) ++at;
      EXPECT_EQ(at, kTraces) << (at < stored.size() ? (stored[at] == 0      ? "a trace that is not the unit's"
                                                       : stored[at] <= at ? "a trace stored again"
                                                                          : "traces lost")
                                                    : "traces missing at the end")
                             << " at position " << at + 1 << " (" << (at < stored.size() ? stored[at] : 0) << ")";
      EXPECT_EQ(stored.size(), kTraces);
    }
    EXPECT_TRUE(complete) << "the run did not end";
  }

  std::vector<radarsim::TRadarSimEngine*> StartSerialSet() {
    std::vector<radarsim::TRadarSimEngine*> units;
    for (int k = 0; k < kUnits; ++k) {
      ptys.push_back(std::make_unique<radarsim::TPtyRadarSim>(Unit(k)));
      EXPECT_TRUE(ptys.back()->Ok());
      units.push_back(&ptys.back()->Engine());
    }
    for (const auto& pty : ptys) EXPECT_TRUE(set.ActiveRadar.CreateRadar(QString::fromStdString(pty->SlavePath())));
    shell.hasCurrentChild = true;
    set.FinishSet();
    return units;
  }

  // Run on the test's thread while the recording runs.
  std::function<void()> meanwhile;
  TProgramFolderScope folder;
  TSetShell shell;
  THooksScope hooks{&shell, nullptr};
  TFakeSetWindow window;
  TSetRecording recording;
  // The units outlive the set, whose radars are freed first.
  std::vector<std::unique_ptr<radarsim::TPtyRadarSim>> ptys;
  std::vector<std::unique_ptr<radarsim::TTcpRadarSim>> tcps;
  TRadarSet set;
};

TEST_F(RadarSetRecording, FiveSerialRadarsKeepEveryTraceInOrder) { RecordAndCheck(StartSerialSet()); }

// A slave whose store of one trace takes longer than its master waits for it: the
// master waits on while the slave's unit delivers, rather than release the next
// position over the unfinished one (the slave's traces would then be stored one
// position late and its last one dropped).
TEST_F(RadarSetRecording, ASlowStoreOfOneSlaveLosesNothing) {
  recording.slowSlot = 2;
  recording.slowAfter = 100;
  recording.slowStore = std::chrono::milliseconds(700);
  RecordAndCheck(StartSerialSet());
}

// Slaves slow to answer: the set starts its radars one after the other, the
// master first, and its units answer each command of the start 100 ms late, so
// the master's first traces come seconds before the last slave is started. The
// slaves answered the stops of the set building: until its start goes out a
// slave's unit is silent and stopped, yet it is still to come, not gone. Storing
// its last trace in its place would put a trace it never sent first in its channel
// and every later one a position late.
TEST_F(RadarSetRecording, SlavesStartedLateLoseNothing) {
  const std::vector<radarsim::TRadarSimEngine*> units = StartSerialSet();
  for (int k = 1; k < kUnits; ++k)
    units[static_cast<size_t>(k)]->Configure([](radarsim::TSimConfig& c) { c.ReplyDelayMs = 100; });
  RecordAndCheck(units);
}

// A slave's unit falls silent in the middle of the recording (a stalled link,
// a loaded machine that does not run the unit's side) for longer than the
// reader's silence limit, and then delivers what it measured meanwhile. Its
// master does not wait for it all that time and records on; the slave's
// channel is not given anything in its place (its last trace again, or a trace
// it has not sent yet) and later fills the positions it owes with its own
// traces, every one in order.
TEST_F(RadarSetRecording, ASlaveSilentForAWhileStoresOnlyItsOwnTraces) {
  const std::vector<radarsim::TRadarSimEngine*> units = StartSerialSet();
  constexpr int kQuiet = 3;
  radarsim::TRadarSimEngine& quiet = *units[kQuiet];
  std::atomic<size_t> masterAtSilence{0};
  recording.onStore = [&](int slot, size_t count) {
    if (slot == kQuiet && count == 100) {
      quiet.SetSilent(true);
      masterAtSilence = std::max<size_t>(recording.Count(0), 1);
    }
  };
  // The master records a few positions past the slave's silence limit first.
  meanwhile = [&] {
    const TRadar* slave = set.ControlRadar.SlotRadar(kQuiet);
    if (masterAtSilence > 0 && slave->noDataCounter < 0 && recording.Count(0) >= masterAtSilence + 3) {
      quiet.SetSilent(false);
      masterAtSilence = 0;
    }
  };
  RecordAndCheck(units);
}

TEST_F(RadarSetRecording, FiveTcpRadarsKeepEveryTraceInOrder) {
  // The program reaches one radar over TCP; the set is put together here as the
  // set building would from the units' answers, each radar on a connection of
  // its own.
  std::vector<radarsim::TRadarSimEngine*> units;
  for (int k = 0; k < kUnits; ++k) {
    tcps.push_back(std::make_unique<radarsim::TTcpRadarSim>(Unit(k)));
    ASSERT_TRUE(tcps.back()->Ok());
    units.push_back(&tcps.back()->Engine());
    shell.probeResult.reset();
    shell.wifiPort = tcps.back()->Port();
    ASSERT_NE(CheckTcpRadar(kHost, tcps.back()->Port(), kProbe), nullptr);
    auto* radar = new TRadarW(nullptr, kHost, tcps.back()->Port());
    set.ActiveRadar.RadarAdd(radar);
    ASSERT_TRUE(RunCommands(*radar, {bcpGetVersion, bcpGetMaxPerfomace}));
    radar->SetModeRadar(k == 0 ? TRadarRole::master : TRadarRole::slave);
    set.ControlRadar.AddRadarToChanal(k, radar);
  }
  shell.hasCurrentChild = true;
  RecordAndCheck(units);
}

}  // namespace set_recording_test
