// Trace packets on the reader thread, one flow per trace: the frame is decoded once,
// in place, into the radar's LastArray (under SectPaint); the header sets the
// collision counts, the direction and the acknowledgement; then the trace goes to the
// preferences dialog, the settings window's preview or, in one PaintLastTrace call,
// to the recording window, which reads it from LastArray under the same lock. A
// numbered (Wi-Fi) trace is acknowledged after that, and only when a preview took
// it or the window reports it stored. While a recording waits to resume on a
// returned link, a trace that would go to it is set aside instead (its packet,
// on the radar's numbering) and handed over once the resume is done, decoded
// then by the firmware known by then, before any trace after it.

#include "platform/rtl/rounding.h"
#include "platform/ui/messages.h"
#include "radar/comm_thread.h"
#include "radar/packet_codes.h"
#include "radar/parent_thread.h"
#include "radar/gps_state.h"
#include "radar/held_trace.h"
#include "radar/radar.h"
#include "radar/radar_hooks.h"
#include "radar/radar_link_state.h"
#include "radar/radar_messages.h"
#include "radar/trace_layouts.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <span>

namespace {

// How long a slave waits for its master's trace of the same position, and a master
// for its slaves to take the previous one. A master whose traces take no
// positions for now (its start's answer awaited, its count begun anew and held,
// nothing recording) releases none soon: its slave waits no longer than a
// moment for a master that sends nothing, its line read on meanwhile (the
// replies it owes the program's questions among what comes), and a trace of it
// that finds no position is none of the profile's, as its master's trace is
// not. While the master's traces still come, each tells the slave its
// position or that it has none, in order: the slave waits for the one its
// trace was measured with (its reader may be ahead of the master's), so that
// no later one is taken for it.
constexpr int32_t kSlaveWaitMs = 1000;
constexpr int32_t kSlaveWaitForIdleMasterMs = 100;
constexpr int32_t kMasterWaitMs = 300;

// The radar's channel slot in the set (0 when the set does not hold it).
int SlotOf(const TRadar& radar) {
  const IRadarSetView* set = RadarSetView();
  if (!set) return 0;
  for (int slot = 0; slot < 5; ++slot) {
    if (set->SlotRadar(slot) == &radar) return slot;
  }
  return 0;
}

// Posts a trace to the preview of the settings window when it is shown; true when
// it did.
bool PostToSettingsPreview(const IRadarWindows* windows, const TRadar& radar) {
  HWND settings = windows ? windows->SettingsWindowHandle() : nullptr;
  if (!settings || !windows->SettingsWindowVisible()) return false;
  PostMessage(settings, WM_PAINTLASTTRACE, static_cast<WPARAM>(std::max(radar.LengthLastArray.load(), 0)),
              SlotOf(radar));
  return true;
}

// The live views take a trace before any recording: the preferences dialog (which
// shows no slave's traces) or else the settings window's preview. True when one of
// them exists and the trace is theirs.
bool PostToPreviews(const IRadarWindows* windows, const TRadar& radar) {
  if (HWND preferences = windows ? windows->PreferencesDialogHandle() : nullptr) {
    if (radar.ModeRadar() != TRadarRole::slave) PostMessage(preferences, WM_PAINTLASTTRACE, 0, 0);
    return true;
  }
  return PostToSettingsPreview(windows, radar);
}

// The direction a trace is stored in (firmware 5 on): a slave goes the master's way,
// a single radar or a master its own and publishes it for the slaves; a GPS-placed
// recording runs forward whatever the wheel says.
TDirectForCart TraceDirection(const TRadar& radar, TDirectForCart own, const IAcquisitionFlags* flags) {
  TDirectForCart direction = own;
  if (radar.ModeRadar() == TRadarRole::slave) {
    direction = MasterDirection;
  } else {
    MasterDirection = direction;
  }
  if (flags && !flags->SimpleMode() && flags->RadarStarted() && radar.GPSstate() != gpsNone) direction = dForward;
  return direction;
}

// Hands the radar's last trace to the window and keeps what the window reports for
// the radar (Stored: the trace is in the profile). Under the radar's SectPaint: the
// samples are read in place.
TTraceStored StoreInWindow(IRecordingWindow& window, TRadar& radar, int32_t numCollision, TDirectForCart direction,
                           int32_t lost, bool unitKeepsRefused, std::chrono::steady_clock::time_point arrivedAt) {
  std::lock_guard guard(radar.SectPaint);
  const TTraceHandOver trace{radar,
                             radar.LastArray,
                             numCollision,
                             direction,
                             lost,
                             radar.LastDirect.load(),
                             radar.LastRecived.load(),
                             unitKeepsRefused,
                             arrivedAt};
  const TTraceStored stored = window.PaintLastTrace(trace);
  radar.LastDirect = stored.LastDirect;
  radar.LastRecived = stored.LastRecived;
  return stored;
}

// A partner of the hand-over that is late rather than gone: its reader runs, and
// either the set has yet to start it (the master's first traces come while the
// set still starts its slaves) or its unit sent data within the silence window
// and has not answered a stop since it was started. A loaded machine may keep a
// reader from running for a while; the traces its unit sent meanwhile are on
// their way.
//
// Traces count, not any data: a unit that restarted answers pings and measures
// nothing, and a partner waiting for its traces would hold its own reader (and
// the replies it owes the check of that unit) for nothing.
bool StillDelivering(TRadar& radar) {
  const TParentThread* reader = radar.GetCommThread();
  if (!reader || !reader->Started() || reader->Terminated() || reader->Finished()) return false;
  return radar.AwaitsStart || (radar.noTraceCounter >= 0 && !radar.StopAnswered);
}

// Some slave of the set owes a position its master released and its unit
// delivers no traces: nothing is waited for on its account.
bool SlaveOwesAndDeliversNot(IRadarSetView& set, const TRadar& master) {
  for (int slot = 0; slot < 5; ++slot) {
    TRadar* slave = set.SlotRadar(slot);
    if (slave && slave != &master && slave->ModeRadar() == TRadarRole::slave && slave->FRun &&
        !StillDelivering(*slave))
      return true;
  }
  return false;
}

// A master's traces that take no position of the recording (a master's only,
// while it records): each slave's trace measured with one of them takes none
// either. Any reader thread.
void MasterTracesTakeNoPosition(const TRadar& master, int32_t count) {
  IRadarSetView* set = RadarSetView();
  if (count <= 0 || !set || master.ModeRadar() != TRadarRole::master) return;
  {
    std::lock_guard guard(HandOverLock());
    for (int slot = 0; slot < 5; ++slot) {
      TRadar* slave = set->SlotRadar(slot);
      // Before the first position of its run a slave measured nothing to skip.
      if (!slave || slave == &master || slave->ModeRadar() != TRadarRole::slave || slave->ReleasedTotal == 0)
        continue;
      if (!slave->MasterSkips.empty() && slave->MasterSkips.back().AfterReleased == slave->ReleasedTotal) {
        slave->MasterSkips.back().Count += count;
      } else {
        slave->MasterSkips.push_back({slave->ReleasedTotal, count});
      }
    }
  }
  HandOverSignal().notify_all();
}

// The master of the set, or nullptr.
TRadar* MasterOf(const IRadarSetView* set) {
  if (!set) return nullptr;
  for (int slot = 0; slot < 5; ++slot) {
    TRadar* radar = set->SlotRadar(slot);
    if (radar && radar->ModeRadar() == TRadarRole::master) return radar;
  }
  return nullptr;
}

}  // namespace

