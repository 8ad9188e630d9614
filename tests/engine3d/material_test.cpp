// Materials on a recording GL table: what Apply sends through the state cache
// for lighting, culling, each blending mode, fog, the texture or the stack and
// the depth settings; what the render context's ignore switches skip; that the
// material already in effect sends nothing; Blended; and how a change reaches
// the material's owner.

#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/material.h"
#include "engine3d/render_context_info.h"
#include "platform/ui/bitmap.h"
#include "tests/engine3d/recording_context.h"
#include "tests/engine3d/recording_render_fixture.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace material_test {

using engine_test_support::TRecordingContext;
using Calls = std::vector<std::string>;

// Builds a 4 by 4 picture with all bytes 90. A row holds 4 pixels of 3 bytes, hence the 12, and
// each row is filled through its own ScanLine so that nothing depends on how rows follow each
// other in memory. The caller owns the bitmap.
std::unique_ptr<TBitmap> SmallPicture() {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(4, 4);
  for (int y = 0; y < 4; ++y) std::fill_n(bitmap->ScanLine(y), 12, uint8_t(90));
  return bitmap;
}

// Stands for a scene object: hears changes of its material apart.
class TMaterialOwner : public TGLUpdateAbleObject, public IGLTextureNotifyAble {
public:
  TMaterialOwner() : TGLUpdateAbleObject(nullptr) {}
  // The notice ends here and is not passed to the base class. Texture mapping changes go to a list
  // of their own, so a test can tell which of the two routes a change took.
  void NotifyChange(TObject* Sender) override { changes.push_back(Sender); }
  void NotifyTexMapChange(TObject* Sender) override { texMapChanges.push_back(Sender); }
  std::vector<TObject*> changes, texMapChanges;
};

// The base fixture supplies the recording table, the context and the render context info. SetUp
// makes a lit, culling, depth-testing buffer the starting point, and tests that need another
// buffer change rci themselves, which lasts only for that test.
class Materials : public engine_test_support::TRecordedRenderTest {
protected:
  void SetUp() override {
    EngineStartup();
    StartRecordingContext();
    rci.bufferLighting = true;
    rci.bufferFaceCull = true;
    rci.bufferDepthTest = true;
  }
  void TearDown() override {
    StopRecordingContext();
  }
  // Only the log is emptied. Cached states and the material in effect carry over, so what a run
  // returns depends on what was applied before it.
  Calls Run(const std::function<void()>& call) {
    gl.ClearLog();
    call();
    return gl.Log();
  }
  // Looks for the whole call text, arguments included, at any position. It proves that a call was
  // made but not when, so tests of order compare the full list instead.
  bool Logged(const Calls& calls, const std::string& call) const {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }
  // A material that leaves every state the new one touches changed.
  void ApplyOther() {
    // The material is destroyed when this returns, but the states it set stay in the cache. The
    // next material then differs from the cache in its colours, culling and blending, and has to
    // send them.
    TGLMaterial other(nullptr);
    other.FrontProperties().Ambient().SetColor(1, 0, 0, 1);
    other.FrontProperties().Diffuse().SetColor(0, 1, 0, 1);
    other.BackProperties().Ambient().SetColor(0, 0, 1, 1);
    other.BackProperties().Diffuse().SetColor(1, 1, 0, 1);
    // Leaves culling off, so a later material that culls has to log the enable.
    other.SetFaceCulling(fcNoCull);
    other.SetBlendingMode(bmTransparency);
    other.Apply(rci);
    other.UnApply(rci);
  }
};

