// A scene of what the start-up makes available, drawn by Mesa in a memory
// buffer and saved as a PNG file: a camera, a light, a plane textured red on
// the left and blue on the right, a lit green sphere, a line of yellow
// extruded text and a magenta arrow, each made from its class name. The file
// read back shows each object inside the screen box the camera projects it to,
// and nowhere else. Runs on Mesa's surfaceless EGL
// platform; without it these tests fail.

#include "engine3d/engine_units.h"
#include "engine3d/material.h"
#include "engine3d/texture.h"
#include "platform/rtl/streams.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/component.h"
#include "platform/ui/png_image.h"
#include "scene3d/basic_shapes.h"
#include "scene3d/camera.h"
#include "scene3d/custom_scene_object.h"
#include "scene3d/font_manager.h"
#include "scene3d/light_source.h"
#include "scene3d/objects.h"
#include "scene3d/scene_classes.h"
#include "scene3d/scene_units.h"
#include "scene3d/space_text.h"
#include "scene3d/stage.h"
#include "scene3d/stage_buffer.h"
#include "tests/engine3d/working_engine_log.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace scene_units_mesa_test {

constexpr int kWidth = 240;
constexpr int kHeight = 160;

// A picture of two pixels: red on the left, blue on the right.
std::unique_ptr<TBitmap> RedBluePicture() {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(2, 1);
  uint8_t* line = bitmap->ScanLine(0);
  const uint8_t bgr[6] = {0, 0, 255, 255, 0, 0};
  std::copy(bgr, bgr + 6, line);
  return bitmap;
}

// Colour classes of the probes, from a 0x00BBGGRR colour.
int Red(TColor c) { return static_cast<int>(c & 0xFF); }
int Green(TColor c) { return static_cast<int>((c >> 8) & 0xFF); }
int Blue(TColor c) { return static_cast<int>((c >> 16) & 0xFF); }
bool IsRed(TColor c) { return Red(c) > 150 && Green(c) < 80 && Blue(c) < 80; }
bool IsBlue(TColor c) { return Blue(c) > 150 && Red(c) < 80 && Green(c) < 80; }
bool IsGreen(TColor c) { return Green(c) > 60 && Red(c) * 2 < Green(c) && Blue(c) * 2 < Green(c); }
bool IsYellow(TColor c) { return Red(c) > 150 && Green(c) > 150 && Blue(c) < 80; }
bool IsMagenta(TColor c) { return Red(c) > 150 && Blue(c) > 150 && Green(c) < 80; }

// A screen rectangle in picture coordinates (top row 0), bounds included.
struct TScreenBox {
  int Left = kWidth, Top = kHeight, Right = -1, Bottom = -1;
  bool Contains(int x, int y) const { return x >= Left && x <= Right && y >= Top && y <= Bottom; }
  int MiddleX() const { return (Left + Right) / 2; }
};

// What a probe found of one colour: pixels inside the object's box (each half
// apart) and outside it.
struct TFound {
  int LeftHalf = 0, RightHalf = 0, Outside = 0;
  int Inside() const { return LeftHalf + RightHalf; }
};

TFound Find(const TPngImage& picture, const TScreenBox& box, const std::function<bool(TColor)>& isColour) {
  TFound found;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) {
      if (!isColour(picture.Pixels(x, y))) continue;
      if (!box.Contains(x, y))
        ++found.Outside;
      else if (x <= box.MiddleX())
        ++found.LeftHalf;
      else
        ++found.RightHalf;
    }
  return found;
}

// A camera at (0, 0, 30) aimed at the origin, a white light behind it, and a
// 240 x 160 black memory buffer: the view about 19 units across at the
// origin's depth.
class MesaStartedScene : public ::testing::Test {
protected:
  void SetUp() override {
    EngineShutdown();
    EngineStartup();
    SceneGraphStartup();
    ASSERT_TRUE(folder.isValid());
    previousLog = engine_test_support::InstallWorkingEngineLog(folder.path());
    form = std::make_unique<TComponent>(nullptr);
    scene = new TGLStage(form.get());
    auto* target = Add(QStringLiteral("TGLDummyCube"));
    auto* camera = static_cast<TGLCamera*>(Add(QStringLiteral("TGLCamera")));
    camera->Position()->SetPoint(0, 0, 30);
    camera->SetTargetObject(target);
    Add(QStringLiteral("TGLLightSource"))->Position()->SetPoint(0, 0, 40);
    buffer = std::make_unique<TGLStageBuffer>(form.get());
    buffer->SetBackgroundColor(0x000000);
    buffer->SetCamera(camera);
    buffer->Resize(0, 0, kWidth, kHeight);
    buffer->CreateRC(nullptr, true, 1);
  }
  void TearDown() override {
    buffer.reset();
    form.reset();
    FreeFontManager();
    EngineShutdown();
    SetEngineLog(std::move(previousLog));
  }

