#pragma once
// The one question both programs ask before they read a profile's file again
// in place of what the user changed and no save has written yet (the other
// program saved the file, a reload, batch processing): reading it drops those
// changes, so nothing does that unasked. What is held unsaved is named the
// same way in both.
//
// User-interface thread only.

#include "platform/rtl/resource_strings.h"

#include <QString>

#include <cstdint>
#include <map>

RESOURCESTRING(SUnsavedProfileChanges,
               "%s holds changes that are not saved: %s.\r\n\r\nRead %s from disk and lose these changes?\r\n\r\n"
               "No keeps the changes; they are written at the next save.");
RESOURCESTRING(SUnsavedTraces, "recorded traces");
RESOURCESTRING(SUnsavedMarkers, "markers");
RESOURCESTRING(SUnsavedSettings, "profile settings");
RESOURCESTRING(SUnsavedToolChain, "the tool chain");
RESOURCESTRING(SUnsavedKindsJoin, " and ");
RESOURCESTRING(SUnsavedChannel, "channel %d: %s");
RESOURCESTRING(SChangedOnDisk,
               "%s was changed on disk since this program read or saved it (another program saved it)."
               "\r\n\r\nWrite over it and lose those changes?\r\n\r\n"
               "No leaves the file as it is; the changes made here stay unsaved.");
RESOURCESTRING(SChangedOnDiskNotWrittenOver,
               "%s was changed on disk since this program read or saved it (another program saved it): "
               "it is not written over.");
// The planning program holds a profile's header, not its traces: what its
// Yes writes over a file another program changed, and what it cannot write.
RESOURCESTRING(SChangedOnDiskHeaderOverTraces,
               "%s was changed on disk since this program read or saved it (another program saved it). It holds "
               "as many traces as this program read, of as many samples.\r\n\r\nWrite this program's profile "
               "settings, markers and inclinometer readings over it? The traces stay as the file holds them now, as "
               "the other program saved them; that program's changes to the settings, markers and readings are "
               "lost.\r\n\r\nNo leaves the file as it is; the changes made here stay unsaved.");
RESOURCESTRING(SChangedOnDiskTracesDiffer,
               "%s was changed on disk since this program read or saved it (another program saved it) and now "
               "%s.\r\n\r\nThis program holds the profile's settings and markers, not its traces: written over "
               "the file, they would make a record of two versions. Nothing is written; the changes made here stay "
               "unsaved. To take what the file holds now, read it into the project again (the changes made here "
               "are then lost).");
RESOURCESTRING(SChangedOnDiskTracesDifferUnattended,
               "%s was changed on disk since this program read or saved it (another program saved it) and now %s: "
               "the changes made here are written neither over it nor beside it, where with its traces they would "
               "make a record of two versions.");
RESOURCESTRING(STracesDifferNotSaved,
               "%s is not saved: it %s.\r\n\r\nThis program holds the profile's settings and markers, not its "
               "traces: written over other traces, they would make a record of two versions. Nothing is written; "
               "the changes made here stay unsaved.");

// How a save came out. Left: nothing was written, and no error follows: the
// user answered No to writing over a file another program changed, or the
// file cannot take this program's changes as it stands, which was told in
// the question's place. The changes stay unsaved either way.
enum TSaveOutcome : uint8_t { soWritten, soLeft, soFailed };

// What one channel holds that no save has written.
struct TUnsavedKinds {
  bool Traces = false;
  bool Markers = false;
  bool Settings = false;
  bool Any() const { return Traces || Markers || Settings; }
};

// The changes as the question names them, by channel number for the channels
// of a container and under -1 for a single-channel file: "markers",
// "markers and profile settings", "channel 0: markers; channel 2: profile
// settings", each channel in its order. A changed tool chain is one more kind
// of a single file ("markers and the tool chain"), and a part of its own after
// a container's channels. Empty when nothing is unsaved.
QString UnsavedChangesText(const std::map<int32_t, TUnsavedKinds>& channels, bool toolChain = false);

// Whether a profile holding `changes` (UnsavedChangesText; empty: none) may be
// read again from readFrom, dropping them. Yes when nothing is unsaved.
// Otherwise the user is asked, naming `held` (the file the profile is of),
// the changes and readFrom; No, the default, and closing the box keep the
// changes, which the next save writes. While the program ends on a
// termination signal, or no box may be shown, nobody is asked and the changes
// are kept.
bool MayReadAgainDroppingChanges(const QString& held, const QString& changes, const QString& readFrom);

// Nobody can answer a question about unsaved work: the program is ending on a
// termination signal, or no box may be shown (TUnattendedMessages).
bool NobodyToAskAboutChanges();

// Whether a save may write over fileName, which another program changed on
// disk since this one read or saved it (TFileStamp::ChangedOnDisk): the user
// is asked, naming the file; No, the default, and closing the box leave the
// file as it is and the changes unsaved. With nobody to ask the answer is no,
// told on the standard error; the caller keeps the work elsewhere.
bool MayWriteOverChangedFile(const QString& fileName);

// The planning program's question before it writes a profile's header over
// fileName, which another program changed on disk and which still holds
// exactly the traces the header describes (RecordTracesDiffer): Yes writes
// the header over the traces the file holds now. No, the default, closing
// the box and nobody to ask (told on the standard error) leave the file.
bool MayWriteHeaderOverChangedFile(const QString& fileName);

// Tells why the planning program writes nothing over fileName: the file
// holds other traces than the header describes, in the words of `differs`
// (RecordTracesDiffer). changedOnDisk: another program changed it since this
// one read it. A box, or with nobody to ask the standard error.
void TellTracesDiffer(const QString& fileName, const QString& differs, bool changedOnDisk);
