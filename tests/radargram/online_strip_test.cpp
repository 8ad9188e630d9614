// The online strip's arithmetic: palette indices of a column, growth of the
// strips, the traces a pass draws, the visible columns and the stretch.

#include "platform/ui/bitmap.h"
#include "radargram/online_strip.h"
#include "raster/bitmap32.h"
#include "raster/raster_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace online_strip_test {

namespace os = online_strip;

// Expects index = 127 + sample x k, rounded, then held within 0..255. Every case runs through both
// the single-sample function and the column loop, so the two cannot drift apart.
TEST(OnlineStrip, ColumnsTakeTheRoundedScaledSampleAroundTheZeroIndex) {
  struct TCase {
    int32_t sample;
    long double k;
    uint8_t index;
  };
  // Exact halves go to the even index: 100 x 0.015 + 127 = 128.5 gives 128, -100 gives 125.5 and
  // so 126, and 500 x 0.005 gives 129.5 and so 130. The last four cases overshoot on both sides
  // and must clamp instead of wrapping in the byte.
  const TCase cases[] = {{0, 0.015L, 127},   {100, 0.015L, 128},  {-100, 0.015L, 126}, {100, 0.005L, 128},
                         {300, 0.005L, 128},  {500, 0.005L, 130}, {100000, 1, 255},     {-100000, 1, 0},
                         {INT32_MAX, 1, 255}, {INT32_MIN, 1, 0}};
  for (const TCase& c : cases) {
    EXPECT_EQ(os::OnlineIndex(c.sample, c.k), c.index) << c.sample << " x " << static_cast<double>(c.k);
    uint8_t pixel = 0;
    uint8_t* row = &pixel;
    const int32_t sample = c.sample;
    os::DrawColumn(std::span<uint8_t* const>(&row, 1), 0, std::span<const int32_t>(&sample, 1), c.k);
    EXPECT_EQ(pixel, c.index) << "the column loop agrees";
  }
}

TEST(OnlineStrip, WholeTracesFollowTheRuleOfOneSample) {
  // Traces longer than the pieces the loops work in, with values at the ends
  // of the range and exact halves, at the scales a recording sees and past them.
  const long double scales[] = {0.015L, 127.0L / 3e5L, 1, 0.5L, 5e6L, 1e-12L};
  // The length 1031 is prime, so a loop working in equal pieces of two or more samples is left
  // with a shorter tail.
  std::vector<int32_t> trace(1031);
  for (size_t i = 0; i < trace.size(); ++i) {
    switch (i % 5) {
      case 0: trace[i] = INT32_MIN + static_cast<int32_t>(i); break;
      case 1: trace[i] = INT32_MAX - static_cast<int32_t>(i); break;
      // Keeps the remaining samples within -1000..1000, where small scales land between the
      // clamps; i = 2 gives 15838 % 2001 - 1000 = 831.
      default: trace[i] = static_cast<int32_t>((i * 7919) % 2001) - 1000; break;
    }
  }
  for (const long double k : scales) {
    SCOPED_TRACE(static_cast<double>(k));
    // Three columns per row, all filled with 7. Only the middle one is drawn, so a write that
    // strays sideways shows up as a changed 7.
    std::vector<uint8_t> pixels(trace.size() * 3, 7);
    std::vector<uint8_t*> rows;
    for (size_t r = 0; r < trace.size(); ++r) rows.push_back(pixels.data() + r * 3);
    os::DrawColumn(rows, 1, trace, k);
    for (size_t r = 0; r < trace.size(); ++r) {
      // The product and the sum are taken in double, as the expected result depends on that
      // precision; only the finished sum widens for the rounding.
      const double x = static_cast<double>(trace[r]) * static_cast<double>(k) + 127.0;
      const long double rounded = std::nearbyint(static_cast<long double>(x));
      // The range is compared before the cast because INT32_MAX x 5e6 is about 1e16, which does
      // not fit an int.
      const int expected = rounded <= 0 ? 0 : rounded >= 255 ? 255 : static_cast<int>(rounded);
      ASSERT_EQ(rows[r][1], expected) << "row " << r << " sample " << trace[r];
      ASSERT_EQ(rows[r][0], 7) << "the columns beside stay";
      ASSERT_EQ(rows[r][2], 7) << "the columns beside stay";
    }
  }
  // Division: every divisor of a stacking table, ties of both signs.
  std::vector<int32_t> divisors(trace.size());
  // Divisors run from -1 to 5, so the table also holds values below 1.
  for (size_t i = 0; i < divisors.size(); ++i) divisors[i] = static_cast<int32_t>(i % 7) - 1;
  std::vector<int32_t> divided = trace;
  for (size_t i = 0; i < divided.size(); i += 4) divided[i] = static_cast<int32_t>(i % 9) * (i % 2 ? 1 : -1) + 1;
  // The division works in place, so the expected quotients need a copy of the input.
  const std::vector<int32_t> before = divided;
  os::DivideByDivisors(divided, divisors);
  for (size_t i = 0; i < divided.size(); ++i) {
    // A divisor of -1 or 0 counts as 1, and its sample must come back unchanged.
    const int32_t d = std::max(divisors[i], 1);
    ASSERT_EQ(divided[i], static_cast<int32_t>(std::nearbyint(static_cast<long double>(before[i]) / d)))
        << before[i] << " / " << d;
  }
}

