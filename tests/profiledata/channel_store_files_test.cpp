// Profile files of the channel store: a written channel read back by the record
// parser and by a second store, empty channels, the 16-bit readings (headerless
// files and the oldest records), damaged records, the planning program's header
// rewrite, and writes that fail without costing the old file.

#include "platform/rtl/file_guard.h"
#include "platform/rtl/streams.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/modal_results.h"
#include "profiledata/markers_data.h"
#include "profiledata/channel_store_messages.h"
#include "profiledata/record_messages.h"
#include "tests/fuzz/fuzz_spy_stream.h"
#include "tests/profiledata/channel_store_env.h"
#include "tests/profiledata/not_written_texts.h"
#include "tests/profiledata/record_fixture_builders.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace record_fixtures;

std::vector<QString> Shown() {
  std::vector<QString> texts;
  for (const TShownDialog& d : TDialogScript::Shown()) texts.push_back(d.Text);
  return texts;
}

// 16-bit samples i x 37 - 9000 (negative and positive).
QByteArray Samples16(int count) {
  QByteArray bytes;
  for (int i = 0; i < count; ++i) {
    const auto v = static_cast<int16_t>(i * 37 - 9000);
    bytes.append(reinterpret_cast<const char*>(&v), 2);
  }
  return bytes;
}

using namespace not_written_texts;

int32_t Raw(const T2Dview& store, int64_t i) { return store.RawData.Data()[i]; }

TEST(ChannelStoreFiles, ChannelWithNegativeTracesRoundTrips) {
  TStoreEnv env;
  T2Dview store(nullptr);
  TSettingData& s = *store.Settings();
  s.RestoreLongTrace(6);
  s.SetComments(QStringLiteral("Quay wall"));
  RecordTraces(store, -3, 7);
  store.PackTraces();
  s.SurfaceMarkersArray->Add(0, -2, QStringLiteral("pipe"));
  const QString file = env.Path(QStringLiteral("line.dezo"));
  ASSERT_TRUE(store.WriteToFile(file));
  EXPECT_FALSE(store.GetNeedForSave());
  EXPECT_EQ(s.GetFileName(), file);

  const QByteArray bytes = ReadFileBytes(file);
  const TParsedHeader h = ParseWgpr42(bytes);
  EXPECT_EQ(h.fields.minTrace, -3);
  EXPECT_EQ(h.fields.maxTrace, 7);
  EXPECT_EQ(h.recordEnd, bytes.size());
  EXPECT_EQ(h.recordEnd, h.headerEnd + 10u * 6 * 4);
  EXPECT_EQ(h.fields.raw, ExpectedRaw(-3, 7, 6));
  ASSERT_EQ(h.fields.incl.size(), 10u);
  EXPECT_EQ(h.fields.incl[0], (TInclRecord{{-3, -2, -1, 0}})) << "the record of trace -3 leads";
  EXPECT_EQ(h.fields.incl[9], (TInclRecord{{6, 7, 8, 9}}));

  T2Dview loaded(nullptr);
  ASSERT_TRUE(loaded.LoadFromFile(file));
  EXPECT_EQ(loaded.MinNumTraces(), -3);
  EXPECT_EQ(loaded.MaxNumTraces(), 7);
  EXPECT_EQ(loaded.NumTraces(), 10);
  EXPECT_EQ(loaded.SizeDat(), 240);
  EXPECT_EQ(RawBytes(loaded), ExpectedRaw(-3, 7, 6));
  EXPECT_EQ(loaded.dezoData.Bytes(), 240);
  EXPECT_TRUE(loaded.WasOpen);
  EXPECT_TRUE(loaded.HoldsTraces());
  EXPECT_FALSE(loaded.GetNeedForSave());
  const TInclRecord* first = loaded.Settings()->IndexIncl.Entry(-3);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(*first, (TInclRecord{{-3, -2, -1, 0}}));
  ASSERT_EQ(loaded.Settings()->SurfaceMarkersArray->Count(), 1);
  EXPECT_EQ(loaded.Settings()->SurfaceMarkersArray->GetSurfaceMarker(0)->GetComment(), "pipe");
  EXPECT_EQ(loaded.Settings()->GetComments(), "Quay wall");
}

TEST(ChannelStoreFiles, EmptyChannelHasAnEmptyRawBlock) {
  TStoreEnv env;
  T2Dview store(nullptr);
  const QString file = env.Path(QStringLiteral("empty.dezo"));
  ASSERT_TRUE(store.WriteToFile(file));
  const QByteArray bytes = ReadFileBytes(file);
  const TParsedHeader h = ParseWgpr42(bytes);
  EXPECT_EQ(h.recordEnd, h.headerEnd);
  EXPECT_EQ(h.recordEnd, bytes.size());
  EXPECT_EQ(h.fields.minTrace, 0);
  EXPECT_EQ(h.fields.maxTrace, 0);

  T2Dview loaded(nullptr);
  EXPECT_TRUE(loaded.LoadFromFile(file));
  EXPECT_TRUE(loaded.RawData.Empty());
  EXPECT_TRUE(loaded.dezoData.Empty());
  EXPECT_EQ(loaded.NumTraces(), 0);
  EXPECT_EQ(loaded.SizeDat(), 0);
  EXPECT_FALSE(loaded.HoldsTraces());
}

