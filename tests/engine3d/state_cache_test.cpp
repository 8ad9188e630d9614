// The OpenGL state cache against the recording GL table: which GL calls each
// operation sends, what the cache then holds, and what a recorded display
// list remembers.

#include "engine3d/cross_platform.h"
#include "engine3d/state_cache.h"
#include "platform/rtl/assertions.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace state_cache_test {

using Calls = std::vector<std::string>;

// A cache on a fresh recording table that answers GL_MAX_LIGHTS with 8 (as
// Mesa's llvmpipe) and has multitexturing; the log starts empty.
class StateCache : public ::testing::Test {
protected:
  void SetUp() override {
    gl.SetInteger(GL_MAX_LIGHTS, {8});
    gl.SetInteger(GL_MAX_TEXTURE_IMAGE_UNITS, {2});
    gl.Table.ARB_multitexture = true;
    gl.Table.EXT_texture_object = true;
  }
  const Calls& Log() const { return gl.Log(); }

  // Declared before the cache so it is constructed first and destroyed last: the recording table
  // is in place for the whole life of the cache, which is handed no reference to it.
  TRecordingGL gl;
  TGLStateCache cache;
};

TEST_F(StateCache, EnableSendsOnceAndInsideAListEveryTimeWithoutChangingTheCache) {
  cache.Enable(stBlend);
  // The cache already holds stBlend as enabled, so this repeat is filtered and the log keeps one
  // call.
  cache.Enable(stBlend);
  EXPECT_EQ(Log(), (Calls{"glEnable(GL_BLEND)"}));
  EXPECT_TRUE(cache.States().Contains(stBlend));

  gl.ClearLog();
  cache.NewList(1, GL_COMPILE);
  // A compiled list may run later under any GL state, so comparing with the cached state would be
  // wrong here: both identical calls have to be recorded.
  cache.Enable(stDepthTest);
  cache.Enable(stDepthTest);
  cache.Disable(stBlend);
  cache.EndList();
  EXPECT_EQ(Log(), (Calls{"glNewList(1, GL_COMPILE)", "glEnable(GL_DEPTH_TEST)", "glEnable(GL_DEPTH_TEST)",
                          "glDisable(GL_BLEND)", "glEndList()"}));
  // GL_COMPILE records without executing, so GL outside the list is unchanged and the cache has to
  // keep its old picture: depth test off, blending on.
  EXPECT_FALSE(cache.States().Contains(stDepthTest));
  EXPECT_TRUE(cache.States().Contains(stBlend));
  // The mask holds one bit per state group, at the position given by the group's enum value. Two
  // enables and one disable all belong to sttEnable, so a single bit is set.
  EXPECT_EQ(cache.ListStates(1).Bits, TGLStateTypes{1u << sttEnable}.Bits);
  EXPECT_FALSE(cache.InsideList());
}

TEST_F(StateCache, ForwardContextIgnoresFixedFunctionStatesAndLightsOnly) {
  cache.SetForwardContext(true);
  EXPECT_FALSE(cache.FixedFunctionPipeLight());
  // The request is dropped while the context is forward, so the flag still reads false afterwards.
  cache.SetFixedFunctionPipeLight(true);
  EXPECT_FALSE(cache.FixedFunctionPipeLight());
  cache.Enable(stLighting);
  // Even the unconditional variant drops a fixed-function state here; only stDepthTest, which is
  // no fixed-function state, reaches GL.
  cache.PerformEnable(stFog);
  cache.Enable(stDepthTest);
  EXPECT_EQ(Log(), (Calls{"glEnable(GL_DEPTH_TEST)"}));
  EXPECT_FALSE(cache.States().Contains(stLighting));
  // In a forward context the limit is 16 without asking GL: the table would have answered 8, and
  // no glGetIntegerv is logged.
  EXPECT_EQ(cache.MaxLights(), 16u);
  EXPECT_EQ(gl.CountOf("glGetIntegerv"), 0u);
}

