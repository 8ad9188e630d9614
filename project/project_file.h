#pragma once
// The project file ".mpsgpr": writing a project to it and reading one from it.
//
// The file is UTF-16LE text without byte-order mark, every line ending in
// CR LF (the reader also takes a byte-order mark and lines ending in LF alone):
// a version section, the project section, one site section per site with its
// base line and one profile section per data file (a multichannel container
// once, as its master), then the report, 3D-model and slice sections. Numbers
// are decimal integers, scaled where the value is fractional (x100, x1000000,
// x100000000), written and read with '.' whatever the locale. A file name that
// begins with "\" lies below the project file's folder (the form an export
// writes); any other name is a full path.
//
// The project, its window (for the caption, which holds the project file's
// name, the progress panel and what the window shows) and the main window (for
// the dialogs and folders) are handed in; the calls run on the user-interface
// thread.

#include "platform/rtl/resource_strings.h"

#include <QString>
#include <QStringList>

#include <vector>

class IProjectFileShell;
class IProjectFileWindow;
class TProgressPanel;
class TVandrelProject;

RESOURCESTRING(SWrongFileFormat, "Wrong file format");
RESOURCESTRING(SProjectFormatNewer,
               "Unable to open the project, the file format does not match.\r\nPlease update the Qel software "
               "package");
RESOURCESTRING(SProjectWithoutSites, "Project does not contain sites");
RESOURCESTRING(SProjectNotSaved, "Project %s is not saved");
RESOURCESTRING(SCannotCopyIntoExistingProject, "You can not copy Project %s into existing project");
RESOURCESTRING(SExportAborted, "Export aborted!");
RESOURCESTRING(STransformGPSCoordinates, "Transform GPS coordinates");
RESOURCESTRING(SProjectLineNotValid, "Line %d of the project file cannot be read:\r\n%s\r\n%s");

// The name of the background picture written beside project file `caption`:
// the caption with its extension replaced by "_backplane.jpg".
QString BackPlanePictureName(const QString& caption);

// The path mapping of an export: a name found in the old list (SameDataFile)
// becomes the new name at the same position, or stays when that entry is
// empty; a name not found stays.
QString MapExportPath(const QString& name, const QStringList& slPathOld, const QStringList& slPathNew);

// The file's text as lines: UTF-16LE with or without a byte-order mark, lines
// ending in CR LF or LF.
QStringList ProjectFileLines(const QByteArray& bytes);

class TProjectFile {
public:
  TProjectFile(TVandrelProject& project, IProjectFileWindow& window, IProjectFileShell& shell);

  // Writes the project to the window's caption, or with isNameDialog to a name
  // chosen in the save dialog (without isExport it becomes the caption); with
  // isExport the window's pending data-file edits are saved, then the project's
  // files are copied beside the chosen name and the file names the copies. The file and the background picture are written
  // beside their targets and replace them only when everything was written: a
  // failure shows "Project %s is not saved" and changes no file. True when the
  // project file was written; isChange is cleared only then.
  bool ProjectSave(bool isNameDialog, bool isExport);

  // Reads the file named (an empty name: the open dialog asks) into the window's
  // project, which holds the one site of a new window (a project without sites
  // gets that site first). A site whose lost files are not answered keeps its
  // title and base line without data files. False after a cancel, a file of
  // another format or version, one without sites, or a line whose value cannot
  // be read (a message names it); what was applied before stays. isChange is
  // cleared only after a successful read.
  bool ProjectOpen(const QString& FileNameProject);

  // Reads site number indxSite from the file being read: its title, settings,
  // base line and profiles. A data file found in slPathOld is taken from
  // slPathNew (exact match; an empty new name keeps the old one).
  // siteETALONFILENAME becomes the site's reference file. NMTitleSite and
  // slEtalon are not used.
  void OpenSiteForPrj(const QString& NMTitleSite, int indxSite, const QStringList& slPathOld,
                      const QStringList& slPathNew, const QStringList& slEtalon, const QString& siteETALONFILENAME);

private:
  struct TSiteBlock {
    int Indx = -1;
    QString Title;
    QString EtalonFileName;
    QStringList Found, Lost, LostEtalonFlags;
  };

  QString ProjectText(const QString& pictureName, const QStringList& slPathOld, const QStringList& slPathNew);
  void ReadProjectSection(int& lineNo);
  void ReadFileSections(int& lineNo, std::vector<TSiteBlock>& sites, int& fileNames);
  void ReadReports(int& lineNo);
  void Read3dModels(int& lineNo);
  void ReadScans(int& lineNo);
  void ReadSite(const TSiteBlock& site, const QString& title);
  // The stored name of a report, model or slice: as stored when that file
  // exists, else in the project folder's subfolder when it lies there, else
  // resolved as any project name.
  QString ResolveAttachment(const QString& stored, const QString& subfolder) const;
  void FinishOpen(bool readOk);
  TProgressPanel* Progress() const;

  TVandrelProject& project_;
  IProjectFileWindow& window_;
  IProjectFileShell& shell_;
  QStringList lines_;
  int storedSelectedSite_ = -1;
  // The line being applied, for the message when its value cannot be read.
  int currentLine_ = -1;
  // The lost-file question was not answered: the site is read without its data files.
  bool skipProfiles_ = false;
};