// A record's raw block is taken as far as the record ends and its header
// counts. What lies beyond the counted traces (whole traces, bytes that make
// no whole trace, inclinometer readings stored by their own count) or behind
// the record's end marks the channel as part of its file: a file of one
// record tells it once, naming the record and what lies there (a channel of a
// container gets the text for its container's reader to tell). A record
// written from the channel, in either program, holds the counted traces and
// their readings alone. A block of 4 bytes or fewer is no raw block.
TEST(ChannelStoreFiles, RecordRawBlockIsCutToTheRecordAndToTheHeaderRange) {
  TRecordFields f;
  f.longTrace = 4;
  f.minTrace = -1;
  f.maxTrace = 2;
  f.incl = {{{1, 2, 3, 4}}, {{5, 6, 7, 8}}, {{9, 10, 11, 12}}};
  f.FillRaw();
  const QByteArray record = BuildWgpr(f, 42);
  // The same header over a block of `traces` traces (the counted ones first)
  // and `readings` inclinometer readings.
  const auto beyond = [&](int traces, int readings, const QByteArray& partTrace = {}) {
    TRecordFields more = f;
    more.maxTrace = f.minTrace + traces;
    more.FillRaw();
    more.raw += partTrace;
    more.maxTrace = f.maxTrace;
    more.incl.clear();
    for (int i = 0; i < readings; ++i)
      more.incl.push_back({{static_cast<int16_t>(i), static_cast<int16_t>(-i), 7, static_cast<int16_t>(i * 3)}});
    return more;
  };
  const TRecordFields sixTraces = beyond(6, 6);
  TRecordFields noTraces = f;
  noTraces.raw = QByteArray(4, '\x7F');  // 4 bytes or fewer are no raw block
  noTraces.incl.clear();
  const QString more = "More than counted: @R holds ";
  const QString rest = ". Only the counted traces are read; the file is not saved over, so that the rest is kept.";
  const QString sixAndSix = "6 traces in its raw block where its header counts 3: traces 2 to 4 are not read; and 6 "
                            "inclinometer readings where its header counts 3 traces: the readings of traces 2 to 4 "
                            "are not read";
  struct TCase {
    const char* name;
    QByteArray bytes;
    int channel;         // -1: the file is the record; else the channel of a container
    int64_t sizeDat;     // the bytes of the block taken
    // What the record holds beyond its count, and what a file of one record
    // tells ("@F" for the file, "@R" for the record); empty: nothing.
    QString beyondText;
    QString told;
  };
  const QString newer43 = "Newer format: the record of file \"@F\" has header version 43, and this program knows "
                          "versions up to 42. It is read as version 42, without what the newer version adds; the file "
                          "is not saved over, so that this is kept.";
  const TCase cases[] = {
      {"the counted traces and their readings", record, -1, 48, {}, {}},
      {"bytes behind the record end", record + QByteArray(100, '\x55'), -1, 48, {},
       "File \"@F\" holds 100 more bytes behind the end of its profile record (byte " +
           QString::number(record.size()) +
           "). Only the record is read; the file is not saved over, so that the bytes behind it are kept."},
      {"a block of 4 bytes", BuildWgpr(noTraces, 42), -1, 0, {}, {}},
      {"6 traces and readings where 3 are counted", BuildWgpr(sixTraces, 42), -1, 96, more + sixAndSix + rest,
       more + sixAndSix + rest},
      {"one trace more", BuildWgpr(beyond(4, 3), 42), -1, 64,
       more + "4 traces in its raw block where its header counts 3: trace 2 is not read" + rest,
       more + "4 traces in its raw block where its header counts 3: trace 2 is not read" + rest},
      {"6 bytes behind the last trace", BuildWgpr(beyond(3, 3, QByteArray(6, '\x11')), 42), -1, 54,
       more + "6 bytes behind its last whole trace that make no trace of 4 samples" + rest,
       more + "6 bytes behind its last whole trace that make no trace of 4 samples" + rest},
      {"readings of two traces more", BuildWgpr(beyond(3, 5), 42), -1, 48,
       more + "5 inclinometer readings where its header counts 3 traces: the readings of traces 2 to 3 are not read" +
           rest,
       more + "5 inclinometer readings where its header counts 3 traces: the readings of traces 2 to 3 are not read" +
           rest},
      {"traces beyond and bytes behind the record: told once", BuildWgpr(sixTraces, 42) + QByteArray(9, '\x01'), -1,
       96, more + sixAndSix + rest, more + sixAndSix + rest},
      {"traces beyond in a record of a newer version: told once", NewerRecord(BuildWgpr(sixTraces, 42), 43), -1, 96,
       newer43, newer43},
      {"6 traces and readings as channel 2 of a container", BuildWgpr(sixTraces, 42), 2, 96, more + sixAndSix + rest,
       {}},
  };
  for (const bool acquisition : {true, false}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (acquisition ? "" : ", planning program"));
      TStoreEnv env(acquisition);
      const QString file = env.Path(QStringLiteral("r.dezo"));
      WriteFileBytes(file, c.bytes);
      const QString record = c.channel < 0 ? "the record of file \"" + file + "\""
                                           : "the record of channel 2 of file \"" + file + "\"";
      T2Dview store(nullptr);
      TDialogScript::Reset();
      if (!c.told.isEmpty()) TDialogScript::QueueAnswer(IDOK);
      const std::unique_ptr<TFileStream> stream = OpenFileForReading(file);
      ASSERT_NE(stream, nullptr);
      EXPECT_TRUE(store.LoadFromFileStream(file, *stream, 0, c.channel));
      const bool part = !c.told.isEmpty() || !c.beyondText.isEmpty();
      EXPECT_EQ(store.ReadPartOfFile, part);
      const auto fill = [&](QString text) { return text.replace("@F", file).replace("@R", record); };
      EXPECT_EQ(Shown(), c.told.isEmpty() ? std::vector<QString>{} : std::vector<QString>{fill(c.told)});
      EXPECT_EQ(store.PartOfFileText(RecordSubject(file, c.channel)), fill(c.beyondText));
      const bool traces = c.sizeDat > 0;
      EXPECT_EQ(store.SizeDat(), c.sizeDat);
      EXPECT_EQ(store.MinNumTraces(), traces ? -1 : 0);
      EXPECT_EQ(store.MaxNumTraces(), traces ? 2 : 0);
      if (acquisition && traces) {
        EXPECT_EQ(RawBytes(store).left(f.raw.size()), f.raw) << "the counted traces";
      }
      if (!traces) continue;

      // Written from the channel (the planning program takes the raw block of
      // the file it writes), the record holds the counted traces alone.
      TMemoryStream out;
      const QString written = env.Path(QStringLiteral("w.dezo"));
      if (acquisition) {
        store.WriteToFileToStream(written, out, 0);
      } else {
        uint32_t ends[2] = {};  // the record end and the header end
        std::memcpy(ends, c.bytes.constData() + 4, 8);
        store.WriteToFileToStream(written, out, 0, c.bytes.mid(ends[1], ends[0] - ends[1]));
      }
      const QByteArray bytes = out.Bytes();
      const TParsedHeader h = ParseWgpr42(bytes);
      EXPECT_EQ(h.recordEnd, bytes.size());
      EXPECT_EQ((std::pair{h.fields.minTrace, h.fields.maxTrace}), (std::pair{-1, 2}));
      EXPECT_EQ(h.fields.raw, f.raw);
      EXPECT_EQ(h.fields.incl.size(), 3u) << "a reading for each counted trace";
      WriteFileBytes(written, bytes);
      TDialogScript::Reset();
      T2Dview again(nullptr);
      EXPECT_TRUE(again.LoadFromFile(written));
      EXPECT_FALSE(again.ReadPartOfFile);
      EXPECT_TRUE(Shown().empty());
    }
  }
}

