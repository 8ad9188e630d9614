// The track-bar parts drawn with the toolkit's style: each stays inside its
// rectangle, the plain thumb spans any width, and the four states of a thumb
// look different from each other.

#include "platform/ui/bitmap.h"
#include "platform/ui/canvas.h"
#include "platform/ui/track_bar_parts.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ui_track_bar_parts_test {

// A colour no style paints with.
constexpr TColor kBackground = 0x00FF00FF;

// Filling the whole bitmap with one known colour lets the checks tell painted pixels from
// untouched ones without knowing the style's colours.
std::unique_ptr<TBitmap> Background(int width, int height) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(width, height);
  bitmap->Canvas()->Brush()->SetColor(kBackground);
  bitmap->Canvas()->FillRect(Rect(0, 0, width, height));
  return bitmap;
}

// The pixels drawn over the background: their bounding rectangle (empty
// when none).
TRect PaintedBounds(TBitmap& bitmap) {
  // Starts inside out, with Left and Top at the far edges and Right and Bottom at 0, so the first
  // painted pixel sets all four sides. Right and Bottom lie one past the last pixel: a single
  // pixel at (3, 4) gives 3, 4, 4, 5.
  TRect bounds{bitmap.Width(), bitmap.Height(), 0, 0};
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x)
      if (bitmap.Canvas()->Pixels(x, y) != kBackground) {
        bounds.Left = std::min(bounds.Left, x);
        bounds.Top = std::min(bounds.Top, y);
        bounds.Right = std::max(bounds.Right, x + 1);
        bounds.Bottom = std::max(bounds.Bottom, y + 1);
      }
  // When nothing was painted, Right is still 0 and not greater than Left, and the result is the
  // all-zero rectangle.
  return bounds.Right > bounds.Left ? bounds : TRect{};
}

// The raw colour values row by row, as a key that a std::set can order and compare. The size is
// not part of it, so only bitmaps of equal size should be compared.
QByteArray PixelsOf(TBitmap& bitmap) {
  QByteArray pixels;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) {
      const TColor color = bitmap.Canvas()->Pixels(x, y);
      pixels.append(reinterpret_cast<const char*>(&color), sizeof color);
    }
  return pixels;
}

// Touching edges count as inside, as both rectangles leave out their right and bottom edge.
bool Inside(const TRect& inner, const TRect& outer) {
  return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
         inner.Bottom <= outer.Bottom;
}

}  // namespace ui_track_bar_parts_test

namespace tbpt = ui_track_bar_parts_test;

TEST(TrackBarParts, TheStyleGivesAThumbSizeAndAPointingThumbFillsARectangleOfIt) {
  const TTrackBarThumbSize size = TrackBarThumbSize();
  // Later checks allow 2 pixels of slack, so a size of 2 or less would let them pass with nothing
  // drawn.
  ASSERT_GT(size.Width, 2);
  ASSERT_GT(size.Height, 2);
  for (TTrackBarThumbShape shape : {tbtPointingDown, tbtPointingUp}) {
    SCOPED_TRACE(static_cast<int>(shape));
    // Leaves a margin of 10 pixels on each side of the thumb, where drawing outside its place
    // would show up.
    auto bitmap = tbpt::Background(size.Width + 20, size.Height + 20);
    const TRect place = Bounds(10, 10, size.Width, size.Height);
    DrawTrackBarThumb(*bitmap->Canvas(), place, shape, tpsNormal);
    const TRect painted = tbpt::PaintedBounds(*bitmap);
    EXPECT_TRUE(tbpt::Inside(painted, place));
    // The thumb reaches across most of its place both ways.
    EXPECT_GE(painted.Width(), size.Width - 2);
    EXPECT_GE(painted.Height(), size.Height - 2);
  }
}

TEST(TrackBarParts, ThePlainThumbAndTheTrackSpanTheirRectanglesAndStayInside) {
  struct TCase {
    const char* part;
    TRect place;
    bool thumb;
  };
  // The places are 12, 184 and 166 pixels wide in a bitmap of 190, so each keeps a strip of
  // background on both sides to catch overdrawing.
  for (const TCase& c : {TCase{"narrow bar", Rect(7, 5, 19, 15), true}, TCase{"wide bar", Rect(3, 4, 187, 17), true},
                         TCase{"track", Rect(12, 4, 178, 17), false}}) {
    SCOPED_TRACE(c.part);
    auto bitmap = tbpt::Background(190, 22);
    if (c.thumb)
      DrawTrackBarThumb(*bitmap->Canvas(), c.place, tbtPlain, tpsNormal);
    else
      DrawTrackBarTrack(*bitmap->Canvas(), c.place);
    const TRect painted = tbpt::PaintedBounds(*bitmap);
    EXPECT_TRUE(tbpt::Inside(painted, c.place)) << painted.Left << ".." << painted.Right;
    // With 4 pixels of slack the painted widths must be at least 8, 180 and 162. The height is
    // only limited by Inside, so a track may be drawn thinner than its rectangle.
    EXPECT_GE(painted.Width(), c.place.Width() - 4) << painted.Left << ".." << painted.Right;
  }
}

TEST(TrackBarParts, EveryStateOfAThumbLooksDifferent) {
  const TTrackBarThumbSize size = TrackBarThumbSize();
  for (TTrackBarThumbShape shape : {tbtPlain, tbtPointingDown, tbtPointingUp}) {
    SCOPED_TRACE(static_cast<int>(shape));
    std::set<QByteArray> looks;
    for (TTrackBarPartState state : {tpsNormal, tpsHot, tpsPressed, tpsDisabled}) {
      // A plain thumb can take any width, so it gets 60, while the pointing ones are drawn at the
      // size the style gives.
      const int width = shape == tbtPlain ? 60 : size.Width;
      auto bitmap = tbpt::Background(width, size.Height);
      DrawTrackBarThumb(*bitmap->Canvas(), Rect(0, 0, width, size.Height), shape, state);
      looks.insert(tbpt::PixelsOf(*bitmap));
    }
    // Two states that look alike would fall together into one entry and leave fewer than 4. The
    // set is new for each shape, so shapes are not compared with each other.
    EXPECT_EQ(looks.size(), 4u);
  }
}

TEST(TrackBarParts, NothingIsDrawnIntoAnEmptyRectangle) {
  auto bitmap = tbpt::Background(40, 40);
  // The three rectangles are empty in different ways: no width (20 to 20), no height (20 to 20)
  // and a right edge left of the left one (30 to 25).
  DrawTrackBarTrack(*bitmap->Canvas(), Rect(20, 10, 20, 30));
  DrawTrackBarThumb(*bitmap->Canvas(), Rect(10, 20, 30, 20), tbtPlain, tpsPressed);
  DrawTrackBarThumb(*bitmap->Canvas(), Rect(30, 10, 25, 30), tbtPointingDown, tpsHot);
  EXPECT_EQ(tbpt::PaintedBounds(*bitmap), TRect{});
}
