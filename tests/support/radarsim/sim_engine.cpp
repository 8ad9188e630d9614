/*
 * Turns received command bytes into replies and clock- or master-driven traces, all behind one
 * mutex. OnReceived parses and records commands, and Answer changes the run state and queues
 * replies in pending_. TakeOutput, called again and again by the link, first empties that queue,
 * then resends unacknowledged traces and measures new ones. A trace's index is its identity inside
 * the unit, while the number it goes out with is derived from the index by NumberLocked. Methods
 * that end in Locked, like Answer and Reply, expect the caller to hold lock_, which is not
 * recursive.
 */
#include "tests/support/radarsim/sim_engine.h"

#include <algorithm>
#include <bit>

namespace radarsim {

namespace {

// High byte first: 4242 (0x1092) goes out as 0x10, 0x92.
void PutU16BE(TBytes& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// Starts at p[7], the most significant byte, and shifts down to p[0]; the caller must have checked
// that eight bytes are there.
double ReadF64LE(const uint8_t* p) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | p[i];
  return std::bit_cast<double>(bits);
}

void PutF64LE(TBytes& out, double v) {
  const auto bits = std::bit_cast<uint64_t>(v);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

}  // namespace

// The initializers build on one another, so config_, firstIndex_ and nextIndex_ must stay declared
// in that order. Indexes start at 1 at the lowest because 0 means "none" in anewIndex_ and
// "nothing delivered" in lastDelivered_.
TRadarSimEngine::TRadarSimEngine(TSimConfig config)
    : config_(std::move(config)),
      firstIndex_(std::max<uint32_t>(config_.FirstTraceIndex, 1)),
      nextIndex_(firstIndex_) {
  startIndex_ = firstIndex_;
  if (config_.FirstNumber != 0) {
    anewIndex_ = firstIndex_;
    anewNumber_ = config_.FirstNumber;
  }
  // hasRun_ stays false here: streaming from power-up does not count as a run that
  // ResumesOnlyItsRun would let a resume pick up.
  if (config_.StreamsAtPowerUp) {
    streaming_ = true;
    nextTrace_ = TSimClock::now();
  }
}

// The reader keeps an incomplete command between calls, so a command may arrive in pieces. Each
// command is recorded before its faults apply, so one that cuts the link still shows up in the
// record.
void TRadarSimEngine::OnReceived(std::span<const uint8_t> bytes) {
  std::lock_guard guard(lock_);
  reader_.Feed(bytes);
  // One time serves all commands completed by this call.
  const TSimClock::time_point at = TSimClock::now();
  while (std::optional<TSimCommand> command = reader_.Next()) {
    received_.push_back(*command);
    receivedAt_.push_back(at);
    if (command->Code == 0x91 && command->Params.size() == 1) {
      // An acknowledgement carries just the low byte of a trace number, so it is resolved through
      // the table of delivered traces. A low byte that was not delivered yet resolves to 0.
      ackedTraces_.push_back(deliveredByLowByte_[command->Params[0]]);
      unacked_.erase(deliveredByLowByte_[command->Params[0]]);
    }
    // Checked before Answer, so the command that cuts the link gets no reply and has no effect on
    // the run. A unit already silent counts no further cut.
    if (!silent_ && config_.CutsLinkOn.count(command->Code)) {
      silent_ = true;
      ++linkCuts_;
    }
    if (config_.HoldsBackTracesOn.count(command->Code)) holdingBack_ = true;
    if (!silent_) Answer(*command);
  }
  Changed();
}

// Queues the reply and counts it as owed until TakeOutput takes it. The Reply flag must go with
// the count, since owed_ is lowered again only for entries that carry it.
void TRadarSimEngine::Reply(uint8_t code, TBytes params) {
  const TSimClock::time_point due = TSimClock::now() + std::chrono::milliseconds(config_.ReplyDelayMs);
  pending_.push_back({{EncodeFrame(code, params), 0}, due, true});
  mostOwed_ = std::max(mostOwed_, ++owed_);
}

void TRadarSimEngine::Answer(const TSimCommand& command) {
  const TSimConfig& c = config_;
  // Leaves before the switch, so an unanswered command also changes nothing: a start listed here
  // starts no stream.
  if (c.Unanswered.count(command.Code)) return;
  const TBytes& p = command.Params;
  switch (command.Code) {
    case 0x30: { TBytes r; PutU16BE(r, c.Firmware); Reply(0x31, r); break; }
    case 0x52:
      // f64 time, stacking, u16 wheel multiplier, source, then one u16 code per sample.
      if (p.size() >= 12) {
        // The codes begin at byte 12, after the time (0..7), stacking (8), multiplier (9..10) and
        // source (11). With 1012 parameter bytes that makes (1012 - 12) / 2 = 500 codes.
        loadingTime_ = ReadF64LE(p.data());
        windowCodes_ = static_cast<int>((p.size() - 12) / 2);
        wheelMult_ = p[9] << 8 | p[10];
        // The mask keeps the difference right when the 16-bit codes wrap: W(0) = 4 and W(1) =
        // 65532 give -65528, masked to 8. With fewer than two codes the earlier step stays.
        if (windowCodes_ >= 2) windowCodeStep_ = ((p[12] << 8 | p[13]) - (p[14] << 8 | p[15])) & 0xFFFF;
      }
      Reply(0x53);
      break;
    case 0x54:
      Reply(0x55);
      // Moves the origin of the numbering to the next trace, which therefore goes out as number 1;
      // the index itself runs on.
      if (c.CountsEachStart) startIndex_ = nextIndex_;
      // Only a request: the master's count can't be read here under this unit's lock, so
      // TakeOutput takes the new base on its next call.
      rebaseTriggers_ = true;
      hasRun_ = true;
      streaming_ = true;
      // A start overtakes a stop that is still letting traces out; otherwise that countdown would
      // end the new run.
      tracesBeforeStop_ = 0;
      streamedThisRun_ = 0;
      nextTrace_ = TSimClock::now();
      break;
    case 0x56:
      // A second stop before the first took effect ends the stream no sooner.
      if (streaming_ && c.TracesAfterStop > 0) {
        if (tracesBeforeStop_ == 0) tracesBeforeStop_ = c.TracesAfterStop;
      } else {
        // The stream ends here, but replies already queued still go out.
        streaming_ = false;
      }
      Reply(0x57);
      break;
    case 0x5B: Reply(0x5C, TBytes(c.GpsText.begin(), c.GpsText.end())); break;
    case 0x5D: { TBytes r; PutU16BE(r, c.SlowRamp); Reply(0x5E, r); break; }
    case 0x60: Reply(0x61); break;
    case 0x62: Reply(0x63, {3, 'G', 'P', 'G', 'G', 'A'}); break;
    case 0x64: {
      TBytes r = {c.RadarType, c.SupplyCode};
      PutF64LE(r, loadingTime_);
      r.insert(r.end(), c.Nmea.begin(), c.Nmea.end());
      Reply(0x65, r);
      break;
    }
    case 0x67: { TBytes r; PutU16BE(r, c.SerialNumber); Reply(0x68, r); break; }
    case 0x6B: Reply(0x6C, c.WifiSettings); break;
    case 0x6D: Reply(0x6E); break;
    case 0x85: Reply(0x86); break;
    case 0x87: Reply(0x88); break;
    case 0xA9: Reply(0xAA); break;
    case 0xB4: Reply(0xB5, {c.PerformanceDelay}); break;
    case 0xB8: Reply(0xB9, {c.MasterSlaveMode}); break;
    case 0xC0: Reply(0xC1, {c.WithoutAck}); break;
    case 0xC4:
    case 0xE2: {
      // Byte 8 the box type, bytes 9..10 its serial (LE), byte 11 the inclinometer mounting.
      const TBytes box = {0, c.DeviceType, static_cast<uint8_t>(c.DeviceSerial), static_cast<uint8_t>(c.DeviceSerial >> 8),
                          c.InclinometerMounting};
      // Both commands share this answer, and their reply code is one above their own: 0xC5 or
      // 0xE3.
      Reply(static_cast<uint8_t>(command.Code + 1), box);
      // A resumed transfer goes on with the run's next trace; TraceLimit counts
      // from the resume.
      if (command.Code == 0xE2) {
        firstAfterResume_.insert(nextIndex_);
        // A stop that has not taken effect yet is overtaken.
        tracesBeforeStop_ = 0;
        // A unit that is still streaming keeps its pace and its count towards TraceLimit; just a
        // stopped one begins a new count.
        if (!streaming_ && (hasRun_ || !c.ResumesOnlyItsRun)) {
          streaming_ = true;
          streamedThisRun_ = 0;
          nextTrace_ = TSimClock::now();
        }
      }
      break;
    }
    case 0xC8: {
      TBytes r = {c.Channel, c.RadarCount};
      PutU16BE(r, static_cast<uint16_t>(c.Xoffset));
      PutU16BE(r, static_cast<uint16_t>(c.Yoffset));
      PutU16BE(r, c.ZeroOffset);
      Reply(0xC9, r);
      break;
    }
    case 0xE0: Reply(0xE1, {'S', streaming_ ? uint8_t{2} : uint8_t{1}, 0, 0, 0, 0, 0, 0, 0, 0}); break;
    case 0xE4: Reply(0xE5); break;
    default: break;  // acknowledgements, delay steps and unknown codes get no reply
  }
}

// Builds the trace from its index and the present configuration; nothing is stored per trace, so a
// resend after Configure reflects the change. The callbacks run with lock_ held and would deadlock
// if they called the unit.
TTraceSpec TRadarSimEngine::TraceSpecLocked(uint32_t index) const {
  TTraceSpec spec;
  spec.Firmware = config_.Firmware;
  spec.Format = config_.Format;
  spec.Index = index;
  // Number is set only where numbering can differ from the index.
  if (config_.CountsEachStart || anewIndex_ != 0) spec.Number = NumberLocked(index);
  spec.Samples = config_.SamplesPerTrace > 0 ? config_.SamplesPerTrace : windowCodes_;
  spec.Nmea = config_.NmeaOf ? config_.NmeaOf(index) : config_.Nmea;
  spec.Collision = config_.CollisionOf ? config_.CollisionOf(index) : 1;
  spec.Backward = config_.BackwardOf && config_.BackwardOf(index);
  spec.Accelerometer = config_.AccelerometerOf
                           ? config_.AccelerometerOf(index)
                           : std::array<int16_t, 4>{static_cast<int16_t>(index % 100), -3, 7,
                                                    static_cast<int16_t>(-static_cast<int>(index % 50))};
  spec.SpeedLimit = static_cast<uint8_t>(index % 7);
  spec.Model = config_.Model;
  // With the defaults, 16 codes x 0.00832875 ns = 0.13326 ns a sample, or 66.63 ns over 500
  // samples.
  spec.TimeStepNs = windowCodeStep_ * config_.DelayStepNs;
  // Millimetres to metres: multiplier 1 and a 31.47 mm pulse move the antenna 0.03147 m a trace.
  spec.TraceStepM = wheelMult_ * config_.WheelPulseMm / 1000.0;
  if (config_.FirstAfterResume && firstAfterResume_.count(index)) config_.FirstAfterResume(spec);
  return spec;
}

// A count begun anew wins over the count per start. With anewIndex_ 21 and anewNumber_ 5, index 23
// goes out as 7; with CountsEachStart and startIndex_ 41, index 43 goes out as 3.
uint32_t TRadarSimEngine::NumberLocked(uint32_t index) const {
  if (anewIndex_ != 0 && index >= anewIndex_) return anewNumber_ + (index - anewIndex_);
  return config_.CountsEachStart ? index - startIndex_ + 1 : index;
}

void TRadarSimEngine::BeginCountAnew(uint32_t number) {
  std::lock_guard guard(lock_);
  anewIndex_ = nextIndex_;
  anewNumber_ = number;
}

uint32_t TRadarSimEngine::NumberOf(uint32_t index) const {
  std::lock_guard guard(lock_);
  return NumberLocked(index);
}

uint32_t TRadarSimEngine::TracesSentAgain() const {
  std::lock_guard guard(lock_);
  return sentAgain_;
}

uint32_t TRadarSimEngine::StraysSent() const {
  std::lock_guard guard(lock_);
  return straysSent_;
}

TTraceSpec TRadarSimEngine::TraceSpecOf(uint32_t index) const {
  std::lock_guard guard(lock_);
  return TraceSpecLocked(index);
}

// Collects what is due at now, in order: queued replies and raw bytes, resends, then new traces.
// The caller writes the chunks in sequence and observes their pauses.
std::vector<TOutChunk> TRadarSimEngine::TakeOutput(TSimClock::time_point now, bool linked) {
  // The master's count is read before this unit's lock is taken: the two units'
  // locks are never held together.
  uint32_t masterTotal = 0;
  uint32_t masterThisRun = 0;
  {
    // Held until both counts are read, so FollowTriggersOf can't return, and the master can't go,
    // in the middle. lock_ is held just long enough to copy the pointer.
    std::lock_guard use(triggerUse_);
    const TRadarSimEngine* trigger = nullptr;
    {
      std::lock_guard guard(lock_);
      trigger = trigger_;
    }
    if (trigger) {
      masterTotal = trigger->TracesSent();
      masterThisRun = trigger->TracesSentThisRun();
    }
  }
  std::lock_guard guard(lock_);
  // The master's traces that trigger this run: from the master's own run on
  // for a slave that catches up, else from this start on.
  if (rebaseTriggers_) {
    rebaseTriggers_ = false;
    // With 120 traces sent by the master, 20 of them in its current run, catching up gives base
    // 100 and 20 traces due at once; otherwise base 120 and none. The two counts are read under
    // separate locks, so the comparison keeps the subtraction from wrapping if the master sent or
    // restarted in between.
    triggerBase_ = config_.CatchesUpOnStart && masterThisRun <= masterTotal ? masterTotal - masterThisRun : masterTotal;
  }
  const uint32_t triggered = masterTotal >= triggerBase_ ? masterTotal - triggerBase_ : 0;
  std::vector<TOutChunk> out;
  // In order: a reply still held keeps back everything behind it.
  size_t due = 0;
  // Stops at the first entry not yet due. Injected bytes have the clock's zero as due time, yet
  // still wait behind a delayed reply.
  while (due < pending_.size() && pending_[due].Due <= now) {
    if (pending_[due].Reply) --owed_;
    out.push_back(std::move(pending_[due].Chunk));
    ++due;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(due));
  // No trace overtakes a waiting reply, so this call ends without measuring any.
  if (!pending_.empty()) {
    if (!out.empty()) Changed();
    return out;
  }
  // The floor of 1 ms matters: with an interval of 0, nextTrace_ would not move past now and the
  // trace loop below would not end.
  const auto interval = config_.TraceIntervalUs > 0
                            ? std::chrono::microseconds(config_.TraceIntervalUs)
                            : std::chrono::microseconds(std::chrono::milliseconds(std::max(config_.TraceIntervalMs, 1)));
  // What waited too long for its acknowledgement goes out once more, before
  // any new trace.
  if (config_.ResendUnackedAfterMs > 0 && linked && !silent_) {
    const auto wait = std::chrono::milliseconds(config_.ResendUnackedAfterMs);
    for (auto it = unacked_.begin(); it != unacked_.end();) {
      if (now - it->second < wait) {
        ++it;
        continue;
      }
      out.push_back({EncodeTrace(TraceSpecLocked(it->first)), 0});
      ++sentAgain_;
      // Removing the entry is what limits a trace to one resend.
      it = unacked_.erase(it);
    }
  }
  // A follower compares counts and ignores the clock; a unit on its own goes by nextTrace_. It is
  // evaluated anew for each trace, so one call may put out several.
  auto traceDue = [&] { return trigger_ ? streamedThisRun_ < triggered : now >= nextTrace_; };
  while (streaming_ && (!silent_ || config_.MeasuresWhileSilent) && traceDue()) {
    // Checked before an index is taken, so no number is lost. The stream thus ends when the trace
    // after the last allowed one falls due, not right after the last one.
    if (config_.TraceLimit != 0 && streamedThisRun_ >= config_.TraceLimit) {
      streaming_ = false;
      break;
    }
    const uint32_t index = nextIndex_++;
    // The time it goes out (or would, to a unit out of reach): what a program
    // on the link sees of it.
    if (index >= firstIndex_) {
      // Slot 0 belongs to firstIndex_. After a restart the indexes repeat and overwrite their
      // slots, and the maximum keeps the later slots of the longer earlier run.
      measuredAt_.resize(std::max<size_t>(measuredAt_.size(), index - firstIndex_ + 1));
      measuredAt_[index - firstIndex_] = now;
    }
    // The last trace a stop let out ends the stream.
    if (tracesBeforeStop_ > 0 && --tracesBeforeStop_ == 0) streaming_ = false;
    if (silent_ || holdingBack_) {
      // Measured, numbered, and not sent. A slave measured it with its
      // master's trace: that trigger is spent.
      ++neverDelivered_;
      if (trigger_) ++streamedThisRun_;
      nextTrace_ += interval;
      if (now - nextTrace_ > 20 * interval) nextTrace_ = now;
      continue;
    }
    TBytes packet = EncodeTrace(TraceSpecLocked(index));
    if (corruptNext_ > 0) {
      --corruptNext_;
      // XOR with a nonzero value is sure to change the last byte. The trace still counts as sent.
      packet.back() ^= 0x5A;
      corrupted_.push_back(index);
    }
    if (!garbage_.empty()) out.push_back({garbage_, 0});
    if (split_ && packet.size() > 1) {
      // Both parts hold at least one byte. A packet of 5 bytes is split after 1, 2, 3, 4, then 1
      // again.
      const size_t at = 1 + splitCount_++ % (packet.size() - 1);
      out.push_back({TBytes(packet.begin(), packet.begin() + static_cast<std::ptrdiff_t>(at)), splitPause_});
      out.push_back({TBytes(packet.begin() + static_cast<std::ptrdiff_t>(at), packet.end()), 0});
    } else {
      out.push_back({std::move(packet), 0});
    }
    // Counted with or without a program on the link, and this count is what triggers a slave.
    // Resends and strays are left out, so they trigger nothing.
    ++tracesSent_;
    ++streamedThisRun_;
    if (!linked) {
      ++neverDelivered_;
    } else {
      // Number 300 is filed under 44, replacing the trace filed there before, such as number 44.
      deliveredByLowByte_[NumberLocked(index) & 0xFF] = index;
      lastDelivered_ = index;
      // streamedThisRun_ is already raised, so with base 100 the run's first trace belongs to the
      // master's trace 101.
      if (trigger_) triggered_.push_back({index, triggerBase_ + streamedThisRun_});
      if (config_.ResendUnackedAfterMs > 0 && config_.WithoutAck == 0) unacked_[index] = now;
      if (config_.StrayAfter) {
        if (const std::optional<uint32_t> stray = config_.StrayAfter(index)) {
          for (uint32_t k = 0; k < std::max<uint32_t>(config_.StrayRun, 1); ++k) {
            // A stray is not entered in deliveredByLowByte_, so an acknowledgement of it is
            // credited to the real trace last filed under that low byte.
            TTraceSpec spec = TraceSpecLocked(*stray + k);
            spec.Number = *stray + k;
            out.push_back({EncodeTrace(spec), 0});
            ++straysSent_;
          }
        }
      }
    }
    // Stepping from the planned time, not from now, keeps the average rate when calls come late.
    // At 5 ms, up to 100 ms of delay is made up; beyond that the schedule restarts at now.
    nextTrace_ += interval;
    // A unit that fell far behind (a stalled link) does not burst to catch up.
    if (now - nextTrace_ > 20 * interval) nextTrace_ = now;
  }
  if (!out.empty()) Changed();
  return out;
}

// Sets the run state back as the constructor leaves it, while the records and totals stay. Silence
// also stays until SetSilent(false).
void TRadarSimEngine::Restart() {
  std::lock_guard guard(lock_);
  windowCodes_ = kDefaultWindowCodes;
  windowCodeStep_ = kDefaultWindowCodeStep;
  wheelMult_ = kDefaultWheelMult;
  loadingTime_ = 0;
  streaming_ = false;
  tracesBeforeStop_ = 0;
  streamedThisRun_ = 0;
  holdingBack_ = false;
  // The queue and owed_ must be cleared together, or the count would keep replies that can no
  // longer go out.
  pending_.clear();
  owed_ = 0;
  // A fresh reader drops a command that was half received.
  reader_ = TCommandReader();
  nextIndex_ = firstIndex_;
  startIndex_ = firstIndex_;
  anewIndex_ = config_.FirstNumber != 0 ? firstIndex_ : 0;
  anewNumber_ = config_.FirstNumber;
  unacked_.clear();
  hasRun_ = false;
  if (config_.StreamsAtPowerUp) {
    // On with its defaults, before any start.
    rebaseTriggers_ = true;
    streaming_ = true;
    streamedThisRun_ = 0;
    nextTrace_ = TSimClock::now();
  }
  Changed();
}

// The change runs under lock_, so it must not call the unit. A new FirstTraceIndex has no effect,
// as the constructor has already read it, whereas FirstNumber is read again by Restart.
void TRadarSimEngine::Configure(const std::function<void(TSimConfig&)>& change) {
  std::lock_guard guard(lock_);
  change(config_);
}

void TRadarSimEngine::InjectBytes(TBytes bytes) {
  std::lock_guard guard(lock_);
  pending_.push_back({{std::move(bytes), 0}, TSimClock::time_point{}, false});
}

void TRadarSimEngine::TurnWheel(int count, bool backward) {
  std::lock_guard guard(lock_);
  for (int i = 0; i < count; ++i) {
    // The tick is one byte and wraps from 255 to 0.
    const TBytes report = EncodeFrame(0x84, TBytes{wheelTick_++, backward ? uint8_t{1} : uint8_t{0}});
    pending_.push_back({{report, 0}, TSimClock::time_point{}, false});
  }
  Changed();
}

void TRadarSimEngine::SetGarbageBeforeTraces(TBytes bytes) {
  std::lock_guard guard(lock_);
  garbage_ = std::move(bytes);
}

void TRadarSimEngine::CorruptNextTraces(int n) {
  std::lock_guard guard(lock_);
  corruptNext_ = n;
}

void TRadarSimEngine::SplitTracesAtEveryPosition(bool on, int pauseMs) {
  std::lock_guard guard(lock_);
  split_ = on;
  splitPause_ = pauseMs;
  splitCount_ = 0;
}

void TRadarSimEngine::SetSilent(bool silent) {
  std::lock_guard guard(lock_);
  silent_ = silent;
  // Traces that fell due during the silence are skipped instead of following in a burst.
  if (!silent) nextTrace_ = TSimClock::now();
}

void TRadarSimEngine::HoldBackTraces(bool hold) {
  std::lock_guard guard(lock_);
  holdingBack_ = hold;
  if (!hold) nextTrace_ = TSimClock::now();
}

int TRadarSimEngine::LinkCuts() const {
  std::lock_guard guard(lock_);
  return linkCuts_;
}

bool TRadarSimEngine::TakeLinkCut() {
  std::lock_guard guard(lock_);
  // Cuts that piled up since the last call are taken together and give a single true.
  if (linkCutsTaken_ == linkCuts_) return false;
  linkCutsTaken_ = linkCuts_;
  return true;
}

void TRadarSimEngine::StartStreaming() {
  std::lock_guard guard(lock_);
  rebaseTriggers_ = true;
  hasRun_ = true;
  streaming_ = true;
  streamedThisRun_ = 0;
  nextTrace_ = TSimClock::now();
}

bool TRadarSimEngine::Reachable() const {
  std::lock_guard guard(lock_);
  return !(silent_ && config_.MeasuresWhileSilent);
}

// Hands out a copy, as the other record readers do, so the caller can go through it while the
// link's thread adds more.
std::vector<TSimCommand> TRadarSimEngine::Received() const {
  std::lock_guard guard(lock_);
  return received_;
}

std::vector<uint8_t> TRadarSimEngine::ReceivedCodes() const {
  std::lock_guard guard(lock_);
  std::vector<uint8_t> codes;
  for (const TSimCommand& c : received_) codes.push_back(c.Code);
  return codes;
}

size_t TRadarSimEngine::CountReceived(uint8_t code) const {
  std::lock_guard guard(lock_);
  return static_cast<size_t>(
      std::count_if(received_.begin(), received_.end(), [code](const TSimCommand& c) { return c.Code == code; }));
}

std::vector<uint8_t> TRadarSimEngine::Acks() const {
  std::lock_guard guard(lock_);
  std::vector<uint8_t> acks;
  for (const TSimCommand& c : received_)
    if (c.Code == 0x91 && c.Params.size() == 1) acks.push_back(c.Params[0]);
  return acks;
}

std::vector<uint32_t> TRadarSimEngine::AckedTraces() const {
  std::lock_guard guard(lock_);
  return ackedTraces_;
}

std::vector<TSimClock::time_point> TRadarSimEngine::ReceivedAt(uint8_t code) const {
  std::lock_guard guard(lock_);
  std::vector<TSimClock::time_point> times;
  for (size_t i = 0; i < received_.size(); ++i)
    if (received_[i].Code == code) times.push_back(receivedAt_[i]);
  return times;
}

TSimClock::time_point TRadarSimEngine::MeasuredAt(uint32_t index) const {
  std::lock_guard guard(lock_);
  // The first test also keeps the unsigned subtraction from wrapping.
  if (index < firstIndex_ || index - firstIndex_ >= measuredAt_.size()) return {};
  return measuredAt_[index - firstIndex_];
}

uint32_t TRadarSimEngine::LastTraceDelivered() const {
  std::lock_guard guard(lock_);
  return lastDelivered_;
}

std::vector<TRadarSimEngine::TTriggeredTrace> TRadarSimEngine::TriggeredTraces() const {
  std::lock_guard guard(lock_);
  return triggered_;
}

std::vector<int8_t> TRadarSimEngine::DelaySteps() const {
  std::lock_guard guard(lock_);
  std::vector<int8_t> steps;
  for (const TSimCommand& c : received_)
    if (c.Code == 0xCF && !c.Params.empty()) steps.push_back(static_cast<int8_t>(c.Params[0]));
  // The byte is read as signed: 0xFF is a step of -1.
  return steps;
}

int TRadarSimEngine::OwedReplies() const {
  std::lock_guard guard(lock_);
  return owed_;
}

int TRadarSimEngine::MostOwedReplies() const {
  std::lock_guard guard(lock_);
  return mostOwed_;
}

uint32_t TRadarSimEngine::TracesSent() const {
  std::lock_guard guard(lock_);
  return tracesSent_;
}

uint32_t TRadarSimEngine::TracesSentThisRun() const {
  std::lock_guard guard(lock_);
  return streamedThisRun_;
}

uint32_t TRadarSimEngine::TracesNeverDelivered() const {
  std::lock_guard guard(lock_);
  return neverDelivered_;
}

// Takes the locks in the same order as TakeOutput; the reverse could deadlock. It sets no new
// trigger base, which comes with the next start.
void TRadarSimEngine::FollowTriggersOf(const TRadarSimEngine* master) {
  std::lock_guard use(triggerUse_);
  std::lock_guard guard(lock_);
  trigger_ = master;
}

std::vector<uint32_t> TRadarSimEngine::CorruptedTraces() const {
  std::lock_guard guard(lock_);
  return corrupted_;
}

bool TRadarSimEngine::Streaming() const {
  std::lock_guard guard(lock_);
  return streaming_;
}

int TRadarSimEngine::SamplesPerTrace() const {
  std::lock_guard guard(lock_);
  return config_.SamplesPerTrace > 0 ? config_.SamplesPerTrace : windowCodes_;
}

TSimConfig TRadarSimEngine::Config() const {
  std::lock_guard guard(lock_);
  return config_;
}

// The condition runs without lock_ because the readers it calls take that lock themselves. It is
// tested before the deadline, so it gets at least one try even with a limit of 0.
bool TRadarSimEngine::WaitUntil(const std::function<bool(const TRadarSimEngine&)>& condition,
                                std::chrono::milliseconds limit) const {
  const auto deadline = TSimClock::now() + limit;
  std::unique_lock guard(lock_);
  for (;;) {
    guard.unlock();
    if (condition(*this)) return true;
    guard.lock();
    if (TSimClock::now() >= deadline) return false;
    // A change between the test and this wait would go unnoticed, and some changes, such as traces
    // measured in silence, notify nobody. The 5 ms cap makes sure the condition is tested again.
    changed_.wait_for(guard, std::chrono::milliseconds(5));
  }
}

}  // namespace radarsim
