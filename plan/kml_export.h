#pragma once
// The project for map viewers: a KML 2.2 document with styles, a camera, the
// project's reference point, the depth slices as ground overlays (each laid on
// the four converted corners of its plan rectangle), a folder per
// site with the profiles' tracks and the surface, object and polyline marker
// folders, zipped into a KMZ with the pictures it names. Each profile's picture
// is its radargram picture (the one its strip is drawn from) at its own size,
// whether or not a strip shows it; a profile without one is left out of the
// archive and its placemark says so.
//
// Plan metres become degrees through the project's geographic frame
// (GetGeoOrigin): the plan's x east and y north are the Gauss-Krueger metres
// the GPS tracks were placed in, counted from the project's metric origin, so
// the exact inverse of that projection takes a plan point back to the fix it
// came from. A project without a metric origin has only its geographic one:
// lon = x kx + lon0, lat = y ky + lat0 with the degrees per metre there, which
// is approximate. Either way the globe viewer's offset is added unless the
// project uses its corrected origin directly.
//
// Every text is XML-escaped (names, comments and file names may hold "&",
// "<", quotes or "]]>"), and characters XML cannot carry become blanks.
//
// User-interface thread only.

#include "plan/strip_image.h"
#include "platform/rtl/resource_strings.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/graphics.h"
#include "profiledata/nmea.h"
#include "project/map_projections.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

class TJPEGImage;
class TProfile;
class TStream;
class TVandrelProject;

// The project's geographic frame: the origin (degrees), the globe viewer's
// offset added to converted positions, and degrees per metre east and north.
struct TGeoFrame {
  long double Lon0 = 0, Lat0 = 0;
  long double DLon = 0, DLat = 0;
  long double Kx = 0, Ky = 0;
  // The projection that placed the plan, around the metric origin (North0,
  // East0 with its zone prefix); empty without a metric origin. Its degrees are
  // shifted by (ShiftLon, ShiftLat): the corrected origin's offset from the
  // plain one when the corrected origin is used directly, else nothing.
  std::optional<TGaussKrugerInverse> Projection;
  long double North0 = 0, East0 = 0;
  long double ShiftLon = 0, ShiftLat = 0;
  // The corrected origin is used directly: no offset, no NMEA lines.
  bool Direct = false;
  // A usable origin: |lon0| + |lat0| >= 1e-5 and finite factors.
  bool Usable = false;
};

// The frame of the project. An origin of (0, 0) with both metric reference
// values set is first computed from them and stored in the project's four
// geographic values.
TGeoFrame GetGeoOrigin(TVandrelProject& project);

// What both exports of geographic positions (the KMZ and the markers list)
// check before they ask for a file: the project's frame must be usable, then
// the project must have a site. The first check that fails shows its message
// and gives nothing.
std::optional<TGeoFrame> GeoExportFrame(TVandrelProject& project);

// Plan metres to degrees, with the offset unless the frame is direct. True
// when the position came through the projection; false when the frame has only
// the factors (or the projection did not converge) and the position is
// approximate.
bool KmlMetresToDegrees(const TGeoFrame& frame, long double x, long double y, long double& lat, long double& lon);

// Element text and attribute values with &, <, >, " and ' escaped; characters
// XML 1.0 cannot hold become blanks.
QByteArray KmlEscape(const QString& text);
// A CDATA section holding text; a "]]>" inside is split over two sections.
QByteArray KmlCData(const QString& text);
// "ff" and the colour's blue, green and red bytes in lower-case hexadecimal.
QByteArray KmlColor(TColor colour);

// The open text file: lines gathered and written to the stream in blocks.
class TKmlText {
public:
  explicit TKmlText(TStream& stream) : stream_(stream) {}
  ~TKmlText();
  TKmlText(const TKmlText&) = delete;
  TKmlText& operator=(const TKmlText&) = delete;

  // Appends text and a line end.
  void Line(const QByteArray& text);
  void Line(const char* text);
  // Appends without a line end.
  void Put(const QByteArray& text) { buffer_ += text; }
  void Put(const char* text) { buffer_ += text; }
  // The coordinate line "      lon,lat".
  void Coordinate(long double lon, long double lat);
  // Writes what is gathered (EWriteError when the stream takes less).
  void Flush();

private:
  void FlushIfFull();
  TStream& stream_;
  QByteArray buffer_;
};

