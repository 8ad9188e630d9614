// The GLU tessellator wrapper: output of a polygon with a hole, crossing edges
// get points from growing storage (or the owner's, in double precision),
// separate triangles on request, and failures (a GLU error or an exception
// of an output function) are held until the caller raises them.

#include "platform/rtl/assertions.h"
#include "scene3d/glu_tessellator.h"

#include <gtest/gtest.h>

#include <GL/glu.h>

#include <array>
#include <cmath>
#include <deque>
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

TEST(GLUTessellator, TrianglesOnlyTurnsFansAndStripsIntoSeparateTriangles) {
  // A convex hexagon, which GLU otherwise hands out as one fan.
  std::vector<TVector3f> hexagon;
  for (int i = 0; i < 6; ++i) {
    const float angle = static_cast<float>(i) * 3.14159265f / 3;
    hexagon.push_back(TVector3f{{{std::cos(angle), std::sin(angle), 0}}});
  }
  for (bool trianglesOnly : {false, true}) {
    std::vector<GLenum> begun;
    size_t vertices = 0;
    TGLUTessellator tess;
    tess.OnBegin = [&](GLenum type) { begun.push_back(type); };
    tess.OnVertex = [&](void*) { ++vertices; };
    tess.SetTrianglesOnly(true);
    tess.SetTrianglesOnly(trianglesOnly);  // switching back off is heeded too
    tess.BeginPolygon();
    Contour(tess, hexagon);
    tess.EndPolygon();
    ASSERT_FALSE(tess.Outcome().Failed());
    if (trianglesOnly) {
      EXPECT_EQ(begun, (std::vector<GLenum>{GL_TRIANGLES}));
      EXPECT_EQ(vertices, 12u);  // four triangles
    } else {
      EXPECT_EQ(begun, (std::vector<GLenum>{GL_TRIANGLE_FAN}));
      EXPECT_EQ(vertices, 6u);
    }
  }
}

TEST(GLUTessellator, DoubleCoordinatesAndOwnCombinedPointsKeepFullPrecision) {
  // A bow tie whose edges cross at (0.1, 0.1); the corners and the crossing
  // are not representable in float, which would move the point by about 1e-9.
  std::vector<std::array<double, 3>> bowTie{{0, 0, 0}, {0.2, 0.2, 0}, {0.2, 0, 0}, {0, 0.2, 0}};
  std::deque<std::array<double, 3>> combined;
  std::vector<std::array<double, 3>> drawn;
  TGLUTessellator tess;
  tess.OnVertex = [&](void* data) { drawn.push_back(*static_cast<const std::array<double, 3>*>(data)); };
  tess.OnCombine = [&](const double c[3]) -> void* {
    return &combined.emplace_back(std::array<double, 3>{c[0], c[1], c[2]});
  };
  tess.BeginPolygon();
  tess.BeginContour();
  for (auto& p : bowTie) tess.Vertex(p.data(), &p);
  tess.EndContour();
  tess.EndPolygon();
  ASSERT_FALSE(tess.Outcome().Failed());
  EXPECT_EQ(tess.CombinedVertices(), 1u);
  ASSERT_EQ(combined.size(), 1u);
  EXPECT_NEAR(combined[0][0], 0.1, 1e-12);
  EXPECT_NEAR(combined[0][1], 0.1, 1e-12);
  ASSERT_EQ(drawn.size(), 6u);
  int crossings = 0;
  for (const auto& p : drawn) crossings += p == combined[0];
  EXPECT_EQ(crossings, 2);  // the tip of each triangle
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
