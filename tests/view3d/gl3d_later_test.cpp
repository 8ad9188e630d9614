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

}  // namespace
}  // namespace gl3d_later_test
