// Decoded traces: acknowledgements, collision counts, directions, numbered traces
// and where each trace goes (preferences dialog, settings preview, recording window).

#include "platform/ui/application.h"
#include "radar/packet_codes.h"
#include "radar/radar_link_state.h"
#include "radar/radar_messages.h"
#include "tests/radar/radar_test_support.h"
#include "tests/radar/sim_expectations.h"

#include <gtest/gtest.h>

namespace {

class RadarTraceHandOver : public ::testing::Test {
protected:
  void SetUp() override {
    radar.OpenLog(QStringLiteral("H"));
    radar.SetFirmwareVer(19);
    set.slotRadars[2] = &radar;
    WiFiTracesLost = false;
    MasterDirection = dForward;
  }
  radarsim::TTraceSpec Spec(uint32_t index, radarsim::TTraceFormat format = radarsim::tfReadydata2) const {
    radarsim::TTraceSpec spec;
    spec.Firmware = radar.FirmwareVer();
    spec.Format = format;
    spec.Index = index;
    spec.Samples = 30;
    spec.Accelerometer = {static_cast<int16_t>(index), -3, 7, static_cast<int16_t>(-static_cast<int>(index))};
    return spec;
  }
  void Feed(const radarsim::TTraceSpec& spec) { parser.Feed(radarsim::EncodeTrace(spec)); }
  std::vector<TBytes> Acks() const {
    std::vector<TBytes> acks;
    for (const TBytes& p : radar.Sent())
      if (p[6] == bcpAckofReceipt) acks.push_back(p);
    return acks;
  }

