#pragma once
// What saving and reading a project file ask of the windows around it: the
// project window that shows the project (IProjectFileWindow) and the main
// window with its file dialogs, folders and lost-file dialogs
// (IProjectFileShell). Each has a null form for the absence of the window, and
// TProjectFileDialogs is the shell's dialog part on the toolkit's dialogs.
//
// User-interface thread only.

#include "platform/ui/modal_results.h"

#include <QString>
#include <QStringList>

#include <memory>

class TProgressPanel;
class TProjectFileEtalonForm;
class TProjectFileNameForm;
class TVandrelProject;

// The project window of the project being saved or read.
class IProjectFileWindow {
public:
  virtual ~IProjectFileWindow() = default;

  // ---- state
  // The caption: the full name of the project file.
  virtual QString Caption() const = 0;
  virtual void SetCaption(const QString& caption) = 0;
  virtual bool isNewPrj() const = 0;
  virtual void SetNewPrj(bool value) = 0;
  virtual void SetPrjOpen(bool value) = 0;
  // The window's progress panel; nullptr: none.
  virtual TProgressPanel* ProgressPanel() = 0;
  // Writes the profile data files that changed.
  virtual void SavedChangeFiles() = 0;
  // A new site of the project, with its tree node.
  virtual void AddSite() = 0;

  // ---- what the window shows
  virtual void CreateReportsMenu() = 0;
  virtual void Create3dModelMenu() = 0;
  // The button, tree and plan panels while a project is read.
  virtual void HidePanels() = 0;
  // The panels again, with the plan repainted.
  virtual void ShowPanels() = 0;
  // Site `site` was just selected: fit its axes.
  virtual void FitSiteAxes(int site) = 0;
  // After the sites are read: repaint the current site, resize the axes,
  // select the selected site's selected profile when there is one, rebuild
  // the tree.
  virtual void ShowSelectedSite() = 0;
  // Aligns the GPS profiles to their tracks.
  virtual void SetSinhronizeGPSprofiles() = 0;
  // Rebuilds the tree, selects the first profile node and shows its panel.
  virtual void ShowFirstProfileNode() = 0;
  // The project property panel, when it is the one shown, is made anew.
  virtual void RenewProjectPanel() = 0;
};

// What one lost-file question carries in and out (see lost_file_forms.h).
struct TLostFiles {
  QString Caption;
  QStringList PathOlds, PathNews, EtalonSL, AllOk;
  // In: the site's reference file; out: the one to use.
  QString siteETALONFILENAME;
};

// The main window's part.
class IProjectFileShell {
public:
  virtual ~IProjectFileShell() = default;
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
  // Asks where the lost files of a site went: mrOk with the new names and
  // reference, mrRetry to ask again; any other answer leaves every lost file
  // without a new name and the reference as it was.
  virtual TModalResult AskLostFiles(TLostFiles& lost) = 0;
};

// No window: keeps the caption and the flags, adds sites to the project,
// shows nothing.
class TNullProjectFileWindow : public IProjectFileWindow {
public:
  explicit TNullProjectFileWindow(TVandrelProject& project) : project_(project) {}
  QString Caption() const override { return caption_; }
  void SetCaption(const QString& caption) override { caption_ = caption; }
  bool isNewPrj() const override { return newPrj_; }
  void SetNewPrj(bool value) override { newPrj_ = value; }
  void SetPrjOpen(bool value) override { prjOpen_ = value; }
  bool isPrjOpen() const { return prjOpen_; }
  TProgressPanel* ProgressPanel() override { return nullptr; }
  void SavedChangeFiles() override {}
  void AddSite() override;
  void CreateReportsMenu() override {}
  void Create3dModelMenu() override {}
  void HidePanels() override {}
  void ShowPanels() override {}
  void FitSiteAxes(int) override {}
  void ShowSelectedSite() override {}
  void SetSinhronizeGPSprofiles() override {}
  void ShowFirstProfileNode() override {}
  void RenewProjectPanel() override {}

private:
  TVandrelProject& project_;
  QString caption_;
  bool newPrj_ = true;
  bool prjOpen_ = false;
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
