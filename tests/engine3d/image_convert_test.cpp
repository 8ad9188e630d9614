// Conversion between client formats and the eight basic data types: the
// layout of every client format in both directions, the scales and
// saturation of every integer type, the routines missing from the codec
// table and the sizes below one.

#include "engine3d/image_utils.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <GL/glext.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace image_convert_test {

std::string Hex(GLenum value) { return "0x" + QString::number(value, 16).toStdString(); }

// The integer partners of GL_LUMINANCE and GL_LUMINANCE_ALPHA in the two layout tables below.
constexpr GLenum kLuminanceInteger = 0x8D9C;
constexpr GLenum kLuminanceAlphaInteger = 0x8D9D;

// The message ConvertPixels raised, or "" when it returned.
QString ConvertFailure(const void* source, void* destination, GLenum sourceFormat, GLenum destinationFormat,
                       GLenum sourceType, GLenum destinationType, int width, int height) {
  // Only EGLImageUtils is turned into text; an exception of another type passes through and fails
  // the calling test.
  try {
    ConvertPixels(source, destination, sourceFormat, destinationFormat, sourceType, destinationType, width, height);
  } catch (const EGLImageUtils& e) {
    return e.Message();
  }
  return QString();
}

TEST(ImageConvert, ExamplesOfTheByteAndFloatPaths) {
  // Two pixels, so that the source has to advance by 3 bytes while the destination advances by 4;
  // the missing alpha is filled in as 255.
  const uint8_t rgb[6] = {1, 2, 3, 250, 251, 252};
  uint8_t rgba[8] = {};
  ConvertPixels(rgb, rgba, GL_RGB, GL_RGBA, GL_UNSIGNED_BYTE, GL_UNSIGNED_BYTE, 2, 1);
  EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 8), (std::vector<uint8_t>{1, 2, 3, 255, 250, 251, 252, 255}));

  // Truncated, not rounded: 0.5 x 255 = 127.5 gives 127.
  const float floats[4] = {1.0f, 0.5f, 0.0f, 1.0f};
  uint8_t bytes[4] = {};
  ConvertPixels(floats, bytes, GL_RGBA, GL_RGBA, GL_FLOAT, GL_UNSIGNED_BYTE, 1, 1);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{255, 127, 0, 255}));

  // The luminance is the plain mean, (30 + 60 + 90) / 3 = 60. The usual weights 0.299, 0.587 and
  // 0.114 would give about 54.
  const uint8_t colour[3] = {30, 60, 90};
  uint8_t luminance = 0;
  ConvertPixels(colour, &luminance, GL_RGB, GL_LUMINANCE, GL_UNSIGNED_BYTE, GL_UNSIGNED_BYTE, 1, 1);
  EXPECT_EQ(luminance, 60);
}

