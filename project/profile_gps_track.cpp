// TProfileGpsTrack: the points of a profile's GPS track, their extents and
// their series on the plan chart.

#include "project/profile_gps_track.h"

#include "platform/rtl/rounding.h"
#include "platform/ui/chart.h"
#include "profiledata/channel_store.h"
#include "profiledata/markers_data.h"
#include "profiledata/nmea_track.h"
#include "profiledata/setting_data.h"
#include "project/planning_context.h"
#include "project/planning_shell.h"
#include "project/profile.h"
#include "project/site.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <utility>

TProfileGpsTrack::TProfileGpsTrack(TProfile& profile) : profile_(profile) {}

bool TProfileGpsTrack::GpsSwitchedOn() const { return profile_.Context().Shell().SwitchGPS(); }

const IPlanChartHost* TProfileGpsTrack::PlanChartHost() const { return profile_.Window().PlanChart; }

void TProfileGpsTrack::SetTrack(std::vector<double> x, std::vector<double> y) {
  FxGPS = std::move(x);
  FyGPS = std::move(y);
  FFirstPointByFixes = 0;
  FPointsByFixes = static_cast<int64_t>(std::min(FxGPS.size(), FyGPS.size()));
  GetMinMaxGPSProfile();
}

void TProfileGpsTrack::SetGPSDevice(int32_t x, int32_t y, int32_t z) {
  FGPSDeviceX = x;
  FGPSDeviceY = y;
  FGPSDeviceZ = z;
}

void TProfileGpsTrack::RefillSeries() {
  if (!FGPStrack) return;
  // One repaint request for the whole refill, not one per point.
  FGPStrack->BeginUpdate();
  FGPStrack->Clear();
  const size_t n = std::min(FxGPS.size(), FyGPS.size());
  for (size_t k = 0; k < n; ++k) FGPStrack->AddXY(FxGPS[k], FyGPS[k]);
  FGPStrack->EndUpdate();
}

void TProfileGpsTrack::FreeSeries() {
  delete FGPStrack;
  FGPStrack = nullptr;
}

void TProfileGpsTrack::ResetStart() {
  StartXgps = -100000;
  StartYgps = -100000;
}

bool TProfileGpsTrack::TrackFromNmea() const { return profile_.Settings()->NMEIStrings.size() > 1 && GpsSwitchedOn(); }

void TProfileGpsTrack::InitGPStrack() {
  FisGPS = TrackFromNmea() || profile_.TypeProfiles == tpArc;
  if (!FisGPS) return;
  profile_.SetCorrectGPSarrow();
  GPSarrayToMetres();

  FreeSeries();
  const IPlanChartHost* host = PlanChartHost();
  TFastLineSeries* pattern = host ? host->TemplateTrackSeries() : nullptr;
  TComponent* owner = profile_.Site() ? static_cast<TComponent*>(profile_.Site()) : &profile_;
  FGPStrack = pattern ? static_cast<TFastLineSeries*>(pattern->CreateClone(owner)) : new TFastLineSeries(owner);
  FGPStrack->Clear();
  FGPStrack->SetTag(reinterpret_cast<intptr_t>(&profile_));
  FGPStrack->SetSeriesColor(clBlack);
  FGPStrack->SetHorizAxis(aBottomAxis);
  FGPStrack->SetVertAxis(aLeftAxis);
  FGPStrack->SetXValuesOrder(loNone);
  FGPStrack->SetYValuesOrder(loNone);
  FGPStrack->SetParentChart(host ? host->PlanChart() : nullptr);
  // Traces lie along the track, not a wheel step apart: the profile works at
  // the track's step from the moment it has a track, whichever way it came (a
  // container's every channel, a channel given its master's fixes). That is no
  // change to save: a GPS channel's record does not store this step.
  TSettingData* settings = profile_.Settings();
  const bool needForSave = settings->GetNeedForSave();
  GetMeasureStepForGPSandPxTo1M();
  settings->SetNeedForSave(needForSave);
}

