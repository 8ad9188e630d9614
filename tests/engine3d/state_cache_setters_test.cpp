// Every list-aware setter of the state cache through one table: a changed
// value sends one call, the same value nothing, and while a list is recorded
// the call goes out, its attribute group joins the list's mask and the cache
// keeps its value. Then the setters that always call GL, the plain setters,
// the Boolean switches and the capabilities kept in States.

#include "engine3d/state_cache.h"
#include "platform/rtl/assertions.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace state_cache_setters_test {

using Calls = std::vector<std::string>;

// Checks which GL calls the state cache makes, using a recording table in place of a driver. For
// the list-aware setters one row per setter feeds a single test, which runs it on a fresh cache
// three ways: changed, unchanged and while recording a list. The call text shows what was sent,
// the reader shows what the cache kept, and the group shows what the list will have to save. The
// fixture tests after it cover the setters that break this pattern: some always send, some ignore
// lists and some send again after another binding has changed.
struct ListAwareCase {
  const char* Name;
  // Has to ask for a value that differs from a fresh cache's, since otherwise the changed case
  // would send nothing.
  std::function<void(TGLStateCache&)> Set;
  // The one expected call in the recorder's notation; the log is compared as a whole, so an extra
  // call fails as well.
  std::string Call;
  // The attribute group that the list's mask must hold, alone, after the setter has run during
  // recording.
  TGLStateType Group;
  // What the cache holds for the setter's property, as numbers.
  std::function<std::vector<double>(TGLStateCache&)> Read;
  // Run on a fresh cache before the log is cleared.
  std::function<void(TRecordingGL&, TGLStateCache&)> Prepare = nullptr;
};

// Brings both vector types to the same list of numbers, so every reader returns one type and the
// test compares without knowing the property.
std::vector<double> V4(const TVector4f& v) { return {v.X, v.Y, v.Z, v.W}; }
std::vector<double> V4(const TVector4i& v) { return {double(v.X), double(v.Y), double(v.Z), double(v.W)}; }

