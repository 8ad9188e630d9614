/*
 * Paints the logo and the command pictures with canvas calls. Command pictures share one path:
 * DrawMainCommandPicture sizes a bitmap, floods it with the mask colour and lets DrawCommand build
 * the glyph from the small shape helpers. SetMainCommandPicture passes such a bitmap to one
 * button, while FillMenuImages makes one per command in enum order. The helpers share the canvas's
 * pen and brush and leave them as last set, so the order of calls decides both the colours and
 * what covers what.
 */
#include "project/main_form_pictures.h"

#include "platform/ui/button_pictures.h"
#include "platform/ui/buttons.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphics.h"
#include "platform/ui/image_list.h"
#include "project/main_form.h"

#include <vector>

namespace main_form_pictures {

// The pictures' background, made transparent in the list and on buttons.
constexpr TColor kMenuMask = ButtonPictureMask;
constexpr TColor kInk = RGB(0x20, 0x30, 0x48);
constexpr TColor kPaper = RGB(0xFA, 0xFA, 0xF2);
constexpr TColor kFolder = RGB(0xE8, 0xB8, 0x40);
constexpr TColor kDisk = RGB(0x30, 0x60, 0xB0);
constexpr TColor kSignal = RGB(0xD0, 0x30, 0x20);
constexpr TColor kGreen = RGB(0x20, 0x90, 0x40);

// Sets the pen and brush but draws nothing, so it must come before the shape it is meant for. One
// call can serve several shapes in a row. It also puts the brush back to solid after a clear one.
void Outline(TCanvas& c, TColor pen, TColor fill) {
  c.Pen()->SetColor(pen);
  c.Pen()->SetWidth(1);
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(fill);
}

// The pen keeps this colour afterwards, so a shape that follows needs its own Outline call. The
// brush is left alone.
void Line(TCanvas& c, TColor pen, int x1, int y1, int x2, int y2) {
  c.Pen()->SetColor(pen);
  c.Pen()->SetWidth(1);
  c.MoveTo(x1, y1);
  c.LineTo(x2, y2);
}

// A sheet of paper with a folded corner.
void Page(TCanvas& c, int left, int top, int right, int bottom) {
  Outline(c, kInk, kPaper);
  // The top right corner is cut off by 4 pixels and the two lines then draw the fold. For Page(c,
  // 2, 1, 13, 15) the cut runs from (9, 1) to (13, 5) and the fold's lines meet at (9, 5).
  c.Polygon({{left, top}, {right - 4, top}, {right, top + 4}, {right, bottom}, {left, bottom}});
  Line(c, kInk, right - 4, top, right - 4, top + 4);
  Line(c, kInk, right - 4, top + 4, right, top + 4);
}

void Folder(TCanvas& c) {
  Outline(c, kInk, kFolder);
  c.Polygon({{1, 3}, {6, 3}, {7, 5}, {14, 5}, {14, 13}, {1, 13}});
}

// The large rectangle comes first because its fill would cover the two smaller ones.
void Disk(TCanvas& c) {
  Outline(c, kInk, kDisk);
  c.Rectangle(1, 1, 15, 15);
  Outline(c, kInk, kPaper);
  c.Rectangle(4, 2, 12, 7);
  Outline(c, kInk, RGB(0xC0, 0xC0, 0xC8));
  c.Rectangle(4, 10, 12, 15);
}

// A radar trace: a short wiggle across the picture at row y.
void Wiggle(TCanvas& c, TColor pen, int left, int right, int y) {
  // The pen width is not set here: callers draw a Folder or Disk first, whose Outline leaves it at
  // 1.
  c.Pen()->SetColor(pen);
  c.MoveTo(left, y);
  // The phase follows the absolute x, not the distance from left. With y = 9, columns 4 and 5 lie
  // at 7, columns 6 and 7 at 11, and so on.
  for (int x = left + 1; x <= right; ++x) c.LineTo(x, y + ((x % 4) < 2 ? -2 : 2));
}

void Window(TCanvas& c, int left, int top, int right, int bottom) {
  Outline(c, kInk, kPaper);
  c.Rectangle(left, top, right, bottom);
  // Pen and brush share one colour here, so the 3 pixel title bar also paints over the top of the
  // ink frame.
  Outline(c, kDisk, kDisk);
  c.Rectangle(left, top, right, top + 3);
}

// Expects a background already filled with the mask colour. A command without a case would leave
// that background bare. Within a case later shapes cover earlier ones.
void DrawCommand(TCanvas& c, TMainCommand command) {
  switch (command) {
    case TMainCommand::CreateProject:
      Page(c, 2, 1, 13, 15);
      Line(c, kGreen, 5, 9, 11, 9);
      Line(c, kGreen, 8, 6, 8, 12);
      break;
    case TMainCommand::OpenProject: Folder(c); break;
    case TMainCommand::SaveProject: Disk(c); break;
    case TMainCommand::SaveProjectAs:
      Disk(c);
      // Two parallel strokes one pixel apart make the diagonal look thicker.
      Line(c, kSignal, 9, 14, 15, 8);
      Line(c, kSignal, 10, 14, 15, 9);
      break;
    case TMainCommand::CopyProject:
      Page(c, 1, 1, 10, 11);
      // Drawn second, so its paper fill hides the lower right part of the first page.
      Page(c, 5, 5, 14, 15);
      break;
    case TMainCommand::CloseProject:
      Page(c, 2, 1, 13, 15);
      Line(c, kSignal, 5, 6, 10, 11);
      Line(c, kSignal, 10, 6, 5, 11);
      break;
    case TMainCommand::OpenProfile:
      Folder(c);
      Wiggle(c, kSignal, 3, 12, 9);
      break;
    case TMainCommand::AddSite:
      Line(c, kInk, 3, 1, 3, 15);
      Outline(c, kInk, kGreen);
      c.Polygon({{4, 2}, {13, 5}, {4, 8}});
      break;
    case TMainCommand::CreateProfile:
      Line(c, kInk, 1, 13, 13, 3);
      Outline(c, kSignal, kSignal);
      c.Polygon({{14, 2}, {9, 3}, {13, 7}});
      break;
    case TMainCommand::CreateCircleProfile:
      Outline(c, kInk, kMenuMask);
      // Outline has just made the brush solid, so the style is cleared after it to leave the
      // circle unfilled. The next Outline makes it solid again for the arrowhead.
      c.Brush()->SetStyle(bsClear);
      c.Ellipse(1, 1, 15, 15);
      Outline(c, kSignal, kSignal);
      c.Polygon({{13, 4}, {10, 1}, {15, 1}});
      break;
    case TMainCommand::SaveProfile:
      Disk(c);
      Wiggle(c, kSignal, 2, 14, 8);
      break;
    case TMainCommand::SaveProfileAs:
      Disk(c);
      Wiggle(c, kSignal, 2, 14, 8);
      Line(c, kGreen, 10, 14, 15, 9);
      break;
    case TMainCommand::ToDXF:
      Page(c, 2, 1, 13, 15);
      Line(c, kInk, 4, 12, 8, 5);
      Line(c, kInk, 8, 5, 11, 12);
      Line(c, kInk, 4, 12, 11, 12);
      break;
    case TMainCommand::ToKMZ:
      Outline(c, kInk, RGB(0x80, 0xC0, 0xF0));
      c.Ellipse(1, 1, 15, 15);
      Line(c, kGreen, 2, 8, 14, 8);
      Line(c, kGreen, 8, 2, 8, 14);
      break;
    case TMainCommand::MarkersToCSV:
      Outline(c, kInk, kPaper);
      c.Rectangle(1, 2, 15, 14);
      // Rows fall at y = 5, 8 and 11.
      for (int y = 5; y < 14; y += 3) Line(c, kInk, 1, y, 14, y);
      Line(c, kInk, 6, 2, 6, 13);
      break;
    case TMainCommand::New3dView:
      Outline(c, kInk, RGB(0xA0, 0xD0, 0xA0));
      c.Polygon({{2, 5}, {6, 1}, {14, 1}, {14, 10}, {10, 14}, {2, 14}});
      Line(c, kInk, 2, 5, 10, 5);
      Line(c, kInk, 10, 5, 14, 1);
      Line(c, kInk, 10, 5, 10, 14);
      break;
    case TMainCommand::Cascade:
      Window(c, 1, 1, 11, 10);
      Window(c, 5, 5, 15, 15);
      break;
    case TMainCommand::ArrangeIcons:
      Outline(c, kInk, kFolder);
      // Four 5 pixel squares, with their top left corners at 2 or 9 in each direction.
      for (int y : {2, 9})
        for (int x : {2, 9}) c.Rectangle(x, y, x + 5, y + 5);
      break;
    case TMainCommand::MinimizeAll:
      Outline(c, kInk, kDisk);
      for (int y : {4, 8, 12}) c.Rectangle(2, y, 14, y + 2);
      break;
    case TMainCommand::TileVertically:
      Window(c, 1, 1, 8, 15);
      Window(c, 8, 1, 15, 15);
      break;
    case TMainCommand::TileHorizontally:
      Window(c, 1, 1, 15, 8);
      Window(c, 1, 8, 15, 15);
      break;
    case TMainCommand::About:
      Outline(c, kDisk, kDisk);
      c.Ellipse(1, 1, 15, 15);
      Outline(c, kPaper, kPaper);
      c.Rectangle(7, 7, 9, 12);
      c.Rectangle(7, 4, 9, 6);
      break;
  }
}

}  // namespace main_form_pictures

