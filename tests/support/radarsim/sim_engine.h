#pragma once
// The behaviour of a radar unit, apart from its link: it answers the query
// commands, streams traces at a set rate after the start command until the stop
// command (or a set number of traces), and produces faults on demand. The link
// classes (sim_links.h) feed it the program's bytes and write what it puts out.
//
// Threads: every member may be called from any thread (a test changes the
// configuration and reads the record while the link's thread runs the unit).

#include "tests/support/patience.h"
#include "tests/support/radarsim/sim_frames.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <mutex>
#include <set>

namespace radarsim {

using TSimClock = std::chrono::steady_clock;

struct TSimConfig {
  uint16_t Firmware = 19;
  uint8_t RadarType = 2;
  uint8_t SupplyCode = 0x25;  // 10.5 V
  uint16_t SerialNumber = 4242;
  uint16_t SlowRamp = 31000;
  uint8_t MasterSlaveMode = 0;  // answer to 0xB8: 0 single, 1 master, 2 slave
  uint8_t Channel = 0;          // answer to 0xC8
  uint8_t RadarCount = 1;
  int16_t Xoffset = 0;
  int16_t Yoffset = 0;
  uint16_t ZeroOffset = 0;
  // Answer to 0xC4 and 0xE2: device-box type (raw byte), box serial, inclinometer mounting.
  uint8_t DeviceType = 2;
  uint16_t DeviceSerial = 12345;
  uint8_t InclinometerMounting = 1;
  uint8_t WithoutAck = 0;       // answer to 0xC0
  uint8_t PerformanceDelay = 30;
  TTraceFormat Format = tfReadydata2;
  int SamplesPerTrace = 0;      // 0: the window codes of the last load-data command (500 before one)
  int TraceIntervalMs = 5;
  // When above 0, the interval between traces in microseconds instead (a unit
  // faster than one trace a millisecond).
  int TraceIntervalUs = 0;
  // A silent unit is out of reach: it takes no connection, and while it
  // streams it measures on, numbering the traces it cannot send.
  bool MeasuresWhileSilent = false;
  uint32_t TraceLimit = 0;      // traces per start (or resume); 0 streams until the stop command
  // Traces a stop command still lets out, one an interval as before: those on
  // their way out of the unit when the stop reached it. 0: the stop ends the
  // stream at once.
  uint32_t TracesAfterStop = 0;
  // The index of the unit's first trace (its 16-bit trace number is the low
  // half): a unit whose count ran a while before the program met it, so that
  // the count wraps when a test wants. Read when the unit is made.
  uint32_t FirstTraceIndex = 1;
  std::string Nmea;             // in traces and in the ping answer
  // The NMEA text of trace `index` instead of Nmea, when set (a moving receiver).
  std::function<std::string(uint32_t index)> NmeaOf;
  std::string GpsText = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
  // What the traces hold: the ground of this model, or the test signal of
  // SampleValue when none is set.
  std::shared_ptr<const TSubsurfaceModel> Model;
  // The delay of one unit of the acquisition window codes: sample k lies
  // (W(0) - W(k)) x DelayStepNs after sample 0. The default is the unit type's
  // (2): 66.63 ns over 500 samples 8 codes apart at sampling step 2.
  double DelayStepNs = 66.63 / 8 / 1000;
  // The length of one wheel pulse; the antenna moves by the load-data command's
  // wheel multiplier times this from one trace to the next.
  double WheelPulseMm = 31.47;
  // Answer to 0x6B: the Wi-Fi module's (tag, length, value) elements.
  TBytes WifiSettings = {1, 4, 'u', 'n', 'i', 't', 16, 2, 0x13, 0x88};
  // Collision count of trace `index`; 1 when empty.
  std::function<uint8_t(uint32_t index)> CollisionOf;
  // Trace `index` is measured going backward (the direction bit of firmware 5
  // on); forward when empty.
  std::function<bool(uint32_t index)> BackwardOf;
  // Changes the first trace measured after each resume command (0xE2) as it
  // goes out: a wheel that stepped back as the link returned (its direction
  // bit), a receiver with no new sentence for it yet (its NMEA text).
  std::function<void(TTraceSpec& trace)> FirstAfterResume;
  // The four accelerometer values of trace `index` (entries 1..3 the X, Y and Z
  // axes); a pattern of the index when empty.
  std::function<std::array<int16_t, 4>(uint32_t index)> AccelerometerOf;
  std::set<uint8_t> Unanswered;  // commands the unit leaves without a reply
  // A command of these, received, makes the unit hold its traces back: it
  // measures and numbers them on, answering commands, and sends none (until
  // HoldBackTraces(false)).
  std::set<uint8_t> HoldsBackTracesOn;
  // A command of these, received, cuts the TCP link at once, unanswered: the
  // unit goes out of reach (silent) and its link closes the connection as
  // Drop(false) does.
  std::set<uint8_t> CutsLinkOn;
  // Such a cut resets the connection (RST, as Drop(true)) instead.
  bool CutsWithReset = false;
  // A slow unit: each reply goes out this long after its command arrived (traces wait
  // behind it). The reply is owed meanwhile.
  int ReplyDelayMs = 0;
  // A unit that numbers each start's traces from 1: the numbers its traces go
  // out with begin anew at every start command (0x54), while their indexes
  // (and so their samples) go on.
  bool CountsEachStart = false;
  // A unit waiting for acknowledgements sends a trace again, once, when no
  // acknowledgement for it came this long after it went out; 0: never.
  int ResendUnackedAfterMs = 0;
  // After trace `index` goes out to a program, a well-formed trace of another
  // count follows it when this returns a number: it goes out with that number
  // (and the samples of that index). A stray trace on the link. Called with
  // the unit's lock held: it must not call the unit.
  std::function<std::optional<uint32_t>(uint32_t index)> StrayAfter;
  // The stray goes out as this many traces in a row, numbered on from it.
  uint32_t StrayRun = 1;
  // A slave following its master's triggers (FollowTriggersOf) measures, after
  // a start, for each trace its master sent in the master's current run: one
  // started after its master catches up at once. Otherwise only for the
  // master's traces after its own start (a slave started again mid-run).
  bool CatchesUpOnStart = true;
  // A resume (0xE2) makes the unit stream only when it has a run to resume:
  // one started (0x54) since it was made or restarted. Otherwise the resume
  // is answered and nothing is sent.
  bool ResumesOnlyItsRun = false;
  // A unit that streams as soon as it is made or restarted, with what it holds
  // (its defaults after a restart), before any start command.
  bool StreamsAtPowerUp = false;
  // The number the unit's first trace goes out with once it is made or
  // restarted, its count going on from there across its starts; 0: its
  // index's own (FirstTraceIndex).
  uint32_t FirstNumber = 0;
};

// Bytes to write, then a pause before the next write (a packet split across reads).
struct TOutChunk {
  TBytes Bytes;
  int PauseAfterMs = 0;
};

// What waits to go out: a reply (owed until it is taken) or other bytes.
struct TQueuedOutput {
  TOutChunk Chunk;
  TSimClock::time_point Due{};
  bool Reply = false;
};

class TRadarSimEngine {
public:
  explicit TRadarSimEngine(TSimConfig config = {});

