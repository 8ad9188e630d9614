// The typed lists' shared storage: growth by GrowthDelta, the count and
// capacity rules, the block operations, external memory and assignment.

#include "engine3d/number_lists.h"
#include "engine3d/vector_lists.h"
#include "platform/rtl/assertions.h"
#include "platform/rtl/sys_utils.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace base_list_test {

// Drives integer, vector and float lists through adds, capacity changes, block edits, borrowed
// memory and assignment, and compares the count, the capacity and the items after the steps. Items
// and Xs turn a list into a std::vector, so one comparison covers length, order and values; Items
// copies straight from List() while Xs goes through Get. Calls that must be refused run inside
// ExpectAssertion, usually followed by a check that the list is unchanged. Each test builds its
// own lists, but within a test the steps build on one another, so their order matters.
std::vector<int32_t> Items(const TIntegerList& list) { return std::vector<int32_t>(list.List(), list.List() + list.Count()); }

// Compares X alone, which is enough where the items differ in X; a test that cares about Y and Z
// has to check them itself.
std::vector<float> Xs(const TAffineVectorList& list) {
  std::vector<float> xs;
  for (int32_t i = 0; i < list.Count(); ++i) xs.push_back(list.Get(i).X);
  return xs;
}

// Appends to what the list already holds, so the result equals the given values only when the list
// starts empty.
TIntegerList& Fill(TIntegerList& list, std::initializer_list<int32_t> values) {
  list.AddIntegers(values);
  return list;
}

// Passes only if the call throws EAssertionFailed; a different exception is not caught here and
// fails the test by itself.
void ExpectAssertion(const std::function<void()>& call) {
  try {
    call();
    ADD_FAILURE() << "no assertion";
  } catch (const EAssertionFailed& e) {
    // rfind with start position 0 can match only at the front, so this is a prefix test and the
    // line number in the message may change freely.
    EXPECT_EQ(std::string(e.what()).rfind("Assertion failure (vector_lists, line ", 0), 0u) << e.what();
  }
}

TEST(BaseList, GrowsByGrowthDeltaOneItemAtATimeAndExactlyForBlocks) {
  TIntegerList list;
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), 0);
  EXPECT_EQ(list.GrowthDelta(), 16);
  EXPECT_TRUE(list.SetCountResetsMemory());
  std::vector<int32_t> capacities;
  for (int32_t i = 0; i < 33; ++i) {
    list.Add(i);
    capacities.push_back(list.Capacity());
  }
  // The first add takes the capacity from 0 to 16. Index 16 is the 17th item and finds 16 places
  // full, hence 32; index 32 is the 33rd, hence 48.
  EXPECT_EQ(capacities[0], 16);
  EXPECT_EQ(capacities[15], 16);
  EXPECT_EQ(capacities[16], 32);
  EXPECT_EQ(capacities[32], 48);
  for (int32_t i = 0; i < 33; ++i) ASSERT_EQ(list.Get(i), i);

  // Block adds grow to exactly what they need.
  TIntegerList block;
  // Twenty items in one block give 20, not the 32 that two steps of 16 would make.
  block.AddSerie(0, 1, 20);
  EXPECT_EQ(block.Capacity(), 20);
  block.AddNulls(3);
  EXPECT_EQ(block.Capacity(), 23);
  // Multi-item adds raise the count and grow in GrowthDelta steps.
  block.SetGrowthDelta(2);
  // Three items on top of 23 need 26 places. Steps of 2 from 23 give 25, which is too few, then
  // 27.
  block.Add(7, 8, 9);
  EXPECT_EQ(block.Capacity(), 27);
  EXPECT_EQ(block.Count(), 26);
  EXPECT_EQ(Items(block).back(), 9);
}

