/*
 * Keeps a contiguous array of fixed-size items and the bookkeeping that lets typed lists append,
 * insert, move, stream and combine them. Growth in steps first sets bytes aside with ReserveAhead
 * and then raises the capacity through the virtual SetCapacity, whose ReallocateBuffer finds the
 * room already there. The count must not exceed the capacity, and an own buffer must hold at least
 * capacity items. Archives are read into a temporary block before the list is touched, and the hex
 * property goes through the same archive form. The vector operations work in place on the first
 * three floats of each item.
 */
#include "engine3d/base_lists.h"

#include "engine3d/vector_geometry.h"
#include "platform/rtl/assertions.h"
#include "platform/rtl/sys_utils.h"

#include <QByteArray>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace base_lists_detail {

// The list's own refusal of an archive: "<class> : <reason>".
[[noreturn]] void RaiseListArchiveError(const TClassInfo& listClass, const QString& reason) {
  throw EFilerException((listClass.ClassName() + " : " + reason).toStdString());
}

// Returns 0 to 15, or -1 for any other character, which ReadItemsHex uses as its validity test;
// 'A' and 'a' both give 10.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// An owned malloc block that is freed unless released.
struct TMallocBlock {
  uint8_t* data = nullptr;
  // Also runs when ReadFromFiler leaves by an exception, so a failed read or a refused trailer
  // does not leak the block.
  ~TMallocBlock() { std::free(data); }
  uint8_t* Release() { return std::exchange(data, nullptr); }
};

}  // namespace base_lists_detail

void RaiseVectorListsAssertion(int line) { RaiseAssertion("Assertion failure", "vector_lists", line); }

// ---- TBaseList -------------------------------------------------------------------

const TPersistentObjectClass& TBaseList::StaticClass() {
  // Abstract: only the typed lists know their item size.
  static const TPersistentObjectClass info("TBaseList", &TPersistentObject::StaticClass(), nullptr);
  return info;
}

TBaseList::TBaseList(int32_t itemSize) : FItemSize(itemSize) {}

TBaseList::~TBaseList() {
  // An external block belongs to someone else and is left alone; the scratch item below is the
  // list's own in either case.
  if (!FOptions.Contains(bloExternalMemory)) std::free(FBaseList);
  std::free(FBufferItem);
}

void TBaseList::SetSetCountResetsMemory(bool Value) {
  if (Value)
    FOptions.Include(bloSetCountResetsMemory);
  else
    FOptions.Exclude(bloSetCountResetsMemory);
}

// Runs before SetCapacity stores the new value, so FCapacity still holds the old one here and
// tells growth from shrinking.
void TBaseList::ReallocateBuffer(int32_t newCapacity) {
  // Both factors are widened first, since the product of two 32-bit values can exceed 32 bits.
  const size_t bytes = static_cast<size_t>(newCapacity) * static_cast<size_t>(FItemSize);
  if (FOptions.Contains(bloExternalMemory)) {
    // The external block stays with its owner; the items come along as far as
    // the new buffer holds them.
    uint8_t* fresh = nullptr;
    // With zero bytes the list just lets go of the external block and ends with a null buffer.
    if (bytes > 0) {
      fresh = static_cast<uint8_t*>(std::malloc(bytes));
      if (fresh == nullptr) throw std::bad_alloc();
      const int32_t kept = std::min(FCount, newCapacity);
      if (kept > 0) std::memcpy(fresh, FBaseList, static_cast<size_t>(kept) * static_cast<size_t>(FItemSize));
    }
    FOptions.Exclude(bloExternalMemory);
    FBaseList = fresh;
    FReservedBytes = bytes;
    return;
  }
  // Handled apart because realloc with a size of zero is not portable: it may return null, which
  // would look like a failed allocation.
  if (bytes == 0) {
    std::free(FBaseList);
    FBaseList = nullptr;
    FReservedBytes = 0;
    return;
  }
  // A step of the growth paths may already have room set aside.
  if (newCapacity > FCapacity && bytes <= FReservedBytes) return;
  // Reached when growth exceeds the reserved bytes and on a shrink to a nonzero size, so lowering
  // the capacity also gives back the spare room.
  ResizeOwnBuffer(bytes);
}