  TProgramFolderScope folder;
  TFakeRadarShell shell;
  TFakeRadarSet set;
  THooksScope hooks{&shell, &set};
  TFakeRecordingWindow window;
  TFakeRadar radar;
  TParserUnderTest parser{radar};
};

TEST_F(RadarTraceHandOver, EachTraceGoesToTheFirstPreviewThatIsOpenElseToTheRecording) {
  shell.Record(&window);
  radar.LengthLastArray = 30;
  shell.settingsVisible = true;
  shell.preferencesExist = true;
  Feed(Spec(1));
  shell.preferencesExist = false;
  Feed(Spec(2));
  shell.settingsVisible = false;
  Feed(Spec(3));
  shell.runActionChecked = false;
  Feed(Spec(4));
  Application->ProcessMessages();

  const auto toPreferences = shell.preferences.Messages(WM_PAINTLASTTRACE);
  ASSERT_EQ(toPreferences.size(), 1u);
  EXPECT_EQ(toPreferences[0].WParam, 0u);
  const auto toSettings = shell.settings.Messages(WM_PAINTLASTTRACE);
  ASSERT_EQ(toSettings.size(), 1u);
  EXPECT_EQ(toSettings[0].WParam, 30u) << "samples per trace";
  EXPECT_EQ(toSettings[0].LParam, 2) << "the radar's channel slot";
  const auto recorded = window.Calls();
  ASSERT_EQ(recorded.size(), 1u) << "only trace 3: a stopped Run command records nothing";
  ExpectTraceSamples(recorded[0].Samples, Spec(3));
  ExpectTraceSamples(radar.CopyLastArray(), Spec(4));
  EXPECT_EQ(radar.AccelerometerValues, (std::array<int16_t, 4>{4, -3, 7, -4}));
}

TEST_F(RadarTraceHandOver, RepeatedSequenceNumbersAreAcknowledgedButStoredOnce) {
  shell.Record(&window);
  Feed(Spec(5));
  Feed(Spec(5));
  Feed(Spec(6));
  ASSERT_EQ(window.Count(), 2u);
  EXPECT_TRUE(LogContains(radar.Log().FileName(), QStringLiteral("numCurTrace = numLastTrace  bcpAckofReceipt: startPos=0 BlockLength=")));
  const auto acks = Acks();
  ASSERT_EQ(acks.size(), 3u) << "every trace is acknowledged at once";
  EXPECT_EQ(acks[0], Frame(0x91, {5}));
  EXPECT_EQ(acks[2], Frame(0x91, {6}));

  radar.SetWithoutAck(true);
  Feed(Spec(7));
  Feed(Spec(7));
  EXPECT_EQ(Acks().size(), 4u) << "without acknowledgements only a repeat is acknowledged";
}

TEST_F(RadarTraceHandOver, CollisionCountsAddUpAndFirmware18NeverStoresZero) {
  shell.Record(&window);
  auto spec = Spec(1);
  spec.Collision = 3;
  Feed(spec);
  spec = Spec(2);
  spec.Collision = 2;
  Feed(spec);
  EXPECT_EQ(radar.GetNumCollision(), 2);
  EXPECT_EQ(radar.GetSumCollision(), 3) << "(3 - 1) + (2 - 1)";
  EXPECT_EQ(window.Calls().back().NumCollision, 2);

  radar.SetCurMode(cmCont);
  Feed(Spec(3));
  EXPECT_EQ(radar.GetSumCollision(), 0) << "continuous mode: one position per trace";

  radar.SetCurMode(cmStop);
  radar.SetFirmwareVer(18);
  window.longTrace = 30;  // channel 0's trace length: 16-bit samples
  spec = Spec(4);
  spec.Collision = 0;
  Feed(spec);
  EXPECT_EQ(window.Calls().back().NumCollision, 1);
  EXPECT_TRUE(LogContains(radar.Log().FileName(), QStringLiteral(" change NumCollision=1")));
  const size_t stored = window.Count();
  radar.SetModeRadar(TRadarRole::slave);
  spec = Spec(5);
  spec.Collision = 0;
  Feed(spec);
  EXPECT_EQ(window.Count(), stored) << "a slave without a collision count from its master is dropped";
}

TEST_F(RadarTraceHandOver, DirectionsFollowTheMasterAndAGpsRecordingRunsForward) {
  shell.Record(&window);
  auto spec = Spec(1);
  spec.Backward = true;
  Feed(spec);
  EXPECT_EQ(radar.GetRadarDirection(), dForward) << "the fake radar has no direction of its own";
  EXPECT_EQ(parser.FDirectionForCart, dBackward);
  EXPECT_EQ(MasterDirection, dBackward) << "a single radar publishes its direction";

  radar.SetModeRadar(TRadarRole::slave);
  MasterDirection = dForward;
  spec.Index = 2;
  Feed(spec);
  EXPECT_EQ(parser.FDirectionForCart, dForward) << "a slave takes the master's";

  radar.SetModeRadar(TRadarRole::single);
  radar.SetGPSstate(gpsOn);
  shell.radarStarted = true;
  spec.Index = 3;
  spec.Nmea = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
  Feed(spec);
  EXPECT_EQ(parser.FDirectionForCart, dForward) << "a GPS-placed recording runs forward";
}

TEST_F(RadarTraceHandOver, NumberedTracesCountTheGapAndFlagLostTraces) {
  shell.hasCurrentChild = true;
  shell.runChild = &window;
  shell.runActionChecked = true;
  NumberedTracesArrive = false;
  Feed(Spec(1, radarsim::tfReadydata3));
  Feed(Spec(2, radarsim::tfReadydata3));
  EXPECT_FALSE(WiFiTracesLost);
  EXPECT_TRUE(NumberedTracesArrive);
  Feed(Spec(5, radarsim::tfReadydata3));
  const auto calls = window.Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[1].NumCollisionWiFi, 0);
  EXPECT_EQ(calls[2].NumCollisionWiFi, 2) << "traces 3 and 4 are missing";
  EXPECT_TRUE(WiFiTracesLost);
  EXPECT_EQ(radar.LengthLastArray, 30);
  ExpectTraceSamples(calls[2].Samples, Spec(5, radarsim::tfReadydata3));
  EXPECT_EQ(Acks().back(), Frame(0x91, {5})) << "the low byte of the trace number";

  // The unit sends trace 5 again: stored already, it is acknowledged again.
  Feed(Spec(5, radarsim::tfReadydata3));
  EXPECT_EQ(window.Count(), 3u) << "the same trace again is not stored";
  EXPECT_EQ(Acks().size(), 4u);
  EXPECT_EQ(Acks().back(), Frame(0x91, {5}));
}

