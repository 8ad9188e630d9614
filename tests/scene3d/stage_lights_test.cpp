// The scene's light set-up on the recording GL table, its ray cast through the
// object tree, and its time step.

#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/state_cache.h"
#include "engine3d/transformation.h"
#include "engine3d/xcollection.h"
#include "scene3d/basic_shapes.h"
#include "scene3d/behaviours.h"
#include "scene3d/light_source.h"
#include "scene3d/stage.h"
#include "tests/engine3d/recording_context.h"
#include "tests/engine3d/recording_render_fixture.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace stage_lights_test {

using engine_test_support::TRecordingContext;

// Where TStepBehaviour writes its steps. The behaviour is created from its class description, so
// the test cannot hand it a target directly. Null means that nothing is recorded, and the pointer
// must be reset before the vector it names goes away.
std::vector<std::string>* g_steps = nullptr;

// Records the times each progress step hands it.
class TStepBehaviour : public TGLBehaviour {
public:
  explicit TStepBehaviour(TXCollection* aOwner) : TGLBehaviour(aOwner, StaticClass()) {}
  // The description is a local static, so every call returns the same object, built on first use.
  // It names the parent class and the function that constructs an instance, which is what lets
  // AddNewBehaviour create one from the class alone.
  static const TXCollectionItemClass& StaticClass() {
    static const TXCollectionItemClass info("TStageLightsTestStep", &TGLBehaviour::StaticClass(),
                                            &TXCollectionItemClass::Construct<TStepBehaviour>);
    return info;
  }
  const TXCollectionItemClass& ClassType() const override { return StaticClass(); }
  // std::to_string prints six decimals, so a step of 0.1 at time 5 is recorded as "behaviour
  // 0.100000 5.000000".
  void DoProgress(const TProgressTimes& progressTime) override {
    if (g_steps != nullptr)
      g_steps->push_back("behaviour " + std::to_string(progressTime.deltaTime) + " " +
                         std::to_string(progressTime.newTime));
  }
};

// The calls of the log that touch lights or the model-view matrix.
std::vector<std::string> LightCalls(const std::vector<std::string>& log) {
  std::vector<std::string> calls;
  // GL_LIGHTING contains GL_LIGHT and has to be excluded by name. Colour and attenuation calls are
  // dropped. Matrix loads are kept because GL transforms a light's position by the model-view
  // matrix current at the time of the call.
  for (const std::string& call : log)
    if (call.find("GL_LIGHT") != std::string::npos && call.find("GL_LIGHTING") == std::string::npos &&
        (call.rfind("glEnable", 0) == 0 || call.rfind("glDisable", 0) == 0 ||
         call.find("GL_POSITION") != std::string::npos || call.find("GL_SPOT_DIRECTION") != std::string::npos))
      calls.push_back(call);
    else if (call.rfind("glLoadMatrixf", 0) == 0)
      calls.push_back(call);
  return calls;
}

// Gives every test a scene on its own form and a recording context. Tests add lights and objects
// to the scene, call it directly and then look at the GL log or at the context's state cache.
class StageLights : public engine_test_support::TRecordedRenderTest {
protected:
  void SetUp() override {
    EngineStartup();
    StartRecordingContext();
    form = std::make_unique<TComponent>(nullptr);
    scene = new TGLStage(form.get());
  }
  // The form takes the scene and its objects with it, so it is destroyed while the recording
  // context is still there.
  void TearDown() override {
    form.reset();
    StopRecordingContext();
  }
  // The form owns the light, while the parent decides where it stands in the tree. Slots follow
  // the order in which lights are added, wherever in the tree they are.
  TGLLightSource* AddLight(TGLBaseSceneObject* parent) {
    auto* light = new TGLLightSource(form.get());
    parent->AddChild(light);
    return light;
  }

  std::unique_ptr<TComponent> form;
  // Owned by the form, so the pointer is no longer valid once the form has been reset.
  TGLStage* scene = nullptr;
};

}  // namespace stage_lights_test

namespace slt = stage_lights_test;
using slt::StageLights;

