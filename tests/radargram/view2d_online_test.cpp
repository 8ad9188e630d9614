// The recording window's online display driven directly: a real radar set by
// channel slot with radars whose last trace the test writes, the window's
// PaintLastTrace as a reader thread calls it, and the online painter's passes.

#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/chart.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/sound.h"
#include "platform/ui/menus.h"
#include "platform/ui/panels.h"
#include "profiledata/channel_store.h"
#include "profiledata/markers.h"
#include "profiledata/markers_data.h"
#include "profiledata/setting_data.h"
#include "radar/control_radar.h"
#include "radar/online_stages.h"
#include "radargram/online_strip.h"
#include "radargram/view2d_form.h"
#include "tests/radar/radar_test_support.h"
#include "tests/radargram/radargram_env.h"
#include "tests/radargram/view2d_form_probe.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace view2d_online_test {

// Every sound asked for, never busy.
class TRecordingSound : public ISoundOutput {
public:
  bool Busy() override { return false; }
  void Start(const QString& resourceName) override { started.push_back(resourceName); }
  std::vector<QString> started;
};

class View2DOnline : public ::testing::Test {
protected:
  void SetUp() override {
    SetSoundOutput(&sound);
    RegisterOnlineStages();
    radar.OpenLog(QStringLiteral("Online"));
    control.AddRadarToChanal(0, &radar);
    env.shell.controlRadar = &control;
    env.shell.runActionChecked = true;
    env.shell.radarStarted = true;
    window = env.Create(1);
    env.shell.runChild = window;
    store = window->GetView2DByIndx(0);
    settings = store->Settings();
    settings->SetOverStep(5);  // 200 samples
    settings->SetRunMode(rmWheel);
  }
  void TearDown() override {
    if (window) window->Free();
    env.shell.controlRadar = nullptr;
    control.RadarNil();
    SetSoundOutput(nullptr);
    UnregisterOnlineStages();
  }
  // The radar's next trace: sample i is base + i.
  void NextTrace(int32_t base) {
    std::lock_guard guard(radar.SectPaint);
    for (size_t i = 0; i < radar.LastArray.size(); ++i) radar.LastArray[i] = base + static_cast<int32_t>(i);
  }
  // The hand-over as the radar's reader thread makes it.
  // By default a numbered trace of a unit that waits for its acknowledgement,
  // as the Wi-Fi units send them: refused, the unit keeps it.
  TTraceStored Hand(int32_t numCollision, TDirectForCart direction = dForward, int32_t lost = 0,
                    bool unitKeeps = true) {
    return HandTo(*window, numCollision, direction, lost, unitKeeps);
  }
  TTraceStored HandTo(TView2DForm& recording, int32_t numCollision, TDirectForCart direction = dForward,
                      int32_t lost = 0, bool unitKeeps = true) {
    std::lock_guard guard(radar.SectPaint);
    const TTraceHandOver trace{radar,     radar.LastArray, numCollision, direction, lost, radar.LastDirect.load(),
                               radar.LastRecived.load(), unitKeeps};
    const TTraceStored stored = recording.PaintLastTrace(trace);
    radar.LastDirect = stored.LastDirect;
    radar.LastRecived = stored.LastRecived;
    return stored;
  }
  // Starts the channel at position p with its first trace to come.
  void StartAt(int64_t p) {
    store->SetMinNumTraces(p);
    store->SetMaxNumTraces(p);
    store->SetPosTraces(p);
    store->FirstTrace = true;
  }
  int32_t SampleOf(int64_t trace, int i) const { return store->IndexTraces.Trace(trace)[i]; }
  // A new recording, started with the run button down, whose profile already
  // holds `filled` traces of these samples; the radar's next trace is ready.
  void RecordOn(int64_t filled, const std::vector<int32_t>& samples) {
    env.shell.radarStarted = false;
    window->PrepareForRunning();
    env.shell.radarStarted = true;
    env.shell.runButtonDown = true;
    env.shell.runActionChecked = true;
    env.shell.blankReports.clear();
    env.shell.stopReasons.clear();
    env.shell.stopRecordings = 0;
    StartAt(0);
    store->FirstTrace = false;
    while (store->NumTraces() < filled) store->AppendTrace(samples.data(), static_cast<int32_t>(samples.size()), {});
    store->SetPosTraces(store->MaxNumTraces());
    NextTrace(300);
  }

  TRadargramEnv env;
  TRecordingSound sound;
  TFakeRadar radar;
  TControlRadar control;
  TView2DForm* window = nullptr;
  T2Dview* store = nullptr;
  TSettingData* settings = nullptr;
};

