#include "project/project_file_host.h"

#include "platform/rtl/paths.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/application.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/message_boxes.h"
#include "project/lost_file_forms.h"
#include "project/progress_panel.h"
#include "project/project_export.h"
#include "project/project_file.h"
#include "project/vandrel_project.h"

TProjectFileDialogs::TProjectFileDialogs() = default;

TProjectFileDialogs::~TProjectFileDialogs() {
  if (nameForm_) nameForm_->Free();
  if (etalonForm_) etalonForm_->Free();
}

namespace {

// Both dialogs take the project file's extension and list the projects first.
void SetUpProjectDialog(TOpenDialog& dialog, const QString& title, const QString& initialDir) {
  dialog.SetTitle(title);
  dialog.SetDefaultExt(QStringLiteral("mpsgpr"));
  dialog.SetFilter(QStringLiteral("Vandrel DEZO projects|*.mpsgpr|All|*.*"));
  dialog.SetInitialDir(initialDir);
}

}  // namespace

bool TProjectFileDialogs::SaveProjectDialog(const QString& initialDir, QString& fileName) {
  TSaveDialog dialog(nullptr);
  SetUpProjectDialog(dialog, QStringLiteral("Save DEZO Vandrel Project"), initialDir);
  dialog.SetOptions(dialog.Options() | TOpenOptions{ofOverwritePrompt});
  if (!dialog.Execute()) return false;
  fileName = dialog.FileName();
  return true;
}

bool TProjectFileDialogs::OpenProjectDialog(const QString& initialDir, QString& fileName) {
  TOpenDialog dialog(nullptr);
  SetUpProjectDialog(dialog, QStringLiteral("Open DEZO Vivira Project"), initialDir);
  if (!dialog.Execute()) return false;
  fileName = dialog.FileName();
  return true;
}

TProjectFileNameForm* TProjectFileDialogs::NameForm() {
  if (!nameForm_) {
    etalonForm_ = TComponent::Create<TProjectFileEtalonForm>(nullptr);
    nameForm_ = TComponent::Create<TProjectFileNameForm>(nullptr, etalonForm_);
    nameForm_->MainLastFolderPrj = [this] { return lastFolderPrj_; };
  }
  return nameForm_;
}

TModalResult TProjectFileDialogs::AskLostFiles(TLostFiles& lost) {
  TProjectFileNameForm& form = *NameForm();
  form.siteETALONFILENAME_new = lost.siteETALONFILENAME;
  form.PathOlds = lost.PathOlds;
  form.PathNews = lost.PathNews;
  form.EtalonSL = lost.EtalonSL;
  form.AllOk = lost.AllOk;
  form.SetCaption(lost.Caption);
  const TModalResult result = form.ShowModal();
  lost.PathNews = form.PathNews;
  lost.AllOk = form.AllOk;
  lost.siteETALONFILENAME = form.siteETALONFILENAME_new;
  return result;
}

// ---- Open and Save of a project window ------------------------------------------------

TProjectFileProgress ProgressOnPanel(TProgressPanel* panel) {
  if (!panel) return {};
  return [panel](const TProgressReport& report) {
    switch (report.Kind) {
      case TProgressReport::prStart:
        panel->SetProgressMax(report.Count);
        panel->SetProgressPosition(0);
        break;
      case TProgressReport::prStep:
        panel->StepProgress();
        panel->SetProgressText(report.Text);
        break;
      case TProgressReport::prText: panel->SetProgressText(report.Text); break;
    }
  };
}

bool SaveProject(TVandrelProject& project, IProjectFileShell& shell, const TProjectFileWork& work, bool isNameDialog,
                 bool isExport) {
  // Its progress serves the message loop: a termination signal's close waits
  // for the save's end, which finds the project saved (not changed) instead
  // of writing it again inside this save.
  const TApplication::TSignalCloseWaits signalWaits;
  TProgressPanel* progress = work.Progress;
  bool saved = false;
  // Whatever happens, the save ends the same way.
  struct TSaveEnd {
    TVandrelProject& project;
    TProgressPanel* progress;
    bool& saved;
    ~TSaveEnd() {
      if (progress) {
        progress->FillProgress();
        progress->SetProgressText(QString());
      }
      project.sourceBackBMPplaneFileName.clear();
      if (saved) project.isChange = false;
      if (progress) progress->HideProgress();
    }
  } end{project, progress, saved};
  const auto saveChangedDataFiles = [&work] {
    if (work.SaveChangedDataFiles) work.SaveChangedDataFiles();
  };

  TProjectFile file(project, ProgressOnPanel(progress));
  QString target = project.FileName();
  // A Save As that fails leaves the project the name it had, whose file is
  // still whole.
  const QString previousName = target;
  if (isNameDialog) {
    QString initialDir = shell.LastFolderPrj();
    if (FileExists(target)) initialDir = ExtractFilePath(target);
    QString chosen;
    if (!shell.SaveProjectDialog(initialDir, chosen)) return false;
    if (!isExport) {
      project.SetFileName(chosen);
    } else {
      if (FileExists(chosen)) {
        ShowMessage(Format(LoadResString(SCannotCopyIntoExistingProject), {project.FileName()}));
        return false;
      }
      // The copies are taken from the files on disk: the edits still pending
      // are written first, so that the copy holds them.
      if (progress) progress->ShowProgress();
      saveChangedDataFiles();
      TDialogExportHost host(progress);
      if (!file.Export(chosen, host)) return false;
      project.SetNewPrj(false);
      saved = true;
      return true;
    }
    target = chosen;
  }

  // The picture beside the project is asked about before the data files
  // are written: No leaves every file of the save as it was.
  if (!file.MayWriteBackPicture(target)) {
    project.SetFileName(previousName);
    return false;
  }
  if (progress) progress->ShowProgress();
  saveChangedDataFiles();
  if (!file.Write(target)) {
    project.SetFileName(previousName);
    return false;
  }
  project.SetNewPrj(false);
  saved = true;
  return true;
}

TProjectRead OpenProject(TVandrelProject& project, IProjectFileShell& shell, TProgressPanel* progress,
                         const QString& fileName, int32_t zoomChoice) {
  // A damaged file gives the project back the name it had.
  const QString previousName = project.FileName();
  QString name = fileName;
  if (name.isEmpty()) {
    if (!shell.OpenProjectDialog(shell.LastOpenFolderPrj(), name)) {
      project.SetFileName(QString());
      return TProjectRead{};
    }
    shell.SetLastOpenFolderPrj(ExtractFilePath(name));
  }
  project.SetFileName(name);
  shell.SetLastFolderPrj(ExtractFilePath(name));
  project.SetNewPrj(false);
  if (progress) progress->ShowProgress();
  TProjectRead read = TProjectFile(project, ProgressOnPanel(progress)).Read(name, shell, zoomChoice);
  if (read.Ok && read.Damaged()) {
    // Saving what was read over the damaged file would lose what was not.
    project.SetFileName(previousName);
    project.SetNewPrj(true);
  }
  return read;
}