// Built at the first call and then shared, so the returned reference stays valid for the whole
// run.
const std::vector<ListAwareCase>& Cases() {
  // Some GL calls take two values where the setter changes one; the cache fills in the other from
  // what it holds. Setting the offset factor to 3 thus sends glPolygonOffset(3, 0), and the
  // stipple factor 3 goes out with the default pattern 65535. Numbers appear as the recorder
  // prints them: 0xF0F0 is 61680, and GL_LOWER_LEFT passed as a float is 36001. Two rows need
  // preparation: the multisample filter hint needs its extension flag, and the material colour
  // needs lighting enabled.
  static const std::vector<ListAwareCase> cases = {
      {"BlendColor", [](TGLStateCache& c) { c.SetBlendColor({0.5f, 0.25f, 0, 1}); }, "glBlendColor(0.5, 0.25, 0, 1)",
       sttColorBuffer, [](TGLStateCache& c) { return V4(c.BlendColor()); }},
      {"BlendEquation", [](TGLStateCache& c) { c.SetBlendEquation(beMax); }, "glBlendEquation(GL_MAX)",
       sttColorBuffer, [](TGLStateCache& c) { return std::vector<double>{double(c.BlendEquationRGB()), double(c.BlendEquationAlpha())}; }},
      {"BlendEquationSeparate", [](TGLStateCache& c) { c.SetBlendEquationSeparate(beSubtract, beMin); },
       "glBlendEquationSeparate(GL_FUNC_SUBTRACT, GL_MIN)", sttColorBuffer,
       [](TGLStateCache& c) { return std::vector<double>{double(c.BlendEquationRGB()), double(c.BlendEquationAlpha())}; }},
      {"BlendFunc", [](TGLStateCache& c) { c.SetBlendFunc(bfSrcAlpha, bfOneMinusSrcAlpha); },
       "glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)", sttColorBuffer,
       [](TGLStateCache& c) { return std::vector<double>{double(c.BlendSrcRGB()), double(c.BlendDstRGB()), double(c.BlendSrcAlpha()), double(c.BlendDstAlpha())}; }},
      {"BlendFuncSeparate", [](TGLStateCache& c) { c.SetBlendFuncSeparate(bfDstColor, bfSrcColor, bfOne, bfOneMinusDstAlpha); },
       "glBlendFuncSeparate(GL_DST_COLOR, GL_SRC_COLOR, GL_ONE, GL_ONE_MINUS_DST_ALPHA)", sttColorBuffer,
       [](TGLStateCache& c) { return std::vector<double>{double(c.BlendSrcRGB()), double(c.BlendDstRGB()), double(c.BlendSrcAlpha()), double(c.BlendDstAlpha())}; }},
      {"ClampReadColor", [](TGLStateCache& c) { c.SetClampReadColor(GL_TRUE); }, "glClampColor(GL_CLAMP_READ_COLOR, GL_ONE)",
       sttColorBuffer, [](TGLStateCache& c) { return std::vector<double>{double(c.ClampReadColor())}; }},
      {"ColorClearValue", [](TGLStateCache& c) { c.SetColorClearValue({0, 0, 1, 1}); }, "glClearColor(0, 0, 1, 1)",
       sttColorBuffer, [](TGLStateCache& c) { return V4(c.ColorClearValue()); }},
      {"LogicOpMode", [](TGLStateCache& c) { c.SetLogicOpMode(loXOr); }, "glLogicOp(GL_XOR)", sttColorBuffer,
       [](TGLStateCache& c) { return std::vector<double>{double(c.LogicOpMode())}; }},
      {"AlphaFunction", [](TGLStateCache& c) { c.SetGLAlphaFunction(cfGreater, 0.5f); }, "glAlphaFunc(GL_GREATER, 0.5)",
       sttColorBuffer, [](TGLStateCache& c) { return std::vector<double>{double(c.AlphaFunc()), c.AlphaRef()}; }},
      {"ColorWriting", [](TGLStateCache& c) { c.SetGLColorWriting(true); },
       "glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE)", sttColorBuffer,
       [](TGLStateCache& c) { return std::vector<double>{double(c.ColorWriting())}; }},
      {"CullFaceMode", [](TGLStateCache& c) { c.SetCullFaceMode(cmFront); }, "glCullFace(GL_FRONT)", sttPolygon,
       [](TGLStateCache& c) { return std::vector<double>{double(c.CullFaceMode())}; }},
      {"FrontFace", [](TGLStateCache& c) { c.SetFrontFace(fwClockWise); }, "glFrontFace(GL_CW)", sttPolygon,
       [](TGLStateCache& c) { return std::vector<double>{double(c.FrontFace())}; }},
      {"PolygonMode", [](TGLStateCache& c) { c.SetPolygonMode(pmLines); }, "glPolygonMode(GL_FRONT_AND_BACK, GL_LINE)",
       sttPolygon, [](TGLStateCache& c) { return std::vector<double>{double(c.PolygonMode()), double(c.PolygonBackMode())}; }},
      {"PolygonOffset", [](TGLStateCache& c) { c.SetPolygonOffset(1, 2); }, "glPolygonOffset(1, 2)", sttPolygon,
       [](TGLStateCache& c) { return std::vector<double>{c.PolygonOffsetFactor(), c.PolygonOffsetUnits()}; }},
      {"PolygonOffsetFactor", [](TGLStateCache& c) { c.SetPolygonOffsetFactor(3); }, "glPolygonOffset(3, 0)", sttPolygon,
       [](TGLStateCache& c) { return std::vector<double>{c.PolygonOffsetFactor(), c.PolygonOffsetUnits()}; }},
      {"PolygonOffsetUnits", [](TGLStateCache& c) { c.SetPolygonOffsetUnits(4); }, "glPolygonOffset(0, 4)", sttPolygon,
       [](TGLStateCache& c) { return std::vector<double>{c.PolygonOffsetFactor(), c.PolygonOffsetUnits()}; }},
      {"DepthClearValue", [](TGLStateCache& c) { c.SetDepthClearValue(0.5f); }, "glClearDepth(0.5)", sttDepthBuffer,
       [](TGLStateCache& c) { return std::vector<double>{c.DepthClearValue()}; }},
      {"DepthFunc", [](TGLStateCache& c) { c.SetDepthFunc(cfAlways); }, "glDepthFunc(GL_ALWAYS)", sttDepthBuffer,
       [](TGLStateCache& c) { return std::vector<double>{double(c.DepthFunc())}; }},
      {"DepthWriteMask", [](TGLStateCache& c) { c.SetDepthWriteMask(false); }, "glDepthMask(GL_FALSE)", sttDepthBuffer,
       [](TGLStateCache& c) { return std::vector<double>{double(c.DepthWriteMask())}; }},
      {"DepthRange", [](TGLStateCache& c) { c.SetDepthRange(0.25, 0.75); }, "glDepthRange(0.25, 0.75)", sttViewport,
       [](TGLStateCache& c) { return std::vector<double>{c.DepthRangeNear(), c.DepthRangeFar()}; }},
      {"DepthRangeNear", [](TGLStateCache& c) { c.SetDepthRangeNear(0.5); }, "glDepthRange(0.5, 1)", sttViewport,
       [](TGLStateCache& c) { return std::vector<double>{c.DepthRangeNear(), c.DepthRangeFar()}; }},
      {"DepthRangeFar", [](TGLStateCache& c) { c.SetDepthRangeFar(0.5); }, "glDepthRange(0, 0.5)", sttViewport,
       [](TGLStateCache& c) { return std::vector<double>{c.DepthRangeNear(), c.DepthRangeFar()}; }},
      {"ViewPort", [](TGLStateCache& c) { c.SetViewPort({1, 2, 3, 4}); }, "glViewport(1, 2, 3, 4)", sttViewport,
       [](TGLStateCache& c) { return V4(c.ViewPort()); }},
      {"ScissorBox", [](TGLStateCache& c) { c.SetScissorBox({5, 6, 7, 8}); }, "glScissor(5, 6, 7, 8)", sttScissor,
       [](TGLStateCache& c) { return V4(c.ScissorBox()); }},
      {"LineWidth", [](TGLStateCache& c) { c.SetLineWidth(2); }, "glLineWidth(2)", sttLine,
       [](TGLStateCache& c) { return std::vector<double>{c.LineWidth()}; }},
      {"LineStippleFactor", [](TGLStateCache& c) { c.SetLineStippleFactor(3); }, "glLineStipple(3, 65535)", sttLine,
       [](TGLStateCache& c) { return std::vector<double>{double(c.LineStippleFactor())}; }},
      {"LineStipplePattern", [](TGLStateCache& c) { c.SetLineStipplePattern(0xF0F0); }, "glLineStipple(1, 61680)", sttLine,
       [](TGLStateCache& c) { return std::vector<double>{double(c.LineStipplePattern())}; }},
      {"PointSize", [](TGLStateCache& c) { c.SetPointSize(4); }, "glPointSize(4)", sttPoint,
       [](TGLStateCache& c) { return std::vector<double>{c.PointSize()}; }},
      {"PointFadeThresholdSize", [](TGLStateCache& c) { c.SetPointFadeThresholdSize(2); },
       "glPointParameterf(GL_POINT_FADE_THRESHOLD_SIZE, 2)", sttPoint,
       [](TGLStateCache& c) { return std::vector<double>{c.PointFadeThresholdSize()}; }},
      {"PointSpriteCoordOrigin", [](TGLStateCache& c) { c.SetPointSpriteCoordOrigin(GL_LOWER_LEFT); },
       "glPointParameterf(GL_POINT_SPRITE_COORD_ORIGIN, 36001)", sttPoint,
       [](TGLStateCache& c) { return std::vector<double>{double(c.PointSpriteCoordOrigin())}; }},
      {"SampleCoverage", [](TGLStateCache& c) { c.SetSampleCoverage(0.5f, true); }, "glSampleCoverage(0.5, GL_TRUE)",
       sttMultisample, [](TGLStateCache& c) { return std::vector<double>{c.SampleCoverageValue(), double(c.SampleCoverageInvert())}; }},
      {"SampleCoverageValue", [](TGLStateCache& c) { c.SetSampleCoverageValue(0.25f); }, "glSampleCoverage(0.25, GL_FALSE)",
       sttMultisample, [](TGLStateCache& c) { return std::vector<double>{c.SampleCoverageValue()}; }},
      {"SampleCoverageInvert", [](TGLStateCache& c) { c.SetSampleCoverageInvert(true); }, "glSampleCoverage(1, GL_TRUE)",
       sttMultisample, [](TGLStateCache& c) { return std::vector<double>{double(c.SampleCoverageInvert())}; }},
      {"SampleMaskValue", [](TGLStateCache& c) { c.SetSampleMaskValue(2, 0xFF); }, "glSampleMaski(2, 0xFF)",
       sttMultisample, [](TGLStateCache& c) { return std::vector<double>{double(c.GetSampleMaskValue(2))}; }},
      {"StencilFunc", [](TGLStateCache& c) { c.SetStencilFunc(cfEqual, 3, 0xFF); }, "glStencilFunc(GL_EQUAL, 3, 0xFF)",
       sttStencilBuffer, [](TGLStateCache& c) { return std::vector<double>{double(c.StencilFunc()), double(c.StencilRef()), double(c.StencilValueMask())}; }},
      {"StencilOp", [](TGLStateCache& c) { c.SetStencilOp(soZero, soIncr, soReplace); },
       "glStencilOp(GL_ZERO, GL_INCR, GL_REPLACE)", sttStencilBuffer,
       [](TGLStateCache& c) { return std::vector<double>{double(c.StencilFail()), double(c.StencilPassDepthFail()), double(c.StencilPassDepthPass())}; }},
      {"StencilWriteMask", [](TGLStateCache& c) { c.SetStencilWriteMask(0xF0); }, "glStencilMaskSeparate(GL_FRONT, 0xF0)",
       sttStencilBuffer, [](TGLStateCache& c) { return std::vector<double>{double(c.StencilWriteMask())}; }},
      {"StencilBackWriteMask", [](TGLStateCache& c) { c.SetStencilBackWriteMask(0xF0); },
       "glStencilMaskSeparate(GL_BACK, 0xF0)", sttStencilBuffer,
       [](TGLStateCache& c) { return std::vector<double>{double(c.StencilBackWriteMask())}; }},
      {"StencilClearValue", [](TGLStateCache& c) { c.SetStencilClearValue(7); }, "glClearStencil(7)", sttStencilBuffer,
       [](TGLStateCache& c) { return std::vector<double>{double(c.StencilClearValue())}; }},
      {"LineSmoothHint", [](TGLStateCache& c) { c.SetLineSmoothHint(hintNicest); }, "glHint(GL_LINE_SMOOTH_HINT, GL_NICEST)",
       sttHint, [](TGLStateCache& c) { return std::vector<double>{double(c.LineSmoothHint())}; }},
      {"PolygonSmoothHint", [](TGLStateCache& c) { c.SetPolygonSmoothHint(hintFastest); },
       "glHint(GL_POLYGON_SMOOTH_HINT, GL_FASTEST)", sttHint,
       [](TGLStateCache& c) { return std::vector<double>{double(c.PolygonSmoothHint())}; }},
      {"TextureCompressionHint", [](TGLStateCache& c) { c.SetTextureCompressionHint(hintNicest); },
       "glHint(GL_TEXTURE_COMPRESSION_HINT, GL_NICEST)", sttHint,
       [](TGLStateCache& c) { return std::vector<double>{double(c.TextureCompressionHint())}; }},
      {"FragmentShaderDerivitiveHint", [](TGLStateCache& c) { c.SetFragmentShaderDerivitiveHint(hintFastest); },
       "glHint(GL_FRAGMENT_SHADER_DERIVATIVE_HINT, GL_FASTEST)", sttHint,
       [](TGLStateCache& c) { return std::vector<double>{double(c.FragmentShaderDerivitiveHint())}; }},
      {"MultisampleFilterHint", [](TGLStateCache& c) { c.SetMultisampleFilterHint(hintNicest); },
       "glHint(GL_MULTISAMPLE_FILTER_HINT_NV, GL_NICEST)", sttHint,
       [](TGLStateCache& c) { return std::vector<double>{double(c.MultisampleFilterHint())}; },
       [](TRecordingGL& gl, TGLStateCache&) { gl.Table.NV_multisample_filter_hint = true; }},
      {"LightEnabling", [](TGLStateCache& c) { c.SetLightEnabling(2, true); }, "glEnable(GL_LIGHT2)", sttLighting,
       [](TGLStateCache& c) { return std::vector<double>{double(c.GetLightEnabling(2)), double(c.LightNumber())}; }},
      {"LightAmbient", [](TGLStateCache& c) { c.SetLightAmbient(2, {1, 0.5f, 0, 1}); },
       "glLightfv(GL_LIGHT2, GL_AMBIENT, (1, 0.5, 0, 1))", sttLighting,
       [](TGLStateCache& c) { return V4(c.GetLightAmbient(2)); }},
      {"LightDiffuse", [](TGLStateCache& c) { c.SetLightDiffuse(0, {0.5f, 0.5f, 0.5f, 1}); },
       "glLightfv(GL_LIGHT0, GL_DIFFUSE, (0.5, 0.5, 0.5, 1))", sttLighting,
       [](TGLStateCache& c) { return V4(c.GetLightDiffuse(0)); }},
      {"LightSpecular", [](TGLStateCache& c) { c.SetLightSpecular(7, {1, 1, 1, 1}); },
       "glLightfv(GL_LIGHT7, GL_SPECULAR, (1, 1, 1, 1))", sttLighting,
       [](TGLStateCache& c) { return V4(c.GetLightSpecular(7)); }},
      {"SpotCutoff", [](TGLStateCache& c) { c.SetSpotCutoff(1, 45); }, "glLightfv(GL_LIGHT1, GL_SPOT_CUTOFF, (45))",
       sttLighting, [](TGLStateCache& c) { return std::vector<double>{c.GetSpotCutoff(1)}; }},
      {"SpotExponent", [](TGLStateCache& c) { c.SetSpotExponent(1, 8); }, "glLightfv(GL_LIGHT1, GL_SPOT_EXPONENT, (8))",
       sttLighting, [](TGLStateCache& c) { return std::vector<double>{c.GetSpotExponent(1)}; }},
      {"ConstantAtten", [](TGLStateCache& c) { c.SetConstantAtten(1, 2); },
       "glLightfv(GL_LIGHT1, GL_CONSTANT_ATTENUATION, (2))", sttLighting,
       [](TGLStateCache& c) { return std::vector<double>{c.GetConstantAtten(1)}; }},
      {"LinearAtten", [](TGLStateCache& c) { c.SetLinearAtten(1, 2); }, "glLightfv(GL_LIGHT1, GL_LINEAR_ATTENUATION, (2))",
       sttLighting, [](TGLStateCache& c) { return std::vector<double>{c.GetLinearAtten(1)}; }},
      {"QuadAtten", [](TGLStateCache& c) { c.SetQuadAtten(1, 2); }, "glLightfv(GL_LIGHT1, GL_QUADRATIC_ATTENUATION, (2))",
       sttLighting, [](TGLStateCache& c) { return std::vector<double>{c.GetQuadAtten(1)}; }},
      {"MaterialDiffuseColor", [](TGLStateCache& c) { c.SetGLMaterialDiffuseColor(GL_BACK, {1, 0, 0, 0.5f}); },
       "glMaterialfv(GL_BACK, GL_DIFFUSE, (1, 0, 0, 0.5))", sttLighting,
       [](TGLStateCache& c) { return V4(c.GetMaterialDiffuse(cmBack)); },
       [](TRecordingGL&, TGLStateCache& c) { c.Enable(stLighting); }},
      {"ActiveTexture", [](TGLStateCache& c) { c.SetActiveTexture(2); }, "glActiveTexture(GL_TEXTURE2)", sttTexture,
       [](TGLStateCache& c) { return std::vector<double>{double(c.ActiveTexture())}; }},
      {"SamplerBinding", [](TGLStateCache& c) { c.SetSamplerBinding(3, 5); }, "glBindSampler(3, 5)", sttTexture,
       [](TGLStateCache& c) { return std::vector<double>{double(c.GetSamplerBinding(3))}; }},
      {"ActiveTextureEnabled", [](TGLStateCache& c) { c.SetActiveTextureEnabled(ttTexture2D, true); },
       "glEnable(GL_TEXTURE_2D)", sttEnable,
       [](TGLStateCache& c) { return std::vector<double>{double(c.GetActiveTextureEnabled(ttTexture2D))}; }},
  };
  return cases;
}

