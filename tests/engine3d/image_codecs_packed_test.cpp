// The packed data types: each field in the bits of its OpenGL definition,
// widened to 0..255, the BGR orders exchanging red and blue, and the orders
// each type refuses. Checked by hand-made values and against Mesa's own
// unpacking on the surfaceless GL harness context (fails without it).

#include "engine3d/image_utils.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <GL/glext.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace image_codecs_packed_test {

std::string Hex(GLenum value) { return "0x" + QString::number(value, 16).toStdString(); }

std::vector<uint8_t> ToRgbaBytes(const void* source, GLenum format, GLenum type, int width, int height) {
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  ConvertPixels(source, rgba.data(), format, GL_RGBA, type, GL_UNSIGNED_BYTE, width, height);
  return rgba;
}

TEST(ImagePackedTypes, FieldsFollowTheGLBitAssignments) {
  struct Case {
    GLenum Type;
    GLenum Format;
    uint32_t Value;  // stored in the type's width, in the machine's byte order
    std::vector<uint8_t> Rgba;
  };
  const Case cases[] = {
      // R 101, G 011, B 10 from the top down; the REV type from the bottom up.
      {GL_UNSIGNED_BYTE_3_3_2, GL_RGB, 0b10101110, {160, 96, 128, 255}},
      {GL_UNSIGNED_BYTE_3_3_2, GL_BGR, 0b10101110, {128, 96, 160, 255}},
      {GL_UNSIGNED_BYTE_2_3_3_REV, GL_RGB, 0b10011101, {160, 96, 128, 255}},
      {GL_UNSIGNED_SHORT_5_6_5, GL_RGB, (31u << 11) | 1u, {248, 0, 8, 255}},
      {GL_UNSIGNED_SHORT_5_6_5, GL_BGR, (31u << 11) | 1u, {8, 0, 248, 255}},
      {GL_UNSIGNED_SHORT_5_6_5, GL_RGB_INTEGER, (31u << 11) | 1u, {248, 0, 8, 255}},
      {GL_UNSIGNED_SHORT_5_6_5_REV, GL_RGB, 1u | (63u << 5) | (16u << 11), {8, 252, 128, 255}},
      {GL_UNSIGNED_SHORT_4_4_4_4, GL_RGBA, 0x1234, {16, 32, 48, 64}},
      {GL_UNSIGNED_SHORT_4_4_4_4, GL_BGRA, 0x1234, {48, 32, 16, 64}},
      {GL_UNSIGNED_SHORT_4_4_4_4_REV, GL_RGBA, 0x1234, {64, 48, 32, 16}},
      {GL_UNSIGNED_SHORT_5_5_5_1, GL_RGBA, (1u << 11) | (2u << 6) | (3u << 1) | 1u, {8, 16, 24, 128}},
      {GL_UNSIGNED_SHORT_1_5_5_5_REV, GL_RGBA, 1u | (2u << 5) | (3u << 10) | (1u << 15), {8, 16, 24, 128}},
      {GL_UNSIGNED_INT_8_8_8_8, GL_RGBA, 0x11223344, {0x11, 0x22, 0x33, 0x44}},
      {GL_UNSIGNED_INT_8_8_8_8, GL_BGRA_INTEGER, 0x11223344, {0x33, 0x22, 0x11, 0x44}},
      {GL_UNSIGNED_INT_8_8_8_8_REV, GL_RGBA, 0x11223344, {0x44, 0x33, 0x22, 0x11}},
      {GL_UNSIGNED_INT_8_8_8_8_REV, GL_BGRA, 0x11223344, {0x22, 0x33, 0x44, 0x11}},
      // 10-bit fields come to field / 4 (truncated when written as bytes);
      // the 2-bit alpha to 0, 64, 128 or 192.
      {GL_UNSIGNED_INT_10_10_10_2, GL_RGBA, (1023u << 22) | (512u << 12) | (4u << 2) | 3u, {255, 128, 1, 192}},
      {GL_UNSIGNED_INT_10_10_10_2, GL_BGRA, (1023u << 22) | (512u << 12) | (4u << 2) | 3u, {1, 128, 255, 192}},
      {GL_UNSIGNED_INT_2_10_10_10_REV, GL_RGBA, 4u | (512u << 10) | (1023u << 20) | (1u << 30), {1, 128, 255, 64}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + Hex(c.Type) + " format " + Hex(c.Format));
    uint8_t stored[4] = {};
    if (c.Type == GL_UNSIGNED_BYTE_3_3_2 || c.Type == GL_UNSIGNED_BYTE_2_3_3_REV) {
      stored[0] = static_cast<uint8_t>(c.Value);
    } else if (c.Type == GL_UNSIGNED_INT_8_8_8_8 || c.Type == GL_UNSIGNED_INT_8_8_8_8_REV ||
               c.Type == GL_UNSIGNED_INT_10_10_10_2 || c.Type == GL_UNSIGNED_INT_2_10_10_10_REV) {
      std::memcpy(stored, &c.Value, 4);
    } else {
      const uint16_t value = static_cast<uint16_t>(c.Value);
      std::memcpy(stored, &value, 2);
    }
    EXPECT_EQ(ToRgbaBytes(stored, c.Format, c.Type, 1, 1), c.Rgba);
  }

  // The 10-bit fields keep their quarter steps in the working range.
  const uint32_t value = (1023u << 22) | (3u << 12) | (1u << 2) | 1u;
  float rgba[4] = {};
  ConvertPixels(&value, rgba, GL_RGBA, GL_RGBA, GL_UNSIGNED_INT_10_10_10_2, GL_FLOAT, 1, 1);
  EXPECT_FLOAT_EQ(rgba[0] * 255.0f, 255.75f);
  EXPECT_FLOAT_EQ(rgba[1] * 255.0f, 0.75f);
  EXPECT_FLOAT_EQ(rgba[2] * 255.0f, 0.25f);
  EXPECT_FLOAT_EQ(rgba[3] * 255.0f, 64.0f);
}

