// Revision, the change counter that geometry caches compare: one table drives
// a mutation sequence through every list class and states, step by step, how
// much the counter moves. TAffineVectorList and T4ByteList count each of their
// own changes (FindOrAdd that adds and Pop twice); the other lists count only
// the SetCapacity and Delete their operations call.

#include "engine3d/number_lists.h"
#include "engine3d/vector_geometry.h"
#include "engine3d/vector_lists.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace list_revision_test {

// One row of a class's table: an operation, and how far Revision must move while it runs.
// RunSequence applies the rows in order to one list that lives through the whole table, so a row
// depends on the items and capacity left by the rows before it. Inserting, dropping or reordering
// a row can change the counts that later rows need.
template <class L>
struct Step {
  const char* what;
  // Takes the list by its own class, so a generic lambda resolves overloads such as Add or
  // Translate against L itself, not a common base.
  std::function<void(L&)> run;
  // The movement caused by this step alone, not a running total; 0 states that the counter must
  // stay put.
  uint32_t counts;
};

// L appears only inside the type of a braced list, which gives the compiler nothing to deduce
// from, so each call names the list class explicitly.
template <class L>
void RunSequence(const char* listName, const std::vector<Step<L>>& steps) {
  L list;
  // Starting from the list's own value keeps the tables free of any assumption about what a new
  // list's counter holds.
  uint32_t expected = list.Revision();
  for (const Step<L>& step : steps) {
    step.run(list);
    expected += step.counts;
    EXPECT_EQ(list.Revision(), expected) << listName << ": " << step.what;
    // Takes up the actual value again, so a step that counts wrongly fails once instead of
    // shifting every later expectation. With 2 expected and 1 counted, the next row is still
    // measured from the real counter.
    expected = list.Revision();
  }
}

// At namespace scope, so the lambdas can use it without a capture; the locals further down have to
// be captured by reference.
const TVector3f kV{1, 2, 3};

