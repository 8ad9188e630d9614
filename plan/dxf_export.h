#pragma once
// The plan of a project as a DXF drawing: base lines, profiles or their GPS
// tracks, markers with their comments and polylines, in absolute coordinates
// placed from the absolute position the user gives for the first site's base
// line.
//
// The plan point transform T turns the plan about the plan's origin by the
// angle between the relative and the absolute base line of the first site and
// moves it by A - B (A the absolute start, B the relative base point):
//   T(0, 0) = O = A - B;  T(x, y) = O + r (cos(theta + rot), sin(theta + rot))
// with r, theta the polar form of (x, y). GPS track points (and polyline nodes
// on GPS profiles) go through Tg(x, y) = G + (x, y) - Bg instead (see
// TDxfTransform).
//
// The window's command (TProjectForm::ExportToDXF) asks for the file and the
// options; what follows runs without a window: RunDxfExport checks, warns and
// writes the file, WriteProjectDxf writes the drawing into any stream.
//
// User-interface thread only (the messages are message boxes).

#include "platform/rtl/resource_strings.h"

#include <QString>

#include <cstdint>

class TStream;
class TVandrelProject;

RESOURCESTRING(SBaseLineLengthMismatch,
               "The length of the base line does not match in relative and absolute coordinates\r\n%s <> %s");
RESOURCESTRING(SNoItemsSelected, "No items selected!");
RESOURCESTRING(SDxfNotWritten, "The file %s could not be written:\r\n%s");
RESOURCESTRING(SDxfMarkersLeftOut, "Left out of the drawing: %s.");
RESOURCESTRING(SDxfNotFiniteLeftOut,
               "%d items with coordinates that are not numbers (damaged GPS data) were left out of the drawing.");

// The "Group by" choices, in the order of the dialog's list.
enum TDxfGrouping : uint8_t { dgSites, dgProfiles, dgNotGrouped };

struct TDxfExportOptions {
  bool BaseLines = true;
  bool Profiles = true;
  bool SurfaceMarkers = true;
  bool SurfaceMarkerComments = false;
  bool Markers = true;
  bool MarkerComments = false;
  bool PolyLines = true;
  bool PolyLineComments = false;
  TDxfGrouping Grouping = dgSites;
  bool LayerByMarkerColor = false;
  // Absolute start (A) and end (C) of the first site's base line, m.
  long double XStart = 0, YStart = 0, XEnd = 0, YEnd = 0;
  // The coordinates were filled from the project's GPS reference point (the
  // first site has a GPS profile with a track).
  bool FromGps = false;
};

// The first site's base line placed for the dialog. B and E are its base and
// end points in m.
struct TDxfSiteCoordinates {
  // The first site has a GPS profile with at least one track point.
  bool FromGps = false;
  long double XStart = 0, YStart = 0, XEnd = 0, YEnd = 0;
  int32_t Zone = 0;  // the UTM zone (utm and FromGps only)
};
// With GPS: start = B + the GPS reference point (its UTM easting and northing on
// WGS 84 when utm, else the project's plane metres X00GPS, Y00GPS), end = start +
// (E - B); without: B and E. rounded: the start values, and without GPS every
// value, to 0.01 m. Zero values without a site.
TDxfSiteCoordinates DxfSiteCoordinates(const TVandrelProject& project, bool utm, bool rounded);

// The transforms of one export, from the first site's base line and the options.
class TDxfTransform {
public:
  // The project must have a site.
  TDxfTransform(const TVandrelProject& project, const TDxfExportOptions& options);

  // Plan point (m) to drawing point.
  void T(long double x, long double y, long double& outX, long double& outY) const;
  // GPS track point (m) to drawing point: G + (x, y) - Bg.
  void Tg(long double x, long double y, long double& outX, long double& outY) const;

  // |E - B| and |C - A|.
  long double RelativeLength() const { return relative_; }
  long double AbsoluteLength() const { return absolute_; }
  // The two lengths differ by more than a tenth of the relative one (any
  // difference from a relative length of zero).
  bool LengthMismatch() const;
  long double Rotation() const { return rot_; }

private:
  long double ox_ = 0, oy_ = 0;
  long double rot_ = 0;
  long double gx_ = 0, gy_ = 0;
  long double bgx_ = 0, bgy_ = 0;
  long double relative_ = 0, absolute_ = 0;
};

// The angle of (x, y) as the export measures it: atan(y / x), plus pi for
// x < 0; x = 0 counts as 1e-6.
long double DxfAngle(long double x, long double y);

struct TDxfExportResult {
  // Entities left out for a coordinate that is not finite.
  int64_t Omitted = 0;
  // Object and surface markers of GPS profiles left out because their traces
  // lie before the track's first fix or after its last (no fix places them).
  int MarkersBeforeTrack = 0;
  int MarkersBeyondTrack = 0;
};

// Writes the whole drawing of a project that has a site into stream (throws
// what the stream throws). RecalculateXY of the profiles places polyline nodes.
TDxfExportResult WriteProjectDxf(TVandrelProject& project, const TDxfExportOptions& options, TStream& stream);

// The export after the dialogs: warns about a base line whose lengths differ
// (and goes on), stops with "No items selected!" when none of base lines,
// profiles and markers is wanted, and writes fileName through a temporary file
// beside it that replaces it only when the whole drawing was written. A write
// that fails names the file and the system's reason (a full disk) in a message
// and leaves the old file as it was;
// entities left out for coordinates that are not finite are reported once.
// True when the file was written.
bool RunDxfExport(TVandrelProject& project, const TDxfExportOptions& options, const QString& fileName);
