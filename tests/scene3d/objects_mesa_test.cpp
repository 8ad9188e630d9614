// The basic objects drawn by Mesa in a 200 x 100 memory buffer, probed with
// GetPixelColor: a plane textured red left and blue right inside its screen
// rectangle, culled from behind, and the error picture with the rest of the
// scene when its picture file is damaged; a sprite that stays a screen-aligned square
// facing the camera wherever it orbits, mirrored and turned; lines of a
// given width, and a NURBS curve drawn by GLU itself. Runs on Mesa's
// surfaceless EGL platform; without it these tests fail.

#include "engine3d/engine_units.h"
#include "engine3d/gl_image.h"
#include "engine3d/material.h"
#include "engine3d/texture.h"
#include "engine3d/texture_images.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/png_image.h"
#include "platform/ui/component.h"
#include "scene3d/camera.h"
#include "scene3d/lines.h"
#include "scene3d/objects.h"
#include "scene3d/stage.h"
#include "scene3d/stage_buffer.h"
#include "tests/engine3d/working_engine_log.h"
#include "tests/scene3d/scene_test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace objects_mesa_test {

constexpr int kWidth = 200;
constexpr int kHeight = 100;
constexpr TColor kGrey = 0x404040;  // r + g * 256 + b * 65536
constexpr TColor kRed = 0x0000FF;
constexpr TColor kBlue = 0xFF0000;

// A picture of two pixels: red on the left, blue on the right.
std::unique_ptr<TBitmap> RedBluePicture() {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(2, 1);
  uint8_t* line = bitmap->ScanLine(0);
  const uint8_t bgr[6] = {0, 0, 255, 255, 0, 0};
  for (int i = 0; i < 6; ++i) line[i] = bgr[i];
  return bitmap;
}

// Unlit, showing the red/blue picture as it is, back faces culled.
void UseRedBlueTexture(TGLMaterial& material) {
  material.SetMaterialOptions({moNoLighting});
  material.SetFaceCulling(fcCull);
  TGLTexture& texture = material.Texture();
  texture.Assign(RedBluePicture().get());
  texture.SetMinFilter(miNearest);
  texture.SetMagFilter(maNearest);
  texture.SetTextureMode(tmReplace);
  texture.SetDisabled(false);
}

// Writes the 64 x 64 RGB picture (rows bottom up, as a texture holds them) as
// a PNG file (rows top down).
void SavePng(const QString& name, const uint8_t* rgb) {
  TPngImage png;
  png.CreateBlank(COLOR_RGB, 8, 64, 64);
  for (int line = 0; line < 64; ++line) {
    const uint8_t* row = rgb + size_t(63 - line) * 64 * 3;
    uint8_t* out = png.ScanLine(line);  // blue, green, red
    for (int x = 0; x < 64; ++x) {
      out[x * 3] = row[x * 3 + 2];
      out[x * 3 + 1] = row[x * 3 + 1];
      out[x * 3 + 2] = row[x * 3];
    }
  }
  png.SaveToFile(name);
}

// The bounding box of the pixels that are not the background, in
// GetPixelColor coordinates (top-left origin); Left > Right when none.
struct TBox {
  int Left = kWidth, Top = kHeight, Right = -1, Bottom = -1;
  int Width() const { return Right - Left + 1; }
  int Height() const { return Bottom - Top + 1; }
};

