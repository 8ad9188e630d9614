#pragma once
// TReplacingFile: writes a file so that a failure never costs the file that was
// there. The new content goes to a temporary file in the same folder (the same
// file system), which Commit renames over the target in one step; until then, and
// whenever the writer fails, the old file is untouched, and a temporary file that
// was not committed is removed.
//
// The target keeps what the old file had: a symbolic link is followed (the file
// it points to is replaced, the link stays), the old file's permission bits carry
// over, and a file the program could not open for writing is refused as the
// overwrite would be. A file of the program's own by its name
// (NoteOwnFileName) is written only as a file under that name: a link there is
// refused (EOwnFileLink) and stays as it is, with what it leads to.
//
// Commit flushes the new content to the disk before the rename, and the folder's
// entry after it, so a power cut leaves the old file or the whole new one, never
// an empty or cut file under the target's name.
//
// The target passes the file guard (file_guard.h): a file held in part is
// refused when this is made, before anything is written; any other file the
// program may not replace is refused at Commit unless it was confirmed
// meanwhile (WriteFileReplacing refuses it at once), and a file that changed
// while the new one was written is asked about again. A refusal throws
// EFileRefused and leaves the file as it is. So is a file of one format put
// under the extension of another (GuardFormatOfExtension). A file put in place
// is the program's own as written.
//
// Throws EStreamError (EFOpenError, EFCreateError) when the target cannot be
// written or the temporary file cannot be made, flushed or renamed.

#include "platform/rtl/file_guard.h"
#include "platform/rtl/resource_strings.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class TStream;

class TReplacingFile {
public:
  explicit TReplacingFile(const QString& fileName);
  ~TReplacingFile();
  TReplacingFile(const TReplacingFile&) = delete;
  TReplacingFile& operator=(const TReplacingFile&) = delete;

  // The temporary file to write (created empty by the constructor).
  const QString& TempName() const { return temp_; }
  // Puts the temporary file in the target's place. The writer must have closed it.
  void Commit();
  // The guard let the target be replaced when this was made; otherwise Commit
  // asks it again (a confirmation may come meanwhile).
  bool Allowed() const { return allowed_; }

private:
  QString named_;   // as given (a link is followed to target_)
  QString target_;
  QString temp_;
  bool existed_ = false;
  unsigned permissions_ = 0;
  bool committed_ = false;
  TDiskStamp checked_;  // the target as the guard let it through
  bool allowed_ = false;  // the guard let the target through when this was made
};

// A new, empty file beside target under a name of this process's own: hidden,
// with the process id and a counter (".name.<pid>-<n>.tmp"), never one that
// exists. Temporary files that earlier saves left beside it (of this target or
// of any other file in its folder) whose process is gone (a save killed
// half-way) are removed first; those of a running process are left alone. Throws EFCreateError when the folder cannot take the file.
QString CreateTemporaryBeside(const QString& target);
// Removes a temporary file CreateTemporaryBeside made that is not to be put
// in place (a write that failed): only a name of this process's own pattern.
void RemoveTemporary(const QString& temp);
// Puts a written and closed temporary file in target's place, when the file
// guard lets it replace the file there (else EFileRefused; a link there is
// replaced and loses nothing of its file): flushes its bytes
// to the disk, renames it over target (a link there is replaced, not followed)
// and flushes the folder's entry. Throws EFCreateError naming target, with the
// temporary file left for the caller, when the flush or the rename fails.
void ReplaceWithTemporary(const QString& temp, const QString& target);

// Writes fileName through a TReplacingFile: write fills the new file's stream,
// which is then closed and put in the old file's place. Throws what the
// replacement or write throws; the old file then stays as it was.
void WriteFileReplacing(const QString& fileName, const std::function<void(TStream&)>& write);

// Files that replace their targets together (a document and its picture): each
// (name, bytes) is written beside its target first, and only when all are
// written are they put in place, in the order given. Throws what the
// replacement or write throws; before the first rename every old file stays.
void WriteFilesReplacing(const std::vector<std::pair<QString, QByteArray>>& files);

RESOURCESTRING(SMergeKeptOut, "Another program is writing a file in its folder and did not finish within %s s; nothing "
                              "was written.");
RESOURCESTRING(SMergeNotLocked, "Its folder cannot be locked against the other program's writes (%s); nothing was "
                                "written.");
RESOURCESTRING(SMergeWaitStopped, "The wait for another program writing a file in its folder was stopped; nothing was "
                                  "written.");

