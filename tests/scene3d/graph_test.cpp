// Sampling scales, the XYZ grid and the height field: the scales' lattice
// arithmetic, the grid's line strips and the height field's triangle strips
// as the recording GL table sees them, recompilation after a scale change,
// loops whose step is lost in single precision, and what scene files store.

#include "engine3d/base/multitexture_coordinator.h"
#include "engine3d/component_streams.h"
#include "engine3d/component_tree.h"
#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/material.h"
#include "engine3d/state_cache.h"
#include "engine3d/transformation.h"
#include "engine3d/vector_geometry.h"
#include "platform/rtl/streams.h"
#include "scene3d/graph.h"
#include "scene3d/scene_classes.h"
#include "scene3d/stage.h"
#include "tests/engine3d/recording_context.h"
#include "tests/engine3d/recording_render_fixture.h"
#include "tests/scene3d/scene_test_support.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace graph_test {

using engine_test_support::TRecordingContext;
using TPoint = std::array<float, 3>;
// One glBegin .. glEnd block: its mode and the vertices, normals and colours
// sent in it.
struct TBlock {
  std::string mode;
  std::vector<TPoint> vertices;
  std::vector<TPoint> normals;
  std::vector<std::string> colors;
  std::vector<std::string> texCoords;
};

// Turns the flat call log into one TBlock for each glBegin. Calls outside a glBegin .. glEnd pair
// are dropped, and so are calls inside it that match none of the four patterns. A block whose
// glEnd is absent ends with the log.
std::vector<TBlock> Blocks(const std::vector<std::string>& log) {
  std::vector<TBlock> blocks;
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i].rfind("glBegin(", 0) != 0) continue;
    TBlock block;
    // "glBegin(" is 8 characters and the closing bracket one more, so "glBegin(GL_LINE_STRIP)", 22
    // characters long, gives the 13 characters "GL_LINE_STRIP".
    block.mode = log[i].substr(8, log[i].size() - 9);
    // The inner loop advances the outer index, so after the block the outer loop goes on behind
    // its glEnd and no call is read twice.
    for (++i; i < log.size() && log[i] != "glEnd()"; ++i) {
      // Only a line that yields all three numbers counts as a vertex or normal. A line for another
      // call fails on its name, before anything is written to p. Colours and texture coordinates
      // stay as text, so tests compare them in the log's own number format.
      TPoint p{};
      if (std::sscanf(log[i].c_str(), "glVertex3f(%f, %f, %f)", &p[0], &p[1], &p[2]) == 3)
        block.vertices.push_back(p);
      else if (std::sscanf(log[i].c_str(), "glNormal3fv((%f, %f, %f))", &p[0], &p[1], &p[2]) == 3)
        block.normals.push_back(p);
      else if (log[i].rfind("glColor4fv(", 0) == 0)
        block.colors.push_back(log[i]);
      else if (log[i].rfind("glTexCoord2fv(", 0) == 0)
        block.texCoords.push_back(log[i]);
    }
    blocks.push_back(block);
  }
  return blocks;
}

// Needs min <= max. Each range setter drags the other bound along when they would cross, so with
// ordered arguments the result does not depend on the range the scale had before. Every call here
// raises the scale's change notification.
void SetScale(TGLSamplingScale& scale, float min, float max, float origin, float step) {
  scale.SetMin(min);
  scale.SetMax(max);
  scale.SetOrigin(origin);
  scale.SetStep(step);
}

// Fixture for tests that read the recorded GL calls, either from one direct Build or from a whole
// rendered frame.
class GraphDraw : public scene3d_test_support::TRecordedStageTest {
protected:
  void SetUp() override {
    EngineStartup();
    GraphUnitInitialization();
    StartRecordingContext();
    ThreadMultitextureCoordinator()->MapTexCoordToMain();
    MakeRecordedStage();
  }
  // Calls BuildList directly, so the drawing code runs on each call even when nothing changed. The
  // log is cleared first and kept afterwards: the result holds this build's blocks only, and a
  // test may still query gl for other calls of the same build.
  std::vector<TBlock> Build(TGLBaseSceneObject& object) {
    gl.ClearLog();
    object.BuildList(rci);
    return Blocks(gl.Log());
  }
};

}  // namespace graph_test

