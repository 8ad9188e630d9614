/*
 * Keeps an owning list of items of mixed classes, writes it to a component stream and rebuilds it
 * from one. An item built with an owner puts itself at the end of that owner's list, and its
 * destructor takes it out again, so code that creates an item for a collection does not add it a
 * second time. Stored class names are resolved through a program-wide registry, which must hold a
 * class before a stream naming it is read. The item count is cached, so a change of the list's
 * length has to be followed by Refresh.
 */
#include "engine3d/xcollection.h"

#include "platform/rtl/assertions.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

const char kXCollectionUnit[] = "XCollection";

// The four characters "XCOL" read as a little-endian integer.
constexpr int32_t kXCollectionTag = 0x4C4F4358;

[[noreturn]] void XCollectionAssertion(const QString& text, int line) {
  RaiseAssertion(text.toStdString(), kXCollectionUnit, line);
}

// Holds addresses, not copies: a class reference must stay alive for as long as it is registered.
// The lock guards the vector, not the objects it points to.
struct TXCollectionItemClassRegistry {
  std::mutex lock;
  std::vector<const TXCollectionItemClass*> classes;
};

// Built on first use, so that a class can register itself from a static initialiser in another
// source file, whatever order those run in.
TXCollectionItemClassRegistry& XCollectionItemClasses() {
  static TXCollectionItemClassRegistry registry;
  return registry;
}

}  // namespace

// Registering the same object twice has no effect, since duplicates are recognised by address. Two
// different objects with one class name are both kept, and a lookup returns the one registered
// first.
void RegisterXCollectionItemClass(const TXCollectionItemClass& aClass) {
  TXCollectionItemClassRegistry& registry = XCollectionItemClasses();
  std::lock_guard guard(registry.lock);
  if (std::find(registry.classes.begin(), registry.classes.end(), &aClass) == registry.classes.end())
    registry.classes.push_back(&aClass);
}

void UnregisterXCollectionItemClass(const TXCollectionItemClass& aClass) {
  TXCollectionItemClassRegistry& registry = XCollectionItemClasses();
  std::lock_guard guard(registry.lock);
  std::erase(registry.classes, &aClass);
}

const TXCollectionItemClass* FindXCollectionItemClass(const QString& ClassName) {
  TXCollectionItemClassRegistry& registry = XCollectionItemClasses();
  std::lock_guard guard(registry.lock);
  for (const TXCollectionItemClass* c : registry.classes)
    if (c->ClassName() == ClassName) return c;
  return nullptr;
}

int XCollectionItemClassCount() {
  TXCollectionItemClassRegistry& registry = XCollectionItemClasses();
  std::lock_guard guard(registry.lock);
  return static_cast<int>(registry.classes.size());
}

// ---- TXCollectionItem ------------------------------------------------------------

const TXCollectionItemClass& TXCollectionItem::StaticClass() {
  static const TXCollectionItemClass info("TXCollectionItem", &TGLInterfacedPersistent::StaticClass(),
                                          &TXCollectionItemClass::Construct<TXCollectionItem>);
  return info;
}

// The class is judged before the item enters the list, so a refusal leaves the owner's list as it
// was.
TXCollectionItem::TXCollectionItem(TXCollection* aOwner, const TXCollectionItemClass& ownClass) : FOwner(aOwner) {
  if (aOwner == nullptr) return;
  if (!aOwner->CanAdd(ownClass))
    XCollectionAssertion("Addition of " + ownClass.ClassName() + " to " + aOwner->ClassName() + " rejected.",
                         __LINE__);
  aOwner->FList.push_back(this);
  aOwner->Refresh();
}

TXCollectionItem::~TXCollectionItem() {
  if (FOwner == nullptr) return;
  std::erase(FOwner->FList, this);
  FOwner->Refresh();
}

TObject* TXCollectionItem::GetOwner() const { return FOwner; }

void TXCollectionItem::Assign(TPersistent* Source) {
  if (auto* item = dynamic_cast<TXCollectionItem*>(Source)) {
    SetName(item->GetName());
    return;
  }
  TGLInterfacedPersistent::Assign(Source);
}

QString TXCollectionItem::GetNamePath() const {
  if (FOwner == nullptr) return TGLInterfacedPersistent::GetNamePath();
  return QStringLiteral("%1[%2]").arg(FOwner->GetNamePath()).arg(Index());
}

// Searched for on each call instead of stored, so it stays right after moves and deletions of
// other items.
int32_t TXCollectionItem::Index() const { return FOwner != nullptr ? FOwner->IndexOf(this) : -1; }

void TXCollectionItem::MoveUp() {
  const int32_t index = Index();
  // The test also stops an item without an owner, whose index is -1, so FOwner is not null here.
  if (index > 0) FOwner->Exchange(index, index - 1);
}

void TXCollectionItem::MoveDown() {
  const int32_t index = Index();
  if (index >= 0 && index < FOwner->Count() - 1) FOwner->Exchange(index, index + 1);
}

