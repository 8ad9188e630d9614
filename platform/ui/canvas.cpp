#include "platform/ui/canvas.h"

#include "platform/ui/bitmap.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPolygon>
#include <QTextLayout>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace {

Qt::PenStyle ToQtPenStyle(TPenStyle style) {
  switch (style) {
    case psDash: return Qt::DashLine;
    case psDot: return Qt::DotLine;
    case psDashDot: return Qt::DashDotLine;
    case psDashDotDot: return Qt::DashDotDotLine;
    case psClear: return Qt::NoPen;
    default: return Qt::SolidLine;
  }
}

// The brush as Qt fills with it; no brush for bsClear. Hatches leave the
// pixels between their lines as they are.
QBrush ToQBrush(const TBrush& brush) {
  const QColor color = ColorToQColor(brush.Color());
  switch (brush.Style()) {
    case bsSolid: return QBrush(color);
    case bsHorizontal: return QBrush(color, Qt::HorPattern);
    case bsVertical: return QBrush(color, Qt::VerPattern);
    case bsFDiagonal: return QBrush(color, Qt::FDiagPattern);
    case bsBDiagonal: return QBrush(color, Qt::BDiagPattern);
    case bsCross: return QBrush(color, Qt::CrossPattern);
    case bsDiagCross: return QBrush(color, Qt::DiagCrossPattern);
    default: return QBrush(Qt::NoBrush);
  }
}

// How much the font's average width stretches its glyphs; 1 for the face's own width.
qreal WidthFactor(const TFont& font, const QFontMetrics& metrics) {
  const int natural = metrics.averageCharWidth();
  if (font.AverageWidth() <= 0 || natural <= 0) return 1.0;
  return static_cast<qreal>(font.AverageWidth()) / natural;
}

QPolygon ToQPolygon(const std::vector<TPoint>& points) {
  QPolygon polygon;
  polygon.reserve(static_cast<int>(points.size()));
  for (const TPoint& p : points) polygon << QPoint(p.X, p.Y);
  return polygon;
}

// An outlined figure covering x1..x2-1 x y1..y2-1: the pen's one-pixel outline
// runs along the last covered row and column.
QRect OutlineRect(int x1, int y1, int x2, int y2) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  return QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
}

}  // namespace

struct TCanvas::TTextFont {
  // What the Qt font is made of; the colour and the escapement are not.
  QString name;
  int size = 0;
  TFontStyles style;
  TFontQuality quality = fqDefault;
  int averageWidth = 0;
  QPaintDevice* device = nullptr;

  QFont font;
  QFontMetrics metrics;
  qreal stretch = 1.0;
  QHash<QString, int> naturalWidths;

  TTextFont(const TFont& from, QPaintDevice* on)
      : name(from.Name()),
        size(from.Size()),
        style(from.Style()),
        quality(from.Quality()),
        averageWidth(from.AverageWidth()),
        device(on),
        font(from.ToQFont()),
        metrics(on ? QFontMetrics(font, on) : QFontMetrics(font)),
        stretch(WidthFactor(from, metrics)) {}

  bool Describes(const TFont& f, QPaintDevice* on) const {
    return device == on && size == f.Size() && style == f.Style() && quality == f.Quality() &&
           averageWidth == f.AverageWidth() && name == f.Name();
  }
};

TCanvas::TCanvas(TCanvasSurface& surface) : surface_(surface) {}

TCanvas::~TCanvas() { Flush(); }

QPainter* TCanvas::Painter() {
  if (painter_) return painter_.get();
  if (QPainter* device = surface_.DevicePainter()) return device;
  QImage* image = surface_.BeginPaint();
  if (!image) return nullptr;
  if (image->isNull()) {
    surface_.EndPaint();
    return nullptr;
  }
  painter_ = std::make_unique<QPainter>(image);
  return painter_.get();
}

void TCanvas::Flush() {
  if (!painter_) return;
  painter_->end();
  painter_.reset();
  surface_.EndPaint();
}

void TCanvas::Changed() { surface_.Changed(); }

