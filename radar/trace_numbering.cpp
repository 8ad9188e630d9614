#include "radar/trace_numbering.h"

#include "platform/rtl/resource_strings.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/sys_utils.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

RESOURCESTRING(STraceNumberRuledOut,
               "Trace number %d came %.1f s after trace number %d, more numbers on than the GPR measures in that "
               "time: its number does not count traces as lost.");

namespace {

using TClock = TTraceNumbering::TClock;
using TVerdict = TTraceNumbering::TVerdict;
using TOutcome = TTraceNumbering::TOutcome;

constexpr int64_t kCount16 = 65536;
constexpr int64_t kCount7 = 128;
// A timed run gives the unit's interval once it spans this long and this many
// numbers: a link's first traces may come in a burst.
constexpr TClock::duration kLearnSpan = std::chrono::seconds(1);
constexpr int64_t kLearnNumbers = 20;
// How far a count may stray from what the time says and still agree with it:
// a quarter of it, and at least a second's worth of traces (a link delivers
// with that much delay).
constexpr double kAgreement = 0.25;
constexpr TClock::duration kLeastAgreement = std::chrono::seconds(1);
// A 7-bit sequence wraps every 128 numbers: the time singles out its count
// within a window of two parts added, the rate's (a tenth of the count: the
// rate the link learnt) and the delivery's (a second and a half's worth: the
// lost link's last trace and the returned link's first each reach the program
// late by what a loaded machine holds its reader up). Only a window as wide
// as half the wrap, where two counts could fit, leaves the count not known.
constexpr double kAgreement7 = 0.1;
constexpr TClock::duration kDelivery7 = std::chrono::milliseconds(1500);
// The steady run's lowest arrivals kept at most (its lower hull): a reader
// held up delivers late, never early, so the unit's rate is the slope of the
// arrivals' lower edge.
constexpr size_t kMostRunPoints = 4096;
// The longest a returned link may have held a trace back: the lost link's
// last trace may have been measured that long before it arrived. For the
// first trace from a lost end alone.
constexpr TClock::duration kLongestDelay = std::chrono::seconds(5);
// A unit sends a trace again within seconds of the first time, for want of its
// acknowledgement: a number kept or stored longer ago than this is no copy.
constexpr TClock::duration kCopyWindow = std::chrono::seconds(3);
// The most arrivals a returned link keeps to judge again: it learns its lost
// end within its first seconds.
constexpr size_t kMostEarly = 10000;

double Seconds(TClock::duration d) { return std::chrono::duration<double>(d).count(); }

struct TWindow {
  double Expected = 0;
  double Tolerance = 0;
};

TWindow WindowOf(TClock::duration elapsed, TClock::duration interval, double agreement, TClock::duration least) {
  const double perNumber = Seconds(interval);
  const double expected = Seconds(elapsed) / perNumber;
  return {expected, std::max(expected * agreement, Seconds(least) / perNumber)};
}

// A 7-bit sequence's window: the rate's part and the delivery's added.
TWindow Window7Of(TClock::duration elapsed, TClock::duration interval) {
  const double perNumber = Seconds(interval);
  const double expected = Seconds(elapsed) / perNumber;
  return {expected, expected * kAgreement7 + Seconds(kDelivery7) / perNumber};
}

// How far the count moved by `step` (modulo `modulus`) when the time says,
// `elapsed` at `interval` a number: to's own number included, across as many
// wraps as agree with the time (none beyond the first unless severalWraps);
// 0 when no single count agrees.
int64_t StepByTime(int64_t step, TClock::duration elapsed, TClock::duration interval, bool severalWraps,
                   int64_t modulus) {
  if (interval <= TClock::duration::zero() || elapsed < TClock::duration::zero()) return 0;
  const TWindow w =
      modulus == kCount7 ? Window7Of(elapsed, interval) : WindowOf(elapsed, interval, kAgreement, kLeastAgreement);
  const double count = static_cast<double>(modulus);
  if (w.Tolerance >= count / 2) return 0;
  const int64_t lowest =
      std::max<int64_t>(0, static_cast<int64_t>(std::ceil((w.Expected - w.Tolerance - step) / count)));
  int64_t highest = static_cast<int64_t>(std::floor((w.Expected + w.Tolerance - step) / count));
  if (!severalWraps) highest = std::min<int64_t>(highest, 0);
  return lowest == highest ? step + lowest * modulus : 0;
}

// On a link that stays: more numbers than the unit measures in the time since
// the number before, with the leeway of an agreement and no more.
bool TooManyLive(int64_t step, TClock::duration elapsed, TClock::duration interval) {
  if (interval <= TClock::duration::zero()) return false;
  const TWindow w = WindowOf(std::max(elapsed, TClock::duration::zero()), interval, kAgreement, kLeastAgreement);
  return static_cast<double>(step) > w.Expected + w.Tolerance;
}

// From a lost end: more numbers than the unit can have measured since, at a
// rate a quarter faster than the one seen, the longest delay added.
bool TooManyReturned(int64_t step, TClock::duration elapsed, TClock::duration interval) {
  if (interval <= TClock::duration::zero()) return false;
  const double most =
      Seconds(std::max(elapsed, TClock::duration::zero()) + kLongestDelay) / Seconds(interval) * (1 + kAgreement);
  return static_cast<double>(step) > most;
}

// How far `number` is on from `from` in a count that wraps at `modulus` (a
// power of two): 0 to modulus - 1.
int64_t StepFrom(int64_t from, uint16_t number, int64_t modulus) { return (int64_t{number} - from) & (modulus - 1); }

}  // namespace

