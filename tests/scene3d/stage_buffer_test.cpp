// The scene buffer's settings and notifications, and the fog environment's
// settings, without drawing.

#include "engine3d/color.h"
#include "engine3d/engine_units.h"
#include "engine3d/gl_context.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/assertions.h"
#include "platform/ui/component.h"
#include "scene3d/camera.h"
#include "scene3d/direct_objects.h"
#include "scene3d/light_source.h"
#include "scene3d/scene_classes.h"
#include "scene3d/fog_environment.h"
#include "scene3d/picking.h"
#include "scene3d/stage.h"
#include "scene3d/stage_buffer.h"
#include "tests/engine3d/recording_context.h"
#include "tests/engine3d/working_engine_log.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Checks a scene buffer from the outside, partly as a plain settings object and partly as a source
// of GL calls. The first tests work without a context: they read settings, count the change
// events, hand cameras back and forth and feed pick lists by hand. The tests on the recording
// fixture then create a context, render, and compare the logged calls as text, in order. Cameras
// tie the parts together, since a buffer follows its camera out of a scene, and a last test
// reloads a scene to see which buffers get a camera again.
TEST(StageBuffer, StartsWithThePublishedDefaults) {
  TGLStageBuffer buffer(nullptr);
  EXPECT_EQ(buffer.BackgroundColor(), clBtnFace);
  const TVector4f ambient = buffer.AmbientColor()->Color();
  EXPECT_EQ((std::vector<float>{ambient.X, ambient.Y, ambient.Z, ambient.W}), (std::vector<float>{0.2f, 0.2f, 0.2f, 1}));
  EXPECT_EQ(buffer.ContextOptions(), (TContextOptions{roDoubleBuffer, roRenderToWindow, roDebugContext}));
  // Pins the numeric value of the set as well as its members: bits 1, 3 and 11 give 2 + 8 + 2048 =
  // 2058. Moving one of these options inside the enumeration would pass the symbolic comparison
  // above but fail here.
  EXPECT_EQ(buffer.ContextOptions().Bits(), (1u << 1) | (1u << 3) | (1u << 11));
  EXPECT_TRUE(buffer.DepthTest());
  EXPECT_TRUE(buffer.FaceCulling());
  EXPECT_TRUE(buffer.Lighting());
  EXPECT_FALSE(buffer.FogEnable());
  EXPECT_EQ(buffer.AccumBufferBits(), 0);
  EXPECT_EQ(buffer.AntiAliasing(), aaDefault);
  EXPECT_EQ(buffer.DepthPrecision(), dpDefault);
  EXPECT_EQ(buffer.ColorDepth(), cdDefault);
  EXPECT_EQ(buffer.ShadeModel(), smDefault);
  EXPECT_EQ(buffer.BackgroundAlpha(), 1);
  EXPECT_EQ(buffer.Layer(), clMainPlane);
  EXPECT_FALSE(buffer.RCInstantiated());
  EXPECT_EQ(buffer.Acceleration(), chaUnknown);
  EXPECT_FALSE(buffer.StoreFog());
  const std::vector<int32_t> colourBits{ColorDepthBits(cdDefault), ColorDepthBits(cd8bits),
                                        ColorDepthBits(cd16bits), ColorDepthBits(cd24bits),
                                        ColorDepthBits(cdFloat64bits), ColorDepthBits(cdFloat128bits)};
  // cdDefault resolves to the same 24 bits as cd24bits. The default depth precision below likewise
  // resolves to 24.
  EXPECT_EQ(colourBits, (std::vector<int32_t>{24, 8, 16, 24, 64, 128}));
  const std::vector<int32_t> depthBits{DepthPrecisionBits(dpDefault), DepthPrecisionBits(dp16bits),
                                       DepthPrecisionBits(dp24bits), DepthPrecisionBits(dp32bits)};
  EXPECT_EQ(depthBits, (std::vector<int32_t>{24, 16, 24, 32}));
}

