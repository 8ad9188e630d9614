/*
 * Sizes a parallel job by its amount of work, its caller's maximum and one process-wide atomic
 * limit.
 */
#include "platform/rtl/worker_count.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace {
std::atomic<int>& WorkerLimitSetting() {
  static std::atomic<int> limit{0};
  return limit;
}
}  // namespace

int WorkerLimit() {
  const int limit = WorkerLimitSetting().load(std::memory_order_relaxed);
  return limit > 0 ? limit : std::numeric_limits<int>::max();
}

void SetWorkerLimit(int workers) { WorkerLimitSetting().store(std::max(workers, 0), std::memory_order_relaxed); }

int WorkersFor(int64_t work, int64_t minPerWorker, int maxWorkers) {
  // 1000 units at 300 each make 3 blocks; a maxWorkers of 2 cuts that to 2, and no work still
  // gives 1.
  const int64_t blocks = work / std::max<int64_t>(minPerWorker, 1);
  const int most = std::max(std::min(maxWorkers, WorkerLimit()), 1);
  return static_cast<int>(std::clamp<int64_t>(blocks, 1, most));
}
