#pragma once
// A canvas surface over a toolkit picture of any format, for tests that
// compare what a canvas draws with what the toolkit's painter draws.

#include "platform/ui/canvas.h"

#include <QImage>

class TImageSurface : public TCanvasSurface {
public:
  explicit TImageSurface(const QImage& from) : image(from) {}
  QImage* BeginPaint() override { return &image; }
  void EndPaint() override {}
  const QImage* PixelImage() override { return &image; }

  QImage image;
};
