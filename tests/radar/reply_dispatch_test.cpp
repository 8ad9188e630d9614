// What each reply does on the reader thread: the wait it ends, the values it sets,
// the messages it posts and the log line it writes.

#include "platform/rtl/ini_files.h"
#include "profiledata/setting_data.h"
#include "radar/packet_codes.h"
#include "radar/radar_link_state.h"
#include "radar/radar_messages.h"
#include "platform/ui/application.h"
#include "radar/reply_timers.h"
#include "tests/profiledata/fake_hooks.h"
#include "tests/radar/radar_test_support.h"

#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <functional>
#include <thread>
#include <utility>

namespace {

// The tests feed reply packets to the parser and look at the radar, the fake windows and the log.
// Member order matters: members are destroyed in reverse, so the parser goes before the radar it
// refers to, and the hooks go before the shell and set they point to.
class RadarReplyEffects : public ::testing::Test {
protected:
  void SetUp() override {
    radar.OpenLog(QStringLiteral("R"));
    set.slotRadars[0] = &radar;
  }
  void TearDown() override {
    // No reply timer of this test may fire into the next one.
    ProcessMessagesUntil([this] { return radar.TimerId == 0; });
    Application->ProcessMessages();
  }
  QStringList Log() const { return ReadLogLines(radar.Log().FileName()); }
  bool Logged(const QString& text) const { return LogContains(radar.Log().FileName(), text); }
  // The length travels as one byte, so at most 255 parameter bytes can be given. A command without
  // parameters passes a null pointer.
  void Send(uint8_t code, const TBytes& params = {}) {
    radar.SendCommand(code, static_cast<uint8_t>(params.size()), params.empty() ? nullptr : params.data());
  }

