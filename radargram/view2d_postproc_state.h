#pragma once
// The post-processing page's state in a radargram window: whether the overlays
// are shown, whether one was checked at the last check change, and the layer of
// the frame shown. The window's overlay handlers use it on the user-interface
// thread (post_proc_overlays.h).

struct TView2DPostProcState {
  // The overlays take part in the picture.
  bool ShowPostProc = true;
  // An overlay was checked at the last check change.
  bool PredProcCheckOn = false;
  // The layer of the shown overlay frame (0: none).
  int PostProcCurFrameKind = 0;
};
