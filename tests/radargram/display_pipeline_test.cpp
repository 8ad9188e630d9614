// The display pipeline's arithmetic without a window: stacking division, display
// maximum, palette indices, zoom sizes and shifts, mark positions and the overlay
// composition.

#include "platform/rtl/rounding.h"
#include "platform/ui/bitmap.h"
#include "profiledata/setting_data.h"
#include "radargram/display_pipeline.h"
#include "raster/bitmap32.h"
#include "raster/raster_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <thread>

namespace display_pipeline_test {

namespace dp = display_pipeline;

std::unique_ptr<TSettingData> Settings() { return std::make_unique<TSettingData>(nullptr); }

TEST(DisplayPipelineStacking, PlainStackingRoundsHalvesToEven) {
  auto s = Settings();
  s->SetAdvanceStacking(false);
  s->SetStacking(10);
  const std::vector<int32_t> divisors = dp::StackingDivisors(*s, 4);
  // The quotients are 0.5, 1.5, -0.5 and 2.5, all of them ties, and the even neighbours are 0, 2,
  // 0 and 2. The 99 that fills the output beforehand would show up in the comparison if a value
  // were not written.
  const std::vector<int32_t> raw = {5, 15, -5, 25};
  std::vector<int32_t> out(4, 99);
  dp::DivideByStacking(raw.data(), out.data(), 4, divisors);
  EXPECT_EQ(out, (std::vector<int32_t>{0, 2, 0, 2}));
}

TEST(DisplayPipelineStacking, AdvancedStackingFollowsTheRunsOfTheTable) {
  auto s = Settings();
  s->SetAdvanceStacking(true);
  // Entries not set below start at 1000, beyond the 200 samples looked at, so they end the scan
  // and their count is not used.
  s->SteckingArray.fill(TSteckingRun{1000, 1});
  s->SteckingArray[0] = {0, 1};
  s->SteckingArray[1] = {11, 2};
  s->SteckingArray[2] = {101, 4};
  const std::vector<int32_t> divisors = dp::StackingDivisors(*s, 200);
  for (int j = 0; j < 200; ++j) {
    // The starts in the table count samples from one while j counts from zero. The run that starts
    // at 11 therefore first applies at j = 10, and the one that starts at 101 at j = 100.
    const int32_t expected = j < 10 ? 1 : j < 100 ? 2 : 4;
    EXPECT_EQ(divisors[static_cast<size_t>(j)], expected) << "sample " << j;
    EXPECT_EQ(dp::GetStackingDivisor(j, *s), expected) << "sample " << j;
  }
  // Each sample divided by its own divisor.
  std::vector<int32_t> raw(200, 6);
  std::vector<int32_t> out(200);
  dp::DivideByStacking(raw.data(), out.data(), 200, divisors);
  EXPECT_EQ(out[9], 6);
  EXPECT_EQ(out[10], 3);
  EXPECT_EQ(out[100], 2);  // 1.5 -> 2
}

TEST(DisplayPipelineStacking, TheScanEndsAtTheFirstEntryBeyondTheSample) {
  auto s = Settings();
  s->SetAdvanceStacking(true);
  // Entry 0 gets the start 1000 here as well, yet sample 30 is expected to take the count of entry
  // 1. The start of entry 0 must therefore not end the scan.
  s->SteckingArray.fill(TSteckingRun{1000, 1});
  s->SteckingArray[1] = {5, 3};
  s->SteckingArray[2] = {50, 7};
  // Sample 30 meets start 5 and takes 3, then stops at start 50, although start 20 further on
  // would match too. Sample 60 passes 5, 50 and 20, stops at 1000 and so keeps the last count, 9.
  // A search for the best matching start would give another result for sample 30.
  s->SteckingArray[3] = {20, 9};  // below its predecessor: only reached past 49
  EXPECT_EQ(dp::GetStackingDivisor(30, *s), 3);
  EXPECT_EQ(dp::GetStackingDivisor(60, *s), 9);
  EXPECT_EQ(dp::StackingDivisors(*s, 61)[30], 3);
  EXPECT_EQ(dp::StackingDivisors(*s, 61)[60], 9);
}

TEST(DisplayPipelineStacking, AZeroCountFromADamagedTableDividesByOne) {
  auto s = Settings();
  s->SetAdvanceStacking(true);
  s->SteckingArray.fill(TSteckingRun{1000, 1});
  // This run covers sample 3 with a count of 0, which as a divisor would be a division by zero.
  // Both the single lookup and the whole list have to replace it by 1.
  s->SteckingArray[1] = {0, 0};
  EXPECT_EQ(dp::GetStackingDivisor(3, *s), 1);
  EXPECT_EQ(dp::StackingDivisors(*s, 4), (std::vector<int32_t>{1, 1, 1, 1}));
}

TEST(DisplayPipelineStacking, DivisionMatchesTheExtendedReferenceAtTiesAndExtremes) {
  std::mt19937 rng(5);
  std::vector<int32_t> divisors = {1, 2, 3, 7, 10, 64, 255, 1000, 65535};
  std::vector<int32_t> raw;
  for (int32_t d : divisors) {
    // Exact halves of every sign, the extremes, and noise.
    for (int k = -3; k <= 3; ++k) raw.push_back(static_cast<int32_t>(k * d + d / 2));
    raw.push_back(std::numeric_limits<int32_t>::min());
    raw.push_back(std::numeric_limits<int32_t>::max());
    for (int i = 0; i < 40; ++i) raw.push_back(static_cast<int32_t>(rng()));
  }
  for (int32_t d : divisors) {
    std::vector<int32_t> out(raw.size());
    // The list has one entry, so it repeats after every value and d divides all of them. Each
    // divisor runs over the values built for the other divisors as well.
    dp::DivideByStacking(raw.data(), out.data(), static_cast<int64_t>(raw.size()), {d});
    for (size_t i = 0; i < raw.size(); ++i)
      ASSERT_EQ(out[i], Round(static_cast<long double>(raw[i]) / d)) << raw[i] << " / " << d;
  }
}

TEST(DisplayPipelineMaximum, TheQuantileOfThePerTraceMaxima) {
  // Four traces of two samples whose |maxima| are 40, 10, 30, 20.
  const std::vector<int32_t> data = {1, -40, 10, 0, 30, -3, -20, 20};
  // The sorted maxima are 10, 20, 30, 40 and the index taken is round(quantile x count - 1). For
  // 0.75 that is 3 - 1 = 2, which holds 30, and for 1.0 it is 3, which holds 40.
  EXPECT_EQ(dp::DisplayMaximum(data.data(), 4, 2, 0.75), 30);
  EXPECT_EQ(dp::DisplayMaximum(data.data(), 4, 2, 1.0), 40);
  EXPECT_EQ(dp::DisplayMaximum(data.data(), 4, 2, 0.1), 10);  // index round(-0.6) = -1, kept at 0
}

TEST(DisplayPipelineMaximum, SilentTracesCountAsOneAndTheMostNegativeSaturates) {
  const std::vector<int32_t> zeros(12, 0);
  // The lower bound of 1 keeps a silent picture usable, since the palette scale is formed as 127 /
  // maximum and a maximum of 0 would divide by zero.
  EXPECT_EQ(dp::DisplayMaximum(zeros.data(), 3, 4, 0.75), 1);
  const std::vector<int32_t> extreme = {std::numeric_limits<int32_t>::min(), 0};
  // The magnitude of the most negative value is one more than int32_t can hold, so it is limited
  // to the largest positive value instead of overflowing.
  EXPECT_EQ(dp::DisplayMaximum(extreme.data(), 1, 2, 0.75), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(dp::DisplayMaximum(nullptr, 0, 2, 0.75), 1);
}

TEST(DisplayPipelineIndices, IndexIsRoundedAndLimited) {
  // With a display maximum of 30 the values -30, 0 and 30 land on 0, 127 and 254. Index 255 is
  // reached only from above the maximum: 31 gives about 258.2, which is limited to 255.
  const double k = 127.0 / 30;
  EXPECT_EQ(dp::PaletteIndex(0, k), 127);
  EXPECT_EQ(dp::PaletteIndex(30, k), 254);
  EXPECT_EQ(dp::PaletteIndex(-30, k), 0);
  EXPECT_EQ(dp::PaletteIndex(31, k), 255);
  EXPECT_EQ(dp::PaletteIndex(std::numeric_limits<int32_t>::min(), k), 0);
  EXPECT_EQ(dp::PaletteIndex(1, 0.5), 128);  // 127.5 -> 128 (even)
  EXPECT_EQ(dp::PaletteIndex(3, 0.5), 128);  // 128.5 -> 128
}

TEST(DisplayPipelineIndices, TracesBecomeColumnsAndSamplesRows) {
  // 3 traces of 2 samples.
  const std::vector<int32_t> data = {0, 1, 2, 3, 4, 5};
  // The data lie trace by trace, so trace 0 is {0, 1} and fills column 0 downwards with 127 and
  // 128. The first picture row collects the first sample of each trace, 0, 2 and 4, as 127, 129
  // and 131.
  std::vector<uint8_t> pixels(2 * 3, 0);
  const std::vector<uint8_t*> rows = {pixels.data(), pixels.data() + 3};
  dp::MapToPaletteIndices(data.data(), 3, 2, 1.0, rows);
  EXPECT_EQ(pixels, (std::vector<uint8_t>{127, 129, 131, 128, 130, 132}));
}

TEST(DisplayPipelineIndices, EveryPixelFollowsTheRuleAcrossTileEdgesAndScales) {
  // Sizes that do not fill whole tiles, values near the ends of the range and
  // at exact halves, and scales from the usual 127 / maximum to ones that put
  // every value past an end.
  struct TCase {
    int traces;
    int samples;
    double k;
  };
  // The unusual scales have their own outcome. With 1e-12 and 0.0 every value stays at the middle
  // index 127, and with -0.25 the order is reversed, so that 400 gives 27 and the most negative
  // value gives 255.
  const TCase cases[] = {{1, 1, 1.0},       {70, 131, 127.0 / 30},  {129, 65, 0.5},  {64, 64, 127.0 / 2147483647.0},
                         {3, 200, 1e-12},   {65, 3, 127.0},         {5, 7, 3e6},     {9, 11, -0.25},
                         {17, 19, 0.0},     {150, 1030, 127.0 / 400}};
  std::mt19937 rng(17);
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.traces << " x " << c.samples << " k " << c.k);
    std::vector<int32_t> data(static_cast<size_t>(c.traces) * c.samples);
    for (size_t i = 0; i < data.size(); ++i) {
      switch (i % 6) {
        case 0: data[i] = static_cast<int32_t>(rng()); break;
        case 1: data[i] = std::numeric_limits<int32_t>::min(); break;
        case 2: data[i] = std::numeric_limits<int32_t>::max(); break;
        // Half of the values stay within -400 to 400, so the moderate scales also produce indices
        // between the two ends. The extremes and most of the raw random numbers would only test
        // the limits.
        default: data[i] = static_cast<int32_t>(rng() % 801) - 400; break;
      }
    }
    // One column of margin left of the picture: the indices start at column 1.
    const int width = c.traces + 1;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * c.samples, 7);
    std::vector<uint8_t*> rows;
    // Each row pointer is moved one column past the margin, so trace 0 is written to column 1. A
    // mapping that starts too far left would overwrite the 7 kept in column 0.
    for (int s = 0; s < c.samples; ++s) rows.push_back(pixels.data() + static_cast<size_t>(s) * width + 1);
    dp::MapToPaletteIndices(data.data(), c.traces, c.samples, c.k, rows);
    for (int s = 0; s < c.samples; ++s) {
      ASSERT_EQ(pixels[static_cast<size_t>(s) * width], 7) << "the margin stays";
      for (int t = 0; t < c.traces; ++t) {
        const int32_t v = data[static_cast<size_t>(t) * c.samples + s];
        // The sum is formed in double and widened only afterwards. Doing the arithmetic itself in
        // long double could move a value off a tie, or onto one, and the expected index would then
        // differ by one.
        const long double x = static_cast<long double>(c.k * v + 127.0);
        const auto expected = static_cast<int>(std::clamp<int64_t>(Round(x), 0, 255));
        ASSERT_EQ(rows[static_cast<size_t>(s)][t], expected) << "trace " << t << " sample " << s << " value " << v;
      }
    }
  }
}

