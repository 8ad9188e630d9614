// An arrow line drawn by the system's GLU and a grid wall drawn as line
// strips, rendered by Mesa through a scene buffer: the arrow shows along its
// shaft and at its head and not beyond its tip; the grid's lines cover the
// lattice points and leave the cells between them clear; lines and points of
// no width read from a stream draw one pixel wide. Runs on Mesa's surfaceless
// EGL platform; without it these tests fail.

#include "engine3d/engine_units.h"
#include "engine3d/material.h"
#include "platform/rtl/streams.h"
#include "platform/ui/component.h"
#include "scene3d/camera.h"
#include "scene3d/geometry_objects.h"
#include "scene3d/graph.h"
#include "scene3d/lines.h"
#include "scene3d/objects.h"
#include "scene3d/stage.h"
#include "scene3d/stage_buffer.h"
#include "tests/engine3d/working_engine_log.h"
#include "tests/scene3d/scene_test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace geometry_graph_mesa_test {

constexpr int kSize = 200;
constexpr TColor kBlue = 0xFF0000;  // r + g * 256 + b * 65536

int Red(TColor c) { return static_cast<int>(c & 0xFF); }
int Green(TColor c) { return static_cast<int>((c >> 8) & 0xFF); }
int Blue(TColor c) { return static_cast<int>((c >> 16) & 0xFF); }
bool IsRed(TColor c) { return Red(c) > 180 && Green(c) < 80 && Blue(c) < 80; }

class MesaQuadricsAndGrids : public scene3d_test_support::TMesaStageTest {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartEngine());
    MakeStage(true, std::nullopt);
    MakeBuffer(kBlue, false);
    OpenBuffer(kSize, kSize);
  }
  void TearDown() override {
    StopStage();
  }
  void LookFrom(float x, float y, float z) {
    camera->Position()->SetPoint(x, y, z);
    camera->SetTargetObject(target);
  }
  // The last frame, row by row.
  std::vector<TColor> Frame() {
    std::vector<TColor> pixels;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) pixels.push_back(buffer->GetPixelColor(x, y));
    return pixels;
  }
  // The colour the last frame shows where the world point landed.
  TColor At(float x, float y, float z) {
    const TVector3f screen = buffer->WorldToScreen(TVector3f{{{x, y, z}}});
    return buffer->GetPixelColor(static_cast<int>(screen.X), kSize - 1 - static_cast<int>(screen.Y));
  }
};

}  // namespace geometry_graph_mesa_test

namespace ggmt = geometry_graph_mesa_test;
using ggmt::MesaQuadricsAndGrids;

TEST_F(MesaQuadricsAndGrids, AnArrowAlongZSeenFromTheSideShowsItsShaftAndHeadButNothingBeyondTheTip) {
  auto* arrow = new TGLArrowLine(form.get());
  scene->Objects()->AddChild(arrow);
  TGLMaterial& material = *arrow->Material();
  material.SetMaterialOptions({moNoLighting});
  material.FrontProperties().Diffuse().SetColor(1, 0, 0, 1);
  arrow->SetHeight(2);  // the line from z = -1 to 1, the head from 1 to 1.5
  LookFrom(10, 0, 0);
  buffer->Render();
  const struct {
    const char* name;
    float z;
    bool red;
  } probes[] = {{"shaft middle", 0, true},
                {"shaft near its start", -0.9f, true},
                {"head", 1.2f, true},
                {"beyond the tip", 1.7f, false},
                {"before the line", -1.4f, false}};
  for (const auto& p : probes) {
    const TColor c = At(0, 0, p.z);
    EXPECT_EQ(ggmt::IsRed(c), p.red) << p.name << " " << std::hex << c;
    if (!p.red) {
      EXPECT_EQ(c, ggmt::kBlue) << p.name;
    }
  }
  // The head is wider than the shaft: red beside the shaft's radius at the
  // head's base, background there beside the shaft.
  EXPECT_TRUE(ggmt::IsRed(At(0, 0.15f, 1.05f)));
  EXPECT_EQ(At(0, 0.15f, 0), ggmt::kBlue);
}

