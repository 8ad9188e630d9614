#include "platform/rtl/file_guard.h"

#include "platform/rtl/paths.h"
#include "platform/rtl/sys_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

int64_t Nanoseconds(const struct statx_timestamp& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

QString AbsoluteName(const QString& fileName) { return QDir::cleanPath(QFileInfo(fileName).absoluteFilePath()); }

using TIdentity = std::pair<uint64_t, uint64_t>;  // device, inode

TIdentity IdentityOf(const TDiskStamp& stamp) { return {stamp.Device, stamp.Inode}; }

// One file of its life on disk: an inode number used again after the file
// was deleted is another file (its birth time, or where the file system
// keeps none, its modification time).
using TLife = std::tuple<uint64_t, uint64_t, int64_t>;

TLife LifeOf(const TDiskStamp& stamp) {
  return {stamp.Device, stamp.Inode, stamp.BornNs != 0 ? stamp.BornNs : stamp.ModifiedNs};
}

class TRegistry {
public:
  void Known(const QString& name, const TDiskStamp& stamp) {
    std::lock_guard lock(mutex_);
    byName_[name] = stamp;
    if (stamp.Exists) byFile_[IdentityOf(stamp)] = stamp;
  }
  void HeldInPart(const TDiskStamp& stamp) {
    std::lock_guard lock(mutex_);
    held_.insert(LifeOf(stamp));
  }
  void Confirmed(const TDiskStamp& stamp) {
    std::lock_guard lock(mutex_);
    confirmed_[IdentityOf(stamp)] = stamp;
  }
  bool IsHeld(const TDiskStamp& now) const {
    std::lock_guard lock(mutex_);
    return now.Exists && held_.count(LifeOf(now)) != 0;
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
  bool IsConfirmed(const TDiskStamp& now) const {
    std::lock_guard lock(mutex_);
    const auto confirmed = confirmed_.find(IdentityOf(now));
    return now.Exists && confirmed != confirmed_.end() && confirmed->second == now;
  }
  void SpendConfirmation(const TDiskStamp& now) {
    std::lock_guard lock(mutex_);
    confirmed_.erase(IdentityOf(now));
  }

private:
  mutable std::mutex mutex_;
  std::map<QString, TDiskStamp> byName_;     // absolute and clean name: the stamp last known under it
  std::map<TIdentity, TDiskStamp> byFile_;   // the file's stamp when last read whole or written
  std::map<TIdentity, TDiskStamp> confirmed_;
  std::set<TLife> held_;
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

TDiskStamp TDiskStamp::Of(const QString& fileName) {
  TDiskStamp stamp;
  if (fileName.isEmpty()) return stamp;
  struct statx sx {};
  if (::statx(AT_FDCWD, QFile::encodeName(fileName).constData(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
    return stamp;
  // Only a regular file holds anything to lose: a folder or a pipe put in
  // its place makes the write fail as it would.
  if (!S_ISREG(sx.stx_mode)) return stamp;
  stamp.Exists = true;
  stamp.Device = (static_cast<uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
  stamp.Inode = sx.stx_ino;
  stamp.Size = static_cast<int64_t>(sx.stx_size);
  stamp.ModifiedNs = Nanoseconds(sx.stx_mtime);
  stamp.ChangedNs = Nanoseconds(sx.stx_ctime);
  // A file system that keeps no birth time leaves it out of the comparison.
  stamp.BornNs = (sx.stx_mask & STATX_BTIME) != 0 ? Nanoseconds(sx.stx_btime) : 0;
  return stamp;
}

bool SameFileOnDisk(const QString& a, const QString& b) {
  if (a.isEmpty() || b.isEmpty()) return false;
  if (AbsoluteName(a) == AbsoluteName(b)) return true;
  const TDiskStamp first = TDiskStamp::Of(a);
  if (!first.Exists) return false;
  const TDiskStamp second = TDiskStamp::Of(b);
  return second.Exists && first.Device == second.Device && first.Inode == second.Inode;
}

void NoteFileKnown(const QString& fileName) {
  if (fileName.isEmpty()) return;
  // Called on the way out of a failed write too, whose reason errno holds.
  const int error = errno;
  const TDiskStamp now = TDiskStamp::Of(fileName);
  // Knowing that no file is there is no read or write of one.
  if (now.Exists)
    for (const QString& name : NamesOf(fileName)) Registry().Known(name, now);
  errno = error;
}

void NoteFileHeldInPart(const QString& fileName) {
  const TDiskStamp now = TDiskStamp::Of(fileName);
  if (now.Exists) Registry().HeldInPart(now);
}

void NoteReplaceConfirmed(const QString& fileName) {
  const TDiskStamp now = TDiskStamp::Of(fileName);
  if (now.Exists) Registry().Confirmed(now);
}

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
  if (ChangedSinceKnown(fileName, now)) return Format(LoadResString(SFileRefusedChanged), {fileName});
  return Format(LoadResString(SFileRefusedForeign), {fileName});
}

}  // namespace

QString WhyFileMayNotBeReplaced(const QString& fileName) { return WhyNot(fileName, TDiskStamp::Of(fileName)); }

TDiskStamp GuardReplace(const QString& fileName) {
  const TDiskStamp now = TDiskStamp::Of(fileName);
  const QString why = WhyNot(fileName, now);
  if (!why.isEmpty()) throw EFileRefused(why.toStdString(), why.toStdString());
  if (now.Exists && !Registry().IsKnown(now)) Registry().SpendConfirmation(now);
  return now;
}

namespace {

// The first bytes of each format the programs write, by the extension it is
// written under (as its writers write them; an older version is never written).
struct TFormatOfExtension {
  const char* Extension;
  const char* Start;
};
constexpr TFormatOfExtension kFormatsOfExtensions[] = {
    {"dezo", "WGPR"},    {"stt", "WGPR"},    {"frn", "FRN05"},    {"bstt", "FRN05"},  {"dstt", "FRN05"},
    {"tls", "TLS3U"},    {"btls", "BTLS5U"}, {"bstcl", "BTLS5U"}, {"dstcl", "BTLS5U"},
};

}  // namespace

void GuardFormatOfExtension(const QString& written, const QString& fileName) {
  const QString extension = QFileInfo(fileName).suffix().toLower();
  const auto own = std::find_if(std::begin(kFormatsOfExtensions), std::end(kFormatsOfExtensions),
                                [&](const TFormatOfExtension& f) { return extension == QLatin1String(f.Extension); });
  if (own == std::end(kFormatsOfExtensions)) return;
  QFile file(written);
  const QByteArray start = file.open(QIODevice::ReadOnly) ? file.read(8) : QByteArray();
  // Only another format's start is refused: bytes of none (a copy of a damaged
  // file, kept as it is) go where they were meant to.
  if (start.startsWith(own->Start)) return;
  for (const TFormatOfExtension& other : kFormatsOfExtensions)
    if (start.startsWith(other.Start)) {
      const QString why = Format(LoadResString(SFileRefusedFormat), {fileName});
      throw EFileRefused(why.toStdString(), why.toStdString());
    }
}

bool OpenFileToWrite(QFile& file, QIODevice::OpenMode mode, QString* refused) {
  const QString name = file.fileName();
  const TDiskStamp now = TDiskStamp::Of(name);
  QString why;
  if (mode.testFlag(QIODevice::Append) && !mode.testFlag(QIODevice::Truncate))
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
  return file.open(mode | QIODevice::WriteOnly);
}

bool OpenLogToWrite(QFile& file, bool restart, QString* refused) {
  if (!restart) return OpenFileToWrite(file, QIODevice::Append, refused);
  const QString name = file.fileName();
  if (Registry().IsHeld(TDiskStamp::Of(name))) {
    if (refused) *refused = Format(LoadResString(SFileRefusedInPart), {name});
    return false;
  }
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

bool DeleteOwnWorkFile(const QString& fileName) {
  if (Registry().IsHeld(TDiskStamp::Of(fileName))) return false;
  return QFile::remove(fileName);
}

void NoteOwnWorkFile(const QString& fileName) {
  const TDiskStamp stamp = TDiskStamp::Of(fileName);
  if (stamp.Exists && !Registry().IsHeld(stamp)) NoteFileKnown(fileName);
}

QString OwnFileInProgramFolder(const QString& name) {
  const QString fileName = ProgramFolder() + name;
  NoteOwnWorkFile(fileName);
  return fileName;
}
