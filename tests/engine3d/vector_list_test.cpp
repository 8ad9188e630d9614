// The vertex lists: their adds and searches, the vector arithmetic over all
// items, interpolation and transformation, and the refusals of lists that do
// not match.

#include "engine3d/vector_geometry.h"
#include "engine3d/vector_lists.h"
#include "platform/rtl/assertions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vector_list_test {

// Fills the three list types and compares their whole content with plain numbers. The Flat
// overloads turn a list into a vector of floats, item by item, so that a failure shows all the
// values at once. The tests add, search, pop, transform and interpolate items, and check that an
// operation on two lists refuses partners whose counts don't fit. The affine and four-component
// lists search bit for bit, while the texture point list compares numbers, so zeros and NaNs
// behave differently between them.
std::vector<float> Flat(const TAffineVectorList& list) {
  std::vector<float> values;
  for (int32_t i = 0; i < list.Count(); ++i)
    for (float v : list.Get(i).V) values.push_back(v);
  return values;
}

std::vector<float> Flat(const TVectorList& list) {
  std::vector<float> values;
  for (int32_t i = 0; i < list.Count(); ++i)
    for (float v : list.Get(i).V) values.push_back(v);
  return values;
}

std::vector<float> Flat(const TTexPointList& list) {
  std::vector<float> values;
  for (int32_t i = 0; i < list.Count(); ++i) {
    values.push_back(list.Get(i).S);
    values.push_back(list.Get(i).T);
  }
  return values;
}

TEST(AffineVectorList, AddOverloadsAppendInOrder) {
  TAffineVectorList list;
  // Add returns the index of the item it appended, and the overload with two vectors returns that
  // of the first one. A four-component vector loses its W.
  EXPECT_EQ(list.Add(TVector3f{1, 2, 3}), 0);
  EXPECT_EQ(list.Add(TVector4f{4, 5, 6, 7}), 1);
  EXPECT_EQ(list.Add(TVector3f{8, 9, 10}, TVector3f{11, 12, 13}), 2);
  list.Add(TVector3f{-1, -1, -1}, TVector3f{-2, -2, -2}, TVector3f{-3, -3, -3});
  list.Add(TVector2f{0.5f, 0.25f});
  list.Add(TTexPoint{0.75f, 0.125f});
  list.Add(6.0f, 7.0f);
  list.Add(6.0f, 7.0f, 8.0f);
  list.Add(int32_t{1}, int32_t{-2}, int32_t{16777217});  // the last one is rounded to a single
  list.Add(TVector2i{3, 4}, 5);
  // Thirteen items of three values. Two-component sources get Z 0, and 16777217, which is 2^24 +
  // 1, has no single of its own and becomes 16777216.
  EXPECT_EQ(Flat(list), (std::vector<float>{1,  2,  3,  4,  5,     6,  8,  9,     10,        11, 12, 13, -1, -1, -1, -2,
                                            -2, -2, -3, -3, -3,    0.5f, 0.25f, 0,         0.75f, 0.125f, 0, 6, 7, 0,
                                            6,  7,  8,  1,  -2, 16777216, 3, 4, 5}));

  // Room for both items is reserved before the AddNC calls, which follow directly and return the
  // indices 13 and 14.
  list.SetCapacity(list.Count() + 2);
  EXPECT_EQ(list.AddNC(1, 1, 1), 13);
  EXPECT_EQ(list.AddNC(TVector2i{2, 2}, 2), 14);
  EXPECT_EQ(list.Get(14).Z, 2.0f);

  // A whole list, the list itself included, in one block.
  TAffineVectorList small;
  small.Add(1.0f, 0.0f, 0.0f);
  small.Add(2.0f, 0.0f, 0.0f);
  // The list is source and target at once: the two items it had before the call are copied, not
  // those being appended.
  small.Add(&small);
  // A null list adds nothing. The cast is needed to choose this overload among the many.
  small.Add(static_cast<const TAffineVectorList*>(nullptr));
  EXPECT_EQ(Flat(small), (std::vector<float>{1, 0, 0, 2, 0, 0, 1, 0, 0, 2, 0, 0}));
  EXPECT_EQ(small.Capacity(), 16);
  // An item of the list itself survives the reallocation its add causes.
  TAffineVectorList full;
  // Growing by one item at a time leaves no spare room, so the adds below have to reallocate while
  // their argument still refers to the old storage.
  full.SetGrowthDelta(1);
  full.Add(5.0f, 6.0f, 7.0f);
  full.Add(full.List()[0]);
  full.Insert(0, full.List()[1]);
  EXPECT_EQ(Flat(full), (std::vector<float>{5, 6, 7, 5, 6, 7, 5, 6, 7}));
}

