#include "platform/rtl/file_guard.h"

#include "platform/rtl/paths.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sys_utils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int64_t Nanoseconds(const struct statx_timestamp& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

QString AbsoluteName(const QString& fileName) { return QDir::cleanPath(QFileInfo(fileName).absoluteFilePath()); }

using TIdentity = std::pair<uint64_t, uint64_t>;  // device, inode

TIdentity IdentityOf(const TDiskStamp& stamp) { return {stamp.Device, stamp.Inode}; }

// A file held in part, by its identity for the program's run. The program
// keeps the file open (read-only, close-on-exec) while it holds it: so long
// as one descriptor is open, the file system gives its inode number to no
// other file, even once every name of it is gone, and the identity alone
// tells the file whatever its times or bytes do. A file that would not open
// again (its read permission taken since) is told from a later file of its
// inode number by its birth time, where the file system keeps one.
struct THeld {
  int Fd = -1;
  int64_t BornNs = 0;
  bool Is(const TDiskStamp& now) const { return Fd >= 0 || BornNs == 0 || now.BornNs == 0 || BornNs == now.BornNs; }
};

class TRegistry {
public:
  void Known(const QString& name, const TDiskStamp& stamp) {
    std::lock_guard lock(mutex_);
    byName_[name] = stamp;
    if (stamp.Exists) byFile_[IdentityOf(stamp)] = stamp;
    // What the program reads or writes there now is its own: a Yes spent on
    // that name before says nothing of it any more.
    std::erase_if(confirmed_, [&name](const auto& c) { return c.second.Spent && c.second.Names.contains(name); });
  }
  ~TRegistry() {
    for (const auto& [identity, held] : held_)
      if (held.Fd >= 0) ::close(held.Fd);
  }
  // Takes fd (open on the file of stamp, or -1) over.
  void HeldInPart(const TDiskStamp& stamp, int fd) {
    std::lock_guard lock(mutex_);
    THeld& held = held_[IdentityOf(stamp)];
    if (held.Fd >= 0) {
      if (fd >= 0) ::close(fd);
      return;
    }
    held = {fd, stamp.BornNs};
  }
  void Confirmed(const TDiskStamp& stamp, const QStringList& names, int loopLevel) {
    std::lock_guard lock(mutex_);
    confirmed_[IdentityOf(stamp)] = {stamp, names, loopLevel, false};
  }
  void DropConfirmationsFrom(int loopLevel) {
    if (loopLevel <= 0) return;
    std::lock_guard lock(mutex_);
    std::erase_if(confirmed_, [loopLevel](const auto& c) { return c.second.LoopLevel >= loopLevel; });
  }
  bool IsHeld(const TDiskStamp& now) const {
    if (!now.Exists) return false;
    std::lock_guard lock(mutex_);
    const auto held = held_.find(IdentityOf(now));
    return held != held_.end() && held->second.Is(now);
  }
  bool IsKnown(const TDiskStamp& now) const {
    std::lock_guard lock(mutex_);
    const auto known = byFile_.find(IdentityOf(now));
    return now.Exists && known != byFile_.end() && known->second == now;
  }
  bool WasKnownByName(const QString& name) const {
    std::lock_guard lock(mutex_);
    return byName_.count(name) != 0;
  }
  TDiskStamp KnownByName(const QString& name) const {
    std::lock_guard lock(mutex_);
    const auto known = byName_.find(name);
    return known == byName_.end() ? TDiskStamp{} : known->second;
  }
  bool IsConfirmed(const TDiskStamp& now) const {
    std::lock_guard lock(mutex_);
    const auto confirmed = confirmed_.find(IdentityOf(now));
    return now.Exists && confirmed != confirmed_.end() && !confirmed->second.Spent && confirmed->second.Stamp == now;
  }
  // The Yes lets no other write through; it is kept, spent, to tell why a
  // write that finds the file changed after the answer is refused.
  void SpendConfirmation(const TDiskStamp& now) {
    std::lock_guard lock(mutex_);
    const auto confirmed = confirmed_.find(IdentityOf(now));
    if (confirmed != confirmed_.end()) confirmed->second.Spent = true;
  }
  // A Yes (standing, or spent by a write that has not put its file in place)
  // for a file under one of names that is no longer on disk as it was when
  // asked: another program changed it, or put another file in its place,
  // after the answer.
  bool ConfirmedOtherwise(const QStringList& names, const TDiskStamp& now) const {
    std::lock_guard lock(mutex_);
    return std::any_of(confirmed_.begin(), confirmed_.end(), [&](const auto& c) {
      return c.second.Stamp != now &&
             std::any_of(names.begin(), names.end(), [&](const QString& n) { return c.second.Names.contains(n); });
    });
  }

private:
  mutable std::mutex mutex_;
  std::map<QString, TDiskStamp> byName_;     // absolute and clean name: the stamp last known under it
  std::map<TIdentity, TDiskStamp> byFile_;   // the file's stamp when last read whole or written
  // The file as it was when the user said Yes, and the user-interface
  // thread's loop level the Yes was given at (0: kept until spent). A spent
  // Yes stays until its command ends or the program reads or writes a file
  // under its name, only to name the reason of a refusal.
  struct TConfirmation {
    TDiskStamp Stamp;
    QStringList Names;  // the names it was reached by when asked (NamesOf)
    int LoopLevel = 0;
    bool Spent = false;
  };
  std::map<TIdentity, TConfirmation> confirmed_;
  std::map<TIdentity, THeld> held_;
};

