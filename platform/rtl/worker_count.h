#pragma once
// How many threads a piece of parallel work is worth. Waking a worker and
// waiting for it costs tens of microseconds, far more on a machine busy with
// other work; a worker with less than a block of useful size to do before it
// next meets the others makes the whole job slower. So a job takes no more
// workers than it has such blocks, and a small job runs on its caller alone.
// The work's split never changes its result, only who computes which part.

#include <cstdint>

// Workers for `work` units when each should have at least `minPerWorker` units:
// work / minPerWorker, between 1 and maxWorkers, and never above WorkerLimit().
int WorkersFor(int64_t work, int64_t minPerWorker, int maxWorkers);

// The most threads one piece of work may take in this process; unlimited
// (every caller's own maximum holds) unless set. A measurement of what one
// processor does sets 1 for its run, so that no job of the program it times
// spreads over the others.
int WorkerLimit();
// Sets the limit; 0 or less: unlimited. Any thread.
void SetWorkerLimit(int workers);
