/*
 * Implements run-time class references, polymorphic assignment and collections that own their
 * items. Each class has one static TClassInfo linked to its parent's, and the descent test and the
 * names in error texts rest on it. Joining and leaving a collection pass through InsertItem and
 * RemoveItem, which keep the item list and the item's back pointer in step, so deleting an item
 * also takes it out of its list. Changes are reported through Update, held back while the update
 * counter is above zero; a BeginUpdate therefore needs its EndUpdate, also when an exception
 * passes through.
 */
#include "engine3d/runtime_classes.h"

#include "platform/rtl/sys_utils.h"

#include <algorithm>

bool TClassInfo::InheritsFrom(const TClassInfo* ancestor) const {
  // Compares addresses, not names, which works because each StaticClass here keeps a single static
  // record; a null ancestor yields false.
  for (const TClassInfo* c = this; c != nullptr; c = c->parent_)
    if (c == ancestor) return true;
  return false;
}

// ---- TPersistent -----------------------------------------------------------------

const TClassInfo& TPersistent::StaticClass() {
  static const TClassInfo info("TPersistent", nullptr);
  return info;
}

void TPersistent::Assign(TPersistent* Source) {
  if (Source == nullptr) AssignError(nullptr);
  Source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* Dest) {
  if (Dest == nullptr) RaiseAssignError(ClassName(), QStringLiteral("nil"));
  // The destination raises the refusal, with this object as the source, so the text names both
  // classes in the right order.
  Dest->AssignError(this);
}

void TPersistent::AssignError(const TPersistent* Source) const {
  RaiseAssignError(Source != nullptr ? Source->ClassName() : QStringLiteral("nil"), ClassName());
}

QString TPersistent::GetNamePath() const {
  const QString owner = NamePathOf(GetOwner());
  return owner.isEmpty() ? ClassName() : owner + "." + ClassName();
}

QString NamePathOf(const TObject* Object) {
  if (const auto* persistent = dynamic_cast<const TPersistent*>(Object)) return persistent->GetNamePath();
  if (const auto* component = dynamic_cast<const TComponent*>(Object)) return component->Name();
  return QString();
}

// ---- TCollectionItem -------------------------------------------------------------

const TClassInfo& TCollectionItem::StaticClass() {
  static const TCollectionItemClass info("TCollectionItem", &TPersistent::StaticClass(),
                                         &TCollectionItemClass::Construct<TCollectionItem>);
  return info;
}

// When the collection is not updating, joining calls its Update before a derived item's
// constructor body has run, so an override of Update must not count on derived state.
TCollectionItem::TCollectionItem(TCollection* Collection) { SetCollection(Collection); }

TCollectionItem::~TCollectionItem() {
  if (collection_ != nullptr) collection_->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* Value) {
  if (collection_ == Value) return;
  // Leaving comes first because InsertItem overwrites collection_ without telling the former
  // collection; the item also gets a new ID from the new one.
  if (collection_ != nullptr) collection_->RemoveItem(this);
  if (Value != nullptr) Value->InsertItem(this);
}

int TCollectionItem::Index() const {
  if (collection_ == nullptr) return -1;
  const auto& items = collection_->items_;
  const auto it = std::find(items.begin(), items.end(), this);
  return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

void TCollectionItem::SetIndex(int Value) {
  const int current = Index();
  if (current < 0) return;
  auto& items = collection_->items_;
  const int target = std::clamp(Value, 0, static_cast<int>(items.size()) - 1);
  if (target == current) return;
  // target is the final position, counted after the removal: moving A in A B C D to 2 gives B C D,
  // then B C A D.
  items.erase(items.begin() + current);
  items.insert(items.begin() + target, this);
  Changed(true);
}

QString TCollectionItem::GetNamePath() const {
  if (collection_ == nullptr) return ClassName();
  return QStringLiteral("%1[%2]").arg(collection_->GetNamePath()).arg(Index());
}

TObject* TCollectionItem::GetOwner() const { return collection_; }

void TCollectionItem::Changed(bool AllItems) {
  if (collection_ == nullptr || collection_->update_count_ != 0) return;
  collection_->Update(AllItems ? nullptr : this);
}

// ---- TCollection -----------------------------------------------------------------

const TClassInfo& TCollection::StaticClass() {
  static const TClassInfo info("TCollection", &TPersistent::StaticClass());
  return info;
}

TCollection::TCollection(const TCollectionItemClass& ItemClass) : item_class_(&ItemClass) {}

TCollection::~TCollection() {
  // Items are freed without notifications: the collection is going.
  ++update_count_;
  while (!items_.empty()) delete items_.back();
}

TCollectionItem* TCollection::Add() {
  TCollectionItem* item = item_class_->Create(this);
  // A class whose constructor was given no collection still joins this one.
  if (item->collection_ != this) item->SetCollection(this);
  return item;
}

TCollectionItem* TCollection::Insert(int Index) {
  BeginUpdate();
  TCollectionItem* item = nullptr;
  try {
    item = Add();
    item->SetIndex(Index);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  return item;
}

void TCollection::Delete(int Index) { delete Items(Index); }

void TCollection::Clear() {
  if (items_.empty()) return;
  // Each item's destructor calls RemoveItem, which shortens items_ and so ends the loop.
  BeginUpdate();
  while (!items_.empty()) delete items_.back();
  EndUpdate();
}

TCollectionItem* TCollection::FindItemID(int ID) const {
  for (TCollectionItem* item : items_)
    if (item->id_ == ID) return item;
  return nullptr;
}

void TCollection::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TCollection*>(Source);
  if (source == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  // Clear would free the very items about to be copied.
  if (source == this) return;
  BeginUpdate();
  try {
    Clear();
    for (TCollectionItem* item : source->items_) Add()->Assign(item);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TCollection::EndUpdate() {
  // With nested updates, going from 2 to 1 stays silent and going from 1 to 0 notifies. A surplus
  // call leaves the counter at 0 but still notifies.
  if (update_count_ > 0) --update_count_;
  Changed();
}

void TCollection::Changed() {
  if (update_count_ == 0) Update(nullptr);
}

QString TCollection::GetNamePath() const {
  const QString owner = NamePathOf(GetOwner());
  return owner.isEmpty() ? ClassName() : owner + "." + ClassName();
}

void TCollection::InsertItem(TCollectionItem* Item) {
  items_.push_back(Item);
  Item->collection_ = this;
  // IDs count upwards and are not reused, even after Clear: with 0, 1, 2 and item 1 deleted, the
  // next item gets 3.
  Item->id_ = next_id_++;
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* Item) {
  const auto it = std::find(items_.begin(), items_.end(), Item);
  if (it == items_.end()) return;
  items_.erase(it);
  Item->collection_ = nullptr;
  Changed();
}

const TClassInfo& TOwnedCollection::StaticClass() {
  static const TClassInfo info("TOwnedCollection", &TCollection::StaticClass());
  return info;
}