// Specular, emission and shininess are missing from the list because the previous material left
// them at the same defaults. The back colours are sent although the buffer culls, after the
// culling switch.
TEST_F(Materials, ANewMaterialInALitCullingBufferSendsLightingCullingDefaultColoursAndNoBlending) {
  ApplyOther();
  TGLMaterial material(nullptr);
  EXPECT_EQ(Run([&] { material.Apply(rci); }),
            (Calls{"glMaterialfv(GL_FRONT, GL_AMBIENT, (0.2, 0.2, 0.2, 1))",
                   "glMaterialfv(GL_FRONT, GL_DIFFUSE, (0.8, 0.8, 0.8, 1))", "glEnable(GL_CULL_FACE)",
                   "glMaterialfv(GL_BACK, GL_AMBIENT, (0.2, 0.2, 0.2, 1))",
                   "glMaterialfv(GL_BACK, GL_DIFFUSE, (0.8, 0.8, 0.8, 1))", "glDisable(GL_BLEND)",
                   "glDisable(GL_ALPHA_TEST)"}));
  // The previous material already turned lighting on, so no enable is logged and the state has to
  // be read from the cache.
  EXPECT_TRUE(context->GLStates().States().Contains(stLighting));
  EXPECT_FALSE(material.UnApply(rci)) << "one pass";
  // The material in effect sends nothing again.
  EXPECT_EQ(Run([&] { material.Apply(rci); }), Calls{});
}

// Each row gives the expected switches, the exact calls in order and the answer of Blended. That
// answer is true for the modes that blend and false for the opaque one and the pure alpha tests.
TEST_F(Materials, EachBlendingModeSendsItsRowOfTheTable) {
  struct TCase {
    TBlendingMode mode;
    bool blend, alphaTest;
    Calls calls;
    bool blended;
  } cases[] = {
      {bmOpaque, false, false, {"glDisable(GL_BLEND)", "glDisable(GL_ALPHA_TEST)"}, false},
      {bmTransparency, true, true,
       {"glEnable(GL_BLEND)", "glEnable(GL_ALPHA_TEST)", "glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)",
        "glAlphaFunc(GL_GREATER, 0)"},
       true},
      {bmAdditive, true, true,
       {"glEnable(GL_BLEND)", "glEnable(GL_ALPHA_TEST)", "glBlendFunc(GL_SRC_ALPHA, GL_ONE)",
        "glAlphaFunc(GL_GREATER, 0)"},
       true},
      {bmAlphaTest50, false, true,
       {"glDisable(GL_BLEND)", "glEnable(GL_ALPHA_TEST)", "glAlphaFunc(GL_GEQUAL, 0.5)"}, false},
      {bmAlphaTest100, false, true,
       {"glDisable(GL_BLEND)", "glEnable(GL_ALPHA_TEST)", "glAlphaFunc(GL_GEQUAL, 1)"}, false},
      {bmModulate, true, true,
       {"glEnable(GL_BLEND)", "glEnable(GL_ALPHA_TEST)", "glBlendFunc(GL_DST_COLOR, GL_ZERO)",
        "glAlphaFunc(GL_GREATER, 0)"},
       true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.mode));
    // From a state where every switch of the row is the other way round.
    TGLStateCache& states = context->GLStates();
    // The cache drops calls that change nothing, so each switch starts opposite to the row. For
    // bmAlphaTest50 blending starts on and the alpha test off, which forces one disable and one
    // enable.
    if (c.blend) states.PerformDisable(stBlend);
    else states.PerformEnable(stBlend);
    if (c.alphaTest) states.PerformDisable(stAlphaTest);
    else states.PerformEnable(stAlphaTest);
    // No row uses these functions, so a mode that needs one has to send it. Rows without blending
    // expect no glBlendFunc although the factors differ: the function is sent only when its switch
    // is on.
    states.SetBlendFunc(bfOne, bfOne);
    states.SetGLAlphaFunction(cfNever, 0.25f);
    TGLMaterial material(nullptr);
    material.SetBlendingMode(c.mode);
    Calls blending;
    // Keeps the blending and alpha test calls in their order and drops those for lighting, culling
    // and depth. A result of 0 from rfind with start 0 means that the text begins with the name.
    for (const std::string& call : Run([&] { material.Apply(rci); }))
      if (call.find("GL_BLEND") != std::string::npos || call.find("GL_ALPHA_TEST") != std::string::npos ||
          call.rfind("glAlphaFunc", 0) == 0 || call.rfind("glBlendFunc", 0) == 0)
        blending.push_back(call);
    EXPECT_EQ(blending, c.calls);
    EXPECT_EQ(material.Blended(), c.blended);
  }
}

