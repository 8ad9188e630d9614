/*
 * Keeps a CPU-side copy of OpenGL state so that a setter can drop a call that would change
 * nothing, and sends the rest through ThreadGLFunctions. Between NewList and EndList, setters such
 * as Enable send their call without touching the copy and mark the affected attribute group
 * instead; CallList then saves and restores the marked groups around playback, so the copy still
 * matches GL afterwards. Light changes also raise a dirty flag, which GetLightStateAsAddress uses
 * to refresh the block it hands to shaders. The copy holds only while GL is changed through this
 * class; the Reset methods and PerformEnable and PerformDisable send without consulting it.
 */
#include "engine3d/state_cache.h"

#include "engine3d/cross_platform.h"
#include "engine3d/gl_context.h"
#include "engine3d/vector_geometry.h"
#include "platform/rtl/assertions.h"

#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <utility>

namespace {

const char* const kStateCacheUnit = "state_cache";

// Indexed directly by TGLState, so the order here must follow the order of that enum. A state
// added in the middle of the enum without its entry at the same place would make Enable and
// Disable switch the wrong capability.
constexpr GLenum kStateEnums[kGLStateCount] = {
    GL_ALPHA_TEST, GL_AUTO_NORMAL, GL_BLEND, GL_COLOR_MATERIAL, GL_CULL_FACE, GL_DEPTH_TEST, GL_DITHER, GL_FOG,
    GL_LIGHTING, GL_LINE_SMOOTH, GL_LINE_STIPPLE, GL_INDEX_LOGIC_OP, GL_COLOR_LOGIC_OP, GL_NORMALIZE,
    GL_POINT_SMOOTH, GL_POINT_SPRITE, GL_POLYGON_SMOOTH, GL_POLYGON_STIPPLE, GL_SCISSOR_TEST, GL_STENCIL_TEST,
    GL_POLYGON_OFFSET_POINT, GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_FILL, GL_DEPTH_CLAMP};

// One bit per TGLState, set for the capabilities that the switches ignore when FForwardContext is
// on. The 24 states fit in 32 bits; a state numbered 32 or higher would need a wider type, because
// the shift would no longer be defined.
constexpr uint32_t kFixedFunctionStates =
    (1u << stAlphaTest) | (1u << stAutoNormal) | (1u << stColorMaterial) | (1u << stFog) | (1u << stLighting) |
    (1u << stLineSmooth) | (1u << stLineStipple) | (1u << stIndexLogicOp) | (1u << stNormalize) |
    (1u << stPointSmooth) | (1u << stPointSprite) | (1u << stPolygonSmooth) | (1u << stPolygonStipple);

// This and the tables below are indexed by the engine's own enum values, whose order differs from
// GL's numbering: GL_ALWAYS comes second here but last in GL. The values therefore cannot be
// computed from a base as LogicOpEnum does, and an enum member and its table entry have to be
// added together.
constexpr GLenum kComparisonEnums[] = {GL_NEVER, GL_ALWAYS, GL_LESS, GL_LEQUAL,
                                       GL_EQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL};
constexpr GLenum kBlendEnums[] = {GL_ZERO,
                                  GL_ONE,
                                  GL_SRC_COLOR,
                                  GL_ONE_MINUS_SRC_COLOR,
                                  GL_DST_COLOR,
                                  GL_ONE_MINUS_DST_COLOR,
                                  GL_SRC_ALPHA,
                                  GL_ONE_MINUS_SRC_ALPHA,
                                  GL_DST_ALPHA,
                                  GL_ONE_MINUS_DST_ALPHA,
                                  GL_CONSTANT_COLOR,
                                  GL_ONE_MINUS_CONSTANT_COLOR,
                                  GL_CONSTANT_ALPHA,
                                  GL_ONE_MINUS_CONSTANT_ALPHA,
                                  GL_SRC_ALPHA_SATURATE};
constexpr GLenum kBlendEquationEnums[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
constexpr GLenum kStencilOpEnums[] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                      GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
constexpr GLenum kCullFaceEnums[] = {GL_FRONT, GL_BACK, GL_FRONT_AND_BACK};
constexpr GLenum kWindingEnums[] = {GL_CCW, GL_CW};
constexpr GLenum kPolygonModeEnums[] = {GL_FILL, GL_LINE, GL_POINT};
constexpr GLenum kHintEnums[] = {GL_DONT_CARE, GL_FASTEST, GL_NICEST};
constexpr GLenum kQueryEnums[] = {GL_SAMPLES_PASSED, GL_PRIMITIVES_GENERATED,
                                  GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, GL_TIME_ELAPSED,
                                  GL_ANY_SAMPLES_PASSED};
constexpr GLenum kBufferBindingEnums[] = {GL_UNIFORM_BUFFER, GL_TRANSFORM_FEEDBACK_BUFFER};

// GL's initial material colours. The constructor caches them without sending anything, and
// ResetGLMaterialColors sends them, so both rely on these being the values a fresh context starts
// with.
constexpr TVector4f kStateCacheDefaultAmbient{0.2f, 0.2f, 0.2f, 1.0f};
constexpr TVector4f kStateCacheDefaultDiffuse{0.8f, 0.8f, 0.8f, 1.0f};
constexpr TVector4f kStateCacheBlackOpaque{0.0f, 0.0f, 0.0f, 1.0f};

// Compares bytes, not numbers: 0.0 and -0.0 count as different, which costs one redundant GL call,
// while a NaN equals an identical NaN and so is not sent again on each call.
bool CachedVectorEquals(const TVector4f& a, const TVector4f& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
// Reads only the first three floats, which relies on X, Y and Z lying together ahead of W in
// TVector4f.
bool CachedRGBEquals(const TVector4f& a, const TVector4f& b) { return std::memcmp(&a, &b, 3 * sizeof(float)) == 0; }

GLboolean CacheGLBoolean(bool value) { return value ? GL_TRUE : GL_FALSE; }

}  // namespace

// Turns a set of state groups into a glPushAttrib mask. Members numbered below sttMultisample
// serve directly as GL bit positions, so their order must follow GL's attribute bits. GL's
// multisample bit does not continue that sequence, hence its separate mapping.
GLbitfield GLAttribBits(TGLStateTypes types) {
  // Subtracting 1 from the single bit of sttMultisample gives ones in all lower positions. If that
  // member were number 5, the mask would be 32 - 1 = 31, which keeps bits 0 to 4 and drops bit 5.
  GLbitfield bits = types.Bits & ((1u << sttMultisample) - 1u);
  if (types.Contains(sttMultisample)) bits |= GL_MULTISAMPLE_BIT;
  return bits;
}

// The conversions from here on do a plain table lookup without a range check, so the argument must
// be a real member of its enum.
GLenum GLStateEnum(TGLState state) { return kStateEnums[state]; }
GLenum ComparisonFunctionEnum(TComparisonFunction value) { return kComparisonEnums[value]; }
GLenum BlendFunctionEnum(TBlendFunction value) { return kBlendEnums[value]; }
GLenum BlendEquationEnum(TBlendEquation value) { return kBlendEquationEnums[value]; }
GLenum StencilOpEnum(TStencilOp value) { return kStencilOpEnums[value]; }
// GL numbers its sixteen logic operations consecutively from GL_CLEAR, so no table is needed as
// long as TLogicOp keeps GL's order. Value 3, for example, gives 0x1500 + 3 = 0x1503, which is
// GL_COPY.
GLenum LogicOpEnum(TLogicOp value) { return GL_CLEAR + value; }
GLenum CullFaceModeEnum(TCullFaceMode value) { return kCullFaceEnums[value]; }
GLenum FaceWindingEnum(TFaceWinding value) { return kWindingEnums[value]; }
GLenum PolygonModeEnum(TPolygonMode value) { return kPolygonModeEnums[value]; }
GLenum HintTypeEnum(THintType value) { return kHintEnums[value]; }
GLenum QueryTypeEnum(TQueryType value) { return kQueryEnums[value]; }
GLenum BufferBindingTargetEnum(TGLBufferBindingTarget value) { return kBufferBindingEnums[value]; }
bool IsFixedFunctionState(TGLState state) { return (kFixedFunctionStates >> state) & 1u; }

// Fills the cache without making a GL call, so constructing it needs no current context. Material
// colours, sample masks and current vertex attributes get GL's own initial values, so that the
// first setter compares against what a fresh context really holds.
TGLStateCache::TGLStateCache() {
  // The four slots of a face are emission, ambient, diffuse and specular, in that order.
  // SendMaterials and the material setters use the same indices 0 to 3.
  for (auto& face : FFrontBackColors) face = {kStateCacheBlackOpaque, kStateCacheDefaultAmbient, kStateCacheDefaultDiffuse, kStateCacheBlackOpaque};
  for (int i = 0; i < cMaxLights; ++i) {
    FLightStates.Position[i] = TVector4f{0, 0, 0, 0};
    FLightStates.Ambient[i] = kStateCacheBlackOpaque;
    // GL starts light 0 with white diffuse and specular and the other lights with black, so light
    // 0 needs its own case.
    FLightStates.Diffuse[i] = i == 0 ? TVector4f{1, 1, 1, 1} : kStateCacheBlackOpaque;
    FLightStates.Specular[i] = i == 0 ? TVector4f{1, 1, 1, 1} : kStateCacheBlackOpaque;
    FLightStates.SpotDirection[i] = TVector4f{0, 0, -1, 0};
    // X holds the cosine of the cutoff and Y the exponent. The -1 is cos(180 degrees) and must
    // agree with the 180 put into FSpotCutoff below, since SetSpotCutoff changes both together.
    FLightStates.SpotCosCutoffExponent[i] = TVector4f{-1, 0, 0, 0};
    FLightStates.Attenuation[i] = TVector4f{0, 0, 0, 0};
  }
  FSpotCutoff.fill(180.0f);
  FListStates.resize(128);
  FSampleMaskValue.fill(0xFFFFFFFFu);
  FColorWriteMask.fill(cAllColorComponents);
  FCurrentVertexAttrib.fill(TVector4f{0, 0, 0, 1});
}

// ---- State switches ----

void TGLStateCache::Enable(TGLState state) {
  // A forward-compatible context has no fixed-function capabilities and would report an error for
  // them. The request is dropped before the cache is touched, so FStates does not show such a
  // state as on.
  if (FForwardContext && IsFixedFunctionState(state)) return;
  // While a list is recorded the call must go into it even if the state is already on, because the
  // list may be played back under other conditions. FStates stays as it was, since compiling a
  // list does not change GL's current state.
  if (FInsideList) {
    MarkList(sttEnable);
  } else {
    if (FStates.Contains(state)) return;
    FStates.Include(state);
  }
  ThreadGLFunctions().Enable(kStateEnums[state]);
}

void TGLStateCache::Disable(TGLState state) {
  if (FForwardContext && IsFixedFunctionState(state)) return;
  if (FInsideList) {
    MarkList(sttEnable);
  } else {
    // This early return also guards the material resend below: outside recording, materials are
    // sent again only when colour tracking really goes from on to off.
    if (!FStates.Contains(state)) return;
    FStates.Exclude(state);
  }
  ThreadGLFunctions().Disable(kStateEnums[state]);
  if (state == stColorMaterial) {
    // Colour tracking overwrote the material while it was on: GL's material
    // must become the cached one again.
    if (FInsideList) {
      // Turning colour tracking off inside a list concerns the material too, so the lighting group
      // is marked in addition to the enable group marked above.
      MarkList(sttLighting);
    } else {
      SendMaterials(GL_FRONT, 0);
      SendMaterials(GL_BACK, 1);
    }
  }
}

// Unlike Enable, sends the call even if the cache already shows the state as on, which brings GL
// and FStates back into agreement after GL was changed by other means. PerformDisable is its
// counterpart, but it does not resend the materials as Disable does.
void TGLStateCache::PerformEnable(TGLState state) {
  if (FForwardContext && IsFixedFunctionState(state)) return;
  FStates.Include(state);
  ThreadGLFunctions().Enable(kStateEnums[state]);
}

void TGLStateCache::PerformDisable(TGLState state) {
  if (FForwardContext && IsFixedFunctionState(state)) return;
  FStates.Exclude(state);
  ThreadGLFunctions().Disable(kStateEnums[state]);
}

// Saves state on GL's own stack only; the cached fields are not saved with it. A state changed
// through the setters between PushAttrib and PopAttrib is put back in GL but not in the cache, so
// the pair suits changes that bypass the cache, as list playback does.
void TGLStateCache::PushAttrib(TGLStateTypes types) { ThreadGLFunctions().PushAttrib(GLAttribBits(types)); }

void TGLStateCache::PopAttrib() { ThreadGLFunctions().PopAttrib(); }

// ---- Display lists ----

void TGLStateCache::GrowListStates(size_t index) {
  // Doubles the length until the index fits, starting from at least 1 because doubling 0 would
  // never end. With 128 entries and index 300 the length goes 128, 256, 512. Existing masks keep
  // their place, and the table does not shrink.
  size_t length = std::max<size_t>(FListStates.size(), 1);
  while (length <= index) length *= 2;
  if (length != FListStates.size()) FListStates.resize(length);
}

void TGLStateCache::NewList(GLuint list, GLenum mode) {
  // Compiling and executing at once would change GL's current state while the setters leave the
  // cache alone during recording, so the two would drift apart. Only plain compiling is accepted.
  if (mode != GL_COMPILE) RaiseAssertion("Compile & executing not supported by TGLStateCache", kStateCacheUnit, 3167);
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  if (list == 0) {
    // A failed glGenLists: GL refuses the list and runs the calls that follow
    // at once, so the cache keeps following them and no mask is kept.
    FCurrentList = UINT32_MAX;
    gl.NewList(list, mode);
    return;
  }
  // List names start at 1 and the mask table at 0, so list n keeps its mask at index n - 1.
  // UINT32_MAX marks that no list is being recorded.
  FCurrentList = list - 1;
  GrowListStates(FCurrentList);
  // A list name can be recorded again. Without clearing, the groups marked for its former content
  // would go on being saved and restored at each playback.
  FListStates[FCurrentList] = TGLStateTypes{};
  FInsideList = true;
  // Runs before gl.NewList, so the unbinding takes effect at once instead of being part of the
  // recording. Vertex data sourced inside the list then comes neither from a buffer left bound nor
  // from a generic attribute array left enabled.
  if (gl.ARB_vertex_buffer_object) {
    SetArrayBufferBinding(0);
    SetElementBufferBinding(0);
    for (GLuint i = 0; i < cMaxVertexAttribs; ++i) gl.DisableVertexAttribArray(i);
  }
  gl.NewList(list, mode);
}

void TGLStateCache::EndList() {
  // Also closes the attempt made with list 0, for which FInsideList was not set by NewList;
  // resetting the two fields again changes nothing in that case.
  ThreadGLFunctions().EndList();
  FInsideList = false;
  FCurrentList = UINT32_MAX;
}

void TGLStateCache::CallList(GLuint list) {
  // List 0 never holds a recording (its mask index would be -1).
  if (list == 0) return;
  // Growing for index list also makes list - 1 valid, so a list that was not recorded through
  // NewList reads an empty mask instead of running past the end.
  GrowListStates(list);
  const TGLStateTypes mask = FListStates[list - 1];
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  // The recording left the cache untouched, so what the list changes must be undone after
  // playback. Only the marked groups are pushed: a list that set the blend function, for example,
  // saves the colour-buffer group and nothing else. An empty mask skips the cost of the push and
  // pop.
  if (!mask.Empty()) {
    PushAttrib(mask);
    gl.CallList(list);
    PopAttrib();
  } else {
    gl.CallList(list);
  }
}

TGLStateTypes TGLStateCache::ListStates(GLuint list) const {
  // Unlike CallList, this query does not grow the table. List 0 and names beyond the table give an
  // empty set, the same answer as for a list with no marked group.
  if (list == 0 || list > FListStates.size()) return {};
  return FListStates[list - 1];
}

// ---- Materials ----

int TGLStateCache::FaceIndex(TCullFaceMode face) {
  // The cache keeps one set of colours per face, so an operation on both faces has no single index
  // and is refused. The enum value itself is the index, which requires cmFront to be 0 and cmBack
  // 1.
  if (face != cmFront && face != cmBack) RaiseAssertion("Only cmFront or cmBack supported", kStateCacheUnit, 1608);
  return face;
}

// Sends the cached material of one face without comparing. The caller passes the GL face and the
// array index separately and must keep them matched: GL_FRONT with 0, GL_BACK with 1.
void TGLStateCache::SendMaterials(GLenum glFace, int face) {
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  gl.Materialfv(glFace, GL_EMISSION, FFrontBackColors[face][0].V);
  gl.Materialfv(glFace, GL_AMBIENT, FFrontBackColors[face][1].V);
  gl.Materialfv(glFace, GL_DIFFUSE, FFrontBackColors[face][2].V);
  gl.Materialfv(glFace, GL_SPECULAR, FFrontBackColors[face][3].V);
  gl.Materiali(glFace, GL_SHININESS, FFrontBackShininess[face]);
}

void TGLStateCache::SetGLMaterialColors(TCullFaceMode face, const TVector4f& emission, const TVector4f& ambient,
                                        const TVector4f& diffuse, const TVector4f& specular, int32_t shininess) {
  if (FForwardContext) return;
  const int index = FaceIndex(face);
  const GLenum glFace = kCullFaceEnums[face];
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  auto& colours = FFrontBackColors[index];
  // A recording gets all five values, even those equal to the cache, because the material in force
  // when the list is played back is not known now. The cache keeps the material that GL holds
  // outside the list.
  if (FInsideList) {
    MarkList(sttLighting);
    gl.Materiali(glFace, GL_SHININESS, shininess);
    gl.Materialfv(glFace, GL_EMISSION, emission.V);
    gl.Materialfv(glFace, GL_AMBIENT, ambient.V);
    gl.Materialfv(glFace, GL_DIFFUSE, diffuse.V);
    gl.Materialfv(glFace, GL_SPECULAR, specular.V);
    return;
  }
  // Each property is compared on its own, so changing only the diffuse colour of a face costs one
  // glMaterialfv instead of five calls.
  if (FFrontBackShininess[index] != shininess) {
    FFrontBackShininess[index] = shininess;
    gl.Materiali(glFace, GL_SHININESS, shininess);
  }
  // Emission, ambient and specular alphas have no visible effect; only the
  // diffuse alpha (the material's opacity) is compared.
  if (!CachedRGBEquals(colours[0], emission)) {
    colours[0] = emission;
    gl.Materialfv(glFace, GL_EMISSION, emission.V);
  }
  if (!CachedRGBEquals(colours[1], ambient)) {
    colours[1] = ambient;
    gl.Materialfv(glFace, GL_AMBIENT, ambient.V);
  }
  if (!CachedVectorEquals(colours[2], diffuse)) {
    colours[2] = diffuse;
    gl.Materialfv(glFace, GL_DIFFUSE, diffuse.V);
  }
  if (!CachedRGBEquals(colours[3], specular)) {
    colours[3] = specular;
    gl.Materialfv(glFace, GL_SPECULAR, specular.V);
  }
}

void TGLStateCache::SetGLMaterialAlphaChannel(GLenum glFace, float alpha) {
  if (FForwardContext) return;
  // Any face other than GL_FRONT or GL_BACK is mapped to cmFrontAndBack, so that FaceIndex raises
  // its assertion rather than picking one of the two faces silently.
  const int index = FaceIndex(glFace == GL_FRONT ? cmFront : glFace == GL_BACK ? cmBack : cmFrontAndBack);
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  // With lighting on, opacity comes from the diffuse alpha of the material; with lighting off, it
  // comes from the current colour. The value therefore goes to a different place in each case.
  if (FStates.Contains(stLighting)) {
    TVector4f& diffuse = FFrontBackColors[index][2];
    if (FInsideList) {
      MarkList(sttLighting);
      // Works on a copy, because the new alpha belongs to the recording and must not reach the
      // cached material.
      TVector4f colour = diffuse;
      colour.W = alpha;
      gl.Materialfv(glFace, GL_DIFFUSE, colour.V);
    } else if (diffuse.W != alpha) {
      diffuse.W = alpha;
      gl.Materialfv(glFace, GL_DIFFUSE, diffuse.V);
    }
  } else {
    TVector4f colour{};
    // The current colour is not cached, so red, green and blue are read back from GL and only the
    // alpha is replaced. Reading back can make the CPU wait for the driver, so this branch costs
    // more than the lit one.
    gl.GetFloatv(GL_CURRENT_COLOR, colour.V);
    colour.W = alpha;
    gl.Color4fv(colour.V);
  }
}

void TGLStateCache::SetGLMaterialDiffuseColor(GLenum glFace, const TVector4f& diffuse) {
  if (FForwardContext) return;
  const int index = FaceIndex(glFace == GL_FRONT ? cmFront : glFace == GL_BACK ? cmBack : cmFrontAndBack);
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  // Follows the same split as SetGLMaterialAlphaChannel: the material when lit, the current colour
  // when unlit. The unlit colour is not cached and is thus sent on each call.
  if (FStates.Contains(stLighting)) {
    TVector4f& cached = FFrontBackColors[index][2];
    if (FInsideList) {
      MarkList(sttLighting);
    } else {
      if (CachedVectorEquals(cached, diffuse)) return;
      cached = diffuse;
    }
    gl.Materialfv(glFace, GL_DIFFUSE, diffuse.V);
  } else {
    gl.Color4fv(diffuse.V);
  }
}

void TGLStateCache::ResetGLMaterialColors() {
  if (FForwardContext) return;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  gl.Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kStateCacheDefaultAmbient.V);
  gl.Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kStateCacheDefaultDiffuse.V);
  gl.Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, kStateCacheBlackOpaque.V);
  gl.Materialfv(GL_FRONT_AND_BACK, GL_EMISSION, kStateCacheBlackOpaque.V);
  gl.Materiali(GL_FRONT_AND_BACK, GL_SHININESS, 0);
  // Colours no caller sets (each component about 3.4e38): the next
  // SetGLMaterialColors finds every colour changed and sends it.
  std::memset(static_cast<void*>(FFrontBackColors.data()), 0x7F, sizeof FFrontBackColors);
  // Shininess gets its real value and not a marker as the colours do, because 0 has just been sent
  // and the next comparison against it is valid.
  FFrontBackShininess = {0, 0};
}

