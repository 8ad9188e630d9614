// The number lists: the sorted integer searches, sums in extended precision,
// the count checks of the float offsets, the four-byte views, and the keyed
// sort that carries an object list along.

#include "engine3d/number_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace number_list_test {

// Fills small integer, float, byte and four-byte lists, runs one operation after another on them
// and compares return values and whole contents with worked-out numbers or with what the standard
// algorithms give. Most tests keep one list through many steps, so an expectation rests on the
// calls before it and moving a line changes the numbers. Random input comes from fixed seeds,
// which makes a failure repeatable. Floats are compared exactly, because the inputs are chosen so
// that rounding is either absent or the same on both sides.
std::vector<int32_t> Items(const TIntegerList& list) { return std::vector<int32_t>(list.List(), list.List() + list.Count()); }

TIntegerList& Fill(TIntegerList& list, std::initializer_list<int32_t> values) {
  list.AddIntegers(values);
  return list;
}

TEST(IntegerList, BinarySearchAndSortedAdds) {
  struct Case {
    std::vector<int32_t> list;
    int32_t value;
    // The index of the last item not greater than value, or -1 when there is none: 5 in {1, 3, 7}
    // gives 1, 9 gives 2 and 0 gives -1.
    int32_t bestFit;  // BinarySearch(value, true, found)
    bool found;
  };
  const std::vector<Case> cases = {
      {{}, 5, -1, false},          {{1, 3, 7}, 5, 1, false},   {{1, 3, 7}, 3, 1, true},
      {{1, 3, 7}, 0, -1, false},   {{1, 3, 7}, 9, 2, false},   {{1, 3, 7}, 7, 2, true},
      {{1, 3, 7}, 1, 0, true},     {{4}, 4, 0, true},          {{4}, 5, 0, false},
      {{-5, -2, 0, 8, 9, 12}, 10, 4, false},
  };
  for (const Case& c : cases) {
    TIntegerList list;
    // For the empty case the count is 0 and the vector's pointer may be null.
    list.AddIntegers(c.list.data(), static_cast<int32_t>(c.list.size()));
    // Starts as the opposite of the expected answer, so the check passes only if the search writes
    // the flag on hits and on misses.
    bool found = !c.found;
    EXPECT_EQ(list.BinarySearch(c.value, true, found), c.bestFit) << c.value;
    EXPECT_EQ(found, c.found) << c.value;
    // Without the best fit a miss gives -1 instead of the neighbour's index; a hit gives the same
    // index either way.
    EXPECT_EQ(list.BinarySearch(c.value, false, found), c.found ? c.bestFit : -1) << c.value;
    EXPECT_EQ(list.BinarySearch(c.value), c.found ? c.bestFit : -1) << c.value;
  }

  TIntegerList list;
  Fill(list, {1, 3, 7});
  EXPECT_EQ(list.AddSorted(5, true), 2);
  EXPECT_EQ(Items(list), (std::vector<int32_t>{1, 3, 5, 7}));
  // With the flag set, a value already present is not added and -1 comes back.
  EXPECT_EQ(list.AddSorted(3, true), -1);
  // Without the flag the second 3 goes behind the first: {1, 3, 5, 7} takes it at index 2.
  EXPECT_EQ(list.AddSorted(3), 2);
  EXPECT_EQ(Items(list), (std::vector<int32_t>{1, 3, 3, 5, 7}));
  EXPECT_EQ(list.AddSorted(-4), 0);
  EXPECT_EQ(list.AddSorted(70), 6);
  list.RemoveSorted(5);
  // 6 is not in the list, so nothing is removed.
  list.RemoveSorted(6);
  EXPECT_EQ(Items(list), (std::vector<int32_t>{-4, 1, 3, 3, 7, 70}));
}

