#pragma once
// What the marker panels of both programs show alike: the distance, depth and
// time lines of a marker's position, the GPS line of a trace, and the items of
// the owner-drawn pen-colour boxes.
//
// The texts are pure; DrawPenColorItem draws on the user-interface thread.

#include "platform/rtl/resource_strings.h"
#include "platform/ui/graphics.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class TCanvas;

RESOURCESTRING(SDistanceOnProfile, "Distance on profile %s m");
RESOURCESTRING(SDepthOfMarker, "Depth %s m");
RESOURCESTRING(STimeOfMarker, "Time %s ns");

namespace marker_labels {

// The number as the lines show it: fixed, precision 5, two decimals.
QString PositionNumber(long double value);
// "Distance on profile %s m", "Depth %s m" and "Time %s ns" with the number.
QString DistanceText(long double metres);
QString DepthText(long double depth);
QString TimeText(long double time);

// The GPS text of a trace from a channel's "trace=sentence" lines: the sentence
// of the line named by the trace (its negation when backward) as latitude,
// longitude, else the nearest line's; empty without lines.
QString GpsTextOfTrace(int32_t trace, const QStringList& nmeaLines, bool backward, int traceCount);

// One row of a pen-colour box: the row cleared with the brush, then a solid line
// 7 pixels wide in color from 2 pixels inside the left edge to 2 inside the right,
// at the row's middle (top + (bottom - top) div 2). The pen is left 1 wide.
void DrawPenColorItem(TCanvas& canvas, TColor color, TRect rect);

}  // namespace marker_labels
