#include "radargram/display_kernels.h"

#include "radargram/display_kernels_scalar.h"
#include "raster/cpu_features.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace display_kernels {

namespace {

int32_t DivideRowUniformPortable(const int32_t* in, int32_t* out, int64_t n, double divisor) {
  uint32_t best = 0;
  for (int64_t i = 0; i < n; ++i) {
    out[i] = scalar::Divide(in[i], divisor);
    best = std::max(best, scalar::Magnitude(out[i]));
  }
  return scalar::SaturatedMagnitude(best);
}

int32_t DivideRowPortable(const int32_t* in, int32_t* out, int64_t n, const double* divisors) {
  uint32_t best = 0;
  for (int64_t i = 0; i < n; ++i) {
    out[i] = scalar::Divide(in[i], divisors[i]);
    best = std::max(best, scalar::Magnitude(out[i]));
  }
  return scalar::SaturatedMagnitude(best);
}

void MapRowLimitedPortable(const int32_t* in, uint8_t* out, int64_t n, double k, int32_t lo, int32_t hi) {
  for (int64_t i = 0; i < n; ++i) out[i] = scalar::IndexOfLimited(in[i], k, {lo, hi});
}

// Indices of n values at scale k through the limited form where k allows it.
void MapRowWith(const TDisplayKernelForms& forms, const int32_t* in, uint8_t* out, int64_t n, double k) {
  scalar::TValueLimits limits;
  if (scalar::ValueLimits(k, limits)) {
    forms.MapRowLimited(in, out, n, k, limits.Lo, limits.Hi);
  } else {
    for (int64_t i = 0; i < n; ++i) out[i] = scalar::IndexOf(in[i], k);
  }
}

void PaletteRowPortable(const uint8_t* in, uint32_t* out, int64_t n, const uint32_t* colours) {
  for (int64_t i = 0; i < n; ++i) out[i] = colours[in[i]];
}

void CopyRowPortable(const uint32_t* in, uint32_t* out, int64_t n) {
  if (n > 0) std::memcpy(out, in, static_cast<size_t>(n) * sizeof(uint32_t));
}

constexpr TDisplayKernelForms kPortable{&DivideRowUniformPortable, &DivideRowPortable, &MapRowLimitedPortable,
                                        &PaletteRowPortable, &CopyRowPortable};

// 16 rows of 16 bytes, transposed by four rounds of interleaving row i with row
// i + 8: each round moves the row index's top bit to the column index's bottom
// and the column's top bit to the row's bottom, so after four the two are swapped.
using TBytes16 = uint8_t __attribute__((vector_size(16)));
using TByteBlock = std::array<TBytes16, 16>;
inline void TransposeBlock(TByteBlock& block) {
  for (int round = 0; round < 4; ++round) {
    TByteBlock next;
    for (int i = 0; i < 8; ++i) {
      // The low and the high halves of the two rows, interleaved byte by byte.
      next[2 * i] = __builtin_shufflevector(block[i], block[i + 8], 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22,
                                            7, 23);
      next[2 * i + 1] = __builtin_shufflevector(block[i], block[i + 8], 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29,
                                                14, 30, 15, 31);
    }
    block = next;
  }
}

}  // namespace

const TDisplayKernelForms& PortableForms() { return kPortable; }

const TDisplayKernelForms& BoundForms() {
  // The last supported form wins; chosen once, on first use.
  static const TDisplayKernelForms* const bound = [] {
    const TDisplayKernelForms* avx2 = Avx2Forms();
    return avx2 && CpuSupports(ciAVX2) ? avx2 : &kPortable;
  }();
  return *bound;
}

int32_t DivideRowUniform(const int32_t* in, int32_t* out, int64_t n, double divisor) {
  return BoundForms().DivideRowUniform(in, out, n, divisor);
}

int32_t DivideRow(const int32_t* in, int32_t* out, int64_t n, const double* divisors) {
  return BoundForms().DivideRow(in, out, n, divisors);
}

void MapRow(const int32_t* in, uint8_t* out, int64_t n, double k) { MapRowWith(BoundForms(), in, out, n, k); }

void PaletteRow(const uint8_t* in, uint32_t* out, int64_t n, const uint32_t* colours) {
  BoundForms().PaletteRow(in, out, n, colours);
}

void CopyRow(const uint32_t* in, uint32_t* out, int64_t n) { BoundForms().CopyRow(in, out, n); }

int32_t MaxAbs(const int32_t* in, int64_t n) {
  uint32_t best = 0;
  for (int64_t i = 0; i < n; ++i) best = std::max(best, scalar::Magnitude(in[i]));
  return scalar::SaturatedMagnitude(best);
}

uint8_t IndexOf(int32_t value, double k) { return scalar::IndexOf(value, k); }

void FillRow(uint32_t* out, int64_t n, uint32_t value) {
  for (int64_t i = 0; i < n; ++i) out[i] = value;
}

void DivideInPlace(int32_t* samples, const int32_t* divisors, int64_t n) {
  for (int64_t i = 0; i < n; ++i) samples[i] = scalar::Divide(samples[i], static_cast<double>(std::max(divisors[i], 1)));
}

void MapTransposed(const int32_t* data, int64_t traces, int32_t longTrace, double k, uint8_t* const* rows,
                   int64_t column) {
  // Tiles of traces x samples: the indices of each trace's samples are computed
  // along the trace (contiguous, vectorised) into a cache-resident tile, which
  // is then written out row by row into the picture. A tile spans few traces and
  // many samples: the traces are read one after another, each as one stream.
  constexpr int64_t kTileTraces = 16;
  constexpr int64_t kTileSamples = 1024;
  alignas(64) uint8_t tile[kTileTraces][kTileSamples];
  const TDisplayKernelForms& forms = BoundForms();
  scalar::TValueLimits limits;
  const bool limited = scalar::ValueLimits(k, limits);
  for (int64_t t0 = 0; t0 < traces; t0 += kTileTraces) {
    const int64_t nt = std::min(traces - t0, kTileTraces);
    for (int64_t s0 = 0; s0 < longTrace; s0 += kTileSamples) {
      const int64_t ns = std::min<int64_t>(longTrace - s0, kTileSamples);
      for (int64_t t = 0; t < nt; ++t) {
        const int32_t* in = data + (t0 + t) * longTrace + s0;
        if (limited) {
          forms.MapRowLimited(in, tile[t], ns, k, limits.Lo, limits.Hi);
        } else {
          for (int64_t s = 0; s < ns; ++s) tile[t][s] = scalar::IndexOf(in[s], k);
        }
      }
      // Whole 16 x 16 blocks of the tile go out transposed in registers; the
      // ragged edges of the picture byte by byte.
      const int64_t fullT = nt / 16 * 16, fullS = ns / 16 * 16;
      for (int64_t sb = 0; sb < fullS; sb += 16)
        for (int64_t tb = 0; tb < fullT; tb += 16) {
          TByteBlock block;
          for (int i = 0; i < 16; ++i) std::memcpy(&block[static_cast<size_t>(i)], &tile[tb + i][sb], 16);
          TransposeBlock(block);
          for (int i = 0; i < 16; ++i)
            std::memcpy(rows[s0 + sb + i] + column + t0 + tb, &block[static_cast<size_t>(i)], 16);
        }
      for (int64_t s = 0; s < ns; ++s) {
        uint8_t* row = rows[s0 + s] + column + t0;
        for (int64_t t = s < fullS ? fullT : 0; t < nt; ++t) row[t] = tile[t][s];
      }
    }
  }
}

}  // namespace display_kernels
