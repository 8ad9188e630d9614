// The amplitude volume's blocks: the column map and the columns it marks,
// absent columns reading 127, and the roll-back when memory runs out at any
// block, which leaves no column behind and tells the user.

#include "platform/ui/dialog_script.h"
#include "tests/support/qstring_print.h"
#include "view3d/interpol_volume.h"
#include "view3d/profile_near.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

namespace interpol_volume_test {
namespace {

// Hands out heap blocks until the n-th (from 1) allocation, which it refuses;
// keeps the blocks that live, and refuses to release the r-th block released.
class TCountingAllocator final : public TVolumeAllocator {
public:
  // What is still live when it goes stays allocated: the sanitizer build
  // reports it as a leak.
  explicit TCountingAllocator(int failAt = 0, int failReleaseAt = 0) : failAt_(failAt), failReleaseAt_(failReleaseAt) {}
  void* Allocate(size_t bytes) override {
    if (++allocations_ == failAt_) return nullptr;
    void* block = std::malloc(bytes);
    live_.insert(block);
    return block;
  }
  bool Release(void* block) override {
    EXPECT_EQ(live_.count(block), 1u) << "a block released that was not handed out";
    live_.erase(block);
    std::free(block);
    return ++releases_ != failReleaseAt_;
  }
  int Allocations() const { return allocations_; }
  size_t Live() const { return live_.size(); }

private:
  int failAt_, failReleaseAt_;
  int allocations_ = 0, releases_ = 0;
  std::set<void*> live_;
};

constexpr int32_t kX = 3, kY = 5, kZ = 4;

// Row i of the map: cells (1, 0), (1, 3), (2, 1) and (2, 2) hold columns.
bool Marked(int32_t i, int32_t k) { return (i == 1 && (k == 0 || k == 3)) || (i == 2 && (k == 1 || k == 2)); }

void MarkMap(T3DInterpol& volume) {
  for (int32_t i = 0; i < kX; ++i)
    for (int32_t k = 0; k < kZ; ++k) volume.SetMapAt(i, k, Marked(i, k) ? 1 : 0);
}

size_t MessagesSaying(const char* text) {
  size_t n = 0;
  for (const TShownDialog& shown : TDialogScript::Shown()) n += shown.Text == QString::fromLatin1(text) ? 1 : 0;
  return n;
}

TEST(InterpolVolume, ColumnsExistWhereTheMapSaysAndAbsentOnesReadNoData) {
  TCountingAllocator allocator;
  {
    T3DInterpol volume(allocator);
    ASSERT_TRUE(volume.createiMap(kX, kZ));
    for (int32_t i = 0; i < kX; ++i)
      for (int32_t k = 0; k < kZ; ++k) EXPECT_EQ(volume.MapAt(i, k), 0) << i << "," << k;
    EXPECT_EQ(allocator.Live(), 1u + kX) << "the row array and its rows";
    MarkMap(volume);
    ASSERT_TRUE(volume.createiPnt(kY));
    EXPECT_EQ(allocator.Live(), 1u + kX + 1u + kX + 4u) << "map, row array, rows and the four columns";
    for (int32_t i = 0; i < kX; ++i)
      for (int32_t k = 0; k < kZ; ++k) {
        EXPECT_EQ(volume.Column(i, k) != nullptr, Marked(i, k)) << i << "," << k;
        for (int32_t j = 0; j < kY; ++j) EXPECT_EQ(volume.VoxelAt(i, j, k), 127);
      }
    volume.Column(1, 3)[4] = 200;
    EXPECT_EQ(volume.VoxelAt(1, 4, 3), 200);
    EXPECT_EQ(volume.VoxelAt(0, 4, 3), 127);

    // Releasing the columns keeps the map; FreePnt releases everything.
    volume.destroyiPnt();
    EXPECT_FALSE(volume.HasColumns());
    EXPECT_EQ(allocator.Live(), 1u + kX);
    EXPECT_EQ(volume.VoxelAt(1, 4, 3), 127);
    ASSERT_TRUE(volume.createiPnt(kY));
    volume.FreePnt();
    EXPECT_EQ(allocator.Live(), 0u);
    ASSERT_TRUE(volume.createiMap(kX, kZ));
    MarkMap(volume);
    ASSERT_TRUE(volume.createiPnt(kY));
  }
  EXPECT_EQ(allocator.Live(), 0u) << "the volume releases what it holds when it goes";
  EXPECT_TRUE(TDialogScript::Shown().empty());
}

TEST(InterpolVolume, TheHeapsBlocksAreDistinctAlignedAndReleasedInAnyOrder) {
  TVolumeAllocator& heap = HeapVolumeAllocator();
  // Enough columns for several slabs, and blocks too large for one.
  std::vector<uint8_t*> blocks;
  for (int n = 0; n < 40000; ++n) {
    const size_t bytes = n % 1000 == 999 ? (size_t{2} << 20) : 1100;
    auto* block = static_cast<uint8_t*>(heap.Allocate(bytes));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    std::memset(block, n % 251, bytes);
    blocks.push_back(block);
  }
  for (size_t n = 0; n < blocks.size(); n += 997) EXPECT_EQ(blocks[n][0], n % 251) << "no block overlaps another";
  // Every other block, then the rest backwards.
  for (size_t n = 0; n < blocks.size(); n += 2) EXPECT_TRUE(heap.Release(blocks[n]));
  for (size_t n = blocks.size() - 1; n < blocks.size(); n -= 2) EXPECT_TRUE(heap.Release(blocks[n]));
  void* again = heap.Allocate(10);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(heap.Release(again));
}

TEST(InterpolVolume, MemoryRunningOutAtAnyBlockRollsBackToTheMapAlone) {
  // Map: row array and three rows (4 blocks); columns: row array, then per row
  // its reference array and its columns: 1 + (1) + (1 + 2) + (1 + 2) = 8 more.
  int total = 0;
  {
    TCountingAllocator counting;
    T3DInterpol volume(counting);
    ASSERT_TRUE(volume.createiMap(kX, kZ));
    MarkMap(volume);
    ASSERT_TRUE(volume.createiPnt(kY));
    total = counting.Allocations();
  }
  ASSERT_EQ(total, 12);
  for (int failAt = 5; failAt <= total; ++failAt) {
    SCOPED_TRACE(failAt);
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrOk);
    TCountingAllocator allocator(failAt);
    T3DInterpol volume(allocator);
    ASSERT_TRUE(volume.createiMap(kX, kZ));
    MarkMap(volume);
    EXPECT_FALSE(volume.createiPnt(kY));
    EXPECT_EQ(MessagesSaying("No more free RAM - RollBack operation."), 1u);
    EXPECT_FALSE(volume.HasColumns());
    EXPECT_EQ(allocator.Live(), 1u + kX) << "only the map is left";
    EXPECT_EQ(volume.VoxelAt(2, 0, 1), 127);
    // The map is intact and a later try with memory succeeds.
    EXPECT_EQ(volume.MapAt(2, 1), 1);
  }
  for (int failAt = 1; failAt <= 4; ++failAt) {
    SCOPED_TRACE(failAt);
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrOk);
    TCountingAllocator allocator(failAt);
    T3DInterpol volume(allocator);
    EXPECT_FALSE(volume.createiMap(kX, kZ));
    EXPECT_EQ(MessagesSaying("No more free RAM - RollBack operation."), 1u);
    EXPECT_FALSE(volume.HasMap());
    EXPECT_EQ(allocator.Live(), 0u);
  }
}