// A file the document names, to be put beside it in the archive.
struct TKmzAttachment {
  enum TKind : uint8_t { akScanBitmap, akCopy, akRadargram };
  TKind Kind = akCopy;
  QString Name;        // the name in the archive
  QString Source;      // akCopy: the file copied
  int Index = 0;       // akScanBitmap: the scan; akRadargram: the site
  int Profile = 0;     // akRadargram: the profile in its site
};

// Where a marker of a GPS profile was put, and why one was left out.
enum class TKmlPlacing : uint8_t {
  Own,          // at its own place (its trace's fix or track point; any marker of another profile)
  OtherFix,     // by the NMEA lines, at the fix of a trace near its own
  BeforeTrack,  // left out: its trace lies before the track's first fix
  BeyondTrack,  // left out: its trace lies after the track's last fix
  NoFixNear,    // left out: by the NMEA lines, no fix within kKmlNmeaReach traces
};

// Traces searched each way for the fix of a marker whose own trace has none,
// when the NMEA lines place the markers.
inline constexpr int64_t kKmlNmeaReach = 20;

// The object and surface markers an export put elsewhere than at their own
// place or left out.
struct TKmlMarkersTally {
  int OtherFix = 0, BeforeTrack = 0, BeyondTrack = 0, NoFixNear = 0;
  void Note(TKmlPlacing placing);
};

// What the user is told of the markers; empty when every one stands at its own place.
QString KmlMarkersMessage(const TKmlMarkersTally& tally);

// One export: the project, its frame, the profiles' fixes by trace (built once
// each), the files the document names and what it did with the markers.
class TKmlExport {
public:
  TKmlExport(TVandrelProject& project, const TGeoFrame& frame) : Project(project), Frame(frame) {}

  // A marker's or node's geographic position by the kind of its profile, and
  // its easting and northing in plan metres. planX, planY: its plan point for a
  // profile without GPS. A marker of a GPS profile placed by the plan's
  // metres (or on an arc profile) has a place only between the track's first
  // fix and its last, at its track point; placed by the NMEA lines it stands
  // at the fix of its trace or, without one (on the track's head or tail
  // too), at the nearest fix within kKmlNmeaReach traces (the one behind only
  // when strictly nearer). False: the marker is left out.
  // *placing (when given) tells which.
  bool MarkerPosition(TProfile& profile, int64_t trace, long double planX, long double planY, long double& lat,
                      long double& lon, long double& easting, long double& northing,
                      TKmlPlacing* placing = nullptr);

  // Plan metres to degrees (KmlMetresToDegrees), noting an approximate one.
  void ToDegrees(long double x, long double y, long double& lat, long double& lon);

  // The fixes of the profile's NMEA lines by the trace they belong to (the
  // line named t + kNmeaFirstTraceKey is trace t's, as the track was built
  // from it): (trace, fix) pairs sorted by trace, of the first line of each
  // name that holds a fix.
  const std::vector<std::pair<int64_t, TNmeaFix>>& FixTable(const TProfile& profile);

  TVandrelProject& Project;
  TGeoFrame Frame;
  std::vector<TKmzAttachment> Attachments;
  // A position of the document came from the plan without the projection.
  bool Approximate = false;
  // The object and surface markers put elsewhere or left out.
  TKmlMarkersTally Markers;

private:
  std::unordered_map<const TProfile*, std::vector<std::pair<int64_t, TNmeaFix>>> fixes_;
};

// The writers of the document's layout on the open text file.
void KmlWriteReper(TKmlText& f, long double lat, long double lon);
// A depth slice's overlay: its picture laid on the four corners of its plan
// rectangle, each converted on its own (the quadrilateral of KML's extension
// namespace: a box of north, south, east and west cannot follow the grid's
// turn from true north). The description gives the quadrilateral's extent.
struct TKmlCorner {
  long double Lat = 0, Lon = 0;
};
struct TKmlQuad {
  TKmlCorner NorthWest, NorthEast, SouthEast, SouthWest;
};
void KmlWriteGroundOverlay(TKmlText& f, const QString& imageFile, const QString& name, const TKmlQuad& quad,
                           long double altitude);
