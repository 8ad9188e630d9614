#pragma once
// The small property objects a material owns and applies: the colours of one
// face side, the depth-buffer settings and the custom blending settings. Each
// notifies its owner (the material) of a change through TGLUpdateAbleObject
// and applies itself through the render context's state cache, which drops
// calls that would change nothing. Initial values are OpenGL's defaults.
//
// Values that OpenGL would refuse or that would poison the depth range are
// kept out: the shininess is clamped to 0..128, the depth range ends to
// [0, 1], and a NaN for a depth-range end or the alpha reference is ignored.
//
// StoredProperties lists the published properties a component stream writes:
// those that differ from their defaults (ZNear when not 0, ZFar when not 1,
// AlphaFuncRef when its magnitude exceeds 0.001).
//
// User-interface thread only.

#include "engine3d/base_classes.h"
#include "engine3d/color.h"
#include "engine3d/state_cache.h"

#include <QStringList>

#include <cstdint>
#include <memory>

struct TRenderContextInfo;

// 0..128, what OpenGL accepts for a material's specular exponent.
using TShininess = uint8_t;
inline constexpr int kMaxShininess = 128;

class TGLFaceProperties : public TGLUpdateAbleObject {
public:
  explicit TGLFaceProperties(TObject* AOwner);
  ~TGLFaceProperties() override;
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  TGLColor& Ambient() const { return *FAmbient; }
  TGLColor& Diffuse() const { return *FDiffuse; }
  TGLColor& Specular() const { return *FSpecular; }
  TGLColor& Emission() const { return *FEmission; }
  TShininess Shininess() const { return FShininess; }

  // The four components copied without the colour's own notification, then
  // NotifyChange, whether or not the value changed.
  void SetAmbient(const TGLColor& value) { SetColour(*FAmbient, value); }
  void SetDiffuse(const TGLColor& value) { SetColour(*FDiffuse, value); }
  void SetSpecular(const TGLColor& value) { SetColour(*FSpecular, value); }
  void SetEmission(const TGLColor& value) { SetColour(*FEmission, value); }
  // Clamped to 0..128; a changed value notifies.
  void SetShininess(int value);

  // From face properties: the colours (quietly) and the shininess, then
  // NotifyChange; any other source, null included, is ignored.
  void Assign(TPersistent* Source) override;

  // The state cache's material colours of face (cmFront or cmBack).
  void Apply(TRenderContextInfo& rci, TCullFaceMode face) const;
  // glColor4fv with the diffuse colour (the face is not used).
  void ApplyNoLighting(TRenderContextInfo& rci, TCullFaceMode face) const;

  QStringList StoredProperties() const;

private:
  void SetColour(TGLColor& own, const TGLColor& value);

  std::unique_ptr<TGLColor> FAmbient;
  std::unique_ptr<TGLColor> FDiffuse;
  std::unique_ptr<TGLColor> FSpecular;
  std::unique_ptr<TGLColor> FEmission;
  TShininess FShininess = 0;
};

class TGLDepthProperties : public TGLUpdateAbleObject {
public:
  explicit TGLDepthProperties(TObject* AOwner) : TGLUpdateAbleObject(AOwner) {}
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  bool DepthTest() const { return FDepthTest; }
  void SetDepthTest(bool value);
  bool DepthWrite() const { return FDepthWrite; }
  void SetDepthWrite(bool value);
  float ZNear() const { return FZNear; }
  // Clamped to [0, 1]; NaN ignored; a changed value notifies.
  void SetZNear(float value);
  float ZFar() const { return FZFar; }
  void SetZFar(float value);
  TComparisonFunction DepthCompareFunction() const { return FCompareFunc; }
  void SetDepthCompareFunction(TComparisonFunction value);
  bool DepthClamp() const { return FDepthClamp; }
  void SetDepthClamp(bool value);

  // From depth properties: all but DepthClamp, then NotifyChange; other
  // sources are ignored.
  void Assign(TPersistent* Source) override;

  // Depth test (only with the buffer's depth test on too), write mask,
  // function, range, and depth clamping where ARB_depth_clamp is offered.
  void Apply(TRenderContextInfo& rci) const;

  QStringList StoredProperties() const;

private:
  bool FDepthTest = true;
  bool FDepthWrite = true;
  float FZNear = 0;
  float FZFar = 1;
  TComparisonFunction FCompareFunc = cfLEqual;
  bool FDepthClamp = false;
};

class TGLBlendingParameters : public TGLUpdateAbleObject {
public:
  explicit TGLBlendingParameters(TObject* AOwner) : TGLUpdateAbleObject(AOwner) {}
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  bool UseAlphaFunc() const { return FUseAlphaFunc; }
  void SetUseAlphaFunc(bool value);
  bool UseBlendFunc() const { return FUseBlendFunc; }
  void SetUseBlendFunc(bool value);
  bool SeparateBlendFunc() const { return FSeparateBlendFunc; }
  // Switching it off copies the colour factors into the alpha factors.
  void SetSeparateBlendFunc(bool value);
  TComparisonFunction AlphaFunctType() const { return FAlphaFuncType; }
  void SetAlphaFunctType(TComparisonFunction value);
  float AlphaFuncRef() const { return FAlphaFuncRef; }
  // NaN ignored.
  void SetAlphaFuncRef(float value);
  // While not separate, also copied into the alpha factor.
  TBlendFunction BlendFuncSFactor() const { return FBlendFuncSFactor; }
  void SetBlendFuncSFactor(TBlendFunction value);
  TBlendFunction BlendFuncDFactor() const { return FBlendFuncDFactor; }
  void SetBlendFuncDFactor(TBlendFunction value);
  // Ignored while not separate.
  TBlendFunction AlphaBlendFuncSFactor() const { return FAlphaBlendFuncSFactor; }
  void SetAlphaBlendFuncSFactor(TBlendFunction value);
  TBlendFunction AlphaBlendFuncDFactor() const { return FAlphaBlendFuncDFactor; }
  void SetAlphaBlendFuncDFactor(TBlendFunction value);

  // From blending parameters: all nine values; other sources go to the
  // inherited assignment, which refuses them.
  void Assign(TPersistent* Source) override;

  // Alpha test and function, then blending and its (separate) function.
  void Apply(TRenderContextInfo& rci) const;

  QStringList StoredProperties() const;

private:
  bool FUseAlphaFunc = false;
  bool FUseBlendFunc = true;
  bool FSeparateBlendFunc = false;
  TComparisonFunction FAlphaFuncType = cfGreater;
  float FAlphaFuncRef = 0;
  TBlendFunction FBlendFuncSFactor = bfSrcAlpha;
  TBlendFunction FBlendFuncDFactor = bfOneMinusSrcAlpha;
  TBlendFunction FAlphaBlendFuncSFactor = bfSrcAlpha;
  TBlendFunction FAlphaBlendFuncDFactor = bfOneMinusSrcAlpha;
};