void TProfileGpsTrack::GPSarrayToMetres() {
  if (profile_.TypeProfiles == tpArc) {
    ARC_GPSarrayToMetres();
    return;
  }
  const TSettingData* settings = profile_.Settings();
  const long double sx = static_cast<long double>(settings->GetStartYShift()) / 100000;
  const long double sy = static_cast<long double>(settings->GetStartXShift()) / 100000;
  if (std::fabs(StartXgps - sx) + std::fabs(StartYgps - sy) < 0.001L) return;
  StartXgps = sx;
  StartYgps = sy;
  FxGPSabsStart = FyGPSabsStart = 0;
  const int64_t n = std::max<int64_t>(profile_.D2view->NumTraces(), 0);
  FxGPS.assign(static_cast<size_t>(n), static_cast<double>(sx));
  FyGPS.assign(static_cast<size_t>(n), static_cast<double>(sy));

  const QStringList& lines = settings->NMEIStrings;
  const std::vector<int> index = IndexNmeaLines(lines, kNmeaFirstTraceKey, n);
  // One pass over the traces: a trace whose line holds a fix lies where the
  // fix places it, relative to the first fix; the traces between two fixes
  // (no line, or a line without a fix) lie evenly between them. The traces
  // before the first fix stay at its point (the track's head), those after
  // the last step on by 1 cm (its tail).
  int64_t first = -1, last = -1;
  long double e0 = 0, n0 = 0;
  for (int64_t t = 0; t < n; ++t) {
    const int line = index[static_cast<size_t>(t)];
    long double north = 0, east = 0, lat = 0, lon = 0;
    if (line < 0 || !NmeaLinePosition(lines[line], north, east, lat, lon)) continue;
    if (first < 0) {
      first = t;
      e0 = east;
      n0 = north;
    }
    FxGPS[static_cast<size_t>(t)] = static_cast<double>(east - e0 + sx);
    FyGPS[static_cast<size_t>(t)] = static_cast<double>(north - n0 + sy);
    if (last >= 0 && t - last > 1) BridgeGPSGap(FxGPS, FyGPS, last, t);
    last = t;
  }
  if (last >= 0) ExtendGPSTail(FxGPS, FyGPS, last + 1);
  FxGPSabsStart = static_cast<double>(e0);
  FyGPSabsStart = static_cast<double>(n0);
  FFirstPointByFixes = std::max<int64_t>(first, 0);
  FPointsByFixes = last + 1;
  if (profile_.ModeRadar() <= 1) GPSarrayBlur(5, 4);
  GetMinMaxGPSProfile();
}

void TProfileGpsTrack::ARC_GPSarrayToMetres() {
  const TSettingData* settings = profile_.Settings();
  const TSite* site = profile_.Site();
  static const TBaseLine defaultBaseLine;
  const TBaseLine& base = site && site->BaseLine ? *site->BaseLine : defaultBaseLine;
  const long double pi = std::numbers::pi_v<long double>;
  const long double xc = static_cast<long double>(base.XBasePoint()) / 100000;
  const long double yc = static_cast<long double>(base.YBasePoint()) / 100000;
  const long double c = (static_cast<long double>(base.AzimuthBaseLine()) / 100000 - 90) / 180 * pi;
  const long double R = static_cast<long double>(profile_.GetStartDeviceYShift()) / 100000;
  const int64_t n = std::max<int64_t>(profile_.D2view->NumTraces(), 0);
  FxGPS.assign(static_cast<size_t>(n), static_cast<double>(xc));
  FyGPS.assign(static_cast<size_t>(n), static_cast<double>(yc));
  // Radius 0: every point is the centre; no traces: no points.
  if (R != 0 && n > 0) {
    long double e = (static_cast<long double>(profile_.GetStartDeviceXShift()) - profile_.dDeviceX) / 100000 / R;
    const long double f = profile_.D2view->ProfileLength() / R;
    long double g = 0;
    const bool forward = settings->GetDirection() == forth;
    if (!settings->GetWasFlip()) {
      g = forward ? e + f : e - f;
    } else {
      const long double old = e;
      e = -old;
      g = forward ? -(old + f) : f - old;
    }
    const long double h = (g - e) / static_cast<long double>(n);
    for (int64_t i = 0; i < n; ++i) {
      FxGPS[static_cast<size_t>(i)] = static_cast<double>(xc + std::cos(e - c) * R);
      FyGPS[static_cast<size_t>(i)] = static_cast<double>(yc + std::sin(e - c) * R);
      e += h;
    }
  }
  FFirstPointByFixes = 0;
  FPointsByFixes = n;
  GetMinMaxGPSProfile();
}