void TBaseList::ResizeOwnBuffer(size_t bytes) {
  // The result is kept apart from FBaseList because a failed realloc leaves the old block valid,
  // and the list must still point to it.
  auto* grown = static_cast<uint8_t*>(std::realloc(FBaseList, bytes));
  if (grown == nullptr) throw std::bad_alloc();
  FBaseList = grown;
  FReservedBytes = bytes;
}

// With 4-byte items and 8000 bytes reserved, a step from capacity 2000 to 2016 needs 8064 bytes
// but gets 9000. Further steps of 16 up to capacity 2240 (8960 bytes) then need no reallocation.
void TBaseList::ReserveAhead(int64_t capacity) {
  if (FOptions.Contains(bloExternalMemory)) return;
  const size_t bytes = static_cast<size_t>(capacity) * static_cast<size_t>(FItemSize);
  if (bytes <= FReservedBytes) return;
  // Capacity still rises by GrowthDelta, but the buffer behind it by an eighth
  // at least: a million single adds then cost about a hundred reallocations,
  // not sixty thousand, whose time hung on whether the allocator could grow
  // the block where it lay or had to copy it each time.
  ResizeOwnBuffer(std::max(bytes, FReservedBytes + FReservedBytes / 8));
}

void TBaseList::SetCapacity(int32_t Value) {
  // Setting the present capacity does nothing, so a list working in an external block stays there.
  if (Value == FCapacity) return;
  if (Value < 0) RaiseVectorListsAssertion(__LINE__);
  // The buffer comes first: if the allocation throws, capacity, count and items are all as before.
  ReallocateBuffer(Value);
  FCapacity = Value;
  // A count beyond the buffer would let later reads run past it.
  if (FCount > FCapacity) FCount = FCapacity;
  ++FRevision;
}

void TBaseList::SetCount(int32_t Value) {
  if (Value < 0) RaiseVectorListsAssertion(__LINE__);
  // A smaller count never touches the buffer, which is how Flush empties the list and keeps its
  // memory, while Clear gives that up too.
  if (Value > FCapacity) SetCapacity(Value);
  // Slots past the old count may hold remains of earlier items; with the option off the new items
  // keep those bytes.
  if (Value > FCount && FOptions.Contains(bloSetCountResetsMemory))
    std::memset(ItemAddress(FCount), 0, static_cast<size_t>(Value - FCount) * static_cast<size_t>(FItemSize));
  FCount = Value;
  ++FRevision;
}

void TBaseList::GrowForOneItem() {
  if (FCount < FCapacity) return;
  if (FCount == std::numeric_limits<int32_t>::max()) RaiseVectorListsAssertion(__LINE__);
  // A GrowthDelta below one would leave the full buffer as it is.
  const int64_t step = std::max(FGrowthDelta, 1);
  // The sum is taken in 64 bits and then capped, so a list near the int32_t limit gets a shorter
  // last step instead of a negative capacity.
  const int64_t capacity =
      std::min<int64_t>(static_cast<int64_t>(FCapacity) + step, std::numeric_limits<int32_t>::max());
  // Must precede SetCapacity, which on its own would reallocate to exactly one step more each
  // time.
  ReserveAhead(capacity);
  SetCapacity(static_cast<int32_t>(capacity));
}

// With capacity 16, count 10, GrowthDelta 16 and n = 40, the new count is 50. The 34 missing items
// round up to 48, so room for 64 is reserved once and the loop then sets capacity 32, 48 and 64,
// raising Revision by 3.
int32_t TBaseList::GrowCountBy(int32_t n) {
  const int64_t count = static_cast<int64_t>(FCount) + n;
  if (n < 0 || count > std::numeric_limits<int32_t>::max()) RaiseVectorListsAssertion(__LINE__);
  const int32_t first = FCount;
  const int64_t step = std::max(FGrowthDelta, 1);
  // One SetCapacity (and one Revision count) per step, as the count rises.
  if (count > FCapacity)
    ReserveAhead(std::min<int64_t>(FCapacity + (count - FCapacity + step - 1) / step * step,
                                   std::numeric_limits<int32_t>::max()));
  while (count > FCapacity)
    SetCapacity(static_cast<int32_t>(
        std::min<int64_t>(static_cast<int64_t>(FCapacity) + step, std::numeric_limits<int32_t>::max())));
  // The new items are not cleared, so they must be written before they are read.
  FCount = static_cast<int32_t>(count);
  return first;
}