// The caller owns the returned bitmap.
std::unique_ptr<TBitmap> MakePlanningLogo() {
  auto logo = std::make_unique<TBitmap>();
  logo->SetPixelFormat(pf24bit);
  logo->SetSize(PlanningLogoWidth, PlanningLogoHeight);
  TCanvas& canvas = *logo->Canvas();
  canvas.Brush()->SetColor(RGB(0x30, 0x38, 0x40));
  canvas.FillRect(Rect(0, 0, PlanningLogoWidth, PlanningLogoHeight));
  // A base line with its profiles across it, as a site lies on the plan.
  canvas.Pen()->SetWidth(2);
  canvas.Pen()->SetColor(RGB(0xF2, 0xB1, 0x34));
  canvas.MoveTo(6, 32);
  canvas.LineTo(36, 8);
  canvas.Pen()->SetWidth(1);
  canvas.Pen()->SetColor(RGB(0x9A, 0xC8, 0xE4));
  for (int k = 0; k < 5; ++k) {
    // The centres go from (9, 30) to (33, 10), 6 right and 5 up each time, which keeps them close
    // to the base line: at x = 33 that line is at about y = 10.4. Each stroke falls to the right
    // while the base line rises, so they cross.
    const int x = 9 + k * 6, y = 30 - k * 5;
    canvas.MoveTo(x - 4, y - 5);
    canvas.LineTo(x + 4, y + 5);
  }
  // With a clear brush the text gets no filled box behind it.
  canvas.Brush()->SetStyle(bsClear);
  canvas.Font()->SetName(QStringLiteral("Sans Serif"));
  canvas.Font()->SetSize(13);
  canvas.Font()->SetColor(RGB(0xF0, 0xF0, 0xF0));
  canvas.TextOut(42, 9, QStringLiteral("Vandrel"));
  return logo;
}

