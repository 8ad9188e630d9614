// The material library readers' fuzz harness in the normal suite: its seeds
// (a library of three items, written by the library's own writer, for loading
// and for adding) are the files of its seed folder, read whole, and junk made
// from each keeps every guarantee of the harness.

#include "tests/fuzz/fuzz_seed_check.h"
#include "tests/fuzz/material_library_fuzz_target.h"

#include <gtest/gtest.h>

namespace material_library_fuzz_test {

TEST(MaterialLibraryFuzz, TheSeedFolderHoldsWhatTheWriterWrites) {
  ExpectSeedFolderHolds(QStringLiteral(GPR_FUZZ_SEEDS "/material_library"), material_library_fuzz::Seeds());
}

TEST(MaterialLibraryFuzz, EachSeedReadsWholeAndJunkKeepsTheGuarantees) {
  using namespace material_library_fuzz;
  ExpectSeedsAndTheirJunkKeepTheGuarantees(ReadMaterialLibraryOnce, Seeds(), 0x3A7u, 150, [](uint8_t selector,
                                                                                           const QByteArray& body) {
    // Loading replaces the two items the harness starts from; adding keeps
    // "mine" and reuses "custom".
    TGLMaterialLibrary library(nullptr);
    FillStart(library);
    Read(library, static_cast<TLibraryReader>(selector), body);
    EXPECT_EQ(library.Materials().Count(), selector == lrLoad ? 3 : 4);
    EXPECT_EQ(library.LibMaterialByName(QStringLiteral("custom"))->Material().BlendingMode(), bmCustom);
    EXPECT_EQ(library.LibMaterialByName(QStringLiteral("custom"))->Texture2Name(), QStringLiteral("textured"));
    EXPECT_EQ(library.LibMaterialByName(QStringLiteral("stacked"))->Material().TextureEx().Count(), 2);
    return true;
  });
}

}  // namespace material_library_fuzz_test
