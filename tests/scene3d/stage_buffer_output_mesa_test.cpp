// What a scene buffer rendered, read back and saved: pixels and depths,
// window <-> world conversions, the matrix stacks, driver limits, bitmaps,
// bitmap files, float dumps, snapshots and textures. The drawing runs on
// Mesa's surfaceless EGL platform; the limit of a driver without
// multitexturing is checked on the recording GL table.

#include "engine3d/cross_platform.h"
#include "engine3d/engine_units.h"
#include "engine3d/gl_context.h"
#include "engine3d/gl_image.h"
#include "engine3d/render_context_info.h"
#include "engine3d/state_cache.h"
#include "engine3d/texture.h"
#include "engine3d/texture_images.h"
#include "platform/rtl/assertions.h"
#include "platform/rtl/streams.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/component.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/message_boxes.h"
#include "scene3d/camera.h"
#include "scene3d/direct_objects.h"
#include "scene3d/stage.h"
#include "scene3d/stage_buffer.h"
#include "tests/engine3d/recording_context.h"
#include "tests/engine3d/working_engine_log.h"
#include "tests/scene3d/scene_test_support.h"
#include "tests/support/recording_gl/recording_gl.h"
#include "tests/support/patience.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace stage_buffer_output_mesa_test {

// Draws a tiny scene whose pixels are known in advance and checks what each readback route of a
// stage buffer returns for it. The cases on the fixture share one stage: set-up builds engine,
// camera, drawing object and buffer in that order, and a case may replace the object's OnRender
// handler to draw something else. Render then has to run before pixels, depths or matrices are
// read, since those describe the last frame. Cases that write files or show messages queue the
// user's answers first and inspect the recorded dialogs afterwards. The last two cases build their
// own buffer, one with no context at all.
constexpr int kWidth = 200;
constexpr int kHeight = 100;
constexpr TColor kBlueBackground = 0xFF0000;  // r + g * 256 + b * 65536
constexpr TColor kWhite = 0xFFFFFF;
// Red is the lowest byte of a TColor, whereas bitmap scan lines store B, G, R. The same red is
// therefore compared as 0, 0, 255 wherever a test looks at scan line bytes.
constexpr TColor kRed = 0x0000FF;

// One-pixel white points at GL pixels (x, y) (row 0 at the bottom) of the
// pass's viewport, drawn in normalised device coordinates so that the camera
// does not matter.
void DrawMarks(const std::vector<std::array<int, 2>>& pixels, TRenderContextInfo& rci) {
  // The size comes from the pass and not from kWidth and kHeight, because the marks are also drawn
  // into a 40 x 20 bitmap.
  const float width = static_cast<float>(rci.viewPortSize.cx);
  const float height = static_cast<float>(rci.viewPortSize.cy);
  // Lighting would alter the white set below, and a depth test could hide a mark behind something
  // drawn earlier in the pass.
  rci.GLStates->Disable(stLighting);
  rci.GLStates->Disable(stDepthTest);
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  // Both matrices are overwritten and not put back, so anything that needs the camera has to be
  // drawn before the marks.
  gl.MatrixMode(GL_PROJECTION);
  gl.LoadIdentity();
  gl.MatrixMode(GL_MODELVIEW);
  gl.LoadIdentity();
  gl.PointSize(1);
  gl.Color3f(1, 1, 1);
  gl.Begin(GL_POINTS);
  // The half pixel aims at the pixel's centre, so rounding cannot push the point into a neighbour.
  // With a width of 200, x = 0 gives 0.5 / 200 * 2 - 1 = -0.995 and x = 199 gives 0.995, which the
  // viewport maps back to 0.5 and 199.5.
  for (const auto& p : pixels)
    gl.Vertex2f((static_cast<float>(p[0]) + 0.5f) / width * 2 - 1, (static_cast<float>(p[1]) + 0.5f) / height * 2 - 1);
  gl.End();
}

// A red square 4 units across at z = 0, facing +z, lighting off.
void DrawRedSquare(TRenderContextInfo& rci) {
  // With lighting off the colour reaches the frame as exactly 1, 0, 0, which lets the tests
  // compare it for equality.
  rci.GLStates->Disable(stLighting);
  // Without culling the square shows whichever winding the pass treats as front.
  rci.GLStates->Disable(stCullFace);
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  gl.Color3f(1, 0, 0);
  gl.Begin(GL_QUADS);
  gl.Vertex3f(-2, -2, 0);
  gl.Vertex3f(2, -2, 0);
  gl.Vertex3f(2, 2, 0);
  gl.Vertex3f(-2, 2, 0);
  gl.End();
}

