// The numbering of a Wi-Fi unit's traces as one link sees it: the traces
// missing before a trace are those the unit numbered and the link never got,
// and those that arrived without being placed in the profile, from the link's
// first trace on, or from a lost link's last trace when the link goes on from
// it. The 16-bit count's wraps are counted where the time agrees with the unit's
// rate; nothing is counted where the gap cannot be known.

#include "radar/held_trace.h"
#include "radar/trace_numbering.h"

#include <gtest/gtest.h>

#include <chrono>
#include <variant>
#include <vector>

namespace trace_numbering_test {

using TClock = TTraceNumbering::TClock;
using std::chrono::milliseconds;

const TClock::time_point kStart = TClock::time_point{} + std::chrono::hours(1);
constexpr TTraceNumbering::TPace kByTime = TTraceNumbering::TPace::Time;
constexpr TTraceNumbering::TPace kByWheel = TTraceNumbering::TPace::Wheel;
// Before the link's start or resume told the unit's mode.
constexpr TTraceNumbering::TPace kNotKnown = TTraceNumbering::TPace::NotKnown;

// One event of a link: a trace arrives (ms after kStart, measured at its
// pace), the window places the last one, or the link learns that it
// goes on from a lost link's last trace (which arrived lastMs after kStart, the
// unit then measuring a trace every intervalUs, 0 unknown).
struct TArrive {
  uint16_t number;
  int64_t ms = 0;
  TTraceNumbering::TPace pace = TTraceNumbering::TPace::Wheel;
};
struct TTake {};
// The window places the last one over ground already recorded (a wheel gone
// back): no new place.
struct TOverRecorded {};
struct TContinue {
  int32_t last;
  int64_t lastMs = 0;
  int64_t intervalUs = 0;
};
using TEvent = std::variant<TArrive, TTake, TOverRecorded, TContinue>;

// A unit measuring a trace a millisecond by time, its traces placed as they
// come, ten a delivery for 1.2 s: the link has seen its rate. It ends at `last`
// (1200 ms after kStart).
std::vector<TEvent> WatchedForASecond(uint16_t last) {
  std::vector<TEvent> events;
  for (int i = 120; i >= 0; --i) {
    events.push_back(TArrive{static_cast<uint16_t>(last - 10 * i), 1200 - 10 * i, kByTime});
    events.push_back(TTake{});
  }
  return events;
}

std::vector<TEvent> Then(std::vector<TEvent> events, std::initializer_list<TEvent> more) {
  events.insert(events.end(), more);
  return events;
}

struct TCase {
  const char* what;
  std::vector<TEvent> events;
  int32_t missing;  // lost before the trace that arrived last, since the last placed one
  int32_t last;
};

void Play(TTraceNumbering& numbering, const std::vector<TEvent>& events) {
  for (const TEvent& e : events) {
    if (const auto* arrive = std::get_if<TArrive>(&e))
      numbering.Arrived(arrive->number, kStart + milliseconds(arrive->ms), arrive->pace);
    if (std::holds_alternative<TTake>(e)) numbering.Taken();
    if (std::holds_alternative<TOverRecorded>(e)) numbering.TakenOverRecorded();
    if (const auto* go = std::get_if<TContinue>(&e))
      numbering.ContinueFrom({go->last, kStart + milliseconds(go->lastMs), std::chrono::microseconds(go->intervalUs)});
  }
}

TEST(TraceNumbering, TheLostTracesAreOnlyThoseTheUnitNumberedAndTheLinkNeverGot) {
  const TTake take;
  const TCase cases[] = {
      {"a new link's first trace, however high its number", {TArrive{28000}}, 0, 28000},
      {"consecutive traces, each placed", {TArrive{5}, take, TArrive{6}, take, TArrive{7}}, 0, 7},
      {"two numbers skipped", {TArrive{5}, take, TArrive{8}}, 2, 8},
      {"gaps add up until a trace is placed", {TArrive{5}, take, TArrive{8}, TArrive{10}}, 4, 10},
      {"a placed trace settles what was missing", {TArrive{5}, take, TArrive{8}, take, TArrive{9}}, 0, 9},
      {"traces that arrived and were not placed keep their positions",
       {TArrive{5}, TArrive{6}, TArrive{7}, TArrive{8}},
       3,
       8},
      {"the same number again", {TArrive{5}, TArrive{5}}, 0, 5},
      {"the unit counts anew", {TArrive{900}, take, TArrive{1}}, 0, 1},
      {"the 16-bit count wraps, no rate known", {TArrive{65535}, take, TArrive{0}}, 0, 0},
      {"a wrap with lost traces, no rate known", {TArrive{65530}, take, TArrive{3}}, 0, 3},
      {"going on from a lost link before its first trace", {TContinue{1000}, TArrive{1401}}, 400, 1401},
      {"going on from a lost link after its first traces",
       {TArrive{1401}, take, TArrive{1402}, take, TContinue{1000}},
       400,
       1402},
      {"the link back before the recording resumed: its traces keep their positions",
       {TContinue{1000}, TArrive{1401}, TArrive{1402}, TArrive{1403}, TArrive{1404}},
       403,
       1404},
      {"the lost link's last trace came again", {TContinue{1000}, TArrive{1000}}, 0, 1000},
      {"a unit that counted anew while the link was lost", {TContinue{1000}, TArrive{3}}, 0, 3},
      {"a lost link that knew no number", {TContinue{TTraceNumbering::Unknown}, TArrive{1401}}, 0, 1401},
      {"a link goes on from one lost link only", {TContinue{1000}, TContinue{10}, TArrive{1401}}, 400, 1401},
      {"a trace placed over ground already recorded leaves what was missing missing",
       {TArrive{5}, take, TArrive{8}, TOverRecorded{}, TArrive{9}},
       2,
       9},
      {"the gap of a lost link outlasts a wheel's step back and forth after it",
       {TContinue{1000}, TArrive{1401}, TOverRecorded{}, TArrive{1402}, TOverRecorded{}, TArrive{1403}},
       400,
       1403},
      {"then the first trace at a new place settles it",
       {TContinue{1000}, TArrive{1401}, TOverRecorded{}, TArrive{1402}, take, TArrive{1403}},
       0,
       1403},
      {"nothing arrived", {}, 0, TTraceNumbering::Unknown},
      {"nothing arrived, a lost link's last known", {TContinue{1000}}, 0, 1000},

      // Within a link whose rate is known.
      {"a wrap with lost traces the time agrees with",
       Then(WatchedForASecond(65530), {TArrive{3, 1209, kByTime}}),
       8,
       3},
      // On a link that stays, once its rate is known, a number the time
      // rules out measures no gap, whichever trace it is: the count goes on
      // from the number before it.
      {"a number behind the count the time rules out on a link that stays",
       Then(WatchedForASecond(5000), {TArrive{1, 1205, kByTime}}),
       0,
       5000},
      {"a count begun anew on a link that stays: the numbers after it follow it",
       Then(WatchedForASecond(5000), {TArrive{1, 1205, kByTime}, TArrive{2, 1206, kByTime}}),
       1,
       2},
      {"a stray 3000 behind on a link that stays",
       Then(WatchedForASecond(5000), {TArrive{2000, 1201, kByTime}, TArrive{5001, 1202, kByTime}}),
       0,
       5001},
      {"a stray 20000 ahead on a link that stays",
       Then(WatchedForASecond(5000), {TArrive{25000, 1201, kByTime}, TArrive{5001, 1202, kByTime}}),
       0,
       5001},
      {"a stray 10 behind on a link that stays",
       Then(WatchedForASecond(5000), {TArrive{4991, 1201, kByTime}, TArrive{5001, 1202, kByTime}}),
       0,
       5001},
      {"traces lost on a link that stays still count",
       Then(WatchedForASecond(5000), {TArrive{5004, 1204, kByTime}}),
       3,
       5004},
      {"a wrap seen while the unit went by its wheel",
       Then(WatchedForASecond(65530), {TArrive{65531, 1300, kByWheel}, take, TArrive{3, 1310, kByWheel}}),
       0,
       3},
      {"a link held up for a whole count's time is no wrap",
       Then(WatchedForASecond(5000), {TArrive{5001, 1200 + 65536, kByTime}}),
       0,
       5001},

      // Across a lost link, by the lost link's rate and the time between the two.
      {"an outage across the wrap, 34.734 s at 1 ms",
       {TContinue{62956, 0, 1000}, TArrive{32154, 34734}},
       34733,
       32154},
      {"the same, the new link's first trace known first",
       {TArrive{32154, 34734}, take, TArrive{32155, 34735}, take, TContinue{62956, 0, 1000}},
       34733,
       32155},
      {"the same numbers after twice as long: two wraps",
       {TContinue{62956, 0, 1000}, TArrive{32154, 34734 + 65536}},
       34733 + 65536,
       32154},
      {"an outage of a whole count and more with a higher number",
       {TContinue{1000, 0, 1000}, TArrive{3000, 67536}},
       67535,
       3000},
      {"no wrap: the time agrees with the plain difference",
       {TContinue{1000, 0, 1000}, TArrive{3000, 2100}},
       1999,
       3000},
      {"fewer numbers than the time says, and no count agrees: a count begun anew",
       {TContinue{62956, 0, 1000}, TArrive{32154, 60000}},
       0,
       32154},
      {"too long for the time to single out a count",
       {TContinue{62956, 0, 1000}, TArrive{32154, 34734 + 3 * 65536}},
       0,
       32154},
      {"a lost link that never saw the unit's rate", {TContinue{62956, 0, 0}, TArrive{32154, 34734}}, 0, 32154},

      // Numbers the time since the lost link's last rules out: more numbers
      // on than the unit measures in it. They measure no gap; their traces
      // stand for numbers of the gap the next number the time explains
      // measures.
      {"a number 20000 on after 4 s at 1 ms", {TContinue{1000, 0, 1000}, TArrive{21000, 4000}}, 0, 1000},
      {"then the unit's own: the gap is the outage's, the trace ruled out in it",
       {TContinue{1000, 0, 1000}, TArrive{21000, 4000}, TArrive{5001, 4001}},
       4000,
       5001},
      {"the same, the number ruled out known first",
       {TArrive{21000, 4000}, TContinue{1000, 0, 1000}, TArrive{5001, 4001}},
       4000,
       5001},
      {"the same, the unit's own traces known first too",
       {TArrive{21000, 4000}, TArrive{5001, 4001}, TArrive{5002, 4002}, TContinue{1000, 0, 1000}},
       4001,
       5002},
      {"a number 20000 behind", {TContinue{30000, 0, 1000}, TArrive{10000, 4000}, TArrive{34001, 4001}}, 4000, 34001},
      {"the time agrees with no count: a count begun anew where the next number follows",
       {TContinue{62956, 0, 1000}, TArrive{32154, 2000}, TArrive{32155, 2001}},
       1,
       32155},
      {"the same trace ruled out twice", {TContinue{1000, 0, 1000}, TArrive{21000, 4000}, TArrive{21000, 4001}}, 0, 1000},
      {"two numbers ruled out, then the unit's own",
       {TContinue{1000, 0, 1000}, TArrive{21000, 4000}, TArrive{40000, 4001}, TArrive{5003, 4003}},
       4002,
       5003},
      // A number 3000 behind the unit's next comes first, the unit's own after
      // it, all before the link learns where it goes on from: 10001 .. 11368
      // are the outage's (the trace ruled out, unplaced, stands for one of
      // them), and 11369 came unplaced. The 2999 numbers between the first two
      // traces are none of the unit's gap.
      {"a number 3000 behind the unit's next, its own traces known first",
       {TArrive{8369, 1369}, TArrive{11369, 1370}, TArrive{11370, 1371}, TContinue{10000, 0, 1000}},
       1369,
       11370},
      {"the same, 20000 behind",
       {TArrive{56905, 1369}, TArrive{11369, 1370}, TArrive{11370, 1371}, TContinue{10000, 0, 1000}},
       1369,
       11370},
      // The second trace of a returned link, judged by the lost link's rate
      // until the link has seen its own.
      {"a stray 3000 behind as the second trace of a returned link",
       {TContinue{1000, 0, 1000}, TArrive{5001, 4001, kByTime}, take, TArrive{2001, 4002, kByTime},
        TArrive{5002, 4003, kByTime}},
       0,
       5002},
      {"a stray 20000 ahead as the second trace of a returned link",
       {TContinue{1000, 0, 1000}, TArrive{5001, 4001, kByTime}, take, TArrive{25001, 4002, kByTime},
        TArrive{5002, 4003, kByTime}},
       0,
       5002},
      {"the same, the stray come before the link learnt where it goes on from",
       {TArrive{5001, 4001, kByTime}, TArrive{2001, 4002, kByTime}, TArrive{5002, 4003, kByTime}, TContinue{1000, 0, 1000}},
       4001,
       5002},
      // A returned link's traces before its resume told the unit's mode are
      // of the unit's run as it went on: judged by the lost link's rate, set
      // aside or unplaced, wherever the link learnt where it goes on from.
      {"a stray 20000 ahead as the second trace, before the resume told the unit's mode",
       {TContinue{1000, 0, 1000}, TArrive{5001, 4001, kNotKnown}, TArrive{25001, 4002, kNotKnown},
        TArrive{5002, 4003, kNotKnown}},
       4001,
       5002},
      {"the same, 3000 behind",
       {TContinue{1000, 0, 1000}, TArrive{5001, 4001, kNotKnown}, TArrive{2001, 4002, kNotKnown},
        TArrive{5002, 4003, kNotKnown}},
       4001,
       5002},
      {"the same, the stray come before the link learnt where it goes on from",
       {TArrive{5001, 4001, kNotKnown}, TArrive{25001, 4002, kNotKnown}, TArrive{5002, 4003, kNotKnown},
        TContinue{1000, 0, 1000}},
       4001,
       5002},
      {"the same, 3000 behind, come before the link learnt where it goes on from",
       {TArrive{5001, 4001, kNotKnown}, TArrive{2001, 4002, kNotKnown}, TArrive{5002, 4003, kNotKnown},
        TContinue{1000, 0, 1000}},
       4001,
       5002},
      // A unit moved by its wheel has no rate: a number ahead is its count.
      {"a number 20000 ahead on a returned link of a unit moved by its wheel",
       {TContinue{1000, 0, 0}, TArrive{5001, 4001, kNotKnown}, TArrive{25001, 4002, kNotKnown}},
       4000 + 1 + 19999,
       25001},
      // The control: the link alone dropped, its first trace the unit's own.
      {"the unit's own traces known first, none ruled out",
       {TArrive{11368, 1369}, TArrive{11369, 1370}, TArrive{11370, 1371}, TContinue{10000, 0, 1000}},
       1369,
       11370},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TTraceNumbering numbering;
    Play(numbering, c.events);
    EXPECT_EQ(numbering.Missing(), c.missing);
    EXPECT_EQ(numbering.Last(), c.last);
  }
}

// What each call reports: the gap a trace closes (with the trace before it, not
// placed), and the gap found between the two links when the link learns it goes
// on from the lost one.
TEST(TraceNumbering, EachCallReportsTheGapItFound) {
  TTraceNumbering numbering;
  EXPECT_EQ(numbering.Arrived(50), 0);
  numbering.Taken();
  EXPECT_EQ(numbering.Arrived(53), 2);
  EXPECT_EQ(numbering.ContinueFrom({40}), 9) << "41 .. 49 came on neither link";
  EXPECT_EQ(numbering.Missing(), 11);
  EXPECT_EQ(numbering.ContinueFrom({40}), 0) << "counted once";
  EXPECT_EQ(numbering.Arrived(54), 1) << "53 was not placed";

  TTraceNumbering later;
  EXPECT_EQ(later.ContinueFrom({40}), 0) << "counted by the first trace instead";
  EXPECT_EQ(later.Arrived(50), 9);
}

// What a link leaves to the next: its last number, when it came, and the rate
// it saw the unit measure at, only once it saw enough of it by time; the next
// link counts an outage across the wrap by it.
TEST(TraceNumbering, ALinkLeavesItsLastNumberWhenItCameAndTheRateItSaw) {
  TTraceNumbering watched;
  Play(watched, WatchedForASecond(62956));
  const TTraceNumbering::TLinkEnd end = watched.End();
  EXPECT_EQ(end.Last, 62956);
  EXPECT_EQ(end.LastAt, kStart + milliseconds(1200));
  EXPECT_EQ(end.Interval, std::chrono::microseconds(1000));
  TTraceNumbering next;
  next.ContinueFrom(end);
  EXPECT_EQ(next.Arrived(32154, kStart + milliseconds(1200 + 34734), kByWheel), 34733);

  TTraceNumbering briefly;
  Play(briefly, {TArrive{1, 0, kByTime}, TArrive{500, 400, kByTime}});
  EXPECT_EQ(briefly.End().Interval, TClock::duration::zero()) << "less than a second seen";

  TTraceNumbering byWheel;
  Play(byWheel, Then(WatchedForASecond(5000), {TArrive{5010, 1210, kByWheel}}));
  EXPECT_EQ(byWheel.End().Interval, TClock::duration::zero()) << "no rate once the wheel moves it";

  // Traces before a start told the unit's mode (a unit still streaming as the
  // link comes up, in a burst) teach no rate; after a run by time was seen,
  // they go on with it.
  TTraceNumbering beforeAStart;
  Play(beforeAStart, {TArrive{1, 0, kNotKnown}, TArrive{2000, 1500, kNotKnown}, TArrive{2001, 1501, kNotKnown}});
  EXPECT_EQ(beforeAStart.End().Interval, TClock::duration::zero()) << "no rate from a mode not known";
  TTraceNumbering afterAStop;
  Play(afterAStop, Then(WatchedForASecond(5000), {TArrive{5010, 1210, kNotKnown}}));
  EXPECT_EQ(afterAStop.End().Interval, std::chrono::microseconds(1000)) << "the run seen goes on";

  // A returned link lost again before its resume told the unit's mode hands
  // on the rate of the link it went on from; one that saw the wheel move the
  // unit does not.
  for (const TTraceNumbering::TPace pace : {kNotKnown, kByWheel}) {
    TTraceNumbering returned;
    Play(returned, {TContinue{1000, 0, 1000}, TArrive{5001, 4001, pace}, TArrive{5002, 4002, pace}});
    EXPECT_EQ(returned.End().Interval,
              pace == kNotKnown ? TClock::duration(std::chrono::microseconds(1000)) : TClock::duration::zero());
  }
}

// A number the time rules out is told once, with the number the count goes
// on from, and its trace is left out: no position of the profile. One that
// came before the link learnt where it goes on from is left out of the
// traces set aside; one that took its position by then stands for one of the
// numbers missing, also for the link after when this one is lost.
TEST(TraceNumbering, ANumberRuledOutIsToldAndItsTraceLeftOut) {
  TTraceNumbering link;
  Play(link, {TContinue{1000, 0, 1000}, TArrive{21000, 4000}});
  EXPECT_TRUE(link.LeftOut());
  const std::vector<TTraceNumbering::TRuledOut> told = link.TakeRuledOut();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].Number, 21000);
  EXPECT_EQ(told[0].After, 1000);
  EXPECT_EQ(told[0].Elapsed, milliseconds(4000));
  EXPECT_TRUE(link.TakeRuledOut().empty()) << "told once";
  EXPECT_EQ(RuledOutSentence(told[0]),
            QStringLiteral("Trace number 21000 came 4.0 s after trace number 1000, more numbers on than the GPR "
                           "measures in that time: its number does not count traces as lost."));
  const TTraceNumbering::TLinkEnd end = link.End();
  EXPECT_EQ(end.Last, 1000);
  EXPECT_EQ(end.Missing, 0) << "the trace left out is no position";
  EXPECT_EQ(link.Arrived(5001, kStart + milliseconds(4001), kByWheel), 4000);
  EXPECT_FALSE(link.LeftOut());

  // Known first, and not set aside: no position either, on the next link
  // too, where 1001 .. 6000 are the gap.
  TTraceNumbering early;
  Play(early, {TArrive{21000, 4000}, TContinue{1000, 0, 1000}});
  ASSERT_EQ(early.TakeRuledOut().size(), 1u) << "judged as the link learns where it goes on from";
  const TTraceNumbering::TLinkEnd earlyEnd = early.End();
  EXPECT_EQ(earlyEnd.Last, 1000);
  EXPECT_EQ(earlyEnd.Missing, 0) << "the trace left out is no position";
  TTraceNumbering next;
  next.ContinueFrom(earlyEnd);
  next.Arrived(6001, kStart + milliseconds(5001), kByWheel);
  EXPECT_EQ(next.Missing(), 5000);

  // Known first and set aside, then the unit's own set aside too: only the
  // unit's is handed over, after the gap up to it.
  auto held = [] { return std::make_shared<const THeldTrace>(); };
  const auto foreign = held(), own = held();
  TTraceNumbering aside;
  aside.Arrived(21000, kStart + milliseconds(4000));
  aside.SetAside(foreign);
  aside.Arrived(5001, kStart + milliseconds(4001));
  aside.SetAside(own);
  aside.ContinueFrom({1000, kStart, std::chrono::microseconds(1000)});
  const std::vector<TTraceNumbering::TSetAside> handed = aside.TakeSetAside();
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0].Trace.get(), own.get());
  EXPECT_EQ(handed[0].MissingBefore, 4000) << "1001 .. 5000";

  // Behind the count, set aside first, the unit's own set aside after it: the
  // gap before them is the unit's numbers since the lost link's last, not
  // those since the number ruled out.
  const auto stray = held(), second = held(), third = held();
  TTraceNumbering behind;
  behind.Arrived(8369, kStart + milliseconds(1369));
  behind.SetAside(stray);
  behind.Arrived(11369, kStart + milliseconds(1370));
  behind.SetAside(second);
  behind.Arrived(11370, kStart + milliseconds(1371));
  behind.SetAside(third);
  behind.ContinueFrom({10000, kStart, std::chrono::microseconds(1000)});
  ASSERT_EQ(behind.TakeRuledOut().size(), 1u);
  const std::vector<TTraceNumbering::TSetAside> after = behind.TakeSetAside();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0].Trace.get(), second.get());
  EXPECT_EQ(after[0].MissingBefore, 1368) << "10001 .. 11368";
  EXPECT_EQ(after[1].Trace.get(), third.get());
  EXPECT_EQ(after[1].MissingBefore, 0);
  EXPECT_EQ(behind.Missing(), 0);
}

