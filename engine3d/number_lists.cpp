/*
 * Implements growable lists of integer, floating-point, byte and four-byte union items on top of
 * TBaseList, plus a sort that keeps an object list in step with its keys. The AddSerie methods
 * reserve room, write past the old end and raise FCount last. The integer searches, AddSorted and
 * RemoveSorted share one binary search, which needs an ascending list; nothing here records
 * whether the list is sorted. The typed Add overloads of T4ByteList funnel into AddWords, which
 * counts one revision per call, while the arithmetic methods rewrite items in place and count
 * none.
 */
#include "engine3d/number_lists.h"

#include "engine3d/vector_geometry.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace number_lists_detail {

// Adds through uint32_t because signed overflow is undefined in C++ while unsigned addition wraps:
// 2147483647 + 1 gives -2147483648.
int32_t WrappingAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace number_lists_detail

// ---- TIntegerList ----------------------------------------------------------------

const TPersistentObjectClass& TIntegerList::StaticClass() {
  // Built on the first call and kept from then on, so each call returns the same object and its
  // address can identify the class. Calling the parent's StaticClass() among the arguments makes
  // sure the parent's info exists first.
  static const TPersistentObjectClass info("TIntegerList", &TBaseList::StaticClass(),
                                           &TPersistentObjectClass::Construct<TIntegerList>);
  return info;
}

// Passes StaticClass() rather than the virtual ClassType(), so a descendant that inherits this
// method still hands over TIntegerList's info.
void TIntegerList::Assign(TPersistent* Src) { AssignList(Src, StaticClass()); }

void TIntegerList::AddSerie(int32_t aBase, int32_t aDelta, int32_t aCount) {
  if (aCount < 1) return;
  // FCount keeps its old value until the slots are filled. List() is fetched after this call
  // because reserving may move the storage. With aBase 10, aDelta 5 and aCount 3 the list gains
  // 10, 15, 20.
  const int32_t first = ReserveExactly(aCount);
  int32_t value = aBase;
  for (int32_t i = 0; i < aCount; ++i) {
    List()[first + i] = value;
    // One sum more than is stored gets computed, so even a series that ends exactly at the largest
    // int32_t relies on the wrapping add.
    value = number_lists_detail::WrappingAdd(value, aDelta);
  }
  FCount = first + aCount;
}

// A null list adds nothing. Passing this same list doubles it, since AddBlock finds its source
// again after a reallocation.
void TIntegerList::AddIntegers(const TIntegerList* list) {
  if (list != nullptr) AddBlock(list->List(), list->Count());
}

int32_t TIntegerList::MinInteger() const {
  return FCount == 0 ? 0 : *std::min_element(List(), List() + FCount);
}

int32_t TIntegerList::MaxInteger() const {
  return FCount == 0 ? 0 : *std::max_element(List(), List() + FCount);
}

void TIntegerList::Sort() {
  // Equal integers are indistinguishable: any correct sort gives the same list.
  if (FCount > 1) std::sort(List(), List() + FCount);
}

void TIntegerList::SortAndRemoveDuplicates() {
  if (FCount < 2) return;
  Sort();
  // std::unique moves the kept values to the front and returns their end; what lies beyond is cut
  // off by the new count. {3, 1, 3, 2} sorts to {1, 2, 3, 3} and ends as {1, 2, 3}. The capacity
  // stays as it was.
  FCount = static_cast<int32_t>(std::unique(List(), List() + FCount) - List());
}

int32_t TIntegerList::BinarySearch(int32_t value) const {
  bool found = false;
  return BinarySearch(value, false, found);
}

// In {2, 5, 5, 9}, 5 is found at index 1, the first midpoint. For 6 the midpoints are 1, 2 and 3,
// which leaves lo = 2 and hi = 3, so the best fit is 2. With duplicates the index is that of
// whichever equal item the halving meets, not necessarily the first.
int32_t TIntegerList::BinarySearch(int32_t value, bool returnBestFit, bool& found) const {
  found = false;
  if (FCount == 0) return -1;
  int32_t lo = -1;
  int32_t hi = FCount;
  // Invariant: item[lo] < value < item[hi], with item[-1] = -inf, item[Count] = +inf.
  while (hi - lo > 1) {
    // While hi - lo is at least 2, m lies strictly between them, so the imaginary items at -1 and
    // FCount are not read and each pass narrows the range.
    const int32_t m = lo + (hi - lo) / 2;
    const int32_t item = List()[m];
    if (value == item) {
      found = true;
      return m;
    }
    if (value > item)
      lo = m;
    else
      hi = m;
  }
  return returnBestFit ? lo : -1;
}

