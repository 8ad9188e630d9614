// The AVX2 forms of the pixel rows, each function compiled for that processor
// by its target attribute (so the inline functions of the headers stay
// portable) and chosen only when the processor has it.

#include "engine3d/pixel_rows.h"

#include "raster/simd_config.h"

#if RASTER_SSE2_FORMS
#include <immintrin.h>

namespace pixel_rows_avx2 {
namespace {

// Eight pixels a step: two 16-byte loads, 12 bytes apart, put four pixels in
// each 128-bit lane; one shuffle spreads them to four bytes and places red and
// blue, and the alpha bytes (zeroed by the shuffle) are set to 255. A load
// reads 4 bytes past its four pixels, so the loop stops while at least ten
// pixels are left and the rest go one by one.
template <int Red>
__attribute__((target("avx2"))) void Widen(const uint8_t* source, uint8_t* target, uint64_t pixels) {
  constexpr char kZero = static_cast<char>(0x80);
  const __m256i spread = _mm256_setr_epi8(
      Red, 1, 2 - Red, kZero, 3 + Red, 4, 5 - Red, kZero, 6 + Red, 7, 8 - Red, kZero, 9 + Red, 10, 11 - Red, kZero,
      Red, 1, 2 - Red, kZero, 3 + Red, 4, 5 - Red, kZero, 6 + Red, 7, 8 - Red, kZero, 9 + Red, 10, 11 - Red, kZero);
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  uint64_t i = 0;
  for (; i + 10 <= pixels; i += 8, source += 24, target += 32) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 12));
    const __m256i both = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(target),
                        _mm256_or_si256(_mm256_shuffle_epi8(both, spread), alpha));
  }
  for (; i < pixels; ++i, source += 3, target += 4) {
    target[0] = source[Red];
    target[1] = source[1];
    target[2] = source[2 - Red];
    target[3] = 255;
  }
}

constexpr pixel_rows::TPixelRowForms kForms = {&Widen<2>, &Widen<0>};

}  // namespace
}  // namespace pixel_rows_avx2

const pixel_rows::TPixelRowForms* pixel_rows::Avx2Forms() { return &pixel_rows_avx2::kForms; }

#else

const pixel_rows::TPixelRowForms* pixel_rows::Avx2Forms() { return nullptr; }

#endif
