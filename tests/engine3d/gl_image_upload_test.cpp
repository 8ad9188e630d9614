// Texture uploads of the engine's images, shown as the GL calls they make on a
// recording table: sizes the driver accepts, mipmap generation, upload by
// name, cube faces, compressed levels and uploads without data.

#include "engine3d/engine_units.h"
#include "engine3d/gl_context.h"
#include "engine3d/gl_context_handle.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/gl_image.h"
#include "tests/support/recording_gl/recording_gl.h"
#include "tests/engine3d/recording_context.h"

#include <gtest/gtest.h>

#include <GL/glext.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gl_image_upload_test {


using engine_test_support::TRecordingContext;

// Every fixture test that uploads calls Start to activate a context with chosen extension flags,
// takes a texture from Handle, clears the log, and then compares the logged calls with exact text.
// A test that needs a second configuration must deactivate and destroy the running context itself
// before calling Start again, because Start merely replaces the pointer.
class GLImageUpload : public ::testing::Test {
protected:
  void SetUp() override {
    EngineStartup();
    // The limits go into the table before Start creates a context, so they can be read from the
    // first activation on. The size test overrides the second one for each of its cases.
    gl.SetInteger(GL_MAX_TEXTURE_IMAGE_UNITS, {4});
    gl.SetInteger(GL_MAX_TEXTURE_SIZE, {8192});
  }
  void TearDown() override {
    // The handle is released before the context it was allocated in is torn down. The pointer
    // check covers tests that have already reset their context, as the size test does at the end
    // of each round.
    handle.reset();
    if (context) {
      context->Deactivate();
      context->DestroyContext();
    }
  }
  // Activates a recording context whose table has the flags set by flags.
  void Start(std::function<void(TGLExtensionsAndEntryPoints&)> flags = nullptr) {
    // The manager hands back a base pointer. The cast holds because the class passed in is the one
    // being cast to, and the unique_ptr takes over ownership.
    context.reset(static_cast<TRecordingContext*>(
        GLContextManager()->CreateContext(&TRecordingContext::StaticClass())));
    // The callback has to be stored before the context is created and activated, so that neither
    // step runs without the requested flags. Without an argument it is empty, and the table keeps
    // its own defaults.
    context->Flags = std::move(flags);
    context->CreateContext(nullptr);
    context->Activate();
  }
  TGLTextureHandle& Handle(TGLTextureTarget target) {
    // Storing a new handle frees the one from the previous call, so a reference returned earlier
    // dangles after the next call. The context should be active here, since a name is allocated at
    // once.
    handle = std::make_unique<TGLTextureHandle>();
    handle->AllocateHandle();
    handle->SetTarget(target);
    return *handle;
  }
  // The calls of the texture-image entries, in order.
  std::vector<std::string> Uploads() const {
    std::vector<std::string> calls;
    // Two patterns are needed: "TexImage" matches glTexImage2D and glCompressedTexImage2D, but not
    // glTextureImage2DEXT. It would match glGetTexImage as well, so the read-back test looks that
    // call up by name instead.
    for (const std::string& call : gl.Log())
      if (call.find("TexImage") != std::string::npos || call.find("TextureImage") != std::string::npos)
        calls.push_back(call);
    return calls;
  }
  static void FillRGBA(TGLImage& image, int width, int height) {
    // Size and blank flag come first because the loop asks the image how many bytes it holds. The
    // pattern wraps at 256: byte 36 is 252 and byte 37 is 3.
    image.SetWidth(width);
    image.SetHeight(height);
    image.SetBlank(false);
    for (uint64_t i = 0; i < image.DataSize(); ++i) image.Data()[i] = static_cast<uint8_t>(i * 7);
  }

  // Members are destroyed in reverse order, so the recording table outlives the context and the
  // handle even if TearDown did not get to release them.
  TRecordingGL gl;
  std::unique_ptr<TRecordingContext> context;
  std::unique_ptr<TGLTextureHandle> handle;
};

