#include "profiledata/segy_samples.h"

#include <algorithm>
#include <cstring>

namespace segy_samples {
namespace {

constexpr uint32_t kInfinityBits = 0x7F800000u;
constexpr double kRoundMagic = 6755399441055744.0;  // 1.5 x 2^52

template <bool BigEndian>
inline uint32_t BitsAt(const uint8_t* p, int32_t k) {
  uint32_t v;
  std::memcpy(&v, p + 4 * int64_t{k}, 4);
  return BigEndian ? __builtin_bswap32(v) : v;
}

// A NaN pattern counts as 0.
inline uint32_t IeeeMagnitude(uint32_t bits) {
  const uint32_t magnitude = bits & 0x7FFFFFFFu;
  return magnitude <= kInfinityBits ? magnitude : 0;
}

// An unnormalised (or zero) IBM single counts as 0 here.
inline uint32_t IbmNormalMagnitude(uint32_t bits) { return (bits & 0x00F00000u) ? bits & 0x7FFFFFFFu : 0; }
inline bool IbmUnnormal(uint32_t bits) { return (bits & 0x00F00000u) == 0 && (bits & 0x000FFFFFu) != 0; }

template <bool BigEndian>
uint32_t TakeIeee(const uint8_t* p, int32_t n, int32_t kept, int32_t* out, uint32_t largest) {
  for (int32_t k = 0; k < kept; ++k) {
    const uint32_t bits = BitsAt<BigEndian>(p, k);
    out[k] = static_cast<int32_t>(bits);
    largest = std::max(largest, IeeeMagnitude(bits));
  }
  for (int32_t k = kept; k < n; ++k) largest = std::max(largest, IeeeMagnitude(BitsAt<BigEndian>(p, k)));
  return largest;
}

// The largest normalised magnitude; unnormal tells whether any sample was an
// unnormalised single.
template <bool BigEndian>
uint32_t TakeIbm(const uint8_t* p, int32_t n, int32_t kept, int32_t* out, uint32_t largest, bool& unnormal) {
  uint32_t any = 0;
  for (int32_t k = 0; k < kept; ++k) {
    const uint32_t bits = BitsAt<BigEndian>(p, k);
    out[k] = static_cast<int32_t>(bits);
    largest = std::max(largest, IbmNormalMagnitude(bits));
    any |= IbmUnnormal(bits);
  }
  for (int32_t k = kept; k < n; ++k) {
    const uint32_t bits = BitsAt<BigEndian>(p, k);
    largest = std::max(largest, IbmNormalMagnitude(bits));
    any |= IbmUnnormal(bits);
  }
  unnormal = any != 0;
  return largest;
}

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
  return static_cast<int32_t>(r == r ? r : 0.0);
}

template <bool Ibm>
void Scale(int32_t* raw, int64_t count, double factor) {
  for (int64_t k = 0; k < count; ++k) {
    const auto bits = static_cast<uint32_t>(raw[k]);
    raw[k] = Rounded(Ibm ? IbmToDouble(bits) : static_cast<double>(std::bit_cast<float>(bits)), factor);
  }
}

}  // namespace

void TLargestFloat::TakeTrace(const uint8_t* p, int32_t n, int32_t kept, bool bigEndian, int32_t* out) {
  if (!ibm_) {
    ieeeBits_ = bigEndian ? TakeIeee<true>(p, n, kept, out, ieeeBits_) : TakeIeee<false>(p, n, kept, out, ieeeBits_);
    return;
  }
  bool unnormal = false;
  ibmNormal_ = bigEndian ? TakeIbm<true>(p, n, kept, out, ibmNormal_, unnormal)
                         : TakeIbm<false>(p, n, kept, out, ibmNormal_, unnormal);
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
  for (uint32_t e = 0; e < ibmFraction_.size(); ++e) largest = std::max(largest, IbmToDouble(e << 24 | ibmFraction_[e]));
  return largest;
}

void ScaleFloats(int32_t* raw, int64_t count, bool ibm, double factor) {
  if (ibm) {
    Scale<true>(raw, count, factor);
  } else {
    Scale<false>(raw, count, factor);
  }
}

}  // namespace segy_samples