TEST(ImagePackedTypes, OrdersATypeDoesNotTakeAreInvalid) {
  struct Case {
    GLenum Type;
    GLenum Format;
  };
  const Case refused[] = {
      {GL_UNSIGNED_BYTE_3_3_2, GL_RGBA},        {GL_UNSIGNED_BYTE_3_3_2, GL_RGB_INTEGER},
      {GL_UNSIGNED_BYTE_2_3_3_REV, GL_LUMINANCE}, {GL_UNSIGNED_SHORT_5_6_5, GL_RGBA},
      {GL_UNSIGNED_SHORT_5_6_5_REV, GL_BGRA},   {GL_UNSIGNED_SHORT_4_4_4_4, GL_RGB},
      {GL_UNSIGNED_SHORT_5_5_5_1, GL_RED},      {GL_UNSIGNED_INT_8_8_8_8, GL_BGR},
      {GL_UNSIGNED_INT_10_10_10_2, GL_RGB},     {GL_UNSIGNED_INT_2_10_10_10_REV, GL_LUMINANCE_ALPHA},
  };
  const uint32_t value = 0;
  uint8_t out[4] = {};
  for (const Case& c : refused) {
    SCOPED_TRACE("type " + Hex(c.Type) + " format " + Hex(c.Format));
    QString message;
    try {
      ConvertPixels(&value, out, c.Format, GL_RGBA, c.Type, GL_UNSIGNED_BYTE, 1, 1);
    } catch (const EGLImageUtils& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, QStringLiteral("Invalid data type"));
  }
}

// The largest gap between widening a field of this many bits by putting it
// at the top of a byte and GL's exact widening (x 255 / (2^bits - 1)).
int WideningGap(int bits) {
  if (bits == 8) return 0;
  if (bits > 8) return 1;  // GL rounds 10 bits to 8, the working range truncates
  return 255 - (((1 << bits) - 1) << (8 - bits));
}

