// The face, depth and blending properties of materials: their defaults,
// setter rules, what a component stream stores, what each Apply sends
// through the state cache, and how a change reaches the owning material.

#include "engine3d/material_properties.h"
#include "engine3d/render_context_info.h"
#include "engine3d/state_cache.h"
#include "engine3d/vector_geometry.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace material_properties_test {

using Calls = std::vector<std::string>;

// Stands for the material: counts the notifications it hears.
class TCountingMaterial : public TGLUpdateAbleObject {
public:
  TCountingMaterial() : TGLUpdateAbleObject(nullptr) {}
  void NotifyChange(TObject* Sender) override {
    // The sender is stored before the base class passes the notice on, so a test can compare both
    // how many notices came and which object sent them.
    Senders.push_back(Sender);
    TGLUpdateAbleObject::NotifyChange(Sender);
  }
  std::vector<TObject*> Senders;
};

class MaterialProperties : public ::testing::Test {
protected:
  void SetUp() override {
    gl.SetInteger(GL_MAX_LIGHTS, {8});
    // The cache is a fixture member, so within one test it remembers what earlier Apply calls
    // sent. A repeated Apply is therefore expected to log nothing, while the next test gets a new
    // fixture and a new cache.
    rci.GLStates = &cache;
    // Needed by the depth tests: with this flag false, depth Apply turns the depth test off
    // whatever the material asks for.
    rci.bufferDepthTest = true;
  }
  // Clears only the log, not the cache. The result holds just the GL calls made inside the given
  // function, and these depend on the state that earlier runs left behind.
  Calls Run(const std::function<void()>& call) {
    gl.ClearLog();
    call();
    return gl.Log();
  }

  TRecordingGL gl;
  TGLStateCache cache;
  TRenderContextInfo rci{};
  TCountingMaterial material;
};

// A colour component change climbs from the colour to its face and from there to the material, so
// the material hears the face as sender and not the colour.
TEST_F(MaterialProperties, FaceDefaultsAreOpenGLsAndAColourComponentNotifiesTheMaterialOnce) {
  TGLFaceProperties face(&material);
  EXPECT_TRUE(HmgVectorsEqual(face.Ambient().Color(), (TVector4f{{{0.2f, 0.2f, 0.2f, 1}}})));
  EXPECT_TRUE(HmgVectorsEqual(face.Diffuse().Color(), (TVector4f{{{0.8f, 0.8f, 0.8f, 1}}})));
  EXPECT_TRUE(HmgVectorsEqual(face.Specular().Color(), (TVector4f{{{0, 0, 0, 1}}})));
  EXPECT_TRUE(HmgVectorsEqual(face.Emission().Color(), (TVector4f{{{0, 0, 0, 1}}})));
  EXPECT_EQ(face.Shininess(), 0);
  EXPECT_EQ(face.Diffuse().Owner(), &face);
  // Reading the colours through the getters above must not count as a change.
  EXPECT_TRUE(material.Senders.empty());

  face.Diffuse().SetRed(0.5f);
  EXPECT_EQ(material.Senders, std::vector<TObject*>{&face});
}

// The two setters differ: a colour setter notifies on each call without comparing, while the
// shininess setter stays silent when the value is the one already held.
TEST_F(MaterialProperties, FaceSettersNotifyAsTheirRulesSay) {
  TGLFaceProperties face(&material);
  TGLColor red(nullptr);
  red.SetColor(1, 0, 0, 0.5f);
  int events = 0;
  // This handler would fire if SetAmbient wrote to its argument, so a count of 0 shows that the
  // source colour was left alone.
  red.OnNotifyChange = [&](TObject*) { ++events; };

  face.SetAmbient(red);
  face.SetAmbient(red);  // unchanged, still notified
  EXPECT_TRUE(HmgVectorsEqual(face.Ambient().Color(), red.Color()));
  EXPECT_EQ(material.Senders.size(), 2u);
  EXPECT_EQ(events, 0) << "the given colour is only read";

  material.Senders.clear();
  face.SetShininess(40);
  face.SetShininess(40);
  // Of the two calls with 40 only the first changes the value held, 0 before it, so one notice is
  // expected.
  EXPECT_EQ(material.Senders.size(), 1u);
  // Out of OpenGL's range: clamped.
  face.SetShininess(500);
  EXPECT_EQ(face.Shininess(), 128);
  face.SetShininess(-3);
  EXPECT_EQ(face.Shininess(), 0);
}