  // ---- the link ----
  void OnReceived(std::span<const uint8_t> bytes);
  // What is due now: replies, then the traces whose time has come. Without a
  // program on the link (linked false) what goes out reaches nobody.
  std::vector<TOutChunk> TakeOutput(TSimClock::time_point now, bool linked = true);

  // ---- configuration and faults ----
  void Configure(const std::function<void(TSimConfig&)>& change);
  // Raw bytes out at once (garbage, a greeting inside the stream).
  void InjectBytes(TBytes bytes);
  // These bytes go out before every trace.
  void SetGarbageBeforeTraces(TBytes bytes);
  // The next n traces carry a wrong checksum.
  void CorruptNextTraces(int n);
  // Trace number k (counted from the call on, from 0) goes out in two writes, split
  // after byte 1 + k mod (size - 1): a run of size - 1 traces covers every position.
  void SplitTracesAtEveryPosition(bool on, int pauseMs = 4);
  // A silent unit records what it receives but neither answers nor streams.
  void SetSilent(bool silent);
  // Whether the unit holds its traces back (see HoldsBackTracesOn).
  void HoldBackTraces(bool hold);
  // The link cuts a command of CutsLinkOn asked for so far; the link takes
  // each with TakeLinkCut.
  int LinkCuts() const;
  bool TakeLinkCut();
  // Starts streaming as if a start command had arrived.
  void StartStreaming();
  // False while the unit is out of reach (silent with MeasuresWhileSilent): its
  // link takes no connection.
  bool Reachable() const;
  // A slave of a device box: while streaming it measures when its master does,
  // one trace for each trace the master put out in its current run, instead of
  // on its own clock (a slave started after its master catches up at once, as
  // CatchesUpOnStart says); a restart of the master with a new run keeps it
  // measuring for the master's new traces. The master must outlive this unit,
  // or its following: once a call with nullptr (back to the own clock)
  // returns, the master may go.
  void FollowTriggersOf(const TRadarSimEngine* master);
  // The unit's power is lost and comes back (a battery change): it forgets the
  // load-data command and stacking curve it was given (its window codes, their
  // step and the wheel multiplier are its defaults again, the loading time its
  // ping answer tells is 0), its run and what it owed or held back, and counts
  // its traces anew from FirstTraceIndex. What it received and sent stays on
  // record.
  void Restart();
  // The unit's count begins anew: the trace it measures next goes out with
  // `number`, those after it on from there, while its load, its run and its
  // traces' indexes (and so their samples) go on. A restart ends it.
  void BeginCountAnew(uint32_t number);
  // The wheel turned: `count` wheel reports (0x84) go out at once, byte 7 a
  // running tick number, byte 8 the direction (0 forward, 1 backward).
  void TurnWheel(int count, bool backward);

