// A skinned in-scene panel drawn by Mesa into a scene buffer: the pixels it
// covers, read back from the top-left corner, at the screen's DPI and at twice
// that through a bitmap render. Runs on Mesa's surfaceless EGL platform;
// without it these tests fail.

#include "engine3d/engine_units.h"
#include "engine3d/material.h"
#include "engine3d/texture.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/component.h"
#include "scene3d/camera.h"
#include "scene3d/gui/gui_controls_base.h"
#include "scene3d/gui/gui_layout.h"
#include "scene3d/stage.h"
#include "scene3d/stage_buffer.h"
#include "tests/engine3d/working_engine_log.h"
#include "tests/scene3d/scene_test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <string>

namespace gui_panel_mesa_test {

constexpr int kWidth = 200;
constexpr int kHeight = 100;
constexpr TColor kBlueBackground = 0xFF0000;  // r + g * 256 + b * 65536
constexpr TColor kRed = 0x0000FF;

std::unique_ptr<TBitmap> RedPicture() {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf32bit);
  bitmap->SetSize(4, 4);
  for (int y = 0; y < 4; ++y) {
    uint8_t* line = bitmap->ScanLine(y);
    for (int x = 0; x < 4; ++x) {
      line[x * 4] = 0;
      line[x * 4 + 1] = 0;
      line[x * 4 + 2] = 255;
      line[x * 4 + 3] = 255;
    }
  }
  return bitmap;
}

// A scene with a camera, a 200 x 100 buffer with a blue background, and a
// panel at (10, 20), 40 x 20, skinned by one red centre element.
class MesaGuiPanel : public scene3d_test_support::TMesaStageTest {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartEngine());
    MakeStage(false, 10.0f);

    layout = new TGLGuiLayout(form.get());
    TGLMaterial& material = *layout->Material();
    material.SetMaterialOptions({moNoLighting});
    TGLTexture& texture = material.Texture();
    texture.Assign(RedPicture().get());
    texture.SetTextureMode(tmReplace);
    texture.SetMinFilter(miNearest);
    texture.SetMagFilter(maNearest);
    texture.SetDisabled(false);
    TGLGuiComponent* skin = layout->GuiComponents()->Add();
    skin->SetName(QStringLiteral("Panel"));
    TGLGuiElement* centre = skin->Elements()->Add();
    centre->BottomRight()->SetPoint2D(4, 4);
    centre->SetAlign(GLAlCenter);

    panel = new TGLPanel(form.get());
    panel->Position()->SetPoint(10, 20, 0);
    panel->SetWidth(40);
    panel->SetHeight(20);
    panel->SetGuiLayoutName(QStringLiteral("Panel"));
    panel->SetGuiLayout(layout);
    scene->Objects()->AddChild(panel);

    MakeBuffer(kBlueBackground, true);
    OpenBuffer(kWidth, kHeight);
  }
  void TearDown() override {
    StopStage();
  }

  TGLGuiLayout* layout = nullptr;
  TGLPanel* panel = nullptr;
};

// Pixels inside [left, right) x [top, bottom) must be red, the ring of pixels
// just outside the background; what differs, as text.
template <class ColourAt>
std::string Mismatches(ColourAt colourAt, int left, int top, int right, int bottom, TColor background) {
  std::string out;
  auto check = [&](int x, int y, TColor expected) {
    const TColor seen = colourAt(x, y);
    if (seen != expected) out += "(" + std::to_string(x) + "," + std::to_string(y) + ")=" + std::to_string(seen) + " ";
  };
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) check(x, y, kRed);
  for (int x = left - 1; x <= right; ++x) {
    check(x, top - 1, background);
    check(x, bottom, background);
  }
  for (int y = top; y < bottom; ++y) {
    check(left - 1, y, background);
    check(right, y, background);
  }
  return out;
}

TEST_F(MesaGuiPanel, ThePanelCoversItsPixelsFromTheTopLeftCorner) {
  buffer->Render();
  EXPECT_EQ(Mismatches([this](int x, int y) { return buffer->GetPixelColor(x, y); }, 10, 20, 50, 40,
                       kBlueBackground),
            "");
  // Moved by its pending move at the next DoChanges.
  panel->MoveGUI(30, 5);
  panel->DoChanges();
  buffer->Render();
  EXPECT_EQ(Mismatches([this](int x, int y) { return buffer->GetPixelColor(x, y); }, 40, 25, 80, 45,
                       kBlueBackground),
            "");
}

TEST_F(MesaGuiPanel, AtTwiceTheScreensDpiThePanelIsTwiceAsFarAndTwiceAsLarge) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf32bit);
  bitmap.SetSize(2 * kWidth, 2 * kHeight);
  buffer->RenderToBitmap(&bitmap, 192);
  auto colourAt = [&bitmap](int x, int y) {
    const uint8_t* p = bitmap.ScanLine(y) + x * 4;
    return static_cast<TColor>(p[2] | (p[1] << 8) | (p[0] << 16));
  };
  EXPECT_EQ(Mismatches(colourAt, 20, 40, 100, 80, kBlueBackground), "");
}

}  // namespace gui_panel_mesa_test