TEST_F(View2DOnline, ACollisionCountStoresCopiesForwardAndTheNextPassWarns) {
  StartAt(10);
  NextTrace(100);
  Hand(5);  // the first trace of a recording counts once whatever the count
  ASSERT_EQ(store->MaxNumTraces(), 11);
  EXPECT_EQ(SampleOf(10, 0), 100);
  EXPECT_FALSE(TView2DFormProbe::PlayBOOM(*window));

  NextTrace(300);
  radar.AccelerometerValues = {1, 2, 3, 4};
  const TTraceStored stored = Hand(3);
  EXPECT_EQ(store->MinNumTraces(), 10);
  EXPECT_EQ(store->MaxNumTraces(), 14);
  for (int64_t t = 11; t <= 13; ++t) {
    EXPECT_EQ(SampleOf(t, 0), 300) << t;
    EXPECT_EQ(SampleOf(t, 199), 499) << t;
    ASSERT_NE(settings->IndexIncl.Entry(t), nullptr);
    EXPECT_EQ(settings->IndexIncl.Entry(t)->Values, (std::array<int16_t, 4>{1, 2, 3, 4}));
  }
  EXPECT_EQ(stored.LastRecived, 14);
  EXPECT_EQ(radar.LastRecived.load(), 14);
  EXPECT_EQ(store->SizeDat(), 4 * 200 * 4);
  EXPECT_TRUE(settings->WasStarted);
  EXPECT_TRUE(TView2DFormProbe::PlayBOOM(*window)) << "repeated traces at the end of the profile";

  window->PaintOnlineThread();
  EXPECT_EQ(sound.started, (std::vector<QString>{QStringLiteral("BOOM")}));
  EXPECT_FALSE(TView2DFormProbe::PlayBOOM(*window));
  window->PaintOnlineThread();
  EXPECT_EQ(sound.started.size(), 1u) << "played once";
}

TEST_F(View2DOnline, GroundAlreadyRecordedIsDroppedAndBackwardMovesPrepend) {
  StartAt(0);
  for (int k = 0; k < 10; ++k) {
    NextTrace(k * 1000);
    EXPECT_TRUE(Hand(1).Stored) << k;
  }
  ASSERT_EQ(store->NumTraces(), 10);
  // The reader acknowledges a trace to the unit only when the window reports it stored.
  NextTrace(-7);
  EXPECT_FALSE(Hand(5, dBackward).Stored);
  EXPECT_EQ(store->PosTraces(), 5);
  EXPECT_FALSE(Hand(5, dForward).Stored);
  EXPECT_EQ(store->PosTraces(), 10);
  EXPECT_EQ(store->NumTraces(), 10) << "back and forth over recorded ground stores nothing";
  EXPECT_EQ(SampleOf(9, 0), 9000);

  EXPECT_FALSE(Hand(10, dBackward).Stored);
  EXPECT_EQ(store->NumTraces(), 10) << "back at the first trace: still inside";
  NextTrace(-50);
  const TTraceStored stored = Hand(2, dBackward);
  EXPECT_TRUE(stored.Stored);
  EXPECT_EQ(store->MinNumTraces(), -2);
  EXPECT_EQ(store->MaxNumTraces(), 10);
  EXPECT_EQ(SampleOf(-1, 0), -50);
  EXPECT_EQ(SampleOf(-2, 0), -50);
  EXPECT_EQ(stored.LastRecived, -2);
  EXPECT_EQ(stored.LastDirect, dBackward);
  EXPECT_EQ(settings->MinNumIncl, -2);
}

TEST_F(View2DOnline, ADistanceChannelGoingBackInvertsTheDirection) {
  struct TCase {
    TTopoType topo;
    TDirection channel;
    TDirectForCart expected;
  };
  const TCase cases[] = {{ttWheel, back, dBackward}, {ttWheel, forth, dForward}, {ttGPS, back, dForward},
                         {ttNil, back, dForward}};
  for (const TCase& c : cases) {
    settings->SetTopoType(c.topo);
    settings->SetDirection(c.channel);
    StartAt(0);
    EXPECT_EQ(Hand(1, dForward).Direction, c.expected) << int{c.topo} << " " << int{c.channel};
  }
}

TEST_F(View2DOnline, LostWiFiTracesAreZeroTracesThatStayZeroOnScreen) {
  // A background removal that would move an all-zero trace off zero.
  auto* stages = dynamic_cast<TOnlineStageSet*>(store->OnlineStages());
  ASSERT_NE(stages, nullptr);
  stages->SetWidthWindow(4);
  stages->SetWindowedBackgroundRemovalApplay(true);
  env.shell.radarStarted = false;
  window->PrepareForRunning();
  env.shell.radarStarted = true;
  StartAt(0);
  radar.LastPaint = 0;
  radar.LastRecived = 0;
  radar.AccelerometerValues = {5, 6, 7, 8};
  for (int k = 0; k < 3; ++k) {
    NextTrace(2000 + 500 * k);
    Hand(1);
  }
  NextTrace(4000);
  Hand(1, dForward, 2);
  ASSERT_EQ(store->NumTraces(), 6);
  EXPECT_EQ(store->PosTraces(), 6);
  for (int64_t t : {3, 4}) {
    SCOPED_TRACE(t);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(SampleOf(t, i), 0);
    ASSERT_NE(settings->IndexIncl.Entry(t), nullptr);
    EXPECT_EQ(*settings->IndexIncl.Entry(t), TInclRecord{});
  }
  EXPECT_EQ(SampleOf(5, 0), 4000);
  EXPECT_EQ(settings->IndexIncl.Entry(5)->Values, (std::array<int16_t, 4>{5, 6, 7, 8}));

  window->PaintOnlineThread();
  EXPECT_EQ(radar.LastPaint.load(), 6) << "the painter caught up";
  TBitmap& strip = *TView2DFormProbe::OnlineStrips(*window).Full[0];
  for (int64_t t : {3, 4})
    for (int r = 0; r < 200; ++r)
      ASSERT_EQ(strip.ScanLine(r)[TView2DFormProbe::OnlineStrips(*window).Column(0, t)], online_strip::ZeroIndex) << t << " row " << r;
  bool signal = false;
  for (int r = 0; r < 200; ++r) signal |= strip.ScanLine(r)[TView2DFormProbe::OnlineStrips(*window).Column(0, 5)] != online_strip::ZeroIndex;
  EXPECT_TRUE(signal) << "the received trace is drawn";
}