TEST_F(StateCache, PerformEnableAlwaysSends) {
  cache.PerformEnable(stCullFace);
  // Unlike Enable, this does not compare with the cached state, so the repeat is sent too.
  cache.PerformEnable(stCullFace);
  cache.PerformDisable(stCullFace);
  EXPECT_EQ(Log(), (Calls{"glEnable(GL_CULL_FACE)", "glEnable(GL_CULL_FACE)", "glDisable(GL_CULL_FACE)"}));
  EXPECT_FALSE(cache.States().Contains(stCullFace));
}

TEST_F(StateCache, ListCallRestoresExactlyTheGroupsTheListTouched) {
  cache.NewList(1, GL_COMPILE);
  cache.SetDepthFunc(cfAlways);
  cache.EndList();
  // cfLess is still the value outside the list; cfAlways went only into the list and into its mask
  // of touched groups.
  EXPECT_EQ(cache.DepthFunc(), cfLess);
  cache.NewList(2, GL_COMPILE);
  cache.EndList();
  gl.ClearLog();
  cache.CallList(1);
  cache.CallList(2);
  // Running list 1 changes the depth function behind the cache, so its group is pushed and popped
  // around the call to keep GL equal to the cache. List 2 touched nothing, its mask is empty, and
  // it needs no push.
  EXPECT_EQ(Log(), (Calls{"glPushAttrib(GL_DEPTH_BUFFER_BIT)", "glCallList(1)", "glPopAttrib()", "glCallList(2)"}));
}

TEST_F(StateCache, ListMasksGrowByDoubling) {
  EXPECT_EQ(cache.ListStatesCapacity(), 128u);
  // Name 300 does not fit in 128 entries: the capacity doubles to 256, then to 512, where it fits.
  cache.NewList(300, GL_COMPILE);
  EXPECT_EQ(cache.ListStatesCapacity(), 512u);
  cache.SetLineWidth(3);
  cache.EndList();
  EXPECT_EQ(cache.ListStates(300).Bits, TGLStateTypes{1u << sttLine}.Bits);
  // Calling a list that was not recorded through the cache grows the table as well. Name 1024 is
  // an index, so 1024 entries are one too few and the capacity becomes 2048.
  cache.CallList(1024);
  EXPECT_EQ(cache.ListStatesCapacity(), 2048u);
}

TEST_F(StateCache, OnlyCompiledListsAreSupported) {
  try {
    cache.NewList(1, GL_COMPILE_AND_EXECUTE);
    // FAIL returns from the test, so reaching it means that NewList did not throw.
    FAIL() << "no assertion";
  } catch (const EAssertionFailed& e) {
    // The whole text is compared, so rewording the assertion breaks this test.
    EXPECT_STREQ(e.what(), "Compile & executing not supported by TGLStateCache (state_cache, line 3167)");
  }
  // The assertion comes before any GL call, so no list is left open in GL.
  EXPECT_TRUE(Log().empty());
}

TEST_F(StateCache, ListNameZeroKeepsNoMaskAndIsNeverCalled) {
  // A failed glGenLists gives 0: GL refuses the list and runs what follows.
  cache.NewList(0, GL_COMPILE);
  // With name 0 the cache does not count as being inside a list, so this change is executed by GL
  // and must be stored, unlike the same call in a real list.
  cache.SetDepthFunc(cfAlways);
  cache.EndList();
  EXPECT_EQ(cache.DepthFunc(), cfAlways);
  // The depth change under name 0 must not end up in the mask of a neighbouring name.
  EXPECT_TRUE(cache.ListStates(1).Empty());
  gl.ClearLog();
  cache.CallList(0);
  EXPECT_TRUE(Log().empty());
}

TEST_F(StateCache, PushAttribSendsTheGLBitsOfTheGroups) {
  TGLStateTypes types;
  types.Include(sttCurrent);
  types.Include(sttScissor);
  types.Include(sttMultisample);
  EXPECT_EQ(GLAttribBits(types), GLbitfield(GL_CURRENT_BIT | GL_SCISSOR_BIT | GL_MULTISAMPLE_BIT));
  cache.PushAttrib(types);
  cache.PopAttrib();
  EXPECT_EQ(Log(), (Calls{"glPushAttrib(GL_CURRENT_BIT|GL_SCISSOR_BIT|GL_MULTISAMPLE_BIT)", "glPopAttrib()"}));
}

