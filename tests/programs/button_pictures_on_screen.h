#pragma once
// The buttons of Vandrel's windows found on a virtual X server's screen by
// their pictures: a button picture of the catalogue every button draws from,
// or a main window command's, looked for pixel for pixel.

#include "platform/ui/bitmap.h"
#include "platform/ui/button_pictures.h"
#include "platform/ui/canvas.h"
#include "project/main_form.h"
#include "project/main_form_pictures.h"
#include "tests/programs/project_tree_pictures.h"
#include "tests/programs/virtual_display.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace button_pictures_on_screen {

// A point on the screen.
struct TSpot {
  int X = 0, Y = 0;
};

// The button picture as the buttons show it: 0xRRGGBB per pixel, row by row,
// and which pixels are the picture (the rest shows the button's face).
struct TPictureTemplate {
  std::vector<uint32_t> Rgb;
  std::vector<bool> Drawn;
};

// A picture of the catalogue every button draws from, or of a main window
// command.
using TShownPicture = std::variant<TButtonPicture, TMainCommand>;

inline TPictureTemplate PictureTemplate(TShownPicture picture) {
  TBitmap glyph;
  if (const auto* own = std::get_if<TButtonPicture>(&picture))
    DrawButtonPicture(*own, glyph);
  else
    DrawMainCommandPicture(std::get<TMainCommand>(picture), glyph);
  TPictureTemplate t;
  for (int y = 0; y < ButtonPictureSize; ++y)
    for (int x = 0; x < ButtonPictureSize; ++x) {
      const TColor c = glyph.Canvas()->Pixels(x, y);
      // TColor is 0x00BBGGRR.
      t.Rgb.push_back((c & 0xFFu) << 16 | (c & 0xFF00u) | ((c >> 16) & 0xFFu));
      t.Drawn.push_back(c != ButtonPictureMask);
    }
  return t;
}

// The middle of the first place, top first, within [left, right) x [top,
// bottom) of the screen that shows the picture pixel for pixel.
inline std::optional<TSpot> FindPicture(const virtual_display::TScreenPixels& s, TShownPicture picture, int left,
                                        int top, int right, int bottom) {
  const TPictureTemplate t = PictureTemplate(picture);
  const int n = ButtonPictureSize;
  for (int y = std::max(top, 0); y + n <= std::min(bottom, s.Height); ++y)
    for (int x = std::max(left, 0); x + n <= std::min(right, s.Width); ++x) {
      bool same = true;
      for (int i = 0; i < n * n && same; ++i)
        same = !t.Drawn[static_cast<size_t>(i)] ||
               project_tree_pictures::Pixel(s, x + i % n, y + i / n) == t.Rgb[static_cast<size_t>(i)];
      if (same) return TSpot{x + n / 2, y + n / 2};
    }
  return std::nullopt;
}

}  // namespace button_pictures_on_screen