// Each source format, plain and _INTEGER, read from the elements 10, 20, 30,
// 40 (as many as the format has) into RGBA bytes.
TEST(ImageConvert, EveryClientFormatUnpacksToItsChannels) {
  // Integer is 0 where the table has no _INTEGER partner, and the loop skips it. Rgba is the
  // expected pixel on the byte scale for both the byte and the float run.
  struct Case {
    GLenum Format;
    GLenum Integer;
    std::vector<uint8_t> Rgba;
  };
  // A colour channel the format lacks reads as 0 and a missing alpha as 255. Luminance is copied
  // to red, green and blue, and intensity to alpha as well.
  const Case cases[] = {
      {GL_RED, GL_RED_INTEGER, {10, 0, 0, 255}},
      {GL_GREEN, GL_GREEN_INTEGER, {0, 10, 0, 255}},
      {GL_BLUE, GL_BLUE_INTEGER, {0, 0, 10, 255}},
      {GL_ALPHA, GL_ALPHA_INTEGER, {0, 0, 0, 10}},
      {GL_RGB, GL_RGB_INTEGER, {10, 20, 30, 255}},
      {GL_RGBA, GL_RGBA_INTEGER, {10, 20, 30, 40}},
      {GL_LUMINANCE, kLuminanceInteger, {10, 10, 10, 255}},
      {GL_LUMINANCE_ALPHA, kLuminanceAlphaInteger, {10, 10, 10, 20}},
      {GL_INTENSITY, 0, {10, 10, 10, 10}},
      {GL_BGR, GL_BGR_INTEGER, {30, 20, 10, 255}},
      {GL_BGRA, GL_BGRA_INTEGER, {30, 20, 10, 40}},
      {GL_RG, GL_RG_INTEGER, {10, 20, 0, 255}},
  };
  // The same pixel as bytes and as floats, so the element count of each
  // format is exercised against the element size of each type.
  const uint8_t bytes[4] = {10, 20, 30, 40};
  // Dividing by 255 puts the floats at the same working values as the bytes, so one expected pixel
  // serves both.
  const float floats[4] = {10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 40 / 255.0f};
  for (const Case& c : cases) {
    for (GLenum format : {c.Format, c.Integer}) {
      if (format == 0) continue;
      SCOPED_TRACE("format " + Hex(format));
      uint8_t out[4] = {};
      ConvertPixels(bytes, out, format, GL_RGBA, GL_UNSIGNED_BYTE, GL_UNSIGNED_BYTE, 1, 1);
      EXPECT_EQ(std::vector<uint8_t>(out, out + 4), c.Rgba);
      float outFloats[4] = {};
      ConvertPixels(floats, outFloats, format, GL_RGBA, GL_FLOAT, GL_FLOAT, 1, 1);
      // Dividing by 255 and multiplying back in single precision can miss by a last bit, hence a
      // tolerance instead of equality.
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(outFloats[k] * 255.0f, c.Rgba[k], 1e-3f) << "channel " << k;
    }
  }
}

// The RGBA pixel (10, 20, 31, 40) written in each destination format.
TEST(ImageConvert, EveryClientFormatPacksItsChannels) {
  // Elements lists what is written in memory order; its size is also the number of elements the
  // format takes per pixel.
  struct Case {
    GLenum Format;
    GLenum Integer;
    std::vector<uint8_t> Elements;
  };
  // Luminance and intensity take the mean of the three colours and leave the alpha of 40 out; only
  // GL_LUMINANCE_ALPHA writes that alpha, as its second element.
  const Case cases[] = {
      {GL_RED, GL_RED_INTEGER, {10}},
      {GL_GREEN, GL_GREEN_INTEGER, {20}},
      {GL_BLUE, GL_BLUE_INTEGER, {31}},
      {GL_ALPHA, GL_ALPHA_INTEGER, {40}},
      {GL_RGB, GL_RGB_INTEGER, {10, 20, 31}},
      {GL_RGBA, GL_RGBA_INTEGER, {10, 20, 31, 40}},
      // The mean (10 + 20 + 31) / 3 = 20.33 truncated.
      {GL_LUMINANCE, kLuminanceInteger, {20}},
      {GL_LUMINANCE_ALPHA, kLuminanceAlphaInteger, {20, 40}},
      {GL_INTENSITY, 0, {20}},
      {GL_BGR, GL_BGR_INTEGER, {31, 20, 10}},
      {GL_BGRA, GL_BGRA_INTEGER, {31, 20, 10, 40}},
      {GL_RG, GL_RG_INTEGER, {10, 20}},
  };
  const uint8_t pixel[4] = {10, 20, 31, 40};
  for (const Case& c : cases) {
    for (GLenum format : {c.Format, c.Integer}) {
      if (format == 0) continue;
      SCOPED_TRACE("format " + Hex(format));
      // One byte past the pixel shows that the format writes only its elements.
      std::vector<uint8_t> out(c.Elements.size() + 1, 0xEE);
      // The expected vector ends in the same 0xEE, so a format that wrote one element too many
      // would differ in the last byte.
      ConvertPixels(pixel, out.data(), GL_RGBA, format, GL_UNSIGNED_BYTE, GL_UNSIGNED_BYTE, 1, 1);
      std::vector<uint8_t> expected = c.Elements;
      expected.push_back(0xEE);
      EXPECT_EQ(out, expected);
    }
  }
}

