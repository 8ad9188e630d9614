// The scene viewer control on Qt's offscreen platform and Mesa: what a form
// with a viewer shows, resizing, repainting and re-creating the context,
// moving the form, a zero-sized viewer, a frozen frame, touch, the mouse,
// snapshots and the figures it reports.

#include "engine3d/engine_units.h"
#include "engine3d/gl_context.h"
#include "engine3d/gl_image.h"
#include "engine3d/render_context_info.h"
#include "engine3d/state_cache.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/form_image.h"
#include "platform/ui/forms.h"
#include "platform/ui/keys.h"
#include "platform/ui/png_image.h"
#include "scene3d/camera.h"
#include "scene3d/direct_objects.h"
#include "scene3d/light_source.h"
#include "scene3d/stage.h"
#include "scene3d/stage_buffer.h"
#include "scene3d/stage_viewer.h"
#include "tests/engine3d/working_engine_log.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <array>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace stage_viewer_mesa_test {

// TColor keeps red in its lowest byte, so 0x0000FF is pure red, not blue. The tests compare pixels
// with it exactly and leave no tolerance.
constexpr TColor kRed = 0x0000FF;  // r + g * 256 + b * 65536
// Only green is set, at 0xA0 = 160, so one pixel tells the cleared background from the square, and
// its bytes read back as 0, 0xA0, 0.
constexpr TColor kGreenBackground = 0x00A000;

// A form of 320 x 240 client pixels holding a viewer aligned to its client
// area; the scene has a camera at (0, 0, 10) aimed at the origin, a light and
// a direct-GL object drawing a red square 4 units across at the origin.
class MesaStageViewer : public ::testing::Test {
protected:
  // Builds the scene with the form as owner of the components and leaves the viewer without a
  // parent, so it has no window yet. A test can still change sizes, handlers or options before
  // ShowAligned, or its own SetParent, brings the window up.
  void SetUp() override {
    // Shutting down first gives the test a fresh engine whatever an earlier test in the same
    // process left running.
    EngineShutdown();
    EngineStartup();
    // A fatal failure here skips the rest of SetUp and the test body, but TearDown still runs,
    // with form still null.
    ASSERT_TRUE(folder.isValid());
    previousLog = engine_test_support::InstallWorkingEngineLog(folder.path());
    form = TComponent::Create<TForm>(nullptr);
    form->SetBounds(60, 50, 400, 300);
    // The client size replaces the outer size set above. The pixel positions in the tests, such as
    // the centre at (160, 120), rest on 320 x 240.
    form->SetClientWidth(320);
    form->SetClientHeight(240);
    scene = new TGLStage(form);
    // The camera aims at this separate, empty object, so a test can move it to turn the camera
    // while the red square stays where it is.
    target = scene->Objects()->AddNewChild(TGLBaseSceneObject::StaticClass());
    camera = new TGLCamera(form);
    camera->Position()->SetPoint(0, 0, 10);
    camera->SetTargetObject(target);
    scene->Objects()->AddChild(camera);
    auto* light = new TGLLightSource(form);
    light->Position()->SetPoint(5, 5, 10);
    scene->Objects()->AddChild(light);
    object = new TGLDirectOpenGL(form);
    // The flag is read in each frame, so a test can switch failing on and off without replacing
    // the handler. The throw comes before any drawing of this object.
    object->OnRender = [this](TObject*, TRenderContextInfo& rci) {
      if (failFrames) throw std::runtime_error("the frame failed");
      DrawRedSquare(rci);
    };
    scene->Objects()->AddChild(object);
    viewer = new TGLStageViewer(form);
    viewer->Buffer()->SetBackgroundColor(kGreenBackground);
    // Counts how often a context is set up, which tells a reused context from a new one even if
    // the new one lands at the same address.
    viewer->Buffer()->OnPrepareGLContext = [this](TObject*) { ++contextsPrepared; };
    viewer->SetCamera(camera);
  }
  // The exception handler goes first because a test may have installed one that refers to its own
  // local variables. The form goes before the engine shuts down, since freeing it takes the
  // viewer's context away.
  void TearDown() override {
    Application->OnException = nullptr;
    if (form) form->Free();
    EngineShutdown();
  }