namespace grt = graph_test;
using grt::GraphDraw;

TEST(SamplingScale, TheLatticeArithmeticFollowsOriginStepAndRange) {
  TGLSamplingScale scale(nullptr);
  EXPECT_EQ(scale.Step(), 0.1f);
  const struct {
    const char* name;
    float min, max, origin, step;
    // The lowest lattice value not below min, reached from the origin in whole steps either way:
    // origin 7 with step 2 goes down 7, 5, 3, 1, and origin -7 goes up to the same 1.
    float stepBase;
    // The expected counts fit (max - min) / step + 0.5 rounded half to even: 10 / 2 + 0.5 = 5.5
    // gives 6, while 8 / 2 + 0.5 = 4.5 gives 4. The origin plays no part in it.
    int32_t maxStepCount;
    bool valid;
  } cases[] = {
      {"origin between lattice points", 0, 1, 0.05f, 0.1f, 0.05f, 10, true},
      {"origin on the minimum", -1, 1, -1, 0.5f, -1, 4, true},
      {"origin far above, 5.5 rounds to 6", 0, 10, 7, 2, 1, 6, true},
      {"origin below, 4.5 rounds to 4", 0, 8, -7, 2, 1, 4, true},
      {"origin whole steps below: the minimum is a lattice value", -1, 1, -2, 0.5f, -1, 4, true},
      {"2.5 rounds to 2", 0, 2, 0, 1, 0, 2, true},
      {"3.5 rounds to 4", 0, 3, 0, 1, 0, 4, true},
      {"an empty range", 2, 2, 2, 1, 2, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    grt::SetScale(scale, c.min, c.max, c.origin, c.step);
    // The base is worked out in single precision, so it is compared with a tolerance; the count is
    // a whole number and must match exactly.
    EXPECT_NEAR(scale.StepBase(), c.stepBase, 1e-6);
    EXPECT_EQ(scale.MaxStepCount(), c.maxStepCount);
    EXPECT_EQ(scale.IsValid(), c.valid);
  }
}

TEST(SamplingScale, SettersKeepMinBelowMaxRefuseStepsBelowZeroAndAlwaysNotify) {
  TGLSamplingScale scale(nullptr);
  int notified = 0;
  scale.OnNotifyChange = [&](TObject* sender) {
    EXPECT_EQ(sender, &scale);
    ++notified;
  };
  // Range setters do not reject a crossing value, they move the other bound to it: SetMin(5) lifts
  // the maximum from 1 to 5, and SetMax(-2) pulls both down to -2.
  scale.SetMax(1);
  scale.SetMin(5);
  EXPECT_EQ(scale.Min(), 5.0f);
  EXPECT_EQ(scale.Max(), 5.0f);
  scale.SetMax(-2);
  EXPECT_EQ(scale.Min(), -2.0f);
  EXPECT_EQ(scale.Max(), -2.0f);
  // A step of zero or less is replaced by 1; the former step of 0.1 is not kept. A stepping loop
  // therefore gets a positive step from the scale.
  scale.SetStep(-3);
  EXPECT_EQ(scale.Step(), 1.0f);
  scale.SetStep(0);
  EXPECT_EQ(scale.Step(), 1.0f);
  // Five setter calls, five notifications: dragging the other bound along does not raise a second
  // one.
  EXPECT_EQ(notified, 5);
  scale.SetOrigin(0);
  scale.SetOrigin(0);
  EXPECT_EQ(notified, 7) << "no change test";

  TGLSamplingScale copy(nullptr);
  int copyNotified = 0;
  copy.OnNotifyChange = [&](TObject*) { ++copyNotified; };
  scale.SetStep(0.25f);
  // Assign copies the values and notifies the target once for the whole set, not once per value.
  copy.Assign(&scale);
  EXPECT_EQ(copy.Min(), -2.0f);
  EXPECT_EQ(copy.Max(), -2.0f);
  EXPECT_EQ(copy.Step(), 0.25f);
  EXPECT_EQ(copyNotified, 1);
}

TEST(SamplingScale, TheWidenedMaximumKeepsTheLastLatticeValueAndSamplingOffGivesTheOrigin) {
  TGLSamplingScale scale(nullptr);
  const struct {
    const char* name;
    float min, max, origin, step;
    // The number of lattice values including both ends: 3 / 0.3 + 1 = 11, and 2 / 0.1 + 1 = 21.
    size_t count;
    float last;
  } cases[] = {
      {"0 .. 3 by 0.3", 0, 3, 0, 0.3f, 11, 3},
      {"-1 .. 1 by 0.1", -1, 1, -1, 0.1f, 21, 1},
      {"-1 .. 1 by 0.5", -1, 1, -1, 0.5f, 5, 1},
      {"-1 .. 1 by 0.5 from two steps below", -1, 1, -2, 0.5f, 5, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    grt::SetScale(scale, c.min, c.max, c.origin, c.step);
    float base = 0, step = 0, max = 0;
    // With sampling on, max comes back a little above the scale's maximum. Adding 0.3 ten times in
    // single precision can land just above 3, and against an exact limit the eleventh value would
    // be lost.
    scale.SetBaseStepMaxToVars(base, step, max, true);
    EXPECT_EQ(step, c.step);
    const std::vector<float> values = TGLSamplingScale::SteppedValues(base, step, max);
    ASSERT_EQ(values.size(), c.count);
    EXPECT_EQ(values.front(), c.min);
    EXPECT_NEAR(values.back(), c.last, 1e-5);
    // With sampling off, base and max are both the origin, so the same stepping loop yields that
    // one value and callers need no separate branch.
    scale.SetBaseStepMaxToVars(base, step, max, false);
    EXPECT_EQ(base, c.origin);
    EXPECT_EQ(max, c.origin);
  }
  // A step below the precision of the running value ends the loop instead of
  // repeating the value for ever.
  const std::vector<float> stuck = TGLSamplingScale::SteppedValues(1000000, 0.01f, 1000001);
  // Floats near 1000000 lie 0.0625 apart, so adding 0.01 rounds back to 1000000 and the loop stops
  // after its first value.
  EXPECT_EQ(stuck, std::vector<float>{1000000});
}

TEST_F(GraphDraw, AGridOfTwoPartsDrawsASquareLatticeInItsPlane) {
  // No parts are set here, so this relies on the default parts being X and Y.
  auto* grid = Add<TGLXYZGrid>();
  grt::SetScale(*grid->XSamplingScale(), -1, 1, -1, 0.5f);
  grt::SetScale(*grid->YSamplingScale(), -1, 1, -1, 0.5f);
  // Z is not among the drawn parts, so it contributes only its origin, which becomes the z of
  // every vertex.
  grid->ZSamplingScale()->SetOrigin(0);
  const float lattice[] = {-1, -0.5f, 0, 0.5f, 1};
  for (const TXYZGridLinesStyle style : {glsSegments, glsLine}) {
    SCOPED_TRACE(int(style));
    grid->SetLinesStyle(style);
    const std::vector<grt::TBlock> blocks = Build(*grid);
    ASSERT_EQ(blocks.size(), 10u);
    for (size_t i = 0; i < blocks.size(); ++i) {
      SCOPED_TRACE(i);
      const grt::TBlock& b = blocks[i];
      EXPECT_EQ(b.mode, RecordedEnumName(GL_LINE_STRIP));
      // The five lines along X come first, then the five along Y. Block 7 therefore runs along Y
      // at x = lattice[2] = 0.
      const bool alongX = i < 5;
      const size_t axis = alongX ? 0 : 1;
      const float across = lattice[i % 5];
      // glsSegments puts a vertex at each lattice value, while glsLine sends just the two ends of
      // the line.
      const std::vector<float> expected =
          style == glsSegments ? std::vector<float>(std::begin(lattice), std::end(lattice)) : std::vector<float>{-1, 1};
      ASSERT_EQ(b.vertices.size(), expected.size());
      for (size_t v = 0; v < expected.size(); ++v) {
        EXPECT_NEAR(b.vertices[v][axis], expected[v], 1e-6);
        EXPECT_NEAR(b.vertices[v][1 - axis], across, 1e-6);
        EXPECT_EQ(b.vertices[v][2], 0.0f);
      }
    }
  }
  // One part alone: one line at the other axes' origins.
  grid->SetParts(TXYZGridParts{gpX});
  grid->SetLinesStyle(glsSegments);
  grid->YSamplingScale()->SetOrigin(0.25f);
  grid->ZSamplingScale()->SetOrigin(-3);
  std::vector<grt::TBlock> blocks = Build(*grid);
  // X still has its five values, but Y and Z are no longer sampled and give one value each, so 1 *
  // 1 strips remain.
  ASSERT_EQ(blocks.size(), 1u);
  ASSERT_EQ(blocks[0].vertices.size(), 5u);
  for (const grt::TPoint& p : blocks[0].vertices) {
    EXPECT_EQ(p[1], 0.25f);
    EXPECT_EQ(p[2], -3.0f);
  }
  // The Z part alone runs along Z for each pair (x, y) of origins.
  grid->SetParts(TXYZGridParts{gpZ});
  // This also puts the Z origin back from -3 to 0. The strip then takes z = 0, 1, 2 at x = -1 and
  // y = 0.25, the origins left from the steps above.
  grt::SetScale(*grid->ZSamplingScale(), 0, 2, 0, 1);
  blocks = Build(*grid);
  ASSERT_EQ(blocks.size(), 1u);
  ASSERT_EQ(blocks[0].vertices.size(), 3u);
  EXPECT_EQ(blocks[0].vertices[2], (grt::TPoint{-1, 0.25f, 2}));
  // The line style comes first: lighting off.
  EXPECT_FALSE(context->GLStates().States().Contains(stLighting));
}

TEST_F(GraphDraw, AScaleChangeRecompilesTheGridOnTheNextFrame) {
  auto* grid = Add<TGLXYZGrid>();
  grid->SetParts(TXYZGridParts{gpX});
  grt::SetScale(*grid->XSamplingScale(), 0, 1, 0, 0.5f);
  RenderScene();
  // Counts are per frame, as the 0 after the next RenderScene shows. The first frame compiles the
  // display list, and an unchanged second frame only calls it.
  EXPECT_EQ(gl.CountOf("glNewList"), 1u);
  RenderScene();
  EXPECT_EQ(gl.CountOf("glNewList"), 0u);
  EXPECT_EQ(gl.CountOf("glCallList"), 1u);
  // Y is not a drawn part, yet its origin places the X line. The change must reach the grid
  // through the scale's notification, or the frame would replay the old list.
  grid->YSamplingScale()->SetOrigin(0.75f);
  RenderScene();
  EXPECT_EQ(gl.CountOf("glNewList"), 1u);
  const std::vector<grt::TBlock> blocks = grt::Blocks(gl.Log());
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].vertices.front(), (grt::TPoint{0, 0.75f, 0}));

  // Assign copies the scales, parts and style into another grid.
  auto* copy = Add<TGLXYZGrid>();
  copy->Assign(grid);
  EXPECT_EQ(copy->Parts(), TXYZGridParts{gpX});
  EXPECT_EQ(copy->YSamplingScale()->Origin(), 0.75f);
  EXPECT_EQ(copy->XSamplingScale()->Step(), 0.5f);
  // Line smoothing is read back through AntiAliased.
  copy->SetLinesSmoothing(true);
  EXPECT_TRUE(copy->AntiAliased());
}

