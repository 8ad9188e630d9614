// Vandrel: the survey planning and mapping program.

#include "engine3d/engine_units.h"
#include "plan/project_form.h"
#include "project/program_startup.h"
#include "report/report_form.h"
#include "scene3d/scene_units.h"

int main(int argc, char** argv) {
  RegisterProjectForms();
  RegisterReportForm();
  TPlanningRunHooks hooks;
  // The 3D engine's start-up work reads the processor query the raster
  // library's start-up sets up; its service thread and hidden context are
  // shared by every 3D view. The scene graph's start-up, on the engine's, makes
  // every scene class readable by name before the first form is read.
  hooks.BeforeApplication = [] {
    EngineStartup();
    SceneGraphStartup();
  };
  hooks.WithApplication = [] { EngineStartServiceContext(); };
  hooks.AfterApplication = [] {
    SceneGraphShutdown();
    EngineShutdown();
  };
  return RunPlanningProgram(argc, argv, hooks);
}
