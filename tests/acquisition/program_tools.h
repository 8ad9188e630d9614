// The acquisition program's start-up as Talvorn3's main runs it: the processing
// tools, the imaging ones among them, registered first, for the tests that run
// the start-up in their own process.
#pragma once

#include "acquisition/program_startup.h"
#include "tools/imaging/imaging_library.h"
#include "tools/window_tool_host.h"

#include <QStringList>

namespace program_tools {

// Registering again changes nothing: the registries keep one entry per name.
inline void StartAsMain(const QStringList& arguments, int splashMilliseconds) {
  ToolsLibraryStartup();
  ImagingLibraryStartup();
  StartAcquisitionProgram(arguments, splashMilliseconds);
}

}  // namespace program_tools
