#pragma once
// Report shapes: the stored description of a shape (TShapeRec), which the
// report file keeps and the shape control draws from. Geometry is in picture
// units (one pixel of the report's background picture at 100 % zoom).

#include "platform/ui/control_types.h"

#include <QString>

#include <cstdint>
#include <vector>

// The shape kinds; the values are the ones the report file stores.
enum TShapeModType : uint8_t {
  stRectangle,
  stSquare,
  stRoundRect,
  stRoundSquare,
  stEllipse,
  stCircle,
  stText,
  stPoligon,
  stPolyline,
  stRectangleCross,
  stCircleCross
};
constexpr int ShapeModTypeCount = 11;

struct TShapeRec {
  int32_t Num = 0;  // index in the editor's list, the drawing order
  TShapeModType ShapeType = stRectangle;
  int32_t Attach = 0;  // stored and read back, no behaviour
  // The rectangle in picture units; Wm, Hm follow it.
  long double Lm = 0, Tm = 0, Rm = 0, Bm = 0;
  long double Wm = 0, Hm = 0;
  int32_t PenSize = 0;
  TColor PenColor = 0;  // 0x00BBGGRR; for text equal to FontColor
  uint8_t PenStyle = 0;  // TPenStyle values 0..8
  TColor BrushColor = 0;  // for text the opaque background
  uint8_t BrushStyle = 0;  // TBrushStyle values 0..7
  int32_t CountPoly = 0;
  // The nodes of polygons and polylines, relative to (Lm, Tm).
  std::vector<TPoint> PPoly;
  // The control size the node set was last taken over at.
  int32_t Poly_Width = 0, Poly_Height = 0;
  TColor FontColor = 0;
  int32_t FontHeight = 0;  // text cell height in picture units
  int32_t FontWidth = 0;  // average character width in picture units
  int32_t FontWeight = 0;  // 700 bold, 300 otherwise
  int32_t FontEscapement = 0;  // whole degrees, counter-clockwise
  bool FontBold = false, FontUnderline = false, FontItalic = false, FontStrikeOut = false;
  bool FontBKMode = false;  // true: transparent text background
  QString FontFaceName;
  QString FontStroka;  // the text
  int32_t Text_W = 0, Text_H = 0;  // the text's size in pixels as last drawn
  bool SizeTextInRect = false;  // the text is fitted into the control
};

// The defaults a shape takes before it is read from a report file: num, a
// solid black pen of 1, a solid white brush, no nodes, a 12 x 6 transparent
// "Tahoma" text without styles. FontBold keeps its value.
void ResetShapeRec(TShapeRec& rec, int32_t num);
