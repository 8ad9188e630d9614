/*
 * Stores a volume as separate columns, so that memory is spent only where a profile is near. The
 * path is createiMap for an empty map, CalculateiMap to mark its cells, then createiPnt to
 * allocate the marked columns; a new map discards both. Map and columns share the counts, which
 * are cleared when the last of the two goes. Failed allocations and normal releases run through
 * the same roll-back methods. The heap allocator behind it packs small blocks into slabs under a
 * lock.
 */
#include "view3d/interpol_volume.h"

#include "platform/rtl/resource_strings.h"
#include "platform/ui/message_boxes.h"
#include "view3d/profile_near.h"
#include "view3d/volume_texts.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Every block its own, with the sanitizer's guard zones around it.
constexpr bool kSlabs = false;
#else
constexpr bool kSlabs = true;
#endif

// Blocks up to kLargest bytes are cut in turn from slabs of kSlab bytes, so
// that the tens of thousands of columns of a volume cost no bookkeeping in the
// blocks themselves; a slab goes back to the heap when its last block is
// released. Larger blocks come from the heap directly.
class TSlabVolumeAllocator final : public TVolumeAllocator {
public:
  ~TSlabVolumeAllocator() override {
    for (auto& [base, slab] : slabs_) std::free(reinterpret_cast<void*>(base));
  }
  void* Allocate(size_t bytes) override {
    if (!kSlabs || bytes > kLargest) return std::malloc(bytes);
    // Rounds up to a multiple of 16: 500 bytes take 512. An empty request counts as 1 and takes
    // 16, so it still gets an address of its own.
    const size_t size = (std::max<size_t>(bytes, 1) + kAlign - 1) / kAlign * kAlign;
    std::lock_guard guard(lock_);
    if (!current_ || current_->Used + size > kSlab) {
      char* base = static_cast<char*>(std::malloc(kSlab));
      // The current slab stays in place, so a smaller request may still fit its rest.
      if (!base) return nullptr;
      // Map nodes do not move when others are added or erased, so current_ may point into the map.
      current_ = &slabs_[reinterpret_cast<uintptr_t>(base)];
      current_->Base = base;
    }
    char* block = current_->Base + current_->Used;
    current_->Used += size;
    // Space is handed out once: a release lowers this count but does not make the block's bytes
    // available again.
    ++current_->Live;
    return block;
  }
  bool Release(void* block) override {
    const auto address = reinterpret_cast<uintptr_t>(block);
    {
      std::lock_guard guard(lock_);
      // Finds the last slab that starts at or below the address. With slabs at 0x1000000 and
      // 0x3000000, 0x1800000 lies in the first, while 0x2800000 is past its end and goes to free
      // as a single block.
      auto it = slabs_.upper_bound(address);
      if (it != slabs_.begin() && address < (--it)->first + kSlab) {
        if (--it->second.Live == 0) {
          // Without this the next Allocate would cut from a freed slab.
          if (current_ == &it->second) current_ = nullptr;
          std::free(it->second.Base);
          slabs_.erase(it);
        }
        return true;
      }
    }
    std::free(block);
    return true;
  }

private:
  // Must be no smaller than kLargest, because a block is cut from a fresh slab without another
  // check of the room.
  static constexpr size_t kSlab = size_t{16} << 20;
  static constexpr size_t kLargest = size_t{1} << 20;
  static constexpr size_t kAlign = 16;
  struct TSlab {
    char* Base = nullptr;
    size_t Used = 0;
    size_t Live = 0;
  };
  std::mutex lock_;
  std::map<uintptr_t, TSlab> slabs_;  // by base address
  TSlab* current_ = nullptr;
};

}  // namespace

TVolumeAllocator& HeapVolumeAllocator() {
  static TSlabVolumeAllocator allocator;
  return allocator;
}

// The allocator is held by reference and must outlive the volume, whose destructor still releases
// blocks.
T3DInterpol::T3DInterpol(TVolumeAllocator& allocator) : allocator_(allocator) {}

T3DInterpol::~T3DInterpol() { FreePnt(); }

void T3DInterpol::FreePnt() {
  destroyiPnt();
  destroyiMap();
}

void T3DInterpol::ReleaseBlock(void* block) {
  if (!allocator_.Release(block)) ShowMessage(LoadResString(SVolumeReleaseFailed));
}

void T3DInterpol::NoMoreRam() { ShowMessage(LoadResString(SVolumeNoMoreRam)); }

// ---- the column map ---------------------------------------------------------------------------

