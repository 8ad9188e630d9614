// The trace-block fuzz harness in the normal suite: records written by the
// channel store (alone, and behind the bytes of a container's earlier records)
// and an oldest-format record of 16-bit samples, each read as written and then
// cut, flipped and mutated, in both programs. Every read either refuses the
// record with at most one message or gives a trace range its blocks hold, whose
// samples survive a write and a reload.

#include "platform/ui/dialog_script.h"
#include "tests/fuzz/fuzz_inputs.h"
#include "tests/fuzz/fuzz_seed_check.h"
#include "tests/fuzz/trace_block_fuzz_target.h"
#include "tests/profiledata/channel_store_env.h"
#include "tests/profiledata/record_fixture_builders.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace trace_block_fuzz_test {

using record_fixtures::TRecordFields;
using record_fixtures::TOldDezoFields;

// Harness selector bits: the planning program, the container name, the offset.
constexpr uint8_t kPlanning = 1;
constexpr uint8_t kContainer = 2;
uint8_t At(int64_t offset) { return static_cast<uint8_t>(offset << 2); }

struct TValidCase {
  const char* what;
  uint8_t selector;
  QByteArray bytes;
  int64_t begin;  // where the record starts
  int64_t first;  // the traces it holds
  int64_t end;
  QByteArray samples;  // as the store keeps them, 32 bits each
  // What the read tells, naming the record of "/d/a.frn"; empty: nothing, the
  // channel is all of its file.
  QString told = {};
};

// A channel of traces -2 .. 2, 5 samples each, written as a profile or as a
// container record behind `prefix`.
QByteArray Written(const QString& name, const QByteArray& prefix) {
  TStoreEnv env;
  T2Dview store(nullptr);
  store.Settings()->RestoreLongTrace(5);
  RecordTraces(store, -2, 3);
  store.PackTraces();
  TMemoryStream stream(prefix);
  store.WriteToFileToStream(name, stream, prefix.size());
  return stream.Bytes();
}

// Three traces of 4 16-bit samples; oddByte adds a byte that holds no sample.
QByteArray OldestRecord(QByteArray* samples32, bool oddByte = false) {
  TRecordFields f;
  f.longTrace = 4;
  f.minTrace = 0;
  f.maxTrace = 3;
  f.FillRaw(2);
  if (oddByte) f.raw.append('\x33');
  samples32->clear();
  for (qsizetype i = 0; i + 1 < f.raw.size(); i += 2) {
    int16_t v = 0;
    std::memcpy(&v, f.raw.constData() + i, 2);
    const int32_t wide = v * 64;
    samples32->append(reinterpret_cast<const char*>(&wide), 4);
  }
  return record_fixtures::BuildDezo2(f, TOldDezoFields{}, 9, /*withZ=*/false);
}

std::vector<TValidCase> ValidCases() {
  const QByteArray prefix(23, '\x7E');
  const QByteArray samples = ExpectedRaw(-2, 3, 5);
  QByteArray oldSamples;
  const QByteArray oldest = OldestRecord(&oldSamples);
  const QByteArray oldestOdd = OldestRecord(&oldSamples, /*oddByte=*/true);
  return {
      {"profile", 0, Written(QStringLiteral("/d/a.dezo"), {}), 0, -2, 3, samples},
      {"profile, planning program", kPlanning, Written(QStringLiteral("/d/a.dezo"), {}), 0, -2, 3, samples},
      {"container record", static_cast<uint8_t>(kContainer | At(prefix.size())),
       Written(QStringLiteral("/d/a.frn"), prefix), prefix.size(), -2, 3, samples},
      {"oldest record", 0, oldest, 0, 0, 3, oldSamples},
      // The stream must still end up behind the odd byte, where a container's
      // next record would start. The byte is in no trace: the channel is part
      // of its file.
      {"oldest record with an odd byte", kContainer, oldestOdd, 0, 0, 3, oldSamples,
       "More than counted: the record of file \"/d/a.frn\" holds 1 byte behind its last whole trace that makes no "
       "trace of 4 samples. Only the counted traces are read; the file is not saved over, so that the rest is kept."},
  };
}

