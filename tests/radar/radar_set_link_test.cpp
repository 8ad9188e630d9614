// A radar set of simulated units on pseudo-terminals and loopback TCP: the query
// sequences on the wire, the slot mapping by channel (also the automatic numbering),
// the set test with mixed serial and TCP radars, the multi-radar mode, the
// restoring of a single-board-computer radar, and the start, stop and resume of a
// whole set with the traces of each radar in its own channel slot.

#include "profiledata/setting_data.h"
#include "radar/radar_link_state.h"
#include "radar/radar_messages.h"
#include "radar/radar_set.h"
#include "radar/radar_set_param_reserving.h"
#include "radar/tcp_probe.h"
#include "tests/radar/link_test_support.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using TCodes = std::vector<uint8_t>;

const QString kHost = QStringLiteral("127.0.0.1");
const TTcpProbeTimeouts kProbe{5000, 1000};

// The order counts, because MatchCommands walks this list from front to back. The pings in it are
// steps of the query sequence, yet a ping the reader sends by itself at that point satisfies them
// as well.
const TCodes kSerialQueries = {bcpStop,          bcpStop,         bcpReadSerNum,      bcpPing2,
                               bcpGetVersion,    bcpGetSlowRamp,  bcpGetMaxPerfomace, bcpGetMasterSlaveStt,
                               bcpGetEepromStorage, bcpGetPerfomanceDelay, bcpPing2, bcpGetMSmode, bcpPing2};
// Unlike the serial list, the master/slave query comes before the performance query here, and
// neither the performance delay nor the MS mode is asked.
const TCodes kWiFiQueries = {bcpStop,       bcpStop,        bcpReadSerNum,        bcpPing2,           bcpGetVersion,
                             bcpGetSlowRamp, bcpGetMasterSlaveStt, bcpGetMaxPerfomace, bcpGetEepromStorage, bcpPing2};
// One status query stands where the other two lists begin with two stops; from the serial number
// on, the sequence equals the Wi-Fi one.
const TCodes kBoardQueries = {bcpGetStatus,   bcpReadSerNum,        bcpPing2,           bcpGetVersion,      bcpGetSlowRamp,
                              bcpGetMasterSlaveStt, bcpGetMaxPerfomace, bcpGetEepromStorage, bcpPing2};

// What a reader sends on its own: pings on a quiet line, acknowledgements of
// traces, steps of the unit's performance delay.
bool ReadersOwn(uint8_t code) { return code == bcpPing2 || code == bcpAckofReceipt || code == bcpStepPerfomanceDelay; }

// How far the commands a unit received from `from` on follow the expected ones in
// order, with only the reader's own commands between them: the number matched, or
// an error.
struct TMatch {
  // Doubles as the index of the next expected code, so it equals the size of the list once
  // everything has come.
  size_t Matched = 0;
  // Empty as long as nothing contradicts the expected list. Missing commands are no error here;
  // they show as a Matched that is too small.
  QString Error;
};
// A single greedy pass. With {bcpStop, bcpPing2} expected, the received stop, acknowledgement,
// ping, ping gives Matched 2 and no error: the acknowledgement and the second ping are skipped as
// the reader's own. Once the list is used up, a further command that is not the reader's own is
// still an error, so the match also proves that nothing extra was sent.
TMatch MatchCommands(const std::vector<radarsim::TSimCommand>& received, size_t from, const TCodes& expected) {
  TMatch m;
  for (size_t k = from; k < received.size(); ++k) {
    const radarsim::TSimCommand& command = received[k];
    // Tested before ReadersOwn, because the expected lists contain pings themselves; the other way
    // round those entries would be skipped and the match would stall there.
    if (m.Matched < expected.size() && command.Code == expected[m.Matched]) {
      // The parameters are compared for this query alone; for the other codes a test that cares
      // about them uses ParamsOf.
      if (command.Code == bcpGetEepromStorage && command.Params != radarsim::TBytes{0, 4, 0})
        m.Error = QStringLiteral("the device-box query has other parameters");
      ++m.Matched;
    } else if (!ReadersOwn(command.Code)) {
      // The number reported is the position in the whole received list, not counted from `from`.
      // An expected code of -1 means the list was already complete and this command is surplus.
      m.Error = QStringLiteral("command %1 is %2 where %3 was expected")
                    .arg(k)
                    .arg(command.Code)
                    .arg(m.Matched < expected.size() ? int{expected[m.Matched]} : -1);
    }
    if (!m.Error.isEmpty()) break;
  }
  return m;
}

