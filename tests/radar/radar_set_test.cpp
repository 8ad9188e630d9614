// The radar set's rules on radars that answer every command at once: control and
// queries, device-box kinds, the status text, the consistency test, the channel set
// with its multi-radar mode and announcement, the start, stop and resume sequences,
// the inclinometer calibration and what the set writes into the radargram window.

#include "platform/ui/application.h"
#include "platform/ui/dialog_script.h"
#include "profiledata/setting_data.h"
#include "radar/packet_codes.h"
#include "radar/radar_link_state.h"
#include "radar/radar_messages.h"
#include "radar/radar_set.h"
#include "tests/radar/radar_test_support.h"

#include <gtest/gtest.h>

namespace {

using TCodes = std::vector<uint8_t>;

class RadarSetRules : public ::testing::Test {
protected:
  void SetUp() override { shell.curChildWindow = &window; }
  void TearDown() override { Application->ProcessMessages(); }
  QString ShownText(size_t before) {
    const auto shown = TDialogScript::Shown();
    return shown.size() == before + 1 ? shown.back().Text : QStringLiteral("<%1 boxes>").arg(shown.size() - before);
  }

  TProgramFolderScope folder;
  TFakeRadarShell shell;
  THooksScope hooks{&shell, nullptr};
  TFakeSetWindow window;
  TRadarSet set;  // registers itself; destroyed (radars freed) before the hooks go
};

TEST_F(RadarSetRules, SlotsQueriesAndTheMainWindowsDeviceCheck) {
  TControlRadar& control = set.ControlRadar;
  std::unique_ptr<TFakeRadar> a(NewAnsweringRadar(QStringLiteral("a"))), b(NewAnsweringRadar(QStringLiteral("b"))),
      c(NewAnsweringRadar(QStringLiteral("c")));
  EXPECT_FALSE(control.Active());
  control.RadarAdd(a.get());
  control.RadarAdd(a.get());
  control.RadarAdd(b.get());
  EXPECT_EQ(control.GetCountPluginRadars(), 2) << "a radar is added once";
  EXPECT_EQ(control.GetIndexRadar(b.get()), 1) << "into the first empty slot";
  control.AddRadarToChanal(3, c.get());
  control.AddRadarToChanal(5, a.get());
  EXPECT_EQ(control.SlotRadar(3), c.get());
  EXPECT_EQ(control.GetIndexRadar(a.get()), 0) << "no slot 5";
  EXPECT_TRUE(control.Active());
  EXPECT_TRUE(control.isPresentComNumber(QStringLiteral("c")));
  EXPECT_FALSE(control.isPresentComNumber(QStringLiteral("C")));
  c->SetSerNum(4242);
  control.AddRadarToChanal(3, c.get());
  EXPECT_TRUE(LogContains(c->Log().FileName(), QStringLiteral("Add USBRadar : 4242 channal: 3")));

  c->TimerId = 77;
  EXPECT_EQ(control.GetRadarByIdTimer(77), c.get());
  EXPECT_EQ(control.GetRadarByIdTimer(0), nullptr);
  c->TimerId = 0;
  EXPECT_EQ(control.GetRadarByIndex(1), b.get());
  EXPECT_EQ(control.GetRadarByIndex(5), nullptr);
  EXPECT_EQ(control.GetRadarByIndex(-1), nullptr);
  shell.checkDeviceRunning = true;
  EXPECT_EQ(control.GetRadarByIndex(1), nullptr) << "no radar while a device is re-checked";
  shell.checkDeviceRunning = false;
  shell.deleteDeviceRunning = true;
  EXPECT_EQ(control.GetRadarByIndex(1), nullptr) << "no radar while a device is removed";
  shell.deleteDeviceRunning = false;

  control.SetMasterChannal(1);
  EXPECT_EQ(control.GetMasterRadar(), b.get());
  control.SetMasterChannal(7);
  EXPECT_EQ(control.GetMasterRadar(), nullptr);

  b->SetModeRadar(TRadarRole::slave);
  c->SetModeRadar(TRadarRole::slave);
  EXPECT_TRUE(control.isSlaveRunEnded());
  c->FRun = true;
  EXPECT_FALSE(control.isSlaveRunEnded());
  c->SetModeRadar(TRadarRole::master);
  EXPECT_TRUE(control.isSlaveRunEnded()) << "only slaves count";

  control.RadarNil();
  EXPECT_FALSE(control.Active());
  EXPECT_EQ(control.GetPresentRadarNotNil(), nullptr);
}

TEST_F(RadarSetRules, DeviceBoxKinds) {
  struct TCase {
    uint8_t type;
    bool multi, dual;
  };
  const TCase cases[] = {{0, false, false},    {1, true, false},     {2, true, true},  {7, true, false},
                         {8, false, false},    {16, false, false},   {17, true, false}, {0x81, true, false},
                         {0x82, true, false},  {0x88, false, false}, {0x91, true, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(IsMultiChannelGPRDevice(c.type), c.multi);
    EXPECT_EQ(TControlRadar::isGPRDeviceReverseInclinometr(static_cast<TTypeGPRDevice>(c.type)), c.multi);
    EXPECT_EQ(TControlRadar::isDualFrequenceGPRDevice(static_cast<TTypeGPRDevice>(c.type)), c.dual);
  }
}

TEST_F(RadarSetRules, StatusTextOfTheSet) {
  struct TCase {
    const char* what;
    bool complete;
    uint8_t device;
    std::vector<int> occupied;  // slots with a radar
    uint16_t serial;         // of every radar
    QString expected;
  };
  const TCase cases[] = {
      {"not complete", false, 2, {0}, 5, QString()},
      {"box, slot 0 empty", true, 2, {1, 2}, 5, QString()},
      {"box, slot 0 with a serial", true, 2, {0, 1}, 5, QStringLiteral("Box02")},
      {"box, slot 0 without a serial", true, 0x81, {0, 1}, 0, QStringLiteral("Unit03")},
      {"other box, two radars", true, 9, {0, 3}, 5, QStringLiteral("Box09")},
      {"other box, one radar in slot 0", true, 9, {0}, 5, QStringLiteral("Unit03")},
      {"other box, one radar elsewhere", true, 9, {2}, 5, QString()},
      {"no box, no radar", true, 0, {}, 5, QStringLiteral("Unknown")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TControlRadar control;
    std::vector<std::unique_ptr<TFakeRadar>> radars;
    for (int slot : c.occupied) {
      radars.emplace_back(NewAnsweringRadar(QStringLiteral("s%1").arg(slot), 0, c.serial));
      radars.back()->SetRadarType(Unit03);
      control.AddRadarToChanal(slot, radars.back().get());
    }
    control.SetCompleteList(c.complete);
    control.SetTypeGPRDevice(static_cast<TTypeGPRDevice>(c.device));
    EXPECT_EQ(control.GetListRadar(), c.expected);
  }
}

// The stop of one radar by its mode: what goes on the wire.
TEST_F(RadarSetRules, StopSequencesByModeAndTheBidirectionalWheelRule) {
  struct TCase {
    const char* what;
    TCurMode mode;
    uint16_t firmware;
    bool simple;
    TtypeGPSstate masterGps;
    bool settingsVisible;
    TCodes expected;
  };
  const TCase cases[] = {
      {"step", cmStep, 19, false, gpsNone, false, {bcpStop, bcpPing2}},
      {"continuous", cmCont, 19, false, gpsNone, false, {bcpStop, bcpPing2}},
      {"wheel", cmWheel, 19, false, gpsNone, false, {bcpStop, bcpPing2}},
      {"GPS", cmGPS, 19, false, gpsPos, false, {bcpStop, bcpPing2}},
      {"stopped", cmStop, 19, false, gpsNone, false, {}},
      {"cursor", cmCursor, 19, false, gpsNone, false, {}},
      {"bidirectional, simple mode, firmware 5", cmBiDirectionalWheel, 5, true, gpsPos, false,
       {bcpStop, bcpWheelRotate_Start, bcpPing2}},
      {"bidirectional, no GPS", cmBiDirectionalWheel, 19, false, gpsNone, false,
       {bcpStop, bcpWheelRotate_Start, bcpPing2}},
      {"bidirectional, GPS position", cmBiDirectionalWheel, 19, false, gpsPos, false, {bcpStop, bcpPing2}},
      {"bidirectional, firmware 4", cmBiDirectionalWheel, 4, true, gpsNone, false, {bcpStop, bcpPing2}},
      {"bidirectional, settings window shown", cmBiDirectionalWheel, 19, true, gpsNone, true, {bcpStop, bcpPing2}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TControlRadar control;
    std::unique_ptr<TFakeRadar> master(NewAnsweringRadar(QStringLiteral("m"), 1)), radar(NewAnsweringRadar(QStringLiteral("r"), 2));
    control.AddRadarToChanal(0, master.get());
    control.AddRadarToChanal(1, radar.get());
    master->SetGPSstate(c.masterGps);
    radar->SetFirmwareVer(c.firmware);
    radar->SetCurMode(c.mode);
    shell.simpleMode = c.simple;
    shell.settingsVisible = c.settingsVisible;
    control.StopRadarGetData(1);
    EXPECT_EQ(radar->SentCodes(), c.expected);
    EXPECT_TRUE(master->SentCodes().empty());
  }
}

TEST_F(RadarSetRules, StartSequencesByRoleChannelAndFirmware) {
  struct TCase {
    const char* what;
    uint8_t role;
    uint16_t firmware;
    bool holdsTraces;
    TCurMode mode;
    bool withWindow;
    TCodes expected;
    uint8_t runMode;
  };
  const TCodes full = {bcpWheelRotate_Stop, bcpLoadData, bcpLoad_Steck_Curve, bcpPing2, bcpStart};
  const TCase cases[] = {
      {"master, new channel", 1, 19, false, cmStop, true, full, rmWheel},
      {"slave runs continuously", 2, 19, false, cmStop, true, full, rmCont},
      {"a channel with traces gives the unit its parameters again", 0, 19, true, cmStop, true, full, rmWheel},
      {"firmware 6 has no stacking curve", 0, 6, false, cmStop, true,
       {bcpWheelRotate_Stop, bcpLoadData, bcpPing2, bcpStart}, rmWheel},
      {"no window, cursor mode", 0, 5, false, cmCursor, false,
       {bcpWheelRotate_Stop, bcpPing2, bcpStart}, rmStep},
      {"no window, firmware 4 in cursor mode", 0, 4, false, cmCursor, false, {bcpPing2, bcpStart}, rmStep},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TFakeSetWindow view;
    view.AddChannel(0).SetStackingVolume(12);
    view.AddChannel(1).SetRunMode(rmWheel);
    view.holdsTraces[1] = c.holdsTraces;
    shell.curChildWindow = c.withWindow ? &view : nullptr;
    TControlRadar control;
    std::unique_ptr<TFakeRadar> radar(NewAnsweringRadar(QStringLiteral("r"), c.role));
    radar->SetFirmwareVer(c.firmware);
    radar->onQueued = [r = radar.get()](const TBytes& packet) {
      // The wheel-rotation stop reply puts the unit out of cursor mode.
      if (packet[6] == bcpWheelRotate_Stop) r->SetCurMode(cmStop);
      r->EndReplyWait(static_cast<uint8_t>(packet[6] + 1));
    };
    radar->SetCurMode(c.mode);
    control.AddRadarToChanal(1, radar.get());
    control.StartRadarGetData(1);
    EXPECT_EQ(radar->SentCodes(), c.expected);
    ASSERT_FALSE(radar->Sent().empty());
    EXPECT_EQ(radar->Sent().back(), Frame(bcpStart, {c.runMode}));
    if (c.withWindow) {
      EXPECT_EQ(view.ChannelSettings(1)->GetStackingVolume(), 12) << "channel 0's stacking volume";
      EXPECT_EQ(view.firstTraces, std::vector<int>{1});
    }
    shell.curChildWindow = &window;
  }
}

TEST_F(RadarSetRules, StartAndResumeReportMissingRadarsAndViews) {
  TControlRadar control;
  std::unique_ptr<TFakeRadar> a(NewAnsweringRadar(QStringLiteral("a"))), b(NewAnsweringRadar(QStringLiteral("b"))),
      c(NewAnsweringRadar(QStringLiteral("c")));
  // Each unit keeps the parameters it is given: the resume finds them there.
  for (TFakeRadar* radar : {a.get(), b.get(), c.get()}) ReportLoads(*radar);
  window.AddChannel(0);
  window.AddChannel(3);

  size_t shown = TDialogScript::Shown().size();
  TDialogScript::QueueAnswer(mrOk);
  control.StartAllRadarGetData();
  EXPECT_EQ(ShownText(shown), QStringLiteral("GPR is not available\r\nRadar 0 not found"));
  control.AddRadarToChanal(0, a.get());
  control.AddRadarToChanal(1, b.get());
  control.AddRadarToChanal(3, c.get());

  shown = TDialogScript::Shown().size();
  TDialogScript::QueueAnswer(mrOk);
  control.StartAllRadarGetData();
  EXPECT_EQ(ShownText(shown), QStringLiteral("View 1 not create"));
  EXPECT_EQ(a->SentCodes().back(), bcpStart);
  EXPECT_TRUE(b->SentCodes().empty());
  EXPECT_EQ(c->SentCodes().back(), bcpStart) << "the start goes on past the missing view and the empty slot";

  const size_t sentToA = a->Sent().size();
  const size_t sentToC = c->Sent().size();
  shown = TDialogScript::Shown().size();
  TDialogScript::QueueAnswer(mrOk);
  control.ResumeAllRadarGetData();
  EXPECT_EQ(ShownText(shown), QStringLiteral("View 1 not create"));
  EXPECT_EQ(a->Sent().size(), sentToA + 2) << "the question of the unit's parameters, then the resume";
  EXPECT_EQ(a->SentCodes().back(), bcpResumeTransfer);
  EXPECT_EQ(c->Sent().size(), sentToC) << "the resume stops at the missing view";

  window.AddChannel(1);
  // b's unit holds what a start gave it before.
  constexpr double kGivenToB = 46000.5;
  b->TakeOverPcLoading(kGivenToB);
  b->SetRadarLoading(kGivenToB);
  b->onQueued = [r = b.get()](const TBytes& packet) {
    if (packet[6] == bcpPing2) {
      r->SetRadarLoading(kGivenToB);
      ++r->PongsReceived;
    }
    r->EndReplyWait(static_cast<uint8_t>(packet[6] + 1));
  };
  shown = TDialogScript::Shown().size();
  control.ResumeAllRadarGetData();
  EXPECT_EQ(TDialogScript::Shown().size(), shown) << "the resume stops quietly at the empty slot 2";
  EXPECT_EQ(b->SentCodes(), (TCodes{bcpPing2, bcpResumeTransfer}));
  EXPECT_EQ(c->Sent().size(), sentToC);
}

// A recording resumes on a unit only with the recording's parameters in it.
// Every unit is asked which load-data command it holds: one that still holds
// the recording's (its link alone was lost) resumes its transfer; one that
// restarted with its defaults is given the channel's parameters again, as the
// start gives them, and starts anew once it reports them; one that does not
// take them, or of another type (another time window at the channel's span,
// or another unit than the channel's traces name), resumes nothing.
TEST_F(RadarSetRules, AResumeMakesSureTheUnitHoldsTheRecordingsParameters) {
  struct TCase {
    const char* what;
    bool restarted;   // the unit's power was lost and came back: it holds no load
    bool takesLoads;
    int typeAfter;    // the unit's type when the link returns
    TResumeCheck::TOutcome outcome;
    TCodes expected;
    int channelType = 0;  // the unit type the channel's traces name (0: unknown)
    bool answers = true;  // the unit answers the question of its load
    // The unit was given its load and its link was lost before the start.
    bool notStarted = false;
  };
  const TCodes givenAgain = {bcpPing2, bcpWheelRotate_Stop, bcpLoadData, bcpLoad_Steck_Curve, bcpPing2};
  TCodes startedAnew = givenAgain;
  startedAnew.push_back(bcpStart);
  const TCase cases[] = {
      {"the link alone was lost", false, true, 2, TResumeCheck::rcReady, {bcpPing2, bcpResumeTransfer}},
      {"the unit restarted", true, true, 2, TResumeCheck::rcReady, startedAnew},
      {"the unit restarted and takes no load", true, false, 2, TResumeCheck::rcNotTaken, givenAgain},
      {"another unit type answers", true, true, 3, TResumeCheck::rcOtherUnit, {bcpPing2}},
      {"the unit of the channel's type restarted", true, true, 2, TResumeCheck::rcReady, startedAnew, 2},
      {"another unit type over the same windows answers", true, true, 5, TResumeCheck::rcOtherType, {bcpPing2}, 2},
      // A question not answered, asked three times, tells no lost load.
      {"the unit answers no question of its load",
       false,
       true,
       2,
       TResumeCheck::rcReady,
       {bcpPing2, bcpPing2, bcpPing2, bcpResumeTransfer},
       0,
       false},
      // It holds its load and has no run: it is started, not resumed.
      {"the unit was given its load and its link was lost before the start",
       false,
       true,
       2,
       TResumeCheck::rcReady,
       {bcpPing2, bcpStart},
       0,
       true,
       true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TFakeSetWindow view;
    TSettingData& channel = view.AddChannel(0);
    channel.SetRunMode(rmWheel);
    channel.SetStacking(17);
    channel.SetWheelMult(5);
    channel.SetSpanIndex(2);
    channel.SetTypeGPR(static_cast<TTypeGPR>(c.channelType));
    shell.curChildWindow = &view;
    shell.channel = &channel;
    TControlRadar control;
    std::unique_ptr<TFakeRadar> radar(NewAnsweringRadar(QStringLiteral("r")));
    radar->SetFirmwareVer(19);
    radar->SetRadarType(static_cast<TTypeGPR>(2));
    const std::shared_ptr<TFakeUnitLoad> unit = ReportLoads(*radar);
    control.AddRadarToChanal(0, radar.get());
    // The recording: its start gives the unit the channel's parameters, then
    // the link is lost with traces in the channel.
    control.StartRadarGetData(0);
    const double recording = unit->Held;
    ASSERT_NE(recording, 0.0);
    const double recordedWindow = channel.GetSpanWidth();
    view.holdsTraces[0] = true;
    if (c.restarted) unit->Held = 0;
    unit->TakesLoads = c.takesLoads;
    radar->SetRadarType(static_cast<TTypeGPR>(c.typeAfter));

    if (!c.answers) {
      radar->onQueued = [answer = radar->onQueued](const TBytes& packet) {
        if (packet[6] != bcpPing2) answer(packet);
      };
    }

    const size_t from = radar->Sent().size();
    TGivenLoads given;
    given.fill(PcLoadingNotLoaded);
    given[0] = recording;
    TUnitFlags notStarted{};
    notStarted[0] = c.notStarted;
    const TResumeCheck check = control.MakeSureOfRecordingParameters(given, notStarted);
    control.ResumeAllRadarGetData(check);
    const std::vector<TBytes> sent = radar->Sent();
    TCodes codes;
    for (size_t k = from; k < sent.size(); ++k) codes.push_back(sent[k][6]);
    EXPECT_EQ(codes, c.expected);
    EXPECT_EQ(check.Outcome, c.outcome);
    EXPECT_EQ(check.Slot, c.outcome == TResumeCheck::rcReady ? -1 : 0);
    EXPECT_EQ(channel.GetSpanWidth(), recordedWindow) << "the recording's window stays, whatever the unit measures over";
    if (c.restarted && c.outcome == TResumeCheck::rcReady) {
      // The load carries the channel's stacking and wheel multiplier, the
      // start the channel's run mode; the unit reports the new load.
      const TBytes& load = sent[from + 2];
      ASSERT_GT(load.size(), 7u + 11u);
      EXPECT_EQ(load[7 + 8], 17);
      EXPECT_EQ(load[7 + 9] << 8 | load[7 + 10], 5);
      EXPECT_EQ(sent.back(), Frame(bcpStart, {rmWheel}));
      EXPECT_NE(unit->Held, recording);
      EXPECT_EQ(unit->Held, radar->PcLoading());
    } else if (c.outcome == TResumeCheck::rcReady) {
      EXPECT_EQ(radar->PcLoading(), recording) << "the radar stands for the load its unit kept";
    }
    shell.channel = nullptr;
    shell.curChildWindow = &window;
  }
}

// A unit whose count began anew during a recording has its traces held for
// the check of its load. The check releases them (they are stored as the
// unit's new count) where the unit kept the recording's load, or tells nothing
// lost; it drops them where the unit lost its load or cannot go on with the
// recording's, for they may have been measured with the unit's defaults. A
// unit whose count begins anew while the check runs was not checked for it:
// its traces stay held for the next check.
TEST_F(RadarSetRules, TheLoadCheckReleasesTheHeldTracesOnlyOfTheUnitsItFoundWithTheirLoad) {
  enum TAfter : uint8_t { aStored, aDropped, aStillHeld };
  struct TCase {
    const char* what;
    bool restarted;  // the unit holds no load
    int typeAfter;   // the unit's type when asked
    TResumeCheck::TOutcome outcome;
    TAfter after;
    int channelType = 0;
    bool answers = true;
    bool beginsAnewDuringTheCheck = false;
  };
  const TCase cases[] = {
      {"the unit kept its load", false, 2, TResumeCheck::rcReady, aStored},
      {"the unit lost its load and takes it again", true, 2, TResumeCheck::rcReady, aDropped},
      {"another unit answers", true, 3, TResumeCheck::rcOtherUnit, aDropped},
      {"another unit type over the same window answers", true, 5, TResumeCheck::rcOtherType, aDropped, 2},
      {"the unit answers no question of its load", false, 2, TResumeCheck::rcReady, aStored, 0, false},
      {"the unit's count begins anew while it is asked", false, 2, TResumeCheck::rcReady, aStillHeld, 0, true, true},
  };
  using TNumbering = TTraceNumbering;
  // The count began anew at 1 after 900, the unit moved by its wheel, while a
  // recording runs: 1 and 2 are held.
  const auto beginAnew = [](TNumbering& numbering) {
    for (const uint16_t number : {uint16_t{900}, uint16_t{1}, uint16_t{2}}) {
      TNumbering::TArrival arrival;
      arrival.Number = number;
      arrival.Pace = TNumbering::TPace::Wheel;
      arrival.Recording = true;
      numbering.Trace(arrival, [] { return std::make_shared<THeldTrace>(); });
      if (number == 900) numbering.Placed({true, true, true});
    }
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TFakeSetWindow view;
    TSettingData& channel = view.AddChannel(0);
    channel.SetRunMode(rmWheel);
    channel.SetSpanIndex(2);
    channel.SetTypeGPR(static_cast<TTypeGPR>(c.channelType));
    shell.curChildWindow = &view;
    shell.channel = &channel;
    TControlRadar control;
    std::unique_ptr<TFakeRadar> radar(NewAnsweringRadar(QStringLiteral("r")));
    radar->SetFirmwareVer(19);
    radar->SetRadarType(static_cast<TTypeGPR>(2));
    const std::shared_ptr<TFakeUnitLoad> unit = ReportLoads(*radar);
    control.AddRadarToChanal(0, radar.get());
    control.StartRadarGetData(0);
    view.holdsTraces[0] = true;
    TNumbering& numbering = radar->TraceNumbering;
    numbering.StartSent();
    numbering.StartAnswered();
    if (!c.beginsAnewDuringTheCheck) {
      beginAnew(numbering);
      ASSERT_TRUE(numbering.Holding());
    }
    if (c.restarted) unit->Held = 0;
    radar->SetRadarType(static_cast<TTypeGPR>(c.typeAfter));
    radar->onQueued = [&numbering, &c, &beginAnew, answer = radar->onQueued](const TBytes& packet) {
      if (packet[6] == bcpPing2 && c.beginsAnewDuringTheCheck && !numbering.Holding()) beginAnew(numbering);
      if (packet[6] != bcpPing2 || c.answers) answer(packet);
    };

    const TResumeCheck check = control.MakeSureOfRecordingParameters();
    EXPECT_EQ(check.Outcome, c.outcome);
    const int32_t dropped = numbering.TakeDroppedHeld();
    const size_t kept = numbering.TakeKept().size();
    switch (c.after) {
      case aStored:
        EXPECT_EQ(numbering.State(), TNumbering::TState::Counting);
        EXPECT_EQ(kept, 2u) << "both held traces go to the recording";
        EXPECT_EQ(dropped, 0);
        break;
      case aDropped:
        EXPECT_FALSE(numbering.Holding());
        EXPECT_EQ(kept, 0u);
        EXPECT_EQ(dropped, 2) << "both held traces take no position";
        break;
      case aStillHeld:
        EXPECT_TRUE(numbering.Holding());
        EXPECT_EQ(dropped, 0);
        break;
    }
    shell.channel = nullptr;
    shell.curChildWindow = &window;
  }
}

// Before a start on a profile that holds traces, each unit must fit its
// channel: of the unit type its traces name (a later table entry of the same
// unit counts as that unit; an unknown type takes any) and measuring over the
// time window they were recorded over at their span index. The first that does
// not is named with both; a channel without traces takes any unit.
TEST_F(RadarSetRules, AProfileWithTracesGoesOnOnlyWithUnitsThatRecordAsItsTracesWere) {
  struct TCase {
    const char* what;
    int slot;
    bool holdsTraces;
    int channelType;
    double recordedWindow;  // ns, at span index 2
    int unitType;
    QString expected;
  };
  const auto refused = [](const char* traces, const char* recordedWith, const char* recordedOver,
                          const char* unit, const char* measures) {
    return QStringLiteral("The recording does not start: the GPR cannot record with this profile's settings.\r\n%1 "
                          "were recorded with %2 over a time window of %3 ns; the GPR connected is %4, which would "
                          "measure over %5 ns.\r\nCreate a new profile to record with this GPR.")
        .arg(QLatin1String(traces), QLatin1String(recordedWith), QLatin1String(recordedOver), QLatin1String(unit),
             QLatin1String(measures));
  };
  // Span index 2 of the unit table: Unit02 and Unit05 133.25 ns, Unit03 32 ns,
  // Unit41 and Unit45 (a later entry of unit 41) 16 ns.
  const TCase cases[] = {
      {"the same unit type", 0, true, 2, 133.25, 2, QString()},
      {"another type over the same window", 0, true, 2, 133.25, 5,
       refused("The profile's traces", "Unit02", "133.25", "Unit05", "133.25")},
      {"another type over another window", 0, true, 2, 133.25, 3,
       refused("The profile's traces", "Unit02", "133.25", "Unit03", "32")},
      {"the same type over another window", 0, true, 2, 106.6, 2,
       refused("The profile's traces", "Unit02", "106.6", "Unit02", "133.25")},
      {"a later entry of the same unit", 0, true, 41, 16, 45, QString()},
      {"traces of an unknown type, the window the same", 0, true, 0, 133.25, 5, QString()},
      {"traces of an unknown type, another window", 0, true, 0, 133.25, 3,
       refused("The profile's traces", "Unknown", "133.25", "Unit03", "32")},
      {"a channel without traces", 0, false, 2, 133.25, 3, QString()},
      {"another type in channel 1", 1, true, 2, 133.25, 5,
       refused("The traces of channel 1", "Unit02", "133.25", "Unit05", "133.25")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TFakeSetWindow view;
    shell.curChildWindow = &view;
    TControlRadar control;
    std::vector<std::unique_ptr<TFakeRadar>> units;
    for (int k = 0; k <= c.slot; ++k) {
      TSettingData& channel = view.AddChannel(k);
      channel.SetSpanIndex(2);
      channel.SetTypeGPR(static_cast<TTypeGPR>(k == c.slot ? c.channelType : 2));
      channel.RestoreSpanWidth(k == c.slot ? c.recordedWindow : 133.25);
      view.holdsTraces[static_cast<size_t>(k)] = k == c.slot ? c.holdsTraces : true;
      units.emplace_back(NewAnsweringRadar(QStringLiteral("u%1").arg(k)));
      units.back()->SetRadarType(static_cast<TTypeGPR>(k == c.slot ? c.unitType : 2));
      control.AddRadarToChanal(k, units.back().get());
    }
    EXPECT_EQ(control.WhyUnitsCannotGoOn(), c.expected);
    EXPECT_TRUE(units.back()->Sent().empty()) << "the question sends nothing";
    shell.curChildWindow = &window;
  }
}

// The check of a recording whose links stayed up (a unit told a lost load, or
// a count begun anew): each unit is asked, the one that lost its load is given
// it again and started, the one that kept running is sent nothing more, also
// where its first question went unanswered (its reader held up): it is asked
// again, and a question unanswered is no lost load.
TEST_F(RadarSetRules, ACheckOnLinksThatStayedUpStartsOnlyTheUnitGivenItsLoadAgain) {
  for (const bool keptAnswersLate : {false, true}) {
    SCOPED_TRACE(keptAnswersLate ? "the first question to the unit that kept running goes unanswered"
                                 : "both answer");
    TFakeSetWindow view;
    view.AddChannel(0).SetRunMode(rmCont);
    view.AddChannel(1).SetRunMode(rmCont);
    shell.curChildWindow = &view;
    TControlRadar control;
    std::unique_ptr<TFakeRadar> kept(NewAnsweringRadar(QStringLiteral("k"), 1)),
        restarted(NewAnsweringRadar(QStringLiteral("s"), 2));
    const std::shared_ptr<TFakeUnitLoad> keptUnit = ReportLoads(*kept);
    const std::shared_ptr<TFakeUnitLoad> restartedUnit = ReportLoads(*restarted);
    control.AddRadarToChanal(0, kept.get());
    control.AddRadarToChanal(1, restarted.get());
    control.StartAllRadarGetData();
    view.holdsTraces = {true, true};
    restartedUnit->Held = 0;
    if (keptAnswersLate) {
      // The first question's answer does not come; the second's does.
      auto questions = std::make_shared<int>(0);
      kept->onQueued = [questions, answer = kept->onQueued](const TBytes& packet) {
        if (packet[6] == bcpPing2 && ++*questions == 1) return;
        answer(packet);
      };
    }
    const size_t fromKept = kept->Sent().size();
    const size_t fromRestarted = restarted->Sent().size();

    const TResumeCheck check = control.MakeSureOfRecordingParameters();
    control.StartUnitsGivenAgain(check);
    const TCodes keptAll = kept->SentCodes();
    const TCodes restartedAll = restarted->SentCodes();
    EXPECT_EQ(check.Outcome, TResumeCheck::rcReady);
    EXPECT_EQ(check.GivenAgain, (std::array<bool, MaxCountChannal>{false, true, false, false, false}));
    EXPECT_EQ(TCodes(keptAll.begin() + static_cast<std::ptrdiff_t>(fromKept), keptAll.end()),
              keptAnswersLate ? (TCodes{bcpPing2, bcpPing2}) : TCodes{bcpPing2})
        << "asked, and sent nothing more";
    EXPECT_EQ(TCodes(restartedAll.begin() + static_cast<std::ptrdiff_t>(fromRestarted), restartedAll.end()),
              (TCodes{bcpPing2, bcpWheelRotate_Stop, bcpLoadData, bcpPing2, bcpStart}));
    EXPECT_EQ(restarted->Sent().back(), Frame(bcpStart, {rmCont})) << "a slave runs continuously";
    shell.curChildWindow = &window;
  }
}

// A set resumes whole or not at all: each unit as it was found, or, where one
// unit cannot be made to hold its recording's parameters, none.
TEST_F(RadarSetRules, ASetResumesEachUnitAsFoundOrNoneWhenOneCannotGoOn) {
  for (const bool secondTakesLoads : {true, false}) {
    SCOPED_TRACE(secondTakesLoads ? "the restarted unit takes the load" : "the restarted unit takes no load");
    TFakeSetWindow view;
    view.AddChannel(0).SetRunMode(rmCont);
    view.AddChannel(1).SetRunMode(rmCont);
    shell.curChildWindow = &view;
    TControlRadar control;
    std::unique_ptr<TFakeRadar> kept(NewAnsweringRadar(QStringLiteral("k"), 1)),
        restarted(NewAnsweringRadar(QStringLiteral("s"), 2));
    const std::shared_ptr<TFakeUnitLoad> keptUnit = ReportLoads(*kept);
    const std::shared_ptr<TFakeUnitLoad> restartedUnit = ReportLoads(*restarted);
    control.AddRadarToChanal(0, kept.get());
    control.AddRadarToChanal(1, restarted.get());
    control.StartAllRadarGetData();
    ASSERT_NE(keptUnit->Held, 0.0);
    ASSERT_NE(restartedUnit->Held, 0.0);
    view.holdsTraces = {true, true};
    restartedUnit->Held = 0;
    restartedUnit->TakesLoads = secondTakesLoads;
    const size_t fromKept = kept->Sent().size();
    const size_t fromRestarted = restarted->Sent().size();

    const TResumeCheck check = control.ResumeAllRadarGetData();
    const TCodes keptAll = kept->SentCodes();
    const TCodes restartedAll = restarted->SentCodes();
    const TCodes keptCodes(keptAll.begin() + static_cast<std::ptrdiff_t>(fromKept), keptAll.end());
    const TCodes restartedCodes(restartedAll.begin() + static_cast<std::ptrdiff_t>(fromRestarted), restartedAll.end());
    if (secondTakesLoads) {
      EXPECT_EQ(check.Outcome, TResumeCheck::rcReady);
      EXPECT_EQ(keptCodes, (TCodes{bcpPing2, bcpResumeTransfer}));
      EXPECT_EQ(restartedCodes, (TCodes{bcpPing2, bcpWheelRotate_Stop, bcpLoadData, bcpPing2, bcpStart}));
      EXPECT_EQ(restarted->Sent().back(), Frame(bcpStart, {rmCont})) << "a slave runs continuously";
      EXPECT_EQ(check.GivenAgain, (std::array<bool, MaxCountChannal>{false, true, false, false, false}));
    } else {
      EXPECT_EQ(check.Outcome, TResumeCheck::rcNotTaken);
      EXPECT_EQ(check.Slot, 1);
      EXPECT_EQ(keptCodes, TCodes{bcpPing2}) << "the unit that kept running is not resumed alone";
      EXPECT_EQ(restartedCodes, (TCodes{bcpPing2, bcpWheelRotate_Stop, bcpLoadData, bcpPing2}));
    }
    shell.curChildWindow = &window;
  }
}

TEST_F(RadarSetRules, TheSetTestByRolesWithItsLogLines) {
  struct TCase {
    const char* what;
    std::vector<uint8_t> roles;  // radar k in slot k
    int countFromMaster;
    bool passes;
    QString counts, error;
    int remaining;
  };
  const TCase cases[] = {
      {"one single", {0}, 1, true, QStringLiteral("Single  : 1 Master  : 0 Slave   : 0 Unknown : 0"), QString(), 1},
      {"unknown role", {1, 7}, 2, false, QStringLiteral("Single  : 0 Master  : 1 Slave   : 0 Unknown : 1"),
       QStringLiteral("Error : Unknown Radar"), 2},
      {"two singles", {0, 0}, 1, false, QString(), QStringLiteral("Error : Count Single Radar > 1"), 2},
      {"single beside a master and a slave", {0, 1, 2}, 3, true, QString(),
       QStringLiteral("Error : Single Radar + No single Radar"), 1},
      {"two masters", {1, 1}, 2, false, QString(), QStringLiteral("Error :  Count Master Radar > 1"), 2},
      {"count differs", {1, 2}, 3, false, QString(), QStringLiteral("Error :  CountActiveRadar=2<> CountRadarFromMaster=3"), 2},
      {"master and two slaves", {1, 2, 2}, 3, true, QStringLiteral("Single  : 0 Master  : 1 Slave   : 2 Unknown : 0"),
       QString(), 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TActiveRadar active;
    std::vector<std::shared_ptr<const std::atomic<bool>>> alive;
    for (size_t k = 0; k < c.roles.size(); ++k) {
      TRadar* radar = NewAnsweringRadar(QStringLiteral("t%1").arg(k), c.roles[k], static_cast<uint16_t>(100 + k),
                               static_cast<uint8_t>(k));
      alive.push_back(radar->LifeToken());
      active.RadarAddToChannal(radar);
    }
    const QString log = active.SlotRadar(0)->Log().FileName();
    shell.countRadarFromMaster = c.countFromMaster;
    EXPECT_EQ(active.TestErrorActiveRadar(), c.passes);
    const QStringList lines = ReadLogLines(log);
    for (const QString& expected : {c.counts, c.error}) {
      if (!expected.isEmpty()) {
        EXPECT_EQ(lines.filter(expected).size(), 1) << lines.join(u'\n').toStdString();
      }
    }
    EXPECT_EQ(active.GetCountPluginRadars(), c.remaining);
    for (size_t k = 0; k < c.roles.size(); ++k) {
      const bool kept = active.SlotRadar(static_cast<int>(k)) != nullptr;
      EXPECT_EQ(*alive[k], kept) << "radar " << k << " is freed exactly when it leaves its slot";
    }
    QFile::remove(log);
  }
}

TEST_F(RadarSetRules, DuplicateOrForeignChannelNumbersFreeTheLaterRadar) {
  TActiveRadar active(&set.ControlRadar);
  TRadar* first = NewAnsweringRadar(QStringLiteral("d0"), 1, 1, 1);
  active.RadarAddToChannal(first);
  set.ControlRadar.AddRadarToChanal(4, first);
  for (uint8_t channel : {uint8_t{1}, uint8_t{5}, uint8_t{255}}) {
    SCOPED_TRACE(channel);
    TRadar* later = NewAnsweringRadar(QStringLiteral("d1"), 2, 2, channel);
    const auto alive = later->LifeToken();
    shell.SetCurrentRadar(later);
    active.RadarAddToChannal(later);
    EXPECT_EQ(later, nullptr);
    EXPECT_FALSE(*alive);
    EXPECT_EQ(shell.currentRadar, nullptr) << "the current radar moves to slot 0's (empty here)";
  }
  EXPECT_EQ(active.SlotRadar(1), first);
  active.RadarFree();
  EXPECT_EQ(set.ControlRadar.SlotRadar(4), nullptr) << "the channel set forgets what the owner frees";
}

}  // namespace
