// The display kernels' row loops for processors with AVX2: four doubles or
// eight 32-bit lanes at a time, the same arithmetic as the portable forms (no
// fused multiply-add: the products and sums round as they do there). The
// conversions to integers round in the current mode, ties to even by default,
// as the portable forms' rounding does. Each function is compiled for that
// processor by its target attribute, so that the inline functions of the
// headers it calls stay portable.
#include "radargram/display_kernels.h"

#include "radargram/display_kernels_scalar.h"
#include "raster/simd_config.h"

#if RASTER_SSE2_FORMS
#include <immintrin.h>

#include <algorithm>
#include <cstdint>

namespace display_kernels_avx2 {

namespace {

// The quotients of eight values, rounded, and their largest magnitude so far.
__attribute__((target("avx2"))) inline __m256i Quotients(__m256i values, __m256d low, __m256d high) {
  const __m128i a = _mm256_cvtpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(values)), low));
  const __m128i b = _mm256_cvtpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(values, 1)), high));
  return _mm256_set_m128i(b, a);
}

// How many leading 32-bit values of a row of n starting at out go before the
// first one on a 32-byte boundary (the whole row when its values are not on
// 4-byte boundaries). The rest goes by streaming stores: the rows written here
// are far larger than the caches and are read again only in later passes, so
// they are written without being read into the cache first.
inline int64_t HeadBeforeAligned(const void* out, int64_t n) {
  const auto address = reinterpret_cast<uintptr_t>(out);
  if (address % 4 != 0) return n;
  return std::min<int64_t>(n, static_cast<int64_t>((32 - address % 32) % 32 / 4));
}

// The largest lane of eight unsigned magnitudes.
__attribute__((target("avx2"))) inline uint32_t LargestLane(__m256i best) {
  __m128i m = _mm_max_epu32(_mm256_castsi256_si128(best), _mm256_extracti128_si256(best, 1));
  m = _mm_max_epu32(m, _mm_shuffle_epi32(m, 0x4E));
  m = _mm_max_epu32(m, _mm_shuffle_epi32(m, 0xB1));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(m));
}

// out[i] := round(in[i] / divisor(i)) and the largest |out[i]|, saturated.
template <typename Divisors>
__attribute__((target("avx2"))) int32_t DivideRowBy(const int32_t* in, int32_t* out, int64_t n, Divisors divisors) {
  uint32_t largest = 0;
  const auto scalarOne = [&](int64_t i) {
    out[i] = display_kernels::scalar::Divide(in[i], divisors.One(i));
    largest = std::max(largest, display_kernels::scalar::Magnitude(out[i]));
  };
  int64_t i = 0;
  for (const int64_t head = HeadBeforeAligned(out, n); i < head; ++i) scalarOne(i);
  __m256i best = _mm256_setzero_si256();
  for (; i + 8 <= n; i += 8) {
    const __m256i q = Quotients(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i)), divisors.Low(i),
                                divisors.High(i));
    _mm256_stream_si256(reinterpret_cast<__m256i*>(out + i), q);
    // |INT32_MIN| stays 2^31 as an unsigned lane, saturated below.
    best = _mm256_max_epu32(best, _mm256_abs_epi32(q));
  }
  _mm_sfence();
  largest = std::max(largest, LargestLane(best));
  for (; i < n; ++i) scalarOne(i);
  return display_kernels::scalar::SaturatedMagnitude(largest);
}

struct TUniformDivisor {
  double Value;
  __m256d Lanes;
  double One(int64_t) const { return Value; }
  __attribute__((target("avx2"))) __m256d Low(int64_t) const { return Lanes; }
  __attribute__((target("avx2"))) __m256d High(int64_t) const { return Lanes; }
};

struct TDivisorRow {
  const double* Values;
  double One(int64_t i) const { return Values[i]; }
  __attribute__((target("avx2"))) __m256d Low(int64_t i) const { return _mm256_loadu_pd(Values + i); }
  __attribute__((target("avx2"))) __m256d High(int64_t i) const { return _mm256_loadu_pd(Values + i + 4); }
};

__attribute__((target("avx2"))) int32_t DivideRowUniform(const int32_t* in, int32_t* out, int64_t n, double divisor) {
  return DivideRowBy(in, out, n, TUniformDivisor{divisor, _mm256_set1_pd(divisor)});
}

__attribute__((target("avx2"))) int32_t DivideRow(const int32_t* in, int32_t* out, int64_t n, const double* divisors) {
  return DivideRowBy(in, out, n, TDivisorRow{divisors});
}

__attribute__((target("avx2"))) void MapRowLimited(const int32_t* in, uint8_t* out, int64_t n, double k, int32_t lo,
                                                   int32_t hi) {
  const __m256i low = _mm256_set1_epi32(lo);
  const __m256i high = _mm256_set1_epi32(hi);
  const __m256d scale = _mm256_set1_pd(k);
  const __m256d middle = _mm256_set1_pd(127.0);
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    v = _mm256_min_epi32(_mm256_max_epi32(v, low), high);
    const __m256d a = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(v)), scale), middle);
    const __m256d b = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1)), scale), middle);
    // Saturating packs limit the rounded values to 0..255 (through -32768..32767).
    const __m128i words = _mm_packs_epi32(_mm256_cvtpd_epi32(a), _mm256_cvtpd_epi32(b));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(words, words));
  }
  for (; i < n; ++i) out[i] = display_kernels::scalar::IndexOfLimited(in[i], k, {lo, hi});
}

__attribute__((target("avx2"))) void PaletteRow(const uint8_t* in, uint32_t* out, int64_t n, const uint32_t* colours) {
  // Eight table reads put together in a register (cheaper here than a gather),
  // stored in one streaming store.
  const auto* table = reinterpret_cast<const int*>(colours);
  int64_t i = 0;
  for (const int64_t head = HeadBeforeAligned(out, n); i < head; ++i) out[i] = colours[in[i]];
  for (; i + 8 <= n; i += 8) {
    const uint8_t* p = in + i;
    const __m256i c = _mm256_setr_epi32(table[p[0]], table[p[1]], table[p[2]], table[p[3]], table[p[4]], table[p[5]],
                                        table[p[6]], table[p[7]]);
    _mm256_stream_si256(reinterpret_cast<__m256i*>(out + i), c);
  }
  _mm_sfence();
  for (; i < n; ++i) out[i] = colours[in[i]];
}

__attribute__((target("avx2"))) void CopyRow(const uint32_t* in, uint32_t* out, int64_t n) {
  int64_t i = 0;
  for (const int64_t head = HeadBeforeAligned(out, n); i < head; ++i) out[i] = in[i];
  for (; i + 8 <= n; i += 8)
    _mm256_stream_si256(reinterpret_cast<__m256i*>(out + i), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i)));
  _mm_sfence();
  for (; i < n; ++i) out[i] = in[i];
}

constexpr TDisplayKernelForms kForms{&DivideRowUniform, &DivideRow, &MapRowLimited, &PaletteRow, &CopyRow};

}  // namespace

}  // namespace display_kernels_avx2

const TDisplayKernelForms* display_kernels::Avx2Forms() { return &display_kernels_avx2::kForms; }

#else

const TDisplayKernelForms* display_kernels::Avx2Forms() { return nullptr; }

#endif
