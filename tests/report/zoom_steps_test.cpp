// The zoom the report editor and the background's measuring dialog share: each
// window's scroll step, fitting to the screen, the picture control's size and
// the texts, against values worked out by hand from the windows' rules.

#include "report/zoom_steps.h"

#include <gtest/gtest.h>

namespace zoom_steps_test {
namespace {

TEST(ZoomSteps, EachWindowMovesItsScrollBarsByItsOwnStep) {
  struct Case {
    const char* what;
    TZoomStep step;
    int position, visible;
    int expected;
  };
  const Case cases[] = {
      // Measuring dialog, out: position div 2 - panel div 4.
      {"measure out", MeasureZoomOut, 300, 200, 100},
      {"measure out, odd", MeasureZoomOut, 301, 203, 100},
      {"measure out, clamped", MeasureZoomOut, 50, 400, 0},
      // Measuring dialog, in: position x 2 + panel div 2.
      {"measure in", MeasureZoomIn, 300, 200, 700},
      {"measure in, odd", MeasureZoomIn, 301, 203, 703},
      {"measure in, from 0", MeasureZoomIn, 0, 200, 100},
      // Report editor, out: position div 2 - half the visible size.
      {"report out", ReportZoomOut, 300, 200, 50},
      {"report out, odd", ReportZoomOut, 301, 203, 49},
      {"report out, clamped", ReportZoomOut, 100, 200, 0},
      // Report editor, in: position x 2 - half the visible size.
      {"report in", ReportZoomIn, 300, 200, 500},
      {"report in, odd", ReportZoomIn, 301, 203, 501},
      {"report in, clamped", ReportZoomIn, 30, 200, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ScrollAfterStep(c.position, c.visible, c.step), c.expected) << c.what;

  for (const TZoomStep& in : {MeasureZoomIn, ReportZoomIn}) {
    EXPECT_EQ(ZoomAfterStep(1.0L, in), 2.0L);
    EXPECT_EQ(ZoomAfterStep(0.375L, in), 0.75L);
  }
  // Zoom Out has no lower limit.
  for (const TZoomStep& out : {MeasureZoomOut, ReportZoomOut}) {
    EXPECT_EQ(ZoomAfterStep(1.0L, out), 0.5L);
    long double k = 1;
    for (int i = 0; i < 40; ++i) k = ZoomAfterStep(k, out);
    EXPECT_EQ(k, 1.0L / (1LL << 40));
  }
}

TEST(ZoomSteps, FitToScreenLeavesAMarginAndNeverReachesZero) {
  struct Case {
    const char* what;
    int visibleW, visibleH, pictureW, pictureH;
    long double zoom;
    const char* caption;
  };
  const Case cases[] = {
      {"wide picture", 508, 408, 1000, 500, 0.5L, "Zoom: 50%"},
      {"tall picture", 408, 208, 200, 400, 0.5L, "Zoom: 50%"},
      {"small picture grows", 208, 1008, 100, 100, 2.0L, "Zoom: 200%"},
      {"area of the margin alone", 8, 408, 1000, 500, 1.0L / 1000, "Zoom: 0%"},
      {"area smaller than its margin", 4, 4, 100, 400, 1.0L / 400, "Zoom: 0%"},
      {"empty picture counts as a pixel", 108, 58, 0, 0, 50.0L, "Zoom: 5000%"},
  };
  for (const Case& c : cases) {
    const long double k = FitZoom(c.visibleW, c.visibleH, c.pictureW, c.pictureH);
    EXPECT_EQ(k, c.zoom) << c.what;
    EXPECT_EQ(ZoomCaption(QStringLiteral("Zoom: "), k), QString::fromLatin1(c.caption)) << c.what;
  }
}

TEST(ZoomSteps, PictureControlAndTextsRoundHalfToEven) {
  struct Case {
    int pictureW, pictureH;
    long double k;
    int width, height;
  };
  const Case cases[] = {
      {1000, 500, 0.5L, 500, 250},
      {3, 5, 0.5L, 2, 2},          // 1.5 -> 2, 2.5 -> 2
      {7, 9, 0.5L, 4, 4},          // 3.5 -> 4, 4.5 -> 4
      {1000, 500, 0.0001L, 1, 1},  // a pixel however far out
      {0, 0, 1.0L, 1, 1},
  };
  for (const Case& c : cases) {
    const TZoomedSize size = ZoomedPictureSize(c.pictureW, c.pictureH, c.k);
    EXPECT_EQ(size.Width, c.width) << c.pictureW << " x " << c.pictureH << " at " << static_cast<double>(c.k);
    EXPECT_EQ(size.Height, c.height) << c.pictureW << " x " << c.pictureH << " at " << static_cast<double>(c.k);
  }

  EXPECT_EQ(ZoomCaption(QStringLiteral("Zoom: "), 1.0L), QStringLiteral("Zoom: 100%"));
  EXPECT_EQ(ZoomCaption(QStringLiteral("Zoom: "), 0.125L), QStringLiteral("Zoom: 12%"));
  EXPECT_EQ(ZoomCaption(QStringLiteral("Zoom: "), 0.375L), QStringLiteral("Zoom: 38%"));
  EXPECT_EQ(ZoomCaption(QStringLiteral("Масштаб: "), 4.0L), QStringLiteral("Масштаб: 400%"));

  // The picture point under the pointer: round(pixel / K).
  EXPECT_EQ(PictureCoordinate(50, 0.5L), 100);
  EXPECT_EQ(PictureCoordinate(5, 2.0L), 2);  // 2.5 -> 2
  EXPECT_EQ(PictureCoordinate(7, 2.0L), 4);  // 3.5 -> 4
  EXPECT_EQ(PictureCoordinate(-3, 2.0L), -2);
}

}  // namespace
}  // namespace zoom_steps_test
