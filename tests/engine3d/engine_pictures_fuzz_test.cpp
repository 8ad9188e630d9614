// The 3D engine's picture importers' fuzz harness in the normal suite: its
// seeds (stored pictures and picture files of the three graphic classes, a
// cube-map file and a blank-image file, each written by its own writer) are
// the files of its seed folder, import whole, and junk made from each keeps
// every guarantee of the harness.

#include "tests/fuzz/engine_pictures_fuzz_target.h"
#include "tests/fuzz/fuzz_seed_check.h"

#include <gtest/gtest.h>

namespace engine_pictures_fuzz_test {

TEST(EnginePicturesFuzz, TheSeedFolderHoldsWhatTheWritersWrite) {
  ExpectSeedFolderHolds(QStringLiteral(GPR_FUZZ_SEEDS "/engine_pictures"), engine_pictures_fuzz::Seeds());
}

TEST(EnginePicturesFuzz, EachSeedImportsWholeAndJunkKeepsTheGuarantees) {
  using namespace engine_pictures_fuzz;
  ExpectSeedsAndTheirJunkKeepTheGuarantees(ImportEnginePictureOnce, Seeds(), 0x91Cu, 60, [](uint8_t selector,
                                                                                          const QByteArray& body) {
    // What each seed holds arrives: the 5 x 3 pictures, the blank image's size.
    const auto importer = static_cast<TPictureImporter>(selector);
    if (importer == piCubeMapFile) {
      TGLCubeMapImage cube(nullptr);
      TFileImport<TGLCubeMapImage, &MakeCubeMap>::Import(cube, importer, body);
      EXPECT_EQ(cube.PictureNZ()->Width(), 5);
      EXPECT_EQ(cube.PictureNZ()->Height(), 3);
    } else if (importer == piBlankFile) {
      TGLBlankImage blank(nullptr);
      TFileImport<TGLBlankImage, &MakeBlank>::Import(blank, importer, body);
      EXPECT_EQ(blank.GetWidth(), 64);
      EXPECT_EQ(blank.GetHeight(), 32);
      EXPECT_EQ(blank.GetDepth(), 2);
    } else {
      TGLPersistentImage image(nullptr);
      TPersistentImport::Import(image, importer, body);
      EXPECT_EQ(image.Picture()->Width(), 5);
      EXPECT_EQ(image.Picture()->Height(), 3);
    }
    return true;
  });
}

}  // namespace engine_pictures_fuzz_test
