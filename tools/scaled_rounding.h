#pragma once
// Samples scaled by a factor and rounded to int32 (half to even), four at a time
// in doubles, with the extended result wherever the double cannot be trusted.
//
// p = x f in double, r = p rounded through the shift 1.5 x 2^52 (half to even in
// the default rounding mode). A lane is undecided when |p| >= Limit (the result
// may saturate) or when p lies within the margin of a half:
//   ||p - r| - 1/2| <= Margin        (absolute margin)
//   ||p - r| - 1/2| <= |p| Margin    (relative margin)
// Undecided lanes, and the samples after the last group of four, take
// extended(x, j) from the kept input x (out may be in). The caller picks the
// margin so that outside it the double and the extended value round alike.
//
// Only AVX2 is enabled for the wide form, not FMA: a fused x f + shift would
// round the exact product where the check reads the double one.

#include <cstdint>

#include <immintrin.h>

struct TScaledRoundingCheck {
  double Limit;
  double Margin;
};

namespace scaled_rounding {
constexpr double Shift = 6755399441055744.0;  // 1.5 x 2^52

template <class TExtended>
inline void FixUndecided(__m128i xi, int mask, int j, int32_t* out, TExtended& extended) {
  int32_t x[4];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(x), xi);
  for (int k = 0; k < 4; ++k)
    if (mask & (1 << k)) out[j + k] = extended(x[k], j + k);
}
}  // namespace scaled_rounding

// factor: one per sample (PerSample) or factor[0] for all.
template <bool PerSample, bool RelativeMargin, class TExtended>
inline void ScaleRoundTraceSse2(const int32_t* in, int32_t* out, int n, const double* factor,
                                TScaledRoundingCheck check, TExtended&& extended) {
  const __m128d shift = _mm_set1_pd(scaled_rounding::Shift);
  const __m128d limit = _mm_set1_pd(check.Limit);
  const __m128d half = _mm_set1_pd(0.5);
  const __m128d margin = _mm_set1_pd(check.Margin);
  const __m128d sign = _mm_set1_pd(-0.0);
  const __m128d common = _mm_set1_pd(factor[0]);
  const auto lanes = [&](__m128d x, const double* f, __m128i& rounded) {
    const __m128d p = _mm_mul_pd(x, PerSample ? _mm_loadu_pd(f) : common);
    const __m128d r = _mm_sub_pd(_mm_add_pd(p, shift), shift);
    const __m128d a = _mm_andnot_pd(sign, p);
    const __m128d d = _mm_andnot_pd(sign, _mm_sub_pd(_mm_andnot_pd(sign, _mm_sub_pd(p, r)), half));
    const __m128d bad =
        _mm_or_pd(_mm_cmpnlt_pd(a, limit), _mm_cmple_pd(d, RelativeMargin ? _mm_mul_pd(a, margin) : margin));
    rounded = _mm_cvttpd_epi32(_mm_andnot_pd(bad, r));
    return _mm_movemask_pd(bad);
  };
  int j = 0;
  for (; j + 4 <= n; j += 4) {
    const __m128i xi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + j));
    const double* f = PerSample ? factor + j : factor;
    __m128i o0, o1;
    const int mask = lanes(_mm_cvtepi32_pd(xi), f, o0) |
                     (lanes(_mm_cvtepi32_pd(_mm_shuffle_epi32(xi, 0xEE)), PerSample ? f + 2 : f, o1) << 2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm_unpacklo_epi64(o0, o1));
    if (mask != 0) scaled_rounding::FixUndecided(xi, mask, j, out, extended);
  }
  for (; j < n; ++j) out[j] = extended(in[j], j);
}

template <bool PerSample, bool RelativeMargin, class TExtended>
__attribute__((target("avx2"))) inline void ScaleRoundTraceAvx2(const int32_t* in, int32_t* out, int n,
                                                               const double* factor, TScaledRoundingCheck check,
                                                               TExtended&& extended) {
  const __m256d shift = _mm256_set1_pd(scaled_rounding::Shift);
  const __m256d limit = _mm256_set1_pd(check.Limit);
  const __m256d half = _mm256_set1_pd(0.5);
  const __m256d margin = _mm256_set1_pd(check.Margin);
  const __m256d sign = _mm256_set1_pd(-0.0);
  const __m256d common = _mm256_set1_pd(factor[0]);
  int j = 0;
  for (; j + 4 <= n; j += 4) {
    const __m128i xi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + j));
    const __m256d p = _mm256_mul_pd(_mm256_cvtepi32_pd(xi), PerSample ? _mm256_loadu_pd(factor + j) : common);
    const __m256d r = _mm256_sub_pd(_mm256_add_pd(p, shift), shift);
    const __m256d a = _mm256_andnot_pd(sign, p);
    const __m256d d = _mm256_andnot_pd(sign, _mm256_sub_pd(_mm256_andnot_pd(sign, _mm256_sub_pd(p, r)), half));
    const __m256d bad = _mm256_or_pd(_mm256_cmp_pd(a, limit, _CMP_NLT_UQ),
                                     _mm256_cmp_pd(d, RelativeMargin ? _mm256_mul_pd(a, margin) : margin, _CMP_LE_OQ));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm256_cvttpd_epi32(_mm256_andnot_pd(bad, r)));
    const int mask = _mm256_movemask_pd(bad);
    if (mask != 0) scaled_rounding::FixUndecided(xi, mask, j, out, extended);
  }
  for (; j < n; ++j) out[j] = extended(in[j], j);
}
