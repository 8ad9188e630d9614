#pragma once
// The catalogue of OpenGL texture formats and targets: for each internal
// format the GL format to allocate, the client format and data type to upload
// pixels with, and whether it is a depth, floating-point or compressed format;
// the translation between texture targets and GL target constants; and
// whether the calling thread's current context supports a target or a format
// (read from the extension flags of ThreadGLFunctions()).
//
// An unknown value fails the engine's assertion (EAssertionFailed) with the
// messages below.

#include <GL/gl.h>

#include <cstdint>

enum TGLTextureTarget : uint8_t {
  ttNoShape,
  ttTexture1D,
  ttTexture2D,
  ttTexture3D,
  ttTexture1DArray,
  ttTexture2DArray,
  ttTextureRect,
  ttTextureBuffer,
  ttTextureCube,
  ttTexture2DMultisample,
  ttTexture2DMultisampleArray,
  ttTextureCubeArray
};

// In the row order of the format table.
enum TGLInternalFormat : uint8_t {
  tfALPHA4,
  tfALPHA8,
  tfALPHA12,
  tfALPHA16,
  tfDEPTH_COMPONENT16,
  tfDEPTH_COMPONENT24,
  tfDEPTH_COMPONENT32,
  tfLUMINANCE4,
  tfLUMINANCE8,
  tfLUMINANCE12,
  tfLUMINANCE16,
  tfLUMINANCE4_ALPHA4,
  tfLUMINANCE6_ALPHA2,
  tfLUMINANCE8_ALPHA8,
  tfLUMINANCE12_ALPHA4,
  tfLUMINANCE12_ALPHA12,
  tfLUMINANCE16_ALPHA16,
  tfINTENSITY4,
  tfINTENSITY8,
  tfINTENSITY12,
  tfINTENSITY16,
  tfR3_G3_B2,
  tfRGB4,
  tfRGB5,
  tfRGB8,
  tfRGB10,
  tfRGB12,
  tfR16G16B16,
  tfRGBA2,
  tfRGBA4,
  tfRGB5_A1,
  tfRGBA8,
  tfRGB10_A2,
  tfRGBA12,
  tfR16G16B16A16,
  tfCOMPRESSED_RGB_S3TC_DXT1,
  tfCOMPRESSED_RGBA_S3TC_DXT1,
  tfCOMPRESSED_RGBA_S3TC_DXT3,
  tfCOMPRESSED_RGBA_S3TC_DXT5,
  tfSIGNED_LUMINANCE8,
  tfSIGNED_LUMINANCE8_ALPHA8,
  tfSIGNED_RGB8,
  tfSIGNED_RGBA8,
  tfSIGNED_RGB8_UNSIGNED_ALPHA8,
  tfSIGNED_ALPHA8,
  tfSIGNED_INTENSITY8,
  tfHILO16,
  tfSIGNED_HILO16,
  tfDSDT8,
  tfDSDT8_MAG8,
  tfDSDT8_MAG8_INTENSITY8,
  tfHILO8,
  tfSIGNED_HILO8,
  tfFLOAT_R16,
  tfFLOAT_R32,
  tfFLOAT_RG16,
  tfFLOAT_RGB16,
  tfFLOAT_RGBA16,
  tfFLOAT_RG32,
  tfFLOAT_RGB32,
  tfFLOAT_RGBA32,
  tfRGBA_FLOAT32,
  tfRGB_FLOAT32,
  tfALPHA_FLOAT32,
  tfINTENSITY_FLOAT32,
  tfLUMINANCE_FLOAT32,
  tfLUMINANCE_ALPHA_FLOAT32,
  tfRGBA_FLOAT16,
  tfRGB_FLOAT16,
  tfALPHA_FLOAT16,
  tfINTENSITY_FLOAT16,
  tfLUMINANCE_FLOAT16,
  tfLUMINANCE_ALPHA_FLOAT16,
  tfDEPTH24_STENCIL8,
  tfDEPTH_COMPONENT32F,
  tfDEPTH32F_STENCIL8,
  tfSRGB8,
  tfSRGB8_ALPHA8,
  tfSLUMINANCE8,
  tfSLUMINANCE8_ALPHA8,
  tfCOMPRESSED_SRGB_S3TC_DXT1,
  tfCOMPRESSED_SRGB_ALPHA_S3TC_DXT1,
  tfCOMPRESSED_SRGB_ALPHA_S3TC_DXT3,
  tfCOMPRESSED_SRGB_ALPHA_S3TC_DXT5,
  tfRGB9_E5,
  tfR11F_G11F_B10F,
  tfCOMPRESSED_LUMINANCE_LATC1,
  tfCOMPRESSED_SIGNED_LUMINANCE_LATC1,
  tfCOMPRESSED_LUMINANCE_ALPHA_LATC2,
  tfCOMPRESSED_SIGNED_LUMINANCE_ALPHA_LATC2,
  tfCOMPRESSED_LUMINANCE_ALPHA_3DC,
  tfRGBA32UI,
  tfRGB32UI,
  tfALPHA32UI,
  tfINTENSITY32UI,
  tfLUMINANCE32UI,
  tfLUMINANCE_ALPHA32UI,
  tfRGBA16UI,
  tfRGB16UI,
  tfALPHA16UI,
  tfINTENSITY16UI,
  tfLUMINANCE16UI,
  tfLUMINANCE_ALPHA16UI,
  tfRGBA8UI,
  tfRGB8UI,
  tfALPHA8UI,
  tfINTENSITY8UI,
  tfLUMINANCE8UI,
  tfLUMINANCE_ALPHA8UI,
  tfRGBA32I,
  tfRGB32I,
  tfALPHA32I,
  tfINTENSITY32I,
  tfLUMINANCE32I,
  tfLUMINANCE_ALPHA32I,
  tfRGBA16I,
  tfRGB16I,
  tfALPHA16I,
  tfINTENSITY16I,
  tfLUMINANCE16I,
  tfLUMINANCE_ALPHA16I,
  tfRGBA8I,
  tfRGB8I,
  tfALPHA8I,
  tfINTENSITY8I,
  tfLUMINANCE8I,
  tfLUMINANCE_ALPHA8I,
  tfRG32UI,
  tfR32UI,
  tfRG16UI,
  tfR16UI,
  tfRG8UI,
  tfR8UI,
  tfRG32I,
  tfR32I,
  tfRG16I,
  tfR16I,
  tfRG8I,
  tfR8I,
  tfRG8,
  tfR8,
  tfRG16,
  tfR16,
  tfRG16F,
  tfR16F,
  tfRG32F,
  tfR32F,
  tfCOMPRESSED_RED_RGTC1,
  tfCOMPRESSED_SIGNED_RED_RGTC1,
  tfCOMPRESSED_RG_RGTC2,
  tfCOMPRESSED_SIGNED_RG_RGTC2,
  tfR8_SNORM,
  tfRG8_SNORM,
  tfRGB8_SNORM,
  tfRGBA8_SNORM,
  tfR16_SNORM,
  tfRG16_SNORM,
  tfRGB16_SNORM,
  tfRGBA16_SNORM
};

