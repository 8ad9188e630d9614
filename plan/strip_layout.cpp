// The rows of a project window's strip box.

#include "plan/strip_layout.h"

#include "platform/rtl/rounding.h"
#include "project/profile.h"
#include "project/site.h"

#include <algorithm>

// With boxHeight 520, 4 strips get 500 / 4 = 125 pixels each; with count 0 and 8 profiles the
// divisor stops at 5, giving 100.
int32_t StripFrameHeight(int32_t boxHeight, int32_t count, int32_t profiles) {
  const int32_t room = std::max(0, boxHeight - 20);
  if (count > 0) return room / count;
  if (profiles > 0) return room / std::min(profiles, 5);
  return boxHeight;
}

void PlaceStrips(TSite& site) {
  const int32_t height = site.HeightChartFrame;
  for (TProfile* p : site.Profiles()) {
    p->Strip().SetProfileChart_Height(std::max(1, height));
    // With NumForVisible 3 and height 100, NumInPB 0 starts at 200 and NumInPB 2 at 0.
    p->Strip().SetProfileChart_StartY(
        SaturateToInt32((int64_t{site.NumForVisible} - p->Strip().NumInPB() - 1) * height));
  }
}