// The unit receives exactly the expected commands (the last ones may still be on
// their way when the sender returns).
void ExpectCommands(const radarsim::TRadarSimEngine& sim, size_t from, const TCodes& expected) {
  // An error ends the wait as well, since commands that come later cannot mend a wrong order.
  auto settled = [&](const radarsim::TRadarSimEngine& s) {
    const TMatch m = MatchCommands(s.Received(), from, expected);
    return m.Matched == expected.size() || !m.Error.isEmpty();
  };
  sim.WaitUntil(settled, kLinkBound);
  // Matched afresh instead of using the result of the wait, so that a timeout is reported as the
  // number of commands that did arrive.
  const TMatch m = MatchCommands(sim.Received(), from, expected);
  EXPECT_TRUE(m.Error.isEmpty()) << m.Error.toStdString();
  EXPECT_EQ(m.Matched, expected.size()) << "commands missing";
}

// The parameters of the first command of that code from `from` on.
radarsim::TBytes ParamsOf(const radarsim::TRadarSimEngine& sim, size_t from, uint8_t code) {
  // Works on one copy of the list, so the loop is not disturbed by commands the unit receives
  // meanwhile.
  const std::vector<radarsim::TSimCommand> received = sim.Received();
  for (size_t k = from; k < received.size(); ++k)
    if (received[k].Code == code) return received[k].Params;
  // A command that was not found looks the same as one sent without parameters, so compare the
  // result with a non-empty value to prove that the command came.
  return {};
}

// The modes as the set test counts them: 0 is a single radar, 1 a master, 2 a slave. Channels
// count from 0, so a set of three uses 0 to 2 with a count of 3. Whatever is not set here keeps
// the simulator's default, and some tests expect those defaults.
radarsim::TSimConfig Unit(uint8_t mode, uint8_t channel, uint8_t count, uint16_t serial, uint8_t type = 2) {
  radarsim::TSimConfig c;
  c.MasterSlaveMode = mode;
  c.Channel = channel;
  c.RadarCount = count;
  c.SerialNumber = serial;
  c.RadarType = type;
  return c;
}

// The channel settings of a radar: the window's channel in the radar's slot of the
// channel set, as the main window finds it.
class TSetShell : public TFakeRadarShell {
public:
  TSettingData* ActiveChannelFor(const TRadar& radar) const override {
    // Without a control radar the slot is -1 and the radar gets no channel settings, just as when
    // no window is set or the radar is in no slot.
    const int slot = control ? control->GetIndexRadar(&radar) : -1;
    return curChildWindow && slot >= 0 ? curChildWindow->ChannelSettings(slot) : nullptr;
  }
  const TControlRadar* control = nullptr;
};

// A recording window that files every trace under the channel slot of its radar.
class TSlotRecordingWindow : public IRecordingWindow {
public:
  // The slot is looked up when the trace arrives, so the filing follows the set as it stands then.
  // A trace that comes while no control radar is set goes under -1, which makes a comparison of
  // Slots() with the expected slots fail instead of losing the trace unseen.
  TTraceStored PaintLastTrace(const TTraceHandOver& trace) override {
    const int slot = control ? control->GetIndexRadar(&trace.Radar) : -1;
    // Zeroed first, because a trace may have fewer samples than the array; the rest then has a
    // defined value. Samples beyond the array's size are cut off.
    TLastArray samples{};
    std::copy_n(trace.Samples.begin(), std::min(trace.Samples.size(), samples.size()), samples.begin());
    std::lock_guard guard(lock_);
    traces_[slot].push_back(samples);
    // The answer starts from the unchanged values of the trace and reports just that it was
    // stored.
    TTraceStored stored = Unchanged(trace);
    stored.Stored = true;
    return stored;
  }
  int32_t Channel0LongTrace() const override { return longTrace; }
  // Returns a copy made under the lock, so a test can go through it while further traces are
  // filed. A slot without traces gives an empty list and is not created in the map, which would
  // otherwise make it appear in Slots().
  std::vector<TLastArray> Traces(int slot) const {
    std::lock_guard guard(lock_);
    const auto it = traces_.find(slot);
    return it == traces_.end() ? std::vector<TLastArray>{} : it->second;
  }
  // Ascending, as the map is ordered by slot, so the result can be compared directly with a list
  // such as {0, 1, 2}.
  std::vector<int> Slots() const {
    std::lock_guard guard(lock_);
    std::vector<int> filled;
    for (const auto& entry : traces_) filled.push_back(entry.first);
    return filled;
  }

