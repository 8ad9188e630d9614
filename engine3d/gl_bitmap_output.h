#pragma once
// A rendering context's bitmap output: each frame presented is written into
// a 32-bit toolkit bitmap (B, G, R and the alpha in the fourth byte), top row
// first, clipped to the smaller of the two sizes. The bitmap is not owned and
// must outlive the context that draws for it.

#include "platform/gl/gl_output_device.h"
#include "platform/ui/bitmap.h"

class TGLBitmapOutput : public IGLOutputDevice {
public:
  // Sets the bitmap's format to pf32bit.
  explicit TGLBitmapOutput(TBitmap& bitmap);
  TGLOutputKind Kind() const override { return okBitmap; }
  int PixelWidth() const override { return FBitmap.Width(); }
  int PixelHeight() const override { return FBitmap.Height(); }
  uintptr_t WindowHandle() const override { return 0; }
  void Present(const uint8_t* rgbaRows, int width, int height) override;
  TBitmap& Bitmap() { return FBitmap; }

private:
  TBitmap& FBitmap;
};