  TProgramFolderScope folder;
  TFakeRadarShell shell;
  TFakeRadarSet set;
  THooksScope hooks{&shell, &set};
  TFakeRadar radar;
  TParserUnderTest parser{radar};
};

// One radar goes through all the rows, so values set by one row are still there in the next. Each
// row must end its own wait before the next command is sent.
TEST_F(RadarReplyEffects, RepliesToTheAwaitedCommandEndTheWaitSetTheirValuesAndLog) {
  struct TCase {
    uint8_t command;
    TBytes reply;
    // Left empty where a row has no log line to check; check is null where the log line is all the
    // row looks at.
    QString line;  // a log line that must appear
    std::function<void(TFakeRadar&, TFakeRadarShell&, TFakeRadarSet&)> check;
  };
  const TCase cases[] = {
      {0x30, Frame(0x31, {0x00, 0x13}), QStringLiteral("bcpGetVersion\tFirmwareVer=19"),
       [](TFakeRadar& r, auto&, auto&) { EXPECT_EQ(r.FirmwareVer(), 19); }},
      {0x5D, Frame(0x5E, {0x79, 0x18}), QStringLiteral("bcpGetSlowRamp\tShiftSlowRamp=31000"),
       [](TFakeRadar& r, auto&, auto&) { EXPECT_EQ(r.ShiftSlowRamp(), 31000); }},
      {0x56, Frame(0x57, {}), QStringLiteral("\tSTOP OK!!"),
       [](TFakeRadar& r, auto&, auto&) { EXPECT_EQ(r.CurMode(), cmStop); EXPECT_FALSE(r.Runing()); }},
      {0x52, Frame(0x53, {}), QStringLiteral("bcpLoadData\tOK"), nullptr},
      {0xA9, Frame(0xAA, {}), QStringLiteral("bcpLoad_Steck_Curve\tOK"), nullptr},
      {0xB8, Frame(0xB9, {1}), QStringLiteral("bcpGetMSmode MSmod= 1\tOK"),
       [](TFakeRadar& r, TFakeRadarShell& s, auto&) {
         // The reply's single byte, 1, selects the master role.
         EXPECT_EQ(r.ModeRadar(), TRadarRole::master);
         EXPECT_GE(s.countRadarFromMaster, 2) << "a master counts at least two radars";
       }},
      {0xC8, Frame(0xC9, {2, 3, 0xFF, 0xFE, 0x00, 0x05, 0x01, 0x00}), QStringLiteral("ZeroOffset= 256"),
       [](TFakeRadar& r, auto&, auto&) {
         // The bytes 2, 3, 0xFFFE, 0x0005 and 0x0100 give channel 2, three radars, shifts of -2 x
         // 100 and 5 x 100, and a zero offset of 256.
         EXPECT_EQ(r.NumChannalRadar(), 2);
         EXPECT_EQ(r.CountRadarInArray(), 3);
         EXPECT_EQ(r.Xshift(), -200) << "100 x i16";
         EXPECT_EQ(r.Yshift(), 500);
       }},
      {0xC0, Frame(0xC1, {1}), QStringLiteral("bcpGetMaxPerfomace\tOK"),
       [](TFakeRadar& r, auto&, auto&) { EXPECT_TRUE(r.WithoutAck()); EXPECT_EQ(r.MaxPerfomanceDelay(), 50); }},
      {0xC4, Frame(0xC5, {0, 2, 0x39, 0x30, 1}), QString(),
       [](TFakeRadar& r, auto&, TFakeRadarSet& set) {
         EXPECT_EQ(set.deviceBoxType, 2);
         EXPECT_EQ(set.deviceBoxSerial, 0x3039) << "little-endian";
         EXPECT_EQ(r.InclinometersSett(), isNormal);
       }},
      {0xE0, Frame(0xE1, {'S', 2, 9, 8, 7, 6, 5, 4, 3, 1}),
       QStringLiteral("bcpGetStatus with data fields: S, 2, 9, 8, 7, 6, 5, 4, 3, 1"), nullptr},
      {0x62, Frame(0x63, {3, 'G', 'P', 'R', 'M', 'C'}), QStringLiteral("bcpGetNMEICfg\tOK"),
       [](TFakeRadar& r, auto&, auto&) {
         EXPECT_EQ(r.NMEISpeed, 3);
         EXPECT_EQ(r.NMEIString, (std::array<uint8_t, 5>{'G', 'P', 'R', 'M', 'C'}));
       }},
      {0x85, Frame(0x86, {}), QString(), [](TFakeRadar& r, auto&, auto&) { EXPECT_EQ(r.CurMode(), cmCursor); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(GetCommandName(c.command).toStdString());
    Send(c.command);
    // Remembered before the reply comes, because the reply sets TimerId to 0 and the timer could
    // no longer be looked up.
    const uint32_t id = radar.TimerId;
    ASSERT_NE(id, 0u);
    parser.Feed(c.reply);
    EXPECT_EQ(radar.TimerId, 0u) << "the wait ended";
    // TimerId at 0 shows only that the radar forgot the timer; this asks whether the timer itself
    // was stopped.
    EXPECT_FALSE(ReplyTimerRunning(id)) << "its timer never fires";
    if (!c.line.isEmpty()) {
      EXPECT_TRUE(Logged(c.line)) << c.line.toStdString();
    }
    if (c.check) c.check(radar, shell, set);
  }
}

// One command stays awaited while five foreign replies arrive. Each must leave the same timer in
// place and log the mismatch, after which the right reply still ends the wait.
TEST_F(RadarReplyEffects, RepliesToAnotherCommandKeepTheWaitAndSayWhatWasAwaited) {
  struct TCase {
    TBytes reply;
    QString line;
  };
  const TCase cases[] = {
      {Frame(0x55, {}), QStringLiteral("bcpOKStart\tcurCmd=bcpReadSerNum")},
      {Frame(0x57, {}), QStringLiteral("curCmd <> bcpStop\tcurCmd=bcpReadSerNum")},
      {Frame(0xAA, {}), QStringLiteral("Current command bcpReadSerNum\tbat reseived bcpOKload_Steck_Curve")},
      {Frame(0xC1, {0}), QStringLiteral("bcpGetMaxPerfomace\tcurCmd=bcpReadSerNum")},
      {Frame(0xC9, {1, 1, 0, 0, 0, 0, 0, 0}), QStringLiteral("bcpGetMasterSlaveStt\tcurCmd=bcpReadSerNum")},
  };
  Send(bcpReadSerNum);
  const uint32_t id = radar.TimerId;
  for (const TCase& c : cases) {
    parser.Feed(c.reply);
    EXPECT_EQ(radar.TimerId, id);
    EXPECT_TRUE(Logged(c.line)) << c.line.toStdString();
  }
  EXPECT_FALSE(radar.WithoutAck()) << "a reply to another command sets nothing";
  // The foreign 0xC9 reply carried a radar count of 1, so 0 shows that it was not taken over.
  EXPECT_EQ(radar.CountRadarInArray(), 0);
  parser.Feed(Frame(0x68, {0x01, 0x02}));
  EXPECT_EQ(radar.TimerId, 0u);
  EXPECT_EQ(radar.SerNum(), 0x0102);
}

TEST_F(RadarReplyEffects, ALateReplyFindsItsTimerGoneAndSaysSo) {
  Send(bcpLoadData);
  // Nothing answers the command, so this returns once the reply timer has run out. Without that
  // the reply below would not be late, hence the assertion.
  ASSERT_TRUE(ProcessMessagesUntil([this] { return radar.TimerId == 0; }));
  parser.Feed(Frame(0x53, {}));
  EXPECT_TRUE(Logged(QStringLiteral("bcpLoadData\tbcpOKLoadData, Can not  kill timer# 0")));
}

// A radar created anew after a lost link is resumed, not started: the resume
// reply must put it into the running mode of its channel as the start reply does,
// or the stop that follows finds it stopped and sends the unit nothing.
TEST_F(RadarReplyEffects, TheStartAndTheResumeReplySetTheRunningModeOfTheChannel) {
  FakeShell program;
  FakeWindow channelWindow;
  FakeStore store{&channelWindow};
  const ShellScope programScope{&program};
  auto* channel = new TSettingData(&store);
  shell.channel = channel;
  shell.hasCurrentChild = true;
  struct TCase {
    TRunMode run;
    TTopoType topo;
    TCurMode mode;
  };
  const TCase cases[] = {
      {rmStep, ttWheel, cmStep},     {rmCont, ttWheel, cmCont},        {rmWheel, ttWheel, cmWheel},
      {rmWheel, ttOdometerB, cmWheel}, {rmWheel, ttGPS, cmGPS},        {rmWheel, ttTrolleyA, cmBiDirectionalWheel},
      {rmWheel, ttCustom, cmBiDirectionalWheel}, {rmWheel, ttNil, cmStop}, {rmWheel, ttUnitWheelB, cmStop},
  };
  const std::pair<uint8_t, const char*> replies[] = {{bcpStart, "start"}, {bcpResumeTransfer, "resume"}};
  for (const auto& [command, what] : replies) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(what) + " run " + std::to_string(c.run) + " topo " + std::to_string(c.topo));
      channel->SetRunMode(c.run);
      channel->SetTopoType(c.topo);
      // Back to stopped before each row, so that the mode and the running flag seen below come
      // from this reply and not from the row before.
      radar.SetCurMode(cmStop);
      radar.SetRuning(false);
      Send(command);
      // The start reply is empty, while the resume reply carries the five bytes of the device box.
      parser.Feed(command == bcpStart ? Frame(0x55, {}) : Frame(0xE3, {0, 2, 0x39, 0x30, 1}));
      EXPECT_EQ(radar.TimerId, 0u);
      EXPECT_EQ(radar.CurMode(), c.mode);
      // Expected even in the rows whose mode is cmStop: the running flag follows the reply and not
      // the mode.
      EXPECT_TRUE(radar.Runing()) << "a change of the scan settings now restarts the unit";
    }
  }
  // Without a current radargram window no channel says the mode.
  shell.hasCurrentChild = false;
  // The earlier rows left a mode behind; starting from cmStop shows that the resume reply sets
  // none when no window is current.
  radar.SetCurMode(cmStop);
  Send(bcpResumeTransfer);
  parser.Feed(Frame(0xE3, {0, 2, 0x39, 0x30, 1}));
  EXPECT_EQ(radar.CurMode(), cmStop);
  EXPECT_EQ(set.deviceBoxSerial, 0x3039) << "the device box as before";
  // The shell holds a plain pointer to the channel, so it is cleared before the channel is freed.
  shell.channel = nullptr;
  channel->Free();
}