void TBaseList::ResizeForResult(int32_t count) {
  // May lower FCount to count, in which case nothing is left to clear below. The clearing ignores
  // bloSetCountResetsMemory.
  SetCapacity(count);
  if (count > FCount)
    std::memset(ItemAddress(FCount), 0, static_cast<size_t>(count - FCount) * static_cast<size_t>(FItemSize));
  FCount = count;
}

int32_t TBaseList::ReserveExactly(int64_t n) {
  const int64_t count = static_cast<int64_t>(FCount) + n;
  if (n < 0 || count > std::numeric_limits<int32_t>::max()) RaiseVectorListsAssertion(__LINE__);
  // Ignores GrowthDelta and leaves FCount as it is; AddNulls and InsertNulls raise the count
  // themselves once the items are in place.
  if (count > FCapacity) SetCapacity(static_cast<int32_t>(count));
  return FCount;
}

void TBaseList::AddNulls(uint32_t nbVals) {
  // nbVals widens to 64 bits here, so a value beyond the int32_t range stays positive and is
  // refused rather than turning negative.
  const int32_t first = ReserveExactly(nbVals);
  std::memset(ItemAddress(first), 0, static_cast<size_t>(nbVals) * static_cast<size_t>(FItemSize));
  FCount = first + static_cast<int32_t>(nbVals);
  ++FRevision;
}

void TBaseList::InsertNulls(int32_t index, uint32_t nbVals) {
  if (nbVals == 0) return;
  CheckIndex(index, FCount + 1);
  ReserveExactly(nbVals);
  const int32_t n = static_cast<int32_t>(nbVals);
  // With count 5, index 2 and three nulls, items 2..4 move to 5..7 and slots 2..4 are then
  // cleared. The ranges can overlap, hence memmove.
  std::memmove(ItemAddress(index + n), ItemAddress(index), static_cast<size_t>(FCount - index) * FItemSize);
  std::memset(ItemAddress(index), 0, static_cast<size_t>(n) * FItemSize);
  FCount += n;
  ++FRevision;
}

void TBaseList::AdjustCapacityToAtLeast(int32_t size) {
  if (FCapacity < size) SetCapacity(size);
}

void TBaseList::UseMemory(void* address, int32_t sizeInBytes) {
  if (sizeInBytes < 0) return;
  // Only whole items count: 100 bytes hold eight 12-byte items, and the last 4 bytes stay unused.
  const int32_t capacity = sizeInBytes / FItemSize;
  if (capacity < FCount) return;
  // The items must be copied before the old buffer is freed.
  if (FCount > 0) std::memmove(address, FBaseList, static_cast<size_t>(DataSize()));
  if (!FOptions.Contains(bloExternalMemory)) std::free(FBaseList);
  FOptions.Include(bloExternalMemory);
  FBaseList = static_cast<uint8_t*>(address);
  // The reserve describes an own buffer only, and there is none now.
  FReservedBytes = 0;
  FCapacity = capacity;
}

void TBaseList::Clear() {
  SetCount(0);
  // Also ends the use of an external block. Revision rises by two in all, or by one if the
  // capacity was already 0.
  SetCapacity(0);
}

void TBaseList::Delete(int32_t index) {
  CheckIndex(index, FCount);
  // Lowered first, so FCount - index is the number of items behind the deleted one: with 5 items
  // and index 1, three items move down. The capacity stays.
  --FCount;
  std::memmove(ItemAddress(index), ItemAddress(index + 1), static_cast<size_t>(FCount - index) * FItemSize);
  ++FRevision;
}

void TBaseList::DeleteItems(int32_t index, uint32_t nbVals) {
  if (nbVals == 0) return;
  CheckIndex(index, FCount);
#ifndef NDEBUG
  if (static_cast<int64_t>(index) + nbVals > FCount) RaiseVectorListsAssertion(__LINE__);
#endif
  const int32_t n = static_cast<int32_t>(nbVals);
  // With count 8, index 2 and n = 3, the three items from 5 on move down to 2.
  std::memmove(ItemAddress(index), ItemAddress(index + n), static_cast<size_t>(FCount - index - n) * FItemSize);
  FCount -= n;
  ++FRevision;
}