// ---- events -------------------------------------------------------------------------------------

void TTraceNumbering::StartSent(TStart kind) {
  std::lock_guard guard(lock_);
  if (state_ == TState::LinkLost) return;  // the link is gone
  if (kind == TStart::Resume) {
    // The unit goes on with its run: a returned link judges its count on, a
    // running count runs on.
    if (state_ == TState::LinkBack || state_ == TState::Counting) return;
    if (state_ == TState::BegunAnew) DropHeldLocked();
    beforeStart_ = BeforeStartLocked();
    state_ = TState::AwaitingAnswer;
    return;
  }
  // A start begins a new count: nothing numbered before belongs to it.
  ClearCountLocked();
  beforeStart_ = BeforeStartLocked();
  state_ = TState::AwaitingAnswer;
}

TTraceNumbering::TState TTraceNumbering::BeforeStartLocked() const {
  // A start sent while another's answer is awaited leaves that one awaited;
  // a count the start did not clear runs on.
  return state_ == TState::Stopped || state_ == TState::AwaitingAnswer ? state_ : TState::Counting;
}

void TTraceNumbering::StartNotSent() {
  std::lock_guard guard(lock_);
  // No answer comes to a start that never went out: the unit goes on as it
  // did before it.
  if (state_ == TState::AwaitingAnswer) state_ = beforeStart_;
}

void TTraceNumbering::StartAnswered(TClock::time_point at) {
  std::lock_guard guard(lock_);
  if (state_ == TState::AwaitingAnswer) {
    state_ = TState::Counting;
    return;
  }
  if (state_ == TState::LinkBack) {
    // The resume: a stop answered on the returned link paused the unit until now.
    if (unitStopped_) {
      pausedFor_ += std::max(at - unitStoppedAt_, TClock::duration::zero());
      unitStopped_ = false;
    }
    resumed_ = true;
  }
}

TTraceNumbering::TOutcome TTraceNumbering::Trace(const TArrival& arrival, const TPacketOf& packet) {
  std::lock_guard guard(lock_);
  TOutcome outcome = TraceLocked(arrival, packet);
  outcome.BegunAnew = std::exchange(begunAnewTold_, false);
  outcome.Last = last_;
  outcome.Holding = state_ == TState::BegunAnew;
  return outcome;
}

TTraceNumbering::TLinkEnd TTraceNumbering::LinkLost() {
  std::lock_guard guard(lock_);
  TLinkEnd end;
  end.Width = width_;
  if (state_ == TState::Counting || state_ == TState::BegunAnew || state_ == TState::LinkBack) {
    if (state_ == TState::BegunAnew) DropHeldLocked();
    end.Last = last_;
    // When the last trace was measured, as the unit's steady run puts it: a
    // reader held up took it late.
    TClock::duration late{};
    TClock::duration interval = OwnIntervalLocked(&late);
    end.LastAt = lastAt_ - late;
    // A link that went on from a lost one and did not see the unit's rate
    // itself hands on the rate the lost link saw.
    if (interval == TClock::duration::zero() && lostKnown_ && (fromLost_ || !wheelSeen_)) interval = lostInterval_;
    end.Interval = interval;
    end.Missing = SaturateToInt32(int64_t{missing_} + (unplacedPosition_ ? 1 : 0));
    end.SetAside = kept_;
    if (state_ == TState::LinkBack && fromLost_) {
      // It counted nothing: its end is the lost end it went on from, and the
      // unit's stop on it pauses that end's time all the same.
      end.PausedFor = pausedFor_;
      end.UnitStopped = unitStopped_;
      end.UnitStoppedAt = unitStoppedAt_;
    }
  }
  state_ = TState::LinkLost;
  return end;
}

