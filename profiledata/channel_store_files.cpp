// T2Dview: reading and writing one channel record (header, then the raw block of
// LongTrace i32 sums per trace).
//
// Loading (LoadFromFileStream):
//   1. No file name: the settings take the default name; nothing is read.
//   2. The header is read (TSettingData::ReadSetValue); record versions before 39
//      had topography marks, which become surface markers.
//   3. Behind a header of version 16 or later, a raw block of more than 4 bytes is
//      taken as the traces of the header's range (kept inside what the block
//      holds). Versions 2..15 store 16-bit samples, taken as in 4.
//   4. A stream that does not start with a known magic is read as headerless
//      16-bit samples, each sign-extended and multiplied by 64, cut into whole
//      traces of the settings' length from trace 0, and marked (ReadPartOfFile)
//      so that no save in place turns the file into a record. A damaged record
//      with a known magic is not: its bytes are no samples. Nor is a stream larger than the
//      trace numbers can hold in whole traces: it is refused, naming the file,
//      before anything of it is read (a file of zeros of many gigabytes would
//      otherwise be read whole and widened to twice its size). Nor is a channel
//      of a multi-channel container: a record there whose magic is damaged is
//      told as such, naming the channel.
//   5. A file of one record that holds more bytes behind the record's end is
//      read and told, and marked (ReadPartOfFile) so that no save in place
//      drops those bytes; so is a record of a newer header version than the
//      reader knows (read as the newest known), in a container too, and a
//      record holding more than the traces its header counts: more whole
//      traces in its raw block, bytes behind the last whole trace, or more
//      inclinometer readings (read as far as counted). A file gives one
//      message; a container's channel is told by the container's reader.
//      A block holding fewer traces than a header of version 36 or later
//      counts is a damaged record (its reader refuses it).
//   6. The store's and the settings' unsaved-changes flags end false.
// The planning program keeps only the size and the trace range of the raw block.

#include "profiledata/channel_store.h"

#include "platform/rtl/file_guard.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/message_boxes.h"
#include "profiledata/channel_store_messages.h"
#include "profiledata/markers_data.h"
#include "profiledata/record_format.h"
#include "profiledata/record_messages.h"
#include "profiledata/record_traces.h"
#include "platform/rtl/replacing_file.h"
#include "profiledata/setting_data.h"
#include "profiledata/topo_data.h"
#include "profiledata/unsaved_changes.h"

#include <QStringList>

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace cr = channel_record;

namespace {

bool KnownMagicAt(TStream& stream, int64_t at) {
  char magic[4] = {};
  stream.SetPosition(at);
  const bool whole = stream.Read(magic, 4) == 4;
  stream.SetPosition(at);
  return whole && (std::memcmp(magic, cr::MagicWgpr, 4) == 0 || std::memcmp(magic, cr::MagicDezo, 4) == 0);
}

// A headerless block of bytes is a profile when its 16-bit samples make no more
// whole traces than trace 0 onwards can number.
bool FitsHeaderlessProfile(int64_t bytes, int64_t longTrace) {
  return longTrace >= 1 && bytes / 2 / longTrace <= cr::TraceEnd;
}

// Whole traces of longTrace samples of bytesPerSample bytes in a block, limited to
// what the trace table can number from 0.
int64_t WholeTraces(int64_t bytes, int64_t longTrace, int64_t bytesPerSample) {
  if (longTrace < 1 || bytes <= 0) return 0;
  return std::min(bytes / (longTrace * bytesPerSample), cr::TraceEnd);
}

}  // namespace

// ---- Loading --------------------------------------------------------------------------

bool T2Dview::LoadFromFile(const QString& fileName) {
  const std::unique_ptr<TFileStream> stream = OpenFileForReading(fileName);
  return stream && LoadFromFileStream(fileName, *stream, 0);
}

