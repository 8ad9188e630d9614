// The strip picture without a window: its size, the projection factor, and the
// resample of a radargram picture of 8 bits a pixel through its palette.

#include "plan/strip_image.h"
#include "platform/ui/bitmap.h"
#include "raster/raster_library.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace strip_image_test {

// A 60 x 20 picture of 8 bits a pixel, index (x * 4 + y) mod 256.
std::unique_ptr<TBitmap> Indexed(bool withPalette) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf8bit);
  if (withPalette) {
    TMaxLogPalette log;
    log.palNumEntries = 200;  // entries past the end are black
    for (int i = 0; i < 200; ++i)
      log.palPalEntry[static_cast<size_t>(i)] =
          TPaletteEntry{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 3), 0};
    b->SetPalette(CreatePalette(log));
  }
  b->SetSize(60, 20);
  for (int y = 0; y < 20; ++y) {
    uint8_t* row = b->ScanLine(y);
    for (int x = 0; x < 60; ++x) row[x] = static_cast<uint8_t>((x * 4 + y) & 0xFF);
  }
  return b;
}

TEST(StripImage, IndexedPictureResamplesAsItsColours) {
  RasterLibraryStartup();
  for (bool withPalette : {true, false}) {
    auto indexed = Indexed(withPalette);
    // The same colours in a 24-bit picture go through the toolkit's own copy.
    TBitmap colours;
    colours.SetPixelFormat(pf24bit);
    colours.SetSize(60, 20);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 60; ++x) colours.Canvas()->SetPixels(x, y, indexed->Canvas()->Pixels(x, y));
    for (bool mirror : {false, true}) {
      TBitmap a, b;
      ASSERT_TRUE(ResampleStrip(*indexed, 37, 13, mirror, a));
      ASSERT_TRUE(ResampleStrip(colours, 37, 13, mirror, b));
      ASSERT_EQ(a.Width(), 37);
      ASSERT_EQ(a.Height(), 13);
      int differing = 0;
      for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 37; ++x)
          if (a.Canvas()->Pixels(x, y) != b.Canvas()->Pixels(x, y)) ++differing;
      EXPECT_EQ(differing, 0) << "palette " << withPalette << " mirror " << mirror;
    }
  }
}

// A reduction by block averages reads an 8-bit picture straight through its
// palette; its pixels must be the draft resampler's on the same colours given
// as a 32-bit picture, for ratios whole and broken, sides kept, mirrored, and
// blocks too large for the fast sums.
TEST(StripImage, ABlockAverageOfAnIndexedPictureIsTheDraftResamplersOwn) {
  RasterLibraryStartup();
  struct Case {
    int w, h, width, height;
  } const cases[] = {{60, 20, 40, 13},  {301, 77, 200, 51}, {97, 64, 13, 5}, {50, 30, 50, 30},
                     {50, 30, 50, 7},   {50, 30, 9, 30},    {7, 3, 1, 1},    {10000, 12, 4, 1},
                     {3001, 5, 2000, 3}};
  for (const Case& c : cases) {
    auto indexed = std::make_unique<TBitmap>();
    indexed->SetPixelFormat(pf8bit);
    TMaxLogPalette log;
    log.palNumEntries = 250;  // the last entries black
    for (int i = 0; i < 250; ++i)
      log.palPalEntry[static_cast<size_t>(i)] =
          TPaletteEntry{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7 % 256), 0};
    indexed->SetPalette(CreatePalette(log));
    indexed->SetSize(c.w, c.h);
    TBitmap colours;
    colours.SetPixelFormat(pf32bit);
    colours.SetSize(c.w, c.h);
    for (int y = 0; y < c.h; ++y) {
      uint8_t* row = indexed->ScanLine(y);
      auto* colourRow = reinterpret_cast<uint32_t*>(colours.ScanLine(y));
      for (int x = 0; x < c.w; ++x) {
        row[x] = static_cast<uint8_t>((x * 7 + y * 13 + x * y % 11) & 0xFF);
        const TPaletteEntry e = row[x] < 250 ? log.palPalEntry[row[x]] : TPaletteEntry{};
        colourRow[x] = 0xFF000000u | uint32_t{e.peRed} << 16 | uint32_t{e.peGreen} << 8 | e.peBlue;
      }
    }
    for (const bool mirror : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " to " << c.width << "x" << c.height
                                      << (mirror ? " mirrored" : ""));
      TBitmap fast, draft;
      ASSERT_TRUE(ResampleStrip(*indexed, c.width, c.height, mirror, fast, nullptr, sfBlockAverage));
      ASSERT_TRUE(ResampleStrip(colours, c.width, c.height, mirror, draft, nullptr, sfBlockAverage));
      ASSERT_EQ(fast.Width(), c.width);
      ASSERT_EQ(fast.Height(), c.height);
      int differing = 0;
      for (int y = 0; y < c.height; ++y) {
        const auto* a = reinterpret_cast<const uint32_t*>(fast.ScanLine(y));
        const auto* b = reinterpret_cast<const uint32_t*>(draft.ScanLine(y));
        for (int x = 0; x < c.width; ++x) differing += a[x] != b[x];
      }
      EXPECT_EQ(differing, 0);
    }
  }
}

