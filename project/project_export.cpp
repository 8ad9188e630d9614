#include "project/project_export.h"

#include "platform/rtl/paths.h"
#include "platform/rtl/resource_strings.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/message_boxes.h"
#include "profiledata/setting_data.h"
#include "project/data_file_names.h"
#include "project/file_copy.h"
#include "project/folder_tree.h"
#include "project/profile.h"
#include "project/progress_panel.h"
#include "project/site.h"
#include "project/vandrel_project.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace {

RESOURCESTRING(SExportFolderHoldsProject,
               "The folder %s holds files of the project being exported and cannot be replaced. Choose another name.");
RESOURCESTRING(SExportFolderNotEmpty, "The folder %s is not empty. Remove everything in it?");
RESOURCESTRING(SExportFolderNotMade, "The folder %s cannot be made.");
RESOURCESTRING(SExportFileNotCopied, "The file %s cannot be copied to %s.");

// Shows the panel at 0 and hides it again on every way out.
class TProgressScope {
public:
  explicit TProgressScope(TProgressPanel* panel) : panel_(panel) {
    if (panel_) panel_->ShowProgress();
  }
  ~TProgressScope() {
    if (panel_) panel_->HideProgress();
  }
  TProgressScope(const TProgressScope&) = delete;
  TProgressScope& operator=(const TProgressScope&) = delete;

private:
  TProgressPanel* panel_;
};

// Canonical path of an existing file or folder; empty otherwise.
QString Canonical(const QString& path) { return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath(); }

class TExporter {
public:
  TExporter(const TExportSources& sources, const QString& prjCaption, QStringList& oldPaths, QStringList& newPaths,
            IProjectExportHost& host)
      : sources_(sources), old_(oldPaths), new_(newPaths), host_(host), panel_(host.ExportProgressPanel()) {
    folder_ = NativePath(prjCaption);
    const QString ext = ExtractFileExt(ExtractFileName(folder_));
    if (!ext.isEmpty() && ext.size() < ExtractFileName(folder_).size()) folder_.chop(ext.size());
    base_ = ExtractFileName(folder_);
  }

  bool Run() {
    old_.clear();
    new_.clear();
    if (!PrepareFolder()) return false;
    if (!sources_.BackgroundPicture.isEmpty() && !ExportBackground()) return false;
    for (size_t s = 0; s < sources_.SiteDataFiles.size(); ++s)
      if (!ExportSite(static_cast<int>(s) + 1, sources_.SiteDataFiles[s])) return false;
    if (!ExportGroup(sources_.Reports, QStringLiteral("REPORTS"), true)) return false;
    if (!ExportGroup(sources_.Models, QStringLiteral("3DMODELS"), false)) return false;
    if (!ExportGroup(sources_.Slices, QStringLiteral("SLICE"), false)) return false;
    if (panel_) panel_->FillProgress();
    return true;
  }

private:
  // Every file the export copies from, side files and pictures included.
  QStringList SourceFiles() const {
    QStringList files;
    files << sources_.BackgroundPicture;
    for (const QStringList& site : sources_.SiteDataFiles)
      for (const QString& file : site) files << file << GetToolsFileName(file) << GetMultiToolsFileName(file);
    for (const QString& report : sources_.Reports) files << report << ReportPictureName(report);
    files << sources_.Models << sources_.Slices;
    return files;
  }

  // The export folder: refused when it holds a file of the project (removing it
  // would destroy the source), reused when empty, emptied after the user's Yes.
  bool PrepareFolder() {
    const QFileInfo info(folder_);
    if (info.isDir() || info.isSymLink()) {
      // A link that leads nowhere holds nothing.
      const QString canonicalFolder = Canonical(folder_);
      const QString inside = canonicalFolder + u'/';
      for (const QString& file : canonicalFolder.isEmpty() ? QStringList() : SourceFiles()) {
        const QString canonical = Canonical(NativePath(file));
        if (!canonical.isEmpty() && canonical.startsWith(inside)) {
          host_.ExportError(Format(LoadResString(SExportFolderHoldsProject), {folder_}));
          return false;
        }
      }
      const bool empty = info.isDir() && !info.isSymLink() &&
                         QDir(folder_).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
      if (!empty) {
        if (!host_.ExportQuestion(Format(LoadResString(SExportFolderNotEmpty), {folder_}))) return false;
        if (!DeleteFolderTree(folder_)) return MakeFolderFailed(folder_);
      }
    }
    return ForceDirectories(folder_) || MakeFolderFailed(folder_);
  }

  bool MakeFolderFailed(const QString& folder) {
    host_.ExportError(Format(LoadResString(SExportFolderNotMade), {folder}));
    return false;
  }

  // Copies one file; an absent source is no failure.
  bool Copy(const QString& source, const QString& target) {
    if (source.isEmpty() || target.isEmpty()) return true;
    if (CopyFileReplacing(NativePath(source), target) != coFailed) return true;
    host_.ExportError(Format(LoadResString(SExportFileNotCopied), {source, target}));
    return false;
  }

