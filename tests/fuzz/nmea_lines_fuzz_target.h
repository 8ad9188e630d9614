#pragma once
// One fuzz input through every reader of the NMEA lines a profile stores
// ("trace=sentence", one per line), shared by the libFuzzer target and the
// normal suite (tests/profiledata/nmea_lines_fuzz_test.cpp).
//
// Input: byte 0 is the channel's trace count; the rest is the lines' text in
// UTF-8, one line per '\n'.
// Checked for every input:
// - a sentence's fix (NmeaFix) is there exactly when it is longer than 40
//   characters and its text (NmeaToLatLonText) shows a position, and the text
//   shows the fix's degrees, a place on the globe (a latitude within 90
//   degrees, a longitude within 180);
// - the sentence in milliseconds of arc (NmeaToLatLonMs, as the SEG-Y export
//   writes it) is there only for a sentence whose text shows a position, each
//   coordinate its degrees x 3 600 000 within a millisecond; a sentence whose
//   text shows one is refused only for a coordinate beyond 32 bits; a refusal
//   leaves the milliseconds alone;
// - the text of the line nearest a trace (NearestNmeaLatLonText) is empty or the
//   text of one of the lines;
// - the index of the lines by trace (IndexNmeaLines) points only at lines of that
//   name, and the first fix of a track (FirstNmeaFix) is the position of the
//   first indexed line that has one.
// The sanitizers check the rest: no overflow and no read outside a field.

#include "platform/rtl/sys_utils.h"
#include "profiledata/nmea.h"
#include "profiledata/nmea_track.h"
#include "profiledata/number_text.h"
#include "tests/fuzz/fuzz_seeds.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace nmea_lines_fuzz {

inline QString SentenceOf(const QString& line) { return line.mid(line.indexOf(QLatin1Char('=')) + 1); }

// The degrees a "lat, lon" text shows.
inline bool TextDegrees(const QString& text, long double& lat, long double& lon) {
  const QStringList parts = text.split(QStringLiteral(", "));
  return parts.size() == 2 && TryStrToFloat(parts[0], lat) && TryStrToFloat(parts[1], lon);
}

inline std::string CheckSentence(const QString& sentence) {
  const QString text = NmeaToLatLonText(sentence);
  long double textLat = 0, textLon = 0;
  if (!text.isEmpty() && !TextDegrees(text, textLat, textLon)) return "a position text that does not read as degrees";
  const std::optional<TNmeaFix> fix = NmeaFix(sentence);
  if (fix.has_value() != (sentence.size() > 40 && !text.isEmpty())) return "the fix and the text disagree";
  // The text is fixed-point with 8 decimals after rounding to 12 significant digits.
  const auto near = [](long double shown, long double value) {
    return std::fabs(shown - value) <= 5.1e-9L + 1e-11L * std::fabs(value);
  };
  if (fix && (!near(textLat, fix->Lat) || !near(textLon, fix->Lon))) return "the text shows other degrees than the fix";
  if (!text.isEmpty() && (!(std::fabs(textLat) <= 90) || !(std::fabs(textLon) <= 180)))
    return "a position no place on the globe has";

  int32_t msLat = 5, msLon = 6;
  QString cleared = QStringLiteral("old");
  const bool ms = NmeaToLatLonMs(sentence, msLat, msLon, cleared);
  if (!cleared.isEmpty()) return "the milliseconds' text was not cleared";
  constexpr long double kLargest = std::numeric_limits<int32_t>::max() - 1;
  if (!ms) {
    if (msLat != 5 || msLon != 6) return "a refused sentence changed the milliseconds";
    if (!text.isEmpty() && std::fabs(textLat * 3600000) < kLargest && std::fabs(textLon * 3600000) < kLargest)
      return "a position within 32 bits refused in milliseconds";
    return {};
  }
  if (text.isEmpty()) return "milliseconds of a sentence without a position";
  if (std::fabs(msLat - textLat * 3600000) > 1 || std::fabs(msLon - textLon * 3600000) > 1)
    return "milliseconds of arc other than the degrees";
  return {};
}

}  // namespace nmea_lines_fuzz

