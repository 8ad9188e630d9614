#pragma once
// T3DInterpol: the amplitude volume of the 3D window. Voxels are unsigned
// bytes, amplitude + 127 clamped to 0 .. 255; 127 is zero amplitude and "no
// data" alike.
//
// - iMapAr, the column map: CountX rows of CountZ bytes, 1 where a column
//   exists (some shown profile is near it), else 0.
// - iPntAr, the columns: a row array of CountX entries, each an array of CountZ
//   column references, each absent or an owned block of CountY bytes. A column
//   exists exactly where the map holds 1; an absent column reads 127.
//
// Every block (row arrays, rows, columns) comes from a TVolumeAllocator, which
// answers nullptr when no memory is left. A failed allocation shows "No more
// free RAM - RollBack operation.", releases what the call had allocated so far
// and answers false, so the volume is as before the call (no map, or no
// columns). The volume keeps the counts it was made with: a release walks
// those, whatever the window's grid says meanwhile.
//
// Threads: made, filled from files and released on the user-interface thread;
// during a run the workers write the columns of disjoint X rows and read the
// map; nothing here is locked.

#include <cstddef>
#include <cstdint>
#include <functional>

class TProfileBuckets;

// Where the volume's blocks come from.
class TVolumeAllocator {
public:
  virtual ~TVolumeAllocator() = default;
  // A block of bytes, or nullptr when no memory is left.
  virtual void* Allocate(size_t bytes) = 0;
  // Releases a block; false when it could not be released.
  virtual bool Release(void* block) = 0;
};

// The process heap, with the small blocks of a volume cut from slabs of
// 16 MB; a program-wide instance. Any thread.
TVolumeAllocator& HeapVolumeAllocator();

// What the column map is computed over: the grid's plan cells and the radius.
struct TColumnMapArea {
  // The box start corner: a1s (plan px) and a3s (plan py), metres.
  float a1s = 0, a3s = 0;
  float dStepXa = 1, dStepZa = 1;
  // The profiles near a cell within Radius.
  const TProfileBuckets* Profiles = nullptr;
  float Radius = 0;
};

// The plan point of map cell (i, k): Xa = a3s + i dStepXa (plan py) and
// Za = a1s - k dStepZa (plan px), each worked out wide and kept in single
// precision.
inline float PlanCellX(const TColumnMapArea& area, int32_t i) {
  return static_cast<float>(static_cast<long double>(area.a3s) + i * static_cast<long double>(area.dStepXa));
}
inline float PlanCellZ(const TColumnMapArea& area, int32_t k) {
  return static_cast<float>(static_cast<long double>(area.a1s) - k * static_cast<long double>(area.dStepZa));
}

class T3DInterpol {
public:
  // The value of an absent column and of a new one.
  static constexpr uint8_t NoData = 127;

  explicit T3DInterpol(TVolumeAllocator& allocator = HeapVolumeAllocator());
  ~T3DInterpol();
  T3DInterpol(const T3DInterpol&) = delete;
  T3DInterpol& operator=(const T3DInterpol&) = delete;

  // destroyiPnt, then destroyiMap.
  void FreePnt();

  // ---- the column map
  // A map of countX rows of countZ cells, all 0 (an existing map is released
  // first). False after the roll-back message when memory runs out.
  bool createiMap(int32_t countX, int32_t countZ);
  void destroyiMap();
  // Releases rows 0 .. lastRow - 1 and the row array (the row lastRow was not
  // allocated).
  void RollBackMapMem(int32_t lastRow);
  bool HasMap() const { return iMapAr_ != nullptr; }
  uint8_t MapAt(int32_t i, int32_t k) const { return iMapAr_[i][k]; }
  void SetMapAt(int32_t i, int32_t k, uint8_t value) { iMapAr_[i][k] = value; }
  // Row i of the map, CountZ bytes.
  uint8_t* MapRow(int32_t i) { return iMapAr_[i]; }
  const uint8_t* MapRow(int32_t i) const { return iMapAr_[i]; }

  // Fills the map: a cell is 1 when a profile is near its plan point
  // (Xa = a3s + i dStepXa, Za = a1s - k dStepZa). afterCell runs once per cell
  // and afterRow after each row (either may be empty). Answers the cells of 0
  // and of 1. Needs a map.
  struct TMapCounts {
    int32_t Count0map = 0, Count1map = 0;
  };
  TMapCounts CalculateiMap(const TColumnMapArea& area, const std::function<void()>& afterCell,
                           const std::function<void(int32_t row)>& afterRow);

  // ---- the columns
  // Every column the map marks, countY bytes of 127 (existing columns are
  // released first). Needs a map. False after the roll-back message when memory
  // runs out. A caller that writes every column at once (a model file's
  // reader) may leave them unfilled.
  enum TColumnFill : uint8_t { cfNoData, cfUnfilled };
  bool createiPnt(int32_t countY, TColumnFill fill = cfNoData);
  // Every existing column, every row, the row array.
  void destroyiPnt();
  // Releases the columns 0 .. lastColumn - 1 of row lastRow that the map marks,
  // every column of the rows before it, those rows and the row array. With
  // lastColumn -1 the row lastRow holds no reference array.
  void RollBackMem(int32_t lastRow, int32_t lastColumn);
  bool HasColumns() const { return iPntAr_ != nullptr; }
  // The column (i, k): CountY bytes, or nullptr when absent.
  uint8_t* Column(int32_t i, int32_t k) { return iPntAr_ ? iPntAr_[i][k] : nullptr; }
  const uint8_t* Column(int32_t i, int32_t k) const { return iPntAr_ ? iPntAr_[i][k] : nullptr; }
  // Voxel (i, j, k); 127 where the column is absent.
  uint8_t VoxelAt(int32_t i, int32_t j, int32_t k) const;

  // The counts the map and the columns were made with.
  int32_t CountX() const { return countX_; }
  int32_t CountY() const { return countY_; }
  int32_t CountZ() const { return countZ_; }

private:
  // Releases a block; a failure is told and the release goes on.
  void ReleaseBlock(void* block);
  void NoMoreRam();

  TVolumeAllocator& allocator_;
  uint8_t** iMapAr_ = nullptr;
  uint8_t*** iPntAr_ = nullptr;
  int32_t countX_ = 0, countY_ = 0, countZ_ = 0;
};
