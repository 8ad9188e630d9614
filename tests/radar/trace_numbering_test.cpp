// The numbering of a unit's traces as one link sees it, cell by cell of its
// state table (radar/trace_numbering.h): each case brings the numbering into a
// state, sends it one event (and the trace after, where that shows what the
// event did) and checks the state it is in, what became of the last trace and
// what the count holds. The expected gaps are the unit's numbers that never
// reached the program, counted by hand from the numbers and times of the case.

#include "radar/held_trace.h"
#include "radar/trace_numbering.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <variant>
#include <vector>

namespace trace_numbering_test {

using TClock = TTraceNumbering::TClock;
using TState = TTraceNumbering::TState;
using TVerdict = TTraceNumbering::TVerdict;
using TPace = TTraceNumbering::TPace;
using TWidth = TTraceNumbering::TWidth;
using TStart = TTraceNumbering::TStart;
using std::chrono::milliseconds;

const TClock::time_point kStart = TClock::time_point{} + std::chrono::hours(1);

// ---- the events of a case ----
struct TSent {
  TStart kind = TStart::Anew;
};
struct TAnswered {
  int64_t ms = 0;
};
// How the reader placed a trace handed over.
enum TPlacedAs : uint8_t { pNew, pNone, pOver };
struct TArrive {
  uint16_t number;
  int64_t ms = 0;
  TPace pace = TPace::Time;
  TPlacedAs placed = pNew;
  bool waits = false;      // its recording waits to resume
  bool aside = false;      // set aside for it
  bool recording = true;   // a recording runs
  TWidth width = TWidth::Count16;
};
struct TLose {};
// The link goes on from a lost end: its last number (at lastMs), the rate it
// saw (0: none), the positions it left missing.
struct TBack {
  int32_t last;
  int64_t lastMs = 0;
  int64_t intervalUs = 0;
  int32_t missing = 0;
  TWidth width = TWidth::Count16;
};
// ... from the end the last TLose left.
struct TBackFromLost {};
struct TLoad {
  bool good;
};
struct TStopAt {
  int64_t ms = 0;
};
// The start sent did not go out.
struct TNotSent {};
using TEvent = std::variant<TSent, TAnswered, TArrive, TLose, TBack, TBackFromLost, TLoad, TStopAt, TNotSent>;

// A kept trace as the case sees it: its number and the positions missing before it.
struct TKeptSeen {
  int number;
  int32_t missingBefore;
  bool operator==(const TKeptSeen&) const = default;
};

struct TPlayed {
  TTraceNumbering::TOutcome last;  // of the last trace
  std::optional<TTraceNumbering::TOutcome> lastHand;
  TTraceNumbering::TLinkEnd end;
  int ruledOut = 0;
  bool begunAnew = false;
};

void Play(TTraceNumbering& numbering, const std::vector<TEvent>& events, TPlayed& played) {
  for (const TEvent& e : events) {
    if (const auto* sent = std::get_if<TSent>(&e)) numbering.StartSent(sent->kind);
    if (const auto* answered = std::get_if<TAnswered>(&e)) numbering.StartAnswered(kStart + milliseconds(answered->ms));
    if (const auto* a = std::get_if<TArrive>(&e)) {
      TTraceNumbering::TArrival arrival;
      arrival.Number = a->number;
      arrival.Width = a->width;
      arrival.At = kStart + milliseconds(a->ms);
      arrival.Pace = a->pace;
      arrival.RecordingWaits = a->waits;
      arrival.Aside = a->aside;
      arrival.Recording = a->recording;
      const int number = a->number;
      played.last = numbering.Trace(arrival, [number] {
        auto held = std::make_shared<THeldTrace>();
        held->Packet = {static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number)};
        return held;
      });
      if (played.last.Verdict == TVerdict::Hand) {
        played.lastHand = played.last;
        numbering.Placed({a->placed == pNew || a->placed == pOver, a->placed != pNone, a->placed == pNew});
      }
    }
    if (std::holds_alternative<TLose>(e)) played.end = numbering.LinkLost();
    if (const auto* back = std::get_if<TBack>(&e)) {
      TTraceNumbering::TLinkEnd end;
      end.Last = back->last;
      end.LastAt = kStart + milliseconds(back->lastMs);
      end.Interval = std::chrono::microseconds(back->intervalUs);
      end.Missing = back->missing;
      end.Width = back->width;
      numbering.LinkBack(end);
    }
    if (std::holds_alternative<TBackFromLost>(e)) numbering.LinkBack(played.end);
    if (const auto* load = std::get_if<TLoad>(&e)) numbering.LoadChecked(load->good);
    if (const auto* stop = std::get_if<TStopAt>(&e)) numbering.Stop(kStart + milliseconds(stop->ms));
    if (std::holds_alternative<TNotSent>(e)) numbering.StartNotSent();
    played.ruledOut += static_cast<int>(numbering.TakeRuledOut().size());
    if (std::holds_alternative<TArrive>(e)) played.begunAnew = played.last.BegunAnew || played.begunAnew;
  }
}

std::vector<TKeptSeen> KeptOf(TTraceNumbering& numbering) {
  std::vector<TKeptSeen> seen;
  for (const TTraceNumbering::TSetAside& kept : numbering.TakeKept())
    seen.push_back({kept.Trace->Packet[0] << 8 | kept.Trace->Packet[1], kept.MissingBefore});
  return seen;
}

std::vector<TEvent> Join(std::vector<TEvent> events, std::initializer_list<TEvent> more) {
  events.insert(events.end(), more);
  return events;
}

// The program's start, answered: the count runs.
const std::vector<TEvent> kCounting = {TSent{}, TAnswered{}};

// Counting, the unit measuring a trace a millisecond by time, its traces
// placed as they come, ten a delivery for 1.2 s: the link has seen its rate.
// It ends at `last` (1200 ms after kStart).
std::vector<TEvent> Watched(uint16_t last) {
  std::vector<TEvent> events = kCounting;
  for (int i = 120; i >= 0; --i) events.push_back(TArrive{static_cast<uint16_t>(last - 10 * i), 1200 - 10 * i});
  return events;
}

// The count began anew at 1 on a link that stayed, while a recording runs:
// 1 and 2 are held.
std::vector<TEvent> BegunAnew() { return Join(Watched(5000), {TArrive{1, 1205}, TArrive{2, 1206}}); }

// A returned link, its recording waiting to resume: the lost link's last was
// 1000 at kStart, a trace a millisecond.
const std::vector<TEvent> kLinkBack = {TBack{1000, 0, 1000}};

