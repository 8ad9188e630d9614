#pragma once
// The number lists: TIntegerList (sorted searches among them), TLongWordList,
// TSingleList, TDoubleList, TByteList and T4ByteList, and
// QuickSortKeyedObjects, which orders a list of keys together with a parallel
// object list. Storage, growth, archive and the index contract are TBaseList's
// (base_lists.h).
//
// Revision: every add, insert and put of T4ByteList counts once, its Pop
// twice. The other lists' own element operations count nothing: only the
// SetCapacity and Delete they call do (Remove, RemoveSorted and Pop delete).
//
// Integer arithmetic (Offset, AddSerie) wraps around at 32 bits.
//
// Threads: one thread at a time.

#include "engine3d/base_lists.h"

#include <cstdint>
#include <initializer_list>

// The element operations shared by the lists of one plain item type; each list
// publishes those it has.
template <class T>
class TTypedList : public TBaseList {
public:
  // The items; follows every reallocation.
  T* List() const { return reinterpret_cast<T*>(BaseList()); }

protected:
  TTypedList() : TBaseList(sizeof(T)) {}

  int32_t Add(T item) { return this->AppendItem(item); }
  int32_t Add(T i1, T i2) {
    const int32_t first = GrowCountBy(2);
    List()[first] = i1;
    List()[first + 1] = i2;
    return first;
  }
  int32_t Add(T i1, T i2, T i3) {
    const int32_t first = GrowCountBy(3);
    List()[first] = i1;
    List()[first + 1] = i2;
    List()[first + 2] = i3;
    return first;
  }
  int32_t AddNC(T item) {
    CheckRoom(1);
    List()[FCount] = item;
    return FCount++;
  }
  // n items in one block; the capacity grows to exactly what is needed.
  void AddBlock(const T* items, int32_t n) {
    if (items == nullptr || n <= 0) return;
    // The items may be this list's own: keep their place across a reallocation.
    const bool own = items >= List() && items < List() + Capacity();
    const int64_t offset = own ? items - List() : 0;
    const int32_t first = ReserveExactly(n);
    const T* source = own ? List() + offset : items;
    for (int32_t i = 0; i < n; ++i) List()[first + i] = source[i];
    FCount = first + n;
  }
  T Get(int32_t index) const {
    CheckIndex(index, FCount);
    return List()[index];
  }
  void Put(int32_t index, T item) {
    CheckIndex(index, FCount);
    List()[index] = item;
  }
  void Insert(int32_t index, T item) { this->InsertItem(index, item); }
  void Push(T item) { Add(item); }
  // The last item, removed; zero on an empty list.
  T Pop() {
    if (FCount == 0) return T{};
    const T item = List()[FCount - 1];
    Delete(FCount - 1);
    return item;
  }
  int32_t IndexOf(T item) const {
    for (int32_t i = 0; i < FCount; ++i)
      if (List()[i] == item) return i;
    return -1;
  }
  // Deletes the first item equal to item.
  void Remove(T item) {
    const int32_t index = IndexOf(item);
    if (index >= 0) Delete(index);
  }
};

class TIntegerList : public TTypedList<int32_t> {
public:
  TIntegerList() = default;
  static const TPersistentObjectClass& StaticClass();
  const TPersistentObjectClass& ClassType() const override { return StaticClass(); }

  void Assign(TPersistent* Src) override;

  using TTypedList::Add;
  // The items of list appended in one block.
  void Add(const TIntegerList* list) { AddIntegers(list); }
  using TTypedList::AddNC;
  using TTypedList::Get;
  using TTypedList::Put;
  using TTypedList::Insert;
  using TTypedList::Remove;
  using TTypedList::Push;
  using TTypedList::Pop;
  using TTypedList::IndexOf;
  // base, base + delta, ... (count values; nothing when count < 1).
  void AddSerie(int32_t aBase, int32_t aDelta, int32_t aCount);
  void AddIntegers(const int32_t* first, int32_t n) { AddBlock(first, n); }
  void AddIntegers(const TIntegerList* list);
  void AddIntegers(std::initializer_list<int32_t> values) { AddBlock(values.begin(), static_cast<int32_t>(values.size())); }
  // 0 when empty.
  int32_t MinInteger() const;
  int32_t MaxInteger() const;
  // Ascending.
  void Sort();
  // Sorted, the first of each run of equal values kept.
  void SortAndRemoveDuplicates();
  // On a sorted list: the index of value, or -1.
  int32_t BinarySearch(int32_t value) const;
  // found: whether value is present (its index is the result); when absent the
  // result is, with returnBestFit, the index of the last item below value (-1
  // when none), else -1.
  int32_t BinarySearch(int32_t value, bool returnBestFit, bool& found) const;
  // Inserts value after the last smaller or equal entry and returns its index;
  // -1 (nothing added) when present and ignoreDuplicates.
  int32_t AddSorted(int32_t value, bool ignoreDuplicates = false);
  void RemoveSorted(int32_t value);
  void Offset(int32_t delta);
  // delta added to nb entries from base.
  void Offset(int32_t delta, int32_t base, int32_t nb);
};

class TLongWordList : public TTypedList<uint32_t> {
public:
  TLongWordList() = default;
  static const TPersistentObjectClass& StaticClass();
  const TPersistentObjectClass& ClassType() const override { return StaticClass(); }

  void Assign(TPersistent* Src) override;