// ---- Lights ----

uint32_t TGLStateCache::MaxLights() {
  // Without fixed-function lights GL_MAX_LIGHTS has no meaning, so the size of the cache is the
  // limit and GL is not asked. Otherwise the answer is read once, and 0 stands for not read yet,
  // which means that a failed read is tried again on the next call.
  if (FForwardContext) return cMaxLights;
  if (FMaxLights == 0) {
    GLint value = 0;
    ThreadGLFunctions().GetIntegerv(GL_MAX_LIGHTS, &value);
    FMaxLights = value > 0 ? uint32_t(value) : 0;
  }
  return FMaxLights;
}

// Decides whether a change goes to fixed-function GL in addition to the cache. With a GL limit of
// 8, light 9 is still cached and available to shaders, but glLight is not called for it. A
// negative index becomes a huge unsigned number and fails the comparison.
bool TGLStateCache::SendsLight(int i) { return FFFPLight && uint32_t(i) < MaxLights(); }

// Called by the light setters after they have stored their value, so that a handler reading the
// cache from OnLightsChanged sees the new state.
void TGLStateCache::LightChanged() {
  FShaderLightStatesChanged = true;
  if (OnLightsChanged) OnLightsChanged(this);
}

// Packs the numbers of the enabled lights in ascending order at the front of FLightIndices. With
// lights 0 and 3 on, the array begins 0, 3 and FLightNumber is 2. Entries from FLightNumber onward
// are leftovers and must not be read.
void TGLStateCache::RebuildLightIndices() {
  int32_t count = 0;
  for (int i = 0; i < cMaxLights; ++i)
    if (FLightEnabling[i]) FLightIndices[count++] = i;
  FLightNumber = count;
}