TEST(AffineVectorList, SearchesCompareBitForBit) {
  TAffineVectorList list;
  list.Add(0.0f, 1.0f, 2.0f);
  list.Add(-0.0f, 1.0f, 2.0f);
  // Only the second item has the sign bit set in X, so the search passes over index 0, which would
  // be equal as a number.
  EXPECT_EQ(list.IndexOf(TVector3f{-0.0f, 1, 2}), 1);
  EXPECT_EQ(list.IndexOf(TVector3f{3, 1, 2}), -1);
  EXPECT_EQ(list.FindOrAdd(TVector3f{0, 1, 2}), 0);
  EXPECT_EQ(list.FindOrAdd(TVector3f{9, 9, 9}), 2);
  EXPECT_EQ(list.Count(), 3);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  list.Add(nan, 0.0f, 0.0f);
  // Found although a NaN is not equal to itself, because its bits are the same.
  EXPECT_EQ(list.IndexOf(TVector3f{nan, 0, 0}), 3);
}

TEST(AffineVectorList, PopAndPushWorkAtTheEnd) {
  TAffineVectorList list;
  // Popping an empty list returns a zero vector and leaves the count at 0 instead of going below
  // it.
  const TVector3f empty = list.Pop();
  EXPECT_EQ(empty.X, 0.0f);
  EXPECT_EQ(empty.Y, 0.0f);
  EXPECT_EQ(empty.Z, 0.0f);
  EXPECT_EQ(list.Count(), 0);
  list.Push(TVector3f{1, 2, 3});
  list.Push(TVector3f{4, 5, 6});
  EXPECT_EQ(list.Pop().X, 4.0f);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Get(0).Z, 3.0f);
}

TEST(AffineVectorList, ExtentsSumAndSpacing) {
  TAffineVectorList list;
  TVector3f min, max;
  // Without items the minimum is plus infinity and the maximum minus infinity, the starting values
  // that a first item is sure to replace.
  list.GetExtents(min, max);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(min.V[k], std::numeric_limits<float>::infinity());
    EXPECT_EQ(max.V[k], -std::numeric_limits<float>::infinity());
  }
  const TVector3f sum0 = list.Sum();
  EXPECT_EQ(sum0.X, 0.0f);

  list.Add(1.0f, -2.0f, 3.0f);
  list.Add(-4.0f, 5.0f, 0.5f);
  list.Add(2.0f, 0.0f, -6.0f);
  list.GetExtents(min, max);
  EXPECT_EQ((std::vector<float>{min.X, min.Y, min.Z, max.X, max.Y, max.Z}),
            (std::vector<float>{-4, -2, -6, 2, 5, 3}));
  // X: 1 - 4 + 2 = -1, Y: -2 + 5 + 0 = 3, Z: 3 + 0.5 - 6 = -2.5.
  const TVector3f sum = list.Sum();
  EXPECT_EQ((std::vector<float>{sum.X, sum.Y, sum.Z}), (std::vector<float>{-1, 3, -2.5f}));

  TAffineVectorList other;
  other.Add(1.0f, -2.0f, 3.0f);
  other.Add(-4.0f, 7.0f, 0.5f);  // Manhattan 2
  other.Add(0.0f, 1.0f, -7.0f);  // Manhattan 2 + 1 + 1 = 4
  // Items are compared with those at the same index; the distances are 0, 2 and 4, and the largest
  // counts.
  EXPECT_EQ(list.MaxSpacing(&other), 4.0f);
  // With two items against three there is no partner for the last one, and the call asserts.
  other.Delete(2);
  EXPECT_THROW(list.MaxSpacing(&other), EAssertionFailed);
}

