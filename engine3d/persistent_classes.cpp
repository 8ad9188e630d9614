/*
 * Saves and loads objects through exchangeable writer and reader classes, and implements a list of
 * object pointers that can archive its entries. Saving to a file, a string or another object goes
 * through SaveToStream, which puts an optional signature before the body from WriteToFiler;
 * loading mirrors that order. The list names a class at its first entry and refers to it by number
 * afterwards, so reader and writer must build the same class table. Plain removal, Clear and the
 * destructor drop pointers without freeing the objects; Clean, FreeItems and the methods with Free
 * in their names delete them.
 */
#include "engine3d/persistent_classes.h"

#include "engine3d/application_file_io.h"
#include "engine3d/class_registry.h"
#include "platform/rtl/ansi.h"
#include "platform/rtl/assertions.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/sys_utils.h"

#include <algorithm>
#include <utility>

namespace {

const char kPersistentUnit[] = "persistent_classes";

// A null class means the binary format here. SaveToFile and LoadFromFile do not get this default:
// they resolve null to the file-specific classes first.
const TVirtualWriterClass& WriterOrDefault(const TVirtualWriterClass* writerClass) {
  return writerClass != nullptr ? *writerClass : TBinaryWriter::StaticClass();
}

const TVirtualReaderClass& ReaderOrDefault(const TVirtualReaderClass* readerClass) {
  return readerClass != nullptr ? *readerClass : TBinaryReader::StaticClass();
}

// Being noreturn lets the reading switch end its bad cases with a plain call, without a null class
// reaching the code after it.
[[noreturn]] void BrokenObjectListArchive() { throw EFilerException("Broken ObjectList archive"); }

}  // namespace

// ---- TPersistentObject -----------------------------------------------------------

const TPersistentObjectClass& TPersistentObject::StaticClass() {
  static const TPersistentObjectClass info("TPersistentObject", &TPersistent::StaticClass(),
                                           &TPersistentObjectClass::Construct<TPersistentObject>);
  return info;
}

// Reads the body alone, from where the reader stands; no signature is expected, unlike in
// LoadFromStream.
std::unique_ptr<TPersistentObject> TPersistentObject::CreateFromFiler(const TPersistentObjectClass& Class,
                                                                      TVirtualReader* reader) {
  // Held by the smart pointer before reading, so an exception from the archive frees the half-read
  // object.
  std::unique_ptr<TPersistentObject> object(Class.Create());
  object->ReadFromFiler(reader);
  return object;
}

HRESULT TPersistentObject::QueryInterface(const TGUID& IID, void*& Obj) {
  // The cast to the interface type yields the pointer callers of that interface expect, which may
  // differ from the object's own address. Any other IID sets Obj to null.
  Obj = IID == IPersistentObject::IID ? static_cast<IPersistentObject*>(this) : nullptr;
  return Obj != nullptr ? S_OK : E_NOINTERFACE;
}

void TPersistentObject::Assign(TPersistent* Source) {
  // Class infos are compared by address and must match exactly; a source of a descendant class
  // goes to TPersistent::Assign as well.
  if (Source == nullptr || &Source->ClassType() != &ClassType()) {
    TPersistent::Assign(Source);
    return;
  }
  auto* source = static_cast<TPersistentObject*>(Source);
  TMemoryStream stream;
  source->SaveToStream(stream);
  // Saving left the position at the end of the stream; without going back the load would find
  // nothing to read.
  stream.SetPosition(0);
  LoadFromStream(stream);
}

std::unique_ptr<TPersistentObject> TPersistentObject::CreateClone() {
  // ClassType() is virtual, so the clone gets the class of the actual object, and Assign then
  // takes its stream copy path.
  std::unique_ptr<TPersistentObject> clone(ClassType().Create());
  clone->Assign(this);
  return clone;
}

// Writes nothing itself. Overrides call it first, as TPersistentObjectList does, to have a null
// writer rejected before use.
void TPersistentObject::WriteToFiler(TVirtualWriter* writer) {
  if (writer == nullptr) RaiseAssertion("Assertion failure", kPersistentUnit, __LINE__);
}

