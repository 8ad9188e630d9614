// GPS profile alignment of a large survey: 20 sites of 50 GPS profiles of 30000
// traces with an NMEA line each, in channel groups of five (a master and four
// slaves), aligned as right after loading (no origin yet, every master off its
// track, no track converted). Beside it, the yardstick: every track converted
// to metres once.

#include "bench/bench_planning_scope.h"
#include "bench/bench_shared_fixtures.h"
#include "bench/bench_toolkit.h"
#include "plan/gps_alignment.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kSites = 20;
constexpr int kProfilesPerSite = 50;
constexpr int kGroupSize = 5;
constexpr int kTraces = 30000;

// A walk north-east from a start that differs per group: one GGA sentence per trace.
QStringList GroupLines(int group) {
  QStringList lines;
  lines.reserve(kTraces);
  for (int t = 0; t < kTraces; ++t)
    lines << QStringLiteral("%1=$GPGGA,120526.00,%2,N,%3,E,1,08,1.0,120.0,M,0.0,M,,*48")
                 .arg(t)
                 .arg(5030.0 + group * 0.01 + t * 0.00002, 0, 'f', 5)
                 .arg(3030.0 + t * 0.00001, 10, 'f', 5, QLatin1Char('0'));
  return lines;
}

struct TSurvey {
  TPlanningScope planning;
  TVandrelProject project{nullptr};
  std::vector<TProfile*> profiles;
  std::vector<QString> containers;

  TSurvey() {
    BenchToolkit();
    int group = 0;
    for (int s = 0; s < kSites; ++s) {
      TSite* site = project.GetSite(project.AddSite());
      QStringList lines;
      QString container;
      for (int i = 0; i < kProfilesPerSite; ++i) {
        const int channel = i % kGroupSize;
        if (channel == 0) {
          lines = GroupLines(group++);
          container = QStringLiteral("/nonexistent/site%1/array%2.frn").arg(s).arg(i / kGroupSize);
        }
        // A channel whose file is not read: its lines and trace range are set here.
        auto* p = new TProfile(container, site);
        site->AddProfile(p);
        // The project knows a group by the channel's file name as the profile holds it.
        const QString name = p->Settings()->GetFileName();
        if (channel == 0) containers.push_back(name);
        int32_t number = 0;
        project.SetFrnDeviceXYZ(0, 0, 0, name, number);
        p->SetGroupRadar(number);
        p->SetModeRadar(channel == 0 ? 1 : 2);
        p->NumChannal = channel;
        p->dDeviceY = channel * 50000;
        p->Settings()->NMEIStrings = lines;
        p->Settings()->SetAngle(9000000);
        p->D2view->SetMinNumTraces(0);
        p->D2view->SetMaxNumTraces(kTraces);
        p->Gps().SetGPS(true);
        profiles.push_back(p);
      }
    }
  }

  // As loaded: no origin, stored offsets a metre off the tracks, no track converted.
  void Reset() {
    project.X00GPS = project.Y00GPS = 0;
    for (const QString& c : containers) {
      int32_t number = 0;
      project.SetFrnDeviceXYZ(100000, 100000, 0, c, number);
    }
    for (TProfile* p : profiles) {
      p->Settings()->SetStartXShift(100000);
      p->Settings()->SetStartYShift(100000 + p->dDeviceY);
      p->Gps().ResetStart();
      p->Gps().SetGPS(true);
    }
  }
};

TSurvey& Survey() {
  return SharedFixture<TSurvey>();
}

void BM_GpsAlignmentOfASurvey(benchmark::State& state) {
  TSurvey& s = Survey();
  for (auto _ : state) {
    state.PauseTiming();
    s.Reset();
    state.ResumeTiming();
    AlignGpsProfiles(s.project, /*groups=*/true, /*switchGPS=*/true);
  }
  if (s.project.X00GPS == 0) state.SkipWithError("no origin taken");
  state.SetItemsProcessed(int64_t(state.iterations()) * kSites * kProfilesPerSite * kTraces);
}
BENCHMARK(BM_GpsAlignmentOfASurvey)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The yardstick: each track converted to metres once.
void BM_GpsTracksToMetresOfASurvey(benchmark::State& state) {
  TSurvey& s = Survey();
  for (auto _ : state) {
    state.PauseTiming();
    s.Reset();
    state.ResumeTiming();
    for (TProfile* p : s.profiles) p->GPSarrayToMetres();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSites * kProfilesPerSite * kTraces);
}
BENCHMARK(BM_GpsTracksToMetresOfASurvey)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
