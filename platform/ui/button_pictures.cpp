/*
 * Draws the pictures of tool buttons with canvas calls on a small 24-bit bitmap. DrawButtonPicture
 * fills the bitmap with the mask colour, has Draw paint the chosen picture over it, and then sets
 * the pixel that names the transparent colour; SetButtonPicture assigns the result to a button's
 * glyph. Solid and Outline leave their brush and pen on the canvas, and each shape is painted with
 * what was set last, so the order of calls matters. Coordinates are fixed numbers on a grid of
 * about 16 by 16 and do not scale with ButtonPictureSize.
 */
#include "platform/ui/button_pictures.h"

#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/canvas.h"

#include <vector>

// Not anonymous: the toolkit's files are compiled in batches, and these
// helpers' names are common ones.
namespace button_pictures {

// A TColor holds blue, green and red from the high byte down: kRed has its value in the lowest
// byte, kBlue in the third.
constexpr TColor kInk = 0x00303030;
constexpr TColor kGreen = 0x0000A000;
constexpr TColor kRed = 0x000000D0;
constexpr TColor kBlue = 0x00D00000;
constexpr TColor kYellow = 0x0000FFFF;
constexpr TColor kSheet = 0x00FFFFFF;
constexpr TColor kSlider = 0x00A06000;
constexpr TColor kGlass = 0x00F0E0C0;
constexpr TColor kSky = 0x00F0C080;
constexpr TColor kHill = 0x0030A050;
constexpr TColor kSun = 0x0000C0F0;
constexpr TColor kGrey = 0x00A0A0A0;
constexpr TColor kSea = 0x00E0A040;

// Sets all the brush and pen properties used here, so nothing is left over from the shape before;
// the default width undoes a thick pen from Outline.
void Solid(TCanvas& canvas, TColor fill, TColor pen, int width = 1) {
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(fill);
  canvas.Pen()->SetStyle(psSolid);
  canvas.Pen()->SetColor(pen);
  canvas.Pen()->SetWidth(width);
}

// The clear brush leaves what is already drawn visible inside the shape.
void Outline(TCanvas& canvas, TColor pen, int width) {
  canvas.Brush()->SetStyle(bsClear);
  canvas.Pen()->SetStyle(psSolid);
  canvas.Pen()->SetColor(pen);
  canvas.Pen()->SetWidth(width);
}

void Line(TCanvas& canvas, int x1, int y1, int x2, int y2) {
  canvas.MoveTo(x1, y1);
  canvas.LineTo(x2, y2);
}

// A plus of arm `arm` around (x, y), two pixels thick.
void Plus(TCanvas& canvas, int x, int y, int arm) {
  Solid(canvas, kGreen, kGreen);
  // Right and bottom edges are exclusive: around (8, 8) with arm 6 this bar covers columns 7 and
  // 8, rows 2 to 13.
  canvas.FillRect({x - 1, y - arm, x + 1, y + arm});
  canvas.FillRect({x - arm, y - 1, x + arm, y + 1});
}

// Strokes the two diagonals of the box over what is there, so it is called after the thing it
// crosses out.
void Cross(TCanvas& canvas, int x1, int y1, int x2, int y2) {
  Outline(canvas, kRed, 3);
  Line(canvas, x1, y1, x2, y2);
  Line(canvas, x2, y1, x1, y2);
}

// The object marker as the markers tree draws it: a ring with a cross.
void ObjectMarker(TCanvas& canvas, TColor colour) {
  Outline(canvas, colour, 1);
  canvas.Ellipse(1, 3, 12, 14);
  Line(canvas, 6, 2, 6, 15);
  Line(canvas, 0, 8, 13, 8);
}

// A magnifier whose glass is centred at (6, 6) with its handle to the bottom right.
void Magnifier(TCanvas& canvas) {
  // The glass is filled and hides what lies under it; signs on the glass must be drawn afterwards.
  Solid(canvas, kGlass, kInk);
  canvas.Ellipse(1, 1, 12, 12);
  Outline(canvas, kInk, 3);
  Line(canvas, 10, 10, 15, 15);
}

// A double-headed arrow between (x1, y1) and (x2, y2), along one axis.
void DoubleArrow(TCanvas& canvas, int x1, int y1, int x2, int y2) {
  Outline(canvas, kBlue, 1);
  Line(canvas, x1, y1, x2, y2);
  Solid(canvas, kBlue, kBlue);
  // Anything not horizontal is treated as vertical. The first point must be the left or upper one,
  // or the heads would point inwards: from (0, 14) to (9, 14) the tips are at 0 and 9 and their
  // bases at 3 and 6.
  if (y1 == y2) {
    canvas.Polygon({{x1, y1}, {x1 + 3, y1 - 3}, {x1 + 3, y1 + 3}});
    canvas.Polygon({{x2, y2}, {x2 - 3, y2 - 3}, {x2 - 3, y2 + 3}});
  } else {
    canvas.Polygon({{x1, y1}, {x1 - 3, y1 + 3}, {x1 + 3, y1 + 3}});
    canvas.Polygon({{x2, y2}, {x2 - 3, y2 - 3}, {x2 + 3, y2 - 3}});
  }
}

// A picture of a landscape in the rectangle: sky, a hill and the sun.
void Landscape(TCanvas& canvas, int left, int top, int right, int bottom) {
  Solid(canvas, kSky, kInk);
  canvas.Rectangle(left, top, right, bottom);
  Solid(canvas, kHill, kHill);
  // The hill scales with the rectangle in whole pixels. For (0, 3, 12, 14) its points are (1, 12),
  // (4, 8), (8, 10), (10, 6) and (10, 12).
  canvas.Polygon({{left + 1, bottom - 2}, {left + (right - left) / 3, top + (bottom - top) / 2},
                  {left + (right - left) * 2 / 3, bottom - 4}, {right - 2, top + (bottom - top) / 3},
                  {right - 2, bottom - 2}});
  Solid(canvas, kSun, kSun);
  // The sun stays 4 pixels wide whatever the size of the rectangle.
  canvas.Ellipse(left + 2, top + 2, left + 6, top + 6);
}

// A sheet of paper with a folded corner.
void Sheet(TCanvas& canvas, int left, int top, int right, int bottom) {
  Solid(canvas, kSheet, kInk);
  // The top right corner is cut off by 4 pixels; the two lines below draw the fold.
  canvas.Polygon({{left, top}, {right - 4, top}, {right, top + 4}, {right, bottom}, {left, bottom}});
  Line(canvas, right - 4, top, right - 4, top + 4);
  Line(canvas, right - 4, top + 4, right, top + 4);
}

// The letter A standing on row `bottom` between `left` and `right`.
void LetterA(TCanvas& canvas, int left, int top, int right, int bottom) {
  Outline(canvas, kInk, 2);
  const int middle = (left + right) / 2;
  canvas.Polyline({{left, bottom}, {middle, top}, {right, bottom}});
  // The crossbar lies 2 rows below half height and ends inside the legs. For (2, 2, 13, 14) middle
  // is 7, so the bar runs from 2 + 2 + 1 = 5 to 13 - 3 - 1 = 9 on row 10.
  Line(canvas, left + (middle - left) / 2 + 1, (top + bottom) / 2 + 2, right - (right - middle) / 2 - 1,
       (top + bottom) / 2 + 2);
}

// Small square nodes at the points.
void Nodes(TCanvas& canvas, const std::vector<TPoint>& points) {
  Solid(canvas, kInk, kInk);
  // Squares of 3 x 3 pixels with the point in the centre.
  for (const TPoint p : points) canvas.FillRect({p.X - 1, p.Y - 1, p.X + 2, p.Y + 2});
}

// A measuring mark: a small frame with a cross.
void MeasureMark(TCanvas& canvas, int x, int y) {
  Outline(canvas, kRed, 1);
  // With the exclusive right and bottom edges the frame is 7 pixels wide and high, centred on (x,
  // y).
  canvas.Rectangle(x - 3, y - 3, x + 4, y + 4);
  Line(canvas, x - 3, y, x + 4, y);
  Line(canvas, x, y - 3, x, y + 4);
}

// Later shapes in a case cover earlier ones. A value without a case draws nothing and leaves the
// bitmap in the mask colour.
void Draw(TButtonPicture picture, TCanvas& canvas) {
  switch (picture) {
    case pbAddTool:
      Plus(canvas, 8, 8, 6);
      break;
    case pbRemoveTool:
      Cross(canvas, 3, 3, 12, 12);
      break;
    case pbToolProperties:
      Solid(canvas, kInk, kInk);
      for (int y : {3, 8, 13}) canvas.FillRect({1, y, 15, y + 1});
      // Each slider is centred on its rail and painted over it: rows 1 to 5 around 3, 6 to 10
      // around 8, 11 to 15 around 13.
      Solid(canvas, kSlider, kInk);
      canvas.Rectangle(9, 1, 13, 6);
      canvas.Rectangle(3, 6, 7, 11);
      canvas.Rectangle(7, 11, 11, 16);
      break;
    case pbExecuteTools:
      Solid(canvas, kGreen, kInk);
      canvas.Polygon({{4, 1}, {14, 8}, {4, 14}});
      break;
    case pbToolOptions:
      Solid(canvas, kSheet, kInk);
      canvas.Rectangle(1, 1, 11, 10);
      Solid(canvas, kInk, kInk);
      for (int y : {3, 5, 7}) canvas.FillRect({3, y, 9, y + 1});
      canvas.Polygon({{8, 11}, {15, 11}, {11, 15}});
      break;
    case pbAddObjectMarker:
      ObjectMarker(canvas, kBlue);
      // Drawn last, so that the plus lies over the marker where the two meet in the upper right.
      Plus(canvas, 12, 3, 3);
      break;
    case pbAddSurfaceMarker:
      Solid(canvas, kInk, kInk);
      canvas.FillRect({1, 13, 15, 15});
      Solid(canvas, kYellow, kInk);
      canvas.Polygon({{2, 2}, {12, 2}, {7, 12}});
      Plus(canvas, 12, 3, 3);
      break;
    case pbAddPolyLine:
      Outline(canvas, kRed, 2);
      canvas.Polyline({{1, 13}, {5, 6}, {9, 11}, {13, 4}});
      // Marks just the inner bends; the end points stay bare, unlike in pbPolyline.
      Nodes(canvas, {{5, 6}, {9, 11}});
      Plus(canvas, 12, 12, 3);
      break;
    case pbDeleteMarker:
      ObjectMarker(canvas, kInk);
      Cross(canvas, 3, 3, 13, 13);
      break;
    case pbSelect:
      Solid(canvas, kSheet, kInk);
      canvas.Polygon({{3, 1}, {3, 13}, {6, 10}, {9, 15}, {11, 14}, {8, 9}, {12, 9}});
      break;
    case pbZoomIn:
      Magnifier(canvas);
      // Magnifier leaves the pen 3 wide from its handle; the sign on the glass needs a thin one.
      Outline(canvas, kInk, 1);
      Line(canvas, 4, 6, 9, 6);
      Line(canvas, 6, 4, 6, 9);
      break;
    case pbZoomOut:
      Magnifier(canvas);
      Outline(canvas, kInk, 1);
      Line(canvas, 4, 6, 9, 6);
      break;
    case pbZoomWidth:
      Magnifier(canvas);
      DoubleArrow(canvas, 0, 14, 9, 14);
      break;
    case pbZoomHeight:
      Magnifier(canvas);
      DoubleArrow(canvas, 14, 0, 14, 8);
      break;
    case pbZoomAll:
      Outline(canvas, kInk, 1);
      canvas.Rectangle(4, 4, 12, 12);
      Outline(canvas, kBlue, 1);
      for (const TPoint c : {TPoint{0, 0}, TPoint{15, 0}, TPoint{0, 15}, TPoint{15, 15}}) {
        // The signs point inwards from the corner. For (15, 0) dx is -1 and dy is 1, so the shaft
        // ends at (11, 4) and the head's strokes at (12, 0) and (15, 3).
        const int dx = c.X == 0 ? 1 : -1, dy = c.Y == 0 ? 1 : -1;
        Line(canvas, c.X, c.Y, c.X + 4 * dx, c.Y + 4 * dy);
        Line(canvas, c.X, c.Y, c.X + 3 * dx, c.Y);
        Line(canvas, c.X, c.Y, c.X, c.Y + 3 * dy);
      }
      break;
    case pbZoomSelected:
      Outline(canvas, kRed, 2);
      Line(canvas, 2, 10, 10, 2);
      // The glass covers most of the red stroke just drawn, so a shorter one follows on top of it.
      Magnifier(canvas);
      Outline(canvas, kRed, 2);
      Line(canvas, 4, 8, 9, 3);
      break;
    case pbAxisResize:
      Outline(canvas, kInk, 1);
      Line(canvas, 3, 1, 3, 13);
      Line(canvas, 3, 12, 15, 12);
      DoubleArrow(canvas, 5, 14, 14, 14);
      // The upright arrow's heads reach 3 pixels to either side, from x = -2, so their left part
      // falls outside the bitmap.
      DoubleArrow(canvas, 1, 2, 1, 11);
      Outline(canvas, kGreen, 2);
      canvas.Polyline({{5, 9}, {8, 5}, {11, 7}, {14, 3}});
      break;
    case pbActualSize:
      Solid(canvas, kInk, kInk);
      // Two upright bars, each with a small flag at its upper left, form the digits of "1:1"; the
      // squares after the loop are the colon.
      for (const int x : {2, 11}) {
        canvas.FillRect({x, 3, x + 2, 13});
        canvas.FillRect({x - 1, 4, x, 6});
      }
      canvas.FillRect({7, 5, 9, 7});
      canvas.FillRect({7, 10, 9, 12});
      break;
    case pbOpenPicture:
      Landscape(canvas, 0, 3, 12, 14);
      Plus(canvas, 12, 4, 4);
      break;
    case pbPictureProperties:
      Landscape(canvas, 0, 0, 16, 11);
      Solid(canvas, kYellow, kInk);
      canvas.Rectangle(0, 11, 16, 16);
      Outline(canvas, kInk, 1);
      // Ticks stand at x = 3, 6, 9, 12 and 15; the even ones, 6 and 12, are long and reach to row
      // 15, the others to 13.
      for (int x = 3; x < 16; x += 3) Line(canvas, x, 11, x, x % 2 == 0 ? 15 : 13);
      break;
    case pbClearPicture:
      Landscape(canvas, 0, 2, 14, 14);
      Cross(canvas, 4, 4, 14, 14);
      break;
    case pbCreatePicture:
      Landscape(canvas, 0, 2, 16, 14);
      break;
    case pbPrint:
      Solid(canvas, kSheet, kInk);
      canvas.Rectangle(4, 1, 12, 7);
      // The body overlaps the foot of the first sheet, and the second sheet is then laid over the
      // body, so paper seems to pass through.
      Solid(canvas, kGrey, kInk);
      canvas.Rectangle(1, 6, 15, 12);
      Solid(canvas, kSheet, kInk);
      canvas.Rectangle(4, 10, 12, 15);
      Solid(canvas, kGreen, kGreen);
      canvas.FillRect({12, 7, 14, 9});
      break;
    case pbExportMetafile:
      Sheet(canvas, 2, 1, 14, 15);
      Outline(canvas, kBlue, 2);
      canvas.Polyline({{4, 12}, {6, 6}, {9, 10}, {12, 4}});
      break;
    case pbGeoReference:
      Solid(canvas, kSea, kInk);
      canvas.Ellipse(0, 2, 14, 16);
      Outline(canvas, kGreen, 1);
      Line(canvas, 1, 9, 13, 9);
      // The brush is still clear from Outline, so this narrow ellipse is a bare curve and the sea
      // colour stays visible inside it.
      canvas.Ellipse(4, 2, 10, 16);
      Solid(canvas, kRed, kInk);
      canvas.Ellipse(9, 0, 15, 6);
      Outline(canvas, kInk, 1);
      Line(canvas, 12, 6, 12, 9);
      break;
    case pbRadargram:
      Outline(canvas, kInk, 1);
      canvas.Polyline({{3, 0}, {3, 3}, {6, 5}, {0, 8}, {5, 10}, {2, 12}, {3, 16}});
      Outline(canvas, kBlue, 2);
      Line(canvas, 7, 8, 14, 8);
      Solid(canvas, kBlue, kBlue);
      canvas.Polygon({{15, 8}, {11, 4}, {11, 12}});
      break;
    case pbResetMarkers:
      MeasureMark(canvas, 4, 4);
      MeasureMark(canvas, 11, 11);
      Outline(canvas, kGreen, 2);
      canvas.Polyline({{3, 10}, {3, 13}, {6, 14}});
      canvas.Polyline({{12, 5}, {12, 2}, {9, 1}});
      break;
    case pbText:
      LetterA(canvas, 2, 2, 13, 14);
      break;
    case pbTextInRect:
      Outline(canvas, kBlue, 1);
      // The frame takes the whole grid, so the letter gets a smaller box than in pbText.
      canvas.Rectangle(0, 0, 16, 16);
      LetterA(canvas, 3, 3, 12, 13);
      break;
    case pbRectangle:
      Solid(canvas, kSheet, kInk);
      // pbRoundRect and pbEllipse use the same box, which keeps the three shapes equal in size.
      canvas.Rectangle(1, 3, 15, 13);
      break;
    case pbRoundRect:
      Solid(canvas, kSheet, kInk);
      canvas.RoundRect(1, 3, 15, 13, 6, 6);
      break;
    case pbEllipse:
      Solid(canvas, kSheet, kInk);
      canvas.Ellipse(1, 3, 15, 13);
      break;
    case pbPolygon:
      Solid(canvas, kSheet, kInk);
      canvas.Polygon({{1, 12}, {5, 2}, {10, 6}, {14, 2}, {13, 14}});
      break;
    case pbPolyline:
      Outline(canvas, kInk, 1);
      canvas.Polyline({{1, 13}, {5, 4}, {10, 10}, {14, 2}});
      // Nodes come after the line so that the squares sit on top of its points.
      Nodes(canvas, {{1, 13}, {5, 4}, {10, 10}, {14, 2}});
      break;
  }
}

}  // namespace button_pictures

