#include "platform/rtl/replacing_file.h"

#include "platform/rtl/file_guard.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sys_utils.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <time.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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
void PutInPlace(const QString& temp, const QString& target, const std::function<void()>& lastLook,
                const QString& named = {}) {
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
    // Known as the file written: what the temporary name holds is this
    // process's own, and the rename keeps it as it is.
    const TDiskStamp written = TDiskStamp::Of(temp);
    fs::rename(NativeFsPath(temp), NativeFsPath(target), ec);
    if (!ec) {
      NoteFileKnown(target, written);
      // And by the link it was named by.
      if (!named.isEmpty() && named != target) NoteFileKnown(named, written);
    }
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
    // Not even a link goes from a name of the program's own.
    GuardOwnFileName(target);
    if (!QFileInfo(target).isSymLink()) GuardReplace(target);
  });
}

TReplacingFile::TReplacingFile(const QString& fileName) : named_(fileName), target_(fileName) {
  // A file held in part is refused as such by any of its names; a name of
  // the program's own is never followed elsewhere.
  if (FileHeldInPart(fileName)) GuardReplace(fileName);
  GuardOwnFileName(fileName);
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
    // A link made meanwhile at a name of the program's own stays.
    GuardOwnFileName(target_);
    if (!allowed_ || TDiskStamp::Of(target_) != checked_) GuardReplace(target_);
  }, named_);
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

// The monotonic clock as the signal handler reads it (clock_gettime is
// async-signal-safe), in nanoseconds.
int64_t MonotonicNs() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// When the first termination signal came (MonotonicNs); 0: none. Lock-free,
// so that the handler may set it.
std::atomic<int64_t> signalledAtNs{0};
static_assert(std::atomic<int64_t>::is_always_lock_free);

using TFolderIdentity = std::pair<uint64_t, uint64_t>;  // device, inode

// The folders a wait gave up on since the signal: the holder made no progress
// for kLockWaitAtSignal, and the work goes elsewhere at once.
std::mutex keptOutMutex;
std::set<TFolderIdentity> keptOutAtSignal;

bool KeptOutAtSignal(const TFolderIdentity& folder) {
  std::lock_guard lock(keptOutMutex);
  return keptOutAtSignal.contains(folder);
}

void NoteKeptOutAtSignal(const TFolderIdentity& folder) {
  std::lock_guard lock(keptOutMutex);
  keptOutAtSignal.insert(folder);
}

// The folders whose wait the user stopped, each with the loop level of the
// user-interface thread's command that showed it.
std::mutex stoppedMutex;
std::vector<std::pair<TFolderIdentity, int>> stoppedWaits;

bool WaitStopped(const TFolderIdentity& folder) {
  std::lock_guard lock(stoppedMutex);
  return std::any_of(stoppedWaits.begin(), stoppedWaits.end(), [&](const auto& s) { return s.first == folder; });
}

// Only for a command of a loop, which ends: a stop noted outside any stays
// the one wait's own.
void NoteWaitStopped(const TFolderIdentity& folder) {
  const int level = CommandLoopLevel();
  if (level <= 0) return;
  std::lock_guard lock(stoppedMutex);
  stoppedWaits.emplace_back(folder, level);
}

struct TShower {
  std::thread::id Thread;
  TLockWaitShower Show;
};
std::mutex showerMutex;
std::shared_ptr<const TShower> currentShower;

std::shared_ptr<const TShower> ShowerOfThisThread() {
  std::lock_guard lock(showerMutex);
  return currentShower && currentShower->Thread == std::this_thread::get_id() ? currentShower : nullptr;
}

// One wait for a folder's lock: each Try takes the lock when it is free, or
// tells whether the wait is over without it.
class TFolderWait {
public:
  enum TState : uint8_t { wsWaiting, wsTaken, wsUnlockable, wsKeptOut, wsStopped };

  TFolderWait(int descriptor, const TFolderIdentity& folder)
      : descriptor_(descriptor),
        folder_(folder),
        patience_(mergeLockPatienceMs.load()),
        changed_(FolderChangedNs(descriptor)),
        since_(Clock::now()),
        begunNs_(MonotonicNs()) {}

  TState Try() {
    if (flock(descriptor_, LOCK_EX | LOCK_NB) == 0) return state_ = wsTaken;
    const int error = errno;
    if (error == EINTR) return state_ = wsWaiting;
    if (error != EWOULDBLOCK) {
      reason_ = QString::fromLocal8Bit(std::strerror(error));
      return state_ = wsUnlockable;
    }
    // The user stopped a wait for this folder in the command that runs.
    if (WaitStopped(folder_)) return state_ = wsStopped;
    // Ending on a signal: a few seconds at most, and none for a folder a
    // wait gave up on since.
    if (const int64_t signalled = signalledAtNs.load(); signalled != 0) {
      const std::chrono::milliseconds atSignal = kLockWaitAtSignal;
      if (KeptOutAtSignal(folder_)) return KeptOut(atSignal);
      if (MonotonicNs() - std::max(begunNs_, signalled) >= static_cast<int64_t>(atSignal.count()) * 1000000) {
        NoteKeptOutAtSignal(folder_);
        return KeptOut(atSignal);
      }
    }
    // The other program is at work as long as the folder changes.
    if (const int64_t now = FolderChangedNs(descriptor_); now != changed_) {
      changed_ = now;
      since_ = Clock::now();
    } else if (Clock::now() - since_ >= patience_) {
      return KeptOut(patience_);
    }
    return state_ = wsWaiting;
  }
  void Stop() { state_ = wsStopped; }
  TState State() const { return state_; }
  // Why the wait ended without the lock.
  QString Reason() const {
    switch (state_) {
      case wsUnlockable: return Format(LoadResString(SMergeNotLocked), {reason_});
      case wsKeptOut: return Format(LoadResString(SMergeKeptOut), {QString::number(keptFor_.count() / 1000.0)});
      case wsStopped: return LoadResString(SMergeWaitStopped);
      default: return {};
    }
  }

private:
  using Clock = std::chrono::steady_clock;
  TState KeptOut(std::chrono::milliseconds waited) {
    keptFor_ = waited;
    return state_ = wsKeptOut;
  }