void TCanvas::UsePenAndBrush(QPainter& painter, bool fill) {
  QPen pen(ColorToQColor(pen_.Color()));
  pen.setStyle(ToQtPenStyle(pen_.Style()));
  pen.setWidth(std::max(1, pen_.Width()));
  if (pen_.Style() == psAlternate) {
    // Every other pixel, whatever the width.
    pen.setDashPattern({1.0 / pen.width(), 1.0 / pen.width()});
  } else if (!pen_.DashPattern().empty() && pen_.Style() != psClear) {
    // Qt counts dashes in pen widths; the pattern is in pixels. An odd count
    // repeats the pattern once more so that dashes and gaps alternate.
    QList<qreal> dashes;
    const qreal width = pen.width();
    for (int repeat = 0; repeat < (pen_.DashPattern().size() % 2 == 1 ? 2 : 1); ++repeat)
      for (const int length : pen_.DashPattern()) dashes.append(std::max(1, length) / width);
    pen.setDashPattern(dashes);
  }
  // Flat ends leave out the end point of a line, as the platform's lines do.
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  painter.setPen(pen);
  painter.setBrush(fill ? ToQBrush(brush_) : QBrush(Qt::NoBrush));
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TCanvas::MoveTo(int x, int y) { penPos_ = TPoint{x, y}; }

void TCanvas::LineTo(int x, int y) {
  // A line to where it starts covers nothing once its end point is left out.
  const bool empty = penPos_ == TPoint{x, y};
  if (QPainter* painter = empty ? nullptr : Painter()) {
    if (!ThinStraightLine(*painter, penPos_, TPoint{x, y})) {
      UsePenAndBrush(*painter, false);
      painter->drawLine(QPoint(penPos_.X, penPos_.Y), QPoint(x, y));
    }
    Changed();
  }
  penPos_ = TPoint{x, y};
}

bool TCanvas::ThinPen(QColor& color) const {
  if (pen_.Width() > 1 || !pen_.DashPattern().empty()) return false;
  switch (pen_.Style()) {
    case psSolid:
    case psInsideFrame:
    case psUserStyle:
    case psDot: break;
    default: return false;
  }
  color = ColorToQColor(pen_.Color());
  return color.alpha() == 255 && !surface_.DevicePainter();
}

bool TCanvas::ThinStraightLine(QPainter& painter, TPoint from, TPoint to) {
  QColor color;
  if ((from.X != to.X && from.Y != to.Y) || !ThinPen(color)) return false;
  const bool row = from.Y == to.Y;
  const int a = row ? from.X : from.Y, b = row ? to.X : to.Y, along = row ? from.Y : from.X;
  // The engine covers low .. high - 1 whichever way the line runs.
  const int low = std::min(a, b), high = std::max(a, b);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (pen_.Style() != psDot) {
    painter.fillRect(row ? QRect(low, along, high - low, 1) : QRect(along, low, 1, high - low), color);
    return true;
  }
  // A dot every third pixel from the start: a itself running forwards, a - 1
  // running backwards. The engine shifts the dots of a line it cuts at the
  // picture's edge: such a line is left to it.
  const QPaintDevice* device = painter.device();
  const int length = row ? device->width() : device->height(), across = row ? device->height() : device->width();
  if (low < 0 || high > length || along < 0 || along >= across) return false;
  painter.setPen(QPen(color, 1));
  const int step = b > a ? 3 : -3;
  // The engine hands its pixels to worker threads in pieces once a call
  // brings more than a few dozen: a short batch at a time keeps them here.
  std::array<QPoint, 48> dots;
  size_t count = 0;
  for (int v = b > a ? a : a - 1, left = high - low; left > 0; v += step, left -= 3) {
    dots[count++] = row ? QPoint(v, along) : QPoint(along, v);
    if (count == dots.size() || left <= 3) {
      painter.drawPoints(dots.data(), static_cast<int>(count));
      count = 0;
    }
  }
  return true;
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
  if (points.size() < 2) return;
  if (QPainter* painter = Painter()) {
    UsePenAndBrush(*painter, false);
    painter->drawPolyline(ToQPolygon(points));
    Changed();
  }
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
  if (points.size() < 2) return;
  if (QPainter* painter = Painter()) {
    const QPolygon polygon = ToQPolygon(points);
    if (!PlainPolygon(*painter, polygon)) {
      UsePenAndBrush(*painter, true);
      painter->drawPolygon(polygon);
    }
    Changed();
  }
}

bool TCanvas::PlainPolygon(QPainter& painter, const QPolygon& polygon) {
  if (painter.device()->devType() != QInternal::Image) return false;
  const auto& image = *static_cast<const QImage*>(painter.device());
  // On these the engine fills and outlines on the calling thread itself.
  if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied) return false;
  if (painter.hasClipping() || !painter.transform().isIdentity() || painter.testRenderHint(QPainter::Antialiasing))
    return false;
  QColor color;
  if (pen_.Style() != psClear && !ThinPen(color)) return false;
  if (brush_.Style() == bsSolid ? ColorToQColor(brush_.Color()).alpha() != 255 : brush_.Style() != bsClear)
    return false;
  const int width = image.width(), height = image.height();
  // Every pixel the outline may reach: a pixel round the corners.
  const QRect box = polygon.boundingRect().adjusted(-2, -2, 2, 2) & image.rect();
  if (box.isEmpty()) return false;
  // The engine keeps a call of fewer than about a hundred pixel runs on the
  // calling thread: the fill brings a run or a few per row, the outline one
  // per pixel along each edge's longer side. Such a figure is left to it.
  int64_t outlineRuns = 0;
  for (qsizetype i = 0; i < polygon.size(); ++i) {
    const QPoint d = polygon[(i + 1) % polygon.size()] - polygon[i];
    outlineRuns += std::max(std::abs(d.x()), std::abs(d.y())) + 1;
  }
  const int64_t fillRuns = int64_t{box.height()} * ((polygon.size() + 1) / 2);
  constexpr int64_t kRunsKeptHere = 96;
  if ((pen_.Style() == psClear || outlineRuns < kRunsKeptHere) && (brush_.Style() == bsClear || fillRuns < kRunsKeptHere))
    return false;
  // The figure drawn by the engine on a picture of the same size, so that it
  // is cut at the same edges, where nothing else is: each pixel it covers
  // takes the pen's or the brush's colour, both opaque.
  thread_local std::unique_ptr<uint32_t[]> scratch;
  thread_local size_t scratchSize = 0;
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (scratchSize < pixels) {
    // Left uninitialised: only the box is ever cleared, read or written.
    scratch.reset(new uint32_t[pixels]);
    scratchSize = pixels;
  }
  uint32_t* bits = scratch.get();
  for (int y = box.top(); y <= box.bottom(); ++y)
    std::fill_n(bits + static_cast<size_t>(y) * width + box.left(), box.width(), 0u);
  {
    QImage figure(reinterpret_cast<uchar*>(bits), width, height, qsizetype{width} * 4,
                  QImage::Format_ARGB32_Premultiplied);
    QPainter drawing(&figure);
    drawing.setRenderHints(painter.renderHints());
    UsePenAndBrush(drawing, true);
    drawing.drawPolygon(polygon);
  }
  // Its pixels copied row by row, a run of one colour at a time: runs of a
  // single row are filled here whatever the picture's format.
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  for (int y = box.top(); y <= box.bottom(); ++y) {
    const uint32_t* row = bits + static_cast<size_t>(y) * width;
    for (int x = box.left(); x <= box.right();) {
      const uint32_t pixel = row[x];
      if (pixel >> 24 != 0xFF) {
        ++x;
        continue;
      }
      int end = x + 1;
      while (end <= box.right() && row[end] == pixel) ++end;
      painter.fillRect(QRect(x, y, end - x, 1), QColor::fromRgb(pixel));
      x = end;
    }
  }
  return true;
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  QPainter* painter = Painter();
  if (!painter) return;
  const QRect rect = OutlineRect(x1, y1, x2, y2);
  if (pen_.Style() == psClear) {
    // Without an outline the fill is one pixel smaller on the right and bottom.
    if (brush_.Style() != bsClear && rect.width() > 0 && rect.height() > 0)
      painter->fillRect(rect.adjusted(0, 0, -1, -1), ToQBrush(brush_));
  } else if (!ThinRectangle(*painter, rect)) {
    UsePenAndBrush(*painter, true);
    painter->drawRect(rect);
  }
  Changed();
}

