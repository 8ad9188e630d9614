// The catalogue of command pictures: each is a 16 x 16 glyph whose
// bottom-left pixel is the mask, draws a figure on it and leaves the mask
// round it, and no two commands share a picture.

#include "platform/ui/bitmap.h"
#include "platform/ui/button_pictures.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <map>

namespace ui_button_pictures_test {

TEST(UiButtonPictures, EveryPictureIsItsOwnFigureOnTheMask) {
  std::map<QByteArray, int> seen;
  for (int i = pbAddTool; i <= pbPolyline; ++i) {
    TBitmap bitmap;
    DrawButtonPicture(static_cast<TButtonPicture>(i), bitmap);
    ASSERT_EQ(bitmap.Width(), ButtonPictureSize) << i;
    ASSERT_EQ(bitmap.Height(), ButtonPictureSize) << i;
    TCanvas& canvas = *bitmap.Canvas();
    EXPECT_EQ(canvas.Pixels(0, ButtonPictureSize - 1), ButtonPictureMask) << i;
    int drawn = 0;
    QByteArray pixels;
    for (int y = 0; y < ButtonPictureSize; ++y)
      for (int x = 0; x < ButtonPictureSize; ++x) {
        const TColor c = canvas.Pixels(x, y);
        pixels.append(reinterpret_cast<const char*>(&c), sizeof c);
        if (c != ButtonPictureMask) ++drawn;
      }
    EXPECT_GE(drawn, 20) << "picture " << i;
    EXPECT_LE(drawn, ButtonPictureSize * ButtonPictureSize - 1) << "picture " << i << " leaves the mask somewhere";
    const auto [it, fresh] = seen.emplace(pixels, i);
    EXPECT_TRUE(fresh) << "pictures " << it->second << " and " << i << " are the same";
  }
}

}  // namespace ui_button_pictures_test