// A record of a newer header version than its format's reader knows is read
// as the newest known, traces and all; a file that is the record is told at
// once, naming the record, its version and the newest known (a channel of a
// container gets the same text for its container's reader to tell), and the
// channel is marked as part of its file, so that no save writes the file over
// without what the newer version adds.
TEST(ChannelStoreFiles, ARecordOfANewerVersionIsReadToldAndMarkedAsPartOfItsFile) {
  TStoreEnv env;
  const TRecordFields f = PlainRecordFields(3);
  const QByteArray wgpr = BuildWgpr(f, 42);
  const QByteArray dezo = BuildDezo16(f, 18, true);
  struct TCase {
    const char* name;
    QByteArray bytes;
    int channel;      // -1: the file is the record; else the channel of a container
    int version;      // stored; 0: a version the reader knows, nothing told
    int newest;
  };
  const TCase cases[] = {
      {"version 43 with fields behind the known ones", NewerRecord(wgpr, 43, "new fields"), -1, 43, 42},
      {"version 255", NewerRecord(wgpr, 255), -1, 255, 42},
      {"version 43 as channel 2 of a container", NewerRecord(wgpr, 43, "new"), 2, 43, 42},
      {"old format version 19 with fields behind", NewerRecord(dezo, 19, "new"), -1, 19, 18},
      {"version 42", wgpr, -1, 0, 42},
      {"old format version 18", dezo, -1, 0, 18},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = env.Path(QStringLiteral("newer.dezo"));
    WriteFileBytes(file, c.bytes);
    T2Dview store(nullptr);
    TDialogScript::Reset();
    if (c.version && c.channel < 0) TDialogScript::QueueAnswer(IDOK);
    const std::unique_ptr<TFileStream> stream = OpenFileForReading(file);
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(store.LoadFromFileStream(file, *stream, 0, c.channel));
    EXPECT_EQ(store.NumTraces(), 3);
    EXPECT_EQ(RawBytes(store), f.raw);
    EXPECT_EQ(store.Settings()->GetVersion(), c.newest);
    EXPECT_EQ(store.ReadPartOfFile, c.version != 0);
    if (c.version == 0) {
      EXPECT_TRUE(Shown().empty());
      continue;
    }
    const QString record = c.channel < 0 ? "the record of file \"" + file + "\""
                                         : "the record of channel 2 of file \"" + file + "\"";
    const QString told = "Newer format: " + record + " has header version " + QString::number(c.version) +
                         ", and this program knows versions up to " + QString::number(c.newest) +
                         ". It is read as version " + QString::number(c.newest) +
                         ", without what the newer version adds; the file is not saved over, so that this is kept.";
    EXPECT_EQ(Shown(), c.channel < 0 ? std::vector<QString>{told} : std::vector<QString>{});
    EXPECT_EQ(store.Settings()->NewerRecordVersionText(RecordSubject(file, c.channel)), told);
    // Read again as a whole file of its known version: nothing is told, and
    // the mark is gone.
    WriteFileBytes(file, c.newest == 42 ? wgpr : dezo);
    TDialogScript::Reset();
    EXPECT_TRUE(store.LoadFromFile(file));
    EXPECT_FALSE(store.ReadPartOfFile);
    EXPECT_TRUE(Shown().empty());
  }
}