bool T2Dview::LoadFromFileStream(const QString& fileName, TStream& stream, int64_t streamBeginPos,
                                 int containerChannel) {
  bool headerRead = false;
  ReadPartOfFile = false;
  TDiskStamp read;  // the file the stream read
  if (fileName.isEmpty()) {
    FSettings->SetFileName(DefaultProfileFileName);
  } else {
    WasOpen = true;
    // Taken before the read: a change while it reads is one since. The file
    // is the one the stream has open, whatever the name leads to by now.
    const auto* file = dynamic_cast<const TFileStream*>(&stream);
    read = file && file->Opened().Exists ? file->Opened() : TDiskStamp::Of(fileName);
    TookFile(fileName, read);
    const bool knownMagic = KnownMagicAt(stream, streamBeginPos);
    const int64_t headerless = stream.Size() - streamBeginPos;
    // A channel of a container is a record or damaged: its bytes are no samples.
    const bool wholeFile = containerChannel < 0;
    if (wholeFile && !knownMagic && !FitsHeaderlessProfile(headerless, FSettings->GetLongTrace())) {
      MessageDlg(Format(LoadResString(SHeaderlessTooLarge), {fileName, QString::number(headerless),
                                                              static_cast<int>(cr::TraceEnd),
                                                              static_cast<int>(FSettings->GetLongTrace())}),
                 mtError, TMsgDlgButtons{mbOK}, 0);
      FNeedForSave = false;
      FSettings->SetNeedForSave(false);
      return false;
    }
    int64_t recordEnd = stream.Size();
    FBeyondCount = {};
    headerRead = FSettings->ReadSetValue(fileName, stream, 0, recordEnd, streamBeginPos, containerChannel);
    // A record of a newer version, or one whose header holds bytes unknown to
    // its version (told by the reader), was read without them.
    ReadPartOfFile = headerRead && FSettings->GetHeaderReadInPart();
    // A file of one record gives one message: what its reader told, else the
    // first of what follows.
    bool told = ReadPartOfFile && wholeFile;
    const QString subject = RecordSubject(fileName, containerChannel);
    try {
      if (headerRead) {
        // Writers of version 39 on keep these marks as surface markers and store
        // none; any a record holds become markers all the same, since a save
        // writes none back.
        TakeTopographyMarks();
        const int64_t left = recordEnd - stream.Position();
        int64_t taken = 0;
        if (FSettings->GetVersion() >= 16) {
          if (left > 4) TakeRawBlock(stream, taken = left);
        } else if (FSettings->GetComments() != u"Not Valid" && left > 4) {
          TakeRawBlock16(stream, taken = left);
        }
        // A block of 4 bytes or fewer holds no trace: stepped over, so that
        // the stream is left at the record's end as behind any other block.
        if (taken == 0 && left > 0 && left <= 4) stream.Seek(left, soCurrent);
        // Traces, a part trace or inclinometer readings beyond the range the
        // header counts (a count lowered by a damage, or a writer that stopped
        // short of its last count) are in no trace of the channel: a save
        // would write the counted ones alone.
        FBeyondCount = BeyondCount(taken, FSettings->GetVersion() >= 16 ? 4 : 2);
        if (FBeyondCount.Any()) {
          ReadPartOfFile = true;
          if (wholeFile && !told) {
            MessageDlg(PartOfFileText(subject), mtWarning, TMsgDlgButtons{mbOK}, 0);
            told = true;
          }
        }
        // A file of one record that goes on behind it (a second record, or
        // bytes a copy appended): a save of the record alone would drop them.
        if (wholeFile && streamBeginPos == 0 && recordEnd < stream.Size()) {
          ReadPartOfFile = true;
          if (!told)
            MessageDlg(Format(LoadResString(SRecordFollowedByBytes),
                              {fileName, QString::number(stream.Size() - recordEnd), QString::number(recordEnd)}),
                       mtWarning, TMsgDlgButtons{mbOK}, 0);
        }
      } else if (wholeFile && !knownMagic && recordEnd <= stream.Size()) {
        // The samples start where the record would have. Such a file is no
        // profile file: written in place, it would become a record of what
        // its bytes were taken for, which nobody chose.
        ReadPartOfFile = true;
        stream.SetPosition(streamBeginPos);
        TakeRawBlock16(stream, recordEnd - streamBeginPos);
      }
    } catch (const std::exception& e) {
      // The block ended early or memory ran out: the channel holds no traces.
      const bool noMemory = dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
      const int64_t at = stream.Position();
      RawData.Reset();
      dezoData.Reset();
      SetSizeDat(0);
      SetMinNumTraces(0);
      SetMaxNumTraces(0);
      const QString why = noMemory ? Format(LoadResString(SRecordNoMemory), {subject, QString::number(recordEnd)})
                                   : Format(LoadResString(SRecordTracesUnread), {subject, QString::number(at)});
      MessageDlg(RecordDestroyedText(why), mtError, TMsgDlgButtons{mbCancel}, 0);
      headerRead = false;
    }
  }
  // Known to the whole program: no window may write the file back over what
  // this one did not read.
  if (ReadPartOfFile) NoteFileHeldInPart(fileName, read);
  FNeedForSave = false;
  FSettings->SetNeedForSave(false);
  return headerRead;
}

