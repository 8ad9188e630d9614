// The packed data types: one 8-, 16- or 32-bit value per pixel (read in the
// machine's byte order, as GL reads it) holding every component. Components
// are numbered in the client format's order: GL_RGB(A) makes the first one
// red, GL_BGR(A) blue. The plain types put the first component in the most
// significant bits, the _REV types in the least.

#include "engine3d/image_codecs.h"

#include <GL/glext.h>

#include <cstring>

namespace image_codecs_packed {

// Shift counts from bit 0 of the pixel value to the field's lowest bit. {0, 0} fills the unused
// fourth place of the three-component layouts.
struct TField {
  uint8_t Shift;
  uint8_t Bits;
};

// One constant per packed type, shared by the size query and the unpacking, so both agree on
// Bytes. Fields follow component order, not colour; which component is red is settled per call
// from the client format.
struct TPackedLayout {
  int Bytes;          // 1, 2 or 4
  int Components;     // 3 (RGB orders, alpha 255) or 4
  bool TakesInteger;  // also the _INTEGER forms of its orders
  TField Fields[4];   // in component order
};

// clang-format off
constexpr TPackedLayout k332       = {1, 3, false, {{5, 3}, {2, 3}, {0, 2}, {0, 0}}};
// The byte 0xC7 (binary 11 000 111) holds 7, 0 and 3 here, which widen to 224, 0 and 192.
constexpr TPackedLayout k233Rev    = {1, 3, false, {{0, 3}, {3, 3}, {6, 2}, {0, 0}}};
constexpr TPackedLayout k565       = {2, 3, true,  {{11, 5}, {5, 6}, {0, 5}, {0, 0}}};
constexpr TPackedLayout k565Rev    = {2, 3, true,  {{0, 5}, {5, 6}, {11, 5}, {0, 0}}};
constexpr TPackedLayout k4444      = {2, 4, true,  {{12, 4}, {8, 4}, {4, 4}, {0, 4}}};
constexpr TPackedLayout k4444Rev   = {2, 4, true,  {{0, 4}, {4, 4}, {8, 4}, {12, 4}}};
constexpr TPackedLayout k5551      = {2, 4, true,  {{11, 5}, {6, 5}, {1, 5}, {0, 1}}};
constexpr TPackedLayout k1555Rev   = {2, 4, true,  {{0, 5}, {5, 5}, {10, 5}, {15, 1}}};
constexpr TPackedLayout k8888      = {4, 4, true,  {{24, 8}, {16, 8}, {8, 8}, {0, 8}}};
constexpr TPackedLayout k8888Rev   = {4, 4, true,  {{0, 8}, {8, 8}, {16, 8}, {24, 8}}};
// The fields must cover the value without overlap: 10 bits from 22, 10 from 12, 10 from 2 and the
// 2 lowest for alpha.
constexpr TPackedLayout k1010102   = {4, 4, true,  {{22, 10}, {12, 10}, {2, 10}, {0, 2}}};
constexpr TPackedLayout k2101010Rev = {4, 4, true, {{0, 10}, {10, 10}, {20, 10}, {30, 2}}};
// clang-format on

enum TComponentOrder { coRefused, coRedFirst, coBlueFirst };

// Reports a refusal as a value instead of throwing, because PackedPixelBytes turns it into 0 while
// IsBlueFirst raises. The component count must match: GL_RGBA is refused for a 5:6:5 layout,
// GL_RGB for 4:4:4:4.
TComponentOrder OrderOf(const TPackedLayout& layout, GLenum format) {
  if (layout.Components == 3) {
    // TakesInteger is false for the two 8-bit layouts, so they refuse GL_RGB_INTEGER. Where an
    // _INTEGER form is taken, it unpacks to the same values as the plain one.
    if (format == GL_RGB || (layout.TakesInteger && format == GL_RGB_INTEGER)) return coRedFirst;
    if (format == GL_BGR || (layout.TakesInteger && format == GL_BGR_INTEGER)) return coBlueFirst;
  } else {
    if (format == GL_RGBA || format == GL_RGBA_INTEGER) return coRedFirst;
    if (format == GL_BGRA || format == GL_BGRA_INTEGER) return coBlueFirst;
  }
  return coRefused;
}

// Whether the client format is a BGR order; raises "Invalid data type" for a
// format the layout does not take.
bool IsBlueFirst(const TPackedLayout& layout, GLenum format) {
  const TComponentOrder order = OrderOf(layout, format);
  if (order == coRefused) RaiseInvalidDataType();
  return order == coBlueFirst;
}

// Has to name the same layout as the type's Unpack routine below, which passes its own directly;
// otherwise PixelBytes would disagree with the bytes really consumed.
const TPackedLayout* LayoutOfType(GLenum dataType) {
  switch (dataType) {
    case GL_UNSIGNED_BYTE_3_3_2: return &k332;
    case GL_UNSIGNED_BYTE_2_3_3_REV: return &k233Rev;
    case GL_UNSIGNED_SHORT_5_6_5: return &k565;
    case GL_UNSIGNED_SHORT_5_6_5_REV: return &k565Rev;
    case GL_UNSIGNED_SHORT_4_4_4_4: return &k4444;
    case GL_UNSIGNED_SHORT_4_4_4_4_REV: return &k4444Rev;
    case GL_UNSIGNED_SHORT_5_5_5_1: return &k5551;
    case GL_UNSIGNED_SHORT_1_5_5_5_REV: return &k1555Rev;
    case GL_UNSIGNED_INT_8_8_8_8: return &k8888;
    case GL_UNSIGNED_INT_8_8_8_8_REV: return &k8888Rev;
    case GL_UNSIGNED_INT_10_10_10_2: return &k1010102;
    case GL_UNSIGNED_INT_2_10_10_10_REV: return &k2101010Rev;
    default: return nullptr;
  }
}

// The field's bits at the top of an 8-bit value; a 10-bit field at the top of
// a 16-bit value, divided by 256.
float Widen(uint32_t value, TField field) {
  // For 0x07E0 and the field {5, 6} this gives 63, and the shift by 2 below makes it 252.
  const uint32_t x = (value >> field.Shift) & ((1u << field.Bits) - 1u);
  // A separate branch because 8 - 10 would be a negative shift, which is undefined. The full field
  // 1023 becomes 65472 / 256 = 255.75, so results can lie slightly above 255.
  if (field.Bits > 8) return static_cast<float>(x << (16 - field.Bits)) * (1.0f / 256.0f);
  // The low bits stay zero, so the largest result depends on the width: 128 for 1 bit, 192 for 2,
  // 240 for 4, 248 for 5, and 255 only for 8.
  return static_cast<float>(x << (8 - field.Bits));
}

void UnpackPacked(const TPackedLayout& layout, const void* source, TWorkingPixel* pixels, GLenum format,
                  int width, int height) {
  // Checked before the loop, so a refused format throws with no pixel written, even for an empty
  // image.
  const bool blueFirst = IsBlueFirst(layout, format);
  const auto* bytes = static_cast<const unsigned char*>(source);
  // Widened before multiplying so that the product does not overflow int; width and height must
  // not be negative. Pixels are read back to back, with no padding between rows.
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (size_t i = 0; i < count; ++i) {
    uint32_t value = 0;
    if (layout.Bytes == 1) {
      value = bytes[0];
    } else if (layout.Bytes == 2) {
      // Copied through a 16-bit variable because two bytes put straight into the 32-bit value
      // would land in its upper half on a big-endian machine. memcpy also lets the source be
      // unaligned.
      uint16_t v16;
      std::memcpy(&v16, bytes, 2);
      value = v16;
    } else {
      std::memcpy(&value, bytes, 4);
    }
    bytes += layout.Bytes;
    const float first = Widen(value, layout.Fields[0]);
    const float second = Widen(value, layout.Fields[1]);
    const float third = Widen(value, layout.Fields[2]);
    // The empty fourth field would widen to 0, that is fully transparent, so three-component
    // layouts get 255 instead.
    const float alpha = layout.Components == 4 ? Widen(value, layout.Fields[3]) : 255.0f;
    // Only the outer components trade places; green is second in both orders. The 5:6:5 value
    // 0xF800 gives R = 248 with GL_RGB and B = 248 with GL_BGR.
    pixels[i] = blueFirst ? TWorkingPixel{third, second, first, alpha} : TWorkingPixel{first, second, third, alpha};
  }
}

}  // namespace image_codecs_packed

