#pragma once
// What the planning program runs around its start-up for the 3D engine and
// the scene graph, which its own library may not call: built into the program
// beside main (and into the scene tests), not into the project library.
//
//   BeforeApplication  the engine's start-up (it reads the processor query the
//                      raster library's start-up sets up), then the scene
//                      graph's, so every scene class is readable by name and
//                      no floating-point exception traps before the first
//                      form is read; a second run changes nothing
//   WithApplication    the engine's service thread and its hidden context,
//                      shared by every 3D view
//   AfterApplication   the scene graph's shut-down, then the engine's
//
// User-interface thread only.

#include "project/program_startup.h"

TPlanningRunHooks Planning3DRunHooks();