int32_t TIntegerList::AddSorted(int32_t value, bool ignoreDuplicates) {
  bool found = false;
  const int32_t index = BinarySearch(value, true, found);
  if (found && ignoreDuplicates) return -1;
  // Both outcomes of the search insert one place further on: after the equal item that was met, or
  // after the last smaller one. A best fit of -1 becomes index 0, which also covers an empty list.
  Insert(index + 1, value);
  return index + 1;
}

// Takes out one occurrence at most, the one the search meets; an absent value leaves the list
// unchanged.
void TIntegerList::RemoveSorted(int32_t value) {
  const int32_t index = BinarySearch(value);
  if (index >= 0) Delete(index);
}

void TIntegerList::Offset(int32_t delta) {
  for (int32_t i = 0; i < FCount; ++i) List()[i] = number_lists_detail::WrappingAdd(List()[i], delta);
}

void TIntegerList::Offset(int32_t delta, int32_t base, int32_t nb) {
  // An empty range has to leave here: with nb at 0 the second check below would look at base - 1.
  if (nb <= 0) return;
  CheckIndex(base, FCount);
  CheckIndex(base + nb - 1, FCount);
  for (int32_t i = base; i < base + nb; ++i) List()[i] = number_lists_detail::WrappingAdd(List()[i], delta);
}

// ---- TLongWordList ---------------------------------------------------------------

const TPersistentObjectClass& TLongWordList::StaticClass() {
  static const TPersistentObjectClass info("TLongWordList", &TBaseList::StaticClass(),
                                           &TPersistentObjectClass::Construct<TLongWordList>);
  return info;
}

void TLongWordList::Assign(TPersistent* Src) { AssignList(Src, StaticClass()); }

void TLongWordList::AddLongWords(const TLongWordList* list) {
  if (list != nullptr) AddBlock(list->List(), list->Count());
}

// ---- TSingleList -----------------------------------------------------------------

const TPersistentObjectClass& TSingleList::StaticClass() {
  static const TPersistentObjectClass info("TSingleList", &TBaseList::StaticClass(),
                                           &TPersistentObjectClass::Construct<TSingleList>);
  return info;
}

void TSingleList::Assign(TPersistent* Src) { AssignList(Src, StaticClass()); }

void TSingleList::AddSerie(float aBase, float aDelta, int32_t aCount) {
  if (aCount < 1) return;
  const int32_t first = ReserveExactly(aCount);
  float value = aBase;
  for (int32_t i = 0; i < aCount; ++i) {
    List()[first + i] = value;
    // Each term builds on the rounded one before it, so the rounding error can grow along the
    // series; computing aBase + i * aDelta would give slightly different items.
    value += aDelta;
  }
  FCount = first + aCount;
}

void TSingleList::Offset(float delta) { OffsetFloatArray(List(), FCount, delta); }

void TSingleList::Offset(const TSingleList& delta) {
  // Compared before the arrays are touched, so a mismatch leaves this list unchanged.
  if (delta.FCount != FCount) throw std::runtime_error("SingleList count do not match");
  AddFloatArrays(List(), delta.List(), FCount);
}

void TSingleList::Scale(float factor) { ScaleFloatArray(List(), FCount, factor); }

void TSingleList::Sqr() {
  for (int32_t i = 0; i < FCount; ++i) List()[i] = List()[i] * List()[i];
}

void TSingleList::Sqrt() {
  // A negative item becomes NaN, as std::sqrt defines, and no exception is raised.
  for (int32_t i = 0; i < FCount; ++i) List()[i] = std::sqrt(List()[i]);
}

float TSingleList::Sum() const {
  long double sum = 0;
  // The direction matters: floating-point addition is not associative, so summing from the front
  // could round to another result.
  for (int32_t i = FCount - 1; i >= 0; --i) sum += List()[i];
  return static_cast<float>(sum);
}

// Comparisons with NaN are false, so a NaN in item 0 stays the result while one further on is
// passed over. Max behaves the same way.
float TSingleList::Min() const {
  if (FCount == 0) return 0;
  float result = List()[0];
  for (int32_t i = 1; i < FCount; ++i)
    if (List()[i] < result) result = List()[i];
  return result;
}

float TSingleList::Max() const {
  if (FCount == 0) return 0;
  float result = List()[0];
  for (int32_t i = 1; i < FCount; ++i)
    if (List()[i] > result) result = List()[i];
  return result;
}

// ---- TDoubleList -----------------------------------------------------------------

const TPersistentObjectClass& TDoubleList::StaticClass() {
  static const TPersistentObjectClass info("TDoubleList", &TBaseList::StaticClass(),
                                           &TPersistentObjectClass::Construct<TDoubleList>);
  return info;
}