TEST(StageBuffer, SettersNotifyOrAskForANewContextAsTheyNeed) {
  // The buffer gets an owner here because the last part of the test puts that owner into its
  // loading state.
  TComponent owner(nullptr);
  TGLStageBuffer buffer(&owner);
  int changes = 0, structural = 0;
  buffer.OnChange = [&](TObject*) { ++changes; };
  buffer.OnStructuralChange = [&](TObject*) { ++structural; };
  // One setter call and the event it must raise: OnStructuralChange when the flag is true,
  // otherwise OnChange.
  struct Case {
    std::string name;
    std::function<void()> set;
    bool structural;
  };
  // Every value in the table differs from what the buffer holds at that point, for instance fog
  // goes from false to true. A row that repeated the current value would raise no event on its
  // first call and fail.
  const std::vector<Case> cases{
      {"BackgroundColor", [&] { buffer.SetBackgroundColor(clGray); }, false},
      {"BackgroundAlpha", [&] { buffer.SetBackgroundAlpha(0.5f); }, false},
      {"DepthTest", [&] { buffer.SetDepthTest(false); }, false},
      {"FaceCulling", [&] { buffer.SetFaceCulling(false); }, false},
      {"Lighting", [&] { buffer.SetLighting(false); }, false},
      {"FogEnable", [&] { buffer.SetFogEnable(true); }, false},
      {"ShadeModel", [&] { buffer.SetShadeModel(smFlat); }, false},
      {"ViewPort", [&] { buffer.SetViewPort(0, 0, 10, 10); }, false},
      {"ContextOptions", [&] { buffer.SetContextOptions(TContextOptions{roStencilBuffer}); }, true},
      {"Layer", [&] { buffer.SetLayer(clOverlay1); }, true},
      {"AntiAliasing", [&] { buffer.SetAntiAliasing(aa4x); }, true},
      {"DepthPrecision", [&] { buffer.SetDepthPrecision(dp16bits); }, true},
      {"ColorDepth", [&] { buffer.SetColorDepth(cd16bits); }, true},
      {"AccumBufferBits", [&] { buffer.SetAccumBufferBits(16); }, true},
  };
  for (const Case& c : cases) {
    changes = structural = 0;
    c.set();
    // The two events exclude each other: a structural setter must not raise OnChange as well, and
    // an ordinary one must not ask for a new context.
    EXPECT_EQ(changes, c.structural ? 0 : 1) << c.name;
    EXPECT_EQ(structural, c.structural ? 1 : 0) << c.name;
    changes = structural = 0;
    c.set();
    // The viewport row is left out of the repeat check, so this test says nothing about whether
    // setting the same viewport again notifies.
    if (c.name != "ViewPort") {
      EXPECT_EQ(changes + structural, 0) << c.name << ": the same value again";
    }
  }
  // The value set next is 32 while the table left 16, so the silence comes from the loading owner
  // and not from an unchanged value.
  owner.SetLoading(true);
  structural = 0;
  buffer.SetAccumBufferBits(32);
  EXPECT_EQ(structural, 0) << "not while the owner loads";
  // Without a context a resize only stores the viewport, at least 1 x 1.
  buffer.Resize(3, 4, -2, 0);
  EXPECT_EQ(buffer.ViewPort().Left, 3);
  // A width of -2 and a height of 0 are both raised to 1.
  EXPECT_EQ(buffer.Width(), 1);
  EXPECT_EQ(buffer.Height(), 1);
  // Neither call may fail without a context, and Freeze must leave the buffer unfrozen.
  buffer.Render();
  buffer.Freeze();
  EXPECT_FALSE(buffer.Freezed());
}

