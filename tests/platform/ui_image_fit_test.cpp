// A still picture drawn stretched with its proportions kept and centred.

#include "platform/ui/bitmap.h"
#include "platform/ui/canvas.h"
#include "platform/ui/forms.h"
#include "platform/ui/image.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

namespace ui_image_fit_test {

// Holds a 100 x 50 image control on a shown form; the expected rectangles and pixel positions in
// the tests are worked out from that size.
class UiImageFit : public ::testing::Test {
protected:
  void SetUp() override {
    form = TComponent::Create<TForm>(nullptr);
    form->SetBounds(0, 0, 300, 300);
    form->Show();
    image = new TImage(form);
    image->SetParent(form);
    image->SetBounds(0, 0, 100, 50);
  }
  void TearDown() override { form->Free(); }
  void Picture(int w, int h, TColor color) {
    // Resizes and fills the control's own bitmap in place, so each call replaces the previous
    // picture.
    TBitmap* p = image->Picture();
    p->SetSize(w, h);
    p->Canvas()->Brush()->SetColor(color);
    p->Canvas()->FillRect(Rect(0, 0, w, h));
  }
  TForm* form = nullptr;
  TImage* image = nullptr;
};

TEST_F(UiImageFit, DestinationFollowsStretchProportionalAndCenter) {
  struct Case {
    int w, h;
    bool stretch, proportional, center;
    TRect expected;
  };
  // Proportional scaling takes the smaller of 100 / w and 50 / h. For 20 x 20 that is 2.5, giving
  // 50 x 50, centred at (100 - 50) / 2 = 25. For 40 x 10 it gives 100 x 25, and the top of 12.5
  // becomes 12. For 10 x 40 the width of 12.5 becomes 12, so the left is 44.
  const Case cases[] = {
      {20, 10, false, false, false, Rect(0, 0, 20, 10)},   // as it is
      {20, 10, true, false, false, Rect(0, 0, 100, 50)},   // stretched over the control
      {20, 20, true, true, false, Rect(0, 0, 50, 50)},     // square into a wide control
      {20, 20, true, true, true, Rect(25, 0, 75, 50)},     // ... centred
      {40, 10, true, true, true, Rect(0, 12, 100, 37)},    // wide picture: full width
      {10, 40, true, true, true, Rect(44, 0, 56, 50)},     // tall picture: full height
      {20, 10, false, true, true, Rect(40, 20, 60, 30)},   // smaller and not stretched: kept
      {400, 100, false, true, false, Rect(0, 0, 100, 25)}  // larger: shrunk though not stretched
  };
  for (const Case& c : cases) {
    Picture(c.w, c.h, clRed);
    // Every case sets all three flags, so nothing carries over from the one before.
    image->SetStretch(c.stretch);
    image->SetProportional(c.proportional);
    image->SetCenter(c.center);
    const TRect r = image->DestRect();
    EXPECT_EQ(r, c.expected) << c.w << "x" << c.h << " " << c.stretch << c.proportional << c.center << " got "
                             << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
  }
}

TEST_F(UiImageFit, TheShownPixelsLieInsideTheDestinationOnly) {
  image->SetColor(clWhite);
  Picture(20, 20, clBlue);
  image->SetStretch(true);
  image->SetProportional(true);
  image->SetCenter(true);
  // The picture covers x from 25 to 75: 50 is its middle and 26 lies just inside the left edge,
  // while 10 and 90 fall in the margins.
  EXPECT_EQ(ShownColor(*image, 50, 25), clBlue);
  EXPECT_EQ(ShownColor(*image, 26, 25), clBlue);
  EXPECT_NE(ShownColor(*image, 10, 25), clBlue);
  EXPECT_NE(ShownColor(*image, 90, 25), clBlue);
}

}  // namespace ui_image_fit_test
