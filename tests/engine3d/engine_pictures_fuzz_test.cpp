// The 3D engine's picture importers' fuzz harness in the normal suite: its
// seeds (stored pictures and picture files of the three graphic classes, a
// cube-map file and a blank-image file, each written by its own writer) are
// the files of its seed folder, import whole, and junk made from each keeps
// every guarantee of the harness.

#include "tests/fuzz/engine_pictures_fuzz_target.h"
#include "tests/fuzz/fuzz_inputs.h"
#include "tests/fuzz/fuzz_seed_check.h"

#include <gtest/gtest.h>

namespace engine_pictures_fuzz_test {

TEST(EnginePicturesFuzz, TheSeedFolderHoldsWhatTheWritersWrite) {
  ExpectSeedFolderHolds(QStringLiteral(GPR_FUZZ_SEEDS "/engine_pictures"), engine_pictures_fuzz::Seeds());
}

TEST(EnginePicturesFuzz, EachSeedImportsWholeAndJunkKeepsTheGuarantees) {
  using namespace engine_pictures_fuzz;
  uint32_t random = 0x91Cu;
  for (const auto& [name, seed] : Seeds()) {
    SCOPED_TRACE(name.toStdString());
    const auto importer = static_cast<TPictureImporter>(seed[0]);
    const QByteArray body = seed.mid(1);
    EXPECT_EQ(RunWithSelector(ImportEnginePictureOnce, importer, body), std::string());
    // What each seed holds arrives: the 5 x 3 picture, the cube's faces, the
    // blank image's size.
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
      ASSERT_NE(image.Picture()->Graphic(), nullptr);
      EXPECT_EQ(image.Picture()->Width(), 5);
      EXPECT_EQ(image.Picture()->Height(), 3);
    }

    for (const QByteArray& input : JunkInputs(body, ++random, 60)) {
      const std::string broken = RunWithSelector(ImportEnginePictureOnce, importer, input);
      ASSERT_TRUE(broken.empty()) << broken << "\n" << input.toHex().constData();
    }
  }
}

}  // namespace engine_pictures_fuzz_test