void TPersistentObject::ReadFromFiler(TVirtualReader* reader) {
  if (reader == nullptr) RaiseAssertion("Assertion failure", kPersistentUnit, __LINE__);
}

void TPersistentObject::SaveToStream(TStream& stream, const TVirtualWriterClass* writerClass) {
  const std::unique_ptr<TVirtualWriter> writer(WriterOrDefault(writerClass).Create(stream));
  const QString signature = FileSignature();
  if (!signature.isEmpty()) {
    // The signature has no length in front of it: the loader knows how many bytes to expect from
    // its own FileSignature(), so both sides must return the same text.
    const QByteArray bytes = StringToAnsi(signature);
    writer->Write(bytes.constData(), bytes.size());
  }
  WriteToFiler(writer.get());
}

void TPersistentObject::LoadFromStream(TStream& stream, const TVirtualReaderClass* readerClass) {
  const std::unique_ptr<TVirtualReader> reader(ReaderOrDefault(readerClass).Create(stream));
  const QString signature = FileSignature();
  if (!signature.isEmpty()) {
    const QByteArray expected = StringToAnsi(signature);
    // Read straight from the stream although the reader already exists, so a reader class must not
    // take bytes from the stream when it is created. Afterwards the stream stands at the start of
    // the body.
    QByteArray found(expected.size(), '\0');
    // A stream too short for the signature is not of this kind either.
    if (stream.Read(found.data(), found.size()) != found.size() || found != expected)
      throw EInvalidFileSignature("Invalid file signature");
  }
  ReadFromFiler(reader.get());
}

void TPersistentObject::SaveToFile(const QString& fileName, const TVirtualWriterClass* writerClass) {
  const TVirtualWriterClass& writer = writerClass != nullptr ? *writerClass : FileVirtualWriter();
  // The resolved class is passed on explicitly; with null, SaveToStream would fall back to the
  // binary writer.
  WriteFileReplacing(fileName, [&](TStream& stream) { SaveToStream(stream, &writer); });
}

void TPersistentObject::LoadFromFile(const QString& fileName, const TVirtualReaderClass* readerClass) {
  const TVirtualReaderClass& reader = readerClass != nullptr ? *readerClass : FileVirtualReader();
  // The share mode keeps others from writing to the file while it is being loaded.
  const std::unique_ptr<TStream> stream = OpenDataFileStream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(*stream, &reader);
}

QByteArray TPersistentObject::SaveToString(const TVirtualWriterClass* writerClass) {
  TMemoryStream stream;
  SaveToStream(stream, writerClass);
  return stream.Bytes();
}

void TPersistentObject::LoadFromString(const QByteArray& data, const TVirtualReaderClass* readerClass) {
  TMemoryStream stream(data);
  LoadFromStream(stream, readerClass);
}

void TPersistentObject::RaiseFilerException(int32_t archiveVersion) const {
  RaiseFilerExceptionForClass(ClassType(), archiveVersion);
}

// Takes the class as an argument so that code without an instance can raise the same error, for
// example "TPersistentObjectList : unknown archive version 3".
void RaiseFilerExceptionForClass(const TClassInfo& aClass, int32_t archiveVersion) {
  throw EFilerException((aClass.ClassName() + " : unknown archive version " + IntToStr(archiveVersion)).toStdString());
}

// ---- TPersistentObjectList -------------------------------------------------------

const TPersistentObjectClass& TPersistentObjectList::StaticClass() {
  static const TPersistentObjectClass info("TPersistentObjectList", &TPersistentObject::StaticClass(),
                                           &TPersistentObjectClass::Construct<TPersistentObjectList>);
  return info;
}

TPersistentObjectList::~TPersistentObjectList() { Clear(); }

void TPersistentObjectList::RaiseIndexError(int32_t /*Index*/) const { throw EListError("Invalid list index"); }