// What both trace layouts report besides the samples: the pulses since the last
// trace (continuous mode counts every trace as one), the accelerometer, the GPS text.
void TParentThread::TakeTraceHeader(TRadar& radar, const TTraceHeader& header, bool arriving) {
  if (radar.CurMode() == cmCont) {
    NumCollision = 1;
    if (arriving) SumCollision = 0;
  } else {
    NumCollision = header.CollisionCount;
    if (arriving && header.CollisionCount > 1) AddSumCollision(header.CollisionCount - 1);
  }
  {
    std::lock_guard guard(radar.SectPaint);
    radar.AccelerometerValues = header.Accelerometer;
  }
  if (arriving) TakeNmeaText(header.Nmea);
  radar.SetLastNMEA(header.Nmea.size() > GpsMinSentenceLength ? header.Nmea : QString());
}

void TParentThread::ParceLastTrace(size_t startPos, const TFrame& frame) {
  TRadar& radar = *FOwner;
  const uint16_t firmware = radar.FirmwareVer();
  IRecordingWindow* recording = windows_ ? windows_->RunChild() : nullptr;
  const std::optional<int32_t> longTrace =
      recording ? std::optional<int32_t>(recording->Channel0LongTrace()) : std::nullopt;
  std::optional<TDecodedTrace> trace;
  {
    std::lock_guard guard(radar.SectPaint);
    trace = DecodeTrace66(frame, firmware, longTrace, radar.LastArray);
  }
  if (!trace) return;  // too short for its own header: nothing can be taken from it
  const TTraceHeader& header = trace->Header;

  TakeTraceHeader(radar, header);
  radar.noTraceCounter = SilenceCycles;

  const uint8_t sequence = header.Sequence;
  if (firmware >= 5) {
    FDirectionForCart = TraceDirection(radar, header.Direction, flags_);
    if (!radar.WithoutAck()) SendAck(sequence);
    radar.SetSpeedLimit(header.SpeedLimit);
  }
  // Acknowledged already, or never to be: the unit holds the trace no more.
  UnitKeepsRefused = false;

  // The 7-bit sequence (firmware 6 on) tells a trace sent again, and across a
  // lost link the traces the unit measured meanwhile.
  const TTraceNumbering::TOutcome outcome = radar.TraceNumbering.Trace(
      ArrivalOf(sequence, firmware >= 6 ? TTraceNumbering::TWidth::Sequence7 : TTraceNumbering::TWidth::None, false),
      CopyOf(frame, false, sequence));
  numLastTrace = sequence;
  TellSlavesOfTracesWithoutPosition(outcome.Verdict);
  switch (outcome.Verdict) {
    case TTraceNumbering::TVerdict::Kept:
    case TTraceNumbering::TVerdict::LeftOut: return;
    case TTraceNumbering::TVerdict::Again:
      radar.WriteStrToLog(QStringLiteral("numCurTrace = numLastTrace  bcpAckofReceipt: startPos=") +
                          QString::number(startPos) + QStringLiteral(" BlockLength=") +
                          QString::number(frame.Length()));
      if (radar.WithoutAck()) SendAck(sequence);
      return;
    case TTraceNumbering::TVerdict::PassOver:
      PostToPreviews(windows_, radar);
      return;
    case TTraceNumbering::TVerdict::Hand: break;
  }
  NumCollisionWiFi = outcome.Missing;
  THandedOver handed;
  auto handOver = [&] {
    if (firmware < 6) {
      // Old firmware: the window stores the trace on its own thread while this one waits.
      Synchronize([this, &handed] {
        SettleKeptFirst();
        handed = PaintLastTrace();
      });
    } else {
      SettleKeptFirst();
      handed = PaintLastTrace();
    }
  };
  if (PostToPreviews(windows_, radar)) {
    handed = {true, true, true};
  } else if (windows_ && windows_->CurrentChildHandle() && windows_->RunActionChecked()) {
    const bool slave = radar.ModeRadar() == TRadarRole::slave;
    if (firmware < 6 || firmware != 18 || NumCollision > 0 || (slave && radar.MainNumCollision > 0)) {
      handOver();
    } else if (!slave) {
      NumCollision = 1;
      radar.WriteStrToLog(QStringLiteral(" change NumCollision=1"));
      handOver();
    }
  }
  radar.TraceNumbering.Placed({handed.Stored, handed.Placed, handed.NewPlace});
}