// The larger counts in the first table are sums. Add, Add two and FindOrAdd bring the list to 4
// items, the capacity set at the start, so the next Add moves the counter by 2: one for growing,
// one for its own change. Pop gives 2 as a Delete plus its own count, and the first Lerp gives 2
// because it also changes the capacity, while the repeated one gives 1.
TEST(ListRevision, EachClassCountsByItsRules) {
  // Two items, the same number SetCount(2) leaves in the list under test before the steps that
  // combine it with this one.
  TAffineVectorList other;
  other.Add(kV);
  other.Add(kV);
  TMatrix4f m;
  // The steps capture m by reference, so it has to be filled before the table runs.
  MakeTranslationMatrix(TVector3f{1, 0, 0}, m);
  // Capacity 4 first, so that growth shows only where a step says so.
  RunSequence<TAffineVectorList>(
      "TAffineVectorList",
      {
          {"SetCapacity", [](auto& l) { l.SetCapacity(4); }, 1},
          {"SetCapacity unchanged", [](auto& l) { l.SetCapacity(4); }, 0},
          {"Add", [](auto& l) { l.Add(kV); }, 1},
          {"Add two", [](auto& l) { l.Add(kV, TVector3f{4, 5, 6}); }, 1},
          {"FindOrAdd found", [](auto& l) { l.FindOrAdd(kV); }, 0},
          {"FindOrAdd adds", [](auto& l) { l.FindOrAdd(TVector3f{7, 7, 7}); }, 2},
          {"Add into a full list", [](auto& l) { l.Add(2.0f, 2.0f, 2.0f); }, 2},
          {"Put", [](auto& l) { l.Put(0, kV); }, 1},
          {"Insert", [](auto& l) { l.Insert(1, kV); }, 1},
          {"Pop", [](auto& l) { l.Pop(); }, 2},
          {"Push", [](auto& l) { l.Push(kV); }, 1},
          {"Translate", [](auto& l) { l.Translate(kV); }, 1},
          {"Translate a run", [](auto& l) { l.Translate(kV, 1, 2); }, 1},
          {"TranslateItem", [](auto& l) { l.TranslateItem(0, kV); }, 1},
          {"CombineItem", [](auto& l) { l.CombineItem(0, kV, 2); }, 1},
          {"TransformAsPoints", [&](auto& l) { l.TransformAsPoints(m); }, 1},
          {"TransformAsVectors", [&](auto& l) { l.TransformAsVectors(m); }, 1},
          {"Normalize", [](auto& l) { l.Normalize(); }, 1},
          {"Scale(1)", [](auto& l) { l.Scale(1.0f); }, 0},
          {"Scale(2)", [](auto& l) { l.Scale(2.0f); }, 1},
          {"Scale(vector)", [](auto& l) { l.Scale(kV); }, 1},
          {"Add a null list", [](auto& l) { l.Add(static_cast<const TAffineVectorList*>(nullptr)); }, 1},
          {"Add an empty list", [](auto& l) { l.Add(std::make_unique<TAffineVectorList>().get()); }, 1},
          {"Delete", [](auto& l) { l.Delete(0); }, 1},
          {"Exchange", [](auto& l) { l.Exchange(0, 1); }, 1},
          {"Move", [](auto& l) { l.Move(0, 2); }, 1},
          {"Reverse of 5", [](auto& l) { l.Reverse(); }, 3},
          {"SetCount", [](auto& l) { l.SetCount(2); }, 1},
          {"Lerp (capacity 20 -> 2)", [&](auto& l) { l.Lerp(&other, &other, 0.5f); }, 2},
          {"Lerp again", [&](auto& l) { l.Lerp(&other, &other, 0.5f); }, 1},
          {"Translate by a list", [&](auto& l) { l.Translate(&other); }, 1},
          {"AngleCombine", [&](auto& l) { l.AngleCombine(&other, 1); }, 1},
          {"AngleLerp at 0 (Assign)", [&](auto& l) { l.AngleLerp(&other, &other, 0); }, 2},
          {"Assign", [&](auto& l) { l.Assign(&other); }, 1},
          {"Flush", [](auto& l) { l.Flush(); }, 1},
          {"TransformAsVectors of nothing", [&](auto& l) { l.TransformAsVectors(m); }, 0},
          {"Clear", [](auto& l) { l.Clear(); }, 2},
          {"Pop of nothing", [](auto& l) { l.Pop(); }, 0},
      });

  // Capacity 2 is used up by the point and the zero point, which differs from kV and so is really
  // added; AddVector then has to grow, for 1. Put and Insert move nothing, yet the two operations
  // marked as base count 1 each even in this class.
  RunSequence<TVectorList>("TVectorList", {
                                              {"SetCapacity", [](auto& l) { l.SetCapacity(2); }, 1},
                                              {"Add", [](auto& l) { l.AddPoint(kV); }, 0},
                                              {"FindOrAdd adds", [](auto& l) { l.FindOrAddPoint(TVector3f{}); }, 0},
                                              {"Add into a full list", [](auto& l) { l.AddVector(kV); }, 1},
                                              {"Put", [](auto& l) { l.Put(0, TVector4f{}); }, 0},
                                              {"Insert", [](auto& l) { l.Insert(0, TVector4f{}); }, 0},
                                              {"Pop", [](auto& l) { l.Pop(); }, 1},
                                              {"Translate (base)", [](auto& l) { l.Translate(kV); }, 1},
                                              {"Normalize (base)", [](auto& l) { l.Normalize(); }, 1},
                                          });

  // The first Add counts only because an empty list has to grow; the second finds room. Translate,
  // ScaleAndTranslate and Put change items at a count of 0, so for this class an equal Revision
  // does not prove equal contents.
  RunSequence<TTexPointList>("TTexPointList",
                             {
                                 {"Add", [](auto& l) { l.Add(1.0f, 2.0f); }, 1},
                                 {"Add", [](auto& l) { l.Add(3, 4); }, 0},
                                 {"Translate", [](auto& l) { l.Translate(TTexPoint{1, 1}); }, 0},
                                 {"ScaleAndTranslate", [](auto& l) { l.ScaleAndTranslate(TTexPoint{2, 2}, TTexPoint{}); }, 0},
                                 {"Put", [](auto& l) { l.Put(0, TTexPoint{}); }, 0},
                                 {"Pop", [](auto& l) { l.Pop(); }, 1},
                             });

  // The values matter here, since both removals must find their item. 5, 1, 9 sort to 1, 5, 9;
  // AddSorted makes 1, 3, 5, 9; Offset makes 2, 4, 6, 10; Put makes 1, 4, 6, 10. Remove(10) and
  // RemoveSorted(1) then each delete one item, for 1 each, and Pop takes the 6.
  RunSequence<TIntegerList>("TIntegerList", {
                                                {"Add", [](auto& l) { l.Add(5); }, 1},
                                                {"Add two", [](auto& l) { l.Add(1, 9); }, 0},
                                                {"Sort", [](auto& l) { l.Sort(); }, 0},
                                                {"AddSorted", [](auto& l) { l.AddSorted(3); }, 0},
                                                {"Offset", [](auto& l) { l.Offset(1); }, 0},
                                                {"Put", [](auto& l) { l.Put(0, 1); }, 0},
                                                {"Remove", [](auto& l) { l.Remove(10); }, 1},
                                                {"RemoveSorted", [](auto& l) { l.RemoveSorted(1); }, 1},
                                                {"Pop", [](auto& l) { l.Pop(); }, 1},
                                                {"AddSerie beyond the capacity", [](auto& l) { l.AddSerie(0, 1, 20); }, 1},
                                                {"SortAndRemoveDuplicates", [](auto& l) { l.SortAndRemoveDuplicates(); }, 0},
                                            });

  // Remove(2u) needs the 2 from the three-value Add, and counts through the deletion. The zeros
  // before it also require the first growth to leave room for five items.
  RunSequence<TLongWordList>("TLongWordList", {
                                                  {"Add", [](auto& l) { l.Add(5u); }, 1},
                                                  {"Add three", [](auto& l) { l.Add(1u, 2u, 3u); }, 0},
                                                  {"Insert", [](auto& l) { l.Insert(0, 7u); }, 0},
                                                  {"Remove", [](auto& l) { l.Remove(2u); }, 1},
                                                  {"Pop", [](auto& l) { l.Pop(); }, 1},
                                              });

  // Arithmetic over the whole list leaves the counter alone; only the first growth and the
  // deletion in Pop move it.
  RunSequence<TSingleList>("TSingleList", {
                                              {"Add", [](auto& l) { l.Add(1.0f); }, 1},
                                              {"Add two", [](auto& l) { l.Add(2.0f, 3.0f); }, 0},
                                              {"Offset", [](auto& l) { l.Offset(1.0f); }, 0},
                                              {"Scale", [](auto& l) { l.Scale(2.0f); }, 0},
                                              {"Sqr", [](auto& l) { l.Sqr(); }, 0},
                                              {"Pop", [](auto& l) { l.Pop(); }, 1},
                                          });

  // Insert and Offset leave 3 and 2 in the list, so Sqrt works on positive values.
  RunSequence<TDoubleList>("TDoubleList", {
                                              {"Add", [](auto& l) { l.Add(1.0); }, 1},
                                              {"Insert", [](auto& l) { l.Insert(0, 2.0); }, 0},
                                              {"Offset", [](auto& l) { l.Offset(1.0); }, 0},
                                              {"Sqrt", [](auto& l) { l.Sqrt(); }, 0},
                                              {"Pop", [](auto& l) { l.Pop(); }, 1},
                                          });

  // Delete is called directly here and gives the same 1 that Pop shows in the tables above.
  RunSequence<TByteList>("TByteList", {
                                          {"Add", [](auto& l) { l.Add(1); }, 1},
                                          {"Put", [](auto& l) { l.Put(0, 2); }, 0},
                                          {"Insert", [](auto& l) { l.Insert(0, 3); }, 0},
                                          {"Delete", [](auto& l) { l.Delete(0); }, 1},
                                      });

  T4ByteData data{};
  // This class counts its own changes, so the first Add gives 2, growth plus the item, where the
  // other number lists give 1. Adding two singles is one call and counts once, and a null list
  // still counts 1. In the last row the 2 belongs to Clear, as in the first table, and Pop on the
  // emptied list adds nothing.
  RunSequence<T4ByteList>("T4ByteList", {
                                            {"Add", [&](auto& l) { l.Add(data); }, 2},
                                            {"Add two singles", [](auto& l) { l.Add(1.0f, 2.0f); }, 1},
                                            {"Add an integer", [](auto& l) { l.Add(int32_t{3}); }, 1},
                                            {"Put", [&](auto& l) { l.Put(0, data); }, 1},
                                            {"Insert", [&](auto& l) { l.Insert(0, data); }, 1},
                                            {"Pop", [](auto& l) { l.Pop(); }, 2},
                                            {"Add a null list", [](auto& l) { l.Add(static_cast<const T4ByteList*>(nullptr)); }, 1},
                                            {"Pop of nothing", [](auto& l) { l.Clear(); l.Pop(); }, 2},
                                        });
}

}  // namespace list_revision_test