TEST_F(StageLights, SetupSendsEachShiningLightAndDisablesTheRest) {
  TGLBaseSceneObject* parent = scene->Objects()->AddNewChild(TGLBaseSceneObject::StaticClass());
  // The offset of 10 makes the local and the absolute position of the first light differ, so the
  // two can be told apart below.
  parent->Position()->SetPoint(10, 0, 0);
  TGLLightSource* spot = AddLight(parent);  // slot 0
  spot->Position()->SetPoint(1, 2, 3);
  spot->SpotDirection()->SetVector(0, 0, -1);
  spot->SetSpotCutOff(30);
  TGLLightSource* gone = AddLight(scene->Objects());  // slot 1, freed below: an empty slot
  TGLLightSource* parallel = AddLight(scene->Objects());  // slot 2
  parallel->SetLightStyle(lsParallel);
  parallel->SpotDirection()->SetVector(0, -1, 0);
  parallel->Position()->SetPoint(0, 0, 7);
  TGLLightSource* dark = AddLight(scene->Objects());  // slot 3
  dark->SetShining(false);
  TGLLightSource* wide = AddLight(scene->Objects());  // slot 4: a spot without a cone
  wide->Position()->SetPoint(4, 5, 6);
  // Freeing the light leaves a null entry and does not move the later ones up, so the parallel
  // light keeps number 2.
  gone->Free();
  ASSERT_EQ(scene->Lights()[1], nullptr);
  ASSERT_EQ(parallel->LightID(), 2);

  TGLStateCache& states = context->GLStates();
  // Guards the expectations below: without fixed-function lighting the cache would not send these
  // calls at all.
  ASSERT_TRUE(states.FixedFunctionPipeLight());
  // A previous pass left every light on, so each disable must be sent.
  for (int i = 0; i < 8; ++i) states.SetLightEnabling(i, true);
  gl.ClearLog();

  scene->SetupLights(8);

  // Each shining light first loads its matrix. The spot gets its parent's, with the 10 in the
  // translation, and then its own local (1, 2, 3). The parallel light's matrix holds its own
  // position, and its direction is sent as the position with w = 0. The light in slot 4 has no
  // cone, so no spot direction follows. No glEnable appears because the cache already has the
  // lights on. The last load puts the identity view matrix back.
  const std::vector<std::string> expected = {
      "glLoadMatrixf((1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1))",
      "glLightfv(GL_LIGHT0, GL_POSITION, (1, 2, 3, 1))",
      "glLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, (0, 0, -1))",
      "glDisable(GL_LIGHT1)",
      "glLoadMatrixf((1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 7, 1))",
      "glLightfv(GL_LIGHT2, GL_POSITION, (0, -1, 0, 0))",
      "glDisable(GL_LIGHT3)",
      "glLoadMatrixf((1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1))",
      "glLightfv(GL_LIGHT4, GL_POSITION, (4, 5, 6, 1))",
      "glDisable(GL_LIGHT5)",
      "glDisable(GL_LIGHT6)",
      "glDisable(GL_LIGHT7)",
      "glLoadMatrixf((1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1))",
  };
  EXPECT_EQ(slt::LightCalls(gl.Log()), expected);

  // What the cache keeps for the shader path: absolute positions, w by style.
  const TVector4f spotAt = states.GetLightPosition(0);
  // The cache holds the absolute place: 10 from the parent plus 1 of its own gives x = 11.
  EXPECT_EQ((std::vector<float>{spotAt.X, spotAt.Y, spotAt.Z, spotAt.W}), (std::vector<float>{11, 2, 3, 1}));
  const TVector4f parallelAt = states.GetLightPosition(2);
  // Unlike the GL call, which carried the direction, the cache keeps the parallel light's
  // position, marked by w = 0.
  EXPECT_EQ((std::vector<float>{parallelAt.X, parallelAt.Y, parallelAt.Z, parallelAt.W}),
            (std::vector<float>{0, 0, 7, 0}));
  EXPECT_FLOAT_EQ(states.GetSpotCutoff(0), 30);
  EXPECT_FLOAT_EQ(states.GetLightSpotDirection(0).Z, -1);
  EXPECT_TRUE(states.GetLightEnabling(0));
  EXPECT_FALSE(states.GetLightEnabling(3));
}