TEST(StageBuffer, TakesOnlyACameraThatBelongsToAScene) {
  TComponent form(nullptr);
  auto* scene = new TGLStage(&form);
  // This camera is owned by the form but never added to the scene's object tree. Ownership alone
  // does not make it part of a scene.
  auto* loose = new TGLCamera(&form);
  auto* inScene = new TGLCamera(&form);
  scene->Objects()->AddChild(inScene);
  TGLStageBuffer buffer(nullptr);
  int changes = 0;
  buffer.OnChange = [&](TObject*) { ++changes; };
  buffer.SetCamera(loose);
  EXPECT_EQ(buffer.Camera(), nullptr);
  buffer.SetCamera(inScene);
  EXPECT_EQ(buffer.Camera(), inScene);
  // The count covers both SetCamera calls together, the one with the loose camera and the accepted
  // one.
  EXPECT_EQ(changes, 2);
  // A registered buffer leaves the scene with its camera, and a freed
  // camera leaves the buffer without one.
  scene->AddBuffer(&buffer);
  buffer.SetCamera(nullptr);
  EXPECT_TRUE(scene->Buffers().empty());
  // Clearing the camera took the buffer off the scene's list, so it has to be registered again
  // before the next case.
  buffer.SetCamera(inScene);
  scene->AddBuffer(&buffer);
  // Freeing the camera while the buffer still points at it must clear the pointer and also drop
  // the buffer from the scene's list.
  inScene->Free();
  EXPECT_EQ(buffer.Camera(), nullptr);
  EXPECT_TRUE(scene->Buffers().empty());

  // A whole scene going with its camera leaves the buffer without one too.
  {
    // This form owns both the scene and the camera and destroys them at the closing brace, while
    // the buffer, declared outside the block, lives on.
    TComponent otherForm(nullptr);
    auto* otherScene = new TGLStage(&otherForm);
    auto* otherCamera = new TGLCamera(&otherForm);
    otherScene->Objects()->AddChild(otherCamera);
    buffer.SetCamera(otherCamera);
    otherScene->AddBuffer(&buffer);
    // Without this check the null test after the block could pass merely because the camera had
    // never been accepted.
    ASSERT_EQ(buffer.Camera(), otherCamera);
  }
  EXPECT_EQ(buffer.Camera(), nullptr);
  buffer.SetCamera(nullptr);
}

TEST(StageBuffer, APickWithoutCameraDoesNothingAndANilListIsRefused) {
  TComponent form(nullptr);
  auto* scene = new TGLStage(&form);
  auto* camera = new TGLCamera(&form);
  scene->Objects()->AddChild(camera);
  TGLStageBuffer buffer(nullptr);
  TGLPickList list(psDefault);
  // With no camera the pick returns before a selector is made, which is why Selector() stays null.
  buffer.PickObjects(TRect{0, 0, 2, 2}, &list, 8);
  EXPECT_EQ(buffer.Selector(), nullptr);
  EXPECT_EQ(buffer.GetPickedObject(1, 1), nullptr);
  buffer.SetCamera(camera);
  // The camera is set first so that the call gets past the missing-camera exit and reaches the
  // check on the list. There is still no context at this point.
  EXPECT_THROW(buffer.PickObjects(TRect{0, 0, 2, 2}, nullptr, 8), EAssertionFailed);
}