// Each row pointer aims at its own element of a six-pixel, one-column image. The filler 9 is
// neither stripe value, so a skipped row would be noticed.
TEST(OnlineStrip, AStripedColumnAlternatesFromBlackOnTheFirstRow) {
  std::vector<uint8_t> pixels(6, 9);
  std::vector<uint8_t*> rows;
  for (uint8_t& p : pixels) rows.push_back(&p);
  os::DrawStripedColumn(rows, 0);
  EXPECT_EQ(pixels, (std::vector<uint8_t>{0, 255, 0, 255, 0, 255}));
}

TEST(OnlineStrip, StripsGrowByFiveHundredColumnsOneStepPerCall) {
  // The checks below pin the default range to -100 up to, but not including, 2000: trace 1999
  // needs no growth and trace 2000 does. GrowthFor widens the range it is given as well as
  // returning the side.
  os::TStripRange range;
  EXPECT_EQ(os::GrowthFor(1999, range), os::sgNone);
  EXPECT_EQ(os::GrowthFor(2000, range), os::sgBack);
  EXPECT_EQ(range, (os::TStripRange{-100, 2500}));
  EXPECT_EQ(os::GrowthFor(5000, range), os::sgBack);
  EXPECT_EQ(range.End, 3000) << "one step per call";
  // Trace -101 is the first one before the range, so the front moves from -100 to -600 while the
  // end stays.
  EXPECT_EQ(os::GrowthFor(-101, range), os::sgFront);
  EXPECT_EQ(range.Begin, -600);

  // A strip of traces 0..3 covering 0..8: it doubles at the back.
  TBitmap strip;
  os::ResetStrip(strip, os::TStripRange{0, 4}, 2);
  // Two marks, trace 0 in row 0 and trace 3 in row 1, let the later checks follow the content. A
  // trace sits in the column of its number minus the strip's first trace, which FitStrip takes and
  // returns.
  strip.ScanLine(0)[0] = 1;
  strip.ScanLine(1)[3] = 2;
  EXPECT_EQ(os::FitStrip(strip, 0, os::TStripRange{0, 4}), 0);
  EXPECT_EQ(strip.Width(), 4) << "covered already";
  EXPECT_EQ(os::FitStrip(strip, 0, os::TStripRange{0, 8}), 0);
  // Doubling 4 columns would give only 8, so the step of 500 wins: 4 + 500 = 504.
  ASSERT_EQ(strip.Width(), 504) << "at least the growth step";
  EXPECT_EQ(strip.ScanLine(0)[0], 1);
  EXPECT_EQ(strip.ScanLine(1)[503], os::ZeroIndex);
  // From trace -600 on: the content moves right by 600 (more than the width).
  EXPECT_EQ(os::FitStrip(strip, 0, os::TStripRange{-600, 8}), -600);
  // The 600 traces missing in front exceed both the step of 500 and the width of 504, so exactly
  // those are added: 504 + 600 = 1104.
  ASSERT_EQ(strip.Width(), 1104);
  EXPECT_EQ(strip.ScanLine(0)[600], 1) << "trace 0 keeps its pixels";
  EXPECT_EQ(strip.ScanLine(1)[603], 2);
  EXPECT_EQ(strip.ScanLine(0)[599], os::ZeroIndex);
  EXPECT_EQ(strip.ScanLine(1)[0], os::ZeroIndex);
  // Back again: doubling keeps the widenings few.
  EXPECT_EQ(os::FitStrip(strip, -600, os::TStripRange{-600, 600}), -600);
  // The strip ends before trace 504 and lacks 96 columns, yet it grows by its whole width, 1104 +
  // 1104, as that is more than 500.
  EXPECT_EQ(strip.Width(), 2208);
}

