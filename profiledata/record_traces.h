#pragma once
// What a channel record on disk holds as traces, against the traces a channel
// of the planning program holds. That program keeps no samples: its save
// writes the channel's header in front of the raw block the file holds, so
// header and block make one consistent record only when the block is exactly
// the traces the header describes (the same trace range, the same samples
// per trace, 32-bit samples, no byte more). Anything else would be a record
// of two versions: one program's header counting traces the other one wrote.
//
// User-interface thread only.

#include "platform/rtl/resource_strings.h"

#include <QString>

#include <cstdint>

class T2Dview;
class TStream;

RESOURCESTRING(SRecordTracesCount, "%d traces of %d samples");
RESOURCESTRING(SRecordTraceCount, "1 trace of %d samples");
RESOURCESTRING(SRecordTracesCountFrom, "%d traces of %d samples from trace %d");
RESOURCESTRING(SRecordTraceCountFrom, "1 trace of %d samples from trace %d");
RESOURCESTRING(SRecordTracesNarrow, "%s stored in 16 bits");
RESOURCESTRING(SRecordTracesAndMore, "%s and %s bytes more");
RESOURCESTRING(SRecordTracesAndByteMore, "%s and 1 byte more");
RESOURCESTRING(SRecordTracesUnreadable, "no record this program can read");
RESOURCESTRING(SRecordTracesInPart, "a record this program can read only in part");
// What a file holds against what this program read from it: "holds 400
// traces of 512 samples, where this program read 300 traces of 512 samples".
RESOURCESTRING(SRecordTracesHeldAndRead, "holds %s, where this program read %s");
RESOURCESTRING(SRecordTracesHeldAndReadInChannel, "holds %s in channel %d, where this program read %s");

// One record's traces as the program's reader takes them, read quietly (a
// damaged record is told on the standard error only: the caller names the
// file and says what becomes of the save).
struct TRecordTraces {
  // A header was read.
  bool Read = false;
  // The reader takes the record only in part: fields of a newer header
  // version, or (a file of one record) bytes behind the record.
  bool InPart = false;
  // 16-bit samples (the oldest records), which the planning program's 32-bit
  // header cannot be written over.
  bool Narrow = false;
  int64_t First = 0, End = 0;
  int32_t LongTrace = 0;
  // The raw block behind the header, and where the record ends.
  int64_t RawBytes = 0;
  int64_t RecordEnd = 0;
};

// The record at streamBeginPos: channel containerChannel of a container, or
// (-1) a file of one record. The stream is left where it was.
TRecordTraces ReadRecordTraces(const QString& fileName, TStream& stream, int64_t streamBeginPos,
                               int containerChannel);
// The same for a file of one record; not Read when the file cannot be opened.
TRecordTraces ReadFileRecordTraces(const QString& fileName);

// The traces the channel holds as its header describes them.
TRecordTraces HeldTraces(const T2Dview& channel);

// Empty when the record holds exactly the channel's traces (and, with
// wholeRecord, is no record the reader takes only in part: one another
// program saved, which a header of this program's would go over in place).
// Otherwise what differs, in the words of SRecordTracesHeldAndRead (of a
// container's channel, containerChannel >= 0, naming it). A record that is a
// copy of the file the channel read in part (copyOfPartRead) may hold more
// than the counted traces, as that file did: the copy takes the counted ones
// alone.
QString RecordTracesDiffer(const TRecordTraces& onDisk, const T2Dview& channel, bool wholeRecord,
                           int containerChannel = -1, bool copyOfPartRead = false);

// "300 traces of 512 samples", "... from trace -20", "... stored in 16 bits",
// "... and 12 bytes more", or what the reader could not take.
QString RecordTracesText(const TRecordTraces& traces);