TEST(FogEnvironment, SettingsDefaultsAndAssignment) {
  TGLStageBuffer buffer(nullptr);
  // The buffer owns its fog environment, and changes to the fog are reported through the buffer's
  // OnChange.
  TGLFogEnvironment* fog = buffer.FogEnvironment();
  EXPECT_TRUE(fog->IsAtDefaultValues());
  EXPECT_EQ(fog->FogStart(), 10);
  EXPECT_EQ(fog->FogEnd(), 1000);
  EXPECT_EQ(fog->FogMode(), fmLinear);
  EXPECT_EQ(fog->FogDistance(), fdDefault);
  int changes = 0;
  buffer.OnChange = [&](TObject*) { ++changes; };
  // The change starts in the colour object and passes through the fog environment to the buffer.
  // The test asks for at least one notification because it does not fix how many a colour change
  // raises.
  fog->FogColor()->SetColor(1, 1, 1, 1);
  EXPECT_FALSE(fog->IsAtDefaultValues());
  // StoreFog turns true once the fog differs from its defaults; the first test saw it false on an
  // untouched buffer.
  EXPECT_TRUE(buffer.StoreFog());
  EXPECT_GE(changes, 1);
  // A null colour is accepted and leaves the present one alone. The copy made further down still
  // reads (1, 1, 1, 1).
  fog->SetFogColor(nullptr);

  TGLStageBuffer other(nullptr);
  TGLFogEnvironment* copy = other.FogEnvironment();
  // Each of the four settings is moved off its default, so a member forgotten by Assign would show
  // up as 10, 1000, fmLinear or fdDefault in the copy.
  fog->SetFogStart(2);
  fog->SetFogEnd(3);
  fog->SetFogMode(fmExp2);
  fog->SetFogDistance(fdEyePlane);
  copy->Assign(fog);
  const TVector4f colour = copy->FogColor()->Color();
  EXPECT_EQ((std::vector<float>{colour.X, colour.Y, colour.Z, colour.W}), (std::vector<float>{1, 1, 1, 1}));
  EXPECT_EQ(copy->FogStart(), 2);
  EXPECT_EQ(copy->FogEnd(), 3);
  EXPECT_EQ(copy->FogMode(), fmExp2);
  EXPECT_EQ(copy->FogDistance(), fdEyePlane);

  // The owner must be a buffer.
  TComponent notABuffer(nullptr);
  // The constructor itself checks the owner's type, so no fog environment comes into being for a
  // plain component.
  EXPECT_THROW(TGLFogEnvironment{&notABuffer}, EAssertionFailed);
  // Without a context fog goes nowhere.
  copy->ApplyFog();
}

TEST(PickList, EachListKeepsTheOrderItWasMadeWith) {
  TComponent form(nullptr);
  auto* a = new TGLCamera(&form);
  a->SetName("beta");
  auto* b = new TGLCamera(&form);
  b->SetName("Alpha");
  TGLPickList byDepth(psMinDepth);
  TGLPickList byName(psName);
  TGLPickList byFar(psMaxDepth);
  TGLPickList asCome(psDefault);
  // All four lists get the same two hits in the same order, so any difference in the results comes
  // from the sort mode given to the constructor. The first camera spans depths 0.2 to 0.9, the
  // second 0.1 to 0.95.
  for (TGLPickList* list : {&byDepth, &byName, &byFar, &asCome}) {
    list->AddHit(a, {}, 0.2f, 0.9f);
    list->AddHit(b, {7}, 0.1f, 0.95f);
  }
  // The smaller near depth comes first: 0.1 before 0.2.
  EXPECT_EQ(byDepth.GetHit(0), b);
  // "Alpha" precedes "beta" whether or not case counts, so this does not settle how the names are
  // compared.
  EXPECT_EQ(byName.GetHit(0), b);
  // Despite the mode's name the largest far depth does not lead: the hit with 0.9 stands before
  // the one with 0.95.
  EXPECT_EQ(byFar.GetHit(0), a);
  EXPECT_EQ(asCome.GetHit(0), a);
  // The sub-object list must move along with its object when the hits are sorted; the hit carrying
  // 7 was added second but is now at index 0.
  EXPECT_EQ(byName.GetSubObjects(0), (TPickSubObjects{7}));
  // FindObject returns an index in the list's own order, and -1 for an object that is not in it.
  EXPECT_EQ(asCome.FindObject(b), 1);
  EXPECT_EQ(asCome.FindObject(nullptr), -1);
  asCome.Clear();
  EXPECT_EQ(asCome.Count(), 0);
}