bool TCanvas::ThinRectangle(QPainter& painter, const QRect& rect) {
  QColor pen;
  // Cutting an outline at the picture's left edge, the engine leaves out its
  // bottom right corner: such a rectangle is left to it.
  if (pen_.Style() == psDot || !ThinPen(pen) || rect.width() < 1 || rect.height() < 1 || rect.left() < 0) return false;
  if (brush_.Style() != bsSolid && brush_.Style() != bsClear) return false;
  const QColor fill = ColorToQColor(brush_.Color());
  if (brush_.Style() == bsSolid && fill.alpha() != 255) return false;
  // The engine fills the rectangle and outlines it: rows top and bottom,
  // columns left and right, all inclusive.
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (brush_.Style() == bsSolid) painter.fillRect(rect, fill);
  const int x = rect.left(), y = rect.top(), w = rect.width(), h = rect.height();
  painter.fillRect(QRect(x, y, w + 1, 1), pen);
  painter.fillRect(QRect(x, y + h, w + 1, 1), pen);
  painter.fillRect(QRect(x, y, 1, h + 1), pen);
  painter.fillRect(QRect(x + w, y, 1, h + 1), pen);
  return true;
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight) {
  QPainter* painter = Painter();
  if (!painter) return;
  const QRect rect = OutlineRect(x1, y1, x2, y2);
  UsePenAndBrush(*painter, true);
  const qreal rx = cornerWidth / 2.0, ry = cornerHeight / 2.0;
  if (pen_.Style() == psClear)
    painter->drawRoundedRect(rect.adjusted(0, 0, -1, -1), rx, ry);
  else
    painter->drawRoundedRect(rect, rx, ry);
  Changed();
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  if (QPainter* painter = Painter()) {
    UsePenAndBrush(*painter, true);
    painter->drawEllipse(OutlineRect(x1, y1, x2, y2));
    Changed();
  }
}