struct TCase {
  const char* cell;
  std::vector<TEvent> events;
  TState state;
  std::optional<TVerdict> verdict = std::nullopt;  // of the last trace
  // The blank traces before the last trace handed over.
  std::optional<int32_t> gap = std::nullopt;
  std::optional<int32_t> last = std::nullopt;
  std::optional<std::vector<TKeptSeen>> kept = std::nullopt;
  // Positions missing before the next trace placed.
  std::optional<int32_t> missing = std::nullopt;
  int ruledOut = 0;
  bool begunAnew = false;
  bool gapNotKnown = false;
  // Whether the last trace, the same again, is acknowledged again.
  std::optional<bool> ackAgain = std::nullopt;
};

void Check(const TCase& c) {
  SCOPED_TRACE(c.cell);
  TTraceNumbering numbering;
  TPlayed played;
  Play(numbering, c.events, played);
  EXPECT_EQ(numbering.State(), c.state);
  if (c.verdict) { EXPECT_EQ(played.last.Verdict, *c.verdict); }
  if (c.gap) {
    ASSERT_TRUE(played.lastHand.has_value()) << "no trace handed over";
    EXPECT_EQ(played.lastHand->Missing, *c.gap);
  }
  if (c.last) { EXPECT_EQ(numbering.Last(), *c.last); }
  if (c.missing) { EXPECT_EQ(numbering.Missing(), *c.missing); }
  if (c.kept) { EXPECT_EQ(KeptOf(numbering), *c.kept); }
  EXPECT_EQ(played.ruledOut, c.ruledOut);
  EXPECT_EQ(played.begunAnew, c.begunAnew);
  EXPECT_EQ(numbering.GapNotKnown(), c.gapNotKnown);
  if (c.ackAgain) { EXPECT_EQ(played.last.AckAgain, *c.ackAgain); }
}

TEST(TraceNumbering, Stopped) {
  const TCase cases[] = {
      {"stopped x start sent: the start's answer is awaited, traces meanwhile pass over",
       {TSent{}, TArrive{5}},
       TState::AwaitingAnswer,
       TVerdict::PassOver},
      {"stopped x start answered: an answer to no start of this count changes nothing",
       {TAnswered{}, TArrive{5}},
       TState::Stopped,
       TVerdict::PassOver},
      {"stopped x trace: no position and no blank", {TArrive{5}, TArrive{9}}, TState::Stopped, TVerdict::PassOver,
       std::nullopt, TTraceNumbering::Unknown, std::vector<TKeptSeen>{}, 0},
      {"stopped x trace its recording waits for: the link is back, its lost end not known yet",
       {TArrive{5, 0, TPace::NotKnown, pNone, true, true}, TArrive{8, 3, TPace::NotKnown, pNone, true, true}},
       TState::LinkBack,
       TVerdict::Kept,
       std::nullopt,
       8,
       std::vector<TKeptSeen>{{5, 0}, {8, 2}}},
      {"stopped x link lost: it leaves nothing counted", {TLose{}, TArrive{5}}, TState::LinkLost, TVerdict::PassOver,
       std::nullopt, TTraceNumbering::Unknown},
      {"stopped x link back: the first trace counts from the lost end",
       {TBack{1000}, TArrive{1401, 0, TPace::NotKnown, pNone, true}},
       TState::LinkBack,
       TVerdict::Hand,
       400},
      {"stopped x resume sent: the answer is awaited, traces meanwhile pass over",
       {TSent{TStart::Resume}, TArrive{5}},
       TState::AwaitingAnswer,
       TVerdict::PassOver},
      {"stopped x load checked good", {TLoad{true}, TArrive{5}}, TState::Stopped, TVerdict::PassOver},
      {"stopped x load checked lost", {TLoad{false}, TArrive{5}}, TState::Stopped, TVerdict::PassOver},
      {"stopped x stop", {TStopAt{}, TArrive{5}}, TState::Stopped, TVerdict::PassOver},
      // The program stops the unit it finds on a returned link before it
      // learns where the link goes on from: 1400 measured by 400 ms, the
      // resume at 900 ms, 1401 at 901 ms.
      {"stopped x stop, then the link is back: the stopped time is no time of the count",
       {TStopAt{400}, TBack{1000, 0, 1000}, TAnswered{900}, TArrive{1401, 901}},
       TState::Counting,
       TVerdict::Hand,
       400},
  };
  for (const TCase& c : cases) Check(c);
}

TEST(TraceNumbering, AwaitingTheAnswer) {
  const TCase cases[] = {
      {"awaiting x start sent again: still awaited", {TSent{}, TSent{}, TArrive{5}}, TState::AwaitingAnswer,
       TVerdict::PassOver},
      {"awaiting x start answered: a new count, its first trace counts nothing lost however high",
       {TSent{}, TAnswered{}, TArrive{28000}},
       TState::Counting,
       TVerdict::Hand,
       0,
       28000},
      {"awaiting x trace: measured before the start reached the unit, no position; the start's first counts "
       "nothing",
       {TSent{}, TArrive{30001}, TArrive{30002}, TAnswered{}, TArrive{30005}, TArrive{30008}},
       TState::Counting,
       TVerdict::Hand,
       2,
       30008},
      {"awaiting x trace of a unit numbering each start from 1: the trace from before is no first",
       {TSent{}, TArrive{400}, TAnswered{}, TArrive{1}, TArrive{2}},
       TState::Counting,
       TVerdict::Hand,
       0,
       2},
      {"awaiting x link lost: nothing counted", {TSent{}, TArrive{5}, TLose{}}, TState::LinkLost, TVerdict::PassOver,
       std::nullopt, TTraceNumbering::Unknown},
      {"awaiting x link back: no lost end for a start", {TSent{}, TBack{1000}, TAnswered{}, TArrive{1401}},
       TState::Counting, TVerdict::Hand, 0},
      {"awaiting x load checked", {TSent{}, TLoad{true}, TLoad{false}, TArrive{5}}, TState::AwaitingAnswer,
       TVerdict::PassOver},
      {"awaiting x stop", {TSent{}, TStopAt{}, TArrive{5}}, TState::Stopped, TVerdict::PassOver},
      // A start that did not go out gets no answer, and no wait for one: the
      // link is as before it, or traces would pass over for good.
      {"awaiting x start not sent, from stopped: stopped again", {TSent{}, TNotSent{}, TArrive{5}}, TState::Stopped,
       TVerdict::PassOver},
      {"awaiting x start not sent, from counting: the start's new count begins with the next trace",
       Join(Watched(5000), {TSent{}, TNotSent{}, TArrive{5003, 1203}, TArrive{5005, 1205}}),
       TState::Counting,
       TVerdict::Hand,
       1,
       5005},
      {"awaiting x resume not sent, from a count begun anew: the new count runs on, its held traces gone",
       Join(BegunAnew(), {TSent{TStart::Resume}, TNotSent{}, TArrive{4, 1208}}),
       TState::Counting,
       TVerdict::Hand,
       1,
       4,
       std::vector<TKeptSeen>{},
       std::nullopt,
       1,
       true},
      {"awaiting x start not sent after a second start: the first start's answer is still awaited",
       {TSent{}, TSent{}, TNotSent{}, TArrive{5}},
       TState::AwaitingAnswer,
       TVerdict::PassOver},
  };
  for (const TCase& c : cases) Check(c);
}

