#pragma once
// Turning and mirroring toolkit bitmaps (the depth-slice pictures of the 3D view
// and the plan pictures): whole pixels of any pixel format are moved through the
// scan lines, so palettes, formats and the transparency settings stay.
//
// User-interface thread, or whichever thread owns the bitmaps.

#include <cstdint>

class TBitmap;

// Turns or mirrors the picture; source pixel (x, y) of a W x H picture goes to:
//   0             unchanged
//   90, -270      (H - 1 - y, x) in an H x W picture (clockwise)
//   180, -180     (W - 1 - x, H - 1 - y)
//   270, -90      (y, W - 1 - x) in an H x W picture (counter-clockwise)
//   360           (W - 1 - x, y) (left-right mirror)
//   450           (x, H - 1 - y) (top-bottom mirror)
// Any other angle leaves an empty (0 x 0) picture.
void RotateBitmap(int angle, TBitmap& bitmap);

// The target becomes the source (size, format, palette, transparency) mirrored left
// to right (horizontal) or top to bottom. Source and target may be the same bitmap.
void MirrorBitmap(TBitmap& source, TBitmap& target, bool horizontal);

// target[i] = source[count - 1 - i] for i < count. Source and target are the same
// buffer or do not overlap.
void ReverseBytes(const void* source, void* target, int64_t count);