int32_t TTraceNumbering::LinkBack(const TLinkEnd& lost) {
  std::lock_guard guard(lock_);
  // A link goes on from one lost link only, and only while no start of its
  // own began a count.
  if (lostKnown_ || (state_ != TState::Stopped && state_ != TState::LinkBack)) return 0;
  if (!judgeable_) {
    // Traces of this link were placed before it learnt where it goes on
    // from: its own count goes on from them, and the gap between the links
    // cannot be known.
    std::vector<TSetAside> kept = lost.SetAside;
    kept.insert(kept.end(), kept_.begin(), kept_.end());
    kept_ = std::move(kept);
    AddMissing(int64_t{std::max(lost.Missing, 0)} + (unplacedPosition_ ? 1 : 0));
    unplacedPosition_ = false;
    state_ = TState::LinkBack;
    lostKnown_ = true;
    fromLost_ = false;
    if (lost.Last >= 0) lostInterval_ = lost.Interval;
    gapNotKnown_ = lost.Last >= 0;
    return missing_;
  }
  std::vector<TEarly> early = std::exchange(early_, {});
  // A stop the unit answered on this link pauses its count all the same.
  const TClock::duration pausedFor = pausedFor_;
  const bool unitStopped = unitStopped_;
  const TClock::time_point unitStoppedAt = unitStoppedAt_;
  const bool resumed = resumed_;
  // What was ruled out so far is told again as it is judged again.
  ruledOut_.clear();
  ClearCountLocked();
  pausedFor_ = pausedFor;
  unitStopped_ = unitStopped;
  unitStoppedAt_ = unitStoppedAt;
  resumed_ = resumed;
  state_ = TState::LinkBack;
  lostKnown_ = true;
  kept_ = lost.SetAside;
  if (lost.Last >= 0) {
    width_ = lost.Width;
    last_ = lost.Last;
    lastAt_ = lost.LastAt;
    lostInterval_ = lost.Interval;
    fromLost_ = true;
    // The unit's stops on the links between pause the lost end's time too: a
    // stop not resumed there lasts until the resume here (or the stop found
    // here, whichever began first).
    pausedFor_ += lost.PausedFor;
    if (lost.UnitStopped && !resumed_ && (!unitStopped_ || lost.UnitStoppedAt < unitStoppedAt_)) {
      unitStopped_ = true;
      unitStoppedAt_ = lost.UnitStoppedAt;
    }
  }
  AddMissing(std::max(lost.Missing, 0));
  // What came so far is judged again, as if the link had known its lost end
  // from the start: kept, left waiting or left out.
  std::optional<int32_t> gap;
  for (const TEarly& e : early) {
    const std::shared_ptr<THeldTrace> trace = e.Trace;
    const TOutcome outcome = TraceLocked(e.Arrival, [trace] { return trace; });
    if ((outcome.Verdict == TVerdict::Hand || outcome.Verdict == TVerdict::Kept) && !gap)
      gap = outcome.Verdict == TVerdict::Hand ? outcome.Missing : kept_.back().MissingBefore;
    // Handed over while the recording waited: it took no place.
    if (outcome.Verdict == TVerdict::Hand) unplacedPosition_ = true;
  }
  return gap.value_or(missing_);
}

void TTraceNumbering::LoadChecked(bool good) {
  std::lock_guard guard(lock_);
  if (state_ != TState::BegunAnew) return;
  if (good) {
    // The unit's count began anew with its load: the held traces are its.
    state_ = TState::Counting;
    before_ = Unknown;
    followers_.clear();
    return;
  }
  DropHeldLocked();
  state_ = TState::Stopped;
}

void TTraceNumbering::Stop(TClock::time_point at) {
  std::lock_guard guard(lock_);
  switch (state_) {
    case TState::AwaitingAnswer:
    case TState::Counting: state_ = TState::Stopped; break;
    case TState::BegunAnew:
      DropHeldLocked();
      state_ = TState::Stopped;
      break;
    case TState::LinkBack:
      // The unit measures nothing until its resume.
      if (!unitStopped_) {
        unitStopped_ = true;
        unitStoppedAt_ = at;
      }
      break;
    case TState::Stopped:
      // A returned link's unit stopped before the link learnt its lost end
      // (the program stops what it finds streaming): its count pauses from here.
      if (!unitStopped_) {
        unitStopped_ = true;
        unitStoppedAt_ = at;
      }
      break;
    case TState::LinkLost: break;
  }
}

// ---- the reader's report ----------------------------------------------------------------------

void TTraceNumbering::Placed(const TPlacing& placing) {
  std::lock_guard guard(lock_);
  if (state_ == TState::LinkBack && !lostKnown_ && placing.Placed) {
    // Placed before the link learnt where it goes on from: not to be judged again.
    judgeable_ = false;
    early_.clear();
  }
  if (placing.NewPlace) {
    missing_ = 0;
    unplacedPosition_ = false;
  } else if (placing.Placed) {
    unplacedPosition_ = false;
  } else {
    unplacedPosition_ = lastWaits_;
  }
  if (placing.Stored) {
    lastTaken_ = true;
    if (width_ == TWidth::Count16 && last_ >= 0) SeeLocked(static_cast<uint16_t>(last_), lastAt_);
  }
}

