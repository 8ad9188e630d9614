#pragma once
// The grid of the amplitude volume and the arithmetic around it that needs no
// window: the conversions between the scene and the absolute (metric) frame,
// the grid that a box and three steps give, the memory estimate and the small
// plan distances.
//
// Axes: an absolute point (a1, a2, a3) is the box point (X, Y, Z): a1 = plan
// px, a2 = elevation (up positive), a3 = plan py. With (a1s, a2s, a3s) the
// absolute start corner of the interpolation box, voxel (i, j, k) stands for
// Xa = a3s + i dStepXa (plan py), Ya = a2s + j dStepYa, Za = a1s - k dStepZa
// (plan px): the X index runs along the scene's z axis, the Z index along its
// x axis.
//
// Everything here is single precision where the window keeps its fields so;
// Round is round-half-to-even.

#include "engine3d/vector_types.h"

#include <QString>

#include <array>
#include <cstdint>

// The volume's grid as the 3D window keeps it (the window holds one; a run or
// a file takes a copy).
struct TVolumeGrid {
  // The three index arrays hold at most this many entries (indices 0 .. 32000).
  static constexpr int32_t MaxCount = 32001;

  // Voxels along the three indices, each at least 1 once a grid was set up.
  int32_t CountX = 1, CountY = 1, CountZ = 1;
  // Voxel steps in metres (from the step edits) and in scene units.
  float dStepXa = 1, dStepYa = 0.01f, dStepZa = 1;
  float dStepX = 1, dStepY = 1, dStepZ = 1;
  // The interpolation box in scene coordinates.
  float iXStart = 0, iYStart = 0, iZStart = 0, iXEnd = 0, iYEnd = 0, iZEnd = 0;
  // Estimated memory of a full grid, whole MB, at least 1.
  int64_t RamForIntepol = 1;
  // Map cells holding 0 and 1.
  int32_t Count0map = 0, Count1map = 0;
  // Histogram of the voxel values (index = byte value).
  std::array<int32_t, 256> AreaCountAmp{};
};

// The window's frame: the box centre and the scene units per metre.
struct TSceneFrame {
  float X0 = 0, Y0 = 0, Z0 = 0;
  float KxCube = 1, KyCube = 1, KzCube = 1;
};

// (X0 - sx / KxCube, Y0 + sy / KyCube, Z0 + sz / KzCube).
TVector3f SceneToAbsolute(const TSceneFrame& f, float sx, float sy, float sz);
// ((X0 - a1) KxCube, (a2 - Y0) KyCube, (a3 - Z0) KzCube).
TVector3f AbsoluteToScene(const TSceneFrame& f, float a1, float a2, float a3);
// (lx / KxCube, ly / KyCube, lz / KzCube).
TVector3f SceneLengthToAbsolute(const TSceneFrame& f, float lx, float ly, float lz);
// (l1 KxCube, l2 KyCube, l3 KzCube).
TVector3f AbsoluteLengthToScene(const TSceneFrame& f, float l1, float l2, float l3);
// sy / KyCube + Y0.
float SceneYToAbsolute(const TSceneFrame& f, float sy);

// The box in scene units (each pair in either order) and the three steps in
// metres that a grid set-up starts from.
struct TGridBox {
  float iXStart = 0, iXEnd = 0, iYStart = 0, iYEnd = 0, iZStart = 0, iZEnd = 0;
  float dStepXa = 1, dStepYa = 1, dStepZa = 1;
};

// The grid of a box: counts (a count of 0 becomes 1, none is capped), steps in
// both units, the box and the memory estimate RamForIntepol = l CountY + 4 l +
// 4 l / CountZ with l = CountX CountZ / 2^20 (column bytes, 4 bytes per column
// reference and per row), rounded, at least 1. Map counts and histogram stay
// as grid has them.
void SetupGrid(TVolumeGrid& grid, const TSceneFrame& frame, const TGridBox& box);
// The memory estimate of a full grid of these counts, whole MB, at least 1.
int64_t RamEstimateMB(int32_t countX, int32_t countY, int32_t countZ);
// No count above TVolumeGrid::MaxCount.
bool GridFits(const TVolumeGrid& grid);
// The largest count of the grid (the one a refusal names).
int32_t LargestCount(const TVolumeGrid& grid);
// "CountZ * CountX * CountY = product".
QString GridCountsText(const TVolumeGrid& grid);
// Interpolation points of the full grid in millions, rounded: l CountY.
int64_t GridMillionPoints(const TVolumeGrid& grid);
// RamForIntepol scaled to the existing columns: RamForIntepol x Count1map /
// (Count0map + Count1map), rounded; 0 without map cells.
int64_t MappedRamMB(const TVolumeGrid& grid);
// The memory that the existing columns and the arrays need, as a model file
// records it: RamForIntepol - CountY x Count0map / 2^20, rounded.
int64_t NecessaryRamMB(const TVolumeGrid& grid);

// What a run holds at its peak beyond the map it made before its gate, whole
// MB rounded up: the existing columns (CountY bytes each), an 8-byte column
// reference per map cell and an 8-byte reference per map row, the smoothing
// pass's copy of the columns with an 8-byte offset per cell, profileBytes
// (the profiles' trace tables and the copies the workers read) and
// workerBytes (what the workers running at once hold of their own).
int64_t RunPeakMB(const TVolumeGrid& grid, int64_t profileBytes, int64_t workerBytes);

// sqrt(a^2 + b^2).
float Distance2D(float a, float b);
// sqrt((a1 - a2)^2 + (b1 - b2)^2).
float PointDistance2D(float a1, float b1, float a2, float b2);
// PointDistance2D, negated unless a1 > a2.
float SignedPointDistance2D(float a1, float b1, float a2, float b2);