TTraceNumbering::TArrival TParentThread::ArrivalOf(uint16_t number, TTraceNumbering::TWidth width,
                                                   bool unitKeeps) const {
  using TPace = TTraceNumbering::TPace;
  TTraceNumbering::TArrival arrival;
  arrival.Number = number;
  arrival.Width = width;
  arrival.At = TTraceNumbering::TClock::now();
  // The mode a start or resume on this link told (with its reply, read before
  // the traces after it); none yet on a returned link whose recording waits to
  // resume, while the unit's run goes on.
  const TCurMode mode = FOwner->CurMode();
  arrival.Pace = mode == cmCont ? TPace::Time : mode == cmStop ? TPace::NotKnown : TPace::Wheel;
  const bool window = windows_ && windows_->CurrentChildHandle();
  arrival.RecordingWaits = window && ResumesAfterLoss() && flags_ && flags_->ResumePending() &&
                           FOwner->ModeRadar() != TRadarRole::slave;
  arrival.Aside = window && SetsAside(unitKeeps);
  arrival.Recording = window && windows_->RunActionChecked();
  return arrival;
}

TTraceNumbering::TPacketOf TParentThread::CopyOf(const TFrame& frame, bool numbered, uint8_t lowNumber) {
  return [&frame, numbered, lowNumber] {
    auto held = std::make_shared<THeldTrace>();
    held->Packet.assign(frame.Data(), frame.Data() + frame.Size());
    held->Numbered = numbered;
    held->LowNumber = lowNumber;
    held->ArrivedAt = std::chrono::steady_clock::now();
    return held;
  };
}