TEST(PickList, RecordsWithoutANameOrWithAnUnknownNameAreSkipped) {
  TComponent form(nullptr);
  auto* object = new TGLCamera(&form);
  TRecordingGL gl;
  TGLSelectRenderModeTechnique technique;
  // A guess of 3 is raised to 8. The select buffer logged below has 32 entries, four for each of
  // those 8 objects, which is the size of a hit record with one name.
  technique.SetObjectCountGuess(3);
  EXPECT_EQ(technique.ObjectCountGuess(), 8);
  technique.Start();
  technique.SetCurrentObject(object);
  // The first object gets name 0. A name is pushed before the load because glLoadName replaces the
  // top of the name stack and is an error while that stack is empty.
  EXPECT_EQ(gl.Log(), (std::vector<std::string>{"glSelectBuffer(32, ptr)", "glRenderMode(GL_SELECT)", "glInitNames()",
                                                "glPushName(0)", "glLoadName(0)"}));
  EXPECT_EQ(technique.CurrentObject(), object);
  // The test writes hit records straight into the technique's own buffer, in the place where GL
  // would have put them.
  std::vector<GLuint>& buffer = technique.SelectionBuffer();
  const GLuint far = 0xFFFFFFFFu;
  // A record is a name count, a near depth, a far depth and then the names. The three records take
  // 3, 4 and 5 entries, so they start at 0, 3 and 7. A skipped record must still move the reader
  // on by its full length, or the third one would be misread.
  buffer = {0, 1, 2,                      // no name
            1, 3, 4, 9,                   // name 9: never handed out
            2, far / 2, far, 0, 5};       // name 0 with a sub-name
  // The assignment left the vector with just the 12 entries written, so it is grown again and the
  // tail filled with zeros.
  buffer.resize(64, 0);
  // Stands in for the hit count GL returns on leaving select mode. It counts records, including
  // the two that will be skipped.
  technique.SetHits(3);
  TGLPickList* list = nullptr;
  // Given a null pointer, the call creates the list. The caller owns it and deletes it at the end.
  technique.FillPickingList(list);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(list->GetHit(0), object);
  EXPECT_EQ(list->GetSubObjects(0), (TPickSubObjects{5}));
  // Depths are scaled from the full unsigned range to 0..1: 0x7FFFFFFF out of 0xFFFFFFFF gives
  // about 0.5, and the maximum gives 1.
  EXPECT_FLOAT_EQ(list->GetNear(0), 0.5f);
  EXPECT_FLOAT_EQ(list->GetFar(0), 1.0f);
  delete list;
}

namespace stage_buffer_test {

// A buffer whose contexts are recording ones: the engine started afresh with
// the recording context class registered last, the engine log in a
// temporary folder. The engine is shut down again afterwards.
class RecordedStageBuffer : public ::testing::Test {
protected:
  void SetUp() override {
    // Shutting down first discards whatever an earlier test left registered. The context class
    // must be registered after the start-up, and the buffer is made last so that it finds
    // everything in place.
    EngineShutdown();
    EngineStartup();
    ASSERT_TRUE(folder.isValid());
    previousLog = engine_test_support::InstallWorkingEngineLog(folder.path());
    gl.SetInteger(GL_MAX_LIGHTS, {8});
    gl.SetInteger(GL_MAX_TEXTURE_UNITS, {4});
    gl.SetInteger(GL_MAX_TEXTURE_SIZE, {4096});
    // With 5 blue bits a frame turns dithering on, which is why glEnable(GL_DITHER) follows the
    // query in the expected calls.
    gl.SetInteger(GL_BLUE_BITS, {5});
    RegisterContextClass(engine_test_support::TRecordingContext::StaticClass());
    buffer = std::make_unique<TGLStageBuffer>(nullptr);
    buffer->Resize(0, 0, 64, 32);
  }
  // The buffer goes first so that it gives up its context while the engine is still running.
  void TearDown() override {
    buffer.reset();
    EngineShutdown();
  }
  // The calls of the log whose text starts with one of the prefixes.
  std::vector<std::string> Only(const std::vector<std::string>& prefixes) const {
    std::vector<std::string> kept;
    // Goes through the log once and keeps its order, so callers can compare sequences. A call
    // matching several prefixes is kept once.
    for (const std::string& call : gl.Log())
      if (std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& p) { return call.rfind(p, 0) == 0; }))
        kept.push_back(call);
    return kept;
  }
  // Gives an empty string when the file cannot be opened, so a missing log fails the text checks
  // instead of stopping the test.
  QString EngineLog() const {
    QFile file(folder.path() + "/engine.log");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  // Members are destroyed in reverse order, so the folder outlasts the others and the recording
  // table outlasts the buffer.
  QTemporaryDir folder;
  std::unique_ptr<TLogSession> previousLog;
  TRecordingGL gl;
  std::unique_ptr<TGLStageBuffer> buffer;
};

