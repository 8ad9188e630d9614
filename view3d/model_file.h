#pragma once
// The 3D model file (.mp3dmodel): an amplitude volume with its grid, readable
// without the profiles it was computed from. Little-endian, no padding:
//
//   offset  size  field
//        0     4  version, int32 (1)
//        4     4  necessary RAM, MB, int32
//        8   512  caption: 256 UTF-16LE code units, zeros after the text
//      520    12  CountX, CountY, CountZ, int32
//      532    12  dStepXa, dStepYa, dStepZa, float (metres)
//      544    12  start corner (a1, a2, a3), float
//      556    12  end corner (a1, a2, a3), float
//      568  1024  histogram: 256 int32, index = voxel value
//     1592     8  Count0map, Count1map, int32
//     1600  CX CZ the column map: row i = 0 .. CountX-1 of CountZ bytes (1 = column)
//     then   256  reserved, zero
//     then   CY   per existing column, i then k ascending: its CountY voxels
//
// A file without a volume has counts, Count0map and Count1map 0 and no map or
// columns (the reserved bytes stay).
//
// Reading checks the whole layout before the caller commits anything: from the
// header alone (CheckModelFile) version (above 1 is refused), counts all 0 or
// each 1 .. 32001, finite steps and corners, positive steps, Count0map +
// Count1map = CountX CountZ, and a file exactly as long as the layout says;
// then, as the map is read (ReadModelMap), map bytes 0 or 1 and Count1map =
// the 1-bytes.

#include "engine3d/vector_types.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class T3DInterpol;
class TStream;

constexpr int32_t ModelFileVersion = 1;
constexpr int64_t ModelHeaderSize = 1600;
constexpr int64_t ModelReservedSize = 256;
constexpr int ModelCaptionUnits = 256;

struct TModelHeader {
  int32_t Version = ModelFileVersion;
  int32_t NecessaryRamMB = 0;
  // Written as its first 256 code units; readers ignore it.
  QString Caption;
  int32_t CountX = 0, CountY = 0, CountZ = 0;
  float dStepXa = 0, dStepYa = 0, dStepZa = 0;
  TVector3f Start{}, End{};
  std::array<int32_t, 256> AreaCountAmp{};
  int32_t Count0map = 0, Count1map = 0;

  bool HoldsVolume() const { return CountX > 0; }
  // The bytes of the whole file the header describes.
  int64_t FileSize() const;
};

// Writes header, map, reserved bytes and columns. With counts above 0 the
// volume holds the map and the columns of those counts. afterRow(i) runs after
// the columns of row i are written (may be empty). Throws what the stream
// throws.
void WriteModelFile(TStream& stream, const TModelHeader& header, const T3DInterpol* volume,
                    const std::function<void(int32_t row)>& afterRow);

enum TModelCheck : uint8_t {
  mcOk,
  // The version is above ModelFileVersion (header.Version says which).
  mcVersion,
  // Short, inconsistent or out of the format's limits.
  mcDamaged
};
// Reads the header from the stream's start and checks the layout it gives,
// reading nothing past the header: a caller can refuse a file for the memory
// its volume needs before its bulk is read. With mcOk the stream stands at the
// map. Throws only what the stream throws beyond a short read.
TModelCheck CheckModelFile(TStream& stream, TModelHeader& header);
// Reads the map into the volume (made with the header's counts), checking it:
// false on a short read, a byte other than 0 and 1, or 1-bytes other than
// count1map. Then skips the reserved bytes.
bool ReadModelMap(TStream& stream, T3DInterpol& volume, int32_t count1map);
// Reads the columns the map marks (made by createiPnt, filled or not);
// afterRow(i) after row i (may be empty). False on a short read.
bool ReadModelColumns(TStream& stream, T3DInterpol& volume, const std::function<void(int32_t row)>& afterRow);
