#pragma once
// The list of a project's object markers that lie on GPS tracks: one line per
// marker with six tab-separated fields (data file name without folder,
// comment, distance, depth, latitude, longitude), lines ending with CR LF, no
// header, in the ANSI code page. A tab, CR or LF in a name or comment becomes
// a blank, so every line keeps its six fields.
//
// User-interface thread only.

#include "plan/kml_export.h"
#include "platform/rtl/resource_strings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class TVandrelProject;

RESOURCESTRING(SCsvFilter, "Comma Separated Values|*.csv|All|*.*");
RESOURCESTRING(SCsvTitle, "Export list of markers to CSF file");
RESOURCESTRING(SNoMarkersToList, "The project has no markers: no list was written.");
// What the list leaves out, told after it was written or instead of it.
RESOURCESTRING(SNoMarkersOnGpsProfiles,
               "No marker lies on a profile placed by GPS, and the list holds only those: no list was written.\r\n"
               "Passed over: %s.");
RESOURCESTRING(SMarkersListedOnGpsProfiles,
               "The list holds the %s on profiles placed by GPS, and only those.\r\nPassed over: %s.");
RESOURCESTRING(SCsvMarkersNotByGps, "%s on %s placed by the base line, not by GPS");
RESOURCESTRING(SCsvMarkersHidden, "%s on %s the plan does not show");
RESOURCESTRING(SCsvMarkersBeforeTrack, "%s before the start of their profile's GPS track");
RESOURCESTRING(SCsvMarkersBeyondTrack, "%s beyond the end of their profile's GPS track");
RESOURCESTRING(SCsvMarkers, "%d markers");
RESOURCESTRING(SCsvMarker, "1 marker");
RESOURCESTRING(SCsvProfiles, "%d profiles");
RESOURCESTRING(SCsvProfile, "1 profile");

// What the list takes of the object markers of the profiles it looks at (the
// shown profiles of the sites that show their arrows and their object
// markers), and what it passes over.
struct TCsvMarkersTally {
  int Listed = 0;
  // Markers of profiles placed by their site's base line (not by GPS), and
  // how many such profiles hold them.
  int NotByGps = 0;
  int NotByGpsProfiles = 0;
  // Markers of GPS profiles whose trace lies before the track's first fix
  // (its head) or after its last (its tail): no fix gives them a place.
  int BeforeTrack = 0;
  int BeyondTrack = 0;
  // Markers of profiles the plan does not show (unchecked "Visible", or a
  // site that hides its arrows or its object markers), and how many such
  // profiles hold them.
  int Hidden = 0;
  int HiddenProfiles = 0;
};

// "1 marker", "%d markers".
QString MarkersCount(int n);
// The parts of a message that name the markers of GPS profiles that lie
// before the first fix and after the last: "%s before the start of their
// profile's GPS track", "%s beyond the end ...", those that count any.
QStringList MarkersOffTrackTexts(int before, int beyond);

// The lines of site `site` (nothing unless it shows its object markers):
// every object marker of a shown GPS profile whose trace lies on the track
// between its first fix and its last, placed at its track point. *approximate (when given) is set when a position
// is approximate (KmlMetresToDegrees); *tally (when given) counts the
// markers listed and passed over.
void CsvWriteSiteMarkers(TVandrelProject& project, const TGeoFrame& frame, int site, QByteArray& out,
                         bool* approximate = nullptr, TCsvMarkersTally* tally = nullptr);
// The lines of every site that shows its arrows.
QByteArray CsvMarkersText(TVandrelProject& project, const TGeoFrame& frame, bool* approximate = nullptr,
                          TCsvMarkersTally* tally = nullptr);
// What the user is told of the list: nothing when it holds every marker
// looked at; that no list was written when it would hold none; and what it
// passed over.
QString CsvMarkersMessage(const TCsvMarkersTally& tally);
