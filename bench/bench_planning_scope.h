#pragma once
// The planning program registers no main window of the acquisition program: a
// planning benchmark runs without it, and the other benchmarks' one is put back
// afterwards.

#include "bench/bench_acquisition_shell.h"

class TPlanningScope : public TAcquisitionScope {
public:
  TPlanningScope() : TAcquisitionScope(nullptr) {}
};