TEST(AffineVectorList, ArithmeticOverAllItems) {
  TAffineVectorList list;
  list.Add(1.0f, 2.0f, 3.0f);
  list.Add(-1.0f, 0.0f, 4.0f);
  TAffineVectorList delta;
  delta.Add(10.0f, 20.0f, 30.0f);
  delta.Add(1.0f, 1.0f, 1.0f);
  delta.Add(99.0f, 99.0f, 99.0f);  // longer lists are allowed

  list.Translate(TVector3f{1, 1, 1});
  EXPECT_EQ(Flat(list), (std::vector<float>{2, 3, 4, 0, 1, 5}));
  list.Translate(&delta);
  EXPECT_EQ(Flat(list), (std::vector<float>{12, 23, 34, 1, 2, 6}));
  list.TranslateInv(&delta);
  EXPECT_EQ(Flat(list), (std::vector<float>{2, 3, 4, 0, 1, 5}));
  // Adds the other list times the factor: 2 + 10 * 0.5 = 7.
  list.Combine(&delta, 0.5f);
  EXPECT_EQ(Flat(list), (std::vector<float>{7, 13, 19, 0.5f, 1.5f, 5.5f}));
  // The last two arguments are the first index and the count, so only item 1 moves, from X 0.5 to
  // 1.5. CombineItem then takes 0.5 off each of its components, which gives 1, 1, 5.
  list.Translate(TVector3f{1, 0, 0}, 1, 1);
  list.TranslateItem(0, TVector3f{0, 0, 1});
  list.CombineItem(1, TVector3f{2, 2, 2}, -0.25f);
  EXPECT_EQ(Flat(list), (std::vector<float>{7, 13, 20, 1, 1, 5}));
  list.Scale(2.0f);
  EXPECT_EQ(Flat(list), (std::vector<float>{14, 26, 40, 2, 2, 10}));
  list.Scale(TVector3f{0.5f, 1, -1});
  EXPECT_EQ(Flat(list), (std::vector<float>{7, 26, -40, 1, 2, -10}));

  TAffineVectorList shorter;
  shorter.Add(1.0f, 1.0f, 1.0f);
  EXPECT_THROW(list.Translate(&shorter), EAssertionFailed);
  EXPECT_THROW(list.TranslateInv(&shorter), EAssertionFailed);
  EXPECT_THROW(list.Combine(&shorter, 1), EAssertionFailed);
  // Delta is longer, which the calls above allow, but AngleCombine insists on equal counts.
  EXPECT_THROW(list.AngleCombine(&delta, 1), EAssertionFailed);
  // The refused calls checked before they wrote, so the items are unchanged.
  EXPECT_EQ(Flat(list), (std::vector<float>{7, 26, -40, 1, 2, -10}));
}

TEST(AffineVectorList, NormalizeAndTransforms) {
  TAffineVectorList list;
  list.Add(3.0f, 0.0f, 4.0f);
  // A zero vector is left at zero by the normalization.
  list.Add(0.0f, 0.0f, 0.0f);
  list.Normalize();
  const std::vector<float> unit = Flat(list);
  const std::vector<float> expectedUnit = {0.6f, 0, 0.8f, 0, 0, 0};
  for (size_t i = 0; i < unit.size(); ++i) EXPECT_NEAR(unit[i], expectedUnit[i], 1e-7) << i;

  TMatrix4f scale, translation, m;
  MakeScalingMatrix(TVector3f{2, 3, 4}, scale);
  MakeTranslationMatrix(TVector3f{10, 20, 30}, translation);
  // Scaling comes first, then the translation: X becomes 1 * 2 + 10 = 12 for the first point and
  // -1 * 2 + 10 = 8 for the second.
  MultiplyMatrices(scale, translation, m);
  TAffineVectorList points;
  points.Add(1.0f, 1.0f, 1.0f);
  points.Add(-1.0f, 0.5f, 0.0f);
  TAffineVectorList vectors;
  // The transforms work in place, so the vectors need their own copy of the items before the
  // points change.
  vectors.Assign(&points);
  points.TransformAsPoints(m);
  EXPECT_EQ(Flat(points), (std::vector<float>{12, 23, 34, 8, 21.5f, 30}));
  // Directions ignore the translation row.
  vectors.TransformAsVectors(m);
  EXPECT_EQ(Flat(vectors), (std::vector<float>{2, 3, 4, -2, 1.5f, 0}));
}