void TParentThread::ParceLastTrace3(size_t, const TFrame& frame) {
  TRadar& radar = *FOwner;
  const uint16_t firmware = radar.FirmwareVer();
  std::optional<TDecodedTrace> trace;
  {
    std::lock_guard guard(radar.SectPaint);
    trace = DecodeTrace3(frame, firmware, radar.LastArray);
  }
  if (!trace) return;
  const TTraceHeader& header = trace->Header;
  NumberedTracesArrive = true;

  // A unit numbers every trace it measures. The first traces of a link may come
  // before the unit's version does (firmware 0): their numbers count all the
  // same, so that a trace that arrived is never taken for a lost one later.
  const bool countsNumbers = firmware > 4 || firmware == 0;
  const uint8_t lowNumber = static_cast<uint8_t>(header.TraceNumber);
  const bool unitKeeps = firmware > 4 && !radar.WithoutAck();
  const TTraceNumbering::TOutcome outcome = radar.TraceNumbering.Trace(
      ArrivalOf(header.TraceNumber, countsNumbers ? TTraceNumbering::TWidth::Count16 : TTraceNumbering::TWidth::None,
                unitKeeps),
      CopyOf(frame, true, lowNumber));
  TellSlavesOfTracesWithoutPosition(outcome.Verdict);
  for (const TTraceNumbering::TRuledOut& ruledOut : radar.TraceNumbering.TakeRuledOut())
    radar.WriteStrToLog(RuledOutSentence(ruledOut));
  // A count begun anew while the link stayed: the unit restarted, and may
  // measure with its defaults. During a recording the main window makes sure
  // of its load, as for a restart its ping answer tells; its traces are held
  // for that.
  if (outcome.BegunAnew) {
    radar.WriteStrToLog(QStringLiteral("The unit's count of its traces began anew at ") +
                        QString::number(outcome.Last));
    HWND main = windows_ ? windows_->MainWindowHandle() : nullptr;
    if (main && outcome.Holding) PostMessage(main, WM_UNITLOADLOST, 0, 0);
  }
  if (outcome.Verdict == TTraceNumbering::TVerdict::LeftOut) return;
  // Traces the unit numbered never reached the recording (the backup holds them).
  if (countsNumbers && outcome.Missing > 0) WiFiTracesLost = true;
  radar.noTraceCounter = SilenceCycles;
  TakeTraceHeader(radar, header);
  radar.LengthLastArray = trace->SampleCount;
  if (firmware > 4) FDirectionForCart = TraceDirection(radar, header.Direction, flags_);
  UnitKeepsRefused = unitKeeps;
  numLastTrace = lowNumber;
  switch (outcome.Verdict) {
    case TTraceNumbering::TVerdict::Kept:
    case TTraceNumbering::TVerdict::LeftOut: return;
    case TTraceNumbering::TVerdict::Again:
      // The unit sent a trace again: stored then, it is not stored twice.
      if (unitKeeps && outcome.AckAgain) SendAck(lowNumber);
      return;
    case TTraceNumbering::TVerdict::PassOver:
      // A preview takes what no recording does; the unit is told.
      if (PostToPreviews(windows_, radar) && unitKeeps) SendAck(lowNumber);
      return;
    case TTraceNumbering::TVerdict::Hand: break;
  }
  NumCollisionWiFi = countsNumbers ? outcome.Missing : 0;
  const bool preview = PostToPreviews(windows_, radar);
  THandedOver handed{preview, preview, preview};
  if (!preview && windows_ && windows_->CurrentChildHandle()) {
    // What was kept goes first; what it leaves missing (traces their unit
    // keeps, or without a place) is missing before this trace too.
    SettleKeptFirst(countsNumbers);
    if (NumCollisionWiFi > 0) WiFiTracesLost = true;
    handed = PaintLastTrace();
  }
  // The unit keeps a trace it has no acknowledgement for (on its card, for the
  // backup fetch); one acknowledged that the window then refused - the link back
  // before the recording resumed, a stop between the two - would be lost
  // without a sign. So the acknowledgement waits for the window's answer.
  if (unitKeeps && handed.Stored) SendAck(lowNumber);
  // The traces missing before a trace that took a new position are in the
  // profile now (as zero traces). One placed over ground already recorded (a
  // wheel gone back, as it may right after a link returned) stored none of
  // them: they stay missing before the next trace, so that a gap keeps its
  // block and the traces after it their places. One that took no position
  // while its recording waits is a position the next trace counts.
  radar.TraceNumbering.Placed({handed.Stored, handed.Placed, handed.NewPlace});
}

