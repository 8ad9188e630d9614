#pragma once
// Exporting a project: every file the project names is copied into one new
// folder beside the new project file, so that the project can move to another
// computer. The folder F is the new project file's name without its extension:
//   F/                 the background picture
//   F/<s>/             the data files of site s (counted from 1) with their
//                      tool-chain side files; a container once for all its
//                      channels; names in lower case (two files whose names
//                      differ only in case meet as a clash)
//   F/REPORTS/         the reports with their plan pictures
//   F/3DMODELS/        the 3D models
//   F/SLICE/           the depth-slice files
// Two lists come back for the project file writer, entry by entry: the old
// paths and the new ones, each new one in the project file's relative form
// "\" + B + "\" + s + "\" + name (B: the new project file's name without folder
// and extension), written with "\" whatever the platform. A file is in a list
// when SameDataFile says so.
//
// A target name that is taken already is renamed with a number (after the
// user's Yes) from one counter shared by the whole export. A data file marked
// missing ("_" before its name) is listed under its marked name and not copied;
// other absent files (side files, pictures) are skipped silently.
//
// User-interface thread only.

#include <QString>
#include <QStringList>

#include <vector>

class TProgressPanel;
class TVandrelProject;

// What the export asks of the window that runs it.
class IProjectExportHost {
public:
  virtual ~IProjectExportHost() = default;
  // The window's progress panel; nullptr: none.
  virtual TProgressPanel* ExportProgressPanel() = 0;
  // A Yes/No question; true for Yes.
  virtual bool ExportQuestion(const QString& text) = 0;
  // Tells why the export stops.
  virtual void ExportError(const QString& text) = 0;
};

// The toolkit's message boxes (a confirmation with Yes and No, an error box)
// around the panel given (nullptr: none).
class TDialogExportHost : public IProjectExportHost {
public:
  explicit TDialogExportHost(TProgressPanel* panel) : panel_(panel) {}
  TProgressPanel* ExportProgressPanel() override { return panel_; }
  bool ExportQuestion(const QString& text) override;
  void ExportError(const QString& text) override;

private:
  TProgressPanel* panel_;
};

// The files an export copies, as the project names them (native paths, or the
// marked name of a missing data file).
struct TExportSources {
  QString BackgroundPicture;  // empty: none
  std::vector<QStringList> SiteDataFiles;  // per site, its profiles' data files in order
  QStringList Reports;
  QStringList Models;
  QStringList Slices;
};

// The files of the project: its sites' profiles, and what the project holds of
// the background picture, the reports, the models and the slices.
TExportSources ExportSourcesOf(const TVandrelProject& project);

// Copies the files into the folder of the new project file PrjCaption and fills
// slPathOld and slPathNew (both emptied first). False when the export stops: a
// clash the user would not have renamed, an export folder that holds files of
// the project itself (it would be destroyed with them: refused) or that is not
// empty and the user would not have emptied, a folder that cannot be made, a
// file that exists and cannot be copied (all but the refused clash named in a
// message). The caller then writes no project file.
bool ProjectExport(const TExportSources& sources, const QString& PrjCaption, QStringList& slPathOld,
                   QStringList& slPathNew, IProjectExportHost& host);
bool ProjectExport(const TVandrelProject& project, const QString& PrjCaption, QStringList& slPathOld,
                   QStringList& slPathNew, IProjectExportHost& host);
