#pragma once
// Where a unit's traces stand in the recording, as one link sees them: one
// state machine per link (and the recording it serves). A unit numbers its
// traces: 0xDA traces with a 16-bit count, 0x66 traces (firmware 5 on) with a
// 7-bit sequence number. The numbers tell the traces the unit measured that
// never reached the program (blank traces stand for them, so that the traces
// after keep their places), a trace sent again, and a trace of another count.
//
// States
//   Stopped         nothing records on this link (a new link starts here)
//   AwaitingAnswer  the program sent its start; the unit has not answered yet
//   Counting        the start's count runs: each trace is judged against it
//   BegunAnew       the unit's count began anew on a link that stayed; its
//                   traces are held while the program checks the unit's load
//   LinkBack        the link returned while its recording waits to resume
//   LinkLost        the link is gone; what it counted went to the next link
//
// Events: start sent (a start, or a resume), start answered (or its answer
// never came), trace, link lost, link back (the lost link's end), load checked
// good or lost, stop (answered), start not sent (a start sent that did not go
// out after all: AwaitingAnswer -> the state before it, Stopped, Counting -
// a start's new count then begins with the next trace, nothing lost before
// it - or AwaitingAnswer for an earlier start; in any other state -).
//
// The table: state x event -> what happens to the trace and to the count.
//
//                | start sent        | start answered     | trace                             | link lost
// Stopped        | -> AwaitingAnswer | -                  | no position, no blank (pass over);| -> LinkLost, leaves
//                |                   |                    | one its recording waits for:      | nothing counted
//                |                   |                    | -> LinkBack, its lost end unknown |
// AwaitingAnswer | -> AwaitingAnswer | -> Counting: after | pass over: measured before the    | -> LinkLost, leaves
//                |                   | a start the count  | start reached the unit            | nothing counted
//                |                   | is new, its first  |                                   |
//                |                   | trace counts       |                                   |
//                |                   | nothing lost; after|                                   |
//                |                   | a resume it runs on|                                   |
// Counting       | -> AwaitingAnswer | -                  | judged live (below): placed with  | -> LinkLost, leaves
//                | (a resume: stays) |                    | the numbers missing before it, a  | its count, rate and
//                |                   |                    | copy, a stray left out, or the    | missing positions
//                |                   |                    | count begun anew -> BegunAnew     |
//                |                   |                    | (nothing recording: the new count |
//                |                   |                    | is the count at once, none held)  |
// BegunAnew      | -> AwaitingAnswer,| -                  | follows the new count: held; a    | -> LinkLost, leaves
//                | held dropped      |                    | copy: again; continues the count  | the new count, held
//                |                   |                    | from before: the new count was    | dropped
//                |                   |                    | strays, held dropped -> Counting, |
//                |                   |                    | placed; else left out             |
// LinkBack       | -> AwaitingAnswer,| (the resume) the   | the first of the unit's: judged   | -> LinkLost, leaves
//                | kept dropped      | unit measures again| from the lost end (below); later  | the lost end when it
//                | (a resume: stays) | -> Counting after  | ones live; each a position of the | counted nothing (with
//                |                   | the next trace     | recording, set aside or not; a    | the unit's stop on
//                |                   |                    | count begun anew goes on from its | it), and what it set
//                |                   |                    | first (nothing held: the resume   | aside
//                |                   |                    | checks the unit's load)           |
// LinkLost       | -                 | -                  | pass over                         | -
//
//                | link back                 | load checked good         | load checked lost   | stop answered
// Stopped        | -> LinkBack from the end  | -                         | -                   | the unit measures
//                |                           |                           |                     | nothing from here:
//                |                           |                           |                     | as for LinkBack
// AwaitingAnswer | -                         | -                         | -                   | -> Stopped
// Counting       | -                         | -                         | -                   | -> Stopped
// BegunAnew      | -                         | -> Counting on the new    | -> Stopped, held    | -> Stopped, held
//                |                           | count: the held traces    | dropped (measured   | dropped
//                |                           | are stored, in order, no  | with the defaults)  |
//                |                           | blank before the first    |                     |
// LinkBack       | end unknown so far: the   | -                         | -                   | the unit measures
//                | link's traces judged again|                           |                     | nothing until the
//                | from it (one of them was  |                           |                     | resume: that time is
//                | placed already: the gap is|                           |                     | no time of the count
//                | not known); else -        |                           |                     |
// LinkLost       | -                         | -                         | -                   | -
//
// Live judgement (Counting, BegunAnew, LinkBack after its first trace): a
// number already taken in this count (the last, or one of the recent ones kept
// or stored) is the same trace again, never a new count. Once the link has
// seen the unit measure by time, a number must agree with the time since the
// last trace, at the unit's rate, with a quarter of leeway and a second's worth
// of numbers for the delivery; no allowance for a link that held its traces
// back. A number that does not agree is ruled out: left out, it measures no
// gap, the count stays where it was. The trace after it is judged against that
// count first; only where it does not continue it but follows the number ruled
// out did the count begin anew there. Where the time says nothing (a unit moved
// by its wheel, too little seen), a later number follows (and a wrap just past
// 0), one well behind is a count begun anew. A 7-bit sequence tells a trace
// sent again on a live link, and nothing more.
//
// Judgement from the lost end (LinkBack's first trace of the unit's, and only
// there): the time is the time the unit measured since the lost link's last
// trace (a stop it answered on the returned link, or on a link between that
// counted nothing, pauses it until its resume).
// The lost link's last trace counts from when the unit measured it, as the
// lower edge of its steady run's arrivals puts it (a reader held up delivers
// late, never early; the unit's rate is that edge's slope). At that rate, one
// count across as many wraps as agree with that time is the gap (for a 7-bit
// sequence, the one count in a window of a tenth of it plus a second and a
// half's worth for the returned link's first trace, delivered late; none
// singled out where that window is half the wrap wide or more); a number
// more on than the unit can have measured in it, with seconds of allowance for
// a link that held its traces back, is ruled out as above. Where the time
// singles out no count, or the unit goes by its wheel, the unit's count went
// on (a unit that restarted is found by the resume's load check and started
// anew, which clears all this): a 16-bit gap is the difference modulo 65536, a
// 7-bit one cannot be known (GapNotKnown: the traces after it do not stand at
// their distance).
//
// A trace a recording waits for (its resume pending) that is neither placed nor
// set aside still takes its position: it is missing before the next trace
// placed. One that no recording takes is no position.
//
// Threads: the radar's reader thread (Trace, Placed, the kept traces - on the
// user-interface thread for firmware below 6 -, Start answered, Stop, the
// Take... calls) and the user-interface thread (StartSent,
// StartNotSent, LinkBack, LinkLost, LoadChecked, Holding, StartAnswered when a
// start's answer timed out, TakeRuledOut after a link's return, GapNotKnown);
// the state is under a lock of its own.

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "radar/held_trace.h"