  const TControlRadar* control = nullptr;
  // Atomic because it is read outside the lock that guards the traces.
  std::atomic<int32_t> longTrace{0};

private:
  mutable std::mutex lock_;
  std::map<int, std::vector<TLastArray>> traces_;
};

// Ties the fake shell, the fake window and the recording window to one radar set, so all of them
// resolve slots through the same ControlRadar. A test adds units, creates their radars one by one
// and then calls FinishSet, which checks the set and announces it by messages; the test has to
// process these before it looks at their effect.
class RadarSetLink : public ::testing::Test {
protected:
  void SetUp() override {
    shell.control = &set.ControlRadar;
    shell.curChildWindow = &window;
    recording.control = &set.ControlRadar;
    // These two are globals that outlive the fixture, so a value left by an earlier test would
    // change the numbering or the channel count of the next.
    AutoNumChannalRadar = 0;
    NewViewChannalCount = 1;
  }
  // Frees the radars while the shell, the windows and the simulated units still exist.
  void TearDown() override { set.ActiveRadar.RadarFree(); }
  // The index of a unit is the order in which it was added, not its channel. The reference stays
  // valid when more units are added, since the vector holds pointers and the units themselves do
  // not move.
  radarsim::TPtyRadarSim& AddPty(radarsim::TSimConfig config) {
    ptys.push_back(std::make_unique<radarsim::TPtyRadarSim>(std::move(config)));
    EXPECT_TRUE(ptys.back()->Ok());
    return *ptys.back();
  }
  QString PathOf(size_t k) const { return QString::fromStdString(ptys[k]->SlavePath()); }
  // Creates the serial radar of pseudo-terminal k.
  bool CreatePty(size_t k) { return set.ActiveRadar.CreateRadar(PathOf(k)); }
  // Starts a TCP unit and probes it, as the main window does before it creates the radar.
  radarsim::TRadarSimEngine& StartTcp(radarsim::TSimConfig config, radarsim::TBytes greeting) {
    // Replaces the unit of an earlier call, which is destroyed here; an engine reference returned
    // for it must not be used afterwards.
    tcp = std::make_unique<radarsim::TTcpRadarSim>(std::move(config), std::move(greeting));
    EXPECT_TRUE(tcp->Ok());
    // Cleared before the probe, so that a result found later belongs to this unit and not to the
    // one before.
    shell.probeResult.reset();
    shell.wifiPort = tcp->Port();
    EXPECT_NE(CheckTcpRadar(kHost, tcp->Port(), kProbe), nullptr);
    return tcp->Engine();
  }
  TRadar* Slot(int k) const { return set.ActiveRadar.SlotRadar(k); }
  // Needs a radar in that slot, since the pointer is followed without a check.
  QString LogOf(int slot) const { return Slot(slot)->Log().FileName(); }

  // Members are destroyed in reverse order: the set goes first, then the units, and the windows,
  // hooks, shell and folder after them. Keep new members that the radars use above the set.
  TProgramFolderScope folder;
  TSetShell shell;
  THooksScope hooks{&shell, nullptr};
  TFakeSetWindow window;
  TSlotRecordingWindow recording;
  // The units outlive the set, whose radars are freed first.
  std::vector<std::unique_ptr<radarsim::TPtyRadarSim>> ptys;
  std::unique_ptr<radarsim::TTcpRadarSim> tcp;
  TRadarSet set;
};

