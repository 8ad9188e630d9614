// A TCP radar against the simulated Wi-Fi unit on 127.0.0.1: the greeting probe, a
// recording of numbered traces, faults in the stream, and the three ways the
// connection is lost (reset, orderly close, silence).

#include "platform/net/tcp_client.h"
#include "radar/radar_link_state.h"
#include "radar/radar_messages.h"
#include "radar/radar_w.h"
#include "radar/tcp_probe.h"
#include "radar/wifi_thread.h"
#include "tests/acquisition/stderr_capture.h"
#include "tests/radar/link_test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace radar_w_test {

const QString kHost = QStringLiteral("127.0.0.1");
// Short enough to keep refused greetings quick, long enough for any machine.
const TTcpProbeTimeouts kProbe{5000, 1000};

// A recording window that, when told, holds its caller (the reader) in the next
// hand-over for a while, as a loaded machine may.
class THoldingWindow : public IRecordingWindow {
public:
  explicit THoldingWindow(TFakeRecordingWindow& inner) : inner_(inner) {}
  TTraceStored PaintLastTrace(const TTraceHandOver& trace) override {
    if (const int ms = holdNextMs.exchange(0); ms > 0) {
      holding = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      holding = false;
    }
    return inner_.PaintLastTrace(trace);
  }
  int32_t Channel0LongTrace() const override { return inner_.Channel0LongTrace(); }
  std::atomic<int> holdNextMs{0};
  std::atomic<bool> holding{false};

private:
  TFakeRecordingWindow& inner_;
};


class RadarWiFiLink : public ::testing::Test {
protected:
  void TearDown() override {
    if (radar) ProcessMessagesUntil([&] { return radar->TimerId == 0; }, kLinkBound);
    set.slotRadars[0] = nullptr;
    radar.reset();
    sim.reset();
  }
  // Probes the simulator and creates the radar on the connection it found.
  TRadarW& Connect(radarsim::TSimConfig config = {}) {
    sim = std::make_unique<radarsim::TTcpRadarSim>(std::move(config));
    EXPECT_TRUE(sim->Ok());
    EXPECT_NE(CheckTcpRadar(kHost, sim->Port(), kProbe), nullptr);
    radar = std::make_unique<TRadarW>(nullptr, kHost, sim->Port());
    set.slotRadars[0] = radar.get();
    return *radar;
  }
  radarsim::TRadarSimEngine& Sim() { return sim->Engine(); }
  // A unit of numbered traces on the link, recorded into the window.
  TRadarW& RecordNumbered(radarsim::TSimConfig config) {
    config.Format = radarsim::tfReadydata3;
    TRadarW& r = Connect(std::move(config));
    shell.hasCurrentRadar = true;
    EXPECT_TRUE(RunCommands(r, {bcpGetVersion}));
    shell.Record(&window);
    // The recording's start, answered: the unit's traces are its.
    r.TraceNumbering.StartSent();
    r.TraceNumbering.StartAnswered();
    return r;
  }
  // Such a unit that puts out its traces 1..count at once: more packets than
  // the reader parses in one cycle.
  TRadarW& RecordABurst(uint32_t count) {
    radarsim::TSimConfig config;
    config.SamplesPerTrace = 40;
    TRadarW& r = RecordNumbered(config);
    radarsim::TBytes burst;
    for (uint32_t i = 1; i <= count; ++i) {
      const radarsim::TBytes trace = radarsim::EncodeTrace(Sim().TraceSpecOf(i));
      burst.insert(burst.end(), trace.begin(), trace.end());
    }
    Sim().InjectBytes(burst);
    return r;
  }
  QString LogName() const { return radar->Log().FileName(); }
  bool LostMessagePosted() const { return !shell.Messages(WM_WIFIERROR).empty(); }

  TProgramFolderScope folder;
  TFakeRadarShell shell;
  TFakeRadarSet set;
  THooksScope hooks{&shell, &set};
  TFakeRecordingWindow window;
  // For a test that holds the reader in a hand-over; it outlives the reader,
  // which the tear-down stops.
  THoldingWindow holdingWindow{window};
  std::unique_ptr<radarsim::TTcpRadarSim> sim;
  std::unique_ptr<TRadarW> radar;
};

