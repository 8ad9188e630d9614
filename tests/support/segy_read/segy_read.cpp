// Reads a SEG-Y file through the acquisition program's import into one channel,
// as File > Import > SEG-Y does (without a window), and prints what it holds:
//   traces T samples S seconds X cpu C sum A weighted B
// T traces of S samples (LongTrace), X the import's time in seconds and C its
// processor time (user and system, of this process while it ran), A the sum
// of every sample and B the sum of sample i times i (both modulo 2^64, i
// counted over the whole block from 0), so that another reader's values can be
// checked against the channel's. The import's notes (scaled floats, dropped
// samples) are printed on standard error; a refused file exits 1.
//
// segy_read FILE

#include "platform/rtl/streams.h"
#include "platform/ui/dialog_script.h"
#include "profiledata/channel_hooks.h"
#include "profiledata/channel_store.h"
#include "profiledata/segy_import.h"
#include "profiledata/setting_data.h"

#include <QString>

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>

namespace {

double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// What a new channel asks the program: the wheel, multiplier 5, no radar, no window.
class TReaderShell final : public IAcquisitionShell {
public:
  ISettingsRadar* CurrentRadar() const override { return nullptr; }
  TTopoType CurrentTopoType() const override { return ttWheel; }
  uint16_t OdometerMult() const override { return 5; }
  IChannelWindow* ActiveChannelWindow() const override { return nullptr; }
  void SetErrorLoadFile(bool /*value*/) override {}
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: segy_read FILE\n");
    return 2;
  }
  const QString file = QString::fromLocal8Bit(argv[1]);
  TReaderShell shell;
  SetAcquisitionShell(&shell);
  // Message boxes are recorded instead of shown; each is printed below.
  TDialogScript::Enable(true);
  TDialogScript::SetUnexpectedHandler([](const QString&) {});
  int status = 0;
  try {
    T2Dview store(nullptr);
    TSettingData& settings = *store.Settings();
    const auto start = std::chrono::steady_clock::now();
    const double startCpu = ProcessorSeconds();
    TSegyImportResult result;
    {
      TFileStream stream(file, fmOpenRead | fmShareDenyNone);
      result = ImportSegYStream(stream, file, settings, store, nullptr);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = ProcessorSeconds() - startCpu;
    for (const TShownDialog& shown : TDialogScript::Shown())
      if (shown.Kind == dkMessageBox) std::fprintf(stderr, "%s\n", qPrintable(shown.Text));
    if (result.Status != siImported) {
      status = 1;
    } else {
      const int32_t* samples = static_cast<const T2Dview&>(store).RawData.Data();
      const int64_t count = result.Traces * settings.GetLongTrace();
      uint64_t sum = 0, weighted = 0;
      for (int64_t i = 0; i < count; ++i) {
        const auto v = static_cast<uint64_t>(static_cast<int64_t>(samples[i]));
        sum += v;
        weighted += v * static_cast<uint64_t>(i);
      }
      std::printf("traces %lld samples %d seconds %.4f cpu %.4f sum %llu weighted %llu\n",
                  static_cast<long long>(result.Traces), settings.GetLongTrace(), seconds, cpu,
                  static_cast<unsigned long long>(sum),
                  static_cast<unsigned long long>(weighted));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s not read: %s\n", qPrintable(file), e.what());
    status = 1;
  }
  SetAcquisitionShell(nullptr);
  return status;
}
