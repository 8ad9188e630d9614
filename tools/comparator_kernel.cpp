/*
 * Zeroes weak samples and sorts magnitudes into histogram bins, both in exact integer arithmetic
 * on unsigned magnitudes.
 */
#include "tools/comparator_kernel.h"

#include "platform/rtl/vector_state.h"
#include "tools/sample_magnitude.h"

#include <algorithm>
#include <cstring>

void ZeroBelowThreshold(const int32_t* in, int32_t* out, int64_t n, int32_t threshold) {
  ClearUpperVectorState();
  // Handled apart because a negative threshold cast to unsigned would become a huge limit.
  if (threshold <= 0) {
    if (in != out && n > 0) std::memmove(out, in, static_cast<size_t>(n) * sizeof(int32_t));
    return;
  }
  const auto limit = static_cast<uint32_t>(threshold);
  for (int64_t i = 0; i < n; ++i) {
    const int32_t x = in[i];
    out[i] = SampleMagnitude(x) < limit ? 0 : x;
  }
}

int AmplitudeBin(uint32_t magnitude, uint32_t largest) {
  largest = std::max<uint32_t>(largest, 1);
  const uint64_t scaled = uint64_t{200} * magnitude;
  uint64_t q = scaled / largest;
  const uint64_t twice = 2 * (scaled % largest);
  // Magnitude 3 of 16 gives 600 / 16 = 37 remainder 8, an exact half, and odd 37 goes up to 38;
  // magnitude 5 gives 62.5 and stays at 62.
  if (twice > largest || (twice == largest && (q & 1) != 0)) ++q;
  return static_cast<int>(std::min<uint64_t>(q, GodographBins - 1));
}

void CountAmplitudes(const int32_t* in, int64_t n, uint32_t largest, TAmplitudeCounts& counts) {
  ClearUpperVectorState();
  for (int64_t i = 0; i < n; ++i) ++counts[static_cast<size_t>(AmplitudeBin(SampleMagnitude(in[i]), largest))];
}
