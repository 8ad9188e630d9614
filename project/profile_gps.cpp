// TProfile's GPS track: one plan point in metres per trace, from the channel's
// NMEA lines (linear profiles) or on a circle around the base point (arc
// profiles), smoothed, bounded and shown as a line series on the plan chart.

#include "project/profile.h"

#include "platform/rtl/rounding.h"
#include "platform/ui/chart.h"
#include "profiledata/channel_store.h"
#include "profiledata/markers_data.h"
#include "profiledata/nmea_track.h"
#include "profiledata/setting_data.h"
#include "project/planning_shell.h"
#include "project/site.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace {
// Metres added to both x and y for each trace after the last fix, so tail points stay distinct: a
// last fix at (10, 20) is followed by (10.01, 20.01), then (10.02, 20.02).
constexpr double kTailStep = 0.01;
}  // namespace

// Fills only the traces strictly between first and last by linear interpolation, so both end
// points must already be set. With first 2, last 6 and x going from 10 to 18, trace 4 gets 10 + 8
// * 0.5 = 14. Adjacent ends leave nothing to fill.
void BridgeGPSGap(std::vector<double>& x, std::vector<double>& y, int64_t first, int64_t last) {
  const auto l = static_cast<size_t>(first), j = static_cast<size_t>(last);
  const auto span = static_cast<double>(last - first);
  for (int64_t k = first + 1; k < last; ++k) {
    const double f = static_cast<double>(k - first) / span;
    x[static_cast<size_t>(k)] = x[l] + (x[j] - x[l]) * f;
    y[static_cast<size_t>(k)] = y[l] + (y[j] - y[l]) * f;
  }
}

void TProfile::InitGPStrack(TComponent* f) {
  // isGPS has to be settled before the track is built: GetMinMaxGPSProfile reads points through
  // GetXYcoordAtTraceGPS, which refuses them while the flag is off. Arc profiles need no NMEA
  // lines, as their track is computed.
  isGPS = (Settings()->NMEIStrings.size() > 1 && PlanningShell().SwitchGPS()) || TypeProfiles == tpArc;
  if (!isGPS) return;
  SetCorrectGPSarrow();
  GPSarrayToMetres();

  delete GPStrack;
  GPStrack = nullptr;
  const IPlanChartHost* host = PlanChartHostOf(f);
  TFastLineSeries* pattern = host ? host->TemplateTrackSeries() : nullptr;
  TComponent* owner = FSite ? static_cast<TComponent*>(FSite) : this;
  GPStrack = pattern ? static_cast<TFastLineSeries*>(pattern->CreateClone(owner)) : new TFastLineSeries(owner);
  GPStrack->Clear();
  GPStrack->SetTag(reinterpret_cast<intptr_t>(this));
  GPStrack->SetSeriesColor(clBlack);
  GPStrack->SetHorizAxis(aBottomAxis);
  GPStrack->SetVertAxis(aLeftAxis);
  // Points must stay in trace order. A track can turn back on itself, and sorting by x or y would
  // join the wrong neighbours.
  GPStrack->SetXValuesOrder(loNone);
  GPStrack->SetYValuesOrder(loNone);
  GPStrack->SetParentChart(host ? host->PlanChart() : nullptr);
}

void TProfile::SetCorrectGPSarrow() {
  FXStop = FXStart;
  FYStop = FYStart + GetSizeArrowGPS();
}

