// The radargram window's own state as its tests read and set it.
#pragma once

#include "radargram/view2d_form.h"

class TView2DFormProbe {
public:
  static TOnlineStripState& OnlineStrips(TView2DForm& window) { return window.OnlineStrips; }
};
