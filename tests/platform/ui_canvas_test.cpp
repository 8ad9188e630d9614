// TCanvas on a 32-bit bitmap: the platform's drawing rules (end points left out,
// exclusive right and bottom edges), focus frames, bitmaps drawn and stretched.

#include "platform/ui/bitmap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The tests draw on a small bitmap and compare rows of it, spelled as one letter per pixel, with
// the exact pixels each call should cover. SetUp sets the pen and brush colours but fills nothing,
// so the tests rely on a new bitmap reading as the background colour. Several draw more than once
// on the same canvas, and pen, brush and position carry over from step to step. The last test
// needs text measurement only and does without the fixture.
constexpr TColor kBack = 0x000000;
constexpr TColor kPen = 0xFFFFFF;
constexpr TColor kFill = 0x0000FF;

class UiCanvas : public ::testing::Test {
protected:
  void SetUp() override {
    bitmap_.SetPixelFormat(pf32bit);
    bitmap_.SetSize(16, 12);
    // Fetched once. The text tests resize the bitmap later and go on using this pointer, along
    // with the colours set here.
    canvas_ = bitmap_.Canvas();
    canvas_->Pen()->SetColor(kPen);
    canvas_->Brush()->SetColor(kFill);
  }

  // One character per pixel of row y from x0 to x1 inclusive: '.' background,
  // 'P' pen, 'F' fill, '?' other.
  std::string Row(int y, int x0, int x1) {
    std::string s;
    for (int x = x0; x <= x1; ++x) {
      const TColor c = canvas_->Pixels(x, y);
      // A blended or unexpected colour shows as '?', and so does a position outside the bitmap,
      // where Pixels gives -1.
      s += c == kBack ? '.' : c == kPen ? 'P' : c == kFill ? 'F' : '?';
    }
    return s;
  }

  TBitmap bitmap_;
  TCanvas* canvas_ = nullptr;
};

TEST_F(UiCanvas, LinesLeaveOutTheirEndPoint) {
  canvas_->MoveTo(2, 3);
  // Covers columns 2 to 7: from column 1 that reads as one dot, six pen pixels and two dots. The
  // pen position still moves to the end point.
  canvas_->LineTo(8, 3);
  EXPECT_EQ(Row(3, 1, 9), ".PPPPPP..");
  EXPECT_EQ(canvas_->PenPos(), (TPoint{8, 3}));
  // Continuing from there: the corner is drawn once by the second line.
  canvas_->LineTo(8, 6);
  // Column 8 was left out by the first line and is now the start of the second, which covers rows
  // 3 to 5.
  EXPECT_EQ(Row(3, 8, 8), "P");
  EXPECT_EQ(Row(5, 8, 8), "P");
  EXPECT_EQ(Row(6, 8, 8), ".");
  canvas_->MoveTo(4, 9);
  canvas_->LineTo(4, 9);
  EXPECT_EQ(Row(9, 4, 4), ".") << "a line of no length draws nothing";
}

TEST_F(UiCanvas, DashPatternInPixelsForAnyPenWidth) {
  // Dash and gap of 2 x width pixels, as a geometric pen draws them.
  const struct {
    int width;
    const char* row;
  } cases[] = {{1, "PP..PP..PP..PP"}, {2, "PPPP....PPPP.."}};
  for (const auto& c : cases) {
    // Wipes the previous case's line, whose dashes would otherwise fill gaps in this one.
    canvas_->Brush()->SetColor(kBack);
    canvas_->FillRect(Rect(0, 0, 16, 12));
    canvas_->Pen()->SetWidth(c.width);
    // The lengths are pixels, not multiples of the pen width. For width 2 the pattern is {4, 4},
    // giving four on, four off, four on and two off over 14 pixels; counted in pen widths, the
    // dashes would be eight long.
    canvas_->Pen()->SetDashPattern({2 * c.width, 2 * c.width});
    canvas_->MoveTo(0, 5);
    canvas_->LineTo(14, 5);
    EXPECT_EQ(Row(5, 0, 13), c.row) << c.width;
  }
  canvas_->Pen()->SetDashPattern({});
  canvas_->MoveTo(0, 9);
  canvas_->LineTo(14, 9);
  EXPECT_EQ(Row(9, 0, 13), "PPPPPPPPPPPPPP") << "an empty pattern draws the style again";
}

