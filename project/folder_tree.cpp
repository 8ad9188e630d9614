#include "project/folder_tree.h"

#include "platform/rtl/file_guard.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Empties the folder open as dirFd (the descriptor is taken over and closed).
// Works through descriptors so that a link swapped in while it runs is still
// never followed. A file some window holds in part (file_guard.h) stays, with
// its folder. True when every entry went.
bool EmptyFolder(int dirFd, const QString& path) {
  DIR* dir = fdopendir(dirFd);
  if (!dir) {
    close(dirFd);
    return false;
  }
  bool all = true;
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if ((name[0] == '.' && name[1] == 0) || (name[0] == '.' && name[1] == '.' && name[2] == 0)) continue;
    struct stat st{};
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      all = all && errno == ENOENT;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      const int child = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0 || !EmptyFolder(child, path + u'/' + QFile::decodeName(name))) {
        all = false;
        continue;
      }
      if (unlinkat(dirFd, name, AT_REMOVEDIR) != 0 && errno != ENOENT) all = false;
    } else if (S_ISREG(st.st_mode) && FileHeldInPart(path + u'/' + QFile::decodeName(name))) {
      all = false;
    } else if (unlinkat(dirFd, name, 0) != 0 && errno != ENOENT) {
      all = false;
    }
  }
  closedir(dir);
  return all;
}

}  // namespace

bool DeleteFolderTree(const QString& folder) {
  if (folder.isEmpty()) return false;
  const QString clean = QDir::cleanPath(folder);
  if (clean == u"/" || clean == u".") return false;
  const QByteArray path = QFile::encodeName(clean);
  struct stat st{};
  if (lstat(path.constData(), &st) != 0) return errno == ENOENT;
  if (S_ISLNK(st.st_mode)) return unlink(path.constData()) == 0 || errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return false;
  const int fd = open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  EmptyFolder(fd, clean);
  if (rmdir(path.constData()) != 0 && errno != ENOENT) return false;
  return lstat(path.constData(), &st) != 0 && errno == ENOENT;
}
