#pragma once
// TWorkerPool: runs one block of independent work items (traces) on several
// threads, each taking a contiguous part, and waits for all of them. The caller
// runs the first part itself. Kernels given to it read shared data and write only
// their own part, so the result is the same for any number of threads.
//
// The pool has one thread per processor, at most 16; tests set the count. A run
// takes no more of them than it has blocks of a useful size (worker_count.h):
// the caller says how many items make one. Run is called from one thread at a
// time (the user-interface thread); an exception thrown by a part is rethrown
// by Run after all parts ended.

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TWorkerPool {
public:
  static constexpr int MaxThreads = 16;
  static TWorkerPool& Instance();

  explicit TWorkerPool(int threads);
  ~TWorkerPool();
  TWorkerPool(const TWorkerPool&) = delete;
  TWorkerPool& operator=(const TWorkerPool&) = delete;

  int ThreadCount() const { return threadCount_; }
  // 1..16; 0 (or less) means the number of processors, at most 16.
  void SetThreadCount(int threads);

  // Calls part(first, end) on contiguous, ordered parts covering [first, end),
  // each of at least minPerWorker items unless the whole range is shorter.
  void Run(int64_t first, int64_t end, int64_t minPerWorker, const std::function<void(int64_t, int64_t)>& part);
  // Calls part(a, b) on consecutive pieces of at most `chunk` items covering
  // [first, end), every thread taking the next piece whenever it is done with its
  // last: a thread held up by the rest of the machine delays nobody. A piece is
  // the block of useful size: no more threads take part than there are pieces.
  // For items that are independent of each other, as Run's.
  void RunChunked(int64_t first, int64_t end, int64_t chunk, const std::function<void(int64_t, int64_t)>& part);
  // The threads the last Run or RunChunked used, the caller included (0 before
  // the first, or after an empty range).
  int LastWorkers() const { return lastWorkers_; }

private:
  void Start(int threads);
  void Stop();
  void Worker(int index, uint64_t seen);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<std::thread> threads_;
  int threadCount_ = 1;
  int lastWorkers_ = 0;
  uint64_t generation_ = 0;
  bool stopping_ = false;
  int pending_ = 0;
  // The job of the current generation.
  const std::function<void(int64_t, int64_t)>* job_ = nullptr;
  std::vector<std::pair<int64_t, int64_t>> parts_;
  std::exception_ptr error_;
};

// The one way a tool runs traces [0, traces) on the worker pool: in rounds of
// `round` traces, each round handed out in pieces of at most `chunk` traces from
// a shared counter (a thread held up by the machine's load delays one piece, not
// the round), then between(done) on the calling thread with the traces done so
// far; false from it ends the run. Gives the traces done: all of them, or those
// of the rounds before the stop. Parts must be independent of each other (each
// writes only its own traces), so the result is the same for any thread count.
int64_t RunTraceRounds(int64_t traces, int64_t chunk, int64_t round, const std::function<void(int64_t, int64_t)>& part,
                       const std::function<bool(int64_t)>& between);
// Whole traces of longTrace samples in `bytes` bytes (at least 1).
int64_t TracesInBytes(int64_t bytes, int longTrace);
// Samples of simple per-sample work (a few operations each) worth a worker.
constexpr int64_t WorkerBlockSamples = 64 * 1024;
// Traces of longTrace samples worth a worker for such work (at least 1).
int64_t TracesPerWorker(int longTrace);