TEST(TraceNumbering, CountingEvents) {
  const TCase cases[] = {
      {"counting x start sent: the count is cleared, the start's answer awaited",
       Join(Watched(5000), {TSent{}, TArrive{5001, 1201}}),
       TState::AwaitingAnswer,
       TVerdict::PassOver,
       std::nullopt,
       TTraceNumbering::Unknown},
      {"counting x resume sent: the count runs on",
       Join(Watched(5000), {TSent{TStart::Resume}, TArrive{5003, 1203}}),
       TState::Counting,
       TVerdict::Hand,
       2},
      {"counting x start answered: nothing changes", Join(Watched(5000), {TAnswered{}, TArrive{5002, 1202}}),
       TState::Counting, TVerdict::Hand, 1},
      {"counting x link lost", Join(Watched(5000), {TLose{}, TArrive{5001, 1201}}), TState::LinkLost,
       TVerdict::PassOver},
      {"counting x link back: no lost end for a running count",
       Join(Watched(5000), {TBack{100, 0, 1000}, TArrive{5001, 1201}}),
       TState::Counting,
       TVerdict::Hand,
       0},
      {"counting x load checked good", Join(Watched(5000), {TLoad{true}, TArrive{5001, 1201}}), TState::Counting,
       TVerdict::Hand, 0},
      {"counting x load checked lost", Join(Watched(5000), {TLoad{false}, TArrive{5001, 1201}}), TState::Counting,
       TVerdict::Hand, 0},
      {"counting x stop: what comes after passes over", Join(Watched(5000), {TStopAt{}, TArrive{5001, 1201}}),
       TState::Stopped, TVerdict::PassOver},
      {"counting x resume not sent: the count runs on",
       Join(Watched(5000), {TSent{TStart::Resume}, TNotSent{}, TArrive{5003, 1203}}),
       TState::Counting,
       TVerdict::Hand,
       2},
  };
  for (const TCase& c : cases) Check(c);
}

// Counting x trace: the live judgement.
TEST(TraceNumbering, CountingJudgesEachTraceLive) {
  const TCase cases[] = {
      {"consecutive traces", Join(kCounting, {TArrive{5}, TArrive{6}, TArrive{7}}), TState::Counting,
       TVerdict::Hand, 0, 7},
      {"two numbers skipped", Join(kCounting, {TArrive{5}, TArrive{8}}), TState::Counting, TVerdict::Hand, 2, 8},
      {"a trace no recording took is no position",
       Join(kCounting, {TArrive{5}, TArrive{6, 0, TPace::Time, pNone, false, false, false}, TArrive{7}}),
       TState::Counting,
       TVerdict::Hand,
       0},
      {"one placed over ground recorded leaves the numbers missing before it missing",
       Join(kCounting, {TArrive{5}, TArrive{8, 0, TPace::Wheel, pOver}, TArrive{9, 0, TPace::Wheel}}),
       TState::Counting,
       TVerdict::Hand,
       2},
      {"the same number again: a copy, acknowledged again", Join(kCounting, {TArrive{5}, TArrive{5}}),
       TState::Counting, TVerdict::Again, std::nullopt, 5},
      {"a number already stored comes again later: a copy, never a new count",
       Join(Watched(5000), {TArrive{4940, 1201}, TArrive{5001, 1202}}),
       TState::Counting,
       TVerdict::Hand,
       0,
       5001},
      {"a count begun anew at numbers stored seconds before: no copies",
       Join(Watched(5000), {TArrive{5001, 5000}, TArrive{4000, 5001}, TArrive{4001, 5002}}),
       TState::BegunAnew,
       TVerdict::Kept,
       std::nullopt,
       4001,
       std::vector<TKeptSeen>{{4000, 0}, {4001, 0}},
       std::nullopt,
       1,
       true},
      {"a count begun anew at numbers stored a moment before: the copy's next follows it",
       Join(Watched(5000), {TArrive{3800, 1201}, TArrive{3801, 1202}}),
       TState::BegunAnew,
       TVerdict::Kept,
       std::nullopt,
       3801,
       std::vector<TKeptSeen>{{3800, 0}, {3801, 0}},
       std::nullopt,
       0,
       true},
      {"copies of stored traces in a row, then the unit's own: the count goes on",
       Join(Watched(5000), {TArrive{4940, 1201}, TArrive{4941, 1201}, TArrive{5001, 1202}}),
       TState::Counting,
       TVerdict::Hand,
       0,
       5001,
       std::vector<TKeptSeen>{},
       0,
       1,
       true},
      {"traces lost on a link that stays", Join(Watched(5000), {TArrive{5004, 1204}}), TState::Counting,
       TVerdict::Hand, 3},
      {"a wrap with lost traces the time agrees with", Join(Watched(65530), {TArrive{3, 1209}}), TState::Counting,
       TVerdict::Hand, 8, 3},
      {"a link held up a whole count's time: the count went on",
       Join(Watched(5000), {TArrive{5001, 1200 + 65536}}),
       TState::Counting,
       TVerdict::Hand,
       0},
      {"a stray 3000 behind: left out, no blank; the unit's next is judged against the count",
       Join(Watched(5000), {TArrive{2000, 1201}, TArrive{5001, 1202}}),
       TState::Counting,
       TVerdict::Hand,
       0,
       5001,
       std::nullopt,
       std::nullopt,
       1},
      {"a stray 20000 ahead", Join(Watched(5000), {TArrive{25000, 1201}}), TState::Counting, TVerdict::LeftOut,
       std::nullopt, 5000, std::nullopt, std::nullopt, 1},
      {"a stray 1500 ahead at once: more than the rate allows, with no allowance for a link that held traces back",
       Join(Watched(5000), {TArrive{6501, 1200}, TArrive{5001, 1201}}),
       TState::Counting,
       TVerdict::Hand,
       0,
       5001,
       std::nullopt,
       std::nullopt,
       1},
      {"a stray 10 behind", Join(Watched(5000), {TArrive{4991, 1201}, TArrive{5001, 1202}}), TState::Counting,
       TVerdict::Hand, 0, 5001, std::nullopt, std::nullopt, 1},
      {"the stray comes again", Join(Watched(5000), {TArrive{25000, 1201}, TArrive{25000, 1201}}),
       TState::Counting, TVerdict::LeftOut, std::nullopt, 5000, std::nullopt, std::nullopt, 1},
      {"two strays in a row: the unit's next continues the count from before them",
       Join(Watched(5000), {TArrive{25000, 1201}, TArrive{25001, 1201}, TArrive{5001, 1202}, TArrive{5002, 1203}}),
       TState::Counting,
       TVerdict::Hand,
       0,
       5002,
       std::vector<TKeptSeen>{},
       0,
       2,
       true},
      {"the count begun anew during a recording: its traces held for the load check",
       BegunAnew(),
       TState::BegunAnew,
       TVerdict::Kept,
       std::nullopt,
       2,
       std::vector<TKeptSeen>{{1, 0}, {2, 0}},
       std::nullopt,
       1,
       true},
      {"the count begun anew while nothing records: the count is the new one",
       Join(Watched(5000), {TArrive{1, 1205, TPace::Time, pNone, false, false, false},
                            TArrive{2, 1206, TPace::Time, pNone, false, false, false},
                            TArrive{3, 1207, TPace::Time, pNone, false, false, false}}),
       TState::Counting,
       TVerdict::Hand,
       0,
       3,
       std::nullopt,
       std::nullopt,
       1,
       true},
      {"without the time a later number follows", Join(kCounting, {TArrive{5, 0, TPace::Wheel},
                                                                    TArrive{28000, 0, TPace::Wheel}}),
       TState::Counting, TVerdict::Hand, 27994},
      {"without the time a number just past the wrap follows",
       Join(kCounting, {TArrive{65530, 0, TPace::Wheel}, TArrive{3, 9, TPace::Wheel}}),
       TState::Counting,
       TVerdict::Hand,
       8},
      {"without the time a number well behind begins the count anew",
       Join(kCounting, {TArrive{900, 0, TPace::Wheel}, TArrive{1, 9, TPace::Wheel}}),
       TState::BegunAnew,
       TVerdict::Kept,
       std::nullopt,
       1,
       std::vector<TKeptSeen>{{1, 0}},
       std::nullopt,
       0,
       true},
      {"a 7-bit sequence: the same number again is a copy",
       Join(kCounting, {TArrive{5, 0, TPace::Time, pNew, false, false, true, TWidth::Sequence7},
                        TArrive{5, 1, TPace::Time, pNew, false, false, true, TWidth::Sequence7}}),
       TState::Counting,
       TVerdict::Again},
      {"a 7-bit sequence on a link that stays measures no gap",
       Join(kCounting, {TArrive{5, 0, TPace::Time, pNew, false, false, true, TWidth::Sequence7},
                        TArrive{9, 1, TPace::Time, pNew, false, false, true, TWidth::Sequence7}}),
       TState::Counting,
       TVerdict::Hand,
       0},
      {"no numbers: each trace stands as it comes",
       Join(kCounting, {TArrive{0, 0, TPace::Time, pNew, false, false, true, TWidth::None},
                        TArrive{0, 1, TPace::Time, pNew, false, false, true, TWidth::None}}),
       TState::Counting,
       TVerdict::Hand,
       0},
  };
  for (const TCase& c : cases) Check(c);
}