// The settings window changes the channel's settings on the user-interface
// thread while the radar runs: a start or resume reply parsed on the reader
// thread reads them there, never on the reader thread itself.
TEST_F(RadarReplyEffects, TheStartAndTheResumeReplyOnTheReaderThreadReadTheChannelOnTheUserInterfaceThread) {
  FakeShell program;
  FakeWindow channelWindow;
  FakeStore store{&channelWindow};
  const ShellScope programScope{&program};
  auto* channel = new TSettingData(&store);
  channel->SetRunMode(rmWheel);
  channel->SetTopoType(ttGPS);
  shell.channel = channel;
  shell.hasCurrentChild = true;
  const std::pair<uint8_t, TBytes> replies[] = {{bcpStart, Frame(0x55, {})},
                                                {bcpResumeTransfer, Frame(0xE3, {0, 2, 0x39, 0x30, 1})}};
  for (const auto& [command, reply] : replies) {
    SCOPED_TRACE(static_cast<int>(command));
    radar.SetCurMode(cmStop);
    Send(command);
    std::atomic<bool> parsed{false};
    // The structured binding is captured through a named reference, because C++17 does not let a
    // lambda capture one directly.
    std::thread reader([&, &reply = reply] {
      parser.Feed(reply);
      parsed = true;
    });
    // Messages must be served while the reader parses, since its reading of the channel is done on
    // this thread; joining at once would leave both waiting for each other. A failure here does
    // not return, because leaving with the thread unjoined would end the program.
    EXPECT_TRUE(ProcessMessagesUntil([&] { return parsed.load(); }, std::chrono::seconds(60)));
    reader.join();
    EXPECT_EQ(radar.CurMode(), cmGPS) << "the channel's mode";
  }
  // Counted over both replies: one read of the channel on the reader thread would show here.
  EXPECT_EQ(shell.channelReadsOffTheUiThread.load(), 0);
  shell.channel = nullptr;
  channel->Free();
}