TEST(IntegerList, SortsSeriesAndOffsets) {
  TIntegerList list;
  Fill(list, {3, 1, 3, 2, 1});
  list.SortAndRemoveDuplicates();
  EXPECT_EQ(Items(list), (std::vector<int32_t>{1, 2, 3}));

  TIntegerList big;
  std::mt19937 random(7);
  std::vector<int32_t> values;
  // The remainder is made signed before 50 is taken off, giving -50 to 49. With 500 draws from 100
  // possible values, repeats are certain, which the duplicate removal below needs.
  for (int i = 0; i < 500; ++i) values.push_back(static_cast<int32_t>(random() % 100) - 50);
  big.AddIntegers(values.data(), static_cast<int32_t>(values.size()));
  // Checked before the sort, while the smallest and largest values can be anywhere.
  EXPECT_EQ(big.MinInteger(), *std::min_element(values.begin(), values.end()));
  EXPECT_EQ(big.MaxInteger(), *std::max_element(values.begin(), values.end()));
  big.Sort();
  std::sort(values.begin(), values.end());
  EXPECT_EQ(Items(big), values);
  big.SortAndRemoveDuplicates();
  values.erase(std::unique(values.begin(), values.end()), values.end());
  EXPECT_EQ(Items(big), values);

  TIntegerList empty;
  // An empty list answers 0, which a caller cannot tell from a stored 0; test Count first where it
  // matters.
  EXPECT_EQ(empty.MinInteger(), 0);
  EXPECT_EQ(empty.MaxInteger(), 0);
  EXPECT_EQ(empty.Pop(), 0);

  TIntegerList serie;
  serie.AddSerie(10, -3, 4);
  // A count of 0 adds nothing, whatever the start value.
  serie.AddSerie(1, 1, 0);
  EXPECT_EQ(Items(serie), (std::vector<int32_t>{10, 7, 4, 1}));
  serie.Offset(5);
  // Changes indexes 1 and 2 only: after the first offset the list is {15, 12, 9, 6}, so 12 and 9
  // become -88 and -91.
  serie.Offset(-100, 1, 2);
  EXPECT_EQ(Items(serie), (std::vector<int32_t>{15, -88, -91, 6}));
  // Wraps around instead of overflowing.
  TIntegerList edge;
  edge.Add(std::numeric_limits<int32_t>::max());
  edge.Offset(1);
  // The second item is two above the maximum minus one, one step past the range, and so lands on
  // the minimum.
  edge.AddSerie(std::numeric_limits<int32_t>::max() - 1, 2, 2);
  EXPECT_EQ(Items(edge), (std::vector<int32_t>{std::numeric_limits<int32_t>::min(),
                                               std::numeric_limits<int32_t>::max() - 1,
                                               std::numeric_limits<int32_t>::min()}));

  TIntegerList more;
  more.Add(1, 2);
  more.Add(3, 4, 5);
  // Adding a list to itself must copy just the items it held before the call: five become ten.
  more.Add(&more);
  // The cast picks the overload that takes a list; a null list adds nothing.
  more.AddIntegers(static_cast<const TIntegerList*>(nullptr));
  more.Push(9);
  EXPECT_EQ(more.IndexOf(4), 3);
  EXPECT_EQ(more.IndexOf(8), -1);
  // Takes a value, not an index, and removes only its first occurrence; the 2 from the second half
  // stays.
  more.Remove(2);
  EXPECT_EQ(Items(more), (std::vector<int32_t>{1, 3, 4, 5, 1, 2, 3, 4, 5, 9}));
  EXPECT_EQ(more.Pop(), 9);
}

TEST(LongWordList, AddsAndSearchesUnsignedValues) {
  TLongWordList list;
  // Above the largest signed 32-bit value, so a detour through a signed compare would show.
  list.Add(4000000000u);
  list.Add(1u, 2u);
  list.Add(3u, 4u, 5u);
  list.AddLongWords({6u, 7u});
  const uint32_t raw[2] = {8, 9};
  list.AddLongWords(raw, 2);
  list.AddLongWords(&list);
  // Ten values, doubled by adding the list to itself.
  EXPECT_EQ(list.Count(), 20);
  EXPECT_EQ(list.IndexOf(4000000000u), 0);
  EXPECT_EQ(list.IndexOf(9u), 9);
  list.Remove(4000000000u);
  // The second copy stood at index 10 and moved down by one when the first was removed.
  EXPECT_EQ(list.IndexOf(4000000000u), 9);
  list.Insert(0, 42u);
  list.Put(1, 43u);
  EXPECT_EQ(list.Get(0), 42u);
  EXPECT_EQ(list.Get(1), 43u);
  EXPECT_EQ(list.Pop(), 9u);
  TLongWordList empty;
  EXPECT_EQ(empty.Pop(), 0u);
}

