#pragma once
// The pictures of the programs' command buttons, drawn by the programs: each
// button says by its picture what it does, its hint says it in words. One
// catalogue for both programs, so that a command shows the same picture
// wherever it is offered (the markers of the radargram window and of the
// plan's strips, the zoom of the plan and of the report editor).
//
// Each picture is a 16 x 16 glyph on the mask colour, whose bottom-left pixel
// the buttons show transparent.
//
// Threads: user-interface thread only.

#include "platform/ui/control_types.h"

#include <cstdint>

class TBitBtn;
class TBitmap;
class TSpeedButton;

inline constexpr int ButtonPictureSize = 16;
inline constexpr TColor ButtonPictureMask = 0x00FF00FF;

enum TButtonPicture : uint8_t {
  // A processing chain's commands.
  pbAddTool,        // a green plus
  pbRemoveTool,     // a red cross
  pbToolProperties, // three sliders
  pbExecuteTools,   // a green play triangle
  pbToolOptions,    // a menu with its drop-down arrow
  // The marker tools of a radargram.
  pbAddObjectMarker,  // the object marker's ringed cross with a plus
  pbAddSurfaceMarker, // the surface marker's yellow triangle on the ground line with a plus
  pbAddPolyLine,      // a polyline with its nodes and a plus
  pbDeleteMarker,     // a marker crossed out in red
  pbSelect,           // the arrow pointer
  // Views.
  pbZoomIn,       // a magnifier with a plus
  pbZoomOut,      // a magnifier with a minus
  pbZoomWidth,    // a double arrow across under a magnifier
  pbZoomHeight,   // a double arrow up and down beside a magnifier
  pbZoomAll,      // a frame with arrows out to its corners
  pbZoomSelected, // a magnifier over a red line
  pbAxisResize,   // two axes with arrows along them
  pbActualSize,   // "1:1"
  // Pictures and documents.
  pbOpenPicture,       // a landscape with a green plus
  pbPictureProperties, // a landscape with a ruler along it
  pbClearPicture,      // a landscape crossed out in red
  pbCreatePicture,     // a landscape
  pbPrint,             // a printer with its sheet
  pbExportMetafile,    // a sheet with a drawn curve
  pbGeoReference,      // a globe with a pin
  pbRadargram,         // a radar trace with an arrow out
  pbResetMarkers,      // two measuring marks with a turning arrow
  // Shapes of a report.
  pbText,         // the letter A
  pbTextInRect,   // the letter A in a frame
  pbRectangle,    // a rectangle
  pbRoundRect,    // a rectangle with round corners
  pbEllipse,      // an ellipse
  pbPolygon,      // a closed figure
  pbPolyline,     // an open line with its nodes
};

void DrawButtonPicture(TButtonPicture picture, TBitmap& bitmap);
// The button's glyph becomes the picture (a tool button's too).
void SetButtonPicture(TSpeedButton& button, TButtonPicture picture);
void SetButtonPicture(TBitBtn& button, TButtonPicture picture);
