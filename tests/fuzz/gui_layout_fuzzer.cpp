// libFuzzer target: the in-scene GUI layout's file readers on arbitrary bytes
// (see gui_layout_fuzz_target.h for the input layout and what is checked).

#include "engine3d/engine_units.h"
#include "scene3d/scene_units.h"
#include "tests/fuzz/fuzz_headless_application.h"
#include "tests/fuzz/fuzz_target_support.h"
#include "tests/fuzz/gui_layout_fuzz_target.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  StartHeadlessApplication(argc, argv);
  EngineStartup();
  SceneGraphStartup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return AbortWhenBroken(ReadGuiLayoutOnce(data, size));
}
