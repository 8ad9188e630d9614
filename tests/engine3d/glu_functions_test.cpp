// The GLU entry table: the recording table that the recording GL table brings
// along logs quadric and NURBS-curve calls with their arguments and reports a
// scripted NURBS error to the renderer's error callback; the thread's table
// returns to the library table afterwards; an unloaded entry raises instead
// of calling nothing; and the library table draws through real GLU on Mesa.

#include "platform/gl/glu_functions.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace glu_functions_test {

// Calls go through the table ThreadGLUTable() hands out, which a live TRecordingGL swaps for its
// own GLU member until it is destroyed. The recording tests therefore create the recorder before
// they fetch the table, then compare the complete log, so a missing, extra or reordered call
// fails. The Mesa test needs its context first and judges the drawing by the pixels read back. The
// scripted NURBS error reaches its test through a global.
GLenum gReportedNurbsError = 0;
// GLU hands its error callback nothing but the code, so the code is left in the global for the
// test to read.
void RememberNurbsError(GLenum code) { gReportedNurbsError = code; }

TEST(GLUTable, TheRecordingTableLogsQuadricCallsWithNamedObjectsAndEnumerants) {
  TRecordingGL recorder;
  TGLUEntryPoints& glu = ThreadGLUTable();
  // A fatal check, because the calls below would otherwise go to a table that is not the
  // recorder's.
  ASSERT_EQ(&glu, &recorder.GLU);
  GLUquadric* first = glu.NewQuadric();
  GLUquadric* second = glu.NewQuadric();
  EXPECT_NE(first, second);
  // The second quadric is used before the first, so the log has to number an object by its
  // creation and not by its first use.
  glu.QuadricDrawStyle(second, GLU_LINE);
  glu.QuadricNormals(second, GLU_SMOOTH);
  glu.QuadricOrientation(second, GLU_INSIDE);
  glu.QuadricTexture(second, GL_TRUE);
  glu.Cylinder(second, 0.5, 0.25, 2, 16, 4);
  glu.Sphere(first, 1.5, 8, 6);
  glu.Disk(first, 0, 1, 12, 1);
  glu.PartialDisk(first, 0.5, 1, 12, 2, 90, 180);
  glu.DeleteQuadric(second);
  const std::vector<std::string> expected = {"gluNewQuadric()",
                                             "gluNewQuadric()",
                                             "gluQuadricDrawStyle(quadric2, GLU_LINE)",
                                             "gluQuadricNormals(quadric2, GLU_SMOOTH)",
                                             "gluQuadricOrientation(quadric2, GLU_INSIDE)",
                                             "gluQuadricTexture(quadric2, GL_TRUE)",
                                             "gluCylinder(quadric2, 0.5, 0.25, 2, 16, 4)",
                                             "gluSphere(quadric1, 1.5, 8, 6)",
                                             "gluDisk(quadric1, 0, 1, 12, 1)",
                                             "gluPartialDisk(quadric1, 0.5, 1, 12, 2, 90, 180)",
                                             "gluDeleteQuadric(quadric2)"};
  EXPECT_EQ(recorder.Log(), expected);
}

