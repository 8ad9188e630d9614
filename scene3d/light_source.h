#pragma once
// TGLLightSource: an OpenGL light placed in the scene. It never draws: the
// scene hands its settings to OpenGL before every pass, from the slot of its
// light table that the light took when it (or an ancestor) entered the scene;
// that slot is its LightID.
//
// Ownership: the light owns its spot direction and its three colours, whose
// changes reach it.
// Threads: user-interface thread only.

#include "engine3d/color.h"
#include "engine3d/coordinates.h"
#include "scene3d/base_scene_object.h"

#include <cstdint>
#include <memory>

enum TLightStyle : uint8_t { lsSpot, lsOmni, lsParallel, lsParallelSpot };

class TGLLightSource : public TGLBaseSceneObject, public IGLSceneLight {
public:
  // Shining white diffuse spot without cut-off (180), no attenuation.
  explicit TGLLightSource(TComponent* AOwner);
  ~TGLLightSource() override;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // The light-table slot; set by the scene.
  int32_t LightID() const override { return FLightID; }
  void SetLightID(int32_t Value) override { FLightID = Value; }

  // Each setter stores a differing value and notifies.
  TLightStyle LightStyle() const { return FLightStyle; }
  void SetLightStyle(TLightStyle AValue);
  bool Shining() const { return FShining; }
  void SetShining(bool AValue);
  float SpotExponent() const { return FSpotExponent; }
  void SetSpotExponent(float AValue);
  float ConstAttenuation() const { return FConstAttenuation; }
  void SetConstAttenuation(float AValue);
  float LinearAttenuation() const { return FLinearAttenuation; }
  void SetLinearAttenuation(float AValue);
  float QuadraticAttenuation() const { return FQuadraticAttenuation; }
  void SetQuadraticAttenuation(float AValue);
  // Degrees; only 0 .. 90 or 180 (no spot) are taken, others are ignored.
  float SpotCutOff() const { return FSpotCutOff; }
  void SetSpotCutOff(float AValue);
  // A direction in the light's frame (w is kept 0).
  TGLCoordinates3* SpotDirection() const { return FSpotDirection.get(); }
  void SetSpotDirection(TGLCoordinates3* AVector);
  TGLColor* Ambient() const { return FAmbient.get(); }
  void SetAmbient(TGLColor* AValue);
  TGLColor* Diffuse() const { return FDiffuse.get(); }
  void SetDiffuse(TGLColor* AValue);
  TGLColor* Specular() const { return FSpecular.get(); }
  void SetSpecular(TGLColor* AValue);

  // Not parallel, and some attenuation other than the constant 1.
  bool Attenuated() const;

  // A light draws nothing and compiles no list: only its children are drawn.
  void DoRender(TRenderContextInfo& ARci, bool ARenderSelf, bool ARenderChildren) override;
  GLuint GetHandle(TRenderContextInfo& rci) override;
  // A change of the spot direction moves the light's beam.
  void CoordinateChanged(TGLCustomCoordinates* Sender) override;
  bool RayCastIntersect(const TVector4f& rayStart, const TVector4f& rayVector, TVector4f* intersectPoint = nullptr,
                        TVector4f* intersectNormal = nullptr) override;
  std::unique_ptr<TGLSilhouette> GenerateSilhouette(const TGLSilhouetteParameters& silhouetteParameters) override;

private:
  int32_t FLightID = 0;
  std::unique_ptr<TGLCoordinates3> FSpotDirection;
  float FSpotExponent = 0;
  float FSpotCutOff = 180;
  float FConstAttenuation = 1;
  float FLinearAttenuation = 0;
  float FQuadraticAttenuation = 0;
  bool FShining = true;
  std::unique_ptr<TGLColor> FAmbient;
  std::unique_ptr<TGLColor> FDiffuse;
  std::unique_ptr<TGLColor> FSpecular;
  TLightStyle FLightStyle = lsSpot;
};