void TGLStateCache::SetForwardContext(bool value) {
  FForwardContext = value;
  // Forward contexts have no glLight calls, so sending lights is switched off as well. Passing
  // false later does not switch FFFPLight on again.
  if (value) FFFPLight = false;
}

void TGLStateCache::SetLightEnabling(int i, bool on) {
  if (!ValidLight(i)) return;
  if (FInsideList) {
    MarkList(sttLighting);
  } else {
    if (FLightEnabling[i] == on) return;
    FLightEnabling[i] = on;
  }
  if (SendsLight(i)) {
    TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
    // GL guarantees that GL_LIGHT0 + i names light i, so no table is needed. SendsLight has
    // already limited i to the number of lights GL offers.
    on ? gl.Enable(GL_LIGHT0 + i) : gl.Disable(GL_LIGHT0 + i);
  }
  // The indices have to be rebuilt before LightChanged, because its handler may ask for the light
  // state at once. During recording FLightEnabling is unchanged, so the same indices result.
  RebuildLightIndices();
  LightChanged();
}

void TGLStateCache::SetLightPosition(int i, const TVector4f& position) {
  // Updates only the cache and the dirty flag. No glLight call is made, so within this class the
  // position takes effect through the block from GetLightStateAsAddress.
  if (!ValidLight(i) || CachedVectorEquals(FLightStates.Position[i], position)) return;
  FLightStates.Position[i] = position;
  LightChanged();
}

TVector3f TGLStateCache::GetLightSpotDirection(int i) const {
  const TVector4f v = LightVector(FLightStates.SpotDirection, i);
  return TVector3f{v.X, v.Y, v.Z};
}

void TGLStateCache::SetLightSpotDirection(int i, const TVector3f& direction) {
  if (!ValidLight(i)) return;
  TVector4f& cached = FLightStates.SpotDirection[i];
  // Compares three floats against the first three of the cached four; W is stored as 0 and carries
  // no information. As with the position, nothing is sent to GL here.
  if (std::memcmp(cached.V, direction.V, sizeof direction.V) == 0) return;
  cached = TVector4f{direction.X, direction.Y, direction.Z, 0.0f};
  LightChanged();
}

// Shared by ambient, diffuse and specular. The array and pname must describe the same property,
// since one is compared and the other sent. The reference to an array of exactly cMaxLights
// elements lets the compiler reject an array of another length.
void TGLStateCache::SetLightVector(TVector4f (&vectors)[cMaxLights], int i, const TVector4f& value, GLenum pname) {
  if (!ValidLight(i)) return;
  if (FInsideList) {
    MarkList(sttLighting);
  } else {
    if (CachedVectorEquals(vectors[i], value)) return;
    vectors[i] = value;
  }
  // The passed value is sent and not the cached one, because during recording the cache still
  // holds the old vector.
  if (SendsLight(i)) ThreadGLFunctions().Lightfv(GL_LIGHT0 + i, pname, value.V);
  LightChanged();
}

void TGLStateCache::SetLightAmbient(int i, const TVector4f& colour) {
  SetLightVector(FLightStates.Ambient, i, colour, GL_AMBIENT);
}
void TGLStateCache::SetLightDiffuse(int i, const TVector4f& colour) {
  SetLightVector(FLightStates.Diffuse, i, colour, GL_DIFFUSE);
}
void TGLStateCache::SetLightSpecular(int i, const TVector4f& colour) {
  SetLightVector(FLightStates.Specular, i, colour, GL_SPECULAR);
}

void TGLStateCache::SetSpotCutoff(int i, float degrees) {
  if (!ValidLight(i)) return;
  if (FInsideList) {
    MarkList(sttLighting);
  } else {
    if (FSpotCutoff[i] == degrees) return;
    FSpotCutoff[i] = degrees;
    // GL takes the angle in degrees, but the shader block carries its cosine, so both forms are
    // kept: 60 degrees gives 0.5 and 180 gives -1. They must change together, or fixed-function
    // and shader lighting would draw different cones.
    FLightStates.SpotCosCutoffExponent[i].X = std::cos(DegreesToRadians(degrees));
  }
  if (SendsLight(i)) ThreadGLFunctions().Lightfv(GL_LIGHT0 + i, GL_SPOT_CUTOFF, &degrees);
  LightChanged();
}

void TGLStateCache::SetSpotExponent(int i, float exponent) {
  if (!ValidLight(i)) return;
  if (FInsideList) {
    MarkList(sttLighting);
  } else {
    if (FLightStates.SpotCosCutoffExponent[i].Y == exponent) return;
    FLightStates.SpotCosCutoffExponent[i].Y = exponent;
  }
  if (SendsLight(i)) ThreadGLFunctions().Lightfv(GL_LIGHT0 + i, GL_SPOT_EXPONENT, &exponent);
  LightChanged();
}

// The component is the index into the attenuation vector: 0 constant, 1 linear, 2 quadratic. It is
// not checked, so it must be one of these and fit the pname, as in the three callers below.
void TGLStateCache::SetLightAttenuation(int i, int component, float value, GLenum pname) {
  if (!ValidLight(i)) return;
  if (FInsideList) {
    MarkList(sttLighting);
  } else {
    if (FLightStates.Attenuation[i].V[component] == value) return;
    FLightStates.Attenuation[i].V[component] = value;
  }
  if (SendsLight(i)) ThreadGLFunctions().Lightfv(GL_LIGHT0 + i, pname, &value);
  LightChanged();
}

