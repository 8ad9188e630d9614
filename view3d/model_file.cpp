/*
 * Writes an interpolated volume to a stream and reads it back in three steps that must follow each
 * other, because each one starts where the last left the stream. CheckModelFile judges the header,
 * ReadModelMap fills and checks the column map, and ReadModelColumns fills the voxels. Between the
 * last two the caller creates the columns the map marks. Writer and readers walk rows and columns
 * in the same order, since the file stores no positions for its columns.
 */
#include "view3d/model_file.h"

#include "platform/rtl/streams.h"
#include "view3d/interpol_volume.h"
#include "view3d/volume_grid.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Column bytes gathered per write (at least one column).
constexpr size_t kColumnBatch = size_t{4} << 20;

void WriteCorner(TStream& s, const TVector3f& v) {
  s.WriteValue<float>(v.X);
  s.WriteValue<float>(v.Y);
  s.WriteValue<float>(v.Z);
}

TVector3f ReadCorner(TStream& s) {
  TVector3f v{};
  v.X = s.ReadValue<float>();
  v.Y = s.ReadValue<float>();
  v.Z = s.ReadValue<float>();
  return v;
}

bool Finite(const TVector3f& v) { return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z); }

bool CountInRange(int32_t n) { return n >= 1 && n <= TVolumeGrid::MaxCount; }

// The existing columns of row i in file order, handed to write in batches of
// about kColumnBatch bytes.
template <typename Write>
void ForColumnBatches(const T3DInterpol& volume, int32_t i, Write write) {
  // Rows without a column call write not at all. The pointers in a batch point into the volume, so
  // write must use them before the volume changes.
  const auto countY = static_cast<size_t>(volume.CountY());
  std::vector<const uint8_t*> batch;
  for (int32_t k = 0; k < volume.CountZ(); ++k) {
    const uint8_t* column = volume.Column(i, k);
    if (!column) continue;
    batch.push_back(column);
    // Flushes when one more column would pass the limit. With CountY = 1000 the limit of 4194304
    // bytes is reached at 4194 columns, since 4195 x 1000 is above it.
    if ((batch.size() + 1) * countY > kColumnBatch) {
      write(batch);
      batch.clear();
    }
  }
  if (!batch.empty()) write(batch);
}

// Reads count bytes; false when fewer came.
bool ReadWhole(TStream& s, void* buffer, int64_t count) { return s.Read(buffer, count) == count; }

}  // namespace

int64_t TModelHeader::FileSize() const {
  // The products are widened to 64 bits first, because Count1map x CountY can exceed 32 bits. A 2
  // x 3 grid with 4 columns of 5 voxels gives 1600 + 6 + 256 + 20 = 1882 bytes; an empty model
  // gives 1856.
  const int64_t map = int64_t{CountX} * CountZ;
  return ModelHeaderSize + map + ModelReservedSize + int64_t{Count1map} * CountY;
}

// ---- writing --------------------------------------------------------------------------------

void WriteModelFile(TStream& s, const TModelHeader& h, const T3DInterpol* volume,
                    const std::function<void(int32_t row)>& afterRow) {
  s.WriteValue<int32_t>(h.Version);
  s.WriteValue<int32_t>(h.NecessaryRamMB);
  // Starts as zeros, so a short caption is padded; a caption of 256 units or more fills the field
  // and leaves no closing zero.
  std::array<char16_t, ModelCaptionUnits> caption{};
  for (int i = 0; i < ModelCaptionUnits && i < h.Caption.size(); ++i) caption[static_cast<size_t>(i)] = h.Caption[i].unicode();
  s.WriteBuffer(caption.data(), sizeof(caption));
  s.WriteValue<int32_t>(h.CountX);
  s.WriteValue<int32_t>(h.CountY);
  s.WriteValue<int32_t>(h.CountZ);
  s.WriteValue<float>(h.dStepXa);
  s.WriteValue<float>(h.dStepYa);
  s.WriteValue<float>(h.dStepZa);
  WriteCorner(s, h.Start);
  WriteCorner(s, h.End);
  s.WriteBuffer(h.AreaCountAmp.data(), sizeof(h.AreaCountAmp));
  s.WriteValue<int32_t>(h.Count0map);
  s.WriteValue<int32_t>(h.Count1map);
  // Decides on map and columns together; the reserved bytes are written in both cases.
  const bool holds = h.HoldsVolume() && volume && volume->HasMap();
  if (holds)
    for (int32_t i = 0; i < h.CountX; ++i) s.WriteBuffer(volume->MapRow(i), h.CountZ);
  const std::array<uint8_t, ModelReservedSize> reserved{};
  s.WriteBuffer(reserved.data(), reserved.size());
  if (!holds) return;
  // Columns go out a batch per write.
  std::vector<uint8_t> bytes;
  // The copy length comes from the header while the batches are sized by the volume, so both must
  // have the same CountY, or the copy would run past a column or cut it short.
  const auto countY = static_cast<size_t>(h.CountY);
  for (int32_t i = 0; i < h.CountX; ++i) {
    ForColumnBatches(*volume, i, [&](const std::vector<const uint8_t*>& batch) {
      bytes.clear();
      for (const uint8_t* column : batch) bytes.insert(bytes.end(), column, column + countY);
      s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    });
    // Runs for rows without columns too, so a progress display gets CountX steps.
    if (afterRow) afterRow(i);
  }
}