// The buffer grows ahead of Capacity on long runs of adds: the items must
// survive every switch between room set aside, an exact shrink, a block that
// belongs to someone else and growth again (a sanitizer build sees overruns).
TEST(BaseList, ItemsSurviveGrowthAheadOfCapacityShrinkingAndExternalMemory) {
  TIntegerList list;
  std::vector<int32_t> expected;
  for (int32_t i = 0; i < 5000; ++i) {
    list.Add(i * 3);
    expected.push_back(i * 3);
    // Capacity must still report plain steps of 16, whatever room is really set aside: 16 up to i
    // = 15, 32 from i = 16.
    ASSERT_EQ(list.Capacity(), (i / 16 + 1) * 16) << i;
  }
  EXPECT_EQ(Items(list), expected);

  // Shrinking below the count cuts the items from index 100 on, so the expected values are cut the
  // same way.
  list.SetCapacity(100);
  expected.resize(100);
  EXPECT_EQ(list.Capacity(), 100);
  EXPECT_EQ(Items(list), expected);
  for (int32_t i = 0; i < 300; ++i) {
    list.Add(-i);
    expected.push_back(-i);
  }
  // Steps count from the present capacity, not from a multiple of 16: 300 more items need 19 steps
  // (304 places), as 18 give only 288.
  EXPECT_EQ(list.Capacity(), 100 + 19 * 16);
  EXPECT_EQ(Items(list), expected);

  std::vector<int32_t> block(1000, 77);
  // The size is passed in bytes: 4000 bytes make room for 1000 items. The 400 items already held
  // move into the block.
  list.UseMemory(block.data(), static_cast<int32_t>(block.size() * sizeof(int32_t)));
  EXPECT_EQ(list.Capacity(), 1000);
  for (int32_t i = 0; i < 700; ++i) {
    list.Add(i);
    expected.push_back(i);
  }
  // 400 + 700 items are 100 more than the block holds, so the list leaves it and takes 7 steps of
  // 16 (112 places); 6 would give 96.
  EXPECT_EQ(list.Capacity(), 1000 + 7 * 16);
  EXPECT_EQ(Items(list), expected);
  // The list worked in the block until it was full, then left it as it was.
  EXPECT_EQ(block, std::vector<int32_t>(expected.begin(), expected.begin() + 1000));
  list.SetCount(3000);
  EXPECT_EQ(list.Capacity(), 3000);
  EXPECT_EQ(list.Get(2999), 0);
  EXPECT_EQ(std::vector<int32_t>(list.List(), list.List() + expected.size()), expected);
}

// A step of zero or less could never reach the needed count, so adding has to make room in some
// other way. The exact capacity is left open; it must merely hold the 7 items. Both the single and
// the two-item add are tried.
TEST(BaseList, AGrowthDeltaBelowOneStillMakesRoom) {
  for (int32_t delta : {0, -5}) {
    TAffineVectorList list;
    list.SetGrowthDelta(delta);
    for (int i = 0; i < 5; ++i) list.Add(float(i), 0.0f, 0.0f);
    list.Add(TVector3f{9, 9, 9}, TVector3f{8, 8, 8});
    EXPECT_EQ(list.Count(), 7) << delta;
    EXPECT_GE(list.Capacity(), 7) << delta;
    EXPECT_EQ(Xs(list), (std::vector<float>{0, 1, 2, 3, 4, 9, 8})) << delta;
  }
}

TEST(BaseList, SetCountZeroFillsOnlyWithTheOption) {
  TIntegerList list;
  list.SetCount(5);
  EXPECT_EQ(Items(list), (std::vector<int32_t>(5, 0)));
  EXPECT_EQ(list.Capacity(), 5);

  // Fill appends behind the five zeros, so 1, 2, 3 sit at indexes 5 to 7, where the later
  // SetCount(8) uncovers them.
  Fill(list, {1, 2, 3});
  list.SetCount(0);
  list.SetSetCountResetsMemory(false);
  list.SetCount(3);
  EXPECT_EQ(Items(list), (std::vector<int32_t>{0, 0, 0}));
  // The buffer was not cleared: the old items show again.
  list.SetCount(8);
  EXPECT_EQ(Items(list), (std::vector<int32_t>{0, 0, 0, 0, 0, 1, 2, 3}));
  list.SetSetCountResetsMemory(true);
  // With the option on again, growing from 2 to 8 clears indexes 2 to 7 and so wipes the old 1, 2,
  // 3.
  list.SetCount(2);
  list.SetCount(8);
  EXPECT_EQ(Items(list), (std::vector<int32_t>(8, 0)));

  ExpectAssertion([&] { list.SetCount(-1); });
  EXPECT_EQ(list.Count(), 8);
}

TEST(BaseList, CapacityBelowCountLowersTheCount) {
  TIntegerList list;
  Fill(list, {5, 6, 7, 8, 9});
  list.SetCapacity(2);
  EXPECT_EQ(list.Capacity(), 2);
  EXPECT_EQ(Items(list), (std::vector<int32_t>{5, 6}));
  list.Add(1);
  EXPECT_EQ(Items(list), (std::vector<int32_t>{5, 6, 1}));
  // A request below the present capacity changes nothing: the 18 comes from the add before, 2 +
  // 16. A larger request is met exactly, without rounding to a growth step.
  list.AdjustCapacityToAtLeast(1);
  EXPECT_EQ(list.Capacity(), 18);
  list.AdjustCapacityToAtLeast(40);
  EXPECT_EQ(list.Capacity(), 40);
  ExpectAssertion([&] { list.SetCapacity(-1); });
  // Flush drops the items but keeps the buffer for reuse; Clear also gives up the buffer, leaving
  // a null BaseList.
  list.Flush();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), 40);
  list.Clear();
  EXPECT_EQ(list.Capacity(), 0);
  EXPECT_EQ(list.BaseList(), nullptr);
}

