// The supply-voltage panel: where the bar's colours meet, read from the
// panel's picture, and what the unmeasured radar types show.

#include "acquisition/main_status_bar.h"

#include "platform/ui/bitmap.h"
#include "platform/ui/canvas.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace main_status_bar_test {

// The first column of the panel's top row in the second colour (width when none).
int FirstEmptyColumn(TBitmap& bitmap) {
  // Scanning row 0 alone is enough only while no text reaches that row, so the caller draws the
  // panel with an empty string.
  for (int x = 0; x < bitmap.Width(); ++x)
    if (bitmap.Canvas()->Pixels(x, 0) == static_cast<TColor>(VoltageEmptyColor)) return x;
  // Returning the width lets a completely full bar compare equal to VoltageBarEnd, which gives 300
  // for a 300-column panel.
  return bitmap.Width();
}

// Each voltage is checked twice against the same number, once as computed by VoltageBarEnd and
// once as found in the drawn pixels, so arithmetic and drawing cannot drift apart.
TEST(VoltagePanel, TheColoursMeetWhereTheVoltageSays) {
  struct TCase {
    long double volts;
    int end;
  };
  // 300 x 1.2 / 2.3 = 156.5: the first colour ends at 157.
  const TCase cases[] = {{12.0L, 157}, {10.0L, 0}, {10.8L, 0}, {13.1L, 300}, {14.0L, 300}};
  // The scale runs from 10.8 V (column 0) to 13.1 V (column 300), a span of 2.3 V. The cases at
  // 10.0 and 14.0 lie outside it and must be held at the ends, not give a negative or oversized
  // bar.
  for (const TCase& c : cases) {
    EXPECT_EQ(VoltageBarEnd(300, c.volts), c.end) << static_cast<double>(c.volts);
    TBitmap bitmap;
    // No text: every column of the top row shows the bar.
    DrawVoltagePanel(bitmap, 300, 20, {c.volts, QString()});
    EXPECT_EQ(FirstEmptyColumn(bitmap), c.end) << static_cast<double>(c.volts);
    // Row 19 is the last of the 20, so the colour must fill the full height. The guards skip a
    // colour that has no column: with an end of 0, c.end - 1 would be column -1.
    if (c.end > 0) { EXPECT_EQ(bitmap.Canvas()->Pixels(c.end - 1, 19), static_cast<TColor>(VoltageFullColor)); }
    if (c.end < 300) { EXPECT_EQ(bitmap.Canvas()->Pixels(299, 19), static_cast<TColor>(VoltageEmptyColor)); }
  }
}

// Every pixel is compared with the plain 12.0 V bar, split at column 157, so whatever differs must
// belong to the text.
TEST(VoltagePanel, TheTextIsDrawnCentredOverTheBar) {
  TBitmap bitmap;
  DrawVoltagePanel(bitmap, 300, 24, {12.0L, QStringLiteral("12.0 V")});
  int changed = 0;
  // Starts one past the last column. With no text it would stay 300 and pass the centring check,
  // which is why the changed pixels are counted too.
  int leftmost = 300;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 300; ++x) {
      const TColor expected = static_cast<TColor>(x < 157 ? VoltageFullColor : VoltageEmptyColor);
      if (bitmap.Canvas()->Pixels(x, y) != expected) {
        ++changed;
        leftmost = std::min(leftmost, x);
      }
    }
  EXPECT_GT(changed, 20) << "the text is drawn";
  EXPECT_GT(leftmost, 80) << "centred, not at the left edge";
}

// The 11.0 V handed in would fill only about 26 of 300 columns (300 x 0.2 / 2.3), so a full bar
// shows that the reading was replaced, not merely relabelled.
TEST(VoltagePanel, UnmeasuredTypesShowAFullBarAndFiveVolts) {
  for (int type : {41, 45}) {
    const TVoltageShown shown = VoltageShown(type, 11.0L, QStringLiteral("11.0"));
    EXPECT_EQ(shown.Text, QStringLiteral("5.0 V"));
    EXPECT_EQ(VoltageBarEnd(300, shown.Power), 300);
  }
  // Type 40 is the counterexample: the power passes through unchanged and the text only gains its
  // unit.
  const TVoltageShown other = VoltageShown(40, 11.5L, QStringLiteral("11.5"));
  EXPECT_EQ(other.Text, QStringLiteral("11.5 V"));
  EXPECT_EQ(other.Power, 11.5L);
}


TEST(StatusPanels, TheGpsPanelFollowsTheMasterRadarsState) {
  struct TCase {
    TGpsPanelState state;
    TStatusPicture picture;
  };
  // The third row is the base case. The four after it keep gpsPos and flip one flag each, so a
  // wrong picture points at a single flag.
  const TCase cases[] = {
      {{false, true, true, true, gpsNone}, TStatusPicture::NotConnected},
      {{false, true, true, true, gpsOn}, TStatusPicture::GpsLost},
      {{false, true, true, true, gpsPos}, TStatusPicture::GpsConnect},
      {{false, true, true, false, gpsPos}, TStatusPicture::NotConnected},
      {{true, true, true, true, gpsPos}, TStatusPicture::None},
      {{false, false, true, true, gpsPos}, TStatusPicture::None},
      {{false, true, false, true, gpsPos}, TStatusPicture::None},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(GpsPanelPicture(cases[i].state), cases[i].picture) << "case " << i;
  // Serial is asked with false and None with true, so neither picture may depend on the flag that
  // separates the two WiFi pictures.
  EXPECT_EQ(LinkPanelPicture(TRadarLinkKind::Serial, false), TStatusPicture::Usb);
  EXPECT_EQ(LinkPanelPicture(TRadarLinkKind::WiFi, true), TStatusPicture::WifiGreen);
  EXPECT_EQ(LinkPanelPicture(TRadarLinkKind::WiFi, false), TStatusPicture::WifiRed);
  EXPECT_EQ(LinkPanelPicture(TRadarLinkKind::None, true), TStatusPicture::NotConnected);
}

// The pixels of a picture, row by row.
std::vector<TColor> PicturePixels(TStatusPicture picture) {
  // For None the bitmap stays without size, so the loops add nothing and the result is an empty
  // vector.
  TBitmap bitmap;
  DrawStatusPicture(bitmap, picture);
  std::vector<TColor> pixels;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) pixels.push_back(bitmap.Canvas()->Pixels(x, y));
  return pixels;
}

TEST(StatusPanels, EveryPictureIsDrawnAndTellsItsStateApart) {
  const TStatusPicture drawn[] = {TStatusPicture::NotConnected, TStatusPicture::GpsLost,
                                  TStatusPicture::GpsConnect,   TStatusPicture::Usb,
                                  TStatusPicture::WifiGreen,    TStatusPicture::WifiRed};
  EXPECT_TRUE(PicturePixels(TStatusPicture::None).empty());
  std::vector<std::vector<TColor>> seen;
  for (TStatusPicture picture : drawn) {
    const std::vector<TColor> pixels = PicturePixels(picture);
    // Must stop the test on a wrong size, because front() on an empty vector is undefined.
    ASSERT_EQ(pixels.size(), static_cast<size_t>(StatusPictureSize * StatusPictureSize));
    // Not a blank tile: the background's colour is not everywhere.
    EXPECT_NE(std::count(pixels.begin(), pixels.end(), pixels.front()), static_cast<long>(pixels.size()));
    // Comparing with all earlier pictures covers each pair once: 15 comparisons for six pictures.
    for (const auto& other : seen) EXPECT_NE(pixels, other) << static_cast<int>(picture);
    seen.push_back(pixels);
  }
}

}  // namespace main_status_bar_test