void TProfileGpsTrack::GPSarrayBlur(int CPntBlur, int CProhod) {
  // Over the points the fixes place: the head before the first fix and the
  // tail after the last, no walk of the receiver's, would pull the first and
  // the last fixes towards them. The ends stay, and the head and the tail
  // with them.
  const int64_t lo = FirstPointByFixes(), hi = PointsByFixes();
  if (CPntBlur < 1 || CPntBlur >= hi - lo || CProhod < 0) return;
  for (int pass = 0; pass <= CProhod; ++pass) {
    for (int64_t i = lo + 1; i <= hi - 2; ++i) {
      const int64_t w = std::min<int64_t>({CPntBlur / 2, i - lo, hi - 1 - i});
      double sx = 0, sy = 0;
      for (int64_t k = i - w; k <= i + w; ++k) {
        sx += FxGPS[static_cast<size_t>(k)];
        sy += FyGPS[static_cast<size_t>(k)];
      }
      FxGPS[static_cast<size_t>(i)] = sx / static_cast<double>(2 * w + 1);
      FyGPS[static_cast<size_t>(i)] = sy / static_cast<double>(2 * w + 1);
    }
  }
  GetMinMaxGPSProfile();
}

void TProfileGpsTrack::AddParallelGPStrackWithEtalon(const TProfile& masterProfile) {
  const std::vector<double>& mx = masterProfile.Gps().xGPS();
  const std::vector<double>& my = masterProfile.Gps().yGPS();
  const size_t n = std::min(mx.size(), my.size());
  if (n < 3) return;
  const long double dx = profile_.XStart() - masterProfile.XStart();
  const long double dy = profile_.YStart() - masterProfile.YStart();
  long double r = std::hypot(dx, dy);
  if (dx < -1e-6L || dy < -1e-6L) r = -r;
  if (std::fabs(r) < 1e-9L) {
    // On the master's own start the parallel track is the master's: the circle
    // of radius 0 only touches the normal, and rounding would miss it and
    // leave points behind at the plan origin.
    FxGPS.assign(mx.begin(), mx.begin() + static_cast<std::ptrdiff_t>(n));
    FyGPS.assign(my.begin(), my.begin() + static_cast<std::ptrdiff_t>(n));
    FFirstPointByFixes = masterProfile.Gps().FirstPointByFixes();
    FPointsByFixes = masterProfile.Gps().PointsByFixes();
    GetMinMaxGPSProfile();
    return;
  }
  FxGPS.assign(n, 0);
  FyGPS.assign(n, 0);
  // The parallel is laid along the points the master's fixes place; its head
  // and tail (before the first fix and after the last, no place on the
  // ground) follow the master's at the offset of the first and the last of
  // them. A chord reaching into the head or the tail would tilt the normals
  // at the fixes next to them.
  size_t lo = static_cast<size_t>(std::max<int64_t>(masterProfile.Gps().FirstPointByFixes(), 0));
  size_t m = std::min(static_cast<size_t>(std::max<int64_t>(masterProfile.Gps().PointsByFixes(), 0)), n);
  if (m < lo + 3) {
    lo = 0;
    m = n;
  }
  size_t firstPlaced = 0;
  for (size_t i = lo + 1; i + 1 < m; ++i) {
    const long double cx = static_cast<long double>(mx[i + 1]) - mx[i - 1];
    const long double cy = static_cast<long double>(my[i + 1]) - my[i - 1];
    bool placed = false;
    if (cy != 0) {
      // The normal of the chord through its midpoint, y = k x + b, met with the
      // circle of radius |r| around the master's point.
      const long double midX = (static_cast<long double>(mx[i + 1]) + mx[i - 1]) / 2;
      const long double midY = (static_cast<long double>(my[i + 1]) + my[i - 1]) / 2;
      const long double k = -cx / cy;
      const long double b = midY - k * midX;
      const long double px = mx[i], py = my[i];
      const long double qa = 1 + k * k;
      const long double qb = 2 * (k * (b - py) - px);
      const long double qc = px * px + (b - py) * (b - py) - r * r;
      const long double disc = qb * qb - 4 * qa * qc;
      if (disc >= 0) {
        const long double fx = (-qb + std::sqrt(disc)) / (2 * qa);
        const long double gx = (-qb - std::sqrt(disc)) / (2 * qa);
        const int sign = TurnSign(cx, cy, fx - mx[i - 1], k * fx + b - my[i - 1]);
        const bool takeF = r >= 0 ? sign > 0 : sign < 0;
        const long double x = takeF ? fx : gx;
        FxGPS[i] = static_cast<double>(x);
        FyGPS[i] = static_cast<double>(k * x + b);
        placed = true;
      }
    } else if (cx != 0) {
      // A chord due east or west: its normal is the line x = midX.
      const long double midX = (static_cast<long double>(mx[i + 1]) + mx[i - 1]) / 2;
      const long double across = r * r - (midX - mx[i]) * (midX - mx[i]);
      if (across >= 0) {
        const long double fy = my[i] + std::sqrt(across), gy = my[i] - std::sqrt(across);
        const int sign = TurnSign(cx, cy, midX - mx[i - 1], fy - my[i - 1]);
        const bool takeF = r >= 0 ? sign > 0 : sign < 0;
        FxGPS[i] = static_cast<double>(midX);
        FyGPS[i] = static_cast<double>(takeF ? fy : gy);
        placed = true;
      }
    }
    if (!placed) {
      FxGPS[i] = FxGPS[i - 1];
      FyGPS[i] = FyGPS[i - 1];
    }
    if (placed && firstPlaced == 0) firstPlaced = i;
  }
  // Points before the first the normals placed (the master standing still
  // there) keep that point's offset from the master's; where none was
  // placed, the parallel track keeps its start's offset.
  const long double headX = firstPlaced ? FxGPS[firstPlaced] - mx[firstPlaced] : dx;
  const long double headY = firstPlaced ? FyGPS[firstPlaced] - my[firstPlaced] : dy;
  for (size_t i = lo + 1; i + 1 < m && (firstPlaced == 0 || i < firstPlaced); ++i) {
    FxGPS[i] = static_cast<double>(mx[i] + headX);
    FyGPS[i] = static_cast<double>(my[i] + headY);
  }
  FxGPS[lo] = mx[lo] - (mx[lo + 1] - FxGPS[lo + 1]);
  FyGPS[lo] = my[lo] - (my[lo + 1] - FyGPS[lo + 1]);
  FxGPS[m - 1] = mx[m - 1] - (mx[m - 2] - FxGPS[m - 2]);
  FyGPS[m - 1] = my[m - 1] - (my[m - 2] - FyGPS[m - 2]);
  for (size_t i = 0; i < lo; ++i) {
    FxGPS[i] = mx[i] + (FxGPS[lo] - mx[lo]);
    FyGPS[i] = my[i] + (FyGPS[lo] - my[lo]);
  }
  for (size_t i = m; i < n; ++i) {
    FxGPS[i] = mx[i] + (FxGPS[m - 1] - mx[m - 1]);
    FyGPS[i] = my[i] + (FyGPS[m - 1] - my[m - 1]);
  }
  FFirstPointByFixes = masterProfile.Gps().FirstPointByFixes();
  FPointsByFixes = masterProfile.Gps().PointsByFixes();
  GetMinMaxGPSProfile();
}