class TTraceNumbering {
public:
  using TClock = std::chrono::steady_clock;

  // No number known.
  static constexpr int32_t Unknown = -1;

  enum class TState : uint8_t { Stopped, AwaitingAnswer, Counting, BegunAnew, LinkBack, LinkLost };

  // How the unit measures the trace that arrives: by time at a steady rate, by
  // its wheel (at no rate), or in a way the link does not know yet (a returned
  // link's traces before the resume told the unit's mode: judged by the lost
  // link's rate, and never the start of a rate to learn).
  enum class TPace : uint8_t { Wheel, Time, NotKnown };

  // The numbers a trace carries: 0xDA's 16-bit count, 0x66's 7-bit sequence,
  // or none (old firmware).
  enum class TWidth : uint8_t { None, Sequence7, Count16 };

  // A start, or the resume of a run the unit kept on.
  enum class TStart : uint8_t { Anew, Resume };

  // A trace as it arrived, with what the reader knows of it.
  struct TArrival {
    uint16_t Number = 0;
    TWidth Width = TWidth::Count16;
    TClock::time_point At = TClock::now();
    TPace Pace = TPace::Wheel;
    // Its recording waits to resume on this link (the trace is one of its
    // positions even where it is not placed).
    bool RecordingWaits = false;
    // The reader sets it aside for that recording instead of handing it over.
    bool Aside = false;
    // A recording runs and takes what this link hands over (Run is on): a
    // count begun anew holds its traces for it.
    bool Recording = false;
  };

  // What becomes of the trace.
  enum class TVerdict : uint8_t {
    Hand,      // hand it to the recording, Missing blank traces before it
    Kept,      // kept by the numbering (set aside, or held for the load check), Missing before it
    PassOver,  // no position of any recording: the previews alone may show it
    Again,     // the same trace again: not stored; acknowledged again when AckAgain
    LeftOut    // no trace of the unit's count: neither stored nor acknowledged
  };
  // With what the numbering holds right after the trace, read under the same
  // lock: a load check on the user-interface thread may release held traces
  // a moment later.
  struct TOutcome {
    TVerdict Verdict = TVerdict::PassOver;
    int32_t Missing = 0;
    bool AckAgain = false;
    // A count begun anew was found since the last trace (told once).
    bool BegunAnew = false;
    // The last number taken as the unit's count, or Unknown.
    int32_t Last = Unknown;
    // Traces are held for the load check.
    bool Holding = false;
  };