// A stray among the traces a returned link set aside before it learnt where
// it goes on from, wherever it came (first, second, later): judged again then
// by the lost link's rate, it is dropped from them and measures no gap, and
// the unit's own traces keep the places of their numbers.
TEST(TraceNumbering, AStrayAmongTheTracesSetAsideIsDroppedWhereverItCame) {
  auto held = [] { return std::make_shared<const THeldTrace>(); };
  // Set aside before the resume told the unit's mode, or by time.
  for (const TTraceNumbering::TPace pace : {kNotKnown, kByTime}) {
    for (size_t strayAt : {size_t{0}, size_t{1}, size_t{2}}) {
      // Behind the lost link's last number, and far ahead of the unit's count.
      for (uint16_t stray : {uint16_t{501}, uint16_t{25001}}) {
        SCOPED_TRACE(testing::Message() << "stray " << stray << " at " << strayAt
                                        << (pace == kNotKnown ? ", the mode not known" : ", by time"));
        // The unit's 5001, 5002, 5003 1 ms apart, 4 s after the lost link's
        // 1000, the stray among them.
        std::vector<uint16_t> numbers = {5001, 5002, 5003};
        numbers.insert(numbers.begin() + static_cast<std::ptrdiff_t>(strayAt), stray);
        TTraceNumbering link;
        std::vector<std::shared_ptr<const THeldTrace>> own;
        int64_t ms = 4001;
        for (const uint16_t number : numbers) {
          link.Arrived(number, kStart + milliseconds(ms++), pace);
          const auto trace = held();
          if (number != stray) own.push_back(trace);
          link.SetAside(trace);
        }
        EXPECT_EQ(link.ContinueFrom({1000, kStart, std::chrono::microseconds(1000)}), 4000);
        const std::vector<TTraceNumbering::TRuledOut> told = link.TakeRuledOut();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].Number, stray);
        const std::vector<TTraceNumbering::TSetAside> aside = link.TakeSetAside();
        ASSERT_EQ(aside.size(), 3u);
        const int32_t before[] = {4000, 0, 0};
        for (size_t k = 0; k < aside.size(); ++k) {
          EXPECT_EQ(aside[k].Trace.get(), own[k].get()) << k;
          EXPECT_EQ(aside[k].MissingBefore, before[k]) << k;
        }
        EXPECT_EQ(link.Arrived(5004, kStart + milliseconds(ms), kByTime), 0);
        EXPECT_EQ(link.Missing(), 0);
      }
    }
  }
}