TEST_F(UiCanvas, RectanglesCoverLeftToRightMinusOne) {
  // Covers columns 2 to 6 and rows 2 to 5. The outline lies inside those bounds and leaves columns
  // 3 to 5 of rows 3 and 4 for the fill.
  canvas_->Rectangle(2, 2, 7, 6);
  EXPECT_EQ(Row(1, 1, 8), "........");
  EXPECT_EQ(Row(2, 1, 8), ".PPPPP..");
  EXPECT_EQ(Row(3, 1, 8), ".PFFFP..");
  EXPECT_EQ(Row(4, 1, 8), ".PFFFP..");
  EXPECT_EQ(Row(5, 1, 8), ".PPPPP..");
  EXPECT_EQ(Row(6, 1, 8), "........");

  canvas_->FillRect(Rect(10, 2, 13, 4));
  EXPECT_EQ(Row(2, 9, 14), ".FFF..");
  EXPECT_EQ(Row(3, 9, 14), ".FFF..");
  EXPECT_EQ(Row(4, 9, 14), "......");

  // FrameRect draws with the brush and not the pen, so the brush takes the pen's colour to read as
  // 'P'. The frame is one pixel wide and leaves its inside alone.
  canvas_->Brush()->SetColor(kPen);
  canvas_->FrameRect(Rect(9, 7, 13, 11));
  EXPECT_EQ(Row(7, 9, 13), "PPPP.");
  EXPECT_EQ(Row(8, 9, 13), "P..P.");
  EXPECT_EQ(Row(10, 9, 13), "PPPP.");

  canvas_->Brush()->SetStyle(bsClear);
  canvas_->FillRect(Rect(0, 0, 16, 12));
  EXPECT_EQ(Row(0, 0, 3), "....") << "a clear brush fills nothing";
}

TEST_F(UiCanvas, PolygonsAreOutlinedAndFilled) {
  // Unlike a rectangle's right and bottom, the corners given are themselves drawn: row 9 is
  // outlined from column 1 to 9. The last corner is joined to the first without repeating it.
  canvas_->Polygon({{5, 1}, {1, 5}, {1, 9}, {9, 9}, {9, 5}});
  EXPECT_EQ(Row(1, 4, 6), ".P.");
  EXPECT_EQ(Row(7, 0, 10), ".PFFFFFFFP.");
  EXPECT_EQ(Row(9, 0, 10), ".PPPPPPPPP.");
}

TEST_F(UiCanvas, FocusFrameInvertsEveryOtherBorderPixelAndUndoesItself) {
  canvas_->FillRect(Rect(0, 0, 16, 12));
  canvas_->DrawFocusRect(Rect(0, 0, 6, 4));
  // kFill inverted is 0xFFFF00.
  std::string top;
  // Of the top edge, columns 0 to 5, the even ones are inverted; column 6 is past the rectangle.
  // The side pixels checked below also have an even x + y.
  for (int x = 0; x < 7; ++x) top += canvas_->Pixels(x, 0) == 0xFFFF00 ? 'I' : canvas_->Pixels(x, 0) == kFill ? 'F' : '?';
  EXPECT_EQ(top, "IFIFIFF");
  EXPECT_EQ(canvas_->Pixels(0, 2), 0xFFFF00);
  EXPECT_EQ(canvas_->Pixels(5, 1), 0xFFFF00);
  EXPECT_EQ(canvas_->Pixels(2, 2), kFill) << "the inside stays";
  // Inverting the same pixels again restores them, so a frame is removed by drawing it a second
  // time.
  canvas_->DrawFocusRect(Rect(0, 0, 6, 4));
  for (int y = 0; y < 4; ++y) EXPECT_EQ(Row(y, 0, 6), "FFFFFFF");
}