TEST(DisplayPipelineZoom, ZoomedSizesAndShifts) {
  // The zoom factor divides in thousandths: 400 x 1000 / 800 = 500 and 512 x 1000 / 800 = 640. In
  // the next case the proportion 2 widens the columns only, while the last factor 0.5 scales both
  // sides: 400 x 2 x 0.5 = 400 and 512 x 0.5 = 256.
  EXPECT_EQ(dp::ZoomedSize(400, 512, 1, 800, 1), (dp::TZoomSize{500, 640}));
  EXPECT_EQ(dp::ZoomedSize(400, 512, 2, 1000, 0.5L), (dp::TZoomSize{400, 256}));
  // A zoom factor of 0 would be a divisor of zero and gives the empty size. So does the next case,
  // whose width of 2000000000 x 1000 is beyond the range of an int32_t.
  EXPECT_EQ(dp::ZoomedSize(400, 512, 1, 0, 1), (dp::TZoomSize{}));
  EXPECT_EQ(dp::ZoomedSize(2000000000, 10, 1, 1, 1), (dp::TZoomSize{})) << "does not fit";
  // The trace distance counts in thousandths of a metre: 1000 / 50 = 20 traces. A distance of 0
  // gives 0 traces instead of a division by zero.
  EXPECT_EQ(dp::MetresToTraces(1.0L, 50), 20);
  EXPECT_EQ(dp::MetresToTraces(1.0L, 0), 0);
  EXPECT_EQ(dp::MetresToTraces(0.125L, 50), 2);  // 2.5 -> 2
}

