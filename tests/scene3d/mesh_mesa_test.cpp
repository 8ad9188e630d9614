// Meshes drawn by Mesa in a memory context, as the 3D view draws a GPS wall:
// textured quads with colours, normals and texture points in their records
// (vmVNCT, normals computed for counter-clockwise fronts) show the picture's
// columns in order from the front and mirrored from behind, and the draw
// leaves no client array enabled. Runs on Mesa's surfaceless EGL platform;
// without it these tests fail.

#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/gl_win32_context.h"
#include "engine3d/material.h"
#include "engine3d/render_context_info.h"
#include "engine3d/texture.h"
#include "engine3d/transformation.h"
#include "engine3d/vector_geometry.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/component.h"
#include "scene3d/mesh.h"
#include "scene3d/stage.h"
#include "tests/scene3d/scene_test_support.h"
#include "tests/engine3d/working_engine_log.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <array>
#include <memory>
#include <vector>

namespace mesh_mesa_test {

constexpr int kSize = 40;
using TRgba = std::array<uint8_t, 4>;
constexpr TRgba kClear{30, 60, 90, 255};
// The picture's four columns, left to right.
constexpr std::array<TRgba, 4> kColumns{{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}}};

std::unique_ptr<TBitmap> ColumnPicture() {
  constexpr int kPicture = 32;
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf32bit);
  bitmap->SetSize(kPicture, kPicture);
  for (int y = 0; y < kPicture; ++y) {
    uint8_t* line = bitmap->ScanLine(y);
    for (int x = 0; x < kPicture; ++x) {
      const TRgba& c = kColumns[size_t(x / (kPicture / 4))];
      line[x * 4] = c[2];
      line[x * 4 + 1] = c[1];
      line[x * 4 + 2] = c[0];
      line[x * 4 + 3] = 255;
    }
  }
  return bitmap;
}

class MesaMesh : public scene3d_test_support::TMemoryStageTest {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartMemoryStage(kSize));
    wall = new TGLMesh(&form);
    scene->Objects()->AddChild(wall);
  }
  // Two quads side by side over x, y in [-2, 2] at z = 0, wound
  // counter-clockwise seen from +z, the picture stretched over both.
  void BuildWall() {
    TVertexList& list = *wall->Vertices();
    list.Clear();
    const TVector4f white{{{1, 1, 1, 1}}};
    for (float x0 : {-2.0f, 0.0f}) {
      const float x1 = x0 + 2;
      const float corners[4][2] = {{x0, -2}, {x1, -2}, {x1, 2}, {x0, 2}};
      for (const auto& c : corners)
        list.AddVertex(TVector3f{{{c[0], c[1], 0}}}, TVector3f{{{0, 0, 0}}}, white,
                       TTexPoint{(c[0] + 2) / 4, (c[1] + 2) / 4});
    }
    wall->SetMode(mmQuads);
    wall->SetVertexMode(vmVNCT);
    wall->CalcNormals(fwCounterClockWise);
    TGLMaterial& material = *wall->Material();
    material.SetMaterialOptions({moNoLighting});
    TGLTexture& texture = material.Texture();
    texture.Assign(ColumnPicture().get());
    texture.SetTextureMode(tmReplace);
    texture.SetMinFilter(miNearest);
    texture.SetMagFilter(maNearest);
    texture.SetDisabled(false);
  }
  // The scene through a parallel projection four units wide, the camera
  // looking down -z; RGBA pixels, bottom row first.
  std::vector<uint8_t> Render() {
    TMatrix4f projection;
    MakeScalingMatrix(TVector3f{{{0.5f, 0.5f, -0.1f}}}, projection);
    TGLExtensionsAndEntryPoints& gl = DrawStage(kSize, kClear, projection);
    std::vector<uint8_t> pixels = ReadFrame(kSize);
    for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY})
      EXPECT_FALSE(gl.IsEnabled(array)) << "client array " << array << " left enabled";
    context->Deactivate();
    return pixels;
  }
  static TRgba At(const std::vector<uint8_t>& pixels, int x, int y) {
    const uint8_t* p = &pixels[(size_t(y) * kSize + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  // Pixels whose colour is not the column's at their x (column 3 - k when
  // mirrored).
  static int WrongColumns(const std::vector<uint8_t>& pixels, bool mirrored) {
    int wrong = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const int column = x / (kSize / 4);
        if (At(pixels, x, y) != kColumns[size_t(mirrored ? 3 - column : column)]) ++wrong;
      }
    return wrong;
  }

  TGLMesh* wall = nullptr;
};

}  // namespace mesh_mesa_test

namespace mmt = mesh_mesa_test;
using mmt::MesaMesh;

TEST_F(MesaMesh, ATexturedWallShowsThePictureColumnsInOrderFromTheFrontAndMirroredFromBehind) {
  BuildWall();
  const std::vector<uint8_t> front = Render();
  EXPECT_EQ(At(front, 5, 20), mmt::kColumns[0]);
  EXPECT_EQ(At(front, 35, 20), mmt::kColumns[3]);
  EXPECT_EQ(WrongColumns(front, false), 0);
  EXPECT_EQ(WrongColumns(Render(), false), 0) << "replayed from its list";

  wall->SetTurnAngle(180);
  const std::vector<uint8_t> behind = Render();
  EXPECT_EQ(At(behind, 5, 20), mmt::kColumns[3]);
  EXPECT_EQ(WrongColumns(behind, true), 0);
}

TEST_F(MesaMesh, WithBackFacesCulledTheWallShowsOnlyFromItsFront) {
  BuildWall();
  wall->Material()->SetFaceCulling(fcCull);
  EXPECT_EQ(WrongColumns(Render(), false), 0);
  wall->SetTurnAngle(180);
  const std::vector<uint8_t> behind = Render();
  int cleared = 0;
  for (int y = 0; y < mmt::kSize; ++y)
    for (int x = 0; x < mmt::kSize; ++x) cleared += At(behind, x, y) == mmt::kClear;
  EXPECT_EQ(cleared, mmt::kSize * mmt::kSize);
}
