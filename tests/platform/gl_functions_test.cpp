// The GL function table: unloaded entries raise instead of jumping into
// nothing, Initialize reads the versions and extensions of the current
// context, errors are named, and each thread has its own current table.

#include "platform/gl/gl_functions.h"
#include "platform/gl/thread_gl_table.h"
#include "tests/support/gl_test_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

namespace gl_functions_test {

// Makes one call through the table and returns the text of the exception it raised, or "no
// exception" when the call went through. The tests use it to tell a closed table from a loaded
// one.
std::string CallMessage(TGLExtensionsAndEntryPoints& gl) {
  try {
    gl.GetString(GL_VERSION);
  } catch (const EOpenGLError& e) {
    return e.what();
  }
  return "no exception";
}

TEST(GLFunctions, UnloadedTableRaisesNamingTheCall) {
  TGLExtensionsAndEntryPoints gl;
  EXPECT_FALSE(gl.FInitialized);
  // rfind from position 0 can match at the start alone, so this asks whether the message begins
  // with the call's name.
  EXPECT_EQ(CallMessage(gl).rfind("glGetString:", 0), 0u) << CallMessage(gl);
  GLuint name = 0;
  try {
    gl.GenTextures(1, &name);
    ADD_FAILURE() << "no exception";
  } catch (const EOpenGLError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("glGenTextures:", 0), 0u) << e.what();
  }
  // Without a loaded table there is no error state to ask for, and CheckError raises rather than
  // reporting that all is well.
  EXPECT_THROW(gl.CheckError(), EOpenGLError);
  // Every entry of the table is declared once, by its GL name.
  const auto& entries = gl.Entries();
  // A lower bound on the count keeps the loop below from passing on an empty list.
  EXPECT_GT(entries.size(), 90u);
  for (const TGLEntryBase* entry : entries) EXPECT_FALSE(entry->Loaded()) << entry->Name();
}

TEST(GLFunctions, InitializeLoadsVersionsAndExtensionsAndCloseUnloads) {
  TGLTestContext context;
  TGLExtensionsAndEntryPoints& gl = context.GL;
  ASSERT_TRUE(gl.FInitialized);
  // Initialize must fill every entry, since one left out would raise at its first call.
  for (const TGLEntryBase* entry : gl.Entries()) EXPECT_TRUE(entry->Loaded()) << entry->Name();

  // Mesa's software driver offers 4.5 in the compatibility profile.
  const bool versions[] = {gl.VERSION_1_0, gl.VERSION_1_1, gl.VERSION_1_2, gl.VERSION_1_3, gl.VERSION_1_4,
                           gl.VERSION_1_5, gl.VERSION_2_0, gl.VERSION_2_1, gl.VERSION_3_0, gl.VERSION_3_1,
                           gl.VERSION_3_2, gl.VERSION_3_3, gl.VERSION_4_0, gl.VERSION_4_1, gl.VERSION_4_2};
  for (size_t i = 0; i < std::size(versions); ++i) EXPECT_TRUE(versions[i]) << "version flag " << i;

  const auto& names = gl.ExtensionNames();
  auto listed = [&names](const char* name) { return std::find(names.begin(), names.end(), name) != names.end(); };
  struct Case {
    const char* Name;
    bool Flag;
  };
  const Case cases[] = {
      {"GL_ARB_texture_rg", gl.ARB_texture_rg},
      {"GL_ARB_texture_cube_map", gl.ARB_texture_cube_map},
      {"GL_ARB_multitexture", gl.ARB_multitexture},
      {"GL_ARB_vertex_buffer_object", gl.ARB_vertex_buffer_object},
      {"GL_EXT_texture_integer", gl.EXT_texture_integer},
      {"GL_NV_texture_shader", gl.NV_texture_shader},
      {"GL_NV_float_buffer", gl.NV_float_buffer},
  };
  // Each flag must agree with the driver's own list, whichever way that is. The two checks after
  // the loop pin one flag to true and one to false, so flags that are all alike cannot pass.
  for (const Case& c : cases) EXPECT_EQ(c.Flag, listed(c.Name)) << c.Name;
  EXPECT_TRUE(gl.ARB_texture_rg);
  EXPECT_FALSE(gl.NV_texture_shader);

  // Close takes back everything Initialize set: entries, version flags, extension flags and the
  // list of names.
  gl.Close();
  EXPECT_FALSE(gl.FInitialized);
  EXPECT_FALSE(gl.VERSION_1_0);
  EXPECT_FALSE(gl.ARB_texture_rg);
  EXPECT_TRUE(gl.ExtensionNames().empty());
  EXPECT_EQ(CallMessage(gl).rfind("glGetString:", 0), 0u);
  gl.Initialize();  // the context is still current: the destructor closes it again
}