TEST(TraceNumbering, BegunAnewHoldsItsTracesForTheLoadCheck) {
  const TCase cases[] = {
      {"begun anew x start sent: the held traces go", Join(BegunAnew(), {TSent{}}), TState::AwaitingAnswer,
       std::nullopt, std::nullopt, TTraceNumbering::Unknown, std::vector<TKeptSeen>{}, std::nullopt, 1, true},
      {"begun anew x resume sent: the held traces go, the answer is awaited",
       Join(BegunAnew(), {TSent{TStart::Resume}, TArrive{3, 1207}}),
       TState::AwaitingAnswer,
       TVerdict::PassOver,
       std::nullopt,
       2,
       std::vector<TKeptSeen>{},
       std::nullopt,
       1,
       true},
      {"begun anew x start answered: nothing changes", Join(BegunAnew(), {TAnswered{}}), TState::BegunAnew,
       std::nullopt, std::nullopt, 2, std::vector<TKeptSeen>{{1, 0}, {2, 0}}, std::nullopt, 1, true},
      {"begun anew x trace that follows the new count: held, with the numbers missing before it",
       Join(BegunAnew(), {TArrive{5, 1209}}),
       TState::BegunAnew,
       TVerdict::Kept,
       std::nullopt,
       5,
       std::vector<TKeptSeen>{{1, 0}, {2, 0}, {5, 2}},
       std::nullopt,
       1,
       true},
      {"begun anew x a held trace sent again: the same trace, never a new count",
       Join(BegunAnew(), {TArrive{3, 1207}, TArrive{1, 1507}, TArrive{2, 1507}, TArrive{4, 1508}}),
       TState::BegunAnew,
       TVerdict::Kept,
       std::nullopt,
       4,
       std::vector<TKeptSeen>{{1, 0}, {2, 0}, {3, 0}, {4, 0}},
       std::nullopt,
       1,
       true},
      {"begun anew x a trace that continues the count from before: the new count was strays",
       Join(Watched(5000), {TArrive{25000, 1201}, TArrive{25001, 1201}, TArrive{5001, 1202}}),
       TState::Counting,
       TVerdict::Hand,
       0,
       5001,
       std::vector<TKeptSeen>{},
       std::nullopt,
       2,
       true},
      {"begun anew x a trace of neither count: left out",
       Join(BegunAnew(), {TArrive{40000, 1207}}),
       TState::BegunAnew,
       TVerdict::LeftOut,
       std::nullopt,
       2,
       std::nullopt,
       std::nullopt,
       2,
       true},
      {"begun anew x link lost: what it leaves is the new count's, the held traces go",
       Join(BegunAnew(), {TLose{}, TBackFromLost{}}),
       TState::LinkLost,
       std::nullopt,
       std::nullopt,
       2,
       std::vector<TKeptSeen>{},
       std::nullopt,
       1,
       true},
      {"begun anew x link back: no lost end for a running count", Join(BegunAnew(), {TBack{100}}),
       TState::BegunAnew, std::nullopt, std::nullopt, 2, std::nullopt, std::nullopt, 1, true},
      {"begun anew x load checked good: the held traces are the unit's, no blank before the first",
       Join(BegunAnew(), {TArrive{3, 1207}, TLoad{true}}),
       TState::Counting,
       std::nullopt,
       std::nullopt,
       3,
       std::vector<TKeptSeen>{{1, 0}, {2, 0}, {3, 0}},
       0,
       1,
       true},
      {"begun anew x load checked good, then the count goes on",
       Join(BegunAnew(), {TArrive{3, 1207}, TLoad{true}, TArrive{5, 1209}}),
       TState::Counting,
       TVerdict::Hand,
       1,
       5,
       std::nullopt,
       std::nullopt,
       1,
       true},
      {"begun anew x load checked lost: measured with the defaults, the held traces go",
       Join(BegunAnew(), {TLoad{false}, TArrive{3, 1207}}),
       TState::Stopped,
       TVerdict::PassOver,
       std::nullopt,
       std::nullopt,
       std::vector<TKeptSeen>{},
       std::nullopt,
       1,
       true},
      {"begun anew x stop: the held traces go", Join(BegunAnew(), {TStopAt{1210}}), TState::Stopped, std::nullopt,
       std::nullopt, std::nullopt, std::vector<TKeptSeen>{}, std::nullopt, 1, true},
  };
  for (const TCase& c : cases) Check(c);
}

