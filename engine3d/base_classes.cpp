/*
 * Carries change notices up the ownership chain: a changed object, component or collection calls
 * NotifyChange on its owner, which passes the notice on with itself as sender until an owner of
 * another kind ends the walk. Updatable objects hold notices back while their counter is above
 * zero. Interface queries are run-time casts, so a descendant that implements an interface is
 * found without registering it.
 */
#include "engine3d/base_classes.h"

#include "platform/rtl/assertions.h"

IGLNotifyAble* NotifyAbleOf(TObject* Object) { return dynamic_cast<IGLNotifyAble*>(Object); }

const TClassInfo& TGLInterfacedPersistent::StaticClass() {
  static const TClassInfo info("TGLInterfacedPersistent", &TPersistent::StaticClass());
  return info;
}

HRESULT TGLInterfacedPersistent::QueryInterface(const TGUID& IID, void*& Obj) {
  Obj = nullptr;
  // The cast comes before the conversion to void* because the interface part may lie at another
  // address than this.
  if (IID == IGLNotifyAble::IID) Obj = dynamic_cast<IGLNotifyAble*>(this);
  else if (IID == IGLProgessAble::IID) Obj = dynamic_cast<IGLProgessAble*>(this);
  return Obj != nullptr ? S_OK : E_NOINTERFACE;
}

const TClassInfo& TGLUpdateAbleObject::StaticClass() {
  static const TClassInfo info("TGLUpdateAbleObject", &TGLInterfacedPersistent::StaticClass());
  return info;
}

void TGLUpdateAbleObject::NotifyChange(TObject* /*Sender*/) {
  if (updating_ > 0) return;
  if (auto* object = dynamic_cast<TGLUpdateAbleObject*>(owner_)) object->NotifyChange(this);
  else if (auto* component = dynamic_cast<TGLUpdateAbleComponent*>(owner_)) component->NotifyChange(this);
  if (OnNotifyChange) OnNotifyChange(this);
}

void TGLUpdateAbleObject::EndUpdate() {
  if (updating_ <= 0) RaiseAssertion("Assertion failure", "base_classes", __LINE__);
  // The counter is already 0 when NotifyChange tests it, so the notice passes. After two
  // BeginUpdate calls the first EndUpdate leaves 1 and stays silent.
  if (--updating_ == 0) NotifyChange(this);
}

void TGLUpdateAbleComponent::NotifyChange(TObject* /*Sender*/) {
  if (auto* owner = dynamic_cast<TGLUpdateAbleComponent*>(Owner())) owner->NotifyChange(this);
}

TNotifyCollection::TNotifyCollection(TObject* AOwner, const TCollectionItemClass& ItemClass)
    : TOwnedCollection(AOwner, ItemClass) {
  // The handler holds a bare pointer, so the owner must outlive it; assigning another
  // OnNotifyChange cuts the owner off.
  if (auto* owner = dynamic_cast<TGLUpdateAbleComponent*>(AOwner))
    OnNotifyChange = [owner](TObject* Sender) { owner->NotifyChange(Sender); };
}

const TClassInfo& TNotifyCollection::StaticClass() {
  static const TClassInfo info("TNotifyCollection", &TOwnedCollection::StaticClass());
  return info;
}

void TNotifyCollection::Update(TCollectionItem* Item) {
  TOwnedCollection::Update(Item);
  if (OnNotifyChange) OnNotifyChange(this);
}
