// What the 3D window's start, close and keys call into the units that come
// with the volume, the palettes, the box controls and the camera: each stated
// here until it does it.

#include <gtest/gtest.h>

namespace gl3d_later_test {
namespace {

// What the interpolation run's finish asks of the faces' units.
TEST(Gl3DStartLater, DISABLED_AFinishedRunChecksAllFacePlanesAndSetsTheThreePlaneMode) {
  FAIL() << "after a run, CheckAllFacePlanes checks the six face items of the grid list (clbXYZ items 6 to 11) "
            "and SwitchThreePlaneMode(Visible3plane) shows the volume as three cross sections when true, as its "
            "six outer faces when false";
}

TEST(Gl3DStartLater, DISABLED_TheBoxKeysLeaveTheBoxAloneWhileARunIsActive) {
  FAIL() << "while InterpolationRunning() the key hook's MovedInterpol and SwitchBeginEndMovedInterpol change no "
            "interpolation selector and set up no grid (SetupInterpolationGrid would release the columns the "
            "workers write); the selectors themselves are disabled during the run";
}

}  // namespace
}  // namespace gl3d_later_test
