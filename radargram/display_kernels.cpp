#include "radargram/display_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace display_kernels {

namespace {
constexpr double kRoundMagic = 6755399441055744.0;  // 1.5 x 2^52

// volatile-free: the compiler keeps the two operations (no -ffast-math here).
inline double RoundHalfEven(double x) { return (x + kRoundMagic) - kRoundMagic; }
}  // namespace

void DivideRowUniform(const int32_t* in, int32_t* out, int64_t n, double divisor) {
  for (int64_t i = 0; i < n; ++i) out[i] = static_cast<int32_t>(RoundHalfEven(static_cast<double>(in[i]) / divisor));
}

void DivideRow(const int32_t* in, int32_t* out, int64_t n, const double* divisors) {
  for (int64_t i = 0; i < n; ++i)
    out[i] = static_cast<int32_t>(RoundHalfEven(static_cast<double>(in[i]) / divisors[i]));
}

int32_t MaxAbs(const int32_t* in, int64_t n) {
  // |v| as unsigned: INT32_MIN becomes 2^31 and is then saturated.
  uint32_t best = 0;
  for (int64_t i = 0; i < n; ++i) {
    const uint32_t v = static_cast<uint32_t>(in[i]);
    const uint32_t sign = static_cast<uint32_t>(in[i] >> 31);
    best = std::max(best, (v ^ sign) - sign);
  }
  return static_cast<int32_t>(std::min<uint32_t>(best, 0x7FFFFFFFu));
}

namespace {
// round(clamp(k x value + 127, -1, 256)) within 0..255.
inline uint8_t IndexOfInline(int32_t value, double k) {
  const double r = RoundHalfEven(std::clamp(k * value + 127.0, -1.0, 256.0));
  return static_cast<uint8_t>(std::clamp(r, 0.0, 255.0));
}

// The same for 0 < k <= kMaxClampedK, with the limits taken in integers so that
// the loops over whole traces vectorise: values below lo all give index 0 and
// values above hi all give 255 (k x lo + 127 <= -1, k x hi + 127 >= 256), so the
// value may be limited to lo..hi first; what is left to round then lies within
// -1 - k .. 256 + k and fits an int32.
constexpr double kMaxClampedK = 1048576.0;
struct TValueLimits {
  int32_t Lo = 0;
  int32_t Hi = 0;
};
bool ValueLimits(double k, TValueLimits& limits) {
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
}  // namespace

uint8_t IndexOf(int32_t value, double k) { return IndexOfInline(value, k); }

void FillRow(uint32_t* out, int64_t n, uint32_t value) {
  for (int64_t i = 0; i < n; ++i) out[i] = value;
}

void DivideInPlace(int32_t* samples, const int32_t* divisors, int64_t n) {
  for (int64_t i = 0; i < n; ++i) {
    const int32_t d = std::max(divisors[i], 1);
    samples[i] = static_cast<int32_t>(RoundHalfEven(static_cast<double>(samples[i]) / static_cast<double>(d)));
  }
}

void MapRow(const int32_t* in, uint8_t* out, int64_t n, double k) {
  TValueLimits limits;
  if (ValueLimits(k, limits)) {
    for (int64_t i = 0; i < n; ++i) out[i] = IndexOfLimited(in[i], k, limits);
  } else {
    for (int64_t i = 0; i < n; ++i) out[i] = IndexOfInline(in[i], k);
  }
}

void MapTransposed(const int32_t* data, int64_t traces, int32_t longTrace, double k, uint8_t* const* rows,
                   int64_t column) {
  // Tiles of traces x samples: the indices of each trace's samples are computed
  // along the trace (contiguous, vectorised) into a cache-resident tile, which
  // is then written out row by row into the picture.
  constexpr int64_t kTileTraces = 64;
  constexpr int64_t kTileSamples = 64;
  alignas(64) uint8_t tile[kTileTraces][kTileSamples];
  TValueLimits limits;
  const bool limited = ValueLimits(k, limits);
  for (int64_t t0 = 0; t0 < traces; t0 += kTileTraces) {
    const int64_t nt = std::min(traces - t0, kTileTraces);
    for (int64_t s0 = 0; s0 < longTrace; s0 += kTileSamples) {
      const int64_t ns = std::min<int64_t>(longTrace - s0, kTileSamples);
      for (int64_t t = 0; t < nt; ++t) {
        const int32_t* in = data + (t0 + t) * longTrace + s0;
        uint8_t* out = tile[t];
        if (limited) {
          for (int64_t s = 0; s < ns; ++s) out[s] = IndexOfLimited(in[s], k, limits);
        } else {
          for (int64_t s = 0; s < ns; ++s) out[s] = IndexOfInline(in[s], k);
        }
      }
      for (int64_t s = 0; s < ns; ++s) {
        uint8_t* row = rows[s0 + s] + column + t0;
        for (int64_t t = 0; t < nt; ++t) row[t] = tile[t][s];
      }
    }
  }
}

}  // namespace display_kernels
