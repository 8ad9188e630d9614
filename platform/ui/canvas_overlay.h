#pragma once
// TCanvasOverlay: drawing kept in a picture of its own and laid over a canvas
// as often as needed, giving the very pixels that drawing it straight onto
// that canvas would give.
//
// What the overlay's canvas draws must be aliased figures in opaque colours
// (lines, rectangles, ellipses, polygons, fills, hatches: every pixel they
// touch they cover) and TextOut in opaque colours. Figures are kept as their
// colours. Text is kept as what text drawing does to a pixel, its colour and
// the glyphs' coverage there, in the order drawn; laying the overlay on blends
// that coverage with the pixels underneath by the toolkit's rules for the
// canvas's picture format (8 bits a channel for 32-bit pictures, 16 for 24-bit
// ones), so text over text or over a figure comes out as it would have.
// A text's glyphs are rendered once per text and font and kept while the
// font stays the same.
//
// Threads: the thread that owns the canvases.

#include <QString>

#include <memory>

class TCanvas;

class TCanvasOverlay {
public:
  TCanvasOverlay();
  ~TCanvasOverlay();
  TCanvasOverlay(const TCanvasOverlay&) = delete;
  TCanvasOverlay& operator=(const TCanvasOverlay&) = delete;

  // The size of canvas's picture; false for a canvas that has no pixels (a
  // printer page, a metafile).
  static bool PictureSize(TCanvas& canvas, int& width, int& height);
  // Empties the overlay and sizes it.
  void Clear(int width, int height);
  int Width() const;
  int Height() const;
  // What draws on the overlay; its pen, brush and font stay from one Clear to
  // the next.
  TCanvas* Canvas();
  // Lays the overlay over canvas's picture, top-left corners together; false,
  // with nothing drawn, for a canvas without pixels or a picture format the
  // overlay does not blend as the toolkit does (other than 32-bit RGB,
  // premultiplied ARGB and 24-bit RGB or BGR).
  bool LayOn(TCanvas& canvas);

private:
  class TLayer;
  std::unique_ptr<TLayer> layer_;
  std::unique_ptr<TCanvas> canvas_;
};