// Zero traces stand for traces lost on Wi-Fi inside a recording: none come
// before its first trace, whatever the unit's count says. Near the limit they
// take the room there is, each at its place; a trace whose place lies past the
// limit is neither stored elsewhere nor reported stored (its unit keeps it),
// and the recording stops at the next pass: the profile holds the limit.
TEST_F(View2DOnline, LostTracesNeverComeFirstAndATraceWithoutRoomStopsTheRecording) {
  env.shell.radarStarted = false;
  window->PrepareForRunning();
  env.shell.radarStarted = true;
  env.shell.runButtonDown = true;
  StartAt(0);
  NextTrace(100);
  Hand(1, dForward, 9999);
  ASSERT_EQ(store->NumTraces(), 1) << "the recording's first trace alone";
  EXPECT_EQ(SampleOf(0, 0), 100);

  // A profile just short of the limit; a gap of fifty traces.
  constexpr int64_t kFilled = online_strip::AutoStopTraces - 10;
  std::vector<int32_t> samples(static_cast<size_t>(settings->GetLongTrace()), 7);
  while (store->NumTraces() < kFilled) store->AppendTrace(samples.data(), static_cast<int32_t>(samples.size()), {});
  store->SetPosTraces(store->MaxNumTraces());
  NextTrace(300);
  const TTraceStored beyond = Hand(1, dForward, 50);
  ASSERT_EQ(store->NumTraces(), online_strip::AutoStopTraces) << "ten zero traces up to the limit";
  for (int64_t t = kFilled; t < kFilled + 10; ++t) ASSERT_EQ(SampleOf(t, 0), 0) << t;
  EXPECT_FALSE(beyond.Stored) << "the trace's place lies past the limit";
  EXPECT_FALSE(beyond.Placed);
  EXPECT_EQ(beyond.LastRecived, online_strip::AutoStopTraces) << "the end of what was stored";
  // What comes before the painter's pass finds no room either.
  NextTrace(400);
  const TTraceStored after = Hand(1);
  EXPECT_FALSE(after.Stored);
  EXPECT_EQ(store->NumTraces(), online_strip::AutoStopTraces);
  window->PaintOnlineThread();
  window->PaintOnlineThread();
  Application->ProcessMessages();
  EXPECT_EQ(env.shell.stopRecordings, 1) << "once";
  EXPECT_FALSE(env.shell.runActionChecked.load());
}

// A block of zero traces for lost traces is told once its reader stored it,
// on the user-interface thread: how many, and whether it took the room left up
// to the limit at which the recording stops by itself; a recording that then
// stops at the limit says the block took that room.
TEST_F(View2DOnline, ABlankBlockIsToldAndTheStopOfAProfileItFilledNamesIt) {
  struct TCase {
    const char* what;
    int64_t filled;  // traces before the block
    int32_t lost;
    int64_t blank;   // zero traces stored: the lost ones, at most the room left
    bool fills;
    bool traceStored;  // the trace after the block had room at its place
  };
  constexpr int64_t kLimit = online_strip::AutoStopTraces;
  const TCase cases[] = {
      {"a gap in a short profile", 100, 5, 5, false, true},
      {"a gap longer than the room left", kLimit - 10, 50, 10, true, false},
      {"a gap that leaves room for its trace alone", kLimit - 10, 9, 9, true, true},
  };
  std::vector<int32_t> samples(static_cast<size_t>(settings->GetLongTrace()), 7);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    RecordOn(c.filled, samples);
    std::thread reader([&] { Hand(1, dForward, c.lost); });
    reader.join();
    EXPECT_TRUE(env.shell.blankReports.empty()) << "nothing of the user interface on the reader thread";
    ASSERT_TRUE(ProcessMessagesUntil([&] { return !env.shell.blankReports.empty(); }));
    EXPECT_EQ(env.shell.blankReports, (std::vector<std::pair<int64_t, bool>>{{c.blank, c.fills}}));
    ASSERT_EQ(store->NumTraces(), c.filled + c.blank + (c.traceStored ? 1 : 0));

    // The unit's next trace; the painter stops a recording whose trace had no
    // room.
    NextTrace(400);
    EXPECT_EQ(Hand(1).Stored, !c.fills);
    window->PaintOnlineThread();
    window->PaintOnlineThread();
    Application->ProcessMessages();
    EXPECT_EQ(env.shell.blankReports.size(), 1u) << "no block, nothing more told";
    if (!c.fills) {
      EXPECT_EQ(env.shell.stopRecordings, 0);
      EXPECT_TRUE(env.shell.stopReasons.isEmpty());
      continue;
    }
    EXPECT_EQ(env.shell.stopRecordings, 1);
    EXPECT_EQ(env.shell.stopReasons,
              QStringList{QStringLiteral("The recording stopped: the profile reached its limit of 30000 traces. %1 "
                                         "blank traces, for traces the GPR measured while the connection was lost, "
                                         "took its remaining room. Create a new profile to record on.")
                              .arg(c.blank)});
  }
}

