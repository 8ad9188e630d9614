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

TEST(Gl3DStartLater, DISABLED_TheFaceListSetsTheFacePlanes) {
  FAIL() << "clbXYZClick shows the six face planes from the face list's items 6 to 11 (ApplyFacePlaneChecks: "
            "X1, X2, Y1, Y2, Z1, Z2 for the planes of the faces X0, X1, Z0, Z1, Y0, Y1); nothing when no plane "
            "exists";
}

}  // namespace
}  // namespace gl3d_later_test
