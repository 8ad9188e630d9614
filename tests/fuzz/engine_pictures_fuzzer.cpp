// libFuzzer target: the 3D engine's picture importers on arbitrary bytes (see
// engine_pictures_fuzz_target.h for the input layout and what is checked).

#include "engine3d/engine_units.h"
#include "tests/fuzz/engine_pictures_fuzz_target.h"
#include "tests/fuzz/fuzz_headless_application.h"
#include "tests/fuzz/fuzz_target_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  StartHeadlessApplication(argc, argv);
  EngineStartup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return AbortWhenBroken(ImportEnginePictureOnce(data, size));
}
