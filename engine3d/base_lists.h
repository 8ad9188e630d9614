#pragma once
// The base of the engine's typed arrays (vertices, normals, texture
// coordinates, indices, scalar series): TBaseList owns one contiguous buffer of
// fixed-size items that geometry code hands straight to OpenGL, grows it by
// GrowthDelta items at a time and counts its changes in Revision.
// TBaseVectorList treats the first three singles of every item as a TVector3f.
//
// Storage: the buffer is malloc/realloc memory. Growing one item or a few at a
// time raises Capacity by GrowthDelta steps, but the buffer behind it grows by
// at least an eighth, so a long run of adds reallocates rarely; a Capacity set
// directly is allocated exactly. A list may instead
// work in a block of memory that belongs to someone else (UseMemory); the next
// change of Capacity moves the items into a buffer of its own again and leaves
// that block alone.
//
// Archive (TVirtualWriter): integer 0 (version), integer Count, integer
// ItemSize, then Count x ItemSize raw bytes; the vector lists other than
// TTexPointList add one more integer 0. Reading refuses, before the list
// changes, another version (EFilerException "<class> : unknown archive version
// <v>"), another item size, a negative count, and a count whose bytes the
// stream does not hold. In component streams the list is the string property
// "Items": the archive as upper-case hex text, two digits per byte.
//
// Indexes: callers keep them within 0 .. Count - 1 (Count for an insertion).
// The Check build raises "Assertion failure" for others; an optimised build
// does not look. Refusals raise EAssertionFailed "Assertion failure
// (GLVectorLists, line <n>)".
//
// Threads: one thread at a time.

#include "engine3d/persistent_classes.h"
#include "engine3d/vector_types.h"
#include "platform/ui/enum_set.h"

#include <QString>

#include <cstdint>
#include <cstring>

enum TBaseListOption : uint8_t { bloExternalMemory, bloSetCountResetsMemory };
using TBaseListOptions = TEnumSet<TBaseListOption>;

// Raises "Assertion failure (GLVectorLists, line <line>)".
[[noreturn]] void RaiseVectorListsAssertion(int line);

class TBaseList : public TPersistentObject {
public:
  ~TBaseList() override;

  static const TPersistentObjectClass& StaticClass();
  const TPersistentObjectClass& ClassType() const override { return StaticClass(); }

  int32_t Count() const { return FCount; }
  // Negative: assertion. Above Capacity the capacity becomes exactly n; new
  // items are zero-filled with SetCountResetsMemory. Revision + 1.
  void SetCount(int32_t Value);
  int32_t Capacity() const { return FCapacity; }
  // Reallocates to Value items keeping the leading ones; a Count beyond the new
  // capacity is lowered to it. Negative: assertion. Revision + 1 unless equal.
  virtual void SetCapacity(int32_t Value);
  int32_t GrowthDelta() const { return FGrowthDelta; }
  void SetGrowthDelta(int32_t Value) { FGrowthDelta = Value; }
  bool SetCountResetsMemory() const { return FOptions.Contains(bloSetCountResetsMemory); }
  void SetSetCountResetsMemory(bool Value);
  TBaseListOptions Options() const { return FOptions; }
  QString TagString() const { return FTagString; }
  void SetTagString(const QString& Value) { FTagString = Value; }
  uint32_t Revision() const { return FRevision; }
  int32_t ItemSize() const { return FItemSize; }
  // The item buffer (Capacity items).
  uint8_t* BaseList() const { return FBaseList; }

  void AddNulls(uint32_t nbVals);
  void InsertNulls(int32_t index, uint32_t nbVals);
  void AdjustCapacityToAtLeast(int32_t size);
  int32_t DataSize() const { return FItemSize * FCount; }
  // Moves the items into the block [address, address + sizeInBytes) and works
  // there from now on; nothing when the block holds fewer than Count items or
  // the size is negative. The block is never freed by the list.
  void UseMemory(void* address, int32_t sizeInBytes);
  void Flush() { SetCount(0); }
  void Clear();
  void Delete(int32_t index);
  void DeleteItems(int32_t index, uint32_t nbVals);
  void Exchange(int32_t index1, int32_t index2);
  void Move(int32_t curIndex, int32_t newIndex);
  void Reverse();

  // From another list: Capacity and Count := its Count, GrowthDelta and
  // TagString copied, Revision + 1 (the items are copied by the typed lists);
  // else the inherited assignment.
  void Assign(TPersistent* Src) override;

  void WriteToFiler(TVirtualWriter* writer) override;
  void ReadFromFiler(TVirtualReader* reader) override;

protected:
  // Subclasses give their item size.
  explicit TBaseList(int32_t itemSize);

  void DefineProperties(TFiler& Filer) override;
  virtual void ReadItemsHex(TReader& reader);
  virtual void WriteItemsHex(TWriter& writer);
  // What follows the items in the archive; nothing here.
  virtual void WriteArchiveTrailer(TVirtualWriter* /*writer*/) {}
  virtual void ReadArchiveTrailer(TVirtualReader* /*reader*/) {}

