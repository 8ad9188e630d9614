/*
 * Implements a scene node: its place in a tree, the marks that say which cached results are out of
 * date, and the copying and streaming of its extras. Moves between parents go through Remove,
 * AddChild and Insert, which keep child list, parent pointer, stage and lights in agreement. A
 * moved node sends stale matrix marks down to its descendants and stale box marks up to its
 * ancestors, then reports to the stage through NotifyChange. BeginUpdate and EndUpdate hold a
 * node's reports back, and a node being loaded sends none.
 */
#include "scene3d/base_scene_object.h"

#include "engine3d/component_streams.h"
#include "engine3d/gl_context_handle.h"
#include "engine3d/gl_utils.h"
#include "platform/rtl/assertions.h"
#include "platform/rtl/sys_utils.h"
#include "scene3d/behaviours.h"
#include "scene3d/stage.h"

#include <algorithm>
#include <iterator>

namespace base_scene_object {

constexpr const char* kUnit = "scene";

uint64_t g_staleMarkVisits = 0;

// Eight corners (0, 0, 0, 1): the box of nothing.
THmgBoundingBox NullBoundingBox() {
  THmgBoundingBox box;
  for (TVector4f& corner : box.BBox) corner = NullHmgPoint;
  return box;
}

bool IsNullBoundingBox(const THmgBoundingBox& box) { return BoundingBoxesEqual(box, NullBoundingBox()); }

}  // namespace base_scene_object

using base_scene_object::kUnit;

// ---- Construction and class --------------------------------------------------------

TGLBaseSceneObject::TGLBaseSceneObject(TComponent* AOwner)
    : TGLCoordinatesUpdateAbleComponent(AOwner),
      FLocalMatrix(std::make_unique<TMatrix4f>(IdentityHmgMatrix)),
      FPosition(std::make_unique<TGLCoordinates3>(this, NullHmgPoint, CsPoint)),
      FDirection(std::make_unique<TGLCoordinates3>(this, ZHmgVector, CsVector)),
      FUp(std::make_unique<TGLCoordinates3>(this, YHmgVector, CsVector)),
      FScaling(std::make_unique<TGLCoordinates3>(this, XYZHmgVector, CsVector)),
      FChanges{ocTransformation, ocAbsoluteMatrix, ocInvAbsoluteMatrix, ocStructure},
      FBBChanges{oBBcChild, oBBcStructure},
      FBoundingBoxPersonalUnscaled(base_scene_object::NullBoundingBox()),
      FBoundingBoxOfChildren(base_scene_object::NullBoundingBox()),
      FBoundingBoxIncludingChildren(base_scene_object::NullBoundingBox()),
      FRotation(std::make_unique<TGLCoordinates3>(this, NullHmgVector, CsVector)) {}

// The parent is also the owner here, unlike in AddNewChild, which gives the new node this node's
// owner.
TGLBaseSceneObject* TGLBaseSceneObject::CreateAsChild(TGLBaseSceneObject* aParentOwner) {
  auto* object = new TGLBaseSceneObject(aParentOwner);
  aParentOwner->AddChild(object);
  return object;
}

// Cameras go first, while the node still has its place in the tree. Leaving the parent comes
// before DeleteChildren, so the parent's list no longer points here and the box marks set while
// the children go have no parent to climb to.
TGLBaseSceneObject::~TGLBaseSceneObject() {
  FreeChildCameras();
  FLocalMatrix.reset();
  FAbsoluteBlock.reset();
  FAbsoluteMatrix = nullptr;
  FInvAbsoluteMatrix = nullptr;
  FGLObjectEffects.reset();
  FGLBehaviours.reset();
  FListHandle.reset();
  if (FParent != nullptr) FParent->Remove(this, false);
  DeleteChildren();
  FChildren.reset();
  FPosition.reset();
  FDirection.reset();
  FUp.reset();
  FScaling.reset();
  FRotation.reset();
}

const TGLSceneObjectClass& TGLBaseSceneObject::StaticClass() {
  static const TGLSceneObjectClass info("TGLBaseSceneObject", nullptr,
                                        &TGLSceneObjectClass::Construct<TGLBaseSceneObject>);
  return info;
}

uint64_t TGLBaseSceneObject::MarkMatricesStaleVisits() { return base_scene_object::g_staleMarkVisits; }

// ---- Hierarchy ------------------------------------------------------------------------

