// One-pixel lines along rows and columns (solid and dotted, either way,
// reaching past the picture's edges), rectangles with a one-pixel outline and
// a plain or no fill, and polygons with such an outline or none: the canvas
// gives the pixels the toolkit's painter gives them, on 32- and 24-bit pictures.

#include "platform/ui/canvas.h"
#include "tests/platform/ui_image_surface.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <random>

namespace ui_canvas_thin_figures_test {

// Each test draws random figures twice, through TCanvas on one image and through QPainter on a
// copy of the same background, and demands identical pixels. UsePen gives the painter the matching
// pen and brush, and FirstDifference names the first pixel that differs or returns an empty
// string. The generators have fixed seeds, so a run repeats the same figures; adding or reordering
// a draw from one changes all that follow it. Pending canvas drawing has to be finished before an
// image is compared.
constexpr int W = 160, H = 110;

// The painter set up as the canvas's pen and brush are meant to be.
void UsePen(QPainter& painter, TColor color, Qt::PenStyle style, const QBrush& brush) {
  QPen pen(ColorToQColor(color));
  pen.setStyle(style);
  pen.setWidth(1);
  // Set explicitly because QPen starts with square caps and bevel joins, which would change line
  // ends and corners.
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  painter.setPen(pen);
  painter.setBrush(brush);
}

// Both images must have the same size, as only the first one's bounds are used. Reading through
// pixel() gives the same colour form for 24-bit and 32-bit images, so one comparison serves both.
QString FirstDifference(const QImage& a, const QImage& b) {
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y))
        return QStringLiteral("(%1, %2): %3 against %4")
            .arg(x)
            .arg(y)
            .arg(a.pixel(x, y), 8, 16)
            .arg(b.pixel(x, y), 8, 16);
  return {};
}

TEST(UiCanvasThinFigures, LinesAlongRowsAndColumnsAsThePainterDrawsThem) {
  std::mt19937 rng(11);
  for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_BGR888}) {
    for (int round = 0; round < 400; ++round) {
      const bool row = rng() % 2 == 0, dotted = rng() % 3 != 0;
      // Ends now and then beyond the picture, lines long and short.
      const int a = static_cast<int>(rng() % 200) - 20, b = static_cast<int>(rng() % 200) - 20;
      // The fixed coordinate stays inside the picture; only the ends, from -20 to 179, may pass
      // its edges. Either end may be the smaller, so lines run both ways.
      const int along = static_cast<int>(rng() % (row ? H : W));
      const TColor color = static_cast<TColor>(rng() & 0xFFFFFF);
      const QPoint from = row ? QPoint(a, along) : QPoint(along, a), to = row ? QPoint(b, along) : QPoint(along, b);
      SCOPED_TRACE(testing::Message() << (dotted ? "dotted " : "solid ") << from.x() << "," << from.y() << " to "
                                      << to.x() << "," << to.y() << " format " << format);
      QImage under(W, H, format);
      under.fill(QColor(250, 240, 230));
      TImageSurface drawn(under);
      {
        // The inner block ends the canvas's life before the image is read. The polygon test keeps
        // its canvas longer and calls Flush for this.
        TCanvas canvas(drawn);
        canvas.Pen()->SetColor(color);
        canvas.Pen()->SetStyle(dotted ? psDot : psSolid);
        canvas.MoveTo(from.x(), from.y());
        canvas.LineTo(to.x(), to.y());
      }
      QImage expected = under;
      // A line of no length is not given to the painter at all: the canvas must leave the picture
      // untouched.
      if (from != to) {
        QPainter painter(&expected);
        UsePen(painter, color, dotted ? Qt::DotLine : Qt::SolidLine, Qt::NoBrush);
        painter.drawLine(from, to);
      }
      ASSERT_EQ(FirstDifference(drawn.image, expected).toStdString(), "");
    }
  }
}

