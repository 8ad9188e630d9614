#pragma once
// The scene's object side: TGLStage holds the invisible root object under
// which every scene object hangs, the table of eight light slots, the default
// sorting and culling modes handed to the passes, and the update bracket that
// holds change notifications back. TGLStageRootObject is that root.
//
// Every change of a scene object reaches NotifyChange here, unless the scene
// is updating, loading or going away.
//
// Ownership: the scene owns its root object (which frees every scene object)
// and its initialisable-objects list. Scene objects keep a weak link to the
// scene: once it is destroyed they read nil.
//
// Threads: user-interface thread only.

#include "engine3d/base_classes.h"
#include "engine3d/persistent_classes.h"
#include "engine3d/render_context_info.h"
#include "scene3d/base_scene_object.h"
#include "scene3d/initializable_objects.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TGLCamera;
class TGLContext;
class TGLStage;
class TGLStageBuffer;

// The root: no geometry, never a display list of its own; its owner must be a
// scene (EAssertionFailed otherwise).
class TGLStageRootObject : public TGLBaseSceneObject {
public:
  explicit TGLStageRootObject(TComponent* AOwner);
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }
  // Only the children: the root has no geometry of its own.
  void DoRender(TRenderContextInfo& ARci, bool ARenderSelf, bool ARenderChildren) override;
};

using TGLStageClass = TClassOf<TGLStage, TComponent*>;

class TGLStage : public TGLUpdateAbleComponent {
public:
  // Root "ObjectRoot", eight empty light slots, osRenderBlendedLast, vcNone.
  explicit TGLStage(TComponent* AOwner);
  ~TGLStage() override;

  static const TGLStageClass& StaticClass();
  virtual const TGLStageClass& ClassType() const { return StaticClass(); }

  TGLStageRootObject* Objects() const { return FObjects; }
  // The eight slots, each a light node or nil.
  const std::vector<TGLBaseSceneObject*>& Lights() const { return FLights; }
  TGLInitializableObjectList* InitializableObjects() const { return FInitializableObjects.get(); }

  virtual void BeginUpdate() { ++FUpdateCount; }
  // EAssertionFailed "Assertion failure" when not updating; the last one calls
  // NotifyChange(this).
  virtual void EndUpdate();
  // Updating, loading or being destroyed.
  bool IsUpdating() const;
  // Tells every registered buffer, unless updating.
  void NotifyChange(TObject* Sender) override;

  TGLObjectsSorting ObjectsSorting() const { return FObjectsSorting; }
  // osInherited is stored as osRenderBlendedLast.
  void SetObjectsSorting(TGLObjectsSorting Value);
  TGLVisibilityCulling VisibilityCulling() const { return FVisibilityCulling; }
  // vcInherited is stored as vcNone.
  void SetVisibilityCulling(TGLVisibilityCulling Value);

  // The root's FindChild(AName, false).
  TGLBaseSceneObject* FindSceneObject(const QString& AName) const;

  // Every light of the subtree (aObj included), depth first, takes the first
  // empty slot and its index as LightID; with no empty slot it stays out.
  void AddLights(TGLBaseSceneObject* anObj);
  // Every light of the subtree leaves its slot.
  void RemoveLights(TGLBaseSceneObject* anObj);

  double CurrentDeltaTime() const { return FCurrentDeltaTime; }
  TGLProgressEvent OnBeforeProgress;
  TGLProgressEvent OnProgress;

  // What scene objects keep to see whether the scene still exists.
  std::weak_ptr<void> AliveToken() const { return FAlive; }

  // ---- The buffers that show the scene ------------------------------------------------
  // The buffers are not owned. The first one's context is the base context;
  // every later buffer's context shares display lists with it, so a list
  // compiled for one viewer serves the others.
  // A buffer already registered is ignored.
  void AddBuffer(TGLStageBuffer* aBuffer);
  // Nothing when absent; the last one leaves no base context.
  void RemoveBuffer(TGLStageBuffer* aBuffer);
  const std::vector<TGLStageBuffer*>& Buffers() const { return FBuffers; }
  TGLContext* BaseContext() const { return FBaseContext; }
  // The camera and buffer of the pass in progress (set by the buffer).
  TGLCamera* CurrentGLCamera() const { return FCurrentGLCamera; }
  void SetCurrentGLCamera(TGLCamera* aCamera) { FCurrentGLCamera = aCamera; }
  TGLStageBuffer* CurrentBuffer() const { return FCurrentBuffer; }
  void SetCurrentBuffer(TGLStageBuffer* aBuffer) { FCurrentBuffer = aBuffer; }
  // Before the scene's objects are replaced by a load: each buffer with the
  // name of its camera (a buffer without camera is left out, and so keeps
  // none). After the load, PutBackBufferCameras gives each buffer the loaded
  // camera of that name, when there is one.
  using TBufferCameraNames = std::vector<std::pair<TGLStageBuffer*, QString>>;
  TBufferCameraNames BufferCameraNames() const;
  void PutBackBufferCameras(const TBufferCameraNames& names);

private:
  std::vector<TGLStageBuffer*> FBuffers;
  TGLContext* FBaseContext = nullptr;
  TGLCamera* FCurrentGLCamera = nullptr;
  TGLStageBuffer* FCurrentBuffer = nullptr;

private:
  void AddLight(TGLBaseSceneObject* aLight);
  void RemoveLight(TGLBaseSceneObject* aLight);

  int32_t FUpdateCount = 0;
  TGLStageRootObject* FObjects = nullptr;
  std::vector<TGLBaseSceneObject*> FLights;
  TGLObjectsSorting FObjectsSorting = osRenderBlendedLast;
  TGLVisibilityCulling FVisibilityCulling = vcNone;
  double FCurrentDeltaTime = 0;
  std::unique_ptr<TGLInitializableObjectList> FInitializableObjects;
  std::shared_ptr<void> FAlive;
};
