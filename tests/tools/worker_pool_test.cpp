// The worker pool: ordered contiguous parts over the whole range, any thread
// count, and errors from a part.

#include "tools/worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(WorkerPool, PartsCoverTheRangeInOrderForAnyThreadCount) {
  for (int threads : {1, 2, 3, 8, 16, 40}) {
    SCOPED_TRACE(threads);
    TWorkerPool pool(threads);
    EXPECT_EQ(pool.ThreadCount(), std::min(threads, 16));
    for (int64_t count : {int64_t{1}, int64_t{5}, int64_t{1000}}) {
      std::mutex m;
      std::vector<std::pair<int64_t, int64_t>> parts;
      std::vector<int> hits(static_cast<size_t>(count), 0);
      pool.Run(10, 10 + count, 1, [&](int64_t a, int64_t b) {
        for (int64_t i = a; i < b; ++i) ++hits[static_cast<size_t>(i - 10)];
        std::lock_guard lock(m);
        parts.push_back({a, b});
      });
      EXPECT_EQ(hits, std::vector<int>(static_cast<size_t>(count), 1));
      std::sort(parts.begin(), parts.end());
      EXPECT_EQ(parts.size(), static_cast<size_t>(std::min<int64_t>(count, pool.ThreadCount())));
      for (size_t i = 1; i < parts.size(); ++i) EXPECT_EQ(parts[i].first, parts[i - 1].second);
      for (const auto& [a, b] : parts) EXPECT_LE(b - a, parts.front().second - parts.front().first);
    }
  }
}

// Pieces of at most `chunk` items, aligned on the chunk from the first item, each
// taken once, whatever the thread count; a held-up thread leaves its share to the
// others.
TEST(WorkerPool, ChunkedPiecesCoverTheRangeOnce) {
  for (int threads : {1, 3, 8}) {
    TWorkerPool pool(threads);
    for (int64_t chunk : {int64_t{0}, int64_t{1}, int64_t{4}, int64_t{1000}}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, chunk " << chunk);
      std::mutex m;
      std::vector<std::pair<int64_t, int64_t>> pieces;
      std::vector<int> hits(101, 0);
      pool.RunChunked(5, 106, chunk, [&](int64_t a, int64_t b) {
        for (int64_t i = a; i < b; ++i) ++hits[static_cast<size_t>(i - 5)];
        std::lock_guard lock(m);
        pieces.push_back({a, b});
      });
      EXPECT_EQ(hits, std::vector<int>(101, 1));
      const int64_t step = std::max<int64_t>(chunk, 1);
      for (const auto& [a, b] : pieces) {
        EXPECT_EQ((a - 5) % step, 0);
        EXPECT_EQ(b, std::min<int64_t>(106, a + step));
      }
    }
  }
  TWorkerPool pool(2);
  int calls = 0;
  pool.RunChunked(3, 3, 1, [&](int64_t, int64_t) { ++calls; });
  EXPECT_EQ(calls, 0);
}

// A run takes no more threads than it has blocks of the size its caller names:
// a small job stays on the calling thread, and every part is a whole block.
TEST(WorkerPool, ARunTakesNoMoreThreadsThanItHasUsefulBlocks) {
  TWorkerPool pool(8);
  EXPECT_EQ(pool.LastWorkers(), 0);
  struct Case {
    int64_t count, minPerWorker;
    int workers;
  };
  for (const Case& c : {Case{100, 1, 8}, Case{100, 30, 3}, Case{100, 100, 1}, Case{100, 1000, 1},
                        Case{200, TracesPerWorker(1024), 3}, Case{30000, TracesPerWorker(1024), 8}}) {
    SCOPED_TRACE(testing::Message() << c.count << " items, " << c.minPerWorker << " a worker");
    std::mutex m;
    std::vector<std::pair<int64_t, int64_t>> parts;
    std::set<std::thread::id> threads;
    pool.Run(0, c.count, c.minPerWorker, [&](int64_t a, int64_t b) {
      std::lock_guard lock(m);
      parts.push_back({a, b});
      threads.insert(std::this_thread::get_id());
    });
    EXPECT_EQ(pool.LastWorkers(), c.workers);
    EXPECT_EQ(parts.size(), static_cast<size_t>(c.workers));
    EXPECT_EQ(threads.size(), static_cast<size_t>(c.workers));
    for (const auto& [a, b] : parts) EXPECT_GE(b - a, std::min(c.count, c.minPerWorker));
    if (c.workers == 1) {
      EXPECT_EQ(*threads.begin(), std::this_thread::get_id());
    }
  }
  // Chunked: one thread per piece at most.
  for (const auto& [chunk, workers] :
       {std::pair{int64_t{40}, 3}, std::pair{int64_t{1000}, 1}, std::pair{int64_t{1}, 8}}) {
    pool.RunChunked(0, 100, chunk, [](int64_t, int64_t) {});
    EXPECT_EQ(pool.LastWorkers(), workers) << chunk;
  }
  pool.Run(5, 5, 1, [](int64_t, int64_t) {});
  EXPECT_EQ(pool.LastWorkers(), 0);
}

TEST(WorkerPool, AnErrorInAPartReachesTheCallerAndThePoolGoesOn) {
  TWorkerPool pool(4);
  EXPECT_THROW(pool.Run(0, 100, 1,
                        [](int64_t a, int64_t) {
                          if (a > 0) throw std::runtime_error("part");
                        }),
               std::runtime_error);
  int64_t total = 0;
  std::mutex m;
  pool.Run(0, 100, 1, [&](int64_t a, int64_t b) {
    std::lock_guard lock(m);
    total += b - a;
  });
  EXPECT_EQ(total, 100);
  pool.SetThreadCount(0);
  EXPECT_GE(pool.ThreadCount(), 1);
  EXPECT_LE(pool.ThreadCount(), 16);
}

}  // namespace

// Right after the thread count changes, every new worker must wait for the next
// run: none may count itself done for a run it did not do, so when Run returns
// every part has finished.
TEST(WorkerPool, RunsRightAfterAThreadCountChangeWaitForEveryPart) {
  TWorkerPool& pool = TWorkerPool::Instance();
  const int old = pool.ThreadCount();
  for (int round = 0; round < 3000; ++round) {
    pool.SetThreadCount(round % 2 == 0 ? 3 : 8);
    std::vector<std::atomic<int>> done(64);
    pool.Run(0, 64, 1, [&](int64_t a, int64_t b) {
      for (int64_t i = a; i < b; ++i) {
        // Long enough that a part still working when Run returns is seen.
        volatile int spin = 0;
        while (spin < 2000) spin = spin + 1;
        done[static_cast<size_t>(i)].fetch_add(1);
      }
    });
    for (int i = 0; i < 64; ++i) ASSERT_EQ(done[static_cast<size_t>(i)].load(), 1) << "round " << round << ", item " << i;
  }
  pool.SetThreadCount(old);
}