// The check exists in debug builds only. With NDEBUG defined a bad index passes unnoticed, so
// callers must keep to 0 <= Index < Limit themselves.
void TPersistentObjectList::CheckIndex([[maybe_unused]] int32_t Index, [[maybe_unused]] int32_t Limit) const {
#ifndef NDEBUG
  if (Index < 0 || Index >= Limit) RaiseIndexError(Index);
#endif
}

// Grows by at least one even when FGrowthDelta is zero or negative, because Add and Insert write
// to the new slot right afterwards.
void TPersistentObjectList::Grow() { SetCapacity(Capacity() + std::max(FGrowthDelta, 1)); }

TObject* TPersistentObjectList::Get(int32_t Index) const {
  CheckIndex(Index, FCount);
  return FList[static_cast<size_t>(Index)];
}

void TPersistentObjectList::Put(int32_t Index, TObject* Item) {
  CheckIndex(Index, FCount);
  FList[static_cast<size_t>(Index)] = Item;
}

// The size of FList is the capacity and FCount the part in use. Shrinking below the count drops
// the entries at the tail without freeing their objects.
void TPersistentObjectList::SetCapacity(int32_t Value) {
  if (Value == Capacity()) return;
  if (Value < 0) Value = 0;
  if (Value < FCount) FCount = Value;
  FList.resize(static_cast<size_t>(Value), nullptr);
  FList.shrink_to_fit();
}

void TPersistentObjectList::RequiredCapacity(int32_t aCapacity) {
  if (Capacity() < aCapacity) SetCapacity(aCapacity);
}

TPersistentObjectList* TPersistentObjectList::Expand() {
  if (FCount == Capacity()) Grow();
  return this;
}

void TPersistentObjectList::SetCount(int32_t Value) {
  if (Value < 0) Value = 0;
  if (Value > Capacity()) SetCapacity(Value);
  // Lowering the count leaves old pointers in the slots behind it, so they are cleared when the
  // count rises again: going from 5 to 2 and then to 4 gives null in slots 2 and 3.
  if (Value > FCount) std::fill(FList.begin() + FCount, FList.begin() + Value, nullptr);
  FCount = Value;
}

int32_t TPersistentObjectList::Add(TObject* Item) {
  if (FCount == Capacity()) Grow();
  FList[static_cast<size_t>(FCount)] = Item;
  return FCount++;
}

void TPersistentObjectList::AddNils(uint32_t nbVals) {
  const int32_t count = FCount + static_cast<int32_t>(nbVals);
  if (count > Capacity()) SetCapacity(count);
  std::fill(FList.begin() + FCount, FList.begin() + count, nullptr);
  FCount = count;
}

int32_t TPersistentObjectList::AddObjects(const TPersistentObjectList* objectList) {
  if (objectList == nullptr) return 0;
  const int32_t first = FCount;
  // Taken before FCount changes: if the list is added to itself, the copy must stop at the
  // original end. {A, B} becomes {A, B, A, B} and the result is 2.
  const int32_t added = objectList->FCount;
  RequiredCapacity(FCount + added);
  // Copied by index first: the other list may be this one.
  for (int32_t i = 0; i < added; ++i) FList[static_cast<size_t>(first + i)] = objectList->FList[static_cast<size_t>(i)];
  FCount += added;
  return first;
}

void TPersistentObjectList::RemoveObjects(const TPersistentObjectList* objectList) {
  if (objectList == nullptr) return;
  // Works from a snapshot, since objectList may be this list and Remove shifts its entries. One
  // occurrence goes per entry: {A, B, A} without {A} leaves {B, A}.
  const std::vector<TObject*> entries(objectList->FList.begin(), objectList->FList.begin() + objectList->FCount);
  for (TObject* entry : entries) Remove(entry);
}

