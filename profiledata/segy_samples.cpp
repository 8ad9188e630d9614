/*
 * Turns the sample bytes of a SEG-Y trace into machine-order 32-bit values, four at a time with
 * SSE2 and the remainder one by one. Integer samples are finished after TakeIntegers. Float
 * samples pass through TLargestFloat::TakeTrace trace by trace, which stores bit patterns and
 * carries the running maxima in the object; Value then gives the largest magnitude, and
 * ScaleFloats converts the stored patterns in place. The vector and scalar paths must agree, or a
 * sample's result would depend on its position.
 */
#include "profiledata/segy_samples.h"

#include <algorithm>
#include <cstring>

#include <emmintrin.h>

namespace segy_samples {
namespace {

constexpr uint32_t kInfinityBits = 0x7F800000u;
// Adding this to a double of small magnitude lands between 2^52 and 2^53, where neighbouring
// doubles are 1 apart, so the addition itself rounds: 2.5 becomes 2 and 3.5 becomes 4. The extra
// half of 2^52 keeps negative values in that range too.
constexpr double kRoundMagic = 6755399441055744.0;  // 1.5 x 2^52

template <bool BigEndian>
inline uint32_t BitsAt(const uint8_t* p, int32_t k) {
  uint32_t v;
  // memcpy because p need not be 4-byte aligned.
  std::memcpy(&v, p + 4 * int64_t{k}, 4);
  return BigEndian ? __builtin_bswap32(v) : v;
}

// A NaN pattern counts as 0.
inline uint32_t IeeeMagnitude(uint32_t bits) {
  const uint32_t magnitude = bits & 0x7FFFFFFFu;
  // Infinity itself still counts, so the largest magnitude can be infinite.
  return magnitude <= kInfinityBits ? magnitude : 0;
}

// An unnormalised (or zero) IBM single counts as 0 here.
inline uint32_t IbmNormalMagnitude(uint32_t bits) { return (bits & 0x00F00000u) ? bits & 0x7FFFFFFFu : 0; }
inline bool IbmUnnormal(uint32_t bits) { return (bits & 0x00F00000u) == 0 && (bits & 0x000FFFFFu) != 0; }

// Four samples at p + 4k in the machine's byte order (SSE2: no byte shuffle, so
// the 16-bit halves and then the bytes in each are swapped).
template <bool BigEndian>
inline __m128i BitsAt4(const uint8_t* p, int32_t k) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * int64_t{k}));
  if constexpr (!BigEndian) {
    return v;
  } else {
    // 0xB1 exchanges the 16-bit halves of each lane: bytes 11 22 33 44 become 33 44 11 22, and the
    // shifts below make them 44 33 22 11.
    const __m128i halves = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
    return _mm_or_si128(_mm_slli_epi16(halves, 8), _mm_srli_epi16(halves, 8));
  }
}

// The lanes of largest, each the larger of it and value (both below 2^31).
inline __m128i Larger(__m128i largest, __m128i value) {
  const __m128i greater = _mm_cmpgt_epi32(value, largest);
  return _mm_or_si128(_mm_and_si128(greater, value), _mm_andnot_si128(greater, largest));
}

inline uint32_t LargestLane(__m128i v) {
  // _mm_store_si128 needs a 16-byte aligned target.
  alignas(16) uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
  return std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
}

// All n samples are measured, but only the first kept are written. With n = 10 and kept = 6, the
// vector loop stores samples 0..3 and only measures 4..7, the loop after it stores 4 and 5, and
// the last one measures 8 and 9.
template <bool BigEndian>
uint32_t TakeIeee(const uint8_t* p, int32_t n, int32_t kept, int32_t* out, uint32_t largest) {
  const __m128i sign = _mm_set1_epi32(0x7FFFFFFF);
  const __m128i infinity = _mm_set1_epi32(static_cast<int32_t>(kInfinityBits));
  __m128i lanes = _mm_setzero_si128();
  int32_t k = 0;
  for (; k + 4 <= n; k += 4) {
    const __m128i bits = BitsAt4<BigEndian>(p, k);
    // A group that crosses kept is not stored here, as it would write past the kept samples in
    // out.
    if (k + 4 <= kept) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), bits);
    const __m128i magnitude = _mm_and_si128(bits, sign);
    lanes = Larger(lanes, _mm_andnot_si128(_mm_cmpgt_epi32(magnitude, infinity), magnitude));
  }
  largest = std::max(largest, LargestLane(lanes));
  // The kept samples of the group the kept ones end in, then the last samples.
  for (int32_t j = kept / 4 * 4; j < std::min(k, kept); ++j) out[j] = static_cast<int32_t>(BitsAt<BigEndian>(p, j));
  for (; k < n; ++k) {
    const uint32_t bits = BitsAt<BigEndian>(p, k);
    if (k < kept) out[k] = static_cast<int32_t>(bits);
    largest = std::max(largest, IeeeMagnitude(bits));
  }
  return largest;
}

