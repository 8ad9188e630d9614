// The marker editing state without a window: a drag holds a marker only with
// its kind, channel and index all set, and letting go clears all three.

#include "radargram/view2d_marker_state.h"

#include <gtest/gtest.h>

namespace view2d_marker_state_test {

TEST(View2DMarkerState, AMarkerIsHeldOnlyWithItsKindChannelAndIndexAllSet) {
  struct TCase {
    TTypeMarker kind;
    int channel, index;
    bool held;
  };
  const TCase cases[] = {
      {tmObject, 0, 0, true},       {tmSurf, 4, 17, true},       {tmPolyLine, 2, 3, true},
      {tmNoObject, 0, 0, false},    {tmObject, -1, 0, false},    {tmObject, 0, -1, false},
      {tmPolyLine, -1, -1, false},
  };
  for (const TCase& c : cases) {
    TView2DMarkerState state;
    state.Hold(c.kind, c.channel, c.index);
    EXPECT_EQ(state.HoldsMarker(), c.held) << int{c.kind} << " " << c.channel << " " << c.index;
    EXPECT_EQ(state.MoveObj, c.kind);
    EXPECT_EQ(state.MoveIndxProfObj, c.channel);
    EXPECT_EQ(state.MoveIndxSelObj, c.index);
  }
}

TEST(View2DMarkerState, LettingGoClearsTheHoldAndLeavesTheToolAndSwitches) {
  TView2DMarkerState state;
  EXPECT_FALSE(state.HoldsMarker()) << "a new window holds nothing";
  state.TpCursorAction = maAddPolyLine;
  state.ShowObjectMarkers = false;
  state.Hold(tmSurf, 1, 5);
  ASSERT_TRUE(state.HoldsMarker());
  state.Release();
  EXPECT_FALSE(state.HoldsMarker());
  EXPECT_EQ(state.MoveObj, tmNoObject);
  EXPECT_EQ(state.MoveIndxProfObj, -1);
  EXPECT_EQ(state.MoveIndxSelObj, -1);
  EXPECT_EQ(state.TpCursorAction, maAddPolyLine);
  EXPECT_FALSE(state.ShowObjectMarkers);
}

}  // namespace view2d_marker_state_test
