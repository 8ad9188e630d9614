// The base line of a site: its defaults, the six setters and the invariant between
// the points, the length and the azimuth, and the project file's key=value lines.

#include "project/base_line.h"

#include "platform/rtl/sys_utils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

struct LineState {
  int32_t xBase, yBase, xEnd, yEnd, azimuth, length;
  bool operator==(const LineState&) const = default;
};

LineState StateOf(const TBaseLine& line) {
  return {line.XBasePoint(), line.YBasePoint(), line.XEndPoint(), line.YEndPoint(), line.AzimuthBaseLine(),
          line.Length()};
}

void PrintTo(const LineState& s, std::ostream* os) {
  *os << "base (" << s.xBase << ", " << s.yBase << ") end (" << s.xEnd << ", " << s.yEnd << ") azimuth "
      << s.azimuth << " length " << s.length;
}

TEST(BaseLine, NewLineRunsTenMetresAlongX) {
  const TBaseLine line;
  EXPECT_EQ(StateOf(line), (LineState{0, 0, 1000000, 0, 9000000, 1000000}));
  EXPECT_FALSE(line.NeedForSave());
}

TEST(BaseLine, LengthAndAzimuthMoveTheEndPoint) {
  TBaseLine line;
  line.SetLength(500000);
  EXPECT_EQ(StateOf(line), (LineState{0, 0, 500000, 0, 9000000, 500000}));
  EXPECT_TRUE(line.NeedForSave());
  line.SetAzimuthBaseLine(0);
  EXPECT_EQ(StateOf(line), (LineState{0, 0, 0, 500000, 0, 500000}));
  line.SetAzimuthBaseLine(4500000);  // 45 degrees: 353553.39 each way
  EXPECT_EQ(StateOf(line), (LineState{0, 0, 353553, 353553, 4500000, 500000}));
  // The stored odd azimuths still point the right way.
  line.SetAzimuthBaseLine(36000000);
  EXPECT_EQ(StateOf(line), (LineState{0, 0, 0, 500000, 36000000, 500000}));
  line.SetAzimuthBaseLine(63000000);
  EXPECT_EQ(StateOf(line), (LineState{0, 0, -500000, 0, 63000000, 500000}));
}

TEST(BaseLine, MovingTheBasePointCarriesTheEndPoint) {
  TBaseLine line;
  line.SetXBasePoint(100000);
  line.SetYBasePoint(100000);
  EXPECT_EQ(StateOf(line), (LineState{100000, 100000, 1100000, 100000, 9000000, 1000000}));
  EXPECT_TRUE(line.NeedForSave());
}

