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

TEST(Gl3DStartLater, DISABLED_ThePaletteAndTheCrossSectionsAreSetUp) {
  FAIL() << "StartCreate creates the grey logical palette (CreateGrayLogPalette) and sets up the palette tab "
            "with its library (InitPaletteTab); FormStart step 2 takes CurrentPal from the 3D palette dialog, "
            "step 25 switches the cross-section mode on through ch3planeClick; a language switch runs the "
            "palette dialog's StartCreate before the window's";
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