TEST(DisplayPipelineZoom, TheShiftSpanCountsChannelsWithTraces) {
  std::array<dp::TShiftSlot, 5> channels{};
  channels[0] = {true, true, 200000};
  channels[1] = {true, true, 300000};
  channels[2] = {true, false, -900000};  // no traces: not counted
  channels[3] = {true, true, 250000};
  // The span is the slot's own shift less the smallest shift counted, in units of 100000: 3.0 -
  // 2.0 = 1.0 for slot 1 and 2.5 - 2.0 = 0.5 for slot 3. Index -1 takes the largest shift in place
  // of a slot's own. If slot 2 were counted, its -9.0 would become the smallest and enlarge every
  // span.
  EXPECT_DOUBLE_EQ(static_cast<double>(dp::StartXShiftSpan(channels, 1)), 1.0);
  EXPECT_DOUBLE_EQ(static_cast<double>(dp::StartXShiftSpan(channels, 3)), 0.5);
  EXPECT_DOUBLE_EQ(static_cast<double>(dp::StartXShiftSpan(channels, -1)), 1.0);
  EXPECT_DOUBLE_EQ(static_cast<double>(dp::StartXShiftSpan(channels, 4)), 0.0) << "no store";
  EXPECT_DOUBLE_EQ(static_cast<double>(dp::StartXShiftSpan({}, 0)), 0.0);
}