TRegistry& Registry() {
  static TRegistry registry;
  return registry;
}

// The names a file was known under: as given, and the file a link leads to.
QStringList NamesOf(const QString& fileName) {
  QStringList names{AbsoluteName(fileName)};
  const QString target = QFileInfo(fileName).canonicalFilePath();
  if (!target.isEmpty() && !names.contains(target)) names << target;
  return names;
}

bool ChangedSinceKnown(const QString& fileName, const TDiskStamp& now) {
  if (!now.Exists || Registry().IsKnown(now)) return false;
  for (const QString& name : NamesOf(fileName))
    if (Registry().WasKnownByName(name)) return true;
  return false;
}

}  // namespace

namespace {

TDiskStamp StampAt(int folderFd, const char* path, int flags) {
  TDiskStamp stamp;
  struct statx sx {};
  if (::statx(folderFd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return stamp;
  // Only a regular file holds anything to lose: a folder or a pipe put in
  // its place makes the write fail as it would.
  if (!S_ISREG(sx.stx_mode)) return stamp;
  stamp.Exists = true;
  stamp.Device = (static_cast<uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
  stamp.Inode = sx.stx_ino;
  stamp.Size = static_cast<int64_t>(sx.stx_size);
  stamp.ModifiedNs = Nanoseconds(sx.stx_mtime);
  // A file system that keeps no birth time leaves it out of the comparison.
  stamp.BornNs = (sx.stx_mask & STATX_BTIME) != 0 ? Nanoseconds(sx.stx_btime) : 0;
  return stamp;
}

}  // namespace

TDiskStamp TDiskStamp::Of(const QString& fileName) {
  if (fileName.isEmpty()) return {};
  return StampAt(AT_FDCWD, QFile::encodeName(fileName).constData(), 0);
}

TDiskStamp TDiskStamp::OfOpenFile(int fd) {
  if (fd < 0) return {};
  return StampAt(fd, "", AT_EMPTY_PATH);
}

bool SameFileOnDisk(const QString& a, const QString& b) {
  if (a.isEmpty() || b.isEmpty()) return false;
  if (AbsoluteName(a) == AbsoluteName(b)) return true;
  const TDiskStamp first = TDiskStamp::Of(a);
  if (!first.Exists) return false;
  const TDiskStamp second = TDiskStamp::Of(b);
  return second.Exists && first.Device == second.Device && first.Inode == second.Inode;
}

void NoteFileKnown(const QString& fileName, const TDiskStamp& asReadOrWritten) {
  // Knowing that no file is there is no read or write of one.
  if (fileName.isEmpty() || !asReadOrWritten.Exists) return;
  // Called on the way out of a failed write too, whose reason errno holds.
  const int error = errno;
  for (const QString& name : NamesOf(fileName)) Registry().Known(name, asReadOrWritten);
  errno = error;
}

void NoteFileKnown(const QString& fileName) {
  if (fileName.isEmpty()) return;
  const int error = errno;
  const TDiskStamp now = TDiskStamp::Of(fileName);
  errno = error;
  NoteFileKnown(fileName, now);
}

TDiskStamp KnownStampOf(const QString& fileName) {
  return fileName.isEmpty() ? TDiskStamp{} : Registry().KnownByName(AbsoluteName(fileName));
}

void NoteFileHeldInPart(const QString& fileName) {
  if (fileName.isEmpty()) return;
  // Not blocking: a pipe put in the file's place would hold the open.
  const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  const TDiskStamp now = fd >= 0 ? TDiskStamp::OfOpenFile(fd) : TDiskStamp::Of(fileName);
  if (now.Exists)
    Registry().HeldInPart(now, fd);
  else if (fd >= 0)
    ::close(fd);
}

void NoteFileHeldInPart(const QString& fileName, const TDiskStamp& asRead) {
  if (fileName.isEmpty() || !asRead.Exists) return;
  const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  const TDiskStamp now = fd >= 0 ? TDiskStamp::OfOpenFile(fd) : TDiskStamp{};
  // Kept open while it is the file read; another file there now is not held,
  // and the one read is told by its identity and birth time.
  if (now.Exists && IdentityOf(now) == IdentityOf(asRead)) {
    Registry().HeldInPart(now, fd);
    return;
  }
  if (fd >= 0) ::close(fd);
  Registry().HeldInPart(asRead, -1);
}

void NoteReplaceConfirmed(const QString& fileName) {
  const TDiskStamp now = TDiskStamp::Of(fileName);
  if (now.Exists) Registry().Confirmed(now, NamesOf(fileName), CommandLoopLevel());
}

void DropConfirmationsOfEndedCommands(int loopLevel) { Registry().DropConfirmationsFrom(loopLevel); }

bool FileHeldInPart(const QString& fileName) { return Registry().IsHeld(TDiskStamp::Of(fileName)); }

bool FileKnownAsItIs(const QString& fileName) { return Registry().IsKnown(TDiskStamp::Of(fileName)); }

bool FileChangedSinceKnown(const QString& fileName) {
  return ChangedSinceKnown(fileName, TDiskStamp::Of(fileName));
}

namespace {

QString WhyNot(const QString& fileName, const TDiskStamp& now) {
  if (!now.Exists) return {};
  if (Registry().IsHeld(now)) return Format(LoadResString(SFileRefusedInPart), {fileName});
  if (Registry().IsKnown(now) || Registry().IsConfirmed(now)) return {};
  if (Registry().ConfirmedOtherwise(NamesOf(fileName), now))
    return Format(LoadResString(SFileRefusedChangedAfterYes), {fileName});
  if (ChangedSinceKnown(fileName, now)) return Format(LoadResString(SFileRefusedChanged), {fileName});
  return Format(LoadResString(SFileRefusedForeign), {fileName});
}

}  // namespace

QString WhyFileMayNotBeReplaced(const QString& fileName) { return WhyNot(fileName, TDiskStamp::Of(fileName)); }

TDiskStamp GuardReplace(const QString& fileName) {
  const TDiskStamp now = TDiskStamp::Of(fileName);
  const QString why = WhyNot(fileName, now);
  if (!why.isEmpty()) throw EFileRefused(why.toStdString(), why.toStdString());
  // The Yes is for one write, whether the file was the program's own by then or not.
  if (now.Exists) Registry().SpendConfirmation(now);
  return now;
}

namespace {

// The kinds of file the programs write, told apart by their first bytes as
// their writers write them (an older version is never written):
// - a record starts "WGPR", then its end and its header's end (u32 each): a
//   record whose traces follow its header is a data record; a header alone
//   (its end is its header's end) is a settings record, or the data record of
//   a channel without traces, which reads as either;
// - a container starts "FRN05", then the end of its last record (u32): a
//   settings container writes 0 there, a data container where it ends;
// - a tool chain starts "TLS3U", a chain of every channel "BTLS5U".
enum TWrittenKind : uint8_t {
  wkDataRecord,
  wkSettingsRecord,
  wkDataContainer,
  wkSettingsContainer,
  wkChain,
  wkChannelsChain,
};

// The kinds a file's bytes may be: one, or every kind of its family when they
// end before the field that tells them apart (or that field is damaged), or
// none (bytes of no format the programs write).
std::vector<TWrittenKind> KindsOfBytes(const QByteArray& start) {
  const auto u32At = [&start](qsizetype at) {
    uint32_t value = 0;
    std::memcpy(&value, start.constData() + at, sizeof value);
    return value;
  };
  if (start.startsWith("WGPR")) {
    if (start.size() >= 12 && u32At(4) > u32At(8)) return {wkDataRecord};
    return {wkDataRecord, wkSettingsRecord};
  }
  if (start.startsWith("FRN05")) {
    if (start.size() >= 9) return {u32At(5) == 0 ? wkSettingsContainer : wkDataContainer};
    return {wkDataContainer, wkSettingsContainer};
  }
  if (start.startsWith("BTLS5U")) return {wkChannelsChain};
  if (start.startsWith("TLS3U")) return {wkChain};
  return {};
}

struct TKindOfExtension {
  const char* Extension;
  TWrittenKind Kind;
};
constexpr TKindOfExtension kKindsOfExtensions[] = {
    {"dezo", wkDataRecord},         {"stt", wkSettingsRecord},      {"frn", wkDataContainer},
    {"bstt", wkSettingsContainer},  {"dstt", wkSettingsContainer},  {"tls", wkChain},
    {"btls", wkChannelsChain},      {"bstcl", wkChannelsChain},     {"dstcl", wkChannelsChain},
};

}  // namespace

void GuardFormatOfExtension(const QString& written, const QString& fileName) {
  const QString extension = QFileInfo(fileName).suffix().toLower();
  const auto own = std::find_if(std::begin(kKindsOfExtensions), std::end(kKindsOfExtensions),
                                [&](const TKindOfExtension& k) { return extension == QLatin1String(k.Extension); });
  if (own == std::end(kKindsOfExtensions)) return;
  QFile file(written);
  const std::vector<TWrittenKind> kinds = KindsOfBytes(file.open(QIODevice::ReadOnly) ? file.read(16) : QByteArray());
  // Only another kind is refused: bytes of none (a copy of a damaged file,
  // kept as it is) go where they were meant to.
  if (kinds.empty() || std::find(kinds.begin(), kinds.end(), own->Kind) != kinds.end()) return;
  const QString why = Format(LoadResString(SFileRefusedFormat), {fileName});
  throw EFileRefused(why.toStdString(), why.toStdString());
}

namespace {

// How often a wait for a stream's reader looks whether a termination signal
// ended it (and, for a pipe's open, whether a reader came).
constexpr std::chrono::milliseconds kStreamLook{20};

// A named pipe's open for writing, once something reads it: an open that
// does not wait is refused (ENXIO) while nobody reads, and is tried again
// shortly, until a reader comes, or a termination signal ends the wait as
// it ends the waits for the other program's lock (begun: when the wait
// began). The descriptor, which does not wait either (TTargetFile's writes
// wait for the reader instead); -1 with errno set, or with why set when the
// signal ended the wait.
int OpenPipeWhenRead(const QString& name, std::chrono::steady_clock::time_point begun, QString& why) {
  const QByteArray path = QFile::encodeName(name);
  for (;;) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) return fd;
    if (errno != ENXIO && errno != EINTR) return -1;
    if (WaitEndedBySignal(begun)) {
      why = Format(LoadResString(SPipeNotReadAtSignal), {name});
      return -1;
    }
    std::this_thread::sleep_for(kStreamLook);
  }
}

}  // namespace


qint64 TTargetFile::writeData(const char* data, qint64 len) {
  if (!stream_) return QFile::writeData(data, len);
  const int fd = handle();
  qint64 written = 0;
  while (written < len) {
    const ssize_t n = ::write(fd, data + written, static_cast<size_t>(std::min<qint64>(len - written, SSIZE_MAX)));
    if (n > 0) {
      written += n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      // The reader gone (EPIPE: the programs ignore SIGPIPE), a device's own fault.
      setErrorString(QString::fromLocal8Bit(std::strerror(errno)));
      return -1;
    }
    // The reader holds what it can and takes no more now: waited for, with a
    // look at the signal's end of waits as often as the open's wait looks.
    if (WaitEndedBySignal(begun_)) {
      setErrorString(Format(LoadResString(SStreamNotReadAtSignal), {streamName_}));
      return -1;
    }
    pollfd ready{fd, POLLOUT, 0};
    ::poll(&ready, 1, static_cast<int>(kStreamLook.count()));
  }
  return written;
}

namespace {

// The logs and own files found to be no files of their own (a symbolic
// link, or no regular file), each told once for the run and the kind.
bool FirstTelling(const QString& name, const TResourceString& message) {
  static std::mutex lock;
  static std::set<std::pair<QString, const void*>> told;
  std::lock_guard guard(lock);
  return told.insert({AbsoluteName(name), &message}).second;
}

// What stands at a name of the program's own.
enum TOwnNameHolds : uint8_t {
  ohFileOrNothing,  // a regular file, or nothing
  ohLink,           // a symbolic link, wherever it leads
  ohNotRegular,     // a named pipe, a socket, a device, a folder
};

TOwnNameHolds OwnNameHolds(const QByteArray& path) {
  struct stat info {};
  if (::lstat(path.constData(), &info) != 0) return ohFileOrNothing;
  if (S_ISLNK(info.st_mode)) return ohLink;
  return S_ISREG(info.st_mode) ? ohFileOrNothing : ohNotRegular;
}

bool IsSymbolicLink(const QByteArray& path) { return OwnNameHolds(path) == ohLink; }

// Why what stands at name keeps the write out (message: a resource string
// with the name's %s), said on the standard error the first time for the
// name and the message.
QString ToldRefusal(const TResourceString& message, const QString& name) {
  const QString why = Format(LoadResString(message), {name});
  if (FirstTelling(name, message)) {
    std::fprintf(stderr, "%s\n", why.toLocal8Bit().constData());
    std::fflush(stderr);
  }
  return why;
}

// The messages of an own file's refusals: a link there, anything else that is
// no regular file.
struct TOwnRefusals {
  const TResourceString& Link;
  const TResourceString& NotRegular;
};

// The open of a log or another file of the program's own: never through a
// symbolic link at its name, never into anything else that is no regular
// file (each told by its message), never into a file held in part; restart
// empties what the file holds.
bool OpenOwnToWrite(QFile& file, bool restart, const TOwnRefusals& messages, QString* refused) {
  const QString name = file.fileName();
  const QByteArray path = QFile::encodeName(name);
  const auto refuse = [refused](const QString& why) {
    if (refused) *refused = why;
    return false;
  };
  const auto refuseFor = [&](TOwnNameHolds holds) {
    return refuse(ToldRefusal(holds == ohLink ? messages.Link : messages.NotRegular, name));
  };
  // A pipe, a socket or a device there is not opened at all: its open may
  // act on it (a device's) or wait (a pipe's).
  if (const TOwnNameHolds holds = OwnNameHolds(path); holds != ohFileOrNothing) return refuseFor(holds);
  // O_NOFOLLOW makes the look at the name and the open one step: a link
  // there, made before or meanwhile, fails the open instead of leading it
  // elsewhere. Not waiting: a named pipe put there since the look fails the
  // open (nobody reads it) or is told by the descriptor (somebody does),
  // and never holds the program, whatever lock it holds meanwhile. No
  // O_TRUNC: a file held in part, or no regular file, is told by the
  // descriptor before anything of it is emptied.
  bool notRegular = false;
  const int fd =
      OpenRegularFile(name, O_WRONLY | O_CREAT | O_NOCTTY | O_NOFOLLOW | (restart ? 0 : O_APPEND), notRegular);
  if (fd < 0) {
    const int error = errno;
    if (const TOwnNameHolds holds = OwnNameHolds(path); holds != ohFileOrNothing) return refuseFor(holds);
    if (notRegular || error == EISDIR) return refuseFor(ohNotRegular);
    return refuse(name + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)));
  }
  const TDiskStamp now = TDiskStamp::OfOpenFile(fd);
  if (Registry().IsHeld(now)) {
    ::close(fd);
    return refuse(Format(LoadResString(SFileRefusedInPart), {name}));
  }
  if (restart && now.Exists && ::ftruncate(fd, 0) != 0) {
    const int error = errno;
    ::close(fd);
    return refuse(name + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)));
  }
  const QIODevice::OpenMode mode = QIODevice::WriteOnly | (restart ? QIODevice::OpenMode{} : QIODevice::Append);
  if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return refuse(file.errorString());
  }
  return true;
}

