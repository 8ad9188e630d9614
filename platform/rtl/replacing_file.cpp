#include "platform/rtl/replacing_file.h"

#include "platform/rtl/file_guard.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sys_utils.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path NativeFsPath(const QString& name) { return fs::path(QFile::encodeName(name).toStdString()); }

QString FromFsPath(const fs::path& path) { return QFile::decodeName(QByteArray::fromStdString(path.string())); }

[[noreturn]] void Fail(const QString& fileName, const std::string& reason) {
  throw EFCreateError("Cannot create file \"" + fileName.toStdString() + "\". " + reason, reason);
}

// Flushes a file's (or a folder's) bytes to the disk. True as well where the file
// system has no such flush (nothing more is to be had there); false, with errno
// set, when the data could not be written.
bool SyncToDisk(const QString& name, bool folder) {
  const int fd = open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
  if (fd < 0) return false;
  int result = 0;
  do result = fsync(fd);
  while (result != 0 && errno == EINTR);
  const int error = errno;
  close(fd);
  errno = error;
  return result == 0 || error == EINVAL || error == ENOSYS || error == ENOTSUP;
}

QString FolderOf(const QString& fileName) {
  const QString folder = ExtractFilePath(fileName);
  return folder.isEmpty() ? QStringLiteral(".") : folder;
}

