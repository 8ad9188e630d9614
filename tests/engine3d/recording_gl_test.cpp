// The recording GL table the engine's tests run against: what it logs for a
// call, what it answers from the script, and that it belongs to its thread.

#include "engine3d/gl_context.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace recording_gl_test {

// Constructing a recorder installs its table as the calling thread's, so calls made through
// ThreadGLFunctions end up in its log as text. How a number is written depends on the parameter it
// is passed for: 0 appears as GL_ZERO for a blend factor, GL_FALSE for a depth mask and plain 0
// for a viewport corner.
TEST(RecordingGL, LogsCallsWithEnumNamesVectorsAndMasks) {
  TRecordingGL recorder;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  // If this fails, the calls below would go to some other table, so the test stops here.
  ASSERT_EQ(&gl, &recorder.Table);
  const GLfloat ambient[4] = {0.2f, 0.25f, 0.5f, 1.0f};
  gl.Enable(GL_BLEND);
  gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
  gl.Materialfv(GL_FRONT, GL_AMBIENT, ambient);
  // A mask is split into its bits and each name is joined with a bar.
  gl.PushAttrib(GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT);
  gl.Viewport(0, -3, 640, 480);
  gl.DepthMask(GL_FALSE);
  // 0x7777 has no name in the log's terms, so it falls back to hexadecimal instead of failing.
  gl.Hint(GL_LINE_SMOOTH_HINT, 0x7777);
  const std::vector<std::string> expected = {
      "glEnable(GL_BLEND)",
      "glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO)",
      "glMaterialfv(GL_FRONT, GL_AMBIENT, (0.2, 0.25, 0.5, 1))",
      "glPushAttrib(GL_DEPTH_BUFFER_BIT|GL_ENABLE_BIT)",
      "glViewport(0, -3, 640, 480)",
      "glDepthMask(GL_FALSE)",
      "glHint(GL_LINE_SMOOTH_HINT, 0x7777)"};
  EXPECT_EQ(recorder.Log(), expected);
  EXPECT_EQ(recorder.CountOf("glEnable"), 1u);
  // CountOf compares the whole function name; a prefix matches nothing.
  EXPECT_EQ(recorder.CountOf("glEnab"), 0u);
}

TEST(RecordingGL, LogsMatricesByValue) {
  TRecordingGL recorder;
  // The sixteen values are logged in memory order. GL stores matrices by column, so the 0.5 at
  // index 12 is the x translation.
  const GLfloat m[16] = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 0.5f, 0, 0, 1};
  ThreadGLFunctions().LoadMatrixf(m);
  ASSERT_EQ(recorder.Log().size(), 1u);
  EXPECT_EQ(recorder.Log()[0], "glLoadMatrixf((1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 0.5, 0, 0, 1))");
}

TEST(RecordingGL, AnswersQueriesFromTheScript) {
  TRecordingGL recorder;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  recorder.SetInteger(GL_MAX_LIGHTS, {8});
  recorder.SetFloats(GL_CURRENT_COLOR, {0.1f, 0.2f, 0.3f, 0.4f});
  // Starting at -1 tells a written 0 from a variable the query never touched: the unscripted name
  // must answer 0.
  GLint lights = -1, unset = -1;
  gl.GetIntegerv(GL_MAX_LIGHTS, &lights);
  gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &unset);
  EXPECT_EQ(lights, 8);
  EXPECT_EQ(unset, 0);
  GLfloat colour[4] = {};
  gl.GetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_EQ(colour[3], 0.4f);
  // The log shows the queried name but leaves out the output pointer, whose value would differ
  // between runs.
  EXPECT_EQ(recorder.Log()[0], "glGetIntegerv(GL_MAX_LIGHTS)");

  // Scripted errors queue up. Each GetError takes the oldest, and an empty queue answers
  // GL_NO_ERROR.
  recorder.PushError(GL_INVALID_ENUM);
  recorder.PushError(GL_INVALID_VALUE);
  EXPECT_EQ(gl.GetError(), GLenum(GL_INVALID_ENUM));
  EXPECT_EQ(gl.GetError(), GLenum(GL_INVALID_VALUE));
  EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
}