void TTraceNumbering::StillMissing(int32_t count) {
  std::lock_guard guard(lock_);
  AddMissing(std::max(count, 0));
}

// ---- kept traces --------------------------------------------------------------------------------

bool TTraceNumbering::Holding() const {
  std::lock_guard guard(lock_);
  return state_ == TState::BegunAnew;
}

std::shared_ptr<const THeldTrace> TTraceNumbering::FirstKept() const {
  std::lock_guard guard(lock_);
  return kept_.empty() ? nullptr : kept_.front().Trace;
}

std::vector<TTraceNumbering::TSetAside> TTraceNumbering::TakeKept() {
  std::lock_guard guard(lock_);
  if (state_ == TState::LinkBack && !lostKnown_) {
    judgeable_ = false;
    early_.clear();
  }
  return std::exchange(kept_, {});
}

void TTraceNumbering::Unplaced(std::span<const TSetAside> traces) {
  std::lock_guard guard(lock_);
  for (const TSetAside& trace : traces) AddMissing(int64_t{std::max(trace.MissingBefore, 0)} + 1);
}

// ---- what is told ------------------------------------------------------------------------------

TTraceNumbering::TState TTraceNumbering::State() const {
  std::lock_guard guard(lock_);
  return state_;
}

int32_t TTraceNumbering::Last() const {
  std::lock_guard guard(lock_);
  return last_;
}

int32_t TTraceNumbering::Missing() const {
  std::lock_guard guard(lock_);
  return missing_;
}

bool TTraceNumbering::Continued() const {
  std::lock_guard guard(lock_);
  return lostKnown_;
}

std::vector<TTraceNumbering::TRuledOut> TTraceNumbering::TakeRuledOut() {
  std::lock_guard guard(lock_);
  return std::exchange(ruledOut_, {});
}

bool TTraceNumbering::GapNotKnown() const {
  std::lock_guard guard(lock_);
  return gapNotKnown_;
}

// ---- the states' rules --------------------------------------------------------------------------

TOutcome TTraceNumbering::TraceLocked(const TArrival& a, const TPacketOf& packet) {
  switch (state_) {
    case TState::AwaitingAnswer:
    case TState::LinkLost: return {TVerdict::PassOver};
    case TState::Stopped:
      if (!a.RecordingWaits) return {TVerdict::PassOver};
      // A recording waits to resume on this link, which has yet to learn
      // where it goes on from.
      state_ = TState::LinkBack;
      break;
    case TState::Counting: return LiveLocked(a, packet);
    case TState::BegunAnew: return BegunAnewLocked(a, packet);
    case TState::LinkBack: break;
  }
  std::shared_ptr<THeldTrace> made;
  TPacketOf once = [&made, &packet] {
    if (!made && packet) made = packet();
    return made;
  };
  if (!lostKnown_ && judgeable_) {
    // Its copy is made now: judged again, it may be kept where it was not.
    if (a.Aside) once();
    if (early_.size() >= kMostEarly) {
      judgeable_ = false;
      early_.clear();
    }
  }
  const TOutcome outcome = fromLost_ ? FromLostEndLocked(a, once) : LiveLocked(a, once);
  if (!lostKnown_ && judgeable_) early_.push_back({a, made});
  // The resume answered, the returned link counts as any link that stays.
  if (resumed_ && state_ == TState::LinkBack && !fromLost_ &&
      (outcome.Verdict == TVerdict::Hand || outcome.Verdict == TVerdict::Kept))
    state_ = TState::Counting;
  return outcome;
}