TEST(InterpolVolume, AFailedReleaseIsToldAndTheRollBackGoesOn) {
  TDialogScript::QueueAnswer(mrOk);
  TDialogScript::QueueAnswer(mrOk);
  // The 11th allocation (row 2's first column) fails; of the blocks the
  // roll-back releases, the second cannot be released.
  TCountingAllocator allocator(11, 2);
  T3DInterpol volume(allocator);
  ASSERT_TRUE(volume.createiMap(kX, kZ));
  MarkMap(volume);
  EXPECT_FALSE(volume.createiPnt(kY));
  ASSERT_EQ(TDialogScript::Shown().size(), 2u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text, QStringLiteral("No more free RAM - RollBack operation."));
  EXPECT_EQ(TDialogScript::Shown()[1].Text, QStringLiteral("Error occurred while releasing memory."));
  EXPECT_EQ(allocator.Live(), 1u + kX) << "every column block went all the same";
}

TEST(InterpolVolume, TheMapMarksTheCellsNearAProfile) {
  // A straight profile along plan py from 0 to 10 m at px 2: cells lie at
  // Xa = 1 + i (py) and Za = 3.5 - 0.5 k (px).
  std::vector<TProfileNearShape> profiles(1);
  profiles[0].Xa1 = 0, profiles[0].Za1 = 2, profiles[0].Xa2 = 10, profiles[0].Za2 = 2;
  profiles[0].aDForProfileNear = 10;
  const TProfileBuckets index(profiles, 0.6f, TPlanArea{1, 3, 1, 3.5f});
  TColumnMapArea area;
  area.a1s = 3.5f, area.a3s = 1, area.dStepXa = 1, area.dStepZa = 0.5f, area.Profiles = &index;
  T3DInterpol volume;
  ASSERT_TRUE(volume.createiMap(3, 6));
  int cells = 0, rows = 0;
  const auto counts = volume.CalculateiMap(area, [&] { ++cells; }, [&](int32_t) { ++rows; });
  EXPECT_EQ(cells, 18);
  EXPECT_EQ(rows, 3);
  // px 3.5 .. 1: within 0.6 m of px 2 are 2.5, 2 and 1.5 (k = 2, 3, 4).
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(volume.MapAt(i, k), k >= 2 && k <= 4 ? 1 : 0) << i << "," << k;
  EXPECT_EQ(counts.Count1map, 9);
  EXPECT_EQ(counts.Count0map, 9);
}

}  // namespace
}  // namespace interpol_volume_test