TEST_F(GLImageUpload, SizesRoundUpToPowersOfTwoOnlyWithoutDriverSupport) {
  struct TCase {
    bool nonPowerOfTwo;
    int width, height, maxSize;
    const char* call;
  };
  // Without driver support 300 x 200 becomes 512 x 256; with it the size stays. A side above the
  // limit is cut to it: 5000 becomes 4096, while 3 still rounds up to 4. The 32856 in the texts is
  // GL_RGBA8 in decimal.
  const TCase cases[] = {
      {false, 300, 200, 8192, "glTexImage2D(GL_TEXTURE_2D, 0, 32856, 512, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, ptr)"},
      {true, 300, 200, 8192, "glTexImage2D(GL_TEXTURE_2D, 0, 32856, 300, 200, 0, GL_RGBA, GL_UNSIGNED_BYTE, ptr)"},
      {true, 5000, 2, 4096, "glTexImage2D(GL_TEXTURE_2D, 0, 32856, 4096, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, ptr)"},
      {false, 5000, 3, 4096, "glTexImage2D(GL_TEXTURE_2D, 0, 32856, 4096, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, ptr)"},
  };
  for (const TCase& c : cases) {
    // The limit must change before Start, so that the new context meets this case's value and not
    // the previous one.
    gl.SetInteger(GL_MAX_TEXTURE_SIZE, {c.maxSize});
    Start([&](TGLExtensionsAndEntryPoints& t) { t.ARB_texture_non_power_of_two = c.nonPowerOfTwo; });
    TGLImage image;
    FillRGBA(image, c.width, c.height);
    gl.ClearLog();
    // The depth starts at -1 so that the later check for 0 shows that registering wrote it, rather
    // than finding a value that was there already.
    int32_t w = 0, h = 0, d = -1;
    image.RegisterAsOpenGLTexture(&Handle(ttTexture2D), false, GL_RGBA8, w, h, d);
    EXPECT_EQ(Uploads(), std::vector<std::string>{c.call}) << c.width << "x" << c.height;
    EXPECT_EQ(d, 0);
    EXPECT_FALSE(image.Blank()) << "rescaled, not blank";
    // Each round ends its own context, handle first, because the next one needs different flags.
    // The final reset leaves a null pointer, which makes TearDown skip its part.
    handle.reset();
    context->Deactivate();
    context->DestroyContext();
    context.reset();
  }
}

TEST_F(GLImageUpload, MipmapsComeFromTheDriverOrFromEveryLevel) {
  // With the driver's generation: one level and the flag.
  Start([](TGLExtensionsAndEntryPoints& t) {
    t.ARB_texture_non_power_of_two = true;
    t.SGIS_generate_mipmap = true;
  });
  TGLImage image;
  FillRGBA(image, 8, 4);
  gl.ClearLog();
  int32_t w = 0, h = 0, d = 0;
  image.RegisterAsOpenGLTexture(&Handle(ttTexture2D), true, GL_RGBA8, w, h, d);
  EXPECT_EQ(gl.CountOf("glTexParameteri"), 1u);
  EXPECT_EQ(gl.CallsOf("glTexParameteri").at(0), "glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, 1)");
  EXPECT_EQ(Uploads().size(), 1u);
  // Mipmaps were requested, yet the image keeps its single level: the driver derives the others,
  // so none are built in memory.
  EXPECT_EQ(image.LevelCount(), 1);
  // The handle is let go while its context still exists. The context object itself stays until
  // Start replaces it.
  handle.reset();
  context->Deactivate();
  context->DestroyContext();

  // Without it: every level, and the level limit with SGIS_texture_lod.
  Start([](TGLExtensionsAndEntryPoints& t) {
    t.ARB_texture_non_power_of_two = true;
    t.SGIS_texture_lod = true;
  });
  TGLImage levels;
  FillRGBA(levels, 8, 4);
  gl.ClearLog();
  levels.RegisterAsOpenGLTexture(&Handle(ttTexture2D), true, GL_RGBA8, w, h, d);
  // The highest level index is 3 because the longer side of 8 can be halved three times: 8, 4, 2,
  // 1. The absence of any other entry shows that the driver's generation flag was not set.
  EXPECT_EQ(gl.CallsOf("glTexParameteri"),
            std::vector<std::string>{"glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 3)"});
  // A side that has reached 1 stays there while the other goes on shrinking, so 2 x 1 is followed
  // by 1 x 1 and the chain has four levels.
  const std::vector<std::string> expected = {
      "glTexImage2D(GL_TEXTURE_2D, 0, 32856, 8, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, ptr)",
      "glTexImage2D(GL_TEXTURE_2D, 1, 32856, 4, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, ptr)",
      "glTexImage2D(GL_TEXTURE_2D, 2, 32856, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, ptr)",
      "glTexImage2D(GL_TEXTURE_2D, 3, 32856, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, ptr)",
  };
  EXPECT_EQ(Uploads(), expected);
  EXPECT_EQ(levels.LevelCount(), 4);
}

