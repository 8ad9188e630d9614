#pragma once
// A large file that takes no room on the disk, as the tests of readers that
// must look at a file before reading it whole make one.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace sparse_file {

// start, then zeros up to size bytes in all (a hole: nothing is written); false
// when the file could not be made.
inline bool WriteSparseFile(const QString& path, const QByteArray& start, qint64 size) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(start) == start.size() &&
         file.resize(size);
}

}  // namespace sparse_file