TEST_F(RadarWiFiLink, TheProbeTakesOnlyACompleteGreeting) {
  const radarsim::TBytes board = radarsim::BoardGreeting(7, 2, 45123.5);
  struct TCase {
    const char* what;
    radarsim::TBytes greeting;
    bool found;
  };
  const TCase cases[] = {
      {"Wi-Fi modem", radarsim::ModemGreeting(), true},
      {"single-board computer", board, true},
      {"another identification", {'Q', 'E', 'L', '4', 'P', 'T', 'R'}, false},
      {"a board greeting cut short", radarsim::TBytes(board.begin(), board.begin() + 12), false},
      {"a modem greeting cut short", {'Q', 'E', 'L', '3', 'P'}, false},
      {"no greeting", {}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    shell.probeResult.reset();
    shell.pingTimerStates.clear();
    radarsim::TTcpRadarSim server({}, c.greeting);
    ASSERT_TRUE(server.Ok());
    TResultCheckingTCP* result = CheckTcpRadar(kHost, server.Port(), kProbe);
    if (!c.found) {
      EXPECT_EQ(result, nullptr);
      EXPECT_EQ(shell.probeResult, nullptr);
      EXPECT_TRUE(shell.pingTimerStates.empty()) << "the ping timer keeps running";
      EXPECT_TRUE(server.Engine().WaitUntil([&](const auto&) { return !server.ClientConnected(); }))
          << "the connection is closed";
      continue;
    }
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result, shell.probeResult.get()) << "the main window keeps the result";
    EXPECT_EQ(shell.pingTimerStates, std::vector<bool>{false});
    EXPECT_TRUE(result->Tcp && result->Tcp->Connected());
    if (c.greeting.size() > 7) {
      EXPECT_EQ(result->TypeWiFiRadar, TRRasberry);
      EXPECT_EQ(result->FNumVer, 7);
      EXPECT_EQ(result->RadarStatus, crsRunning);
      EXPECT_DOUBLE_EQ(result->TimeStampValue(), 45123.5);
    } else {
      EXPECT_EQ(result->TypeWiFiRadar, TRWiFiModem);
    }
    EXPECT_EQ(CheckTcpRadar(kHost, server.Port(), kProbe), result) << "a held result is returned as it is";
    EXPECT_EQ(server.Connections(), 1);
  }
  shell.probeResult.reset();
  EXPECT_EQ(CheckTcpRadar(kHost, 1, kProbe), nullptr) << "nothing listens on port 1";
}

TEST_F(RadarWiFiLink, QueriesThenARecordingOfNumberedTracesThenAStop) {
  radarsim::TSimConfig config;
  config.Format = radarsim::tfReadydata3;
  config.TraceLimit = 50;
  config.TraceIntervalMs = 2;
  TRadarW& r = Connect(config);
  EXPECT_EQ(shell.probeResult->Tcp, nullptr) << "the reader took the connection over";
  ASSERT_TRUE(RunCommands(r, {bcpGetVersion, bcpReadSerNum, bcpGetMSmode, bcpGetStatus}));
  EXPECT_EQ(r.FirmwareVer(), 19);
  EXPECT_EQ(r.SerNum(), 4242);
  EXPECT_EQ(r.WiFiRadarState, crsConfigured);

  shell.Record(&window);
  WiFiTracesLost = false;
  ASSERT_TRUE(StartRadar(r));
  ASSERT_TRUE(ProcessMessagesUntil([&] { return window.Count() == 50; }, kLinkBound));
  const auto calls = window.Calls();
  ExpectStoredTraces(calls, Sim(), IndexRange(1, 50));
  for (const auto& call : calls) EXPECT_EQ(call.NumCollisionWiFi, 0);
  EXPECT_FALSE(WiFiTracesLost);
  ASSERT_TRUE(Sim().WaitUntil([](const auto& s) { return s.Acks().size() == 50; }));
  EXPECT_EQ(Sim().Acks().back(), 50) << "the low byte of the trace number";

  ASSERT_TRUE(RunCommands(r, {bcpStop}));
  EXPECT_EQ(r.CurMode(), cmStop);
  EXPECT_TRUE(LogContains(LogName(), QStringLiteral("Radar was connected via WiFi")));
  EXPECT_TRUE(LogContains(LogName(), QStringLiteral("\tSTOP OK!!")));
}

