// libFuzzer target: the project file reader on arbitrary bytes (see
// project_file_fuzz_target.h).

#include "platform/ui/dialog_script.h"
#include "tests/fuzz/fuzz_headless_application.h"
#include "tests/fuzz/fuzz_target_support.h"
#include "tests/fuzz/project_file_fuzz_target.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  StartHeadlessApplication(argc, argv);
  // Refused files show their message; here nobody answers it.
  TDialogScript::Enable(true);
  TDialogScript::SetUnexpectedHandler([](const QString&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string broken = ReadProjectFileOnce(data, size);
  TDialogScript::Reset();
  return AbortWhenBroken(broken);
}