TOutcome TTraceNumbering::LiveLocked(const TArrival& a, const TPacketOf& packet) {
  if (a.Width != width_ && last_ != Unknown) last_ = Unknown;  // numbers of another kind
  width_ = a.Width;
  if (a.Width == TWidth::None || last_ == Unknown) return AcceptLocked(a, packet, 0, 0);
  const int64_t m = Modulus();
  const int64_t step = StepFrom(last_, a.Number, m);
  if (step == 0) {
    if (lastTaken_) return {TVerdict::Again, 0, true};
    // Set aside, it waits for its acknowledgement still.
    if (lastKeptAside_) return {TVerdict::Again, 0, false};
    // The trace the recording did not take came again: the same position.
    unplacedPosition_ = false;
    lastWaits_ = a.RecordingWaits;
    if (a.Aside) return KeepLocked(a, packet, false);
    return {TVerdict::Hand, missing_};
  }
  // A 7-bit sequence on a link that stays tells a copy, and nothing more.
  if (a.Width == TWidth::Sequence7) return AcceptLocked(a, packet, 0, step);
  if (suspect_.Number == a.Number) return {TVerdict::LeftOut};
  const TClock::duration interval = JudgingIntervalLocked(a.Pace);
  const TClock::duration elapsed = a.At - lastAt_;
  bool begunAnew = false;
  int64_t afterSuspect = 0;
  if (interval > TClock::duration::zero()) {
    if (!TooManyLive(step, elapsed, interval)) return AcceptLocked(a, packet, step - 1, step);
    // Not the count's: maybe the count began anew at the number ruled out
    // before (whatever this number was before); else a number taken a moment
    // ago is a copy.
    if (suspect_.Number != Unknown) {
      const int64_t fromSuspect = StepFrom(suspect_.Number, a.Number, m);
      if (fromSuspect < m / 2 && !TooManyLive(fromSuspect, a.At - suspect_.At, interval)) {
        begunAnew = true;
        afterSuspect = fromSuspect - 1;
      }
    }
    if (!begunAnew && SeenLocked(a.Number, a.At)) {
      // A copy - or the first of a count begun anew at a number taken a moment
      // ago, as the trace after it tells.
      RuleOutLocked(a, packet);
      ruledOut_.pop_back();
      return {TVerdict::Again, 0, !SeenAsideLocked(a.Number)};
    }
    if (!begunAnew) return RuleOutLocked(a, packet);
  } else {
    if (SeenLocked(a.Number, a.At)) return {TVerdict::Again, 0, !SeenAsideLocked(a.Number)};
    // Without the time: a later number follows, as does one just past the
    // wrap; one well behind begins a count anew.
    if (a.Number > last_ || step < m / 2) return AcceptLocked(a, packet, step - 1, step);
    begunAnew = true;
  }
  // Told where the link knows what it judges by: a returned link judges again
  // once it learns its lost end.
  if (state_ != TState::LinkBack || lostKnown_) begunAnewTold_ = true;
  if (state_ == TState::LinkBack) {
    // The unit's count began anew on the returned link: the count goes on from
    // it, the number ruled out its first; before it, the gap is what it is.
    SuspectBeganTheCountLocked();
    timedRun_ = false;
    return AcceptLocked(a, packet, afterSuspect, 0);
  }
  if (!a.Recording) {
    // Nothing records: the count is the unit's new one, nothing held.
    missing_ = 0;
    unplacedPosition_ = false;
    return AcceptLocked(a, packet, 0, 0);
  }
  BeginAnewLocked(a, packet, afterSuspect);
  return {TVerdict::Kept};
}

TOutcome TTraceNumbering::FromLostEndLocked(const TArrival& a, const TPacketOf& packet) {
  if (a.Width == TWidth::None || a.Width != width_) {
    // No numbers, or numbers of another kind than the lost link's.
    fromLost_ = false;
    gapNotKnown_ = last_ != Unknown;
    width_ = a.Width;
    last_ = Unknown;
    return AcceptLocked(a, packet, 0, 0);
  }
  const int64_t m = Modulus();
  const int64_t step = StepFrom(last_, a.Number, m);
  // The time the unit measured since the lost link's last trace.
  TClock::duration elapsed = a.At - lastAt_ - pausedFor_;
  if (unitStopped_ && a.At > unitStoppedAt_) elapsed -= a.At - unitStoppedAt_;
  elapsed = std::max(elapsed, TClock::duration::zero());
  const TClock::duration interval = a.Pace == TPace::Wheel ? TClock::duration::zero() : lostInterval_;
  const int64_t moved = StepByTime(step, elapsed, interval, true, m);
  auto accept = [&](int64_t missingNumbers) {
    fromLost_ = false;
    // The run seen so far says nothing more of this link's rate.
    timedRun_ = false;
    return AcceptLocked(a, packet, missingNumbers, 0);
  };
  if (moved > 0) return accept(moved - 1);
  if (a.Width == TWidth::Sequence7) {
    if (step == 0) return {TVerdict::Again, 0, lastTaken_};
    // Nothing singles out how often the sequence wrapped.
    gapNotKnown_ = true;
    return accept(0);
  }
  if (step == 0) return {TVerdict::Again, 0, true};  // the lost link's last trace came again
  if (suspect_.Number == a.Number) return {TVerdict::LeftOut};
  if (TooManyReturned(step, elapsed, interval)) {
    // The count began anew at the number ruled out before, where this one
    // follows it; else this one is ruled out too.
    if (suspect_.Number != Unknown) {
      const int64_t fromSuspect = StepFrom(suspect_.Number, a.Number, m);
      const TClock::duration own = JudgingIntervalLocked(a.Pace);
      if (fromSuspect < m / 2 && !TooManyLive(fromSuspect, a.At - suspect_.At, own)) {
        begunAnewTold_ = true;
        gapNotKnown_ = true;
        SuspectBeganTheCountLocked();
        return accept(fromSuspect - 1);
      }
    }
    return RuleOutLocked(a, packet);
  }
  // No count agrees with the time, or the unit goes by its wheel: its count
  // went on (a unit that restarted is started anew after the load check).
  return accept(step - 1);
}

