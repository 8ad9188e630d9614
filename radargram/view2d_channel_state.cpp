/*
 * Answers which channels are shown, and at what place, from the flags of the fixed slots; a flag
 * can be set on a slot that holds no channel.
 */
#include "radargram/view2d_channel_state.h"

#include <algorithm>
#include <cstddef>

bool TView2DChannelState::Shown(int channel) const {
  return channel >= 0 && channel < kChannelSlots && arChannalVisible[static_cast<size_t>(channel)];
}

int TView2DChannelState::NumAtWin(int NumChartWindow) const {
  int shown = 0;
  // With only slots 0 and 2 shown, window 2 gives 2 - 1 = 1.
  for (int i = 0; i <= std::min(NumChartWindow, kChannelSlots - 1); ++i)
    shown += arChannalVisible[static_cast<size_t>(i)];
  return shown - 1;
}

int TView2DChannelState::RecountVisible() {
  CountChannalVisible = static_cast<int>(std::count(arChannalVisible.begin(), arChannalVisible.end(), true));
  if (CountChannalVisible == 0) {
    arChannalVisible[0] = true;
    CountChannalVisible = 1;
  }
  return CountChannalVisible;
}

void TView2DChannelState::ShowHeldChannels() {
  for (int i = 0; i < kChannelSlots; ++i) arChannalVisible[static_cast<size_t>(i)] = i < CountChannalView;
}
