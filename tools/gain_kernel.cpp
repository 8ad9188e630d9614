/*
 * Turns a gain curve into per-sample factors and multiplies traces by them. SampleGains asks
 * GainRowOfSample which curve row each sample reads and stores the factor twice, and
 * ApplyGainToTrace hands both arrays to the vector form the processor supports. MeanEnvelope
 * stands apart from that path: it takes raw traces and yields one averaged envelope value per
 * sample position.
 */
#include "tools/gain_kernel.h"

#include "platform/rtl/rounding.h"
#include "profiledata/geometry_gpr.h"
#include "profiledata/hilbert.h"
#include "profiledata/list_of_dots.h"
#include "tools/scaled_rounding.h"
#include "tools/worker_pool.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <immintrin.h>

namespace {

// Products at or beyond this go the extended way (they saturate there).
constexpr double kFastLimit = 2147483000.0;
// The double product lies within |p| x 2^-52 of the exact one, the extended
// within |p| x 2^-64: both round the same way unless p is this near a half
// (relative to |p|).
constexpr TScaledRoundingCheck kGainCheck{kFastLimit, 0x1p-50};

}  // namespace

// With j = 500, zoom = 2000 and a box that fits, the row is 250. If fullHeight is 1000 and
// boxHeight 500, the same sample lands on row 125.
int GainRowOfSample(int64_t j, int32_t zoom, int64_t fullHeight, int boxHeight) {
  if (zoom <= 0) zoom = 1000;
  long double r = static_cast<long double>(j) * 1000 / zoom;
  if (fullHeight > boxHeight && fullHeight > 0) r = static_cast<long double>(j) * 1000 * boxHeight / (static_cast<long double>(zoom) * fullHeight);
  const int64_t row = Round(r);
  // The inner max keeps the clamp's upper bound from falling below its lower one when the box is
  // empty; the result is then row 0.
  return static_cast<int>(std::clamp<int64_t>(row, 0, std::max(boxHeight - 1, 0)));
}

TSampleGains SampleGains(const TListOfDots& curve, int longTrace, int32_t zoom, int64_t fullHeight) {
  TSampleGains g;
  const int n = std::max(longTrace, 0);
  g.Gain.resize(static_cast<size_t>(n));
  g.GainD.resize(static_cast<size_t>(n));
  const int box = curve.GetHeight();
  for (int j = 0; j < n; ++j) {
    // One lookup feeds both arrays, so the fast product and its extended fallback work from the
    // same factor.
    const long double f = curve.Rval(GainRowOfSample(j, zoom, fullHeight, box));
    g.Gain[static_cast<size_t>(j)] = f;
    g.GainD[static_cast<size_t>(j)] = static_cast<double>(f);
  }
  return g;
}

int32_t GainSampleExtended(int32_t x, long double g) { return RoundToInt32(static_cast<long double>(x) * g); }

void ApplyGainToTraceExtended(const int32_t* in, int32_t* out, int n, const long double* gain) {
  for (int j = 0; j < n; ++j) out[j] = GainSampleExtended(in[j], gain[j]);
}

void ApplyGainToTraceSse2(const int32_t* in, int32_t* out, int n, const long double* gain, const double* gainD) {
  ScaleRoundTraceSse2<true, true>(in, out, n, gainD, kGainCheck,
                                  [gain](int32_t x, int j) { return GainSampleExtended(x, gain[j]); });
}

// The target attribute lets this body use AVX2 whatever the rest of the file is built for, so a
// caller must check GainKernelHasAvx2 first; a processor lacking AVX2 would fault here.
__attribute__((target("avx2"))) void ApplyGainToTraceAvx2(const int32_t* in, int32_t* out, int n,
                                                           const long double* gain, const double* gainD) {
  ScaleRoundTraceAvx2<true, true>(in, out, n, gainD, kGainCheck,
                                  [gain](int32_t x, int j) { return GainSampleExtended(x, gain[j]); });
}

bool GainKernelHasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

void ApplyGainToTrace(const int32_t* in, int32_t* out, int n, const long double* gain, const double* gainD) {
  if (GainKernelHasAvx2())
    ApplyGainToTraceAvx2(in, out, n, gain, gainD);
  else
    ApplyGainToTraceSse2(in, out, n, gain, gainD);
}

std::vector<double> MeanEnvelope(const int32_t* input, int64_t traces, int longTrace) {
  std::vector<double> mean;
  // Without input the result is longTrace zeros, or an empty vector when longTrace is not
  // positive.
  if (!input || traces <= 0 || longTrace <= 0) {
    mean.assign(static_cast<size_t>(std::max(longTrace, 0)), 0.0);
    return mean;
  }
  const auto L = static_cast<size_t>(longTrace);
  // The envelopes overwrite this copy, which leaves the caller's samples untouched. Each worker
  // block has its own scratch vectors and writes its own traces, so no locking is needed.
  std::vector<int32_t> envelope(input, input + static_cast<size_t>(traces) * L);
  TWorkerPool::Instance().Run(0, traces, TracesPerWorker(longTrace), [&](int64_t first, int64_t end) {
    std::vector<TMaxSample2> list;
    std::vector<long double> work;
    for (int64_t t = first; t < end; ++t)
      ExtremaEnvelopeOfTrace(envelope.data() + static_cast<size_t>(t) * L, longTrace, true, list, work, otAmplitude, true);
  });
  MeanTrace(mean, envelope.data(), longTrace, static_cast<int>(std::min<int64_t>(traces, INT32_MAX)));
  return mean;
}
