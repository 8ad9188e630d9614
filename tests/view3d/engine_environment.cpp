// The 3D window's tests run as the planning program does: the raster
// library's routines, the engine's and the scene graph's start-up and the
// engine's service context before the first test, the shut-downs after the
// last.

#include "project/planning_3d_hooks.h"
#include "raster/raster_library.h"

#include <gtest/gtest.h>

namespace view3d_engine_environment {
namespace {

class TPlanning3DEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    RasterLibraryStartup();
    hooks_.BeforeApplication();
    hooks_.WithApplication();
  }
  void TearDown() override {
    hooks_.AfterApplication();
    RasterLibraryShutdown();
  }

private:
  TPlanningRunHooks hooks_ = Planning3DRunHooks();
};

[[maybe_unused]] ::testing::Environment* const kPlanning3D =
    ::testing::AddGlobalTestEnvironment(new TPlanning3DEnvironment);

}  // namespace
}  // namespace view3d_engine_environment