TEST(AffineVectorList, LerpNeedsTwoAffineListsOfOneCount) {
  TAffineVectorList a, b, out;
  a.Add(0.0f, 0.0f, 0.0f);
  a.Add(2.0f, 4.0f, -8.0f);
  b.Add(1.0f, 1.0f, 1.0f);
  b.Add(4.0f, 0.0f, 8.0f);
  // Item 1 is 2 + (4 - 2) * 0.25 = 2.5, 4 - 4 * 0.25 = 3 and -8 + 16 * 0.25 = -4. The capacity is
  // then exactly the count.
  out.Lerp(&a, &b, 0.25f);
  EXPECT_EQ(Flat(out), (std::vector<float>{0.25f, 0.25f, 0.25f, 2.5f, 3, -4}));
  EXPECT_EQ(out.Capacity(), 2);

  TVectorList other;
  other.AddPoint(1, 1, 1);
  other.AddPoint(1, 1, 1);
  out.Lerp(&a, &other, 0.5f);  // not two affine lists: nothing
  EXPECT_EQ(Flat(out), (std::vector<float>{0.25f, 0.25f, 0.25f, 2.5f, 3, -4}));
  b.Delete(1);
  EXPECT_THROW(out.Lerp(&a, &b, 0.5f), EAssertionFailed);
}

TEST(AffineVectorList, AngleLerpTakesTheEndsAsTheyAre) {
  TAffineVectorList a, b, out;
  a.Add(0.1f, 0.2f, 0.3f);
  b.Add(0.4f, -0.2f, 0.0f);
  // At factors 1 and 0 the items must equal the end list exactly, with no rounding from the angle
  // arithmetic. In between, each item is what LerpAngles gives.
  out.AngleLerp(&a, &b, 1);
  EXPECT_EQ(Flat(out), Flat(b));
  out.AngleLerp(&a, &b, 0);
  EXPECT_EQ(Flat(out), Flat(a));
  out.AngleLerp(&a, &b, 0.5f);
  TVector3f expected;
  LerpAngles(a.Get(0), b.Get(0), 0.5f, expected);
  EXPECT_EQ(Flat(out), (std::vector<float>{expected.X, expected.Y, expected.Z}));
  b.Add(0.0f, 0.0f, 0.0f);
  EXPECT_THROW(out.AngleLerp(&a, &b, 0.5f), EAssertionFailed);
}

