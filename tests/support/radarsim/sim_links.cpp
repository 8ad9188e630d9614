#include "tests/support/radarsim/sim_links.h"

#include "tests/support/patience.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <optional>

namespace radarsim {

namespace {

constexpr int kPollMs = 1;
// A unit holds what it has to send while the program does not read for longer
// than the program itself may: a reader waits in a trace hand-over for a late
// partner up to 10 s. Past this the link counts as stalled and the rest is lost.
constexpr auto kWriteLimit = std::chrono::seconds(15);
// How often a wait for room looks whether the link is being stopped or dropped.
constexpr int kWriteSliceMs = 10;

// Writes all bytes to a non-blocking descriptor, waiting at most kWriteLimit for
// room; false when the peer is gone or stalled, or once cancelled() holds.
bool WriteDescriptor(int fd, const TBytes& bytes, bool socket, const std::function<bool()>& cancelled) {
  const auto deadline = TSimClock::now() + kWriteLimit;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = socket ? ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT)
                             : ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    pollfd p{fd, POLLOUT, 0};
    while (::poll(&p, 1, kWriteSliceMs) == 0) {
      if (cancelled() || TSimClock::now() >= deadline) return false;
    }
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
  }
  return true;
}

// Waits (bounded) for the link's thread to carry a request out.
template <typename TDone>
void WaitForFlag(TDone done) {
  const auto deadline = TSimClock::now() + kPatience;
  while (!done() && TSimClock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

template <typename TWrite>
void WriteChunks(std::vector<TOutChunk> chunks, const std::stop_token& stop, TWrite write) {
  for (const TOutChunk& chunk : chunks) {
    if (stop.stop_requested() || !write(chunk.Bytes)) return;
    if (chunk.PauseAfterMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(chunk.PauseAfterMs));
  }
}

}  // namespace

TBytes WithListeningAddress(const TBytes& reply, uint16_t port) {
  // The reply is a list of (tag, length, value) elements.
  TBytes kept;
  bool named = false;
  for (size_t i = 0; i + 1 < reply.size();) {
    const size_t end = std::min(reply.size(), i + 2 + reply[i + 1]);
    if (reply[i] == 13) named = true;
    if (reply[i] != 16) kept.insert(kept.end(), reply.begin() + static_cast<std::ptrdiff_t>(i),
                                    reply.begin() + static_cast<std::ptrdiff_t>(end));
    i = end;
  }
  if (named) return reply;
  const TBytes address = {13, 4, 127, 0, 0, 1, 16, 2, static_cast<uint8_t>(port >> 8), static_cast<uint8_t>(port)};
  kept.insert(kept.end(), address.begin(), address.end());
  return kept;
}

// ---- Pseudo-terminal ------------------------------------------------------------------

TPtyRadarSim::TPtyRadarSim(TSimConfig config) : engine_(std::move(config)) {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master_ < 0) return;
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    ::close(master_);
    master_ = -1;
    return;
  }
  char name[128] = {};
  if (::ptsname_r(master_, name, sizeof(name)) != 0) {
    ::close(master_);
    master_ = -1;
    return;
  }
  slavePath_ = name;
  slaveHold_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  // Raw from the start: no echo of what the program writes before it sets its line.
  termios tio{};
  if (slaveHold_ >= 0 && ::tcgetattr(slaveHold_, &tio) == 0) {
    ::cfmakeraw(&tio);
    ::tcsetattr(slaveHold_, TCSANOW, &tio);
  }
  thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

TPtyRadarSim::~TPtyRadarSim() {
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
  if (master_ >= 0) ::close(master_);
  if (slaveHold_ >= 0) ::close(slaveHold_);
}

void TPtyRadarSim::Drop() {
  dropRequested_ = true;
  // The thread closes the descriptors; wait until it did so the caller sees the hang-up.
  WaitForFlag([this] { return !dropRequested_; });
}

bool TPtyRadarSim::WriteAll(const TBytes& bytes, const std::stop_token& stop) {
  return WriteDescriptor(master_, bytes, false, [&] { return stop.stop_requested() || dropRequested_; });
}

void TPtyRadarSim::Run(std::stop_token stop) {
  uint8_t buffer[4096];
  while (!stop.stop_requested()) {
    if (dropRequested_) {
      ::close(master_);
      master_ = -1;
      if (slaveHold_ >= 0) ::close(slaveHold_);
      slaveHold_ = -1;
      dropRequested_ = false;
      return;
    }
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, kPollMs) > 0 && (p.revents & POLLIN)) {
      const ssize_t n = ::read(master_, buffer, sizeof(buffer));
      if (n > 0) engine_.OnReceived(std::span(buffer, static_cast<size_t>(n)));
    }
    WriteChunks(engine_.TakeOutput(TSimClock::now()), stop, [&](const TBytes& b) { return WriteAll(b, stop); });
  }
}

// ---- TCP ------------------------------------------------------------------------------------

