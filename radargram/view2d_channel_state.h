#pragma once
// Which of a radargram window's five channel slots hold a channel and how they
// are shown: the count of channels, the shown ones, the master and the active
// channel, the one shown alone and the two-column layout. The window keeps one;
// its layout, paint and tool code read it. User-interface thread only.

#include "radargram/channel_layout.h"

#include <array>

struct TView2DChannelState {
  // Channels the window holds (slots 0 .. CountChannalView - 1).
  int CountChannalView = 0;
  // Channels shown, as last counted.
  int CountChannalVisible = 0;
  // The channel the others are aligned to.
  int MasterChannal = 0;
  // The channel whose properties the pages show.
  int NumActiveView = 0;
  // The channel shown alone in the window; -1 when none is.
  int NumChartSizeToWindow = -1;
  // The shown channels are laid out in two columns.
  bool ViewTo2Col = false;
  std::array<bool, kChannelSlots> arChannalVisible{};

  bool Shown(int channel) const;
  // Shown channels among 0..NumChartWindow, minus 1 (the place of that channel
  // among the shown ones).
  int NumAtWin(int NumChartWindow) const;
  // Recounts the shown channels; when none is shown channel 0 is.
  int RecountVisible();
  // The channels the window holds are shown, the others not.
  void ShowHeldChannels();
};