// Unlike the replies in the table above, this one does not end the wait, so the timer is still
// running when the test ends and TearDown waits for it.
TEST_F(RadarReplyEffects, ThePerformanceDelayReplySetsTheDelayButLeavesTheTimerRunning) {
  Send(bcpGetPerfomanceDelay);
  parser.Feed(Frame(0xB5, {40}));
  EXPECT_EQ(radar.MaxPerfomanceDelay(), 40);
  EXPECT_EQ(radar.ConstMaxPerfomanceDelay, 40);
  EXPECT_NE(radar.TimerId, 0u);
}

// The confirmation of a load starts a new command from within the parser: the radar asks for the
// stored settings and waits again.
TEST_F(RadarReplyEffects, TheNmeaConfigurationReplyAsksForTheStoredConfiguration) {
  const TBytes params = {1, 'G', 'P', 'G', 'G', 'A', 0};
  Send(bcpLoadNMEICfg, params);
  parser.Feed(Frame(0x61, {}));
  EXPECT_EQ(radar.SentCodes().back(), bcpGetNMEICfg);
  EXPECT_EQ(radar.curCmd, bcpGetNMEICfg) << "and awaits its reply";
  // Answers the follow-up command, so that no wait is left open for TearDown.
  parser.Feed(Frame(0x63, {1, 'G', 'P', 'G', 'G', 'A'}));
}

