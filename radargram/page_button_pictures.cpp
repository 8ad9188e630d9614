/*
 * Paints one button glyph into a bitmap supplied by the caller. DrawPageButtonPicture sizes the
 * bitmap and floods it with the mask colour, Draw paints the chosen glyph over that, and the
 * corner pixel is restored last. The canvas's brush and pen are the state the helpers share: Solid
 * and Outline set both, and whatever is drawn next uses them, so each group of shapes has to
 * choose its style first.
 */
#include "radargram/page_button_pictures.h"

#include "platform/ui/bitmap.h"
#include "platform/ui/canvas.h"

namespace {

constexpr int kSize = PageButtonPictureSize;
// Shown transparent: the glyph's bottom-left pixel keeps it.
constexpr TColor kMask = 0x00FF00FF;
constexpr TColor kInk = 0x00303030;
constexpr TColor kGreen = 0x0000A000;
// TColor keeps red in the lowest byte and blue in the third, so 0x000000D0 is red; in RRGGBB order
// kRed and kBlue would swap.
constexpr TColor kRed = 0x000000D0;
constexpr TColor kBlue = 0x00D00000;
constexpr TColor kYellow = 0x0000FFFF;
constexpr TColor kSheet = 0x00FFFFFF;
constexpr TColor kSlider = 0x00A06000;

void Solid(TCanvas& canvas, TColor fill, TColor pen, int width = 1) {
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(fill);
  canvas.Pen()->SetStyle(psSolid);
  canvas.Pen()->SetColor(pen);
  canvas.Pen()->SetWidth(width);
}

// The clear brush leaves the inside of a closed shape untouched, so the ring of ObjectMarker stays
// see-through.
void Outline(TCanvas& canvas, TColor pen, int width) {
  canvas.Brush()->SetStyle(bsClear);
  canvas.Pen()->SetStyle(psSolid);
  canvas.Pen()->SetColor(pen);
  canvas.Pen()->SetWidth(width);
}

// A plus of arm `arm` around (x, y), two pixels thick.
void Plus(TCanvas& canvas, int x, int y, int arm) {
  Solid(canvas, kGreen, kGreen);
  // Right and bottom edges are exclusive: Plus(canvas, 8, 8, 6) fills columns 7 and 8 over rows 2
  // to 13.
  canvas.FillRect({x - 1, y - arm, x + 1, y + arm});
  canvas.FillRect({x - arm, y - 1, x + arm, y + 1});
}

void Cross(TCanvas& canvas, int x1, int y1, int x2, int y2) {
  Outline(canvas, kRed, 3);
  canvas.MoveTo(x1, y1);
  canvas.LineTo(x2, y2);
  canvas.MoveTo(x2, y1);
  canvas.LineTo(x1, y2);
}

// The object marker as the markers tree draws it: a ring with a cross.
void ObjectMarker(TCanvas& canvas, TColor colour) {
  Outline(canvas, colour, 1);
  // The ring spans columns 1 to 11 and rows 3 to 13, which centres it on (6, 8), where the two
  // lines cross; they reach one pixel beyond it on each side.
  canvas.Ellipse(1, 3, 12, 14);
  canvas.MoveTo(6, 2);
  canvas.LineTo(6, 15);
  canvas.MoveTo(0, 8);
  canvas.LineTo(13, 8);
}

void Draw(TPageButtonPicture picture, TCanvas& canvas) {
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
      // The sliders come after the lines to cover them; each is five rows high and centred on its
      // line, such as rows 1 to 5 around y = 3.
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
      // Drawn last to lie over the marker; arm 3 around (12, 3) fills columns 9 to 14 and rows 0
      // to 5, inside the glyph.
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
      Solid(canvas, kInk, kInk);
      // Only the two inner corners get a 3 x 3 node; the one at (5, 6) fills columns 4 to 6 and
      // rows 5 to 7.
      for (const TPoint p : {TPoint{5, 6}, TPoint{9, 11}}) canvas.FillRect({p.X - 1, p.Y - 1, p.X + 2, p.Y + 2});
      Plus(canvas, 12, 12, 3);
      break;
    case pbDeleteMarker:
      ObjectMarker(canvas, kInk);
      Cross(canvas, 3, 3, 13, 13);
      break;
  }
}

}  // namespace

void DrawPageButtonPicture(TPageButtonPicture picture, TBitmap& bitmap) {
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(kSize, kSize);
  TCanvas& canvas = *bitmap.Canvas();
  Solid(canvas, kMask, kMask);
  canvas.FillRect({0, 0, kSize, kSize});
  Draw(picture, canvas);
  // The bottom-left pixel names the transparent colour, whatever was drawn there.
  canvas.SetPixels(0, kSize - 1, kMask);
  canvas.Flush();
}
