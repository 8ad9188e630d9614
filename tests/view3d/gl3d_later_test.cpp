// What the 3D window's start, close and keys call into the units that come
// with the volume, the palettes, the box controls and the camera: each stated
// here until it does it.

#include <gtest/gtest.h>

namespace gl3d_later_test {
namespace {

TEST(Gl3DStartLater, DISABLED_AnOpenedModelShowsItsFacesInTheVolumePalette) {
  FAIL() << "after Open3dModel the six faces are rebuilt from the voxels (RebuildVolumeFaces) and the 3D "
            "palette dialog applies the volume's palette to them (ApplyVolumePalette); the face planes show "
            "the model's pictures";
}

TEST(Gl3DStartLater, DISABLED_TheRadiiGiveTheLocalRadiiAndTheNeighbourPointCount) {
  FAIL() << "FormStart steps 20 and 25: REditChangeFinish takes Rfn and the local radii from the edits, "
            "CountPointsFromRadius derives CountNearPnt from the first profile (40 .. 400)";
}

TEST(Gl3DStartLater, DISABLED_ThePaletteAndTheCrossSectionsAreSetUp) {
  FAIL() << "StartCreate creates the grey logical palette (CreateGrayLogPalette) and sets up the palette tab "
            "with its library (InitPaletteTab); FormStart step 2 takes CurrentPal from the 3D palette dialog, "
            "step 25 switches the cross-section mode on through ch3planeClick; a language switch runs the "
            "palette dialog's StartCreate before the window's";
}

TEST(Gl3DStartLater, DISABLED_TheFaceListSetsTheFacePlanes) {
  FAIL() << "clbXYZClick shows the six face planes from the face list's items 6 to 11 (ApplyFacePlaneChecks: "
            "X1, X2, Y1, Y2, Z1, Z2 for the planes of the faces X0, X1, Z0, Z1, Y0, Y1); nothing when no plane "
            "exists";
}

}  // namespace
}  // namespace gl3d_later_test