TEST_F(UiCanvas, PixelsOutsideTheSurfaceAreInvalid) {
  // No colour from 0 to 0xFFFFFF equals -1, so the result cannot be mistaken for a pixel.
  EXPECT_EQ(canvas_->Pixels(-1, 0), -1);
  EXPECT_EQ(canvas_->Pixels(16, 0), -1);
  EXPECT_EQ(canvas_->Pixels(0, 12), -1);
  canvas_->SetPixels(40, 40, kPen);  // clipped, no harm
  EXPECT_EQ(canvas_->Pixels(15, 11), kBack);
}

TEST_F(UiCanvas, StretchDrawRepeatsEachSourcePixel) {
  TBitmap strip;
  strip.SetPixelFormat(pf8bit);
  strip.SetSize(4, 1);
  TMaxLogPalette log;
  log.palNumEntries = 4;
  log.palPalEntry[0] = {10, 0, 0, 0};
  log.palPalEntry[1] = {20, 0, 0, 0};
  log.palPalEntry[2] = {30, 0, 0, 0};
  log.palPalEntry[3] = {40, 0, 0, 0};
  strip.SetPalette(CreatePalette(log));
  // In an 8-bit bitmap each byte is an index into the palette, so the four pixels show reds 10,
  // 20, 30 and 40.
  for (int i = 0; i < 4; ++i) strip.ScanLine(0)[i] = static_cast<uint8_t>(i);

  // Four source pixels fill columns 2 to 9, two each: x / 2 maps offsets 0 and 1 to red 10, and 2
  // and 3 to red 20. Exact equality rules out smoothing between them.
  canvas_->StretchDraw(Bounds(2, 3, 8, 2), strip);
  for (int y : {3, 4}) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(canvas_->Pixels(2 + x, y), RGB(static_cast<uint8_t>(10 * (1 + x / 2)), 0, 0));
  }
  EXPECT_EQ(canvas_->Pixels(10, 3), kBack);
  EXPECT_EQ(canvas_->Pixels(2, 5), kBack);

  canvas_->Draw(0, 10, strip);
  EXPECT_EQ(canvas_->Pixels(3, 10), RGB(40, 0, 0));
  EXPECT_EQ(canvas_->Pixels(4, 10), kBack);
}

TEST_F(UiCanvas, CopyRectScalesAPartOfAnotherCanvas) {
  TBitmap other;
  other.SetPixelFormat(pf24bit);
  other.SetSize(4, 4);
  other.Canvas()->SetPixels(1, 1, kPen);
  // The source part is 2 by 2 with the one white pixel at its top left. Doubled in size, that
  // pixel becomes the 2 by 2 block at the origin.
  canvas_->CopyRect(Rect(0, 0, 4, 4), *other.Canvas(), Rect(1, 1, 3, 3));
  EXPECT_EQ(Row(0, 0, 4), "PP...");
  EXPECT_EQ(Row(1, 0, 4), "PP...");
  EXPECT_EQ(Row(2, 0, 4), ".....");
}