void TBaseList::Exchange(int32_t index1, int32_t index2) {
  CheckIndex(index1, FCount);
  CheckIndex(index2, FCount);
  // Four-byte items are swapped as one word and need no scratch item.
  if (FItemSize == 4) {
    std::swap(*reinterpret_cast<uint32_t*>(ItemAddress(index1)), *reinterpret_cast<uint32_t*>(ItemAddress(index2)));
  } else {
    // The scratch item is allocated on first use, shared with Move and kept until the list is
    // destroyed.
    if (FBufferItem == nullptr) {
      FBufferItem = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(FItemSize)));
      if (FBufferItem == nullptr) throw std::bad_alloc();
    }
    std::memcpy(FBufferItem, ItemAddress(index1), static_cast<size_t>(FItemSize));
    std::memcpy(ItemAddress(index1), ItemAddress(index2), static_cast<size_t>(FItemSize));
    std::memcpy(ItemAddress(index2), FBufferItem, static_cast<size_t>(FItemSize));
  }
  ++FRevision;
}

void TBaseList::Move(int32_t curIndex, int32_t newIndex) {
  if (curIndex == newIndex) return;
  CheckIndex(curIndex, FCount);
  CheckIndex(newIndex, FCount);
  if (FBufferItem == nullptr) {
    FBufferItem = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(FItemSize)));
    if (FBufferItem == nullptr) throw std::bad_alloc();
  }
  const size_t itemSize = static_cast<size_t>(FItemSize);
  std::memcpy(FBufferItem, ItemAddress(curIndex), itemSize);
  // Moving 1 to 4 shifts items 2..4 down to 1..3; moving 4 to 1 shifts items 1..3 up to 2..4. The
  // moved item waits in the scratch buffer because the shift overwrites its slot.
  if (curIndex < newIndex)
    std::memmove(ItemAddress(curIndex), ItemAddress(curIndex + 1), static_cast<size_t>(newIndex - curIndex) * itemSize);
  else
    std::memmove(ItemAddress(newIndex + 1), ItemAddress(newIndex), static_cast<size_t>(curIndex - newIndex) * itemSize);
  std::memcpy(ItemAddress(newIndex), FBufferItem, itemSize);
  ++FRevision;
}

// Five items take two exchanges, 0 with 4 and 1 with 3; the middle one stays, and Revision rises
// by 3.
void TBaseList::Reverse() {
  // One count per exchange and one for the whole turn.
  for (int32_t k = 0, j = FCount - 1; k < j; ++k, --j) Exchange(k, j);
  ++FRevision;
}

void TBaseList::Assign(TPersistent* Src) {
  auto* source = dynamic_cast<TBaseList*>(Src);
  if (source == nullptr) {
    TPersistentObject::Assign(Src);
    return;
  }
  // Taken before SetCapacity, which can lower FCount.
  const int32_t oldCount = FCount;
  const int32_t count = source->FCount;
  // The capacity becomes exactly the source's count, so spare capacity in this list is given up.
  SetCapacity(count);
  FGrowthDelta = source->FGrowthDelta;
  FCount = count;
  // Items the typed list does not copy (a source of another class) read as
  // zeros rather than whatever the buffer held.
  if (count > oldCount)
    std::memset(ItemAddress(oldCount), 0, static_cast<size_t>(count - oldCount) * static_cast<size_t>(FItemSize));
  FTagString = source->FTagString;
  ++FRevision;
}

void TBaseList::AssignList(TPersistent* Src, const TClassInfo& itemClass) {
  if (Src == nullptr) {
    Clear();
    return;
  }
  // The qualified call bypasses virtual dispatch; a typed list's Assign that relies on AssignList
  // would otherwise call itself without end.
  TBaseList::Assign(Src);
  // The class test makes sure that the source's items have the layout expected here, since the
  // bytes are copied raw. Another kind of list passes on its count but not its items.
  auto* source = dynamic_cast<TBaseList*>(Src);
  if (source != nullptr && source->ClassType().InheritsFrom(&itemClass) && source != this && FCount > 0)
    std::memcpy(FBaseList, source->FBaseList, static_cast<size_t>(DataSize()));
}

void TBaseList::WriteToFiler(TVirtualWriter* writer) {
  TPersistentObject::WriteToFiler(writer);
  writer->WriteInteger(0);
  writer->WriteInteger(FCount);
  writer->WriteInteger(FItemSize);
  if (FCount > 0) writer->Write(FBaseList, DataSize());
  // A descendant that writes something here must read exactly the same in ReadArchiveTrailer, or
  // whatever follows in the stream is read from the wrong place.
  WriteArchiveTrailer(writer);
}