TEST_F(RadarWiFiLink, TheUnitReportsTheAddressItListensOn) {
  // Taken as the radar's address by the preferences dialog: it must be one the
  // program can reach again.
  TRadarW& r = Connect();
  ASSERT_TRUE(RunCommands(r, {bcpGetWifiSettings}));
  // The reader stores the settings under the paint lock, as the dialog reads them.
  auto port = [&] {
    const std::lock_guard lock(r.SectPaint);
    return r.netPort;
  };
  ASSERT_TRUE(ProcessMessagesUntil([&] { return port() != 0; }, kLinkBound));
  {
    const std::lock_guard lock(r.SectPaint);
    EXPECT_EQ(r.strNetIP(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(r.netPort, sim->Port());
    EXPECT_EQ(r.ssidStr, QStringLiteral("unit")) << "the other settings are kept";
  }

  // A configured address is the unit's own answer and stays.
  const radarsim::TBytes named = {13, 4, 127, 0, 0, 9, 16, 2, 0x0B, 0xB8};
  EXPECT_EQ(radarsim::WithListeningAddress(named, 4000), named);
}

TEST_F(RadarWiFiLink, GarbageBadChecksumsSplitsAndAGreetingInTheStreamLoseNoGoodTrace) {
  radarsim::TSimConfig config;
  config.Format = radarsim::tfReadydata3;
  config.SamplesPerTrace = 40;
  config.TraceLimit = 120;
  config.TraceIntervalMs = 2;
  TRadarW& r = Connect(config);
  ASSERT_TRUE(RunCommands(r, {bcpGetVersion}));
  shell.Record(&window);
  WiFiTracesLost = false;
  Sim().SetGarbageBeforeTraces({0x13, 'Q', 'E', 'L', 0x00});
  Sim().SplitTracesAtEveryPosition(true);
  StreamAsStarted(r, Sim());
  ASSERT_TRUE(ProcessMessagesUntil([&] { return window.Count() >= 10; }, kLinkBound));
  Sim().CorruptNextTraces(2);
  Sim().InjectBytes({'Q', 'E', 'L', '3', 'P', 'T', 'R'});
  ASSERT_TRUE(Sim().WaitUntil([](const auto& s) { return !s.Streaming(); }, kLinkBound));
  ASSERT_TRUE(ProcessMessagesUntil([&] { return window.Count() >= 118; }, kLinkBound));

  const std::vector<uint32_t> corrupted = Sim().CorruptedTraces();
  ASSERT_EQ(corrupted.size(), 2u);
  std::vector<uint32_t> good;
  for (uint32_t i = 1; i <= 120; ++i)
    if (std::find(corrupted.begin(), corrupted.end(), i) == corrupted.end()) good.push_back(i);
  const auto calls = window.Calls();
  ExpectStoredTraces(calls, Sim(), good);
  const size_t afterGap = static_cast<size_t>(std::find(good.begin(), good.end(), corrupted[1] + 1) - good.begin());
  ASSERT_LT(afterGap, calls.size());
  EXPECT_EQ(calls[afterGap].NumCollisionWiFi, 2) << "the two lost traces are counted";
  EXPECT_TRUE(WiFiTracesLost);
  EXPECT_TRUE(LogContains(LogName(), QStringLiteral("QEL3PTR")));
  EXPECT_EQ(ReadLogLines(LogName()).filter(QStringLiteral("cs <> cs")).size(), 2);
}

TEST_F(RadarWiFiLink, AResetConnectionIsReportedAtOnce) {
  TRadarW& r = Connect();
  ASSERT_TRUE(RunCommands(r, {bcpGetVersion}));
  sim->Drop(true);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return LostMessagePosted(); }, kLinkBound));
  EXPECT_TRUE(r.GetCommThread()->Terminated());
  EXPECT_TRUE(LogContains(LogName(), QStringLiteral("WiFi:: Connection reset by peer ")));
  EXPECT_TRUE(LogContains(LogName(), QStringLiteral("WiFi:: WasWifiDisconnected")));
}