TEST(GLUTable, TheRecordingTableLogsACurveAndReportsAScriptedError) {
  TRecordingGL recorder;
  TGLUEntryPoints& glu = ThreadGLUTable();
  GLUnurbs* nurbs = glu.NewNurbsRenderer();
  // GLU takes callbacks as an untyped function pointer, hence the cast; the log writes it as ptr,
  // so no address enters the comparison.
  glu.NurbsCallback(nurbs, GLU_NURBS_ERROR, reinterpret_cast<_GLUfuncptr>(&RememberNurbsError));
  glu.NurbsProperty(nurbs, GLU_SAMPLING_TOLERANCE, 50);
  // The property value travels as a GLfloat, yet the log names GLU_FILL here while it keeps the
  // tolerance as the number 50.
  glu.NurbsProperty(nurbs, GLU_DISPLAY_MODE, GLU_FILL);
  // A curve has knot count minus order control points: 4 - 2 = 2, each 3 floats apart, which
  // accounts for the six floats in points.
  GLfloat knots[4] = {0, 0, 1, 1};
  GLfloat points[6] = {0, 0, 0, 1, 2, 3};
  // Cleared first, so a code left by an earlier run in the same process cannot satisfy the check
  // at the end.
  gReportedNurbsError = 0;
  recorder.NurbsErrorAtEndCurve = GLU_NURBS_ERROR5;
  glu.BeginCurve(nurbs);
  glu.NurbsCurve(nurbs, 4, knots, 3, points, 2, GL_MAP1_VERTEX_3);
  glu.EndCurve(nurbs);
  glu.DeleteNurbsRenderer(nurbs);
  const std::vector<std::string> expected = {
      "gluNewNurbsRenderer()",
      "gluNurbsCallback(nurbs1, GLU_NURBS_ERROR, ptr)",
      "gluNurbsProperty(nurbs1, GLU_SAMPLING_TOLERANCE, 50)",
      "gluNurbsProperty(nurbs1, GLU_DISPLAY_MODE, GLU_FILL)",
      "gluBeginCurve(nurbs1)",
      "gluNurbsCurve(nurbs1, 4, (0, 0, 1, 1), 3, ((0, 0, 0), (1, 2, 3)), 2, GL_MAP1_VERTEX_3)",
      "gluEndCurve(nurbs1)",
      "gluDeleteNurbsRenderer(nurbs1)"};
  EXPECT_EQ(recorder.Log(), expected);
  EXPECT_EQ(gReportedNurbsError, GLenum(GLU_NURBS_ERROR5));
}

TEST(GLUTable, TheThreadTableIsTheLibraryOneOutsideARecorderAndUnloadedEntriesRaise) {
  EXPECT_EQ(&ThreadGLUTable(), &LibraryGLUTable());
  {
    // The inner scope ends the recorder's life before the table is compared again.
    TRecordingGL recorder;
    EXPECT_NE(&ThreadGLUTable(), &LibraryGLUTable());
  }
  EXPECT_EQ(&ThreadGLUTable(), &LibraryGLUTable());
  for (const TGLEntryBase* entry : LibraryGLUTable().Entries()) EXPECT_TRUE(entry->Loaded()) << entry->Name();

  TGLUEntryPoints unloaded;
  EXPECT_THROW(unloaded.NewQuadric(), EOpenGLError);
  // Loading and then closing shows that Close() takes the entries back to the raising state.
  unloaded.LoadLibraryEntries();
  unloaded.Close();
  EXPECT_THROW(unloaded.NewNurbsRenderer(), EOpenGLError);
}

// Real GLU on Mesa: a red disk of radius 0.5 in the middle of a 32 x 32
// pbuffer (identity matrices) colours the centre and leaves the corners.
TEST(GLUTableMesa, TheLibraryTableDrawsADiskThroughTheGL) {
  constexpr int kSize = 32;
  TGLTestContext context(kSize, kSize);
  TGLExtensionsAndEntryPoints& gl = context.GL;
  TGLUEntryPoints& glu = ThreadGLUTable();
  gl.Viewport(0, 0, kSize, kSize);
  gl.ClearColor(0, 0, 0, 1);
  gl.Clear(GL_COLOR_BUFFER_BIT);
  gl.Color3f(1, 0, 0);
  GLUquadric* quadric = glu.NewQuadric();
  ASSERT_NE(quadric, nullptr);
  // With identity matrices the range -1..1 spans 32 pixels, so radius 0.5 is 8 pixels around (16,
  // 16); the corners lie about 22 pixels away.
  glu.Disk(quadric, 0, 0.5, 24, 1);
  glu.DeleteQuadric(quadric);
  // A row is 32 x 4 = 128 bytes, a multiple of GL's default pack alignment of 4, so the rows
  // follow each other without padding.
  std::vector<uint8_t> pixels(size_t{kSize} * kSize * 4);
  gl.ReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  auto at = [&](int x, int y) {
    const uint8_t* p = &pixels[(size_t(y) * kSize + size_t(x)) * 4];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(at(16, 16), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(at(0, 0), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(at(31, 31), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
}

}  // namespace glu_functions_test
