// A radargram window's channel bookkeeping without a window: the place of a
// channel among the shown ones, the recount that never leaves the window
// empty, and the held channels shown.

#include "radargram/view2d_channel_state.h"

#include <gtest/gtest.h>

#include <array>

namespace view2d_channel_state_test {

TEST(View2DChannelState, APlaceAmongTheShownChannelsCountsTheShownOnesUpToIt) {
  TView2DChannelState state;
  state.arChannalVisible = {true, false, true, true, false};
  struct TCase {
    int channel;
    int place;
  };
  // Shown channels 0, 2 and 3 take places 0, 1 and 2; a hidden channel shares
  // the place of the shown one before it; beyond the slots counts all five.
  const TCase cases[] = {{-1, -1}, {0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {9, 2}};
  for (const TCase& c : cases) EXPECT_EQ(state.NumAtWin(c.channel), c.place) << "channel " << c.channel;
}

TEST(View2DChannelState, TheRecountShowsChannelZeroWhenNoneIsShown) {
  TView2DChannelState state;
  state.arChannalVisible = {false, true, false, true, true};
  EXPECT_EQ(state.RecountVisible(), 3);
  EXPECT_EQ(state.CountChannalVisible, 3);
  EXPECT_FALSE(state.arChannalVisible[0]);

  state.arChannalVisible = {};
  state.CountChannalVisible = 4;
  EXPECT_EQ(state.RecountVisible(), 1);
  EXPECT_EQ(state.CountChannalVisible, 1);
  EXPECT_EQ(state.arChannalVisible, (std::array<bool, kChannelSlots>{true, false, false, false, false}));
}

TEST(View2DChannelState, TheHeldChannelsAreShownAndOnlyThey) {
  TView2DChannelState state;
  state.arChannalVisible = {false, false, false, false, true};
  state.CountChannalView = 3;
  state.ShowHeldChannels();
  EXPECT_EQ(state.arChannalVisible, (std::array<bool, kChannelSlots>{true, true, true, false, false}));
  for (int channel : {-1, 3, 5}) EXPECT_FALSE(state.Shown(channel)) << channel;
  EXPECT_TRUE(state.Shown(2));
}

}  // namespace view2d_channel_state_test