// Rebuilds xGPS and yGPS in passes: fill with the start point, place the fixes, bridge the gaps,
// extend the tail, smooth, then take the bounds.
void TProfile::GPSarrayToMetres() {
  if (TypeProfiles == tpArc) {
    ARC_GPSarrayToMetres();
    return;
  }
  const TSettingData* settings = Settings();
  // The axes cross over here: the plan's x start comes from the Y shift and its y start from the X
  // shift.
  const long double sx = static_cast<long double>(settings->GetStartYShift()) / 100000;
  const long double sy = static_cast<long double>(settings->GetStartXShift()) / 100000;
  // The start point doubles as the key for rebuilding. A move from (2, 3) to (2.0004, 3.0005) sums
  // to 0.0009, so the present points and bounds are kept.
  if (std::fabs(StartXgps - sx) + std::fabs(StartYgps - sy) < 0.001L) return;
  StartXgps = sx;
  StartYgps = sy;
  xGPSabsStart = yGPSabsStart = 0;
  const int64_t n = std::max<int64_t>(D2view->NumTraces(), 0);
  // Traces before the first fix are not written again by the placing loop, so this fill is what
  // leaves them at the start point.
  xGPS.assign(static_cast<size_t>(n), static_cast<double>(sx));
  yGPS.assign(static_cast<size_t>(n), static_cast<double>(sy));

  const QStringList& lines = settings->NMEIStrings;
  const std::vector<int> index = IndexNmeaLines(lines, kNmeaFirstTraceKey, n);
  // The next trace at or after k that has a line, n when none: the look-ahead
  // over a gap costs nothing per trace.
  std::vector<int64_t> nextLine(static_cast<size_t>(n) + 1, n);
  // Runs backwards so each entry can copy its right neighbour; the extra entry at n ends the
  // chain. With n = 5 and lines at traces 1 and 4 the result is 1, 1, 4, 4, 4, 5.
  for (int64_t k = n - 1; k >= 0; --k)
    nextLine[static_cast<size_t>(k)] = index[static_cast<size_t>(k)] >= 0 ? k : nextLine[static_cast<size_t>(k) + 1];

  bool haveFix = false;
  long double e0 = 0, n0 = 0;
  int64_t lastFixed = -1;
  // The plan point of a trace's fix; false for a sentence without a position.
  const auto fixOf = [&](int64_t t) {
    long double north = 0, east = 0, lat = 0, lon = 0;
    if (!NmeaLinePosition(lines[index[static_cast<size_t>(t)]], north, east, lat, lon)) return false;
    // The first fix becomes the origin, so it lands exactly on (sx, sy) and later fixes are placed
    // by their distance from it.
    if (!haveFix) {
      haveFix = true;
      e0 = east;
      n0 = north;
    }
    if (t > 0) {
      xGPS[static_cast<size_t>(t)] = static_cast<double>(east - e0 + sx);
      yGPS[static_cast<size_t>(t)] = static_cast<double>(north - n0 + sy);
    }
    return true;
  };

  for (int64_t i = 0; i < n; ++i) {
    if (index[static_cast<size_t>(i)] >= 0) {
      if (fixOf(i)) lastFixed = i;
    } else if (haveFix) {
      const int64_t j = nextLine[static_cast<size_t>(i)];
      if (j >= n) {
        // Starts after the last real fix, not at i, so traces whose sentence gave no position are
        // covered too. The tail reaches n, which leaves the loop nothing to do.
        for (int64_t t = lastFixed + 1; t < n; ++t) {
          xGPS[static_cast<size_t>(t)] = xGPS[static_cast<size_t>(t - 1)] + kTailStep;
          yGPS[static_cast<size_t>(t)] = yGPS[static_cast<size_t>(t - 1)] + kTailStep;
        }
        break;
      }
      if (fixOf(j)) {
        // Bridging from lastFixed also overwrites traces in between whose sentence had no
        // position. Setting i to j makes the loop go on after the fix just placed.
        BridgeGPSGap(xGPS, yGPS, lastFixed, j);
        lastFixed = j;
        i = j;
      }
    }
  }
  // Keeps the first fix's own east and north, which the plan points have had subtracted; both are
  // 0 when no fix was found.
  xGPSabsStart = static_cast<double>(e0);
  yGPSabsStart = static_cast<double>(n0);
  // Smoothing moves points, so the bounds are taken after it. The arguments mean a five-point
  // window and five passes.
  if (FModeRadar <= 1) GPSarrayBlur(5, 4);
  GetMinMaxGPSProfile();
}

