#include "platform/ipc/start_program.h"

#include "platform/rtl/file_guard.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/replacing_file.h"

#include <QFile>
#include <QProcess>

std::optional<int64_t> StartProgram(const QString& path, const QStringList& arguments, const QStringList& logs,
                                    QString* log) {
  if (log) log->clear();
  if (TerminationSignalCame()) return std::nullopt;
  // The log is opened here, through the guard; the started program's output
  // reaches that very file by the descriptor this process holds open while
  // it starts (a detached start opens its channels in the new process, where
  // the descriptor is still open until the program is executed), not by a
  // name something else could have taken meanwhile.
  QFile output;
  // The file opened by its descriptor has no name of its own: the one it was opened under.
  QString opened;
  for (const QString& name : logs) {
    if (name.isEmpty()) continue;
    if (!DirectoryExists(ExtractFileDir(name))) ForceDirectories(ExtractFileDir(name));
    output.setFileName(name);
    if (OpenLogToWrite(output, /*restart=*/true)) {
      opened = name;
      break;
    }
  }
  if (log) *log = opened;
  const QString channel =
      output.isOpen() ? QStringLiteral("/proc/self/fd/%1").arg(output.handle()) : QProcess::nullDevice();
  QProcess process;
  process.setProgram(path);
  process.setArguments(arguments);
  process.setStandardInputFile(QProcess::nullDevice());
  // Appended by both: the lines of each channel land whole, in their order.
  process.setStandardOutputFile(channel, QIODevice::Append);
  process.setStandardErrorFile(channel, QIODevice::Append);
  qint64 pid = 0;
  if (!process.startDetached(&pid)) return std::nullopt;
  return pid;
}