void TParentThread::TellSlavesOfTracesWithoutPosition(TTraceNumbering::TVerdict verdict) {
  TRadar& radar = *FOwner;
  int32_t none = radar.TraceNumbering.TakeDroppedHeld();
  // A trace of the unit's own (no copy, no stray) that no position takes
  // while the recording runs.
  if (verdict == TTraceNumbering::TVerdict::PassOver && windows_ && windows_->CurrentChildHandle() &&
      windows_->RunActionChecked())
    ++none;
  MasterTracesTakeNoPosition(radar, none);
}

void TParentThread::TellSlavesOfDroppedHeld() {
  if (FOwner) MasterTracesTakeNoPosition(*FOwner, FOwner->TraceNumbering.TakeDroppedHeld());
}

bool TParentThread::SetsAside(bool unitKeeps) const {
  if (!ResumesAfterLoss() || !flags_ || !flags_->ResumePending()) return false;
  if (FOwner->ModeRadar() == TRadarRole::slave) return false;
  // Once the resume has checked Run, a unit that keeps what is not
  // acknowledged has its traces taken as they come, as in any recording.
  return !(unitKeeps && windows_ && windows_->RunActionChecked());
}

std::optional<TParentThread::THandedOver> TParentThread::HandOverSetAside(const THeldTrace& trace, int32_t lost) {
  TRadar& radar = *FOwner;
  const uint16_t firmware = radar.FirmwareVer();
  const TFrame frame(trace.Packet.data(), static_cast<uint16_t>(trace.Packet.size() - PacketHeaderSize));
  IRecordingWindow* recording = windows_ ? windows_->RunChild() : nullptr;
  std::optional<TDecodedTrace> decoded;
  {
    std::lock_guard guard(radar.SectPaint);
    decoded = trace.Numbered ? DecodeTrace3(frame, firmware, radar.LastArray)
                             : DecodeTrace66(frame, firmware,
                                             recording ? std::optional<int32_t>(recording->Channel0LongTrace())
                                                       : std::nullopt,
                                             radar.LastArray);
  }
  if (!decoded) return std::nullopt;
  // What the parser took of it as it came (the collision sum, the GPS text)
  // is not taken twice.
  TakeTraceHeader(radar, decoded->Header, false);
  if (trace.Numbered) radar.LengthLastArray = decoded->SampleCount;
  if (firmware > 4) FDirectionForCart = TraceDirection(radar, decoded->Header.Direction, flags_);
  if (!trace.Numbered && firmware == 18 && NumCollision <= 0) NumCollision = 1;
  NumCollisionWiFi = lost;
  UnitKeepsRefused = false;
  handOverArrivedAt_ = trace.ArrivedAt;
  const THandedOver handed = PaintLastTrace();
  handOverArrivedAt_ = {};
  return handed;
}

