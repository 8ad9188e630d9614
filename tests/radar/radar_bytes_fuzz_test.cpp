// The radar-bytes fuzz harness in the normal suite: its seeds (the replies,
// traces and backup file units send, as the simulator encodes them), and junk
// made from each, keep the reader's guarantees.

#include "tests/fuzz/fuzz_inputs.h"
#include "tests/fuzz/fuzz_seed_check.h"
#include "tests/fuzz/radar_bytes_fuzz_target.h"

#include <gtest/gtest.h>

namespace radar_bytes_fuzz_test {

TEST(RadarBytesFuzz, TheSeedsAreTheFolderOfTheTarget) {
  ExpectSeedFolderHolds(QStringLiteral(GPR_FUZZ_SEEDS "/radar_bytes"), radar_bytes_fuzz::Seeds());
}

TEST(RadarBytesFuzz, SeedsAndTheirJunkKeepTheReadersGuarantees) {
  ExpectSeedsAndTheirJunkKeepTheGuarantees(ReadRadarBytesOnce, radar_bytes_fuzz::Seeds(), 0x5AD0u, 40,
                                           [](uint8_t, const QByteArray&) { return true; });
}

// The seeds reach what they stand for: traces reach the recording window,
// and the backup file is loaded and replayed whole.
TEST(RadarBytesFuzz, TheSeedsReachTheRecordingWindow) {
  using radar_bytes_fuzz::FeedStream;
  using radar_bytes_fuzz::kFirmwares;
  using radar_bytes_fuzz::kPieces;
  using radar_bytes_fuzz::LoadBackup;
  using radar_bytes_fuzz::TRadarBytesEnv;
  for (const auto& [name, seed] : radar_bytes_fuzz::Seeds()) {
    SCOPED_TRACE(name.toStdString());
    const auto* data = reinterpret_cast<const uint8_t*>(seed.constData());
    const auto selector = static_cast<uint8_t>(seed[0]);
    TRadarBytesEnv env(kFirmwares[(selector >> 1) % std::size(kFirmwares)]);
    const size_t size = static_cast<size_t>(seed.size()) - 1;
    const std::string broken = selector % 2 == 0
                                   ? FeedStream(env, data + 1, size, kPieces[(selector >> 4) % std::size(kPieces)])
                                   : LoadBackup(env, data + 1, size);
    EXPECT_EQ(broken, std::string());
    // Two traces in each seed of traces, none among the replies.
    EXPECT_EQ(env.window.Count(), name == QStringLiteral("replies") ? 0u : 2u);
    if (name == QStringLiteral("backup_file")) {
      Application->ProcessMessages();
      EXPECT_EQ(env.container.replaysEnded, 1) << "the replay's end reached the window";
    }
  }
}

}  // namespace radar_bytes_fuzz_test
