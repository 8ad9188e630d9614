#include "profiledata/nmea.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace {

// 48 deg 07.038' N, 11 deg 31.000' E.
const QString kGga = QStringLiteral("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47");
// 33 deg 56.45' S, 18 deg 25.6' W.
const QString kGgaSouthWest = QStringLiteral("$GPGGA,080000,3356.4500,S,01825.6000,W,1,05,1.2,10.0,M,0.0,M,,*00");

TEST(Nmea, NmeaToDegrees) {
  struct Case {
    const char* value;
    const char* hemisphere;
    const char* text;
  };
  const Case cases[] = {
      {"5030.5000", "N", "50.50833333"},
      {"5030.5000", "S", "-50.50833333"},
      {"5030.5000", "E", "50.50833333"},
      {"12030.5000", "W", "-120.50833333"},  // three degree digits
      {"0000.0000", "N", "0.00000000"},
      {"5030.", "N", "50.50000000"},  // no fraction digits
      {"", "N", "0.00"},
      {"5030", "N", "0.00"},  // no '.'
      // Damaged digits from a device count as a missing value.
      {"30.5000", "N", "0.00"},
      {".5000", "N", "0.00"},
      {"5x30.5000", "N", "0.00"},
      {"-530.5000", "N", "0.00"},
      {"5030.5y00", "N", "0.00"},
      {"99999999999930.5", "N", "0.00"},
      // A fraction that reads as a number only through its exponent.
      {"4807.0105E46", "N", "0.00"},
      {"4807.5e99999", "S", "0.00"},
      // No coordinate has minutes of 60 or more, or lies beyond 180 degrees.
      {"4860.0000", "N", "0.00"},
      {"01199.5000", "E", "0.00"},
      {"4859.9999", "N", "48.99999833"},
      {"18000.0000", "W", "-180.00000000"},
      {"18000.0001", "W", "0.00"},
      {"18100.0000", "E", "0.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(NmeaToDegrees(QString::fromLatin1(c.value), QString::fromLatin1(c.hemisphere)), QByteArray(c.text));
  }
}

TEST(Nmea, NmeaCoordToMs) {
  struct Case {
    const char* value;
    const char* hemisphere;
    int mode;
    int32_t ms;
  };
  const Case cases[] = {
      {"5030.5000", "N", 2, 181830000},  // 50 x 3 600 000 + 30 x 60 000 + 0.5 x 60 000
      {"5030.5000", "S", 2, -181830000},
      {"5030.5000", "W", 2, -181830000},
      {"4807.038", "N", 2, 173222280},  // 0.038 x 60 000 = 2280
      {"17959.99999", "E", 2, 647999999},  // 0.99999 x 60 000 = 59999.4, rounded to 59999
      {"5030.5000", "N", 1, 0},           // only mode 2 is defined
      {"", "N", 2, 0},
      {"5030", "N", 2, 0},
      {"30.5", "N", 2, 0},
      {"5a30.5", "N", 2, 0},
      {"99999930.5", "N", 2, 0},  // beyond the 32-bit range: a damaged value
      // An exponent in the fraction of the minute: a damaged value, not milliseconds
      // beyond any integer.
      {"4807.0105E46", "N", 2, 0},
      {"4807.0105E46", "S", 2, 0},
      {"21474.9e5", "N", 2, 0},
      // Minutes of 60 or more, or beyond 180 degrees: no coordinate.
      {"4860.0000", "N", 2, 0},
      {"18000.0000", "E", 2, 648000000},
      {"18000.0010", "E", 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(NmeaCoordToMs(QString::fromLatin1(c.value), QString::fromLatin1(c.hemisphere), c.mode), c.ms);
  }
}

TEST(Nmea, SentenceToText) {
  EXPECT_EQ(NmeaToLatLonText(kGga), QStringLiteral("48.11730000, 11.51666667"));
  EXPECT_EQ(NmeaToLatLonText(kGgaSouthWest), QStringLiteral("-33.94083333, -18.42666667"));
  // An empty or damaged coordinate is no position: the sentence shows none.
  EXPECT_EQ(NmeaToLatLonText(QStringLiteral("$GPGGA,123519,,N,01131.000,E")), QString());
  EXPECT_EQ(NmeaToLatLonText(QStringLiteral("$GPGGA,1,48O7.038,N,,E")), QString());
  // A zero south is a position, its sign kept.
  EXPECT_EQ(NmeaToLatLonText(QStringLiteral("$GPGGA,1,0000.0000,S,00000.000,E")),
            QStringLiteral("-0.00000000, 0.00000000"));
  // Five fields are not enough.
  EXPECT_EQ(NmeaToLatLonText(QStringLiteral("$GPGGA,123519,4807.038,N,01131.000")), QString());
  EXPECT_EQ(NmeaToLatLonText(QString()), QString());
}

// A sentence shows a position only when it holds a fix: a GGA of fix quality
// 0 or without a latitude or a longitude (what a receiver without a fix
// sends), an RMC of status V (void) and a sentence whose coordinate is damaged
// or no place on the globe (a latitude beyond 90 degrees, a longitude beyond
// 180, minutes of 60 or more) hold none, and the text is empty, also when it
// is the line nearest a marker's trace. An RMC of status A is read from its
// own fields (latitude in field 3, longitude in field 5).
TEST(Nmea, OnlyASentenceWithAFixShowsAPosition) {
  const struct {
    const char* sentence;
    const char* text;
  } cases[] = {
      {"$GPGGA,120000.000,,,,,0,00,99.99,,M,,M,,*48", ""},
      {"$GPGGA,123519,4807.038,N,01131.000,E,0,08,0.9,545.4,M,46.9,M,,*47", ""},
      {"$GPGGA,123519,,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47", ""},
      {"$GPGGA,123519,4807.038,N,,E,1,08,0.9,545.4,M,46.9,M,,*47", ""},
      {"$GPGGA,123519,48O7.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47", ""},
      {"$GPRMC,123519,V,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A", ""},
      {"$GPRMC,123519,V,,,,,,,230394,,*6A", ""},
      {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A", "48.11730000, 11.51666667"},
      {"$GNRMC,080001,A,3356.4510,S,01825.6000,W,0.5,0.0,010120,,*00", "-33.94085000, -18.42666667"},
      {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47", "48.11730000, 11.51666667"},
      {"$GPGGA,123519,4807.038,N,01131.000,E,2,08,0.9,545.4,M,46.9,M,,*47", "48.11730000, 11.51666667"},
      // Degrees no place has, from a damaged sentence.
      {"$GPGGA,120000.00,99999999999.5,N,123456789012.5,E,1,08,0.9,100.0,M,0.0,M,,*47", ""},
      {"$GPGGA,120000.00,99999999999.5,N,01131.000,E,1,08,0.9,100.0,M,0.0,M,,*47", ""},
      {"$GPGGA,120000.00,4807.038,N,123456789012.5,E,1,08,0.9,100.0,M,0.0,M,,*47", ""},
      {"$GPGGA,123519,9100.000,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47", ""},
      {"$GPGGA,123519,9000.001,S,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47", ""},
      {"$GPGGA,123519,12000.000,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47", ""},
      {"$GPGGA,123519,4807.038,N,18100.000,E,1,08,0.9,545.4,M,46.9,M,,*47", ""},
      {"$GPGGA,123519,4807.038,N,18000.500,W,1,08,0.9,545.4,M,46.9,M,,*47", ""},
      {"$GPGGA,123519,4860.000,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47", ""},
      {"$GPGGA,123519,4807.038,N,01199.000,E,1,08,0.9,545.4,M,46.9,M,,*47", ""},
      {"$GPGGA,123519,000000004860.0,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47", ""},
      {"$GPRMC,123519,A,9500.000,N,01131.000,E,022.4,084.4,230394,003.1,W*6A", ""},
      {"$GPRMC,123519,A,4807.038,N,36000.000,E,022.4,084.4,230394,003.1,W*6A", ""},
      // The poles and the antimeridian are places.
      {"$GPGGA,123519,9000.000,S,18000.000,W,1,08,0.9,545.4,M,46.9,M,,*47", "-90.00000000, -180.00000000"},
      {"$GPGGA,123519,000000009000.0,N,18000.0000000000000000000000,E,1,08,0.9,545.4,M,46.9,M,,*47",
       "90.00000000, 180.00000000"},
      {"$GPGGA,123519,4859.9999,N,17959.9999,E,1,08,0.9,545.4,M,46.9,M,,*47", "48.99999833, 179.99999833"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    const QString sentence = QString::fromLatin1(c.sentence);
    EXPECT_EQ(NmeaToLatLonText(sentence), QString::fromLatin1(c.text));
    // The line of trace 7 nearest to a marker at trace 8.
    EXPECT_EQ(NearestNmeaLatLonText(8, {QStringLiteral("7=") + sentence}, 100), QString::fromLatin1(c.text));
  }
}

TEST(Nmea, SentenceToDegrees) {
  std::optional<TNmeaFix> fix = NmeaFix(kGga);
  ASSERT_TRUE(fix);
  EXPECT_NEAR(double(fix->Lat), 48.0 + 7.038 / 60, 1e-12);
  EXPECT_NEAR(double(fix->Lon), 11.0 + 31.0 / 60, 1e-12);

  fix = NmeaFix(kGgaSouthWest);
  ASSERT_TRUE(fix);
  EXPECT_NEAR(double(fix->Lat), -(33.0 + 56.45 / 60), 1e-12);
  EXPECT_NEAR(double(fix->Lon), -(18.0 + 25.6 / 60), 1e-12);
}

TEST(Nmea, ShortSentencesHoldNoFix) {
  const QString shortSentences[] = {
      QStringLiteral("$GPGGA,1,4807.038,N,01131.000,E"),  // 6 fields but only 31 characters
      QStringLiteral("$GPGGA,123519.000000000000,4807.038,N,01131.000"),  // long enough, 5 fields
  };
  for (const QString& sentence : shortSentences) EXPECT_FALSE(NmeaFix(sentence)) << sentence.toStdString();
  // The text form has no length rule.
  EXPECT_EQ(NmeaToLatLonText(shortSentences[0]), QStringLiteral("48.11730000, 11.51666667"));
}

// A track reads the everyday shapes of a coordinate on a quick path of its
// own; every other shape goes to the general reader of a field, whose value
// NmeaToDegrees writes ("0.00": missing). A sentence (a GGA of a fix, or
// without a quality field) holds a fix exactly when the general reader reads
// both coordinates and the latitude lies within 90 degrees of the equator,
// and the quick path's degrees are the general reader's: the
// same coordinates with their fractions padded with zeros past the quick
// path's 19 digits give the same values to the bit.
TEST(Nmea, TheQuickReaderAgreesWithTheGeneralOne) {
  const QString sentences[] = {
      kGga, kGgaSouthWest,
      QStringLiteral("$GPGGA,123519.000000000000,,N,01131.000,E,1,08,0.9,545.4,M"),
      QStringLiteral("$GPGGA,123519.000000000000,48x7.038,N,01131.000,E,1,08,0.9,545.4,M"),
      QStringLiteral("$GPGGA,120000.00,5030.1234,s,03030.5678,SW,1,08,0.9,100.0,M,0.0,M,,*47"),
      QStringLiteral("$GPGGA,120000.00,,N,03030.5678,E,1,08,0.9,100.0,M,0.0,M,,*47"),
      QStringLiteral("$GPGGA,120000.00,12.5,N,03030.,E,1,08,0.9,100.0,M,0.0,M,,*47"),
      QStringLiteral("$GPGGA,120000.00,5030,N,03030.5678,E,1,08,0.9,100.0,M,0.0,M,,*47"),
      QStringLiteral("$GPGGA,120000.00,5030.12.34,N,03030.5678,E,1,08,0.9,100.0,M,0.0,M,,*47"),
      QStringLiteral("$GPGGA,120000.00,5030.1e2,N,03030.5678 ,E,1,08,0.9,100.0,M,0.0,M,,*47"),
      QStringLiteral("$GPGGA,120000.00,5030.1234567890123456789,N,03030.99999999999999999999,E,1,08,0.9,100.0,M,0,M,,*47"),
      QStringLiteral("$GPGGA,120000.00,99999999999.5,N,123456789012.5,E,1,08,0.9,100.0,M,0.0,M,,*47"),
      QStringLiteral("$GPGGA,120000.00,9500.0,N,03030.5678,E,1,08,0.9,100.0,M,0.0,M,,*47"),
      QStringLiteral("$GPGGA,120000.00,000000009500.0,N,03030.5678,E,1,08,0.9,100.0,M,0.0,M,,*47"),
      QStringLiteral("$GPGGA,120000.00,5030.1234,N,18030.5678,E,1,08,0.9,100.0,M,0.0,M,,*47"),
      QStringLiteral("$GPGGA,120000.00,5060.1234,N,03030.5678,E,1,08,0.9,100.0,M,0.0,M,,*47"),
      QStringLiteral("$GPGGA,120000.00,000000005060.1,N,03030.5678,E,1,08,0.9,100.0,M,0.0,M,,*47"),
      QStringLiteral("$GPGGA,120000.00,9000.0000,S,18000.0000,W,1,08,0.9,100.0,M,0.0,M,,*47"),
      QStringLiteral("$GPGGA,120000.00,000.0,S,00000.00000,W,1,08,0.9,100.0,M,0.0,M,,*47"),
      QStringLiteral("$GPGGA,120000.00,5030.12\u0663,N,-3030.5,E,1,08,0.9,100.0,M,0.0,M,,*47"),
      QStringLiteral("$GPGGA,120000.00000000000000000000000,5030.1234,N,03030.5678"),
      QStringLiteral("$GPGGA,120000.00,5030.1234,N,03030.5678,E"),
  };
  static const QRegularExpression everyday(QStringLiteral("^[0-9]+\\.[0-9]*$"));
  for (const QString& sentence : sentences) {
    SCOPED_TRACE(sentence.toStdString());
    QStringList fields = sentence.split(u',');
    const bool read = fields.size() > 5 && NmeaToDegrees(fields[2], fields[3]) != "0.00" &&
                      NmeaToDegrees(fields[4], fields[5]) != "0.00" &&
                      std::fabs(NmeaToDegrees(fields[2], fields[3]).toDouble()) <= 90;
    const std::optional<TNmeaFix> fix = NmeaFix(sentence);
    ASSERT_EQ(fix.has_value(), read);
    if (!fix) continue;
    for (const int k : {2, 4})
      if (everyday.match(fields[k]).hasMatch()) fields[k] += QString(25, u'0');
    const std::optional<TNmeaFix> padded = NmeaFix(fields.join(u','));
    ASSERT_TRUE(padded);
    EXPECT_EQ(padded->Lat, fix->Lat);
    EXPECT_EQ(padded->Lon, fix->Lon);
  }
}

TEST(Nmea, SentenceToMilliseconds) {
  int32_t lat = 1, lon = 2;
  QString text = QStringLiteral("old");
  EXPECT_TRUE(NmeaToLatLonMs(kGga, lat, lon, text));
  EXPECT_EQ(lat, 173222280);  // 48 x 3 600 000 + 7 x 60 000 + 0.038 x 60 000
  EXPECT_EQ(lon, 41460000);   // 11 x 3 600 000 + 31 x 60 000
  EXPECT_TRUE(text.isEmpty());

  EXPECT_TRUE(NmeaToLatLonMs(kGgaSouthWest, lat, lon, text));
  EXPECT_EQ(lat, -122187000);  // -(33 x 3 600 000 + 56 x 60 000 + 0.45 x 60 000)
  EXPECT_EQ(lon, -66336000);   // -(18 x 3 600 000 + 25 x 60 000 + 0.6 x 60 000)

  // No fix: too few fields, a damaged latitude, a receiver without a fix, a
  // coordinate beyond 32 bits, a latitude beyond 90 degrees. Nothing changes.
  for (const char* none : {"$GPGGA,1,4807.038,N,01131.000", "$GPGGA,1,48.038,N,01131.000,E",
                           "$GPGGA,120000.000,,,,,0,00,99.99,,M,,M,,*48",
                           "$GPGGA,1,4807.038,N,01131.000,E,0,08,0.9,545.4,M,46.9,M,,*47",
                           "$GPGGA,1,99999930.5,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47",
                           "$GPGGA,1,9100.000,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47"}) {
    lat = 5;
    lon = 6;
    text = QStringLiteral("old");
    EXPECT_FALSE(NmeaToLatLonMs(QString::fromLatin1(none), lat, lon, text)) << none;
    EXPECT_EQ(lat, 5) << none;
    EXPECT_EQ(lon, 6) << none;
    EXPECT_TRUE(text.isEmpty()) << none;
  }
}

// The line of trace k (below 60000) puts the receiver k thousandths of a minute
// north of the equator, so the text names the line that was chosen.
QString LineFor(int k) {
  return QString::number(k) + QStringLiteral("=$GPGGA,0,00%1.%2,N,00100.0000,E,1")
                                  .arg(k / 1000, 2, 10, QLatin1Char('0'))
                                  .arg(k % 1000, 3, 10, QLatin1Char('0'));
}

QStringList LinesFor(std::initializer_list<int> traces) {
  QStringList lines;
  for (int k : traces) lines << LineFor(k);
  return lines;
}

// k thousandths of a minute in degrees, to 8 decimals.
QString LatText(int k) { return QString::number(k / 60000.0, 'f', 8) + QStringLiteral(", 1.00000000"); }

TEST(Nmea, NearestSentence) {
  struct Case {
    const char* what;
    QStringList lines;
    int trace;
    int count;
    QString text;
  };
  const Case cases[] = {
      // Both searches step over the trace itself and meet its neighbours first.
      {"own line wins over equally near neighbours", LinesFor({9, 10, 11}), 10, 100, LatText(10)},
      {"tie at distance 1 goes to the downward search (trace + 1)", LinesFor({9, 11}), 10, 100, LatText(11)},
      {"tie at distance 2 goes to the downward search (trace - 2)", LinesFor({12, 8}), 10, 100, LatText(8)},
      {"upward line strictly nearer", LinesFor({3, 12}), 10, 100, LatText(12)},
      {"downward line nearer", LinesFor({7, 20}), 10, 100, LatText(7)},
      {"upward search stops at count - 1", LinesFor({8, 14}), 10, 13, LatText(8)},
      {"nothing upwards within count: the line below is taken", LinesFor({1}), 10, 12, LatText(1)},
      {"count - 1 < trace - 1 and nothing below: no position", LinesFor({20}), 10, 5, QString()},
      {"count - 1 < trace - 1: upward result 0", LinesFor({3}), 10, 5, LatText(3)},
      {"empty list", QStringList(), 10, 100, QString()},
      {"names that are not plain numbers are not trace lines",
       QStringList({QStringLiteral("010=$GPGGA,0,5000.0000,N,00100.0000,E"),
                    QStringLiteral("x=$GPGGA,0,5100.0000,N,00100.0000,E")}) + LinesFor({4}),
       10, 100, LatText(4)},
      {"the first of duplicate names counts",
       LinesFor({6}) + QStringList({QStringLiteral("6=$GPGGA,0,5000.0000,N,00100.0000,E")}), 10, 100, LatText(6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(NearestNmeaLatLonText(c.trace, c.lines, c.count), c.text);
  }
}

TEST(Nmea, NearestSentenceInALongList) {
  // Every tenth trace of 30000 has a sentence.
  QStringList lines;
  for (int k = 0; k < 30000; k += 10) lines << LineFor(k);
  // 12345: downward finds 12340 (distance 5), upward 12350 (distance 5): the tie goes down.
  EXPECT_EQ(NearestNmeaLatLonText(12345, lines, 30000), LatText(12340));
  EXPECT_EQ(NearestNmeaLatLonText(12347, lines, 30000), LatText(12350));
  EXPECT_EQ(NearestNmeaLatLonText(12350, lines, 30000), LatText(12350));
  // Past the last sentence the upward search finds nothing; the last sentence is taken.
  EXPECT_EQ(NearestNmeaLatLonText(29995, lines, 30000), LatText(29990));
  EXPECT_EQ(NearestNmeaLatLonText(29997, lines, 30000), LatText(29990));
}

}  // namespace
