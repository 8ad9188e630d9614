// A serial radar on a pseudo-terminal, talking to the simulated unit: the queries, a
// recording with its traces and acknowledgements, faults on the line, silence, a
// hang-up, devices that cannot be opened, and a master with its slave.

#include "platform/ui/application.h"
#include "platform/ui/dialog_script.h"
#include "profiledata/setting_data.h"
#include "radar/radar_link_state.h"
#include "radar/radar_usb.h"
#include "tests/profiledata/fake_hooks.h"
#include "tests/radar/link_test_support.h"

#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Runs serial radars with their reader threads against simulated units on pseudo-terminals, and
// compares what arrives at the recording window, in the log and at the unit. Open creates a unit
// and a radar under the same index and puts the radar into that slot of the set. Commands, traces
// and acknowledgements cross threads, so tests first wait for a condition, by pumping messages or
// through the simulator, and then check it. Teardown lets pending replies finish, empties the
// slots, and destroys the radars before their units.
class RadarUsbLink : public ::testing::Test {
protected:
  void TearDown() override {
    // Gives a command still waiting for its reply the time to get it or to time out, so that a
    // radar is not destroyed in the middle of an exchange. The wait is bounded and its result
    // ignored, so a stuck radar cannot hang the run.
    for (auto& r : radars) ProcessMessagesUntil([&] { return r->TimerId == 0; }, kLinkBound);
    // The slots hold plain pointers; once they are empty, nobody can fetch a radar from the set
    // while it is being destroyed.
    for (auto& slot : set.slotRadars) slot = nullptr;
    // Radars close their ports while the other end still exists. A unit destroyed first would look
    // like a hang-up to the reader.
    radars.clear();
    sims.clear();
  }
  TRadarUsb& Open(radarsim::TSimConfig config = {}) {
    sims.push_back(std::make_unique<radarsim::TPtyRadarSim>(std::move(config)));
    // The checks in this function are non-fatal because it returns a reference, and the fatal kind
    // of gtest needs a void function. After a failure the test goes on.
    EXPECT_TRUE(sims.back()->Ok());
    radars.push_back(std::make_unique<TRadarUsb>(nullptr, QString::fromStdString(sims.back()->SlavePath())));
    TRadarUsb& radar = *radars.back();
    EXPECT_NE(radar.f, -1) << "the port opened";
    // The first radar gets slot 0, the second slot 1. The fake set has five slots, so a test can
    // open five radars at most.
    set.slotRadars[radars.size() - 1] = &radar;
    return radar;
  }
  radarsim::TRadarSimEngine& Sim(size_t k = 0) { return sims[k]->Engine(); }
  QString LogName(size_t k = 0) const { return radars[k]->Log().FileName(); }

  TProgramFolderScope folder;
  TFakeRadarShell shell;
  TFakeRadarSet set;
  THooksScope hooks{&shell, &set};
  TFakeRecordingWindow window;
  // Units and radars are held by pointer so that the references Open and Sim give out stay valid
  // when a second Open makes the vectors grow.
  std::vector<std::unique_ptr<radarsim::TPtyRadarSim>> sims;
  std::vector<std::unique_ptr<TRadarUsb>> radars;
};

