#pragma once
// The zero level's and the topographic correction's state in a radargram
// window: the first trace of the zero search, whether the correction may be
// built and is being built, and the extents of the last path prepared. The
// window's handlers use it on the user-interface thread (the arithmetic is
// topo_correction.h and time_zero.h).

#include "radargram/topo_correction.h"

struct TView2DTopoState {
  int NumNullStartTrace = -10000;
  // The correction's paths are prepared (a recording ended or a file opened).
  bool ReadyTopo = false;
  // A corrected image is being built.
  bool TopoCorRun = false;
  // The path's extents in mm (the pixel margins are the window's IdentXLeftPx ..
  // IdentYBottomPx): the vertical ones belong to the last channel prepared,
  // the horizontal reach spans the channels of one preparation.
  topo_correction::TTopoExtents TopoExtents;
};