void DrawButtonPicture(TButtonPicture picture, TBitmap& bitmap) {
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(ButtonPictureSize, ButtonPictureSize);
  TCanvas& canvas = *bitmap.Canvas();
  // Pixels a picture does not paint keep the mask colour and so count as transparent. The fill
  // also covers whatever the bitmap held before.
  button_pictures::Solid(canvas, ButtonPictureMask, ButtonPictureMask);
  canvas.FillRect({0, 0, ButtonPictureSize, ButtonPictureSize});
  button_pictures::Draw(picture, canvas);
  // The bottom-left pixel names the transparent colour, whatever was drawn there.
  canvas.SetPixels(0, ButtonPictureSize - 1, ButtonPictureMask);
  canvas.Flush();
}

namespace button_pictures {

// The glyph is replaced at once, so the button shows the picture once.
template <typename TGlyphButton>
void ShowOn(TGlyphButton& button, TButtonPicture picture) {
  // Lives until the end of this function, so the button's glyph must not depend on it after
  // Assign.
  TBitmap glyph;
  DrawButtonPicture(picture, glyph);
  button.Glyph()->Assign(glyph);
}

}  // namespace button_pictures

// Both overloads share the template, which asks nothing of a button but a Glyph() that can be
// assigned a bitmap.
void SetButtonPicture(TSpeedButton& button, TButtonPicture picture) { button_pictures::ShowOn(button, picture); }

void SetButtonPicture(TBitBtn& button, TButtonPicture picture) { button_pictures::ShowOn(button, picture); }