void TCanvas::FillRect(const TRect& rect) {
  if (brush_.Style() == bsClear || rect.Width() <= 0 || rect.Height() <= 0) return;
  if (QPainter* painter = Painter()) {
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->fillRect(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()), ToQBrush(brush_));
    Changed();
  }
}

void TCanvas::FrameRect(const TRect& rect) {
  if (rect.Width() <= 0 || rect.Height() <= 0) return;
  QPainter* painter = Painter();
  if (!painter) return;
  const QColor color = ColorToQColor(brush_.Color());
  painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter->fillRect(QRect(rect.Left, rect.Top, rect.Width(), 1), color);
  painter->fillRect(QRect(rect.Left, rect.Bottom - 1, rect.Width(), 1), color);
  painter->fillRect(QRect(rect.Left, rect.Top, 1, rect.Height()), color);
  painter->fillRect(QRect(rect.Right - 1, rect.Top, 1, rect.Height()), color);
  Changed();
}

void TCanvas::DrawFocusRect(const TRect& rect) {
  if (rect.Width() <= 0 || rect.Height() <= 0) return;
  Flush();
  QImage* image = surface_.BeginPaint();
  if (!image) return;
  // Every other pixel of the border, inverted in place (the alpha byte is kept so
  // the picture stays opaque).
  const QRect bounds = image->rect();
  auto invert = [&](int x, int y) {
    if (((x + y) & 1) != 0 || !bounds.contains(x, y)) return;
    const QRgb pixel = image->pixel(x, y);
    image->setPixel(x, y, (pixel & 0xFF000000u) | (~pixel & 0x00FFFFFFu));
  };
  for (int x = rect.Left; x < rect.Right; ++x) {
    invert(x, rect.Top);
    if (rect.Bottom - 1 != rect.Top) invert(x, rect.Bottom - 1);
  }
  for (int y = rect.Top + 1; y < rect.Bottom - 1; ++y) {
    invert(rect.Left, y);
    if (rect.Right - 1 != rect.Left) invert(rect.Right - 1, y);
  }
  surface_.EndPaint();
  Changed();
}