  const int descriptor_;
  const TFolderIdentity folder_;
  const std::chrono::milliseconds patience_;
  int64_t changed_;
  Clock::time_point since_;
  const int64_t begunNs_;
  TState state_ = wsWaiting;
  QString reason_;
  std::chrono::milliseconds keptFor_{0};
};

}  // namespace

std::chrono::milliseconds SetMergeLockPatience(std::chrono::milliseconds patience) {
  return std::chrono::milliseconds(mergeLockPatienceMs.exchange(patience.count()));
}

void SetLockWaitShower(TLockWaitShower shower) {
  std::shared_ptr<const TShower> made;
  if (shower) made = std::make_shared<const TShower>(TShower{std::this_thread::get_id(), std::move(shower)});
  std::lock_guard lock(showerMutex);
  currentShower = std::move(made);
}

void EndStoppedLockWaits(int loopLevel) {
  if (loopLevel <= 0) return;
  std::lock_guard lock(stoppedMutex);
  std::erase_if(stoppedWaits, [loopLevel](const auto& s) { return s.second >= loopLevel; });
}

void LockWaitsEndForSignal() {
  int64_t none = 0;
  signalledAtNs.compare_exchange_strong(none, MonotonicNs());
}

bool TerminationSignalCame() { return signalledAtNs.load() != 0; }

bool WaitEndedBySignal(std::chrono::steady_clock::time_point begun) {
  const int64_t signalled = signalledAtNs.load();
  if (signalled == 0) return false;
  // The steady clock is the monotonic one the handler reads.
  const int64_t begunNs = std::chrono::duration_cast<std::chrono::nanoseconds>(begun.time_since_epoch()).count();
  return MonotonicNs() - std::max(begunNs, signalled) >=
         std::chrono::duration_cast<std::chrono::nanoseconds>(kLockWaitAtSignal).count();
}

void LockWaitsAsBeforeSignal() {
  signalledAtNs.store(0);
  std::lock_guard lock(keptOutMutex);
  keptOutAtSignal.clear();
}

QString FolderLockHolder(const QString& fileName) {
  struct stat folder {};
  if (stat(QFile::encodeName(FolderReplacedIn(fileName)).constData(), &folder) != 0) return {};
  QFile locks(QStringLiteral("/proc/locks"));
  if (!locks.open(QIODevice::ReadOnly)) return {};
  // "1: FLOCK  ADVISORY  WRITE 4711 fe:00:10954413 0 EOF": the holder's
  // process, then the locked file's device (major and minor, hexadecimal)
  // and inode.
  const QString identity = QStringLiteral("%1:%2:%3")
                               .arg(major(folder.st_dev), 2, 16, QLatin1Char('0'))
                               .arg(minor(folder.st_dev), 2, 16, QLatin1Char('0'))
                               .arg(static_cast<qulonglong>(folder.st_ino));
  for (const QByteArray& line : locks.readAll().split('\n')) {
    const QStringList fields = QString::fromLatin1(line).simplified().split(u' ');
    if (fields.size() < 6 || fields[1] != u"FLOCK" || fields[5] != identity) continue;
    bool ok = false;
    const qlonglong pid = fields[4].toLongLong(&ok);
    if (!ok || pid <= 0 || pid == getpid()) continue;
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    const QString name = comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : QString();
    return name.isEmpty() ? QStringLiteral("process %1").arg(pid) : QStringLiteral("%1 (process %2)").arg(name).arg(pid);
  }
  return {};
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
  // up, and a merge lasts a few milliseconds. A wait that lasts longer is
  // shown where a user waits for it, unless this thread holds a lock already
  // (what runs while it is shown might take that one too).
  TFolderWait wait(descriptor, {device_, inode_});
  const std::shared_ptr<const TShower> shower = heldFolders.empty() ? ShowerOfThisThread() : nullptr;
  bool offered = false;
  const auto begun = std::chrono::steady_clock::now();
  std::chrono::microseconds pause(200);
  while (wait.Try() == TFolderWait::wsWaiting) {
    if (shower && !offered && signalledAtNs.load() == 0 && std::chrono::steady_clock::now() - begun >= kLockWaitUnseen) {
      offered = true;
      const TLockShown shown = shower->Show(fileName, FolderLockHolder(fileName), [&wait] {
        return wait.Try() == TFolderWait::wsWaiting ? lpWaiting : lpOver;
      });
      if (wait.State() != TFolderWait::wsWaiting) break;
      // Stopped by the user; a termination signal that ended the box leaves
      // the wait to go on, as short as a signal allows.
      if (shown == lsStopped && signalledAtNs.load() == 0) {
        wait.Stop();
        NoteWaitStopped({device_, inode_});
        break;
      }
      continue;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(2000));
  }
  if (wait.State() == TFolderWait::wsTaken) {
    heldFolders.push_back({device_, inode_, descriptor, 1});
    holds_ = true;
    return;
  }
  close(descriptor);
  if (wait.State() == TFolderWait::wsUnlockable && whereNotLockable == wlGoOn) return;
  Fail(fileName, wait.Reason().toStdString());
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