TEST(TraceBlockFuzz, ValidRecordsGiveEveryTrace) {
  for (const TValidCase& c : ValidCases()) {
    SCOPED_TRACE(c.what);
    TDialogScript::Reset();
    const int told = c.told.isEmpty() ? 0 : 1;
    if (told) TDialogScript::QueueAnswer(IDOK);
    EXPECT_EQ(RunWithSelector(LoadTraceBlockOnce, c.selector, c.bytes), "");
    EXPECT_EQ(TDialogScript::Shown().size(), static_cast<size_t>(told)) << "the harness's read tells it once";
    TDialogScript::Reset();
    // The same read as the harness's, looked at from outside.
    const bool acquisition = (c.selector & kPlanning) == 0;
    trace_block_fuzz::TTraceBlockEnv env(acquisition);
    T2Dview store(nullptr);
    TMemoryStream stream(c.bytes);
    stream.SetPosition(c.begin);
    const QString name = (c.selector & kContainer) ? QStringLiteral("/d/a.frn") : QStringLiteral("/d/a.dezo");
    if (told) TDialogScript::QueueAnswer(IDOK);
    ASSERT_TRUE(store.LoadFromFileStream(name, stream, c.begin));
    EXPECT_EQ(store.ReadPartOfFile, told == 1);
    EXPECT_EQ(store.MinNumTraces(), c.first);
    EXPECT_EQ(store.MaxNumTraces(), c.end);
    EXPECT_EQ(stream.Position(), c.bytes.size());
    if (acquisition) {
      EXPECT_EQ(trace_block_fuzz::TraceSamples(store), c.samples);
    } else {
      EXPECT_TRUE(store.RawData.Empty());
      EXPECT_EQ(store.SizeDat(), c.samples.size());
    }
    std::vector<QString> shown;
    for (const TShownDialog& d : TDialogScript::Shown()) shown.push_back(d.Text);
    EXPECT_EQ(shown, told ? std::vector<QString>{c.told} : std::vector<QString>{});
  }
}

TEST(TraceBlockFuzz, DamagedRecordsAreRefusedOrReadSafely) {
  TUnexpectedDialogRecorder messages;  // damaged records show their message
  uint32_t seed = 7300;
  for (const TValidCase& c : ValidCases())
    for (const QByteArray& input : JunkInputs(c.bytes, ++seed, 120)) {
      TDialogScript::Reset();
      const std::string broken = RunWithSelector(LoadTraceBlockOnce, c.selector, input);
      ASSERT_TRUE(broken.empty()) << c.what << ": " << broken << "\n" << input.toHex().constData();
    }
}

// The seeds built from the layouts lie beside the channel store's in the
// target's folder; each is read whole without a message, written back, read
// whole again and written to the same bytes, and junk made from each keeps the
// guarantees.
TEST(TraceBlockFuzz, LayoutSeedsReadWholeAndTheirJunkKeepTheGuarantees) {
  ExpectSeedFolderHolds(QStringLiteral(GPR_FUZZ_SEEDS "/trace_block"), trace_block_fuzz::LayoutSeeds(),
                        /*amongOthers=*/true);
  TUnexpectedDialogRecorder messages;
  const auto body = [](const uint8_t* data, size_t size) {
    TDialogScript::Reset();
    return LoadTraceBlockOnce(data, size);
  };
  ExpectSeedsAndTheirJunkKeepTheGuarantees(body, trace_block_fuzz::LayoutSeeds(), 0x7B10u, 60,
                                           [](uint8_t selector, const QByteArray& bytes) {
                                             TDialogScript::Reset();
                                             EXPECT_EQ(RunWithSelector(LoadTraceBlockOnce, selector, bytes), "");
                                             EXPECT_TRUE(TDialogScript::Shown().empty()) << "read whole";
                                             return true;
                                           });
}

}  // namespace trace_block_fuzz_test
