#pragma once
// How a run of the interpolation hands the volume's X rows to its workers and
// what it does with the result, without the window: the split (70 % of the
// rows at once, balanced by their existing columns, the rest in chunks of 4,
// or 2 near the end, to the workers that finish first), the dispatch loop that
// polls the workers, and the contrast stretch.
//
// Threads: the dispatcher runs on the thread that calls it (the window's
// user-interface thread); only it creates, polls and releases workers.

#include "view3d/calc_thread.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The rows a worker of the initial split takes from start: walks the rows
// start .. end - 1 while the existing columns counted so far stay below
// target = round(round(Count1map / workers) x end / CountX), and answers the
// rows walked + 1. columnsPerRow holds each row's existing columns.
int32_t BalancedChunk(const std::vector<int32_t>& columnsPerRow, int32_t Count1map, int32_t workers, int32_t start,
                      int32_t end);

// The rows of a run in the order they are handed out.
class TRowDispatcher {
public:
  TRowDispatcher(std::vector<int32_t> columnsPerRow, int32_t workers);
  // Worker w's rows of the initial split (first, last; last < first for none).
  std::pair<int32_t, int32_t> Initial(int32_t w);
  // More rows are left after the initial split and the chunks so far.
  bool More() const { return split_ < countX_; }
  // The next chunk for a worker that finished: 4 rows, 2 when at most 16 are
  // left, no more than are left.
  std::pair<int32_t, int32_t> Next();

private:
  std::vector<int32_t> columnsPerRow_;
  int32_t countX_ = 0, workers_ = 1, count1map_ = 0;
  int32_t split_ = 0, next_ = 0;
};

// Runs the workers over every row of the job: workers threads (at most 16)
// take the initial split, then the rows left as they finish. After each pass
// over the threads it waits until a worker ends, at most kWorkerPollMs, and
// poll() runs (the window lets messages run); the loop ends when all rows are
// done or job.Shared->Abort is set. Every worker is released (joined) before
// it returns.
constexpr int kWorkerPollMs = 50;
constexpr int32_t kMaxWorkers = 16;
// The workers that run at once for a count asked: 1 .. kMaxWorkers.
int32_t RunningWorkers(int32_t workers);
void RunCalcThreads(const TInterpolJob& job, int32_t workers, std::array<std::unique_ptr<TCalcThread>, kMaxWorkers>& threads,
                    const std::function<void()>& poll);

// 127 + (value - 127) x factor, rounded, clamped to 0 .. 255.
uint8_t StretchVoxel(uint8_t value, double factor);

// The stretch of the values above 127 (E) and below (F) from the extremes of
// the samples used (In) and of the voxels made (Out): E = |MaxIn - 127| /
// |MaxOut - 127| x 127 / |MaxIn - 128| x 1.4, F = |MinIn - 127| / |MinOut - 127|
// x 127 / |MinIn - 127| x 1.4; a ratio whose divisor is 0 is 1.
struct TContrastFactors {
  double E = 1, F = 1;
};
TContrastFactors ContrastFactors(float MaxIn, float MinIn, float MaxOut, float MinOut);

// Stretches every voxel of every existing column, those above 127 by k.E,
// those below by k.F, and counts them into histogram (cleared first). After
// each X row afterRow runs (it may be empty) and answers false to end the
// pass there.
void StretchVolume(T3DInterpol& volume, const TContrastFactors& k, std::array<int32_t, 256>& histogram,
                   const std::function<bool()>& afterRow);
