// TCanvasOverlay: figures and text kept in an overlay and laid over pictures of
// the formats it takes give the very pixels of drawing them straight on, text
// over text and text over figures included, however often it is laid; a
// canvas without pixels, or of a format it does not blend, is refused.

#include "platform/ui/canvas.h"
#include "platform/ui/canvas_overlay.h"
#include "platform/ui/metafile.h"
#include "tests/platform/ui_image_surface.h"

#include <gtest/gtest.h>

#include <QImage>

#include <random>

namespace ui_canvas_overlay_test {

// Every channel value somewhere, and for a picture with an alpha channel
// partly transparent pixels (premultiplied: no channel above the alpha).
QImage Noise(int width, int height, QImage::Format format, uint32_t seed) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  std::mt19937 rng(seed);
  const bool alpha = format == QImage::Format_ARGB32_Premultiplied;
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const int a = alpha && rng() % 3 == 0 ? static_cast<int>(rng() % 256) : 255;
      row[x] = qRgba(static_cast<int>(rng() % (a + 1)), static_cast<int>(rng() % (a + 1)),
                     static_cast<int>(rng() % (a + 1)), a);
    }
  }
  return image.convertToFormat(format);
}

TColor RandomColor(std::mt19937& rng) { return static_cast<TColor>(rng() & 0xFFFFFF); }

// Figures and labels crowded into a small picture, some reaching past its
// edges: labels cross each other and the figures.
void DrawScene(TCanvas& c, uint32_t seed) {
  std::mt19937 rng(seed);
  const QString labels[] = {QStringLiteral("M12 pipe"), QStringLiteral("Wg"), QStringLiteral("layer \u00e9 7"),
                            QStringLiteral("AVATo Wa fi"), QString()};
  const auto at = [&rng](int range) { return static_cast<int>(rng() % static_cast<unsigned>(range)) - 10; };
  for (int i = 0; i < 80; ++i) {
    const int x = at(140), y = at(90);
    c.Pen()->SetColor(RandomColor(rng));
    c.Pen()->SetWidth(1 + static_cast<int>(rng() % 3));
    c.Pen()->SetStyle(rng() % 5 == 0 ? psDot : psSolid);
    c.Brush()->SetColor(RandomColor(rng));
    c.Brush()->SetStyle(rng() % 2 == 0 ? bsClear : bsSolid);
    switch (rng() % 6) {
      case 0:
      case 1:
        c.Brush()->SetStyle(bsClear);
        [[fallthrough]];
      case 2:
        c.Font()->SetColor(RandomColor(rng));
        c.Font()->SetSize(rng() % 4 == 0 ? 12 : 8);
        c.Font()->SetStyle(rng() % 3 == 0 ? TFontStyles{fsBold} : rng() % 2 ? TFontStyles{fsItalic} : TFontStyles{});
        c.TextOut(x, y, labels[rng() % 5]);
        break;
      case 3: c.Ellipse(x, y, x + 4 + at(20), y + 4 + at(20)); break;
      case 4:
        c.MoveTo(x, y);
        c.LineTo(at(140), at(90));
        break;
      default: c.Polygon({TPoint{x, y}, TPoint{x + 12, y + 3}, TPoint{x + 2, y + 9}});
    }
  }
}

// The pixels that differ, and where the first is.
int Differences(const QImage& a, const QImage& b, QString& first) {
  int count = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y) && count++ == 0)
        first = QStringLiteral("(%1, %2): %3 against %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 8, 16)
                    .arg(b.pixel(x, y), 8, 16);
  return count;
}

// The scene drawn straight onto a picture, and laid on a copy of it.
void ExpectLaidAsDrawn(TCanvasOverlay& overlay, const QImage& under, const std::function<void(TCanvas&)>& draw) {
  TImageSurface straight(under);
  {
    TCanvas canvas(straight);
    draw(canvas);
  }
  TImageSurface laid(under);
  {
    TCanvas canvas(laid);
    ASSERT_TRUE(overlay.LayOn(canvas));
  }
  QString first;
  EXPECT_EQ(Differences(laid.image, straight.image, first), 0) << first.toStdString();
  EXPECT_NE(Differences(straight.image, under, first), 0) << "the scene drew nothing";
}

