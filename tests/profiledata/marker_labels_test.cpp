// The position lines and the pen-colour items that both programs' marker panels
// share.

#include "platform/ui/bitmap.h"
#include "platform/ui/canvas.h"
#include "profiledata/marker_labels.h"

#include <gtest/gtest.h>

namespace marker_labels_test {

TEST(MarkerLabels, LinesShowTwoDecimalsWithAPoint) {
  struct Case {
    QString text, expected;
  };
  const Case cases[] = {
      {marker_labels::DistanceText(1.0L / 3), "Distance on profile 0.33 m"},
      {marker_labels::DistanceText(-2.505L), "Distance on profile -2.51 m"},
      {marker_labels::DepthText(0), "Depth 0.00 m"},
      {marker_labels::TimeText(123.456L), "Time 123.46 ns"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST(MarkerLabels, PenItemIsASevenPixelLineTwoPixelsInsideTheRow) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(60, 40);
  TCanvas& canvas = *bitmap.Canvas();
  canvas.Brush()->SetColor(clWhite);
  canvas.FillRect(Rect(0, 0, 60, 40));
  // A row from y 10 to 27 (middle 10 + 17 div 2 = 18), x 5 to 45.
  const TRect row = Rect(5, 10, 45, 27);
  canvas.Brush()->SetColor(clYellow);
  marker_labels::DrawPenColorItem(canvas, clBlue, row);

  auto at = [&](int x, int y) { return canvas.Pixels(x, y); };
  // The line: 7 rows centred on 18, from x 7 up to (not through) x 43.
  for (int y = 15; y <= 21; ++y) {
    EXPECT_EQ(at(10, y), clBlue) << y;
    EXPECT_EQ(at(40, y), clBlue) << y;
  }
  EXPECT_EQ(at(25, 14), clYellow);
  EXPECT_EQ(at(25, 22), clYellow);
  // Ends: the line starts 2 pixels inside the left edge and stops 2 inside the right.
  EXPECT_EQ(at(6, 18), clYellow);
  EXPECT_EQ(at(7, 18), clBlue);
  EXPECT_EQ(at(42, 18), clBlue);
  EXPECT_EQ(at(43, 18), clYellow);
  // The rest of the row is cleared with the brush, outside it nothing is touched.
  EXPECT_EQ(at(6, 11), clYellow);
  EXPECT_EQ(at(25, 9), clWhite);
  EXPECT_EQ(at(25, 27), clWhite);
  EXPECT_EQ(canvas.Pen()->Width(), 1);
}

}  // namespace marker_labels_test
