// The channel exports without a window: the SEG-Y layout (field by field, the
// GPS positions and the channels it refuses), the text export and the GPS
// companion line by line, and segyio reading our SEG-Y file as we wrote it.

#include "acquisition/channel_export.h"

#include "platform/rtl/file_guard.h"
#include "platform/rtl/replacing_file.h"
#include "profiledata/nmea.h"
#include "tests/platform/stream_reader.h"
#include "tests/profiledata/segyio_fixtures.h"
#include "tests/support/patience.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace channel_export_test {

using segyio_fixtures::kPython;
using segyio_fixtures::SegyioAvailable;

// Writes small channels built in memory into a temporary folder and compares the resulting bytes,
// or what segyio reads from them, with values worked out from the same channel. The samples follow
// a formula, so a misplaced offset or a swapped byte shows as a wrong number. The vector owns what
// the channel's Samples pointer refers to: the two must stay together, and resizing the vector
// after the pointer is set would leave it dangling. One test runs an export on a second thread
// into a named pipe and steers it through process-wide signal state, which it puts back before its
// next case.
struct TChannelData {
  std::vector<int32_t> samples;
  TExportChannel channel;
};

// traces x longTrace samples, sample s of trace t = t * 1000 - s (negative ones too).
TChannelData Channel(int64_t traces, int32_t longTrace) {
  // Channel(2, 3) gives 0, -7, -14 and then 1000, 993, 986: trace and sample can both be told from
  // a value, and negative samples test the sign.
  TChannelData data;
  data.samples.resize(static_cast<size_t>(traces * longTrace));
  for (int64_t t = 0; t < traces; ++t)
    for (int32_t s = 0; s < longTrace; ++s)
      data.samples[static_cast<size_t>(t * longTrace + s)] = static_cast<int32_t>(t * 1000 - s * 7);
  TExportChannel& c = data.channel;
  c.FileName = QStringLiteral("/data/line_7.dezo");
  c.LongTrace = longTrace;
  c.Stacking = 4;
  c.SpanWidth = 100;
  c.SpeedLight = 100;
  c.SpanDepth = QStringLiteral("5.00");
  c.StepDistance = 25;
  c.Traces = traces;
  // Points into the vector's own buffer. Returning the struct by value keeps that buffer, whereas
  // a copy of the struct would still point at the samples of the one it was copied from.
  c.Samples = data.samples.data();
  c.SampleCount = static_cast<int64_t>(data.samples.size());
  return data;
}

// A file that cannot be opened reads as empty, so a test that needs to tell a missing file from an
// empty one has to ask for its existence.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// Reads a signed big-endian field of 2 or 4 bytes. The narrowing at the end brings the sign back:
// the bytes FC 18 give 0xFC18, which as int16_t is -1000.
int64_t BE(const QByteArray& bytes, int64_t at, int size) {
  uint32_t v = 0;
  // The cast to uint8_t comes before the OR: where char is signed, a byte from 0x80 up would
  // otherwise be widened with ones and overwrite the bytes already shifted in.
  for (int i = 0; i < size; ++i) v = (v << 8) | static_cast<uint8_t>(bytes.at(static_cast<qsizetype>(at + i)));
  return size == 2 ? static_cast<int16_t>(v) : static_cast<int32_t>(v);
}

// Trace and offset count from 0. The traces start after 3200 bytes of text header and 400 of
// binary header, and each takes 240 header bytes plus 4 per sample: with 512 samples trace 1
// starts at 3600 + 2288 = 5888. Offset 240 + 4 * s is sample s.
int64_t TraceField(const QByteArray& bytes, int64_t trace, int32_t longTrace, int64_t offset, int size) {
  return BE(bytes, 3600 + trace * (240 + 4 * int64_t{longTrace}) + offset, size);
}

const QString kGga1 = QStringLiteral("$GPGGA,120000.00,5030.50000,N,03015.25000,E,1,08,0.9,100.0,M,,M,,*00");
const QString kGga2 = QStringLiteral("$GPGGA,120001.00,5030.51000,N,03015.26000,E,1,08,0.9,100.0,M,,M,,*00");
// South and west, unlike the two before it, so that a lost sign shows in the positions.
const QString kGga3 = QStringLiteral("$GPGGA,120002.00,3330.00000,S,07000.50000,W,1,08,0.9,100.0,M,,M,,*00");

