// TCanvas styles beyond the plain ones: hatched brushes, the alternate and user
// pen styles, and fonts with an average character width and an escapement.

#include "platform/ui/bitmap.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

#include <algorithm>
#include <string>

namespace ui_canvas_styles_test {
namespace {

// The tests draw on a 32-bit bitmap in one special brush, pen or font style at a time and read the
// result back pixel by pixel. Each test starts with Make, which paints the whole bitmap in the
// background colour; Ink, Back and InkBox then judge pixels by comparing them with the two colours
// here. Make leaves the brush solid in the background colour and does not touch the pen or the
// font, so a test sets its own style and colour afterwards.
constexpr TColor kBack = 0x00008000;
constexpr TColor kInk = 0x000000FF;

class CanvasStyles : public ::testing::Test {
protected:
  // May be called again within a test for a fresh picture. The brush is made solid before filling
  // because an earlier case may have left it hatched or clear, and old pixels would then show
  // through.
  void Make(int width, int height) {
    bitmap_.SetPixelFormat(pf32bit);
    bitmap_.SetSize(width, height);
    canvas_ = bitmap_.Canvas();
    canvas_->Brush()->SetStyle(bsSolid);
    canvas_->Brush()->SetColor(kBack);
    canvas_->FillRect(Rect(0, 0, width, height));
  }
  bool Ink(int x, int y) { return canvas_->Pixels(x, y) == kInk; }
  bool Back(int x, int y) { return canvas_->Pixels(x, y) == kBack; }

  // The bounding box of every pixel that is not the background.
  TRect InkBox() {
    // Starts inside out, so the first pixel found sets all four sides: a lone pixel at (3, 5)
    // gives 3, 5, 4, 6, with right and bottom exclusive. If nothing was drawn, Right stays below
    // Left. Blended edge pixels count too, as they differ from the background.
    TRect box{bitmap_.Width(), bitmap_.Height(), -1, -1};
    for (int y = 0; y < bitmap_.Height(); ++y)
      for (int x = 0; x < bitmap_.Width(); ++x)
        if (!Back(x, y)) {
          box.Left = std::min(box.Left, x);
          box.Top = std::min(box.Top, y);
          box.Right = std::max(box.Right, x + 1);
          box.Bottom = std::max(box.Bottom, y + 1);
        }
    return box;
  }

