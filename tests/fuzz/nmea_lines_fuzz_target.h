#pragma once
// One fuzz input through every reader of the NMEA lines a profile stores
// ("trace=sentence", one per line), shared by the libFuzzer target and the
// normal suite (tests/profiledata/nmea_lines_fuzz_test.cpp).
//
// Input: byte 0 is the channel's trace count; the rest is the lines' text in
// UTF-8, one line per '\n'.
// Checked for every input:
// - the values form of a sentence (NmeaToLatLonValues) gives what the text form
//   (NmeaToLatLon) gives, and both leave lat and lon alone where they give nothing;
// - each coordinate in milliseconds of arc (NmeaCoordToMs, NmeaToLatLonMs, as the
//   SEG-Y export writes it) is its degrees (NmeaToDegrees) x 3 600 000 within a
//   millisecond, or 0 where the degrees are missing or beyond 32 bits;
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
#include <string>
#include <vector>

namespace nmea_lines_fuzz {

inline QString SentenceOf(const QString& line) { return line.mid(line.indexOf(QLatin1Char('=')) + 1); }

// A coordinate field pair in milliseconds against its degrees.
inline std::string CheckMilliseconds(const QString& value, const QString& hemisphere, int32_t ms) {
  const QString field = value.isEmpty() ? QStringLiteral("0") : value;
  long double degrees = 0;
  if (!TryStrToFloat(QString::fromLatin1(NmeaToDegrees(field, hemisphere)), degrees))
    return "degrees that do not read as a number";
  const long double expected = degrees * 3600000;
  if (ms == 0 && std::fabs(expected) > std::numeric_limits<int32_t>::max() - 1) return {};
  if (std::fabs(static_cast<long double>(ms) - expected) > 1) return "milliseconds of arc other than the degrees";
  return {};
}

inline std::string CheckSentence(const QString& sentence) {
  long double textLat = 7, textLon = 8, lat = 7, lon = 8;
  const bool text = !NmeaToLatLon(sentence, textLat, textLon).isEmpty();
  if (NmeaToLatLonValues(sentence, lat, lon) != text) return "the values form and the text form disagree on a fix";
  if (lat != textLat || lon != textLon) return "the values form reads other degrees than the text form";
  if (!text && (lat != 7 || lon != 8)) return "a sentence without a fix changed the degrees";

  QStringList fields;
  SplitDelimitedText(QLatin1Char(','), sentence, fields);
  int32_t msLat = 5, msLon = 6;
  QString cleared = QStringLiteral("old");
  NmeaToLatLonMs(sentence, msLat, msLon, cleared);
  if (!cleared.isEmpty()) return "the milliseconds' text was not cleared";
  if (fields.size() <= 5) return (msLat == 5 && msLon == 6) ? std::string() : "a short sentence changed the milliseconds";
  if (msLat != NmeaCoordToMs(fields[2], fields[3], 2) || msLon != NmeaCoordToMs(fields[4], fields[5], 2))
    return "the sentence's milliseconds differ from its fields'";
  if (auto broken = CheckMilliseconds(fields[2], fields[3], msLat); !broken.empty()) return broken;
  return CheckMilliseconds(fields[4], fields[5], msLon);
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
