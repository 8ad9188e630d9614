/*
 * Declares the captions, hints, menu entries and messages of the 3D window as named resource
 * strings, so that code refers to an identifier and the wording stands in one place. Entries with
 * %s are templates whose placeholders are filled in order, so an edit has to keep their number and
 * sequence. Leading and trailing spaces belong to the text. An ampersand in a menu entry marks the
 * letter that serves as its keyboard shortcut.
 */
#pragma once
// The interface texts of the 3D window.

#include "platform/rtl/resource_strings.h"

// ---- questions and the project window's 3D View entry
RESOURCESTRING(S3DViewWasChanged, "3D View was changed.\r\nSave 3D View?");
RESOURCESTRING(S3DViewNotDeleted, "The 3D View file %s cannot be deleted.");
RESOURCESTRING(S3DViewDropped, "3D View %s was not saved: its changes are lost.");
RESOURCESTRING(S3DMenuRestore, "&Restore");
RESOURCESTRING(S3DMenuNew, "&New");
// The leading space separates this tail from the text put before it; without it the two would run
// together.
RESOURCESTRING(S3DModelHintTail, " 3D model");
RESOURCESTRING(S3DReportCaption, "Report1");

// ---- axes
RESOURCESTRING(S3DDistanceM, "Distance, m");
RESOURCESTRING(S3DDepthM, "Depth, m");

// ---- the form
RESOURCESTRING(S3DFormCaption, "3D View");
RESOURCESTRING(S3DPageView, "View");
RESOURCESTRING(S3DPageTools, "Tools ");
RESOURCESTRING(S3DPagePalettes, "Palettes");
RESOURCESTRING(S3DShowProfiles, "Profiles");
RESOURCESTRING(S3DShowInterpolation, "Interpolation");
RESOURCESTRING(S3DShowXYZGrid, "XYZ Grid");
RESOURCESTRING(S3DShowAxis, "Axis");
RESOURCESTRING(S3DShowPlane, "Plane");
RESOURCESTRING(S3DInterpolationArea, "Interpolation area range");
RESOURCESTRING(S3DBoundaries, "Boundaries");
RESOURCESTRING(S3DCrossSections, "Cross sections");
RESOURCESTRING(S3DInterpolation, "Interpolation");
RESOURCESTRING(S3DStepX, "Step X, m");
RESOURCESTRING(S3DStepY, "Step Y, m");
RESOURCESTRING(S3DStepZ, "Step Z, m");
RESOURCESTRING(S3DRadius, "Radius, m");
RESOURCESTRING(S3DVerticalRadius, "Vertical radius, m");
RESOURCESTRING(S3DMigration, "3D Migration");
RESOURCESTRING(S3DStartInterpolation, "Start interpolation");
RESOURCESTRING(S3DAbortCalculation, "Abort calculation");
RESOURCESTRING(S3DThreePlane, "3 plane");
RESOURCESTRING(S3DSizeOfMarkers, "Size of Markers");
RESOURCESTRING(S3DSizeOfPolyLines, "Size of PolyLines");
RESOURCESTRING(S3DOpenView, "Open 3D View");
RESOURCESTRING(S3DSaveView, "Save 3D View");
RESOURCESTRING(S3DDeleteView, "Delete 3D View");
RESOURCESTRING(S3DCreateReport, "Create Report");
RESOURCESTRING(S3DSaveDepthSlices, "Save Depth Slices");
RESOURCESTRING(S3DRotate, "Rotate");
RESOURCESTRING(S3DMove, "Move");
RESOURCESTRING(S3DViewZoom, "View zoom");
RESOURCESTRING(S3DIsometricView, "Isometeric View");
RESOURCESTRING(S3DViewFromXStart, "View from X start");
RESOURCESTRING(S3DViewFromXEnd, "View from X end");
// Identifiers follow the scene's axes, texts follow the user's. Scene y is the vertical, so its
// start is below and its end above; scene z runs along the plan's Y, so the two Z identifiers read
// Y start and Y end.
RESOURCESTRING(S3DViewFromYStart, "View from below");
RESOURCESTRING(S3DViewFromYEnd, "View from above");
RESOURCESTRING(S3DViewFromZStart, "View from Y start");
RESOURCESTRING(S3DViewFromZEnd, "View from Y end");
RESOURCESTRING(S3DCutToBoundaries, "Cut to boundaries");
RESOURCESTRING(S3DCutToXYZGrid, "Cut to XYZGrid");
RESOURCESTRING(S3DSavePalette, "Save Palette");
RESOURCESTRING(S3DSavePaletteHint, "Save the current palette in the Palettes library");
RESOURCESTRING(S3DBackground, "Background");
RESOURCESTRING(S3DMoveAxis, "Move Axis");
RESOURCESTRING(S3DMoveBoundaries, "Move Boundaries");
RESOURCESTRING(S3DMoveCamera, "Move Camera");
RESOURCESTRING(S3DShowGrid, "Show ");
// The first placeholder takes the duration, the second the profiles used.
RESOURCESTRING(S3DRunFinished, "Interpolation finished in %s; profiles used: %s");