// A fresh recording table (GL 2.1, 8 lights, multitexturing) and cache.
struct Fixture {
  // Brings table and cache to the same state for every use of a row, which lets the test compare
  // values between two separate fixtures.
  explicit Fixture(const ListAwareCase& c) {
    // Set before the cache is asked for its light count below; the rows reach up to light 7, the
    // last of eight.
    gl.SetInteger(GL_MAX_LIGHTS, {8});
    gl.Table.ARB_multitexture = true;
    gl.Table.EXT_texture_object = true;
    // Asked for here so that a query it makes falls before the log is cleared and can't appear
    // beside a light setter's call.
    cache.MaxLights();
    // Most rows leave this empty, and calling an empty function would throw.
    if (c.Prepare) c.Prepare(gl, cache);
    // Last, so the log holds only what the setter under test sends.
    gl.ClearLog();
  }
  // Declared before the cache, so it is built first and destroyed last. The cache isn't handed a
  // table and has to find this one in place.
  TRecordingGL gl;
  TGLStateCache cache;
};

// Uses two fixtures per row: the recording half must start from the default, because on the first
// cache the value would already be set and nothing would differ.
TEST(StateCacheSetters, ListAwareSettersChangedUnchangedAndRecording) {
  for (const ListAwareCase& c : Cases()) {
    // Adds the row's name to each failure; without it a failed comparison wouldn't tell which
    // setter it belongs to.
    SCOPED_TRACE(c.Name);
    std::vector<double> initial;
    {
      Fixture f(c);
      // Read before the first set and used again in the recording half as the value the cache must
      // keep.
      initial = c.Read(f.cache);
      c.Set(f.cache);
      EXPECT_EQ(f.gl.Log(), Calls{c.Call}) << "changed";
      // Shows that the reader really watches the property the setter changes; otherwise the later
      // check that recording keeps the value would pass for nothing.
      EXPECT_NE(c.Read(f.cache), initial) << "the cache takes the value";
      // The second call is judged on its own, without the first one's entry in the log.
      f.gl.ClearLog();
      c.Set(f.cache);
      EXPECT_EQ(f.gl.Log(), Calls{}) << "unchanged";
    }
    {
      Fixture f(c);
      // Opening the list is itself a GL call, so the log is cleared after it. The number 5 is only
      // the key for asking the mask below.
      f.cache.NewList(5, GL_COMPILE);
      f.gl.ClearLog();
      c.Set(f.cache);
      EXPECT_EQ(f.gl.Log(), Calls{c.Call}) << "recording";
      TGLStateTypes group;
      group.Include(c.Group);
      // Compares the whole mask, so a setter that adds a second group fails just as one that adds
      // none.
      EXPECT_EQ(f.cache.ListStates(5).Bits, group.Bits) << "the list's mask";
      // The recorded call takes effect in GL only when the list is called, so the cache must go on
      // describing the state of now.
      EXPECT_EQ(c.Read(f.cache), initial) << "the cache keeps its value while recording";
      // Ends the recording before the fixture goes out of scope; the mask was already readable
      // while the list was open.
      f.cache.EndList();
    }
  }
}