// Every branch of the azimuth: the quadrants, both axes both ways and zero length,
// reached through the end-point setters from a base point off the origin.
TEST(BaseLine, EndPointsGiveLengthAndAzimuthInEveryDirection) {
  const struct {
    const char* what;
    int32_t dx, dy;
    int32_t azimuth, length;
  } cases[] = {
      {"first quadrant", 300000, 400000, 3686990, 500000},     // atan(3/4) = 36.8699 degrees
      {"second quadrant", 300000, -400000, 14313010, 500000},  // -36.8699 + 180
      {"third quadrant", -300000, -400000, 21686990, 500000},  // 36.8699 + 180
      {"fourth quadrant", -300000, 400000, 32313010, 500000},  // -36.8699 + 360
      {"along +Y", 0, 1000000, 36000000, 1000000},
      {"along -Y", 0, -1000000, 18000000, 1000000},
      {"along +X", 1000000, 0, 9000000, 1000000},
      {"along -X", -1000000, 0, 63000000, 1000000},
      {"zero length", 0, 0, 63000000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TBaseLine line;
    line.SetXBasePoint(-200000);
    line.SetYBasePoint(700000);
    line.SetXEndPoint(-200000 + c.dx);
    line.SetYEndPoint(700000 + c.dy);
    EXPECT_EQ(StateOf(line), (LineState{-200000, 700000, -200000 + c.dx, 700000 + c.dy, c.azimuth, c.length}));
  }
}

TEST(BaseLine, EndPointExamplesStepByStep) {
  TBaseLine down;
  down.SetXEndPoint(0);
  down.SetYEndPoint(-1000000);
  EXPECT_EQ(StateOf(down), (LineState{0, 0, 0, -1000000, 18000000, 1000000}));
  TBaseLine up;
  up.SetXEndPoint(0);
  up.SetYEndPoint(1000000);
  EXPECT_EQ(up.AzimuthBaseLine(), 36000000);
  TBaseLine back;
  back.SetXEndPoint(-1000000);
  EXPECT_EQ(StateOf(back), (LineState{0, 0, -1000000, 0, 63000000, 1000000}));
}

TEST(BaseLine, AnUnchangedValueDoesNothing) {
  TBaseLine line;
  line.SetLength(1000000);
  line.SetAzimuthBaseLine(9000000);
  line.SetXBasePoint(0);
  line.SetYBasePoint(0);
  line.SetXEndPoint(1000000);
  line.SetYEndPoint(0);
  EXPECT_FALSE(line.NeedForSave());
  EXPECT_EQ(StateOf(line), StateOf(TBaseLine()));
}

// Points at the ends of the 32-bit range: the differences and sums are taken in 64
// bits and the results saturate instead of wrapping round to the other sign.
TEST(BaseLine, ExtremePointsSaturate) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  TBaseLine line;
  line.SetXEndPoint(kMax);
  line.SetXBasePoint(10);  // the end point would move past the top
  EXPECT_EQ(line.XEndPoint(), kMax);
  line.SetXBasePoint(kMin);  // and back down by 2^31 + 10 from there
  EXPECT_EQ(line.XEndPoint(), -11);
  line.SetXBasePoint(10);
  line.SetYEndPoint(kMax);
  EXPECT_EQ(line.Length(), kMax);  // sqrt of about 2 x (2^32)^2 is past 32 bits
  EXPECT_EQ(line.AzimuthBaseLine(), 4500000);

  TBaseLine far;
  far.SetXBasePoint(kMax - 10);
  far.SetLength(kMax);
  EXPECT_EQ(far.XEndPoint(), kMax);
}

// Six keys as the project file writes them, read back into a new line in the file's
// order, give the same line; so do keys in other letter cases.
TEST(BaseLine, SaveParamsReadTheProjectFileLines) {
  TBaseLine written;
  written.SetXBasePoint(-1234567);
  written.SetYBasePoint(7654321);
  written.SetXEndPoint(-1000000);
  written.SetYEndPoint(9000000);
  const QString lines[] = {
      QStringLiteral("Length=") + IntToStr(written.Length()),
      QStringLiteral("XBasePoint=") + IntToStr(written.XBasePoint()),
      QStringLiteral("YBasePoint=") + IntToStr(written.YBasePoint()),
      QStringLiteral("XEndPoint=") + IntToStr(written.XEndPoint()),
      QStringLiteral("YEndPoint=") + IntToStr(written.YEndPoint()),
      QStringLiteral("AzimuthBaseLine=") + IntToStr(written.AzimuthBaseLine()),
  };
  TBaseLine read;
  for (const QString& line : lines) read.SetSaveParams(line);
  EXPECT_EQ(StateOf(read), StateOf(written));
  EXPECT_TRUE(read.NeedForSave());

  TBaseLine other;
  other.SetSaveParams(QStringLiteral("length=250000"));
  other.SetSaveParams(QStringLiteral("Title=Base"));  // not a base-line key: ignored
  other.SetSaveParams(QStringLiteral("[BASELINE]"));
  EXPECT_EQ(StateOf(other), (LineState{0, 0, 250000, 0, 9000000, 250000}));
}

TEST(BaseLine, SaveParamsRefuseWhatIsNoDecimalInteger) {
  const char* values[] = {"1.5", "", " 12", "12 ", "$10", "0x10", "2147483648", "-2147483649", "1e5", "abc"};
  for (const char* v : values) {
    TBaseLine line;
    EXPECT_THROW(line.SetSaveParams(QStringLiteral("XENDPOINT=") + QString::fromLatin1(v)), EConvertError) << v;
    EXPECT_EQ(StateOf(line), StateOf(TBaseLine())) << v;
    EXPECT_FALSE(line.NeedForSave()) << v;
  }
  TBaseLine line;
  line.SetSaveParams(QStringLiteral("YBASEPOINT=-2147483648"));
  line.SetSaveParams(QStringLiteral("XBASEPOINT=+5"));
  EXPECT_EQ(line.YBasePoint(), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(line.XBasePoint(), 5);
}

}  // namespace
