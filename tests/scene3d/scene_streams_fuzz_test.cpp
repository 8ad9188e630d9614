// The scene readers' fuzz harness in the normal suite: its seeds (the sample
// scene as a stream, a binary file and a text file, written by the scene's own
// writers) are the files of its seed folder, read whole, and junk made from
// each keeps every guarantee of the harness.

#include "scene3d/camera.h"
#include "tests/fuzz/fuzz_seed_check.h"
#include "tests/fuzz/scene_streams_fuzz_target.h"

#include <gtest/gtest.h>

namespace scene_streams_fuzz_test {

TEST(SceneStreamsFuzz, TheSeedFolderHoldsWhatTheWritersWrite) {
  ExpectSeedFolderHolds(QStringLiteral(GPR_FUZZ_SEEDS "/scene_streams"), scene_streams_fuzz::Seeds());
}

TEST(SceneStreamsFuzz, EachSeedReadsWholeAndJunkKeepsTheGuarantees) {
  using namespace scene_streams_fuzz;
  ExpectSeedsAndTheirJunkKeepTheGuarantees(ReadSceneStreamOnce, Seeds(), 0x5CE7u, 100, [](uint8_t selector,
                                                                                        const QByteArray& body) {
    // The seed reads into the sample's objects, so that the junk made from it
    // reaches every part of the reader.
    TSceneOnForm read;
    Read(*read.scene, static_cast<TSceneReader>(selector), body);
    auto* camera = dynamic_cast<TGLCamera*>(read.scene->FindSceneObject(QStringLiteral("Camera1")));
    EXPECT_NE(camera, nullptr);
    if (camera) {
      EXPECT_EQ(camera->TargetObject(), read.scene->FindSceneObject(QStringLiteral("Holder")));
    }
    EXPECT_NE(read.scene->FindSceneObject(QStringLiteral("Brick")), nullptr);
    // The binary file holds the stream seed's stream, whose junk reaches the
    // same reader.
    return selector != srFile;
  });
}

}  // namespace scene_streams_fuzz_test
