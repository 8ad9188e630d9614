#include "profiledata/nmea.h"

#include "platform/rtl/rounding.h"
#include "platform/rtl/sys_utils.h"
#include "profiledata/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace {

struct NmeaParts {
  int32_t degrees = 0;
  int32_t minutes = 0;
  long double fraction = 0;  // of a minute
};

// The magnitude of a coordinate in degrees.
long double DegreesOf(int32_t degrees, int32_t minutes, long double fraction) {
  return degrees + static_cast<long double>(minutes) / 60 + fraction / 60;
}

// No coordinate has minutes of 60 or more or lies beyond 180 degrees (a
// latitude, within 90, is judged by the sentence).
constexpr long double kMaxDegrees = 180, kMaxLatitude = 90;
bool IsOnTheGlobe(int32_t minutes, long double degrees) { return minutes < 60 && degrees <= kMaxDegrees; }

// ddmm.mmmm split into its parts, or nothing when the value is empty, has no '.', or
// is damaged.
std::optional<NmeaParts> SplitNmeaCoord(const QString& value) {
  if (value.isEmpty()) return std::nullopt;
  const QStringList parts = value.split(QLatin1Char('.'));
  if (parts.size() < 2) return std::nullopt;
  const QString& whole = parts[0];
  if (whole.size() < 3 || !IsDigitsOnly(whole)) return std::nullopt;
  bool ok = false;
  const qlonglong degrees = whole.left(whole.size() - 2).toLongLong(&ok);
  if (!ok || degrees > std::numeric_limits<int32_t>::max()) return std::nullopt;
  NmeaParts result;
  result.degrees = static_cast<int32_t>(degrees);
  result.minutes = whole.right(2).toInt();
  // The digits after the point are the decimal fraction of the minute. A text
  // that reads as a number only through an exponent ("0105E46") is no fraction
  // of a minute: it would carry the milliseconds past any integer.
  if (!TryStrToFloat(QStringLiteral("0.") + parts[1], result.fraction)) return std::nullopt;
  if (!(result.fraction >= 0 && result.fraction <= 1)) return std::nullopt;
  if (!IsOnTheGlobe(result.minutes, DegreesOf(result.degrees, result.minutes, result.fraction))) return std::nullopt;
  return result;
}

bool IsSouthOrWest(const QString& hemisphere) {
  return hemisphere == QLatin1String("S") || hemisphere == QLatin1String("W");
}

// Signed decimal degrees, or nothing when the value is missing.
std::optional<long double> NmeaDegreesValue(const QString& value, const QString& hemisphere) {
  const auto parts = SplitNmeaCoord(value);
  if (!parts) return std::nullopt;
  const long double degrees = DegreesOf(parts->degrees, parts->minutes, parts->fraction);
  return IsSouthOrWest(hemisphere) ? -degrees : degrees;
}

QByteArray DegreesText(const std::optional<long double>& degrees) {
  if (!degrees) return QByteArrayLiteral("0.00");
  // Built from the magnitude so that a zero south value keeps its sign as "-0.00000000".
  const QByteArray text = FloatToStrDotFixed(std::fabs(*degrees));
  return std::signbit(*degrees) ? "-" + text : text;
}

}  // namespace

QByteArray NmeaToDegrees(const QString& value, const QString& hemisphere) {
  return DegreesText(NmeaDegreesValue(value, hemisphere));
}

