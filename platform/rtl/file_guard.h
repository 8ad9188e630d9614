#pragma once
// The one guard every write of both programs passes before it replaces,
// truncates, deletes or renames over a file (replacing_file.h, the file
// stream's create and write modes, DeleteFile, RenameFile): a file that is
// there already is replaced only when it is
// - the program's own: read whole or written by it, and on disk as it was then
//   (by any of its names: a symbolic link is followed, a hard link is the same
//   file by its device and inode), or
// - confirmed: the user answered Yes to replacing that very file, and it is
//   still as it was then; the confirmation is spent by the one write it was
//   given for, or dropped when the command that asked ends without it
//   (NoteReplaceConfirmed),
// and never when it is held in part: some window read less than the file
// holds, so what it did not read would be lost. That mark lasts for the
// program's run, whichever window or site read the file, and goes with the
// file itself (its device and inode), whatever is done to its times or bytes
// meanwhile.
//
// Callers note what they read and write (TFileStamp, TKnownFiles and the
// readers of whole files do), mark files read in part, and note every Yes to a
// question about replacing a file; they need not check anything themselves:
// a write that the guard refuses throws EFileRefused naming the file, before
// any byte is written, and the file stays as it was.
//
// Threads: any (readers and savers run on workers too).

#include "platform/rtl/disk_stamp.h"
#include "platform/rtl/resource_strings.h"
#include "platform/rtl/streams.h"

#include <QFile>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>

RESOURCESTRING(SFileRefusedInPart,
               "\"%s\" was not replaced: this program read only a part of it, and what it did not read would be "
               "lost.");
RESOURCESTRING(SFileRefusedForeign,
               "\"%s\" was not replaced: it is there already, this program did not read or write it, and replacing "
               "it was not confirmed.");
RESOURCESTRING(SFileRefusedChanged,
               "\"%s\" was not replaced: another program changed it since this program read or wrote it, and "
               "replacing it was not confirmed.");
RESOURCESTRING(SFileRefusedChangedAfterYes,
               "\"%s\" was not replaced: another program changed or replaced it after replacing it was "
               "confirmed, and what is there now was not asked about.");
RESOURCESTRING(SLogRefusedLink,
               "The log \"%s\" is not written: that name is a symbolic link, and this program writes its log only "
               "into a file of its own there. The link and what it leads to are left as they are; nothing is logged "
               "there.");
RESOURCESTRING(SOwnFileRefusedLink,
               "\"%s\" is not written: that name is a symbolic link, and this program writes its own files only as "
               "files of their own there. The link and what it leads to are left as they are.");
RESOURCESTRING(SLogRefusedNotRegular,
               "The log \"%s\" is not written: that name is not a regular file (a named pipe, a socket, a device or a "
               "folder), and this program writes its log only into a file of its own there. What is there is left as "
               "it is; nothing is logged there.");
RESOURCESTRING(SOwnFileRefusedNotRegular,
               "\"%s\" is not written: that name is not a regular file (a named pipe, a socket, a device or a "
               "folder), and this program writes its own files only as files of their own there. What is there is "
               "left as it is.");
RESOURCESTRING(SPipeNotReadAtSignal,
               "\"%s\" was not written: it is a named pipe that nothing read before the program ended on a "
               "termination signal.");
RESOURCESTRING(SStreamNotReadAtSignal,
               "\"%s\" was not written whole: it is no regular file but a named pipe, a socket or a device, and what "
               "reads it took no more before the program ended on a termination signal.");
RESOURCESTRING(SFileRefusedFormat,
               "\"%s\" was not written: its extension is that of another kind of file than the one written, which "
               "would not open under this name.");

// Whether names a and b lead to one file: the same path once made absolute and
// clean ("./x/../c.dezo" is "c.dezo"), or one file on disk by its device and
// inode, reached through a symbolic link or a hard link. Letter case tells
// files apart, as the file system does. A name of nothing on disk is the same
// as another only by its path.
bool SameFileOnDisk(const QString& a, const QString& b);

// The guard refused a write: the message names the file and why. A stream
// error like any other failed create, so that every save's "could not be
// saved" path tells it and keeps the work.
class EFileRefused : public EFCreateError {
public:
  using EFCreateError::EFCreateError;
};
// A write of one of the program's own files refused because its name holds
// no file of its own (GuardOwnFileName): a symbolic link, or anything else
// that is no regular file (a named pipe, a socket, a device, a folder); told
// once on the standard error. Its callers go on as they would without the
// file, saying nothing more.
class EOwnFileLink : public EFileRefused {
public:
  using EFileRefused::EFileRefused;
};