TEST_F(GLImageUpload, DirectStateAccessUploadsByName) {
  Start([](TGLExtensionsAndEntryPoints& t) {
    t.ARB_texture_non_power_of_two = true;
    t.EXT_direct_state_access = true;
  });
  TGLImage image;
  FillRGBA(image, 4, 2);
  TGLTextureHandle& texture = Handle(ttTexture2D);
  // The name is part of the logged text, so it is read from the handle instead of being assumed.
  // No bind target stands in for it in the expected call.
  const std::string name = std::to_string(texture.Handle());
  gl.ClearLog();
  int32_t w = 0, h = 0, d = 0;
  image.RegisterAsOpenGLTexture(&texture, false, GL_RGBA8, w, h, d);
  EXPECT_EQ(Uploads(), std::vector<std::string>{"glTextureImage2DEXT(" + name +
                                                ", GL_TEXTURE_2D, 0, 32856, 4, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, ptr)"});
}

TEST_F(GLImageUpload, CubeMapSendsSixFacesPerLevelInOrder) {
  Start([](TGLExtensionsAndEntryPoints& t) { t.ARB_texture_non_power_of_two = true; });
  TGLImage image;
  image.SetWidth(2);
  image.SetHeight(2);
  image.SetCubeMap(true);
  image.SetBlank(false);
  // The levels are built in the image beforehand and registration is passed false for mipmaps. The
  // second level must therefore come from the image itself: 2 x 2, then 1 x 1.
  image.GenerateMipmap(&TriangleFilter);
  ASSERT_EQ(image.LevelCount(), 2);
  gl.ClearLog();
  int32_t w = 0, h = 0, d = 0;
  image.RegisterAsOpenGLTexture(&Handle(ttTextureCube), false, GL_RGBA8, w, h, d);
  std::vector<std::string> expected;
  const char* faces[6] = {"POSITIVE_X", "NEGATIVE_X", "POSITIVE_Y", "NEGATIVE_Y", "POSITIVE_Z", "NEGATIVE_Z"};
  // The level is the outer loop and the face the inner one, giving 2 x 6 = 12 calls. Sending all
  // levels of one face first would fail the comparison.
  for (int level = 0; level < 2; ++level)
    for (const char* face : faces)
      expected.push_back("glTexImage2D(GL_TEXTURE_CUBE_MAP_" + std::string(face) + ", " + std::to_string(level) +
                         ", 32856, " + (level == 0 ? "2, 2" : "1, 1") + ", 0, GL_RGBA, GL_UNSIGNED_BYTE, ptr)");
  EXPECT_EQ(Uploads(), expected);
}

TEST_F(GLImageUpload, CompressedLevelsSendTheirByteSizeAndBlankImagesNoData) {
  Start([](TGLExtensionsAndEntryPoints& t) { t.ARB_texture_non_power_of_two = true; });
  TGLImage compressed;
  compressed.SetWidth(8);
  compressed.SetHeight(8);
  compressed.SetInternalFormat(tfCOMPRESSED_RGBA_S3TC_DXT5);
  compressed.SetColorFormatDataType(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT);
  compressed.SetBlank(false);
  // DXT5 stores a block of 4 x 4 pixels in 16 bytes. An 8 x 8 picture has 2 x 2 blocks, which
  // gives the 64 bytes expected in the call below.
  ASSERT_EQ(compressed.ElementSize(), 16);
  gl.ClearLog();
  int32_t w = 0, h = 0, d = 0;
  compressed.RegisterAsOpenGLTexture(&Handle(ttTexture2D), false, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, w, h, d);
  EXPECT_EQ(Uploads(), std::vector<std::string>{"glCompressedTexImage2D(GL_TEXTURE_2D, 0, 0x83F3, 8, 8, 0, 64, ptr)"});

  // SetBlank is not called here, so the image is still blank. The texture gets its full size, but
  // the data pointer is null.
  TGLImage blank;
  blank.SetWidth(16);
  blank.SetHeight(16);
  gl.ClearLog();
  blank.RegisterAsOpenGLTexture(&Handle(ttTexture2D), false, GL_RGBA8, w, h, d);
  EXPECT_EQ(Uploads(), std::vector<std::string>{
                           "glTexImage2D(GL_TEXTURE_2D, 0, 32856, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, null)"});

  // A volume that must grow to a power of two cannot be rescaled: it goes up without data.
  context->Deactivate();
  context->DestroyContext();
  // Started without flags, so sizes must be powers of two again. The width 3 grows to 4, while 4
  // and 2 already fit.
  Start();
  TGLImage volume;
  volume.SetWidth(3);
  volume.SetHeight(4);
  volume.SetDepth(2);
  volume.SetBlank(false);
  gl.ClearLog();
  volume.RegisterAsOpenGLTexture(&Handle(ttTexture3D), false, GL_RGBA8, w, h, d);
  EXPECT_EQ(Uploads(), std::vector<std::string>{
                           "glTexImage3D(GL_TEXTURE_3D, 0, 32856, 4, 4, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, null)"});
  // The image itself turns blank as well, so its state agrees with the texture that went up
  // without data.
  EXPECT_TRUE(volume.Blank());
}