// Computes the track anew on each call from the base point, azimuth, radius and profile length. A
// distance along the arc becomes an angle when divided by R.
void TProfile::ARC_GPSarrayToMetres() {
  const TSettingData* settings = Settings();
  static const TBaseLine defaultBaseLine;
  const TBaseLine& base = FSite && FSite->BaseLine ? *FSite->BaseLine : defaultBaseLine;
  const long double pi = std::numbers::pi_v<long double>;
  const long double xc = static_cast<long double>(base.XBasePoint()) / 100000;
  const long double yc = static_cast<long double>(base.YBasePoint()) / 100000;
  // Turns a clockwise azimuth from the y axis into the angle used by cos and sin. With e = 0 and
  // positive R, azimuth 0 puts the point straight above the centre, and azimuth 90 puts it on the
  // positive x side.
  const long double c = (static_cast<long double>(base.AzimuthBaseLine()) / 100000 - 90) / 180 * pi;
  const long double R = static_cast<long double>(GetStartDeviceYShift()) / 100000;
  const int64_t n = std::max<int64_t>(D2view->NumTraces(), 0);
  xGPS.assign(static_cast<size_t>(n), static_cast<double>(xc));
  yGPS.assign(static_cast<size_t>(n), static_cast<double>(yc));
  // Radius 0: every point is the centre; no traces: no points.
  if (R != 0 && n > 0) {
    long double e = (static_cast<long double>(GetStartDeviceXShift()) - dDeviceX) / 100000 / R;
    const long double f = D2view->ProfileLength() / R;
    long double g = 0;
    const bool forward = settings->GetDirection() == forth;
    if (!settings->GetWasFlip()) {
      g = forward ? e + f : e - f;
    } else {
      // A flip mirrors the arc about the base azimuth: both the start and end angles change sign.
      // The old start is saved because the end angle is derived from it.
      const long double old = e;
      e = -old;
      g = forward ? -(old + f) : f - old;
    }
    // Divides by n, so the last point stops one step short of g. With R = 10, length 5 and 5
    // traces, the step is 0.1 and the last point lies 0.4 radians from the first.
    const long double h = (g - e) / static_cast<long double>(n);
    for (int64_t i = 0; i < n; ++i) {
      xGPS[static_cast<size_t>(i)] = static_cast<double>(xc + std::cos(e - c) * R);
      yGPS[static_cast<size_t>(i)] = static_cast<double>(yc + std::sin(e - c) * R);
      e += h;
    }
  }
  GetMinMaxGPSProfile();
}

// Moving average over the track, run CProhod + 1 times. A window not smaller than the track leaves
// it untouched.
void TProfile::GPSarrayBlur(int CPntBlur, int CProhod) {
  const auto n = static_cast<int64_t>(std::min(xGPS.size(), yGPS.size()));
  if (CPntBlur < 1 || CPntBlur >= n || CProhod < 0) return;
  for (int pass = 0; pass <= CProhod; ++pass) {
    for (int64_t i = 1; i <= n - 2; ++i) {
      // The half window shrinks near the ends to stay symmetric and in range: with CPntBlur 5 it
      // is 1 at i = 1 and 2 further in. The first and last points never move.
      const int64_t w = std::min<int64_t>({CPntBlur / 2, i, n - 1 - i});
      double sx = 0, sy = 0;
      for (int64_t k = i - w; k <= i + w; ++k) {
        sx += xGPS[static_cast<size_t>(k)];
        sy += yGPS[static_cast<size_t>(k)];
      }
      // Written in place, so the next averages in the same pass already use this smoothed point on
      // their left.
      xGPS[static_cast<size_t>(i)] = sx / static_cast<double>(2 * w + 1);
      yGPS[static_cast<size_t>(i)] = sy / static_cast<double>(2 * w + 1);
    }
  }
}