std::mutex ownNamesMutex;
std::set<QString> ownNames;  // absolute and clean

bool IsOwnName(const QString& fileName) {
  std::lock_guard lock(ownNamesMutex);
  return ownNames.contains(AbsoluteName(fileName));
}

}  // namespace

bool OpenFileToWrite(TTargetFile& file, QIODevice::OpenMode mode, QString* refused) {
  file.stream_ = false;
  const QString name = file.fileName();
  const TDiskStamp now = TDiskStamp::Of(name);
  QString why;
  const bool appending = mode.testFlag(QIODevice::Append) && !mode.testFlag(QIODevice::Truncate);
  if (appending)
    why = Registry().IsHeld(now) ? Format(LoadResString(SFileRefusedInPart), {name}) : QString();
  else
    try {
      GuardReplace(name);
    } catch (const EFileRefused& e) {
      why = QString::fromStdString(e.what());
    }
  if (!why.isEmpty()) {
    if (refused) *refused = why;
    return false;
  }
  // A name of the program's own (a download it replays) is never a target the
  // user chose: it is written as the program's own files are, never through a
  // link and never into a stream put there.
  if (IsOwnName(name))
    return OpenOwnToWrite(file, !appending, {SOwnFileRefusedLink, SOwnFileRefusedNotRegular}, refused);
  const QByteArray path = QFile::encodeName(name);
  struct stat info {};
  if (::stat(path.constData(), &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))
    return file.open(mode | QIODevice::WriteOnly);
  // A stream is there already: not a new file.
  if (mode.testFlag(QIODevice::NewOnly)) {
    if (refused) *refused = name + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(EEXIST));
    return false;
  }
  // A stream: a pipe waits for its reader, a device is opened as it is (a
  // socket refuses the open). Neither the open nor a write waits in the
  // system, where a termination signal could not end the wait.
  const auto begun = std::chrono::steady_clock::now();
  const int fd = S_ISFIFO(info.st_mode) ? OpenPipeWhenRead(name, begun, why)
                                        : ::open(path.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (refused) *refused = why.isEmpty() ? name + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)) : why;
    return false;
  }
  // A stream has no end to append at: its bytes go where the reader is.
  if (!file.open(fd, (mode & ~QIODevice::Append) | QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return false;
  }
  file.stream_ = true;
  file.streamName_ = name;
  file.begun_ = begun;
  return true;
}