// Only the destination factor is changed, so the source factor in the expected call is the default
// GL_SRC_ALPHA.
TEST_F(Materials, CustomBlendingUsesTheBlendingParameters) {
  TGLMaterial material(nullptr);
  material.SetBlendingMode(bmCustom);
  material.BlendingParams().SetUseAlphaFunc(true);
  material.BlendingParams().SetAlphaFunctType(cfLess);
  material.BlendingParams().SetAlphaFuncRef(0.75f);
  material.BlendingParams().SetBlendFuncDFactor(bfOne);
  const Calls calls = Run([&] { material.Apply(rci); });
  EXPECT_TRUE(Logged(calls, "glAlphaFunc(GL_LESS, 0.75)"));
  EXPECT_TRUE(Logged(calls, "glBlendFunc(GL_SRC_ALPHA, GL_ONE)"));
  // Blended goes by the mode and not by the parameters: it is false for bmCustom even though
  // blending is in use here.
  EXPECT_FALSE(material.Blended());
}

// Two ways lead to the same result: in the first turn the buffer is lit and the material refuses
// lighting, in the second the material is plain and the buffer is unlit.
TEST_F(Materials, WithoutLightingTheFrontDiffuseIsTheCurrentColourAndBackColoursStillGo) {
  for (bool option : {true, false}) {
    SCOPED_TRACE(option ? "moNoLighting" : "buffer without lighting");
    ApplyOther();
    // Makes sure lighting is on in both turns, since the disable is logged only if it changes
    // something.
    context->GLStates().Enable(stLighting);
    TGLMaterial material(nullptr);
    material.FrontProperties().Diffuse().SetColor(0.25f, 0.5f, 0.75f, 0.5f);
    material.BackProperties().Ambient().SetColor(0.5f, 0.5f, 0.5f, 1);
    material.SetFaceCulling(fcNoCull);
    if (option) material.SetMaterialOptions({moNoLighting});
    rci.bufferLighting = option;
    const Calls calls = Run([&] { material.Apply(rci); });
    EXPECT_TRUE(Logged(calls, "glDisable(GL_LIGHTING)"));
    EXPECT_TRUE(Logged(calls, "glColor4fv((0.25, 0.5, 0.75, 0.5))"));
    EXPECT_TRUE(Logged(calls, "glMaterialfv(GL_BACK, GL_AMBIENT, (0.5, 0.5, 0.5, 1))"));
    // The comma in the search text matters: it leaves out GL_FRONT_AND_BACK, as used by
    // glPolygonMode, and counts only calls for the front face alone.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& c) { return c.find("GL_FRONT,") != std::string::npos; }),
              0)
        << "front colours go as the current colour only";
    material.UnApply(rci);
  }
}

// The material's own culling setting wins over the buffer: fcCull enables culling although
// bufferFaceCull is false. Only fcBufferDefault, used in the second half, follows the buffer.
TEST_F(Materials, FaceCullingPolygonModeAndFog) {
  TGLMaterial material(nullptr);
  material.SetFaceCulling(fcCull);
  material.SetPolygonMode(pmLines);
  material.SetMaterialOptions({moIgnoreFog});
  // Stippling is turned on beforehand so that its disable by the line polygon mode shows up in the
  // log.
  context->GLStates().PerformEnable(stLineStipple);
  rci.bufferFaceCull = false;
  rci.bufferFog = true;
  Calls calls = Run([&] { material.Apply(rci); });
  EXPECT_TRUE(Logged(calls, "glEnable(GL_CULL_FACE)"));
  EXPECT_TRUE(Logged(calls, "glPolygonMode(GL_FRONT_AND_BACK, GL_LINE)"));
  EXPECT_TRUE(Logged(calls, "glDisable(GL_LINE_STIPPLE)"));
  EXPECT_FALSE(material.HasBackProperties()) << "fcCull sends no back colours";
  // Read from the cache because fog may already be off, in which case no disable would be logged.
  EXPECT_FALSE(context->GLStates().States().Contains(stFog));

  material.SetMaterialOptions({});
  material.SetFaceCulling(fcBufferDefault);
  calls = Run([&] { material.Apply(rci); });
  EXPECT_TRUE(Logged(calls, "glEnable(GL_FOG)"));
  EXPECT_TRUE(Logged(calls, "glDisable(GL_CULL_FACE)")) << "the buffer does not cull";
  // Nobody asked this material for its back properties. Apply created them, as it needs back
  // colours when the mode is not fcCull.
  EXPECT_TRUE(material.HasBackProperties());
}