TEST_F(RadarUsbLink, QueriesThenARecordingOfDecodedAcknowledgedTracesThenAStop) {
  radarsim::TSimConfig config;
  config.TraceLimit = 60;
  config.TraceIntervalMs = 2;
  TRadarUsb& radar = Open(config);
  const std::initializer_list<uint8_t> queries = {bcpGetVersion,        bcpReadSerNum,      bcpGetSlowRamp, bcpGetMSmode,
                                                  bcpGetMasterSlaveStt, bcpGetMaxPerfomace, bcpPing2};
  ASSERT_TRUE(RunCommands(radar, queries));
  // Exact equality also rules out pings from the reader, which pings only a radar marked ready;
  // this test never sets that mark.
  EXPECT_EQ(Sim().ReceivedCodes(), std::vector<uint8_t>(queries)) << "one command at a time, in order";
  EXPECT_EQ(radar.FirmwareVer(), 19);
  EXPECT_EQ(radar.SerNum(), 4242);
  EXPECT_EQ(radar.ShiftSlowRamp(), 31000);
  EXPECT_EQ(radar.ModeRadar(), TRadarRole::single);
  EXPECT_EQ(radar.CountRadarInArray(), 1);
  EXPECT_FALSE(radar.WithoutAck());
  EXPECT_EQ(radar.RadarType(), Unit02);
  EXPECT_DOUBLE_EQ(radar.Power(), 10.5);

  shell.Record(&window);
  ASSERT_TRUE(StartRadar(radar));
  ASSERT_TRUE(ProcessMessagesUntil([&] { return window.Count() == 60; }, kLinkBound));
  ExpectStoredTraces(window.Calls(), Sim(), IndexRange(1, 60));
  EXPECT_EQ(Sim().SamplesPerTrace(), 500) << "the unit streams as many samples as window codes were loaded";
  // Storing a trace and acknowledging it are seen at different ends, so a full window does not
  // prove that the last acknowledgement has reached the unit.
  ASSERT_TRUE(Sim().WaitUntil([](const auto& s) { return s.Acks().size() == 60; }));
  const std::vector<uint8_t> acks = Sim().Acks();
  // An acknowledgement carries the low seven bits of the trace number, counted from 1: index 59
  // must hold 60. With 60 traces the wrap from 127 to 0 is not reached.
  for (uint32_t i = 0; i < 60; ++i) EXPECT_EQ(acks[i], (i + 1) & 0x7F);

  ASSERT_TRUE(RunCommands(radar, {bcpStop}));
  EXPECT_EQ(radar.CurMode(), cmStop);
  EXPECT_FALSE(Sim().Streaming());
  const QStringList log = ReadLogLines(LogName());
  EXPECT_FALSE(log.filter(QStringLiteral("Radar was connected via USB")).isEmpty());
  EXPECT_FALSE(log.filter(QStringLiteral("MaximumResolution= ")).isEmpty());
  EXPECT_FALSE(log.filter(QStringLiteral("\tSTOP OK!!")).isEmpty());
  // The lines found above show that the log can be read, so finding nothing here does mean that no
  // reply was missed.
  EXPECT_TRUE(log.filter(QStringLiteral("Not received")).isEmpty()) << "every reply came";
}

TEST_F(RadarUsbLink, GarbageBadChecksumsAndPacketsSplitAtEveryByteLoseNoGoodTrace) {
  radarsim::TSimConfig config;
  config.SamplesPerTrace = 40;  // 113-byte packets: 112 split positions
  // Three spoilt traces leave 112 good ones, as many as there are split positions.
  config.TraceLimit = 115;
  config.TraceIntervalMs = 2;
  TRadarUsb& radar = Open(config);
  ASSERT_TRUE(RunCommands(radar, {bcpGetVersion}));
  shell.Record(&window);
  // The garbage contains a marker that breaks off at its fourth byte and ends with 0x51, a stray
  // 'Q' right before the frame's own. A parser that dropped the second 'Q' along with the failed
  // match would lose a good trace.
  Sim().SetGarbageBeforeTraces({0x00, 0xFF, 'Q', 'E', 'L', 0x13, 0x51});
  // The faults are set before the stream starts, so the spoilt traces are numbers 1 to 3 and the
  // stored ones begin at 4.
  Sim().CorruptNextTraces(3);
  Sim().SplitTracesAtEveryPosition(true);
  StreamAsStarted(radar, Sim());
  ASSERT_TRUE(Sim().WaitUntil([](const auto& s) { return !s.Streaming(); }, kLinkBound));
  // Waits for at least 112, so that a trace too many ends the wait and then fails the exact
  // comparison below.
  ASSERT_TRUE(ProcessMessagesUntil([&] { return window.Count() >= 112; }, kLinkBound));
  EXPECT_EQ(Sim().CorruptedTraces(), (std::vector<uint32_t>{1, 2, 3}));
  ExpectStoredTraces(window.Calls(), Sim(), IndexRange(4, 115));
  // One line for each spoilt trace; the garbage between the packets adds none.
  EXPECT_EQ(ReadLogLines(LogName()).filter(QStringLiteral("::::::::::::::::cs <> cs:::::::::::::::")).size(), 3);
}

