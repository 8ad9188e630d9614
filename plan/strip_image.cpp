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

bool ResampleStrip(TBitmap& source, int width, int height, bool mirror, TBitmap& out) {
  try {
    TBitmap32 from;
    from.Assign(static_cast<TObject*>(&source));
    if (width <= 0 || height <= 0) {
      out.SetSize(std::max(width, 0), std::max(height, 0));
      return true;
    }
    TBitmap32 to;
    to.SetSize(width, height);
    if (to.Width() != width || to.Height() != height) throw std::bad_alloc();
    if (!from.Empty()) {
      TKernelResampler resampler;
      resampler.SetKernel(std::make_unique<TLanczosKernel>());
      ResampleTransfer(&to, to.BoundsRect(), to.BoundsRect(), &from, from.BoundsRect(), &resampler, dmOpaque,
                       nullptr);
      if (mirror) to.FlipHorz();
    }
    to.AssignTo(static_cast<TObject*>(&out));
    return true;
  } catch (const std::exception&) {
    // Pixels that cannot be had (a size the memory or the picture library
    // refuses) leave no picture rather than end the program.
    out.SetSize(0, 0);
    return false;
  }
}
