/*
 * Tells whether a file is still as this program last read or wrote it, by comparing a kept
 * TDiskStamp with a fresh one. The Take overloads without a stamp read one and pass it to the
 * others, which also report it through NoteFileKnown. TFileStamp holds one file, so a later Take
 * replaces it; TKnownFiles keeps one stamp a name.
 */
#include "profiledata/disk_stamp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Names are compared as text in this form. Links are not resolved, so a link and its target count
// as two names.
QString AbsoluteName(const QString& fileName) { return QDir::cleanPath(QFileInfo(fileName).absoluteFilePath()); }

}  // namespace

void TFileStamp::Take(const QString& fileName) {
  if (fileName.isEmpty()) return;
  Take(fileName, TDiskStamp::Of(AbsoluteName(fileName)));
}

void TFileStamp::Take(const QString& fileName, const TDiskStamp& asRead) {
  if (fileName.isEmpty()) return;
  file_ = AbsoluteName(fileName);
  stamp_ = asRead;
  NoteFileKnown(file_, asRead);
}

bool TFileStamp::ChangedOnDisk(const QString& fileName) const {
  if (file_.isEmpty() || fileName.isEmpty() || AbsoluteName(fileName) != file_) return false;
  const TDiskStamp now = TDiskStamp::Of(file_);
  return now.Exists && now != stamp_;
}

bool TFileStamp::Knows(const QString& fileName) const {
  return !file_.isEmpty() && !fileName.isEmpty() && AbsoluteName(fileName) == file_ && TDiskStamp::Of(file_) == stamp_;
}

// The name is not compared, nor the rest of the stamp: a renamed or rewritten file still matches
// while its device and inode stay.
bool TFileStamp::IsFileAt(const QString& fileName) const {
  if (file_.isEmpty() || !stamp_.Exists || fileName.isEmpty()) return false;
  const TDiskStamp now = TDiskStamp::Of(fileName);
  return now.Exists && now.Device == stamp_.Device && now.Inode == stamp_.Inode;
}

void TKnownFiles::Take(const QString& fileName) {
  if (fileName.isEmpty()) return;
  Take(fileName, TDiskStamp::Of(AbsoluteName(fileName)));
}

void TKnownFiles::Take(const QString& fileName, const TDiskStamp& asRead) {
  if (fileName.isEmpty()) return;
  const QString name = AbsoluteName(fileName);
  files_[name] = asRead;
  NoteFileKnown(name, asRead);
}

bool TKnownFiles::Knows(const QString& fileName) const {
  if (fileName.isEmpty()) return false;
  const QString name = AbsoluteName(fileName);
  const auto known = files_.find(name);
  return known != files_.end() && TDiskStamp::Of(name) == known->second;
}