// Expected positions come from the parser itself, so comparisons made with them test which trace
// gets which fix. The parsing is pinned separately, by the plain numbers for kGga1 in the GPS
// test.
std::pair<int32_t, int32_t> Ms(const QString& sentence) {
  int32_t lat = 0, lon = 0;
  QString text;
  EXPECT_TRUE(NmeaToLatLonMs(sentence, lat, lon, text)) << sentence.toStdString();
  return {lat, lon};
}

TEST(SegYExport, TheHeadersTracesAndSamplesOfTheLayout) {
  QTemporaryDir dir;
  TChannelData data = Channel(200, 512);
  const QString path = dir.filePath(QStringLiteral("a.seg"));
  QString error;
  ASSERT_TRUE(WriteSegYFile(data.channel, path, &error)) << error.toStdString();
  const QByteArray bytes = ReadAll(path);
  // 3600 + 200 * (240 + 4 * 512) = 461200: no padding between the traces and nothing after the
  // last.
  ASSERT_EQ(bytes.size(), 461200);
  EXPECT_EQ(bytes.left(3200), QByteArray(3200, '\0'));
  EXPECT_EQ(BE(bytes, 3212, 2), 200);
  EXPECT_EQ(BE(bytes, 3216, 2), 195);  // 100 ns over 512 samples: 195.3 ps
  EXPECT_EQ(BE(bytes, 3220, 2), 512);
  // Format code 2 is the 4-byte integer, which lets the samples be compared exactly, without a
  // conversion to floating point.
  EXPECT_EQ(BE(bytes, 3224, 2), 2);
  EXPECT_EQ(BE(bytes, 3254, 2), 1);
  // The first two traces and the last: a wrong trace stride shows at trace 1 already, and a drift
  // over the file at trace 199.
  for (int64_t t : {0, 1, 199}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(TraceField(bytes, t, 512, 0, 4), t + 1);
    EXPECT_EQ(TraceField(bytes, t, 512, 28, 2), 9);
    // A negative scalar is a divisor for the coordinates: the 25 stored for trace 1 is read as
    // 0.025.
    EXPECT_EQ(TraceField(bytes, t, 512, 70, 2), -1000);
    EXPECT_EQ(TraceField(bytes, t, 512, 72, 4), t * 25);
    EXPECT_EQ(TraceField(bytes, t, 512, 76, 4), 0);
    EXPECT_EQ(TraceField(bytes, t, 512, 80, 4), t * 25);
    EXPECT_EQ(TraceField(bytes, t, 512, 84, 4), 0);
    // Unit 1 marks the coordinates as lengths; a channel with GPS positions has 2 here.
    EXPECT_EQ(TraceField(bytes, t, 512, 88, 2), 1);
    EXPECT_EQ(TraceField(bytes, t, 512, 114, 2), 512);
    EXPECT_EQ(TraceField(bytes, t, 512, 116, 2), 195);
    for (int32_t s : {0, 1, 511}) EXPECT_EQ(TraceField(bytes, t, 512, 240 + 4 * s, 4), t * 1000 - s * 7) << s;
  }
}

TEST(SegYExport, IntervalIsRoundedHalfToEvenPicoseconds) {
  // The width in ns times 1000, divided by the samples per trace: 100 * 1000 / 512 = 195.3,
  // rounded to 195.
  EXPECT_EQ(SegYIntervalPs(100, 512), 195);
  EXPECT_EQ(SegYIntervalPs(0.5, 1), 500);
  // With the next line this tells half-to-even from rounding half up: 2.5 goes down to 2 and 3.5
  // up to 4, where half up would give 3 and 4.
  EXPECT_EQ(SegYIntervalPs(2.5, 1000), 2);  // 2.5 ps
  EXPECT_EQ(SegYIntervalPs(3.5, 1000), 4);
  // No samples per trace gives -1 in place of a division by zero.
  EXPECT_EQ(SegYIntervalPs(100, 0), -1);
}