// ---- reading --------------------------------------------------------------------------------

TModelCheck CheckModelFile(TStream& s, TModelHeader& h) {
  const int64_t size = s.Size();
  s.SetPosition(0);
  if (!ReadWhole(s, &h.Version, 4)) return mcDamaged;
  // Tested before the size, so a newer file is reported as such even if its header is shorter than
  // this one.
  if (h.Version > ModelFileVersion) return mcVersion;
  // From here on the header is known to be complete, so the reads below do not run short.
  if (size < ModelHeaderSize) return mcDamaged;
  h.NecessaryRamMB = s.ReadValue<int32_t>();
  std::array<char16_t, ModelCaptionUnits> caption{};
  s.ReadBuffer(caption.data(), sizeof(caption));
  // Stops at the first zero or at the field's end, which covers a caption that fills all 256
  // units.
  int units = 0;
  while (units < ModelCaptionUnits && caption[static_cast<size_t>(units)] != 0) ++units;
  h.Caption = QString::fromUtf16(caption.data(), units);
  h.CountX = s.ReadValue<int32_t>();
  h.CountY = s.ReadValue<int32_t>();
  h.CountZ = s.ReadValue<int32_t>();
  h.dStepXa = s.ReadValue<float>();
  h.dStepYa = s.ReadValue<float>();
  h.dStepZa = s.ReadValue<float>();
  h.Start = ReadCorner(s);
  h.End = ReadCorner(s);
  s.ReadBuffer(h.AreaCountAmp.data(), sizeof(h.AreaCountAmp));
  h.Count0map = s.ReadValue<int32_t>();
  h.Count1map = s.ReadValue<int32_t>();

  // Counts are either all zero or all in range; a mix such as 10, 0, 10 is refused.
  const bool empty = h.CountX == 0 && h.CountY == 0 && h.CountZ == 0;
  const bool counted = CountInRange(h.CountX) && CountInRange(h.CountY) && CountInRange(h.CountZ);
  if (!empty && !counted) return mcDamaged;
  const TVector3f steps{{{h.dStepXa, h.dStepYa, h.dStepZa}}};
  if (!Finite(steps) || !Finite(h.Start) || !Finite(h.End)) return mcDamaged;
  // Applies to a model without a volume as well, so its header also needs positive steps.
  if (!(h.dStepXa > 0 && h.dStepYa > 0 && h.dStepZa > 0)) return mcDamaged;
  if (h.Count0map < 0 || h.Count1map < 0) return mcDamaged;
  // Widened because the sum of two large counts could overflow 32 bits. With all grid counts 0 it
  // forces both map counts to 0, as neither is negative.
  if (int64_t{h.Count0map} + h.Count1map != int64_t{h.CountX} * h.CountZ) return mcDamaged;
  // An exact match refuses both a truncated file and one with extra bytes at its end.
  if (size != h.FileSize()) return mcDamaged;
  // The map is checked as it is read into the volume (ReadModelMap): its bytes
  // are a gigabyte for the largest grid, read only once the memory for the
  // volume has been found.
  return mcOk;
}

bool ReadModelMap(TStream& s, T3DInterpol& volume, int32_t count1map) {
  int64_t ones = 0;
  for (int32_t i = 0; i < volume.CountX(); ++i) {
    // The bytes go straight into the volume's map, so after a false result the map is partly
    // overwritten and must not be used.
    uint8_t* row = volume.MapRow(i);
    if (!ReadWhole(s, row, volume.CountZ())) return false;
    for (int32_t k = 0; k < volume.CountZ(); ++k) {
      // Checked per byte because the sum alone would miss it: a 2 and a 0 add up to the same as
      // two 1-bytes.
      if (row[k] > 1) return false;
      ones += row[k];
    }
  }
  if (ones != count1map) return false;
  std::array<uint8_t, ModelReservedSize> reserved{};
  // Reading the reserved bytes moves the stream to the first column; their content is not checked.
  return ReadWhole(s, reserved.data(), reserved.size());
}

bool ReadModelColumns(TStream& s, T3DInterpol& volume, const std::function<void(int32_t row)>& afterRow) {
  // A row's columns straight into their blocks, in one scattered read.
  std::vector<TStream::TBlock> blocks;
  const int64_t countY = volume.CountY();
  for (int32_t i = 0; i < volume.CountX(); ++i) {
    blocks.clear();
    for (int32_t k = 0; k < volume.CountZ(); ++k)
      if (uint8_t* column = volume.Column(i, k)) blocks.push_back({column, countY});
    // The sum is compared per row; a row without columns asks for 0 bytes and passes. After a
    // false result earlier rows are already filled.
    if (s.ReadBlocks(blocks.data(), blocks.size()) != countY * static_cast<int64_t>(blocks.size())) return false;
    if (afterRow) afterRow(i);
  }
  return true;
}
