#include "plan/strip_image.h"

#include "platform/rtl/rounding.h"
#include "platform/ui/bitmap.h"
#include "raster/bitmap32.h"
#include "raster/resampler_kernels.h"
#include "raster/resampler_transfer.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <exception>
#include <memory>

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

// The 32-bit copy of the source. A radargram picture has 8 bits a pixel: its
// palette is looked up row by row instead of drawing it through the toolkit,
// which costs a good part of a whole resample for a long profile.
void CopyTo32(TBitmap& source, TCustomBitmap32& to) {
  if (source.PixelFormat() != pf8bit || source.Empty()) {
    to.Assign(static_cast<TObject*>(&source));
    return;
  }
  TColor32 lookup[256];
  const TPaletteObject* palette = source.Palette();
  for (int i = 0; i < 256; ++i) {
    uint32_t r = static_cast<uint32_t>(i), g = r, b = r;  // the grey ramp without a palette
    if (palette) {
      const size_t n = palette->Entries.size();
      const TPaletteEntry e = static_cast<size_t>(i) < n ? palette->Entries[static_cast<size_t>(i)] : TPaletteEntry{};
      r = e.peRed;
      g = e.peGreen;
      b = e.peBlue;
    }
    lookup[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
  }
  to.SetSize(source.Width(), source.Height());
  if (to.Width() != source.Width() || to.Height() != source.Height()) throw std::bad_alloc();
  for (int y = 0; y < source.Height(); ++y) {
    const uint8_t* row = source.ScanLine(y);
    TColor32* dst = to.ScanLine(y);
    for (int x = 0; x < source.Width(); ++x) dst[x] = lookup[row[x]];
  }
}

}  // namespace

bool ResampleStrip(TBitmap& source, int width, int height, bool mirror, TBitmap& out, TStripScratch* scratch,
                   TStripFilter filter) {
  try {
    if (width <= 0 || height <= 0) {
      out.SetSize(std::max(width, 0), std::max(height, 0));
      return true;
    }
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