TEST_F(Materials, IgnoreSwitchesSkipTheBlendingAndDepthSteps) {
  // With blending on, an opaque material would normally send a disable, so its absence from the
  // first run shows that the step was skipped.
  context->GLStates().PerformEnable(stBlend);
  TGLMaterial material(nullptr);
  material.DepthProperties().SetDepthWrite(false);
  material.DepthProperties().SetDepthCompareFunction(cfAlways);
  rci.ignoreBlendingRequests = true;
  rci.ignoreDepthRequests = true;
  Calls calls = Run([&] { material.Apply(rci); });
  EXPECT_FALSE(Logged(calls, "glDisable(GL_BLEND)"));
  EXPECT_FALSE(Logged(calls, "glDepthMask(GL_FALSE)"));
  EXPECT_FALSE(Logged(calls, "glDepthFunc(GL_ALWAYS)"));

  // Only the render context info changes between the two runs, not the material. The second Apply
  // must still send the steps skipped before, even though this material was the last one applied.
  rci.ignoreBlendingRequests = false;
  rci.ignoreDepthRequests = false;
  calls = Run([&] { material.Apply(rci); });
  EXPECT_TRUE(Logged(calls, "glDisable(GL_BLEND)"));
  EXPECT_TRUE(Logged(calls, "glDepthMask(GL_FALSE)"));
  EXPECT_TRUE(Logged(calls, "glDepthFunc(GL_ALWAYS)"));
}

