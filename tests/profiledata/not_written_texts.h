#pragma once
// What a failed save of a profile tells: the file, the system's reason, and
// whether a previous file was kept.

#include <QString>

#include <cstring>

namespace not_written_texts {

// The system's words for an error number: a write past the process's
// file-size limit says EFBIG's, as a full disk says ENOSPC's.
inline QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

inline QString NotWritten(const QString& file, const QString& reason) {
  return QStringLiteral("Cannot write file \"") + file + QStringLiteral("\". ") + reason +
         QStringLiteral("\r\nThe previous file is kept.");
}
// There was no file: nothing is kept, the data is still only in the program.
inline QString NotCreated(const QString& file, const QString& reason) {
  return QStringLiteral("Cannot write file \"") + file + QStringLiteral("\". ") + reason +
         QStringLiteral("\r\nNothing was saved: the data stays in the open window.");
}

}  // namespace not_written_texts