// A count begun anew is told once: where a restarted unit's numbers follow
// the one ruled out on a link that stays, and where the time says nothing of a
// number behind the last. A wrap the time agrees with, a stray and the unit's
// own traces tell nothing. Its traces can be held until the unit's load is
// known.
TEST(TraceNumbering, ACountBegunAnewIsTold) {
  TTraceNumbering restarted;
  Play(restarted, Then(WatchedForASecond(5000), {TArrive{1, 1205, kByTime}}));
  EXPECT_FALSE(restarted.TakeBegunAnew()) << "one number behind may be a stray";
  restarted.Arrived(2, kStart + milliseconds(1206), kByTime);
  EXPECT_TRUE(restarted.TakeBegunAnew());
  EXPECT_FALSE(restarted.TakeBegunAnew()) << "told once";
  restarted.Arrived(3, kStart + milliseconds(1207), kByTime);
  EXPECT_FALSE(restarted.TakeBegunAnew());

  // Held until the unit's load is known: the traces are left out, each a
  // position; released, the count goes on and they are missing before the
  // next. A start instead begins a new count.
  for (const bool started : {false, true}) {
    SCOPED_TRACE(started ? "started anew" : "released");
    TTraceNumbering held;
    Play(held, Then(WatchedForASecond(5000), {TArrive{1, 1205, kByTime}, TArrive{2, 1206, kByTime}}));
    ASSERT_TRUE(held.TakeBegunAnew());
    held.HoldUntilChecked();
    EXPECT_TRUE(held.LeftOut()) << "the trace that told the new count";
    held.Arrived(3, kStart + milliseconds(1207), kByTime);
    EXPECT_TRUE(held.LeftOut());
    if (started) {
      held.StartedAnew();
      EXPECT_EQ(held.Arrived(9, kStart + milliseconds(1300), kByTime), 0);
      EXPECT_EQ(held.Missing(), 0);
    } else {
      held.Release();
      held.Arrived(4, kStart + milliseconds(1208), kByTime);
      EXPECT_EQ(held.Missing(), 3) << "1 (left out as it came), 2 and 3";
    }
    EXPECT_FALSE(held.LeftOut());
  }

  TTraceNumbering stray;
  Play(stray, Then(WatchedForASecond(5000), {TArrive{2000, 1201, kByTime}, TArrive{5001, 1202, kByTime}}));
  EXPECT_FALSE(stray.TakeBegunAnew());

  TTraceNumbering wrap;
  Play(wrap, Then(WatchedForASecond(65530), {TArrive{3, 1209, kByTime}}));
  EXPECT_FALSE(wrap.TakeBegunAnew());

  TTraceNumbering untimed;
  Play(untimed, {TArrive{900}, TTake{}, TArrive{1}});
  EXPECT_TRUE(untimed.TakeBegunAnew()) << "no rate known";
  TTraceNumbering untimedWrap;
  Play(untimedWrap, {TArrive{65530}, TTake{}, TArrive{3}});
  EXPECT_FALSE(untimedWrap.TakeBegunAnew()) << "a little past the wrap, no rate known";
}