TEST_F(RadarReplyEffects, PingAnswerUpdatesTheUnitAndTellsTheWindowsUnlessASlave) {
  const QString nmea = QStringLiteral("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47");
  // Builds a ping answer with the given type, the voltage byte 0x25 for 10.5, a load time and the
  // sentence.
  auto pong = [&](uint8_t type) {
    TBytesBuilder b;
    b.U8(type).U8(0x25).Le64(45000.25).Text(nmea.toLatin1().constData());
    return Frame(0x65, b.bytes);
  };
  // Both windows must exist for the message counts below to show that each was told.
  shell.preferencesExist = true;
  shell.hasCurrentChild = true;
  Send(bcpPing2);
  parser.Feed(pong(Unit05));
  EXPECT_EQ(radar.TimerId, 0u);
  EXPECT_EQ(radar.RadarType(), Unit05);
  EXPECT_TRUE(radar.Valid());
  EXPECT_DOUBLE_EQ(radar.Power(), 10.5);
  EXPECT_DOUBLE_EQ(radar.RadarLoading(), 45000.25);
  EXPECT_EQ(radar.LastNMEA(), nmea);
  EXPECT_EQ(LastNmeaSentence(), nmea);
  EXPECT_EQ(radar.GPSstate(), gpsPos) << "8 satellites";
  // The window messages are posted, not delivered at once, so they must be processed before they
  // are counted.
  Application->ProcessMessages();
  EXPECT_EQ(shell.currentChild.Messages(WM_GPSDATA).size(), 1u);
  EXPECT_EQ(shell.preferences.Messages(WM_GPSDATA).size(), 1u);
  EXPECT_FALSE(shell.Messages(WM_GPRSTATUS).empty()) << "the voltage and the GPS state changed";

  radar.SetModeRadar(TRadarRole::slave);
  parser.Feed(pong(Unit05));
  Application->ProcessMessages();
  // The fake keeps the messages of the first answer, so a count still at 1 means the second added
  // none.
  EXPECT_EQ(shell.currentChild.Messages(WM_GPSDATA).size(), 1u) << "a slave tells no window";
}