TEST(SegYExport, GpsFromTwoEntriesOnwardWithEarlierAndMissingTracesFilled) {
  TChannelData data = Channel(6, 4);
  // One entry: no GPS, the positions stay lengths.
  data.channel.NMEIStrings = {QStringLiteral("2=") + kGga1};
  // An empty result is how SegYPositions says that there is no GPS; the writer then stores
  // distances.
  EXPECT_TRUE(SegYPositions(data.channel).empty());
  // Entries for traces 3, 4 and 6 (counted from 1), out of order in the list.
  data.channel.NMEIStrings = {QStringLiteral("6=") + kGga3, QStringLiteral("3=") + kGga1,
                              QStringLiteral("4=") + kGga2};
  const auto positions = SegYPositions(data.channel);
  // Traces 1 and 2 lie before the first entry and take that of trace 3, trace 5 keeps that of
  // trace 4, and trace 6 has its own. The entry for 6 stands first in the list, so the order has
  // to come from the trace numbers.
  const std::vector<std::pair<int32_t, int32_t>> expected{Ms(kGga1), Ms(kGga1), Ms(kGga1),
                                                          Ms(kGga2), Ms(kGga2), Ms(kGga3)};
  EXPECT_EQ(positions, expected);
  // 5030.5 is 50 degrees 30.5 minutes, or 3030.5 minutes; times 60000 that is 181830000 ms of arc.
  // Likewise 3015.25 gives 1815.25 minutes and 108915000 ms.
  EXPECT_EQ(Ms(kGga1), std::make_pair(181830000, 108915000));
  EXPECT_LT(Ms(kGga3).first, 0);
  EXPECT_LT(Ms(kGga3).second, 0);
  // A receiver without a fix (quality 0, no coordinates) gives no position:
  // the traces before the first fix take it, one after a fix keeps it, never
  // the equator's zero meridian.
  const QString noFix = QStringLiteral("$GPGGA,120000.000,,,,,0,00,99.99,,M,,M,,*48");
  data.channel.NMEIStrings = {QStringLiteral("1=") + noFix, QStringLiteral("2=") + noFix,
                              QStringLiteral("3=") + kGga1, QStringLiteral("4=") + noFix,
                              QStringLiteral("5=") + kGga2, QStringLiteral("6=") + noFix};
  EXPECT_EQ(SegYPositions(data.channel), (std::vector<std::pair<int32_t, int32_t>>{
                                             Ms(kGga1), Ms(kGga1), Ms(kGga1), Ms(kGga1), Ms(kGga2), Ms(kGga2)}));
  // Lines that hold no fix at all: no positions, the traces at their distances.
  data.channel.NMEIStrings = {QStringLiteral("1=") + noFix, QStringLiteral("4=") + noFix};
  // Two entries would be enough by count, so it is the lack of a fix that leaves the result empty
  // here.
  EXPECT_TRUE(SegYPositions(data.channel).empty());
  {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("n.seg"));
    ASSERT_TRUE(WriteSegYFile(data.channel, path, nullptr));
    const QByteArray bytes = ReadAll(path);
    for (int64_t t = 0; t < 6; ++t) {
      SCOPED_TRACE(t);
      EXPECT_EQ(TraceField(bytes, t, 4, 88, 2), 1);
      EXPECT_EQ(TraceField(bytes, t, 4, 72, 4), t * 25);
      EXPECT_EQ(TraceField(bytes, t, 4, 76, 4), 0);
    }
  }
  // The first list again, since the lists without a fix replaced it; `expected` above belongs to
  // this one.
  data.channel.NMEIStrings = {QStringLiteral("6=") + kGga3, QStringLiteral("3=") + kGga1,
                              QStringLiteral("4=") + kGga2};

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("g.seg"));
  ASSERT_TRUE(WriteSegYFile(data.channel, path, nullptr));
  const QByteArray bytes = ReadAll(path);
  for (int64_t t = 0; t < 6; ++t) {
    SCOPED_TRACE(t);
    // Unit 2 is seconds of arc. With the scalar of -1000 the stored milliseconds read as seconds:
    // 181830000 becomes 181830.
    EXPECT_EQ(TraceField(bytes, t, 4, 88, 2), 2);
    EXPECT_EQ(TraceField(bytes, t, 4, 72, 4), expected[static_cast<size_t>(t)].first);
    EXPECT_EQ(TraceField(bytes, t, 4, 76, 4), expected[static_cast<size_t>(t)].second);
    EXPECT_EQ(TraceField(bytes, t, 4, 80, 4), t * 25);  // the group keeps the distance
  }
}