  // Red with that alpha; the alpha reaches the frame as it is (no blending).
  static void DrawRedSquare(TRenderContextInfo& rci, float alpha = 1) {
    // Without lighting, the colour given below is the colour of the pixel. Without culling, the
    // winding of the square does not matter.
    rci.GLStates->Disable(stLighting);
    rci.GLStates->Disable(stCullFace);
    rci.GLStates->Disable(stBlend);
    TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
    gl.Color4f(1, 0, 0, alpha);
    gl.Begin(GL_QUADS);
    gl.Vertex3f(-2, -2, 0);
    gl.Vertex3f(2, -2, 0);
    gl.Vertex3f(2, 2, 0);
    gl.Vertex3f(-2, 2, 0);
    gl.End();
  }

  // A failed ASSERT in here returns from this helper only; the calling test records the failure
  // and goes on.
  void ShowAligned() {
    viewer->SetParent(form);
    viewer->SetAlign(alClient);
    form->Show();
    ASSERT_TRUE(ProcessMessagesUntil([&] { return Presented() > 0; }));
    // Handles what showing the form still has queued, so that a test starts counting from a quiet
    // state.
    Application->ProcessMessages();
  }
  // Gives 0 while there is no render DC, so it can be polled before the window exists.
  int Presented() const { return viewer->RenderDC() ? viewer->RenderDC()->Presented() : 0; }
  // Paints the viewer again and waits for the frame.
  void Repainted() {
    // The count is taken before Invalidate, so the wait needs a frame presented after this point;
    // an earlier one cannot satisfy it.
    const int presented = Presented();
    viewer->Invalidate();
    ASSERT_TRUE(ProcessMessagesUntil([&] { return Presented() > presented; }));
  }
  // The control's picture as SaveControlImagePng writes it.
  std::unique_ptr<TPngImage> SavedPicture() {
    // Each call overwrites the same file. PNG is lossless, which is what allows exact colour
    // comparisons.
    const QString path = QDir(folder.path()).filePath(QStringLiteral("viewer.png"));
    // EXPECT is used because the ASSERT macros need a function returning void.
    EXPECT_TRUE(SaveControlImagePng(*viewer, path));
    auto picture = std::make_unique<TPngImage>();
    picture->LoadFromFile(path);
    return picture;
  }

  // Declared before previousLog and therefore destroyed after it: the log session is gone before
  // the directory and its files are removed.
  QTemporaryDir folder;
  std::unique_ptr<TLogSession> previousLog;
  // The pointers from here to viewer own nothing themselves; freeing the form takes the components
  // with it. A test that frees the form itself must set this to null, or TearDown would free it
  // twice.
  TForm* form = nullptr;
  TGLStage* scene = nullptr;
  TGLBaseSceneObject* target = nullptr;
  TGLCamera* camera = nullptr;
  TGLDirectOpenGL* object = nullptr;
  TGLStageViewer* viewer = nullptr;
  int contextsPrepared = 0;
  bool failFrames = false;
};

// Checks the defaults before a window exists, then one frame at 320 x 240 and one at 300 x 200.
// Size, viewport and pixels must agree each time, with the square in the middle and background
// near the corners.
TEST_F(MesaStageViewer, TheFormShowsTheSceneInTheViewerAndAResizeFollowsItWithTheViewport) {
  EXPECT_EQ(viewer->Width(), 100);
  EXPECT_EQ(viewer->Height(), 100);
  EXPECT_EQ(viewer->VSync(), vsmNoSync);
  EXPECT_FALSE(viewer->IsRenderingContextAvailable()) << "no window yet";
  ShowAligned();
  EXPECT_TRUE(viewer->IsRenderingContextAvailable());
  // Painting must release the context again; none may stay current on this thread between frames.
  EXPECT_EQ(ThreadCurrentContext(), nullptr);
  EXPECT_EQ(viewer->Buffer()->ViewPort().Width, 320);
  EXPECT_EQ(viewer->Buffer()->ViewPort().Height, 240);
  std::unique_ptr<TPngImage> picture = SavedPicture();
  ASSERT_EQ(picture->Width(), 320);
  ASSERT_EQ(picture->Height(), 240);
  EXPECT_EQ(picture->Pixels(160, 120), kRed);
  EXPECT_EQ(picture->Pixels(2, 2), kGreenBackground);
  EXPECT_EQ(picture->Pixels(317, 237), kGreenBackground);

  // Only the form is resized. The viewer follows through alClient, and its viewport must follow
  // the viewer.
  form->SetClientWidth(300);
  form->SetClientHeight(200);
  Repainted();
  EXPECT_EQ(viewer->Buffer()->ViewPort().Width, 300);
  EXPECT_EQ(viewer->Buffer()->ViewPort().Height, 200);
  picture = SavedPicture();
  ASSERT_EQ(picture->Width(), 300);
  ASSERT_EQ(picture->Height(), 200);
  EXPECT_EQ(picture->Pixels(150, 100), kRed);
  EXPECT_EQ(picture->Pixels(297, 197), kGreenBackground);
  EXPECT_EQ(contextsPrepared, 1) << "a resize keeps the context";
}

