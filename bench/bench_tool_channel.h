#pragma once
// The synthetic channel the tool benchmarks share: 30000 traces x 1024 samples
// (hyperbolas, horizontal bands and noise within +-2^20), built once.

#include "bench/bench_shared_fixtures.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "tools/worker_pool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace bench_tool_channel {

constexpr int kTraces = 30000;
constexpr int kSamples = 1024;
constexpr int64_t kBytes = int64_t{kTraces} * kSamples * 4;

struct TChannelFixture {
  std::unique_ptr<T2Dview> view = std::make_unique<T2Dview>(nullptr);
  std::vector<int32_t> raw;

  TChannelFixture() {
    view->Settings()->RestoreLongTrace(kSamples);
    view->Settings()->RestoreSpanWidth(50.0);
    view->SetMinNumTraces(0);
    view->SetMaxNumTraces(kTraces);
    view->SetSizeDat(kBytes);
    view->dezoData.Allocate(kBytes);
    raw.resize(static_cast<size_t>(int64_t{kTraces} * kSamples));
    std::mt19937 random(12345);
    std::uniform_int_distribution<int32_t> noise(-20000, 20000);
    const double limit = std::ldexp(1.0, 20) - 1;
    for (int t = 0; t < kTraces; ++t) {
      for (int k = 0; k < kSamples; ++k) {
        double v = noise(random);
        // Bands: ringing below the surface and a flat layer.
        v += 400000.0 * std::sin(k * 0.35) * std::exp(-k / 60.0);
        v += 150000.0 * std::exp(-std::pow((k - 600) / 6.0, 2));
        // Diffraction hyperbolas every 1500 traces.
        const int apex = (t / 1500) * 1500 + 750;
        const double depth = 150 + (t / 1500) % 5 * 120;
        const double arrival = std::sqrt(depth * depth + std::pow((t - apex) * 0.8, 2));
        v += 300000.0 * std::cos((k - arrival) * 0.6) * std::exp(-std::pow((k - arrival) / 8.0, 2));
        raw[static_cast<size_t>(int64_t{t} * kSamples + k)] = static_cast<int32_t>(std::clamp(v, -limit, limit));
      }
    }
    Restore();
  }

  // The display buffer back to the synthetic traces, as a tool found it.
  void Restore() { std::memcpy(view->dezoData.Data(), raw.data(), static_cast<size_t>(kBytes)); }
};

inline TChannelFixture& Fixture() {
  return SharedFixture<TChannelFixture>();
}

// The tool's chain restart (first = true) over the whole channel, on the
// benchmark's first argument in workers (0 = one per processor). Each run
// starts from the synthetic traces, and leaves them and the pool as it found
// them for the next benchmark.
template <class TTool>
void RunRestarts(benchmark::State& state, TTool& tool, TChannelFixture& f) {
  TWorkerPool::Instance().SetThreadCount(static_cast<int>(state.range(0)));
  f.Restore();
  tool.SetView_(0, f.view.get());
  tool.execute(false, 0);
  for (auto _ : state) {
    tool.execute(true, 0);
    benchmark::ClobberMemory();
  }
  f.Restore();
  TWorkerPool::Instance().SetThreadCount(0);
}

// A "Vm...:" line of /proc/self/status in KiB (0 when it cannot be read).
inline int64_t ProcStatusKiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(key);
  while (std::getline(status, line))
    if (line.compare(0, n, key) == 0) return std::strtoll(line.c_str() + n, nullptr, 10);
  return 0;
}

// The peak resident memory of a benchmark, the shared channel included: the
// kernel's high-water mark is reset to the present resident size when it
// starts (writing 5 to clear_refs); where that is refused, the rise of the mark
// over the benchmark is reported instead (0 when the process had already been
// higher).
class TPeakResident {
public:
  TPeakResident() {
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
      reset_ = std::fputs("5", f) >= 0;
      reset_ = (std::fclose(f) == 0) && reset_;
    }
    start_ = ProcStatusKiB(reset_ ? "VmRSS:" : "VmHWM:");
  }
  // Peak resident MiB since the start (reset) or its rise over the start mark.
  double MiB() const {
    const int64_t hwm = ProcStatusKiB("VmHWM:");
    return static_cast<double>(reset_ ? hwm : std::max<int64_t>(hwm - start_, 0)) / 1024.0;
  }

private:
  bool reset_ = false;
  int64_t start_ = 0;
};

}  // namespace bench_tool_channel