TOutcome TTraceNumbering::BegunAnewLocked(const TArrival& a, const TPacketOf& packet) {
  if (a.Width != TWidth::Count16) return {TVerdict::LeftOut};
  const int64_t m = kCount16;
  const int64_t step = StepFrom(last_, a.Number, m);
  if (step == 0 || SeenLocked(a.Number, a.At)) return {TVerdict::Again, 0, false};
  const TClock::duration interval = JudgingIntervalLocked(a.Pace);
  // The count from before is asked first: a trace that continues it shows the
  // new count strays (or copies).
  const int64_t fromBefore = StepFrom(before_, a.Number, m);
  const bool continuesBefore = fromBefore > 0 && fromBefore < m / 2 &&
                               (interval > TClock::duration::zero() ? !TooManyLive(fromBefore, a.At - beforeAt_, interval)
                                                                    : a.Number > before_);
  if (continuesBefore) {
    // The new count was strays: they go, and the count from before goes on.
    DropHeldLocked(false);
    ruledOut_.insert(ruledOut_.end(), followers_.begin(), followers_.end());
    followers_.clear();
    ForgetSeenLocked();
    last_ = before_;
    lastAt_ = beforeAt_;
    missing_ = beforeMissing_;
    before_ = Unknown;
    state_ = TState::Counting;
    return AcceptLocked(a, packet, fromBefore - 1, fromBefore);
  }
  const bool followsNew = interval > TClock::duration::zero() ? step < m / 2 && !TooManyLive(step, a.At - lastAt_, interval)
                                                              : a.Number > last_ || step < m / 2;
  if (followsNew) {
    AddMissing(step - 1);
    Learn(step, a.At, a.Pace);
    last_ = a.Number;
    lastAt_ = a.At;
    return KeepLocked(a, packet, true);
  }
  ruledOut_.push_back({a.Number, last_, a.At - lastAt_});
  return {TVerdict::LeftOut};
}

TOutcome TTraceNumbering::AcceptLocked(const TArrival& a, const TPacketOf& packet, int64_t missingNumbers,
                                       int64_t step) {
  AddMissing(std::max<int64_t>(missingNumbers, 0) + (unplacedPosition_ ? 1 : 0));
  unplacedPosition_ = false;
  Learn(step, a.At, a.Pace);
  width_ = a.Width;
  last_ = a.Width == TWidth::None ? Unknown : a.Number;
  lastAt_ = a.At;
  lastWaits_ = a.RecordingWaits;
  lastTaken_ = false;
  lastKeptAside_ = false;
  suspect_ = {};
  if (a.Aside) return KeepLocked(a, packet, false);
  return {TVerdict::Hand, missing_};
}

TOutcome TTraceNumbering::RuleOutLocked(const TArrival& a, const TPacketOf& packet) {
  ruledOut_.push_back({a.Number, last_, a.At - lastAt_});
  suspect_ = {};
  suspect_.Number = a.Number;
  suspect_.At = a.At;
  suspect_.Aside = a.Aside;
  suspect_.Waits = a.RecordingWaits;
  // Its copy, should it be the first of a count begun anew.
  if (packet && ((state_ == TState::Counting && a.Recording) || a.Aside)) suspect_.Trace = packet();
  return {TVerdict::LeftOut};
}

TOutcome TTraceNumbering::KeepLocked(const TArrival& a, const TPacketOf& packet, bool forLoad) {
  std::shared_ptr<THeldTrace> trace = kept_.size() < SetAsideLimit && packet ? packet() : nullptr;
  if (!trace) {
    // No room: a position missing before the next trace placed.
    unplacedPosition_ = true;
    return {TVerdict::Kept};
  }
  trace->AwaitsLoadCheck = forLoad;
  trace->LowNumber = static_cast<uint8_t>(a.Number);
  const int32_t before = missing_;
  kept_.push_back({missing_, trace});
  missing_ = 0;
  unplacedPosition_ = false;
  // A copy of any kept trace is the same trace again.
  if (forLoad) {
    lastTaken_ = true;
  } else {
    lastKeptAside_ = true;
  }
  if (a.Width == TWidth::Count16) SeeLocked(a.Number, a.At, !forLoad);
  return {TVerdict::Kept, before};
}