// A scene with a perspective camera at distance 10 aimed at the origin, and a
// 200 x 100 grey memory buffer.
class MesaObjects : public scene3d_test_support::TMesaStageTest {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartEngine());
    ObjectsUnitInitialization();
    MakeStage(true, 10.0f);
    MakeBuffer(kGrey, true);
    OpenBuffer(kWidth, kHeight);
  }
  void TearDown() override {
    StopStage();
    SetEngineLog(std::move(previousLog));
  }
  template <class T>
  T* Add() {
    auto* object = new T(form.get());
    scene->Objects()->AddChild(object);
    return object;
  }
  TBox Covered() {
    TBox box;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (buffer->GetPixelColor(x, y) != kGrey) {
          box.Left = std::min(box.Left, x);
          box.Right = std::max(box.Right, x);
          box.Top = std::min(box.Top, y);
          box.Bottom = std::max(box.Bottom, y);
        }
    return box;
  }
  // Pixels of the colour in one column.
  int CountInColumn(int x, TColor colour) {
    int count = 0;
    for (int y = 0; y < kHeight; ++y) count += buffer->GetPixelColor(x, y) == colour ? 1 : 0;
    return count;
  }
};

}  // namespace objects_mesa_test

namespace omt = objects_mesa_test;
using omt::MesaObjects;

TEST_F(MesaObjects, ATexturedPlaneShowsItsPictureInsideItsScreenRectangleAndIsCulledFromBehind) {
  auto* plane = Add<TGLPlane>();
  plane->SetWidth(4);
  plane->SetHeight(2);
  omt::UseRedBlueTexture(*plane->Material());
  buffer->Render();

  const TRect rect = plane->ScreenRect(buffer.get());
  // Window coordinates count y from the bottom; the probes from the top.
  const int top = omt::kHeight - rect.Bottom, bottom = omt::kHeight - rect.Top;
  const int middle = (top + bottom) / 2;
  ASSERT_LT(rect.Left + 4, 100);
  ASSERT_GT(rect.Right - 4, 100);
  EXPECT_NEAR(rect.Left + rect.Right, omt::kWidth, 1) << "centred";
  EXPECT_NEAR((rect.Right - rect.Left) / 2.0, rect.Bottom - rect.Top, 2) << "twice as wide as high";
  EXPECT_EQ(buffer->GetPixelColor(rect.Left + 2, middle), omt::kRed);
  EXPECT_EQ(buffer->GetPixelColor(rect.Right - 2, middle), omt::kBlue);
  EXPECT_EQ(buffer->GetPixelColor(rect.Left + 2, top + 2), omt::kRed);
  EXPECT_EQ(buffer->GetPixelColor(rect.Right - 2, bottom - 2), omt::kBlue);
  // The rectangle encloses everything the plane covers.
  const omt::TBox box = Covered();
  EXPECT_GE(box.Left, rect.Left - 1);
  EXPECT_LE(box.Right, rect.Right + 1);
  EXPECT_GE(box.Top, top - 1);
  EXPECT_LE(box.Bottom, bottom + 1);
  EXPECT_GT(box.Width(), rect.Right - rect.Left - 3);
  EXPECT_EQ(buffer->GetPixelColor(rect.Left - 3, middle), omt::kGrey);
  EXPECT_EQ(buffer->GetPixelColor(rect.Right + 3, middle), omt::kGrey);

  // From behind only the back face shows, and it is culled.
  camera->Position()->SetPoint(0, 0, -10);
  buffer->Render();
  EXPECT_EQ(Covered().Right, -1) << "nothing but the background";
}

