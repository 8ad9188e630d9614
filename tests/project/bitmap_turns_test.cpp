// Turning and mirroring toolkit bitmaps: every pixel lands where the turn's table
// says, in every pixel format, and the format and palette stay.

#include "project/bitmap_turns.h"

#include "platform/ui/bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace bitmap_turns_test {

int BytesOf(TPixelFormat format) { return format == pf24bit ? 3 : format == pf32bit ? 4 : 1; }

// Pixel (x, y) of a w x h picture holds a value unique to it (within the format's
// range: pf1bit pictures hold 0 and 1 only).
uint32_t ValueAt(TPixelFormat format, int x, int y, int w) {
  const uint32_t v = static_cast<uint32_t>(y * w + x);
  if (format == pf1bit) return v % 2;
  if (format == pf8bit) return v + 7;
  return 0x00010101u * v + 0x00102030u;
}

uint32_t ReadPixel(TBitmap& bitmap, int x, int y) {
  const int n = BytesOf(bitmap.PixelFormat());
  uint32_t v = 0;
  std::memcpy(&v, bitmap.ScanLine(y) + ptrdiff_t{x} * n, size_t(n));
  return n == 4 ? v & 0x00FFFFFFu : v;  // the fourth byte is unused
}

void Fill(TBitmap& bitmap, TPixelFormat format, int w, int h) {
  bitmap.SetPixelFormat(format);
  bitmap.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t v = ValueAt(format, x, y, w);
      std::memcpy(bitmap.ScanLine(y) + ptrdiff_t{x} * BytesOf(format), &v, size_t(BytesOf(format)));
    }
}

struct Turn {
  int angle;
  bool swapsSides;
  // Where source pixel (x, y) of a w x h picture goes.
  std::function<std::pair<int, int>(int x, int y, int w, int h)> target;
};

const std::vector<Turn>& Turns() {
  static const std::vector<Turn> turns = {
      {0, false, [](int x, int y, int, int) { return std::pair{x, y}; }},
      {90, true, [](int x, int y, int, int h) { return std::pair{h - 1 - y, x}; }},
      {-270, true, [](int x, int y, int, int h) { return std::pair{h - 1 - y, x}; }},
      {180, false, [](int x, int y, int w, int h) { return std::pair{w - 1 - x, h - 1 - y}; }},
      {-180, false, [](int x, int y, int w, int h) { return std::pair{w - 1 - x, h - 1 - y}; }},
      {270, true, [](int x, int y, int w, int) { return std::pair{y, w - 1 - x}; }},
      {-90, true, [](int x, int y, int w, int) { return std::pair{y, w - 1 - x}; }},
      {360, false, [](int x, int y, int w, int) { return std::pair{w - 1 - x, y}; }},
      {450, false, [](int x, int y, int, int h) { return std::pair{x, h - 1 - y}; }},
  };
  return turns;
}

TEST(BitmapTurns, EveryPixelGoesWhereTheTurnSays) {
  for (TPixelFormat format : {pf32bit, pf24bit, pf8bit, pf1bit}) {
    for (const auto& [w, h] : {std::pair{3, 2}, std::pair{4, 5}, std::pair{1, 1}, std::pair{5, 1}}) {
      for (const Turn& turn : Turns()) {
        SCOPED_TRACE(testing::Message() << "format " << int(format) << ", " << w << " x " << h << ", angle "
                                        << turn.angle);
        TBitmap bitmap;
        Fill(bitmap, format, w, h);
        RotateBitmap(turn.angle, bitmap);
        ASSERT_EQ(bitmap.PixelFormat(), format);
        ASSERT_EQ(bitmap.Width(), turn.swapsSides ? h : w);
        ASSERT_EQ(bitmap.Height(), turn.swapsSides ? w : h);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const auto [tx, ty] = turn.target(x, y, w, h);
            EXPECT_EQ(ReadPixel(bitmap, tx, ty), ValueAt(format, x, y, w)) << "source pixel " << x << ", " << y;
          }
      }
    }
  }
}

