#pragma once
// Writes of the programs' files (the plan's exports, the project and report
// saves): a write cut short (a full disk, a file that may grow no further) is
// told with the file's name and the system's reason rather than the stream's
// bare "Stream write error".
//
// Threads: any; the reason is read on the thread that wrote.

#include "platform/rtl/streams.h"

#include <QString>

#include <cerrno>
#include <cstring>

// Runs write, which writes file. An EWriteError becomes an EStreamError
// "Cannot write file "<file>". <reason>", the reason the failed write gave
// (EWriteError::Error), else read from errno before anything else can change
// it.
template <class TWrite>
void WritingFile(const QString& file, TWrite&& write) {
  errno = 0;
  try {
    write();
  } catch (const EWriteError& e) {
    const int error = e.Error() != 0 ? e.Error() : errno;
    const QString reason = error != 0 ? QString::fromLocal8Bit(std::strerror(error))
                                      : QStringLiteral("The disk is full or the file may grow no further.");
    throw EStreamError(("Cannot write file \"" + file + "\". " + reason).toStdString());
  }
}