// Replaces this track with one running beside the master's at the distance between the two
// profiles' start points. A master with fewer than three points changes nothing, as the chord
// needs a neighbour on each side.
void TProfile::AddParallelGPStrackWithEtalon(const TProfile& master) {
  const std::vector<double>& mx = master.xGPS;
  const std::vector<double>& my = master.yGPS;
  const size_t n = std::min(mx.size(), my.size());
  if (n < 3) return;
  const long double dx = FXStart - master.FXStart;
  const long double dy = FYStart - master.FYStart;
  long double r = std::hypot(dx, dy);
  // The sign of r carries the side: an offset of (3, -4) gives r = -5, and one negative component
  // is enough.
  if (dx < -1e-6L || dy < -1e-6L) r = -r;
  if (std::fabs(r) < 1e-9L) {
    // On the master's own start the parallel track is the master's: the circle
    // of radius 0 only touches the normal, and rounding would miss it and
    // leave points behind at the plan origin.
    xGPS.assign(mx.begin(), mx.begin() + static_cast<std::ptrdiff_t>(n));
    yGPS.assign(my.begin(), my.begin() + static_cast<std::ptrdiff_t>(n));
    return;
  }
  xGPS.assign(n, 0);
  yGPS.assign(n, 0);
  for (size_t i = 1; i + 1 < n; ++i) {
    const long double cx = static_cast<long double>(mx[i + 1]) - mx[i - 1];
    const long double cy = static_cast<long double>(my[i + 1]) - my[i - 1];
    bool placed = false;
    // A chord with cy = 0 has no finite normal slope, so k cannot be formed for it.
    if (cy != 0) {
      // The normal of the chord through its midpoint, y = k x + b, met with the
      // circle of radius |r| around the master's point.
      const long double midX = (static_cast<long double>(mx[i + 1]) + mx[i - 1]) / 2;
      const long double midY = (static_cast<long double>(my[i + 1]) + my[i - 1]) / 2;
      const long double k = -cx / cy;
      const long double b = midY - k * midX;
      const long double px = mx[i], py = my[i];
      // Putting y = k x + b into the circle equation gives qa x² + qb x + qc = 0. For master
      // points (0, 0), (0, 1), (0, 2) and |r| = 5, k is 0, b is 1 and the roots are x = 5 and x =
      // -5, both at y = 1. A negative disc means the normal misses the circle.
      const long double qa = 1 + k * k;
      const long double qb = 2 * (k * (b - py) - px);
      const long double qc = px * px + (b - py) * (b - py) - r * r;
      const long double disc = qb * qb - 4 * qa * qc;
      if (disc >= 0) {
        const long double fx = (-qb + std::sqrt(disc)) / (2 * qa);
        const long double gx = (-qb - std::sqrt(disc)) / (2 * qa);
        // Tests which side of the chord the first root lies on; a negative r reverses the choice
        // between the roots.
        const int sign = TurnSign(cx, cy, fx - mx[i - 1], k * fx + b - my[i - 1]);
        const bool takeF = r >= 0 ? sign > 0 : sign < 0;
        const long double x = takeF ? fx : gx;
        xGPS[i] = static_cast<double>(x);
        yGPS[i] = static_cast<double>(k * x + b);
        placed = true;
      }
    }
    if (!placed) {
      xGPS[i] = xGPS[i - 1];
      yGPS[i] = yGPS[i - 1];
    }
  }
  // The end points have one neighbour only, so they borrow its offset, which is why this follows
  // the loop. With master x values 0 and 1 and a new xGPS[1] of 6, xGPS[0] becomes 5.
  xGPS[0] = mx[0] - (mx[1] - xGPS[1]);
  yGPS[0] = my[0] - (my[1] - yGPS[1]);
  xGPS[n - 1] = mx[n - 1] - (mx[n - 2] - xGPS[n - 2]);
  yGPS[n - 1] = my[n - 1] - (my[n - 2] - yGPS[n - 2]);
}

void TProfile::GetMinMaxGPSProfile() {
  // The limits start inside out, so when no point is readable the minimums stay above the
  // maximums.
  float minX = 1000000, minY = 1000000, maxX = -1000000, maxY = -1000000;
  double x = 0, y = 0;
  for (size_t i = 0; i < xGPS.size(); ++i) {
    if (!GetXYcoordAtTraceGPS(static_cast<int64_t>(i), x, y)) continue;
    minX = std::min(minX, static_cast<float>(x));
    minY = std::min(minY, static_cast<float>(y));
    maxX = std::max(maxX, static_cast<float>(x));
    maxY = std::max(maxY, static_cast<float>(y));
  }
  GPSXmin = minX, GPSYmin = minY, GPSXmax = maxX, GPSYmax = maxY;
}

bool TProfile::GetXYcoordAtTraceGPS(int64_t nTrace, double& X_Trace, double& Y_Trace) const {
  // A negative trace number reads the point of its absolute value, -3 as 3. Negating in unsigned
  // arithmetic avoids overflow for the smallest int64_t. On failure the outputs keep their old
  // values.
  const uint64_t t = nTrace < 0 ? 0 - static_cast<uint64_t>(nTrace) : static_cast<uint64_t>(nTrace);
  if (!isGPS || t >= std::min(xGPS.size(), yGPS.size())) return false;
  X_Trace = xGPS[t];
  Y_Trace = yGPS[t];
  return true;
}