// A unit that keeps no copy of its traces (it sends them without
// acknowledgements) passes the limit with its own traces alone, each at its
// place: the zero traces of a gap take the room left and no more, and a trace
// whose place lies behind the cut has none in the profile. The stop says what
// the profile holds.
TEST_F(View2DOnline, AUnitThatKeepsNoCopyPassesTheLimitWithItsOwnTracesAloneAndTheStopSaysWhatIsHeld) {
  constexpr int64_t kLimit = online_strip::AutoStopTraces;
  struct TCase {
    const char* what;
    int64_t filled;  // traces before the unit's trace
    int32_t lost;    // traces lost just before it
    int64_t blank;   // zero traces stored
    int64_t held;    // traces the profile holds once the unit's next trace came
    QString why;     // what the stop says
  };
  const QString limitOnly = QStringLiteral(
      "The recording stopped: the profile reached its limit of 30000 traces. %1 blank traces, for traces the GPR "
      "measured while the connection was lost, took its remaining room. Create a new profile to record on.");
  const TCase cases[] = {
      {"a gap longer than the room left", kLimit - 10, 50, 10, kLimit, limitOnly.arg(10)},
      {"a gap that leaves room for its trace alone", kLimit - 10, 9, 9, kLimit + 1,
       QStringLiteral("The recording stopped: the profile reached its limit of 30000 traces. 9 blank traces, for "
                      "traces the GPR measured while the connection was lost, took its remaining room. It holds "
                      "30001 traces: 1 past the limit, which the GPR sent before it stopped and keeps no copy of. "
                      "Create a new profile to record on.")},
      {"one blank trace takes the room left", kLimit - 2, 1, 1, kLimit + 1,
       QStringLiteral("The recording stopped: the profile reached its limit of 30000 traces. 1 blank trace, for a "
                      "trace the GPR measured while the connection was lost, took its remaining room. It holds 30001 "
                      "traces: 1 past the limit, which the GPR sent before it stopped and keeps no copy of. Create a "
                      "new profile to record on.")},
      {"the limit reached without a gap", kLimit - 1, 0, 0, kLimit + 1,
       QStringLiteral("The recording stopped: the profile reached its limit of 30000 traces. It holds 30001 "
                      "traces: 1 past the limit, which the GPR sent before it stopped and keeps no copy of. Create a "
                      "new profile to record on.")},
  };
  std::vector<int32_t> samples(static_cast<size_t>(settings->GetLongTrace()), 7);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    RecordOn(c.filled, samples);
    const TTraceStored first = Hand(1, dForward, c.lost, false);
    // The next trace counts the first among the missing when it had no place,
    // as the reader counts it.
    NextTrace(400);
    const TTraceStored next = Hand(1, dForward, first.Placed ? 0 : c.lost + 1, false);
    EXPECT_EQ(next.Stored, first.Stored);
    ASSERT_EQ(store->NumTraces(), c.held);
    for (int64_t t = c.filled; t < c.filled + c.blank; ++t) ASSERT_EQ(SampleOf(t, 0), 0) << t;
    for (int64_t t = std::max(c.filled + c.blank, kLimit); t < c.held; ++t)
      EXPECT_GE(SampleOf(t, 0), 300) << "past the limit, trace " << t << " is one of the unit's";

    window->PaintOnlineThread();
    window->PaintOnlineThread();
    Application->ProcessMessages();
    EXPECT_EQ(env.shell.stopRecordings, 1);
    EXPECT_EQ(env.shell.stopReasons, QStringList{c.why});
  }
}

TEST_F(View2DOnline, AStepEndsOnTheUserInterfaceThreadAfterOneTrace) {
  settings->SetRunMode(rmStep);
  StartAt(0);
  NextTrace(1);
  std::thread reader([&] { Hand(1); });
  reader.join();
  EXPECT_EQ(store->NumTraces(), 1);
  EXPECT_TRUE(env.shell.runActionChecked) << "nothing of the user interface on the reader thread";
  EXPECT_EQ(env.shell.updatemenuCalls, 0);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return !env.shell.runActionChecked; }));
  EXPECT_EQ(env.shell.runImage, 6);
  EXPECT_EQ(env.shell.runMenuCaption, QStringLiteral("Start"));
  EXPECT_FALSE(env.shell.radarStarted);
  EXPECT_EQ(env.shell.updatemenuCalls, 1);
}

TEST_F(View2DOnline, AnNmeaSentenceIsNumberedByTheStoredTracesAndAddedOnTheUserInterfaceThread) {
  StartAt(0);
  for (int k = 0; k < 120; ++k) Hand(1);
  store->SetPosTraces(60);
  const QString sentence = QStringLiteral("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47");
  radar.SetLastNMEA(sentence);
  std::thread reader([&] { Hand(1); });
  reader.join();
  EXPECT_EQ(store->NumTraces(), 120) << "inside the recorded range";
  EXPECT_TRUE(settings->NMEIStrings.isEmpty()) << "the list is not touched on the reader thread";
  ASSERT_TRUE(ProcessMessagesUntil([&] { return !settings->NMEIStrings.isEmpty(); }));
  EXPECT_EQ(settings->NMEIStrings, QStringList{QStringLiteral("120=") + sentence});
  radar.SetLastNMEA(QString());
  Hand(1);
  Application->ProcessMessages();
  EXPECT_EQ(settings->NMEIStrings.size(), 1);
}

TEST_F(View2DOnline, NothingIsStoredWhileTheRunActionIsUnchecked) {
  StartAt(0);
  env.shell.runActionChecked = false;
  radar.SetSerNum(4321);
  Hand(1);
  EXPECT_EQ(store->NumTraces(), 0);
  EXPECT_EQ(store->PosTraces(), 0);
  EXPECT_EQ(settings->GetSerNum(), 4321) << "the serial number is taken all the same";
}