TEST(DisplayPipelineZoom, MarginsAroundTheImage) {
  struct Case {
    int width, x, v;
    bool flipped;
    int left;
    std::vector<dp::TColumns> margins;
  };
  // The image starts at x, or at v - x when flipped, and the whole is v + width columns wide.
  // Margins are half-open column ranges on either side, and an empty one is left out. For width
  // 10, x 3 and v 5 the image covers columns 3 to 12 of 15, which leaves {0, 3} and {13, 15};
  // flipped it starts at 2.
  const Case cases[] = {
      {10, 0, 0, false, 0, {}},
      {10, 3, 5, false, 3, {{0, 3}, {13, 15}}},
      {10, 5, 5, false, 5, {{0, 5}}},
      {10, 3, 5, true, 2, {{0, 2}, {12, 15}}},
      {10, 0, 5, true, 5, {{0, 5}}},
  };
  for (const Case& c : cases) {
    const dp::TZoomPlacement p = dp::PlaceZoomImage(c.width, c.x, c.v, c.flipped);
    EXPECT_EQ(p.Width, c.v + c.width);
    EXPECT_EQ(p.ImageLeft, c.left) << c.x << " " << c.v << " " << c.flipped;
    EXPECT_EQ(p.Margins, c.margins) << c.x << " " << c.v << " " << c.flipped;
  }
}

TEST(DisplayPipelineMarks, ColumnsAndScreenPoints) {
  // Column 130 lies 30 past the start at 100. In a flipped picture it is counted back from the
  // total instead: 500 - 130 = 370.
  EXPECT_EQ(dp::MarkColumn(130, 100, 500, false), 30);
  EXPECT_EQ(dp::MarkColumn(130, 100, 500, true), 370);
  dp::TScreenScale scale;
  // A factor of 500 doubles the picture, being 1000 / 500. The proportion stretches columns only,
  // so 50 columns become 50 x 1.5 x 2 = 150 while row 7 becomes 7 x 2 = 14. The scroll positions
  // are in hundredths of a pixel.
  scale.ZoomFactor = 500;
  scale.Proportion = 1.5L;
  scale.HorScroll = 1049;  // 10.49 -> 10
  scale.VertScroll = 251;  // 2.51
  // r(r((30 + 20) x 1.5 x 2) x 1) - 10
  EXPECT_EQ(dp::ScreenX(30, 20, scale), 140);
  // r(-2.51 + r(r(7 x 2) x 1)) = r(11.49)
  EXPECT_EQ(dp::ScreenY(7, scale), 11);
  // The master factor acts on a position that is already rounded, so two roundings follow each
  // other and their order is part of the result.
  scale.ZoomToMaster = 0.5L;
  scale.HorScroll = 0;
  scale.VertScroll = 0;
  EXPECT_EQ(dp::ScreenX(1, 0, scale), 2);  // r(r(3) x 0.5) = r(1.5) = 2
  EXPECT_EQ(dp::ScreenY(5, scale), 5);     // r(10 x 0.5)
}

TEST(DisplayPipelineZoomBitmap, AnUnscaledPictureKeepsTheImportedColoursAndMarginsTakeTheirColour) {
  RasterLibraryStartup();
  TBitmap picture;
  picture.SetPixelFormat(pf8bit);
  TMaxLogPalette log;
  log.palNumEntries = 3;
  log.palPalEntry[0] = {10, 20, 30, 0};
  log.palPalEntry[1] = {200, 100, 50, 0};
  log.palPalEntry[2] = {1, 2, 3, 0};
  picture.SetPalette(CreatePalette(log));
  picture.SetSize(4, 2);
  // Index 7 lies beyond the three palette entries. The test names no colour for it and only
  // demands that the zoomed picture shows what a plain import shows.
  const uint8_t indices[2][4] = {{0, 1, 2, 7}, {2, 2, 1, 0}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) picture.ScanLine(y)[x] = indices[y][x];
  TBitmap32 imported;
  imported.Assign(static_cast<TObject*>(&picture));

  // The picture of 4 columns sits at columns 1 to 4 of 7, so column 0 and columns 5 and 6 are
  // margin.
  const dp::TZoomPlacement place = dp::PlaceZoomImage(4, 1, 3, false);
  const auto zoom = dp::BuildZoomBitmap(picture, {4, 2}, place, false, 0xFF00FF00u);
  ASSERT_EQ(zoom->Width(), 7);
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(zoom->Pixel(0, y), 0xFF00FF00u);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(zoom->Pixel(1 + x, y), imported.Pixel(x, y)) << x << "," << y;
    EXPECT_EQ(zoom->Pixel(5, y), 0xFF00FF00u);
    EXPECT_EQ(zoom->Pixel(6, y), 0xFF00FF00u);
  }
  // Flipped: mirrored within its columns, which start at v - x.
  const auto flipped = dp::BuildZoomBitmap(picture, {4, 2}, dp::PlaceZoomImage(4, 1, 3, true), true, 0xFF00FF00u);
  // The image starts at 3 - 1 = 2, so columns 2 to 5 show the source columns 3 down to 0. Columns
  // 1 and 6 are the margin pixels directly beside it and catch a picture placed one column off.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(flipped->Pixel(2 + x, 0), imported.Pixel(3 - x, 0)) << x;
  EXPECT_EQ(flipped->Pixel(1, 0), 0xFF00FF00u);
  EXPECT_EQ(flipped->Pixel(6, 0), 0xFF00FF00u);
  // Resampled to another size the picture fills its columns and no margin.
  const auto wider = dp::BuildZoomBitmap(picture, {8, 4}, dp::PlaceZoomImage(8, 0, 0, false), false, 0xFF00FF00u);
  ASSERT_EQ(wider->Width(), 8);
  // None of the three palette colours is this green, so finding it would mean that a column was
  // left at the margin colour.
  for (int x = 0; x < 8; ++x) EXPECT_NE(wider->Pixel(x, 1), 0xFF00FF00u) << x;
}