TEST_F(GraphDraw, AGridStepLostInSinglePrecisionDrawsOneValueInsteadOfLoopingForEver) {
  auto* grid = Add<TGLXYZGrid>();
  grid->SetParts(TXYZGridParts{gpX});
  grt::SetScale(*grid->XSamplingScale(), 1000000, 1000001, 1000000, 0.01f);
  const std::vector<grt::TBlock> blocks = Build(*grid);
  ASSERT_EQ(blocks.size(), 1u);
  // The strip is still opened and closed, with the single value the stepping loop yields.
  ASSERT_EQ(blocks[0].vertices.size(), 1u);
  EXPECT_EQ(blocks[0].vertices[0][0], 1000000.0f);
}

TEST_F(GraphDraw, AHeightFieldDrawsOneStripPerPairOfRowsWithTheDefaultSurface) {
  auto* field = Add<TGLHeightField>();
  // No height handler is set, so the field draws its built-in surface, whose height at (0, 0) is
  // 0.5.
  grt::SetScale(*field->XSamplingScale(), -1, 1, -1, 1);
  grt::SetScale(*field->YSamplingScale(), -1, 1, -1, 1);
  const std::vector<grt::TBlock> blocks = Build(*field);
  ASSERT_EQ(blocks.size(), 2u);
  // Three rows make two strips, and a strip of 6 vertices holds 6 - 2 = 4 triangles.
  EXPECT_EQ(field->TriangleCount(), 8);
  // Records that the centre vertex was met at all; without it the height check could pass by not
  // running.
  bool centre = false;
  for (const grt::TBlock& b : blocks) {
    EXPECT_EQ(b.mode, RecordedEnumName(GL_TRIANGLE_STRIP));
    ASSERT_EQ(b.vertices.size(), 6u);
    EXPECT_EQ(b.normals.size(), 6u);
    EXPECT_TRUE(b.colors.empty());
    EXPECT_TRUE(b.texCoords.empty());
    for (const grt::TPoint& p : b.vertices)
      if (p[0] == 0 && p[1] == 0) {
        centre = true;
        EXPECT_FLOAT_EQ(p[2], 0.5f);
      }
  }
  EXPECT_TRUE(centre);
  // The first strip: the second row (y = 0) then the first (y = -1) at each x.
  EXPECT_EQ(blocks[0].vertices[0][1], 0.0f);
  EXPECT_EQ(blocks[0].vertices[1][1], -1.0f);
  // Two vertices are sent per x, so index 4 is the third x value in the newer row.
  EXPECT_EQ(blocks[0].vertices[4][0], 1.0f);
  // Two-sided: no culling.
  EXPECT_FALSE(context->GLStates().States().Contains(stCullFace));

  // An invalid scale draws nothing.
  field->XSamplingScale()->SetMax(-1);
  // With the minimum at -1 the range is now empty, which makes the scale invalid.
  EXPECT_TRUE(Build(*field).empty());
  EXPECT_EQ(gl.CountOf("glBegin"), 0u);
}