TTcpRadarSim::TTcpRadarSim(TSimConfig config, TBytes greeting)
    : engine_(std::move(config)), greeting_(std::move(greeting)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener_ < 0) return;
  const int on = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof(address);
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(listener_, 4) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(listener_);
    listener_ = -1;
    return;
  }
  port_ = ntohs(address.sin_port);
  engine_.Configure([this](TSimConfig& c) { c.WifiSettings = WithListeningAddress(c.WifiSettings, port_); });
  thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

TTcpRadarSim::~TTcpRadarSim() {
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
  CloseClient(false);
  if (listener_ >= 0) ::close(listener_);
}

void TTcpRadarSim::SetGreeting(TBytes greeting) {
  std::lock_guard guard(greetingLock_);
  greeting_ = std::move(greeting);
}

void TTcpRadarSim::Drop(bool reset) {
  dropRequested_ = reset ? 2 : 1;
  WaitForFlag([this] { return dropRequested_ == 0; });
}

void TTcpRadarSim::CloseClient(bool reset) {
  const int fd = client_.exchange(-1);
  if (fd < 0) return;
  if (reset) {
    // What went out reaches the program's end first (a link breaks after what
    // it carried); only what was never sent is lost.
    const auto deadline = TSimClock::now() + kPatience;
    int unsent = 0;
    while (::ioctl(fd, SIOCOUTQ, &unsent) == 0 && unsent > 0 && TSimClock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    // A zero linger time makes close send RST instead of FIN.
    const linger l{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
  } else {
    ::shutdown(fd, SHUT_RDWR);
  }
  ::close(fd);
}

bool TTcpRadarSim::SendAll(const TBytes& bytes, const std::stop_token& stop) {
  const int fd = client_;
  // An orderly drop sends what is due first: only the end of the link cancels.
  return fd >= 0 && WriteDescriptor(fd, bytes, true, [&] { return stop.stop_requested(); });
}

void TTcpRadarSim::Run(std::stop_token stop) {
  uint8_t buffer[4096];
  // Set while an orderly close waits for the program's end of the stream.
  std::optional<TSimClock::time_point> closingSince;
  while (!stop.stop_requested()) {
    // A command the unit cuts the link on drops it as an orderly close, or a reset.
    if (engine_.TakeLinkCut() && client_ >= 0) dropRequested_ = engine_.Config().CutsWithReset ? 2 : 1;
    if (const int drop = dropRequested_.load()) {
      // An orderly close sends what the unit had put out first, then its end
      // of the stream, and goes on reading until the program closes too: a
      // socket closed with unread input (the program's acknowledgements)
      // would reset the connection and throw away what is still on its way.
      // A reset loses it.
      if (drop == 1 && client_ >= 0) {
        WriteChunks(engine_.TakeOutput(TSimClock::now()), stop, [&](const TBytes& b) { return SendAll(b, stop); });
        ::shutdown(client_, SHUT_WR);
        closingSince = TSimClock::now();
      } else {
        CloseClient(true);
        closingSince.reset();
      }
      dropRequested_ = 0;
    }
    if (closingSince && client_ >= 0) {
      pollfd p{client_, POLLIN, 0};
      bool ended = *closingSince + kPatience < TSimClock::now();
      if (::poll(&p, 1, kPollMs) > 0) {
        const ssize_t n = ::recv(client_, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (n > 0) engine_.OnReceived(std::span(buffer, static_cast<size_t>(n)));
        ended = ended || n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
      }
      if (ended) {
        CloseClient(false);
        closingSince.reset();
      }
      // Nothing goes out after the end of the stream.
      (void)engine_.TakeOutput(TSimClock::now(), false);
      continue;
    }
    if (client_ < 0) {
      pollfd p{listener_, POLLIN, 0};
      // A unit out of reach leaves a connection waiting (unanswered, the caller
      // gives up) until it is back.
      if (!engine_.Reachable()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
      } else if (::poll(&p, 1, kPollMs) > 0) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
          client_ = fd;
          ++connections_;
          TBytes greeting;
          {
            std::lock_guard guard(greetingLock_);
            greeting = greeting_;
          }
          if (!greeting.empty()) SendAll(greeting, stop);
        }
      }
      // Without a client the unit's output is lost, as on a real link.
      (void)engine_.TakeOutput(TSimClock::now(), false);
      continue;
    }
    pollfd p{client_, POLLIN, 0};
    if (::poll(&p, 1, kPollMs) > 0) {
      const ssize_t n = ::recv(client_, buffer, sizeof(buffer), MSG_DONTWAIT);
      if (n > 0) {
        engine_.OnReceived(std::span(buffer, static_cast<size_t>(n)));
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        CloseClient(false);  // the program closed the connection
        continue;
      }
    }
    WriteChunks(engine_.TakeOutput(TSimClock::now()), stop, [&](const TBytes& b) { return SendAll(b, stop); });
  }
}

}  // namespace radarsim
