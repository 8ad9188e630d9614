/*
 * Implements what a scene object carries besides its children: behaviour and effect items, and the
 * two collections that hold them. The owner is checked once in a collection's constructor and kept
 * as a plain pointer, which the items later reach through their collection. Time steps enter
 * through a collection's DoProgress and go to its items in index order. When an item is stored,
 * every class level calls its parent first and then adds its own version integer, so reading has
 * to follow the same order.
 */
#include "scene3d/behaviours.h"

#include "platform/rtl/assertions.h"
#include "scene3d/base_scene_object.h"

namespace behaviours_unit {

constexpr const char* kUnit = "scene";

[[noreturn]] void Refuse(int line) { RaiseAssertion("Assertion failure", kUnit, line); }

// The cast gives null both for a null owner and for an object of another class, so the two are
// refused alike. It runs in the member initialisers of the collections, which is why FOwnerObject
// can be used later without a check.
TGLBaseSceneObject* RequireSceneObject(TObject* aOwner, int line) {
  auto* object = dynamic_cast<TGLBaseSceneObject*>(aOwner);
  if (object == nullptr) Refuse(line);
  return object;
}

// An owner path of "Cube1" and the suffix ".Effects" give "Cube1.Effects".
QString OwnerNamePath(const TXCollection& collection, TGLBaseSceneObject* owner, const char* suffix) {
  const QString path = NamePathOf(owner);
  if (path.isEmpty()) return collection.ClassName();
  return path + QLatin1String(suffix);
}

}  // namespace behaviours_unit

// ---- Items -------------------------------------------------------------------------

const TXCollectionItemClass& TGLBaseBehaviour::StaticClass() {
  // Built on the first call, which also builds the parent's info through its own StaticClass, so
  // no start-up order between source files matters.
  static const TXCollectionItemClass info("TGLBaseBehaviour", &TXCollectionItem::StaticClass(),
                                          &TXCollectionItemClass::Construct<TGLBaseBehaviour>);
  return info;
}

void TGLBaseBehaviour::WriteToFiler(TWriter& writer) {
  TXCollectionItem::WriteToFiler(writer);
  writer.WriteInteger(0);
}

void TGLBaseBehaviour::ReadFromFiler(TReader& reader) {
  // An item without an owner is read like one of a version 0 archive. Reading a header that is not
  // there would consume the level integer and shift everything read after it.
  if (Owner() != nullptr && Owner()->archiveVersion() > 0) TXCollectionItem::ReadFromFiler(reader);
  if (reader.ReadInteger() != 0) behaviours_unit::Refuse(__LINE__);
}

// The two collections have OwnerObject each for itself, not in a shared base, so both types are
// tried. An item in any other collection gets null.
TGLBaseSceneObject* TGLBaseBehaviour::OwnerBaseSceneObject() const {
  if (auto* behaviours = dynamic_cast<TGLBehaviours*>(Owner())) return behaviours->OwnerObject();
  if (auto* effects = dynamic_cast<TGLObjectEffects*>(Owner())) return effects->OwnerObject();
  return nullptr;
}

const TXCollectionItemClass& TGLBehaviour::StaticClass() {
  static const TXCollectionItemClass info("TGLBehaviour", &TGLBaseBehaviour::StaticClass(),
                                          &TXCollectionItemClass::Construct<TGLBehaviour>);
  return info;
}

const TXCollectionItemClass& TGLObjectEffect::StaticClass() {
  static const TXCollectionItemClass info("TGLObjectEffect", &TGLBaseBehaviour::StaticClass(),
                                          &TXCollectionItemClass::Construct<TGLObjectEffect>);
  return info;
}

void TGLObjectEffect::WriteToFiler(TWriter& writer) {
  TGLBaseBehaviour::WriteToFiler(writer);
  writer.WriteInteger(0);
}