// A header holding bytes behind the fields of its version, which no writer of
// that version stores, is read as far as known, traces and all; a file that is
// the record is told at once, naming the record, the bytes and the version (a
// channel of a container gets the text for its container's reader to tell),
// and the channel is marked as part of its file, so that no save writes the
// file over without those bytes.
TEST(ChannelStoreFiles, HeaderBytesUnknownToTheirVersionAreToldAndMarkTheChannelAsPartOfItsFile) {
  TStoreEnv env;
  const TRecordFields f = PlainRecordFields(3);
  TRecordFields old = PlainRecordFields(3, 8);
  old.FillRaw(2);
  struct TCase {
    const char* name;
    QByteArray bytes;
    int channel;  // -1: the file is the record; else the channel of a container
    int bytesUnknown;
    int version;
    QByteArray raw;  // the traces as the store keeps them
  };
  QByteArray wide16;  // the oldest format's 16-bit samples, widened as the store keeps them
  for (qsizetype i = 0; i + 1 < old.raw.size(); i += 2) {
    int16_t v = 0;
    std::memcpy(&v, old.raw.constData() + i, 2);
    const int32_t w = v * 64;
    wide16.append(reinterpret_cast<const char*>(&w), 4);
  }
  const TCase cases[] = {
      {"version 42", NewerRecord(BuildWgpr(f, 42), 42, QByteArray(6, '\x5A')), -1, 6, 42, f.raw},
      {"version 39 in channel 2 of a container", NewerRecord(BuildWgpr(f, 39), 39, "xy"), 2, 2, 39, f.raw},
      {"old format version 17", NewerRecord(BuildDezo16(f, 17, true), 17, "12345678"), -1, 8, 17, f.raw},
      {"oldest format version 9", NewerRecord(BuildDezo2(old, TOldDezoFields{}, 9, true), 9, "abc"), -1, 3, 9, wide16},
      {"one byte", NewerRecord(BuildWgpr(f, 42), 42, "x"), -1, 1, 42, f.raw},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = env.Path(QStringLiteral("unknown.dezo"));
    WriteFileBytes(file, c.bytes);
    T2Dview store(nullptr);
    TDialogScript::Reset();
    if (c.channel < 0) TDialogScript::QueueAnswer(IDOK);
    const std::unique_ptr<TFileStream> stream = OpenFileForReading(file);
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(store.LoadFromFileStream(file, *stream, 0, c.channel));
    EXPECT_EQ(store.NumTraces(), 3);
    EXPECT_EQ(RawBytes(store), c.raw);
    EXPECT_TRUE(store.ReadPartOfFile);
    const QString record = c.channel < 0 ? "the record of file \"" + file + "\""
                                         : "the record of channel 2 of file \"" + file + "\"";
    const QString told =
        c.bytesUnknown == 1
            ? "More than known: the header of " + record + " holds 1 byte behind the fields of its version " +
                  QString::number(c.version) +
                  ", which this program does not know. It is read without it; the file is not saved over, so that "
                  "it is kept."
            : "More than known: the header of " + record + " holds " + QString::number(c.bytesUnknown) +
                  " bytes behind the fields of its version " + QString::number(c.version) +
                  ", which this program does not know. It is read without them; the file is not saved over, so "
                  "that they are kept.";
    EXPECT_EQ(Shown(), c.channel < 0 ? std::vector<QString>{told} : std::vector<QString>{});
    EXPECT_EQ(store.PartOfFileText(RecordSubject(file, c.channel)), told);
  }
}

// A raw block of 4 bytes or fewer holds no trace: the store steps over it, so
// that the read takes every byte of its record and leaves the stream at the
// record's end, as behind any other block.
TEST(ChannelStoreFiles, ARawBlockOfFourBytesOrFewerIsSteppedOver) {
  TStoreEnv env;
  for (int bytes : {1, 4}) {
    SCOPED_TRACE(bytes);
    TRecordFields f = PlainRecordFields(3);
    f.raw = QByteArray(bytes, '\x7F');
    f.incl.clear();
    const QByteArray record = BuildWgpr(f, 42);
    T2Dview store(nullptr);
    TDialogScript::Reset();
    TSpyStream stream(record);
    EXPECT_TRUE(store.LoadFromFileStream(env.Path(QStringLiteral("small.dezo")), stream, 0));
    EXPECT_TRUE(Shown().empty());
    EXPECT_FALSE(store.ReadPartOfFile);
    EXPECT_EQ(store.NumTraces(), 0);
    EXPECT_EQ(stream.Position(), record.size());
    EXPECT_EQ(stream.FirstLeftOut(0, record.size()), record.size());
  }
}