TEST_F(GLImageUpload, ArrayTargetsHalveOnlyTheirPictureSides) {
  Start([](TGLExtensionsAndEntryPoints& t) { t.ARB_texture_non_power_of_two = true; });
  TGLImage layers;
  layers.SetWidth(4);
  layers.SetHeight(2);
  layers.SetDepth(3);
  layers.SetTextureArray(true);
  layers.SetBlank(false);
  // Width and height halve from 4 x 2 to 2 x 1 to 1 x 1, but the depth stays 3 because it counts
  // layers. Halving it too would lose pictures.
  layers.GenerateMipmap(&TriangleFilter);
  ASSERT_EQ(layers.LevelCount(), 3);
  gl.ClearLog();
  int32_t w = 0, h = 0, d = 0;
  layers.RegisterAsOpenGLTexture(&Handle(ttTexture2DArray), false, GL_RGBA8, w, h, d);
  const std::vector<std::string> expected = {
      "glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, 32856, 4, 2, 3, 0, GL_RGBA, GL_UNSIGNED_BYTE, ptr)",
      "glTexImage3D(GL_TEXTURE_2D_ARRAY, 1, 32856, 2, 1, 3, 0, GL_RGBA, GL_UNSIGNED_BYTE, ptr)",
      "glTexImage3D(GL_TEXTURE_2D_ARRAY, 2, 32856, 1, 1, 3, 0, GL_RGBA, GL_UNSIGNED_BYTE, ptr)",
  };
  EXPECT_EQ(Uploads(), expected);
}

// This test does not use the fixture, so it activates no context. The read must report false and
// leave size and blank flag as they were, instead of clearing the image first.
TEST(GLImageReadBack, WithoutAnyContextNothingIsRead) {
  TGLImage image;
  image.SetWidth(5);
  image.SetHeight(3);
  image.SetBlank(false);
  TGLTextureHandle texture;
  texture.SetTarget(ttTexture2D);
  EXPECT_FALSE(image.AssignFromTexture(&texture, true));
  EXPECT_EQ(image.Width(), 5);
  EXPECT_EQ(image.Height(), 3);
  EXPECT_FALSE(image.Blank());
}

TEST_F(GLImageUpload, AFailedSwitchToTheTexturesContextRestoresTheCurrentOne) {
  Start();
  TRecordingContext* owner = context.get();
  TGLTextureHandle& texture = Handle(ttTexture2D);
  // The texture's owner has to step aside, so that reading the texture from the other context
  // forces a switch to the owner and back.
  owner->Deactivate();
  std::unique_ptr<TRecordingContext> other(static_cast<TRecordingContext*>(
      GLContextManager()->CreateContext(&TRecordingContext::StaticClass())));
  other->CreateContext(nullptr);
  other->Activate();
  owner->FailActivation = true;
  TGLImage image;
  EXPECT_ANY_THROW(image.AssignFromTexture2D(&texture));
  EXPECT_EQ(ThreadCurrentContext(), other.get());
  // A count of 1 shows that the restore was balanced. A surplus activation would keep the context
  // current after the single Deactivate at the end of the test.
  EXPECT_EQ(other->ActivationCount(), 1);

  owner->FailActivation = false;
  // The recording table has no real texture to ask, so the size to be read back is supplied here.
  // The image must take on 2 x 3 from these answers.
  gl.SetInteger(GL_TEXTURE_WIDTH, {2});
  gl.SetInteger(GL_TEXTURE_HEIGHT, {3});
  gl.ClearLog();
  image.AssignFromTexture2D(&texture);
  EXPECT_EQ(ThreadCurrentContext(), other.get());
  EXPECT_EQ(image.Width(), 2);
  EXPECT_EQ(image.Height(), 3);
  EXPECT_EQ(gl.CallsOf("glGetTexImage"),
            std::vector<std::string>{"glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, ptr)"});
  other->Deactivate();
  other->DestroyContext();
  // TearDown deactivates the fixture's context without asking whether it is active, so the owner
  // is activated again to keep the calls paired.
  context->Activate();
}

}  // namespace gl_image_upload_test