void TDoubleList::Assign(TPersistent* Src) { AssignList(Src, StaticClass()); }

void TDoubleList::AddSerie(double aBase, double aDelta, int32_t aCount) {
  if (aCount < 1) return;
  const int32_t first = ReserveExactly(aCount);
  double value = aBase;
  for (int32_t i = 0; i < aCount; ++i) {
    List()[first + i] = value;
    value += aDelta;
  }
  FCount = first + aCount;
}

void TDoubleList::Offset(double delta) {
  for (int32_t i = 0; i < FCount; ++i) List()[i] += delta;
}

void TDoubleList::Offset(const TDoubleList& delta) {
  if (delta.FCount != FCount) throw std::runtime_error("DoubleList count do not match");
  // delta may be this very list: each item is then added to itself and doubles.
  for (int32_t i = FCount - 1; i >= 0; --i) List()[i] += delta.List()[i];
}

void TDoubleList::Scale(double factor) {
  for (int32_t i = 0; i < FCount; ++i) List()[i] *= factor;
}

void TDoubleList::Sqr() {
  for (int32_t i = 0; i < FCount; ++i) List()[i] = List()[i] * List()[i];
}

void TDoubleList::Sqrt() {
  for (int32_t i = 0; i < FCount; ++i) List()[i] = std::sqrt(List()[i]);
}

double TDoubleList::Sum() const {
  long double sum = 0;
  for (int32_t i = FCount - 1; i >= 0; --i) sum += List()[i];
  return static_cast<double>(sum);
}

float TDoubleList::Min() const {
  if (FCount == 0) return 0;
  // Compared in double and narrowed once at the end, so items that differ only beyond single
  // precision are still told apart while searching.
  double result = List()[0];
  for (int32_t i = 1; i < FCount; ++i)
    if (List()[i] < result) result = List()[i];
  return static_cast<float>(result);
}

float TDoubleList::Max() const {
  if (FCount == 0) return 0;
  double result = List()[0];
  for (int32_t i = 1; i < FCount; ++i)
    if (List()[i] > result) result = List()[i];
  return static_cast<float>(result);
}

// ---- TByteList -------------------------------------------------------------------

const TPersistentObjectClass& TByteList::StaticClass() {
  static const TPersistentObjectClass info("TByteList", &TBaseList::StaticClass(),
                                           &TPersistentObjectClass::Construct<TByteList>);
  return info;
}

void TByteList::Assign(TPersistent* Src) { AssignList(Src, StaticClass()); }

// ---- T4ByteList ------------------------------------------------------------------

T4ByteList::T4ByteList() : TBaseList(sizeof(T4ByteData)) {}

const TPersistentObjectClass& T4ByteList::StaticClass() {
  static const TPersistentObjectClass info("T4ByteList", &TBaseList::StaticClass(),
                                           &TPersistentObjectClass::Construct<T4ByteList>);
  return info;
}

void T4ByteList::Assign(TPersistent* Src) { AssignList(Src, StaticClass()); }

int32_t T4ByteList::Add(const T4ByteData& item) {
  const int32_t index = AppendItem(item);
  IncRevision();
  return index;
}

int32_t T4ByteList::AddWords(std::initializer_list<T4ByteData> items) {
  // The count is raised first and the new slots are filled afterwards. The values sit in the
  // initializer list's own array, so moving the list's storage cannot disturb them.
  const int32_t first = GrowCountBy(static_cast<int32_t>(items.size()));
  int32_t index = first;
  for (const T4ByteData& item : items) List()[index++] = item;
  IncRevision();
  return first;
}

namespace number_lists_detail {

// Stores the bit pattern, not a converted number: 1.0f read back through UInt is 0x3F800000.
T4ByteData FloatData(float v) {
  T4ByteData d;
  d.Float.Value = v;
  return d;
}

T4ByteData IntData(int32_t v) {
  T4ByteData d;
  d.Int.Value = v;
  return d;
}

T4ByteData UIntData(uint32_t v) {
  T4ByteData d;
  d.UInt.Value = v;
  return d;
}

}  // namespace number_lists_detail