TEST_F(GraphDraw, HeightFieldNormalsComeFromNeighbourDifferencesOverTheSteps) {
  auto* field = Add<TGLHeightField>();
  grt::SetScale(*field->XSamplingScale(), 0, 2, 0, 1);
  // Three rows 0.5 apart give a middle row with neighbours on both sides as well as two edge rows.
  grt::SetScale(*field->YSamplingScale(), 0, 1, 0, 0.5f);
  // z = x + 2y: along X differences of 1 per step 1, along Y of 1 per step 0.5.
  field->SetOnGetHeight([](float x, float y, float& z, TVector4f&, TTexPoint&) { z = x + 2 * y; });
  const std::vector<grt::TBlock> blocks = Build(*field);
  ASSERT_EQ(blocks.size(), 2u);
  // Strip vertices alternate: newer row, older row. Expected raw normals
  // (nx, ny, 1) before normalising: nx is -1 at the row ends and -2 inside;
  // ny is -2 on the first and last row and -4 on the middle one.
  const auto expect = [](const grt::TPoint& n, float nx, float ny) {
    // The raw normal is scaled to length 1. For (-1, -4, 1) the length is sqrt(18), about 4.243,
    // so the x sent is about -0.236.
    const float length = std::sqrt(nx * nx + ny * ny + 1);
    EXPECT_NEAR(n[0], nx / length, 1e-6);
    EXPECT_NEAR(n[1], ny / length, 1e-6);
    EXPECT_NEAR(n[2], 1 / length, 1e-6);
  };
  const std::vector<grt::TPoint>& first = blocks[0].normals;
  ASSERT_EQ(first.size(), 6u);
  expect(first[1], -1, -2);  // row y = 0, x = 0
  expect(first[3], -2, -2);  // row y = 0, x = 1
  // On the middle row z differs by 1 towards each neighbour; each difference is divided by the
  // step 0.5 and the two are added: 2 + 2 = 4, negated.
  expect(first[0], -1, -4);  // row y = 0.5, x = 0
  expect(first[2], -2, -4);  // row y = 0.5, x = 1
  const std::vector<grt::TPoint>& last = blocks[1].normals;
  expect(last[4], -1, -2);  // row y = 1, x = 2
  EXPECT_EQ(field->TriangleCount(), 2 * (2 * 3 - 2));
}