TEST_F(View2DOnline, AtTheEndOfTheTraceRangeTheRecordingStopsOnceAndKeepsItsTraces) {
  StartAt(TTraceTable::LastIndex - 2);
  NextTrace(9);
  Hand(1);
  Hand(4);  // three places left for four copies
  EXPECT_EQ(store->MaxNumTraces(), TTraceTable::LastIndex + 1);
  EXPECT_EQ(store->PosTraces(), store->MaxNumTraces());
  EXPECT_EQ(SampleOf(TTraceTable::LastIndex, 0), 9);
  Hand(1);
  TDialogScript::QueueAnswer(mrOk);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return !env.shell.runExecutions.empty(); }));
  Application->ProcessMessages();
  ASSERT_EQ(TDialogScript::Shown().size(), 1u) << "one message for the recording";
  EXPECT_TRUE(TDialogScript::Shown()[0].Text.contains(QStringLiteral("no room")));
  EXPECT_EQ(env.shell.runExecutions, (std::vector<bool>{false}));
  EXPECT_EQ(env.shell.stopRecordings, 1) << "F2's stop";
  EXPECT_EQ(env.shell.stopActions, 1);
  EXPECT_EQ(store->NumTraces(), 3) << "the first trace and the two copies that fitted";
}

TEST_F(View2DOnline, PastThirtyThousandTracesWithTheRunButtonDownTheNextPassStops) {
  struct TCase {
    int64_t traces;
    bool down;
    bool stops;
  };
  // Whether each stop ran inside a painter's pass.
  std::vector<bool> inPass;
  env.shell.onStopActions = [&] { inPass.push_back(TView2DFormProbe::PaintOnlineRunning(*window).load()); };
  for (const TCase& c : {TCase{30001, true, true}, TCase{30000, true, false}, TCase{30001, false, false}}) {
    SCOPED_TRACE(c.traces);
    env.shell.radarStarted = false;
    window->PrepareForRunning();
    env.shell.runExecutions.clear();
    env.shell.stopActions = 0;
    env.shell.stopRecordings = 0;
    inPass.clear();
    env.shell.radarStarted = true;
    env.shell.runActionChecked = true;
    env.shell.runButtonDown = c.down;
    store->SetMinNumTraces(0);
    store->SetMaxNumTraces(c.traces);
    window->PaintOnlineThread();
    window->PaintOnlineThread();
    Application->ProcessMessages();
    EXPECT_EQ(env.shell.stopRecordings, c.stops ? 1 : 0) << "F2's stop, once";
    EXPECT_EQ(env.shell.stopActions, c.stops ? 1 : 0);
    EXPECT_EQ(inPass, std::vector<bool>(c.stops ? 1 : 0, false)) << "outside the pass";
    EXPECT_EQ(env.shell.runActionChecked.load(), !c.stops);
  }
}

TEST_F(View2DOnline, CursorTicksMoveThePositionAndLeavingTheRangeWarns) {
  env.shell.radarStarted = false;
  window->PrepareForRunning();
  StartAt(0);
  for (int k = 0; k < 10; ++k) Hand(1);
  store->SetPosTraces(2);
  settings->SetDirection(back);
  radar.SetCurMode(cmCursor);
  TChartAxis* left = window->GetChartByIndx(0)->LeftAxis();
  left->LabelsFont()->SetColor(clBlack);
  radar.CurWheelTicks = 1;
  window->PaintOnlineThread();
  EXPECT_EQ(store->PosTraces(), 1);
  EXPECT_TRUE(env.shell.runActionEnabled) << "still inside";
  EXPECT_TRUE(sound.started.empty());

  radar.CurWheelTicks = 4;
  window->PaintOnlineThread();
  EXPECT_EQ(store->PosTraces(), -3);
  EXPECT_EQ(radar.CurWheelTicks.load(), 0);
  EXPECT_TRUE(TView2DFormProbe::AutOfRange(*window));
  EXPECT_EQ(left->LabelsFont()->Color(), static_cast<TColor>(0x0000FF));
  EXPECT_TRUE(left->LabelsFont()->Style().Contains(fsBold));
  EXPECT_EQ(sound.started, (std::vector<QString>{QStringLiteral("SND2")}));
  EXPECT_FALSE(env.shell.runActionEnabled);
  EXPECT_FALSE(env.shell.bindingActionEnabled);
  EXPECT_EQ(env.shell.cmCursor, QStringLiteral("-3"));

  settings->SetDirection(forth);
  radar.CurWheelTicks = 5;
  window->PaintOnlineThread();
  EXPECT_EQ(store->PosTraces(), 2);
  EXPECT_FALSE(TView2DFormProbe::AutOfRange(*window));
  EXPECT_EQ(left->LabelsFont()->Color(), clBlack) << "back inside";
  EXPECT_TRUE(env.shell.runActionEnabled);
  EXPECT_EQ(sound.started.size(), 1u);
}

