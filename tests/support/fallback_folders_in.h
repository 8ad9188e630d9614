#pragma once
// Points the folders where a program keeps work nobody could be asked about
// (FallbackFolders: the user's data folder under XDG_DATA_HOME, then TMPDIR)
// into a test's own folder while it lives, and gives the old values back.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <utility>

class TFallbackFoldersIn {
public:
  explicit TFallbackFoldersIn(const QString& folder) : folder_(folder) {
    QDir().mkpath(folder_ + QStringLiteral("/xdg"));
    QDir().mkpath(folder_ + QStringLiteral("/tmp"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder_ + QStringLiteral("/xdg")));
    qputenv("TMPDIR", QFile::encodeName(folder_ + QStringLiteral("/tmp")));
  }
  ~TFallbackFoldersIn() {
    for (const auto& [name, value] : {std::pair{"XDG_DATA_HOME", dataHome_}, std::pair{"TMPDIR", temporary_}})
      if (value.isNull())
        qunsetenv(name);
      else
        qputenv(name, value);
  }
  TFallbackFoldersIn(const TFallbackFoldersIn&) = delete;
  TFallbackFoldersIn& operator=(const TFallbackFoldersIn&) = delete;

  // The user's data folder for this program: XDG_DATA_HOME and the
  // application's name.
  QString UserDataFolder() const {
    return folder_ + QStringLiteral("/xdg/") + QCoreApplication::applicationName() + u'/';
  }
  QString TemporaryFolder() const { return folder_ + QStringLiteral("/tmp/"); }

private:
  QString folder_;
  QByteArray dataHome_ = qgetenv("XDG_DATA_HOME");
  QByteArray temporary_ = qgetenv("TMPDIR");
};
