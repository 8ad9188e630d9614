#pragma once
// A radargram window's depth slice: whether it is shown, the depth it cuts at
// (track bar position and metres), and what the online slice and the depth
// lines compare with the last update. The window keeps one; the slice's
// arithmetic is depth_slice.h. User-interface thread only.

struct TView2DSliceState {
  bool ViewSectOfDeep = false;
  // The track bar's position and its depth in metres.
  int SectOfDeep = 0;
  long double SectOfDeep_m = 0.51L;
  // Channel 0's top-axis minimum at the last depth-line update.
  long double oldTopAxis_Minimum = 0;
  // The first trace column the online slice shows.
  int PredScrollWidthOnline = 0;
};