bool TGLBaseSceneObject::IsSelfOrAncestorOf(const TGLBaseSceneObject* aNode) const {
  for (const TGLBaseSceneObject* node = aNode; node != nullptr; node = node->FParent)
    if (node == this) return true;
  return false;
}

void TGLBaseSceneObject::AddChild(TGLBaseSceneObject* AChild) {
  // Adding a node below itself would close the parent chain into a loop that IsSelfOrAncestorOf
  // and the upward marking could not leave.
  if (AChild == nullptr || AChild->IsSelfOrAncestorOf(this)) RaiseAssertion("Assertion failure", kUnit, __LINE__);
  // A node sits in one child list only.
  if (AChild->FParent != nullptr) AChild->FParent->Remove(AChild, false);
  if (TGLStage* scene = Scene()) scene->AddLights(AChild);
  if (!FChildren) FChildren = std::make_unique<std::vector<TGLBaseSceneObject*>>();
  FChildren->push_back(AChild);
  AChild->FParent = this;
  // Remove leaves the child's old stage in place, so a move within one stage finds it unchanged
  // here and keeps the list handles.
  AChild->AttachScene(Scene());
  TransformationChanged();
  AChild->TransformationChanged();
  AChild->NotifyAddedToParent();
  SetBBChanges(FBBChanges | oBBcChild);
}

TGLBaseSceneObject* TGLBaseSceneObject::AddNewChild(const TGLSceneObjectClass& AChild) {
  TGLBaseSceneObject* object = AChild.Create(Owner());
  AddChild(object);
  return object;
}

TGLBaseSceneObject* TGLBaseSceneObject::AddNewChildFirst(const TGLSceneObjectClass& AChild) {
  TGLBaseSceneObject* object = AChild.Create(Owner());
  Insert(0, object);
  return object;
}

void TGLBaseSceneObject::Insert(int32_t AIndex, TGLBaseSceneObject* AChild) {
  if (AChild == nullptr || AChild->IsSelfOrAncestorOf(this)) RaiseAssertion("Assertion failure", kUnit, __LINE__);
  // AIndex counts positions after the child has left its old place. With A, B, C and A being
  // moved, two remain, so 2 is the highest index and gives B, C, A. Testing it before the removal
  // means a bad index leaves the tree untouched.
  const int32_t countAfterRemoval = Count() - (AChild->FParent == this ? 1 : 0);
  if (AIndex < 0 || AIndex > countAfterRemoval) RaiseAssertion("List index out of bounds", kUnit, __LINE__);
  if (!FChildren) FChildren = std::make_unique<std::vector<TGLBaseSceneObject*>>();
  if (AChild->FParent != nullptr) AChild->FParent->Remove(AChild, false);
  FChildren->insert(FChildren->begin() + AIndex, AChild);
  AChild->FParent = this;
  if (AChild->Scene() != Scene()) AChild->DestroyHandles();
  AChild->AttachScene(Scene());
  if (TGLStage* scene = Scene()) scene->AddLights(AChild);
  AChild->TransformationChanged();
  AChild->NotifyAddedToParent();
  SetBBChanges(FBBChanges | oBBcChild);
}

