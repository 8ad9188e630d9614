#pragma once
// The acquisition program's main window for benchmarks: only its presence
// matters (channel stores then keep their samples); it answers nothing else.
// A benchmark registers it for as long as it runs (TAcquisitionScope).

#include "profiledata/channel_hooks.h"

// Registers a main window (nullptr: none, as in the planning program) for the
// scope's life and puts back the one registered before. Fixtures live for the
// whole program, their registrations do not: a fixture's constructor and every
// benchmark that uses it hold a scope, so no benchmark runs with what another
// left registered, whatever the order they run in.
class TAcquisitionScope {
public:
  explicit TAcquisitionScope(IAcquisitionShell* shell) : saved_(AcquisitionShell()) { SetAcquisitionShell(shell); }
  ~TAcquisitionScope() { SetAcquisitionShell(saved_); }
  TAcquisitionScope(const TAcquisitionScope&) = delete;
  TAcquisitionScope& operator=(const TAcquisitionScope&) = delete;

private:
  IAcquisitionShell* saved_;
};

class TBenchAcquisitionShell : public IAcquisitionShell {
public:
  TBenchAcquisitionShell() = default;
  TBenchAcquisitionShell(const TBenchAcquisitionShell&) = delete;
  TBenchAcquisitionShell& operator=(const TBenchAcquisitionShell&) = delete;
  // A benchmark's fixture registers its shell and ends before the next one
  // runs: the registration never outlives the shell.
  ~TBenchAcquisitionShell() override {
    if (AcquisitionShell() == this) SetAcquisitionShell(nullptr);
  }
  ISettingsRadar* CurrentRadar() const override { return nullptr; }
  TTopoType CurrentTopoType() const override { return ttWheel; }
  uint16_t OdometerMult() const override { return 5; }
  IChannelWindow* ActiveChannelWindow() const override { return nullptr; }
  void SetErrorLoadFile(bool) override {}
};
