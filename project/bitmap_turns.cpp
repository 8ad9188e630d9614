/*
 * Turns and mirrors a bitmap's pixels through its scan lines. RotateBitmap sends quarter turns to
 * QuarterTurn, which fills a second bitmap, and the half turn and both mirrors to MirrorInPlace,
 * which swaps rows within the picture. MirrorBitmap copies first and then mirrors the copy in
 * place. Pixels move as opaque groups of 1, 3 or 4 bytes, so no colour is ever read or converted.
 * ReverseBytes does the same for a plain buffer.
 */
#include "project/bitmap_turns.h"

#include "platform/ui/bitmap.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Bytes per pixel of the scan lines (platform/ui/bitmap.h).
int PixelBytes(TPixelFormat format) {
  switch (format) {
    case pf24bit: return 3;
    case pf32bit:
    case pfDevice: return 4;
    default: return 1;
  }
}

template <int N>
struct TPixelBytes {
  uint8_t b[N];
};

// Pixel i of row a trades places with pixel W - 1 - i of row b (a == b: the row
// is reversed in place).
template <int N>
void SwapReversedRows(uint8_t* a, uint8_t* b, int width) {
  using P = TPixelBytes<N>;
  // Padding here would make pa[i] drift off pixel i; an array of bytes also has alignment 1, so
  // 3-byte pixels may start at any address.
  static_assert(sizeof(P) == N);
  auto* pa = reinterpret_cast<P*>(a);
  auto* pb = reinterpret_cast<P*>(b);
  if (a == b) {
    std::reverse(pa, pa + width);
    return;
  }
  for (int i = 0; i < width; ++i) std::swap(pa[i], pb[width - 1 - i]);
}

void SwapReversedRows(uint8_t* a, uint8_t* b, int width, int bytes) {
  switch (bytes) {
    case 3: SwapReversedRows<3>(a, b, width); break;
    case 4: SwapReversedRows<4>(a, b, width); break;
    default: SwapReversedRows<1>(a, b, width); break;
  }
}

void MirrorInPlace(TBitmap& bitmap, bool leftRight, bool topBottom) {
  const int w = bitmap.Width(), h = bitmap.Height();
  if (bitmap.Empty()) return;
  const int bytes = PixelBytes(bitmap.PixelFormat());
  std::vector<uint8_t*> rows(static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) rows[static_cast<size_t>(y)] = bitmap.ScanLine(y);
  if (!topBottom) {
    for (uint8_t* row : rows) SwapReversedRows(row, row, w, bytes);
    return;
  }
  // Pairs row y with row h - 1 - y and stops at h / 2, as going further would swap the rows back.
  // For h = 5 the pairs are 0-4 and 1-3.
  for (int y = 0; y < h / 2; ++y) {
    uint8_t* a = rows[static_cast<size_t>(y)];
    uint8_t* b = rows[static_cast<size_t>(h - 1 - y)];
    if (leftRight)
      SwapReversedRows(a, b, w, bytes);
    else
      std::swap_ranges(a, a + ptrdiff_t{w} * bytes, b);
  }
  // The middle row of an odd height has no partner, yet a half turn must still reverse it: row 2
  // of 5. A top-bottom mirror leaves it where it is.
  if (leftRight && h % 2 == 1) SwapReversedRows(rows[static_cast<size_t>(h / 2)], rows[static_cast<size_t>(h / 2)], w, bytes);
}

// A quarter turn into an H x W picture of the same format and palette.
void QuarterTurn(TBitmap& bitmap, bool clockwise) {
  const int w = bitmap.Width(), h = bitmap.Height();
  TBitmap turned;
  // Assign brings over the format and palette before SetSize swaps the sides; the pixels are then
  // all overwritten below.
  turned.Assign(bitmap);
  turned.SetSize(h, w);
  if (!bitmap.Empty()) {
    const int bytes = PixelBytes(bitmap.PixelFormat());
    std::vector<const uint8_t*> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) rows[static_cast<size_t>(y)] = bitmap.ScanLine(y);
    // Target row r holds source column r (clockwise) or W - 1 - r.
    for (int r = 0; r < w; ++r) {
      uint8_t* target = turned.ScanLine(r);
      const ptrdiff_t column = ptrdiff_t{clockwise ? r : w - 1 - r} * bytes;
      for (int y = 0; y < h; ++y) {
        // Clockwise, the bottom source row becomes the left column: with h = 3, y = 2 goes to tx =
        // 0.
        const int tx = clockwise ? h - 1 - y : y;
        std::memcpy(target + ptrdiff_t{tx} * bytes, rows[static_cast<size_t>(y)] + column, static_cast<size_t>(bytes));
      }
    }
  }
  bitmap.Assign(turned);
}

}  // namespace

// Angles are matched as they stand and not reduced by full turns, so -360 empties the picture.
void RotateBitmap(int angle, TBitmap& bitmap) {
  switch (angle) {
    case 0: return;
    case 90:
    case -270: QuarterTurn(bitmap, true); return;
    case 180:
    case -180: MirrorInPlace(bitmap, true, true); return;
    case 270:
    case -90: QuarterTurn(bitmap, false); return;
    case 360: MirrorInPlace(bitmap, true, false); return;
    case 450: MirrorInPlace(bitmap, false, true); return;
    default: bitmap.SetSize(0, 0); return;
  }
}

void MirrorBitmap(TBitmap& source, TBitmap& target, bool horizontal) {
  target.Assign(source);
  MirrorInPlace(target, horizontal, !horizontal);
}

void ReverseBytes(const void* source, void* target, int64_t count) {
  // Also keeps a negative count from putting the end pointer before the start.
  if (count <= 0) return;
  auto* t = static_cast<uint8_t*>(target);
  if (source == target) {
    std::reverse(t, t + count);
    return;
  }
  const auto* s = static_cast<const uint8_t*>(source);
  std::reverse_copy(s, s + count, t);
}