void TGLObjectEffect::ReadFromFiler(TReader& reader) {
  // In a version 0 archive the behaviour level is skipped as a whole, so an effect reads one
  // integer there; in later ones it reads the header and two integers.
  if (Owner() != nullptr && Owner()->archiveVersion() > 0) TGLBaseBehaviour::ReadFromFiler(reader);
  if (reader.ReadInteger() != 0) behaviours_unit::Refuse(__LINE__);
}

// ---- TGLBehaviours -------------------------------------------------------------------

TGLBehaviours::TGLBehaviours(TObject* aOwner)
    : TXCollection(nullptr), FOwnerObject(behaviours_unit::RequireSceneObject(aOwner, __LINE__)) {}

const TXCollectionClass& TGLBehaviours::StaticClass() {
  static const TXCollectionClass info("TGLBehaviours", &TXCollection::StaticClass(), nullptr);
  return info;
}

TObject* TGLBehaviours::GetOwner() const { return FOwnerObject; }

// The inherited check still has to agree, so this only narrows what is accepted.
bool TGLBehaviours::CanAdd(const TXCollectionItemClass& aClass) const {
  return !aClass.InheritsFrom(&TGLObjectEffect::StaticClass()) && TXCollection::CanAdd(aClass);
}

QString TGLBehaviours::GetNamePath() const {
  return behaviours_unit::OwnerNamePath(*this, FOwnerObject, ".Behaviours");
}

// The previous flag is put back, not simply cleared, so a nested call cannot end the outer one's
// assigning state. The same happens when copying throws.
void TGLBehaviours::Assign(TPersistent* Source) {
  const bool wasAssigning = FAssigning;
  FAssigning = true;
  try {
    TXCollection::Assign(Source);
  } catch (...) {
    FAssigning = wasAssigning;
    throw;
  }
  FAssigning = wasAssigning;
}

// Null when the item is not a TGLBehaviour, for instance a plain TGLBaseBehaviour.
TGLBehaviour* TGLBehaviours::GetBehaviour(int32_t index) const { return dynamic_cast<TGLBehaviour*>(Items(index)); }

void TGLBehaviours::DoProgress(const TProgressTimes& progressTime) {
  // Count is read again on each pass, so the loop stays in range when an item changes the
  // collection during its step.
  for (int32_t i = 0; i < Count(); ++i)
    if (auto* item = dynamic_cast<TGLBaseBehaviour*>(Items(i))) item->DoProgress(progressTime);
}

// ---- TGLObjectEffects ----------------------------------------------------------------

TGLObjectEffects::TGLObjectEffects(TObject* aOwner)
    : TXCollection(nullptr), FOwnerObject(behaviours_unit::RequireSceneObject(aOwner, __LINE__)) {}

const TXCollectionClass& TGLObjectEffects::StaticClass() {
  static const TXCollectionClass info("TGLObjectEffects", &TXCollection::StaticClass(), nullptr);
  return info;
}

TObject* TGLObjectEffects::GetOwner() const { return FOwnerObject; }

bool TGLObjectEffects::CanAdd(const TXCollectionItemClass& aClass) const {
  return aClass.InheritsFrom(&TGLObjectEffect::StaticClass()) && TXCollection::CanAdd(aClass);
}

QString TGLObjectEffects::GetNamePath() const {
  return behaviours_unit::OwnerNamePath(*this, FOwnerObject, ".Effects");
}

TGLObjectEffect* TGLObjectEffects::GetEffect(int32_t index) const {
  return dynamic_cast<TGLObjectEffect*>(Items(index));
}

void TGLObjectEffects::DoProgress(const TProgressTimes& progressTime) {
  for (int32_t i = 0; i < Count(); ++i)
    if (auto* item = dynamic_cast<TGLBaseBehaviour*>(Items(i))) item->DoProgress(progressTime);
}

// No effect class of this system draws before or after its object, so the
// hooks have nothing to call yet.
void TGLObjectEffects::RenderPreEffects(TRenderContextInfo& /*rci*/) {}

void TGLObjectEffects::RenderPostEffects(TRenderContextInfo& /*rci*/) {}
