#include "platform/ui/termination_signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace {

int gPipe[2] = {-1, -1};
// The signals that end the program with its work kept: a shutdown or logout
// (SIGTERM), Ctrl+C (SIGINT), Ctrl+\ (SIGQUIT, whose default would end the
// program at once with a core), and a closing terminal or a dropped remote
// session (SIGHUP).
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGQUIT, SIGHUP};
struct sigaction gOld[std::size(kSignals)];
// Signals whose default would end the program in the middle of a write,
// losing every window's work: a write past the process's file-size limit
// (RLIMIT_FSIZE, SIGXFSZ), and a line to a standard error or output that is
// a pipe nobody reads any more (SIGPIPE; its reader, a logger or a terminal's
// pager, may have ended with the session that sent SIGHUP). Ignored, the
// write fails (EFBIG, EPIPE): a save is told and kept as any failed save is,
// and a line nobody can read is dropped.
constexpr int kIgnored[] = {SIGXFSZ, SIGPIPE};
struct sigaction gOldIgnored[std::size(kIgnored)];

void OnSignal(int) {
  const int saved = errno;
  const char byte = 1;
  // A full pipe already holds a wake-up; the byte may be dropped.
  [[maybe_unused]] ssize_t written = write(gPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

TTerminationSignals::TTerminationSignals(std::function<void()> onSignal) : onSignal_(std::move(onSignal)) {
  if (gPipe[0] >= 0) throw std::logic_error("termination signals are already handled");
  if (pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot create the signal pipe");
  notifier_ = std::make_unique<QSocketNotifier>(gPipe[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { Drain(); });

  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &gOld[i]);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (size_t i = 0; i < std::size(kIgnored); ++i) sigaction(kIgnored[i], &ignore, &gOldIgnored[i]);
}

TTerminationSignals::~TTerminationSignals() {
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &gOld[i], nullptr);
  for (size_t i = 0; i < std::size(kIgnored); ++i) sigaction(kIgnored[i], &gOldIgnored[i], nullptr);
  notifier_.reset();
  close(gPipe[0]);
  close(gPipe[1]);
  gPipe[0] = gPipe[1] = -1;
}

void TTerminationSignals::Drain() {
  char buffer[64];
  bool signalled = false;
  while (read(gPipe[0], buffer, sizeof buffer) > 0) signalled = true;
  if (signalled && onSignal_) onSignal_();
}