TEST_F(RadarSetLink, ThreeSerialRadarsAreQueriedAndPlacedByTheirChannels) {
  radarsim::TSimConfig master = Unit(1, 0, 3, 101);
  master.Xoffset = 15;
  master.Yoffset = -2;
  AddPty(master);
  // Added out of channel order on purpose: unit 1 has channel 2 and unit 2 has channel 1, so a
  // placement by order of creation would fail the checks below.
  AddPty(Unit(2, 2, 3, 103));
  AddPty(Unit(2, 1, 3, 102));
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(CreatePty(k));
    ExpectCommands(ptys[k]->Engine(), 0, kSerialQueries);
  }
  EXPECT_EQ(Slot(0)->strComNumber, PathOf(0));
  // Unit 2 reported channel 1 and therefore sits in slot 1, although it was created last.
  EXPECT_EQ(Slot(1)->strComNumber, PathOf(2));
  EXPECT_EQ(Slot(2)->strComNumber, PathOf(1));
  EXPECT_EQ(shell.currentRadar, Slot(0));
  EXPECT_EQ(shell.countRadarFromMaster, 3) << "the master reports the size of the set";
  EXPECT_TRUE(LogContains(LogOf(2), QStringLiteral("NumChannalRadar=2 Time=")));
  EXPECT_TRUE(LogContains(LogOf(2), QStringLiteral("Create USBRadar: ") + PathOf(1)));

  // The window needs settings for the three slots before FinishSet, because the master's offsets
  // are checked in them afterwards.
  for (int k = 0; k < 3; ++k) window.AddChannel(k);
  shell.hasCurrentChild = true;
  set.FinishSet();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return !shell.currentChild.messages.empty(); }, kLinkBound));
  EXPECT_EQ(shell.currentChild.Messages(WM_RADARSLOADED).size(), 1u);
  EXPECT_EQ(shell.modeSystemRadars, msrArrayRadar);
  EXPECT_EQ(NewViewChannalCount, 3);
  // Goes over all five slots, so the empty slots 3 and 4 must agree too.
  for (int k = 0; k < 5; ++k) EXPECT_EQ(set.ControlRadar.SlotRadar(k), Slot(k)) << k;
  EXPECT_EQ(set.ControlRadar.GetMasterChannal(), 0);
  EXPECT_EQ(window.channelVisible, (std::array<std::optional<bool>, 5>{true, true, true, false, false}));
  EXPECT_EQ(window.deviceType, tdBox02) << "the box the units reported";
  // Unit() sets no device serial, so this is the simulator's default.
  EXPECT_EQ(window.deviceSerial, 12345);
  // The master's offsets arrive multiplied by 100: 15 becomes 1500, and -2 becomes -200 with its
  // sign kept.
  EXPECT_EQ(window.ChannelSettings(0)->GetStartXShift(), 1500);
  EXPECT_EQ(window.ChannelSettings(0)->GetStartYShift(), -200);
  EXPECT_EQ(set.ControlRadar.GetListRadar(), QStringLiteral("Box02"));
}

TEST_F(RadarSetLink, TwoRadarsOfDifferentTimeWindowsWorkAsADualFrequencySet) {
  AddPty(Unit(1, 0, 2, 201, Unit02));
  AddPty(Unit(2, 1, 2, 202, Unit03));
  // The slave is created first, so slot 0 is filled second and the current radar cannot simply be
  // the first one created.
  ASSERT_TRUE(CreatePty(1));
  ASSERT_TRUE(CreatePty(0));
  EXPECT_EQ(shell.currentRadar, Slot(0)) << "the radar of slot 0, whichever came first";
  shell.hasCurrentChild = true;
  set.FinishSet();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return !shell.currentChild.messages.empty(); }, kLinkBound));
  // Two units of different types give this mode, while the three units of one type in the test
  // above make an array.
  EXPECT_EQ(shell.modeSystemRadars, msrDualFreqience);
  EXPECT_EQ(set.ControlRadar.SlotRadar(0)->RadarType(), Unit02);
  EXPECT_EQ(set.ControlRadar.SlotRadar(1)->RadarType(), Unit03);
}

TEST_F(RadarSetLink, ASetIsNotAnnouncedUntilEveryRadarTheMasterCountsIsThere) {
  AddPty(Unit(1, 0, 3, 301));
  AddPty(Unit(2, 1, 3, 302));
  AddPty(Unit(2, 2, 3, 303));
  // Two of the three units the master counts; the third is left out until the error has been seen.
  ASSERT_TRUE(CreatePty(0));
  ASSERT_TRUE(CreatePty(1));
  shell.hasCurrentChild = true;
  shell.settingsVisible = true;
  set.FinishSet();
  // The failure is announced to the shell by this message; the child window and the settings
  // window must stay without any.
  ASSERT_TRUE(ProcessMessagesUntil([&] { return !shell.Messages(WM_GPRSTATUS).empty(); }, kLinkBound));
  EXPECT_EQ(shell.strErrorCreateRadar, QStringLiteral(" Error"));
  EXPECT_TRUE(shell.currentChild.messages.empty());
  EXPECT_TRUE(shell.settings.messages.empty());
  EXPECT_FALSE(set.ControlRadar.Active());
  EXPECT_TRUE(LogContains(LogOf(0), QStringLiteral("Error :  CountActiveRadar=2<> CountRadarFromMaster=3")));

  // The two radars already created are kept. Adding the third and calling FinishSet again is
  // enough to clear the error and load the set.
  ASSERT_TRUE(CreatePty(2));
  set.FinishSet();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return !shell.currentChild.messages.empty(); }, kLinkBound));
  EXPECT_EQ(shell.strErrorCreateRadar, QString());
  EXPECT_EQ(shell.settings.Messages(WM_RADARSLOADED).size(), 1u);
  EXPECT_EQ(set.ControlRadar.GetCountPluginRadars(), 3);
  EXPECT_EQ(shell.modeSystemRadars, msrArrayRadar);
}