void TGLStateCache::SetConstantAtten(int i, float value) { SetLightAttenuation(i, 0, value, GL_CONSTANT_ATTENUATION); }
void TGLStateCache::SetLinearAtten(int i, float value) { SetLightAttenuation(i, 1, value, GL_LINEAR_ATTENUATION); }
void TGLStateCache::SetQuadAtten(int i, float value) { SetLightAttenuation(i, 2, value, GL_QUADRATIC_ATTENUATION); }

const TShaderLightSourceState* TGLStateCache::GetLightStateAsAddress() {
  // Refreshes the block only after a light has changed; repeated calls for many shaders in between
  // cost one test. The returned pointer addresses a member, so it stays the same while the content
  // may change with a later call.
  if (FShaderLightStatesChanged) {
    const int n = std::min<int>(FLightNumber, cMaxShaderLights);
    // Entry a of the source and entry a of the target have to name the same property. Swapping two
    // entries in only one list would copy, for instance, diffuse colours into the specular array.
    TVector4f (*const source[7])[cMaxLights] = {
        &FLightStates.Position, &FLightStates.Ambient, &FLightStates.Diffuse, &FLightStates.Specular,
        &FLightStates.SpotDirection, &FLightStates.SpotCosCutoffExponent, &FLightStates.Attenuation};
    TVector4f (*const target[7])[cMaxShaderLights] = {
        &FShaderLightStates.Position, &FShaderLightStates.Ambient, &FShaderLightStates.Diffuse,
        &FShaderLightStates.Specular, &FShaderLightStates.SpotDirection,
        &FShaderLightStates.SpotCosCutoffExponent, &FShaderLightStates.Attenuation};
    // From GL 3.0 on, the first cMaxShaderLights lights are copied at their own positions, enabled
    // or not. Below that, enabled lights are packed: with lights 0 and 3 on, light 3 lands in slot
    // 1. With no light enabled, the block keeps its former content, so a reader has to go by the
    // number of lights.
    if (n >= 1 && ThreadGLFunctions().VERSION_3_0) {
      for (int a = 0; a < 7; ++a) std::copy_n(*source[a], cMaxShaderLights, *target[a]);
    } else if (n >= 1) {
      for (int k = n - 1; k >= 0; --k)
        for (int a = 0; a < 7; ++a) (*target[a])[k] = (*source[a])[FLightIndices[k]];
    }
    FShaderLightStatesChanged = false;
  }
  return &FShaderLightStates;
}

// ---- Textures ----

void TGLStateCache::SetActiveTexture(int32_t unit) {
  if (!ValidUnit(unit)) return;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  if (!gl.ARB_multitexture) return;
  if (FInsideList) {
    // During recording FActiveTexture stays at the unit GL really uses. SetTextureBinding depends
    // on this when it switches back.
    MarkList(sttTexture);
  } else {
    if (FActiveTexture == unit) return;
    FActiveTexture = unit;
  }
  gl.ActiveTexture(GL_TEXTURE0 + unit);
}

void TGLStateCache::SetTextureBinding(int unit, TGLTextureTarget target, GLuint name) {
  if (!ValidUnit(unit) || target == ttNoShape || target >= cTextureTargetCount) return;
  GLuint& cached = FTextureBinding[unit][target];
  if (FInsideList || cached != name) {
    if (FInsideList)
      MarkList(sttTexture);
    else
      cached = name;
    // glBindTexture acts on the active unit, so the wanted unit is made active and the former one
    // restored, leaving the caller's choice of unit intact. If both are the same, SetActiveTexture
    // drops the two switches outside recording.
    const int32_t previous = FActiveTexture;
    SetActiveTexture(unit);
    ThreadGLFunctions().BindTexture(TextureTargetToGLEnum(target), name);
    SetActiveTexture(previous);
  }
  // The texture manager frees the textures unused for longest: a request for
  // the bound texture counts as use.
  FTextureBindingTime[unit][target] = ElapsedMilliseconds();
}

GLuint TGLStateCache::GetTextureBinding(int unit, TGLTextureTarget target) const {
  if (!ValidUnit(unit) || target >= cTextureTargetCount) return 0;
  return FTextureBinding[unit][target];
}

double TGLStateCache::GetTextureBindingTime(int unit, TGLTextureTarget target) const {
  if (!ValidUnit(unit) || target >= cTextureTargetCount) return 0;
  return FTextureBindingTime[unit][target];
}

void TGLStateCache::SetActiveTextureEnabled(TGLTextureTarget target, bool on) {
  if (FForwardContext || target == ttNoShape || target >= cTextureTargetCount) return;
  if (!TargetIsSupported(target)) return;
  // The flags are kept per unit and per target, and glEnable acts on the active unit, so the
  // caller has to select the unit with SetActiveTexture first.
  bool& cached = FActiveTextureEnabling[FActiveTexture][target];
  if (FInsideList) {
    MarkList(sttEnable);
  } else {
    if (cached == on) return;
    cached = on;
  }
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  on ? gl.Enable(TextureTargetToGLEnum(target)) : gl.Disable(TextureTargetToGLEnum(target));
}

bool TGLStateCache::GetActiveTextureEnabled(TGLTextureTarget target) const {
  if (target >= cTextureTargetCount) return false;
  return FActiveTextureEnabling[FActiveTexture][target];
}

void TGLStateCache::SetSamplerBinding(int unit, GLuint sampler) {
  // Samplers have their own limit, cMaxSamplerUnits. glBindSampler takes the plain unit number and
  // not GL_TEXTURE0 plus the unit, so the active texture unit is neither used nor changed.
  if (unit < 0 || unit >= cMaxSamplerUnits) return;
  if (FInsideList) {
    MarkList(sttTexture);
  } else {
    if (FSamplerBinding[unit] == sampler) return;
    FSamplerBinding[unit] = sampler;
  }
  ThreadGLFunctions().BindSampler(GLuint(unit), sampler);
}

GLuint TGLStateCache::GetSamplerBinding(int unit) const {
  return unit >= 0 && unit < cMaxSamplerUnits ? FSamplerBinding[unit] : 0;
}

void TGLStateCache::SetGLTextureMatrix(const TMatrix4f& matrix) {
  if (FForwardContext) return;
  // The flag records that this unit may hold something other than the identity, which is what
  // ResetAllGLTextureMatrix looks for. A recording does not clear it, since the load happens only
  // at playback and is undone by the saved transform group.
  if (FInsideList)
    MarkList(sttTransform);
  else if (FActiveTexture < cMaxTextureMatrices)
    FTextureMatrixIsIdentity[FActiveTexture] = false;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  gl.MatrixMode(GL_TEXTURE);
  gl.LoadMatrixf(&matrix.X.X);
  // The matrix mode is left at GL_MODELVIEW by all three texture matrix methods. Code that loads
  // the model-view matrix without selecting the mode first depends on it.
  gl.MatrixMode(GL_MODELVIEW);
}

void TGLStateCache::ResetGLTextureMatrix() {
  if (FForwardContext) return;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  gl.MatrixMode(GL_TEXTURE);
  gl.LoadIdentity();
  if (FActiveTexture < cMaxTextureMatrices) FTextureMatrixIsIdentity[FActiveTexture] = true;
  gl.MatrixMode(GL_MODELVIEW);
}

void TGLStateCache::ResetAllGLTextureMatrix() {
  if (FForwardContext) return;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  // Each unit has its own texture matrix, so the loop has to visit units. Those known to hold the
  // identity are skipped, which in the usual case avoids all unit switches, and the unit active
  // before is restored at the end.
  const int32_t previous = FActiveTexture;
  gl.MatrixMode(GL_TEXTURE);
  for (int unit = cMaxTextureMatrices - 1; unit >= 0; --unit) {
    if (FTextureMatrixIsIdentity[unit]) continue;
    SetActiveTexture(unit);
    gl.LoadIdentity();
    FTextureMatrixIsIdentity[unit] = true;
  }
  gl.MatrixMode(GL_MODELVIEW);
  SetActiveTexture(previous);
}

// Binds name 0 to each supported target of whichever unit GL has active, and clears the cache row
// of the unit passed in. The caller must have made that same unit active, or the cache would
// describe a different one.
void TGLStateCache::UnbindUnitTargets(int unit) {
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  for (int t = ttTexture1D; t < cTextureTargetCount; ++t) {
    const auto target = static_cast<TGLTextureTarget>(t);
    if (!TargetIsSupported(target)) continue;
    gl.BindTexture(TextureTargetToGLEnum(target), 0);
    FTextureBinding[unit][t] = 0;
  }
}

void TGLStateCache::ResetGLTexture(int unit) {
  if (!ValidUnit(unit)) return;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  // Calls GL directly so that the switch happens even if FActiveTexture already names this unit.
  // The method finishes on unit 0 in GL and in the cache, not on the unit that was active before.
  gl.ActiveTexture(GL_TEXTURE0 + unit);
  UnbindUnitTargets(unit);
  gl.ActiveTexture(GL_TEXTURE0);
  FActiveTexture = 0;
}

void TGLStateCache::ResetGLCurrentTexture() {
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  if (gl.ARB_multitexture) {
    // Takes the smaller of the two limits: units beyond GL's cannot be activated, and units beyond
    // cMaxTextureUnits have no cache row to clear.
    const int units = int(std::min<uint32_t>(MaxTextureImageUnits(), cMaxTextureUnits));
    for (int unit = units - 1; unit >= 0; --unit) {
      gl.ActiveTexture(GL_TEXTURE0 + unit);
      UnbindUnitTargets(unit);
    }
    // The loop leaves unit 0 active in GL.
    if (units > 0) FActiveTexture = 0;
  } else {
    UnbindUnitTargets(0);
  }
}

// ---- Indexed buffer bindings ----

