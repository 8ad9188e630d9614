// The eight basic data types: one element per channel, the client format
// deciding how many elements make a pixel and which channel each one is.

#include "engine3d/image_codecs.h"

#include "engine3d/cross_platform.h"

#include <GL/glext.h>

#include <cstring>
#include <limits>

namespace image_codecs_basic {

// Unpack sources: an element index, or one of these two constants.
constexpr int8_t kZero = 4;
constexpr int8_t kFull = 5;
// Pack channels: R, G, B, A by index, or the mean of R, G and B.
constexpr int8_t kMean = 4;

// The client GL_LUMINANCE(_ALPHA)_INTEGER formats have no name in the core headers.
constexpr GLenum kLuminanceInteger = 0x8D9C;
constexpr GLenum kLuminanceAlphaInteger = 0x8D9D;

struct TClientLayout {
  GLenum Plain;
  GLenum Integer;  // 0: no _INTEGER form
  int Elements;
  int8_t Source[4];    // per channel R, G, B, A: where its value comes from
  int8_t Channels[4];  // per element in memory order: the channel written
};

// clang-format off
constexpr TClientLayout kLayouts[] = {
    {GL_RED,             GL_RED_INTEGER,         1, {0, kZero, kZero, kFull}, {0}},
    {GL_GREEN,           GL_GREEN_INTEGER,       1, {kZero, 0, kZero, kFull}, {1}},
    {GL_BLUE,            GL_BLUE_INTEGER,        1, {kZero, kZero, 0, kFull}, {2}},
    {GL_ALPHA,           GL_ALPHA_INTEGER,       1, {kZero, kZero, kZero, 0}, {3}},
    {GL_RGB,             GL_RGB_INTEGER,         3, {0, 1, 2, kFull},         {0, 1, 2}},
    {GL_RGBA,            GL_RGBA_INTEGER,        4, {0, 1, 2, 3},             {0, 1, 2, 3}},
    {GL_LUMINANCE,       kLuminanceInteger,      1, {0, 0, 0, kFull},         {kMean}},
    {GL_LUMINANCE_ALPHA, kLuminanceAlphaInteger, 2, {0, 0, 0, 1},             {kMean, 3}},
    {GL_INTENSITY,       0,                      1, {0, 0, 0, 0},             {kMean}},
    {GL_BGR,             GL_BGR_INTEGER,         3, {2, 1, 0, kFull},         {2, 1, 0}},
    {GL_BGRA,            GL_BGRA_INTEGER,        4, {2, 1, 0, 3},             {2, 1, 0, 3}},
    {GL_RG,              GL_RG_INTEGER,          2, {0, 1, kZero, kFull},     {0, 1}},
};
// clang-format on

// The layout of a client format, nullptr for any other; isInteger tells the
// _INTEGER form.
const TClientLayout* FindLayout(GLenum format, bool& isInteger) {
  for (const TClientLayout& layout : kLayouts) {
    if (layout.Plain == format || (layout.Integer != 0 && layout.Integer == format)) {
      isInteger = layout.Integer == format;
      return &layout;
    }
  }
  return nullptr;
}

// The same, raising "Invalid data type" for a format outside the table.
const TClientLayout& LayoutOf(GLenum format, bool& isInteger) {
  const TClientLayout* layout = FindLayout(format, isInteger);
  if (layout == nullptr) RaiseInvalidDataType();
  return *layout;
}

// Toward zero, saturated to [low, high]; NaN gives 0.
template <class T, class F>
T SaturatedTrunc(F v, double low, double high) {
  const F lowF = static_cast<F>(low);
  const F highF = static_cast<F>(high);
  if (v >= lowF) return v < highF ? static_cast<T>(v) : static_cast<T>(high);
  return v < lowF ? static_cast<T>(low) : T(0);  // NaN fails both compares
}

template <class T>
constexpr double kTypeLow = static_cast<double>(std::numeric_limits<T>::min());
template <class T>
constexpr double kTypeHigh = static_cast<double>(std::numeric_limits<T>::max());

// Per element type: to the working value and back. Pack takes the plain
// clamps of the format family; the _INTEGER forms saturate to the type.
// The clamps are whole numbers, given as integers (a template argument of
// floating-point type is not taken by every compiler).
template <class T, int Shift, int64_t PlainLow, int64_t PlainHigh>
struct TIntegerElement {
  static constexpr double kPlainLow = static_cast<double>(PlainLow);
  static constexpr double kPlainHigh = static_cast<double>(PlainHigh);
  static constexpr float kToWorking = 1.0f / static_cast<float>(1u << Shift);
  static constexpr double kFromWorking = static_cast<double>(1u << Shift);
  static float ToWorking(T value) { return static_cast<float>(value) * kToWorking; }
  static T FromWorking(float v, bool isInteger) {
    if constexpr (sizeof(T) <= 2) {
      // Scaling by a power of two and the bounds of 8- and 16-bit types are
      // exact in single precision, so the common case stays in floats.
      const float scaled = v * static_cast<float>(kFromWorking);
      return isInteger ? SaturatedTrunc<T, float>(scaled, kTypeLow<T>, kTypeHigh<T>)
                       : SaturatedTrunc<T, float>(scaled, kPlainLow, kPlainHigh);
    } else {
      const double scaled = static_cast<double>(v) * kFromWorking;
      return isInteger ? SaturatedTrunc<T, double>(scaled, kTypeLow<T>, kTypeHigh<T>)
                       : SaturatedTrunc<T, double>(scaled, kPlainLow, kPlainHigh);
    }
  }
};

using TUnsignedByteElement = TIntegerElement<uint8_t, 0, 0, 255>;
using TByteElement = TIntegerElement<int8_t, 0, -127, 127>;
using TUnsignedShortElement = TIntegerElement<uint16_t, 8, 0, 65535>;
using TShortElement = TIntegerElement<int16_t, 8, -32767, 32767>;
using TUnsignedIntElement = TIntegerElement<uint32_t, 24, 0, 4294967295>;
using TIntElement = TIntegerElement<int32_t, 24, -2147483648, 2147483647>;

struct TFloatElement {
  static float ToWorking(float value) { return value * 255.0f; }
  static float FromWorking(float v, bool) { return v * (1.0f / 255.0f); }
};

struct THalfFloatElement {
  static float ToWorking(uint16_t value) { return HalfToFloat(value) * 255.0f; }
  static uint16_t FromWorking(float v, bool) { return FloatToHalf(v * (1.0f / 255.0f)); }
};

template <class T, class Element>
void UnpackElements(const void* source, TWorkingPixel* pixels, GLenum format, int width, int height) {
  bool isInteger = false;
  const TClientLayout& layout = LayoutOf(format, isInteger);
  const int n = layout.Elements;
  const int8_t* from = layout.Source;
  const auto* bytes = static_cast<const unsigned char*>(source);
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (size_t i = 0; i < count; ++i) {
    // The element values, then 0 and 255 at kZero and kFull.
    float e[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 255.0f};
    for (int k = 0; k < n; ++k) {
      T value;
      std::memcpy(&value, bytes, sizeof(T));
      bytes += sizeof(T);
      e[k] = Element::ToWorking(value);
    }
    pixels[i] = TWorkingPixel{e[from[0]], e[from[1]], e[from[2]], e[from[3]]};
  }
}

template <class T, class Element>
void PackElements(const TWorkingPixel* pixels, void* destination, GLenum format, int width, int height) {
  bool isInteger = false;
  const TClientLayout& layout = LayoutOf(format, isInteger);
  const int n = layout.Elements;
  const int8_t* channels = layout.Channels;
  auto* bytes = static_cast<unsigned char*>(destination);
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (size_t i = 0; i < count; ++i) {
    const TWorkingPixel& p = pixels[i];
    const float c[5] = {p.R, p.G, p.B, p.A, (p.R + p.G + p.B) / 3.0f};
    for (int k = 0; k < n; ++k) {
      const T value = Element::FromWorking(c[channels[k]], isInteger);
      std::memcpy(bytes, &value, sizeof(T));
      bytes += sizeof(T);
    }
  }
}

}  // namespace image_codecs_basic

