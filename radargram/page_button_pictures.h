#pragma once
// The pictures of the command buttons on the radargram window's Tools and
// Objects pages, drawn by the program: each button says by its picture what it
// does, its hint says it in words.
//
// Each picture is a 16 x 16 glyph on the mask colour, whose bottom-left pixel
// the buttons show transparent.
//
// Threads: user-interface thread only.

#include <cstdint>

class TBitmap;

inline constexpr int PageButtonPictureSize = 16;

enum TPageButtonPicture : uint8_t {
  // Tools page: the chain's commands.
  pbAddTool,        // a green plus
  pbRemoveTool,     // a red cross
  pbToolProperties, // three sliders
  pbExecuteTools,   // a green play triangle
  pbToolOptions,    // a menu with its drop-down arrow
  // Objects page: the marker tool bar.
  pbAddObjectMarker,  // the object marker's ringed cross with a plus
  pbAddSurfaceMarker, // the surface marker's yellow triangle on the ground line with a plus
  pbAddPolyLine,      // a polyline with its nodes and a plus
  pbDeleteMarker,     // a marker crossed out in red
};

void DrawPageButtonPicture(TPageButtonPicture picture, TBitmap& bitmap);