TEST(SegYExport, AChannelTheFieldsCannotHoldIsRefusedAndNothingWritten) {
  QTemporaryDir dir;
  struct TCase {
    const char* what;
    int64_t traces;
    int32_t longTrace;
    double spanWidth;
    const char* message;
  };
  // Each row breaks one rule and keeps within the other limits, so the message can only come from
  // that rule: 65536 traces of 4 samples have an interval of 25000 ps, and 32768 samples over
  // 100000 ns one of about 3052 ps.
  const TCase cases[] = {
      {"65536 traces", 65536, 4, 100,
       "The channel has 65536 traces; a SEG-Y file holds at most 65535. Nothing was written."},
      {"interval 70000 ps", 3, 1, 70,
       "The sample interval of 70000 ps does not fit a SEG-Y file (at most 32767 ps). Nothing was written."},
      // Read as -32768 ps by the standard's readers.
      {"interval 32768 ps", 3, 1, 32.768,
       "The sample interval of 32768 ps does not fit a SEG-Y file (at most 32767 ps). Nothing was written."},
      {"32768 samples", 2, 32768, 100000,
       "The channel has 32768 samples per trace; a SEG-Y file holds at most 32767. Nothing was written."},
      {"no traces", 0, 4, 100, "The channel holds no samples to export."},
  };
  for (const TCase& c : cases) {
    // The counts are claimed without samples behind them. The refusal therefore has to come from
    // the counts alone, before a sample is read, and a broken limit has to be told ahead of the
    // missing samples.
    TChannelData data = Channel(0, 0);
    data.channel.Traces = c.traces;
    data.channel.LongTrace = c.longTrace;
    data.channel.SpanWidth = c.spanWidth;
    data.channel.Samples = nullptr;
    data.channel.SampleCount = 0;
    const QString path = dir.filePath(QString::fromLatin1(c.what) + QStringLiteral(".seg"));
    QString error;
    EXPECT_FALSE(WriteSegYFile(data.channel, path, &error)) << c.what;
    EXPECT_EQ(error, QString::fromLatin1(c.message)) << c.what;
    EXPECT_FALSE(QFile::exists(path)) << c.what;
  }
  // The largest that fit are written.
  TChannelData edge = Channel(2, 1);
  // One sample per trace makes the interval the whole width: 32.767 ns is 32767 ps, the largest
  // positive value of a signed 16-bit field.
  edge.channel.SpanWidth = 32.767;
  EXPECT_TRUE(WriteSegYFile(edge.channel, dir.filePath(QStringLiteral("edge.seg")), nullptr));
  EXPECT_EQ(BE(ReadAll(dir.filePath(QStringLiteral("edge.seg"))), 3216, 2), 32767);
}

TEST(SegYExport, AShortSampleBlockEndsInZerosAndAFileThatCannotBeMadeFails) {
  QTemporaryDir dir;
  TChannelData data = Channel(2, 3);
  // The default 100 ns over 3 samples would be 33333 ps, which the writer refuses before it gets
  // to the short block.
  data.channel.SpanWidth = 30;  // 10000 ps
  // The buffer still holds 993 and 986 behind the fourth sample, so a writer that went by traces
  // times samples and not by SampleCount would show them where zeros are expected.
  data.channel.SampleCount = 4;  // trace 2 has one sample
  const QString path = dir.filePath(QStringLiteral("s.seg"));
  ASSERT_TRUE(WriteSegYFile(data.channel, path, nullptr));
  const QByteArray bytes = ReadAll(path);
  EXPECT_EQ(TraceField(bytes, 1, 3, 240, 4), 1000);
  EXPECT_EQ(TraceField(bytes, 1, 3, 244, 4), 0);
  EXPECT_EQ(TraceField(bytes, 1, 3, 248, 4), 0);
  QString error;
  EXPECT_FALSE(WriteSegYFile(data.channel, dir.filePath(QStringLiteral("no/such/folder.seg")), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("no/such/folder.seg")));
}