// A null source or one of another class is ignored here without a notice or an exception. The
// blending parameters behave differently and throw for a foreign source.
TEST_F(MaterialProperties, FaceAssignCopiesFromFacePropertiesOnly) {
  TGLFaceProperties source(nullptr);
  source.Specular().SetColor(0.1f, 0.2f, 0.3f, 0.4f);
  source.SetShininess(64);
  TGLFaceProperties target(&material);
  target.Assign(&source);
  EXPECT_TRUE(HmgVectorsEqual(target.Specular().Color(), source.Specular().Color()));
  EXPECT_EQ(target.Shininess(), 64);
  // Colours and shininess are both copied, yet the owner hears a single notice for the whole
  // Assign.
  EXPECT_EQ(material.Senders, std::vector<TObject*>{&target});

  material.Senders.clear();
  TGLDepthProperties other(nullptr);
  target.Assign(&other);
  target.Assign(nullptr);
  EXPECT_TRUE(material.Senders.empty());
  EXPECT_EQ(target.Shininess(), 64);
}

// Ambient, specular and emission keep their defaults, which the new cache already holds, so only
// shininess 10 and the changed diffuse appear in the log.
TEST_F(MaterialProperties, FaceApplySendsTheMaterialColoursOnceAndWithoutLightingOnlyTheDiffuse) {
  TGLFaceProperties face(nullptr);
  face.Diffuse().SetColor(0.25f, 0.5f, 0.75f, 0.5f);
  face.SetShininess(10);
  EXPECT_EQ(Run([&] { face.Apply(rci, cmFront); }),
            // The cache starts from OpenGL's defaults: only what differs goes.
            (Calls{"glMateriali(GL_FRONT, GL_SHININESS, 10)",
                   "glMaterialfv(GL_FRONT, GL_DIFFUSE, (0.25, 0.5, 0.75, 0.5))"}));
  EXPECT_EQ(Run([&] { face.Apply(rci, cmFront); }), Calls{});
  // The face argument has no effect on the outcome: even for cmBack the diffuse is sent as the
  // current colour, since glColor4fv knows no faces. The shininess is not sent either.
  EXPECT_EQ(Run([&] { face.ApplyNoLighting(rci, cmBack); }), (Calls{"glColor4fv((0.25, 0.5, 0.75, 0.5))"}));
}

// The rows share one object and must keep their order. Each NaN row expects the value stored by
// the row before it, 0.25 for the near end and 0.75 for the far end.
TEST_F(MaterialProperties, DepthRangeEndsAreClampedAndNaNIgnored) {
  TGLDepthProperties depth(&material);
  struct TCase {
    const char* name;
    bool nearEnd;
    float value;
    float stored;
  } cases[] = {
      {"near below 0", true, -0.5f, 0.0f},
      {"near inside", true, 0.25f, 0.25f},
      {"near NaN", true, std::numeric_limits<float>::quiet_NaN(), 0.25f},
      {"far above 1", false, 3.0f, 1.0f},
      {"far inside", false, 0.75f, 0.75f},
      {"far NaN", false, std::numeric_limits<float>::quiet_NaN(), 0.75f},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.nearEnd) depth.SetZNear(c.value);
    else depth.SetZFar(c.value);
    // Exact comparison works because 0, 0.25, 0.75 and 1 have exact float representations.
    EXPECT_EQ(c.nearEnd ? depth.ZNear() : depth.ZFar(), c.stored);
  }
  // Moves the far end from 0.75 to 1, which notifies. The list is cleared afterwards so that only
  // the two calls without effect are judged.
  depth.SetZFar(1);
  material.Senders.clear();
  depth.SetZFar(1);
  // Clamping comes before the comparison: 5 becomes 1, equals the stored 1 and so causes no
  // notice.
  depth.SetZFar(5);  // clamped to the 1 it already holds
  EXPECT_TRUE(material.Senders.empty());
}