TEST(DisplayPipelineThreads, AnyThreadCountGivesTheSameResult) {
  constexpr int kTraces = 700, kSamples = 1000;
  std::vector<int32_t> raw(static_cast<size_t>(kTraces) * kSamples);
  std::mt19937 rng(9);
  for (int32_t& v : raw) v = static_cast<int32_t>(rng());
  auto s = Settings();
  s->SetAdvanceStacking(true);
  s->SteckingArray.fill(TSteckingRun{1000, 1});
  // Starts count from one, so the divisor 3 covers the samples 299 to 698 and 7 covers the rest.
  // Sample 400, checked at the end against the plain division, therefore uses 3.
  s->SteckingArray[1] = {300, 3};
  s->SteckingArray[2] = {700, 7};
  const std::vector<int32_t> divisors = dp::StackingDivisors(*s, kSamples);
  struct Result {
    std::vector<int32_t> divided;
    int32_t maximum = 0;
    std::vector<uint8_t> pixels;
  };
  const auto run = [&](int threads) {
    dp::SetDisplayThreads(threads);
    Result r;
    r.divided.resize(raw.size());
    // The last five values are held back from the division. They stay at the 0 that resize gave
    // them, and the check on the last element relies on that.
    dp::DivideByStacking(raw.data(), r.divided.data(), static_cast<int64_t>(raw.size()) - 5, divisors);
    r.maximum = dp::DisplayMaximum(r.divided.data(), kTraces, kSamples, 0.75);
    r.pixels.assign(raw.size(), 0);
    std::vector<uint8_t*> rows;
    for (int j = 0; j < kSamples; ++j) rows.push_back(r.pixels.data() + static_cast<size_t>(j) * kTraces);
    // The scale comes from the maximum of the same run, so a maximum that differed between thread
    // counts would show up in the pixels too.
    dp::MapToPaletteIndices(r.divided.data(), kTraces, kSamples, 127.0 / r.maximum, rows);
    return r;
  };
  const Result one = run(1);
  for (int threads : {2, 3, 8}) {
    const Result other = run(threads);
    EXPECT_EQ(other.divided, one.divided) << threads;
    EXPECT_EQ(other.maximum, one.maximum) << threads;
    EXPECT_EQ(other.pixels, one.pixels) << threads;
  }
  // The thread count belongs to no object of this test, so without this call the 8 of the last run
  // would stay in force for the tests that follow.
  dp::SetDisplayThreads(0);
  // The single-thread result is the element-wise rule.
  EXPECT_EQ(one.divided[5 * kSamples + 400], Round(static_cast<long double>(raw[5 * kSamples + 400]) / 3));
  EXPECT_EQ(one.divided.back(), 0) << "past the samples given nothing is written";
}

// ---- Copies of whole pictures ---------------------------------------------------------------

