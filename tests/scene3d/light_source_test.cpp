// Light sources: their settings and the rules of their setters, and the
// scene's table of eight light taken that lights take as they enter.

#include "scene3d/light_source.h"
#include "scene3d/stage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace light_source_test {

TVector4f V4(float x, float y, float z, float w) { return TVector4f{{{x, y, z, w}}}; }

// The components are compared exactly, with no tolerance, so an expected value has to be one that
// the light stores unchanged. A wrong component is reported with its index and the loop goes on to
// the others.
void ExpectVector(const TVector4f& actual, const TVector4f& expected, const std::string& what) {
  for (int i = 0; i < 4; ++i) EXPECT_EQ(actual.V[i], expected.V[i]) << what << " component " << i;
}

// The slot of each light in the scene's table, -1 when it holds none.
std::vector<int> Slots(const TGLStage& scene, const std::vector<TGLLightSource*>& lights) {
  // The result runs parallel to `lights`: entry n is the slot of lights[n]. Lights are matched by
  // address alone and never dereferenced.
  std::vector<int> taken;
  for (TGLLightSource* light : lights) {
    int slot = -1;
    for (size_t i = 0; i < scene.Lights().size(); ++i)
      if (scene.Lights()[i] == light) slot = static_cast<int>(i);
    taken.push_back(slot);
  }
  return taken;
}

}  // namespace light_source_test

namespace lst = light_source_test;

TEST(LightSource, NewLightIsAShiningWhiteSpotWithoutCutOff) {
  TComponent form(nullptr);
  auto* light = new TGLLightSource(&form);
  EXPECT_EQ(light->LightStyle(), lsSpot);
  EXPECT_TRUE(light->Shining());
  EXPECT_EQ(light->SpotCutOff(), 180);
  EXPECT_EQ(light->SpotExponent(), 0);
  EXPECT_EQ(light->ConstAttenuation(), 1);
  EXPECT_EQ(light->LinearAttenuation(), 0);
  EXPECT_EQ(light->QuadraticAttenuation(), 0);
  lst::ExpectVector(light->SpotDirection()->AsVector(), lst::V4(0, 0, -1, 0), "spot direction");
  lst::ExpectVector(light->Ambient()->Color(), lst::V4(0, 0, 0, 1), "ambient");
  lst::ExpectVector(light->Diffuse()->Color(), lst::V4(1, 1, 1, 1), "diffuse");
  lst::ExpectVector(light->Specular()->Color(), lst::V4(0, 0, 0, 1), "specular");
  // The ray runs from z = 5 down through the origin, and the light still reports no hit.
  EXPECT_FALSE(light->RayCastIntersect(lst::V4(0, 0, 5, 1), lst::V4(0, 0, -1, 0)));
  EXPECT_EQ(light->GenerateSilhouette(TGLSilhouetteParameters{}), nullptr);
}

TEST(LightSource, SpotCutOffTakesOnlyAConeUpToNinetyOrNoCone) {
  // Values from 0 to 90 and the single value 180 are stored. Those between, such as 90.5 or 179,
  // and negative ones leave the old value in place instead of being clamped.
  const std::vector<std::pair<float, float>> cases = {
      // value set after 30, value read back
      {45, 45}, {120, 30}, {180, 180}, {0, 0}, {90, 90}, {90.5f, 30}, {-1, 30}, {179, 30},
  };
  for (const auto& [value, stored] : cases) {
    TComponent form(nullptr);
    auto* light = new TGLLightSource(&form);
    // Starting from 30 rather than the default 180 makes both outcomes visible: a refused 120
    // reads back as 30, while an accepted 180 can't be mistaken for the default.
    light->SetSpotCutOff(30);
    light->SetSpotCutOff(value);
    EXPECT_EQ(light->SpotCutOff(), stored) << value;
  }
}

TEST(LightSource, AttenuatedUnlessParallelOrPlainConstant) {
  struct Case {
    const char* what;
    std::function<void(TGLLightSource&)> set;
    bool attenuated;
  };
  // With constant 1 and both other factors 0 nothing weakens with distance, so a new light counts
  // as not attenuated. Changing one factor is enough to turn that round. Of the styles tried,
  // lsParallel cancels a linear factor of 0.1, while lsOmni and lsParallelSpot do not.
  const std::vector<Case> cases = {
      {"new", [](TGLLightSource&) {}, false},
      {"linear 0.1", [](TGLLightSource& l) { l.SetLinearAttenuation(0.1f); }, true},
      {"quadratic 0.01", [](TGLLightSource& l) { l.SetQuadraticAttenuation(0.01f); }, true},
      {"constant 2", [](TGLLightSource& l) { l.SetConstAttenuation(2); }, true},
      {"linear 0.1, parallel",
       [](TGLLightSource& l) {
         l.SetLinearAttenuation(0.1f);
         l.SetLightStyle(lsParallel);
       },
       false},
      {"linear 0.1, omni",
       [](TGLLightSource& l) {
         l.SetLinearAttenuation(0.1f);
         l.SetLightStyle(lsOmni);
       },
       true},
      {"linear 0.1, parallel spot",
       [](TGLLightSource& l) {
         l.SetLinearAttenuation(0.1f);
         l.SetLightStyle(lsParallelSpot);
       },
       true},
  };
  for (const Case& c : cases) {
    TComponent form(nullptr);
    auto* light = new TGLLightSource(&form);
    c.set(*light);
    EXPECT_EQ(light->Attenuated(), c.attenuated) << c.what;
  }
}