// Depth clamping is the one value set on the source that Assign does not carry over. The target
// keeps its own false, while write mask, near end and compare function follow the source.
TEST_F(MaterialProperties, DepthAssignLeavesTheTargetsClamping) {
  TGLDepthProperties source(nullptr);
  source.SetDepthClamp(true);
  source.SetDepthWrite(false);
  source.SetZNear(0.1f);
  source.SetDepthCompareFunction(cfAlways);
  TGLDepthProperties target(&material);
  target.Assign(&source);
  EXPECT_FALSE(target.DepthClamp());
  EXPECT_FALSE(target.DepthWrite());
  EXPECT_EQ(target.ZNear(), 0.1f);
  EXPECT_EQ(target.DepthCompareFunction(), cfAlways);
  EXPECT_EQ(material.Senders, std::vector<TObject*>{&target});
}

TEST_F(MaterialProperties, DepthApplySendsTheStatesInOrderAndClampsOnlyWithTheExtension) {
  TGLDepthProperties depth(nullptr);
  depth.SetZNear(0.25f);
  depth.SetDepthCompareFunction(cfGreater);
  depth.SetDepthWrite(false);
  depth.SetDepthClamp(true);
  // Clamping was requested, but the table does not report the extension yet, so no call for it
  // appears. The far end was not set and goes out as its default 1.
  EXPECT_EQ(Run([&] { depth.Apply(rci); }),
            (Calls{"glEnable(GL_DEPTH_TEST)", "glDepthMask(GL_FALSE)", "glDepthFunc(GL_GREATER)",
                   "glDepthRange(0.25, 1)"}));
  EXPECT_EQ(Run([&] { depth.Apply(rci); }), Calls{});

  // Once the extension is reported, the pending clamp request is the only difference from the
  // cache, so it is the only call.
  gl.Table.ARB_depth_clamp = true;
  EXPECT_EQ(Run([&] { depth.Apply(rci); }), (Calls{"glEnable(GL_DEPTH_CLAMP)"}));
  // The buffer's depth test off turns the test off whatever the material says.
  rci.bufferDepthTest = false;
  EXPECT_EQ(Run([&] { depth.Apply(rci); }), (Calls{"glDisable(GL_DEPTH_TEST)"}));
}

// While the switch is off, the alpha factors mirror the colour factors: setting a colour factor
// sets both, and setting an alpha factor is ignored without a notice. With the switch on, the two
// pairs are independent.
TEST_F(MaterialProperties, BlendFactorsFollowTheSeparateSwitch) {
  TGLBlendingParameters blending(&material);
  blending.SetBlendFuncDFactor(bfOne);
  EXPECT_EQ(blending.AlphaBlendFuncDFactor(), bfOne);
  material.Senders.clear();
  blending.SetAlphaBlendFuncDFactor(bfZero);
  EXPECT_EQ(blending.AlphaBlendFuncDFactor(), bfOne);
  EXPECT_TRUE(material.Senders.empty());

  blending.SetSeparateBlendFunc(true);
  blending.SetAlphaBlendFuncSFactor(bfZero);
  blending.SetAlphaBlendFuncDFactor(bfDstColor);
  blending.SetBlendFuncSFactor(bfOne);
  EXPECT_EQ(blending.AlphaBlendFuncSFactor(), bfZero) << "separate: the colour factor stays its own";
  // Counts the switch itself, the two alpha factors and the colour source factor. The alpha factor
  // refused earlier added nothing.
  EXPECT_EQ(material.Senders.size(), 4u);
  // Switching back copies the colour factors over the alpha ones: the source goes from bfZero to
  // bfOne and the destination from bfDstColor to bfOne.
  blending.SetSeparateBlendFunc(false);
  EXPECT_EQ(blending.AlphaBlendFuncSFactor(), bfOne);
  EXPECT_EQ(blending.AlphaBlendFuncDFactor(), bfOne);
}

