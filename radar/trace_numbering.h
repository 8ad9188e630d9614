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
// Across a lost link the time also rules numbers out: one that is more numbers
// on from the lost link's last than the unit can have measured since, at the
// rate the lost link saw and with seconds of leeway for a link that held its
// traces back (a trace of another unit, or of one whose count began anew), is
// not taken as the measure of the gap. Its trace is left out (LeftOut; one that
// came before the link learnt where it goes on from and is still set aside is
// dropped from those, one that took its position by then stands for one of the
// numbers missing), and the count goes on from the lost link's last: where it
// was the link's first, the numbers counted missing between it and the next
// trace count no more, and the gap is measured by the unit's own numbers since
// the lost link's last. A number that follows the one ruled out instead shows
// a count begun anew there: the count goes on from that, the trace left out
// missing. Each number ruled out is told (TakeRuledOut). On a link that stays,
// traces may arrive bunched after a stall: the time rules out only what no
// stall explains. Once the link has seen the unit's rate (or goes on from a
// lost link that saw it), every number is judged so, whichever trace it is:
// a number behind the count, taken without the time for a wrap that puts it
// far ahead, or one far ahead, is a stray (another unit's trace) and is left
// out as above; the count goes on from the number before it. A count begun
// anew on a link that stays (the numbers after a stray follow it) is told
// (TakeBegunAnew): the unit restarted, and may measure with its defaults.
//
// Until the link learns that it goes on from a lost link, it judges its
// numbers without the lost link's rate. When it learns it, and its traces so
// far were only set aside or left unplaced, they are judged again from the
// lost link's last number, as if the link had known it from the start: a
// stray among them takes no place and measures no gap, wherever it came.
//
// The program's own start of the unit (StartedAnew) begins a new count: what
// the link numbered before, a lost link's numbers it went on from and the
// traces it set aside belong to no trace of that start, and the start's first
// trace counts nothing lost.
//
// A new link knows no number until its first trace; that trace counts nothing
// lost, unless the link continues a lost link's numbering (ContinueFrom), which
// it may learn before or after its first trace arrives. A link may be lost in
// its turn before any trace was placed: what it leaves (End) then still holds
// the earlier link's last number, its rate and every trace missing since the
// last placed one, so that however often the link drops, the next trace placed
// counts them all.
//
// A trace that arrives while a recording waits to resume may be set aside by
// its reader, to be handed over once the recording takes traces again (a unit
// that keeps no copy of what it sent has no other): the positions missing
// before it go with it, and the count starts afresh after it. What a link
// leaves carries the traces set aside and not handed over yet, in order, each
// with the positions before it; the gap a link finds before its own first
// trace goes before the first trace it set aside.
//
// Threads: the radar's reader thread (Arrived, Taken, SetAside, TakeSetAside,
// Unplaced, TakeRuledOut, TakeBegunAnew, HoldUntilChecked, Starts) and the
// user-interface thread (ContinueFrom, StartedAnew, Release, Last, End,
// TakeRuledOut); the state is under a lock of its own.

#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

// What a reader keeps of a trace it set aside (radar/held_trace.h).
struct THeldTrace;

class TTraceNumbering {
public:
  using TClock = std::chrono::steady_clock;

  // No number known yet.
  static constexpr int32_t Unknown = -1;

