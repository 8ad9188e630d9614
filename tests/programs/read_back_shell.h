#pragma once
// The acquisition program's presence for the channel stores a test writes and
// reads back outside the program: with it a store keeps its samples.

#include "profiledata/channel_hooks.h"

namespace programs_test_support {

class TReadBackShell : public IAcquisitionShell {
public:
  TReadBackShell() { SetAcquisitionShell(this); }
  ~TReadBackShell() override { SetAcquisitionShell(nullptr); }
  TReadBackShell(const TReadBackShell&) = delete;
  TReadBackShell& operator=(const TReadBackShell&) = delete;
  ISettingsRadar* CurrentRadar() const override { return nullptr; }
  TTopoType CurrentTopoType() const override { return ttWheel; }
  uint16_t OdometerMult() const override { return 5; }
  IChannelWindow* ActiveChannelWindow() const override { return nullptr; }
  void SetErrorLoadFile(bool) override {}
};

}  // namespace programs_test_support
