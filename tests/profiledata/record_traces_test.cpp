// The planning program's save of a channel whose samples it never holds: its
// header goes in front of the raw block the file holds, and only over a block
// of exactly the traces that header describes. What a record on disk holds
// against the channel (the words its messages use), and what the save does
// with a file that holds other traces, or that another program saved since
// the channel was read: one whole record, or nothing.

#include "platform/rtl/replacing_file.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/modal_results.h"
#include "profiledata/markers_data.h"
#include "profiledata/record_traces.h"
#include "tests/acquisition/stderr_capture.h"
#include "tests/profiledata/channel_store_env.h"
#include "tests/profiledata/record_fixture_builders.h"

#include <gtest/gtest.h>

#include <optional>

namespace record_traces_test {

using namespace record_fixtures;

// The record the channel reads: traces -2 .. 2 of 4 samples, no markers.
TRecordFields Read() {
  TRecordFields f;
  f.surface.clear();
  f.objects.clear();
  f.polylines.clear();
  f.longTrace = 4;
  f.minTrace = -2;
  f.maxTrace = 3;
  f.incl.resize(5);
  f.FillRaw();
  return f;
}

// The same traces with other samples, as another program's save of them.
TRecordFields OtherSamples() {
  TRecordFields f = Read();
  for (qsizetype i = 0; i < f.raw.size(); ++i) f.raw[i] = static_cast<char>(f.raw[i] ^ 0x5A);
  f.surface = {{1, QStringLiteral("valve"), 0}};
  return f;
}

TRecordFields Traces(int32_t first, int32_t end, int32_t longTrace) {
  TRecordFields f = Read();
  f.minTrace = first;
  f.maxTrace = end;
  f.longTrace = longTrace;
  f.incl.resize(static_cast<size_t>(end - first));
  f.FillRaw();
  return f;
}

// What the channel read, as the messages name it.
const QString kRead = QStringLiteral("5 traces of 4 samples from trace -2");

// The texts the save shows, written out from what each says.
QString ChangedText(const QString& holds) {
  return QStringLiteral("line.dezo was changed on disk since this program read or saved it (another program saved "
                        "it) and now holds ") +
         holds + QStringLiteral(", where this program read ") + kRead +
         QStringLiteral(".\r\n\r\nThis program holds the profile's settings and markers, not its traces: written "
                        "over the file, they would make a record of two versions. Nothing is written; the changes "
                        "made here stay unsaved. To take what the file holds now, read it into the project again "
                        "(the changes made here are then lost).");
}
QString NotSavedText(const QString& holds) {
  return QStringLiteral("line.dezo is not saved: it holds ") + holds + QStringLiteral(", where this program read ") +
         kRead +
         QStringLiteral(".\r\n\r\nThis program holds the profile's settings and markers, not its traces: written "
                        "over other traces, they would make a record of two versions. Nothing is written; the "
                        "changes made here stay unsaved.");
}
const QString kQuestion = QStringLiteral(
    "line.dezo was changed on disk since this program read or saved it (another program saved it). It holds as many "
    "traces as this program read, of as many samples.\r\n\r\nWrite this program's profile settings, markers and "
    "inclinometer readings over it? The traces stay as the file holds them now, as the other program saved them; "
    "that program's changes to the settings, markers and readings are lost.\r\n\r\nNo leaves the file as it is; "
    "the changes made here stay unsaved.");

// Each kind of record against a channel that read traces -2 .. 2 of 4
// samples: read elsewhere (a copy to be written whole) and in place (where
// what the reader takes only in part would lose the rest).
TEST(RecordTraces, AHeaderGoesOnlyOverExactlyTheTracesItDescribes) {
  TStoreEnv env(/*acquisition=*/false);
  const QString readFile = env.Path(QStringLiteral("read.dezo"));
  WriteFileBytes(readFile, BuildWgpr(Read(), 42));
  T2Dview channel(nullptr);
  ASSERT_TRUE(channel.LoadFromFile(readFile));

  TRecordFields moreInBlock = Read();
  moreInBlock.raw += QByteArray(6, '\x11');
  TRecordFields oneByteMore = Read();
  oneByteMore.raw += QByteArray(1, '\x11');
  TRecordFields narrow = Read();
  narrow.minTrace = 0;
  narrow.maxTrace = 5;
  narrow.FillRaw(2);
  const QString inPart = QStringLiteral("holds a record this program can read only in part, where this program read ") + kRead;
  const struct {
    const char* what;
    QByteArray bytes;
    QString elsewhere, inPlace;  // empty: the header may go over it
  } cases[] = {
      {"the record read", BuildWgpr(Read(), 42), {}, {}},
      {"the same traces with other samples and markers", BuildWgpr(OtherSamples(), 42), {}, {}},
      {"more traces", BuildWgpr(Traces(-2, 5, 4), 42),
       "holds 7 traces of 4 samples from trace -2, where this program read " + kRead,
       "holds 7 traces of 4 samples from trace -2, where this program read " + kRead},
      {"longer traces", BuildWgpr(Traces(-2, 3, 8), 42),
       "holds 5 traces of 8 samples from trace -2, where this program read " + kRead,
       "holds 5 traces of 8 samples from trace -2, where this program read " + kRead},
      {"one trace", BuildWgpr(Traces(-2, -1, 4), 42),
       "holds 1 trace of 4 samples from trace -2, where this program read " + kRead,
       "holds 1 trace of 4 samples from trace -2, where this program read " + kRead},
      {"a block one byte longer than its traces", BuildWgpr(oneByteMore, 42),
       "holds 5 traces of 4 samples from trace -2 and 1 byte more, where this program read " + kRead,
       "holds 5 traces of 4 samples from trace -2 and 1 byte more, where this program read " + kRead},
      {"as many traces from another one", BuildWgpr(Traces(0, 5, 4), 42),
       "holds 5 traces of 4 samples, where this program read " + kRead,
       "holds 5 traces of 4 samples, where this program read " + kRead},
      {"a block longer than its traces", BuildWgpr(moreInBlock, 42),
       "holds 5 traces of 4 samples from trace -2 and 6 bytes more, where this program read " + kRead,
       "holds 5 traces of 4 samples from trace -2 and 6 bytes more, where this program read " + kRead},
      {"bytes behind the record", BuildWgpr(Read(), 42) + QByteArray("appended"), {}, inPart},
      {"a record of a newer version", BuildWgpr(Read(), 43), {}, inPart},
      {"16-bit samples", BuildDezo2(narrow, TOldDezoFields{}, 9, true),
       "holds 5 traces of 4 samples stored in 16 bits, where this program read " + kRead,
       "holds 5 traces of 4 samples stored in 16 bits, where this program read " + kRead},
      {"no record", QByteArray(64, 'x'), "holds no record this program can read, where this program read " + kRead,
       "holds no record this program can read, where this program read " + kRead},
  };
  const QString file = env.Path(QStringLiteral("disk.dezo"));
  TStderrCapture stderrCapture(env.Path(QStringLiteral("stderr.txt")));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(file, c.bytes);
    const TRecordTraces onDisk = ReadFileRecordTraces(file);
    EXPECT_EQ(RecordTracesDiffer(onDisk, channel, /*wholeRecord=*/false), c.elsewhere);
    EXPECT_EQ(RecordTracesDiffer(onDisk, channel, /*wholeRecord=*/true), c.inPlace);
  }
  EXPECT_TRUE(TDialogScript::Shown().empty()) << "the reading is quiet: the save says what it finds";
  EXPECT_EQ(stderrCapture.LinesWith(QStringLiteral("disk.dezo")), QStringList{}) << "not even on standard error";
}

