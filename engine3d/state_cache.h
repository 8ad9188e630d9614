/*
 * Declares the enumerations, value sets and cache class that stand between the engine and OpenGL.
 * A setter hands its new value to a private update template, which compares it with a field,
 * stores it and reports whether the GL call has to follow; the getters answer from the fields and
 * never ask GL. The conversion functions turn the compact enumerations into GL constants at the
 * point of the call. Display lists add shared state: between NewList and EndList the recording
 * flag, the current list name and the per-list masks decide what a list-aware setter does, and
 * CallList later relies on the mask built up there.
 */
#pragma once
// TGLStateCache: the shadow copy of one rendering context's OpenGL state. All
// engine code changes GL state through it, so that
//  - a setter whose value equals the cached one sends nothing;
//  - while a display list is recorded the cache is left as it is (GL only
//    records the calls) and the list remembers the attribute groups it touched;
//    CallList brackets the list with glPushAttrib/glPopAttrib of exactly those
//    groups, so the cache is true again after the call;
//  - fixed-function-only state is ignored in a forward (core) context.
//
// Kinds of setter:
//  list-aware  unchanged and not recording: nothing. Recording: the group is
//              added to the list's mask and the cache is unchanged. Otherwise
//              the value is stored. Then the GL call (also while recording).
//  always      no unchanged test; marks its group while recording.
//  plain       unchanged: nothing; store; GL call. Lists are not looked at.
//
// Every GL call goes through the calling thread's table (ThreadGLFunctions).
// No setter allocates; the list masks grow by doubling when a list name
// exceeds them.
//
// Threads: a cache belongs to one context and is used only on the thread where
// that context is current.

#include "engine3d/texture_format.h"
#include "engine3d/vector_types.h"
#include "platform/ui/component.h"

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

// The values serve as bit positions in TGLStates, whose 32 bits limit the enumeration to values 0
// to 31. stDepthClamp has to stay last because kGLStateCount is derived from it.
enum TGLState : uint8_t {
  stAlphaTest, stAutoNormal, stBlend, stColorMaterial, stCullFace, stDepthTest, stDither, stFog, stLighting,
  stLineSmooth, stLineStipple, stIndexLogicOp, stColorLogicOp, stNormalize, stPointSmooth, stPointSprite,
  stPolygonSmooth, stPolygonStipple, stScissorTest, stStencilTest, stPolygonOffsetPoint, stPolygonOffsetLine,
  stPolygonOffsetFill, stDepthClamp
};
// stDepthClamp has the value 23, so the count is 24.
inline constexpr int kGLStateCount = stDepthClamp + 1;

// A set of TGLState, bit n for value n.
struct TGLStates {
  // Example: stBlend is 2, so Include(stBlend) sets 0x4 and Exclude(stBlend) clears that bit
  // again, leaving the others as they were.
  uint32_t Bits = 0;
  constexpr bool Contains(TGLState state) const { return (Bits >> state) & 1u; }
  constexpr void Include(TGLState state) { Bits |= 1u << state; }
  constexpr void Exclude(TGLState state) { Bits &= ~(1u << state); }
  constexpr bool operator==(const TGLStates&) const = default;
};

// The GL attribute groups: value n is GL attribute bit 1 shl n, except
// sttMultisample, which is GL_MULTISAMPLE_BIT.
enum TGLStateType : uint8_t {
  // The order is fixed by GL's bit layout: sttLine is 2 and gives 0x4 (GL_LINE_BIT), sttEnable is
  // 13 and gives 0x2000 (GL_ENABLE_BIT). sttMultisample has the value 20 here while its GL bit is
  // number 29, which is why it needs separate treatment. Inserting a value in the middle would
  // shift every later group onto the wrong GL bit.
  sttCurrent, sttPoint, sttLine, sttPolygon, sttPolygonStipple, sttPixelMode, sttLighting, sttFog,
  sttDepthBuffer, sttAccumBuffer, sttStencilBuffer, sttViewport, sttTransform, sttEnable, sttColorBuffer,
  sttHint, sttEval, sttList, sttTexture, sttScissor, sttMultisample
};

// A set of TGLStateType, bit n for value n.
struct TGLStateTypes {
  // Not a GL mask as it stands, because the multisample group sits at bit 20; convert with
  // GLAttribBits before handing it to GL. There is no way to take out a single group: a list's
  // mask only collects while the list is recorded.
  uint32_t Bits = 0;
  constexpr bool Contains(TGLStateType type) const { return (Bits >> type) & 1u; }
  constexpr void Include(TGLStateType type) { Bits |= 1u << type; }
  constexpr bool Empty() const { return Bits == 0; }
  constexpr bool operator==(const TGLStateTypes&) const = default;
};
// The glPushAttrib mask of a set of groups.
GLbitfield GLAttribBits(TGLStateTypes types);

// The order differs from GL's: cfAlways is 1, but GL_ALWAYS is GL_NEVER + 7. The value must
// therefore go through ComparisonFunctionEnum and cannot be added to a base constant.
enum TComparisonFunction : uint8_t { cfNever, cfAlways, cfLess, cfLEqual, cfEqual, cfGreater, cfNotEqual, cfGEqual };
// The four constant factors read the colour set with SetBlendColor; the others take their factor
// from the source or destination pixel or are fixed at 0 or 1.
enum TBlendFunction : uint8_t {
  bfZero, bfOne, bfSrcColor, bfOneMinusSrcColor, bfDstColor, bfOneMinusDstColor, bfSrcAlpha, bfOneMinusSrcAlpha,
  bfDstAlpha, bfOneMinusDstAlpha, bfConstantColor, bfOneMinusConstantColor, bfConstantAlpha,
  bfOneMinusConstantAlpha, bfSrcAlphaSat
};
// The destination factors: TBlendFunction without bfSrcAlphaSat.
using TDstBlendFunction = TBlendFunction;
enum TBlendEquation : uint8_t { beAdd, beSubtract, beReverseSubtract, beMin, beMax };
enum TStencilOp : uint8_t { soKeep, soZero, soReplace, soIncr, soDecr, soInvert, soIncrWrap, soDecrWrap };
// These follow the order of GL's own constants, GL_CLEAR + n for value n: loCopy is 3 and GL_COPY
// is 0x1503.
enum TLogicOp : uint8_t {
  loClear, loAnd, loAndReverse, loCopy, loAndInverted, loNoOp, loXOr, loOr, loNor, loEquiv, loInvert,
  loOrReverse, loCopyInverted, loOrInverted, loNAnd, loSet
};
// Three values, but the cache keeps only two sets of material values; FaceIndex reduces a mode to
// one of the two.
enum TCullFaceMode : uint8_t { cmFront, cmBack, cmFrontAndBack };
enum TFaceWinding : uint8_t { fwCounterClockWise, fwClockWise };
enum TPolygonMode : uint8_t { pmFill, pmLines, pmPoints };
enum THintType : uint8_t { hintDontCare, hintFastest, hintNicest };
enum TColorComponent : uint8_t { ccRed, ccGreen, ccBlue, ccAlpha };
// A set of TColorComponent: bit 0 red ... bit 3 alpha.
using TColorMask = uint8_t;
// Example: 0x0F is 1 + 2 + 4 + 8, all four components; 0x07 writes red, green and blue and leaves
// alpha alone.
inline constexpr TColorMask cAllColorComponents = 0x0F;
// Used directly as the index into FCurrentQuery, which has five elements; a new query type needs a
// longer array as well.
enum TQueryType : uint8_t {
  qrySamplesPassed, qryPrimitivesGenerated, qryTransformFeedbackPrimitivesWritten, qryTimeElapsed,
  qryAnySamplesPassed
};
// Selects the row of FUBOStates, which has exactly two rows.
enum TGLBufferBindingTarget : uint8_t { bbtUniform, bbtTransformFeedBack };

