#include "plan/strip_image.h"

#include "platform/rtl/rounding.h"
#include "platform/ui/bitmap.h"
#include "raster/bitmap32.h"
#include "raster/fixed_math.h"
#include "raster/resampler_kernels.h"
#include "raster/resampler_transfer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <memory>
#include <new>
#include <vector>

long double StripProjection(long double xa0, long double ya0, long double xa1, long double ya1) {
  long double dy = ya1 - ya0;
  if (dy == 0) dy = 1e-6L;
  const long double theta = std::fabs(std::atan((xa1 - xa0) / dy));
  const long double c = std::fabs(std::cos(theta));
  return c == 0 ? 1e-5L : c;
}

TStripSize StripImageSize(int w, int h, long double k, long double c, long double zu) {
  TStripSize s;
  s.Height = Round(static_cast<long double>(h) * 1000 / zu);
  s.Width = Round(static_cast<long double>(w) * k * 1000 * c / zu);
  return s;
}

namespace {

// The colour of each index of an 8-bit picture: its palette (entries past its
// end black), or the grey ramp without one.
void PaletteLookup(const TBitmap& source, TColor32 (&lookup)[256]) {
  const TPaletteObject* palette = source.Palette();
  for (int i = 0; i < 256; ++i) {
    uint32_t r = static_cast<uint32_t>(i), g = r, b = r;
    if (palette) {
      const size_t n = palette->Entries.size();
      const TPaletteEntry e = static_cast<size_t>(i) < n ? palette->Entries[static_cast<size_t>(i)] : TPaletteEntry{};
      r = e.peRed;
      g = e.peGreen;
      b = e.peBlue;
    }
    lookup[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
  }
}

// The 32-bit copy of the source. A radargram picture has 8 bits a pixel: its
// palette is looked up row by row instead of drawing it through the toolkit,
// which costs a good part of a whole resample for a long profile.
void CopyTo32(TBitmap& source, TCustomBitmap32& to) {
  if (source.PixelFormat() != pf8bit || source.Empty()) {
    to.Assign(static_cast<TObject*>(&source));
    return;
  }
  TColor32 lookup[256];
  PaletteLookup(source, lookup);
  to.SetSize(source.Width(), source.Height());
  if (to.Width() != source.Width() || to.Height() != source.Height()) throw std::bad_alloc();
  for (int y = 0; y < source.Height(); ++y) {
    const uint8_t* row = source.ScanLine(y);
    TColor32* dst = to.ScanLine(y);
    for (int x = 0; x < source.Width(); ++x) dst[x] = lookup[row[x]];
  }
}

// The picture's colour of each index as CopyTo32 looks it up, in three lanes of
// 21 bits (blue, green, red from the low end), so that one add sums all three.
constexpr int kLaneBits = 21;
constexpr uint64_t kLaneMask = (uint64_t{1} << kLaneBits) - 1;
constexpr uint32_t kLane32 = static_cast<uint32_t>(kLaneMask);
// Pixels a block may hold before a lane of 255s overflows.
constexpr int64_t kMaxLanePixels = static_cast<int64_t>(kLaneMask / 255);

// The blocks of the draft resampler along one side: output k averages source
// [Start[k], Start[k] + Size[k]). Its edges are k times the scale in 16.16
// fixed point from a Single scale, the second edge the scale truncated; each
// block lies inside the source and is at least one pixel wide.
struct TDraftBlocks {
  std::vector<int32_t> Start, Size;
  int32_t Widest = 0;
};

TDraftBlocks DraftBlocks(int32_t source, int32_t target) {
  const float scale = static_cast<float>(source) / static_cast<float>(target);
  const auto fixed = static_cast<TFixed>(scale * 65536.0f);
  const auto edge = [&](int32_t k) { return k == 0 ? 0 : k == 1 ? static_cast<int32_t>(scale) : FxMul(k, fixed); };
  TDraftBlocks b;
  b.Start.resize(static_cast<size_t>(target));
  b.Size.resize(static_cast<size_t>(target));
  for (int32_t k = 0; k < target; ++k) {
    const int32_t start = std::clamp(edge(k), 0, source - 1);
    const int32_t end = std::clamp(edge(k + 1), start + 1, source);
    b.Start[static_cast<size_t>(k)] = start;
    b.Size[static_cast<size_t>(k)] = end - start;
    b.Widest = std::max(b.Widest, end - start);
  }
  return b;
}

// The draft resampler's reduction of an 8-bit picture, read through its colour
// lookup without the 32-bit copy: each block's colour sums are formed from
// column sums of its rows, then rounded as the resampler rounds its averages,
// (sum x (16777216 div pixels)) shr 24 per channel, alpha included, so that the
// pixels are the resampler's own. False when a block is too large for the lanes.
bool BlockAverageIndexed(TBitmap& source, int width, int height, bool mirror, TBitmap& out) {
  const TDraftBlocks across = DraftBlocks(source.Width(), width);
  const TDraftBlocks down = DraftBlocks(source.Height(), height);
  if (int64_t{across.Widest} * down.Widest > kMaxLanePixels) return false;
  TColor32 lookup[256];
  PaletteLookup(source, lookup);
  uint64_t lanes[256];
  for (int i = 0; i < 256; ++i) {
    const uint64_t c = lookup[i];
    lanes[i] = (c & 0xFFu) | ((c >> 8) & 0xFFu) << kLaneBits | ((c >> 16) & 0xFFu) << (2 * kLaneBits);
  }
  // Rows read through the picture's own image: reading changes nothing in it.
  const QImage& image = source.Image();
  const int w = source.Width();
  std::vector<uint64_t> columns(static_cast<size_t>(w));
  std::vector<uint32_t> factor(static_cast<size_t>(across.Widest) + 1);
  std::vector<TColor32> alpha(static_cast<size_t>(across.Widest) + 1);
  out.SetPixelFormat(pf32bit);
  out.SetSize(width, height);
  for (int j = 0; j < height; ++j) {
    const int32_t top = down.Start[static_cast<size_t>(j)], rows = down.Size[static_cast<size_t>(j)];
    const uint8_t* first = image.constScanLine(top);
    for (int x = 0; x < w; ++x) columns[static_cast<size_t>(x)] = lanes[first[x]];
    for (int32_t r = 1; r < rows; ++r) {
      const uint8_t* row = image.constScanLine(top + r);
      for (int x = 0; x < w; ++x) columns[static_cast<size_t>(x)] += lanes[row[x]];
    }
    // The factor and the alpha of a block of each width in this row.
    for (int32_t cols = 1; cols <= across.Widest; ++cols) {
      const uint64_t pixels = static_cast<uint64_t>(cols) * static_cast<uint64_t>(rows);
      const uint64_t f = 16777216u / pixels;
      factor[static_cast<size_t>(cols)] = static_cast<uint32_t>(f);
      alpha[static_cast<size_t>(cols)] = static_cast<TColor32>((255 * pixels * f) >> 24) << 24;
    }
    TColor32* dst = reinterpret_cast<TColor32*>(out.ScanLine(j)) + (mirror ? width - 1 : 0);
    const ptrdiff_t step = mirror ? -1 : 1;
    const uint64_t* column = columns.data();
    for (int i = 0; i < width; ++i, dst += step) {
      const int32_t left = across.Start[static_cast<size_t>(i)], cols = across.Size[static_cast<size_t>(i)];
      uint64_t sum = column[left];
      for (int32_t k = 1; k < cols; ++k) sum += column[left + k];
      // A lane holds at most 255 x pixels and the factor 2^24 / pixels: their
      // product fits 32 bits.
      const uint32_t f = factor[static_cast<size_t>(cols)];
      const auto channel = [&](int shift) { return (static_cast<uint32_t>(sum >> shift) & kLane32) * f >> 24; };
      *dst = alpha[static_cast<size_t>(cols)] | channel(2 * kLaneBits) << 16 | channel(kLaneBits) << 8 | channel(0);
    }
  }
  return true;
}

}  // namespace

bool ResampleStrip(TBitmap& source, int width, int height, bool mirror, TBitmap& out, TStripScratch* scratch,
                   TStripFilter filter) {
  try {
    if (width <= 0 || height <= 0) {
      out.SetSize(std::max(width, 0), std::max(height, 0));
      return true;
    }
    // A reduction of an 8-bit picture by block averages needs no 32-bit copies.
    if (filter == sfBlockAverage && source.PixelFormat() == pf8bit && !source.Empty() && width <= source.Width() &&
        height <= source.Height() && BlockAverageIndexed(source, width, height, mirror, out))
      return true;
    TStripScratch own;
    TStripScratch& work = scratch ? *scratch : own;
    TCustomBitmap32& to = work.Strip;
    to.SetSize(width, height);
    if (to.Width() != width || to.Height() != height) throw std::bad_alloc();
    TCustomBitmap32& from = work.Source;
    CopyTo32(source, from);
    if (!from.Empty() && filter == sfBlockAverage) {
      TDraftResampler resampler;
      ResampleTransfer(&to, to.BoundsRect(), to.BoundsRect(), &from, from.BoundsRect(), &resampler, dmOpaque,
                       nullptr);
    } else if (!from.Empty()) {
      TKernelResampler resampler;
      resampler.SetKernel(std::make_unique<TLanczosKernel>());
      ResampleTransfer(&to, to.BoundsRect(), to.BoundsRect(), &from, from.BoundsRect(), &resampler, dmOpaque,
                       nullptr);
    } else {
      to.Clear(0xFF000000u);
    }
    // The mirror is taken in the copy out: one pass over the strip instead of two.
    out.SetPixelFormat(pf32bit);
    out.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
      const TColor32* row = to.ScanLine(y);
      auto* dst = reinterpret_cast<TColor32*>(out.ScanLine(y));
      if (mirror) {
        std::reverse_copy(row, row + width, dst);
      } else {
        std::copy(row, row + width, dst);
      }
    }
    return true;
  } catch (const std::exception&) {
    // Pixels that cannot be had (a size the memory or the picture library
    // refuses) leave no picture rather than end the program.
    out.SetSize(0, 0);
    return false;
  }
}
