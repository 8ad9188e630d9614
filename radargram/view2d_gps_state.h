#pragma once
// The GPS page's state in a radargram window: the master channel's track in
// metres, whether it has one, and the live start point. The window's GPS
// handlers use it on the user-interface thread (the arithmetic is gps_track.h).

#include <vector>

struct TView2DGpsState {
  // The track in metres east (X) and north (Y) of its start, one point per
  // NMEA line taken so far.
  std::vector<double> xGPS, yGPS;
  // The master channel holds a track (more than one NMEA line).
  bool isGPS = false;
  // The next live fix becomes the start point.
  bool isStartGetLocationData = false;
  // The live start point on the Gauss-Krueger plane: easting, northing (m).
  double StartGPSLatitude = 0;
  double StartGPSLongitude = 0;
};