// The width is odd on purpose: at three bytes a pixel, a row of 321 takes 963 bytes, which is not
// a multiple of four, so a mistake in row padding would shift the colours from row to row.
TEST_F(MesaStageViewer, AFrameOfOddWidthReachesThePictureWithItsExactColoursTheRightWayUp) {
  // Four quadrants whose channels all differ, drawn in device coordinates.
  struct Quadrant {
    float left, bottom;
    uint8_t r, g, b;
  };
  // No byte value occurs twice in the table, so swapped channels, a mirrored picture or one upside
  // down gives a wrong colour at some probe.
  static constexpr std::array<Quadrant, 4> kQuadrants{{{-1, 0, 200, 30, 90},   // top left
                                                        {0, 0, 20, 220, 140},  // top right
                                                        {-1, -1, 5, 60, 250},  // bottom left
                                                        {0, -1, 130, 9, 41}}};  // bottom right
  object->OnRender = [](TObject*, TRenderContextInfo& rci) {
    rci.GLStates->Disable(stLighting);
    rci.GLStates->Disable(stCullFace);
    rci.GLStates->Disable(stDepthTest);
    TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
    // With both matrices set to identity, vertex coordinates are device coordinates from -1 to 1,
    // and the four unit squares fill the viewport whatever the camera does.
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    for (const Quadrant& q : kQuadrants) {
      // Dividing by 255 makes the value come back as the same byte from an eight-bit channel: 200
      // / 255 is stored as 200 again.
      gl.Color3f(q.r / 255.0f, q.g / 255.0f, q.b / 255.0f);
      gl.Begin(GL_QUADS);
      gl.Vertex2f(q.left, q.bottom);
      gl.Vertex2f(q.left + 1, q.bottom);
      gl.Vertex2f(q.left + 1, q.bottom + 1);
      gl.Vertex2f(q.left, q.bottom + 1);
      gl.End();
    }
  };
  // Set before the viewer is shown, so the very first frame already has the odd size.
  form->SetClientWidth(321);
  form->SetClientHeight(241);
  ShowAligned();
  std::unique_ptr<TPngImage> picture = SavedPicture();
  ASSERT_EQ(picture->Width(), 321);
  ASSERT_EQ(picture->Height(), 241);
  // Packs red into the low byte: the quadrant 5, 60, 250 becomes 0xFA3C05.
  const auto colour = [](const Quadrant& q) { return TColor(q.r | q.g << 8 | q.b << 16); };
  struct Probe {
    int x, y;
    size_t quadrant;
  };
  // Corners, the last column and row, and points beside the middle.
  const std::vector<Probe> probes{{0, 0, 0},     {158, 118, 0}, {320, 0, 1},   {163, 118, 1}, {320, 117, 1},
                                  {0, 240, 2},   {158, 123, 2}, {320, 240, 3}, {163, 123, 3}, {200, 240, 3}};
  // The quadrants meet at 160.5 across and 120.5 down, which is the very centre of pixel (160,
  // 120). The probes keep a few pixels away from it, since either neighbour could own that column
  // or row.
  for (const Probe& p : probes)
    EXPECT_EQ(picture->Pixels(p.x, p.y), colour(kQuadrants[p.quadrant])) << p.x << ", " << p.y;
}

