#pragma once
// FloatToFixedChars: the text FloatToStrF(value, ffFixed, precision, digits)
// gives, written into a caller's character buffer without allocating, for
// writers that put out millions of numbers (coordinate lists of map exports).
//
// The digits are found with 128-bit integer arithmetic on the value's binary
// mantissa wherever the 18 significant digits FloatToStrF starts from can be
// taken that way; other values (very large or very small magnitudes, NaN,
// infinities, texts that turn scientific) are passed to FloatToStrF itself.
// Any thread.

#include <cstddef>

// Room for every text FloatToFixedChars writes, including the scientific and
// special texts of the values it passes on.
inline constexpr std::size_t kFixedCharsCapacity = 64;

// Writes the text of value into out (at least kFixedCharsCapacity characters,
// no terminating zero) and returns its length. precision 1..18 and digits
// 0..18 as FloatToStrF clamps them.
int FloatToFixedChars(char* out, long double value, int precision, int digits);