// Positions that really disagree with GPS: F2's stop runs once, after the pass,
// then the message; the reader's position and every stored trace stay.
TEST_F(View2DOnline, AMasterReportingGpsWithPositionsOutsideBothRangesStopsOnceWithAMessageAfterThePass) {
  window->PrepareForRunning();
  StartAt(0);
  for (int k = 0; k < 5; ++k) {
    NextTrace(100 * k);
    Hand(1);
  }
  radar.SetGPSstate(gpsOn);
  radar.LastRecived = 50;
  std::vector<bool> inPass;
  std::vector<size_t> shownAtStop;
  env.shell.onStopActions = [&] {
    inPass.push_back(TView2DFormProbe::PaintOnlineRunning(*window).load());
    shownAtStop.push_back(TDialogScript::Shown().size());
  };
  window->PaintOnlineThread();
  EXPECT_TRUE(TDialogScript::Shown().empty()) << "nothing shown inside the pass";
  EXPECT_EQ(env.shell.stopActions, 0);
  window->PaintOnlineThread();
  TDialogScript::QueueAnswer(mrOk);
  Application->ProcessMessages();
  ASSERT_EQ(TDialogScript::Shown().size(), 1u) << "one message for the two passes";
  EXPECT_EQ(TDialogScript::Shown()[0].Text, QStringLiteral("GPS is not synchronized with GPR\r\nDecrease Number of Samples"));
  EXPECT_EQ(env.shell.stopRecordings, 1) << "F2's stop";
  EXPECT_EQ(env.shell.stopActions, 1);
  EXPECT_EQ(inPass, (std::vector<bool>{false}));
  EXPECT_EQ(shownAtStop, (std::vector<size_t>{0})) << "the stop first, the message after it";
  EXPECT_EQ(radar.LastRecived.load(), 50) << "the reader's position is not set back";
  EXPECT_EQ(store->NumTraces(), 5);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(SampleOf(k, 0), 100 * k) << k;

  // The next recording may warn again.
  env.shell.runActionChecked = true;
  window->PrepareForRunning();
  radar.LastRecived = 60;
  window->PaintOnlineThread();
  TDialogScript::QueueAnswer(mrOk);
  Application->ProcessMessages();
  EXPECT_EQ(TDialogScript::Shown().size(), 2u);
  EXPECT_EQ(env.shell.stopRecordings, 2);
}

// A reader stores and publishes under the radar's SectPaint: a pass that comes
// in the middle of a hand-over waits for its end, so a position the reader has
// published before its traces were in (here on purpose) is never taken for one
// that disagrees with GPS.
TEST_F(View2DOnline, APassDuringAHandOverSeesItWholeAndDoesNotStop) {
  window->PrepareForRunning();
  StartAt(0);
  for (int k = 0; k < 5; ++k) Hand(1);
  window->PaintOnlineThread();
  radar.SetGPSstate(gpsOn);
  std::atomic<bool> inside{false};
  std::thread reader([&] {
    std::lock_guard guard(radar.SectPaint);
    radar.LastRecived = 15;
    inside = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    for (int k = 0; k < 10; ++k) Hand(1);
  });
  while (!inside) std::this_thread::yield();
  window->PaintOnlineThread();
  reader.join();
  Application->ProcessMessages();
  EXPECT_TRUE(TDialogScript::Shown().empty());
  EXPECT_EQ(env.shell.stopActions, 0);
  EXPECT_TRUE(env.shell.runActionChecked);
  EXPECT_EQ(radar.LastPaint.load(), 15) << "the ten traces painted";
  EXPECT_EQ(store->NumTraces(), 15);
}

// A window that recorded before stays open (the planning program had its file
// read back) while the next window records with the same radar: only the
// recording window's painter reads the radar, so the other window neither stops
// the recording nor moves the radar's painted position.
TEST_F(View2DOnline, TheWindowThatRecordedBeforeLeavesTheRadarToTheRecordingWindow) {
  window->PrepareForRunning();
  StartAt(0);
  for (int k = 0; k < 5; ++k) Hand(1);
  window->PaintOnlineThread();
  ASSERT_EQ(radar.LastPaint.load(), 5);
  TBitmap& earlierStrip = *TView2DFormProbe::OnlineStrips(*window).Full[0];
  const auto pixels = [](TBitmap& bitmap) {
    std::vector<uint8_t> bytes;
    for (int r = 0; r < bitmap.Height(); ++r) bytes.insert(bytes.end(), bitmap.ScanLine(r), bitmap.ScanLine(r) + bitmap.Width());
    return bytes;
  };
  const std::vector<uint8_t> before = pixels(earlierStrip);

  TView2DForm* next = env.Create(1);
  env.shell.runChild = next;
  T2Dview& nextStore = *next->GetView2DByIndx(0);
  nextStore.Settings()->SetOverStep(5);
  next->PrepareForRunning();
  nextStore.FirstTrace = true;
  radar.SetGPSstate(gpsOn);
  for (int k = 0; k < 12; ++k) {
    NextTrace(1000 + k);
    HandTo(*next, 1);
  }
  ASSERT_EQ(radar.LastRecived.load(), 12);
  window->PaintOnlineThread();  // the earlier window's paint thread
  Application->ProcessMessages();
  EXPECT_TRUE(TDialogScript::Shown().empty());
  EXPECT_EQ(env.shell.stopActions, 0);
  EXPECT_TRUE(env.shell.runActionChecked);
  EXPECT_EQ(radar.LastRecived.load(), 12);
  EXPECT_EQ(radar.LastPaint.load(), 0) << "left to the recording window";
  EXPECT_EQ(pixels(earlierStrip), before) << "the earlier window's picture stays";
  next->PaintOnlineThread();
  EXPECT_EQ(radar.LastPaint.load(), 12);
  EXPECT_EQ(nextStore.NumTraces(), 12);
  next->Free();
}

}  // namespace view2d_online_test

