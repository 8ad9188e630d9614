// What the 3D window's start, close and keys call into the units that come
// with the volume, the palettes, the box controls and the camera: each stated
// here until it does it.

#include <gtest/gtest.h>

namespace gl3d_later_test {
namespace {

TEST(Gl3DStartLater, DISABLED_TheRadiiGiveTheLocalRadiiAndTheNeighbourPointCount) {
  FAIL() << "FormStart steps 20 and 25: REditChangeFinish takes Rfn and the local radii from the edits, "
            "CountPointsFromRadius derives CountNearPnt from the first profile (40 .. 400)";
}

TEST(Gl3DStartLater, DISABLED_TheBoundariesSelectorsAndTheFaceListMoveTheSlices) {
  FAIL() << "a boundaries selector's change (TBYZViewPositionChange, TBXYViewPositionChange, "
            "TBXZViewPositionChange) clamps the selectors to the volume, sets its grids' origins to start and "
            "end / 1000 and rebuilds the faces (CreateInterpolBMP(-1)), so a cross-section track bar moves "
            "both slices of its axis; applying the face list (clbXYZClick) sets the six grids from items 0 to 5 "
            "and the face planes from items 6 to 11 (ApplyFacePlaneChecks)";
}

TEST(Gl3DStartLater, DISABLED_TheBoxControlsFollowTheStartAndTheKeys) {
  FAIL() << "FormStart: the grid list follows the grids (SyncShowXYZChecks, step 3), the six up-downs of the "
            "interpolation box go to 0 (step 7), the show list is applied (ApplyShowOptions, steps 8 and 25, "
            "and after QuerySaveChanged3DModel), the boxes fit the profiles (MovedXYZGridToProfiles, step 21) "
            "and a loaded volume limits the selectors (step 22); the range selectors are the two-thumb "
            "control; the key hook's grid, move and cut keys reach their handlers";
}

TEST(Gl3DStartLater, DISABLED_TheCameraAndTheAxesFollowTheStart) {
  FAIL() << "FormStart step 18 applies the isometric view, step 23 rebuilds the axes for the grid box "
            "(AxisMovedToGrid); the box marker is aligned and sized when the camera stops circling "
            "(DummyCubeInterpolAreaRefresh); FormClose frees the axes object; Shift+C and C with the arrows "
            "move the camera";
}

}  // namespace
}  // namespace gl3d_later_test
