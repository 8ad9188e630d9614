// Writes the acquisition program's default settings file ("bstt") into a program
// folder: a new channel's settings as the program makes them without one (its
// default distance source and odometer multiplier, no radar connected), with only
// the wave speed changed. A program started in that folder records at that speed.
//
// write_default_settings PROGRAM_FOLDER SPEED_MM_PER_NS

#include "platform/rtl/replacing_file.h"
#include "platform/rtl/streams.h"
#include "profiledata/channel_hooks.h"
#include "profiledata/frn_header.h"
#include "profiledata/setting_data.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

// The acquisition program's start values of what a new channel asks the program:
// the wheel as distance source, odometer multiplier 5, no radar and no window.
class TDefaultShell final : public IAcquisitionShell {
public:
  ISettingsRadar* CurrentRadar() const override { return nullptr; }
  TTopoType CurrentTopoType() const override { return ttWheel; }
  uint16_t OdometerMult() const override { return 5; }
  IChannelWindow* ActiveChannelWindow() const override { return nullptr; }
  void SetErrorLoadFile(bool /*value*/) override {}
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: write_default_settings PROGRAM_FOLDER SPEED_MM_PER_NS\n");
    return 2;
  }
  const QString file = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/bstt");
  const int speed = std::atoi(argv[2]);
  TDefaultShell shell;
  SetAcquisitionShell(&shell);
  int result = 0;
  {
    TComponent owner(nullptr);
    TSettingData* settings = new TSettingData(&owner);  // owned by owner
    settings->SetSpeedLight(speed);
    if (settings->GetSpeedLight() != speed) {
      std::fprintf(stderr, "the wave speed %d mm/ns is out of range\n", speed);
      result = 2;
    } else {
      try {
        WriteFileReplacing(file, [&](TStream& stream) {
          TFrnWindowFields fields;
          WriteFrnSettingsHeader(stream, fields, settings->GetComments());
          settings->WriteSetValue(stream, /*defaultMode=*/true, /*saveAsDezo=*/false, stream.Position());
        });
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s not written: %s\n", qPrintable(file), e.what());
        result = 1;
      }
    }
  }
  SetAcquisitionShell(nullptr);
  return result;
}
