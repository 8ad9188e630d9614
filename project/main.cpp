// Vandrel: the survey planning and mapping program.

#include "engine3d/engine_units.h"
#include "plan/project_form.h"
#include "platform/ui/application.h"
#include "raster/raster_library.h"
#include "project/main_form.h"

int main(int argc, char** argv) {
  TToolkitSession toolkit(argc, argv);
  // The raster library's tables and routine bindings are set up before any of
  // the program's own start-up code, and released after its windows are gone.
  RasterLibraryStartup();
  // The 3D engine's start-up work reads the processor query set up above.
  EngineStartup();
  {
    TApplication application;
    Application->Initialize();
    // The engine's service thread and its hidden context, shared by every 3D view.
    EngineStartServiceContext();
    RegisterProjectForms();
    CreateViviraMainWindow();
    Application->Run();
  }
  EngineShutdown();
  RasterLibraryShutdown();
  return 0;
}
