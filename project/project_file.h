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
// TProjectFile works on the project model alone and calls no window: a read
// fills the project and returns what it read (TProjectRead, project_read.h),
// asking where lost data files went through ILostFileQuestions and reporting
// its progress through a callback; the project window then shows the read
// (TProjectForm::ShowProject). A save writes what the window hands over.
// The open and save dialogs around a read or a save are the caller's
// (project_file_host.h). User-interface thread only.

#include "platform/rtl/resource_strings.h"

#include "project/project_read.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

class IProjectExportHost;
class TProfile;
class TSite;
class TVandrelProject;

RESOURCESTRING(SWrongFileFormat, "Wrong file format");
RESOURCESTRING(SProjectFileFirstLine, "a project file starts with the line [MSGPRVERSION].");
RESOURCESTRING(SProjectFileTooLarge, "it holds %d MB, more than a project file can (%d MB).");
RESOURCESTRING(SProjectFormatNewer,
               "Unable to open the project, the file format does not match.\r\nPlease update the Qel software "
               "package");
RESOURCESTRING(SProjectWithoutSites, "Project does not contain sites");
RESOURCESTRING(SProjectNotSaved, "Project %s is not saved: %s");
RESOURCESTRING(SProjectFileNotRead, "The project file %s could not be read: %s");
RESOURCESTRING(SCannotCopyIntoExistingProject, "You can not copy Project %s into existing project");
RESOURCESTRING(SExportAborted, "Export aborted!");
RESOURCESTRING(STransformGPSCoordinates, "Transform GPS coordinates");
RESOURCESTRING(SProjectFileDamaged,
               "The project file %s is damaged; it was read without these lines:%s\r\nThe project has no file "
               "name now: Save asks where to save it.");
RESOURCESTRING(SProjectFileLine, "Line %d: %s");
RESOURCESTRING(SProjectFileLineReason, "Line %d: %s (%s)");
RESOURCESTRING(SProjectFileLineMissing, "Line %d: no %s line");
RESOURCESTRING(SProjectFileMoreLines, "... and %d more lines");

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

// Whether the project file stores p's "Visible": a profile of one channel's
// block, or the channel a container's block stands for where its channels are
// placed on their own. Of any other container channel it stores none.
bool ProjectFileStoresVisibility(const TSite& site, const TProfile& p);

class TProjectFile {
public:
  // progress (may be empty) follows the saves and reads of this object.
  explicit TProjectFile(TVandrelProject& project, TProjectFileProgress progress = {});

  // ---- Saving
  // Writes the project to target, the project named as target's file. The
  // background picture goes beside the project's own file (FileName), unless
  // an export (slPathOld and slPathNew of ProjectExport) copied it, when the
  // copy is named. The file and the picture are written beside their targets
  // and replace them only when everything was written: a failure shows
  // "Project %s is not saved" and changes no file. True when the project file
  // was written; the project then names its picture.
  bool Write(const QString& target, const QStringList& slPathOld = {}, const QStringList& slPathNew = {});
  // Asks before a save of the project to target writes anything (the data
  // files it saves first included) about the picture Write would put beside
  // the project over a file the project did not read or write. False for
  // No: the save writes nothing. Write then asks no more about that picture.
  bool MayWriteBackPicture(const QString& target);
  // Copies the project's files beside target (ProjectExport, which asks host
  // its questions), then writes the project file there naming the copies.
  // False after "Export aborted!" when the copy stopped, or when the file was
  // not written.
  bool Export(const QString& target, IProjectExportHost& host);

  // ---- Reading
  // Reads the file named into the project, which holds the one site of a new
  // window (a project without sites gets that site first); relative names in
  // the file resolve against fileName. Nothing is read (Ok false, the project
  // as it was) from a file that cannot be opened, one of another format or a
  // newer version, or one without sites (a message says which). A file that
  // does not start with a project file's first line, or is larger than a
  // project file can be, is refused from its first bytes and its size before
  // it is read; the message names the file and the reason.
  // A damaged file (a line whose value cannot be read or is out of its range,
  // a key its section does not hold or holds twice, a site or profile block
  // without its index or data file, a site index out of place, a block that
  // repeats one read before, a base line whose lines do not describe one line,
  // a background picture that cannot be read, a file cut short inside a line,
  // or one of the current version without a line its writer always writes,
  // which a file cut after a whole line lacks: the closing "[REPORTS]",
  // "[3DMODELS]" and "[SCANS]", or a key of a block) is read with everything
  // else; DamageMessage then names the file, every line skipped and every line
  // missing. A line skipped is not applied, or, in a base line, not held: a
  // save would not write it back.
  // Every site's lost data files are asked about through questions; an answer
  // other than "Continue" keeps the files found and takes the lost ones as
  // "Continue" takes a lost file given no new name (a profile marked missing).
  // After the read every site is sorted and takes the strip zoom of the main
  // window's zoom choice zoomChoice, the stored site is selected (the first
  // when the stored one does not exist), and isChange is cleared when the
  // read is Ok.
  TProjectRead Read(const QString& fileName, ILostFileQuestions& questions, int32_t zoomChoice);

private:
  // The picture Write puts beside the project, when it writes one; empty
  // when it writes none (no picture, or the copy an export made is named).
  QString BackPictureToWrite(const QStringList& slPathOld) const;

