#pragma once
// The intermediate scene-object classes every concrete object derives from:
// TGLCustomSceneObject carries a material and a hint; TGLStageObject is the
// base of drawn objects, TGLImmaterialSceneObject of objects that draw without
// their material, TGLCameraInvariantObject of objects that may keep their
// place or orientation regardless of the camera.
//
// Ownership: the object owns its material (whose changes reach the object).
// Threads: user-interface thread only.

#include "engine3d/material.h"
#include "scene3d/base_scene_object.h"

#include <QString>

#include <cstdint>
#include <memory>

class TGLCustomSceneObject : public TGLBaseSceneObject {
public:
  explicit TGLCustomSceneObject(TComponent* AOwner);
  ~TGLCustomSceneObject() override;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // From a material object the material and the hint, then the scene-object
  // assignment for every source.
  void Assign(TObject* Source) override;
  // The scene object's, then the material's.
  void Loaded() override;
  // The display list, then the GL objects of the material's textures.
  void DestroyHandle() override;
  // Whether the material blends: such objects are drawn last.
  bool Blended() const override;
  // The material's passes around the own geometry (none with ignoreMaterials),
  // then the children.
  void DoRender(TRenderContextInfo& ARci, bool ARenderSelf, bool ARenderChildren) override;

  TGLMaterial* Material() const { return FMaterial.get(); }
  // Assigns into the own material, then NotifyChange.
  void SetMaterial(TGLMaterial* Value);
  const QString& Hint() const { return FHint; }
  void SetHint(const QString& Value) { FHint = Value; }

private:
  std::unique_ptr<TGLMaterial> FMaterial;
  QString FHint;
};

class TGLStageObject : public TGLCustomSceneObject {
public:
  using TGLCustomSceneObject::TGLCustomSceneObject;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }
};

class TGLImmaterialSceneObject : public TGLCustomSceneObject {
public:
  using TGLCustomSceneObject::TGLCustomSceneObject;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }
  // Draws as a plain scene object: the material is not applied.
  void DoRender(TRenderContextInfo& ARci, bool ARenderSelf, bool ARenderChildren) override;
};

enum TGLCameraInvarianceMode : uint8_t { cimNone, cimPosition, cimOrientation };

class TGLCameraInvariantObject : public TGLImmaterialSceneObject {
public:
  using TGLImmaterialSceneObject::TGLImmaterialSceneObject;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // From another camera-invariant object the mode, then the material-object
  // assignment.
  void Assign(TObject* Source) override;
  TGLCameraInvarianceMode CamInvarianceMode() const { return FCamInvarianceMode; }
  // cimPosition keeps the offset from the camera, cimOrientation ignores the
  // camera's place and turn; cimNone draws as an immaterial object.
  void DoRender(TRenderContextInfo& ARci, bool ARenderSelf, bool ARenderChildren) override;

protected:
  TGLCameraInvarianceMode FCamInvarianceMode = cimNone;
};
