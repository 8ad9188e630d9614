/*
 * Turns a channel's "trace=sentence" lines into plane positions and fills in the points of traces
 * that have none. NmeaLinePosition does the work for one line: NmeaFix reads the degrees,
 * GaussKrugerFromGeo projects them. FirstNmeaFix scans the lines once in their own order and
 * resorts to IndexNmeaLines when that order cannot prove which trace comes first. BridgeGPSGap and
 * ExtendGPSTail work on finished x and y arrays, one entry per trace.
 */
#include "profiledata/nmea_track.h"

#include "profiledata/gauss_kruger.h"
#include "profiledata/nmea.h"

#include <algorithm>
#include <optional>

// The number is written back and compared with the name, which rejects spellings such as "+5" or
// "007". A negative count gives an empty index.
std::vector<int> IndexNmeaLines(const QStringList& lines, int64_t firstKey, int64_t count) {
  std::vector<int> index(static_cast<size_t>(std::max<int64_t>(count, 0)), -1);
  for (int i = 0; i < lines.size(); ++i) {
    const QString& line = lines[i];
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    const QString name = line.left(eq);
    bool ok = false;
    const qlonglong number = name.toLongLong(&ok);
    if (!ok || number < firstKey || number - firstKey >= count || QString::number(number) != name) continue;
    int& slot = index[static_cast<size_t>(number - firstKey)];
    // The first line of a name wins; later duplicates are ignored.
    if (slot < 0) slot = i;
  }
  return index;
}

bool NmeaLinePosition(const QString& line, long double& northing, long double& easting, long double& lat,
                      long double& lon) {
  // Without a '=' indexOf gives -1, so the whole line is read as the sentence.
  const std::optional<TNmeaFix> fix = NmeaFix(QStringView(line).mid(line.indexOf(QLatin1Char('=')) + 1));
  if (!fix) return false;
  lat = fix->Lat;
  lon = fix->Lon;
  GaussKrugerFromGeo(lat, lon, northing, easting);
  return true;
}

namespace {

// The trace a line names: the text before its first '=' when it is a
// non-negative number written as QString::number writes it; -1 otherwise.
int64_t LineTraceKey(const QString& line) {
  const qsizetype eq = line.indexOf(QLatin1Char('='));
  // 18 digits always fit; a longer name is past any trace count.
  if (eq <= 0 || eq > 18) return -1;
  const QChar* c = line.constData();
  if (c[0] == QLatin1Char('0') && eq > 1) return -1;
  int64_t value = 0;
  for (qsizetype i = 0; i < eq; ++i) {
    const char16_t u = c[i].unicode();
    if (u < u'0' || u > u'9') return -1;
    value = value * 10 + (u - u'0');
  }
  return value;
}

bool FirstIndexedFix(const QStringList& lines, int64_t count, long double& northing, long double& easting,
                     long double& lat, long double& lon) {
  const std::vector<int> index = IndexNmeaLines(lines, kNmeaFirstTraceKey, count);
  for (const int at : index)
    if (at >= 0 && NmeaLinePosition(lines[at], northing, easting, lat, lon)) return true;
  return false;
}

}  // namespace

bool FirstNmeaFix(const QStringList& lines, int64_t count, long double& northing, long double& easting,
                  long double& lat, long double& lon) {
  // While no fix is found, traces must rise strictly: a repeated trace could bring a fix from a
  // line that IndexNmeaLines would ignore.
  int64_t lastTrace = -1;
  int64_t fixTrace = -1;
  // The fix waits in locals until the scan has passed all lines, so a false result leaves the
  // caller's values untouched.
  long double n = 0, e = 0, la = 0, lo = 0;
  for (const QString& line : lines) {
    const int64_t key = LineTraceKey(line);
    const int64_t trace = key - kNmeaFirstTraceKey;
    if (key < 0 || trace < 0 || trace >= count) continue;
    if (fixTrace >= 0) {
      // A fix is only the first when no later line names an earlier trace.
      if (trace < fixTrace) return FirstIndexedFix(lines, count, northing, easting, lat, lon);
      continue;
    }
    if (trace <= lastTrace) return FirstIndexedFix(lines, count, northing, easting, lat, lon);
    lastTrace = trace;
    if (NmeaLinePosition(line, n, e, la, lo)) fixTrace = trace;
  }
  if (fixTrace < 0) return false;
  northing = n;
  easting = e;
  lat = la;
  lon = lo;
  return true;
}

void BridgeGPSGap(std::vector<double>& x, std::vector<double>& y, int64_t first, int64_t last) {
  const auto l = static_cast<size_t>(first), j = static_cast<size_t>(last);
  const auto span = static_cast<double>(last - first);
  for (int64_t k = first + 1; k < last; ++k) {
    // With first 10 and last 14, trace 11 lies 1/4 of the way and trace 13 lies 3/4. Neighbouring
    // traces have nothing between them.
    const double f = static_cast<double>(k - first) / span;
    x[static_cast<size_t>(k)] = x[l] + (x[j] - x[l]) * f;
    y[static_cast<size_t>(k)] = y[l] + (y[j] - y[l]) * f;
  }
}

void ExtendGPSTail(std::vector<double>& x, std::vector<double>& y, int64_t from) {
  constexpr double kTailStep = 0.01;
  const auto n = static_cast<int64_t>(std::min(x.size(), y.size()));
  // Starts at 1 at the earliest, because each point is built on the one before it.
  for (int64_t t = std::max<int64_t>(from, 1); t < n; ++t) {
    x[static_cast<size_t>(t)] = x[static_cast<size_t>(t - 1)] + kTailStep;
    y[static_cast<size_t>(t)] = y[static_cast<size_t>(t - 1)] + kTailStep;
  }
}