void TProfileGpsTrack::GetMinMaxGPSProfile() {
  // Over the points themselves, whether or not the profile is placed by them
  // now: the readers ask isGPS first, and a track switched on later must not
  // bring old extents along.
  constexpr double inf = std::numeric_limits<double>::infinity();
  double minX = inf, minY = inf, maxX = -inf, maxY = -inf;
  const size_t n = std::min(FxGPS.size(), FyGPS.size());
  for (size_t i = 0; i < n; ++i) {
    const double x = FxGPS[i], y = FyGPS[i];
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
  }
  // No point to bound: the extents of a profile without a track.
  if (minX > maxX) minX = minY = maxX = maxY = 0;
  FGPSXmin = minX, FGPSYmin = minY, FGPSXmax = maxX, FGPSYmax = maxY;
}

bool TProfileGpsTrack::GetXYcoordAtTraceGPS(int64_t nTrace, double& X_Trace, double& Y_Trace) const {
  const uint64_t t = nTrace < 0 ? 0 - static_cast<uint64_t>(nTrace) : static_cast<uint64_t>(nTrace);
  if (!FisGPS || t >= std::min(FxGPS.size(), FyGPS.size())) return false;
  X_Trace = FxGPS[t];
  Y_Trace = FyGPS[t];
  return true;
}

void TProfileGpsTrack::GetXYmetrStartGPStrack(long double& XStartGPS, long double& YStartGPS, long double& XgrStartGPS,
                                              long double& YgrStartGPS) const {
  XStartGPS = YStartGPS = 0;
  const int64_t n = std::max<int64_t>(profile_.D2view->NumTraces(), 0);
  long double north = 0, east = 0, lat = 0, lon = 0;
  if (!FirstNmeaFix(profile_.Settings()->NMEIStrings, n, north, east, lat, lon)) return;
  // A fix on the equator is a fix too: its northing is 0.
  XStartGPS = north;
  YStartGPS = east;
  XgrStartGPS = lon;
  YgrStartGPS = lat;
}

