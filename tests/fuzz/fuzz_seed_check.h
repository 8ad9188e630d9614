#pragma once
// The normal suite's checks of a fuzz target: its seed folder holds exactly the
// seeds the harness makes, and the harness body keeps its guarantees on every
// seed and on junk made from each.
//
// The seed folder: it holds exactly the
// seeds the harness makes with the program's writer, byte for byte, so that the
// corpus the fuzzer starts from follows the writer. After a writer changed on
// purpose, run the check once with GPR_WRITE_FUZZ_SEEDS set: it writes the
// folder anew instead (and still checks it). A folder that also holds seeds
// made otherwise (among others) is checked, and written, for these alone.

#include "tests/fuzz/fuzz_inputs.h"
#include "tests/fuzz/fuzz_seeds.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstdint>
#include <string>

inline void ExpectSeedFolderHolds(const QString& folder, const TFuzzSeeds& seeds, bool amongOthers = false) {
  QDir dir(folder);
  if (qEnvironmentVariableIsSet("GPR_WRITE_FUZZ_SEEDS")) {
    if (!amongOthers) {
      ASSERT_TRUE(dir.removeRecursively() || !dir.exists());
    }
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const auto& [name, bytes] : seeds) {
      QFile file(dir.filePath(name));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
      ASSERT_EQ(file.write(bytes), bytes.size()) << name.toStdString();
    }
  }
  QStringList names;
  for (const auto& [name, bytes] : seeds) names << name;
  QStringList files = dir.entryList(QDir::Files);
  if (amongOthers)
    files.removeIf([&names](const QString& file) { return !names.contains(file); });
  files.sort();
  ASSERT_EQ(files, names) << folder.toStdString();
  for (const auto& [name, bytes] : seeds) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    EXPECT_TRUE(file.readAll() == bytes)
        << name.toStdString() << " is not what the writer writes now (GPR_WRITE_FUZZ_SEEDS=1 writes it anew)";
  }
}

// The harness body (empty: every guarantee held) on each seed, then
// checkSeed(selector, rest of the seed), which checks what the seed reads as
// and says whether junk is made from it (false where another seed's junk
// reaches the same reader), then the body on that junk, with randomInputs random
// mutations a seed. Stops at the first broken guarantee, with its input in hex.
template <class Body, class CheckSeed>
void ExpectSeedsAndTheirJunkKeepTheGuarantees(Body body, const TFuzzSeeds& seeds, uint32_t random, int randomInputs,
                                              CheckSeed checkSeed) {
  for (const auto& [name, seed] : seeds) {
    SCOPED_TRACE(name.toStdString());
    ASSERT_FALSE(seed.isEmpty());
    const auto selector = static_cast<uint8_t>(seed[0]);
    const QByteArray rest = seed.mid(1);
    EXPECT_EQ(RunWithSelector(body, selector, rest), std::string());
    if (!checkSeed(selector, rest)) continue;
    for (const QByteArray& input : JunkInputs(rest, ++random, randomInputs)) {
      const std::string broken = RunWithSelector(body, selector, input);
      ASSERT_TRUE(broken.empty()) << broken << "\n" << input.toHex().constData();
    }
  }
}
