// The marker frames' texts and colour lists (marker_texts.h).

#include "radargram/marker_texts.h"

#include <algorithm>

namespace marker_texts {

// Trace 150 with first trace 100 and a step of 20 mm gives 1 m; a startXShift of 50000 adds 0.5 m.
// A flipped channel negates the whole sum, shift included.
QString PrepareDistanceString(int64_t trace, int64_t minNumTraces, double measureStep, bool frnWindow,
                              int32_t startXShift, bool flipped) {
  long double d = static_cast<long double>(trace - minNumTraces) * measureStep / 1000.0L;
  if (!frnWindow) d += static_cast<long double>(startXShift) / 100000.0L;
  if (flipped) d = -d;
  return marker_labels::DistanceText(d);
}

TColor MarkColorOfItem(const QString& item) { return marker_colours::MarkColorOfText(item, 0); }

// The max turns a negative index into 0, the first item.
int FindColorIndex(TColor color) { return std::max(0, marker_colours::MarkColorIndex(MarkColorItems(), color)); }

}  // namespace marker_texts