TEST_F(RadarWiFiLink, ASilentUnitIsLostAtThe591stCycleWithoutData) {
  TRadarW& r = Connect();
  shell.hasCurrentRadar = true;
  ASSERT_TRUE(RunCommands(r, {bcpGetVersion}));
  const size_t pings = Sim().CountReceived(bcpPing2);
  Sim().SetSilent(true);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return LostMessagePosted(); }, kLinkBound));
  EXPECT_TRUE(LogContains(LogName(), QStringLiteral("WiFi:: own timeout -401")));
  EXPECT_FALSE(r.isConnected);
  EXPECT_GT(Sim().CountReceived(bcpPing2), pings) << "a silent unit is pinged";
}

// A symbolic link the user made at the radar's log name, to a file of theirs
// bigger than the log's limit: the radar's start, its lines and the lost
// link's neither empty nor extend that file, the link stays, and the program
// says once on the standard error that it does not log there.
TEST_F(RadarWiFiLink, ALinkAtTheLogsNameLeavesTheFileItLeadsToAsItWas) {
  const QString user = folder.Path(QStringLiteral("survey notes.txt"));
  QByteArray notes;
  for (int i = 0; notes.size() <= 150000; ++i) notes += "line " + QByteArray::number(i) + " of the user's notes\n";
  {
    QFile file(user);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(notes), notes.size());
  }
  const QString logName = RadarLogFileName(QStringLiteral("5"));
  ASSERT_TRUE(QFile::link(user, logName));
  TStderrCapture told(folder.Path(QStringLiteral("stderr")));
  TRadarW& r = Connect();
  ASSERT_EQ(LogName(), logName);
  ASSERT_TRUE(RunCommands(r, {bcpGetVersion}));
  sim->Drop(true);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return LostMessagePosted(); }, kLinkBound));
  TearDown();
  const QStringList lines = told.LinesWith(QStringLiteral("The log \"") + logName + u'"');
  told.Restore();
  QFile file(user);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll() == notes) << "the user's file keeps its bytes";
  EXPECT_TRUE(QFileInfo(logName).isSymLink());
  EXPECT_EQ(QFileInfo(logName).symLinkTarget(), user);
  ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" is not written: that name is a symbolic link, and this program writes "
                                               "its log only into a file of its own there. The link and what it "
                                               "leads to are left as they are; nothing is logged there.")))
      << lines[0].toStdString();
}

// The silence counter the loss was reported with, from its log line.
std::optional<int> LossCounter(const QString& logName, const QString& prefix) {
  for (const QString& line : ReadLogLines(logName)) {
    const qsizetype at = line.indexOf(prefix);
    if (at < 0) continue;
    bool ok = false;
    const int counter = line.mid(at + prefix.size()).trimmed().toInt(&ok);
    if (ok) return counter;
  }
  return std::nullopt;
}

// A unit that closes its end (the radar switched off, its Wi-Fi module restarting)
// is lost at the reader's next cycle, not after seconds of silence, and a burst it
// sent just before reaches the window whole, before the loss is reported.
TEST_F(RadarWiFiLink, AConnectionTheUnitClosesIsLostAtOnceAfterEveryTraceSentBeforeTheClose) {
  // Some packets are still held when the close is read.
  constexpr uint32_t kBurst = 300;
  TRadarW& r = RecordABurst(kBurst);
  sim->Drop(false);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return LostMessagePosted(); }, kLinkBound));
  ExpectStoredTraces(window.Calls(), Sim(), IndexRange(1, kBurst));
  EXPECT_TRUE(r.GetCommThread()->Terminated());
  const std::optional<int> counter = LossCounter(LogName(), QStringLiteral("WiFi:: closed by the GPR "));
  ASSERT_TRUE(counter.has_value()) << "the loss says the unit closed the connection";
  // The data before the close set the counter to 190; each cycle that reads
  // nothing counts it down by one. At most one such cycle (the close arriving just
  // after a read) may pass.
  EXPECT_GE(*counter, 189);
  EXPECT_FALSE(LogContains(LogName(), QStringLiteral("own timeout")));
}