  // A trace set aside, and the positions missing just before it.
  struct TSetAside {
    int32_t MissingBefore = 0;
    std::shared_ptr<const THeldTrace> Trace;
  };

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
    // placed, and Last itself when it arrived and was not placed. After the
    // traces set aside, when there are any.
    int32_t Missing = 0;
    // The traces set aside and not handed over yet, in the order they came.
    std::vector<TSetAside> SetAside{};
    // Traces since Last that took positions before their numbers were ruled
    // out: each stands for one of the numbers the unit counted after Last.
    int32_t Absorbed = 0;
  };

  // A number the time since the unit's last number ruled out.
  struct TRuledOut {
    int32_t Number = Unknown;
    // The number before it that the count goes on from, and the time between.
    int32_t After = Unknown;
    TClock::duration Elapsed{};
  };

  // How the unit measures the trace that arrives: by time at a steady rate, by
  // its wheel (at no rate), or in a way the link does not know yet. A link
  // knows it from the program's start or resume of the unit; what comes before
  // (a returned link's first traces, while the recording waits to resume) is
  // of the unit's run as it went on: judged by the rate the link saw, else by
  // the lost link's it goes on from, and never the start of a rate to learn.
  enum class TPace : uint8_t { Wheel, Time, NotKnown };

  // A trace numbered `number` arrived at `at`, measured at `pace`. Returns
  // the traces the unit numbered between the last one known and this one.
  int32_t Arrived(uint16_t number, TClock::time_point at = TClock::now(), TPace pace = TPace::Wheel);
  // The time ruled out the number of the trace that arrived last: the trace is
  // no position of the profile, to be neither placed nor set aside.
  bool LeftOut() const;
  // The recording window (or a preview) placed the trace that arrived last at
  // a new place of the profile: what was missing before it is dealt with.
  void Taken();
  // The recording window placed the trace that arrived last over ground
  // already recorded (a wheel gone back): it took its position, but no new
  // one, so the traces missing before it stay missing for the next trace that
  // takes a new place. A gap of a lost link keeps its block that way however
  // the wheel steps as the link returns.
  void TakenOverRecorded();
  // Traces missing before a trace handed over from those set aside that took
  // no new place: they are missing before the next trace placed.
  void StillMissing(int32_t count);
  // The traces missing before the trace that arrived last, since the last
  // trace placed (or set aside).
  int32_t Missing() const;
  // The trace that arrived last is set aside, to be handed over before any
  // trace after it: the positions missing before it go with it.
  void SetAside(std::shared_ptr<const THeldTrace> trace);
  size_t SetAsideCount() const;
  // The first trace set aside; nullptr when there is none.
  std::shared_ptr<const THeldTrace> FirstSetAside() const;
  // The traces set aside, in order; they are the caller's to hand over now.
  std::vector<TSetAside> TakeSetAside();
  // Traces taken back that found no place (and the positions missing before
  // each) count as missing before the next trace placed.
  void Unplaced(std::span<const TSetAside> traces);
  // This link goes on from a lost link (Last Unknown: nothing to go on from);
  // returns the traces found missing now: those the lost link left missing,
  // and those between the two links once this link has a trace (before that,
  // its first trace counts them). The traces the lost link set aside come
  // before this link's own.
  int32_t ContinueFrom(const TLinkEnd& lost);
  // This link went on from a lost link (ContinueFrom): what it leaves carries
  // what that link left.
  bool Continued() const;
  // The last number taken as the unit's count, or Unknown.
  int32_t Last() const;
  // What this link leaves, were it lost now.
  TLinkEnd End() const;
  // The numbers ruled out since the last call, in order; they are the
  // caller's to tell.
  std::vector<TRuledOut> TakeRuledOut();
  // Whether a count begun anew was found since the last call: numbers that
  // follow one the time ruled out, or, where the time says nothing, a number
  // behind the last.
  bool TakeBegunAnew();
  // A count begun anew while a recording runs: the unit restarted and may
  // measure with its defaults. The trace that arrived last and those after it
  // are left out (neither placed nor acknowledged; each stays a position of the
  // profile) until the program has made sure of the unit's load: its start
  // begins a new count (StartedAnew), or Release lets the count go on, the
  // traces left out meanwhile missing before the next.
  void HoldUntilChecked();
  void Release();
  // The program sent the unit its start: a new count, the first trace after
  // this one of the start's own (see above).
  void StartedAnew();
  // How many starts this link has seen: a reader that remembers something of
  // the trace before (to tell a trace sent again) forgets it at a new start.
  uint64_t Starts() const;

private:
  // What happened on a link before it learnt that it goes on from a lost one,
  // to be judged again then.
  struct TEarly {
    bool SetAside = false;  // else an arrival
    uint16_t Number = 0;
    TClock::time_point At{};
    TPace Pace = TPace::Wheel;
    std::shared_ptr<const THeldTrace> Trace;
  };

  int32_t ArrivedLocked(uint16_t number, TClock::time_point at, TPace pace);
  void SetAsideLocked(std::shared_ptr<const THeldTrace> trace);
  // The rate numbers are judged by: the one this link saw, else the lost
  // link's it went on from; zero when neither is known, or for a trace the
  // unit measured by its wheel.
  TClock::duration JudgingIntervalLocked(TPace pace) const;
  // ContinueFrom for a link whose traces so far were only set aside or left
  // unplaced: they are judged again from the lost link's end.
  int32_t JudgeAgainFrom(const TLinkEnd& lost);
  // Everything but the starts seen and what is still to be told.
  void ClearLocked();
  // An event other than an arrival or a trace set aside happened before the
  // link went on from a lost one: what came is judged as it was.
  void NoLongerJudgeable();
  void AddMissing(int64_t count);
  void Learn(int64_t step, TClock::time_point at, TPace pace);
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
  // A trace the unit measured by its wheel arrived: the lost link's rate
  // tells nothing of this link's traces.
  bool wheelSeen_ = false;
  std::vector<TSetAside> setAside_;
  // Of setAside_, the traces this link set aside itself (the rest came from a
  // lost link, before them).
  size_t ownSetAside_ = 0;
  // Traces since last_ that took positions before their numbers were ruled
  // out; the last number ruled out, with when it came, and whether the trace
  // that arrived last was left out.
  int64_t absorbed_ = 0;
  int32_t suspect_ = Unknown;
  TClock::time_point suspectAt_{};
  bool leftOut_ = false;
  // Traces that arrived on this link; its first is the first of setAside_'s
  // own while firstSetAside_ (until they are taken).
  int64_t arrived_ = 0;
  bool firstSetAside_ = false;
  // Until the link goes on from a lost one: the positions from its first
  // trace up to its last number, its traces' and the numbers missing between.
  int64_t span_ = 0;
  // Of span_, the numbers between the first trace and the second that no
  // trace placed yet: with the positions missing before the next trace, or
  // (firstGapAside_) before the first trace set aside after the first.
  int64_t firstGap_ = 0;
  bool firstGapAside_ = false;
  std::vector<TRuledOut> ruledOut_;
  bool begunAnew_ = false;
  bool holding_ = false;
  uint64_t starts_ = 0;
  // Until the link goes on from a lost one, while only arrivals and traces
  // set aside happened (and not too many): what to judge again then.
  std::vector<TEarly> early_;
  bool judgeable_ = true;
};

// What the radar's log says of a number ruled out.
QString RuledOutSentence(const TTraceNumbering::TRuledOut& ruledOut);