// The program's start of the unit begins a new count: the start's first
// trace counts nothing lost and is judged by nothing before it, whatever the
// link numbered before, whatever lost link it went on from, and the traces it
// set aside belong to no trace of the start. Each start is counted.
TEST(TraceNumbering, AStartBeginsANewCount) {
  struct TStartCase {
    const char* what;
    std::vector<TEvent> before;
  };
  const TStartCase cases[] = {
      {"a link that stays and saw the rate", WatchedForASecond(5000)},
      {"a link that went on from a lost one", {TContinue{30000, 0, 1000}}},
      {"a link that went on from a lost one and saw traces",
       {TContinue{30000, 0, 1000}, TArrive{34001, 4001}, TTake{}}},
      {"traces left unplaced", {TArrive{100}, TArrive{101}, TArrive{105}}},
  };
  for (const TStartCase& c : cases) {
    SCOPED_TRACE(c.what);
    TTraceNumbering numbering;
    Play(numbering, c.before);
    numbering.SetAside(std::make_shared<const THeldTrace>());
    const uint64_t starts = numbering.Starts();
    numbering.StartedAnew();
    EXPECT_EQ(numbering.Starts(), starts + 1);
    EXPECT_EQ(numbering.SetAsideCount(), 0u);
    EXPECT_EQ(numbering.Last(), TTraceNumbering::Unknown);
    EXPECT_EQ(numbering.Arrived(1, kStart + milliseconds(9000), kByTime), 0) << "the start's first trace";
    EXPECT_FALSE(numbering.LeftOut());
    EXPECT_TRUE(numbering.TakeRuledOut().empty());
    EXPECT_EQ(numbering.Missing(), 0);
    EXPECT_EQ(numbering.Arrived(2, kStart + milliseconds(9001), kByTime), 1) << "the first, unplaced";
    EXPECT_FALSE(numbering.Continued());
  }
}