TEST_F(GraphDraw, HeightSourcesColoursAndTextureCoordinatesFollowTheOptions) {
  auto* field = Add<TGLHeightField>();
  grt::SetScale(*field->XSamplingScale(), 0, 1, 0, 1);
  grt::SetScale(*field->YSamplingScale(), 0, 1, 0, 1);
  TObject* sender = nullptr;
  // This form of the handler also receives the field itself. The texture point arrives already
  // filled in: T is 1 on the row y = 1 and doubles to 2, while on y = 0 it stays 0.
  field->SetOnGetHeight2([&](TObject* s, float x, float, float& z, TVector4f& color, TTexPoint& tex) {
    sender = s;
    z = 3;
    color = TVector4f{{{x, 0.5f, 0.25f, 1}}};
    tex.T *= 2;
  });
  field->SetColorMode(hfcmDiffuse);
  // The set replaces the default options, so the field is one-sided here.
  field->SetOptions(THeightFieldOptions{hfoTextureCoordinates});
  field->Material()->SetPolygonMode(pmLines);
  TGLStateCache& states = context->GLStates();
  // Switched on beforehand so that the one-sided build can be seen to leave culling alone.
  states.Enable(stCullFace);
  std::vector<grt::TBlock> blocks = Build(*field);
  EXPECT_EQ(sender, field);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].vertices[0], (grt::TPoint{0, 1, 3}));
  // Both rows are sent at each x, so each colour, which depends only on x, appears twice in a row.
  EXPECT_EQ(blocks[0].colors,
            (std::vector<std::string>{"glColor4fv((0, 0.5, 0.25, 1))", "glColor4fv((0, 0.5, 0.25, 1))",
                                      "glColor4fv((1, 0.5, 0.25, 1))", "glColor4fv((1, 0.5, 0.25, 1))"}));
  EXPECT_EQ(blocks[0].texCoords, (std::vector<std::string>{"glTexCoord2fv((0, 2))", "glTexCoord2fv((0, 0))",
                                                           "glTexCoord2fv((1, 2))", "glTexCoord2fv((1, 0))"}));
  EXPECT_EQ(gl.CallsOf("glColorMaterial"), std::vector<std::string>{"glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE)"});
  EXPECT_TRUE(states.States().Contains(stColorMaterial));
  // The expected values equal OpenGL's own material defaults; back and front are both sampled.
  const TVector4f ambient = states.GetMaterialAmbient(cmBack);
  EXPECT_EQ(ambient.X, 0.2f);
  EXPECT_EQ(states.GetMaterialDiffuse(cmFront).Y, 0.8f);
  EXPECT_EQ(states.GetMaterialSpecular(cmFront).X, 0.0f);
  EXPECT_TRUE(states.States().Contains(stCullFace)) << "one-sided: culling left as it was";
  // The material asks for lines, but a one-sided build does not apply its polygon mode. The
  // two-sided build below does.
  EXPECT_EQ(states.PolygonMode(), pmFill);

  field->SetOptions(THeightFieldOptions{hfoTwoSided});
  // Only the state the build leaves behind matters here, so its blocks are ignored.
  Build(*field);
  EXPECT_FALSE(states.States().Contains(stCullFace));
  EXPECT_EQ(states.PolygonMode(), pmLines);

  // OnGetHeight wins over OnGetHeight2; Assign copies OnGetHeight, the scales
  // and the options.
  field->SetOnGetHeight([](float, float, float& z, TVector4f&, TTexPoint&) { z = -7; });
  auto* copy = Add<TGLHeightField>();
  copy->Assign(field);
  EXPECT_EQ(copy->Options(), THeightFieldOptions{hfoTwoSided});
  EXPECT_EQ(copy->ColorMode(), hfcmDiffuse);
  EXPECT_EQ(copy->XSamplingScale()->Max(), 1.0f);
  blocks = Build(*copy);
  ASSERT_EQ(blocks.size(), 1u);
  // The other handler writes 3, so -7 shows that the copy uses the copied OnGetHeight.
  EXPECT_EQ(blocks[0].vertices[0][2], -7.0f);
}