TEST(ImageConvert, FormatsOutsideTheLayoutTableAreInvalid) {
  // Sixteen bytes hold one RGBA pixel of floats, the largest pixel any of these calls could touch.
  const uint8_t source[16] = {};
  uint8_t destination[16] = {};
  const QString invalid = QStringLiteral("Invalid data type");
  // The types in these four calls all have routines, so the refusal comes from the format,
  // although the message speaks of a data type. The first and third calls have the bad format at
  // the source, the second and fourth at the destination.
  EXPECT_EQ(ConvertFailure(source, destination, GL_DEPTH_COMPONENT, GL_RGBA, GL_UNSIGNED_BYTE, GL_UNSIGNED_BYTE, 1,
                           1),
            invalid);
  EXPECT_EQ(ConvertFailure(source, destination, GL_RGBA, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, GL_UNSIGNED_BYTE, 1,
                           1),
            invalid);
  EXPECT_EQ(ConvertFailure(source, destination, GL_STENCIL_INDEX, GL_RGBA, GL_FLOAT, GL_UNSIGNED_BYTE, 1, 1), invalid);
  EXPECT_EQ(ConvertFailure(source, destination, GL_RGBA, GL_COLOR_INDEX, GL_UNSIGNED_BYTE, GL_HALF_FLOAT, 1, 1),
            invalid);
}

// GL_RGBA and GL_RGB are both in the layout tables, so only the type can be the reason for a
// failure, and the message differs from the one for a bad format.
TEST(ImageConvert, TypesWithoutARoutineAreUnimplemented) {
  const uint8_t source[64] = {};
  uint8_t destination[64] = {};
  const QString unimplemented = QStringLiteral("Unimplemented type of conversion");
  struct Case {
    GLenum SourceType, DestinationType;
  };
  const Case cases[] = {
      {GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, GL_UNSIGNED_BYTE},
      {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, GL_UNSIGNED_BYTE},
      {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, GL_UNSIGNED_BYTE},
      {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, GL_UNSIGNED_BYTE},
      {0x8837, GL_UNSIGNED_BYTE},  // 3DC
      {0x1234, GL_UNSIGNED_BYTE},  // no such type
      // Packed and compressed types are read, never written.
      {GL_UNSIGNED_BYTE, GL_UNSIGNED_SHORT_5_6_5},
      {GL_UNSIGNED_BYTE, GL_UNSIGNED_INT_8_8_8_8_REV},
      {GL_UNSIGNED_BYTE, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT},
      {GL_UNSIGNED_BYTE, 0x1234},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("types " + Hex(c.SourceType) + " -> " + Hex(c.DestinationType));
    // A size of 4 x 4 is one whole block for the compressed types, and as RGBA bytes it fills the
    // 64-byte source exactly.
    EXPECT_EQ(ConvertFailure(source, destination, GL_RGBA, GL_RGB, c.SourceType, c.DestinationType, 4, 4),
              unimplemented);
  }
}

TEST(ImageConvert, WidthBelowOneWritesNothingAndHeightBelowOneIsOneRow) {
  const uint8_t rgb[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  // The height of 3 is valid here, so the width alone has to stop the conversion before the first
  // pixel.
  for (int width : {0, -4}) {
    std::vector<uint8_t> out(16, 0xEE);
    ConvertPixels(rgb, out.data(), GL_RGB, GL_RGBA, GL_UNSIGNED_BYTE, GL_UNSIGNED_BYTE, width, 3);
    EXPECT_EQ(out, std::vector<uint8_t>(16, 0xEE)) << "width " << width;
  }
  // The source holds just one row of three pixels. That row gives 3 x 4 = 12 bytes, and the last
  // four must keep their 0xEE.
  for (int height : {0, -7}) {
    std::vector<uint8_t> out(16, 0xEE);
    ConvertPixels(rgb, out.data(), GL_RGB, GL_RGBA, GL_UNSIGNED_BYTE, GL_UNSIGNED_BYTE, 3, height);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 0xEE, 0xEE, 0xEE, 0xEE}))
        << "height " << height;
  }
}

