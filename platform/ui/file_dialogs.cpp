#include "platform/ui/file_dialogs.h"

#include "platform/rtl/file_guard.h"
#include "platform/rtl/resource_strings.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/disabled_windows.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/open_boxes.h"

#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>

RESOURCESTRING(SOverwritePrompt, "%1 already exists.\nDo you want to replace it?");
RESOURCESTRING(SReadOnlyRefused, "%1\nThis file is set to read-only.\nTry again with a different file name.");

namespace {

// "Set of tools|*.bstcl|All|*.*" as Qt's "Set of tools (*.bstcl)", "All (*.*)".
QStringList NameFilters(const QString& filter) {
  const QStringList parts = filter.split(u'|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(u';', u' ');
    filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns.simplified());
  }
  return filters;
}

}  // namespace

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}

bool TOpenDialog::Execute() {
  std::optional<QStringList> chosen;
  for (;;) {
    chosen = Choose();
    if (!chosen) break;
    for (QString& name : *chosen) name = WithDefaultExt(name);
    if (options_.Contains(ofNoReadOnlyReturn) && !AcceptWritable(*chosen)) continue;
    // A choice the caller refuses is refused before the user is asked whether
    // to replace it.
    if (!CanClose(*chosen)) continue;
    if (!Saving() || !options_.Contains(ofOverwritePrompt) || ConfirmOverwrite(*chosen)) break;
  }
  folder_.clear();
  if (!chosen || chosen->isEmpty()) return false;
  if (!options_.Contains(ofAllowMultiSelect)) *chosen = QStringList{chosen->constFirst()};
  files_ = *chosen;
  fileName_ = files_.constFirst();
  return true;
}

std::optional<QStringList> TOpenDialog::Choose() {
  // Nobody is there to choose: as cancelled, without showing.
  if (NobodyToAnswer()) return std::nullopt;
  return TDialogScript::Enabled() ? ChooseScripted() : ChooseOnScreen();
}

std::optional<QStringList> TOpenDialog::ChooseScripted() {
  TShownDialog shown;
  shown.Kind = Saving() ? dkSaveFile : dkOpenFile;
  shown.Title = title_;
  shown.InitialFolder = initialDir_;
  shown.Filter = filter_;
  shown.FilterIndex = filterIndex_;
  shown.DefaultExt = defaultExt_;
  shown.FileName = fileName_;
  std::optional<TFileAnswer> answer = TDialogScript::TakeFiles(shown);
  if (!answer) return std::nullopt;
  // A termination signal meanwhile leaves the dialog as its Cancel would.
  const bool cancelled = answer->WhileShown && RunWhileScriptedBoxUp(answer->WhileShown);
  for (const QString& folder : answer->FoldersVisited) FolderChanged(folder);
  if (cancelled || !answer->Files) return std::nullopt;
  QStringList files;
  for (const QString& file : *answer->Files) files << file;
  return files;
}

std::optional<QStringList> TOpenDialog::ChooseOnScreen() {
  QFileDialog dialog(TDisabledWindows::OwnerOfNewBox(), title_);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // The overwrite question is ours, so that it reads and answers as ours.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setAcceptMode(Saving() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  if (Saving())
    dialog.setFileMode(QFileDialog::AnyFile);
  else if (options_.Contains(ofAllowMultiSelect))
    dialog.setFileMode(QFileDialog::ExistingFiles);
  else
    dialog.setFileMode(options_.Contains(ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setWindowModality(Qt::ApplicationModal);
  const QStringList filters = NameFilters(filter_);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    if (filterIndex_ >= 1 && filterIndex_ <= filters.size()) dialog.selectNameFilter(filters[filterIndex_ - 1]);
  }
  if (!initialDir_.isEmpty()) dialog.setDirectory(initialDir_);
  if (!fileName_.isEmpty()) dialog.selectFile(fileName_);
  QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog,
                   [this](const QString& folder) { FolderChanged(folder); });
  TDisabledWindows disabled(&dialog);
  if (ExecBox(dialog) != QDialog::Accepted) return std::nullopt;
  const qsizetype chosenFilter = filters.indexOf(dialog.selectedNameFilter());
  if (chosenFilter >= 0) filterIndex_ = static_cast<int>(chosenFilter) + 1;
  return dialog.selectedFiles();
}

QString TOpenDialog::WithDefaultExt(const QString& name) const {
  QString ext = defaultExt_;
  if (ext.startsWith(u'.')) ext.remove(0, 1);
  if (ext.isEmpty() || !QFileInfo(name).suffix().isEmpty()) return name;
  return name + u'.' + ext;
}

bool TOpenDialog::CanClose(const QStringList& names) {
  if (!OnCanClose || names.isEmpty()) return true;
  const QString offered = fileName_;
  const QStringList before = files_;
  files_ = options_.Contains(ofAllowMultiSelect) ? names : QStringList{names.constFirst()};
  fileName_ = files_.constFirst();
  bool can = true;
  OnCanClose(this, can);
  if (!can) {
    // Offered again as before, unless the handler proposed another name.
    if (fileName_ == names.constFirst()) fileName_ = offered;
    files_ = before;
  }
  return can;
}

bool TOpenDialog::ConfirmOverwrite(const QStringList& names) const {
  return std::all_of(names.begin(), names.end(), ConfirmReplaceFile);
}

bool TOpenDialog::AcceptWritable(const QStringList& names) const {
  for (const QString& name : names) {
    const QFileInfo info(name);
    if (!info.exists() || info.isWritable()) continue;
    MessageDlg(LoadResString(SReadOnlyRefused).arg(name), mtWarning, TMsgDlgButtons{mbOK}, 0);
    return false;
  }
  return true;
}

bool ConfirmReplaceFile(const QString& fileName) {
  if (!QFileInfo::exists(fileName)) return true;
  // A file read only in part is never replaced: refused at once, not after a Yes.
  if (FileHeldInPart(fileName)) {
    MessageDlg(Format(LoadResString(SFileRefusedInPart), {fileName}), mtError, TMsgDlgButtons{mbOK}, 0);
    return false;
  }
  // The default keeps the file: Enter pressed by habit must not lose it.
  if (MessageDlg(LoadResString(SOverwritePrompt).arg(fileName), mtWarning, mbYesNo, 0, mbNo) != mrYes) return false;
  // The Yes is for that very file as it is now: the save it was asked for
  // may replace it (file_guard.h).
  NoteReplaceConfirmed(fileName);
  return true;
}

void TOpenDialog::FolderChanged(const QString& folder) {
  folder_ = folder;
  if (OnFolderChange) OnFolderChange(this);
}