// A channel read from line.dezo and given a marker; the file then replaced
// by another program's save (or, unchanged, holding more than its traces).
// The save asks only where one whole record can be written: this program's
// header over the traces the file holds now. Anywhere else it says what the
// file holds and writes nothing; No leaves the file too.
TEST(RecordTraces, APlanningSaveWritesOneWholeRecordOrNothing) {
  TRecordFields moreInBlock = Read();
  moreInBlock.raw += QByteArray(6, '\x11');
  const struct {
    const char* what;
    QByteArray read;
    std::optional<QByteArray> savedMeanwhile;
    std::optional<int> answer;  // the question's, when asked
    QString told;               // the text shown
    bool written;
  } cases[] = {
      {"more traces saved meanwhile", BuildWgpr(Read(), 42), BuildWgpr(Traces(-2, 5, 4), 42), std::nullopt,
       ChangedText(QStringLiteral("7 traces of 4 samples from trace -2")), false},
      {"a record with bytes behind it saved meanwhile", BuildWgpr(Read(), 42),
       BuildWgpr(Read(), 42) + QByteArray("appended"), std::nullopt,
       ChangedText(QStringLiteral("a record this program can read only in part")), false},
      {"other samples saved meanwhile, No", BuildWgpr(Read(), 42), BuildWgpr(OtherSamples(), 42), mrNo, kQuestion,
       false},
      {"other samples saved meanwhile, Yes", BuildWgpr(Read(), 42), BuildWgpr(OtherSamples(), 42), mrYes, kQuestion,
       true},
      {"a file holding more than its traces, unchanged", BuildWgpr(moreInBlock, 42), std::nullopt, std::nullopt,
       NotSavedText(QStringLiteral("5 traces of 4 samples from trace -2 and 6 bytes more")), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TDialogScript::Reset();
    TStoreEnv env(/*acquisition=*/false);
    const QString file = env.Path(QStringLiteral("line.dezo"));
    WriteFileBytes(file, c.read);
    T2Dview channel(nullptr);
    if (!c.savedMeanwhile) TDialogScript::QueueAnswer(mrOk);
    ASSERT_TRUE(channel.LoadFromFile(file));
    if (!c.savedMeanwhile) {
      // Bytes past the counted traces are told as the file is read.
      std::vector<QString> read;
      for (const TShownDialog& d : TDialogScript::Shown()) read.push_back(d.Text);
      EXPECT_EQ(read, std::vector<QString>{QStringLiteral(
                          "More than counted: the record of file \"") + file +
                      QStringLiteral("\" holds 6 bytes behind its last whole trace that make no trace of 4 samples. "
                                     "Only the counted traces are read; the file is not saved over, so that the rest "
                                     "is kept.")});
      TDialogScript::Reset();
    }
    channel.Settings()->ObjectMarkersArray->Add(0, 0x0000FF, QStringLiteral("pipe"), 2, 1);
    channel.SetNeedForSave(true);
    if (c.savedMeanwhile) {
      const QByteArray& bytes = *c.savedMeanwhile;
      WriteFileReplacing(file, [&](TStream& out) { out.WriteBuffer(bytes.constData(), bytes.size()); });
    }
    const QByteArray before = ReadFileBytes(file);
    TDialogScript::QueueAnswer(c.answer.value_or(mrOk));

    EXPECT_EQ(channel.WriteToFile(file), c.written);
    const std::vector<TShownDialog> shown = TDialogScript::Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Text, c.told);
    EXPECT_EQ(shown[0].Buttons, c.answer ? mbYesNo : TMsgDlgButtons{mbOK}) << "a Yes only where it writes";
    if (c.answer) {
      EXPECT_EQ(shown[0].DefaultResult, mrNo);
    }
    EXPECT_EQ(channel.GetNeedForSave(), !c.written);
    const QByteArray after = ReadFileBytes(file);
    if (!c.written) {
      EXPECT_EQ(after, before) << "the file keeps every byte";
      continue;
    }
    // One record: this program's header (its marker, not the other
    // program's) counting exactly the traces behind it, which are the other
    // program's.
    const TParsedHeader h = ParseWgpr42(after);
    EXPECT_EQ(h.recordEnd, after.size());
    EXPECT_EQ(h.fields.minTrace, -2);
    EXPECT_EQ(h.fields.maxTrace, 3);
    EXPECT_EQ(h.fields.incl.size(), 5u);
    EXPECT_EQ(h.fields.raw, OtherSamples().raw);
    EXPECT_TRUE(h.fields.surface.empty()) << "the other program's marker";
    ASSERT_EQ(h.fields.objects.size(), 1u);
    EXPECT_EQ(h.fields.objects[0].comment, QStringLiteral("pipe"));
  }
}

}  // namespace record_traces_test
