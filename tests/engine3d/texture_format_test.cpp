// The texture format catalogue: lookups both ways, element sizes, the flags of
// each row, and support read only from the calling thread's GL table.

#include "engine3d/gl_context.h"
#include "engine3d/texture_format.h"
#include "platform/rtl/assertions.h"

#include <gtest/gtest.h>

#include <GL/glext.h>

#include <string>

namespace texture_format_test {

// Runs call and hands back the message of the EAssertionFailed it throws. A call that returns
// normally gives "no assertion", so a check that has stopped firing shows as a plain text
// mismatch. Other exception types pass through to the test runner. The parameter is a plain
// function pointer, so only lambdas without captures can be passed.
std::string AssertionText(void (*call)()) {
  try {
    call();
  } catch (const EAssertionFailed& e) {
    return e.what();
  }
  return "no assertion";
}

// Makes a table the calling thread's for one test.
class TTableScope {
public:
  // The tests change flags after opening the scope and expect lookups to see the change, so the
  // table is used in place. Declare the table before the scope: locals die in reverse order, and
  // the scope then lets go of it first.
  explicit TTableScope(TGLExtensionsAndEntryPoints& table) { MakeThreadGLTable(&table); }
  // Sets null instead of the table that was current before, so scopes do not nest. Without this
  // the thread would go on pointing at a dead local, and the test that expects the placeholder
  // would depend on what ran earlier.
  ~TTableScope() { MakeThreadGLTable(nullptr); }
};

using TFlag = bool TGLExtensionsAndEntryPoints::*;

// Every flag the support tests read, so a table can have all of them but one.
const TFlag kAllFlags[] = {
    &TGLExtensionsAndEntryPoints::VERSION_1_1, &TGLExtensionsAndEntryPoints::VERSION_3_1,
    &TGLExtensionsAndEntryPoints::ARB_depth_texture, &TGLExtensionsAndEntryPoints::EXT_texture_compression_s3tc,
    &TGLExtensionsAndEntryPoints::NV_texture_shader, &TGLExtensionsAndEntryPoints::NV_texture_shader3,
    &TGLExtensionsAndEntryPoints::NV_float_buffer, &TGLExtensionsAndEntryPoints::ARB_texture_float,
    &TGLExtensionsAndEntryPoints::ATI_texture_float, &TGLExtensionsAndEntryPoints::EXT_packed_depth_stencil,
    &TGLExtensionsAndEntryPoints::NV_depth_buffer_float, &TGLExtensionsAndEntryPoints::EXT_texture_sRGB,
    &TGLExtensionsAndEntryPoints::EXT_texture_shared_exponent, &TGLExtensionsAndEntryPoints::EXT_packed_float,
    &TGLExtensionsAndEntryPoints::EXT_texture_compression_latc,
    &TGLExtensionsAndEntryPoints::ATI_texture_compression_3dc, &TGLExtensionsAndEntryPoints::EXT_texture_integer,
    &TGLExtensionsAndEntryPoints::ARB_texture_rg, &TGLExtensionsAndEntryPoints::ARB_texture_compression_rgtc,
    &TGLExtensionsAndEntryPoints::EXT_texture_object, &TGLExtensionsAndEntryPoints::EXT_texture3D,
    &TGLExtensionsAndEntryPoints::ARB_texture_rectangle, &TGLExtensionsAndEntryPoints::ARB_texture_cube_map,
    &TGLExtensionsAndEntryPoints::EXT_texture_array, &TGLExtensionsAndEntryPoints::ARB_texture_buffer_object,
    &TGLExtensionsAndEntryPoints::ARB_texture_cube_map_array, &TGLExtensionsAndEntryPoints::ARB_texture_multisample,
};

// Writes through the member pointers, so a flag missing from kAllFlags keeps its old value. A new
// flag that decides support has to join that list, or the "all but one" checks below would run
// without it.
void SetAll(TGLExtensionsAndEntryPoints& gl, bool value) {
  for (TFlag f : kAllFlags) gl.*f = value;
}

// Pins the numeric value of a few formats spread over the enumeration. A row put in or taken out
// shifts the ones behind it: one new row before tfRGBA8 would make it 32, and the later values
// here would fail too.
TEST(TextureFormat, EnumerationFollowsTheTableRows) {
  EXPECT_EQ(tfALPHA4, 0);
  EXPECT_EQ(tfRGBA8, 31);
  EXPECT_EQ(tfFLOAT_R16, 53);
  EXPECT_EQ(tfDEPTH24_STENCIL8, 73);
  EXPECT_EQ(tfR8, 140);
  EXPECT_EQ(tfRGBA16_SNORM, 158);
  EXPECT_EQ(InternalFormatToGLEnum(tfRGBA8), static_cast<GLenum>(GL_RGBA8));
  EXPECT_EQ(InternalFormatToGLEnum(tfRGBA16_SNORM), 0x8F9Bu);
}

TEST(TextureFormat, GLEnumToInternalFormat) {
  EXPECT_EQ(GLEnumToInternalFormat(GL_RGBA8), tfRGBA8);
  EXPECT_EQ(GLEnumToInternalFormat(GL_RGB16), tfR16G16B16);
  EXPECT_EQ(GLEnumToInternalFormat(0x8F94), tfR8_SNORM);
  // Every row is found again from its internal format.
  for (int i = 0; i < kInternalFormatCount; ++i) {
    const auto format = static_cast<TGLInternalFormat>(i);
    // This can hold for all rows only while no two share a GL constant: with a shared one, the
    // lookup would return the same row for both, and one of them would fail. The row number is
    // printed on failure.
    EXPECT_EQ(GLEnumToInternalFormat(InternalFormatToGLEnum(format)), format) << i;
  }
  // GL_RGBA is a base format without sizes and has no row, so the lookup asserts instead of
  // returning a default. The whole message is compared, line number included.
  EXPECT_EQ(AssertionText([] { GLEnumToInternalFormat(GL_RGBA); }), "Assertion failure (texture_format, line 482)");
}

TEST(TextureFormat, ElementSizes) {
  struct Case {
    TGLInternalFormat Format;
    int Size;
  };
  // Sizes are in bytes. An uncompressed colour row counts one pixel, so tfRGB32I is 3 channels of
  // 4 bytes, 12. An S3TC or RGTC row counts one block of 4 x 4 pixels: 8 bytes for DXT1, 16 for
  // DXT5.
  const Case cases[] = {
      {tfRGBA8, 4}, {tfRGB8, 3}, {tfFLOAT_RGBA32, 16}, {tfRGB5, 2}, {tfCOMPRESSED_RGBA_S3TC_DXT5, 16},
      {tfDEPTH_COMPONENT24, 1}, {tfCOMPRESSED_RGB_S3TC_DXT1, 8}, {tfCOMPRESSED_RED_RGTC1, 8},
      {tfCOMPRESSED_LUMINANCE_ALPHA_3DC, 16}, {tfR3_G3_B2, 1}, {tfRGB10_A2, 4}, {tfLUMINANCE16_ALPHA16, 4},
      {tfRGBA16UI, 8}, {tfRGB32I, 12}, {tfRG32UI, 8}, {tfRG8I, 2}, {tfR16, 2}, {tfRG16F, 4},
      {tfDEPTH24_STENCIL8, 4}, {tfDEPTH32F_STENCIL8, 8}, {tfLUMINANCE_ALPHA16I, 4},
  };
  for (const Case& c : cases) EXPECT_EQ(ElementSizeOfFormat(c.Format), c.Size) << int(c.Format);
  EXPECT_EQ(ElementSizeOfPixelType(GL_BGRA, GL_UNSIGNED_BYTE), 4);
  // With a plain type the size is channels times bytes per channel: 3 floats of 4 bytes are 12.
  EXPECT_EQ(ElementSizeOfPixelType(GL_BGR, GL_FLOAT), 12);
  // A packed type holds the whole pixel in one 32-bit value, so its size is not multiplied by the
  // four channels: 4, not 16.
  EXPECT_EQ(ElementSizeOfPixelType(GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV), 4);
  // An unknown type does not assert here; it gives 1.
  EXPECT_EQ(ElementSizeOfPixelType(GL_RGB, 0x1234), 1);
}

TEST(TextureFormat, ClientFormatsOfRowsGLAccepts) {
  struct Case {
    TGLInternalFormat Format;
    GLenum Client, Type;
  };
  // Integer rows need the _INTEGER client formats, because GL does not accept the plain ones for
  // integer textures. A compressed row has no separate client layout, so both results carry the
  // compressed constant itself.
  const Case cases[] = {
      {tfRGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
      {tfRG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT},
      {tfRG8I, GL_RG_INTEGER, GL_BYTE},
      {tfR32UI, GL_RED_INTEGER, GL_UNSIGNED_INT},
      {tfDEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8},
      {tfDEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV},
      {tfR8, GL_RED, GL_UNSIGNED_BYTE},
      {tfRG16, GL_RG, GL_UNSIGNED_SHORT},
      {tfR8_SNORM, GL_RED, GL_BYTE},
      {tfCOMPRESSED_RGBA_S3TC_DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT},
  };
  for (const Case& c : cases) {
    // Both start at 0, which no case expects, so a result the call leaves unwritten fails the
    // comparison.
    GLenum client = 0, type = 0;
    ClientFormatOf(c.Format, client, type);
    EXPECT_EQ(client, c.Client) << int(c.Format);
    EXPECT_EQ(type, c.Type) << int(c.Format);
  }
}

TEST(TextureFormat, DepthFloatAndCompressedRows) {
  int depth = 0, floating = 0, compressed = 0;
  for (int i = 0; i < kInternalFormatCount; ++i) {
    const auto format = static_cast<TGLInternalFormat>(i);
    // Each bool adds 0 or 1, so the three sums count rows. The groups overlap, so they need not
    // add up to anything.
    depth += FormatIsDepth(format);
    floating += FormatIsFloat(format);
    compressed += FormatIsCompressed(format);
  }
  EXPECT_EQ(depth, 6);
  // The sum is 27, written as separate groups of rows; the compressed total below is 17. A new row
  // of either kind has to be added to its sum.
  EXPECT_EQ(floating, 8 + 12 + 2 + 1 + 4);
  EXPECT_EQ(compressed, 4 + 4 + 5 + 4);
  EXPECT_TRUE(FormatIsDepth(tfDEPTH32F_STENCIL8));
  // The same format is also counted as depth above: one row can be in both groups.
  EXPECT_TRUE(FormatIsFloat(tfDEPTH32F_STENCIL8));
  // The shared-exponent format does not count as floating point, while the packed 11-11-10 format
  // on the next line does.
  EXPECT_FALSE(FormatIsFloat(tfRGB9_E5));
  EXPECT_TRUE(FormatIsFloat(tfR11F_G11F_B10F));
  EXPECT_TRUE(FormatIsCompressed(tfCOMPRESSED_SIGNED_RG_RGTC2));
  EXPECT_FALSE(FormatIsCompressed(tfRGBA8));
}

TEST(TextureFormat, CompressedFormatOf) {
  struct Case {
    TGLInternalFormat Format;
    GLenum Compressed;
  };
  // Only the kind of channels matters, not their sizes: tfRGB5 and tfRGB8 both give
  // GL_COMPRESSED_RGB.
  const Case cases[] = {
      {tfALPHA8, GL_COMPRESSED_ALPHA},   {tfLUMINANCE8, GL_COMPRESSED_LUMINANCE},
      {tfLUMINANCE8_ALPHA8, GL_COMPRESSED_LUMINANCE_ALPHA}, {tfINTENSITY8, GL_COMPRESSED_INTENSITY},
      {tfRGB5, GL_COMPRESSED_RGB},       {tfRGB8, GL_COMPRESSED_RGB},
      {tfRGBA4, GL_COMPRESSED_RGBA},     {tfRGBA8, GL_COMPRESSED_RGBA},
  };
  for (const Case& c : cases) EXPECT_EQ(CompressedFormatOf(c.Format), c.Compressed) << int(c.Format);
  // A format without a generic compressed partner in the mapping asserts instead of coming back
  // unchanged.
  EXPECT_EQ(AssertionText([] { CompressedFormatOf(tfR8); }), "Assertion failure (texture_format, line 581)");
}

// Each row range follows its own flag: supported with that flag alone, not
// with every other flag set.
TEST(TextureFormat, FormatSupportFollowsTheFlagOfItsRows) {
  struct Case {
    TGLInternalFormat Format;
    TFlag Flag;
  };
  using T = TGLExtensionsAndEntryPoints;
  const Case cases[] = {
      {tfALPHA4, &T::VERSION_1_1},          {tfRGBA8, &T::VERSION_1_1},
      {tfLUMINANCE4, &T::VERSION_1_1},      {tfDEPTH_COMPONENT16, &T::ARB_depth_texture},
      {tfCOMPRESSED_RGBA_S3TC_DXT3, &T::EXT_texture_compression_s3tc},
      {tfSIGNED_LUMINANCE8, &T::NV_texture_shader}, {tfDSDT8_MAG8_INTENSITY8, &T::NV_texture_shader},
      {tfHILO8, &T::NV_texture_shader3},    {tfFLOAT_R16, &T::NV_float_buffer},
      {tfFLOAT_RGBA32, &T::NV_float_buffer}, {tfDEPTH24_STENCIL8, &T::EXT_packed_depth_stencil},
      {tfDEPTH_COMPONENT32F, &T::NV_depth_buffer_float}, {tfSRGB8, &T::EXT_texture_sRGB},
      {tfCOMPRESSED_SRGB_ALPHA_S3TC_DXT5, &T::EXT_texture_sRGB}, {tfRGB9_E5, &T::EXT_texture_shared_exponent},
      {tfR11F_G11F_B10F, &T::EXT_packed_float}, {tfCOMPRESSED_LUMINANCE_LATC1, &T::EXT_texture_compression_latc},
      {tfCOMPRESSED_LUMINANCE_ALPHA_3DC, &T::ATI_texture_compression_3dc},
      {tfRGBA32UI, &T::EXT_texture_integer}, {tfLUMINANCE_ALPHA8I, &T::EXT_texture_integer},
      {tfRG32UI, &T::ARB_texture_rg},       {tfR8, &T::ARB_texture_rg},
      {tfR32F, &T::ARB_texture_rg},         {tfCOMPRESSED_RED_RGTC1, &T::ARB_texture_compression_rgtc},
      {tfR8_SNORM, &T::VERSION_3_1},        {tfRGBA16_SNORM, &T::VERSION_3_1},
  };
  TGLExtensionsAndEntryPoints gl;
  TTableScope scope(gl);
  for (const Case& c : cases) {
    // The table is shared by all cases, so it is cleared first; otherwise flags of the previous
    // case would still be on. This half shows that the flag is enough, the half below that nothing
    // else can replace it.
    SetAll(gl, false);
    gl.*c.Flag = true;
    EXPECT_TRUE(FormatIsSupported(c.Format)) << int(c.Format);
    SetAll(gl, true);
    gl.*c.Flag = false;
    EXPECT_FALSE(FormatIsSupported(c.Format)) << int(c.Format);
  }
  // The float rows 61 to 72 take either vendor's float extension.
  for (const TFlag flag : {&T::ARB_texture_float, &T::ATI_texture_float}) {
    // These rows cannot stand in the table above: with one vendor's flag off and the rest on, the
    // other vendor's flag would still give support. So only the positive half is checked, once for
    // each flag.
    SetAll(gl, false);
    gl.*flag = true;
    EXPECT_TRUE(FormatIsSupported(tfRGBA_FLOAT32));
    EXPECT_TRUE(FormatIsSupported(tfLUMINANCE_ALPHA_FLOAT16));
  }
}

TEST(TextureFormat, SupportReadsOnlyTheCallingThreadsTable) {
  // The placeholder has no flags.
  EXPECT_FALSE(FormatIsSupported(tfRGBA8));
  // No scope is open yet, so both answers come from the placeholder and are false instead of
  // failing on a missing table.
  EXPECT_FALSE(TargetIsSupported(ttTexture2D));
  TGLExtensionsAndEntryPoints gl;
  gl.VERSION_1_1 = true;
  TTableScope scope(gl);
  EXPECT_TRUE(FormatIsSupported(tfRGBA8));
  EXPECT_TRUE(TargetIsSupported(ttTexture2D));
}

TEST(TextureFormat, TargetSupportFollowsItsExtension) {
  using T = TGLExtensionsAndEntryPoints;
  struct Case {
    GLenum Target;
    TFlag Flag;
  };
  const Case cases[] = {
      {GL_TEXTURE_1D, &T::VERSION_1_1},       {GL_TEXTURE_2D, &T::EXT_texture_object},
      {GL_TEXTURE_3D, &T::EXT_texture3D},     {GL_TEXTURE_RECTANGLE, &T::ARB_texture_rectangle},
      {GL_TEXTURE_CUBE_MAP, &T::ARB_texture_cube_map},
      {GL_TEXTURE_CUBE_MAP_POSITIVE_X, &T::ARB_texture_cube_map},
      {GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, &T::ARB_texture_cube_map},
      {GL_TEXTURE_1D_ARRAY, &T::EXT_texture_array}, {GL_TEXTURE_2D_ARRAY, &T::EXT_texture_array},
      {GL_TEXTURE_BUFFER, &T::ARB_texture_buffer_object},
      {GL_TEXTURE_CUBE_MAP_ARRAY, &T::ARB_texture_cube_map_array},
      {GL_TEXTURE_2D_MULTISAMPLE, &T::ARB_texture_multisample},
      {GL_TEXTURE_2D_MULTISAMPLE_ARRAY, &T::ARB_texture_multisample},
  };
  TGLExtensionsAndEntryPoints gl;
  TTableScope scope(gl);
  for (const Case& c : cases) {
    SetAll(gl, false);
    gl.*c.Flag = true;
    EXPECT_TRUE(GLTargetIsSupported(c.Target)) << c.Target;
    SetAll(gl, true);
    gl.*c.Flag = false;
    // The two first targets take either of their two flags.
    if (c.Target != GL_TEXTURE_1D && c.Target != GL_TEXTURE_2D) {
      // Clearing EXT_texture_object leaves VERSION_1_1 on, and that alone is enough for a 2D
      // texture, as the test before this one shows. The negative check would therefore fail for
      // that target.
      EXPECT_FALSE(GLTargetIsSupported(c.Target)) << c.Target;
    }
  }
  SetAll(gl, true);
  gl.ARB_texture_cube_map = false;
  EXPECT_FALSE(TargetIsSupported(ttTextureCube));
  gl.ARB_texture_cube_map = true;
  EXPECT_TRUE(TargetIsSupported(ttTextureCube));
  // A value that is no texture target asserts with its own text instead of counting as
  // unsupported.
  EXPECT_EQ(AssertionText([] { GLTargetIsSupported(GL_RGBA); }), "Error: Unknown type! (texture_format, line 620)");
}

TEST(TextureFormat, TargetsAndTheirGLConstants) {
  struct Case {
    TGLTextureTarget Target;
    GLenum GL;
  };
  const Case cases[] = {
      {ttTexture1D, GL_TEXTURE_1D}, {ttTexture2D, GL_TEXTURE_2D}, {ttTexture3D, GL_TEXTURE_3D},
      {ttTexture1DArray, GL_TEXTURE_1D_ARRAY}, {ttTexture2DArray, GL_TEXTURE_2D_ARRAY},
      {ttTextureRect, GL_TEXTURE_RECTANGLE}, {ttTextureCube, GL_TEXTURE_CUBE_MAP},
      {ttTexture2DMultisample, GL_TEXTURE_2D_MULTISAMPLE},
      {ttTexture2DMultisampleArray, GL_TEXTURE_2D_MULTISAMPLE_ARRAY},
      {ttTextureCubeArray, GL_TEXTURE_CUBE_MAP_ARRAY},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextureTargetToGLEnum(c.Target), c.GL) << int(c.Target);
    // Checking both directions on the same pair catches an entry changed in only one of the two
    // mappings.
    EXPECT_EQ(GLEnumToTextureTarget(c.GL), c.Target) << int(c.Target);
  }
  // The buffer target maps one way only.
  EXPECT_EQ(TextureTargetToGLEnum(ttTextureBuffer), static_cast<GLenum>(GL_TEXTURE_BUFFER));
  EXPECT_EQ(AssertionText([] { GLEnumToTextureTarget(GL_TEXTURE_BUFFER); }),
            "Error: Unknown type! (texture_format, line 945)");
  // ttNoShape has no GL constant, so asking for one asserts.
  EXPECT_EQ(AssertionText([] { TextureTargetToGLEnum(ttNoShape); }), "Assertion failure (texture_format, line 925)");
}

TEST(TextureFormat, TargetHasMipmaps) {
  struct Case {
    GLenum Target;
    bool Mipmaps;
  };
  const Case cases[] = {
      {GL_TEXTURE_2D, true}, {GL_TEXTURE_CUBE_MAP, true}, {GL_TEXTURE_3D, true}, {GL_TEXTURE_RECTANGLE, false},
      {GL_TEXTURE_2D_MULTISAMPLE, false}, {GL_TEXTURE_2D_MULTISAMPLE_ARRAY, false}, {0x1234, true},
  };
  // Mipmaps are the default, even for the unknown value 0x1234. Rectangle and multisample targets
  // are the exceptions, since GL gives them a single level only.
  for (const Case& c : cases) EXPECT_EQ(TargetHasMipmaps(c.Target), c.Mipmaps) << c.Target;
}

}  // namespace texture_format_test
