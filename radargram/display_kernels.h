#pragma once
// The per-sample loops of the display pipeline, in their own unit compiled for
// vectorisation. Rounding is to nearest, ties to even, without leaving the
// default floating-point mode: adding and taking away 1.5 x 2^52 rounds a double
// of magnitude below 2^51 to an integer exactly as the rounding mode does.

#include <cstdint>

namespace display_kernels {

// out[i] := round(in[i] / divisor) and round(in[i] / divisors[i]); divisors >= 1.
// The quotient of two integers below 2^53 is correctly rounded, so a tie stays a
// tie and every other quotient keeps its side of it. Both return the largest
// |out[i]| as MaxAbs gives it: the display maximum then needs no second pass.
int32_t DivideRowUniform(const int32_t* in, int32_t* out, int64_t n, double divisor);
int32_t DivideRow(const int32_t* in, int32_t* out, int64_t n, const double* divisors);

// samples[i] := round(samples[i] / divisors[i]) in place; a divisor below 1
// divides by 1 (the value stays).
void DivideInPlace(int32_t* samples, const int32_t* divisors, int64_t n);

// out[i] := IndexOf(in[i], k) for n values.
void MapRow(const int32_t* in, uint8_t* out, int64_t n, double k);

// out[0..n) := value.
void FillRow(uint32_t* out, int64_t n, uint32_t value);

// The largest |value| of n values (|INT32_MIN| saturates to INT32_MAX); 0 for none.
int32_t MaxAbs(const int32_t* in, int64_t n);

// out[i] := colours[in[i]] for n 8-bit indices.
void PaletteRow(const uint8_t* in, uint32_t* out, int64_t n, const uint32_t* colours);

// out[0..n) := in[0..n) for rows of pictures far larger than the caches that are
// not read again soon (written past the cache where the processor allows).
void CopyRow(const uint32_t* in, uint32_t* out, int64_t n);

// round(k x value + 127) within 0..255.
uint8_t IndexOf(int32_t value, double k);

// rows[s][column + t] := IndexOf(data[t x longTrace + s], k) for every trace t and
// sample s.
void MapTransposed(const int32_t* data, int64_t traces, int32_t longTrace, double k, uint8_t* const* rows,
                   int64_t column);

}  // namespace display_kernels

// The row loops above in each processor-specific form. The functions of
// display_kernels run the last form the processor supports (chosen once);
// every form gives the portable one's result bit for bit.
struct TDisplayKernelForms {
  int32_t (*DivideRowUniform)(const int32_t* in, int32_t* out, int64_t n, double divisor);
  int32_t (*DivideRow)(const int32_t* in, int32_t* out, int64_t n, const double* divisors);
  // out[i] := IndexOf(in[i], k) for 0 < k <= 2^20, given the value limits lo, hi
  // beyond which every index is 0 or 255 (k x lo + 127 <= -1, k x hi + 127 >= 256).
  void (*MapRowLimited)(const int32_t* in, uint8_t* out, int64_t n, double k, int32_t lo, int32_t hi);
  void (*PaletteRow)(const uint8_t* in, uint32_t* out, int64_t n, const uint32_t* colours);
  void (*CopyRow)(const uint32_t* in, uint32_t* out, int64_t n);
};

namespace display_kernels {
const TDisplayKernelForms& PortableForms();
// The forms for processors with AVX2; null when this build or processor has none.
const TDisplayKernelForms* Avx2Forms();
// The forms in use.
const TDisplayKernelForms& BoundForms();
}  // namespace display_kernels