// Large images convert in bands of rows: every row lands at its place
// whatever the sizes of the source and destination pixels, the last band
// shorter than the others.
TEST(ImageConvert, LargeImagesConvertEveryRow) {
  struct Case {
    int Width, Height;
  };
  // The shapes differ on purpose in how many rows share the work: many short rows, fewer long
  // ones, and three very long ones.
  for (const Case c : {Case{1000, 40}, Case{37, 1200}, Case{20000, 3}}) {
    SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height));
    const size_t count = static_cast<size_t>(c.Width) * static_cast<size_t>(c.Height);
    std::vector<uint8_t> rgb(count * 3);
    // The i / 997 term keeps distant rows apart. Without it, rows 32 apart in the 1000-wide image
    // would be identical, since 32 x 3000 x 31 is a multiple of 256, and a misplaced row could go
    // unnoticed.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>((i * 31 + i / 997) % 256);
    std::vector<uint16_t> bgra(count * 4 + 1, 0xEEEE);
    // A source pixel takes 3 bytes and a destination pixel 8, so the start of a row has to be
    // worked out separately on each side.
    ConvertPixels(rgb.data(), bgra.data(), GL_RGB, GL_BGRA, GL_UNSIGNED_BYTE, GL_UNSIGNED_SHORT, c.Width, c.Height);
    // Mismatches are counted and checked once, so a misplaced band gives one failure instead of
    // thousands.
    size_t wrong = 0;
    for (size_t p = 0; p < count; ++p) {
      // Red and blue change places for GL_BGRA, and a byte b becomes b x 256; the alpha absent
      // from GL_RGB arrives as 255 x 256 = 65280.
      const uint16_t expected[4] = {static_cast<uint16_t>(rgb[3 * p + 2] * 256),
                                    static_cast<uint16_t>(rgb[3 * p + 1] * 256),
                                    static_cast<uint16_t>(rgb[3 * p] * 256), 255 * 256};
      for (int k = 0; k < 4; ++k) wrong += bgra[4 * p + static_cast<size_t>(k)] != expected[k];
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(bgra.back(), 0xEEEE);
  }
}

// Every byte value through each wider integer type and back.
TEST(ImageConvert, BytesSurviveTheWiderIntegerTypes) {
  std::vector<uint8_t> bytes(256);
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<uint8_t>(i);
  std::vector<uint16_t> shorts(256);
  ConvertPixels(bytes.data(), shorts.data(), GL_RED, GL_RED, GL_UNSIGNED_BYTE, GL_UNSIGNED_SHORT, 256, 1);
  // Widening multiplies by 256 and does not repeat the byte, so 255 becomes 65280 and not 65535.
  EXPECT_EQ(shorts[1], 256u);
  EXPECT_EQ(shorts[255], 65280u);
  std::vector<uint32_t> ints(256);
  ConvertPixels(bytes.data(), ints.data(), GL_RED, GL_RED, GL_UNSIGNED_BYTE, GL_UNSIGNED_INT, 256, 1);
  // For 32 bits the factor is 2^24 = 16777216, and 255 x 2^24 = 4278190080 stays below the type's
  // maximum.
  EXPECT_EQ(ints[1], 16777216u);
  EXPECT_EQ(ints[255], 4278190080u);

  // Since the widened values are whole multiples of the factor, truncation on the way back loses
  // nothing.
  std::vector<uint8_t> back(256);
  ConvertPixels(shorts.data(), back.data(), GL_RED, GL_RED, GL_UNSIGNED_SHORT, GL_UNSIGNED_BYTE, 256, 1);
  EXPECT_EQ(back, bytes);
  back.assign(256, 0);
  ConvertPixels(ints.data(), back.data(), GL_RED, GL_RED, GL_UNSIGNED_INT, GL_UNSIGNED_BYTE, 256, 1);
  EXPECT_EQ(back, bytes);

  // Signed bytes through the signed types: -128 stays in the _INTEGER forms,
  // the plain forms hold the symmetric range.
  std::vector<int8_t> signedBytes(256);
  for (int i = 0; i < 256; ++i) signedBytes[i] = static_cast<int8_t>(i - 128);
  for (GLenum wide : {GL_SHORT, GL_INT}) {
    // Plain storage between the two calls: for GL_SHORT the elements lie packed as 16-bit values,
    // and the vector is never read as int32_t.
    std::vector<int32_t> wideValues(256 * 2);
    // The _INTEGER formats are needed here, because a plain format would saturate -128 to -127 and
    // the round trip would fail.
    ConvertPixels(signedBytes.data(), wideValues.data(), GL_RED_INTEGER, GL_RED_INTEGER, GL_BYTE, wide, 256, 1);
    std::vector<int8_t> signedBack(256);
    ConvertPixels(wideValues.data(), signedBack.data(), GL_RED_INTEGER, GL_RED_INTEGER, wide, GL_BYTE, 256, 1);
    EXPECT_EQ(signedBack, signedBytes) << "type 0x" << std::hex << wide;
  }
}

