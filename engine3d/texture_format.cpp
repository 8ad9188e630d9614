/*
 * Maps the engine's own texture format and target numbers to OpenGL enums and answers questions
 * about them: transfer format, element size, kind of data, and support by the driver. Format
 * queries go through Row, which checks the number and indexes kFormatTable, so the position of a
 * row there must equal its TGLInternalFormat value. The search from a GL enum back to a format and
 * the range tests in FormatIsSupported rest on that same order. Targets use a small pair table
 * that is searched by value in both directions. The tables are constant, and the support queries
 * also read the flags that ThreadGLFunctions returns. Input that a lookup cannot map ends in
 * RaiseAssertion, not in an error value.
 */
#include "engine3d/texture_format.h"

#include "engine3d/gl_context.h"
#include "platform/rtl/assertions.h"

#include <GL/glext.h>

namespace {

// The unit and line the engine's assertions of this catalogue name.
constexpr const char* kTextureFormatUnit = "texture_format";

// clang-format off
const TFormatDescription kFormatTable[kInternalFormatCount] = {
    // internal, client format, data type, R G B A L bits, depth bits, signed, float, integer, compressed
    {0x803B, GL_ALPHA, GL_UNSIGNED_BYTE, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0},  // 0 tfALPHA4
    {0x803C, GL_ALPHA, GL_UNSIGNED_BYTE, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0},  // 1 tfALPHA8
    {0x803D, GL_ALPHA, GL_UNSIGNED_SHORT, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0},  // 2 tfALPHA12
    {0x803E, GL_ALPHA, GL_UNSIGNED_SHORT, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0},  // 3 tfALPHA16
    {0x81A5, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0},  // 4 tfDEPTH_COMPONENT16
    {0x81A6, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, 0, 0, 0, 0, 0, 24, 0, 0, 0, 0},  // 5 tfDEPTH_COMPONENT24
    {0x81A7, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, 0, 0, 0, 0, 0, 32, 0, 0, 0, 0},  // 6 tfDEPTH_COMPONENT32
    {0x803F, GL_LUMINANCE, GL_UNSIGNED_BYTE, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0},  // 7 tfLUMINANCE4
    {0x8040, GL_LUMINANCE, GL_UNSIGNED_BYTE, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0},  // 8 tfLUMINANCE8
    {0x8041, GL_LUMINANCE, GL_UNSIGNED_SHORT, 0, 0, 0, 0, 12, 0, 0, 0, 0, 0},  // 9 tfLUMINANCE12
    {0x8042, GL_LUMINANCE, GL_UNSIGNED_SHORT, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0},  // 10 tfLUMINANCE16
    {0x8043, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 0, 0, 0, 4, 4, 0, 0, 0, 0, 0},  // 11 tfLUMINANCE4_ALPHA4
    {0x8044, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 0, 0, 0, 2, 6, 0, 0, 0, 0, 0},  // 12 tfLUMINANCE6_ALPHA2
    {0x8045, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 0, 0, 0, 8, 8, 0, 0, 0, 0, 0},  // 13 tfLUMINANCE8_ALPHA8
    {0x8046, GL_LUMINANCE_ALPHA, GL_UNSIGNED_SHORT, 0, 0, 0, 4, 12, 0, 0, 0, 0, 0},  // 14 tfLUMINANCE12_ALPHA4
    {0x8047, GL_LUMINANCE_ALPHA, GL_UNSIGNED_SHORT, 0, 0, 0, 12, 12, 0, 0, 0, 0, 0},  // 15 tfLUMINANCE12_ALPHA12
    {0x8048, GL_LUMINANCE_ALPHA, GL_UNSIGNED_SHORT, 0, 0, 0, 16, 16, 0, 0, 0, 0, 0},  // 16 tfLUMINANCE16_ALPHA16
    {0x804A, GL_LUMINANCE, GL_UNSIGNED_BYTE, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0},  // 17 tfINTENSITY4
    {0x804B, GL_LUMINANCE, GL_UNSIGNED_BYTE, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0},  // 18 tfINTENSITY8
    {0x804C, GL_LUMINANCE, GL_UNSIGNED_SHORT, 0, 0, 0, 0, 12, 0, 0, 0, 0, 0},  // 19 tfINTENSITY12
    {0x804D, GL_LUMINANCE, GL_UNSIGNED_SHORT, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0},  // 20 tfINTENSITY16
    {0x2A10, GL_RGB, GL_UNSIGNED_BYTE_3_3_2, 3, 3, 2, 0, 0, 0, 0, 0, 0, 0},  // 21 tfR3_G3_B2
    {0x804F, GL_RGB, GL_UNSIGNED_BYTE, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0},  // 22 tfRGB4
    {0x8050, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 5, 5, 5, 0, 0, 0, 0, 0, 0, 0},  // 23 tfRGB5
    {0x8051, GL_RGB, GL_UNSIGNED_BYTE, 8, 8, 8, 0, 0, 0, 0, 0, 0, 0},  // 24 tfRGB8
    {0x8052, GL_RGBA, GL_UNSIGNED_INT_10_10_10_2, 10, 10, 10, 0, 0, 0, 0, 0, 0, 0},  // 25 tfRGB10
    {0x8053, GL_RGB, GL_UNSIGNED_BYTE, 12, 12, 12, 0, 0, 0, 0, 0, 0, 0},  // 26 tfRGB12
    {0x8054, GL_RGB, GL_UNSIGNED_SHORT, 16, 16, 16, 0, 0, 0, 0, 0, 0, 0},  // 27 tfR16G16B16
    {0x8055, GL_RGBA, GL_UNSIGNED_BYTE, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0},  // 28 tfRGBA2
    {0x8056, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0},  // 29 tfRGBA4
    {0x8057, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 5, 5, 5, 1, 0, 0, 0, 0, 0, 0},  // 30 tfRGB5_A1
    {0x8058, GL_RGBA, GL_UNSIGNED_BYTE, 8, 8, 8, 8, 0, 0, 0, 0, 0, 0},  // 31 tfRGBA8
    {0x8059, GL_RGBA, GL_UNSIGNED_INT_10_10_10_2, 10, 10, 10, 2, 0, 0, 0, 0, 0, 0},  // 32 tfRGB10_A2
    {0x805A, GL_RGBA, GL_UNSIGNED_BYTE, 12, 12, 12, 12, 0, 0, 0, 0, 0, 0},  // 33 tfRGBA12
    {0x805B, GL_RGBA, GL_UNSIGNED_SHORT, 16, 16, 16, 16, 0, 0, 0, 0, 0, 0},  // 34 tfR16G16B16A16
    {0x83F0, 0x83F0, 0x83F0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},  // 35 tfCOMPRESSED_RGB_S3TC_DXT1
    {0x83F1, 0x83F1, 0x83F1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},  // 36 tfCOMPRESSED_RGBA_S3TC_DXT1
    {0x83F2, 0x83F2, 0x83F2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},  // 37 tfCOMPRESSED_RGBA_S3TC_DXT3
    {0x83F3, 0x83F3, 0x83F3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},  // 38 tfCOMPRESSED_RGBA_S3TC_DXT5
    {0x8702, GL_LUMINANCE, GL_BYTE, 0, 0, 0, 0, 8, 0, 1, 0, 0, 0},  // 39 tfSIGNED_LUMINANCE8
    {0x8704, GL_LUMINANCE_ALPHA, GL_SHORT, 0, 0, 0, 0, 8, 0, 1, 0, 0, 0},  // 40 tfSIGNED_LUMINANCE8_ALPHA8
    {0x86FF, GL_RGB, GL_BYTE, 8, 8, 8, 0, 0, 0, 1, 0, 0, 0},  // 41 tfSIGNED_RGB8
    {0x86FC, GL_RGBA, GL_BYTE, 8, 8, 8, 8, 0, 0, 1, 0, 0, 0},  // 42 tfSIGNED_RGBA8
    {0x870D, GL_RGBA, GL_BYTE, 8, 8, 8, 8, 0, 0, 1, 0, 0, 0},  // 43 tfSIGNED_RGB8_UNSIGNED_ALPHA8
    {0x8706, GL_ALPHA, GL_BYTE, 0, 0, 0, 8, 0, 0, 1, 0, 0, 0},  // 44 tfSIGNED_ALPHA8
    {0x8708, GL_LUMINANCE, GL_BYTE, 0, 0, 0, 0, 8, 0, 1, 0, 0, 0},  // 45 tfSIGNED_INTENSITY8
    {0x86F8, GL_RG, GL_UNSIGNED_SHORT, 16, 16, 0, 0, 0, 0, 0, 0, 0, 0},  // 46 tfHILO16
    {0x86FA, GL_RG, GL_SHORT, 16, 16, 0, 0, 0, 0, 1, 0, 0, 0},  // 47 tfSIGNED_HILO16
    {0x8709, GL_RED, GL_UNSIGNED_BYTE, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0},  // 48 tfDSDT8
    {0x870A, GL_RG, GL_UNSIGNED_BYTE, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0},  // 49 tfDSDT8_MAG8
    {0x870B, GL_RGB, GL_UNSIGNED_BYTE, 8, 8, 8, 0, 0, 0, 0, 0, 0, 0},  // 50 tfDSDT8_MAG8_INTENSITY8
    {0x885E, GL_RG, GL_UNSIGNED_BYTE, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0},  // 51 tfHILO8
    {0x885F, GL_RG, GL_BYTE, 8, 8, 0, 0, 0, 0, 1, 0, 0, 0},  // 52 tfSIGNED_HILO8
    {0x8884, GL_RED, GL_HALF_FLOAT, 16, 0, 0, 0, 0, 0, 0, 1, 0, 0},  // 53 tfFLOAT_R16
    {0x8885, GL_RED, GL_FLOAT, 32, 0, 0, 0, 0, 0, 0, 1, 0, 0},  // 54 tfFLOAT_R32
    {0x8886, GL_RG, GL_HALF_FLOAT, 16, 16, 0, 0, 0, 0, 0, 1, 0, 0},  // 55 tfFLOAT_RG16
    {0x8888, GL_RGB, GL_HALF_FLOAT, 16, 16, 16, 0, 0, 0, 0, 1, 0, 0},  // 56 tfFLOAT_RGB16
    {0x888A, GL_RGBA, GL_HALF_FLOAT, 16, 16, 16, 16, 0, 0, 0, 1, 0, 0},  // 57 tfFLOAT_RGBA16
    {0x8887, GL_RG, GL_FLOAT, 32, 32, 0, 0, 0, 0, 0, 1, 0, 0},  // 58 tfFLOAT_RG32
    {0x8889, GL_RGB, GL_FLOAT, 32, 32, 32, 0, 0, 0, 0, 1, 0, 0},  // 59 tfFLOAT_RGB32
    {0x888B, GL_RGBA, GL_FLOAT, 32, 32, 32, 32, 0, 0, 0, 1, 0, 0},  // 60 tfFLOAT_RGBA32
    {0x8814, GL_RGBA, GL_FLOAT, 32, 32, 32, 32, 0, 0, 0, 1, 0, 0},  // 61 tfRGBA_FLOAT32
    {0x8815, GL_RGB, GL_FLOAT, 32, 32, 32, 0, 0, 0, 0, 1, 0, 0},  // 62 tfRGB_FLOAT32
    {0x8816, GL_ALPHA, GL_FLOAT, 0, 0, 0, 32, 0, 0, 0, 1, 0, 0},  // 63 tfALPHA_FLOAT32
    {0x8817, GL_LUMINANCE, GL_FLOAT, 0, 0, 0, 0, 32, 0, 0, 1, 0, 0},  // 64 tfINTENSITY_FLOAT32
    {0x8818, GL_LUMINANCE, GL_FLOAT, 0, 0, 0, 0, 32, 0, 0, 1, 0, 0},  // 65 tfLUMINANCE_FLOAT32
    {0x8819, GL_LUMINANCE_ALPHA, GL_FLOAT, 0, 0, 0, 32, 32, 0, 0, 1, 0, 0},  // 66 tfLUMINANCE_ALPHA_FLOAT32
    {0x881A, GL_RGBA, GL_HALF_FLOAT, 16, 16, 16, 16, 0, 0, 0, 1, 0, 0},  // 67 tfRGBA_FLOAT16
    {0x881B, GL_RGB, GL_HALF_FLOAT, 16, 16, 16, 0, 0, 0, 0, 1, 0, 0},  // 68 tfRGB_FLOAT16
    {0x881C, GL_ALPHA, GL_HALF_FLOAT, 0, 0, 0, 16, 0, 0, 0, 1, 0, 0},  // 69 tfALPHA_FLOAT16
    {0x881D, GL_LUMINANCE, GL_HALF_FLOAT, 0, 0, 0, 0, 16, 0, 0, 1, 0, 0},  // 70 tfINTENSITY_FLOAT16
    {0x881E, GL_LUMINANCE, GL_HALF_FLOAT, 0, 0, 0, 0, 16, 0, 0, 1, 0, 0},  // 71 tfLUMINANCE_FLOAT16
    {0x881F, GL_LUMINANCE_ALPHA, GL_HALF_FLOAT, 0, 0, 0, 16, 16, 0, 0, 1, 0, 0},  // 72 tfLUMINANCE_ALPHA_FLOAT16
    {0x88F0, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 0, 0, 0, 0, 0, 24, 0, 0, 0, 0},  // 73 tfDEPTH24_STENCIL8
    {0x8CAC, GL_DEPTH_COMPONENT, GL_FLOAT, 0, 0, 0, 0, 0, 32, 0, 1, 0, 0},  // 74 tfDEPTH_COMPONENT32F
    {0x8CAD, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV, 0, 0, 0, 0, 0, 32, 0, 1, 0, 0},  // 75 tfDEPTH32F_STENCIL8
    {0x8C41, GL_RGB, GL_UNSIGNED_BYTE, 8, 8, 8, 0, 0, 0, 0, 0, 0, 0},  // 76 tfSRGB8
    {0x8C43, GL_RGBA, GL_UNSIGNED_BYTE, 8, 8, 8, 8, 0, 0, 0, 0, 0, 0},  // 77 tfSRGB8_ALPHA8
    {0x8C47, GL_LUMINANCE, GL_UNSIGNED_BYTE, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0},  // 78 tfSLUMINANCE8
    {0x8C45, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 0, 0, 0, 8, 8, 0, 0, 0, 0, 0},  // 79 tfSLUMINANCE8_ALPHA8
    {0x8C4C, 0x8C4C, 0x8C4C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},  // 80 tfCOMPRESSED_SRGB_S3TC_DXT1
    {0x8C4D, 0x8C4D, 0x8C4D, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},  // 81 tfCOMPRESSED_SRGB_ALPHA_S3TC_DXT1
    {0x8C4E, 0x8C4E, 0x8C4E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},  // 82 tfCOMPRESSED_SRGB_ALPHA_S3TC_DXT3
    {0x8C4F, 0x8C4F, 0x8C4F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},  // 83 tfCOMPRESSED_SRGB_ALPHA_S3TC_DXT5
    {0x8C3D, GL_RGBA, GL_FLOAT, 9, 9, 9, 0, 0, 0, 0, 0, 0, 0},  // 84 tfRGB9_E5
    {0x8C3A, GL_RGB, GL_FLOAT, 11, 11, 10, 0, 0, 0, 0, 1, 0, 0},  // 85 tfR11F_G11F_B10F
    {0x8C70, 0x8C70, 0x8C70, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},  // 86 tfCOMPRESSED_LUMINANCE_LATC1
    {0x8C71, 0x8C71, 0x8C71, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1},  // 87 tfCOMPRESSED_SIGNED_LUMINANCE_LATC1
    {0x8C72, 0x8C72, 0x8C72, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},  // 88 tfCOMPRESSED_LUMINANCE_ALPHA_LATC2
    {0x8C73, 0x8C73, 0x8C73, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1},  // 89 tfCOMPRESSED_SIGNED_LUMINANCE_ALPHA_LATC2
    {0x8837, 0x8837, 0x8837, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},  // 90 tfCOMPRESSED_LUMINANCE_ALPHA_3DC
    {0x8D70, GL_RGBA_INTEGER, GL_UNSIGNED_INT, 32, 32, 32, 32, 0, 0, 0, 0, 1, 0},  // 91 tfRGBA32UI
    {0x8D71, GL_RGB_INTEGER, GL_UNSIGNED_INT, 32, 32, 32, 0, 0, 0, 0, 0, 1, 0},  // 92 tfRGB32UI
    {0x8D72, GL_ALPHA_INTEGER, GL_UNSIGNED_INT, 0, 0, 0, 32, 0, 0, 0, 0, 1, 0},  // 93 tfALPHA32UI
    {0x8D73, GL_LUMINANCE_INTEGER_EXT, GL_UNSIGNED_INT, 0, 0, 0, 0, 32, 0, 0, 0, 1, 0},  // 94 tfINTENSITY32UI
    {0x8D74, GL_LUMINANCE_INTEGER_EXT, GL_UNSIGNED_INT, 0, 0, 0, 0, 32, 0, 0, 0, 1, 0},  // 95 tfLUMINANCE32UI
    {0x8D75, GL_LUMINANCE_ALPHA_INTEGER_EXT, GL_UNSIGNED_INT, 0, 0, 0, 32, 32, 0, 0, 0, 1, 0},  // 96 tfLUMINANCE_ALPHA32UI
    {0x8D76, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT, 16, 16, 16, 16, 0, 0, 0, 0, 1, 0},  // 97 tfRGBA16UI
    {0x8D77, GL_RGB_INTEGER, GL_UNSIGNED_SHORT, 16, 16, 16, 0, 0, 0, 0, 0, 1, 0},  // 98 tfRGB16UI
    {0x8D78, GL_ALPHA_INTEGER, GL_UNSIGNED_SHORT, 0, 0, 0, 16, 0, 0, 0, 0, 1, 0},  // 99 tfALPHA16UI
    {0x8D79, GL_LUMINANCE_INTEGER_EXT, GL_UNSIGNED_SHORT, 0, 0, 0, 0, 16, 0, 0, 0, 1, 0},  // 100 tfINTENSITY16UI
    {0x8D7A, GL_LUMINANCE_INTEGER_EXT, GL_UNSIGNED_SHORT, 0, 0, 0, 0, 16, 0, 0, 0, 1, 0},  // 101 tfLUMINANCE16UI
    {0x8D7B, GL_LUMINANCE_ALPHA_INTEGER_EXT, GL_UNSIGNED_SHORT, 0, 0, 0, 16, 16, 0, 0, 0, 1, 0},  // 102 tfLUMINANCE_ALPHA16UI
    {0x8D7C, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, 8, 8, 8, 8, 0, 0, 0, 0, 1, 0},  // 103 tfRGBA8UI
    {0x8D7D, GL_RGB_INTEGER, GL_UNSIGNED_BYTE, 8, 8, 8, 0, 0, 0, 0, 0, 1, 0},  // 104 tfRGB8UI
    {0x8D7E, GL_ALPHA_INTEGER, GL_UNSIGNED_BYTE, 0, 0, 0, 8, 0, 0, 0, 0, 1, 0},  // 105 tfALPHA8UI
    {0x8D7F, GL_LUMINANCE_INTEGER_EXT, GL_UNSIGNED_BYTE, 0, 0, 0, 0, 8, 0, 0, 0, 1, 0},  // 106 tfINTENSITY8UI
    {0x8D80, GL_LUMINANCE_INTEGER_EXT, GL_UNSIGNED_BYTE, 0, 0, 0, 0, 8, 0, 0, 0, 1, 0},  // 107 tfLUMINANCE8UI
    {0x8D81, GL_LUMINANCE_ALPHA_INTEGER_EXT, GL_UNSIGNED_BYTE, 0, 0, 0, 8, 8, 0, 0, 0, 1, 0},  // 108 tfLUMINANCE_ALPHA8UI
    {0x8D82, GL_RGBA_INTEGER, GL_INT, 32, 32, 32, 32, 0, 0, 1, 0, 1, 0},  // 109 tfRGBA32I
    {0x8D83, GL_RGB_INTEGER, GL_INT, 32, 32, 32, 0, 0, 0, 1, 0, 1, 0},  // 110 tfRGB32I
    {0x8D84, GL_ALPHA_INTEGER, GL_INT, 0, 0, 0, 32, 0, 0, 1, 0, 1, 0},  // 111 tfALPHA32I
    {0x8D85, GL_LUMINANCE_INTEGER_EXT, GL_INT, 0, 0, 0, 0, 32, 0, 1, 0, 1, 0},  // 112 tfINTENSITY32I
    {0x8D86, GL_LUMINANCE_INTEGER_EXT, GL_INT, 0, 0, 0, 0, 32, 0, 1, 0, 1, 0},  // 113 tfLUMINANCE32I
    {0x8D87, GL_LUMINANCE_ALPHA_INTEGER_EXT, GL_INT, 0, 0, 0, 32, 32, 0, 1, 0, 1, 0},  // 114 tfLUMINANCE_ALPHA32I
    {0x8D88, GL_RGBA_INTEGER, GL_SHORT, 16, 16, 16, 16, 0, 0, 1, 0, 1, 0},  // 115 tfRGBA16I
    {0x8D89, GL_RGB_INTEGER, GL_SHORT, 16, 16, 16, 0, 0, 0, 1, 0, 1, 0},  // 116 tfRGB16I
    {0x8D8A, GL_ALPHA_INTEGER, GL_SHORT, 0, 0, 0, 16, 0, 0, 1, 0, 1, 0},  // 117 tfALPHA16I
    {0x8D8B, GL_LUMINANCE_INTEGER_EXT, GL_SHORT, 0, 0, 0, 0, 16, 0, 1, 0, 1, 0},  // 118 tfINTENSITY16I
    {0x8D8C, GL_LUMINANCE_INTEGER_EXT, GL_SHORT, 0, 0, 0, 0, 16, 0, 1, 0, 1, 0},  // 119 tfLUMINANCE16I
    {0x8D8D, GL_LUMINANCE_ALPHA_INTEGER_EXT, GL_SHORT, 0, 0, 0, 16, 16, 0, 1, 0, 1, 0},  // 120 tfLUMINANCE_ALPHA16I
    {0x8D8E, GL_RGBA_INTEGER, GL_BYTE, 8, 8, 8, 8, 0, 0, 1, 0, 1, 0},  // 121 tfRGBA8I
    {0x8D8F, GL_RGB_INTEGER, GL_BYTE, 8, 8, 8, 0, 0, 0, 1, 0, 1, 0},  // 122 tfRGB8I
    {0x8D90, GL_ALPHA_INTEGER, GL_BYTE, 0, 0, 0, 8, 0, 0, 1, 0, 1, 0},  // 123 tfALPHA8I
    {0x8D91, GL_LUMINANCE_INTEGER_EXT, GL_BYTE, 0, 0, 0, 0, 8, 0, 1, 0, 1, 0},  // 124 tfINTENSITY8I
    {0x8D92, GL_LUMINANCE_INTEGER_EXT, GL_BYTE, 0, 0, 0, 0, 8, 0, 1, 0, 1, 0},  // 125 tfLUMINANCE8I
    {0x8D93, GL_LUMINANCE_ALPHA_INTEGER_EXT, GL_BYTE, 0, 0, 0, 8, 8, 0, 1, 0, 1, 0},  // 126 tfLUMINANCE_ALPHA8I
    {0x823C, GL_RG_INTEGER, GL_UNSIGNED_INT, 32, 32, 0, 0, 0, 0, 0, 0, 1, 0},  // 127 tfRG32UI
    {0x8236, GL_RED_INTEGER, GL_UNSIGNED_INT, 32, 0, 0, 0, 0, 0, 0, 0, 1, 0},  // 128 tfR32UI
    {0x823A, GL_RG_INTEGER, GL_UNSIGNED_SHORT, 16, 16, 0, 0, 0, 0, 0, 0, 1, 0},  // 129 tfRG16UI
    {0x8234, GL_RED_INTEGER, GL_UNSIGNED_SHORT, 16, 0, 0, 0, 0, 0, 0, 0, 1, 0},  // 130 tfR16UI
    {0x8238, GL_RG_INTEGER, GL_UNSIGNED_BYTE, 8, 8, 0, 0, 0, 0, 0, 0, 1, 0},  // 131 tfRG8UI
    {0x8232, GL_RED_INTEGER, GL_UNSIGNED_BYTE, 8, 0, 0, 0, 0, 0, 0, 0, 1, 0},  // 132 tfR8UI
    {0x823B, GL_RG_INTEGER, GL_INT, 32, 32, 0, 0, 0, 0, 1, 0, 1, 0},  // 133 tfRG32I
    {0x8235, GL_RED_INTEGER, GL_INT, 32, 0, 0, 0, 0, 0, 1, 0, 1, 0},  // 134 tfR32I
    {0x8239, GL_RG_INTEGER, GL_SHORT, 16, 16, 0, 0, 0, 0, 1, 0, 1, 0},  // 135 tfRG16I
    {0x8233, GL_RED_INTEGER, GL_SHORT, 16, 0, 0, 0, 0, 0, 1, 0, 1, 0},  // 136 tfR16I
    {0x8237, GL_RG_INTEGER, GL_BYTE, 8, 8, 0, 0, 0, 0, 1, 0, 1, 0},  // 137 tfRG8I
    {0x8231, GL_RED_INTEGER, GL_BYTE, 8, 0, 0, 0, 0, 0, 1, 0, 1, 0},  // 138 tfR8I
    {0x822B, GL_RG, GL_UNSIGNED_BYTE, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0},  // 139 tfRG8
    {0x8229, GL_RED, GL_UNSIGNED_BYTE, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 140 tfR8
    {0x822C, GL_RG, GL_UNSIGNED_SHORT, 16, 16, 0, 0, 0, 0, 0, 0, 0, 0},  // 141 tfRG16
    {0x822A, GL_RED, GL_UNSIGNED_SHORT, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 142 tfR16
    {0x822F, GL_RG, GL_HALF_FLOAT, 16, 16, 0, 0, 0, 0, 0, 1, 0, 0},  // 143 tfRG16F
    {0x822D, GL_RED, GL_HALF_FLOAT, 16, 0, 0, 0, 0, 0, 0, 1, 0, 0},  // 144 tfR16F
    {0x8230, GL_RG, GL_FLOAT, 32, 32, 0, 0, 0, 0, 0, 1, 0, 0},  // 145 tfRG32F
    {0x822E, GL_LUMINANCE, GL_FLOAT, 32, 0, 0, 0, 0, 0, 0, 1, 0, 0},  // 146 tfR32F
    {0x8DBB, 0x8DBB, 0x8DBB, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},  // 147 tfCOMPRESSED_RED_RGTC1
    {0x8DBC, 0x8DBC, 0x8DBC, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1},  // 148 tfCOMPRESSED_SIGNED_RED_RGTC1
    {0x8DBD, 0x8DBD, 0x8DBD, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},  // 149 tfCOMPRESSED_RG_RGTC2
    {0x8DBE, 0x8DBE, 0x8DBE, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1},  // 150 tfCOMPRESSED_SIGNED_RG_RGTC2
    {0x8F94, GL_RED, GL_BYTE, 8, 0, 0, 0, 0, 0, 1, 0, 0, 0},  // 151 tfR8_SNORM
    {0x8F95, GL_RG, GL_BYTE, 8, 8, 0, 0, 0, 0, 1, 0, 0, 0},  // 152 tfRG8_SNORM
    {0x8F96, GL_RGB, GL_BYTE, 8, 8, 8, 0, 0, 0, 1, 0, 0, 0},  // 153 tfRGB8_SNORM
    {0x8F97, GL_RGBA, GL_BYTE, 8, 8, 8, 8, 0, 0, 1, 0, 0, 0},  // 154 tfRGBA8_SNORM
    {0x8F98, GL_RED, GL_SHORT, 16, 0, 0, 0, 0, 0, 1, 0, 0, 0},  // 155 tfR16_SNORM
    {0x8F99, GL_RG, GL_SHORT, 16, 16, 0, 0, 0, 0, 1, 0, 0, 0},  // 156 tfRG16_SNORM
    {0x8F9A, GL_RGB, GL_SHORT, 16, 16, 16, 0, 0, 0, 1, 0, 0, 0},  // 157 tfRGB16_SNORM
    {0x8F9B, GL_RGBA, GL_SHORT, 16, 16, 16, 16, 0, 0, 1, 0, 0, 0},  // 158 tfRGBA16_SNORM
};
// clang-format on

struct TTargetEnum {
  TGLTextureTarget Target;
  GLenum GL;
};

// Both lookups scan these pairs by value, so unlike kFormatTable the order of the rows carries no
// meaning. Each engine target and each GL enum occurs once, which makes the first match the only
// match. The six cube map face enums are not listed; GLTargetIsSupported handles them by itself.
const TTargetEnum kTargetEnums[] = {
    {ttTexture1D, GL_TEXTURE_1D},
    {ttTexture2D, GL_TEXTURE_2D},
    {ttTexture3D, GL_TEXTURE_3D},
    {ttTexture1DArray, GL_TEXTURE_1D_ARRAY},
    {ttTexture2DArray, GL_TEXTURE_2D_ARRAY},
    {ttTextureRect, GL_TEXTURE_RECTANGLE},
    {ttTextureBuffer, GL_TEXTURE_BUFFER},
    {ttTextureCube, GL_TEXTURE_CUBE_MAP},
    {ttTexture2DMultisample, GL_TEXTURE_2D_MULTISAMPLE},
    {ttTexture2DMultisampleArray, GL_TEXTURE_2D_MULTISAMPLE_ARRAY},
    {ttTextureCubeArray, GL_TEXTURE_CUBE_MAP_ARRAY},
};

// Single point of access by format number, shared by the queries below so that they all get the
// same range check. The returned reference points into the constant table, so it stays valid for
// the whole run and nobody has to release it.
const TFormatDescription& Row(TGLInternalFormat format) {
  // The check must come before the indexing, and it relies on RaiseAssertion not returning:
  // otherwise the next statement would read past the end of the table.
  if (format >= kInternalFormatCount) RaiseAssertion("Assertion failure", kTextureFormatUnit, __LINE__);
  return kFormatTable[format];
}

}  // namespace

// Gives callers outside the unnamed namespace the whole row, with the range check of Row. It hands
// out a reference to the shared table entry, not a copy.
const TFormatDescription& FormatDescription(TGLInternalFormat format) { return Row(format); }

// Inverse of GLEnumToInternalFormat. The IntFmt values in the table are all different, so a format
// converted to its GL enum and back comes out unchanged.
GLenum InternalFormatToGLEnum(TGLInternalFormat format) { return Row(format).IntFmt; }

// Searches the IntFmt column from the top, so the cost grows with the position of the row. For
// example 0x8058 matches at i = 31 and gives tfRGBA8. Only the enums in the table are known: an
// unsized one such as GL_RGBA matches no row and raises the assertion.
TGLInternalFormat GLEnumToInternalFormat(GLenum glInternalFormat) {
  // The index of the matching row is cast straight to the enum, so a row inserted or moved without
  // the same change to TGLInternalFormat would make this return the wrong format.
  for (int i = 0; i < kInternalFormatCount; ++i)
    if (kFormatTable[i].IntFmt == glInternalFormat) return static_cast<TGLInternalFormat>(i);
  // Reached when no row matched. There is no return after it, so the function depends on
  // RaiseAssertion not coming back.
  RaiseAssertion("Assertion failure", kTextureFormatUnit, 482);
}

// Fetches the row first, so a bad format raises the assertion before either output is written. For
// tfRGB5 the outputs are GL_RGB and GL_UNSIGNED_SHORT_5_6_5. For compressed formats both outputs
// hold the compressed enum itself, which is not a pixel format and type pair that glTexImage2D
// accepts.
void ClientFormatOf(TGLInternalFormat format, GLenum& clientFormat, GLenum& dataType) {
  const TFormatDescription& row = Row(format);
  clientFormat = row.ClientFmt;
  dataType = row.DataFmt;
}

// Measures the client data of the row, not the storage inside the texture. tfR11F_G11F_B10F has 11
// + 11 + 10 = 32 bits per texel, yet its client pair is GL_RGB with GL_FLOAT, so the result is 3 *
// 4 = 12 bytes. For compressed formats it is the size of one block, because those rows carry the
// compressed enum as their data type.
int ElementSizeOfFormat(TGLInternalFormat format) {
  const TFormatDescription& row = Row(format);
  return ElementSizeOfPixelType(row.ClientFmt, row.DataFmt);
}

// Works in two steps: the client format gives the number of components, then the data type either
// multiplies it by the component size or, for packed and compressed types, fixes the size alone.
// GL_RGBA with GL_UNSIGNED_BYTE gives 4 * 1 = 4 bytes, and GL_LUMINANCE_ALPHA with
// GL_UNSIGNED_SHORT gives 2 * 2 = 4.
int ElementSizeOfPixelType(GLenum clientFormat, GLenum dataType) {
  int n = 1;
  // Formats not listed keep n = 1, which suits the single-channel ones such as GL_RED, GL_ALPHA
  // and GL_LUMINANCE. A new client format with several components needs a case here, or its pixels
  // are counted as one component.
  switch (clientFormat) {
    case GL_RGB: case GL_BGR: case GL_RGB_INTEGER: n = 3; break;
    case GL_RGBA: case GL_BGRA: case GL_RGBA_INTEGER: n = 4; break;
    case GL_LUMINANCE_ALPHA: case GL_RG: case GL_RG_INTEGER: case GL_LUMINANCE_ALPHA_INTEGER_EXT: n = 2; break;
    default: break;
  }
  // The first three groups scale with n. The groups after them ignore it, since one value of such
  // a type already holds a whole pixel or a whole block.
  switch (dataType) {
    case GL_BYTE: case GL_UNSIGNED_BYTE: case GL_BITMAP: return n;
    case GL_SHORT: case GL_UNSIGNED_SHORT: case GL_HALF_FLOAT: return 2 * n;
    case GL_INT: case GL_UNSIGNED_INT: case GL_FLOAT: return 4 * n;
    // Packed types hold all channels in one unit. GL_RGB with GL_UNSIGNED_BYTE_3_3_2 therefore
    // takes 1 byte although n is 3, and multiplying here would triple the size.
    case GL_UNSIGNED_BYTE_3_3_2: case GL_UNSIGNED_BYTE_2_3_3_REV: return 1;
    case GL_UNSIGNED_SHORT_4_4_4_4: case GL_UNSIGNED_SHORT_5_5_5_1: case GL_UNSIGNED_SHORT_5_6_5:
    case GL_UNSIGNED_SHORT_5_6_5_REV: case GL_UNSIGNED_SHORT_4_4_4_4_REV: case GL_UNSIGNED_SHORT_1_5_5_5_REV:
      return 2;
    // GL_UNSIGNED_INT_24_8 is used with GL_DEPTH_STENCIL, which has no case in the first switch.
    // That does no harm, as 24 depth bits and 8 stencil bits fill the 4 bytes whatever n is.
    case GL_UNSIGNED_INT_8_8_8_8: case GL_UNSIGNED_INT_10_10_10_2: case GL_UNSIGNED_INT_8_8_8_8_REV:
    case GL_UNSIGNED_INT_2_10_10_10_REV: case GL_UNSIGNED_INT_24_8:
      return 4;
    // Two 32-bit words per pixel: a float depth, then a word of which only 8 bits are stencil and
    // the other 24 are unused.
    case GL_FLOAT_32_UNSIGNED_INT_24_8_REV: return 8;
    // From here on the result is bytes per block of 4x4 texels, not per pixel. At 8 bytes a block,
    // a 16x16 image has 4 * 4 = 16 blocks and takes 128 bytes. Callers must count blocks, rounding
    // partial ones up, and not multiply by width and height.
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT: case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT:
    case GL_COMPRESSED_SRGB_S3TC_DXT1_EXT: case GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT:
    case GL_COMPRESSED_LUMINANCE_LATC1_EXT: case GL_COMPRESSED_SIGNED_LUMINANCE_LATC1_EXT:
    case GL_COMPRESSED_RED_RGTC1: case GL_COMPRESSED_SIGNED_RED_RGTC1:
      return 8;
    // Blocks of 4x4 texels again, but twice as large: a 16x16 image takes 16 * 16 = 256 bytes.
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT: case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT:
    case GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT: case GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT:
    case GL_COMPRESSED_LUMINANCE_ALPHA_LATC2_EXT: case GL_COMPRESSED_SIGNED_LUMINANCE_ALPHA_LATC2_EXT:
    case 0x8837:  // the 3DC block format, not in the GL headers
    case GL_COMPRESSED_RG_RGTC2: case GL_COMPRESSED_SIGNED_RG_RGTC2:
      return 16;
    // An unknown data type gives 1 and raises no assertion, so a type missing from this switch
    // shows up only as too small a size.
    default: return 1;
  }
}

// Picks the generic compressed enum with the same channels, which leaves the choice of the real
// compression scheme to the driver. The mapping cannot be undone: tfRGB5 and tfRGB8 both become
// GL_COMPRESSED_RGB. These generic enums have no row in kFormatTable, so passing the result to
// GLEnumToInternalFormat raises an assertion.
GLenum CompressedFormatOf(TGLInternalFormat format) {
  switch (format) {
    case tfALPHA8: return GL_COMPRESSED_ALPHA;
    case tfLUMINANCE8: return GL_COMPRESSED_LUMINANCE;
    case tfLUMINANCE8_ALPHA8: return GL_COMPRESSED_LUMINANCE_ALPHA;
    case tfINTENSITY8: return GL_COMPRESSED_INTENSITY;
    case tfRGB5: case tfRGB8: return GL_COMPRESSED_RGB;
    case tfRGBA4: case tfRGBA8: return GL_COMPRESSED_RGBA;
    // Formats without a case end here, including those that are already compressed, so callers
    // must limit themselves to the formats listed above.
    default: RaiseAssertion("Assertion failure", kTextureFormatUnit, 581);
  }
}

// Also true for the combined depth and stencil formats, whose rows carry their depth bits in
// DBits: 24 for tfDEPTH24_STENCIL8.
bool FormatIsDepth(TGLInternalFormat format) { return Row(format).DBits > 0; }
// Independent of FormatIsDepth: tfDEPTH_COMPONENT32F has both 32 depth bits and the float flag, so
// both tests hold for it.
bool FormatIsFloat(TGLInternalFormat format) { return Row(format).Flt == 1; }
// Worth testing before using the bit counts of a row, because compressed rows have zero in all of
// them.
bool FormatIsCompressed(TGLInternalFormat format) { return Row(format).Comp == 1; }

// Walks up the row numbers in ascending order, each test taking what the earlier ones left over,
// so the tests cannot be reordered. tfRGBA_FLOAT32 is row 61: it fails every test up to row <= 60
// and is decided by row <= 72. Inserting a row in kFormatTable shifts all later bounds.
bool FormatIsSupported(TGLInternalFormat format) {
  const TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  // Called only for its range check; the row is not used. Without it a number past the table would
  // drop through to the last return and get an answer as if it were a format.
  Row(format);
  const int row = format;
  // Takes two ranges at once and leaves out rows 4 to 6, the depth formats, so the next test needs
  // only an upper bound.
  if (row <= 3 || (row >= 7 && row <= 34)) return gl.VERSION_1_1;
  if (row <= 6) return gl.ARB_depth_texture;
  if (row <= 38) return gl.EXT_texture_compression_s3tc;
  if (row <= 50) return gl.NV_texture_shader;
  if (row <= 52) return gl.NV_texture_shader3;
  if (row <= 60) return gl.NV_float_buffer;
  // Both extensions define the same enum values for these formats, so either one is enough.
  if (row <= 72) return gl.ARB_texture_float || gl.ATI_texture_float;
  if (row == 73) return gl.EXT_packed_depth_stencil;
  if (row <= 75) return gl.NV_depth_buffer_float;
  if (row <= 83) return gl.EXT_texture_sRGB;
  if (row == 84) return gl.EXT_texture_shared_exponent;
  if (row == 85) return gl.EXT_packed_float;
  if (row <= 89) return gl.EXT_texture_compression_latc;
  if (row == 90) return gl.ATI_texture_compression_3dc;
  if (row <= 126) return gl.EXT_texture_integer;
  if (row <= 146) return gl.ARB_texture_rg;
  if (row <= 150) return gl.ARB_texture_compression_rgtc;
  // Rows 151 and up, the signed normalized formats. A format appended to the table also lands here
  // until it gets a test of its own.
  return gl.VERSION_3_1;
}

// An engine target without a pair in kTargetEnums raises the assertion, so a new target needs its
// row there first.
GLenum TextureTargetToGLEnum(TGLTextureTarget target) {
  for (const TTargetEnum& t : kTargetEnums)
    if (t.Target == target) return t.GL;
  RaiseAssertion("Assertion failure", kTextureFormatUnit, 925);
}

TGLTextureTarget GLEnumToTextureTarget(GLenum glTarget) {
  // GL_TEXTURE_BUFFER skips the search and raises the same assertion as an unknown enum, although
  // the table has a pair for it. So ttTextureBuffer converts to GL but not back. The cube map face
  // enums fail too, since they have no pair.
  if (glTarget != GL_TEXTURE_BUFFER)
    for (const TTargetEnum& t : kTargetEnums)
      if (t.GL == glTarget) return t.Target;
  RaiseAssertion("Error: Unknown type!", kTextureFormatUnit, 945);
}

// Takes more enums than GLEnumToTextureTarget does: the buffer target and the six cube map faces
// are valid here. An enum without a case raises an assertion and does not return false, so this
// cannot be used to probe arbitrary values.
bool GLTargetIsSupported(GLenum glTarget) {
  const TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  switch (glTarget) {
    case GL_TEXTURE_1D: case GL_TEXTURE_2D: return gl.VERSION_1_1 || gl.EXT_texture_object;
    case GL_TEXTURE_3D: return gl.EXT_texture3D;
    case GL_TEXTURE_RECTANGLE: return gl.ARB_texture_rectangle;
    case GL_TEXTURE_CUBE_MAP:
    case GL_TEXTURE_CUBE_MAP_POSITIVE_X: case GL_TEXTURE_CUBE_MAP_NEGATIVE_X:
    case GL_TEXTURE_CUBE_MAP_POSITIVE_Y: case GL_TEXTURE_CUBE_MAP_NEGATIVE_Y:
    case GL_TEXTURE_CUBE_MAP_POSITIVE_Z: case GL_TEXTURE_CUBE_MAP_NEGATIVE_Z:
      return gl.ARB_texture_cube_map;
    case GL_TEXTURE_1D_ARRAY: case GL_TEXTURE_2D_ARRAY: return gl.EXT_texture_array;
    case GL_TEXTURE_BUFFER: return gl.ARB_texture_buffer_object;
    case GL_TEXTURE_CUBE_MAP_ARRAY: return gl.ARB_texture_cube_map_array;
    case GL_TEXTURE_2D_MULTISAMPLE: case GL_TEXTURE_2D_MULTISAMPLE_ARRAY: return gl.ARB_texture_multisample;
    default: RaiseAssertion("Error: Unknown type!", kTextureFormatUnit, 620);
  }
}

// An unknown target raises its assertion in the inner conversion. Each GL enum in kTargetEnums has
// a case in GLTargetIsSupported, so the default branch there is not reached from here; a new pair
// in the table needs a case there as well.
bool TargetIsSupported(TGLTextureTarget target) { return GLTargetIsSupported(TextureTargetToGLEnum(target)); }

// OpenGL gives rectangle and multisample textures only a base level. The test works by exclusion
// and, unlike the lookups above, has no assertion: cube map faces give true, and so does an enum
// it does not recognize.
bool TargetHasMipmaps(GLenum glTarget) {
  return glTarget != GL_TEXTURE_RECTANGLE && glTarget != GL_TEXTURE_2D_MULTISAMPLE &&
         glTarget != GL_TEXTURE_2D_MULTISAMPLE_ARRAY;
}