TEST_F(GraphDraw, ARowWithMoreValuesThanMaxStepCountPlusOneIsDrawnWhole) {
  auto* field = Add<TGLHeightField>();
  grt::SetScale(*field->XSamplingScale(), 0, 300, 0, 0.01f);
  grt::SetScale(*field->YSamplingScale(), 0, 1, 0, 1);
  // 300 / 0.01 gives 30000 steps, hence 30001 values by calculation.
  ASSERT_EQ(field->XSamplingScale()->MaxStepCount() + 1, 30001);
  // The values the single-precision loop takes, counted here on their own.
  size_t taken = 0;
  float lastX = 0;
  // The sum must be built up in single precision as here. Rounding makes it fall behind the exact
  // multiples by more than a step, so one more value fits below 300 than MaxStepCount() + 1
  // predicts. Computing index * step would hide that.
  for (float x = 0; x <= 300.0f; x += 0.01f) {
    ++taken;
    lastX = x;
  }
  ASSERT_EQ(taken, 30002u);
  const std::vector<grt::TBlock> blocks = Build(*field);
  ASSERT_EQ(blocks.size(), 1u);
  // A row buffer sized by MaxStepCount() + 1 would be one value short; the strip must carry both
  // rows at all 30002 values.
  ASSERT_EQ(blocks[0].vertices.size(), 2 * taken);
  EXPECT_EQ(blocks[0].vertices.back()[0], lastX);
  EXPECT_EQ(field->TriangleCount(), int32_t(taken - 1) * 2);
}

