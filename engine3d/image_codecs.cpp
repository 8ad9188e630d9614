/*
 * Looks up, by GL data type, the routines that turn client memory into working pixels and back,
 * and the bytes a pixel takes. FindPixelUnpack and FindPixelPack search one constant table through
 * FindCodec and hand back a plain function pointer, which the caller runs with the client format
 * and the image size. Neither gives a null pointer: a missing type or direction yields a routine
 * that throws when it is run. PixelBytes does not use the table but asks the element family and
 * then the packed one.
 */
#include "engine3d/image_codecs.h"

#include "engine3d/image_utils.h"

#include <GL/glext.h>

namespace image_codecs_table {

// The 3DC block format has no name in the GL headers.
constexpr GLenum kCompressedLuminanceAlpha3DC = 0x8837;

// Searched from the first entry; the sRGB DXT and 3DC entries have no routines.
// clang-format off
constexpr TPixelCodec kCodecs[kPixelCodecCount] = {
    {GL_UNSIGNED_BYTE, image_codecs::UnpackUnsignedByte, image_codecs::PackUnsignedByte},
    {GL_BYTE, image_codecs::UnpackByte, image_codecs::PackByte},
    {GL_UNSIGNED_SHORT, image_codecs::UnpackUnsignedShort, image_codecs::PackUnsignedShort},
    {GL_SHORT, image_codecs::UnpackShort, image_codecs::PackShort},
    {GL_UNSIGNED_INT, image_codecs::UnpackUnsignedInt, image_codecs::PackUnsignedInt},
    {GL_INT, image_codecs::UnpackInt, image_codecs::PackInt},
    {GL_FLOAT, image_codecs::UnpackFloat, image_codecs::PackFloat},
    {GL_HALF_FLOAT, image_codecs::UnpackHalfFloat, image_codecs::PackHalfFloat},
    {GL_UNSIGNED_BYTE_3_3_2, image_codecs::Unpack332, nullptr},
    {GL_UNSIGNED_BYTE_2_3_3_REV, image_codecs::Unpack233Rev, nullptr},
    {GL_UNSIGNED_INT_8_8_8_8, image_codecs::Unpack8888, nullptr},
    {GL_UNSIGNED_INT_8_8_8_8_REV, image_codecs::Unpack8888Rev, nullptr},
    {GL_UNSIGNED_SHORT_4_4_4_4, image_codecs::Unpack4444, nullptr},
    {GL_UNSIGNED_SHORT_4_4_4_4_REV, image_codecs::Unpack4444Rev, nullptr},
    {GL_UNSIGNED_SHORT_5_6_5, image_codecs::Unpack565, nullptr},
    {GL_UNSIGNED_SHORT_5_6_5_REV, image_codecs::Unpack565Rev, nullptr},
    {GL_UNSIGNED_SHORT_5_5_5_1, image_codecs::Unpack5551, nullptr},
    {GL_UNSIGNED_SHORT_1_5_5_5_REV, image_codecs::Unpack1555Rev, nullptr},
    {GL_UNSIGNED_INT_10_10_10_2, image_codecs::Unpack1010102, nullptr},
    {GL_UNSIGNED_INT_2_10_10_10_REV, image_codecs::Unpack2101010Rev, nullptr},
    {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, image_codecs::UnpackDXT1, nullptr},
    {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, image_codecs::UnpackDXT1, nullptr},
    {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, image_codecs::UnpackDXT3, nullptr},
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, image_codecs::UnpackDXT5, nullptr},
    {GL_COMPRESSED_LUMINANCE_LATC1_EXT, image_codecs::UnpackLATC1, nullptr},
    {GL_COMPRESSED_SIGNED_LUMINANCE_LATC1_EXT, image_codecs::UnpackSignedLATC1, nullptr},
    {GL_COMPRESSED_LUMINANCE_ALPHA_LATC2_EXT, image_codecs::UnpackLATC2, nullptr},
    {GL_COMPRESSED_SIGNED_LUMINANCE_ALPHA_LATC2_EXT, image_codecs::UnpackSignedLATC2, nullptr},
    {GL_COMPRESSED_RED_RGTC1, image_codecs::UnpackRGTC1, nullptr},
    {GL_COMPRESSED_SIGNED_RED_RGTC1, image_codecs::UnpackSignedRGTC1, nullptr},
    {GL_COMPRESSED_RG_RGTC2, image_codecs::UnpackRGTC2, nullptr},
    {GL_COMPRESSED_SIGNED_RG_RGTC2, image_codecs::UnpackSignedRGTC2, nullptr},
    {GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, nullptr, nullptr},
    {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, nullptr, nullptr},
    {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, nullptr, nullptr},
    {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, nullptr, nullptr},
    {kCompressedLuminanceAlpha3DC, nullptr, nullptr},
};
// clang-format on

const TPixelCodec* FindCodec(GLenum dataType) {
  // A linear search that stops at the first match, so a second entry for the same type would be
  // unreachable. The pointer refers to constant static storage and is not to be freed.
  for (const TPixelCodec& codec : kCodecs)
    if (codec.DataType == dataType) return &codec;
  return nullptr;
}

// These share the signature of the real routines, so the error comes when the conversion is run,
// not when it is looked up.
void UnimplementedUnpack(const void*, TWorkingPixel*, GLenum, int, int) { RaiseUnimplementedConversion(); }
void UnimplementedPack(const TWorkingPixel*, void*, GLenum, int, int) { RaiseUnimplementedConversion(); }

}  // namespace image_codecs_table

// Gives raw entries, whose Unpack and Pack may be null; a walk over them is bounded by
// kPixelCodecCount, as there is no end marker.
const TPixelCodec* PixelCodecTable() { return image_codecs_table::kCodecs; }

TPixelUnpack FindPixelUnpack(GLenum dataType) {
  const TPixelCodec* codec = image_codecs_table::FindCodec(dataType);
  // Both tests are needed: codec is null for an unknown type, while codec->Unpack is null for a
  // listed type such as the sRGB DXT ones.
  return codec != nullptr && codec->Unpack != nullptr ? codec->Unpack : image_codecs_table::UnimplementedUnpack;
}

TPixelPack FindPixelPack(GLenum dataType) {
  const TPixelCodec* codec = image_codecs_table::FindCodec(dataType);
  // GL_UNSIGNED_SHORT_5_6_5, for example, is found but has a null Pack, so it ends at
  // UnimplementedPack.
  return codec != nullptr && codec->Pack != nullptr ? codec->Pack : image_codecs_table::UnimplementedPack;
}

int PixelBytes(GLenum dataType, GLenum format) {
  const int bytes = image_codecs::BasicPixelBytes(dataType, format);
  // A 0 from the first call means another family or a refused format; the packed family does not
  // know the element types, so a refusal stays 0. GL_FLOAT with GL_RGB gives 3 x 4 = 12 at once,
  // GL_UNSIGNED_SHORT_5_6_5 with GL_RGB gives 0 and then 2.
  return bytes != 0 ? bytes : image_codecs::PackedPixelBytes(dataType, format);
}

void RaiseUnimplementedConversion() { throw EGLImageUtils(QStringLiteral("Unimplemented type of conversion")); }

// Must not return: LayoutOf dereferences its null layout pointer right after this call.
void RaiseInvalidDataType() { throw EGLImageUtils(QStringLiteral("Invalid data type")); }
