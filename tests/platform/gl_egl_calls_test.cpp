// The replaceable EGL table: the real display's facts, the fake display's
// scripted answers, and the contexts' clean-up and surface renewal through it.

#include "platform/gl/egl_context.h"
#include "tests/support/fake_egl/fake_egl.h"

#include <gtest/gtest.h>

namespace gl_egl_calls_test {

TEST(EglDisplayFacts, TheSurfacelessDisplayIsMesasSoftwareRasteriser) {
  ASSERT_TRUE(LoadOpenGLLibraries());
  const TEglDisplayInfo& info = EglDisplayInfo();
  EXPECT_TRUE(info.IsSoftwareDriver()) << "driver " << info.DriverName;
  EXPECT_TRUE(info.HasExtension("EGL_KHR_create_context"));
  // This is the beginning of the name found above, so a plain substring search would wrongly
  // accept it.
  EXPECT_FALSE(info.HasExtension("EGL_KHR_create")) << "whole names only";
  EXPECT_GT(info.MaxPbufferWidth, 1024);
  EXPECT_GT(info.MaxPbufferHeight, 1024);
}

TEST(EglDisplayFacts, ExtensionNamesMatchWholeWords) {
  TEglDisplayInfo info;
  // A hand-filled list needs no display. "EGL_A" begins a listed name and "long" ends one; both
  // must be refused, while names at the start, middle and end of the list are found.
  info.Extensions = "EGL_A_long EGL_B EGL_C_x";
  const std::pair<const char*, bool> cases[] = {{"EGL_A_long", true}, {"EGL_A", false}, {"EGL_B", true},
                                                {"EGL_C_x", true},    {"EGL_C", false}, {"long", false}};
  for (const auto& [name, expected] : cases) EXPECT_EQ(info.HasExtension(name), expected) << name;
}

TEST(FakeEglTable, ReplacesTheDisplayAndRestoresTheRealOne) {
  {
    // The fake lives as long as this block; the checks after it rely on its end putting the real
    // table back.
    TFakeEgl fake;
    fake.Configs = {FakeConfig(8, 8, 8, 8, 24, 8)};
    fake.Fail("eglInitialize");
    // A failed load is not remembered: once the call is healed, the next load succeeds.
    EXPECT_FALSE(LoadOpenGLLibraries());
    fake.Heal("eglInitialize");
    ASSERT_TRUE(LoadOpenGLLibraries());
    EXPECT_EQ(EglDisplayInfo().DriverName, "swrast");
    EXPECT_EQ(EglVersion(), "1.5");
  }
  ASSERT_TRUE(LoadOpenGLLibraries());
  EXPECT_NE(EglDisplayInfo().Display, nullptr);
  TEglContext real;
  // Creating a small pbuffer context takes working EGL calls, which shows more than a display
  // handle that is not null.
  real.Create(nullptr, 8, 8);
  EXPECT_TRUE(real.IsValid()) << "the real display is back";
}

TEST(FakeEglTable, AFailedSurfaceLeavesNoContextAndResizingKeepsOneSurface) {
  TFakeEgl fake;
  fake.Configs = {FakeConfig(8, 8, 8, 8, 24, 8)};
  TEglContext context;
  fake.Fail("eglCreatePbufferSurface");
  EXPECT_THROW(context.Create(nullptr, 16, 16), EEglError);
  EXPECT_FALSE(context.IsValid());
  // Create has to undo what it made before the surface failed, or the fake would still count a
  // live context.
  EXPECT_EQ(fake.LiveContexts(), 0);
  fake.Heal("eglCreatePbufferSurface");

  context.Create(nullptr, 16, 16);
  context.MakeCurrent();
  context.ResizeSurface(32, 8);
  // One live surface after the resize means the old one was destroyed, and the context was made
  // current again on the new one.
  EXPECT_EQ(fake.LiveSurfaces(), 1);
  EXPECT_EQ(context.Width(), 32);
  EXPECT_EQ(context.Height(), 8);
  EXPECT_TRUE(context.IsCurrent());
  fake.Fail("eglCreatePbufferSurface");
  EXPECT_THROW(context.ResizeSurface(64, 64), EEglError);
  EXPECT_EQ(context.Width(), 32) << "a failed renewal keeps the old surface";
  fake.Heal("eglCreatePbufferSurface");
  context.Destroy();
  // Both counts at zero show that Destroy also gives up the surface that outlived the failed
  // renewal.
  EXPECT_EQ(fake.LiveContexts(), 0);
  EXPECT_EQ(fake.LiveSurfaces(), 0);
}

TEST(FakeEglTable, AnESContextBindsItsApiOnlyWhileItIsMadeAndCurrent) {
  TFakeEgl fake;
  fake.Configs = {FakeConfig(8, 8, 8, 8, 24, 8)};
  // The list is made of name and value pairs and ends at None.
  const int32_t attributes[] = {egl::ContextMajorVersion, 2, egl::None};
  TEglContext context;
  context.CreateWith(EglDisplayInfo().DefaultConfig, nullptr, attributes, egl::OpenGLESApi);
  // The bound API is state of the thread, and eglCreateContext goes by it. CreateWith therefore
  // binds ES for the creation and puts OpenGL back, so that desktop contexts made later are not
  // affected.
  EXPECT_EQ(fake.FApi, egl::OpenGLApi);
  context.MakeCurrent();
  EXPECT_EQ(fake.FApi, egl::OpenGLESApi);
  context.Release();
  EXPECT_EQ(fake.FApi, egl::OpenGLApi);
  ASSERT_EQ(fake.CallsOf("eglCreateContext").size(), 1u);
  EXPECT_EQ(fake.CallsOf("eglCreateContext")[0].Value(egl::ContextMajorVersion), 2);
}

}  // namespace gl_egl_calls_test