TEST(SingleList, SumsInExtendedPrecisionFromTheLastItem) {
  TSingleList list;
  list.AddSingles({1, 2, 3});
  EXPECT_EQ(list.Sum(), 6.0f);
  // Summed in single precision (or from the first item) the 1 would be lost.
  TSingleList cancelling;
  // Floats near 1e8 lie 8 apart, so a float accumulator cannot hold 99999999, the size of the
  // partial sum.
  cancelling.AddSingles({1e8f, 1.0f, -1e8f});
  EXPECT_EQ(cancelling.Sum(), 1.0f);
  TSingleList empty;
  EXPECT_EQ(empty.Sum(), 0.0f);
  EXPECT_EQ(empty.Min(), 0.0f);
  EXPECT_EQ(empty.Max(), 0.0f);
  EXPECT_EQ(empty.Pop(), 0.0f);

  TDoubleList doubles;
  doubles.Add(0.5);
  doubles.Add(0.25);
  EXPECT_EQ(doubles.Sum(), 0.75);
  TDoubleList wide;
  // Doubles near 1e17 lie 16 apart, so even a double accumulator drops the 1; a 64-bit mantissa
  // holds 1e17 + 1 exactly.
  for (double v : {1e17, 1.0, -1e17}) wide.Add(v);
  EXPECT_EQ(wide.Sum(), 1.0);
  EXPECT_EQ(TDoubleList().Sum(), 0.0);
}

TEST(SingleList, ElementArithmetic) {
  TSingleList list;
  list.Add(4.0f);
  list.Add(-1.0f, 9.0f);
  const float raw[1] = {0.25f};
  list.AddSingles(raw, 1);
  EXPECT_EQ(list.Min(), -1.0f);
  EXPECT_EQ(list.Max(), 9.0f);
  list.Offset(1.0f);
  list.Scale(2.0f);
  // The offset comes before the scale: (4 + 1) * 2 is 10, and (0.25 + 1) * 2 is 2.5.
  EXPECT_EQ((std::vector<float>(list.List(), list.List() + 4)), (std::vector<float>{10, 0, 20, 2.5f}));
  list.Sqr();
  EXPECT_EQ(list.Get(2), 400.0f);
  list.Sqrt();
  EXPECT_EQ(list.Get(3), 2.5f);
  TSingleList delta;
  delta.AddSingles({1, 2, 3, 4});
  list.Offset(delta);
  EXPECT_EQ((std::vector<float>(list.List(), list.List() + 4)), (std::vector<float>{11, 2, 23, 6.5f}));

  TSingleList serie;
  serie.AddSerie(0.1f, 0.1f, 10);
  // Built by repeated float addition, so that it rounds at each step as the serie does. Computing
  // 0.1f * (i + 1) could differ in the last bit and fail the exact comparison.
  float expected = 0.1f;
  for (int32_t i = 0; i < 10; ++i, expected += 0.1f) EXPECT_EQ(serie.Get(i), expected) << i;
}

TEST(SingleList, OffsetByAListOfAnotherLengthRaises) {
  TSingleList singles;
  singles.AddSingles({1, 2});
  TSingleList longer;
  longer.AddSingles({1, 2, 3});
  try {
    singles.Offset(longer);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "SingleList count do not match");
  }
  // The counts are compared before any item changes, so a refused offset leaves the list whole.
  EXPECT_EQ(singles.Get(1), 2.0f);

  TDoubleList doubles;
  doubles.Add(1.0);
  TDoubleList none;
  try {
    // An empty list is a mismatch too, not a request to do nothing.
    doubles.Offset(none);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "DoubleList count do not match");
  }
  EXPECT_EQ(doubles.Get(0), 1.0);
}