  // A free target name in folder for source: the lower-case file name, renamed
  // with the shared counter after the user's Yes when it is taken; nullopt when
  // the user says No.
  std::optional<QString> Target(const QString& folder, const QString& source) {
    QString target = folder + u'/' + ExtractFileName(source).toLower();
    if (!Taken(target)) return target;
    if (!host_.ExportQuestion(LoadResString(SDoubleDestinationFile) + target + QStringLiteral(" ?"))) return std::nullopt;
    // A numbered name may be taken as well (a source named so): never copy over
    // a file this export has written.
    QString numbered;
    do {
      numbered = AddNumberToFileName(++renamed_, target);
    } while (Taken(numbered) && numbered != target);
    return numbered;
  }

  // The folder was empty when the export began: a name is taken when this
  // export wrote a file of it, or a side file of it for another source (the
  // tool chain beside "a.frn" under "a.dezo"'s name, the picture of report
  // "r" beside "r.txt"), which a copy under it would write over.
  static bool Taken(const QString& target) {
    return FileExists(target) || FileExists(GetToolsFileName(target)) || FileExists(GetMultiToolsFileName(target)) ||
           FileExists(ReportPictureName(target));
  }

  QString Relative(const QString& subfolder, const QString& target) const {
    QString relative = u'\\' + base_ + u'\\';
    if (!subfolder.isEmpty()) relative += subfolder + u'\\';
    return relative + ExtractFileName(target);
  }

  bool ExportBackground() {
    const QString& picture = sources_.BackgroundPicture;
    const QString target = folder_ + u'/' + ExtractFileName(picture);
    old_ << picture;
    new_ << target;
    if (!Copy(picture, target)) return false;
    new_.back() = Relative(QString(), target);
    return true;
  }

  bool ExportSite(int s, const QStringList& files) {
    if (panel_) {
      panel_->SetProgressMax(static_cast<int>(files.size()));
      panel_->SetProgressPosition(0);
    }
    const QString folder = folder_ + u'/' + QString::number(s);
    for (const QString& file : files) {
      if (panel_) panel_->StepProgress();
      if (IndexOfDataFile(old_, file) >= 0) continue;
      if (!ForceDirectories(folder)) return MakeFolderFailed(folder);
      const std::optional<QString> target = Target(folder, file);
      if (!target) return false;
      old_ << file;
      new_ << *target;
      if (panel_) panel_->SetProgressText(*target);
      if (!IsMissingDataFile(file)) {
        if (!Copy(file, *target)) return false;
        if (!Copy(GetToolsFileName(file), GetToolsFileName(*target))) return false;
        if (!Copy(GetMultiToolsFileName(file), GetMultiToolsFileName(*target))) return false;
      }
      new_.back() = Relative(QString::number(s), *target);
    }
    return true;
  }

  bool ExportGroup(const QStringList& files, const QString& subfolder, bool withPicture) {
    if (files.isEmpty()) return true;
    if (panel_) {
      panel_->SetProgressMax(static_cast<int>(files.size()));
      panel_->SetProgressPosition(0);
    }
    const QString folder = folder_ + u'/' + subfolder;
    if (!ForceDirectories(folder)) return MakeFolderFailed(folder);
    for (const QString& file : files) {
      if (panel_) panel_->StepProgress();
      const std::optional<QString> target = Target(folder, file);
      if (!target) return false;
      old_ << file;
      new_ << *target;
      if (panel_) panel_->SetProgressText(*target);
      if (!Copy(file, *target)) return false;
      // The picture goes under the name the report editor gives it beside the copy.
      if (withPicture && !Copy(ReportPictureName(file), ReportPictureName(*target))) return false;
      new_.back() = Relative(subfolder, *target);
    }
    return true;
  }

  const TExportSources& sources_;
  QStringList& old_;
  QStringList& new_;
  IProjectExportHost& host_;
  TProgressPanel* panel_;
  QString folder_;  // F
  QString base_;    // B
  int renamed_ = 0;
};

}  // namespace

bool TDialogExportHost::ExportQuestion(const QString& text) {
  // The default keeps the files: Enter pressed by habit must not lose them.
  return MessageDlg(text, mtConfirmation, mbYesNo, 0, mbNo) == mrYes;
}

void TDialogExportHost::ExportError(const QString& text) { MessageDlg(text, mtError, TMsgDlgButtons{mbOK}, 0); }

TExportSources ExportSourcesOf(const TVandrelProject& project) {
  TExportSources sources;
  for (int s = 0; s < project.SitesCount(); ++s) {
    QStringList files;
    const TSite* site = project.GetSite(s);
    for (int p = 0; p < site->ProfilesCount(); ++p) files << site->Profile(p)->Settings()->GetFileName();
    sources.SiteDataFiles.push_back(files);
  }
  sources.BackgroundPicture = project.BackBMPplaneFileName;
  sources.Reports = project.SaveReports;
  sources.Models = project.Save3dModel;
  sources.Slices = project.SaveScan;
  return sources;
}

bool ProjectExport(const TExportSources& sources, const QString& PrjCaption, QStringList& slPathOld,
                   QStringList& slPathNew, IProjectExportHost& host) {
  TProgressScope progress(host.ExportProgressPanel());
  return TExporter(sources, PrjCaption, slPathOld, slPathNew, host).Run();
}

bool ProjectExport(const TVandrelProject& project, const QString& PrjCaption, QStringList& slPathOld,
                   QStringList& slPathNew, IProjectExportHost& host) {
  return ProjectExport(ExportSourcesOf(project), PrjCaption, slPathOld, slPathNew, host);
}
