#pragma once
// The reader of a target a user chose that is no regular file: a named pipe,
// or a pseudo-terminal (a character device, written by its device's name,
// read here at its far end, raw: what is written arrives as it is). It takes
// bytes only when asked, and otherwise stalls, as a reader that took a few
// bytes and stopped does. Every read waits for its bytes up to a deadline, so
// that a test fails rather than hangs.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace stream_reader {

class TStreamReader {
public:
  TStreamReader(const TStreamReader&) = delete;
  TStreamReader& operator=(const TStreamReader&) = delete;
  ~TStreamReader() {
    for (const int fd : {read_, terminal_})
      if (fd >= 0) ::close(fd);
  }

  // A named pipe made at name, opened to read (an open that does not wait for
  // its writer). Ok() false when it could not be made.
  static std::unique_ptr<TStreamReader> NamedPipe(const QString& name) {
    std::unique_ptr<TStreamReader> reader(new TStreamReader);
    reader->name_ = name;
    const QByteArray path = QFile::encodeName(name);
    if (::mkfifo(path.constData(), 0600) != 0) return reader;
    reader->read_ = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader->read_ >= 0) reader->capacity_ = ::fcntl(reader->read_, F_GETPIPE_SZ);
    return reader;
  }
  // A new pseudo-terminal, raw: the writer opens Name(), its device.
  static std::unique_ptr<TStreamReader> PseudoTerminal() {
    std::unique_ptr<TStreamReader> reader(new TStreamReader);
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return reader;
    reader->read_ = master;
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname(master) == nullptr) return reader;
    reader->name_ = QFile::decodeName(::ptsname(master));
    // Held open for the test, so that the writer's close hangs nothing up;
    // raw, so that no byte is turned into others on its way.
    reader->terminal_ = ::open(QFile::encodeName(reader->name_).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    if (reader->terminal_ < 0 || ::tcgetattr(reader->terminal_, &raw) != 0) return reader;
    ::cfmakeraw(&raw);
    if (::tcsetattr(reader->terminal_, TCSANOW, &raw) != 0) return reader;
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    return reader;
  }

  bool Ok() const { return read_ >= 0 && !name_.isEmpty() && (capacity_ > 0 || terminal_ >= 0); }
  // The name the writer opens.
  const QString& Name() const { return name_; }

  // Reads until count bytes came (no more), the writer ended or the
  // deadline passed; what came.
  QByteArray Read(qsizetype count, std::chrono::milliseconds deadline) {
    return Take([&](const QByteArray& got) { return count - got.size(); }, deadline);
  }
  // Reads while more(what came so far) holds, until the writer ended or the
  // deadline passed; what came.
  QByteArray ReadWhile(const std::function<bool(const QByteArray&)>& more, std::chrono::milliseconds deadline) {
    return Take([&](const QByteArray& got) { return more(got) ? qsizetype{1} << 16 : 0; }, deadline);
  }
  // The bytes written and not read yet.
  qsizetype Waiting() const {
    int bytes = 0;
    return ::ioctl(read_, FIONREAD, &bytes) == 0 ? bytes : 0;
  }
  // The writer has written all the target holds, and waits for this to read
  // on (asked once a few bytes were read): a pipe holds all it can but a
  // page (a short write keeps its page part empty, and the page read from
  // stays taken); a terminal holds what was written, as much as its line
  // passes on.
  bool WriterWaits() const {
    if (capacity_ > 0) return Waiting() + taken_ >= capacity_ - kPage;
    return Waiting() > 0;
  }

private:
  TStreamReader() = default;
  static constexpr qsizetype kPage = 4096;

  // Reads as long as wanted(what came so far) gives more than 0 bytes to read
  // at most, until the writer ended or the deadline passed.
  QByteArray Take(const std::function<qsizetype(const QByteArray&)>& wanted, std::chrono::milliseconds deadline) {
    QByteArray got;
    const auto until = std::chrono::steady_clock::now() + deadline;
    char buffer[1 << 16];
    for (qsizetype want = wanted(got); want > 0 && std::chrono::steady_clock::now() < until; want = wanted(got)) {
      pollfd ready{read_, POLLIN, 0};
      if (::poll(&ready, 1, 50) <= 0) continue;
      const ssize_t n = ::read(read_, buffer, static_cast<size_t>(std::min<qsizetype>(want, sizeof buffer)));
      if (n > 0) {
        got.append(buffer, n);
        taken_ += n;
        continue;
      }
      // A pipe whose writer is gone reads nothing: it ended. A terminal's
      // far end fails (EIO) once no writer holds it open but this test's.
      if (n == 0 || (errno != EAGAIN && errno != EINTR)) break;
    }
    return got;
  }

  QString name_;
  int read_ = -1;
  int terminal_ = -1;  // a terminal's own device, held open
  qsizetype capacity_ = 0;  // a pipe's
  qsizetype taken_ = 0;
};

}  // namespace stream_reader