// A trace on a returned link, its recording waiting to resume.
TArrive Back(uint16_t number, int64_t ms, TPace pace = TPace::NotKnown, bool aside = false) {
  return TArrive{number, ms, pace, pNone, true, aside, false};
}
TArrive Back7(uint16_t number, int64_t ms, TPace pace = TPace::Time) {
  return TArrive{number, ms, pace, pNone, true, false, false, TWidth::Sequence7};
}

TEST(TraceNumbering, LinkBackEvents) {
  const TCase cases[] = {
      {"link back x start sent: a new count, what was kept goes",
       Join(kLinkBack, {Back(1401, 400, TPace::NotKnown, true), TSent{}}),
       TState::AwaitingAnswer,
       std::nullopt,
       std::nullopt,
       TTraceNumbering::Unknown,
       std::vector<TKeptSeen>{}},
      {"link back x resume sent: the run goes on", Join(kLinkBack, {TSent{TStart::Resume}, Back(1401, 400)}),
       TState::LinkBack, TVerdict::Hand, 400},
      {"link back x resume answered: the next trace is counted and the link counts as any",
       Join(kLinkBack, {TSent{TStart::Resume}, TAnswered{300}, TArrive{1401, 400}}),
       TState::Counting,
       TVerdict::Hand,
       400},
      {"link back x link lost before a trace: what it leaves is the lost end and what it kept",
       Join(kLinkBack, {TLose{}, TBackFromLost{}}),
       TState::LinkLost,
       std::nullopt,
       std::nullopt,
       1000},
      {"link back x link back once more: a link goes on from one lost link only",
       Join(kLinkBack, {TBack{10}, Back(1401, 400)}),
       TState::LinkBack,
       TVerdict::Hand,
       400},
      {"link back x load checked", Join(kLinkBack, {TLoad{true}, TLoad{false}, Back(1401, 400)}),
       TState::LinkBack, TVerdict::Hand, 400},
      // Stopped on the returned link 400 ms after the lost link's last (1400
      // measured), resumed at 900 ms: 1401 comes at 901 ms, 401 ms of the
      // unit's measuring later, as the count agrees.
      {"link back x stop: the unit measures nothing until its resume",
       Join({TBack{1000, 0, 1000}}, {TStopAt{400}, TAnswered{900}, TArrive{1401, 901}}),
       TState::Counting,
       TVerdict::Hand,
       400},
  };
  for (const TCase& c : cases) Check(c);
}

// Link back x trace: the first trace of the unit's judged from the lost end.
TEST(TraceNumbering, LinkBackJudgesItsFirstTraceFromTheLostEnd) {
  const TCase cases[] = {
      {"an outage across the wrap, 34.734 s at 1 ms", {TBack{62956, 0, 1000}, Back(32154, 34734)},
       TState::LinkBack, TVerdict::Hand, 34733},
      {"the same numbers after twice as long: two wraps",
       {TBack{62956, 0, 1000}, Back(32154, 34734 + 65536)},
       TState::LinkBack,
       TVerdict::Hand,
       34733 + 65536},
      {"the lost link left positions missing: they add", {TBack{1000, 0, 1000, 3}, Back(1401, 400)},
       TState::LinkBack, TVerdict::Hand, 403},
      {"traces that came before the resume keep their positions",
       {TBack{1000}, Back(1401, 1), Back(1402, 2), Back(1403, 3), Back(1404, 4)},
       TState::LinkBack,
       TVerdict::Hand,
       400 + 3},
      {"traces set aside each take the numbers missing before them",
       {TBack{1000}, Back(1401, 1, TPace::NotKnown, true), Back(1405, 2, TPace::NotKnown, true)},
       TState::LinkBack,
       TVerdict::Kept,
       std::nullopt,
       1405,
       std::vector<TKeptSeen>{{1401, 400}, {1405, 3}}},
      {"the lost link's last comes again", {TBack{1000, 0, 1000}, Back(1000, 10)}, TState::LinkBack,
       TVerdict::Again},
      {"by the wheel across the wrap: the count went on, the difference modulo 65536",
       {TBack{65200, 0, 0}, Back(166, 3000, TPace::Wheel)},
       TState::LinkBack,
       TVerdict::Hand,
       65536 - 65200 + 166 - 1},
      {"the rate never seen, across the wrap: the count went on", {TBack{62956, 0, 0}, Back(32154, 34734)},
       TState::LinkBack, TVerdict::Hand, 34733},
      {"by time, fewer numbers than any count the time agrees with: the count went on",
       {TBack{62956, 0, 1000}, Back(32154, 60000)},
       TState::LinkBack,
       TVerdict::Hand,
       34733},
      {"a number 20000 on after 4 s at 1 ms is ruled out; the unit's next measures the gap",
       {TBack{1000, 0, 1000}, Back(21000, 4000), Back(5001, 4001)},
       TState::LinkBack,
       TVerdict::Hand,
       4000,
       5001,
       std::nullopt,
       std::nullopt,
       1},
      {"a number 3000 behind first on a returned link is ruled out",
       {TBack{10000, 0, 1000}, Back(8369, 1369), Back(11369, 1370)},
       TState::LinkBack,
       TVerdict::Hand,
       1368,
       11369,
       std::nullopt,
       std::nullopt,
       1},
      {"the unit's numbers follow the one ruled out: its count began anew there, the gap before not known",
       {TBack{62956, 0, 1000}, Back(32154, 2000, TPace::NotKnown, true), Back(32155, 2001, TPace::NotKnown, true)},
       TState::LinkBack,
       TVerdict::Kept,
       std::nullopt,
       32155,
       std::vector<TKeptSeen>{{32154, 0}, {32155, 0}},
       std::nullopt,
       1,
       true,
       true},
      {"a stray as the second trace of a returned link, judged live by the lost link's rate",
       {TBack{1000, 0, 1000}, Back(5001, 4001, TPace::Time), Back(25001, 4002, TPace::Time),
        Back(5002, 4003, TPace::Time)},
       TState::LinkBack,
       TVerdict::Hand,
       4000 + 1,
       5002,
       std::nullopt,
       std::nullopt,
       1},
      // 1401 and 1402 waited unplaced; the count began anew at 7 on the
      // returned link: 7 takes its position, and 8 counts on from it.
      {"a count begun anew on the returned link after its first traces: it goes on from its first",
       {TBack{1000, 0, 1000}, Back(1401, 400, TPace::Time), Back(1402, 401, TPace::Time), Back(7, 402, TPace::Time),
        Back(8, 403, TPace::Time)},
       TState::LinkBack,
       TVerdict::Hand,
       400 + 1 + 1 + 1,
       8,
       std::nullopt,
       std::nullopt,
       1,
       true},
      // A 7-bit sequence, a trace every 100 ms: 50 the lost link's last.
      {"7-bit, 6.1 s: the time singles out the count", {TBack{50, 0, 100000, 0, TWidth::Sequence7}, Back7(111, 6100)},
       TState::LinkBack, TVerdict::Hand, 60},
      {"7-bit, 30.1 s: across two wraps",
       {TBack{50, 0, 100000, 0, TWidth::Sequence7}, Back7((50 + 301) % 128, 30100)},
       TState::LinkBack,
       TVerdict::Hand,
       300},
      {"7-bit, a stop answered 6.2 s in and the resume at 7.0 s: the unit measured 6.3 s",
       {TBack{50, 0, 100000, 0, TWidth::Sequence7}, TStopAt{6200}, TAnswered{7000}, Back7(113, 7100)},
       TState::Counting,
       TVerdict::Hand,
       62},
      {"7-bit by the wheel: the gap cannot be known",
       {TBack{50, 0, 100000, 0, TWidth::Sequence7}, Back7(111, 6100, TPace::Wheel)},
       TState::LinkBack,
       TVerdict::Hand,
       0,
       std::nullopt,
       std::nullopt,
       std::nullopt,
       0,
       false,
       true},
      // The returned link's first trace reached the program late, as a
      // loaded machine's reader takes it: the count is singled out all the same.
      {"7-bit, 6.1 s, the first trace back 0.7 s late", {TBack{50, 0, 100000, 0, TWidth::Sequence7}, Back7(111, 6800)},
       TState::LinkBack, TVerdict::Hand, 60},
      {"7-bit, 30.1 s, the first trace back 1.4 s late",
       {TBack{50, 0, 100000, 0, TWidth::Sequence7}, Back7((50 + 301) % 128, 31500)},
       TState::LinkBack,
       TVerdict::Hand,
       300},
      {"7-bit, 6.1 s, a number no count the time allows ends at: the gap cannot be known",
       {TBack{50, 0, 100000, 0, TWidth::Sequence7}, Back7((50 + 125) % 128, 6100)},
       TState::LinkBack,
       TVerdict::Hand,
       0,
       std::nullopt,
       std::nullopt,
       std::nullopt,
       0,
       false,
       true},
      // At 100 traces a second the delivery's part alone is more than half
      // the wrap: two counts could fit.
      {"7-bit, 100 traces a second: the gap cannot be known",
       {TBack{50, 0, 10000, 0, TWidth::Sequence7}, Back7((50 + 611) % 128, 6110)},
       TState::LinkBack,
       TVerdict::Hand,
       0,
       std::nullopt,
       std::nullopt,
       std::nullopt,
       0,
       false,
       true},
      {"7-bit, the rate never seen: the gap cannot be known",
       {TBack{50, 0, 0, 0, TWidth::Sequence7}, Back7(111, 6100)},
       TState::LinkBack,
       TVerdict::Hand,
       0,
       std::nullopt,
       std::nullopt,
       std::nullopt,
       0,
       false,
       true},
  };
  for (const TCase& c : cases) Check(c);
}