void TTraceNumbering::SuspectBeganTheCountLocked() {
  if (suspect_.Number == Unknown) return;
  // The trace before it (handed over, the recording waiting) took no place.
  AddMissing(unplacedPosition_ ? 1 : 0);
  unplacedPosition_ = false;
  if (suspect_.Aside && suspect_.Trace) {
    kept_.push_back({missing_, suspect_.Trace});
    missing_ = 0;
    if (width_ == TWidth::Count16) SeeLocked(static_cast<uint16_t>(suspect_.Number), suspect_.At, true);
  } else if (suspect_.Waits) {
    AddMissing(1);
  }
}

void TTraceNumbering::BeginAnewLocked(const TArrival& a, const TPacketOf& packet, int64_t missingAfterSuspect) {
  before_ = last_;
  beforeAt_ = lastAt_;
  beforeMissing_ = SaturateToInt32(int64_t{missing_} + (unplacedPosition_ ? 1 : 0));
  missing_ = 0;
  unplacedPosition_ = false;
  ForgetSeenLocked();
  followers_.clear();
  state_ = TState::BegunAnew;
  if (suspect_.Number != Unknown) {
    // The number ruled out was the new count's first.
    if (suspect_.Trace) {
      suspect_.Trace->AwaitsLoadCheck = true;
      suspect_.Trace->LowNumber = static_cast<uint8_t>(suspect_.Number);
      kept_.push_back({0, suspect_.Trace});
      SeeLocked(static_cast<uint16_t>(suspect_.Number), suspect_.At);
    }
    if (!ruledOut_.empty() && ruledOut_.back().Number == suspect_.Number) {
      // Told as a count begun anew, not as a number ruled out; told so after
      // all should the count from before go on.
      followers_.push_back(ruledOut_.back());
      ruledOut_.pop_back();
    }
    followers_.push_back({a.Number, suspect_.Number, a.At - suspect_.At});
    AddMissing(missingAfterSuspect);
  }
  suspect_ = {};
  last_ = a.Number;
  lastAt_ = a.At;
  lastWaits_ = a.RecordingWaits;
  KeepLocked(a, packet, true);
}

void TTraceNumbering::ClearCountLocked() {
  width_ = TWidth::Count16;
  last_ = Unknown;
  lastAt_ = {};
  lastTaken_ = false;
  lastKeptAside_ = false;
  lastWaits_ = false;
  missing_ = 0;
  unplacedPosition_ = false;
  timedRun_ = false;
  runFrom_ = {};
  runNumbers_ = 0;
  runHull_.clear();
  runNumbersSum_ = 0;
  runArrivals_ = 0;
  wheelSeen_ = false;
  suspect_ = {};
  before_ = Unknown;
  beforeAt_ = {};
  beforeMissing_ = 0;
  followers_.clear();
  lostKnown_ = false;
  fromLost_ = false;
  lostInterval_ = {};
  pausedFor_ = {};
  unitStoppedAt_ = {};
  unitStopped_ = false;
  resumed_ = false;
  early_.clear();
  judgeable_ = true;
  gapNotKnown_ = false;
  DropHeldLocked();
  kept_.clear();
  ForgetSeenLocked();
  begunAnewTold_ = false;
}

void TTraceNumbering::DropHeldLocked(bool count) {
  const auto held = [](const TSetAside& kept) { return kept.Trace && kept.Trace->AwaitsLoadCheck; };
  if (count) droppedHeld_ = SaturateToInt32(int64_t{droppedHeld_} + std::count_if(kept_.begin(), kept_.end(), held));
  std::erase_if(kept_, held);
}

int32_t TTraceNumbering::TakeDroppedHeld() {
  std::lock_guard guard(lock_);
  return std::exchange(droppedHeld_, 0);
}

int64_t TTraceNumbering::Modulus() const { return width_ == TWidth::Sequence7 ? kCount7 : kCount16; }

void TTraceNumbering::AddMissing(int64_t count) { missing_ = SaturateToInt32(int64_t{missing_} + count); }

void TTraceNumbering::Learn(int64_t numbers, TClock::time_point at, TPace pace) {
  if (pace == TPace::Wheel) {
    timedRun_ = false;
    wheelSeen_ = true;
    return;
  }
  // A trace of a pace not known goes on with a run seen, and starts none: the
  // traces before a start may come bunched, or from a run by the wheel.
  if (pace == TPace::NotKnown) {
    if (timedRun_) {
      runNumbers_ += numbers;
      AddRunPointLocked(at);
    }
    return;
  }
  if (!timedRun_) {
    StartRunLocked(at);
    return;
  }
  runNumbers_ += numbers;
  AddRunPointLocked(at);
}

