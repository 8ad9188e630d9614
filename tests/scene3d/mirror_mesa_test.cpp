// Mirrors drawn by Mesa through a scene buffer with an 8-bit stencil buffer:
// a red cube in front of a mirror facing the camera shows in the mirror; the
// stencil keeps the reflection inside the mirror's rectangle; seen from behind
// only the mirror's children draw; a disk-shaped surface (drawn by GLU into
// the context) covers its disk only; clearing the mirror's depth and clipping
// at its plane let the reflection pass a wall behind it; two facing mirrors
// show each other once and the frame ends. Runs on Mesa's surfaceless EGL
// platform; without it these tests fail.

#include "engine3d/engine_units.h"
#include "engine3d/gl_context.h"
#include "engine3d/state_cache.h"
#include "platform/ui/component.h"
#include "scene3d/camera.h"
#include "scene3d/direct_objects.h"
#include "scene3d/mirror.h"
#include "scene3d/stage.h"
#include "scene3d/stage_buffer.h"
#include "tests/engine3d/working_engine_log.h"
#include "tests/scene3d/scene_test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

namespace mirror_mesa_test {

constexpr int kSize = 200;
constexpr TColor kBlue = 0xFF0000;  // r + g * 256 + b * 65536

int Red(TColor c) { return static_cast<int>(c & 0xFF); }
int Green(TColor c) { return static_cast<int>((c >> 8) & 0xFF); }
int Blue(TColor c) { return static_cast<int>((c >> 16) & 0xFF); }
bool IsRed(TColor c) { return Red(c) > 180 && Green(c) < 80 && Blue(c) < 80; }
bool IsGreen(TColor c) { return Green(c) > 180 && Red(c) < 80 && Blue(c) < 80; }

// A unit cube (or a flat square) about the local origin in one colour,
// lighting and culling off.
void DrawBox(TRenderContextInfo& rci, float r, float g, float b, bool flat) {
  rci.GLStates->Disable(stLighting);
  rci.GLStates->Disable(stCullFace);
  rci.GLStates->Disable(stBlend);
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  gl.Color3f(r, g, b);
  gl.Begin(GL_QUADS);
  const float h = 0.5f;
  for (int axis = 0; axis < 3; ++axis)
    for (const float side : {-h, h}) {
      if (flat && axis != 2) continue;
      const float z = flat ? 0.0f : side;
      const float corners[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
      for (const auto& c : corners) {
        float v[3];
        v[axis] = axis == 2 ? z : side;
        v[(axis + 1) % 3] = c[0];
        v[(axis + 2) % 3] = c[1];
        gl.Vertex3f(v[0], v[1], v[2]);
      }
      if (flat) break;
    }
  gl.End();
}

class MesaMirror : public scene3d_test_support::TMesaStageTest {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartEngine());
    MakeStage(true, 10.0f);
    cube = new TGLDirectOpenGL(form.get());
    cube->OnRender = [this](TObject*, TRenderContextInfo& rci) {
      ++cubeDraws;
      DrawBox(rci, 1, 0, 0, false);
    };
    scene->Objects()->AddChild(cube);
    mirror = new TGLMirror(form.get());
    mirror->SetWidth(4);
    mirror->SetHeight(4);
    scene->Objects()->AddChild(mirror);
    MakeBuffer(kBlue, false);
    buffer->SetContextOptions(TContextOptions(buffer->ContextOptions()).Include(roStencilBuffer));
    OpenBuffer(kSize, kSize);
  }
  void TearDown() override {
    StopStage();
  }
  // The colour the last frame shows where the world point landed.
  TColor At(float x, float y, float z) {
    const TVector3f screen = buffer->WorldToScreen(TVector3f{{{x, y, z}}});
    return buffer->GetPixelColor(static_cast<int>(screen.X), kSize - 1 - static_cast<int>(screen.Y));
  }