// Link back x trace, the unit sending a trace set aside again (its
// acknowledgement never came): the same trace, kept once and not acknowledged,
// by time as by the wheel.
TEST(TraceNumbering, ATraceKeptComesAgainAsTheSameTrace) {
  const TCase cases[] = {
      {"set aside, sent again at once: kept once",
       {TBack{1000}, Back(1401, 1, TPace::NotKnown, true), Back(1401, 2, TPace::NotKnown, true),
        Back(1402, 3, TPace::NotKnown, true)},
       TState::LinkBack,
       TVerdict::Kept,
       std::nullopt,
       1402,
       std::vector<TKeptSeen>{{1401, 400}, {1402, 0}}},
      {"set aside, sent again at once: not acknowledged",
       {TBack{1000}, Back(1401, 1, TPace::NotKnown, true), Back(1401, 2, TPace::NotKnown, true)},
       TState::LinkBack,
       TVerdict::Again,
       std::nullopt,
       1401,
       std::vector<TKeptSeen>{{1401, 400}},
       std::nullopt,
       0,
       false,
       false,
       false},
      {"set aside, sent again after the next, by time: no number ruled out",
       {TBack{1000, 0, 1000}, Back(1401, 401, TPace::Time, true), Back(1402, 402, TPace::Time, true),
        Back(1401, 403, TPace::Time, true), Back(1403, 404, TPace::Time, true)},
       TState::LinkBack,
       TVerdict::Kept,
       std::nullopt,
       1403,
       std::vector<TKeptSeen>{{1401, 400}, {1402, 0}, {1403, 0}}},
      {"set aside, sent again after the next, by the wheel: no count begun anew",
       {TBack{1000}, Back(1401, 1, TPace::Wheel, true), Back(1402, 2, TPace::Wheel, true),
        Back(1401, 3, TPace::Wheel, true), Back(1403, 4, TPace::Wheel, true)},
       TState::LinkBack,
       TVerdict::Kept,
       std::nullopt,
       1403,
       std::vector<TKeptSeen>{{1401, 400}, {1402, 0}, {1403, 0}}},
      {"the first of a count begun anew on the returned link, sent again after the next",
       {TBack{62956, 0, 1000}, Back(32154, 2000, TPace::NotKnown, true), Back(32155, 2001, TPace::NotKnown, true),
        Back(32154, 2002, TPace::NotKnown, true)},
       TState::LinkBack,
       TVerdict::Again,
       std::nullopt,
       32155,
       std::vector<TKeptSeen>{{32154, 0}, {32155, 0}},
       std::nullopt,
       1,
       true,
       true,
       false},
  };
  for (const TCase& c : cases) Check(c);
}