// A square drawn through its display list, as most scene objects draw.
class TListedSquare : public TGLBaseSceneObject {
public:
  explicit TListedSquare(TComponent* AOwner) : TGLBaseSceneObject(AOwner) {}
  static const TGLSceneObjectClass& StaticClass() {
    // The class record is built on the first call and then shared, so ClassType returns the same
    // address for each instance. It names the parent class and the function that constructs an
    // instance.
    static const TGLSceneObjectClass info("TStageBufferOutputListedSquare", &TGLBaseSceneObject::StaticClass(),
                                          &TGLSceneObjectClass::Construct<TListedSquare>);
    return info;
  }
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }
  // Emits the same square as the direct object, so a test can swap one for the other and expect
  // the same red in the middle.
  void BuildList(TRenderContextInfo& rci) override {
    ++Builds;
    DrawRedSquare(rci);
  }
  int Builds = 0;
};

// An engine, a scene with a perspective camera at (0, 0, 10) aimed at a
// target at the origin, a direct-GL object drawing the red square, and a
// 200 x 100 buffer with a blue background on a memory context.
class MesaStageBufferOutput : public scene3d_test_support::TMesaStageTest {
protected:
  void SetUp() override {
    // A failed engine start ends the set-up here, before anything is built on top of it.
    ASSERT_NO_FATAL_FAILURE(StartEngine());
    MakeStage(true, 10.0f);
    // The form is passed as owner; the fixture keeps a plain pointer so that tests can replace the
    // handler or hide the object.
    object = new TGLDirectOpenGL(form.get());
    // Besides drawing, the handler notes the resolution and draw state of the latest pass, which
    // is how the file and bitmap tests learn what kind of pass was run. A test that installs its
    // own handler loses these notes unless it records them itself.
    object->OnRender = [this](TObject*, TRenderContextInfo& rci) {
      ++renders;
      renderDPI = rci.renderDPI;
      drawState = rci.drawState;
      DrawRedSquare(rci);
    };
    scene->Objects()->AddChild(object);
    MakeBuffer(kBlueBackground, true);
    OpenBuffer(kWidth, kHeight);
  }
  void TearDown() override {
    StopStage();
  }

  // The frame as glReadPixels gives it: RGBA, bottom row first.
  std::vector<uint8_t> Frame() {
    // Four bytes a pixel make rows of 800 bytes and 80,000 bytes in all. A row length that is a
    // multiple of four also means that OpenGL's default pack alignment adds no padding.
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    // glReadPixels works on the current context, so the buffer's own is made current for the read
    // and released again afterwards.
    buffer->RenderingContext()->Activate();
    buffer->RenderingContext()->GL().ReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    buffer->RenderingContext()->Deactivate();
    return pixels;
  }
  QString Path(const QString& name) const { return QDir(folder.path()).filePath(name); }

  TGLDirectOpenGL* object = nullptr;
  int renders = 0;
  int32_t renderDPI = 0;
  // Starts as dsRendering, so a test that finds dsPrinting knows that a pass set it.
  TDrawState drawState = dsRendering;
};

// Length between the two points in x, y and z; the W of the second is ignored.
float Distance(const TVector3f& a, const TVector4f& b) {
  return std::sqrt((a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y) + (a.Z - b.Z) * (a.Z - b.Z));
}

