#pragma once
// The normal suite's check of a fuzz target's seed folder: it holds exactly the
// seeds the harness makes with the program's writer, byte for byte, so that the
// corpus the fuzzer starts from follows the writer. After a writer changed on
// purpose, run the check once with GPR_WRITE_FUZZ_SEEDS set: it writes the
// folder anew instead (and still checks it).

#include "tests/fuzz/fuzz_seeds.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>

inline void ExpectSeedFolderHolds(const QString& folder, const TFuzzSeeds& seeds) {
  QDir dir(folder);
  if (qEnvironmentVariableIsSet("GPR_WRITE_FUZZ_SEEDS")) {
    ASSERT_TRUE(dir.removeRecursively() || !dir.exists());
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
  files.sort();
  ASSERT_EQ(files, names) << folder.toStdString();
  for (const auto& [name, bytes] : seeds) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    EXPECT_TRUE(file.readAll() == bytes) << name.toStdString()
                                         << " is not what the writer writes now (GPR_WRITE_FUZZ_SEEDS=1 writes it anew)";
  }
}