void TPersistentObjectList::Insert(int32_t Index, TObject* Item) {
  // The limit is one above the count because inserting at FCount, which appends, is allowed.
  CheckIndex(Index, FCount + 1);
  if (FCount == Capacity()) Grow();
  // Source and target overlap to the right, so the move has to run from the back; going forward
  // would overwrite entries not yet moved.
  std::move_backward(FList.begin() + Index, FList.begin() + FCount, FList.begin() + FCount + 1);
  FList[static_cast<size_t>(Index)] = Item;
  ++FCount;
}

void TPersistentObjectList::InsertNils(int32_t Index, uint32_t nbVals) {
  if (nbVals == 0) return;
  CheckIndex(Index, FCount + 1);
  const int32_t n = static_cast<int32_t>(nbVals);
  RequiredCapacity(FCount + n);
  // Opens a gap of n slots. They still hold old pointers after the move, hence the fill that
  // follows.
  std::move_backward(FList.begin() + Index, FList.begin() + FCount, FList.begin() + FCount + n);
  std::fill(FList.begin() + Index, FList.begin() + Index + n, nullptr);
  FCount += n;
}

// Takes the pointer out and closes the gap; the object itself lives on and its owner must free it.
void TPersistentObjectList::Delete(int32_t Index) {
  CheckIndex(Index, FCount);
  std::move(FList.begin() + Index + 1, FList.begin() + FCount, FList.begin() + Index);
  FList[static_cast<size_t>(--FCount)] = nullptr;
}

void TPersistentObjectList::DeleteItems(int32_t Index, uint32_t nbVals) {
  if (nbVals == 0) return;
  CheckIndex(Index, FCount);
  // The range is cut at the end of the list: with 10 entries, Index 7 and nbVals 5, n is 3.
  // Limiting nbVals to INT32_MAX first keeps the cast from turning negative.
  const int32_t n = std::min(static_cast<int32_t>(std::min<uint32_t>(nbVals, INT32_MAX)), FCount - Index);
  std::move(FList.begin() + Index + n, FList.begin() + FCount, FList.begin() + Index);
  std::fill(FList.begin() + FCount - n, FList.begin() + FCount, nullptr);
  FCount -= n;
}

void TPersistentObjectList::Exchange(int32_t Index1, int32_t Index2) {
  CheckIndex(Index1, FCount);
  CheckIndex(Index2, FCount);
  std::swap(FList[static_cast<size_t>(Index1)], FList[static_cast<size_t>(Index2)]);
}

void TPersistentObjectList::Move(int32_t CurIndex, int32_t NewIndex) {
  CheckIndex(CurIndex, FCount);
  CheckIndex(NewIndex, FCount);
  if (CurIndex == NewIndex) return;
  const auto begin = FList.begin();
  // Rotating the stretch between the two places shifts the entries in between by one and keeps
  // their order: in {A, B, C, D}, Move(0, 2) gives {B, C, A, D} and Move(2, 0) gives {C, A, B, D}.
  if (CurIndex < NewIndex)
    std::rotate(begin + CurIndex, begin + CurIndex + 1, begin + NewIndex + 1);
  else
    std::rotate(begin + NewIndex, begin + CurIndex, begin + CurIndex + 1);
}

// Compares addresses, not contents; searching for null finds the first empty slot.
int32_t TPersistentObjectList::IndexOf(const TObject* Item) const {
  for (int32_t i = 0; i < FCount; ++i)
    if (FList[static_cast<size_t>(i)] == Item) return i;
  return -1;
}

int32_t TPersistentObjectList::Remove(const TObject* Item) {
  const int32_t index = IndexOf(Item);
  if (index >= 0) Delete(index);
  return index;
}

void TPersistentObjectList::Pack() {
  // Closes the gaps and keeps the order: {A, null, B, null} becomes {A, B} with count 2. The slots
  // behind the new end hold leftovers until the fill clears them; the capacity is unchanged.
  const auto end = std::remove(FList.begin(), FList.begin() + FCount, nullptr);
  const int32_t count = static_cast<int32_t>(end - FList.begin());
  std::fill(end, FList.begin() + FCount, nullptr);
  FCount = count;
}

