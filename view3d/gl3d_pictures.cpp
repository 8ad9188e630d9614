/*
 * Draws the 3D window's button glyphs with canvas calls instead of loading images. A picture
 * starts as a square filled with the mask colour, one switch case draws the shape on it, and the
 * bottom-left pixel is then set back to the mask colour. The small helpers set pen and brush on
 * the shared canvas and these settings last until the next helper call, so each shape needs its
 * Pen or Fill call just before it. The cube views share one drawing and differ in the face they
 * fill.
 */
#include "view3d/gl3d_pictures.h"

#include "platform/ui/bitmap.h"
#include "platform/ui/button_pictures.h"
#include "platform/ui/buttons.h"
#include "platform/ui/canvas.h"

#include <vector>

namespace gl3d_pictures {
namespace {

// TColor holds blue, green and red from the high byte to the low one: 0x000000D0 is red, and
// 0x0000C0F0 is red F0 with green C0, an amber.
constexpr TColor kInk = 0x00303030;
constexpr TColor kRed = 0x000000D0;
constexpr TColor kGreen = 0x0000A000;
constexpr TColor kBlue = 0x00D00000;
constexpr TColor kFace = 0x0000C0F0;

// The clear brush leaves closed shapes unfilled, so later outlines do not cover what is already
// drawn.
void Pen(TCanvas& canvas, TColor colour, int width = 1) {
  canvas.Brush()->SetStyle(bsClear);
  canvas.Pen()->SetStyle(psSolid);
  canvas.Pen()->SetColor(colour);
  canvas.Pen()->SetWidth(width);
}

// Sets the width back to 1, which matters after a Pen call with width 2.
void Fill(TCanvas& canvas, TColor fill, TColor pen) {
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(fill);
  canvas.Pen()->SetStyle(psSolid);
  canvas.Pen()->SetColor(pen);
  canvas.Pen()->SetWidth(1);
}

void Line(TCanvas& canvas, int x1, int y1, int x2, int y2) {
  canvas.MoveTo(x1, y1);
  canvas.LineTo(x2, y2);
}

// The cube's front square and back square, joined.
struct TCube {
  // Both squares list their corners from the top left clockwise, so corner i of one joins corner i
  // of the other. The back square is the front one moved by (3, -3): (2, 5) becomes (5, 2).
  std::vector<TPoint> front{{2, 5}, {11, 5}, {11, 14}, {2, 14}};
  std::vector<TPoint> back{{5, 2}, {14, 2}, {14, 11}, {5, 11}};
};

// The face is filled before the edges are drawn, or it would cover them.
void DrawCube(TCanvas& canvas, const std::vector<TPoint>& filled) {
  const TCube cube;
  if (!filled.empty()) {
    Fill(canvas, kFace, kFace);
    canvas.Polygon(filled);
  }
  Pen(canvas, kInk);
  canvas.Polygon(cube.back);
  canvas.Polygon(cube.front);
  for (size_t i = 0; i < 4; ++i) Line(canvas, cube.front[i].X, cube.front[i].Y, cube.back[i].X, cube.back[i].Y);
}

void DrawArrowHead(TCanvas& canvas, std::vector<TPoint> head) {
  Fill(canvas, kInk, kInk);
  canvas.Polygon(head);
}

void Draw(T3DButtonPicture picture, TCanvas& canvas) {
  const TCube cube;
  switch (picture) {
    case p3DepthSlices: {
      const TColor layers[] = {kRed, kGreen, kBlue};
      for (int i = 0; i < 3; ++i) {
        Fill(canvas, layers[i], kInk);
        // The tops are 2, 6 and 10 and a layer reaches 3 further down, so the layers end at 5, 9
        // and 13 and do not overlap.
        const int y = 2 + i * 4;
        canvas.Polygon({{1, y + 3}, {5, y}, {15, y}, {11, y + 3}});
      }
      Pen(canvas, kInk);
      Line(canvas, 8, 15, 8, 13);
      break;
    }
    case p3Rotate:
      Pen(canvas, kBlue, 2);
      canvas.Ellipse(2, 3, 14, 14);
      // The mask-coloured rectangle cuts a gap into the ring. The arrow head comes after it, as it
      // reaches into the same area.
      Fill(canvas, ButtonPictureMask, ButtonPictureMask);
      canvas.Rectangle(9, 1, 16, 7);
      DrawArrowHead(canvas, {{7, 0}, {12, 3}, {7, 6}});
      Fill(canvas, kInk, kInk);
      canvas.Rectangle(7, 8, 9, 10);
      break;
    case p3Move:
      Pen(canvas, kInk);
      Line(canvas, 8, 2, 8, 14);
      Line(canvas, 2, 8, 14, 8);
      DrawArrowHead(canvas, {{8, 0}, {11, 3}, {5, 3}});
      DrawArrowHead(canvas, {{8, 15}, {5, 12}, {11, 12}});
      DrawArrowHead(canvas, {{0, 8}, {3, 5}, {3, 11}});
      DrawArrowHead(canvas, {{15, 8}, {12, 11}, {12, 5}});
      break;
    case p3ViewXStart: DrawCube(canvas, {cube.front[1], cube.back[1], cube.back[2], cube.front[2]}); break;
    case p3ViewXEnd: DrawCube(canvas, {cube.front[0], cube.back[0], cube.back[3], cube.front[3]}); break;
    case p3ViewYStart: DrawCube(canvas, {cube.front[3], cube.front[2], cube.back[2], cube.back[3]}); break;
    case p3ViewYEnd: DrawCube(canvas, {cube.front[0], cube.front[1], cube.back[1], cube.back[0]}); break;
    case p3ViewZStart: DrawCube(canvas, cube.back); break;
    case p3ViewZEnd: DrawCube(canvas, cube.front); break;
    case p3Isometric: {
      Fill(canvas, kFace, kInk);
      canvas.Polygon({{8, 1}, {15, 4}, {8, 7}, {1, 4}});
      Pen(canvas, kInk);
      canvas.Polygon({{1, 4}, {8, 7}, {8, 15}, {1, 12}});
      canvas.Polygon({{8, 7}, {15, 4}, {15, 12}, {8, 15}});
      break;
    }
  }
}

}  // namespace
}  // namespace gl3d_pictures

void Draw3DButtonPicture(T3DButtonPicture picture, TBitmap& bitmap) {
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(ButtonPictureSize, ButtonPictureSize);
  TCanvas& canvas = *bitmap.Canvas();
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(ButtonPictureMask);
  canvas.FillRect({0, 0, ButtonPictureSize, ButtonPictureSize});
  gl3d_pictures::Draw(picture, canvas);
  // The bottom-left pixel names the transparent colour, whatever was drawn there.
  canvas.SetPixels(0, ButtonPictureSize - 1, ButtonPictureMask);
  canvas.Flush();
}

void Set3DButtonPicture(TSpeedButton& button, T3DButtonPicture picture) {
  TBitmap glyph;
  Draw3DButtonPicture(picture, glyph);
  button.Glyph()->Assign(glyph);
}
