// The server picks its own port (-p 0) and names it in its start line, so no
// other process can take the port between choosing and binding it.

#include "tests/support/ftp_server.h"

#include "platform/net/tcp_client.h"
#include "tests/support/patience.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

// Runs a Python FTP server as a child process and offers loopback sockets for tests of failing
// connections. The constructor prepares the served folder, then Launch spawns the child with its
// output going to a log, reads the port from that log and probes it with a real connection. pid_
// is set only after the probe succeeds, so it tells both Ok() and Stop() whether there is a
// running child. KillAndWait reaps the child on shutdown and on a start that takes too long.
extern char** environ;

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

constexpr char kPython[] = "/usr/bin/python3";
// Python and the library take a moment to start on a loaded machine.
constexpr auto kStartLimit = kPatience;
constexpr auto kStopLimit = 5s;

// A TCP socket bound to 127.0.0.1 and a port (0: any free one); -1 on failure.
int BindLoopback(uint16_t* boundPort) {
  // Close-on-exec keeps the socket out of spawned programs, which would otherwise hold the port
  // after it is closed here.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  // sin_port is 0 from the zeroed struct, so the kernel picks a port; getsockname then overwrites
  // the struct with the one it chose.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    return -1;
  }
  *boundPort = ntohs(address.sin_port);
  return fd;
}

// Waits for the child's end; SIGKILL when it has not ended within the limit.
void KillAndWait(pid_t pid) {
  ::kill(pid, SIGTERM);
  const auto deadline = TClock::now() + kStopLimit;
  int status = 0;
  while (TClock::now() < deadline) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    // waitpid gives 0 while the child still runs. An error other than EINTR means there is nothing
    // left to wait for.
    if (r == pid || (r < 0 && errno != EINTR)) return;
    std::this_thread::sleep_for(10ms);
  }
  ::kill(pid, SIGKILL);
  // SIGKILL cannot be caught, so this wait needs no deadline; it repeats only when a signal
  // interrupts it.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

TFtpTestServer::TFtpTestServer() {
  if (!dir_.isValid()) {
    error_ = QStringLiteral("no temporary folder: ") + dir_.errorString();
    return;
  }
  if (!QDir().mkpath(Root() + QStringLiteral("pub"))) {
    error_ = QStringLiteral("cannot create ") + Root() + QStringLiteral("pub");
    return;
  }
  Launch(0);
}

TFtpTestServer::~TFtpTestServer() { Stop(); }

// A subfolder of the temporary folder, so server.log lies beside the served files and clients do
// not see it.
QString TFtpTestServer::Root() const { return dir_.path() + QStringLiteral("/served/"); }

QByteArray TFtpTestServer::ServerLog() const {
  QFile log(dir_.path() + QStringLiteral("/server.log"));
  return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

bool TFtpTestServer::Put(const QString& relativePath, const QByteArray& bytes) const {
  const QString path = Root() + relativePath;
  if (!QDir().mkpath(QFileInfo(path).path())) return false;
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool TFtpTestServer::Launch(uint16_t port) {
  // These three arrays must outlive posix_spawn, because argv and the file actions point into
  // them.
  const QByteArray logPath = QFile::encodeName(dir_.path() + QStringLiteral("/server.log"));
  const QByteArray root = QFile::encodeName(QDir::cleanPath(Root()));
  const QByteArray portText = QByteArray::number(port);
  std::vector<char*> argv = {const_cast<char*>(kPython), const_cast<char*>("-m"), const_cast<char*>("pyftpdlib"),
                             const_cast<char*>("-i"), const_cast<char*>("127.0.0.1"),
                             const_cast<char*>("-p"), const_cast<char*>(portText.constData()),
                             const_cast<char*>("-d"), const_cast<char*>(root.constData()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Truncating drops any earlier start line, which could name an old port. Descriptor 2 is then
  // duplicated from 1, so both streams share one file offset and do not overwrite each other.
  posix_spawn_file_actions_addopen(&actions, 1, logPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, kPython, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself instead of setting errno.
  if (spawned != 0) {
    error_ = QStringLiteral("cannot start ") + QLatin1String(kPython) + QStringLiteral(": ") + NetErrorText(spawned);
    return false;
  }

  // ">>> starting FTP server on 127.0.0.1:PORT, pid=N <<<" once it listens.
  static const QRegularExpression started(QStringLiteral(R"(starting FTP server on 127\.0\.0\.1:(\d+))"));
  const auto deadline = TClock::now() + kStartLimit;
  while (TClock::now() < deadline) {
    int status = 0;
    // This call also reaps a child that ended early; pid_ stays -1, so Stop() never signals its
    // number.
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      error_ = QStringLiteral("pyftpdlib ended at start: ") + QString::fromUtf8(ServerLog());
      return false;
    }
    if (port_ == 0) {
      const QRegularExpressionMatch m = started.match(QString::fromUtf8(ServerLog()));
      if (m.hasMatch()) port_ = static_cast<uint16_t>(m.captured(1).toUInt());
    }
    if (port_ != 0) {
      int error = 0;
      if (std::unique_ptr<TTcpClient> probe = ConnectTcpClient(Host(), port_, 500, &error)) {
        probe->Disconnect();
        pid_ = pid;
        return true;
      }
    }
    std::this_thread::sleep_for(20ms);
  }
  // Ending the child first lets the log quoted below include its last output.
  KillAndWait(pid);
  port_ = 0;
  error_ = QStringLiteral("pyftpdlib did not accept connections in time: ") + QString::fromUtf8(ServerLog());
  return false;
}

void TFtpTestServer::Stop() {
  // The check matters: kill with pid -1 would signal every process this user may signal.
  if (pid_ > 0) KillAndWait(pid_);
  pid_ = -1;
}

uint16_t UnusedLoopbackPort() {
  uint16_t port = 0;
  const int fd = BindLoopback(&port);
  if (fd < 0) return 0;
  ::close(fd);  // bound but never listening: closing leaves nothing behind
  return port;
}

TSilentTcpListener::TSilentTcpListener() {
  fd_ = BindLoopback(&port_);
  if (fd_ >= 0 && ::listen(fd_, 8) != 0) {
    ::close(fd_);
    // Makes Ok() false and keeps the destructor from closing the descriptor a second time.
    fd_ = -1;
  }
}

TSilentTcpListener::~TSilentTcpListener() {
  if (fd_ >= 0) ::close(fd_);
}
