#include "radar/trace_numbering.h"

#include "platform/rtl/rounding.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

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

TStep Between(int32_t from, uint16_t to, TClock::duration elapsed, TClock::duration interval, bool severalWraps) {
  const int64_t step = (int64_t{to} - from) & (kCount - 1);
  if (step == 0) return {};  // the same trace again
  if (const int64_t moved = StepByTime(step, elapsed, interval, severalWraps); moved > 0) return {moved - 1, true};
  // Without the time: a later number follows, any other is a count begun anew.
  if (to > from) return {step - 1, true};
  return {};
}

}  // namespace

int32_t TTraceNumbering::Arrived(uint16_t number, TClock::time_point at, bool timed) {
  std::lock_guard guard(lock_);
  if (first_ == Unknown) {
    first_ = number;
    firstAt_ = at;
  }
  int64_t added = 0;
  if (last_ == Unknown) {
    Learn(0, at, timed);
  } else if (number != last_ || countFromLost_) {
    const TStep step = countFromLost_ ? Between(last_, number, at - lastAt_, lostInterval_, true)
                                      : Between(last_, number, at - lastAt_, IntervalLocked(), false);
    // The trace before, not placed, stands at its own position.
    added = step.Missing + (unplaced_ ? 1 : 0);
    if (countFromLost_ || !step.Forward) timedRun_ = false;  // the run seen so far says nothing more
    Learn(step.Forward ? step.Missing + 1 : 0, at, timed);
    countFromLost_ = false;
  }
  last_ = number;
  lastAt_ = at;
  unplaced_ = true;
  AddMissing(added);
  return static_cast<int32_t>(std::min<int64_t>(added, std::numeric_limits<int32_t>::max()));
}

void TTraceNumbering::Taken() {
  std::lock_guard guard(lock_);
  missing_ = 0;
  unplaced_ = false;
}

void TTraceNumbering::TakenOverRecorded() {
  std::lock_guard guard(lock_);
  unplaced_ = false;
}

void TTraceNumbering::StillMissing(int32_t count) {
  std::lock_guard guard(lock_);
  AddMissing(std::max(count, 0));
}

int32_t TTraceNumbering::Missing() const {
  std::lock_guard guard(lock_);
  return missing_;
}

void TTraceNumbering::SetAside(std::shared_ptr<const THeldTrace> trace) {
  std::lock_guard guard(lock_);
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
  ownSetAside_ = 0;
  return std::exchange(setAside_, {});
}

void TTraceNumbering::Unplaced(std::span<const TSetAside> traces) {
  std::lock_guard guard(lock_);
  for (const TSetAside& trace : traces) AddMissing(int64_t{std::max(trace.MissingBefore, 0)} + 1);
}

int32_t TTraceNumbering::ContinueFrom(const TLinkEnd& lost) {
  std::lock_guard guard(lock_);
  if (continued_) return 0;
  continued_ = true;
  setAside_.insert(setAside_.begin(), lost.SetAside.begin(), lost.SetAside.end());
  // A link that numbered nothing (its unit sends no numbers) leaves nothing to
  // count from.
  if (lost.Last < 0) return 0;
  lostInterval_ = lost.Interval;
  const int64_t left = std::max<int64_t>(lost.Missing, 0);
  if (first_ == Unknown) {
    // The first trace of this link counts from the lost link's last.
    last_ = lost.Last;
    lastAt_ = lost.LastAt;
    countFromLost_ = true;
    AddMissing(left);
    return static_cast<int32_t>(left);
  }
  const int64_t gap =
      left + Between(lost.Last, static_cast<uint16_t>(first_), firstAt_ - lost.LastAt, lost.Interval, true).Missing;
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
  // (no trace yet, or a timed run too short) hands on the rate the lost link saw.
  if (interval == TClock::duration::zero() && continued_ && (countFromLost_ || timedRun_)) interval = lostInterval_;
  const int64_t missing = int64_t{missing_} + (unplaced_ ? 1 : 0);
  return {last_, lastAt_, interval,
          static_cast<int32_t>(std::min<int64_t>(missing, std::numeric_limits<int32_t>::max())), setAside_};
}

void TTraceNumbering::AddMissing(int64_t count) {
  missing_ = static_cast<int32_t>(std::min<int64_t>(int64_t{missing_} + count, std::numeric_limits<int32_t>::max()));
}

void TTraceNumbering::Learn(int64_t numbers, TClock::time_point at, bool timed) {
  if (!timed) {
    timedRun_ = false;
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
