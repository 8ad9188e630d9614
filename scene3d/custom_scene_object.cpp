/*
 * Ties a material to a scene object for its whole life. Loading, loss of GL handles and assignment
 * that arrive at the object are handled for the scene-object part and passed on to the owned
 * material, which also decides whether the object counts as blended. The class records chain each
 * class to its parent's record and carry the function that constructs it.
 */
#include "scene3d/custom_scene_object.h"

TGLCustomSceneObject::TGLCustomSceneObject(TComponent* AOwner)
    : TGLBaseSceneObject(AOwner), FMaterial(std::make_unique<TGLMaterial>(this)) {}

// The material is freed here; the scene-object part that is torn down after it
// no longer reaches this class's overrides.
TGLCustomSceneObject::~TGLCustomSceneObject() = default;

const TGLSceneObjectClass& TGLCustomSceneObject::StaticClass() {
  // Built on the first call, and its initialiser asks for the parent's record, so parents exist
  // before children whatever order the source files are initialised in.
  static const TGLSceneObjectClass info("TGLCustomSceneObject", &TGLBaseSceneObject::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLCustomSceneObject>);
  return info;
}

void TGLCustomSceneObject::Assign(TObject* Source) {
  if (auto* source = dynamic_cast<TGLCustomSceneObject*>(Source)) {
    // Only the material and hint are skipped for self-assignment; the base assignment still runs.
    if (source != this) {
      FMaterial->Assign(source->FMaterial.get());
      FHint = source->FHint;
    }
  }
  TGLBaseSceneObject::Assign(Source);
}

void TGLCustomSceneObject::Loaded() {
  TGLBaseSceneObject::Loaded();
  FMaterial->Loaded();
}

void TGLCustomSceneObject::DestroyHandle() {
  TGLBaseSceneObject::DestroyHandle();
  FMaterial->DestroyHandles();
}

bool TGLCustomSceneObject::Blended() const { return FMaterial->Blended(); }

void TGLCustomSceneObject::SetMaterial(TGLMaterial* Value) {
  // The material object itself is not replaced, so pointers obtained from Material() stay valid.
  FMaterial->Assign(Value);
  NotifyChange(this);
}

const TGLSceneObjectClass& TGLStageObject::StaticClass() {
  static const TGLSceneObjectClass info("TGLStageObject", &TGLCustomSceneObject::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLStageObject>);
  return info;
}

const TGLSceneObjectClass& TGLImmaterialSceneObject::StaticClass() {
  static const TGLSceneObjectClass info("TGLImmaterialSceneObject", &TGLCustomSceneObject::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLImmaterialSceneObject>);
  return info;
}

const TGLSceneObjectClass& TGLCameraInvariantObject::StaticClass() {
  static const TGLSceneObjectClass info("TGLCameraInvariantObject", &TGLImmaterialSceneObject::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLCameraInvariantObject>);
  return info;
}

void TGLCameraInvariantObject::Assign(TObject* Source) {
  if (auto* source = dynamic_cast<TGLCameraInvariantObject*>(Source)) FCamInvarianceMode = source->FCamInvarianceMode;
  TGLCustomSceneObject::Assign(Source);
}