// The marks sit at GL pixels (0, 99) and (199, 0), which are the top-left and bottom-right corners
// once rows are counted from the top.
TEST_F(MesaStageBufferOutput, PixelColoursReadFromTheTopLeftAndOutsideTheViewportReadZero) {
  object->OnRender = [](TObject*, TRenderContextInfo& rci) {
    DrawMarks({{0, kHeight - 1}, {kWidth - 1, 0}}, rci);
  };
  buffer->Render();
  struct Case {
    int x, y;
    TColor expected;
  };
  // The two unmarked corners catch a missing row flip, which would swap white and blue between the
  // corners, and (1, 1) shows that a mark covers one pixel only. Points one step outside each edge
  // must give 0, which differs from the background's 0xFF0000 and so cannot be a clamped read.
  const std::vector<Case> cases{{0, 0, kWhite},
                                {kWidth - 1, kHeight - 1, kWhite},
                                {1, 1, kBlueBackground},
                                {0, kHeight - 1, kBlueBackground},
                                {kWidth - 1, 0, kBlueBackground},
                                {-1, 0, 0},
                                {0, -1, 0},
                                {kWidth, 0, 0},
                                {0, kHeight, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(buffer->GetPixelColor(c.x, c.y), c.expected) << "(" << c.x << ", " << c.y << ")";
  EXPECT_EQ(buffer->GetPixelDepth(kWidth, 0), 0.0f);
}

TEST_F(MesaStageBufferOutput, DepthsGiveDistancesAndWindowPointsMapToTheWorldThroughTheCamera) {
  buffer->Render();
  const float nearPlane = camera->NearPlane();
  ASSERT_GT(nearPlane, 0);
  // Window depth 0 lies on the near plane and 1 on the far plane, which is the near distance plus
  // the depth of view. Perspective depth is much coarser far away, hence the wider tolerance on
  // the next line.
  EXPECT_NEAR(buffer->PixelDepthToDistance(0), nearPlane, 1e-4f);
  EXPECT_NEAR(buffer->PixelDepthToDistance(1), nearPlane + camera->DepthOfView(), 1e-2f);

  // The square faces the camera 10 units away; off the centre the distance
  // grows along the slanted ray.
  EXPECT_EQ(buffer->GetPixelColor(kWidth / 2, kHeight / 2), kRed);
  EXPECT_NEAR(buffer->PixelToDistance(kWidth / 2, kHeight / 2), 10, 0.05f);
  // Pixel (130, 70) is right of and below the centre (100, 50), so the hit has a positive x and a
  // negative y while still lying on the square at z = 0.
  const TVector3f hit = buffer->PixelRayToWorld(kWidth / 2 + 30, kHeight / 2 + 20);
  EXPECT_NEAR(hit.Z, 0, 0.05f);
  EXPECT_LT(hit.Y, -0.1f) << "a pixel below the centre shows a point below the axis";
  EXPECT_GT(hit.X, 0.1f);
  // PixelToDistance measures along the ray from the camera, not along the view axis. It has to
  // agree with the straight distance from (0, 0, 10) to the hit, which is more than 10 for an
  // off-centre pixel.
  EXPECT_NEAR(buffer->PixelToDistance(kWidth / 2 + 30, kHeight / 2 + 20),
              Distance(hit, TVector4f{{{0, 0, 10, 1}}}), 0.05f);

  // A window z of 0 means the near plane. The camera looks down -z from z = 10, so the world z is
  // 10 minus the near distance whatever x and y are; the three points check that it does not vary
  // over the window.
  for (const auto& corner : std::vector<std::array<float, 2>>{{0, 0}, {kWidth, kHeight}, {37, 81}}) {
    const TVector3f onNear = buffer->ScreenToWorld(TVector3f{{{corner[0], corner[1], 0}}});
    EXPECT_NEAR(onNear.Z, 10 - nearPlane, 1e-3f) << corner[0] << ", " << corner[1];
  }
  // The four-component overload returns a point: W comes back as 1 although 0 was passed in.
  const TVector4f onNear4 = buffer->ScreenToWorld(TVector4f{{{10, 10, 0, 0}}});
  EXPECT_EQ(onNear4.W, 1);
  const TVector3f topLeft = buffer->ScreenToWorld(0, 0);
  EXPECT_LT(topLeft.X, 0);
  EXPECT_GT(topLeft.Y, 0) << "screen y counts from the top";

  // The result is a direction, so its W is 0; through the centre it runs straight down -z.
  const TVector4f ahead = buffer->ScreenToVector(kWidth / 2, kHeight / 2);
  EXPECT_NEAR(ahead.X, 0, 1e-4f);
  EXPECT_NEAR(ahead.Y, 0, 1e-4f);
  EXPECT_LT(ahead.Z, 0);
  EXPECT_EQ(ahead.W, 0);

  const TVector3f centre = buffer->WorldToScreen(TVector3f{{{0, 0, 0}}});
  EXPECT_NEAR(centre.X, kWidth / 2.0f, 1e-3f);
  EXPECT_NEAR(centre.Y, kHeight / 2.0f, 1e-3f);
  // The reverse conversion gives window coordinates with W set to 0, even for an input W of 1.
  EXPECT_EQ(buffer->WorldToScreen(TVector4f{{{0, 0, 0, 1}}}).W, 0);
  // VectorToScreen takes an offset from the camera. From (0, 0, 10) the offset (0, 0, -10) reaches
  // the origin, so it must land on the same pixel as the origin did above.
  const TVector3f back = buffer->VectorToScreen(TVector3f{{{0, 0, -10}}});
  EXPECT_NEAR(back.X, centre.X, 1e-3f);
  EXPECT_NEAR(back.Y, centre.Y, 1e-3f);
  // Beside the camera, in the plane at right angles to its view: one pixel
  // is 100 / (focal length x max(width, height)) units.
  const float unit = 100.0f / (camera->FocalLength() * kWidth);
  struct OrthoCase {
    int x, y;
    std::array<float, 3> expected;
  };
  // Here y keeps the sign of the row offset: row 30 is 20 less than the centre row 50 and gives
  // -20 units of a pixel. ScreenToWorld differs, as its top row has a positive y. The z of 10 is
  // the camera's own.
  for (const OrthoCase& c : {OrthoCase{kWidth / 2, kHeight / 2, {0, 0, 10}},
                             OrthoCase{kWidth / 2 + 10, kHeight / 2, {10 * unit, 0, 10}},
                             OrthoCase{kWidth / 2, kHeight / 2 - 20, {0, -20 * unit, 10}}}) {
    const TVector3f beside = buffer->OrthoScreenToWorld(c.x, c.y);
    EXPECT_NEAR(beside.X, c.expected[0], 1e-5f) << c.x << ", " << c.y;
    EXPECT_NEAR(beside.Y, c.expected[1], 1e-5f) << c.x << ", " << c.y;
    EXPECT_NEAR(beside.Z, c.expected[2], 1e-5f) << c.x << ", " << c.y;
  }
  // The array overload converts in place and leaves W alone, which the odd value 7 makes visible.
  std::array<TVector4f, 2> points{TVector4f{{{0, 0, 0, 7}}}, TVector4f{{{1, 0, 0, 7}}}};
  buffer->WorldToScreen(points.data(), 2);
  EXPECT_NEAR(points[0].X, kWidth / 2.0f, 1e-3f);
  EXPECT_GT(points[1].X, points[0].X);
  EXPECT_EQ(points[1].W, 7);
}

TEST_F(MesaStageBufferOutput, ARayThroughTheCentreMeetsEachAxisPlaneAtTheTarget) {
  // The camera still aims at the origin, where the three axis planes meet, so one expected point
  // serves all of them. From (0, 0, 10) the centre ray would lie inside the XZ and YZ planes and
  // have no single crossing.
  camera->Position()->SetPoint(3, 5, 10);
  buffer->Render();
  const TVector4f centre{{{kWidth / 2.0f, kHeight / 2.0f, 0, 0}}};
  struct Case {
    const char* plane;
    // A pointer to member lets one loop run the same checks on the three plane methods, which
    // share a signature.
    bool (TGLStageBuffer::*intersect)(const TVector4f&, float, TVector4f&);
  };
  for (const Case& c : {Case{"XY", &TGLStageBuffer::ScreenVectorIntersectWithPlaneXY},
                        Case{"YZ", &TGLStageBuffer::ScreenVectorIntersectWithPlaneYZ},
                        Case{"XZ", &TGLStageBuffer::ScreenVectorIntersectWithPlaneXZ}}) {
    // Filled with 9s so that a method that reports success without writing its result fails the
    // checks below.
    TVector4f hit{{{9, 9, 9, 9}}};
    ASSERT_TRUE((buffer.get()->*c.intersect)(centre, 0, hit)) << c.plane;
    EXPECT_NEAR(hit.X, 0, 1e-3f) << c.plane;
    EXPECT_NEAR(hit.Y, 0, 1e-3f) << c.plane;
    EXPECT_NEAR(hit.Z, 0, 1e-3f) << c.plane;
    EXPECT_EQ(hit.W, 0) << c.plane;
  }
  TVector4f hit{};
  // The plane passes through (0, 1, 0) with its normal along y. The ray falls from (3, 5, 10)
  // towards the origin and crosses y = 1 four fifths of the way down. This general form returns W
  // = 1, while the axis-plane methods return 0.
  ASSERT_TRUE(buffer->ScreenVectorIntersectWithPlane(centre, TVector4f{{{0, 1, 0, 1}}}, TVector4f{{{0, 1, 0, 0}}},
                                                     hit));
  EXPECT_NEAR(hit.Y, 1, 1e-3f);
  EXPECT_EQ(hit.W, 1);
  // Looking away from a plane behind the camera misses it.
  EXPECT_FALSE(buffer->ScreenVectorIntersectWithPlaneXZ(centre, 20, hit));
}

TEST_F(MesaStageBufferOutput, PushedMatricesComeBackAtTheirPopAndAnExtraPopIsRefused) {
  buffer->Render();
  const TMatrix4f view = buffer->ViewMatrix();
  const TMatrix4f projection = buffer->ProjectionMatrix();
  // An identity matrix shifted by 5 in x cannot be mistaken for the camera's view or projection.
  TMatrix4f other = IdentityHmgMatrix;
  other.W.X = 5;
  buffer->PushViewMatrix(other);
  const TMatrix4f pushedView = buffer->ViewMatrix();
  // Bytes are compared, with no tolerance: a pop has to bring back the saved matrix itself, not
  // one worked out afresh.
  EXPECT_EQ(std::memcmp(&pushedView, &other, sizeof other), 0);
  buffer->PopViewMatrix();
  const TMatrix4f viewAfter = buffer->ViewMatrix();
  EXPECT_EQ(std::memcmp(&viewAfter, &view, sizeof view), 0);
  buffer->PushProjectionMatrix(other);
  const TMatrix4f pushedProjection = buffer->ProjectionMatrix();
  EXPECT_EQ(std::memcmp(&pushedProjection, &other, sizeof other), 0);
  buffer->PopProjectionMatrix();
  const TMatrix4f projectionAfter = buffer->ProjectionMatrix();
  EXPECT_EQ(std::memcmp(&projectionAfter, &projection, sizeof projection), 0);
  // The stack is empty again at this point. The failure line is reached only if the pop returns
  // normally, and the message check makes sure that the assertion came from this stack and not
  // from the projection one.
  try {
    buffer->PopViewMatrix();
    ADD_FAILURE() << "a pop of an empty view stack went through";
  } catch (const EAssertionFailed& error) {
    EXPECT_NE(std::string(error.what()).find("Unbalanced PopViewMatrix"), std::string::npos) << error.what();
  }
  try {
    buffer->PopProjectionMatrix();
    ADD_FAILURE() << "a pop of an empty projection stack went through";
  } catch (const EAssertionFailed& error) {
    EXPECT_NE(std::string(error.what()).find("Unbalanced PopProjectionMatrix"), std::string::npos) << error.what();
  }
  // The next frame finds the stacks balanced.
  EXPECT_NO_THROW(buffer->Render());
}

TEST_F(MesaStageBufferOutput, RenderToFileWritesABitmapFileThatAnotherReaderOpens) {
  const QString file = Path("frame.bmp");
  buffer->RenderToFile(file);
  // Saving runs a pass of its own, marked as printing, and at the buffer's own size it uses the
  // screen's resolution.
  EXPECT_EQ(drawState, dsPrinting);
  EXPECT_EQ(renderDPI, GetScreenPixelsPerInch());
  QFile written(file);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const QByteArray bytes = written.readAll();
  // A BMP file starts with a 14-byte file header and a 40-byte information header, 54 bytes in
  // total. The low byte of the bit count is at offset 28, read below.
  ASSERT_GE(bytes.size(), 54);
  EXPECT_EQ(bytes.left(2), QByteArray("BM"));
  EXPECT_EQ(static_cast<uint8_t>(bytes[28]), 24) << "bits per pixel";

  // Python's imaging library reads the file back, in a home of its own.
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  QProcess python;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("HOME", home.path());
  environment.insert("XDG_CONFIG_HOME", home.path());
  environment.insert("XDG_CACHE_HOME", home.path());
  environment.insert("PYTHONNOUSERSITE", "1");
  python.setProcessEnvironment(environment);
  // The system's interpreter, for which the imaging library is installed.
  python.start("/usr/bin/python3", {"-c",
                           "import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                           "print(im.size[0], im.size[1], im.mode, *im.convert('RGB').getpixel((100, 50)), "
                           "*im.convert('RGB').getpixel((0, 0)))",
                           file});
  // A finished process may still have failed, so the real check is the printed line that follows:
  // size, mode, the red centre pixel, then the blue corner. On a mismatch the interpreter's error
  // output is shown.
  ASSERT_TRUE(python.waitForFinished(kPatienceMs));
  EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), "200 100 RGB 255 0 0 0 0 255")
      << python.readAllStandardError().toStdString();
}

TEST_F(MesaStageBufferOutput, RenderToFileWritesNothingWhenTheUserDeclines) {
  const QString existing = Path("kept.bmp");
  {
    // The inner scope closes the file, so its three bytes are on disk before the buffer looks at
    // it.
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old");
  }
  // Answers have to be queued before the call, because the question is asked and answered inside
  // RenderToFile.
  TDialogScript::QueueAnswer(IDNO);
  buffer->RenderToFile(existing);
  auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text, "Overwrite file " + existing + "?");
  QFile kept(existing);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("old"));
  kept.close();

  // Clears what the first part recorded, so each part starts with an empty script.
  TDialogScript::Reset();
  // No list of names stands for a cancelled dialog. An empty file name makes RenderToFile ask for
  // one, and without an answer the folder must still hold kept.bmp alone.
  TDialogScript::QueueFiles(TFileAnswer{{}, std::nullopt});
  buffer->RenderToFile(QString());
  EXPECT_EQ(QDir(folder.path()).entryList({"*.bmp"}, QDir::Files), QStringList{"kept.bmp"});

  // Yes replaces the old file.
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(IDYES);
  buffer->RenderToFile(existing);
  // More than the headers alone, and far more than the three old bytes, so pixels were written.
  EXPECT_GT(QFileInfo(existing).size(), 54);
}