TEST(ChannelStoreFiles, HeaderlessFileIsReadAsWholeTracesOf16BitSamples) {
  struct TCase {
    int bytes;
    int64_t traces;
    int64_t sizeDat;
  };
  // LongTrace 500 of new settings; a part trace is not a trace.
  const TCase cases[] = {{1000, 1, 2000}, {1500, 1, 3000}, {1001, 1, 2000}, {998, 0, 1996}, {4000, 4, 8000}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.bytes);
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(IDCANCEL);
    TStoreEnv env;
    const QByteArray bytes = Samples16(c.bytes / 2) + QByteArray(c.bytes % 2, '\x01');
    const QString file = env.Path(QStringLiteral("noise.bin"));
    WriteFileBytes(file, bytes);
    T2Dview store(nullptr);
    EXPECT_FALSE(store.LoadFromFile(file));
    EXPECT_EQ(Shown(), std::vector<QString>{Format(LoadResString(SRecordFormatNotCorrect), {RecordSubject(file, -1)})});
    EXPECT_EQ(store.Settings()->GetComments(), "Not Valid");
    EXPECT_EQ(store.MinNumTraces(), 0);
    EXPECT_EQ(store.MaxNumTraces(), c.traces);
    EXPECT_EQ(store.SizeDat(), c.sizeDat);
    ASSERT_EQ(store.RawData.Bytes(), c.sizeDat);
    EXPECT_EQ(store.dezoData.Bytes(), c.sizeDat);
    for (int64_t i = 0; i < c.sizeDat / 4; ++i) ASSERT_EQ(Raw(store, i), static_cast<int16_t>(i * 37 - 9000) * 64) << i;
    EXPECT_FALSE(store.GetNeedForSave());
  }
}

TEST(ChannelStoreFiles, OldestRecordsHold16BitSamples) {
  TStoreEnv env;
  TRecordFields f;
  f.longTrace = 8;
  f.minTrace = 0;
  f.maxTrace = 3;
  f.raw = Samples16(3 * 8 + 5);  // three traces and part of a fourth
  TOldDezoFields old;
  const QString file = env.Path(QStringLiteral("old.dezo"));
  WriteFileBytes(file, BuildDezo2(f, old, 9, /*withZ=*/false));
  T2Dview store(nullptr);
  // The part of a fourth trace is in no trace: told, and the channel is part
  // of its file.
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(IDOK);
  ASSERT_TRUE(store.LoadFromFile(file));
  EXPECT_EQ(Shown(), std::vector<QString>{"More than counted: the record of file \"" + file +
                                          "\" holds 10 bytes behind its last whole trace that make no trace of 8 "
                                          "samples. Only the counted traces are read; the file is not saved over, so "
                                          "that the rest is kept."});
  EXPECT_TRUE(store.ReadPartOfFile);
  EXPECT_EQ(store.MinNumTraces(), 0);
  EXPECT_EQ(store.MaxNumTraces(), 3);
  EXPECT_EQ(store.SizeDat(), (3 * 8 + 5) * 4);
  for (int64_t i = 0; i < 3 * 8 + 5; ++i) ASSERT_EQ(Raw(store, i), static_cast<int16_t>(i * 37 - 9000) * 64) << i;
  ASSERT_EQ(store.Settings()->SurfaceMarkersArray->Count(), 2) << "its topography marks become surface markers";
  EXPECT_EQ(store.Settings()->SurfaceMarkersArray->GetSurfaceMarker(0)->GetComment(), "well");
}

// Topography marks become surface markers, numbered where they have no
// title. Writers of version 39 on store none (their markers are surface
// markers already); a record of such a version that holds some keeps them
// all the same, since a save writes none.
TEST(ChannelStoreFiles, TopographyMarksWithoutTitleAreNumbered) {
  for (const uint8_t version : {38, 42}) {
    SCOPED_TRACE(version);
    TStoreEnv env;
    TRecordFields f;
    f.longTrace = 4;
    f.minTrace = 0;
    f.maxTrace = 2;
    f.incl.resize(2);
    f.surface.clear();
    f.FillRaw();
    f.topo = {{QString(), 5, 0, 0}, {QStringLiteral("kerb"), 9, 0, 0}, {QString(), 11, 0, 0}};
    const QString file = env.Path(QStringLiteral("marks.dezo"));
    WriteFileBytes(file, BuildWgpr(f, version));
    T2Dview store(nullptr);
    ASSERT_TRUE(store.LoadFromFile(file));
    const TSurfeMarkersData& markers = *store.Settings()->SurfaceMarkersArray;
    ASSERT_EQ(markers.Count(), 3);
    EXPECT_EQ(markers.GetSurfaceMarker(0)->GetComment(), "Marker0");
    EXPECT_EQ(markers.GetSurfaceMarker(1)->GetComment(), "kerb");
    EXPECT_EQ(markers.GetSurfaceMarker(1)->GetNumTrace(), 9);
    EXPECT_EQ(markers.GetSurfaceMarker(2)->GetComment(), "Marker2");
    EXPECT_EQ(markers.GetSurfaceMarker(2)->GetNumTrace(), 11);
    EXPECT_FALSE(store.GetNeedForSave()) << "reading is no change";
  }
}