namespace image_codecs {

// Does not throw: an unknown type and a refused format both give 0.
int PackedPixelBytes(GLenum dataType, GLenum format) {
  const image_codecs_packed::TPackedLayout* layout = image_codecs_packed::LayoutOfType(dataType);
  if (layout == nullptr || image_codecs_packed::OrderOf(*layout, format) == image_codecs_packed::coRefused) return 0;
  return layout->Bytes;
}

void Unpack332(const void* s, TWorkingPixel* p, GLenum f, int w, int h) {
  image_codecs_packed::UnpackPacked(image_codecs_packed::k332, s, p, f, w, h);
}
void Unpack233Rev(const void* s, TWorkingPixel* p, GLenum f, int w, int h) {
  image_codecs_packed::UnpackPacked(image_codecs_packed::k233Rev, s, p, f, w, h);
}
// With GL_RGBA, 0x11223344 gives R = 17, G = 34, B = 51, A = 68; Unpack8888Rev gives the same
// numbers in the opposite order.
void Unpack8888(const void* s, TWorkingPixel* p, GLenum f, int w, int h) {
  image_codecs_packed::UnpackPacked(image_codecs_packed::k8888, s, p, f, w, h);
}
void Unpack8888Rev(const void* s, TWorkingPixel* p, GLenum f, int w, int h) {
  image_codecs_packed::UnpackPacked(image_codecs_packed::k8888Rev, s, p, f, w, h);
}
void Unpack4444(const void* s, TWorkingPixel* p, GLenum f, int w, int h) {
  image_codecs_packed::UnpackPacked(image_codecs_packed::k4444, s, p, f, w, h);
}
void Unpack4444Rev(const void* s, TWorkingPixel* p, GLenum f, int w, int h) {
  image_codecs_packed::UnpackPacked(image_codecs_packed::k4444Rev, s, p, f, w, h);
}
void Unpack565(const void* s, TWorkingPixel* p, GLenum f, int w, int h) {
  image_codecs_packed::UnpackPacked(image_codecs_packed::k565, s, p, f, w, h);
}
void Unpack565Rev(const void* s, TWorkingPixel* p, GLenum f, int w, int h) {
  image_codecs_packed::UnpackPacked(image_codecs_packed::k565Rev, s, p, f, w, h);
}
void Unpack5551(const void* s, TWorkingPixel* p, GLenum f, int w, int h) {
  image_codecs_packed::UnpackPacked(image_codecs_packed::k5551, s, p, f, w, h);
}
// Alpha is the top bit, so 0x8000 gives black with alpha 128.
void Unpack1555Rev(const void* s, TWorkingPixel* p, GLenum f, int w, int h) {
  image_codecs_packed::UnpackPacked(image_codecs_packed::k1555Rev, s, p, f, w, h);
}
void Unpack1010102(const void* s, TWorkingPixel* p, GLenum f, int w, int h) {
  image_codecs_packed::UnpackPacked(image_codecs_packed::k1010102, s, p, f, w, h);
}
// With GL_RGBA, 0x000003FF gives R = 255.75 and zero elsewhere; the two alpha bits can only yield
// 0, 64, 128 or 192.
void Unpack2101010Rev(const void* s, TWorkingPixel* p, GLenum f, int w, int h) {
  image_codecs_packed::UnpackPacked(image_codecs_packed::k2101010Rev, s, p, f, w, h);
}

}  // namespace image_codecs
