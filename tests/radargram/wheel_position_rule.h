#pragma once
// The places a two-way wheel's traces take in a recording, by the position
// rule alone, for tests to hold a recorded profile against: written from the
// rule, not from the recording's code.

#include <cstdint>
#include <map>

namespace wheel_position_rule {

// One trace of a two-way wheel as the link delivers it: its direction, the
// positions it stands for, and the traces lost on the link just before it.
struct TWheelStep {
  bool back = false;
  int32_t n = 1;
  int32_t lost = 0;
};

// The profile the rule gives, place by place (0 a zero trace, else the
// trace's number): a trace standing for n positions covers the n places from
// where the position stands on in its direction, and the position moves past
// them; a place already recorded keeps what it holds, and each new one holds
// the trace once. The traces lost before a trace wait for the first trace
// after them that covers a new place: they take the places at the end the
// profile grows at, one zero trace each, and that trace's places follow them.
// A recording's first trace stands for one position, with nothing lost before
// it.
class TWheelRule {
public:
  void Hand(int32_t number, const TWheelStep& step) {
    const int64_t n = first_ ? 1 : step.n;
    waiting_ += first_ ? 0 : step.lost;
    first_ = false;
    if (!step.back) {
      if (at_ + n > end_) {
        for (; waiting_ > 0; --waiting_, ++at_) places_[end_++] = 0;
        for (int64_t p = end_; p < at_ + n; ++p) places_[p] = number;
        end_ = at_ + n;
      }
      at_ += n;
    } else {
      if (at_ - n < begin_) {
        for (; waiting_ > 0; --waiting_, --at_) places_[--begin_] = 0;
        for (int64_t p = at_ - n; p < begin_; ++p) places_[p] = number;
        begin_ = at_ - n;
      }
      at_ -= n;
    }
  }
  // What each place holds, from Begin to End (exclusive).
  const std::map<int64_t, int32_t>& Places() const { return places_; }
  int64_t Begin() const { return begin_; }
  int64_t End() const { return end_; }
  // Where the position stands.
  int64_t At() const { return at_; }

private:
  bool first_ = true;
  int64_t waiting_ = 0;
  int64_t begin_ = 0;
  int64_t end_ = 0;
  int64_t at_ = 0;
  std::map<int64_t, int32_t> places_;
};

}  // namespace wheel_position_rule
