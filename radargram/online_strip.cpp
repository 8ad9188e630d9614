/*
 * Turns recorded traces into columns of 8-bit strip bitmaps and brings the visible part to a
 * 32-bit image. GrowthFor moves the trace range and FitStrip widens a strip to cover it;
 * DrawColumn then writes palette indices into it. For display, VisibleColumns picks the columns,
 * CopyColumns cuts them out and StretchOnline looks up their colours and scales them. No state is
 * kept here between calls: range, origin and work bitmaps belong to the caller.
 */
#include "radargram/online_strip.h"

#include "platform/rtl/rounding.h"
#include "platform/ui/bitmap.h"
#include "radargram/display_kernels.h"
#include "raster/bitmap32.h"
#include "raster/resampler_kernels.h"
#include "raster/resampler_transfer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <memory>

namespace online_strip {

// One call may not be enough: with End 2000 and s = 2600 the first call gives 2500, still short of
// s, and a second gives 3000.
TStripGrowth GrowthFor(int64_t s, TStripRange& range) {
  if (s < range.Begin) {
    range.Begin -= GrowthColumns;
    return sgFront;
  }
  if (s >= range.End) {
    range.End += GrowthColumns;
    return sgBack;
  }
  return sgNone;
}

// Example: a strip with origin -100 and width 2100 must cover -600 .. 2000. 500 columns are
// missing in front, its own width is larger, so 2100 are added and the returned origin is -2200.
// The next four steps to the front then need no widening.
int64_t FitStrip(TBitmap& strip, int64_t origin, const TStripRange& range) {
  const int64_t width = strip.Width();
  const int rows = strip.Height();
  if (width <= 0 || rows <= 0) return origin;
  const int64_t front = origin - range.Begin;
  const int64_t back = range.End - (origin + width);
  // The strip may already reach past the range from an earlier widening; it is never narrowed.
  if (front <= 0 && back <= 0) return origin;
  const int64_t addFront = front > 0 ? std::max({front, width, int64_t{GrowthColumns}}) : 0;
  const int64_t addBack = back > 0 ? std::max({back, width, int64_t{GrowthColumns}}) : 0;
  const int64_t newWidth = width + addFront + addBack;
  // Bitmap widths are int, so a larger width is refused before the strip is touched.
  if (newWidth > std::numeric_limits<int>::max()) throw std::bad_alloc();
  strip.SetSize(static_cast<int>(newWidth), rows);
  if (strip.Width() != newWidth) throw std::bad_alloc();
  for (int y = 0; y < rows; ++y) {
    uint8_t* row = strip.ScanLine(y);
    if (addFront > 0) {
      // Relies on SetSize leaving the old columns at the left of each row. They move right before
      // the front is filled, or the fill would erase them.
      std::memmove(row + addFront, row, static_cast<size_t>(width));
      std::memset(row, ZeroIndex, static_cast<size_t>(addFront));
    }
    std::memset(row + addFront + width, ZeroIndex, static_cast<size_t>(addBack));
  }
  return origin - addFront;
}

void ResetStrip(TBitmap& strip, const TStripRange& range, int rows) {
  strip.SetPixelFormat(pf8bit);
  strip.SetSize(static_cast<int>(std::max<int64_t>(range.Width(), 0)), std::max(rows, 0));
  for (int y = 0; y < strip.Height(); ++y) std::memset(strip.ScanLine(y), ZeroIndex, static_cast<size_t>(strip.Width()));
}

bool HoldsSignal(std::span<const int32_t> samples) {
  const size_t n = samples.size();
  if (n == 0) return false;
  // The n > 1 tests keep indexes 1 and n - 2 inside a one-sample trace. Values between the two
  // pairs are not looked at.
  return samples[0] != 0 || (n > 1 && samples[1] != 0) || (n > 1 && samples[n - 2] != 0) || samples[n - 1] != 0;
}

void DivideByDivisors(std::span<int32_t> samples, std::span<const int32_t> divisors) {
  // A sample divided by 1 stays as it is, as the rounding of an integer does.
  const size_t n = std::min(samples.size(), divisors.size());
  display_kernels::DivideInPlace(samples.data(), divisors.data(), static_cast<int64_t>(n));
}

uint8_t OnlineIndex(int32_t sample, long double nrmCoef) {
  // Amplitude 0 lands on ZeroIndex: sample 100 with factor 0.5 gives 177, sample -300 gives -23
  // and is clamped to 0.
  const long double v = std::nearbyint(static_cast<long double>(sample) * nrmCoef + 127.0L);
  // Written as a negation so that NaN also ends here and never reaches the cast.
  if (!(v > 0)) return 0;
  return v >= 255 ? 255 : static_cast<uint8_t>(v);
}

void DrawColumn(std::span<uint8_t* const> rows, int column, std::span<const int32_t> samples, long double nrmCoef) {
  const size_t n = std::min(rows.size(), samples.size());
  // One multiplication in double per sample: the samples are at most 2^31 and
  // the scale a small factor, far from double's limits. The indices are made
  // along the trace (vectorised), then written down the column.
  const double k = static_cast<double>(nrmCoef);
  // The fixed buffer avoids an allocation per trace: 600 samples go through in blocks of 256, 256
  // and 88.
  constexpr size_t kBlock = 256;
  uint8_t indices[kBlock];
  for (size_t r0 = 0; r0 < n; r0 += kBlock) {
    const size_t m = std::min(kBlock, n - r0);
    display_kernels::MapRow(samples.data() + r0, indices, static_cast<int64_t>(m), k);
    for (size_t r = 0; r < m; ++r) rows[r0 + r][column] = indices[r];
  }
}

void DrawStripedColumn(std::span<uint8_t* const> rows, int column) {
  for (size_t r = 0; r < rows.size(); ++r) rows[r][column] = (r % 2 == 1) ? 255 : 0;
}

// Example with s = 10, k = 3: forward gives traces 6 .. 9, backward 10 .. 13. A negative k counts
// as 0, so the run holds at least one trace.
TPaintRun PaintRun(int64_t s, int64_t k, bool backward) {
  k = std::max<int64_t>(k, 0);
  return backward ? TPaintRun{s, k + 1} : TPaintRun{s - 1 - k, k + 1};
}

// Example: columns 50 .. 150, 80 traces and offset 20 give First 30, Width 100, Offset 20. With
// first at 5 the widening stops at the strip's begin and Offset is 5.
TVisibleColumns VisibleColumns(int64_t first, int64_t last, int64_t traces, int64_t offset, int64_t stripWidth) {
  TVisibleColumns v;
  first = std::clamp<int64_t>(first, 0, stripWidth);
  last = std::clamp<int64_t>(last, first, stripWidth);
  int64_t width = std::min(last - first, std::max<int64_t>(traces, 0));
  const int64_t widen = std::clamp<int64_t>(offset, 0, first);
  first -= widen;
  width += widen;
  width = std::min(width, stripWidth - first);
  if (width <= 0) return v;
  v.First = static_cast<int>(first);
  v.Width = static_cast<int>(width);
  v.Offset = static_cast<int>(widen);
  return v;
}

// first must not be negative, which VisibleColumns ensures; a width reaching past the strip is
// cut, down to an empty bitmap.
void CopyColumns(TBitmap& strip, int first, int width, int rows, TBitmap& visible) {
  visible.SetPixelFormat(pf8bit);
  rows = std::min(rows, strip.Height());
  width = std::clamp(width, 0, std::max(strip.Width() - first, 0));
  visible.SetSize(width, rows);
  for (int y = 0; y < rows && width > 0; ++y)
    std::memcpy(visible.ScanLine(y), strip.ScanLine(y) + first, static_cast<size_t>(width));
}

// Indices past the end of a short palette become opaque black, so that every byte value has a
// colour.
std::array<TColor32, 256> IndexColours(const TBitmap& bitmap) {
  std::array<TColor32, 256> colours{};
  const TPaletteObject* palette = bitmap.Palette();
  for (uint32_t i = 0; i < 256; ++i) {
    if (!palette) {
      colours[i] = 0xFF000000u | (i << 16) | (i << 8) | i;
    } else if (i < palette->Entries.size()) {
      const TPaletteEntry& e = palette->Entries[i];
      colours[i] = 0xFF000000u | (uint32_t{e.peRed} << 16) | (uint32_t{e.peGreen} << 8) | e.peBlue;
    } else {
      colours[i] = 0xFF000000u;
    }
  }
  return colours;
}

void StretchOnline(TBitmap& source, TBitmap& target, int x, int dstWidth, int dstHeight, bool simple,
                   TBitmap32& scratch, TBitmap32& resampled) {
  if (dstWidth <= 0 || dstHeight <= 0) return;
  if (target.PixelFormat() != pf32bit && target.PixelFormat() != pfDevice) target.SetPixelFormat(pf32bit);
  // The target only grows, so a smaller stretch leaves pixels outside its area as they were.
  if (target.Width() < dstWidth + 100 || target.Height() < dstHeight + 100)
    target.SetSize(std::max(target.Width(), dstWidth + 100), std::max(target.Height(), dstHeight + 100));
  const int sw = source.Width(), sh = source.Height();
  if (sw <= 0 || sh <= 0) return;
  const std::array<TColor32, 256> colours = IndexColours(source);
  // The part of the destination inside the target.
  const int from = std::max(0, -x);
  // Example: x = -20, dstWidth 300 and a target 400 wide give from 20 and to 300, written to
  // target columns 0 .. 279. Both branches below offset the row by x and rely on these bounds.
  const int to = std::min(dstWidth, target.Width() - x);
  const int rows = std::min(dstHeight, target.Height());
  if (from >= to || rows <= 0) return;

  if (simple) {
    // Nearest pixel: destination column c takes source column c x sw / dstWidth.
    std::vector<int> columnOf(static_cast<size_t>(dstWidth));
    // The product is taken in 64 bits to keep it from overflowing. Three source columns stretched
    // to six give 0, 0, 1, 1, 2, 2.
    for (int c = 0; c < dstWidth; ++c) columnOf[static_cast<size_t>(c)] = static_cast<int>(int64_t{c} * sw / dstWidth);
    for (int y = 0; y < rows; ++y) {
      const uint8_t* in = source.ScanLine(static_cast<int>(int64_t{y} * sh / dstHeight));
      auto* out = reinterpret_cast<TColor32*>(target.ScanLine(y)) + x;
      for (int c = from; c < to; ++c) out[c] = colours[in[columnOf[static_cast<size_t>(c)]]];
    }
    return;
  }

  // Indices become colours before the resampling, since a blend of two indices could be an
  // unrelated palette entry.
  scratch.SetSize(sw, sh);
  for (int y = 0; y < sh; ++y) {
    const uint8_t* in = source.ScanLine(y);
    TColor32* out = scratch.ScanLine(y);
    for (int c = 0; c < sw; ++c) out[c] = colours[in[c]];
  }
  // Resampled at the full destination size, so clipping does not change the scale; only the part
  // inside the target is copied.
  resampled.SetSize(dstWidth, dstHeight);
  TKernelResampler resampler;
  resampler.SetKernel(std::make_unique<TLinearKernel>());
  const TRect area{0, 0, dstWidth, dstHeight};
  ResampleTransfer(&resampled, area, area, &scratch, scratch.BoundsRect(), &resampler, dmOpaque, nullptr);
  for (int y = 0; y < rows; ++y) {
    const TColor32* in = resampled.ScanLine(y);
    auto* out = reinterpret_cast<TColor32*>(target.ScanLine(y)) + x;
    std::memcpy(out + from, in + from, static_cast<size_t>(to - from) * sizeof(TColor32));
  }
}

}  // namespace online_strip
