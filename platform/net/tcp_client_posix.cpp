// TCP clients on POSIX sockets: non-blocking descriptors, every wait through poll.

#include "platform/net/tcp_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

namespace {

using TClock = std::chrono::steady_clock;

// Milliseconds until the deadline, as poll takes them. A passed deadline gives 0, since poll would
// take a negative time as a wait without end. Fractions are cut off: 0.7 ms left counts as 0. The
// upper clamp keeps the value within int.
int MsLeft(TClock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
  return static_cast<int>(std::clamp<int64_t>(left, 0, 1 << 30));
}

struct TAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;
};

// Tries IPv4 first, then IPv6, on the same storage. The family set here later chooses the socket's
// type in ConnectTcpClient, and length is that of the family's own structure, as connect expects.
std::optional<TAddress> NumericAddress(const QString& host, uint16_t port) {
  const QByteArray text = (host == QStringLiteral("localhost") ? QStringLiteral("127.0.0.1") : host).toLatin1();
  TAddress a;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&a.storage);
  if (inet_pton(AF_INET, text.constData(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    a.length = sizeof(sockaddr_in);
    return a;
  }
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&a.storage);
  if (inet_pton(AF_INET6, text.constData(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    a.length = sizeof(sockaddr_in6);
    return a;
  }
  return std::nullopt;
}

// 1 ready, 0 time ran out, -errno on failure.
int WaitFor(int fd, short events, int timeoutMs, short& revents) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, timeoutMs);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -errno;
    // May hold POLLERR or POLLHUP as well as the event asked for. Callers do not look at it: they
    // repeat recv or send, or ask SocketError, and learn the outcome there.
    revents = p.revents;
    return r;
  }
}

int SocketError(int fd) {
  int error = 0;
  socklen_t length = sizeof(error);
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
  return error;
}

// Owns the descriptor from construction on; fd_ is -1 once closed. Receive and Send try the socket
// first and poll only when it would block, so a time-out of 0 still moves what is possible now.
class TPosixTcpClient final : public TTcpClient {
public:
  TPosixTcpClient(int fd, QString host, uint16_t port) : fd_(fd), host_(std::move(host)), port_(port) {}
  ~TPosixTcpClient() override {
    // The owner is destroying the connection, so the callback must not run from here; only an
    // explicit Disconnect reports.
    OnDisconnect = nullptr;
    Disconnect();
  }

  bool Connected() const override { return fd_ >= 0; }
  QString RemoteHost() const override { return host_; }
  uint16_t RemotePort() const override { return port_; }

  TNetTransfer Receive(void* buffer, size_t size, int timeoutMs) override {
    if (fd_ < 0) return {nsError, 0, ENOTCONN};
    // A recv of 0 bytes may return 0, which would read below as the peer having closed.
    if (size == 0) return {nsTimeout, 0, 0};
    const TClock::time_point deadline = TClock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
      const ssize_t n = ::recv(fd_, buffer, size, MSG_DONTWAIT);
      if (n > 0) return {nsOk, static_cast<size_t>(n), 0};
      if (n == 0) return {nsClosed, 0, 0};
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return {nsError, 0, errno};
      const int wait = MsLeft(deadline);
      if (wait == 0) return {nsTimeout, 0, 0};
      short revents = 0;
      const int r = WaitFor(fd_, POLLIN, wait, revents);
      if (r < 0) return {nsError, 0, -r};
      if (r == 0) return {nsTimeout, 0, 0};
    }
  }

  TNetTransfer ReceiveAll(void* buffer, size_t size, int timeoutMs) override {
    const TClock::time_point deadline = TClock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    auto* bytes = static_cast<uint8_t*>(buffer);
    size_t got = 0;
    while (got < size) {
      // All parts share one deadline, so a slow trickle of bytes cannot stretch the wait. With 10
      // bytes wanted and 4 arrived in time, the result is nsTimeout with Count 4; those 4 are
      // already in the buffer and gone from the socket.
      const TNetTransfer part = Receive(bytes + got, size - got, MsLeft(deadline));
      if (part.Status != nsOk) return {part.Status, got, part.Error};
      got += part.Count;
    }
    return {nsOk, got, 0};
  }

  TNetTransfer Send(const void* buffer, size_t size, int timeoutMs) override {
    if (fd_ < 0) return {nsError, 0, ENOTCONN};
    const TClock::time_point deadline = TClock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    size_t sent = 0;
    while (sent < size) {
      // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of a SIGPIPE that would end
      // the process.
      const ssize_t n = ::send(fd_, bytes + sent, size - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) {
        sent += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        // Bytes already taken are reported as nsOk with their count, so the caller knows where to
        // go on; the error is returned only when nothing was sent.
        if (sent > 0) break;
        return {nsError, 0, errno};
      }
      const int wait = MsLeft(deadline);
      if (wait == 0) break;
      short revents = 0;
      const int r = WaitFor(fd_, POLLOUT, wait, revents);
      if (r <= 0) break;
    }
    // nsOk can mean a partial send: with 100 bytes given and 60 taken before the time ran out,
    // Count is 60. The caller must compare Count with size.
    return {sent > 0 ? nsOk : nsTimeout, sent, 0};
  }

  void Disconnect() override {
    if (fd_ < 0) return;
    ::close(fd_);
    // Cleared before the callback, which thus sees Connected() false and may call Disconnect again
    // without a second close or an endless recursion.
    fd_ = -1;
    if (OnDisconnect) OnDisconnect();
  }

private:
  int fd_;
  const QString host_;
  const uint16_t port_;
};

}  // namespace

QString NetErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

std::unique_ptr<TTcpClient> ConnectTcpClient(const QString& host, uint16_t port, int timeoutMs, int* error) {
  auto fail = [error](int code) -> std::unique_ptr<TTcpClient> {
    if (error) *error = code;
    return nullptr;
  };
  // Parsed before the guard is asked, so a name other than localhost gives EINVAL whether the
  // guard is on or not.
  const std::optional<TAddress> address = NumericAddress(host, port);
  if (!address) return fail(EINVAL);
  if (!OutgoingConnectionAllowed("TCP", host, port)) return fail(EACCES);
  const int fd = ::socket(address->storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(errno);
  // Small packets (commands, acknowledgements) go out at once.
  const int on = 1;
  (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address->storage), address->length) != 0) {
    if (errno != EINPROGRESS) {
      // Saved first, since close may change errno.
      const int code = errno;
      ::close(fd);
      return fail(code);
    }
    short revents = 0;
    const int r = WaitFor(fd, POLLOUT, std::max(timeoutMs, 0), revents);
    // A socket becomes writable when the connect fails too, so readiness alone proves nothing; the
    // pending socket error tells a connection (0) from a failure such as ECONNREFUSED.
    const int code = r < 0 ? -r : r == 0 ? ETIMEDOUT : SocketError(fd);
    if (code != 0) {
      ::close(fd);
      return fail(code);
    }
  }
  if (error) *error = 0;
  return std::make_unique<TPosixTcpClient>(fd, host, port);
}