// Holds one table and one cache for a whole test, so the steps of a test build on each other. The
// table is declared first for the same reason as in the table-driven fixture, but no light count
// or extension is set up here.
class StateCacheRules : public ::testing::Test {
protected:
  // Removes whatever building the cache may have sent, so a test can compare the log from its
  // first line.
  void SetUp() override { gl.ClearLog(); }
  TRecordingGL gl;
  TGLStateCache cache;
};

TEST_F(StateCacheRules, AlwaysCallingSettersSendEveryTime) {
  // The same mask twice gives two calls: this setter doesn't compare with the cached value.
  cache.SetColorMask((1u << ccRed) | (1u << ccAlpha));
  cache.SetColorMask((1u << ccRed) | (1u << ccAlpha));
  EXPECT_EQ(gl.Log(), (Calls{"glColorMask(GL_TRUE, GL_FALSE, GL_FALSE, GL_TRUE)",
                             "glColorMask(GL_TRUE, GL_FALSE, GL_FALSE, GL_TRUE)"}));
  // Red is bit 0 and alpha bit 3, so the mask is 1 + 8 = 9. Asking for index 15 shows that the
  // general mask is stored for the higher draw buffers too.
  EXPECT_EQ(cache.GetColorWriteMask(15), TColorMask(0x09));

  // Names the back face alone, so the front function must stay at its default. A mix-up of the two
  // faces in the cache would show in the next two checks.
  cache.SetStencilFuncSeparate(cmBack, cfNever, 2, 0x0F);
  EXPECT_EQ(cache.StencilBackFunc(), cfNever);
  EXPECT_EQ(cache.StencilFunc(), cfAlways);
  // Both faces at once: the front's first value and the back's last value are read, which covers
  // the two faces and both ends of the argument order.
  cache.SetStencilOpSeparate(cmFrontAndBack, soInvert, soKeep, soDecrWrap);
  EXPECT_EQ(cache.StencilFail(), soInvert);
  EXPECT_EQ(cache.StencilBackPassDepthPass(), soDecrWrap);
  EXPECT_EQ(gl.CallsOf("glStencilOpSeparate"),
            (Calls{"glStencilOpSeparate(GL_FRONT_AND_BACK, GL_INVERT, GL_KEEP, GL_DECR_WRAP)"}));

  // Always sending doesn't exempt these setters from the recording rule: the calls go into the
  // list and their groups into its mask.
  cache.NewList(1, GL_COMPILE);
  cache.SetColorMask(0);
  cache.SetStencilFuncSeparate(cmFront, cfLess, 1, 1);
  cache.EndList();
  // Still 9 from before the list, although the recording sent an empty mask.
  EXPECT_EQ(cache.GetColorWriteMask(0), TColorMask(0x09));
  EXPECT_EQ(cache.StencilFunc(), cfAlways);
  EXPECT_TRUE(cache.ListStates(1).Contains(sttColorBuffer));
  EXPECT_TRUE(cache.ListStates(1).Contains(sttStencilBuffer));
}