// A name chosen in the save dialog is asked about there, once, with No as the
// default; Yes replaces the file without a second question.
TEST_F(MesaStageBufferOutput, RenderToFileAsksOnceAboutAFileChosenInTheDialog) {
  const QString existing = Path("chosen.bmp");
  {
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old");
  }
  // The script answers two dialogs in turn: the save dialog with this path, then the question
  // about replacing it.
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{existing}});
  TDialogScript::QueueAnswer(IDYES);
  buffer->RenderToFile(QString());
  // Nothing left over means both answers were used; the count of message boxes below shows that no
  // second question appeared.
  EXPECT_EQ(TDialogScript::Pending(), 0);
  std::vector<TShownDialog> boxes;
  // The record may hold the save dialog as well, so only message boxes are kept for counting.
  for (const TShownDialog& shown : TDialogScript::Shown())
    if (shown.Kind == dkMessageBox) boxes.push_back(shown);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, existing + " already exists.\nDo you want to replace it?");
  EXPECT_EQ(boxes[0].DefaultResult, IDNO);
  QFile written(existing);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.read(2), QByteArray("BM"));
}

TEST_F(MesaStageBufferOutput, RenderToFileAtTwiceTheSizeRendersAtTwiceTheScreensResolution) {
  const QString file = Path("large.bmp");
  buffer->RenderToFile(file, 2 * kWidth, 2 * kHeight);
  // The resolution grows with the picture: 400 pixels across instead of 200 doubles it, so
  // resolution-dependent drawing keeps its proportions.
  EXPECT_EQ(renderDPI, 2 * GetScreenPixelsPerInch());
  TBitmap read;
  QFile stored(file);
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  TMemoryStream stream(stored.readAll());
  read.LoadFromStream(stream);
  EXPECT_EQ(read.Width(), 2 * kWidth);
  EXPECT_EQ(read.Height(), 2 * kHeight);
  EXPECT_EQ(read.PixelFormat(), pf24bit);
}