void TCanvas::TextOut(int x, int y, const QString& text) {
  const int width = TextWidth(text);
  if (surface_.DrawText(*this, x, y, text)) {
    Changed();
  } else if (QPainter* painter = Painter()) {
    PaintText(*painter, x, y, text, true, ColorToQColor(font_.Color()));
    Changed();
  }
  penPos_ = TPoint{x + width, y};
}

void TCanvas::PaintText(QPainter& painter, int x, int y, const QString& text, bool fillBox, const QColor& color) {
  const TTextFont& font = TextFont();
  painter.save();
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  TextTransform(painter, x, y);
  if (fillBox && brush_.Style() == bsSolid)
    painter.fillRect(QRect(0, 0, NaturalWidth(text), font.metrics.height()), ColorToQColor(brush_.Color()));
  painter.setFont(font.font);
  painter.setPen(color);
  painter.drawText(QPoint(0, font.metrics.ascent()), text);
  painter.restore();
}

void TCanvas::TextTransform(QPainter& painter, int x, int y) {
  // The text is laid out from its origin, turned counter-clockwise about it
  // and stretched along its base line.
  painter.translate(x, y);
  if (font_.Escapement() != 0) painter.rotate(-font_.Escapement() / 10.0);
  const qreal stretch = TextFont().stretch;
  if (stretch != 1.0) painter.scale(stretch, 1.0);
}

QList<QGlyphRun> TCanvas::TextGlyphs(const QString& text) {
  const TTextFont& font = TextFont();
  QTextLayout layout(text, font.font);
  layout.beginLayout();
  const QTextLine line = layout.createLine();
  layout.endLayout();
  // PaintText puts the base line at the font's ascent.
  const QPointF shift(0, font.metrics.ascent() - (line.isValid() ? line.ascent() : 0));
  QList<QGlyphRun> glyphs;
  for (const QGlyphRun& run : layout.glyphRuns()) {
    const QList<quint32> indexes = run.glyphIndexes();
    const QList<QPointF> places = run.positions();
    for (qsizetype i = 0; i < indexes.size() && i < places.size(); ++i) {
      QGlyphRun one = run;
      one.setGlyphIndexes({indexes[i]});
      one.setPositions({places[i] + shift});
      glyphs.append(one);
    }
  }
  return glyphs;
}

void TCanvas::PaintGlyph(QPainter& painter, int x, int y, const QGlyphRun& glyph, const QColor& color) {
  painter.save();
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  TextTransform(painter, x, y);
  painter.setPen(color);
  painter.drawGlyphRun(QPointF(0, 0), glyph);
  painter.restore();
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const QString& text) {
  if (rect.Width() <= 0 || rect.Height() <= 0) return;
  QPainter* painter = Painter();
  if (!painter) return;
  painter->save();
  painter->setClipRect(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()), Qt::IntersectClip);
  PaintText(*painter, x, y, text, true, ColorToQColor(font_.Color()));
  painter->restore();
  Changed();
}

TCanvas::TTextFont& TCanvas::TextFont() {
  QPaintDevice* device = nullptr;
  if (QPainter* painter = surface_.DevicePainter()) device = painter->device();
  if (!textFont_ || !textFont_->Describes(font_, device)) textFont_ = std::make_unique<TTextFont>(font_, device);
  return *textFont_;
}

