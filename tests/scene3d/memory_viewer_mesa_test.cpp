// Off-screen viewers on Mesa's pbuffers: their sizes and buffer count, the
// context made at the first render and dropped on a change, copies into
// textures (made from the pixels or copied into, with mipmaps), the six faces
// of a cube map seen from the camera, and the registration by name.

#include "engine3d/engine_units.h"
#include "engine3d/gl_context.h"
#include "engine3d/render_context_info.h"
#include "engine3d/state_cache.h"
#include "engine3d/texture.h"
#include "platform/ui/component.h"
#include "project/planning_3d_hooks.h"
#include "scene3d/camera.h"
#include "scene3d/direct_objects.h"
#include "scene3d/memory_viewer.h"
#include "scene3d/scene_classes.h"
#include "scene3d/scene_units.h"
#include "scene3d/stage.h"
#include "scene3d/stage_buffer.h"
#include "scene3d/stage_viewer.h"
#include "tests/engine3d/working_engine_log.h"
#include "tests/scene3d/scene_test_support.h"
#include "tests/support/expect_assertion.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace memory_viewer_mesa_test {

using TRGB = std::array<int, 3>;

// Blue sits in the highest byte, so this is pure blue, and pure red is 0x0000FF.
constexpr TColor kBlueBackground = 0xFF0000;  // r + g * 256 + b * 65536

// Lighting is switched off so that the colour reaches the pixels unchanged, which lets the tests
// compare it exactly. Culling is off so that the square shows from either side. The 0 to 255
// components are scaled to GL's 0 to 1.
void DrawSquare(TRenderContextInfo& rci, const TRGB& colour) {
  rci.GLStates->Disable(stLighting);
  rci.GLStates->Disable(stCullFace);
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  gl.Color3f(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f);
  gl.Begin(GL_QUADS);
  gl.Vertex3f(-2, -2, 0);
  gl.Vertex3f(2, -2, 0);
  gl.Vertex3f(2, 2, 0);
  gl.Vertex3f(-2, 2, 0);
  gl.End();
}

// A scene with a camera at (0, 0, 10) aimed at the origin, a direct-GL
// object drawing a square of `colour` 4 units across at the origin, and a
// memory viewer with a blue background looking through the camera.
class MesaMemoryViewer : public scene3d_test_support::TMesaStageTest {
protected:
  void SetUp() override {
    // A fatal failure inside the helper would only end the helper. The macro ends SetUp() as well,
    // so no stage is built on an engine that did not start.
    ASSERT_NO_FATAL_FAILURE(StartEngine());
    MakeStage(true, 10.0f);
    object = new TGLDirectOpenGL(form.get());
    // `colour` is read through `this` at every render, so a test changes the next picture just by
    // assigning to it.
    object->OnRender = [this](TObject*, TRenderContextInfo& rci) { DrawSquare(rci, colour); };
    scene->Objects()->AddChild(object);
    viewer = new TGLMemoryViewer(form.get());
    viewer->Buffer()->SetBackgroundColor(kBlueBackground);
    viewer->SetCamera(camera);
  }
  void TearDown() override {
    StopStage();
  }

  // Null before the first render and again after a change that drops the context. Ask for it
  // afresh each time instead of keeping the pointer across such a change.
  TGLContext* Context() { return viewer->Buffer()->RenderingContext(); }
  // A viewer of width x height: the camera sees 20 units across its larger
  // side at the square (the focal length is in millimetres of a 96 dpi
  // screen), so the square shows in the middle fifth.
  void SizeViewer(int width, int height) {
    viewer->SetWidth(width);
    viewer->SetHeight(height);
    // The focal length grows with the larger side, which keeps the view the same at every size. At
    // 64 x 48 it is 25.4 * 64 / 384, about 4.23, and the square covers 64 / 5 = 12.8 pixels around
    // the centre. At 32 x 32 it covers 6.4, from about 12.8 to 19.2.
    camera->SetFocalLength(25.4f * static_cast<float>(std::max(width, height)) / (4 * 96));
  }

