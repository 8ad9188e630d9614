#pragma once
// The strip picture of a profile beside the plan: the radargram picture
// resampled to the strip panel's scale, free of the window.

#include "raster/bitmap32.h"

#include <cstdint>

class TBitmap;

// The projection factor c = |cos theta| of a profile from (xa0, ya0) to
// (xa1, ya1): theta = |arctan(dx / dy)|, dy 0 taken as 1e-6; a c of 0 is 1e-5.
long double StripProjection(long double xa0, long double ya0, long double xa1, long double ya1);

// The strip size of a picture w x h: height round(h x 1000 / zu), width
// round(w x k x 1000 x c / zu), zu = zoom factor x U. Saturated to 64 bits.
struct TStripSize {
  int64_t Width = 0, Height = 0;
};
TStripSize StripImageSize(int w, int h, long double k, long double c, long double zu);

// The widest and tallest strip built.
inline constexpr int64_t kMaxStripPixels = 32000;

// The 32-bit working pictures of a rebuild, kept by whoever rebuilds strips
// again and again: a picture of the size it had last time is not allocated
// (and filled) anew, which for a long profile costs most of a resample.
struct TStripScratch {
  TCustomBitmap32 Source;
  TCustomBitmap32 Strip;
};

// How ResampleStrip resamples: the strips' Lanczos kernel of width 3, or block
// averages, a reduction's plain area mean at a fraction of the kernel's cost.
enum TStripFilter : uint8_t { sfLanczos, sfBlockAverage };

// source resampled into out at width x height with the filter, mirrored left
// to right when mirror, through scratch (nullptr: pictures of its own). False,
// out emptied, when a picture of that size cannot be made (out of memory).
bool ResampleStrip(TBitmap& source, int width, int height, bool mirror, TBitmap& out,
                   TStripScratch* scratch = nullptr, TStripFilter filter = sfLanczos);