// The window's surface may carry an alpha channel nobody asked for (it reads
// back faster): a frame that writes alpha below one still shows opaque in its
// exact colours, and what the buffer reads back for a caller is opaque too,
// as from a surface without alpha. Asked for, the alpha is the frame's.
TEST_F(MesaStageViewer, AFrameWritingAlphaShowsOpaqueAndReadsBackOpaqueUnlessAlphaWasAskedFor) {
  // An alpha of 0.25 is 63.75 in 255 steps and is stored as 64, the centre alpha expected when
  // alpha was asked for. The background's alpha of 0 gives the corner value.
  object->OnRender = [](TObject*, TRenderContextInfo& rci) { DrawRedSquare(rci, 0.25f); };
  viewer->Buffer()->SetBackgroundAlpha(0);
  const struct {
    const char* name;
    bool asked;
    int centreAlpha, cornerAlpha;
  } cases[] = {{"no alpha asked", false, 255, 255}, {"destination alpha asked", true, 64, 0}};
  ShowAligned();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The options are changed in a local variable and take effect only when handed back through
    // SetContextOptions.
    TContextOptions options = viewer->Buffer()->ContextOptions();
    if (c.asked) options.Include(roDestinationAlpha);
    else options.Exclude(roDestinationAlpha);
    viewer->Buffer()->SetContextOptions(options);
    Repainted();
    std::unique_ptr<TPngImage> picture = SavedPicture();
    EXPECT_EQ(picture->Pixels(160, 120), kRed);
    EXPECT_EQ(picture->Pixels(2, 2), kGreenBackground);
    // What is shown must be opaque in both cases; asking for alpha changes only what the buffer
    // reads back.
    EXPECT_EQ(ShownAlpha(*viewer, 160, 120), 255);
    EXPECT_EQ(ShownAlpha(*viewer, 2, 2), 255);
    std::unique_ptr<TGLImage> snapshot(viewer->Buffer()->CreateSnapShot());
    ASSERT_EQ(snapshot->Width(), 320);
    // The snapshot has four bytes a pixel in the order red, green, blue, alpha. Row 120 crosses
    // the square and row 2 is background from whichever end the rows are counted.
    const uint8_t* centre = snapshot->GetScanLine(120) + 160 * 4;
    const uint8_t* corner = snapshot->GetScanLine(2) + 2 * 4;
    EXPECT_EQ((std::array<int, 4>{centre[0], centre[1], centre[2], centre[3]}),
              (std::array<int, 4>{255, 0, 0, c.centreAlpha}));
    EXPECT_EQ((std::array<int, 4>{corner[0], corner[1], corner[2], corner[3]}),
              (std::array<int, 4>{0, 0xA0, 0, c.cornerAlpha}));
    const QString dump = QDir(folder.path()).filePath(QStringLiteral("frame.raw"));
    viewer->Buffer()->SaveAsFloatToFile(dump);
    QFile file(dump);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::array<float, 4> first{};
    ASSERT_EQ(file.read(reinterpret_cast<char*>(first.data()), sizeof first), qint64(sizeof first));
    // Exact comparison of floats is sound here, as the expected value is either 0 / 255 = 0 or 255
    // / 255 = 1.
    EXPECT_EQ(first[3], c.cornerAlpha / 255.0f) << "the bottom-left pixel's alpha";
  }
}

TEST_F(MesaStageViewer, ABackgroundChangeRepaintsWithTheSameContextAndAnAntiAliasingChangeMakesANewOne) {
  ShowAligned();
  // The address alone would not prove that the context was kept, since a new one could reuse it;
  // the count of prepared contexts settles it.
  const TGLContext* first = viewer->Buffer()->RenderingContext();
  const int presented = Presented();
  viewer->Buffer()->SetBackgroundColor(0x808080);
  // Nothing here calls Invalidate, so a new frame can only come from the colour change itself.
  ASSERT_TRUE(ProcessMessagesUntil([&] { return Presented() > presented; })) << "the change asks for a paint";
  EXPECT_EQ(viewer->Buffer()->RenderingContext(), first);
  EXPECT_EQ(contextsPrepared, 1);
  EXPECT_EQ(SavedPicture()->Pixels(2, 2), TColor(0x808080));

  viewer->Buffer()->SetAntiAliasing(aa2x);
  // No messages have been processed since the setter, so the new context must have been made
  // inside that call.
  EXPECT_EQ(contextsPrepared, 2) << "the structural change made a new context";
  EXPECT_TRUE(viewer->IsRenderingContextAvailable());
  Repainted();
  std::unique_ptr<TPngImage> picture = SavedPicture();
  EXPECT_EQ(picture->Pixels(160, 120), kRed);
  EXPECT_EQ(picture->Pixels(2, 2), TColor(0x808080));
}