void TTraceNumbering::StartRunLocked(TClock::time_point at) {
  timedRun_ = true;
  runFrom_ = at;
  runNumbers_ = 0;
  runHull_.clear();
  runNumbersSum_ = 0;
  runArrivals_ = 0;
  AddRunPointLocked(at);
}

void TTraceNumbering::AddRunPointLocked(TClock::time_point at) {
  const TRunPoint p{runNumbers_, Seconds(at - runFrom_)};
  runNumbersSum_ += static_cast<double>(p.Numbers);
  ++runArrivals_;
  // Of arrivals with the same number the earliest counts.
  if (!runHull_.empty() && runHull_.back().Numbers == p.Numbers) {
    if (runHull_.back().Seconds <= p.Seconds) return;
    runHull_.pop_back();
  }
  // The lower hull: a point on or above the line from the one before it to
  // the new one is no longer on it.
  while (runHull_.size() >= 2) {
    const TRunPoint& o = runHull_[runHull_.size() - 2];
    const TRunPoint& m = runHull_.back();
    const double cross = static_cast<double>(m.Numbers - o.Numbers) * (p.Seconds - o.Seconds) -
                         (m.Seconds - o.Seconds) * static_cast<double>(p.Numbers - o.Numbers);
    if (cross > 0) break;
    runHull_.pop_back();
  }
  runHull_.push_back(p);
  if (runHull_.size() > kMostRunPoints) {
    // Every other point between the ends goes: the edge stays close enough.
    std::vector<TRunPoint> thinned;
    thinned.reserve(runHull_.size() / 2 + 2);
    for (size_t k = 0; k < runHull_.size(); ++k)
      if (k % 2 == 0 || k + 1 == runHull_.size()) thinned.push_back(runHull_[k]);
    runHull_ = std::move(thinned);
  }
}

TClock::duration TTraceNumbering::OwnIntervalLocked(TClock::duration* lastLate) const {
  if (lastLate) *lastLate = TClock::duration::zero();
  if (!timedRun_ || runNumbers_ < kLearnNumbers || lastAt_ - runFrom_ < kLearnSpan || runHull_.size() < 2)
    return TClock::duration::zero();
  // The line below every arrival that lies closest to them all (it touches
  // the lower hull where the run's mean number lies): a reader held up moves
  // arrivals above it, none below.
  const double mean = runNumbersSum_ / static_cast<double>(std::max<int64_t>(runArrivals_, 1));
  size_t k = 0;
  while (k + 2 < runHull_.size() && static_cast<double>(runHull_[k + 1].Numbers) < mean) ++k;
  const TRunPoint& from = runHull_[k];
  const TRunPoint& to = runHull_[k + 1];
  const double perNumber = (to.Seconds - from.Seconds) / static_cast<double>(to.Numbers - from.Numbers);
  if (!(perNumber > 0)) return TClock::duration::zero();
  if (lastLate) {
    const double edge = from.Seconds + perNumber * static_cast<double>(runNumbers_ - from.Numbers);
    const double late = std::max(Seconds(lastAt_ - runFrom_) - edge, 0.0);
    *lastLate = std::chrono::round<TClock::duration>(std::chrono::duration<double>(late));
  }
  return std::chrono::round<TClock::duration>(std::chrono::duration<double>(perNumber));
}

TClock::duration TTraceNumbering::JudgingIntervalLocked(TPace pace) const {
  // A unit moved by its wheel numbers at no rate.
  if (pace == TPace::Wheel) return TClock::duration::zero();
  const TClock::duration own = OwnIntervalLocked();
  return own > TClock::duration::zero() || !lostKnown_ ? own : lostInterval_;
}

bool TTraceNumbering::SeenLocked(uint16_t number, TClock::time_point at) const {
  if (width_ != TWidth::Count16 || seenAt_.empty()) return false;
  const TClock::time_point taken = seenAt_[number];
  return taken != TClock::time_point{} && at - taken < kCopyWindow;
}

void TTraceNumbering::SeeLocked(uint16_t number, TClock::time_point at, bool aside) {
  if (seenAt_.empty()) {
    seenAt_.resize(kCount16);
    seenAside_.resize(kCount16);
  }
  seenAt_[number] = at;
  seenAside_[number] = aside;
}

bool TTraceNumbering::SeenAsideLocked(uint16_t number) const {
  return !seenAside_.empty() && seenAside_[number];
}

void TTraceNumbering::ForgetSeenLocked() {
  seenAt_.clear();
  seenAside_.clear();
}

QString RuledOutSentence(const TTraceNumbering::TRuledOut& ruledOut) {
  return Format(LoadResString(STraceNumberRuledOut),
                {ruledOut.Number, std::chrono::duration<double>(ruledOut.Elapsed).count(), ruledOut.After});
}