// The ping answer carries the time stamp of the load-data command the unit
// holds. A unit that reported holding one and now reports another, which is
// not the one the program gave it last, lost what it held (it restarted): the
// main window is told. Nothing is told of a unit that never reported a load,
// of an answer the program set aside before it asked (as the resume's check
// does), or of a unit that took the load the program gave it since.
TEST_F(RadarReplyEffects, APingAnswerThatNoLongerReportsTheUnitsLoadTellsTheMainWindow) {
  struct TCase {
    const char* what;
    double heldBefore;  // what the unit's last answer reported
    double givenLast;   // the load-data command the program gave it last
    double reported;
    bool told;
  };
  // Both values are exact in binary, so sending them as eight bytes and comparing them for
  // equality loses nothing.
  constexpr double kLoad = 45000.25, kLater = 45000.5;
  const TCase cases[] = {
      {"held the load it was given and reports none", kLoad, kLoad, 0, true},
      {"held a load given before the last and reports none", kLoad, kLater, 0, true},
      {"held the load it was given and reports another", kLoad, kLoad, 45001.0, true},
      {"still holds the load it was given", kLoad, kLoad, kLoad, false},
      {"took the load given since", kLoad, kLater, kLater, false},
      {"never reported a load", 0, kLoad, 0, false},
      {"its answer was set aside before the program asked", PcLoadingNotLoaded, kLoad, 0, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    radar.SetRadarLoading(c.heldBefore);
    radar.TakeOverPcLoading(c.givenLast);
    Application->ProcessMessages();
    // Messages pile up over the rows, so each row compares with the count before its own ping,
    // taken after older messages were processed.
    const size_t before = shell.Messages(WM_UNITLOADLOST).size();
    Send(bcpPing2);
    TBytesBuilder b;
    b.U8(Unit02).U8(0x25).Le64(c.reported);
    parser.Feed(Frame(0x65, b.bytes));
    Application->ProcessMessages();
    // The reported load is taken over in each row, whether or not the window is told.
    EXPECT_DOUBLE_EQ(radar.RadarLoading(), c.reported);
    EXPECT_EQ(shell.Messages(WM_UNITLOADLOST).size(), before + (c.told ? 1 : 0));
  }
}

// The section is named by the serial number in decimal: the reply's 0x01, 0x02 is 258. MinY is
// left out of the file on purpose to show the default.
TEST_F(RadarReplyEffects, ANewSerialNumberReadsItsInclinometerCalibration) {
  QFile file(folder.Path(QStringLiteral("main.ini")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("[Inclinometer258]\r\nMaxX=5.5\r\nMinX=-5.5\r\nMaxY=4\r\nMaxZ=3\r\nCalibrationQuality=0.9\r\n"
             "ZeroAngle=1.25\r\n");
  // Closed before the settings are read, so that the buffered text is on disk.
  file.close();
  TMemIniFile ini(file.fileName(), ieAnsi);
  shell.mainIni = &ini;
  Send(bcpReadSerNum);
  parser.Feed(Frame(0x68, {0x01, 0x02}));
  EXPECT_EQ(radar.SerNum(), 258);
  EXPECT_DOUBLE_EQ(radar.GXmax, 5.5);
  EXPECT_DOUBLE_EQ(radar.GXmin, -5.5);
  EXPECT_DOUBLE_EQ(radar.GYmin, 1000) << "the default of a missing key";
  EXPECT_DOUBLE_EQ(radar.CalibrationQuality, 0.9) << "every axis has a maximum";
  EXPECT_DOUBLE_EQ(radar.ZeroAngle, 1.25);
  EXPECT_TRUE(Logged(QStringLiteral("bcpReadSerNum\tOK")));
}

// No command is sent first: these reports are handled whenever they arrive, without a wait to end.
TEST_F(RadarReplyEffects, ReportsGoToTheirWindows) {
  shell.preferencesExist = true;
  parser.Feed(Frame(0x3B, {0, 1, 0, 2, 0, 3, 1, 0}));
  parser.Feed(Frame(0x84, {7, 1}));
  parser.Feed(Frame(0xDB, {0, 9}));
  parser.Feed(Frame(0x6C, {1, 3, 'n', 'e', 't', 13, 4, 192, 168, 4, 1, 16, 2, 0x13, 0x88, 3, 1, 6}));
  Application->ProcessMessages();
  const auto volumes = shell.Messages(WM_RXVOLUME);
  // The one volume reply becomes four messages, one for each value. WParam tells them apart, 63
  // for the first and 75 for the fourth, whose bytes 1, 0 give 256. The count is asserted first
  // because the elements are then indexed.
  ASSERT_EQ(volumes.size(), 4u);
  EXPECT_EQ(volumes[0].WParam, 63u);
  EXPECT_EQ(volumes[3].WParam, 75u);
  EXPECT_EQ(volumes[3].LParam, 256);
  const auto ticks = shell.preferences.Messages(WM_WHEELPULSE);
  ASSERT_EQ(ticks.size(), 1u);
  EXPECT_EQ(ticks[0].WParam, 7u);
  EXPECT_EQ(ticks[0].LParam, 1);
  EXPECT_EQ(radar.SpeedLimit(), 9);
  EXPECT_EQ(radar.ssidStr, QStringLiteral("net"));
  EXPECT_EQ(radar.strNetIP(), QStringLiteral("192.168.4.1"));
  // Bytes 0x13, 0x88 of tag 16 are 0x1388, which is 5000.
  EXPECT_EQ(radar.netPort, 5000);
  EXPECT_EQ(radar.netChannel, 6);
  EXPECT_EQ(shell.preferences.Messages(WM_WIFISETTINGS).size(), 1u);

  // Without the dialog, wheel ticks count the cursor while a recording window runs.
  shell.preferencesExist = false;
  TFakeRecordingWindow window;
  shell.Record(&window);
  // The ticks are counted in cursor mode; two forward ticks and one backward, marked by a second
  // byte other than 0, leave 2 - 1 = 1.
  radar.SetCurMode(cmCursor);
  parser.Feed(Frame(0x84, {0, 0}));
  parser.Feed(Frame(0x84, {0, 0}));
  parser.Feed(Frame(0x84, {0, 5}));
  EXPECT_EQ(radar.CurWheelTicks, 1);
  radar.SetModeRadar(TRadarRole::slave);
  parser.Feed(Frame(0x84, {0, 0}));
  EXPECT_EQ(radar.CurWheelTicks, 1) << "a slave's ticks are ignored";
}

}  // namespace
