/*
 * Shares the X rows of a mapped volume among worker threads and stretches the contrast of voxels.
 * RunCalcThreads counts the mapped columns per row and lets TRowDispatcher give each worker a
 * balanced first range; the remaining rows go out in small chunks as workers finish. The calling
 * thread waits on the shared state between passes and polls. StretchVolume applies, in place,
 * factors such as ContrastFactors derives.
 */
#include "view3d/interpolation_run.h"

#include "view3d/interpol_volume.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

int32_t BalancedChunk(const std::vector<int32_t>& columnsPerRow, int32_t Count1map, int32_t workers, int32_t start,
                      int32_t end) {
  const auto countX = static_cast<int32_t>(columnsPerRow.size());
  if (countX == 0 || workers <= 0) return 1;
  const double perWorker = std::nearbyint(static_cast<double>(Count1map) / workers);
  // Only the rows before end are shared out, so the target is scaled to them. With 100 rows of 10
  // columns, 4 workers and end 70, a worker's 250 become 175; 18 rows reach that, and the result
  // is 19.
  const double target = std::nearbyint(perWorker * end / countX);
  int32_t row = start;
  int64_t counted = 0;
  while (row < end && static_cast<double>(counted) < target) counted += columnsPerRow[static_cast<size_t>(row++)];
  // At least 1, and possibly past end, so the caller clamps it.
  return row - start + 1;
}

TRowDispatcher::TRowDispatcher(std::vector<int32_t> columnsPerRow, int32_t workers)
    : columnsPerRow_(std::move(columnsPerRow)), workers_(std::max(workers, 1)) {
  countX_ = static_cast<int32_t>(columnsPerRow_.size());
  for (int32_t n : columnsPerRow_) count1map_ += n;
  split_ = static_cast<int32_t>(std::nearbyint(countX_ * 0.7));
}

// Call in order of w, since each range starts where the last ended and the final worker takes the
// rest. The example above gives 0..18, 19..37, 38..56 and 57..69.
std::pair<int32_t, int32_t> TRowDispatcher::Initial(int32_t w) {
  int32_t chunk = w == workers_ - 1 ? split_ - next_
                                    : BalancedChunk(columnsPerRow_, count1map_, workers_, next_, split_);
  chunk = std::clamp(chunk, 0, split_ - next_);
  // No rows left gives an end one below the start.
  const std::pair<int32_t, int32_t> rows{next_, next_ + chunk - 1};
  next_ += chunk;
  return rows;
}

std::pair<int32_t, int32_t> TRowDispatcher::Next() {
  // Chunks shrink near the end so that workers finish close together: 30 rows go as four chunks of
  // 4, then seven of 2.
  int32_t chunk = countX_ - split_ <= 16 ? 2 : 4;
  chunk = std::min(chunk, countX_ - next_);
  const std::pair<int32_t, int32_t> rows{next_, next_ + chunk - 1};
  next_ += chunk;
  split_ += chunk;
  return rows;
}

int32_t RunningWorkers(int32_t workers) { return std::clamp(workers, 1, kMaxWorkers); }