void TGLStateCache::SetBufferIndexedBinding(GLuint buffer, TGLBufferBindingTarget target, int index, int32_t size) {
  if (FInsideList) RaiseAssertion("Assertion failure", kStateCacheUnit, __LINE__);
  if (index < 0 || index >= cMaxUniformBufferBindings) return;
  TUBOState& state = FUBOStates[target][index];
  // A match means the indexed slot needs no call, but glBindBufferBase also sets the general
  // binding of the target, which may have moved to another buffer since. The setters called here
  // restore that part. A slot last bound as a range, say with offset 256, does not match and is
  // bound again as a whole.
  if (state.Buffer == buffer && state.Offset <= 0 && state.Size == size) {
    if (target == bbtUniform)
      SetUniformBufferBinding(buffer);
    else
      SetTransformFeedbackBufferBinding(buffer);
    return;
  }
  // Offset 0 together with the full size stands for a whole-buffer binding. The size is not passed
  // to GL but takes part in the comparison, so a buffer that got a new size is bound again.
  state = TUBOState{buffer, 0, size};
  (target == bbtUniform ? FUniformBufferBinding : FTransformFeedbackBufferBinding) = buffer;
  ThreadGLFunctions().BindBufferBase(kBufferBindingEnums[target], GLuint(index), buffer);
}

void TGLStateCache::SetBufferIndexedBinding(GLuint buffer, TGLBufferBindingTarget target, int index, int32_t offset,
                                            int32_t rangeSize) {
  if (FInsideList) RaiseAssertion("Assertion failure", kStateCacheUnit, __LINE__);
  if (index < 0 || index >= cMaxUniformBufferBindings) return;
  TUBOState& state = FUBOStates[target][index];
  if (state.Buffer == buffer && state.Offset == offset && state.Size == rangeSize) return;
  // Binding a range also changes the target's general binding in GL, so that field has to follow,
  // otherwise a later plain bind of the old buffer would be dropped as unchanged.
  state = TUBOState{buffer, offset, rangeSize};
  (target == bbtUniform ? FUniformBufferBinding : FTransformFeedbackBufferBinding) = buffer;
  ThreadGLFunctions().BindBufferRange(kBufferBindingEnums[target], GLuint(index), buffer, offset, rangeSize);
}

TUBOState TGLStateCache::GetBufferIndexedBinding(TGLBufferBindingTarget target, int index) const {
  if (index < 0 || index >= cMaxUniformBufferBindings) return {};
  return FUBOStates[target][index];
}

// ---- Queries ----

void TGLStateCache::BeginQuery(TQueryType type, GLuint query) {
  // GL allows one active query per target, and the cache mirrors that with one slot per type, so
  // queries of different types may overlap. Since 0 marks a free slot, the query name passed in
  // has to be nonzero.
  if (FCurrentQuery[type] != 0)
    RaiseAssertion("Can only have one query (of each type) running at a time", kStateCacheUnit, 1263);
  FCurrentQuery[type] = query;
  ThreadGLFunctions().BeginQuery(kQueryEnums[type], query);
}

void TGLStateCache::EndQuery(TQueryType type) {
  // The slot is freed by type alone; the query name is not needed, because glEndQuery also takes
  // only the target.
  if (FCurrentQuery[type] == 0) RaiseAssertion("No query running", kStateCacheUnit, 1488);
  FCurrentQuery[type] = 0;
  ThreadGLFunctions().EndQuery(kQueryEnums[type]);
}

// ---- Limits ----

uint32_t TGLStateCache::ReadLimit(uint32_t& field, GLenum pname) {
  // Asks GL once and keeps the answer in the field handed in, where 0 means not read yet. A
  // context must be current on the first call. A failed read leaves 0 and is repeated next time,
  // and a negative value becomes 0 instead of a huge unsigned number.
  if (field == 0) {
    GLint value = 0;
    ThreadGLFunctions().GetIntegerv(pname, &value);
    field = value > 0 ? uint32_t(value) : 0;
  }
  return field;
}

uint32_t TGLStateCache::MaxTextureSize() { return ReadLimit(FMaxTextureSize, GL_MAX_TEXTURE_SIZE); }
uint32_t TGLStateCache::Max3DTextureSize() { return ReadLimit(FMax3DTextureSize, GL_MAX_3D_TEXTURE_SIZE); }
uint32_t TGLStateCache::MaxCubeTextureSize() { return ReadLimit(FMaxCubeTextureSize, GL_MAX_CUBE_MAP_TEXTURE_SIZE); }
uint32_t TGLStateCache::MaxArrayTextureSize() { return ReadLimit(FMaxArrayTextureSize, GL_MAX_ARRAY_TEXTURE_LAYERS); }
uint32_t TGLStateCache::MaxTextureImageUnits() {
  return ReadLimit(FMaxTextureImageUnits, GL_MAX_TEXTURE_IMAGE_UNITS);
}
uint32_t TGLStateCache::MaxTextureUnits() { return ReadLimit(FMaxTextureUnits, GL_MAX_TEXTURE_IMAGE_UNITS); }
uint32_t TGLStateCache::MaxTextureAnisotropy() {
  // The limit can be queried only where the extension exists; elsewhere the name would raise a GL
  // error. In that case the field is returned as it stands.
  if (!ThreadGLFunctions().EXT_texture_filter_anisotropic) return FMaxTextureAnisotropy;
  return ReadLimit(FMaxTextureAnisotropy, GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT);
}
uint32_t TGLStateCache::MaxSamples() {
  if (!ThreadGLFunctions().EXT_multisample) return FMaxSamples;
  return ReadLimit(FMaxSamples, GL_MAX_SAMPLES);
}

// ---- List-aware setters ----

void TGLStateCache::SetBlendColor(const TVector4f& colour) {
  // ListAwareUpdate tells whether GL has to be called. Its last argument is the attribute group to
  // which the state belongs and must be the one under which glPushAttrib saves it, or CallList
  // would fail to restore the state.
  if (ListAwareUpdate(FBlendColor, colour, sttColorBuffer))
    ThreadGLFunctions().BlendColor(colour.X, colour.Y, colour.Z, colour.W);
}

void TGLStateCache::SetBlendEquation(TBlendEquation mode) {
  const std::array<TBlendEquation, 2> value{mode, mode};
  // RGB and alpha are compared as one value, because glBlendEquation sets both. With alpha left at
  // GL_MAX by the separate setter, asking for the equation that RGB already has must still reach
  // GL.
  std::array<TBlendEquation, 2> cached{FBlendEquationRGB, FBlendEquationAlpha};
  if (!ListAwareUpdate(cached, value, sttColorBuffer)) return;
  // Copied back from the local pair and not from the argument, so that the fields take whatever
  // ListAwareUpdate decided to keep in the cache. The other setters that combine several fields do
  // the same.
  FBlendEquationRGB = cached[0];
  FBlendEquationAlpha = cached[1];
  ThreadGLFunctions().BlendEquation(kBlendEquationEnums[mode]);
}

void TGLStateCache::SetBlendEquationSeparate(TBlendEquation rgb, TBlendEquation alpha) {
  const std::array<TBlendEquation, 2> value{rgb, alpha};
  std::array<TBlendEquation, 2> cached{FBlendEquationRGB, FBlendEquationAlpha};
  if (!ListAwareUpdate(cached, value, sttColorBuffer)) return;
  FBlendEquationRGB = cached[0];
  FBlendEquationAlpha = cached[1];
  ThreadGLFunctions().BlendEquationSeparate(kBlendEquationEnums[rgb], kBlendEquationEnums[alpha]);
}

void TGLStateCache::SetBlendFunc(TBlendFunction src, TDstBlendFunction dst) {
  // All four factors: an alpha pair left by SetBlendFuncSeparate is replaced
  // by glBlendFunc too.
  const std::array<TBlendFunction, 4> value{src, dst, src, dst};
  std::array<TBlendFunction, 4> cached{FBlendSrcRGB, FBlendDstRGB, FBlendSrcAlpha, FBlendDstAlpha};
  if (!ListAwareUpdate(cached, value, sttColorBuffer)) return;
  FBlendSrcRGB = cached[0];
  FBlendDstRGB = cached[1];
  FBlendSrcAlpha = cached[2];
  FBlendDstAlpha = cached[3];
  ThreadGLFunctions().BlendFunc(kBlendEnums[src], kBlendEnums[dst]);
}

void TGLStateCache::SetBlendFuncSeparate(TBlendFunction srcRGB, TDstBlendFunction dstRGB, TBlendFunction srcAlpha,
                                         TDstBlendFunction dstAlpha) {
  const std::array<TBlendFunction, 4> value{srcRGB, dstRGB, srcAlpha, dstAlpha};
  std::array<TBlendFunction, 4> cached{FBlendSrcRGB, FBlendDstRGB, FBlendSrcAlpha, FBlendDstAlpha};
  // Source and destination alternate in the order that glBlendFuncSeparate expects: source RGB,
  // destination RGB, source alpha, destination alpha. The array positions have to agree with the
  // four write-backs below.
  if (!ListAwareUpdate(cached, value, sttColorBuffer)) return;
  FBlendSrcRGB = cached[0];
  FBlendDstRGB = cached[1];
  FBlendSrcAlpha = cached[2];
  FBlendDstAlpha = cached[3];
  ThreadGLFunctions().BlendFuncSeparate(kBlendEnums[srcRGB], kBlendEnums[dstRGB], kBlendEnums[srcAlpha],
                                        kBlendEnums[dstAlpha]);
}

void TGLStateCache::SetClampReadColor(uint32_t value) {
  if (ListAwareUpdate(FClampReadColor, value, sttColorBuffer))
    ThreadGLFunctions().ClampColor(GL_CLAMP_READ_COLOR, value);
}

void TGLStateCache::SetColorClearValue(const TVector4f& value) {
  if (ListAwareUpdate(FColorClearValue, value, sttColorBuffer))
    ThreadGLFunctions().ClearColor(value.X, value.Y, value.Z, value.W);
}