TEST_F(MesaObjects, ADamagedPictureBehindATexturedPlaneShowsTheErrorPictureAndTheRestOfTheScene) {
  // The error picture saved as a good PNG, a PNG cut off in its pixel data,
  // and a plain green PNG.
  TGLImage errorImage;
  errorImage.SetErrorImage();
  ASSERT_EQ(errorImage.Width(), 64);
  const QString errorPng = folder.path() + "/error.png", damagedPng = folder.path() + "/damaged.png",
                greenPng = folder.path() + "/green.png";
  omt::SavePng(errorPng, errorImage.Data());
  const std::vector<uint8_t> green = [] {
    std::vector<uint8_t> rgb(64 * 64 * 3, 0);
    for (size_t i = 1; i < rgb.size(); i += 3) rgb[i] = 255;
    return rgb;
  }();
  omt::SavePng(greenPng, green.data());
  {
    QFile good(errorPng), damaged(damagedPng);
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray bytes = good.readAll();
    ASSERT_GT(bytes.size(), 100);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(bytes.left(bytes.size() / 2));
  }

  // The plane with the picture file on the left, first in the order; a plane
  // with the red/blue picture on the right.
  auto* pictured = Add<TGLPlane>();
  pictured->SetWidth(2);
  pictured->SetHeight(2);
  pictured->Position()->SetPoint(-1.3f, 0, 0);
  TGLMaterial& material = *pictured->Material();
  material.SetMaterialOptions({moNoLighting});
  TGLTexture& texture = material.Texture();
  texture.SetImageClassName(QStringLiteral("TGLPicFileImage"));
  auto* image = static_cast<TGLPicFileImage*>(texture.Image());
  texture.SetMinFilter(miNearest);
  texture.SetMagFilter(maNearest);
  texture.SetTextureMode(tmReplace);
  texture.SetDisabled(false);
  auto* redBlue = Add<TGLPlane>();
  redBlue->SetWidth(2);
  redBlue->SetHeight(1);
  redBlue->Position()->SetPoint(1.3f, 0, 0);
  omt::UseRedBlueTexture(*redBlue->Material());

  const auto frame = [this] {
    std::unique_ptr<TGLImage> shot(buffer->CreateSnapShot());
    return std::vector<uint8_t>(shot->Data(), shot->Data() + size_t(shot->Width()) * shot->Height() * 4);
  };
  image->SetPictureFileName(damagedPng);
  buffer->Render();
  const std::vector<uint8_t> damagedFrame = frame();
  QFile log(folder.path() + "/engine.log");
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains("TGLPicFileImage: can't read picture " + damagedPng));
  // The plane behind it is drawn.
  const TRect right = redBlue->ScreenRect(buffer.get());
  const int middle = omt::kHeight - (right.Top + right.Bottom) / 2;
  EXPECT_EQ(buffer->GetPixelColor(right.Left + 2, middle), omt::kRed);
  EXPECT_EQ(buffer->GetPixelColor(right.Right - 2, middle), omt::kBlue);
  // The damaged picture's plane shows the error picture in several colours.
  const TRect left = pictured->ScreenRect(buffer.get());
  ASSERT_GT(left.Right - left.Left, 20);
  std::vector<TColor> colours;
  for (int x = left.Left + 2; x < left.Right - 2; ++x) {
    const TColor c = buffer->GetPixelColor(x, omt::kHeight - (left.Top + left.Bottom) / 2);
    EXPECT_NE(c, omt::kGrey) << x;
    if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
  }
  EXPECT_GE(colours.size(), 2u);

  // A good file of the error picture draws the same frame.
  image->SetPictureFileName(errorPng);
  buffer->Render();
  EXPECT_TRUE(frame() == damagedFrame);

  // The damaged file is read again once the image changes back to it, and a
  // good picture after it shows.
  image->SetPictureFileName(damagedPng);
  buffer->Render();
  EXPECT_TRUE(frame() == damagedFrame);
  image->SetPictureFileName(greenPng);
  buffer->Render();
  EXPECT_EQ(buffer->GetPixelColor((left.Left + left.Right) / 2, omt::kHeight - (left.Top + left.Bottom) / 2),
            TColor{0x00FF00});
  EXPECT_EQ(buffer->GetPixelColor(right.Left + 2, middle), omt::kRed);
}