// The GL constants of the enumerations.
GLenum GLStateEnum(TGLState state);
GLenum ComparisonFunctionEnum(TComparisonFunction value);
GLenum BlendFunctionEnum(TBlendFunction value);
GLenum BlendEquationEnum(TBlendEquation value);
GLenum StencilOpEnum(TStencilOp value);
GLenum LogicOpEnum(TLogicOp value);
GLenum CullFaceModeEnum(TCullFaceMode value);
GLenum FaceWindingEnum(TFaceWinding value);
GLenum PolygonModeEnum(TPolygonMode value);
GLenum HintTypeEnum(THintType value);
GLenum QueryTypeEnum(TQueryType value);
GLenum BufferBindingTargetEnum(TGLBufferBindingTarget value);
// The states that exist only in a fixed-function context.
bool IsFixedFunctionState(TGLState state);

// Length of the cached light arrays, independent of how many lights the GL context offers.
inline constexpr int cMaxLights = 16;
// Half of cMaxLights, so the shader block cannot hold every light the cache can have enabled.
inline constexpr int cMaxShaderLights = 8;
inline constexpr int cMaxTextureUnits = 48;
// Length of the per-unit target arrays; a TGLTextureTarget used as an index there has to be below
// 12.
inline constexpr int cTextureTargetCount = 12;
// Equal to cMaxTextureUnits. ValidUnit tests against that other constant only, so a sampler index
// checked with it stays within the table only while this one is not smaller.
inline constexpr int cMaxSamplerUnits = 48;
inline constexpr int cMaxDrawBuffers = 16;
inline constexpr int cMaxVertexAttribs = 16;
inline constexpr int cMaxClipDistances = 8;
inline constexpr int cMaxUniformBufferBindings = 75;
// Only this many texture units have a flag in FTextureMatrixIsIdentity, far fewer than the 48 that
// have bindings.
inline constexpr int cMaxTextureMatrices = 4;

// One array per parameter, indexed by light number. Several scalars share a vector: Attenuation
// holds the constant, linear and quadratic factors in X, Y and Z, and SpotCosCutoffExponent holds
// the exponent in Y. Setters of such scalars must change their own component and leave its
// neighbours alone.
struct TLightSourceState {
  TVector4f Position[cMaxLights], Ambient[cMaxLights], Diffuse[cMaxLights], Specular[cMaxLights],
      SpotDirection[cMaxLights], SpotCosCutoffExponent[cMaxLights], Attenuation[cMaxLights];
};
// The light block a shader reads: the same seven arrays for eight lights.
struct TShaderLightSourceState {
  // The order and element types of the arrays are the layout the shader sees, so a change here
  // needs the same change in the shader's block.
  TVector4f Position[cMaxShaderLights], Ambient[cMaxShaderLights], Diffuse[cMaxShaderLights],
      Specular[cMaxShaderLights], SpotDirection[cMaxShaderLights], SpotCosCutoffExponent[cMaxShaderLights],
      Attenuation[cMaxShaderLights];
};

// One indexed buffer binding point: the buffer name and the bound range in bytes. All zero stands
// for nothing bound.
struct TUBOState {
  GLuint Buffer = 0;
  int32_t Offset = 0;
  int32_t Size = 0;
};

// Needed ahead of the class because the callback type below already names it.
class TGLStateCache;
// Told of every light change, with the cache.
using TOnLightsChanged = void (*)(TGLStateCache* cache);

// A GL call made past this class leaves a field stale, and the next setter that happens to repeat
// the stale value then sends nothing. Many fields start with GL's documented defaults (depth
// function less, line width 1, pixel alignment 4), so that asking for a default in a fresh context
// costs no call.
class TGLStateCache : public TObject {
public:
  TGLStateCache();

  // ---- State switches ----
  void Enable(TGLState state);
  void Disable(TGLState state);
  void SetGLState(TGLState state) { Enable(state); }
  void UnSetGLState(TGLState state) { Disable(state); }
  // Always send and update States (fixed-function states in a forward context excepted).
  void PerformEnable(TGLState state);
  void PerformDisable(TGLState state);
  // GL's attribute stack is of limited depth, so each push needs its PopAttrib. The set is given
  // in TGLStateType values; GLAttribBits makes the GL mask from it.
  void PushAttrib(TGLStateTypes types);
  void PopAttrib();
  TGLStates States() const { return FStates; }

  // ---- Display lists ----
  void NewList(GLuint list, GLenum mode);
  // Ends the span opened by NewList. From then on ListAwareUpdate compares and stores again
  // instead of marking groups.
  void EndList();
  // Depends on the mask gathered during recording: a setter that changes GL without marking its
  // group would let that change outlive the call, and the cache would no longer agree with GL.
  void CallList(GLuint list);
  // While this is true, getters of list-aware values still give what was set before the recording
  // began, not what the list contains.
  bool InsideList() const { return FInsideList; }
  // The attribute groups list touched while recorded (empty for an unknown list).
  TGLStateTypes ListStates(GLuint list) const;
  // The number of mask slots, not the number of lists recorded. List names index the table
  // directly, so names below this value have a slot.
  size_t ListStatesCapacity() const { return FListStates.size(); }