TEST_F(RecordedStageBuffer, EveryFrameForcesTheBuffersSwitchesAndClearsAsTheOptionsSay) {
  // The bracket in "glClear(" keeps calls such as glClearColor out, while the open "glEnable" and
  // "glDisable" let through every switch, so an unexpected one breaks the comparison.
  const std::vector<std::string> watched{"glLightModel", "glHint", "glShadeModel", "glEnable", "glDisable",
                                         "glGetIntegerv(GL_BLUE_BITS", "glClear("};
  struct Case {
    std::string name;
    TContextOptions options;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases{
      {"defaults",
       TContextOptions{roDoubleBuffer},
       {"glLightModelfv(GL_LIGHT_MODEL_AMBIENT, (0.2, 0.2, 0.2, 1))", "glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0)",
        "glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST)", "glShadeModel(GL_SMOOTH)", "glEnable(GL_DEPTH_TEST)",
        "glEnable(GL_CULL_FACE)", "glEnable(GL_LIGHTING)", "glDisable(GL_FOG)", "glGetIntegerv(GL_BLUE_BITS)",
        "glEnable(GL_DITHER)", "glClear(GL_DEPTH_BUFFER_BIT|GL_COLOR_BUFFER_BIT)"}},
      {"two-sided, stencil, no depth clear",
       TContextOptions{roTwoSideLighting, roStencilBuffer, roNoDepthBufferClear},
       {"glLightModelfv(GL_LIGHT_MODEL_AMBIENT, (0.2, 0.2, 0.2, 1))", "glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1)",
        "glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST)", "glShadeModel(GL_SMOOTH)", "glEnable(GL_DEPTH_TEST)",
        "glEnable(GL_CULL_FACE)", "glEnable(GL_LIGHTING)", "glDisable(GL_FOG)", "glGetIntegerv(GL_BLUE_BITS)",
        "glEnable(GL_DITHER)", "glClear(GL_STENCIL_BUFFER_BIT|GL_COLOR_BUFFER_BIT)"}},
      // A forward context has no fixed-function lighting or fog: the state
      // cache sends neither.
      {"forward, no colour clear",
       TContextOptions{roForwardContext, roNoColorBufferClear},
       {"glEnable(GL_DEPTH_TEST)", "glEnable(GL_CULL_FACE)", "glClear(GL_DEPTH_BUFFER_BIT)"}},
  };
  for (const Case& c : cases) {
    // The options are set before the context is created, because they decide what kind of context
    // it is.
    buffer->SetContextOptions(c.options);
    buffer->CreateRC(nullptr, true, 1);
    // The second frame must send the same calls as the first. Nothing changed in between, so this
    // proves that the states are forced and not dropped as already set.
    for (int frame = 0; frame < 2; ++frame) {
      gl.ClearLog();
      buffer->Render();
      EXPECT_EQ(Only(watched), c.expected) << c.name << ", frame " << frame;
    }
    EXPECT_EQ(buffer->FrameCount(), 2) << c.name;
    // The frame count has to be back at 0 for the next case; otherwise the second case would
    // report 4 frames instead of 2.
    buffer->DestroyRC();
    buffer->ResetPerformanceMonitor();
  }
}

TEST_F(RecordedStageBuffer, AContextBelowOpenGL11IsLoggedAndAbandonedSilently) {
  int prepared = 0;
  // Called during CreateRC, when the context object exists but its version has not yet been
  // judged. That is the moment to install a hook that takes the OpenGL versions away.
  buffer->OnPrepareGLContext = [&](TObject*) {
    ++prepared;
    // Also proves that the engine picked the recording class; with another context class the hook
    // could not be set.
    auto* context = dynamic_cast<engine_test_support::TRecordingContext*>(buffer->RenderingContext());
    ASSERT_NE(context, nullptr);
    context->Flags = [](TGLExtensionsAndEntryPoints& table) {
      table.VERSION_1_1 = false;
      table.VERSION_1_2 = false;
      table.VERSION_2_1 = false;
    };
  };
  // EAbort is the silent exception: the reason goes to the engine log and the caller gets no
  // message of its own.
  EXPECT_THROW(buffer->CreateRC(nullptr, true, 1), EAbort);
  EXPECT_EQ(prepared, 1);
  EXPECT_TRUE(EngineLog().contains("Need at least OpenGL version 1.1")) << EngineLog().toStdString();
  EXPECT_FALSE(buffer->Rendering());
  // The context object survives the failure, so its activation count can be read. A count of 0
  // shows that the failed set-up left no activation open.
  ASSERT_TRUE(buffer->RCInstantiated());
  EXPECT_EQ(buffer->RenderingContext()->ActivationCount(), 0);
}

TEST_F(RecordedStageBuffer, AContextAskedForAfterTheEngineShutDownIsRefusedAndLogged) {
  EngineShutdown();
  // The shut-down freed the engine log with the rest.
  engine_test_support::InstallWorkingEngineLog(folder.path());
  // This refusal is an ordinary error, unlike the EAbort of a context that is too old, and no
  // context object is left behind.
  EXPECT_THROW(buffer->CreateRC(nullptr, true, 1), std::runtime_error);
  EXPECT_FALSE(buffer->RCInstantiated());
  EXPECT_FALSE(buffer->Rendering());
  EXPECT_TRUE(EngineLog().contains("No rendering context: the engine is not running")) << EngineLog().toStdString();
  // A frame without a context draws nothing and raises nothing.
  buffer->Render();
  EXPECT_EQ(buffer->FrameCount(), 0);
  EXPECT_EQ(gl.CountOf("glClear"), 0u);
}

TEST_F(RecordedStageBuffer, AFrameSetsUpTheScenesLightsBeforeTheObjectsDraw) {
  TComponent form(nullptr);
  auto* scene = new TGLStage(&form);
  auto* camera = new TGLCamera(&form);
  scene->Objects()->AddChild(camera);
  auto* light = new TGLLightSource(&form);
  light->SetLightStyle(lsOmni);
  light->Position()->SetPoint(1, 2, 3);
  scene->Objects()->AddChild(light);
  auto* marker = new TGLDirectOpenGL(&form);
  // The colour call has no other purpose than to mark in the log when the objects are drawn.
  marker->OnRender = [](TObject*, TRenderContextInfo&) { ThreadGLFunctions().Color3f(0.25f, 0.5f, 0.75f); };
  scene->Objects()->AddChild(marker);
  buffer->SetCamera(camera);
  buffer->CreateRC(nullptr, true, 1);
  const std::vector<std::string> watched{"glEnable(GL_LIGHT0)", "glDisable(GL_LIGHT0)",
                                         "glLightfv(GL_LIGHT0, GL_POSITION", "glColor3f(0.25, 0.5, 0.75)"};
  gl.ClearLog();
  buffer->Render();
  // The light is enabled and placed before the marker's colour appears. An omni light sends its
  // position with w = 1.
  EXPECT_EQ(Only(watched), (std::vector<std::string>{"glEnable(GL_LIGHT0)", "glLightfv(GL_LIGHT0, GL_POSITION, (1, 2, 3, 1))",
                                                     "glColor3f(0.25, 0.5, 0.75)"}));
  light->SetShining(false);
  gl.ClearLog();
  buffer->Render();
  // A light that no longer shines is switched off and its position is not sent, while the objects
  // draw as before.
  EXPECT_EQ(Only(watched), (std::vector<std::string>{"glDisable(GL_LIGHT0)", "glColor3f(0.25, 0.5, 0.75)"}));
  // The form and its scene are local and would be gone before TearDown runs. Dropping the buffer
  // here lets it release its context and camera while they still exist.
  buffer.reset();
}

}  // namespace stage_buffer_test

