#pragma once
// The per-value rules of the display kernels, shared by every processor-specific
// form so that a vector loop's tail and its fallbacks are the portable rule.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace display_kernels::scalar {

constexpr double kRoundMagic = 6755399441055744.0;  // 1.5 x 2^52

// Round to nearest, ties to even, in the default rounding mode (the compiler
// keeps the two operations: no -ffast-math here).
inline double RoundHalfEven(double x) { return (x + kRoundMagic) - kRoundMagic; }

inline int32_t Divide(int32_t value, double divisor) {
  return static_cast<int32_t>(RoundHalfEven(static_cast<double>(value) / divisor));
}

// |value| as unsigned: INT32_MIN becomes 2^31 (saturated by the caller).
inline uint32_t Magnitude(int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  const uint32_t sign = static_cast<uint32_t>(value >> 31);
  return (v ^ sign) - sign;
}
inline int32_t SaturatedMagnitude(uint32_t magnitude) {
  return static_cast<int32_t>(std::min<uint32_t>(magnitude, 0x7FFFFFFFu));
}

// round(clamp(k x value + 127, -1, 256)) within 0..255.
inline uint8_t IndexOf(int32_t value, double k) {
  const double r = RoundHalfEven(std::clamp(k * value + 127.0, -1.0, 256.0));
  return static_cast<uint8_t>(std::clamp(r, 0.0, 255.0));
}

// The same for 0 < k <= kMaxClampedK, with the limits taken in integers so that
// the loops over whole traces vectorise: values below Lo all give index 0 and
// values above Hi all give 255 (k x Lo + 127 <= -1, k x Hi + 127 >= 256), so the
// value may be limited to Lo..Hi first; what is left to round then lies within
// -1 - k .. 256 + k and fits an int32.
constexpr double kMaxClampedK = 1048576.0;
struct TValueLimits {
  int32_t Lo = 0;
  int32_t Hi = 0;
};
inline bool ValueLimits(double k, TValueLimits& limits) {
  if (!(k > 0) || !(k <= kMaxClampedK)) return false;
  const double lo = std::floor(-128.0 / k);
  const double hi = std::ceil(129.0 / k);
  limits.Lo = lo <= std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::min() : static_cast<int32_t>(lo);
  limits.Hi = hi >= std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(hi);
  return true;
}
inline uint8_t IndexOfLimited(int32_t value, double k, TValueLimits limits) {
  const int32_t v = std::min(std::max(value, limits.Lo), limits.Hi);
  const auto r = static_cast<int32_t>(RoundHalfEven(k * v + 127.0));
  return static_cast<uint8_t>(std::min(std::max(r, 0), 255));
}

}  // namespace display_kernels::scalar