TEST_F(MesaQuadricsAndGrids, AGridWallCoversItsLatticePointsAndLeavesTheCellsClear) {
  auto* grid = new TGLXYZGrid(form.get());
  scene->Objects()->AddChild(grid);
  grid->LineColor()->SetColor(1, 0, 0, 1);
  grid->SetLineWidth(3);
  for (TGLSamplingScale* scale : {grid->XSamplingScale(), grid->YSamplingScale()}) {
    scale->SetMin(-3);
    scale->SetMax(3);
    scale->SetOrigin(-3);
    scale->SetStep(1);
  }
  LookFrom(0, 0, 16);
  buffer->Render();
  for (int i = -2; i <= 2; ++i)
    for (int j = -2; j <= 2; ++j) {
      SCOPED_TRACE(testing::Message() << i << ", " << j);
      EXPECT_TRUE(ggmt::IsRed(At(float(i), float(j), 0))) << std::hex << At(float(i), float(j), 0);
      // Half a step along a line is on it; the cell centre is not.
      if (i < 2) {
        EXPECT_TRUE(ggmt::IsRed(At(i + 0.5f, float(j), 0))) << "a line along X";
      }
      if (j < 2) {
        EXPECT_TRUE(ggmt::IsRed(At(float(i), j + 0.5f, 0))) << "a line along Y";
      }
      if (i < 2 && j < 2) {
        EXPECT_EQ(At(i + 0.5f, j + 0.5f, 0), ggmt::kBlue);
      }
    }
  EXPECT_EQ(At(3.5f, 0, 0), ggmt::kBlue) << "beyond the grid";
}

TEST_F(MesaQuadricsAndGrids, LinesAndPointsOfNoWidthReadFromAStreamDrawOnePixelWide) {
  // The camera looks down -z without a target: the scene must read back
  // whole, and an empty object has no class to be read as.
  camera->SetName(QStringLiteral("Camera1"));
  target->Free();
  camera->Position()->SetPoint(0, 0, 16);
  camera->Direction()->SetVector(0, 0, -1);
  // The buffer finds its camera again in what the scene read by the name
  // the camera had when the buffer took it.
  buffer->SetCamera(nullptr);
  buffer->SetCamera(camera);
  auto* grid = new TGLXYZGrid(form.get());
  grid->SetName(QStringLiteral("Grid"));
  scene->Objects()->AddChild(grid);
  grid->LineColor()->SetColor(1, 0, 0, 1);
  for (TGLSamplingScale* scale : {grid->XSamplingScale(), grid->YSamplingScale()}) {
    scale->SetMin(-3);
    scale->SetMax(3);
    scale->SetOrigin(-3);
    scale->SetStep(1);
  }
  auto* lines = new TGLLines(form.get());
  lines->SetName(QStringLiteral("Lines"));
  scene->Objects()->AddChild(lines);
  lines->LineColor()->SetColor(0, 1, 0, 1);
  lines->SetNodesAspect(lnaInvisible);
  lines->AddNode(-3, -2.5f, 0.1f);
  lines->AddNode(3, 2.2f, 0.1f);
  auto* points = new TGLPoints(form.get());
  points->SetName(QStringLiteral("Points"));
  scene->Objects()->AddChild(points);
  points->Position()->SetPoint(2.5f, -1.5f, 0.2f);  // its one point at its origin

  // What one pixel wide shows.
  buffer->Render();
  const std::vector<TColor> thin = Frame();
  int red = 0, green = 0, white = 0;
  for (const TColor c : thin) {
    red += ggmt::IsRed(c);
    green += ggmt::Green(c) > 180 && ggmt::Red(c) < 80;
    white += c == 0xFFFFFF;
  }
  EXPECT_GT(red, 500);
  EXPECT_GT(green, 100);
  EXPECT_GE(white, 1);

  grid->SetLineWidth(0);
  lines->SetLineWidth(-2);
  points->SetSize(0);
  TMemoryStream saved;
  scene->SaveToStream(saved);
  saved.SetPosition(0);
  scene->LoadFromStream(saved);
  ASSERT_NE(scene->FindSceneObject(QStringLiteral("Grid")), grid) << "the scene holds what it read";
  EXPECT_EQ(dynamic_cast<TGLXYZGrid&>(*scene->FindSceneObject(QStringLiteral("Grid"))).LineWidth(), 0);
  EXPECT_EQ(dynamic_cast<TGLLines&>(*scene->FindSceneObject(QStringLiteral("Lines"))).LineWidth(), -2);
  EXPECT_EQ(dynamic_cast<TGLPoints&>(*scene->FindSceneObject(QStringLiteral("Points"))).Size(), 0);

  ASSERT_NO_THROW(buffer->Render());
  EXPECT_TRUE(Frame() == thin) << "the frame of one pixel wide lines and points";
  EXPECT_NO_THROW(buffer->Render()) << "the next frame too";
}
