#pragma once
// A named pipe for the tests of readers that must refuse it, and a guard that
// keeps such a test from hanging when a reader does wait on it: past the
// deadline the guard opens the pipe's other end again and again (and closes it
// at once), which ends any open() or read() waiting on the pipe. The test then
// fails on Released() instead of waiting for ever.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fifo_release {

// A named pipe at path; false when it could not be made.
inline bool MakeFifo(const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0; }

class TFifoRelease {
public:
  TFifoRelease(const QString& path, std::chrono::seconds deadline)
      : path_(QFile::encodeName(path)), thread_([this, deadline] { Watch(deadline); }) {}
  ~TFifoRelease() { Done(); }
  TFifoRelease(const TFifoRelease&) = delete;
  TFifoRelease& operator=(const TFifoRelease&) = delete;

  // The work under test has ended: the guard stops.
  void Done() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  // The deadline passed before Done: something waited on the pipe.
  bool Released() const { return released_; }

private:
  void Watch(std::chrono::seconds deadline) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wake_.wait_for(lock, deadline, [this] { return done_; })) return;
    released_ = true;
    while (!done_) {
      // Read and write at once: never waits, and counts as a writer for a
      // reader held in open() and as a reader for a writer held there.
      const int fd = ::open(path_.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ::close(fd);  // the last writer gone: a waiting read ends
        lock.lock();
      }
      wake_.wait_for(lock, std::chrono::milliseconds(200), [this] { return done_; });
    }
  }

  QByteArray path_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::atomic<bool> released_{false};
  std::thread thread_;
};

}  // namespace fifo_release