TEST_F(MesaStageBufferOutput, RenderToBitmapLeavesTheBuffersContextInPlaceWhateverHappens) {
  // Kept for comparison: rendering to a bitmap uses a temporary context, and the buffer must hold
  // this one again afterwards.
  TGLContext* own = buffer->RenderingContext();
  // An empty bitmap renders nothing.
  TBitmap empty;
  buffer->RenderToBitmap(&empty, 0);
  EXPECT_EQ(renders, 0);

  // A bitmap wider than any off-screen surface: the context's error, the
  // bitmap as it was.
  TBitmap huge;
  huge.SetPixelFormat(pf24bit);
  // 1,048,576 pixels in a single row take only about 3 MB as a bitmap, so it is the drawing
  // surface that fails and not the bitmap's memory.
  huge.SetSize(1 << 20, 1);
  // A marker in the first byte. Together with the untouched zero at byte 3, the start of the
  // second pixel, it shows that a failed render copies nothing back.
  huge.ScanLine(0)[0] = 0x5A;
  EXPECT_ANY_THROW(buffer->RenderToBitmap(&huge, 0));
  EXPECT_EQ(huge.ScanLine(0)[0], 0x5A);
  EXPECT_EQ(huge.ScanLine(0)[3], 0);
  EXPECT_EQ(buffer->RenderingContext(), own);
  // If the rendering flag stayed set after the error, later renders would be refused as nested
  // ones.
  EXPECT_FALSE(buffer->Rendering());

  // A 32-bit bitmap of another size: rendered at its own size, top row first.
  object->OnRender = [this](TObject*, TRenderContextInfo& rci) {
    renderDPI = rci.renderDPI;
    DrawRedSquare(rci);
    DrawMarks({{0, rci.viewPortSize.cy - 1}}, rci);
  };
  TBitmap small;
  small.SetPixelFormat(pf32bit);
  small.SetSize(40, 20);
  int afterRender = 0;
  buffer->AfterRender = [&](TObject*) { ++afterRender; };
  buffer->RenderToBitmap(&small, 300);
  EXPECT_EQ(renderDPI, 300);
  EXPECT_EQ(afterRender, 1);
  // Pixel (20, 10) of the 40 x 20 bitmap, at byte 80 of its row with four bytes a pixel.
  const uint8_t* middle = small.ScanLine(10) + 20 * 4;
  EXPECT_EQ((std::array<int, 3>{middle[0], middle[1], middle[2]}), (std::array<int, 3>{0, 0, 255})) << "B, G, R";
  const uint8_t* topLeft = small.ScanLine(0);
  EXPECT_EQ((std::array<int, 3>{topLeft[0], topLeft[1], topLeft[2]}), (std::array<int, 3>{255, 255, 255}));
  // Without the row flip the white mark would turn up here instead of in the top row.
  const uint8_t* bottomLeft = small.ScanLine(19);
  EXPECT_NE((std::array<int, 3>{bottomLeft[0], bottomLeft[1], bottomLeft[2]}), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(buffer->RenderingContext(), own);

  // Asked from inside a render, it is refused.
  std::string refusal;
  // The assertion is caught inside the handler, so the outer pass goes on and draws its square;
  // the message is checked once that pass is over.
  object->OnRender = [&](TObject*, TRenderContextInfo& rci) {
    try {
      buffer->RenderToBitmap(&small, 0);
    } catch (const EAssertionFailed& error) {
      refusal = error.what();
    }
    DrawRedSquare(rci);
  };
  buffer->Render();
  EXPECT_NE(refusal.find("Already rendering"), std::string::npos) << refusal;
  // The buffer's own context still draws.
  EXPECT_EQ(buffer->GetPixelColor(kWidth / 2, kHeight / 2), kRed);
}

TEST_F(MesaStageBufferOutput, AnObjectDrawnThroughItsListDrawsInTheBitmapAndAgainInTheBuffer) {
  // With the direct object hidden, red in the picture can only come from the listed square.
  object->SetVisible(false);
  auto* listed = new TListedSquare(form.get());
  scene->Objects()->AddChild(listed);
  buffer->Render();
  ASSERT_EQ(buffer->GetPixelColor(kWidth / 2, kHeight / 2), kRed);
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(kWidth, kHeight);
  buffer->RenderToBitmap(&bitmap, 0);
  // Three bytes a pixel here, so column 100 starts at byte 300 of the row.
  const uint8_t* middle = bitmap.ScanLine(kHeight / 2) + (kWidth / 2) * 3;
  EXPECT_EQ((std::array<int, 3>{middle[0], middle[1], middle[2]}), (std::array<int, 3>{0, 0, 255}));
  // The blue background reads 255, 0, 0 in B, G, R order.
  const uint8_t* corner = bitmap.ScanLine(0);
  EXPECT_EQ((std::array<int, 3>{corner[0], corner[1], corner[2]}), (std::array<int, 3>{255, 0, 0}));
  // The temporary context is gone; the buffer's own still has the list.
  buffer->Render();
  EXPECT_EQ(buffer->GetPixelColor(kWidth / 2, kHeight / 2), kRed);
  EXPECT_EQ(buffer->GetPixelColor(1, 1), kBlueBackground);
}

TEST_F(MesaStageBufferOutput, FloatDumpsSnapshotsAndTexturesHoldTheFrame) {
  // One mark in the bottom-left pixel makes the frame asymmetric, so a copy with its rows reversed
  // cannot pass.
  object->OnRender = [](TObject*, TRenderContextInfo& rci) { DrawMarks({{0, 0}}, rci); };
  buffer->Render();
  // The reference for the snapshot and the texture, read straight from GL before anything else
  // touches the frame.
  const std::vector<uint8_t> frame = Frame();

  const QString dump = Path("frame.raw");
  buffer->SaveAsFloatToFile(dump);
  QFile file(dump);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  // Four 4-byte floats a pixel and no header: 200 x 100 x 16 = 320,000 bytes.
  ASSERT_EQ(bytes.size(), kWidth * kHeight * 16);
  std::array<float, 8> first{};
  std::memcpy(first.data(), bytes.constData(), sizeof first);
  EXPECT_EQ(first, (std::array<float, 8>{1, 1, 1, 1, 0, 0, 1, 1})) << "the bottom-left pixel, then its neighbour";
  // A folder that does not exist is an error, and the dump must not create it.
  EXPECT_ANY_THROW(buffer->SaveAsFloatToFile(Path("missing/frame.raw")));
  EXPECT_FALSE(QFileInfo::exists(Path("missing")));

  std::unique_ptr<TGLImage> snapshot(buffer->CreateSnapShot());
  ASSERT_EQ(snapshot->Width(), kWidth);
  ASSERT_EQ(snapshot->Height(), kHeight);
  const auto frameRow = [&](int row) { return frame.data() + static_cast<size_t>(row) * kWidth * 4; };
  // The snapshot keeps GL's order, bottom row first, so its rows match the reference one to one.
  for (int row = 0; row < kHeight; ++row)
    ASSERT_EQ(std::memcmp(snapshot->GetScanLine(row), frameRow(row), kWidth * 4), 0) << "row " << row;
  std::unique_ptr<TBitmap> bitmap(buffer->CreateSnapShotBitmap());
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->PixelFormat(), pf32bit);
  ASSERT_EQ(bitmap->Width(), kWidth);
  const uint8_t* bottomLeft = bitmap->ScanLine(kHeight - 1);
  EXPECT_EQ((std::array<int, 3>{bottomLeft[0], bottomLeft[1], bottomLeft[2]}), (std::array<int, 3>{255, 255, 255}));

  // A local object, destroyed when the test body ends and thus before TearDown stops the stage.
  TGLTexture texture(nullptr);
  buffer->CopyToTexture(&texture);
  auto* blank = dynamic_cast<TGLBlankImage*>(texture.Image());
  ASSERT_NE(blank, nullptr) << texture.ImageClassName().toStdString();
  EXPECT_EQ(blank->GetWidth(), kWidth);
  EXPECT_EQ(blank->GetHeight(), kHeight);
  // A depth of 0 and no cube map mark the image as a plain two-dimensional one.
  EXPECT_EQ(blank->GetDepth(), 0);
  EXPECT_FALSE(blank->CubeMap());
  TGLImage texels;
  buffer->RenderingContext()->Activate();
  // The texels are fetched back from GL, which needs the current context, so this checks what the
  // texture holds and not only the size its image reports.
  texels.AssignFromTexture2D(texture.Handle());
  buffer->RenderingContext()->Deactivate();
  ASSERT_EQ(texels.Width(), kWidth);
  ASSERT_EQ(texels.Height(), kHeight);
  for (int row = 0; row < kHeight; ++row)
    ASSERT_EQ(std::memcmp(texels.GetScanLine(row), frameRow(row), kWidth * 4), 0) << "row " << row;
}

