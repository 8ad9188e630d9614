#include "radar/trace_numbering.h"

#include "platform/rtl/resource_strings.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/sys_utils.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

RESOURCESTRING(STraceNumberRuledOut,
               "Trace number %d came %.1f s after trace number %d, more numbers on than the GPR measures in that "
               "time: its number does not count traces as lost.");

namespace {

using TClock = TTraceNumbering::TClock;

// The unit's count of trace numbers.
constexpr int64_t kCount = 65536;
// A timed run gives the unit's interval once it spans this long and this many
// numbers: a link's first traces may come in a burst.
constexpr TClock::duration kLearnSpan = std::chrono::seconds(1);
constexpr int64_t kLearnNumbers = 100;
// How far a count may stray from what the time says and still agree with it: a
// quarter of it, and at least a second's worth of traces (a link delivers with
// that much delay). A time that leaves half a count or more either way singles
// out no count.
constexpr double kAgreement = 0.25;
constexpr TClock::duration kLeastAgreement = std::chrono::seconds(1);

struct TStep {
  int64_t Missing = 0;  // numbered strictly between the two
  bool Forward = false;  // the count moved on to the later number
  // More numbers than the unit can have measured in the time (judged only
  // where judgeMore is asked for): the number is not the unit's count's.
  bool RuledOut = false;
};

// How far the count moved from `from` to `to` when the time says, `elapsed`
// at `interval` a number: to's own number included, across as many wraps as
// agree with the time (none beyond the first unless severalWraps); nothing when
// no single count agrees.
int64_t StepByTime(int64_t step, TClock::duration elapsed, TClock::duration interval, bool severalWraps) {
  if (interval <= TClock::duration::zero() || elapsed < TClock::duration::zero()) return 0;
  const double perNumber = std::chrono::duration<double>(interval).count();
  const double expected = std::chrono::duration<double>(elapsed).count() / perNumber;
  const double least = std::chrono::duration<double>(kLeastAgreement).count() / perNumber;
  const double tolerance = std::max(expected * kAgreement, least);
  const double count = static_cast<double>(kCount);
  if (tolerance >= count / 2) return 0;
  const int64_t lowest = std::max<int64_t>(0, static_cast<int64_t>(std::ceil((expected - tolerance - step) / count)));
  int64_t highest = static_cast<int64_t>(std::floor((expected + tolerance - step) / count));
  if (!severalWraps) highest = std::min<int64_t>(highest, 0);
  return lowest == highest ? step + lowest * kCount : 0;
}

// The longest a link may hold a trace back: the trace before a gap may have
// been measured that long before it arrived.
constexpr TClock::duration kLongestDelay = std::chrono::seconds(5);

// The count moved on by more numbers than the unit can have measured in
// `elapsed` at `interval` a number: the least step to the number is past the
// time, the longest delay added, at a rate a quarter faster than the one seen.
bool TooManyForTime(int64_t step, TClock::duration elapsed, TClock::duration interval) {
  if (interval <= TClock::duration::zero() || elapsed < TClock::duration::zero()) return false;
  const double most = std::chrono::duration<double>(elapsed + kLongestDelay).count() /
                      std::chrono::duration<double>(interval).count() * (1 + kAgreement);
  return static_cast<double>(step) > most;
}

// judgeMore: a number the time rules out is told as such (RuledOut) rather
// than taken for a later number or a count begun anew.
TStep Between(int32_t from, uint16_t to, TClock::duration elapsed, TClock::duration interval, bool severalWraps,
              bool judgeMore = false) {
  const int64_t step = (int64_t{to} - from) & (kCount - 1);
  if (step == 0) return {};  // the same trace again
  if (const int64_t moved = StepByTime(step, elapsed, interval, severalWraps); moved > 0) return {moved - 1, true};
  if (judgeMore && TooManyForTime(step, elapsed, interval)) return {0, false, true};
  // Without the time: a later number follows, any other is a count begun anew.
  if (to > from) return {step - 1, true};
  return {};
}

// The most events a link keeps to judge again: a link learns whether it goes
// on from a lost one within its first seconds.
constexpr size_t kMostEarly = 10000;

}  // namespace

int32_t TTraceNumbering::Arrived(uint16_t number, TClock::time_point at, TPace pace) {
  std::lock_guard guard(lock_);
  if (!continued_ && judgeable_) {
    if (early_.size() < kMostEarly) {
      early_.push_back({false, number, at, pace, nullptr});
    } else {
      NoLongerJudgeable();
    }
  }
  return ArrivedLocked(number, at, pace);
}

