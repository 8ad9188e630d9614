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

class TVandrelProject;

RESOURCESTRING(SCsvFilter, "Comma Separated Values|*.csv|All|*.*");
RESOURCESTRING(SCsvTitle, "Export list of markers to CSF file");
RESOURCESTRING(SNoMarkersToList, "The project has no markers: no list was written.");

// The lines of site `site` (nothing unless it shows its object markers):
// every object marker of a shown GPS profile whose trace lies on the track,
// placed at its track point. *approximate (when given) is set when a position
// is approximate (KmlMetresToDegrees).
void CsvWriteSiteMarkers(TVandrelProject& project, const TGeoFrame& frame, int site, QByteArray& out,
                         bool* approximate = nullptr);
// The lines of every site that shows its arrows.
QByteArray CsvMarkersText(TVandrelProject& project, const TGeoFrame& frame, bool* approximate = nullptr);
