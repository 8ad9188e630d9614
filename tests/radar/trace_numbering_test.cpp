// The numbering of a Wi-Fi unit's traces as one link sees it: the traces lost
// before a trace are those the unit numbered and the link never got, from the
// link's first trace on, or from a lost link's last trace when the link goes on
// from it; nothing is counted where the gap cannot be known.

#include "radar/trace_numbering.h"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

namespace trace_numbering_test {

// One event of a link: a trace arrives, the window takes the last one, or the
// link learns that it goes on from a lost link's last trace.
struct TArrive {
  uint16_t number;
};
struct TTake {};
struct TContinue {
  int32_t last;
};
using TEvent = std::variant<TArrive, TTake, TContinue>;

struct TCase {
  const char* what;
  std::vector<TEvent> events;
  int32_t missing;  // lost before the trace that arrived last, since the last take
  int32_t last;
};

TEST(TraceNumbering, TheLostTracesAreOnlyThoseTheUnitNumberedAndTheLinkNeverGot) {
  const TCase cases[] = {
      {"a new link's first trace, however high its number", {TArrive{28000}}, 0, 28000},
      {"consecutive traces", {TArrive{5}, TArrive{6}, TArrive{7}}, 0, 7},
      {"two numbers skipped", {TArrive{5}, TArrive{8}}, 2, 8},
      {"gaps add up until a trace is taken", {TArrive{5}, TArrive{8}, TArrive{10}}, 3, 10},
      {"a taken trace settles what was missing", {TArrive{5}, TArrive{8}, TTake{}, TArrive{9}}, 0, 9},
      {"traces that arrived untaken are not lost", {TArrive{5}, TArrive{6}, TArrive{7}, TArrive{8}}, 0, 8},
      {"the same number again", {TArrive{5}, TArrive{5}}, 0, 5},
      {"the unit counts anew", {TArrive{900}, TArrive{1}}, 0, 1},
      {"the 16-bit count wraps", {TArrive{65535}, TArrive{0}}, 0, 0},
      {"going on from a lost link before its first trace", {TContinue{1000}, TArrive{1401}}, 400, 1401},
      {"going on from a lost link after its first traces", {TArrive{1401}, TArrive{1402}, TContinue{1000}}, 400, 1402},
      {"the lost link's last trace came again", {TContinue{1000}, TArrive{1000}}, 0, 1000},
      {"a unit that counted anew while the link was lost", {TContinue{1000}, TArrive{3}}, 0, 3},
      {"a lost link that knew no number", {TContinue{TTraceNumbering::Unknown}, TArrive{1401}}, 0, 1401},
      {"a link goes on from one lost link only", {TContinue{1000}, TContinue{10}, TArrive{1401}}, 400, 1401},
      {"nothing arrived", {}, 0, TTraceNumbering::Unknown},
      {"nothing arrived, a lost link's last known", {TContinue{1000}}, 0, 1000},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TTraceNumbering numbering;
    for (const TEvent& e : c.events) {
      if (const auto* arrive = std::get_if<TArrive>(&e)) numbering.Arrived(arrive->number);
      if (std::holds_alternative<TTake>(e)) numbering.Taken();
      if (const auto* go = std::get_if<TContinue>(&e)) numbering.ContinueFrom(go->last);
    }
    EXPECT_EQ(numbering.Missing(), c.missing);
    EXPECT_EQ(numbering.Last(), c.last);
  }
}

// What each call reports: the gap a trace closes, and the gap found between the
// two links when the link learns it goes on from the lost one.
TEST(TraceNumbering, EachCallReportsTheGapItFound) {
  TTraceNumbering numbering;
  EXPECT_EQ(numbering.Arrived(50), 0);
  EXPECT_EQ(numbering.Arrived(53), 2);
  EXPECT_EQ(numbering.ContinueFrom(40), 9) << "41 .. 49 came on neither link";
  EXPECT_EQ(numbering.Missing(), 11);
  EXPECT_EQ(numbering.ContinueFrom(40), 0) << "counted once";

  TTraceNumbering later;
  EXPECT_EQ(later.ContinueFrom(40), 0) << "counted by the first trace instead";
  EXPECT_EQ(later.Arrived(50), 9);
}

}  // namespace trace_numbering_test