TEST_F(MesaStageViewer, MovingTheFormPostsOneResizeAtTheNextPaintAndNoneAtTheSamePlace) {
  ShowAligned();
  // One more paint and a round of messages use up any resize left over from showing the form,
  // before the counting starts.
  Repainted();
  Application->ProcessMessages();
  int resizes = 0;
  viewer->OnResize = [&](TObject*) { ++resizes; };
  form->SetBounds(form->Left() + 30, form->Top() + 20, form->Width(), form->Height());
  Repainted();
  // The resize is posted during the paint, so it takes another round of messages before the
  // handler runs.
  Application->ProcessMessages();
  EXPECT_EQ(resizes, 1);
  EXPECT_EQ(viewer->Buffer()->ViewPort().Width, 320) << "the same size again";
  // The form has not moved since the last paint, so this one must post nothing and the count stays
  // at 1.
  Repainted();
  Application->ProcessMessages();
  EXPECT_EQ(resizes, 1);
}

// ShowAligned is not used, because it waits for a presented frame and a viewer without width
// presents none. The test waits for the window instead.
TEST_F(MesaStageViewer, AViewerOfWidthZeroPaintsNothingAndDoesNotFail) {
  viewer->SetParent(form);
  viewer->SetBounds(0, 0, 0, 80);
  form->Show();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return viewer->WindowCreated(); }));
  // The context exists in spite of the zero width; it is only the frame that is left out.
  EXPECT_TRUE(viewer->IsRenderingContextAvailable());
  viewer->Repaint();
  Application->ProcessMessages();
  EXPECT_EQ(Presented(), 0);
  EXPECT_EQ(viewer->Buffer()->FrameCount(), 0);
}

TEST_F(MesaStageViewer, AFailingFrameStillEndsThePaintAndTheNextOneShows) {
  ShowAligned();
  std::vector<std::string> failures;
  // An exception from a paint arrives here and not in the test body. Rethrowing the pointer is the
  // way to get at its message.
  Application->OnException = [&](TObject*, std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      failures.push_back(e.what());
    }
  };
  // The control's own colour would show where its background were erased.
  viewer->SetColor(0x00FFFF);
  failFrames = true;
  viewer->Repaint();
  Application->ProcessMessages();
  // The number of failures is left open, as more than one paint may be attempted; what counts is
  // that there was one and that each carries the same message.
  ASSERT_FALSE(failures.empty());
  for (const std::string& failure : failures) EXPECT_EQ(failure, "the frame failed");
  EXPECT_EQ(ThreadCurrentContext(), nullptr);
  std::unique_ptr<TPngImage> kept = SavedPicture();
  EXPECT_EQ(kept->Pixels(160, 120), kRed) << "the last frame stays: no erase while a context exists";
  EXPECT_EQ(kept->Pixels(2, 2), kGreenBackground);
  // Cleared before the colour change, because that change already asks for a paint, which has to
  // succeed.
  failFrames = false;
  viewer->Buffer()->SetBackgroundColor(0x404040);
  Repainted();
  EXPECT_EQ(SavedPicture()->Pixels(160, 120), kRed);
}

