// The plan's DXF export: one site of 50 GPS profiles with 30000 track points
// each, not grouped, written into a memory stream: 1,499,950 LINEs per round,
// each with four reals in the drawing's fixed form. The export should write at
// least a million LINEs a second on one core.
//
// The profiles' data files are missing (empty channels): the export writes
// their tracks, which are set directly.

#include "bench/bench_one_core.h"
#include "bench/bench_planning_scope.h"
#include "bench/bench_toolkit.h"
#include "plan/dxf_export.h"
#include "platform/rtl/streams.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

constexpr int kProfiles = 50;
constexpr int kTrackPoints = 30000;

void BM_DxfExportGpsTracks(benchmark::State& state) {
  const TOneCoreScope oneCore;
  BenchToolkit();
  TPlanningScope planning;
  TVandrelProject project(nullptr);
  TSite* site = project.GetSite(project.AddSite());
  for (int p = 0; p < kProfiles; ++p) {
    auto* profile = new TProfile(QStringLiteral("missing%1.dezo").arg(p), site);
    profile->Gps().SetGPS(true);
    std::vector<double> x(kTrackPoints), y(kTrackPoints);
    for (int i = 0; i < kTrackPoints; ++i) {
      // A gently winding line of 10 cm steps, 2 m between the profiles.
      x[static_cast<size_t>(i)] = 0.1 * i + 0.37 * std::sin(i * 0.01);
      y[static_cast<size_t>(i)] = 2.0 * p + 0.29 * std::cos(i * 0.013);
    }
    profile->Gps().SetTrack(std::move(x), std::move(y));
    site->AddProfile(profile);
  }
  TDxfExportOptions options;
  options.Grouping = dgNotGrouped;
  options.XStart = 412345.67L;
  options.YStart = 6123456.78L;
  options.XEnd = options.XStart + 10;
  options.YEnd = options.YStart;
  options.FromGps = true;
  project.X00GPS = 412345.67;
  project.Y00GPS = 6123456.78;
  int64_t bytes = 0;
  for (auto _ : state) {
    TMemoryStream stream;
    WriteProjectDxf(project, options, stream);
    bytes = stream.Size();
    benchmark::DoNotOptimize(stream.Memory());
  }
  const double lines = static_cast<double>(kProfiles) * (kTrackPoints - 1);
  state.counters["LINEs/s"] = benchmark::Counter(lines, benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(state.iterations() * bytes);
}

}  // namespace

BENCHMARK(BM_DxfExportGpsTracks)->Unit(benchmark::kMillisecond)->UseRealTime();
