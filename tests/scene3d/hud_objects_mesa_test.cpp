// HUD sprites and texts drawn by Mesa through a scene buffer: the sprite's
// pixels at 96 and 192 DPI, a text placed in fractions of the viewport that
// stays centred when the viewer changes size, and a text that follows its
// point across the screen when the camera moves. Runs on Mesa's surfaceless
// EGL platform; without it these tests fail.

#include "engine3d/engine_units.h"
#include "engine3d/gl_context.h"
#include "engine3d/material.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/component.h"
#include "platform/ui/graphics.h"
#include "scene3d/camera.h"
#include "scene3d/hud_objects.h"
#include "scene3d/stage.h"
#include "scene3d/stage_buffer.h"
#include "scene3d/windows_bitmap_font.h"
#include "tests/engine3d/working_engine_log.h"
#include "tests/scene3d/scene_test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace hud_objects_mesa_test {

// The bright pixels' extent, from the top-left.
struct TExtent {
  // The extremes start inverted, so the first Add sets all four sides. Until then left and top
  // hold 1 << 30 and right and bottom -1, so read the sides only once Empty() is false.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  int count = 0;
  bool Empty() const { return count == 0; }
  // Right is the last pixel inside, so one is added to reach its outer edge: left 2 and right 17
  // give (2 + 17 + 1) / 2 = 10.
  float CentreX() const { return (static_cast<float>(left) + static_cast<float>(right) + 1) / 2; }
  float CentreY() const { return (static_cast<float>(top) + static_cast<float>(bottom) + 1) / 2; }
  void Add(int x, int y) {
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
    ++count;
  }
};

// Fixture with a perspective on real pixels: tests draw into the viewer or into a bitmap, then
// measure what was lit as a TExtent. The stage's background must stay darker than both thresholds
// below.
class MesaHud : public scene3d_test_support::TMesaStageTest {
protected:
  void SetUp() override {
    // StartEngine can fail fatally, and the macro then leaves SetUp before a stage is made on a
    // missing context.
    ASSERT_NO_FATAL_FAILURE(StartEngine());
    MakeStage(true, 10.0f);
    font = new TGLWindowsBitmapFont(form.get());
    TFont face;
    face.SetName(QStringLiteral("Liberation Sans"));
    face.SetSize(12);
    font->SetFont(&face);
    MakeBuffer(0, false);
  }
  void TearDown() override {
    StopStage();
  }
  // Gives the buffer a context of the wanted size. A test may call it again for another size, so a
  // context from an earlier call is destroyed before the buffer is resized.
  void MakeViewer(int width, int height) {
    if (buffer->RCInstantiated()) buffer->DestroyRC();
    buffer->Resize(0, 0, width, height);
    buffer->CreateRC(nullptr, true, 1);
  }
  // The extent of the pixels brighter than half in every channel.
  TExtent BrightInViewer() {
    TExtent extent;
    for (int y = 0; y < buffer->Height(); ++y)
      for (int x = 0; x < buffer->Width(); ++x) {
        const TColor c = buffer->GetPixelColor(x, y);
        // All three channels must exceed 128, so coloured or faint edge pixels are not counted,
        // nor is a grey of exactly 128.
        if ((c & 0xFF) > 128 && ((c >> 8) & 0xFF) > 128 && ((c >> 16) & 0xFF) > 128) extent.Add(x, y);
      }
    return extent;
  }
  // Measures a rendered bitmap. The row is stepped four bytes a pixel, so the bitmap must be
  // pf32bit; the fourth byte is ignored. The three colour bytes are tested alike, so their order
  // does not matter.
  static TExtent WhiteInBitmap(TBitmap& bitmap) {
    TExtent extent;
    for (int y = 0; y < bitmap.Height(); ++y) {
      const uint8_t* row = bitmap.ScanLine(y);
      for (int x = 0; x < bitmap.Width(); ++x)
        if (row[x * 4] > 200 && row[x * 4 + 1] > 200 && row[x * 4 + 2] > 200) extent.Add(x, y);
    }
    return extent;
  }