void DrawMainCommandPicture(TMainCommand command, TBitmap& bitmap) {
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(MenuImageSize, MenuImageSize);
  TCanvas& canvas = *bitmap.Canvas();
  // The bitmap comes from the caller and its canvas may hold another brush style, so solid is set
  // before the fill.
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(main_form_pictures::kMenuMask);
  canvas.FillRect(Rect(0, 0, MenuImageSize, MenuImageSize));
  main_form_pictures::DrawCommand(canvas, command);
  // A glyph's bottom-left pixel names its transparent colour.
  canvas.SetPixels(0, MenuImageSize - 1, main_form_pictures::kMenuMask);
  canvas.Flush();
}

void SetMainCommandPicture(TSpeedButton& button, TMainCommand command) {
  TBitmap glyph;
  DrawMainCommandPicture(command, glyph);
  button.Glyph()->Assign(glyph);
}

void FillMenuImages(TImageList& images) {
  images.SetSize(MenuImageSize, MenuImageSize);
  // Picture i belongs to command i only if the list is empty when the loop starts and the enum's
  // values run from 0 without gaps.
  for (int i = 0; i < MainCommandCount; ++i) {
    TBitmap picture;
    DrawMainCommandPicture(static_cast<TMainCommand>(i), picture);
    images.AddMasked(picture, main_form_pictures::kMenuMask);
  }
}
