// The engine archives' fuzz harness in the normal suite: its seed files (a
// value sequence, an object list and an item collection) and junk made from
// each. Every guarantee of the harness must hold.

#include "tests/fuzz/engine_archives_fuzz_target.h"
#include "tests/fuzz/fuzz_inputs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace engine_archives_fuzz_test {

TEST(EngineArchivesFuzz, SeedsReadWholeAndJunkKeepsTheGuarantees) {
  const QDir folder(QStringLiteral(ENGINE_ARCHIVES_SEEDS));
  const QStringList seeds = folder.entryList(QDir::Files, QDir::Name);
  ASSERT_EQ(seeds, (QStringList{"object_list_1", "values_0", "xcollection_2"}));
  for (const QString& name : seeds) {
    QFile file(folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    const QByteArray seed = file.readAll();
    ASSERT_GT(seed.size(), 1);
    const uint8_t selector = static_cast<uint8_t>(seed[0]);
    const QByteArray body = seed.mid(1);
    EXPECT_EQ(RunWithSelector(ReadEngineArchiveOnce, selector, body), std::string()) << name.toStdString();

    // The seed itself must read whole, or the junk made from it would test
    // only the first bytes of each reader.
    if (selector == 1) {
      TPersistentObjectList list;
      list.LoadFromString(body);
      EXPECT_EQ(list.Count(), 4);
      EXPECT_EQ(list.SaveToString(), body);
      list.Clean();
    } else if (selector == 2) {
      TXCollection collection(nullptr);
      TMemoryStream stream(body);
      TReader reader(stream);
      collection.ReadFromFiler(reader);
      EXPECT_EQ(collection.Count(), 3);
      EXPECT_EQ(engine_archives_fuzz::WrittenCollection(collection), body);
    }

    for (const QByteArray& input : JunkInputs(body, 0xE3Du + selector, 150)) {
      const std::string broken = RunWithSelector(ReadEngineArchiveOnce, selector, input);
      ASSERT_TRUE(broken.empty()) << name.toStdString() << ": " << broken << "\n" << input.toHex().constData();
    }
  }
}

}  // namespace engine_archives_fuzz_test