int32_t TTraceNumbering::ArrivedLocked(uint16_t number, TClock::time_point at, TPace pace) {
  leftOut_ = false;
  const bool firstOfLink = first_ == Unknown;
  if (firstOfLink) {
    first_ = number;
    firstAt_ = at;
  }
  ++arrived_;
  // The trace before, not placed, stands at its own position.
  int64_t added = 0;
  if (last_ == Unknown) {
    Learn(0, at, pace);
  } else if (suspect_ != Unknown && number == suspect_) {
    // The trace left out came again.
    leftOut_ = true;
    return 0;
  } else if (number != last_ || countFromLost_) {
    // Across a lost link by the lost link's rate; on a link that stays by the
    // rate it saw (or the lost link's, until it saw its own), once known.
    const TClock::duration interval = countFromLost_ ? lostInterval_ : JudgingIntervalLocked(pace);
    const bool judged = interval > TClock::duration::zero();
    TStep step = countFromLost_ ? Between(last_, number, at - lastAt_, interval, true, true)
                                : Between(last_, number, at - lastAt_, interval, false, judged);
    // A unit that began its count anew at the number left out before: this
    // one follows that. The numbers before it cannot be known; its own
    // position, left out, is missing.
    int64_t anew = 0;
    if (step.RuledOut && suspect_ != Unknown) {
      const TStep fromSuspect = Between(suspect_, number, at - suspectAt_, interval, false, true);
      if (fromSuspect.Forward) {
        step = fromSuspect;
        anew = 1;
        absorbed_ = 0;
        countFromLost_ = false;
        begunAnew_ = true;
        // The rate seen spans the old count: it is learnt anew.
        timedRun_ = false;
      }
    }
    // Where the time says nothing, a number well behind the last is a count
    // begun anew; one a little past the wrap may be the wrap itself.
    if (!judged && !step.Forward && !step.RuledOut && ((int64_t{number} - last_) & (kCount - 1)) > kCount / 2)
      begunAnew_ = true;
    if (step.RuledOut) {
      // Not the unit's count: the trace is left out, and the count goes on
      // from the number before.
      ruledOut_.push_back({number, last_, at - lastAt_});
      suspect_ = number;
      suspectAt_ = at;
      leftOut_ = true;
      return 0;
    }
    // Traces whose numbers were ruled out on a link only learnt to go on
    // from a lost one took positions among the numbers missing.
    const int64_t between = step.Forward ? std::max<int64_t>(step.Missing - absorbed_, 0) : 0;
    added = anew + between + (unplaced_ ? 1 : 0);
    if (!continued_ && !firstOfLink) {
      // The second trace of a link that may yet learn it goes on from a lost
      // one: its gap is measured from the first's number, which that may rule out.
      if (span_ == 0) firstGap_ = between;
      span_ += 1 + between;
    }
    absorbed_ = 0;
    suspect_ = Unknown;
    if (countFromLost_ || !step.Forward) timedRun_ = false;  // the run seen so far says nothing more
    Learn(step.Forward ? step.Missing + 1 : 0, at, pace);
    countFromLost_ = false;
  }
  last_ = number;
  lastAt_ = at;
  unplaced_ = true;
  AddMissing(added);
  // Counted, and left out until the unit's load is known.
  if (holding_) leftOut_ = true;
  return static_cast<int32_t>(std::min<int64_t>(added, std::numeric_limits<int32_t>::max()));
}

bool TTraceNumbering::LeftOut() const {
  std::lock_guard guard(lock_);
  return leftOut_;
}

void TTraceNumbering::Taken() {
  std::lock_guard guard(lock_);
  NoLongerJudgeable();
  if (!firstGapAside_) firstGap_ = 0;  // in the profile now
  missing_ = 0;
  unplaced_ = false;
}

void TTraceNumbering::TakenOverRecorded() {
  std::lock_guard guard(lock_);
  NoLongerJudgeable();
  unplaced_ = false;
}

void TTraceNumbering::StillMissing(int32_t count) {
  std::lock_guard guard(lock_);
  NoLongerJudgeable();
  AddMissing(std::max(count, 0));
}

int32_t TTraceNumbering::Missing() const {
  std::lock_guard guard(lock_);
  return missing_;
}

