// The worker count a job takes: no more workers than blocks of the size its
// caller names, at least one, at most the caller's maximum and the process's
// limit.

#include "platform/rtl/worker_count.h"

#include <gtest/gtest.h>

namespace {

TEST(WorkerCount, AJobTakesAWorkerForEachWholeBlockWithinTheMaximumAndTheLimit) {
  struct Case {
    int64_t work, minPerWorker;
    int maxWorkers, limit, workers;
  };
  for (const Case& c : {Case{0, 100, 8, 0, 1}, Case{99, 100, 8, 0, 1}, Case{199, 100, 8, 0, 1},
                        Case{200, 100, 8, 0, 2}, Case{1000000, 100, 8, 0, 8}, Case{1000000, 0, 8, 0, 8},
                        Case{5, 1, 0, 0, 1}, Case{1000000, 100, 8, 3, 3}, Case{1000000, 100, 2, 3, 2},
                        Case{1000000, 100, 8, 1, 1}, Case{150, 100, 8, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << c.work << " / " << c.minPerWorker << ", at most " << c.maxWorkers
                                    << ", limit " << c.limit);
    SetWorkerLimit(c.limit);
    EXPECT_EQ(WorkersFor(c.work, c.minPerWorker, c.maxWorkers), c.workers);
  }
  SetWorkerLimit(0);
  EXPECT_GT(WorkerLimit(), 1000);
}

}  // namespace