// What the reader needs of a trace (a count begun anew, the number it began
// at, traces held for the load check) comes with its outcome, as the trace
// left the numbering: a load check the user-interface thread ends right after
// the trace does not hide that the trace began a count anew and was held.
TEST(TraceNumbering, TheOutcomeTellsWhatItsTraceLeftWhateverComesAfterIt) {
  struct TOutcomeCase {
    const char* what;
    std::vector<TEvent> before;
    TArrive trace;
    std::vector<TEvent> after;  // before the outcome is read
    bool begunAnew;
    bool holding;
    int32_t last;
  };
  const TOutcomeCase cases[] = {
      // By time, 1 is ruled out; 2 follows it: the count began anew at 1.
      {"the trace that tells the count began anew, the load checked good at once",
       Join(Watched(5000), {TArrive{1, 1205}}), TArrive{2, 1206}, {TLoad{true}}, true, true, 2},
      {"the trace that tells the count began anew, the load checked lost at once",
       Join(Watched(5000), {TArrive{1, 1205}}), TArrive{2, 1206}, {TLoad{false}}, true, true, 2},
      {"a later trace of the new count, the load checked good at once", BegunAnew(), TArrive{3, 1207},
       {TLoad{true}}, false, true, 3},
      {"begun anew while nothing records: nothing held",
       Join(Watched(5000), {TArrive{1, 1205, TPace::Time, pNone, false, false, false}}),
       TArrive{2, 1206, TPace::Time, pNone, false, false, false}, {}, true, false, 2},
      {"the count goes on", Watched(5000), TArrive{5001, 1201}, {TLoad{true}}, false, false, 5001},
  };
  for (const TOutcomeCase& c : cases) {
    SCOPED_TRACE(c.what);
    TTraceNumbering numbering;
    TPlayed played;
    Play(numbering, Join(c.before, {c.trace}), played);
    const TTraceNumbering::TOutcome outcome = played.last;
    Play(numbering, c.after, played);
    EXPECT_EQ(outcome.BegunAnew, c.begunAnew);
    EXPECT_EQ(outcome.Holding, c.holding);
    EXPECT_EQ(outcome.Last, c.last);
  }
}

// Link back x link back, the end learnt after the link's own traces: they are
// judged again from it, as if the link had known it from the start: a stray
// among them, wherever it came, takes no place and measures no gap.
TEST(TraceNumbering, LinkBackJudgesAgainWhatCameBeforeItsLostEnd) {
  for (const TPace pace : {TPace::NotKnown, TPace::Time}) {
    for (size_t strayAt : {size_t{0}, size_t{1}, size_t{2}}) {
      for (uint16_t stray : {uint16_t{501}, uint16_t{25001}}) {
        SCOPED_TRACE(testing::Message() << "stray " << stray << " at " << strayAt);
        std::vector<uint16_t> numbers = {5001, 5002, 5003};
        numbers.insert(numbers.begin() + static_cast<std::ptrdiff_t>(strayAt), stray);
        std::vector<TEvent> events;
        int64_t ms = 4001;
        for (const uint16_t number : numbers) events.push_back(Back(number, ms++, pace, true));
        events.push_back(TBack{1000, 0, 1000});
        Check({"the stray dropped, the unit's traces at their numbers' places", events, TState::LinkBack,
               std::nullopt, std::nullopt, 5003, std::vector<TKeptSeen>{{5001, 4000}, {5002, 0}, {5003, 0}}, 0, 1});
      }
    }
  }
  // Learnt after one of them was placed: the gap between the links cannot be
  // known; the link's own count goes on.
  Check({"placed, then the lost end learnt",
         {TArrive{1401, 1, TPace::NotKnown, pNew, true}, TBack{1000}, TArrive{1403, 3, TPace::NotKnown, pNew, true}},
         TState::LinkBack,
         TVerdict::Hand,
         1,
         1403,
         std::nullopt,
         std::nullopt,
         0,
         false,
         true});
  // Learnt after traces left unplaced (the unit keeps them): they stand at
  // their positions.
  Check({"left unplaced, judged again",
         {Back(1401, 1), Back(1402, 2), TBack{1000}, Back(1403, 3)},
         TState::LinkBack,
         TVerdict::Hand,
         400 + 2});
}

TEST(TraceNumbering, LinkLostPassesEverythingOver) {
  const std::vector<TEvent> lost = Join(Watched(5000), {TLose{}});
  const TCase cases[] = {
      {"link lost x start sent", Join(lost, {TSent{}, TAnswered{}, TArrive{5001, 1201}}), TState::LinkLost,
       TVerdict::PassOver, std::nullopt, 5000},
      {"link lost x trace", Join(lost, {TArrive{5001, 1201}}), TState::LinkLost, TVerdict::PassOver},
      {"link lost x link lost", Join(lost, {TLose{}}), TState::LinkLost},
      {"link lost x link back", Join(lost, {TBack{100}}), TState::LinkLost},
      {"link lost x load checked", Join(lost, {TLoad{true}, TLoad{false}}), TState::LinkLost},
      {"link lost x stop", Join(lost, {TStopAt{}}), TState::LinkLost},
  };
  for (const TCase& c : cases) Check(c);
}

// What a link leaves to the next: its last number, when it came, and the rate
// it saw, once it saw enough of it by time, the positions it left missing and
// what it kept; the next link counts an outage across the wrap by it, however
// often the link dropped in between before a trace was placed.
// A unit measuring its trace n at n x 100 ms, delivered as a loaded machine's
// reader takes them: the first 0.8 s late, those of seconds 2 to 3 together
// at 3.0 s, the last three together 1.2 s late.
std::vector<TEvent> RunDeliveredLate(TWidth width) {
  std::vector<TEvent> events = kCounting;
  for (int n = 0; n <= 80; ++n) {
    int64_t at = 100 * n;
    if (n == 0) at = 800;
    if (n >= 20 && n < 30) at = 3000;
    if (n >= 78) at = 9200;
    const auto number = static_cast<uint16_t>(width == TWidth::Sequence7 ? n % 128 : 1000 + n);
    events.push_back(TArrive{number, at, TPace::Time, pNew, false, false, true, width});
  }
  return events;
}

// The unit's rate is the lower edge of its arrivals, and the lost link's
// last trace counts from when the unit measured it: late deliveries move
// neither.
TEST(TraceNumbering, ALinksReaderHeldUpMovesNeitherTheRateNorTheLostEnd) {
  TTraceNumbering run;
  TPlayed played;
  Play(run, Join(RunDeliveredLate(TWidth::Count16), {TLose{}}), played);
  EXPECT_EQ(played.end.Last, 1080);
  EXPECT_EQ(played.end.Interval, milliseconds(100)) << "the lower edge's slope";
  EXPECT_EQ(played.end.LastAt, kStart + milliseconds(8000)) << "when the unit measured trace 80";

  // 7-bit, lost after trace 80 (measured at 8.0 s), back with trace 381
  // measured at 38.1 s and delivered 1.0 s late: 300 measured meanwhile.
  // By the run's first and last arrivals (90 ms a trace from 0.8 s to 8.0 s)
  // the time would single out no count.
  TTraceNumbering seven;
  TPlayed back;
  std::vector<TEvent> events = RunDeliveredLate(TWidth::Sequence7);
  events.pop_back();
  events.pop_back();
  events.pop_back();
  events.push_back(TArrive{78, 7800, TPace::Time, pNew, false, false, true, TWidth::Sequence7});
  events.push_back(TArrive{79, 7900, TPace::Time, pNew, false, false, true, TWidth::Sequence7});
  events.push_back(TArrive{80, 8000, TPace::Time, pNew, false, false, true, TWidth::Sequence7});
  Play(seven, Join(events, {TLose{}}), back);
  TTraceNumbering next;
  next.LinkBack(back.end);
  TPlayed after;
  Play(next, {Back7(381 % 128, 39100)}, after);
  EXPECT_EQ(after.last.Verdict, TVerdict::Hand);
  EXPECT_EQ(after.last.Missing, 300);
  EXPECT_FALSE(next.GapNotKnown());
}

