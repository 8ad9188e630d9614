// The block-compressed types: 4 x 4 texel blocks, block rows top to bottom
// and blocks left to right; a block reaching past the right or bottom edge
// gives only its texels inside the image. The client format is not used.
//
// DXT colour part (8 bytes): two 5:6:5 colours c0, c1 (channels widened by
// x 8 and x 4), then sixteen 2-bit palette indices, texel k = 4 row + column
// at bits 2k. DXT1 with c0 > c1, DXT3 and DXT5 interpolate two more colours
// at a third and two thirds; DXT1 with c0 <= c1 takes the midpoint and a
// transparent black.
//
// LATC/RGTC channel block (8 bytes): two endpoints, then sixteen 3-bit
// indices in the 48 bits after them, texel k = 4 row + column at bits 3k;
// the palette's interpolated entries are rounded to the nearest integer.
// The signed forms read signed endpoints (-128 counts as -127) and bring the
// value to the working range as a GL_BYTE element is (-127..127).

#include "engine3d/image_codecs.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace image_codecs_compressed {

using TBlockTexels = TWorkingPixel[16];

uint64_t ReadLittleEndian(const unsigned char* bytes, int count) {
  uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

// Decodes every block with decodeBlock(block bytes, 16 texels) and keeps the
// texels inside the image.
template <class DecodeBlock>
void DecodeBlocks(const void* source, TWorkingPixel* pixels, int width, int height, int blockBytes,
                  DecodeBlock decodeBlock) {
  const auto* block = static_cast<const unsigned char*>(source);
  const size_t rowPitch = static_cast<size_t>(width);
  for (int by = 0; by < height; by += 4) {
    for (int bx = 0; bx < width; bx += 4) {
      TBlockTexels texels;
      decodeBlock(block, texels);
      block += blockBytes;
      const int rows = std::min(4, height - by);
      const int columns = std::min(4, width - bx);
      for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
          pixels[static_cast<size_t>(by + y) * rowPitch + static_cast<size_t>(bx + x)] = texels[4 * y + x];
    }
  }
}

struct TColour {
  int R, G, B, A;
};

TColour Expand565(uint32_t c) {
  return TColour{static_cast<int>((c >> 11) & 31u) * 8, static_cast<int>((c >> 5) & 63u) * 4,
                 static_cast<int>(c & 31u) * 8, 255};
}

// The colour part; alpha comes from the palette (DXT1) or is replaced later.
void DecodeColourPart(const unsigned char* bytes, bool allowThreeColour, TBlockTexels& texels) {
  const uint32_t c0 = static_cast<uint32_t>(ReadLittleEndian(bytes, 2));
  const uint32_t c1 = static_cast<uint32_t>(ReadLittleEndian(bytes + 2, 2));
  const uint32_t indices = static_cast<uint32_t>(ReadLittleEndian(bytes + 4, 4));
  const TColour a = Expand565(c0);
  const TColour b = Expand565(c1);
  TColour palette[4] = {a, b, {}, {}};
  if (!allowThreeColour || c1 < c0) {
    palette[2] = {(2 * a.R + b.R + 1) / 3, (2 * a.G + b.G + 1) / 3, (2 * a.B + b.B + 1) / 3, 255};
    palette[3] = {(a.R + 2 * b.R + 1) / 3, (a.G + 2 * b.G + 1) / 3, (a.B + 2 * b.B + 1) / 3, 255};
  } else {
    palette[2] = {(a.R + b.R) / 2, (a.G + b.G) / 2, (a.B + b.B) / 2, 255};
    palette[3] = {0, 0, 0, 0};
  }
  for (int k = 0; k < 16; ++k) {
    const TColour& c = palette[(indices >> (2 * k)) & 3u];
    texels[k] = TWorkingPixel{static_cast<float>(c.R), static_cast<float>(c.G), static_cast<float>(c.B),
                              static_cast<float>(c.A)};
  }
}

void DecodeDXT1Block(const unsigned char* block, TBlockTexels& texels) { DecodeColourPart(block, true, texels); }

void DecodeDXT3Block(const unsigned char* block, TBlockTexels& texels) {
  DecodeColourPart(block + 8, false, texels);
  const uint64_t alphas = ReadLittleEndian(block, 8);
  for (int k = 0; k < 16; ++k) texels[k].A = static_cast<float>(((alphas >> (4 * k)) & 15u) * 17u);
}

void DecodeDXT5Block(const unsigned char* block, TBlockTexels& texels) {
  DecodeColourPart(block + 8, false, texels);
  const int a0 = block[0];
  const int a1 = block[1];
  int palette[8] = {a0, a1};
  if (a1 < a0) {
    for (int i = 1; i <= 6; ++i) palette[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
  } else {
    for (int i = 1; i <= 4; ++i) palette[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
    palette[6] = 0;
    palette[7] = 255;
  }
  const uint64_t indices = ReadLittleEndian(block + 2, 6);
  for (int k = 0; k < 16; ++k) texels[k].A = static_cast<float>(palette[(indices >> (3 * k)) & 7u]);
}

// n / d to the nearest integer (d odd, so there are no halves).
int RoundedDivide(int n, int d) { return n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d); }

// One LATC/RGTC channel block: sixteen values in the working range. The
// interpolated entries are the nearest integers to the exact fractions.
void DecodeChannelBlock(const unsigned char* block, bool isSigned, float (&values)[16]) {
  int e0 = block[0];
  int e1 = block[1];
  int low = 0;
  int high = 255;
  if (isSigned) {
    e0 = std::max(static_cast<int>(static_cast<int8_t>(block[0])), -127);
    e1 = std::max(static_cast<int>(static_cast<int8_t>(block[1])), -127);
    low = -127;
    high = 127;
  }
  int palette[8] = {e0, e1};
  if (e1 < e0) {
    for (int i = 1; i <= 6; ++i) palette[i + 1] = RoundedDivide((7 - i) * e0 + i * e1, 7);
  } else {
    for (int i = 1; i <= 4; ++i) palette[i + 1] = RoundedDivide((5 - i) * e0 + i * e1, 5);
    palette[6] = low;
    palette[7] = high;
  }
  const uint64_t indices = ReadLittleEndian(block + 2, 6);
  for (int k = 0; k < 16; ++k) values[k] = static_cast<float>(palette[(indices >> (3 * k)) & 7u]);
}

enum TChannelLayout { clLuminance, clLuminanceAlpha, clRed, clRedGreen };

template <TChannelLayout Layout, bool Signed>
void DecodeChannelsBlock(const unsigned char* block, TBlockTexels& texels) {
  float first[16];
  float second[16];
  DecodeChannelBlock(block, Signed, first);
  if constexpr (Layout == clLuminanceAlpha || Layout == clRedGreen) DecodeChannelBlock(block + 8, Signed, second);
  for (int k = 0; k < 16; ++k) {
    if constexpr (Layout == clLuminance) texels[k] = TWorkingPixel{first[k], first[k], first[k], 255.0f};
    if constexpr (Layout == clLuminanceAlpha) texels[k] = TWorkingPixel{first[k], first[k], first[k], second[k]};
    if constexpr (Layout == clRed) texels[k] = TWorkingPixel{first[k], 0.0f, 0.0f, 255.0f};
    if constexpr (Layout == clRedGreen) texels[k] = TWorkingPixel{first[k], second[k], 0.0f, 255.0f};
  }
}

template <TChannelLayout Layout, bool Signed>
void UnpackChannels(const void* source, TWorkingPixel* pixels, int width, int height) {
  constexpr int blockBytes = Layout == clLuminanceAlpha || Layout == clRedGreen ? 16 : 8;
  DecodeBlocks(source, pixels, width, height, blockBytes, DecodeChannelsBlock<Layout, Signed>);
}

}  // namespace image_codecs_compressed

namespace image_codecs {

namespace compressed = image_codecs_compressed;

void UnpackDXT1(const void* s, TWorkingPixel* p, GLenum, int w, int h) {
  compressed::DecodeBlocks(s, p, w, h, 8, compressed::DecodeDXT1Block);
}
void UnpackDXT3(const void* s, TWorkingPixel* p, GLenum, int w, int h) {
  compressed::DecodeBlocks(s, p, w, h, 16, compressed::DecodeDXT3Block);
}
void UnpackDXT5(const void* s, TWorkingPixel* p, GLenum, int w, int h) {
  compressed::DecodeBlocks(s, p, w, h, 16, compressed::DecodeDXT5Block);
}
void UnpackLATC1(const void* s, TWorkingPixel* p, GLenum, int w, int h) {
  compressed::UnpackChannels<compressed::clLuminance, false>(s, p, w, h);
}
void UnpackSignedLATC1(const void* s, TWorkingPixel* p, GLenum, int w, int h) {
  compressed::UnpackChannels<compressed::clLuminance, true>(s, p, w, h);
}
void UnpackLATC2(const void* s, TWorkingPixel* p, GLenum, int w, int h) {
  compressed::UnpackChannels<compressed::clLuminanceAlpha, false>(s, p, w, h);
}
void UnpackSignedLATC2(const void* s, TWorkingPixel* p, GLenum, int w, int h) {
  compressed::UnpackChannels<compressed::clLuminanceAlpha, true>(s, p, w, h);
}
void UnpackRGTC1(const void* s, TWorkingPixel* p, GLenum, int w, int h) {
  compressed::UnpackChannels<compressed::clRed, false>(s, p, w, h);
}
void UnpackSignedRGTC1(const void* s, TWorkingPixel* p, GLenum, int w, int h) {
  compressed::UnpackChannels<compressed::clRed, true>(s, p, w, h);
}
void UnpackRGTC2(const void* s, TWorkingPixel* p, GLenum, int w, int h) {
  compressed::UnpackChannels<compressed::clRedGreen, false>(s, p, w, h);
}
void UnpackSignedRGTC2(const void* s, TWorkingPixel* p, GLenum, int w, int h) {
  compressed::UnpackChannels<compressed::clRedGreen, true>(s, p, w, h);
}

}  // namespace image_codecs