int TCanvas::NaturalWidth(const QString& text) {
  TTextFont& font = TextFont();
  const auto known = font.naturalWidths.constFind(text);
  if (known != font.naturalWidths.cend()) return *known;
  // Labels repeat from paint to paint; a canvas that writes ever new texts
  // starts its list over now and then.
  if (font.naturalWidths.size() >= 4096) font.naturalWidths.clear();
  const int width = font.metrics.horizontalAdvance(text);
  font.naturalWidths.insert(text, width);
  return width;
}

bool TCanvas::TextTransformed() { return font_.Escapement() != 0 || TextFont().stretch != 1.0; }

QRect TCanvas::TextBounds(const QString& text) {
  TTextFont& font = TextFont();
  // The glyphs' ink and the text's box, turned and stretched as TextOut draws them.
  const QRect ink = font.metrics.boundingRect(text)
                        .translated(0, font.metrics.ascent())
                        .united(QRect(0, 0, std::max(1, NaturalWidth(text)), font.metrics.height()));
  QTransform turn;
  if (font_.Escapement() != 0) turn.rotate(-font_.Escapement() / 10.0);
  if (font.stretch != 1.0) turn.scale(font.stretch, 1.0);
  return turn.mapRect(QRectF(ink)).toAlignedRect().adjusted(-3, -3, 3, 3);
}

int TCanvas::TextWidth(const QString& text) {
  const int natural = NaturalWidth(text);
  const qreal stretch = TextFont().stretch;
  return stretch == 1.0 ? natural : static_cast<int>(std::nearbyint(natural * stretch));
}

int TCanvas::TextHeight(const QString&) { return TextFont().metrics.height(); }

QString TCanvas::TextElidedInMiddle(const QString& text, int width) {
  if (TextWidth(text) <= width) return text;
  const QString ellipsis(QChar(0x2026));
  // The most characters kept, split between start and end, whose text fits.
  qsizetype low = 0, high = text.size() - 1;
  const auto kept = [&](qsizetype n) { return text.left(n - n / 2) + ellipsis + text.right(n / 2); };
  while (low < high) {
    const qsizetype mid = (low + high + 1) / 2;
    if (TextWidth(kept(mid)) <= width)
      low = mid;
    else
      high = mid - 1;
  }
  return kept(low);
}

void TCanvas::Draw(int x, int y, TGraphic& graphic) {
  // A copy: the bitmap may be this canvas's own surface.
  const QImage source = graphic.DrawingImage();
  if (source.isNull()) return;
  if (QPainter* painter = Painter()) {
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->drawImage(QPoint(x, y), source);
    Changed();
  }
}

void TCanvas::DrawImage(int x, int y, const QImage& image) {
  if (image.isNull()) return;
  if (QPainter* painter = Painter()) {
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->drawImage(QPoint(x, y), image);
    Changed();
  }
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic& graphic) {
  if (rect.Width() <= 0 || rect.Height() <= 0) return;
  const QImage source = graphic.DrawingImage();
  if (source.isNull()) return;
  if (QPainter* painter = Painter()) {
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->drawImage(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()), source);
    Changed();
  }
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) {
  if (dest.Width() <= 0 || dest.Height() <= 0 || sourceRect.Width() <= 0 || sourceRect.Height() <= 0) return;
  source.Flush();
  if (&source == this) Flush();
  const QImage* pixels = source.surface_.PixelImage();
  if (!pixels || pixels->isNull()) return;
  const QImage part = pixels->copy(QRect(sourceRect.Left, sourceRect.Top, sourceRect.Width(), sourceRect.Height()));
  if (QPainter* painter = Painter()) {
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->drawImage(QRect(dest.Left, dest.Top, dest.Width(), dest.Height()), part);
    Changed();
  }
}

TColor TCanvas::Pixels(int x, int y) {
  Flush();
  const QImage* image = surface_.PixelImage();
  if (!image || !image->rect().contains(x, y)) return -1;
  return QColorToColor(QColor(image->pixel(x, y)));
}

void TCanvas::SetPixels(int x, int y, TColor color) {
  if (QPainter* painter = Painter()) {
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->fillRect(QRect(x, y, 1, 1), ColorToQColor(color));
    Changed();
  }
}