TEST_F(RadarUsbLink, SilencePingsAReadyRadarUntilTheUnitAnswersAgain) {
  TRadarUsb& radar = Open();
  // Lets the reader ping on its own account; without it the silent line would stay silent.
  radar.ready = true;
  ASSERT_TRUE(ProcessMessagesUntil([&] { return radar.Valid() && radar.isConnected; }, kLinkBound))
      << "a radar without data pings at once";
  Sim().SetSilent(true);
  // Counted after the silence begins. The wait below wants at least two more pings, which shows
  // that the reader keeps trying after one has gone unanswered.
  const size_t pings = Sim().CountReceived(bcpPing2);
  ASSERT_TRUE(ProcessMessagesUntil(
      [&] { return !radar.isConnected && Sim().CountReceived(bcpPing2) > pings + 1; }, kLinkBound));
  ASSERT_TRUE(ProcessMessagesUntil(
      [&] { return LogContains(LogName(), QStringLiteral(" Not received request #bcpPing2 ")); }, kLinkBound));
  Sim().SetSilent(false);
  EXPECT_TRUE(ProcessMessagesUntil([&] { return radar.isConnected.load(); }, kLinkBound));
}

TEST_F(RadarUsbLink, AHangUpEndsTheReaderWithALogLine) {
  TRadarUsb& radar = Open();
  sims[0]->Drop();
  // Waiting for the thread to finish ensures that the line it writes on its way out is in the log
  // before the log is read.
  ASSERT_TRUE(ProcessMessagesUntil([&] { return radar.GetCommThread()->Finished(); }, kLinkBound));
  EXPECT_TRUE(LogContains(LogName(), QStringLiteral("CommThred\tInput/output error")));
}

TEST_F(RadarUsbLink, APortThatCannotBeOpenedWarnsOnceAndLeavesNoRadar) {
  QFile plain(folder.Path(QStringLiteral("not-a-tty")));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  TRadarUsb& held = Open();
  struct TCase {
    QString port;
    QString logged;
  };
  // Each case fails for a different reason: the path does not exist, the file exists but is no
  // terminal, and the port is already held by the radar opened above.
  const TCase cases[] = {
      {QStringLiteral("/nonexistent/ttyRADAR0"), QStringLiteral("USB:: No such file or directory")},
      {plain.fileName(), QStringLiteral("USB:: Inappropriate ioctl for device")},
      {QString::fromStdString(sims[0]->SlavePath()), QStringLiteral("USB:: Device or resource busy")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.port.toStdString());
    // The list of shown dialogs grows over the whole run, so only the difference counts. The
    // answer is queued before the radar is made because the warning appears inside its
    // constructor.
    const size_t shown = TDialogScript::Shown().size();
    TDialogScript::QueueAnswer(mrOk);
    TRadarUsb radar(nullptr, c.port);
    EXPECT_EQ(radar.f, -1);
    EXPECT_EQ(radar.GetCommThread(), nullptr);
    const auto dialogs = TDialogScript::Shown();
    ASSERT_EQ(dialogs.size(), shown + 1) << "one warning";
    EXPECT_EQ(dialogs.back().Text, QStringLiteral("Unable to connect to the GPR.\r\nTry restarting your computer."));
    EXPECT_EQ(dialogs.back().Buttons, TMsgDlgButtons{mbOK});
    EXPECT_TRUE(LogContains(radar.Log().FileName(), c.logged)) << c.logged.toStdString();
  }
  EXPECT_NE(held.f, -1) << "the radar holding the port is untouched";
}

TEST_F(RadarUsbLink, OldFirmwareStoresTracesOnTheUserInterfaceThread) {
  radarsim::TSimConfig config;
  config.Firmware = 4;
  config.SamplesPerTrace = 64;
  config.TraceLimit = 20;
  TRadarUsb& radar = Open(config);
  ASSERT_TRUE(RunCommands(radar, {bcpGetVersion}));
  shell.Record(&window);
  StreamAsStarted(radar, Sim());
  ASSERT_TRUE(ProcessMessagesUntil([&] { return window.Count() == 20; }, kLinkBound));
  const auto calls = window.Calls();
  ExpectStoredTraces(calls, Sim(), IndexRange(1, 20));
  // The fake window notes the thread of each call. The traces were read on the reader thread, so
  // this shows that they were handed over, and the pumping in the wait above is what let them
  // through.
  for (const auto& call : calls) EXPECT_EQ(call.Thread, MainThreadID);
  EXPECT_TRUE(Sim().Acks().empty()) << "firmware below 5 has no sequence numbers to acknowledge";
}

