#pragma once
// Polymorphic item collections: TXCollection owns a list of items of different
// classes, all descending from its ItemsClass; TXCollectionItem is their base.
// Item classes are registered by name, so that a stored collection can make
// each item again from its class name.
//
// Class functions (FriendlyName, UniqueItem, CanAddTo, ...) live on the class
// reference, TXCollectionItemClass: an item class that answers differently
// gives its StaticClass() a reference of a class derived from it.
//
// Archive ("XCOL"), values of the component writer (component_streams.h):
// integer "XCOL" (its four bytes), integer version 1, integer item count; then
// per item its class (the name the first time it occurs, later the integer
// index of that class in the order of first occurrence) and the item's data:
// integer 0 (item version), string Name, then what the item class adds. The
// older form without "XCOL" (version 0) starts with the count.
//
// Refusals raise EAssertionFailed ("<text> (XCollection, line <n>)"). A failed
// read leaves the collection's items as they were: the new ones are freed.
//
// Threads: user-interface thread only.

#include "engine3d/base_classes.h"
#include "engine3d/component_streams.h"
#include "engine3d/runtime_classes.h"

#include <QString>

#include <cstdint>
#include <vector>

class TXCollection;
class TXCollectionItem;

class TXCollectionItemClass : public TClassOf<TXCollectionItem, TXCollection*> {
public:
  using TClassOf::TClassOf;

  virtual QString FriendlyName() const { return QString(); }
  virtual QString FriendlyDescription() const { return FriendlyName(); }
  virtual QString ItemCategory() const { return QString(); }
  // Whether a collection may hold only one item of this class (descendants
  // included).
  virtual bool UniqueItem() const { return false; }
  virtual bool CanAddTo(TXCollection* /*collection*/) const { return true; }
};

class TXCollectionItem : public TGLInterfacedPersistent {
public:
  // Joins aOwner (when not null) at its end; an owner whose CanAdd refuses
  // this class raises "Addition of <class> to <owner class> rejected.".
  explicit TXCollectionItem(TXCollection* aOwner) : TXCollectionItem(aOwner, StaticClass()) {}
  // Leaves its collection.
  ~TXCollectionItem() override;
  TXCollectionItem(const TXCollectionItem&) = delete;
  TXCollectionItem& operator=(const TXCollectionItem&) = delete;

  static const TXCollectionItemClass& StaticClass();
  const TXCollectionItemClass& ClassType() const override { return StaticClass(); }

  TXCollection* Owner() const { return FOwner; }
  TObject* GetOwner() const override;
  virtual QString GetName() const { return FName; }
  virtual void SetName(const QString& Value) { FName = Value; }
  QString Name() const { return GetName(); }

  // From another item: its Name; else the inherited assignment.
  void Assign(TPersistent* Source) override;
  // "<owner's name path>[<index>]" with an owner.
  QString GetNamePath() const override;
  // Position in the owner's list; -1 without one.
  int32_t Index() const;
  void MoveUp();
  void MoveDown();

  // Integer 0, then Name; a derived class writes its own data after calling
  // these. Another item version than 0 raises "Assertion failure".
  virtual void WriteToFiler(TWriter& writer);
  virtual void ReadFromFiler(TReader& reader);
  // After the component that holds the collection was loaded; nothing here.
  virtual void Loaded() {}

protected:
  // The constructor of a derived class passes its own class, which the
  // owner's CanAdd judges (a base constructor cannot see the derived class).
  TXCollectionItem(TXCollection* aOwner, const TXCollectionItemClass& ownClass);

private:
  friend class TXCollection;
  TXCollection* FOwner = nullptr;
  QString FName;
};

using TXCollectionClass = TClassOf<TXCollection, TPersistent*>;

class TXCollection : public TPersistent {
public:
  explicit TXCollection(TPersistent* aOwner) : FOwner(aOwner) {}
  // Frees every item.
  ~TXCollection() override;
  TXCollection(const TXCollection&) = delete;
  TXCollection& operator=(const TXCollection&) = delete;

  static const TXCollectionClass& StaticClass();
  const TXCollectionClass& ClassType() const override { return StaticClass(); }

  TPersistent* Owner() const { return FOwner; }
  void SetOwner(TPersistent* Value) { FOwner = Value; }
  TObject* GetOwner() const override { return FOwner; }
  int32_t Count() const { return FCount; }
  int32_t archiveVersion() const { return FArchiveVersion; }
  TXCollectionItem* GetItems(int32_t index) const { return FList.at(static_cast<size_t>(index)); }
  TXCollectionItem* Items(int32_t index) const { return GetItems(index); }

  // Class function: the class every item must descend from.
  virtual const TXCollectionItemClass& ItemsClass() const { return TXCollectionItem::StaticClass(); }
  // Refuses a class that refuses this collection, a unique class already
  // present, and a descendant of a present item's unique class.
  virtual bool CanAdd(const TXCollectionItemClass& aClass) const;

  // Nullptr: Clear. The same class: Clear, then one new item per source item,
  // of the source item's class, assigned from it. Else the inherited assignment.
  void Assign(TPersistent* Source) override;
  void Loaded();
  // The owner's name path + ".XCollection" when there is one, else the class name.
  QString GetNamePath() const override;

  // Moves anItem here (out of its former collection) at the end.
  int32_t Add(TXCollectionItem* anItem);
  // The first item of aClass or a descendant; a new one when there is none.
  TXCollectionItem* GetOrCreate(const TXCollectionItemClass& aClass);
  // Frees the item at index; outside 0 .. Count - 1 "Assertion failure".
  void Delete(int32_t index);
  void Remove(TXCollectionItem* anItem);
  // Frees every item.
  void Clear();
  int32_t IndexOf(const TXCollectionItem* anItem) const;
  int32_t IndexOfClass(const TXCollectionItemClass& aClass) const;
  TXCollectionItem* GetByClass(const TXCollectionItemClass& aClass) const;
  // Exact, case-sensitive name.
  int32_t IndexOfName(const QString& aName) const;

  virtual void WriteToFiler(TWriter& writer);
  virtual void ReadFromFiler(TReader& reader);

private:
  friend class TXCollectionItem;
  void Exchange(int32_t index1, int32_t index2);
  void Refresh() { FCount = static_cast<int32_t>(FList.size()); }

  TPersistent* FOwner;
  std::vector<TXCollectionItem*> FList;
  int32_t FCount = 0;
  int32_t FArchiveVersion = 0;
};

// The item class registry; lookups compare names exactly.
void RegisterXCollectionItemClass(const TXCollectionItemClass& aClass);
void UnregisterXCollectionItemClass(const TXCollectionItemClass& aClass);
const TXCollectionItemClass* FindXCollectionItemClass(const QString& ClassName);
// How many item classes are registered.
int XCollectionItemClassCount();