  TGLWindowsBitmapFont* font = nullptr;
};

}  // namespace hud_objects_mesa_test

namespace hmt = hud_objects_mesa_test;
using hmt::MesaHud;

// The sprite keeps its default size of 16, and its position is its centre. At 96 DPI it runs from
// 10 - 8 = 2 to 10 + 8 - 1 = 17 across, and from 12 to 27 down. At 192 DPI the centre moves to
// (20, 40) and the half size to 16, giving 4 to 35 and 24 to 55.
TEST_F(MesaHud, ASpriteCoversItsPixelsScaledByTheDpiAroundItsScaledPosition) {
  MakeViewer(64, 64);
  auto* sprite = new TGLHUDSprite(form.get());
  scene->Objects()->AddChild(sprite);
  // Full white, so that the sprite's pixels pass the threshold of 200 in WhiteInBitmap.
  sprite->Material()->FrontProperties().Diffuse().SetColor(1, 1, 1, 1);
  sprite->Position()->SetPoint(10, 20, 0);
  struct Case {
    int dpi;
    std::array<int, 4> extent;  // left, top, right, bottom, inclusive
  };
  for (const Case& c : {Case{96, {2, 12, 17, 27}}, Case{192, {4, 24, 35, 55}}}) {
    SCOPED_TRACE(c.dpi);
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(128, 128);
    buffer->RenderToBitmap(&bitmap, c.dpi);
    const hmt::TExtent white = hmt::MesaHud::WhiteInBitmap(bitmap);
    EXPECT_EQ((std::array<int, 4>{white.left, white.top, white.right, white.bottom}), c.extent);
    // The extent is inclusive, hence the added one: 17 - 2 + 1 = 16. The count must then be 16 *
    // 16 = 256, so a hole inside the square fails even when its extent is right.
    const int side = c.extent[2] - c.extent[0] + 1;
    EXPECT_EQ(white.count, side * side) << "a full square";
  }
}

TEST_F(MesaHud, ATextInFractionsOfTheViewportStaysCentredWhenTheViewerChangesSize) {
  auto* text = new TGLResolutionIndependantHUDText(form.get());
  scene->Objects()->AddChild(text);
  text->SetBitmapFont(font);
  text->SetText(QStringLiteral("HH"));
  text->SetAlignment(taCenter);
  text->SetLayout(tlCenter);
  // Fractions, not pixels: 0.5 is pixel 128 of a width of 256 and pixel 200 of a width of 400.
  text->Position()->SetPoint(0.5f, 0.5f, 0);
  std::vector<std::array<float, 2>> offsets;
  for (const auto& size : {std::array<int, 2>{256, 256}, std::array<int, 2>{400, 200}}) {
    SCOPED_TRACE(size[0]);
    MakeViewer(size[0], size[1]);
    buffer->Render();
    const hmt::TExtent drawn = BrightInViewer();
    ASSERT_FALSE(drawn.Empty());
    EXPECT_LT(drawn.right - drawn.left, 40) << "one short line of text";
    // The glyphs need not fill their cell evenly, so the drawn centre may lie a little off the
    // viewer's middle. That offset is kept for each size and must come out the same for both.
    const float dx = drawn.CentreX() - static_cast<float>(size[0]) / 2;
    const float dy = drawn.CentreY() - static_cast<float>(size[1]) / 2;
    EXPECT_LE(std::fabs(dx), 2.0f);
    EXPECT_LE(std::fabs(dy), 5.0f);
    offsets.push_back({dx, dy});
  }
  EXPECT_NEAR(offsets[0][0], offsets[1][0], 1.0f);
  EXPECT_NEAR(offsets[0][1], offsets[1][1], 1.0f);
}