TEST_F(StateCacheRules, PlainSettersIgnoreListsAndSkipUnchangedValues) {
  cache.NewList(1, GL_COMPILE);
  // The program is cached at once even while a list is recorded, and the second call is skipped
  // because of it. The mask stays empty, so calling the list won't save or restore anything for
  // it.
  cache.SetCurrentProgram(3);
  cache.SetCurrentProgram(3);
  cache.EndList();
  EXPECT_EQ(cache.CurrentProgram(), 3u);
  EXPECT_TRUE(cache.ListStates(1).Empty());
  EXPECT_EQ(gl.CallsOf("glUseProgram"), (Calls{"glUseProgram(3)"}));

  gl.ClearLog();
  // Numbers go out through the float variant of the pixel store call and Boolean values through
  // the integer one, as 1 or 0; the expected log depends on that difference.
  cache.SetUnpackAlignment(1);
  cache.SetUnpackSwapBytes(true);
  cache.SetPackRowLength(64);
  // The repeated row length is the only one of these setters called twice, and it leaves a single
  // entry.
  cache.SetPackRowLength(64);
  cache.SetCurrentVertexAttrib(3, {1, 2, 3, 4});
  // Mask 0x01 has only the red bit, which gives true for the first channel and false for the other
  // three, on draw buffer 2 alone.
  cache.SetColorWriteMask(2, 0x01);
  cache.SetDrawFrameBuffer(4);
  cache.SetRenderBuffer(2);
  cache.SetProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  // Leaves no entry in the log but is still stored, as the last check shows; a setter without the
  // needed support updates the cache only.
  cache.SetPrimitiveRestartIndex(9);
  EXPECT_EQ(gl.Log(), (Calls{"glPixelStoref(GL_UNPACK_ALIGNMENT, 1)", "glPixelStorei(GL_UNPACK_SWAP_BYTES, 1)",
                             "glPixelStoref(GL_PACK_ROW_LENGTH, 64)", "glVertexAttrib4fv(3, (1, 2, 3, 4))",
                             "glColorMaski(2, GL_TRUE, GL_FALSE, GL_FALSE, GL_FALSE)",
                             "glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 4)", "glBindRenderbuffer(GL_RENDERBUFFER, 2)",
                             "glProvokingVertex(GL_FIRST_VERTEX_CONVENTION)"}))
      << "the restart index needs NV_primitive_restart or a forward context";
  EXPECT_EQ(cache.PrimitiveRestartIndex(), 9u);
}

