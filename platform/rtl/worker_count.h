#pragma once
// How many threads a piece of parallel work is worth. Waking a worker and
// waiting for it costs tens of microseconds, far more on a machine busy with
// other work; a worker with less than a block of useful size to do before it
// next meets the others makes the whole job slower. So a job takes no more
// workers than it has such blocks, and a small job runs on its caller alone.
// The work's split never changes its result, only who computes which part.

#include <algorithm>
#include <cstdint>

// Workers for `work` units when each should have at least `minPerWorker` units:
// work / minPerWorker, between 1 and maxWorkers.
constexpr int WorkersFor(int64_t work, int64_t minPerWorker, int maxWorkers) {
  const int64_t blocks = work / std::max<int64_t>(minPerWorker, 1);
  return static_cast<int>(std::clamp<int64_t>(blocks, 1, std::max(maxWorkers, 1)));
}
