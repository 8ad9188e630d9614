#include "profiledata/nmea_track.h"

#include "profiledata/gauss_kruger.h"
#include "profiledata/nmea.h"

#include <algorithm>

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
    if (slot < 0) slot = i;
  }
  return index;
}

bool NmeaLinePosition(const QString& line, long double& northing, long double& easting, long double& lat,
                      long double& lon) {
  if (!NmeaToLatLonValues(line.mid(line.indexOf(QLatin1Char('=')) + 1), lat, lon)) return false;
  GaussKrugerFromGeo(lat, lon, northing, easting);
  return true;
}