  // ---- Materials (nothing in a forward context) ----
  void SetGLMaterialColors(TCullFaceMode face, const TVector4f& emission, const TVector4f& ambient,
                           const TVector4f& diffuse, const TVector4f& specular, int32_t shininess);
  // glFace is a GL constant such as GL_FRONT, not a TCullFaceMode; CullFaceModeEnum converts one
  // into the other.
  void SetGLMaterialAlphaChannel(GLenum glFace, float alpha);
  void SetGLMaterialDiffuseColor(GLenum glFace, const TVector4f& diffuse);
  // The second index follows the order emission 0, ambient 1, diffuse 2, specular 3. For
  // cmFrontAndBack the answer is that of one face, since no combined row exists.
  TVector4f GetMaterialEmission(TCullFaceMode face) const { return FFrontBackColors[FaceIndex(face)][0]; }
  TVector4f GetMaterialAmbient(TCullFaceMode face) const { return FFrontBackColors[FaceIndex(face)][1]; }
  TVector4f GetMaterialDiffuse(TCullFaceMode face) const { return FFrontBackColors[FaceIndex(face)][2]; }
  TVector4f GetMaterialSpecular(TCullFaceMode face) const { return FFrontBackColors[FaceIndex(face)][3]; }
  int32_t GetMaterialShininess(TCullFaceMode face) const { return FFrontBackShininess[FaceIndex(face)]; }
  void ResetGLMaterialColors();

  // ---- Lights (0 to 15; others are ignored) ----
  // Lights from MaxLights up are cached and notified but never sent: GL has no
  // such light and would report an error.
  void SetLightEnabling(int i, bool on);
  // The range test comes first and cuts the expression short, so an invalid number gives false
  // without touching the array.
  bool GetLightEnabling(int i) const { return ValidLight(i) && FLightEnabling[i]; }
  void SetLightPosition(int i, const TVector4f& position);
  TVector4f GetLightPosition(int i) const { return LightVector(FLightStates.Position, i); }
  // Takes three components, although the cache holds the direction in a four-component vector like
  // the other light parameters.
  void SetLightSpotDirection(int i, const TVector3f& direction);
  TVector3f GetLightSpotDirection(int i) const;
  void SetLightAmbient(int i, const TVector4f& colour);
  TVector4f GetLightAmbient(int i) const { return LightVector(FLightStates.Ambient, i); }
  void SetLightDiffuse(int i, const TVector4f& colour);
  TVector4f GetLightDiffuse(int i) const { return LightVector(FLightStates.Diffuse, i); }
  void SetLightSpecular(int i, const TVector4f& colour);
  TVector4f GetLightSpecular(int i) const { return LightVector(FLightStates.Specular, i); }
  // The angle in degrees has its own array, FSpotCutoff, and GetSpotCutoff reads it from there. GL
  // accepts 0 to 90 and the special value 180, which means no cone at all.
  void SetSpotCutoff(int i, float degrees);
  float GetSpotCutoff(int i) const { return ValidLight(i) ? FSpotCutoff[i] : 0.0f; }
  void SetSpotExponent(int i, float exponent);
  // The exponent shares its vector with another spot value; only Y is the exponent.
  float GetSpotExponent(int i) const { return LightVector(FLightStates.SpotCosCutoffExponent, i).Y; }
  // The three attenuation setters each own one component of the light's Attenuation vector: X
  // constant, Y linear, Z quadratic. GL divides a light's contribution by constant + linear * d +
  // quadratic * d * d; with 1, 0 and 0.25 a point at distance 2 gets 1 / (1 + 0 + 1) = 0.5.
  void SetConstantAtten(int i, float value);
  float GetConstantAtten(int i) const { return LightVector(FLightStates.Attenuation, i).X; }
  void SetLinearAtten(int i, float value);
  float GetLinearAtten(int i) const { return LightVector(FLightStates.Attenuation, i).Y; }
  void SetQuadAtten(int i, float value);
  float GetQuadAtten(int i) const { return LightVector(FLightStates.Attenuation, i).Z; }
  // The enabled light numbers in increasing order, LightNumber of them.
  const int32_t* GetLightIndicesAsAddress() const { return FLightIndices.data(); }
  // The shader light block, packed first when a light changed since the last call.
  const TShaderLightSourceState* GetLightStateAsAddress();
  // A count, not the number of a particular light. It bounds how far GetLightIndicesAsAddress may
  // be read.
  int32_t LightNumber() const { return FLightNumber; }
  // 16 in a forward context; else GL_MAX_LIGHTS, read once.
  uint32_t MaxLights();
  bool FixedFunctionPipeLight() const { return FFFPLight; }
  // A forward context has no fixed-function lighting, so true is stored as false there. The
  // request is not remembered: it has to be made again once the context is no longer forward.
  void SetFixedFunctionPipeLight(bool value) { FFFPLight = value && !FForwardContext; }
  bool ForwardContext() const { return FForwardContext; }
  void SetForwardContext(bool value);
  // A plain function pointer with room for one listener; assigning a new one replaces the former.
  // Null by default.
  TOnLightsChanged OnLightsChanged = nullptr;

  // ---- Textures (units 0 to 47; others are ignored) ----
  int32_t ActiveTexture() const { return FActiveTexture; }
  // Counts units from 0; it does not take GL_TEXTURE0 constants.
  void SetActiveTexture(int32_t unit);
  void SetTextureBinding(int unit, TGLTextureTarget target, GLuint name);
  GLuint GetTextureBinding(int unit, TGLTextureTarget target) const;
  double GetTextureBindingTime(int unit, TGLTextureTarget target) const;
  // Has no unit parameter: it concerns the active unit, so SetActiveTexture has to come first. The
  // flags are still cached per unit, and changing the active unit changes what
  // GetActiveTextureEnabled answers.
  void SetActiveTextureEnabled(TGLTextureTarget target, bool on);
  bool GetActiveTextureEnabled(TGLTextureTarget target) const;
  void SetSamplerBinding(int unit, GLuint sampler);
  GLuint GetSamplerBinding(int unit) const;
  void SetGLTextureMatrix(const TMatrix4f& matrix);
  void ResetGLTextureMatrix();
  void ResetAllGLTextureMatrix();
  void ResetGLTexture(int unit);
  void ResetGLCurrentTexture();

  // ---- Indexed buffer bindings (never while a list is recorded) ----
  void SetBufferIndexedBinding(GLuint buffer, TGLBufferBindingTarget target, int index, int32_t size);
  // The number of arguments picks the overload: four bind without an offset, five bind a range
  // starting at offset. GL wants a uniform buffer's offset to be a multiple of
  // GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT; with an alignment of 256, a 100-byte block at 0 is
  // followed by the next one at 256, not at 100.
  void SetBufferIndexedBinding(GLuint buffer, TGLBufferBindingTarget target, int index, int32_t offset,
                               int32_t rangeSize);
  TUBOState GetBufferIndexedBinding(TGLBufferBindingTarget target, int index) const;