inline constexpr int kInternalFormatCount = 159;
static_assert(tfRGBA16_SNORM + 1 == kInternalFormatCount);

// One row of the format table.
struct TFormatDescription {
  uint32_t IntFmt;       // GL internal format
  uint32_t ClientFmt;    // GL pixel format for uploads and reads (compressed: the internal format)
  uint32_t DataFmt;      // GL pixel data type (compressed: the internal format)
  uint8_t RBits, GBits, BBits, ABits, LBits;  // channel sizes (informative)
  uint8_t DBits;         // depth size; above 0 makes a depth format
  uint8_t Sign;          // signed (informative)
  uint8_t Flt;           // floating point
  uint8_t Int;           // integer (informative)
  uint8_t Comp;          // block compressed
};

const TFormatDescription& FormatDescription(TGLInternalFormat format);

GLenum InternalFormatToGLEnum(TGLInternalFormat format);
// The first row with that internal format; for none "Assertion failure" and tfRGBA8.
TGLInternalFormat GLEnumToInternalFormat(GLenum glInternalFormat);
void ClientFormatOf(TGLInternalFormat format, GLenum& clientFormat, GLenum& dataType);
// Bytes per pixel (per 4 x 4 block for compressed formats).
int ElementSizeOfFormat(TGLInternalFormat format);
int ElementSizeOfPixelType(GLenum clientFormat, GLenum dataType);
// The generic compressed format for a texture asked to be compressed; for a
// format without one "Assertion failure" and GL_COMPRESSED_RGBA.
GLenum CompressedFormatOf(TGLInternalFormat format);
bool FormatIsDepth(TGLInternalFormat format);
bool FormatIsFloat(TGLInternalFormat format);
bool FormatIsCompressed(TGLInternalFormat format);
// Whether the calling thread's context supports the format.
bool FormatIsSupported(TGLInternalFormat format);

// For ttNoShape "Assertion failure".
GLenum TextureTargetToGLEnum(TGLTextureTarget target);
// For an unknown value (GL_TEXTURE_BUFFER included) "Error: Unknown type!" and ttTexture2D.
TGLTextureTarget GLEnumToTextureTarget(GLenum glTarget);
// Whether the calling thread's context supports the GL target (the six cube
// faces count as the cube map); for an unknown value "Error: Unknown type!".
bool GLTargetIsSupported(GLenum glTarget);
bool TargetIsSupported(TGLTextureTarget target);
// False for rectangle and multisample targets.
bool TargetHasMipmaps(GLenum glTarget);
