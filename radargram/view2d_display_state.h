#pragma once
// How a radargram window shows its channels, apart from its controls: the zoom
// and aspect, the axes' sizes, the margins of the corrected image, the wiggle
// positions, the overlays' look and the paint flags. The window keeps one; the
// arithmetic on it is axes_arithmetic.h and display_pipeline.h.
// User-interface thread only.

#include "radargram/channel_layout.h"
#include "radargram/display_pipeline.h"

#include <array>

struct TView2DDisplayState {
  // The zoom in thousandths: 1000 shows one trace per pixel; larger values
  // shrink the picture.
  int ZoomFactor = 1000;
  // The horizontal stretch the proportion mode gives the master channel.
  long double ProportionalCoefic = 1.0L;
  // Per channel: 1, or a dual-frequency device's depth ratio to the master.
  std::array<long double, kChannelSlots> ZoomToMasterDistance_{1, 1, 1, 1, 1};
  // The charts' axis room in pixels: the width beside the pictures (as measured
  // and as in force) and the extra height of channel 0's GPS labels.
  int AxisWidth = 108;
  int WidthChartAxis = 108;
  int HeightChartAxis = 0;
  std::array<int, kChannelSlots> AxisHeight_{};
  // The corrected image's pixel margins around the path.
  int IdentXLeftPx = 0, IdentXrightPx = 0, IdentYtopPx = 0, IdentYBottomPx = 0;
  // The trace position under the pointer at the last read-out, and each
  // channel's wiggle position.
  double PosX = 0;
  std::array<double, kChannelSlots> PosXforWeegle_{};
  // The newest trace position the online pass followed; the height the window
  // starts from (100000: none yet).
  int predPosTraces = -1;
  int View2DForm_HeightPred = 100000;
  // What the overlay composition takes from the overlays (alpha, mark colour).
  std::array<display_pipeline::TOverlayLook, 4> OverlayLook{};
  // The screen holds every channel's picture (false: the next PaintAllScreen
  // paints them all).
  bool WasPaint = false;
  // A profile was opened and its first recomputation is due.
  bool FirstPaintAfterOpen = false;
  // No recomputation of the window runs (false while Paint2D runs).
  bool wait2D = true;
  // The cursor is outside the recorded range.
  bool AutOfRange = false;
};