void TPersistentObjectList::Clear() {
  if (FList.empty()) return;
  FCount = 0;
  SetCapacity(0);
}

// Runs from the back so that an item removing itself shifts no entry still to be visited. The
// slots and the count are left as they are, which is why Clean follows with Clear.
void TPersistentObjectList::FreeItems() {
  for (int32_t i = FCount - 1; i >= 0; --i) {
    // An item may take itself (and others) out of the list while it is freed.
    if (i >= FCount) continue;
    delete FList[static_cast<size_t>(i)];
  }
}

void TPersistentObjectList::Clean() {
  FreeItems();
  Clear();
}

void TPersistentObjectList::CleanFree(TPersistentObjectList* List) {
  if (List == nullptr) return;
  List->Clean();
  delete List;
}

// The entry leaves the list before the object is deleted, so a destructor that looks for itself in
// the list no longer finds it.
void TPersistentObjectList::DeleteAndFree(int32_t Index) {
  TObject* item = Get(Index);
  Delete(Index);
  delete item;
}

void TPersistentObjectList::DeleteAndFreeItems(int32_t Index, uint32_t nbVals) {
  if (nbVals == 0) return;
  CheckIndex(Index, FCount);
  // Summed in 64 bits because Index plus a large nbVals would not fit in 32; the end is then
  // limited to the count.
  const int64_t end = std::min<int64_t>(static_cast<int64_t>(Index) + nbVals, FCount);
  for (int64_t i = Index; i < end; ++i) delete FList[static_cast<size_t>(i)];
  DeleteItems(Index, nbVals);
}

// An item that is not in the list is not freed, and the result is -1.
int32_t TPersistentObjectList::RemoveAndFree(TObject* Item) {
  const int32_t index = Remove(Item);
  if (index >= 0) delete Item;
  return index;
}

// Ownership passes to the caller. Null means an empty list or a last entry that was null.
TObject* TPersistentObjectList::Pop() {
  if (FCount == 0) return nullptr;
  TObject* item = FList[static_cast<size_t>(FCount - 1)];
  FList[static_cast<size_t>(--FCount)] = nullptr;
  return item;
}

void TPersistentObjectList::PopAndFree() { delete Pop(); }

void TPersistentObjectList::Sort(const TObjectListSortCompare& compareFunc) {
  if (FCount <= 1) return;
  // Hoare's partition as the engine has always sorted: equal entries may swap.
  auto quickSort = [&](auto& self, int32_t lo, int32_t hi) -> void {
    while (lo < hi) {
      // Holding the pointer keeps the pivot fixed while swaps move its slot. compareFunc has to
      // return 0 for an entry against itself, or the scans could run past it.
      TObject* const pivot = FList[static_cast<size_t>((lo + hi) / 2)];
      int32_t i = lo;
      int32_t j = hi;
      do {
        while (compareFunc(FList[static_cast<size_t>(i)], pivot) < 0) ++i;
        while (compareFunc(FList[static_cast<size_t>(j)], pivot) > 0) --j;
        if (i <= j) {
          std::swap(FList[static_cast<size_t>(i)], FList[static_cast<size_t>(j)]);
          ++i;
          --j;
        }
      } while (i <= j);
      if (lo < j) self(self, lo, j);
      lo = i;
    }
  };
  quickSort(quickSort, 0, FCount - 1);
}