// The link drops again before any trace of it was placed (a second loss while
// the program reconnects or resumes), maybe more than once: the link after
// counts every number from the last trace placed on, across the wrap by the
// rate the first link saw, the traces that arrived unplaced on a link between
// standing at their positions.
TEST(TraceNumbering, ALinkLostBeforeATraceWasPlacedHandsEveryMissingTraceOn) {
  struct TChainCase {
    const char* what;
    std::vector<std::vector<TEvent>> between;  // the events of each link between the first and the last
    TArrive next;                              // the first trace of the last link
    int32_t missing;
  };
  const TChainCase cases[] = {
      {"one link with no trace, across the wrap", {{}}, TArrive{32154, 1200 + 34734}, 34733},
      {"three links with no trace", {{}, {}, {}}, TArrive{32154, 1200 + 34734}, 34733},
      {"no wrap", {{}}, TArrive{63956, 1200 + 1000}, 999},
      // 62957 .. 62999 missing, 63000 and 63001 arrived and were not placed.
      {"a link whose traces came before the resume",
       {{TArrive{63000, 1300, kByTime}, TArrive{63001, 1301, kByTime}}},
       TArrive{63500, 1800},
       543},
      {"the same, then a link with no trace",
       {{TArrive{63000, 1300, kByTime}, TArrive{63001, 1301, kByTime}}, {}},
       TArrive{63500, 1800},
       543},
      // The rate the first link saw still counts the wrap behind a link that
      // saw two traces of its own.
      {"a wrap after a link with two traces",
       {{TArrive{63000, 1300, kByTime}, TArrive{63001, 1301, kByTime}}},
       TArrive{32154, 1200 + 34734},
       34733},
  };
  for (const TChainCase& c : cases) {
    SCOPED_TRACE(c.what);
    TTraceNumbering first;
    Play(first, WatchedForASecond(62956));
    TTraceNumbering::TLinkEnd end = first.End();
    for (const std::vector<TEvent>& events : c.between) {
      TTraceNumbering link;
      link.ContinueFrom(end);
      Play(link, events);
      end = link.End();
      EXPECT_EQ(end.Interval, std::chrono::microseconds(1000)) << "the first link's rate goes on";
    }
    TTraceNumbering last;
    last.ContinueFrom(end);
    last.Arrived(c.next.number, kStart + milliseconds(c.next.ms), kByWheel);
    EXPECT_EQ(last.Missing(), c.missing);
  }

  // A link that learnt the unit's rate itself hands on its own.
  TTraceNumbering first;
  first.ContinueFrom({100, kStart, std::chrono::microseconds(5000)});
  Play(first, WatchedForASecond(2000));
  EXPECT_EQ(first.End().Interval, std::chrono::microseconds(1000));
  EXPECT_EQ(first.End().Missing, 0) << "its last trace was placed";
}