  // The typed lists' Assign: a null source clears the list; a source of
  // itemClass (or a descendant) has its items copied after the base copy.
  void AssignList(TPersistent* Src, const TClassInfo& itemClass);

  // Makes room for one more item (Capacity + GrowthDelta when full).
  void GrowForOneItem();
  // One item of the list's type appended or inserted (the typed lists count
  // their Revision by their own rules); item may live in this list's buffer.
  template <class T>
  int32_t AppendItem(const T& item) {
    const T value = item;
    GrowForOneItem();
    reinterpret_cast<T*>(FBaseList)[FCount] = value;
    return FCount++;
  }
  template <class T>
  void InsertItem(int32_t index, const T& item) {
    CheckIndex(index, FCount + 1);
    const T value = item;
    GrowForOneItem();
    T* items = reinterpret_cast<T*>(FBaseList);
    std::memmove(items + index + 1, items + index, sizeof(T) * static_cast<size_t>(FCount - index));
    items[index] = value;
    ++FCount;
  }
  // Raises Count by n first, then grows by GrowthDelta steps until it fits;
  // returns the index of the first new item.
  int32_t GrowCountBy(int32_t n);
  // Capacity and Count := count for a result computed into the list, without
  // a Revision count of their own beyond SetCapacity's; new items read as zero.
  void ResizeForResult(int32_t count);
  // Grows to exactly Count + n when short; returns Count.
  int32_t ReserveExactly(int64_t n);
  void IncRevision() { ++FRevision; }

  uint8_t* ItemAddress(int32_t index) const { return FBaseList + static_cast<int64_t>(index) * FItemSize; }
  // Check build: index within [0, limit).
  void CheckIndex([[maybe_unused]] int32_t index, [[maybe_unused]] int32_t limit) const {
#ifndef NDEBUG
    if (index < 0 || index >= limit) RaiseVectorListsAssertion(__LINE__);
#endif
  }
  // Check build: room for n more items without growing (the NC adds).
  void CheckRoom([[maybe_unused]] int32_t n) const {
#ifndef NDEBUG
    if (static_cast<int64_t>(FCount) + n > FCapacity) RaiseVectorListsAssertion(__LINE__);
#endif
  }

  int32_t FCount = 0;

private:
  void ReallocateBuffer(int32_t newCapacity);
  // The own buffer to exactly bytes (FReservedBytes := bytes).
  void ResizeOwnBuffer(size_t bytes);
  // Sets room aside for capacity items and more, for the GrowthDelta steps
  // that follow; an external block is left to ReallocateBuffer.
  void ReserveAhead(int64_t capacity);

  int32_t FCapacity = 0;
  int32_t FGrowthDelta = 16;
  uint8_t* FBufferItem = nullptr;
  TBaseListOptions FOptions{bloSetCountResetsMemory};
  uint32_t FRevision = 0;
  QString FTagString;
  uint8_t* FBaseList = nullptr;
  // Bytes of the own buffer: Capacity items, or more after a growth step.
  size_t FReservedBytes = 0;
  int32_t FItemSize;
};

// Items of at least three singles. Lerp is the typed lists' own.
class TBaseVectorList : public TBaseList {
public:
  static const TPersistentObjectClass& StaticClass();
  const TPersistentObjectClass& ClassType() const override { return StaticClass(); }

  float* GetItemAddress(int32_t index) const {
    CheckIndex(index, FCount);
    return reinterpret_cast<float*>(ItemAddress(index));
  }
  // Empty list: min (+inf, +inf, +inf), max (-inf, -inf, -inf).
  void GetExtents(TVector3f& min, TVector3f& max) const;
  TVector3f Sum() const;
  virtual void Normalize();
  // Counts must be equal; the largest Manhattan distance between items of the
  // same index, 0 for empty lists.
  float MaxSpacing(const TBaseVectorList* list2) const;
  virtual void Translate(const TVector3f& delta);
  // delta.Count >= Count.
  void Translate(const TBaseVectorList* delta);
  void TranslateInv(const TBaseVectorList* delta);
  // item[i] += delta[i] x factor; delta.Count >= Count.
  void Combine(const TBaseVectorList* delta, float factor);
  // Counts equal; item[i] := item[i] + list1[i] x intensity.
  void AngleCombine(const TBaseVectorList* list1, float intensity);
  // Counts equal; angles interpolated through quaternions (LerpAngles).
  void AngleLerp(const TBaseVectorList* list1, const TBaseVectorList* list2, float lerpFactor);
  virtual void Lerp(const TBaseVectorList* list1, const TBaseVectorList* list2, float lerpFactor) = 0;

protected:
  using TBaseList::TBaseList;

  void WriteArchiveTrailer(TVirtualWriter* writer) override;
  void ReadArchiveTrailer(TVirtualReader* reader) override;

  TVector3f& Vec(int32_t index) const { return *reinterpret_cast<TVector3f*>(ItemAddress(index)); }
};
