// libFuzzer target: the scene file readers, binary and text, on arbitrary bytes
// (see scene_streams_fuzz_target.h for the input layout and what is checked).

#include "engine3d/engine_units.h"
#include "scene3d/scene_units.h"
#include "tests/fuzz/fuzz_headless_application.h"
#include "tests/fuzz/fuzz_target_support.h"
#include "tests/fuzz/scene_streams_fuzz_target.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  StartHeadlessApplication(argc, argv);
  // As the planning program starts its 3D view.
  EngineStartup();
  SceneGraphStartup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return AbortWhenBroken(ReadSceneStreamOnce(data, size));
}
