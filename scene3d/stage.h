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

class TStream;

#include <cstdint>
#include <memory>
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
  // Tells every registered buffer, unless updating; a buffer that lost its
  // camera to a load takes the loaded one first.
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
  // Shining := false on every light of the tree (each change notifies).
  void ShutdownAllLights();
  // Hands the first min(maxLights, 8) slots to the current context's state
  // cache: an empty slot or a light that does not shine is disabled; a shining
  // light is enabled and its position, spot direction, colours, attenuations,
  // exponent and cut-off recorded. When the cache drives fixed-function lights
  // the GL position (and spot direction for a cut-off other than 180) is also
  // sent, under the model matrix of the light's parent (spot, omni) or its own
  // absolute matrix (parallel styles). The cache's lights above are disabled and
  // the model matrix is left at the identity. Needs a current context.
  void SetupLights(int32_t maxLights);

  // The nearest object whose own RayCastIntersect the ray hits, or nil. Only
  // the direction of rayVector counts (the objects are handed it at unit
  // length); a vector of length 0 meets nothing. The search descends only
  // into visible children whose absolute box (with their subtree) the ray
  // meets no farther than the best hit so far, or that hold the ray's start.
  // The outputs are written only on a hit; a normal is asked of the objects
  // only when intersectNormal is given.
  TGLBaseSceneObject* RayCastIntersect(const TVector4f& rayStart, const TVector4f& rayVector,
                                       TVector4f* intersectPoint, TVector4f* intersectNormal = nullptr);

  // CurrentDeltaTime := deltaTime, then OnBeforeProgress, the objects' progress
  // (the root's DoProgress) and OnProgress.
  void Progress(double deltaTime, double newTime);

  double CurrentDeltaTime() const { return FCurrentDeltaTime; }
  // The camera and the buffer of the pass in progress (set by the buffer).
  TGLCamera* CurrentGLCamera() const { return FCurrentGLCamera; }
  void SetCurrentGLCamera(TGLCamera* Value) { FCurrentGLCamera = Value; }
  TObject* CurrentBuffer() const { return FCurrentBuffer; }
  void SetCurrentBuffer(TObject* Value) { FCurrentBuffer = Value; }
  TGLProgressEvent OnBeforeProgress;
  TGLProgressEvent OnProgress;

  // ---- Scene files (scene_stream.cpp) ----
  // The scene as a component stream ("TPF0"): its own properties, then the
  // root object's children (not sub-components) with their subtrees.
  void SaveToStream(TStream& aStream);
  // Reads and checks the whole stream (signature, classes, properties, values,
  // references by name) before anything changes; then the lights are shut, the
  // root's children replaced by the stream's and references resolved against
  // the scene's owner's components. A damaged or foreign stream raises
  // EReadError naming what was wrong and the scene keeps its objects.
  void LoadFromStream(TStream& aStream);
  // Through a temporary file beside the target, which replaces it only when the
  // whole save succeeded.
  void SaveToFile(const QString& fileName);
  // A first byte $FF starts a resource header that is skipped: $FF, the 16-bit
  // type 10, a zero-ended name, 16-bit flags, a 32-bit size.
  void LoadFromFile(const QString& fileName);
  void SaveToTextFile(const QString& fileName);
  void LoadFromTextFile(const QString& fileName);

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
  // A buffer whose camera went with the objects a load replaced gets the
  // loaded camera of the same name (or none) when the load's change is told
  // (NotifyChange), before it hears of the change.

private:
  std::vector<TGLStageBuffer*> FBuffers;
  TGLContext* FBaseContext = nullptr;

private:
  void AddLight(TGLBaseSceneObject* aLight);
  void RemoveLight(TGLBaseSceneObject* aLight);

  int32_t FUpdateCount = 0;
  TGLStageRootObject* FObjects = nullptr;
  std::vector<TGLBaseSceneObject*> FLights;
  TGLObjectsSorting FObjectsSorting = osRenderBlendedLast;
  TGLVisibilityCulling FVisibilityCulling = vcNone;
  double FCurrentDeltaTime = 0;
  TGLCamera* FCurrentGLCamera = nullptr;
  TObject* FCurrentBuffer = nullptr;
  std::unique_ptr<TGLInitializableObjectList> FInitializableObjects;
  std::shared_ptr<void> FAlive;
};
