// libFuzzer target: the NMEA lines a profile stores, through every reader of
// them (see nmea_lines_fuzz_target.h for the input layout and what is checked).

#include "tests/fuzz/fuzz_target_support.h"
#include "tests/fuzz/nmea_lines_fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return AbortWhenBroken(ReadNmeaLinesOnce(data, size));
}
