#include "platform/ipc/held_in_part_share.h"

#include "platform/ipc/runtime_folder.h"
#include "platform/rtl/file_guard.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TIdentity = std::pair<uint64_t, uint64_t>;  // device, inode

constexpr char kRecordPrefix[] = "held-in-part.";

// The first reason the records could not be kept or read, until told.
std::mutex newsMutex;
QString unsharedWhy;
bool unsharedSeen = false;
bool unsharedTold = false;

void NoteUnshared(const QString& why) {
  std::lock_guard lock(newsMutex);
  if (unsharedSeen) return;
  unsharedSeen = true;
  unsharedWhy = why;
}

QByteArray Line(char sign, const TIdentity& identity) {
  return QByteArray(1, sign) + ' ' + QByteArray::number(static_cast<qulonglong>(identity.first)) + ' ' +
         QByteArray::number(static_cast<qulonglong>(identity.second)) + '\n';
}

// This process's holds and its record, open and locked while it holds
// anything. Each file held stays open (read-only) while it is: its inode
// number goes to no other file meanwhile, even once the file is deleted, so
// that the identity the record gives names that file alone.
class TShares {
public:
  // Takes fd (open on the file of identity) over.
  bool Hold(const TIdentity& identity, int fd) {
    std::lock_guard lock(mutex_);
    const auto held = holds_.find(identity);
    if (held != holds_.end()) {
      ++held->second.Count;
      close(fd);
      return true;
    }
    if (!Write(Line('+', identity))) {
      close(fd);
      return false;
    }
    holds_[identity] = {1, fd};
    return true;
  }
  void Release(const TIdentity& identity) {
    std::lock_guard lock(mutex_);
    const auto held = holds_.find(identity);
    if (held == holds_.end() || --held->second.Count > 0) return;
    Write(Line('-', identity));
    close(held->second.Fd);
    holds_.erase(held);
    if (!holds_.empty() || !record_) return;
    // Closing the only descriptor drops the lock: the record names nothing
    // from here on, and goes.
    record_.reset();
    DeleteOwnWorkFile(std::exchange(recordName_, QString()));
  }

private:
  bool Write(const QByteArray& line) {
    if (!record_ && !Open()) return false;
    if (record_->write(line) == line.size() && record_->flush()) return true;
    NoteUnshared(record_->errorString());
    return false;
  }
  bool Open() {
    const TIpcFolder folder = IpcRuntimeFolder();
    if (!folder.Ok()) {
      NoteUnshared(folder.Error);
      return false;
    }
    const QString name = folder.Path + u'/' + QLatin1String(kRecordPrefix) + QString::number(getpid());
    // A record of this name is that of an ended process that had this id,
    // whose holds ended with it.
    struct stat info {};
    if (lstat(QFile::encodeName(name).constData(), &info) == 0) DeleteOwnWorkFile(name);
    auto record = std::make_unique<QFile>(name);
    QString refused;
    // Never through a link, nor into a pipe put there since (which would
    // hold the open for good): the record is a file of its own.
    if (!OpenOwnFileToAppend(*record, &refused)) {
      NoteUnshared(refused.isEmpty() ? record->errorString() : refused);
      return false;
    }
    if (FlockRuntimeFile(record->handle(), LOCK_EX | LOCK_NB) != 0) {
      NoteUnshared(IpcSystemError(name, errno));
      return false;
    }
    record_ = std::move(record);
    // Opened by its descriptor, the file keeps no name of its own.
    recordName_ = name;
    return true;
  }

  struct THold {
    int Count = 0;
    int Fd = -1;
  };
  std::mutex mutex_;
  std::map<TIdentity, THold> holds_;
  std::unique_ptr<QFile> record_;
  QString recordName_;
};

TShares& Shares() {
  static TShares shares;
  return shares;
}

// What a live record names: its lines replayed, a line cut short (being
// written) left out.
std::set<TIdentity> IdentitiesOf(const QByteArray& record) {
  std::set<TIdentity> named;
  QList<QByteArray> lines = record.split('\n');
  lines.removeLast();
  for (const QByteArray& line : lines) {
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() != 3) continue;
    bool deviceOk = false, inodeOk = false;
    const TIdentity identity{fields[1].toULongLong(&deviceOk), fields[2].toULongLong(&inodeOk)};
    if (!deviceOk || !inodeOk) continue;
    if (fields[0] == "+")
      named.insert(identity);
    else if (fields[0] == "-")
      named.erase(identity);
  }
  return named;
}

// The record's contents when its process is running (it holds the lock);
// empty otherwise.
QByteArray LiveRecord(const QString& fileName) {
  const int fd = open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return {};
  QFile record;
  if (!record.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    close(fd);
    return {};
  }
  // A lock taken here would be refused while the writer holds its own.
  if (FlockRuntimeFile(fd, LOCK_SH | LOCK_NB) == 0 || errno != EWOULDBLOCK) return {};
  return record.readAll();
}

}  // namespace

THeldInPartShare::THeldInPartShare(const QString& fileName) {
  // Not blocking: a pipe put in the file's place would hold the open.
  const int fd = open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return;
  const TDiskStamp now = TDiskStamp::OfOpenFile(fd);
  if (!now.Exists) {
    close(fd);
    return;
  }
  if (!Shares().Hold({now.Device, now.Inode}, fd)) return;
  holds_ = true;
  device_ = now.Device;
  inode_ = now.Inode;
}

THeldInPartShare::THeldInPartShare(THeldInPartShare&& other) noexcept
    : holds_(std::exchange(other.holds_, false)), device_(other.device_), inode_(other.inode_) {}

THeldInPartShare& THeldInPartShare::operator=(THeldInPartShare&& other) noexcept {
  if (this != &other) {
    Release();
    holds_ = std::exchange(other.holds_, false);
    device_ = other.device_;
    inode_ = other.inode_;
  }
  return *this;
}

void THeldInPartShare::Release() {
  if (!std::exchange(holds_, false)) return;
  Shares().Release({device_, inode_});
}

THeldInPartLook LookHeldInPart(const QString& fileName, QString* why) {
  const TDiskStamp now = TDiskStamp::Of(fileName);
  if (!now.Exists) return thpNotHeld;
  // A window of this program that could not tell its hold holds it all the
  // same (the guard knows it here), and the other program's windows cannot
  // be asked without the folder.
  const TIpcFolder folder = IpcRuntimeFolder();
  if (!folder.Ok()) {
    NoteUnshared(folder.Error);
    if (why) *why = folder.Error;
    return thpUnknown;
  }
  const QStringList records =
      QDir(folder.Path).entryList({QLatin1String(kRecordPrefix) + u'*'}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
  for (const QString& record : records)
    if (IdentitiesOf(LiveRecord(folder.Path + u'/' + record)).count({now.Device, now.Inode}) != 0) return thpHeld;
  return thpNotHeld;
}

bool HeldInPartByARunningProgram(const QString& fileName) { return LookHeldInPart(fileName) != thpNotHeld; }

bool TakeUnsharedHoldsNews(QString* why) {
  std::lock_guard lock(newsMutex);
  if (!unsharedSeen || unsharedTold) return false;
  unsharedTold = true;
  if (why) *why = unsharedWhy;
  return true;
}

void ForgetUnsharedHoldsNews() {
  std::lock_guard lock(newsMutex);
  unsharedSeen = unsharedTold = false;
  unsharedWhy.clear();
}