TEST_F(StateCache, VertexBufferObjectsAreUnboundWhenAListStarts) {
  gl.Table.ARB_vertex_buffer_object = true;
  // A nonzero binding is needed first, or there would be nothing to unbind when the list starts.
  cache.SetArrayBufferBinding(4);
  gl.ClearLog();
  cache.NewList(1, GL_COMPILE);
  // The unbinding has to come before glNewList: buffer bindings and the enabling of vertex arrays
  // are not compiled into a list but take effect at once.
  EXPECT_EQ(Log().front(), "glBindBuffer(GL_ARRAY_BUFFER, 0)");
  EXPECT_EQ(gl.CountOf("glDisableVertexAttribArray"), 16u);
  EXPECT_EQ(Log().back(), "glNewList(1, GL_COMPILE)");
  // These calls ran outside the list, so unlike state set inside one they do update the cache.
  EXPECT_EQ(cache.ArrayBufferBinding(), 0u);
}

TEST_F(StateCache, MaterialAlphaOnlyMattersForDiffuse) {
  // These are GL's initial material values, which a fresh cache also holds, so passing them
  // unchanged sends nothing.
  const TVector4f emission{0, 0, 0, 1}, ambient{0.2f, 0.2f, 0.2f, 1}, diffuse{0.8f, 0.8f, 0.8f, 1},
      specular{0, 0, 0, 1};
  // The ambient alpha differs from the cached one, 0.5 against 1, but only red, green and blue are
  // compared for ambient, so the call is filtered.
  cache.SetGLMaterialColors(cmFront, emission, TVector4f{0.2f, 0.2f, 0.2f, 0.5f}, diffuse, specular, 0);
  EXPECT_TRUE(Log().empty());
  // The same alpha change in diffuse is sent, because GL takes the alpha of a lit vertex from the
  // diffuse material.
  cache.SetGLMaterialColors(cmFront, emission, ambient, TVector4f{0.8f, 0.8f, 0.8f, 0.5f}, specular, 0);
  EXPECT_EQ(Log(), (Calls{"glMaterialfv(GL_FRONT, GL_DIFFUSE, (0.8, 0.8, 0.8, 0.5))"}));
  gl.ClearLog();
  // Front and back are cached separately. Against the back face's initial values only the
  // shininess (0 to 7) and the red of the emission (0 to 1) differ, so two calls are sent.
  cache.SetGLMaterialColors(cmBack, TVector4f{1, 0, 0, 1}, ambient, diffuse, specular, 7);
  EXPECT_EQ(Log(), (Calls{"glMateriali(GL_BACK, GL_SHININESS, 7)", "glMaterialfv(GL_BACK, GL_EMISSION, (1, 0, 0, 1))"}));
  EXPECT_EQ(cache.GetMaterialShininess(cmBack), 7);
  // A single face has to be named; the combined value is refused by an assertion.
  EXPECT_THROW(cache.SetGLMaterialColors(cmFrontAndBack, emission, ambient, diffuse, specular, 0), EAssertionFailed);
}