TEST_F(MesaStageViewer, AChangeDuringAFrameOrWhileFrozenQueuesNoFurtherPaint) {
  ShowAligned();
  // Whether a paint comes in the time one would: for a paint that must not.
  const auto paintsWithin = [&](int presented) {
    // Returns as soon as a frame arrives, so a false result takes the full 400 milliseconds.
    return ProcessMessagesUntil([&] { return Presented() > presented; }, std::chrono::milliseconds(400));
  };
  // Outside a frame, moving an object asks for a paint.
  int presented = Presented();
  // The shift is far too small to see but is a real change of position, and that is what must ask
  // for the paint.
  target->Position()->SetPoint(0, 0.01f, 0);
  EXPECT_TRUE(ProcessMessagesUntil([&] { return Presented() > presented; }));

  // An object that moves while the frame draws it: that frame, and no other.
  int frames = 0;
  object->OnRender = [&](TObject*, TRenderContextInfo& rci) {
    ++frames;
    // Alternating values make each frame a real change: the target stands at 0.01 from above, the
    // first frame moves it to 0.02, and a second would move it back to 0.01. If such a move queued
    // a paint, the frames would go on and on.
    target->Position()->SetPoint(0, frames % 2 == 0 ? 0.01f : 0.02f, 0);
    DrawRedSquare(rci);
  };
  Repainted();
  presented = Presented();
  EXPECT_FALSE(paintsWithin(presented));
  EXPECT_EQ(frames, 1);

  // Back to a handler that moves nothing, so that the frozen part below tests only the changes
  // made outside a frame.
  object->OnRender = [&](TObject*, TRenderContextInfo& rci) { DrawRedSquare(rci); };
  viewer->Buffer()->Freeze();
  presented = Presented();
  // One change to the buffer and one to the scene: neither may bring a paint while frozen.
  viewer->Buffer()->SetBackgroundColor(0x808080);
  target->Position()->SetPoint(0, 0.03f, 0);
  EXPECT_FALSE(paintsWithin(presented)) << "frozen";
  viewer->Buffer()->Melt();
  Repainted();
  EXPECT_EQ(SavedPicture()->Pixels(2, 2), TColor(0x808080)) << "melted, the change shows";
}

// The interval is read only after a repaint, since the setting is applied with a frame. The same
// context pointer is used throughout, so changing VSync must not replace the context.
TEST_F(MesaStageViewer, TheVerticalSyncWishIsAppliedBeforeEachFrame) {
  ShowAligned();
  auto* context = dynamic_cast<TGLWin32Context*>(viewer->Buffer()->RenderingContext());
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->SwapInterval(), 0) << "vsmNoSync";
  viewer->SetVSync(vsmSync);
  Repainted();
  EXPECT_EQ(context->SwapInterval(), 1);
}

TEST_F(MesaStageViewer, FiguresAndFieldOfView) {
  ShowAligned();
  for (int decimals : {0, 2, 3}) {
    const QString text = viewer->FramesPerSecondText(decimals);
    // The pattern takes exactly the digits asked for: with 2 decimals it accepts 12.34 FPS, and
    // with 0 there is no point at all.
    const QString pattern = decimals == 0 ? QStringLiteral("^\\d+ FPS$") : QStringLiteral("^\\d+\\.\\d{%1} FPS$").arg(decimals);
    EXPECT_TRUE(QRegularExpression(pattern).match(text).hasMatch()) << text.toStdString();
  }
  EXPECT_GT(viewer->FramesPerSecond(), 0);
  EXPECT_GE(viewer->LastFrameTime(), 0);
  viewer->ResetPerformanceMonitor();
  EXPECT_EQ(viewer->FramesPerSecondText(2), QStringLiteral("0.00 FPS"));

  viewer->SetFieldOfView(60);
  // The angle passes through the camera's focal length and back, hence the small tolerance.
  EXPECT_NEAR(viewer->FieldOfView(), 60, 1e-3);
  // The viewer is 320 x 240, so the smaller side, 240, is the one the angle refers to.
  EXPECT_NEAR(camera->GetFieldOfView(240), 60, 1e-3) << "for min(Width, Height)";
  viewer->SetCamera(nullptr);
  EXPECT_EQ(viewer->FieldOfView(), 0);
  // Without a camera the getter gives 0 and the setter does nothing; the detached camera must keep
  // the focal length it got for 60 degrees.
  const float focal = camera->FocalLength();
  viewer->SetFieldOfView(20);
  EXPECT_EQ(camera->FocalLength(), focal);
}

// The first and last rows of a column that show red; -1, -1 without any.
std::array<int, 2> RedRows(TPngImage& picture, int column) {
  std::array<int, 2> rows{-1, -1};
  for (int y = 0; y < picture.Height(); ++y)
    if (picture.Pixels(column, y) == kRed) {
      if (rows[0] < 0) rows[0] = y;
      rows[1] = y;
    }
  return rows;
}