  // An object of the class the scene classes know by that name, in the scene.
  TGLBaseSceneObject* Add(const QString& className) {
    const auto* sceneClass = dynamic_cast<const TGLSceneObjectClass*>(FindSceneClass(className));
    EXPECT_NE(sceneClass, nullptr) << className.toStdString();
    if (sceneClass == nullptr) throw std::runtime_error("no scene class " + className.toStdString());
    TGLBaseSceneObject* object = sceneClass->Create(form.get());
    scene->Objects()->AddChild(object);
    return object;
  }
  // Placed at (x, y, 0) in a material of one colour, unlit unless lit is set.
  TGLCustomSceneObject* AddPlaced(const QString& className, float x, float y) {
    auto* object = dynamic_cast<TGLCustomSceneObject*>(Add(className));
    EXPECT_NE(object, nullptr) << className.toStdString();
    if (object == nullptr) throw std::runtime_error("not a material object: " + className.toStdString());
    object->Position()->SetPoint(x, y, 0);
    return object;
  }
  static void Colour(TGLCustomSceneObject& object, float r, float g, float b, bool lit) {
    if (!lit) object.Material()->SetMaterialOptions({moNoLighting});
    object.Material()->FrontProperties().Diffuse().SetColor(r, g, b, 1);
  }

  // The plane, the sphere and the text every test here draws.
  void AddPlaneSphereAndText() {
    auto* plane = static_cast<TGLPlane*>(AddPlaced(QStringLiteral("TGLPlane"), -5, 2.5f));
    plane->SetWidth(4);
    plane->SetHeight(2);
    TGLTexture& texture = plane->Material()->Texture();
    plane->Material()->SetMaterialOptions({moNoLighting});
    texture.Assign(RedBluePicture().get());
    texture.SetMinFilter(miNearest);
    texture.SetMagFilter(maNearest);
    texture.SetTextureMode(tmReplace);
    texture.SetDisabled(false);
    boxes["plane"] = Box({-5, 2.5f, 0}, {2, 1, 0});

    auto* sphere = static_cast<TGLSphere*>(AddPlaced(QStringLiteral("TGLSphere"), 5, 2.5f));
    sphere->SetRadius(1.5f);
    Colour(*sphere, 0, 1, 0, true);
    boxes["sphere"] = Box({5, 2.5f, 0}, {1.5f, 1.5f, 1.5f});

    auto* text = static_cast<TGLSpaceText*>(AddPlaced(QStringLiteral("TGLSpaceText"), -4, -3.5f));
    text->SetText(QStringLiteral("HI"));
    text->SetExtrusion(0.2f);
    text->Adjust()->SetHorz(haCenter);
    text->Adjust()->SetVert(vaCenter);
    text->Scale()->SetVector(3, 3, 3);
    Colour(*text, 1, 1, 0, false);
    // Two capitals 0.7 em high, together under 1.5 em wide, three units an em
    // (room left for where the layout puts the line's middle).
    boxes["text"] = Box({-4, -3.5f, 0}, {2.25f, 1.6f, 0.6f});
  }

  // The screen box of a world box (centre and half sizes), a pixel wider on
  // every side.
  TScreenBox Box(TVector3f centre, TVector3f half) {
    TScreenBox box;
    for (int sx : {-1, 1})
      for (int sy : {-1, 1})
        for (int sz : {-1, 1}) {
          const TVector3f corner{{{centre.X + sx * half.X, centre.Y + sy * half.Y, centre.Z + sz * half.Z}}};
          const TVector3f window = buffer->WorldToScreen(corner);
          const int x = static_cast<int>(std::floor(window.X));
          const int row = kHeight - 1 - static_cast<int>(std::floor(window.Y));
          box.Left = std::min(box.Left, x - 1);
          box.Right = std::max(box.Right, x + 1);
          box.Top = std::min(box.Top, row - 1);
          box.Bottom = std::max(box.Bottom, row + 1);
        }
    return box;
  }

  // The magenta pixels in the picture's column of a world point.
  int MagentaInColumn(const TPngImage& picture, TVector3f point) {
    const int x = static_cast<int>(std::floor(buffer->WorldToScreen(point).X));
    int count = 0;
    for (int y = 0; y < picture.Height(); ++y) count += IsMagenta(picture.Pixels(x, y)) ? 1 : 0;
    return count;
  }

