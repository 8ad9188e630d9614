/*
 * Picks one table of row wideners for the whole run, the plain loops below or the AVX2 set, and
 * keeps the loops where the build or processor lacks AVX2.
 */
#include "engine3d/pixel_rows.h"

#include "raster/cpu_features.h"

namespace pixel_rows {
namespace {

// With Red 2 the outer bytes swap, with Red 0 they stay.
template <int Red>
void WidenPortable(const uint8_t* source, uint8_t* target, uint64_t pixels) {
  for (uint64_t i = 0; i < pixels; ++i, source += 3, target += 4) {
    target[0] = source[Red];
    target[1] = source[1];
    target[2] = source[2 - Red];
    target[3] = 255;
  }
}

constexpr TPixelRowForms kPortable = {&WidenPortable<2>, &WidenPortable<0>};

}  // namespace

const TPixelRowForms& PortableForms() { return kPortable; }

const TPixelRowForms& BoundForms() {
  static const TPixelRowForms* const bound = [] {
    const TPixelRowForms* avx2 = Avx2Forms();
    return avx2 && CpuSupports(ciAVX2) ? avx2 : &kPortable;
  }();
  return *bound;
}

}  // namespace pixel_rows
