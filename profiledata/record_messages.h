#pragma once
// What the channel record reader tells the user. Every text names the file (and,
// inside a multi-channel container, the channel) and says what is wrong.

#include "platform/rtl/resource_strings.h"
#include "platform/rtl/sys_utils.h"

#include <QString>

// The stream does not start with a known magic: what does not.
RESOURCESTRING(SRecordFormatNotCorrect, "Format is not correct: %s does not start with a profile header.");
// An old-format file whose size differs from the size it records: what, where it
// ends and the file's size.
RESOURCESTRING(SRecordFileSizeNotCorrect,
               "File is destroyed or format is not correct! (%s claims to end at byte %s, and the file holds %s "
               "bytes.)");
// A record that ends early or holds values that cannot be right: why (one of the
// texts below).
RESOURCESTRING(SRecordFileDestroyed, "File is destroyed or format is not correct: %s");

// The record the texts speak of.
RESOURCESTRING(SRecordOfFile, "the record of file \"%s\"");
RESOURCESTRING(SRecordOfChannel, "the record of channel %d of file \"%s\"");

// Why a record is damaged.
RESOURCESTRING(SRecordEndsBeyondFile, "%s claims to end at byte %s, and the file ends at byte %s.");
RESOURCESTRING(SRecordVersionUnknown, "%s has header version %d; this program reads versions %d to %d.");
RESOURCESTRING(SRecordHeaderEndOutside, "%s has its header end at byte %s, outside the record (bytes %s to %s).");
RESOURCESTRING(SRecordHeaderBroken,
               "%s ends early or holds a value no profile has (it was read as far as byte %s).");
RESOURCESTRING(SRecordTracesUnread, "%s ends inside its traces (at byte %s).");
RESOURCESTRING(SRecordTracesWithoutRange, "%s gives no traces, and %s bytes of traces follow its header.");
RESOURCESTRING(SRecordNoMemory, "%s needs more memory than there is (%s bytes) to be read.");

RESOURCESTRING(SRecordMissing, "%s is missing: the file ends at byte %s, before it starts.");
// A container's channel read without traces: no container is written so (its
// writer stops at a channel without traces), the record was damaged in a field
// its reader could not tell from a true one.
RESOURCESTRING(SRecordWithoutTraces, "%s holds no traces, which no channel of a container is written with.");

// Why a multi-channel container is damaged as a whole.
RESOURCESTRING(SContainerNoMagic, "the file \"%s\" does not start with the container header FRN05.");
RESOURCESTRING(SContainerEndsEarly, "the container header of file \"%s\" ends before its fields do.");

// A profile file holding bytes behind its record: the file, how many, where the
// record ends. The record is read; the file is never saved over.
RESOURCESTRING(SRecordFollowedByBytes,
               "File \"%s\" holds %s more bytes behind the end of its profile record (byte %s). Only the record "
               "is read; the file is not saved over, so that the bytes behind it are kept.");

// A multi-channel container holding more than the channel records its header
// counts. Records: the file, the count, how many more records, their bytes,
// where the counted ones end. Bytes: the file, how many, where the counted
// records end, their count. The counted channels are read; the file is never
// saved over.
RESOURCESTRING(SContainerFollowedByRecords,
               "File \"%s\" holds more channel records than the %d its header counts: %d more, of %s bytes, "
               "behind byte %s, where the counted ones end. Only the counted channels are read; the file is not "
               "saved over, so that the others are kept.");
RESOURCESTRING(SContainerFollowedByBytes,
               "File \"%s\" holds %s more bytes behind byte %s, where the %d channel records its header counts "
               "end. Only those channels are read; the file is not saved over, so that the bytes behind them are "
               "kept.");

// A data record of a header version newer than this program reads: the record,
// its version, the newest known (twice). It is read as the newest known; the
// file is never saved over, which would drop what the newer version adds.
RESOURCESTRING(SRecordNewerVersion,
               "Newer format: %s has header version %d, and this program knows versions up to %d. It is read as "
               "version %d, without what the newer version adds; the file is not saved over, so that this is kept.");
// A header holding bytes behind the fields of its version, which no writer of
// that version stores: the record, the bytes, the version.
RESOURCESTRING(SRecordHeaderBytesUnknown,
               "More than known: the header of %s holds %s bytes behind the fields of its version %d, which this "
               "program does not know. It is read without them; the file is not saved over, so that they are kept.");
RESOURCESTRING(SRecordHeaderByteUnknown,
               "More than known: the header of %s holds 1 byte behind the fields of its version %d, which this "
               "program does not know. It is read without it; the file is not saved over, so that it is kept.");

// A data record holding more than the traces its header counts (MinTrace to
// MaxTrace): the record, then what lies beyond them, one or more of the parts
// below joined. Only the counted traces are read; the file is never saved
// over, which would drop the rest.
RESOURCESTRING(SRecordBeyondCount,
               "More than counted: %s holds %s. Only the counted traces are read; the file is not saved over, so "
               "that the rest is kept.");
// Whole traces: how many the raw block holds, how many the header counts, the
// first and last trace beyond them.
RESOURCESTRING(SRecordTracesBeyondCount,
               "%s traces in its raw block where its header counts %s: traces %s to %s are not read");
RESOURCESTRING(SRecordTraceBeyondCount, "%s traces in its raw block where its header counts %s: trace %s is not read");
// Bytes behind the last whole trace: how many, the samples of a trace.
RESOURCESTRING(SRecordPartTraceBeyondCount, "%s bytes behind its last whole trace that make no trace of %s samples");
RESOURCESTRING(SRecordPartByteBeyondCount, "1 byte behind its last whole trace that makes no trace of %s samples");
// Inclinometer readings (stored by their own count): how many, the traces the
// header counts, the first and last trace whose reading is not read.
RESOURCESTRING(SRecordReadingsBeyondCount,
               "%s inclinometer readings where its header counts %s: the readings of traces %s to %s are not read");
RESOURCESTRING(SRecordReadingBeyondCount,
               "%s inclinometer readings where its header counts %s: the reading of trace %s is not read");
// The header's count of traces in the readings' part.
RESOURCESTRING(SRecordCountedTraces, "%s traces");
RESOURCESTRING(SRecordCountedTrace, "1 trace");
RESOURCESTRING(SRecordBeyondCountSeparator, "; ");
RESOURCESTRING(SRecordBeyondCountLastSeparator, "; and ");

// A data container whose header is of a newer version than this program
// writes: the file, its version, the newest known (twice). Its fields are read
// as the newest known; the file is never saved over, which would write it as
// that version without what the newer one adds.
RESOURCESTRING(SContainerNewerVersion,
               "Newer format: the container header of file \"%s\" has version %d, and this program knows versions up "
               "to %d. It is read as version %d, without what the newer version adds; the file is not saved over, so "
               "that this is kept.");
// A data container whose header gives a channel count below zero: the file, the
// bytes behind its header. None of them is read; the file is never saved over.
RESOURCESTRING(SContainerCountBelowZero,
               "the container header of file \"%s\" is damaged: its channel count is below zero. None of the %s "
               "bytes behind it is read; the file is not saved over, so that they are kept.");

// The record at a place of a file: channel >= 0 inside a multi-channel
// container, -1 for a file that is one record.
inline QString RecordSubject(const QString& fileName, int channel) {
  return channel >= 0 ? Format(LoadResString(SRecordOfChannel), {channel, fileName})
                      : Format(LoadResString(SRecordOfFile), {fileName});
}

// "File is destroyed or format is not correct" with why.
inline QString RecordDestroyedText(const QString& why) { return Format(LoadResString(SRecordFileDestroyed), {why}); }