TEST(UiCanvasOverlay, LaidOnGivesThePixelsOfDrawingStraight) {
  constexpr int W = 160, H = 100;
  for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied,
                                      QImage::Format_BGR888, QImage::Format_RGB888}) {
    for (uint32_t seed = 1; seed <= 4; ++seed) {
      SCOPED_TRACE(testing::Message() << "format " << format << ", scene " << seed);
      TCanvasOverlay overlay;
      overlay.Clear(W, H);
      DrawScene(*overlay.Canvas(), seed);
      const auto draw = [seed](TCanvas& c) { DrawScene(c, seed); };
      ExpectLaidAsDrawn(overlay, Noise(W, H, format, seed), draw);
      // Kept: laid again over something else.
      ExpectLaidAsDrawn(overlay, Noise(W, H, format, seed + 100), draw);
    }
  }
}

TEST(UiCanvasOverlay, TurnedStretchedAndBoxedText) {
  const auto draw = [](TCanvas& c) {
    for (int i = 0; i < 12; ++i) {
      c.Font()->SetEscapement(i % 3 == 0 ? 0 : 300 * i);
      c.Font()->SetAverageWidth(i % 2 == 0 ? 0 : 9);
      c.Font()->SetColor(static_cast<TColor>(0x203040 * (i + 1)));
      c.Brush()->SetColor(static_cast<TColor>(0x9080F0 - 0x030507 * i));
      c.Brush()->SetStyle(i % 4 == 1 ? bsSolid : bsClear);
      c.TextOut(20 + 9 * i, 30 + 4 * (i % 5), QStringLiteral("Label %1").arg(i));
    }
  };
  for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_BGR888}) {
    SCOPED_TRACE(testing::Message() << "format " << format);
    TCanvasOverlay overlay;
    overlay.Clear(200, 120);
    draw(*overlay.Canvas());
    ExpectLaidAsDrawn(overlay, Noise(200, 120, format, 7), draw);
  }
}

// Text drawing blends glyph after glyph, and neighbours of many strings share
// an edge pixel (bold and italic faces, kerned pairs): random strings.
TEST(UiCanvasOverlay, GlyphsSharingAPixelBlendInTurn) {
  std::mt19937 rng(5);
  for (int round = 0; round < 200; ++round) {
    QString text;
    for (int k = 0; k < 12; ++k) text += QChar(33 + static_cast<int>(rng() % 94));
    const int size = 7 + static_cast<int>(rng() % 8);
    const TFontStyles style = rng() % 4 == 0 ? TFontStyles{} : rng() % 2 ? TFontStyles{fsBold} : TFontStyles{fsItalic};
    const TColor color = RandomColor(rng);
    const int escapement = round % 5 == 0 ? 450 : 0;
    const auto draw = [&](TCanvas& c) {
      c.Font()->SetSize(size);
      c.Font()->SetStyle(style);
      c.Font()->SetColor(color);
      c.Font()->SetEscapement(escapement);
      c.Brush()->SetStyle(bsClear);
      c.TextOut(3, escapement ? 60 : 3, text);
    };
    SCOPED_TRACE(text.toStdString());
    TCanvasOverlay overlay;
    overlay.Clear(200, 70);
    draw(*overlay.Canvas());
    ExpectLaidAsDrawn(overlay, Noise(200, 70, round % 2 ? QImage::Format_RGB32 : QImage::Format_BGR888, round), draw);
  }
}

TEST(UiCanvasOverlay, RefusesCanvasesWithoutPixelsOrOfOtherFormats) {
  TCanvasOverlay overlay;
  overlay.Clear(40, 30);
  overlay.Canvas()->Brush()->SetColor(clRed);
  overlay.Canvas()->FillRect(Rect(0, 0, 40, 30));
  int width = 0, height = 0;

  TMetafile file;
  TMetafileCanvas recorder(file, 40, 30);
  EXPECT_FALSE(TCanvasOverlay::PictureSize(*recorder.Canvas(), width, height));
  EXPECT_FALSE(overlay.LayOn(*recorder.Canvas()));

  const QImage under = Noise(40, 30, QImage::Format_RGB16, 3);
  TImageSurface sixteen(under);
  TCanvas canvas(sixteen);
  ASSERT_TRUE(TCanvasOverlay::PictureSize(canvas, width, height));
  EXPECT_EQ(width, 40);
  EXPECT_EQ(height, 30);
  EXPECT_FALSE(overlay.LayOn(canvas));
  EXPECT_EQ(sixteen.image, under);
}

}  // namespace ui_canvas_overlay_test
