#pragma once
// The processing tools' reader of chain files as the planning program's batch
// processing asks it (tool_chain_copy.h). Built into the program beside its
// main (and into the tests that run the batch as the program does), not into
// the project library, which reaches the tools only through the interface.
// Making one registers the imaging tools' classes (a second time changes
// nothing): their records are read as the acquisition program reads them.
// User-interface thread.

#include "project/tool_chain_copy.h"

class TPlanningChainReader final : public IToolChainReader {
public:
  TPlanningChainReader();
  bool ReadsWhole(const QString& chainFile, bool multi) override;
};
