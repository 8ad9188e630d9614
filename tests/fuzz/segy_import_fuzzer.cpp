// libFuzzer target: the SEG-Y import of arbitrary bytes (see
// segy_import_fuzz_target.h for what is checked).

#include "platform/ui/dialog_script.h"
#include "tests/fuzz/fuzz_headless_application.h"
#include "tests/fuzz/fuzz_target_support.h"
#include "tests/fuzz/segy_import_fuzz_target.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  StartHeadlessApplication(argc, argv);
  // Refusals and notes show their message; here nobody answers it.
  TDialogScript::Enable(true);
  TDialogScript::SetUnexpectedHandler([](const QString&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string broken = ImportSegYOnce(data, size);
  TDialogScript::Reset();
  return AbortWhenBroken(broken);
}