// A stack item on unit 0 replaces the material's own texture. With items on other units only, an
// enabled texture wins and the stack is left out; without a texture the stack is applied whatever
// its unit.
TEST_F(Materials, TheTextureOrTheStackIsAppliedByUnitZero) {
  struct TCase {
    const char* name;
    bool texture;
    int stackUnit;  // -1: no stack item
    bool textureApplied;
    bool stackApplied;
  } cases[] = {
      {"texture only", true, -1, true, false},
      {"stack on unit 1 beside a texture", true, 1, true, false},
      {"stack on unit 0 beside a texture", true, 0, false, true},
      {"stack on unit 1 without texture", false, 1, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TGLMaterial material(nullptr);
    if (c.texture) {
      // The temporary bitmap is destroyed at the end of this statement, so the texture cannot go
      // on using it afterwards.
      material.Texture().Assign(SmallPicture().get());
      material.Texture().SetDisabled(false);
    }
    TGLTextureExItem* item = nullptr;
    if (c.stackUnit >= 0) {
      item = material.TextureEx().Add();
      item->SetTextureIndex(c.stackUnit);
      item->Texture().Assign(SmallPicture().get());
      item->Texture().SetDisabled(false);
    }
    material.Apply(rci);
    // An applied texture has made its GL name and bound it.
    if (c.texture) {
      EXPECT_EQ(material.Texture().IsHandleAllocated(), c.textureApplied);
    }
    if (item) {
      EXPECT_EQ(item->Texture().IsHandleAllocated(), c.stackApplied);
    }
    material.UnApply(rci);
    // UnApply has to leave unit 0 active, also after a stack item on unit 1 was applied.
    EXPECT_EQ(context->GLStates().ActiveTexture(), 0);
  }
}

// Setting the same blending mode twice gives one notice. A colour change deep inside the material
// reaches the owner with the material as sender, so the owner never has to know the parts.
TEST_F(Materials, ChangesReachTheOwnerAndTextureSwitchesAsMappingChanges) {
  TMaterialOwner owner;
  TGLMaterial material(&owner);
  material.SetBlendingMode(bmAdditive);
  material.SetBlendingMode(bmAdditive);
  EXPECT_EQ(owner.changes, std::vector<TObject*>{&material});
  owner.changes.clear();
  material.FrontProperties().Diffuse().SetRed(0.5f);
  EXPECT_EQ(owner.changes, std::vector<TObject*>{&material});

  material.Texture().SetDisabled(false);
  EXPECT_EQ(owner.texMapChanges, std::vector<TObject*>{&material});
}

// The source gets a value other than the default for each part, so a part that Assign forgot would
// show up as a default in the target.
TEST_F(Materials, AssignCopiesAllButTheBlendingParameters) {
  TGLMaterial source(nullptr);
  source.FrontProperties().Emission().SetColor(0.1f, 0.2f, 0.3f, 1);
  source.SetBlendingMode(bmModulate);
  source.SetMaterialOptions({moNoLighting, moIgnoreFog});
  source.SetFaceCulling(fcNoCull);
  source.SetPolygonMode(pmPoints);
  source.Texture().SetTextureMode(tmReplace);
  source.TextureEx().Add()->SetTextureIndex(2);
  source.DepthProperties().SetZNear(0.5f);
  // Set so that the exception is visible: the target must keep its own reference 0 and not take
  // this 0.5.
  source.BlendingParams().SetAlphaFuncRef(0.5f);

  TMaterialOwner owner;
  TGLMaterial target(&owner);
  // Calling the getter is enough to create the back properties. Assign then has to remove them,
  // because the source has none.
  target.BackProperties();
  target.Assign(&source);
  EXPECT_FALSE(target.HasBackProperties()) << "the source has none";
  EXPECT_FLOAT_EQ(target.FrontProperties().Emission().Color().V[2], 0.3f);
  EXPECT_EQ(target.BlendingMode(), bmModulate);
  EXPECT_EQ(target.MaterialOptions(), (TMaterialOptions{moNoLighting, moIgnoreFog}));
  EXPECT_EQ(target.FaceCulling(), fcNoCull);
  EXPECT_EQ(target.PolygonMode(), pmPoints);
  // Asked before Texture() is called, since that getter creates a missing texture and would hide a
  // failed copy.
  ASSERT_TRUE(target.HasTexture());
  EXPECT_EQ(target.Texture().TextureMode(), tmReplace);
  // Stops the test on a wrong count, so that Items(0) is not read from an empty stack.
  ASSERT_EQ(target.TextureEx().Count(), 1);
  EXPECT_EQ(target.TextureEx().Items(0)->TextureIndex(), 2);
  EXPECT_EQ(target.DepthProperties().ZNear(), 0.5f);
  EXPECT_EQ(target.BlendingParams().AlphaFuncRef(), 0.0f);
  EXPECT_FALSE(owner.changes.empty());

  TGLMaterial plain(nullptr);
  target.Assign(&plain);
  EXPECT_FALSE(target.HasTexture()) << "a source without texture frees the texture";
}

// The face, depth, blending and texture entries are listed even for an untouched material.
// BlendingMode, TextureEx and PolygonMode appear only once they differ from their defaults, each
// at its fixed place in the list.
TEST_F(Materials, StoredPropertiesFollowTheDefaults) {
  TGLMaterial material(nullptr);
  EXPECT_EQ(material.StoredProperties(),
            (QStringList{"BackProperties", "FrontProperties", "DepthProperties", "BlendingParams", "Texture"}));
  material.SetBlendingMode(bmAdditive);
  material.SetPolygonMode(pmLines);
  // An item with nothing set is enough, because the stack is stored as soon as it is not empty.
  material.TextureEx().Add();
  EXPECT_EQ(material.StoredProperties(),
            (QStringList{"BackProperties", "FrontProperties", "DepthProperties", "BlendingMode", "BlendingParams",
                         "Texture", "TextureEx", "PolygonMode"}));
}

}  // namespace material_test
