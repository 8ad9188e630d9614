/*
 * Splits an index range over a set of waiting threads and blocks the caller until the range is
 * done. Run publishes the parts, the job pointer and a new generation_ under mutex_; each worker
 * copies its part, works unlocked, then lowers pending_, and the last one wakes Run. RunChunked
 * builds on Run with a shared counter, and RunTraceRounds on RunChunked with the shared pool.
 * Changing the thread count joins the old threads first, so it must not overlap a run.
 */
#include "tools/worker_pool.h"

#include "platform/rtl/worker_count.h"

#include <algorithm>
#include <atomic>

namespace {
int ClampThreads(int threads) {
  // hardware_concurrency may give 0 when the count is unknown; the clamp then makes it 1.
  if (threads <= 0) threads = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(threads, 1, TWorkerPool::MaxThreads);
}
}  // namespace

TWorkerPool& TWorkerPool::Instance() {
  static TWorkerPool pool(0);
  return pool;
}

TWorkerPool::TWorkerPool(int threads) { Start(ClampThreads(threads)); }

TWorkerPool::~TWorkerPool() { Stop(); }

void TWorkerPool::SetThreadCount(int threads) {
  threads = ClampThreads(threads);
  if (threads == threadCount_) return;
  Stop();
  Start(threads);
}

void TWorkerPool::Start(int threads) {
  threadCount_ = threads;
  stopping_ = false;
  parts_.assign(static_cast<size_t>(threads), {0, 0});
  // A new worker has seen every earlier run: it must wait for the next one, not
  // take the last generation for a new run (it would count itself done for a
  // run it never did, and Run could return while a part is still working).
  const uint64_t seen = generation_;
  // Index 0 is the thread that calls Run, so a count of 4 starts three threads.
  for (int i = 1; i < threads; ++i) threads_.emplace_back([this, i, seen] { Worker(i, seen); });
}

void TWorkerPool::Stop() {
  {
    // Set under the mutex, or a worker between testing its condition and falling asleep could miss
    // the wake-up and join would hang.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
  threads_.clear();
}

void TWorkerPool::Worker(int index, uint64_t seen) {
  for (;;) {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
    if (stopping_) return;
    seen = generation_;
    const auto [first, end] = parts_[static_cast<size_t>(index)];
    const auto* job = job_;
    lock.unlock();
    std::exception_ptr error;
    if (first < end) {
      try {
        (*job)(first, end);
      } catch (...) {
        error = std::current_exception();
      }
    }
    lock.lock();
    if (error && !error_) error_ = error;
    // Workers with an empty part count down too, since pending_ starts at every worker, not just
    // the used ones.
    if (--pending_ == 0) done_.notify_one();
  }
}

void TWorkerPool::Run(int64_t first, int64_t end, int64_t minPerWorker,
                      const std::function<void(int64_t, int64_t)>& part) {
  lastWorkers_ = 0;
  if (first >= end) return;
  const int64_t count = end - first;
  const int used = WorkersFor(count, minPerWorker, threadCount_);
  lastWorkers_ = used;
  if (used <= 1) {
    part(first, end);
    return;
  }
  // Parts differ by at most one item; the leading parts take the extra ones.
  const int64_t base = count / used;
  // 10 items for 4 threads: base 2, extra 2, so the parts hold 3, 3, 2 and 2.
  const int64_t extra = count % used;
  std::pair<int64_t, int64_t> own;
  {
    std::lock_guard lock(mutex_);
    int64_t at = first;
    for (int i = 0; i < threadCount_; ++i) {
      const int64_t size = i < used ? base + (i < extra ? 1 : 0) : 0;
      parts_[static_cast<size_t>(i)] = {at, at + size};
      at += size;
    }
    own = parts_[0];
    job_ = &part;
    error_ = nullptr;
    pending_ = threadCount_ - 1;
    ++generation_;
  }
  wake_.notify_all();
  std::exception_ptr error;
  try {
    part(own.first, own.second);
  } catch (...) {
    error = std::current_exception();
  }
  std::unique_lock lock(mutex_);
  // Needed even when the caller's own part threw: workers still use part through job_, and it may
  // die once Run returns.
  done_.wait(lock, [&] { return pending_ == 0; });
  job_ = nullptr;
  // The caller's own exception wins; otherwise the first one a worker stored.
  if (!error) error = error_;
  error_ = nullptr;
  lock.unlock();
  if (error) std::rethrow_exception(error);
}

void TWorkerPool::RunChunked(int64_t first, int64_t end, int64_t chunk,
                             const std::function<void(int64_t, int64_t)>& part) {
  if (first >= end) {
    lastWorkers_ = 0;
    return;
  }
  chunk = std::max<int64_t>(chunk, 1);
  std::atomic<int64_t> next{first};
  const int64_t pieces = (end - first + chunk - 1) / chunk;
  // The range given to Run only counts threads; the items come from next. If a part throws, that
  // thread takes no more pieces while the others carry on.
  Run(0, std::min<int64_t>(threadCount_, pieces), 1, [&](int64_t, int64_t) {
    for (;;) {
      const int64_t a = next.fetch_add(chunk);
      if (a >= end) return;
      part(a, std::min(end, a + chunk));
    }
  });
}

int64_t RunTraceRounds(int64_t traces, int64_t chunk, int64_t round, const std::function<void(int64_t, int64_t)>& part,
                       const std::function<bool(int64_t)>& between) {
  TWorkerPool& pool = TWorkerPool::Instance();
  chunk = std::max<int64_t>(chunk, 1);
  round = std::max<int64_t>(round, 1);
  int64_t done = 0;
  while (done < traces) {
    const int64_t end = std::min(traces, done + round);
    pool.RunChunked(done, end, chunk, part);
    done = end;
    // Also called after the last round, where false changes nothing in the result.
    if (between && !between(done)) break;
  }
  return done;
}

int64_t TracesInBytes(int64_t bytes, int longTrace) {
  // Four bytes a sample: 1,000,000 bytes at 1000 samples a trace give 250 traces.
  return std::max<int64_t>(1, bytes / (std::max<int64_t>(longTrace, 1) * 4));
}

int64_t TracesPerWorker(int longTrace) { return std::max<int64_t>(1, WorkerBlockSamples / std::max(longTrace, 1)); }