// A unit that sends faster than the reader takes its traces closes its end in
// order: what it sent is still on its way when it closes, with the program's
// acknowledgements unread on its side, and every trace of it reaches the
// window before the loss is reported.
TEST_F(RadarWiFiLink, AnOrderlyCloseOfAUnitFasterThanTheReaderLosesNoTraceItSent) {
  radarsim::TSimConfig config;
  config.TraceIntervalUs = 100;
  TRadarW& r = RecordNumbered(config);
  StreamAsStarted(r, Sim());
  ASSERT_TRUE(ProcessMessagesUntil([&] { return window.Count() >= 500; }, kLinkBound));
  Sim().SetSilent(true);
  sim->Drop(false);
  const uint32_t sent = Sim().TracesSent();
  const size_t takenAtTheClose = window.Count();
  ASSERT_LT(takenAtTheClose, sent) << "the unit was ahead of the reader";
  ASSERT_TRUE(ProcessMessagesUntil([&] { return LostMessagePosted(); }, kLinkBound));
  ExpectStoredTraces(window.Calls(), Sim(), IndexRange(1, sent));
}

// A connection the unit resets (its Wi-Fi module dropping the link) after a
// burst that reached the program's end: the reader reads those bytes before the
// error, and every trace among them reaches the window before the loss is
// reported, however many the reader still held.
TEST_F(RadarWiFiLink, AResetConnectionHandsEveryTraceThatArrivedToTheWindowFirst) {
  // The window keeps none of them, so that nothing goes back to the unit: the
  // reader meets the reset on a read, not on sending an acknowledgement.
  window.refuse = true;
  constexpr uint32_t kBurst = 300;
  TRadarW& r = RecordABurst(kBurst);
  // The reset follows once the burst reached the program.
  ASSERT_TRUE(ProcessMessagesUntil([&] { return window.Count() >= 1; }, kLinkBound));
  sim->Drop(true);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return LostMessagePosted(); }, kLinkBound));
  ExpectStoredTraces(window.Calls(), Sim(), IndexRange(1, kBurst));
  EXPECT_TRUE(r.GetCommThread()->Terminated());
  EXPECT_TRUE(LogContains(LogName(), QStringLiteral("WiFi:: Connection reset by peer ")));
}

// The TCP reader sends what the radar queued in its own cycle. A query queued
// while the reader is held in a hand-over waits in the queue; the unit's time to
// answer it counts from when the reader sent it, so the ping the user-interface
// thread sends after it goes only once its reply came (300 ms after the query
// reached the unit, itself 300 ms late), and the unit never owes two replies.
TEST_F(RadarWiFiLink, ACommandWaitingInTheQueueHasItsReplyBeforeThePingAfterIt) {
  radarsim::TSimConfig config;
  config.TraceIntervalMs = 5;
  config.ReplyDelayMs = 300;
  TRadarW& r = RecordNumbered(config);
  shell.Record(&holdingWindow);
  StreamAsStarted(r, Sim());
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    const size_t stored = window.Count();
    ASSERT_TRUE(ProcessMessagesUntil([&] { return window.Count() > stored; }, kLinkBound)) << "traces come";
    const size_t queries = Sim().CountReceived(bcpGetSlowRamp);
    const size_t pings = Sim().CountReceived(bcpPing2);
    holdingWindow.holdNextMs = 300;
    ASSERT_TRUE(ProcessMessagesUntil([&] { return holdingWindow.holding.load(); }, kLinkBound));
    r.SendCommand(bcpGetSlowRamp, 0, nullptr);
    r.SendCommand(bcpPing2, 0, nullptr);
    ASSERT_TRUE(ProcessMessagesUntil(
        [&] {
          return r.TimerId == 0 && Sim().CountReceived(bcpGetSlowRamp) > queries &&
                 Sim().CountReceived(bcpPing2) > pings;
        },
        kLinkBound));
    ASSERT_EQ(Sim().MostOwedReplies(), 1) << "the ping went out while the unit owed the query's reply";
  }
}

}  // namespace radar_w_test
