/*
 * Implements scene objects whose drawing comes from elsewhere: an application event, a list of
 * registered callbacks, or another scene object. The first two do their work in BuildList, which
 * runs in each pass while osDirectDraw is set. The proxy overrides DoRender, and answers size,
 * picking and silhouette queries by asking its master and converting between the two placements
 * where needed. Its link to the master is paired with a free notification, so the pointer is
 * dropped when the master goes away.
 */
#include "scene3d/direct_objects.h"

#include "engine3d/base/multitexture_coordinator.h"
#include "engine3d/gl_context.h"
#include "engine3d/transformation.h"
#include "engine3d/vector_geometry.h"
#include "scene3d/behaviours.h"
#include "scene3d/scene_vectors.h"

#include <algorithm>

namespace sv = scene3d_vectors;

// ---- TDirectRenderEvent -----------------------------------------------------------------

TDirectRenderEvent::TDirectRenderEvent(TFunction function, int)
    : FFunction(std::move(function)), FIdentity(FFunction ? std::make_shared<const int>(0) : nullptr) {
  // The address of the shared token serves as identity: copies of the event share it and compare
  // equal, while two events built separately from the same lambda differ. An empty function gets
  // no token and so equals a default-constructed event.
  FData = FIdentity.get();
}

// ---- TGLDirectOpenGL --------------------------------------------------------------------

TGLDirectOpenGL::TGLDirectOpenGL(TComponent* AOwner) : TGLImmaterialSceneObject(AOwner) {
  // Must agree with the initial FUseBuildList of false, because SetUseBuildList returns early on
  // an equal value and would not correct a mismatch.
  FObjectStyle.Include(osDirectDraw);
}

const TGLSceneObjectClass& TGLDirectOpenGL::StaticClass() {
  static const TGLSceneObjectClass info("TGLDirectOpenGL", &TGLImmaterialSceneObject::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLDirectOpenGL>);
  return info;
}

void TGLDirectOpenGL::BuildList(TRenderContextInfo& rci) {
  if (!OnRender) return;
  if (TGLMultitextureCoordinator* coordinator = ThreadMultitextureCoordinator()) coordinator->MapTexCoordToMain();
  OnRender(this, rci);
}

void TGLDirectOpenGL::Assign(TObject* Source) {
  if (auto* source = dynamic_cast<TGLDirectOpenGL*>(Source); source != nullptr && source != this) {
    // Goes through the setter so that osDirectDraw follows the copied flag.
    SetUseBuildList(source->FUseBuildList);
    OnRender = source->OnRender;
    FBlend = source->FBlend;
  }
  TGLImmaterialSceneObject::Assign(Source);
}

TVector4f TGLDirectOpenGL::AxisAlignedDimensionsUnscaled() { return NullHmgPoint; }

void TGLDirectOpenGL::SetUseBuildList(bool Value) {
  if (Value == FUseBuildList) return;
  FUseBuildList = Value;
  if (Value) FObjectStyle.Exclude(osDirectDraw);
  else FObjectStyle.Include(osDirectDraw);
}

void TGLDirectOpenGL::SetBlend(bool Value) {
  if (Value == FBlend) return;
  FBlend = Value;
  StructureChanged();
}

// ---- TGLRenderPoint ---------------------------------------------------------------------

TGLRenderPoint::TGLRenderPoint(TComponent* AOwner) : TGLImmaterialSceneObject(AOwner) {
  // Direct drawing makes BuildList run in each pass, so callbacks registered or removed later take
  // effect without a display list being rebuilt.
  FObjectStyle.Include(osDirectDraw);
}

TGLRenderPoint::~TGLRenderPoint() { Clear(); }

const TGLSceneObjectClass& TGLRenderPoint::StaticClass() {
  static const TGLSceneObjectClass info("TGLRenderPoint", &TGLImmaterialSceneObject::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLRenderPoint>);
  return info;
}

void TGLRenderPoint::RegisterCallBack(const TDirectRenderEvent& renderEvent, const TNotifyEvent& renderPointFreed) {
  // The two vectors run in parallel: index i in both belongs to one registration, so additions and
  // removals must touch both. Duplicates are accepted, and each needs its own unregistration.
  FCallBacks.push_back(renderEvent);
  FFreeCallBacks.push_back(renderPointFreed);
}