T2Dview::TBeyondCount T2Dview::BeyondCount(int64_t bytes, int bytesPerSample) const {
  TBeyondCount beyond;
  beyond.First = FSettings->GetMinTrace();
  beyond.End = FSettings->GetMaxTrace();
  beyond.LongTrace = FSettings->GetLongTrace();
  beyond.Readings = FSettings->GetStoredInclCount();
  // A block of 4 bytes or fewer is no raw block (none is taken from it), and
  // the range of a record with a block always has traces of samples.
  if (bytes > 4 && beyond.LongTrace >= 1) {
    const int64_t traceBytes = int64_t{beyond.LongTrace} * bytesPerSample;
    beyond.BlockTraces = bytes / traceBytes;
    beyond.PartBytes = bytes - beyond.BlockTraces * traceBytes;
  } else {
    beyond.BlockTraces = beyond.End - beyond.First;
  }
  return beyond;
}

QString T2Dview::PartOfFileText(const QString& subject) const {
  if (FSettings->GetHeaderReadInPart()) return FSettings->HeaderReadInPartText(subject);
  const TBeyondCount& b = FBeyondCount;
  if (!b.Any()) return QString();
  const int64_t counted = b.End - b.First;
  QStringList parts;
  // Beyond the range lie the traces End .. First + stored - 1.
  const auto beyond = [&](const TResourceString& one, const TResourceString& several, int64_t stored,
                          const QString& countedText) {
    const int64_t last = b.First + stored - 1;
    if (last == b.End)
      return Format(LoadResString(one), {QString::number(stored), countedText, QString::number(b.End)});
    return Format(LoadResString(several),
                  {QString::number(stored), countedText, QString::number(b.End), QString::number(last)});
  };
  if (b.BlockTraces > counted)
    parts << beyond(SRecordTraceBeyondCount, SRecordTracesBeyondCount, b.BlockTraces, QString::number(counted));
  if (b.PartBytes == 1) parts << Format(LoadResString(SRecordPartByteBeyondCount), {QString::number(b.LongTrace)});
  if (b.PartBytes > 1)
    parts << Format(LoadResString(SRecordPartTraceBeyondCount),
                    {QString::number(b.PartBytes), QString::number(b.LongTrace)});
  if (b.Readings > counted)
    parts << beyond(SRecordReadingBeyondCount, SRecordReadingsBeyondCount, b.Readings,
                    counted == 1 ? LoadResString(SRecordCountedTrace)
                                 : Format(LoadResString(SRecordCountedTraces), {QString::number(counted)}));
  QString what = parts.front();
  for (qsizetype i = 1; i < parts.size(); ++i)
    what += LoadResString(i + 1 == parts.size() ? SRecordBeyondCountLastSeparator : SRecordBeyondCountSeparator) +
            parts[i];
  return Format(LoadResString(SRecordBeyondCount), {subject, what});
}

void T2Dview::TakeTopographyMarks() {
  const std::vector<TMarkTopo>& marks = FSettings->TopoArray->TopoDataArray();
  for (size_t i = 0; i < marks.size(); ++i) {
    const QString title = marks[i].title.isEmpty() ? QStringLiteral("Marker") + QString::number(i) : marks[i].title;
    FSettings->SurfaceMarkersArray->Add(0, marks[i].value, title);
  }
}

