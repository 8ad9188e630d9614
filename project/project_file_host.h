#pragma once
// What opening and saving a project file ask of the windows around it: the
// main window with its file dialogs, folders and lost-file dialogs
// (IProjectFileShell, with a null form for its absence; TProjectFileDialogs is
// its dialog part on the toolkit's dialogs), and the Open and Save of a
// project window around TProjectFile: the dialogs, the project's file name
// and the progress panel the window lends. The window shows a read once it is
// complete (TProjectForm::ShowProject).
//
// User-interface thread only.

#include "platform/ui/modal_results.h"
#include "project/project_read.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class TProgressPanel;
class TProjectFileEtalonForm;
class TProjectFileNameForm;
class TVandrelProject;

// The main window's part. The lost-file question (ILostFileQuestions) asks
// where the lost files of a site went: mrOk with the new names and reference,
// mrRetry to ask again; any other answer leaves every lost file without a new
// name and the reference as it was.
class IProjectFileShell : public ILostFileQuestions {
public:
  // The project save and open dialogs, starting in initialDir; true with the
  // chosen name.
  virtual bool SaveProjectDialog(const QString& initialDir, QString& fileName) = 0;
  virtual bool OpenProjectDialog(const QString& initialDir, QString& fileName) = 0;
  // The folder of project files, and the folder last used to open one (both
  // with a trailing delimiter).
  virtual QString LastFolderPrj() const = 0;
  virtual void SetLastFolderPrj(const QString& folder) = 0;
  virtual QString LastOpenFolderPrj() const = 0;
  virtual void SetLastOpenFolderPrj(const QString& folder) = 0;
};

// The toolkit's dialogs: the project save dialog "Save DEZO Vandrel Project"
// (asks before replacing a file) and open dialog "Open DEZO Vivira Project",
// and the lost-file forms, made once on first use and owned here. The folders
// are kept here; the main window copies them to and from its settings.
class TProjectFileDialogs : public IProjectFileShell {
public:
  TProjectFileDialogs();
  ~TProjectFileDialogs() override;
  bool SaveProjectDialog(const QString& initialDir, QString& fileName) override;
  bool OpenProjectDialog(const QString& initialDir, QString& fileName) override;
  QString LastFolderPrj() const override { return lastFolderPrj_; }
  void SetLastFolderPrj(const QString& folder) override { lastFolderPrj_ = folder; }
  QString LastOpenFolderPrj() const override { return lastOpenFolderPrj_; }
  void SetLastOpenFolderPrj(const QString& folder) override { lastOpenFolderPrj_ = folder; }
  TModalResult AskLostFiles(TLostFiles& lost) override;

  TProjectFileNameForm* NameForm();

private:
  QString lastFolderPrj_, lastOpenFolderPrj_;
  TProjectFileEtalonForm* etalonForm_ = nullptr;
  TProjectFileNameForm* nameForm_ = nullptr;
};

// No main window: every dialog is cancelled, the folders are kept, lost files
// get no new name.
class TNullProjectFileShell : public IProjectFileShell {
public:
  bool SaveProjectDialog(const QString&, QString&) override { return false; }
  bool OpenProjectDialog(const QString&, QString&) override { return false; }
  QString LastFolderPrj() const override { return lastFolderPrj_; }
  void SetLastFolderPrj(const QString& folder) override { lastFolderPrj_ = folder; }
  QString LastOpenFolderPrj() const override { return lastOpenFolderPrj_; }
  void SetLastOpenFolderPrj(const QString& folder) override { lastOpenFolderPrj_ = folder; }
  TModalResult AskLostFiles(TLostFiles&) override { return mrCancel; }

private:
  QString lastFolderPrj_, lastOpenFolderPrj_;
};

// ---- Open and Save of a project window ------------------------------------------------

// The progress a read or a save reports, shown on panel (nullptr: nowhere).
TProjectFileProgress ProgressOnPanel(TProgressPanel* panel);

// What a project window lends its Open and Save.
struct TProjectFileWork {
  // The window's progress panel; nullptr: none.
  TProgressPanel* Progress = nullptr;
  // Writes the data files whose edits are pending: a save writes them before
  // the project file.
  std::function<void()> SaveChangedDataFiles;
};

// Save and Save As. Writes the project to its file name or, with
// isNameDialog, to a name chosen in the shell's save dialog (which starts in
// the folder of the project's file when that file exists, else in the
// shell's project folder); without isExport the project takes the chosen
// name. With isExport a chosen file that exists is refused ("You can not copy
// Project %s into existing project"), the pending edits are written, and the
// project's files are copied beside the chosen name, which the file written
// names; the project keeps its own name. A cancelled dialog writes nothing,
// and a write that fails leaves the project the name it had.
// True when the project file was written: the project is then no longer new
// and no longer changed. The progress panel ends hidden; the source name of
// a background picture just chosen is dropped whatever happens.
bool SaveProject(TVandrelProject& project, IProjectFileShell& shell, const TProjectFileWork& work, bool isNameDialog,
                 bool isExport);

// Open. Reads fileName into the project (TProjectFile::Read), the shell
// answering the lost-file questions. An empty name is chosen in the shell's
// open dialog (which starts in the folder last opened from and remembers the
// new one); a cancel leaves the project without a file name and reads
// nothing (FileName of the result empty). Otherwise the project takes the
// file's name and is no longer new, and the shell's project folder becomes
// the file's. A damaged file gives the project back the name it had and makes
// it new again, so that a save asks where to write instead of writing over the
// damaged file. The progress panel is shown and left shown for the window,
// which shows the read.
TProjectRead OpenProject(TVandrelProject& project, IProjectFileShell& shell, TProgressPanel* progress,
                         const QString& fileName, int32_t zoomChoice);