float TProfileGpsTrack::GetMeasureStepForGPS() const {
  const TSettingData* settings = profile_.Settings();
  const TTopoType topo = settings->GetTopoType();
  const size_t n = std::min(FxGPS.size(), FyGPS.size());
  if (!FisGPS || (topo != ttNil && topo != ttGPS) || n == 0) return settings->GetMeasureStep();
  // The mean over the points the fixes place, from the first fix to the
  // last: the head before the first fix (standing at it) and the tail after
  // the last (1 cm a trace) are no walk of the receiver's and would shorten
  // the step of every trace. A track its fixes place whole gives the mean
  // over all.
  const auto lo = static_cast<size_t>(FirstPointByFixes());
  const auto hi = static_cast<size_t>(std::max<int64_t>(PointsByFixes(), 0));
  // No fix places a point: the points stand still, as a track of no length.
  if (hi <= lo) return 0;
  long double length = 0;
  for (size_t i = lo + 1; i < hi; ++i) length += std::hypot(FxGPS[i] - FxGPS[i - 1], FyGPS[i] - FyGPS[i - 1]);
  return static_cast<float>(length / static_cast<long double>(hi - lo));
}

void TProfileGpsTrack::GetMeasureStepForGPSandPxTo1M() {
  TSettingData* settings = profile_.Settings();
  const TTopoType topo = settings->GetTopoType();
  if (!FisGPS || (topo != ttNil && topo != ttGPS)) return;
  // Without a multiplier no step gives the mean: the step stays. A track of
  // no length (a receiver standing still, a single trace) has no mean step
  // either: the recording's own keeps its traces apart on the strip.
  const float step = GetMeasureStepForGPS();
  if (settings->GetWheelMult() != 0 && step > 0)
    settings->SetWheelStep(static_cast<double>(static_cast<float>(step * 1000.0)) / settings->GetWheelMult());
  profile_.Strip().SetRealResizeBMP(true);
  profile_.ComputeScaleFactors();
}

int64_t TProfileGpsTrack::ObjectMarkerPoint(int64_t i) const {
  const TSettingData* settings = profile_.Settings();
  const auto len = static_cast<int64_t>(std::min(FxGPS.size(), FyGPS.size()));
  if (i > len || len == 0) return -1;
  if (settings->GetDirection() == forth) return i < 0 ? 0 : (i == len ? len - 1 : i);
  return std::clamp<int64_t>(i - settings->GetMinTrace(), 0, len - 1);
}

int64_t TProfileGpsTrack::SurfaceMarkerPoint(int64_t i) const {
  const TSettingData* settings = profile_.Settings();
  const auto len = static_cast<int64_t>(std::min(FxGPS.size(), FyGPS.size()));
  const bool forward = settings->GetDirection() == forth;
  const bool flipped = settings->GetWasFlip();
  int64_t index = i;
  if (!forward && !flipped) index = i - settings->GetMinTrace();
  if (!forward && flipped && i < 0) index = -i;
  return index >= 0 && index < len ? index : -1;
}

void TProfileGpsTrack::PlaceMarkersOnTrack() {
  const TSettingData* settings = profile_.Settings();
  const auto put = [&](TMarker& marker, int64_t index) {
    if (index < 0) return;
    marker.XaMark = FxGPS[static_cast<size_t>(index)];
    marker.YaMark = FyGPS[static_cast<size_t>(index)];
  };
  for (int m = 0; m < settings->ObjectMarkersArray->Count(); ++m) {
    TObjectMarker& marker = *settings->ObjectMarkersArray->GetObjectMarker(m);
    put(marker, ObjectMarkerPoint(marker.GetNumTrace()));
  }
  for (int m = 0; m < settings->SurfaceMarkersArray->Count(); ++m) {
    TSurfaceMarker& marker = *settings->SurfaceMarkersArray->GetSurfaceMarker(m);
    put(marker, SurfaceMarkerPoint(marker.GetNumTrace()));
  }
}

bool TProfileGpsTrack::isGPSTraceInRect(long double Xmin, long double Xmax, long double ZMin, long double Zmax) const {
  for (size_t i = 0; i < FxGPS.size() && i < FyGPS.size(); ++i)
    if (Xmin <= FxGPS[i] && FxGPS[i] <= Xmax && ZMin <= FyGPS[i] && FyGPS[i] <= Zmax) return true;
  return false;
}
