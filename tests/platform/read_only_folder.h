#pragma once
// A folder made read-only for the life of an object, as a test provokes a
// write that fails: its mode for a user, and for root, whom no mode stops, a
// read-only bind mount of it onto itself.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/mount.h>
#include <unistd.h>

// Refuses() is false when the folder could not be made read-only (root
// where nothing can be mounted).
class TReadOnlyFolder {
public:
  explicit TReadOnlyFolder(const QString& folder) : folder_(folder), native_(QFile::encodeName(folder)) {
    if (::geteuid() != 0) {
      permissions_ = QFile::permissions(folder_);
      changed_ = QFile::setPermissions(folder_, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
      return;
    }
    if (::mount(native_.constData(), native_.constData(), nullptr, MS_BIND, nullptr) != 0) return;
    mounted_ = true;
    ::mount(nullptr, native_.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
  }
  ~TReadOnlyFolder() {
    if (mounted_) ::umount2(native_.constData(), MNT_DETACH);
    if (changed_) QFile::setPermissions(folder_, permissions_);
  }
  TReadOnlyFolder(const TReadOnlyFolder&) = delete;
  TReadOnlyFolder& operator=(const TReadOnlyFolder&) = delete;
  // True when a file cannot be made in the folder.
  bool Refuses() const {
    QFile probe(folder_ + QStringLiteral("/probe"));
    if (!probe.open(QIODevice::WriteOnly)) return true;
    probe.remove();
    return false;
  }

private:
  QString folder_;
  QByteArray native_;
  QFile::Permissions permissions_;
  bool changed_ = false;
  bool mounted_ = false;
};

