// The report editor's state beside its controls, without a window: a state
// made anew is that of an editor made anew, with the record new shapes copy
// as the editor's start-up sets it.

#include "report/report_window_state.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

namespace report_window_state_test {
namespace {

TEST(ReportWindowState, AFreshStateIsThatOfANewEditor) {
  const TReportWindowState state;
  EXPECT_EQ(state.CurTypeShape, shpMove);
  EXPECT_FALSE(state.Drag);
  EXPECT_FALSE(state.isChange);
  EXPECT_EQ(state.NewShapes.ShapeRect_With, 10);
  EXPECT_EQ(state.NewShapes.ShapeRect_Height, 10);
  EXPECT_EQ(state.NewShapes.ShapeRect_Alignment, 1);

  // A solid black pen of 1, a solid white brush, an upright transparent
  // 18 x 9 "Arial" text "Text" of weight 300 without styles, not fitted.
  const TShapeRec& r = state.NewShapes.CurShapeRec;
  EXPECT_EQ(r.PenSize, 1);
  EXPECT_EQ(r.PenColor, static_cast<TColor>(0x000000));
  EXPECT_EQ(r.PenStyle, 0);
  EXPECT_EQ(r.BrushColor, static_cast<TColor>(0xFFFFFF));
  EXPECT_EQ(r.BrushStyle, 0);
  EXPECT_EQ(r.FontHeight, 18);
  EXPECT_EQ(r.FontWidth, 9);
  EXPECT_EQ(r.FontWeight, 300);
  EXPECT_EQ(r.FontEscapement, 0);
  EXPECT_FALSE(r.FontBold || r.FontUnderline || r.FontItalic || r.FontStrikeOut);
  EXPECT_TRUE(r.FontBKMode);
  EXPECT_EQ(r.FontFaceName, QStringLiteral("Arial"));
  EXPECT_EQ(r.FontStroka, QStringLiteral("Text"));
  EXPECT_FALSE(r.SizeTextInRect);
  EXPECT_EQ(r.CountPoly, 0);
  EXPECT_TRUE(r.PPoly.empty());
}

}  // namespace
}  // namespace report_window_state_test