TEST(TextExport, HeaderThenOneLinePerSampleInUtf8WithCrLf) {
  QTemporaryDir dir;
  TChannelData data = Channel(2, 3);
  data.channel.SpanWidth = 12.345;
  const QString path = dir.filePath(QStringLiteral("t.dat"));
  int served = 0;
  ASSERT_TRUE(WriteTextExportFile(data.channel, path, [&served] { ++served; }, nullptr));
  EXPECT_EQ(served, 2);  // once per trace
  // Traces and samples count from 1 in the text. The micro sign is the two bytes C2 B5 in UTF-8;
  // the escape ends at the "s" only because that is no hex digit, so a letter from a to f or a
  // digit there would need a split literal.
  const QByteArray expected = QByteArrayLiteral(
      "Source File=/data/line_7.dezo\r\n"
      "Samples= 3\r\n"
      "Stacking=4\r\n"
      "Window Width=12.35 ns\r\n"
      "Wave Speed=100 m/\xC2\xB5s\r\n"
      "Window Depth=5.00 m\r\n"
      "################\r\n"
      "1\t1\t0\r\n1\t2\t-7\r\n1\t3\t-14\r\n"
      "2\t1\t1000\r\n2\t2\t993\r\n2\t3\t986\r\n");
  EXPECT_EQ(ReadAll(path), expected);
  // Seven header lines and 2 * 3 sample lines.
  EXPECT_EQ(ReadAll(path).count("\r\n"), 13);
}

TEST(TextExport, WidthIsPaddedToFiveAndAnOldFileIsRewritten) {
  QTemporaryDir dir;
  TChannelData data = Channel(1, 1);
  data.channel.SpanWidth = 1.5;
  // "1.50" has four characters and gets one space in front; "12.35" in the test before fills the
  // five.
  EXPECT_EQ(TextExportHeaderLines(data.channel).at(3), QStringLiteral("Window Width= 1.50 ns"));
  const QString path = dir.filePath(QStringLiteral("old.dat"));
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Much longer than the new text, and of a letter the new text does not contain: one x left
    // over would show that the old file was written over without being cut.
    old.write(QByteArray(5000, 'x'));
  }
  NoteReplaceConfirmed(path);  // chosen in the save dialog, which asked
  ASSERT_TRUE(WriteTextExportFile(data.channel, path, {}, nullptr));
  EXPECT_FALSE(ReadAll(path).contains('x'));
  EXPECT_TRUE(ReadAll(path).endsWith("1\t1\t0\r\n"));
}

TEST(GpsCompanion, TheSourceTheTitleAndOneLinePerEntryInListOrder) {
  QTemporaryDir dir;
  TChannelData data = Channel(1, 1);
  // Trace 7 stands before trace 3 on purpose: the companion keeps the order of the list, where
  // SegYPositions goes by trace number.
  data.channel.NMEIStrings = {QStringLiteral("7=") + kGga2, QStringLiteral("3=") + kGga1};
  const QString path = dir.filePath(QStringLiteral("a.gps"));
  ASSERT_TRUE(WriteGpsCompanionFile(data.channel, path, nullptr));
  const QByteArray expected = QByteArrayLiteral("Source File=/data/line_7.dezo\r\n################\r\nTrace No=\tNMEI\r\n") +
                              "7\t" + kGga2.toLatin1() + "\r\n3\t" + kGga1.toLatin1() + "\r\n";
  EXPECT_EQ(ReadAll(path), expected);
  data.channel.NMEIStrings.clear();
  ASSERT_TRUE(WriteGpsCompanionFile(data.channel, path, nullptr));
  // Without entries the three heading lines are still written.
  EXPECT_EQ(ReadAll(path).count("\r\n"), 3);
}

