#pragma once
// The planning program's main window as its New Project dialog sees it: a
// project window counter, and a project file shell that does nothing.

#include "project/project_file_host.h"
#include "project/project_windows.h"

#include <cstdint>

class TFakeProjectNaming final : public IProjectNaming {
public:
  int32_t ProjectWindowCounter() const override { return counter; }
  int32_t NextProjectWindowNumber() override { return ++counter; }
  IProjectFileShell& ProjectFileShell() override { return shell; }

  int32_t counter = 0;
  TNullProjectFileShell shell;
};