// Takes the child out without freeing it; a node that is no child of this one is ignored. The
// child keeps its stage, which MoveTo clears for a move to no parent. With keepChildren its own
// children move up to this node, except sub-components, which stay with it.
void TGLBaseSceneObject::Remove(TGLBaseSceneObject* aChild, bool keepChildren) {
  if (!FChildren || aChild == nullptr || aChild->FParent != this) return;
  if (TGLStage* scene = Scene()) scene->RemoveLights(aChild);
  // An owned child would be freed along with this node, so ownership ends with the link.
  if (aChild->Owner() == this) RemoveComponent(aChild);
  FChildren->erase(std::find(FChildren->begin(), FChildren->end(), aChild));
  aChild->FParent = nullptr;
  // Its absolute matrices were those under this node.
  aChild->MarkMatricesStale();
  SetBBChanges(FBBChanges | oBBcChild);
  if (!keepChildren) {
    NotifyChange(this);
    return;
  }
  BeginUpdate();
  try {
    // MoveTo shortens the list being walked, so the loop runs from the end. The grandchildren are
    // therefore appended in reverse: 0, 1, 2 arrive as 2, 1, 0.
    for (int32_t i = aChild->Count() - 1; i >= 0; --i) {
      TGLBaseSceneObject* grandChild = aChild->Children(i);
      if (!grandChild->HasComponentStyle(csSubComponent)) grandChild->MoveTo(this);
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TGLBaseSceneObject::MoveTo(TGLBaseSceneObject* newParent) {
  if (newParent == FParent) return;
  if (newParent != nullptr && IsSelfOrAncestorOf(newParent)) RaiseAssertion("Assertion failure", kUnit, __LINE__);
  if (FParent != nullptr) FParent->Remove(this, false);
  if (newParent != nullptr)
    newParent->AddChild(this);
  else
    AttachScene(nullptr);
}

void TGLBaseSceneObject::DeleteChildren() {
  FreeChildCameras();
  if (TGLStage* scene = Scene()) scene->RemoveLights(this);
  if (FChildren) {
    // Each child is unlinked before it is freed, so its destructor finds no parent and does not
    // call Remove on the list being emptied. Reading the end of the list afresh each time
    // tolerates children that vanish along with another.
    while (!FChildren->empty()) {
      TGLBaseSceneObject* child = FChildren->back();
      FChildren->pop_back();
      child->FParent = nullptr;
      child->Free();
    }
  }
  SetBBChanges(FBBChanges | oBBcChild);
}

// Frees the cameras in the whole subtree while the ordinary nodes below them survive by moving up
// a level. The recursion comes first, so what Remove lifts out of a camera holds no camera any
// more and may be appended behind the loop's position unvisited.
void TGLBaseSceneObject::FreeChildCameras() {
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (i >= Count()) continue;
    TGLBaseSceneObject* child = Children(i);
    child->FreeChildCameras();
    if (dynamic_cast<IGLSceneCamera*>(child) != nullptr) {
      Remove(child, true);
      child->Free();
    }
  }
}

// Without a child list any index gives null; with one, an index outside it throws, a negative one
// included, since the cast makes it huge.
TGLBaseSceneObject* TGLBaseSceneObject::Children(int32_t Index) const {
  if (!FChildren) return nullptr;
  return FChildren->at(static_cast<size_t>(Index));
}

int32_t TGLBaseSceneObject::IndexOfChild(const TGLBaseSceneObject* aChild) const {
  if (!FChildren) return -1;
  const auto it = std::find(FChildren->begin(), FChildren->end(), aChild);
  return it == FChildren->end() ? -1 : static_cast<int32_t>(it - FChildren->begin());
}

bool TGLBaseSceneObject::HasSubChildren() const {
  if (!FChildren) return false;
  return std::any_of(FChildren->begin(), FChildren->end(),
                     [](const TGLBaseSceneObject* c) { return c->HasComponentStyle(csSubComponent); });
}

void TGLBaseSceneObject::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* /*Root*/) const {
  if (!FChildren) return;
  for (TGLBaseSceneObject* child : *FChildren)
    if (!child->HasComponentStyle(csSubComponent)) Proc(child);
}

int32_t TGLBaseSceneObject::Index() const { return FParent != nullptr ? FParent->IndexOfChild(this) : -1; }

// The value is the position the node ends up at, since Insert counts without it: in A, B, C, D,
// moving B to 3 first leaves A, C, D and then gives A, C, D, B. Out-of-range values are clamped,
// and the stage's update bracket spans both steps.
void TGLBaseSceneObject::SetIndex(int32_t aValue) {
  if (FParent == nullptr) return;
  TGLBaseSceneObject* parent = FParent;
  aValue = std::clamp(aValue, 0, parent->Count() - 1);
  if (aValue == Index()) return;
  TGLStage* scene = Scene();
  if (scene != nullptr) scene->BeginUpdate();
  try {
    parent->Remove(this, false);
    parent->Insert(aValue, this);
  } catch (...) {
    if (scene != nullptr) scene->EndUpdate();
    throw;
  }
  if (scene != nullptr) scene->EndUpdate();
}

// Names compare without regard to case. Unless ownChildrenOnly is set, a match deeper down wins
// over a direct child: a direct child Lamp is returned only when no subtree holds another lamp.
TGLBaseSceneObject* TGLBaseSceneObject::FindChild(const QString& aName, bool ownChildrenOnly) const {
  if (!FChildren) return nullptr;
  TGLBaseSceneObject* direct = nullptr;
  for (TGLBaseSceneObject* child : *FChildren) {
    if (child->Name().compare(aName, Qt::CaseInsensitive) == 0) {
      direct = child;
      break;
    }
  }
  if (ownChildrenOnly) return direct;
  for (TGLBaseSceneObject* child : *FChildren)
    if (TGLBaseSceneObject* deeper = child->FindChild(aName, false)) return deeper;
  return direct;
}

// The list is made for the first child and then kept even when empty, so this fails only for a
// node that never had one. The caller passes its own line, so that the assertion points there.
void TGLBaseSceneObject::RequireChildList(int line) const {
  if (!FChildren) RaiseAssertion("No children found!", kUnit, line);
}

void TGLBaseSceneObject::ExchangeChildrenSafe(int32_t anIndex1, int32_t anIndex2) {
  if (anIndex1 != anIndex2 && anIndex1 >= 0 && anIndex1 < Count() && anIndex2 >= 0 && anIndex2 < Count())
    ExchangeChildren(anIndex1, anIndex2);
}

void TGLBaseSceneObject::ExchangeChildren(int32_t anIndex1, int32_t anIndex2) {
  RequireChildList(__LINE__);
  std::swap(FChildren->at(static_cast<size_t>(anIndex1)), FChildren->at(static_cast<size_t>(anIndex2)));
  NotifyChange(this);
}

void TGLBaseSceneObject::MoveChildUp(int32_t anIndex) {
  RequireChildList(__LINE__);
  if (anIndex > 0) ExchangeChildren(anIndex, anIndex - 1);
}

void TGLBaseSceneObject::MoveChildDown(int32_t anIndex) {
  RequireChildList(__LINE__);
  if (anIndex < Count() - 1) ExchangeChildren(anIndex, anIndex + 1);
}

void TGLBaseSceneObject::MoveChildFirst(int32_t anIndex) {
  RequireChildList(__LINE__);
  if (anIndex == 0) return;
  // at() checks the index before the unchecked iterator arithmetic below.
  TGLBaseSceneObject* child = FChildren->at(static_cast<size_t>(anIndex));
  FChildren->erase(FChildren->begin() + anIndex);
  FChildren->insert(FChildren->begin(), child);
  NotifyChange(this);
}

void TGLBaseSceneObject::MoveChildLast(int32_t anIndex) {
  RequireChildList(__LINE__);
  if (anIndex == Count() - 1) return;
  TGLBaseSceneObject* child = FChildren->at(static_cast<size_t>(anIndex));
  FChildren->erase(FChildren->begin() + anIndex);
  FChildren->push_back(child);
  NotifyChange(this);
}

void TGLBaseSceneObject::MoveUp() {
  if (FParent != nullptr) FParent->MoveChildUp(Index());
}
void TGLBaseSceneObject::MoveDown() {
  if (FParent != nullptr) FParent->MoveChildDown(Index());
}
void TGLBaseSceneObject::MoveFirst() {
  if (FParent != nullptr) FParent->MoveChildFirst(Index());
}
void TGLBaseSceneObject::MoveLast() {
  if (FParent != nullptr) FParent->MoveChildLast(Index());
}

void TGLBaseSceneObject::NotifyAddedToParent() {
  if (OnAddedToParent) OnAddedToParent(this);
}

// A node directly under the root names the stage as its parent; SetParentComponent turns the stage
// back into its Objects().
TComponent* TGLBaseSceneObject::GetParentComponent() const {
  if (dynamic_cast<TGLStageRootObject*>(FParent) != nullptr) return Scene();
  return FParent;
}

void TGLBaseSceneObject::SetParentComponent(TComponent* Value) {
  TGLBaseSceneObject* newParent = nullptr;
  if (auto* scene = dynamic_cast<TGLStage*>(Value))
    newParent = scene->Objects();
  else if (auto* object = dynamic_cast<TGLBaseSceneObject*>(Value))
    newParent = object;
  if (newParent != FParent) MoveTo(newParent);
}

// A node can outlive its stage. The token expires with the stage, so code must ask here and not
// use FScene, which may then dangle.
TGLStage* TGLBaseSceneObject::Scene() const { return FSceneAlive.expired() ? nullptr : FScene; }

void TGLBaseSceneObject::SetSceneDirect(TGLStage* aScene) {
  FScene = aScene;
  FSceneAlive = aScene != nullptr ? aScene->AliveToken() : std::weak_ptr<void>();
}

// An equal stage ends the walk at once, which relies on a subtree sharing one stage. The handle is
// freed while the old stage is still set.
void TGLBaseSceneObject::AttachScene(TGLStage* newScene) {
  if (newScene == Scene()) return;
  if (Scene() != nullptr) DestroyHandle();
  SetSceneDirect(newScene);
  if (FChildren)
    for (TGLBaseSceneObject* child : *FChildren) child->AttachScene(newScene);
}

void TGLBaseSceneObject::DestroyHandle() {
  if (FListHandle) FListHandle->DestroyHandle();
}

void TGLBaseSceneObject::DestroyHandles() {
  if (FChildren)
    for (TGLBaseSceneObject* child : *FChildren) child->DestroyHandles();
  DestroyHandle();
}

// ---- Changes and update brackets ---------------------------------------------------

void TGLBaseSceneObject::MarkMatricesStale() {
  // Both marks set means that the whole subtree is marked as well, so repeated changes cost next
  // to nothing. Code that clears the marks must keep this true by clearing an ancestor's before a
  // descendant's; otherwise the walk would stop above a node with outdated matrices.
  if (FChanges.Contains(ocAbsoluteMatrix) && FChanges.Contains(ocInvAbsoluteMatrix)) return;
  ++base_scene_object::g_staleMarkVisits;
  FChanges.Include(ocAbsoluteMatrix).Include(ocInvAbsoluteMatrix);
  if (FChildren)
    for (TGLBaseSceneObject* child : *FChildren) child->MarkMatricesStale();
}

void TGLBaseSceneObject::TransformationChanged() {
  if (FChanges.Contains(ocTransformation)) return;
  FChanges.Include(ocTransformation);
  MarkMatricesStale();
  // The parent's children box holds this node in its old place.
  if (FParent != nullptr) FParent->SetBBChanges(FParent->FBBChanges | oBBcChild);
  if (!IsLoading()) NotifyChange(this);
}

// Reports only the first change until ClearStructureChanged, except for osDirectDraw nodes, which
// report every one.
void TGLBaseSceneObject::StructureChanged() {
  if (!FChanges.Contains(ocStructure)) {
    FChanges.Include(ocStructure);
    NotifyChange(this);
  } else if (FObjectStyle.Contains(osDirectDraw)) {
    NotifyChange(this);
  }
}

void TGLBaseSceneObject::ClearStructureChanged() {
  FChanges.Exclude(ocStructure);
  // A new structure can have a new extent, so the box is marked for recalculation as the structure
  // mark goes.
  SetBBChanges(FBBChanges | oBBcStructure);
}

void TGLBaseSceneObject::SetBBChanges(TObjectBBChanges Value) {
  // Climbing ends at the first ancestor that already has oBBcChild, on the rule that its own
  // ancestors have it too. A parent's mark must therefore not be cleared while a child still has
  // one.
  if (Value == FBBChanges) return;
  FBBChanges = Value;
  if (FParent != nullptr) FParent->SetBBChanges(FParent->FBBChanges | oBBcChild);
}

void TGLBaseSceneObject::NotifyChange(TObject* /*Sender*/) {
  TGLStage* scene = Scene();
  // The stage is told of this node, whatever the sender. A report suppressed here is dropped, not
  // queued; EndUpdate makes up for it with a single one.
  if (scene != nullptr && !IsUpdating()) scene->NotifyChange(this);
}

void TGLBaseSceneObject::BeginUpdate() { ++FUpdateCount; }

// Brackets nest: after two BeginUpdate calls only the second EndUpdate reports, and it does so
// even if nothing changed.
void TGLBaseSceneObject::EndUpdate() {
  if (FUpdateCount < 1) RaiseAssertion("Unbalanced Begin/EndUpdate", kUnit, __LINE__);
  --FUpdateCount;
  if (FUpdateCount == 0) NotifyChange(this);
}

bool TGLBaseSceneObject::IsUpdating() const { return FUpdateCount > 0 || IsLoading(); }

void TGLBaseSceneObject::DoProgress(const TProgressTimes& progressTime) {
  // Backwards, so a child that removes itself during its step does not shift those still to come.
  // Children advance before this node's behaviours, effects and event.
  for (int32_t i = Count() - 1; i >= 0; --i) Children(i)->DoProgress(progressTime);
  if (FGLBehaviours) FGLBehaviours->DoProgress(progressTime);
  if (FGLObjectEffects) FGLObjectEffects->DoProgress(progressTime);
  if (OnProgress) OnProgress(this, progressTime.deltaTime, progressTime.newTime);
}

void TGLBaseSceneObject::Assign(TObject* Source) {
  auto* source = dynamic_cast<TGLBaseSceneObject*>(Source);
  if (source == nullptr) {
    QString sourceClass = QStringLiteral("nil");
    if (auto* persistent = dynamic_cast<TPersistent*>(Source)) sourceClass = persistent->ClassName();
    else if (Source != nullptr) sourceClass = QStringLiteral("TObject");
    RaiseAssignError(sourceClass, ClassName());
  }
  // Without this test DeleteChildren would destroy the children about to be copied.
  if (source == this) return;
  DestroyHandles();
  SetVisible(source->Visible());
  SetMatrix(source->Matrix());
  SetShowAxes(source->ShowAxes());
  SetObjectsSorting(source->ObjectsSorting());
  SetVisibilityCulling(source->VisibilityCulling());
  FRotation->Assign(source->FRotation.get());
  DeleteChildren();
  TGLStage* scene = Scene();
  if (scene != nullptr) scene->BeginUpdate();
  try {
    // Each copy has the class of its source and copies its own children through Assign in turn, so
    // the recursion rebuilds the subtree.
    for (int32_t i = 0; i < source->Count(); ++i) {
      TGLBaseSceneObject* sourceChild = source->Children(i);
      AddNewChild(sourceChild->ClassType())->Assign(sourceChild);
    }
  } catch (...) {
    if (scene != nullptr) scene->EndUpdate();
    throw;
  }
  if (scene != nullptr) scene->EndUpdate();
  OnProgress = source->OnProgress;
  // Tests the field, as Behaviours() on the source would create an empty collection there.
  if (source->FGLBehaviours) Behaviours()->Assign(source->FGLBehaviours.get());
  else FGLBehaviours.reset();
  if (source->FGLObjectEffects) Effects()->Assign(source->FGLObjectEffects.get());
  else FGLObjectEffects.reset();
  SetTag(source->Tag());
  FTagFloat = source->FTagFloat;
}

void TGLBaseSceneObject::Loaded() {
  // A position is a homogeneous point: with W at 0 a translation would not apply to it, so W is
  // restored whatever was loaded.
  FPosition->SetW(1);
  if (FGLBehaviours) FGLBehaviours->Loaded();
  if (FGLObjectEffects) FGLObjectEffects->Loaded();
}

// ---- Behaviours and effects ----------------------------------------------------------

TGLBehaviours* TGLBaseSceneObject::Behaviours() {
  if (!FGLBehaviours) FGLBehaviours = std::make_unique<TGLBehaviours>(this);
  return FGLBehaviours.get();
}

void TGLBaseSceneObject::SetBehaviours(TGLBehaviours* Value) { Behaviours()->Assign(Value); }

TGLObjectEffects* TGLBaseSceneObject::Effects() {
  if (!FGLObjectEffects) FGLObjectEffects = std::make_unique<TGLObjectEffects>(this);
  return FGLObjectEffects.get();
}

void TGLBaseSceneObject::SetEffects(TGLObjectEffects* Value) { Effects()->Assign(Value); }

TGLBehaviour* TGLBaseSceneObject::GetOrCreateBehaviour(const TXCollectionItemClass& aBehaviour) {
  return dynamic_cast<TGLBehaviour*>(Behaviours()->GetOrCreate(aBehaviour));
}

TGLBehaviour* TGLBaseSceneObject::AddNewBehaviour(const TXCollectionItemClass& aBehaviour) {
  if (!Behaviours()->CanAdd(aBehaviour)) RaiseAssertion("Assertion failure", kUnit, __LINE__);
  return dynamic_cast<TGLBehaviour*>(aBehaviour.Create(Behaviours()));
}

TGLObjectEffect* TGLBaseSceneObject::GetOrCreateEffect(const TXCollectionItemClass& anEffect) {
  return dynamic_cast<TGLObjectEffect*>(Effects()->GetOrCreate(anEffect));
}

TGLObjectEffect* TGLBaseSceneObject::AddNewEffect(const TXCollectionItemClass& anEffect) {
  if (!Effects()->CanAdd(anEffect)) RaiseAssertion("Assertion failure", kUnit, __LINE__);
  return dynamic_cast<TGLObjectEffect*>(anEffect.Create(Effects()));
}

// ---- Stored beside the published properties --------------------------------------------

namespace base_scene_object {

// The filers talk to persistent objects; a scene object is a component, so
// this stand-in hands its declarations on.
class TDefinedPropertiesOf : public TPersistent {
public:
  explicit TDefinedPropertiesOf(TGLBaseSceneObject& object) : object_(object) {}

protected:
  void DefineProperties(TFiler& Filer) override { object_.DefinePropertiesOn(Filer); }

private:
  TGLBaseSceneObject& object_;
};

// The collection archive read into a fresh collection, handed back only when
// the whole archive was read. The node counts as being read meanwhile, so
// items do not add companions of their own accord.
template <class TCollectionType>
std::unique_ptr<TCollectionType> ReadCollection(TGLBaseSceneObject& owner, TStream& stream) {
  auto collection = std::make_unique<TCollectionType>(&owner);
  // The earlier value is put back rather than false, as the node may itself be in the middle of
  // loading.
  const bool wasLoading = owner.IsLoading();
  owner.SetLoading(true);
  try {
    TReader reader(stream);
    collection->ReadFromFiler(reader);
  } catch (...) {
    owner.SetLoading(wasLoading);
    throw;
  }
  owner.SetLoading(wasLoading);
  return collection;
}

}  // namespace base_scene_object

void TGLBaseSceneObject::DefineProperties(TFiler& Filer) {
  // The last argument says whether there is anything to write; the writing function relies on it,
  // since it uses FGLBehaviours without a test. The property names are part of the stored format,
  // so renaming one cuts off existing data.
  Filer.DefineBinaryProperty(
      QStringLiteral("BehavioursData"),
      [this](TStream& stream) { FGLBehaviours = base_scene_object::ReadCollection<TGLBehaviours>(*this, stream); },
      [this](TStream& stream) {
        TWriter writer(stream);
        FGLBehaviours->WriteToFiler(writer);
      },
      FGLBehaviours && FGLBehaviours->Count() > 0);
  Filer.DefineBinaryProperty(
      QStringLiteral("EffectsData"),
      [this](TStream& stream) {
        FGLObjectEffects = base_scene_object::ReadCollection<TGLObjectEffects>(*this, stream);
      },
      [this](TStream& stream) {
        TWriter writer(stream);
        FGLObjectEffects->WriteToFiler(writer);
      },
      FGLObjectEffects && FGLObjectEffects->Count() > 0);
}

void TGLBaseSceneObject::WriteDefinedProperties(TWriter& Writer) {
  base_scene_object::TDefinedPropertiesOf proxy(*this);
  Writer.WriteDefinedProperties(proxy);
}

void TGLBaseSceneObject::ReadDefinedProperty(TReader& Reader) {
  base_scene_object::TDefinedPropertiesOf proxy(*this);
  Reader.ReadProperty(proxy);
}

void TGLBaseSceneObject::ShowSceneInformation(TObject* /*aSceneBuffer*/, bool /*Modal*/) {
  ShowInformationMessage(QStringLiteral("InfoForm not available."));
}

// ---- Properties ------------------------------------------------------------------

void TGLBaseSceneObject::SetVisible(bool aValue) {
  // An unchanged value sends no report. The setters below follow the same pattern and leave the
  // structure and box marks alone.
  if (FVisible == aValue) return;
  FVisible = aValue;
  NotifyChange(this);
}

void TGLBaseSceneObject::SetPickable(bool aValue) {
  if (FPickable == aValue) return;
  FPickable = aValue;
  NotifyChange(this);
}

void TGLBaseSceneObject::SetShowAxes(bool AValue) {
  if (FShowAxes == AValue) return;
  FShowAxes = AValue;
  NotifyChange(this);
}

void TGLBaseSceneObject::SetObjectsSorting(TGLObjectsSorting aValue) {
  if (FObjectsSorting == aValue) return;
  FObjectsSorting = aValue;
  NotifyChange(this);
}

// Only the stage is told; children keep their own culling setting.
void TGLBaseSceneObject::SetVisibilityCulling(TGLVisibilityCulling aValue) {
  if (FVisibilityCulling == aValue) return;
  FVisibilityCulling = aValue;
  NotifyChange(this);
}
