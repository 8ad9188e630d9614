#pragma once
// The project window's fixed resources: the group names of its group box and
// the cursors of its plan tools. The marker colours of its colour boxes are the
// list both programs share (profiledata/marker_colours.h).

#include "platform/rtl/resource_strings.h"
#include "platform/ui/graphics.h"

#include <QString>
#include <QStringList>

// "Grp: 0" .. "Grp: 30".
QStringList MarkGroupTexts();

// The plan tools' cursor slots 101 .. 121 and their resource names.
constexpr int kFirstPlanCursor = 101;
constexpr int kPlanCursorCount = 21;
QString PlanCursorName(int slot);
// Registers the cursor pictures under their names (once) and loads each into
// its slot of the screen's cursor table.
void LoadPlanCursors();

// The messages of the plan exports.
RESOURCESTRING(SNoPresentGPSCoordinates, "No present GPS coordinates in project !");
RESOURCESTRING(csNoPresentSITES, "The project has no sites.");
