// libFuzzer target: a radargram window's multi-channel container readers on
// arbitrary bytes (see frn_container_fuzz_target.h for the input layout and what
// is checked).

#include "platform/ui/dialog_script.h"
#include "tests/fuzz/frn_container_fuzz_target.h"
#include "tests/fuzz/fuzz_headless_application.h"
#include "tests/fuzz/fuzz_target_support.h"
#include "tests/radargram/radargram_env.h"

#include <cstdlib>

namespace {

TView2DForm* window = nullptr;
TView2DForm* again = nullptr;  // reads what the window writes back
TRadargramEnv* env = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  StartHeadlessApplication(argc, argv, THeadlessPlatform::Minimal);
  // Damaged records show their message; here nobody answers it.
  TDialogScript::Enable(true);
  TDialogScript::SetUnexpectedHandler([](const QString&) {});
  // Left to the end of the process: torn down by the exit handlers, after the
  // toolkit's own statics, the window's widgets would crash.
  env = new TRadargramEnv;
  window = env->Create(5);
  again = env->Create(5);
  // One container of each kind read before the run: what the window and the
  // toolkit set up and keep on first use is not counted against the first input.
  TView2DForm* writer = env->Create(1);
  FillRawSums(*writer->GetView2DByIndx(0), 2, 4, [](int t, int j) { return t * 10 + j; });
  const QString data = env->dir.path() + QStringLiteral("/warm.frn");
  const QString settings = env->dir.path() + QStringLiteral("/warm.bstt");
  if (!writer->WriteToFileToFRNChannals(data) || !writer->SaveBSTT(settings)) std::abort();
  for (TView2DForm* reader : {window, again})
    for (const QString& file : {data, settings, data}) reader->ReadFromFileToFRNChannals(file);
  TDialogScript::Reset();
  // The toolkit's teardown in the exit handlers crashes once a window has been
  // shown; this handler ends the process before it. A broken input never gets
  // here: libFuzzer ends it from its crash handler.
  std::atexit([] { std::_Exit(0); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string broken = frn_container_fuzz::ReadContainerOnce(*window, *again, data, size);
  TDialogScript::Reset();
  return AbortWhenBroken(broken);
}
