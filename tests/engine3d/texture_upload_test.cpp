// Every format the context supports uploads with its own table row, and the
// unsigned rows keep values above the signed range. Runs on Mesa's
// surfaceless EGL platform; without it these tests fail.

#include "engine3d/gl_context.h"
#include "engine3d/texture_format.h"
#include "tests/support/gl_test_context.h"

#include <gtest/gtest.h>

#include <GL/glext.h>

#include <cstdint>
#include <string>
#include <vector>

namespace texture_upload_test {

// Uploads small textures through the format table and checks what GL makes of them. Each test
// creates its own context first, which fills the entry point table of the thread, and asks
// ClientFormatOf for the client format and type that go with an internal format. This one walks
// the whole table and sends a 4 by 4 zeroed image for each supported uncompressed row, looking
// only at the GL error. The other reads texels back and compares the values.
TEST(TextureUpload, EverySupportedUncompressedRowUploadsWithoutError) {
  TGLTestContext context;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  ASSERT_EQ(&gl, &context.GL);
  // One format that is refused and one that is accepted show that the filter in the loop answers
  // both ways.
  EXPECT_FALSE(FormatIsSupported(tfFLOAT_R16));
  EXPECT_TRUE(FormatIsSupported(tfR8));

  GLuint texture = 0;
  gl.GenTextures(1, &texture);
  gl.BindTexture(GL_TEXTURE_2D, texture);
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  int uploaded = 0;
  std::string refused;
  for (int i = 0; i < kInternalFormatCount; ++i) {
    const auto format = static_cast<TGLInternalFormat>(i);
    if (!FormatIsSupported(format) || FormatIsCompressed(format)) continue;
    GLenum client = 0, type = 0;
    ClientFormatOf(format, client, type);
    const std::vector<uint8_t> pixels(static_cast<size_t>(ElementSizeOfFormat(format)) * 4 * 4);
    // An error left by an earlier call would otherwise be blamed on this row.
    gl.ClearError();
    gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(InternalFormatToGLEnum(format)), 4, 4, 0, client, type,
                  pixels.data());
    const GLenum error = gl.GetError();
    // Refusals are gathered, so one run names all the failing rows instead of stopping at the
    // first.
    if (error != GL_NO_ERROR) refused += " row " + std::to_string(i) + ": " + GLErrorName(error) + ";";
    ++uploaded;
  }
  EXPECT_EQ(refused, "");
  // The plain, depth, float, integer and two-channel rows at the least.
  EXPECT_GT(uploaded, 100);
  gl.DeleteTextures(1, &texture);
}

TEST(TextureUpload, UnsignedRowsKeepValuesAboveTheSignedRange) {
  TGLTestContext context;
  TGLExtensionsAndEntryPoints& gl = context.GL;
  GLuint texture = 0;
  gl.GenTextures(1, &texture);
  gl.BindTexture(GL_TEXTURE_2D, texture);
  // A row of two one-byte texels is 2 bytes long. At GL's default alignment of 4 the second row
  // would start at offset 4, past the end of the four-byte array; the same holds for the read
  // back.
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl.PixelStorei(GL_PACK_ALIGNMENT, 1);

  GLenum client = 0, type = 0;
  ClientFormatOf(tfR8, client, type);
  const uint8_t bytes[4] = {200, 255, 0, 128};
  gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(InternalFormatToGLEnum(tfR8)), 2, 2, 0, client, type, bytes);
  gl.CheckError();
  uint8_t readBytes[4] = {};
  gl.GetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, readBytes);
  gl.CheckError();
  EXPECT_EQ(std::vector<uint8_t>(readBytes, readBytes + 4), std::vector<uint8_t>(bytes, bytes + 4));

  ClientFormatOf(tfRG16, client, type);
  // The large values lie above 32767 and sit in the first channel, the small ones in the second,
  // so swapped channels would show as well.
  const uint16_t shorts[8] = {60000, 1, 65535, 2, 40000, 3, 0, 4};
  gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(InternalFormatToGLEnum(tfRG16)), 2, 2, 0, client, type, shorts);
  gl.CheckError();
  uint16_t readShorts[8] = {};
  gl.GetTexImage(GL_TEXTURE_2D, 0, GL_RG, GL_UNSIGNED_SHORT, readShorts);
  gl.CheckError();
  EXPECT_EQ(std::vector<uint16_t>(readShorts, readShorts + 8), std::vector<uint16_t>(shorts, shorts + 8));
  gl.DeleteTextures(1, &texture);
}

}  // namespace texture_upload_test