TEST_F(RadarUsbLink, TwentyFourBitFirmwareAndTwoRadarsAtOnce) {
  radarsim::TSimConfig wide;
  // The two units differ in firmware and in sample count, 100 against 80, so a trace decoded with
  // the other radar's settings would not match.
  wide.Firmware = 12;
  wide.SamplesPerTrace = 100;
  wide.TraceLimit = 25;
  radarsim::TSimConfig narrow;
  narrow.TraceLimit = 25;
  narrow.SamplesPerTrace = 80;
  TRadarUsb& first = Open(wide);
  TRadarUsb& second = Open(narrow);
  ASSERT_TRUE(RunCommands(first, {bcpGetVersion}));
  ASSERT_TRUE(RunCommands(second, {bcpGetVersion}));
  shell.Record(&window);
  StreamAsStarted(first, Sim(0));
  StreamAsStarted(second, Sim(1));
  ASSERT_TRUE(ProcessMessagesUntil([&] { return window.Count() == 50; }, kLinkBound));
  std::vector<TFakeRecordingWindow::TCall> ofFirst, ofSecond;
  // Both radars store into one window in whatever order their traces arrive. Splitting the calls
  // by radar keeps the order within each, which is what the comparison needs.
  for (const auto& call : window.Calls()) (call.Radar == &first ? ofFirst : ofSecond).push_back(call);
  ExpectStoredTraces(ofFirst, Sim(0), IndexRange(1, 25));
  ExpectStoredTraces(ofSecond, Sim(1), IndexRange(1, 25));
}

TEST_F(RadarUsbLink, ASlaveStoresEachTraceAfterItsMasterWithTheMastersCollisionCount) {
  radarsim::TSimConfig master;
  master.SamplesPerTrace = 50;
  master.TraceLimit = 30;
  master.TraceIntervalMs = 20;
  // Gives 2, 3, 1 for traces 1, 2, 3 and so on. Neighbouring traces differ, so a slave trace
  // carrying the count of an earlier master trace is noticed.
  master.CollisionOf = [](uint32_t index) { return static_cast<uint8_t>(1 + index % 3); };
  radarsim::TSimConfig slave = master;
  // Cleared after the copy, as the slave's unit would otherwise report the same cycle and the
  // master's count could not be told from its own.
  slave.CollisionOf = nullptr;
  TRadarUsb& m = Open(master);
  TRadarUsb& s = Open(slave);
  ASSERT_TRUE(RunCommands(m, {bcpGetVersion}));
  ASSERT_TRUE(RunCommands(s, {bcpGetVersion}));
  m.SetModeRadar(TRadarRole::master);
  s.SetModeRadar(TRadarRole::slave);
  shell.Record(&window);
  StreamAsStarted(m, Sim(0));
  StreamAsStarted(s, Sim(1));
  ASSERT_TRUE(ProcessMessagesUntil([&] { return !Sim(0).Streaming() && !Sim(1).Streaming(); }, kLinkBound));
  auto fromMaster = [&] {
    const auto calls = window.Calls();
    return std::count_if(calls.begin(), calls.end(), [&](const auto& c) { return c.Radar == &m; });
  };
  // Only the master's traces are awaited by number; a slave may store fewer than its unit sent.
  ASSERT_TRUE(ProcessMessagesUntil([&] { return fromMaster() == 30; }, kLinkBound))
      << ReadLogLines(LogName(0)).join(u'\n').toStdString();
  // The units have stopped, but a reader may still be handing over its last trace. The calls are
  // copied only when neither is.
  ASSERT_TRUE(ProcessMessagesUntil(
      [&] { return !m.GetCommThread()->FRunPaintLastTrace && !s.GetCommThread()->FRunPaintLastTrace; }, kLinkBound));
  const auto calls = window.Calls();
  const std::vector<uint32_t> indices = IndexRange(1, 30);
  int slaves = 0;
  std::optional<int32_t> masterCollision;
  for (const auto& call : calls) {
    if (call.Radar == &m) {
      // Calls are kept in the order they were stored, so this is the count that the slave traces
      // up to the next master trace must carry.
      masterCollision = call.NumCollision;
      continue;
    }
    ++slaves;
    ASSERT_TRUE(masterCollision.has_value()) << "a slave trace before any master trace";
    // Finds which of the unit's traces this is by its first sample alone; the full comparison
    // below then confirms the choice.
    const auto own = std::find_if(indices.begin(), indices.end(), [&](uint32_t i) {
      return call.Samples[0] == ExpectedSamples(Sim(1).TraceSpecOf(i))[0];
    });
    ASSERT_NE(own, indices.end()) << "a slave stores its own trace";
    ExpectTraceSamples(call.Samples, Sim(1).TraceSpecOf(*own));
    EXPECT_EQ(call.NumCollision, *masterCollision) << "the collision count of the master's trace before it";
  }
  // Without any slave call the loop above would pass having checked nothing.
  EXPECT_GT(slaves, 0);
}