  TGLDirectOpenGL* cube = nullptr;
  TGLMirror* mirror = nullptr;
  int cubeDraws = 0;
};

}  // namespace mirror_mesa_test

namespace mirmt = mirror_mesa_test;
using mirmt::MesaMirror;

TEST_F(MesaMirror, TheBufferHasAnEightBitStencil) {
  buffer->RenderingContext()->Activate();
  GLint bits = 0;
  buffer->RenderingContext()->GL().GetIntegerv(GL_STENCIL_BITS, &bits);
  buffer->RenderingContext()->Deactivate();
  EXPECT_EQ(bits, 8);
}

TEST_F(MesaMirror, TheMirrorShowsTheReflectedCube) {
  // The reflection falls inside the mirror, clear of the cube itself.
  cube->Position()->SetPoint(0, 1.5f, 4);
  mirror->SetVisible(false);
  buffer->Render();
  EXPECT_EQ(At(0, 1.5f, -4), mirmt::kBlue) << "nothing there without the mirror";
  EXPECT_TRUE(mirmt::IsRed(At(0, 1.5f, 4))) << "the cube itself";
  mirror->SetVisible(true);
  for (const TMirrorOptions options : {TMirrorOptions{moUseStencil}, TMirrorOptions{},
                                       TMirrorOptions{moUseStencil, moMirrorPlaneClip, moClearZBuffer}}) {
    SCOPED_TRACE(options.Bits());
    mirror->SetMirrorOptions(options);
    buffer->Render();
    EXPECT_TRUE(mirmt::IsRed(At(0, 1.5f, -4))) << std::hex << At(0, 1.5f, -4);
    EXPECT_TRUE(mirmt::IsRed(At(0, 1.5f, 4)));
    // The translucent surface over the background inside the mirror.
    const TColor surface = At(-1.5f, -1.5f, 0);
    EXPECT_GT(mirmt::Green(surface), 10) << std::hex << surface;
    EXPECT_GT(mirmt::Blue(surface), 200);
    EXPECT_EQ(At(-2.4f, -2.4f, 0), mirmt::kBlue) << "outside the mirror";
  }
}

TEST_F(MesaMirror, TheStencilKeepsTheReflectionInsideTheMirrorsRectangle) {
  // A 2 x 2 mirror: the cube's reflection falls wholly above its top edge on
  // the screen.
  mirror->SetWidth(2);
  mirror->SetHeight(2);
  cube->Position()->SetPoint(0, 2, 4);
  struct Case {
    TMirrorOptions options;
    bool redOutside;
  };
  for (const Case& c : {Case{TMirrorOptions{moUseStencil}, false}, Case{TMirrorOptions{}, true}}) {
    SCOPED_TRACE(c.redOutside);
    mirror->SetMirrorOptions(c.options);
    buffer->Render();
    const TVector3f edge = buffer->WorldToScreen(TVector3f{{{0, 1, 0}}});
    const TVector3f lowest = buffer->WorldToScreen(TVector3f{{{0, 1.5f, -4.5f}}});
    ASSERT_GT(lowest.Y, edge.Y) << "the reflection lies outside the rectangle";
    EXPECT_EQ(mirmt::IsRed(At(0, 2, -4)), c.redOutside) << std::hex << At(0, 2, -4);
    EXPECT_EQ(At(0, 0.5f, 0) == mirmt::kBlue, false) << "the surface inside the mirror";
  }
}

