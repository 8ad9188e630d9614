// The text export of one channel's samples, the GPS companion of both exports,
// and the writing of an export's files together.

#include "acquisition/channel_export.h"

#include "platform/rtl/file_guard.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sys_utils.h"
#include "profiledata/disk_stamp.h"

#include <QFile>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

const QByteArray kLineEnd = QByteArrayLiteral("\r\n");
// Rows are gathered up to 1 MiB (1 << 20 bytes) before a write. The size is tested once per trace,
// so the buffer can exceed this by up to one trace's rows.
constexpr qsizetype kFlushBytes = 1 << 20;

// The last line gets a line end too, so sample rows can be appended directly after the header.
QByteArray Utf8Lines(const QStringList& lines) {
  QByteArray bytes;
  for (const QString& line : lines) bytes += line.toUtf8() + kLineEnd;
  return bytes;
}

// Returns false in every case, so a caller can report and leave in one statement; a null error
// drops the text.
bool Failed(const QString& fileName, const QString& reason, QString* error) {
  if (error) *error = Format(LoadResString(SExportNotWritten), {fileName, reason});
  return false;
}

}  // namespace

// Works in two passes: the parts are first written, regular files under temporary names, and the
// commits start only when all of them have succeeded. A failure in the first pass therefore
// replaces no existing file.
bool WriteExportFiles(const std::vector<TExportFile>& files, QString* error) {
  std::vector<std::unique_ptr<TReplacingFile>> pending;
  std::vector<QString> pendingNames;
  std::vector<QString> named;
  for (const TExportFile& part : files) {
    // Two names for the same file on disk count as one: the first part is written and later ones
    // are skipped without an error.
    if (std::any_of(named.begin(), named.end(), [&](const QString& earlier) { return SameFileOnDisk(earlier, part.Name); }))
      continue;
    named.push_back(part.Name);
    // A named pipe or a device is written as it is, waiting for its reader
    // (until a termination signal: TTargetFile): there is no file to keep or
    // to leave behind, and a file put in its place would end the pipe.
    std::error_code ec;
    // A name that does not exist yet is not "other", so it takes the temporary file path. The
    // error_code overload keeps a failed status query from throwing.
    const bool stream = std::filesystem::is_other(std::filesystem::status(QFile::encodeName(part.Name).toStdString(), ec));
    QString into = part.Name;
    if (!stream) {
      try {
        pending.push_back(std::make_unique<TReplacingFile>(part.Name));
      } catch (const EStreamError& e) {
        return Failed(part.Name, QString::fromStdString(e.what()), error);
      }
      // Grows in step with pending, so index i in the commit loop finds the name to report. The
      // list called named cannot serve, as it also holds streams.
      pendingNames.push_back(part.Name);
      into = pending.back()->TempName();
    }
    TTargetFile file(into);
    QString refused;
    if (!OpenFileToWrite(file, QIODevice::Truncate, &refused))
      return Failed(part.Name, refused.isEmpty() ? file.errorString() : refused, error);
    // Flushing here and checking the error again after close catches buffered data that could not
    // be written, before anything is committed.
    if (!part.Write(file) || !file.flush()) return Failed(part.Name, file.errorString(), error);
    file.close();
    if (file.error() != QFileDevice::NoError) return Failed(part.Name, file.errorString(), error);
  }
  // Commits go in list order and stop at the first failure; files committed before it stay
  // replaced.
  for (size_t i = 0; i < pending.size(); ++i) {
    try {
      pending[i]->Commit();
    } catch (const EStreamError& e) {
      return Failed(pendingNames[i], QString::fromStdString(e.what()), error);
    }
  }
  return true;
}

QStringList GpsCompanionLines(const TExportChannel& channel) {
  QStringList lines{QStringLiteral("Source File=") + channel.FileName, QStringLiteral("################"),
                    QStringLiteral("Trace No=\tNMEI")};
  for (const QString& entry : channel.NMEIStrings) {
    // Only the first equals sign is a separator: "12=a=b" becomes "12", a tab and "a=b". An entry
    // without one is kept whole.
    const qsizetype equals = entry.indexOf(u'=');
    lines << (equals < 0 ? entry : entry.left(equals) + u'\t' + entry.mid(equals + 1));
  }
  return lines;
}

QStringList TextExportHeaderLines(const TExportChannel& channel) {
  return {QStringLiteral("Source File=") + channel.FileName,
          Format(QStringLiteral("Samples= %d"), {channel.LongTrace}),
          Format(QStringLiteral("Stacking=%d"), {channel.Stacking}),
          Format(QStringLiteral("Window Width=%5.2f ns"), {channel.SpanWidth}),
          Format(QStringLiteral("Wave Speed=%d m/\u00B5s"), {channel.SpeedLight}),
          Format(QStringLiteral("Window Depth=%s m"), {channel.SpanDepth}),
          QStringLiteral("################")};
}

bool WriteGpsCompanionFile(const TExportChannel& channel, const QString& fileName, QString* error) {
  return WriteExportFiles({{fileName, [&](QFile& file) { return WriteGpsCompanionBytes(channel, file); }}}, error);
}

bool WriteGpsCompanionBytes(const TExportChannel& channel, QFile& file) {
  const QByteArray bytes = Utf8Lines(GpsCompanionLines(channel));
  // A short write counts as a failure, as does the -1 that QFile returns on an error.
  return file.write(bytes) == bytes.size();
}

bool WriteTextExportFile(const TExportChannel& channel, const QString& fileName,
                         const std::function<void()>& afterTrace, QString* error) {
  return WriteExportFiles(
      {{fileName, [&](QFile& file) { return WriteTextExportBytes(channel, file, afterTrace); }}}, error);
}

bool WriteTextExportBytes(const TExportChannel& channel, QFile& file, const std::function<void()>& afterTrace) {
  QByteArray bytes = Utf8Lines(TextExportHeaderLines(channel));
  // A negative length becomes 0, which leaves the traces without rows.
  const int64_t longTrace = std::max(channel.LongTrace, 0);
  for (int64_t t = 0; t < channel.Traces; ++t) {
    const QByteArray prefix = QByteArray::number(t + 1) + '\t';
    for (int64_t s = 0; s < longTrace; ++s) {
      // Samples lie trace after trace. With 512 samples per trace, t = 2 and s = 3 give index
      // 1027, and the row starts with the one-based numbers 3 and 4.
      const int64_t index = t * longTrace + s;
      // Missing samples are written as 0, so the file has Traces times LongTrace rows even when
      // the data is shorter.
      const int32_t value = channel.Samples && index < channel.SampleCount ? channel.Samples[index] : 0;
      bytes += prefix;
      bytes += QByteArray::number(s + 1);
      bytes += '\t';
      bytes += QByteArray::number(value);
      bytes += kLineEnd;
    }
    if (bytes.size() >= kFlushBytes) {
      if (file.write(bytes) != bytes.size()) return false;
      bytes.clear();
    }
    // Per trace: a call per sample would cost more than the writing.
    if (afterTrace) afterTrace();
  }
  // Writes what is left below the threshold; with no traces this is the header alone.
  return file.write(bytes) == bytes.size();
}
