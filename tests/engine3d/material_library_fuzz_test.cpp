// The material library readers' fuzz harness in the normal suite: its seeds
// (a library of three items, written by the library's own writer, for loading
// and for adding) are the files of its seed folder, read whole, and junk made
// from each keeps every guarantee of the harness.

#include "tests/fuzz/fuzz_inputs.h"
#include "tests/fuzz/fuzz_seed_check.h"
#include "tests/fuzz/material_library_fuzz_target.h"

#include <gtest/gtest.h>

namespace material_library_fuzz_test {

TEST(MaterialLibraryFuzz, TheSeedFolderHoldsWhatTheWriterWrites) {
  ExpectSeedFolderHolds(QStringLiteral(GPR_FUZZ_SEEDS "/material_library"), material_library_fuzz::Seeds());
}

TEST(MaterialLibraryFuzz, EachSeedReadsWholeAndJunkKeepsTheGuarantees) {
  using namespace material_library_fuzz;
  uint32_t random = 0x3A7u;
  for (const auto& [name, seed] : Seeds()) {
    SCOPED_TRACE(name.toStdString());
    const auto selector = static_cast<uint8_t>(seed[0]);
    const QByteArray body = seed.mid(1);
    EXPECT_EQ(RunWithSelector(ReadMaterialLibraryOnce, selector, body), std::string());
    // Loading replaces the two items the harness starts from; adding keeps
    // "mine" and reuses "custom".
    TGLMaterialLibrary library(nullptr);
    FillStart(library);
    Read(library, static_cast<TLibraryReader>(selector), body);
    ASSERT_EQ(library.Materials().Count(), selector == lrLoad ? 3 : 4);
    EXPECT_EQ(library.LibMaterialByName(QStringLiteral("custom"))->Material().BlendingMode(), bmCustom);
    EXPECT_EQ(library.LibMaterialByName(QStringLiteral("custom"))->Texture2Name(), QStringLiteral("textured"));
    EXPECT_EQ(library.LibMaterialByName(QStringLiteral("stacked"))->Material().TextureEx().Count(), 2);

    for (const QByteArray& input : JunkInputs(body, ++random, 150)) {
      const std::string broken = RunWithSelector(ReadMaterialLibraryOnce, selector, input);
      ASSERT_TRUE(broken.empty()) << broken << "\n" << input.toHex().constData();
    }
  }
}

}  // namespace material_library_fuzz_test
