// OpenGL on Mesa's surfaceless EGL platform, with no X server: contexts with
// and without a pbuffer, what they draw, list sharing at creation, and which
// thread a context may be current on. A machine without the platform fails
// these tests; none is skipped.

#include "platform/gl/egl_context.h"
#include "platform/gl/gl_functions.h"
#include "platform/gl/thread_gl_table.h"
#include "tests/support/gl_test_context.h"

#include <gtest/gtest.h>

#include <EGL/egl.h>

#include <array>
#include <cstdint>
#include <string>
#include <thread>

namespace gl_context_test {

// glGetString gives null when it fails, and a std::string cannot be built from null, so null
// becomes empty text and the caller's search simply finds nothing.
std::string Text(const GLubyte* text) { return text ? reinterpret_cast<const char*>(text) : std::string(); }

// Reads back one pixel, counted from the lower left corner, from the context current on this
// thread. One RGBA pixel is four bytes, so a row fills the array exactly and the pack alignment
// plays no part.
std::array<uint8_t, 4> PixelAt(TGLExtensionsAndEntryPoints& gl, int x, int y) {
  std::array<uint8_t, 4> rgba{};
  gl.ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return rgba;
}

constexpr std::array<uint8_t, 4> kRed{255, 0, 0, 255};
constexpr std::array<uint8_t, 4> kGreen{0, 255, 0, 255};

TEST(GLContext, SurfacelessContextIsCompatibilityProfile) {
  TGLTestContext context;
  const std::string version = Text(context.GL.GetString(GL_VERSION));
  EXPECT_NE(version.find("Compatibility Profile"), std::string::npos) << version;
  // Width 0 is how a context created without a pbuffer reports itself.
  EXPECT_EQ(context.Context.Width(), 0);
  EXPECT_TRUE(context.Context.IsCurrent());
  EXPECT_EQ(EglVersion().substr(0, 2), "1.");
}

TEST(GLContext, PbufferShowsAGreenQuadOnRed) {
  TGLTestContext context(64, 32);
  TGLExtensionsAndEntryPoints& gl = context.GL;
  ASSERT_EQ(context.Context.Width(), 64);
  ASSERT_EQ(context.Context.Height(), 32);
  gl.Viewport(0, 0, 64, 32);
  gl.ClearColor(1, 0, 0, 1);
  gl.Clear(GL_COLOR_BUFFER_BIT);
  gl.MatrixMode(GL_PROJECTION);
  gl.LoadIdentity();
  gl.MatrixMode(GL_MODELVIEW);
  gl.LoadIdentity();
  // The middle half in each direction: x 16..47, y 8..23.
  gl.Color3f(0, 1, 0);
  // With both matrices at identity, -0.5 maps to (-0.5 + 1) * 32 = 16 in x and (-0.5 + 1) * 16 = 8
  // in y, and 0.5 maps to 48 and 24. Those upper edges lie just past the last green pixels.
  gl.Begin(GL_QUADS);
  gl.Vertex2f(-0.5f, -0.5f);
  gl.Vertex2f(0.5f, -0.5f);
  gl.Vertex2f(0.5f, 0.5f);
  gl.Vertex2f(-0.5f, 0.5f);
  gl.End();
  gl.Finish();
  // Raises for an error left by the calls above, so the pixel checks below do not judge a draw
  // that GL refused.
  gl.CheckError();

  EXPECT_EQ(PixelAt(gl, 32, 16), kGreen);
  // The first pixel inside the quad's lower left corner; x 15 further down is its neighbour just
  // outside the left edge. Together they pin the edge to the exact pixel.
  EXPECT_EQ(PixelAt(gl, 16, 8), kGreen);
  EXPECT_EQ(PixelAt(gl, 0, 0), kRed);
  EXPECT_EQ(PixelAt(gl, 63, 31), kRed);
  EXPECT_EQ(PixelAt(gl, 15, 16), kRed);
}

// One table serves three contexts in turn. It is initialised again after each MakeCurrent, because
// Initialize reads the context that is current at that moment.
TEST(GLContext, TexturesAreSharedOnlyWithContextsCreatedSharing) {
  TEglContext first;
  first.Create();
  TEglContext shared;
  shared.Create(&first);
  TEglContext unshared;
  unshared.Create();

  TGLExtensionsAndEntryPoints gl;
  first.MakeCurrent();
  gl.Initialize();
  GLuint name = 0;
  gl.GenTextures(1, &name);
  gl.BindTexture(GL_TEXTURE_2D, name);  // a name becomes a texture when first bound
  ASSERT_NE(name, 0u);
  ASSERT_TRUE(gl.IsTexture(name));

  shared.MakeCurrent();
  gl.Initialize();
  // The texture was made while first was current, so finding its name here shows that the two
  // contexts hold one set of objects.
  EXPECT_TRUE(gl.IsTexture(name));

  unshared.MakeCurrent();
  gl.Initialize();
  EXPECT_FALSE(gl.IsTexture(name));

  // Only the last context needs releasing: making another one current on the same thread already
  // took first and shared off it.
  unshared.Release();
  gl.Close();
}

TEST(GLContext, ReleasedContextBecomesCurrentInAnotherThread) {
  TEglContext context;
  context.Create();
  context.MakeCurrent();
  // EGL lets a context be current on one thread at a time, so without this release the other
  // thread's MakeCurrent would be refused.
  context.Release();
  EXPECT_FALSE(context.IsCurrent());

  bool currentThere = false;
  std::string failure;
  std::thread other([&] {
    // An exception that leaves a thread's function ends the whole program, so the EGL error is
    // caught here and its text kept for the check after the join.
    try {
      context.MakeCurrent();
      currentThere = context.IsCurrent();
      context.Release();
    } catch (const EEglError& e) {
      failure = e.what();
    }
  });
  // The results are plain variables written by the other thread; the join makes them ready to read
  // here.
  other.join();
  EXPECT_TRUE(currentThere) << failure;
  EXPECT_FALSE(context.IsCurrent());
}

TEST(GLContext, CurrentInTwoThreadsAtOnceIsRefusedWithTheEglError) {
  TEglContext context;
  context.Create();
  context.MakeCurrent();

  int32_t code = EGL_SUCCESS;
  std::string message;
  std::thread other([&] {
    try {
      // This thread still holds the context, so the call is expected to raise. The release after
      // it runs just when the refusal fails to come.
      context.MakeCurrent();
      context.Release();
    } catch (const EEglError& e) {
      code = e.Code();
      message = e.what();
    }
  });
  other.join();
  EXPECT_EQ(code, EGL_BAD_ACCESS);
  EXPECT_NE(message.find("0x3002 EGL_BAD_ACCESS"), std::string::npos) << message;
  // The refused attempt takes nothing from the thread that had the context.
  EXPECT_TRUE(context.IsCurrent());
  context.Release();
}

TEST(GLContext, CreateAndMakeCurrentRefuseMisuse) {
  TEglContext context;
  // Calls out of order raise std::logic_error, unlike a failure reported by EGL, which arrives as
  // EEglError with its code.
  EXPECT_THROW(context.MakeCurrent(), std::logic_error);
  context.Create();
  EXPECT_THROW(context.Create(), std::logic_error);
  TEglContext notCreated;
  TEglContext sharing;
  EXPECT_THROW(sharing.Create(&notCreated), std::logic_error);
  // A Create that refuses its sharing partner leaves the new object as it was, without a context.
  EXPECT_FALSE(sharing.IsValid());
  context.Destroy();
  EXPECT_FALSE(context.IsValid());
  context.Destroy();  // nothing when not valid
}

TEST(GLContext, EglErrorTexts) {
  struct Case {
    int32_t Code;
    const char* Text;
  };
  const Case cases[] = {
      {EGL_SUCCESS, "0x3000 EGL_SUCCESS"},
      {EGL_BAD_ACCESS, "0x3002 EGL_BAD_ACCESS"},
      {EGL_BAD_CONTEXT, "0x3006 EGL_BAD_CONTEXT"},
      {EGL_BAD_MATCH, "0x3009 EGL_BAD_MATCH"},
      {EGL_CONTEXT_LOST, "0x300E EGL_CONTEXT_LOST"},
      {0x1234, "0x1234 unknown EGL error"},
  };
  // Each text is the code in hexadecimal followed by its name; a code without a name keeps its
  // number, so it can still be looked up.
  for (const Case& c : cases) EXPECT_EQ(EglErrorText(c.Code), c.Text);
  EXPECT_STREQ(EEglError("eglMakeCurrent", EGL_BAD_ACCESS).what(), "eglMakeCurrent: 0x3002 EGL_BAD_ACCESS");
}

}  // namespace gl_context_test
