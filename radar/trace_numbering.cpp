#include "radar/trace_numbering.h"

#include <algorithm>
#include <limits>

namespace {

// The traces numbered strictly between two numbers; none when `to` does not
// follow `from`.
int64_t Between(int64_t from, int64_t to) { return std::max<int64_t>(to - from - 1, 0); }

}  // namespace

int32_t TTraceNumbering::Arrived(uint16_t number) {
  std::lock_guard guard(lock_);
  const int64_t gap = last_ == Unknown ? 0 : Between(last_, number);
  if (first_ == Unknown) first_ = number;
  last_ = number;
  AddMissing(gap);
  return static_cast<int32_t>(gap);
}

void TTraceNumbering::Taken() {
  std::lock_guard guard(lock_);
  missing_ = 0;
}

int32_t TTraceNumbering::Missing() const {
  std::lock_guard guard(lock_);
  return missing_;
}

int32_t TTraceNumbering::ContinueFrom(int32_t last) {
  std::lock_guard guard(lock_);
  if (last < 0 || continued_) return 0;
  continued_ = true;
  if (first_ == Unknown) {
    // The first trace of this link counts from the lost link's last.
    last_ = last;
    return 0;
  }
  const int64_t gap = Between(last, first_);
  AddMissing(gap);
  return static_cast<int32_t>(gap);
}

int32_t TTraceNumbering::Last() const {
  std::lock_guard guard(lock_);
  return last_;
}

void TTraceNumbering::AddMissing(int64_t count) {
  missing_ = static_cast<int32_t>(std::min<int64_t>(int64_t{missing_} + count, std::numeric_limits<int32_t>::max()));
}