// The argument types choose the union member that is written, but the list keeps no tag, so
// whoever reads an item must know its kind. Mixing an int32_t with a float in one call is
// ambiguous and does not compile.
int32_t T4ByteList::Add(float i1) { return AddWords({number_lists_detail::FloatData(i1)}); }
int32_t T4ByteList::Add(float i1, float i2) { return AddWords({number_lists_detail::FloatData(i1), number_lists_detail::FloatData(i2)}); }
int32_t T4ByteList::Add(float i1, float i2, float i3) {
  return AddWords({number_lists_detail::FloatData(i1), number_lists_detail::FloatData(i2), number_lists_detail::FloatData(i3)});
}
int32_t T4ByteList::Add(float i1, float i2, float i3, float i4) {
  return AddWords({number_lists_detail::FloatData(i1), number_lists_detail::FloatData(i2), number_lists_detail::FloatData(i3), number_lists_detail::FloatData(i4)});
}
int32_t T4ByteList::Add(int32_t i1) { return AddWords({number_lists_detail::IntData(i1)}); }
int32_t T4ByteList::Add(int32_t i1, int32_t i2) { return AddWords({number_lists_detail::IntData(i1), number_lists_detail::IntData(i2)}); }
int32_t T4ByteList::Add(int32_t i1, int32_t i2, int32_t i3) { return AddWords({number_lists_detail::IntData(i1), number_lists_detail::IntData(i2), number_lists_detail::IntData(i3)}); }
int32_t T4ByteList::Add(int32_t i1, int32_t i2, int32_t i3, int32_t i4) {
  return AddWords({number_lists_detail::IntData(i1), number_lists_detail::IntData(i2), number_lists_detail::IntData(i3), number_lists_detail::IntData(i4)});
}
int32_t T4ByteList::Add(uint32_t i1) { return AddWords({number_lists_detail::UIntData(i1)}); }
int32_t T4ByteList::Add(uint32_t i1, uint32_t i2) { return AddWords({number_lists_detail::UIntData(i1), number_lists_detail::UIntData(i2)}); }
int32_t T4ByteList::Add(uint32_t i1, uint32_t i2, uint32_t i3) {
  return AddWords({number_lists_detail::UIntData(i1), number_lists_detail::UIntData(i2), number_lists_detail::UIntData(i3)});
}
int32_t T4ByteList::Add(uint32_t i1, uint32_t i2, uint32_t i3, uint32_t i4) {
  return AddWords({number_lists_detail::UIntData(i1), number_lists_detail::UIntData(i2), number_lists_detail::UIntData(i3), number_lists_detail::UIntData(i4)});
}

void T4ByteList::Add(const T4ByteList* list) {
  if (list != nullptr && list->FCount > 0) {
    const int32_t added = list->FCount;
    const int32_t first = ReserveExactly(added);
    // list->List() is read again after the reservation, so appending the list to itself copies
    // from the current storage; added was taken before the count changes.
    std::copy(list->List(), list->List() + added, List() + first);
    FCount = first + added;
  }
  // Counted even when list is null or empty and nothing was appended.
  IncRevision();
}

void T4ByteList::Put(int32_t index, const T4ByteData& item) {
  CheckIndex(index, FCount);
  List()[index] = item;
  IncRevision();
}

void T4ByteList::Insert(int32_t index, const T4ByteData& item) {
  InsertItem(index, item);
  IncRevision();
}

T4ByteData T4ByteList::Pop() {
  T4ByteData item{};
  // Returns the zeroed item without counting a revision.
  if (FCount == 0) return item;
  item = List()[FCount - 1];
  Delete(FCount - 1);
  IncRevision();
  return item;
}

// ---- QuickSortKeyedObjects -------------------------------------------------------

void QuickSortKeyedObjects(int32_t lo, int32_t hi, TSingleList* keys, TPersistentObjectList* objects) {
  // Fetched once for the whole sort, so keys must keep its storage meanwhile; the exchanges only
  // swap items. Both lists need entries at each index from lo to hi.
  const float* key = keys->List();
  if (lo + 1 < hi) {
    do {
      // A copy, because the exchanges may move the pivot item. For keys {3, 1, 2} the pivot is 1:
      // items 0 and 1 swap to {1, 3, 2}, then the loop goes on with lo = 1, takes pivot 3 and
      // swaps to {1, 2, 3}.
      const float pivot = key[(lo + hi) / 2];
      int32_t i = lo;
      int32_t j = hi;
      do {
        while (key[i] < pivot) ++i;
        while (key[j] > pivot) --j;
        if (i <= j) {
          keys->Exchange(i, j);
          objects->Exchange(i, j);
          ++i;
          --j;
        }
      } while (i <= j);
      // The left part is sorted by recursion and the right part by the next pass of the loop. A
      // call with exactly two entries takes the short branch below, and one with lo >= hi does
      // nothing.
      if (lo < j) QuickSortKeyedObjects(lo, j, keys, objects);
      lo = i;
    } while (lo < hi);
  } else if (lo + 1 == hi && key[hi] < key[lo]) {
    keys->Exchange(lo, hi);
    objects->Exchange(lo, hi);
  }
}
