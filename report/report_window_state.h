#pragma once
// The report editor's state beside its controls and its shapes: the tool,
// what new shapes are made with, the drag under way, the picture file last
// written and whether the report changed since it was made, saved or loaded.
// A value made anew is the state of an editor made anew (StartCreate). The
// zoom factor and the picture's size are the zoom's, kept with the picture
// control.
//
// User-interface thread only, as the editor.

#include "report/shape_mod.h"

#include <QString>

#include <cstdint>

// The editor's tools; the values are their order in the tool group.
enum TTypeShape : uint8_t {
  shpNone,
  shpMove,
  shpText,
  shpRectangle,
  shpRoundrect,
  shpEllipse,
  shpPoligon,
  shpPolyline
};

// The record new shapes copy before the default-properties dialog changed it:
// a solid black pen of 1, a solid white brush, an 18 x 9 "Arial" text "Text"
// of weight 300, upright and transparent, not fitted into its rectangle.
TShapeRec FirstNewShapeRec();

// What the default-properties dialog sets for the shapes made next.
struct TNewShapeDefaults {
  // The size of a new rectangle-like shape in picture units (a text's is six
  // times as wide and three times as high).
  long double ShapeRect_With = 10, ShapeRect_Height = 10;
  // The pixel grid new and dragged shapes snap to.
  int32_t ShapeRect_Alignment = 1;
  // The record a new shape copies.
  TShapeRec CurShapeRec = FirstNewShapeRec();
};

struct TReportWindowState {
  TTypeShape CurTypeShape = shpMove;
  TNewShapeDefaults NewShapes;
  // The selected shape is being dragged, held at (XOffset, YOffset) pixels
  // inside it.
  bool Drag = false;
  int32_t XOffset = 0, YOffset = 0;
  // The picture file last written beside the report, or read with it.
  QString FileNameBMPplane;
  // The report has changes that closing must ask about.
  bool isChange = false;
};
