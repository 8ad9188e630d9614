// libFuzzer target: the slice-container readers on arbitrary bytes (see
// slice_container_fuzz_target.h).

#include "raster/raster_library.h"
#include "tests/fuzz/fuzz_headless_application.h"
#include "tests/fuzz/fuzz_target_support.h"
#include "tests/fuzz/slice_container_fuzz_target.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  StartHeadlessApplication(argc, argv);
  // libFuzzer calls this once before any input, so the library is up when each input creates its
  // TBitmap32.
  RasterLibraryStartup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An empty string is a pass, also when both readers refuse the container.
  return AbortWhenBroken(ReadSliceContainerOnce(data, size));
}