// Each query writes as many values as GL writes for its name (the counts of
// the GL reference pages), scripted or not, and nothing past them.
TEST(RecordingGL, QueriesWriteExactlyAsManyValuesAsGL) {
  TRecordingGL recorder;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  recorder.SetInteger(GL_MAX_VIEWPORT_DIMS, {4096, 8192});
  // One value short on purpose: a viewport has four, so the query fills the last with 0. Too few
  // values are accepted, too many are refused.
  recorder.SetInteger(GL_VIEWPORT, {1, 2, 3});
  // One script serves several query functions: this value is read back through
  // glGetTexParameteriv, and the viewport limits above also through glGetDoublev.
  recorder.SetInteger(GL_TEXTURE_BORDER_COLOR, {9});
  recorder.SetFloats(GL_CURRENT_COLOR, {0.5f, 0.25f, 0.125f, 1});
  // -77 is exact as GLint, GLfloat and double, so it survives the conversions below and still
  // compares equal.
  constexpr double kUntouched = -77;
  struct Case {
    const char* query;
    GLenum pname;
    std::vector<double> written;
  };
  const std::vector<Case> cases = {
      {"glGetDoublev", GL_MAX_VIEWPORT_DIMS, {4096, 8192}},
      {"glGetIntegerv", GL_MAX_VIEWPORT_DIMS, {4096, 8192}},
      {"glGetIntegerv", GL_VIEWPORT, {1, 2, 3, 0}},
      {"glGetDoublev", GL_SCISSOR_BOX, {0, 0, 0, 0}},
      {"glGetIntegerv", GL_MAX_TEXTURE_SIZE, {0}},
      {"glGetFloatv", GL_CURRENT_COLOR, {0.5, 0.25, 0.125, 1}},
      {"glGetFloatv", GL_MODELVIEW_MATRIX, std::vector<double>(16, 0)},
      {"glGetFloatv", GL_LINE_WIDTH, {0}},
      {"glGetTexParameteriv", GL_TEXTURE_BORDER_COLOR, {9, 0, 0, 0}},
      {"glGetTexParameteriv", GL_TEXTURE_MAX_LEVEL, {0}},
      {"glGetTexLevelParameteriv", GL_TEXTURE_WIDTH, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.query) + " " + RecordedEnumName(c.pname));
    // Twenty entries leave room behind the longest answer, the sixteen values of a matrix, so
    // writing too many shows up as a changed marker.
    std::vector<double> seen(20, kUntouched);
    const std::string query = c.query;
    if (query == "glGetDoublev") {
      gl.GetDoublev(c.pname, seen.data());
    } else if (query == "glGetFloatv") {
      std::vector<GLfloat> out(seen.size(), GLfloat(kUntouched));
      gl.GetFloatv(c.pname, out.data());
      seen.assign(out.begin(), out.end());
    } else {
      // The buffer has the query's own element type; the results are widened to double afterwards
      // so that one comparison serves all cases.
      std::vector<GLint> out(seen.size(), GLint(kUntouched));
      if (query == "glGetIntegerv") gl.GetIntegerv(c.pname, out.data());
      if (query == "glGetTexParameteriv") gl.GetTexParameteriv(GL_TEXTURE_2D, c.pname, out.data());
      if (query == "glGetTexLevelParameteriv") gl.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, c.pname, out.data());
      seen.assign(out.begin(), out.end());
    }
    std::vector<double> expected = c.written;
    // Padding with the marker makes the single comparison check both the values written and that
    // the rest stayed untouched.
    expected.resize(seen.size(), kUntouched);
    EXPECT_EQ(seen, expected);
  }
  // A script that no GL could answer is the test's mistake.
  EXPECT_THROW(recorder.SetInteger(GL_MAX_TEXTURE_SIZE, {1, 2}), EOpenGLError);
  EXPECT_THROW(recorder.SetFloats(GL_CURRENT_COLOR, {0, 0, 0, 0, 1}), EOpenGLError);
}

TEST(RecordingGL, GeneratedNamesLiveUntilDeleted) {
  TRecordingGL recorder;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  GLuint textures[2] = {};
  gl.GenTextures(2, textures);
  EXPECT_EQ(textures[0], 1u);
  EXPECT_EQ(textures[1], 2u);
  // GenLists reserves consecutive names and returns the first: 1 to 3 here, so the next call gets
  // 4. Lists start at 1 although textures already hold 1 and 2.
  const GLuint list = gl.GenLists(3);
  EXPECT_EQ(list, 1u);
  EXPECT_EQ(gl.GenLists(1), 4u);
  EXPECT_TRUE(gl.IsTexture(2));
  EXPECT_FALSE(gl.IsTexture(3));
  EXPECT_FALSE(gl.IsBuffer(1)) << "names are counted per kind";
  gl.DeleteTextures(1, &textures[1]);
  EXPECT_FALSE(gl.IsTexture(2));
  EXPECT_TRUE(gl.IsTexture(1));
  // The arguments are a first name and a count, so this removes 1, 2 and 3 and leaves 4.
  gl.DeleteLists(1, 3);
  EXPECT_FALSE(gl.IsList(2));
  EXPECT_TRUE(gl.IsList(4));
  // A failing GenLists answers 0, which GL never uses as a list name.
  recorder.FailGenLists = true;
  EXPECT_EQ(gl.GenLists(1), 0u);
}

TEST(RecordingGL, VersionFlagsFollowTheTestAndTheThreadTableIsRestored) {
  // Taken before the recorder exists, because the inner block must end, and destroy the recorder,
  // before the restored table can be compared.
  TGLExtensionsAndEntryPoints* before = &ThreadGLFunctions();
  {
    TRecordingGL recorder;
    // Setting a version raises the flags up to it and none above: 3.0 also sets VERSION_2_1 but
    // not VERSION_3_1.
    recorder.SetVersion(1, 5);
    EXPECT_TRUE(recorder.Table.VERSION_1_5);
    EXPECT_FALSE(recorder.Table.VERSION_2_0);
    recorder.SetVersion(3, 0);
    EXPECT_TRUE(recorder.Table.VERSION_2_1);
    EXPECT_TRUE(recorder.Table.VERSION_3_0);
    EXPECT_FALSE(recorder.Table.VERSION_3_1);
  }
  EXPECT_EQ(&ThreadGLFunctions(), before);
}

TEST(RecordingGL, AnotherThreadHasNeitherTheTableNorTheLog) {
  TRecordingGL recorder;
  bool raised = false;
  std::thread other([&] {
    // Its own table is the placeholder; the recording entries refuse without
    // the thread's recorder.
    try {
      // The table is reached directly through the captured recorder, yet the entry looks up the
      // recorder of the calling thread and finds none.
      recorder.Table.Enable(GL_BLEND);
    } catch (const EOpenGLError&) {
      // Caught inside the thread, since an exception leaving a thread's function ends the program.
      raised = true;
    }
    EXPECT_NE(&ThreadGLFunctions(), &recorder.Table);
  });
  // Joining first makes the flag readable without a race and keeps the recorder alive while the
  // thread uses it.
  other.join();
  EXPECT_TRUE(raised);
  // The refused call must leave no entry in the owner's log either.
  EXPECT_TRUE(recorder.Log().empty());
}

}  // namespace recording_gl_test
