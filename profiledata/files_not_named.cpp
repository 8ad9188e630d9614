#include "profiledata/files_not_named.h"

#include "platform/rtl/paths.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/modal_results.h"
#include "profiledata/disk_stamp.h"
#include "profiledata/unsaved_changes.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A list longer than this would push the box's buttons off the screen.
constexpr qsizetype kListedFiles = 10;

QString FolderOf(const QString& fileName) { return QDir::cleanPath(QFileInfo(fileName).absolutePath()); }

}  // namespace

QStringList FilesInTheWay(const QStringList& files, const std::function<bool(const QString& name)>& own) {
  QStringList inTheWay;
  QStringList seen;
  for (const QString& file : files) {
    if (file.isEmpty()) continue;
    const QString absolute = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    if (seen.contains(absolute)) continue;
    seen << absolute;
    // Only a file holds anything to lose: a folder or a pipe in its place
    // makes the write fail and say so.
    if (!TDiskStamp::Of(file).Exists) continue;
    if (own && own(file) && !FileHeldInPart(file)) continue;
    inTheWay << file;
  }
  return inTheWay;
}

QString FilesNotNamedText(const QString& named, const QStringList& files) {
  const QString folder = FolderOf(named);
  QStringList lines;
  for (qsizetype i = 0; i < files.size() && i < kListedFiles; ++i)
    lines << (FolderOf(files[i]) == folder ? ExtractFileName(files[i]) : files[i]);
  if (files.size() > kListedFiles)
    lines << Format(LoadResString(SFilesNotNamedMore), {static_cast<int>(files.size() - kListedFiles)});
  return lines.join(QStringLiteral("\r\n"));
}

bool MayReplaceFilesNotNamed(const QString& named, const QStringList& inTheWay) {
  if (inTheWay.isEmpty()) return true;
  // A folder is named whole; a file by its name, as the dialog showed it.
  const QString shown = ExtractFileName(named).isEmpty() ? named : ExtractFileName(named);
  QStringList held, changed, unread;
  for (const QString& file : inTheWay)
    (FileHeldInPart(file) ? held : FileChangedSinceKnown(file) ? changed : unread) << file;
  if (!held.isEmpty()) {
    const QString text = Format(LoadResString(SFilesHeldInPartNotReplaced), {shown, FilesNotNamedText(named, held)});
    if (NobodyToAskAboutChanges())
      TellUnattended(text);
    else
      MessageDlg(text, mtError, TMsgDlgButtons{mbOK}, 0);
    return false;
  }
  if (NobodyToAskAboutChanges()) {
    if (!unread.isEmpty())
      TellUnattended(Format(LoadResString(SFilesNotNamedNotWrittenOver), {named, unread.join(QStringLiteral(", "))}));
    if (!changed.isEmpty())
      TellUnattended(Format(LoadResString(SFilesChangedNotWrittenOver), {named, changed.join(QStringLiteral(", "))}));
    return false;
  }
  const QString question =
      changed.isEmpty() ? Format(LoadResString(SReplaceFilesNotNamed), {shown, FilesNotNamedText(named, unread)})
      : unread.isEmpty()
          ? Format(LoadResString(SReplaceFilesChangedSince), {shown, FilesNotNamedText(named, changed)})
          : Format(LoadResString(SReplaceFilesUnreadAndChanged),
                   {shown, FilesNotNamedText(named, unread), FilesNotNamedText(named, changed)});
  // The default keeps the files: Enter pressed by habit must not lose them.
  if (MessageDlg(question, mtConfirmation, mbYesNo, 0, mbNo) != mrYes) return false;
  for (const QString& file : inTheWay) NoteReplaceConfirmed(file);
  return true;
}