TEST_F(RadarSetLink, RadarsThatDoNotAnswerTheChannelQueryAreNumberedAutomatically) {
  radarsim::TSimConfig lost = Unit(0, 255, 1, 401);  // answers, but without a channel
  AddPty(lost);
  ASSERT_TRUE(CreatePty(0));
  ASSERT_NE(Slot(0), nullptr);
  EXPECT_TRUE(LogContains(LogOf(0), QStringLiteral("Error: No return NumChannalRadar Time Out=500ms")));
  EXPECT_EQ(Slot(0)->CountRadarInArray(), 1);
  // Empties slot 0 for the second half, which creates a new pair. The first unit stays in the
  // list, so the pair has the indices 1 and 2.
  set.ActiveRadar.RadarFree();

  radarsim::TSimConfig master = Unit(1, 0, 2, 402);
  // Configured with channel 0 like the master, so its place in slot 1 can come only from the
  // automatic numbering.
  radarsim::TSimConfig slave = Unit(2, 0, 2, 403);
  master.Unanswered = slave.Unanswered = {bcpGetMasterSlaveStt};
  AddPty(master);
  AddPty(slave);
  ASSERT_TRUE(CreatePty(1));
  ASSERT_TRUE(CreatePty(2));
  ASSERT_NE(Slot(1), nullptr) << "the second unanswered query numbers the slave 1, not 255";
  EXPECT_EQ(Slot(1)->strComNumber, PathOf(2));
  EXPECT_TRUE(LogContains(LogOf(1), QStringLiteral("Auto NumChannalRadar=1")));
  EXPECT_EQ(shell.countRadarFromMaster, 2);
  set.FinishSet();
  // No error, as the count of 2 agrees with the two radars present.
  EXPECT_EQ(shell.strErrorCreateRadar, QString());
  EXPECT_EQ(set.ControlRadar.GetCountPluginRadars(), 2);
}

TEST_F(RadarSetLink, AWiFiRadarBesideSerialRadarsKeepsTheSetToItself) {
  radarsim::TRadarSimEngine& wifi = StartTcp(Unit(0, 0, 1, 501), radarsim::ModemGreeting());
  ASSERT_TRUE(set.ActiveRadar.CreateRadar(QStringLiteral("WIFI")));
  ExpectCommands(wifi, 0, kWiFiQueries);
  TRadar* tcpRadar = Slot(0);
  ASSERT_NE(tcpRadar, nullptr);
  EXPECT_EQ(tcpRadar->strComNumber, QStringLiteral("WiFi"));
  EXPECT_EQ(shell.strComNumber, QStringLiteral("WiFi"));
  EXPECT_TRUE(LogContains(LogOf(0), QStringLiteral("Create WiFiRadar: WiFi")));
  // The second request succeeds without a new radar: the number of connections stays 1 and so does
  // the number of radars.
  EXPECT_TRUE(set.ActiveRadar.CreateRadar(QStringLiteral("WIFI"))) << "it exists already";
  EXPECT_EQ(tcp->Connections(), 1);
  EXPECT_EQ(set.ActiveRadar.GetCountPluginRadars(), 1);

  // A serial single radar also claims channel 0: the later radar goes.
  AddPty(Unit(0, 0, 1, 502));
  // Creating reports success even though the radar does not stay in the set; the count below shows
  // that it is gone.
  ASSERT_TRUE(CreatePty(0));
  EXPECT_EQ(set.ActiveRadar.GetCountPluginRadars(), 1);
  EXPECT_TRUE(LogContains(LogOf(0), QStringLiteral("Create USBRadar: ") + PathOf(0)));

  // A master of another box on channel 1 passes the query but not the set test.
  AddPty(Unit(1, 1, 2, 503));
  ASSERT_TRUE(CreatePty(1));
  ASSERT_NE(Slot(1), nullptr);
  // Taken before FinishSet, which frees this radar. The token can still be read afterwards, while
  // the radar itself must not be touched.
  const auto masterAlive = Slot(1)->LifeToken();
  shell.hasCurrentChild = true;
  set.FinishSet();
  EXPECT_TRUE(LogContains(LogOf(0), QStringLiteral("Single  : 1 Master  : 1 Slave   : 0 Unknown : 0")));
  EXPECT_TRUE(LogContains(LogOf(0), QStringLiteral("Error : Single Radar + No single Radar")));
  EXPECT_FALSE(*masterAlive);
  // The Wi-Fi radar, first in its slot, survives both conflicts as the same object.
  EXPECT_EQ(set.ControlRadar.SlotRadar(0), tcpRadar);
  EXPECT_EQ(set.ControlRadar.GetCountPluginRadars(), 1);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return !shell.currentChild.messages.empty(); }, kLinkBound))
      << "a single radar is a loaded set";
}