// A unit that answers one command at a time, 15 ms after it came (firmware 16,
// 24-bit traces), and a command held up between taking the reply wait and the
// port for longer than the reply time-out, as when the reader holds the port's
// lock or a loaded machine does not run the sending thread: the unit's time to
// answer counts from when the command went out. Neither the user-interface
// thread's ping after the command nor the reader's ping on a silent line then
// reaches the unit while it still owes the reply, and every reply comes in its
// time. Rounds of the stop of a streaming unit (a recording's stop and the ping
// after it) and of queries on a silent line.
TEST_F(RadarUsbLink, ACommandHeldUpOnItsWayToThePortHasItsReplyBeforeAnyPingGoes) {
  radarsim::TSimConfig config;
  config.Firmware = 16;
  config.SamplesPerTrace = 500;
  config.TraceIntervalMs = 2;
  config.ReplyDelayMs = 15;
  TRadarUsb& radar = Open(config);
  ASSERT_TRUE(RunCommands(radar, {bcpGetVersion}));
  shell.Record(&window);
  struct TRound {
    const char* what;
    uint8_t command;
    bool streaming;    // the unit streams traces the reader acknowledges
    bool readerPings;  // else the user-interface thread pings after the command
  };
  const TRound rounds[] = {
      {"the stop of a streaming unit, then the user-interface thread's ping", bcpStop, true, false},
      {"a query on a silent line, then the reader's ping", bcpGetSlowRamp, false, true},
      {"a stop on a silent line, then the user-interface thread's ping", bcpStop, false, false},
      {"the serial number query on a silent line, then the reader's ping", bcpReadSerNum, false, true},
  };
  // The second pass runs each round again on the state the others left behind, so the first round
  // also follows one that ended with the reader pinging.
  for (int pass = 0; pass < 2; ++pass) {
    for (const TRound& r : rounds) {
      SCOPED_TRACE(r.what);
      radar.ready = false;  // the reader pings only when the round lets it
      if (r.streaming) {
        const size_t stored = window.Count();
        StreamAsStarted(radar, Sim());
        // The window keeps the traces of earlier rounds, so only 20 beyond those prove that the
        // unit is streaming now.
        ASSERT_TRUE(ProcessMessagesUntil([&] { return window.Count() >= stored + 20; }, kLinkBound));
      } else {
        // With ready off the reader sends nothing, so the radar drops to not connected and no
        // reply is awaited.
        ASSERT_TRUE(ProcessMessagesUntil([&] { return !radar.isConnected && radar.TimerId == 0; }, kLinkBound))
            << "a silent line";
      }
      const size_t commands = Sim().CountReceived(r.command);
      const size_t pings = Sim().CountReceived(bcpPing2);
      std::atomic<bool> held = false;
      // Holds the port's lock 100 ms longer than the reply time-out. A jthread joins by itself
      // when a failed assertion leaves the test early, where a joinable std::thread would end the
      // program.
      std::jthread portLock([&] {
        std::lock_guard guard(radar.SectCom);
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(ReplyTimeoutMs + 100));
      });
      while (!held) std::this_thread::yield();
      // Sent only once the lock is known to be taken; any earlier, the command could reach the
      // port unhindered and the round would show nothing.
      radar.SendCommand(r.command, 0, nullptr);
      if (r.readerPings) {
        // Set after the command, so that the reader's ping cannot come before it.
        radar.ready = true;
      } else {
        radar.SendCommand(bcpPing2, 0, nullptr);
      }
      // An idle radar alone is not enough, since it may be idle between the command and the ping.
      // Both counts must have risen as well.
      ASSERT_TRUE(ProcessMessagesUntil(
          [&] {
            return radar.TimerId == 0 && Sim().CountReceived(r.command) > commands &&
                   Sim().CountReceived(bcpPing2) > pings;
          },
          kLinkBound));
      portLock.join();
      // The command and the ping may each be owed, but one after the other; 2 would mean that they
      // overlapped.
      ASSERT_EQ(Sim().MostOwedReplies(), 1) << "a ping went out while the unit owed a reply";
    }
  }
  // The last round leaves the reader pinging; this stops new pings before the log is read and the
  // radar torn down.
  radar.ready = false;
  EXPECT_FALSE(LogContains(LogName(), QStringLiteral("Not received"))) << "every reply came in its time";
}