// Empty when every guarantee held, else the first that did not.
inline std::string ReadNmeaLinesOnce(const uint8_t* data, size_t size) {
  using namespace nmea_lines_fuzz;
  if (size == 0) return {};
  const int count = data[0];
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  const QStringList lines = text.split(QLatin1Char('\n'));
  try {
    QSet<QString> texts;
    for (const QString& line : lines) {
      const QString sentence = SentenceOf(line);
      if (auto broken = CheckSentence(sentence); !broken.empty()) return broken;
      texts.insert(NmeaToLatLonText(sentence));
    }
    for (int trace = -1; trace <= count + 1; ++trace) {
      const QString nearest = NearestNmeaLatLonText(trace, lines, count);
      if (!nearest.isEmpty() && !texts.contains(nearest)) return "the nearest line's text is no line's text";
    }
    const std::vector<int> index = IndexNmeaLines(lines, kNmeaFirstTraceKey, count);
    if (index.size() != static_cast<size_t>(count)) return "an index of another length than the traces";
    long double firstN = 0, firstE = 0, firstLat = 0, firstLon = 0;
    bool expected = false;
    for (size_t k = 0; k < index.size(); ++k) {
      const int at = index[k];
      if (at < -1 || at >= lines.size()) return "an index entry outside the lines";
      if (at < 0) continue;
      const QString name = QString::number(static_cast<int64_t>(k) + kNmeaFirstTraceKey);
      if (!lines[at].startsWith(name + QLatin1Char('='))) return "an index entry at a line of another name";
      if (!expected && NmeaLinePosition(lines[at], firstN, firstE, firstLat, firstLon)) expected = true;
    }
    long double n = 0, e = 0, lat = 0, lon = 0;
    const bool found = FirstNmeaFix(lines, count, n, e, lat, lon);
    if (found != expected) return "the first fix disagrees with the index";
    if (found && (lat != firstLat || lon != firstLon || !(n == firstN || (std::isnan(n) && std::isnan(firstN))) ||
                  !(e == firstE || (std::isnan(e) && std::isnan(firstE)))))
      return "the first fix is another line's position";
  } catch (const std::exception& e) {
    return std::string("a reader threw: ") + e.what();
  }
  return {};
}

namespace nmea_lines_fuzz {

// The lines as a recording stores them (the GGA sentence of each trace after the
// trace count), and lines a damaged receiver or file gives.
inline TFuzzSeeds Seeds() {
  const auto lines = [](uint8_t count, const char* text) { return SelectorSeed(count, QByteArray(text)); };
  return {
      {QStringLiteral("recording"),
       lines(4, "1=$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\n"
                "2=$GPGGA,123520,4807.043,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*4B\n"
                "4=$GPGGA,123522,4807.048,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*40")},
      {QStringLiteral("south_west"),
       lines(2, "1=$GPGGA,080000,3356.4500,S,01825.6000,W,1,05,1.2,10.0,M,0.0,M,,*00\n"
                "2=$GPRMC,080001,A,3356.4510,S,01825.6000,W,0.5,0.0,010120,,*00")},
      // A receiver without a fix: quality 0 with empty coordinates or its last
      // position, and an RMC of status V, around fixes.
      {QStringLiteral("no_fix"),
       lines(5, "1=$GPGGA,120000.000,,,,,0,00,99.99,,M,,M,,*48\n"
                "2=$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\n"
                "3=$GPGGA,123520,4807.043,N,01131.000,E,0,08,0.9,545.4,M,46.9,M,,*4B\n"
                "4=$GPRMC,123521,V,4807.048,N,01131.000,E,0.5,0.0,010120,,*00\n"
                "5=$GPRMC,123522,A,4807.053,N,01131.000,E,0.5,0.0,010120,,*00")},
      // A fraction of a minute that reads as a number only through its exponent:
      // it once carried the export's milliseconds past 64 bits.
      {QStringLiteral("exponent_in_minutes"),
       lines(2, "1=$GPGGA,123519,4807.0105E46,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\n"
                "2=$GPGGA,123519,4807.038,S,01131.0105E46,W,1,08,0.9,545.4,M,46.9,M,,*47")},
      {QStringLiteral("damaged"),
       lines(5, "0=$GPGGA,1,4807.038,N,01131.000\n"
                "007=$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\n"
                "2=$GPGGA,120000.00,99999999999.5,N,123456789012.5,E,1,08,0.9,100.0,M,0.0,M,,*47\n"
                "3=$GPGGA,120000.00,5030.12.34,N,-3030.5,E,1,08,0.9,100.0,M,0.0,M,,*47\n"
                "3=\n"
                "=$GPGGA,120000.00,5030.1234,N,03030.5678,E,1,08,0.9,100.0,M,0.0,M,,*47")},
  };
}

}  // namespace nmea_lines_fuzz