TEST(DisplayPipelineCopies, ThreadedCopiesGiveWhatAssigningGives) {
  RasterLibraryStartup();
  // Tall enough that three threads each take their least share (2^16 pixels)
  // of every copy.
  constexpr int kWidth = 301, kRows = 660;
  // 301 x 660 is 198660 pixels, just above 3 x 65536 = 196608. Smaller constants stop the build
  // here instead of letting the test pass with fewer threads than it means to exercise.
  static_assert(int64_t{kWidth} * kRows >= 3 * (int64_t{1} << 16));
  TBitmap32 source;
  source.SetSize(kWidth, kRows);
  std::mt19937 rng(4);
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kWidth; ++x) source.ScanLine(y)[x] = static_cast<TColor32>(rng());
  // These five properties are given values that a new bitmap is not expected to have, so a copy
  // that moved only the pixels would fail the checks on them below.
  source.SetDrawMode(dmBlend);
  source.SetCombineMode(cmMerge);
  source.SetWrapMode(wmMirror);
  source.SetMasterAlpha(77);
  source.SetOuterColor(0x12345678u);
  constexpr size_t kRowBytes = kWidth * sizeof(TColor32);
  for (int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    dp::SetDisplayThreads(threads);
    // Into a bitmap of another size and of the default properties.
    TBitmap32 assigned, copied;
    // Narrower and taller than the source, so the copy has to change both sides before it writes
    // any row.
    copied.SetSize(5, 900);
    assigned.Assign(&source);
    dp::CopyBitmap32(source, copied);
    ASSERT_EQ(copied.Width(), kWidth);
    ASSERT_EQ(copied.Height(), kRows);
    for (int y = 0; y < kRows; ++y)
      ASSERT_EQ(std::memcmp(copied.ScanLine(y), assigned.ScanLine(y), kRowBytes), 0) << y;
    EXPECT_EQ(copied.DrawMode(), dmBlend);
    EXPECT_EQ(copied.CombineMode(), cmMerge);
    EXPECT_EQ(copied.WrapMode(), wmMirror);
    EXPECT_EQ(copied.MasterAlpha(), 77u);
    EXPECT_EQ(copied.OuterColor(), 0x12345678u);

    // Into a toolkit picture that was 8-bit and of another size.
    TBitmap exported, threaded;
    exported.SetPixelFormat(pf8bit);
    exported.SetSize(3, 3);
    threaded.SetPixelFormat(pf8bit);
    threaded.SetSize(3, 3);
    source.AssignTo(&exported);
    // The same rows also into a zoom image 5 columns in, whose margins stay.
    TBitmap32 zoom;
    // The rows go to columns 5 to 305 of 310. That leaves columns 0 to 4 on the left and 306 to
    // 309 on the right, which are the nine columns looked at in each row.
    zoom.SetSize(kWidth + 9, kRows);
    zoom.Clear(0xFF0000FFu);
    dp::Bitmap32ToPicture(source, threaded, &zoom, 5);
    // Changed margin pixels are counted over all rows and checked once, so a picture written to
    // the wrong place gives one message with a number and not thousands.
    int marginsChanged = 0;
    for (int y = 0; y < kRows; ++y) {
      ASSERT_EQ(std::memcmp(zoom.ScanLine(y) + 5, source.ScanLine(y), kRowBytes), 0) << y;
      for (int x : {0, 1, 2, 3, 4, kWidth + 5, kWidth + 6, kWidth + 7, kWidth + 8})
        marginsChanged += zoom.Pixel(x, y) != 0xFF0000FFu;
    }
    EXPECT_EQ(marginsChanged, 0);
    // Both pictures started as 8-bit and 3 x 3, so the threaded copy has to change format and size
    // itself to match what AssignTo made of the other.
    ASSERT_EQ(threaded.PixelFormat(), pf32bit);
    ASSERT_EQ(threaded.Width(), kWidth);
    ASSERT_EQ(threaded.Height(), kRows);
    for (int y = 0; y < kRows; ++y)
      ASSERT_EQ(std::memcmp(threaded.ScanLine(y), exported.ScanLine(y), kRowBytes), 0) << y;
  }
  dp::SetDisplayThreads(0);
  // An empty source empties the copies.
  TBitmap32 none, copied;
  // The target gets a size first. A bitmap that was empty from the start would pass the check even
  // if the copy did nothing.
  copied.SetSize(4, 4);
  dp::CopyBitmap32(none, copied);
  EXPECT_TRUE(copied.Empty());
}

TEST(DisplayPipelineThreads, CallersOnSeveralThreadsAtOnceGetTheirOwnResults) {
  // Two threads divide different data at the same time, again and again: one
  // has the kept workers, the other starts threads of its own; neither result
  // takes anything from the other.
  constexpr int64_t kValues = 300 * 1000;
  dp::SetDisplayThreads(4);
  std::vector<std::vector<int32_t>> raw(2, std::vector<int32_t>(kValues));
  std::vector<std::vector<int32_t>> expected(2, std::vector<int32_t>(kValues));
  // The expected results are worked out by plain division before any second thread starts. The
  // callers divide by 2 and by 3 and use different seeds, so values that strayed from one to the
  // other would be noticed.
  for (int c = 0; c < 2; ++c) {
    std::mt19937 rng(static_cast<uint32_t>(50 + c));
    for (int32_t& v : raw[static_cast<size_t>(c)]) v = static_cast<int32_t>(rng());
    for (int64_t i = 0; i < kValues; ++i)
      expected[static_cast<size_t>(c)][static_cast<size_t>(i)] =
          static_cast<int32_t>(Round(static_cast<long double>(raw[static_cast<size_t>(c)][static_cast<size_t>(i)]) / (c + 2)));
  }
  // Each caller counts in its own element, so no lock is needed. The counts are checked on the
  // main thread, and only after the join, when the other thread can no longer write.
  std::vector<int> wrong(2, 0);
  const auto caller = [&](int c) {
    for (int round = 0; round < 30; ++round) {
      std::vector<int32_t> out(kValues, 0);
      dp::DivideByStacking(raw[static_cast<size_t>(c)].data(), out.data(), kValues, std::vector<int32_t>(1000, c + 2));
      if (out != expected[static_cast<size_t>(c)]) ++wrong[static_cast<size_t>(c)];
    }
  };
  std::thread other(caller, 1);
  caller(0);
  other.join();
  dp::SetDisplayThreads(0);
  EXPECT_EQ(wrong, (std::vector<int>{0, 0}));
}