// 0x8758 is GL_PACK_INVERT_MESA.
TEST_F(StateCacheRules, AReadIntoClientMemorySendsOnlyThePackStateThatDiffers) {
  // Moves five parts of the pack state away from what a plain read needs, so that the read below
  // has something to send for each of them.
  cache.SetPixelPackBufferBinding(5);
  cache.SetPackRowLength(64);
  cache.SetPackSkipRows(2);
  cache.SetPackInvert(true);
  // The read buffer is also skipped when unchanged. It is set here to show at the end that
  // preparing a read leaves it alone.
  cache.SetReadBuffer(GL_FRONT);
  cache.SetReadBuffer(GL_FRONT);
  EXPECT_EQ(gl.CountOf("glReadBuffer"), 1u);
  gl.ClearLog();
  // Sends five calls: unbind the pack buffer, alignment 1, and zero for row length, skipped rows
  // and inversion. With a pack buffer bound, GL would take the pointer of a read as an offset into
  // that buffer, so the unbinding matters most. The other pack values already match and are left
  // out.
  cache.SetPackForClientRead(1);
  EXPECT_EQ(gl.Log(), (Calls{"glBindBuffer(GL_PIXEL_PACK_BUFFER, 0)", "glPixelStoref(GL_PACK_ALIGNMENT, 1)",
                             "glPixelStoref(GL_PACK_ROW_LENGTH, 0)", "glPixelStoref(GL_PACK_SKIP_ROWS, 0)",
                             "glPixelStorei(0x8758, 0)"}));
  gl.ClearLog();
  // The first call went through the cache, so the cache knows the new values and the same request
  // costs nothing.
  cache.SetPackForClientRead(1);
  EXPECT_TRUE(gl.Log().empty()) << "GL holds that state already";
  // Only what differs from the last request goes out: alignment 1 becomes 4 and inversion turns
  // on, while buffer, row length and skipped rows stay as they are.
  cache.SetPackForClientRead(4, true);
  EXPECT_EQ(gl.Log(), (Calls{"glPixelStoref(GL_PACK_ALIGNMENT, 4)", "glPixelStorei(0x8758, 1)"}));
  EXPECT_EQ(cache.ReadBuffer(), static_cast<GLenum>(GL_FRONT)) << "a read keeps the buffer it was given";
}

