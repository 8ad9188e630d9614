#include "profiledata/disk_stamp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

int64_t Nanoseconds(const struct statx_timestamp& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

QString AbsoluteName(const QString& fileName) { return QDir::cleanPath(QFileInfo(fileName).absoluteFilePath()); }

}  // namespace

TDiskStamp TDiskStamp::Of(const QString& fileName) {
  TDiskStamp stamp;
  if (fileName.isEmpty()) return stamp;
  struct statx sx {};
  if (::statx(AT_FDCWD, QFile::encodeName(fileName).constData(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
    return stamp;
  // Only a regular file holds anything to lose: a folder or a pipe put in
  // its place makes the write fail as it would.
  if (!S_ISREG(sx.stx_mode)) return stamp;
  stamp.Exists = true;
  stamp.Device = (static_cast<uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
  stamp.Inode = sx.stx_ino;
  stamp.Size = static_cast<int64_t>(sx.stx_size);
  stamp.ModifiedNs = Nanoseconds(sx.stx_mtime);
  stamp.ChangedNs = Nanoseconds(sx.stx_ctime);
  // A file system that keeps no birth time leaves it out of the comparison.
  stamp.BornNs = (sx.stx_mask & STATX_BTIME) != 0 ? Nanoseconds(sx.stx_btime) : 0;
  return stamp;
}

bool SameFileOnDisk(const QString& a, const QString& b) {
  if (a.isEmpty() || b.isEmpty()) return false;
  if (AbsoluteName(a) == AbsoluteName(b)) return true;
  const TDiskStamp first = TDiskStamp::Of(a);
  if (!first.Exists) return false;
  const TDiskStamp second = TDiskStamp::Of(b);
  return second.Exists && first.Device == second.Device && first.Inode == second.Inode;
}

void TFileStamp::Take(const QString& fileName) {
  if (fileName.isEmpty()) return;
  file_ = AbsoluteName(fileName);
  stamp_ = TDiskStamp::Of(file_);
}

bool TFileStamp::ChangedOnDisk(const QString& fileName) const {
  if (file_.isEmpty() || fileName.isEmpty() || AbsoluteName(fileName) != file_) return false;
  const TDiskStamp now = TDiskStamp::Of(file_);
  return now.Exists && now != stamp_;
}

bool TFileStamp::Knows(const QString& fileName) const {
  return !file_.isEmpty() && !fileName.isEmpty() && AbsoluteName(fileName) == file_ && TDiskStamp::Of(file_) == stamp_;
}

void TKnownFiles::Take(const QString& fileName) {
  if (fileName.isEmpty()) return;
  const QString name = AbsoluteName(fileName);
  files_[name] = TDiskStamp::Of(name);
}

bool TKnownFiles::Knows(const QString& fileName) const {
  if (fileName.isEmpty()) return false;
  const QString name = AbsoluteName(fileName);
  const auto known = files_.find(name);
  return known != files_.end() && TDiskStamp::Of(name) == known->second;
}
