// The engine's platform helpers: half floats, the elapsed-time clock, screen
// capabilities, packed colours, operating-system errors and the code page.

#include "engine3d/cross_platform.h"
#include "platform/rtl/paths.h"
#include "platform/ui/cursors.h"
#include "platform/ui/dialog_script.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace cross_platform_test {

// Gives ElapsedMilliseconds back its own clock after a test.
class TElapsedClockScope {
public:
  // Only installs the clock. The tests call StartElapsedMilliseconds afterwards, so that the count
  // begins on the clock given here.
  explicit TElapsedClockScope(std::function<int64_t()> clock) { SetElapsedClock(std::move(clock)); }
  // An empty function gives the default clock back. The restart has to come second, or the count
  // would still begin at a time read from the test's clock.
  ~TElapsedClockScope() {
    SetElapsedClock({});
    StartElapsedMilliseconds();
  }
};

// Copies the bytes, because reading a float through a uint32_t pointer would break the aliasing
// rules.
uint32_t BitsOf(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

float FloatOf(uint32_t bits) {
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

TEST(HalfFloat, EveryHalfButTheNaNsSurvivesTheRoundTrip) {
  int nans = 0;
  // The counter is wider than a half: a uint16_t would wrap from 0xFFFF to 0, and the loop would
  // never end.
  for (uint32_t h = 0; h <= 0xFFFF; ++h) {
    const auto half = static_cast<uint16_t>(h);
    const float single = HalfToFloat(half);
    // An exponent of all ones means infinity when the mantissa is zero and NaN otherwise: 0x7C00
    // is infinity, 0x7C01 a NaN.
    const bool isNaN = (half & 0x7C00) == 0x7C00 && (half & 0x3FF) != 0;
    if (isNaN) {
      ++nans;
      ASSERT_TRUE(std::isnan(single)) << std::hex << h;
      // The payload and sign of a NaN may change on the way. Only an exponent of all ones and a
      // mantissa other than zero are required.
      const uint16_t back = FloatToHalf(single);
      ASSERT_EQ(back & 0x7C00, 0x7C00) << std::hex << h;
      ASSERT_NE(back & 0x3FF, 0) << std::hex << h;
      continue;
    }
    ASSERT_EQ(FloatToHalf(single), half) << std::hex << h;
  }
  // Ten mantissa bits give 1023 patterns other than zero, once for each sign.
  EXPECT_EQ(nans, 2 * 1023);
}

struct THalfCase {
  float value;
  uint16_t half;
};

TEST(HalfFloat, SinglesRoundToTheNearestHalfWithHalvesUp) {
  // Halves just below 65536 lie 32 apart, so 65520 is halfway between 65504 and 65536. The ties at
  // 2^-25 and 1 + 2^-11 tell rounding up from rounding to even, which would give 0x0000 and
  // 0x3C00. For 1023.5 * 2^-24 the mantissa 0x3FF rounds up and carries into the exponent, giving
  // 0x0400.
  const std::vector<THalfCase> cases = {
      {1.0f, 0x3C00},
      {-2.0f, 0xC000},
      {65504.0f, 0x7BFF},
      {65519.0f, 0x7BFF},  // below the halfway point to 65536
      {65520.0f, 0x7C00},  // the halfway point rounds up to infinity
      {65536.0f, 0x7C00},
      {-1e10f, 0xFC00},
      {std::ldexp(1.0f, -24), 0x0001},
      {std::ldexp(1.0f, -25), 0x0001},  // half the smallest subnormal rounds up
      {std::ldexp(1.0f, -26), 0x0000},
      {-std::ldexp(1.0f, -26), 0x8000},
      {std::ldexp(1.0f, -14), 0x0400},                   // the smallest normal
      {std::ldexp(1023.5f, -24), 0x0400},                // a subnormal rounding into the normals
      {1.0f + std::ldexp(1.0f, -11), 0x3C01},            // halfway between two halves: up
      {1.0f + std::ldexp(1.0f, -11) - std::ldexp(1.0f, -20), 0x3C00},
      {std::numeric_limits<float>::infinity(), 0x7C00},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToHalf(c.value), c.half) << c.value;
  EXPECT_EQ(HalfToFloat(0xC000), -2.0f);
  EXPECT_EQ(HalfToFloat(0x0001), std::ldexp(1.0f, -24));
  // A NaN whose payload lies below the half's mantissa bits stays a NaN.
  const uint16_t lowNaN = FloatToHalf(FloatOf(0x7F800001u));
  // Only the lowest of the single's 23 mantissa bits is set. Cutting them down to ten would leave
  // zero, which is the pattern of infinity.
  EXPECT_EQ(lowNaN & 0x7C00, 0x7C00);
  EXPECT_NE(lowNaN & 0x3FF, 0);
  EXPECT_EQ(BitsOf(HalfToFloat(0x7C00)), 0x7F800000u);
}

TEST(ElapsedTime, StrictlyIncreasingWithTenthStepsWithinOneMillisecond) {
  int64_t nanoseconds = 5'000'000'000;
  int calls = 0;
  // Four calls per millisecond, then the clock moves on by one.
  TElapsedClockScope clock([&] {
    // The time is kept before the step, so the fourth call of a group still sees the old
    // millisecond and the fifth is the first to see the new one.
    const int64_t now = nanoseconds;
    if (++calls % 4 == 0) nanoseconds += 1'000'000;
    return now;
  });
  StartElapsedMilliseconds();
  // The start may have read the clock itself. Setting both variables back makes i = 0 the first of
  // a group of four, at the very time the count began.
  calls = 0;
  nanoseconds = 5'000'000'000;
  double previous = -1;
  for (int i = 0; i < 10000; ++i) {
    const double value = ElapsedMilliseconds();
    ASSERT_GT(value, previous) << i;
    // The small addition keeps a value a rounding error below a whole number from being floored to
    // the one before. For i = 5 the value is 1.1: whole 1, fraction 0.1.
    const double whole = std::floor(value + 1e-9);
    const double fraction = value - whole;
    // The first call in a millisecond gives the whole number, each further one 0.1 more.
    ASSERT_NEAR(fraction, 0.1 * (i % 4), 1e-9) << i;
    ASSERT_EQ(whole, double(i / 4)) << i;
    previous = value;
  }
}

TEST(ElapsedTime, StaysIncreasingWhileTheClockStandsStill) {
  int64_t nanoseconds = 1'000'000'000;
  TElapsedClockScope clock([&] { return nanoseconds; });
  StartElapsedMilliseconds();
  double previous = ElapsedMilliseconds();
  EXPECT_EQ(previous, 0.0);
  for (int i = 0; i < 30; ++i) {  // thirty calls in one millisecond pass the next one's value
    const double value = ElapsedMilliseconds();
    ASSERT_GT(value, previous);
    previous = value;
  }
  nanoseconds += 1'000'000;
  // The clock now stands at 1 ms, which the thirty values have already passed. The next value must
  // therefore follow the last one given and not fall back to the clock.
  EXPECT_GT(ElapsedMilliseconds(), previous);
}

TEST(ElapsedTime, RunsOnTheMonotonicClockByDefault) {
  StartElapsedMilliseconds();
  const double first = ElapsedMilliseconds();
  EXPECT_GE(first, 0.0);
  EXPECT_LT(first, 1000.0);  // counted from the start, not from midnight
  EXPECT_GT(ElapsedMilliseconds(), first);
  const uint64_t tick = GetTickCountMs();
  int64_t counter = 0, frequency = 0;
  ReadPerformanceCounter(counter);
  EXPECT_TRUE(ReadPerformanceFrequency(frequency));
  EXPECT_EQ(frequency, 1000000000);
  // At a frequency of 10^9 the counter is in nanoseconds, so dividing by 10^6 gives milliseconds.
  // Both readings must share one origin; the tolerance of a second covers the time between them.
  EXPECT_NEAR(double(counter / 1000000), double(tick), 1000.0);
  EXPECT_GE(GetTickCountMs(), tick);
}

TEST(ScreenHelpers, PixelFormatsAndScreenCapabilities) {
  const std::vector<std::pair<TPixelFormat, int>> formats = {
      {pf1bit, 1}, {pf4bit, 4}, {pf8bit, 8}, {pf15bit, 15}, {pf16bit, 16}, {pf24bit, 24}, {pf32bit, 32}};
  for (const auto& [format, bits] : formats) EXPECT_EQ(PixelFormatToBitCount(format), bits);
  // These two formats have no bit count of their own and take the screen's.
  EXPECT_EQ(PixelFormatToBitCount(pfDevice), Screen->ColorDepth());
  EXPECT_EQ(PixelFormatToBitCount(pfCustom), Screen->ColorDepth());
  const TGLDeviceCapabilities caps = GetScreenDeviceCaps();
  EXPECT_GT(caps.Xdpi, 0);
  EXPECT_EQ(caps.Xdpi, Screen->PixelsPerInch());
  EXPECT_EQ(GetScreenPixelsPerInch(), caps.Xdpi);
  EXPECT_EQ(GetScreenBitsPerPixel(), caps.Depth);
  // A depth of 8 gives 1 << 8 = 256 colours; deeper screens report -1.
  EXPECT_EQ(caps.NumColors, caps.Depth <= 8 ? 1 << caps.Depth : -1);

  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(4, 3);
  EXPECT_EQ(BitmapScanLine(bitmap, 2), bitmap.ScanLine(2));
  EXPECT_NE(BitmapScanLine(bitmap, 1), BitmapScanLine(bitmap, 0));
}

TEST(PlatformHelpers, PackedColourBytes) {
  const TColor packed = PackRGB(0x12, 0x34, 0x56);
  // Red is the lowest byte: 0x12 + (0x34 << 8) + (0x56 << 16).
  EXPECT_EQ(packed, 0x00563412);
  EXPECT_EQ(RedByteOf(packed), 0x12);
  EXPECT_EQ(GreenByteOf(packed), 0x34);
  EXPECT_EQ(BlueByteOf(packed), 0x56);
  // The byte above blue must not leak into it.
  EXPECT_EQ(BlueByteOf(static_cast<TColor>(0xFF000000u)), 0);
}

TEST(PlatformHelpers, OsErrorCarriesTheSystemText) {
  // Set immediately before the call, since other library calls may overwrite errno.
  errno = ENOENT;
  try {
    RaiseLastOSErrorWithText();
    ADD_FAILURE() << "nothing was raised";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.Message(), "OS Error : " + QString::fromLocal8Bit(std::strerror(ENOENT)));
    EXPECT_EQ(e.ErrorCode(), ENOENT);
  }
}

TEST(PlatformHelpers, SubComponentStyleAndMessageBoxAndFolders) {
  TComponent owner(nullptr);
  auto* part = new TComponent(&owner);
  EXPECT_FALSE(HasSubComponentStyle(part));
  part->SetSubComponent(true);
  EXPECT_TRUE(HasSubComponentStyle(part));
  EXPECT_TRUE(part->HasComponentStyle(csInheritable));
  part->SetSubComponent(false);
  EXPECT_FALSE(HasSubComponentStyle(part));
  // A null component is allowed and counts as having no such style.
  EXPECT_FALSE(HasSubComponentStyle(nullptr));

  TDialogScript::Reset();
  // The answer has to be waiting before the box is shown.
  TDialogScript::QueueAnswer(IDOK);
  ShowMessageWithCaption("Text of the box", "Its caption");
  const auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Caption, "Its caption");
  EXPECT_EQ(shown[0].Text, "Text of the box");
  EXPECT_TRUE(shown[0].Buttons.Contains(mbOK));
  TDialogScript::Reset();

  QTemporaryDir folder;
  // Both folders are process-wide, so they are saved here and put back below for the tests that
  // follow.
  const QString savedFolder = ProgramFolder();
  const QString savedCurrent = QDir::currentPath();
  SetProgramFolder(folder.path());
  SetExeFolderAsCurrentDir();
  // Canonical paths are compared because the temporary folder may be reached through a symbolic
  // link.
  EXPECT_EQ(QDir(QDir::currentPath()).canonicalPath(), QDir(folder.path()).canonicalPath());
  SetProgramFolder(savedFolder);
  QDir::setCurrent(savedCurrent);

  // 0x80 shows that the code page is used, as Latin-1 would give U+0080; 0xE9 is the same
  // character in both.
  EXPECT_EQ(AnsiCharToWideChar('A'), QChar('A'));
  EXPECT_EQ(AnsiCharToWideChar(char(0x80)), QChar(0x20AC));  // the euro sign of the code page
  EXPECT_EQ(AnsiCharToWideChar(char(0xE9)), QChar(0xE9));
}

}  // namespace cross_platform_test
