// libFuzzer target: the engine's binary filer, object-list archives and item
// collection archives on arbitrary bytes (see engine_archives_fuzz_target.h).

#include "tests/fuzz/engine_archives_fuzz_target.h"
#include "tests/fuzz/fuzz_target_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return AbortWhenBroken(ReadEngineArchiveOnce(data, size));
}