TEST_F(MesaStageViewer, AFrozenViewerEnlargedShowsTheSavedFrameFromTheLowerLeftCorner) {
  viewer->SetParent(form);
  // Not aligned to the client area, so the viewer can be enlarged on its own. The form is made
  // large enough for the later 400 x 300.
  viewer->SetBounds(0, 0, 256, 256);
  form->SetClientWidth(420);
  form->SetClientHeight(320);
  form->Show();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return Presented() > 0; }));
  const std::array<int, 2> live = RedRows(*SavedPicture(), 128);
  // The square needs background above and below it, or its shift could not be measured. This also
  // rules out the -1 for no red at all.
  ASSERT_GT(live[0], 0);
  ASSERT_LT(live[1], 255);
  viewer->Buffer()->Freeze();
  target->Position()->SetPoint(50, 0, 0);  // the camera turns away: the live scene shows no square
  viewer->SetBounds(0, 0, 400, 300);
  Repainted();
  std::unique_ptr<TPngImage> picture = SavedPicture();
  ASSERT_EQ(picture->Width(), 400);
  ASSERT_EQ(picture->Height(), 300);
  // The picture grows by 44 rows and the saved frame stays at the bottom, so a square in rows 80
  // to 175 would move to 124 to 219. Row 20 then lies above the saved frame, and column 350 beyond
  // its 256 columns.
  const int drop = 300 - 256;
  EXPECT_EQ(RedRows(*picture, 128), (std::array<int, 2>{live[0] + drop, live[1] + drop}))
      << "the saved frame sits on the bottom edge";
  EXPECT_EQ(picture->Pixels(128, 20), kGreenBackground) << "above the saved frame";
  EXPECT_EQ(picture->Pixels(350, 150), kGreenBackground) << "beside it";
  viewer->Buffer()->Melt();
  Repainted();
  // Column 200 is the middle of the wider view. The camera now aims at (50, 0, 0), so the square
  // is gone from it.
  EXPECT_EQ(RedRows(*SavedPicture(), 200), (std::array<int, 2>{-1, -1})) << "melted: the live scene";
}

TEST_F(MesaStageViewer, ATwoPointTouchRaisesTheEventsForBothPoints) {
  ShowAligned();
  struct TSeen {
    std::string kind;
    int x, y, width, height;
    uint32_t id;
    bool multiTouch;
    bool operator==(const TSeen&) const = default;
  };
  std::vector<TSeen> seen;
  // Makes one handler for each kind of event, writing into the same list, so the order across the
  // three events is checked too. The list is captured by reference and must outlive the touches
  // sent.
  const auto record = [&](const char* kind) {
    return [&seen, kind](TObject*, int x, int y, int w, int h, uint32_t id, bool multi) {
      seen.push_back({kind, x, y, w, h, id, multi});
    };
  };
  viewer->OnTouchDown = record("down");
  viewer->OnTouchMove = record("move");
  viewer->OnTouchUp = record("up");
  SendTouch(*viewer, {{1, tsDown, 10, 20}});
  EXPECT_TRUE(seen.empty()) << "the viewer does not register itself";
  viewer->RegisterTouch();
  SendTouch(*viewer, {{1, tsDown, 10, 20}, {2, tsDown, 200, 150}});
  // One message mixes a release and a move; each point must raise its own event, in the order
  // sent, with its own id and position.
  SendTouch(*viewer, {{1, tsUp, 12, 21}, {2, tsMove, 190, 140}});
  const std::vector<TSeen> expected{{"down", 10, 20, 0, 0, 1, true},
                                    {"down", 200, 150, 0, 0, 2, true},
                                    {"up", 12, 21, 0, 0, 1, true},
                                    {"move", 190, 140, 0, 0, 2, true}};
  EXPECT_EQ(seen, expected);
  viewer->UnregisterTouch();
  SendTouch(*viewer, {{3, tsDown, 5, 5}});
  EXPECT_EQ(seen.size(), expected.size());
}

