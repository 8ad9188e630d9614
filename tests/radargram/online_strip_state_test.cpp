// The online display's state without a window: where a slot's strip starts,
// and the strips growing together while each trace keeps its pixels.

#include "platform/ui/bitmap.h"
#include "radargram/online_strip_state.h"

#include <gtest/gtest.h>

namespace online_strip_state_test {

namespace os = online_strip;

TEST(OnlineStripState, ASlotsFirstStripStartsTheRangeAgainAndLaterCallsKeepIt) {
  TOnlineStripState state;
  TBitmap& first = state.StripFor(0, 6);
  EXPECT_EQ(first.Height(), 6);
  EXPECT_EQ(first.Width(), 2100) << "traces -100 up to 2000";
  EXPECT_EQ(state.Column(0, -100), 0);
  EXPECT_EQ(state.Column(0, 0), 100);
  EXPECT_EQ(first.ScanLine(5)[2099], os::ZeroIndex);

  first.ScanLine(2)[state.Column(0, 7)] = 9;
  ASSERT_TRUE(state.GrowFor(2000));
  EXPECT_EQ(state.Range, (os::TStripRange{-100, 2500}));
  EXPECT_EQ(&state.StripFor(0, 6), &first) << "a slot keeps its strip";
  EXPECT_EQ(state.Range.End, 2500) << "and the range its growth";
  EXPECT_EQ(first.ScanLine(2)[state.Column(0, 7)], 9);

  // Another slot's first strip: the range starts from its default again.
  TBitmap& second = state.StripFor(3, 4);
  EXPECT_EQ(state.Range, os::TStripRange{});
  EXPECT_EQ(second.Width(), 2100);
  EXPECT_EQ(state.Column(3, -100), 0);
  EXPECT_EQ(state.Full[1], nullptr) << "slots never asked for have no strip";
}

TEST(OnlineStripState, StripsGrowTogetherAndEveryTraceKeepsItsPixels) {
  TOnlineStripState state;
  state.StripFor(0, 3);
  state.StripFor(2, 3);
  const int64_t traces[] = {-100, 0, 1999};
  for (int slot : {0, 2})
    for (int64_t t : traces) state.Full[static_cast<size_t>(slot)]->ScanLine(1)[state.Column(slot, t)] = 200;

  struct TCase {
    int64_t position;
    bool grows;
    os::TStripRange range;
  };
  const TCase cases[] = {
      {500, false, {-100, 2000}},   // inside: nothing changes
      {-101, true, {-600, 2000}},   // in front: one step of 500
      {-2000, true, {-1100, 2000}}, // far in front: still one step per call
      {2000, true, {-1100, 2500}},  // behind
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(state.GrowFor(c.position), c.grows);
    EXPECT_EQ(state.Range, c.range);
    for (int slot : {0, 2}) {
      TBitmap& strip = *state.Full[static_cast<size_t>(slot)];
      // The range lies in the strip.
      EXPECT_GE(state.Column(slot, c.range.Begin), 0);
      EXPECT_LE(state.Column(slot, c.range.End), strip.Width());
      for (int64_t t : traces) EXPECT_EQ(strip.ScanLine(1)[state.Column(slot, t)], 200) << "slot " << slot << " trace " << t;
      EXPECT_EQ(strip.ScanLine(1)[state.Column(slot, 1)], os::ZeroIndex);
    }
  }
}

}  // namespace online_strip_state_test
