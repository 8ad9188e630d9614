// The standard error of this process goes to a file while a TStderrCapture
// lives, for tests of what the program writes there when nobody can be asked.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

class TStderrCapture {
public:
  explicit TStderrCapture(const QString& file) : file_(file) {
    std::fflush(stderr);
    saved_ = ::dup(2);
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::dup2(fd, 2);
      ::close(fd);
    }
  }
  ~TStderrCapture() { Restore(); }
  TStderrCapture(const TStderrCapture&) = delete;
  TStderrCapture& operator=(const TStderrCapture&) = delete;
  void Restore() {
    std::fflush(stderr);
    if (saved_ < 0) return;
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }
  // The lines written so far that name `text`.
  QStringList LinesWith(const QString& text) const {
    std::fflush(stderr);
    QFile file(file_);
    QStringList lines;
    if (!file.open(QIODevice::ReadOnly)) return lines;
    for (const QString& line : QString::fromLocal8Bit(file.readAll()).split(u'\n'))
      if (line.contains(text)) lines << line;
    return lines;
  }

private:
  QString file_;
  int saved_ = -1;
};
