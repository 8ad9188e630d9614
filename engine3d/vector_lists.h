#pragma once
// The vertex lists: TAffineVectorList (TVector3f items), TVectorList
// (TVector4f) and TTexPointList (TTexPoint). Storage, growth, archive and the
// index contract are TBaseList's (base_lists.h).
//
// Revision: every add, insert, put, translate, combine, transform, normalise,
// lerp and scale of TAffineVectorList counts once (adding a list counts even
// when it is null or empty; FindOrAdd that adds and Pop count twice). The
// element operations of TVectorList and TTexPointList count nothing of their
// own: only the SetCapacity and Delete they call do.
//
// Threads: one thread at a time.

#include "engine3d/base_lists.h"

#include <cstdint>

// An integer pair (X, Y), as the integer forms of the vertex adds take it.
struct TVector2i {
  int32_t X, Y;
};

class TAffineVectorList : public TBaseVectorList {
public:
  TAffineVectorList();
  static const TPersistentObjectClass& StaticClass();
  const TPersistentObjectClass& ClassType() const override { return StaticClass(); }

  // The items; follows every reallocation.
  PAffineVectorArray List() const { return reinterpret_cast<PAffineVectorArray>(BaseList()); }

  void Assign(TPersistent* Src) override;

  int32_t Add(const TVector3f& item);
  int32_t Add(const TVector4f& item);
  int32_t Add(const TVector3f& i1, const TVector3f& i2);
  int32_t Add(const TVector3f& i1, const TVector3f& i2, const TVector3f& i3);
  int32_t Add(const TVector2f& item);
  int32_t Add(const TTexPoint& item);
  int32_t Add(float x, float y);
  int32_t Add(float x, float y, float z);
  int32_t Add(int32_t x, int32_t y, int32_t z);
  int32_t Add(const TVector2i& xy, int32_t z);
  // Appends the items of list in one block (nothing for null or empty).
  void Add(const TAffineVectorList* list);
  // Without the capacity check: the caller has reserved the room.
  int32_t AddNC(int32_t x, int32_t y, int32_t z);
  int32_t AddNC(const TVector2i& xy, int32_t z);

  TVector3f Get(int32_t index) const {
    CheckIndex(index, FCount);
    return List()[index];
  }
  void Put(int32_t index, const TVector3f& item);
  void Insert(int32_t index, const TVector3f& item);
  // First index whose item equals item bit for bit, else -1.
  int32_t IndexOf(const TVector3f& item) const;
  int32_t FindOrAdd(const TVector3f& item);
  void Push(const TVector3f& val) { Add(val); }
  // The last item, removed; (0, 0, 0) on an empty list.
  TVector3f Pop();

  void Translate(const TVector3f& delta) override;
  // delta added to nb items from base.
  void Translate(const TVector3f& delta, int32_t base, int32_t nb);
  using TBaseVectorList::Translate;
  void TranslateItem(int32_t index, const TVector3f& delta);
  void TranslateItems(int32_t index, const TVector3f& delta, int32_t nb);
  void CombineItem(int32_t index, const TVector3f& vector, float f);
  void TransformAsPoints(const TMatrix4f& matrix);
  // The upper 3 x 3 of matrix; nothing (and no count) for an empty list.
  void TransformAsVectors(const TMatrix4f& matrix);
  void TransformAsVectors(const TMatrix3f& matrix);
  void Normalize() override;
  // Both lists TAffineVectorList (else nothing), counts equal.
  void Lerp(const TBaseVectorList* list1, const TBaseVectorList* list2, float lerpFactor) override;
  // Nothing when empty or factor = 1.
  void Scale(float factor);
  void Scale(const TVector3f& factors);
};

class TVectorList : public TBaseVectorList {
public:
  TVectorList();
  static const TPersistentObjectClass& StaticClass();
  const TPersistentObjectClass& ClassType() const override { return StaticClass(); }

  PVectorArray List() const { return reinterpret_cast<PVectorArray>(BaseList()); }

  void Assign(TPersistent* Src) override;

  int32_t Add(const TVector4f& item);
  int32_t Add(const TVector3f& item, float w);
  int32_t Add(float x, float y, float z, float w);
  // Three items with the same W.
  int32_t Add(const TVector3f& i1, const TVector3f& i2, const TVector3f& i3, float w);
  // (X, Y, Z, 0).
  int32_t AddVector(const TVector3f& item);
  // (X, Y, Z, 1).
  int32_t AddPoint(const TVector3f& item);
  int32_t AddPoint(float x, float y, float z = 0);

  TVector4f Get(int32_t index) const {
    CheckIndex(index, FCount);
    return List()[index];
  }
  void Put(int32_t index, const TVector4f& item);
  void Insert(int32_t index, const TVector4f& item);
  // All four components equal bit for bit.
  int32_t IndexOf(const TVector4f& item) const;
  int32_t FindOrAdd(const TVector4f& item);
  // Searches for and adds (X, Y, Z, 1).
  int32_t FindOrAddPoint(const TVector3f& item);
  void Push(const TVector4f& val) { Add(val); }
  // (0, 0, 0, 0) on an empty list.
  TVector4f Pop();

  void Lerp(const TBaseVectorList* list1, const TBaseVectorList* list2, float lerpFactor) override;
};

// Its archive has no second version integer. The vector operations of
// TBaseVectorList read three singles per item and are not for this list.
class TTexPointList : public TBaseVectorList {
public:
  TTexPointList();
  static const TPersistentObjectClass& StaticClass();
  const TPersistentObjectClass& ClassType() const override { return StaticClass(); }

  PTexPointArray List() const { return reinterpret_cast<PTexPointArray>(BaseList()); }

  void Assign(TPersistent* Src) override;

  int32_t Add(const TTexPoint& item);
  int32_t Add(const TVector2f& item);
  int32_t Add(float texS, float texT);
  int32_t Add(int32_t texS, int32_t texT);
  int32_t Add(const TVector2i& item);
  int32_t AddNC(int32_t texS, int32_t texT);
  int32_t AddNC(const TVector2i& item);

  TTexPoint Get(int32_t index) const {
    CheckIndex(index, FCount);
    return List()[index];
  }
  void Put(int32_t index, const TTexPoint& item);
  void Insert(int32_t index, const TTexPoint& item);
  // Compared as floating-point values: -0 equals +0, a NaN is never found.
  int32_t IndexOf(const TTexPoint& item) const;
  int32_t FindOrAdd(const TTexPoint& item);
  void Push(const TTexPoint& val) { Add(val); }
  // (0, 0) on an empty list.
  TTexPoint Pop();

  void Translate(const TTexPoint& delta);
  using TBaseVectorList::Translate;
  // p := p x scale + delta, component-wise.
  void ScaleAndTranslate(const TTexPoint& scale, const TTexPoint& delta);
  void ScaleAndTranslate(const TTexPoint& scale, const TTexPoint& delta, int32_t base, int32_t nb);
  void Lerp(const TBaseVectorList* list1, const TBaseVectorList* list2, float lerpFactor) override;

protected:
  void WriteArchiveTrailer(TVirtualWriter* /*writer*/) override {}
  void ReadArchiveTrailer(TVirtualReader* /*reader*/) override {}
};