TEST(DoubleList, ElementArithmetic) {
  TDoubleList list;
  list.AddSerie(1.0, 0.5, 4);
  EXPECT_EQ((std::vector<double>(list.List(), list.List() + 4)), (std::vector<double>{1, 1.5, 2, 2.5}));
  list.Offset(-1.0);
  list.Scale(4.0);
  // The serie 1, 1.5, 2, 2.5 has become 0, 2, 4, 6 by now, and squaring gives 0, 4, 16, 36.
  list.Sqr();
  list.Insert(0, 1e-300);
  list.Put(4, 36.0);
  EXPECT_EQ((std::vector<double>(list.List(), list.List() + 5)), (std::vector<double>{1e-300, 0, 4, 16, 36}));
  list.Sqrt();
  EXPECT_EQ(list.Get(4), 6.0);
  // Min and Max come back as singles.
  EXPECT_EQ(list.Min(), 0.0f);
  list.Add(0.1);
  EXPECT_EQ(list.Max(), 6.0f);
  list.Push(-0.1);
  // Compared with the float -0.1f because the double -0.1 is rounded on return; Pop below gives
  // back the unrounded double.
  EXPECT_EQ(list.Min(), -0.1f);
  EXPECT_EQ(list.Pop(), -0.1);
  TDoubleList other;
  // Six ones, to match the six items left after the Pop; another count would raise.
  for (int i = 0; i < 6; ++i) other.Add(1.0);
  list.Offset(other);
  EXPECT_EQ(list.Get(5), 1.1);
}

TEST(ByteList, AddGetPutInsert) {
  TByteList list;
  for (uint8_t b : {1, 2, 3}) list.Add(b);
  list.Insert(1, 200);
  list.Put(3, 255);
  EXPECT_EQ((std::vector<uint8_t>(list.List(), list.List() + list.Count())), (std::vector<uint8_t>{1, 200, 2, 255}));
  EXPECT_EQ(list.Get(1), 200);
}

TEST(FourByteList, ViewsAndAddsInArgumentOrder) {
  T4ByteData data;
  data.Int.Value = -2;
  EXPECT_EQ(data.UInt.Value, 0xFFFFFFFEu);
  // The lowest byte comes first, so this view relies on a little-endian machine: -2 is 0xFFFFFFFE
  // and byte 0 is 0xFE.
  EXPECT_EQ(data.Bytes.Value[0], 0xFE);
  EXPECT_EQ(data.Word.Value[0], 0xFFFE);
  EXPECT_EQ(data.Word.Value[1], 0xFFFF);
  data.Float.Value = 1.0f;
  EXPECT_EQ(data.UInt.Value, 0x3F800000u);

  T4ByteList list;
  EXPECT_EQ(list.Add(data), 0);
  // Adding several values returns the index of the first: 2.0f goes to index 1 and 3.0f to index
  // 2.
  EXPECT_EQ(list.Add(2.0f, 3.0f), 1);
  EXPECT_EQ(list.Add(int32_t{-1}, int32_t{2}, int32_t{3}), 3);
  EXPECT_EQ(list.Add(7u, 8u, 9u, 10u), 6);
  list.Add(0.5f);
  list.Add(0.5f, 1.5f, 2.5f);
  list.Add(0.5f, 1.5f, 2.5f, 3.5f);
  list.Add(int32_t{4});
  list.Add(int32_t{4}, int32_t{5});
  list.Add(int32_t{4}, int32_t{5}, int32_t{6}, int32_t{7});
  list.Add(1u);
  list.Add(1u, 2u);
  list.Add(1u, 2u, 3u);
  // Ten entries from the checked adds, then 8 floats, 7 signed and 6 unsigned ones. The last of
  // each group therefore sits at 17, 24 and 30.
  EXPECT_EQ(list.Count(), 31);
  EXPECT_EQ(list.Get(2).Float.Value, 3.0f);
  EXPECT_EQ(list.Get(3).Int.Value, -1);
  EXPECT_EQ(list.Get(9).UInt.Value, 10u);
  EXPECT_EQ(list.Get(17).Float.Value, 3.5f);
  EXPECT_EQ(list.Get(24).Int.Value, 7);
  EXPECT_EQ(list.Get(30).UInt.Value, 3u);

  T4ByteList copy;
  copy.Add(&list);
  copy.Add(static_cast<const T4ByteList*>(nullptr));
  EXPECT_EQ(copy.Count(), 31);
  EXPECT_EQ(copy.Get(6).UInt.Value, 7u);
  data.Int.Value = 99;
  copy.Insert(0, data);
  // Overwrites the entry that the insert has just pushed from index 0 to 1.
  copy.Put(1, data);
  EXPECT_EQ(copy.Get(1).Int.Value, 99);
  EXPECT_EQ(copy.Pop().UInt.Value, 3u);
  T4ByteList empty;
  EXPECT_EQ(empty.Pop().UInt.Value, 0u);
}