// Traces set aside while a recording waits to resume keep their places: each
// takes the positions missing just before it, in the order they came, whether
// the link goes on until they are handed over or is lost first and the next
// link learns it goes on from it before or after its own first trace. A
// trace taken back without a place counts as missing, with what was missing
// before it.
TEST(TraceNumbering, TracesSetAsideKeepTheirPlacesAcrossALostLink) {
  // Positions: 10 placed; 11, 12 never came; 13 and 14 set aside; 15, 16 never
  // came; 17 came unplaced; 18 .. 24 never came; 25 set aside on the next link.
  auto held = [] { return std::make_shared<const THeldTrace>(); };
  const auto a = held(), b = held(), c = held();
  TTraceNumbering first;
  first.Arrived(10);
  first.Taken();
  first.Arrived(13);
  first.SetAside(a);
  first.Arrived(14);
  first.SetAside(b);
  first.Arrived(17);
  EXPECT_EQ(first.Missing(), 2) << "15 and 16, after the traces set aside";
  const TTraceNumbering::TLinkEnd end = first.End();
  EXPECT_EQ(end.Missing, 3) << "15, 16 and 17";
  ASSERT_EQ(end.SetAside.size(), 2u);

  struct TSetAsideSeen {
    const THeldTrace* trace;
    int32_t missingBefore;
    bool operator==(const TSetAsideSeen&) const = default;
  };
  const std::vector<TSetAsideSeen> expected = {{a.get(), 2}, {b.get(), 0}, {c.get(), 10}};
  for (const bool continuedFirst : {true, false}) {
    SCOPED_TRACE(continuedFirst ? "told it goes on before its first trace" : "told after its first trace");
    TTraceNumbering next;
    if (continuedFirst) next.ContinueFrom(end);
    next.Arrived(25);
    next.SetAside(c);
    if (!continuedFirst) {
      EXPECT_EQ(next.ContinueFrom(end), 10) << "17's link left 3, 18 .. 24 on neither";
    }
    EXPECT_EQ(next.Missing(), 0);
    ASSERT_EQ(next.FirstSetAside().get(), a.get());
    const std::vector<TTraceNumbering::TSetAside> aside = next.TakeSetAside();
    std::vector<TSetAsideSeen> seen;
    for (const auto& t : aside) seen.push_back({t.Trace.get(), t.MissingBefore});
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(next.FirstSetAside(), nullptr) << "handed over";

    // 13 found its place, 14 none: 14 .. 25 are missing before 26.
    next.Unplaced(std::span(aside).subspan(1));
    EXPECT_EQ(next.Arrived(26), 0);
    EXPECT_EQ(next.Missing(), 12);
  }
}

}  // namespace trace_numbering_test
