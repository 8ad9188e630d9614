// The scene tests run as the planning program does: the engine's start-up,
// then the scene graph's, before the first test, and the scene graph's
// shut-down after the last.

#include "engine3d/engine_units.h"
#include "scene3d/scene_units.h"

#include <gtest/gtest.h>

namespace scene_graph_environment {

class TSceneGraphEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    EngineStartup();
    SceneGraphStartup();
  }
  void TearDown() override { SceneGraphShutdown(); }
};

// Owned by GoogleTest from here on.
[[maybe_unused]] ::testing::Environment* const kSceneGraph =
    ::testing::AddGlobalTestEnvironment(new TSceneGraphEnvironment);

}  // namespace scene_graph_environment