TEST_F(MesaObjects, ASpriteStaysAScreenAlignedSquareFacingTheOrbitingCamera) {
  auto* sprite = Add<TGLSprite>();
  sprite->SetSquareSize(2);
  omt::UseRedBlueTexture(*sprite->Material());
  int firstSide = 0;
  for (const float degrees : {0.0f, 50.0f, 130.0f, 250.0f}) {
    SCOPED_TRACE(degrees);
    const float a = degrees * 3.14159265f / 180;
    camera->Position()->SetPoint(10 * std::sin(a), 4, 10 * std::cos(a));
    buffer->Render();
    const omt::TBox box = Covered();
    ASSERT_GT(box.Width(), 4);
    EXPECT_NEAR(box.Width(), box.Height(), 1) << "a square";
    if (firstSide == 0) firstSide = box.Width();
    EXPECT_NEAR(box.Width(), firstSide, 1) << "of the same size from every side";
    // Screen-aligned: its corners are covered, red on the left, blue on the right.
    EXPECT_EQ(buffer->GetPixelColor(box.Left + 1, box.Top + 1), omt::kRed);
    EXPECT_EQ(buffer->GetPixelColor(box.Left + 1, box.Bottom - 1), omt::kRed);
    EXPECT_EQ(buffer->GetPixelColor(box.Right - 1, box.Top + 1), omt::kBlue);
    EXPECT_EQ(buffer->GetPixelColor(box.Right - 1, box.Bottom - 1), omt::kBlue);
  }

  camera->Position()->SetPoint(0, 0, 10);
  sprite->SetMirrorU(true);
  buffer->Render();
  omt::TBox box = Covered();
  EXPECT_EQ(buffer->GetPixelColor(box.Left + 1, (box.Top + box.Bottom) / 2), omt::kBlue) << "mirrored";
  EXPECT_EQ(buffer->GetPixelColor(box.Right - 1, (box.Top + box.Bottom) / 2), omt::kRed);

  sprite->SetMirrorU(false);
  sprite->SetRotation(90);
  buffer->Render();
  box = Covered();
  const int centreX = (box.Left + box.Right) / 2;
  EXPECT_EQ(buffer->GetPixelColor(centreX, box.Bottom - 1), omt::kRed) << "turned a quarter: left went down";
  EXPECT_EQ(buffer->GetPixelColor(centreX, box.Top + 1), omt::kBlue);
}

TEST_F(MesaObjects, ALineColoursThePixelsItCrossesAsWideAsItsWidth) {
  auto* lines = Add<TGLLines>();
  lines->SetNodesAspect(lnaInvisible);
  lines->SetSplineMode(lsmSegments);
  lines->AddNode(-3, 0, 0);
  lines->AddNode(3, 0, 0);
  lines->LineColor()->SetColor(1, 0, 0, 1);
  for (const int width : {1, 3}) {
    SCOPED_TRACE(width);
    lines->SetLineWidth(static_cast<float>(width));
    buffer->Render();
    EXPECT_EQ(CountInColumn(100, omt::kRed), width);
    EXPECT_EQ(CountInColumn(80, omt::kRed), width);
    EXPECT_EQ(Covered().Height(), width) << "nothing else is drawn";
  }
}

TEST_F(MesaObjects, GLUDrawsALinearNURBSCurveBetweenTheNodes) {
  auto* lines = Add<TGLLines>();
  lines->SetNodesAspect(lnaInvisible);
  lines->SetSplineMode(lsmNURBSCurve);
  lines->SetNURBSOrder(2);
  for (const float knot : {0.0f, 0.0f, 1.0f, 1.0f}) lines->NURBSKnots()->Add(knot);
  lines->AddNode(-3, 0, 0);
  lines->AddNode(3, 0, 0);
  lines->LineColor()->SetColor(1, 0, 0, 1);
  const int32_t errorsBefore = GetEngineLog()->LogKindCount(lkError);
  buffer->Render();
  const omt::TBox box = Covered();
  EXPECT_EQ(box.Height(), 1);
  EXPECT_GT(box.Width(), 60) << "the curve spans the nodes";
  EXPECT_EQ(CountInColumn(100, omt::kRed), 1);
  EXPECT_EQ(GetEngineLog()->LogKindCount(lkError), errorsBefore);
}