  // The texels of one level of a 2D texture or one face of a cube map, RGBA,
  // bottom row first.
  std::vector<uint8_t> Texels(TGLTexture& texture, TGLTextureTarget bindTarget, GLenum imageTarget, int level,
                              int width, int height) {
    // `width` and `height` must be those of the level asked for, not of level 0, because GL writes
    // the whole level whatever the size of the buffer.
    std::vector<uint8_t> texels(static_cast<size_t>(width) * height * 4, 0);
    TGLContext* context = Context();
    // Rendering leaves the context inactive, so it is made current just for the read. It is
    // released again afterwards because tests check that no context stays current.
    context->Activate();
    context->GLStates().SetActiveTexture(0);
    // The binding goes through the state cache and not straight to GL, so that the cache keeps
    // matching what is really bound.
    context->GLStates().SetTextureBinding(0, bindTarget, texture.TextureHandle().Handle());
    // Rows must follow each other without padding, since At() works out its offsets from the width
    // alone.
    context->GL().PixelStorei(GL_PACK_ALIGNMENT, 1);
    context->GL().GetTexImage(imageTarget, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    context->Deactivate();
    return texels;
  }
  // Picks the colour of one texel and leaves out its alpha. At width 32 the texel (16, 16) starts
  // at byte (16 * 32 + 16) * 4 = 2112. x and y have to lie inside the level, as nothing checks
  // them here.
  static TRGB At(const std::vector<uint8_t>& texels, int width, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return {texels[i], texels[i + 1], texels[i + 2]};
  }

  TGLDirectOpenGL* object = nullptr;
  TGLMemoryViewer* viewer = nullptr;
  TRGB colour{255, 0, 0};
};

TEST_F(MesaMemoryViewer, SizesAndBufferCountAreKeptInRangeAndAChangeDropsTheContext) {
  EXPECT_EQ(viewer->Width(), 256);
  EXPECT_EQ(viewer->Height(), 256);
  EXPECT_EQ(viewer->BufferCount(), 1);
  EXPECT_EQ(Context(), nullptr) << "made at the first render";

  struct Case {
    const char* what;
    std::function<void()> change;
    std::function<int()> stored;
    int expected;
    bool dropsContext;
  };
  // The cases run in order on the same viewer, each starting from what the last one left. Sizes
  // below 1 become 1, and a buffer count is held between 1 and 4, so 7 is stored as 4. Setting the
  // value already held keeps the context. Anti-aliasing has no stored number to compare, so both
  // sides are 0.
  const std::vector<Case> cases{
      {"same width", [&] { viewer->SetWidth(256); }, [&] { return viewer->Width(); }, 256, false},
      {"width 64", [&] { viewer->SetWidth(64); }, [&] { return viewer->Width(); }, 64, true},
      {"width 0", [&] { viewer->SetWidth(0); }, [&] { return viewer->Width(); }, 1, true},
      {"height -5", [&] { viewer->SetHeight(-5); }, [&] { return viewer->Height(); }, 1, true},
      {"height 48", [&] { viewer->SetHeight(48); }, [&] { return viewer->Height(); }, 48, true},
      {"buffer count 7", [&] { viewer->SetBufferCount(7); }, [&] { return viewer->BufferCount(); }, 4, true},
      {"buffer count 0", [&] { viewer->SetBufferCount(0); }, [&] { return viewer->BufferCount(); }, 1, true},
      {"buffer count 1 again", [&] { viewer->SetBufferCount(1); }, [&] { return viewer->BufferCount(); }, 1, false},
      {"anti-aliasing", [&] { viewer->Buffer()->SetAntiAliasing(aa2x); }, [] { return 0; }, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A count above 1 finds no pbuffer format on Mesa: render with one.
    if (viewer->BufferCount() == 1) {
      // There has to be a context before the change, or its absence afterwards would say nothing.
      viewer->Render();
      ASSERT_NE(Context(), nullptr);
    }
    c.change();
    EXPECT_EQ(c.stored(), c.expected);
    // With 7 asked for the count stands at 4, and the context is not looked at. The next case
    // brings it back to 1 and has to find none.
    if (viewer->BufferCount() == 1) {
      EXPECT_EQ(Context() == nullptr, c.dropsContext);
    }
  }
}

TEST_F(MesaMemoryViewer, AssigningABufferCopiesItsSettingsButNotItsCamera) {
  TComponent owner(nullptr);
  TGLStageBuffer source(&owner);
  source.SetBackgroundColor(0x123456);
  source.SetBackgroundAlpha(0.5f);
  source.AmbientColor()->SetColor(0.1f, 0.2f, 0.3f, 1);
  source.SetDepthTest(false);
  source.SetFaceCulling(false);
  source.SetLighting(false);
  source.SetFogEnable(true);
  source.SetShadeModel(smFlat);
  source.SetAntiAliasing(aa4x);
  source.SetDepthPrecision(dp16bits);
  source.SetColorDepth(cd16bits);
  source.SetAccumBufferBits(16);
  // Makes a context first, so that the copy of the settings has one to drop.
  viewer->Render();
  ASSERT_NE(Context(), nullptr);
  viewer->SetBuffer(&source);
  TGLStageBuffer& copy = *viewer->Buffer();
  EXPECT_EQ(copy.BackgroundColor(), TColor(0x123456));
  EXPECT_EQ(copy.BackgroundAlpha(), 0.5f);
  EXPECT_EQ(copy.AmbientColor()->Color().V[2], 0.3f);
  EXPECT_FALSE(copy.DepthTest());
  EXPECT_FALSE(copy.FaceCulling());
  EXPECT_FALSE(copy.Lighting());
  EXPECT_TRUE(copy.FogEnable());
  EXPECT_EQ(copy.ShadeModel(), smFlat);
  EXPECT_EQ(copy.AntiAliasing(), aa4x);
  EXPECT_EQ(copy.DepthPrecision(), dp16bits);
  EXPECT_EQ(copy.ColorDepth(), cd16bits);
  EXPECT_EQ(copy.AccumBufferBits(), 16);
  EXPECT_EQ(Context(), nullptr) << "the new context settings drop the context";
  // `source` was never given a camera, so a copy that took the camera along would lose the
  // viewer's.
  EXPECT_EQ(copy.Camera(), camera) << "the viewer keeps its camera";
}

TEST_F(MesaMemoryViewer, RenderDrawsTheSceneIntoAPbufferOfItsSizeAndLeavesTheContextInactive) {
  // Unequal sides would bring a mix-up of width and height to light.
  SizeViewer(64, 48);
  viewer->Render();
  ASSERT_NE(Context(), nullptr);
  EXPECT_TRUE(Context()->IsValid());
  // Render() gives the context up again when it is done, and the pixels below are read back from
  // that state.
  EXPECT_EQ(ThreadCurrentContext(), nullptr);
  EXPECT_EQ(viewer->Buffer()->Width(), 64);
  EXPECT_EQ(viewer->Buffer()->Height(), 48);
  // The square reaches only some 6 pixels from the centre (32, 24), so the two opposite corners
  // have to show the background.
  EXPECT_EQ(viewer->Buffer()->GetPixelColor(32, 24), TColor(0x0000FF)) << "the square";
  EXPECT_EQ(viewer->Buffer()->GetPixelColor(0, 0), kBlueBackground);
  EXPECT_EQ(viewer->Buffer()->GetPixelColor(63, 47), kBlueBackground);
}

TEST_F(MesaMemoryViewer, MoreThanOneColourBufferFailsAtTheFirstRender) {
  viewer->SetBufferCount(2);
  // The exception is caught by hand instead of with EXPECT_THROW because its message is checked
  // too.
  try {
    viewer->Render();
    ADD_FAILURE() << "Mesa has no auxiliary buffers";
  } catch (const EPBuffer& error) {
    EXPECT_STREQ(error.what(), "Format not supported for pbuffer operation.");
  }
  // The failed render leaves neither a half-made context in the buffer nor one current on the
  // thread.
  EXPECT_EQ(Context(), nullptr);
  EXPECT_EQ(ThreadCurrentContext(), nullptr);
}

TEST_F(MesaMemoryViewer, CopyToTextureMRTMakesANewTexturesImageAndCopiesIntoItAfterwards) {
  SizeViewer(32, 32);
  TGLTexture texture(nullptr);
  // A linear filter needs no mipmaps, so level 0 alone makes the texture complete.
  texture.SetMinFilter(miLinear);
  // Before the first render the call does nothing and raises no error, and the texture does not
  // even get a name.
  viewer->CopyToTextureMRT(&texture, 0);
  EXPECT_FALSE(texture.IsHandleAllocated()) << "nothing without a context";

  viewer->Render();
  viewer->CopyToTextureMRT(&texture, 0);
  EXPECT_EQ(ThreadCurrentContext(), nullptr);
  std::vector<uint8_t> texels = Texels(texture, ttTexture2D, GL_TEXTURE_2D, 0, 32, 32);
  EXPECT_EQ(At(texels, 32, 16, 16), (TRGB{255, 0, 0}));
  EXPECT_EQ(At(texels, 32, 0, 0), (TRGB{0, 0, 255}));

  // The next copy goes into the image made, from (xSrc, ySrc) to (xDest, yDest).
  colour = {0, 255, 0};
  viewer->Render();
  // A block of 16 x 16 pixels from (8, 8) goes to (0, 0), so texel (6, 6) comes from pixel (14,
  // 14), inside the green square. Texel (1, 1) comes from (9, 9), which is background. Texel (16,
  // 16) lies just past the block and keeps the red of the first copy.
  viewer->CopyToTextureMRT(&texture, 8, 8, 16, 16, 0, 0, 0);
  texels = Texels(texture, ttTexture2D, GL_TEXTURE_2D, 0, 32, 32);
  EXPECT_EQ(At(texels, 32, 6, 6), (TRGB{0, 255, 0})) << "the square's middle, copied to the lower-left corner";
  EXPECT_EQ(At(texels, 32, 1, 1), (TRGB{0, 0, 255})) << "the frame at (9, 9)";
  EXPECT_EQ(At(texels, 32, 16, 16), (TRGB{255, 0, 0})) << "outside the copy: the first image";

  // Applying the texture later does not upload its own (empty) image over it.
  TGLContext* context = Context();
  context->Activate();
  // Texels() reads the name through TextureHandle(), so this is the one place in the test that
  // goes through the texture's own Handle(). It is called with the context active.
  EXPECT_NE(texture.Handle(), 0u);
  context->Deactivate();
  texels = Texels(texture, ttTexture2D, GL_TEXTURE_2D, 0, 32, 32);
  EXPECT_EQ(At(texels, 32, 6, 6), (TRGB{0, 255, 0}));
}

TEST_F(MesaMemoryViewer, AMipmappedTexturesLevelsAreMadeFromTheCopiedPixels) {
  SizeViewer(32, 32);
  viewer->Render();
  for (TGLMinFilter filter : {miLinearMipmapLinear, miNearestMipmapNearest}) {
    SCOPED_TRACE(static_cast<int>(filter));
    // A new texture for each filter takes both through the first copy, where the image is made.
    TGLTexture texture(nullptr);
    texture.SetMinFilter(filter);
    viewer->CopyToTextureMRT(&texture, 0);
    // Level 1 of a 32 x 32 image is 16 x 16. Its texel (8, 8) stands for the pixels 16 and 17 in
    // each direction, which lie wholly inside the square, so the red stays unmixed. The corner is
    // pure background in the same way.
    const std::vector<uint8_t> level1 = Texels(texture, ttTexture2D, GL_TEXTURE_2D, 1, 16, 16);
    EXPECT_EQ(At(level1, 16, 8, 8), (TRGB{255, 0, 0}));
    EXPECT_EQ(At(level1, 16, 0, 0), (TRGB{0, 0, 255}));
  }
}

TEST_F(MesaMemoryViewer, AFloatTextureWithoutANameGetsItsImageFromThePixels) {
  SizeViewer(16, 16);
  viewer->Render();
  TGLTexture texture(nullptr);
  texture.SetTextureFormatEx(tfRGBA_FLOAT32);
  texture.SetMinFilter(miNearest);
  // Without a float type the test would go through the ordinary path and prove nothing, so it
  // stops here.
  ASSERT_TRUE(texture.IsFloatType());
  viewer->CopyToTextureMRT(&texture, 0);
  // GL converts the float texels to bytes on reading, which allows the same exact comparison as
  // for other formats.
  std::vector<uint8_t> texels = Texels(texture, ttTexture2D, GL_TEXTURE_2D, 0, 16, 16);
  EXPECT_EQ(At(texels, 16, 8, 8), (TRGB{255, 0, 0})) << "a float texture's first copy has an image to go into";
  // Later copies go into it.
  colour = {0, 255, 0};
  viewer->Render();
  viewer->CopyToTextureMRT(&texture, 0);
  texels = Texels(texture, ttTexture2D, GL_TEXTURE_2D, 0, 16, 16);
  EXPECT_EQ(At(texels, 16, 8, 8), (TRGB{0, 255, 0}));
}

// A box of six differently coloured walls around the origin, ten units
// across, and a double-sided white panel in the plane x = 0 (y and z within
// 1), which a camera at x = 3 sees only looking towards -x.
class MesaCubeMapViewer : public MesaMemoryViewer {
protected:
  void SetUp() override {
    MesaMemoryViewer::SetUp();
    // The base fixture aims the camera at the origin. The target is dropped before the camera is
    // moved, so that it no longer steers the view.
    camera->SetTargetObject(nullptr);
    // Off the centre the walls lie at different distances: +x is 2 away, -x is 8 and the other
    // four are 5. The tests can tell from this that the faces are seen from the camera and not
    // from the origin.
    camera->Position()->SetPoint(3, 0, 0);
    object->OnRender = [this](TObject*, TRenderContextInfo& rci) {
      // Counting comes before the comparison, so failAt = 3 throws during the third render. The
      // default 0 never matches, as the count is at least 1 by then.
      ++renders;
      if (failAt == renders) throw std::runtime_error("object failed");
      DrawBox(rci);
    };
    // Equal sides, as RenderCubeMapTextures() asserts a square.
    viewer->SetWidth(32);
    viewer->SetHeight(32);
    texture = std::make_unique<TGLTexture>(nullptr);
    texture->SetMinFilter(miLinear);
  }
  void TearDown() override {
    // The texture goes before the base class stops the stage, while the viewer and its context
    // still exist.
    texture.reset();
    MesaMemoryViewer::TearDown();
  }
  static void DrawBox(TRenderContextInfo& rci) {
    rci.GLStates->Disable(stLighting);
    // The walls are seen from inside and their corners do not all run the same way round, so
    // culling would make some of them vanish.
    rci.GLStates->Disable(stCullFace);
    TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
    const auto quad = [&](const TRGB& c, std::array<std::array<float, 3>, 4> corners) {
      gl.Color3f(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f);
      gl.Begin(GL_QUADS);
      for (const auto& p : corners) gl.Vertex3f(p[0], p[1], p[2]);
      gl.End();
    };
    constexpr float k = 5;
    quad(kWalls[0], {{{k, -k, -k}, {k, k, -k}, {k, k, k}, {k, -k, k}}});
    quad(kWalls[1], {{{-k, -k, -k}, {-k, k, -k}, {-k, k, k}, {-k, -k, k}}});
    quad(kWalls[2], {{{-k, k, -k}, {k, k, -k}, {k, k, k}, {-k, k, k}}});
    quad(kWalls[3], {{{-k, -k, -k}, {k, -k, -k}, {k, -k, k}, {-k, -k, k}}});
    quad(kWalls[4], {{{-k, -k, k}, {k, -k, k}, {k, k, k}, {-k, k, k}}});
    quad(kWalls[5], {{{-k, -k, -k}, {k, -k, -k}, {k, k, -k}, {-k, k, -k}}});
    // The panel stands 3 in front of the camera on its -x side. With half a side of 1 it fills the
    // middle third of that face, about 10 of 32 texels, and hides the green wall there.
    quad({255, 255, 255}, {{{0, -1, -1}, {0, 1, -1}, {0, 1, 1}, {0, -1, 1}}});
  }
  TRGB FaceCentre(int face) {
    // GL numbers the six face targets in sequence from +x, so `face` counts in the same order as
    // kWalls.
    const std::vector<uint8_t> texels =
        Texels(*texture, ttTextureCube, static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 0, 32, 32);
    return At(texels, 32, 16, 16);
  }

  // +x, -x, +y, -y, +z, -z.
  static constexpr std::array<TRGB, 6> kWalls{
      {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 0, 255}, {0, 255, 255}}};
  std::unique_ptr<TGLTexture> texture;
  int renders = 0;
  int failAt = 0;
};

TEST_F(MesaCubeMapViewer, EachFaceShowsTheWallItLooksAtFromTheCamerasPosition) {
  viewer->RenderCubeMapTextures(texture.get());
  EXPECT_EQ(renders, 6);
  EXPECT_EQ(ThreadCurrentContext(), nullptr);
  EXPECT_FALSE(camera->DeferredApply) << "the camera's own (empty) hook is back";
  // The second entry is the white panel and not the green wall, which only a view from x = 3
  // towards -x can give. The other faces look straight at their walls.
  const std::array<TRGB, 6> expected{kWalls[0], TRGB{255, 255, 255}, kWalls[2], kWalls[3], kWalls[4], kWalls[5]};
  for (int face = 0; face < 6; ++face) EXPECT_EQ(FaceCentre(face), expected[static_cast<size_t>(face)]) << face;
}

TEST_F(MesaCubeMapViewer, DepthRangeFollowsTheCameraUnlessGivenAndAFarPlaneCutsTheWalls) {
  camera->SetDepthOfView(40);
  // Zeros ask for the camera's range: the far plane is its depth of view, 40, and the near plane a
  // thousandth of that, 0.04.
  viewer->RenderCubeMapTextures(texture.get(), 0, 0);
  EXPECT_FLOAT_EQ(viewer->CubeMapZFar(), 40);
  EXPECT_FLOAT_EQ(viewer->CubeMapZNear(), 0.04f);
  EXPECT_EQ(FaceCentre(4), kWalls[4]);

  viewer->RenderCubeMapTextures(texture.get(), 0.5f, 4);
  EXPECT_FLOAT_EQ(viewer->CubeMapZNear(), 0.5f);
  EXPECT_FLOAT_EQ(viewer->CubeMapZFar(), 4);
  EXPECT_EQ(FaceCentre(4), (TRGB{0, 0, 255})) << "the +z wall, 5 away, lies past the far plane";
  EXPECT_EQ(FaceCentre(0), kWalls[0]) << "the +x wall is 2 away";
}

TEST_F(MesaCubeMapViewer, BadCallsFailTheirAssertionsAndAFailingPassRestoresTheCamera) {
  int ownApplies = 0;
  // A hook that counts its calls is put in place, so its return can be told from an empty one.
  camera->DeferredApply = [&](TObject*) { ++ownApplies; };
  TGLMemoryViewer other(nullptr);
  other.SetWidth(32);
  other.SetHeight(16);
  other.SetCamera(camera);
  test_support::ExpectAssertion([&] { other.RenderCubeMapTextures(texture.get()); }, "Memory Viewer must render to a square!");
  // Each mistake is put right before the next is made, so that the call gets past one assertion
  // and reaches the following one.
  other.SetHeight(32);
  other.SetCamera(nullptr);
  test_support::ExpectAssertion([&] { other.RenderCubeMapTextures(texture.get()); }, "Camera not specified");
  test_support::ExpectAssertion([&] { viewer->RenderCubeMapTextures(nullptr); }, "Texture not specified");

  // The object throws on the third render, with two faces done and the pass's own hook still on
  // the camera.
  failAt = 3;
  EXPECT_THROW(viewer->RenderCubeMapTextures(texture.get()), std::runtime_error);
  EXPECT_EQ(ThreadCurrentContext(), nullptr);
  // Calling an empty hook would throw, so the test stops here if none was put back.
  ASSERT_TRUE(camera->DeferredApply);
  // Called once by hand. A total of exactly 1 also shows that the broken-off pass never ran the
  // camera's own hook.
  camera->DeferredApply(camera);
  EXPECT_EQ(ownApplies, 1) << "the camera's own hook is back after the failure";
}

TEST(MemoryViewerClasses, BothViewersAreFoundByName) {
  ViewerUnitInitialization();
  // The second call shows that registering the viewers again does no harm.
  ViewerUnitInitialization();
  TComponent owner(nullptr);
  // One name is written all in lower case, so the lookup has to ignore case.
  for (const char* name : {"TGLMemoryViewer", "tglstageviewer"}) {
    SCOPED_TRACE(name);
    const auto* found = dynamic_cast<const TGLViewerClass*>(FindSceneClass(QString::fromLatin1(name)));
    ASSERT_NE(found, nullptr);
    // The object is made through its registered class alone, and the owner frees it at the end of
    // the test.
    TComponent* made = found->Create(&owner);
    EXPECT_EQ(made->Owner(), &owner);
    if (auto* memory = dynamic_cast<TGLMemoryViewer*>(made)) {
      EXPECT_EQ(memory->Width(), 256);
      EXPECT_EQ(memory->BufferCount(), 1);
    } else {
      auto* window = dynamic_cast<TGLStageViewer*>(made);
      ASSERT_NE(window, nullptr);
      EXPECT_EQ(window->Width(), 100);
    }
  }
  EXPECT_EQ(FindSceneClass(QStringLiteral("TGLNonVisualViewer")), nullptr) << "the abstract base is not registered";
}

// The planning program's start-up registers the viewers, so a form file naming
// one reads without a registration of its own: taken out of the table (the
// test above registered them), they are back after it.
TEST(MemoryViewerClasses, TheProgramsStartUpRegistersTheViewers) {
  SceneGraphShutdown();
  UnregisterSceneClass(TGLStageViewer::StaticClass());
  UnregisterSceneClass(TGLMemoryViewer::StaticClass());
  // Makes sure that the name is really gone, as the lookups after the start-up would otherwise
  // succeed on an old entry.
  ASSERT_EQ(FindSceneClass(QStringLiteral("TGLStageViewer")), nullptr);
  Planning3DRunHooks().BeforeApplication();
  // The addresses are compared, so the table has to hold the very class objects of the viewers and
  // not just entries with the same names.
  EXPECT_EQ(FindSceneClass(QStringLiteral("TGLStageViewer")), &TGLStageViewer::StaticClass());
  EXPECT_EQ(FindSceneClass(QStringLiteral("TGLMemoryViewer")), &TGLMemoryViewer::StaticClass());
}

}  // namespace memory_viewer_mesa_test
