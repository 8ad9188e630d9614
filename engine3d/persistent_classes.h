#pragma once
// Objects that save and load themselves through the engine's filers
// (virtual_filers.h), with an optional file signature, and TPersistentObjectList,
// a list of object references that stores polymorphic items by class name.
//
//   IPersistentObject       WriteToFiler / ReadFromFiler
//   TPersistentObject       streams, files and strings; Assign through a stream
//   TPersistentObjectList   an unowning list of references; only the operations
//                           named ...Free... release items
//
// Stream layout: the signature's 8-bit (code page) characters, raw, when the
// class has one; then whatever WriteToFiler writes.
//
// Object-list archive: integer 0 (version), list begin, per entry either
// false + integer 0 (a null entry) or the item's class (its name the first time
// the class occurs, later the integer index of that class in the order of first
// occurrence) followed by the item's own data; list end. Only persistent
// objects can be written; classes are found through the class registry
// (class_registry.h), where the start-up registers TPersistentObjectList.
//
// A failed load leaves the object as it was: the list reads its new items aside
// and takes them only when the whole archive was read. SaveToFile writes a
// temporary file beside the target and puts it in place only on success.
//
// Index arguments of the list must lie in 0 .. Count - 1 (Count for an
// insertion): the Check build raises EListError "Invalid list index" for
// others, an optimised build does not look.
//
// Threads: one thread at a time.

#include "engine3d/base_classes.h"
#include "engine3d/runtime_classes.h"
#include "engine3d/virtual_filers.h"
#include "raster/containers.h"
#include "raster/persistent.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class EInvalidFileSignature : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class EFilerException : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class IPersistentObject {
public:
  static constexpr TGUID IID{0xA9A0198A, 0xF11B, 0x4325, {0xA9, 0x2C, 0x2F, 0x24, 0xDB, 0x41, 0x65, 0x2B}};
  virtual void WriteToFiler(TVirtualWriter* writer) = 0;
  virtual void ReadFromFiler(TVirtualReader* reader) = 0;

protected:
  ~IPersistentObject() = default;
};

class TPersistentObject;
using TPersistentObjectClass = TClassOf<TPersistentObject>;

class TPersistentObject : public TPersistent, public IPersistentObject {
public:
  TPersistentObject() = default;
  TPersistentObject(const TPersistentObject&) = delete;
  TPersistentObject& operator=(const TPersistentObject&) = delete;

  static const TPersistentObjectClass& StaticClass();
  const TPersistentObjectClass& ClassType() const override { return StaticClass(); }

  // A new object of Class that has read itself from reader.
  static std::unique_ptr<TPersistentObject> CreateFromFiler(const TPersistentObjectClass& Class,
                                                            TVirtualReader* reader);

  // Interface queries answer IPersistentObject; no reference counting.
  virtual HRESULT QueryInterface(const TGUID& IID, void*& Obj);
  int32_t _AddRef() { return 1; }
  int32_t _Release() { return 0; }

  // Class functions: the signature at the start of a stream (none here) and
  // the filers that files use.
  virtual QString FileSignature() const { return QString(); }
  virtual const TVirtualWriterClass& FileVirtualWriter() const { return TBinaryWriter::StaticClass(); }
  virtual const TVirtualReaderClass& FileVirtualReader() const { return TBinaryReader::StaticClass(); }

  // From an object of the very same class: a copy through a binary stream;
  // else the inherited assignment.
  void Assign(TPersistent* Source) override;
  // A new object of this class assigned from this one.
  virtual std::unique_ptr<TPersistentObject> CreateClone();

  // The base stores nothing; a null filer raises "Assertion failure".
  void WriteToFiler(TVirtualWriter* writer) override;
  void ReadFromFiler(TVirtualReader* reader) override;

  // writerClass/readerClass nullptr: the binary filers.
  virtual void SaveToStream(TStream& stream, const TVirtualWriterClass* writerClass = nullptr);
  // A signature that differs raises EInvalidFileSignature "Invalid file
  // signature" and reads nothing more.
  virtual void LoadFromStream(TStream& stream, const TVirtualReaderClass* readerClass = nullptr);
  // nullptr: FileVirtualWriter / FileVirtualReader. A missing file raises
  // "File not found: "<name>"" (OpenDataFileStream).
  virtual void SaveToFile(const QString& fileName, const TVirtualWriterClass* writerClass = nullptr);
  virtual void LoadFromFile(const QString& fileName, const TVirtualReaderClass* readerClass = nullptr);
  // The stream's bytes as an 8-bit string, and back.
  virtual QByteArray SaveToString(const TVirtualWriterClass* writerClass = nullptr);
  virtual void LoadFromString(const QByteArray& data, const TVirtualReaderClass* readerClass = nullptr);