namespace {

// A field of a sentence: [begin, end) in UTF-16 code units.
struct TField {
  const char16_t* begin = nullptr;
  const char16_t* end = nullptr;
  qsizetype Size() const { return end - begin; }
  bool Is(char16_t c) const { return Size() == 1 && *begin == c; }
  QString Text() const { return QString(reinterpret_cast<const QChar*>(begin), Size()); }
};

// The coordinate fields of a sentence that states a position: latitude,
// longitude and their hemispheres.
struct TFixFields {
  TField Lat, LatHemisphere, Lon, LonHemisphere;
};

bool EndsWith(TField field, const char16_t (&kind)[4]) {
  return field.Size() >= 3 && field.end[-3] == kind[0] && field.end[-2] == kind[1] && field.end[-1] == kind[2];
}

// A fix quality that reads as the number 0.
bool IsZero(TField field) {
  if (field.Size() == 0) return false;
  for (const char16_t* c = field.begin; c != field.end; ++c)
    if (*c != u'0') return false;
  return true;
}

// The coordinate fields of a sentence whose kind and status state a position;
// nothing for one that states none, or has too few fields for its kind.
std::optional<TFixFields> FixFields(QStringView sentence) {
  constexpr int kFields = 8;
  TField fields[kFields];
  const auto* at = reinterpret_cast<const char16_t*>(sentence.data());
  const char16_t* const end = at + sentence.size();
  int count = 0;
  if (sentence.isEmpty()) return std::nullopt;
  while (count < kFields) {
    TField& f = fields[count++];
    f.begin = at;
    while (at != end && *at != u',') ++at;
    f.end = at;
    if (at == end) break;
    ++at;
  }
  if (EndsWith(fields[0], u"RMC")) {
    if (count < 7 || !fields[2].Is(u'A')) return std::nullopt;
    return TFixFields{fields[3], fields[4], fields[5], fields[6]};
  }
  if (count < 6) return std::nullopt;
  // A GGA without its quality field (a sentence cut short) is read by its
  // coordinates alone.
  if (EndsWith(fields[0], u"GGA") && count > 6 && IsZero(fields[6])) return std::nullopt;
  return TFixFields{fields[2], fields[3], fields[4], fields[5]};
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

constexpr int kMaxFractionDigits = 19;

// The decimal powers up to 10^19, each exact in an extended.
constexpr long double Power10(int n) {
  long double p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}
constexpr long double kPower10[kMaxFractionDigits + 1] = {
    Power10(0),  Power10(1),  Power10(2),  Power10(3),  Power10(4),  Power10(5),  Power10(6),
    Power10(7),  Power10(8),  Power10(9),  Power10(10), Power10(11), Power10(12), Power10(13),
    Power10(14), Power10(15), Power10(16), Power10(17), Power10(18), Power10(19)};

// The signed degrees of a "dddmm.mmmm" field and its hemisphere field as the
// general reader (NmeaDegreesValue) gives them, read without building strings
// when the field has the everyday form: at most 11 digits, a point, at most 19
// digits, and nothing else (a track reads one sentence per trace). Any other
// form goes to the general reader.
std::optional<long double> FieldDegrees(TField value, TField hemisphere) {
  if (value.Size() == 0) return std::nullopt;
  const char16_t* point = value.begin;
  while (point != value.end && IsDigit(*point)) ++point;
  const qsizetype whole = point - value.begin;
  if (point == value.end || *point != u'.' || whole > 11) return NmeaDegreesValue(value.Text(), hemisphere.Text());
  uint64_t fraction = 0;
  const char16_t* c = point + 1;
  for (; c != value.end && IsDigit(*c) && c - point <= kMaxFractionDigits; ++c)
    fraction = fraction * 10 + static_cast<uint64_t>(*c - u'0');
  if (c != value.end) return NmeaDegreesValue(value.Text(), hemisphere.Text());
  if (whole < 3) return std::nullopt;
  const auto fractionDigits = static_cast<int>(c - (point + 1));
  int32_t wholeDegrees = 0;
  for (const char16_t* d = value.begin; d != point - 2; ++d) wholeDegrees = wholeDegrees * 10 + (*d - u'0');
  const int32_t minutes = (point[-2] - u'0') * 10 + (point[-1] - u'0');
  // Both operands exact, so the quotient is the correctly rounded value of the
  // decimal text "0.<digits>", as a text-to-number conversion gives it.
  const long double minuteFraction = static_cast<long double>(fraction) / kPower10[fractionDigits];
  const long double degrees = DegreesOf(wholeDegrees, minutes, minuteFraction);
  if (!IsOnTheGlobe(minutes, degrees)) return std::nullopt;
  return hemisphere.Is(u'S') || hemisphere.Is(u'W') ? -degrees : degrees;
}

// The fix of a sentence of any length.
std::optional<TNmeaFix> ReadFix(QStringView sentence) {
  const std::optional<TFixFields> fields = FixFields(sentence);
  if (!fields) return std::nullopt;
  const std::optional<long double> lat = FieldDegrees(fields->Lat, fields->LatHemisphere);
  if (!lat || std::fabs(*lat) > kMaxLatitude) return std::nullopt;
  const std::optional<long double> lon = FieldDegrees(fields->Lon, fields->LonHemisphere);
  if (!lon) return std::nullopt;
  return TNmeaFix{*lat, *lon};
}

// One coordinate in milliseconds of arc; nothing for a missing one or one beyond 32 bits.
std::optional<int32_t> CoordMs(const QString& value, const QString& hemisphere) {
  const auto parts = SplitNmeaCoord(value);
  if (!parts) return std::nullopt;
  int64_t ms = Round(parts->fraction * 60000) + int64_t(parts->degrees) * 3600000 + int64_t(parts->minutes) * 60000;
  if (IsSouthOrWest(hemisphere)) ms = -ms;
  if (ms < std::numeric_limits<int32_t>::min() || ms > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(ms);
}

}  // namespace

std::optional<TNmeaFix> NmeaFix(QStringView sentence) {
  if (sentence.size() <= 40) return std::nullopt;
  return ReadFix(sentence);
}

QString NmeaToLatLonText(const QString& sentence) {
  const std::optional<TNmeaFix> fix = ReadFix(sentence);
  if (!fix) return QString();
  return QString::fromLatin1(DegreesText(fix->Lat) + ", " + DegreesText(fix->Lon));
}

std::optional<TNmeaFixTexts> NmeaFixTexts(const QString& sentence) {
  if (!ReadFix(sentence)) return std::nullopt;
  const TFixFields fields = *FixFields(sentence);
  const auto text = [](TField value, TField hemisphere) {
    return QString::fromLatin1(NmeaToDegrees(value.Text(), hemisphere.Text())) + u' ' + hemisphere.Text();
  };
  return TNmeaFixTexts{text(fields.Lat, fields.LatHemisphere), text(fields.Lon, fields.LonHemisphere)};
}

int32_t NmeaCoordToMs(const QString& value, const QString& hemisphere, int mode) {
  if (mode != 2) return 0;
  return CoordMs(value, hemisphere).value_or(0);
}

bool NmeaToLatLonMs(const QString& sentence, int32_t& lat, int32_t& lon, QString& text) {
  text.clear();
  if (!ReadFix(sentence)) return false;
  const TFixFields fields = *FixFields(sentence);
  const std::optional<int32_t> latMs = CoordMs(fields.Lat.Text(), fields.LatHemisphere.Text());
  const std::optional<int32_t> lonMs = CoordMs(fields.Lon.Text(), fields.LonHemisphere.Text());
  if (!latMs || !lonMs) return false;
  lat = *latMs;
  lon = *lonMs;
  return true;
}

QString NearestNmeaLatLonText(int trace, const QStringList& lines, int count) {
  // Trace numbers that have a line, with the first line of each (a later duplicate
  // name is never found by name lookup), sorted by number.
  std::vector<std::pair<int64_t, int>> index;
  index.reserve(lines.size());
  for (int i = 0; i < lines.size(); ++i) {
    const QString& line = lines[i];
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    const QString name = line.left(eq);
    bool ok = false;
    const int number = name.toInt(&ok);
    // Lookup is by name: "007" is not the line of trace 7.
    if (!ok || QString::number(number) != name) continue;
    index.emplace_back(number, i);
  }
  std::stable_sort(index.begin(), index.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  index.erase(std::unique(index.begin(), index.end(),
                          [](const auto& a, const auto& b) { return a.first == b.first; }),
              index.end());

  const auto lineOf = [&](int64_t number) -> const QString* {
    const auto it = std::lower_bound(index.begin(), index.end(), number,
                                     [](const auto& entry, int64_t n) { return entry.first < n; });
    return (it != index.end() && it->first == number) ? &lines[it->second] : nullptr;
  };
  const auto textOf = [](const QString* line) {
    return line ? NmeaToLatLonText(line->mid(line->indexOf(QLatin1Char('=')) + 1)) : QString();
  };

  const int64_t t = trace;
  if (const QString* own = lineOf(t)) return textOf(own);

  // Downwards from trace + 1: the highest number <= trace + 1.
  std::optional<int64_t> down;
  {
    auto it = std::upper_bound(index.begin(), index.end(), t + 1,
                               [](int64_t n, const auto& entry) { return n < entry.first; });
    if (it != index.begin()) {
      --it;
      if (it->first >= 0) down = it->first;
    }
  }
  // Upwards from trace - 1 to count - 1 (nothing to search when count - 1 < trace - 1).
  std::optional<int64_t> up;
  if (int64_t(count) - 1 >= t - 1) {
    const auto it = std::lower_bound(index.begin(), index.end(), t - 1,
                                     [](const auto& entry, int64_t n) { return entry.first < n; });
    if (it != index.end() && it->first <= int64_t(count) - 1) up = it->first;
  }
  // Only lines that exist compete: a search that found nothing must not win as
  // "nearer" and leave a marker without a position next to a sentence. A tie goes down.
  if (up && (!down || std::llabs(*up - t) < std::llabs(*down - t))) return textOf(lineOf(*up));
  return down ? textOf(lineOf(*down)) : QString();
}
