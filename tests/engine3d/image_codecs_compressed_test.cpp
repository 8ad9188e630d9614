// The block-compressed types: blocks clipped at the image's edges, DXT1's two
// colour modes, the signed LATC and RGTC forms by hand-decoded blocks, and the
// unsigned forms against Mesa's own decoders on the surfaceless GL harness
// context (fails without it).

#include "engine3d/image_utils.h"
#include "tests/support/gl_test_context.h"

#include <gtest/gtest.h>

#include <GL/glext.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace image_codecs_compressed_test {

std::string Hex(GLenum value) { return "0x" + QString::number(value, 16).toStdString(); }

using TBytes = std::vector<uint8_t>;

template <class T>
std::vector<T> Convert(const TBytes& blocks, GLenum type, GLenum outType, int width, int height) {
  std::vector<T> out(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  ConvertPixels(blocks.data(), out.data(), GL_RGBA, GL_RGBA, type, outType, width, height);
  return out;
}

// A DXT colour part: c0, c1 and the sixteen 2-bit indices.
void AppendColourPart(TBytes& block, uint16_t c0, uint16_t c1, uint32_t indices) {
  for (uint32_t v : {uint32_t(c0), uint32_t(c1)}) {
    block.push_back(static_cast<uint8_t>(v));
    block.push_back(static_cast<uint8_t>(v >> 8));
  }
  for (int i = 0; i < 4; ++i) block.push_back(static_cast<uint8_t>(indices >> (8 * i)));
}

// An LATC/RGTC channel block: two endpoints and sixteen 3-bit indices, texel
// k = 4 row + column.
void AppendChannelBlock(TBytes& block, uint8_t e0, uint8_t e1, const int (&indices)[16]) {
  block.push_back(e0);
  block.push_back(e1);
  uint64_t bits = 0;
  for (int k = 0; k < 16; ++k) bits |= static_cast<uint64_t>(indices[k] & 7) << (3 * k);
  for (int i = 0; i < 6; ++i) block.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

TEST(ImageCompressedTypes, SixBySixDXT1DecodesEveryPixelOfItsClippedBlocks) {
  // Four solid blocks (c0 > c1, every index 0): red, green, blue, white.
  const uint16_t colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
  const std::vector<uint8_t> expected[4] = {{248, 0, 0, 255}, {0, 252, 0, 255}, {0, 0, 248, 255}, {248, 252, 248, 255}};
  TBytes blocks;
  for (uint16_t c : colours) AppendColourPart(blocks, c, c == 0xFFFF ? 0xFFFE : 0, 0);
  // One pixel past the image shows that nothing is written beyond it.
  std::vector<uint8_t> out(6 * 6 * 4 + 4, 0xEE);
  ConvertPixels(blocks.data(), out.data(), GL_RGBA, GL_RGBA, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_UNSIGNED_BYTE, 6, 6);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) {
      const size_t at = static_cast<size_t>(y * 6 + x) * 4;
      EXPECT_EQ(std::vector<uint8_t>(out.begin() + at, out.begin() + at + 4), expected[(y / 4) * 2 + x / 4])
          << "pixel " << x << ", " << y;
    }
  }
  EXPECT_EQ(std::vector<uint8_t>(out.end() - 4, out.end()), std::vector<uint8_t>(4, 0xEE));
}

TEST(ImageCompressedTypes, DXT1ThreeColourModeHasATransparentBlack) {
  // Texels 0..3 take indices 0..3; blue c = 0x001F and red c = 0xF800.
  const uint32_t indices = 0 | (1u << 2) | (2u << 4) | (3u << 6);
  struct Case {
    uint16_t C0, C1;
    std::vector<uint8_t> FirstFour;
  };
  const Case cases[] = {
      // c0 <= c1: the midpoint and transparent black.
      {0x001F, 0xF800, {0, 0, 248, 255, 248, 0, 0, 255, 124, 0, 124, 255, 0, 0, 0, 0}},
      // c0 > c1: a third and two thirds of the way, opaque.
      {0xF800, 0x001F, {248, 0, 0, 255, 0, 0, 248, 255, 165, 0, 83, 255, 83, 0, 165, 255}},
  };
  for (const Case& c : cases) {
    for (GLenum type : {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT}) {
      SCOPED_TRACE("c0 " + Hex(c.C0) + " type " + Hex(type));
      TBytes block;
      AppendColourPart(block, c.C0, c.C1, indices);
      const std::vector<uint8_t> out = Convert<uint8_t>(block, type, GL_UNSIGNED_BYTE, 4, 1);
      EXPECT_EQ(out, c.FirstFour);
    }
  }
  // DXT3 and DXT5 always take the four-colour palette.
  TBytes dxt5 = {255, 255, 0, 0, 0, 0, 0, 0};
  AppendColourPart(dxt5, 0x001F, 0xF800, indices);
  EXPECT_EQ(Convert<uint8_t>(dxt5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_UNSIGNED_BYTE, 4, 1),
            (std::vector<uint8_t>{0, 0, 248, 255, 248, 0, 0, 255, 83, 0, 165, 255, 165, 0, 83, 255}));
}