void TGLStateCache::SetLogicOpMode(TLogicOp value) {
  if (ListAwareUpdate(FLogicOpMode, value, sttColorBuffer)) ThreadGLFunctions().LogicOp(LogicOpEnum(value));
}

void TGLStateCache::SetGLAlphaFunction(TComparisonFunction func, float ref) {
  // The alpha test is part of fixed-function GL, so a forward context ignores the request and
  // leaves the cached function and reference as they were.
  if (FForwardContext) return;
  const std::pair<TComparisonFunction, float> value{func, ref};
  std::pair<TComparisonFunction, float> cached{FAlphaFunc, FAlphaRef};
  if (!ListAwareUpdate(cached, value, sttColorBuffer)) return;
  FAlphaFunc = cached.first;
  FAlphaRef = cached.second;
  ThreadGLFunctions().AlphaFunc(kComparisonEnums[func], ref);
}

void TGLStateCache::SetGLColorWriting(bool on) {
  if (ListAwareUpdate(FColorWriting, on, sttColorBuffer))
    ThreadGLFunctions().ColorMask(CacheGLBoolean(on), CacheGLBoolean(on), CacheGLBoolean(on), CacheGLBoolean(on));
}

void TGLStateCache::SetCullFaceMode(TCullFaceMode value) {
  if (ListAwareUpdate(FCullFaceMode, value, sttPolygon)) ThreadGLFunctions().CullFace(kCullFaceEnums[value]);
}

void TGLStateCache::SetFrontFace(TFaceWinding value) {
  if (ListAwareUpdate(FFrontFace, value, sttPolygon)) ThreadGLFunctions().FrontFace(kWindingEnums[value]);
}

void TGLStateCache::InvertGLFrontFace() {
  SetFrontFace(FFrontFace == fwCounterClockWise ? fwClockWise : fwCounterClockWise);
}

void TGLStateCache::SetPolygonMode(TPolygonMode value) {
  const std::pair<TPolygonMode, TPolygonMode> both{value, value};
  // glPolygonMode is called for both faces, so both cached modes take part in the comparison and a
  // difference in either one causes the call.
  std::pair<TPolygonMode, TPolygonMode> cached{FPolygonMode, FPolygonBackMode};
  if (!ListAwareUpdate(cached, both, sttPolygon)) return;
  FPolygonMode = cached.first;
  FPolygonBackMode = cached.second;
  ThreadGLFunctions().PolygonMode(GL_FRONT_AND_BACK, kPolygonModeEnums[value]);
}

void TGLStateCache::SetPolygonOffset(float factor, float units) {
  const std::pair<float, float> value{factor, units};
  std::pair<float, float> cached{FPolygonOffsetFactor, FPolygonOffsetUnits};
  if (!ListAwareUpdate(cached, value, sttPolygon)) return;
  FPolygonOffsetFactor = cached.first;
  FPolygonOffsetUnits = cached.second;
  ThreadGLFunctions().PolygonOffset(factor, units);
}

void TGLStateCache::SetDepthClearValue(float value) {
  if (ListAwareUpdate(FDepthClearValue, value, sttDepthBuffer)) ThreadGLFunctions().ClearDepth(value);
}

void TGLStateCache::SetDepthFunc(TComparisonFunction value) {
  if (ListAwareUpdate(FDepthFunc, value, sttDepthBuffer)) ThreadGLFunctions().DepthFunc(kComparisonEnums[value]);
}

void TGLStateCache::SetDepthWriteMask(bool value) {
  if (ListAwareUpdate(FDepthWriteMask, value, sttDepthBuffer)) ThreadGLFunctions().DepthMask(CacheGLBoolean(value));
}

void TGLStateCache::SetDepthRange(double zNear, double zFar) {
  // GL saves the depth range with the viewport group and not with the depth buffer group, hence
  // sttViewport.
  if (ListAwareUpdate(FDepthRange, std::array<double, 2>{zNear, zFar}, sttViewport))
    ThreadGLFunctions().DepthRange(zNear, zFar);
}

void TGLStateCache::SetViewPort(const TVector4i& value) {
  if (ListAwareUpdate(FViewPort, value, sttViewport)) ThreadGLFunctions().Viewport(value.X, value.Y, value.Z, value.W);
}

void TGLStateCache::SetScissorBox(const TVector4i& value) {
  if (ListAwareUpdate(FScissorBox, value, sttScissor)) ThreadGLFunctions().Scissor(value.X, value.Y, value.Z, value.W);
}

void TGLStateCache::SetLineWidth(float value) {
  if (ListAwareUpdate(FLineWidth, value, sttLine)) ThreadGLFunctions().LineWidth(value);
}

void TGLStateCache::SetLineStippleFactor(int32_t value) {
  // glLineStipple takes factor and pattern in one call, so the half that does not change is
  // supplied from the cache. SetLineStipplePattern does the same with the roles exchanged.
  if (ListAwareUpdate(FLineStippleFactor, value, sttLine)) ThreadGLFunctions().LineStipple(value, FLineStipplePattern);
}

void TGLStateCache::SetLineStipplePattern(uint16_t value) {
  if (ListAwareUpdate(FLineStipplePattern, value, sttLine)) ThreadGLFunctions().LineStipple(FLineStippleFactor, value);
}

void TGLStateCache::SetPointSize(float value) {
  if (ListAwareUpdate(FPointSize, value, sttPoint)) ThreadGLFunctions().PointSize(value);
}

void TGLStateCache::SetPointFadeThresholdSize(float value) {
  if (ListAwareUpdate(FPointFadeThresholdSize, value, sttPoint))
    ThreadGLFunctions().PointParameterf(GL_POINT_FADE_THRESHOLD_SIZE, value);
}

void TGLStateCache::SetPointSpriteCoordOrigin(uint32_t value) {
  // The origin is a GL enum sent as a float. Enum values of this size convert exactly:
  // GL_LOWER_LEFT, 0x8CA1, becomes 36001.0.
  if (ListAwareUpdate(FPointSpriteCoordOrigin, value, sttPoint))
    ThreadGLFunctions().PointParameterf(GL_POINT_SPRITE_COORD_ORIGIN, float(value));
}

void TGLStateCache::SetSampleCoverage(float value, bool invert) {
  const std::pair<float, bool> wanted{value, invert};
  std::pair<float, bool> cached{FSampleCoverageValue, FSampleCoverageInvert};
  if (!ListAwareUpdate(cached, wanted, sttMultisample)) return;
  FSampleCoverageValue = cached.first;
  FSampleCoverageInvert = cached.second;
  ThreadGLFunctions().SampleCoverage(value, CacheGLBoolean(invert));
}

uint32_t TGLStateCache::GetSampleMaskValue(int index) const {
  return index >= 0 && index < int(FSampleMaskValue.size()) ? FSampleMaskValue[index] : 0;
}

void TGLStateCache::SetSampleMaskValue(int index, uint32_t mask) {
  if (index < 0 || index >= int(FSampleMaskValue.size())) return;
  // Each index covers 32 samples, so sample 0 is bit 0 of word 0 and sample 32 would be bit 0 of
  // word 1.
  if (ListAwareUpdate(FSampleMaskValue[index], mask, sttMultisample))
    ThreadGLFunctions().SampleMaski(GLuint(index), mask);
}

void TGLStateCache::SetStencilFunc(TComparisonFunction func, int32_t ref, uint32_t mask) {
  // Function, reference and mask travel in one GL call, so they are compared as one tuple and a
  // change in any of them sends all three.
  const std::tuple<TComparisonFunction, int32_t, uint32_t> value{func, ref, mask};
  std::tuple<TComparisonFunction, int32_t, uint32_t> cached{FStencilFunc, FStencilRef, FStencilValueMask};
  if (!ListAwareUpdate(cached, value, sttStencilBuffer)) return;
  std::tie(FStencilFunc, FStencilRef, FStencilValueMask) = cached;
  ThreadGLFunctions().StencilFunc(kComparisonEnums[func], ref, mask);
}

void TGLStateCache::SetStencilOp(TStencilOp fail, TStencilOp depthFail, TStencilOp depthPass) {
  const std::array<TStencilOp, 3> value{fail, depthFail, depthPass};
  std::array<TStencilOp, 3> cached{FStencilFail, FStencilPassDepthFail, FStencilPassDepthPass};
  if (!ListAwareUpdate(cached, value, sttStencilBuffer)) return;
  FStencilFail = cached[0];
  FStencilPassDepthFail = cached[1];
  FStencilPassDepthPass = cached[2];
  ThreadGLFunctions().StencilOp(kStencilOpEnums[fail], kStencilOpEnums[depthFail], kStencilOpEnums[depthPass]);
}

void TGLStateCache::SetStencilWriteMask(uint32_t value) {
  if (!ListAwareUpdate(FStencilWriteMask, value, sttStencilBuffer)) return;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  // Below GL 2.0 there is no per-face mask; glStencilMask sets the front one
  // (and the back one, which such a context does not tell apart).
  if (gl.VERSION_2_0)
    gl.StencilMaskSeparate(GL_FRONT, value);
  else
    gl.StencilMask(value);
}

void TGLStateCache::SetStencilBackWriteMask(uint32_t value) {
  if (!ListAwareUpdate(FStencilBackWriteMask, value, sttStencilBuffer)) return;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  // Below GL 2.0 the value is only cached, since such a context cannot set the mask of the back
  // faces on its own.
  if (gl.VERSION_2_0) gl.StencilMaskSeparate(GL_BACK, value);
}

void TGLStateCache::SetStencilClearValue(uint32_t value) {
  if (ListAwareUpdate(FStencilClearValue, value, sttStencilBuffer)) ThreadGLFunctions().ClearStencil(GLint(value));
}

// The field reference selects which hint is cached and target which one GL changes; each caller
// has to pass the matching pair.
void TGLStateCache::SetHint(THintType& field, THintType value, GLenum target) {
  if (ListAwareUpdate(field, value, sttHint)) ThreadGLFunctions().Hint(target, kHintEnums[value]);
}

