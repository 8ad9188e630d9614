#pragma once
// The mouse on the project window's plan chart and strip box: what does not
// need the window. The status texts of the tool bar's corner, the strip under
// a row, and the strip box's cursor for a tool and what the cursor is over.
// The handlers themselves are TProjectForm's (plan_mouse.cpp).
//
// User-interface thread only.

#include "platform/rtl/resource_strings.h"
#include "platform/ui/control_types.h"
#include "platform/ui/cursors.h"
#include "profiledata/gpr_constants.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class TCanvas;
class TSite;

RESOURCESTRING(SPlanXDistance, "X Distance: %s m");
RESOURCESTRING(SPlanYDistance, "Y Distance: %s m");
RESOURCESTRING(SStripTrace, "Trace: %s");
RESOURCESTRING(SStripDistance, "Distance: %s m");
RESOURCESTRING(SStripDepth, "Depth: %s m");
RESOURCESTRING(SStripTime, "Time: %s ns");

// The tools of the strip box (TProjectForm::TpCursorAction).
enum TStripTool : int32_t {
  stSelect = 0,
  stAddObject = 1,
  stDelete = 2,
  stAddSurface = 3,
  stAddPolyLine = 4,
};

// The cursor slots of the strip tools (registered by LoadPlanCursors).
enum TStripCursor : TCursor {
  scDelToolChosen = 102,
  scMove = 106,
  scSelectOverStrip = 108,
  scOverObject = 109,
  scOverSurface = 110,
  scOverPolyLine = 111,
  scOverOtherNode = 112,
  scDelOverNode = 113,
  scDelOverStrip = 114,
  scDelOverObject = 115,
  scDelOverSurface = 116,
  scDelOverPolyLine = 117,
  scAddObject = 118,
  scAddSurface = 119,
  scAddPolyLine = 120,
  scAddPolyLineNode = 121,
};

// A number of the status corner: fixed-point, precision 5, 2 decimals.
QString StatusNumber(long double value);
// A status text with its number: "%s" of the resource replaced.
QString StatusText(const QString& format, const QString& value);

// Where the lines of the status corner go: top down in columns of as many
// lines as the corner's height holds (one line a column at least), the first
// column 10 pixels in, each next one 12 pixels after the widest line before
// it; the block of rows centred in the height. Positions are the texts'
// top-left corners; Width is what the corner needs, 10 pixels to spare.
struct TStatusCornerLayout {
  std::vector<TPoint> Positions;
  int32_t Width = 0;
};
TStatusCornerLayout StatusCornerLayout(TCanvas& canvas, int32_t height, const QStringList& lines);
// Clears the corner (width by height) white and writes the lines where
// StatusCornerLayout puts them, in the canvas's font, black on white; the
// width the lines need.
int32_t DrawStatusCorner(TCanvas& canvas, int32_t width, int32_t height, const QStringList& lines);

// The status corner's width at the canvas's font and this height: what the
// plan's and the strips' read-outs need with the widest numbers they can show
// (the file name line cut to the widest of the others).
int32_t StatusCornerWidth(TCanvas& canvas, int32_t height);

// The strip box's cursor for tool over a strip with the cursor over kind
// (tmNoObject: the bare strip), before the polyline panel's own regimes.
TCursor StripCursor(int32_t tool, TTypeMarker kind);
// The strip box's cursor for tool away from every strip.
TCursor ToolCursor(int32_t tool);
