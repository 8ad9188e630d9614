#include "platform/rtl/paths.h"

#include "platform/rtl/file_guard.h"
#include "platform/rtl/replacing_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

bool IsPathDelimiter(QChar c) { return c == u'/' || c == u'\\'; }

namespace {

qsizetype LastDelimiter(const QString& s) {
  for (qsizetype k = s.size() - 1; k >= 0; --k)
    if (IsPathDelimiter(s[k])) return k;
  return -1;
}

// Position of the extension's dot, or -1.
qsizetype ExtensionDot(const QString& s) {
  for (qsizetype k = s.size() - 1; k >= 0; --k) {
    if (s[k] == u'.') return k;
    if (IsPathDelimiter(s[k])) break;
  }
  return -1;
}

std::mutex& FolderMutex() {
  static std::mutex m;
  return m;
}
QString& FolderOverride() {
  static QString folder;
  return folder;
}

}  // namespace

QString ExtractFileName(const QString& fileName) { return fileName.mid(LastDelimiter(fileName) + 1); }

QString ExtractFilePath(const QString& fileName) { return fileName.left(LastDelimiter(fileName) + 1); }

QString ExtractFileDir(const QString& fileName) {
  const qsizetype k = LastDelimiter(fileName);
  if (k < 0) return QString();
  // Keep the delimiter of a root: "/x", "C:\x", "a//x" stop at their delimiter.
  const bool root = k == 0 || IsPathDelimiter(fileName[k - 1]) || fileName[k - 1] == u':';
  return fileName.left(root ? k + 1 : k);
}

QString ExtractFileExt(const QString& fileName) {
  const qsizetype dot = ExtensionDot(fileName);
  return dot < 0 ? QString() : fileName.mid(dot);
}

QString ChangeFileExt(const QString& fileName, const QString& extension) {
  const qsizetype dot = ExtensionDot(fileName);
  return (dot < 0 ? fileName : fileName.left(dot)) + extension;
}

QString IncludeTrailingPathDelimiter(const QString& path) {
  if (!path.isEmpty() && IsPathDelimiter(path.back())) return path;
  const bool windowsStyle = path.contains(u'\\') && !path.contains(u'/');
  return path + (windowsStyle ? QChar(u'\\') : PathDelim);
}

QString ExcludeTrailingPathDelimiter(const QString& path) {
  return !path.isEmpty() && IsPathDelimiter(path.back()) ? path.left(path.size() - 1) : path;
}

bool SameFileExt(const QString& a, const QString& b) {
  return QString::compare(ExtractFileExt(a), ExtractFileExt(b), Qt::CaseInsensitive) == 0;
}

QString NativePath(const QString& windowsStylePath) {
  QString path = windowsStylePath;
  return path.replace(u'\\', PathDelim);
}

bool FileExists(const QString& fileName) {
  const QFileInfo info(fileName);
  return info.exists() && !info.isDir();
}

QString FreeFileNameBeside(const QString& base, const QString& extension, const TBesideFiles& besideFiles) {
  // A symbolic link whose target is gone is no free name: a write there would
  // make the file the link points to, somewhere the user did not choose.
  const auto there = [](const QString& file) { return QFileInfo::exists(file) || QFileInfo(file).isSymLink(); };
  const auto taken = [&besideFiles, &there](const QString& name) {
    if (there(name)) return true;
    if (!besideFiles) return false;
    const QStringList beside = besideFiles(name);
    return std::any_of(beside.begin(), beside.end(), there);
  };
  QString name = base + extension;
  for (int n = 2; taken(name); ++n) name = base + u'_' + QString::number(n) + extension;
  return name;
}

QString ExistingFileNameInAnyCase(const QString& fileName) {
  if (FileExists(fileName)) return fileName;
  const QString name = ExtractFileName(fileName);
  const QString folder = ExtractFilePath(fileName);
  if (name.isEmpty()) return fileName;
  // Listed only when the name itself is missing: most names looked up exist
  // as written or not at all.
  QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
  dir.setFilter(QDir::Files | QDir::Hidden);
  dir.setSorting(QDir::Name);
  for (const QString& entry : dir.entryList())
    if (entry.compare(name, Qt::CaseInsensitive) == 0) return folder + entry;
  return fileName;
}

bool DirectoryExists(const QString& directory) { return !directory.isEmpty() && QFileInfo(directory).isDir(); }

QStringList FallbackFolders() {
  QStringList folders;
  for (const QString& folder :
       {QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), QDir::tempPath()})
    if (!folder.isEmpty()) folders << IncludeTrailingPathDelimiter(folder);
  folders.removeDuplicates();
  return folders;
}

