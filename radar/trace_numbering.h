#pragma once
// The numbers a Wi-Fi unit gives its traces (0xDA), as one link sees them: the
// last number that arrived, and how many traces the unit numbered that the
// recording window did not place since it last placed one. A trace that
// arrives and is not placed (the link is back, the recording not resumed yet)
// is a position of the profile all the same: it counts as missing once the
// next trace arrives, so that the traces after it keep their places.
//
// The count is 16 bits wide. A number at or below the last is a wrap of the
// count or a unit that counted anew: it is taken for a wrap only where the time
// since the last trace agrees, at the interval the unit measured at while the
// link watched it measure by time. Across a lost link the time may stand for
// several wraps, one of which must agree alone. Where the time says nothing (a
// unit moved by its wheel, too little seen, no single agreeing count), a number
// at or below the last counts nothing lost: no trace is made up for a gap that
// cannot be known.
//
// A new link knows no number until its first trace; that trace counts nothing
// lost, unless the link continues a lost link's numbering (ContinueFrom), which
// it may learn before or after its first trace arrives. A link may be lost in
// its turn before any trace was placed: what it leaves (End) then still holds
// the earlier link's last number, its rate and every trace missing since the
// last placed one, so that however often the link drops, the next trace placed
// counts them all.
//
// Threads: the radar's reader thread (Arrived, Taken) and the user-interface
// thread (ContinueFrom, Last, End); the state is under a lock of its own.

#include <chrono>
#include <cstdint>
#include <mutex>

class TTraceNumbering {
public:
  using TClock = std::chrono::steady_clock;

  // No number known yet.
  static constexpr int32_t Unknown = -1;

  // What a link leaves to the link that goes on from it.
  struct TLinkEnd {
    // The last number that arrived, or Unknown.
    int32_t Last = Unknown;
    // When it arrived.
    TClock::time_point LastAt{};
    // The unit's time from one number to the next while it measured by time;
    // zero when the link did not see it do so long enough.
    TClock::duration Interval{};
    // The positions the next trace placed must stand after, besides those the
    // unit numbered after Last: the traces found missing since the last trace
    // placed, and Last itself when it arrived and was not placed.
    int32_t Missing = 0;
  };

  // A trace numbered `number` arrived at `at`; `timed`: the unit measures by
  // time (a steady rate), not by its wheel. Returns the traces the unit
  // numbered between the last one known and this one.
  int32_t Arrived(uint16_t number, TClock::time_point at = TClock::now(), bool timed = false);
  // The recording window (or a preview) placed the trace that arrived last:
  // what was missing before it is dealt with.
  void Taken();
  // The traces missing before the trace that arrived last, since the last
  // trace placed.
  int32_t Missing() const;
  // This link goes on from a lost link (Last Unknown: nothing to go on from);
  // returns the traces found missing now: those the lost link left missing,
  // and those between the two links once this link has a trace (before that,
  // its first trace counts them).
  int32_t ContinueFrom(const TLinkEnd& lost);
  // The last number known, or Unknown.
  int32_t Last() const;
  // What this link leaves, were it lost now.
  TLinkEnd End() const;

private:
  void AddMissing(int64_t count);
  void Learn(int64_t step, TClock::time_point at, bool timed);
  TClock::duration IntervalLocked() const;

  mutable std::mutex lock_;
  int32_t last_ = Unknown;
  TClock::time_point lastAt_{};
  int32_t first_ = Unknown;  // the first number this link saw
  TClock::time_point firstAt_{};
  int32_t missing_ = 0;
  // The trace that arrived last was not placed (yet).
  bool unplaced_ = false;
  bool continued_ = false;
  // The first trace after ContinueFrom counts from the lost link's end.
  bool countFromLost_ = false;
  TClock::duration lostInterval_{};
  // The steady run being watched: where it started and the numbers it spans.
  bool timedRun_ = false;
  TClock::time_point runFrom_{};
  int64_t runNumbers_ = 0;
};
