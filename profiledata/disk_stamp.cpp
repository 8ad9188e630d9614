#include "profiledata/disk_stamp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString AbsoluteName(const QString& fileName) { return QDir::cleanPath(QFileInfo(fileName).absoluteFilePath()); }

}  // namespace

void TFileStamp::Take(const QString& fileName) {
  if (fileName.isEmpty()) return;
  file_ = AbsoluteName(fileName);
  stamp_ = TDiskStamp::Of(file_);
  NoteFileKnown(file_);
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
  NoteFileKnown(name);
}

bool TKnownFiles::Knows(const QString& fileName) const {
  if (fileName.isEmpty()) return false;
  const QString name = AbsoluteName(fileName);
  const auto known = files_.find(name);
  return known != files_.end() && TDiskStamp::Of(name) == known->second;
}
