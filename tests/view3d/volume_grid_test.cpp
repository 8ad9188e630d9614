// The volume's grid without a window: counts, steps and texts from a box and
// three steps, the memory estimate and its shares, the conversions between
// scene and metres, the memory gate and the plan distances.

#include "tests/support/qstring_print.h"
#include "tests/view3d/volume_test_support.h"
#include "view3d/memory_status.h"
#include "view3d/volume_grid.h"

#include <gtest/gtest.h>

#include <cmath>

namespace volume_grid_test {
namespace {

// A box 10 m (px) x 2 m (elevation) x 4 m (py) around (5, -1, 2) on a cube of
// edge 1: 0.1, 0.5 and 0.25 scene units per metre.
TSceneFrame Frame() { return {5, -1, 2, 0.1f, 0.5f, 0.25f}; }

// The whole cube selected, with the given steps in metres.
TGridBox WholeCube(float stepXa, float stepYa, float stepZa) {
  TGridBox box;
  box.iXStart = -0.5f, box.iXEnd = 0.5f, box.iYStart = -0.5f, box.iYEnd = 0.5f, box.iZStart = 0.5f, box.iZEnd = -0.5f;
  box.dStepXa = stepXa, box.dStepYa = stepYa, box.dStepZa = stepZa;
  return box;
}

TEST(VolumeGrid, TheCountsAreTheBoxOverTheStepsRoundedAtLeastOne) {
  struct TCase {
    TGridBox box;
    int32_t x, y, z;
  };
  TGridBox thin = WholeCube(0.2f, 0.01f, 0.2f);
  thin.iXStart = 0, thin.iXEnd = 0.01f;  // 0.1 m along px, half a step
  thin.iYStart = thin.iYEnd = 0.2f;      // no height at all
  // The X index runs along py (4 m), Z along px (10 m), Y along the height (2 m).
  const TCase cases[] = {
      {WholeCube(0.8f, 2.0f / 7, 5), 5, 7, 2},
      {thin, 20, 1, 1},
      {WholeCube(8, 4, 4), 1, 1, 2},  // 0.5 and 0.5 to 0, then 1; 2.5 to the even 2
      {WholeCube(1.5f, 0.25f, 0.75f), 3, 8, 13},
  };
  for (const TCase& c : cases) {
    TVolumeGrid g;
    SetupGrid(g, Frame(), c.box);
    EXPECT_EQ(g.CountX, c.x);
    EXPECT_EQ(g.CountY, c.y);
    EXPECT_EQ(g.CountZ, c.z);
    EXPECT_TRUE(GridFits(g));
  }
}

TEST(VolumeGrid, TheGridKeepsItsBoxAndStepsAndTellsItsCounts) {
  TVolumeGrid g;
  SetupGrid(g, Frame(), WholeCube(0.8f, 2.0f / 7, 5));
  EXPECT_EQ(GridCountsText(g), QStringLiteral("2 * 5 * 7 = 70")) << "CountZ first";
  EXPECT_FLOAT_EQ(g.dStepXa, 0.8f);
  EXPECT_FLOAT_EQ(g.dStepZa, 5);
  // Steps in scene units: the box's scene extent over the counts.
  EXPECT_FLOAT_EQ(g.dStepZ, 1.0f / 2);
  EXPECT_FLOAT_EQ(g.dStepX, 1.0f / 5);
  EXPECT_FLOAT_EQ(g.dStepY, 1.0f / 7);
  EXPECT_FLOAT_EQ(g.iZStart, 0.5f);
  EXPECT_FLOAT_EQ(g.iZEnd, -0.5f);
  EXPECT_EQ(g.RamForIntepol, 1) << "a tiny grid still needs 1 MB";
  EXPECT_EQ(GridMillionPoints(g), 0);
}

TEST(VolumeGrid, ACountAbove32001IsKeptAndRefusedByTheCheck) {
  TVolumeGrid g;
  SetupGrid(g, Frame(), WholeCube(0.0001f, 0.01f, 0.2f));  // 4 m / 0.1 mm
  EXPECT_EQ(g.CountX, 40000);
  EXPECT_FALSE(GridFits(g));
  EXPECT_EQ(LargestCount(g), 40000);
  EXPECT_EQ(GridCountsText(g), QStringLiteral("50 * 40000 * 200 = 400000000"));
  g.CountX = 32001;
  EXPECT_TRUE(GridFits(g));
}

TEST(VolumeGrid, TheMemoryEstimateCountsColumnBytesAndFourByteReferences) {
  // l = CountX CountZ / 2^20: l CountY + 4 l + 4 l / CountZ, rounded.
  EXPECT_EQ(RamEstimateMB(1024, 100, 1024), 104);     // 100 + 4 + 0.004
  EXPECT_EQ(RamEstimateMB(2048, 1000, 1024), 2008);   // 2000 + 8 + 0.008
  EXPECT_EQ(RamEstimateMB(300, 1100, 300), 95);       // 94.414 + 0.343 + 0.001
  EXPECT_EQ(RamEstimateMB(3, 2, 4), 1);

  TVolumeGrid g;
  g.CountX = 300, g.CountY = 1100, g.CountZ = 300;
  g.RamForIntepol = 95;
  g.Count0map = 45000, g.Count1map = 45000;
  EXPECT_EQ(MappedRamMB(g), 48) << "95 x 45000 / 90000 = 47.5, to the even 48";
  EXPECT_EQ(NecessaryRamMB(g), 48) << "95 - 1100 x 45000 / 2^20 = 47.79";
  EXPECT_EQ(GridMillionPoints(g), 94);
  g.Count0map = 90000, g.Count1map = 0;
  EXPECT_EQ(MappedRamMB(g), 0) << "no column, no memory";
  g.Count0map = 0;
  EXPECT_EQ(MappedRamMB(g), 0) << "no map";
}

TEST(VolumeGrid, TheConversionsGoBetweenSceneAndMetresBothWays) {
  const TSceneFrame f = Frame();
  // Scene x runs against px.
  const TVector3f a = SceneToAbsolute(f, 0.2f, -0.25f, 0.5f);
  EXPECT_FLOAT_EQ(a.X, 3);     // 5 - 0.2 / 0.1
  EXPECT_FLOAT_EQ(a.Y, -1.5f);  // -1 + -0.25 / 0.5
  EXPECT_FLOAT_EQ(a.Z, 4);     // 2 + 0.5 / 0.25
  const TVector3f s = AbsoluteToScene(f, a.X, a.Y, a.Z);
  EXPECT_FLOAT_EQ(s.X, 0.2f);
  EXPECT_FLOAT_EQ(s.Y, -0.25f);
  EXPECT_FLOAT_EQ(s.Z, 0.5f);
  const TVector3f l = SceneLengthToAbsolute(f, 1, 1, 1);
  EXPECT_FLOAT_EQ(l.X, 10);
  EXPECT_FLOAT_EQ(l.Y, 2);
  EXPECT_FLOAT_EQ(l.Z, 4);
  const TVector3f back = AbsoluteLengthToScene(f, 10, 2, 4);
  EXPECT_FLOAT_EQ(back.X, 1);
  EXPECT_FLOAT_EQ(back.Y, 1);
  EXPECT_FLOAT_EQ(back.Z, 1);
  EXPECT_FLOAT_EQ(SceneYToAbsolute(f, 0.5f), 0);  // the box top
}

TEST(VolumeGrid, PlanDistancesAndTheSignOfTheFirstCoordinate) {
  EXPECT_FLOAT_EQ(Distance2D(3, 4), 5);
  EXPECT_FLOAT_EQ(PointDistance2D(4, 6, 1, 2), 5);
  EXPECT_FLOAT_EQ(SignedPointDistance2D(4, 6, 1, 2), 5);
  EXPECT_FLOAT_EQ(SignedPointDistance2D(1, 2, 4, 6), -5);
  EXPECT_FLOAT_EQ(SignedPointDistance2D(1, 6, 1, 2), -4) << "equal first coordinates count as not greater";
}

using volume_test_support::TFixedMemory;

TEST(MemoryGate, TheSmallerOfFreeMemoryAndTheLimitBeyondHeapAndReserve) {
  EXPECT_EQ(AvailableMemoryMB(TFixedMemory(3000, 1000), MemoryLimitMB), 648);  // 2048 - 1400
  EXPECT_EQ(AvailableMemoryMB(TFixedMemory(1500, 100), MemoryLimitMB), 1500);
  EXPECT_EQ(AvailableMemoryMB(TFixedMemory(1900, 100), MemoryLimitMB), 1548);
  EXPECT_EQ(RunMemoryLimitMB(TFixedMemory(0, 0)), 2048);
  EXPECT_EQ(RunMemoryLimitMB(TFixedMemory(0, 0, true)), 3800);
  EXPECT_EQ(AvailableMemoryMB(TFixedMemory(9000, 100, true), RunMemoryLimitMB(TFixedMemory(0, 0, true))), 3300);
}

TEST(MemoryGate, ThisMachineReportsItsFreeMemoryAndAHeapThatGrows) {
  IMemoryStatus& status = SystemMemoryStatus();
  EXPECT_GT(status.FreePhysicalMB(), 0) << "MemAvailable of /proc/meminfo";
  EXPECT_FALSE(status.IsWow64Process());
  const int64_t before = status.HeapUsedMB();
  std::vector<char> block(size_t{64} << 20, 1);
  EXPECT_GE(status.HeapUsedMB(), before + 63) << "a 64 MB block counts into the heap";
  EXPECT_EQ(block[12345], 1);
}

}  // namespace
}  // namespace volume_grid_test