void TXCollectionItem::WriteToFiler(TWriter& writer) {
  writer.WriteInteger(0);
  writer.WriteString(GetName());
}

void TXCollectionItem::ReadFromFiler(TReader& reader) {
  if (reader.ReadInteger() != 0) XCollectionAssertion(QStringLiteral("Assertion failure"), __LINE__);
  SetName(reader.ReadString());
}

// ---- TXCollection ----------------------------------------------------------------

const TXCollectionClass& TXCollection::StaticClass() {
  static const TXCollectionClass info("TXCollection", &TPersistent::StaticClass(),
                                      &TXCollectionClass::Construct<TXCollection>);
  return info;
}

TXCollection::~TXCollection() { Clear(); }

// Uniqueness is checked in both directions. Take B derived from A, with A unique: adding A is
// refused while a B is present, because GetByClass also finds descendants; adding B is refused by
// the loop while an A is present, even if B does not call itself unique.
bool TXCollection::CanAdd(const TXCollectionItemClass& aClass) const {
  if (!aClass.CanAddTo(const_cast<TXCollection*>(this))) return false;
  if (aClass.UniqueItem() && GetByClass(aClass) != nullptr) return false;
  for (const TXCollectionItem* item : FList) {
    const TXCollectionItemClass& present = item->ClassType();
    if (present.UniqueItem() && aClass.InheritsFrom(&present)) return false;
  }
  return true;
}

void TXCollection::Assign(TPersistent* Source) {
  if (Source == nullptr) {
    Clear();
    return;
  }
  // Class references are compared by address, so a derived collection class counts as different.
  // The match is also what makes the static_cast below valid.
  if (&Source->ClassType() != &ClassType()) {
    TPersistent::Assign(Source);
    Refresh();
    return;
  }
  auto* source = static_cast<TXCollection*>(Source);
  // Must come before Clear, which would otherwise empty the source as well.
  if (source == this) return;
  Clear();
  for (TXCollectionItem* sourceItem : source->FList) {
    TXCollectionItem* item = sourceItem->ClassType().Create(this);
    item->Assign(sourceItem);
  }
  Refresh();
}

void TXCollection::Loaded() {
  // Walks a copy, so that an item joining the list from within Loaded does not disturb the loop;
  // such a newcomer gets no call in this round.
  for (TXCollectionItem* item : std::vector<TXCollectionItem*>(FList)) item->Loaded();
}

QString TXCollection::GetNamePath() const {
  if (FOwner != nullptr) {
    const QString owner = FOwner->GetNamePath();
    if (!owner.isEmpty()) return owner + QStringLiteral(".XCollection");
  }
  return ClassName();
}

// Takes over ownership. Both checks run before the item leaves its former collection, so a refused
// item stays where it was. The result is its index, the last one.
int32_t TXCollection::Add(TXCollectionItem* anItem) {
  const TXCollectionItemClass& itemClass = anItem->ClassType();
  if (!itemClass.InheritsFrom(&ItemsClass())) XCollectionAssertion(QStringLiteral("Assertion failure"), __LINE__);
  if (!CanAdd(itemClass)) XCollectionAssertion(QStringLiteral("Assertion failure"), __LINE__);
  if (anItem->FOwner != nullptr) {
    std::erase(anItem->FOwner->FList, anItem);
    anItem->FOwner->Refresh();
  }
  anItem->FOwner = this;
  FList.push_back(anItem);
  Refresh();
  return FCount - 1;
}

TXCollectionItem* TXCollection::GetOrCreate(const TXCollectionItemClass& aClass) {
  if (!aClass.InheritsFrom(&ItemsClass())) XCollectionAssertion(QStringLiteral("Assertion failure"), __LINE__);
  if (TXCollectionItem* item = GetByClass(aClass)) return item;
  return aClass.Create(this);
}

void TXCollection::Delete(int32_t index) {
  if (index < 0 || index >= FCount) XCollectionAssertion(QStringLiteral("Assertion failure"), __LINE__);
  TXCollectionItem* item = FList[static_cast<size_t>(index)];
  // The owner goes first so that the item does not look for itself.
  item->FOwner = nullptr;
  // The list and the count are put right before the item is freed, so its destructor already sees
  // a collection without it.
  FList.erase(FList.begin() + index);
  Refresh();
  delete item;
}

void TXCollection::Remove(TXCollectionItem* anItem) {
  const int32_t index = IndexOf(anItem);
  if (index >= 0) Delete(index);
}

void TXCollection::Clear() {
  // The items are moved out first, so destructors that look at the collection find it empty, and
  // no time goes into erasing them one by one.
  std::vector<TXCollectionItem*> items;
  items.swap(FList);
  Refresh();
  for (TXCollectionItem* item : items) {
    item->FOwner = nullptr;
    delete item;
  }
}