// ---- Overlay composition -----------------------------------------------------------------

class DisplayPipelineCompose : public ::testing::Test {
protected:
  void SetUp() override {
    RasterLibraryStartup();
    // Slot 0 is the base, 1 to 3 are the overlays and 4 receives the result. The result bitmap is
    // created but given no size, so the composition has to size it. The plain pointers handed to
    // the composition refer to these owned bitmaps and are valid as long as the fixture lives.
    for (auto& b : owned) b = std::make_unique<TCustomBitmap32>();
    for (int i = 0; i < 5; ++i) bitmaps[static_cast<size_t>(i)] = owned[static_cast<size_t>(i)].get();
    Fill(0, 0xFF102030u);
    Fill(1, dp::OverlayClear);
    Fill(2, dp::OverlayClear);
    Fill(3, dp::OverlayClear);
    looks[1] = {128, 0x000000FFu};
    looks[2] = {255, 0};
    looks[3] = {64, 0};
  }
  void Fill(int i, TColor32 c) {
    owned[static_cast<size_t>(i)]->SetSize(3, 1);
    owned[static_cast<size_t>(i)]->Clear(c);
  }
  TColor32 Result(int x) const { return owned[4]->Pixel(x, 0); }
  std::array<std::unique_ptr<TCustomBitmap32>, 5> owned;
  std::array<TCustomBitmap32*, 5> bitmaps{};
  std::array<dp::TOverlayLook, 4> looks{};
};

TEST_F(DisplayPipelineCompose, BlendingMatchesDrawingTheBaseAndTheOverlayOverBlack) {
  // The reference: a black bitmap of the overlay's size, the base drawn on it
  // in its own mode, the overlay drawn over it blending at the master alpha.
  const auto reference = [](TCustomBitmap32& base, TCustomBitmap32& overlay, uint8_t alpha) {
    TCustomBitmap32 copy;
    copy.SetSize(overlay.Width(), overlay.Height());
    copy.Clear(0);
    base.DrawTo(&copy, 0, 0);
    overlay.SetDrawMode(dmBlend);
    overlay.SetMasterAlpha(alpha);
    overlay.DrawTo(&copy, 0, 0);
    // The overlay goes back to opaque and full alpha because the same bitmap is passed to the
    // function under test next. The final check on its draw mode depends on this starting state.
    overlay.SetDrawMode(dmOpaque);
    overlay.SetMasterAlpha(255);
    std::vector<TColor32> pixels;
    for (int y = 0; y < copy.Height(); ++y)
      for (int x = 0; x < copy.Width(); ++x) pixels.push_back(copy.Pixel(x, y));
    return pixels;
  };
  struct TCase {
    const char* name;
    int baseW, baseH;
    TDrawMode baseMode;
    uint8_t alpha;
    bool inPlace;
    bool sparse = false;  // the overlay clear but for short runs of marks and a few rows
  };
  const TCase cases[] = {{"sparse marks", 300, 260, dmOpaque, 128, false, true},
                         {"sparse opaque marks", 300, 260, dmOpaque, 255, false, true},
                         {"same size", 300, 260, dmOpaque, 128, false},
                         {"opaque overlay", 300, 260, dmOpaque, 255, false},
                         {"no alpha", 300, 260, dmOpaque, 0, false},
                         {"smaller base", 170, 90, dmOpaque, 200, false},
                         {"larger base", 400, 300, dmOpaque, 77, false},
                         {"blended base", 300, 260, dmBlend, 128, false},
                         {"into the base itself", 300, 260, dmOpaque, 99, true},
                         {"into a smaller base itself", 120, 40, dmOpaque, 99, true}};
  std::mt19937 rng(23);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TCustomBitmap32 base, overlay;
    base.SetSize(c.baseW, c.baseH);
    overlay.SetSize(300, 260);
    for (int y = 0; y < base.Height(); ++y)
      for (int x = 0; x < base.Width(); ++x) base.SetPixel(x, y, static_cast<TColor32>(rng()));
    // Marks (opaque), clear pixels and anything in between.
    for (int y = 0; y < overlay.Height(); ++y)
      for (int x = 0; x < overlay.Width(); ++x) {
        const uint32_t r = rng();
        // Sparse: marks in short runs on every fifth row, whole rows of marks
        // on a few, and rows without any.
        const bool marks = y % 50 == 3 || (y % 5 == 0 && ((x / 13) % 4 == 1 || x == 299));
        // In a sparse case the marks are runs of 13 columns (13 to 25, 65 to 77 and so on) and the
        // last column on every fifth row, plus whole rows at 3, 53, 103 and so on. A marked pixel
        // still takes one of the three kinds below, so about a third of them are clear as well.
        const bool clear = c.sparse && !marks;
        overlay.SetPixel(x, y, clear ? dp::OverlayClear : r % 3 == 0 ? 0xFF000000u | r : r % 3 == 1 ? dp::OverlayClear : r);
      }
    base.SetDrawMode(c.baseMode);
    // The reference has to be drawn before the blend, since the in-place cases overwrite the base
    // it is made from.
    const std::vector<TColor32> expected = reference(base, overlay, c.alpha);
    TCustomBitmap32 separate;
    // In place, the base is read and written as one bitmap. The base of 120 x 40 must also grow to
    // the overlay's 300 x 260 without losing its pixels before they are blended.
    TCustomBitmap32& result = c.inPlace ? base : separate;
    dp::BlendPostProcBmp(base, overlay, c.alpha, result);
    ASSERT_EQ(result.Width(), 300);
    ASSERT_EQ(result.Height(), 260);
    std::vector<TColor32> got;
    for (int y = 0; y < result.Height(); ++y)
      for (int x = 0; x < result.Width(); ++x) got.push_back(result.Pixel(x, y));
    EXPECT_EQ(got, expected);
    EXPECT_EQ(overlay.DrawMode(), dmOpaque) << "the overlay keeps its mode";
  }
}