// Needs a thread without a current context. Initialize then raises and leaves the table as a new
// one is, with no flag set and no entry callable.
TEST(GLFunctions, InitializeWithoutCurrentContextFailsAndStaysClosed) {
  TGLExtensionsAndEntryPoints gl;
  EXPECT_THROW(gl.Initialize(), EOpenGLError);
  EXPECT_FALSE(gl.FInitialized);
  EXPECT_FALSE(gl.VERSION_1_1);
  EXPECT_EQ(CallMessage(gl).rfind("glGetString:", 0), 0u);
}

TEST(GLFunctions, CheckErrorNamesThePendingErrorAndClearsIt) {
  TGLTestContext context;
  TGLExtensionsAndEntryPoints& gl = context.GL;
  gl.CheckError();  // nothing pending
  // 0xFFFF names no capability, so GL records GL_INVALID_ENUM and otherwise ignores the call.
  gl.Enable(0xFFFF);
  try {
    gl.CheckError();
    ADD_FAILURE() << "no exception";
  } catch (const EOpenGLError& e) {
    EXPECT_STREQ(e.what(), "OpenGL error GL_INVALID_ENUM (0x0500)");
  }
  // CheckError took the error while reading it, so the next query finds none.
  EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));

  gl.Enable(0xFFFF);
  // Drops the pending error without raising, for callers that do not care about earlier calls.
  gl.ClearError();
  EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(GLErrorName(GL_INVALID_OPERATION), "GL_INVALID_OPERATION (0x0502)");
  EXPECT_EQ(GLErrorName(0x1234), "unknown error 0x1234");
}

TEST(GLFunctions, EachThreadHasItsOwnTableAndThePlaceholderByDefault) {
  TGLExtensionsAndEntryPoints mine;
  EXPECT_EQ(&ThreadGLTable(), &PlaceholderGLTable());
  // The thread keeps the address of the table, not a copy. It must be reset before mine goes out
  // of scope, which the call with nullptr below does.
  SetThreadGLTable(&mine);
  EXPECT_EQ(&ThreadGLTable(), &mine);
  const TGLExtensionsAndEntryPoints* seenThere = nullptr;
  // The new thread has set no table, so it sees the shared placeholder although this thread's own
  // table is set at that moment.
  std::thread other([&] { seenThere = &ThreadGLTable(); });
  other.join();
  EXPECT_EQ(seenThere, &PlaceholderGLTable());
  SetThreadGLTable(nullptr);
  EXPECT_EQ(&ThreadGLTable(), &PlaceholderGLTable());
  EXPECT_FALSE(PlaceholderGLTable().FInitialized);
  // Drawing on a thread without a table raises through the placeholder instead of calling a null
  // function.
  EXPECT_THROW(ThreadGLTable().Clear(GL_COLOR_BUFFER_BIT), EOpenGLError);
}

TEST(GLFunctions, BoundEntryCallsTheGivenFunction) {
  TGLExtensionsAndEntryPoints gl;
  // Static, so that the lambda can reach it without a capture: a lambda that captures cannot turn
  // into a plain function pointer.
  static GLenum lastCap = 0;
  gl.Enable.Bind([](GLenum cap) { lastCap = cap; });
  gl.Enable(GL_DEPTH_TEST);
  EXPECT_EQ(lastCap, static_cast<GLenum>(GL_DEPTH_TEST));
  // Close drops a function bound by hand too, even though Initialize was not called on this table.
  gl.Close();
  EXPECT_THROW(gl.Enable(GL_BLEND), EOpenGLError);
}

}  // namespace gl_functions_test