// An image of a wider integer type converts to itself: 16-bit values
// exactly, 32-bit values as far as a single's 24 bits hold them.
TEST(ImageConvert, WiderIntegerImagesConvertToThemselves) {
  // 65536 elements cover every 16-bit value once, laid out as a 256 x 256 image.
  std::vector<uint16_t> unsignedShorts(65536);
  std::vector<int16_t> signedShorts(65536);
  for (int i = 0; i < 65536; ++i) {
    unsignedShorts[i] = static_cast<uint16_t>(i);
    signedShorts[i] = static_cast<int16_t>(i - 32768);
  }
  std::vector<uint16_t> unsignedOut(65536);
  // A 16-bit value v is v / 256 in the working range. That needs at most 16 significant bits,
  // which a single holds exactly.
  ConvertPixels(unsignedShorts.data(), unsignedOut.data(), GL_RED, GL_RED, GL_UNSIGNED_SHORT, GL_UNSIGNED_SHORT,
                256, 256);
  EXPECT_EQ(unsignedOut, unsignedShorts);
  std::vector<int16_t> signedOut(65536);
  ConvertPixels(signedShorts.data(), signedOut.data(), GL_RED_INTEGER, GL_RED_INTEGER, GL_SHORT, GL_SHORT, 256,
                256);
  EXPECT_EQ(signedOut, signedShorts);
  // The plain form's range is symmetric: only -32768 moves, to -32767.
  ConvertPixels(signedShorts.data(), signedOut.data(), GL_RED, GL_RED, GL_SHORT, GL_SHORT, 256, 256);
  std::vector<int16_t> symmetric = signedShorts;
  // Element 0 is the one that was filled with 0 - 32768.
  symmetric[0] = -32767;
  EXPECT_EQ(signedOut, symmetric);

  // Each value needs at most 24 significant bits: 16777215 is 2^24 - 1, and 0xFFFFFF00 has 24 ones
  // above eight zeros. A value such as 0xFFFFFFFF would not fit a single exactly.
  const std::vector<uint32_t> unsignedInts = {0u, 1u, 255u, 16777215u, 0x12345600u, 0xFFFFFF00u, 0x80000000u};
  std::vector<uint32_t> unsignedIntsOut(unsignedInts.size());
  ConvertPixels(unsignedInts.data(), unsignedIntsOut.data(), GL_RED, GL_RED, GL_UNSIGNED_INT, GL_UNSIGNED_INT,
                static_cast<int>(unsignedInts.size()), 1);
  EXPECT_EQ(unsignedIntsOut, unsignedInts);
  // 0x7FFFFF80 is the largest int32_t a single can hold. The minimum is a power of two and comes
  // back unchanged even in the plain format, unlike -32768 in GL_SHORT.
  const std::vector<int32_t> signedInts = {0, -1, 1000, -16777215, 0x7FFFFF80, std::numeric_limits<int32_t>::min()};
  std::vector<int32_t> signedIntsOut(signedInts.size());
  // GL_RG takes two elements per pixel, so the six values make a row of three pixels.
  ConvertPixels(signedInts.data(), signedIntsOut.data(), GL_RG, GL_RG, GL_INT, GL_INT,
                static_cast<int>(signedInts.size() / 2), 1);
  EXPECT_EQ(signedIntsOut, signedInts);
}

