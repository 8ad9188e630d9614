/*
 * Bundles the engine and scene graph calls into three callbacks, with shut-down running in the
 * reverse order of start-up.
 */
#include "project/planning_3d_hooks.h"

#include "engine3d/engine_units.h"
#include "scene3d/scene_units.h"

TPlanningRunHooks Planning3DRunHooks() {
  TPlanningRunHooks hooks;
  hooks.BeforeApplication = [] {
    EngineStartup();
    SceneGraphStartup();
  };
  hooks.WithApplication = [] { EngineStartServiceContext(); };
  hooks.AfterApplication = [] {
    SceneGraphShutdown();
    EngineShutdown();
  };
  return hooks;
}
