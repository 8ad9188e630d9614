// The multi-channel container fuzz harness in the normal suite: a data
// container, a settings container and a radar backup's container as the window
// writes them, each read as written and then cut, flipped and mutated, through
// both readers. Every read keeps the window's fields in range and every
// channel's traces inside its blocks, with at most one message.

#include "platform/rtl/streams.h"
#include "platform/ui/dialog_script.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radargram/view2d_form.h"
#include "tests/fuzz/frn_container_fuzz_target.h"
#include "tests/fuzz/fuzz_inputs.h"
#include "tests/fuzz/fuzz_seed_check.h"
#include "tests/radargram/radargram_env.h"
#include "tests/support/ui_test_support.h"
#include "tests/radargram/view2d_form_probe.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstring>

namespace frn_container_fuzz_test {

using frn_container_fuzz::cnBackup;
using frn_container_fuzz::cnData;
using frn_container_fuzz::cnSettings;

constexpr uint8_t kFromFile = 3;  // added to the kind: the file reader

QByteArray ReadAll(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sample j of trace t in channel c.
int32_t SampleOf(int c, int t, int j) { return c * 100000 + t * 100 + j; }

class FrnContainerFuzz : public ::testing::Test {
protected:
  void SetUp() override { env.shell.newCreate = false; }

  // Two channels of 3 and 2 traces, 4 samples each, written as a data container;
  // their speeds set apart for the settings containers.
  TView2DForm* Writer() {
    TView2DForm* w = env.Create(2);
    for (int c = 0; c < 2; ++c) {
      FillRawSums(*w->GetView2DByIndx(c), 3 - c, 4, [c](int t, int j) { return SampleOf(c, t, j); });
      w->GetView2DByIndx(c)->Settings()->SetSpeedLight(60 + 20 * c);
    }
    TView2DFormProbe::MasterChannal(*w) = 1;
    return w;
  }
  QString Path(const char* name) const { return env.dir.path() + u'/' + QString::fromLatin1(name); }

  TRadargramEnv env;
};

TEST_F(FrnContainerFuzz, WrittenContainersReadWholeAndDamagedOnesSafely) {
  TView2DForm* writer = Writer();
  ASSERT_TRUE(writer->WriteToFileToFRNChannals(Path("w.frn")));
  ASSERT_TRUE(writer->SaveBSTT(Path("w.bstt")));
  const QByteArray data = ReadAll(Path("w.frn"));
  const QByteArray settings = ReadAll(Path("w.bstt"));
  const QByteArray backup = QByteArray("\xA5\x5A") + settings;
  TView2DForm* reader = env.Create(5);
  TView2DForm* again = env.Create(5);
  auto read = [reader, again](const uint8_t* d, size_t n) {
    return frn_container_fuzz::ReadContainerOnce(*reader, *again, d, n);
  };

  struct TCase {
    const char* what;
    uint8_t kind;
    QByteArray bytes;
  };
  const TCase cases[] = {{"data", cnData, data}, {"settings", cnSettings, settings}, {"backup", cnBackup, backup}};
  for (const TCase& c : cases)
    for (uint8_t reader2 : {uint8_t{0}, kFromFile}) {
      SCOPED_TRACE(std::string(c.what) + (reader2 ? " from a file" : " from a stream"));
      TDialogScript::Reset();
      ASSERT_EQ(RunWithSelector(read, static_cast<uint8_t>(c.kind + reader2), c.bytes), "");
      EXPECT_TRUE(TDialogScript::Shown().empty());
      // What the window holds is what was written.
      for (int ch = 0; ch < 2; ++ch) {
        const T2Dview& view = *reader->GetView2DByIndx(ch);
        EXPECT_EQ(view.Settings()->GetSpeedLight(), 60 + 20 * ch) << ch;
        if (c.kind != cnData) continue;
        ASSERT_EQ(view.NumTraces(), 3 - ch);
        std::vector<int32_t> expected;
        for (int t = 0; t < 3 - ch; ++t)
          for (int j = 0; j < 4; ++j) expected.push_back(SampleOf(ch, t, j));
        EXPECT_EQ(std::vector<int32_t>(view.RawData.Data(), view.RawData.Data() + expected.size()), expected);
      }
      if (c.kind == cnData) {
        EXPECT_EQ(TView2DFormProbe::MasterChannal(*reader), 1);
      }
    }

  TUnexpectedDialogRecorder messages;  // damaged records show their message
  uint32_t seed = 9100;
  for (const TCase& c : cases) {
    // The file reader opens the file and hands its stream on: the stream reader
    // meets every damage, the file reader a share of it.
    int n = 0;
    for (const QByteArray& input : JunkInputs(c.bytes, ++seed, 60)) {
      const uint8_t reader2 = ++n % 8 == 0 ? kFromFile : 0;
      TDialogScript::Reset();
      const std::string broken = RunWithSelector(read, static_cast<uint8_t>(c.kind + reader2), input);
      ASSERT_TRUE(broken.empty()) << c.what << (reader2 ? " from a file: " : " from a stream: ") << broken << "\n"
                                  << input.toHex().constData();
    }
  }
}

// Channels of a newer record version than the reader knows, or a channel
// whose header holds bytes unknown to its version, and bytes behind them: the
// harness's guarantee of one message for one container holds, and the window
// holds part of its file.
TEST_F(FrnContainerFuzz, AContainerOfRecordsReadInPartWithBytesBehindGivesOneMessage) {
  TView2DForm* writer = Writer();
  ASSERT_TRUE(writer->WriteToFileToFRNChannals(Path("w.frn")));
  const QByteArray written = ReadAll(Path("w.frn"));
  const qsizetype first = written.indexOf("WGPR");
  const qsizetype second = written.indexOf("WGPR", first + 4);
  ASSERT_GT(second, first);
  QByteArray newer = written;
  for (const qsizetype record : {first, second}) {
    ASSERT_EQ(static_cast<uint8_t>(newer[record + 12]), 42);
    newer[record + 12] = '\x2B';  // 43
  }
  // Six bytes behind the fields of the last record's header: its two ends and
  // the container's end move behind them.
  QByteArray unknown = written;
  uint32_t ends[3] = {};
  std::memcpy(ends, unknown.constData() + second + 4, 8);
  std::memcpy(ends + 2, unknown.constData() + 5, 4);
  unknown.insert(ends[1], QByteArray(6, '\x5A'));
  for (uint32_t& end : ends) end += 6;
  std::memcpy(unknown.data() + second + 4, ends, 8);
  std::memcpy(unknown.data() + 5, ends + 2, 4);
  for (const QByteArray& records : {newer, unknown})
    for (const QByteArray& input : {records, records + QByteArray("behind")}) {
      TView2DForm* reader = env.Create(5);
      TView2DForm* again = env.Create(5);
      auto read = [reader, again](const uint8_t* d, size_t n) {
        return frn_container_fuzz::ReadContainerOnce(*reader, *again, d, n);
      };
      for (uint8_t reader2 : {uint8_t{0}, kFromFile}) {
        SCOPED_TRACE(std::string(records == newer ? "newer records" : "header bytes unknown") +
                     (input.size() > records.size() ? ", bytes behind" : ", no bytes behind") +
                     (reader2 ? ", from a file" : ", from a stream"));
        TUnexpectedDialogRecorder messages;
        TDialogScript::Reset();
        EXPECT_EQ(RunWithSelector(read, static_cast<uint8_t>(cnData + reader2), input), "");
        EXPECT_EQ(TDialogScript::Shown().size(), 1u);
        TDialogScript::Reset();
        TMemoryStream stream(input);
        EXPECT_FALSE(reader->ReadFrnDataChannels(Path("w.frn"), stream)) << "the window holds part of its file";
        EXPECT_EQ(reader->GetCountChannalWithData(), 2);
      }
    }
}

// The seed built from the layout lies beside the window's in the target's
// folder; it is read whole without a message, written back, read whole again
// and written to the same bytes (junk is made from the window's containers
// above).
TEST_F(FrnContainerFuzz, TheLayoutSeedReadsWholeAndWritesBackTheSame) {
  ExpectSeedFolderHolds(QStringLiteral(GPR_FUZZ_SEEDS "/frn_container"), frn_container_fuzz::LayoutSeeds(),
                        /*amongOthers=*/true);
  TView2DForm* reader = env.Create(5);
  TView2DForm* again = env.Create(5);
  TUnexpectedDialogRecorder messages;
  const auto read = [reader, again](const uint8_t* d, size_t n) {
    TDialogScript::Reset();
    return frn_container_fuzz::ReadContainerOnce(*reader, *again, d, n);
  };
  ExpectSeedsAndTheirJunkKeepTheGuarantees(read, frn_container_fuzz::LayoutSeeds(), 0xF2A0u, 0,
                                           [&](uint8_t selector, const QByteArray& bytes) {
                                             EXPECT_EQ(RunWithSelector(read, selector, bytes), "");
                                             EXPECT_TRUE(TDialogScript::Shown().empty()) << "read whole";
                                             EXPECT_EQ(reader->GetCountChannalWithData(), 2);
                                             return false;
                                           });
}

TEST_F(FrnContainerFuzz, ADamagedRecordKeepsTheChannelsBeforeIt) {
  TView2DForm* writer = Writer();
  ASSERT_TRUE(writer->WriteToFileToFRNChannals(Path("w.frn")));
  QByteArray bytes = ReadAll(Path("w.frn"));
  // The second record's magic, found behind the first's.
  const qsizetype second = bytes.indexOf("WGPR", bytes.indexOf("WGPR") + 4);
  ASSERT_GT(second, 0);
  bytes[second + 12] = '\x05';  // a version no reader knows: that record is refused

  TView2DForm* reader = env.Create(5);
  TMemoryStream stream(bytes);
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(IDCANCEL);
  reader->ReadFromStreamToFRNChannals(Path("w.frn"), stream);
  // Told, naming the file and the channel.
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text, "File is destroyed or format is not correct: the record of channel 1 of "
                                            "file \"" + Path("w.frn") +
                                                "\" has header version 5; this program reads versions 32 to 42.");
  ASSERT_EQ(reader->GetView2DByIndx(0)->NumTraces(), 3);
  EXPECT_EQ(reader->GetView2DByIndx(0)->RawData.Data()[11], SampleOf(0, 2, 3));
  EXPECT_EQ(reader->GetView2DByIndx(1)->NumTraces(), 0);
  EXPECT_EQ(reader->GetCountChannalWithData(), 1);
}

}  // namespace frn_container_fuzz_test
