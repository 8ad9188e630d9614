/*
 * Keeps the slots' strips on one shared trace range, creating them on first use and widening them
 * together.
 */
#include "radargram/online_strip_state.h"

namespace os = online_strip;

bool TOnlineStripState::GrowFor(int64_t s) {
  if (os::GrowthFor(s, Range) == os::sgNone) return false;
  // Origins are updated per strip, as each may widen by a different amount.
  for (size_t i = 0; i < Full.size(); ++i)
    if (TBitmap* grown = Full[i].get()) Origin[i] = os::FitStrip(*grown, Origin[i], Range);
  return true;
}

TBitmap& TOnlineStripState::StripFor(int indx, int rows) {
  auto& strip = Full[static_cast<size_t>(indx)];
  if (!strip) {
    Range = os::TStripRange{};
    Origin[static_cast<size_t>(indx)] = Range.Begin;
    strip = std::make_unique<TBitmap>();
    os::ResetStrip(*strip, Range, rows);
  }
  return *strip;
}