TEST_F(RadarSetLink, ABoardRadarStillRecordingTakesBackItsParametersWithoutQueries) {
  const double loading = 45210.25;
  radarsim::TSimConfig board = Unit(0, 0, 1, 601);
  board.Firmware = 21;
  board.DeviceType = 1;
  board.DeviceSerial = 77;
  // A unit that does not record what the program started: queried as a new radar.
  radarsim::TRadarSimEngine& fresh = StartTcp(board, radarsim::BoardGreeting(7, crsInPprogress, loading + 1));
  shell.pcLoading = loading;
  shell.curChildWindow = &window;
  ASSERT_TRUE(set.ActiveRadar.CreateRadar(QStringLiteral("RASP")));
  ExpectCommands(fresh, 0, kBoardQueries);
  TRadar& first = *Slot(0);
  EXPECT_EQ(first.SerNum(), 601);
  // Set by the program and not by the unit, so finding it again after the reconnection proves that
  // it came from the saved parameters.
  first.SetXshift(-4200);
  // The recording's count runs: trace 345 came.
  first.TraceNumbering.StartSent();
  first.TraceNumbering.StartAnswered();
  TTraceNumbering::TArrival arrival;
  arrival.Number = 345;
  first.TraceNumbering.Trace(arrival);
  // Differs from the 345 above, so that the two restored values cannot be mistaken for each other.
  first.LastRecived = 340;

  // The connection is lost; the main window saves the parameters and frees the radars.
  TRadarParamReserving saved;
  // Must come before RadarFree, which removes the radars whose values are saved. The references to
  // the first radar and its unit are not used after this point.
  saved.SaveParam(set.ActiveRadar);
  set.ActiveRadar.RadarFree();
  // Forgets the box, so that the type and serial number checked below must have been set again by
  // the reconnection.
  set.SetDeviceBox(tdUnknown, 0);
  shell.reserverRadarParam = &saved;
  // Differs from the 1 of SetUp, so the channel count the window gets below shows that this value
  // was passed on.
  NewViewChannalCount = 2;

  // The same unit, now with exactly the loading time the shell holds, which makes it the recording
  // this program started.
  radarsim::TRadarSimEngine& back = StartTcp(board, radarsim::BoardGreeting(7, crsInPprogress, loading));
  ASSERT_TRUE(set.ActiveRadar.CreateRadar(QStringLiteral("RASP")));
  TRadar& restored = *Slot(0);
  EXPECT_EQ(restored.SerNum(), 601);
  EXPECT_EQ(restored.FirmwareVer(), 21);
  EXPECT_EQ(restored.Xshift(), -4200);
  EXPECT_EQ(restored.TraceNumbering.Last(), 345) << "its trace numbers go on from the lost link's";
  EXPECT_EQ(restored.LastRecived, 340);
  EXPECT_EQ(restored.LastPaint, 0);
  EXPECT_TRUE(restored.ready);
  EXPECT_EQ(set.ActiveRadar.TypeGPRDevice(), tdBox01);
  EXPECT_EQ(set.ControlRadar.SerNumDevice(), 77);
  EXPECT_EQ(window.countChannalView, 2);
  // Going through the whole list proves that none of the queries in kBoardQueries other than pings
  // was sent.
  for (const radarsim::TSimCommand& command : back.Received())
    EXPECT_TRUE(ReadersOwn(command.Code)) << int{command.Code} << ": only the reader's own commands reach the unit";
}

