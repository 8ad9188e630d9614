#pragma once
// TDiskStamp: what a file is on disk, for the file guard (file_guard.h, which
// reads it) and the readers that record what they read by their descriptor
// (the file stream).
//
// Threads: any.

#include <QString>

#include <cstdint>

// What a file is on disk: its identity and the times that move when its bytes
// may have changed, read with one statx call and no byte of the file: device
// and inode (every save of either program puts a new file in the old one's
// place, so a save changes the inode), size, and the modification and birth
// times to the nanosecond. Two saves in the same clock tick keep the times,
// but not the inode; an inode number used again later comes with a new birth
// time. The status-change time is left out: a chmod to the same mode, an owner
// set again or a hard link made elsewhere (as snapshot backups do) moves it and
// leaves every byte as it was. A content hash would tell the same and cost a
// read of the whole file, which can be gigabytes.
struct TDiskStamp {
  bool Exists = false;
  uint64_t Device = 0;
  uint64_t Inode = 0;
  int64_t Size = 0;
  int64_t ModifiedNs = 0;
  int64_t BornNs = 0;
  bool operator==(const TDiskStamp&) const = default;
  // The file as it is now (a link followed); Exists false when there is no
  // regular file of that name.
  static TDiskStamp Of(const QString& fileName);
  // The file open as descriptor fd, as it is now, whatever name leads to it.
  static TDiskStamp OfOpenFile(int fd);
};