int32_t TXCollection::IndexOf(const TXCollectionItem* anItem) const {
  const auto it = std::find(FList.begin(), FList.end(), anItem);
  return it == FList.end() ? -1 : static_cast<int32_t>(it - FList.begin());
}

int32_t TXCollection::IndexOfClass(const TXCollectionItemClass& aClass) const {
  for (size_t i = 0; i < FList.size(); ++i)
    if (FList[i]->ClassType().InheritsFrom(&aClass)) return static_cast<int32_t>(i);
  return -1;
}

TXCollectionItem* TXCollection::GetByClass(const TXCollectionItemClass& aClass) const {
  const int32_t index = IndexOfClass(aClass);
  return index >= 0 ? FList[static_cast<size_t>(index)] : nullptr;
}

int32_t TXCollection::IndexOfName(const QString& aName) const {
  for (size_t i = 0; i < FList.size(); ++i)
    if (FList[i]->GetName() == aName) return static_cast<int32_t>(i);
  return -1;
}

// The indices are not checked: MoveUp and MoveDown pass only neighbours inside the list. The
// length stays the same, so no Refresh is needed.
void TXCollection::Exchange(int32_t index1, int32_t index2) {
  std::swap(FList[static_cast<size_t>(index1)], FList[static_cast<size_t>(index2)]);
}

void TXCollection::WriteToFiler(TWriter& writer) {
  FArchiveVersion = 1;
  // Classes in the order of first occurrence. Items of classes A, B, A are written with "A", "B"
  // and then the integer 0.
  std::vector<const TClassInfo*> classes;
  writer.WriteInteger(kXCollectionTag);
  writer.WriteInteger(FArchiveVersion);
  writer.WriteInteger(FCount);
  for (TXCollectionItem* item : FList) {
    const TClassInfo* itemClass = &item->ClassType();
    const auto known = std::find(classes.begin(), classes.end(), itemClass);
    if (known == classes.end()) {
      writer.WriteString(itemClass->ClassName());
      classes.push_back(itemClass);
    } else {
      writer.WriteInteger(static_cast<int32_t>(known - classes.begin()));
    }
    item->WriteToFiler(writer);
  }
}

void TXCollection::ReadFromFiler(TReader& reader) {
  TStream& stream = reader.Stream();
  // The old items step aside while the new ones are read into the list (so
  // that CanAdd judges the new ones among themselves); they come back when the
  // archive fails and are freed when it succeeds.
  std::vector<TXCollectionItem*> previous;
  previous.swap(FList);
  const int32_t previousVersion = FArchiveVersion;
  Refresh();
  try {
    // A stream with nothing in it is an empty collection; a first value that
    // is cut short is damage like any other.
    int32_t first = 0;
    if (stream.Position() < stream.Size()) {
      // The value's type decides how it is read: a typed integer goes through ReadInteger,
      // otherwise four plain bytes are taken as the number.
      const TValueType tag = reader.NextValue();
      if (tag == vaInt8 || tag == vaInt16 || tag == vaInt32) first = reader.ReadInteger();
      else reader.Read(&first, sizeof(first));
    }
    int32_t count = first;
    if (first == kXCollectionTag) {
      FArchiveVersion = reader.ReadInteger();
      count = reader.ReadInteger();
    } else {
      FArchiveVersion = 0;
    }
    if (count < 0) XCollectionAssertion("Invalid item count: " + QString::number(count), __LINE__);
    // Grows in the same order as the writer's table, so that a stored index leads to the same
    // class.
    std::vector<const TXCollectionItemClass*> classes;
    for (int32_t n = 0; n < count; ++n) {
      const TXCollectionItemClass* itemClass = nullptr;
      const TValueType tag = reader.NextValue();
      if (tag == vaString || tag == vaLString) {
        const QString name = reader.ReadString();
        itemClass = FindXCollectionItemClass(name);
        if (itemClass == nullptr)
          XCollectionAssertion("Class " + name + " unknown. Add the relevant unit to your \"uses\".", __LINE__);
        classes.push_back(itemClass);
      } else {
        const int32_t index = reader.ReadInteger();
        if (index < 0 || index >= static_cast<int32_t>(classes.size()))
          XCollectionAssertion("Invalid classlistIndex: " + QString::number(index), __LINE__);
        itemClass = classes[static_cast<size_t>(index)];
      }
      // The item joins FList while it is created, before its data is read. If the read fails
      // halfway, the handler's Clear therefore frees it too.
      itemClass->Create(this)->ReadFromFiler(reader);
    }
  } catch (...) {
    // Frees the newly read items. It has to precede the swap, or the old items would be the ones
    // freed.
    Clear();
    FList.swap(previous);
    FArchiveVersion = previousVersion;
    Refresh();
    throw;
  }
  Refresh();
  for (TXCollectionItem* item : previous) {
    // The old items still name this collection as owner; without this their destructors would
    // search the new list.
    item->FOwner = nullptr;
    delete item;
  }
}