TEST(QuickSortKeyedObjects, ObjectsFollowTheirKeys) {
  TObject a, b, c;
  TSingleList keys;
  keys.AddSingles({-3, -1, -2});
  TPersistentObjectList objects;
  objects.Add(&a);
  objects.Add(&b);
  objects.Add(&c);
  // Both bounds are inclusive indexes, so three entries are 0 to 2.
  QuickSortKeyedObjects(0, 2, &keys, &objects);
  EXPECT_EQ((std::vector<float>(keys.List(), keys.List() + 3)), (std::vector<float>{-3, -2, -1}));
  EXPECT_EQ(objects.Get(0), &a);
  EXPECT_EQ(objects.Get(1), &c);
  EXPECT_EQ(objects.Get(2), &b);

  // Two entries, and a range inside the lists.
  TSingleList pair;
  pair.AddSingles({9, 5, 1, 0});
  TPersistentObjectList pairObjects;
  for (TObject* o : {&a, &b, &c, &a}) pairObjects.Add(o);
  // Sorts only indexes 0 and 1; the 1 and 0 behind them stay put although they are smaller.
  QuickSortKeyedObjects(0, 1, &pair, &pairObjects);
  EXPECT_EQ((std::vector<float>(pair.List(), pair.List() + 4)), (std::vector<float>{5, 9, 1, 0}));
  EXPECT_EQ(pairObjects.Get(0), &b);

  // Many keys with repeats: sorted, and each object still beside its key.
  std::mt19937 random(11);
  const int32_t n = 300;
  // Sized once and never grown, because the object list keeps the addresses of its elements.
  std::vector<TObject> owners(n);
  TSingleList many;
  TPersistentObjectList manyObjects;
  std::vector<std::pair<TObject*, float>> keyOf;
  for (int32_t i = 0; i < n; ++i) {
    // Forty possible keys from -10 to 9.5 in steps of a half, all exact as floats; 300 draws must
    // repeat some.
    const float key = static_cast<float>(random() % 40) * 0.5f - 10;
    many.Add(key);
    manyObjects.Add(&owners[i]);
    keyOf.emplace_back(&owners[i], key);
  }
  QuickSortKeyedObjects(0, n - 1, &many, &manyObjects);
  EXPECT_TRUE(std::is_sorted(many.List(), many.List() + n));
  for (int32_t i = 0; i < n; ++i) {
    const auto* owner = manyObjects.Get(i);
    // Looks the key up by the object's address, since entries with equal keys may end in either
    // order and their positions prove nothing.
    const auto entry = std::find_if(keyOf.begin(), keyOf.end(), [&](const auto& p) { return p.first == owner; });
    ASSERT_NE(entry, keyOf.end());
    EXPECT_EQ(entry->second, many.Get(i)) << i;
  }
}

}  // namespace number_list_test