// A recording radar whose channel settings change: the channel's radar is the
// serial radar, and the channel belongs to the recording window.
class RadarUsbResend : public RadarUsbLink {
protected:
  void SetUp() override {
    SetAcquisitionShell(&program);
    settings = new TSettingData(&store);
    // No radar is linked to the settings yet, so these calls only give the starting values. The
    // later step from 20 to 21 is then a real change.
    settings->SetRunMode(rmCont);
    settings->SetStacking(20);
    shell.channel = settings;
  }
  void TearDown() override {
    // The radars go first, because their readers can reach the settings through the shell until
    // then. The settings are freed last.
    RadarUsbLink::TearDown();
    SetAcquisitionShell(nullptr);
    settings->Free();
  }
  // The commands the unit received from `from` on, without the reader's own.
  std::vector<radarsim::TSimCommand> CommandsFrom(size_t from) {
    std::vector<radarsim::TSimCommand> out;
    const auto received = Sim().Received();
    // Acknowledgements and pings come at moments a test cannot foretell and would make the
    // sequence differ from run to run.
    for (size_t k = from; k < received.size(); ++k)
      if (received[k].Code != bcpAckofReceipt && received[k].Code != bcpPing2) out.push_back(received[k]);
    return out;
  }

  FakeShell program;
  FakeWindow channelWindow;
  FakeStore store{&channelWindow};
  TSettingData* settings = nullptr;
};

TEST_F(RadarUsbResend, AStackingChangeWhileRecordingRestartsTheUnitWhichThenStreamsAgain) {
  radarsim::TSimConfig config;
  config.SamplesPerTrace = 60;
  config.TraceIntervalMs = 2;
  TRadarUsb& radar = Open(config);
  set.channelSet = {&radar};
  settings->SetSettingRadar(&radar);
  shell.Record(&window);
  ASSERT_TRUE(StartRadar(radar, rmCont));
  ASSERT_TRUE(ProcessMessagesUntil([&] { return window.Count() >= 5; }, kLinkBound));
  EXPECT_TRUE(radar.Runing()) << "the unit acknowledged the start";

  const size_t from = Sim().Received().size();
  settings->SetStacking(21);
  // Waits for at least three commands, while the check below wants exactly three, so a surplus one
  // that has already arrived is a failure.
  ASSERT_TRUE(Sim().WaitUntil([&](const auto&) { return CommandsFrom(from).size() >= 3; }, kLinkBound));
  const auto restart = CommandsFrom(from);
  ASSERT_EQ(restart.size(), 3u);
  EXPECT_EQ(restart[0].Code, bcpStop);
  EXPECT_EQ(restart[1].Code, bcpLoadData);
  // Bytes 0 to 7 of the load are its time stamp, so index 8 exists only with more than eight
  // parameters.
  ASSERT_GT(restart[1].Params.size(), 8u);
  EXPECT_EQ(restart[1].Params[8], 21) << "the load carries the new stacking";
  EXPECT_EQ(restart[2].Code, bcpStart);
  EXPECT_EQ(restart[2].Params, radarsim::TBytes{rmCont});

  // The start has reached the unit, but its reply may still be on the way. Traces are counted only
  // after the exchange is over and the stream runs.
  ASSERT_TRUE(ProcessMessagesUntil([&] { return radar.TimerId == 0 && Sim().Streaming(); }, kLinkBound));
  const size_t stored = window.Count();
  EXPECT_TRUE(ProcessMessagesUntil([&] { return window.Count() >= stored + 5; }, kLinkBound)) << "traces again";
  EXPECT_TRUE(radar.Runing());
  EXPECT_TRUE(radar.NotBlocked);

  ASSERT_TRUE(RunCommands(radar, {bcpStop}));
  EXPECT_FALSE(radar.Runing()) << "the stop reply ends the run";
  const size_t stopped = Sim().Received().size();
  settings->SetStacking(22);
  // Runs whatever the change may have posted, so that an empty list means no command was sent and
  // not that one is still queued.
  Application->ProcessMessages();
  EXPECT_TRUE(CommandsFrom(stopped).empty()) << "a stopped radar only marks its parameters stale";
  EXPECT_EQ(radar.PcLoading(), PcLoadingNotLoaded);
}

}  // namespace