// The corners of a 3 x 2 picture (A B C / D E F) after each turn.
TEST(BitmapTurns, CornersOfAThreeByTwoPicture) {
  const struct {
    int angle;
    int w, h;
    uint32_t topLeft, topRight, bottomLeft, bottomRight;
  } cases[] = {
      // values: A=0 B=1 C=2 D=3 E=4 F=5 (+7 in pf8bit)
      {90, 2, 3, 3, 0, 5, 2},    // D A / E B / F C
      {-270, 2, 3, 3, 0, 5, 2},
      {180, 3, 2, 5, 3, 2, 0},   // F E D / C B A
      {270, 2, 3, 2, 5, 0, 3},   // C F / B E / A D
      {360, 3, 2, 2, 0, 5, 3},   // C B A / F E D
      {450, 3, 2, 3, 5, 0, 2},   // D E F / A B C
  };
  for (const auto& c : cases) {
    TBitmap bitmap;
    Fill(bitmap, pf8bit, 3, 2);
    RotateBitmap(c.angle, bitmap);
    ASSERT_EQ(bitmap.Width(), c.w) << c.angle;
    ASSERT_EQ(bitmap.Height(), c.h) << c.angle;
    EXPECT_EQ(ReadPixel(bitmap, 0, 0), c.topLeft + 7) << c.angle;
    EXPECT_EQ(ReadPixel(bitmap, c.w - 1, 0), c.topRight + 7) << c.angle;
    EXPECT_EQ(ReadPixel(bitmap, 0, c.h - 1), c.bottomLeft + 7) << c.angle;
    EXPECT_EQ(ReadPixel(bitmap, c.w - 1, c.h - 1), c.bottomRight + 7) << c.angle;
  }
}

TEST(BitmapTurns, OtherAnglesEmptyThePicture) {
  for (int angle : {45, 1, -1, 540, 720, -360}) {
    TBitmap bitmap;
    Fill(bitmap, pf32bit, 3, 2);
    RotateBitmap(angle, bitmap);
    EXPECT_TRUE(bitmap.Empty()) << angle;
    EXPECT_EQ(bitmap.Width(), 0) << angle;
    EXPECT_EQ(bitmap.Height(), 0) << angle;
  }
}

TEST(BitmapTurns, TurnsKeepThePalette) {
  TMaxLogPalette log;
  log.palNumEntries = 16;
  for (int i = 0; i < 16; ++i) log.palPalEntry[size_t(i)] = {uint8_t(i * 16), uint8_t(255 - i), 3, 0};
  for (int angle : {90, 180}) {
    TBitmap bitmap;
    Fill(bitmap, pf8bit, 3, 2);
    bitmap.SetPalette(CreatePalette(log));
    RotateBitmap(angle, bitmap);
    ASSERT_NE(bitmap.Palette(), nullptr) << angle;
    EXPECT_EQ(bitmap.Palette()->Entries, std::vector<TPaletteEntry>(log.palPalEntry.begin(), log.palPalEntry.begin() + 16))
        << angle;
  }
}

TEST(BitmapTurns, MirrorMovesWholePixelsIntoTheTarget) {
  for (TPixelFormat format : {pf32bit, pf24bit, pf8bit}) {
    for (bool horizontal : {true, false}) {
      for (bool inPlace : {false, true}) {
        SCOPED_TRACE(testing::Message() << "format " << int(format) << (horizontal ? " left-right" : " top-bottom")
                                        << (inPlace ? " in place" : ""));
        TBitmap source;
        Fill(source, format, 4, 3);
        TBitmap other;
        Fill(other, pf8bit, 1, 7);  // another size and format: both follow the source
        TBitmap& target = inPlace ? source : other;
        MirrorBitmap(source, target, horizontal);
        ASSERT_EQ(target.PixelFormat(), format);
        ASSERT_EQ(target.Width(), 4);
        ASSERT_EQ(target.Height(), 3);
        for (int y = 0; y < 3; ++y)
          for (int x = 0; x < 4; ++x)
            EXPECT_EQ(ReadPixel(target, horizontal ? 3 - x : x, horizontal ? y : 2 - y), ValueAt(format, x, y, 4))
                << x << ", " << y;
        if (!inPlace) {
          EXPECT_EQ(ReadPixel(source, 1, 2), ValueAt(format, 1, 2, 4));  // the source stays
        }
      }
    }
  }
}

TEST(BitmapTurns, ReverseBytesCopiesOrTurnsInPlace) {
  const std::vector<uint8_t> source = {1, 2, 3, 4, 5};
  std::vector<uint8_t> target(6, 0);
  ReverseBytes(source.data(), target.data(), 5);
  EXPECT_EQ(target, (std::vector<uint8_t>{5, 4, 3, 2, 1, 0}));
  std::vector<uint8_t> same = {1, 2, 3, 4};
  ReverseBytes(same.data(), same.data(), 4);
  EXPECT_EQ(same, (std::vector<uint8_t>{4, 3, 2, 1}));
  ReverseBytes(source.data(), target.data(), 0);
  EXPECT_EQ(target, (std::vector<uint8_t>{5, 4, 3, 2, 1, 0}));
}

}  // namespace bitmap_turns_test