void TGLRenderPoint::UnRegisterCallBack(const TDirectRenderEvent& renderEvent) {
  const auto found = std::find(FCallBacks.begin(), FCallBacks.end(), renderEvent);
  if (found == FCallBacks.end()) return;
  // The index is taken before erase invalidates the iterator. With equal events at 0 and 2, index
  // 0 goes from both vectors and the later one moves to 1.
  const auto index = found - FCallBacks.begin();
  FCallBacks.erase(found);
  FFreeCallBacks.erase(FFreeCallBacks.begin() + index);
}

void TGLRenderPoint::Clear() {
  // The entry leaves the list before its registrant hears of it, so a
  // registrant that unregisters itself from the callback finds nothing to
  // remove instead of taking another entry with it.
  while (!FCallBacks.empty()) {
    // Moved into a local because pop_back destroys the slot before the call. The loop tests for
    // emptiness again after each call, so an entry registered from a freed-callback is cleared as
    // well.
    const TNotifyEvent freed = std::move(FFreeCallBacks.back());
    FCallBacks.pop_back();
    FFreeCallBacks.pop_back();
    if (freed) freed(this);
  }
}

void TGLRenderPoint::BuildList(TRenderContextInfo& rci) {
  // By index: a callback may register another one meanwhile.
  for (size_t i = 0; i < FCallBacks.size(); ++i) {
    // A copy, since a registration made during the call can reallocate the vector and destroy the
    // function being run. The size is read again each round, so a callback added meanwhile runs in
    // this same pass.
    const TDirectRenderEvent callBack = FCallBacks[i];
    if (callBack) callBack(this, rci);
  }
}

// ---- TGLProxyObject ---------------------------------------------------------------------

TGLProxyObject::TGLProxyObject(TComponent* AOwner) : TGLBaseSceneObject(AOwner) {}

TGLProxyObject::~TGLProxyObject() {
  // Withdrawn so that the master does not later notify a destroyed proxy. The field is cleared
  // directly, without the structure change that SetMasterObject would signal.
  if (FMasterObject != nullptr) FMasterObject->RemoveFreeNotification(this);
  FMasterObject = nullptr;
}

const TGLSceneObjectClass& TGLProxyObject::StaticClass() {
  static const TGLSceneObjectClass info("TGLProxyObject", &TGLBaseSceneObject::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLProxyObject>);
  return info;
}

void TGLProxyObject::SetMasterObject(TGLBaseSceneObject* Value) {
  if (Value == FMasterObject) return;
  if (FMasterObject != nullptr) FMasterObject->RemoveFreeNotification(this);
  FMasterObject = Value;
  if (FMasterObject != nullptr) FMasterObject->FreeNotification(this);
  StructureChanged();
}

void TGLProxyObject::SetProxyOptions(TGLProxyObjectOptions Value) {
  if (Value == FProxyOptions) return;
  FProxyOptions = Value;
  StructureChanged();
}

void TGLProxyObject::Assign(TObject* Source) {
  if (auto* source = dynamic_cast<TGLProxyObject*>(Source); source != nullptr && source != this)
    SetMasterObject(source->FMasterObject);
  TGLBaseSceneObject::Assign(Source);
}

void TGLProxyObject::Notification(TComponent* AComponent, TOperation Operation) {
  // Using the virtual setter lets a derived class's override see the loss of the master too.
  if (Operation == opRemove && AComponent != nullptr && AComponent == FMasterObject) SetMasterObject(nullptr);
  TGLBaseSceneObject::Notification(AComponent, Operation);
}

void TGLProxyObject::DoRender(TRenderContextInfo& ARci, bool ARenderSelf, bool ARenderChildren) {
  if (FRendering) return;
  // The destructor resets the flag on exceptions as well; otherwise one failed render would stop
  // the proxy from drawing ever again.
  struct TGuard {
    bool& flag;
    explicit TGuard(bool& f) : flag(f) { flag = true; }
    ~TGuard() { flag = false; }
    TGuard(const TGuard&) = delete;
    TGuard& operator=(const TGuard&) = delete;
  } guard(FRendering);

  if (FMasterObject != nullptr && FProxyOptions.Contains(pooObjects)) {
    // The previous value is restored rather than false, because this proxy may itself be drawn
    // inside another proxy's master.
    const bool savedProxySubObject = ARci.proxySubObject;
    ARci.proxySubObject = true;
    try {
      if (FProxyOptions.Contains(pooTransformation)) {
        TGLTransformation& transformation = ARci.PipelineTransformation != nullptr
                                                ? *ARci.PipelineTransformation
                                                : RequireCurrentContext()->PipelineTransformation();
        TMatrix4f model;
        // With row vectors the left factor applies first: the master's own placement, then the
        // proxy's. Without rotation or scaling, a master at x = 1 drawn by a parentless proxy at x
        // = 10 appears at x = 11.
        MultiplyMatrices(*FMasterObject->MatrixAsAddress(), transformation.ModelMatrix(), model);
        transformation.SetModelMatrix(model);
      }
      // The master's children depend on its own count, not on ARenderChildren, which governs just
      // the proxy's children below.
      FMasterObject->DoRender(ARci, ARenderSelf, FMasterObject->Count() > 0);
    } catch (...) {
      ARci.proxySubObject = savedProxySubObject;
      throw;
    }
    ARci.proxySubObject = savedProxySubObject;
  }
  if (ARenderChildren && Count() > 0) RenderChildren(0, Count() - 1, ARci);
  if (FMasterObject != nullptr && FProxyOptions.Contains(pooEffects) && FMasterObject->Effects()->Count() > 0)
    FMasterObject->Effects()->RenderPostEffects(ARci);
  ClearStructureChanged();
}

