// libFuzzer target: the 3D model file reader on arbitrary bytes (see
// model_file_fuzz_target.h).

#include "tests/fuzz/fuzz_target_support.h"
#include "tests/fuzz/model_file_fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return AbortWhenBroken(model_file_fuzz::ReadModelFileOnce(data, size));
}