TEST_F(StateCache, MaterialsAreSentWholeInsideAListAndAfterAReset) {
  const TVector4f emission{0, 0, 0, 1}, ambient{0.2f, 0.2f, 0.2f, 1}, diffuse{0.8f, 0.8f, 0.8f, 1},
      specular{0, 0, 0, 1};
  cache.NewList(1, GL_COMPILE);
  // Outside a list these initial values would send nothing. Inside one all four colours and the
  // shininess are recorded, since the material in force when the list runs is unknown.
  cache.SetGLMaterialColors(cmFront, emission, ambient, diffuse, specular, 0);
  cache.EndList();
  EXPECT_EQ(gl.CountOf("glMaterialfv"), 4u);
  EXPECT_EQ(gl.CountOf("glMateriali"), 1u);
  EXPECT_TRUE(cache.ListStates(1).Contains(sttLighting));

  cache.ResetGLMaterialColors();
  EXPECT_EQ(gl.CallsOf("glMaterialfv").back(), "glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, (0, 0, 0, 1))");
  gl.ClearLog();
  // The values equal GL's initial ones, yet all four colours are sent: after the reset the cached
  // colours no longer count as a match. The shininess does, so no glMateriali follows.
  cache.SetGLMaterialColors(cmFront, emission, ambient, diffuse, specular, 0);
  EXPECT_EQ(Log(), (Calls{"glMaterialfv(GL_FRONT, GL_EMISSION, (0, 0, 0, 1))",
                          "glMaterialfv(GL_FRONT, GL_AMBIENT, (0.2, 0.2, 0.2, 1))",
                          "glMaterialfv(GL_FRONT, GL_DIFFUSE, (0.8, 0.8, 0.8, 1))",
                          "glMaterialfv(GL_FRONT, GL_SPECULAR, (0, 0, 0, 1))"}));
}

TEST_F(StateCache, DisablingColorMaterialResendsTheCachedMaterial) {
  cache.Enable(stColorMaterial);
  gl.ClearLog();
  // While GL_COLOR_MATERIAL is on, glColor calls overwrite material colours behind the cache. Once
  // it is off, the cached material has to be sent again to bring GL back in line.
  cache.Disable(stColorMaterial);
  // One glDisable plus two faces with four colours and one shininess each: 1 + 2 * 5 = 11.
  ASSERT_EQ(Log().size(), 11u);
  EXPECT_EQ(Log()[0], "glDisable(GL_COLOR_MATERIAL)");
  EXPECT_EQ(Log()[1], "glMaterialfv(GL_FRONT, GL_EMISSION, (0, 0, 0, 1))");
  // Per face the order is emission, ambient, diffuse, specular, shininess: the front takes entries
  // 1 to 5 and the back 6 to 10, which puts the back ambient at 7.
  EXPECT_EQ(Log()[5], "glMateriali(GL_FRONT, GL_SHININESS, 0)");
  EXPECT_EQ(Log()[7], "glMaterialfv(GL_BACK, GL_AMBIENT, (0.2, 0.2, 0.2, 1))");
}

TEST_F(StateCache, MaterialAlphaChannelWithAndWithoutLighting) {
  gl.SetFloats(GL_CURRENT_COLOR, {0.1f, 0.2f, 0.3f, 1});
  // Without lighting the material has no effect on the colour, so the alpha goes into the current
  // colour: it is read from GL, its alpha 1 is replaced by 0.5, and it is set again.
  cache.SetGLMaterialAlphaChannel(GL_FRONT, 0.5f);
  EXPECT_EQ(Log(), (Calls{"glGetFloatv(GL_CURRENT_COLOR)", "glColor4fv((0.1, 0.2, 0.3, 0.5))"}));
  cache.Enable(stLighting);
  gl.ClearLog();
  // With lighting on, the alpha goes into the diffuse material of the given face. Red, green and
  // blue keep the cached 0.8, and the repeated call is filtered.
  cache.SetGLMaterialAlphaChannel(GL_BACK, 0.5f);
  cache.SetGLMaterialAlphaChannel(GL_BACK, 0.5f);
  EXPECT_EQ(Log(), (Calls{"glMaterialfv(GL_BACK, GL_DIFFUSE, (0.8, 0.8, 0.8, 0.5))"}));
  EXPECT_EQ(cache.GetMaterialDiffuse(cmBack).W, 0.5f);
}

