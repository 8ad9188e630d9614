// The time grid's imaging of 1000 antennas x 500 samples at iXStep 0.01 (a
// 5000 x 333 grid, 50 ns at 100 mm/ns) for 1, 2 and 8 workers, and the section
// points of 200 antennas' picks for 1, 2 and 8 workers. Counter: cell-antenna
// terms per second.

#include "tools/imaging/grid_time_kernel.h"
#include "tools/worker_pool.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Times two grid kernels on synthetic recordings that are generated, and for the section points
// also picked, before the timed loops start. Each benchmark takes its worker count from its
// argument, sets it on the shared pool, passes it to the kernel as well, and sets the pool to 0 at
// the end. Recordings lie trace after trace, antenna i starting at i * samples, and both
// benchmarks use the same axis, so its 500 samples must match their trace length.
TGridTimeAxis BenchAxis() {
  TGridTimeAxis a;
  a.LongTrace = 500;
  a.SpanWidth = 50;
  a.SpeedLight = 100;
  return a;
}

// One reflector at (1, 0.6), with the source at 0 and receiver i at 0.2 + 0.05 i. For i = 0 the
// path is 1.166 + 1.0 = 2.166, so the wavelet peaks near sample 2.166 / 0.005 = 433.
std::vector<int32_t> Offsets(int32_t antennas, int32_t samples) {
  std::vector<int32_t> v(static_cast<size_t>(antennas) * samples);
  for (int32_t i = 0; i < antennas; ++i)
    for (int32_t k = 0; k < samples; ++k) {
      const long double path = std::hypot(1.0L, 0.6L) + std::hypot(1.0L - (0.2L + 0.05L * i), 0.6L);
      const long double d = k - path / 0.005L;
      v[static_cast<size_t>(i) * samples + k] = static_cast<int32_t>(std::lround(20000 * std::exp(-d * d / 6) * std::cos(d / 2)));
    }
  return v;
}

void BM_GridTimeImage(benchmark::State& state) {
  const int workers = static_cast<int>(state.range(0));
  TWorkerPool::Instance().SetThreadCount(workers);
  const int32_t antennas = 1000, samples = 500;
  const std::vector<int32_t> S = Offsets(antennas, samples);
  TGridTimeImaging p;
  p.iXStep = 0.01L;
  p.iYStep = 0.0075L;
  p.AntenCount = antennas;
  const TGridTimeAxis axis = BenchAxis();
  const TGridTimeSize size = GridTimeSize(antennas, p.StepRecept, p.iXStep, samples, 0.005L, p.iYStep);
  for (auto _ : state) {
    std::vector<int32_t> B = GridTimeImage(S.data(), antennas, axis, p, static_cast<int32_t>(size.X),
                                           static_cast<int32_t>(size.Y), workers);
    benchmark::DoNotOptimize(B.data());
  }
  // A run's terms are cells times antennas, about 5000 x 333 x 1000 = 1.7 billion; the flag
  // multiplies by the iterations before dividing by the time.
  state.counters["terms_per_s"] = benchmark::Counter(static_cast<double>(size.Cells()) * antennas,
                                                     benchmark::Counter::kIsIterationInvariantRate);
  TWorkerPool::Instance().SetThreadCount(0);
}
// Wall time is used because the work is spread over threads.
BENCHMARK(BM_GridTimeImage)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Four reflectors with a ringing wavelet each: some twenty picks a trace, as a
// recording with a few objects gives.
std::vector<int32_t> Reflectors(int32_t antennas, int32_t samples) {
  const long double at[4][2] = {{1.0L, 0.6L}, {3.0L, 1.0L}, {6.0L, 0.4L}, {8.0L, 1.5L}};
  std::vector<int32_t> v(static_cast<size_t>(antennas) * samples);
  for (int32_t i = 0; i < antennas; ++i)
    for (int32_t k = 0; k < samples; ++k) {
      long double sum = 0;
      for (const auto& p : at) {
        const long double dx = 0.2L + 0.05L * i;
        // The last reflector falls at sample 643 for antenna 0, past the trace's end, but at about
        // 386 for antenna 156, which stands right above it.
        const long double d = k - (std::hypot(p[0], p[1]) + std::hypot(p[0] - dx, p[1])) / 0.025L;
        sum += 20000 * std::exp(-d * d / 60) * std::cos(d / 1.5L);
      }
      v[static_cast<size_t>(i) * samples + k] = static_cast<int32_t>(std::lround(sum));
    }
  return v;
}

void BM_GridTimeSectPoints(benchmark::State& state) {
  const int workers = static_cast<int>(state.range(0));
  TWorkerPool::Instance().SetThreadCount(workers);
  const int32_t antennas = 200, samples = 500;
  const std::vector<int32_t> S = Reflectors(antennas, samples);
  std::vector<std::vector<TMaxSample>> picks;
  int64_t count = 0;
  for (int32_t i = 0; i < antennas; ++i) {
    picks.push_back(TracePicks(S.data() + static_cast<size_t>(i) * samples, samples, true));
    count += static_cast<int64_t>(picks.back().size());
  }
  state.counters["picks"] = static_cast<double>(count);
  // Spacing and first offset must repeat those in Reflectors, or the picks would not fit the
  // antenna positions.
  std::vector<TGridTimeAntenna> list = CreateAntennas(antennas, 0.05L, 0.2L);
  DirectWave(list, 2.0L, 0.2L, 299);
  const TGridTimeAxis axis = BenchAxis();
  // The span ends at 0.2 + 200 * 0.05 = 10.2, one spacing past the last antenna.
  const TSectRange range{0.2L, 10.2L, 0, axis.SampleToPath(samples)};
  for (auto _ : state) {
    int32_t maxCount = 0;
    benchmark::DoNotOptimize(SectPoints(picks, list, axis, range, 0.01L, 10, maxCount, workers));
  }
  TWorkerPool::Instance().SetThreadCount(0);
}
BENCHMARK(BM_GridTimeSectPoints)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
