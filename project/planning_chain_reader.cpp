/*
 * Registers the imaging classes on construction, so they are known before ReadsWhole hands over a
 * file.
 */
#include "project/planning_chain_reader.h"

#include "tools/imaging/imaging_library.h"
#include "tools/tool_chain_file_check.h"

TPlanningChainReader::TPlanningChainReader() { ImagingLibraryStartup(); }

bool TPlanningChainReader::ReadsWhole(const QString& chainFile, bool multi) {
  return ToolChainFileReadsWhole(chainFile, multi);
}
