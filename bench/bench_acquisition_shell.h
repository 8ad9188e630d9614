#pragma once
// The acquisition program's main window for benchmarks: only its presence
// matters (channel stores then keep their samples); it answers nothing else.
// Registering it is the fixture's part (SetAcquisitionShell).

#include "profiledata/channel_hooks.h"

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