// Layout: version 0, then between the list marks either false and 0 for a null entry, or a class
// mark and the object's own data. Entries of classes X, Y, X are marked "X", "Y", 0.
void TPersistentObjectList::WriteToFiler(TVirtualWriter* writer) {
  TPersistentObject::WriteToFiler(writer);
  std::vector<const TClassInfo*> classes;
  writer->WriteInteger(0);
  writer->WriteListBegin();
  for (int32_t i = 0; i < FCount; ++i) {
    TObject* entry = FList[static_cast<size_t>(i)];
    if (entry == nullptr) {
      writer->WriteBoolean(false);
      writer->WriteInteger(0);
      continue;
    }
    auto* object = dynamic_cast<TPersistentObject*>(entry);
    // An address means nothing in a file: only objects that store themselves
    // can be written.
    if (object == nullptr)
      throw EFilerException(("Entry " + IntToStr(i) + " of " + ClassName() + " is not a persistent object").toStdString());
    const TClassInfo* objectClass = &object->ClassType();
    // The number is the class's position in order of first appearance. The table is local to this
    // call, so a list nested inside this one starts its own numbering.
    const auto known = std::find(classes.begin(), classes.end(), objectClass);
    if (known == classes.end()) {
      writer->WriteString(objectClass->ClassName());
      classes.push_back(objectClass);
    } else {
      writer->WriteInteger(static_cast<int32_t>(known - classes.begin()));
    }
    object->WriteToFiler(writer);
  }
  writer->WriteListEnd();
}

void TPersistentObjectList::ReadFromFiler(TVirtualReader* reader) {
  ReadFromFilerWithEvent(reader, [this](TObject* Sender) { AfterObjectCreatedByReader(Sender); });
}

void TPersistentObjectList::ReadFromFilerWithEvent(TVirtualReader* reader, const TNotifyEvent& afterSenderObjectCreated) {
  TPersistentObject::ReadFromFiler(reader);
  // The new entries are kept aside until the archive has been read whole; on
  // any failure they are freed and the list keeps what it had.
  struct TReadEntries {
    std::vector<TObject*> entries;
    ~TReadEntries() {
      for (TObject* entry : entries) delete entry;
    }
  } read;
  std::vector<const TPersistentObjectClass*> classes;

  // The version is checked before anything changes, so an unknown one leaves the present entries
  // alone.
  const int32_t archiveVersion = reader->ReadInteger();
  if (archiveVersion != 0) RaiseFilerException(archiveVersion);
  reader->ReadListBegin();
  while (!reader->EndOfList()) {
    // The tag tells the three kinds of entry apart; the value itself is still read in the matching
    // case.
    const TValueType tag = reader->NextValue();
    const TPersistentObjectClass* objectClass = nullptr;
    switch (tag) {
      case vaInt8:
      case vaInt16:
      case vaInt32: {
        const int32_t index = reader->ReadInteger();
        // A number can refer only to a class already named earlier in the same list.
        if (index < 0 || index >= static_cast<int32_t>(classes.size())) BrokenObjectListArchive();
        objectClass = classes[static_cast<size_t>(index)];
        break;
      }
      case vaString:
      case vaLString:
      case vaWString:
      case vaUTF8String: {
        // The cast turns away a class that is registered but not a persistent one, since it could
        // not be created below.
        objectClass = dynamic_cast<const TPersistentObjectClass*>(&FindClass(reader->ReadString()));
        if (objectClass == nullptr) BrokenObjectListArchive();
        classes.push_back(objectClass);
        break;
      }
      case vaFalse:
      case vaTrue: {
        // Consumed without looking at its value: a boolean followed by 0 stands for a null entry,
        // and any other number is an error.
        reader->ReadBoolean();
        if (reader->ReadInteger() != 0) BrokenObjectListArchive();
        read.entries.push_back(nullptr);
        continue;
      }
      default:
        BrokenObjectListArchive();
    }
    // The slot is made before the object exists, so a failing allocation here cannot lose it. From
    // the assignment on, the cleanup in TReadEntries covers the object if the event or its own
    // read throws.
    read.entries.push_back(nullptr);
    TPersistentObject* object = objectClass->Create();
    read.entries.back() = object;
    if (afterSenderObjectCreated) afterSenderObjectCreated(object);
    object->ReadFromFiler(reader);
  }
  reader->ReadListEnd();

  // The old entries are freed only now that the whole archive has been read.
  Clean();
  RequiredCapacity(static_cast<int32_t>(read.entries.size()));
  for (TObject* entry : read.entries) Add(entry);
  // The list holds the pointers now; without emptying the vector, its destructor would delete the
  // objects just added.
  read.entries.clear();
}
