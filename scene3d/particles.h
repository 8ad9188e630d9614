#pragma once
// TGLParticles: a container that makes many copies of one template object
// cheaply. Child 0 is the template; children 1 .. Count - 1 are the live
// particles. CreateParticle clones the template (or takes a killed particle
// from the pool and assigns the template into it again); KillParticle returns
// a particle to the pool, or frees it when the pool is full. The container
// draws and progresses its live particles, never the template: this program
// has no design mode in which the template would show.
//
// A particle is live (a child at index >= 1), pooled (held by the pool, no
// parent, no owner component) or freed.
//
// Ownership: new particles are created with the container as their owner
// component; the container owns its edge colour and its pool, and frees what
// the pool holds (telling OnDestroyParticle) when it is destroyed or assigned.
//
// Threads: user-interface thread only. The drawing events run inside the
// render pass with the context current and may issue GL calls.

#include "engine3d/color.h"
#include "scene3d/custom_scene_object.h"
#include "scene3d/direct_objects.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// (Sender, particle).
using TGLParticleEvent = std::function<void(TObject* Sender, TGLBaseSceneObject* particle)>;

class TGLParticles : public TGLImmaterialSceneObject {
public:
  // osDirectDraw and osNoVisibilityCulling; a white edge cube of size 1, not
  // drawn at run time; an empty pool of size 0.
  explicit TGLParticles(TComponent* AOwner);
  // The pool is cleared (each pooled object told to OnDestroyParticle), then
  // the live particles and the template go with the children.
  ~TGLParticles() override;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // From another container: the edge cube settings, the pool cleared, the pool
  // size and the four particle events; then the material-object assignment,
  // which copies the children (the template included).
  void Assign(TObject* Source) override;

  // The dotted edge cube, edge CubeSize, in EdgeColor: the twelve edges once
  // each.
  void BuildList(TRenderContextInfo& rci) override;
  // The flags are not consulted: the edge cube when VisibleAtRunTime,
  // OnBeforeRenderParticles, the live particles (the record's sorting and
  // culling apply), OnAfterRenderParticles.
  void DoRender(TRenderContextInfo& ARci, bool ARenderSelf, bool ARenderChildren) override;
  // The live particles from the last one down to child 1, then the container's
  // behaviours, then OnProgress. The template and the effects are not
  // progressed.
  void DoProgress(const TProgressTimes& progressTime) override;

  // Nil (and no event) without a template; else a pooled object when there is
  // one, a new object of the template's class otherwise (OnCreateParticle),
  // assigned from the template and added as the last child
  // (OnActivateParticle).
  TGLBaseSceneObject* CreateParticle();
  // EAssertionFailed "KillParticle : particle is not mine !" for anything but a
  // live particle of this container (the template included).
  // OnKillParticle; then freed (OnDestroyParticle) when the pool is full, else
  // removed and pooled.
  void KillParticle(TGLBaseSceneObject* aParticle);
  // Kills the last child until only the template remains.
  void KillParticles();

  float CubeSize() const { return FCubeSize; }
  void SetCubeSize(float Value);
  TGLColor* EdgeColor() const { return FEdgeColor.get(); }
  // The colour is assigned.
  void SetEdgeColor(TGLColor* Value);
  bool VisibleAtRunTime() const { return FVisibleAtRunTime; }
  void SetVisibleAtRunTime(bool Value);
  int32_t ParticlePoolSize() const { return FParticlePoolSize; }
  // Negative values become 0; pooled objects beyond the new size are freed
  // from the end of the pool (OnDestroyParticle).
  void SetParticlePoolSize(int32_t Value);
  // How many killed particles wait in the pool.
  int32_t PooledCount() const { return static_cast<int32_t>(FParticlePool.size()); }

  TGLParticleEvent OnCreateParticle;
  TGLParticleEvent OnActivateParticle;
  TGLParticleEvent OnKillParticle;
  TGLParticleEvent OnDestroyParticle;
  TDirectRenderEvent OnBeforeRenderParticles;
  TDirectRenderEvent OnAfterRenderParticles;

private:
  void ClearParticlePool();
  // Tells OnDestroyParticle, then frees the object.
  void DestroyParticle(TGLBaseSceneObject* aParticle);

  float FCubeSize = 1;
  std::unique_ptr<TGLColor> FEdgeColor;
  bool FVisibleAtRunTime = false;
  // Owned: pooled objects have no parent and no owner component.
  std::vector<TGLBaseSceneObject*> FParticlePool;
  int32_t FParticlePoolSize = 0;
};

// Registers the container by name for the scene stream and declares what it
// stores: CubeSize, EdgeColor, VisibleAtRunTime (default false) and
// ParticlePoolSize (default 0); the events and the pool are not stored. Runs
// once; later calls do nothing.
void ParticlesUnitInitialization();
