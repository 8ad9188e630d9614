// The NMEA-lines fuzz harness in the normal suite: its seeds (the lines a
// recording stores, and damaged ones), and junk made from each, keep every
// reader's guarantees.

#include "tests/fuzz/fuzz_inputs.h"
#include "tests/fuzz/fuzz_seed_check.h"
#include "tests/fuzz/nmea_lines_fuzz_target.h"

#include <gtest/gtest.h>

namespace nmea_lines_fuzz_test {

TEST(NmeaLinesFuzz, TheSeedsAreTheFolderOfTheTarget) {
  ExpectSeedFolderHolds(QStringLiteral(GPR_FUZZ_SEEDS "/nmea_lines"), nmea_lines_fuzz::Seeds());
}

TEST(NmeaLinesFuzz, SeedsAndTheirJunkKeepTheReadersGuarantees) {
  ExpectSeedsAndTheirJunkKeepTheGuarantees(ReadNmeaLinesOnce, nmea_lines_fuzz::Seeds(), 0x4E4Du, 150,
                                           [](uint8_t, const QByteArray&) { return true; });
}

}  // namespace nmea_lines_fuzz_test
