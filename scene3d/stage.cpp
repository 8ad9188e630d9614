/*
 * Keeps the scene's root object, its table of light slots and its list of registered buffers, and
 * passes changes on to those buffers. A setter that really changes a value ends in NotifyChange,
 * which does nothing while the scene is updating, loading or being destroyed. The first registered
 * buffer supplies the base context, and later buffers share display lists with it. Lights and
 * buffers are held by bare pointers, so each must be removed before it dies.
 */
#include "scene3d/stage.h"

#include "engine3d/gl_context.h"
#include "platform/rtl/assertions.h"
#include "scene3d/stage_buffer.h"

#include <algorithm>

namespace stage_unit {

TComponent* RequireStage(TComponent* AOwner) {
  // A null owner fails here too, because the cast of null gives null. The check runs before the
  // base class is built, so the static_cast in the root's constructor can rely on it.
  if (dynamic_cast<TGLStage*>(AOwner) == nullptr) RaiseAssertion("Assertion failure", "scene", __LINE__);
  return AOwner;
}

constexpr int kLightSlots = 8;

}  // namespace stage_unit

// ---- TGLStageRootObject ----------------------------------------------------------------

TGLStageRootObject::TGLStageRootObject(TComponent* AOwner) : TGLBaseSceneObject(stage_unit::RequireStage(AOwner)) {
  FObjectStyle.Include(osDirectDraw);
  SetSceneDirect(static_cast<TGLStage*>(AOwner));
}

const TGLSceneObjectClass& TGLStageRootObject::StaticClass() {
  static const TGLSceneObjectClass info("TGLStageRootObject", &TGLBaseSceneObject::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLStageRootObject>);
  return info;
}

void TGLStageRootObject::DoRender(TRenderContextInfo& ARci, bool /*ARenderSelf*/, bool ARenderChildren) {
  if (ARenderChildren) RenderChildren(0, Count() - 1, ARci);
}

// ---- TGLStage --------------------------------------------------------------------------

TGLStage::TGLStage(TComponent* AOwner)
    : TGLUpdateAbleComponent(AOwner),
      FLights(stage_unit::kLightSlots, nullptr),
      FAlive(std::make_shared<int>(0)) {
  // Made in the constructor body, where this object already answers as a TGLStage; RequireStage
  // would refuse it any earlier.
  FObjects = new TGLStageRootObject(this);
  FObjects->SetName(QStringLiteral("ObjectRoot"));
  FInitializableObjects = std::make_unique<TGLInitializableObjectList>();
}

TGLStage::~TGLStage() {
  // From here on the scene counts as updating, and its objects no longer reach it.
  Destroying();
  // Weak links expire before any object is freed, so an object's destructor already finds the
  // scene gone.
  FAlive.reset();
  FInitializableObjects.reset();
  FObjects->DestroyHandles();
  std::fill(FLights.begin(), FLights.end(), nullptr);
  FObjects->Free();
  FObjects = nullptr;
}

const TGLStageClass& TGLStage::StaticClass() {
  static const TGLStageClass info("TGLStage", nullptr, &TGLStageClass::Construct<TGLStage>);
  return info;
}

void TGLStage::EndUpdate() {
  if (FUpdateCount <= 0) RaiseAssertion("Assertion failure", "scene", __LINE__);
  --FUpdateCount;
  // Only the outermost bracket notifies: two BeginUpdate calls give a count of 2, the first
  // EndUpdate leaves 1 and stays silent, the second reaches 0.
  if (FUpdateCount == 0) NotifyChange(this);
}

bool TGLStage::IsUpdating() const { return FUpdateCount > 0 || IsLoading() || IsDestroying(); }

void TGLStage::NotifyChange(TObject* /*Sender*/) {
  if (IsUpdating()) return;
  // Walks a copy, because TakeLoadedCamera may call RemoveBuffer and erase from FBuffers during
  // the loop.
  const std::vector<TGLStageBuffer*> buffers = FBuffers;
  for (TGLStageBuffer* buffer : buffers) buffer->TakeLoadedCamera(this);
  for (TGLStageBuffer* buffer : FBuffers) buffer->NotifyChange(this);
}

void TGLStage::SetObjectsSorting(TGLObjectsSorting Value) {
  // Replaced before the comparison, so asking for osInherited while osRenderBlendedLast is stored
  // counts as no change.
  if (Value == osInherited) Value = osRenderBlendedLast;
  if (Value == FObjectsSorting) return;
  FObjectsSorting = Value;
  NotifyChange(this);
}

void TGLStage::SetVisibilityCulling(TGLVisibilityCulling Value) {
  if (Value == vcInherited) Value = vcNone;
  if (Value == FVisibilityCulling) return;
  FVisibilityCulling = Value;
  NotifyChange(this);
}

TGLBaseSceneObject* TGLStage::FindSceneObject(const QString& AName) const { return FObjects->FindChild(AName, false); }

void TGLStage::AddLights(TGLBaseSceneObject* anObj) {
  if (dynamic_cast<IGLSceneLight*>(anObj) != nullptr) AddLight(anObj);
  for (int32_t i = 0; i < anObj->Count(); ++i) AddLights(anObj->Children(i));
}

void TGLStage::RemoveLights(TGLBaseSceneObject* anObj) {
  RemoveLight(anObj);
  for (int32_t i = 0; i < anObj->Count(); ++i) RemoveLights(anObj->Children(i));
}

void TGLStage::AddLight(TGLBaseSceneObject* aLight) {
  if (std::find(FLights.begin(), FLights.end(), aLight) != FLights.end()) return;
  // The first gap is reused: with slots 0 and 2 taken, the new light gets slot 1 and LightID 1.
  const auto slot = std::find(FLights.begin(), FLights.end(), nullptr);
  if (slot == FLights.end()) return;
  *slot = aLight;
  dynamic_cast<IGLSceneLight*>(aLight)->SetLightID(static_cast<int32_t>(slot - FLights.begin()));
}

void TGLStage::RemoveLight(TGLBaseSceneObject* aLight) {
  // By address: a light in its destructor no longer answers as a light.
  std::replace(FLights.begin(), FLights.end(), aLight, static_cast<TGLBaseSceneObject*>(nullptr));
}

// ---- Buffers ---------------------------------------------------------------------------

void TGLStage::AddBuffer(TGLStageBuffer* aBuffer) {
  if (std::find(FBuffers.begin(), FBuffers.end(), aBuffer) != FBuffers.end()) return;
  FBuffers.push_back(aBuffer);
  if (FBaseContext == nullptr) FBaseContext = FBuffers.front()->RenderingContext();
  if (FBuffers.size() > 1 && FBaseContext != nullptr && aBuffer->RenderingContext() != nullptr)
    aBuffer->RenderingContext()->ShareLists(FBaseContext);
}

void TGLStage::RemoveBuffer(TGLStageBuffer* aBuffer) {
  const auto found = std::find(FBuffers.begin(), FBuffers.end(), aBuffer);
  if (found == FBuffers.end()) return;
  FBuffers.erase(found);
  // The next buffer in line takes over as base, so the scene does not keep the context of a buffer
  // that has left.
  FBaseContext = FBuffers.empty() ? nullptr : FBuffers.front()->RenderingContext();
  if (FCurrentBuffer == aBuffer) FCurrentBuffer = nullptr;
}