// Random pixels of each packed type uploaded to Mesa with glTexImage2D, read
// back as RGBA bytes, and compared with ConvertPixels channel by channel.
TEST(ImagePackedTypes, AgreeWithMesaWithinTheWideningGap) {
  TGLTestContext context;
  TGLExtensionsAndEntryPoints& gl = context.GL;
  struct Case {
    GLenum Type;
    GLenum Format;
    int Bytes;
    int Bits[4];  // per channel R, G, B, A; 0: alpha 255
  };
  const Case cases[] = {
      {GL_UNSIGNED_BYTE_3_3_2, GL_RGB, 1, {3, 3, 2, 0}},
      {GL_UNSIGNED_BYTE_2_3_3_REV, GL_RGB, 1, {3, 3, 2, 0}},
      {GL_UNSIGNED_SHORT_5_6_5, GL_RGB, 2, {5, 6, 5, 0}},
      {GL_UNSIGNED_SHORT_5_6_5_REV, GL_RGB, 2, {5, 6, 5, 0}},
      {GL_UNSIGNED_SHORT_4_4_4_4, GL_RGBA, 2, {4, 4, 4, 4}},
      {GL_UNSIGNED_SHORT_4_4_4_4, GL_BGRA, 2, {4, 4, 4, 4}},
      {GL_UNSIGNED_SHORT_4_4_4_4_REV, GL_RGBA, 2, {4, 4, 4, 4}},
      {GL_UNSIGNED_SHORT_4_4_4_4_REV, GL_BGRA, 2, {4, 4, 4, 4}},
      {GL_UNSIGNED_SHORT_5_5_5_1, GL_RGBA, 2, {5, 5, 5, 1}},
      {GL_UNSIGNED_SHORT_5_5_5_1, GL_BGRA, 2, {5, 5, 5, 1}},
      {GL_UNSIGNED_SHORT_1_5_5_5_REV, GL_RGBA, 2, {5, 5, 5, 1}},
      {GL_UNSIGNED_SHORT_1_5_5_5_REV, GL_BGRA, 2, {5, 5, 5, 1}},
      {GL_UNSIGNED_INT_8_8_8_8, GL_RGBA, 4, {8, 8, 8, 8}},
      {GL_UNSIGNED_INT_8_8_8_8, GL_BGRA, 4, {8, 8, 8, 8}},
      {GL_UNSIGNED_INT_8_8_8_8_REV, GL_RGBA, 4, {8, 8, 8, 8}},
      {GL_UNSIGNED_INT_8_8_8_8_REV, GL_BGRA, 4, {8, 8, 8, 8}},
      {GL_UNSIGNED_INT_10_10_10_2, GL_RGBA, 4, {10, 10, 10, 2}},
      {GL_UNSIGNED_INT_10_10_10_2, GL_BGRA, 4, {10, 10, 10, 2}},
      {GL_UNSIGNED_INT_2_10_10_10_REV, GL_RGBA, 4, {10, 10, 10, 2}},
      {GL_UNSIGNED_INT_2_10_10_10_REV, GL_BGRA, 4, {10, 10, 10, 2}},
  };
  constexpr int kSide = 8;
  GLuint texture = 0;
  gl.GenTextures(1, &texture);
  gl.BindTexture(GL_TEXTURE_2D, texture);
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
  std::mt19937 random(1234);
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + Hex(c.Type) + " format " + Hex(c.Format));
    std::vector<uint8_t> pixels(static_cast<size_t>(kSide * kSide * c.Bytes));
    for (uint8_t& byte : pixels) byte = static_cast<uint8_t>(random());
    // Every field at its lowest and highest.
    std::memset(pixels.data(), 0x00, static_cast<size_t>(c.Bytes));
    std::memset(pixels.data() + c.Bytes, 0xFF, static_cast<size_t>(c.Bytes));
    // 10-bit fields kept in RGBA16 so Mesa rounds them to 8 bits only on the read.
    const GLint internal = c.Bits[0] > 8 ? GL_RGBA16 : GL_RGBA8;
    gl.TexImage2D(GL_TEXTURE_2D, 0, internal, kSide, kSide, 0, c.Format, c.Type, pixels.data());
    gl.CheckError();
    std::vector<uint8_t> mesa(kSide * kSide * 4);
    gl.GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, mesa.data());
    gl.CheckError();
    const std::vector<uint8_t> ours = ToRgbaBytes(pixels.data(), c.Format, c.Type, kSide, kSide);
    for (size_t i = 0; i < ours.size(); ++i) {
      const int channel = static_cast<int>(i % 4);
      const int gap = std::abs(static_cast<int>(ours[i]) - static_cast<int>(mesa[i]));
      const int bits = c.Bits[channel];
      ASSERT_LE(gap, bits == 0 ? 0 : WideningGap(bits))
          << "pixel " << i / 4 << " channel " << channel << ": ours " << int(ours[i]) << ", Mesa " << int(mesa[i]);
    }
    // The widest fields agree exactly where no widening happens.
    if (c.Bits[0] == 8) {
      EXPECT_EQ(ours, mesa);
    }
  }
  gl.DeleteTextures(1, &texture);
}

}  // namespace image_codecs_packed_test