TEST(ChannelStoreFiles, DamagedRecordWithKnownMagicIsNotTakenAsSamples) {
  TRecordFields f;
  f.longTrace = 4;
  f.minTrace = 0;
  f.maxTrace = 2;
  f.incl.resize(2);
  f.FillRaw();
  TWgprOffsets at;
  QByteArray badCount = BuildWgpr(f, 42, {}, std::nullopt, std::nullopt, &at);
  const int64_t huge = int64_t{1} << 40;
  std::memcpy(badCount.data() + at.incl, &huge, 8);
  const QByteArray tooLong = BuildDezo16(f, 18, true) + QByteArray(1, '\0');
  struct TCase {
    const char* name;
    QByteArray bytes;
    // How the message starts, for the file.
    std::function<QString(const QString& file)> text;
  };
  const TCase cases[] = {
      {"inclinometer count beyond the header", badCount,
       [](const QString& file) {
         return RecordDestroyedText(RecordSubject(file, -1) + " ends early or holds a value no profile has");
       }},
      {"old file one byte too long", tooLong,
       [&](const QString& file) {
         return Format(LoadResString(SRecordFileSizeNotCorrect),
                       {RecordSubject(file, -1), QString::number(tooLong.size() - 1), QString::number(tooLong.size())});
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(IDCANCEL);
    TStoreEnv env;
    const QString file = env.Path(QStringLiteral("bad.dezo"));
    WriteFileBytes(file, c.bytes);
    T2Dview store(nullptr);
    EXPECT_FALSE(store.LoadFromFile(file));
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_TRUE(Shown()[0].startsWith(c.text(file))) << Shown()[0].toStdString();
    EXPECT_TRUE(store.RawData.Empty());
    EXPECT_EQ(store.SizeDat(), 0);
    EXPECT_EQ(store.NumTraces(), 0);
  }
}

// A file that does not open is told with the file and why, at once (a named
// pipe without a writer would hold a plain open for ever).
TEST(ChannelStoreFiles, AFileThatDoesNotOpenIsReportedWithTheReason) {
  TStoreEnv env;
  const QString absent = env.Path(QStringLiteral("absent.dezo"));
  const QString pipe = env.Path(QStringLiteral("pipe.dezo"));
  const QString folder = env.Path(QStringLiteral("folder.dezo"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
  ASSERT_TRUE(QDir().mkpath(folder));
  const std::pair<QString, QString> cases[] = {
      {absent, QString::fromLocal8Bit(std::strerror(ENOENT))},
      {pipe, QStringLiteral("It is not a regular file (a pipe, a socket or a device).")},
      {folder, QString::fromLocal8Bit(std::strerror(EISDIR))},
  };
  for (const auto& [file, reason] : cases) {
    SCOPED_TRACE(file.toStdString());
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(IDOK);
    T2Dview store(nullptr);
    EXPECT_FALSE(store.LoadFromFile(file));
    EXPECT_EQ(Shown(), std::vector<QString>{QStringLiteral("Cannot open file \"") + file + QStringLiteral("\". ") + reason});
    EXPECT_FALSE(store.WasOpen);
  }
}

// A file without a header is a profile only as long as its 16-bit samples make
// no more whole traces than trace 0 onwards can number (0 .. 500000). Beyond,
// it is refused before any of it is read, naming the file and why.
TEST(ChannelStoreFiles, AHeaderlessFileLargerThanAProfileIsRefused) {
  constexpr int kLongTrace = 4;
  constexpr int64_t kTraceNumbers = 500001;
  constexpr int64_t kLargest = kTraceNumbers * kLongTrace * 2;
  struct TCase {
    int64_t bytes;
    bool taken;
  };
  // The last whole trace, a part trace and an odd byte behind it, one sample more.
  const TCase cases[] = {{kLargest, true}, {kLargest + 2 * kLongTrace - 1, true}, {kLargest + 2 * kLongTrace, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.bytes);
    TDialogScript::Reset();
    TStoreEnv env;
    const QString file = env.Path(QStringLiteral("noise.bin"));
    const QByteArray samples = Samples16(static_cast<int>(c.bytes / 2));
    WriteFileBytes(file, samples + QByteArray(static_cast<qsizetype>(c.bytes % 2), '\x01'));
    T2Dview store(nullptr);
    store.Settings()->RestoreLongTrace(kLongTrace);
    TDialogScript::QueueAnswer(c.taken ? IDCANCEL : IDOK);
    EXPECT_FALSE(store.LoadFromFile(file));
    if (c.taken) {
      EXPECT_EQ(Shown(), std::vector<QString>{Format(LoadResString(SRecordFormatNotCorrect), {RecordSubject(file, -1)})});
      EXPECT_EQ(store.MaxNumTraces(), kTraceNumbers);
      ASSERT_EQ(store.RawData.Bytes(), c.bytes / 2 * 4);
      const int64_t last = kTraceNumbers * kLongTrace - 1;
      EXPECT_EQ(Raw(store, last), static_cast<int16_t>(last * 37 - 9000) * 64);
    } else {
      EXPECT_EQ(Shown(), std::vector<QString>{QStringLiteral("File \"") + file +
                                              QStringLiteral("\" is not a profile: it has no profile header, and its ") +
                                              QString::number(c.bytes) +
                                              QStringLiteral(" bytes are more than 500001 traces of 4 16-bit samples, "
                                                             "the most a profile without a header holds. It is not read.")});
      EXPECT_EQ(store.NumTraces(), 0);
      EXPECT_TRUE(store.RawData.Empty());
      EXPECT_EQ(store.SizeDat(), 0);
    }
  }
}

// Makes a file that this process cannot open for writing: read-only permissions,
// and for root, who ignores them, the immutable attribute. Undone on destruction.
class TUnwritableFile {
public:
  explicit TUnwritableFile(const QString& path) : path_(QFile::encodeName(path)) {
    ::chmod(path_.constData(), 0444);
    if (Writable()) SetImmutable(true);
    unwritable_ = !Writable();
  }
  ~TUnwritableFile() {
    if (immutable_) SetImmutable(false);
    ::chmod(path_.constData(), 0644);
  }
  bool Unwritable() const { return unwritable_; }
  // Why the file did not open for writing, as the system said.
  int Error() const { return error_; }

private:
  bool Writable() {
    const int fd = ::open(path_.constData(), O_WRONLY);
    error_ = fd < 0 ? errno : 0;
    if (fd >= 0) ::close(fd);
    return fd >= 0;
  }
  void SetImmutable(bool on) {
    const int fd = ::open(path_.constData(), O_RDONLY);
    if (fd < 0) return;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0) immutable_ = on;
    }
    ::close(fd);
  }

  QByteArray path_;
  int error_ = 0;
  bool immutable_ = false;
  bool unwritable_ = false;
};

TEST(ChannelStoreFiles, ReadOnlyProfileOpensAndIsNotOverwritten) {
  TStoreEnv env;
  const QString file = env.Path(QStringLiteral("ro.dezo"));
  {
    T2Dview writer(nullptr);
    writer.Settings()->RestoreLongTrace(4);
    RecordTraces(writer, -1, 2);
    writer.PackTraces();
    ASSERT_TRUE(writer.WriteToFile(file));
  }
  const QByteArray before = ReadFileBytes(file);
  TUnwritableFile readOnly(file);
  if (!readOnly.Unwritable()) GTEST_SKIP() << "this file system lets the process write any file";

  T2Dview store(nullptr);
  ASSERT_TRUE(store.LoadFromFile(file));
  EXPECT_EQ(RawBytes(store), ExpectedRaw(-1, 2, 4));
  TDialogScript::QueueAnswer(IDOK);
  EXPECT_FALSE(store.WriteToFile(file));
  EXPECT_EQ(Shown(), std::vector<QString>{NotWritten(file, SystemReason(readOnly.Error()))});
  EXPECT_EQ(ReadFileBytes(file), before);
}

TEST(ChannelStoreFiles, PlanningProgramRewritesTheHeaderAroundTheFilesRawBlock) {
  TRecordFields f;
  f.longTrace = 4;
  f.minTrace = -2;
  f.maxTrace = 3;
  f.incl.resize(5);
  f.FillRaw();
  TStoreEnv env(/*acquisition=*/false);
  const QString file = env.Path(QStringLiteral("plan.dezo"));
  WriteFileBytes(file, BuildWgpr(f, 42));

  T2Dview store(nullptr);
  ASSERT_TRUE(store.LoadFromFile(file));
  EXPECT_TRUE(store.RawData.Empty()) << "the planning program keeps no samples";
  EXPECT_EQ(store.SizeDat(), f.raw.size());
  EXPECT_EQ(store.MinNumTraces(), -2);
  EXPECT_EQ(store.MaxNumTraces(), 3);

  store.Settings()->SetComments(QStringLiteral("renamed line"));
  ASSERT_TRUE(store.WriteToFile(file));
  const QByteArray bytes = ReadFileBytes(file);
  const TParsedHeader h = ParseWgpr42(bytes);
  EXPECT_EQ(h.fields.comments, "renamed line");
  EXPECT_EQ(h.fields.raw, f.raw);
  EXPECT_EQ(h.recordEnd, bytes.size());
  EXPECT_EQ(h.fields.minTrace, -2);
  EXPECT_EQ(h.fields.maxTrace, 3);

  // A file that holds no record, or one whose block lacks the channel's traces,
  // is left alone, and what it holds is told.
  const QByteArray junk = QByteArray(64, 'x');
  WriteFileBytes(file, junk);
  TDialogScript::QueueAnswer(mrOk);
  EXPECT_FALSE(store.WriteToFile(file));
  EXPECT_EQ(ReadFileBytes(file), junk);
  TRecordFields shorter = f;
  shorter.maxTrace = 1;
  shorter.incl.resize(3);
  shorter.FillRaw();
  const QByteArray shortRecord = BuildWgpr(shorter, 42);
  WriteFileBytes(file, shortRecord);
  TDialogScript::QueueAnswer(mrOk);
  EXPECT_FALSE(store.WriteToFile(file));
  EXPECT_EQ(ReadFileBytes(file), shortRecord);
  const std::vector<QString> told = Shown();
  ASSERT_EQ(told.size(), 2u);
  EXPECT_TRUE(told[0].startsWith(QStringLiteral("plan.dezo was changed on disk since this program read or saved it "
                                                "(another program saved it) and now holds no record this program "
                                                "can read, where this program read 5 traces of 4 samples from trace "
                                                "-2.")))
      << told[0].toStdString();
  EXPECT_TRUE(told[1].contains(QStringLiteral("now holds 3 traces of 4 samples from trace -2, where this program read "
                                              "5 traces of 4 samples from trace -2.")))
      << told[1].toStdString();
}

TEST(ChannelStoreFiles, FailedWriteKeepsTheOldFileAndTheChannelsState) {
  TStoreEnv env;
  const QString file = env.Path(QStringLiteral("keep.dezo"));
  {
    T2Dview first(nullptr);
    first.Settings()->RestoreLongTrace(4);
    RecordTraces(first, 0, 2);
    first.PackTraces();
    ASSERT_TRUE(first.WriteToFile(file));
  }
  const QByteArray before = ReadFileBytes(file);

  T2Dview store(nullptr);
  store.Settings()->RestoreLongTrace(100);
  RecordTraces(store, -50, 50);  // 40000 bytes of samples
  store.PackTraces();
  store.SetNeedForSave(true);
  store.Settings()->SetFileName(QStringLiteral("/elsewhere/old.dezo"));
  store.Settings()->SetNeedForSave(true);
  TDialogScript::QueueAnswer(IDOK);
  {
    TFileSizeLimit limit(static_cast<rlim_t>(before.size()) + 1000);
    EXPECT_FALSE(store.WriteToFile(file));
  }
  EXPECT_EQ(Shown(), std::vector<QString>{NotWritten(file, SystemReason(EFBIG))});
  EXPECT_EQ(ReadFileBytes(file), before);
  EXPECT_EQ(QDir(env.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("keep.dezo")})
      << "no temporary file is left behind";
  EXPECT_EQ(store.Settings()->GetFileName(), "/elsewhere/old.dezo");
  EXPECT_TRUE(store.Settings()->GetNeedForSave());
  EXPECT_TRUE(store.GetNeedForSave());

  // The same channel written without the limit replaces the file.
  ASSERT_TRUE(store.WriteToFile(file));
  EXPECT_EQ(ParseWgpr42(ReadFileBytes(file)).fields.raw, ExpectedRaw(-50, 50, 100));
}

TEST(ChannelStoreFiles, WriteIntoAFolderThatCannotExistIsReported) {
  TStoreEnv env;
  const QString notAFolder = env.Path(QStringLiteral("plain.txt"));
  WriteFileBytes(notAFolder, "text");
  const QString file = notAFolder + QStringLiteral("/line.dezo");
  TDialogScript::QueueAnswer(IDOK);
  T2Dview store(nullptr);
  EXPECT_FALSE(store.WriteToFile(file));
  EXPECT_EQ(Shown(), std::vector<QString>{NotCreated(file, SystemReason(ENOTDIR))});
  EXPECT_EQ(ReadFileBytes(notAFolder), "text");
}

TEST(ChannelStoreFiles, ReplacingKeepsLinksAndPermissions) {
  TStoreEnv env;
  const QString target = env.Path(QStringLiteral("target.dezo"));
  const QString link = env.Path(QStringLiteral("link.dezo"));
  WriteFileBytes(target, "old");
  ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
  ASSERT_TRUE(QFile::link(target, link));
  NoteReplaceConfirmed(link);  // chosen in the save dialog, which asked
  T2Dview store(nullptr);
  ASSERT_TRUE(store.WriteToFile(link));
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(ParseWgpr42(ReadFileBytes(target)).fields.minTrace, 0) << "the linked file holds the record";
  const QFile::Permissions modeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                     QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                                     QFile::ExeOther;
  EXPECT_EQ(QFileInfo(target).permissions() & modeBits, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
}

// Another program puts its save under the profile's name between the open
// of the reader's stream and the reader's record of what it read: the channel
// holds the file its stream read, and its next save in place asks about the
// one that came in, which No keeps as it is. Both programs' reader.
TEST(ChannelStoreFiles, AFileRenamedInBetweenTheReadAndItsRecordIsAskedAboutAtTheNextSave) {
  for (const bool acquisition : {true, false}) {
    SCOPED_TRACE(acquisition ? "Talvorn3" : "Vandrel");
    TDialogScript::Reset();
    TStoreEnv env(acquisition);
    const QString file = env.Path(QStringLiteral("line.dezo"));
    const QString theirs = env.Path(QStringLiteral("their save.dezo"));
    for (const auto& [name, first] : {std::pair{file, -1}, std::pair{theirs, 0}}) {
      TRecordFields f;
      f.longTrace = 4;
      f.minTrace = first;
      f.maxTrace = first + 3;
      f.incl.resize(3);
      f.FillRaw();
      WriteFileBytes(name, BuildWgpr(f, 42));
    }
    const QByteArray came = ReadFileBytes(theirs);

    T2Dview store(nullptr);
    {
      TFileStream stream(file, fmOpenRead | fmShareDenyWrite);
      ASSERT_EQ(::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(file).constData()), 0);
      ASSERT_TRUE(store.LoadFromFileStream(file, stream, 0));
    }
    EXPECT_EQ(store.MinNumTraces(), -1) << "the channel holds what its stream read";
    EXPECT_FALSE(FileKnownAsItIs(file));
    store.Settings()->SetComments(QStringLiteral("changed here"));
    // Talvorn3 asks whether to write over it; Vandrel, which writes its header
    // around the file's traces, says they are not the ones it read.
    TDialogScript::QueueAnswer(acquisition ? mrNo : mrOk);
    EXPECT_FALSE(store.WriteToFile(file));
    const std::vector<QString> told = Shown();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("line.dezo was changed on disk since this program read or saved it")))
        << told[0].toStdString();
    EXPECT_EQ(ReadFileBytes(file), came);
  }
}

}  // namespace