// The largest normalised magnitude; unnormal tells whether any sample was an
// unnormalised single.
template <bool BigEndian>
uint32_t TakeIbm(const uint8_t* p, int32_t n, int32_t kept, int32_t* out, uint32_t largest, bool& unnormal) {
  const __m128i sign = _mm_set1_epi32(0x7FFFFFFF);
  const __m128i firstDigit = _mm_set1_epi32(0x00F00000);
  const __m128i otherDigits = _mm_set1_epi32(0x000FFFFF);
  const __m128i zero = _mm_setzero_si128();
  __m128i lanes = zero, unnormalLanes = zero;
  int32_t k = 0;
  for (; k + 4 <= n; k += 4) {
    const __m128i bits = BitsAt4<BigEndian>(p, k);
    if (k + 4 <= kept) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), bits);
    const __m128i notNormal = _mm_cmpeq_epi32(_mm_and_si128(bits, firstDigit), zero);
    lanes = Larger(lanes, _mm_andnot_si128(notNormal, _mm_and_si128(bits, sign)));
    const __m128i rest = _mm_cmpeq_epi32(_mm_and_si128(bits, otherDigits), zero);
    // Marks lanes whose first digit is 0 while other fraction digits are not; a true zero is left
    // out and does not cause a second pass.
    unnormalLanes = _mm_or_si128(unnormalLanes, _mm_andnot_si128(rest, notNormal));
  }
  largest = std::max(largest, LargestLane(lanes));
  bool any = _mm_movemask_epi8(unnormalLanes) != 0;
  for (int32_t j = kept / 4 * 4; j < std::min(k, kept); ++j) out[j] = static_cast<int32_t>(BitsAt<BigEndian>(p, j));
  for (; k < n; ++k) {
    const uint32_t bits = BitsAt<BigEndian>(p, k);
    if (k < kept) out[k] = static_cast<int32_t>(bits);
    largest = std::max(largest, IbmNormalMagnitude(bits));
    any = any || IbmUnnormal(bits);
  }
  unnormal = any;
  return largest;
}

// Bit order does not follow value for unnormalised singles: 0x42010000 is 1, yet 0x41800000, the
// smaller pattern, is 8. Within one exponent the fractions do compare directly, hence one maximum
// per exponent.
template <bool BigEndian>
void TakeIbmUnnormal(const uint8_t* p, int32_t n, std::array<uint32_t, 128>& fractions) {
  for (int32_t k = 0; k < n; ++k) {
    const uint32_t bits = BitsAt<BigEndian>(p, k);
    if (!IbmUnnormal(bits)) continue;
    uint32_t& largest = fractions[(bits >> 24) & 0x7F];
    largest = std::max(largest, bits & 0x00FFFFFFu);
  }
}

inline int32_t Rounded(double v, double factor) {
  double p = v * factor;
  // A NaN passes both unchanged.
  p = p > 2147483647.0 ? 2147483647.0 : p;
  p = p < -2147483648.0 ? -2147483648.0 : p;
  const double r = (p + kRoundMagic) - kRoundMagic;
  // r == r fails only for NaN, whose conversion to an integer would be undefined.
  return static_cast<int32_t>(r == r ? r : 0.0);
}

// Two samples' values from the low two lanes of bits.
template <bool Ibm>
inline __m128d Values2(__m128i bits) {
  if constexpr (!Ibm) {
    return _mm_cvtps_pd(_mm_castsi128_ps(bits));
  } else {
    const __m128i zero = _mm_setzero_si128();
    const __m128d fraction = _mm_cvtepi32_pd(_mm_and_si128(bits, _mm_set1_epi32(0x00FFFFFF)));
    // Builds the exponent field of the scaling double. For 0x42640000 it is 66 x 4 + 743 = 1007,
    // which means 2^-16, and the fraction 6553600 times that gives 100.
    const __m128i field = _mm_add_epi32(_mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(bits, 24), _mm_set1_epi32(0x7F)), 2),
                                        _mm_set1_epi32(1023 - 256 - 24));
    const __m128d scale = _mm_castsi128_pd(_mm_slli_epi64(_mm_unpacklo_epi32(field, zero), 52));
    // Puts each sign bit into bit 63 of its 64-bit lane, where the XOR negates the product.
    const __m128i sign = _mm_unpacklo_epi32(zero, _mm_and_si128(bits, _mm_set1_epi32(INT32_MIN)));
    return _mm_xor_pd(_mm_mul_pd(fraction, scale), _mm_castsi128_pd(sign));
  }
}