TEST(TraceNumbering, ALinkLeavesItsCountToTheNext) {
  TTraceNumbering watched;
  TPlayed played;
  Play(watched, Join(Watched(62956), {TArrive{62957, 1201, TPace::Time, pNone, true}}), played);
  const TTraceNumbering::TLinkEnd end = watched.LinkLost();
  EXPECT_EQ(end.Last, 62957);
  EXPECT_EQ(end.LastAt, kStart + milliseconds(1201));
  EXPECT_EQ(end.Interval, std::chrono::microseconds(1000));
  EXPECT_EQ(end.Missing, 1) << "62957 came while its recording waited";

  TTraceNumbering::TLinkEnd chained = end;
  for (int k = 0; k < 3; ++k) {
    TTraceNumbering between;
    between.LinkBack(chained);
    chained = between.LinkLost();
    EXPECT_EQ(chained.Interval, std::chrono::microseconds(1000)) << "the first link's rate goes on";
    EXPECT_EQ(chained.Last, 62957);
    EXPECT_EQ(chained.Missing, 1);
  }
  TTraceNumbering next;
  EXPECT_EQ(next.LinkBack(chained), 1);
  TPlayed after;
  Play(next, {Back(32154, 1201 + 34733)}, after);
  EXPECT_EQ(after.last.Missing, 34732 + 1);

  TTraceNumbering briefly;
  Play(briefly, Join(kCounting, {TArrive{1, 0}, TArrive{500, 400}}), played);
  EXPECT_EQ(briefly.LinkLost().Interval, TClock::duration::zero()) << "less than a second seen";
  TTraceNumbering byWheel;
  Play(byWheel, Join(Watched(5000), {TArrive{5010, 1210, TPace::Wheel}}), played);
  EXPECT_EQ(byWheel.LinkLost().Interval, TClock::duration::zero()) << "no rate once the wheel moves it";
  TTraceNumbering beforeAStart;
  Play(beforeAStart, Join(kCounting, {TArrive{1, 0, TPace::NotKnown}, TArrive{2000, 1500, TPace::NotKnown},
                                      TArrive{2001, 1501, TPace::NotKnown}}),
       played);
  EXPECT_EQ(beforeAStart.LinkLost().Interval, TClock::duration::zero()) << "no rate from a mode not known";
}

// A link that went on from a lost one and is lost in turn before it counted a
// trace hands on the lost end, with the unit's stop on it: the next link does
// not count the stopped time as measuring time. The unit measures a trace a
// millisecond; the first link's last was 1000 at 0 ms; a stop 400 ms in
// (1400 measured) resumed 65.536 s later leaves 1401 ms of measuring by
// 66.937 s: 2401 comes then, 1400 missing - not a wrap more.
TEST(TraceNumbering, AStopOnALinkLostBeforeItCountedPausesTheNextLinksTime) {
  struct TChainCase {
    const char* what;
    std::vector<TEvent> between;  // on the link in between, after it learnt the first's end
    std::vector<TEvent> next;     // on the next link, after it learnt the end handed on
    TArrive first;                // the next link's first trace
    int32_t gap;
  };
  const TChainCase cases[] = {
      {"stopped and resumed on the link in between", {TStopAt{400}, TAnswered{65936}}, {}, Back(2401, 66937), 1400},
      {"stopped on the link in between, resumed on the next", {TStopAt{400}}, {TAnswered{65936}},
       Back(2401, 66937), 1400},
      {"stopped on the link in between and again on the next, resumed there", {TStopAt{400}},
       {TStopAt{30000}, TAnswered{65936}}, Back(2401, 66937), 1400},
      {"no stop: all the time is measuring time", {}, {}, Back(3401, 2401), 2400},
  };
  for (const TChainCase& c : cases) {
    SCOPED_TRACE(c.what);
    TTraceNumbering::TLinkEnd first;
    first.Last = 1000;
    first.LastAt = kStart;
    first.Interval = milliseconds(1);
    TTraceNumbering inBetween;
    inBetween.LinkBack(first);
    TPlayed played;
    Play(inBetween, Join(c.between, {TLose{}}), played);
    TTraceNumbering next;
    next.LinkBack(played.end);
    TPlayed after;
    Play(next, Join(c.next, {c.first}), after);
    EXPECT_EQ(after.last.Verdict, TVerdict::Hand);
    EXPECT_EQ(after.last.Missing, c.gap);
    EXPECT_FALSE(next.GapNotKnown());
  }
}

// What is told of a number ruled out, and the traces kept as they are handed
// back without a place.
TEST(TraceNumbering, TellsWhatItRuledOutAndCountsKeptTracesThatFoundNoPlace) {
  TTraceNumbering told;
  TPlayed ignored;
  Play(told, {TBack{1000, 0, 1000}}, ignored);
  TTraceNumbering::TArrival a;
  a.Number = 21000;
  a.At = kStart + milliseconds(4000);
  a.Pace = TPace::NotKnown;
  a.RecordingWaits = true;
  told.Trace(a);
  const std::vector<TTraceNumbering::TRuledOut> ruled = told.TakeRuledOut();
  ASSERT_EQ(ruled.size(), 1u);
  EXPECT_EQ(ruled[0].Number, 21000);
  EXPECT_EQ(ruled[0].After, 1000);
  EXPECT_EQ(ruled[0].Elapsed, milliseconds(4000));
  EXPECT_TRUE(told.TakeRuledOut().empty()) << "told once";
  EXPECT_EQ(RuledOutSentence(ruled[0]),
            QStringLiteral("Trace number 21000 came 4.0 s after trace number 1000, more numbers on than the GPR "
                           "measures in that time: its number does not count traces as lost."));

  // 13 and 14 kept, 13 finds its place and 14 none: 14 and the positions
  // before it are missing before the next.
  TTraceNumbering kept;
  Play(kept, {TBack{10}, Back(13, 1, TPace::NotKnown, true), Back(14, 2, TPace::NotKnown, true)}, ignored);
  const std::vector<TTraceNumbering::TSetAside> aside = kept.TakeKept();
  ASSERT_EQ(aside.size(), 2u);
  kept.Unplaced(std::span(aside).subspan(1));
  EXPECT_EQ(kept.Missing(), 1);
  kept.StillMissing(2);
  EXPECT_EQ(kept.Missing(), 3);
}

}  // namespace trace_numbering_test