  using TTypedList::Add;
  void Add(const TLongWordList* list) { AddLongWords(list); }
  using TTypedList::AddNC;
  using TTypedList::Get;
  using TTypedList::Put;
  using TTypedList::Insert;
  using TTypedList::Remove;
  using TTypedList::Push;
  using TTypedList::Pop;
  using TTypedList::IndexOf;
  void AddLongWords(const uint32_t* first, int32_t n) { AddBlock(first, n); }
  void AddLongWords(const TLongWordList* list);
  void AddLongWords(std::initializer_list<uint32_t> values) {
    AddBlock(values.begin(), static_cast<int32_t>(values.size()));
  }
};

class TSingleList : public TTypedList<float> {
public:
  TSingleList() = default;
  static const TPersistentObjectClass& StaticClass();
  const TPersistentObjectClass& ClassType() const override { return StaticClass(); }

  void Assign(TPersistent* Src) override;

  int32_t Add(float item) { return TTypedList::Add(item); }
  int32_t Add(float i1, float i2) { return TTypedList::Add(i1, i2); }
  void AddSingles(const float* first, int32_t n) { AddBlock(first, n); }
  void AddSingles(std::initializer_list<float> values) { AddBlock(values.begin(), static_cast<int32_t>(values.size())); }
  using TTypedList::Get;
  using TTypedList::Put;
  using TTypedList::Insert;
  using TTypedList::Push;
  using TTypedList::Pop;
  // Each value the previous plus aDelta, summed in single precision.
  void AddSerie(float aBase, float aDelta, int32_t aCount);
  void Offset(float delta);
  // Item by item; another count raises "SingleList count do not match".
  void Offset(const TSingleList& delta);
  void Scale(float factor);
  void Sqr();
  void Sqrt();
  // In extended precision from the last item to the first; 0 when empty.
  float Sum() const;
  float Min() const;
  float Max() const;
};

class TDoubleList : public TTypedList<double> {
public:
  TDoubleList() = default;
  static const TPersistentObjectClass& StaticClass();
  const TPersistentObjectClass& ClassType() const override { return StaticClass(); }

  void Assign(TPersistent* Src) override;

  int32_t Add(double item) { return TTypedList::Add(item); }
  using TTypedList::Get;
  using TTypedList::Put;
  using TTypedList::Insert;
  using TTypedList::Push;
  using TTypedList::Pop;
  void AddSerie(double aBase, double aDelta, int32_t aCount);
  void Offset(double delta);
  // Another count raises "DoubleList count do not match".
  void Offset(const TDoubleList& delta);
  void Scale(double factor);
  void Sqr();
  void Sqrt();
  // In extended precision from the last item to the first; 0 when empty.
  double Sum() const;
  // Rounded to single; 0 when empty.
  float Min() const;
  float Max() const;
};

class TByteList : public TTypedList<uint8_t> {
public:
  TByteList() = default;
  static const TPersistentObjectClass& StaticClass();
  const TPersistentObjectClass& ClassType() const override { return StaticClass(); }

  void Assign(TPersistent* Src) override;

  int32_t Add(uint8_t item) { return TTypedList::Add(item); }
  using TTypedList::Get;
  using TTypedList::Put;
  using TTypedList::Insert;
};

// Four bytes seen as bytes, a signed or unsigned integer, a single or two words.
union T4ByteData {
  struct {
    uint8_t Value[4];
  } Bytes;
  struct {
    int32_t Value;
  } Int;
  struct {
    uint32_t Value;
  } UInt;
  struct {
    float Value;
  } Float;
  struct {
    uint16_t Value[2];
  } Word;
};
static_assert(sizeof(T4ByteData) == 4);

class T4ByteList : public TBaseList {
public:
  T4ByteList();
  static const TPersistentObjectClass& StaticClass();
  const TPersistentObjectClass& ClassType() const override { return StaticClass(); }

  T4ByteData* List() const { return reinterpret_cast<T4ByteData*>(BaseList()); }

  void Assign(TPersistent* Src) override;

  int32_t Add(const T4ByteData& item);
  // One to four values of a kind, appended in argument order; the index of the
  // first.
  int32_t Add(float i1);
  int32_t Add(float i1, float i2);
  int32_t Add(float i1, float i2, float i3);
  int32_t Add(float i1, float i2, float i3, float i4);
  int32_t Add(int32_t i1);
  int32_t Add(int32_t i1, int32_t i2);
  int32_t Add(int32_t i1, int32_t i2, int32_t i3);
  int32_t Add(int32_t i1, int32_t i2, int32_t i3, int32_t i4);
  int32_t Add(uint32_t i1);
  int32_t Add(uint32_t i1, uint32_t i2);
  int32_t Add(uint32_t i1, uint32_t i2, uint32_t i3);
  int32_t Add(uint32_t i1, uint32_t i2, uint32_t i3, uint32_t i4);
  void Add(const T4ByteList* list);

  T4ByteData Get(int32_t index) const {
    CheckIndex(index, FCount);
    return List()[index];
  }
  void Put(int32_t index, const T4ByteData& item);
  void Insert(int32_t index, const T4ByteData& item);
  void Push(const T4ByteData& item) { Add(item); }
  // A zero item on an empty list.
  T4ByteData Pop();

private:
  int32_t AddWords(std::initializer_list<T4ByteData> items);
};

// Sorts keys[lo..hi] ascending (single values) and swaps the entries of objects
// in step; equal keys may change places.
void QuickSortKeyedObjects(int32_t lo, int32_t hi, TSingleList* keys, TPersistentObjectList* objects);
