#pragma once
// The marker frames' texts and lists without the window: the distance text of a
// marker and the colours of the owner-drawn colour boxes. The depth, time and
// GPS texts are the ones both programs' marker panels show (marker_labels.h).
//
// Every routine is pure.

#include "platform/ui/control_types.h"
#include "profiledata/marker_colours.h"
#include "profiledata/marker_labels.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace marker_texts {

// d = (trace - minNumTraces) x measureStep / 1000 m; plus startXShift / 100000
// unless the window shows a ".frn" container; negated on a flipped channel.
// "Distance on profile %s m" with d fixed, precision 5, 2 decimals.
QString PrepareDistanceString(int64_t trace, int64_t minNumTraces, double measureStep, bool frnWindow,
                              int32_t startXShift, bool flipped);
using marker_labels::DepthText;
using marker_labels::TimeText;

// The items of the colour boxes (a pen colour and the default marker colour): the
// marker colour list both programs share, without the planning program's default.
using marker_colours::kDefaultMarkColorItem;
using marker_colours::kMarkColorCount;
using marker_colours::MarkColorItems;
// The colour of an item text ("$0000FF" is red); 0 for a text that is no colour.
TColor MarkColorOfItem(const QString& item);
// The first item whose colour equals color; 0 when none does.
int FindColorIndex(TColor color);

using marker_labels::GpsTextOfTrace;

}  // namespace marker_texts
