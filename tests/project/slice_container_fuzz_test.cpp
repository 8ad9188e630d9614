// The slice-container fuzz harness in the normal suite: junk made from a container
// of two stored images and one missing one, read at every index.

#include "tests/fuzz/fuzz_inputs.h"
#include "tests/fuzz/slice_container_fuzz_target.h"

#include "raster/raster_library.h"
#include "tests/project/slice_files_support.h"

#include <gtest/gtest.h>

namespace slice_container_fuzz_test {

TEST(SliceContainerFuzz, JunkContainersLoadWholeOrChangeNothing) {
  RasterLibraryStartup();
  const QByteArray valid = slice_files::Container(
      {slice_files::Png(2, 1, {0xFF102030u, 0xFF405060u}), QByteArray(), slice_files::Png(1, 1, {0xFFFFFFFFu})});
  for (uint8_t selector : {0, 1, 2, 3})
    for (const QByteArray& input : JunkInputs(valid, 0x5A0u + selector, 60)) {
      const std::string broken = RunWithSelector(ReadSliceContainerOnce, selector, input);
      ASSERT_TRUE(broken.empty()) << "index " << int(selector) - 1 << ": " << broken << "\n" << input.toHex().constData();
    }
}

}  // namespace slice_container_fuzz_test
