// libFuzzer target: the bytes a radar unit sends (replies, traces, the backup
// file fetched by FTP) through the reader's real parser (see
// radar_bytes_fuzz_target.h for the input layout and what is checked).

#include "platform/ui/dialog_script.h"
#include "tests/fuzz/fuzz_headless_application.h"
#include "tests/fuzz/fuzz_target_support.h"
#include "tests/fuzz/radar_bytes_fuzz_target.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  StartHeadlessApplication(argc, argv, THeadlessPlatform::Minimal);
  // A message the reader shows for a unit's report waits for nobody here.
  TDialogScript::Enable(true);
  TDialogScript::SetUnexpectedHandler([](const QString&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string broken = ReadRadarBytesOnce(data, size);
  TDialogScript::Reset();
  return AbortWhenBroken(broken);
}
