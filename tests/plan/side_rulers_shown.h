#pragma once
// The strips' side rulers as the screen shows them: the bands of rows of a
// ruler panel, top first, each in the colour most of its pixels have (a
// ruler's background colour under its ticks, labels and title).

#include "platform/ui/control_types.h"
#include "tests/support/ui_test_support.h"

#include <cstdint>
#include <map>
#include <vector>

struct TShownBand {
  TColor Colour = 0;
  int Top = 0;
  int Rows = 0;
};

inline std::vector<TShownBand> ShownBands(TControl& panel) {
  const TShownPixels shown = ShownPixels(panel);
  // 0xffRRGGBB pixels.
  const auto* pixels = reinterpret_cast<const uint32_t*>(shown.Pixels.constData());
  std::vector<TShownBand> bands;
  for (int y = 0; y < shown.Height; ++y) {
    std::map<uint32_t, int> counts;
    for (int x = 0; x < shown.Width; ++x) ++counts[pixels[y * shown.Width + x] & 0xFFFFFF];
    uint32_t most = 0;
    int mostCount = -1;
    for (const auto& [rgb, count] : counts)
      if (count > mostCount) {
        most = rgb;
        mostCount = count;
      }
    // $BBGGRR, as the window's colours are written.
    const TColor colour = static_cast<TColor>(((most & 0xFF) << 16) | (most & 0xFF00) | ((most >> 16) & 0xFF));
    if (bands.empty() || bands.back().Colour != colour) bands.push_back(TShownBand{colour, y, 0});
    ++bands.back().Rows;
  }
  return bands;
}