namespace view2d_online_test {

TEST_F(View2DOnline, ThePaintThreadWaitsSuspendedPaintsWhenResumedAndStopsWithTheCloseQuery) {
  TOnlinePaintThread* thread = TView2DFormProbe::OnlinePaintThread(*window).get();
  ASSERT_NE(thread, nullptr);
  EXPECT_FALSE(thread->Started()) << "created suspended";
  EXPECT_EQ(thread->Priority(), tpLower);
  EXPECT_EQ(thread->SleepTm, 100);
  thread->SleepTm = 5;
  StartAt(0);
  NextTrace(40);
  window->PrepareForRunning();
  Hand(1);
  thread->Resume();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return thread->Passes() >= 3; }));
  EXPECT_EQ(radar.LastPaint.load(), 1) << "the passes paint";

  bool canClose = false;
  env.shell.radarStarted = false;
  TDialogScript::QueueAnswer(mrNo);  // the recorded trace is not saved
  window->FormCloseQuery(nullptr, canClose);
  ASSERT_TRUE(canClose);
  EXPECT_TRUE(thread->Suspended());
  Application->ProcessMessages();
  const int64_t passes = thread->Passes();
  for (int i = 0; i < 5; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Application->ProcessMessages();
  }
  EXPECT_EQ(thread->Passes(), passes);
  window->Free();  // joins the thread
  window = nullptr;
}

}  // namespace view2d_online_test

namespace view2d_online_test {

TEST_F(View2DOnline, TheIndicatorShowsTheWheelSpeedAndBlinksInContinuousMode) {
  window->PrepareForRunning();
  radar.SetCurMode(cmWheel);
  radar.SetMaxSpeedLimit(4);
  window->PaintIndicator(&radar);
  const int unit = TView2DFormProbe::ButtonPanel(*window)->Height() / 14;
  ASSERT_GT(unit, 0);
  EXPECT_EQ(TView2DFormProbe::OnlineStrips(*window).IndicatorTop, (14 - 4) * unit);
  EXPECT_EQ(radar.LastMaxSpeedLimit.load(), 4);
  EXPECT_EQ(radar.MaxSpeedLimit(), 0) << "the next pass shows the next maximum";
  EXPECT_EQ(TView2DFormProbe::ButtonPanel(*window)->Color(), clBtnFace);

  radar.SetCurMode(cmCont);
  window->PaintIndicator(&radar);
  EXPECT_EQ(TView2DFormProbe::ButtonPanel(*window)->Color(), static_cast<TColor>(0x00FFFF));
  window->PaintIndicator(&radar);
  EXPECT_EQ(TView2DFormProbe::ButtonPanel(*window)->Color(), static_cast<TColor>(0x00FF00));
  window->PaintIndicator(&radar);
  EXPECT_EQ(TView2DFormProbe::ButtonPanel(*window)->Color(), static_cast<TColor>(0x00FFFF));
}

TEST_F(View2DOnline, ARepaintNextToTheCursorPaintsTheNeighbourInsideTheRange) {
  struct TCase {
    TDirection direction;
    int64_t received;
    int64_t painted;
  };
  StartAt(0);
  for (int k = 0; k < 10; ++k) Hand(1);  // traces 0..9, range [0, 10]
  for (const TCase& c : {TCase{back, 5, 6}, TCase{forth, 5, 4}, TCase{back, 10, 9}, TCase{forth, 0, 1}}) {
    settings->SetDirection(c.direction);
    radar.LastRecived = c.received;
    radar.LastPaint = c.received;
    window->ShiftLastPaint(0);
    EXPECT_EQ(radar.LastPaint.load(), c.painted) << int{c.direction} << " at " << c.received;
  }
  radar.LastRecived = 5;
  radar.LastPaint = 3;
  window->ShiftLastPaint(0);
  EXPECT_EQ(radar.LastPaint.load(), 3) << "traces still to paint: left alone";
}

TEST_F(View2DOnline, TracesAndMetresConvertByTheChannelsStepAndTheDeviceOffset) {
  settings->SetTopoType(ttWheel);
  settings->SetWheelMult(1);
  settings->SetWheelStep(50);
  ASSERT_EQ(settings->GetMeasureStep(), 50.0f);
  EXPECT_EQ(window->DistToMasterTrace(1.0L), 20);
  EXPECT_EQ(window->DistToMasterTrace(0.0249L), 0);
  window->SetDeviceOffsets(250000, 0, 0);  // 2.5 m
  EXPECT_DOUBLE_EQ(static_cast<double>(window->TraceToDistView(40, 0, false)), 4.5);
  EXPECT_EQ(window->DistToTraceView(0, false, 2.0L), 40);
  window->SetDirection(1);
  EXPECT_EQ(window->GetDirection(), 1);
  EXPECT_EQ(settings->GetDirection(), back);
}

}  // namespace view2d_online_test