bool AllDigits(QStringView text) {
  return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The process that made entry as the temporary file of a save
// (".<file name>.<pid>-<n>.tmp", the file name not empty); 0 when entry is no
// such name.
pid_t TemporaryFileOwner(const QString& entry) {
  const QString suffix = QStringLiteral(".tmp");
  if (!entry.startsWith(u'.') || !entry.endsWith(suffix)) return 0;
  const QStringView stem = QStringView(entry).sliced(1, std::max<qsizetype>(0, entry.size() - 1 - suffix.size()));
  const qsizetype point = stem.lastIndexOf(u'.');
  if (point <= 0) return 0;
  const QStringView middle = stem.sliced(point + 1);
  const qsizetype dash = middle.indexOf(u'-');
  if (dash < 0 || !AllDigits(middle.first(dash)) || !AllDigits(middle.sliced(dash + 1))) return 0;
  bool ok = false;
  const qlonglong pid = middle.first(dash).toLongLong(&ok);
  return ok && pid > 0 && pid <= std::numeric_limits<pid_t>::max() ? static_cast<pid_t>(pid) : 0;
}

// A save killed half-way leaves its temporary file, which nothing else would
// ever remove, and the file it was for may never be saved again: every such
// file beside the target goes, whichever file it was for. Only a writer known
// to be gone loses its file: a running process (whatever it is, as process ids
// are reused) keeps it.
void RemoveTemporariesOfGoneWriters(const QString& target) {
  std::error_code ec;
  for (fs::directory_iterator entry(NativeFsPath(FolderOf(target)), ec), end; !ec && entry != end; entry.increment(ec)) {
    const pid_t owner = TemporaryFileOwner(FromFsPath(entry->path().filename()));
    if (owner == 0 || owner == getpid()) continue;
    if (kill(owner, 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    if (entry->symlink_status(ignored).type() == fs::file_type::regular) fs::remove(entry->path(), ignored);
  }
}

}  // namespace

QString CreateTemporaryBeside(const QString& target) {
  RemoveTemporariesOfGoneWriters(target);
  static std::atomic<unsigned> counter{0};
  std::error_code ec;
  const QString base = ExtractFilePath(target) + QStringLiteral(".") + ExtractFileName(target) + QStringLiteral(".") +
                       QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-");
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString candidate = base + QString::number(counter.fetch_add(1)) + QStringLiteral(".tmp");
    // A link of that name, even one to nothing, is taken: the create would
    // make the file it leads to, elsewhere.
    if (fs::exists(fs::symlink_status(NativeFsPath(candidate), ec))) continue;
    { TFileStream create(candidate, fmCreate); }  // throws EFCreateError when the folder cannot take it
    return candidate;
  }
  Fail(target, "No free temporary name.");
}

namespace {

// lastLook: the guard's last look at the target, which throws when it may not
// be replaced.
void PutInPlace(const QString& temp, const QString& target, const std::function<void()>& lastLook) {
  GuardFormatOfExtension(temp, target);
  // The bytes first: a rename that reaches the disk before them would leave an
  // empty or cut file under the target's name after a power cut.
  if (!SyncToDisk(temp, false)) Fail(target, std::strerror(errno));
  std::error_code ec;
  {
    // The last look and the rename are one step for every writer of either
    // program: a file put in place between them would be replaced unseen.
    // The file is noted as this program's before another can take its place.
    const TMergeLock lock(target, wlGoOn);
    lastLook();
    fs::rename(NativeFsPath(temp), NativeFsPath(target), ec);
    if (!ec) NoteFileKnown(target);
  }
  if (ec) Fail(target, ec.message());
  // The new file is in place either way; this makes the rename itself last.
  SyncToDisk(FolderOf(target), true);
}

}  // namespace

void RemoveTemporary(const QString& temp) {
  if (TemporaryFileOwner(ExtractFileName(temp)) != getpid()) return;
  std::error_code ec;
  fs::remove(NativeFsPath(temp), ec);
}

void ReplaceWithTemporary(const QString& temp, const QString& target) {
  // A link there is replaced, and the file it leads to stays as it is.
  PutInPlace(temp, target, [&target] {
    if (!QFileInfo(target).isSymLink()) GuardReplace(target);
  });
}

TReplacingFile::TReplacingFile(const QString& fileName) : target_(fileName) {
  std::error_code ec;
  const fs::path path = NativeFsPath(fileName);
  if (fs::is_symlink(path, ec)) {
    const fs::path resolved = fs::canonical(path, ec);
    if (ec) Fail(fileName, ec.message());
    target_ = FromFsPath(resolved);
  }
  const fs::file_status status = fs::status(NativeFsPath(target_), ec);
  existed_ = !ec && fs::exists(status);
  // A file held in part is refused before anything is written. Any other
  // file the program may not replace now may still be confirmed while the
  // new one is written (a question about all the files of a run, asked
  // before any is put in place): Commit asks the guard again.
  if (FileHeldInPart(target_)) GuardReplace(target_);
  if (WhyFileMayNotBeReplaced(target_).isEmpty()) {
    checked_ = GuardReplace(target_);
    allowed_ = true;
  }
  if (existed_) {
    // A file the program may not write stays as it is, as an overwrite would fail.
    bool notRegular = false;
    const int fd = OpenRegularFile(target_, O_WRONLY, notRegular);
    if (fd < 0) {
      const std::string reason = notRegular ? "It is not a regular file (a pipe, a socket or a device)." : std::strerror(errno);
      throw EFOpenError("Cannot open file \"" + target_.toStdString() + "\". " + reason, reason);
    }
    close(fd);
    permissions_ = static_cast<unsigned>(status.permissions() & fs::perms::mask);
  }

  temp_ = CreateTemporaryBeside(target_);
}

TReplacingFile::~TReplacingFile() {
  if (committed_ || temp_.isEmpty()) return;
  std::error_code ec;
  fs::remove(NativeFsPath(temp_), ec);
}

void TReplacingFile::Commit() {
  std::error_code ec;
  if (existed_) fs::permissions(NativeFsPath(temp_), static_cast<fs::perms>(permissions_), fs::perm_options::replace, ec);
  // What the guard let through is what goes: a file another program put
  // there (or changed) while this one wrote is asked about again, not lost.
  PutInPlace(temp_, target_, [this] {
    if (!allowed_ || TDiskStamp::Of(target_) != checked_) GuardReplace(target_);
  });
  committed_ = true;
}

void WriteFileReplacing(const QString& fileName, const std::function<void(TStream&)>& write) {
  TReplacingFile file(fileName);
  // Nothing can confirm the file while it is written: refused at once.
  if (!file.Allowed()) GuardReplace(fileName);
  {
    TFileStream stream(file.TempName(), fmOpenReadWrite);
    write(stream);
  }
  file.Commit();
}

void WriteFilesReplacing(const std::vector<std::pair<QString, QByteArray>>& files) {
  std::vector<std::unique_ptr<TReplacingFile>> pending;
  for (const auto& [name, bytes] : files) {
    pending.push_back(std::make_unique<TReplacingFile>(name));
    if (!pending.back()->Allowed()) GuardReplace(name);
    TFileStream stream(pending.back()->TempName(), fmOpenReadWrite);
    stream.WriteBuffer(bytes.constData(), bytes.size());
  }
  for (const auto& file : pending) file->Commit();
}

namespace {

std::atomic<int64_t> mergeLockPatienceMs{30000};

// The folders this thread holds the merge lock of: the lock's descriptor and
// how many TMergeLock objects of the thread stand on it.
struct THeldFolder {
  uint64_t Device = 0;
  uint64_t Inode = 0;
  int Descriptor = -1;
  int Count = 0;
};
thread_local std::vector<THeldFolder> heldFolders;

// The folder a merge of fileName renames its new file in.
QString FolderReplacedIn(const QString& fileName) {
  std::error_code ec;
  const fs::path path = NativeFsPath(fileName);
  if (fs::is_symlink(path, ec)) {
    const fs::path resolved = fs::canonical(path, ec);
    if (!ec) return FolderOf(FromFsPath(resolved));
  }
  return FolderOf(fileName);
}

// When the folder last changed (an entry made, renamed or removed).
int64_t FolderChangedNs(int descriptor) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0) return 0;
  return static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

}  // namespace