// A new recording is made with the time window of the unit that records it,
// whatever the channel's settings said (settings made without a radar, or with
// a unit of another type); a channel that holds traces goes on with its own.
TEST_F(RadarSetLink, ANewRecordingTakesTheWindowOfItsUnit) {
  AddPty(Unit(0, 0, 1, 710, Unit03));  // 16, 24, 32, 40 ns
  ASSERT_TRUE(CreatePty(0));
  TSettingData& channel = window.AddChannel(0);
  shell.hasCurrentChild = true;
  set.FinishSet();
  ASSERT_EQ(set.ControlRadar.SlotRadar(0), Slot(0));
  struct TCase {
    const char* what;
    bool holdsTraces;
    double window;
  };
  // Index 2 of 16, 24, 32, 40 is 32, which a new recording takes in place of 106.6. With traces
  // present the 106.6 stays, so that the traces of one channel keep one window.
  for (const TCase& c : {TCase{"a new recording", false, 32.0}, TCase{"a recording going on", true, 106.6}}) {
    SCOPED_TRACE(c.what);
    // Set again for each case, because the first start replaces it with 32.
    channel.RestoreSpanWidth(106.6);  // the unknown unit's window at span index 2
    window.holdsTraces[0] = c.holdsTraces;
    set.ControlRadar.StartAllRadarGetData();
    EXPECT_EQ(channel.GetSpanIndex(), 2);
    EXPECT_EQ(channel.GetSpanWidth(), c.window);
    set.ControlRadar.StopAllRadarGetData();
  }
}