TVector4f TGLProxyObject::AxisAlignedDimensionsUnscaled() {
  if (FMasterObject == nullptr) return TGLBaseSceneObject::AxisAlignedDimensionsUnscaled();
  return FMasterObject->AxisAlignedDimensionsUnscaled();
}

TVector4f TGLProxyObject::AxisAlignedDimensions() {
  if (FMasterObject == nullptr) return TGLBaseSceneObject::AxisAlignedDimensions();
  TVector4f dims = FMasterObject->AxisAlignedDimensionsUnscaled();
  // For a master of extent 1 with scale 2 and a proxy with scale 3, the result is 2 with
  // pooTransformation and 3 without it.
  const TGLCoordinates3* scale = FProxyOptions.Contains(pooTransformation) ? FMasterObject->Scale() : Scale();
  MultiplyHmgVectorComponents(dims, scale->AsVector());
  return dims;
}

TVector4f TGLProxyObject::BarycenterAbsolutePosition() {
  if (FMasterObject == nullptr) return TGLBaseSceneObject::BarycenterAbsolutePosition();
  // W is 0 because this is a displacement, not a point. A master at (5, 0, 0) with its barycentre
  // at (5, 1, 0) gives (0, 1, 0), so a parentless proxy at (10, 0, 0) reports (10, 1, 0).
  const TVector4f offset =
      sv::WithW(sv::Sub(FMasterObject->BarycenterAbsolutePosition(), FMasterObject->AbsolutePosition()), 0);
  // The proxy is moved for a moment so that AbsolutePosition does the conversion. The opposite
  // translation must follow on every path, or the proxy would stay displaced.
  FPosition->Translate(offset);
  const TVector4f result = AbsolutePosition();
  FPosition->Translate(sv::Scaled(offset, -1));
  return result;
}

bool TGLProxyObject::RayCastIntersect(const TVector4f& rayStart, const TVector4f& rayVector,
                                      TVector4f* intersectPoint, TVector4f* intersectNormal) {
  if (FMasterObject == nullptr) return false;
  // Reading the ray in the proxy's local space and placing it in the master's lets the master test
  // it where it really stands. With the proxy at (10, 0, 0) and the master at the origin, both
  // unrotated and unscaled, a start of (10, 0, 5) becomes (0, 0, 5).
  const TVector4f start = FMasterObject->LocalToAbsolute(AbsoluteToLocal(rayStart));
  // Differing scales change the vector's length, so it is brought back to unit length.
  const TVector4f vector = sv::Normalized(FMasterObject->LocalToAbsolute(AbsoluteToLocal(rayVector)));
  // Locals receive the hit because the caller may pass null for either output; on a miss the
  // caller's variables stay untouched.
  TVector4f point{}, normal{};
  if (!FMasterObject->RayCastIntersect(start, vector, &point, &normal)) return false;
  if (intersectPoint != nullptr) *intersectPoint = LocalToAbsolute(FMasterObject->AbsoluteToLocal(point));
  if (intersectNormal != nullptr) *intersectNormal = LocalToAbsolute(FMasterObject->AbsoluteToLocal(normal));
  return true;
}

std::unique_ptr<TGLSilhouette> TGLProxyObject::GenerateSilhouette(
    const TGLSilhouetteParameters& silhouetteParameters) {
  if (FMasterObject == nullptr) return nullptr;
  return FMasterObject->GenerateSilhouette(silhouetteParameters);
}