std::chrono::milliseconds SetMergeLockPatience(std::chrono::milliseconds patience) {
  return std::chrono::milliseconds(mergeLockPatienceMs.exchange(patience.count()));
}

TMergeLock::TMergeLock(const QString& fileName, TWhereNotLockable whereNotLockable) {
  const QString folder = FolderReplacedIn(fileName);
  const int descriptor = open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened to read is no folder to lock either.
  if (descriptor < 0 && whereNotLockable == wlGoOn) return;
  if (descriptor < 0) Fail(fileName, std::strerror(errno));
  struct stat status {};
  if (fstat(descriptor, &status) != 0) {
    const int error = errno;
    close(descriptor);
    if (whereNotLockable == wlGoOn) return;
    Fail(fileName, std::strerror(error));
  }
  device_ = status.st_dev;
  inode_ = status.st_ino;
  for (THeldFolder& held : heldFolders)
    if (held.Device == device_ && held.Inode == inode_) {
      ++held.Count;
      close(descriptor);
      holds_ = true;
      return;
    }
  // Polled rather than waited on in the kernel: a wait there cannot be given
  // up, and a merge lasts a few milliseconds.
  using Clock = std::chrono::steady_clock;
  const std::chrono::milliseconds patience(mergeLockPatienceMs.load());
  int64_t changed = FolderChangedNs(descriptor);
  Clock::time_point since = Clock::now();
  std::chrono::microseconds pause(200);
  while (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error == EINTR) continue;
    if (error != EWOULDBLOCK) {
      close(descriptor);
      if (whereNotLockable == wlGoOn) return;
      const QString reason = QString::fromLocal8Bit(std::strerror(error));
      Fail(fileName, Format(LoadResString(SMergeNotLocked), {reason}).toStdString());
    }
    // The other program is at work as long as the folder changes.
    if (const int64_t now = FolderChangedNs(descriptor); now != changed) {
      changed = now;
      since = Clock::now();
    } else if (Clock::now() - since >= patience) {
      close(descriptor);
      Fail(fileName, Format(LoadResString(SMergeKeptOut), {QString::number(patience.count() / 1000.0)}).toStdString());
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(2000));
  }
  heldFolders.push_back({device_, inode_, descriptor, 1});
  holds_ = true;
}

TMergeLock::~TMergeLock() {
  if (!holds_) return;
  const auto held = std::find_if(heldFolders.begin(), heldFolders.end(),
                                 [this](const THeldFolder& f) { return f.Device == device_ && f.Inode == inode_; });
  if (held == heldFolders.end() || --held->Count > 0) return;
  // Closing the last descriptor of the lock lets it go.
  close(held->Descriptor);
  heldFolders.erase(held);
}