TEST_F(MesaStageBufferOutput, LimitsComeFromTheDriverAndInformationIsAMessage) {
  EXPECT_EQ(buffer->GetLimit(limLights), 8);
  GLint dims[2] = {0, 0};
  buffer->RenderingContext()->Activate();
  buffer->RenderingContext()->GL().GetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
  buffer->RenderingContext()->Deactivate();
  // GL reports a maximum width and a maximum height; the limit is the larger of the two.
  EXPECT_EQ(buffer->GetLimit(limViewportDims), std::max(dims[0], dims[1]));
  EXPECT_GE(buffer->GetLimit(limDepthBits), 16);

  TDialogScript::QueueAnswer(IDOK);
  buffer->ShowInfo(true);
  const auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text, "InfoForm not available.");
}

// Without a camera every query gives back its input or a neutral value, and
// without a context nothing is drawn or shown.
TEST(StageBufferOutput, WithoutCameraQueriesAnswerTheirInputOrNothing) {
  TGLStageBuffer buffer(nullptr);
  // The size is set without creating a context, which is enough for the snapshot below to have a
  // width.
  buffer.Resize(0, 0, 64, 32);
  const TVector3f p{{{3, 4, 0.5f}}};
  EXPECT_EQ(buffer.GetPixelColor(1, 1), 0);
  EXPECT_EQ(buffer.GetPixelDepth(1, 1), 0);
  const TVector3f world = buffer.ScreenToWorld(p);
  EXPECT_EQ((std::array<float, 3>{world.X, world.Y, world.Z}), (std::array<float, 3>{3, 4, 0.5f}));
  const TVector3f screen = buffer.WorldToScreen(p);
  EXPECT_EQ((std::array<float, 3>{screen.X, screen.Y, screen.Z}), (std::array<float, 3>{3, 4, 0.5f}));
  const TVector3f ortho = buffer.OrthoScreenToWorld(5, 6);
  EXPECT_EQ((std::array<float, 3>{ortho.X, ortho.Y, ortho.Z}), (std::array<float, 3>{0, 0, 0}));
  // A preset value keeps the call's input well defined; without a camera there is no ray, and the
  // method reports no hit.
  TVector4f hit{{{7, 7, 7, 7}}};
  EXPECT_FALSE(buffer.ScreenVectorIntersectWithPlaneXY(TVector4f{{{1, 1, 0, 0}}}, 0, hit));
  EXPECT_EQ(buffer.GetLimit(limLights), 0);
  std::unique_ptr<TGLImage> snapshot(buffer.CreateSnapShot());
  // With no frame to read, the snapshot is still an image of the buffer's width, but blank.
  EXPECT_EQ(snapshot->Width(), 64);
  EXPECT_TRUE(snapshot->Blank());
  buffer.ShowInfo(true);
  EXPECT_TRUE(TDialogScript::Shown().empty());
}

