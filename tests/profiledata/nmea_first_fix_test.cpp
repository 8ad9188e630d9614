// The first fix of a channel's NMEA lines: the first trace whose first line
// (named as a recording names it, trace + 1) gives a position, whatever order the lines are written in, read quickly for
// the recorder's ascending order.

#include "profiledata/gauss_kruger.h"
#include "profiledata/nmea_track.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <vector>

namespace nmea_first_fix_test {
namespace {

// A GGA sentence at 50 degrees + latMin minutes north, 30 degrees + lonMin east.
QString Gga(double latMin, double lonMin) {
  // The width of 7 with zero padding keeps two digits before the point, which the format needs
  // because the digits ahead of them are degrees: latMin 3 becomes "03.0000" and the field reads
  // 5003.0000. Minutes must stay below 60. The ending *47 is the same for all values.
  return QStringLiteral("$GPGGA,120000.00,50%1,N,030%2,E,1,08,0.9,100.0,M,0.0,M,,*47")
      .arg(latMin, 7, 'f', 4, QLatin1Char('0'))
      .arg(lonMin, 7, 'f', 4, QLatin1Char('0'));
}
// A sentence of a receiver without a position.
const QString NoFix = QStringLiteral("$GPGGA,120000.00,,,,,0,00,,,M,,M,,*66");

// The longitude is the same in every line, so only the latitude tells which line was chosen.
QString Line(const QString& key, double latMin) { return key + QLatin1Char('=') + Gga(latMin, 10); }

// The default state stands for "no fix"; the coordinates are compared only when found is true.
struct TFix {
  bool found = false;
  long double north = 0, east = 0, lat = 0, lon = 0;
};

// Must mirror Gga and Line, including the fixed 10 minutes of longitude: Expected(3) is latitude
// 50.05.
TFix Expected(double latMin) {
  TFix f;
  f.found = true;
  f.lat = 50 + static_cast<long double>(latMin) / 60;
  f.lon = 30 + 10.0L / 60;
  GaussKrugerFromGeo(f.lat, f.lon, f.north, f.east);
  return f;
}

// Key k names trace k - 1, so only keys 1 to count can give the fix: with a count of 4, key 4 is
// trace 3 and counts, while key 5 is trace 4 and does not.
TEST(NmeaFirstFix, TheFirstTraceWithAPositionWinsInAnyLineOrder) {
  struct Case {
    const char* name;
    QStringList lines;
    int64_t count;
    TFix expected;
  };
  const Case cases[] = {
      {"ascending from trace 0", {Line("1", 1), Line("2", 2), Line("3", 3)}, 3, Expected(1)},
      {"a line named 0 belongs to no trace", {Line("0", 1), Line("1", 2)}, 2, Expected(2)},
      {"the last trace's line is named after the count", {Line("3", 7), Line("4", 8)}, 3, Expected(7)},
      {"the first traces without a position",
       {QStringLiteral("1=") + NoFix, QStringLiteral("2=garbage"), Line("3", 3), Line("4", 4)}, 4, Expected(3)},
      {"a later line names an earlier trace", {Line("3", 3), Line("4", 4), Line("2", 2)}, 4, Expected(2)},
      {"a later line names an earlier trace without a position",
       {Line("3", 3), QStringLiteral("2=") + NoFix}, 4, Expected(3)},
      {"a trace named twice: its first line counts", {QStringLiteral("2=") + NoFix, Line("2", 2), Line("3", 3)}, 4,
       Expected(3)},
      {"a trace named twice after its fix", {Line("2", 2), Line("2", 5)}, 4, Expected(2)},
      {"names that are no trace number",
       {Line("007", 1), Line("+3", 2), Line(" 4", 3), Line("-1", 4), Line("5", 5)}, 8, Expected(5)},
      {"traces past the count", {Line("5", 1), Line("4", 2)}, 4, Expected(2)},
      {"no fix at all", {QStringLiteral("1=") + NoFix, Line("6", 1)}, 5, TFix{}},
      {"no traces", {Line("1", 1)}, 0, TFix{}},
      {"no lines", {}, 10, TFix{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFix got;
    // The four outputs share one type, so swapping them would still compile; the order is north,
    // east, latitude, longitude.
    got.found = FirstNmeaFix(c.lines, c.count, got.north, got.east, got.lat, got.lon);
    // A mismatch here leaves the whole test, so later cases do not run.
    ASSERT_EQ(got.found, c.expected.found);
    if (!got.found) continue;
    EXPECT_NEAR(static_cast<double>(got.lat), static_cast<double>(c.expected.lat), 1e-9);
    EXPECT_NEAR(static_cast<double>(got.lon), static_cast<double>(c.expected.lon), 1e-9);
    EXPECT_NEAR(static_cast<double>(got.north), static_cast<double>(c.expected.north), 1e-4);
    EXPECT_NEAR(static_cast<double>(got.east), static_cast<double>(c.expected.east), 1e-4);
  }
}

// Whatever the order, the answer is the one the full index of the lines gives.
TEST(NmeaFirstFix, AgreesWithTheIndexOfEveryLine) {
  QStringList lines;
  // Keys run downwards, so the earliest trace is named near the end of the list. Multiples of 7
  // carry no position, and key 0 belongs to no trace.
  for (int t = 40; t >= 0; --t) lines << (t % 7 == 0 ? QStringLiteral("%1=").arg(t) + NoFix : Line(QString::number(t), t));
  for (const int64_t count : {int64_t{1}, int64_t{8}, int64_t{30}, int64_t{100}}) {
    SCOPED_TRACE(count);
    const std::vector<int> index = IndexNmeaLines(lines, kNmeaFirstTraceKey, count);
    long double n0 = 0, e0 = 0, la0 = 0, lo0 = 0;
    bool expected = false;
    // Walks the traces in ascending order, skipping those without a line; expected keeps the last
    // reading's result and stays false if none succeeds.
    for (const int at : index)
      if (at >= 0 && (expected = NmeaLinePosition(lines[at], n0, e0, la0, lo0))) break;
    long double n = 0, e = 0, la = 0, lo = 0;
    ASSERT_EQ(FirstNmeaFix(lines, count, n, e, la, lo), expected);
    if (expected) {
      // Compared without a tolerance, as both sides should have read the same line.
      EXPECT_EQ(n, n0);
      EXPECT_EQ(e, e0);
    }
  }
}

}  // namespace
}  // namespace nmea_first_fix_test