// An export into a named pipe whose reader took a few bytes and stalls, more
// than the pipe holds (a text or a SEG-Y export of a long channel), and a
// termination signal: the export is told as not written within seconds,
// naming the pipe, and the file written with it (the GPS companion, written
// first beside its name) is neither put in place nor left beside.
TEST(TextExport, IntoAPipeWhoseReaderStallsIsToldAsNotWrittenAtASignal) {
  struct TCase {
    const char* Kind;
    std::function<bool(const TExportChannel&, QFile&)> Write;
  };
  const TCase cases[] = {
      {"text", [](const TExportChannel& c, QFile& file) { return WriteTextExportBytes(c, file, {}); }},
      {"SEG-Y", [](const TExportChannel& c, QFile& file) { return WriteSegYBytes(c, file); }},
  };
  constexpr std::chrono::seconds kDeadline{30};  // the wait lasts 3 s after the signal
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Kind);
    QTemporaryDir dir;
    // 200 * 512 samples make 461200 bytes as SEG-Y, and the text takes more than 4 bytes for each
    // sample, so neither export fits into a pipe of the usual 64 KiB.
    const TChannelData data = Channel(200, 512);
    const QString pipe = dir.filePath(QStringLiteral("line.dat"));
    const QString companion = dir.filePath(QStringLiteral("line.gps"));
    const std::unique_ptr<stream_reader::TStreamReader> reader = stream_reader::TStreamReader::NamedPipe(pipe);
    ASSERT_TRUE(reader->Ok());
    QString error;
    // The export blocks in its write, so it needs a thread of its own. It refers to locals of this
    // loop, which have to outlive it, and `error` may be read only after get() has returned.
    std::future<bool> exported = std::async(std::launch::async, [&] {
      return WriteExportFiles({{companion, [&](QFile& file) { return WriteGpsCompanionBytes(data.channel, file); }},
                               {pipe, [&](QFile& file) { return c.Write(data.channel, file); }}},
                              &error);
    });
    // Bytes arriving here prove that the export has opened the pipe and is writing, so the stall
    // that follows is in the middle of the file.
    EXPECT_EQ(reader->Read(16, kDeadline).size(), 16);
    const auto until = std::chrono::steady_clock::now() + kDeadline;
    while (!reader->WriterWaits() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Not ASSERT: the export waiting in the pipe must be let go below.
    EXPECT_TRUE(reader->WriterWaits()) << "the export never filled the pipe";
    // Puts the waits into the state a termination signal brings, without a signal being raised. It
    // has to come after the pipe is full, so that it meets an export already waiting.
    LockWaitsEndForSignal();
    const bool back = exported.wait_for(kDeadline) == std::future_status::ready;
    EXPECT_TRUE(back) << "the export still waits for the pipe's reader";
    // An export still waiting is let go: the reader takes the rest.
    if (!back)
      reader->ReadWhile([&](const QByteArray&) { return exported.wait_for(std::chrono::seconds(0)) != std::future_status::ready; },
                        kDeadline);
    const bool written = exported.get();
    // The state is shared by the process: left on, it would end the waits of the next case and of
    // later tests. It is put back only after get(), when the export no longer depends on it.
    LockWaitsAsBeforeSignal();
    EXPECT_FALSE(written);
    EXPECT_EQ(error.toStdString(),
              ("The file " + pipe + " could not be written.\n\"" + pipe +
               "\" was not written whole: it is no regular file but a named pipe, a socket or a device, and what "
               "reads it took no more before the program ended on a termination signal.")
                  .toStdString());
    // QDir::System is needed for the pipe itself to be listed, and Hidden for a temporary file
    // left under a hidden name.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("line.dat")})
        << "the companion, or a file beside it, is left";
  }
}

// ---- segyio --------------------------------------------------------------------------------

// One line per value: trace count, samples, interval (both headers), then per
// trace: sequence number, scalar, source x, source y, units, then the samples.
constexpr const char* kReadBack = R"(
import sys, segyio
with segyio.open(sys.argv[1], ignore_geometry=True, endian='big') as f:
    out = [f.tracecount, len(f.samples), f.bin[segyio.BinField.Interval], int(f.format)]
    for i in range(f.tracecount):
        h = f.header[i]
        out += [h[segyio.su.tracl], h[segyio.su.scalco], h[segyio.su.sx], h[segyio.su.sy], h[segyio.su.counit],
                h[segyio.su.dt], h[segyio.su.ns]]
        out += [int(v) for v in f.trace[i]]
    print(' '.join(str(v) for v in out))
)";

