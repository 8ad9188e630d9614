#pragma once
// The files a window of a running program holds in part (read less than the
// file holds: a save over it would lose the rest), as every program of the
// user sees them, so that one program does not replace a file a window of the
// other holds that way.
//
// Each process that holds such a file keeps a record in the per-user runtime
// folder (runtime_folder.h), "held-in-part.<process id>": the identities
// (device and inode) of the files it holds, one line each as "+ <device>
// <inode>" when the first hold of a file begins and "- <device> <inode>" when
// the last ends. The process keeps the record open with an exclusive flock()
// while it holds anything, and removes it once it holds nothing. The kernel
// drops the lock when the process ends however it ends (kill -9 included): a
// record whose lock nobody holds is a crashed program's and names nothing.
// Such a record is removed by the next process that gets the same id and
// holds a file.
//
// A file is named by its identity as it was when the hold began: a file
// another program puts in its place later is another file, not held. The
// holding process keeps the file open while it holds it, so that no other
// file is given that identity meanwhile, even once the file is deleted.
//
// Where the records cannot be kept (the runtime folder refused: missing, not
// private, not the user's; a record that cannot be written), the holds are
// not shared: a window's hold is then known to its own program alone, and a
// look asked by another program cannot tell that a file is held by no window
// (thpUnknown). The first such failure in a process is kept for its program
// to tell once (TakeUnsharedHoldsNews).
//
// Threads: any.

#include "platform/rtl/resource_strings.h"

#include <QString>

#include <cstdint>

RESOURCESTRING(SHeldInPartNotShared,
               "Files a window holds only in part cannot be shared with the other program (%s): a file may be held "
               "in part by a window the other program cannot see, so batch processing replaces no tool chain that "
               "is there.");

// One window's hold of one file, for as long as it lives (a window's member).
class THeldInPartShare {
public:
  THeldInPartShare() = default;
  // Holds the regular file fileName is now (a link followed); nothing when
  // there is none, it does not open for reading, or there is no runtime
  // folder to tell it in.
  explicit THeldInPartShare(const QString& fileName);
  ~THeldInPartShare() { Release(); }
  THeldInPartShare(THeldInPartShare&& other) noexcept;
  THeldInPartShare& operator=(THeldInPartShare&& other) noexcept;
  THeldInPartShare(const THeldInPartShare&) = delete;
  THeldInPartShare& operator=(const THeldInPartShare&) = delete;

  // Holds the file, and the record tells it to every program of the user.
  bool Holds() const { return holds_; }
  void Release();

private:
  bool holds_ = false;
  uint64_t device_ = 0;
  uint64_t inode_ = 0;
};

enum THeldInPartLook : uint8_t {
  thpNotHeld,  // no running program's record names it (or no such file)
  thpHeld,     // a window of a running program holds it in part
  thpUnknown,  // the records cannot be read: it may be held
};
// Whether the regular file fileName is now (a link followed) is held in part
// by a window of a running program of this user, this one included. why,
// when given, gets the reason a look is thpUnknown.
THeldInPartLook LookHeldInPart(const QString& fileName, QString* why = nullptr);
// The same, with a file that may be held counted as held.
bool HeldInPartByARunningProgram(const QString& fileName);

// Once in a process, after the records first could not be kept or read:
// true with why set (the folder's or the system's reason). The program tells
// it (SHeldInPartNotShared) where its user sees it.
bool TakeUnsharedHoldsNews(QString* why);
// Forgets the news and that it was told, as at a program's start (tests run
// the work of several starts in one process).
void ForgetUnsharedHoldsNews();