TEST_F(RadarSetLink, TheWholeSetStartsStopsAndResumesWithEachRadarInItsOwnSlot) {
  const uint32_t perRun = 12;
  // The master is on channel 2, so nothing can rely on slot 0 being the master. Here the channels
  // follow the order of creation, so unit k is also slot k.
  std::array<radarsim::TSimConfig, 3> units = {Unit(2, 0, 3, 700), Unit(2, 1, 3, 701), Unit(1, 2, 3, 702)};
  for (radarsim::TSimConfig& unit : units) {
    // The units end each run by themselves after this many traces, which gives the waits below a
    // definite end.
    unit.TraceLimit = perRun;
    unit.TraceIntervalMs = 15;
    AddPty(unit);
  }
  for (size_t k = 0; k < 3; ++k) ASSERT_TRUE(CreatePty(k));
  for (int k = 0; k < 3; ++k) window.AddChannel(k).SetOverStep(5);
  shell.curChildWindow = &window;
  shell.hasCurrentChild = true;
  set.FinishSet();
  ASSERT_EQ(set.ControlRadar.GetCountPluginRadars(), 3);
  ASSERT_EQ(set.ControlRadar.GetMasterChannal(), 2);
  recording.longTrace = window.ChannelSettings(0)->GetLongTrace();
  shell.Record(&recording);
  radarsim::TRadarSimEngine& master = ptys[2]->Engine();

  // A stored trace may still be in its handover when the unit has stopped streaming; the checks
  // wait until no reader thread is busy with one.
  auto handOversIdle = [&] {
    for (int k = 0; k < 3; ++k)
      if (Slot(k)->GetCommThread()->FRunPaintLastTrace) return false;
    return true;
  };
  // The argument is the total since the recording began, not the length of this run: 12, 24 and 36
  // for the three runs. The recording window is not cleared in between, so the traces of earlier
  // runs are checked again.
  auto runOnce = [&](uint32_t lastMasterTrace) {
    ASSERT_TRUE(ProcessMessagesUntil(
        [&] {
          // An exact number of traces is required of the master alone. For the slaves it is enough
          // that they stopped streaming, since they run continuously and their number of stored
          // traces is not fixed.
          return recording.Traces(2).size() == lastMasterTrace && !master.Streaming() && !ptys[0]->Engine().Streaming() &&
                 !ptys[1]->Engine().Streaming();
        },
        kLinkBound));
    ASSERT_TRUE(ProcessMessagesUntil(handOversIdle, kLinkBound));
    const auto ofMaster = recording.Traces(2);
    // The master's traces must be complete and in order: the one at position i - 1 has to be the
    // unit's trace i.
    for (uint32_t i = 1; i <= lastMasterTrace; ++i) ExpectTraceSamples(ofMaster[i - 1], master.TraceSpecOf(i));
    for (int slot = 0; slot < 2; ++slot) {
      SCOPED_TRACE(slot);
      const radarsim::TRadarSimEngine& own = ptys[static_cast<size_t>(slot)]->Engine();
      const auto traces = recording.Traces(slot);
      EXPECT_FALSE(traces.empty());
      for (const TLastArray& trace : traces) {
        // The first sample serves to find which of the unit's traces this is, then all samples are
        // compared. If none fits, the index ends at lastMasterTrace + 1 and the assertion below
        // stops the check.
        uint32_t index = 1;
        while (index <= lastMasterTrace && trace[0] != ExpectedSamples(own.TraceSpecOf(index))[0]) ++index;
        ASSERT_LE(index, lastMasterTrace) << "a trace of another unit";
        ExpectTraceSamples(trace, own.TraceSpecOf(index));
      }
    }
    // Also shows that no trace was filed under -1, that is, without a slot.
    EXPECT_EQ(recording.Slots(), (std::vector<int>{0, 1, 2}));
  };

  std::array<size_t, 3> before{};
  // The lists of received commands keep growing, so the position before each action separates its
  // commands from the earlier ones.
  for (size_t k = 0; k < 3; ++k) before[k] = ptys[k]->Engine().Received().size();
  set.ControlRadar.StartAllRadarGetData();
  const TCodes start = {bcpWheelRotate_Stop, bcpLoadData, bcpLoad_Steck_Curve, bcpPing2, bcpStart};
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    ExpectCommands(ptys[k]->Engine(), before[k], start);
    // Unit 2 is the master and gets the step mode; the two slaves get the continuous one.
    const radarsim::TBytes runMode = {static_cast<uint8_t>(k == 2 ? rmStep : rmCont)};
    EXPECT_EQ(ParamsOf(ptys[k]->Engine(), before[k], bcpStart), runMode) << "slaves run continuously";
  }
  EXPECT_EQ(master.SamplesPerTrace(), 200) << "the window codes of the channel";
  runOnce(perRun);

  for (size_t k = 0; k < 3; ++k) before[k] = ptys[k]->Engine().Received().size();
  set.ControlRadar.StopAllRadarGetData();
  for (size_t k = 0; k < 3; ++k) ExpectCommands(ptys[k]->Engine(), before[k], {bcpStop, bcpPing2});
  // The resume is sent only after all three radars have reached the stop state.
  ASSERT_TRUE(ProcessMessagesUntil(
      [&] { return Slot(0)->CurMode() == cmStop && Slot(1)->CurMode() == cmStop && Slot(2)->CurMode() == cmStop; },
      kLinkBound));

  for (size_t k = 0; k < 3; ++k) before[k] = ptys[k]->Engine().Received().size();
  set.ControlRadar.ResumeAllRadarGetData();
  // After a plain stop a single command is enough; the parameters are not loaded again.
  for (size_t k = 0; k < 3; ++k) ExpectCommands(ptys[k]->Engine(), before[k], {bcpResumeTransfer});
  runOnce(2 * perRun);

  // Stopped again, the unit of slot 1 restarts (its power lost and back) and
  // measures with its defaults: the resume gives it its channel's parameters
  // as the start does and starts it anew, while the others resume.
  set.ControlRadar.StopAllRadarGetData();
  ASSERT_TRUE(ProcessMessagesUntil(
      [&] { return Slot(0)->CurMode() == cmStop && Slot(1)->CurMode() == cmStop && Slot(2)->CurMode() == cmStop; },
      kLinkBound));
  ptys[1]->Engine().Restart();
  // Differs from the 200 of the running set, so the check after the resume shows that the
  // parameters were really loaded again.
  ASSERT_EQ(ptys[1]->Engine().SamplesPerTrace(), 500) << "the unit's own window codes";
  // Taken after the restart, so that whatever it did to the received list does not count as part
  // of the resume.
  for (size_t k = 0; k < 3; ++k) before[k] = ptys[k]->Engine().Received().size();
  const TResumeCheck check = set.ControlRadar.ResumeAllRadarGetData();
  EXPECT_EQ(check.Outcome, TResumeCheck::rcReady);
  ExpectCommands(ptys[0]->Engine(), before[0], {bcpResumeTransfer});
  // The start sequence without its ping as a required step; a ping that comes anyway is passed
  // over as the reader's own.
  ExpectCommands(ptys[1]->Engine(), before[1], {bcpWheelRotate_Stop, bcpLoadData, bcpLoad_Steck_Curve, bcpStart});
  ExpectCommands(ptys[2]->Engine(), before[2], {bcpResumeTransfer});
  EXPECT_EQ(ParamsOf(ptys[1]->Engine(), before[1], bcpStart), radarsim::TBytes{rmCont}) << "slaves run continuously";
  EXPECT_EQ(ptys[1]->Engine().SamplesPerTrace(), 200) << "the window codes of the channel";
  // Ends at 36 for the master, whose numbering went on through both stops, while slot 1
  // contributes traces from before and after its restart.
  runOnce(3 * perRun);
}

}  // namespace