  // ---- what happened ----
  std::vector<TSimCommand> Received() const;
  std::vector<uint8_t> ReceivedCodes() const;
  size_t CountReceived(uint8_t code) const;
  std::vector<uint8_t> Acks() const;  // parameter of every 0x91
  // The trace each acknowledgement was for, in the order they came: the last
  // trace delivered whose number has the acknowledged low byte.
  std::vector<uint32_t> AckedTraces() const;
  // When the unit received each command with this code, in order.
  std::vector<TSimClock::time_point> ReceivedAt(uint8_t code) const;
  // When the unit measured trace `index` (sent or not); the clock's zero for a
  // trace it has not measured.
  TSimClock::time_point MeasuredAt(uint32_t index) const;
  // The last trace that reached a program; 0 before the first.
  uint32_t LastTraceDelivered() const;
  // Of a slave following its master's triggers: every trace that reached a
  // program, in the order sent (across restarts), with the master's trace
  // (counted as the master counts the traces it sent) it was measured for.
  struct TTriggeredTrace {
    uint32_t Index = 0;
    uint32_t MasterTrace = 0;
  };
  std::vector<TTriggeredTrace> TriggeredTraces() const;
  // The number trace `index` goes out with (CountsEachStart, FirstNumber, BeginCountAnew).
  uint32_t NumberOf(uint32_t index) const;
  // Traces sent again for want of an acknowledgement (ResendUnackedAfterMs),
  // and stray traces sent (StrayAfter).
  uint32_t TracesSentAgain() const;
  uint32_t StraysSent() const;
  std::vector<int8_t> DelaySteps() const;  // parameter byte 0 of every 0xCF
  uint32_t TracesSent() const;        // trace packets put out, corrupted ones included
  uint32_t TracesSentThisRun() const;  // since the last start (or resume)
  // Traces the unit numbered that reached no program: measured while silent
  // (MeasuresWhileSilent), or put out while no program was on the link.
  uint32_t TracesNeverDelivered() const;
  // Replies owed: commands answered whose reply has not gone out yet. A program that
  // awaits one reply at a time never has more than one owed.
  int OwedReplies() const;
  int MostOwedReplies() const;
  std::vector<uint32_t> CorruptedTraces() const;
  bool Streaming() const;
  int SamplesPerTrace() const;
  TSimConfig Config() const;
  // The trace the unit sent as number `index` (for expected samples).
  TTraceSpec TraceSpecOf(uint32_t index) const;
  // Waits until condition holds (checked whenever the unit changes) or limit passes.
  bool WaitUntil(const std::function<bool(const TRadarSimEngine&)>& condition,
                 std::chrono::milliseconds limit = kPatience) const;

private:
  void Answer(const TSimCommand& command);
  void Reply(uint8_t code, TBytes params = {});
  TTraceSpec TraceSpecLocked(uint32_t index) const;
  uint32_t NumberLocked(uint32_t index) const;
  void Changed() { changed_.notify_all(); }

  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  TSimConfig config_;
  TCommandReader reader_;
  std::vector<TSimCommand> received_;
  std::vector<TSimClock::time_point> receivedAt_;  // of each of received_
  std::vector<uint32_t> ackedTraces_;
  // The last trace delivered with each low byte of its number.
  std::array<uint32_t, 256> deliveredByLowByte_{};
  uint32_t lastDelivered_ = 0;
  std::vector<TTriggeredTrace> triggered_;
  // The index of the first trace of the current start (CountsEachStart).
  uint32_t startIndex_ = 1;
  // BeginCountAnew: the first index numbered anew (0: none), and its number.
  uint32_t anewIndex_ = 0;
  uint32_t anewNumber_ = 0;
  // Delivered traces not acknowledged yet, with when they went out
  // (ResendUnackedAfterMs).
  std::map<uint32_t, TSimClock::time_point> unacked_;
  uint32_t sentAgain_ = 0;
  uint32_t straysSent_ = 0;
  // The first trace measured after each resume command.
  std::set<uint32_t> firstAfterResume_;
  // When each trace from the first index on was measured.
  std::vector<TSimClock::time_point> measuredAt_;
  uint32_t firstIndex_ = 1;
  std::vector<TQueuedOutput> pending_;
  int owed_ = 0;
  int mostOwed_ = 0;
  TBytes garbage_;
  int corruptNext_ = 0;
  bool split_ = false;
  int splitPause_ = 4;
  uint32_t splitCount_ = 0;
  bool silent_ = false;
  bool holdingBack_ = false;
  int linkCuts_ = 0;
  int linkCutsTaken_ = 0;
  bool streaming_ = false;
  // The traces a stop still lets out (TracesAfterStop); 0: no stop pending.
  uint32_t tracesBeforeStop_ = 0;
  uint32_t streamedThisRun_ = 0;
  uint32_t nextIndex_ = 1;
  uint32_t tracesSent_ = 0;
  uint32_t neverDelivered_ = 0;
  std::vector<uint32_t> corrupted_;
  TSimClock::time_point nextTrace_{};
  const TRadarSimEngine* trigger_ = nullptr;
  // The master's traces sent before those that trigger this unit's run, taken
  // anew (rebaseTriggers_) at the unit's start.
  uint32_t triggerBase_ = 0;
  bool rebaseTriggers_ = false;
  // Started since it was made or restarted (ResumesOnlyItsRun).
  bool hasRun_ = false;
  // Held while the master's count is read, and to change trigger_: once
  // FollowTriggersOf returns, no thread of this unit reads the master it
  // followed, which may then go. Taken before a master's lock_, never after.
  mutable std::mutex triggerUse_;
  // What a unit measures with before any load-data command.
  static constexpr int kDefaultWindowCodes = 500;
  static constexpr int kDefaultWindowCodeStep = 16;
  static constexpr int kDefaultWheelMult = 1;
  int windowCodes_ = kDefaultWindowCodes;
  int windowCodeStep_ = kDefaultWindowCodeStep;  // W(k) - W(k + 1) of the last load-data command
  int wheelMult_ = kDefaultWheelMult;
  double loadingTime_ = 0;
  uint8_t wheelTick_ = 0;
};

}  // namespace radarsim