TEST(UiCanvasThinFigures, RectanglesWithAPlainFillOrNoneAsThePainterDrawsThem) {
  std::mt19937 rng(12);
  for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_BGR888}) {
    for (int round = 0; round < 300; ++round) {
      int x1 = static_cast<int>(rng() % 200) - 20, y1 = static_cast<int>(rng() % 150) - 20;
      // The second corner lies from 10 before to 29 after the first on each axis, so reversed and
      // empty rectangles come up as well.
      int x2 = x1 + static_cast<int>(rng() % 40) - 10, y2 = y1 + static_cast<int>(rng() % 40) - 10;
      const bool filled = rng() % 3 != 0;
      const TColor pen = static_cast<TColor>(rng() & 0xFFFFFF), fill = static_cast<TColor>(rng() & 0xFFFFFF);
      SCOPED_TRACE(testing::Message() << x1 << "," << y1 << " to " << x2 << "," << y2 << (filled ? " filled" : "")
                                      << " format " << format);
      QImage under(W, H, format);
      under.fill(QColor(20, 40, 60));
      TImageSurface drawn(under);
      {
        TCanvas canvas(drawn);
        canvas.Pen()->SetColor(pen);
        canvas.Brush()->SetColor(fill);
        canvas.Brush()->SetStyle(filled ? bsSolid : bsClear);
        canvas.Rectangle(x1, y1, x2, y2);
      }
      // The canvas's rectangle covers x1 .. x2 - 1 and y1 .. y2 - 1.
      if (x2 < x1) std::swap(x1, x2);
      // Done only after the canvas has drawn, so the canvas itself gets the corners in whatever
      // order they came.
      if (y2 < y1) std::swap(y1, y2);
      QImage expected = under;
      {
        QPainter painter(&expected);
        UsePen(painter, pen, Qt::SolidLine, filled ? QBrush(ColorToQColor(fill)) : QBrush(Qt::NoBrush));
        // The painter's outline covers one pixel more than the width it is given, hence the extra
        // - 1: from 10 to 15 the width is 4 and columns 10 to 14 are drawn. Equal corners give -1,
        // and the canvas must match what the painter makes of that.
        painter.drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
      }
      ASSERT_EQ(FirstDifference(drawn.image, expected).toStdString(), "");
    }
  }
}

TEST(UiCanvasThinFigures, PolygonsWithAPlainFillOrNoneAsThePainterDrawsThem) {
  std::mt19937 rng(13);
  // Gives -40 to size + 39, so a figure's centre may itself lie outside the picture.
  const auto coordinate = [&](int size) { return static_cast<int>(rng() % (size + 80)) - 40; };
  for (const QImage::Format format : {QImage::Format_BGR888, QImage::Format_ARGB32, QImage::Format_RGB32}) {
    for (int round = 0; round < 300; ++round) {
      QImage under(W, H, format);
      under.fill(QColor(20, 40, 60));
      TImageSurface drawn(under);
      QImage expected = under;
      // Two polygons on one canvas: the second meets whatever the first left.
      TCanvas canvas(drawn);
      // Stays open for both figures like the canvas, so each side draws its second polygon over
      // its own first.
      QPainter painter(&expected);
      std::string figures;
      for (int figure = 0; figure < 2; ++figure) {
        // Three to eight corners anywhere, often beyond the edges: convex,
        // concave and crossing figures, large and small.
        const int corners = 3 + static_cast<int>(rng() % 6);
        // About one figure in four is tiny, with corners from 6 before to 5 after the centre; the
        // others reach up to 200 away and usually cross the edges.
        const int spread = rng() % 4 == 0 ? 12 : 400;
        std::vector<TPoint> points;
        QPolygon polygon;
        const int cx = coordinate(W), cy = coordinate(H);
        for (int i = 0; i < corners; ++i) {
          // Values in braces are evaluated left to right, so X always takes the earlier random
          // number and the figures stay repeatable.
          const TPoint p{cx + static_cast<int>(rng() % spread) - spread / 2, cy + static_cast<int>(rng() % spread) - spread / 2};
          points.push_back(p);
          polygon << QPoint(p.X, p.Y);
        }
        const int penKind = static_cast<int>(rng() % 3);
        const bool filled = rng() % 4 != 0;
        const TColor pen = static_cast<TColor>(rng() & 0xFFFFFF), fill = static_cast<TColor>(rng() & 0xFFFFFF);
        // Without a pen the fill alone decides the edge pixels, so its own rounding is tested too.
        const Qt::PenStyle penStyle = penKind == 0 ? Qt::SolidLine : penKind == 1 ? Qt::DotLine : Qt::NoPen;
        // Both figures are collected in one text, since the comparison comes after the second and
        // a difference may stem from either.
        for (const TPoint& p : points) figures += std::to_string(p.X) + "," + std::to_string(p.Y) + " ";
        figures += "pen " + std::to_string(penKind) + (filled ? " filled; " : "; ");
        canvas.Pen()->SetColor(pen);
        canvas.Pen()->SetStyle(penKind == 0 ? psSolid : penKind == 1 ? psDot : psClear);
        canvas.Brush()->SetColor(fill);
        canvas.Brush()->SetStyle(filled ? bsSolid : bsClear);
        canvas.Polygon(points);
        UsePen(painter, pen, penStyle, filled ? QBrush(ColorToQColor(fill)) : QBrush(Qt::NoBrush));
        painter.drawPolygon(polygon);
      }
      // The canvas and the painter are both still alive here, so each must finish its drawing
      // before the images are read.
      canvas.Flush();
      painter.end();
      SCOPED_TRACE(testing::Message() << figures << "format " << format);
      ASSERT_EQ(FirstDifference(drawn.image, expected).toStdString(), "");
    }
  }
}

}  // namespace ui_canvas_thin_figures_test
