// The fixed-notation text of FloatToStrF in two roundings, as there: the exact
// value to 18 significant digits (to nearest, ties to even, as the runtime's
// decimal conversion does), then those digits half away from zero to the
// requested length. Both are done on integers here.

#include "platform/rtl/fixed_text.h"

#include "platform/rtl/sys_utils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

static_assert(std::numeric_limits<long double>::digits == 64);

using u128 = unsigned __int128;

constexpr int kMaxDigits = 18;

constexpr uint64_t Pow10(int n) {
  uint64_t p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

constexpr uint64_t kPow10[20] = {Pow10(0),  Pow10(1),  Pow10(2),  Pow10(3),  Pow10(4),  Pow10(5),  Pow10(6),
                                 Pow10(7),  Pow10(8),  Pow10(9),  Pow10(10), Pow10(11), Pow10(12), Pow10(13),
                                 Pow10(14), Pow10(15), Pow10(16), Pow10(17), Pow10(18), Pow10(19)};

// |value| = mantissa * 10^(exponent - 18) with mantissa of exactly 18 digits,
// correctly rounded (ties to even). False when the magnitude is out of the
// range this covers: |value| >= 10^18 or |value| < 10^-2.
bool EighteenDigits(long double magnitude, uint64_t& mantissa, int& exponent) {
  int binary = 0;
  const long double fraction = std::frexp(magnitude, &binary);  // [0.5, 1)
  const auto bits = static_cast<uint64_t>(std::ldexp(fraction, 64));
  const int shift = 64 - binary;  // magnitude = bits / 2^shift
  if (shift < 1 || shift > 127) return false;
  // A first guess of the decimal exponent from the binary one (log10 2 below
  // 0.30103), mended by the tries below.
  int decimal = static_cast<int>(std::floor((binary - 1) * 0.30102999566398120L)) + 1;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int scale = kMaxDigits - decimal;
    if (scale < 0 || scale > 19) return false;
    const u128 product = static_cast<u128>(bits) * kPow10[scale];
    const u128 quotient = product >> shift;
    if (quotient >= kPow10[kMaxDigits]) {
      ++decimal;
      continue;
    }
    if (quotient < kPow10[kMaxDigits - 1]) {
      --decimal;
      continue;
    }
    auto whole = static_cast<uint64_t>(quotient);
    const u128 rest = product & ((static_cast<u128>(1) << shift) - 1);
    const u128 half = static_cast<u128>(1) << (shift - 1);
    if (rest > half || (rest == half && (whole & 1) != 0)) ++whole;
    if (whole == kPow10[kMaxDigits]) {
      whole = kPow10[kMaxDigits - 1];
      ++decimal;
    }
    mantissa = whole;
    exponent = decimal;
    return true;
  }
  return false;
}

int Fallback(char* out, long double value, int precision, int digits) {
  const QByteArray text = FloatToStrF(value, ffFixed, precision, digits).toLatin1();
  const auto length = static_cast<int>(std::min<qsizetype>(text.size(), kFixedCharsCapacity));
  std::memcpy(out, text.constData(), static_cast<size_t>(length));
  return length;
}

}  // namespace

int FloatToFixedChars(char* out, long double value, int precision, int digits) {
  precision = std::clamp(precision, 1, kMaxDigits);
  digits = std::clamp(digits, 0, kMaxDigits);
  if (!std::isfinite(value)) return Fallback(out, value, precision, digits);

  // The kept digits, `count` of them, as one integer; zero when nothing is left.
  uint64_t kept = 0;
  int count = 0;
  int exponent = 0;
  bool negative = false;
  if (value != 0) {
    uint64_t mantissa = 0;
    if (!EighteenDigits(std::fabs(value), mantissa, exponent)) return Fallback(out, value, precision, digits);
    const int keep = std::min(precision, exponent + digits);
    if (keep >= 0) {
      const uint64_t unit = kPow10[kMaxDigits - keep];
      kept = mantissa / unit;
      // Half away from zero on the first dropped digit.
      if (keep < kMaxDigits && (mantissa / (unit / 10)) % 10 >= 5) ++kept;
      count = keep;
      if (kept == kPow10[keep]) {
        kept = 1;
        count = 1;
        ++exponent;
      }
      while (count > 0 && kept % 10 == 0) {
        kept /= 10;
        --count;
      }
    }
    if (count == 0) {
      kept = 0;
      exponent = 0;
    } else {
      negative = value < 0;
    }
  }
  if (exponent > precision) return Fallback(out, value, precision, digits);

  char figures[kMaxDigits + 1];
  for (int k = count - 1; k >= 0; --k) {
    figures[k] = static_cast<char>('0' + kept % 10);
    kept /= 10;
  }
  const auto figureAt = [&](int k) { return k >= 0 && k < count ? figures[k] : '0'; };
  char* p = out;
  if (negative) *p++ = '-';
  if (exponent <= 0) {
    *p++ = '0';
  } else {
    for (int k = 0; k < exponent; ++k) *p++ = figureAt(k);
  }
  if (digits > 0) {
    *p++ = '.';
    for (int j = 0; j < digits; ++j) *p++ = figureAt(exponent + j);
  }
  return static_cast<int>(p - out);
}