void TTraceNumbering::SetAside(std::shared_ptr<const THeldTrace> trace) {
  std::lock_guard guard(lock_);
  if (!continued_ && judgeable_) {
    // It follows the arrival it belongs to.
    if (!early_.empty() && !early_.back().SetAside) {
      early_.push_back({true, 0, {}, TPace::Wheel, trace});
    } else {
      NoLongerJudgeable();
    }
  }
  SetAsideLocked(std::move(trace));
}

void TTraceNumbering::SetAsideLocked(std::shared_ptr<const THeldTrace> trace) {
  if (arrived_ == 1) firstSetAside_ = true;
  if (firstGap_ > 0) firstGapAside_ = true;  // it goes with this trace
  setAside_.push_back({missing_, std::move(trace)});
  ++ownSetAside_;
  missing_ = 0;
  unplaced_ = false;
}

size_t TTraceNumbering::SetAsideCount() const {
  std::lock_guard guard(lock_);
  return setAside_.size();
}

std::shared_ptr<const THeldTrace> TTraceNumbering::FirstSetAside() const {
  std::lock_guard guard(lock_);
  return setAside_.empty() ? nullptr : setAside_.front().Trace;
}

std::vector<TTraceNumbering::TSetAside> TTraceNumbering::TakeSetAside() {
  std::lock_guard guard(lock_);
  NoLongerJudgeable();
  ownSetAside_ = 0;
  firstSetAside_ = false;
  if (firstGapAside_) {
    firstGap_ = 0;  // handed over with its trace
    firstGapAside_ = false;
  }
  return std::exchange(setAside_, {});
}

void TTraceNumbering::Unplaced(std::span<const TSetAside> traces) {
  std::lock_guard guard(lock_);
  NoLongerJudgeable();
  for (const TSetAside& trace : traces) AddMissing(int64_t{std::max(trace.MissingBefore, 0)} + 1);
}

int32_t TTraceNumbering::ContinueFrom(const TLinkEnd& lost) {
  std::lock_guard guard(lock_);
  if (continued_) return 0;
  continued_ = true;
  setAside_.insert(setAside_.begin(), lost.SetAside.begin(), lost.SetAside.end());
  // A link that numbered nothing (its unit sends no numbers) leaves nothing to
  // count from.
  if (lost.Last < 0) {
    early_.clear();
    return 0;
  }
  if (first_ != Unknown && judgeable_) {
    // This link's own traces are judged again behind the lost link's.
    return JudgeAgainFrom(lost);
  }
  early_.clear();
  lostInterval_ = lost.Interval;
  const int64_t left = std::max<int64_t>(lost.Missing, 0);
  const int64_t lostAbsorbed = std::max<int64_t>(lost.Absorbed, 0);
  if (first_ == Unknown) {
    // The first trace of this link counts from the lost link's last.
    last_ = lost.Last;
    lastAt_ = lost.LastAt;
    countFromLost_ = true;
    absorbed_ = lostAbsorbed;
    AddMissing(left);
    return static_cast<int32_t>(left);
  }
  const TStep fromLost =
      Between(lost.Last, static_cast<uint16_t>(first_), firstAt_ - lost.LastAt, lost.Interval, true, true);
  int64_t between = std::max<int64_t>(fromLost.Missing - lostAbsorbed, 0);
  if (fromLost.RuledOut) {
    ruledOut_.push_back({first_, lost.Last, firstAt_ - lost.LastAt});
    // The first trace is left out where it still waits among those set
    // aside; one that took its position stands for one of the numbers
    // missing.
    int64_t positions = span_;
    bool tookPosition = true;
    if (firstSetAside_ && ownSetAside_ > 0) {
      const auto first = setAside_.begin() + static_cast<std::ptrdiff_t>(setAside_.size() - ownSetAside_);
      const int32_t before = first->MissingBefore;
      setAside_.erase(first);
      --ownSetAside_;
      firstSetAside_ = false;
      if (ownSetAside_ > 0) {
        int32_t& next = setAside_[setAside_.size() - ownSetAside_].MissingBefore;
        next = SaturateToInt32(int64_t{next} + before);
      } else {
        AddMissing(before);
      }
      positions = std::max<int64_t>(positions - 1, 0);
      tookPosition = false;
    }
    if (last_ == first_) {
      // Nothing else came yet: this link counts from the lost link's last
      // after all.
      last_ = lost.Last;
      lastAt_ = lost.LastAt;
      countFromLost_ = true;
      absorbed_ = lostAbsorbed + (tookPosition ? 1 : 0);
      suspect_ = first_;
      suspectAt_ = firstAt_;
      between = 0;
    } else {
      // The numbers between the first trace and the second were counted from
      // a number that measures nothing: those still waiting for a place are
      // no positions, and the gap is measured anew from the lost link's last.
      // Blank traces stored for them already keep their positions.
      if (firstGap_ > 0) {
        if (!firstGapAside_) {
          missing_ = static_cast<int32_t>(std::max<int64_t>(int64_t{missing_} - firstGap_, 0));
        } else if (ownSetAside_ > 0) {
          int32_t& held = setAside_[setAside_.size() - ownSetAside_].MissingBefore;
          held = static_cast<int32_t>(std::max<int64_t>(int64_t{held} - firstGap_, 0));
        }
        positions = std::max<int64_t>(positions - firstGap_, 0);
        firstGap_ = 0;
        firstGapAside_ = false;
      }
      // This link counted on from its first trace: its last number, if the
      // time since the lost link's explains it, measures the gap before the
      // positions this link's traces and the numbers between them took.
      const TStep toLast =
          Between(lost.Last, static_cast<uint16_t>(last_), lastAt_ - lost.LastAt, lost.Interval, true, true);
      between = toLast.Forward ? std::max<int64_t>(toLast.Missing - lostAbsorbed - positions, 0) : 0;
    }
  }
  const int64_t gap = left + between;
  if (ownSetAside_ > 0) {
    // The gap lies before this link's first trace, and so before the first
    // trace it set aside (its first, or one after the first that came
    // unplaced).
    int32_t& before = setAside_[setAside_.size() - ownSetAside_].MissingBefore;
    before = SaturateToInt32(int64_t{before} + gap);
  } else {
    AddMissing(gap);
  }
  return static_cast<int32_t>(std::min<int64_t>(gap, std::numeric_limits<int32_t>::max()));
}

