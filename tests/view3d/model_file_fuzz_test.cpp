// The 3D model file fuzz harness in the normal suite: its seeds as the writer
// writes them, and junk made from each read whole or refused.

#include "tests/fuzz/fuzz_inputs.h"
#include "tests/fuzz/fuzz_seed_check.h"
#include "tests/fuzz/model_file_fuzz_target.h"

#include <gtest/gtest.h>

namespace model_file_fuzz_test {

TEST(ModelFileFuzz, TheSeedsAreWhatTheWriterWrites) {
  ExpectSeedFolderHolds(QStringLiteral(GPR_FUZZ_SEEDS "/model_file"), model_file_fuzz::Seeds());
}

TEST(ModelFileFuzz, JunkModelsAreReadWholeOrRefused) {
  uint32_t random = 0x3D0u;
  for (const auto& [name, seed] : model_file_fuzz::Seeds()) {
    SCOPED_TRACE(name.toStdString());
    for (const QByteArray& input : JunkInputs(seed, ++random, 60)) {
      const std::string broken = model_file_fuzz::ReadModelFileOnce(
          reinterpret_cast<const uint8_t*>(input.constData()), static_cast<size_t>(input.size()));
      ASSERT_TRUE(broken.empty()) << broken << "\n" << input.toHex().constData();
    }
  }
}

}  // namespace model_file_fuzz_test