TEST_F(MaterialProperties, BlendingApplySendsAlphaTestThenBlendingAndNothingTheSecondTime) {
  TGLBlendingParameters blending(nullptr);
  blending.SetUseAlphaFunc(true);
  blending.SetAlphaFuncRef(0.5f);
  // NaN is dropped, so the reference stays at the 0.5 set just before.
  blending.SetAlphaFuncRef(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(blending.AlphaFuncRef(), 0.5f);
  // The switch has to be on before the alpha destination is set, otherwise bfZero would be
  // ignored. In the call below the first two factors are for colour and the last two for alpha,
  // with only the alpha destination changed.
  blending.SetSeparateBlendFunc(true);
  blending.SetAlphaBlendFuncDFactor(bfZero);
  EXPECT_EQ(Run([&] { blending.Apply(rci); }),
            (Calls{"glEnable(GL_ALPHA_TEST)", "glAlphaFunc(GL_GREATER, 0.5)", "glEnable(GL_BLEND)",
                   "glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ZERO)"}));
  EXPECT_EQ(Run([&] { blending.Apply(rci); }), Calls{});

  // Turning both switches off sends just the two disables. The alpha function and the blend
  // factors are not sent again.
  blending.SetUseAlphaFunc(false);
  blending.SetUseBlendFunc(false);
  EXPECT_EQ(Run([&] { blending.Apply(rci); }), (Calls{"glDisable(GL_ALPHA_TEST)", "glDisable(GL_BLEND)"}));
}

// Names come in a fixed order and not in the order of the setters: AlphaFuncRef is changed first
// here but is listed after AlphaFunctType.
TEST_F(MaterialProperties, StreamsStoreOnlyWhatDiffersFromTheDefaults) {
  TGLBlendingParameters blending(nullptr);
  EXPECT_TRUE(blending.StoredProperties().isEmpty());
  // The reference is compared with its default 0 within a tolerance: 0.0005 still counts as the
  // default, while -0.002 does not. The negative value is also kept and not clamped to 0, or it
  // would not be listed.
  blending.SetAlphaFuncRef(0.0005f);
  EXPECT_TRUE(blending.StoredProperties().isEmpty());
  blending.SetAlphaFuncRef(-0.002f);
  EXPECT_EQ(blending.StoredProperties(), QStringList{"AlphaFuncRef"});
  blending.SetAlphaFunctType(cfLess);
  // With separate blending off this also changes the alpha source factor, which is why both source
  // factors are listed below.
  blending.SetBlendFuncSFactor(bfOne);
  EXPECT_EQ(blending.StoredProperties(),
            (QStringList{"AlphaFunctType", "AlphaFuncRef", "BlendFuncSFactor", "AlphaBlendFuncSFactor"}));

  TGLDepthProperties depth(nullptr);
  EXPECT_TRUE(depth.StoredProperties().isEmpty());
  depth.SetZNear(0.5f);
  depth.SetZFar(0.9f);
  depth.SetDepthTest(false);
  EXPECT_EQ(depth.StoredProperties(), (QStringList{"DepthTest", "ZNear", "ZFar"}));

  TGLFaceProperties face(nullptr);
  // Only the presence of the shininess entry is checked, so this says nothing about which colours
  // a face stores.
  EXPECT_FALSE(face.StoredProperties().contains("Shininess"));
  face.SetShininess(1);
  EXPECT_TRUE(face.StoredProperties().contains("Shininess"));
}

TEST_F(MaterialProperties, BlendingAssignCopiesEveryValueAndRefusesOtherSources) {
  TGLBlendingParameters source(nullptr);
  // Set first on the source, because the alpha factor on the next line is accepted only while
  // separate blending is on.
  source.SetSeparateBlendFunc(true);
  source.SetAlphaBlendFuncSFactor(bfDstAlpha);
  source.SetUseBlendFunc(false);
  source.SetAlphaFuncRef(0.3f);
  TGLBlendingParameters target(nullptr);
  target.Assign(&source);
  EXPECT_TRUE(target.SeparateBlendFunc());
  EXPECT_EQ(target.AlphaBlendFuncSFactor(), bfDstAlpha);
  EXPECT_FALSE(target.UseBlendFunc());
  EXPECT_EQ(target.AlphaFuncRef(), 0.3f);
  TGLDepthProperties depth(nullptr);
  // Unlike the face properties, which ignore a foreign source, the blending parameters throw.
  EXPECT_ANY_THROW(target.Assign(&depth));
}

}  // namespace material_properties_test