  // The picture the user agreed to have written over (MayWriteBackPicture).
  QString agreedPicture_;
  // The keys of one block of the file, each with its line (from 0).
  using TBlockKeys = std::vector<std::pair<QString, int>>;
  struct TProfileBlock {
    int Line = -1;      // the "[PROFILE]" line
    int FileLine = -1;  // its FILENAME line; -1: none
    QString StoredName;
    QString FileName;  // resolved against the project file's folder
    std::vector<int> Lines;  // for the profile's settings
    std::vector<int> AllLines;
    TBlockKeys Keys;
    // Its INDXPROFILE value: the profile's place in its site when the file
    // was written; -1: none, or no number.
    int32_t Index = -1;
    // The "[MARKER]" blocks of older versions behind it, each section line
    // with the lines under it.
    std::vector<int> MarkerLines;
  };
  struct TSiteBlock {
    int TitleLine = -1, EtalonLine = -1;  // -1: none
    QString Title;
    QString EtalonFileName;  // as stored
    std::vector<int> SiteLines, BaseLines;
    std::vector<TProfileBlock> Profiles;
    QStringList Found, Lost, LostEtalonFlags;
  };
  struct TModelEntry {
    int Line = -1;
    std::vector<int> RectLines;
    int LastLine = -1;  // the last line of the entry: its name or a line of its rectangle
  };
  // The file's lines sorted by what they belong to (indexes into lines_).
  struct TFileLayout {
    std::vector<int> ProjectLines;
    std::vector<TSiteBlock> Sites;
    bool HasReports = false, HasModels = false, HasScans = false;
    std::vector<int> Reports, Scans;
    std::vector<TModelEntry> Models;
    int FileNames = 0;
  };
  struct TSkippedLine {
    int Line = 0;  // from 0
    QString Text;  // the line, or the key of a missing line
    bool Missing = false;
    QString Reason;  // why the line was left out, when more than its text tells
  };

  // The project file's text as written to target, which names the project.
  QString ProjectText(const QString& target, const QString& pictureName, const QStringList& slPathOld,
                      const QStringList& slPathNew);
  // Sorts the lines after the version line into layout; what does not fit is skipped.
  void ReadLayout(TFileLayout& layout);
  void SkipMissingClosingSections(const TFileLayout& layout);
  // In a file of the current version: tells each of the keys written[from..]
  // that a block (its section line header) lacks, at the line where the
  // writer puts it.
  void SkipMissingKeys(int header, const TBlockKeys& keys, std::span<const char16_t* const> written, size_t from = 0);
  void ReadSiteLine(TFileLayout& layout, int& lineNo, int& site, bool& repeatedSite);
  void ClassifyDataFiles(TSiteBlock& site);
  void ApplyProjectLine(int lineNo);
  void ApplyReports(const TFileLayout& layout);
  void Apply3dModels(const TFileLayout& layout);
  void ApplyScans(const TFileLayout& layout);
  // Asks where the site's lost files went and reads the site.
  void ReadSite(const TSiteBlock& site, int indxSite, const QString& title, ILostFileQuestions& questions);
  // Builds site number indxSite from its block: title, settings, base line and
  // profiles. A data file found in slPathOld is taken from slPathNew (exact
  // match; an empty new name keeps the old one). siteETALONFILENAME becomes
  // the site's reference file.
  void OpenSiteForPrj(const TSiteBlock& block, int indxSite, const QStringList& slPathOld,
                      const QStringList& slPathNew, const QString& siteETALONFILENAME);
  // Sorts the sites, gives them their zoom and selects the site to show.
  void FinishRead(int32_t zoomChoice);
  // Selects in a sorted site the profile that stood at its stored place.
  struct TStoredSelection;
  void SelectStoredProfile(const TStoredSelection& stored);
  void Report(TProgressReport::TKind kind, int count, const QString& text = QString()) const;
  // Runs apply on line lineNo; a value it cannot convert, or a line it does
  // not take (apply gives false), skips the line. True when the line was taken.
  template <typename F>
  bool ApplyLine(int lineNo, F&& apply);
  void Skip(int lineNo, const QString& reason = QString());
  void SkipMissing(int lineNo, const QString& key);
  QString DamageMessage(const QString& fileName) const;
  // The stored name of a report, model or slice: as stored when that file
  // exists, else in the project folder's subfolder when it lies there, else
  // resolved as any project name.
  QString ResolveAttachment(const QString& stored, const QString& subfolder) const;

  TVandrelProject& project_;
  TProjectFileProgress progress_;
  // The file being read: relative names resolve against it.
  QString fileName_;
  TProjectRead read_;
  QStringList lines_;
  // The file is of the version this system writes: every line the writer
  // always writes must be there.
  bool currentVersion_ = false;
  int storedSelectedSite_ = -1;
  // Each site's SELECTEDPROFILEINDEX: a place in the site as the writer
  // wrote it (a container's further channels have places and no block), and
  // the profiles of each block read with the place its INDXPROFILE gave.
  // FinishRead selects the profile that stood there.
  struct TStoredSelection {
    TSite* Site = nullptr;
    int32_t Selected = -1;
    std::vector<std::pair<int32_t, std::vector<const TProfile*>>> Blocks;
  };
  std::vector<TStoredSelection> storedSelections_;
  // The site each INDX read so far started (a block without the next site's
  // index starts a site of no INDX).
  std::unordered_map<int32_t, int> siteOfIndex_;
  // How many of the project's sites have each title, while the sites are read.
  std::unordered_map<QString, int> siteTitles_;
  // What the file was read without, for the one message about it.
  std::vector<TSkippedLine> skipped_;
};