// Floats far outside every range, and NaN, written to each integer type:
// saturated to the type (or the plain form's range), NaN as 0; 0.5 (127.5
// in the working range) shows each type's scale.
TEST(ImageConvert, IntegerResultsSaturate) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float source[4] = {1e10f, -1e10f, nan, 0.5f};
  struct Case {
    GLenum Type;
    GLenum Format;
    // 64 bits hold both the largest uint32_t and the smallest int32_t, so one comparison serves
    // all the types.
    std::vector<int64_t> Expected;
  };
  // The last column is 127.5 scaled: 127 truncated for bytes, 127.5 x 256 = 32640 for 16 bits and
  // 127.5 x 2^24 = 2139095040 for 32 bits. In the second column the plain signed forms stop at
  // -127 and -32767, while GL_INT reaches its minimum in both forms.
  const Case cases[] = {
      {GL_UNSIGNED_BYTE, GL_RGBA, {255, 0, 0, 127}},
      {GL_UNSIGNED_BYTE, GL_RGBA_INTEGER, {255, 0, 0, 127}},
      {GL_BYTE, GL_RGBA, {127, -127, 0, 127}},
      {GL_BYTE, GL_RGBA_INTEGER, {127, -128, 0, 127}},
      {GL_UNSIGNED_SHORT, GL_RGBA, {65535, 0, 0, 32640}},
      {GL_UNSIGNED_SHORT, GL_RGBA_INTEGER, {65535, 0, 0, 32640}},
      {GL_SHORT, GL_RGBA, {32767, -32767, 0, 32640}},
      {GL_SHORT, GL_RGBA_INTEGER, {32767, -32768, 0, 32640}},
      {GL_UNSIGNED_INT, GL_RGBA, {4294967295, 0, 0, 2139095040}},
      {GL_UNSIGNED_INT, GL_RGBA_INTEGER, {4294967295, 0, 0, 2139095040}},
      {GL_INT, GL_RGBA, {2147483647, -2147483648ll, 0, 2139095040}},
      {GL_INT, GL_RGBA_INTEGER, {2147483647, -2147483648ll, 0, 2139095040}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + Hex(c.Type) + " format " + Hex(c.Format));
    // Room for four elements of the widest type; the switch below reads them back at the width and
    // sign of the case's type.
    unsigned char out[16] = {};
    ConvertPixels(source, out, GL_RGBA, c.Format, GL_FLOAT, c.Type, 1, 1);
    std::vector<int64_t> values;
    for (int k = 0; k < 4; ++k) {
      switch (c.Type) {
        case GL_UNSIGNED_BYTE: values.push_back(out[k]); break;
        case GL_BYTE: values.push_back(static_cast<int8_t>(out[k])); break;
        case GL_UNSIGNED_SHORT: values.push_back(reinterpret_cast<const uint16_t*>(out)[k]); break;
        case GL_SHORT: values.push_back(reinterpret_cast<const int16_t*>(out)[k]); break;
        case GL_UNSIGNED_INT: values.push_back(reinterpret_cast<const uint32_t*>(out)[k]); break;
        default: values.push_back(reinterpret_cast<const int32_t*>(out)[k]); break;
      }
    }
    EXPECT_EQ(values, c.Expected);
  }
}

TEST(ImageConvert, FloatAndHalfFloatKeepTheirValues) {
  // These values are sums of few powers of two, so a half holds them exactly and the way back can
  // be checked closely.
  const float floats[8] = {0.0f, 0.25f, 0.5f, 1.0f, 2.0f, -1.0f, 0.125f, 0.75f};
  uint16_t halves[8] = {};
  ConvertPixels(floats, halves, GL_RGBA, GL_RGBA, GL_FLOAT, GL_HALF_FLOAT, 2, 1);
  // 0x3800 is 0.5 and 0x3C00 is 1.0 as halves.
  EXPECT_EQ(halves[2], 0x3800);
  EXPECT_EQ(halves[3], 0x3C00);
  float back[8] = {};
  ConvertPixels(halves, back, GL_RGBA, GL_RGBA, GL_HALF_FLOAT, GL_FLOAT, 2, 1);
  for (int k = 0; k < 8; ++k) EXPECT_NEAR(back[k], floats[k], 1e-6f) << "element " << k;
  // Values outside 0..1 are not clamped on the float path.
  uint8_t bytes[8] = {};
  // Writing bytes does saturate: 2.0 gives 255 and -1.0 gives 0. The rest are truncated, as in
  // 0.25 x 255 = 63.75 to 63 and 0.125 x 255 = 31.875 to 31.
  ConvertPixels(halves, bytes, GL_RGBA, GL_RGBA, GL_HALF_FLOAT, GL_UNSIGNED_BYTE, 2, 1);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 8), (std::vector<uint8_t>{0, 63, 127, 255, 255, 0, 31, 191}));
}

}  // namespace image_convert_test