TEST(BaseList, BlockOperationsMoveTheItems) {
  struct Case {
    const char* name;
    std::function<void(TIntegerList&)> run;
    std::vector<int32_t> expected;
  };
  const std::vector<Case> cases = {
      {"Delete first", [](TIntegerList& l) { l.Delete(0); }, {1, 2, 3, 4, 5}},
      {"Delete last", [](TIntegerList& l) { l.Delete(5); }, {0, 1, 2, 3, 4}},
      {"DeleteItems", [](TIntegerList& l) { l.DeleteItems(1, 3); }, {0, 4, 5}},
      {"DeleteItems none", [](TIntegerList& l) { l.DeleteItems(1, 0); }, {0, 1, 2, 3, 4, 5}},
      {"InsertNulls", [](TIntegerList& l) { l.InsertNulls(2, 2); }, {0, 1, 0, 0, 2, 3, 4, 5}},
      {"InsertNulls at end", [](TIntegerList& l) { l.InsertNulls(6, 1); }, {0, 1, 2, 3, 4, 5, 0}},
      {"AddNulls", [](TIntegerList& l) { l.AddNulls(2); }, {0, 1, 2, 3, 4, 5, 0, 0}},
      {"Exchange", [](TIntegerList& l) { l.Exchange(1, 4); }, {0, 4, 2, 3, 1, 5}},
      {"Move up", [](TIntegerList& l) { l.Move(1, 4); }, {0, 2, 3, 4, 1, 5}},
      {"Move down", [](TIntegerList& l) { l.Move(4, 1); }, {0, 4, 1, 2, 3, 5}},
      {"Move to itself", [](TIntegerList& l) { l.Move(3, 3); }, {0, 1, 2, 3, 4, 5}},
      {"Reverse", [](TIntegerList& l) { l.Reverse(); }, {5, 4, 3, 2, 1, 0}},
      {"Insert", [](TIntegerList& l) { l.Insert(3, 9); }, {0, 1, 2, 9, 3, 4, 5}},
      {"Remove", [](TIntegerList& l) { l.Remove(3); }, {0, 1, 2, 4, 5}},
  };
  for (const Case& c : cases) {
    TIntegerList list;
    // A fresh list of 0 to 5 per case keeps the cases independent. Each value equals its index, so
    // the expected lists show directly where an item went.
    list.AddSerie(0, 1, 6);
    c.run(list);
    EXPECT_EQ(Items(list), c.expected) << c.name;
  }
}

TEST(BaseList, WideItemsExchangeAndMoveThroughTheScratchItem) {
  TAffineVectorList list;
  // Y and Z are multiples of X, so an item whose parts were moved separately or only in part shows
  // up in the checks below.
  for (int i = 0; i < 5; ++i) list.Add(float(i), float(10 * i), float(100 * i));
  list.Exchange(0, 3);
  list.Move(4, 1);
  list.Reverse();
  // The X values run 0 1 2 3 4, after Exchange 3 1 2 0 4, after Move 3 4 1 2 0, and reversed 0 2 1
  // 4 3.
  EXPECT_EQ(Xs(list), (std::vector<float>{0, 2, 1, 4, 3}));
  for (int32_t i = 0; i < list.Count(); ++i) {
    EXPECT_EQ(list.Get(i).Y, 10 * list.Get(i).X);
    EXPECT_EQ(list.Get(i).Z, 100 * list.Get(i).X);
  }
  EXPECT_EQ(list.DataSize(), 5 * 12);
}

TEST(BaseList, UseMemoryMovesTheItemsAndALaterCapacityLeavesTheBlock) {
  TAffineVectorList list;
  for (int i = 0; i < 3; ++i) list.Add(float(i + 1), 0.5f, -1.0f);
  TVector3f block[8] = {};
  list.UseMemory(block, sizeof block);
  EXPECT_EQ(list.BaseList(), reinterpret_cast<uint8_t*>(block));
  EXPECT_EQ(list.Capacity(), 8);
  EXPECT_TRUE(list.Options().Contains(bloExternalMemory));
  EXPECT_EQ(block[2].X, 3.0f);
  EXPECT_EQ(Xs(list), (std::vector<float>{1, 2, 3}));

  // The list works in the block until its capacity changes.
  list.Add(4.0f, 0.0f, 0.0f);
  EXPECT_EQ(block[3].X, 4.0f);
  // Even a smaller capacity, which would fit in the block, moves the list to a buffer of its own.
  list.SetCapacity(2);
  EXPECT_NE(list.BaseList(), reinterpret_cast<uint8_t*>(block));
  EXPECT_FALSE(list.Options().Contains(bloExternalMemory));
  EXPECT_EQ(Xs(list), (std::vector<float>{1, 2}));
  // This write goes to the list's own buffer, which is why block[0].X is still 1 at the end.
  list.Put(0, TVector3f{7, 7, 7});
  list.SetCapacity(6);
  EXPECT_EQ(Xs(list), (std::vector<float>{7, 2}));
  EXPECT_EQ(block[0].X, 1.0f);
  EXPECT_EQ(block[3].X, 4.0f);
}