bool TTraceNumbering::Continued() const {
  std::lock_guard guard(lock_);
  return continued_;
}

int32_t TTraceNumbering::Last() const {
  std::lock_guard guard(lock_);
  return last_;
}

TTraceNumbering::TLinkEnd TTraceNumbering::End() const {
  std::lock_guard guard(lock_);
  TClock::duration interval = IntervalLocked();
  // A link that went on from a lost one and has not seen the unit's rate itself
  // (no trace yet, a timed run too short, only traces of the run it went on
  // with) hands on the rate the lost link saw.
  if (interval == TClock::duration::zero() && continued_ && (countFromLost_ || timedRun_ || !wheelSeen_))
    interval = lostInterval_;
  const int64_t missing = int64_t{missing_} + (unplaced_ ? 1 : 0);
  return {last_,
          lastAt_,
          interval,
          static_cast<int32_t>(std::min<int64_t>(missing, std::numeric_limits<int32_t>::max())),
          setAside_,
          static_cast<int32_t>(std::min<int64_t>(absorbed_, std::numeric_limits<int32_t>::max()))};
}

std::vector<TTraceNumbering::TRuledOut> TTraceNumbering::TakeRuledOut() {
  std::lock_guard guard(lock_);
  return std::exchange(ruledOut_, {});
}

bool TTraceNumbering::TakeBegunAnew() {
  std::lock_guard guard(lock_);
  return std::exchange(begunAnew_, false);
}

void TTraceNumbering::HoldUntilChecked() {
  std::lock_guard guard(lock_);
  holding_ = true;
  // The trace that told the new count is its first: left out too.
  if (last_ != Unknown && unplaced_) leftOut_ = true;
}

void TTraceNumbering::Release() {
  std::lock_guard guard(lock_);
  holding_ = false;
}

void TTraceNumbering::StartedAnew() {
  std::lock_guard guard(lock_);
  ClearLocked();
  begunAnew_ = false;
  ++starts_;
}

uint64_t TTraceNumbering::Starts() const {
  std::lock_guard guard(lock_);
  return starts_;
}

TClock::duration TTraceNumbering::JudgingIntervalLocked(TPace pace) const {
  // A unit moved by its wheel numbers at no rate.
  if (pace == TPace::Wheel) return TClock::duration::zero();
  const TClock::duration own = IntervalLocked();
  return own > TClock::duration::zero() || !continued_ ? own : lostInterval_;
}