bool OpenLogToWrite(QFile& file, bool restart, QString* refused) {
  return OpenOwnToWrite(file, restart, {SLogRefusedLink, SLogRefusedNotRegular}, refused);
}

bool OpenOwnFileToAppend(QFile& file, QString* refused) {
  NoteOwnFileName(file.fileName());
  return OpenOwnToWrite(file, false, {SOwnFileRefusedLink, SOwnFileRefusedNotRegular}, refused);
}

void NoteOwnFileName(const QString& fileName) {
  if (fileName.isEmpty()) return;
  std::lock_guard lock(ownNamesMutex);
  ownNames.insert(AbsoluteName(fileName));
}

bool IsSymbolicLink(const QString& fileName) { return !fileName.isEmpty() && IsSymbolicLink(QFile::encodeName(fileName)); }

bool OwnFileNameTaken(const QString& fileName) {
  return !fileName.isEmpty() && OwnNameHolds(QFile::encodeName(fileName)) != ohFileOrNothing;
}

void GuardOwnFileName(const QString& fileName) {
  if (fileName.isEmpty()) return;
  const TOwnNameHolds holds = OwnNameHolds(QFile::encodeName(fileName));
  if (holds == ohFileOrNothing) return;
  if (!IsOwnName(fileName)) return;
  const QString why = ToldRefusal(holds == ohLink ? SOwnFileRefusedLink : SOwnFileRefusedNotRegular, fileName);
  throw EOwnFileLink(why.toStdString(), why.toStdString());
}

