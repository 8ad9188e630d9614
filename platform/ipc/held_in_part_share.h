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
// Threads: any.

#include <QString>

#include <cstdint>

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

  bool Holds() const { return holds_; }
  void Release();

private:
  bool holds_ = false;
  uint64_t device_ = 0;
  uint64_t inode_ = 0;
};

// The regular file fileName is now (a link followed) is held in part by a
// window of a running program of this user, this one included.
bool HeldInPartByARunningProgram(const QString& fileName);
