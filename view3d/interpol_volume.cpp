#include "view3d/interpol_volume.h"

#include "platform/rtl/resource_strings.h"
#include "platform/ui/message_boxes.h"
#include "view3d/profile_near.h"
#include "view3d/volume_texts.h"

#include <cstdlib>
#include <cstring>

namespace {

class THeapVolumeAllocator final : public TVolumeAllocator {
public:
  void* Allocate(size_t bytes) override { return std::malloc(bytes == 0 ? 1 : bytes); }
  bool Release(void* block) override {
    std::free(block);
    return true;
  }
};

}  // namespace

TVolumeAllocator& HeapVolumeAllocator() {
  static THeapVolumeAllocator allocator;
  return allocator;
}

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

bool T3DInterpol::createiPnt(int32_t countY) {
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
        RollBackMem(i, k);
        return false;
      }
      std::memset(column, NoData, static_cast<size_t>(countY));
      row[k] = column;
    }
  }
  return true;
}

void T3DInterpol::destroyiPnt() {
  if (!iPntAr_) return;
  RollBackMem(countX_, -1);
}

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
  return column ? column[j] : NoData;
}
