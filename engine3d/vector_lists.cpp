/*
 * Implements three growable arrays of fixed-size records: three-float vectors, four-float vectors
 * and texture points. The base list holds the count and the storage; the code here checks indices,
 * walks the items and hands most of the arithmetic to the vector geometry routines. Pointers from
 * List() are fetched again after a call that may grow the storage, because the items can move. The
 * three-float list also advances a revision as its contents change, while the other two make no
 * such call here.
 */
#include "engine3d/vector_lists.h"

#include "engine3d/vector_geometry.h"

#include <cstring>

// ---- TAffineVectorList -----------------------------------------------------------

TAffineVectorList::TAffineVectorList() : TBaseVectorList(sizeof(TVector3f)) {}

const TPersistentObjectClass& TAffineVectorList::StaticClass() {
  // Built on the first call and kept until the program ends. The parent's StaticClass runs as an
  // argument, so the base descriptor exists before this one.
  static const TPersistentObjectClass info("TAffineVectorList", &TBaseVectorList::StaticClass(),
                                           &TPersistentObjectClass::Construct<TAffineVectorList>);
  return info;
}

void TAffineVectorList::Assign(TPersistent* Src) { AssignList(Src, StaticClass()); }

int32_t TAffineVectorList::Add(const TVector3f& item) {
  const int32_t index = AppendItem(item);
  IncRevision();
  return index;
}

// W is dropped without dividing by it, so (2, 4, 6, 2) is stored as (2, 4, 6).
int32_t TAffineVectorList::Add(const TVector4f& item) { return Add(TVector3f{item.X, item.Y, item.Z}); }

int32_t TAffineVectorList::Add(const TVector3f& i1, const TVector3f& i2) {
  // The arguments may refer to items of this same list. They are copied first, because growing the
  // storage could leave those references dangling.
  const TVector3f v1 = i1, v2 = i2;
  // The result is the index of the first new slot: with 4 items already present, the pair goes to
  // 4 and 5.
  const int32_t first = GrowCountBy(2);
  List()[first] = v1;
  List()[first + 1] = v2;
  IncRevision();
  return first;
}

int32_t TAffineVectorList::Add(const TVector3f& i1, const TVector3f& i2, const TVector3f& i3) {
  const TVector3f v1 = i1, v2 = i2, v3 = i3;
  const int32_t first = GrowCountBy(3);
  List()[first] = v1;
  List()[first + 1] = v2;
  List()[first + 2] = v3;
  IncRevision();
  return first;
}

int32_t TAffineVectorList::Add(const TVector2f& item) { return Add(TVector3f{item.X, item.Y, 0}); }

int32_t TAffineVectorList::Add(const TTexPoint& item) { return Add(TVector3f{item.S, item.T, 0}); }

int32_t TAffineVectorList::Add(float x, float y) { return Add(TVector3f{x, y, 0}); }

int32_t TAffineVectorList::Add(float x, float y, float z) { return Add(TVector3f{x, y, z}); }

// Single precision holds integers exactly only up to 2^24 in magnitude, so 16777217 is stored as
// 16777216.
int32_t TAffineVectorList::Add(int32_t x, int32_t y, int32_t z) {
  return Add(TVector3f{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)});
}

int32_t TAffineVectorList::Add(const TVector2i& xy, int32_t z) { return Add(xy.X, xy.Y, z); }

void TAffineVectorList::Add(const TAffineVectorList* list) {
  if (list != nullptr && list->FCount > 0) {
    // The count is read before the reservation and the source pointer after it, so a list can be
    // appended to itself: with 3 items, added and first are both 3, items 0 to 2 are copied to 3
    // to 5, and the count becomes 6.
    const int32_t added = list->FCount;
    const int32_t first = ReserveExactly(added);
    std::memcpy(List() + first, list->List(), sizeof(TVector3f) * static_cast<size_t>(added));
    FCount = first + added;
  }
  // Reached for a null or empty source too, so the revision advances even when nothing was
  // appended.
  IncRevision();
}