TEST_F(MesaStageViewer, TheMouseEnteringAndLeavingIsKnownAndTold) {
  ShowAligned();
  std::vector<std::string> events;
  // The state is read inside the handlers, which shows the order: it is already true when entering
  // is told and already false when leaving is told.
  viewer->OnMouseEnter = [&](TObject*) { events.push_back(viewer->MouseInControl() ? "enter in" : "enter out"); };
  viewer->OnMouseLeave = [&](TObject*) { events.push_back(viewer->MouseInControl() ? "leave in" : "leave out"); };
  EXPECT_FALSE(viewer->MouseInControl());
  SendMouseEnter(*viewer, 30, 30);
  EXPECT_TRUE(viewer->MouseInControl());
  SendMouseLeave(*viewer);
  EXPECT_FALSE(viewer->MouseInControl());
  EXPECT_EQ(events, std::vector<std::string>({"enter in", "leave out"}));
}

TEST_F(MesaStageViewer, TheArrowKeysReachTheViewerBeforeAnyShortCut) {
  ShowAligned();
  std::vector<WORD> keys;
  viewer->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { keys.push_back(key); };
  // A true result means the viewer took the key before the short cuts could see it.
  for (WORD key : {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN}) EXPECT_TRUE(SendKeyBeforeShortCuts(*viewer, key)) << key;
  EXPECT_EQ(keys, std::vector<WORD>({VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN}));
  EXPECT_FALSE(SendKeyBeforeShortCuts(*viewer, static_cast<WORD>(VK_F1 + 1))) << "other keys stay with the short cuts";
}

TEST_F(MesaStageViewer, ASnapshotIsWhatTheControlShowsWithoutRendering) {
  ShowAligned();
  // An unchanged frame count shows that the snapshot came from the existing frame and did not draw
  // a new one.
  const int frames = viewer->Buffer()->FrameCount();
  std::unique_ptr<TBitmap> snapshot(viewer->CreateSnapShotBitmap());
  EXPECT_EQ(viewer->Buffer()->FrameCount(), frames);
  ASSERT_EQ(snapshot->PixelFormat(), pf24bit);
  ASSERT_EQ(snapshot->Width(), 320);
  ASSERT_EQ(snapshot->Height(), 240);
  std::unique_ptr<TPngImage> picture = SavedPicture();
  // Differences are counted, so a broken picture gives one failure and not up to 76800, one for
  // each pixel.
  int differing = 0;
  for (int y = 0; y < 240; ++y) {
    const uint8_t* row = snapshot->ScanLine(y);
    for (int x = 0; x < 320; ++x) {
      // Rows of a 24-bit bitmap hold blue, green, red, so the third byte goes into the low byte of
      // the colour: 0, 0, 255 becomes 0x0000FF.
      const TColor colour = row[x * 3 + 2] | (row[x * 3 + 1] << 8) | (row[x * 3] << 16);
      if (colour != picture->Pixels(x, y)) ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(picture->Pixels(160, 120), kRed);
}

TEST_F(MesaStageViewer, AFreedCameraLeavesTheViewerWithoutOneAndFramesOnlyClear) {
  ShowAligned();
  // Freed directly while the viewer still uses it; the viewer has to drop its own reference.
  camera->Free();
  camera = nullptr;
  EXPECT_EQ(viewer->Camera(), nullptr);
  EXPECT_EQ(viewer->FieldOfView(), 0);
  // A new colour makes sure the centre shows a fresh clear and not a leftover of an earlier frame.
  viewer->Buffer()->SetBackgroundColor(0x202020);
  Repainted();
  EXPECT_EQ(SavedPicture()->Pixels(160, 120), TColor(0x202020));
}

TEST_F(MesaStageViewer, LoadedMakesTheContextOfAHiddenViewerAndFreeingTheFormTakesItAway) {
  viewer->SetParent(form);
  // The form is never shown here, so the context must come from this call and not from a paint.
  viewer->Loaded();
  EXPECT_TRUE(viewer->IsRenderingContextAvailable());
  TGLContext* context = viewer->Buffer()->RenderingContext();
  ASSERT_NE(context, nullptr);
  // Exactly one window is tracked, the viewer's own; the list must be empty again once the form is
  // gone.
  EXPECT_EQ(TrackedContextWindows(), std::vector<HWND>({viewer->Handle()}));
  form->Free();
  form = nullptr;
  EXPECT_TRUE(TrackedContextWindows().empty());
}

}  // namespace stage_viewer_mesa_test