TEST(StripImage, MirrorTurnsTheColumnsAround) {
  RasterLibraryStartup();
  auto indexed = Indexed(false);
  TBitmap straight, mirrored;
  ASSERT_TRUE(ResampleStrip(*indexed, 60, 20, false, straight));
  ASSERT_TRUE(ResampleStrip(*indexed, 60, 20, true, mirrored));
  for (int x : {0, 17, 59}) EXPECT_EQ(mirrored.Canvas()->Pixels(59 - x, 5), straight.Canvas()->Pixels(x, 5)) << x;
}

TEST(StripImage, KeptWorkingPicturesLeaveNothingBehind) {
  RasterLibraryStartup();
  auto indexed = Indexed(true);
  TBitmap fresh;
  ASSERT_TRUE(ResampleStrip(*indexed, 31, 11, true, fresh));
  // A scratch used by a larger and a smaller picture before.
  TStripScratch scratch;
  TBitmap other, reused;
  auto large = Indexed(false);
  large->SetSize(90, 30);
  ASSERT_TRUE(ResampleStrip(*large, 80, 40, false, other, &scratch));
  ASSERT_TRUE(ResampleStrip(*indexed, 5, 3, false, other, &scratch));
  ASSERT_TRUE(ResampleStrip(*indexed, 31, 11, true, reused, &scratch));
  ASSERT_EQ(reused.Width(), 31);
  ASSERT_EQ(reused.Height(), 11);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 31; ++x) ASSERT_EQ(reused.Canvas()->Pixels(x, y), fresh.Canvas()->Pixels(x, y)) << x << "," << y;
}

TEST(StripImage, SizeAndProjection) {
  // 100 x 40 at k 0.5, c 1, zoom x U 2000: half the columns of k, half the rows.
  const TStripSize s = StripImageSize(100, 40, 0.5L, 1, 2000);
  EXPECT_EQ(s.Width, 25);
  EXPECT_EQ(s.Height, 20);
  EXPECT_EQ(StripImageSize(3, 5, 1, 1, 2000).Height, 2) << "2.5 rounds to even";
  struct Case {
    long double x0, y0, x1, y1, c;
  };
  const Case cases[] = {
      {0, 0, 0, 10, 1},                    // along the profile direction
      {0, 0, 10, 10, std::sqrt(0.5L)},     // 45 degrees
      {0, 0, 10, 0, 0},                    // across it (dy taken as 1e-6): next to nothing
  };
  for (const Case& k : cases)
    EXPECT_NEAR(static_cast<double>(StripProjection(k.x0, k.y0, k.x1, k.y1)), static_cast<double>(k.c), 1e-6);
}

}  // namespace strip_image_test