// Rounded(value, factor) of two lanes, in the low two lanes of the result.
inline __m128i Rounded2(__m128d value, __m128d factor) {
  const __m128d magic = _mm_set1_pd(kRoundMagic);
  // min and max give their second operand for a NaN: it passes both unchanged.
  __m128d v = _mm_mul_pd(value, factor);
  v = _mm_min_pd(_mm_set1_pd(2147483647.0), v);
  v = _mm_max_pd(_mm_set1_pd(-2147483648.0), v);
  const __m128d r = _mm_sub_pd(_mm_add_pd(v, magic), magic);
  // The mask turns NaN into 0; the conversion alone would give the lowest i32.
  return _mm_cvttpd_epi32(_mm_and_pd(r, _mm_cmpord_pd(v, v)));
}

// Works in place: raw holds bit patterns before and integers after, so a second run over the same
// samples would misread them.
template <bool Ibm>
void Scale(int32_t* raw, int64_t count, double factor) {
  const __m128d f = _mm_set1_pd(factor);
  int64_t k = 0;
  for (; k + 4 <= count; k += 4) {
    const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + k));
    const __m128i low = Rounded2(Values2<Ibm>(bits), f);
    // Values2 decodes only the low two lanes, so the upper two are moved down first.
    const __m128i high = Rounded2(Values2<Ibm>(_mm_unpackhi_epi64(bits, bits)), f);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(raw + k), _mm_unpacklo_epi64(low, high));
  }
  for (; k < count; ++k) {
    const auto bits = static_cast<uint32_t>(raw[k]);
    raw[k] = Rounded(Ibm ? IbmToDouble(bits) : static_cast<double>(std::bit_cast<float>(bits)), factor);
  }
}

template <bool BigEndian>
void Integers(const uint8_t* p, int32_t n, int32_t* out) {
  int32_t k = 0;
  for (; k + 4 <= n; k += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), BitsAt4<BigEndian>(p, k));
  for (; k < n; ++k) out[k] = static_cast<int32_t>(BitsAt<BigEndian>(p, k));
}

}  // namespace

void TakeIntegers(const uint8_t* p, int32_t n, bool bigEndian, int32_t* out) {
  if (bigEndian) {
    Integers<true>(p, n, out);
  } else {
    Integers<false>(p, n, out);
  }
}

// The maxima go in and come back out, so they grow over all traces given to one object.
void TLargestFloat::TakeTrace(const uint8_t* p, int32_t n, int32_t kept, bool bigEndian, int32_t* out) {
  if (!ibm_) {
    ieeeBits_ = bigEndian ? TakeIeee<true>(p, n, kept, out, ieeeBits_) : TakeIeee<false>(p, n, kept, out, ieeeBits_);
    return;
  }
  bool unnormal = false;
  ibmNormal_ = bigEndian ? TakeIbm<true>(p, n, kept, out, ibmNormal_, unnormal)
                         : TakeIbm<false>(p, n, kept, out, ibmNormal_, unnormal);
  // The second pass reads p again, so out must not overlap the trace bytes.
  if (!unnormal) return;
  if (bigEndian) {
    TakeIbmUnnormal<true>(p, n, ibmFraction_);
  } else {
    TakeIbmUnnormal<false>(p, n, ibmFraction_);
  }
}

double TLargestFloat::Value() const {
  if (!ibm_) return static_cast<double>(std::bit_cast<float>(ieeeBits_));
  double largest = IbmToDouble(ibmNormal_);
  // Exponent and fraction are joined again into a single without sign; exponents never met give 0
  // and change nothing.
  for (uint32_t e = 0; e < ibmFraction_.size(); ++e) largest = std::max(largest, IbmToDouble(e << 24 | ibmFraction_[e]));
  return largest;
}

// Needed even when factor is 1, since the stored patterns are not yet numbers. ibm must match the
// format the samples were taken with.
void ScaleFloats(int32_t* raw, int64_t count, bool ibm, double factor) {
  if (ibm) {
    Scale<true>(raw, count, factor);
  } else {
    Scale<false>(raw, count, factor);
  }
}

}  // namespace segy_samples