// A numbered trace is acknowledged only when it is recorded: the unit keeps
// what it has no acknowledgement for, where an acknowledged trace that nothing
// took would be gone (the link back before the recording resumed, a stop or a
// full profile between the reader's look at the recording and the store).
TEST_F(RadarTraceHandOver, ANumberedTraceIsAcknowledgedOnlyWhenARecordingTakesIt) {
  shell.hasCurrentChild = true;
  shell.runChild = &window;
  struct TCase {
    const char* what;
    bool runActionChecked;
    bool recordingWindow;
    bool windowRefuses;
    uint32_t number;
    bool handedOver;
    bool acknowledged;
  };
  const TCase cases[] = {
      {"the recording not yet resumed", false, true, false, 1, false, false},
      {"no recording window", true, false, false, 2, false, false},
      {"the recording on", true, true, false, 3, true, true},
      {"the window refused it", true, true, true, 4, true, false},
      {"the unit sends it again and the window takes it", true, true, false, 4, true, true},
      {"the unit sends it once more: not stored twice", true, true, false, 4, false, true},
      {"stopped again", false, true, false, 5, false, false},
  };
  size_t handed = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    shell.runActionChecked = c.runActionChecked;
    shell.runChild = c.recordingWindow ? &window : nullptr;
    window.refuse = c.windowRefuses;
    const size_t acksBefore = Acks().size();
    Feed(Spec(c.number, radarsim::tfReadydata3));
    handed += c.handedOver ? 1 : 0;
    EXPECT_EQ(window.Count(), handed);
    if (c.acknowledged) {
      ASSERT_EQ(Acks().size(), acksBefore + 1);
      EXPECT_EQ(Acks().back(), Frame(0x91, {static_cast<uint8_t>(c.number)}));
    } else {
      EXPECT_EQ(Acks().size(), acksBefore) << "a trace nothing stored is not acknowledged";
    }
  }
}

// A link that comes back while its unit records on: the unit's traces come
// before its version does, and until the recording resumes nothing takes them.
// The zero traces a stored trace brings are the traces the unit numbered that
// never arrived and those that came while nothing took them (positions of the
// profile all the same), not its whole number.
TEST_F(RadarTraceHandOver, TracesThatNeverArrivedOrCameUntakenAreCountedAsLost) {
  shell.hasCurrentChild = true;
  shell.runChild = &window;
  // The link came back: until the recording resumes, the traces are its
  // positions all the same.
  parser.resumes = true;
  struct TCase {
    const char* what;
    uint16_t firmware;  // as the radar knows it
    bool recording;
    uint32_t number;
    int32_t lost;  // of the trace handed to the window
  };
  const TCase cases[] = {
      {"a new link's trace before the unit's version", 0, false, 20000, 0},
      {"the next one, still before the version", 0, false, 20001, 0},
      {"the version came, the recording resumed: the two before untaken", 19, true, 20002, 2},
      {"two traces lost on the way", 19, true, 20005, 2},
      {"not resumed yet: arrived, not taken", 19, false, 20006, 0},
      {"two lost while nothing took the traces", 19, false, 20009, 0},
      {"resumed: the two that never arrived and the two untaken", 19, true, 20010, 4},
      {"the next one", 19, true, 20011, 0},
  };
  size_t handed = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    radar.SetFirmwareVer(c.firmware);
    shell.runActionChecked = c.recording;
    shell.resumePending = !c.recording;
    auto spec = Spec(c.number, radarsim::tfReadydata3);
    spec.Firmware = 19;  // what the unit sends, whatever the radar knows of it
    Feed(spec);
    if (!c.recording) {
      EXPECT_EQ(window.Count(), handed);
      continue;
    }
    ASSERT_EQ(window.Count(), ++handed);
    EXPECT_EQ(window.Calls().back().NumCollisionWiFi, c.lost);
  }
  EXPECT_TRUE(WiFiTracesLost);
}

