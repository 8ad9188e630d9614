#pragma once
// The SEG-Y import's per-sample loops (segy_import.cpp reads the headers and the
// traces around them), in their own unit compiled for vectorisation.
//
// Float samples are read in two steps, as the power of ten that scales them is
// known only once every sample was seen: TakeTrace keeps each kept sample's bit
// pattern and follows the largest magnitude without decoding a sample;
// ScaleFloats then decodes each sample once, multiplies it and rounds it half to
// even (adding and taking away 1.5 x 2^52 rounds a double of magnitude below
// 2^51 exactly as the default rounding mode does), inside the i32 range, NaN 0.

#include <array>
#include <bit>
#include <cstdint>

namespace segy_samples {

// An IBM System/360 single (sign, excess-64 power of 16, 24-bit fraction) as a
// double: the fraction times 2^(4 x (exponent - 64) - 24), a power of two from
// 2^-280 to 2^228 that a double holds as a normal number (built from its
// exponent field), so the product is exact.
inline double IbmToDouble(uint32_t bits) {
  const uint64_t exponentField = uint64_t{(bits >> 24) & 0x7F} * 4 + (1023 - 256 - 24);
  const double magnitude = static_cast<double>(bits & 0x00FFFFFFu) * std::bit_cast<double>(exponentField << 52);
  return (bits & 0x80000000u) ? -magnitude : magnitude;
}

// The largest magnitude among the float samples taken, from their bit patterns:
// an IEEE single's magnitude grows with its bits less the sign (NaN patterns lie
// above infinity's and are left out); so does a normalised IBM single's (first
// hexadecimal digit of the fraction not 0); of unnormalised IBM singles the
// largest fraction of each of the 128 exponents is kept.
class TLargestFloat {
public:
  explicit TLargestFloat(bool ibm) : ibm_(ibm) {}
  // n samples in the file's byte order from p; the first kept (at most n) go
  // to out as their bit patterns in the machine's order.
  void TakeTrace(const uint8_t* p, int32_t n, int32_t kept, bool bigEndian, int32_t* out);
  double Value() const;

private:
  bool ibm_;
  uint32_t ieeeBits_ = 0;
  uint32_t ibmNormal_ = 0;
  std::array<uint32_t, 128> ibmFraction_{};
};

// n 32-bit integer samples in the file's byte order from p, into out.
void TakeIntegers(const uint8_t* p, int32_t n, bool bigEndian, int32_t* out);

// The bit patterns of count samples at raw as the samples they stand for (IBM
// or IEEE singles) times factor, rounded half to even, kept inside the i32
// range; NaN gives 0.
void ScaleFloats(int32_t* raw, int64_t count, bool ibm, double factor);

}  // namespace segy_samples
