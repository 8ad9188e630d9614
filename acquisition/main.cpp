// Talvorn3: the acquisition and processing program.

#include "acquisition/program_startup.h"
#include "tools/imaging/imaging_library.h"
#include "tools/window_tool_host.h"

int main(int argc, char** argv) {
  // The processing tools, the imaging ones among them, for the whole run: the
  // radargram windows find their tools' host through the tools library, and
  // their chains create the tools by name.
  ToolsLibraryStartup();
  ImagingLibraryStartup();
  return RunAcquisitionProgram(argc, argv);
}