TEST(SegYExport, SegyioReadsOurFileAsWritten) {
  if (required_tools::Missing(SegyioAvailable(), "segyio (python3-segyio)")) return;
  QTemporaryDir dir;
  TChannelData data = Channel(5, 6);
  data.channel.NMEIStrings = {QStringLiteral("2=") + kGga1, QStringLiteral("4=") + kGga3};
  const QString path = dir.filePath(QStringLiteral("io.seg"));
  ASSERT_TRUE(WriteSegYFile(data.channel, path, nullptr));
  QProcess p;
  p.start(kPython, {QStringLiteral("-c"), QString::fromLatin1(kReadBack), path});
  ASSERT_TRUE(p.waitForFinished(kPatienceMs));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  const QStringList values = QString::fromLatin1(p.readAllStandardOutput()).trimmed().split(u' ');
  // The order follows the script's output: four values for the file, then seven header values and
  // six samples for each trace, 4 + 5 * 13 = 69 in all. The interval is 100000 / 6, rounded to
  // 16667.
  std::vector<int64_t> expected{5, 6, SegYIntervalPs(100, 6), 2};
  const auto positions = SegYPositions(data.channel);
  for (int64_t t = 0; t < 5; ++t) {
    // Entries for traces 2 and 4 make this a GPS channel, hence unit 2: traces 1 to 3 get kGga1,
    // and 4 and 5 get kGga3.
    expected.insert(expected.end(), {t + 1, -1000, positions[static_cast<size_t>(t)].first,
                                     positions[static_cast<size_t>(t)].second, 2, SegYIntervalPs(100, 6), 6});
    for (int s = 0; s < 6; ++s) expected.push_back(data.samples[static_cast<size_t>(t * 6 + s)]);
  }
  // Has to stop the test on a mismatch, as the loop below indexes `values` by the size of
  // `expected`.
  ASSERT_EQ(values.size(), static_cast<qsizetype>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(values[static_cast<qsizetype>(i)].toLongLong(), expected[i]) << i;
}

// The largest interval and trace length a file may hold come back from segyio
// as written, in the binary header and in every trace header.
TEST(SegYExport, SegyioReadsTheLargestIntervalAndTraceLength) {
  if (required_tools::Missing(SegyioAvailable(), "segyio (python3-segyio)")) return;
  QTemporaryDir dir;
  struct TCase {
    const char* what;
    int32_t longTrace;
    double spanWidth;
    int64_t interval;  // ps
  };
  // The widths are multiplied out from the interval wanted: 98.301 ns over 3 samples is 32767 ps,
  // and 3276.7 ns over 32767 samples is 100 ps. Each row takes one field to its limit.
  const TCase cases[] = {{"interval 32767 ps", 3, 32.767 * 3, 32767}, {"32767 samples", 32767, 32767 * 0.1, 100}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TChannelData data = Channel(2, c.longTrace);
    data.channel.SpanWidth = c.spanWidth;
    ASSERT_EQ(SegYIntervalPs(c.spanWidth, c.longTrace), c.interval);
    const QString path = dir.filePath(QStringLiteral("edge.seg"));
    ASSERT_TRUE(WriteSegYFile(data.channel, path, nullptr));
    QProcess p;
    p.start(kPython, {QStringLiteral("-c"), QStringLiteral(R"(
import sys, segyio
with segyio.open(sys.argv[1], ignore_geometry=True, endian='big') as f:
    h = [f.header[i] for i in range(f.tracecount)]
    print(f.tracecount, len(f.samples), f.bin[segyio.BinField.Interval],
          *[v for t in h for v in (t[segyio.su.dt], t[segyio.su.ns])], int(f.trace[1][-1]))
)"),
                      path});
    ASSERT_TRUE(p.waitForFinished(kPatienceMs));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Trace count, samples and interval from the file, then interval and samples for each of the
    // two traces, then the last sample of the second: 1000 - 2 * 7 = 986 in the first case. That
    // sample comes out right only if the reader steps over a whole trace of the written length.
    const QString expected = QStringLiteral("2 %1 %2 %2 %1 %2 %1 %3")
                                 .arg(c.longTrace)
                                 .arg(c.interval)
                                 .arg(data.samples.back());
    EXPECT_EQ(QString::fromLatin1(p.readAllStandardOutput()).trimmed(), expected);
  }
}

}  // namespace channel_export_test
