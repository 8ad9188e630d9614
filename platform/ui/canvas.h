#pragma once
// TCanvas: drawing with a pen, a brush and a font onto a surface (a control's
// picture, a bitmap).
//
// Coordinates are pixels with the platform's drawing rules: a line ends before
// its end point, a rectangle covers Left..Right-1 x Top..Bottom-1, a polygon is
// outlined with the pen and filled with the brush.
//
// Drawing is batched: the canvas keeps its surface open between operations and
// hands the pixels back (Flush) before anyone reads or replaces them. The
// surface calls Flush itself when it needs its pixels; code that reads pixels
// through the canvas never has to.
//
// Threads: the thread that owns the surface (the user-interface thread for
// controls).

#include "platform/ui/graphics.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class QColor;
class QFontMetrics;
class QGlyphRun;
class QImage;
class QPainter;
class QPolygon;
class QRect;
class TBitmap;
class TGraphic;

// What a canvas draws on.
class TCanvas;

class TCanvasSurface {
public:
  // The picture to paint on until EndPaint; nullptr when there is nothing to
  // draw on (an empty bitmap).
  virtual QImage* BeginPaint() = 0;
  virtual void EndPaint() = 0;
  // The pixels as they are now (only called with no painting open).
  virtual const QImage* PixelImage() = 0;
  // After every drawing operation.
  virtual void Changed() {}
  // A surface that is no picture (a printer page) paints through its own
  // painter, open for as long as the surface lives; the canvas never ends it.
  // Text is then measured at that device's resolution.
  virtual QPainter* DevicePainter() { return nullptr; }
  // A surface that blends text by itself (an overlay) draws the canvas's
  // TextOut here and answers true; false lets the canvas paint it.
  virtual bool DrawText(TCanvas&, int, int, const QString&) { return false; }

protected:
  ~TCanvasSurface() = default;
};

class TCanvas : public TObject {
public:
  explicit TCanvas(TCanvasSurface& surface);
  ~TCanvas() override;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TPen* Pen() { return &pen_; }
  TBrush* Brush() { return &brush_; }
  TFont* Font() { return &font_; }
  TPoint PenPos() const { return penPos_; }
  void SetPenPos(TPoint value) { penPos_ = value; }

  void MoveTo(int x, int y);
  // A line from the pen position to (x, y), the end point excluded; the pen
  // position becomes (x, y).
  void LineTo(int x, int y);
  // Lines through the points, the last point excluded.
  void Polyline(const std::vector<TPoint>& points);
  void Polygon(const std::vector<TPoint>& points);
  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const TRect& rect) { Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom); }
  void Ellipse(int x1, int y1, int x2, int y2);
  // A rectangle with corners rounded by ellipses of cornerWidth x cornerHeight;
  // without a pen the fill is one pixel smaller on the right and bottom.
  void RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight);
  // Fills with the brush, no outline.
  void FillRect(const TRect& rect);
  // A one-pixel border in the brush colour.
  void FrameRect(const TRect& rect);
  // The dotted focus frame, drawn by inverting: drawing it twice removes it.
  void DrawFocusRect(const TRect& rect);

  // Text with its top-left at (x, y), over the brush colour unless the brush is
  // clear; the pen position moves to the text's end.
  void TextOut(int x, int y, const QString& text);
  // TextOut at (x, y) with nothing drawn outside rect (the brush fills only
  // the part of the text's box inside it); the pen position does not move.
  void TextRect(const TRect& rect, int x, int y, const QString& text);
  int TextWidth(const QString& text);
  int TextHeight(const QString& text);
  // text as it fits in width pixels in the canvas's font: whole when it fits,
  // else with its middle replaced by an ellipsis (its start and end kept, as
  // a file name is told apart by both); just the ellipsis when nothing more fits.
  QString TextElidedInMiddle(const QString& text, int width);

  // The graphic at (x, y), at its size, blended by its alpha where it has one.
  void Draw(int x, int y, TGraphic& graphic);
  // A picture with transparency at (x, y), blended over what is there (the
  // images of an image list).
  void DrawImage(int x, int y, const QImage& image);
  // The graphic scaled into rect, nearest pixel.
  void StretchDraw(const TRect& rect, TGraphic& graphic);
  // source's rectangle sourceRect scaled into dest, nearest pixel.
  void CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect);

  // The colour at (x, y) as 0x00BBGGRR; -1 outside the surface.
  TColor Pixels(int x, int y);
  void SetPixels(int x, int y, TColor color);

  // Ends the open painting, so that the surface's pixels are complete.
  void Flush();

private:
  friend class TCanvasOverlay;
  // The font as Qt draws and measures it, and the widths measured with it:
  // kept while the font stays the same, so that a text is measured once.
  struct TTextFont;
  TTextFont& TextFont();
  // The text's width before the font's stretch.
  int NaturalWidth(const QString& text);
  // TextOut turns or stretches the glyphs.
  bool TextTransformed();
  // Every pixel TextOut(0, 0, text) may touch, with a margin.
  QRect TextBounds(const QString& text);
  // TextOut's drawing onto painter, in color; fillBox: the brush's box
  // behind the text when the brush is solid.
  void PaintText(QPainter& painter, int x, int y, const QString& text, bool fillBox, const QColor& color);
  // The text's glyphs one by one, in the order and at the places PaintText
  // draws them; PaintGlyph draws one of them as PaintText would.
  QList<QGlyphRun> TextGlyphs(const QString& text);
  void PaintGlyph(QPainter& painter, int x, int y, const QGlyphRun& glyph, const QColor& color);
  // Moves painter's origin to (x, y) and turns and stretches it for the font.
  void TextTransform(QPainter& painter, int x, int y);

  QPainter* Painter();
  // One-pixel lines along a row or a column, and rectangles with such an
  // outline and a plain fill, drawn with the raster engine's pixels but in
  // pieces it keeps on this thread: the engine hands a call that brings more
  // than a few dozen pixel runs to its worker threads, which costs a paint of
  // many long grid lines more than it saves. False: not such a figure, or no
  // picture to draw on; the caller draws it.
  bool ThinPen(QColor& color) const;
  bool ThinStraightLine(QPainter& painter, TPoint from, TPoint to);
  bool ThinRectangle(QPainter& painter, const QRect& rect);
  // A polygon with such an outline (or none) and a plain fill (or none), on a
  // picture whose pixels the engine hands to its worker threads: drawn by the
  // engine on a picture it fills here, and copied over in runs of one colour.
  // False: not such a polygon or picture, or one small enough for the engine
  // to keep here itself; the caller draws it.
  bool PlainPolygon(QPainter& painter, const QPolygon& polygon);
  void UsePenAndBrush(QPainter& painter, bool fill);
  void Changed();

  TCanvasSurface& surface_;
  std::unique_ptr<QPainter> painter_;
  TPen pen_;
  TBrush brush_;
  TFont font_;
  TPoint penPos_;
  std::unique_ptr<TTextFont> textFont_;
};