  // A kept trace, and the positions missing just before it.
  struct TSetAside {
    int32_t MissingBefore = 0;
    std::shared_ptr<const THeldTrace> Trace;
  };

  // What a lost link leaves to the link that goes on from it.
  struct TLinkEnd {
    // The last number counted, or Unknown; when it arrived.
    int32_t Last = Unknown;
    TClock::time_point LastAt{};
    // The unit's time from one number to the next while it measured by time;
    // zero when the link did not see it do so long enough.
    TClock::duration Interval{};
    // Positions missing before the next trace placed, besides those the unit
    // numbered after Last (after the traces set aside, when there are any).
    int32_t Missing = 0;
    // The traces set aside and not handed over yet, in the order they came.
    std::vector<TSetAside> SetAside{};
    TWidth Width = TWidth::Count16;
    // The time since Last the unit measured nothing, stopped on a link that
    // went on from a lost one and lost in turn before it counted a trace; and
    // when a stop not resumed yet began (UnitStopped).
    TClock::duration PausedFor{};
    bool UnitStopped = false;
    TClock::time_point UnitStoppedAt{};
  };

  // A number the time ruled out.
  struct TRuledOut {
    int32_t Number = Unknown;
    // The number the count stays at, and the time between.
    int32_t After = Unknown;
    TClock::duration Elapsed{};
  };

  // What the reader did with a trace handed over (Hand).
  struct TPlacing {
    bool Stored = false;    // in the profile (the unit may be told)
    bool Placed = false;    // took its position, maybe over ground recorded
    bool NewPlace = false;  // a new position: the blanks before it are stored
  };

  // Makes the kept copy of the trace being judged, when the numbering keeps it.
  using TPacketOf = std::function<std::shared_ptr<THeldTrace>()>;

  // ---- events ----
  void StartSent(TStart kind = TStart::Anew);
  // The start sent did not go out after all.
  void StartNotSent();
  void StartAnswered(TClock::time_point at = TClock::now());
  TOutcome Trace(const TArrival& arrival, const TPacketOf& packet = {});
  // The link is lost: what it leaves to the next.
  TLinkEnd LinkLost();
  // This link goes on from a lost one; the traces found missing now (before
  // the first trace, once this link has one).
  int32_t LinkBack(const TLinkEnd& lost);
  void LoadChecked(bool good);
  void Stop(TClock::time_point at = TClock::now());

  // ---- the reader's report of a trace it handed over ----
  void Placed(const TPlacing& placing);
  // Positions missing before a kept trace handed over that took no new place:
  // they are missing before the next trace placed.
  void StillMissing(int32_t count);

  // ---- kept traces ----
  // Held for the load check: the reader hands nothing kept over meanwhile.
  bool Holding() const;
  std::shared_ptr<const THeldTrace> FirstKept() const;
  // The kept traces, in order; the caller's to hand over now.
  std::vector<TSetAside> TakeKept();
  // Kept traces handed back without a place count as missing (each with the
  // positions before it) before the next trace placed.
  void Unplaced(std::span<const TSetAside> traces);

  // ---- what is told ----
  TState State() const;
  // The last number taken as the unit's count, or Unknown.
  int32_t Last() const;
  // Positions missing before the next trace placed.
  int32_t Missing() const;
  // This link went on from a lost link (LinkBack with its end).
  bool Continued() const;
  // The numbers ruled out since the last call, in order.
  std::vector<TRuledOut> TakeRuledOut();
  // The gap from the lost link could not be measured: the traces after it do
  // not stand at their distance. Until the next start.
  bool GapNotKnown() const;
  // Traces held for a load check that were dropped since the last call (the
  // load was lost, or a start, a stop or the link's loss came first): traces
  // of the unit that take no position.
  int32_t TakeDroppedHeld();

private:
  // An arrival on a returned link before it learnt its lost end, to judge
  // again then.
  struct TEarly {
    TArrival Arrival;
    std::shared_ptr<THeldTrace> Trace;  // its copy, when one was made
  };
  // The number last ruled out: maybe the first of a count begun anew.
  struct TSuspect {
    int32_t Number = Unknown;
    TClock::time_point At{};
    std::shared_ptr<THeldTrace> Trace;
    bool Aside = false;
    bool Waits = false;
  };