TEST(BaseList, UseMemoryRefusesBlocksTooSmallOrNegative) {
  TIntegerList list;
  Fill(list, {1, 2, 3});
  uint8_t* own = list.BaseList();
  int32_t small[2] = {};
  // Eight bytes hold two integers and the list has three, so the block is refused and nothing is
  // copied into it.
  list.UseMemory(small, sizeof small);
  list.UseMemory(small, -8);
  EXPECT_EQ(list.BaseList(), own);
  EXPECT_FALSE(list.Options().Contains(bloExternalMemory));
  EXPECT_EQ(Items(list), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(small[0], 0);
  TIntegerList empty;
  empty.UseMemory(small, -3);
  EXPECT_EQ(empty.BaseList(), nullptr);
  EXPECT_FALSE(empty.Options().Contains(bloExternalMemory));

  // From one block to another: the first block is not freed (it lives on the
  // stack; freeing it would abort).
  int32_t first[4] = {};
  int32_t second[4] = {};
  list.UseMemory(first, sizeof first);
  list.UseMemory(second, sizeof second);
  EXPECT_EQ(list.BaseList(), reinterpret_cast<uint8_t*>(second));
  EXPECT_EQ(Items(list), (std::vector<int32_t>{1, 2, 3}));
  // Clear lets go of the borrowed block without wiping it, so the copied 3 is still there.
  list.Clear();
  EXPECT_EQ(list.BaseList(), nullptr);
  EXPECT_EQ(second[2], 3);
}

TEST(BaseList, AssignCopiesItemsOfItsOwnClassOnly) {
  TIntegerList source;
  Fill(source, {4, 5, 6});
  source.SetGrowthDelta(3);
  source.SetTagString("tag");
  TIntegerList copy;
  // Starting with more items than the source shows that Assign replaces the contents and brings
  // the capacity down to 3.
  Fill(copy, {1, 1, 1, 1, 1, 1, 1});
  copy.Assign(&source);
  EXPECT_EQ(Items(copy), (std::vector<int32_t>{4, 5, 6}));
  EXPECT_EQ(copy.Capacity(), 3);
  EXPECT_EQ(copy.GrowthDelta(), 3);
  EXPECT_EQ(copy.TagString(), "tag");

  // Another list class: the count and the settings, but no items.
  TSingleList singles;
  singles.Assign(&source);
  EXPECT_EQ(singles.Count(), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(singles.Get(i), 0.0f);
  EXPECT_EQ(singles.TagString(), "tag");

  copy.Assign(nullptr);
  EXPECT_EQ(copy.Count(), 0);
  EXPECT_EQ(copy.Capacity(), 0);

  TPersistentObjectList other;
  EXPECT_THROW(copy.Assign(&other), EConvertError);
}

TEST(BaseList, CheckBuildRefusesIndexesOutsideTheList) {
#ifdef NDEBUG
  GTEST_SKIP() << "indexes are checked in the Check build only";
#else
  TIntegerList list;
  Fill(list, {1, 2, 3});
  // Valid indexes are 0 to 2. DeleteItems(1, 3) starts inside the list but would reach index 3.
  ExpectAssertion([&] { list.Get(3); });
  ExpectAssertion([&] { list.Put(-1, 0); });
  ExpectAssertion([&] { list.Insert(4, 0); });
  ExpectAssertion([&] { list.Delete(3); });
  ExpectAssertion([&] { list.DeleteItems(1, 3); });
  ExpectAssertion([&] { list.Exchange(0, 3); });
  // AddNC writes without growing: the caller must have reserved the room.
  ExpectAssertion([&] { list.AddNC(4); });
  EXPECT_EQ(Items(list), (std::vector<int32_t>{1, 2, 3}));
  list.SetCapacity(4);
  EXPECT_EQ(list.AddNC(4), 3);
  EXPECT_EQ(Items(list), (std::vector<int32_t>{1, 2, 3, 4}));
#endif
}

}  // namespace base_list_test