  // ---- Queries ----
  void BeginQuery(TQueryType type, GLuint query);
  // GL allows one active query per target, so a BeginQuery of some type has to be closed by
  // EndQuery of the same type before the next one of that type.
  void EndQuery(TQueryType type);
  // Indexes without a range test; type has to be one of the five enumeration values.
  GLuint GetCurrentQuery(TQueryType type) const { return FCurrentQuery[type]; }

  // ---- Limits, read on first use ----
  uint32_t MaxTextureSize();
  uint32_t Max3DTextureSize();
  uint32_t MaxCubeTextureSize();
  uint32_t MaxArrayTextureSize();
  uint32_t MaxTextureImageUnits();
  uint32_t MaxTextureUnits();
  uint32_t MaxTextureAnisotropy();
  uint32_t MaxSamples();

  // ---- List-aware setters ----
  TVector4f BlendColor() const { return FBlendColor; }
  void SetBlendColor(const TVector4f& colour);
  void SetBlendEquation(TBlendEquation mode);
  // Colour and alpha have separate fields because this call can make them differ. GL's single-mode
  // call changes both, so both fields have to follow it.
  void SetBlendEquationSeparate(TBlendEquation rgb, TBlendEquation alpha);
  TBlendEquation BlendEquationRGB() const { return FBlendEquationRGB; }
  TBlendEquation BlendEquationAlpha() const { return FBlendEquationAlpha; }
  // The short form gives colour and alpha the same pair of factors, which concerns all four blend
  // factor fields.
  void SetBlendFunc(TBlendFunction src, TDstBlendFunction dst);
  void SetBlendFuncSeparate(TBlendFunction srcRGB, TDstBlendFunction dstRGB, TBlendFunction srcAlpha,
                            TDstBlendFunction dstAlpha);
  TBlendFunction BlendSrcRGB() const { return FBlendSrcRGB; }
  TBlendFunction BlendSrcAlpha() const { return FBlendSrcAlpha; }
  TDstBlendFunction BlendDstRGB() const { return FBlendDstRGB; }
  TDstBlendFunction BlendDstAlpha() const { return FBlendDstAlpha; }
  uint32_t ClampReadColor() const { return FClampReadColor; }
  // Takes the GL constant itself, as the initial GL_FIXED_ONLY shows; there is no enumeration for
  // it here.
  void SetClampReadColor(uint32_t value);
  TVector4f ColorClearValue() const { return FColorClearValue; }
  void SetColorClearValue(const TVector4f& value);
  TLogicOp LogicOpMode() const { return FLogicOpMode; }
  void SetLogicOpMode(TLogicOp value);
  // Function and reference value go together because glAlphaFunc takes both; a change of either
  // one means sending the pair.
  void SetGLAlphaFunction(TComparisonFunction func, float ref);
  TComparisonFunction AlphaFunc() const { return FAlphaFunc; }
  float AlphaRef() const { return FAlphaRef; }
  bool ColorWriting() const { return FColorWriting; }
  void SetGLColorWriting(bool on);
  TCullFaceMode CullFaceMode() const { return FCullFaceMode; }
  void SetCullFaceMode(TCullFaceMode value);
  TFaceWinding FrontFace() const { return FFrontFace; }
  void SetFrontFace(TFaceWinding value);
  void InvertGLFrontFace();
  TPolygonMode PolygonMode() const { return FPolygonMode; }
  TPolygonMode PolygonBackMode() const { return FPolygonBackMode; }
  void SetPolygonMode(TPolygonMode value);
  void SetPolygonOffset(float factor, float units);
  float PolygonOffsetFactor() const { return FPolygonOffsetFactor; }
  // GL sets factor and units in one call, so the other half is filled in from the cache. Recording
  // does not update the cache, so inside a list give both values at once with SetPolygonOffset.
  void SetPolygonOffsetFactor(float value) { SetPolygonOffset(value, FPolygonOffsetUnits); }
  float PolygonOffsetUnits() const { return FPolygonOffsetUnits; }
  void SetPolygonOffsetUnits(float value) { SetPolygonOffset(FPolygonOffsetFactor, value); }
  float DepthClearValue() const { return FDepthClearValue; }
  void SetDepthClearValue(float value);
  TComparisonFunction DepthFunc() const { return FDepthFunc; }
  void SetDepthFunc(TComparisonFunction value);
  bool DepthWriteMask() const { return FDepthWriteMask; }
  void SetDepthWriteMask(bool value);
  void SetDepthRange(double zNear, double zFar);
  double DepthRangeNear() const { return FDepthRange[0]; }
  // Keeps the cached far value. Example: from the initial 0 and 1, SetDepthRangeNear(0.5) asks for
  // the range 0.5 to 1.
  void SetDepthRangeNear(double value) { SetDepthRange(value, FDepthRange[1]); }
  double DepthRangeFar() const { return FDepthRange[1]; }
  void SetDepthRangeFar(double value) { SetDepthRange(FDepthRange[0], value); }
  TVector4i ViewPort() const { return FViewPort; }
  void SetViewPort(const TVector4i& value);
  TVector4i ScissorBox() const { return FScissorBox; }
  void SetScissorBox(const TVector4i& value);
  float LineWidth() const { return FLineWidth; }
  void SetLineWidth(float value);
  int32_t LineStippleFactor() const { return FLineStippleFactor; }
  // glLineStipple takes factor and pattern together, so this setter and SetLineStipplePattern each
  // need the other's cached value.
  void SetLineStippleFactor(int32_t value);
  uint16_t LineStipplePattern() const { return FLineStipplePattern; }
  void SetLineStipplePattern(uint16_t value);
  float PointSize() const { return FPointSize; }
  void SetPointSize(float value);
  float PointFadeThresholdSize() const { return FPointFadeThresholdSize; }
  void SetPointFadeThresholdSize(float value);
  uint32_t PointSpriteCoordOrigin() const { return FPointSpriteCoordOrigin; }
  void SetPointSpriteCoordOrigin(uint32_t value);
  void SetSampleCoverage(float value, bool invert);
  float SampleCoverageValue() const { return FSampleCoverageValue; }
  // Passes the cached invert flag along, since glSampleCoverage sets value and flag in one call;
  // SetSampleCoverageInvert does the reverse.
  void SetSampleCoverageValue(float value) { SetSampleCoverage(value, FSampleCoverageInvert); }
  bool SampleCoverageInvert() const { return FSampleCoverageInvert; }
  void SetSampleCoverageInvert(bool value) { SetSampleCoverage(FSampleCoverageValue, value); }
  uint32_t GetSampleMaskValue(int index) const;
  void SetSampleMaskValue(int index, uint32_t mask);
  // Without a face parameter GL applies the function to front and back, which concerns both the
  // FStencil and the FStencilBack fields. SetStencilFuncSeparate is the way to make them differ.
  void SetStencilFunc(TComparisonFunction func, int32_t ref, uint32_t mask);
  // The operations stand in the order of the tests: stencil failed, stencil passed but depth
  // failed, both passed.
  void SetStencilOp(TStencilOp fail, TStencilOp depthFail, TStencilOp depthPass);
  TComparisonFunction StencilFunc() const { return FStencilFunc; }
  uint32_t StencilValueMask() const { return FStencilValueMask; }
  int32_t StencilRef() const { return FStencilRef; }
  TStencilOp StencilFail() const { return FStencilFail; }
  TStencilOp StencilPassDepthFail() const { return FStencilPassDepthFail; }
  TStencilOp StencilPassDepthPass() const { return FStencilPassDepthPass; }
  TComparisonFunction StencilBackFunc() const { return FStencilBackFunc; }
  uint32_t StencilBackValueMask() const { return FStencilBackValueMask; }
  uint32_t StencilBackRef() const { return FStencilBackRef; }
  TStencilOp StencilBackFail() const { return FStencilBackFail; }
  TStencilOp StencilBackPassDepthFail() const { return FStencilBackPassDepthFail; }
  TStencilOp StencilBackPassDepthPass() const { return FStencilBackPassDepthPass; }
  uint32_t StencilWriteMask() const { return FStencilWriteMask; }
  void SetStencilWriteMask(uint32_t value);
  uint32_t StencilBackWriteMask() const { return FStencilBackWriteMask; }
  void SetStencilBackWriteMask(uint32_t value);
  uint32_t StencilClearValue() const { return FStencilClearValue; }
  void SetStencilClearValue(uint32_t value);
  THintType LineSmoothHint() const { return FLineSmoothHint; }
  void SetLineSmoothHint(THintType value);
  THintType PolygonSmoothHint() const { return FPolygonSmoothHint; }
  void SetPolygonSmoothHint(THintType value);
  THintType TextureCompressionHint() const { return FTextureCompressionHint; }
  void SetTextureCompressionHint(THintType value);
  THintType FragmentShaderDerivitiveHint() const { return FFragmentShaderDerivitiveHint; }
  void SetFragmentShaderDerivitiveHint(THintType value);
  THintType MultisampleFilterHint() const { return FMultisampleFilterHint; }
  void SetMultisampleFilterHint(THintType value);