TEST(GraphScene, TheGridAndHeightFieldAreFoundByNameAndStoreTheirScales) {
  SceneUnitInitialization();
  GraphUnitInitialization();
  // The second call checks that registering the same classes again does no harm.
  GraphUnitInitialization();
  EXPECT_EQ(FindSceneClass(QStringLiteral("TGLXYZGrid")), &TGLXYZGrid::StaticClass());
  EXPECT_EQ(FindSceneClass(QStringLiteral("TGLHeightField")), &TGLHeightField::StaticClass());
  TComponent form(nullptr);
  auto* scene = new TGLStage(&form);
  auto* grid = new TGLXYZGrid(&form);
  grt::SetScale(*grid->XSamplingScale(), -1, 1, -1, 0.25f);
  grid->SetParts(TXYZGridParts{gpY, gpZ});
  grid->SetLinesStyle(glsLine);
  // The order of the AddChild calls fixes the indices used after loading: the grid is child 0, the
  // field child 1.
  scene->Objects()->AddChild(grid);
  auto* field = new TGLHeightField(&form);
  field->SetColorMode(hfcmAmbientAndDiffuse);
  field->YSamplingScale()->SetMax(4);
  scene->Objects()->AddChild(field);
  TMemoryStream stream;
  scene->SaveToStream(stream);

  // Loading goes into a new stage under its own form, so the values checked come from the stream
  // or from constructor defaults, not from the first objects.
  TComponent otherForm(nullptr);
  auto* copy = new TGLStage(&otherForm);
  // Saving leaves the position behind the written data, so it must go back to the start before
  // loading.
  stream.SetPosition(0);
  copy->LoadFromStream(stream);
  // The cast gives null if the child was not recreated as this class, which the assertion catches
  // before the pointer is used.
  auto* readGrid = dynamic_cast<TGLXYZGrid*>(copy->Objects()->Children(0));
  ASSERT_NE(readGrid, nullptr);
  EXPECT_EQ(readGrid->XSamplingScale()->Min(), -1.0f);
  EXPECT_EQ(readGrid->XSamplingScale()->Max(), 1.0f);
  EXPECT_EQ(readGrid->XSamplingScale()->Origin(), -1.0f);
  EXPECT_EQ(readGrid->XSamplingScale()->Step(), 0.25f);
  // This step was not changed before saving, so the default has to come back; the same holds for
  // the field's options below.
  EXPECT_EQ(readGrid->YSamplingScale()->Step(), 0.1f);
  EXPECT_EQ(readGrid->Parts(), (TXYZGridParts{gpY, gpZ}));
  EXPECT_EQ(readGrid->LinesStyle(), glsLine);
  auto* readField = dynamic_cast<TGLHeightField*>(copy->Objects()->Children(1));
  ASSERT_NE(readField, nullptr);
  EXPECT_EQ(readField->ColorMode(), hfcmAmbientAndDiffuse);
  EXPECT_EQ(readField->YSamplingScale()->Max(), 4.0f);
  EXPECT_EQ(readField->Options(), THeightFieldOptions{hfoTwoSided});
}