TEST_F(StateCacheRules, BufferBindingsThatAreResentWhenUnchanged) {
  cache.SetArrayBufferBinding(2);
  // With no other binding in between, an unchanged buffer is skipped as usual.
  cache.SetArrayBufferBinding(2);
  EXPECT_EQ(gl.CountOf("glBindBuffer"), 1u);
  // Binding a vertex array makes the next buffer bindings count as unknown. Buffer 2 is therefore
  // sent again, and so is element buffer 0, though neither value has changed for the caller.
  cache.SetVertexArrayBinding(1);
  cache.SetArrayBufferBinding(2);
  cache.SetElementBufferBinding(0);
  EXPECT_EQ(gl.CallsOf("glBindBuffer"), (Calls{"glBindBuffer(GL_ARRAY_BUFFER, 2)", "glBindBuffer(GL_ARRAY_BUFFER, 2)",
                                               "glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0)"}));
  gl.ClearLog();
  // Outside a list the value 0 is what the cache holds already, so this sends nothing; the same
  // call inside the list does go out.
  cache.SetTransformFeedbackBufferBinding(0);
  cache.NewList(1, GL_COMPILE);
  cache.SetTransformFeedbackBufferBinding(0);
  // Sent during recording though unchanged, while the same call after the list is skipped. The
  // expected log has exactly one call for frame buffer 0.
  cache.SetFrameBuffer(0);
  cache.EndList();
  cache.SetFrameBuffer(0);
  // A changed value goes out once for the common target and updates the read and the draw binding
  // together, so later setters for either one compare with 6.
  cache.SetFrameBuffer(6);
  EXPECT_EQ(gl.Log(), (Calls{"glNewList(1, GL_COMPILE)", "glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, 0)",
                             "glBindFramebuffer(GL_FRAMEBUFFER, 0)", "glEndList()",
                             "glBindFramebuffer(GL_FRAMEBUFFER, 6)"}));
  EXPECT_EQ(cache.ReadFrameBuffer(), 6u);
  EXPECT_EQ(cache.DrawFrameBuffer(), 6u);
}

TEST_F(StateCacheRules, BooleanSwitches) {
  cache.SetEnableColorLogicOp(true);
  // Repeated to show that a switch sends only on a change; the log holds a single entry for it.
  cache.SetEnableColorLogicOp(true);
  // Blending for one draw buffer uses the indexed call, unlike the blend state kept in States.
  cache.SetEnableBlend(3, true);
  cache.SetEnableClipDistance(1, true);
  // Index 8 leaves no entry in the log, while index 1 does.
  cache.SetEnableClipDistance(8, true);
  cache.SetEnableSampleAlphaToCoverage(true);
  cache.SetEnableTextureCubeMapSeamless(true);
  cache.SetEnableProgramPointSize(true);
  // No entry either: without the extension and without a forward context there is no GL call for
  // it, so only the cached value changes.
  cache.SetEnablePrimitiveRestart(true);
  EXPECT_EQ(gl.Log(), (Calls{"glEnable(GL_COLOR_LOGIC_OP)", "glEnablei(GL_BLEND, 3)", "glEnable(GL_CLIP_DISTANCE1)",
                             "glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE)", "glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS)",
                             "glEnable(GL_PROGRAM_POINT_SIZE)"}));
  EXPECT_TRUE(cache.EnablePrimitiveRestart()) << "cached only without NV_primitive_restart";
  gl.ClearLog();
  // With the extension the switch is a client state. In a forward context the core capability is
  // used instead, even though the extension flag is still on, so the context has to be tested
  // first.
  gl.Table.NV_primitive_restart = true;
  cache.SetEnablePrimitiveRestart(false);
  cache.SetForwardContext(true);
  cache.SetEnablePrimitiveRestart(true);
  EXPECT_EQ(gl.Log(), (Calls{"glDisableClientState(GL_PRIMITIVE_RESTART_NV)", "glEnable(GL_PRIMITIVE_RESTART)"}));
}