bool DeleteOwnWorkFile(const QString& fileName) {
  if (Registry().IsHeld(TDiskStamp::Of(fileName))) return false;
  return QFile::remove(fileName);
}

bool DeleteOwnOldLog(const QString& fileName,
                     const std::function<bool(const QByteArray& start, bool whole)>& writtenAsLog) {
  constexpr int64_t kLookedAt = 64 * 1024;
  const QByteArray path = QFile::encodeName(fileName);
  // A link fails the open; a pipe or a device is no regular file and is let go.
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  const TDiskStamp opened = TDiskStamp::OfOpenFile(fd);
  QByteArray start;
  if (opened.Exists && !Registry().IsHeld(opened)) {
    start.resize(static_cast<qsizetype>(std::min(opened.Size, kLookedAt)));
    qsizetype got = 0;
    while (got < start.size()) {
      const ssize_t n = ::read(fd, start.data() + got, static_cast<size_t>(start.size() - got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += n;
    }
    start.truncate(got);
  }
  ::close(fd);
  if (!opened.Exists || Registry().IsHeld(opened) || !writtenAsLog(start, opened.Size <= start.size())) return false;
  // Only the file looked at goes: the name still leads to it, as it was.
  if (StampAt(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW) != opened) return false;
  return ::unlink(path.constData()) == 0;
}

void NoteOwnWorkFile(const QString& fileName) {
  NoteOwnFileName(fileName);
  const TDiskStamp stamp = TDiskStamp::Of(fileName);
  if (stamp.Exists && !Registry().IsHeld(stamp) && !IsSymbolicLink(fileName)) NoteFileKnown(fileName, stamp);
}

QString OwnFileInProgramFolder(const QString& name) {
  const QString fileName = ProgramFolder() + name;
  NoteOwnWorkFile(fileName);
  return fileName;
}

int CommandLoopLevel() {
  const QCoreApplication* application = QCoreApplication::instance();
  if (!application || QThread::currentThread() != application->thread()) return 0;
  return QThread::currentThread()->loopLevel();
}