  TBitmap bitmap_;
  TCanvas* canvas_ = nullptr;
};

TEST_F(CanvasStyles, HatchedBrushesDrawTheirLinesAndLeaveTheGaps) {
  struct Case {
    TBrushStyle style;
    // Whether the pattern repeats when moved by one pixel this way.
    bool alongX, alongY, alongDown, alongUp;
  };
  // Horizontal lines look the same one pixel to the right, and a diagonal running down to the
  // right repeats at (x + 1, y + 1). The crossed patterns repeat in none of the four directions.
  const Case cases[] = {
      {bsHorizontal, true, false, false, false}, {bsVertical, false, true, false, false},
      {bsFDiagonal, false, false, true, false},  {bsBDiagonal, false, false, false, true},
      {bsCross, false, false, false, false},     {bsDiagCross, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    Make(32, 32);
    canvas_->Brush()->SetStyle(c.style);
    canvas_->Brush()->SetColor(kInk);
    canvas_->FillRect(Rect(0, 0, 32, 32));
    int ink = 0, back = 0;
    bool sameX = true, sameY = true, sameDown = true, sameUp = true;
    // The outer ring is skipped because each pixel is compared with neighbours one step right,
    // down and up, which must stay within 0 to 31.
    for (int y = 1; y < 31; ++y)
      for (int x = 1; x < 31; ++x) {
        const bool here = Ink(x, y);
        ASSERT_TRUE(here || Back(x, y)) << "a gap keeps what was there at " << x << "," << y;
        (here ? ink : back) += 1;
        // One mismatch clears a flag for good, so a flag still set means that the whole inner area
        // repeats that way.
        sameX &= here == Ink(x + 1, y);
        sameY &= here == Ink(x, y + 1);
        sameDown &= here == Ink(x + 1, y + 1);
        sameUp &= here == Ink(x + 1, y - 1);
      }
    EXPECT_GT(ink, 30);
    EXPECT_GT(back, ink);
    EXPECT_EQ(sameX, c.alongX);
    EXPECT_EQ(sameY, c.alongY);
    EXPECT_EQ(sameDown, c.alongDown);
    EXPECT_EQ(sameUp, c.alongUp);
  }
  // The cross hatches hold full rows and columns, or both diagonals.
  Make(32, 32);
  canvas_->Brush()->SetStyle(bsCross);
  canvas_->Brush()->SetColor(kInk);
  canvas_->FillRect(Rect(0, 0, 32, 32));
  int fullRows = 0, fullColumns = 0;
  for (int i = 0; i < 32; ++i) {
    // Swapping the coordinates tests row i and column i in the same pass; a single gap pixel rules
    // either out.
    bool row = true, column = true;
    for (int j = 0; j < 32; ++j) {
      row &= Ink(j, i);
      column &= Ink(i, j);
    }
    fullRows += row;
    fullColumns += column;
  }
  EXPECT_GE(fullRows, 2);
  EXPECT_GE(fullColumns, 2);
}

TEST_F(CanvasStyles, HatchedFiguresKeepTheirOutline) {
  Make(40, 40);
  canvas_->Pen()->SetColor(clWhite);
  canvas_->Brush()->SetStyle(bsVertical);
  canvas_->Brush()->SetColor(kInk);
  canvas_->Rectangle(0, 0, 40, 40);
  int inkColumns = 0;
  // Columns 0 and 39 belong to the outline and are left out. Rows 5 and 20 must agree, since a
  // vertical hatch does not change down a column.
  for (int x = 1; x < 39; ++x) {
    EXPECT_EQ(canvas_->Pixels(x, 0), clWhite);
    inkColumns += Ink(x, 20);
    EXPECT_EQ(Ink(x, 20), Ink(x, 5)) << x;
  }
  EXPECT_GT(inkColumns, 2);
  EXPECT_LT(inkColumns, 20);
}

TEST_F(CanvasStyles, AlternatePenSetsEveryOtherPixelAndUserStyleIsSolidWithoutAPattern) {
  Make(20, 4);
  canvas_->Pen()->SetColor(kInk);
  canvas_->Pen()->SetStyle(psAlternate);
  canvas_->MoveTo(0, 1);
  canvas_->LineTo(20, 1);
  std::string alternate;
  for (int x = 0; x < 20; ++x) alternate += Ink(x, 1) ? 'P' : '.';
  EXPECT_EQ(alternate, "P.P.P.P.P.P.P.P.P.P.");

  // Has to come before SetDashPattern: this part needs a pen that has no pattern yet. Each line
  // gets its own row, so earlier ink cannot be mistaken for it.
  canvas_->Pen()->SetStyle(psUserStyle);
  canvas_->MoveTo(0, 2);
  canvas_->LineTo(20, 2);
  std::string user;
  for (int x = 0; x < 20; ++x) user += Ink(x, 2) ? 'P' : '.';
  EXPECT_EQ(user, std::string(20, 'P'));
  // Three pixels on and two off make a period of five, so the 20 pixels hold exactly four periods,
  // starting with a dash.
  canvas_->Pen()->SetDashPattern({3, 2});
  canvas_->MoveTo(0, 3);
  canvas_->LineTo(20, 3);
  user.clear();
  for (int x = 0; x < 20; ++x) user += Ink(x, 3) ? 'P' : '.';
  EXPECT_EQ(user, "PPP..PPP..PPP..PPP..");
}

TEST_F(CanvasStyles, AverageWidthStretchesTheGlyphs) {
  Make(400, 60);
  canvas_->Brush()->SetStyle(bsClear);
  canvas_->Font()->SetColor(kInk);
  canvas_->Font()->SetSize(-20);
  const QString text = QStringLiteral("MWMWMW");
  const int natural = canvas_->TextWidth(text);
  const int height = canvas_->TextHeight(text);
  canvas_->TextOut(4, 4, text);
  const TRect plain = InkBox();
  ASSERT_GT(plain.Width(), 20);

  Make(400, 60);
  canvas_->Brush()->SetStyle(bsClear);
  canvas_->Font()->SetColor(kInk);
  canvas_->Font()->SetSize(-20);
  // Taken before the average width is set, so it gives the natural one. The setting is a width in
  // pixels and not a factor: twice the natural average should double the text.
  const QFont probe = canvas_->Font()->ToQFont();
  canvas_->Font()->SetAverageWidth(2 * QFontMetrics(probe).averageCharWidth());
  EXPECT_NEAR(canvas_->TextWidth(text), 2 * natural, 1);
  EXPECT_EQ(canvas_->TextHeight(text), height);
  canvas_->TextOut(4, 4, text);
  const TRect wide = InkBox();
  EXPECT_NEAR(wide.Width(), 2 * plain.Width(), 4);
  // Top and bottom must stay put, as only the horizontal direction is stretched.
  EXPECT_NEAR(wide.Top, plain.Top, 1);
  EXPECT_NEAR(wide.Bottom, plain.Bottom, 1);
  EXPECT_EQ(canvas_->PenPos(), (TPoint{4 + canvas_->TextWidth(text), 4}));
}

TEST_F(CanvasStyles, EscapementTurnsTheTextAboutItsOrigin) {
  struct Case {
    int tenths;
    // Where the ink lies from the origin (100, 100): sign of its extent in x and y.
    int dx, dy;
  };
  // Angles are tenths of a degree, counter-clockwise. At 900 the text runs upwards and the glyphs'
  // down side faces right, so the ink lies at larger x and smaller y than the origin.
  const Case cases[] = {{0, 1, 1}, {900, 1, -1}, {1800, -1, -1}, {2700, -1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tenths);
    Make(200, 200);
    canvas_->Brush()->SetStyle(bsClear);
    canvas_->Font()->SetColor(kInk);
    canvas_->Font()->SetSize(-16);
    canvas_->Font()->SetEscapement(c.tenths);
    const QString text = QStringLiteral("HHHHHHHH");
    const int width = canvas_->TextWidth(text);
    const int height = canvas_->TextHeight(text);
    canvas_->TextOut(100, 100, text);
    const TRect box = InkBox();
    ASSERT_GT(box.Right, box.Left);
    const bool alongX = c.tenths == 0 || c.tenths == 1800;
    // The long side follows the base line.
    EXPECT_GT(alongX ? box.Width() : box.Height(), width - 10);
    EXPECT_LE(alongX ? box.Height() : box.Width(), height);
    // One pixel of slack about the origin at 100. Right and Bottom are exclusive, so 101 still
    // admits ink on pixel 100 itself.
    if (c.dx > 0) {
      EXPECT_GE(box.Left, 99);
    } else {
      EXPECT_LE(box.Right, 101);
    }
    if (c.dy > 0) {
      EXPECT_GE(box.Top, 99);
    } else {
      EXPECT_LE(box.Bottom, 101);
    }
  }
}

}  // namespace
}  // namespace ui_canvas_styles_test
