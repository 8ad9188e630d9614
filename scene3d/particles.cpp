/*
 * Clones, recycles, draws and progresses copies of a template object held as child 0. A copy
 * enters through CreateParticle and leaves through KillParticle, and the pool links the two:
 * killing pushes onto the end of the vector and creating takes from the same end. Particles freed
 * here go through DestroyParticle, so the handler hears of each before its memory is released. The
 * setters ask for a rebuild only when a drawing value really changes.
 */
#include "scene3d/particles.h"

#include "engine3d/gl_context.h"
#include "engine3d/published_properties.h"
#include "engine3d/state_cache.h"
#include "platform/rtl/assertions.h"
#include "scene3d/behaviours.h"
#include "scene3d/render_helpers.h"
#include "scene3d/scene_classes.h"

#include <mutex>
#include <optional>

namespace particles_unit {

constexpr const char* kUnit = "particles";
// Set and clear bits alternate, so with a stipple factor of 1 every other pixel along a line is
// drawn.
constexpr uint16_t kEdgeStipplePattern = 0xAAAA;

using scene3d_render::StatesOf;

}  // namespace particles_unit

TGLParticles::TGLParticles(TComponent* AOwner)
    : TGLImmaterialSceneObject(AOwner), FEdgeColor(TGLColor::CreateInitialized(this, TVector4f{1, 1, 1, 1})) {
  FObjectStyle.Include(osDirectDraw);
  FObjectStyle.Include(osNoVisibilityCulling);
}

TGLParticles::~TGLParticles() {
  // The pool and OnDestroyParticle are members of this class and no longer exist when the base
  // destructor runs, so the pooled objects must be reported and freed here.
  ClearParticlePool();
  FEdgeColor.reset();
}

const TGLSceneObjectClass& TGLParticles::StaticClass() {
  // Built on the first call and kept until the program ends. The scene class table stores and
  // compares its address, so there must be exactly one.
  static const TGLSceneObjectClass info("TGLParticles", &TGLImmaterialSceneObject::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLParticles>);
  return info;
}

void TGLParticles::Assign(TObject* Source) {
  // A source of another type, or the container itself, skips this block and leaves the pool alone,
  // but still reaches the base Assign.
  if (auto* source = dynamic_cast<TGLParticles*>(Source); source != nullptr && source != this) {
    FCubeSize = source->FCubeSize;
    FEdgeColor->Assign(source->FEdgeColor.get());
    FVisibleAtRunTime = source->FVisibleAtRunTime;
    // Comes before the events are replaced, so the old OnDestroyParticle handler is told about the
    // pooled objects. They were cloned from the old template, whose class may differ from the new
    // one's.
    ClearParticlePool();
    FParticlePoolSize = source->FParticlePoolSize;
    OnCreateParticle = source->OnCreateParticle;
    OnActivateParticle = source->OnActivateParticle;
    OnKillParticle = source->OnKillParticle;
    OnDestroyParticle = source->OnDestroyParticle;
  }
  TGLImmaterialSceneObject::Assign(Source);
}

// ---- Particles ------------------------------------------------------------------------

TGLBaseSceneObject* TGLParticles::CreateParticle() {
  if (Count() == 0) return nullptr;
  TGLBaseSceneObject* templateObject = Children(0);
  TGLBaseSceneObject* particle = nullptr;
  if (FParticlePool.empty()) {
    particle = templateObject->ClassType().Create(this);
    particle->Assign(templateObject);
    if (OnCreateParticle) OnCreateParticle(this, particle);
  } else {
    // Last killed, first reused. The object leaves the pool before it becomes a child, so it is
    // never both.
    particle = FParticlePool.back();
    FParticlePool.pop_back();
    // A reused particle starts like a new one.
    particle->Assign(templateObject);
  }
  // The template is assigned before this point, so OnActivateParticle sees a complete child and
  // can change its values without their being overwritten here.
  AddChild(particle);
  if (OnActivateParticle) OnActivateParticle(this, particle);
  return particle;
}

void TGLParticles::KillParticle(TGLBaseSceneObject* aParticle) {
  // The template is not a particle: pooling it would make a live particle the
  // next template.
  if (aParticle == nullptr || aParticle->Parent() != this || Children(0) == aParticle)
    RaiseAssertion("KillParticle : particle is not mine !", particles_unit::kUnit, __LINE__);
  if (OnKillParticle) OnKillParticle(this, aParticle);
  // With a pool size of 2 and two objects waiting, 2 >= 2 frees the third; a size of 0 frees every
  // killed particle at once. The test follows OnKillParticle, so a size set by that handler
  // already counts.
  if (static_cast<int64_t>(FParticlePool.size()) >= FParticlePoolSize) {
    DestroyParticle(aParticle);
    return;
  }
  Remove(aParticle, false);
  // The pool alone frees what it holds, so no other owner may free it meanwhile.
  if (TComponent* owner = aParticle->Owner()) owner->RemoveComponent(aParticle);
  FParticlePool.push_back(aParticle);
}

void TGLParticles::KillParticles() {
  while (Count() > 1) KillParticle(Children(Count() - 1));
}

void TGLParticles::DestroyParticle(TGLBaseSceneObject* aParticle) {
  if (OnDestroyParticle) OnDestroyParticle(this, aParticle);
  delete aParticle;
}

void TGLParticles::ClearParticlePool() {
  // Each object is popped before its handler runs and the vector is tested afresh every turn, so
  // no iterator is held across a call that may change the pool.
  while (!FParticlePool.empty()) {
    TGLBaseSceneObject* particle = FParticlePool.back();
    FParticlePool.pop_back();
    DestroyParticle(particle);
  }
}

