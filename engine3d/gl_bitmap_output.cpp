/*
 * Copies RGBA frames into a 32-bit bitmap, swapping red and blue.
 */
#include "engine3d/gl_bitmap_output.h"

#include <algorithm>

TGLBitmapOutput::TGLBitmapOutput(TBitmap& bitmap) : FBitmap(bitmap) { FBitmap.SetPixelFormat(pf32bit); }

void TGLBitmapOutput::Present(const uint8_t* rgbaRows, int width, int height) {
  if (FBitmap.PixelFormat() != pf32bit) FBitmap.SetPixelFormat(pf32bit);
  const int rows = std::min(height, FBitmap.Height());
  const int columns = std::min(width, FBitmap.Width());
  for (int y = 0; y < rows; ++y) {
    // The stride is the frame's full width even when columns are clipped: at width 100, row 2
    // starts at byte 800.
    const uint8_t* source = rgbaRows + size_t(y) * size_t(width) * 4;
    uint8_t* target = FBitmap.ScanLine(y);
    for (int x = 0; x < columns; ++x, source += 4, target += 4) {
      target[0] = source[2];
      target[1] = source[1];
      target[2] = source[0];
      target[3] = source[3];
    }
  }
}