TEST_F(StageLights, FewerSlotsDisableTheLightsAboveAndShutdownDarkensTheTree) {
  TGLLightSource* first = AddLight(scene->Objects());
  TGLBaseSceneObject* holder = scene->Objects()->AddNewChild(TGLBaseSceneObject::StaticClass());
  TGLLightSource* nested = AddLight(holder);
  first->Diffuse()->SetColor(TVector4f{{{1, 0.5f, 0.25f, 1}}});
  TGLStateCache& states = context->GLStates();
  // Lights are switched on beforehand because the cache skips a disable for a light it already has
  // off.
  for (int i = 0; i < 8; ++i) states.SetLightEnabling(i, true);
  gl.ClearLog();

  // With one slot allowed, the nested light in slot 1 is disabled although it shines. Slots 1 to 7
  // give the seven disables counted below.
  scene->SetupLights(1);
  EXPECT_TRUE(states.GetLightEnabling(0));
  EXPECT_FALSE(states.GetLightEnabling(1));
  EXPECT_EQ(gl.CountOf("glDisable"), 7u);
  const TVector4f diffuse = states.GetLightDiffuse(0);
  EXPECT_EQ((std::vector<float>{diffuse.X, diffuse.Y, diffuse.Z}), (std::vector<float>{1, 0.5f, 0.25f}));

  // Reaches the second light through a holder that is not a light itself. It clears the Shining
  // flags of the lights; the cache follows at the next SetupLights.
  scene->ShutdownAllLights();
  EXPECT_FALSE(first->Shining());
  EXPECT_FALSE(nested->Shining());
  gl.ClearLog();
  scene->SetupLights(8);
  EXPECT_FALSE(states.GetLightEnabling(0));
  // Slots 1 to 7 were already off, so the cache sends a single disable, for light 0, followed by
  // the matrix load that ends the set-up.
  EXPECT_EQ(slt::LightCalls(gl.Log()),
            (std::vector<std::string>{"glDisable(GL_LIGHT0)",
                                      "glLoadMatrixf((1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1))"}));
}

TEST_F(StageLights, RayCastFindsTheNearestHitAndLeavesMissesUntouched) {
  TGLBaseSceneObject* far = scene->Objects()->AddNewChild(TGLBaseSceneObject::StaticClass());
  far->Position()->SetPoint(0, 0, 5);
  TGLBaseSceneObject* holder = scene->Objects()->AddNewChild(TGLBaseSceneObject::StaticClass());
  holder->Position()->SetPoint(5, 0, -3);  // off the ray itself; its box takes in its child's
  TGLBaseSceneObject* nearer = holder->AddNewChild(TGLBaseSceneObject::StaticClass());
  nearer->Position()->SetPoint(-5, 0, 3);  // at the origin: before "far" on the ray, later in the order

  // A value no hit in this test can produce, so any write to the outputs on a miss is noticed.
  const TVector4f untouched{{{-7, -7, -7, -7}}};
  TVector4f point = untouched;
  TVector4f normal = untouched;
  // This ray runs parallel to the axis at y = 10 and passes above all the objects.
  EXPECT_EQ(scene->RayCastIntersect(TVector4f{{{0, 10, -10, 1}}}, TVector4f{{{0, 0, 1, 0}}}, &point, &normal),
            nullptr);
  EXPECT_EQ(std::vector<float>({point.X, point.Y, point.Z, point.W}), std::vector<float>(4, -7.0f));
  EXPECT_EQ(std::vector<float>({normal.X, normal.Y, normal.Z, normal.W}), std::vector<float>(4, -7.0f));

  const TVector4f start{{{0, 0, -10, 1}}};
  const TVector4f along{{{0, 0, 1, 0}}};
  // The search may not stop at the first hit: "far" comes earlier in the tree but lies 5 units
  // further along the ray.
  EXPECT_EQ(scene->RayCastIntersect(start, along, &point, &normal), nearer);
  EXPECT_LT(point.Z, 0.0f);
  EXPECT_GT(point.Z, -1.0f);
  // The normal points back towards the start of the ray, which travels in +z.
  EXPECT_FLOAT_EQ(normal.Z, -1.0f);

  // The holder stands at x = 5, so the child moves to x = 20 and leaves the ray, and the farther
  // object is found instead.
  nearer->Position()->SetPoint(15, 0, 3);
  // The normal is optional; null is passed when it is not wanted.
  EXPECT_EQ(scene->RayCastIntersect(start, along, &point, nullptr), far);
  EXPECT_GT(point.Z, 4.0f);

  // A hidden object is skipped by the ray cast, and with the nearer one already moved away nothing
  // is left to hit.
  far->SetVisible(false);
  EXPECT_EQ(scene->RayCastIntersect(start, along, &point, nullptr), nullptr);
}