void TGLStateCache::SetLineSmoothHint(THintType value) { SetHint(FLineSmoothHint, value, GL_LINE_SMOOTH_HINT); }
void TGLStateCache::SetPolygonSmoothHint(THintType value) {
  SetHint(FPolygonSmoothHint, value, GL_POLYGON_SMOOTH_HINT);
}
void TGLStateCache::SetTextureCompressionHint(THintType value) {
  SetHint(FTextureCompressionHint, value, GL_TEXTURE_COMPRESSION_HINT);
}

void TGLStateCache::SetFragmentShaderDerivitiveHint(THintType value) {
  if (FFragmentShaderDerivitiveHint == value) return;
  SetHint(FFragmentShaderDerivitiveHint, value, GL_FRAGMENT_SHADER_DERIVATIVE_HINT);
}

void TGLStateCache::SetMultisampleFilterHint(THintType value) {
  // Without the extension nothing is cached either, so the field does not claim a hint that GL was
  // not given.
  if (!ThreadGLFunctions().NV_multisample_filter_hint || FMultisampleFilterHint == value) return;
  SetHint(FMultisampleFilterHint, value, GL_MULTISAMPLE_FILTER_HINT_NV);
}

// ---- Setters that always call GL ----

void TGLStateCache::SetColorMask(TColorMask mask) {
  if (FInsideList)
    MarkList(sttColorBuffer);
  else
    FColorWriteMask.fill(mask);
  // The mask has one bit per colour component, numbered by ccRed to ccAlpha. A mask with only the
  // ccRed and ccAlpha bits gives true, false, false, true.
  ThreadGLFunctions().ColorMask(CacheGLBoolean(mask & (1u << ccRed)), CacheGLBoolean(mask & (1u << ccGreen)),
                                CacheGLBoolean(mask & (1u << ccBlue)), CacheGLBoolean(mask & (1u << ccAlpha)));
}

void TGLStateCache::SetStencilFuncSeparate(TCullFaceMode face, TComparisonFunction func, int32_t ref,
                                           uint32_t mask) {
  if (FInsideList) {
    MarkList(sttStencilBuffer);
  } else {
    // Two negative tests cover three cases: cmFront passes only this one, cmBack only the next,
    // and cmFrontAndBack both, so that it updates both sets of fields.
    if (face != cmBack) {
      FStencilFunc = func;
      FStencilRef = ref;
      FStencilValueMask = mask;
    }
    if (face != cmFront) {
      FStencilBackFunc = func;
      // The back reference is kept unsigned, so -1 would be stored as 0xFFFFFFFF, while GL
      // receives the signed argument.
      FStencilBackRef = uint32_t(ref);
      FStencilBackValueMask = mask;
    }
  }
  ThreadGLFunctions().StencilFuncSeparate(kCullFaceEnums[face], kComparisonEnums[func], ref, mask);
}

void TGLStateCache::SetStencilOpSeparate(TCullFaceMode face, TStencilOp stencilFail, TStencilOp depthFail,
                                         TStencilOp depthPass) {
  if (FInsideList) {
    MarkList(sttStencilBuffer);
  } else {
    if (face != cmBack) {
      FStencilFail = stencilFail;
      FStencilPassDepthFail = depthFail;
      FStencilPassDepthPass = depthPass;
    }
    if (face != cmFront) {
      FStencilBackFail = stencilFail;
      FStencilBackPassDepthFail = depthFail;
      FStencilBackPassDepthPass = depthPass;
    }
  }
  ThreadGLFunctions().StencilOpSeparate(kCullFaceEnums[face], kStencilOpEnums[stencilFail],
                                        kStencilOpEnums[depthFail], kStencilOpEnums[depthPass]);
}

// ---- Plain setters ----

void TGLStateCache::SetBufferBinding(GLuint& field, GLuint value, GLenum target) {
  // Buffer bindings name no attribute group, so nothing is passed on for a list to save and
  // restore. Field and target must belong together, as in the setters below.
  if (PlainUpdate(field, value)) ThreadGLFunctions().BindBuffer(target, value);
}

void TGLStateCache::SetVertexArrayBinding(GLuint value) {
  if (PlainUpdate(FVertexArrayBinding, value)) ThreadGLFunctions().BindVertexArray(value);
}

void TGLStateCache::SetArrayBufferBinding(GLuint value) {
  // A vertex array object keeps its own bindings: with one bound the cached
  // name may not be GL's, so the binding is sent even when unchanged.
  if (FArrayBufferBinding == value && FVertexArrayBinding == 0) return;
  FArrayBufferBinding = value;
  ThreadGLFunctions().BindBuffer(GL_ARRAY_BUFFER, value);
}

void TGLStateCache::SetElementBufferBinding(GLuint value) {
  // The element buffer binding is part of the vertex array object. Binding another object changes
  // it without passing through this setter, so the cached name is trusted only while no vertex
  // array object is bound.
  if (FElementBufferBinding == value && FVertexArrayBinding == 0) return;
  FElementBufferBinding = value;
  ThreadGLFunctions().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, value);
}

void TGLStateCache::SetCopyReadBufferBinding(GLuint value) {
  SetBufferBinding(FCopyReadBufferBinding, value, GL_COPY_READ_BUFFER);
}
void TGLStateCache::SetCopyWriteBufferBinding(GLuint value) {
  SetBufferBinding(FCopyWriteBufferBinding, value, GL_COPY_WRITE_BUFFER);
}
void TGLStateCache::SetTextureBufferBinding(GLuint value) {
  SetBufferBinding(FTextureBufferBinding, value, GL_TEXTURE_BUFFER);
}
void TGLStateCache::SetPixelPackBufferBinding(GLuint value) {
  SetBufferBinding(FPixelPackBufferBinding, value, GL_PIXEL_PACK_BUFFER);
}
void TGLStateCache::SetPixelUnpackBufferBinding(GLuint value) {
  SetBufferBinding(FPixelUnpackBufferBinding, value, GL_PIXEL_UNPACK_BUFFER);
}

void TGLStateCache::SetUniformBufferBinding(GLuint value) {
  // Binding uniform buffers while recording is treated as a caller's mistake, as in both forms of
  // SetBufferIndexedBinding.
  if (FInsideList) RaiseAssertion("Assertion failure", kStateCacheUnit, __LINE__);
  SetBufferBinding(FUniformBufferBinding, value, GL_UNIFORM_BUFFER);
}

void TGLStateCache::SetTransformFeedbackBufferBinding(GLuint value) {
  if (FTransformFeedbackBufferBinding == value && !FInsideList) return;
  FTransformFeedbackBufferBinding = value;
  ThreadGLFunctions().BindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, value);
}

void TGLStateCache::SetCurrentProgram(GLuint value) {
  if (PlainUpdate(FCurrentProgram, value)) ThreadGLFunctions().UseProgram(value);
}

void TGLStateCache::SetDrawFrameBuffer(GLuint value) {
  if (PlainUpdate(FDrawFrameBuffer, value)) ThreadGLFunctions().BindFramebuffer(GL_DRAW_FRAMEBUFFER, value);
}

void TGLStateCache::SetReadFrameBuffer(GLuint value) {
  if (PlainUpdate(FReadFrameBuffer, value)) ThreadGLFunctions().BindFramebuffer(GL_READ_FRAMEBUFFER, value);
}

void TGLStateCache::SetReadBuffer(GLenum value) {
  if (PlainUpdate(FReadBuffer, value)) ThreadGLFunctions().ReadBuffer(value);
}

void TGLStateCache::SetFrameBuffer(GLuint value) {
  // GL_FRAMEBUFFER binds the draw and read targets together, so the call may be dropped only if
  // both already match. With draw at 5 and read at 0, a request for 5 must still be sent.
  if (FDrawFrameBuffer == value && FReadFrameBuffer == value && !FInsideList) return;
  FDrawFrameBuffer = value;
  FReadFrameBuffer = value;
  ThreadGLFunctions().BindFramebuffer(GL_FRAMEBUFFER, value);
}

void TGLStateCache::SetRenderBuffer(GLuint value) {
  if (PlainUpdate(FRenderBuffer, value)) ThreadGLFunctions().BindRenderbuffer(GL_RENDERBUFFER, value);
}

void TGLStateCache::SetProvokingVertex(uint32_t value) {
  if (PlainUpdate(FProvokingVertex, value)) ThreadGLFunctions().ProvokingVertex(value);
}

void TGLStateCache::SetPrimitiveRestartIndex(uint32_t value) {
  if (!PlainUpdate(FPrimitiveRestartIndex, value)) return;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  // The index is cached in any case but sent only where primitive restart exists: in a forward
  // context or with the NV extension.
  if (gl.NV_primitive_restart || FForwardContext) gl.PrimitiveRestartIndex(value);
}

TVector4f TGLStateCache::GetCurrentVertexAttrib(int index) const {
  return index >= 0 && index < cMaxVertexAttribs ? FCurrentVertexAttrib[index] : TVector4f{};
}

void TGLStateCache::SetCurrentVertexAttrib(int index, const TVector4f& value) {
  if (index < 0 || index >= cMaxVertexAttribs) return;
  if (PlainUpdate(FCurrentVertexAttrib[index], value)) ThreadGLFunctions().VertexAttrib4fv(GLuint(index), value.V);
}

TColorMask TGLStateCache::GetColorWriteMask(int index) const {
  return index >= 0 && index < cMaxDrawBuffers ? FColorWriteMask[index] : 0;
}

void TGLStateCache::SetColorWriteMask(int index, TColorMask mask) {
  if (index < 0 || index >= cMaxDrawBuffers) return;
  if (!PlainUpdate(FColorWriteMask[index], mask)) return;
  // Changes a single draw buffer and leaves the masks of the others alone, in contrast to
  // SetColorMask, which overwrites them all.
  ThreadGLFunctions().ColorMaski(GLuint(index), CacheGLBoolean(mask & (1u << ccRed)), CacheGLBoolean(mask & (1u << ccGreen)),
                                 CacheGLBoolean(mask & (1u << ccBlue)), CacheGLBoolean(mask & (1u << ccAlpha)));
}

