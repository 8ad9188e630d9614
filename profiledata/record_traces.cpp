#include "profiledata/record_traces.h"

#include "platform/rtl/streams.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/message_boxes.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"

#include <algorithm>
#include <exception>

namespace {

// The first record version whose raw block holds 32-bit samples.
constexpr uint8_t FirstWideSampleVersion = 16;
// The channel store takes no traces from a raw block of this many bytes or fewer.
constexpr int64_t SmallestTraceBlock = 4;

int64_t TraceBytes(const TRecordTraces& t) {
  return std::max<int64_t>(0, t.End - t.First) * std::max(0, t.LongTrace) * 4;
}

}  // namespace

TRecordTraces ReadRecordTraces(const QString& fileName, TStream& stream, int64_t streamBeginPos,
                               int containerChannel) {
  TRecordTraces traces;
  const int64_t position = stream.Position();
  try {
    // A channel of its own, so that the header is read exactly as the
    // program reads it (its markers look up their record version there), and
    // nothing of the profile that is saved changes.
    T2Dview reader(nullptr);
    TSettingData& settings = *reader.Settings();
    int64_t recordEnd = stream.Size();
    stream.SetPosition(streamBeginPos);
    {
      // What is wrong with the record is the caller's to say, in the terms
      // of the save it was read for.
      TUnsaidMessages unsaid;
      traces.Read = settings.ReadSetValue(fileName, stream, 0, recordEnd, streamBeginPos, containerChannel);
    }
    if (traces.Read) {
      traces.RecordEnd = recordEnd;
      traces.RawBytes = std::max<int64_t>(0, recordEnd - stream.Position());
      traces.Narrow = settings.GetVersion() < FirstWideSampleVersion;
      traces.InPart = settings.GetHeaderReadInPart() || (containerChannel < 0 && recordEnd < stream.Size());
      traces.LongTrace = settings.GetLongTrace();
      // The reader's rule: a block this small holds no traces, whatever the
      // header's range says.
      if (traces.RawBytes > SmallestTraceBlock) {
        traces.First = settings.GetMinTrace();
        traces.End = settings.GetMaxTrace();
      }
    }
  } catch (const std::exception&) {
    traces = TRecordTraces{};
  }
  stream.SetPosition(position);
  return traces;
}

TRecordTraces ReadFileRecordTraces(const QString& fileName) {
  try {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyNone);
    return ReadRecordTraces(fileName, stream, 0, -1);
  } catch (const std::exception&) {
    return TRecordTraces{};
  }
}

TRecordTraces HeldTraces(const T2Dview& channel) {
  TRecordTraces held;
  held.Read = true;
  held.First = channel.MinNumTraces();
  held.End = channel.MaxNumTraces();
  held.LongTrace = channel.Settings()->GetLongTrace();
  held.RawBytes = TraceBytes(held);
  return held;
}

QString RecordTracesDiffer(const TRecordTraces& onDisk, const T2Dview& channel, bool wholeRecord,
                           int containerChannel, bool copyOfPartRead) {
  const TRecordTraces held = HeldTraces(channel);
  const bool rawBlockAsRead =
      onDisk.RawBytes == TraceBytes(held) || (copyOfPartRead && onDisk.RawBytes > TraceBytes(held));
  const bool same = onDisk.Read && !onDisk.Narrow && !(wholeRecord && onDisk.InPart) &&
                    onDisk.First == held.First && onDisk.End == held.End && onDisk.LongTrace == held.LongTrace &&
                    rawBlockAsRead;
  if (same) return QString();
  TRecordTraces told = onDisk;
  // Bytes behind a record in place are the record's part that is lost; a
  // copy elsewhere is written whole, so there they are no matter.
  if (!wholeRecord) told.InPart = false;
  if (containerChannel >= 0)
    return Format(LoadResString(SRecordTracesHeldAndReadInChannel),
                  {RecordTracesText(told), containerChannel, RecordTracesText(held)});
  return Format(LoadResString(SRecordTracesHeldAndRead), {RecordTracesText(told), RecordTracesText(held)});
}

QString RecordTracesText(const TRecordTraces& traces) {
  if (!traces.Read) return LoadResString(SRecordTracesUnreadable);
  if (traces.InPart) return LoadResString(SRecordTracesInPart);
  const int64_t count = traces.End - traces.First;
  QString text;
  if (count == 1)
    text = traces.First == 0 ? Format(LoadResString(SRecordTraceCount), {traces.LongTrace})
                             : Format(LoadResString(SRecordTraceCountFrom), {traces.LongTrace, traces.First});
  else
    text = traces.First == 0
               ? Format(LoadResString(SRecordTracesCount), {count, traces.LongTrace})
               : Format(LoadResString(SRecordTracesCountFrom), {count, traces.LongTrace, traces.First});
  if (traces.Narrow) return Format(LoadResString(SRecordTracesNarrow), {text});
  const int64_t more = traces.RawBytes - TraceBytes(traces);
  if (more == 1) text = Format(LoadResString(SRecordTracesAndByteMore), {text});
  if (more > 1) text = Format(LoadResString(SRecordTracesAndMore), {text, QString::number(more)});
  return text;
}