namespace view2d_online_test {

TEST_F(View2DOnline, PreparingARecordingAlignsTheChannelsAndStartsTheStrips) {
  window->Free();
  window = env.Create(2);
  store = window->GetView2DByIndx(0);
  settings = store->Settings();
  TSettingData& second = *window->GetView2DByIndx(1)->Settings();
  settings->SetOverStep(5);
  settings->SetRunMode(rmCont);
  settings->SetTopoType(ttWheel);
  settings->SetSpeedLight(100);
  settings->SetDirection(back);
  settings->SetComments(QStringLiteral("line 7"));
  second.SetOverStep(2);
  store->SetPosTraces(33);
  env.shell.radarStarted = false;
  window->PrepareForRunning();
  EXPECT_EQ(settings->GetTopoType(), ttNil) << "only a wheel recording places traces by distance";
  EXPECT_EQ(second.GetRunMode(), rmCont);
  EXPECT_EQ(second.GetTopoType(), ttNil);
  EXPECT_EQ(second.GetOverStep(), 5);
  EXPECT_EQ(second.GetSpeedLight(), 100);
  EXPECT_EQ(second.GetDirection(), back);
  EXPECT_EQ(second.GetComments(), QStringLiteral("line 7"));
  EXPECT_EQ(radar.LastPaint.load(), 33);
  EXPECT_EQ(radar.LastRecived.load(), 33);
  EXPECT_FALSE(TView2DFormProbe::DistanceMenu(*window)->Enabled());
  EXPECT_TRUE(TView2DFormProbe::TracesMenu(*window)->Checked());
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    TBitmap& strip = *TView2DFormProbe::OnlineStrips(*window).Full[static_cast<size_t>(i)];
    EXPECT_EQ(strip.Width(), 2100);
    EXPECT_EQ(strip.Height(), 200);
    EXPECT_EQ(strip.ScanLine(199)[2099], online_strip::ZeroIndex);
    EXPECT_EQ(TView2DFormProbe::OnlineStrips(*window).Visible[static_cast<size_t>(i)]->Height(), 200);
  }
}

TEST_F(View2DOnline, TheSpaceKeysMarkGoesToTheNextPaintedTrace) {
  window->PrepareForRunning();
  StartAt(0);
  for (int k = 0; k < 3; ++k) Hand(1);
  TView2DFormProbe::Topo(*window).ReadyTopo = true;
  window->PaintOnlineThread();
  EXPECT_FALSE(TView2DFormProbe::Topo(*window).ReadyTopo);
  ASSERT_NE(settings->SurfaceMarkersArray, nullptr);
  ASSERT_EQ(settings->SurfaceMarkersArray->Count(), 1);
  EXPECT_EQ(settings->SurfaceMarkersArray->GetSurfaceMarker(0)->GetNumTrace(), 3);
  EXPECT_EQ(settings->SurfaceMarkersArray->GetSurfaceMarker(0)->GetComment(), QStringLiteral("S0"));
}

}  // namespace view2d_online_test

namespace view2d_online_test {

TEST_F(View2DOnline, MarkersOverTheOnlineImageArePlacedByTheStretchAndOnlyInsideIt) {
  window->PrepareForRunning();
  ASSERT_NE(settings->SurfaceMarkersArray, nullptr);
  ASSERT_NE(settings->ObjectMarkersArray, nullptr);
  TView2DFormProbe::Markers(*window).ShowComentsSurfaceMarkers = false;
  TView2DFormProbe::Markers(*window).ShowComentsObjectMarkers = false;
  const int64_t origin = TView2DFormProbe::OnlineStrips(*window).Origin[0];
  // Columns 10 (first shown) .. 60; a surface marker at column 30 and one at
  // 70 (outside); an object marker at column 40, sample 50.
  settings->SurfaceMarkersArray->Add(0, static_cast<int32_t>(origin + 30), QString());
  settings->SurfaceMarkersArray->Add(0, static_cast<int32_t>(origin + 70), QString());
  settings->ObjectMarkersArray->Add(0, static_cast<TColor>(0xFF0000), QString(), 50, static_cast<int32_t>(origin + 40));
  TBitmap& back = *window->GetChartByIndx(0)->BackImage();
  back.Canvas()->Brush()->SetColor(clWhite);
  back.Canvas()->FillRect(Rect(0, 0, back.Width(), back.Height()));
  window->PaintMarkersOnline(0, 10, 2.0, 3.0, 200, 0, 60);
  const auto pixel = [&](int x, int y) { return reinterpret_cast<const TColor32*>(back.ScanLine(y))[x] & 0xFFFFFF; };
  EXPECT_EQ(pixel(60, 6), 0xFFFF00u) << "the yellow triangle at (30 - 10) x 3";
  EXPECT_EQ(pixel(180, 6), 0xFFFFFFu) << "column 70 lies past the right edge";
  EXPECT_EQ(pixel(90 + 4, 100), 0x0000FFu) << "the cross's arm at ((40 - 10) x 3, 50 x 2), in its colour";
  EXPECT_EQ(pixel(90, 100 - 4), 0x0000FFu);
}

TEST_F(View2DOnline, AReplayedBackupEndsWithTheStopActionsOnceRunIsUncheckedAndAllIsPainted) {
  env.shell.radarStarted = false;
  window->PrepareForRunning();
  env.shell.radarStarted = true;
  StartAt(0);
  radar.LastPaint = 0;
  radar.LastRecived = 0;
  TView2DFormProbe::OnlinePaintThread(*window)->IsBackup = true;
  for (int k = 0; k < 3; ++k) {
    NextTrace(1000 + 100 * k);
    Hand(1);
  }
  window->PaintOnlineThread();
  window->PaintOnlineThread();
  ASSERT_EQ(radar.LastPaint.load(), 3);
  EXPECT_EQ(env.shell.stopActions, 0) << "caught up with a replay that still runs";
  EXPECT_TRUE(TView2DFormProbe::OnlinePaintThread(*window)->IsBackup);

  // The end of the replay unchecks Run; the next pass ends the backup once.
  env.shell.runActionChecked = false;
  window->PaintOnlineThread();
  EXPECT_EQ(env.shell.stopActions, 1);
  EXPECT_FALSE(TView2DFormProbe::OnlinePaintThread(*window)->IsBackup);
  window->PaintOnlineThread();
  EXPECT_EQ(env.shell.stopActions, 1);
}

}  // namespace view2d_online_test
