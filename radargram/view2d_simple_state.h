#pragma once
// The simple page's choices in a radargram window: the palette, the stretch and
// the gain set it stepped to, and whether background removal is on. The
// window's simple-page handlers use them on the user-interface thread.

struct TView2DSimpleState {
  int SimpleIndexPal = 0;
  // 1, 2, 3: the aspect 1:1, 1:3, 1:5 in samples.
  int SimpleIndexStretch = 1;
  int SimpleMultGain = 0;
  bool SimpleBackgroundRemoval = false;
};
