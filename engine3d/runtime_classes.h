#pragma once
// The runtime's object model that the engine's classes stand on:
//
//   TClassInfo       a class reference: the class's own name (the one written
//                    into files and shown in error texts), its parent, and the
//                    "descends from" test; TClassOf<Base, Args...> adds the
//                    virtual constructor of a class family
//   TPersistent      Assign/AssignTo, DefineProperties, GetOwner, GetNamePath
//   TCollection      an ordered list of owned TCollectionItem objects of one
//   TOwnedCollection item class, with an update counter; TOwnedCollection also
//   TCollectionItem  knows the object it belongs to
//
// Class names never come from the compiler's type names: every class declares
// StaticClass() with its name and overrides ClassType().
//
// Threads: objects are used on one thread at a time.

#include "platform/ui/component.h"

#include <QString>

#include <vector>

class TFiler;

class TClassInfo {
public:
  TClassInfo(const char* name, const TClassInfo* parent) : name_(name), parent_(parent) {}
  virtual ~TClassInfo() = default;
  TClassInfo(const TClassInfo&) = delete;
  TClassInfo& operator=(const TClassInfo&) = delete;

  QString ClassName() const { return QString::fromLatin1(name_); }
  const TClassInfo* ClassParent() const { return parent_; }
  // True for the class itself and every class that descends from ancestor.
  bool InheritsFrom(const TClassInfo* ancestor) const;

private:
  const char* name_;
  const TClassInfo* parent_;
};

// A class reference of a family whose virtual constructor takes Args: Create
// builds an object of the referenced class. An abstract class has no factory
// and raises EAbstractError "Abstract Error" when asked to create.
template <class Base, class... Args>
class TClassOf : public TClassInfo {
public:
  using TFactory = Base* (*)(Args...);
  TClassOf(const char* name, const TClassInfo* parent, TFactory factory)
      : TClassInfo(name, parent), factory_(factory) {}
  Base* Create(Args... args) const;
  bool IsAbstract() const { return factory_ == nullptr; }

  // The factory of a concrete class T.
  template <class T>
  static Base* Construct(Args... args) {
    return new T(args...);
  }

private:
  TFactory factory_;
};

class EAbstractError : public std::runtime_error {
public:
  EAbstractError() : std::runtime_error("Abstract Error") {}
};

template <class Base, class... Args>
Base* TClassOf<Base, Args...>::Create(Args... args) const {
  if (factory_ == nullptr) throw EAbstractError();
  return factory_(args...);
}

class TPersistent : public TObject {
public:
  static const TClassInfo& StaticClass();
  virtual const TClassInfo& ClassType() const { return StaticClass(); }
  QString ClassName() const { return ClassType().ClassName(); }
  bool InheritsFrom(const TClassInfo& ancestor) const { return ClassType().InheritsFrom(&ancestor); }

  // Copies Source into this object. The base asks Source to AssignTo this one;
  // a null Source raises "Cannot assign a nil to a <class>." (EConvertError).
  virtual void Assign(TPersistent* Source);
  // The class name, after the owner's name path and a "." when the owner has one.
  virtual QString GetNamePath() const;
  // The object this one belongs to (a persistent object or a component); none here.
  virtual TObject* GetOwner() const { return nullptr; }

  // Runs DefineProperties with a filer: how the filers reach an object's own
  // stored values.
  void DefinePropertiesOn(TFiler& Filer) { DefineProperties(Filer); }

protected:
  // The base refuses: "Cannot assign a <this class> to a <Dest class>.".
  virtual void AssignTo(TPersistent* Dest);
  // Declares values stored beside the published properties; none here.
  virtual void DefineProperties(TFiler& /*Filer*/) {}

  [[noreturn]] void AssignError(const TPersistent* Source) const;
};

// The name path of an owner: a persistent object's GetNamePath, a component's
// Name, empty for anything else or nothing.
QString NamePathOf(const TObject* Object);

class TCollection;

class TCollectionItem : public TPersistent {
public:
  // Joins Collection (when not null) at its end.
  explicit TCollectionItem(TCollection* Collection);
  ~TCollectionItem() override;

  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  TCollection* Collection() const { return collection_; }
  // Leaves the former collection and joins the new one at its end.
  void SetCollection(TCollection* Value);
  // Position in the collection; -1 without one.
  int Index() const;
  // Moves the item to that position (clamped to the list).
  void SetIndex(int Value);
  int ID() const { return id_; }
  virtual QString DisplayName() const { return ClassName(); }
  QString GetNamePath() const override;
  TObject* GetOwner() const override;

protected:
  // Tells the collection: Update(nullptr) for AllItems, else Update(this); not
  // while the collection is updating.
  void Changed(bool AllItems);

private:
  friend class TCollection;
  TCollection* collection_ = nullptr;
  int id_ = 0;
};

using TCollectionItemClass = TClassOf<TCollectionItem, TCollection*>;

class TCollection : public TPersistent {
public:
  explicit TCollection(const TCollectionItemClass& ItemClass);
  ~TCollection() override;
  TCollection(const TCollection&) = delete;
  TCollection& operator=(const TCollection&) = delete;

  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  const TCollectionItemClass& ItemClass() const { return *item_class_; }
  int Count() const { return static_cast<int>(items_.size()); }
  // The item at Index; std::out_of_range outside the list.
  TCollectionItem* Items(int Index) const { return items_.at(static_cast<size_t>(Index)); }

  // A new item of the item class at the end.
  TCollectionItem* Add();
  // A new item of the item class at Index.
  TCollectionItem* Insert(int Index);
  // Frees the item at Index.
  void Delete(int Index);
  // Frees every item, the last first, with one notification.
  void Clear();
  TCollectionItem* FindItemID(int ID) const;

  // From a collection: Clear, then one new item per source item, each assigned
  // from it; else the inherited refusal.
  void Assign(TPersistent* Source) override;

  virtual void BeginUpdate() { ++update_count_; }
  // The last EndUpdate sends one Update(nullptr).
  virtual void EndUpdate();
  int UpdateCount() const { return update_count_; }

  QString GetNamePath() const override;

protected:
  // Called after a change of Item (nullptr: of the collection as a whole).
  virtual void Update(TCollectionItem* /*Item*/) {}
  void Changed();

private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* Item);
  void RemoveItem(TCollectionItem* Item);

  const TCollectionItemClass* item_class_;
  std::vector<TCollectionItem*> items_;
  int update_count_ = 0;
  int next_id_ = 0;
};

// A collection that belongs to an object (a component or a persistent object);
// GetOwner answers it.
class TOwnedCollection : public TCollection {
public:
  TOwnedCollection(TObject* AOwner, const TCollectionItemClass& ItemClass)
      : TCollection(ItemClass), owner_(AOwner) {}
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }
  TObject* GetOwner() const override { return owner_; }

private:
  TObject* owner_;
};