void TParentThread::SettleKeptFirst(bool countsMissing) {
  if (!FOwner || !FOwner->TraceNumbering.FirstKept()) return;
  SettleSetAside();
  // Settling restores the trace's own blanks as they were before it; the kept
  // traces that found no place (and those placed over ground recorded) left
  // positions missing since, which stand before this trace too.
  if (countsMissing) NumCollisionWiFi = FOwner->TraceNumbering.Missing();
}

void TParentThread::SettleSetAside() {
  if (!FOwner) return;
  TRadar& radar = *FOwner;
  const std::shared_ptr<const THeldTrace> first = radar.TraceNumbering.FirstKept();
  // Traces held while the unit's load is checked wait for the check.
  if (!first || radar.TraceNumbering.Holding()) return;
  const uint16_t firmware = radar.FirmwareVer();
  // What the unit is, is known by now: one that waits for acknowledgements
  // keeps its numbered traces until one comes.
  const bool keepsNumbered = firmware > 4 && !radar.WithoutAck();
  // A trace set aside for a resume whose unit keeps it counts as missing; one
  // held for the load check is stored, and acknowledged, whatever its unit keeps.
  auto unitKeepsIt = [keepsNumbered](const THeldTrace& trace) {
    return trace.Numbered && keepsNumbered && !trace.AwaitsLoadCheck;
  };
  // Nothing goes to the recording before the resume has prepared its window;
  // traces their unit keeps count as missing before the first it hands over.
  // The resume checks Run before it is done: a resume seen done has checked
  // it (read in this order).
  const bool pending = ResumesAfterLoss() && flags_ && flags_->ResumePending();
  const bool recordingOn = windows_ && windows_->CurrentChildHandle() && windows_->RunActionChecked();
  if (pending && !(recordingOn && unitKeepsIt(*first))) return;
  // Old firmware hands its traces over on the user-interface thread.
  if (recordingOn && firmware < 6 && !IsMainThread()) {
    Synchronize([this] { SettleSetAside(); });
    return;
  }
  std::vector<TTraceNumbering::TSetAside> aside = radar.TraceNumbering.TakeKept();
  // The hand-over goes through the decoded trace's state: what the parser
  // left there is the radar's again afterwards.
  TLastArray samples;
  std::array<int16_t, 4> accelerometer;
  {
    std::lock_guard guard(radar.SectPaint);
    samples = radar.LastArray;
    accelerometer = radar.AccelerometerValues;
  }
  const QString nmea = radar.LastNMEA();
  const int32_t length = radar.LengthLastArray;
  const int32_t numCollision = NumCollision;
  const TDirectForCart direction = FDirectionForCart;
  const int32_t lost = NumCollisionWiFi;
  const bool keeps = UnitKeepsRefused;
  size_t placed = 0;
  while (placed < aside.size() && recordingOn && !unitKeepsIt(*aside[placed].Trace)) {
    const THeldTrace& held = *aside[placed].Trace;
    const std::optional<THandedOver> handed = HandOverSetAside(held, aside[placed].MissingBefore);
    if (handed && !handed->Placed) break;
    if (handed && handed->Stored && held.AwaitsLoadCheck && keepsNumbered) SendAck(held.LowNumber);
    // A packet that is no trace to the firmware known now takes no place:
    // its position is missing before the next trace, and the traces behind
    // it are handed over still. A trace placed over ground already recorded
    // stored none of the traces missing before it: they are missing before
    // the next.
    const int64_t before = std::max(aside[placed].MissingBefore, 0);
    const int64_t left = !handed ? before + 1 : handed->NewPlace ? 0 : before;
    if (left > 0 && placed + 1 < aside.size()) {
      int32_t& next = aside[placed + 1].MissingBefore;
      next = SaturateToInt32(int64_t{next} + left);
    } else if (!handed) {
      break;
    } else if (left > 0) {
      radar.TraceNumbering.StillMissing(SaturateToInt32(left));
    }
    ++placed;
  }
  radar.TraceNumbering.Unplaced(std::span(aside).subspan(placed));
  {
    std::lock_guard guard(radar.SectPaint);
    radar.LastArray = samples;
    radar.AccelerometerValues = accelerometer;
  }
  radar.SetLastNMEA(nmea);
  radar.LengthLastArray = length;
  NumCollision = numCollision;
  FDirectionForCart = direction;
  NumCollisionWiFi = lost;
  UnitKeepsRefused = keeps;
}

