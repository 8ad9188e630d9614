#include "platform/ipc/one_instance.h"

#include "platform/ipc/ipc_strings.h"
#include "platform/ipc/runtime_folder.h"
#include "platform/rtl/sys_utils.h"

#include <QByteArray>

#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The lock file opened close-on-exec; -1 with errno set on failure.
int OpenLockFile(const QString& fileName) {
  const QByteArray path = fileName.toLocal8Bit();
  int fd;
  do {
    fd = open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

QString InstanceLockNameA(const QString& title) { return title + QStringLiteral(".OneInstance32.CriticalSection"); }
QString InstanceLockNameB(const QString& title) { return title + QStringLiteral("OneInstance32.Default"); }

bool TInstanceLock::Acquire(const QString& folder, const QString& title) {
  Release();
  error_.clear();
  if (!UsableIpcName(title)) {
    error_ = Format(LoadResString(SIpcBadName), {title});
    return false;
  }
  const QString fileA = folder + u'/' + InstanceLockNameA(title);
  const QString fileB = folder + u'/' + InstanceLockNameB(title);
  const int fdA = OpenLockFile(fileA);
  if (fdA < 0) {
    error_ = IpcSystemError(fileA, errno);
    return false;
  }
  if (FlockRuntimeFile(fdA, LOCK_EX) != 0) {
    error_ = IpcSystemError(fileA, errno);
    close(fdA);
    return false;
  }
  const int fdB = OpenLockFile(fileB);
  if (fdB < 0) {
    error_ = IpcSystemError(fileB, errno);
  } else if (FlockRuntimeFile(fdB, LOCK_EX | LOCK_NB) == 0) {
    fd_ = fdB;
    lockFile_ = fileB;
  } else {
    if (errno != EWOULDBLOCK) error_ = IpcSystemError(fileB, errno);
    close(fdB);
  }
  FlockRuntimeFile(fdA, LOCK_UN);
  close(fdA);
  return Held();
}

void TInstanceLock::Release() {
  if (fd_ < 0) return;
  close(fd_);  // closing the only descriptor of the open file drops the lock
  fd_ = -1;
  lockFile_.clear();
}

namespace {

// The kept locks of this process, one per lock file, alive until it ends or
// leaves its place as the first instance.
struct TKeptLocks {
  std::mutex lock;
  std::vector<std::unique_ptr<TInstanceLock>> held;
};

TKeptLocks& Kept() {
  static TKeptLocks kept;
  return kept;
}

// Holds the test's lock (A) of `title` in `folder` while it lives; not held
// when the file cannot be opened or locked.
class TTestLock {
public:
  TTestLock(const QString& folder, const QString& title) {
    if (!UsableIpcName(title)) return;
    fd_ = OpenLockFile(folder + u'/' + InstanceLockNameA(title));
    if (fd_ >= 0 && FlockRuntimeFile(fd_, LOCK_EX) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~TTestLock() {
    if (fd_ < 0) return;
    FlockRuntimeFile(fd_, LOCK_UN);
    close(fd_);
  }
  TTestLock(const TTestLock&) = delete;
  TTestLock& operator=(const TTestLock&) = delete;

private:
  int fd_ = -1;
};

}  // namespace

bool IsFirstInstance(const QString& title, QString* error) {
  TKeptLocks& kept = Kept();
  const TIpcFolder folder = IpcRuntimeFolder();
  if (!folder.Ok()) {
    if (error) *error = folder.Error;
    return true;
  }
  std::lock_guard lock(kept.lock);
  const QString lockFile = folder.Path + u'/' + InstanceLockNameB(title);
  for (const auto& held : kept.held)
    if (held->LockFile() == lockFile) return true;
  auto instanceLock = std::make_unique<TInstanceLock>();
  const bool first = instanceLock->Acquire(folder.Path, title);
  if (first) {
    kept.held.push_back(std::move(instanceLock));
    return true;
  }
  if (!instanceLock->Error().isEmpty()) {
    if (error) *error = instanceLock->Error();
    return true;
  }
  return false;
}

void LeaveFirstInstance(const QString& title, const std::function<void()>& letGo) {
  TKeptLocks& kept = Kept();
  const TIpcFolder folder = IpcRuntimeFolder();
  std::lock_guard lock(kept.lock);
  // Under the test's lock: a start testing now waits until this instance has
  // let go of its window and B alike, and then finds neither.
  std::optional<TTestLock> test;
  if (folder.Ok()) test.emplace(folder.Path, title);
  if (letGo) letGo();
  if (!folder.Ok()) return;
  const QString lockFile = folder.Path + u'/' + InstanceLockNameB(title);
  std::erase_if(kept.held, [&](const std::unique_ptr<TInstanceLock>& held) { return held->LockFile() == lockFile; });
}
