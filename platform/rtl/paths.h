#pragma once
// File names and the file system. Both '/' and '\' delimit folders, so Windows
// paths stored in old files split as they were written; what the functions build
// uses '/' (the native delimiter). The program folder is the executable's folder
// unless a test points it elsewhere.

#include <QString>
#include <QStringList>

#include <functional>

inline constexpr QChar PathDelim = u'/';

bool IsPathDelimiter(QChar c);  // '/' or '\'

QString ExtractFileName(const QString& fileName);  // after the last delimiter
QString ExtractFilePath(const QString& fileName);  // up to and including the last delimiter
// ExtractFilePath without its trailing delimiter, except for a root ("/", "C:\").
QString ExtractFileDir(const QString& fileName);
// From the last '.' of the name part, dot included ("" when there is none).
QString ExtractFileExt(const QString& fileName);
// Replaces (or adds) the extension; `extension` includes its dot.
QString ChangeFileExt(const QString& fileName, const QString& extension);
// Adds '/' unless the path ends with a delimiter ('\' when the path only uses '\').
QString IncludeTrailingPathDelimiter(const QString& path);
// Removes one trailing delimiter.
QString ExcludeTrailingPathDelimiter(const QString& path);
// Compares the extensions of two names without case; an extension alone (".gpr")
// stands for itself.
bool SameFileExt(const QString& a, const QString& b);

// Turns a path written with '\' (a relative one such as "..\data\") into the
// native form ("../data/").
QString NativePath(const QString& windowsStylePath);

bool FileExists(const QString& fileName);        // an existing file, not a folder
// The files a save to a name writes beside it (a profile's tool chain, the
// records of its channels, a report's picture); empty: none.
using TBesideFiles = std::function<QStringList(const QString& name)>;
// The first of base + extension, base_2 + extension, base_3 + extension, ...
// that names nothing on disk, and neither do the files besideFiles gives for
// it: where a program keeps the user's data without a question, beside (never
// over) what is there.
QString FreeFileNameBeside(const QString& base, const QString& extension, const TBesideFiles& besideFiles = {});
// The file a name means on a disk that tells letter case apart, as a disk
// that does not (a FAT stick) would find it: the name itself when it exists,
// else the file of its folder whose name differs only in letter case ("C.BTLS"
// for "C.btls"; the first by name when several do), else the name itself.
QString ExistingFileNameInAnyCase(const QString& fileName);
bool DirectoryExists(const QString& directory);
// The folders, in order, where work that cannot go to its own file is kept
// while nobody can be asked where: the user's data folder for the program
// (QStandardPaths' AppDataLocation, under $XDG_DATA_HOME), then the temporary
// folder (QDir::tempPath, $TMPDIR); each with a trailing '/'.
QStringList FallbackFolders();
// The one name of a file's place: absolute, without "." and ".." or doubled
// delimiters ("/p/bin/../data/x" is "/p/data/x"), as long as that is the
// place the system finds; where a ".." follows a symbolic link, the place is
// named with its links resolved.
QString CleanFileName(const QString& fileName);
// Keeps work nobody can be asked about (a program ending on a termination
// signal): write(name) is tried on `wanted` (its folder made first when
// missing), then on a free name beside it (FreeFileNameBeside), then on a free
// name of the same file name in each of FallbackFolders (made when missing),
// until one succeeds; the free names are free of the files besideFiles gives
// as well. Each place is tried once, by its clean name (CleanFileName), and
// none of triedBefore (places an earlier save failed at, already told) is
// tried again. The name the work went to (`wanted` itself, as given, when its
// own place took it), or an empty string when no place took it; the caller
// tells which.
QString WriteSomewhere(const QString& wanted, const std::function<bool(const QString& name)>& write,
                       const TBesideFiles& besideFiles = {}, const QStringList& triedBefore = {});
// Creates the folder and any missing parents; true when it exists afterwards.
bool ForceDirectories(const QString& directory);
// False, deleting nothing, when the file guard refuses the file
// (file_guard.h): one the program did not read or write as it is now, nor the
// user confirmed, or one held in part.
bool DeleteFile(const QString& fileName);
// Fails, as on the original system, when `newName` already exists: a rename
// never goes over a file. A file the program knows as it is stays known under
// the new name (file_guard.h).
bool RenameFile(const QString& oldName, const QString& newName);

// The executable's folder with a trailing '/', or the folder set by
// SetProgramFolder (an empty path restores the executable's). Thread-safe.
QString ProgramFolder();
void SetProgramFolder(const QString& folder);
QString ExeName();  // the executable's full path