TEST_F(MesaMirror, SeenFromBehindOnlyTheChildrenDraw) {
  cube->Position()->SetPoint(0, 1.5f, 4);
  auto* child = new TGLDirectOpenGL(form.get());
  child->OnRender = [](TObject*, TRenderContextInfo& rci) { mirmt::DrawBox(rci, 0, 1, 0, true); };
  mirror->AddChild(child);
  struct Case {
    float cameraZ;
    bool front;
  };
  for (const Case& c : {Case{10, true}, Case{-10, false}}) {
    SCOPED_TRACE(c.cameraZ);
    camera->Position()->SetPoint(0, 0, c.cameraZ);
    cubeDraws = 0;
    buffer->Render();
    EXPECT_TRUE(mirmt::IsGreen(At(0, 0, 0))) << "the child";
    EXPECT_EQ(cubeDraws, c.front ? 2 : 1);
    const TColor surface = At(-1.5f, -1.5f, 0);
    EXPECT_EQ(surface == mirmt::kBlue, !c.front) << std::hex << surface;
  }
}

TEST_F(MesaMirror, ADiskSurfaceCoversItsDiskOnly) {
  mirror->SetShape(msDisk);
  mirror->SetRadius(2);
  mirror->SetSlices(32);
  buffer->Render();
  EXPECT_GT(mirmt::Green(At(-1.2f, -1.2f, 0)), 10) << "inside the disk";
  EXPECT_EQ(At(-1.8f, -1.8f, 0), mirmt::kBlue) << "a corner of the square, outside the disk";
}

TEST_F(MesaMirror, TwoFacingMirrorsShowEachOtherOnceAndTheFrameEnds) {
  camera->Position()->SetPoint(0, 0, 3);
  cube->Position()->SetPoint(0, 1.5f, 1.5f);
  auto* opposite = new TGLMirror(form.get());
  opposite->SetWidth(4);
  opposite->SetHeight(4);
  opposite->Position()->SetPoint(0, 0, 6);
  opposite->Direction()->SetVector(0, 0, -1);
  scene->Objects()->AddChild(opposite);
  int firstBegins = 0, oppositeBegins = 0;
  mirror->OnBeginRenderingMirrors = [&](TObject*) { ++firstBegins; };
  opposite->OnBeginRenderingMirrors = [&](TObject*) { ++oppositeBegins; };
  buffer->Render();
  // Each mirror reflects once in the frame and once inside the other's
  // reflection; neither inside its own.
  EXPECT_EQ(firstBegins, 2);
  EXPECT_EQ(oppositeBegins, 2);
  // The cube itself, in each mirror, and in each mirror seen in the other.
  EXPECT_EQ(cubeDraws, 5);
}

TEST_F(MesaMirror, ClearingTheDepthAndClippingAtThePlaneLetTheReflectionPassAWallBehindTheMirror) {
  // A green wall behind the mirror: its depth hides the reflection unless the
  // mirror's area is cleared, and its own reflection lands in front of the
  // mirror unless the plane clips it.
  cube->Position()->SetPoint(0, 1.5f, 4);
  auto* wall = new TGLDirectOpenGL(form.get());
  wall->OnRender = [](TObject*, TRenderContextInfo& rci) { mirmt::DrawBox(rci, 0, 1, 0, true); };
  wall->Position()->SetPoint(0, 0, -1);
  wall->Scale()->SetVector(8, 8, 1);
  scene->Objects()->AddChild(wall);
  struct Case {
    TMirrorOptions options;
    bool reflectionShows;
  };
  for (const Case& c : {Case{TMirrorOptions{moUseStencil, moMirrorPlaneClip}, false},
                        Case{TMirrorOptions{moUseStencil, moClearZBuffer}, false},
                        Case{TMirrorOptions{moUseStencil, moMirrorPlaneClip, moClearZBuffer}, true}}) {
    SCOPED_TRACE(c.options.Bits());
    mirror->SetMirrorOptions(c.options);
    buffer->Render();
    const TColor seen = At(0, 1.5f, -4);
    EXPECT_EQ(mirmt::IsRed(seen), c.reflectionShows) << std::hex << seen;
    if (!c.reflectionShows) {
      EXPECT_GT(mirmt::Green(seen), 150) << std::hex << seen;
    }
    EXPECT_GT(mirmt::Green(At(-2.4f, -2.4f, 0)), 200) << "the wall beside the mirror";
  }
}