  // EFilerException "<class> : unknown archive version <version>".
  [[noreturn]] void RaiseFilerException(int32_t archiveVersion) const;
};

[[noreturn]] void RaiseFilerExceptionForClass(const TClassInfo& aClass, int32_t archiveVersion);

class TPersistentObjectList : public TPersistentObject {
public:
  TPersistentObjectList() = default;
  // Clears; the items are not freed.
  ~TPersistentObjectList() override;

  static const TPersistentObjectClass& StaticClass();
  const TPersistentObjectClass& ClassType() const override { return StaticClass(); }

  int32_t Count() const { return FCount; }
  void SetCount(int32_t Value);
  int32_t Capacity() const { return static_cast<int32_t>(FList.size()); }
  void SetCapacity(int32_t Value);
  int32_t GrowthDelta() const { return FGrowthDelta; }
  void SetGrowthDelta(int32_t Value) { FGrowthDelta = Value; }
  // The entries (Capacity of them; those past Count are null).
  TObject* const* List() const { return FList.data(); }

  TObject* Get(int32_t Index) const;
  void Put(int32_t Index, TObject* Item);
  TObject* First() const { return Get(0); }
  TObject* Last() const { return Get(FCount - 1); }

  int32_t Add(TObject* Item);
  void AddNils(uint32_t nbVals);
  // The index of the first appended entry (0 for a null list, which adds nothing).
  int32_t AddObjects(const TPersistentObjectList* objectList);
  void RemoveObjects(const TPersistentObjectList* objectList);
  void Insert(int32_t Index, TObject* Item);
  void InsertNils(int32_t Index, uint32_t nbVals);
  void Delete(int32_t Index);
  void DeleteItems(int32_t Index, uint32_t nbVals);
  void Exchange(int32_t Index1, int32_t Index2);
  void Move(int32_t CurIndex, int32_t NewIndex);
  int32_t IndexOf(const TObject* Item) const;
  // The former index of the removed entry, or -1.
  int32_t Remove(const TObject* Item);
  void Pack();
  void RequiredCapacity(int32_t aCapacity);
  TPersistentObjectList* Expand();
  void Clear();

  // Frees every item, the last first; an item that removes itself from the
  // list meanwhile is allowed for. The entries stay.
  void FreeItems();
  void Clean();
  // Clean, then frees the list itself (made with new); nothing for nullptr.
  static void CleanFree(TPersistentObjectList* List);
  void DeleteAndFree(int32_t Index);
  void DeleteAndFreeItems(int32_t Index, uint32_t nbVals);
  int32_t RemoveAndFree(TObject* Item);

  void Push(TObject* Item) { Add(Item); }
  // The last entry, removed; nullptr on an empty list.
  TObject* Pop();
  void PopAndFree();

  // compare(a, b) < 0, = 0, > 0; quicksort, not stable.
  using TObjectListSortCompare = std::function<int(TObject* Item1, TObject* Item2)>;
  void Sort(const TObjectListSortCompare& compareFunc);

  void WriteToFiler(TVirtualWriter* writer) override;
  void ReadFromFiler(TVirtualReader* reader) override;
  // ReadFromFiler that hands every object it creates to afterSenderObjectCreated
  // before the object reads itself.
  void ReadFromFilerWithEvent(TVirtualReader* reader, const TNotifyEvent& afterSenderObjectCreated);

  // EListError "Invalid list index".
  [[noreturn]] virtual void RaiseIndexError(int32_t Index) const;

protected:
  // Called by ReadFromFiler for every object it creates; nothing here.
  virtual void AfterObjectCreatedByReader(TObject* /*Sender*/) {}

private:
  void CheckIndex(int32_t Index, int32_t Limit) const;
  void Grow();

  std::vector<TObject*> FList;  // Capacity entries
  int32_t FCount = 0;
  int32_t FGrowthDelta = 16;
};