void T2Dview::TakeRawBlock(TStream& stream, int64_t bytes) {
  // The header's range, kept inside the trace table and inside the block.
  int64_t first = std::clamp<int64_t>(FSettings->GetMinTrace(), cr::FirstTrace, cr::TraceEnd);
  int64_t end = std::clamp<int64_t>(FSettings->GetMaxTrace(), first, cr::TraceEnd);
  end = first + std::min(end - first, WholeTraces(bytes, FSettings->GetLongTrace(), 4));

  if (!AcquisitionShell()) {
    stream.Seek(bytes, soCurrent);
  } else {
    TSampleBlock raw;
    raw.Allocate(bytes);
    stream.ReadBuffer(raw.Data(), bytes);
    TSampleBlock work;
    work.Allocate(bytes);
    RawData = std::move(raw);
    dezoData = std::move(work);
  }
  SetSizeDat(bytes);
  SetMinNumTraces(first);
  SetMaxNumTraces(end);
}

void T2Dview::TakeRawBlock16(TStream& stream, int64_t bytes) {
  const int64_t samples = std::max<int64_t>(bytes, 0) / 2;
  const int64_t sizeDat = samples * 4;
  // Whole traces only: a part trace at the end would run past the samples.
  const int64_t traces = WholeTraces(sizeDat, FSettings->GetLongTrace(), 4);
  if (!AcquisitionShell()) {
    stream.Seek(samples * 2, soCurrent);
  } else {
    TSampleBlock raw;
    raw.Allocate(sizeDat);
    // The 16-bit samples land in the first half of the block and are widened from
    // the last to the first, so that no sample is overwritten before it is read.
    stream.ReadBuffer(raw.Data(), samples * 2);
    const auto* narrow = reinterpret_cast<const int16_t*>(raw.Data());
    int32_t* wide = raw.Data();
    for (int64_t k = samples - 1; k >= 0; --k) {
      const int32_t v = narrow[k];
      wide[k] = v * 64;
    }
    TSampleBlock work;
    work.Allocate(sizeDat);
    RawData = std::move(raw);
    dezoData = std::move(work);
  }
  // An odd last byte holds no sample, but it is the record's: a container's next
  // record starts behind it.
  stream.Seek(std::max<int64_t>(bytes, 0) - samples * 2, soCurrent);
  SetSizeDat(sizeDat);
  SetMinNumTraces(0);
  SetMaxNumTraces(traces);
}

// ---- Writing --------------------------------------------------------------------------

// Each writer takes the traces of the range from its block and nothing behind
// them: what a read found beyond the traces its header counted is no trace of
// the channel (which was then held as part of its file), and written behind
// the range it would make the new record hold more than its header counts.
int64_t T2Dview::CountedRawBytes() const {
  return std::max<int64_t>(0, NumTraces()) * std::max(0, FSettings->GetLongTrace()) * 4;
}

void T2Dview::WriteToFileToStream(const QString& fileName, TStream& stream, int64_t streamBeginPos) {
  const int64_t bytes = std::min(RawData.Bytes(), CountedRawBytes());
  WriteRecord(fileName, stream, streamBeginPos, bytes, [&](TStream& out) {
    if (RawData.Data() && bytes > 0) out.WriteBuffer(RawData.Data(), bytes);
  });
}

void T2Dview::WriteToFileToStream(const QString& fileName, TStream& stream, int64_t streamBeginPos,
                                  const QByteArray& rawBlock) {
  const int64_t bytes = std::min<int64_t>(rawBlock.size(), CountedRawBytes());
  WriteRecord(fileName, stream, streamBeginPos, bytes, [&](TStream& out) {
    if (bytes > 0) out.WriteBuffer(rawBlock.constData(), bytes);
  });
}

void T2Dview::WriteToFileToStream(const QString& fileName, TStream& stream, int64_t streamBeginPos, TStream& source,
                                  int64_t rawBytes) {
  const int64_t bytes = std::min(rawBytes, CountedRawBytes());
  WriteRecord(fileName, stream, streamBeginPos, bytes, [&](TStream& out) {
    if (bytes > 0) out.CopyFrom(source, bytes);
  });
}