namespace image_codecs {

namespace basic = image_codecs_basic;

int BasicPixelBytes(GLenum dataType, GLenum format) {
  int elementBytes = 0;
  switch (dataType) {
    case GL_UNSIGNED_BYTE:
    case GL_BYTE: elementBytes = 1; break;
    case GL_UNSIGNED_SHORT:
    case GL_SHORT:
    case GL_HALF_FLOAT: elementBytes = 2; break;
    case GL_UNSIGNED_INT:
    case GL_INT:
    case GL_FLOAT: elementBytes = 4; break;
    default: return 0;
  }
  bool isInteger = false;
  const basic::TClientLayout* layout = basic::FindLayout(format, isInteger);
  return layout != nullptr ? layout->Elements * elementBytes : 0;
}

void UnpackUnsignedByte(const void* s, TWorkingPixel* p, GLenum f, int w, int h) {
  basic::UnpackElements<uint8_t, basic::TUnsignedByteElement>(s, p, f, w, h);
}
void UnpackByte(const void* s, TWorkingPixel* p, GLenum f, int w, int h) {
  basic::UnpackElements<int8_t, basic::TByteElement>(s, p, f, w, h);
}
void UnpackUnsignedShort(const void* s, TWorkingPixel* p, GLenum f, int w, int h) {
  basic::UnpackElements<uint16_t, basic::TUnsignedShortElement>(s, p, f, w, h);
}
void UnpackShort(const void* s, TWorkingPixel* p, GLenum f, int w, int h) {
  basic::UnpackElements<int16_t, basic::TShortElement>(s, p, f, w, h);
}
void UnpackUnsignedInt(const void* s, TWorkingPixel* p, GLenum f, int w, int h) {
  basic::UnpackElements<uint32_t, basic::TUnsignedIntElement>(s, p, f, w, h);
}
void UnpackInt(const void* s, TWorkingPixel* p, GLenum f, int w, int h) {
  basic::UnpackElements<int32_t, basic::TIntElement>(s, p, f, w, h);
}
void UnpackFloat(const void* s, TWorkingPixel* p, GLenum f, int w, int h) {
  basic::UnpackElements<float, basic::TFloatElement>(s, p, f, w, h);
}
void UnpackHalfFloat(const void* s, TWorkingPixel* p, GLenum f, int w, int h) {
  basic::UnpackElements<uint16_t, basic::THalfFloatElement>(s, p, f, w, h);
}

void PackUnsignedByte(const TWorkingPixel* p, void* d, GLenum f, int w, int h) {
  basic::PackElements<uint8_t, basic::TUnsignedByteElement>(p, d, f, w, h);
}
void PackByte(const TWorkingPixel* p, void* d, GLenum f, int w, int h) {
  basic::PackElements<int8_t, basic::TByteElement>(p, d, f, w, h);
}
void PackUnsignedShort(const TWorkingPixel* p, void* d, GLenum f, int w, int h) {
  basic::PackElements<uint16_t, basic::TUnsignedShortElement>(p, d, f, w, h);
}
void PackShort(const TWorkingPixel* p, void* d, GLenum f, int w, int h) {
  basic::PackElements<int16_t, basic::TShortElement>(p, d, f, w, h);
}
void PackUnsignedInt(const TWorkingPixel* p, void* d, GLenum f, int w, int h) {
  basic::PackElements<uint32_t, basic::TUnsignedIntElement>(p, d, f, w, h);
}
void PackInt(const TWorkingPixel* p, void* d, GLenum f, int w, int h) {
  basic::PackElements<int32_t, basic::TIntElement>(p, d, f, w, h);
}
void PackFloat(const TWorkingPixel* p, void* d, GLenum f, int w, int h) {
  basic::PackElements<float, basic::TFloatElement>(p, d, f, w, h);
}
void PackHalfFloat(const TWorkingPixel* p, void* d, GLenum f, int w, int h) {
  basic::PackElements<uint16_t, basic::THalfFloatElement>(p, d, f, w, h);
}

}  // namespace image_codecs