  // The state a start sent now leaves behind, should it not go out.
  TState BeforeStartLocked() const;
  TOutcome TraceLocked(const TArrival& a, const TPacketOf& packet);
  TOutcome LiveLocked(const TArrival& a, const TPacketOf& packet);
  TOutcome FromLostEndLocked(const TArrival& a, const TPacketOf& packet);
  TOutcome BegunAnewLocked(const TArrival& a, const TPacketOf& packet);
  // The trace takes the count on by `missingNumbers` unit's numbers before it.
  TOutcome AcceptLocked(const TArrival& a, const TPacketOf& packet, int64_t missingNumbers, int64_t step);
  TOutcome RuleOutLocked(const TArrival& a, const TPacketOf& packet);
  TOutcome KeepLocked(const TArrival& a, const TPacketOf& packet, bool forLoad);
  void BeginAnewLocked(const TArrival& a, const TPacketOf& packet, int64_t missingAfterSuspect);
  // LinkBack: the number ruled out before began the unit's count anew on the
  // returned link; it takes its position (kept, or missing before the next
  // trace placed), as the count goes on from it.
  void SuspectBeganTheCountLocked();
  void ClearCountLocked();
  // Drops the held traces; counted as dropped unless they were strays.
  void DropHeldLocked(bool count = true);
  void Learn(int64_t numbers, TClock::time_point at, TPace pace);
  void StartRunLocked(TClock::time_point at);
  void AddRunPointLocked(TClock::time_point at);
  // The unit's interval by the run's lower edge (zero while too little is
  // seen), and how much later than that edge the run's last trace arrived.
  TClock::duration OwnIntervalLocked(TClock::duration* lastLate = nullptr) const;
  TClock::duration JudgingIntervalLocked(TPace pace) const;
  // The number was kept or stored in this count a moment before `at`.
  bool SeenLocked(uint16_t number, TClock::time_point at) const;
  // `aside`: set aside, not acknowledged: a copy of it is acknowledged no more
  // than it was.
  void SeeLocked(uint16_t number, TClock::time_point at, bool aside = false);
  bool SeenAsideLocked(uint16_t number) const;
  void ForgetSeenLocked();
  void AddMissing(int64_t count);
  int64_t Modulus() const;

  mutable std::mutex lock_;
  TState state_ = TState::Stopped;
  TWidth width_ = TWidth::Count16;
  int32_t last_ = Unknown;
  TClock::time_point lastAt_{};
  // The last trace was stored or held: a copy of it is acknowledged again.
  bool lastTaken_ = false;
  // It was set aside: a copy of it is the same trace, not acknowledged.
  bool lastKeptAside_ = false;
  // It was judged while its recording waited: unplaced, it takes a position.
  bool lastWaits_ = false;
  int32_t missing_ = 0;
  bool unplacedPosition_ = false;
  // The unit's rate: the steady run by time being watched, from its first
  // arrival: its numbers so far, the lower hull of its arrivals (numbers
  // into the run, seconds since its first arrival), and the mean of the
  // numbers into the run of all its arrivals.
  struct TRunPoint {
    int64_t Numbers = 0;
    double Seconds = 0;
  };
  bool timedRun_ = false;
  TClock::time_point runFrom_{};
  int64_t runNumbers_ = 0;
  std::vector<TRunPoint> runHull_;
  double runNumbersSum_ = 0;
  int64_t runArrivals_ = 0;
  // A trace the unit measured by its wheel arrived: the lost link's rate
  // tells nothing of this link's traces.
  bool wheelSeen_ = false;
  TSuspect suspect_;
  // BegunAnew: the count from before the new one.
  int32_t before_ = Unknown;
  TClock::time_point beforeAt_{};
  int32_t beforeMissing_ = 0;
  // The numbers that followed the one ruled out: told as ruled out too where
  // the count from before goes on after all.
  std::vector<TRuledOut> followers_;
  // LinkBack.
  bool lostKnown_ = false;
  bool fromLost_ = false;
  TClock::duration lostInterval_{};
  TClock::duration pausedFor_{};
  TClock::time_point unitStoppedAt_{};
  bool unitStopped_ = false;
  bool resumed_ = false;
  std::vector<TEarly> early_;
  bool judgeable_ = true;
  bool gapNotKnown_ = false;
  std::vector<TSetAside> kept_;
  // When each number was kept or stored in this count (empty: none yet), and
  // whether it was set aside then.
  std::vector<TClock::time_point> seenAt_;
  std::vector<bool> seenAside_;
  std::vector<TRuledOut> ruledOut_;
  bool begunAnewTold_ = false;
  int32_t droppedHeld_ = 0;
  // AwaitingAnswer: the state a start that does not go out leaves the link
  // in (the count a start cleared begins with the next trace).
  TState beforeStart_ = TState::Stopped;
};

// What the radar's log says of a number ruled out.
QString RuledOutSentence(const TTraceNumbering::TRuledOut& ruledOut);