// A merge of a file both programs write (the settings files they share, the
// palette library) reads the file, merges its changes in and puts the result
// in the file's place. TMergeLock makes those one step: while one lives, no
// other merge of a file in the same folder runs, in this process or in the
// other program, so neither replaces the other's write by a merge of older
// bytes. It holds an exclusive advisory lock (flock) on the folder the file is
// replaced in (the folder of the file a symbolic link leads to): a lock on the
// file itself would be lost with it, as a rename puts another file in its
// place, and a file not made yet has none. The kernel drops the lock when its
// holder ends, killed or not, so a program that died half-way blocks nobody;
// the descriptor is closed on exec, so a program started meanwhile does not
// keep it.
//
// While the folder is locked by another, the merge waits, for as long as the
// other makes progress (the folder changes); once the folder stays as it is
// for the patience (SetMergeLockPatience), or where the file system keeps no
// such locks, it throws EFCreateError naming the file: the merge is then not
// made, and says so. A wait the user may see is shown (SetLockWaitShower) and
// may be stopped there, which throws as well (SMergeWaitStopped). From a
// termination signal on (LockWaitsEndForSignal) every wait lasts a few
// seconds at most (kLockWaitAtSignal), and a folder kept that long is not
// waited for again: the work goes where a signal's saves go when a file
// cannot be written. Nothing that waits for the user may run while one is
// held. The same thread may take it again for the same folder; the inner one
// holds nothing more.
//
// Every replacement of a file by either program (TReplacingFile's Commit,
// ReplaceWithTemporary) takes it as well, around its last look at the file
// and its rename, so that a file the other program put in place between the
// two is asked about, not replaced unseen. Where the file system keeps no
// such locks, those replacements go on unlocked (wlGoOn), as
// they always did there; a merge does not (wlRefuse).
//
// Threads: any; each lock belongs to the thread that took it.
enum TWhereNotLockable : uint8_t { wlRefuse, wlGoOn };

class TMergeLock {
public:
  explicit TMergeLock(const QString& fileName, TWhereNotLockable whereNotLockable = wlRefuse);
  ~TMergeLock();
  TMergeLock(const TMergeLock&) = delete;
  TMergeLock& operator=(const TMergeLock&) = delete;

private:
  uint64_t device_ = 0;
  uint64_t inode_ = 0;
  bool holds_ = false;  // stands on a lock of this thread (not gone on unlocked)
};

// How long a merge waits while another program's holds the folder and
// nothing in it changes (30 s unless set); gives the one set before.
std::chrono::milliseconds SetMergeLockPatience(std::chrono::milliseconds patience);

// ---- Waits for the other program's lock that a user may see ----------------------------------
//
// A wait of the thread that set a shower (the toolkit's user-interface
// thread) that outlasts kLockWaitUnseen is given to the shower, unless that
// thread holds such a lock already: it shows what waits (the file, and the
// program that holds its folder's lock) and keeps the windows painted and
// served while poll tries the lock again, at short intervals, until poll says
// the wait is over. poll gives lpWaiting while the lock is kept, lpOver once
// the wait is over (the lock taken, or given up as above). The shower gives
// lsOver once poll said so, lsStopped when the user stopped waiting (or a
// termination signal ended what it showed) first, and lsNotShown when it
// shows nothing now (nobody to see it): the wait then goes on unseen.
enum TLockPoll : uint8_t { lpWaiting, lpOver };
enum TLockShown : uint8_t { lsOver, lsStopped, lsNotShown };
using TLockWaitShower =
    std::function<TLockShown(const QString& fileName, const QString& holder, const std::function<TLockPoll()>& poll)>;
inline constexpr std::chrono::milliseconds kLockWaitUnseen{400};
// Sets the shower of the calling thread's waits (empty: none), in place of any
// shower set before by any thread. Threads: any.
void SetLockWaitShower(TLockWaitShower shower);
// A wait the user stopped stops every other wait for the same folder, on any
// thread (the writers a command runs on workers too), at once and unshown,
// until the command that showed it has ended: when the user-interface
// thread's event loop that dispatched it goes back to waiting for input
// (loopLevel as DropConfirmationsOfEndedCommands takes it, called at the same
// point). A command given after it waits, and shows its wait, again.
void EndStoppedLockWaits(int loopLevel);
// The program that holds the merge lock of fileName's folder as the system
// names it ("Vandrel (process 4711)"); empty when no other process is found
// holding it.
QString FolderLockHolder(const QString& fileName);

// How long a wait for the other program's lock lasts at most once a
// termination signal came: the work is kept, elsewhere if need be, within
// seconds, before a session's end kills the program.
inline constexpr std::chrono::seconds kLockWaitAtSignal{3};
// Called from a termination signal's handler, and only async-signal-safe
// calls are made: from now on every wait for the other program's lock, on
// any thread, ends kLockWaitAtSignal after it began or after the signal,
// whichever is later, and a folder a wait gave up on is not waited for again.
void LockWaitsEndForSignal();
// A termination signal came (LockWaitsEndForSignal), and the waits are not
// as before it yet (LockWaitsAsBeforeSignal). Threads: any.
bool TerminationSignalCame();
// Whether another wait (one that is no lock's: a named pipe's open, which
// waits for its reader) that began at begun is over for a termination
// signal: kLockWaitAtSignal passed since it began or since the signal,
// whichever is later. Threads: any.
bool WaitEndedBySignal(std::chrono::steady_clock::time_point begun);
// The waits as before the signal, the folders given up forgotten: for the
// handler's removal (a process that lives on, as a test program does).
void LockWaitsAsBeforeSignal();
