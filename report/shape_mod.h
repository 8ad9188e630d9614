#pragma once
// Report shapes: the stored description of a shape (TShapeRec), which the
// report file keeps, and the shape control TShapeMod, which draws it, answers
// hit tests and edits the nodes of polygons and polylines. Geometry is in
// picture units (one pixel of the report's background picture at 100 % zoom);
// the host's zoom K turns units into screen pixels: pixels = round(units x K).
// Every rounding halves to even.
//
// Threads: user-interface thread only.

#include "platform/ui/custom_control.h"
#include "platform/ui/graphics.h"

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

// value rounded to a multiple of step: half a step rounds toward zero
// ((7, 2) gives 6), negative values mirror positive ones ((-8, 5) gives -5).
// A step below 1 leaves the value as it is.
int SnapToGrid(int value, int step);

// Puts `font` on the canvas at a cell height of `pixels` (the line height the
// canvas measures), whatever the face's own line spacing.
void SetCellHeight(TCanvas& canvas, TFont& font, int pixels);

// degrees as an angle of one turn, 0 to 359: the same direction, computed in
// 64 bits so that a record's angle of any size converts without overflow.
int32_t DegreesWithinTurn(int64_t degrees);

class TShapeMod;

// What a shape needs of the window it lies in: the zoom, the scroll positions
// of the picture area, and the grips that show the selection. The report
// editor and the background-picture dialog implement it.
class IShapeHost {
public:
  // K: screen pixels per picture unit.
  virtual long double KMashtab() const = 0;
  virtual int HorzScrollPosition() const = 0;
  virtual int VertScrollPosition() const = 0;
  // The shape moved or changed size: the grips are placed around it again.
  virtual void GripsFollow(TShapeMod& shape) = 0;
  // The grid step, in pixels, that moved polygon nodes snap to; 1: none.
  virtual int NodeGridStep() const { return 1; }

protected:
  ~IShapeHost() = default;
};

// Where a shape lies in picture units: the record's rectangle, or for a
// polygon or polyline with nodes the rectangle its nodes span (they are kept
// relative to Lm, Tm, and the control may be larger while they are edited).
struct TShapeExtent {
  long double Left = 0, Top = 0, Right = 0, Bottom = 0;
};
TShapeExtent ShapeExtent(const TShapeRec& rec);

// The extremes of a node set (ResizeRectForPolyPoint).
struct TPolyExtremes {
  int MaxX = 0;
  int MinX = 0;
  int MinY = 0;
  int MaxY = 0;
};

// A shape of a report: a windowless control of the picture area that draws
// its record. The owner frees it. Without a host the zoom is 1, the scroll
// positions 0, nodes snap to no grid and no grips follow.
class TShapeMod : public TGraphicControl {
public:
  // 65 x 65 with a triangle (16, 48), (32, 16), (48, 48) centred in it.
  explicit TShapeMod(TComponent* AOwner, IShapeHost* host = nullptr);
  ~TShapeMod() override;

  IShapeHost* Host() const { return host_; }
  void SetHost(IShapeHost* host) { host_ = host; }

  // The shape's pen, brush and font; setting one copies it. Any change
  // repaints the shape.
  TPen* Pen() { return &FPen; }
  void SetPen(const TPen& value);
  TBrush* Brush() { return &FBrush; }
  void SetBrush(const TBrush& value);
  TFont* Font() { return &FFont; }
  void SetFont(const TFont& value);

  // The kind drawn; the report editor keeps it equal to ShapeRec.ShapeType.
  TShapeModType Shape() const { return FShape; }
  void SetShape(TShapeModType value);
  // The selection flag (the frame of kinds 9 and 10).
  bool VisibleRect() const { return FVisibleRect; }
  void SetVisibleRect(bool value);

  // The record defaults used before a shape is read from a report file.
  void ResetShapeRec(int32_t num);
  // Pen and brush (and for text the font) from the record.
  void RefreshPropertyCanvas();

  // The drawing Paint does, onto canvas: the control's own canvas, or with
  // isDrawWithXY set a foreign one at the shape's position.
  void PaintOnCanvas(TCanvas& canvas);
  // Makes the canvas font of a text shape at the zoom: plain (FontHeight and
  // FontWidth) or fitted into the control; the point size to store back.
  int MakeTextFont(TCanvas& canvas, bool fit);

  // Node editing; X, Y are picture units relative to (Lm, Tm).
  void AddXYPolyPoint(int dx, int dy);
  // Moves the nodes so that their smallest coordinates are 0 and sizes the
  // control to them; the extremes before the move. An empty node set changes
  // nothing and gives zeros.
  TPolyExtremes ResizeRectForPolyPoint();
  // With really, scales the nodes from (Poly_Width, Poly_Height) to the
  // control's size; in any case that size becomes the reference size.
  void ResizePoly(bool really);
  // Turns the nodes about the control's centre by the direction (dX, dY).
  void SpinPoly(int dX, int dY);
  // Turns the text to the direction (dX, dY): the escapement in degrees.
  void SpinText(int dX, int dY);
  void SelectNearPoint(int X, int Y);
  void SetModeEditPolyPoint(int X, int Y, bool forceMove);
  void RunEditPolyPoint(int X, int Y);
  // Whether (X, Y) lies on the segment from node i to node j.
  bool AtLine(int i, int j, int Y, int X) const;

  // The record's rectangle from the control's bounds and the host's scroll
  // positions and zoom.
  void ReCalcM();
  // Hit-test distance of a point in picture units; 10000 for a miss.
  int GetDeltaToShape(long double X, long double Y) const;
  // The pixel offset of a picture-unit point from the shape's corner.
  TPoint GetInsideCoord(long double X, long double Y) const;

  int SelectPoint0 = -1;
  int SelectPoint1 = -1;
  TShapeRec ShapeRec;
  int PredWidth = 0;
  int PredHeight = 0;
  // Every drawing of a text shape rebuilds its font from the record.
  bool isFontSizeChange = true;
  // 0 none, 1 add at an end, 2 delete, 3 insert, 4 move.
  int EditingPolyPoint = 0;
  // The next drawing goes to a foreign canvas at (Left, Top); cleared by it.
  bool isDrawWithXY = false;

protected:
  void Paint() override;
  // A size change does nothing by itself.
  void Resize() override {}

private:
  long double K() const;
  void StyleChanged();
  void DrawNodeMarks(TCanvas& canvas, const std::vector<TPoint>& nodes);
  void DropFirstRepeatedNode();
  void SyncCount() { ShapeRec.CountPoly = static_cast<int32_t>(ShapeRec.PPoly.size()); }

  IShapeHost* host_ = nullptr;
  TPen FPen;
  TBrush FBrush;
  TFont FFont;
  TShapeModType FShape = stRectangle;
  bool FVisibleRect = false;
};

// The shape's font object as its record describes it: its colour, size
// round(FontHeight x 3 / 4) points, styles and face (kept when the record has
// none).
TFont ShapeRecordFont(TShapeMod& shape);
// A font chosen in the font dialog, into the record: FontHeight =
// round(size x 4 / 3), FontWidth = round(FontHeight / 2), the styles, FontWeight
// 700 when bold else 300, and the face. The colour is left as it was.
void TakeChosenFont(TShapeRec& r, const TFont& font);
// The styles of a font into the record, FontWeight 700 when bold else 300, and
// its face.
void TakeFontStyleAndFace(TShapeRec& r, const TFont& font);

