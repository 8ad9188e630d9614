/*
 * Ties kept recordings to the requests they answer by comparing folders. A request travels as one
 * line of text, site and folder with a tab between; PairKeptRecordings parses it back and gives
 * PairKeptNotes the folder test as its matching rule.
 */
#include "platform/ui/kept_recordings.h"

#include "platform/ipc/program_link.h"
#include "platform/rtl/paths.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The folder's one name: its links resolved while it exists.
QString FolderPlace(const QString& folder) {
  const QFileInfo info(ExcludeTrailingPathDelimiter(folder));
  // The canonical path is empty for a folder that does not exist, so a missing folder is compared
  // by its cleaned absolute path.
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

}  // namespace

QString RecordingRequestText(const TRecordingRequest& request) {
  return QString::number(request.Site) + u'\t' + request.Folder;
}

TRecordingRequest ParseRecordingRequestText(const QString& text) {
  // Only the first tab separates, so a folder name containing a tab survives.
  const qsizetype tab = text.indexOf(u'\t');
  if (tab < 0) return {};
  bool ok = false;
  const int32_t site = text.left(tab).toInt(&ok);
  return TRecordingRequest{ok ? site : -1, text.mid(tab + 1)};
}

bool RecordingInFolder(const QString& file, const QString& folder) {
  // A request text without a tab parses to an empty folder and so matches nothing here.
  if (file.isEmpty() || folder.isEmpty()) return false;
  return FolderPlace(ExtractFileDir(file)) == FolderPlace(folder);
}

std::vector<std::pair<size_t, size_t>> PairKeptRecordings(const std::vector<TKeptNote>& notes) {
  return PairKeptNotes(notes, knRecordingAwaited, knRecordingNotTaken,
                       [](const TKeptNote& request, const TKeptNote& recording) {
                         return RecordingInFolder(recording.Subject, ParseRecordingRequestText(request.Text).Folder);
                       });
}