// A link that comes back while its unit records on, and the recording the loss
// stopped waits to resume on it. A unit that keeps no copy of what it hands
// over (it sends without acknowledgements, or its traces are acknowledged as
// they are read) would lose those traces: they are set aside, also once the
// resume has checked Run, and when the resume is done they go to the window
// first, in order, each with the traces missing just before it, then the
// traces after them. A unit that waits for acknowledgements keeps its traces:
// those before the resume count as lost, as traces nothing took always do,
// and only a stored trace is acknowledged.
TEST_F(RadarTraceHandOver, WhileARecordingWaitsToResumeTheTracesOfAUnitThatKeepsNoCopyAreSetAsideAndComeFirst) {
  struct TStep {
    uint16_t firmware;  // as the radar knows it
    bool recording;     // Run is checked
    bool pending;       // the resume is not done
    uint32_t number;    // the trace the unit sends now; 0 none (a reader cycle without bytes)
  };
  // The unit's version comes after its first traces; one trace never arrives.
  const TStep steps[] = {
      {0, false, true, 20000}, {0, false, true, 20001}, {19, false, true, 20003},
      {19, true, true, 20004},  {19, true, false, 0},    {19, true, false, 20005},
  };
  struct THanded {
    uint32_t number;
    int32_t lost;
  };
  struct TCase {
    const char* what;
    radarsim::TTraceFormat format;
    bool withoutAck;
    std::vector<THanded> handed;  // what the window gets, in order
    std::vector<uint8_t> acks;
  };
  const TCase cases[] = {
      {"a unit that sends without acknowledgements",
       radarsim::tfReadydata3,
       true,
       {{20000, 0}, {20001, 0}, {20003, 1}, {20004, 0}, {20005, 0}},
       {}},
      {"a unit whose traces are acknowledged as they are read",
       radarsim::tfReadydata2,
       false,
       {{20000, 0}, {20001, 0}, {20003, 0}, {20004, 0}, {20005, 0}},
       {20003 & 0xFF, 20004 & 0xFF, 20005 & 0xFF}},
      {"a unit that waits for acknowledgements", radarsim::tfReadydata3, false, {{20004, 4}, {20005, 0}},
       {20004 & 0xFF, 20005 & 0xFF}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TFakeRecordingWindow recording;
    TFakeRadar unit;
    unit.OpenLog(QStringLiteral("R"));
    TParserUnderTest reader{unit};
    reader.resumes = true;
    unit.SetWithoutAck(c.withoutAck);
    shell.hasCurrentChild = true;
    shell.runChild = &recording;
    // What the unit sends as trace `number`, whatever the radar knows of it.
    auto sentAs = [&](uint32_t number) {
      radarsim::TTraceSpec sent = Spec(number, c.format);
      sent.Firmware = 19;
      return sent;
    };
    for (const TStep& step : steps) {
      unit.SetFirmwareVer(step.firmware);
      shell.runActionChecked = step.recording;
      shell.resumePending = step.pending;
      if (step.number == 0) {
        reader.Feed({});
        continue;
      }
      reader.Feed(radarsim::EncodeTrace(sentAs(step.number)));
    }
    const auto calls = recording.Calls();
    ASSERT_EQ(calls.size(), c.handed.size());
    for (size_t k = 0; k < calls.size(); ++k) {
      SCOPED_TRACE(c.handed[k].number);
      const radarsim::TTraceSpec sent = sentAs(c.handed[k].number);
      ExpectTraceSamples(calls[k].Samples, sent);
      EXPECT_EQ(calls[k].Accelerometer, sent.Accelerometer);
      EXPECT_EQ(calls[k].NumCollisionWiFi, c.handed[k].lost);
    }
    std::vector<uint8_t> acks;
    for (const TBytes& p : unit.Sent())
      if (p[6] == bcpAckofReceipt) acks.push_back(p[7]);
    EXPECT_EQ(acks, c.acks);
    // The radar's last trace is the last that came.
    ExpectTraceSamples(unit.CopyLastArray(), sentAs(20005));
  }
}

// A packet set aside that is no trace to the firmware the unit reports
// later (its header ends before the direction byte that firmware has) takes
// no place: it is one position missing before the next trace, and the traces
// set aside behind it still go to the window with their samples.
TEST_F(RadarTraceHandOver, ASetAsidePacketThatIsNoTraceLeavesOnePlaceAndTheTracesBehindItAreHandedOver) {
  TFakeRecordingWindow recording;
  TFakeRadar unit;
  unit.OpenLog(QStringLiteral("R"));
  TParserUnderTest reader{unit};
  reader.resumes = true;
  unit.SetWithoutAck(true);
  shell.hasCurrentChild = true;
  shell.runChild = &recording;
  auto sent = [&](uint32_t number) {
    radarsim::TTraceSpec spec = Spec(number, radarsim::tfReadydata3);
    spec.Firmware = 19;
    return spec;
  };
  // Trace 20001 as a unit of the oldest layout would number it: a header of
  // 21 bytes (bytes 7 to 28, the number in the last two), no samples.
  TBytes shortHeader(22, 0);
  shortHeader[0] = 0;
  shortHeader[1] = 21;
  shortHeader[20] = static_cast<uint8_t>(20001 >> 8);
  shortHeader[21] = static_cast<uint8_t>(20001 & 0xFF);

  unit.SetFirmwareVer(0);
  shell.runActionChecked = false;
  shell.resumePending = true;
  reader.Feed(radarsim::EncodeTrace(sent(20000)));
  reader.Feed(radarsim::EncodeFrame(0xDA, shortHeader));
  reader.Feed(radarsim::EncodeTrace(sent(20002)));
  ASSERT_TRUE(recording.Calls().empty()) << "nothing goes to the window before the resume";
  unit.SetFirmwareVer(19);
  shell.runActionChecked = true;
  shell.resumePending = false;
  reader.Feed({});
  reader.Feed(radarsim::EncodeTrace(sent(20003)));

  struct THanded {
    uint32_t number;
    int32_t lost;
  };
  const THanded expected[] = {{20000, 0}, {20002, 1}, {20003, 0}};
  const auto calls = recording.Calls();
  ASSERT_EQ(calls.size(), std::size(expected));
  for (size_t k = 0; k < calls.size(); ++k) {
    SCOPED_TRACE(expected[k].number);
    ExpectTraceSamples(calls[k].Samples, sent(expected[k].number));
    EXPECT_EQ(calls[k].NumCollisionWiFi, expected[k].lost);
  }
}

// Old firmware (below 6) hands its traces over on the user-interface thread,
// the traces set aside for a resume first. The resume is done just as a trace
// comes, so that the traces set aside go with it; a packet among them that is
// no trace to the firmware the unit reports by then takes no place: the trace
// after it stands one position on.
TEST_F(RadarTraceHandOver, OldFirmwareTracesSetAsideLeaveTheirMissingPlaceBeforeTheTraceThatFollows) {
  TFakeRecordingWindow recording;
  TFakeRadar unit;
  unit.OpenLog(QStringLiteral("R"));
  TParserUnderTest reader{unit};
  reader.resumes = true;
  shell.hasCurrentChild = true;
  shell.runChild = &recording;
  auto sent = [&](uint32_t number) {
    radarsim::TTraceSpec spec = Spec(number, radarsim::tfReadydata2);
    spec.Firmware = 5;
    return spec;
  };
  // A header of 21 bytes (bytes 7 to 28): no direction byte, which firmware 5 has.
  TBytes shortHeader(22, 0);
  shortHeader[1] = 21;

  unit.SetFirmwareVer(0);
  shell.runActionChecked = false;
  shell.resumePending = true;
  reader.Feed(radarsim::EncodeTrace(sent(1)));
  reader.Feed(radarsim::EncodeFrame(0x66, shortHeader));
  ASSERT_TRUE(recording.Calls().empty()) << "nothing goes to the window before the resume";
  unit.SetFirmwareVer(5);
  shell.runActionChecked = true;
  shell.resumePending = false;
  // Still pending as the reader looks before the next trace; done by the time
  // the trace comes.
  shell.resumePendingReads = 1;
  reader.Feed(radarsim::EncodeTrace(sent(2)));

  struct THanded {
    uint32_t number;
    int32_t lost;
  };
  const THanded expected[] = {{1, 0}, {2, 1}};
  const auto calls = recording.Calls();
  ASSERT_EQ(calls.size(), std::size(expected));
  for (size_t k = 0; k < calls.size(); ++k) {
    SCOPED_TRACE(expected[k].number);
    ExpectTraceSamples(calls[k].Samples, sent(expected[k].number));
    EXPECT_EQ(calls[k].NumCollisionWiFi, expected[k].lost);
  }
}

TEST_F(RadarTraceHandOver, OldFirmwareHasNoSequenceAndIsNotAcknowledged) {
  shell.Record(&window);
  radar.SetFirmwareVer(4);
  Feed(Spec(1));
  Feed(Spec(2));
  EXPECT_EQ(window.Count(), 2u) << "no repeat test without sequence numbers";
  EXPECT_TRUE(Acks().empty());
  ExpectTraceSamples(window.Calls()[1].Samples, Spec(2));
}

// A window that counts what it received and keeps the direction of the last trace,
// as the recording window does, and checks that it is called with SectPaint held.
class TCountingWindow : public IRecordingWindow {
public:
  TTraceStored PaintLastTrace(const TTraceHandOver& trace) override {
    // Another thread could take SectPaint now unless this call holds it.
    std::thread other([&] {
      lockFree = trace.Radar.SectPaint.try_lock();
      if (lockFree) trace.Radar.SectPaint.unlock();
    });
    other.join();
    TTraceStored stored = Unchanged(trace);
    stored.Stored = true;
    stored.LastDirect = trace.Direction;
    stored.LastRecived = trace.LastRecived + trace.NumCollision;
    return stored;
  }
  int32_t Channel0LongTrace() const override { return 0; }
  bool lockFree = true;
};

TEST_F(RadarTraceHandOver, WhatTheWindowStoredBecomesTheRadarsRecord) {
  TCountingWindow counting;
  shell.Record(&counting);
  auto spec = Spec(1);
  spec.Collision = 2;
  Feed(spec);
  spec = Spec(2);
  spec.Backward = true;
  Feed(spec);
  EXPECT_EQ(radar.LastRecived, 3) << "two positions, then one";
  EXPECT_EQ(radar.LastDirect, dBackward);
  EXPECT_FALSE(counting.lockFree) << "the window reads the radar's array under its SectPaint";
}

}  // namespace