void RunCalcThreads(const TInterpolJob& job, int32_t workers,
                    std::array<std::unique_ptr<TCalcThread>, kMaxWorkers>& threads, const std::function<void()>& poll) {
  workers = RunningWorkers(workers);
  std::vector<int32_t> columnsPerRow(static_cast<size_t>(job.CountX), 0);
  for (int32_t i = 0; i < job.CountX; ++i)
    for (int32_t k = 0; k < job.CountZ; ++k) columnsPerRow[static_cast<size_t>(i)] += job.Volume->MapAt(i, k) == 1;
  TRowDispatcher rows(std::move(columnsPerRow), workers);
  for (auto& slot : threads) slot.reset();
  for (int32_t w = 0; w < workers; ++w) {
    const auto [from, to] = rows.Initial(w);
    threads[static_cast<size_t>(w)] = std::make_unique<TCalcThread>(job, from, to);
  }
  TInterpolShared& shared = *job.Shared;
  for (;;) {
    int64_t ended = 0;
    {
      std::lock_guard guard(shared.Lock);
      ended = shared.WorkersEnded;
    }
    bool allDone = true;
    for (auto& slot : threads) {
      if (!slot) continue;
      if (!slot->Done()) {
        allDone = false;
      } else if (!job.Shared->Abort.load() && rows.More()) {
        allDone = false;
        // The finished thread goes before its successor starts, so a slot holds one at a time.
        slot.reset();
        const auto [from, to] = rows.Next();
        slot = std::make_unique<TCalcThread>(job, from, to);
      }
    }
    if (allDone || job.Shared->Abort.load()) break;
    // Until a worker ends, at most a poll's interval: a worker that ended
    // since the pass began is seen at once.
    {
      std::unique_lock lock(shared.Lock);
      shared.WorkerEnded.wait_for(lock, std::chrono::milliseconds(kWorkerPollMs),
                                  [&] { return shared.WorkersEnded != ended || shared.Abort.load(); });
    }
    // Called after the lock is released, so a slow poll does not hold up workers that need it.
    if (poll) poll();
  }
  for (auto& slot : threads) slot.reset();
}

uint8_t StretchVoxel(uint8_t value, double factor) {
  // Scales the distance from 127: with factor 2, 100 becomes 73, while 200 gives 273 and is
  // clamped to 255.
  const double v = std::nearbyint(127 + (value - 127.0) * factor);
  return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
}

namespace {

double Ratio(double a, double b) { return b != 0 ? a / b : 1; }

}  // namespace

// For maxima 227 in and 177 out, the ratio is 100 / 50 = 2 and the gain 127 / 99 * 1.4, about
// 1.80, together about 3.59. Inputs that would make a divisor zero use 1 for that part.
TContrastFactors ContrastFactors(float MaxIn, float MinIn, float MaxOut, float MinOut) {
  const double kMax = Ratio(std::fabs(MaxIn - 127.0), std::fabs(MaxOut - 127.0));
  const double kMin = Ratio(std::fabs(MinIn - 127.0), std::fabs(MinOut - 127.0));
  // 128, not 127, above: a sample maximum of 255 then gives 1 as a minimum of
  // 0 does below.
  const double gMax = MaxIn != 127 && MaxIn != 128 ? 127 / std::fabs(MaxIn - 128.0) * 1.4 : 1;
  const double gMin = MinIn != 127 ? 127 / std::fabs(MinIn - 127.0) * 1.4 : 1;
  return {kMax * gMax, kMin * gMin};
}

// The histogram counts stretched values of existing columns only. The bytes are overwritten, so a
// second call stretches them again.
void StretchVolume(T3DInterpol& volume, const TContrastFactors& k, std::array<int32_t, 256>& histogram,
                   const std::function<bool()>& afterRow) {
  histogram.fill(0);
  // The stretch of each byte value, once.
  std::array<uint8_t, 256> stretched{};
  for (int v = 0; v < 256; ++v)
    stretched[static_cast<size_t>(v)] =
        v > 127 ? StretchVoxel(static_cast<uint8_t>(v), k.E) : v < 127 ? StretchVoxel(static_cast<uint8_t>(v), k.F) : 127;
  for (int32_t i = 0; i < volume.CountX(); ++i) {
    for (int32_t kz = 0; kz < volume.CountZ(); ++kz) {
      uint8_t* column = volume.Column(i, kz);
      if (!column) continue;
      for (int32_t j = 0; j < volume.CountY(); ++j) {
        column[j] = stretched[column[j]];
        ++histogram[column[j]];
      }
    }
    // Stopping here leaves the rows so far stretched and the histogram partial.
    if (afterRow && !afterRow()) return;
  }
}