void TBaseList::ReadFromFiler(TVirtualReader* reader) {
  TPersistentObject::ReadFromFiler(reader);
  const int32_t archiveVersion = reader->ReadInteger();
  if (archiveVersion != 0) RaiseFilerException(archiveVersion);
  const int32_t count = reader->ReadInteger();
  const int32_t itemSize = reader->ReadInteger();
  // The archive decides nothing about the buffer until it has proved to be
  // one of this list's: a wrong size or count would overrun the items.
  if (itemSize != FItemSize)
    base_lists_detail::RaiseListArchiveError(ClassType(), "archive item size " + IntToStr(itemSize) + " differs from " + IntToStr(FItemSize));
  if (count < 0) base_lists_detail::RaiseListArchiveError(ClassType(), "negative archive item count " + IntToStr(count));
  // In 64 bits, because a count read from the archive times the item size can exceed 32 bits.
  const int64_t bytes = static_cast<int64_t>(count) * itemSize;
  // The count is checked against the bytes left before anything is allocated, so a damaged count
  // cannot ask for a huge block.
  TStream& stream = reader->Stream();
  if (bytes > stream.Size() - stream.Position())
    base_lists_detail::RaiseListArchiveError(ClassType(), "archive of " + IntToStr(count) + " items is cut short");
  base_lists_detail::TMallocBlock items;
  if (bytes > 0) {
    items.data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bytes)));
    if (items.data == nullptr) throw std::bad_alloc();
    reader->Read(items.data, bytes);
  }
  // Read before the list is touched, so a refused trailer leaves the old items in place too.
  ReadArchiveTrailer(reader);

  // With the count at 0, SetCapacity has no old items to carry out of an external block; if its
  // allocation fails, the list is left empty.
  FCount = 0;
  SetCapacity(count);
  if (bytes > 0) std::memcpy(FBaseList, items.data, static_cast<size_t>(bytes));
  FCount = count;
  ++FRevision;
}

void TBaseList::DefineProperties(TFiler& Filer) {
  TPersistentObject::DefineProperties(Filer);
  Filer.DefineProperty(
      "Items", [this](TReader& reader) { ReadItemsHex(reader); }, [this](TWriter& writer) { WriteItemsHex(writer); },
      true);
}

void TBaseList::WriteItemsHex(TWriter& writer) {
  writer.WriteString(QString::fromLatin1(SaveToString().toHex().toUpper()));
}

void TBaseList::ReadItemsHex(TReader& reader) {
  const QByteArray hex = reader.ReadString().toLatin1();
  if (hex.size() % 2 != 0) base_lists_detail::RaiseListArchiveError(ClassType(), "Items hex text of odd length");
  QByteArray bytes(hex.size() / 2, '\0');
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const int high = base_lists_detail::HexDigitValue(hex[2 * i]);
    const int low = base_lists_detail::HexDigitValue(hex[2 * i + 1]);
    if (high < 0 || low < 0) base_lists_detail::RaiseListArchiveError(ClassType(), "Items hex text holds a non-hex character");
    // The first digit of a pair is the high half: "1F" gives 1 x 16 + 15 = 31.
    bytes[i] = static_cast<char>(high * 16 + low);
  }
  // By now the whole text has been decoded, so an odd length or a bad digit has been refused with
  // the list unchanged.
  LoadFromString(bytes);
}

// ---- TBaseVectorList -------------------------------------------------------------

const TPersistentObjectClass& TBaseVectorList::StaticClass() {
  static const TPersistentObjectClass info("TBaseVectorList", &TBaseList::StaticClass(), nullptr);
  return info;
}

void TBaseVectorList::WriteArchiveTrailer(TVirtualWriter* writer) { writer->WriteInteger(0); }

void TBaseVectorList::ReadArchiveTrailer(TVirtualReader* reader) {
  const int32_t archiveVersion = reader->ReadInteger();
  if (archiveVersion != 0) RaiseFilerException(archiveVersion);
}

