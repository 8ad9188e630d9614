#pragma once
// What a profile's file was on disk when this program last read or wrote it,
// so that a save in place can tell whether another program (the other of the
// pair, which saves the same files) wrote it meanwhile: written over unasked,
// what that program saved would be lost without a word.
//
// A stamp is the file's identity and times, read with one statx call and no
// byte of the file: device and inode (every save of either program puts a new
// file in the old one's place, so a save changes the inode), size, and the
// modification, status-change and birth times to the nanosecond. Two saves in
// the same clock tick keep the times, but not the inode; an inode number used
// again later comes with a new birth time. A content hash would tell the same
// and cost a read of the whole profile, which can be gigabytes.
//
// User-interface thread only.

#include <QString>

#include <cstdint>
#include <map>

struct TDiskStamp {
  bool Exists = false;
  uint64_t Device = 0;
  uint64_t Inode = 0;
  int64_t Size = 0;
  int64_t ModifiedNs = 0;
  int64_t ChangedNs = 0;
  int64_t BornNs = 0;
  bool operator==(const TDiskStamp&) const = default;
  // The file as it is now (a link followed); Exists false when there is no
  // regular file of that name.
  static TDiskStamp Of(const QString& fileName);
};

// Whether names a and b lead to one file: the same path once made absolute and
// clean ("./x/../c.dezo" is "c.dezo"), or one file on disk by its device and
// inode, reached through a symbolic link or a hard link. Letter case tells
// files apart, as the file system does. A name of nothing on disk is the same
// as another only by its path.
bool SameFileOnDisk(const QString& a, const QString& b);

// The file a channel was last read from or written to, and its stamp then.
class TFileStamp {
public:
  // After a read or a write of fileName: it is as this program knows it.
  void Take(const QString& fileName);
  // fileName is the file taken and is on disk other than it was then: another
  // program wrote it (or made it where there was none). False for any other
  // name, before anything was taken, and for a file gone since or no regular
  // file now (nothing of it to lose).
  bool ChangedOnDisk(const QString& fileName) const;
  // fileName is the file taken and is on disk as it was then: a save may
  // write over it without a question about files it did not read.
  bool Knows(const QString& fileName) const;
  // fileName is the file taken, by any of its names (SameFileOnDisk).
  bool Is(const QString& fileName) const { return !file_.isEmpty() && SameFileOnDisk(fileName, file_); }
  bool Taken() const { return !file_.isEmpty(); }

private:
  QString file_;  // absolute and clean
  TDiskStamp stamp_;
};

// The files beside a profile that a window or a site read or wrote itself (a
// tool chain, a channel's record written one file each), each with its stamp
// then. A save writes over such a file unasked while it is on disk as this
// program knows it; any other file there is asked about first
// (files_not_named.h).
class TKnownFiles {
public:
  // After a read or a write of fileName.
  void Take(const QString& fileName);
  // fileName was taken and is on disk as it was then.
  bool Knows(const QString& fileName) const;

private:
  std::map<QString, TDiskStamp> files_;  // by absolute and clean name
};