  // ---- Setters that always call GL ----
  void SetColorMask(TColorMask mask);
  // face decides which set of fields is concerned; cmFrontAndBack means both sets.
  void SetStencilFuncSeparate(TCullFaceMode face, TComparisonFunction func, int32_t ref, uint32_t mask);
  void SetStencilOpSeparate(TCullFaceMode face, TStencilOp stencilFail, TStencilOp depthFail, TStencilOp depthPass);

  // ---- Plain setters ----
  GLuint VertexArrayBinding() const { return FVertexArrayBinding; }
  void SetVertexArrayBinding(GLuint value);
  GLuint ArrayBufferBinding() const { return FArrayBufferBinding; }
  void SetArrayBufferBinding(GLuint value);
  GLuint ElementBufferBinding() const { return FElementBufferBinding; }
  // In GL this binding is part of the bound vertex array object. Bind the vertex array first and
  // the element buffer after it, or the buffer is attached to the previous array.
  void SetElementBufferBinding(GLuint value);
  GLuint CopyReadBufferBinding() const { return FCopyReadBufferBinding; }
  void SetCopyReadBufferBinding(GLuint value);
  GLuint CopyWriteBufferBinding() const { return FCopyWriteBufferBinding; }
  void SetCopyWriteBufferBinding(GLuint value);
  GLuint TextureBufferBinding() const { return FTextureBufferBinding; }
  void SetTextureBufferBinding(GLuint value);
  GLuint PixelPackBufferBinding() const { return FPixelPackBufferBinding; }
  void SetPixelPackBufferBinding(GLuint value);
  GLuint PixelUnpackBufferBinding() const { return FPixelUnpackBufferBinding; }
  // While a buffer is bound here, GL reads the pointer argument of a texture upload as an offset
  // into that buffer. Uploads from the caller's memory need binding 0.
  void SetPixelUnpackBufferBinding(GLuint value);
  GLuint UniformBufferBinding() const { return FUniformBufferBinding; }
  // GL's indexed binding calls also change this general binding point, so this field and
  // FUBOStates describe connected state.
  void SetUniformBufferBinding(GLuint value);
  GLuint TransformFeedbackBufferBinding() const { return FTransformFeedbackBufferBinding; }
  void SetTransformFeedbackBufferBinding(GLuint value);
  GLuint CurrentProgram() const { return FCurrentProgram; }
  void SetCurrentProgram(GLuint value);
  GLuint DrawFrameBuffer() const { return FDrawFrameBuffer; }
  void SetDrawFrameBuffer(GLuint value);
  GLuint ReadFrameBuffer() const { return FReadFrameBuffer; }
  void SetReadFrameBuffer(GLuint value);
  // The colour buffer pixel reads and copies take (glReadBuffer); 0 until the
  // engine first sets it (GL's own choice for the surface).
  GLenum ReadBuffer() const { return FReadBuffer; }
  void SetReadBuffer(GLenum value);
  // A framebuffer bound for drawing and reading at once; DrawFrameBuffer and ReadFrameBuffer then
  // both name it.
  void SetFrameBuffer(GLuint value);
  GLuint RenderBuffer() const { return FRenderBuffer; }
  void SetRenderBuffer(GLuint value);
  uint32_t ProvokingVertex() const { return FProvokingVertex; }
  // Takes GL's own constant, not an enumeration of this header; the initial value is
  // GL_LAST_VERTEX_CONVENTION.
  void SetProvokingVertex(uint32_t value);
  uint32_t PrimitiveRestartIndex() const { return FPrimitiveRestartIndex; }
  void SetPrimitiveRestartIndex(uint32_t value);
  TVector4f GetCurrentVertexAttrib(int index) const;
  void SetCurrentVertexAttrib(int index, const TVector4f& value);
  TColorMask GetColorWriteMask(int index) const;
  // index is the draw buffer, 0 to 15, and each one has its own mask, unlike SetColorMask, which
  // takes no buffer.
  void SetColorWriteMask(int index, TColorMask mask);
  // Pixel storage: the numeric ones are sent as floats, the Boolean ones as integers.
  uint32_t UnpackAlignment() const { return FUnpack.Alignment; }
  // GL accepts 1, 2, 4 and 8. Rows start at multiples of it: five RGB pixels of one byte per
  // component take 15 bytes, so with alignment 4 the next row starts at byte 16, with alignment 1
  // at byte 15.
  void SetUnpackAlignment(uint32_t value);
  uint32_t UnpackImageHeight() const { return FUnpack.ImageHeight; }
  void SetUnpackImageHeight(uint32_t value);
  uint32_t UnpackRowLength() const { return FUnpack.RowLength; }
  // Zero, the initial value, means that rows are as long as the uploaded image is wide. Another
  // value lets GL take a part out of a wider image, usually together with the skip values.
  void SetUnpackRowLength(uint32_t value);
  uint32_t UnpackSkipImages() const { return FUnpack.SkipImages; }
  void SetUnpackSkipImages(uint32_t value);
  uint32_t UnpackSkipPixels() const { return FUnpack.SkipPixels; }
  void SetUnpackSkipPixels(uint32_t value);
  uint32_t UnpackSkipRows() const { return FUnpack.SkipRows; }
  void SetUnpackSkipRows(uint32_t value);
  bool UnpackSwapBytes() const { return FUnpack.SwapBytes; }
  void SetUnpackSwapBytes(bool value);
  bool UnpackLSBFirst() const { return FUnpack.LSBFirst; }
  void SetUnpackLSBFirst(bool value);
  uint32_t PackAlignment() const { return FPack.Alignment; }
  void SetPackAlignment(uint32_t value);
  uint32_t PackImageHeight() const { return FPack.ImageHeight; }
  void SetPackImageHeight(uint32_t value);
  uint32_t PackRowLength() const { return FPack.RowLength; }
  void SetPackRowLength(uint32_t value);
  uint32_t PackSkipImages() const { return FPack.SkipImages; }
  void SetPackSkipImages(uint32_t value);
  uint32_t PackSkipPixels() const { return FPack.SkipPixels; }
  void SetPackSkipPixels(uint32_t value);
  uint32_t PackSkipRows() const { return FPack.SkipRows; }
  void SetPackSkipRows(uint32_t value);
  bool PackSwapBytes() const { return FPack.SwapBytes; }
  void SetPackSwapBytes(bool value);
  bool PackLSBFirst() const { return FPack.LSBFirst; }
  void SetPackLSBFirst(bool value);
  // GL_MESA_pack_invert: reads hand rows over top row first.
  bool PackInvert() const { return FPackInvert; }
  // Kept beside the two TPixelStore records, not in them, because it exists for packing only.
  void SetPackInvert(bool value);
  // The pack state of a read into the caller's memory: rows aligned to
  // alignment bytes, no row length, image height, skips, byte swapping or
  // LSB-first bits, rows top first only when asked (topRowFirst needs
  // GL_MESA_pack_invert), and no pixel-pack buffer bound (its pointer would be
  // an offset into one).
  void SetPackForClientRead(uint32_t alignment, bool topRowFirst = false);

