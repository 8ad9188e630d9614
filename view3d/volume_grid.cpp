/*
 * Converts between scene units and metres, derives the voxel grid from a box and three steps, and
 * estimates the memory it takes. SetupGrid fills counts, steps and RamForIntepol but caps nothing,
 * so GridFits has to be asked before the counts are used for allocation. MappedRamMB,
 * NecessaryRamMB and RunPeakMB also read the map counts, which SetupGrid leaves alone; they
 * describe the new grid only once those counts have been set for it.
 */
#include "view3d/volume_grid.h"

#include "platform/rtl/rounding.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr long double kMiB = 1048576.0L;

// Voxels along an axis of the given length: rounded, 0 becoming 1. Saturated
// far beyond the largest grid, so that a refusal can name it.
int32_t CountAlong(float length, float step) {
  const long double n = static_cast<long double>(length) / static_cast<long double>(step);
  // A zero step makes the quotient infinite or NaN; it then counts as MaxCount + 1, which GridFits
  // refuses. A finite case: 10.4 m at 0.5 m is 20.8 and becomes 21 voxels.
  const int64_t count = std::isfinite(static_cast<double>(n)) ? Round(n) : int64_t{TVolumeGrid::MaxCount} + 1;
  return count <= 0 ? 1 : SaturateToInt32(count);
}

// Column cells of the grid in MiB: l of the memory estimate.
long double CellsMiB(const TVolumeGrid& g) { return static_cast<long double>(g.CountX) * g.CountZ / kMiB; }

}  // namespace

// ---- conversions ------------------------------------------------------------------------------

TVector3f SceneToAbsolute(const TSceneFrame& f, float sx, float sy, float sz) {
  // Absolute a1 runs against scene x, hence the minus on the first component only. With X0 = 100
  // and KxCube = 2, sx = 10 gives 95, and AbsoluteToScene turns 95 back into 10. The scales are
  // divisors and must not be zero.
  return {{{f.X0 - sx / f.KxCube, f.Y0 + sy / f.KyCube, f.Z0 + sz / f.KzCube}}};
}

TVector3f AbsoluteToScene(const TSceneFrame& f, float a1, float a2, float a3) {
  return {{{(f.X0 - a1) * f.KxCube, (a2 - f.Y0) * f.KyCube, (a3 - f.Z0) * f.KzCube}}};
}

TVector3f SceneLengthToAbsolute(const TSceneFrame& f, float lx, float ly, float lz) {
  // Lengths ignore the box centre and the reversed first axis, so a positive length stays positive
  // under positive scales.
  return {{{lx / f.KxCube, ly / f.KyCube, lz / f.KzCube}}};
}

TVector3f AbsoluteLengthToScene(const TSceneFrame& f, float l1, float l2, float l3) {
  return {{{l1 * f.KxCube, l2 * f.KyCube, l3 * f.KzCube}}};
}

float SceneYToAbsolute(const TSceneFrame& f, float sy) { return sy / f.KyCube + f.Y0; }

// ---- the grid -----------------------------------------------------------------------------------

void SetupGrid(TVolumeGrid& grid, const TSceneFrame& frame, const TGridBox& box) {
  grid.iXStart = box.iXStart, grid.iXEnd = box.iXEnd;
  grid.iYStart = box.iYStart, grid.iYEnd = box.iYEnd;
  grid.iZStart = box.iZStart, grid.iZEnd = box.iZEnd;
  const float sx = std::fabs(box.iXEnd - box.iXStart);
  const float sy = std::fabs(box.iYEnd - box.iYStart);
  const float sz = std::fabs(box.iZEnd - box.iZStart);
  const TVector3f metres = SceneLengthToAbsolute(frame, sx, sy, sz);
  grid.dStepXa = box.dStepXa, grid.dStepYa = box.dStepYa, grid.dStepZa = box.dStepZa;
  // The X index runs along the scene's z axis, the Z index along its x axis.
  grid.CountX = CountAlong(metres.Z, box.dStepXa);
  grid.CountY = CountAlong(metres.Y, box.dStepYa);
  grid.CountZ = CountAlong(metres.X, box.dStepZa);
  // Scene steps come from the rounded counts, so the voxels fill the box exactly, while the metre
  // steps stay as entered. At one scene unit per metre, 10.4 m at 0.5 m gives 21 voxels of about
  // 0.495 units.
  grid.dStepZ = sx / static_cast<float>(grid.CountZ);
  grid.dStepX = sz / static_cast<float>(grid.CountX);
  grid.dStepY = sy / static_cast<float>(grid.CountY);
  grid.RamForIntepol = RamEstimateMB(grid.CountX, grid.CountY, grid.CountZ);
}