TEST_F(StateCacheRules, CapabilityPropertiesSwitchTheirStates) {
  // Pairs a property's setter and getter with the state they stand for, as member pointers, so one
  // loop can check them all.
  struct Row {
    void (TGLStateCache::*Set)(bool);
    bool (TGLStateCache::*Get)() const;
    TGLState State;
    const char* Enable;
  };
  const Row rows[] = {
      {&TGLStateCache::SetEnableCullFace, &TGLStateCache::EnableCullFace, stCullFace, "glEnable(GL_CULL_FACE)"},
      {&TGLStateCache::SetEnableDepthClamp, &TGLStateCache::EnableDepthClamp, stDepthClamp, "glEnable(GL_DEPTH_CLAMP)"},
      {&TGLStateCache::SetEnableDepthTest, &TGLStateCache::EnableDepthTest, stDepthTest, "glEnable(GL_DEPTH_TEST)"},
      {&TGLStateCache::SetEnableDither, &TGLStateCache::EnableDither, stDither, "glEnable(GL_DITHER)"},
      {&TGLStateCache::SetEnableLineSmooth, &TGLStateCache::EnableLineSmooth, stLineSmooth, "glEnable(GL_LINE_SMOOTH)"},
      {&TGLStateCache::SetEnablePolygonOffsetFill, &TGLStateCache::EnablePolygonOffsetFill, stPolygonOffsetFill,
       "glEnable(GL_POLYGON_OFFSET_FILL)"},
      {&TGLStateCache::SetEnablePolygonOffsetLine, &TGLStateCache::EnablePolygonOffsetLine, stPolygonOffsetLine,
       "glEnable(GL_POLYGON_OFFSET_LINE)"},
      {&TGLStateCache::SetEnablePolygonOffsetPoint, &TGLStateCache::EnablePolygonOffsetPoint, stPolygonOffsetPoint,
       "glEnable(GL_POLYGON_OFFSET_POINT)"},
      {&TGLStateCache::SetEnablePolygonSmooth, &TGLStateCache::EnablePolygonSmooth, stPolygonSmooth,
       "glEnable(GL_POLYGON_SMOOTH)"},
      {&TGLStateCache::SetEnableScissorTest, &TGLStateCache::EnableScissorTest, stScissorTest,
       "glEnable(GL_SCISSOR_TEST)"},
      {&TGLStateCache::SetEnableStencilTest, &TGLStateCache::EnableStencilTest, stStencilTest,
       "glEnable(GL_STENCIL_TEST)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Enable);
    // Takes the place of the fixture's table while it lives, so the fresh cache's calls land in
    // this log. It must be declared before the cache, and it goes at the end of each round, after
    // which the fixture's own table is in use again.
    TRecordingGL local;
    TGLStateCache fresh;
    // The property has to start switched off, or the first set below would send nothing and the
    // log would stay empty.
    EXPECT_FALSE((fresh.*row.Get)());
    (fresh.*row.Set)(true);
    (fresh.*row.Set)(true);
    // Two sets, one call: the second finds the state already on.
    EXPECT_EQ(local.Log(), Calls{row.Enable});
    EXPECT_TRUE((fresh.*row.Get)());
    EXPECT_TRUE(fresh.States().Contains(row.State));
    // Switches the state off behind the property's back. The getter must follow, which it can do
    // only if it keeps no copy of its own.
    fresh.Disable(row.State);
    EXPECT_FALSE((fresh.*row.Get)()) << "read from States";
  }
  // The two capabilities without a state are switches of their own.
  gl.ClearLog();
  // Starts switched on, unlike the rows above, so switching it off is the change that sends a
  // call; the repeat sends none.
  EXPECT_TRUE(cache.EnableMultisample());
  cache.SetEnableMultisample(false);
  cache.SetEnableMultisample(false);
  cache.SetEnableFramebufferSRGB(true);
  EXPECT_EQ(gl.Log(), (Calls{"glDisable(GL_MULTISAMPLE)", "glEnable(GL_FRAMEBUFFER_SRGB)"}));
  EXPECT_TRUE(cache.EnableFramebufferSRGB());
}

TEST_F(StateCacheRules, StencilWriteMaskBelowGL2UsesTheSingleMask) {
  // The calls that set one face's mask came with GL 2.0, so at version 1.5 only the single mask
  // for both faces can be used.
  gl.SetVersion(1, 5);
  cache.SetStencilWriteMask(0x0F);
  // Sends nothing: the call before went to both faces, so the cache stored 0x0F for the back as
  // well and this value is unchanged.
  cache.SetStencilBackWriteMask(0x0F);
  EXPECT_EQ(gl.Log(), (Calls{"glStencilMask(0xF)"}));
  EXPECT_EQ(cache.StencilBackWriteMask(), 0x0Fu);
}

TEST_F(StateCacheRules, SmallResetsIgnoreRecording) {
  cache.SetPolygonMode(pmPoints);
  cache.SetGLFrontFaceCW();
  // Clockwise is already set by the line before and is skipped. The inversion then turns it back,
  // so three calls leave two entries.
  cache.SetGLFrontFaceCW();
  cache.InvertGLFrontFace();
  EXPECT_EQ(gl.CallsOf("glFrontFace"), (Calls{"glFrontFace(GL_CW)", "glFrontFace(GL_CCW)"}));
  // Moves the front face off its default again, since the reset below would otherwise have nothing
  // to send.
  cache.SetGLFrontFaceCW();
  gl.ClearLog();
  cache.NewList(1, GL_COMPILE);
  // Called while recording, yet the cache takes the default at once, where a list-aware setter
  // would keep its old value.
  cache.ResetGLPolygonMode();
  cache.ResetGLFrontFace();
  cache.EndList();
  EXPECT_EQ(cache.PolygonMode(), pmFill);
  EXPECT_EQ(cache.PolygonBackMode(), pmFill);
  EXPECT_EQ(cache.FrontFace(), fwCounterClockWise);
  // The resets add no group to the mask, so calling the list won't save the polygon state around
  // them.
  EXPECT_TRUE(cache.ListStates(1).Empty());
  // Both resets stand between the start and the end of the list, which shows that their calls went
  // out during the recording and weren't put off.
  EXPECT_EQ(gl.Log(), (Calls{"glNewList(1, GL_COMPILE)", "glPolygonMode(GL_FRONT_AND_BACK, GL_FILL)",
                             "glFrontFace(GL_CCW)", "glEndList()"}));
}

}  // namespace state_cache_setters_test