bool T3DInterpol::createiMap(int32_t countX, int32_t countZ) {
  // Done before the counts are checked, so a call with a zero count also drops the old volume.
  FreePnt();
  if (countX <= 0 || countZ <= 0) return false;
  iMapAr_ = static_cast<uint8_t**>(allocator_.Allocate(sizeof(uint8_t*) * static_cast<size_t>(countX)));
  if (!iMapAr_) {
    NoMoreRam();
    return false;
  }
  countX_ = countX;
  countZ_ = countZ;
  for (int32_t i = 0; i < countX; ++i) {
    auto* row = static_cast<uint8_t*>(allocator_.Allocate(static_cast<size_t>(countZ)));
    if (!row) {
      NoMoreRam();
      // Rows 0 to i - 1 are stored by now: a failure at row 3 releases rows 0, 1 and 2 and the row
      // array.
      RollBackMapMem(i);
      return false;
    }
    std::memset(row, 0, static_cast<size_t>(countZ));
    iMapAr_[i] = row;
  }
  return true;
}

void T3DInterpol::destroyiMap() {
  if (!iMapAr_) return;
  RollBackMapMem(countX_);
}

void T3DInterpol::RollBackMapMem(int32_t lastRow) {
  if (!iMapAr_) return;
  for (int32_t i = 0; i < lastRow; ++i) ReleaseBlock(iMapAr_[i]);
  ReleaseBlock(iMapAr_);
  iMapAr_ = nullptr;
  // Columns that still exist need these counts for their own release.
  if (!iPntAr_) countX_ = countY_ = countZ_ = 0;
}

T3DInterpol::TMapCounts T3DInterpol::CalculateiMap(const TColumnMapArea& area, const std::function<void()>& afterCell,
                                                  const std::function<void(int32_t row)>& afterRow) {
  TMapCounts counts;
  if (!iMapAr_) return counts;
  for (int32_t i = 0; i < countX_; ++i) {
    const float x = PlanCellX(area, i);
    uint8_t* row = iMapAr_[i];
    for (int32_t k = 0; k < countZ_; ++k) {
      const float z = PlanCellZ(area, k);
      // Without an index no cell is near, and the map stays all 0.
      const bool near = area.Profiles && area.Profiles->AnyNear(x, z);
      row[k] = near ? 1 : 0;
      if (near)
        ++counts.Count1map;
      else
        ++counts.Count0map;
      if (afterCell) afterCell();
    }
    if (afterRow) afterRow(i);
  }
  return counts;
}

// ---- the columns ------------------------------------------------------------------------------

bool T3DInterpol::createiPnt(int32_t countY, TColumnFill fill) {
  destroyiPnt();
  if (!iMapAr_ || countY <= 0) return false;
  iPntAr_ = static_cast<uint8_t***>(allocator_.Allocate(sizeof(uint8_t**) * static_cast<size_t>(countX_)));
  if (!iPntAr_) {
    NoMoreRam();
    return false;
  }
  countY_ = countY;
  for (int32_t i = 0; i < countX_; ++i) {
    auto** row = static_cast<uint8_t**>(allocator_.Allocate(sizeof(uint8_t*) * static_cast<size_t>(countZ_)));
    if (!row) {
      NoMoreRam();
      RollBackMem(i, -1);
      return false;
    }
    iPntAr_[i] = row;
    const uint8_t* map = iMapAr_[i];
    for (int32_t k = 0; k < countZ_; ++k) {
      row[k] = nullptr;
      if (map[k] != 1) continue;
      auto* column = static_cast<uint8_t*>(allocator_.Allocate(static_cast<size_t>(countY)));
      if (!column) {
        NoMoreRam();
        // Entries after k are not yet set, so the roll-back must stop before k and not walk the
        // whole row.
        RollBackMem(i, k);
        return false;
      }
      if (fill == cfNoData) std::memset(column, NoData, static_cast<size_t>(countY));
      row[k] = column;
    }
  }
  return true;
}

void T3DInterpol::destroyiPnt() {
  if (!iPntAr_) return;
  RollBackMem(countX_, -1);
}

// After a failure at row 2, column 5, rows 0 and 1 go whole, then columns 0 to 4 of row 2 and its
// reference array. A full release passes countX_ and -1.
void T3DInterpol::RollBackMem(int32_t lastRow, int32_t lastColumn) {
  if (!iPntAr_) return;
  const auto releaseRow = [this](int32_t i, int32_t columns) {
    uint8_t** row = iPntAr_[i];
    for (int32_t k = 0; k < columns; ++k)
      if (row[k]) ReleaseBlock(row[k]);
    ReleaseBlock(row);
  };
  for (int32_t i = 0; i < lastRow; ++i) releaseRow(i, countZ_);
  if (lastColumn >= 0 && lastRow < countX_) releaseRow(lastRow, lastColumn);
  ReleaseBlock(iPntAr_);
  iPntAr_ = nullptr;
  countY_ = 0;
  if (!iMapAr_) countX_ = countZ_ = 0;
}

uint8_t T3DInterpol::VoxelAt(int32_t i, int32_t j, int32_t k) const {
  const uint8_t* column = Column(i, k);
  // j is not checked and must lie in 0 .. CountY - 1.
  return column ? column[j] : NoData;
}