// Here X is north and Y is east, the reverse of xGPS and yGPS. The longitude and latitude outputs
// are written only for a fix with non-zero north, so the caller must initialise them.
void TProfile::GetXYmetrStartGPStrack(long double& XStartGPS, long double& YStartGPS, long double& XgrStartGPS,
                                      long double& YgrStartGPS) const {
  XStartGPS = YStartGPS = 0;
  const int64_t n = std::max<int64_t>(D2view->NumTraces(), 0);
  long double north = 0, east = 0, lat = 0, lon = 0;
  if (!FirstNmeaFix(Settings()->NMEIStrings, n, north, east, lat, lon)) return;
  XStartGPS = north;
  YStartGPS = east;
  if (north != 0) {
    XgrStartGPS = lon;
    YgrStartGPS = lat;
  }
}

// Track length divided by the number of points: three points 1 m apart give 2/3. Without a usable
// track, or with another topo type, the configured step is returned.
float TProfile::GetMeasureStepForGPS() const {
  const TSettingData* settings = Settings();
  const TTopoType topo = settings->GetTopoType();
  const size_t n = std::min(xGPS.size(), yGPS.size());
  if (!isGPS || (topo != ttNil && topo != ttGPS) || n == 0) return settings->GetMeasureStep();
  long double length = 0;
  for (size_t i = 1; i < n; ++i) length += std::hypot(xGPS[i] - xGPS[i - 1], yGPS[i] - yGPS[i - 1]);
  return static_cast<float>(length / static_cast<long double>(n));
}

void TProfile::GetMeasureStepForGPSandPxTo1M() {
  TSettingData* settings = Settings();
  const TTopoType topo = settings->GetTopoType();
  if (!isGPS || (topo != ttNil && topo != ttGPS)) return;
  // Without a multiplier no step gives the mean: the step stays.
  if (settings->GetWheelMult() != 0)
    settings->SetWheelStep(static_cast<double>(static_cast<float>(GetMeasureStepForGPS() * 1000.0)) /
                           settings->GetWheelMult());
  isRealResizeBMP = true;
  ComputeScaleFactors();
}

// Copies track points into the markers, so the track must be built first. Object markers are
// clamped to the track's ends, while surface markers outside it keep their old coordinates.
void TProfile::PlaceMarkersOnTrack() {
  const TSettingData* settings = Settings();
  const auto len = static_cast<int64_t>(std::min(xGPS.size(), yGPS.size()));
  const bool forward = settings->GetDirection() == forth;
  const bool flipped = settings->GetWasFlip();
  const int64_t minTrace = settings->GetMinTrace();
  const auto put = [&](TMarker& marker, int64_t index) {
    marker.XaMark = xGPS[static_cast<size_t>(index)];
    marker.YaMark = yGPS[static_cast<size_t>(index)];
  };
  for (int m = 0; m < settings->ObjectMarkersArray->Count(); ++m) {
    TObjectMarker& marker = *settings->ObjectMarkersArray->GetObjectMarker(m);
    const int64_t i = marker.GetNumTrace();
    // Tests the raw trace number, before any shift by minTrace; a number equal to len still passes
    // and is put on the last point.
    if (i > len || len == 0) continue;
    int64_t index = i;
    if (forward) {
      index = i < 0 ? 0 : (i == len ? len - 1 : i);
    } else {
      // Backward profiles count from minTrace: with minTrace -100 and 100 points, trace -40 maps
      // to index 60.
      index = std::clamp<int64_t>(i - minTrace, 0, len - 1);
    }
    put(marker, index);
  }
  for (int m = 0; m < settings->SurfaceMarkersArray->Count(); ++m) {
    TSurfaceMarker& marker = *settings->SurfaceMarkersArray->GetSurfaceMarker(m);
    const int64_t i = marker.GetNumTrace();
    int64_t index = i;
    if (!forward && !flipped) index = i - minTrace;
    // On a flipped backward profile a negative number is mirrored, -7 to 7, while others are used
    // as they are.
    if (!forward && flipped && i < 0) index = -i;
    if (index >= 0 && index < len) put(marker, index);
  }
}
