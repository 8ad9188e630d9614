// The GLU tessellator wrapper: output of a polygon with a hole, crossing edges
// get points from growing storage, and failures (a GLU error or an exception
// of an output function) are held until the caller raises them.

#include "platform/rtl/assertions.h"
#include "scene3d/glu_tessellator.h"

#include <gtest/gtest.h>

#include <GL/glu.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace glu_tessellator_test {

// Hands one contour of points to the tessellator; the points stay alive
// until the polygon ends.
void Contour(TGLUTessellator& tess, std::vector<TVector3f>& points) {
  tess.BeginContour();
  for (TVector3f& p : points) tess.Vertex(p, &p);
  tess.EndContour();
}

TEST(GLUTessellator, BoundaryOnlyOutputGivesOneLoopPerBoundary) {
  std::vector<TVector3f> outer{{{{0, 0, 0}}}, {{{4, 0, 0}}}, {{{4, 4, 0}}}, {{{0, 4, 0}}}};
  std::vector<TVector3f> hole{{{{1, 1, 0}}}, {{{1, 3, 0}}}, {{{3, 3, 0}}}, {{{3, 1, 0}}}};
  std::vector<GLenum> begun;
  std::vector<int> loopSizes;
  TTessellationOutcome outcome;
  {
    TGLUTessellator tess;
    tess.OnBegin = [&](GLenum type) {
      begun.push_back(type);
      loopSizes.push_back(0);
    };
    tess.OnVertex = [&](void*) { ++loopSizes.back(); };
    tess.SetWindingRule(GLU_TESS_WINDING_POSITIVE);
    tess.SetBoundaryOnly(true);
    tess.SetNormal(TVector3f{{{0, 0, 1}}});
    tess.BeginPolygon();
    Contour(tess, outer);
    Contour(tess, hole);
    tess.EndPolygon();
    outcome = tess.Outcome();
  }
  EXPECT_FALSE(outcome.Failed());
  EXPECT_EQ(begun, (std::vector<GLenum>{GL_LINE_LOOP, GL_LINE_LOOP}));
  EXPECT_EQ(loopSizes, (std::vector<int>{4, 4}));
}

TEST(GLUTessellator, CrossingEdgesGetNewPointsFromGrowingStorage) {
  // A bow tie: its two edges cross at (1, 1).
  std::vector<TVector3f> bowTie{{{{0, 0, 0}}}, {{{2, 2, 0}}}, {{{2, 0, 0}}}, {{{0, 2, 0}}}};
  std::vector<TVector3f> drawn;
  TGLUTessellator tess;
  tess.OnVertex = [&](void* data) { drawn.push_back(*static_cast<TVector3f*>(data)); };
  tess.BeginPolygon();
  Contour(tess, bowTie);
  tess.EndPolygon();
  EXPECT_FALSE(tess.Outcome().Failed());
  EXPECT_EQ(tess.CombinedVertices(), 1u);
  int crossings = 0;
  for (const TVector3f& p : drawn) crossings += std::fabs(p.X - 1) < 1e-6f && std::fabs(p.Y - 1) < 1e-6f;
  EXPECT_EQ(crossings, 2);  // the tip of each triangle
  EXPECT_EQ(drawn.size(), 6u);
}

TEST(GLUTessellator, AnOutputExceptionStopsTheOutputButTheOpenPrimitiveEnds) {
  std::vector<TVector3f> square{{{{0, 0, 0}}}, {{{1, 0, 0}}}, {{{1, 1, 0}}}, {{{0, 1, 0}}}};
  int begins = 0, vertices = 0, ends = 0;
  TTessellationOutcome outcome;
  {
    TGLUTessellator tess;
    tess.OnBegin = [&](GLenum) { ++begins; };
    tess.OnVertex = [&](void*) {
      if (++vertices == 2) throw std::runtime_error("table not loaded");
    };
    tess.OnEnd = [&] { ++ends; };
    tess.BeginPolygon();
    Contour(tess, square);
    tess.EndPolygon();  // does not throw through GLU
    outcome = tess.Outcome();
  }
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(vertices, 2);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(outcome.Error, 0u);
  try {
    outcome.RaiseIfFailed(": ", "Unit", 1);
    ADD_FAILURE() << "not raised";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "table not loaded");
  }
}

TEST(GLUTessellator, AGLUErrorIsRaisedWithItsCodeAndText) {
  TTessellationOutcome outcome;
  {
    TGLUTessellator tess;
    // A contour outside a polygon.
    tess.BeginContour();
    outcome = tess.Outcome();
  }
  ASSERT_EQ(outcome.Error, GLenum(GLU_TESS_MISSING_BEGIN_POLYGON));
  const std::string text = GLUErrorText(GLU_TESS_MISSING_BEGIN_POLYGON);
  EXPECT_FALSE(text.empty());
  try {
    outcome.RaiseIfFailed(" : ", "Unit", 7);
    ADD_FAILURE() << "not raised";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(std::string(e.what()), std::to_string(GLU_TESS_MISSING_BEGIN_POLYGON) + " : " + text + " (Unit, line 7)");
  }
  EXPECT_NO_THROW(TTessellationOutcome{}.RaiseIfFailed(": ", "Unit", 1));
}

}  // namespace glu_tessellator_test