TEST_F(MesaHud, AnAbsoluteTextFollowsItsPointWhenTheCameraMoves) {
  MakeViewer(200, 200);
  auto* text = new TGLAbsoluteHUDText(form.get());
  scene->Objects()->AddChild(text);
  text->SetBitmapFont(font);
  text->SetText(QStringLiteral("H"));
  text->SetAlignment(taCenter);
  text->SetLayout(tlCenter);
  text->Position()->SetPoint(1, 0.5f, 0);
  std::vector<std::array<float, 2>> offsets, points;
  // The camera halves its distance from 10 to 5, which pushes a point beside the view axis further
  // from the middle of the screen.
  for (const auto& place : {std::array<float, 3>{0, 0, 10}, std::array<float, 3>{0, 0, 5}}) {
    SCOPED_TRACE(place[0]);
    camera->Position()->SetPoint(place[0], place[1], place[2]);
    buffer->Render();
    const TVector3f screen = buffer->WorldToScreen(TVector3f{{{1, 0.5f, 0}}});
    // WorldToScreen counts Y from the bottom while the extent counts rows from the top, so Y is
    // taken from the height: 120 in a viewer of 200 becomes 80.
    const float x = screen.X, y = static_cast<float>(buffer->Height()) - screen.Y;
    const hmt::TExtent drawn = BrightInViewer();
    ASSERT_FALSE(drawn.Empty());
    EXPECT_LE(std::fabs(drawn.CentreX() - x), 2.0f);
    EXPECT_LE(std::fabs(drawn.CentreY() - y), 5.0f);
    offsets.push_back({drawn.CentreX() - x, drawn.CentreY() - y});
    points.push_back({x, y});
  }
  // Guards the checks on the offsets: if the point hardly moved, a text that ignored the camera
  // would pass them too.
  EXPECT_GT(std::hypot(points[1][0] - points[0][0], points[1][1] - points[0][1]), 20.0f)
      << "the camera's move shifts the point on the screen";
  EXPECT_NEAR(offsets[0][0], offsets[1][0], 1.0f);
  EXPECT_NEAR(offsets[0][1], offsets[1][1], 1.0f);
}

TEST_F(MesaHud, ATextAtTwiceTheDpiIsTwiceAsFarFromTheCornerAndTwiceAsLarge) {
  MakeViewer(64, 64);
  auto* text = new TGLHUDText(form.get());
  scene->Objects()->AddChild(text);
  text->SetBitmapFont(font);
  text->SetText(QStringLiteral("HH"));
  text->Position()->SetPoint(10, 20, 0);
  std::vector<hmt::TExtent> drawn;
  for (const int dpi : {96, 192}) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(128, 128);
    buffer->RenderToBitmap(&bitmap, dpi);
    drawn.push_back(hmt::MesaHud::WhiteInBitmap(bitmap));
    // Stops before the sums below, where an empty extent would make 2 * plain.left overflow an
    // int.
    ASSERT_FALSE(drawn.back().Empty()) << dpi;
  }
  const hmt::TExtent& plain = drawn[0];
  const hmt::TExtent& twice = drawn[1];
  // Left-justified from the top: the glyphs start just right of and below
  // the text's position.
  EXPECT_GE(plain.left, 10);
  EXPECT_LE(plain.left, 14);
  EXPECT_GE(plain.top, 20);
  EXPECT_LE(plain.top, 26);
  EXPECT_NEAR(twice.left, 2 * plain.left, 2);
  EXPECT_NEAR(twice.top, 2 * plain.top, 2);
  // Sizes are inclusive, so one is added before doubling: a text 15 pixels wide at 96 DPI must be
  // 28 to 32 wide at 192. The slack of 2 leaves room for the rounding of glyph edges.
  EXPECT_NEAR(twice.right - twice.left + 1, 2 * (plain.right - plain.left + 1), 2);
  EXPECT_NEAR(twice.bottom - twice.top + 1, 2 * (plain.bottom - plain.top + 1), 2);
}