// ---- Settings ---------------------------------------------------------------------------

void TGLParticles::SetCubeSize(float Value) {
  if (Value == FCubeSize) return;
  FCubeSize = Value;
  StructureChanged();
}

void TGLParticles::SetEdgeColor(TGLColor* Value) {
  if (Value == nullptr || Value == FEdgeColor.get()) return;
  const TVector4f& current = FEdgeColor->Color();
  const TVector4f& wanted = Value->Color();
  if (current.X == wanted.X && current.Y == wanted.Y && current.Z == wanted.Z && current.W == wanted.W) return;
  FEdgeColor->Assign(Value);
  StructureChanged();
}

void TGLParticles::SetVisibleAtRunTime(bool Value) {
  if (Value == FVisibleAtRunTime) return;
  FVisibleAtRunTime = Value;
  StructureChanged();
}

void TGLParticles::SetParticlePoolSize(int32_t Value) {
  if (Value < 0) Value = 0;
  if (Value == FParticlePoolSize) return;
  FParticlePoolSize = Value;
  // The new size is stored first, so a handler that kills a particle meanwhile meets the new
  // limit. Going from 5 pooled objects to a size of 3 frees the two killed last.
  while (static_cast<int64_t>(FParticlePool.size()) > FParticlePoolSize) {
    TGLBaseSceneObject* particle = FParticlePool.back();
    FParticlePool.pop_back();
    DestroyParticle(particle);
  }
}

// ---- Drawing and progress -----------------------------------------------------------------

void TGLParticles::BuildList(TRenderContextInfo& rci) {
  TGLStateCache& states = particles_unit::StatesOf(rci);
  states.Disable(stLighting);
  states.Enable(stLineStipple);
  states.Enable(stLineSmooth);
  states.Enable(stBlend);
  // Line smoothing puts pixel coverage into alpha, so it needs this blend to show.
  states.SetBlendFunc(bfSrcAlpha, bfOneMinusSrcAlpha);
  states.SetLineWidth(1);
  states.SetLineStippleFactor(1);
  states.SetLineStipplePattern(particles_unit::kEdgeStipplePattern);

  // The cube is centred on the local origin: size 1 gives corners at -0.5 and 0.5.
  const float h = FCubeSize * 0.5f;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  // Color3f sets alpha to 1, so the alpha of the edge colour plays no part.
  gl.Color3f(FEdgeColor->Red(), FEdgeColor->Green(), FEdgeColor->Blue());
  // Nine edges in one strip, the three it cannot reach as single lines.
  const float strip[10][3] = {{h, -h, -h}, {h, h, -h},  {h, h, h},   {h, -h, h},  {h, -h, -h},
                              {-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {h, h, -h}};
  // Ten points give nine edges: four close the x = h face, one crosses to x = -h, three run along
  // that face and the last crosses back.
  gl.Begin(GL_LINE_STRIP);
  for (const auto& v : strip) gl.Vertex3f(v[0], v[1], v[2]);
  gl.End();
  const float lines[6][3] = {{h, h, h}, {-h, h, h}, {-h, -h, -h}, {-h, h, -h}, {h, -h, h}, {-h, -h, h}};
  gl.Begin(GL_LINES);
  for (const auto& v : lines) gl.Vertex3f(v[0], v[1], v[2]);
  gl.End();
}

void TGLParticles::DoRender(TRenderContextInfo& ARci, bool /*ARenderSelf*/, bool /*ARenderChildren*/) {
  if (FVisibleAtRunTime) BuildList(ARci);
  if (OnBeforeRenderParticles) OnBeforeRenderParticles(this, ARci);
  // A count of 1 means only the template is there. The count is read after
  // OnBeforeRenderParticles, so particles added or killed by that handler are taken into account.
  if (Count() >= 2) RenderChildren(1, Count() - 1, ARci);
  if (OnAfterRenderParticles) OnAfterRenderParticles(this, ARci);
}

void TGLParticles::DoProgress(const TProgressTimes& progressTime) {
  // A particle may kill others while it progresses: the index is checked
  // against the children that are left.
  for (int32_t i = Count() - 1; i >= 1; --i) {
    // Going down, a particle that kills itself shifts only those already progressed. If child 5 of
    // 0 .. 5 kills itself and child 4, the count drops to 4, index 4 is skipped and the loop goes
    // on at 3.
    if (i < Count()) Children(i)->DoProgress(progressTime);
  }
  Behaviours()->DoProgress(progressTime);
  if (OnProgress) OnProgress(this, progressTime.deltaTime, progressTime.newTime);
}

// ---- Registration -----------------------------------------------------------------------

void ParticlesUnitInitialization() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterSceneClass(TGLParticles::StaticClass());
    using TParticles = TGLParticles;
    // The defaults false and 0 repeat the field initialisers in the class; change them together.
    DeclarePublishedProperties(
        TParticles::StaticClass(),
        {published::Single<TParticles>("CubeSize", &TParticles::CubeSize, &TParticles::SetCubeSize, std::nullopt),
         published::Object<TParticles>("EdgeColor", [](TParticles& p) { return p.EdgeColor(); }),
         published::Boolean<TParticles>("VisibleAtRunTime", &TParticles::VisibleAtRunTime,
                                        &TParticles::SetVisibleAtRunTime, false),
         published::Integer<TParticles, int32_t>("ParticlePoolSize", &TParticles::ParticlePoolSize,
                                                 &TParticles::SetParticlePoolSize, 0)});
  });
}