int64_t RamEstimateMB(int32_t countX, int32_t countY, int32_t countZ) {
  const long double l = static_cast<long double>(countX) * countZ / kMiB;
  // For 1024 x 1024 columns of 100 voxels l is 1, and 100 + 4 + 0.004 rounds to 104.
  return std::max<int64_t>(Round(l * countY + 4 * l + 4 * l / std::max(countZ, 1)), 1);
}

int32_t LargestCount(const TVolumeGrid& grid) { return std::max({grid.CountX, grid.CountY, grid.CountZ}); }

bool GridFits(const TVolumeGrid& grid) { return LargestCount(grid) <= TVolumeGrid::MaxCount; }

QString GridCountsText(const TVolumeGrid& grid) {
  // Widened before multiplying: three counts at the limit of 32001 give about 3.3e13, far beyond
  // 32 bits.
  const int64_t product = int64_t{grid.CountX} * grid.CountY * grid.CountZ;
  return QStringLiteral("%1 * %2 * %3 = %4").arg(grid.CountZ).arg(grid.CountX).arg(grid.CountY).arg(product);
}

int64_t GridMillionPoints(const TVolumeGrid& grid) { return Round(CellsMiB(grid) * grid.CountY); }

int64_t MappedRamMB(const TVolumeGrid& grid) {
  const int64_t cells = int64_t{grid.Count0map} + grid.Count1map;
  if (cells <= 0) return 0;
  return Round(static_cast<long double>(grid.RamForIntepol * grid.Count1map) / cells);
}

int64_t NecessaryRamMB(const TVolumeGrid& grid) {
  // Only the voxel bytes of absent columns are taken off; the references stay, as they exist for
  // every cell. With 104 MB for 1024 x 1024 x 100 and a quarter of the cells empty, this gives 79,
  // where MappedRamMB scales everything and gives 78.
  return Round(grid.RamForIntepol - static_cast<long double>(grid.CountY) * grid.Count0map / kMiB);
}

int64_t RunPeakMB(const TVolumeGrid& grid, int64_t profileBytes, int64_t workerBytes) {
  const long double cells = static_cast<long double>(grid.CountX) * grid.CountZ;
  const long double columns = static_cast<long double>(grid.CountY) * grid.Count1map;
  // With 1024 x 1024 cells, all present and 100 deep, and no profile or worker bytes, this is 200
  // + 16 + 0.008 MB, rounded up to 217. Negative byte arguments count as 0.
  const long double bytes = 2 * columns + 16 * cells + 8.0L * grid.CountX + std::max<int64_t>(profileBytes, 0) +
                            std::max<int64_t>(workerBytes, 0);
  return static_cast<int64_t>(std::ceil(bytes / kMiB));
}

// ---- plan distances -------------------------------------------------------------------------------

float Distance2D(float a, float b) { return std::sqrt(a * a + b * b); }

float PointDistance2D(float a1, float b1, float a2, float b2) { return Distance2D(a1 - a2, b1 - b2); }

float SignedPointDistance2D(float a1, float b1, float a2, float b2) {
  const float d = PointDistance2D(a1, b1, a2, b2);
  // The first coordinate alone decides the sign, and equal ones give the negative: (1, 5) and (1,
  // 2) yield -3.
  return a1 > a2 ? d : -d;
}
