#pragma once
// The planning program registers no main window of the acquisition program: a
// planning benchmark runs without it, and the other benchmarks' one is put back
// afterwards.

#include "profiledata/channel_hooks.h"

class TPlanningScope {
public:
  TPlanningScope() : saved_(AcquisitionShell()) { SetAcquisitionShell(nullptr); }
  ~TPlanningScope() { SetAcquisitionShell(saved_); }
  TPlanningScope(const TPlanningScope&) = delete;
  TPlanningScope& operator=(const TPlanningScope&) = delete;

private:
  IAcquisitionShell* saved_;
};