TEST(VectorList, PointsAndVectorsCarryTheirW) {
  TVectorList list;
  list.Add(TVector4f{1, 2, 3, 4});
  list.Add(TVector3f{5, 6, 7}, 0.5f);
  list.Add(8.0f, 9.0f, 10.0f, 11.0f);
  // The one W at the end goes to all three items.
  list.Add(TVector3f{1, 1, 1}, TVector3f{2, 2, 2}, TVector3f{3, 3, 3}, 7);
  // A vector gets W 0 and a point W 1, so a translation moves only points. AddPoint with two
  // values sets Z to 0.
  list.AddVector(TVector3f{4, 4, 4});
  list.AddPoint(TVector3f{5, 5, 5});
  list.AddPoint(6, 6);
  EXPECT_EQ(Flat(list), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 0.5f, 8, 9, 10, 11, 1, 1, 1, 7, 2, 2, 2, 7,
                                            3, 3, 3, 7, 4, 4, 4, 0,    5, 5, 5, 1,   6, 6, 0, 1}));
  EXPECT_EQ(list.IndexOf(TVector4f{5, 5, 5, 1}), 7);
  EXPECT_EQ(list.IndexOf(TVector4f{5, 5, 5, 0}), -1);
  // The search includes W. Item 6 is (4, 4, 4) with W 0, a vector, so it is no match for the
  // point, which is appended as item 9. The point (5, 5, 5) is already there as item 7.
  EXPECT_EQ(list.FindOrAddPoint(TVector3f{4, 4, 4}), 9);
  EXPECT_EQ(list.FindOrAddPoint(TVector3f{5, 5, 5}), 7);
  EXPECT_EQ(list.Get(9).W, 1.0f);
  list.Put(0, TVector4f{0, 0, 0, 0});
  // Inserting moves the later items up by one, so the point appended above is still the last and
  // is the one popped next.
  list.Insert(1, TVector4f{-1, -1, -1, -1});
  EXPECT_EQ(list.Get(1).W, -1.0f);
  EXPECT_EQ(list.Pop().X, 4.0f);
  TVectorList empty;
  const TVector4f none = empty.Pop();
  EXPECT_EQ((std::vector<float>{none.X, none.Y, none.Z, none.W}), (std::vector<float>{0, 0, 0, 0}));

  TVectorList a, b, out;
  a.Add(0.0f, 0.0f, 0.0f, 0.0f);
  b.Add(2.0f, 4.0f, 6.0f, 8.0f);
  // W is interpolated like the other components, from 0 and 8 to 4.
  out.Lerp(&a, &b, 0.5f);
  EXPECT_EQ(Flat(out), (std::vector<float>{1, 2, 3, 4}));
}

TEST(TexPointList, AddsSearchesAndScales) {
  TTexPointList list;
  list.Add(TTexPoint{0.5f, 0.25f});
  list.Add(TVector2f{1, 2});
  list.Add(3.0f, 4.0f);
  list.Add(int32_t{5}, int32_t{6});
  list.Add(TVector2i{7, 8});
  // Five items are in the list, so 7 leaves room for exactly the two AddNC calls.
  list.SetCapacity(7);
  list.AddNC(9, 10);
  list.AddNC(TVector2i{11, 12});
  EXPECT_EQ(Flat(list), (std::vector<float>{0.5f, 0.25f, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));

  // Compared as numbers: -0 equals +0, a NaN is never found.
  TTexPointList search;
  search.Add(0.0f, 1.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  search.Add(nan, 1.0f);
  EXPECT_EQ(search.IndexOf(TTexPoint{-0.0f, 1}), 0);
  EXPECT_EQ(search.IndexOf(TTexPoint{nan, 1}), -1);
  // Since a NaN is never found, adding it through FindOrAdd appends a new item every time.
  EXPECT_EQ(search.FindOrAdd(TTexPoint{nan, 1}), 2);

  TTexPointList points;
  points.Add(1.0f, 2.0f);
  points.Add(3.0f, 4.0f);
  points.Translate(TTexPoint{1, -1});
  EXPECT_EQ(Flat(points), (std::vector<float>{2, 1, 4, 3}));
  // Scales first and then adds the offset: S is 2 * 2 + 0.5 = 4.5 and 4 * 2 + 0.5 = 8.5.
  points.ScaleAndTranslate(TTexPoint{2, 3}, TTexPoint{0.5f, 0});
  EXPECT_EQ(Flat(points), (std::vector<float>{4.5f, 3, 8.5f, 9}));
  // Limited to one item from index 1. Its scale of 0 wipes out the old value, so only the offset
  // (1, 1) remains, and item 0 stays as it was.
  points.ScaleAndTranslate(TTexPoint{0, 0}, TTexPoint{1, 1}, 1, 1);
  EXPECT_EQ(Flat(points), (std::vector<float>{4.5f, 3, 1, 1}));
  const TTexPoint last = points.Pop();
  EXPECT_EQ(last.S, 1.0f);
  TTexPointList empty;
  EXPECT_EQ(empty.Pop().T, 0.0f);

  TTexPointList a, b, out;
  a.Add(0.0f, 1.0f);
  b.Add(1.0f, 3.0f);
  out.Lerp(&a, &b, 0.25f);
  EXPECT_EQ(Flat(out), (std::vector<float>{0.25f, 1.5f}));
}

}  // namespace vector_list_test