namespace {

// An absolute name as the system reads it: its deepest part that is there,
// with every link and ".." in it resolved, then the rest cleaned.
QString ResolvedName(const QString& absolute) {
  QString there = absolute;
  QStringList rest;
  while (!QFileInfo::exists(there)) {
    const qsizetype cut = there.lastIndexOf(u'/');
    if (cut < 0) return QDir::cleanPath(absolute);
    rest.prepend(there.mid(cut + 1));
    there = cut == 0 ? QStringLiteral("/") : there.left(cut);
  }
  const QString canonical = QFileInfo(there).canonicalFilePath();
  return QDir::cleanPath((canonical.isEmpty() ? there : canonical) + u'/' + rest.join(u'/'));
}

}  // namespace

QString CleanFileName(const QString& fileName) {
  const QString absolute = QDir::isAbsolutePath(fileName) ? fileName : QDir::currentPath() + u'/' + fileName;
  const QString clean = QDir::cleanPath(absolute);
  // Only a ".." can lead elsewhere than its text says: after a link it goes up
  // from the link's target.
  if (!absolute.contains(QStringLiteral("/.."))) return clean;
  const QString resolved = ResolvedName(absolute);
  return ResolvedName(clean) == resolved ? clean : resolved;
}

QString WriteSomewhere(const QString& wanted, const std::function<bool(const QString& name)>& write,
                       const TBesideFiles& besideFiles, const QStringList& triedBefore) {
  // Every place by its one clean name: "bin/../data/x" and "data/x" are one
  // place, tried and named once.
  const QString own = CleanFileName(wanted);
  const QFileInfo info(own);
  const QString base = info.completeBaseName();
  const QString extension = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
  // The places in order; names beside what is there are taken only when their
  // turn comes, after the earlier writes changed what is there.
  std::vector<std::function<QString()>> places;
  const QString folder = IncludeTrailingPathDelimiter(info.path());
  places.emplace_back([own] { return own; });
  places.emplace_back(
      [folder, base, extension, besideFiles] { return FreeFileNameBeside(folder + base, extension, besideFiles); });
  for (const QString& fallback : FallbackFolders())
    if (CleanFileName(fallback) != QDir::cleanPath(folder))
      places.emplace_back([fallback = IncludeTrailingPathDelimiter(CleanFileName(fallback)), base, extension,
                           besideFiles] { return FreeFileNameBeside(fallback + base, extension, besideFiles); });
  QStringList tried;
  for (const QString& name : triedBefore) tried << CleanFileName(name);
  for (const auto& place : places) {
    const QString name = place();
    // A free name beside a name that was free is that name again.
    if (tried.contains(name)) continue;
    tried << name;
    if (!DirectoryExists(ExtractFileDir(name))) ForceDirectories(ExtractFileDir(name));
    // Its own name taken, the work went to the name the caller gave.
    if (write(name)) return name == own ? wanted : name;
  }
  return QString();
}

bool ForceDirectories(const QString& directory) {
  if (directory.isEmpty()) return false;
  return QDir().mkpath(directory) && DirectoryExists(directory);
}

bool DeleteFile(const QString& fileName) {
  if (!FileExists(fileName)) return false;
  try {
    // The guard's look and the removal are one step for both programs: a file
    // the other put in place between them is not removed unseen.
    const TMergeLock lock(fileName, wlGoOn);
    // A link at a name of the program's own stays, as what it leads to does.
    GuardOwnFileName(fileName);
    GuardReplace(fileName);
    return QFile::remove(fileName);
  } catch (const EFCreateError&) {
    return false;  // refused, or the other program kept the folder too long
  }
}

bool RenameFile(const QString& oldName, const QString& newName) {
  if (QFileInfo::exists(newName) || QFileInfo(newName).isSymLink()) return false;
  // The program's own file stays its own under the new name, as it was
  // before the rename (which changes none of what the guard knows of it).
  const TDiskStamp before = TDiskStamp::Of(oldName);
  const bool known = FileKnownAsItIs(oldName);
  // Never over a file made under the new name since the look above.
  const QByteArray from = QFile::encodeName(oldName);
  const QByteArray to = QFile::encodeName(newName);
  if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0) {
    // A file system without that kind of rename: looked at again just before.
    if (errno != EINVAL || QFileInfo::exists(newName) || QFileInfo(newName).isSymLink() ||
        std::rename(from.constData(), to.constData()) != 0)
      return false;
  }
  if (known) NoteFileKnown(newName, before);
  return true;
}

QString ExeName() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
  return n > 0 ? QFile::decodeName(QByteArray(buf, static_cast<qsizetype>(n))) : QString();
}

QString ProgramFolder() {
  {
    std::lock_guard lock(FolderMutex());
    if (!FolderOverride().isEmpty()) return FolderOverride();
  }
  return ExtractFilePath(ExeName());
}

void SetProgramFolder(const QString& folder) {
  std::lock_guard lock(FolderMutex());
  FolderOverride() = folder.isEmpty() ? QString() : IncludeTrailingPathDelimiter(folder);
}