// Signed endpoints: -128 counts as -127; six interpolated values (to the
// nearest) when e0 > e1, else four and the fixed -127 and 127. The values
// come out as GL_BYTE elements, alpha 255 as 127.
TEST(ImageCompressedTypes, SignedLATCAndRGTCBlocksDecodeByHand) {
  int indices[16];
  for (int k = 0; k < 16; ++k) indices[k] = k % 8;
  // e0 = 100, e1 = -128: 100, -127, then (6 e0 + e1) / 7 ... (e0 + 6 e1) / 7.
  const int eightValues[8] = {100, -127, 68, 35, 3, -30, -62, -95};
  // e0 = -50, e1 = 50: -50, 50, (4 e0 + e1) / 5 ... (e0 + 4 e1) / 5, -127, 127.
  const int sixValues[8] = {-50, 50, -30, -10, 10, 30, -127, 127};
  TBytes first;
  AppendChannelBlock(first, 100, 0x80, indices);
  TBytes second;
  AppendChannelBlock(second, static_cast<uint8_t>(-50), 50, indices);
  TBytes both = first;
  both.insert(both.end(), second.begin(), second.end());

  struct Case {
    GLenum Type;
    const TBytes* Blocks;
    // Per channel R, G, B, A: 1 the first block, 2 the second, 0 zero, 3 full.
    int Source[4];
  };
  const Case cases[] = {
      {GL_COMPRESSED_SIGNED_RED_RGTC1, &first, {1, 0, 0, 3}},
      {GL_COMPRESSED_SIGNED_RG_RGTC2, &both, {1, 2, 0, 3}},
      {GL_COMPRESSED_SIGNED_LUMINANCE_LATC1_EXT, &first, {1, 1, 1, 3}},
      {GL_COMPRESSED_SIGNED_LUMINANCE_ALPHA_LATC2_EXT, &both, {1, 1, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + Hex(c.Type));
    const std::vector<int8_t> out = Convert<int8_t>(*c.Blocks, c.Type, GL_BYTE, 4, 4);
    for (int k = 0; k < 16; ++k) {
      for (int channel = 0; channel < 4; ++channel) {
        const int source = c.Source[channel];
        const int expected = source == 1 ? eightValues[k % 8] : source == 2 ? sixValues[k % 8] : source == 3 ? 127 : 0;
        EXPECT_EQ(out[static_cast<size_t>(k * 4 + channel)], expected) << "texel " << k << " channel " << channel;
      }
    }
  }
  // In the working range the value is the signed byte itself (as GL_BYTE
  // elements are), and alpha is full.
  const std::vector<float> floats = Convert<float>(first, GL_COMPRESSED_SIGNED_RED_RGTC1, GL_FLOAT, 4, 4);
  EXPECT_FLOAT_EQ(floats[4] * 255.0f, -127.0f);
  EXPECT_FLOAT_EQ(floats[3], 1.0f);
}

// Random blocks, count of them; the DXT1 colour parts in both modes (c0 > c1
// in the even blocks, c0 <= c1 in the odd ones).
TBytes RandomBlocks(GLenum type, int count, std::mt19937& random) {
  const bool dxt1 = type == GL_COMPRESSED_RGB_S3TC_DXT1_EXT || type == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
  const int blockBytes = dxt1 || type == GL_COMPRESSED_RED_RGTC1 || type == GL_COMPRESSED_LUMINANCE_LATC1_EXT ? 8 : 16;
  TBytes blocks;
  for (int b = 0; b < count; ++b) {
    TBytes block(static_cast<size_t>(blockBytes));
    for (uint8_t& byte : block) byte = static_cast<uint8_t>(random());
    if (dxt1) {
      uint16_t c0 = static_cast<uint16_t>(block[0] | (block[1] << 8));
      uint16_t c1 = static_cast<uint16_t>(block[2] | (block[3] << 8));
      if ((b % 2 == 0) != (c0 > c1)) std::swap(c0, c1);
      if (b % 2 == 0 && c0 == c1) c0 = static_cast<uint16_t>(c1 + 1);
      block[0] = static_cast<uint8_t>(c0);
      block[1] = static_cast<uint8_t>(c0 >> 8);
      block[2] = static_cast<uint8_t>(c1);
      block[3] = static_cast<uint8_t>(c1 >> 8);
    }
    blocks.insert(blocks.end(), block.begin(), block.end());
  }
  return blocks;
}

// Blocks uploaded with glCompressedTexImage2D and read back as RGBA bytes
// agree with ConvertPixels: within 8 for DXT (5 and 6 bits widened by a shift
// here, by repeating the bits in GL), within 1 for LATC and RGTC.
TEST(ImageCompressedTypes, AgreeWithMesasDecoders) {
  TGLTestContext context;
  TGLExtensionsAndEntryPoints& gl = context.GL;
  const std::vector<std::string>& names = gl.ExtensionNames();
  for (const char* extension : {"GL_EXT_texture_compression_s3tc", "GL_ARB_texture_compression_rgtc",
                                "GL_EXT_texture_compression_latc"})
    ASSERT_NE(std::find(names.begin(), names.end(), extension), names.end()) << extension;

  struct Case {
    GLenum Type;
    int Tolerance;
    // Channels GL reads back as we decode them: a luminance texture reads back
    // as red only, and the RGB form of DXT1 has opaque black.
    bool Compare[4];
  };
  const Case cases[] = {
      {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 8, {true, true, true, false}},
      {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8, {true, true, true, true}},
      {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 8, {true, true, true, true}},
      {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 8, {true, true, true, true}},
      {GL_COMPRESSED_RED_RGTC1, 1, {true, true, true, true}},
      {GL_COMPRESSED_RG_RGTC2, 1, {true, true, true, true}},
      {GL_COMPRESSED_LUMINANCE_LATC1_EXT, 1, {true, false, false, true}},
      {GL_COMPRESSED_LUMINANCE_ALPHA_LATC2_EXT, 1, {true, false, false, true}},
  };
  constexpr int kWidth = 32;
  constexpr int kHeight = 16;
  GLuint texture = 0;
  gl.GenTextures(1, &texture);
  gl.BindTexture(GL_TEXTURE_2D, texture);
  gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
  std::mt19937 random(99);
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + Hex(c.Type));
    const TBytes blocks = RandomBlocks(c.Type, (kWidth / 4) * (kHeight / 4), random);
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, c.Type, kWidth, kHeight, 0, static_cast<GLsizei>(blocks.size()),
                           blocks.data());
    gl.CheckError();
    std::vector<uint8_t> mesa(kWidth * kHeight * 4);
    gl.GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, mesa.data());
    gl.CheckError();
    const std::vector<uint8_t> ours = Convert<uint8_t>(blocks, c.Type, GL_UNSIGNED_BYTE, kWidth, kHeight);
    int worst = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
      if (!c.Compare[i % 4]) continue;
      const int gap = std::abs(static_cast<int>(ours[i]) - static_cast<int>(mesa[i]));
      worst = std::max(worst, gap);
      ASSERT_LE(gap, c.Tolerance) << "pixel " << i / 4 << " channel " << i % 4 << ": ours " << int(ours[i])
                                  << ", Mesa " << int(mesa[i]);
    }
    // The luminance forms give the luminance to green and blue as well.
    if (!c.Compare[1]) {
      for (size_t i = 0; i < ours.size(); i += 4) {
        ASSERT_EQ(ours[i + 1], ours[i]);
        ASSERT_EQ(ours[i + 2], ours[i]);
      }
    }
  }
  gl.DeleteTextures(1, &texture);
}

}  // namespace image_codecs_compressed_test
