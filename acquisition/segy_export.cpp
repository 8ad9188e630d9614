// The SEG-Y export of one channel and the view of a channel store the exports read.

#include "acquisition/channel_export.h"

#include "platform/rtl/rounding.h"
#include "platform/rtl/sys_utils.h"
#include "profiledata/channel_store.h"
#include "profiledata/nmea.h"
#include "profiledata/setting_data.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <map>
#include <optional>

namespace {

using namespace segy_export;

// Shifts make the byte order independent of the host: 0x1234 is stored as 0x12, 0x34.
void PutBE16(char* at, uint16_t value) {
  at[0] = static_cast<char>(value >> 8);
  at[1] = static_cast<char>(value);
}

void PutBE32(char* at, uint32_t value) {
  at[0] = static_cast<char>(value >> 24);
  at[1] = static_cast<char>(value >> 16);
  at[2] = static_cast<char>(value >> 8);
  at[3] = static_cast<char>(value);
}

// The first sentence of each trace number, by number.
std::map<int64_t, QString> SentencesByTrace(const QStringList& entries) {
  std::map<int64_t, QString> byTrace;
  // An entry reads "trace number=sentence"; blanks around the number are allowed.
  for (const QString& entry : entries) {
    const qsizetype equals = entry.indexOf(u'=');
    // Without an equals sign indexOf gives -1, with nothing before it 0: neither entry has a trace
    // number.
    if (equals <= 0) continue;
    bool ok = false;
    const int64_t trace = entry.left(equals).trimmed().toLongLong(&ok);
    // try_emplace leaves an existing entry alone, so of several sentences for one trace the first
    // stays.
    if (ok) byTrace.try_emplace(trace, entry.mid(equals + 1));
  }
  return byTrace;
}

}  // namespace

// Samples points at the store's own data, so the store must outlive the result and keep its data
// unchanged while an export reads it.
TExportChannel ExportChannelOf(const T2Dview& store) {
  TExportChannel channel;
  const TSettingData& settings = *store.Settings();
  channel.FileName = settings.GetFileName();
  channel.LongTrace = settings.GetLongTrace();
  channel.Stacking = settings.GetStacking();
  channel.SpanWidth = settings.GetSpanWidth();
  channel.SpeedLight = settings.GetSpeedLight();
  channel.SpanDepth = settings.GetSpanDepth();
  channel.StepDistance = settings.GetStepDistance();
  channel.NMEIStrings = settings.NMEIStrings;
  channel.Traces = std::max<int64_t>(store.NumTraces(), 0);
  channel.Samples = store.dezoData.Data();
  // Samples take 4 bytes each: 4000 bytes give a count of 1000.
  channel.SampleCount = store.dezoData.Empty() ? 0 : store.dezoData.Bytes() / 4;
  return channel;
}

// Nanoseconds times 1000 over the number of samples: a span of 100 with 500 samples gives 200 ps.
// A trace length of 0 or less gives -1, which SegYRefusal turns away.
int64_t SegYIntervalPs(double spanWidth, int32_t longTrace) {
  if (longTrace <= 0) return -1;
  return Round(static_cast<long double>(spanWidth) * 1000.0L / longTrace);
}

// Gives either nothing or exactly one position per trace; WriteSegYBytes indexes by trace on the
// strength of that. With fixes at traces 3 and 7 of 10, traces 1 to 6 take the first and 7 to 10
// the second.
std::vector<std::pair<int32_t, int32_t>> SegYPositions(const TExportChannel& channel) {
  std::vector<std::pair<int32_t, int32_t>> positions;
  if (channel.NMEIStrings.size() < 2 || channel.Traces <= 0) return positions;
  const std::map<int64_t, QString> byTrace = SentencesByTrace(channel.NMEIStrings);
  // Traces before the first fix have no earlier position: they take the
  // first one, so a track does not start at the equator's zero meridian. A
  // sentence without a fix (a receiver that has none) is no position: its
  // trace keeps the last one before it. Without any fix the channel has no
  // positions: its traces stand at their distances, never at 0 and 0.
  std::pair<int32_t, int32_t> current{0, 0};
  // The search also sets the starting value: the map is ordered by trace number and any_of stops
  // at the first fix, whose position stays in current.
  const bool anyFix = std::any_of(byTrace.begin(), byTrace.end(), [&current](const auto& entry) {
    QString text;
    return entry.first >= 1 && NmeaToLatLonMs(entry.second, current.first, current.second, text);
  });
  if (!anyFix) return positions;
  positions.reserve(static_cast<size_t>(channel.Traces));
  for (int64_t i = 0; i < channel.Traces; ++i) {
    // The sentences number traces from 1, the loop from 0.
    const auto found = byTrace.find(i + 1);
    if (found != byTrace.end()) {
      // Parsed into a local pair, so a sentence without a fix cannot disturb the position carried
      // along.
      std::pair<int32_t, int32_t> fix;
      QString text;
      if (NmeaToLatLonMs(found->second, fix.first, fix.second, text)) current = fix;
    }
    positions.push_back(current);
  }
  return positions;
}