void T2Dview::WriteRecord(const QString& fileName, TStream& stream, int64_t streamBeginPos, int64_t rawBytes,
                          const std::function<void(TStream&)>& writeRaw) {
  stream.SetPosition(streamBeginPos);
  FSettings->SetFileName(fileName);
  // The range lies inside the trace numbers, which fit 32 bits.
  FSettings->SetMinTrace(static_cast<int32_t>(MinNumTraces()));
  FSettings->SetMaxTrace(static_cast<int32_t>(MaxNumTraces()));
  const bool saveAsDezo = ExtractFileExt(fileName).toLower() != u".frn";
  FSettings->WriteSetValue(stream, /*defaultMode=*/false, saveAsDezo, streamBeginPos);

  writeRaw(stream);
  // The header promises every trace of its range; traces the block does not hold
  // are written as zeros rather than leaving a record no reader accepts.
  const int64_t needed = CountedRawBytes();
  if (needed > rawBytes) {
    const std::vector<char> zeros(1 << 16, 0);
    for (int64_t left = needed - std::max<int64_t>(rawBytes, 0); left > 0;) {
      const int64_t n = std::min<int64_t>(left, static_cast<int64_t>(zeros.size()));
      stream.WriteBuffer(zeros.data(), n);
      left -= n;
    }
  }

  const int64_t recordEnd = stream.Position();
  if (recordEnd > std::numeric_limits<uint32_t>::max()) throw EWriteError();
  stream.SetPosition(streamBeginPos + 4);
  stream.WriteValue<uint32_t>(static_cast<uint32_t>(recordEnd));
  stream.SetPosition(recordEnd);
  FNeedForSave = false;
}

TSaveOutcome T2Dview::WriteRecordFile(const QString& fileName, const QString& toldAs) {
  const QString told = toldAs.isEmpty() ? fileName : toldAs;
  QByteArray fileBlock;
  const bool planning = !AcquisitionShell();
  const bool changedOnDisk = FileStamp.ChangedOnDisk(fileName);
  if (planning) {
    // The planning program holds no samples: the record takes the raw block the
    // file has, provided it is exactly the channel's traces. Checked and taken
    // through one opening, so that both are of the same file.
    int64_t size = 0;
    int64_t recordEnd = 0;
    try {
      TFileStream old(fileName, fmOpenRead | fmShareDenyNone);
      // Written over in place after another program's save, the file must be
      // all this program writes back: a record read in part would lose the rest.
      const QString differs =
          RecordTracesDiffer(ReadRecordTraces(fileName, old, 0, -1), *this, /*wholeRecord=*/changedOnDisk, -1,
                             /*copyOfPartRead=*/ReadPartOfFile && !FileStamp.Is(fileName));
      if (!differs.isEmpty()) {
        TellTracesDiffer(told, differs, changedOnDisk);
        return soLeft;
      }
      if (!FSettings->ReadRawValue(fileName, old, size, fileBlock, recordEnd, 0)) return soFailed;
    } catch (const std::exception&) {
      return soFailed;
    }
  }
  // Asked only about a write that would be made.
  if (changedOnDisk && !(planning ? MayWriteHeaderOverChangedFile(fileName) : MayWriteOverChangedFile(fileName)))
    return soLeft;

  const TSettingData::TRecordWriteState saved = FSettings->RecordWriteState();
  const bool storeNeedForSave = FNeedForSave;
  const bool hadFile = FileExists(told);
  try {
    WriteFileReplacing(fileName, [&](TStream& stream) {
      if (planning) {
        WriteToFileToStream(fileName, stream, 0, fileBlock);
      } else {
        WriteToFileToStream(fileName, stream, 0);
      }
    });
    TookFile(fileName);
    return soWritten;
  } catch (const std::exception& error) {
    // Nothing was saved: the channel keeps its name and its unsaved changes.
    FSettings->RestoreRecordWriteState(saved);
    FNeedForSave = storeNeedForSave;
    ReportFileNotWritten(told, hadFile, error);
    return soFailed;
  }
}