TEST_F(StateCache, BlendFunctionComparesAllFourFactors) {
  cache.SetBlendFunc(bfSrcAlpha, bfOneMinusSrcAlpha);
  gl.ClearLog();
  // SetBlendFunc stored its pair for colour and for alpha, so all four factors already match.
  cache.SetBlendFuncSeparate(bfSrcAlpha, bfOneMinusSrcAlpha, bfSrcAlpha, bfOneMinusSrcAlpha);
  EXPECT_TRUE(Log().empty());
  // An alpha pair of its own, then the plain function again: GL must get it.
  cache.SetBlendFuncSeparate(bfSrcAlpha, bfOneMinusSrcAlpha, bfOne, bfZero);
  cache.SetBlendFunc(bfSrcAlpha, bfOneMinusSrcAlpha);
  EXPECT_EQ(Log(), (Calls{"glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO)",
                          "glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)"}));
  // The plain function replaces the alpha pair too, from bfOne and bfZero back to the colour
  // factors.
  EXPECT_EQ(cache.BlendSrcAlpha(), bfSrcAlpha);
  EXPECT_EQ(cache.BlendDstAlpha(), bfOneMinusSrcAlpha);
}

TEST_F(StateCache, BlendEquationSeparateInAListLeavesTheCache) {
  cache.NewList(1, GL_COMPILE);
  cache.SetBlendEquationSeparate(beAdd, beMax);
  cache.EndList();
  EXPECT_EQ(cache.BlendEquationAlpha(), beAdd);
  gl.ClearLog();
  // The same equations again, outside the list: had the cache taken beMax from the list, this call
  // would be filtered and GL would stay at GL_FUNC_ADD.
  cache.SetBlendEquationSeparate(beAdd, beMax);
  EXPECT_EQ(Log(), (Calls{"glBlendEquationSeparate(GL_FUNC_ADD, GL_MAX)"}));
}

TEST_F(StateCache, UnchangedTextureBindingStillUpdatesItsTime) {
  int64_t nanoseconds = 0;
  // The clock reads the local variable by reference, so the test moves time by assigning to it.
  SetElapsedClock([&] { return nanoseconds; });
  cache.SetTextureBinding(1, ttTexture2D, 5);
  // Unit 0 is active, so binding on unit 1 switches to it and then back.
  EXPECT_EQ(Log(), (Calls{"glActiveTexture(GL_TEXTURE1)", "glBindTexture(GL_TEXTURE_2D, 5)",
                          "glActiveTexture(GL_TEXTURE0)"}));
  const double first = cache.GetTextureBindingTime(1, ttTexture2D);
  nanoseconds = 250'000'000;
  gl.ClearLog();
  cache.SetTextureBinding(1, ttTexture2D, 5);
  EXPECT_TRUE(Log().empty());
  // Binding times are in milliseconds: 250,000,000 ns are 250 ms. The time moves on even though
  // the bind itself was filtered.
  EXPECT_DOUBLE_EQ(cache.GetTextureBindingTime(1, ttTexture2D) - first, 250.0);
  EXPECT_EQ(cache.GetTextureBinding(1, ttTexture2D), 5u);
  EXPECT_EQ(cache.ActiveTexture(), 0);
  // The clock refers to a local of this test, so it must be removed before that variable goes out
  // of scope.
  SetElapsedClock({});
}

TEST_F(StateCache, TextureUnitsAboveTheLastAreIgnored) {
  // Units run from 0 to 47, so 48 is the first one outside the range.
  cache.SetTextureBinding(48, ttTexture2D, 5);
  cache.SetActiveTexture(48);
  cache.SetSamplerBinding(48, 2);
  cache.ResetGLTexture(-1);
  // Here the unit is valid, but ttNoShape names no texture target, so there is nothing to bind.
  cache.SetTextureBinding(2, ttNoShape, 5);
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(cache.GetTextureBinding(48, ttTexture2D), 0u);
  // The last valid unit still works, which fixes the limit from both sides.
  cache.SetTextureBinding(47, ttTexture2D, 5);
  EXPECT_EQ(gl.CountOf("glBindTexture"), 1u);
}