// An empty text means the channel can be written. These limits are what allows WriteSegYBytes to
// narrow the counts and the interval to 16 bits.
QString SegYRefusal(const TExportChannel& channel) {
  if (channel.LongTrace <= 0 || channel.Traces <= 0) return LoadResString(SExportNoData);
  if (channel.Traces > MaxField) return Format(LoadResString(SSegyTooManyTraces), {channel.Traces});
  if (channel.LongTrace > MaxSignedField) return Format(LoadResString(SSegyTooManySamples), {channel.LongTrace});
  const int64_t interval = SegYIntervalPs(channel.SpanWidth, channel.LongTrace);
  if (interval < 0 || interval > MaxSignedField) return Format(LoadResString(SSegyIntervalTooLarge), {interval});
  return {};
}

bool WriteSegYFile(const TExportChannel& channel, const QString& fileName, QString* error) {
  // Checked before WriteExportFiles is called, so a refused channel does not reach the file
  // writing at all. error may be null.
  const QString refusal = SegYRefusal(channel);
  if (!refusal.isEmpty()) {
    if (error) *error = refusal;
    return false;
  }
  return WriteExportFiles({{fileName, [&](QFile& file) { return WriteSegYBytes(channel, file); }}}, error);
}

// The channel must have passed SegYRefusal: the 16-bit casts drop high bits silently, and an
// interval of 70000 would be written as 4464.
bool WriteSegYBytes(const TExportChannel& channel, QFile& file) {
  const auto interval = static_cast<uint16_t>(SegYIntervalPs(channel.SpanWidth, channel.LongTrace));
  const auto samples = static_cast<uint16_t>(channel.LongTrace);
  QByteArray header(TracesOffset, '\0');
  PutBE16(header.data() + TraceCountOffset, static_cast<uint16_t>(channel.Traces));
  PutBE16(header.data() + IntervalOffset, interval);
  PutBE16(header.data() + SamplesOffset, samples);
  // Format code 2 is the standard's 4-byte two's complement integer, which is how the samples are
  // written below.
  PutBE16(header.data() + FormatOffset, 2);
  PutBE16(header.data() + MeasurementOffset, 1);
  if (file.write(header) != header.size()) return false;

  const std::vector<std::pair<int32_t, int32_t>> positions = SegYPositions(channel);
  const bool gps = !positions.empty();
  const int64_t traceBytes = TraceHeaderBytes + 4 * int64_t{channel.LongTrace};
  // Several traces per write keep the system calls few.
  const int64_t perBlock = std::max<int64_t>(1, (1 << 20) / traceBytes);
  QByteArray block;
  for (int64_t first = 0; first < channel.Traces; first += perBlock) {
    const int64_t count = std::min(perBlock, channel.Traces - first);
    block.resize(static_cast<qsizetype>(count * traceBytes));
    // The block is reused and resize keeps its old bytes; without the fill a short trace would end
    // in samples of the block before.
    block.fill('\0');
    for (int64_t k = 0; k < count; ++k) {
      const int64_t i = first + k;
      char* trace = block.data() + k * traceBytes;
      // Multiplied in 64 bits and then saturated, so a very long profile stops at the 32-bit limit
      // instead of wrapping to negative distances.
      const int32_t x = SaturateToInt32(i * int64_t{channel.StepDistance});
      PutBE32(trace + TraceSequenceOffset, static_cast<uint32_t>(i + 1));
      PutBE16(trace + TraceIdOffset, 9);
      PutBE16(trace + ScalarOffset, static_cast<uint16_t>(CoordinateScalar));
      // With positions the source takes them and the group keeps the distance along the profile;
      // without them both carry the distance. The units field must switch along with this: 2 is
      // seconds of arc, 1 a length.
      PutBE32(trace + SourceXOffset, static_cast<uint32_t>(gps ? positions[static_cast<size_t>(i)].first : x));
      PutBE32(trace + SourceYOffset, static_cast<uint32_t>(gps ? positions[static_cast<size_t>(i)].second : 0));
      PutBE32(trace + GroupXOffset, static_cast<uint32_t>(x));
      PutBE16(trace + UnitsOffset, gps ? 2 : 1);
      PutBE16(trace + TraceSamplesOffset, samples);
      PutBE16(trace + TraceIntervalOffset, interval);
      const int64_t start = i * channel.LongTrace;
      // Covers a store shorter than its trace count promises: of 2500 samples in traces of 1000,
      // the third trace gets 500 and the rest stays zero, and a fourth gets none.
      const int64_t present = channel.Samples ? std::clamp<int64_t>(channel.SampleCount - start, 0, channel.LongTrace) : 0;
      // The byte swap of a whole trace at once (the zeros after a short block stay).
      if (present > 0) qToBigEndian<int32_t>(channel.Samples + start, static_cast<qsizetype>(present), trace + TraceHeaderBytes);
    }
    if (file.write(block) != block.size()) return false;
  }
  return true;
}