int32_t TTraceNumbering::JudgeAgainFrom(const TLinkEnd& lost) {
  std::vector<TEarly> early = std::exchange(early_, {});
  std::vector<TSetAside> own(setAside_.end() - static_cast<std::ptrdiff_t>(ownSetAside_), setAside_.end());
  std::vector<TRuledOut> told = std::exchange(ruledOut_, {});
  const bool anewTold = begunAnew_;
  ClearLocked();
  ruledOut_ = std::move(told);
  begunAnew_ = anewTold;
  continued_ = true;
  judgeable_ = false;
  setAside_ = lost.SetAside;
  lostInterval_ = lost.Interval;
  last_ = lost.Last;
  lastAt_ = lost.LastAt;
  countFromLost_ = true;
  absorbed_ = std::max<int64_t>(lost.Absorbed, 0);
  AddMissing(std::max<int64_t>(lost.Missing, 0));
  // The gap between the two links: what the lost link left, and the numbers
  // up to this link's first trace of the unit's.
  std::optional<int64_t> gap;
  size_t nextOwn = 0;
  for (size_t k = 0; k < early.size(); ++k) {
    if (early[k].SetAside) {
      if (nextOwn < own.size()) SetAsideLocked(own[nextOwn++].Trace);
      continue;
    }
    ArrivedLocked(early[k].Number, early[k].At, early[k].Pace);
    if (!leftOut_) {
      if (!gap) gap = missing_;
      continue;
    }
    // Not the unit's: no place and no gap. Set aside, it is dropped from
    // those; unplaced, it is no position the next trace counts.
    leftOut_ = false;
    if (k + 1 < early.size() && early[k + 1].SetAside) {
      ++k;
      ++nextOwn;
    }
  }
  const int64_t found = gap.value_or(missing_);
  return static_cast<int32_t>(std::min<int64_t>(found, std::numeric_limits<int32_t>::max()));
}

void TTraceNumbering::ClearLocked() {
  last_ = Unknown;
  lastAt_ = {};
  first_ = Unknown;
  firstAt_ = {};
  missing_ = 0;
  unplaced_ = false;
  continued_ = false;
  countFromLost_ = false;
  lostInterval_ = {};
  timedRun_ = false;
  runFrom_ = {};
  runNumbers_ = 0;
  wheelSeen_ = false;
  setAside_.clear();
  ownSetAside_ = 0;
  absorbed_ = 0;
  suspect_ = Unknown;
  suspectAt_ = {};
  leftOut_ = false;
  arrived_ = 0;
  firstSetAside_ = false;
  span_ = 0;
  firstGap_ = 0;
  firstGapAside_ = false;
  ruledOut_.clear();
  early_.clear();
  judgeable_ = true;
  holding_ = false;
}

void TTraceNumbering::NoLongerJudgeable() {
  judgeable_ = false;
  early_.clear();
}

void TTraceNumbering::AddMissing(int64_t count) {
  missing_ = static_cast<int32_t>(std::min<int64_t>(int64_t{missing_} + count, std::numeric_limits<int32_t>::max()));
}

void TTraceNumbering::Learn(int64_t numbers, TClock::time_point at, TPace pace) {
  if (pace == TPace::Wheel) {
    timedRun_ = false;
    wheelSeen_ = true;
    return;
  }
  // A trace of a pace not known goes on with a run seen, and starts none: the
  // traces before a start may come bunched, or from a run by the wheel.
  if (pace == TPace::NotKnown) {
    if (timedRun_) runNumbers_ += numbers;
    return;
  }
  if (!timedRun_) {
    timedRun_ = true;
    runFrom_ = at;
    runNumbers_ = 0;
    return;
  }
  runNumbers_ += numbers;
}

TClock::duration TTraceNumbering::IntervalLocked() const {
  if (!timedRun_ || runNumbers_ < kLearnNumbers || lastAt_ - runFrom_ < kLearnSpan) return TClock::duration::zero();
  return (lastAt_ - runFrom_) / runNumbers_;
}

QString RuledOutSentence(const TTraceNumbering::TRuledOut& ruledOut) {
  return Format(LoadResString(STraceNumberRuledOut),
                {ruledOut.Number, std::chrono::duration<double>(ruledOut.Elapsed).count(), ruledOut.After});
}
