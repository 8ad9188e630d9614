#include "project/project_file_host.h"

#include "platform/ui/application.h"
#include "platform/ui/file_dialogs.h"
#include "project/lost_file_forms.h"
#include "project/vandrel_project.h"

void TNullProjectFileWindow::AddSite() { project_.AddSite(); }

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