  // Renders, saves the frame as a PNG file and reads the file back.
  TPngImage RenderedPng() {
    buffer->Render();
    std::unique_ptr<TBitmap> frame(buffer->CreateSnapShotBitmap());
    const QString path = QDir(folder.path()).filePath(QStringLiteral("scene.png"));
    {
      TPngImage png;
      png.Assign(*frame);
      TFileStream file(path, fmCreate);
      png.SaveToStream(file);
    }
    QFile saved(path);
    EXPECT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.read(8).startsWith("\x89PNG\r\n\x1a\n")) << "a PNG file";
    TPngImage read;
    TFileStream file(path, fmOpenRead);
    read.LoadFromStream(file);
    EXPECT_EQ(read.Width(), kWidth);
    EXPECT_EQ(read.Height(), kHeight);
    return read;
  }

  QTemporaryDir folder;
  std::unique_ptr<TLogSession> previousLog;
  std::unique_ptr<TComponent> form;
  TGLStage* scene = nullptr;
  std::unique_ptr<TGLStageBuffer> buffer;
  std::map<std::string, TScreenBox> boxes;
};

}  // namespace scene_units_mesa_test

namespace sumt = scene_units_mesa_test;
using sumt::MesaStartedScene;

TEST_F(MesaStartedScene, ASavedPictureShowsEachObjectWhereTheCameraPutsIt) {
  AddPlaneSphereAndText();
  const TPngImage picture = RenderedPng();

  const sumt::TScreenBox& plane = boxes["plane"];
  const sumt::TFound red = sumt::Find(picture, plane, sumt::IsRed);
  const sumt::TFound blue = sumt::Find(picture, plane, sumt::IsBlue);
  // 4 x 2 units: about 48 x 24 pixels, half of them of each colour.
  EXPECT_GT(red.LeftHalf, 400);
  EXPECT_GT(blue.RightHalf, 400);
  EXPECT_LT(red.RightHalf, 30) << "red on the left only";
  EXPECT_LT(blue.LeftHalf, 30) << "blue on the right only";
  EXPECT_EQ(red.Outside + blue.Outside, 0);

  const sumt::TFound green = sumt::Find(picture, boxes["sphere"], sumt::IsGreen);
  // A disc of radius 1.5 units, 18 pixels: about 1000 pixels; the lit side
  // towards the light and camera is bright.
  EXPECT_GT(green.Inside(), 700);
  EXPECT_EQ(green.Outside, 0);
  const sumt::TScreenBox& sphere = boxes["sphere"];
  EXPECT_GT(sumt::Green(picture.Pixels(sphere.MiddleX(), (sphere.Top + sphere.Bottom) / 2)), 150);

  // The letters' strokes, about a tenth of an em wide.
  const sumt::TFound yellow = sumt::Find(picture, boxes["text"], sumt::IsYellow);
  EXPECT_GT(yellow.Inside(), 150);
  EXPECT_GT(yellow.LeftHalf, 40);
  EXPECT_GT(yellow.RightHalf, 40);
  EXPECT_EQ(yellow.Outside, 0);

  // Between the objects the background shows.
  EXPECT_EQ(picture.Pixels(sumt::kWidth / 2, sumt::kHeight / 2), TColor{0});
  EXPECT_EQ(picture.Pixels(sumt::kWidth / 2, 5), TColor{0});
}

// With an arrow created by name: a magenta arrow pointing to +x, its shaft two
// units long about its place and its head stacked on beyond, shows there with
// its head on the right, the other objects as before.
TEST_F(MesaStartedScene, AnArrowBesideTheOtherObjectsShowsWhereTheCameraPutsIt) {
  AddPlaneSphereAndText();
  auto* arrow = AddPlaced(QStringLiteral("TGLArrowLine"), 5, -3.5f);
  arrow->Direction()->SetVector(1, 0, 0);
  arrow->Scale()->SetVector(2, 2, 2);
  Colour(*arrow, 1, 0, 1, false);
  boxes["arrow"] = Box({5.5f, -3.5f, 0}, {1.6f, 0.5f, 0.5f});
  const TPngImage picture = RenderedPng();

  const sumt::TFound magenta = sumt::Find(picture, boxes["arrow"], sumt::IsMagenta);
  EXPECT_GT(magenta.Inside(), 50);
  // Across the head's base (0.8 units) the arrow is twice as high as across
  // the shaft (0.4 units).
  const int shaft = MagentaInColumn(picture, {4.4f, -3.5f, 0});
  const int head = MagentaInColumn(picture, {6.1f, -3.5f, 0});
  EXPECT_GE(shaft, 3);
  EXPECT_GE(head, shaft + 3);
  EXPECT_EQ(magenta.Outside, 0);
  EXPECT_GT(sumt::Find(picture, boxes["plane"], sumt::IsRed).LeftHalf, 400);
  EXPECT_GT(sumt::Find(picture, boxes["sphere"], sumt::IsGreen).Inside(), 700);
  EXPECT_GT(sumt::Find(picture, boxes["text"], sumt::IsYellow).Inside(), 150);
}
