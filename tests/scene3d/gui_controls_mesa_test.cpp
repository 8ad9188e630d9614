// Concrete in-scene controls drawn by Mesa into a scene buffer and read back:
// a button's normal and pressed skins, and a custom control showing the
// bitmap its OnRender paints. Runs on Mesa's surfaceless EGL platform;
// without it these tests fail.

#include "engine3d/engine_units.h"
#include "engine3d/material.h"
#include "engine3d/texture.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/canvas.h"
#include "platform/ui/component.h"
#include "scene3d/camera.h"
#include "scene3d/gui/gui_controls.h"
#include "scene3d/gui/gui_layout.h"
#include "scene3d/stage.h"
#include "scene3d/stage_buffer.h"
#include "tests/engine3d/working_engine_log.h"
#include "tests/scene3d/scene_test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <string>

namespace gui_controls_mesa_test {

constexpr int kWidth = 200;
constexpr int kHeight = 100;
constexpr TColor kBlue = 0xFF0000;  // r + g * 256 + b * 65536
constexpr TColor kRed = 0x0000FF;
constexpr TColor kGreen = 0x00FF00;

// 4 x 4 texels: the left half red, the right half green (BGRA bytes).
std::unique_ptr<TBitmap> SkinPicture() {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf32bit);
  bitmap->SetSize(4, 4);
  for (int y = 0; y < 4; ++y) {
    uint8_t* line = bitmap->ScanLine(y);
    for (int x = 0; x < 4; ++x) {
      line[x * 4] = 0;
      line[x * 4 + 1] = x < 2 ? 0 : 255;
      line[x * 4 + 2] = x < 2 ? 255 : 0;
      line[x * 4 + 3] = 255;
    }
  }
  return bitmap;
}

void UnlitNearest(TGLMaterial& material) {
  material.SetMaterialOptions({moNoLighting});
  TGLTexture& texture = material.Texture();
  texture.SetTextureMode(tmReplace);
  texture.SetMinFilter(miNearest);
  texture.SetMagFilter(maNearest);
}

class MesaGuiControls : public scene3d_test_support::TMesaStageTest {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartEngine());
    MakeStage(false, 10.0f);

    layout = new TGLGuiLayout(form.get());
    UnlitNearest(*layout->Material());
    layout->Material()->Texture().Assign(SkinPicture().get());
    layout->Material()->Texture().SetDisabled(false);
    auto addSkin = [this](const char* name, float left) {
      TGLGuiComponent* skin = layout->GuiComponents()->Add();
      skin->SetName(QString::fromLatin1(name));
      TGLGuiElement* centre = skin->Elements()->Add();
      centre->TopLeft()->SetPoint2D(left, 0);
      centre->BottomRight()->SetPoint2D(left + 2, 4);
      centre->SetAlign(GLAlCenter);
    };
    addSkin("Normal", 0);
    addSkin("Pressed", 2);

    MakeBuffer(kBlue, true);
    OpenBuffer(kWidth, kHeight);
  }
  void TearDown() override {
    StopStage();
  }

  // What differs from `inside` in [left, right) x [top, bottom) and from the
  // background on the ring just outside, as text.
  std::string Mismatches(TColor inside, int left, int top, int right, int bottom) {
    std::string out;
    auto check = [&](int x, int y, TColor expected) {
      const TColor seen = buffer->GetPixelColor(x, y);
      if (seen != expected)
        out += "(" + std::to_string(x) + "," + std::to_string(y) + ")=" + std::to_string(seen) + " ";
    };
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) check(x, y, inside);
    for (int x = left - 1; x <= right; ++x) {
      check(x, top - 1, kBlue);
      check(x, bottom, kBlue);
    }
    for (int y = top; y < bottom; ++y) {
      check(left - 1, y, kBlue);
      check(right, y, kBlue);
    }
    return out;
  }

  TGLGuiLayout* layout = nullptr;
};

TEST_F(MesaGuiControls, APressedButtonShowsItsPressedSkin) {
  auto* button = new TGLButton(form.get());
  button->Position()->SetPoint(10, 20, 0);
  button->SetWidth(40);
  button->SetHeight(20);
  button->SetGuiLayoutName(QStringLiteral("Normal"));
  button->SetGuiLayoutNamePressed(QStringLiteral("Pressed"));
  button->SetGuiLayout(layout);
  scene->Objects()->AddChild(button);
  buffer->Render();
  EXPECT_EQ(Mismatches(kRed, 10, 20, 50, 40), "");
  button->SetPressed(true);
  buffer->Render();
  EXPECT_EQ(Mismatches(kGreen, 10, 20, 50, 40), "");
}

TEST_F(MesaGuiControls, ACustomControlShowsTheBitmapItsOnRenderPaints) {
  auto* custom = new TGLCustomControl(form.get());
  custom->Position()->SetPoint(30, 10, 0);
  custom->SetWidth(100);
  custom->SetHeight(50);
  custom->SetGuiLayout(layout);
  UnlitNearest(*custom->Material());
  custom->Bitmap()->SetPixelFormat(pf32bit);
  custom->Bitmap()->SetSize(100, 50);
  custom->OnRender = [](TGLCustomControl*, TBitmap* bitmap) {
    bitmap->Canvas()->Brush()->SetColor(kGreen);
    bitmap->Canvas()->FillRect(TRect{0, 0, bitmap->Width(), bitmap->Height()});
  };
  scene->Objects()->AddChild(custom);
  buffer->Render();
  // The 100 x 50 bitmap sits in a 128 x 64 texture: only its own pixels show.
  EXPECT_EQ(Mismatches(kGreen, 30, 10, 130, 60), "");
}

}  // namespace gui_controls_mesa_test