void TBaseVectorList::GetExtents(TVector3f& min, TVector3f& max) const {
  constexpr float inf = std::numeric_limits<float>::infinity();
  min = TVector3f{inf, inf, inf};
  max = TVector3f{-inf, -inf, -inf};
  for (int32_t i = 0; i < FCount; ++i) {
    const TVector3f& v = Vec(i);
    for (int k = 0; k < 3; ++k) {
      // Because of the inverted infinite start, the first ordinary item sets both bounds. A NaN
      // component fails both comparisons and is skipped.
      if (v.V[k] < min.V[k]) min.V[k] = v.V[k];
      if (v.V[k] > max.V[k]) max.V[k] = v.V[k];
    }
  }
}

TVector3f TBaseVectorList::Sum() const {
  TVector3f sum = NullVector;
  for (int32_t i = 0; i < FCount; ++i) AddToAffineVector(sum, Vec(i));
  return sum;
}

void TBaseVectorList::Normalize() {
  for (int32_t i = 0; i < FCount; ++i) NormalizeAffineVector(Vec(i));
  // Writing through Vec does not count as a change, so each in-place operation of this class
  // raises Revision itself.
  IncRevision();
}

float TBaseVectorList::MaxSpacing(const TBaseVectorList* list2) const {
  if (list2 == nullptr || list2->FCount != FCount) RaiseVectorListsAssertion(__LINE__);
  float result = 0;
  for (int32_t i = 0; i < FCount; ++i) {
    const auto spacing = static_cast<float>(AffineManhattanDistance(Vec(i), list2->Vec(i)));
    if (spacing > result) result = spacing;
  }
  return result;
}

void TBaseVectorList::Translate(const TVector3f& delta) {
  for (int32_t i = 0; i < FCount; ++i) AddToAffineVector(Vec(i), delta);
  IncRevision();
}

void TBaseVectorList::Translate(const TBaseVectorList* delta) {
  // A longer delta is accepted and its surplus items are ignored; a shorter one would be read past
  // its end.
  if (delta == nullptr || delta->FCount < FCount) RaiseVectorListsAssertion(__LINE__);
  for (int32_t i = 0; i < FCount; ++i) AddToAffineVector(Vec(i), delta->Vec(i));
  IncRevision();
}

void TBaseVectorList::TranslateInv(const TBaseVectorList* delta) {
  if (delta == nullptr || delta->FCount < FCount) RaiseVectorListsAssertion(__LINE__);
  for (int32_t i = 0; i < FCount; ++i) SubtractFromAffineVector(Vec(i), delta->Vec(i));
  IncRevision();
}

void TBaseVectorList::Combine(const TBaseVectorList* delta, float factor) {
  if (delta == nullptr || delta->FCount < FCount) RaiseVectorListsAssertion(__LINE__);
  // Vec(i) is both operand and result, so CombineAffineVectors must allow its output to be one of
  // its inputs.
  for (int32_t i = 0; i < FCount; ++i) CombineAffineVectors(Vec(i), delta->Vec(i), factor, Vec(i));
  IncRevision();
}

void TBaseVectorList::AngleCombine(const TBaseVectorList* list1, float intensity) {
  if (list1 == nullptr || list1->FCount != FCount) RaiseVectorListsAssertion(__LINE__);
  // The same linear step as in Combine, with no wrapping of angles; what differs is that the
  // counts must match exactly.
  for (int32_t i = 0; i < FCount; ++i) CombineAffineVectors(Vec(i), list1->Vec(i), intensity, Vec(i));
  IncRevision();
}

void TBaseVectorList::AngleLerp(const TBaseVectorList* list1, const TBaseVectorList* list2, float lerpFactor) {
  if (list1 == nullptr || list2 == nullptr || list1->FCount != list2->FCount) RaiseVectorListsAssertion(__LINE__);
  // At either end of the range the chosen list is assigned whole, so its items are not passed
  // through quaternions, and its GrowthDelta and TagString come along.
  if (list1 == list2 || lerpFactor == 1) {
    Assign(const_cast<TBaseVectorList*>(list2));
  } else if (lerpFactor == 0) {
    Assign(const_cast<TBaseVectorList*>(list1));
  } else {
    const int32_t count = list1->FCount;
    // If this list is also one of the sources, its count already equals count, so the resize keeps
    // the items the loop is about to read.
    ResizeForResult(count);
    for (int32_t i = 0; i < count; ++i) LerpAngles(list1->Vec(i), list2->Vec(i), lerpFactor, Vec(i));
  }
  // Comes on top of the counts made by Assign or SetCapacity, so Revision may rise by more than
  // one; compare it for a difference, not for a step of one.
  IncRevision();
}
