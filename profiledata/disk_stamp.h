#pragma once
// What a profile's file was on disk when this program last read or wrote it,
// so that a save in place can tell whether another program (the other of the
// pair, which saves the same files) wrote it meanwhile: written over unasked,
// what that program saved would be lost without a word. The stamp itself
// (TDiskStamp) and the program-wide record of the files it read and wrote
// are the file guard's (platform/rtl/file_guard.h); every Take here is noted
// there as well.
//
// User-interface thread only.

#include "platform/rtl/file_guard.h"

#include <QString>

#include <map>

// The file a channel was last read from or written to, and its stamp then.
class TFileStamp {
public:
  // After a write of fileName (or a read that has no record of its own): it
  // is as this program knows it, as the name leads to it now.
  void Take(const QString& fileName);
  // After a read of fileName: the file as the reader's descriptor showed it
  // (TFileStream::Opened), whatever the name leads to by now (another file
  // put there since is not the one read).
  void Take(const QString& fileName, const TDiskStamp& asRead);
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
  // The file at fileName now is the very file taken (its device and inode),
  // by whatever name: not another file put under the taken name since it was
  // renamed away, and not nothing. A file read in part stays open for the
  // program's run (NoteFileHeldInPart), so its inode number goes to no other.
  bool IsFileAt(const QString& fileName) const;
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
  // After a read or a write of fileName, as TFileStamp::Take takes it.
  void Take(const QString& fileName);
  void Take(const QString& fileName, const TDiskStamp& asRead);
  // fileName was taken and is on disk as it was then.
  bool Knows(const QString& fileName) const;

private:
  std::map<QString, TDiskStamp> files_;  // by absolute and clean name
};