void TGLStateCache::SetPixelStore(uint32_t& field, uint32_t value, GLenum pname) {
  // The integer travels as a float, which is exact up to 16777216 and so covers the usual
  // alignments, row lengths and skips.
  if (PlainUpdate(field, value)) ThreadGLFunctions().PixelStoref(pname, float(value));
}

void TGLStateCache::SetPixelStore(bool& field, bool value, GLenum pname) {
  if (PlainUpdate(field, value)) ThreadGLFunctions().PixelStorei(pname, value ? GL_TRUE : GL_FALSE);
}

void TGLStateCache::SetUnpackAlignment(uint32_t v) { SetPixelStore(FUnpack.Alignment, v, GL_UNPACK_ALIGNMENT); }
void TGLStateCache::SetUnpackImageHeight(uint32_t v) { SetPixelStore(FUnpack.ImageHeight, v, GL_UNPACK_IMAGE_HEIGHT); }
void TGLStateCache::SetUnpackRowLength(uint32_t v) { SetPixelStore(FUnpack.RowLength, v, GL_UNPACK_ROW_LENGTH); }
void TGLStateCache::SetUnpackSkipImages(uint32_t v) { SetPixelStore(FUnpack.SkipImages, v, GL_UNPACK_SKIP_IMAGES); }
void TGLStateCache::SetUnpackSkipPixels(uint32_t v) { SetPixelStore(FUnpack.SkipPixels, v, GL_UNPACK_SKIP_PIXELS); }
void TGLStateCache::SetUnpackSkipRows(uint32_t v) { SetPixelStore(FUnpack.SkipRows, v, GL_UNPACK_SKIP_ROWS); }
void TGLStateCache::SetUnpackSwapBytes(bool v) { SetPixelStore(FUnpack.SwapBytes, v, GL_UNPACK_SWAP_BYTES); }
void TGLStateCache::SetUnpackLSBFirst(bool v) { SetPixelStore(FUnpack.LSBFirst, v, GL_UNPACK_LSB_FIRST); }
void TGLStateCache::SetPackAlignment(uint32_t v) { SetPixelStore(FPack.Alignment, v, GL_PACK_ALIGNMENT); }
void TGLStateCache::SetPackImageHeight(uint32_t v) { SetPixelStore(FPack.ImageHeight, v, GL_PACK_IMAGE_HEIGHT); }
void TGLStateCache::SetPackRowLength(uint32_t v) { SetPixelStore(FPack.RowLength, v, GL_PACK_ROW_LENGTH); }
void TGLStateCache::SetPackSkipImages(uint32_t v) { SetPixelStore(FPack.SkipImages, v, GL_PACK_SKIP_IMAGES); }
void TGLStateCache::SetPackSkipPixels(uint32_t v) { SetPixelStore(FPack.SkipPixels, v, GL_PACK_SKIP_PIXELS); }
void TGLStateCache::SetPackSkipRows(uint32_t v) { SetPixelStore(FPack.SkipRows, v, GL_PACK_SKIP_ROWS); }
void TGLStateCache::SetPackSwapBytes(bool v) { SetPixelStore(FPack.SwapBytes, v, GL_PACK_SWAP_BYTES); }
void TGLStateCache::SetPackLSBFirst(bool v) { SetPixelStore(FPack.LSBFirst, v, GL_PACK_LSB_FIRST); }

void TGLStateCache::SetPackInvert(bool v) { SetPixelStore(FPackInvert, v, GL_PACK_INVERT_MESA); }

// Prepares a read into client memory in which only the row alignment and the row order vary. All
// other pack settings are put back to neutral, since each one would move or reorder the bytes
// written.
void TGLStateCache::SetPackForClientRead(uint32_t alignment, bool topRowFirst) {
  // With a pack buffer bound, GL would take the pointer given to the read call as an offset into
  // that buffer, so it has to be unbound first.
  SetPixelPackBufferBinding(0);
  // The alignment fixes the distance between rows, and the caller's buffer must allow for it.
  // Three RGB byte pixels take 9 bytes; alignment 4 pads the row to 12, alignment 1 keeps 9.
  SetPackAlignment(alignment);
  // Zero makes GL use the width of the area being read as the row length; a leftover value would
  // spread the rows apart.
  SetPackRowLength(0);
  SetPackImageHeight(0);
  SetPackSkipImages(0);
  SetPackSkipRows(0);
  SetPackSkipPixels(0);
  SetPackSwapBytes(false);
  SetPackLSBFirst(false);
  // GL normally delivers the bottom row first. This setting reverses the order during the read, so
  // the caller need not flip the image, but it exists only with the MESA pack-invert extension.
  SetPackInvert(topRowFirst);
}

// ---- Boolean switches ----

void TGLStateCache::SetSwitch(bool& field, bool value, GLenum capability) {
  // Used for capabilities that have a bool of their own instead of a bit in FStates. GL is touched
  // only when PlainUpdate asks for it.
  if (!PlainUpdate(field, value)) return;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  value ? gl.Enable(capability) : gl.Disable(capability);
}

void TGLStateCache::SetEnablePrimitiveRestart(bool value) {
  if (!PlainUpdate(FEnablePrimitiveRestart, value)) return;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  // The core feature is an ordinary capability, while the NV extension made it a client state with
  // its own enum and its own pair of calls. With neither available the wish is only cached.
  if (FForwardContext) {
    value ? gl.Enable(GL_PRIMITIVE_RESTART) : gl.Disable(GL_PRIMITIVE_RESTART);
  } else if (gl.NV_primitive_restart) {
    value ? gl.EnableClientState(GL_PRIMITIVE_RESTART_NV) : gl.DisableClientState(GL_PRIMITIVE_RESTART_NV);
  }
}

void TGLStateCache::SetEnableProgramPointSize(bool value) {
  SetSwitch(FEnableProgramPointSize, value, GL_PROGRAM_POINT_SIZE);
}

bool TGLStateCache::GetEnableBlend(int buffer) const {
  return buffer >= 0 && buffer < cMaxDrawBuffers && FEnableBlend[buffer];
}

void TGLStateCache::SetEnableBlend(int buffer, bool on) {
  if (buffer < 0 || buffer >= cMaxDrawBuffers || !PlainUpdate(FEnableBlend[buffer], on)) return;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  // The indexed calls switch blending for one draw buffer only, whereas Enable with stBlend uses
  // the unindexed glEnable, which affects all of them.
  on ? gl.Enablei(GL_BLEND, GLuint(buffer)) : gl.Disablei(GL_BLEND, GLuint(buffer));
}

bool TGLStateCache::GetEnableClipDistance(int i) const {
  return i >= 0 && i < cMaxClipDistances && FEnableClipDistance[i];
}

void TGLStateCache::SetEnableClipDistance(int i, bool on) {
  if (i < 0 || i >= cMaxClipDistances) return;
  // Clip distances are numbered consecutively from GL_CLIP_DISTANCE0; the range check above keeps
  // both the array access and the computed enum valid.
  SetSwitch(FEnableClipDistance[i], on, GL_CLIP_DISTANCE0 + GLenum(i));
}

void TGLStateCache::SetEnableColorLogicOp(bool value) { SetSwitch(FEnableColorLogicOp, value, GL_COLOR_LOGIC_OP); }
void TGLStateCache::SetEnableSampleAlphaToCoverage(bool value) {
  SetSwitch(FEnableSampleAlphaToCoverage, value, GL_SAMPLE_ALPHA_TO_COVERAGE);
}
void TGLStateCache::SetEnableSampleAlphaToOne(bool value) {
  SetSwitch(FEnableSampleAlphaToOne, value, GL_SAMPLE_ALPHA_TO_ONE);
}
void TGLStateCache::SetEnableSampleCoverage(bool value) {
  SetSwitch(FEnableSampleCoverage, value, GL_SAMPLE_COVERAGE);
}
void TGLStateCache::SetEnableSampleMask(bool value) { SetSwitch(FEnableSampleMask, value, GL_SAMPLE_MASK); }
void TGLStateCache::SetEnableTextureCubeMapSeamless(bool value) {
  SetSwitch(FEnableTextureCubeMapSeamless, value, GL_TEXTURE_CUBE_MAP_SEAMLESS);
}
void TGLStateCache::SetEnableFramebufferSRGB(bool value) {
  SetSwitch(FEnableFramebufferSRGB, value, GL_FRAMEBUFFER_SRGB);
}
void TGLStateCache::SetEnableMultisample(bool value) { SetSwitch(FEnableMultisample, value, GL_MULTISAMPLE); }

// ---- Small resets ----

void TGLStateCache::ResetGLPolygonMode() {
  // Sent without looking at the cache, so it also repairs a mode that was changed behind the
  // cache's back. The fields are then set to what GL now holds.
  ThreadGLFunctions().PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  FPolygonMode = pmFill;
  FPolygonBackMode = pmFill;
}

void TGLStateCache::ResetGLFrontFace() {
  ThreadGLFunctions().FrontFace(GL_CCW);
  FFrontFace = fwCounterClockWise;
}

void TGLStateCache::SetGLFrontFaceCW() {
  // Unlike ResetGLFrontFace, this trusts the cache and skips the call if clockwise is already
  // recorded there.
  if (FFrontFace == fwClockWise) return;
  ThreadGLFunctions().FrontFace(GL_CW);
  FFrontFace = fwClockWise;
}

// Restores fill mode, default material, unbound textures and counter-clockwise winding. Blending,
// depth, stencil, lights and buffer bindings keep their values despite the name, and in a forward
// context the material step does nothing.
void TGLStateCache::ResetAll() {
  ResetGLPolygonMode();
  ResetGLMaterialColors();
  ResetGLCurrentTexture();
  ResetGLFrontFace();
}
