// FloatToFixedChars against FloatToStrF's fixed notation: the same characters
// for ties, carries, signs, values that round to zero, the values passed on,
// and a sweep over magnitudes, precisions and decimals.

#include "platform/rtl/fixed_text.h"
#include "platform/rtl/sys_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace {

std::string FixedChars(long double value, int precision, int digits) {
  char text[kFixedCharsCapacity];
  const int length = FloatToFixedChars(text, value, precision, digits);
  return std::string(text, static_cast<size_t>(length));
}

std::string Reference(long double value, int precision, int digits) {
  return FloatToStrF(value, ffFixed, precision, digits).toStdString();
}

TEST(RtlFixedText, GivesTheTextsOfTheFixedFormat) {
  constexpr long double inf = std::numeric_limits<long double>::infinity();
  struct Case {
    long double value;
    int precision, digits;
    const char* text;
  };
  const Case cases[] = {
      {50.50833333333333L, 12, 8, "50.50833333"},
      {-30.0125L, 12, 8, "-30.01250000"},
      {0.0L, 12, 8, "0.00000000"},
      {-0.0L, 12, 8, "0.00000000"},
      // Below half a unit of the last decimal: zero without a sign.
      {-4.999999999e-9L, 12, 8, "0.00000000"},
      {5e-9L, 12, 8, "0.00000001"},
      {-5e-9L, 12, 8, "-0.00000001"},
      // Half away from zero on the 18 digits, so a binary value just below a
      // half still goes up.
      {2.675L, 10, 2, "2.68"},
      {0.125L, 10, 2, "0.13"},
      {-0.125L, 10, 2, "-0.13"},
      {2.5L, 1, 0, "3"},
      {-2.5L, 1, 0, "-3"},
      // Exact ties at the 19th digit go to the even 18th digit first.
      {1234567890.123046875L, 18, 8, "1234567890.12304688"},
      {1234567890.001953125L, 18, 8, "1234567890.00195312"},
      // Twelve significant digits, then the decimals pad with zeros.
      {123.4567890123456L, 12, 8, "123.45678901"},
      {9.9999999999999L, 12, 8, "10.00000000"},
      {-999.99999999999L, 12, 8, "-1000.00000000"},
      {123456789012.0L, 12, 8, "123456789012.00000000"},
      {0.0123456789L, 12, 8, "0.01234568"},
      // Outside the integer path: the general texts.
      {999999999999.5L, 12, 8, "1E12"},
      {1e15L, 12, 8, "1E15"},
      {1e-30L, 12, 8, "0.00000000"},
      {1e19L, 18, 2, "1E19"},
      {inf, 12, 8, "INF"},
      {-inf, 12, 8, "-INF"},
      {std::numeric_limits<long double>::quiet_NaN(), 12, 8, "NAN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " from precision " << c.precision << ", digits " << c.digits);
    EXPECT_EQ(FixedChars(c.value, c.precision, c.digits), c.text);
    EXPECT_EQ(Reference(c.value, c.precision, c.digits), c.text);
  }
}

TEST(RtlFixedText, ASweepMatchesTheFormatter) {
  std::mt19937_64 random(20261212);
  int mismatches = 0;
  const auto check = [&](long double value, int precision, int digits) {
    const std::string mine = FixedChars(value, precision, digits);
    const std::string theirs = Reference(value, precision, digits);
    if (mine != theirs && ++mismatches <= 10)
      ADD_FAILURE() << static_cast<double>(value) << " precision " << precision << " digits " << digits << ": "
                    << mine << " instead of " << theirs;
  };
  for (int i = 0; i < 60000; ++i) {
    long double value = 0;
    switch (i % 5) {
      case 0:  // any mantissa from 2^-200 to 2^63
        value = std::ldexp(static_cast<long double>(random() | (uint64_t{1} << 63)),
                           static_cast<int>(random() % 264) - 263);
        break;
      case 1:  // eight decimals, as the text gives them
        value = static_cast<long double>(static_cast<int64_t>(random() % 20000000001) - 10000000000) / 1e8L;
        break;
      case 2:  // track degrees
        value = 50.5L + static_cast<long double>(random() % 1000000) * 0.00002L;
        break;
      case 3:  // near the half of the second decimal
        value = static_cast<long double>(static_cast<int64_t>(random() % 2000001) - 1000000) / 1000 + 0.005L;
        break;
      default:  // short binary fractions: exact halves and ties
        value = std::ldexp(static_cast<long double>(static_cast<int64_t>(random() % 4096) - 2048),
                           -static_cast<int>(random() % 24));
        break;
    }
    if ((random() & 1) != 0) value = -value;
    check(value, 12, 8);
    check(value, 10, 2);
    check(value, static_cast<int>(random() % 18) + 1, static_cast<int>(random() % 19));
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