TEST(LightSource, SpotDirectionAndColoursAreCopiedIn) {
  TComponent form(nullptr);
  auto* light = new TGLLightSource(&form);
  // The source is built as a point with w = 1, so the w of 0 read back below comes from the
  // light's own direction and not from the copied value.
  TGLCoordinates3 direction(nullptr, lst::V4(1, 2, 3, 1), CsPoint);
  light->SetSpotDirection(&direction);
  lst::ExpectVector(light->SpotDirection()->AsVector(), lst::V4(1, 2, 3, 0), "a direction keeps w 0");
  EXPECT_TRUE(light->Changes().Contains(ocTransformation)) << "the beam moved";

  TGLColor red(nullptr);
  red.SetColor(1, 0, 0, 0.5f);
  light->SetAmbient(&red);
  light->SetDiffuse(&red);
  light->SetSpecular(&red);
  red.SetColor(0, 1, 0, 1);  // a copy, not a link
  for (TGLColor* colour : {light->Ambient(), light->Diffuse(), light->Specular()})
    lst::ExpectVector(colour->Color(), lst::V4(1, 0, 0, 0.5f), "copied colour");
}

TEST(SceneLightTable, LightsTakeTheFirstFreeSlotAndANinthStaysOut) {
  TGLStage scene(nullptr);
  std::vector<TGLLightSource*> lights;
  // Three lights enter inside one subtree, the rest one by one.
  auto* group = new TGLBaseSceneObject(&scene);
  for (int i = 0; i < 3; ++i) {
    // The first light goes under the group and the next two under that light, so the subtree is
    // three levels deep. None of them is in the scene yet.
    lights.push_back(new TGLLightSource(&scene));
    (i == 0 ? group : static_cast<TGLBaseSceneObject*>(lights[0]))->AddChild(lights.back());
  }
  // Adding the group brings in its three lights at once, and they take slots 0, 1 and 2 with the
  // parent ahead of its children.
  scene.Objects()->AddChild(group);
  for (int i = 3; i < 9; ++i) {
    lights.push_back(new TGLLightSource(&scene));
    // 77 can't be a slot number, as those run from 0 to 7. A light that gets a slot has it
    // overwritten, and the ninth shows that it was left alone.
    lights.back()->SetLightID(77);
    scene.Objects()->AddChild(lights.back());
  }
  EXPECT_EQ(lst::Slots(scene, lights), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, -1}));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(lights[static_cast<size_t>(i)]->LightID(), i);
  EXPECT_EQ(lights[8]->LightID(), 77) << "a light left out keeps its number";

  // A light that leaves (removed or freed) frees its slot for the next one.
  scene.Objects()->Remove(lights[5], false);
  // Slots 5 and 2 are now free, in that order, yet the next light takes 2: the lowest free slot
  // wins, not the one freed first. lights[2] dangles from here on and must not be used again.
  lights[2]->Free();
  auto* late = new TGLLightSource(&scene);
  scene.Objects()->AddChild(late);
  auto* later = new TGLLightSource(&scene);
  scene.Objects()->AddChild(later);
  EXPECT_EQ(late->LightID(), 2);
  EXPECT_EQ(later->LightID(), 5);
  EXPECT_EQ(lst::Slots(scene, {late, later, lights[5]}), (std::vector<int>{2, 5, -1}));

  // A whole subtree leaving frees every slot of it.
  scene.Objects()->Remove(group, false);
  // lights[1] hangs below lights[0], so its -1 shows that the removal reaches further down than
  // the group's direct children.
  EXPECT_EQ(lst::Slots(scene, {lights[0], lights[1]}), (std::vector<int>{-1, -1}));
  // Both were taken out of the scene's tree but not destroyed by Remove, as the reads of them
  // above rely on, so they are freed by hand.
  lights[5]->Free();
  group->Free();
}