TEST_F(UiCanvas, TextOutFillsItsBoxWithTheBrushAndMovesThePen) {
  const int width = canvas_->TextWidth("Wg");
  const int height = canvas_->TextHeight("Wg");
  ASSERT_GT(width, 0);
  ASSERT_GT(height, 0);
  // Leaves room around the text placed at (1, 1), so that the pixels just left, right and below
  // its box can be read.
  bitmap_.SetSize(width + 4, height + 4);
  canvas_->TextOut(1, 1, "Wg");
  EXPECT_EQ(canvas_->PenPos(), (TPoint{1 + width, 1}));
  EXPECT_EQ(canvas_->Pixels(1, 1), kFill) << "the box starts with the brush colour";
  EXPECT_EQ(canvas_->Pixels(0, 1), kBack);
  EXPECT_EQ(canvas_->Pixels(1 + width, 1), kBack);
  EXPECT_EQ(canvas_->Pixels(1, 1 + height), kBack);
  bool inked = false;
  for (int y = 1; y < 1 + height && !inked; ++y)
    for (int x = 1; x < 1 + width && !inked; ++x) inked = canvas_->Pixels(x, y) != kFill;
  EXPECT_TRUE(inked) << "the glyphs are drawn over the box";
}

TEST_F(UiCanvas, TextRectDrawsNothingOutsideItsRectangleAndKeepsThePen) {
  const int width = canvas_->TextWidth("WWW");
  const int height = canvas_->TextHeight("WWW");
  bitmap_.SetSize(width + 8, height + 8);
  // With a solid brush the background would be painted too, and the counts below could not tell
  // glyphs from box.
  canvas_->Brush()->SetStyle(bsClear);
  canvas_->Font()->SetColor(kPen);
  canvas_->SetPenPos(TPoint{3, 4});
  // The text starts at (2, 2); only a 5-pixel wide band of it may show.
  const TRect clip = Rect(4, 2, 9, 2 + height);
  canvas_->TextRect(clip, 2, 2, "WWW");
  EXPECT_EQ(canvas_->PenPos(), (TPoint{3, 4}));
  int inside = 0, outside = 0;
  for (int y = 0; y < bitmap_.Height(); ++y)
    for (int x = 0; x < bitmap_.Width(); ++x) {
      if (canvas_->Pixels(x, y) == kBack) continue;
      const bool in = x >= clip.Left && x < clip.Right && y >= clip.Top && y < clip.Bottom;
      ++(in ? inside : outside);
    }
  EXPECT_GT(inside, 0);
  EXPECT_EQ(outside, 0);

  // The same text unclipped reaches beyond the band.
  canvas_->TextOut(2, 2, "WWW");
  // Columns 10 to width are width - 9 pixels, so the text must be wider than nine. Ink there
  // proves that the rectangle, not a short text, kept the outside empty.
  EXPECT_NE(Row(2 + height / 2, 10, width), std::string(static_cast<size_t>(width - 9), '.'));
}

}  // namespace

// A name too long for its room keeps its start and end around an ellipsis and
// fits the room; one that fits stays whole; no room leaves the ellipsis.
TEST(UiCanvasText, TextElidedInMiddleKeepsBothEndsWithinTheWidth) {
  TBitmap bitmap;
  TCanvas& canvas = *bitmap.Canvas();
  const QString name = QStringLiteral("survey_north_line_0001_final.dezo");
  const int whole = canvas.TextWidth(name);
  EXPECT_EQ(canvas.TextElidedInMiddle(name, whole), name);
  // The first width is one pixel too small, the least shortage that forces a cut.
  for (const int width : {whole - 1, whole / 2, whole / 4}) {
    const QString shown = canvas.TextElidedInMiddle(name, width);
    EXPECT_LE(canvas.TextWidth(shown), width) << width;
    // Must hold before the split: without an ellipsis, section would return the whole text as the
    // start.
    ASSERT_TRUE(shown.contains(QChar(0x2026))) << width;
    const QString start = shown.section(QChar(0x2026), 0, 0), end = shown.section(QChar(0x2026), 1);
    EXPECT_TRUE(name.startsWith(start) && name.endsWith(end)) << shown.toStdString();
    EXPECT_LE(std::abs(start.size() - end.size()), 1) << shown.toStdString();
    // Needed because startsWith also accepts an empty start.
    EXPECT_GT(start.size(), 0) << width;
  }
  EXPECT_EQ(canvas.TextElidedInMiddle(name, 0), QString(QChar(0x2026)));
}
