/*
 * Turns the text of project files into values and back, with a few helpers for paths, folders and
 * bitmap sizes. The integer readers share one strict parser, ParseDecimalInt64, which only reports
 * failure by its result; its callers turn that into an EConvertError naming the text. Nothing is
 * kept between calls.
 */
#include "project/project_routines.h"

#include "platform/rtl/paths.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/graphics.h"

#include <QDir>
#include <QFileInfo>

#include <limits>

namespace {

// A signed decimal integer (optional sign, one digit or more, nothing else) into a
// 64-bit value; false when the text is not one or leaves 64 bits.
bool ParseDecimalInt64(const QString& text, int64_t& value) {
  qsizetype i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  if (i == text.size()) return false;
  // Accumulated negatively so that the 64-bit minimum fits.
  int64_t acc = 0;
  constexpr int64_t lowest = std::numeric_limits<int64_t>::min();
  for (; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') return false;
    const int digit = c - u'0';
    // Tested before multiplying, so that acc * 10 - digit cannot overflow. For digit 9 the bound
    // is -922337203685477579, so an acc of -922337203685477580 is refused; digit 8 still accepts
    // it and gives the 64-bit minimum.
    if (acc < (lowest + digit) / 10) return false;
    acc = acc * 10 - digit;
  }
  // The minimum has no positive counterpart, so 9223372036854775808 without a minus is refused
  // before the negation below.
  if (!negative && acc == lowest) return false;
  value = negative ? acc : -acc;
  return true;
}

[[noreturn]] void RaiseNotAnInteger(const QString& text) {
  throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

// '*' any run, '?' one character, everything else itself.
bool MatchesFileMask(QStringView name, QStringView mask) {
  qsizetype n = 0, m = 0;
  qsizetype starMask = -1, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == u'?' || (mask[m] != u'*' && mask[m] == name[n]))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == u'*') {
      starMask = m++;
      starName = n;
    } else if (starMask >= 0) {
      // A mismatch goes back to the latest star and lets it take one more character: "aab" against
      // "*ab" fails at the second "a", then matches with the star holding the first.
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == u'*') ++m;
  return m == mask.size();
}

}  // namespace

void SplitKeyValue(const QString& line, QString& key, QString& value) {
  const qsizetype p = line.indexOf(u'=');
  if (p <= 0) {
    key = UpperCase(line);
    value.clear();
    return;
  }
  // key is written before value is taken from line, so key must not be the same string as line.
  key = UpperCase(line.left(p));
  value = line.mid(p + 1);
}

QString FloatToMicroStr(long double x) { return IntToStr(Round(x * 1000000)); }

long double MicroStrToFloat(const QString& text) {
  int64_t value = 0;
  if (!ParseDecimalInt64(text, value)) RaiseNotAnInteger(text);
  return static_cast<long double>(value) / 1000000;
}

int32_t StrToDecimalInt32(const QString& text) {
  int64_t value = 0;
  if (!ParseDecimalInt64(text, value) || value < std::numeric_limits<int32_t>::min() ||
      value > std::numeric_limits<int32_t>::max())
    RaiseNotAnInteger(text);
  return static_cast<int32_t>(value);
}

bool StrToBoolValue(const QString& text) {
  if (text.compare(u"True", Qt::CaseInsensitive) == 0) return true;
  if (text.compare(u"False", Qt::CaseInsensitive) == 0) return false;
  return StrToDecimalInt32(text) != 0;
}

QString ResolveProjectPath(const QString& projectFileName, const QString& name) {
  if (!name.startsWith(QLatin1Char('\\'))) return name;
  return NativePath(ExtractFilePath(projectFileName) + name.mid(1));
}

// Adds a single turn: -1 gives 35999999, while values below minus one turn stay negative.
long double NormalizeAzimuth(long double a) { return a < 0 ? a + 36000000 : a; }

int CountFilesInFolder(const QString& folder, const QString& mask) {
  QDir dir(folder);
  // An empty name would make QDir mean the current folder, so it is ruled out separately.
  if (folder.isEmpty() || !dir.exists()) return 0;
  int count = 0;
  const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QFileInfo& entry : entries)
    if (entry.isFile() && MatchesFileMask(entry.fileName(), mask)) ++count;
  return count;
}

bool IsBitmapSizeAllowed(int64_t width, int64_t height) {
  // 32000 x 23437 = 749984000 passes, 32000 x 23438 = 750016000 does not.
  return width <= 32000 && height <= 32000 && width * height < 750000001;
}

void FloatToStrDot(int precision, int digits, QByteArray& text, long double value) {
  text = FloatToStrF(value, ffFixed, precision, digits).toLatin1();
}

void ColorToHexBGR(TColor colour, QString& text) {
  const TColor rgb = ColorToRGB(colour);
  text = IntToHex(GetBValue(rgb), 2) + IntToHex(GetGValue(rgb), 2) + IntToHex(GetRValue(rgb), 2);
}