int32_t TAffineVectorList::AddNC(int32_t x, int32_t y, int32_t z) {
  // There is no growth on this path, unlike Add: the slot after the last item must already be
  // reserved. The check therefore comes before the write, and the count rises only once the slot
  // is filled.
  CheckRoom(1);
  const int32_t index = FCount;
  List()[index] = TVector3f{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
  ++FCount;
  IncRevision();
  return index;
}

int32_t TAffineVectorList::AddNC(const TVector2i& xy, int32_t z) { return AddNC(xy.X, xy.Y, z); }

void TAffineVectorList::Put(int32_t index, const TVector3f& item) {
  CheckIndex(index, FCount);
  List()[index] = item;
  IncRevision();
}

void TAffineVectorList::Insert(int32_t index, const TVector3f& item) {
  InsertItem(index, item);
  IncRevision();
}

int32_t TAffineVectorList::IndexOf(const TVector3f& item) const {
  // Linear search for the first match. The comparison is bitwise, so -0 does not find +0, while a
  // NaN finds an identical NaN.
  for (int32_t i = 0; i < FCount; ++i)
    if (AffineVectorsEqual(List()[i], item)) return i;
  return -1;
}

int32_t TAffineVectorList::FindOrAdd(const TVector3f& item) {
  int32_t index = IndexOf(item);
  // A hit changes neither the items nor the revision.
  if (index < 0) {
    index = Add(item);
    IncRevision();
  }
  return index;
}

TVector3f TAffineVectorList::Pop() {
  // An empty list yields the null vector and keeps its revision, so the result alone cannot tell
  // an empty list from a stored zero vector.
  if (FCount == 0) return NullVector;
  const TVector3f item = List()[FCount - 1];
  Delete(FCount - 1);
  IncRevision();
  return item;
}

void TAffineVectorList::Translate(const TVector3f& delta) {
  AffineVectorArrayAdd(List(), delta, FCount, List());
  IncRevision();
}

void TAffineVectorList::Translate(const TVector3f& delta, int32_t base, int32_t nb) {
  // Checking the first and last index covers the whole range: base 2 with nb 3 touches items 2 to
  // 4 and needs a count of at least 5. When nb is zero or negative, base is not checked at all,
  // but the revision still advances.
  if (nb > 0) {
    CheckIndex(base, FCount);
    CheckIndex(base + nb - 1, FCount);
    AffineVectorArrayAdd(List() + base, delta, nb, List() + base);
  }
  IncRevision();
}

void TAffineVectorList::TranslateItem(int32_t index, const TVector3f& delta) {
  CheckIndex(index, FCount);
  AddToAffineVector(List()[index], delta);
  IncRevision();
}

void TAffineVectorList::TranslateItems(int32_t index, const TVector3f& delta, int32_t nb) {
  Translate(delta, index, nb);
}

void TAffineVectorList::CombineItem(int32_t index, const TVector3f& vector, float f) {
  CheckIndex(index, FCount);
  // Adds a scaled vector to the item: (1, 2, 3) combined with (2, 0, 0) at f 0.5 becomes (2, 2,
  // 3).
  CombineAffineVectors(List()[index], vector, f, List()[index]);
  IncRevision();
}

void TAffineVectorList::TransformAsPoints(const TMatrix4f& matrix) {
  TVector3f* const items = List();
  // Source and destination can be the same item because TransformAffinePoint computes all three
  // results before it stores any. W counts as 1, so the matrix's translation row applies, and the
  // result is not divided by the transformed W.
  for (int32_t i = 0; i < FCount; ++i) TransformAffinePoint(items[i], matrix, items[i]);
  IncRevision();
}

void TAffineVectorList::TransformAsVectors(const TMatrix4f& matrix) {
  if (FCount == 0) return;
  TMatrix3f m3;
  // Only the upper-left 3 x 3 is used, so directions are rotated and scaled but not translated.
  // The revision advances in the overload called below.
  AffineMatrixOf(matrix, m3);
  TransformAsVectors(m3);
}

void TAffineVectorList::TransformAsVectors(const TMatrix3f& matrix) {
  TVector3f* const items = List();
  for (int32_t i = 0; i < FCount; ++i) TransformAffineVectorByMatrix3f(items[i], matrix, items[i]);
  IncRevision();
}

void TAffineVectorList::Normalize() {
  NormalizeAffineVectorArray(List(), FCount);
  IncRevision();
}

void TAffineVectorList::Lerp(const TBaseVectorList* list1, const TBaseVectorList* list2, float lerpFactor) {
  const auto* a = dynamic_cast<const TAffineVectorList*>(list1);
  const auto* b = dynamic_cast<const TAffineVectorList*>(list2);
  // The cast gives null both for a null pointer and for a list of another class; either way this
  // list is left as it was.
  if (a == nullptr || b == nullptr) return;
  if (a->FCount != b->FCount) RaiseVectorListsAssertion(__LINE__);
  // The resize comes before the List() calls in the next statement, so no pointer is held across a
  // possible move of the storage. Each component is then blended: 1 and 3 at factor 0.25 give 1.5.
  ResizeForResult(a->FCount);
  LerpAffineVectorArrays(a->List(), b->List(), FCount, lerpFactor, List());
  IncRevision();
}

void TAffineVectorList::Scale(float factor) {
  // A factor of 1 would change nothing, so the items and the revision are left alone.
  if (FCount == 0 || factor == 1) return;
  // The items are treated as one run of floats, three to an item, so 4 items scale as 12 values.
  ScaleFloatArray(reinterpret_cast<float*>(List()), FCount * 3, factor);
  IncRevision();
}

void TAffineVectorList::Scale(const TVector3f& factors) {
  for (int32_t i = 0; i < FCount; ++i) MultiplyAffineVectorComponents(List()[i], factors);
  IncRevision();
}

// ---- TVectorList -----------------------------------------------------------------

TVectorList::TVectorList() : TBaseVectorList(sizeof(TVector4f)) {}

const TPersistentObjectClass& TVectorList::StaticClass() {
  static const TPersistentObjectClass info("TVectorList", &TBaseVectorList::StaticClass(),
                                           &TPersistentObjectClass::Construct<TVectorList>);
  return info;
}

void TVectorList::Assign(TPersistent* Src) { AssignList(Src, StaticClass()); }

int32_t TVectorList::Add(const TVector4f& item) { return AppendItem(item); }

int32_t TVectorList::Add(const TVector3f& item, float w) { return Add(TVector4f{item.X, item.Y, item.Z, w}); }

int32_t TVectorList::Add(float x, float y, float z, float w) { return Add(TVector4f{x, y, z, w}); }

int32_t TVectorList::Add(const TVector3f& i1, const TVector3f& i2, const TVector3f& i3, float w) {
  // The three items share one w. Building them before the growth also keeps arguments that refer
  // into this list's storage valid.
  const TVector4f v1{i1.X, i1.Y, i1.Z, w}, v2{i2.X, i2.Y, i2.Z, w}, v3{i3.X, i3.Y, i3.Z, w};
  const int32_t first = GrowCountBy(3);
  List()[first] = v1;
  List()[first + 1] = v2;
  List()[first + 2] = v3;
  return first;
}

// With W 0 the translation row of a matrix contributes nothing, so the item transforms as a
// direction; AddPoint stores W 1 and is moved by it.
int32_t TVectorList::AddVector(const TVector3f& item) { return Add(item, 0); }

int32_t TVectorList::AddPoint(const TVector3f& item) { return Add(item, 1); }

int32_t TVectorList::AddPoint(float x, float y, float z) { return Add(x, y, z, 1); }

void TVectorList::Put(int32_t index, const TVector4f& item) {
  CheckIndex(index, FCount);
  List()[index] = item;
}

void TVectorList::Insert(int32_t index, const TVector4f& item) { InsertItem(index, item); }

int32_t TVectorList::IndexOf(const TVector4f& item) const {
  for (int32_t i = 0; i < FCount; ++i)
    if (HmgVectorsEqual(List()[i], item)) return i;
  return -1;
}

int32_t TVectorList::FindOrAdd(const TVector4f& item) {
  const int32_t index = IndexOf(item);
  return index >= 0 ? index : Add(item);
}

// W takes part in the comparison, so the same X, Y, Z stored through AddVector does not match and
// a new item is added.
int32_t TVectorList::FindOrAddPoint(const TVector3f& item) { return FindOrAdd(TVector4f{item.X, item.Y, item.Z, 1}); }

TVector4f TVectorList::Pop() {
  // Popping an empty list is allowed and gives the null vector. Otherwise the item is copied
  // before Delete removes it.
  if (FCount == 0) return NullHmgVector;
  const TVector4f item = List()[FCount - 1];
  Delete(FCount - 1);
  return item;
}

void TVectorList::Lerp(const TBaseVectorList* list1, const TBaseVectorList* list2, float lerpFactor) {
  const auto* a = dynamic_cast<const TVectorList*>(list1);
  const auto* b = dynamic_cast<const TVectorList*>(list2);
  if (a == nullptr || b == nullptr) return;
  // Differing counts raise the assertion before the resize, so this list has not been altered by
  // then.
  if (a->FCount != b->FCount) RaiseVectorListsAssertion(__LINE__);
  ResizeForResult(a->FCount);
  LerpHmgVectorArrays(a->List(), b->List(), FCount, lerpFactor, List());
}

// ---- TTexPointList ---------------------------------------------------------------

TTexPointList::TTexPointList() : TBaseVectorList(sizeof(TTexPoint)) {}

const TPersistentObjectClass& TTexPointList::StaticClass() {
  static const TPersistentObjectClass info("TTexPointList", &TBaseVectorList::StaticClass(),
                                           &TPersistentObjectClass::Construct<TTexPointList>);
  return info;
}

void TTexPointList::Assign(TPersistent* Src) { AssignList(Src, StaticClass()); }

int32_t TTexPointList::Add(const TTexPoint& item) { return AppendItem(item); }

int32_t TTexPointList::Add(const TVector2f& item) { return Add(TTexPoint{item.X, item.Y}); }

int32_t TTexPointList::Add(float texS, float texT) { return Add(TTexPoint{texS, texT}); }

int32_t TTexPointList::Add(int32_t texS, int32_t texT) {
  return Add(TTexPoint{static_cast<float>(texS), static_cast<float>(texT)});
}

int32_t TTexPointList::Add(const TVector2i& item) { return Add(item.X, item.Y); }

int32_t TTexPointList::AddNC(int32_t texS, int32_t texT) {
  // As in the affine list, the capacity must be reserved beforehand, since nothing here grows the
  // storage.
  CheckRoom(1);
  const int32_t index = FCount;
  List()[index] = TTexPoint{static_cast<float>(texS), static_cast<float>(texT)};
  ++FCount;
  return index;
}

int32_t TTexPointList::AddNC(const TVector2i& item) { return AddNC(item.X, item.Y); }

void TTexPointList::Put(int32_t index, const TTexPoint& item) {
  CheckIndex(index, FCount);
  List()[index] = item;
}

void TTexPointList::Insert(int32_t index, const TTexPoint& item) { InsertItem(index, item); }

int32_t TTexPointList::IndexOf(const TTexPoint& item) const {
  // Compares by value rather than by bits: -0 matches +0, and a NaN coordinate matches nothing, so
  // FindOrAdd appends such a point on every call.
  for (int32_t i = 0; i < FCount; ++i)
    if (List()[i].S == item.S && List()[i].T == item.T) return i;
  return -1;
}

int32_t TTexPointList::FindOrAdd(const TTexPoint& item) {
  const int32_t index = IndexOf(item);
  return index >= 0 ? index : Add(item);
}

TTexPoint TTexPointList::Pop() {
  if (FCount == 0) return NullTexPoint;
  const TTexPoint item = List()[FCount - 1];
  Delete(FCount - 1);
  return item;
}

void TTexPointList::Translate(const TTexPoint& delta) { TexPointArrayAdd(List(), delta, FCount, List()); }

// Scaling comes first and the offset is not scaled: S 0.5 with scale 2 and delta 0.25 becomes
// 1.25.
void TTexPointList::ScaleAndTranslate(const TTexPoint& scale, const TTexPoint& delta) {
  TexPointArrayScaleAndAdd(List(), delta, FCount, scale, List());
}

void TTexPointList::ScaleAndTranslate(const TTexPoint& scale, const TTexPoint& delta, int32_t base, int32_t nb) {
  // An empty range returns before base is checked, so any base is accepted with it.
  if (nb <= 0) return;
  CheckIndex(base, FCount);
  CheckIndex(base + nb - 1, FCount);
  TexPointArrayScaleAndAdd(List() + base, delta, nb, scale, List() + base);
}

void TTexPointList::Lerp(const TBaseVectorList* list1, const TBaseVectorList* list2, float lerpFactor) {
  const auto* a = dynamic_cast<const TTexPointList*>(list1);
  const auto* b = dynamic_cast<const TTexPointList*>(list2);
  // Null sources and lists of another type are ignored without an error; only a count mismatch
  // between two texture point lists raises the assertion.
  if (a == nullptr || b == nullptr) return;
  if (a->FCount != b->FCount) RaiseVectorListsAssertion(__LINE__);
  ResizeForResult(a->FCount);
  LerpTexPointArrays(a->List(), b->List(), FCount, lerpFactor, List());
}