void KmlWriteObjectMarker(TKmlText& f, const QString& name, TColor colour, long double lat, long double lon,
                          long double depth, long double northing, long double easting);
void KmlWriteSurfaceMarker(TKmlText& f, const QString& name, long double lat, long double lon, long double northing,
                           long double easting);
void KmlWriteSurfaceMarkersFolder(TKmlText& f, TKmlExport& e, int site);
void KmlWriteObjectMarkersFolder(TKmlText& f, TKmlExport& e, int site);
void KmlWritePolyLinesFolder(TKmlText& f, TKmlExport& e, int site);
// The whole document; the files it names are listed in e.Attachments.
void KmlWriteDocument(TKmlText& f, TKmlExport& e);

// The names one chosen file gives: the KMZ (the file with extension ".kmz"),
// the temporary folder beside it (its name without extension + "_tmp") and the
// KML file in that folder.
struct TKmzFiles {
  QString Kmz, Folder, Kml;
};
TKmzFiles KmzFilesFor(const QString& chosenFile);

// The longest side of a radargram picture in the archive: JPEG allows 65535,
// and an archive of such pictures would be of no use to a viewer.
inline constexpr int kKmzMaxPictureSide = 20000;
// The working pictures of the reductions, kept over an export's pictures: one
// of the size it had last time is not allocated (and filled) anew.
struct TKmzPictureScratch {
  TStripScratch Strip;
  TBitmap Smaller;
};
// The radargram picture as the archive takes it, compressed into jpeg: at its
// own size, or scaled down to fit kKmzMaxPictureSide with its proportions kept,
// through scratch (nullptr: pictures of its own). False, jpeg untouched, when
// there is no memory for the smaller picture.
bool KmzRadargramJpeg(TBitmap& picture, TJPEGImage& jpeg, TKmzPictureScratch* scratch = nullptr);

// The two marker icons the styles name.
void KmlMarkerPictures(const QString& markerFile, const QString& surfMarkerFile);

// Writes the KMZ of files.Kmz from the project: the folder files.Folder is
// created (it must not exist), filled with the document, the marker icons, the
// radargram pictures and the slice images, zipped into the KMZ (which replaces
// an existing one only when it is complete) and removed again, also when
// anything fails. Throws the failing layer's error, which names its file.
// Returns whether a position of the document is approximate; *markers (when
// given) receives what the document did with the markers.
//
// The radargram pictures are made on `threads` threads (0: one per processor,
// at most 8), the calling thread among them, while the calling thread writes
// the document; the archive is the same for any number. Nothing may change the
// project until the function returns.
bool WriteKmz(TVandrelProject& project, const TGeoFrame& frame, const TKmzFiles& files, int threads = 0,
              TKmlMarkersTally* markers = nullptr);

RESOURCESTRING(SKmzFilter, "KMZ files|*.kmz|All|*.*");
RESOURCESTRING(STempFolderExists, "The temporary folder \r");
RESOURCESTRING(STempFolderOverwrite, " already exist, overwrite and remove it?");
RESOURCESTRING(SWarningCaption, "Warning");
RESOURCESTRING(SKmzNotWritten, "The file %s could not be written:\r\n%s");
RESOURCESTRING(SNoProgramForKmz, "%s is saved; no program on this computer opens it.");
RESOURCESTRING(SCannotRemoveFolder, "Cannot remove folder \"%1\".");
RESOURCESTRING(SNoRadargramPicture, "The radargram of this profile cannot be read; its picture is not in the archive.");
RESOURCESTRING(SKmzMarkersAtOtherFix, "Placed at the GPS fix of another trace, up to 20 traces from their own: %s.");
RESOURCESTRING(SKmzMarkersLeftOut, "Left out of the archive: %s.");
RESOURCESTRING(SKmzMarkersNoFixNear, "%s with no GPS fix within 20 traces of their own");
RESOURCESTRING(SApproximatePositions,
               "The project has no GPS origin in metres: positions taken from the plan are approximate.");