TEST_F(StateCache, TextureMatricesAndResets) {
  TMatrix4f scale{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
  cache.SetGLTextureMatrix(scale);
  // Loading a texture matrix switches the matrix mode and sets it back to GL_MODELVIEW afterwards.
  EXPECT_EQ(Log(), (Calls{"glMatrixMode(GL_TEXTURE)", "glLoadMatrixf((2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1))",
                          "glMatrixMode(GL_MODELVIEW)"}));
  // With unit 1 active, the reset below has to return to it after walking the units down from 3 to
  // 0.
  cache.SetActiveTexture(1);
  gl.ClearLog();
  // Unit 0 was changed; units 1 to 3 were never known to be identity.
  cache.ResetAllGLTextureMatrix();
  EXPECT_EQ(Log(), (Calls{"glMatrixMode(GL_TEXTURE)", "glActiveTexture(GL_TEXTURE3)", "glLoadIdentity()",
                          "glActiveTexture(GL_TEXTURE2)", "glLoadIdentity()", "glActiveTexture(GL_TEXTURE1)",
                          "glLoadIdentity()", "glActiveTexture(GL_TEXTURE0)", "glLoadIdentity()",
                          "glMatrixMode(GL_MODELVIEW)", "glActiveTexture(GL_TEXTURE1)"}));
  gl.ClearLog();
  cache.ResetAllGLTextureMatrix();
  // All four matrices are now known to be identity, so only the switch of matrix mode and back
  // remains.
  EXPECT_EQ(Log(), (Calls{"glMatrixMode(GL_TEXTURE)", "glMatrixMode(GL_MODELVIEW)"}));

  cache.SetTextureBinding(1, ttTexture2D, 9);
  gl.ClearLog();
  cache.ResetGLCurrentTexture();
  // The number of units comes from GL, here 2. They are cleared from the highest down without
  // comparing with the cache, so unit 0, where nothing was bound, is cleared too and is left
  // active.
  EXPECT_EQ(Log(), (Calls{"glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS)", "glActiveTexture(GL_TEXTURE1)",
                          "glBindTexture(GL_TEXTURE_1D, 0)", "glBindTexture(GL_TEXTURE_2D, 0)",
                          "glActiveTexture(GL_TEXTURE0)", "glBindTexture(GL_TEXTURE_1D, 0)",
                          "glBindTexture(GL_TEXTURE_2D, 0)"}));
  EXPECT_EQ(cache.GetTextureBinding(1, ttTexture2D), 0u);
  EXPECT_EQ(cache.ActiveTexture(), 0);
}

TEST_F(StateCache, EnabledLightsAreIndexedInIncreasingOrder) {
  int notified = 0;
  // A static can be used without a capture, so the lambda stays convertible to a plain function
  // pointer. It is assigned separately because a static initializer would run only once and could
  // keep the address of a dead local.
  static int* counter = nullptr;
  counter = &notified;
  cache.OnLightsChanged = [](TGLStateCache*) { ++*counter; };
  cache.SetLightEnabling(3, true);
  cache.SetLightEnabling(1, true);
  cache.SetLightEnabling(1, true);
  EXPECT_EQ(cache.LightNumber(), 2);
  // Light 3 was enabled first, but the indices are sorted by light number, giving 1, 3.
  EXPECT_EQ(cache.GetLightIndicesAsAddress()[0], 1);
  EXPECT_EQ(cache.GetLightIndicesAsAddress()[1], 3);
  // The repeated enabling of light 1 changes nothing, so it neither notifies nor sends.
  EXPECT_EQ(notified, 2);
  EXPECT_EQ(gl.CallsOf("glEnable"), (Calls{"glEnable(GL_LIGHT3)", "glEnable(GL_LIGHT1)"}));
  EXPECT_EQ(gl.CountOf("glGetIntegerv"), 1u) << "GL_MAX_LIGHTS is read once";
}

TEST_F(StateCache, LightsBeyondGLAreCachedButNotSentAndBeyondSixteenIgnored) {
  int notified = 0;
  static int* counter = nullptr;
  counter = &notified;
  cache.OnLightsChanged = [](TGLStateCache*) { ++*counter; };
  // Light 9 lies past the 8 lights GL reports but within the 16 the cache keeps, so its values are
  // stored and observers notified without a GL call.
  cache.SetLightEnabling(9, true);
  cache.SetLightAmbient(9, TVector4f{1, 0, 0, 1});
  EXPECT_EQ(gl.CountOf("glEnable") + gl.CountOf("glLightfv"), 0u);
  EXPECT_TRUE(cache.GetLightEnabling(9));
  EXPECT_EQ(cache.GetLightAmbient(9).X, 1.0f);
  EXPECT_EQ(cache.LightNumber(), 1);
  EXPECT_EQ(notified, 2);
  // 16 and -1 are just outside the range 0 to 15: nothing is stored and no notification follows.
  cache.SetLightEnabling(16, true);
  cache.SetLightDiffuse(-1, TVector4f{1, 1, 1, 1});
  EXPECT_EQ(notified, 2);
  EXPECT_EQ(cache.LightNumber(), 1);
}

TEST_F(StateCache, LightValuesAndTheShaderBlock) {
  cache.SetLightPosition(2, TVector4f{1, 2, 3, 1});
  cache.SetLightSpotDirection(2, TVector3f{0, 1, 0});
  EXPECT_TRUE(Log().empty()) << "position and direction are not sent";
  cache.SetSpotCutoff(2, 60);
  cache.SetSpotExponent(2, 4);
  cache.SetConstantAtten(2, 1);
  cache.SetLinearAtten(2, 0.5f);
  cache.SetQuadAtten(2, 0.25f);
  EXPECT_EQ(gl.CallsOf("glLightfv"),
            (Calls{"glLightfv(GL_LIGHT2, GL_SPOT_CUTOFF, (60))", "glLightfv(GL_LIGHT2, GL_SPOT_EXPONENT, (4))",
                   "glLightfv(GL_LIGHT2, GL_CONSTANT_ATTENUATION, (1))",
                   "glLightfv(GL_LIGHT2, GL_LINEAR_ATTENUATION, (0.5))",
                   "glLightfv(GL_LIGHT2, GL_QUADRATIC_ATTENUATION, (0.25))"}));
  EXPECT_EQ(cache.GetLightStateAsAddress()->Position[0].Z, 0.0f) << "no light enabled: the block stays as it was";
  // Light 5 is enabled before light 2 so that slot order can be told apart from the order of
  // enabling: light 2 gets slot 0 and light 5 gets slot 1.
  cache.SetLightEnabling(5, true);
  cache.SetLightEnabling(2, true);
  // Below GL 3.0 slot k holds the k-th enabled light.
  const TShaderLightSourceState* block = cache.GetLightStateAsAddress();
  EXPECT_EQ(block->Position[0].Z, 3.0f);
  // The block stores the cosine of the cutoff angle, not the angle: cos 60° = 0.5, compared with a
  // tolerance because of float rounding.
  EXPECT_NEAR(block->SpotCosCutoffExponent[0].X, 0.5f, 1e-6f);
  EXPECT_EQ(block->SpotCosCutoffExponent[0].Y, 4.0f);
  EXPECT_EQ(block->SpotDirection[0].Y, 1.0f);
  EXPECT_EQ(block->Attenuation[0].Z, 0.25f);
  // Slot 1 is light 5, whose diffuse was not set. GL's initial diffuse is black for lights other
  // than light 0.
  EXPECT_EQ(block->Diffuse[1].X, 0.0f);
  // From GL 3.0 on the block holds lights 0 to 7 in their places.
  gl.SetVersion(3, 0);
  cache.SetLightPosition(0, TVector4f{9, 9, 9, 1});
  block = cache.GetLightStateAsAddress();
  // Light 0 was not enabled, yet it fills slot 0, and light 2 moves from slot 0 to slot 2.
  EXPECT_EQ(block->Position[0].X, 9.0f);
  EXPECT_EQ(block->Position[2].Z, 3.0f);
  // Light 0 is the exception among GL's initial lights: its diffuse is white.
  EXPECT_EQ(block->Diffuse[0].X, 1.0f);
}

TEST_F(StateCache, IndexedBufferBindings) {
  cache.SetBufferIndexedBinding(7, bbtUniform, 2, 256);
  cache.SetBufferIndexedBinding(7, bbtUniform, 2, 256);
  // With a fifth argument the fourth is the offset and the fifth the size, sent as a range; the
  // four-argument form above binds the whole buffer and its 256 is not sent.
  cache.SetBufferIndexedBinding(7, bbtTransformFeedBack, 1, 16, 64);
  cache.SetBufferIndexedBinding(7, bbtTransformFeedBack, 1, 16, 64);
  EXPECT_EQ(Log(), (Calls{"glBindBufferBase(GL_UNIFORM_BUFFER, 2, 7)",
                          "glBindBufferRange(GL_TRANSFORM_FEEDBACK_BUFFER, 1, 7, 16, 64)"}));
  // In GL an indexed bind also moves the general binding point of that target, and the cache
  // follows it.
  EXPECT_EQ(cache.UniformBufferBinding(), 7u);
  EXPECT_EQ(cache.GetBufferIndexedBinding(bbtTransformFeedBack, 1).Offset, 16);
  // The general binding moved elsewhere: the unchanged whole-buffer binding
  // brings it back without rebinding the index.
  cache.SetUniformBufferBinding(3);
  gl.ClearLog();
  cache.SetBufferIndexedBinding(7, bbtUniform, 2, 256);
  EXPECT_EQ(Log(), (Calls{"glBindBuffer(GL_UNIFORM_BUFFER, 7)"}));
  cache.NewList(1, GL_COMPILE);
  // Buffer bindings are not compiled into display lists, so inside a list both setters assert
  // instead of sending.
  EXPECT_THROW(cache.SetBufferIndexedBinding(8, bbtUniform, 2, 256), EAssertionFailed);
  EXPECT_THROW(cache.SetUniformBufferBinding(4), EAssertionFailed);
}

TEST_F(StateCache, QueriesRunOneOfEachType) {
  cache.BeginQuery(qrySamplesPassed, 4);
  // Each query type has its own slot, so a second query may start while one of another type is
  // running.
  cache.BeginQuery(qryTimeElapsed, 5);
  EXPECT_EQ(cache.GetCurrentQuery(qrySamplesPassed), 4u);
  try {
    cache.BeginQuery(qrySamplesPassed, 6);
    FAIL() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_STREQ(e.what(), "Can only have one query (of each type) running at a time (state_cache, line 1263)");
  }
  cache.EndQuery(qrySamplesPassed);
  EXPECT_EQ(cache.GetCurrentQuery(qrySamplesPassed), 0u);
  // The first EndQuery set the slot back to 0, so there is no query left to end. The refused
  // calls, here and for query 6, leave no trace in the log below.
  EXPECT_THROW(cache.EndQuery(qrySamplesPassed), EAssertionFailed);
  EXPECT_EQ(Log(), (Calls{"glBeginQuery(GL_SAMPLES_PASSED, 4)", "glBeginQuery(GL_TIME_ELAPSED, 5)",
                          "glEndQuery(GL_SAMPLES_PASSED)"}));
}

TEST_F(StateCache, LimitsAreReadOnceAndOnlyWithTheirExtension) {
  gl.SetInteger(GL_MAX_TEXTURE_SIZE, {8192});
  gl.SetInteger(GL_MAX_SAMPLES, {4});
  EXPECT_EQ(cache.MaxTextureSize(), 8192u);
  EXPECT_EQ(cache.MaxTextureSize(), 8192u);
  // Without the extension the answer is 0 and GL is not asked. That 0 is not kept as the limit, so
  // the next call, with the extension on, reads the real 4.
  EXPECT_EQ(cache.MaxSamples(), 0u);
  gl.Table.EXT_multisample = true;
  EXPECT_EQ(cache.MaxSamples(), 4u);
  EXPECT_EQ(Log(), (Calls{"glGetIntegerv(GL_MAX_TEXTURE_SIZE)", "glGetIntegerv(GL_MAX_SAMPLES)"}));
}

}  // namespace state_cache_test
