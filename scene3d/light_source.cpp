/*
 * Holds the parameters of a light and reports changes to them; it has no shape of its own. Plain
 * values mostly go through StoreAndNotify, which stays silent when nothing changes, while the spot
 * direction and the colours are copied into objects the light owns. Rendering only passes on to
 * the children, and the geometry queries answer with no handle, no hit and no silhouette.
 */
#include "scene3d/light_source.h"

// Starts as a white diffuse light with black ambient and specular colours, its spot pointing along
// negative Z.
TGLLightSource::TGLLightSource(TComponent* AOwner)
    : TGLBaseSceneObject(AOwner),
      FSpotDirection(std::make_unique<TGLCoordinates3>(this, TVector4f{{{0, 0, -1, 0}}}, CsVector)),
      FAmbient(TGLColor::CreateInitialized(this, TVector4f{{{0, 0, 0, 1}}})),
      FDiffuse(TGLColor::CreateInitialized(this, TVector4f{{{1, 1, 1, 1}}})),
      FSpecular(TGLColor::CreateInitialized(this, TVector4f{{{0, 0, 0, 1}}})) {}

TGLLightSource::~TGLLightSource() {
  FSpotDirection.reset();
  FAmbient.reset();
  FDiffuse.reset();
  FSpecular.reset();
}

const TGLSceneObjectClass& TGLLightSource::StaticClass() {
  static const TGLSceneObjectClass info("TGLLightSource", &TGLBaseSceneObject::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLLightSource>);
  return info;
}

namespace light_source_unit {

template <typename T>
void StoreAndNotify(TGLLightSource& light, T& field, T value) {
  // The comparison is exact for floats too. A NaN never equals itself, so it would be stored and
  // reported each time.
  if (field == value) return;
  field = value;
  light.NotifyChange(&light);
}

}  // namespace light_source_unit

void TGLLightSource::SetLightStyle(TLightStyle AValue) { light_source_unit::StoreAndNotify(*this, FLightStyle, AValue); }
void TGLLightSource::SetShining(bool AValue) { light_source_unit::StoreAndNotify(*this, FShining, AValue); }
void TGLLightSource::SetSpotExponent(float AValue) { light_source_unit::StoreAndNotify(*this, FSpotExponent, AValue); }
void TGLLightSource::SetConstAttenuation(float AValue) {
  light_source_unit::StoreAndNotify(*this, FConstAttenuation, AValue);
}
void TGLLightSource::SetLinearAttenuation(float AValue) {
  light_source_unit::StoreAndNotify(*this, FLinearAttenuation, AValue);
}
void TGLLightSource::SetQuadraticAttenuation(float AValue) {
  light_source_unit::StoreAndNotify(*this, FQuadraticAttenuation, AValue);
}

void TGLLightSource::SetSpotCutOff(float AValue) {
  if (AValue == FSpotCutOff) return;
  // Accepts 0 to 90 degrees, or 180, which in GL means no cone. Anything else, such as 120 or NaN,
  // is dropped silently and the old angle stays.
  if (!((AValue >= 0 && AValue <= 90) || AValue == 180)) return;
  FSpotCutOff = AValue;
  NotifyChange(this);
}

void TGLLightSource::SetSpotDirection(TGLCoordinates3* AVector) {
  FSpotDirection->SetDirectVector(AVector->DirectVector());
  // W is forced to 0 whatever the source held, so the value stays a direction that translations do
  // not move.
  FSpotDirection->SetW(0);
  NotifyChange(this);
}

void TGLLightSource::SetAmbient(TGLColor* AValue) {
  // Copies the colour, so AValue stays the caller's; equal colours are reported too.
  FAmbient->SetDirectColor(AValue->Color());
  NotifyChange(this);
}

void TGLLightSource::SetDiffuse(TGLColor* AValue) {
  FDiffuse->SetDirectColor(AValue->Color());
  NotifyChange(this);
}

void TGLLightSource::SetSpecular(TGLColor* AValue) {
  FSpecular->SetDirectColor(AValue->Color());
  NotifyChange(this);
}

bool TGLLightSource::Attenuated() const {
  // Factors 1, 0, 0 divide the light by 1 at every distance, which is no attenuation. A parallel
  // light has no distance to fade over.
  return FLightStyle != lsParallel &&
         (FConstAttenuation != 1 || FLinearAttenuation != 0 || FQuadraticAttenuation != 0);
}

void TGLLightSource::CoordinateChanged(TGLCustomCoordinates* Sender) {
  TGLBaseSceneObject::CoordinateChanged(Sender);
  // Turning the spot counts as a transformation change, like moving the light. The pointer is
  // tested first, so a null Sender cannot match an empty one.
  if (FSpotDirection && Sender == FSpotDirection.get()) TransformationChanged();
}

void TGLLightSource::DoRender(TRenderContextInfo& ARci, bool /*ARenderSelf*/, bool ARenderChildren) {
  if (ARenderChildren && Count() > 0) RenderChildren(0, Count() - 1, ARci);
}

GLuint TGLLightSource::GetHandle(TRenderContextInfo& /*rci*/) { return 0; }

bool TGLLightSource::RayCastIntersect(const TVector4f&, const TVector4f&, TVector4f*, TVector4f*) { return false; }

std::unique_ptr<TGLSilhouette> TGLLightSource::GenerateSilhouette(const TGLSilhouetteParameters&) { return nullptr; }