// The second argument is a distance, and the run holds one trace more than it. Forward, distance 2
// gives three traces ending just before 14; backward, distance 3 gives four traces, -2..1,
// starting at the position itself.
TEST(OnlineStrip, APassDrawsTheTracesBeforeTheForwardPositionOrFromTheBackwardOne) {
  // Forward: painted through 10, received 14 (traces 11..13 new).
  EXPECT_EQ(os::PaintRun(14, std::llabs(14 - 11 - 1), false), (os::TPaintRun{11, 3}));
  // Backward: traces stored at -1 and -2, the position at -2.
  EXPECT_EQ(os::PaintRun(-2, std::llabs(-2 - 0 - 1), true), (os::TPaintRun{-2, 4}));
}

TEST(OnlineStrip, OnlyTracesFromTheDeviceAreTreated) {
  // A lone non-zero value at index 2 of five samples does not count as signal, while one at index
  // 1 or 4 does, whatever its sign.
  EXPECT_FALSE(os::HoldsSignal(std::vector<int32_t>{0, 0, 5, 0, 0}));
  EXPECT_TRUE(os::HoldsSignal(std::vector<int32_t>{0, 1, 0, 0, 0}));
  EXPECT_TRUE(os::HoldsSignal(std::vector<int32_t>{0, 0, 0, 0, -1}));
  EXPECT_FALSE(os::HoldsSignal(std::vector<int32_t>{}));
  std::vector<int32_t> trace{10, 15, -15, 7};
  os::DivideByDivisors(trace, std::vector<int32_t>{1, 2, 2, 0});
  EXPECT_EQ(trace, (std::vector<int32_t>{10, 8, -8, 7})) << "half to even; a divisor below 1 divides by 1";
}

TEST(OnlineStrip, TheVisibleColumnsStayInsideTheStripAndTheRecordedTraces) {
  // Here the 50 recorded traces limit the width, not the 800 columns asked for.
  EXPECT_EQ(os::VisibleColumns(100, 900, 50, 0, 2100), (os::TVisibleColumns{100, 50, 0}));
  // A margin of 30 moves the start left to 70 and widens the run to 900 - 70 = 830. In the next
  // case only 10 columns lie to the left, so the margin shrinks to 10; after that the strip's end
  // leaves 2100 - 2000 = 100.
  EXPECT_EQ(os::VisibleColumns(100, 900, 5000, 30, 2100), (os::TVisibleColumns{70, 830, 30}));
  EXPECT_EQ(os::VisibleColumns(10, 900, 5000, 30, 2100), (os::TVisibleColumns{0, 900, 10}));
  EXPECT_EQ(os::VisibleColumns(2000, 2600, 5000, 0, 2100), (os::TVisibleColumns{2000, 100, 0}));
  EXPECT_EQ(os::VisibleColumns(-50, -10, 5000, 0, 2100).Width, 0);
}

TEST(OnlineStrip, TheStretchInterpolatesLinearlyOrCopiesTheNearestPixel) {
  RasterLibraryStartup();  // the resampling kernels
  // Two columns, black and white, stretched to eight.
  TBitmap source;
  source.SetPixelFormat(pf8bit);
  source.SetSize(2, 1);
  source.ScanLine(0)[0] = 0;
  source.ScanLine(0)[1] = 255;
  TBitmap32 scratch, resampled;
  // The scratch bitmaps are shared by both passes, so the second one starts with the contents the
  // first left behind.
  for (bool simple : {false, true}) {
    SCOPED_TRACE(simple);
    // A new, too small target for each pass makes the stretch enlarge it every time.
    TBitmap target;
    target.SetPixelFormat(pf32bit);
    target.SetSize(10, 10);
    os::StretchOnline(source, target, 1, 8, 4, simple, scratch, resampled);
    EXPECT_GE(target.Width(), 108) << "enlarged to the destination plus 100";
    EXPECT_GE(target.Height(), 104);
    std::vector<int> blue;
    const auto* row = reinterpret_cast<const TColor32*>(target.ScanLine(2));
    // The destination starts at column 1 and is 8 wide, hence 1..8; the low byte of a pixel is its
    // blue part.
    for (int x = 1; x <= 8; ++x) blue.push_back(static_cast<int>(row[x] & 0xFF));
    EXPECT_EQ(blue.front(), 0);
    EXPECT_EQ(blue.back(), 255);
    for (size_t i = 1; i < blue.size(); ++i) EXPECT_LE(blue[i - 1], blue[i]);
    const bool inBetween = std::any_of(blue.begin(), blue.end(), [](int b) { return b > 0 && b < 255; });
    EXPECT_EQ(inBetween, !simple) << "only the linear kernel mixes the two";
    // Nearest-pixel copying gives each of the two source columns four of the eight destination
    // columns.
    if (simple) { EXPECT_EQ(blue, (std::vector<int>{0, 0, 0, 0, 255, 255, 255, 255})); }
  }
}

}  // namespace online_strip_test
