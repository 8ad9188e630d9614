#include "project/file_copy.h"

#include "platform/rtl/file_guard.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/streams.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes the descriptor on every way out.
class TFd {
public:
  explicit TFd(int fd) : fd_(fd) {}
  ~TFd() {
    if (fd_ >= 0) close(fd_);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return fd_; }
  // Closes now; false when the close reports a failed write.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return close(fd) == 0;
  }

private:
  int fd_;
};

bool WriteAll(int fd, const char* data, size_t count) {
  while (count > 0) {
    const ssize_t n = write(fd, data, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

// Copies size bytes from the start of in to out: in the kernel where the file
// systems allow it, through a buffer where they do not.
bool CopyContent(int in, int out, off_t size) {
  off_t left = size;
  while (left > 0) {
    const ssize_t n = copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(left), 0);
    if (n > 0) {
      left -= n;
      continue;
    }
    if (n == 0) return true;  // the source got shorter meanwhile
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return false;
    break;
  }
  char buffer[1 << 16];
  while (left > 0) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!WriteAll(out, buffer, static_cast<size_t>(n))) return false;
    left -= n;
  }
  return true;
}

}  // namespace

TCopyOutcome CopyFileReplacing(const QString& source, const QString& target) {
  const QByteArray to = QFile::encodeName(target);
  // Regular files only, refused at once: a named pipe would hold the open
  // until a writer came.
  bool notRegular = false;
  TFd in(OpenRegularFile(source, O_RDONLY, notRegular));
  if (in.Get() < 0) return !notRegular && (errno == ENOENT || errno == ENOTDIR) ? coNoSource : coFailed;
  struct stat sourceStat{};
  if (fstat(in.Get(), &sourceStat) != 0) return coFailed;
  struct stat targetStat{};
  if (stat(to.constData(), &targetStat) == 0 && targetStat.st_dev == sourceStat.st_dev &&
      targetStat.st_ino == sourceStat.st_ino)
    return coFailed;
  // A target the file guard keeps is not copied to at all.
  if (!QFileInfo(target).isSymLink() && !WhyFileMayNotBeReplaced(target).isEmpty()) return coFailed;
  // The copy goes to a file of its own beside the target, which takes the
  // target's place only when whole: until then the old target stays.
  QString temp;
  try {
    temp = CreateTemporaryBeside(target);
  } catch (const EStreamError&) {
    return coFailed;
  }
  const QByteArray tempName = QFile::encodeName(temp);
  TFd out(open(tempName.constData(), O_WRONLY | O_CLOEXEC));
  const bool written = out.Get() >= 0 && fchmod(out.Get(), sourceStat.st_mode & 0777) == 0 &&
                       CopyContent(in.Get(), out.Get(), sourceStat.st_size);
  const bool closed = out.Get() >= 0 && out.Close();
  if (written && closed) {
    try {
      ReplaceWithTemporary(temp, target);
      return coCopied;
    } catch (const EStreamError&) {
    }
  }
  RemoveTemporary(temp);
  return coFailed;
}