TEST_F(DisplayPipelineCompose, NoneOrOneCheckedCopies) {
  dp::ComposePostProcBmp(bitmaps, {false, false, false, false}, false, looks);
  EXPECT_EQ(Result(1), 0xFF102030u);
  owned[2]->SetPixel(1, 0, 0xFFABCDEFu);
  // The flags follow the bitmap order, with the base first. A single checked overlay is copied as
  // it is, so its clear pixels arrive clear and the unchecked base does not show through.
  dp::ComposePostProcBmp(bitmaps, {false, false, true, false}, false, looks);
  EXPECT_EQ(Result(1), 0xFFABCDEFu);
  EXPECT_EQ(Result(0), dp::OverlayClear);
}

TEST_F(DisplayPipelineCompose, SeveralCheckedBlendEachWithItsOwnAlpha) {
  owned[2]->SetPixel(1, 0, 0xFFFFFFFFu);
  dp::ComposePostProcBmp(bitmaps, {true, false, true, false}, false, looks);
  // Alpha 255 over the base: the overlay's opaque pixel replaces it, its clear
  // pixels leave the base.
  EXPECT_EQ(Result(1), 0xFFFFFFFFu);
  EXPECT_EQ(Result(0), 0xFF102030u);
  // Alpha 64 of the frequency overlay: about a quarter of the way.
  owned[3]->SetPixel(2, 0, 0xFFFFFFFFu);
  dp::ComposePostProcBmp(bitmaps, {true, false, false, true}, false, looks);
  const TColor32 mixed = Result(2);
  // Blue goes from 48 towards 255 by 64 parts of 255, to about 100. The expected value uses a
  // plain quarter and gives 99, and the tolerance of 3 takes up this difference and the rounding.
  EXPECT_NEAR(static_cast<int>(mixed & 0xFF), 0x30 + (0xFF - 0x30) / 4, 3);
}

TEST_F(DisplayPipelineCompose, IntersectionMarksWhereEveryCheckedOverlayMarks) {
  owned[1]->SetPixel(0, 0, 0xFF00FF00u);
  owned[1]->SetPixel(1, 0, 0xFF00FF00u);
  owned[2]->SetPixel(1, 0, 0xFF00FF00u);
  owned[2]->SetPixel(2, 0, 0xFF00FF00u);
  // Overlay 1 marks pixels 0 and 1, overlay 2 marks 1 and 2, so only pixel 1 is common. Overlay 3
  // is clear everywhere but unchecked; if it took part, no mark would be left. The result takes
  // its colour from the look of overlay 1 and not from the green of the marks.
  dp::ComposePostProcBmp(bitmaps, {false, true, true, false}, true, looks);
  EXPECT_EQ(Result(0), dp::OverlayClear);
  EXPECT_EQ(Result(1), 0xFF0000FFu) << "the amplitude overlay's colour, opaque";
  EXPECT_EQ(Result(2), dp::OverlayClear);
  // With the base checked the marks are blended over it at the amplitude alpha.
  dp::ComposePostProcBmp(bitmaps, {true, true, true, false}, true, looks);
  EXPECT_EQ(Result(0), 0xFF102030u);
  // Alpha 128 is about half, so the low byte goes from 48 to about 151, and the byte at bit 16
  // falls from 16 to about 8 because the mark has 0 there.
  const TColor32 mixed = Result(1);
  EXPECT_NEAR(static_cast<int>(mixed & 0xFF), (0x30 + 0xFF) / 2, 3);
  EXPECT_NEAR(static_cast<int>((mixed >> 16) & 0xFF), 0x10 / 2, 3);
}

}  // namespace display_pipeline_test
