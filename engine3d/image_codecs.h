#pragma once
// The working pixel and the codec table of the image routines: per GL data
// type, a routine that unpacks a block of pixels into working pixels and one
// that packs working pixels back.
//
// Working values: 255 stands for full intensity, whatever the data type.
//   GL_UNSIGNED_BYTE  the byte          GL_BYTE   the signed byte
//   GL_(UNSIGNED_)SHORT  value / 256    GL_(UNSIGNED_)INT  value / 2^24
//   GL_FLOAT  value x 255               GL_HALF_FLOAT  half value x 255
// Packing undoes these scales and saturates every integer to its type.
//
// Packed types place the first component of the client format in the most
// significant bits (the _REV types in the least) and widen each field by
// putting its bits at the top of an 8-bit value (10-bit fields at the top of a
// 16-bit value, divided by 256). Compressed types ignore the client format and
// give all four channels.

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>

struct TWorkingPixel {
  float R, G, B, A;
};

// width x height pixels from source into pixels (width * height entries).
using TPixelUnpack = void (*)(const void* source, TWorkingPixel* pixels, GLenum format, int width, int height);
// width x height working pixels into destination.
using TPixelPack = void (*)(const TWorkingPixel* pixels, void* destination, GLenum format, int width, int height);

struct TPixelCodec {
  GLenum DataType;
  TPixelUnpack Unpack;  // nullptr: not provided
  TPixelPack Pack;      // nullptr: not provided
};

inline constexpr int kPixelCodecCount = 37;
// The table, in its search order.
const TPixelCodec* PixelCodecTable();

// The routines of a data type; a type not in the table, or a direction
// without a routine, gives a routine that raises EGLImageUtils
// "Unimplemented type of conversion".
TPixelUnpack FindPixelUnpack(GLenum dataType);
TPixelPack FindPixelPack(GLenum dataType);

// Bytes one pixel of this type and client format takes in memory: for the
// element and packed types when their routines take the format; 0 for the
// block-compressed types, for a format the type's routines refuse and for an
// unknown type.
int PixelBytes(GLenum dataType, GLenum format);

// Raise EGLImageUtils with the codec messages.
[[noreturn]] void RaiseUnimplementedConversion();
[[noreturn]] void RaiseInvalidDataType();

// The routines of the table, by family (image_codecs_*.cpp).
namespace image_codecs {

void UnpackUnsignedByte(const void*, TWorkingPixel*, GLenum, int, int);
void UnpackByte(const void*, TWorkingPixel*, GLenum, int, int);
void UnpackUnsignedShort(const void*, TWorkingPixel*, GLenum, int, int);
void UnpackShort(const void*, TWorkingPixel*, GLenum, int, int);
void UnpackUnsignedInt(const void*, TWorkingPixel*, GLenum, int, int);
void UnpackInt(const void*, TWorkingPixel*, GLenum, int, int);
void UnpackFloat(const void*, TWorkingPixel*, GLenum, int, int);
void UnpackHalfFloat(const void*, TWorkingPixel*, GLenum, int, int);
void PackUnsignedByte(const TWorkingPixel*, void*, GLenum, int, int);
void PackByte(const TWorkingPixel*, void*, GLenum, int, int);
void PackUnsignedShort(const TWorkingPixel*, void*, GLenum, int, int);
void PackShort(const TWorkingPixel*, void*, GLenum, int, int);
void PackUnsignedInt(const TWorkingPixel*, void*, GLenum, int, int);
void PackInt(const TWorkingPixel*, void*, GLenum, int, int);
void PackFloat(const TWorkingPixel*, void*, GLenum, int, int);
void PackHalfFloat(const TWorkingPixel*, void*, GLenum, int, int);

int BasicPixelBytes(GLenum dataType, GLenum format);
int PackedPixelBytes(GLenum dataType, GLenum format);

void Unpack332(const void*, TWorkingPixel*, GLenum, int, int);
void Unpack233Rev(const void*, TWorkingPixel*, GLenum, int, int);
void Unpack8888(const void*, TWorkingPixel*, GLenum, int, int);
void Unpack8888Rev(const void*, TWorkingPixel*, GLenum, int, int);
void Unpack4444(const void*, TWorkingPixel*, GLenum, int, int);
void Unpack4444Rev(const void*, TWorkingPixel*, GLenum, int, int);
void Unpack565(const void*, TWorkingPixel*, GLenum, int, int);
void Unpack565Rev(const void*, TWorkingPixel*, GLenum, int, int);
void Unpack5551(const void*, TWorkingPixel*, GLenum, int, int);
void Unpack1555Rev(const void*, TWorkingPixel*, GLenum, int, int);
void Unpack1010102(const void*, TWorkingPixel*, GLenum, int, int);
void Unpack2101010Rev(const void*, TWorkingPixel*, GLenum, int, int);

void UnpackDXT1(const void*, TWorkingPixel*, GLenum, int, int);
void UnpackDXT3(const void*, TWorkingPixel*, GLenum, int, int);
void UnpackDXT5(const void*, TWorkingPixel*, GLenum, int, int);
void UnpackLATC1(const void*, TWorkingPixel*, GLenum, int, int);
void UnpackSignedLATC1(const void*, TWorkingPixel*, GLenum, int, int);
void UnpackLATC2(const void*, TWorkingPixel*, GLenum, int, int);
void UnpackSignedLATC2(const void*, TWorkingPixel*, GLenum, int, int);
void UnpackRGTC1(const void*, TWorkingPixel*, GLenum, int, int);
void UnpackSignedRGTC1(const void*, TWorkingPixel*, GLenum, int, int);
void UnpackRGTC2(const void*, TWorkingPixel*, GLenum, int, int);
void UnpackSignedRGTC2(const void*, TWorkingPixel*, GLenum, int, int);

}  // namespace image_codecs