namespace stage_buffer_load_test {

// The scene on a form, with two cameras and a plain object, as a stream.
QByteArray SavedSceneWithCameras() {
  TComponent form(nullptr);
  auto* scene = new TGLStage(&form);
  scene->SetName("Scene1");
  // Of these two names just "Cam2" also occurs in the scene that later loads the stream.
  for (const char* name : {"Cam1", "Cam2"}) {
    auto* camera = new TGLCamera(&form);
    camera->SetName(name);
    scene->Objects()->AddChild(camera);
  }
  TMemoryStream stream;
  scene->SaveToStream(stream);
  return stream.Bytes();
}

}  // namespace stage_buffer_load_test

TEST(StageBufferLoad, ALoadedSceneGivesEachBufferTheCameraOfItsOldCamerasName) {
  // Comes before the scene is saved as well as before it is loaded, since both work with the scene
  // classes.
  SceneUnitInitialization();
  const QByteArray saved = stage_buffer_load_test::SavedSceneWithCameras();
  TComponent form(nullptr);
  auto* scene = new TGLStage(&form);
  scene->SetName("Scene1");
  std::vector<TGLCamera*> old;
  for (const char* name : {"Cam2", "Cam3"}) {
    auto* camera = new TGLCamera(&form);
    camera->SetName(name);
    scene->Objects()->AddChild(camera);
    old.push_back(camera);
  }
  // The four buffers cover the combinations: registered with a camera that will be found, with one
  // that will not, with a camera but unregistered, and registered without a camera.
  TGLStageBuffer onCam2(nullptr), onCam3(nullptr), unregistered(nullptr), without(nullptr);
  onCam2.SetCamera(old[0]);
  onCam3.SetCamera(old[1]);
  unregistered.SetCamera(old[0]);
  for (TGLStageBuffer* b : {&onCam2, &onCam3, &without}) scene->AddBuffer(b);
  int told = 0;
  // Counts a notification just when the buffer already has a camera, so one sent while the old
  // camera is being removed does not count.
  onCam2.OnChange = [&](TObject*) { told += onCam2.Camera() != nullptr ? 1 : 0; };

  TMemoryStream stream(saved);
  scene->LoadFromStream(stream);
  auto* loaded2 = dynamic_cast<TGLCamera*>(scene->FindSceneObject("Cam2"));
  ASSERT_NE(loaded2, nullptr);
  // The name is the same but the object must be new; the old pointer serves for comparison alone.
  ASSERT_NE(loaded2, old[0]);
  EXPECT_EQ(onCam2.Camera(), loaded2);
  EXPECT_GE(told, 1) << "told of the load with its new camera";
  EXPECT_EQ(onCam3.Camera(), nullptr) << "no camera of that name was loaded";
  EXPECT_EQ(unregistered.Camera(), nullptr) << "only the scene's buffers are given cameras";
  EXPECT_EQ(without.Camera(), nullptr);
  // The buffer whose camera found no successor has left the list. The one that never had a camera
  // stays registered.
  EXPECT_EQ(scene->Buffers(), (std::vector<TGLStageBuffer*>{&onCam2, &without}));
  // The scene's list holds plain pointers to these local buffers, so they are taken off before
  // they go out of scope.
  for (TGLStageBuffer* b : {&onCam2, &without}) scene->RemoveBuffer(b);
  onCam2.SetCamera(nullptr);
}
