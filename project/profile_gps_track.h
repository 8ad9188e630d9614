#pragma once
// TProfileGpsTrack: the GPS track of one profile: a plan point in metres per
// trace, from the channel's NMEA lines (linear profiles) or on a circle around
// the site's base point (arc profiles), smoothed, bounded, and shown as a line
// series on the plan chart. A profile with a track is placed by it (isGPS).
//
// Owned by its TProfile, which forwards the GPS methods to it; the track
// reads the profile's channel, offsets and site.
//
// Ownership: the track series is owned by the profile's site (by the profile
// when it has none) and freed with the profile (FreeSeries).
//
// User-interface thread only.

#include <algorithm>
#include <cstdint>
#include <vector>

class IPlanChartHost;
class TComponent;
class TFastLineSeries;
class TProfile;

class TProfileGpsTrack {
public:
  explicit TProfileGpsTrack(TProfile& profile);
  TProfileGpsTrack(const TProfileGpsTrack&) = delete;
  TProfileGpsTrack& operator=(const TProfileGpsTrack&) = delete;

  // Whether the profile is placed by its track.
  bool isGPS() const { return FisGPS; }
  void SetGPS(bool value) { FisGPS = value; }

  // The track's points, one per trace (m).
  const std::vector<double>& xGPS() const { return FxGPS; }
  const std::vector<double>& yGPS() const { return FyGPS; }
  // Takes the points as they are (their extents follow), each a place.
  void SetTrack(std::vector<double> x, std::vector<double> y);
  // The points that lie where the fixes place them: from the first fix of
  // the NMEA lines to the last, [FirstPointByFixes(), PointsByFixes()). The
  // points before it are the track's head (at the first fix's point) and
  // those after it its tail (1 cm a trace on); the plan draws both, but they
  // are no place on the ground. Every point of an arc profile or of a track
  // taken as it is; a channel's parallel track the range of its master's. A
  // track without a fix places none. An export gives a place only to these.
  int64_t PointsByFixes() const {
    return std::min<int64_t>(FPointsByFixes, static_cast<int64_t>(std::min(FxGPS.size(), FyGPS.size())));
  }
  int64_t FirstPointByFixes() const { return std::min(FFirstPointByFixes, std::max<int64_t>(PointsByFixes(), 0)); }
  // Does point `point` (an index of the track) lie where the fixes place it?
  bool PlacedByFixes(int64_t point) const { return point >= FirstPointByFixes() && point < PointsByFixes(); }
  // The first fix's east and north (m), which the points are relative to.
  double xGPSabsStart() const { return FxGPSabsStart; }
  double yGPSabsStart() const { return FyGPSabsStart; }
  // The points' extents (finite points only; 0 without one), kept in step by
  // everything that changes the points.
  double GPSXmin() const { return FGPSXmin; }
  double GPSYmin() const { return FGPSYmin; }
  double GPSXmax() const { return FGPSXmax; }
  double GPSYmax() const { return FGPSYmax; }

  // The start offsets (1e-5 m) the data file was loaded with: the track
  // carries them instead of the channel, and a save writes them back.
  int32_t GPSDeviceX() const { return FGPSDeviceX; }
  int32_t GPSDeviceY() const { return FGPSDeviceY; }
  int32_t GPSDeviceZ() const { return FGPSDeviceZ; }
  void SetGPSDevice(int32_t x, int32_t y, int32_t z);

  // The line series of the track on the plan chart; nullptr before InitGPStrack.
  TFastLineSeries* GPStrack() const { return FGPStrack; }
  // Puts the series back in step with the points, in one update of the chart.
  void RefillSeries();
  void FreeSeries();
  // Forgets the start the points were last converted from, so that the next
  // GPSarrayToMetres converts them again.
  void ResetStart();

  // A track from the channel's NMEA lines: more than one line, and the shell's
  // GPS switch on.
  bool TrackFromNmea() const;
  // isGPS: a track from NMEA lines, or an arc profile; for a track: the
  // profile's arrow, the points, a new series copied from the template of
  // the project window of the profile's site, on its plan chart, and the
  // track's step (GetMeasureStepForGPSandPxTo1M).
  void InitGPStrack();
  // The points from the NMEA lines' fixes (a line without a fix is no fix):
  // relative to the first fix, shifted by the start offsets (Y shift east, X
  // shift north), gaps bridged, the head before the first fix at its point,
  // the tail after the last fix stepped by 1 cm, blurred from the first fix
  // to the last for a single or master channel.
  // Nothing when the start offsets are those of the last conversion.
  void GPSarrayToMetres();
  // The points of an arc profile: on the circle of radius (device Y shift)
  // around the base point, from the device X shift along the profile's length.
  void ARC_GPSarrayToMetres();
  // CProhod + 1 passes of a running mean over CPntBlur points (the ends kept),
  // over the points the fixes place; the head and the tail stay as they are.
  void GPSarrayBlur(int CPntBlur, int CProhod);
  // The track parallel to the master's at the distance between the two
  // profiles' starts, on the side the start lies.
  void AddParallelGPStrackWithEtalon(const TProfile& gpsMasterProfile);
  // The extents from the points again.
  void GetMinMaxGPSProfile();
  // The point of trace |nTrace|; false without a track or beyond it.
  bool GetXYcoordAtTraceGPS(int64_t nTrace, double& X_Trace, double& Y_Trace) const;
  // The first fix of the NMEA lines: north and east in metres, and its degrees
  // when north is not 0; 0, 0 without a fix.
  void GetXYmetrStartGPStrack(long double& XStartGPS, long double& YStartGPS, long double& XgrStartGPS,
                              long double& YgrStartGPS) const;
  // The mean step along the track: its length from the first fix to the last
  // over the points between them (both counted); the channel's step without a
  // track or for another topography than none or GPS.
  float GetMeasureStepForGPS() const;
  // The channel's wheel step from the mean step along the track, and the
  // profile's scale factors again.
  void GetMeasureStepForGPSandPxTo1M();
  // Does a point of the track lie in the plan rectangle (bounds inclusive)?
  bool isGPSTraceInRect(long double Xmin, long double Xmax, long double ZMin, long double Zmax) const;
  // The markers' plan points on the track, at their traces.
  void PlaceMarkersOnTrack();
  // The point of the track at which PlaceMarkersOnTrack puts an object or a
  // surface marker of trace `trace`; -1 when it puts it at none.
  int64_t ObjectMarkerPoint(int64_t trace) const;
  int64_t SurfaceMarkerPoint(int64_t trace) const;

private:
  // What the track asks of the program beyond its profile: the shell's GPS
  // switch and the project window's plan chart.
  bool GpsSwitchedOn() const;
  const IPlanChartHost* PlanChartHost() const;

  TProfile& profile_;
  bool FisGPS = false;
  // The start offsets (m) of the last conversion; -100000: none yet.
  long double StartXgps = -100000, StartYgps = -100000;
  std::vector<double> FxGPS, FyGPS;
  int64_t FFirstPointByFixes = 0, FPointsByFixes = 0;
  double FGPSXmin = 0, FGPSYmin = 0, FGPSXmax = 0, FGPSYmax = 0;
  double FxGPSabsStart = 0, FyGPSabsStart = 0;
  int32_t FGPSDeviceX = 0, FGPSDeviceY = 0, FGPSDeviceZ = 0;
  TFastLineSeries* FGPStrack = nullptr;
};