// After the program wrote fileName, or took the file there as its own
// (NoteOwnWorkFile): its own as the name leads to it now. A reader notes what
// it read by the overload below.
void NoteFileKnown(const QString& fileName);
// After the program read fileName whole, or wrote it: its own as it was then,
// by what the descriptor that read or wrote it showed (TDiskStamp::OfOpenFile),
// never by what the name leads to afterwards. Another program may have put
// another file under the name meanwhile: that one is not known, and a save
// over it asks.
void NoteFileKnown(const QString& fileName, const TDiskStamp& asReadOrWritten);
// The file this program last read whole or wrote under fileName (by any
// name it was known under, absolute and clean), as it was then; Exists false
// when it knows none under that name. What the name leads to now may differ.
TDiskStamp KnownStampOf(const QString& fileName);
// After a reader took less than fileName holds: never replaced, deleted or
// renamed over, by any of its names, for the program's run. The mark is the
// file's identity (device and inode), kept whatever its times do: a touch or
// an append does not end it, with or without a birth time. The program keeps
// the file open (read-only) for its run, so that its inode number goes to no
// other file meanwhile, even once the file is deleted elsewhere.
void NoteFileHeldInPart(const QString& fileName);
// The same for the file a reader read, as its descriptor showed it
// (TFileStream::Opened): where the name leads to another file by now (put
// there by another program since the read), the file read is held all the
// same, by its identity and birth time, and the other one is not.
void NoteFileHeldInPart(const QString& fileName, const TDiskStamp& asRead);
// After the user answered Yes to replacing fileName, before the write of the
// same command: the next write of that very file (by any of its names) may
// replace it while it is as it is now, and spends the Yes whether it then
// succeeds or not. A Yes that no write spent is dropped once the command that
// asked has ended, which is when the user-interface thread's event loop that
// dispatched the command goes back to waiting for input
// (DropConfirmationsOfEndedCommands): a save that failed or was cancelled at a
// later question leaves no Yes behind for a later command. A box or a modal
// window the command shows after the Yes runs a loop of its own, nested in
// that one, whose waits do not end the command. So a command that hands its
// write to a worker thread waits for that write before it returns (as the
// exports' picture writers do). A Yes noted where no loop of the
// user-interface thread runs (another thread, or a caller outside any loop)
// lasts until a write spends it.
void NoteReplaceConfirmed(const QString& fileName);
// The user-interface thread's event loop at loopLevel (QThread::loopLevel,
// counting itself) is about to wait for input: every command it dispatched
// has returned, and the Yes noted in them (at that level or in loops nested
// in it) that no write spent are dropped. Called by the application object
// (platform/ui) at that point.
void DropConfirmationsOfEndedCommands(int loopLevel);
// The loop level of the command now running on the user-interface thread:
// the level of the loop that dispatched it. 0 where no loop of that thread
// runs it (another thread, or no loop at all): what such a command notes is
// never dropped by a loop's end.
int CommandLoopLevel();

// fileName is a file held in part (NoteFileHeldInPart).
bool FileHeldInPart(const QString& fileName);
// fileName is a file the program knows as it is now (NoteFileKnown).
bool FileKnownAsItIs(const QString& fileName);
// fileName is a file the program read or wrote under that name that is on
// disk other than it was then: another program changed or replaced it.
bool FileChangedSinceKnown(const QString& fileName);

// Why a write may not replace fileName now, in words for the user (empty:
// it may; no file there may always be written). Spends nothing.
QString WhyFileMayNotBeReplaced(const QString& fileName);
// Before a write replaces, truncates, deletes or renames over fileName:
// throws EFileRefused (WhyFileMayNotBeReplaced) when it may not, else spends
// a confirmation it used and gives the file's stamp as checked (Exists false
// when there is none).
TDiskStamp GuardReplace(const QString& fileName);

// Before a file written beside is put in place as fileName: throws
// EFileRefused when fileName's extension is that of a kind of file the
// programs write (a data record ".dezo", a settings record ".stt", a data
// container ".frn", a settings container ".bstt" or ".dstt", a tool chain
// ".tls", a chain of every channel ".btls", ".bstcl" or ".dstcl") and the
// written file starts as another kind: a record holding traces (a data
// record only) and a header alone (a settings record, or a channel without
// traces), a container of channels and one of settings are told apart by
// their first fields. A kind is written only under its own extension, so that
// every file opens as what it is.
void GuardFormatOfExtension(const QString& written, const QString& fileName);

// A file OpenFileToWrite opens. A regular file is written as any QFile is.
// A stream a user chose as a target (a named pipe, a character device) is
// written without ever blocking in the system: each write waits for the
// reader to take its bytes, as long as that takes (the user chose that
// reader), until a termination signal: from then on it waits
// kLockWaitAtSignal at most (replacing_file.h; after the signal, or after the
// open began when that came later, so that the open's wait and the writes'
// share one end), as every other wait of the program does. A write the
// reader has not taken by then fails (errorString: SStreamNotReadAtSignal),
// and its caller tells the target as not written.
// Threads: the one that opened it.
class TTargetFile : public QFile {
public:
  using QFile::QFile;

protected:
  qint64 writeData(const char* data, qint64 len) override;

private:
  friend bool OpenFileToWrite(TTargetFile& file, QIODevice::OpenMode mode, QString* refused);
  bool stream_ = false;  // opened on a stream, by a descriptor that never blocks
  QString streamName_;   // a file opened by its descriptor keeps no name of its own
  std::chrono::steady_clock::time_point begun_;  // when the stream's open began
};

