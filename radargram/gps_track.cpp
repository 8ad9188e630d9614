#include "radargram/gps_track.h"

#include "platform/rtl/rounding.h"
#include "profiledata/nmea_track.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace gps_track {

namespace {

constexpr int64_t kLargestStep = 1000;

struct TPlane {
  long double Northing = 0;
  long double Easting = 0;
};

std::optional<TPlane> PositionOf(const QString& line) {
  long double lat = 0, lon = 0;
  TPlane p;
  if (!NmeaLinePosition(line, p.Northing, p.Easting, lat, lon)) return std::nullopt;
  return p;
}

}  // namespace

int64_t OvershootStep(long double dx, long double dy) {
  const long double g = Round(std::max(dx, dy));
  return 5 * (static_cast<int64_t>(std::trunc(g / 5)) + 1);
}

bool WidenForPoint(TTrekRange& range, long double x, long double y) {
  long double dy = 0, dx = 0;
  if (y > range.Y2) dy = y - range.Y2;
  if (y < range.Y1) dy = range.Y1 - y;
  if (x > range.X2) dx = x - range.X2;
  if (x < range.X1) dx = range.X1 - x;
  if (dx == 0 && dy == 0) return false;
  const int64_t step = OvershootStep(dx, dy);
  if (step >= kLargestStep) return false;
  const auto s = static_cast<long double>(step);
  if (y > range.Y2) {
    range.Y2 += s;
    range.X2 += s;
  }
  if (y < range.Y1) {
    range.Y1 -= s;
    range.X1 -= s;
  }
  if (x > range.X2) {
    range.X2 += s;
    range.Y2 += s;
  }
  if (x < range.X1) {
    range.X1 -= s;
    range.Y1 -= s;
  }
  return true;
}

TTrackConversion ConvertNmeaToMetres(const QStringList& lines, int traceCount, std::vector<double>& x,
                                     std::vector<double>& y) {
  TTrackConversion result;
  if (lines.size() <= 1) return result;
  result.isGPS = true;
  TTrackBox& box = result.Box;

  const int64_t len = static_cast<int64_t>(x.size());
  const int64_t n = std::max(traceCount, 0);
  result.FirstCall = len == 0;
  x.resize(static_cast<size_t>(n), 0.0);
  y.resize(static_cast<size_t>(n), 0.0);

  // The fix of a trace's line; a line whose sentence holds none is no fix,
  // and the track takes it as a trace without a line. Each line is read once,
  // when first asked for.
  const std::vector<int> index = IndexNmeaLines(lines, 1, n);
  std::vector<int8_t> read(index.size(), 0);  // 0 not yet, 1 a fix, -1 none
  std::vector<TPlane> fixes(index.size());
  const auto lineOf = [&](int64_t trace) -> const TPlane* {
    const auto t = static_cast<size_t>(trace);
    if (read[t] == 0) {
      const std::optional<TPlane> p = index[t] >= 0 ? PositionOf(lines[index[t]]) : std::nullopt;
      read[t] = p ? 1 : -1;
      if (p) fixes[t] = *p;
    }
    return read[t] > 0 ? &fixes[t] : nullptr;
  };

  // The origin of a track converted before: the first fix among its traces.
  std::optional<TPlane> origin;
  for (int64_t t = 0; t < std::min(len, n) && !origin; ++t)
    if (const TPlane* fix = lineOf(t)) origin = *fix;

  const auto put = [&](int64_t t, const TPlane& p) {
    x[static_cast<size_t>(t)] = static_cast<double>(p.Easting - origin->Easting);
    y[static_cast<size_t>(t)] = static_cast<double>(p.Northing - origin->Northing);
  };

  // The last trace placed: a later call continues the stored track from its
  // last point instead of from the origin.
  int64_t k = std::max<int64_t>(len - 1, 0);
  for (int64_t i = len; i < n; ++i) {
    x[static_cast<size_t>(i)] = 0;
    y[static_cast<size_t>(i)] = 0;
    if (const TPlane* fix = lineOf(i)) {
      if (!origin) origin = *fix;
      if (i > 0) put(i, *fix);
      k = i;
    } else if (origin) {
      int64_t j = i + 1;
      while (j < n && !lineOf(j)) ++j;
      if (j >= n) {
        // No fix follows: the track goes on as its tail.
        ExtendGPSTail(x, y, k + 1);
        i = n - 1;
      } else {
        put(j, *lineOf(j));
        BridgeGPSGap(x, y, k, j);
        k = j;
        i = j;
      }
    }
    box.MinX = std::min(box.MinX, x[static_cast<size_t>(i)]);
    box.MaxX = std::max(box.MaxX, x[static_cast<size_t>(i)]);
    box.MinY = std::min(box.MinY, y[static_cast<size_t>(i)]);
    box.MaxY = std::max(box.MaxY, y[static_cast<size_t>(i)]);
  }
  box = SquareBox(box);
  return result;
}

TTrackBox SquareBox(TTrackBox box) {
  const double dx = box.MaxX - box.MinX;
  const double dy = box.MaxY - box.MinY;
  const double w = std::fabs(dx - dy) / 2 + 1;
  if (dx <= dy) {
    box.MinX -= w;
    box.MaxX += w;
    box.MinY -= 1;
    box.MaxY += 1;
  } else {
    box.MinY -= w;
    box.MaxY += w;
    box.MinX -= 1;
    box.MaxX += 1;
  }
  return box;
}

int64_t MarkerTrackIndex(int64_t numTrace, int64_t minTrace, int64_t length, bool surface) {
  if (length <= 0) return -1;
  const int64_t t = numTrace - minTrace;
  if (t < 0) return -1;
  if (t < length) return t;
  return surface ? length - 1 : -1;
}

}  // namespace gps_track
