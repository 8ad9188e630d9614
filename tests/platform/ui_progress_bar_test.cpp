// Progress bars: the position stays inside the range whatever the order of the
// calls, and the bar shows how far it is filled.

#include "platform/ui/forms.h"
#include "platform/ui/progress_bar.h"
#include "tests/platform/ui_input.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

namespace {

class UiProgressBar : public TShownFormTest {};

TEST_F(UiProgressBar, PositionIsClampedToTheRange) {
  auto* bar = new TProgressBar(form);
  bar->SetParent(form);
  EXPECT_EQ(bar->Min(), 0);
  EXPECT_EQ(bar->Max(), 100);
  EXPECT_EQ(bar->Position(), 0);
  bar->SetPosition(150);
  EXPECT_EQ(bar->Position(), 100);
  bar->SetPosition(-5);
  EXPECT_EQ(bar->Position(), 0);
  bar->SetPosition(80);
  bar->SetMax(10);  // a narrower range keeps the position inside
  EXPECT_EQ(bar->Position(), 10);
  bar->SetMin(20);  // moves Max up with it
  EXPECT_EQ(bar->Max(), 20);
  EXPECT_EQ(bar->Position(), 20);
  bar->SetMax(5);  // moves Min down with it
  EXPECT_EQ(bar->Min(), 5);
  EXPECT_EQ(bar->Position(), 5);
}

TEST_F(UiProgressBar, FilledPartGrowsWithThePosition) {
  auto* bar = new TProgressBar(form);
  bar->SetParent(form);
  bar->SetBounds(10, 10, 200, 20);
  bar->SetMax(4);
  const auto shown = [&] {
    const TShownPixels pixels = ShownPixels(*bar);
    return pixels.Pixels;
  };
  const QByteArray empty = shown();
  bar->SetPosition(2);
  const QByteArray half = shown();
  bar->SetPosition(4);
  const QByteArray full = shown();
  EXPECT_NE(empty, half);
  EXPECT_NE(half, full);
  bar->SetPosition(0);
  EXPECT_EQ(shown(), empty);
}

}  // namespace