// Opens file (named already) to write with mode (QIODevice flags; WriteOnly is
// added) once the guard lets it: Append without Truncate adds to what a file
// holds and loses nothing, so it may go to any file not held in part; any
// other mode to an existing file replaces what it holds and passes
// GuardReplace. False when refused (refused, when given, says why; the file
// stays closed) or when the open fails (file.errorString()).
// A named pipe or a character device there (a target the user chose) is
// written as it is: a pipe once something reads it, the open waiting for its
// reader. From a termination signal on that wait lasts kLockWaitAtSignal at
// most (replacing_file.h), and the pipe is then refused (SPipeNotReadAtSignal);
// the writes wait no longer either (TTargetFile).
bool OpenFileToWrite(TTargetFile& file, QIODevice::OpenMode mode, QString* refused = nullptr);

// Opens a log of the program's own to write: a file it names itself for its
// log (in its folder, or where its settings put the log), which only its own
// earlier runs wrote. Appending adds to what the log holds and loses nothing;
// restart empties such a log left over its size limit by an earlier run,
// which the program never read. Either way the log is written only as a file
// under its own name: a symbolic link there (to a file, a folder or nothing)
// is neither followed nor replaced, so that what it leads to, someone else's,
// keeps its bytes and the link stays as the user made it; the program then
// does not log there and says so once for the run on the standard error. So
// does anything else there that is no regular file (a named pipe, a socket,
// a device, a folder): it is never waited on (a pipe nobody reads would hold
// the open for good) and stays as it is. A file held in part is refused
// either way. False when refused or when the file does not open (refused,
// when given, says why; the file stays closed).
bool OpenLogToWrite(QFile& file, bool restart, QString* refused = nullptr);
// Deletes a file of the program's own that an earlier run may have left: such
// a log, or a working copy it names itself in its own folder (a download it
// replays). False, deleting nothing, for a file held in part or one that
// could not be removed.
bool DeleteOwnWorkFile(const QString& fileName);
// Deletes an old log beside the program's own log, of a name its logs take:
// only a regular file under that name (a symbolic link, and what it leads to,
// are left as they are) that is not held in part and whose first bytes (up to
// 64 KiB; whole tells they are all of it) writtenAsLog takes for lines of the
// program's own log. False, deleting nothing, for anything else.
bool DeleteOwnOldLog(const QString& fileName,
                     const std::function<bool(const QByteArray& start, bool whole)>& writtenAsLog);
// Before a working copy of the program's own that an earlier run may have left
// in the program's folder is replaced: such a file there is taken as the
// program's own, so the write may replace it. A file held in part stays
// refused, and so does a symbolic link of that name: the program makes none,
// and the file it leads to is someone else's (the name is one of the
// program's own, NoteOwnFileName, written never through a link). Never for a
// name beside a user's file (the backup replay's "_bak" copy takes a free
// name instead).
void NoteOwnWorkFile(const QString& fileName);
// The program's own working file of this name in its folder: the last-used
// tool sets ("stcl", "bstcl", "dstcl") and default settings ("stt", "bstt",
// "dstt"). Only the program's runs write these, and a run writes them without
// reading them first, so one an earlier run left there is taken as the
// program's own (NoteOwnWorkFile) for the write about to follow. Called just
// before each such write, never for a name the user chose.
QString OwnFileInProgramFolder(const QString& name);

// The program's own files by their names, which no user chose: its working
// files in its folder (OwnFileInProgramFolder), a download it replays, the
// notes of what a termination signal kept. Each is written, replaced and
// deleted only as a file under that very name: a symbolic link there (to a
// file, a folder or nothing) is neither followed nor replaced nor removed, so
// that what it leads to, someone else's, keeps its bytes and the link stays as
// the user made it. Nor is anything else there that is no regular file (a
// named pipe, a socket, a device, a folder) written, waited on or removed.
// The name is the program's own for its run.
void NoteOwnFileName(const QString& fileName);
// fileName is a symbolic link, whatever it leads to (nothing too).
bool IsSymbolicLink(const QString& fileName);
// What stands at fileName is no file of the program's own to write: a
// symbolic link, or anything else that is no regular file (nothing there,
// and a regular file, are).
bool OwnFileNameTaken(const QString& fileName);
// Before a write, a replacement or a delete of fileName: when it is one of the
// program's own names (NoteOwnFileName) and a symbolic link stands there, or
// anything else that is no regular file, throws EOwnFileLink
// (SOwnFileRefusedLink, SOwnFileRefusedNotRegular), after saying so on the
// standard error once for the run, the name and the kind.
void GuardOwnFileName(const QString& fileName);
// Opens a file of the program's own to append to (its notes, its records):
// created when missing, never through a symbolic link at its name nor into
// anything else that is no regular file (refused as GuardOwnFileName says),
// never waiting (a named pipe there is refused, not waited on), and the look
// at the name and the open are one step. A file held in part is refused.
// False when refused or when the file does not open (refused, when given,
// says why; the file stays closed).
bool OpenOwnFileToAppend(QFile& file, QString* refused = nullptr);