TParentThread::THandedOver TParentThread::PaintLastTrace() {
  TRadar& radar = *FOwner;
  THandedOver handed;
  std::recursive_mutex& sect = HandOverLock();
  {
    std::lock_guard guard(sect);
    FRunPaintLastTrace = true;
  }
  IRecordingWindow* recording = windows_ ? windows_->RunChild() : nullptr;
  auto recordingOn = [&] { return recording && windows_->CurrentChildHandle() && windows_->RunActionChecked(); };

  // Only a reader waits on beyond the first limit: the user-interface thread (old
  // firmware) must stay free for the other readers' hand-overs.
  const bool mayWaitForLate = !IsMainThread();
  if (recording && radar.ModeRadar() == TRadarRole::slave) {
    // The master releases a position once it has stored its own trace of it;
    // the positions it released that this slave has not filled yet are counted,
    // so a slave that fell behind fills them one by one with its own traces.
    // The master's trace this one was measured with took no position: nor
    // does this one, and nothing is waited for.
    auto skipDue = [&radar] {
      return !radar.MasterSkips.empty() && radar.MasterSkips.front().AfterReleased <= radar.ClaimedTotal;
    };
    auto masterCounts = [] {
      const TRadar* master = MasterOf(RadarSetView());
      return !master || master->TraceNumbering.State() == TTraceNumbering::TState::Counting ||
             master->TraceNumbering.State() == TTraceNumbering::TState::BegunAnew;
    };
    // A master that answered its stop releases no position more: it released
    // those of its traces before the answer as they came, on its reader,
    // before it read the answer. Nothing is waited for then.
    auto masterStopped = [] {
      const TRadar* master = MasterOf(RadarSetView());
      return master && master->StopAnswered;
    };
    WaitForHandOver(masterCounts() ? kSlaveWaitMs : kSlaveWaitForIdleMasterMs,
                    [&radar, &skipDue, &masterStopped] { return radar.FRun > 0 || skipDue() || masterStopped(); },
                    [&] {
                      TRadar* master = MasterOf(RadarSetView());
                      return mayWaitForLate && recordingOn() && master && StillDelivering(*master);
                    });
    {
      std::lock_guard guard(sect);
      if (skipDue()) {
        if (--radar.MasterSkips.front().Count <= 0) radar.MasterSkips.pop_front();
        FRunPaintLastTrace = false;
        return handed;
      }
    }
    const int32_t places = std::max(radar.MainNumCollision.load(), 1);
    // The position is claimed, and the places missed before a start of the
    // slave's own taken, in one step: a start sent meanwhile (the
    // user-interface thread) sees either both or neither.
    bool claimed = false;
    int32_t missed = 0;
    uint32_t startsSeen = 0;
    {
      std::lock_guard guard(sect);
      if (radar.FRun > 0 && recordingOn()) {
        claimed = true;
        missed = radar.MissedPlaces.exchange(0);
        startsSeen = radar.StartsOfItsOwn;
      }
    }
    if (claimed) {
      // The places it missed before a start of its own stand blank before it.
      const int32_t lost = NumCollisionWiFi;
      const TTraceStored taken =
          StoreInWindow(*recording, radar, radar.MainNumCollision, radar.MainDirection,
                        SaturateToInt32(int64_t{lost} + missed), UnitKeepsRefused, handOverArrivedAt_);
      radar.MainDirection = taken.Direction;
      // The places missed are the start's, none of the unit's lost traces.
      NumCollisionWiFi = missed > 0 ? lost : taken.NumCollisionWiFi;
      radar.MainNumCollision = 1;
      handed = {taken.Stored, taken.Placed, taken.NewPlace};
    }
    {
      std::lock_guard guard(sect);
      // A stopped recording owes the slave nothing more.
      if (!recordingOn()) {
        radar.FRun = 0;
        radar.OwedPlaces = 0;
        radar.MissedPlaces = 0;
        radar.MasterSkips.clear();
        radar.ClaimedTotal = radar.ReleasedTotal;
      } else if (claimed && radar.StartsOfItsOwn == startsSeen) {
        if (radar.FRun > 0) --radar.FRun;
        ++radar.ClaimedTotal;
        radar.OwedPlaces = std::max(radar.OwedPlaces - places, 0);
      } else if (claimed) {
        // A start of its own went out while this trace was stored: the
        // places it filled were counted among those missed.
        radar.MissedPlaces = std::max(radar.MissedPlaces - places, 0);
      }
    }
    HandOverSignal().notify_all();
  } else if (recording) {
    const bool master = radar.ModeRadar() == TRadarRole::master;
    IRadarSetView* set = RadarSetView();
    bool handingOver = true;
    if (master) {
      handingOver = !MasterHandOverRunning.exchange(true);
      if (handingOver && set) {
        // A slave still owing the previous position is waited for while its
        // unit delivers, so that the channels keep their positions together;
        // one whose unit does not deliver is left behind and catches up later.
        auto slavesComing = [&] {
          if (!mayWaitForLate || !recordingOn()) return false;
          for (int slot = 0; slot < 5; ++slot) {
            TRadar* slave = set->SlotRadar(slot);
            if (slave && slave != &radar && slave->ModeRadar() == TRadarRole::slave && slave->FRun &&
                !StillDelivering(*slave))
              return false;
          }
          return true;
        };
        // A slave whose unit delivers nothing (restarted) is not waited for
        // at all: the master's unit is read on meanwhile.
        WaitForHandOver(
            kMasterWaitMs,
            [set, &radar] { return set->isSlaveRunEnded() || SlaveOwesAndDeliversNot(*set, radar); },
            slavesComing);
      }
    }
    if (handingOver) {
      // The master's trace of a position is stored before its slaves' traces.
      const bool on = recordingOn();
      if (on) {
        const TTraceStored taken =
            StoreInWindow(*recording, radar, NumCollision, FDirectionForCart, NumCollisionWiFi, UnitKeepsRefused,
                          handOverArrivedAt_);
        FDirectionForCart = taken.Direction;
        NumCollisionWiFi = taken.NumCollisionWiFi;
        handed = {taken.Stored, taken.Placed, taken.NewPlace};
      }
      if (master && set && on) {
        // Each slave is released for this position. A slave still behind (its
        // unit fell silent for a while, its reader was held up) is not handed
        // anything in its place: its last trace is already stored, and a trace
        // it has not sent is no trace of its. Its reader fills the positions
        // it owes as its traces come.
        for (int slot = 0; slot < 5; ++slot) {
          TRadar* slave = set->SlotRadar(slot);
          if (!slave || slave == &radar || slave->ModeRadar() != TRadarRole::slave) continue;
          slave->MainNumCollision = NumCollision.load();
          if (TParentThread* slaveThread = slave->GetCommThread()) slaveThread->SumCollision = SumCollision.load();
          slave->MainDirection = FDirectionForCart.load();
          slave->SetLastNMEA(radar.LastNMEA());
          std::lock_guard guard(sect);
          ++slave->FRun;
          ++slave->ReleasedTotal;
          slave->OwedPlaces = SaturateToInt32(int64_t{slave->OwedPlaces} + std::max(NumCollision.load(), 1));
        }
        // One wake-up for the released slaves together.
        HandOverSignal().notify_all();
      }
      if (master) MasterHandOverRunning = false;
    }
  }
  std::lock_guard guard(sect);
  FRunPaintLastTrace = false;
  return handed;
}