  // ---- Boolean switches (plain; glEnable when set, glDisable when cleared) ----
  bool EnablePrimitiveRestart() const { return FEnablePrimitiveRestart; }
  void SetEnablePrimitiveRestart(bool value);
  bool EnableProgramPointSize() const { return FEnableProgramPointSize; }
  void SetEnableProgramPointSize(bool value);
  bool GetEnableBlend(int buffer) const;
  // One flag per draw buffer, recorded in FEnableBlend and not in States, where stBlend stands for
  // blending as a whole.
  void SetEnableBlend(int buffer, bool on);
  bool GetEnableClipDistance(int i) const;
  void SetEnableClipDistance(int i, bool on);
  // Answers from a field of its own, whereas the capabilities in the next group answer from
  // States.
  bool EnableColorLogicOp() const { return FEnableColorLogicOp; }
  void SetEnableColorLogicOp(bool value);
  bool EnableSampleAlphaToCoverage() const { return FEnableSampleAlphaToCoverage; }
  void SetEnableSampleAlphaToCoverage(bool value);
  bool EnableSampleAlphaToOne() const { return FEnableSampleAlphaToOne; }
  void SetEnableSampleAlphaToOne(bool value);
  bool EnableSampleCoverage() const { return FEnableSampleCoverage; }
  void SetEnableSampleCoverage(bool value);
  bool EnableSampleMask() const { return FEnableSampleMask; }
  void SetEnableSampleMask(bool value);
  bool EnableTextureCubeMapSeamless() const { return FEnableTextureCubeMapSeamless; }
  void SetEnableTextureCubeMapSeamless(bool value);
  bool EnableFramebufferSRGB() const { return FEnableFramebufferSRGB; }
  void SetEnableFramebufferSRGB(bool value);
  bool EnableMultisample() const { return FEnableMultisample; }
  void SetEnableMultisample(bool value);

  // ---- Capabilities kept in States: writing is Enable/Disable of the state ----
  bool EnableCullFace() const { return FStates.Contains(stCullFace); }
  // Goes through Switch, so the rules of Enable and Disable hold here as well, and no second flag
  // exists that could disagree with States. The other setters of this group work in the same way.
  void SetEnableCullFace(bool value) { Switch(stCullFace, value); }
  bool EnableDepthClamp() const { return FStates.Contains(stDepthClamp); }
  void SetEnableDepthClamp(bool value) { Switch(stDepthClamp, value); }
  bool EnableDepthTest() const { return FStates.Contains(stDepthTest); }
  void SetEnableDepthTest(bool value) { Switch(stDepthTest, value); }
  bool EnableDither() const { return FStates.Contains(stDither); }
  void SetEnableDither(bool value) { Switch(stDither, value); }
  bool EnableLineSmooth() const { return FStates.Contains(stLineSmooth); }
  void SetEnableLineSmooth(bool value) { Switch(stLineSmooth, value); }
  bool EnablePolygonOffsetFill() const { return FStates.Contains(stPolygonOffsetFill); }
  void SetEnablePolygonOffsetFill(bool value) { Switch(stPolygonOffsetFill, value); }
  bool EnablePolygonOffsetLine() const { return FStates.Contains(stPolygonOffsetLine); }
  void SetEnablePolygonOffsetLine(bool value) { Switch(stPolygonOffsetLine, value); }
  bool EnablePolygonOffsetPoint() const { return FStates.Contains(stPolygonOffsetPoint); }
  void SetEnablePolygonOffsetPoint(bool value) { Switch(stPolygonOffsetPoint, value); }
  bool EnablePolygonSmooth() const { return FStates.Contains(stPolygonSmooth); }
  void SetEnablePolygonSmooth(bool value) { Switch(stPolygonSmooth, value); }
  bool EnableScissorTest() const { return FStates.Contains(stScissorTest); }
  void SetEnableScissorTest(bool value) { Switch(stScissorTest, value); }
  bool EnableStencilTest() const { return FStates.Contains(stStencilTest); }
  void SetEnableStencilTest(bool value) { Switch(stStencilTest, value); }

