// The base line of a site: its defaults, the six setters and the invariant between
// the points, the length and the azimuth, and the project file's key=value lines.

#include "project/base_line.h"

#include "platform/rtl/sys_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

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
  EXPECT_TRUE(other.SetSaveParams(QStringLiteral("length=250000")));
  // Not base-line keys (one of them a flipped bit of one) and a negative
  // length, which no base line has: refused, nothing changes.
  for (const char* line : {"Title=Base", "[BASELINE]", "LENGTX=500000", "XENDPOINU=0", "LENGTH=-1",
                           "LENGTH=-2147483648"})
    EXPECT_FALSE(other.SetSaveParams(QString::fromLatin1(line))) << line;
  EXPECT_EQ(StateOf(other), (LineState{0, 0, 250000, 0, 9000000, 250000}));
  EXPECT_TRUE(other.SetSaveParams(QStringLiteral("LENGTH=0")));
  EXPECT_EQ(StateOf(other), (LineState{0, 0, 0, 0, 9000000, 0}));
}

// The six lines a save writes of a base line, in their order.
std::vector<QString> SavedLines(const TBaseLine& line) {
  return {QStringLiteral("LENGTH=%1").arg(line.Length()),         QStringLiteral("XBASEPOINT=%1").arg(line.XBasePoint()),
          QStringLiteral("YBASEPOINT=%1").arg(line.YBasePoint()), QStringLiteral("XENDPOINT=%1").arg(line.XEndPoint()),
          QStringLiteral("YENDPOINT=%1").arg(line.YEndPoint()),   QStringLiteral("AZIMUTHBASELINE=%1").arg(line.AzimuthBaseLine())};
}

// The lines of a block, read one after the other into a new base line, that
// it does not hold afterwards.
std::vector<QString> LinesNotHeld(const std::vector<QString>& lines) {
  TBaseLine read;
  std::vector<QString> notHeld;
  for (const QString& line : lines) EXPECT_TRUE(read.SetSaveParams(line)) << line.toStdString();
  for (const QString& line : lines)
    if (!read.HoldsSaveParams(line)) notHeld.push_back(line);
  return notHeld;
}

// Base lines made as the panels make them, by their points or by length and
// azimuth, out to 5 km (no edit goes past 500 m): read back, each holds every
// line a save wrote of it, whatever the recomputing between the points, the
// length and the azimuth rounds.
TEST(BaseLine, ASavedLineReadBackHoldsEachOfItsLines) {
  std::mt19937 random(187);
  const int32_t reaches[] = {10, 1000, 100000, 10000000, 500000000};
  int worstLength = 0, worstEnd = 0;
  for (int i = 0; i < 30000; ++i) {
    const int32_t reach = reaches[i % 5];
    std::uniform_int_distribution<int32_t> point(-reach, reach), length(0, reach), azimuth(0, 35999999);
    TBaseLine written;
    written.SetXBasePoint(point(random));
    written.SetYBasePoint(point(random));
    switch (i / 5 % 3) {
      case 0:
        written.SetXEndPoint(point(random));
        written.SetYEndPoint(point(random));
        break;
      case 1:
        written.SetLength(length(random));
        written.SetAzimuthBaseLine(azimuth(random));
        break;
      default:
        written.SetAzimuthBaseLine(azimuth(random));
        written.SetLength(length(random));
        written.SetYEndPoint(point(random));
        written.SetXBasePoint(point(random));
        break;
    }
    const std::vector<QString> lines = SavedLines(written);
    ASSERT_EQ(LinesNotHeld(lines), std::vector<QString>{}) << lines[0].toStdString() << " " << lines[1].toStdString()
                                                            << " " << lines[2].toStdString() << " "
                                                            << lines[3].toStdString() << " " << lines[4].toStdString()
                                                            << " " << lines[5].toStdString();
    TBaseLine read;
    for (const QString& line : lines) read.SetSaveParams(line);
    worstLength = std::max(worstLength, std::abs(read.Length() - written.Length()));
    worstEnd = std::max({worstEnd, std::abs(read.XEndPoint() - written.XEndPoint()),
                         std::abs(read.YEndPoint() - written.YEndPoint())});
  }
  // The lines were read back to a unit or a few: the slack is not what holds them.
  EXPECT_LE(worstLength, 64);
  EXPECT_LE(worstEnd, 64);
}

// A block whose lines do not describe one line: the lines the read base line
// does not hold are the ones a save would write otherwise.
TEST(BaseLine, LinesThatDoNotFitTheLineAreNotHeld) {
  const std::vector<QString> alongX = SavedLines(TBaseLine());  // 10 m along +X
  TBaseLine northward;
  northward.SetXEndPoint(0);
  northward.SetYEndPoint(1000000);
  const std::vector<QString> alongY = SavedLines(northward);
  ASSERT_EQ(alongY[5], QStringLiteral("AZIMUTHBASELINE=36000000"));
  const auto with = [](std::vector<QString> lines, size_t i, const char* line) {
    lines[i] = QString::fromLatin1(line);
    return lines;
  };
  const struct {
    const char* name;
    std::vector<QString> lines;
    std::vector<QString> notHeld;
  } cases[] = {
      {"as saved along X", alongX, {}},
      {"as saved along Y", alongY, {}},
      // The end point goes back where the length and the azimuth put it.
      {"an end point behind the base point", with(alongX, 3, "XENDPOINT=-1000000"), {"XENDPOINT=-1000000"}},
      {"an end point south of the base point", with(alongY, 4, "YENDPOINT=-1000000"), {"YENDPOINT=-1000000"}},
      {"an end point one unit off", with(alongX, 3, "XENDPOINT=1000001"), {}},
      // The length follows the points.
      {"an end point further along the line", with(alongX, 3, "XENDPOINT=1000004"), {"LENGTH=1000000"}},
      {"a length off the points", with(alongX, 0, "LENGTH=5000000"), {"LENGTH=5000000"}},
      {"a length one unit off", with(alongX, 0, "LENGTH=999999"), {}},
      // The azimuth, read last, turns the line: its end point moves.
      {"an azimuth off the points", with(alongX, 5, "AZIMUTHBASELINE=27000000"), {"XENDPOINT=1000000"}},
      {"an azimuth a full turn on", with(alongY, 5, "AZIMUTHBASELINE=0"), {}},
      // The length comes from the points, one of them off; the azimuth turns it back.
      {"an end point across the line",
       with(alongX, 4, "YENDPOINT=-1000000"),
       {"LENGTH=1000000", "XENDPOINT=1000000", "YENDPOINT=-1000000"}},
      {"a base point moved", with(alongX, 1, "XBASEPOINT=500000"), {"LENGTH=1000000"}},
  };
  for (const auto& c : cases) EXPECT_EQ(LinesNotHeld(c.lines), c.notHeld) << c.name;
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