// A driver without multitexturing has one texture unit; with it, the
// driver's count.
TEST(StageBufferOutput, TextureUnitsAreOneWithoutMultitexturing) {
  // Starts from a fresh engine, so the context class registered below is not mixed with what
  // earlier tests left behind.
  EngineShutdown();
  EngineStartup();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  auto previousLog = engine_test_support::InstallWorkingEngineLog(folder.path());
  {
    // Declared before the buffer and so destroyed after it, which keeps the recorded functions in
    // place while the buffer goes. The inner scope ends both before the engine shuts down.
    TRecordingGL gl;
    gl.SetInteger(GL_MAX_TEXTURE_UNITS, {4});
    gl.SetInteger(GL_MAX_VIEWPORT_DIMS, {4096, 8192});
    // The class has to be registered before CreateRC, which is where the buffer gets its context;
    // the cast below confirms that it is the recording one.
    RegisterContextClass(engine_test_support::TRecordingContext::StaticClass());
    TGLStageBuffer buffer(nullptr);
    buffer.Resize(0, 0, 64, 32);
    buffer.CreateRC(nullptr, true, 1);
    auto* context = dynamic_cast<engine_test_support::TRecordingContext*>(buffer.RenderingContext());
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(buffer.GetLimit(limNbTextureUnits), 4);
    context->Multitexture = false;
    // Emptied here so that the counts below cover only the calls that follow.
    gl.ClearLog();
    EXPECT_EQ(buffer.GetLimit(limNbTextureUnits), 1);
    // The answer 1 is given without asking the driver, which would still have said 4.
    EXPECT_EQ(gl.CountOf("glGetIntegerv"), 0u);
    EXPECT_EQ(buffer.GetLimit(limViewportDims), 8192);
    // The larger of 4096 and 8192 comes from a single glGetDoublev call. The count also shows that
    // the texture unit query made no such call.
    EXPECT_EQ(gl.CountOf("glGetDoublev"), 1u);
  }
  EngineShutdown();
}

}  // namespace stage_buffer_output_mesa_test