  // ---- Small resets (they do not look at list recording) ----
  void ResetGLPolygonMode();
  void ResetGLFrontFace();
  void SetGLFrontFaceCW();
  void ResetAll();

private:
  // One record for unpacking and one for packing. The initial values are those of a new GL
  // context: no skips, no explicit lengths, rows aligned to four bytes.
  struct TPixelStore {
    bool SwapBytes = false, LSBFirst = false;
    uint32_t ImageHeight = 0, SkipImages = 0, RowLength = 0, SkipRows = 0, SkipPixels = 0, Alignment = 4;
  };

  // The result goes unchecked into two-element arrays, so it must be 0 or 1 for each of the three
  // modes.
  static int FaceIndex(TCullFaceMode face);
  // Tests against the cache arrays only. Whether GL has the light is a separate question, answered
  // by SendsLight: with a GL limit of 8, light 9 is valid here and is cached but not sent.
  static bool ValidLight(int i) { return i >= 0 && i < cMaxLights; }
  static bool ValidUnit(int unit) { return unit >= 0 && unit < cMaxTextureUnits; }
  // The array length is part of the parameter type, so only a full 16-light array can be passed.
  // An invalid number gives an empty vector, which keeps the component getters above free of their
  // own range tests.
  static TVector4f LightVector(const TVector4f (&vectors)[cMaxLights], int i) {
    return ValidLight(i) ? vectors[i] : TVector4f{};
  }
  void Switch(TGLState state, bool on) { on ? Enable(state) : Disable(state); }
  // Compares bytes, not numbers: 0.0 and -0.0 count as different and are sent again, while a NaN
  // with the same bits counts as equal. This requires a vector type without padding bytes.
  static bool StateEquals(const TVector4f& a, const TVector4f& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
  static bool StateEquals(const TVector4i& a, const TVector4i& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
  // Used for the scalar types; for the two vector types the overloads above win. With == a float
  // NaN equals nothing, itself included, so it is sent each time.
  template <class T>
  static bool StateEquals(const T& a, const T& b) {
    return a == b;
  }
  // The list-aware rule: true when GL is to be called; stores the value
  // outside a list, marks the group inside one.
  template <class T>
  bool ListAwareUpdate(T& field, const T& value, TGLStateType group) {
    // The recording test has to come before the comparison. A list runs later, when GL may hold
    // another value, so a call left out as unchanged would be lacking in it. Example with a field
    // of 1: outside a list, setting 2 stores it and returns true, and setting 2 again returns
    // false. Inside a list, setting 2 returns true each time and the field remains 1.
    if (FInsideList) {
      MarkList(group);
      return true;
    }
    if (StateEquals(field, value)) return false;
    // Once the value is stored the caller must make the GL call, since the next equal value will
    // be skipped.
    field = value;
    return true;
  }
  // The plain rule: true when GL is to be called.
  template <class T>
  static bool PlainUpdate(T& field, const T& value) {
    // Being static, this function cannot see FInsideList: the value is stored during recording
    // too, and no group is marked.
    if (StateEquals(field, value)) return false;
    field = value;
    return true;
  }
  // Adds a group to the mask of the list being recorded.
  void MarkList(TGLStateType type) {
    // A list name without a slot is passed over silently, so the table has to be large enough
    // before the first setter of a recording runs.
    if (FCurrentList < FListStates.size()) FListStates[FCurrentList].Include(type);
  }
  // index is a list name and needs index + 1 slots. Doubling keeps repeated growth cheap: a table
  // of 64 slots goes to 128 for list 100. Growing may move the elements, so no reference into
  // FListStates may be kept across the call.
  void GrowListStates(size_t index);
  // Whether a lighting call for light i reaches GL.
  bool SendsLight(int i);
  // Two things hang on a light change: FShaderLightStatesChanged, without which
  // GetLightStateAsAddress would hand out the old packing, and the OnLightsChanged callback.
  void LightChanged();
  // FLightIndices and FLightNumber are derived from FLightEnabling and have to be rebuilt when a
  // flag there changes. With lights 0, 3 and 5 enabled the indices begin 0, 3, 5 and the number is
  // 3.
  void RebuildLightIndices();
  // vectors and pname have to describe the same parameter; a mismatch would send one value to GL
  // and cache it under another.
  void SetLightVector(TVector4f (&vectors)[cMaxLights], int i, const TVector4f& value, GLenum pname);
  // component counts as the getters do: 0 for X (constant), 1 for Y (linear), 2 for Z (quadratic).
  // pname has to name the same factor.
  void SetLightAttenuation(int i, int component, float value, GLenum pname);
  // The face is given twice, as the GL constant for the call and as the row in the material
  // arrays; the two have to agree.
  void SendMaterials(GLenum glFace, int face);
  void SetHint(THintType& field, THintType value, GLenum target);
  // The type of the field picks the overload, and with it the form in which the value reaches GL.
  // The caller pairs the field with its pname, so a pack field needs a GL_PACK constant.
  void SetPixelStore(uint32_t& field, uint32_t value, GLenum pname);
  void SetPixelStore(bool& field, bool value, GLenum pname);
  // Shared by bindings that differ only in field and target; passing the wrong pair would make the
  // cache report a buffer at a point where it is not bound.
  void SetBufferBinding(GLuint& field, GLuint value, GLenum target);
  void SetSwitch(bool& field, bool value, GLenum capability);
  // The limit fields start at 0, which is no real limit and so can stand for not read yet. The
  // first call needs a current context; later ones are answered from the field.
  uint32_t ReadLimit(uint32_t& field, GLenum pname);
  void UnbindUnitTargets(int unit);

  std::array<std::array<TVector4f, 4>, 2> FFrontBackColors;  // [face][emission, ambient, diffuse, specular]
  std::array<int32_t, 2> FFrontBackShininess{};
  TComparisonFunction FAlphaFunc = cfAlways;
  float FAlphaRef = 0;
  TPolygonMode FPolygonBackMode = pmFill;
  // 0 means not read yet; see MaxLights.
  uint32_t FMaxLights = 0;
  // The source for the enabled lights; FLightIndices and FLightNumber only repeat it in packed
  // form.
  std::array<bool, cMaxLights> FLightEnabling{};
  std::array<int32_t, cMaxLights> FLightIndices{};
  int32_t FLightNumber = 0;
  TLightSourceState FLightStates;
  std::array<float, cMaxLights> FSpotCutoff;
  TShaderLightSourceState FShaderLightStates{};
  // Says that FShaderLightStates lags behind the light fields. A light setter that did not raise
  // it would leave the shaders with old values.
  bool FShaderLightStatesChanged = false;
  bool FColorWriting = false;
  TGLStates FStates;
  // Indexed by the list name itself. GL never uses 0 as a list name, so slot 0 belongs to no list.
  std::vector<TGLStateTypes> FListStates;
  // Has meaning only while FInsideList is true.
  uint32_t FCurrentList = 0;
  std::array<bool, cMaxTextureMatrices> FTextureMatrixIsIdentity{};
  bool FForwardContext = false;
  bool FFFPLight = true;
  GLuint FVertexArrayBinding = 0, FArrayBufferBinding = 0, FElementBufferBinding = 0, FTextureBufferBinding = 0;
  bool FEnablePrimitiveRestart = false;
  uint32_t FPrimitiveRestartIndex = 0;
  // Starts as all zeros rather than the surface size GL begins with, so the first real rectangle
  // differs and is sent.
  TVector4i FViewPort{};
  std::array<double, 2> FDepthRange{0.0, 1.0};
  std::array<bool, cMaxClipDistances> FEnableClipDistance{};
  // Written as a number, like the two below, because GL/gl.h on some platforms stops at GL 1.1 and
  // lacks the name.
  uint32_t FClampReadColor = 0x891D;   // GL_FIXED_ONLY
  uint32_t FProvokingVertex = 0x8E4E;  // GL_LAST_VERTEX_CONVENTION
  float FPointSize = 1.0f, FPointFadeThresholdSize = 1.0f;
  uint32_t FPointSpriteCoordOrigin = 0x8CA2;  // GL_UPPER_LEFT
  float FLineWidth = 1.0f;
  int32_t FLineStippleFactor = 1;
  uint16_t FLineStipplePattern = 0xFFFF;
  TCullFaceMode FCullFaceMode = cmBack;
  TFaceWinding FFrontFace = fwCounterClockWise;
  TPolygonMode FPolygonMode = pmFill;
  float FPolygonOffsetFactor = 0, FPolygonOffsetUnits = 0;
  // True because GL starts with multisampling enabled, unlike the other sample switches.
  bool FEnableMultisample = true;
  bool FEnableSampleAlphaToCoverage = false, FEnableSampleAlphaToOne = false, FEnableSampleCoverage = false;
  float FSampleCoverageValue = 1.0f;
  bool FSampleCoverageInvert = false, FEnableSampleMask = false;
  // One 32-bit word per index, one bit per sample: sample 37 is bit 5 of word 1.
  std::array<uint32_t, 16> FSampleMaskValue;
  uint32_t FMaxTextureSize = 0, FMax3DTextureSize = 0, FMaxCubeTextureSize = 0, FMaxArrayTextureSize = 0,
           FMaxTextureImageUnits = 0, FMaxTextureAnisotropy = 0, FMaxSamples = 0;
  // Unit first, then target: a unit can have a texture bound to several targets at once, each
  // remembered separately.
  std::array<std::array<GLuint, cTextureTargetCount>, cMaxTextureUnits> FTextureBinding{};
  std::array<std::array<double, cTextureTargetCount>, cMaxTextureUnits> FTextureBindingTime{};
  std::array<GLuint, cMaxSamplerUnits> FSamplerBinding{};
  int32_t FActiveTexture = 0;
  std::array<std::array<bool, cTextureTargetCount>, cMaxTextureUnits> FActiveTextureEnabling{};
  TVector4i FScissorBox{};
  TComparisonFunction FStencilFunc = cfAlways;
  uint32_t FStencilValueMask = 0xFFFFFFFFu;
  int32_t FStencilRef = 0;
  TStencilOp FStencilFail = soKeep, FStencilPassDepthFail = soKeep, FStencilPassDepthPass = soKeep;
  TComparisonFunction FStencilBackFunc = cfAlways;
  uint32_t FStencilBackValueMask = 0xFFFFFFFFu;
  uint32_t FStencilBackRef = 0;
  TStencilOp FStencilBackFail = soKeep, FStencilBackPassDepthPass = soKeep, FStencilBackPassDepthFail = soKeep;
  TComparisonFunction FDepthFunc = cfLess;
  std::array<bool, cMaxDrawBuffers> FEnableBlend{};
  TBlendFunction FBlendSrcRGB = bfOne, FBlendSrcAlpha = bfOne;
  TDstBlendFunction FBlendDstRGB = bfZero, FBlendDstAlpha = bfZero;
  TBlendEquation FBlendEquationRGB = beAdd, FBlendEquationAlpha = beAdd;
  TVector4f FBlendColor{};
  bool FEnableFramebufferSRGB = false;
  bool FEnableColorLogicOp = false;
  TLogicOp FLogicOpMode = loCopy;
  std::array<TColorMask, cMaxDrawBuffers> FColorWriteMask;
  bool FDepthWriteMask = true;
  uint32_t FStencilWriteMask = 0xFFFFFFFFu, FStencilBackWriteMask = 0xFFFFFFFFu;
  TVector4f FColorClearValue{};
  float FDepthClearValue = 1.0f;
  uint32_t FStencilClearValue = 0;
  GLuint FDrawFrameBuffer = 0, FReadFrameBuffer = 0, FRenderBuffer = 0;
  GLenum FReadBuffer = 0;
  TPixelStore FUnpack, FPack;
  bool FPackInvert = false;
  GLuint FPixelPackBufferBinding = 0, FPixelUnpackBufferBinding = 0, FCurrentProgram = 0;
  uint32_t FMaxTextureUnits = 0;
  GLuint FUniformBufferBinding = 0;
  // First index the target, second the binding point, 0 to 74. Both targets get the same number of
  // points.
  std::array<std::array<TUBOState, cMaxUniformBufferBindings>, 2> FUBOStates{};
  std::array<TVector4f, cMaxVertexAttribs> FCurrentVertexAttrib;
  bool FEnableProgramPointSize = false;
  GLuint FTransformFeedbackBufferBinding = 0;
  THintType FTextureCompressionHint = hintDontCare, FPolygonSmoothHint = hintDontCare,
            FFragmentShaderDerivitiveHint = hintDontCare, FLineSmoothHint = hintDontCare,
            FMultisampleFilterHint = hintDontCare;
  // One query name per TQueryType value, in the order of that enumeration.
  std::array<GLuint, 5> FCurrentQuery{};
  GLuint FCopyReadBufferBinding = 0, FCopyWriteBufferBinding = 0;
  bool FEnableTextureCubeMapSeamless = false;
  // Decides in ListAwareUpdate between marking and storing. If it stayed set after a recording,
  // list-aware setters would go on calling GL without updating the cache.
  bool FInsideList = false;
};