TEST_F(StageLights, RayCastFindsTheNearerOfTwoSpheresWhateverTheLengthOfTheRay) {
  // Unit spheres at z = 5 and z = 0, the farther one first in the order.
  auto* farther = new TGLSphere(form.get());
  farther->SetRadius(1);
  farther->Position()->SetPoint(0, 0, 5);
  scene->Objects()->AddChild(farther);
  auto* nearer = new TGLSphere(form.get());
  nearer->SetRadius(1);
  scene->Objects()->AddChild(nearer);

  // From z = -10 up the axis the first surface met is z = -1; from z = 20
  // down it, z = 6 on the other sphere; a ray beside both meets neither.
  const struct {
    float startZ, directionZ, x;
    // Null marks a ray that must miss, in which case hitZ is not looked at.
    TGLBaseSceneObject* hit;
    float hitZ;
  } rays[] = {{-10, 1, 0, nearer, -1}, {20, -1, 0, farther, 6}, {-10, 1, 1.5f, nullptr, 0}};
  // The direction is passed without being normalised. From z = -10 to the surface at z = -1 is 9
  // units, which is 90 direction vectors at length 0.1 but 0.9 at length 10. Comparing hits or
  // reporting points in the wrong measure would pass at length 1 and fail at the others.
  for (const float length : {0.1f, 0.5f, 1.0f, 10.0f}) {
    for (const auto& ray : rays) {
      SCOPED_TRACE("length " + std::to_string(length) + " from z = " + std::to_string(ray.startZ) + " at x = " +
                   std::to_string(ray.x));
      TVector4f point{{{-7, -7, -7, -7}}};
      TVector4f normal{};
      EXPECT_EQ(scene->RayCastIntersect(TVector4f{{{ray.x, 0, ray.startZ, 1}}},
                                        TVector4f{{{0, 0, ray.directionZ * length, 0}}}, &point, &normal),
                ray.hit);
      // On a miss the point must still hold its starting value, and there is no surface to
      // compare.
      if (ray.hit == nullptr) {
        EXPECT_EQ(point.X, -7);
        continue;
      }
      EXPECT_NEAR(point.Z, ray.hitZ, 1e-4);
      // The normal at the hit faces against the ray and has length 1 whatever the length of the
      // direction.
      EXPECT_NEAR(normal.Z, -ray.directionZ, 1e-4);
    }
  }
  // A zero vector cannot be normalised. The start lies on the axis through both spheres, so the
  // result is null because of the direction and not because of a miss to the side.
  EXPECT_EQ(scene->RayCastIntersect(TVector4f{{{0, 0, -10, 1}}}, TVector4f{{{0, 0, 0, 0}}}, nullptr), nullptr)
      << "a ray without a direction";
}

TEST_F(StageLights, ProgressRunsBeforeTheObjectsThenAfter) {
  // Paired with the unregistration at the end, so that the class does not stay in the registry for
  // later tests.
  RegisterXCollectionItemClass(slt::TStepBehaviour::StaticClass());
  std::vector<std::string> steps;
  slt::g_steps = &steps;
  TGLBaseSceneObject* holder = scene->Objects()->AddNewChild(TGLBaseSceneObject::StaticClass());
  TGLBaseSceneObject* inner = holder->AddNewChild(TGLBaseSceneObject::StaticClass());
  inner->AddNewBehaviour(slt::TStepBehaviour::StaticClass());
  // The object two levels down gets both a behaviour and an event handler, which shows that
  // progress travels through the tree and in what order the two are called.
  inner->OnProgress = [&](TObject*, double dt, double t) {
    steps.push_back("object " + std::to_string(dt) + " " + std::to_string(t));
  };
  scene->OnBeforeProgress = [&](TObject* sender, double dt, double t) {
    EXPECT_EQ(sender, scene);
    // The delta time must already be stored when the first handler runs, so that code called from
    // it can ask the scene for it.
    EXPECT_DOUBLE_EQ(scene->CurrentDeltaTime(), 0.1);
    steps.push_back("before " + std::to_string(dt) + " " + std::to_string(t));
  };
  scene->OnProgress = [&](TObject*, double dt, double t) {
    steps.push_back("after " + std::to_string(dt) + " " + std::to_string(t));
  };

  scene->Progress(0.1, 5);
  // The vector is local to the test, so the global pointer is cleared as soon as the step is done.
  slt::g_steps = nullptr;

  // The scene's own handlers enclose the whole tree, and within an object the behaviour runs
  // before the event. All four are handed the same times.
  EXPECT_EQ(steps, (std::vector<std::string>{"before 0.100000 5.000000", "behaviour 0.100000 5.000000",
                                             "object 0.100000 5.000000", "after 0.100000 5.000000"}));
  // The delta time is not reset after the step; the scene keeps the value.
  EXPECT_DOUBLE_EQ(scene->CurrentDeltaTime(), 0.1);
  UnregisterXCollectionItemClass(slt::TStepBehaviour::StaticClass());
}
